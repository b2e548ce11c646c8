// Flash movies without a player: the notice, silence, and what the parser
// keeps.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "bitmapqorl/io2d/flash_io.h"
#include "io2d_test_support.h"
#include "qorltools/runtime/thread_tree.h"

namespace {

const wchar_t kNoticeText[] =
    L"Flash preview is not possible using the x64 bits version of the software, because Adobe Flash Player x64 "
    L"bits is not yet available.";

struct Notice {
  unsigned int flags, id;
  CXTString<wchar_t> title, text;
};
std::vector<Notice> g_notices;

void RecordNotice(unsigned int flags, unsigned int id, const CXTString<wchar_t>& title,
                  const CXTString<wchar_t>& text) {
  g_notices.push_back({flags, id, title, text});
}

class FlashIOTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_notices.clear();
    FlashIO::SetNoticeHook(&RecordNotice);
    WriteBytes(folder.Host("movie.swf"), {'F', 'W', 'S', 9, 0, 0, 0, 0});
  }
  void TearDown() override {
    FlashIO::SetNoticeHook(nullptr);
    SetSilentThread(false, 0);
  }
  TempFolder folder;
};

TEST_F(FlashIOTest, PreparingFailsWithTheNoticeUnlessSilent) {
  const struct {
    bool silentIo, silentThread;
    size_t notices;
  } cases[] = {{false, false, 1}, {true, false, 0}, {false, true, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "silent I/O " << c.silentIo << ", silent thread " << c.silentThread);
    g_notices.clear();
    SetSilentThread(c.silentThread, 0);
    C2DIo io(CFileNameSpec(folder.Path("movie.swf"), 0), FILE_PARSER_LOADING | (c.silentIo ? FILE_PARSER_SILENT : 0u),
             nullptr);
    EXPECT_EQ(io.PrepareReading(), IO_BITMAP_FAILED);
    ASSERT_NE(dynamic_cast<FlashIO*>(io.GetParser()), nullptr);
    // The failure is recorded, never left as a success.
    EXPECT_EQ(io.GetIoError(), IO_FILE_ERROR_TEXT);
    EXPECT_TRUE(io.GetIoErrorTxt() == kNoticeText);
    ASSERT_EQ(g_notices.size(), c.notices);
    if (c.notices == 1) {
      EXPECT_EQ(g_notices[0].flags, 1u);
      EXPECT_EQ(g_notices[0].id, 7003u);
      EXPECT_TRUE(g_notices[0].title == L"Flash preview");
      EXPECT_TRUE(g_notices[0].text == kNoticeText);
    }
  }
}

TEST_F(FlashIOTest, WithoutAPlayerReadGivesNullAndOneFrame) {
  C2DIo io(CFileNameSpec(folder.Path("movie.swf"), 0), FILE_PARSER_LOADING | FILE_PARSER_SILENT, nullptr);
  io.PrepareReading();
  auto* flash = dynamic_cast<FlashIO*>(io.GetParser());
  ASSERT_NE(flash, nullptr);
  // The driver's size request does not reach the parser's own.
  io.SetNeededBitmapSize(100, 50, false);
  EXPECT_EQ(flash->GetWidth(), 800);
  EXPECT_EQ(flash->GetHeight(), 600);
  EXPECT_EQ(flash->GetBackgroundColor(), 0xFFFFFFu);
  io.SetBackgroundColor(0);
  EXPECT_EQ(flash->GetBackgroundColor(), 0u);
  EXPECT_EQ(flash->GetFrameNbr(), 1);
  EXPECT_EQ(flash->Read(folder.Path("movie.swf"), 5), nullptr);
}

}  // namespace
