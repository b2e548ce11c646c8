// The print setup sheet, its pages' base and the preview control.
#include "bitmapqorl/print/print_setup_sheet.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "bitmapqorl/print/print_page_setup.h"
#include "bitmapqorl/print/print_resources.h"
#include "platform/mfc/win_app.h"
#include "platform/win32/common_controls.h"
#include "qorltools/framework/drawing_helpers.h"
#include "qorltools/framework/window_helpers.h"
#include "qorltools/runtime/fourcc.h"
#include "qorltools/services/app_paths.h"

namespace {

// Rounds to nearest, halves away from zero, for a positive denominator: 5 * 1 / 2 gives (5 + 1) /
// 2 = 3, and -5 gives -3. The product is held in 64 bits, so a large page size times a resolution
// does not overflow before the division. A zero denominator gives -1.
int MulDiv(int value, int numerator, int denominator) {
  if (denominator == 0) return -1;
  const long long product = static_cast<long long>(value) * numerator;
  const long long half = (product < 0) != (denominator < 0) ? -(std::abs(denominator) / 2) : std::abs(denominator) / 2;
  return int((product + half) / denominator);
}

// GetWindowRect answers in screen coordinates; mapping both corners gives the rectangle in the
// parent's client coordinates, which is what Place expects.
RECT ChildRect(HWND parent, HWND child) {
  RECT r{0, 0, 0, 0};
  ::GetWindowRect(child, &r);
  ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

void Place(HWND child, int x, int y, int w, int h) {
  ::SetWindowPos(child, nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Reads a leading number and ignores what follows it, so "12a" gives 12; empty text or text
// without a number gives the fallback.
int ScanInt(const CXTString<wchar_t>& text, int fallback) {
  int value = 0;
  return std::swscanf(static_cast<const wchar_t*>(text), L"%d", &value) == 1 ? value : fallback;
}

constexpr unsigned kClipKey = qorl::FourCC("SWCL");
// A COLORREF keeps red in its lowest byte, so the shown state is red and the hidden one white.
constexpr COLORREF kClipShown = 0x0000FF, kClipHidden = 0xFFFFFF;

}  // namespace

// --- pages -------------------------------------------------------------------

CPrintPropertyPage::CPrintPropertyPage(CPrintGenericHandler* handler, const DialogTemplate* dialog,
                                       unsigned templateId)
    : CCustomPropertyPage(dialog != nullptr ? 0 : templateId, 0), m_handler(handler) {
  // With a template in memory the base class gets resource id 0, and the template and caption are
  // filled in here. pszTitle points into m_strCaption, so that string must not change or go away
  // while the page header is in use.
  if (dialog != nullptr) {
    m_lpDialogTemplate = dialog;
    m_strCaption = dialog->title != nullptr ? dialog->title : L"";
    m_psp.pszTitle = m_strCaption.c_str();
  }
}

void CPrintPropertyPage::SetPropertySheet(CCustomPropertySheet* sheet) {
  // Null when the page is put into a sheet of another class, or is detached with a null sheet;
  // uses of m_sheet must allow for that.
  m_sheet = dynamic_cast<CGenericPrintSetupSheet*>(sheet);
  CCustomPropertyPage::SetPropertySheet(sheet);
  if (sheet != nullptr && m_handler != nullptr) SetDialog(this, &m_handler->GetCustomData());
}

void CPrintPropertyPage::SetDataToDialog() {
  // A counter rather than a flag, so nested refreshes keep it above zero until the outermost one
  // ends. It is lowered on the exception path too; otherwise the page would count as refreshing
  // for good.
  ++m_refreshing;
  try {
    CCustomPropertyPage::SetDataToDialog();
  } catch (...) {
    --m_refreshing;
    throw;
  }
  --m_refreshing;
}

// --- preview -----------------------------------------------------------------

CSize CPrintPreviewButton::PageSize(int numerator, int denominator) {
  // Turns the paper from printer pixels into screen pixels, then applies the zoom ratio. For
  // example 4960 pixels at 600 dpi on a 96 dpi screen give 794, and a ratio of 1/2 gives 397.
  // Without a handler or a valid resolution the size is 0 by 0, which the callers test before
  // dividing by it.
  if (m_handler == nullptr) return CSize(0, 0);
  const CFSize paper = m_handler->GetPaperSize(UNIT_PIXEL);
  const CFSize dpi = m_handler->GetPrinterResolution(UNIT_INCH);
  if (dpi.cx <= 0 || dpi.cy <= 0) return CSize(0, 0);
  HDC screen = ::GetDC(nullptr);
  const int sx = ::GetDeviceCaps(screen, LOGPIXELSX), sy = ::GetDeviceCaps(screen, LOGPIXELSY);
  ::ReleaseDC(nullptr, screen);
  int w = MulDiv(int(paper.cx), sx, int(dpi.cx)), h = MulDiv(int(paper.cy), sy, int(dpi.cy));
  if (numerator > 1 || denominator > 1) {
    w = MulDiv(w, numerator, denominator);
    h = MulDiv(h, numerator, denominator);
  }
  return CSize(w, h);
}

// The two pixels on each side belong to the sunken edge that DrawItem draws. Scroll bars on
// display are already outside the client area, so this rectangle shrinks when one appears.
CRect CPrintPreviewButton::ViewRect() const {
  CRect client;
  ::GetClientRect(m_hWnd, &client);
  client.DeflateRect(2, 2);
  return client;
}

// Relative to the view's corner, not the client's. An axis on which the page is smaller than the
// view is centred (300 in 400 starts at 50); a larger one starts at 0 and is moved by the scroll
// position instead.
CRect CPrintPreviewButton::PageRect() {
  const CRect view = ViewRect();
  const CSize size = PageSize(m_numerator, m_denominator);
  CRect page(0, 0, size.cx, size.cy);
  if (size.cx < view.Width()) page.OffsetRect((view.Width() - size.cx) / 2, 0);
  if (size.cy < view.Height()) page.OffsetRect(0, (view.Height() - size.cy) / 2);
  return page;
}

// The largest scale at which the whole page fits. The width decides when the view is narrower than
// the page would be at full view height. A 794 by 1123 page in a 400 by 500 view would be 354
// wide, so the height decides: 500 / 1123, about 0.45. Zero means there is no page to measure.
double CPrintPreviewButton::FitFraction() {
  const CRect view = ViewRect();
  const CSize one = PageSize(1, 1);
  if (one.cx <= 0 || one.cy <= 0) return 0.0;
  if (view.Width() < MulDiv(one.cx, view.Height(), one.cy)) return double(view.Width()) / one.cx;
  return double(view.Height()) / one.cy;
}

// The scale is kept as a ratio of two pixel lengths, such as 500 / 1123, so the page meets the
// view exactly on the deciding side. Showing or hiding a bar changes the view, hence the second
// pass; its limit of two stops the bars from toggling endlessly.
void CPrintPreviewButton::ZoomFit() {
  for (int pass = 0; pass < 2; ++pass) {
    const CRect view = ViewRect();
    const CSize one = PageSize(1, 1);
    if (one.cx <= 0 || one.cy <= 0 || view.Width() <= 0 || view.Height() <= 0) {
      // With no page or no room the ratio falls back to 1/1, which keeps the denominator from
      // being zero in later divisions.
      m_numerator = m_denominator = 1;
      break;
    }
    if (view.Width() < MulDiv(one.cx, view.Height(), one.cy)) {
      m_numerator = view.Width(), m_denominator = one.cx;
    } else {
      m_numerator = view.Height(), m_denominator = one.cy;
    }
    // A second pass only when the bars came or went.
    if (pass == 1 || !UpdateScrollBars(0.5, 0.5)) break;
  }
  if (m_hWnd != nullptr) Invalidate();
}

// The point is first clamped to the page, so a click on the grey surround counts as the nearest
// page edge. The scroll position is added because PageRect ignores it: x 94 with the bar at 300 on
// a page 1588 wide is 394, or 248 thousandths. A page without size answers 500, its middle.
CPoint CPrintPreviewButton::Anchor(CPoint point) {
  // The fraction of the page under the point, in thousandths.
  const CRect view = ViewRect();
  CRect page = PageRect();
  page.OffsetRect(view.left, view.top);
  const int x = std::clamp<int>(point.x, page.left, page.right) - page.left + (BarShown(SB_HORZ) ? ::GetScrollPos(m_hWnd, SB_HORZ) : 0);
  const int y = std::clamp<int>(point.y, page.top, page.bottom) - page.top + (BarShown(SB_VERT) ? ::GetScrollPos(m_hWnd, SB_VERT) : 0);
  const CSize size = PageSize(m_numerator, m_denominator);
  return CPoint(size.cx > 0 ? MulDiv(x, 1000, size.cx) : 500, size.cy > 0 ? MulDiv(y, 1000, size.cy) : 500);
}

bool CPrintPreviewButton::ZoomIn(CPoint point) {
  // The limit is tested before doubling, so the new scale can reach eight times the fitting one.
  // With no page the fitting fraction is 0 and the zoom is refused.
  if (double(m_numerator) / m_denominator > 4.0 * FitFraction()) return false;
  // Must be taken before the ratio changes, since it depends on the current page size and scroll
  // positions.
  const CPoint anchor = Anchor(point);
  m_numerator *= 2;
  UpdateScrollBars(anchor.x / 1000.0, anchor.y / 1000.0);
  Invalidate();
  return true;
}

bool CPrintPreviewButton::ZoomOut(CPoint point) {
  // Halving is done on whole numbers, so a numerator of 1 would become 0 and doubling could never
  // bring it back; that step is refused. An odd numerator loses its remainder: 501 becomes 250,
  // and zooming in again gives 500.
  if (m_numerator / 2 == 0 || double(m_numerator) / m_denominator < 0.05 * FitFraction()) return false;
  const CPoint anchor = Anchor(point);
  m_numerator /= 2;
  UpdateScrollBars(anchor.x / 1000.0, anchor.y / 1000.0);
  Invalidate();
  return true;
}

// One zoom step per message, whatever the size of delta. The point arrives in screen coordinates,
// while the anchor is worked out in client coordinates.
void CPrintPreviewButton::WheelZoom(int delta, CPoint screenPoint) {
  ::ScreenToClient(m_hWnd, &screenPoint);
  if (delta > 0) {
    ZoomIn(screenPoint);
  } else {
    ZoomOut(screenPoint);
  }
}

bool CPrintPreviewButton::BarShown(int bar) const { return bar == SB_HORZ ? m_shownH : m_shownV; }

// Decides which bars the zoomed page needs, then scrolls so that the anchor, a fraction of the
// page from 0 to 1, lies in the middle of the view as far as the range allows. Returns whether a
// bar appeared or vanished, which tells ZoomFit that its view size is out of date.
bool CPrintPreviewButton::UpdateScrollBars(double anchorX, double anchorY) {
  if (m_hWnd == nullptr) return false;
  const bool wasH = m_shownH, wasV = m_shownV;
  const CSize page = PageSize(m_numerator, m_denominator);
  CRect view = ViewRect();
  // The room of the bars now on display is added back, so the decision starts from the view
  // without bars and does not depend on the previous state.
  int width = view.Width() + (m_shownV ? ::GetSystemMetrics(SM_CXVSCROLL) : 0);
  int height = view.Height() + (m_shownH ? ::GetSystemMetrics(SM_CYHSCROLL) : 0);
  const bool h = page.cx > width;
  if (h) height -= ::GetSystemMetrics(SM_CYHSCROLL);
  // Tested after the horizontal bar has taken its height. In a 400 by 500 view with bars of 17, a
  // page of 420 by 490 needs the horizontal bar, leaving 483, and so the vertical one as well.
  const bool v = page.cy > height;
  if (v) width -= ::GetSystemMetrics(SM_CXVSCROLL);
  if (h != m_shownH) ::ShowScrollBar(m_hWnd, SB_HORZ, h);
  if (v != m_shownV) ::ShowScrollBar(m_hWnd, SB_VERT, v);
  m_shownH = h, m_shownV = v;
  // Read again, because ShowScrollBar has just changed the client area and the bars' page length
  // must match it.
  view = ViewRect();
  const auto set = [&](int bar, int length, int visible, double anchor) {
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = 0;
    info.nMax = length;
    info.nPage = UINT(std::max(0, visible));
    // Half the visible length is taken off to centre the anchor. For a page of 1588, a view of 400
    // and an anchor of 0.25 this is 397 - 200 = 197. The upper limit is 1189, since a range of 0
    // to 1588 has 1589 positions.
    info.nPos = int(anchor * length - visible * 0.5);
    info.nPos = std::clamp(info.nPos, 0, std::max(0, length - visible + 1));
    ::SetScrollInfo(m_hWnd, bar, &info, TRUE);
  };
  if (h) set(SB_HORZ, page.cx, view.Width(), anchorX);
  if (v) set(SB_VERT, page.cy, view.Height(), anchorY);
  return wasH != h || wasV != v;
}

void CPrintPreviewButton::Scroll(int bar, UINT code, int thumb) {
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_ALL;
  if (!::GetScrollInfo(m_hWnd, bar, &info)) return;
  const int page = int(info.nPage);
  // The last position at which the bar's page still fits in the range, the same limit as in
  // UpdateScrollBars: 1588 - 399 = 1189.
  const int end = std::max(info.nMin, info.nMax - std::max(page - 1, 0));
  int pos = info.nPos;
  switch (code) {
    case SB_LINEUP: pos = std::max(info.nMin, pos - 1); break;
    case SB_LINEDOWN: pos = std::min(info.nMax, pos + 1); break;
    case SB_PAGEUP: pos = std::max(info.nMin, pos - page); break;
    case SB_PAGEDOWN: pos = std::min(end, pos + page); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: pos = thumb; break;
    case SB_TOP: pos = info.nMin; break;
    case SB_BOTTOM: pos = info.nMax; break;
    // Other codes, such as the end of scrolling, neither move the bar nor cause a redraw.
    default: return;
  }
  ::SetScrollPos(m_hWnd, bar, pos, TRUE);
  Invalidate();
}

void CPrintPreviewButton::DrawItem(DRAWITEMSTRUCT* item) {
  // Changes of focus or selection alone are not drawn, since the picture does not depend on them;
  // only a request for the whole control is.
  if (item == nullptr || (item->itemAction & ODA_DRAWENTIRE) == 0 || m_handler == nullptr) return;
  // The handler is shared with real printing, so the preview keeps its hands off while a print is
  // running or when its drawing is turned off.
  if (m_handler->IsPrinting() || m_handler->IsFlagSet(PRINT_PAGE_NO_PREVIEW_DRAWING)) return;
  CRect client;
  ::GetClientRect(m_hWnd, &client);
  RECT edge = client;
  ::DrawEdge(item->hDC, &edge, EDGE_SUNKEN, BF_RECT);
  if (client.Width() <= 0 || client.Height() <= 0) return;
  // Everything is drawn into a memory bitmap and copied once at the end, so the grey ground and
  // the half-drawn page are never seen on screen.
  CDC memory;
  memory.CreateCompatibleDC(nullptr);
  CBitmap bitmap;
  bitmap.CreateCompatibleBitmap(item->hDC, client.Width(), client.Height());
  HGDIOBJ old = memory.SelectObject(bitmap);
  memory.FillSolidRect(&client, RGB(128, 128, 128));
  const CRect view = ViewRect();
  const CRect page = PageRect();
  // Negative, because scrolling forward moves the page left and up.
  const CPoint scroll(m_shownH ? -::GetScrollPos(m_hWnd, SB_HORZ) : 0, m_shownV ? -::GetScrollPos(m_hWnd, SB_VERT) : 0);
  // Opens the handler's preview context, which ReleasePreviewDC closes below; the scale and the
  // Print call have to lie between the two.
  m_handler->SetPreviewDC(memory, view, CFRect(float(page.left), float(page.top), float(page.right), float(page.bottom)),
                          scroll, 1);
  CCustomPreviewDC& preview = m_handler->GetPreviewDC();
  preview.SetScaleRatio(m_numerator, m_denominator);
  int flags = 0xFF01;
  // The handler's flags say what to hide while the drawing flags say what to draw, so a set flag
  // here removes a bit there.
  if (m_handler->IsFlagSet(PRINT_PAGE_HIDE_CLIP_AREA)) flags &= ~kPrintDrawClipArea;
  if (m_handler->IsFlagSet(PRINT_PAGE_HIDE_OVERFLOW)) flags &= ~kPrintDrawOverflow;
  if (preview.GetSafeHdc() != nullptr) m_handler->Print(preview, m_handler->GetPreviewPageNbr(), flags, nullptr);
  m_handler->ReleasePreviewDC();
  // The view only: the edge stays.
  ::BitBlt(item->hDC, view.left, view.top, view.Width(), view.Height(), memory, view.left, view.top, SRCCOPY);
  // The bitmap is declared after the memory context and is destroyed first, and GDI does not
  // delete a bitmap that is still selected; hence the old one goes back in.
  memory.SelectObject(old);
}

BOOL CPrintPreviewButton::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  LRESULT dummy = 0;
  LRESULT& r = result != nullptr ? *result : dummy;
  const CPoint point(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
  switch (message) {
    // Reported as erased without painting: DrawItem covers the view itself, and a separate erase
    // would flicker.
    case WM_ERASEBKGND: r = 1; return TRUE;
    case WM_SETFOCUS: r = 0; return TRUE;
    case WM_HSCROLL:
    case WM_VSCROLL:
      Scroll(message == WM_HSCROLL ? SB_HORZ : SB_VERT, LOWORD(wParam), short(HIWORD(wParam)));
      r = 0;
      return TRUE;
    case WM_LBUTTONDOWN:
      // Dragging starts only when there is something to scroll. The message is kept from the
      // button class either way, so the preview does not act as a push button.
      if (m_shownH || m_shownV) {
        ::SetFocus(m_hWnd);
        ::SetCapture(m_hWnd);
        m_state |= kDragging;
        m_last = point;
      }
      r = 0;
      return TRUE;
    case WM_MOUSEMOVE:
      if ((m_state & kDragging) != 0 && point != m_last) {
        for (int bar : {SB_HORZ, SB_VERT}) {
          if (!BarShown(bar)) continue;
          // The page follows the hand: a move of 10 pixels to the right lowers the horizontal
          // position by 10. Each step is measured from the previous point, so m_last must be
          // updated after both bars have been moved.
          const int moved = bar == SB_HORZ ? m_last.x - point.x : m_last.y - point.y;
          ::SetScrollPos(m_hWnd, bar, ::GetScrollPos(m_hWnd, bar) + moved, TRUE);
        }
        m_last = point;
        Invalidate(FALSE);
      }
      r = 0;
      return TRUE;
    case WM_LBUTTONUP:
      if ((m_state & kDragging) != 0) {
        m_state &= ~kDragging;
        ::ReleaseCapture();
      }
      r = 0;
      return TRUE;
    // Also arrives when another window takes the capture, in which case no button-up message may
    // come; without this the page would stick to the mouse.
    case WM_CAPTURECHANGED:
      m_state &= ~kDragging;
      r = 0;
      return TRUE;
    case WM_SETCURSOR:
      // Only over the client area; on the scroll bars the default cursor stays.
      if ((m_shownH || m_shownV) && LOWORD(lParam) == HTCLIENT) {
        ::SetCursor(::LoadCursorW(nullptr, IDC_HAND));
        r = TRUE;
        return TRUE;
      }
      break;
    default: break;
  }
  return CButton::OnWndMsg(message, wParam, lParam, result);
}

// --- sheet -------------------------------------------------------------------

CGenericPrintSetupSheet::CGenericPrintSetupSheet(unsigned flags, CPrintGenericHandler* handler, CWnd* parent)
    : CCustomPropertySheet(static_cast<const wchar_t*>(PrintString(IDS_PRINT_SETUP)),
                           parent != nullptr ? parent : AfxGetMainWnd()),
      m_handler(handler) {
  m_owner = parent != nullptr ? parent : AfxGetMainWnd();
  // The handler is borrowed: the sheet uses it throughout its life and does not delete it, so it
  // must outlive the sheet.
  if (m_handler == nullptr) throw std::invalid_argument("a print setup sheet needs a handler");
  m_handler->Init(int(flags));
  m_preview.SetHandler(m_handler);
}

CGenericPrintSetupSheet::~CGenericPrintSetupSheet() {
  // The window goes before the setup page is deleted, while the objects of its pages still exist.
  // The map lookup makes sure that the handle still belongs to this object.
  if (m_hWnd != nullptr && FromHandlePermanent(m_hWnd) == this) ::DestroyWindow(m_hWnd);
  if (m_ownsSetupPage) delete m_setupPage;
}

INT_PTR CGenericPrintSetupSheet::DoModal() {
  // Refused before any window exists, rather than from inside the loop.
  if (m_handler->IsFlagSet(PRINT_PAGE_OWN_SETUP_PAGE) && m_setupPage == nullptr)
    throw std::invalid_argument("the print setup sheet's own printer settings page was not registered");
  // The default page is made once and kept, so showing the same sheet again does not add a second
  // one. Only a page made here is deleted by the destructor.
  if (!m_handler->IsFlagSet(PRINT_PAGE_OWN_SETUP_PAGE) && m_setupPage == nullptr) {
    m_setupPage = new CPrintPageSetup(m_handler);
    m_ownsSetupPage = true;
    AddPage(m_setupPage);
  }
  m_handler->LoadFromPrefs();
  // Holds back PaperSizeChange until OnInitDialog has run. The page count of 0 makes the first
  // PageNumberChange of this run take effect for a document that has pages.
  m_initialised = false;
  m_lastPageCount = 0;
  return CCustomPropertySheet::DoModal();
}

_PRINT_RESULT CGenericPrintSetupSheet::DoPrint(int silent) { return m_handler->DoPrint(this, silent); }

// Calls f for the pages that have a window. A property page gets its window when it is first
// shown, so pages not yet visited, and those of other classes, are passed over.
template <class F>
void CGenericPrintSetupSheet::ForEachShownPage(F f) {
  for (int i = 0; i < GetPageCount(); ++i) {
    auto* page = dynamic_cast<CPrintPropertyPage*>(GetPage(i));
    if (page != nullptr && page->m_hWnd != nullptr) f(*page);
  }
}

// The argument is ignored: the data always comes from the handler's own bag. The setup page is
// treated first, wherever it stands among the tabs, and the loop then skips it so that it is not
// filled twice.
void CGenericPrintSetupSheet::InitPagesFromData(CCustomData&) {
  CCustomData& bag = m_handler->GetCustomData();
  CCustomPropertyPage* setup = m_setupPage;
  if (setup != nullptr) {
    setup->PreInitData(bag);
    if (setup->m_hWnd != nullptr) setup->ReinitDialog(bag);
  }
  for (int i = 0; i < GetPageCount(); ++i) {
    auto* page = static_cast<CCustomPropertyPage*>(GetPage(i));
    if (page == setup) continue;
    page->PreInitData(bag);
    page->ReinitDialog(bag);
  }
  if (m_preview.m_hWnd != nullptr) {
    // Redrawing is off while unit, paper and page number change, because several of these steps
    // invalidate the preview and each would otherwise mean a full page drawing.
    m_preview.SendMessage(WM_SETREDRAW, FALSE);
    SetCurrentUnit(m_handler->GetCurrentUnit());
    PaperSizeChange(false);
    PageNumberChange();
    m_preview.SendMessage(WM_SETREDRAW, TRUE);
    Invalidate();
  }
}

int CGenericPrintSetupSheet::SaveDataFromPages(CCustomData&) {
  return CCustomPropertySheet::SaveDataFromPages(m_handler->GetCustomData());
}

bool CGenericPrintSetupSheet::OnApplyOrOK(bool) {
  m_handler->SaveToPrefs();
  SavePrefs();
  if (GetPageCount() > 0 && GetPage(0)->m_hWnd != nullptr)
    PostMessage(PSM_CHANGED, WPARAM(GetPage(0)->m_hWnd), 0);
  return true;
}

void CGenericPrintSetupSheet::LoadPrefs() {
  m_settings.LoadFromPrefs(GetPreferencesFile(), qorl::FourCC("PRNT"), qorl::FourCC("SHEE"));
  int show = 0;
  m_settings.GetBool(kClipKey, show, 0);
  // The stored value goes through SetClipMode so that the handler's flags, the button's colour and
  // the preview agree with it.
  SetClipMode(show);
}

void CGenericPrintSetupSheet::SavePrefs() {
  m_settings.SaveToPrefs(GetPreferencesFile(), qorl::FourCC("PRNT"), qorl::FourCC("SHEE"));
}

int CGenericPrintSetupSheet::GetClipMode() const {
  int show = 0;
  m_settings.GetBool(kClipKey, show, 0);
  return show;
}

void CGenericPrintSetupSheet::SetClipMode(int show) {
  m_settings.SetBool(kClipKey, show ? 1 : 0);
  // The setting says show and the flags say hide, so both are the reverse of it: showing clears
  // them, hiding sets them.
  m_handler->SetFlag(PRINT_PAGE_HIDE_OVERFLOW, show ? 0 : 1);
  m_handler->SetFlag(PRINT_PAGE_HIDE_CLIP_AREA, show ? 0 : 1);
  if (m_clipArea.m_hWnd != nullptr) {
    m_clipArea.SetBackgroundColor(show ? kClipShown : kClipHidden);
    m_clipArea.Invalidate();
  }
  if (m_preview.m_hWnd != nullptr) m_preview.Invalidate();
}

void CGenericPrintSetupSheet::OnUserShowClipArea() { SetClipMode(GetClipMode() ? 0 : 1); }

// The indexes follow the order in which LayOutPreview fills the list: centimetres 0, millimetres
// 1, inches 2. A unit outside these three is replaced by centimetres before the handler and the
// pages hear of it. Selecting by code sends no CBN_SELCHANGE, so this does not call itself.
void CGenericPrintSetupSheet::SetCurrentUnit(_UNIT_MODE unit) {
  int index = 0;
  if (unit == UNIT_MILLIMETER) {
    index = 1;
  } else if (unit == UNIT_INCH) {
    index = 2;
  } else {
    unit = UNIT_CENTIMETER;
  }
  if (m_unit.m_hWnd != nullptr) m_unit.SetCurSel(index);
  m_handler->SetCurrentUnit(unit);
  ForEachShownPage([unit](CPrintPropertyPage& page) { page.OnUnitChanged(unit); });
}

void CGenericPrintSetupSheet::OnUserChangeUnit() {
  const int selected = m_unit.GetCurSel();
  if (selected < 0) return;
  SetCurrentUnit(selected == 1 ? UNIT_MILLIMETER : selected == 2 ? UNIT_INCH : UNIT_CENTIMETER);
  SetFocus();
}

void CGenericPrintSetupSheet::PaperSizeChange(bool fromOrientation) {
  // With the preview turned off, the pages are not told of the new paper size either.
  if (m_handler->IsFlagSet(PRINT_PAGE_NO_PREVIEW) || !m_initialised) return;
  m_preview.ZoomFit();
  const CFSize paper = m_handler->GetPaperSize(UNIT_MILLIMETER);
  ForEachShownPage([&](CPrintPropertyPage& page) { page.OnPaperSizeChange(paper, fromOrientation); });
}

void CGenericPrintSetupSheet::MarginsChanged() {
  if (m_setupPage != nullptr && m_setupPage->m_hWnd != nullptr)
    m_setupPage->UpdateMarginsFromPrinter(m_handler);
  ForEachShownPage([](CPrintPropertyPage& page) { page.OnMarginsChanged(); });
}

int CGenericPrintSetupSheet::PageInEdit() const {
  if (m_pageNumber.m_hWnd == nullptr) return -1;
  std::wstring text;
  GetDlgItemText(IDC_PRINT_PAGE_NUMBER, text);
  return ScanInt(CXTString<wchar_t>(text.c_str()), -1);
}

void CGenericPrintSetupSheet::PageNumberChange() {
  const int count = m_handler->GetPageNbr();
  if (count == m_lastPageCount) return;
  // Stored before the pages are told, so a page that causes another call with the same count
  // returns at once instead of looping.
  m_lastPageCount = count;
  ForEachShownPage([count](CPrintPropertyPage& page) { page.OnPageNumberChange(count); });
  const int preview = m_handler->GetPreviewPageNbr();
  // The text is written only when it differs, as setting it raises EN_UPDATE and so runs
  // OnUserChangePage.
  if (m_pageNumber.m_hWnd != nullptr && PageInEdit() != preview) {
    m_pageNumber.SetWindowText(static_cast<const wchar_t*>(FormatString(L"%d", preview)));
    if (!m_handler->IsFlagSet(PRINT_PAGE_NO_PREVIEW)) m_preview.Invalidate();
  }
}

void CGenericPrintSetupSheet::UpdatePreview() {
  if (!m_handler->IsFlagSet(PRINT_PAGE_NO_PREVIEW) && m_preview.m_hWnd != nullptr) m_preview.Invalidate(TRUE);
}

void CGenericPrintSetupSheet::OnUserChangePage() {
  if (m_pageNumber.m_hWnd == nullptr) return;
  std::wstring text;
  GetDlgItemText(IDC_PRINT_PAGE_NUMBER, text);
  int typed = 0;
  // An empty or non-numeric field leaves the preview as it is, so the user can clear the number
  // and type a new one.
  if (std::swscanf(text.c_str(), L"%d", &typed) != 1) return;
  int first = 1, last = m_handler->GetPageNbr();
  if (m_handler->GetPrintedPageMode() == PRINT_PAGES_RANGE) m_handler->GetPrintedPageRange(first, last);
  int page = typed;
  if (m_handler->IsTwoSideEnabled(1)) {
    // When one side is printed, the page and both limits move to the right parity, the limits
    // inwards. With a range of 2 to 7 on odd pages the limits become 3 and 7, and a typed 6
    // becomes 5; on even pages they become 2 and 6, and a typed 3 becomes 4.
    if (m_handler->GetTwoSideMode() == PRINT_TWOSIDE_ODD) {
      if (page % 2 == 0) --page;
      if (first % 2 == 0) ++first;
      if (last % 2 == 0) --last;
    } else if (m_handler->GetTwoSideMode() == PRINT_TWOSIDE_EVEN) {
      if (page % 2 != 0) ++page;
      if (first % 2 != 0) ++first;
      if (last % 2 != 0) --last;
    }
  }
  page = page < first ? first : std::min(page, last);
  // Writing the corrected number raises EN_UPDATE and re-enters this method. With first not above
  // last, the number then passes unchanged and that inner call already sets the preview page, so
  // the outer one finds nothing left to do.
  if (page != typed) m_pageNumber.SetWindowText(static_cast<const wchar_t*>(FormatString(L"%d", page)));
  if (page != m_handler->GetPreviewPageNbr()) {
    m_handler->SetPreviewPageNbr(page);
    if (m_preview.m_hWnd != nullptr) m_preview.Invalidate();
  }
}

void CGenericPrintSetupSheet::StepPage(int delta) {
  const bool twoSided = m_handler->IsTwoSideEnabled(1) != 0;
  const int current = m_handler->GetPreviewPageNbr();
  // The delta is negative for a step forward. With two-sided printing a step is two pages, which
  // keeps to the same side of the sheet.
  int page = current - (twoSided ? 2 * delta : delta);
  if (twoSided && m_handler->GetTwoSideMode() == PRINT_TWOSIDE_ODD_THEN_EVEN) {
    int first = 1, last = m_handler->GetPageNbr();
    if (m_handler->GetPrintedPageMode() == PRINT_PAGES_RANGE) m_handler->GetPrintedPageRange(first, last);
    // Odd pages come first, then even ones, so the end of one run joins the other. With pages 1 to
    // 6, forward from 5 gives 7 and goes on to 2; back from 2 gives 0 and returns to 5. Forward
    // from 6 gives 8, an even page past the end, and stays at 6.
    if (page > last && page % 2 != 0) {
      page = first % 2 == 0 ? first : first + 1;
    } else if (page < first && page % 2 == 0) {
      page = last % 2 != 0 ? last : last - 1;
    } else if (page < first || page > last) {
      page = current;
    }
  }
  m_pageNumber.SetWindowText(static_cast<const wchar_t*>(FormatString(L"%d", page)));
  OnUserChangePage();
}

// The buttons have no mouse point, so they zoom about the visible top left corner of the page.
void CGenericPrintSetupSheet::OnUserZoomIn() { m_preview.ZoomIn(CPoint(0, 0)); }
void CGenericPrintSetupSheet::OnUserZoomOut() { m_preview.ZoomOut(CPoint(0, 0)); }
void CGenericPrintSetupSheet::OnUserZoomFit() { m_preview.ZoomFit(); }

BOOL CGenericPrintSetupSheet::OnInitDialog() {
  const BOOL result = CCustomPropertySheet::OnInitDialog();
  // Set before PaperSizeChange, which returns without fitting the page while this is false.
  m_initialised = true;
  CenterWindow();
  LoadPrefs();
  if (m_preview.m_hWnd != nullptr) m_preview.SendMessage(WM_SETREDRAW, FALSE);
  PaperSizeChange(false);
  SetCurrentUnit(m_handler->GetCurrentUnit());
  PageNumberChange();
  if (m_preview.m_hWnd != nullptr) {
    m_preview.SendMessage(WM_SETREDRAW, TRUE);
    // The preview was created without WS_VISIBLE and appears only now, when scale, unit and page
    // number are set.
    m_preview.ShowWindow(SW_SHOW);
  }
  return result;
}

void CGenericPrintSetupSheet::CreateCustomButtons() {
  if (GetPageCount() == 0) throw std::invalid_argument("the print setup sheet has no page");
  if (HWND ok = ::GetDlgItem(m_hWnd, IDOK)) ::SetWindowTextW(ok, PrintString(IDS_PRINT_BUTTON));
  // Marks the first page as changed from the start, so Apply can be used before anything is
  // edited.
  GetPage(0)->SetModified(TRUE);
  if (!m_handler->IsFlagSet(PRINT_PAGE_NO_PREVIEW)) LayOutPreview();
  HWND ok = ::GetDlgItem(m_hWnd, IDOK), cancel = ::GetDlgItem(m_hWnd, IDCANCEL);
  HWND apply = ::GetDlgItem(m_hWnd, ID_APPLY_NOW);
  if (ok != nullptr) {
    const RECT r = ChildRect(m_hWnd, ok);
    int x = 5;
    // The buttons are lined up from the left at the height of OK, five pixels apart: with a width
    // of 75 they start at 5, 85 and 165. A missing button takes no room.
    for (HWND button : {ok, cancel, apply}) {
      if (button == nullptr) continue;
      const RECT b = ChildRect(m_hWnd, button);
      Place(button, x, r.top, b.right - b.left, b.bottom - b.top);
      x += b.right - b.left + 5;
    }
  }
  if (apply != nullptr && m_handler->IsFlagSet(PRINT_PAGE_NO_APPLY)) ::ShowWindow(apply, SW_HIDE);
  CCustomPropertySheet::CreateCustomButtons();
}

void CGenericPrintSetupSheet::LayOutPreview() {
  // The sheet grows to its monitor less 100 pixels each way.
  RECT frame{};
  ::GetWindowRect(m_hWnd, &frame);
  const CRect screen = GetScreenRect(CRect(frame));
  const int width = screen.Width() - 100, height = screen.Height() - 100;
  // The client area grows by the same amounts as the frame, so the sums below keep the tab
  // control's old distance to the right edge for the preview.
  const int dx = width - (frame.right - frame.left), dy = height - (frame.bottom - frame.top);
  ::SetWindowPos(m_hWnd, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  HWND tab = ::GetDlgItem(m_hWnd, AFX_IDC_TAB_CONTROL);
  const RECT t = tab != nullptr ? ChildRect(m_hWnd, tab) : RECT{0, 0, 0, 0};
  m_previewRect = CRect(t.right + 5, t.top + 15, t.right + dx, t.bottom + dy - 5);
  m_preview.Create(L"", WS_CHILD | BS_OWNERDRAW | WS_HSCROLL | WS_VSCROLL, m_previewRect, this, IDC_PRINT_PREVIEW);
  ::ShowScrollBar(m_preview.m_hWnd, SB_BOTH, FALSE);
  m_preview.SetHandler(m_handler);

  HWND help = ::GetDlgItem(m_hWnd, 9);
  HWND ok = ::GetDlgItem(m_hWnd, IDOK);
  const RECT model = ChildRect(m_hWnd, help != nullptr ? help : ok);
  const int rowHeight = model.bottom - model.top;
  const int top = m_previewRect.bottom + 5;
  // The row is laid out from right to left: x is the right edge of the next control and drops by
  // its width and a gap of 5. The start leaves half the spare width free; a preview 922 wide
  // starts 300 from its right edge.
  int x = m_previewRect.right - (m_previewRect.Width() - 322) / 2;
  if (help != nullptr) {
    const int w = model.right - model.left;
    Place(help, x - w, top, w, rowHeight);
    x -= w + 5;
  }
  CFont* font = GetNormalFont();
  const auto useFont = [font](CWnd& wnd) {
    if (font != nullptr) wnd.SendMessage(WM_SETFONT, WPARAM(HFONT(*font)), TRUE);
  };
  // For a drop-down list the height of 100 includes the opened list, not just the field.
  m_unit.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, CRect(x - 95, top, x, top + 100), this,
                IDC_PRINT_UNIT);
  useFont(m_unit);
  // This order fixes the indexes that SetCurrentUnit and OnUserChangeUnit rely on; change all
  // three together.
  for (_UNIT_MODE unit : {UNIT_CENTIMETER, UNIT_MILLIMETER, UNIT_INCH})
    m_unit.AddString(static_cast<const wchar_t*>(CPrintGenericHandler::GetUnitText(unit, 0)));
  x -= 95 + 5;
  const CRect edit(x - 32, top, x, top + rowHeight);
  m_pageNumber.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, edit, this, IDC_PRINT_PAGE_NUMBER);
  m_pageNumber.ModifyStyleEx(0, WS_EX_CLIENTEDGE);
  useFont(m_pageNumber);
  m_pageSpin.Create(WS_CHILD | WS_VISIBLE | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_AUTOBUDDY | UDS_ARROWKEYS, edit, this,
                    IDC_PRINT_PAGE_SPIN);
  // The edit field has to exist before this; naming it outright makes the pairing independent of
  // the window order.
  m_pageSpin.SetBuddy(&m_pageNumber);
  // The up arrow steps forward: a delta of -1, as with the system's default range.
  m_pageSpin.SetRange32(100, 0);
  x -= 32;
  // Each call takes the next slot of 32 pixels to the left, so the order of the calls below is the
  // order on screen: the label beside the number, then the clip button and the zoom buttons.
  const auto next = [&]() {
    x -= 5;
    const CRect r(x - 32, top, x, top + rowHeight);
    x -= 32;
    return r;
  };
  m_pageLabel.Create(static_cast<const wchar_t*>(PrintString(IDS_PRINT_PAGE_LABEL)),
                     WS_CHILD | WS_VISIBLE | SS_RIGHT | SS_CENTERIMAGE, next(), this, IDC_PRINT_PAGE_LABEL);
  useFont(m_pageLabel);
  m_clipArea.Create(L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, next(), this, IDC_PRINT_CLIP_AREA);
  struct Picture {
    CCustomButton& button;
    int id;
    UINT bitmap;
  } pictures[3] = {{m_zoomFit, IDC_PRINT_ZOOM_FIT, IDB_PRINT_ZOOM_FIT},
                   {m_zoomIn, IDC_PRINT_ZOOM_IN, IDB_PRINT_ZOOM_IN},
                   {m_zoomOut, IDC_PRINT_ZOOM_OUT, IDB_PRINT_ZOOM_OUT}};
  for (int i = 0; i < 3; ++i) {
    pictures[i].button.Create(L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, next(), this, UINT(pictures[i].id));
    // The bitmaps stay with the sheet when its windows go, so a second showing uses them again;
    // attaching to an object that already holds a handle is avoided.
    if (m_pictures[i].GetSafeHandle() == nullptr)
      m_pictures[i].Attach(::LoadBitmapW(PrintResourceModule(), MAKEINTRESOURCEW(WORD(pictures[i].bitmap))));
    pictures[i].button.SetBitmap(m_pictures[i], i == 0 ? int(CBD_TRANSPARENT_PICTURE) : 0);
  }
}

BOOL CGenericPrintSetupSheet::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam);
  const unsigned code = HIWORD(wParam);
  // A quick second press can arrive as a double click; counting it too makes each press zoom.
  const bool click = code == BN_CLICKED || code == BN_DOUBLECLICKED;
  switch (id) {
    case IDC_PRINT_ZOOM_IN:
      if (click) OnUserZoomIn();
      return TRUE;
    case IDC_PRINT_ZOOM_OUT:
      if (click) OnUserZoomOut();
      return TRUE;
    case IDC_PRINT_ZOOM_FIT:
      if (click) OnUserZoomFit();
      return TRUE;
    case IDC_PRINT_CLIP_AREA:
      if (code == BN_CLICKED) OnUserShowClipArea();
      return TRUE;
    case IDC_PRINT_PAGE_NUMBER:
      // Arrives for typing and also for SetWindowText from this class, which is why
      // OnUserChangePage must settle on a number instead of rewriting it each time.
      if (code == EN_UPDATE) OnUserChangePage();
      return TRUE;
    case IDC_PRINT_UNIT:
      if (code == CBN_SELCHANGE) OnUserChangeUnit();
      return TRUE;
    default: break;
  }
  return CCustomPropertySheet::OnCommand(wParam, lParam);
}

BOOL CGenericPrintSetupSheet::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == WM_NOTIFY && lParam != 0) {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header->idFrom == UINT_PTR(IDC_PRINT_PAGE_SPIN) && header->code == UDN_DELTAPOS) {
      StepPage(reinterpret_cast<const NMUPDOWN*>(lParam)->iDelta);
      // A result other than zero refuses the arrows' own change of position; StepPage has already
      // written the number, following the two-sided order that the control does not know.
      if (result != nullptr) *result = 1;
      return TRUE;
    }
  }
  return CCustomPropertySheet::OnWndMsg(message, wParam, lParam, result);
}

BOOL CGenericPrintSetupSheet::PreTranslateMessage(MSG* msg) {
  if (msg != nullptr && msg->message == WM_MOUSEWHEEL && !m_handler->IsFlagSet(PRINT_PAGE_NO_PREVIEW) &&
      m_preview.m_hWnd != nullptr) {
    POINT cursor{};
    ::GetCursorPos(&cursor);
    // The wheel is taken before it reaches the focused control, so it zooms the preview even when
    // a list or field has the focus. The high word is signed, hence the cast; a cursor outside the
    // page is clamped to its edge by Anchor.
    m_preview.WheelZoom(short(HIWORD(msg->wParam)), cursor);
    return TRUE;
  }
  return CCustomPropertySheet::PreTranslateMessage(msg);
}
