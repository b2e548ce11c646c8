// The drawing interface over cairo image surfaces.
#include "platform/win32/gdi.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/win32/kernel.h"
#include "platform/win32/message_queue.h"
#include "platform/win32/window_internal.h"
#include "platform/win32/window_position.h"
#include "platform/win32/unicode_units.h"
#include "platform/win32/window_tree.h"

using namespace kwin;

namespace {

enum class Kind { Pen, Brush, Font, Bitmap, Region };

// One loaded font file, kept in gFaces for the life of the process: the cairo face draws through
// the FreeType face, so ft must outlive it, and nothing here frees either.
struct FontFace {
  cairo_font_face_t* face = nullptr;
  FT_Face ft = nullptr;
};

// One record for all kinds, where kind decides which fields mean anything. gObjects owns each
// record, so erasing its entry runs the destructor, which frees the scaled font and the surface.
// Callers hold handles, not pointers, and have them looked up again on each call.
struct GdiObject {
  Kind kind;
  bool stock = false;
  int selected = 0;  // DCs it is selected into
  // Pens.
  int penStyle = PS_SOLID;
  // At least 1: CreatePen raises 0 and negative widths, so 1 is the thin line that PixelLine
  // plots, and anything wider is stroked by cairo.
  int penWidth = 1;
  COLORREF color = 0;
  // Brushes.
  UINT brushStyle = BS_SOLID;
  int hatch = 0;
  std::vector<uint32_t> pattern;  // 8x8 for pattern brushes
  // Fonts.
  LOGFONTW font{};
  cairo_scaled_font_t* scaled = nullptr;
  // Bitmaps: pixels top-down unless bottomUp (memory rows bottom first).
  cairo_surface_t* surface = nullptr;
  int width = 0, height = 0;
  bool bottomUp = false;
  bool dibSection = false;  // its bits belong to the caller too (GetObject gives them)
  int depth = 32;           // bits per pixel it reports: 32, or 24 or 8 for a DIB section of that depth
  // 8-bit sections: the colour index of every pixel (picture rows top
  // down), the 256-entry table and the entries the header said it uses (0:
  // all); the surface holds their colours for drawing.
  std::vector<uint8_t> indices;
  std::vector<RGBQUAD> colours;
  DWORD coloursUsed = 0;
  // Regions: a rectangle, with corners rounded by an ellipse of that size.
  RECT rect{};
  SIZE round{0, 0};
  ~GdiObject() {
    if (scaled != nullptr) cairo_scaled_font_destroy(scaled);
    if (surface != nullptr) cairo_surface_destroy(surface);
  }
};

// The part of a DC that SaveDC copies whole and RestoreDC puts back. The four handles count as
// references on their objects, so a copy made or dropped must go with a ReferenceState call, or
// DeleteObject would free objects still in use or refuse free ones for ever.
struct DcState {
  HGDIOBJ pen, brush, font, bitmap;
  COLORREF text = 0, bk = 0xFFFFFF, dcBrush = 0xFFFFFF, dcPen = 0;
  int bkMode = OPAQUE, rop2 = R2_COPYPEN, stretch = COLORONCOLOR;
  // Logical coordinates become device ones by subtracting window and adding viewport; there is no
  // scaling. brushOrg anchors the 8x8 patterns, and pos is the current point that MoveToEx sets
  // and LineTo advances.
  POINT viewport{0, 0}, window{0, 0}, brushOrg{0, 0}, pos{0, 0};
  bool clipped = false;
  RECT clip{};  // device coordinates
};

// A window DC has hwnd set and draws on the backing surface of its top-level window; a memory DC
// has none and draws on the bitmap in s. client chooses whether the origin is the client area or
// the whole window, and paintClip, in client coordinates, counts only while painting is set.
struct DeviceContext {
  DcState s;
  std::vector<DcState> saved;
  HWND hwnd = nullptr;  // window DCs
  bool client = true;
  RECT paintClip{};
  bool painting = false;
  std::map<int, int> caps;  // device capabilities of a printer DC
  std::function<void()> onDelete;
};

// Guards the tables below and what they own. It is recursive because public calls nest: BitBlt
// holds it while PatBlt locks again, and EnsureStock calls CreateFontIndirectW under it.
std::recursive_mutex gLock;
std::unordered_map<uintptr_t, std::unique_ptr<GdiObject>> gObjects;
std::unordered_map<uintptr_t, std::unique_ptr<DeviceContext>> gDcs;
// Handles are counters, not addresses. They grow by 0x10 and are not given out again, so a deleted
// handle finds nothing in the map instead of some newer object. Starting high keeps them clear of
// the small COLOR_* + 1 values that BrushOf accepts.
uintptr_t gNextObject = 0x01000000;
uintptr_t gNextDc = 0x41000000;
std::unordered_map<HWND, cairo_surface_t*> gBacking;  // top-level windows
HGDIOBJ gStock[20] = {};
HBRUSH gSysBrushes[31] = {};
std::map<std::string, FontFace> gFaces;
FT_Library gFreeType = nullptr;
HBITMAP gDefaultBitmap = nullptr;

// Indexed by the COLOR_* number. GetSysColor reads it directly and EnsureStock makes one brush per
// entry, so this table and gSysBrushes must keep the same length of 31.
constexpr COLORREF kSysColors[31] = {
    RGB(200, 200, 200), RGB(0, 0, 0),       RGB(153, 180, 209), RGB(191, 205, 219), RGB(240, 240, 240),
    RGB(255, 255, 255), RGB(100, 100, 100), RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(0, 0, 0),
    RGB(180, 180, 180), RGB(244, 247, 252), RGB(171, 171, 171), RGB(0, 120, 215),   RGB(255, 255, 255),
    RGB(240, 240, 240), RGB(160, 160, 160), RGB(109, 109, 109), RGB(0, 0, 0),       RGB(0, 0, 0),
    RGB(255, 255, 255), RGB(105, 105, 105), RGB(227, 227, 227), RGB(0, 0, 0),       RGB(255, 255, 225),
    RGB(0, 0, 0),       RGB(0, 102, 204),   RGB(185, 209, 234), RGB(215, 228, 242), RGB(240, 240, 240),
    RGB(240, 240, 240)};

GdiObject* ObjectOf(HGDIOBJ h) {
  const auto it = gObjects.find(uintptr_t(h));
  return it == gObjects.end() ? nullptr : it->second.get();
}

GdiObject* ObjectOf(HGDIOBJ h, Kind kind) {
  GdiObject* o = ObjectOf(h);
  return o != nullptr && o->kind == kind ? o : nullptr;
}

// A DC whose window has been destroyed counts as no DC, so drawing calls fail instead of reaching
// a window that is gone. DeleteDC looks in gDcs itself, because such a DC must still be freed.
DeviceContext* DcOf(HDC h) {
  const auto it = gDcs.find(uintptr_t(h));
  if (it == gDcs.end()) return nullptr;
  DeviceContext* dc = it->second.get();
  if (dc->hwnd != nullptr && !IsWindow(dc->hwnd)) return nullptr;
  return dc;
}

HGDIOBJ AddObject(std::unique_ptr<GdiObject> o) {
  const uintptr_t h = gNextObject;
  gNextObject += 0x10;
  gObjects.emplace(h, std::move(o));
  return reinterpret_cast<HGDIOBJ>(h);
}

std::unique_ptr<GdiObject> NewObject(Kind kind) {
  auto o = std::make_unique<GdiObject>();
  o->kind = kind;
  return o;
}

HGDIOBJ StockBrush(COLORREF c, UINT style = BS_SOLID) {
  auto o = NewObject(Kind::Brush);
  o->color = c, o->brushStyle = style, o->stock = true;
  return AddObject(std::move(o));
}

// Fills the stock objects and the system colour brushes once: a set white brush marks the work as
// done. MakeDc calls it before it makes a DC, so code that holds a DC may read gStock and
// gSysBrushes without asking. The caller must hold gLock.
void EnsureStock() {
  if (gStock[WHITE_BRUSH] != nullptr) return;
  gStock[WHITE_BRUSH] = StockBrush(RGB(255, 255, 255));
  gStock[LTGRAY_BRUSH] = StockBrush(RGB(192, 192, 192));
  gStock[GRAY_BRUSH] = StockBrush(RGB(128, 128, 128));
  gStock[DKGRAY_BRUSH] = StockBrush(RGB(64, 64, 64));
  gStock[BLACK_BRUSH] = StockBrush(RGB(0, 0, 0));
  gStock[NULL_BRUSH] = StockBrush(0, BS_NULL);
  gStock[DC_BRUSH] = StockBrush(0);
  // The DC pen, like the DC brush above, is an ordinary record whose own colour is not used for
  // drawing: SolidColorOf spots the handle and takes the colour from the DC instead.
  for (int i : {WHITE_PEN, BLACK_PEN, NULL_PEN, DC_PEN}) {
    auto o = NewObject(Kind::Pen);
    o->stock = true;
    o->color = i == WHITE_PEN ? RGB(255, 255, 255) : 0;
    o->penStyle = i == NULL_PEN ? PS_NULL : PS_SOLID;
    gStock[i] = AddObject(std::move(o));
  }
  for (int i : {SYSTEM_FONT, DEFAULT_GUI_FONT}) {
    LOGFONTW lf{};
    lf.lfHeight = -11;
    lf.lfWeight = i == SYSTEM_FONT ? FW_BOLD : FW_NORMAL;
    std::wcscpy(lf.lfFaceName, L"MS Shell Dlg");
    HGDIOBJ f = CreateFontIndirectW(&lf);
    ObjectOf(f)->stock = true;
    gStock[i] = f;
  }
  for (int i = 0; i < 31; ++i) gSysBrushes[i] = reinterpret_cast<HBRUSH>(StockBrush(kSysColors[i]));
  // A 1x1 bitmap for new memory DCs, so that they have a target before a real bitmap is selected
  // into them. It is marked as stock because many DCs hold it at once.
  auto bitmap = NewObject(Kind::Bitmap);
  bitmap->stock = true;
  bitmap->width = bitmap->height = 1;
  bitmap->surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
  gDefaultBitmap = reinterpret_cast<HBITMAP>(AddObject(std::move(bitmap)));
}

// --- Targets -------------------------------------------------------------

// Where a DC draws: the surface, its flip, the device origin of the DC's
// logical space (before origins), and the clip in surface coordinates.
struct Target {
  cairo_surface_t* surface = nullptr;
  bool bottomUp = false;
  int width = 0, height = 0;
  POINT origin{0, 0};
  RECT clip{};
  // Parts of the clip a window DC leaves to the windows inside it (children
  // of a window that clips them), in surface coordinates.
  std::vector<RECT> holes;
};

// Rectangles go from screen to surface coordinates by taking off the top-level window's corner.
// Holes are cut to the clip as it stands, so one that lies wholly outside is dropped, and a window
// without WS_VISIBLE leaves none.
void AddHole(HWND hwnd, const RECT& topRect, Target* t) {
  if (!(GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_VISIBLE)) return;
  RECT r;
  GetWindowRect(hwnd, &r);
  OffsetRect(&r, -topRect.left, -topRect.top);
  if (IntersectRect(&r, &r, &t->clip)) t->holes.push_back(r);
}

// Leaves out of a window DC's drawing the windows that draw themselves over
// it: the visible children of a window that clips its children, and the
// visible siblings above a window (or above one of its parents) that clips
// its siblings.
void AddHoles(HWND hwnd, HWND top, const RECT& topRect, Target* t) {
  if (GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_CLIPCHILDREN)
    for (HWND c = GetWindow(hwnd, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) AddHole(c, topRect, t);
  // Walks up from the window to just below the top level. GW_HWNDPREV leads to siblings higher in
  // the z-order, which are the ones that can cover this window or the parent it sits in.
  for (HWND a = hwnd; a != nullptr && a != top; a = GetAncestor(a, GA_PARENT))
    if (GetWindowLongPtrW(a, GWL_STYLE) & WS_CLIPSIBLINGS)
      for (HWND s = GetWindow(a, GW_HWNDPREV); s != nullptr; s = GetWindow(s, GW_HWNDPREV)) AddHole(s, topRect, t);
}

// Answers the window's surface, made or resized to its present size, at least 1x1. A resize copies
// the old pixels to the top-left corner, leaves any added area black and destroys the old surface,
// so a pointer kept from an earlier call may dangle after the window changes size.
cairo_surface_t* BackingOf(HWND top) {
  RECT r;
  GetWindowRect(top, &r);
  const int w = std::max(1, int(r.right - r.left)), h = std::max(1, int(r.bottom - r.top));
  cairo_surface_t*& s = gBacking[top];
  if (s != nullptr && cairo_image_surface_get_width(s) == w && cairo_image_surface_get_height(s) == h) return s;
  cairo_surface_t* grown = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  if (s != nullptr) {
    cairo_t* cr = cairo_create(grown);
    cairo_set_source_surface(cr, s, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(s);
  }
  s = grown;
  return s;
}

// Works out anew for each drawing call where a DC's pixels go, so moves, resizes and restacking
// take effect at once. False means there is nothing to draw on: a window without a root, or a
// bitmap handle that does not resolve. An empty clip is still a success.
bool TargetOf(DeviceContext* dc, Target* t) {
  if (dc->hwnd != nullptr) {
    HWND top = GetAncestor(dc->hwnd, GA_ROOT);
    if (top == nullptr) return false;
    t->surface = BackingOf(top);
    t->width = cairo_image_surface_get_width(t->surface);
    t->height = cairo_image_surface_get_height(t->surface);
    RECT topRect, area;
    GetWindowRect(top, &topRect);
    if (dc->client) {
      GetClientRect(dc->hwnd, &area);
      MapWindowPoints(dc->hwnd, nullptr, reinterpret_cast<POINT*>(&area), 2);
    } else {
      GetWindowRect(dc->hwnd, &area);
    }
    // From screen to surface coordinates: a child whose area starts at screen (130, 90) in a
    // top-level window at (100, 50) gets the origin (30, 40).
    OffsetRect(&area, -topRect.left, -topRect.top);
    t->origin = POINT{area.left, area.top};
    RECT bounds{0, 0, t->width, t->height};
    IntersectRect(&t->clip, &area, &bounds);
    // A child shows only within the client areas of the windows it sits in.
    for (HWND up = dc->hwnd == top ? nullptr : GetAncestor(dc->hwnd, GA_PARENT); up != nullptr;
         up = up == top ? nullptr : GetAncestor(up, GA_PARENT)) {
      RECT inner;
      GetClientRect(up, &inner);
      MapWindowPoints(up, nullptr, reinterpret_cast<POINT*>(&inner), 2);
      OffsetRect(&inner, -topRect.left, -topRect.top);
      IntersectRect(&t->clip, &t->clip, &inner);
    }
    if (dc->painting) {
      RECT paint = dc->paintClip;
      OffsetRect(&paint, t->origin.x, t->origin.y);
      IntersectRect(&t->clip, &t->clip, &paint);
    }
    AddHoles(dc->hwnd, top, topRect, t);
  } else {
    GdiObject* b = ObjectOf(dc->s.bitmap, Kind::Bitmap);
    if (b == nullptr) return false;
    t->surface = b->surface;
    t->bottomUp = b->bottomUp;
    t->width = b->width, t->height = b->height;
    t->clip = RECT{0, 0, b->width, b->height};
  }
  if (dc->s.clipped) IntersectRect(&t->clip, &t->clip, &dc->s.clip);
  return true;
}

// Whether the clip lets a device pixel through.
bool Shows(const Target& t, int x, int y) {
  if (x < t.clip.left || x >= t.clip.right || y < t.clip.top || y >= t.clip.bottom) return false;
  for (const RECT& h : t.holes)
    if (x >= h.left && x < h.right && y >= h.top && y < h.bottom) return false;
  return true;
}

// Calls f(y, left, right) for each run of a device rectangle's rows that the
// clip lets through.
template <typename F>
void ForEachSpan(const Target& t, RECT r, F f) {
  if (!IntersectRect(&r, &r, &t.clip)) return;
  if (t.holes.empty()) {
    for (int y = r.top; y < r.bottom; ++y) f(y, int(r.left), int(r.right));
    return;
  }
  // Holes that meet the row, sorted by their left edge, are stepped over from left to right. For a
  // row from 0 to 100 with holes 20-40 and 30-60, f gets 0-20; x then moves to 40 and on to 60,
  // and the rest, 60-100, follows after the loop.
  std::vector<std::pair<int, int>> cuts;
  for (int y = r.top; y < r.bottom; ++y) {
    cuts.clear();
    for (const RECT& h : t.holes)
      if (y >= h.top && y < h.bottom && h.left < r.right && h.right > r.left) cuts.emplace_back(h.left, h.right);
    std::sort(cuts.begin(), cuts.end());
    int x = r.left;
    for (const auto& [from, to] : cuts) {
      if (from > x) f(y, x, from);
      x = std::max(x, to);
      if (x >= r.right) break;
    }
    if (x < r.right) f(y, x, int(r.right));
  }
}

// Logical to device (surface) coordinates.
POINT ToDevice(const DeviceContext* dc, const Target& t, int x, int y) {
  // With window origin 10, viewport origin 5 and target origin 30, logical x 12 lands on 12 - 10 +
  // 5 + 30 = 37.
  return POINT{x - dc->s.window.x + dc->s.viewport.x + t.origin.x, y - dc->s.window.y + dc->s.viewport.y + t.origin.y};
}

// Only the corners move, so a reversed rectangle stays reversed. ForEachSpan then draws nothing
// for it, and callers that accept reversed input swap the sides themselves.
RECT ToDevice(const DeviceContext* dc, const Target& t, const RECT& r) {
  const POINT a = ToDevice(dc, t, r.left, r.top), b = ToDevice(dc, t, r.right, r.bottom);
  return RECT{a.x, a.y, b.x, b.y};
}

// y counts from the top of the picture. A bottom-up bitmap keeps its last picture row first in
// memory, so in one 10 rows high y 0 reads memory row 9. There is no range check: callers clip
// first, and flush the surface before touching the pixels.
uint32_t* PixelRow(const Target& t, int y) {
  unsigned char* data = cairo_image_surface_get_data(t.surface);
  const int stride = cairo_image_surface_get_stride(t.surface);
  const int row = t.bottomUp ? t.height - 1 - y : y;
  return reinterpret_cast<uint32_t*>(data + size_t(row) * size_t(stride));
}

// COLORREF keeps red in the low byte while the surface keeps it in bits 16 to 23, so RGB(1, 2, 3)
// becomes 0xFF010203, with the top byte set to opaque.
uint32_t PixelOf(COLORREF c) { return 0xFF000000u | (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }
COLORREF ColorOf(uint32_t p) { return RGB(BYTE(p >> 16), BYTE(p >> 8), BYTE(p)); }

// A cairo context on the target: flipped for bottom-up bitmaps, clipped,
// translated to the DC's logical space, without anti-aliasing.
struct Canvas {
  cairo_t* cr = nullptr;
  Target t;
  // Callers test the canvas before using cr and take false as nothing to draw, not as a failure.
  // The steps must keep this order: the flip comes first, so that clip and origin can be given in
  // picture coordinates, and the clip is set before the translation because it is in surface
  // units.
  explicit Canvas(DeviceContext* dc, bool smooth = false) {
    if (!TargetOf(dc, &t) || IsRectEmpty(&t.clip)) return;
    cr = cairo_create(t.surface);
    if (t.bottomUp) {
      cairo_translate(cr, 0, t.height);
      cairo_scale(cr, 1, -1);
    }
    if (t.holes.empty()) {
      cairo_rectangle(cr, t.clip.left, t.clip.top, t.clip.right - t.clip.left, t.clip.bottom - t.clip.top);
    } else {
      const cairo_rectangle_int_t whole{t.clip.left, t.clip.top, t.clip.right - t.clip.left, t.clip.bottom - t.clip.top};
      cairo_region_t* region = cairo_region_create_rectangle(&whole);
      for (const RECT& h : t.holes) {
        const cairo_rectangle_int_t hole{h.left, h.top, h.right - h.left, h.bottom - h.top};
        cairo_region_subtract_rectangle(region, &hole);
      }
      for (int i = 0, n = cairo_region_num_rectangles(region); i < n; ++i) {
        cairo_rectangle_int_t part;
        cairo_region_get_rectangle(region, i, &part);
        cairo_rectangle(cr, part.x, part.y, part.width, part.height);
      }
      cairo_region_destroy(region);
    }
    cairo_clip(cr);
    const POINT o = ToDevice(dc, t, 0, 0);
    cairo_translate(cr, o.x, o.y);
    cairo_set_antialias(cr, smooth ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
  }
  // Ends the cairo context before it reports the change to the surface. The surface itself is not
  // freed here; it belongs to the bitmap or to gBacking.
  ~Canvas() {
    if (cr != nullptr) {
      cairo_destroy(cr);
      cairo_surface_mark_dirty(t.surface);
    }
  }
  explicit operator bool() const { return cr != nullptr; }
};

void SetColor(cairo_t* cr, COLORREF c) { cairo_set_source_rgb(cr, GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0); }

// The brush object behind a handle, system colour brushes given as
// COLOR_* + 1 included.
GdiObject* BrushOf(HBRUSH brush) {
  // Values 1 to 31 are not handles but system colours, as in a window class background:
  // COLOR_WINDOW + 1 picks gSysBrushes[COLOR_WINDOW].
  const uintptr_t v = uintptr_t(brush);
  if (v >= 1 && v <= 31) return ObjectOf(gSysBrushes[v - 1], Kind::Brush);
  return ObjectOf(brush, Kind::Brush);
}

// The 8x8 hatch bits of each hatch style, one byte per row.
constexpr BYTE kHatches[6][8] = {
    {0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00}, {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08},
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01}, {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},
    {0x08, 0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08}, {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81}};

// The brush's pixel at device point (x, y), or false where it paints nothing.
bool BrushPixel(const DeviceContext* dc, const GdiObject* b, int x, int y, uint32_t* out) {
  // The double remainder keeps the index in 0 to 7 left of and above the origin too: for a
  // difference of -3, -3 % 8 is -3, and adding 8 gives 5.
  const int px = ((x - dc->s.brushOrg.x) % 8 + 8) % 8, py = ((y - dc->s.brushOrg.y) % 8 + 8) % 8;
  switch (b->brushStyle) {
    case BS_NULL: return false;
    case BS_HATCHED:
      if (kHatches[b->hatch][py] & (0x80 >> px)) return *out = PixelOf(b->color), true;
      if (dc->s.bkMode == TRANSPARENT) return false;
      return *out = PixelOf(dc->s.bk), true;
    case BS_PATTERN: return *out = b->pattern[size_t(py * 8 + px)], true;
    default: return *out = PixelOf(b->color), true;
  }
}

// The stock DC brush and DC pen are the same handles for every DC, so their colour has to come
// from the DC that draws.
COLORREF SolidColorOf(const DeviceContext* dc, HGDIOBJ h, const GdiObject* o) {
  if (h == gStock[DC_BRUSH]) return dc->s.dcBrush;
  if (h == gStock[DC_PEN]) return dc->s.dcPen;
  return o->color;
}

// Fills a device rectangle with a brush, combined by op (0 copy, 1 xor).
void FillDevice(DeviceContext* dc, const Target& t, RECT r, HBRUSH brushHandle, int op) {
  GdiObject* b = BrushOf(brushHandle);
  if (b == nullptr || b->brushStyle == BS_NULL) return;
  cairo_surface_flush(t.surface);
  // A solid copy fills whole runs; a xor or a pattern goes pixel by pixel. The xor also flips the
  // alpha byte, so that is set to opaque again afterwards.
  const bool solid = b->brushStyle == BS_SOLID;
  const uint32_t solidPixel = PixelOf(SolidColorOf(dc, brushHandle, b));
  ForEachSpan(t, r, [&](int y, int left, int right) {
    uint32_t* row = PixelRow(t, y);
    if (solid && op == 0) {
      std::fill(row + left, row + right, solidPixel);
      return;
    }
    for (int x = left; x < right; ++x) {
      uint32_t p = solidPixel;
      if (!solid && !BrushPixel(dc, b, x, y, &p)) continue;
      row[x] = op == 0 ? p : ((row[x] ^ p) | 0xFF000000u);
    }
  });
  cairo_surface_mark_dirty(t.surface);
}

// Pixel operations on a device rectangle.
template <typename F>
void ForPixels(const Target& t, RECT r, F f) {
  cairo_surface_flush(t.surface);
  ForEachSpan(t, r, [&](int y, int left, int right) {
    uint32_t* row = PixelRow(t, y);
    for (int x = left; x < right; ++x) f(row[x], x, y);
  });
  cairo_surface_mark_dirty(t.surface);
}

// Applies the DC's raster operation to one pixel already in device coordinates; modes without a
// case here draw as a plain copy. PixelLine flushes the surface before and marks it dirty after,
// so this does neither.
void PlotPen(DeviceContext* dc, const Target& t, int x, int y, uint32_t pen) {
  if (!Shows(t, x, y)) return;
  uint32_t& p = PixelRow(t, y)[x];
  switch (dc->s.rop2) {
    case R2_NOP: break;
    case R2_NOT: p = ~p | 0xFF000000u; break;
    case R2_XORPEN: p = (p ^ pen) | 0xFF000000u; break;
    case R2_BLACK: p = 0xFF000000u; break;
    case R2_WHITE: p = 0xFFFFFFFFu; break;
    default: p = pen;
  }
}

// The on/off runs of the cosmetic pen styles.
const std::vector<int>& DashesOf(int style) {
  // Lengths alternate between on and off, beginning with on, so each list has an even count; an
  // empty list means an unbroken line.
  static const std::vector<int> kSolid{}, kDash{18, 6}, kDot{3, 3}, kDashDot{9, 6, 3, 6}, kDashDotDot{9, 3, 3, 3, 3, 3},
      kAlternate{1, 1};
  switch (style) {
    case PS_DASH: return kDash;
    case PS_DOT: return kDot;
    case PS_DASHDOT: return kDashDot;
    case PS_DASHDOTDOT: return kDashDotDot;
    case PS_ALTERNATE: return kAlternate;
    default: return kSolid;
  }
}

// A one-pixel line from a to b in device coordinates, the end point left out.
void PixelLine(DeviceContext* dc, const Target& t, POINT a, POINT b, const GdiObject* pen, COLORREF color) {
  const std::vector<int>& dashes = DashesOf(pen->penStyle & PS_STYLE_MASK);
  const uint32_t on = PixelOf(color), off = PixelOf(dc->s.bk);
  cairo_surface_flush(t.surface);
  // Bresenham's line: err gathers the drift on both axes, and each step moves along x, y or both.
  // The end point is left out, so lines joined end to end touch each shared point once, which
  // matters for the xor and not modes. A line from a point to itself draws nothing.
  const int dx = std::abs(b.x - a.x), dy = -std::abs(b.y - a.y);
  const int sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
  int err = dx + dy, step = 0;
  for (int x = a.x, y = a.y; x != b.x || y != b.y; ++step) {
    bool draw = true;
    if (!dashes.empty()) {
      int period = 0;
      for (int d : dashes) period += d;
      // Finds the run that this step falls in. With dashes of 18 on and 6 off, step 20 passes the
      // 18 and stops at run 1 with 2 left over; odd runs are gaps.
      int at = step % period, k = 0;
      while (at >= dashes[size_t(k)]) at -= dashes[size_t(k++)];
      draw = k % 2 == 0;
    }
    if (draw)
      PlotPen(dc, t, x, y, on);
    else if (dc->s.bkMode == OPAQUE)
      PlotPen(dc, t, x, y, off);
    const int e2 = 2 * err;
    if (e2 >= dy) err += dy, x += sx;
    if (e2 <= dx) err += dx, y += sy;
  }
  cairo_surface_mark_dirty(t.surface);
}

void StrokeLine(DeviceContext* dc, POINT a, POINT b) {
  HGDIOBJ penHandle = dc->s.pen;
  GdiObject* pen = ObjectOf(penHandle, Kind::Pen);
  if (pen == nullptr || (pen->penStyle & PS_STYLE_MASK) == PS_NULL) return;
  const COLORREF color = SolidColorOf(dc, penHandle, pen);
  Target t;
  if (!TargetOf(dc, &t)) return;
  // One-pixel lines are plotted by hand, which gives exact pixels and honours dashes and the
  // raster operation; cairo strokes the wider ones in plain colour with round ends.
  if (pen->penWidth <= 1) {
    PixelLine(dc, t, ToDevice(dc, t, a.x, a.y), ToDevice(dc, t, b.x, b.y), pen, color);
    return;
  }
  Canvas c(dc);
  if (!c) return;
  SetColor(c.cr, color);
  cairo_set_line_width(c.cr, pen->penWidth);
  cairo_set_line_cap(c.cr, CAIRO_LINE_CAP_ROUND);
  cairo_move_to(c.cr, a.x + 0.5, a.y + 0.5);
  cairo_line_to(c.cr, b.x + 0.5, b.y + 0.5);
  cairo_stroke(c.cr);
}

// Fills a path (logical coordinates) with the DC's brush.
void FillPath(DeviceContext* dc, cairo_t* cr, HGDIOBJ brushHandle) {
  GdiObject* b = BrushOf(reinterpret_cast<HBRUSH>(brushHandle));
  if (b == nullptr || b->brushStyle == BS_NULL) {
    // Cairo keeps the current path until it is used, so the null brush has to drop it, or the
    // caller's next path would be added to it.
    cairo_new_path(cr);
    return;
  }
  if (b->brushStyle == BS_SOLID) {
    SetColor(cr, SolidColorOf(dc, brushHandle, b));
    cairo_fill(cr);
    return;
  }
  // Patterns and hatches: an 8x8 tile anchored at the brush origin (device space).
  cairo_surface_t* tile = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
  unsigned char* data = cairo_image_surface_get_data(tile);
  const int stride = cairo_image_surface_get_stride(tile);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      uint32_t p = 0;
      // Adding the brush origin here cancels the subtraction in BrushPixel, so the tile starts at
      // pattern pixel (0, 0); the pattern matrix then places the tile at the origin. Pixels the
      // brush leaves out become transparent, so the ARGB tile lets the old picture through the
      // gaps.
      if (!BrushPixel(dc, b, x + dc->s.brushOrg.x, y + dc->s.brushOrg.y, &p)) p = 0;
      reinterpret_cast<uint32_t*>(data + y * stride)[x] = p;
    }
  cairo_surface_mark_dirty(tile);
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(tile);
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
  cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
  // The tile is laid out in device space, from the brush origin.
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  cairo_matrix_t pm;
  cairo_matrix_init_translate(&pm, -dc->s.brushOrg.x, -dc->s.brushOrg.y);
  cairo_pattern_set_matrix(pattern, &pm);
  // Cairo already holds the path in device space, so switching to the identity matrix affects only
  // the pattern; the caller's matrix is put back for what it draws next.
  cairo_identity_matrix(cr);
  cairo_set_source(cr, pattern);
  cairo_fill(cr);
  cairo_set_matrix(cr, &m);
  cairo_pattern_destroy(pattern);
  cairo_surface_destroy(tile);
}

// --- Fonts ---------------------------------------------------------------

// fontconfig keeps its configuration until told to let go; the faces in
// use come from FreeType directly, so it is released at exit.
void ReleaseFontConfigAtExit() {
  static const bool registered = [] { return std::atexit([] { FcFini(); }) == 0; }();
  (void)registered;
}

// Maps a requested font to one of three Liberation families by words in its name, and by pitch and
// family bits only when the name is empty, then lets fontconfig find the file. "Courier New" gives
// Liberation Mono; "MS Shell Dlg" matches none of the words and gives Liberation Sans. An empty
// answer means no file was found.
std::string FontFile(const LOGFONTW& lf) {
  ReleaseFontConfigAtExit();
  std::wstring face(lf.lfFaceName);
  for (auto& ch : face) ch = wchar_t(std::towlower(wint_t(ch)));
  const char* family = "Liberation Sans";
  if (face.find(L"courier") != std::wstring::npos || face.find(L"mono") != std::wstring::npos ||
      (face.empty() && (lf.lfPitchAndFamily & 0xF0) == FF_MODERN) || (face.empty() && (lf.lfPitchAndFamily & 3) == FIXED_PITCH))
    family = "Liberation Mono";
  else if (face.find(L"times") != std::wstring::npos || face.find(L"serif") == 0 ||
           (face.empty() && (lf.lfPitchAndFamily & 0xF0) == FF_ROMAN))
    family = "Liberation Serif";
  FcPattern* p = FcPatternCreate();
  FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
  FcPatternAddInteger(p, FC_WEIGHT, lf.lfWeight >= 600 ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(p, FC_SLANT, lf.lfItalic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcConfigSubstitute(nullptr, p, FcMatchPattern);
  FcDefaultSubstitute(p);
  FcResult result;
  FcPattern* match = FcFontMatch(nullptr, p, &result);
  std::string file;
  FcChar8* path = nullptr;
  if (match != nullptr && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch) file = reinterpret_cast<char*>(path);
  if (match != nullptr) FcPatternDestroy(match);
  FcPatternDestroy(p);
  return file;
}

// Caches faces by file, not by request, so different LOGFONTW values that resolve to one file
// share a face. A failed load leaves face null in the entry, and the next request for that file
// tries again.
cairo_font_face_t* FaceOf(const LOGFONTW& lf) {
  const std::string file = FontFile(lf);
  FontFace& f = gFaces[file];
  if (f.face == nullptr && !file.empty()) {
    if (gFreeType == nullptr) FT_Init_FreeType(&gFreeType);
    if (FT_New_Face(gFreeType, file.c_str(), 0, &f.ft) == 0)
      f.face = cairo_ft_font_face_create_for_ft_face(f.ft, 0);
  }
  return f.face;
}

// Fixed options, whatever the machine's font configuration says, so that
// text gives the same pixels everywhere.
cairo_scaled_font_t* ScaledFontFor(const LOGFONTW& lf) {
  cairo_font_face_t* face = FaceOf(lf);
  if (face == nullptr) return nullptr;
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
  cairo_font_options_set_subpixel_order(options, CAIRO_SUBPIXEL_ORDER_DEFAULT);
  // Height: negative is the em size, positive the cell height.
  double em = lf.lfHeight == 0 ? 11.0 : std::abs(double(lf.lfHeight));
  cairo_matrix_t size, identity;
  cairo_matrix_init_identity(&identity);
  cairo_matrix_init_scale(&size, em, em);
  cairo_scaled_font_t* scaled = cairo_scaled_font_create(face, &size, &identity, options);
  // A positive height asks for ascent plus descent, not the em size. The font is first built at
  // that em, measured, and built again in proportion: height 20 whose cell measures 25 gives 20 *
  // 20 / 25 = 16 as the em size.
  if (lf.lfHeight > 0) {
    cairo_font_extents_t fe;
    cairo_scaled_font_extents(scaled, &fe);
    const double cell = fe.ascent + fe.descent;
    if (cell > 0) {
      cairo_scaled_font_destroy(scaled);
      em = em * em / cell;
      cairo_matrix_init_scale(&size, em, em);
      scaled = cairo_scaled_font_create(face, &size, &identity, options);
    }
  }
  if (lf.lfWidth > 0) {
    // A width asks for a narrower or wider face: scale x to the average width.
    cairo_text_extents_t te;
    cairo_scaled_font_text_extents(scaled, "x", &te);
    if (te.x_advance > 0) {
      cairo_scaled_font_destroy(scaled);
      // Only x is scaled. With em 20, an x that advances 10 and a wanted width of 8, the x scale
      // becomes 20 * 8 / 10 = 16 while the height stays 20.
      cairo_matrix_init_scale(&size, em * lf.lfWidth / te.x_advance, em);
      scaled = cairo_scaled_font_create(face, &size, &identity, options);
    }
  }
  cairo_font_options_destroy(options);
  return scaled;
}

cairo_scaled_font_t* DcFont(DeviceContext* dc) {
  GdiObject* f = ObjectOf(dc->s.font, Kind::Font);
  return f != nullptr ? f->scaled : nullptr;
}

// Text as cairo takes it. Noncharacters are no text to cairo, which would
// keep the font in error for every later call: they show as U+FFFD, as
// surrogates and values past U+10FFFF do in every UTF-8 form.
std::string Utf8(const wchar_t* text, size_t n) {
  std::string out;
  out.reserve(n);
  char bytes[4];
  for (size_t i = 0; i < n; ++i) {
    uint32_t c = uint32_t(text[i]);
    if ((c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE) c = 0xFFFD;
    out.append(bytes, size_t(win32_text::EncodeUtf8(c, bytes)));
  }
  return out;
}

struct FontMetrics {
  int ascent, descent, height, average, maximum;
};

// Ascent and descent are rounded up on their own before they are added, so height is exactly their
// sum: 10.2 and 2.3 give 11 + 3 = 14, not 13. The average width is the advance of the letter x.
FontMetrics MetricsOf(cairo_scaled_font_t* font) {
  cairo_font_extents_t fe;
  cairo_scaled_font_extents(font, &fe);
  cairo_text_extents_t te;
  cairo_scaled_font_text_extents(font, "x", &te);
  const int ascent = int(std::ceil(fe.ascent)), descent = int(std::ceil(fe.descent));
  return FontMetrics{ascent, descent, ascent + descent, int(std::lround(te.x_advance)),
                     int(std::ceil(fe.max_x_advance))};
}

// The advance, rounded to whole pixels, not the inked width. DrawRun, LayOut and
// GetTextExtentPoint32W all take widths from here, so measured and painted text agree.
int TextWidth(cairo_scaled_font_t* font, const std::wstring& text) {
  if (text.empty() || font == nullptr) return 0;
  const std::string u = Utf8(text.data(), text.size());
  cairo_text_extents_t te;
  cairo_scaled_font_text_extents(font, u.c_str(), &te);
  return int(std::lround(te.x_advance));
}

// Draws a run with its top-left corner at logical (x, y).
void DrawRun(DeviceContext* dc, Canvas& c, cairo_scaled_font_t* font, int x, int y, const std::wstring& text,
             int underlineAt) {
  // The background box goes down before the glyphs, in opaque mode only, and covers the full
  // advance and cell height. Glyphs stand on the baseline, ascent pixels below y, and are drawn
  // with smooth edges; antialiasing is switched off again for the rules.
  const FontMetrics m = MetricsOf(font);
  const int width = TextWidth(font, text);
  if (dc->s.bkMode == OPAQUE) {
    SetColor(c.cr, dc->s.bk);
    cairo_rectangle(c.cr, x, y, width, m.height);
    cairo_fill(c.cr);
  }
  const std::string u = Utf8(text.data(), text.size());
  cairo_glyph_t* glyphs = nullptr;
  int count = 0;
  if (cairo_scaled_font_text_to_glyphs(font, x, y + m.ascent, u.c_str(), int(u.size()), &glyphs, &count, nullptr,
                                       nullptr, nullptr) == CAIRO_STATUS_SUCCESS) {
    cairo_set_scaled_font(c.cr, font);
    cairo_set_antialias(c.cr, CAIRO_ANTIALIAS_GRAY);
    SetColor(c.cr, dc->s.text);
    cairo_show_glyphs(c.cr, glyphs, count);
    cairo_set_antialias(c.cr, CAIRO_ANTIALIAS_NONE);
    cairo_glyph_free(glyphs);
  }
  GdiObject* f = ObjectOf(dc->s.font, Kind::Font);
  auto rule = [&](int from, int to, int at) {
    SetColor(c.cr, dc->s.text);
    cairo_rectangle(c.cr, x + from, y + at, std::max(1, to - from), 1);
    cairo_fill(c.cr);
  };
  if (f != nullptr && f->font.lfUnderline) rule(0, width, m.ascent + 1);
  if (f != nullptr && f->font.lfStrikeOut) rule(0, width, m.ascent * 2 / 3);
  if (underlineAt >= 0 && size_t(underlineAt) < text.size()) {
    // The mnemonic's line runs between the width of the text before it and the width of the text
    // with it, so it starts and ends where the character does.
    const int from = TextWidth(font, text.substr(0, size_t(underlineAt)));
    const int to = TextWidth(font, text.substr(0, size_t(underlineAt) + 1));
    rule(from, to, m.ascent + 1);
  }
}

}  // namespace

std::string GetFontOutlineFile(const LOGFONTW& font) {
  std::lock_guard guard(gLock);
  return FontFile(font);
}

// --- Objects ---------------------------------------------------------------

HGDIOBJ GetStockObject(int index) {
  std::lock_guard guard(gLock);
  EnsureStock();
  return index >= 0 && index < 20 ? gStock[index] : nullptr;
}

DWORD GetSysColor(int index) { return index >= 0 && index < 31 ? kSysColors[index] : 0; }

HBRUSH GetSysColorBrush(int index) {
  std::lock_guard guard(gLock);
  EnsureStock();
  return index >= 0 && index < 31 ? gSysBrushes[index] : nullptr;
}

HPEN CreatePen(int style, int width, COLORREF color) {
  std::lock_guard guard(gLock);
  auto o = NewObject(Kind::Pen);
  o->penStyle = style, o->penWidth = std::max(1, width), o->color = color;
  // Styled pens are cosmetic: wider ones draw solid, as on the platform.
  if (width > 1 && (style & PS_STYLE_MASK) >= PS_DASH && (style & PS_STYLE_MASK) <= PS_DASHDOTDOT)
    o->penStyle = PS_SOLID;
  return reinterpret_cast<HPEN>(AddObject(std::move(o)));
}

HBRUSH CreateSolidBrush(COLORREF color) {
  std::lock_guard guard(gLock);
  auto o = NewObject(Kind::Brush);
  o->color = color;
  return reinterpret_cast<HBRUSH>(AddObject(std::move(o)));
}

HBRUSH CreateHatchBrush(int hatch, COLORREF color) {
  if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS) return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
  std::lock_guard guard(gLock);
  auto o = NewObject(Kind::Brush);
  o->brushStyle = BS_HATCHED, o->hatch = hatch, o->color = color;
  return reinterpret_cast<HBRUSH>(AddObject(std::move(o)));
}

HBRUSH CreatePatternBrush(HBITMAP bitmap) {
  std::lock_guard guard(gLock);
  GdiObject* b = ObjectOf(bitmap, Kind::Bitmap);
  if (b == nullptr) return SetLastError(ERROR_INVALID_HANDLE), nullptr;
  auto o = NewObject(Kind::Brush);
  o->brushStyle = BS_PATTERN;
  o->pattern.assign(64, 0xFF000000u);
  cairo_surface_flush(b->surface);
  // The tile is copied now, so the bitmap may be deleted or changed afterwards without touching
  // the brush. Bitmaps smaller than 8x8 repeat through the remainder, and larger ones give only
  // their top-left corner.
  Target t{b->surface, b->bottomUp, b->width, b->height, {0, 0}, {0, 0, b->width, b->height}, {}};
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      o->pattern[size_t(y * 8 + x)] = PixelRow(t, y % b->height)[x % b->width] | 0xFF000000u;
  return reinterpret_cast<HBRUSH>(AddObject(std::move(o)));
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* brush) {
  if (brush == nullptr) return nullptr;
  switch (brush->lbStyle) {
    case BS_SOLID: return CreateSolidBrush(brush->lbColor);
    case BS_HATCHED: return CreateHatchBrush(int(brush->lbHatch), brush->lbColor);
    case BS_NULL: return reinterpret_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    case BS_PATTERN: return CreatePatternBrush(reinterpret_cast<HBITMAP>(brush->lbHatch));
    default: return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
  }
}

HFONT CreateFontIndirectW(const LOGFONTW* font) {
  if (font == nullptr) return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
  std::lock_guard guard(gLock);
  auto o = NewObject(Kind::Font);
  o->font = *font;
  // A caller's name may fill all 32 characters without an end, so the last is forced to 0 before
  // the name is read as a string.
  o->font.lfFaceName[31] = 0;
  o->scaled = ScaledFontFor(o->font);
  if (o->scaled == nullptr) return SetLastError(ERROR_FILE_NOT_FOUND), nullptr;
  return reinterpret_cast<HFONT>(AddObject(std::move(o)));
}

HBITMAP CreateCompatibleBitmap(HDC, int width, int height) {
  // 32767 is the largest side a cairo image surface takes. The device context is ignored, because
  // the surface of a bitmap holds 32-bit pixels whatever the device.
  if (width <= 0 || height <= 0 || width > 32767 || height > 32767) return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
  std::lock_guard guard(gLock);
  auto o = NewObject(Kind::Bitmap);
  o->surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  if (cairo_surface_status(o->surface) != CAIRO_STATUS_SUCCESS) return SetLastError(ERROR_NOT_ENOUGH_MEMORY), nullptr;
  o->width = width, o->height = height;
  return reinterpret_cast<HBITMAP>(AddObject(std::move(o)));
}

HBITMAP CreateBitmap(int width, int height, UINT, UINT bitsPerPixel, const void* bits) {
  if (bitsPerPixel != 32) return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
  // Goes through CreateCompatibleBitmap for the size checks and the allocation; without bits the
  // new bitmap stays black. The rows given are packed at width * 4 bytes, top row first, and are
  // copied one by one because the surface has its own stride.
  HBITMAP h = CreateCompatibleBitmap(nullptr, width, height);
  if (h == nullptr || bits == nullptr) return h;
  std::lock_guard guard(gLock);
  GdiObject* o = ObjectOf(h);
  cairo_surface_flush(o->surface);
  unsigned char* data = cairo_image_surface_get_data(o->surface);
  const int stride = cairo_image_surface_get_stride(o->surface);
  for (int y = 0; y < height; ++y)
    std::memcpy(data + size_t(y) * size_t(stride), static_cast<const uint8_t*>(bits) + size_t(y) * size_t(width) * 4,
                size_t(width) * 4);
  cairo_surface_mark_dirty(o->surface);
  return h;
}

namespace {

uint32_t PixelOfEntry(const RGBQUAD& q) {
  return 0xFF000000u | (uint32_t(q.rgbRed) << 16) | (uint32_t(q.rgbGreen) << 8) | q.rgbBlue;
}

// The surface row of picture row y of a bitmap.
uint32_t* BitmapRow(GdiObject* b, int y) {
  Target t{b->surface, b->bottomUp, b->width, b->height, {0, 0}, {0, 0, b->width, b->height}, {}};
  return PixelRow(t, y);
}

// The colours of an 8-bit section's indices onto its surface.
void PaintIndices(GdiObject* b) {
  // The surface of an 8-bit section is only a view of indices and colours. A change to either must
  // be followed by this, or drawing and blits would go on reading the old colours.
  cairo_surface_flush(b->surface);
  for (int y = 0; y < b->height; ++y) {
    uint32_t* row = BitmapRow(b, y);
    const uint8_t* index = b->indices.data() + size_t(y) * size_t(b->width);
    for (int x = 0; x < b->width; ++x) row[x] = PixelOfEntry(b->colours[index[x]]);
  }
  cairo_surface_mark_dirty(b->surface);
}

// The entry of the table nearest to a colour, among the entries in use.
uint8_t NearestEntry(const GdiObject* b, uint32_t pixel) {
  const int count = b->coloursUsed != 0 ? int(b->coloursUsed) : 256;
  int best = 0;
  long long bestDistance = -1;
  for (int i = 0; i < count; ++i) {
    const RGBQUAD& q = b->colours[size_t(i)];
    const long long dr = int(BYTE(pixel >> 16)) - q.rgbRed, dg = int(BYTE(pixel >> 8)) - q.rgbGreen,
                    db = int(BYTE(pixel)) - q.rgbBlue;
    const long long d = dr * dr + dg * dg + db * db;
    // Squared distance over the three channels; the strict comparison keeps the lowest index among
    // equals, and an exact match ends the search.
    if (bestDistance < 0 || d < bestDistance) best = i, bestDistance = d;
    if (d == 0) break;
  }
  return uint8_t(best);
}

// What was drawn into an 8-bit section since its indices were set: each
// pixel whose colour is no longer its index's takes the nearest entry, and
// the surface shows the table's colours again.
void QuantizeDrawing(GdiObject* b) {
  // GDI calls draw on the surface and know nothing of indices, so this must run before the indices
  // are read or painted over the surface. Colours are compared without the alpha byte. The repaint
  // happens only if some pixel differed from its entry, since otherwise the surface already shows
  // the table's colours.
  if (b->depth != 8) return;
  cairo_surface_flush(b->surface);
  bool changed = false;
  for (int y = 0; y < b->height; ++y) {
    const uint32_t* row = BitmapRow(b, y);
    uint8_t* index = b->indices.data() + size_t(y) * size_t(b->width);
    for (int x = 0; x < b->width; ++x)
      if ((row[x] & 0xFFFFFFu) != (PixelOfEntry(b->colours[index[x]]) & 0xFFFFFFu)) {
        index[x] = NearestEntry(b, row[x]);
        changed = true;
      }
  }
  if (changed) PaintIndices(b);
}

}  // namespace

// The height's sign gives the row order: positive is bottom-up, negative top-down, and the picture
// height is the value without its sign. bits is cleared first, so it is null on every failure.
// Sizes are limited to 32767 both ways, which also keeps the sign change from overflowing.
HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT usage, void** bits, HANDLE, DWORD) {
  if (bits != nullptr) *bits = nullptr;
  if (info == nullptr || usage != DIB_RGB_COLORS) return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  if (h.biSize < sizeof(BITMAPINFOHEADER) || (h.biBitCount != 32 && h.biBitCount != 24 && h.biBitCount != 8) ||
      (h.biBitCount == 8 && h.biClrUsed > 256) || h.biCompression != BI_RGB || h.biWidth <= 0 ||
      h.biHeight == 0 || h.biWidth > 32767 || h.biHeight > 32767 || h.biHeight < -32767)
    return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
  std::lock_guard guard(gLock);
  auto o = NewObject(Kind::Bitmap);
  o->width = h.biWidth;
  o->height = std::abs(h.biHeight);
  o->bottomUp = h.biHeight > 0;
  o->dibSection = true;
  o->depth = h.biBitCount;
  // 32-bit rows have no padding, so the surface's rows are the DIB's rows.
  o->surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, o->width, o->height);
  // The caller of a 32-bit section gets a raw pointer and steps by width * 4, so a surface with
  // another stride is refused.
  if (cairo_surface_status(o->surface) != CAIRO_STATUS_SUCCESS ||
      cairo_image_surface_get_stride(o->surface) != o->width * 4)
    return SetLastError(ERROR_NOT_ENOUGH_MEMORY), nullptr;
  cairo_surface_flush(o->surface);
  std::memset(cairo_image_surface_get_data(o->surface), 0, size_t(o->width) * size_t(o->height) * 4);
  cairo_surface_mark_dirty(o->surface);
  if (o->depth == 8) {
    // The table follows the header: the entries it uses (all without a
    // count), the others black; every pixel starts as entry 0.
    o->coloursUsed = h.biClrUsed;
    o->colours.assign(256, RGBQUAD{0, 0, 0, 0});
    // The table begins biSize bytes into info, which also works for headers longer than
    // BITMAPINFOHEADER. The caller must supply as many entries as biClrUsed says, or 256 when it
    // says 0.
    const size_t given = h.biClrUsed != 0 ? h.biClrUsed : 256;
    const auto* table = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const unsigned char*>(info) + h.biSize);
    for (size_t i = 0; i < given; ++i) o->colours[i] = table[i];
    o->indices.assign(size_t(o->width) * size_t(o->height), 0);
    PaintIndices(o.get());
  }
  // The rows of a 24-bit or 8-bit section are not the surface's: its
  // pixels are reached through GetDIBits and SetDIBits only.
  if (bits != nullptr && o->depth == 32) *bits = cairo_image_surface_get_data(o->surface);
  return reinterpret_cast<HBITMAP>(AddObject(std::move(o)));
}

namespace {

// Bytes of one row of a DIB of that width and depth, padded to 4.
size_t DibRowBytes(LONG width, int depth) { return ((size_t(width) * size_t(depth) + 31) & ~size_t(31)) / 8; }

// The bitmap and the rows [start, start + lines) that a DIB call of the
// header reaches, counted in the header's direction; null when they do not
// fit the bitmap or the header asks for another layout.
GdiObject* DibTarget(HBITMAP bitmap, UINT start, UINT& lines, const BITMAPINFOHEADER& h) {
  GdiObject* b = ObjectOf(bitmap, Kind::Bitmap);
  // The header must match the bitmap's size exactly; only the sign of the height is free. start is
  // checked before lines is cut, so the subtraction cannot wrap: start 90 of 100 rows with 20
  // lines asked for leaves 10.
  if (b == nullptr || h.biSize < sizeof(BITMAPINFOHEADER) ||
      (h.biBitCount != 32 && h.biBitCount != 24 && h.biBitCount != 8) || (h.biBitCount == 8 && h.biClrUsed > 256) ||
      h.biCompression != BI_RGB || h.biWidth != b->width || (h.biHeight != b->height && h.biHeight != -b->height) ||
      start >= UINT(b->height))
    return nullptr;
  lines = std::min(lines, UINT(b->height) - start);
  return b;
}

// The surface row of DIB row i of a header: a positive height counts from
// the bottom.
uint32_t* SurfaceRowOf(GdiObject* b, const BITMAPINFOHEADER& h, UINT i) {
  Target t{b->surface, b->bottomUp, b->width, b->height, {0, 0}, {0, 0, b->width, b->height}, {}};
  // DIB row 0 of a positive height is the bottom picture row, so a 10-row bitmap gives picture row
  // 9. PixelRow then allows for how the bitmap itself is stored, which keeps the two directions
  // independent.
  return PixelRow(t, h.biHeight > 0 ? b->height - 1 - int(i) : int(i));
}

}  // namespace

int GetDIBits(HDC, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info, UINT usage) {
  if (info == nullptr || usage != DIB_RGB_COLORS) return SetLastError(ERROR_INVALID_PARAMETER), 0;
  std::lock_guard guard(gLock);
  BITMAPINFOHEADER& h = info->bmiHeader;
  // Without a buffer the call only describes the bitmap and reads no pixels. The height is
  // reported as positive, so a caller that passes the header back gets bottom-up rows whatever the
  // bitmap's own order.
  if (bits == nullptr) {
    // The header of the bitmap as it stands.
    GdiObject* b = ObjectOf(bitmap, Kind::Bitmap);
    if (b == nullptr || h.biSize < sizeof(BITMAPINFOHEADER)) return SetLastError(ERROR_INVALID_PARAMETER), 0;
    h.biWidth = b->width;
    h.biHeight = b->height;
    h.biPlanes = 1;
    h.biBitCount = WORD(b->depth);
    h.biCompression = BI_RGB;
    h.biSizeImage = DWORD(DibRowBytes(b->width, b->depth) * size_t(b->height));
    if (b->depth == 8) h.biClrUsed = b->coloursUsed;
    return b->height;
  }
  GdiObject* b = DibTarget(bitmap, start, lines, h);
  // Colour indices come from an 8-bit section only.
  if (b == nullptr || (h.biBitCount == 8 && b->depth != 8)) return SetLastError(ERROR_INVALID_PARAMETER), 0;
  // Drawing may have changed the surface since the indices were last set. Without this step the
  // indices would come out stale, and the colours could be ones the table does not hold.
  QuantizeDrawing(b);
  cairo_surface_flush(b->surface);
  // A row of 5 pixels at 24 bits is 15 bytes, padded to 16, so rows step by rowBytes and not by
  // width * 3.
  const size_t rowBytes = DibRowBytes(h.biWidth, h.biBitCount);
  if (h.biBitCount == 8) {
    // The rows of indices, and the table after the header.
    std::memcpy(reinterpret_cast<unsigned char*>(info) + h.biSize, b->colours.data(), 256 * sizeof(RGBQUAD));
    for (UINT i = 0; i < lines; ++i) {
      const UINT dibRow = start + i;
      const int y = h.biHeight > 0 ? b->height - 1 - int(dibRow) : int(dibRow);
      unsigned char* to = static_cast<unsigned char*>(bits) + rowBytes * i;
      std::memset(to, 0, rowBytes);
      std::memcpy(to, b->indices.data() + size_t(y) * size_t(b->width), size_t(b->width));
    }
    return int(lines);
  }
  for (UINT i = 0; i < lines; ++i) {
    const uint32_t* from = SurfaceRowOf(b, h, start + i);
    unsigned char* to = static_cast<unsigned char*>(bits) + rowBytes * i;
    if (h.biBitCount == 32) {
      std::memcpy(to, from, size_t(b->width) * 4);
      continue;
    }
    std::memset(to, 0, rowBytes);
    for (int x = 0; x < b->width; ++x, to += 3) {
      to[0] = BYTE(from[x]), to[1] = BYTE(from[x] >> 8), to[2] = BYTE(from[x] >> 16);
    }
  }
  return int(lines);
}

int SetDIBits(HDC, HBITMAP bitmap, UINT start, UINT lines, const void* bits, const BITMAPINFO* info, UINT usage) {
  if (info == nullptr || bits == nullptr || usage != DIB_RGB_COLORS) return SetLastError(ERROR_INVALID_PARAMETER), 0;
  std::lock_guard guard(gLock);
  const BITMAPINFOHEADER& h = info->bmiHeader;
  GdiObject* b = DibTarget(bitmap, start, lines, h);
  if (b == nullptr) return SetLastError(ERROR_INVALID_PARAMETER), 0;
  // Rows outside this call may hold drawing that the indices do not know yet, and the repaint at
  // the end covers the whole bitmap, so that drawing has to be turned into indices first.
  QuantizeDrawing(b);
  cairo_surface_flush(b->surface);
  const size_t rowBytes = DibRowBytes(h.biWidth, h.biBitCount);
  // Colour indices: into an 8-bit section as they are, into any other
  // bitmap as the colours of the header's table.
  const auto* table = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const unsigned char*>(info) + h.biSize);
  const size_t entries = h.biClrUsed != 0 ? h.biClrUsed : 256;
  for (UINT i = 0; i < lines; ++i) {
    uint32_t* to = SurfaceRowOf(b, h, start + i);
    const unsigned char* from = static_cast<const unsigned char*>(bits) + rowBytes * i;
    if (h.biBitCount == 8) {
      if (b->depth == 8) {
        const UINT dibRow = start + i;
        const int y = h.biHeight > 0 ? b->height - 1 - int(dibRow) : int(dibRow);
        // Indices go in by picture row, since b->indices is kept top-down whatever the surface's
        // own row order.
        std::memcpy(b->indices.data() + size_t(y) * size_t(b->width), from, size_t(b->width));
        continue;
      }
      // An index at or past the header's count has no table entry and becomes black, which keeps
      // the read inside the caller's table.
      for (int x = 0; x < b->width; ++x) to[x] = from[x] < entries ? PixelOfEntry(table[from[x]]) : 0xFF000000u;
      continue;
    }
    if (h.biBitCount == 32) {
      std::memcpy(to, from, size_t(b->width) * 4);
      continue;
    }
    // 24-bit rows carry no alpha: the pixels become opaque.
    for (int x = 0; x < b->width; ++x, from += 3)
      to[x] = 0xFF000000u | (uint32_t(from[2]) << 16) | (uint32_t(from[1]) << 8) | from[0];
  }
  cairo_surface_mark_dirty(b->surface);
  // An 8-bit section shows its table's colours: colours written into it
  // take their nearest entries.
  if (b->depth == 8) {
    // Indices written above have not reached the surface yet, so they are painted; colours went to
    // the surface, so they are turned into indices.
    if (h.biBitCount == 8)
      PaintIndices(b);
    else
      QuantizeDrawing(b);
  }
  return int(lines);
}

UINT SetDIBColorTable(HDC dc, UINT start, UINT count, const RGBQUAD* colours) {
  if (colours == nullptr) return 0;
  std::lock_guard guard(gLock);
  DeviceContext* d = DcOf(dc);
  GdiObject* b = d != nullptr ? ObjectOf(d->s.bitmap, Kind::Bitmap) : nullptr;
  if (b == nullptr || b->depth != 8 || start >= 256) return 0;
  // Order matters: pixels drawn so far are matched against the old table, then the table changes,
  // and the repaint gives every pixel its new colour. Without the first step the repaint would
  // wipe out that drawing.
  QuantizeDrawing(b);
  count = std::min(count, 256u - start);
  std::copy(colours, colours + count, b->colours.begin() + start);
  PaintIndices(b);
  return count;
}

UINT GetDIBColorTable(HDC dc, UINT start, UINT count, RGBQUAD* colours) {
  if (colours == nullptr) return 0;
  std::lock_guard guard(gLock);
  DeviceContext* d = DcOf(dc);
  const GdiObject* b = d != nullptr ? ObjectOf(d->s.bitmap, Kind::Bitmap) : nullptr;
  if (b == nullptr || b->depth != 8 || start >= 256) return 0;
  count = std::min(count, 256u - start);
  std::copy(b->colours.begin() + start, b->colours.begin() + start + count, colours);
  return count;
}

// Stock objects report success but stay, so programs may delete what GetStockObject gave them. A
// selected object is refused because a DC, or a state it saved, still names its handle; the old
// object has to be put back first.
BOOL DeleteObject(HGDIOBJ object) {
  std::lock_guard guard(gLock);
  GdiObject* o = ObjectOf(object);
  if (o == nullptr) return SetLastError(ERROR_INVALID_HANDLE), FALSE;
  if (o->stock) return TRUE;
  if (o->selected > 0) return SetLastError(ERROR_BUSY), FALSE;  // still selected into a DC
  gObjects.erase(uintptr_t(object));
  return TRUE;
}

// With a null buffer the answer is the size needed; with one too small it is 0 and nothing is
// written. Pens and regions are not described and give 0.
int GetObjectW(HGDIOBJ object, int size, void* buffer) {
  std::lock_guard guard(gLock);
  GdiObject* o = ObjectOf(object);
  if (o == nullptr) return 0;
  switch (o->kind) {
    case Kind::Bitmap: {
      if (buffer == nullptr) return sizeof(BITMAP);
      if (size < int(sizeof(BITMAP))) return 0;
      // Only a 32-bit section shares its memory with the caller, so only then is the bits pointer
      // given. The row size is that of the DIB, not of the 32-bit surface behind it.
      BITMAP bm{0, o->width, o->height, LONG(DibRowBytes(o->width, o->depth)), 1, WORD(o->depth),
                o->dibSection && o->depth == 32 ? cairo_image_surface_get_data(o->surface) : nullptr};
      // The size of the buffer picks the answer: a section asked with room for DIBSECTION gives
      // both parts, with less room just the BITMAP. The sign of biHeight tells the row order.
      if (o->dibSection && size >= int(sizeof(DIBSECTION))) {
        // A section also describes its header.
        DIBSECTION ds{};
        ds.dsBm = bm;
        BITMAPINFOHEADER& h = ds.dsBmih;
        h.biSize = sizeof(BITMAPINFOHEADER);
        h.biWidth = o->width;
        h.biHeight = o->bottomUp ? o->height : -o->height;
        h.biPlanes = 1;
        h.biBitCount = WORD(o->depth);
        h.biCompression = BI_RGB;
        h.biSizeImage = DWORD(DibRowBytes(o->width, o->depth) * size_t(o->height));
        h.biClrUsed = o->coloursUsed;
        std::memcpy(buffer, &ds, sizeof ds);
        return sizeof ds;
      }
      std::memcpy(buffer, &bm, sizeof bm);
      return sizeof bm;
    }
    case Kind::Font:
      if (buffer == nullptr) return sizeof(LOGFONTW);
      if (size < int(sizeof(LOGFONTW))) return 0;
      std::memcpy(buffer, &o->font, sizeof(LOGFONTW));
      return sizeof(LOGFONTW);
    case Kind::Brush: {
      if (buffer == nullptr) return sizeof(LOGBRUSH);
      if (size < int(sizeof(LOGBRUSH))) return 0;
      LOGBRUSH lb{o->brushStyle, o->color, ULONG_PTR(o->hatch)};
      std::memcpy(buffer, &lb, sizeof lb);
      return sizeof lb;
    }
    default: return 0;
  }
}

namespace {

HGDIOBJ& SlotFor(DcState& s, Kind kind) {
  switch (kind) {
    case Kind::Pen: return s.pen;
    case Kind::Brush: return s.brush;
    case Kind::Font: return s.font;
    default: return s.bitmap;
  }
}

void Reference(HGDIOBJ h, int delta) {
  if (GdiObject* o = ObjectOf(h)) o->selected += delta;
}

void ReferenceState(const DcState& s, int delta) {
  for (HGDIOBJ h : {s.pen, s.brush, s.font, s.bitmap}) Reference(h, delta);
}

// A new DC with default state and one reference on each object in it. A window DC has no bitmap,
// since TargetOf finds its surface by window. The caller must hold gLock, and the DC must later
// end through DeleteDC, or those references stay.
HDC MakeDc(HWND hwnd, bool client) {
  EnsureStock();
  auto dc = std::make_unique<DeviceContext>();
  dc->hwnd = hwnd;
  dc->client = client;
  dc->s.pen = gStock[BLACK_PEN];
  dc->s.brush = gStock[WHITE_BRUSH];
  dc->s.font = gStock[DEFAULT_GUI_FONT];
  dc->s.bitmap = hwnd == nullptr ? gDefaultBitmap : nullptr;
  ReferenceState(dc->s, 1);
  const uintptr_t h = gNextDc;
  gNextDc += 0x10;
  gDcs.emplace(h, std::move(dc));
  return reinterpret_cast<HDC>(h);
}

}  // namespace

HGDIOBJ SelectObject(HDC dcHandle, HGDIOBJ object) {
  std::lock_guard guard(gLock);
  DeviceContext* dc = DcOf(dcHandle);
  GdiObject* o = ObjectOf(object);
  if (dc == nullptr || o == nullptr) return SetLastError(ERROR_INVALID_HANDLE), nullptr;
  if (o->kind == Kind::Region) {
    SelectClipRgn(dcHandle, reinterpret_cast<HRGN>(object));
    return reinterpret_cast<HGDIOBJ>(uintptr_t(SIMPLEREGION));
  }
  if (o->kind == Kind::Bitmap) {
    if (dc->hwnd != nullptr) return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
    // A bitmap may be in one DC at a time. Choosing the one already there is allowed, and so is
    // the stock bitmap in many.
    if (o->selected > 0 && object != dc->s.bitmap && !o->stock) return SetLastError(ERROR_BUSY), nullptr;
  }
  HGDIOBJ& slot = SlotFor(dc->s, o->kind);
  HGDIOBJ old = slot;
  Reference(old, -1);
  slot = object;
  Reference(object, 1);
  return old;
}

HGDIOBJ GetCurrentObject(HDC dcHandle, UINT type) {
  std::lock_guard guard(gLock);
  DeviceContext* dc = DcOf(dcHandle);
  if (dc == nullptr) return nullptr;
  switch (type) {
    case OBJ_PEN: return dc->s.pen;
    case OBJ_BRUSH: return dc->s.brush;
    case OBJ_FONT: return dc->s.font;
    case OBJ_BITMAP: return dc->s.bitmap;
    default: return nullptr;
  }
}

// Gives a DC its own capabilities, as a printer has: GetDeviceCaps then looks in caps before
// anything else, and onDelete runs once when DeleteDC ends the DC.
BOOL SetDeviceCaps(HDC dcHandle, const std::map<int, int>& caps, std::function<void()> onDelete) {
  std::lock_guard guard(gLock);
  DeviceContext* dc = DcOf(dcHandle);
  if (dc == nullptr) return SetLastError(ERROR_INVALID_HANDLE), FALSE;
  dc->caps = caps;
  dc->onDelete = std::move(onDelete);
  return TRUE;
}

HDC CreateCompatibleDC(HDC) {
  std::lock_guard guard(gLock);
  return MakeDc(nullptr, true);
}

BOOL DeleteDC(HDC dcHandle) {
  std::lock_guard guard(gLock);
  const auto it = gDcs.find(uintptr_t(dcHandle));
  if (it == gDcs.end()) return SetLastError(ERROR_INVALID_HANDLE), FALSE;
  ReferenceState(it->second->s, -1);
  for (const DcState& s : it->second->saved) ReferenceState(s, -1);
  // Moved out before the erase destroys the DC. The callback runs when the handle is already gone,
  // so it cannot find the DC again, though gLock is still held.
  const std::function<void()> onDelete = std::move(it->second->onDelete);
  gDcs.erase(it);
  if (onDelete) onDelete();
  return TRUE;
}

// Each call makes a fresh DC with default state, which ReleaseDC destroys; nothing set on it
// carries over to the next GetDC. Null stands for the desktop window.
HDC GetDC(HWND hwnd) {
  if (hwnd != nullptr && !IsWindow(hwnd)) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), nullptr;
  std::lock_guard guard(gLock);
  return MakeDc(hwnd == nullptr ? GetDesktopWindow() : hwnd, true);
}

HDC GetWindowDC(HWND hwnd) {
  if (hwnd != nullptr && !IsWindow(hwnd)) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), nullptr;
  std::lock_guard guard(gLock);
  return MakeDc(hwnd == nullptr ? GetDesktopWindow() : hwnd, false);
}

int ReleaseDC(HWND, HDC dc) { return DeleteDC(dc) ? 1 : 0; }

HWND WindowFromDC(HDC dcHandle) {
  std::lock_guard guard(gLock);
  DeviceContext* dc = DcOf(dcHandle);
  return dc != nullptr ? dc->hwnd : nullptr;
}

// The update rectangle is read before ValidateRect clears it, and with nothing to update the whole
// client area is painted. This function takes gLock only around making the DC and not while it
// sends messages, so a window procedure that waits for another thread's drawing does not block it.
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint) {
  if (paint == nullptr || !IsWindow(hwnd)) return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
  RECT update;
  if (!GetUpdateRect(hwnd, &update, FALSE)) GetClientRect(hwnd, &update);
  const bool erase = TakeEraseRequest(hwnd);
  // The frame is drawn with each paint of a window that has one.
  RECT window, client;
  GetWindowRect(hwnd, &window);
  GetClientRect(hwnd, &client);
  if (window.right - window.left != client.right || window.bottom - window.top != client.bottom)
    SendMessageW(hwnd, WM_NCPAINT, 1, 0);
  ValidateRect(hwnd, nullptr);
  InvalidateChildrenUnder(hwnd, update);
  HDC dcHandle;
  {
    std::lock_guard guard(gLock);
    dcHandle = MakeDc(hwnd, true);
    DeviceContext* dc = DcOf(dcHandle);
    dc->painting = true;
    dc->paintClip = update;
  }
  *paint = PAINTSTRUCT{dcHandle, FALSE, update, FALSE, FALSE, {}};
  // fErase tells the program that the background is still to be erased: a procedure that handled
  // WM_ERASEBKGND answers nonzero and so leaves it FALSE.
  if (erase) paint->fErase = SendMessageW(hwnd, WM_ERASEBKGND, WPARAM(dcHandle), 0) == 0;
  return dcHandle;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint) {
  if (paint == nullptr) return FALSE;
  DeleteDC(paint->hdc);
  if (DisplayAttached()) PresentWindow(hwnd);
  return TRUE;
}

int SaveDC(HDC dcHandle) {
  std::lock_guard guard(gLock);
  DeviceContext* dc = DcOf(dcHandle);
  if (dc == nullptr) return 0;
  // The copy in saved keeps its own references, so an object chosen in that state cannot be
  // deleted while it waits to be restored. The answer is the new depth, which RestoreDC takes as a
  // positive number.
  dc->saved.push_back(dc->s);
  ReferenceState(dc->s, 1);
  return int(dc->saved.size());
}

BOOL RestoreDC(HDC dcHandle, int saved) {
  std::lock_guard guard(gLock);
  DeviceContext* dc = DcOf(dcHandle);
  if (dc == nullptr) return FALSE;
  const int depth = int(dc->saved.size());
  // With three states saved, -1 gives 3 and -2 gives 2; a number out of range leaves the DC
  // untouched.
  const int target = saved < 0 ? depth + saved + 1 : saved;  // -1: the last saved
  if (target < 1 || target > depth) return FALSE;
  while (int(dc->saved.size()) >= target) {
    // Drops the references of the state being replaced; those of the saved copy pass to the
    // current state with it, so they are not counted again. States above the target are popped and
    // released on the way.
    ReferenceState(dc->s, -1);
    dc->s = dc->saved.back();
    dc->saved.pop_back();
  }
  return TRUE;
}

int GetDeviceCaps(HDC dcHandle, int index) {
  {
    std::lock_guard guard(gLock);
    if (DeviceContext* dc = DcOf(dcHandle); dc != nullptr && !dc->caps.empty()) {
      const auto it = dc->caps.find(index);
      if (it != dc->caps.end()) return it->second;
      return index == RASTERCAPS ? RC_BITBLT | RC_DI_BITMAP | RC_STRETCHBLT | RC_STRETCHDIB : 0;
    }
  }
  switch (index) {
    case RASTERCAPS: return RC_BITBLT | RC_DI_BITMAP | RC_STRETCHBLT | RC_STRETCHDIB;
    case HORZRES: return ScreenWidth();
    case VERTRES: return ScreenHeight();
    case BITSPIXEL: return 32;
    case LOGPIXELSX: case LOGPIXELSY: return 96;
    default: return 0;
  }
}

namespace {

// Runs f on the DC under gLock, or answers failure when the handle is stale. The type of failure
// sets the return type, and f may call other GDI functions, since the lock is recursive.
template <typename T, typename F>
T WithDc(HDC dcHandle, T failure, F f) {
  std::lock_guard guard(gLock);
  DeviceContext* dc = DcOf(dcHandle);
  if (dc == nullptr) return SetLastError(ERROR_INVALID_HANDLE), failure;
  return f(dc);
}

// Works on the POINT member of DcState that the member pointer names. An offset of 0 leaves the
// value as it is while old receives it, which is how the two origin getters below are made;
// MoveToEx uses it for the current point.
BOOL SetOrigin(HDC dcHandle, POINT DcState::*field, int x, int y, POINT* old, bool offset) {
  return WithDc(dcHandle, FALSE, [&](DeviceContext* dc) {
    POINT& p = dc->s.*field;
    if (old != nullptr) *old = p;
    p = offset ? POINT{p.x + x, p.y + y} : POINT{x, y};
    return TRUE;
  });
}

}  // namespace

COLORREF SetTextColor(HDC dc, COLORREF c) {
  return WithDc(dc, CLR_INVALID, [c](DeviceContext* d) { return std::exchange(d->s.text, c); });
}
COLORREF GetTextColor(HDC dc) { return WithDc(dc, CLR_INVALID, [](DeviceContext* d) { return d->s.text; }); }
COLORREF SetBkColor(HDC dc, COLORREF c) {
  return WithDc(dc, CLR_INVALID, [c](DeviceContext* d) { return std::exchange(d->s.bk, c); });
}
COLORREF GetBkColor(HDC dc) { return WithDc(dc, CLR_INVALID, [](DeviceContext* d) { return d->s.bk; }); }
int SetBkMode(HDC dc, int mode) {
  if (mode != TRANSPARENT && mode != OPAQUE) return 0;
  return WithDc(dc, 0, [mode](DeviceContext* d) { return std::exchange(d->s.bkMode, mode); });
}
int GetBkMode(HDC dc) { return WithDc(dc, 0, [](DeviceContext* d) { return d->s.bkMode; }); }
int SetROP2(HDC dc, int mode) {
  if (mode < 1 || mode > 16) return 0;
  return WithDc(dc, 0, [mode](DeviceContext* d) { return std::exchange(d->s.rop2, mode); });
}
COLORREF SetDCBrushColor(HDC dc, COLORREF c) {
  return WithDc(dc, CLR_INVALID, [c](DeviceContext* d) { return std::exchange(d->s.dcBrush, c); });
}
COLORREF SetDCPenColor(HDC dc, COLORREF c) {
  return WithDc(dc, CLR_INVALID, [c](DeviceContext* d) { return std::exchange(d->s.dcPen, c); });
}
int SetStretchBltMode(HDC dc, int mode) {
  return WithDc(dc, 0, [mode](DeviceContext* d) { return std::exchange(d->s.stretch, mode); });
}
BOOL SetBrushOrgEx(HDC dc, int x, int y, POINT* old) { return SetOrigin(dc, &DcState::brushOrg, x, y, old, false); }
BOOL SetViewportOrgEx(HDC dc, int x, int y, POINT* old) { return SetOrigin(dc, &DcState::viewport, x, y, old, false); }
BOOL SetWindowOrgEx(HDC dc, int x, int y, POINT* old) { return SetOrigin(dc, &DcState::window, x, y, old, false); }
BOOL OffsetViewportOrgEx(HDC dc, int x, int y, POINT* old) {
  return SetOrigin(dc, &DcState::viewport, x, y, old, true);
}
BOOL GetViewportOrgEx(HDC dc, POINT* org) { return SetOrigin(dc, &DcState::viewport, 0, 0, org, true); }
BOOL GetWindowOrgEx(HDC dc, POINT* org) { return SetOrigin(dc, &DcState::window, 0, 0, org, true); }

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
  std::lock_guard guard(gLock);
  auto o = NewObject(Kind::Region);
  o->rect = RECT{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
  return reinterpret_cast<HRGN>(AddObject(std::move(o)));
}

HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int width, int height) {
  HRGN region = CreateRectRgn(left, top, right, bottom);
  std::lock_guard guard(gLock);
  if (GdiObject* o = ObjectOf(region, Kind::Region)) o->round = SIZE{std::max(0, width), std::max(0, height)};
  return region;
}

namespace {

// Shapes are stored as spans by window, apart from the region objects, so SetWindowRgn can free
// the region it was given at once.
std::map<HWND, std::vector<RECT>> gWindowShapes;

// The rows of a region as rectangles one pixel high (a plain rectangle as
// itself), corners cut along their ellipse.
std::vector<RECT> SpansOf(const GdiObject& o) {
  const RECT r = o.rect;
  const int a = int(o.round.cx) / 2, b = int(o.round.cy) / 2;
  if (a <= 0 || b <= 0) return {r};
  std::vector<RECT> spans;
  for (int y = int(r.top); y < int(r.bottom); ++y) {
    int inset = 0;
    // Rows within b of the top or the bottom lose what lies outside the
    // corner's ellipse.
    const int fromEdge = std::min(y - int(r.top), int(r.bottom) - 1 - y);
    if (fromEdge < b) {
      // For radii of 4 the top row has dy 3.5, measured at the pixel's centre, and dx = 4 * sqrt(1
      // - 12.25 / 16), about 1.9, so it is inset by 4 - 2 = 2. The next two rows are inset by 1
      // and 0.
      const double dy = double(b - fromEdge) - 0.5;
      const double dx = double(a) * std::sqrt(std::max(0.0, 1.0 - dy * dy / (double(b) * b)));
      inset = std::max(0, a - int(std::lround(dx)));
    }
    if (int(r.left) + inset < int(r.right) - inset) spans.push_back(RECT{r.left + inset, y, r.right - inset, y + 1});
  }
  return spans;
}

}  // namespace

int SetWindowRgn(HWND hwnd, HRGN region, BOOL redraw) {
  if (!IsWindow(hwnd)) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), 0;
  {
    std::lock_guard guard(gLock);
    if (region == nullptr) {
      gWindowShapes.erase(hwnd);
    } else {
      GdiObject* o = ObjectOf(region, Kind::Region);
      if (o == nullptr) return SetLastError(ERROR_INVALID_HANDLE), 0;
      gWindowShapes[hwnd] = SpansOf(*o);
    }
  }
  // The window owns the region from now on.
  if (region != nullptr) DeleteObject(region);
  if (redraw) InvalidateRect(hwnd, nullptr, TRUE);
  kwin::PresentWindow(hwnd);
  return 1;
}

namespace kwin {

// False means the window has no shape of its own, and spans is left as it was. The caller gets a
// copy, so it needs no lock to use it.
bool WindowShapeOf(HWND hwnd, std::vector<RECT>* spans) {
  std::lock_guard guard(gLock);
  const auto it = gWindowShapes.find(hwnd);
  if (it == gWindowShapes.end()) return false;
  *spans = it->second;
  return true;
}

void ForgetWindowShape(HWND hwnd) {
  std::lock_guard guard(gLock);
  gWindowShapes.erase(hwnd);
}

}  // namespace kwin

namespace {

// Finds what the clip calls report by building the target again with the new clip. Holes are not
// looked at, so the result is a simple region even where child windows cut into it.
int ClipResult(DeviceContext* dc) {
  Target t;
  if (!TargetOf(dc, &t)) return ERROR;
  return IsRectEmpty(&t.clip) ? NULLREGION : SIMPLEREGION;
}

}  // namespace

int SelectClipRgn(HDC dcHandle, HRGN region) {
  return WithDc(dcHandle, ERROR, [region](DeviceContext* dc) {
    if (region == nullptr) {
      dc->s.clipped = false;
      return ClipResult(dc);
    }
    GdiObject* r = ObjectOf(region, Kind::Region);
    if (r == nullptr) return ERROR;
    // A selected region is in device units relative to the DC's origin.
    Target t;
    if (!TargetOf(dc, &t)) return ERROR;
    // The region replaces any clip set before, unlike IntersectClipRect, and is moved by the
    // target's origin only: the viewport and window origins play no part.
    dc->s.clip = r->rect;
    OffsetRect(&dc->s.clip, t.origin.x, t.origin.y);
    dc->s.clipped = true;
    return ClipResult(dc);
  });
}

int IntersectClipRect(HDC dcHandle, int left, int top, int right, int bottom) {
  return WithDc(dcHandle, ERROR, [&](DeviceContext* dc) {
    Target t;
    if (!TargetOf(dc, &t)) return ERROR;
    const RECT r = ToDevice(dc, t, RECT{left, top, right, bottom});
    // The first call has nothing to narrow, so its rectangle becomes the clip; later ones can only
    // shrink it. The rectangle is logical, so here all the origins apply.
    if (dc->s.clipped) IntersectRect(&dc->s.clip, &dc->s.clip, &r); else dc->s.clip = r;
    dc->s.clipped = true;
    return ClipResult(dc);
  });
}

int GetClipBox(HDC dcHandle, RECT* rect) {
  return WithDc(dcHandle, ERROR, [rect](DeviceContext* dc) {
    Target t;
    if (rect == nullptr || !TargetOf(dc, &t)) return ERROR;
    // Where logical (0, 0) lands is the whole offset, as there is no scaling, so taking it off
    // brings the clip back to logical coordinates.
    const POINT o = ToDevice(dc, t, 0, 0);
    *rect = t.clip;
    OffsetRect(rect, -o.x, -o.y);
    return IsRectEmpty(rect) ? NULLREGION : SIMPLEREGION;
  });
}

COLORREF SetPixel(HDC dcHandle, int x, int y, COLORREF color) {
  return WithDc(dcHandle, CLR_INVALID, [&](DeviceContext* dc) -> COLORREF {
    Target t;
    if (!TargetOf(dc, &t)) return CLR_INVALID;
    const POINT p = ToDevice(dc, t, x, y);
    // Also false for pixels under a child or sibling that the DC leaves out, so nothing is drawn
    // over those windows.
    if (!Shows(t, p.x, p.y)) return CLR_INVALID;
    cairo_surface_flush(t.surface);
    PixelRow(t, p.y)[p.x] = PixelOf(color);
    cairo_surface_mark_dirty(t.surface);
    return color;
  });
}

COLORREF GetPixel(HDC dcHandle, int x, int y) {
  return WithDc(dcHandle, CLR_INVALID, [&](DeviceContext* dc) -> COLORREF {
    Target t;
    if (!TargetOf(dc, &t)) return CLR_INVALID;
    const POINT p = ToDevice(dc, t, x, y);
    if (p.x < t.clip.left || p.x >= t.clip.right || p.y < t.clip.top || p.y >= t.clip.bottom) return CLR_INVALID;
    cairo_surface_flush(t.surface);
    return ColorOf(PixelRow(t, p.y)[p.x]);
  });
}

BOOL MoveToEx(HDC dcHandle, int x, int y, POINT* old) { return SetOrigin(dcHandle, &DcState::pos, x, y, old, false); }

BOOL LineTo(HDC dcHandle, int x, int y) {
  return WithDc(dcHandle, FALSE, [&](DeviceContext* dc) {
    // A one-pixel pen does not draw the end point, so the next LineTo starts on a pixel this one
    // left alone. The current point moves even with a null pen.
    StrokeLine(dc, dc->s.pos, POINT{x, y});
    dc->s.pos = POINT{x, y};
    return TRUE;
  });
}

BOOL Polyline(HDC dcHandle, const POINT* points, int count) {
  if (points == nullptr || count < 2) return FALSE;
  return WithDc(dcHandle, FALSE, [&](DeviceContext* dc) {
    // With a one-pixel pen each segment leaves out its end, which the next one draws as its start;
    // the last point of the whole line stays undrawn.
    for (int i = 1; i < count; ++i) StrokeLine(dc, points[i - 1], points[i]);
    return TRUE;
  });
}

namespace {

BOOL PolygonImpl(HDC dcHandle, const POINT* points, int count, bool smooth) {
  if (points == nullptr || count < 2) return FALSE;
  return WithDc(dcHandle, FALSE, [&](DeviceContext* dc) {
    {
      // The canvas lives in its own block so that it is gone before StrokeLine writes pixels for
      // the outline.
      Canvas c(dc, smooth);
      if (!c) return TRUE;
      cairo_set_fill_rule(c.cr, CAIRO_FILL_RULE_EVEN_ODD);
      // Pixel centres: a point (x, y) covers the pixel whose corner it names.
      for (int i = 0; i < count; ++i)
        (i == 0 ? cairo_move_to : cairo_line_to)(c.cr, points[i].x + (smooth ? 0.0 : 0.5), points[i].y + (smooth ? 0.0 : 0.5));
      cairo_close_path(c.cr);
      FillPath(dc, c.cr, dc->s.brush);
    }
    if (!smooth) {
      for (int i = 0; i < count; ++i) StrokeLine(dc, points[i], points[(i + 1) % count]);
    }
    return TRUE;
  });
}

}  // namespace

BOOL Polygon(HDC dc, const POINT* points, int count) { return PolygonImpl(dc, points, count, false); }
BOOL PolygonSmooth(HDC dc, const POINT* points, int count) { return PolygonImpl(dc, points, count, true); }

BOOL Rectangle(HDC dcHandle, int left, int top, int right, int bottom) {
  return WithDc(dcHandle, FALSE, [&](DeviceContext* dc) {
    if (right < left) std::swap(left, right);
    if (bottom < top) std::swap(top, bottom);
    GdiObject* pen = ObjectOf(dc->s.pen, Kind::Pen);
    const bool nullPen = pen == nullptr || (pen->penStyle & PS_STYLE_MASK) == PS_NULL;
    Target t;
    if (!TargetOf(dc, &t)) return FALSE;
    // Without a pen the fill is one pixel smaller, as on the platform.
    RECT fill = nullPen ? RECT{left, top, right - 1, bottom - 1} : RECT{left, top, right, bottom};
    FillDevice(dc, t, ToDevice(dc, t, fill), reinterpret_cast<HBRUSH>(dc->s.brush), 0);
    if (nullPen) return TRUE;
    const int w = pen->penWidth;
    if (w <= 1) {
      // Right and bottom lie outside the rectangle, hence the - 1. Each side stops before its end
      // corner, where the next one begins, so the four corners are drawn once.
      const POINT c[5] = {{left, top}, {right - 1, top}, {right - 1, bottom - 1}, {left, bottom - 1}, {left, top}};
      for (int i = 0; i < 4; ++i) StrokeLine(dc, c[i], c[i + 1]);
      // A 1x1 rectangle has four sides of no length, so this one-pixel line draws its only point.
      if (right - left == 1 || bottom - top == 1) StrokeLine(dc, c[0], POINT{c[0].x + 1, c[0].y});
      return TRUE;
    }
    const COLORREF color = SolidColorOf(dc, dc->s.pen, pen);
    // Wider pens grow inwards: pass k lies k pixels inside the edge, so the outer size stays the
    // one asked for.
    for (int k = 0; k < w; ++k) {
      const RECT edges[4] = {{left, top + k, right, top + k + 1}, {left, bottom - 1 - k, right, bottom - k},
                             {left + k, top, left + k + 1, bottom}, {right - 1 - k, top, right - k, bottom}};
      for (const RECT& e : edges) {
        const RECT d = ToDevice(dc, t, e);
        const uint32_t p = PixelOf(color);
        ForPixels(t, d, [p](uint32_t& px, int, int) { px = p; });
      }
    }
    return TRUE;
  });
}

BOOL Ellipse(HDC dcHandle, int left, int top, int right, int bottom) {
  return WithDc(dcHandle, FALSE, [&](DeviceContext* dc) {
    Canvas c(dc);
    if (!c) return TRUE;
    const double cx = (left + right) / 2.0, cy = (top + bottom) / 2.0;
    // For a box from 0 to 10 the centre is 5 and the radius 4.5, so a one-pixel stroke reaches
    // exactly from 0 to 10. The lower limit keeps the scale away from 0, which cairo rejects as a
    // matrix that cannot be inverted.
    const double rx = std::max(0.5, (right - left - 1) / 2.0), ry = std::max(0.5, (bottom - top - 1) / 2.0);
    // The scale applies only while the arc is added. It is undone before stroking, or the pen
    // would be stretched along with the ellipse.
    cairo_save(c.cr);
    cairo_translate(c.cr, cx, cy);
    cairo_scale(c.cr, rx, ry);
    cairo_arc(c.cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(c.cr);
    cairo_path_t* path = cairo_copy_path(c.cr);
    FillPath(dc, c.cr, dc->s.brush);
    GdiObject* pen = ObjectOf(dc->s.pen, Kind::Pen);
    if (pen != nullptr && (pen->penStyle & PS_STYLE_MASK) != PS_NULL) {
      cairo_append_path(c.cr, path);
      SetColor(c.cr, SolidColorOf(dc, dc->s.pen, pen));
      cairo_set_line_width(c.cr, pen->penWidth);
      cairo_stroke(c.cr);
    }
    cairo_path_destroy(path);
    return TRUE;
  });
}

int FillRect(HDC dcHandle, const RECT* rect, HBRUSH brush) {
  if (rect == nullptr) return 0;
  return WithDc(dcHandle, 0, [&](DeviceContext* dc) {
    if (BrushOf(brush) == nullptr) return 0;
    Target t;
    if (!TargetOf(dc, &t)) return 0;
    FillDevice(dc, t, ToDevice(dc, t, *rect), brush, 0);
    return 1;
  });
}

int FrameRect(HDC dcHandle, const RECT* rect, HBRUSH brush) {
  if (rect == nullptr) return 0;
  return WithDc(dcHandle, 0, [&](DeviceContext* dc) {
    if (BrushOf(brush) == nullptr) return 0;
    Target t;
    if (!TargetOf(dc, &t)) return 0;
    const RECT r = ToDevice(dc, t, *rect);
    if (IsRectEmpty(&r)) return 1;
    // Four strips one pixel thick that share their corners, which does not show because the brush
    // is copied, not combined. Logical and device units have the same size, so the frame is one
    // pixel in both.
    for (const RECT& e : {RECT{r.left, r.top, r.right, r.top + 1}, RECT{r.left, r.bottom - 1, r.right, r.bottom},
                          RECT{r.left, r.top, r.left + 1, r.bottom}, RECT{r.right - 1, r.top, r.right, r.bottom}})
      FillDevice(dc, t, e, brush, 0);
    return 1;
  });
}

BOOL InvertRect(HDC dcHandle, const RECT* rect) {
  if (rect == nullptr) return FALSE;
  return WithDc(dcHandle, FALSE, [&](DeviceContext* dc) {
    Target t;
    if (!TargetOf(dc, &t)) return FALSE;
    ForPixels(t, ToDevice(dc, t, *rect), [](uint32_t& p, int, int) { p = ~p | 0xFF000000u; });
    return TRUE;
  });
}

BOOL DrawFocusRect(HDC dcHandle, const RECT* rect) {
  if (rect == nullptr) return FALSE;
  return WithDc(dcHandle, FALSE, [&](DeviceContext* dc) {
    Target t;
    if (!TargetOf(dc, &t)) return FALSE;
    const RECT r = ToDevice(dc, t, *rect);
    // Every other pixel of the frame, inverted, so that drawing it twice removes it.
    auto dot = [](uint32_t& p, int x, int y) {
      if (((x + y) & 1) == 0) p = ~p | 0xFF000000u;
    };
    ForPixels(t, RECT{r.left, r.top, r.right, r.top + 1}, dot);
    // The side strips start a row below the top and end a row above the bottom, and these tests
    // skip a second strip that would fall on the first. A pixel inverted twice in one call would
    // not show.
    if (r.bottom - 1 > r.top) ForPixels(t, RECT{r.left, r.bottom - 1, r.right, r.bottom}, dot);
    ForPixels(t, RECT{r.left, r.top + 1, r.left + 1, r.bottom - 1}, dot);
    if (r.right - 1 > r.left) ForPixels(t, RECT{r.right - 1, r.top + 1, r.right, r.bottom - 1}, dot);
    return TRUE;
  });
}

BOOL PatBlt(HDC dcHandle, int x, int y, int width, int height, DWORD rop) {
  return WithDc(dcHandle, FALSE, [&](DeviceContext* dc) {
    Target t;
    if (!TargetOf(dc, &t)) return FALSE;
    RECT r = ToDevice(dc, t, RECT{x, y, x + width, y + height});
    if (r.right < r.left) std::swap(r.left, r.right);
    if (r.bottom < r.top) std::swap(r.top, r.bottom);
    switch (rop) {
      case PATCOPY: FillDevice(dc, t, r, reinterpret_cast<HBRUSH>(dc->s.brush), 0); return TRUE;
      case PATINVERT: FillDevice(dc, t, r, reinterpret_cast<HBRUSH>(dc->s.brush), 1); return TRUE;
      case DSTINVERT: ForPixels(t, r, [](uint32_t& p, int, int) { p = ~p | 0xFF000000u; }); return TRUE;
      case BLACKNESS: ForPixels(t, r, [](uint32_t& p, int, int) { p = 0xFF000000u; }); return TRUE;
      case WHITENESS: ForPixels(t, r, [](uint32_t& p, int, int) { p = 0xFFFFFFFFu; }); return TRUE;
      default: return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
    }
  });
}

namespace {

// The top-left and bottom-right colours of an edge's outer or inner ring;
// false when the edge has no such ring. Soft raised edges light the outer
// ring brighter and the inner one less; flat edges are a shadow line around
// the face; mono ones a frame line around the window colour.
bool RingColours(UINT edge, UINT flags, bool outer, int* tl, int* br) {
  // Each ring has its own pair of flags, so an edge may have an outer ring, an inner one or both.
  // Later tests override earlier ones: soft changes only the lit side of a raised ring, mono
  // replaces both colours, and flat counts only without mono.
  const UINT raised = outer ? BDR_RAISEDOUTER : BDR_RAISEDINNER, sunken = outer ? BDR_SUNKENOUTER : BDR_SUNKENINNER;
  if (edge & raised) *tl = outer ? COLOR_3DLIGHT : COLOR_3DHIGHLIGHT, *br = outer ? COLOR_3DDKSHADOW : COLOR_3DSHADOW;
  if (edge & sunken) *tl = outer ? COLOR_3DSHADOW : COLOR_3DDKSHADOW, *br = outer ? COLOR_3DHIGHLIGHT : COLOR_3DLIGHT;
  if (!(edge & (raised | sunken))) return false;
  if ((flags & BF_SOFT) && (edge & raised)) *tl = outer ? COLOR_3DHIGHLIGHT : COLOR_3DLIGHT;
  if (flags & BF_MONO) *tl = *br = outer ? COLOR_WINDOWFRAME : COLOR_WINDOW;
  else if (flags & BF_FLAT) *tl = *br = outer ? COLOR_3DSHADOW : COLOR_3DFACE;
  return true;
}

// A diagonal edge: each ring a one-pixel line from the opposite corner to
// the corner the flags end at, the inner ring one pixel inside the outer;
// a line that ends at the top takes a ring's top-left colour, one that ends
// at the bottom its bottom-right colour.
BOOL DrawDiagonalEdge(HDC dc, RECT* rect, UINT edge, UINT flags) {
  RECT r = *rect;
  const bool endTop = (flags & BF_TOP) != 0, endRight = (flags & BF_RIGHT) != 0;
  // w and h count the steps between pixels, one less than the size, so a single pixel gives 0 and
  // is still drawn once by the loop below.
  const int w = int(r.right - r.left) - 1, h = int(r.bottom - r.top) - 1;
  if (w < 0 || h < 0) return TRUE;
  for (int ring = 0; ring < 2; ++ring) {
    int tl = -1, br = -1;
    if (!RingColours(edge, flags, ring == 0, &tl, &br)) continue;
    const COLORREF color = GetSysColor(endTop ? tl : br);
    // From the start corner to the end corner, a pixel a step along the longer side.
    const int steps = std::max(w, h);
    for (int i = 0; i <= steps; ++i) {
      // With w 9 and h 3, step 5 of 9 gives dx 5 and dy 5 * 3 / 9 = 1, so no pixel is skipped
      // along the longer side.
      const int dx = steps == 0 ? 0 : int((long long)i * w / steps), dy = steps == 0 ? 0 : int((long long)i * h / steps);
      const int x = endRight ? r.left + dx : r.right - 1 - dx;
      const int y = endTop ? r.bottom - 1 - dy : r.top + dy;
      SetPixel(dc, x + (ring == 1 ? (endRight == endTop ? -1 : 1) : 0), y, color);
    }
  }
  if (flags & BF_ADJUST) InflateRect(rect, -1, -1);
  return TRUE;
}

}  // namespace

BOOL DrawEdge(HDC dcHandle, RECT* rect, UINT edge, UINT flags) {
  if (rect == nullptr) return FALSE;
  if (flags & BF_DIAGONAL) return DrawDiagonalEdge(dcHandle, rect, edge, flags);
  RECT r = *rect;
  // Outer then inner ring.
  for (const bool outer : {true, false}) {
    int tl = -1, br = -1;
    if (!RingColours(edge, flags, outer, &tl, &br)) continue;
    HBRUSH tlb = GetSysColorBrush(tl), brb = GetSysColorBrush(br);
    // Top and left are filled before bottom and right, so the top-right and bottom-left corners
    // take the bottom-right colour.
    if (flags & BF_TOP) { RECT e{r.left, r.top, r.right, r.top + 1}; FillRect(dcHandle, &e, tlb); }
    if (flags & BF_LEFT) { RECT e{r.left, r.top, r.left + 1, r.bottom}; FillRect(dcHandle, &e, tlb); }
    if (flags & BF_BOTTOM) { RECT e{r.left, r.bottom - 1, r.right, r.bottom}; FillRect(dcHandle, &e, brb); }
    if (flags & BF_RIGHT) { RECT e{r.right - 1, r.top, r.right, r.bottom}; FillRect(dcHandle, &e, brb); }
    // The rectangle shrinks only on sides the flags name and only for rings that exist, so what is
    // left is the area inside the drawn lines; BF_MIDDLE fills it and BF_ADJUST hands it back.
    if (flags & BF_LEFT) r.left++;
    if (flags & BF_TOP) r.top++;
    if (flags & BF_RIGHT) r.right--;
    if (flags & BF_BOTTOM) r.bottom--;
  }
  if (flags & BF_MIDDLE) FillRect(dcHandle, &r, GetSysColorBrush(COLOR_3DFACE));
  if (flags & BF_ADJUST) *rect = r;
  return TRUE;
}

namespace {

// A solid triangle pointing up, down, left or right (0 to 3), centred in r:
// rows (or columns) one pixel wider on each side from the point to the base.
void FillArrow(HDC dc, const RECT& r, int direction, COLORREF colour) {
  const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  // A quarter of the shorter side. In a 16x16 square half is 4 and the centre 8: an up arrow fills
  // rows 6 to 10 with widths 1, 3, 5, 7 and 9.
  const int half = std::max(1, int(std::min(r.right - r.left, r.bottom - r.top)) / 4);
  HBRUSH brush = CreateSolidBrush(colour);
  for (int k = 0; k <= half; ++k) {
    const int along = direction == 0 || direction == 2 ? k : half - k;  // the distance from the start of the run
    RECT run;
    if (direction < 2) {
      const int y = cy - half / 2 + along;
      run = RECT{cx - k, y, cx + k + 1, y + 1};
    } else {
      const int x = cx - half / 2 + along;
      run = RECT{x, cy - k, x + 1, cy + k + 1};
    }
    FillRect(dc, &run, brush);
  }
  DeleteObject(brush);
}

void PenLine(HDC dc, COLORREF colour, int width, std::initializer_list<POINT> points) {
  HPEN pen = CreatePen(PS_SOLID, width, colour);
  HGDIOBJ old = SelectObject(dc, pen);
  Polyline(dc, points.begin(), int(points.size()));
  // The old pen goes back before the delete, since DeleteObject refuses an object that is still
  // selected and the pen would then leak.
  SelectObject(dc, old);
  DeleteObject(pen);
}

// The tick of a check box or a checked menu item, in the square r.
void DrawTick(HDC dc, const RECT& r, COLORREF colour) {
  const int w = r.right - r.left, h = r.bottom - r.top;
  // The points are tenths of the square, so the tick scales with it: a short stroke down, then a
  // longer one up. In a 20x20 square at (0, 0) they are (4, 10), (8, 14) and (16, 6), with a pen 4
  // wide.
  PenLine(dc, colour, std::max(2, w / 5),
       {{r.left + w * 2 / 10, r.top + h / 2}, {r.left + w * 4 / 10, r.top + h * 7 / 10}, {r.left + w * 8 / 10, r.top + h * 3 / 10}});
}

}  // namespace

BOOL DrawFrameControl(HDC dc, RECT* rect, UINT type, UINT state) {
  if (rect == nullptr) return FALSE;
  RECT r = *rect;
  const COLORREF ink = GetSysColor((state & DFCS_INACTIVE) ? COLOR_GRAYTEXT : COLOR_BTNTEXT);
  const bool pushed = (state & DFCS_PUSHED) != 0;
  // Draws the frame and face of a push button and leaves face as the area inside, moved by one
  // pixel when pushed, so glyphs drawn afterwards follow the press.
  auto button = [&](RECT* face) {
    if (state & DFCS_FLAT) FrameRect(dc, face, GetSysColorBrush(COLOR_3DSHADOW)), InflateRect(face, -1, -1);
    else DrawEdge(dc, face, pushed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_ADJUST);
    if (!(state & DFCS_TRANSPARENT)) FillRect(dc, face, GetSysColorBrush(COLOR_3DFACE));
    if (pushed) OffsetRect(face, 1, 1);
  };
  switch (type) {
    case DFC_SCROLL: {
      const UINT part = state & 0xFF;
      if (part == DFCS_SCROLLSIZEGRIP || part == DFCS_SCROLLSIZEGRIPRIGHT) {
        if (!(state & DFCS_TRANSPARENT)) FillRect(dc, &r, GetSysColorBrush(COLOR_3DFACE));
        // Diagonals 4 pixels apart, at distances 3, 7, 11 and so on from the bottom-right corner,
        // as far as the shorter side allows.
        for (int k = 3; k < std::min(r.right - r.left, r.bottom - r.top); k += 4)
          PenLine(dc, GetSysColor(COLOR_3DSHADOW), 1, {{int(r.right) - k, int(r.bottom) - 1}, {int(r.right) - 1, int(r.bottom) - k}});
        break;
      }
      button(&r);
      // The low two bits of the scroll parts run up, down, left, right, in the order that
      // FillArrow counts; the combo box button uses the down arrow.
      const int direction = part == DFCS_SCROLLCOMBOBOX ? 1 : int(part & 3);
      FillArrow(dc, r, direction, ink);
      break;
    }
    case DFC_BUTTON: {
      if (state & DFCS_BUTTONPUSH) {
        button(&r);
        break;
      }
      const int side = std::min(r.right - r.left, r.bottom - r.top);
      // The mark is a square at the left, centred over the height: in an area 30 wide and 13 high
      // it is 13x13, and in one 13 wide and 30 high it starts 8 rows down.
      RECT box{r.left, r.top + (r.bottom - r.top - side) / 2, r.left + side, r.top + (r.bottom - r.top - side) / 2 + side};
      const bool checked = (state & DFCS_CHECKED) != 0;
      const COLORREF well = GetSysColor(pushed || (state & DFCS_INACTIVE) ? COLOR_3DFACE : COLOR_WINDOW);
      if (state & (DFCS_BUTTONRADIO | DFCS_BUTTONRADIOIMAGE | DFCS_BUTTONRADIOMASK)) {
        HBRUSH fill = CreateSolidBrush((state & DFCS_BUTTONRADIOMASK) ? RGB(0, 0, 0) : well);
        HPEN edge = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_3DSHADOW));
        HGDIOBJ oldBrush = SelectObject(dc, fill), oldPen = SelectObject(dc, edge);
        Ellipse(dc, box.left, box.top, box.right, box.bottom);
        SelectObject(dc, oldPen);
        DeleteObject(edge);
        if (checked && !(state & DFCS_BUTTONRADIOMASK)) {
          HBRUSH dot = CreateSolidBrush(ink);
          SelectObject(dc, dot);
          SelectObject(dc, GetStockObject(NULL_PEN));
          const int inset = side * 3 / 10;
          Ellipse(dc, box.left + inset, box.top + inset, box.right - inset, box.bottom - inset);
          SelectObject(dc, oldPen);
          SelectObject(dc, oldBrush);
          DeleteObject(dot);
        } else {
          SelectObject(dc, oldBrush);
        }
        DeleteObject(fill);
        break;
      }
      if (state & DFCS_FLAT) FrameRect(dc, &box, GetSysColorBrush(COLOR_3DSHADOW)), InflateRect(&box, -1, -1);
      else DrawEdge(dc, &box, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
      // The third state shows only with the checked bit set; without it a three-state box is drawn
      // like any empty one.
      const bool mixed = (state & DFCS_BUTTON3STATE) && checked;
      HBRUSH wellBrush = CreateSolidBrush(mixed ? GetSysColor(COLOR_3DFACE) : well);
      FillRect(dc, &box, wellBrush);
      DeleteObject(wellBrush);
      if (mixed) {
        // The indeterminate mark: a grey square in the middle of the box.
        RECT mark = box;
        InflateRect(&mark, -std::max(2, int(box.right - box.left) / 4), -std::max(2, int(box.bottom - box.top) / 4));
        FillRect(dc, &mark, GetSysColorBrush(COLOR_3DSHADOW));
      } else if (checked) {
        DrawTick(dc, box, ink);
      }
      break;
    }
    case DFC_CAPTION: {
      button(&r);
      const UINT part = state & 0xFF;
      RECT g = r;
      InflateRect(&g, -std::max(2, int(r.right - r.left) / 4), -std::max(2, int(r.bottom - r.top) / 4));
      switch (part) {
        case DFCS_CAPTIONCLOSE:
          PenLine(dc, ink, 2, {{int(g.left), int(g.top)}, {int(g.right), int(g.bottom)}});
          PenLine(dc, ink, 2, {{int(g.right), int(g.top)}, {int(g.left), int(g.bottom)}});
          break;
        case DFCS_CAPTIONMIN: PenLine(dc, ink, 2, {{int(g.left), int(g.bottom) - 1}, {int(g.right), int(g.bottom) - 1}}); break;
        case DFCS_CAPTIONMAX: {
          FrameRect(dc, &g, GetSysColorBrush((state & DFCS_INACTIVE) ? COLOR_GRAYTEXT : COLOR_BTNTEXT));
          RECT bar{g.left, g.top, g.right, g.top + 2};
          FillRect(dc, &bar, GetSysColorBrush((state & DFCS_INACTIVE) ? COLOR_GRAYTEXT : COLOR_BTNTEXT));
          break;
        }
        case DFCS_CAPTIONRESTORE: {
          // Two frames, each smaller than the mark by d on both sides and placed at opposite
          // corners. The front one is filled with the face colour after the back one is drawn, so
          // it hides the lines behind it.
          const int d = std::max(2, int(g.right - g.left) / 3);
          RECT back{g.left + d, g.top, g.right, g.bottom - d}, front{g.left, g.top + d, g.right - d, g.bottom};
          HBRUSH inkBrush = GetSysColorBrush((state & DFCS_INACTIVE) ? COLOR_GRAYTEXT : COLOR_BTNTEXT);
          FrameRect(dc, &back, inkBrush);
          FillRect(dc, &front, GetSysColorBrush(COLOR_3DFACE));
          FrameRect(dc, &front, inkBrush);
          break;
        }
        case DFCS_CAPTIONHELP: {
          SetBkMode(dc, TRANSPARENT);
          SetTextColor(dc, ink);
          DrawTextW(dc, L"?", 1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
          break;
        }
        default: break;
      }
      break;
    }
    case DFC_MENU:
    case DFC_POPUPMENU: {
      // Menu glyphs are drawn in black on white, to be used as masks.
      FillRect(dc, &r, HBRUSH(GetStockObject(WHITE_BRUSH)));
      const UINT part = state & 0xFF;
      if (part == DFCS_MENUCHECK) {
        DrawTick(dc, r, RGB(0, 0, 0));
      } else if (part == DFCS_MENUBULLET) {
        const int inset = std::min(r.right - r.left, r.bottom - r.top) * 3 / 8;
        SelectObject(dc, GetStockObject(BLACK_BRUSH));
        Ellipse(dc, r.left + inset, r.top + inset, r.right - inset, r.bottom - inset);
      } else {
        FillArrow(dc, r, part == DFCS_MENUARROWRIGHT ? 2 : 3, RGB(0, 0, 0));
      }
      break;
    }
    default: return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  }
  if (state & DFCS_ADJUSTRECT) *rect = r;
  return TRUE;
}

BOOL TextOutW(HDC dcHandle, int x, int y, LPCWSTR text, int count) {
  if (text == nullptr && count != 0) return FALSE;
  return WithDc(dcHandle, FALSE, [&](DeviceContext* dc) {
    cairo_scaled_font_t* font = DcFont(dc);
    if (font == nullptr) return FALSE;
    const size_t n = count < 0 ? std::wcslen(text) : size_t(count);
    Canvas c(dc);
    if (c) DrawRun(dc, c, font, x, y, std::wstring(text, n), -1);
    return TRUE;
  });
}

BOOL GetTextExtentPoint32W(HDC dcHandle, LPCWSTR text, int count, SIZE* size) {
  if (size == nullptr || (text == nullptr && count != 0) || count < 0) return FALSE;
  return WithDc(dcHandle, FALSE, [&](DeviceContext* dc) {
    cairo_scaled_font_t* font = DcFont(dc);
    if (font == nullptr) return FALSE;
    *size = SIZE{TextWidth(font, std::wstring(text, size_t(count))), MetricsOf(font).height};
    return TRUE;
  });
}

BOOL GetTextMetricsW(HDC dcHandle, TEXTMETRICW* tm) {
  if (tm == nullptr) return FALSE;
  return WithDc(dcHandle, FALSE, [&](DeviceContext* dc) {
    GdiObject* f = ObjectOf(dc->s.font, Kind::Font);
    if (f == nullptr) return FALSE;
    const FontMetrics m = MetricsOf(f->scaled);
    *tm = TEXTMETRICW{};
    tm->tmHeight = m.height, tm->tmAscent = m.ascent, tm->tmDescent = m.descent;
    tm->tmAveCharWidth = m.average, tm->tmMaxCharWidth = m.maximum;
    tm->tmWeight = f->font.lfWeight == 0 ? FW_NORMAL : f->font.lfWeight;
    tm->tmItalic = f->font.lfItalic, tm->tmUnderlined = f->font.lfUnderline, tm->tmStruckOut = f->font.lfStrikeOut;
    tm->tmDigitizedAspectX = tm->tmDigitizedAspectY = 96;
    tm->tmFirstChar = 0x20, tm->tmLastChar = 0xFFFC, tm->tmDefaultChar = 0x1F, tm->tmBreakChar = 0x20;
    return TRUE;
  });
}

namespace {

struct Line {
  std::wstring text;
  int underline = -1;
};

// Takes the '&' prefixes out of a line: "&&" is a plain '&'.
Line StripPrefix(const std::wstring& raw, bool prefixes) {
  Line line;
  for (size_t i = 0; i < raw.size(); ++i) {
    // "S&ave" gives "Save" with underline 1, and "A&&B" gives "A&B" without one. With several
    // prefixes the last wins, and an '&' at the very end has nothing to mark and stays in the
    // text.
    if (prefixes && raw[i] == L'&' && i + 1 < raw.size()) {
      ++i;
      if (raw[i] != L'&') line.underline = int(line.text.size());
    }
    line.text.push_back(raw[i]);
  }
  return line;
}

// Splits the text into paragraphs at line breaks, wraps each at spaces if asked, then shortens
// lines for the ellipsis. Widths are measured without the '&' prefixes, as the text is drawn.
// Empty text still gives one empty line, so its height is one line.
std::vector<Line> LayOut(cairo_scaled_font_t* font, const std::wstring& text, UINT format, int width) {
  std::vector<std::wstring> paragraphs;
  if (format & DT_SINGLELINE) {
    std::wstring one;
    for (wchar_t c : text)
      if (c != L'\r' && c != L'\n') one.push_back(c);
    paragraphs.push_back(one);
  } else {
    std::wstring cur;
    for (size_t i = 0; i < text.size(); ++i) {
      // The return of a return and line feed pair is skipped, so the pair makes one break; either
      // character alone makes one too.
      if (text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') continue;
      if (text[i] == L'\n' || text[i] == L'\r') {
        paragraphs.push_back(cur);
        cur.clear();
      } else {
        cur.push_back(text[i] == L'\t' && (format & DT_EXPANDTABS) ? L' ' : text[i]);
      }
    }
    paragraphs.push_back(cur);
  }
  std::vector<Line> lines;
  const bool prefixes = !(format & DT_NOPREFIX);
  for (const std::wstring& p : paragraphs) {
    if (!(format & DT_WORDBREAK) || (format & DT_SINGLELINE)) {
      lines.push_back(StripPrefix(p, prefixes));
      continue;
    }
    // Breaks at spaces; a word longer than the width stands on its own line.
    std::wstring cur;
    size_t i = 0;
    // The <= lets the loop run once for an empty paragraph, and again for the empty word after a
    // trailing space; i = j + 1 then passes the end and stops it.
    while (i <= p.size()) {
      size_t j = p.find(L' ', i);
      if (j == std::wstring::npos) j = p.size();
      const std::wstring word = p.substr(i, j - i);
      const std::wstring candidate = cur.empty() ? word : cur + L" " + word;
      // A break is made only when cur holds something, so an overlong word starts its line without
      // an empty one before it.
      if (!cur.empty() && TextWidth(font, StripPrefix(candidate, prefixes).text) > width) {
        lines.push_back(StripPrefix(cur, prefixes));
        cur = word;
      } else {
        cur = candidate;
      }
      i = j + 1;
    }
    lines.push_back(StripPrefix(cur, prefixes));
  }
  if (format & DT_END_ELLIPSIS)
    for (Line& l : lines) {
      // Characters go one at a time until the text and its dots fit; if the dots alone are too
      // wide they stand by themselves. An underline that fell among the removed characters is
      // dropped.
      if (TextWidth(font, l.text) <= width) continue;
      while (!l.text.empty() && TextWidth(font, l.text + L"...") > width) l.text.pop_back();
      l.text += L"...";
      if (l.underline >= int(l.text.size()) - 3) l.underline = -1;
    }
  return lines;
}

}  // namespace

int DrawTextW(HDC dcHandle, LPCWSTR text, int count, RECT* rect, UINT format) {
  if (text == nullptr || rect == nullptr) return 0;
  return WithDc(dcHandle, 0, [&](DeviceContext* dc) {
    cairo_scaled_font_t* font = DcFont(dc);
    if (font == nullptr) return 0;
    const size_t n = count < 0 ? std::wcslen(text) : size_t(count);
    const int width = rect->right - rect->left;
    const std::vector<Line> lines = LayOut(font, std::wstring(text, n), format, width);
    const int lineHeight = MetricsOf(font).height;
    const int height = lineHeight * int(lines.size());
    // Measures only: the rectangle changes and nothing is drawn. With word breaks the width stays
    // as given, because the lines were broken to it, unless a line is still wider.
    if (format & DT_CALCRECT) {
      int widest = 0;
      for (const Line& l : lines) widest = std::max(widest, TextWidth(font, l.text));
      if (!(format & DT_WORDBREAK) || widest > width) rect->right = rect->left + widest;
      rect->bottom = rect->top + height;
      return height;
    }
    int y = rect->top;
    // Vertical placement counts for single lines only; without DT_SINGLELINE the text begins at
    // the top whatever the flags say.
    if ((format & DT_SINGLELINE) && (format & DT_VCENTER)) y = rect->top + (rect->bottom - rect->top - lineHeight) / 2;
    if ((format & DT_SINGLELINE) && (format & DT_BOTTOM)) y = rect->bottom - lineHeight;
    Canvas c(dc);
    if (!c) return height;
    if (!(format & DT_NOCLIP)) {
      // This clip adds to the one of the canvas and ends with it, so the DC's own clip is not
      // changed.
      cairo_rectangle(c.cr, rect->left, rect->top, width, rect->bottom - rect->top);
      cairo_clip(c.cr);
    }
    for (const Line& l : lines) {
      const int w = TextWidth(font, l.text);
      int x = rect->left;
      if (format & DT_CENTER) x = rect->left + (width - w) / 2;
      if (format & DT_RIGHT) x = rect->right - w;
      DrawRun(dc, c, font, x, y, l.text, l.underline);
      y += lineHeight;
    }
    return height;
  });
}

namespace {

// Source pixel reader for blits.
struct Source {
  Target t;
  POINT origin;  // device point of the source's logical (0, 0)
  bool ok = false;
  // Reports whether the point lies on the surface instead of reading past it; Blit leaves the
  // destination alone where it does not.
  uint32_t At(int x, int y, bool* inside) const {
    const int dx = x + origin.x, dy = y + origin.y;
    *inside = dx >= 0 && dy >= 0 && dx < t.width && dy < t.height;
    return *inside ? PixelRow(t, dy)[dx] : 0xFF000000u;
  }
};

Source SourceOf(DeviceContext* src) {
  Source s;
  if (src != nullptr && TargetOf(src, &s.t)) {
    s.origin = ToDevice(src, s.t, 0, 0);
    s.ok = true;
    cairo_surface_flush(s.t.surface);
  }
  return s;
}

// Works on whole pixels at once, as the operations are bitwise and the channels do not affect each
// other; alpha is set to opaque at the end.
uint32_t Combine(uint32_t dst, uint32_t src, DWORD rop) {
  switch (rop) {
    case SRCPAINT: return (dst | src) | 0xFF000000u;
    case SRCAND: return (dst & src) | 0xFF000000u;
    case SRCINVERT: return (dst ^ src) | 0xFF000000u;
    case NOTSRCCOPY: return ~src | 0xFF000000u;
    default: return src | 0xFF000000u;
  }
}

// Copies with stretching (nearest pixel) from src into a device rectangle.
template <bool kCopy = false, typename F>
BOOL Blit(HDC dstHandle, int x, int y, int w, int h, HDC srcHandle, int sx, int sy, int sw, int sh, F write) {
  // The caller must hold gLock, because both DCs are used as plain pointers through the whole
  // copy. kCopy moves whole runs in the one-to-one case, which then does not call write.
  DeviceContext* dst = DcOf(dstHandle);
  DeviceContext* src = DcOf(srcHandle);
  if (dst == nullptr || src == nullptr) return SetLastError(ERROR_INVALID_HANDLE), FALSE;
  // Nothing to copy is a success; this test also keeps w and h from being divisors of 0 below.
  if (w == 0 || h == 0 || sw == 0 || sh == 0) return TRUE;
  Target t;
  if (!TargetOf(dst, &t)) return FALSE;
  const Source s = SourceOf(src);
  if (!s.ok) return FALSE;
  const RECT area = ToDevice(dst, t, RECT{std::min(x, x + w), std::min(y, y + h), std::max(x, x + w), std::max(y, y + h)});
  RECT r;
  if (!IntersectRect(&r, &area, &t.clip)) return TRUE;
  const POINT d0 = ToDevice(dst, t, x, y);
  cairo_surface_flush(t.surface);
  // Two windows under one top-level window share a surface, and a DC may copy from itself; reading
  // the live pixels could then pick up ones already written.
  const bool same = s.t.surface == t.surface;
  std::vector<uint32_t> copy;
  Source reader = s;
  cairo_surface_t* snapshot = nullptr;
  if (same) {
    // Overlapping blits within one surface read from a snapshot.
    snapshot = cairo_image_surface_create(CAIRO_FORMAT_RGB24, t.width, t.height);
    std::memcpy(cairo_image_surface_get_data(snapshot), cairo_image_surface_get_data(t.surface),
                size_t(cairo_image_surface_get_stride(t.surface)) * size_t(t.height));
    reader.t.surface = snapshot;
  }
  if (sw == w && sh == h && w > 0 && h > 0) {
    // One to one: whole rows, clipped to the source.
    const int ox = sx - d0.x + reader.origin.x, oy = sy - d0.y + reader.origin.y;
    // ox and oy turn a destination column or row into the source's, so px + ox must stay from 0 to
    // below the width. With ox -5 and a source 20 wide, destination columns 5 to 24 may be copied
    // and the others are left alone. The rows are then read without any further check.
    RECT rows = r;
    rows.left = std::max<int>(r.left, -ox), rows.right = std::min<int>(r.right, reader.t.width - ox);
    rows.top = std::max<int>(r.top, -oy), rows.bottom = std::min<int>(r.bottom, reader.t.height - oy);
    ForEachSpan(t, rows, [&](int py, int left, int right) {
      uint32_t* row = PixelRow(t, py);
      const uint32_t* from = PixelRow(reader.t, py + oy) + ox;
      if constexpr (kCopy) {
        std::memcpy(row + left, from + left, size_t(right - left) * 4);
      } else {
        for (int px = left; px < right; ++px) write(row[px], from[px]);
      }
    });
    if (snapshot != nullptr) cairo_surface_destroy(snapshot);
    cairo_surface_mark_dirty(t.surface);
    return TRUE;
  }
  ForEachSpan(t, r, [&](int py, int left, int right) {
    uint32_t* row = PixelRow(t, py);
    const long long fy = (long long)(py - d0.y) * sh / h;
    const int srcY = sy + int(fy) - ((py - d0.y) * sh < 0 && (py - d0.y) * sh % h != 0 ? 1 : 0);
    for (int px = left; px < right; ++px) {
      // Nearest pixel by integer division: stretched from 4 to 8 wide, columns 4 and 5 both read
      // source column 2. The product is taken in 64 bits so that large sizes do not overflow.
      const long long fx = (long long)(px - d0.x) * sw / w;
      const int srcX = sx + int(fx);
      bool inside;
      const uint32_t v = reader.At(srcX, srcY, &inside);
      if (inside) write(row[px], v);
    }
  });
  if (snapshot != nullptr) cairo_surface_destroy(snapshot);
  cairo_surface_mark_dirty(t.surface);
  return TRUE;
}

}  // namespace

BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int sx, int sy, DWORD rop) {
  std::lock_guard guard(gLock);
  if (rop == PATCOPY || rop == PATINVERT || rop == DSTINVERT || rop == BLACKNESS || rop == WHITENESS)
    return PatBlt(dst, x, y, width, height, rop);
  if (rop != SRCCOPY && rop != SRCPAINT && rop != SRCAND && rop != SRCINVERT && rop != NOTSRCCOPY)
    return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  if (rop == SRCCOPY) return Blit<true>(dst, x, y, width, height, src, sx, sy, width, height, [](uint32_t&, uint32_t) {});
  return Blit(dst, x, y, width, height, src, sx, sy, width, height,
              [rop](uint32_t& d, uint32_t s) { d = Combine(d, s, rop); });
}

BOOL StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int sx, int sy, int sw, int sh, DWORD rop) {
  std::lock_guard guard(gLock);
  if (rop != SRCCOPY && rop != SRCPAINT && rop != SRCAND && rop != SRCINVERT && rop != NOTSRCCOPY)
    return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  return Blit(dst, x, y, width, height, src, sx, sy, sw, sh, [rop](uint32_t& d, uint32_t s) { d = Combine(d, s, rop); });
}

BOOL TransparentBlt(HDC dst, int x, int y, int width, int height, HDC src, int sx, int sy, int sw, int sh,
                    UINT transparent) {
  std::lock_guard guard(gLock);
  const uint32_t key = PixelOf(transparent) & 0xFFFFFFu;
  return Blit(dst, x, y, width, height, src, sx, sy, sw, sh, [key](uint32_t& d, uint32_t s) {
    if ((s & 0xFFFFFFu) != key) d = s | 0xFF000000u;
  });
}

BOOL AlphaBlend(HDC dst, int x, int y, int width, int height, HDC src, int sx, int sy, int sw, int sh,
                BLENDFUNCTION blend) {
  std::lock_guard guard(gLock);
  if (blend.BlendOp != AC_SRC_OVER || width < 0 || height < 0 || sw < 0 || sh < 0)
    return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  const uint32_t constant = blend.SourceConstantAlpha;
  const bool perPixel = (blend.AlphaFormat & AC_SRC_ALPHA) != 0;
  return Blit(dst, x, y, width, height, src, sx, sy, sw, sh, [&](uint32_t& d, uint32_t s) {
    // Premultiplied source: dst = src * ca + dst * (1 - srcA * ca).
    const uint32_t sa = perPixel ? (s >> 24) : 255;
    // With constant 128 and no pixel alpha, a = (255 * 128 + 127) / 255 = 128. A source of 200
    // over 100 then gives 100 + (100 * 127 + 127) / 255 = 100 + 50 = 150. The + 127 makes the
    // division round to the nearest.
    const uint32_t a = (sa * constant + 127) / 255;
    uint32_t out = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
      const uint32_t sc = (s >> shift) & 0xFF, dc = (d >> shift) & 0xFF;
      const uint32_t src8 = perPixel ? (sc * constant + 127) / 255 : (sc * constant + 127) / 255;
      // The limit catches sums past 255, which arise when a source pixel's colour is larger than
      // its alpha allows.
      const uint32_t v = std::min<uint32_t>(255, src8 + (dc * (255 - a) + 127) / 255);
      out |= v << shift;
    }
    d = out;
  });
}

BOOL GdiFlush() { return TRUE; }

// Moves or sizes the window first, then rebuilds its picture at the new size: black, the windows
// beneath, and the source blended on top. Without a source only the move happens. The blended
// result is stored as opaque pixels, so it does not follow later changes beneath until the next
// call.
BOOL UpdateLayeredWindow(HWND hwnd, HDC, POINT* position, SIZE* size, HDC source, POINT* srcPosition, COLORREF,
                         BLENDFUNCTION* blend, DWORD flags) {
  if (!IsWindow(hwnd) || !(GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_LAYERED))
    return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  if (position != nullptr || size != nullptr) {
    UINT move = SWP_NOZORDER | SWP_NOACTIVATE;
    if (position == nullptr) move |= SWP_NOMOVE;
    if (size == nullptr) move |= SWP_NOSIZE;
    SetWindowPos(hwnd, nullptr, position != nullptr ? position->x : 0, position != nullptr ? position->y : 0,
                 size != nullptr ? size->cx : 0, size != nullptr ? size->cy : 0, move);
  }
  if (source == nullptr) return TRUE;
  RECT r;
  GetWindowRect(hwnd, &r);
  const int w = int(r.right - r.left), h = int(r.bottom - r.top);
  const POINT from = srcPosition != nullptr ? *srcPosition : POINT{0, 0};
  HDC dc = GetWindowDC(hwnd);
  if (dc == nullptr) return FALSE;
  const RECT all{0, 0, w, h};
  HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
  FillRect(dc, &all, black);
  DeleteObject(black);
  // Without a compositor the blend is made here, over what the program's
  // own windows beneath show at the place (lowest first).
  std::vector<HWND> below;
  // GW_HWNDNEXT goes down the z-order, so below is filled from the top and walked backwards, which
  // lets higher windows cover lower ones. Layered windows are left out.
  for (HWND next = GetWindow(hwnd, GW_HWNDNEXT); next != nullptr; next = GetWindow(next, GW_HWNDNEXT))
    if (IsWindowVisible(next) && !(GetWindowLongPtrW(next, GWL_EXSTYLE) & WS_EX_LAYERED)) below.push_back(next);
  for (auto it = below.rbegin(); it != below.rend(); ++it) {
    RECT other, common;
    GetWindowRect(*it, &other);
    if (!IntersectRect(&common, &r, &other)) continue;
    HDC from = GetWindowDC(*it);
    if (from == nullptr) continue;
    BitBlt(dc, int(common.left - r.left), int(common.top - r.top), int(common.right - common.left),
           int(common.bottom - common.top), from, int(common.left - other.left), int(common.top - other.top), SRCCOPY);
    ReleaseDC(*it, from);
  }
  BLENDFUNCTION use{AC_SRC_OVER, 0, 255, 0};
  if ((flags & ULW_ALPHA) && blend != nullptr) use = *blend;
  const BOOL ok = AlphaBlend(dc, 0, 0, w, h, source, from.x, from.y, w, h, use);
  ReleaseDC(hwnd, dc);
  kwin::PresentWindow(hwnd);
  return ok;
}

// There is a single monitor with one fixed handle, which GetMonitorInfoW checks for.
HMONITOR MonitorFromWindow(HWND hwnd, DWORD flags) {
  if (hwnd != nullptr && !IsWindow(hwnd) && flags == MONITOR_DEFAULTTONULL) return nullptr;
  return reinterpret_cast<HMONITOR>(uintptr_t(0x10001));
}

HMONITOR MonitorFromPoint(POINT point, DWORD flags) {
  const RECT screen{0, 0, ScreenWidth(), ScreenHeight()};
  if (!PtInRect(&screen, point) && flags == MONITOR_DEFAULTTONULL) return nullptr;
  return reinterpret_cast<HMONITOR>(uintptr_t(0x10001));
}

BOOL GetMonitorInfoW(HMONITOR monitor, MONITORINFO* info) {
  if (monitor != reinterpret_cast<HMONITOR>(uintptr_t(0x10001)) || info == nullptr || info->cbSize < sizeof(MONITORINFO))
    return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  info->rcMonitor = RECT{0, 0, ScreenWidth(), ScreenHeight()};
  info->rcWork = ScreenWorkArea();
  info->dwFlags = MONITORINFOF_PRIMARY;
  return TRUE;
}

namespace kwin {

// The surface stays owned by gBacking. A call after a resize may replace and destroy it, so the
// pointer should be fetched again for each use and not kept.
void* WindowSurfaceOf(HWND top) {
  std::lock_guard guard(gLock);
  return IsWindow(top) ? BackingOf(top) : nullptr;
}

// Releases what is kept here for a window, its shape and its pixels. A child has no surface of its
// own, so for it only the shape goes.
void ForgetWindowSurface(HWND hwnd) {
  ForgetWindowShape(hwnd);
  std::lock_guard guard(gLock);
  const auto it = gBacking.find(hwnd);
  if (it == gBacking.end()) return;
  cairo_surface_destroy(it->second);
  gBacking.erase(it);
}

}  // namespace kwin

// Groups the installed fonts by family, so the styles of one family give one callback, and a
// family counts as outline or latin if one of its files does. gLock is not taken around the
// callback, and the map hands out the names in sorted order.
int EnumFontsW(HDC dc, LPCWSTR face, FONTENUMPROCW proc, LPARAM data) {
  if (proc == nullptr) return 0;
  struct Family {
    bool outline = false;
    bool latin = false;
  };
  std::map<std::wstring, Family> families;
  FcPattern* pattern = FcPatternCreate();
  FcObjectSet* wanted = FcObjectSetBuild(FC_FAMILY, FC_FONTFORMAT, FC_CHARSET, nullptr);
  FcFontSet* set = FcFontList(nullptr, pattern, wanted);
  for (int i = 0; set != nullptr && i < set->nfont; ++i) {
    FcChar8* family = nullptr;
    if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family) != FcResultMatch || family == nullptr) continue;
    const char* bytes = reinterpret_cast<const char*>(family);
    Family& f = families[win32_text::FromUtf8Lenient(bytes, std::strlen(bytes))];
    FcChar8* format = nullptr;
    if (FcPatternGetString(set->fonts[i], FC_FONTFORMAT, 0, &format) == FcResultMatch && format != nullptr) {
      const std::string kind = reinterpret_cast<const char*>(format);
      f.outline = f.outline || kind == "TrueType" || kind == "CFF";
    }
    FcCharSet* chars = nullptr;
    if (FcPatternGetCharSet(set->fonts[i], FC_CHARSET, 0, &chars) == FcResultMatch && chars != nullptr)
      f.latin = f.latin || FcCharSetHasChar(chars, 'A');
  }
  if (set != nullptr) FcFontSetDestroy(set);
  FcObjectSetDestroy(wanted);
  FcPatternDestroy(pattern);
  // Stays 1 when no family matches; otherwise the answer is the callback's last value, and a 0
  // from it ends the listing.
  int last = 1;
  for (const auto& [name, f] : families) {
    if (face != nullptr && *face != 0 && name != face) continue;
    LOGFONTW lf{};
    lf.lfHeight = -13;
    lf.lfWeight = 400;
    lf.lfCharSet = f.latin ? 0 : SYMBOL_CHARSET;
    lf.lfOutPrecision = 3;
    std::wcsncpy(lf.lfFaceName, name.c_str(), 31);
    TEXTMETRICW metrics{};
    HFONT font = CreateFontIndirectW(&lf);
    HGDIOBJ old = dc != nullptr ? SelectObject(dc, font) : nullptr;
    if (dc != nullptr) GetTextMetricsW(dc, &metrics);
    if (dc != nullptr) SelectObject(dc, old);
    DeleteObject(font);
    last = proc(&lf, &metrics, f.outline ? TRUETYPE_FONTTYPE : RASTER_FONTTYPE, data);
    if (last == 0) break;
  }
  return last;
}
