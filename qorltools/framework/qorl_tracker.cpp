/*
 * Holds one raw rectangle, whose width or height turns negative when it is dragged inside out, and
 * derives handle places, hit codes, cursors and painting from it. A mouse press goes from the hit
 * test into a modal message loop that edits a working copy, stores each change through one
 * notifying function and swaps an XOR outline on the screen. Handle numbers refer to the raw
 * edges, and a table turns them into places on the normalized rectangle. The outline state is
 * reset around each tracking run, because a drawing pass first undoes the outline recorded by the
 * pass before it.
 */
#include "qorltools/framework/qorl_tracker.h"

#include <algorithm>
#include <cstdlib>

#include "platform/win32/message_queue.h"
#include "platform/win32/virtual_keys.h"
#include "platform/win32/window_input.h"
#include "qorltools/framework/window_helpers.h"
#include "qorltools/runtime/geometry_values.h"
#include "qorltools/runtime/xexception.h"

namespace {

// One handle: the rectangle members its position is read from, how far it
// sits along the free width or height (in halves), how many handle sizes it
// is moved back, and the handles that take its place when the rectangle is
// inverted horizontally or vertically.
struct HandleInfo {
  LONG RECT::*x;
  LONG RECT::*y;
  // An inverted entry equal to the handle's own index also means that the handle does not move in
  // that direction: handle 4 has invertedX 4, so dragging it changes only the top.
  int centreX, centreY, sizeX, sizeY, invertedX, invertedY;
};

constexpr HandleInfo kHandles[8] = {
    {&RECT::left, &RECT::top, 0, 0, 0, 0, 1, 3},     {&RECT::right, &RECT::top, 0, 0, -1, 0, 0, 2},
    {&RECT::right, &RECT::bottom, 0, 0, -1, -1, 3, 1}, {&RECT::left, &RECT::bottom, 0, 0, 0, -1, 2, 0},
    {&RECT::left, &RECT::top, 1, 0, 0, 0, 4, 6},     {&RECT::right, &RECT::top, 0, 1, -1, 0, 7, 5},
    {&RECT::left, &RECT::bottom, 1, 0, 0, -1, 6, 4}, {&RECT::left, &RECT::top, 0, 1, 0, 0, 5, 7},
};

// The drawing objects every tracker shares, made by the first one and
// released when the library unloads.
struct SharedObjects {
  HBRUSH hatch = nullptr;
  HPEN blackDotted = nullptr, redDotted = nullptr, redSolid = nullptr;
  HCURSOR cursors[10] = {};
  SharedObjects() {
    static const WORD rows[8] = {0x11, 0x22, 0x44, 0x88, 0x11, 0x22, 0x44, 0x88};
    // The pattern keeps its colours: set bits black, clear bits white.
    uint32_t pixels[64];
    // Row 0 is 0x11, or 00010001 in bits, so its pixels at x = 3 and x = 7 are black.
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) pixels[y * 8 + x] = (rows[y] & (0x80 >> x)) != 0 ? 0xFF000000u : 0xFFFFFFFFu;
    HBITMAP bits = CreateBitmap(8, 8, 1, 32, pixels);
    hatch = bits != nullptr ? CreatePatternBrush(bits) : nullptr;
    // The brush keeps its own copy of the pattern, so the bitmap can go at once.
    if (bits != nullptr) DeleteObject(bits);
    blackDotted = CreatePen(PS_DOT, 0, RGB(0, 0, 0));
    redDotted = CreatePen(PS_DOT, 0, RGB(255, 0, 0));
    redSolid = CreatePen(PS_SOLID, 0, RGB(255, 0, 0));
    // A constructor that throws gets no destructor call, so whatever was made is released first.
    // The static in Shared then stays unbuilt, and the next call tries again.
    if (hatch == nullptr || blackDotted == nullptr || redDotted == nullptr || redSolid == nullptr) {
      Release();
      XThrowException<CXMemoryException>();
    }
    const LPCWSTR names[10] = {IDC_SIZENWSE, IDC_SIZENESW, IDC_SIZENWSE, IDC_SIZENESW, IDC_SIZENS,
                               IDC_SIZEWE,   IDC_SIZENS,   IDC_SIZEWE,   IDC_SIZEALL,  IDC_SIZEALL};
    // These are system cursors shared by Windows and must not be destroyed, so Release leaves them
    // out.
    for (int i = 0; i < 10; ++i) cursors[i] = LoadCursorW(nullptr, names[i]);
  }
  ~SharedObjects() { Release(); }
  void Release() {
    for (HGDIOBJ o : {HGDIOBJ(hatch), HGDIOBJ(blackDotted), HGDIOBJ(redDotted), HGDIOBJ(redSolid)})
      if (o != nullptr) DeleteObject(o);
    hatch = nullptr;
    blackDotted = redDotted = redSolid = nullptr;
  }
};

SharedObjects& Shared() {
  static SharedObjects objects;
  return objects;
}

// Returns a copy, because the signs of the stored width and height must survive: they tell where
// each handle is seen.
CRect Normalized(const CRect& r) {
  CRect n = r;
  n.NormalizeRect();
  return n;
}

// GetKeyState follows the messages this thread has read, so the answer fits the mouse message in
// hand.
bool KeyHeld(UINT vk) { return (GetKeyState(int(vk)) & 0x8000) != 0; }

// Inverts the band between the rectangle and the rectangle shrunk by the
// border size (the XOR outline).
void InvertFrame(CDC* dc, const CRect& r, CSize border) {
  // A zero border stands for no outline, as before the first drawing and in the final erase.
  if (border.cx <= 0 && border.cy <= 0) return;
  PatBlt(*dc, r.left, r.top, r.Width(), border.cy, DSTINVERT);
  PatBlt(*dc, r.left, r.bottom - border.cy, r.Width(), border.cy, DSTINVERT);
  // The sides skip the rows already covered, since inverting a corner twice would restore it. A 20
  // by 10 rectangle with border 1 gets sides 8 high.
  PatBlt(*dc, r.left, r.top + border.cy, border.cx, r.Height() - 2 * border.cy, DSTINVERT);
  PatBlt(*dc, r.right - border.cx, r.top + border.cy, border.cx, r.Height() - 2 * border.cy, DSTINVERT);
}

}  // namespace

// The shared objects keep ownership of the brush; a caller must not delete it.
HBRUSH TrackerHatchBrush() { return Shared().hatch; }
HCURSOR TrackerCursor(int index) { return index >= 0 && index < 10 ? Shared().cursors[index] : nullptr; }

CQorlTracker::CQorlTracker(const CRect& rect, unsigned style, unsigned options) : m_options(options), m_style(style) {
  // A failure to make the shared objects comes out of the constructor, before any painting.
  Shared();
  // Virtual calls stay in this class during construction and no callback is set yet, so derived
  // classes and users hear nothing of this rectangle. An inverted one counts as empty and is not
  // taken.
  if (!rect.IsRectEmpty()) SetRect(rect);
}

CQorlTracker::~CQorlTracker() = default;

void CQorlTracker::SetRect(const CRect& rect) {
  if (rect == m_rect) return;
  StoreRect(rect);
}

// The new value is in place before the hook and the callback run, so both can read it through
// GetRect. The comparison with the old value is left to the callers.
void CQorlTracker::StoreRect(const CRect& rect) {
  m_rect = rect;
  OnRectChanged(m_rect);
  OnTrackerCallback(TRACKER_RECT_CHANGED, m_rect);
}

void CQorlTracker::OnTrackerCallback(int event, const CRect& rect) {
  if (m_callback != nullptr) m_callback(event, rect, m_user);
}

int CQorlTracker::GetHandleSize(const CRect* rect) const {
  int size = m_handleSize;
  if ((m_style & TRACKER_HANDLES_OUTSIDE) == 0) {
    const CRect& r = rect != nullptr ? *rect : m_rect;
    // Unless the handles lie outside, they shrink until two fit along the shorter side: with the
    // default size 9, a side of 10 is below 18 and gives 5. The floor of 4 keeps an empty
    // rectangle's handles at 2.
    const int m = std::max(4, std::min(std::abs(r.Width()), std::abs(r.Height())));
    if (m < 2 * size) size = m / 2;
  }
  return size;
}

unsigned CQorlTracker::GetHandleMask() const {
  // A fixed aspect leaves only the corners, as AdjustConstraint has no case for the edge handles.
  if (m_constraint != 0) return 0x0F;
  unsigned mask = 0xFF;
  const int size = GetHandleSize();
  // An edge handle needs room between two corners. At size 9 a width of 31 leaves 31 - 27 = 4 and
  // hides top and bottom (bits 4 and 6), while 32 shows them; the height decides on right and
  // left.
  if (std::abs(m_rect.Width()) - 3 * size < 5) mask &= ~0x50u;
  if (std::abs(m_rect.Height()) - 3 * size < 5) mask &= ~0xA0u;
  return mask;
}

void CQorlTracker::GetTrueRect(CRect* rect) const {
  CRect r = Normalized(m_rect);
  const int size = GetHandleSize(&m_rect);
  int inflate = 0;
  if ((m_style & (TRACKER_HATCHED_BORDER | TRACKER_HANDLES_OUTSIDE)) != 0) inflate += size - 1;
  if ((m_style & TRACKER_HANDLES_CENTRED) != 0) inflate += size / 2;
  if ((m_style & (TRACKER_SOLID_LINE | TRACKER_DOTTED_LINE)) != 0) inflate += 1;
  r.InflateRect(inflate, inflate);
  *rect = r;
}

int CQorlTracker::NormalizeHit(int hit) const {
  if (hit < 0 || hit >= 8) return hit;
  // The second lookup starts from the first one's result, so a rectangle inverted both ways takes
  // handle 0 to 1 and then to 2.
  if (m_rect.Width() < 0) hit = kHandles[hit].invertedX;
  if (m_rect.Height() < 0) hit = kHandles[hit].invertedY;
  return hit;
}

// The handle must be 0 to 7, since it indexes the table after normalizing.
void CQorlTracker::GetHandleRect(int handle, CRect* out) const {
  CRect r = Normalized(m_rect);
  if ((m_style & (TRACKER_SOLID_LINE | TRACKER_DOTTED_LINE)) != 0) r.InflateRect(1, 1);
  handle = NormalizeHit(handle);
  const int s = GetHandleSize(nullptr);
  if ((m_style & TRACKER_HANDLES_OUTSIDE) != 0)
    r.InflateRect(s - 1, s - 1);
  else if ((m_style & TRACKER_HANDLES_CENTRED) != 0)
    r.InflateRect(s / 2, s / 2);
  const HandleInfo& h = kHandles[handle];
  // On a rectangle from 0 to 100 with inside handles of size 9, handle 4 starts at 91 / 2 = 45 and
  // handle 1 at 100 - 9 = 91.
  const int x = r.*h.x + h.centreX * (r.Width() - s) / 2 + h.sizeX * s;
  const int y = r.*h.y + h.centreY * (r.Height() - s) / 2 + h.sizeY * s;
  *out = CRect(x, y, x + s, y + s);
}

int CQorlTracker::HitTestHandles(CPoint point) const {
  CRect truth;
  GetTrueRect(&truth);
  if (!truth.PtInRect(point)) return TRACKER_HIT_NOTHING;
  const unsigned mask = GetHandleMask();
  // Corners are tested first and win where handles overlap.
  for (int i = 0; i < 8; ++i) {
    if ((mask & (1u << i)) == 0) continue;
    CRect r;
    GetHandleRect(i, &r);
    if (r.PtInRect(point)) return i;
  }
  // With a hatched border the whole band is a place to move from. Otherwise only the rectangle and
  // one pixel around it are, so the gaps between outside handles hit nothing.
  if ((m_style & TRACKER_HATCHED_BORDER) != 0) return TRACKER_HIT_MIDDLE;
  CRect inside = Normalized(m_rect);
  inside.InflateRect(1, 1);
  return inside.PtInRect(point) ? TRACKER_HIT_MIDDLE : TRACKER_HIT_NOTHING;
}

int CQorlTracker::HitTest(CPoint point) const {
  CRect truth;
  GetTrueRect(&truth);
  if (!truth.PtInRect(point)) return TRACKER_HIT_NOTHING;
  return HasHandles() ? HitTestHandles(point) : TRACKER_HIT_MIDDLE;
}

BOOL CQorlTracker::SetCursor(CWnd* wnd, UINT hitTest) const {
  if (hitTest != HTCLIENT || wnd == nullptr) return FALSE;
  CPoint point;
  GetCursorPos(&point);
  wnd->ScreenToClient(&point);
  const int hit = HitTest(point);
  if (hit < 0) return FALSE;
  // The cursor follows the place where the handle is seen: with the width inverted, handle 0 sits
  // at the top right and takes cursor 1.
  int cursor = hit < 8 ? NormalizeHit(hit) : 8;
  if (hit == 8 && (m_style & TRACKER_HATCHED_BORDER) != 0 && !Normalized(m_rect).PtInRect(point)) cursor = 9;
  ::SetCursor(TrackerCursor(cursor));
  return TRUE;
}

void CQorlTracker::GetModifyPointers(int handle, LONG RECT::*& px, LONG RECT::*& py, int& x, int& y) const {
  // A move is steered by the left and top members, so the middle borrows handle 0.
  if (handle == TRACKER_HIT_MIDDLE) handle = 0;
  const HandleInfo& h = kHandles[handle];
  px = h.invertedX == handle ? nullptr : h.x;
  py = h.invertedY == handle ? nullptr : h.y;
  x = px != nullptr ? m_rect.*px : m_rect.left + std::abs(m_rect.Width()) / 2;
  y = py != nullptr ? m_rect.*py : m_rect.top + std::abs(m_rect.Height()) / 2;
}

void CQorlTracker::AdjustConstraint(int handle, CRect& rect, int kind) const {
  if (m_constraint == 0 || handle == TRACKER_HIT_MIDDLE) return;
  int w = rect.Width(), h = rect.Height();
  // The leading side sets the other one: for kind 0 and ratio 0.5, a width of 40 gives a height of
  // 20, while from ratio 1 up the height leads. The corner opposite the handle then stays fixed.
  if (kind == 1 || (kind == 0 && m_ratio < 1.0f))
    h = NearestInt(float(w) * m_ratio);
  else
    w = NearestInt(float(h) / m_ratio);
  switch (handle) {
    case 0: rect.top = rect.bottom - h, rect.left = rect.right - w; break;
    case 1: rect.top = rect.bottom - h, rect.right = rect.left + w; break;
    case 2: rect.bottom = rect.top + h, rect.right = rect.left + w; break;
    case 3: rect.bottom = rect.top + h, rect.left = rect.right - w; break;
    default: break;
  }
}

void CQorlTracker::AdjustRect(int handle, CRect& rect) {
  if (handle < 0 || handle >= 8) return;
  const HandleInfo& h = kHandles[handle];
  bool applied = false;
  // Places the moving edge the minimum away from the opposite one, on the
  // side where it was.
  const auto enforce = [&](LONG RECT::*moving, LONG RECT::*low, LONG RECT::*high, int extent, int minimum) {
    // Without inversion a crossed edge has a negative extent, which also falls below the minimum,
    // and returns to its own side. With left 50, right 47 and minimum 10, right becomes 60, or 40
    // when inversion is allowed.
    const int absolute = m_allowInvert ? std::abs(extent) : extent;
    if (absolute >= minimum) return;
    const int sign = m_allowInvert && extent < 0 ? -1 : 1;
    if (moving == low)
      rect.*low = rect.*high - sign * minimum;
    else
      rect.*high = rect.*low + sign * minimum;
    applied = true;
  };
  if (h.invertedX != handle) enforce(h.x, &RECT::left, &RECT::right, rect.Width(), m_minSize.cx);
  if (h.invertedY != handle) enforce(h.y, &RECT::top, &RECT::bottom, rect.Height(), m_minSize.cy);
  if (applied) AdjustConstraint(handle, rect, 0);
}

BOOL CQorlTracker::Track(CWnd* wnd, CPoint point, BOOL allowInvert, CWnd* clipWnd) {
  const int hit = HitTestHandles(point);
  if (hit < 0) return FALSE;
  // AdjustRect has no parameter for this, so it reads the member while the loop runs.
  m_allowInvert = allowInvert;
  return TrackHandle(hit, wnd, point, clipWnd);
}

BOOL CQorlTracker::TrackRubberBand(CWnd* wnd, CPoint point, BOOL allowInvert) {
  m_allowInvert = allowInvert;
  SetRect(CRect(point.x, point.y, point.x, point.y));
  CRect adjusted = m_rect;
  // The band reaches its minimum size before tracking starts, so Escape returns to this rectangle,
  // not to the one held earlier.
  AdjustRect(2, adjusted);
  SetRect(adjusted);
  return TrackHandle(2, wnd, m_rect.TopLeft(), nullptr);
}

BOOL CQorlTracker::TrackHandle(int handle, CWnd* wnd, CPoint point, CWnd* clipWnd) {
  if (wnd == nullptr || wnd->m_hWnd == nullptr) return FALSE;
  const HWND capture = ::GetCapture();
  // Capture held by another window is respected. Capture this window already has is used and not
  // released at the end.
  if (capture != nullptr && capture != wnd->m_hWnd) return FALSE;
  const CRect saved = m_rect;
  m_tracking = TRUE;
  OnTrackerCallback(TRACKER_BEGIN, m_rect);
  // Pending painting is done first, because a repaint over the outline would make the later
  // inversion leave marks.
  wnd->UpdateWindow();
  if (clipWnd != nullptr) clipWnd->UpdateWindow();
  const bool tookCapture = capture == nullptr;
  if (tookCapture) wnd->SetCapture();

  LONG RECT::*px = nullptr;
  LONG RECT::*py = nullptr;
  int hx = 0, hy = 0;
  GetModifyPointers(handle, px, py, hx, hy);
  // The distance from the press to the edge is kept, so the edge does not jump to the mouse. A
  // press at 23 on left = 20 gives offset 3, and a mouse at 43 then sets left to 40.
  const int offsetX = point.x - hx, offsetY = point.y - hy;

  CWnd* drawWnd = clipWnd != nullptr ? clipWnd : wnd;
  HDC hdc = ::GetDC(drawWnd->m_hWnd);
  CDC* dc = CDC::FromHandle(hdc);
  CRect working = m_rect;
  bool moved = false, drawn = false;
  m_erase = m_finalErase = FALSE;
  m_lastOutline.SetRectEmpty();
  m_lastOutlineBorder = CSize(0, 0);

  for (;;) {
    if (::GetCapture() != wnd->m_hWnd) break;
    MSG msg;
    if (!GetMessageW(&msg, nullptr, 0, 0)) {
      // The quit message was meant for the outer loop, so it is posted again.
      PostQuitMessage(int(msg.wParam));
      break;
    }
    if (msg.message == WM_MOUSEMOVE || msg.message == WM_LBUTTONUP) {
      CPoint p(msg.lParam);
      if (msg.hwnd != wnd->m_hWnd) MapWindowPoints(msg.hwnd, wnd->m_hWnd, &p, 1);
      const CRect before = working;
      const int x = p.x - offsetX, y = p.y - offsetY;
      if (handle == TRACKER_HIT_MIDDLE) {
        // The signed extents are carried over, so an inverted rectangle stays inverted while it
        // moves.
        const int w = working.Width(), h = working.Height();
        working = CRect(x, y, x + w, y + h);
      } else {
        if (px != nullptr) working.*px = x;
        if (py != nullptr) working.*py = y;
        if (m_constraint != 0) {
          // Below 1 the width leads, otherwise the height. With ratio 0.5 and handle 0, a width of
          // 60 puts the top 30 above the bottom.
          if (m_ratio < 1.0f) {
            const int h = NearestInt(float(working.Width()) * m_ratio);
            if (handle == 0 || handle == 1) working.top = working.bottom - h; else working.bottom = working.top + h;
          } else {
            const int w = NearestInt(float(working.Height()) / m_ratio);
            if (handle == 0 || handle == 3) working.left = working.right - w; else working.right = working.left + w;
          }
        }
      }
      AdjustRect(handle, working);
      // Shift keeps the starting left and right, Ctrl the starting top and bottom, which limits
      // the change to one axis. An empty start, such as a rubber band with no minimum size, has no
      // extent worth keeping.
      if (m_constraint == 0 && !saved.IsRectEmpty()) {
        if (KeyHeld(VK_SHIFT)) working.left = saved.left, working.right = saved.right;
        if (KeyHeld(VK_CONTROL)) working.top = saved.top, working.bottom = saved.bottom;
      }
      if (!(working == m_rect)) StoreRect(working);
      const bool up = msg.message == WM_LBUTTONUP;
      if (up) m_finalErase = TRUE;
      if (!(working == before) || up) {
        if (drawn) {
          // In a move this call inverts nothing and only gives an override its erase pass; on
          // release m_finalErase makes it remove the outline.
          m_erase = TRUE;
          DrawTrackerRect(before, clipWnd, dc, wnd);
        }
        if (up) break;
        // Only a mouse move that changed the rectangle sets this. A release without one counts as
        // a click, and the saved rectangle comes back.
        moved = true;
        m_erase = FALSE;
        DrawTrackerRect(working, clipWnd, dc, wnd);
        drawn = true;
      }
      continue;
    }
    if ((msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) || msg.message == WM_RBUTTONDOWN) {
      if (drawn) {
        m_finalErase = TRUE;
        DrawTrackerRect(working, clipWnd, dc, wnd);
      }
      working = saved;
      break;
    }
    // Keys are kept from the window during a drag. Shift and Ctrl still work, since reading the
    // message has updated the key state.
    if (msg.message == WM_KEYDOWN || msg.message == WM_KEYUP || msg.message == WM_CHAR) continue;
    DispatchMessageW(&msg);
  }

  ::ReleaseDC(drawWnd->m_hWnd, hdc);
  if (tookCapture && ::GetCapture() == wnd->m_hWnd) ReleaseCapture();
  if (!moved) working = saved;
  m_erase = m_finalErase = FALSE;
  m_lastOutline.SetRectEmpty();
  m_lastOutlineBorder = CSize(0, 0);
  if (!(working == m_rect)) StoreRect(working);
  // Cleared before the end event, so its handler sees IsTracking as false, while changed events
  // from the drag see it as true.
  m_tracking = FALSE;
  OnTrackerCallback(TRACKER_END, m_rect);
  return !(m_rect == saved);
}

void CQorlTracker::DrawTrackerRect(const CRect& rect, CWnd* clipWnd, CDC* dc, CWnd* wnd) {
  CRect r = Normalized(rect);
  // The device context belongs to clipWnd when one is given, so the rectangle needs that window's
  // coordinates.
  if (clipWnd != nullptr && wnd != nullptr) {
    wnd->ClientToScreen(&r);
    clipWnd->ScreenToClient(&r);
  }
  CSize border(0, 0);
  if (!m_finalErase) {
    if ((m_style & TRACKER_HATCHED_BORDER) != 0) {
      const int s = std::max(1, GetHandleSize(&r) - 1);
      border = CSize(s, s);
      r.InflateRect(s, s);
    } else {
      border = CSize(1, 1);
    }
  }
  // The erase pass of a move leaves the old outline to the drawing pass,
  // which swaps the old outline for the new one in one step.
  if (m_finalErase || !m_erase) {
    OnTrackerCallback(TRACKER_BEFORE_OUTLINE, r);
    if ((m_options & TRACKER_NO_OUTLINE) == 0 && dc != nullptr) {
      // Inverting the same pixels twice restores them, so the old outline needs the exact
      // rectangle and border it was drawn with.
      InvertFrame(dc, m_lastOutline, m_lastOutlineBorder);
      InvertFrame(dc, r, border);
    }
    OnTrackerCallback(TRACKER_AFTER_OUTLINE, r);
    m_lastOutline = r;
    m_lastOutlineBorder = border;
  }
}

void CQorlTracker::Draw(CDC* dc) {
  if (dc == nullptr) return;
  const int saved = dc->SaveDC();
  // Zero origins make client coordinates valid whatever scrolling the caller has set; RestoreDC
  // undoes this and the clipping.
  dc->SetViewportOrg(0, 0);
  dc->SetWindowOrg(0, 0);
  CRect clip = Normalized(m_rect);
  clip.InflateRect(1, 1);
  const unsigned mask = GetHandleMask();
  if (HasHandles())
    for (int i = 0; i < 8; ++i)
      if ((mask & (1u << i)) != 0) {
        CRect h;
        GetHandleRect(i, &h);
        clip.UnionRect(&clip, &h);
      }
  dc->IntersectClipRect(&clip);
  const CRect r = Normalized(m_rect);
  SharedObjects& shared = Shared();
  if ((m_style & (TRACKER_SOLID_LINE | TRACKER_DOTTED_LINE)) != 0) {
    HPEN pen = (m_style & TRACKER_DOTTED_LINE) != 0
                   ? ((m_style & TRACKER_RED_LINE) != 0 ? shared.redDotted : shared.blackDotted)
                   : ((m_style & TRACKER_RED_LINE) != 0 ? shared.redSolid : HPEN(GetStockObject(BLACK_PEN)));
    HGDIOBJ oldPen = dc->SelectObject(pen);
    HGDIOBJ oldBrush = dc->SelectStockObject(NULL_BRUSH);
    // GDI leaves out the right and bottom edges, so these offsets put the line on the pixels just
    // around the rectangle.
    dc->Rectangle(r.left - 1, r.top - 1, r.right + 1, r.bottom + 1);
    dc->SelectObject(oldPen);
    dc->SelectObject(oldBrush);
  }
  if ((m_style & TRACKER_HATCHED_INSIDE) != 0) {
    // Darkens the pattern's set pixels and leaves the rest as it is.
    static const unsigned char rows[4] = {0x11, 0x22, 0x44, 0x88};
    // The pattern is tied to the window, not to the rectangle. Adding 8 makes negative remainders
    // usable: y = -3 gives 5 and then row 1.
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x)
        if ((rows[((y % 8) + 8) % 4] & (0x80 >> (((x % 8) + 8) % 8))) != 0) dc->SetPixel(x, y, RGB(0, 0, 0));
  }
  if ((m_style & TRACKER_HATCHED_BORDER) != 0) {
    CRect truth;
    GetTrueRect(&truth);
    // The inverse pattern, opaque: clear bits black.
    static const unsigned char rows[4] = {0x11, 0x22, 0x44, 0x88};
    const auto strip = [&](const CRect& s) {
      for (int y = s.top; y < s.bottom; ++y)
        for (int x = s.left; x < s.right; ++x) {
          const bool set = (rows[((y % 8) + 8) % 4] & (0x80 >> (((x % 8) + 8) % 8))) != 0;
          dc->SetPixel(x, y, set ? RGB(255, 255, 255) : RGB(0, 0, 0));
        }
    };
    strip(CRect(truth.left, truth.top, truth.right, r.top));
    strip(CRect(truth.left, r.bottom, truth.right, truth.bottom));
    strip(CRect(truth.left, r.top, r.left, r.bottom));
    strip(CRect(r.right, r.top, truth.right, r.bottom));
  }
  if (HasHandles())
    for (int i = 0; i < 8; ++i) {
      // Handles are painted last and lie over lines and hatching.
      if ((mask & (1u << i)) == 0) continue;
      CRect h;
      GetHandleRect(i, &h);
      dc->FillSolidRect(&h, RGB(0, 0, 0));
      dc->Draw3dRect(&h, RGB(255, 255, 255), RGB(128, 128, 128));
    }
  dc->RestoreDC(saved);
}

BOOL CQorlTracker::OnKey(UINT key, CRect& rect, const CRect* bounds) const {
  int dx = 0, dy = 0;
  switch (key) {
    case VK_LEFT: dx = -1; break;
    case VK_RIGHT: dx = 1; break;
    case VK_UP: dy = -1; break;
    case VK_DOWN: dy = 1; break;
    default: return FALSE;
  }
  const bool shift = IsKeyDown(VK_SHIFT, 0), ctrl = !shift && IsKeyDown(VK_CONTROL, 0);
  const CRect before = rect;
  if (shift || ctrl) {
    if (dx != 0) {
      (shift ? rect.left : rect.right) += dx;
      // The height follows the new width: with ratio 0.5, a width of 42 gives 21.
      if (m_constraint != 0) rect.bottom = rect.top + NearestInt(float(rect.Width()) * m_ratio);
    } else {
      (shift ? rect.top : rect.bottom) += dy;
      if (m_constraint != 0) rect.right = rect.left + NearestInt(float(rect.Height()) / m_ratio);
    }
  } else {
    rect.OffsetRect(dx, dy);
  }
  if (bounds != nullptr) {
    const CRect unbounded = rect;
    // Slides both edges by one amount, keeping the size, and also takes an inverted pair. In
    // bounds 0 to 100, the pair 61 to 101 goes back to 60 to 100.
    const auto keepIn = [](LONG& low, LONG& high, LONG lower, LONG upper) {
      const LONG lo = std::min(low, high), hi = std::max(low, high);
      LONG shift = 0;
      if (lo < lower)
        shift = lower - lo;
      else if (hi > upper)
        shift = upper - hi;
      low += shift, high += shift;
    };
    keepIn(rect.left, rect.right, bounds->left, bounds->right);
    keepIn(rect.top, rect.bottom, bounds->top, bounds->bottom);
    // Sliding would also move the edge that a resize must leave alone, so a resize past the bounds
    // is dropped whole.
    if (!(rect == unbounded) && (shift || ctrl)) rect = before;
  }
  // TRUE tells that the key was an arrow, even when the bounds kept the rectangle in place.
  return TRUE;
}

BOOL CQorlTracker::OnKey(UINT key, const CRect* bounds) {
  CRect copy = m_rect;
  if (!OnKey(key, copy, bounds)) return FALSE;
  if (!(copy == m_rect)) StoreRect(copy);
  return TRUE;
}
