/*
 * Shows a popup tip near the cursor, with a layered shadow window behind it. The SetText overloads
 * and SetRTFText store the content under an id and start a request. Track, run by a timer, shows
 * the tip once the cursor has rested and hides it when the cursor moves away; Poll can make the
 * requests itself from the dialog control under the cursor. ShowAtCursor measures and places the
 * window, and the resulting position message brings the shadow along. Measuring and painting use
 * the same margins and must change together.
 */
#include "qorltools/framework/custom_tooltip.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/mfc/dialog.h"
#include "platform/mfc/frame_wnd.h"
#include "platform/win32/window_timers.h"
#include "qorltools/framework/custom_frame.h"
#include "qorltools/framework/drawing_helpers.h"
#include "qorltools/framework/window_helpers.h"
#include "qorltools/runtime/math_constants.h"
#include "qorltools/services/app_profile.h"

namespace {

constexpr wchar_t kSection[] = L"setting";
constexpr wchar_t kEntry[] = L"showTooltips";
constexpr int32_t kDefaultWords[13] = {0, 1, 1, 0, 1, 1, 0, 200, -1, -1, -1, -1, -1};
constexpr int kNearby = 100;  // squared distance of 10 pixels
constexpr COLORREF kShadowColour = 0x5A5A5A;

// One callback serves all tooltips of the process.
CCustomToolTip::TextCallback g_callback = nullptr;

// The squares are compared, which needs no root: an offset of (6, 8) gives 36 + 64 = 100 and still
// counts as nearby. The products are taken in 64 bits, so distant points don't overflow.
long long Distance2(const CPoint& a, const CPoint& b) {
  const long long dx = a.x - b.x, dy = a.y - b.y;
  return dx * dx + dy * dy;
}

// A COLORREF has a zero top byte, so -1 can't be a real colour and is free to mean the system's.
COLORREF OrSystem(int32_t word, int index) { return word == -1 ? GetSysColor(index) : COLORREF(word); }

// Step 0 gives the first colour and step == steps the second. The channels are signed, so falling
// values work too: from 200 to 100 at step 256 of 1024 gives 200 - 25 = 175.
COLORREF Mix(COLORREF from, COLORREF to, int step, int steps) {
  auto channel = [&](int a, int b) { return a + (b - a) * step / std::max(1, steps); };
  return RGB(channel(GetRValue(from), GetRValue(to)), channel(GetGValue(from), GetGValue(to)),
             channel(GetBValue(from), GetBValue(to)));
}

}  // namespace

// ---- Shadow ----

BOOL CCustomShadowWnd::CreateShadow() {
  CClientDC screen(nullptr);
  // Returning FALSE on displays of 8 bits or fewer leaves the tip without a shadow; the caller
  // drops the object.
  if (screen.GetDeviceCaps(BITSPIXEL) <= 8) return FALSE;
  if (m_owner != nullptr && (m_owner->GetExStyle() & WS_EX_LAYOUTRTL) != 0) m_rightToLeft = 1;
  const LPCWSTR windowClass =
      AfxRegisterWndClass(CS_SAVEBITS, ::LoadCursorW(nullptr, IDC_ARROW), HBRUSH(intptr_t(COLOR_BTNFACE + 1)));
  CWnd* parent = m_owner != nullptr ? m_owner->GetParent() : nullptr;
  // WS_EX_LAYERED is required by UpdateLayeredWindow in Render. The window starts hidden and
  // empty; FollowWithShadow gives it a size and shows it.
  return CreateEx(WS_EX_LAYERED | WS_EX_TOOLWINDOW, windowClass, L"", WS_POPUP, 0, 0, 0, 0,
                  parent != nullptr ? parent->m_hWnd : nullptr, nullptr);
}

int CCustomShadowWnd::ShadowAlpha(int x, int y, int width, int height, int depth) {
  // The distance to the nearest edge sets the opacity, rising inwards. With a depth of 5 the
  // outermost pixel gets 128 * 1 / 6 = 21, the fifth 128 * 5 / 6 = 106, and from the sixth on it
  // is 128. Points outside the window get 0.
  const int edge = std::min(std::min(x, y), std::min(width - 1 - x, height - 1 - y));
  if (edge < 0) return 0;
  depth = std::max(1, depth);
  // Brightness from 0 (at the tip) to 50 (the outer edge), as opacity.
  constexpr int kDarkest = 128;
  return edge >= depth ? kDarkest : kDarkest * (edge + 1) / (depth + 1);
}

void CCustomShadowWnd::Render() {
  CRect window;
  GetWindowRect(&window);
  const int width = window.Width(), height = window.Height();
  if (width <= 0 || height <= 0) return;
  BITMAPINFO info{};
  // The negative height makes row 0 the top one, which the index y * width + x relies on. Rows of
  // 32-bit pixels need no padding.
  info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP picture = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (picture == nullptr || bits == nullptr) return;
  // Premultiplied: the shadow's colour at each pixel's opacity.
  auto* pixels = static_cast<uint32_t*>(bits);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // AC_SRC_ALPHA expects the channels already multiplied by the opacity: a channel of 90 at
      // opacity 128 is stored as 45. The bitmap holds red above blue, the reverse of a COLORREF,
      // so the channels are packed one by one.
      const uint32_t a = uint32_t(ShadowAlpha(x, y, width, height, m_size));
      const uint32_t r = GetRValue(kShadowColour) * a / 255, g = GetGValue(kShadowColour) * a / 255,
                     b = GetBValue(kShadowColour) * a / 255;
      pixels[size_t(y) * size_t(width) + size_t(x)] = (a << 24) | (r << 16) | (g << 8) | b;
    }
  HDC memory = ::CreateCompatibleDC(nullptr);
  HGDIOBJ old = ::SelectObject(memory, picture);
  // The window's own position and size are handed back, so the update changes its picture without
  // moving it.
  POINT at{window.left, window.top}, from{0, 0};
  SIZE size{width, height};
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  ::UpdateLayeredWindow(m_hWnd, nullptr, &at, &size, memory, &from, 0, &blend, ULW_ALPHA);
  ::SelectObject(memory, old);
  ::DeleteDC(memory);
  ::DeleteObject(picture);
}

LRESULT CCustomShadowWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ERASEBKGND:
      return 1;
    case WM_SIZE: {
      const LRESULT result = CWnd::WindowProc(message, wParam, lParam);
      // An empty window has nothing to draw, and the base class handles the message before the new
      // picture is made.
      if (LOWORD(lParam) != 0 && HIWORD(lParam) != 0) Render();
      return result;
    }
    case WM_PAINT: {
      // Drawn anew: what lies beneath may have changed.
      { CPaintDC dc(this); }
      // The paint context above has already been opened and closed, which validates the window;
      // without that WM_PAINT would keep coming.
      Render();
      return 0;
    }
    default:
      break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

void CCustomShadowWnd::PostNcDestroy() {
  // Deleting is left to the owner unless the flag is set. The tooltip deletes its shadow after
  // DestroyWindow, so a shadow it holds must have the flag at 0 or it would be freed twice.
  if (m_deleteOnDestroy != 0) delete this;
}

// ---- Tooltip ----

CCustomToolTip::CCustomToolTip() { SetParams(nullptr); }

CCustomToolTip::~CCustomToolTip() {
  // WM_DESTROY normally has freed the shadow and cleared the pointer by now; this covers a shadow
  // that is still there.
  if (m_shadow != nullptr) {
    if (m_shadow->m_hWnd != nullptr) m_shadow->DestroyWindow();
    delete m_shadow;
  }
}

void CCustomToolTip::SetParams(const CMFCToolTipInfo* info) {
  if (info != nullptr) {
    m_params = *info;
    return;
  }
  std::copy(std::begin(kDefaultWords), std::end(kDefaultWords), m_params.words);
  // The two assignments override the table, so the defaults in force are rounded corners and the
  // fill colour red 255, green 255, blue 220.
  m_params.Word(4) = 1;
  m_params.Word(10) = 0xDCFFFF;
}

void CCustomToolTip::SetGlobalCallback(TextCallback callback) { g_callback = callback; }

void CCustomToolTip::EnableTooltips(bool on) {
  if (CApplicationProfile* profile = GetApplicationProfile()) profile->WriteProfileInt(kSection, kEntry, on ? 1 : 0);
}

bool CCustomToolTip::IsTooltipsEnabled() {
  CApplicationProfile* profile = GetApplicationProfile();
  // Tooltips count as enabled when there is no profile or no stored entry.
  return profile == nullptr || profile->GetProfileInt(kSection, kEntry, 1) != 0;
}

BOOL CCustomToolTip::Create(CWnd* owner, int styleFlags) {
  m_owner = owner;
  // The RTF bit records what kind of content is held; it is set by SetRTFText and cleared by
  // SetText, so callers can't pass it in.
  m_style = styleFlags & ~CTIP_IS_RTF;
  const LPCWSTR windowClass = AfxRegisterWndClass(0);
  if (!CreateEx(WS_EX_TOPMOST, windowClass, L"", WS_POPUP, 0, 0, 0, 0, owner != nullptr ? owner->m_hWnd : nullptr,
                nullptr))
    return FALSE;
  if ((m_style & CTIP_POLL_DIALOG_CONTROLS) != 0) SetTimer(CTIP_POLL_TIMER, 500, nullptr);
  return TRUE;
}

// Setting a timer that already runs just restarts it, so repeated requests don't pile up. The
// waiting time is counted from m_requestTime, which Track moves on while the cursor is moving.
void CCustomToolTip::StartTracking() {
  m_requestTime = LayerTickCount();
  m_pending = true;
  if (m_hWnd != nullptr) SetTimer(CTIP_TRACK_TIMER, 200, nullptr);
}

void CCustomToolTip::SetText(unsigned id, CXTString<wchar_t>& title, CXTString<wchar_t>& body) {
  // The same id returns at once, so a caller may repeat it on each mouse move without restarting
  // the wait.
  if (id == m_textId) return;
  if (m_textId != unsigned(-1)) Hide();
  // The callback may fill in or replace both strings, so they are stored only after it has run.
  if (g_callback != nullptr) g_callback(id, title, body);
  m_style &= ~CTIP_IS_RTF;
  // The id is kept even if both strings turn out empty, so that the callback isn't asked again for
  // the same one.
  m_textId = id;
  m_body = body;
  m_title = title;
  if (m_title.IsEmpty() && m_body.IsEmpty()) return;
  StartTracking();
}

void CCustomToolTip::SetText(unsigned id, const CXTString<wchar_t>& text, int boldTitle) {
  if (id == 0 || id == m_textId || text.IsEmpty()) return;
  CXTString<wchar_t> title, body;
  const int br = text.Find(L"<br>");
  if (br < 0) {
    body = text;
  } else {
    // The first "<br>" divides title from body. In "Save<br>Writes it" it is at 4: the title takes
    // 4 characters and the body starts at 8. Without a "<br>" the text is all body.
    title = CXTString<wchar_t>(static_cast<const wchar_t*>(text), br);
    if (boldTitle != 0) title = CXTString<wchar_t>(L"<b>") + title + L"</b>";
    body = text.GetAtPtr(br + 4) != nullptr ? CXTString<wchar_t>(text.GetAtPtr(br + 4)) : CXTString<wchar_t>();
  }
  SetText(id, title, body);
}

void CCustomToolTip::SetText(unsigned id, int boldTitle) {
  if (id == 0 || id == m_textId) return;
  // The id serves twice, as the number of the string resource and as the identity of the tip.
  const CXTString<wchar_t> text = xLoadString(id);
  if (text.IsEmpty()) return;
  SetText(id, text, boldTitle);
}

void CCustomToolTip::SetRTFText(unsigned id, CXTString<char>& rtf) {
  if (id == m_textId) return;
  Hide();
  if ((m_style & CTIP_ALLOW_RTF) == 0) return;
  // The rich edit control is made on first use and stays invisible; it serves to measure and draw
  // the text through DrawRTF.
  if (m_formatter.m_hWnd == nullptr) {
    if (!m_formatter.CreateEx(WS_EX_TRANSPARENT, WS_CHILD | ES_MULTILINE | ES_READONLY, CRect(0, 0, 10, 10), this, 10))
      return;
  }
  m_textId = id;
  m_style |= CTIP_IS_RTF;
  SetRtfTxtToRichEdit(m_formatter, rtf, RICHTEXT_RTF);
  if (m_formatter.GetTextLength() == 0) return;
  // A width of -1 makes GetSize measure the new text instead of using the cached size.
  m_rtfSize = CSize(-1, -1);
  StartTracking();
}

void CCustomToolTip::Hide() {
  // The value -1 means that no text was ever set. The id isn't reset here, so a hidden tip doesn't
  // come back for the same id until another one has been set.
  if (m_textId == unsigned(-1)) return;
  m_hovered = nullptr;
  m_pending = false;
  if (m_hWnd == nullptr) return;
  ShowWindow(SW_HIDE);
  if ((m_style & CTIP_STOP_TRACKING_ON_HIDE) != 0) KillTimer(CTIP_TRACK_TIMER);
}

// Unlike Hide, this leaves the pending request and the hovered window as they are.
void CCustomToolTip::RemoveTooltip() {
  if (m_hWnd == nullptr) return;
  ShowWindow(SW_HIDE);
  if ((m_style & CTIP_STOP_TRACKING_ON_HIDE) != 0) KillTimer(CTIP_TRACK_TIMER);
}

int CCustomToolTip::GetTooltipWidth() {
  if ((m_style & CTIP_KEEP_IN_OWNER) != 0 && m_owner != nullptr && m_owner->m_hWnd != nullptr) {
    CRect client;
    m_owner->GetClientRect(&client);
    // Keeps 12 pixels free inside the owner: a client 300 wide allows 288. The smaller value is
    // stored, so the width only shrinks here.
    if (client.Width() - 12 < m_width) m_width = client.Width() - 12;
  }
  return m_width;
}

CSize CCustomToolTip::DrawRTF(CDC* dc, const CSize& area, int draw) {
  if (dc == nullptr || m_formatter.m_hWnd == nullptr || m_formatter.GetTextLength() == 0) return CSize(0, 0);
  const int dpiX = std::max(1, dc->GetDeviceCaps(LOGPIXELSX)), dpiY = std::max(1, dc->GetDeviceCaps(LOGPIXELSY));
  // The range is in twips, 1440 to the inch, and covers the whole text. 5760 / dpi is a margin of
  // 4 pixels; at 96 dpi that is 60 twips, and an area 200 pixels wide becomes 3000.
  FORMATRANGE range{dc->m_hDC, dc->m_hDC, {}, {}, {0, -1}};
  range.rc.left = 5760 / dpiX;
  range.rc.top = 5760 / dpiY;
  range.rc.right = range.rc.left + LONG(area.cx) * 1440 / dpiX;
  range.rc.bottom = range.rc.top + LONG(area.cy) * 1440 / dpiY;
  range.rcPage = range.rc;
  // A null range frees what the control cached for formatting; this is done before and after, so
  // one layout doesn't affect the next. The call in between cuts range.rc to the part used, from
  // which the size is returned.
  m_formatter.FormatRange(nullptr, FALSE);
  m_formatter.FormatRange(&range, draw != 0 ? TRUE : FALSE);
  m_formatter.FormatRange(nullptr, FALSE);
  return CSize(int((range.rc.right - range.rc.left) * dpiX / 1440), int((range.rc.bottom - range.rc.top) * dpiY / 1440));
}

CSize CCustomToolTip::GetSize(CRect& contentRect) {
  CClientDC dc(this);
  if ((m_style & CTIP_IS_RTF) != 0) {
    if (m_rtfSize.cx == -1) {
      const CRect screen = GetScreenRectFromMouse(CPoint(0, 0));
      const CSize used = DrawRTF(&dc, CSize(GetTooltipWidth(), screen.Height()), 0);
      m_rtfSize = CSize(used.cx + 9, used.cy + 9);
    }
    contentRect = CRect(0, 0, m_rtfSize.cx - 8, m_rtfSize.cy - 8);
    return m_rtfSize;
  }
  const int width = GetTooltipWidth();
  CSize content(0, 0);
  if (!m_title.IsEmpty()) {
    const CSize title = DrawEnhancedText(&dc, m_title, 0, 0, width, -1, ETEXT_MULTILINE | ETEXT_MEASURE, nullptr);
    // The 8 extra pixels hold the separator and match Paint. A title 14 high and a body 30 high
    // give 22 + 30 = 52 and a window 61 high; Paint puts the body at 14 + 12 = 26, so it ends at
    // 56.
    content = CSize(title.cx, title.cy + 8);
  }
  if (!m_body.IsEmpty()) {
    const CSize body = DrawEnhancedText(&dc, m_body, 0, 0, width, -1, ETEXT_MULTILINE | ETEXT_MEASURE, nullptr);
    content.cy += body.cy;
    content.cx = std::max(content.cx, body.cx);
  }
  contentRect = CRect(0, 0, content.cx, content.cy);
  return CSize(content.cx + 9, content.cy + 9);
}

void CCustomToolTip::ShowAtCursor(const CPoint& cursor) {
  CRect unused;
  const CSize size = GetSize(unused);
  m_shownPoint = cursor;
  CRect owner(0, 0, 0, 0);
  if (m_owner != nullptr && m_owner->m_hWnd != nullptr) m_owner->GetWindowRect(&owner);
  const bool keepInOwner = (m_style & CTIP_KEEP_IN_OWNER) != 0;
  int x = cursor.x;
  if (keepInOwner && x + size.cx > owner.right) x = owner.right - size.cx - 1;
  const CRect screen = GetScreenRectFromMouse(cursor);
  // The tip goes 5 pixels above the cursor: at y 500 and a height of 40 that is 455. If this comes
  // within 30 pixels of the screen's top it moves below the cursor, unless it must stay in the
  // owner, has no room below and still fits above.
  int y = cursor.y - size.cy - 5;
  if (y < screen.top + 30) {
    const bool staysAbove = keepInOwner && owner.bottom < cursor.y + size.cy && y >= owner.top;
    if (!staysAbove) y = cursor.y + GetSystemMetrics(SM_CYCURSOR);
  }
  if (x + size.cx >= screen.right) x = screen.right - size.cx - 3;
  else x = std::max(x, int(screen.left) + 3);
  const bool wasVisible = IsWindowVisible() != 0;
  // Track compares the cursor with this rectangle and with m_shownPoint to decide when to hide the
  // tip.
  m_tipRect = CRect(x, y, x + size.cx, y + size.cy);
  ::SetWindowPos(m_hWnd, HWND_TOPMOST, x, y, size.cx, size.cy, SWP_NOACTIVATE | SWP_SHOWWINDOW);
  // A tip that was already visible may keep its size, and moving it alone wouldn't draw the new
  // text.
  if (wasVisible) Invalidate();
}

void CCustomToolTip::Poll() {
  CPoint cursor;
  ::GetCursorPos(&cursor);
  HWND under = ::WindowFromPoint(cursor);
  if (under != nullptr && m_owner != nullptr && ::IsChild(m_owner->m_hWnd, under)) {
    if (under == m_hovered) return;
    HWND parent = ::GetParent(under);
    // Only controls whose parent is a dialog with a permanent MFC object are asked about; the
    // control's id is used as the id of its string.
    if (dynamic_cast<CDialog*>(CWnd::FromHandlePermanent(parent)) != nullptr)
      SetText(unsigned(::GetDlgCtrlID(under)), 0);
  }
  // This has to follow SetText, which may call Hide and so clear m_hovered. Set earlier, it would
  // be lost, and Track would drop the new request.
  m_hovered = under;
}

void CCustomToolTip::Track() {
  CPoint cursor;
  ::GetCursorPos(&cursor);
  const bool visible = IsWindowVisible() != 0;
  if (visible && !m_pending) {
    CFrameWnd* frame = m_owner != nullptr ? m_owner->GetParentFrame() : nullptr;
    if (auto* custom = dynamic_cast<CCustomFrameWnd*>(frame); custom != nullptr && custom->IsMenuOpen()) {
      Hide();
      KillTimer(CTIP_TRACK_TIMER);
      return;
    }
    // Hides the tip when the cursor touches it or is more than 10 pixels from where the tip was
    // requested to appear.
    if (m_tipRect.PtInRect(cursor) || Distance2(cursor, m_shownPoint) > kNearby) Hide();
    return;
  }
  if (!m_pending) return;
  bool ready = false;
  if (Distance2(cursor, m_hoverPoint) <= kNearby) {
    // The wait counts only while the cursor rests; a move of more than 10 pixels starts it again
    // below. A negative delay counts as 0.
    ready = LayerTickCount() - m_requestTime >= (unsigned long long)std::max(0, m_delay);
  } else {
    m_hoverPoint = cursor;
    m_requestTime = LayerTickCount();
  }
  // In polling mode the request belongs to one control and is dropped once the cursor has left it.
  if ((m_style & CTIP_POLL_DIALOG_CONTROLS) != 0 && ::WindowFromPoint(cursor) != m_hovered) {
    Hide();
    return;
  }
  if (!visible && !ready) return;
  // The request is used up here even if the cursor turns out to be outside the owner. Without an
  // owner window the rectangle stays empty, and no tip appears.
  m_pending = false;
  CRect owner(0, 0, 0, 0);
  if (m_owner != nullptr && m_owner->m_hWnd != nullptr) m_owner->GetWindowRect(&owner);
  if (owner.PtInRect(cursor)) ShowAtCursor(cursor);
}

void CCustomToolTip::OnFillBackground(CDC* dc, CRect rect, COLORREF&, COLORREF&) {
  const int32_t fill = m_params.Word(10), second = m_params.Word(11);
  if (fill == -1) {
    dc->FillSolidRect(&rect, GetSysColor(COLOR_INFOBK));
    return;
  }
  if (second == -1) {
    dc->FillSolidRect(&rect, COLORREF(fill));
    return;
  }
  // From the second colour to the fill colour along the gradient's angle
  // (degrees counter-clockwise from the right; 90, from the top down to
  // the bottom, when the word is -1): each pixel takes the colour of its
  // place along that direction.
  const int32_t word = m_params.Word(9);
  const double angle = (word == -1 ? 90.0 : double(word)) * kPi / 180.0;
  const double ux = std::cos(angle), uy = std::sin(angle);
  // A line across the rectangle runs from the corner with the lowest
  // projection to the one with the highest (screen y grows downwards, so
  // 90 degrees runs from the top).
  auto along = [&](int x, int y) { return x * ux - (rect.Height() - 1 - y) * uy; };
  // The projection is linear, so its lowest and highest values lie at corners and four points are
  // enough.
  const double corners[4] = {along(0, 0), along(rect.Width() - 1, 0), along(0, rect.Height() - 1),
                             along(rect.Width() - 1, rect.Height() - 1)};
  const double low = *std::min_element(corners, corners + 4), high = *std::max_element(corners, corners + 4);
  // Rounding to 1024 steps lets neighbouring pixels share a colour and be filled by one call. If
  // all corners project to the same value, as in a single pixel, step 0 avoids a division by zero.
  constexpr int kSteps = 1024;
  for (int y = 0; y < rect.Height(); ++y)
    for (int x = 0; x < rect.Width();) {
      // Runs of one colour in a row are filled at once.
      const int step = high > low ? int((along(x, y) - low) / (high - low) * kSteps) : 0;
      int end = x + 1;
      while (end < rect.Width() && (high > low ? int((along(end, y) - low) / (high - low) * kSteps) : 0) == step) ++end;
      dc->FillSolidRect(rect.left + x, rect.top + y, end - x, 1,
                        Mix(COLORREF(second), COLORREF(fill), step, kSteps));
      x = end;
    }
}

void CCustomToolTip::OnDrawBorder(CDC* dc, CRect r, COLORREF colour) {
  if (m_params.Word(4) == 0) {
    dc->Draw3dRect(&r, colour, colour);
    return;
  }
  // Cuts 2 pixels off each corner to follow the rounded window region, and repeats the first point
  // to close the line. It is drawn with the pen selected in dc, not with colour, so the caller has
  // to select one first.
  const POINT outline[] = {{r.left + 2, r.top},        {r.right - 3, r.top},        {r.right - 1, r.top + 2},
                           {r.right - 1, r.bottom - 3}, {r.right - 3, r.bottom - 1}, {r.left + 2, r.bottom - 1},
                           {r.left, r.bottom - 3},      {r.left, r.top + 2},         {r.left + 2, r.top}};
  ::Polyline(dc->m_hDC, outline, int(std::size(outline)));
}

void CCustomToolTip::OnDrawSeparator(CDC* dc, int x1, int x2, int y) {
  if (m_params.Word(6) != 0) return;
  dc->MoveTo(x1, y);
  dc->LineTo(x2, y);
}

void CCustomToolTip::Paint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  const COLORREF border = OrSystem(m_params.Word(13), COLOR_INFOTEXT);
  CPen pen;
  pen.CreatePen(PS_SOLID, 1, border);
  dc.SelectObject(&pen);
  OnDrawBorder(&dc, client, border);
  CRect content;
  // Measures again to get the same content rectangle that the window was sized for.
  GetSize(content);
  if ((m_style & CTIP_IS_RTF) != 0) {
    DrawRTF(&dc, CSize(content.Width(), content.Height()), 1);
    return;
  }
  dc.SetTextColor(RGB(0, 0, 0));
  dc.SetBkMode(TRANSPARENT);
  int bodyTop = 4;
  if (!m_title.IsEmpty()) {
    const CSize title = DrawEnhancedText(&dc, m_title, 4, 4, content.Width(), content.Height(), ETEXT_MULTILINE, nullptr);
    OnDrawSeparator(&dc, 4, content.Width() + 4, title.cy + 8);
    bodyTop = title.cy + 12;
  }
  if (!m_body.IsEmpty()) DrawEnhancedText(&dc, m_body, 4, bodyTop, content.Width(), content.Height(), ETEXT_MULTILINE, nullptr);
}

void CCustomToolTip::FollowWithShadow(const WINDOWPOS* pos) {
  if (pos == nullptr) return;
  if ((pos->flags & SWP_HIDEWINDOW) != 0) {
    if (m_shadow != nullptr && m_shadow->m_hWnd != nullptr) m_shadow->ShowWindow(SW_HIDE);
    return;
  }
  // Goes on only for a change that both moves and sizes the window, or one that shows it.
  if ((pos->flags & (SWP_NOMOVE | SWP_NOSIZE)) != 0 && (pos->flags & SWP_SHOWWINDOW) == 0) return;
  if (m_shadow == nullptr) {
    m_shadow = new CCustomShadowWnd(this, 0, 5);
    if (!m_shadow->CreateShadow()) {
      delete m_shadow;
      m_shadow = nullptr;
      return;
    }
  }
  CRect r;
  GetWindowRect(&r);
  const int depth = m_shadow->GetShadowSize();
  // The shadow has the tip's size and is shifted by its depth, so a strip shows below and at one
  // side: the right, or the left in a right-to-left layout.
  r.OffsetRect(m_shadow->IsRightToLeft() ? -depth : depth, depth);
  if (m_shadow->IsWindowVisible()) {
    m_shadow->SetWindowPos(nullptr, r.left, r.top, r.Width(), r.Height(), SWP_NOACTIVATE | SWP_NOZORDER);
  } else {
    // Showing the shadow can put it above the tip, so the tip is raised again afterwards. If that
    // brings another position message, the shadow is visible by then and the other branch is
    // taken, which ends the recursion.
    m_shadow->SetWindowPos(nullptr, r.left, r.top, r.Width(), r.Height(), SWP_NOACTIVATE | SWP_SHOWWINDOW);
    ::SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  }
  m_shadow->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

LRESULT CCustomToolTip::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_TIMER:
      if (wParam == CTIP_POLL_TIMER || wParam == CTIP_TRACK_TIMER) {
        // The setting is read on each tick, so a change takes effect at once. A visible tip is
        // still tracked when tooltips are off, so that it can be hidden.
        if (!IsWindowVisible() && !IsTooltipsEnabled()) return 0;
        if (wParam == CTIP_POLL_TIMER) Poll(); else Track();
        return 0;
      }
      break;
    case WM_ERASEBKGND: {
      CDC* dc = CDC::FromHandle(HDC(wParam));
      CRect client;
      GetClientRect(&client);
      // Rounded corners: the window is cut to a rounded rectangle.
      if (m_params.Word(4) != 0)
        ::SetWindowRgn(m_hWnd, ::CreateRoundRectRgn(0, 0, client.right + 1, client.bottom + 1, 4, 4), FALSE);
      // The system owns the region once it is set, so it isn't deleted here. It is made anew on
      // each erase because the tip's size changes with its text.
      COLORREF text = OrSystem(m_params.Word(12), COLOR_INFOTEXT), border = OrSystem(m_params.Word(13), COLOR_INFOTEXT);
      OnFillBackground(dc, client, text, border);
      return 1;
    }
    case WM_PAINT:
      Paint();
      return 0;
    case WM_WINDOWPOSCHANGED: {
      // The base class goes first, so the shadow is placed after the tip's own move has been
      // handled.
      const LRESULT result = CWnd::WindowProc(message, wParam, lParam);
      FollowWithShadow(reinterpret_cast<const WINDOWPOS*>(lParam));
      return result;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
      Hide();
      break;
    case WM_DESTROY:
      if (m_shadow != nullptr) {
        if (m_shadow->m_hWnd != nullptr) m_shadow->DestroyWindow();
        delete m_shadow;
        // Cleared so that the destructor doesn't free the shadow a second time.
        m_shadow = nullptr;
      }
      break;
    default:
      break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}
