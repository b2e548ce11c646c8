/*
 * Checks the counted start and stop of the bitmap library: the first InitBitmapQorl does the work
 * and the last CloseBitmapQorl undoes it. The fixture swaps in hooks that write to the global
 * g_seen, which SetUp clears, so a test can read there what the library called. GDI+ startups are
 * compared with the number found when the test began. The last test stands outside the fixture and
 * asks CCommandMgr for the names the installed hooks registered.
 */
#include <gtest/gtest.h>

#include <map>

#include "bitmapqorl/bitmaps/bitmap_library.h"
#include "bitmapqorl/resources/bitmapqorl_resources.h"
#include "platform/win32/gdiplus.h"
#include "qorltools/runtime/fourcc.h"

namespace {

struct Seen {
  int toolbarImages = 0;
  int cacheClosed = 0;
  // Keyed by the code alone, so a group and a category with the same code would share one entry.
  std::map<unsigned int, CXTString<wchar_t>> names;
};
Seen g_seen;

BitmapQorlCommandHooks RecordingHooks() {
  BitmapQorlCommandHooks hooks;
  hooks.initCommandToolbarImages = [] { ++g_seen.toolbarImages; };
  hooks.registerGroupName = [](unsigned int id, const CXTString<wchar_t>& name) { g_seen.names[id] = name; };
  hooks.registerCategoryName = [](unsigned int id, const CXTString<wchar_t>& name) { g_seen.names[id] = name; };
  hooks.closeBitmapCache = [] { ++g_seen.cacheClosed; };
  return hooks;
}

class BitmapLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    g_seen = Seen();
    m_previous = SetBitmapQorlCommandHooks(RecordingHooks());
    // A start left open by an earlier test would keep the first start here from initialising.
    ASSERT_EQ(GetBitmapQorlStartCount(), 0);
    m_startups = Gdiplus::GdiplusActiveStartups();
  }
  // A failed ASSERT can leave starts open, so they are closed here, while the recording hooks are
  // still installed.
  void TearDown() override {
    while (GetBitmapQorlStartCount() > 0) CloseBitmapQorl(3);
    SetBitmapQorlCommandHooks(m_previous);
  }
  BitmapQorlCommandHooks m_previous;
  int m_startups = 0;
};

}  // namespace

TEST_F(BitmapLibrary, StartsOnceAndStopsWithTheLastClose) {
  const HINSTANCE before = QorlBitmapResourceHandle();
  InitBitmapQorl(0);
  InitBitmapQorl(0);
  EXPECT_EQ(GetBitmapQorlStartCount(), 2);
  EXPECT_EQ(g_seen.toolbarImages, 1);
  EXPECT_EQ(Gdiplus::GdiplusActiveStartups(), m_startups + 1);
  EXPECT_EQ(Gdiplus::GdiplusActiveHooks(), 1);
  EXPECT_EQ(QorlBitmapResourceHandle(), before);

  CloseBitmapQorl(0);
  EXPECT_EQ(Gdiplus::GdiplusActiveStartups(), m_startups + 1);
  EXPECT_EQ(g_seen.cacheClosed, 0);
  CloseBitmapQorl(0);
  EXPECT_EQ(GetBitmapQorlStartCount(), 0);
  EXPECT_EQ(Gdiplus::GdiplusActiveStartups(), m_startups);
  EXPECT_EQ(Gdiplus::GdiplusActiveHooks(), 0);
  EXPECT_EQ(g_seen.cacheClosed, 1);

  // A later start initialises again.
  InitBitmapQorl(0);
  EXPECT_EQ(g_seen.toolbarImages, 2);
  CloseBitmapQorl(0);
}

TEST_F(BitmapLibrary, RegistersTheGroupAndCategoryNames) {
  InitBitmapQorl(0);
  // Indexing inserts an empty name for a code that was never registered, so a missing one fails on
  // its own line; the final size check finds only extra codes.
  EXPECT_EQ(g_seen.names[FCC("BITM")], L"2D commands");
  EXPECT_EQ(g_seen.names[FCC("EDIT")], L"&Modify");
  EXPECT_EQ(g_seen.names[FCC("MODI")], L"&Modify");
  EXPECT_EQ(g_seen.names[FCC("FILE")], L"&File");
  EXPECT_EQ(g_seen.names[FCC("VIEW")], L"&View");
  EXPECT_EQ(g_seen.names[FCC("COLO")], L"&Filters &Modes && Colors");
  EXPECT_EQ(g_seen.names[FCC("FGEO")], L"&Filters &Geometry");
  EXPECT_EQ(g_seen.names[FCC("FTSP")], L"&Filters &Specials Effects");
  EXPECT_EQ(g_seen.names[FCC("FTCL")], L"&Filters &Colors");
  EXPECT_EQ(g_seen.names[FCC("FTNS")], L"&Filters Add && Reduce &Noise");
  EXPECT_EQ(g_seen.names[FCC("FTSH")], L"&Filters &Blur && Sharpen");
  EXPECT_EQ(g_seen.names.size(), 11u);
  CloseBitmapQorl(0);
}

TEST_F(BitmapLibrary, FlagsThreeSkipNamesAndPictureCacheButStartTheRest) {
  InitBitmapQorl(3);
  EXPECT_TRUE(g_seen.names.empty());
  EXPECT_EQ(Gdiplus::GdiplusActiveStartups(), m_startups + 1);
  CloseBitmapQorl(3);
  EXPECT_EQ(g_seen.cacheClosed, 0);
  EXPECT_EQ(Gdiplus::GdiplusActiveStartups(), m_startups);
}

TEST_F(BitmapLibrary, JoiningTheResourceChainTwiceAddsOneEntry) {
  InitBitmapQorl(0x100 | 3);
  // The start with 0x100 has already joined the chain, so joining again reports false.
  EXPECT_FALSE(JoinBitmapQorlResources());
  InitBitmapQorl(0x100 | 3);
  EXPECT_EQ(GetBitmapQorlStartCount(), 2);
  CloseBitmapQorl(3);
  CloseBitmapQorl(3);
}

#include "bitmapqorl/commands/command_mgr.h"

// With the hooks the command framework installs, the start names the
// bitmap commands' group and categories for the menus and the customising.
TEST(BitmapLibraryCommandNames, TheStartRegistersTheGroupAndCategoryNames) {
  ASSERT_EQ(GetBitmapQorlStartCount(), 0);
  InitBitmapQorl(2);  // no I/O plug-ins
  // The group name has no ampersand and comes back unchanged. In the categories each one is
  // dropped, so "&Blur && Sharpen" keeps two spaces between its words.
  EXPECT_EQ(std::wstring(CCommandMgr::GetGroupName(FCC("BITM"))), L"2D commands");
  // Without their menu marks; a filter's category is named after "Filters".
  EXPECT_EQ(std::wstring(CCommandMgr::GetCategoryName(FCC("FTSH"))), L"Filters Blur  Sharpen");
  EXPECT_EQ(std::wstring(CCommandMgr::GetCategoryName(FCC("FILE"))), L"File");
  CloseBitmapQorl(2);
}
