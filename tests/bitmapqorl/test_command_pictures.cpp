// The command picture cache: pictures made once per key, the two toolbar
// looks, removal and reset, and the stored cache with its build stamps and
// damaged entries.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "bitmapqorl/bitmaps/pixel_bitmaps.h"
#include "bitmapqorl/bitmaps/windows_bitmap.h"
#include "bitmapqorl/commands/command_pictures.h"
#include "command_test_support.h"
#include "platform/mfc/dc.h"
#include "platform/win32/resources.h"
#include "qorltools/files/custom_data.h"
#include "qorltools/runtime/xplatform.h"

namespace {

using namespace command_test;

// Both ids have an entry in the fixture's m_resources. The id 9999 used further down has none,
// which makes it the missing resource.
constexpr UINT kPictureId = 7801;
constexpr UINT kOtherPictureId = 7802;
// Only the address counts: it serves as the module handle. Resources are registered under it and
// Add passes the same address to AddCommand as the command's instance, so the two must stay the
// same variable.
char g_module;
// Opaque pictures (the top byte is the alpha of the bitmap resource).
const std::vector<uint32_t> kReddish(16 * 16, 0xFFE02020u);
const std::vector<uint32_t> kBluish(16 * 16, 0xFF2040E0u);

// The picture cache is reached through free functions and outlives a test, while the tests compare
// absolute counts. It is therefore emptied before and after each test.
class PictureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseTestPreferences();
    RegisterResources(&g_module, &m_resources);
    command_pictures::Empty(false);
  }
  void TearDown() override {
    command_pictures::Empty(false);
    UnregisterResources(&g_module);
  }
  // A command of the test module with that picture (and toolbar picture).
  void Add(TestFrame& frame, TestCommand& command, unsigned int picture, unsigned int toolbarPicture = 0) {
    // The ids are captured by value, so the function stays valid after Add has returned. With a
    // toolbar picture of 0 the toolbar looks are still made, from the ordinary picture, as the
    // first test shows.
    command.initAccess = [=](CCommandAccess& access) { access.SetBitmap(picture, toolbarPicture); };
    frame.manager.AddCommand(&command, reinterpret_cast<HINSTANCE>(&g_module));
  }
  // The cache hands out untyped pointers. The cast to CBitmap fits pictures stored without
  // PICT_KEEP_BITMAP; with that flag the pointer is a library Bitmap, as the last test shows. The
  // converted bitmap belongs to this function, so the pixel is copied out before the bitmap is
  // deleted.
  static rgbaPixel PixelOf(const void* picture) {
    Bitmap* rgba = ConvertFromCBitmap(BITMAP_RGBA, *static_cast<const CBitmap*>(picture));
    const rgbaPixel p = static_cast<rgbaBitmap*>(rgba)->GetPixels()[5];
    rgba->DeleteBitmap();
    return p;
  }

  // Registered by address, so it has to live until TearDown unregisters it. The entries take raw
  // pixel pointers, which stay valid because the two vectors are namespace constants.
  ResourceSet m_resources{kEnglishUs,
                          {},
                          {},
                          {},
                          {},
                          {{kPictureId, 16, 16, kReddish.data()}, {kOtherPictureId, 16, 16, kBluish.data()}}};
};

TEST_F(PictureTest, AToolbarRequestMakesBothLooksOnceAndAMenuRequestOnlyOne) {
  TestFrame frame;
  TestCommand command("SIMP", 1);
  Add(frame, command, kPictureId);
  const CSize size(24, 24);
  // Asking for the cold look alone stores the normal look too, so the count goes from 0 to 2 and
  // the next request finds its picture ready.
  const void* cold = CCommandMgr::GetBitmap(&command, size, 0xFFFFFF, int(PICT_TOOLBAR_COLD));
  ASSERT_NE(cold, nullptr);
  EXPECT_EQ(command_pictures::GetCount(), 2);
  const void* normal = CCommandMgr::GetBitmap(&command, size, 0xFFFFFF, int(PICT_TOOLBAR_NORMAL));
  ASSERT_NE(normal, nullptr);
  EXPECT_NE(normal, cold);
  EXPECT_EQ(command_pictures::GetCount(), 2);  // a hit
  EXPECT_EQ(CCommandMgr::GetBitmap(&command, size, 0xFFFFFF, int(PICT_TOOLBAR_COLD)), cold);
  // GetBitmap is not a const member of CBitmap, although it only fills in the header. Nothing in
  // the cached picture is changed by the cast.
  CBitmap* picture = const_cast<CBitmap*>(static_cast<const CBitmap*>(normal));
  BITMAP info{};
  picture->GetBitmap(&info);
  // The resource is 16 by 16, so 24 shows that the picture has the size asked for and not that of
  // its source.
  EXPECT_EQ(info.bmWidth, 24);
  EXPECT_EQ(info.bmHeight, 24);
  // The cold look keeps the brightness with less colour.
  const rgbaPixel n = PixelOf(normal), c = PixelOf(cold);
  // The source has red 0xE0 (224) and blue 0x20 (32), a spread of 192. The spread must be smaller
  // in the cold look yet stay above zero, so a fully grey picture would fail the second check.
  EXPECT_GT(int(n.r) - int(n.b), int(c.r) - int(c.b));
  EXPECT_GT(int(c.r) - int(c.b), 0);

  const void* menu = CCommandMgr::GetBitmap(&command, CSize(16, 16), 0xFFFFFF, int(PICT_MENU_NORMAL));
  EXPECT_NE(menu, nullptr);
  EXPECT_EQ(command_pictures::GetCount(), 3);
  EXPECT_EQ(CCommandMgr::GetBitmap(&command, CSize(16, 16), 0xFFFFFF, int(PICT_MENU | PICT_REQUEST | PICT_COLD)),
            nullptr);  // a menu has no cold look
  // Another colour or size is another picture.
  EXPECT_NE(CCommandMgr::GetBitmap(&command, size, 0x000000, int(PICT_TOOLBAR_NORMAL)), normal);
  // 3 + 2: a toolbar request in a new background colour makes both looks again, though only the
  // normal one was asked for. The refused menu request before it added nothing.
  EXPECT_EQ(command_pictures::GetCount(), 5);
}

TEST_F(PictureTest, CommandsWithoutAPictureGetNone) {
  TestFrame frame;
  TestCommand none("SIMP", 1), missing("SIMP", 2);
  Add(frame, none, 0);
  Add(frame, missing, 9999);  // no such resource
  EXPECT_EQ(CCommandMgr::GetBitmap(&none, CSize(16, 16), 0, int(PICT_MENU_NORMAL)), nullptr);
  EXPECT_EQ(CCommandMgr::GetBitmap(&missing, CSize(16, 16), 0, int(PICT_MENU_NORMAL)), nullptr);
  EXPECT_EQ(CCommandMgr::GetBitmap(nullptr, CSize(16, 16), 0, int(PICT_MENU_NORMAL)), nullptr);
  // No picture id, an unknown id and a null command all end in null, and none of them leaves an
  // entry behind.
  EXPECT_EQ(command_pictures::GetCount(), 0);
}

TEST_F(PictureTest, RemovingToolbarPicturesKeepsTheMenuPicture) {
  TestFrame frame;
  TestCommand command("SIMP", 1);
  Add(frame, command, kPictureId, kOtherPictureId);  // its own toolbar picture
  const CSize size(24, 24);
  CCommandMgr::GetBitmap(&command, size, 0xFFFFFF, int(PICT_TOOLBAR_COLD));
  CCommandMgr::GetBitmap(&command, size, 0xFFFFFF, int(PICT_MENU_NORMAL));
  // Two toolbar looks and one menu picture, all of the same size and background, so the removals
  // below can only tell them apart by kind.
  ASSERT_EQ(command_pictures::GetCount(), 3);
  // The fields are command id, picture id, width, height, background and kind. The normal look is
  // looked up although only the cold one was requested.
  CCommandBitmapCache key{1, kOtherPictureId, 24, 24, 0xFFFFFF, PICT_TOOLBAR_NORMAL};
  EXPECT_NE(command_pictures::Find(key), nullptr);  // keyed by the toolbar picture id
  CCommandMgr::RemoveBitmapFromCache(&command, size, 0x000000, 0x1100);  // another colour: nothing
  EXPECT_EQ(command_pictures::GetCount(), 3);
  // One call takes out both toolbar looks, 3 - 2 = 1. The menu picture shares command, size and
  // colour with them and still stays.
  CCommandMgr::RemoveBitmapFromCache(&command, size, 0xFFFFFF, 0x1100);
  EXPECT_EQ(command_pictures::GetCount(), 1);
  CCommandMgr::RemoveBitmapFromCache(&command, size, 0xFFFFFF, int(PICT_MENU_NORMAL));
  EXPECT_EQ(command_pictures::GetCount(), 0);
}

TEST_F(PictureTest, AResetDeletesTheFileOncePerMessageTime) {
  TestFrame frame;
  TestCommand command("SIMP", 1);
  Add(frame, command, kPictureId);
  const std::string file = xHostPath(command_pictures::CacheFile());
  // Makes a picture, saves the cache and tells whether the file is there. SaveIfChanged has to
  // return true, which needs a picture added since the last save; the second call gets one because
  // the reset before it emptied the cache.
  const auto stored = [&] {
    CCommandMgr::GetBitmap(&command, CSize(16, 16), 0, int(PICT_MENU_NORMAL));
    EXPECT_TRUE(command_pictures::SaveIfChanged());
    return std::filesystem::exists(file);
  };
  ASSERT_TRUE(stored());
  CCommandMgr::ResetBitmapCache(500);
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_EQ(command_pictures::GetCount(), 0);
  // File and cache are filled again first, so that a second reset with the time 500 would be
  // noticed if it did anything.
  ASSERT_TRUE(stored());
  CCommandMgr::ResetBitmapCache(500);  // the same message seen by another frame
  EXPECT_TRUE(std::filesystem::exists(file));
  EXPECT_EQ(command_pictures::GetCount(), 1);
  // A different time counts as a new message, so the file goes again.
  CCommandMgr::ResetBitmapCache(501);
  EXPECT_FALSE(std::filesystem::exists(file));
}

// One stored picture as its sub-bag, from the layout.
CCustomData Entry(unsigned int command, long width, long height, unsigned int pixelBytes, unsigned int kind) {
  CCustomData entry;
  entry.SetUInt(FCC("CMDI"), command);
  entry.SetUInt(FCC("BMPI"), kPictureId);
  entry.SetLong(FCC("WIDH"), width);
  entry.SetLong(FCC("HEIG"), height);
  entry.SetULong(FCC("BKCL"), 0x00C0C0C0);
  entry.SetUInt(FCC("TYPE"), kind);
  // The byte count is independent of the sides, so a test can store pixels that do not fit them. A
  // sound 2 by 2 entry needs 2 * 2 * 4 = 16 bytes.
  const std::vector<uint8_t> pixels(pixelBytes, 0x40);
  entry.SetBinary(FCC("PXLS"), pixels.data(), pixelBytes);
  return entry;
}

// An otherwise empty bag with the two stamps that LoadFromBag compares with those of the running
// build.
CCustomData Stamped(const wchar_t* date, const wchar_t* time) {
  CCustomData bag;
  bag.SetString(FCC("STP1"), date);
  bag.SetString(FCC("STP2"), time);
  return bag;
}

TEST_F(PictureTest, StoredEntriesCarryTheirKeyAndRgbaPixels) {
  TestFrame frame;
  TestCommand command("SIMP", 5);
  Add(frame, command, kPictureId);
  // The sides differ, so width and height swapped on saving or loading would be noticed.
  CCommandMgr::GetBitmap(&command, CSize(16, 8), 0x00C0C0C0, int(PICT_MENU_NORMAL));
  CCustomData bag;
  command_pictures::SaveToBag(bag);
  CXTString<wchar_t> date, time;
  EXPECT_TRUE(bag.GetString(FCC("STP1"), date));
  EXPECT_TRUE(bag.GetString(FCC("STP2"), time));
  EXPECT_EQ(Text(date), command_pictures::BuildDate());
  EXPECT_EQ(Text(time), command_pictures::BuildTime());
  CCustomData entry;
  // Entries are stored under consecutive numbers from 0. One picture was made, so number 1 must be
  // absent.
  ASSERT_TRUE(bag.GetCustomData(0, entry));
  EXPECT_FALSE(bag.HasData(1));
  unsigned int id = 0, picture = 0, kind = 0;
  long width = 0, height = 0;
  unsigned long background = 0;
  EXPECT_TRUE(entry.GetUInt(FCC("CMDI"), id));
  EXPECT_TRUE(entry.GetUInt(FCC("BMPI"), picture));
  EXPECT_TRUE(entry.GetLong(FCC("WIDH"), width));
  EXPECT_TRUE(entry.GetLong(FCC("HEIG"), height));
  EXPECT_TRUE(entry.GetULong(FCC("BKCL"), background));
  EXPECT_TRUE(entry.GetUInt(FCC("TYPE"), kind));
  EXPECT_EQ(id, 5u);
  EXPECT_EQ(picture, kPictureId);
  EXPECT_EQ(width, 16);
  EXPECT_EQ(height, 8);
  EXPECT_EQ(background, 0x00C0C0C0u);
  EXPECT_EQ(kind, PICT_MENU_NORMAL);
  EXPECT_EQ(entry.GetDataSize(FCC("PXLS")), 16u * 8u * 4u);

  // What was stored loads back as the same key.
  command_pictures::Empty(false);
  EXPECT_EQ(command_pictures::LoadFromBag(bag), 1);
  EXPECT_NE(command_pictures::Find(CCommandBitmapCache{5, kPictureId, 16, 8, 0x00C0C0C0, PICT_MENU_NORMAL}), nullptr);
  // Loading does not count as a change, so a cache that was merely read is not due to be written
  // again.
  EXPECT_FALSE(command_pictures::HasChanged());
}

TEST_F(PictureTest, AnotherBuildsCacheLoadsNothingAndIsWrittenAgain) {
  // The date is right and only the time differs: one wrong stamp is enough to refuse the whole
  // bag, even though its entry is sound.
  CCustomData bag = Stamped(command_pictures::BuildDate(), L"00:00:01");
  bag.SetCustomData(0, Entry(1, 2, 2, 16, PICT_MENU_NORMAL));
  EXPECT_EQ(command_pictures::LoadFromBag(bag), 0);
  EXPECT_EQ(command_pictures::GetCount(), 0);
  // The refused cache counts as changed although no picture was added, which is what lets the next
  // save replace it.
  EXPECT_TRUE(command_pictures::HasChanged());
  // A bag without stamps is refused in the same way.
  EXPECT_EQ(command_pictures::LoadFromBag(CCustomData()), 0);
}

TEST_F(PictureTest, DamagedEntriesAreSkippedOneByOne) {
  CCustomData bag = Stamped(command_pictures::BuildDate(), command_pictures::BuildTime());
  CCustomData incomplete = Entry(3, 2, 2, 16, PICT_MENU_NORMAL);
  incomplete.RemoveCustom(FCC("HEIG"));
  // The command ids 1 to 6 tell the entries apart. Entry 4 needs a check of the signs: -2 * -2 * 4
  // is 16, exactly the bytes it has. Entry 5 asks for 2^20 * 2^20 * 4 = 2^42 bytes, which is 0 in
  // 32-bit arithmetic, so its size must be checked without overflow.
  const CCustomData entries[] = {
      Entry(1, 2, 2, 15, PICT_MENU_NORMAL),           // pixels one byte short
      Entry(2, 2, 2, 16, PICT_MENU_NORMAL),           // sound
      incomplete,                                     // a key field missing
      Entry(4, -2, -2, 16, PICT_MENU_NORMAL),         // negative sides
      Entry(5, 1 << 20, 1 << 20, 16, PICT_MENU_NORMAL),  // sides that would allocate without end
      Entry(6, 2, 2, 16, PICT_TOOLBAR_COLD | PICT_KEEP_BITMAP),  // sound, kept as a library bitmap
  };
  unsigned int i = 0;
  for (const CCustomData& entry : entries) bag.SetCustomData(i++, entry);
  // Entries 2 and 6 are loaded. Both come after damaged ones, so a bad entry must not end the loop
  // over the bag.
  EXPECT_EQ(command_pictures::LoadFromBag(bag), 2);
  EXPECT_NE(command_pictures::Find(CCommandBitmapCache{2, kPictureId, 2, 2, 0x00C0C0C0, PICT_MENU_NORMAL}), nullptr);
  const void* kept =
      command_pictures::Find(CCommandBitmapCache{6, kPictureId, 2, 2, 0x00C0C0C0, PICT_TOOLBAR_COLD | PICT_KEEP_BITMAP});
  ASSERT_NE(kept, nullptr);
  // PICT_KEEP_BITMAP is part of the key and also decides the type behind the pointer, hence the
  // cast to Bitmap and not to CBitmap.
  EXPECT_EQ(static_cast<const Bitmap*>(kept)->GetWidth(), 2);
}

}  // namespace
