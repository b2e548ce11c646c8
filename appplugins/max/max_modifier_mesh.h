// The modifier's mesh conversion: the triangle mesh flowing up the stack
// as a scene node with a reducible polygon object, and a reduced object
// written back into the mesh. The optimise-mode word decides which
// channels travel.
#pragma once

#include "platform/maxsdk/max_nodes.h"
#include "qorltools/runtime/fourcc.h"
#include "qorltools/runtime/xstring.h"

class C3DGeomObject;
class C3DSceneNode;

namespace maxplugin {

// Keep bits of the optimise-mode word.
inline constexpr unsigned long long kModeKeepUV = 0x400;
inline constexpr unsigned long long kModeKeepVC = 0x2000;
inline constexpr unsigned long long kModeKeepNormals = 0x10000;
// Per-face data of the modifier: the face's smoothing-group word.
inline constexpr unsigned int kModifierFaceDataKey = FCC("MXEX");

// A new node (the caller's) with a reducible polygon object of the mesh;
// null for a mesh without points or faces, or one whose corners name no
// vertex.
C3DSceneNode* ConvertMeshToNode(const CXTString<wchar_t>& name, TriObject* triObject, unsigned long long modeWord);
// Rewrites the mesh from the object at its current size; false, the mesh
// untouched, for a missing or empty object or a failed copy.
bool WriteResultToMesh(Mesh* mesh, const C3DGeomObject* object, unsigned long long modeWord);

}  // namespace maxplugin
