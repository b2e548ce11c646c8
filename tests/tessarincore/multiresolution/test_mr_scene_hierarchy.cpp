// What a multiresolution file keeps of a scene beside its objects: the
// nodes under their parents, with the types of the nodes that show no
// object, and the file names of the materials' texture maps. The bytes
// are laid out here by hand, field by field, from the file's layout.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../decimation/scene_optimizer_test_support.h"
#include "3dqorl/objects/light.h"
#include "3dqorl/scene/material.h"
#include "3dqorl/scene/scene.h"
#include "3dqorl/scene/scene_node.h"
#include "mr_test_support.h"
#include "tessarincore/multiresolution/mr_reader.h"
#include "tessarincore/multiresolution/mr_scene_io.h"

namespace {

namespace fs = std::filesystem;
using mrtest::Bytes;

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}
Bytes U32(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }
Bytes U64(uint64_t v) { return Concat({U32(uint32_t(v)), U32(uint32_t(v >> 32))}); }
// A four-character code as it lies on disk: its bytes in reverse order.
Bytes Code(const char (&c)[5]) { return {uint8_t(c[3]), uint8_t(c[2]), uint8_t(c[1]), uint8_t(c[0])}; }
// A bag record: identifier, value size, type, value.
Bytes Record(const Bytes& id, const char (&type)[5], const Bytes& value) {
  return Concat({id, U32(uint32_t(value.size())), Code(type), value});
}
Bytes Record(const char (&id)[5], const char (&type)[5], const Bytes& value) { return Record(Code(id), type, value); }
// Text as the bag stores it: UTF-16LE with its terminating zero.
Bytes Text(const char* ascii) {
  Bytes out;
  for (const char* c = ascii; *c != 0; ++c) out.insert(out.end(), {uint8_t(*c), 0});
  return Concat({out, Bytes{0, 0}});
}
// A whole bag in its binary form: magic, total, version 1, record count,
// value bytes, kind 0, reserved, then the records.
Bytes Form(const std::vector<Bytes>& records) {
  Bytes body;
  uint32_t values = 0;
  for (const Bytes& r : records) {
    body.insert(body.end(), r.begin(), r.end());
    values += uint32_t(r[4]) | uint32_t(r[5]) << 8 | uint32_t(r[6]) << 16 | uint32_t(r[7]) << 24;
  }
  return Concat({Code("CUS5"), U32(uint32_t(body.size() + 20)), U32(1), U32(uint32_t(records.size())), U32(values),
                 U32(0), U32(0), body});
}
Bytes Chunk(uint32_t tag, const Bytes& payload) { return Concat({U32(tag), U32(0), U64(payload.size()), payload}); }

Bytes Identity() {
  Bytes out;
  for (int i = 0; i < 16; ++i) out = Concat({out, i % 5 == 0 ? Bytes{0, 0, 0x80, 0x3F} : Bytes{0, 0, 0, 0}});
  return out;
}

// The node and material records of the fixture.
const Bytes kGroupNode = Concat({Record("PARE", "UINT", U32(0xFFFFFFFF)), Record("TYPE", "UINT", U32(1)),
                                 Record("NAME", "UNIC", Text("Group")), Record("MATX", " BIN", Identity())});
const Bytes kObjectNode = Concat({Record("PARE", "UINT", U32(0)), Record("TYPE", "UINT", U32(2)),
                                  Record("OBID", "UINT", U32(1)), Record("NAME", "UNIC", Text("Tri")),
                                  Record("MATX", " BIN", Identity())});
// The key of a material's map of attribute a: 'MAP' + a, on disk a first.
Bytes MapKey(uint8_t a) { return {a, 'P', 'A', 'M'}; }
const Bytes kDiffuseMap = Concat({Record("BMAP", "UNIC", Text("brick.png")), Record("CHID", "UINT", U32(1))});

// A single-file interleaved multiresolution file of the two-level example
// object, shown by the node "Tri" under the group "Group"; a third node
// names a parent after it. Material 0 has a diffuse map and a specular
// map whose name a foreign file gave with folders.
Bytes HierarchyFile() {
  const Bytes strayNode = Concat({Record("PARE", "UINT", U32(7)), Record("TYPE", "UINT", U32(9)),
                                  Record("NAME", "UNIC", Text("Stray"))});
  const Bytes nodes = Concat({Record(U32(1), "CDA2", kGroupNode), Record(U32(2), "CDA2", kObjectNode),
                              Record(U32(3), "CDA2", strayNode)});
  const Bytes specularMap = Record("BMAP", "UNIC", Text("../up/shine.png"));
  const Bytes material = Concat({Record("MTID", "UINT", U32(0)), Record("NAME", "UNIC", Text("Brick")),
                                 Record(MapKey(1), "CDA2", kDiffuseMap), Record(MapKey(2), "CDA2", specularMap)});
  const Bytes header = Form({Record("FLGS", "UINT", U32(0x12)), Record("MROF", "ARRA", Concat({U32(1), U64(16384)})),
                             Record("SCMK", "UINT", U32(0)), Record("SCBK", "UINT", U32(0)),
                             Record("SCMZ", "ULLO", U64(16 + mrtest::kExample.size())), Record("SCBZ", "ULLO", U64(0)),
                             Record("NODE", "CDA2", nodes),
                             Record("MATS", "CDA2", Record(U32(1), "CDA2", material))});
  return Concat({Chunk(1, header), Chunk(FCC("ENDH"), {}),
                 Chunk(FCC("BKHD"), Chunk(FCC("BKHE"), mrtest::ExampleHeader().Build())),
                 Chunk(FCC("BKDA"), mrtest::kExample)});
}

struct Folder {
  fs::path path = fs::temp_directory_path() / ("mrhierarchy_" + std::to_string(::getpid()));
  Folder() {
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~Folder() { fs::remove_all(path); }
};

std::wstring NameOf(const C3DSceneNode* node) { return static_cast<const wchar_t*>(node->GetName()); }

Bytes RecordsOf(const CCustomData& bag) {
  unsigned int size = 0;
  const auto* data = static_cast<const uint8_t*>(bag.GetData(size));
  return data != nullptr ? Bytes(data, data + size) : Bytes{};
}

}  // namespace

TEST(MultiresolutionSceneHierarchy, AHandWrittenFileGivesItsNodesUnderTheirParentsAndItsMaps) {
  Folder folder;
  const fs::path file = folder.path / "hierarchy.mr";
  const Bytes bytes = HierarchyFile();
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  C3DScene* scene = MRReadScene(file.wstring().c_str());
  ASSERT_NE(scene, nullptr);
  C3DSceneNode* group = scene->GetChildNode(scene->GetRoot());
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(NameOf(group), L"Group");
  EXPECT_EQ(group->GetBaseObject(), nullptr);
  C3DSceneNode* tri = group->GetFirstChildNode();
  ASSERT_NE(tri, nullptr);
  EXPECT_EQ(NameOf(tri), L"Tri");
  auto* object = dynamic_cast<C3DObject*>(tri->GetGeomObject());
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->GetFaceList()->GetSize(), 2u) << "the full level";
  // A parent named after the node is not followed: the node goes under the root.
  C3DSceneNode* stray = C3DScene::GetRightNode(group);
  ASSERT_NE(stray, nullptr);
  EXPECT_EQ(NameOf(stray), L"Stray");
  EXPECT_EQ(stray->GetParentNode(), scene->GetRoot());

  const C3DMaterial* material = scene->GetMaterials().FindByID(0);
  ASSERT_NE(material, nullptr);
  const CMaterialMap* diffuse = material->GetDiffuseMaps();
  ASSERT_NE(diffuse, nullptr);
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(diffuse->GetFileName())), L"brick.png");
  EXPECT_EQ(diffuse->GetChannelID(true), 1u);
  const CMaterialMap* specular = material->GetSpecularMaps();
  ASSERT_NE(specular, nullptr);
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(specular->GetFileName())), L"shine.png")
      << "the folders a file puts before a map's name are not followed";
  EXPECT_EQ(material->GetMapCount(), 2u);
  DeleteMe(scene);
}

TEST(MultiresolutionSceneHierarchy, NodesAreWrittenUnderTheirParentsAndMapsByTheirFileNames) {
  opttest::ScenePtr scene(new C3DScene);
  auto* group = new C3DSceneNode;
  group->SetName(L"Group");
  scene->AddNode(nullptr, group, true);
  C3DExtObject* grid = opttest::Grid(3);
  C3DSceneNode* tri = opttest::AddObject(*scene, grid, group);
  tri->SetName(L"Tri");
  // A light with nothing below it is left out; one with a node below it
  // stays as the parent of that node.
  opttest::AddObject(*scene, new C3DLight)->SetName(L"Sun");
  C3DSceneNode* lamp = opttest::AddObject(*scene, new C3DLight);
  lamp->SetName(L"Lamp");
  C3DSceneNode* shade = opttest::AddObject(*scene, opttest::Grid(2, 1), lamp);
  shade->SetName(L"Shade");
  unsigned int id = kNoMaterialID;
  C3DMaterial* material = scene->GetMaterials().CreateNewMaterial(id);
  ASSERT_NE(material, nullptr);
  ASSERT_NE(material->AddMaterialMap(L"/textures/folder/brick.png", 1, CMaterialMap::MAP_DIFFUSE,
                                     CMaterialMap::PROJECTION_UVW),
            nullptr);
  for (unsigned int f = 0; f < grid->GetFaceList()->GetSize(); ++f) grid->GetFaceList()->SetFaceMaterial(f, id);
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(MRSceneLeftOut(*scene))),
            L"A multiresolution file keeps no cameras, lights or texture images; left out: 2 lights and 1 texture "
            L"image (its map keeps the file name).");

  Folder folder;
  const fs::path file = folder.path / "written.mr";
  ASSERT_TRUE(MRSaveScene(*scene, file.wstring().c_str()));
  CMRReader* reader = new CMRReader;
  ASSERT_TRUE(reader->LoadMR(file.wstring().c_str(), nullptr, nullptr));
  CCustomData nodes, node;
  ASSERT_TRUE(reader->GetNodesData(nodes));
  ASSERT_EQ(reader->GetNodeCount(nodes), 4u) << "Group, Tri, Lamp, Shade";
  MRNodeType type = 0;
  unsigned int parent = 0;
  ASSERT_TRUE(reader->GetNode(nodes, 0, node, type, parent));
  EXPECT_EQ(RecordsOf(node), kGroupNode);
  ASSERT_TRUE(reader->GetNode(nodes, 1, node, type, parent));
  EXPECT_EQ(RecordsOf(node), kObjectNode);
  ASSERT_TRUE(reader->GetNode(nodes, 2, node, type, parent));
  EXPECT_EQ(type, 1u);
  EXPECT_EQ(parent, 0xFFFFFFFFu);
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(reader->GetNodeName(node))), L"Lamp");
  ASSERT_TRUE(reader->GetNode(nodes, 3, node, type, parent));
  EXPECT_EQ(type, MRNODE_OBJECT);
  EXPECT_EQ(parent, 2u);
  CCustomData materials, record, map;
  ASSERT_TRUE(reader->GetMaterialsData(materials));
  unsigned int stored = 0;
  CXTString<wchar_t> name;
  for (unsigned int i = 0; i < reader->GetMaterialCount(materials) && stored != id; ++i)
    ASSERT_TRUE(reader->GetMaterial(materials, i, record, stored, name));
  ASSERT_EQ(stored, id);
  ASSERT_TRUE(record.GetCustomData(0x4D415001u, map)) << "'MAP' + the diffuse attribute";
  EXPECT_EQ(RecordsOf(map), kDiffuseMap);
  DeleteMe(reader);

  // Read back: the same tree, the map by its name.
  C3DScene* back = MRReadScene(file.wstring().c_str());
  ASSERT_NE(back, nullptr);
  C3DSceneNode* first = back->GetChildNode(back->GetRoot());
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(NameOf(first), L"Group");
  ASSERT_NE(first->GetFirstChildNode(), nullptr);
  EXPECT_EQ(NameOf(first->GetFirstChildNode()), L"Tri");
  C3DSceneNode* second = C3DScene::GetRightNode(first);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(NameOf(second), L"Lamp");
  ASSERT_NE(second->GetFirstChildNode(), nullptr);
  EXPECT_EQ(NameOf(second->GetFirstChildNode()), L"Shade");
  const C3DMaterial* read = back->GetMaterials().FindByID(id);
  ASSERT_NE(read, nullptr);
  ASSERT_NE(read->GetDiffuseMaps(), nullptr);
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(read->GetDiffuseMaps()->GetFileName())), L"brick.png");
  DeleteMe(back);
}
