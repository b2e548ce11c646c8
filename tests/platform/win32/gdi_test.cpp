#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/win32/gdi.h"
#include "platform/win32/kernel.h"
#include "window_test_support.h"

using namespace wintest;

namespace {

// A memory DC over a 32-bit DIB section, white, and its pixels.
struct Canvas {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  uint32_t* bits = nullptr;
  int width, height;
  bool bottomUp;
  Canvas(int w, int h, bool bottomUpRows = false) : width(w), height(h), bottomUp(bottomUpRows) {
    BITMAPINFO info{};
    info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), w, bottomUp ? h : -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* p = nullptr;
    bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &p, nullptr, 0);
    bits = static_cast<uint32_t*>(p);
    dc = CreateCompatibleDC(nullptr);
    old = SelectObject(dc, bitmap);
    RECT all{0, 0, w, h};
    FillRect(dc, &all, HBRUSH(GetStockObject(WHITE_BRUSH)));
  }
  ~Canvas() {
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
  // The colour at (x, y) counted from the top, read from the memory itself.
  COLORREF At(int x, int y) const {
    const uint32_t p = bits[size_t(bottomUp ? height - 1 - y : y) * size_t(width) + size_t(x)];
    return RGB(BYTE(p >> 16), BYTE(p >> 8), BYTE(p));
  }
  int Count(COLORREF c, RECT r) const {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) n += At(x, y) == c;
    return n;
  }
  int Dark(RECT r) const {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) n += GetRValue(At(x, y)) < 128;
    return n;
  }
};

constexpr COLORREF kWhite = RGB(255, 255, 255), kBlack = RGB(0, 0, 0), kRed = RGB(255, 0, 0);

TEST(Gdi, RectanglesFollowThePixelRulesInBothRowOrders) {
  for (bool bottomUp : {false, true}) {
    Canvas c(20, 10, bottomUp);
    HBRUSH red = CreateSolidBrush(kRed);
    HGDIOBJ oldBrush = SelectObject(c.dc, red);
    Rectangle(c.dc, 2, 1, 8, 5);  // black frame on pixels 2..7 x 1..4, red inside
    EXPECT_EQ(c.At(2, 1), kBlack);
    EXPECT_EQ(c.At(7, 4), kBlack);
    EXPECT_EQ(c.At(8, 4), kWhite);  // right and bottom edges are exclusive
    EXPECT_EQ(c.At(3, 2), kRed);
    EXPECT_EQ(c.Count(kRed, RECT{0, 0, 20, 10}), 4 * 2);
    const RECT fill{10, 0, 13, 2};
    FillRect(c.dc, &fill, red);
    EXPECT_EQ(c.Count(kRed, RECT{10, 0, 20, 10}), 6);
    EXPECT_EQ(GetPixel(c.dc, 12, 1), kRed);
    EXPECT_EQ(GetPixel(c.dc, 13, 1), kWhite);
    SelectObject(c.dc, oldBrush);
    DeleteObject(red);
  }
}

TEST(Gdi, LinesLeaveOutTheirEndAndStylesAndXorWork) {
  Canvas c(40, 10);
  MoveToEx(c.dc, 0, 0, nullptr);
  LineTo(c.dc, 10, 0);
  EXPECT_EQ(c.Count(kBlack, RECT{0, 0, 40, 1}), 10);
  EXPECT_EQ(c.At(10, 0), kWhite);
  HPEN dots = CreatePen(PS_DOT, 1, kBlack);
  HGDIOBJ old = SelectObject(c.dc, dots);
  SetBkMode(c.dc, TRANSPARENT);
  MoveToEx(c.dc, 0, 2, nullptr);
  LineTo(c.dc, 12, 2);
  EXPECT_EQ(c.Count(kBlack, RECT{0, 2, 40, 3}), 6);  // three on, three off
  EXPECT_EQ(c.At(3, 2), kWhite);
  SelectObject(c.dc, old);
  DeleteObject(dots);
  // A dragged rectangle drawn twice with XOR leaves nothing behind.
  SetROP2(c.dc, R2_NOT);
  const POINT box[5] = {{5, 4}, {30, 4}, {30, 9}, {5, 9}, {5, 4}};
  Polyline(c.dc, box, 5);
  EXPECT_EQ(c.At(20, 4), kBlack);
  Polyline(c.dc, box, 5);
  EXPECT_EQ(c.Count(kWhite, RECT{0, 3, 40, 10}), 40 * 7);
  const RECT focus{2, 3, 12, 8};
  DrawFocusRect(c.dc, &focus);
  EXPECT_GT(c.Count(kBlack, RECT{0, 3, 40, 10}), 0);
  DrawFocusRect(c.dc, &focus);
  EXPECT_EQ(c.Count(kWhite, RECT{0, 3, 40, 10}), 40 * 7);
}

TEST(Gdi, HatchAndPatternBrushesTileFromTheBrushOrigin) {
  Canvas c(16, 16);
  HBRUSH hatch = CreateHatchBrush(HS_HORIZONTAL, kBlack);
  SetBkMode(c.dc, TRANSPARENT);
  const RECT all{0, 0, 16, 16};
  FillRect(c.dc, &all, hatch);
  EXPECT_EQ(c.Count(kBlack, all), 2 * 16);  // rows 4 and 12
  EXPECT_EQ(c.At(0, 4), kBlack);
  SetBrushOrgEx(c.dc, 0, 2, nullptr);
  FillRect(c.dc, &all, HBRUSH(GetStockObject(WHITE_BRUSH)));
  FillRect(c.dc, &all, hatch);
  EXPECT_EQ(c.At(0, 6), kBlack);
  DeleteObject(hatch);

  Canvas tile(8, 8);
  SetPixel(tile.dc, 1, 1, kRed);
  HBRUSH pattern = CreatePatternBrush(tile.bitmap);
  SetBrushOrgEx(c.dc, 0, 0, nullptr);
  FillRect(c.dc, &all, pattern);
  EXPECT_EQ(c.Count(kRed, all), 4);
  EXPECT_EQ(c.At(9, 9), kRed);
  DeleteObject(pattern);
}

TEST(Gdi, OriginsClippingAndSavedState) {
  Canvas c(20, 20);
  HBRUSH red = CreateSolidBrush(kRed);
  const int saved = SaveDC(c.dc);
  SetViewportOrgEx(c.dc, 5, 5, nullptr);
  IntersectClipRect(c.dc, 0, 0, 4, 4);
  const RECT r{0, 0, 10, 10};
  FillRect(c.dc, &r, red);
  EXPECT_EQ(c.Count(kRed, RECT{0, 0, 20, 20}), 16);
  EXPECT_EQ(c.At(5, 5), kRed);
  RECT box;
  EXPECT_EQ(GetClipBox(c.dc, &box), SIMPLEREGION);
  EXPECT_EQ(box.right, 4);
  RestoreDC(c.dc, saved);
  FillRect(c.dc, &r, red);
  EXPECT_EQ(c.Count(kRed, RECT{0, 0, 20, 20}), 100);  // unclipped, at the origin again
  DeleteObject(red);
}

TEST(Gdi, TextMeasuresTheSameEverywhereAndDrawsWhereMeasured) {
  Canvas c(200, 60);
  LOGFONTW lf{};
  lf.lfHeight = -11;
  std::wcscpy(lf.lfFaceName, L"MS Shell Dlg");
  HFONT font = CreateFontIndirectW(&lf);
  ASSERT_NE(font, nullptr);
  HGDIOBJ old = SelectObject(c.dc, font);
  TEXTMETRICW tm;
  ASSERT_TRUE(GetTextMetricsW(c.dc, &tm));
  EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
  EXPECT_GE(tm.tmHeight, 12);
  EXPECT_LE(tm.tmHeight, 14);
  SIZE size;
  GetTextExtentPoint32W(c.dc, L"Hello", 5, &size);
  EXPECT_GT(size.cx, 20);
  EXPECT_LT(size.cx, 35);
  SIZE twice;
  GetTextExtentPoint32W(c.dc, L"HelloHello", 10, &twice);
  EXPECT_NEAR(twice.cx, 2 * size.cx, 1);
  SetBkMode(c.dc, TRANSPARENT);
  TextOutW(c.dc, 10, 10, L"Hello", 5);
  EXPECT_GT(c.Dark(RECT{10, 10, 10 + size.cx, 10 + size.cy}), 20);
  EXPECT_EQ(c.Dark(RECT{0, 0, 200, 10}), 0);
  EXPECT_EQ(c.Dark(RECT{10 + size.cx + 1, 0, 200, 60}), 0);
  // A bold face is a different face.
  lf.lfWeight = FW_BOLD;
  HFONT bold = CreateFontIndirectW(&lf);
  SelectObject(c.dc, bold);
  SIZE boldSize;
  GetTextExtentPoint32W(c.dc, L"Hello", 5, &boldSize);
  EXPECT_GT(boldSize.cx, size.cx);
  SelectObject(c.dc, old);
  EXPECT_FALSE(DeleteObject(nullptr));
  DeleteObject(font);
  DeleteObject(bold);
}

TEST(Gdi, DrawTextBreaksAlignsAndShortens) {
  Canvas c(200, 100);
  SelectObject(c.dc, GetStockObject(DEFAULT_GUI_FONT));
  TEXTMETRICW tm;
  GetTextMetricsW(c.dc, &tm);
  RECT calc{0, 0, 60, 0};
  const int height = DrawTextW(c.dc, L"one two three four", -1, &calc, DT_WORDBREAK | DT_CALCRECT);
  EXPECT_GE(height, 2 * tm.tmHeight);
  EXPECT_EQ(calc.bottom, height);
  EXPECT_LE(calc.right, 60);
  RECT single{0, 0, 0, 0};
  DrawTextW(c.dc, L"A&&B", -1, &single, DT_SINGLELINE | DT_CALCRECT);
  SIZE ab;
  GetTextExtentPoint32W(c.dc, L"A&B", 3, &ab);
  EXPECT_EQ(single.right, ab.cx);  // "&&" is one '&'
  RECT narrow{0, 0, 40, 20};
  SetBkMode(c.dc, TRANSPARENT);
  DrawTextW(c.dc, L"A long line that does not fit", -1, &narrow, DT_SINGLELINE | DT_END_ELLIPSIS);
  EXPECT_EQ(c.Dark(RECT{41, 0, 200, 20}), 0);
  RECT right{0, 40, 200, 60};
  DrawTextW(c.dc, L"R", -1, &right, DT_SINGLELINE | DT_RIGHT);
  EXPECT_EQ(c.Dark(RECT{0, 40, 180, 60}), 0);
  EXPECT_GT(c.Dark(RECT{180, 40, 200, 60}), 0);
}

TEST(Gdi, EdgesDrawTheirRingsInTheColoursOfTheirKind) {
  struct Case {
    UINT edge, flags;
    int outerTopLeft, outerBottomRight, innerTopLeft;
  };
  const Case cases[] = {
      {EDGE_RAISED, BF_RECT, COLOR_3DLIGHT, COLOR_3DDKSHADOW, COLOR_3DHIGHLIGHT},
      {EDGE_SUNKEN, BF_RECT, COLOR_3DSHADOW, COLOR_3DHIGHLIGHT, COLOR_3DDKSHADOW},
      {EDGE_ETCHED, BF_RECT, COLOR_3DSHADOW, COLOR_3DHIGHLIGHT, COLOR_3DHIGHLIGHT},
      {EDGE_BUMP, BF_RECT, COLOR_3DLIGHT, COLOR_3DDKSHADOW, COLOR_3DDKSHADOW},
      {EDGE_RAISED, BF_RECT | BF_SOFT, COLOR_3DHIGHLIGHT, COLOR_3DDKSHADOW, COLOR_3DLIGHT},
      {EDGE_SUNKEN, BF_RECT | BF_FLAT, COLOR_3DSHADOW, COLOR_3DSHADOW, COLOR_3DFACE},
      {EDGE_SUNKEN, BF_RECT | BF_MONO, COLOR_WINDOWFRAME, COLOR_WINDOWFRAME, COLOR_WINDOW},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge | c.flags);
    Canvas canvas(10, 10);
    RECT r{0, 0, 10, 10};
    EXPECT_TRUE(DrawEdge(canvas.dc, &r, c.edge, c.flags | BF_ADJUST));
    EXPECT_EQ(canvas.At(0, 5), COLORREF(GetSysColor(c.outerTopLeft)));
    EXPECT_EQ(canvas.At(9, 5), COLORREF(GetSysColor(c.outerBottomRight)));
    EXPECT_EQ(canvas.At(1, 5), COLORREF(GetSysColor(c.innerTopLeft)));
    EXPECT_EQ(canvas.At(5, 5), kWhite);  // the middle is left alone
    EXPECT_EQ(std::vector<long>({r.left, r.top, r.right, r.bottom}), std::vector<long>({2, 2, 8, 8}));
  }
}

TEST(Gdi, DiagonalEdgesRunToTheCornerTheyNameInTheColourOfThatEnd) {
  struct Case {
    UINT flags;
    POINT start, end;  // the outer ring's first and last pixels
    int colour;        // raised: lit when the line ends at the top, shaded when at the bottom
  };
  const Case cases[] = {
      {BF_DIAGONAL_ENDTOPRIGHT, {0, 9}, {9, 0}, COLOR_3DLIGHT},
      {BF_DIAGONAL_ENDTOPLEFT, {9, 9}, {0, 0}, COLOR_3DLIGHT},
      {BF_DIAGONAL_ENDBOTTOMRIGHT, {0, 0}, {9, 9}, COLOR_3DDKSHADOW},
      {BF_DIAGONAL_ENDBOTTOMLEFT, {9, 0}, {0, 9}, COLOR_3DDKSHADOW},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    Canvas canvas(10, 10);
    RECT r{0, 0, 10, 10};
    EXPECT_TRUE(DrawEdge(canvas.dc, &r, BDR_RAISEDOUTER, c.flags));
    EXPECT_EQ(canvas.At(c.start.x, c.start.y), COLORREF(GetSysColor(c.colour)));
    EXPECT_EQ(canvas.At(c.end.x, c.end.y), COLORREF(GetSysColor(c.colour)));
    const int stepX = c.end.x > c.start.x ? 1 : -1, stepY = c.end.y > c.start.y ? 1 : -1;
    EXPECT_EQ(canvas.At(c.start.x + 4 * stepX, c.start.y + 4 * stepY), COLORREF(GetSysColor(c.colour)));  // on the way
    // Nothing of the rectangle's sides is drawn.
    int drawn = 0;
    for (int x = 0; x < 10; ++x)
      for (int y = 0; y < 10; ++y) drawn += canvas.At(x, y) != kWhite;
    EXPECT_EQ(drawn, 10);
  }
}

TEST(Gdi, FrameControlsPointTheirArrowsAndShowTheirState) {
  // Arrows: a single pixel at the point, the broad base opposite it.
  struct Arrow {
    UINT part;
    bool across;        // runs are columns (left and right arrows)
    bool pointsToStart;  // the point is the first run (up, left)
  };
  const Arrow arrows[] = {{DFCS_SCROLLUP, false, true}, {DFCS_SCROLLDOWN, false, false},
                          {DFCS_SCROLLCOMBOBOX, false, false}, {DFCS_SCROLLLEFT, true, true},
                          {DFCS_SCROLLRIGHT, true, false}};
  for (const Arrow& a : arrows) {
    SCOPED_TRACE(a.part);
    Canvas c(16, 16);
    RECT r{0, 0, 16, 16};
    ASSERT_TRUE(DrawFrameControl(c.dc, &r, DFC_SCROLL, a.part));
    std::vector<int> runs;  // the dark pixels of each row (or column) inside the button's edges
    for (int i = 2; i < 14; ++i) {
      const int n = c.Dark(a.across ? RECT{i, 2, i + 1, 14} : RECT{2, i, 14, i + 1});
      if (n > 0) runs.push_back(n);
    }
    ASSERT_GE(runs.size(), 3u);
    EXPECT_EQ(a.pointsToStart ? runs.front() : runs.back(), 1);
    EXPECT_GT(a.pointsToStart ? runs.back() : runs.front(), 3);
  }
  // Check boxes: empty, ticked, and the indeterminate grey square.
  struct Box {
    UINT state;
    COLORREF middle;
  };
  const Box boxes[] = {{DFCS_BUTTONCHECK, GetSysColor(COLOR_WINDOW)},
                       {DFCS_BUTTONCHECK | DFCS_CHECKED | DFCS_BUTTON3STATE, GetSysColor(COLOR_3DSHADOW)},
                       {DFCS_BUTTONCHECK | DFCS_INACTIVE, GetSysColor(COLOR_3DFACE)}};
  for (const Box& b : boxes) {
    SCOPED_TRACE(b.state);
    Canvas c(13, 13);
    RECT r{0, 0, 13, 13};
    DrawFrameControl(c.dc, &r, DFC_BUTTON, b.state);
    EXPECT_EQ(c.At(6, 6), b.middle);
  }
  Canvas ticked(13, 13);
  RECT r{0, 0, 13, 13};
  DrawFrameControl(ticked.dc, &r, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED);
  EXPECT_GT(ticked.Dark(RECT{2, 2, 11, 11}), 6);
  // The close glyph crosses both diagonals; an adjusted push button leaves its face.
  Canvas close(16, 16);
  r = RECT{0, 0, 16, 16};
  DrawFrameControl(close.dc, &r, DFC_CAPTION, DFCS_CAPTIONCLOSE);
  EXPECT_GT(close.Dark(RECT{4, 4, 7, 7}), 0);
  EXPECT_GT(close.Dark(RECT{9, 4, 12, 7}), 0);
  DrawFrameControl(close.dc, &r, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_ADJUSTRECT);
  EXPECT_EQ(r.left, 2);
  EXPECT_EQ(r.bottom, 14);
  EXPECT_FALSE(DrawFrameControl(close.dc, &r, 99, 0));
}

TEST(Gdi, BlitsCombineStretchAndBlend) {
  Canvas src(4, 4), dst(8, 8);
  const RECT all{0, 0, 4, 4};
  HBRUSH red = CreateSolidBrush(kRed);
  FillRect(src.dc, &all, red);
  SetPixel(src.dc, 0, 0, kBlack);
  BitBlt(dst.dc, 1, 1, 4, 4, src.dc, 0, 0, SRCCOPY);
  EXPECT_EQ(dst.At(1, 1), kBlack);
  EXPECT_EQ(dst.At(4, 4), kRed);
  EXPECT_EQ(dst.At(5, 5), kWhite);
  BitBlt(dst.dc, 1, 1, 4, 4, src.dc, 0, 0, SRCINVERT);  // the same again: xor clears to black
  EXPECT_EQ(dst.At(4, 4), kBlack);
  StretchBlt(dst.dc, 0, 0, 8, 8, src.dc, 0, 0, 4, 4, SRCCOPY);
  EXPECT_EQ(dst.Count(kBlack, RECT{0, 0, 8, 8}), 4);  // the black pixel doubled both ways
  const RECT whole{0, 0, 8, 8};
  FillRect(dst.dc, &whole, HBRUSH(GetStockObject(WHITE_BRUSH)));
  TransparentBlt(dst.dc, 0, 0, 4, 4, src.dc, 0, 0, 4, 4, kRed);
  EXPECT_EQ(dst.Count(kBlack, whole), 1);
  EXPECT_EQ(dst.Count(kRed, whole), 0);
  BLENDFUNCTION half{AC_SRC_OVER, 0, 128, 0};
  AlphaBlend(dst.dc, 4, 4, 4, 4, src.dc, 0, 0, 4, 4, half);
  const COLORREF blended = dst.At(6, 6);
  EXPECT_EQ(GetRValue(blended), 255);
  EXPECT_NEAR(GetGValue(blended), 127, 1);
  EXPECT_FALSE(BitBlt(dst.dc, 0, 0, 1, 1, reinterpret_cast<HDC>(0x1234), 0, 0, SRCCOPY));
  DeleteObject(red);
}

TEST(Gdi, ObjectsAreCheckedAndGuardedWhileSelected) {
  Canvas c(4, 4);
  HBRUSH brush = CreateSolidBrush(kRed);
  HGDIOBJ old = SelectObject(c.dc, brush);
  EXPECT_FALSE(DeleteObject(brush));  // still selected
  SelectObject(c.dc, old);
  EXPECT_TRUE(DeleteObject(brush));
  EXPECT_FALSE(DeleteObject(brush));
  EXPECT_EQ(SelectObject(c.dc, brush), nullptr);
  HDC other = CreateCompatibleDC(nullptr);
  EXPECT_EQ(SelectObject(other, c.bitmap), nullptr);  // a bitmap is in one DC at a time
  DeleteDC(other);
  EXPECT_FALSE(DeleteDC(other));
  EXPECT_EQ(SetPixel(other, 0, 0, kRed), CLR_INVALID);
  BITMAPINFO bad{};
  bad.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 4, 4, 1, 16, BI_RGB, 0, 0, 0, 0, 0};
  EXPECT_EQ(CreateDIBSection(nullptr, &bad, DIB_RGB_COLORS, nullptr, nullptr, 0), nullptr);
  bad.bmiHeader.biBitCount = 32;
  bad.bmiHeader.biWidth = 1 << 20;
  EXPECT_EQ(CreateDIBSection(nullptr, &bad, DIB_RGB_COLORS, nullptr, nullptr, 0), nullptr);
}

// DIB rows in and out of bitmaps: 24-bit rows padded to 4 bytes, either
// direction, a 24-bit section that reports its own depth.
TEST(Gdi, DibRowsInBothDepthsAndDirections) {
  BITMAPINFO info{};
  info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 3, 2, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = reinterpret_cast<void*>(1);
  HBITMAP section = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(section, nullptr);
  EXPECT_EQ(bits, nullptr);  // reached through the row calls only
  BITMAP bm{};
  ASSERT_EQ(GetObjectW(section, sizeof bm, &bm), int(sizeof bm));
  EXPECT_EQ(bm.bmBitsPixel, 24);
  EXPECT_EQ(bm.bmWidthBytes, 12);
  // Bottom-up rows of 9 bytes and 3 bytes of padding.
  const unsigned char rows[24] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0, 11, 12, 13, 14, 15, 16, 17, 18, 19, 0, 0, 0};
  EXPECT_EQ(SetDIBits(nullptr, section, 0, 2, rows, &info, DIB_RGB_COLORS), 2);
  unsigned char back[24];
  std::memset(back, 0xEE, sizeof back);
  EXPECT_EQ(GetDIBits(nullptr, section, 0, 2, back, &info, DIB_RGB_COLORS), 2);
  EXPECT_EQ(std::memcmp(back, rows, sizeof rows), 0);
  // The same picture as top-down 32-bit rows: opaque, the top row first.
  BITMAPINFO top = info;
  top.bmiHeader.biBitCount = 32;
  top.bmiHeader.biHeight = -2;
  uint32_t pixels[6] = {};
  EXPECT_EQ(GetDIBits(nullptr, section, 0, 2, pixels, &top, DIB_RGB_COLORS), 2);
  EXPECT_EQ(pixels[0], 0xFF0D0C0Bu);
  EXPECT_EQ(pixels[5], 0xFF090807u);
  // The header of the bitmap as it stands.
  BITMAPINFO asked{};
  asked.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  EXPECT_EQ(GetDIBits(nullptr, section, 0, 2, nullptr, &asked, DIB_RGB_COLORS), 2);
  EXPECT_EQ(asked.bmiHeader.biBitCount, 24);
  EXPECT_EQ(asked.bmiHeader.biSizeImage, 24u);
  // Another width, or rows beyond the bitmap, are refused.
  BITMAPINFO wide = info;
  wide.bmiHeader.biWidth = 4;
  EXPECT_EQ(SetDIBits(nullptr, section, 0, 2, rows, &wide, DIB_RGB_COLORS), 0);
  EXPECT_EQ(GetDIBits(nullptr, section, 2, 1, back, &info, DIB_RGB_COLORS), 0);
  DeleteObject(section);
}

// A header with a full colour table, as 8-bit DIBs carry it.
struct InfoWithTable {
  BITMAPINFOHEADER header;
  RGBQUAD colours[256];
  BITMAPINFO* Info() { return reinterpret_cast<BITMAPINFO*>(this); }
};

// An 8-bit section keeps its indices and its table: rows of indices go in
// and come out as they are, colours come through the table, and what is
// drawn or written as colours takes the nearest entry in use.
TEST(Gdi, EightBitSectionsKeepTheirIndicesAndTable) {
  InfoWithTable t{};
  t.header = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 3, 2, 1, 8, BI_RGB, 0, 0, 0, 3, 3};
  t.colours[0] = RGBQUAD{0, 0, 255, 0};  // red
  t.colours[1] = RGBQUAD{0, 255, 0, 0};  // green
  t.colours[2] = RGBQUAD{255, 0, 0, 0};  // blue
  t.colours[3] = RGBQUAD{255, 255, 255, 0};  // past the entries in use
  void* bits = reinterpret_cast<void*>(1);
  HBITMAP section = CreateDIBSection(nullptr, t.Info(), DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(section, nullptr);
  EXPECT_EQ(bits, nullptr);
  DIBSECTION ds{};
  ASSERT_EQ(GetObjectW(section, sizeof ds, &ds), int(sizeof ds));
  EXPECT_EQ(ds.dsBm.bmBitsPixel, 8);
  EXPECT_EQ(ds.dsBm.bmWidthBytes, 4);
  EXPECT_EQ(ds.dsBmih.biBitCount, 8);
  EXPECT_EQ(ds.dsBmih.biHeight, 2);
  EXPECT_EQ(ds.dsBmih.biClrUsed, 3u);
  // Bottom-up rows of 3 indices and a byte of padding.
  const unsigned char rows[8] = {0, 1, 2, 0, 2, 2, 1, 0};
  EXPECT_EQ(SetDIBits(nullptr, section, 0, 2, rows, t.Info(), DIB_RGB_COLORS), 2);
  InfoWithTable back{};
  back.header = t.header;
  unsigned char indices[8];
  std::memset(indices, 0xEE, sizeof indices);
  EXPECT_EQ(GetDIBits(nullptr, section, 0, 2, indices, back.Info(), DIB_RGB_COLORS), 2);
  EXPECT_EQ(std::memcmp(indices, rows, sizeof rows), 0);
  EXPECT_EQ(std::memcmp(back.colours, t.colours, 3 * sizeof(RGBQUAD)), 0);
  EXPECT_EQ(back.colours[3].rgbRed, 0) << "entries past those in use are black";
  // The same picture as top-down 32-bit rows: the top row is the last one
  // in memory (blue, blue, green).
  BITMAPINFO top{};
  top.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 3, -2, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  uint32_t pixels[6] = {};
  EXPECT_EQ(GetDIBits(nullptr, section, 0, 2, pixels, &top, DIB_RGB_COLORS), 2);
  EXPECT_EQ((std::vector<uint32_t>(pixels, pixels + 6)),
            (std::vector<uint32_t>{0xFF0000FFu, 0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu}));

  // The table of the selected section, read and changed through a context.
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, section);
  RGBQUAD read[3] = {};
  EXPECT_EQ(GetDIBColorTable(dc, 0, 3, read), 3u);
  EXPECT_EQ(std::memcmp(read, t.colours, sizeof read), 0);
  const RGBQUAD grey{128, 128, 128, 0};
  EXPECT_EQ(SetDIBColorTable(dc, 1, 1, &grey), 1u);
  EXPECT_EQ(GetPixel(dc, 2, 0), RGB(128, 128, 128)) << "index 1 shows the new entry";
  // Drawing takes the nearest entry in use (not the white past them).
  const RECT corner{0, 0, 1, 1};
  HBRUSH nearWhite = CreateSolidBrush(RGB(250, 250, 250));
  FillRect(dc, &corner, nearWhite);
  DeleteObject(nearWhite);
  SelectObject(dc, old);
  EXPECT_EQ(GetDIBits(nullptr, section, 0, 2, indices, back.Info(), DIB_RGB_COLORS), 2);
  EXPECT_EQ(indices[4], 1) << "the top-left pixel became the grey entry";
  EXPECT_EQ(indices[5], 2);
  // Colour rows written into it take their nearest entries.
  BITMAPINFO colours24{};
  colours24.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 3, 2, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  const unsigned char bottom[12] = {250, 10, 10, 10, 10, 240, 120, 130, 140, 0, 0, 0};  // B, G, R
  EXPECT_EQ(SetDIBits(nullptr, section, 0, 1, bottom, &colours24, DIB_RGB_COLORS), 1);
  EXPECT_EQ(GetDIBits(nullptr, section, 0, 2, indices, back.Info(), DIB_RGB_COLORS), 2);
  EXPECT_EQ((std::vector<int>{indices[0], indices[1], indices[2]}), (std::vector<int>{2, 0, 1}));
  DeleteDC(dc);

  // Indices into a colour bitmap give the colours of the header's table;
  // indices are read from 8-bit sections only, and tables set on them only.
  HBITMAP plain = CreateCompatibleBitmap(nullptr, 3, 2);
  EXPECT_EQ(SetDIBits(nullptr, plain, 0, 2, rows, t.Info(), DIB_RGB_COLORS), 2);
  EXPECT_EQ(GetDIBits(nullptr, plain, 0, 2, pixels, &top, DIB_RGB_COLORS), 2);
  EXPECT_EQ(pixels[0] & 0xFFFFFFu, 0x0000FFu);  // blue
  EXPECT_EQ(pixels[3] & 0xFFFFFFu, 0xFF0000u);  // red
  EXPECT_EQ(GetDIBits(nullptr, plain, 0, 2, indices, back.Info(), DIB_RGB_COLORS), 0);
  HDC other = CreateCompatibleDC(nullptr);
  old = SelectObject(other, plain);
  EXPECT_EQ(SetDIBColorTable(other, 0, 1, &grey), 0u);
  SelectObject(other, old);
  DeleteDC(other);
  DeleteObject(plain);
  DeleteObject(section);
  // A table longer than 256 entries is refused.
  t.header.biClrUsed = 257;
  EXPECT_EQ(CreateDIBSection(nullptr, t.Info(), DIB_RGB_COLORS, nullptr, nullptr, 0), nullptr);
}

LRESULT PaintingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    const RECT mark{2, 2, 6, 6};
    FillRect(dc, &mark, HBRUSH(GetStockObject(BLACK_BRUSH)));
    EndPaint(hwnd, &ps);
    return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

class WindowPainting : public ::testing::Test {
 protected:
  void TearDown() override { DestroyAll(); }
};

TEST_F(WindowPainting, PaintingGoesIntoTheWindowsImage) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = &PaintingProc;
  wc.hbrBackground = reinterpret_cast<HBRUSH>(uintptr_t(COLOR_WINDOW + 1));
  wc.lpszClassName = L"TestPainting";
  RegisterClassExW(&wc);
  HWND top = CreateWindowExW(0, L"TestPainting", L"", WS_POPUP | WS_VISIBLE, 0, 0, 40, 40, nullptr, nullptr, nullptr,
                             nullptr);
  HWND child = CreateWindowExW(0, L"TestPainting", L"", WS_CHILD | WS_VISIBLE, 20, 20, 10, 10, top, nullptr, nullptr,
                               nullptr);
  Pump();
  Canvas shot(40, 40);
  HDC screen = GetDC(top);
  BitBlt(shot.dc, 0, 0, 40, 40, screen, 0, 0, SRCCOPY);
  ReleaseDC(top, screen);
  EXPECT_EQ(shot.At(3, 3), kBlack);   // the frame's mark
  EXPECT_EQ(shot.At(10, 10), kWhite); // its background, erased with the class brush
  EXPECT_EQ(shot.At(23, 23), kBlack); // the child's mark, in the child's place
  EXPECT_EQ(shot.Count(kBlack, RECT{0, 0, 40, 40}), 32);
  DestroyWindow(child);
  DestroyWindow(top);
  UnregisterClassW(L"TestPainting", nullptr);
}

}  // namespace
