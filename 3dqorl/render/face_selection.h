// Rectangle selection of faces: the faces of the shown polygon objects
// whose corners all project inside a rectangle of the view take a face flag.
#pragma once

#include "3dqorl/scene/selection_manager.h"

// Mode: the low byte is the view's selection mode (1 replace: the flag
// leaves every other face of the shown objects; 2 toggle; 4 remove; 0 add),
// and 0x100 keeps to the faces turned towards the viewer; with
// kBackFacesShown (the view culls no back faces) a two-sided object none of
// whose faces inside is turned towards the viewer (a surface seen from
// behind) gives the faces of the side the viewer sees. The rectangle is
// left, top and the far corner of the drag in client coordinates, in
// either order. The faces changed; their objects are marked changed.
inline constexpr unsigned int kBackFacesShown = 0x200;
unsigned int SelectFacesInRect(I3DPickView& view, const CXRect& rect, unsigned int mode, unsigned int flag);

// Draws the faces that carry the flag over the frame just rendered, in the
// colour given, half covering what the frame shows there (the depth of the
// frame keeps faces behind others hidden).
void DrawFlaggedFaces(I3DPickView& view, unsigned int flag, unsigned char red, unsigned char green, unsigned char blue);

// The faces that carry the flag in the shown polygon objects of the scene's
// nodes that are not selected as a whole (a selected node counts whole),
// with the objects and the distinct points they take.
struct FlaggedFaceCount {
  unsigned int objects = 0, faces = 0, points = 0;
};
FlaggedFaceCount CountFlaggedFaces(C3DScene& scene, unsigned int flag);
