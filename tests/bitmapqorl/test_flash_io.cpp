// Flash movies: what the library reads of them itself (the header, plain
// or compressed, and the copy that stops at a frame), the notice without a
// player, and, with the open player on a private Xvfb, the frames drawn at
// the rendering size over the background colour, in any order, and the
// bounded failures.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bitmapqorl/bitmaps/pixel_bitmaps.h"
#include "bitmapqorl/io2d/flash_io.h"
#include "bitmapqorl/io2d/html_io.h"
#include "bitmapqorl/io2d/renderer_process.h"
#include "bitmapqorl/io2d/shockwave_flash.h"
#include "bitmapqorl/io2d/swf_movie.h"
#include "command_test_support.h"
#include "io2d_test_support.h"
#include "platform/win32/display_x11.h"
#include "qorltools/runtime/thread_tree.h"
#include "qorltools/runtime/xplatform.h"
#include "swf_test_support.h"
#include "tests/support/resident_memory.h"
#include "tests/support/virtual_display.h"

namespace {

using swftest::Colour;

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

const Colour kGrey = {128, 128, 128};

// --- the movie reader --------------------------------------------------------------

TEST(SwfMovie, TheHeaderOfAPlainOrCompressedMovieGivesTheStageRateAndFrameCount) {
  const std::vector<uint8_t> plain = swftest::Movie(swftest::TwelveColours(), kGrey, 400, 300, 12);
  for (const auto& file : {plain, swftest::Compressed(plain)}) {
    SCOPED_TRACE(char(file[0]));
    SwfMovie movie;
    ASSERT_EQ(DecodeSwf(file.data(), file.size(), movie), SwfStatus::ok);
    EXPECT_EQ(movie.header.version, 6);
    EXPECT_EQ(movie.header.xMin, 0);
    EXPECT_EQ(movie.header.xMax, 8000);
    EXPECT_EQ(movie.header.yMax, 6000);
    EXPECT_DOUBLE_EQ(movie.header.frameRate, 12.0);
    EXPECT_EQ(movie.header.frameCount, 12);
    EXPECT_FALSE(movie.header.actionScript3);
    // Kept whole and uncompressed.
    EXPECT_EQ(movie.bytes, plain);
    // 8 bytes, a RECT of 5 + 4 x 16 bits (9 bytes), rate and count.
    EXPECT_EQ(movie.firstTag, 21u);
  }
}

TEST(SwfMovie, WhatIsNotAWholeHeaderIsRefused) {
  const std::vector<uint8_t> plain = swftest::Movie({{1, 2, 3}}, kGrey);
  std::vector<uint8_t> huge = plain;
  huge[7] = 0x7F;  // a stated length of about 2 GB
  std::vector<uint8_t> badZlib = swftest::Compressed(plain);
  for (size_t i = 8; i < badZlib.size(); ++i) badZlib[i] = 0xFF;
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    SwfStatus status;
  } cases[] = {
      {"empty", {}, SwfStatus::notSwf},
      {"another signature", {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0}, SwfStatus::notSwf},
      {"LZMA", {'Z', 'W', 'S', 13, 100, 0, 0, 0, 1, 2, 3, 4}, SwfStatus::lzmaRefused},
      {"signature alone", {'F', 'W', 'S', 6, 0}, SwfStatus::truncated},
      {"length below the signature's", {'F', 'W', 'S', 9, 0, 0, 0, 0}, SwfStatus::truncated},
      {"cut in the stage", std::vector<uint8_t>(plain.begin(), plain.begin() + 12), SwfStatus::truncated},
      {"cut before the frame count", std::vector<uint8_t>(plain.begin(), plain.begin() + 19), SwfStatus::truncated},
      {"oversized length", huge, SwfStatus::tooLarge},
      {"broken compression", badZlib, SwfStatus::badCompression},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SwfMovie movie;
    EXPECT_EQ(DecodeSwf(c.bytes.data(), c.bytes.size(), movie), c.status);
  }
}

// A compressed movie whose header states far more than its body holds: the
// body is grown as it is inflated, so the read costs what the body is, not
// what the header says; the movie read is the same as the plain one's.
TEST(SwfMovie, ACompressedMoviesStatedLengthIsNotTakenBeforeItsBodyIsThere) {
  const std::vector<uint8_t> plain = swftest::Movie({{1, 2, 3}, {4, 5, 6}}, kGrey);
  std::vector<uint8_t> stated = swftest::Compressed(plain);
  const uint32_t length = uint32_t(kSwfMaxSize);
  std::memcpy(&stated[4], &length, 4);
  SwfMovie expected;
  ASSERT_EQ(DecodeSwf(plain.data(), plain.size(), expected), SwfStatus::ok);
  if (!ResetPeakResident()) GTEST_SKIP() << "the kernel keeps no resettable peak";
  const long long before = PeakResident();
  SwfMovie movie;
  ASSERT_EQ(DecodeSwf(stated.data(), stated.size(), movie), SwfStatus::ok);
  const long long after = PeakResident();
  ASSERT_GT(before, 0);
  EXPECT_LT(after - before, 16ll << 20);
  EXPECT_EQ(movie.bytes, expected.bytes);
  EXPECT_EQ(movie.header.frameCount, expected.header.frameCount);
  // A body larger than the first room grows to its whole length.
  std::vector<uint8_t> large = plain;
  const std::vector<uint8_t> filler(size_t(1) << 20, 0);
  large.insert(large.end() - 2, {0xFF, 0x3F});  // a tag of code 255 and a long length
  const uint32_t fillerLength = uint32_t(filler.size());
  large.insert(large.end() - 2, reinterpret_cast<const uint8_t*>(&fillerLength),
               reinterpret_cast<const uint8_t*>(&fillerLength) + 4);
  large.insert(large.end() - 2, filler.begin(), filler.end());
  const uint32_t largeLength = uint32_t(large.size());
  std::memcpy(&large[4], &largeLength, 4);
  const std::vector<uint8_t> packed = swftest::Compressed(large);
  SwfMovie whole;
  ASSERT_EQ(DecodeSwf(packed.data(), packed.size(), whole), SwfStatus::ok);
  EXPECT_EQ(whole.bytes.size(), large.size());
}

TEST(SwfMovie, TheCaptureCopyEndsAtItsFrameWithTheStopAndTheFrameTrace) {
  const std::vector<uint8_t> plain = swftest::Movie({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}, kGrey);
  SwfMovie movie;
  ASSERT_EQ(DecodeSwf(plain.data(), plain.size(), movie), SwfStatus::ok);
  std::vector<uint8_t> copy;
  ASSERT_TRUE(MakeSwfFrameCapture(movie, 1, copy));
  // The tags of frames 0 and 1 up to the second ShowFrame (two short
  // bytes 0x40 0x00), where the action comes, then the ShowFrame and End.
  size_t second = 0;
  int shown = 0;
  for (size_t at = movie.firstTag; at + 1 < plain.size();) {
    const unsigned header = plain[at] | plain[at + 1] << 8;
    if (header >> 6 == 1 && ++shown == 2) {
      second = at;
      break;
    }
    at += 2 + (header & 0x3F);
  }
  ASSERT_NE(second, 0u);
  ASSERT_GT(copy.size(), second);
  EXPECT_TRUE(std::equal(plain.begin() + 21, plain.begin() + std::ptrdiff_t(second), copy.begin() + 21));
  // Frame count 2, the copy's own length.
  EXPECT_EQ(copy[19] | copy[20] << 8, 2);
  EXPECT_EQ(size_t(copy[4] | copy[5] << 8 | copy[6] << 16 | copy[7] << 24), copy.size());
  // DoAction (12) with a long header: Stop; Push the string
  // "tessarin_frame 1"; Trace; End.
  const std::string message = "tessarin_frame 1";
  std::vector<uint8_t> action = {0x07, 0x96, uint8_t(1 + message.size() + 1), 0, 0x00};
  action.insert(action.end(), message.begin(), message.end());
  action.insert(action.end(), {0, 0x26, 0x00});
  std::vector<uint8_t> expected = {0x3F, 0x03, uint8_t(action.size()), 0, 0, 0};
  expected.insert(expected.end(), action.begin(), action.end());
  expected.insert(expected.end(), {0x40, 0x00, 0x00, 0x00});
  EXPECT_EQ(std::vector<uint8_t>(copy.begin() + std::ptrdiff_t(second), copy.end()), expected);

  // No fourth frame; and a movie whose tags stop short has no frame after.
  EXPECT_FALSE(MakeSwfFrameCapture(movie, 3, copy));
  EXPECT_FALSE(MakeSwfFrameCapture(movie, -1, copy));
  SwfMovie cut;
  ASSERT_EQ(DecodeSwf(plain.data(), second - 3, cut), SwfStatus::ok);
  EXPECT_TRUE(MakeSwfFrameCapture(cut, 0, copy));
  EXPECT_FALSE(MakeSwfFrameCapture(cut, 1, copy));
}

TEST(SwfMovie, TheCaptureCopyLeavesOutTheActionsOfTheFramesBeforeItsOwn) {
  // A stop in frame 1 would keep the copy of frame 2 from reaching it.
  const std::vector<uint8_t> plain = swftest::Movie({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}, kGrey, 400, 300, 12, false, 1);
  SwfMovie movie;
  ASSERT_EQ(DecodeSwf(plain.data(), plain.size(), movie), SwfStatus::ok);
  const auto actions = [&](const std::vector<uint8_t>& bytes) {
    std::vector<int> frames;
    int shown = 0;
    for (size_t at = movie.firstTag; at + 1 < bytes.size();) {
      const unsigned header = bytes[at] | bytes[at + 1] << 8;
      size_t length = header & 0x3F, body = at + 2;
      if (length == 0x3F) length = bytes[at + 2] | bytes[at + 3] << 8 | bytes[at + 4] << 16, body = at + 6;
      if (header >> 6 == 12) frames.push_back(shown);
      if (header >> 6 == 1) ++shown;
      at = body + length;
    }
    return frames;
  };
  EXPECT_EQ(actions(plain), std::vector<int>{1});
  std::vector<uint8_t> copy;
  ASSERT_TRUE(MakeSwfFrameCapture(movie, 2, copy));
  EXPECT_EQ(actions(copy), std::vector<int>{2}) << "the copy's own action alone";
  // The frame's own action stays, before the copy's.
  ASSERT_TRUE(MakeSwfFrameCapture(movie, 1, copy));
  EXPECT_EQ(actions(copy), (std::vector<int>{1, 1}));
}

TEST(SwfMovie, AnActionScript3MoviesCopyHoldsItsFrameInsteadOfActing) {
  const std::vector<uint8_t> plain = swftest::Movie({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}, kGrey, 400, 300, 12, true);
  SwfMovie movie;
  ASSERT_EQ(DecodeSwf(plain.data(), plain.size(), movie), SwfStatus::ok);
  ASSERT_TRUE(movie.header.actionScript3);
  std::vector<uint8_t> copy;
  ASSERT_TRUE(MakeSwfFrameCapture(movie, 1, copy));
  EXPECT_EQ(copy[19] | copy[20] << 8, 2 + kSwfHoldFrames);
  // The second ShowFrame, the held frames and End close the copy; no
  // DoAction (code 12) anywhere.
  std::vector<uint8_t> tail;
  for (int i = 0; i < 1 + kSwfHoldFrames; ++i) tail.insert(tail.end(), {0x40, 0x00});
  tail.insert(tail.end(), {0x00, 0x00});
  ASSERT_GT(copy.size(), tail.size());
  EXPECT_EQ(std::vector<uint8_t>(copy.end() - std::ptrdiff_t(tail.size()), copy.end()), tail);
  for (size_t at = movie.firstTag; at + 1 < copy.size();) {
    const unsigned header = copy[at] | copy[at + 1] << 8;
    EXPECT_NE(header >> 6, 12u);
    at += 2 + (header & 0x3F);
  }
}

// --- without a player --------------------------------------------------------------

class FlashIOTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_notices.clear();
    FlashIO::SetNoticeHook(&RecordNotice);
    WriteBytes(folder.Host("movie.swf"), swftest::Movie(swftest::TwelveColours(), kGrey));
  }
  void TearDown() override {
    FlashIO::SetNoticeHook(nullptr);
    CShockwaveFlash::SetPlayerFolder("");
    SetSilentThread(false, 0);
  }
  TempFolder folder;
};

TEST_F(FlashIOTest, WithoutThePlayerPreparingFailsWithTheNoticeUnlessSilent) {
  CShockwaveFlash::SetPlayerFolder(folder.Host("no-player"));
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

TEST_F(FlashIOTest, AFileThatIsNotAMovieFailsWithTheNoticeAndItsCause) {
  WriteBytes(folder.Host("bad.swf"), {'F', 'W', 'S', 9, 0, 0, 0, 0});
  C2DIo io(CFileNameSpec(folder.Path("bad.swf"), 0), FILE_PARSER_LOADING, nullptr);
  EXPECT_EQ(io.PrepareReading(), IO_BITMAP_FAILED);
  EXPECT_TRUE(io.GetIoErrorTxt() == L"The file is not a Flash movie the player can show, or it is damaged.");
  ASSERT_EQ(g_notices.size(), 1u);
  EXPECT_TRUE(g_notices[0].text == kNoticeText);
}

TEST_F(FlashIOTest, WithoutAPlayerReadGivesNullAndOneFrame) {
  CShockwaveFlash::SetPlayerFolder(folder.Host("no-player"));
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
  EXPECT_EQ(flash->GetControl(), nullptr);
}

// A stand-in for the page renderer's Flash session: it says it is ready,
// notes each request, and answers with a 2 x 1 picture; the file
// "mode-N" of its folder makes its Nth run end at its first request
// ("end"), say nothing ("mute") or refuse it ("refuse").
class FlashSessionStandIn : public FlashIOTest {
 protected:
  void SetUp() override {
    FlashIOTest::SetUp();
    const char* old = std::getenv("DISPLAY");
    if (old != nullptr) savedDisplay = old;
    setenv("DISPLAY", ":0", 1);
    WriteBytes(folder.Host("ruffle.js"), {'/', '/'});
    CShockwaveFlash::SetPlayerFolder(folder.Host(""));
    const std::string dir = folder.Host("");
    const std::string script = "#!/bin/bash\n"
                               "dir='" + dir + "'\n"
                               "n=$(( $(cat \"$dir/runs\" 2>/dev/null || echo 0) + 1 )); echo $n > \"$dir/runs\"\n"
                               "mode=$(cat \"$dir/mode-$n\" 2>/dev/null)\n"
                               "printf 'KHRR\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00'\n"
                               "while read -r line; do\n"
                               "  echo \"$line\" >> \"$dir/requests\"\n"
                               "  case \"$mode\" in\n"
                               "    end) exit 4;;\n"
                               "    mute) sleep 60; exit 0;;\n"
                               "    refuse) printf 'KHRF\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00'; continue;;\n"
                               "  esac\n"
                               "  printf 'KHR1\\x02\\x00\\x00\\x00\\x01\\x00\\x00\\x00\\x10\\x20\\x30\\x10\\x20\\x30'\n"
                               "done\n";
    const std::string program = folder.Host("renderer");
    WriteBytes(program, std::vector<uint8_t>(script.begin(), script.end()));
    chmod(program.c_str(), 0700);
    HtmlIO::SetRendererProgram(program);
  }
  void TearDown() override {
    HtmlIO::SetRendererProgram("");
    if (savedDisplay)
      setenv("DISPLAY", savedDisplay->c_str(), 1);
    else
      unsetenv("DISPLAY");
    FlashIOTest::TearDown();
  }
  std::string Text(const char* name) const {
    std::string text;
    if (FILE* f = std::fopen(folder.Host(name).c_str(), "rb")) {
      for (int c; (c = std::fgetc(f)) != EOF;) text += char(c);
      std::fclose(f);
    }
    return text;
  }

  std::optional<std::string> savedDisplay;
};

TEST_F(FlashSessionStandIn, APageThatEndsOrSaysNothingIsReplacedOnceWithinTheTimeLimit) {
  const struct {
    const char* first;
    const char* second;
    int limit;
    bool drawn;
    const char* runs;
    const char* requests;
    const wchar_t* error;
  } cases[] = {
      {"", "", 3000, true, "1\n", "3 - 1 frame-1.swf\n", L""},
      {"end", "", 3000, true, "2\n", "3 - 1 frame-1.swf\n3 - 1 frame-1.swf\n", L""},
      {"mute", "", 3000, true, "2\n", "3 - 1 frame-1.swf\n3 - 1 frame-1.swf\n", L""},
      // At the usual limit a silent page is replaced after 5 s, not 20.
      {"mute", "", CShockwaveFlash::kDefaultTimeLimit, true, "2\n", "3 - 1 frame-1.swf\n3 - 1 frame-1.swf\n", L""},
      // Twice silent: the frame fails at the limit, and nothing waits on.
      {"mute", "mute", 3000, false, "2\n", "3 - 1 frame-1.swf\n3 - 1 frame-1.swf\n",
       L"The Flash player did not answer within 3000 ms."},
      // A refusal is the page's clean answer: it is not asked again.
      {"refuse", "", 3000, false, "1\n", "3 - 1 frame-1.swf\n", L"Frame 3 of the Flash movie could not be drawn."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "first run " << c.first << ", second " << c.second);
    for (const char* name : {"runs", "requests", "mode-1", "mode-2"}) std::remove(folder.Host(name).c_str());
    WriteBytes(folder.Host("mode-1"), std::vector<uint8_t>(c.first, c.first + std::strlen(c.first)));
    WriteBytes(folder.Host("mode-2"), std::vector<uint8_t>(c.second, c.second + std::strlen(c.second)));
    CShockwaveFlash flash;
    ASSERT_TRUE(flash.SetMovie(folder.Path("movie.swf")));
    flash.SetDrawSize(2, 1);
    flash.SetFrameNum(3);
    flash.SetTimeLimit(c.limit);
    CXTString<wchar_t> error;
    const auto start = std::chrono::steady_clock::now();
    rgbBitmap* picture = flash.DrawFrame(error);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(picture != nullptr, c.drawn);
    if (picture != nullptr) {
      EXPECT_EQ(picture->GetPixels()[1].r, 0x10);
      EXPECT_EQ(picture->GetPixels()[1].b, 0x30);
      picture->DeleteBitmap();
    }
    EXPECT_TRUE(error == c.error) << xHostPath(error);
    EXPECT_EQ(Text("runs"), c.runs);
    EXPECT_EQ(Text("requests"), c.requests);
    // The limit bounds the drawing (two starts of the stand-in besides).
    EXPECT_LT(took, std::chrono::milliseconds(c.limit) + std::chrono::seconds(5));
    if (c.limit == CShockwaveFlash::kDefaultTimeLimit) {
      EXPECT_LT(took, std::chrono::seconds(12));
    }
  }
}

// --- with the player ---------------------------------------------------------------

// One X server and one movie reader for the cases: starting the player's
// page takes a second or two.
class FlashPlayerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!CShockwaveFlash::IsPlayerInstalled()) return;
    display_ = new testsupport::VirtualDisplay("1024x768x24");
    if (!display_->open()) return;
    const char* old = std::getenv("DISPLAY");
    if (old != nullptr) savedDisplay_ = old;
    setenv("DISPLAY", display_->name().c_str(), 1);
    folder_ = new TempFolder();
    WriteBytes(folder_->Host("twelve.swf"), swftest::Movie(swftest::TwelveColours(), kGrey));
    io_ = new C2DIo(CFileNameSpec(folder_->Path("twelve.swf"), 0), FILE_PARSER_LOADING | FILE_PARSER_SILENT,
                    nullptr);
    ready_ = io_->PrepareReading() == IO_BITMAP_READY;
  }
  static void TearDownTestSuite() {
    delete io_;
    io_ = nullptr;
    delete folder_;
    folder_ = nullptr;
    delete display_;
    display_ = nullptr;
    if (savedDisplay_)
      setenv("DISPLAY", savedDisplay_->c_str(), 1);
    else
      unsetenv("DISPLAY");
    savedDisplay_.reset();
  }
  void SetUp() override {
    if (!CShockwaveFlash::IsPlayerInstalled())
      GTEST_SKIP() << "the Flash player's files are not installed (scripts/setup installs them)";
    if (access(HtmlIO::GetRendererProgram().c_str(), X_OK) != 0) GTEST_SKIP() << "no page renderer built";
    if (display_ == nullptr || !display_->open()) GTEST_SKIP() << "Xvfb cannot be started";
    ASSERT_TRUE(ready_) << "the player did not start";
    flash = dynamic_cast<FlashIO*>(io_->GetParser());
    ASSERT_NE(flash, nullptr);
  }

  static rgbPixel At(CLayerBitmap& image, int x, int y) {
    auto* colour = dynamic_cast<rgbBitmap*>(image.GetLayer(0));
    return colour->GetLine(y)[x];
  }
  static bool Near(const rgbPixel& p, Colour c) {
    return std::abs(p.r - c.r) < 8 && std::abs(p.g - c.g) < 8 && std::abs(p.b - c.b) < 8;
  }
  static std::string Show(const rgbPixel& p) {
    return std::to_string(p.r) + "," + std::to_string(p.g) + "," + std::to_string(p.b);
  }

  static testsupport::VirtualDisplay* display_;
  static std::optional<std::string> savedDisplay_;
  static TempFolder* folder_;
  static C2DIo* io_;
  static bool ready_;
  FlashIO* flash = nullptr;
};

testsupport::VirtualDisplay* FlashPlayerTest::display_ = nullptr;
std::optional<std::string> FlashPlayerTest::savedDisplay_;
TempFolder* FlashPlayerTest::folder_ = nullptr;
C2DIo* FlashPlayerTest::io_ = nullptr;
bool FlashPlayerTest::ready_ = false;

TEST_F(FlashPlayerTest, EachFrameIsDrawnAtTheRenderingSizeWithItsFrameInformation) {
  const std::vector<Colour> colours = swftest::TwelveColours();
  flash->SetBackgroundColor(0xFFFFFF);
  EXPECT_EQ(flash->GetFrameNbr(), 12);
  // Any frame, in any order.
  for (int frame : {5, 0, 11, 5}) {
    SCOPED_TRACE(frame);
    io_->SetIoError(IO_FILE_SUCCESS);
    std::unique_ptr<CLayerBitmap> image(io_->Read(frame));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(io_->GetIoError(), IO_FILE_SUCCESS);
    EXPECT_EQ(image->GetWidth(), 800);
    EXPECT_EQ(image->GetHeight(), 600);
    EXPECT_EQ(image->GetFileCurrentFrame(), unsigned(frame));
    EXPECT_EQ(image->GetFileFrameNbr(), 12u);
    // The 400 x 300 stage fills the 800 x 600 picture: its rectangle is
    // from (200, 150) to (600, 450); around it, the background set, not
    // the movie's grey.
    const rgbPixel inside = At(*image, 400, 300), corner = At(*image, 210, 160), border = At(*image, 100, 75);
    EXPECT_TRUE(Near(inside, colours[size_t(frame)])) << Show(inside);
    EXPECT_TRUE(Near(corner, colours[size_t(frame)])) << Show(corner);
    EXPECT_TRUE(Near(border, {255, 255, 255})) << Show(border);
  }
}

TEST_F(FlashPlayerTest, AnActionScript3MovieIsTakenAfterItsFramesTime) {
  // Its timeline ignores frame actions: the frame is taken after its time
  // from the start, at 4 frames a second the middle of frame 2 at 625 ms.
  const std::vector<Colour> all = swftest::TwelveColours();
  const std::vector<Colour> colours(all.begin(), all.begin() + 4);
  WriteBytes(folder_->Host("as3.swf"), swftest::Movie(colours, kGrey, 400, 300, 4, true));
  C2DIo io(CFileNameSpec(folder_->Path("as3.swf"), 0), FILE_PARSER_LOADING | FILE_PARSER_SILENT, nullptr);
  ASSERT_EQ(io.PrepareReading(), IO_BITMAP_READY);
  auto* reader = dynamic_cast<FlashIO*>(io.GetParser());
  ASSERT_NE(reader, nullptr);
  ASSERT_TRUE(reader->GetControl()->GetMovieHeader().actionScript3);
  std::unique_ptr<CLayerBitmap> image(io.Read(2));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->GetFileFrameNbr(), 4u);
  EXPECT_TRUE(Near(At(*image, 400, 300), colours[2])) << Show(At(*image, 400, 300));
}

TEST_F(FlashPlayerTest, AFrameAfterAStopInTheMovieIsDrawn) {
  const std::vector<Colour> colours = swftest::TwelveColours();
  WriteBytes(folder_->Host("stops.swf"), swftest::Movie(colours, kGrey, 400, 300, 12, false, 1));
  C2DIo io(CFileNameSpec(folder_->Path("stops.swf"), 0), FILE_PARSER_LOADING | FILE_PARSER_SILENT, nullptr);
  ASSERT_EQ(io.PrepareReading(), IO_BITMAP_READY);
  dynamic_cast<FlashIO*>(io.GetParser())->SetTimeLimit(5000);
  io.SetIoError(IO_FILE_SUCCESS);
  std::unique_ptr<CLayerBitmap> image(io.Read(6));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(io.GetIoError(), IO_FILE_SUCCESS);
  EXPECT_TRUE(Near(At(*image, 400, 300), colours[6])) << Show(At(*image, 400, 300));
}

TEST_F(FlashPlayerTest, ABlackBackgroundGivesBlackBorders) {
  flash->SetBackgroundColor(0x000000);
  std::unique_ptr<CLayerBitmap> image(io_->Read(3));
  flash->SetBackgroundColor(0xFFFFFF);
  ASSERT_NE(image, nullptr);
  for (const auto& [x, y] : {std::pair{5, 5}, {794, 594}, {100, 300}, {700, 500}})
    EXPECT_TRUE(Near(At(*image, x, y), {0, 0, 0})) << x << "," << y << ": " << Show(At(*image, x, y));
  EXPECT_TRUE(Near(At(*image, 400, 300), swftest::TwelveColours()[3]));
}

TEST_F(FlashPlayerTest, AFrameNotDrawnInTimeGivesTheBackgroundWithTheErrorAndTheNextIsDrawnAgain) {
  flash->SetBackgroundColor(0x0000FF);
  flash->SetTimeLimit(1);
  const auto start = std::chrono::steady_clock::now();
  std::unique_ptr<CLayerBitmap> image(io_->Read(2));
  const auto took = std::chrono::steady_clock::now() - start;
  flash->SetTimeLimit(CShockwaveFlash::kDefaultTimeLimit);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(io_->GetIoError(), IO_FILE_CANNOT_OPEN);
  EXPECT_LT(took, std::chrono::seconds(5));
  EXPECT_TRUE(Near(At(*image, 400, 300), {255, 0, 0}));
  EXPECT_EQ(image->GetFileCurrentFrame(), 2u);
  // The player that did not answer was ended; the next read starts another.
  io_->SetIoError(IO_FILE_SUCCESS);
  image.reset(io_->Read(2));
  flash->SetBackgroundColor(0xFFFFFF);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(io_->GetIoError(), IO_FILE_SUCCESS);
  EXPECT_TRUE(Near(At(*image, 400, 300), swftest::TwelveColours()[2]));
}

TEST_F(FlashPlayerTest, AMalformedMovieFailsCleanlyWithinTheTimeLimit) {
  // A whole header whose tags are cut in the second frame; and one whose
  // shapes are garbage of the right lengths.
  std::vector<uint8_t> cut = swftest::Movie(swftest::TwelveColours(), kGrey);
  cut.resize(60);
  std::vector<uint8_t> garbage = swftest::Movie(swftest::TwelveColours(), kGrey);
  for (size_t i = 30; i + 8 < garbage.size(); i += 7) garbage[i] ^= 0x5A;
  WriteBytes(folder_->Host("cut.swf"), cut);
  WriteBytes(folder_->Host("garbage.swf"), garbage);
  for (const char* name : {"cut.swf", "garbage.swf"}) {
    SCOPED_TRACE(name);
    C2DIo io(CFileNameSpec(folder_->Path(name), 0), FILE_PARSER_LOADING | FILE_PARSER_SILENT, nullptr);
    const auto start = std::chrono::steady_clock::now();
    if (io.PrepareReading() != IO_BITMAP_READY) {
      EXPECT_NE(io.GetIoError(), IO_FILE_SUCCESS);
      continue;
    }
    auto* reader = dynamic_cast<FlashIO*>(io.GetParser());
    ASSERT_NE(reader, nullptr);
    reader->SetTimeLimit(4000);
    std::unique_ptr<CLayerBitmap> image(io.Read(5));
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, std::chrono::seconds(30));
    // A frame it cannot draw is the background with the error; one it can
    // draw is whatever the player made of it, at the rendering size.
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetWidth(), 800);
    if (io.GetIoError() == IO_FILE_CANNOT_OPEN) {
      EXPECT_TRUE(Near(At(*image, 400, 300), {255, 255, 255}));
    }
  }
}

TEST_F(FlashPlayerTest, TheControlsWindowShowsTheFrameSetAndPlaysFromItLooping) {
  const std::vector<Colour> all = swftest::TwelveColours();
  const std::vector<Colour> colours(all.begin(), all.begin() + 3);
  WriteBytes(folder_->Host("three.swf"), swftest::Movie(colours, kGrey, 400, 300, 4));
  CWnd host;
  ASSERT_TRUE(host.CreateEx(0, nullptr, L"host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 200, 150), nullptr, 0));
  CShockwaveFlash control;
  ASSERT_TRUE(control.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 150), &host, 1));
  EXPECT_EQ(control.GetDrawWidth(), 200);
  EXPECT_EQ(control.GetDrawHeight(), 150);
  control.SetBackgroundColor(0x000000);
  ASSERT_TRUE(control.SetMovie(folder_->Path("three.swf")));
  EXPECT_EQ(control.GetTotalFrames(), 3);
  const auto shown = [&] {
    const COLORREF c = GetDisplayedPixel(host.m_hWnd, 100, 75);
    return rgbPixel{GetRValue(c), GetGValue(c), GetBValue(c)};
  };
  const auto showing = [&](int frame) { return Near(shown(), colours[size_t(frame)]); };
  // The frame set, over the background set.
  control.SetFrameNum(1);
  EXPECT_TRUE(command_test::AppPumpUntil([&] { return showing(1); }, 10)) << Show(shown());
  const COLORREF border = GetDisplayedPixel(host.m_hWnd, 10, 10);
  EXPECT_TRUE(GetRValue(border) < 8 && GetGValue(border) < 8 && GetBValue(border) < 8);
  // Play goes on from it, each frame in turn, and loops to the first. The
  // screen is looked at after each message: on a loaded machine a frame
  // may take longer to draw than the movie's period.
  control.Play();
  std::vector<int> order = {1};
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (order.size() < 4 && std::chrono::steady_clock::now() < end) {
    MSG msg;
    if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    for (int k = 0; k < 3; ++k)
      if (showing(k) && order.back() != k) order.push_back(k);
  }
  EXPECT_EQ(order, (std::vector<int>{1, 2, 0, 1}));
  control.StopPlay();
  control.DestroyWindow();
  host.DestroyWindow();
}

TEST_F(FlashPlayerTest, TheSessionServesThePagesOwnFilesByNameAndRefusesBadRequests) {
  // A page of the test's own: a request fetches what it names (a frame
  // number of 99 fetches the file above the page's folder instead) and is
  // drawn when the fetch is answered, failed when it is not.
  TempFolder root;
  const std::string pageFolder = root.Host("page");
  ASSERT_EQ(mkdir(pageFolder.c_str(), 0700), 0);
  const std::string page =
      "<html><body style='margin:0;background:#00ff00'><script>"
      "function post(w) { window.webkit.messageHandlers.tessarin.postMessage(w); }"
      "function tessarinShow(frame, colour, signalled, uri) {"
      "  if (frame === 99) uri = 'tessarin-flash://local/..%2Fsecret.txt';"
      "  fetch(uri).then(function(r) { post(r.ok ? 'drawn' : 'failed'); }, function() { post('failed'); });"
      "}"
      "post('ready');</script></body></html>";
  WriteBytes(pageFolder + "/page.html", std::vector<uint8_t>(page.begin(), page.end()));
  WriteBytes(pageFolder + "/movie.swf", {'F', 'W', 'S'});
  WriteBytes(root.Host("secret.txt"), {'s'});
  CRendererProcess session;
  ASSERT_TRUE(session.Start(HtmlIO::GetRendererProgram(),
                            {"--flash", CShockwaveFlash::GetPlayerFolder(), pageFolder, "64", "48", "20000"}, true));
  const auto answer = [&]() {
    uint8_t header[12] = {};
    bool timedOut = false, cancelled = false;
    const auto deadline = CRendererProcess::Clock::now() + std::chrono::seconds(20);
    if (!session.ReadExactly(header, 12, deadline, timedOut, cancelled)) return std::string("none");
    std::string kind(reinterpret_cast<const char*>(header), 4);
    if (kind == "KHR1") {
      std::vector<uint8_t> pixels(64 * 48 * 3);
      if (!session.ReadExactly(pixels.data(), pixels.size(), deadline, timedOut, cancelled)) return std::string("cut");
      if (pixels[0] != 0 || pixels[1] != 255 || pixels[2] != 0) return std::string("wrong picture");
    }
    return kind;
  };
  ASSERT_EQ(answer(), "KHRR");
  const struct {
    const char* request;
    const char* answer;
  } cases[] = {
      {"0 - 1 movie.swf", "KHR1"},
      {"3 ff00ff 0 movie.swf", "KHR1"},
      {"0 - 1 missing.swf", "KHRF"},
      {"99 - 1 movie.swf", "KHRF"},
      {"0 - 1 ../secret.txt", "KHRF"},
      {"0 - 1 ..", "KHRF"},
      {"-1 - 1 movie.swf", "KHRF"},
      {"x - 1 movie.swf", "KHRF"},
      {"0 zz 1 movie.swf", "KHRF"},
      {"0 - 2 movie.swf", "KHRF"},
      {"0 - 1 movie.swf extra", "KHRF"},
      {"0 - 1 movie.swf'); post('drawn", "KHRF"},
      {"", "KHRF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request);
    ASSERT_TRUE(session.WriteLine(c.request));
    EXPECT_EQ(answer(), c.answer);
  }
  session.End();
}

}  // namespace
