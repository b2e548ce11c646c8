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
#include "tests/platform/net/local_http_server.h"
#include "tests/support/virtual_display.h"

namespace {

// A private X server; DISPLAY names it while the object lives.
class PrivateDisplay {
 public:
  PrivateDisplay() : m_server("1024x768x24") {
    const char* old = std::getenv("DISPLAY");
    if (old != nullptr) m_saved = old;
    if (!m_server.name().empty()) setenv("DISPLAY", m_server.name().c_str(), 1);
  }
  ~PrivateDisplay() {
    if (m_saved)
      setenv("DISPLAY", m_saved->c_str(), 1);
    else
      unsetenv("DISPLAY");
  }
  PrivateDisplay(const PrivateDisplay&) = delete;
  PrivateDisplay& operator=(const PrivateDisplay&) = delete;
  bool open() const { return !m_server.name().empty(); }

 private:
  testsupport::XServer m_server;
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

// A 4 x 4 blue picture in the Windows bitmap form, written out by hand.
std::string BlueBitmap() {
  std::string b = "BM";
  auto le32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) b += char(v >> (8 * i)); };
  auto le16 = [&](uint16_t v) { b += char(v), b += char(v >> 8); };
  le32(54 + 48), le32(0), le32(54);
  le32(40), le32(4), le32(4), le16(1), le16(24), le32(0), le32(48), le32(2835), le32(2835), le32(0), le32(0);
  for (int i = 0; i < 16; ++i) b += std::string("\xff\x00\x00", 3);  // blue, green, red
  return b;
}

// A page of a web server: a red block, a blue picture, two links (one in a
// line of text), a green block and a link below the view's height, and a
// script that would turn the page green if it ran.
class WebPageTest : public HtmlIOTest {
 protected:
  void SetUp() override {
    HtmlIOTest::SetUp();
    if (IsSkipped()) return;
    testnet::Resource page = testnet::Resource::Of(
        "<html><body style='margin:0;background:#ffffff;font:16px sans-serif'>"
        "<div style='position:absolute;left:10px;top:20px;width:100px;height:50px;background:#ff0000'></div>"
        "<img src='/blue.bmp' style='position:absolute;left:150px;top:20px;width:40px;height:40px'>"
        "<a href='/notes?v=14&amp;lang=en' style='position:absolute;left:220px;top:30px;width:80px;height:20px;"
        "display:block'>Notes</a>"
        "<p style='position:absolute;left:10px;top:100px;margin:0'>See <a href='https://example.invalid/x y'>the "
        "site</a>.</p>"
        "<div style='position:absolute;left:10px;top:400px;width:60px;height:50px;background:#00ff00'></div>"
        "<a href='/below' style='position:absolute;left:100px;top:420px;width:50px;height:20px;display:block'>"
        "Below</a>"
        "<script>document.body.style.background = '#00ff00';</script></body></html>");
    page.contentType = "text/html";
    m_server.Serve("/news", page);
    testnet::Resource blue = testnet::Resource::Of(BlueBitmap());
    blue.contentType = "image/bmp";
    m_server.Serve("/blue.bmp", blue);
  }
  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(m_server.Port()) + path;
  }
  static rgbPixel PixelOf(const XWebPagePicture& p, int x, int y) {
    const uint8_t* at = p.rgb.data() + (size_t(y) * size_t(p.width) + size_t(x)) * 3;
    return rgbPixel{at[0], at[1], at[2]};
  }
  testnet::LocalHttpServer m_server;
};

TEST_F(WebPageTest, AServersPageIsDrawnWithItsPicturesAndLinksAndWithoutItsScripts) {
  std::atomic<bool> stop{false};
  XWebPagePicture picture;
  ASSERT_TRUE(RenderWebPage(xFromHostName(Url("/news")), 400, 200, 20000, stop, picture));
  // The whole page is drawn, below the view's height too.
  ASSERT_EQ(picture.width, 400);
  ASSERT_GE(picture.height, 450);
  ASSERT_LE(picture.height, kMaxWebPageHeight);
  const rgbPixel green = PixelOf(picture, 40, 425);
  EXPECT_TRUE(green.g > 240 && green.r < 16 && green.b < 16) << int(green.r) << "," << int(green.g) << "," << int(green.b);
  EXPECT_TRUE(IsRed(PixelOf(picture, 60, 45)));
  const rgbPixel blue = PixelOf(picture, 170, 40);
  EXPECT_TRUE(blue.b > 240 && blue.r < 16 && blue.g < 16) << int(blue.r) << "," << int(blue.g) << "," << int(blue.b);
  // The script did not run: the page stays white.
  EXPECT_TRUE(IsWhite(PixelOf(picture, 390, 190)));
  ASSERT_EQ(picture.links.size(), 3u);
  EXPECT_EQ(picture.links[2].area.top, 420);
  EXPECT_TRUE(picture.links[2].address == xFromHostName(Url("/below")));
  const XWebPageLink& notes = picture.links[0];
  EXPECT_EQ(notes.area.left, 220);
  EXPECT_EQ(notes.area.top, 30);
  EXPECT_EQ(notes.area.right, 300);
  EXPECT_EQ(notes.area.bottom, 50);
  EXPECT_TRUE(notes.address == xFromHostName(Url("/notes?v=14&lang=en"))) << xHostPath(notes.address);
  // Addresses come resolved and encoded, as the page's base gives them.
  const XWebPageLink& site = picture.links[1];
  EXPECT_TRUE(site.address == L"https://example.invalid/x%20y") << xHostPath(site.address);
  EXPECT_GT(site.area.left, 10);
  EXPECT_GE(site.area.top, 100);
  EXPECT_LT(site.area.bottom, 140);
}

TEST_F(WebPageTest, OnlyWebAddressesAreDrawnAndAStoppedDrawingGivesNothing) {
  XWebPagePicture picture;
  std::atomic<bool> stop{false};
  for (const char* address : {"file:///etc/passwd", "javascript:alert(1)", "about:blank", ""})
    EXPECT_FALSE(RenderWebPage(xFromHostName(address), 100, 100, 20000, stop, picture)) << address;
  EXPECT_FALSE(RenderWebPage(xFromHostName(Url("/news")), 0, 100, 20000, stop, picture));
  // A page that does not arrive.
  EXPECT_FALSE(RenderWebPage(xFromHostName(Url("/missing")), 100, 100, 20000, stop, picture));
  stop.store(true);
  EXPECT_FALSE(RenderWebPage(xFromHostName(Url("/news")), 100, 100, 600000, stop, picture));
  EXPECT_TRUE(picture.rgb.empty());
}

// The link records after a page's pixels, written out by hand.
std::vector<uint8_t> LinkBlock(std::vector<std::pair<std::vector<int32_t>, std::string>> links, int count = -1) {
  std::vector<uint8_t> b = {'K', 'H', 'L', '1'};
  auto le32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i))); };
  le32(count < 0 ? uint32_t(links.size()) : uint32_t(count));
  for (const auto& [sides, address] : links) {
    for (int32_t side : sides) le32(uint32_t(side));
    le32(uint32_t(address.size()));
    b.insert(b.end(), address.begin(), address.end());
  }
  return b;
}

TEST(WebPageLinks, TheLinkRecordsAreReadAndMalformedOnesRefused) {
  std::vector<XWebPageLink> links;
  const auto two = LinkBlock({{{1, 2, 30, 40}, "https://a.example/\xc3\xa9"}, {{-5, 0, 5, 10}, "http://b/"}});
  ASSERT_TRUE(ParseWebPageLinks(two.data(), two.size(), links));
  ASSERT_EQ(links.size(), 2u);
  EXPECT_EQ(links[0].area.left, 1);
  EXPECT_EQ(links[0].area.bottom, 40);
  EXPECT_TRUE(links[0].address == L"https://a.example/\u00e9");
  EXPECT_EQ(links[1].area.left, -5);
  // A rectangle that covers nothing is left out.
  const auto flat = LinkBlock({{{10, 10, 10, 20}, "http://a/"}, {{10, 20, 30, 5}, "http://b/"}});
  ASSERT_TRUE(ParseWebPageLinks(flat.data(), flat.size(), links));
  EXPECT_TRUE(links.empty());
  const auto none = LinkBlock({});
  EXPECT_TRUE(ParseWebPageLinks(none.data(), none.size(), links));

  std::vector<uint8_t> truncated = two;
  truncated.pop_back();
  std::vector<uint8_t> trailing = two;
  trailing.push_back(0);
  std::vector<uint8_t> mark = two;
  mark[3] = '2';
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
  } bad[] = {
      {"truncated", truncated},
      {"bytes after the last link", trailing},
      {"another mark", mark},
      {"more links than written", LinkBlock({{{0, 0, 1, 1}, "http://a/"}}, 2)},
      {"a count past the limit", LinkBlock({}, int(kMaxWebPageLinks + 1))},
      {"an empty address", LinkBlock({{{0, 0, 1, 1}, ""}})},
      {"a NUL in an address", LinkBlock({{{0, 0, 1, 1}, std::string("\0http://a/", 10)}})},
      {"an address past the limit", LinkBlock({{{0, 0, 1, 1}, "http://" + std::string(kMaxWebPageAddress, 'a')}})},
      {"no header", {}},
  };
  for (const auto& c : bad) EXPECT_FALSE(ParseWebPageLinks(c.bytes.data(), c.bytes.size(), links)) << c.what;
}

}  // namespace
