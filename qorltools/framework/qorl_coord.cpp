/*
 * Maps between document pixels, the zoomed document placed in its window, and client pixels, and
 * keeps a selection rectangle in step with that mapping. Each zoom change sets the zoom and zoomed
 * size first, then runs UpdateWindow, which settles scroll bars, client size and scroll position
 * and ends in InitInfo. InitInfo derives the visible client area and visible document span that
 * the conversions, background painting and zoom centring read, so those are stale until it has
 * run. The view tracker holds a pointer to its mapper and treats its document rectangle as the
 * master copy, rebuilding the client rectangle from it at each draw. The mapper must therefore
 * outlive its trackers.
 */
#include "qorltools/framework/qorl_coord.h"

#include <algorithm>
#include <cmath>

#include "platform/win32/window_input.h"
#include "qorltools/framework/drawing_helpers.h"
#include "qorltools/runtime/geometry_values.h"

// The steps must stay in ascending order, because EnclosingStep looks for a pair of neighbours
// around the zoom. The first and last equal the default zoom limits, 1/32 and 32.
const float CQorlCoord::kZoomStep[kZoomSteps] = {1.0f / 32, 1.0f / 16, 1.0f / 8, 1.0f / 6, 1.0f / 5, 1.0f / 4, 1.0f / 3,
                                                 1.0f / 2,  2.0f / 3,  1.0f,     2.0f,     3.0f,     4.0f,     5.0f,
                                                 6.0f,      8.0f,      16.0f,    24.0f,    32.0f};

namespace {

int Floor(double v) { return int(std::floor(v)); }
int Ceil(double v) { return int(std::ceil(v)); }
// The value is narrowed to float before rounding. At 65536 pixels and zoom 32 it reaches 2097152,
// where neighbouring floats are still only a quarter apart.
int Nearest(double v) { return NearestInt(float(v)); }

// The first i with step[i] <= zoom <= step[i + 1], or -1.
int EnclosingStep(float zoom) {
  // A zoom exactly on a step is found as the upper end of the lower interval: 1.0 gives i = 8, the
  // pair 2/3 and 1. Only the very first step is found as a lower end. GetDefaultRatio depends on
  // this.
  for (int i = 0; i + 1 < CQorlCoord::kZoomSteps; ++i)
    if (CQorlCoord::kZoomStep[i] <= zoom && zoom <= CQorlCoord::kZoomStep[i + 1]) return i;
  return -1;
}

// A scroll offset kept inside what the zoomed document leaves to scroll.
int ClampScroll(int scroll, int zoomed, int client) {
  // This also keeps the bounds of the clamp below in order, since zoomed - client would be
  // negative here.
  if (zoomed <= client) return 0;
  // With 1000 zoomed pixels in a client area of 300, the offset runs from 0 to 700.
  return std::clamp(scroll, 0, zoomed - client);
}

}  // namespace

// The current zoom survives a second call. The first clamp uses whatever client size is already
// stored, zero on a new object; UpdateWindow then reads the real size and clamps again.
void CQorlCoord::Init(CWnd* wnd, CSize docSize) {
  m_wnd = wnd;
  // Without a scroll view the mapper's own m_scrollPos is the only record of the position; with
  // one, InitInfo reads the position back from the view.
  m_scrollView = wnd != nullptr && wnd->IsKindOf(RUNTIME_CLASS(CScrollView)) ? static_cast<CScrollView*>(wnd) : nullptr;
  m_docSize = docSize;
  m_zoomedSize = CSize(int(double(docSize.cx) * m_zoom), int(double(docSize.cy) * m_zoom));
  const CPoint clamped = VerifyScrollPos(CPoint(m_scrollPos.cx, m_scrollPos.cy));
  m_scrollPos = CSize(clamped.x, clamped.y);
  UpdateWindow();
}

void CQorlCoord::ClientSizeChange(CSize size) {
  // The passed size only decides whether to recompute; InitInfo takes the real client size from
  // the window.
  if (!(size == m_clientSize)) InitInfo();
}

CPoint CQorlCoord::VerifyScrollPos(CPoint p) const {
  return CPoint(ClampScroll(p.x, m_zoomedSize.cx, m_clientSize.cx), ClampScroll(p.y, m_zoomedSize.cy, m_clientSize.cy));
}

BOOL CQorlCoord::Scroll(CSize delta) {
  // Clamping comes before the comparison, so scrolling against an edge that is already reached
  // returns FALSE and leaves the view alone.
  const CPoint p = VerifyScrollPos(CPoint(m_scrollPos.cx + delta.cx, m_scrollPos.cy + delta.cy));
  if (p.x == m_scrollPos.cx && p.y == m_scrollPos.cy) return FALSE;
  m_scrollPos = CSize(p.x, p.y);
  if (m_scrollView != nullptr) m_scrollView->ScrollToPosition(p);
  InitInfo();
  return TRUE;
}

float CQorlCoord::VerifyZoom(float zoom, BOOL snap) const {
  if (snap) {
    const int i = EnclosingStep(zoom);
    // The nearer step wins by plain difference, and a tie goes up: 2.4 becomes 2, while 2.5
    // becomes 3.
    if (i >= 0) zoom = kZoomStep[i + 1] - zoom > zoom - kZoomStep[i] ? kZoomStep[i] : kZoomStep[i + 1];
  }
  // A zoom outside the steps has no enclosing pair, so it arrives here unsnapped and is brought to
  // the nearest limit.
  return std::clamp(zoom, m_minZoom, m_maxZoom);
}

// Updates only the zoom and the size that follows from it. Scroll position and visible areas still
// belong to the old zoom until the caller runs UpdateWindow.
void CQorlCoord::ApplyZoom(float zoom) {
  m_zoom = zoom;
  m_zoomedSize = CSize(int(double(m_docSize.cx) * zoom), int(double(m_docSize.cy) * zoom));
}

void CQorlCoord::Invalidate() const {
  if (m_wnd != nullptr && m_wnd->m_hWnd != nullptr) m_wnd->Invalidate(FALSE);
}

BOOL CQorlCoord::SetZoom(float zoom, BOOL snap) {
  const float z = VerifyZoom(zoom, snap);
  if (z == m_zoom) return FALSE;
  ApplyZoom(z);
  UpdateWindow();
  Invalidate();
  return TRUE;
}

// Places document point p under the anchor, which is the middle of the client area or, with
// atCursor, the cursor. When the verified zoom is unchanged it returns FALSE before touching the
// scroll position.
BOOL CQorlCoord::SetZoomAndCenter(float zoom, CPoint p, BOOL snap, BOOL atCursor) {
  const float z = VerifyZoom(zoom, snap);
  if (z == m_zoom) return FALSE;
  ApplyZoom(z);
  CPoint anchor(m_clientSize.cx / 2, m_clientSize.cy / 2);
  if (atCursor && m_wnd != nullptr && m_wnd->m_hWnd != nullptr) {
    GetCursorPos(&anchor);
    m_wnd->ScreenToClient(&anchor);
  }
  const double zd = z;
  const auto scrollFor = [&](int docCoord, int anchorCoord, int zoomed, int client) {
    // Gives the scroll offset that puts docCoord at anchorCoord. For document x 500, anchor 200
    // and zoom 2, the left edge shows document x 400, so the offset is 800.
    const int s = int((docCoord - anchorCoord / zd) * zd);
    return ClampScroll(std::max(0, s), zoomed, client);
  };
  // This uses the client size from before any scroll bar change. UpdateWindow clamps again once
  // the new size is known, and passes the position to the view, so it has to be stored first.
  m_scrollPos = CSize(scrollFor(p.x, anchor.x, m_zoomedSize.cx, m_clientSize.cx),
                      scrollFor(p.y, anchor.y, m_zoomedSize.cy, m_clientSize.cy));
  const bool window = m_wnd != nullptr && m_wnd->m_hWnd != nullptr;
  // Redrawing is held back while sizes and position change one after the other, so no intermediate
  // state is painted. Turning it on again does not repaint by itself, hence the Invalidate
  // afterwards.
  if (window) m_wnd->SendMessage(WM_SETREDRAW, FALSE);
  UpdateWindow();
  if (window) m_wnd->SendMessage(WM_SETREDRAW, TRUE);
  Invalidate();
  return TRUE;
}

// Picks the neighbouring step without applying it. From 2.5, out gives 2 and in gives 3; from
// exactly 1.0, out gives 2/3 and in gives 2.
float CQorlCoord::GetDefaultRatio(BOOL in) const {
  const int i = EnclosingStep(m_zoom);
  if (i < 0) return in ? kZoomStep[1] : m_zoom;
  if (!in) return kZoomStep[i];
  // A zoom on the upper step, or within 0.001 of it, moves one step further, as the change would
  // otherwise be nothing or invisible. At the top step there is no further entry and the current
  // zoom is returned.
  if (std::fabs(m_zoom - kZoomStep[i + 1]) < 0.001f) return i + 2 < kZoomSteps ? kZoomStep[i + 2] : m_zoom;
  return kZoomStep[i + 1];
}

BOOL CQorlCoord::Zoom(BOOL in) {
  // m_visDoc includes its last pixel, so 1 is added to get the exclusive edge: a span of 0 to 99
  // has its centre at 50.
  const CPoint centre((m_visDoc.left + m_visDoc.right + 1) / 2, (m_visDoc.top + m_visDoc.bottom + 1) / 2);
  return SetZoomAndCenter(GetDefaultRatio(in), centre, TRUE, FALSE);
}

void CQorlCoord::SetVisDoc(const CRect& r) {
  const int w = r.right - r.left, h = r.bottom - r.top;
  // The longer side sets the zoom against the matching client side: a 200 by 100 rectangle in a
  // 400 by 300 window gives 400 / 200 = 2.
  const int divisor = h < w ? w : h;
  if (divisor <= 0) return;  // an empty rectangle gives no zoom
  const float zoom = float(double(h < w ? m_clientSize.cx : m_clientSize.cy) / divisor);
  SetZoomAndCenter(zoom, CPoint(r.left + w / 2, r.top + h / 2), FALSE, FALSE);
}

void CQorlCoord::AutoFit(BOOL margin, BOOL enlarge) {
  int width = m_clientSize.cx, height = m_clientSize.cy;
  if (m_wnd != nullptr && m_wnd->m_hWnd != nullptr) {
    // The space taken by scroll bars now present is counted as available, since a document that
    // fits no longer needs them.
    const DWORD style = m_wnd->GetStyle();
    if ((style & WS_HSCROLL) != 0) height += GetSystemMetrics(SM_CYHSCROLL);
    if ((style & WS_VSCROLL) != 0) width += GetSystemMetrics(SM_CXVSCROLL);
  }
  if (m_docSize.cx <= 0 || m_docSize.cy <= 0 || width <= 0 || height <= 0) return;
  // The smaller ratio lets both sides fit: 1000 by 500 in 400 by 400 gives 0.4, not 0.8, and 0.392
  // with the margin.
  double g = std::min(double(width) / m_docSize.cx, double(height) / m_docSize.cy);
  // Without enlarge, a document smaller than the window is shown at exactly 1.0, and the margin is
  // not applied.
  if (!enlarge && g > 1.0) {
    if (m_zoom == 1.0f) return;
    g = 1.0;
  } else if (margin) {
    g *= 0.98;
  }
  const float z = std::clamp(float(g), m_minZoom, m_maxZoom);
  if (z == m_zoom) return;
  ApplyZoom(z);
  UpdateWindow();
  Invalidate();
}

void CQorlCoord::UpdateWindow() {
  // The order matters: new scroll sizes can show or hide scroll bars and so change the client
  // area, which is read next. The position is clamped against that fresh size, and InitInfo comes
  // last to derive everything else from the settled values.
  if (m_scrollView != nullptr) m_scrollView->SetScrollSizes(MM_TEXT, m_zoomedSize);
  if (m_wnd != nullptr && m_wnd->m_hWnd != nullptr) {
    CRect client;
    m_wnd->GetClientRect(&client);
    m_clientSize = client.Size();
  }
  const CPoint p = VerifyScrollPos(CPoint(m_scrollPos.cx, m_scrollPos.cy));
  m_scrollPos = CSize(p.x, p.y);
  if (m_scrollView != nullptr) m_scrollView->ScrollToPosition(p);
  InitInfo();
}

// Recomputes the derived geometry in order of dependence: client and scroll values, then the
// visible client area, then the snapped sizes, then the visible document span. It moves nothing in
// the window, so it can be repeated freely.
void CQorlCoord::InitInfo() {
  // A live scroll view is the authority for zoomed size and position; its values replace the
  // stored ones.
  if (m_scrollView != nullptr && m_scrollView->m_hWnd != nullptr) {
    int mapMode = 0;
    SIZE total, page, line;
    m_scrollView->GetDeviceScrollSizes(mapMode, total, page, line);
    m_zoomedSize = total;
    const CPoint p = m_scrollView->GetScrollPosition();
    m_scrollPos = CSize(p.x, p.y);
  }
  if (m_wnd != nullptr && m_wnd->m_hWnd != nullptr) {
    CRect client;
    m_wnd->GetClientRect(&client);
    m_clientSize = client.Size();
  }
  const double z = m_zoom;
  CRect vis(0, 0, int(m_docSize.cx * z), int(m_docSize.cy * z));
  // A document smaller than the client area is centred: 300 in 500 occupies 100 to 400. Otherwise
  // low stays 0 and the area ends at the client edge.
  const auto place = [](LONG& low, LONG& high, int client) {
    const int size = high - low;
    if (size < client) {
      low = (client - size) / 2;
      high = low + size;
    } else {
      high = client;
    }
  };
  place(vis.left, vis.right, m_clientSize.cx);
  place(vis.top, vis.bottom, m_clientSize.cy);
  vis.NormalizeRect();
  m_visClient = vis;
  // When the document fills the axis, the offset is rounded down and the size up to whole zoomed
  // pixels. At zoom 4, scroll 10 becomes 8 and a client extent of 101 becomes 104, so partly
  // visible document pixels count in full.
  const auto snap = [z](int extent, int client, int scroll, LONG& snappedScroll, LONG& snappedSize) {
    if (extent < client) {
      snappedScroll = scroll;
      snappedSize = extent;
    } else {
      snappedScroll = int(Floor(scroll / z) * z);
      snappedSize = int(Ceil(extent / z) * z);
    }
  };
  snap(vis.Width(), m_clientSize.cx, m_scrollPos.cx, m_snappedScrollPos.cx, m_snappedVisSize.cx);
  snap(vis.Height(), m_clientSize.cy, m_scrollPos.cy, m_snappedScrollPos.cy, m_snappedVisSize.cy);
  // Both ends are inclusive pixel indices. At zoom 4, scroll 10 and size 104 give 2 to 29,
  // provided the document is that large.
  const auto docSpan = [z](int scroll, int size, int docSize, LONG& low, LONG& high) {
    // For an empty document this keeps the clamp bounds in order and the span becomes 0 to 0.
    const int last = std::max(0, docSize - 1);
    low = std::clamp(Floor(scroll / z), 0, last);
    high = std::clamp(Ceil((scroll + size) / z), 0, last);
  };
  docSpan(m_scrollPos.cx, m_snappedVisSize.cx, m_docSize.cx, m_visDoc.left, m_visDoc.right);
  docSpan(m_scrollPos.cy, m_snappedVisSize.cy, m_docSize.cy, m_visDoc.top, m_visDoc.bottom);
  m_visDoc.NormalizeRect();
}

// Undoes the centring offset, scroll and zoom. The point is always left on a valid index, while
// the result tells whether it was there before clamping. With zoom 4 and the document starting at
// client x 100, x 99 gives -0.25, floored to -1, so the point becomes 0 and the result is FALSE.
BOOL CQorlCoord::ClientToDoc(CPoint& point) const {
  // Floored, so that a point just left of or above the document is outside.
  const int x = Floor((point.x + m_scrollPos.cx - m_visClient.left) / double(m_zoom));
  const int y = Floor((point.y + m_scrollPos.cy - m_visClient.top) / double(m_zoom));
  point.x = std::clamp(x, 0, std::max(0, m_docSize.cx - 1));
  point.y = std::clamp(y, 0, std::max(0, m_docSize.cy - 1));
  return point.x == x && point.y == y;
}

// Converts edges rather than pixels. With exclusiveEdge a clamped edge may equal the document
// size, so in a width of 100 an edge at 120 becomes 100; without it, it becomes 99, the last
// pixel.
void CQorlCoord::ClientToDoc(CRect& rect, BOOL exclusiveEdge, BOOL outward, BOOL clamp) const {
  const double z = m_zoom;
  const double l = (rect.left + m_scrollPos.cx - m_visClient.left) / z;
  const double t = (rect.top + m_scrollPos.cy - m_visClient.top) / z;
  const double r = (rect.right + m_scrollPos.cx - m_visClient.left) / z;
  const double b = (rect.bottom + m_scrollPos.cy - m_visClient.top) / z;
  // Outward rounding includes every document pixel the rectangle touches: at zoom 4, edges 5 and
  // 10 become 1 and 3. It expects left <= right and top <= bottom, because swapped edges would be
  // rounded inwards.
  if (outward)
    rect = CRect(Floor(l), Floor(t), Ceil(r), Ceil(b));
  else
    rect = CRect(Nearest(l), Nearest(t), Nearest(r), Nearest(b));
  if (!clamp) return;
  const auto limit = [exclusiveEdge](LONG& v, int size) {
    if (v < 0)
      v = 0;
    else if (v >= size)
      v = exclusiveEdge ? size : size - 1;
  };
  limit(rect.left, m_docSize.cx);
  limit(rect.right, m_docSize.cx);
  limit(rect.top, m_docSize.cy);
  limit(rect.bottom, m_docSize.cy);
}

// Aims at the middle of the zoomed pixel: at zoom 4, document x 2 gives 8 + 2 = 10, plus the
// centring offset. The scroll position is not subtracted here; DocToPage does that.
void CQorlCoord::DocToViewport(const CPoint& in, CPoint& out) const {
  const double h = m_zoom / 2.0;
  out = CPoint(Nearest(in.x * double(m_zoom) + h) + m_visClient.left, Nearest(in.y * double(m_zoom) + h) + m_visClient.top);
}

// Aims at the pixel's top left corner instead of its middle, so at zoom 4 document x 2 gives 8
// plus the centring offset.
void CQorlCoord::DocToViewportForPolygon(const CPoint& in, CPoint& out) const {
  out = CPoint(Nearest(in.x * double(m_zoom)) + m_visClient.left, Nearest(in.y * double(m_zoom)) + m_visClient.top);
}

void CQorlCoord::DocToViewport(const CRect& in, CRect& out, BOOL centred) const {
  const double z = m_zoom, h = centred ? z / 2.0 : 0.0;
  out = CRect(Nearest(in.left * z + h) + m_visClient.left, Nearest(in.top * z + h) + m_visClient.top,
              Nearest(in.right * z + h) + m_visClient.left, Nearest(in.bottom * z + h) + m_visClient.top);
}

BOOL CQorlCoord::DocToPage(CPoint& point) const {
  DocToViewport(CPoint(point), point);
  point.Offset(-m_scrollPos.cx, -m_scrollPos.cy);
  // PtInRect leaves out the right and bottom edges, so a point exactly on them counts as not
  // visible.
  return m_visClient.PtInRect(point);
}

BOOL CQorlCoord::DocToPageForPolygon(CPoint& point) const {
  DocToViewportForPolygon(CPoint(point), point);
  point.Offset(-m_scrollPos.cx, -m_scrollPos.cy);
  return m_visClient.PtInRect(point);
}

BOOL CQorlCoord::DocToPage(CRect& rect, BOOL centred) const {
  DocToViewport(CRect(rect), rect, centred);
  rect.OffsetRect(-m_scrollPos.cx, -m_scrollPos.cy);
  // Only the copy is normalized for the test; the caller's rectangle keeps its orientation. Edges
  // equal to the visible area's edges count as inside, and a partly visible rectangle gives FALSE.
  CRect n = rect;
  n.NormalizeRect();
  return n.left >= m_visClient.left && n.top >= m_visClient.top && n.right <= m_visClient.right &&
         n.bottom <= m_visClient.bottom;
}

// Turns the inclusive span into a rectangle with exclusive right and bottom edges: 0 to 99 becomes
// 0 to 100.
void CQorlCoord::GetVisDoc(CRect& rect) const {
  rect = m_visDoc;
  rect.NormalizeRect();
  rect.right += 1;
  rect.bottom += 1;
}

// The result is in viewport coordinates: the centring offset is added but the scroll position is
// not subtracted. The + 1 takes in the whole last visible pixel.
void CQorlCoord::GetVisPage(CRect& rect) const {
  const double z = m_zoom;
  rect = CRect(int(m_visDoc.left * z), int(m_visDoc.top * z), int((m_visDoc.right + 1) * z),
               int((m_visDoc.bottom + 1) * z));
  rect.OffsetRect(m_visClient.left, m_visClient.top);
}

BOOL CQorlCoord::GetVisClient(CRect& rect, BOOL addScroll) const {
  rect = m_visClient;
  if (addScroll) rect.OffsetRect(m_scrollPos.cx, m_scrollPos.cy);
  return m_visClient.left == 0 && m_visClient.top == 0;
}

// Measured from the visible area's own corner; the centring offset is not included.
CPoint CQorlCoord::ClientCenter() const { return CPoint(m_visClient.Width() / 2, m_visClient.Height() / 2); }

BOOL CQorlCoord::IsDocFitInView() const {
  return m_clientSize.cx >= m_zoomedSize.cx && m_clientSize.cy >= m_zoomedSize.cy;
}

// Rounds down to a zoomed pixel boundary, 10 to 8 at zoom 4, but only on an axis the document
// fills. On a centred axis the value is left as it is. DiscretSize follows the same rule, rounding
// up, so 10 becomes 12.
CPoint CQorlCoord::DiscretCoord(CPoint p) const {
  const double z = m_zoom;
  if (m_visClient.Width() >= m_clientSize.cx) p.x = int(Floor(p.x / z) * z);
  if (m_visClient.Height() >= m_clientSize.cy) p.y = int(Floor(p.y / z) * z);
  return p;
}

CSize CQorlCoord::DiscretSize(CSize s) const {
  const double z = m_zoom;
  if (m_visClient.Width() >= m_clientSize.cx) s.cx = int(Ceil(s.cx / z) * z);
  if (m_visClient.Height() >= m_clientSize.cy) s.cy = int(Ceil(s.cy / z) * z);
  return s;
}

void CQorlCoord::EraseBackground(CDC* dc, COLORREF color, unsigned flags) const {
  // With the document starting at the client origin, nothing is painted and the clip region stays
  // unchanged, whatever the flags.
  if (dc == nullptr || (m_visClient.left == 0 && m_visClient.top == 0)) return;
  const CRect client(0, 0, m_clientSize.cx, m_clientSize.cy);
  CRect box;
  dc->GetClipBox(&box);
  CRect area;
  area.IntersectRect(&box, &client);
  // The parts of the painting area to fill: all of it, or the band around
  // the document.
  CRect parts[4];
  int count = 0;
  if ((flags & COORD_ERASE_OVER_DOC) != 0) {
    parts[count++] = area;
  } else {
    const CRect& d = m_visClient;
    // The top and bottom bands take the full width, the side bands only the document's height, so
    // none overlap. A band the painting area does not reach comes out with crossed edges, which
    // IsRectEmpty reports as empty.
    const CRect bands[4] = {CRect(area.left, area.top, area.right, std::min(area.bottom, d.top)),
                            CRect(area.left, std::max(area.top, d.bottom), area.right, area.bottom),
                            CRect(area.left, std::max(area.top, d.top), std::min(area.right, d.left),
                                  std::min(area.bottom, d.bottom)),
                            CRect(std::max(area.left, d.right), std::max(area.top, d.top), area.right,
                                  std::min(area.bottom, d.bottom))};
    for (const CRect& b : bands)
      if (!b.IsRectEmpty()) parts[count++] = b;
  }
  for (int i = 0; i < count; ++i) {
    const CRect& p = parts[i];
    if ((flags & COORD_ERASE_CHECKERBOARD) != 0) {
      dc->FillSolidRect(&p, RGB(128, 128, 128));
      // Squares start at multiples of 16 in client coordinates, not at the corner of the part, so
      // the pattern joins up across bands and partial repaints.
      for (int y = (p.top / 16) * 16; y < p.bottom; y += 16)
        for (int x = (p.left / 16) * 16; x < p.right; x += 16) {
          if (((x / 16) + (y / 16)) % 2 != 0) continue;  // the light squares
          CRect sq(x, y, x + 16, y + 16);
          // The first and last squares can reach beyond the part, and uncut they would paint over
          // the document.
          sq.IntersectRect(&sq, &p);
          dc->FillSolidRect(&sq, RGB(192, 192, 192));
        }
    } else {
      dc->FillSolidRect(&p, color);
    }
  }
  if ((flags & COORD_ERASE_FRAME) != 0) {
    // The frame lies one pixel outside the document area, so it covers no document pixels.
    CRect frame = m_visClient;
    frame.InflateRect(1, 1);
    dc->Draw3dRect(&frame, RGB(255, 255, 255), RGB(128, 128, 128));
  }
  if (!area.IsRectEmpty()) {
    // This sets the clipping for whatever is drawn on the DC next: the whole client area, or just
    // the part of the document being repainted.
    CRect clip = client;
    if ((flags & COORD_ERASE_CLIP_TO_DOC) != 0) clip.IntersectRect(&area, &m_visClient);
    HRGN region = CreateRectRgn(clip.left, clip.top, clip.right, clip.bottom);
    SelectClipRgn(*dc, region);
    // SelectClipRgn works with a copy, so the region is still owned here and has to be deleted.
    DeleteObject(region);
  }
}

// Runs a temporary tracker and reports its selection in document pixels. If tracking fails, out is
// untouched; if the selection has no width or height, out is overwritten but the result is FALSE.
BOOL CQorlCoord::DoRubberBandTracker(CRect& out, CPoint start, int constraint, float ratio) {
  if (m_wnd == nullptr || m_wnd->m_hWnd == nullptr) return FALSE;
  CViewTracker tracker(this, CRect(), RGB(0, 0, 0), 192, TRACKER_DOTTED_LINE, 0);
  tracker.SetConstraint(constraint, ratio);
  if (!tracker.TrackRubberBand(m_wnd, start, TRUE)) return FALSE;
  out = tracker.GetDocRect();
  out.NormalizeRect();
  return out.Width() > 0 && out.Height() > 0;
}

// Returns nullptr when nothing was selected; otherwise the caller owns the tracker and hands it to
// ReleaseTracker.
CViewTracker* CQorlCoord::InitTracker(CPoint start, int constraint, float ratio, COLORREF shade, unsigned char alpha,
                                      unsigned style, unsigned options) {
  CRect doc;
  if (!DoRubberBandTracker(doc, start, constraint, ratio)) return nullptr;
  // The constructor expects client coordinates, so the selection is converted back before it is
  // passed on.
  CRect client = doc;
  DocToPage(client, FALSE);
  auto* tracker = new CViewTracker(this, client, shade, alpha, style, options);
  tracker->SetConstraint(constraint, ratio);
  CClientDC dc(m_wnd);
  tracker->Draw(&dc);
  return tracker;
}

CViewTracker* CQorlCoord::InitTracker(const CRect& clientRect, int constraint, COLORREF shade, unsigned char alpha,
                                      unsigned style, unsigned options) {
  auto* tracker = new CViewTracker(this, clientRect, shade, alpha, style, options);
  if (constraint != 0) {
    // The constraint keeps the rectangle's own height to width ratio, 0.5 for 200 by 100. A width
    // of 0 is taken as 1 to avoid dividing by zero.
    const int w = clientRect.Width() != 0 ? clientRect.Width() : 1;
    tracker->SetConstraint(constraint, float(clientRect.Height()) / float(w));
  }
  return tracker;
}

void CQorlCoord::ReleaseTracker(CViewTracker* tracker) {
  if (tracker == nullptr) return;
  tracker->Close();
  delete tracker;
}

// The view tracker.

CViewTracker::CViewTracker(CQorlCoord* mapper, const CRect& clientRect, COLORREF shade, unsigned char alpha,
                           unsigned style, unsigned options)
    : CQorlTracker(clientRect, style, options | TRACKER_KEEP_IN_DOC), m_shade(shade), m_alpha(alpha), m_mapper(mapper) {
  // Set here because a virtual call made during base construction would not reach this class's
  // OnRectChanged. The rectangle is normalized first, then rounded to the nearest document pixels
  // and clamped with exclusive edges.
  m_docRect = clientRect;
  m_docRect.NormalizeRect();
  m_mapper->ClientToDoc(m_docRect, TRUE, FALSE, TRUE);
}

// Invalidates through the mapper, so the mapper must still exist at this point.
CViewTracker::~CViewTracker() { Close(); }

void CViewTracker::InvalidateArea(const CRect& extra) const {
  CWnd* wnd = m_mapper != nullptr ? m_mapper->GetWnd() : nullptr;
  if (wnd == nullptr || wnd->m_hWnd == nullptr) return;
  CRect area;
  GetTrueRect(&area);
  // Callers pass the rectangle from before a change. Shading differs only inside the old or the
  // new rectangle, so their union covers what must be repainted.
  if (!extra.IsRectEmpty()) area.UnionRect(&area, &extra);
  area.InflateRect(1, 1);
  wnd->InvalidateRect(&area, FALSE);
}

void CViewTracker::Close() { InvalidateArea(CRect()); }

void CViewTracker::OnRectChanged(const CRect& rect) {
  // While the guard is up, the client rectangle is being derived from m_docRect, and writing it
  // back would lose precision. At zoom 1/4, document edge 5 becomes client 1, which would return
  // as 4.
  if (m_redrawGuard != 0) return;
  CRect doc = rect;
  m_mapper->ClientToDoc(doc, TRUE, FALSE, TRUE);
  m_docRect = doc;
}

void CViewTracker::AdjustRect(int handle, CRect& rect) {
  m_lastHandle = handle;
  CQorlTracker::AdjustRect(handle, rect);
  // The rectangle is converted both unclamped and clamped; a difference between the two shows that
  // it reached outside the document.
  CRect raw = rect, clamped = rect;
  m_mapper->ClientToDoc(raw, TRUE, FALSE, FALSE);
  m_mapper->ClientToDoc(clamped, TRUE, FALSE, TRUE);
  const CSize size = m_mapper->GetDocSize();
  CRect result = clamped;
  if (handle == TRACKER_HIT_MIDDLE) {
    // A move takes its size from m_docRect rather than from the client rectangle, so rounding
    // cannot change it.
    result = CRect(raw.left, raw.top, raw.left + m_docRect.Width(), raw.top + m_docRect.Height());
    // Shifts both edges together, which keeps the size: 950 to 1050 in a width of 1000 becomes 900
    // to 1000. Sorting into lo and hi lets a rectangle with swapped edges keep its orientation.
    const auto keepIn = [](LONG& low, LONG& high, int limit) {
      const LONG lo = std::min(low, high), hi = std::max(low, high);
      LONG shift = 0;
      if (lo < 0)
        shift = -lo;
      else if (hi > limit)
        shift = limit - hi;
      low += shift, high += shift;
    };
    keepIn(result.left, result.right, size.cx);
    keepIn(result.top, result.bottom, size.cy);
  } else if (m_constraint != 0 && !(clamped == raw)) {
    // Clamping single edges may have broken the fixed ratio, so two corrected candidates are
    // built. The first is used if it lies inside the document, otherwise the second.
    CRect byWidth = clamped, byHeight = clamped;
    AdjustConstraint(handle, byWidth, 1);
    AdjustConstraint(handle, byHeight, 2);
    const auto inside = [size](const CRect& r) {
      return r.left >= 0 && r.left <= size.cx && r.top >= 0 && r.top <= size.cy && r.right >= 0 &&
             r.right <= size.cx && r.bottom >= 0 && r.bottom <= size.cy;
    };
    result = inside(byWidth) ? byWidth : byHeight;
  }
  // Going back through document pixels makes the client rectangle line up with document pixel
  // edges.
  m_mapper->DocToPage(result, FALSE);
  rect = result;
}

// Gives m_docRect the size of start at its current corner, then shifts it back from the right and
// bottom edges: left 95 with width 10 in a document of 100 becomes 90 to 100.
void CViewTracker::SetBackSizes(const CRect& start) {
  const CSize size = m_mapper->GetDocSize();
  m_docRect.right = m_docRect.left + start.Width();
  m_docRect.bottom = m_docRect.top + start.Height();
  if (m_docRect.right > size.cx) m_docRect.OffsetRect(size.cx - m_docRect.right, 0);
  if (m_docRect.bottom > size.cy) m_docRect.OffsetRect(0, size.cy - m_docRect.bottom);
}

void CViewTracker::OnTrackerCallback(int event, const CRect& rect) {
  // Client rounding during a move can alter the document size, so the size from the start of the
  // drag is restored before the base class handles the event.
  if (m_viewTracking && m_lastHandle == TRACKER_HIT_MIDDLE) SetBackSizes(m_startRect);
  CQorlTracker::OnTrackerCallback(event, rect);
}

// m_startRect and the flag must be set before the base call, because OnTrackerCallback uses them
// during the drag. The old outline is fetched first so that it can be repainted afterwards.
BOOL CViewTracker::Track(CPoint start) {
  CRect before;
  GetTrueRect(&before);
  m_startRect = m_docRect;
  m_viewTracking = true;
  const BOOL changed = CQorlTracker::Track(m_mapper->GetWnd(), start, TRUE, nullptr);
  m_viewTracking = false;
  InvalidateArea(before);
  return changed;
}

BOOL CViewTracker::SetDocRect(const CRect& docRect) {
  CRect n = docRect;
  n.NormalizeRect();
  const CSize size = m_mapper->GetDocSize();
  if (n.left < 0 || n.top < 0 || n.right > size.cx || n.bottom > size.cy) return FALSE;
  CRect before;
  GetTrueRect(&before);
  m_startRect = n;
  CRect client = n;
  m_mapper->DocToPage(client, FALSE);
  AdjustRect(0, client);
  SetRect(client);
  // The trip through client pixels can change the size when zoomed out, so width and height are
  // taken again from the requested rectangle.
  SetBackSizes(m_startRect);
  InvalidateArea(before);
  return TRUE;
}

BOOL CViewTracker::OnKey(UINT key, const CRect* bounds) {
  const CSize size = m_mapper->GetDocSize();
  const CRect document(0, 0, size.cx, size.cy);
  CRect doc = m_docRect;
  // The key acts on a copy in document pixels, limited to the whole document when no bounds are
  // given. If the base class does not take the key, nothing has changed.
  if (!CQorlTracker::OnKey(key, doc, bounds != nullptr ? bounds : &document)) return FALSE;
  if (!(doc == m_docRect)) {
    m_docRect = doc;
    CRect client = doc;
    m_mapper->DocToPage(client, FALSE);
    ++m_redrawGuard;
    StoreRect(client);
    --m_redrawGuard;
  }
  InvalidateArea(CRect());
  return TRUE;
}

void CViewTracker::Draw(CDC* dc) {
  if (dc == nullptr) return;
  // The smallest selection is one document pixel as it appears on screen: 4 at zoom 4, and never
  // less than 1 when zoomed out.
  const int pixel = std::max(1, NearestInt(m_mapper->GetZoom()));
  SetMinSize(CSize(pixel, pixel));
  // Rebuilding the client rectangle at each draw makes the selection follow zoom and scroll
  // changes, with m_docRect protected by the guard.
  CRect client = m_docRect;
  m_mapper->DocToPage(client, FALSE);
  ++m_redrawGuard;
  if (!(client == m_rect)) StoreRect(client);
  --m_redrawGuard;
  CRect visible;
  m_mapper->GetVisClient(visible, FALSE);
  CRect hole;
  m_mapper->DocToViewport(m_docRect, hole, FALSE);
  hole.NormalizeRect();
  hole.IntersectRect(&hole, &visible);
  if (hole.IsRectEmpty()) {
    ShadeRect(dc, visible, m_shade, m_alpha);
  } else {
    // The four bands do not overlap, so no pixel is shaded twice and the tint stays even.
    const CRect bands[4] = {CRect(visible.left, visible.top, visible.right, hole.top),
                            CRect(visible.left, hole.bottom, visible.right, visible.bottom),
                            CRect(visible.left, hole.top, hole.left, hole.bottom),
                            CRect(hole.right, hole.top, visible.right, hole.bottom)};
    for (const CRect& b : bands)
      if (!b.IsRectEmpty()) ShadeRect(dc, b, m_shade, m_alpha);
  }
  // Drawn last so that the tracker itself lies on top of the shading.
  CQorlTracker::Draw(dc);
}
