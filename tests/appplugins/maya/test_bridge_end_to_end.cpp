// The Maya parser of the scene library and the real bridge program together:
// a hand-written file read through the scene driver, and a scene saved
// through the driver as a Maya file, then read back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "3dqorl/geometry/face_list_3d.h"
#include "3dqorl/objects/channel_kinds.h"
#include "3dqorl/objects/geom_object.h"
#include "3dqorl/objects/primitives.h"
#include "3dqorl/scene/host_exchange.h"
#include "3dqorl/scene/host_scene_io.h"
#include "3dqorl/scene/material.h"
#include "3dqorl/scene/material_map.h"
#include "3dqorl/scene/scene.h"
#include "3dqorl/scene/scene_io.h"
#include "3dqorl/scene/scene_node.h"
#include "qorltools/files/file_name_spec.h"
#include "qorltools/runtime/xplatform.h"

namespace fs = std::filesystem;

namespace {

// Drives C3DIo on Maya files while a separate bridge process does the Maya side of the work. The
// fixture puts the program's path in g_bridge and registers BridgePath, through which the scene
// library asks for it, before a test reads or saves anything. The tests then compare nodes, faces,
// materials and maps by means of the small helpers below. Scenes that come back from Read belong
// to the test, which releases them with DeleteMe. The bridge is expected to survive several reads,
// failed ones included, until TearDown closes it.
const fs::path kFixtures = fs::path(TESSARIN_SOURCE_DIR) / "tests/appplugins/maya/fixtures";

// Kept at namespace scope because BridgePath is registered as a free function and has no object to
// take the path from.
CXTString<wchar_t> g_bridge;

// Reports not found, with an empty path, as long as SetUp has not filled g_bridge; the second
// argument is ignored.
CXTString<wchar_t> BridgePath(bool& found, bool) {
  found = !g_bridge.IsEmpty();
  return g_bridge;
}

CXTString<wchar_t> Wide(const fs::path& p) { return xFromHostName(p.string()); }
std::wstring Name(const C3DSceneNode* node) { return static_cast<const wchar_t*>(node->GetName()); }
std::wstring Name(const C3DMaterial* material) { return static_cast<const wchar_t*>(material->GetName()); }

// For failure messages: each wide character is cut to one char, so an é (0xE9) becomes a lone byte
// and not its UTF-8 pair. Unfit for building paths or comparing names.
std::string Narrow(const std::wstring& w) { return std::string(w.begin(), w.end()); }

// Returns pointers into the scene, not copies, so the list has to be taken again after another
// read.
std::vector<C3DSceneNode*> Nodes(C3DScene& scene) {
  std::vector<C3DSceneNode*> out;
  C3DNodePos pos = scene.GetFirstNode(~0u, 0, nullptr, nullptr);
  while (C3DSceneNode* node = scene.GetNextNode(pos)) out.push_back(node);
  return out;
}

// The cast is unchecked, so the node must hold a polygon object. A null geometry object stays
// null, which is why callers test the result before using it.
C3DObject* Object(C3DSceneNode* node) { return static_cast<C3DObject*>(node->GetGeomObject(0)); }

// The names of the materials on the object's faces, in face order.
std::vector<std::wstring> FaceMaterials(C3DScene& scene, C3DObject* object) {
  std::vector<std::wstring> out;
  for (unsigned int f = 0; f < object->GetFaceNbr(); ++f) {
    C3DMaterial* m = scene.GetMaterialByID(object->GetFaceList()->GetFaceMaterial(f));
    // An id without a material still gives an entry, so position f in the list stays face f and a
    // mismatch shows which face lost its material.
    out.push_back(m ? Name(m) : L"<none>");
  }
  return out;
}

// Two calls with the same material give equal shapes; the save test builds its reference cube that
// way.
C3DObject* Cube(unsigned int material) {
  return CreateCubeObject(C3DTPoint<float>(0, 0, 0), 1, 1, 1, true, material, 100);
}

// Same points and faces; the scene's Z-up space is what both hold.
void ExpectSameShape(C3DObject& a, C3DObject& b) {
  // Both counts are fatal checks because the loops below index b with the range of a. ASSERT
  // leaves this helper alone, so the calling test carries on after a failure here.
  ASSERT_EQ(a.GetPointNbr(), b.GetPointNbr());
  ASSERT_EQ(a.GetFaceNbr(), b.GetFaceNbr());
  for (int p = 0; p < int(a.GetPointNbr()); ++p) {
    const C3DTPoint<float>& x = *(*a.GetPointList())[p];
    const C3DTPoint<float>& y = *(*b.GetPointList())[p];
    // The tolerance is absolute and fits a cube of edge 1. Near 200, neighbouring floats are
    // already about 1.5e-5 apart, so larger shapes would need a wider one.
    EXPECT_NEAR(x.x, y.x, 1e-5) << p;
    EXPECT_NEAR(x.y, y.y, 1e-5) << p;
    EXPECT_NEAR(x.z, y.z, 1e-5) << p;
  }
  for (unsigned int f = 0; f < a.GetFaceNbr(); ++f) {
    int n = 0, m = 0;
    const int* c = a.GetFaceList()->GetIndexes(f, n);
    const int* d = b.GetFaceList()->GetIndexes(f, m);
    // Comparing vectors checks the corner count, the winding and the starting corner: 0 1 2 3
    // against 1 2 3 0 fails, though the outline is the same.
    EXPECT_EQ(std::vector<int>(c, c + n), std::vector<int>(d, d + m)) << f;
  }
}

class MayaBridgeEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    char self[4096] = {};
    // readlink writes no terminator; the zeroed buffer and the byte held back from its size keep
    // the path a valid C string.
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    // The bridge program is looked up beside the test executable, so both have to land in the same
    // directory.
    const fs::path program = fs::path(self).parent_path() / "Maya2Kelvane";
    if (!fs::exists(program)) GTEST_SKIP() << "the bridge program is not built";
    // The process id keeps test programs running at the same time out of each other's directory.
    dir_ = fs::temp_directory_path() / ("maya_e2e_" + std::to_string(getpid()));
    fs::create_directories(dir_);
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    // Copied before setenv runs, since that call may invalidate the pointer getenv gave.
    saved_ = old ? old : "";
    // Tells an unset variable from one set to an empty string; saved_ is empty in both cases, but
    // the first must be unset again and the second restored.
    hadRuntime_ = old != nullptr;
    // Has to precede the first read or save: a child process takes its environment at launch, and
    // a later change would not reach it.
    setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
    g_bridge = Wide(program);
    CHostBridgeServices services;
    services.getMayaPath = &BridgePath;
    SetHostBridgeServices(services);
  }
  void TearDown() override {
    // TearDown runs even when SetUp skipped or failed. An empty dir_ means that the environment
    // and the services were not touched, so there is nothing to undo.
    if (dir_.empty()) return;
    // Closed first, while the runtime directory inside dir_ still exists.
    CloseMayaBridge();
    // Not an ASSERT, which would return here and leave the environment variable and the directory
    // behind.
    EXPECT_FALSE(ExchangeWindowExists(kMayaExchangeClass));
    SetHostBridgeServices(CHostBridgeServices());
    CMayaIo::SetMayAskForBridge(true);
    if (hadRuntime_) setenv("XDG_RUNTIME_DIR", saved_.c_str(), 1);
    else unsetenv("XDG_RUNTIME_DIR");
    fs::remove_all(dir_);
  }

  // The scene read through the driver, or null with the driver's error.
  C3DScene* Read(const fs::path& file, std::wstring& error) {
    C3DIo io(CFileNameSpec(Wide(file), 0), FILE_PARSER_LOADING | FILE_PARSER_SILENT, nullptr);
    C3DScene* scene = io.Read();
    // Copied out before io goes away, and replaced on each call, so a message from an earlier read
    // does not linger.
    error = static_cast<const wchar_t*>(io.GetIoErrorTxt());
    return scene;
  }

  fs::path dir_;
  std::string saved_;
  bool hadRuntime_ = false;
};

TEST_F(MayaBridgeEndToEnd, FixtureReadsThroughTheBridge) {
  std::wstring error;
  C3DScene* scene = Read(kFixtures / "three_groups.ma", error);
  ASSERT_NE(scene, nullptr) << Narrow(error);
  std::vector<C3DSceneNode*> nodes = Nodes(*scene);
  ASSERT_EQ(nodes.size(), 1u);
  EXPECT_EQ(Name(nodes[0]), L"stripShape");
  C3DObject* object = Object(nodes[0]);
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->GetPointNbr(), 8u);
  EXPECT_EQ(object->GetFaceNbr(), 3u);
  // The extra parentheses keep the preprocessor from splitting the braced list at its commas.
  EXPECT_EQ(FaceMaterials(*scene, object), (std::vector<std::wstring>{L"matteSG", L"shinySG", L"softSG"}));
  C3DMaterial* matte = scene->GetMaterialByID(object->GetFaceList()->GetFaceMaterial(0));
  ASSERT_NE(matte, nullptr);
  EXPECT_EQ(matte->GetDiffuseColor(0, false), CRGBColor(0.2f, 0.4f, 0.6f, 1.0f, 255.0f));
  DeleteMe(scene);

  // The bridge still runs: a second file is read by the same program.
  ASSERT_TRUE(ExchangeWindowExists(kMayaExchangeClass));
  scene = Read(kFixtures / "cube.ma", error);
  ASSERT_NE(scene, nullptr) << Narrow(error);
  nodes = Nodes(*scene);
  ASSERT_EQ(nodes.size(), 1u);
  EXPECT_EQ(Name(nodes[0]), L"pCubeShape1");
  object = Object(nodes[0]);
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->GetPointNbr(), 8u);
  EXPECT_EQ(object->GetFaceNbr(), 6u);
  EXPECT_EQ(FaceMaterials(*scene, object), std::vector<std::wstring>(6, L"blinn1SG"));
  CChannel* uvs = object->GetChannelByIndex(0, CHANNEL_UVW, false);
  ASSERT_NE(uvs, nullptr);
  // The texture crosses with its file name and the UV channel it uses.
  C3DMaterial* blinn = scene->GetMaterialByID(object->GetFaceList()->GetFaceMaterial(0));
  ASSERT_NE(blinn, nullptr);
  CMaterialMap* map = blinn->GetMaterialMap(CMaterialMap::MAP_DIFFUSE);
  ASSERT_NE(map, nullptr);
  CXTString<wchar_t> texture;
  map->GetFileName(texture);
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(texture)), L"textures\\wood grain.png");
  // Compared with the channel found on the object and not with a fixed number, so the check holds
  // whatever id the read hands out.
  EXPECT_EQ(map->GetChannelID(true), uvs->GetChannelID());
  DeleteMe(scene);
}

TEST_F(MayaBridgeEndToEnd, SavedSceneReadsBack) {
  C3DScene* scene = C3DScene::Create();
  unsigned int id = 0;
  // Fills in id, which the cube's faces need; the cube in turn supplies the channel id for the
  // map. Hence the order material, cube, map.
  C3DMaterial* material = scene->CreateNewMaterial(id);
  ASSERT_NE(material, nullptr);
  material->SetName(L"steel");
  material->SetDiffuseColor(0, CRGBColor(uint8_t(255), uint8_t(0), uint8_t(0), uint8_t(255)));
  C3DObject* cube = Cube(id);
  const unsigned int uvChannel = cube->GetChannelByIndex(0, CHANNEL_UVW, false)->GetChannelID();
  material->AddMaterialMap(L"maps/steel.png", uvChannel, CMaterialMap::MAP_DIFFUSE,
                           CMaterialMap::PROJECTION_UVW_CHANNEL);
  auto* node = new C3DSceneNode(cube);
  node->SetName(L"box");
  scene->AddNode(nullptr, node, true);

  const fs::path file = dir_ / "sortie é.ma";
  {
    // The driver gets a block of its own, so it is destroyed before the file is looked for and
    // read back.
    C3DIo io(CFileNameSpec(Wide(file), 0), FILE_PARSER_SILENT, nullptr);
    EXPECT_TRUE(io.Save(scene)) << Narrow(static_cast<const wchar_t*>(io.GetIoErrorTxt()));
  }
  // The save leaves the caller's scene as it was.
  std::unique_ptr<C3DObject, void (*)(C3DObject*)> reference(Cube(id), [](C3DObject* o) { DeleteMe(o); });
  // Must come before the scene is deleted, as cube goes with it. The reference belongs to no scene
  // and serves again for the shape read back.
  ExpectSameShape(*cube, *reference);
  DeleteMe(scene);
  ASSERT_TRUE(fs::exists(file));

  std::wstring error;
  C3DScene* back = Read(file, error);
  ASSERT_NE(back, nullptr) << Narrow(error);
  std::vector<C3DSceneNode*> nodes = Nodes(*back);
  ASSERT_EQ(nodes.size(), 1u);
  C3DObject* object = Object(nodes[0]);
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->GetPointNbr(), 8u);
  EXPECT_EQ(object->GetFaceNbr(), 6u);
  EXPECT_EQ(Name(nodes[0]), L"box");
  ExpectSameShape(*object, *reference);
  ASSERT_EQ(FaceMaterials(*back, object).size(), 6u);
  C3DMaterial* readMaterial = back->GetMaterialByID(object->GetFaceList()->GetFaceMaterial(0));
  ASSERT_NE(readMaterial, nullptr);
  EXPECT_EQ(readMaterial->GetDiffuseColor(0, false), CRGBColor(uint8_t(255), uint8_t(0), uint8_t(0), uint8_t(255)));
  CMaterialMap* map = readMaterial->GetMaterialMap(CMaterialMap::MAP_DIFFUSE);
  ASSERT_NE(map, nullptr);
  CXTString<wchar_t> texture;
  map->GetFileName(texture);
  // Map names come back in their stored form.
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(texture)), L"maps\\steel.png");
  EXPECT_NE(object->GetChannelByIndex(0, CHANNEL_UVW, false), nullptr);
  DeleteMe(back);
}

// A binary Maya file is refused by the bridge, whose Maya library writes
// Maya ASCII only: the error says so and names the form that works.
TEST_F(MayaBridgeEndToEnd, ABinaryMayaSaveIsRefusedWithWhatToDo) {
  C3DScene* scene = C3DScene::Create();
  auto* node = new C3DSceneNode(Cube(0));
  node->SetName(L"box");
  scene->AddNode(nullptr, node, true);
  const fs::path file = dir_ / "binary.mb";
  C3DIo io(CFileNameSpec(Wide(file), 0), FILE_PARSER_SILENT, nullptr);
  EXPECT_FALSE(io.Save(scene));
  const std::wstring error = static_cast<const wchar_t*>(io.GetIoErrorTxt());
  // Two fragments are matched, not the whole message, so the wording around them may change.
  EXPECT_NE(error.find(L"Maya ASCII files only"), std::wstring::npos) << Narrow(error);
  EXPECT_NE(error.find(L"ending in .ma"), std::wstring::npos) << Narrow(error);
  EXPECT_FALSE(fs::exists(file));
  // A refused save leaves the scene with the caller, who still has to delete it.
  DeleteMe(scene);
}

// The path crosses to the bridge intact (spaces, accents); a missing file
// fails with the driver's error, and a file whose mesh does not hold
// together reads as an empty object; the bridge keeps serving throughout.
TEST_F(MayaBridgeEndToEnd, PathsAndBadFilesLeaveTheBridgeServing) {
  const fs::path odd = dir_ / "dossier é" / "scène 1.ma";
  // copy_file does not create missing directories.
  fs::create_directories(odd.parent_path());
  fs::copy_file(kFixtures / "cube.ma", odd);
  std::wstring error;
  C3DScene* scene = Read(odd, error);
  ASSERT_NE(scene, nullptr) << Narrow(error);
  EXPECT_EQ(Nodes(*scene).size(), 1u);
  DeleteMe(scene);

  EXPECT_EQ(Read(dir_ / "missing.ma", error), nullptr);
  EXPECT_NE(error.find(L"missing.ma"), std::wstring::npos) << Narrow(error);

  // The count exceeds 32 bits (4294967295 at most) while two numbers follow, less than one point.
  // The unnamed stream is closed at the end of the statement, so the file is complete before Read
  // opens it.
  std::ofstream(dir_ / "bad.ma") << "createNode mesh -n \"m\";\n\tsetAttr \".vt\" -type \"pointArray\" 99999999999 1 2;\n";
  scene = Read(dir_ / "bad.ma", error);
  ASSERT_NE(scene, nullptr);
  std::vector<C3DSceneNode*> nodes = Nodes(*scene);
  ASSERT_EQ(nodes.size(), 1u);
  ASSERT_NE(Object(nodes[0]), nullptr);
  // The broken array yields no points at all, not a partial list; the node and its object are
  // still there.
  EXPECT_EQ(Object(nodes[0])->GetPointNbr(), 0u);
  DeleteMe(scene);

  EXPECT_TRUE(ExchangeWindowExists(kMayaExchangeClass));
  // An existing window does not prove that the bridge still answers, so a full read follows.
  scene = Read(kFixtures / "cube.ma", error);
  EXPECT_NE(scene, nullptr) << Narrow(error);
  // EXPECT_NE does not stop the test, so a null scene can get here.
  if (scene) DeleteMe(scene);
}

}  // namespace
