// Polygon objects and texture-coordinate channels for the tests of moving
// geometry between objects.
#pragma once

#include <vector>

#include "3dqorl/objects/channel.h"
#include "3dqorl/objects/geom_object.h"
#include "3dqorl/objects/patch.h"
#include "../compare_mesh_support.h"

namespace objecttest {

// A polygon object of the points and faces, with one reference owned by
// the caller.
inline C3DObject* MakeObject(const std::vector<float>& xyz, const std::vector<std::vector<int>>& corners) {
  comparetest::Object held(xyz, corners);
  C3DObject* object = held.object;
  held.object = nullptr;
  return object;
}

// A patch whose cage is the points and faces, one reference owned by the
// caller.
inline C3DPatch* MakePatch(const std::vector<float>& xyz, const std::vector<std::vector<int>>& corners) {
  C3DObject* mesh = MakeObject(xyz, corners);
  auto* patch = new C3DPatch;
  patch->SetPointList(new C3DPointList, true);
  patch->SetFaceList(new C3DFaceList, true);
  *patch->GetPointList() = *mesh->GetPointList();
  *patch->GetFaceList() = *mesh->GetFaceList();
  DeleteMe(mesh);
  return patch;
}

inline C3DObject* Triangle(float x = 0) { return MakeObject({x, 0, 0, x + 1, 0, 0, x, 1, 0}, {{0, 1, 2}}); }

// A texture-coordinate channel with one value per corner, value k of face f
// at (f, k).
inline CChannel* AddUVW(C3DGeomObject& object, unsigned int id) {
  CChannel* channel = CChannel::Create(CHANNEL_UVW, id);
  const unsigned int faces = object.GetFaceNbr();
  CFaceList& list = *channel->GetFaceList();
  list.SetSize(int(faces));
  int values = 0;
  for (unsigned int f = 0; f < faces; ++f) {
    const int n = object.GetFaceList()->GetFaceSize(f);
    int* c = list.SetFaceSize(f, n);
    for (int k = 0; k < n; ++k) c[k] = values + k;
    values += n;
  }
  channel->GetPointList()->SetSize(values);
  values = 0;
  for (unsigned int f = 0; f < faces; ++f)
    for (int k = 0; k < object.GetFaceList()->GetFaceSize(f); ++k, ++values)
      *static_cast<CUVWPoint*>((*channel->GetPointList())[values]) = CUVWPoint(float(f), float(k), 0);
  object.AddChannel(channel, id);
  return channel;
}

inline std::vector<int> Corners(const CFaceList& list, unsigned int f) {
  int n = 0;
  const int* c = list.GetIndexes(f, n);
  return std::vector<int>(c, c + n);
}

}  // namespace objecttest
