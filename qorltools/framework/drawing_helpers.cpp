/*
 * Draws and measures text with small inline tags, and blends bitmaps and shaded polygons by
 * working on their pixels in memory. DrawEnhancedText cuts its text into segments at tags and, for
 * multi-line text, at line breaks and spaces; a painter object measures, wraps and draws each
 * segment while keeping the current font and colour. The blending helpers copy the destination
 * into a 32-bit section, mix the new colour in there and copy the result back. LoadDIBBitmap
 * multiplies a resource bitmap's colours by its alpha, the form that the per-pixel path of
 * DrawTransparentCBitmap needs for 32-bit bitmaps.
 */
#include "qorltools/framework/drawing_helpers.h"

#include <algorithm>
#include <cstdint>
#include <cwctype>
#include <mutex>
#include <vector>

#include "platform/mfc/wnd.h"
#include "qorltools/runtime/string_utils.h"

namespace {

constexpr wchar_t kInterfaceFace[] = L"MS Shell Dlg";

// Half the denominator is added away from zero before dividing, so the result is rounded and not
// cut off. The product is 64 bits wide to keep large values from overflowing.
int MulDivRound(int value, int numerator, int denominator) {
  const long long product = static_cast<long long>(value) * numerator;
  return static_cast<int>((product + (product >= 0 ? denominator / 2 : -denominator / 2)) / denominator);
}

// Falls back to 96 when there is no screen context or it reports nothing usable, so font heights
// never come out as 0 for want of a resolution.
int ScreenPixelsPerInch() {
  HDC screen = GetDC(nullptr);
  const int dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
  if (screen != nullptr) ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : 96;
}

HFONT MakeFont(unsigned points, int dpi, LONG weight, bool underline, const wchar_t* face) {
  LOGFONTW lf{};
  // A negative height asks GDI for the character height without internal leading, which is what a
  // point size means. 8 points at 96 dpi is 768 / 72, rounded to 11, so the height is -11.
  lf.lfHeight = -MulDivRound(static_cast<int>(points), dpi, 72);
  lf.lfWeight = weight;
  lf.lfUnderline = underline ? 1 : 0;
  lf.lfCharSet = 1;  // DEFAULT_CHARSET
  lf.lfPitchAndFamily = 0;  // DEFAULT_PITCH
  // The face field holds 32 characters; copying at most 31 leaves the zero from the initialisation
  // as the terminator.
  const size_t n = std::min<size_t>(wcslen(face), 31);
  std::copy(face, face + n, lf.lfFaceName);
  return CreateFontIndirectW(&lf);
}

struct SharedFonts {
  CFont normal, bold;
};

// The fonts are made on first use, at the screen resolution of that moment, and the static
// initialiser runs once even with several threads. GetNormalFont and GetBoldFont hand out these
// shared objects, so callers must not delete them.
SharedFonts& Fonts() {
  static SharedFonts* fonts = [] {
    auto* f = new SharedFonts;  // kept for the life of the process
    const int dpi = ScreenPixelsPerInch();
    f->normal.Attach(MakeFont(8, dpi, FW_NORMAL, false, kInterfaceFace));
    f->bold.Attach(MakeFont(8, dpi, FW_BOLD, false, kInterfaceFace));
    return f;
  }();
  return *fonts;
}

// The draw-text format of the flags shared by the measuring and drawing calls.
UINT TextFormat(unsigned flags) {
  // Three of the flags switch a feature off, so with no flags set an ampersand is plain text, tabs
  // are expanded and words may wrap.
  UINT f = 0;
  if ((flags & ETEXT_PREFIX) == 0) f |= DT_NOPREFIX;
  if ((flags & ETEXT_NOTABS) == 0) f |= DT_EXPANDTABS;
  if ((flags & ETEXT_NOWORDBREAK) == 0) f |= DT_WORDBREAK;
  return f;
}

// The format that measures text drawn with format. A single line does not
// break, and the window layer keeps the width of a word-breaking measure, so
// a single line is measured without word breaks to get its own width.
UINT MeasureFormat(UINT format) {
  if ((format & DT_SINGLELINE) != 0) format &= ~DT_WORDBREAK;
  return format | DT_CALCRECT;
}

// A 32-bit top-down section of w x h pixels and its bits.
struct Section {
  HBITMAP bitmap = nullptr;
  uint32_t* bits = nullptr;
  HDC dc = nullptr;
  HGDIOBJ old = nullptr;

  // Any step may fail and leave the later members null, so callers must test ok() before using
  // bits or dc.
  Section(int w, int h) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    // A negative height puts the top row first. With 32-bit pixels the rows have no padding, so
    // pixel (x, y) is bits[y * w + x] and the whole image can be walked as one array.
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* p = nullptr;
    bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &p, nullptr, 0);
    bits = static_cast<uint32_t*>(p);
    if (bitmap == nullptr) return;
    dc = CreateCompatibleDC(nullptr);
    if (dc != nullptr) old = SelectObject(dc, bitmap);
  }
  ~Section() {
    if (dc != nullptr) {
      // GDI does not delete a bitmap that is still selected, so the old one goes back in before
      // the context and the bitmap are deleted.
      SelectObject(dc, old);
      DeleteDC(dc);
    }
    if (bitmap != nullptr) DeleteObject(bitmap);
  }
  Section(const Section&) = delete;
  Section& operator=(const Section&) = delete;
  bool ok() const { return bits != nullptr && dc != nullptr; }
};

uint32_t Rgb(uint32_t pixel) { return pixel & 0xFFFFFF; }

// The pixel of a section (B, G, R bytes) of a COLORREF (R, G, B bytes).
uint32_t PixelOf(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }

// Mixes each colour byte as (alpha * s + (255 - alpha) * d + 127) / 255 and keeps the
// destination's top byte. With alpha 128, s 255 and d 0 the result is 128; alpha 0 gives d and
// alpha 255 gives s exactly.
uint32_t BlendPixel(uint32_t src, uint32_t dst, uint32_t alpha) {
  uint32_t out = dst & 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8) {
    const uint32_t s = (src >> shift) & 0xFF, d = (dst >> shift) & 0xFF;
    out |= ((alpha * s + (255 - alpha) * d + 127) / 255) << shift;
  }
  return out;
}

// The blend of AlphaBlendU and AlphaBlendCK; keyed with a key colour.
int BlendInto(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, int alpha,
              const COLORREF* key) {
  if (dst == nullptr || src == nullptr || w <= 0 || h <= 0) return 0;
  Section from(w, h), to(w, h);
  if (!from.ok() || !to.ok()) return 0;
  // COLORONCOLOR drops or repeats pixels when stretching and does not average them. An averaged
  // edge would hold colours that no longer equal the key and would show as a fringe.
  SetStretchBltMode(from.dc, COLORONCOLOR);
  if (!StretchBlt(from.dc, 0, 0, w, h, src, sx, sy, sw, sh, SRCCOPY)) return 0;
  if (!BitBlt(to.dc, 0, 0, w, h, dst, x, y, SRCCOPY)) return 0;
  const uint32_t a = static_cast<uint32_t>(std::clamp(alpha, 0, 255));
  const uint32_t keyPixel = key != nullptr ? PixelOf(*key) : 0;
  const size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
  for (size_t i = 0; i < count; ++i) {
    // Key pixels are skipped, which leaves the copied destination pixel in place. The top byte is
    // masked off first, because a COLORREF key has no alpha to compare with.
    if (key != nullptr && Rgb(from.bits[i]) == keyPixel) continue;
    to.bits[i] = BlendPixel(from.bits[i], to.bits[i], a);
  }
  return BitBlt(dst, x, y, w, h, to.dc, 0, 0, SRCCOPY) ? 1 : 0;
}

}  // namespace

CFont* GetNormalFont() { return &Fonts().normal; }
CFont* GetBoldFont() { return &Fonts().bold; }

int GetFont(CFont& font, unsigned int points, unsigned int flags, CXTString<wchar_t> face, CDC* dc) {
  // The old font is dropped first, so on failure the caller is left with an empty font object and
  // a result of 0.
  font.DeleteObject();
  const int dpi = dc != nullptr && dc->GetSafeHdc() != nullptr ? dc->GetDeviceCaps(LOGPIXELSY) : ScreenPixelsPerInch();
  HFONT made = MakeFont(points, dpi > 0 ? dpi : 96, (flags & QFONT_BOLD) != 0 ? FW_BOLD : FW_NORMAL,
                        (flags & QFONT_UNDERLINE) != 0, face.IsEmpty() ? kInterfaceFace : static_cast<const wchar_t*>(face));
  return made != nullptr && font.Attach(made) ? 1 : 0;
}

CSize GetTextLength(CWnd* wnd, const CXTString<wchar_t>& text, int width, unsigned int flags, CFont* font) {
  if (wnd == nullptr || wnd->m_hWnd == nullptr) return CSize();
  CClientDC dc(wnd);
  if (dc.GetSafeHdc() == nullptr) return CSize();
  HGDIOBJ old = dc.SelectObject((font != nullptr ? font : GetNormalFont())->GetSafeHandle());
  // Tags are removed before measuring, so they add no width unless the caller asks to keep them.
  const CXTString<wchar_t> measured = (flags & ETEXT_KEEPTAGS) != 0 ? text : CleanEnhancedText(text);
  CRect r(0, 0, (flags & ETEXT_MULTILINE) != 0 ? width : 10, 10);
  UINT format = TextFormat(flags);
  // The single-line flag also makes MeasureFormat drop word breaking, so the starting width of 10
  // does not limit the result.
  if ((flags & ETEXT_MULTILINE) == 0) format |= DT_SINGLELINE;
  dc.DrawText(measured, measured.GetLength(), &r, MeasureFormat(format));
  dc.SelectObject(old);
  return r.Size();
}

namespace {

enum class Tag { None, Link, Bold, EndFont, Red, Blue, Green, Brown, EndColour, Break };

struct TagText {
  const wchar_t* text;
  int length;
  Tag tag;
};

// Matching is exact and in lower case, so any other bracketed text is drawn as it stands. No entry
// is a prefix of another, so the order does not matter. The closing tags share one meaning per
// group: any of the colour closers ends the latest colour.
constexpr TagText kTags[] = {
    {L"<a>", 3, Tag::Link},       {L"</a>", 4, Tag::EndFont},   {L"<b>", 3, Tag::Bold},
    {L"</b>", 4, Tag::EndFont},   {L"<e>", 3, Tag::Red},        {L"<i>", 3, Tag::Blue},
    {L"<g>", 3, Tag::Green},      {L"<k>", 3, Tag::Brown},      {L"</e>", 4, Tag::EndColour},
    {L"</i>", 4, Tag::EndColour}, {L"</g>", 4, Tag::EndColour}, {L"</k>", 4, Tag::EndColour},
    {L"<br>", 4, Tag::Break},
};

// The tag that starts at text[i], never reading past n.
const TagText* TagAt(const wchar_t* text, int i, int n) {
  if (text[i] != L'<') return nullptr;
  for (const TagText& t : kTags)
    if (n - i >= t.length && std::equal(t.text, t.text + t.length, text + i)) return &t;
  return nullptr;
}

// The drawing state of one DrawEnhancedText call.
class MarkupPainter {
 public:
  // A font given by the caller serves as both normal and bold, so a bold tag then changes nothing
  // visible. The colour list starts with the context's current text colour, which stays at the
  // bottom for unmatched closing tags to fall back on.
  MarkupPainter(CDC* dc, int x, int width, unsigned flags, CFont* font)
      : dc_(dc), x_(x), width_(width), flags_(flags), format_(TextFormat(flags) | DT_SINGLELINE),
        normal_(font != nullptr ? font : GetNormalFont()), bold_(font != nullptr ? font : GetBoldFont()) {
    colours_.reserve(5);
    fonts_.reserve(5);
    colours_.push_back(GetTextColor(dc->GetSafeHdc()));
    old_ = dc->SelectObject(normal_->GetSafeHandle());
    MeasureLine();
  }
  ~MarkupPainter() {
    // The original font must be selected again before the link font is deleted, because GDI does
    // not delete a selected font.
    dc_->SelectObject(old_);
    if (link_ != nullptr) DeleteObject(link_);
  }
  MarkupPainter(const MarkupPainter&) = delete;
  MarkupPainter& operator=(const MarkupPainter&) = delete;

  int lineHeight() const { return lineHeight_; }
  bool wrapping() const { return (flags_ & (ETEXT_MULTILINE | ETEXT_WRAPSEGMENTS)) != 0; }

  // Draws one segment from the current position; lineStart: it opens a line.
  void Segment(const wchar_t* s, int n, CRect& cur, bool& lineStart, int& widest) {
    // Blanks that would open a line are dropped, so a wrapped or broken line starts flush at the
    // left edge.
    if (lineStart)
      while (n > 0 && std::iswspace(static_cast<wint_t>(*s))) ++s, --n;
    if (n <= 0) return;
    int measured = n;
    const bool trailingSpace = wrapping() && s[n - 1] == L' ';
    // The trailing space is left out of the wrap test. With a width of 100, a word ending at 98
    // stays on the line even if its 4-pixel space would reach 102.
    if (trailingSpace) --measured;
    int right = Measure(s, measured, cur);
    // A segment that opens a line is never moved, however wide it is; moving it would only leave
    // an empty line. After a wrap it is measured again, because its right edge depends on where it
    // starts.
    if (wrapping() && !lineStart && right - x_ > width_) {
      NewLine(cur);
      right = Measure(s, measured, cur);
    }
    // When only measuring, the drawing is skipped but the position and widest edge still advance,
    // so both modes report the same size.
    if ((flags_ & ETEXT_MEASURE) == 0) {
      CRect box(cur.left, cur.top, std::max(right, int(cur.left)) + (trailingSpace ? spaceWidth_ : 0), cur.bottom);
      dc_->DrawText(s, n, &box, format_);
    }
    if (trailingSpace) right += spaceWidth_;
    widest = std::max(widest, right);
    cur.left = right;
    lineStart = false;
  }

  void NewLine(CRect& cur) const {
    cur.top += lineHeight_;
    cur.bottom += lineHeight_;
    cur.left = x_;
  }

  void Apply(Tag tag) {
    switch (tag) {
      case Tag::Link:
        // The link font is made on the first link tag and reused for later ones. It uses the
        // interface face at 8 points whatever font the caller gave.
        if (link_ == nullptr)
          link_ = MakeFont(8, ScreenPixelsPerInch(), FW_NORMAL, true, kInterfaceFace);
        PushFont(link_);
        break;
      case Tag::Bold: PushFont(bold_->GetSafeHandle()); break;
      case Tag::EndFont:
        if (!fonts_.empty()) fonts_.pop_back();
        dc_->SelectObject(normal_->GetSafeHandle());
        MeasureLine();
        break;
      case Tag::Red: PushColour(RGB(255, 0, 0)); break;
      case Tag::Blue: PushColour(RGB(0, 0, 255)); break;
      case Tag::Green: PushColour(RGB(0, 128, 0)); break;
      case Tag::Brown: PushColour(RGB(128, 64, 64)); break;
      case Tag::EndColour:
        // The last entry is kept, so a closing tag without an opening one returns to the starting
        // colour and back() always has an element.
        if (colours_.size() > 1) colours_.pop_back();
        dc_->SetTextColor(colours_.back());
        break;
      case Tag::Break:
      case Tag::None: break;
    }
  }

 private:
  int Measure(const wchar_t* s, int n, const CRect& cur) {
    CRect m(cur.left, cur.top, cur.left + 5 * std::max(width_, 1), cur.bottom);
    dc_->DrawText(s, n, &m, MeasureFormat(format_));
    return m.right;
  }
  void MeasureLine() {
    // The size of one space gives the line height and the width added for trailing spaces, so it
    // is measured again after every font change.
    CRect m(0, 0, 100, 10);
    dc_->DrawText(L" ", 1, &m, MeasureFormat(format_));
    lineHeight_ = m.Height();
    spaceWidth_ = m.Width();
  }
  void PushFont(HGDIOBJ font) {
    fonts_.push_back(dc_->SelectObject(font));
    MeasureLine();
  }
  void PushColour(COLORREF c) {
    colours_.push_back(c);
    dc_->SetTextColor(c);
  }

  CDC* dc_;
  int x_, width_;
  unsigned flags_;
  UINT format_;
  CFont* normal_;
  CFont* bold_;
  HGDIOBJ old_ = nullptr;
  HFONT link_ = nullptr;
  std::vector<COLORREF> colours_;
  std::vector<HGDIOBJ> fonts_;
  int lineHeight_ = 0, spaceWidth_ = 0;
};

}  // namespace

CSize DrawEnhancedText(CDC* dc, const CXTString<wchar_t>& text, int x, int y, int width, int height,
                       unsigned int flags, CFont* font) {
  if (text.IsEmpty() || dc == nullptr || dc->GetSafeHdc() == nullptr) return CSize();
  int saved = 0;
  if ((flags & ETEXT_CLIP) != 0) {
    saved = dc->SaveDC();
    const CRect clip(x, y, x + width, y + height);
    dc->IntersectClipRect(&clip);
  }
  dc->SetBkMode(TRANSPARENT);
  CSize result;
  {
    // The painter lives in its own block so that it puts the old font back before RestoreDC runs.
    MarkupPainter painter(dc, x, width, flags, font);
    const int k = painter.lineHeight();
    const bool multiline = (flags & ETEXT_MULTILINE) != 0;
    const bool single = height != -1 && !multiline;
    CRect cur(x, y, x + 5 * width, y + k);
    if (single) {
      // A single line is centred in the given height: with y 0, height 30 and a line of 13 the top
      // is 8 and the bottom 21. A height of -1 skips this and draws from y.
      cur.top = (flags & ETEXT_TOP) != 0 ? y + 1 : y + (height - k) / 2;
      cur.bottom = cur.top + k;
    }
    const wchar_t* s = text;
    const int n = text.GetLength();
    int widest = x;
    bool lineStart = true;
    int pos = 0;
    // Each pass draws the text before the next stop and then handles the stop itself. In
    // multi-line mode "Red <b>hat</b>" gives "Red ", then an empty segment that applies the bold
    // tag, then "hat", whose closing tag is applied after it is drawn. A pass always moves on,
    // because a stop takes either a character or a whole tag.
    while (pos < n) {
      int end = pos;
      int skip = 0;
      bool lineBreak = false;
      const TagText* tag = nullptr;
      for (; end < n; ++end) {
        tag = TagAt(s, end, n);
        if (tag != nullptr) {
          skip = tag->length;
          // In single-line text a break tag is still consumed, so it is neither drawn nor acted
          // on.
          lineBreak = multiline && tag->tag == Tag::Break;
          break;
        }
        if (!multiline) continue;
        if (s[end] == L'\n') {
          skip = 1;
          lineBreak = true;
          break;
        }
        if (s[end] == L' ' && (flags & ETEXT_NOWORDBREAK) == 0) {
          ++end;  // the segment keeps its space
          break;
        }
      }
      painter.Segment(s + pos, end - pos, cur, lineStart, widest);
      if (lineBreak) {
        painter.NewLine(cur);
        lineStart = true;
      }
      if (tag != nullptr) {
        painter.Apply(tag->tag);
        // A font tag changes the height of the lines that follow.
        cur.bottom = cur.top + painter.lineHeight();
      }
      pos = end + skip;
    }
    // The multi-line height runs to the bottom of the last line, including an empty one opened by
    // a final break: text, one break and 13-pixel lines give 26.
    result = CSize(widest - x, multiline ? int(cur.bottom) - y : painter.lineHeight());
  }
  if (saved != 0) dc->RestoreDC(saved);
  return result;
}

void DrawCenteredText(CDC* dc, const CXTString<wchar_t>& text, const CRect& rect, COLORREF textColor,
                      COLORREF backColor, CFont* font) {
  if (dc == nullptr || dc->GetSafeHdc() == nullptr) return;
  HDC h = dc->GetSafeHdc();
  HGDIOBJ old = SelectObject(h, (font != nullptr ? font : GetNormalFont())->GetSafeHandle());
  SIZE size{0, 0};
  GetTextExtentPoint32W(h, text, text.GetLength(), &size);
  const COLORREF oldText = SetTextColor(h, textColor);
  const COLORREF oldBack = SetBkColor(h, backColor);
  const int oldMode = SetBkMode(h, OPAQUE);
  // A text 40 wide in a rectangle 100 wide starts 30 from its left. A wider text gets a negative
  // offset and sticks out on both sides. The opaque mode fills only the text's own cell with the
  // back colour, not the whole rectangle.
  TextOutW(h, rect.left + (rect.Width() - size.cx) / 2, rect.top + (rect.Height() - size.cy) / 2, text,
           text.GetLength());
  SetBkMode(h, oldMode);
  SetBkColor(h, oldBack);
  SetTextColor(h, oldText);
  SelectObject(h, old);
}

void DrawCenteredText(CWnd* wnd, const CXTString<wchar_t>& text, const CRect& rect, COLORREF textColor,
                      COLORREF backColor, CFont* font) {
  if (wnd == nullptr || wnd->m_hWnd == nullptr) return;
  CClientDC dc(wnd);
  DrawCenteredText(&dc, text, rect, textColor, backColor, font);
}

// The text is centred along the chosen side and moved away from it by the margin; the other margin
// component shifts it right or down. On the left of a rectangle starting at 100, a size of 40 and
// margin of 4 give 56. An unknown side counts as the right.
CRect PositionTextAroundRect(const CXTString<wchar_t>&, const CRect& rect, CSize& size, int side,
                             const CSize& margin) {
  const int midX = rect.left + (rect.Width() - size.cx) / 2;
  const int midY = rect.top + (rect.Height() - size.cy) / 2;
  switch (side) {
    case TEXTSIDE_LEFT: return CRect(CPoint(rect.left - margin.cx - size.cx, midY + margin.cy), size);
    case TEXTSIDE_TOP: return CRect(CPoint(midX + margin.cx, rect.top - margin.cy - size.cy), size);
    case TEXTSIDE_BOTTOM: return CRect(CPoint(midX + margin.cx, rect.bottom + margin.cy), size);
    default: return CRect(CPoint(rect.right + margin.cx, midY + margin.cy), size);
  }
}

int AlphaBlendU(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, int alpha) {
  return BlendInto(dst, x, y, w, h, src, sx, sy, sw, sh, alpha, nullptr);
}

int AlphaBlendCK(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, int alpha,
                 COLORREF key) {
  BlendInto(dst, x, y, w, h, src, sx, sy, sw, sh, alpha, &key);
  return 1;
}

int TransparentBltU(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, unsigned int key) {
  return TransparentBlt(dst, x, y, w, h, src, sx, sy, sw, sh, key) ? 1 : 0;
}

void DrawTransparentCBitmap(CDC* dc, CBitmap& bitmap, int x, int y, COLORREF key, float opacity, int w, int h,
                            int perPixelAlpha) {
  BITMAP info{};
  if (dc == nullptr || dc->GetSafeHdc() == nullptr || bitmap.GetSafeHandle() == nullptr || bitmap.GetBitmap(&info) == 0 ||
      info.bmWidth <= 0 || info.bmHeight <= 0)
    return;
  if (w == -1) w = info.bmWidth;
  if (h == -1) h = info.bmHeight;
  HDC memory = CreateCompatibleDC(dc->GetSafeHdc());
  if (memory == nullptr) return;
  HGDIOBJ old = SelectObject(memory, bitmap.GetSafeHandle());
  // The half rounds to the nearest step, so an opacity of 0.5 gives 128; values outside 0 to 1 are
  // clamped.
  const int alpha = std::clamp(static_cast<int>(opacity * 255.0f + 0.5f), 0, 255);
  if (perPixelAlpha != 0) {
    const BLENDFUNCTION blend{AC_SRC_OVER, 0, static_cast<BYTE>(alpha),
                              static_cast<BYTE>(info.bmBitsPixel == 32 ? AC_SRC_ALPHA : 0)};
    AlphaBlend(dc->GetSafeHdc(), x, y, w, h, memory, 0, 0, info.bmWidth, info.bmHeight, blend);
  } else if (opacity == 1.0f) {
    TransparentBltU(dc->GetSafeHdc(), x, y, w, h, memory, 0, 0, info.bmWidth, info.bmHeight, key);
  } else {
    AlphaBlendCK(dc->GetSafeHdc(), x, y, w, h, memory, 0, 0, info.bmWidth, info.bmHeight, alpha, key);
  }
  SelectObject(memory, old);
  DeleteDC(memory);
}

void DrawTransparentCBitmap(CWnd* wnd, CBitmap& bitmap, int x, int y, COLORREF key, float opacity, int w, int h,
                            int perPixelAlpha) {
  if (wnd == nullptr || wnd->m_hWnd == nullptr) return;
  CClientDC dc(wnd);
  DrawTransparentCBitmap(&dc, bitmap, x, y, key, opacity, w, h, perPixelAlpha);
}

namespace {

int Shade(HDC dc, const POINT* points, int count, COLORREF color, unsigned char alpha) {
  if (dc == nullptr || points == nullptr || count < 3) return 0;
  RECT box{points[0].x, points[0].y, points[0].x, points[0].y};
  for (int i = 1; i < count; ++i) {
    box.left = std::min(box.left, points[i].x);
    box.top = std::min(box.top, points[i].y);
    box.right = std::max(box.right, points[i].x);
    box.bottom = std::max(box.bottom, points[i].y);
  }
  // The corners are inclusive, hence the added 1: points from 10 to 19 need 10 pixels.
  const int w = box.right - box.left + 1, h = box.bottom - box.top + 1;
  // The limit of 2^26 pixels, such as 8192 by 8192, bounds the two 4-byte-per-pixel sections made
  // next, each at most 256 MiB.
  if (w <= 0 || h <= 0 || static_cast<long long>(w) * h > (1LL << 26)) return 0;
  // The polygon's coverage, smoothed, in a mask of its bounding box.
  Section mask(w, h), area(w, h);
  if (!mask.ok() || !area.ok()) return 0;
  // The points are moved into the mask's coordinates in a copy, so the caller's array stays
  // unchanged.
  std::vector<POINT> local(points, points + count);
  for (POINT& p : local) p.x -= box.left, p.y -= box.top;
  HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
  HGDIOBJ oldBrush = SelectObject(mask.dc, white);
  // The null pen keeps an outline from widening the covered area.
  HGDIOBJ oldPen = SelectObject(mask.dc, GetStockObject(NULL_PEN));
  PolygonSmooth(mask.dc, local.data(), count);
  SelectObject(mask.dc, oldPen);
  SelectObject(mask.dc, oldBrush);
  DeleteObject(white);
  if (!BitBlt(area.dc, 0, 0, w, h, dc, box.left, box.top, SRCCOPY)) return 0;
  const uint32_t pixel = PixelOf(color);
  const size_t total = static_cast<size_t>(w) * static_cast<size_t>(h);
  for (size_t i = 0; i < total; ++i) {
    // White has equal colour bytes, so the lowest byte alone tells how much of the pixel is
    // covered.
    const uint32_t coverage = mask.bits[i] & 0xFF;
    if (coverage == 0) continue;
    // Edge pixels get a share of the opacity: alpha 128 with coverage 128 gives 64, while full
    // coverage keeps 128.
    area.bits[i] = BlendPixel(pixel, area.bits[i], (alpha * coverage + 127) / 255);
  }
  return BitBlt(dc, box.left, box.top, w, h, area.dc, 0, 0, SRCCOPY) ? 1 : 0;
}

// The corners go round the edge in order; swapping two neighbours would make a crossed shape
// instead of a rectangle. The array is returned so the call fits inside an argument list.
POINT* Corners(const CRect& r, POINT (&p)[4]) {
  p[0] = {r.left, r.top};
  p[1] = {r.left, r.bottom};
  p[2] = {r.right, r.bottom};
  p[3] = {r.right, r.top};
  return p;
}

}  // namespace

int ShadeRgn(CDC* dc, POINT* points, int count, COLORREF color, unsigned char alpha, CBrush* brush) {
  if (dc == nullptr) return 0;
  LOGBRUSH lb{};
  // A solid brush overrides the colour argument. For a null, patterned or hatched brush the
  // argument is used.
  if (brush != nullptr && brush->GetSafeHandle() != nullptr && brush->GetObject(sizeof(lb), &lb) != 0 &&
      lb.lbStyle == BS_SOLID)
    color = lb.lbColor;
  return Shade(dc->GetSafeHdc(), points, count, color, alpha);
}

int ShadeRgn(CCustomDC* dc, POINT* points, int count, COLORREF color, unsigned char alpha) {
  return dc != nullptr ? Shade(dc->GetSafeHdc(), points, count, color, alpha) : 0;
}

int ShadeRect(CDC* dc, const CRect& rect, COLORREF color, unsigned char alpha, CBrush* brush) {
  POINT p[4];
  return ShadeRgn(dc, Corners(rect, p), 4, color, alpha, brush);
}

int ShadeRect(CCustomDC* dc, const CRect& rect, COLORREF color, unsigned char alpha) {
  POINT p[4];
  return ShadeRgn(dc, Corners(rect, p), 4, color, alpha);
}

// Copies src into a new 32-bit top-down section with premultiplied colours. dst is touched only on
// success and then owns the section; src is left as it was.
bool ConvertDIBBitmap(CBitmap& dst, const CBitmap& src) {
  BITMAP info{};
  if (src.GetSafeHandle() == nullptr || src.GetBitmap(&info) == 0 || info.bmWidth <= 0 || info.bmHeight <= 0)
    return false;
  BITMAPINFO header{};
  header.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  header.bmiHeader.biWidth = info.bmWidth;
  header.bmiHeader.biHeight = -info.bmHeight;
  header.bmiHeader.biPlanes = 1;
  header.bmiHeader.biBitCount = 32;
  header.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP section = CreateDIBSection(nullptr, &header, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (section == nullptr) return false;
  if (GetDIBits(nullptr, static_cast<HBITMAP>(src.GetSafeHandle()), 0, UINT(info.bmHeight), bits, &header,
                DIB_RGB_COLORS) != info.bmHeight) {
    DeleteObject(section);
    return false;
  }
  auto* p = static_cast<uint32_t*>(bits);
  const size_t total = static_cast<size_t>(info.bmWidth) * static_cast<size_t>(info.bmHeight);
  for (size_t i = 0; i < total; ++i) {
    const uint32_t a = p[i] >> 24;
    uint32_t out = p[i] & 0xFF000000u;
    // A colour byte of 200 with alpha 128 becomes 100; alpha 0 turns the colour black and alpha
    // 255 leaves it unchanged.
    for (int shift = 0; shift < 24; shift += 8) out |= ((((p[i] >> shift) & 0xFF) * a) / 255) << shift;
    p[i] = out;
  }
  dst.Attach(section);
  return true;
}

bool LoadDIBBitmap(CBitmap& bitmap, HINSTANCE module, unsigned int id) {
  // LoadBitmap looks in the current resource module, so the module is switched for this one call
  // and put back before the result is tested, whether or not the bitmap was found.
  const HINSTANCE previous = AfxGetResourceHandle();
  AfxSetResourceHandle(module);
  CBitmap loaded;
  const BOOL found = loaded.LoadBitmap(id);
  AfxSetResourceHandle(previous);
  // The loaded bitmap is only a source for the conversion and is released on return. When it is
  // not found, the caller's bitmap is not touched.
  return found && ConvertDIBBitmap(bitmap, loaded);
}
