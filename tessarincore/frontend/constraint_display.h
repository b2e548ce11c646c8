// The constraint colours on the fixed-pipeline renderer: the callbacks the
// settings sheet installs on the 3D view while its display mode asks for
// them. After the scene's solid faces, every face with a point the
// reduction must respect is drawn once more, blended over them, each corner
// in its constraint's colour (free corners clear); nothing is drawn once a
// result exists.
#pragma once

class C3DView;
class CTessorSheet;

// What the callbacks share, kept by the sheet.
struct CConstraintDisplay {
  CTessorSheet* sheet = nullptr;
  // The polygon offset the renderer had before the overlay.
  int polygonOffset = 0;
};

// Installs the callbacks on the view's fixed-pipeline renderer with record
// as their data, or removes them for mode 0; views of another renderer
// are left alone. True when the view's renderer took them.
bool InstallConstraintDisplay(C3DView* view, CConstraintDisplay* record, int mode);
