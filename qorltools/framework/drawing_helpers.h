// Drawing helpers shared by every window of the system: the two interface
// fonts and a font factory, text measuring, a text drawer with a small
// markup of colour and font tags, alpha blending with and without a colour
// key, transparent bitmaps, translucent shading of rectangles and polygons,
// and bitmap resources as premultiplied 32-bit sections.
//
// The markup of DrawEnhancedText (exact, case-sensitive, no attributes):
// "<a>" link font (underlined), "<b>" bold font, "</a>" and "</b>" back to
// the normal font; "<e>" red, "<i>" blue, "<g>" green, "<k>" brown, each
// pushed on a colour stack that any of "</e>", "</i>", "</g>", "</k>" pops
// (never below the starting colour); "<br>" a line break in multi-line
// mode. Anything else, an unknown or unclosed tag included, is text.
#pragma once

#include "platform/mfc/dc.h"
#include "platform/mfc/geometry_types.h"
#include "qorltools/runtime/xstring.h"

class CWnd;

// The shared interface fonts ("MS Shell Dlg", 8 points, normal and bold):
// made once per process, never to be deleted by their users.
CFont* GetNormalFont();
CFont* GetBoldFont();

// Flags of GetFont.
inline constexpr unsigned int QFONT_BOLD = 1;
inline constexpr unsigned int QFONT_UNDERLINE = 4;
// Replaces font with a font of points at the vertical resolution of dc (the
// screen when null); face "MS Shell Dlg" when empty. 1, or 0 when the font
// cannot be made.
int GetFont(CFont& font, unsigned int points, unsigned int flags, CXTString<wchar_t> face, CDC* dc);

// Flags of GetTextLength and DrawEnhancedText.
inline constexpr unsigned int ETEXT_PREFIX = 0x1;         // '&' prefixes are processed
inline constexpr unsigned int ETEXT_MULTILINE = 0x2;      // line feeds, "<br>", wrapping at spaces
inline constexpr unsigned int ETEXT_MEASURE = 0x4;        // measure only
inline constexpr unsigned int ETEXT_NOTABS = 0x8;         // no tab expansion
inline constexpr unsigned int ETEXT_NOWORDBREAK = 0x10;   // no word breaking
inline constexpr unsigned int ETEXT_KEEPTAGS = 0x400;     // GetTextLength: measure the tags too
inline constexpr unsigned int ETEXT_WRAPSEGMENTS = 0x800; // wrap segments that do not fit
inline constexpr unsigned int ETEXT_TOP = 0x1000;         // a single line at y + 1, not centred
inline constexpr unsigned int ETEXT_CLIP = 0x2000;        // clip to the given box

// The size the text needs in wnd's device context with font (the normal
// font when null), the markup removed unless ETEXT_KEEPTAGS; (0, 0) for a
// null window or one without a handle.
CSize GetTextLength(CWnd* wnd, const CXTString<wchar_t>& text, int width, unsigned int flags, CFont* font);
// Draws (or with ETEXT_MEASURE only measures) the marked-up text from
// (x, y) within width; a single line is centred in height (unless height is
// -1). font, when given, is both the normal and the bold font. Answers the
// size drawn: width from x to the widest right edge, height one line for a
// single line, else down to the bottom of the last line; (0, 0) for an
// empty text.
CSize DrawEnhancedText(CDC* dc, const CXTString<wchar_t>& text, int x, int y, int width, int height,
                       unsigned int flags, CFont* font);

// Text centred in rect in textColor on an opaque background of backColor.
void DrawCenteredText(CDC* dc, const CXTString<wchar_t>& text, const CRect& rect, COLORREF textColor,
                      COLORREF backColor, CFont* font);
void DrawCenteredText(CWnd* wnd, const CXTString<wchar_t>& text, const CRect& rect, COLORREF textColor,
                      COLORREF backColor, CFont* font);

// Sides of PositionTextAroundRect.
inline constexpr int TEXTSIDE_RIGHT = 0;
inline constexpr int TEXTSIDE_LEFT = 1;
inline constexpr int TEXTSIDE_TOP = 2;
inline constexpr int TEXTSIDE_BOTTOM = 3;
// The rectangle of a text of size placed beside rect on side, margin away
// from it (margin.cx across, margin.cy along), centred along that side.
CRect PositionTextAroundRect(const CXTString<wchar_t>& text, const CRect& rect, CSize& size, int side,
                             const CSize& margin);

// Blends the source (stretched to w x h) over the destination with a
// constant alpha 0..255: each of blue, green and red becomes
// (alpha * src + (255 - alpha) * dst) / 255, rounded. Non-zero on success.
int AlphaBlendU(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, int alpha);
// The same, with source pixels of the key colour leaving the destination
// unchanged. Always 1.
int AlphaBlendCK(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, int alpha,
                 COLORREF key);
// Copies the source (stretched) except the pixels of the key colour.
int TransparentBltU(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, unsigned int key);

// Draws the whole bitmap at (x, y) stretched to w x h (-1 keeps its width or
// height): with perPixelAlpha by the bitmap's own alpha (32 bits) and the
// constant opacity; otherwise the key colour is left out, blended with
// opacity unless it is exactly 1.
void DrawTransparentCBitmap(CDC* dc, CBitmap& bitmap, int x, int y, COLORREF key, float opacity = 1.0f,
                            int w = -1, int h = -1, int perPixelAlpha = 0);
void DrawTransparentCBitmap(CWnd* wnd, CBitmap& bitmap, int x, int y, COLORREF key, float opacity = 1.0f,
                            int w = -1, int h = -1, int perPixelAlpha = 0);

// A device handle with the framework object it belongs to (either may be
// null), which the shading functions draw through.
class CCustomDC {
 public:
  CCustomDC() = default;
  explicit CCustomDC(CDC* dc) : m_hDC(dc != nullptr ? dc->GetSafeHdc() : nullptr), m_pDC(dc) {}
  explicit CCustomDC(HDC dc) : m_hDC(dc) {}
  HDC GetSafeHdc() const { return m_hDC; }
  CDC* GetDC() const { return m_pDC; }

 private:
  HDC m_hDC = nullptr;
  CDC* m_pDC = nullptr;
};

// Fills the polygon (logical coordinates of the device context, alternate
// fill) with color at alpha 0..255 and smoothed edges. Non-zero on success.
// The brush, when given, supplies the colour instead.
int ShadeRgn(CDC* dc, POINT* points, int count, COLORREF color, unsigned char alpha, CBrush* brush = nullptr);
int ShadeRgn(CCustomDC* dc, POINT* points, int count, COLORREF color, unsigned char alpha);
int ShadeRect(CDC* dc, const CRect& rect, COLORREF color, unsigned char alpha, CBrush* brush = nullptr);
int ShadeRect(CCustomDC* dc, const CRect& rect, COLORREF color, unsigned char alpha);

// The bitmap resource id of module (or an existing bitmap) as a 32-bit
// section with premultiplied alpha; false, bitmap unchanged, when the
// resource is missing or its bits cannot be read.
bool LoadDIBBitmap(CBitmap& bitmap, HINSTANCE module, unsigned int id);
bool ConvertDIBBitmap(CBitmap& dst, const CBitmap& src);
