// Helpers of the scene archive tests: the records of the scene stream as
// bytes, and scenes stored and read through memory files.
#pragma once

#include <string>

#include "3dqorl/geometry/face_list.h"
#include "3dqorl/geometry/point_list_3d.h"
#include "3dqorl/objects/geom_object.h"
#include "3dqorl/scene/scene.h"
#include "tests/3dqorl/geometry_test_support.h"
#include "tests/3dqorl/keyframe_test_support.h"

namespace scenetest {

using geomtest::Bytes;
using geomtest::PutU16;
using geomtest::PutU32;
using keytest::PutEmptyBag;
using keytest::PutU64;

// A wide string: the 0xFFFE marker, a byte length, UTF-16 units.
inline void PutWide(Bytes& b, const char* s) {
  b.insert(b.end(), {0xFF, 0xFE, 0xFF, uint8_t(std::strlen(s))});
  for (; *s; ++s) b.push_back(uint8_t(*s)), b.push_back(0);
}
// The scene record up to the tree's class tag, for a scene without parser
// information, bag keys or materials.
inline void PutSceneHead(Bytes& b, uint32_t schema = 3) {
  PutU32(b, schema);
  PutU32(b, 0);
  PutEmptyBag(b);
  if (schema > 2) PutU32(b, 1);
  PutU16(b, 0);
  geomtest::PutNewClass(b, "CTree", 2);
}
// The head of a node record without keys: keys, schema, flags, update
// properties, identifier, name, bag.
inline void PutNodeHead(Bytes& b, uint64_t id, const char* name, uint32_t flags = 0) {
  PutU32(b, 1);
  PutU32(b, 0);
  PutU32(b, 1);
  PutU32(b, flags);
  PutU32(b, 0);
  PutU64(b, id);
  PutWide(b, name);
  PutEmptyBag(b);
}
// A group object's record: version, kind, flags, identifier, bag.
inline void PutGroupRecord(Bytes& b, uint64_t id) {
  PutU32(b, 1);
  PutU32(b, 8);
  PutU32(b, 0);
  PutU64(b, id);
  PutEmptyBag(b);
}

inline Bytes StoreScene(C3DScene& scene) {
  return geomtest::Store([&](CXArchive& ar) { scene.Serialize(ar); }, 0);
}
// A new scene read from bytes (released by the caller with DeleteMe).
inline C3DScene* LoadScene(const Bytes& bytes) {
  C3DScene* scene = C3DScene::Create();
  try {
    geomtest::Load(bytes, [&](CXArchive& ar) { scene->Serialize(ar); }, 0);
  } catch (...) {
    DeleteMe(scene);
    throw;
  }
  return scene;
}
// The archive cause of reading bytes into a new scene (-1: read).
inline int LoadCause(const Bytes& bytes) {
  return geomtest::CauseOf([&] { DeleteMe(LoadScene(bytes)); });
}

inline std::string Name(const C3DSceneNode* n) {
  std::string s;
  const CXTString<wchar_t> name = n->GetName();
  for (const wchar_t* p = name; p && *p; ++p) s += char(*p);
  return s;
}

// A polygon object of one triangle, with one share for the caller.
inline C3DObject* Triangle() {
  auto* points = new C3DPointList;
  points->SetSize(3);
  (*points)[1]->Set(1, 0, 0);
  (*points)[2]->Set(0, 1, 0);
  auto* faces = new C3DFaceList;
  faces->SetSize(1);
  int* corners = faces->SetFaceSize(0, 3);
  corners[0] = 0, corners[1] = 1, corners[2] = 2;
  return new C3DObject(points, faces, nullptr);
}

inline C3DSceneNode* Add(C3DScene& scene, C3DSceneNode* parent, const wchar_t* name, C3DBaseObject* object) {
  auto* node = new C3DSceneNode(object);
  node->SetName(name);
  scene.AddNode(parent, node, true);
  return node;
}

}  // namespace scenetest
