// HTML pages rendered by the browser engine on a private Xvfb: the pixels
// of a coloured block, the host rules (no dialog, no navigation away), the
// time bound, and the failures without an engine or a display.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "bitmapqorl/bitmaps/pixel_bitmaps.h"
#include "bitmapqorl/io2d/html_io.h"
#include "io2d_test_support.h"
#include "qorltools/runtime/thread_tree.h"

namespace {

// A private X server whose number it chose itself; DISPLAY names it while
// the object lives.
class PrivateDisplay {
 public:
  PrivateDisplay() {
    const char* old = std::getenv("DISPLAY");
    if (old != nullptr) m_saved = old;
    // Numbers of this test's own range, tried until a server starts.
    for (int attempt = 0; attempt < 8 && m_name.empty(); ++attempt) {
      const int number = 600 + int((getpid() + attempt * 37) % 300);
      const std::string name = ":" + std::to_string(number);
      const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
      struct stat st {};
      if (stat(socket.c_str(), &st) == 0) continue;  // another server's
      m_pid = fork();
      if (m_pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        execlp("Xvfb", "Xvfb", name.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
               static_cast<char*>(nullptr));
        _exit(127);
      }
      for (int i = 0; i < 300 && m_pid > 0; ++i) {
        if (stat(socket.c_str(), &st) == 0) {
          m_name = name;
          break;
        }
        if (waitpid(m_pid, nullptr, WNOHANG) == m_pid) m_pid = -1;  // it could not start
        usleep(10000);
      }
      if (m_name.empty() && m_pid > 0) {
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
        m_pid = -1;
      }
    }
    if (!m_name.empty()) setenv("DISPLAY", m_name.c_str(), 1);
  }
  ~PrivateDisplay() {
    if (m_pid > 0) {
      kill(m_pid, SIGTERM);
      waitpid(m_pid, nullptr, 0);
    }
    if (m_saved)
      setenv("DISPLAY", m_saved->c_str(), 1);
    else
      unsetenv("DISPLAY");
  }
  PrivateDisplay(const PrivateDisplay&) = delete;
  PrivateDisplay& operator=(const PrivateDisplay&) = delete;
  bool open() const { return !m_name.empty(); }

 private:
  pid_t m_pid = -1;
  std::string m_name;
  std::optional<std::string> m_saved;
};

// A red block of 100 x 50 at (10, 20) on white, with a page far longer
// than the view (no scroll bar may show).
const char kBlockPage[] =
    "<html><body style='margin:0;background:#ffffff'>"
    "<div style='position:absolute;left:10px;top:20px;width:100px;height:50px;background:#ff0000'></div>"
    "<div style='height:5000px;width:5000px'></div>";

class HtmlIOTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access(HtmlIO::GetRendererProgram().c_str(), X_OK) != 0) GTEST_SKIP() << "no page renderer built";
    display = std::make_unique<PrivateDisplay>();
    if (!display->open()) GTEST_SKIP() << "Xvfb cannot be started";
  }
  void TearDown() override { HtmlIO::SetRendererProgram(""); }

  void WritePage(const char* name, const std::string& html) {
    const std::string text = html;
    WriteBytes(folder.Host(name), std::vector<uint8_t>(text.begin(), text.end()));
  }

  // Reads the page through the driver, silently; the parser is set up by
  // setup before the read. code and text receive the driver's error.
  std::unique_ptr<CLayerBitmap> Render(const char* name, void (*setup)(HtmlIO&) = nullptr) {
    C2DIo io(CFileNameSpec(folder.Path(name), 0), FILE_PARSER_LOADING | FILE_PARSER_SILENT, nullptr);
    if (io.PrepareReading() != IO_BITMAP_READY) return nullptr;
    auto* html = dynamic_cast<HtmlIO*>(io.GetParser());
    if (html == nullptr) return nullptr;
    if (setup != nullptr) setup(*html);
    std::unique_ptr<CLayerBitmap> image(io.Read(0));
    code = io.GetIoError();
    text = io.GetIoErrorTxt();
    return image;
  }

  static rgbPixel At(CLayerBitmap& image, int x, int y) {
    auto* colour = dynamic_cast<rgbBitmap*>(image.GetLayer(0));
    return colour->GetLine(y)[x];
  }
  static bool IsRed(const rgbPixel& p) { return p.r > 240 && p.g < 16 && p.b < 16; }
  static bool IsWhite(const rgbPixel& p) { return p.r > 240 && p.g > 240 && p.b > 240; }

  TempFolder folder;
  std::unique_ptr<PrivateDisplay> display;
  int code = 0;
  CXTString<wchar_t> text;
};

TEST_F(HtmlIOTest, APageRendersAtTheDefaultSizeWithoutBorderScrollBarsOrDialogs) {
  // The alert, confirm and prompt must not wait for an answer, the window
  // must not open, and the page must not navigate away to the blue one.
  WritePage("blue.html", "<html><body style='background:#0000ff'></body></html>");
  WritePage("page.html", std::string(kBlockPage) +
                             "<script>alert('a'); confirm('b'); prompt('c'); window.open('blue.html');"
                             "undefinedFunction(); location.replace('blue.html');</script></body></html>");
  // The driver's size request does not reach the page's rendering size.
  auto image = Render("page.html");
  ASSERT_NE(image, nullptr) << xHostPath(text);
  ASSERT_EQ(image->GetSize(), 1);
  ASSERT_NE(dynamic_cast<rgbBitmap*>(image->GetLayer(0)), nullptr);
  EXPECT_EQ(image->GetWidth(), 800);
  EXPECT_EQ(image->GetHeight(), 600);
  for (auto [x, y] : {std::pair{10, 20}, {109, 20}, {10, 69}, {109, 69}, {60, 45}})
    EXPECT_TRUE(IsRed(At(*image, x, y))) << x << "," << y;
  // Around the block, at the corners and along the right and bottom edges
  // (where a border or a scroll bar would be), the page is white.
  for (auto [x, y] : {std::pair{9, 45}, {110, 45}, {60, 19}, {60, 70}, {0, 0}, {799, 0}, {799, 599}, {0, 599},
                      {795, 300}, {400, 595}})
    EXPECT_TRUE(IsWhite(At(*image, x, y))) << x << "," << y;
}

TEST_F(HtmlIOTest, TheParserSizeSetsTheRenderingSize) {
  // A name that is no plain address ('#' would start a fragment).
  WritePage("size page #1 %41.html", std::string(kBlockPage) + "</body></html>");
  auto image = Render("size page #1 %41.html", [](HtmlIO& html) { html.SetNeededBitmapSize(160, 90); });
  ASSERT_NE(image, nullptr) << xHostPath(text);
  EXPECT_EQ(image->GetWidth(), 160);
  EXPECT_EQ(image->GetHeight(), 90);
  EXPECT_TRUE(IsRed(At(*image, 100, 60)));
  EXPECT_TRUE(IsWhite(At(*image, 120, 60)));
}

// A script that never returns, an image that never arrives (a pipe no one
// writes to), a page that grows without end, and a plain page given less
// time than any start-up.
struct UnendingPage {
  const char* name;
  const char* html;
  int limit;
};

class HtmlIOBoundTest : public HtmlIOTest, public ::testing::WithParamInterface<UnendingPage> {};

TEST_P(HtmlIOBoundTest, APageThatDoesNotCompleteEndsAtTheBound) {
  const UnendingPage& c = GetParam();
  ASSERT_EQ(mkfifo(folder.Host("never").c_str(), 0600), 0);
  WritePage(c.name, c.html);
  static int limit;
  limit = c.limit;
  auto image = Render(c.name, [](HtmlIO& html) { html.SetTimeLimit(limit); });
  EXPECT_EQ(image, nullptr);
  EXPECT_EQ(code, IO_FILE_ERROR_TEXT);
  CXTString<wchar_t> expected;
  expected.Format(L"The page was not rendered within %d ms.", c.limit);
  EXPECT_TRUE(text == expected) << xHostPath(text);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, HtmlIOBoundTest,
    ::testing::Values(
        UnendingPage{"loop.html", "<html><body><script>for (;;) {}</script></body></html>", 700},
        UnendingPage{"stalled.html", "<html><body><img src='never'></body></html>", 700},
        UnendingPage{"growing.html",
                     "<html><body><script>for (let i = 0;; ++i) document.body.appendChild("
                     "document.createElement('div')).textContent = 'x'.repeat(1000);</script></body></html>",
                     700},
        UnendingPage{"plain.html", "<html><body style='background:#ff0000'></body></html>", 1}),
    [](const ::testing::TestParamInfo<UnendingPage>& info) {
      std::string name = info.param.name;
      return name.substr(0, name.find('.'));
    });

TEST_F(HtmlIOTest, ACancelledThreadStopsWaitingForThePage) {
  WritePage("loop.html", "<html><body><script>for (;;) {}</script></body></html>");
  SetCancelThread(true, 0);
  auto image = Render("loop.html", [](HtmlIO& html) { html.SetTimeLimit(600000); });
  SetCancelThread(false, 0);
  EXPECT_EQ(image, nullptr);
  EXPECT_EQ(code, IO_FILE_CANCELLED);
}

TEST_F(HtmlIOTest, WithoutEngineDisplayOrValidSizeReadGivesNullWithTheCause) {
  WritePage("page.html", std::string(kBlockPage) + "</body></html>");
  // No engine.
  HtmlIO::SetRendererProgram(folder.Host("missing-renderer"));
  EXPECT_EQ(Render("page.html"), nullptr);
  EXPECT_EQ(code, IO_FILE_ERROR_TEXT);
  EXPECT_TRUE(text == xFromHostName("HTML pages cannot be rendered: the page renderer " +
                                    folder.Host("missing-renderer") + " cannot be started."))
      << xHostPath(text);
  HtmlIO::SetRendererProgram("");
  // A rendering size outside what a bitmap is made for.
  for (auto [w, h] : {std::pair{0, 600}, {800, -1}, {HtmlIO::kMaxSide + 1, 10}}) {
    static int width, height;
    width = w, height = h;
    EXPECT_EQ(Render("page.html", [](HtmlIO& html) { html.SetNeededBitmapSize(width, height); }), nullptr);
    EXPECT_EQ(code, IO_FILE_BAD_OPTIONS);
  }
  // No display.
  display.reset();
  std::optional<std::string> saved[2];
  const char* names[2] = {"DISPLAY", "WAYLAND_DISPLAY"};
  for (int i = 0; i < 2; ++i) {
    if (const char* v = std::getenv(names[i])) saved[i] = v;
    unsetenv(names[i]);
  }
  auto none = Render("page.html");
  for (int i = 0; i < 2; ++i)
    if (saved[i]) setenv(names[i], saved[i]->c_str(), 1);
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(code, IO_FILE_ERROR_TEXT);
  EXPECT_TRUE(text == L"HTML pages cannot be rendered without a display.") << xHostPath(text);
}

}  // namespace
