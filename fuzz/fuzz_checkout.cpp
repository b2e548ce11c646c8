// The check-out of a read scene over arbitrary geometry. The bytes build the
// scene the way a file parser fills one, with none of the checks a stored
// form makes: coordinates of any bit pattern (not-a-number and infinities
// included), corners negative or past the points, channel faces of other
// corner counts or past their values, channel face lists longer or shorter
// than the object's, faces of unknown materials or none, back materials,
// shared objects, hidden nodes and a small tree. The scene is then checked
// out with import options taken from the bytes. The check-out repairs and
// logs what it finds; it never reads or writes out of bounds.
//
// With the first byte odd the rest is read as a native scene record in
// place, and that scene is checked out.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "3dqorl/geometry/face_list_3d.h"
#include "3dqorl/geometry/point_list_3d.h"
#include "3dqorl/objects/channel.h"
#include "3dqorl/objects/geom_object.h"
#include "3dqorl/scene/material.h"
#include "3dqorl/scene/scene.h"
#include "3dqorl/scene/scene_io.h"
#include "3dqorl/scene/scene_node.h"
#include "fuzz/fuzz_support.h"
#include "tests/3dqorl/scene/scene_archive_support.h"
#include "qorltools/services/worker_count.h"

namespace {

// Zero once the bytes run out.
class Bytes {
 public:
  Bytes(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
  uint8_t U8() { return m_at < m_size ? m_data[m_at++] : 0; }
  uint32_t U32() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t(U8()) << (8 * i);
    return v;
  }
  float F32() {
    const uint32_t bits = U32();
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
  }
  // Mostly an index below count, sometimes -1, count or far off.
  int Index(int count) {
    const uint8_t b = U8();
    if (b >= 0xF0) return b == 0xFF ? -1 : int(b) * 1000;
    return count > 0 ? int(b) % (count + 1) : int(b);
  }

 private:
  const uint8_t* m_data;
  size_t m_size;
  size_t m_at = 0;
};

constexpr unsigned long long kFlagMask = 0x7FF | IMPORT_NO_PERSISTENT_IDS;
constexpr unsigned int kChannelTypes[] = {CHANNEL_UVW, CHANNEL_VC, CHANNEL_EXPLICIT_NORMAL, CHANNEL_WEIGHT};

void FillFaces(Bytes& in, CFaceList& faces, int count, int values) {
  faces.SetSize(count);
  for (int f = 0; f < count; ++f) {
    const int n = in.U8() % 7;
    int* corners = faces.SetFaceSize(unsigned(f), n);
    for (int k = 0; k < n && corners != nullptr; ++k) corners[k] = in.Index(values);
  }
}

C3DGeomObject* MakeObject(Bytes& in, unsigned int materials) {
  if (in.U8() % 8 == 0) return static_cast<C3DGeomObject*>(C3DBaseObject::Create(OBJECT_KIND_CURVE));
  const int pointCount = in.U8() % 24;
  auto* points = new C3DPointList;
  points->SetSize(pointCount);
  for (int i = 0; i < pointCount; ++i) {
    // Small coordinates mostly, so that welding and merging have work.
    const uint8_t shape = in.U8();
    if (shape < 0xC0)
      (*points)[i]->Set(float(in.U8() % 8), float(in.U8() % 8), float(in.U8() % 8));
    else
      (*points)[i]->Set(in.F32(), in.F32(), in.F32());
  }
  const int faceCount = in.U8() % 24;
  auto* faces = new C3DFaceList;
  FillFaces(in, *faces, faceCount, pointCount);
  const bool back = in.U8() & 1;
  for (int f = 0; f < faceCount; ++f) {
    const uint8_t m = in.U8();
    faces->SetFaceMaterial(unsigned(f), m == 0xFF ? kNoMaterialID : m % (materials + 2));
    if (back) faces->SetBackFaceMaterial(unsigned(f), in.U8() % (materials + 2));
  }
  faces->UpdateList(nullptr);
  auto* object = new C3DObject(points, faces, nullptr);
  const int channels = in.U8() % 4;
  for (int c = 0; c < channels; ++c) {
    const unsigned int type = kChannelTypes[in.U8() % 4];
    CChannel* channel = CChannel::Create(_Channel3DType(type), 100 + in.U8() % 4);
    if (channel == nullptr) continue;
    const int values = in.U8() % 24;
    channel->GetPointList()->SetSize(values);
    if (CFaceList* list = channel->GetFaceList()) {
      // Usually as many faces as the object, sometimes one more or less.
      const uint8_t shape = in.U8();
      const int count = shape < 0xE0 ? faceCount : shape < 0xF0 ? faceCount + 1 : faceCount > 0 ? faceCount - 1 : 0;
      FillFaces(in, *list, count, values);
    }
    if (object->AddChannel(channel, channel->GetChannelID()) == kNoChannelID) DeleteMe(channel);
  }
  return object;
}

C3DScene* BuildScene(Bytes& in, CSceneImportOptions& options) {
  C3DScene* scene = C3DScene::Create();
  options.SetImportFlags(in.U32() & kFlagMask);
  options.SetOrientation(in.U8() % 3);
  options.SetCoordinateSwap(in.U8() % 8);
  const unsigned int materials = in.U8() % 4;
  for (unsigned int i = 0; i < materials; ++i) {
    unsigned int id = i + 1;
    C3DMaterial* material = scene->GetMaterials().CreateNewMaterial(id);
    if (material != nullptr && (in.U8() & 1)) {
      const uint8_t projection = in.U8();
      if (CMaterialMap* map = material->AddMaterialMap(L"map.png", 100 + projection % 4, CMaterialMap::MAP_DIFFUSE,
                                                       CMaterialMap::MapProjection(projection % 7))) {
        map->SetAxis(CMaterialMap::MapAxis(in.U8() % 3));
        map->SetChannelID(100 + in.U8() % 4, false);
      }
    }
  }
  std::vector<C3DSceneNode*> nodes;
  const int nodeCount = 1 + in.U8() % 6;
  for (int i = 0; i < nodeCount; ++i) {
    const uint8_t parent = in.U8();
    C3DSceneNode* under = parent % (i + 1) == 0 ? nullptr : nodes[parent % (i + 1) - 1];
    const uint8_t kind = in.U8();
    C3DBaseObject* object = nullptr;
    if (kind % 5 == 0 && !nodes.empty() && nodes.back()->GetBaseObject() != nullptr)
      object = C3DScene::CreateObjectInstance(nodes.back()->GetBaseObject());
    else if (kind % 5 != 1)
      object = MakeObject(in, materials);
    auto* node = new C3DSceneNode(object);
    const uint8_t looks = in.U8();
    if (looks & 1) node->SetName(looks & 2 ? L"b" : L"A");
    if (looks & 4) node->SetFlag(SCENE_NODE_HIDDEN, true);
    scene->AddNode(under, node, true);
    nodes.push_back(node);
  }
  return scene;
}

// A built scene's bytes: a pattern that makes a few meshes with seams,
// shared objects and bad corners.
fuzz::Bytes PatternSeed(unsigned int step, size_t length) {
  fuzz::Bytes seed{0};
  for (size_t i = 0; i < length; ++i) seed.push_back(uint8_t((i * step + 11) % 251));
  return seed;
}

// A stored scene of a triangle, an instance of it and a material, read in
// place, checked out with weld and triangulation.
fuzz::Bytes ArchiveSeed() {
  C3DScene* scene = C3DScene::Create();
  C3DObject* triangle = scenetest::Triangle();
  scenetest::Add(*scene, nullptr, L"b", triangle);
  scenetest::Add(*scene, nullptr, L"", C3DScene::CreateObjectInstance(triangle));
  unsigned int id = 7;
  scene->GetMaterials().CreateNewMaterial(id);
  fuzz::Bytes seed{1, IMPORT_WELD_POINTS | IMPORT_TRIANGULATE, 0, 0, 0, 1};
  const fuzz::Bytes stored = fuzz::Write(3, [&](CXArchive& ar) { scene->Serialize(ar); });
  seed.insert(seed.end(), stored.begin(), stored.end());
  DeleteMe(scene);
  return seed;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Two members, so that the per-object loop runs as a team.
  OMPSetMaxThreadCount(2);
  fuzz::WriteSeedsIfAsked([] {
    return std::vector<std::pair<std::string, fuzz::Bytes>>{
        {"pattern-37", PatternSeed(37, 400)}, {"pattern-101", PatternSeed(101, 900)}, {"archive", ArchiveSeed()}};
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  CSceneImportOptions options;
  C3DScene* scene = nullptr;
  if (data[0] & 1) {
    Bytes head(data + 1, size > 6 ? 5 : size - 1);
    options.SetImportFlags(head.U32() & kFlagMask);
    options.SetOrientation(head.U8() % 3);
    scene = C3DScene::Create();
    if (size > 6) fuzz::Read(data + 6, size - 6, false, 3, [&](CXArchive& ar) { scene->Serialize(ar); });
  } else {
    Bytes in(data + 1, size - 1);
    scene = BuildScene(in, options);
  }
  scene->CheckoutImport(options);
  options.GetLogText(0xFF);
  DeleteMe(scene);
  return 0;
}
