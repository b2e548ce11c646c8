/*
 * Adds up sizes over the geometry objects of a scene, as triangles of their polygon faces or as
 * the face counts of multiresolution levels; a null scene gives zeros.
 */
#include "tessarincore/frontend/batch_results.h"

#include "3dqorl/geometry/face_list_3d.h"
#include "3dqorl/objects/geom_object.h"
#include "3dqorl/scene/scene.h"
#include "tessarincore/decimation/multiresolution_object.h"

unsigned long long BatchSceneTriangles(C3DScene* scene) {
  if (scene == nullptr) return 0;
  unsigned long long n = 0;
  C3DNodePos pos = scene->GetFirstNode(nullptr, 0, nullptr);
  C3DGeomObject* object = nullptr;
  while (scene->GetNextNode(object, pos) != nullptr) {
    const C3DFaceList* faces = object != nullptr ? object->GetFaceList() : nullptr;
    if (faces == nullptr) continue;
    for (unsigned int f = 0; f < faces->GetSize(); ++f) {
      const int corners = faces->IsFaceSkipped(f) ? 0 : faces->GetFaceSize(f);
      // A quad adds 2 and a pentagon 3. Skipped or degenerate faces add nothing; without the test,
      // corners - 2 would go negative and wrap to a huge unsigned number.
      if (corners >= 3) n += unsigned(corners - 2);
    }
  }
  return n;
}

bool BatchMultiresolutionLevels(C3DScene* scene, unsigned long long& lowest, unsigned long long& full,
                                unsigned long long& opening) {
  lowest = full = opening = 0;
  if (scene == nullptr) return false;
  bool any = false;
  C3DNodePos pos = scene->GetFirstNode(nullptr, 0, nullptr);
  C3DGeomObject* object = nullptr;
  while (scene->GetNextNode(object, pos) != nullptr) {
    const auto* mr = dynamic_cast<const CMultiresolutionObject*>(object);
    if (mr == nullptr) continue;
    int faces = 0, points = 0;
    mr->GetMinSize(faces, points);
    lowest += unsigned(faces);
    mr->GetMaxSize(faces, points);
    full += unsigned(faces);
    // Without a magic target, faces still holds the count from GetMaxSize, so the object adds its
    // full size to opening.
    if (mr->GetMagicTarget() != 0) mr->GetCurrentSize(faces, points);
    opening += unsigned(faces);
    any = true;
  }
  return any;
}
