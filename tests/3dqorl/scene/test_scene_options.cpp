// The option sets of a scene read and write: the bits kept in the saved
// parameters, the stored form of those parameters, and how a caller's
// options take in the parser's defaults.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "3dqorl/scene/scene_io.h"

namespace {

using Bytes = std::vector<unsigned char>;

Bytes BufferOf(const CCustomData& bag) {
  unsigned int size = 0;
  const void* data = bag.GetData(size);
  const auto* bytes = static_cast<const unsigned char*>(data);
  return data == nullptr ? Bytes() : Bytes(bytes, bytes + size);
}

}  // namespace

TEST(SceneOptions, SavedFlagsKeepOnlyTheSavedBits) {
  CCustomData saved;
  saved.SetULongInt(FCC("FLAG"), 0xFFFFFFFFull);
  CSceneImportOptions import(0);
  import.InitFromSavedPrefs(saved);
  EXPECT_EQ(import.GetImportFlags(), 0x487u);
  CSceneExportOptions exportOptions(0);
  exportOptions.InitFromSavedPrefs(saved);
  EXPECT_EQ(exportOptions.GetExportFlags(), 0x80BADD70u);

  // Bits above 32 are never kept by an export either.
  saved.SetULongInt(FCC("FLAG"), ~0ull);
  exportOptions.InitFromSavedPrefs(saved);
  EXPECT_EQ(exportOptions.GetExportFlags(), 0x80BADD70u);

  // Without 'FLAG' the flags stay, kept to the saved bits.
  CSceneImportOptions unsaved(0x2000001);
  unsaved.InitFromSavedPrefs(CCustomData());
  EXPECT_EQ(unsaved.GetImportFlags(), 0x1u);
}

TEST(SceneOptions, SavedBagIsCopiedWithItsOtherKeys) {
  CCustomData saved;
  saved.SetInt(FCC("QUAL"), 7);
  CSceneImportOptions options(0);
  options.InitFromSavedPrefs(saved);
  int quality = 0;
  EXPECT_TRUE(options.GetParserOptions().GetInt(FCC("QUAL"), quality));
  EXPECT_EQ(quality, 7);
}

TEST(SceneOptions, ImportParametersStoredForm) {
  CSceneImportOptions options(0xFFFFFFFF);
  const Bytes expected = {
      0x47, 0x41, 0x4C, 0x46,                          // 'FLAG'
      0x08, 0x00, 0x00, 0x00,                          // 8 bytes
      0x4F, 0x4C, 0x4C, 0x55,                          // 'ULLO'
      0x87, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // 0x487
  };
  EXPECT_EQ(BufferOf(options.SaveToSavedPrefs()), expected);
}

TEST(SceneOptions, ExportParametersStoredForm) {
  CSceneExportOptions options(0x3FFFFFFFFull);
  options.SetTextureFolder(L"T\\");
  const Bytes flag = {
      0x47, 0x41, 0x4C, 0x46, 0x08, 0x00, 0x00, 0x00, 0x4F, 0x4C, 0x4C, 0x55,
      0x70, 0xDD, 0xBA, 0x80, 0x00, 0x00, 0x00, 0x00,  // 0x80BADD70
  };
  const Bytes bag = BufferOf(options.SaveToSavedPrefs());
  ASSERT_GT(bag.size(), flag.size());
  EXPECT_EQ(Bytes(bag.begin(), bag.begin() + flag.size()), flag);
  // 'TXPT' follows as text.
  EXPECT_EQ(Bytes(bag.begin() + 20, bag.begin() + 24), (Bytes{0x54, 0x50, 0x58, 0x54}));
  CXTString<wchar_t> folder;
  EXPECT_TRUE(options.GetParserOptions().GetString(FCC("TXPT"), folder));
  EXPECT_EQ(folder, L"T\\");
}

TEST(SceneOptions, TextureFolderFromSavedParameters) {
  CSceneExportOptions options(0);
  options.SetTextureFolder(L"mine");
  // Missing key: unchanged.
  options.InitFromSavedPrefs(CCustomData());
  EXPECT_EQ(options.GetTextureFolder(), L"mine");
  // A key that holds no text: the default folder.
  CCustomData saved;
  saved.SetInt(FCC("TXPT"), 3);
  options.InitFromSavedPrefs(saved);
  EXPECT_EQ(options.GetTextureFolder(), L".\\Textures\\");
  saved.SetString(FCC("TXPT"), L"maps/");
  options.InitFromSavedPrefs(saved);
  EXPECT_EQ(options.GetTextureFolder(), L"maps/");
}

TEST(SceneOptions, ImportInheritsForcedFlagsAndUnsetCodes) {
  CSceneImportOptions defaults(0x1);
  defaults.SetForcedFlags(0x400);
  defaults.SetDefaultFlags(0x2);
  defaults.SetCoordinateSwap(3);
  defaults.SetOrientation(2);
  CSceneImportOptions options(0x80);
  options.SetOrientation(5);
  options.InheritFromDefault(defaults);
  EXPECT_EQ(options.GetImportFlags(), 0x480u);  // neither the defaults' flags nor their default flags
  EXPECT_EQ(options.GetCoordinateSwap(), 3u);
  EXPECT_EQ(options.GetOrientation(), 5u);
}

TEST(SceneOptions, ExportInheritsTheParsersConstraints) {
  CSceneExportOptions defaults(0);
  defaults.SetForcedFlags(0x400);
  defaults.SetUnit(4);
  defaults.SetPointLimit(65535);
  defaults.SetFaceLimit(-1);
  defaults.SetNodeNameRule(0x01000000 | 31);
  defaults.SetMaterialNameRule(0x02000000);
  defaults.SetTextureNameRule(8);
  defaults.SetNameMode(1);
  defaults.SetTexturesBesideScene(true);

  CSceneExportOptions options(0x10);
  options.SetUnit(0);
  options.SetFaceLimit(1000);
  options.SetNodeNameRule(0x04000000 | 64);
  options.SetMaterialNameRule(0x08000000 | 12);
  options.SetTextureNameMode(1);
  options.InheritFromDefault(defaults);

  EXPECT_EQ(options.GetExportFlags(), 0x410u);
  EXPECT_EQ(options.GetUnit(), 4u);
  EXPECT_EQ(options.GetPointLimit(), 65535);  // the caller had none
  EXPECT_EQ(options.GetFaceLimit(), 1000);    // the parser has none: the caller's stays
  EXPECT_EQ(options.GetNodeNameRule(), 0x05000000u | 31);
  EXPECT_EQ(options.GetMaterialNameRule(), 0x0A000000u | 12);  // the parser sets no length
  EXPECT_EQ(options.GetTextureNameRule(), 8u);                 // the caller had no length
  EXPECT_EQ(options.GetNameMode(), 1);
  EXPECT_EQ(options.GetTextureNameMode(), 1);  // the parser's -1 changes nothing
  EXPECT_TRUE(options.GetTexturesBesideScene());

  // A stricter caller's limit stays, a looser one gives way.
  CSceneExportOptions strict(0);
  strict.SetPointLimit(100);
  strict.InheritFromDefault(defaults);
  EXPECT_EQ(strict.GetPointLimit(), 100);
  CSceneExportOptions loose(0);
  loose.SetPointLimit(100000);
  loose.InheritFromDefault(defaults);
  EXPECT_EQ(loose.GetPointLimit(), 65535);
}

TEST(SceneOptions, ExportOptionsMadeAndDeletedByTheLibrary) {
  CSceneExportOptions* options = CSceneExportOptions::Create(0x400);
  ASSERT_NE(options, nullptr);
  EXPECT_EQ(options->GetExportFlags(), 0x400u);
  EXPECT_EQ(options->GetPointLimit(), -1);
  EXPECT_EQ(options->GetNameMode(), -1);
  EXPECT_EQ(options->GetExportScene(), nullptr);
  EXPECT_TRUE(options->Delete());
}
