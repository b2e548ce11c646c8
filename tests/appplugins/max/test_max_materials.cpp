/*
 * Checks the two directions of the 3ds Max helper that deal with materials: turning a bitmap name
 * held by the host into a path on disk, and turning a scene material into a host material. The
 * path tests build a small folder tree, point the process, the host interface and the bitmap
 * manager at it, and compare the resolved names. The material tests fill a scene by hand, convert
 * it and read the result back through the host's own classes. Both fixtures change host state
 * shared by the whole process, so each resets it when a test ends.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <string>

#include "3dqorl/objects/geom_object.h"
#include "3dqorl/scene/material.h"
#include "3dqorl/scene/material_map.h"
#include "3dqorl/scene/scene.h"
#include "appplugins/max/max_helper.h"
#include "max_test_support.h"
#include "qorltools/runtime/element_array.h"

namespace {

using maxplugin::CMax3DHelper;
using namespace maxtest;

// Keeps only the low byte of each character, so it is exact for ASCII paths such as the ones used
// here; Wide goes the other way, one character per byte, with no decoding of multibyte text.
std::string Narrow(const CXTString<wchar_t>& s) {
  std::string out;
  for (wchar_t c : std::wstring(static_cast<const wchar_t*>(s))) out += static_cast<char>(c);
  return out;
}
CXTString<wchar_t> Wide(const std::string& s) { return CXTString<wchar_t>(std::wstring(s.begin(), s.end()).c_str()); }

// A scene folder, a current folder and two bitmap folders, each with the
// files a case puts there.
class BitmapPaths : public ::testing::Test {
 protected:
  void SetUp() override {
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    oldCurrent_ = cwd;
    for (const char* f : {"scene", "current", "maps1", "maps2"}) fs::create_directories(root_.path / f);
    // The old folder has to be read before this call, because TearDown goes back to it. From here
    // on a bare name like "wood.png" is looked up by the system in "current".
    ASSERT_EQ(::chdir((root_.path / "current").c_str()), 0);
    GetCOREInterface()->Reset();
    GetCOREInterface()->SetCurFilePath(Wide((root_.path / "scene").string()));
    // The order matters: one case puts the file in both map folders and expects the one from
    // maps1.
    TheManager->folders = {std::wstring(Wide((root_.path / "maps1").string())),
                           std::wstring(Wide((root_.path / "maps2").string()))};
  }
  void TearDown() override {
    // Leaves the test tree first, since root_ is destroyed only after TearDown and would otherwise
    // still hold the current folder.
    ASSERT_EQ(::chdir(oldCurrent_.c_str()), 0);
    TheManager->folders.clear();
    GetCOREInterface()->Reset();
  }
  void Put(const std::string& file) { WriteFile(root_.path / file, "x"); }
  // Uses a new helper for each lookup, so nothing a helper remembers can carry over from one case
  // to the next.
  std::string Resolve(const std::string& name) {
    CMax3DHelper helper(CMax3DHelper::kOptionsPanel, nullptr);
    return Narrow(helper.ResolveBitmapPath(Wide(name)));
  }
  std::string At(const std::string& file) const { return (root_.path / file).string(); }

  TempFolder root_;
  std::string oldCurrent_;
};

// A bare name is found in the current folder before the scene folder, while a name with a missing
// folder is tried in the scene folder first, then the current folder, then the bitmap folders in
// their order. A subfolder of the scene folder is searched one level down, not two.
TEST_F(BitmapPaths, SearchOrder) {
  struct Case {
    const char* name;          // the map's file name as 3ds Max has it
    std::vector<const char*> files;
    const char* expect;        // below the test folder; "=" for the name as given
  } cases[] = {
      {"wood.png", {"current/wood.png", "scene/wood.png"}, "current/wood.png"},
      {"C:\\missing\\wood.png", {"scene/wood.png", "current/wood.png"}, "scene/wood.png"},
      {"/missing/wood.png", {"current/wood.png", "maps1/wood.png"}, "current/wood.png"},
      {"/missing/wood.png", {"maps2/wood.png", "maps1/wood.png"}, "maps1/wood.png"},
      {"/missing/wood.png", {"maps2/wood.png"}, "maps2/wood.png"},
      {"wood.png", {"scene/textures/wood.png"}, "scene/textures/wood.png"},
      {"wood.png", {"scene/textures/deeper/wood.png"}, nullptr},
      {"wood.png", {"scene/wood.png/"}, nullptr},  // a folder of that name
  };
  for (const Case& c : cases) {
    // Emptied, not removed: one of them is the current folder.
    for (const char* f : {"scene", "current", "maps1", "maps2"})
      for (const auto& entry : fs::directory_iterator(root_.path / f)) fs::remove_all(entry.path());
    for (const char* f : c.files) {
      // A trailing slash in the table asks for a folder instead of a file, which shows that a
      // folder with the right name does not count as a match.
      if (std::string(f).back() == '/') fs::create_directories(root_.path / f);
      else Put(f);
    }
    // Not found anywhere: the bare file name.
    const std::string expect = c.expect ? At(c.expect) : "wood.png";
    EXPECT_EQ(Resolve(c.name), expect) << c.name << " " << (c.files.empty() ? "" : c.files[0]);
  }
}

TEST_F(BitmapPaths, NameGivenWithItsFolderWinsAndNoNameGivesNothing) {
  // The second file is a decoy: the scene folder holds the same name, yet the full path must come
  // back unchanged.
  Put("maps2/wood.png");
  Put("scene/wood.png");
  EXPECT_EQ(Resolve(At("maps2/wood.png")), At("maps2/wood.png"));
  EXPECT_EQ(Resolve(""), "");
  CXTString<wchar_t> name(L"wood.png");
  // Both calls share one name object. The failed lookup must leave it usable for the next, which
  // replaces it with the full path it found.
  EXPECT_FALSE(CMax3DHelper::FindFileInFolder(name, Wide(At("nowhere")), 1));
  EXPECT_TRUE(CMax3DHelper::FindFileInFolder(name, Wide(At("scene")), 0));
  EXPECT_EQ(Narrow(name), At("scene/wood.png"));
}

class MaxMaterialsBack : public UtilityTest {
 protected:
  void SetUp() override {
    UtilityTest::SetUp();
    // A fatal assertion in the base SetUp only returns from that function, so the failure has to
    // be tested here before going on.
    if (HasFatalFailure()) return;
    scene_ = new C3DScene;
  }
  void TearDown() override {
    DeleteMe(scene_);
    GetCOREInterface()->Reset();
  }
  C3DScene* scene_ = nullptr;
};

TEST_F(MaxMaterialsBack, SceneMaterialBecomesAStandardMaterial) {
  C3DMaterial* material = scene_->CreateNewMaterial();
  material->SetName(CXTString<wchar_t>(L"Wood"));
  // Colour bytes are expected back as fractions of 255, so 51 becomes 51 / 255 = 0.2. Transparency
  // is expected back as its complement: 0.25 gives an opacity of 0.75.
  material->SetDiffuseColor(0, CRGBColor(uint8_t(255), uint8_t(0), uint8_t(51)));
  material->SetSpecularFactor(0, 0.5f);
  material->SetTransparencyFactor(0, 0.25f);
  // The channel ids 7 and 9 are deliberately not 1 and 2: the map channels expected below follow
  // the order in which ids are first met, not their values.
  material->AddMaterialMap(CXTString<wchar_t>(L"/maps/wood.png"), 7, CMaterialMap::MAP_DIFFUSE,
                           CMaterialMap::PROJECTION_UVW_CHANNEL);
  C3DMaterial* second = scene_->CreateNewMaterial();
  second->AddMaterialMap(CXTString<wchar_t>(L"/maps/stone.png"), 9, CMaterialMap::MAP_DIFFUSE,
                         CMaterialMap::PROJECTION_UVW_CHANNEL);

  CMax3DHelper helper(CMax3DHelper::kOptionsPanel, nullptr);
  auto* std = dynamic_cast<StdMat*>(helper.CreateMaxMaterial(nullptr, material));
  ASSERT_NE(std, nullptr);
  EXPECT_EQ(helper.CreateMaxMaterial(nullptr, material), std);  // one per scene material
  EXPECT_EQ(std->GetName().str(), L"Wood");
  EXPECT_FLOAT_EQ(std->GetOpacity(0), 0.75f);
  EXPECT_FLOAT_EQ(std->GetShininess(), 0.5f);
  EXPECT_FLOAT_EQ(std->GetDiffuse().r, 1.0f);
  EXPECT_FLOAT_EQ(std->GetDiffuse().b, 0.2f);
  EXPECT_TRUE(std->TestMtlFlag(MTL_TEX_DISPLAY_ENABLED));
  auto* bitmap = dynamic_cast<BitmapTex*>(std->GetSubTexmap(ID_DI));
  ASSERT_NE(bitmap, nullptr);
  EXPECT_STREQ(bitmap->GetMapName(), L"/maps/wood.png");
  // The node's first texture channel takes map channel 1, the next one 2.
  EXPECT_EQ(bitmap->GetTheUVGen()->GetMapChannel(), 1);
  EXPECT_EQ(bitmap->GetTheUVGen()->GetUVWSource(), UVWSRC_EXPLICIT);
  // The same helper converts the second material, so its channel numbering continues from the
  // first material's.
  auto* other = dynamic_cast<BitmapTex*>(helper.CreateMaxMaterial(nullptr, second)->GetSubTexmap(ID_DI));
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->GetTheUVGen()->GetMapChannel(), 2);
  // A new node starts the channels again.
  helper.ResetChannels();
  // Without this the helper would hand back the material it already made for this scene material,
  // whose bitmap still has map channel 2.
  helper.ResetSceneMaterials();
  auto* again = dynamic_cast<BitmapTex*>(helper.CreateMaxMaterial(nullptr, second)->GetSubTexmap(ID_DI));
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->GetTheUVGen()->GetMapChannel(), 1);
}

TEST_F(MaxMaterialsBack, VertexColoursReplaceTheBitmapInTheDiffuseSlot) {
  C3DMaterial* material = scene_->CreateNewMaterial();
  material->AddMaterialMap(CXTString<wchar_t>(L"wood.png"), 3, CMaterialMap::MAP_DIFFUSE,
                           CMaterialMap::PROJECTION_UVW_CHANNEL);
  // The material now has both a diffuse bitmap and vertex colours, but the diffuse slot holds a
  // single map, and the vertex colour map is the one expected there.
  material->SetVertexColor(0, 4, 1.0f);
  CMax3DHelper helper(CMax3DHelper::kOptionsPanel, nullptr);
  Mtl* mtl = helper.CreateMaxMaterial(nullptr, material);
  ASSERT_NE(mtl, nullptr);
  Texmap* diffuse = mtl->GetSubTexmap(ID_DI);
  ASSERT_NE(diffuse, nullptr);
  EXPECT_EQ(diffuse->ClassID(), VERTEX_COLOR_CLASS_ID);
  EXPECT_EQ(diffuse->GetParamBlock(0)->GetInt(0), 0);  // the first colour channel: map channel 0
  EXPECT_EQ(diffuse->GetParamBlock(0)->GetInt(1), 0);
}

}  // namespace
