// The drawing helpers on memory device contexts of the window layer: the
// markup text measured and drawn (with a golden image), blends, transparent
// bitmaps, shading and bitmap resources.
#include <gtest/gtest.h>


#include <cstdlib>
#include <set>
#include <string>

#include "platform/mfc/wnd.h"
#include "platform/win32/resources.h"
#include "qorltools/framework/drawing_helpers.h"
#include "tests/platform/win32/window_test_support.h"
#include "tests/support/golden_picture.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
// Not black, so text left in a default black cannot pass for text in the start colour.
constexpr COLORREF kStart = RGB(0, 0, 128);  // the text colour before the markup

// A white memory canvas of 32-bit pixels.
class Canvas {
 public:
  Canvas(int w, int h) : w_(w), h_(h) {
    dc_.CreateCompatibleDC(nullptr);
    bitmap_.CreateCompatibleBitmap(dc_, w, h);
    // The bitmap selected before is remembered, since the destructor has to put it back.
    old_ = dc_.SelectObject(bitmap_.GetSafeHandle());
    Fill(kWhite);
    dc_.SetTextColor(kStart);
  }
  // Runs before the members are destroyed, so the bitmap is no longer selected when it is deleted.
  ~Canvas() { dc_.SelectObject(old_); }
  void Fill(COLORREF c) {
    HBRUSH b = CreateSolidBrush(c);
    const RECT r{0, 0, w_, h_};
    FillRect(dc_, &r, b);
    DeleteObject(b);
  }
  CDC* dc() { return &dc_; }
  HDC hdc() const { return dc_.GetSafeHdc(); }
  COLORREF At(int x, int y) const { return GetPixel(dc_, x, y); }
  // The colours found in columns [x0, x1) other than white.
  std::set<COLORREF> Inks(int x0, int x1) const {
    // Columns must lie within the canvas. Outside it GetPixel returns CLR_INVALID, which is not
    // white and would be taken for a colour.
    std::set<COLORREF> out;
    for (int y = 0; y < h_; ++y)
      for (int x = x0; x < x1; ++x)
        if (At(x, y) != kWhite) out.insert(At(x, y));
    return out;
  }
  // Whether the text in columns [x0, x1) is in ink: text is smoothed on
  // white, so every pixel is ink blended with white by one coverage for all
  // three channels, and the darkest is close to the ink itself.
  bool InkIs(int x0, int x1, COLORREF ink) const {
    const std::set<COLORREF> inks = Inks(x0, x1);
    // Without any ink there is no colour to confirm, so empty columns fail instead of passing
    // unnoticed.
    if (inks.empty()) return false;
    double darkest = 0;
    for (COLORREF p : inks) {
      // The least and greatest coverage start at opposite ends, so the first channel measured sets
      // both.
      double lo = 1, hi = 0;
      for (int shift = 0; shift < 24; shift += 8) {
        const int i = (ink >> shift) & 0xFF, c = (p >> shift) & 0xFF;
        // A full ink channel looks the same at any coverage, and the division below would be by
        // zero. It is checked for staying near 255 and then left out.
        if (i == 255) {
          if (c < 250) return false;
          continue;
        }
        // How far the channel has moved from white towards the ink. For red ink, a pixel of (255,
        // 127, 127) gives 128 / 255, about 0.5, in both green and blue.
        const double coverage = double(255 - c) / (255 - i);
        lo = std::min(lo, coverage);
        hi = std::max(hi, coverage);
      }
      // One ink gives nearly equal coverage in its channels, and the margin allows for rounding.
      // Pure red tested against the start colour gives 0 in red but 1 in green, so it is refused.
      if (hi - lo > 0.1) return false;
      darkest = std::max(darkest, hi);
    }
    // Faint pixels of many inks look alike, so at least one pixel must be covered by more than 80
    // percent.
    return darkest > 0.8;
  }
  // The first row with ink, -1 without.
  int FirstInkRow() const {
    for (int y = 0; y < h_; ++y)
      for (int x = 0; x < w_; ++x)
        if (At(x, y) != kWhite) return y;
    return -1;
  }
  bool Blank() const { return Inks(0, w_).empty(); }
  int width() const { return w_; }
  int height() const { return h_; }

 private:
  int w_, h_;
  CDC dc_;
  CBitmap bitmap_;
  HGDIOBJ old_ = nullptr;
};

int ExtentOf(CDC* dc, CFont* font, const std::wstring& text) {
  // The font is selected for the measurement and then put back, so measuring does not change how
  // the canvas draws later.
  CGdiObject* old = dc->SelectObject(font);
  const int cx = dc->GetTextExtent(text).cx;
  dc->SelectObject(old);
  return cx;
}

int LineHeight(CDC* dc) {
  CGdiObject* old = dc->SelectObject(GetNormalFont());
  CRect r(0, 0, 100, 10);
  // DT_CALCRECT draws nothing and sets the rectangle to the text's size, so the height of 10 given
  // above is merely a placeholder.
  dc->DrawText(L" ", 1, &r, DT_SINGLELINE | DT_CALCRECT);
  dc->SelectObject(old);
  return r.Height();
}

TEST(SharedFonts, MadeOnceAtEightPoints) {
  ASSERT_NE(GetNormalFont(), nullptr);
  // The pointers are compared, not the fonts' properties: each call must return the same shared
  // object.
  EXPECT_EQ(GetNormalFont(), GetNormalFont());
  EXPECT_EQ(GetBoldFont(), GetBoldFont());
  LOGFONTW normal{}, bold{};
  ASSERT_NE(GetNormalFont()->GetLogFont(&normal), 0);
  ASSERT_NE(GetBoldFont()->GetLogFont(&bold), 0);
  EXPECT_EQ(normal.lfHeight, -11);  // 8 points at 96 pixels per inch
  EXPECT_EQ(normal.lfWeight, FW_NORMAL);
  EXPECT_EQ(bold.lfWeight, FW_BOLD);
  EXPECT_STREQ(normal.lfFaceName, L"MS Shell Dlg");

  CFont font;
  ASSERT_EQ(GetFont(font, 12, QFONT_BOLD | QFONT_UNDERLINE, L"", nullptr), 1);
  LOGFONTW made{};
  font.GetLogFont(&made);
  // 12 points at 96 pixels per inch are 12 * 96 / 72 = 16 pixels. The minus sign asks for
  // character height and not cell height.
  EXPECT_EQ(made.lfHeight, -16);
  EXPECT_EQ(made.lfWeight, FW_BOLD);
  EXPECT_EQ(made.lfUnderline, 1);
  EXPECT_STREQ(made.lfFaceName, L"MS Shell Dlg");
  ASSERT_EQ(GetFont(font, 9, 0, L"Courier New", nullptr), 1);  // the old font is replaced
  font.GetLogFont(&made);
  // 9 * 96 / 72 = 12. The underline and the bold weight of the earlier font must not carry over.
  EXPECT_EQ(made.lfHeight, -12);
  EXPECT_EQ(made.lfWeight, FW_NORMAL);
  EXPECT_EQ(made.lfUnderline, 0);
  EXPECT_STREQ(made.lfFaceName, L"Courier New");
}

TEST(EnhancedText, ColourTagsPushAndPop) {
  Canvas canvas(200, 30);
  CDC* dc = canvas.dc();
  // The red opened by "<e>" is closed by "</i>". A closing colour tag takes back the last colour
  // pushed, whichever letter it names.
  const CSize size = DrawEnhancedText(dc, L"abc<e>red</i>def", 0, 0, 200, 30, 0, nullptr);
  CFont* font = GetNormalFont();
  const int abc = ExtentOf(dc, font, L"abc"), red = ExtentOf(dc, font, L"red"), def = ExtentOf(dc, font, L"def");
  EXPECT_EQ(size.cx, abc + red + def);
  EXPECT_EQ(size.cy, LineHeight(dc));
  EXPECT_TRUE(canvas.InkIs(0, abc, kStart));
  // One pixel is left out on each side, because smoothed edges of neighbouring letters can reach
  // into it with the other colour.
  EXPECT_TRUE(canvas.InkIs(abc + 1, abc + red - 1, RGB(255, 0, 0)));
  EXPECT_TRUE(canvas.InkIs(abc + red + 1, canvas.width(), kStart));
  EXPECT_EQ(GetTextColor(canvas.hdc()), kStart);  // back to the start after the pop
}

TEST(EnhancedText, TagTable) {
  struct Case {
    const wchar_t* text;
    COLORREF ink;
  };
  const Case cases[] = {
      {L"<e>x</e>", RGB(255, 0, 0)},    {L"<i>x</i>", RGB(0, 0, 255)},  {L"<g>x</g>", RGB(0, 128, 0)},
      {L"<k>x</k>", RGB(128, 64, 64)},  {L"</e>x", kStart},             // nothing pushed: the start colour stays
      {L"<g><e>y</e>x", RGB(0, 128, 0)},  // the inner colour popped: green again
      {L"<e>never closed x", RGB(255, 0, 0)},
  };
  for (const Case& c : cases) {
    // A new canvas for each case, so ink from an earlier text cannot be counted.
    Canvas canvas(200, 30);
    std::wstring text = c.text;
    DrawEnhancedText(canvas.dc(), c.text, 0, 0, 200, 30, 0, nullptr);
    // The colour of the last character drawn.
    const std::wstring plain = text.substr(0, text.rfind(L'x'));
    // The text before the last x is measured with its tags, which gives the column where that x
    // begins. For "<g><e>y</e>x" this is the width of y, and for "<e>x</e>" it is 0.
    const int before = DrawEnhancedText(canvas.dc(), plain.c_str(), 0, 0, 200, 30, ETEXT_MEASURE, nullptr).cx;
    // Everything right of that column belongs to the x, since nothing but closing tags can follow
    // it in these texts.
    EXPECT_TRUE(canvas.InkIs(before + 1, canvas.width(), c.ink)) << std::wstring(c.text).size();
  }
}

TEST(EnhancedText, FontTagsAndTextThatIsNoTag) {
  Canvas canvas(400, 30);
  CDC* dc = canvas.dc();
  struct Case {
    const wchar_t* text;
    CFont* font;
    const wchar_t* drawn;  // what is measured as text
  };
  const Case cases[] = {
      {L"<b>Bold</b>", GetBoldFont(), L"Bold"},
      {L"a<x>b", GetNormalFont(), L"a<x>b"},      // unknown tag: text
      {L"a<b", GetNormalFont(), L"a<b"},          // unclosed tag: text
      {L"<B>x</B>", GetNormalFont(), L"<B>x</B>"},  // tags are case-sensitive
      {L"end<", GetNormalFont(), L"end<"},
      {L"end</", GetNormalFont(), L"end</"},
  };
  for (const Case& c : cases) {
    // The width shows how a tag was understood. One taken as text adds the width of its own
    // characters, and one taken as markup adds nothing.
    EXPECT_EQ(DrawEnhancedText(dc, c.text, 0, 0, 400, 30, ETEXT_MEASURE, nullptr).cx, ExtentOf(dc, c.font, c.drawn))
        << std::wstring(c.text).size();
  }
  // After "</b>" the normal font is back.
  EXPECT_EQ(DrawEnhancedText(dc, L"<b>B</b>n", 0, 0, 400, 30, ETEXT_MEASURE, nullptr).cx,
            ExtentOf(dc, GetBoldFont(), L"B") + ExtentOf(dc, GetNormalFont(), L"n"));
  // A font given serves as normal and bold font.
  CFont big;
  GetFont(big, 14, 0, L"", nullptr);
  // The expected width uses the given font, so "<b>" must not switch to the shared bold one.
  EXPECT_EQ(DrawEnhancedText(dc, L"<b>Bold</b>", 0, 0, 400, 30, ETEXT_MEASURE, &big).cx, ExtentOf(dc, &big, L"Bold"));
  EXPECT_EQ(DrawEnhancedText(dc, L"", 0, 0, 400, 30, 0, nullptr), CSize(0, 0));
  // Without a device context nothing can be measured, and the size is zero.
  EXPECT_EQ(DrawEnhancedText(nullptr, L"x", 0, 0, 400, 30, 0, nullptr), CSize(0, 0));
}

TEST(EnhancedText, MeasuringDrawsNothingAndGivesTheSameSize) {
  const wchar_t* texts[] = {L"abc<e>red</i>def", L"one two<br>three\nfour <b>five</b>"};
  for (const wchar_t* text : texts) {
    for (unsigned flags : {0u, ETEXT_MULTILINE}) {
      Canvas drawn(300, 80), measured(300, 80);
      // Both calls get the same origin and area, so a difference in size could come from the
      // measuring flag alone.
      const CSize a = DrawEnhancedText(drawn.dc(), text, 2, 2, 300, 40, flags, nullptr);
      const CSize b = DrawEnhancedText(measured.dc(), text, 2, 2, 300, 40, flags | ETEXT_MEASURE, nullptr);
      EXPECT_EQ(a, b);
      EXPECT_FALSE(drawn.Blank());
      // Checked on a canvas of its own, because one shared with the drawing call could never be
      // blank.
      EXPECT_TRUE(measured.Blank());
    }
  }
}

TEST(EnhancedText, LinesAndWrapping) {
  Canvas canvas(300, 200);
  CDC* dc = canvas.dc();
  const int k = LineHeight(dc);
  CFont* font = GetNormalFont();
  // Line feeds and "<br>" break lines in multi-line mode, and start the new
  // line without its leading spaces.
  CSize size = DrawEnhancedText(dc, L"one<br>  two\nthree", 0, 0, 300, -1, ETEXT_MULTILINE | ETEXT_MEASURE, nullptr);
  // The three lines are "one", "two" and "three", and the widest of them gives the width.
  EXPECT_EQ(size.cy, 3 * k);
  EXPECT_EQ(size.cx, ExtentOf(dc, font, L"three"));
  // A single line does not break at all.
  size = DrawEnhancedText(dc, L"one<br>two", 0, 0, 300, -1, ETEXT_MEASURE, nullptr);
  EXPECT_EQ(size.cy, k);
  // The tag leaves no trace in a single line, not even a space, so the width is that of "onetwo".
  EXPECT_EQ(size.cx, ExtentOf(dc, font, L"onetwo"));
  // Words that pass the width go to the next line.
  const int word = ExtentOf(dc, font, L"word");
  // Five pixels more than one word leave no room for a second, so each of the three words gets its
  // own line.
  size = DrawEnhancedText(dc, L"word word word", 0, 0, word + 5, -1, ETEXT_MULTILINE | ETEXT_MEASURE, nullptr);
  EXPECT_EQ(size.cy, 3 * k);
  // Without word breaks only line breaks count.
  size = DrawEnhancedText(dc, L"word word word", 0, 0, word + 5, -1,
                          ETEXT_MULTILINE | ETEXT_NOWORDBREAK | ETEXT_MEASURE, nullptr);
  // The text is wider than the area but stays on one line, since it contains no line break.
  EXPECT_EQ(size.cy, k);
}

TEST(EnhancedText, SingleLinePlacementAndClipping) {
  // The line height is needed before the canvases are compared, so it is measured on a small
  // temporary one.
  const int k = [] {
    Canvas c(10, 10);
    return LineHeight(c.dc());
  }();
  Canvas centred(200, 60), top(200, 60), clipped(200, 60);
  DrawEnhancedText(centred.dc(), L"Hg", 0, 0, 200, 60, 0, nullptr);
  DrawEnhancedText(top.dc(), L"Hg", 0, 0, 200, 60, ETEXT_TOP, nullptr);
  // A centred line starts at (60 - k) / 2. Glyphs begin somewhat below the top of their line, so
  // the first ink may be in any of its k rows.
  EXPECT_GE(centred.FirstInkRow(), (60 - k) / 2);
  EXPECT_LT(centred.FirstInkRow(), (60 - k) / 2 + k);
  // FirstInkRow returns -1 for an empty canvas, so this also proves that something was drawn.
  EXPECT_GE(top.FirstInkRow(), 1);
  EXPECT_LT(top.FirstInkRow(), centred.FirstInkRow());
  DrawEnhancedText(clipped.dc(), L"WWWWWWWWWWWWWWWWWWWW", 0, 0, 30, 60, ETEXT_CLIP, nullptr);
  EXPECT_FALSE(clipped.Inks(0, 30).empty());
  // Twenty wide letters run far past column 30, so empty columns there are the work of the clip.
  EXPECT_TRUE(clipped.Inks(30, 200).empty());
  // The clip is the call's only.
  RECT box;
  GetClipBox(clipped.hdc(), &box);
  // The canvas is 200 wide. A clip left behind would still end at 30 and cut off later drawing.
  EXPECT_EQ(box.right, 200);
}

TEST(EnhancedText, LongAndMalformedTextDrawsWhatItCan) {
  Canvas canvas(300, 40);
  std::wstring line(100000, L'x');
  line += L"<e>";
  CSize size = DrawEnhancedText(canvas.dc(), line.c_str(), 0, 0, 300, 40, 0, nullptr);
  // The size covers the whole text, although the area is 300 wide.
  EXPECT_GT(size.cx, 300);
  EXPECT_FALSE(canvas.Blank());
  std::wstring tags;
  // Forty thousand tags open and nearly none close, so the nesting must not depend on a small,
  // fixed depth.
  for (int i = 0; i < 20000; ++i) tags += L"<b><e>";
  // Closing tags come in a mixed order and the text ends in a lone "<", which tries the search for
  // a tag's end at the very last character.
  tags += L"z</b></b></e><";
  size = DrawEnhancedText(canvas.dc(), tags.c_str(), 0, 0, 300, 40, ETEXT_MULTILINE, nullptr);
  EXPECT_GT(size.cx, 0);
}

TEST(TextLength, TagsAreLeftOutUnlessAsked) {
  // GetTextLength takes a window and not a device context, so a real one is needed here.
  HWND top = wintest::MakeTopLevel(L"measure", WS_OVERLAPPEDWINDOW);
  CWnd* wnd = CWnd::FromHandle(top);
  const CSize bold = GetTextLength(wnd, L"<b>Bold</b>", 0, 0, nullptr);
  EXPECT_EQ(bold, GetTextLength(wnd, L"Bold", 0, 0, nullptr));
  // With the tags kept as text, their own characters add to the width.
  EXPECT_GT(GetTextLength(wnd, L"<b>Bold</b>", 0, ETEXT_KEEPTAGS, nullptr).cx, bold.cx);
  const CSize one = GetTextLength(wnd, L"word", 0, 0, nullptr);
  // A "<br>" followed directly by a line feed counts as one break, so the result is two lines and
  // not three.
  const CSize two = GetTextLength(wnd, L"word<br>\nword", 200, ETEXT_MULTILINE, nullptr);
  EXPECT_EQ(two.cy, 2 * one.cy);
  EXPECT_EQ(GetTextLength(nullptr, L"x", 0, 0, nullptr), CSize(0, 0));
  // A CWnd object without a window behind it gives a zero size, just like a null pointer.
  CWnd empty;
  EXPECT_EQ(GetTextLength(&empty, L"x", 0, 0, nullptr), CSize(0, 0));
  DestroyWindow(top);
}

// The golden image: the markup drawn on white, compared with a tolerance of
// a few levels per channel. TESSARIN_WRITE_GOLDEN=1 writes it afresh.
TEST(EnhancedText, MatchesTheGoldenImage) {
  const int w = 220, h = 64;
  Canvas canvas(w, h);
  DrawEnhancedText(canvas.dc(), L"abc<e>red</i>def <b>Bold</b> <a>link</a>", 4, 2, 210, 18, 0, nullptr);
  // Starts at row 22, below the first text's area, which covers rows 2 to 19, so the two do not
  // overlap.
  DrawEnhancedText(canvas.dc(), L"<g>green</g> and <k>brown</k><br><i>blue</i> line", 4, 22, 210, -1, ETEXT_MULTILINE,
                   nullptr);
  const std::string path = std::string(TESSARIN_SOURCE_DIR) + "/tests/qorltools/fixtures/enhanced-text.png";
  std::vector<uint32_t> picture;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const COLORREF c = canvas.At(x, y);
      // A COLORREF holds red in its lowest byte, while the picture wants it above green and blue.
      // RGB(255, 0, 0) is 0x0000FF as a COLORREF and goes in as 0xFF0000.
      picture.push_back((uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c));
    }
  testsupport::ExpectGoldenPicture(picture, w, h, path);
}

// ---------------------------------------------------------------------------
// Blends and bitmaps

TEST(Blends, ConstantAlpha) {
  struct Case {
    int alpha;
    COLORREF want;
  };
  const COLORREF src = RGB(200, 100, 0), dst = RGB(0, 50, 255);
  // Each channel is (alpha * source + (255 - alpha) * destination + 127) / 255. At alpha 128 red
  // is 25727 / 255 = 100, green 19277 / 255 = 75 and blue 32512 / 255 = 127.
  const Case cases[] = {
      {255, src},  // the source exactly
      {0, dst},
      {128, RGB((128 * 200 + 127 * 0 + 127) / 255, (128 * 100 + 127 * 50 + 127) / 255, (127 * 255 + 127) / 255)},
      {300, src},  // clamped
  };
  for (const Case& c : cases) {
    Canvas from(1, 1), to(8, 8);
    from.Fill(src);
    to.Fill(dst);
    // One source pixel is stretched over columns and rows 2 to 5. The points (1, 1) and (6, 6) lie
    // just outside and must keep the destination's colour.
    ASSERT_NE(AlphaBlendU(to.hdc(), 2, 2, 4, 4, from.hdc(), 0, 0, 1, 1, c.alpha), 0);
    EXPECT_EQ(to.At(2, 2), c.want) << c.alpha;
    EXPECT_EQ(to.At(5, 5), c.want) << c.alpha;  // stretched over the whole area
    EXPECT_EQ(to.At(6, 6), dst);
    EXPECT_EQ(to.At(1, 1), dst);
  }
  EXPECT_EQ(AlphaBlendU(nullptr, 0, 0, 1, 1, nullptr, 0, 0, 1, 1, 255), 0);
}

TEST(Blends, KeyColourKeepsTheDestination) {
  const COLORREF key = RGB(255, 0, 255);
  Canvas from(2, 1), to(2, 1);
  // Two pixels side by side, the key colour and black, show in one call that the first is left out
  // and the second is copied.
  SetPixel(from.hdc(), 0, 0, key);
  SetPixel(from.hdc(), 1, 0, RGB(0, 0, 0));
  to.Fill(RGB(10, 200, 30));
  EXPECT_EQ(AlphaBlendCK(to.hdc(), 0, 0, 2, 1, from.hdc(), 0, 0, 2, 1, 255, key), 1);
  EXPECT_EQ(to.At(0, 0), RGB(10, 200, 30));
  EXPECT_EQ(to.At(1, 0), RGB(0, 0, 0));
}

TEST(Blends, TransparentBitmapLeavesTheKeyColour) {
  const COLORREF key = RGB(0, 255, 0);
  CBitmap bitmap;
  Canvas source(4, 4);
  source.Fill(RGB(200, 0, 0));
  SetPixel(source.hdc(), 1, 1, key);
  // The bitmap is made from the canvas's pixels.
  const uint32_t pixels[16] = {0xFFC80000, 0xFFC80000, 0xFFC80000, 0xFFC80000, 0xFFC80000, 0xFF00FF00,
                               0xFFC80000, 0xFFC80000, 0xFFC80000, 0xFFC80000, 0xFFC80000, 0xFFC80000,
                               0xFFC80000, 0xFFC80000, 0xFFC80000, 0xFFC80000};
  // The values are alpha, red, green and blue from the top byte down. 0xFFC80000 is an opaque red
  // of 200, and the sixth value is the key colour, at column 1 of row 1.
  bitmap.CreateBitmap(4, 4, 1, 32, pixels);
  struct Case {
    float opacity;
    COLORREF ink;
  };
  const COLORREF back = RGB(0, 0, 100);
  // An opacity of 0.5 works as alpha 128, so red is 25727 / 255 = 100 and blue is 12827 / 255 =
  // 50.
  const Case cases[] = {{1.0f, RGB(200, 0, 0)}, {0.5f, RGB((128 * 200 + 127) / 255, 0, (127 * 100 + 127) / 255)}};
  for (const Case& c : cases) {
    Canvas target(10, 10);
    target.Fill(back);
    // Drawn at (3, 3), the bitmap covers columns and rows 3 to 6. Its key pixel at (1, 1) falls on
    // (4, 4), and (7, 7) is the first point beyond the corner.
    DrawTransparentCBitmap(target.dc(), bitmap, 3, 3, key, c.opacity);
    EXPECT_EQ(target.At(4, 4), back) << c.opacity;  // the key pixel
    EXPECT_EQ(target.At(3, 3), c.ink) << c.opacity;
    EXPECT_EQ(target.At(6, 6), c.ink) << c.opacity;
    EXPECT_EQ(target.At(7, 7), back) << c.opacity;
  }
  // Stretched to 8 x 8.
  Canvas target(12, 12);
  target.Fill(back);
  // At twice the size each pixel becomes two by two, so the key pixel now covers columns and rows
  // 2 and 3.
  DrawTransparentCBitmap(target.dc(), bitmap, 0, 0, key, 1.0f, 8, 8);
  EXPECT_EQ(target.At(7, 7), RGB(200, 0, 0));
  EXPECT_EQ(target.At(2, 2), back);
  CBitmap empty;
  // An empty bitmap and then a null device context: both calls must return without harm, so
  // nothing is checked after them.
  DrawTransparentCBitmap(target.dc(), empty, 0, 0, key);
  DrawTransparentCBitmap(static_cast<CDC*>(nullptr), bitmap, 0, 0, key);
}

TEST(Shading, TranslucentRectangleAndPolygon) {
  Canvas canvas(40, 40);
  canvas.Fill(RGB(0, 0, 0));
  ASSERT_NE(ShadeRect(canvas.dc(), CRect(10, 10, 30, 30), RGB(255, 255, 255), 51), 0);
  // Alpha 51 is a fifth of 255, so white over black gives 255 / 5 = 51 in each channel.
  EXPECT_EQ(canvas.At(20, 20), RGB(51, 51, 51));
  EXPECT_EQ(canvas.At(5, 5), RGB(0, 0, 0));
  EXPECT_EQ(canvas.At(35, 20), RGB(0, 0, 0));
  // The custom context is made on the canvas's own, so what is drawn through it can be read back
  // from the canvas.
  CCustomDC custom(canvas.dc());
  POINT triangle[3] = {{0, 0}, {39, 0}, {0, 39}};
  ASSERT_NE(ShadeRgn(&custom, triangle, 3, RGB(0, 0, 255), 255), 0);
  EXPECT_EQ(canvas.At(3, 3), RGB(0, 0, 255));
  // The slanted side joins (39, 0) and (0, 39), so points whose coordinates add up to more than 39
  // are outside. Here they add up to 72.
  EXPECT_EQ(canvas.At(36, 36), RGB(0, 0, 0));
  // Two points enclose no area, so the call reports failure with 0.
  EXPECT_EQ(ShadeRgn(&custom, triangle, 2, RGB(0, 0, 255), 255), 0);
}

TEST(DIBBitmaps, ResourcesArePremultiplied) {
  // Static, like the resource set below that points to it, so both outlive the registration, which
  // is given nothing but a pointer.
  static const uint32_t pixels[2] = {0x80FF8040, 0xFF102030};  // A, R, G, B
  static const ResourceSet set{0x0409, {}, {}, {}, {}, {{901, 2, 1, pixels}}};
  // An invented handle serves as the key under which the set is registered. No module is loaded
  // for it.
  const auto module = reinterpret_cast<HINSTANCE>(uintptr_t(0x7401));
  RegisterResources(module, &set);
  CBitmap bitmap;
  ASSERT_TRUE(LoadDIBBitmap(bitmap, module, 901));
  BITMAP info{};
  ASSERT_NE(bitmap.GetBitmap(&info), 0);
  EXPECT_EQ(info.bmWidth, 2);
  EXPECT_EQ(info.bmHeight, 1);
  EXPECT_EQ(info.bmBitsPixel, 32);
  ASSERT_NE(info.bmBits, nullptr);
  const auto* bits = static_cast<const uint32_t*>(info.bmBits);
  // Each colour is multiplied by alpha and divided by 255, rounding down. With alpha 128, red 255
  // becomes 128, green 128 becomes 64 and blue 64 becomes 32.
  EXPECT_EQ(bits[0], 0x80000000u | (0xFFu * 0x80 / 255) << 16 | (0x80u * 0x80 / 255) << 8 | (0x40u * 0x80 / 255));
  // At alpha 255 the multiplication changes nothing, so the opaque pixel comes through as it was.
  EXPECT_EQ(bits[1], 0xFF102030u);
  // A missing resource leaves the bitmap as it was.
  EXPECT_FALSE(LoadDIBBitmap(bitmap, module, 902));
  // Still two pixels wide: the failed load must not delete the old bitmap before it knows that
  // there is a new one.
  EXPECT_EQ(bitmap.GetBitmap(&info) != 0 ? info.bmWidth : 0, 2);
  UnregisterResources(module);
}

}  // namespace
