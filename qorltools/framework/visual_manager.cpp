/*
 * Supplies the painting of bars, splitters and slider channels through one replaceable manager
 * object, and implements the vertical and horizontal rebars. Drawing code asks for the current
 * manager, which is created on demand or swapped by runtime class. The vertical rebar turns clicks
 * on its bands into opening and closing them, and keeps the band thickness equal to its own width;
 * the horizontal one keeps each band as high as its child. In the vertical bar the rebar's "cx"
 * values run down the screen and its "cy" values across it.
 */
#include "qorltools/framework/visual_manager.h"

#include <algorithm>
#include <memory>

#include "qorltools/framework/drawing_helpers.h"
#include "qorltools/framework/message_box.h"
#include "qorltools/framework/splitter_wnd.h"
#include "qorltools/services/profile_utils.h"

IMPLEMENT_DYNCREATE(CMFCVisualManager, CObject)
IMPLEMENT_DYNCREATE(CCustomVisualManager, CMFCVisualManager)
IMPLEMENT_DYNAMIC(CMFCReBar, CReBar)
IMPLEMENT_DYNAMIC(CCustomVReBar, CMFCReBar)
IMPLEMENT_DYNAMIC(CCustomHReBar, CMFCReBar)

namespace {

// A function-local static exists from its first use, so a manager can be asked for or installed
// even during static initialisation. The reference lets callers replace the owner's content.
std::unique_ptr<CMFCVisualManager>& Instance() {
  static std::unique_ptr<CMFCVisualManager> instance;
  return instance;
}

// The grip's pattern: 8 pixels wide, rows 0xFF, 0xFF, 0x33, 0x33 (twice,
// to fill the 8x8 brush), set bits in face, clear ones in dots.
HBRUSH GripBrush(COLORREF face, COLORREF dots) {
  // 0x33 is 0011 0011 in binary, so columns 0, 1, 4 and 5 of those rows become dots. The result is
  // dots of 2x2 pixels with gaps of two pixels between them.
  static const unsigned char rows[4] = {0xFF, 0xFF, 0x33, 0x33};
  uint32_t pixels[64];
  const auto argb = [](COLORREF c) {
    // A COLORREF holds red in its lowest byte, a 32-bit pixel holds blue there, so the channels
    // are reordered: pure red 0x000000FF becomes 0xFFFF0000.
    return 0xFF000000u | uint32_t(GetRValue(c)) << 16 | uint32_t(GetGValue(c)) << 8 | uint32_t(GetBValue(c));
  };
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) pixels[y * 8 + x] = (rows[y % 4] & (0x80 >> x)) != 0 ? argb(face) : argb(dots);
  HBITMAP bits = CreateBitmap(8, 8, 1, 32, pixels);
  if (bits == nullptr) return nullptr;
  HBRUSH brush = CreatePatternBrush(bits);
  // The brush keeps its own copy of the pattern, so the bitmap can go at once.
  DeleteObject(bits);
  return brush;
}

}  // namespace

// The returned pointer stays owned here and is valid only until SetDefaultManager installs another
// object.
CMFCVisualManager* CMFCVisualManager::GetInstance() {
  if (!Instance()) Instance().reset(new CMFCVisualManager);
  return Instance().get();
}

void CMFCVisualManager::SetDefaultManager(const CRuntimeClass* cls) {
  CObject* made = cls != nullptr ? cls->CreateObject() : nullptr;
  // The new object is checked before the old one is released: a null class, a failed creation or
  // an object of another kind leaves the current manager in place.
  if (made == nullptr || !made->IsKindOf(RUNTIME_CLASS(CMFCVisualManager))) {
    delete made;
    return;
  }
  Instance().reset(static_cast<CMFCVisualManager*>(made));
}

void CMFCVisualManager::FillReBarPane(CDC* dc, CWnd*, CRect rect) {
  if (dc != nullptr) dc->FillRect(&rect, GetSysColorBrush(COLOR_BTNFACE));
}

void CMFCVisualManager::OnFillSplitterBackground(CDC* dc, CSplitterWnd*, CRect rect) {
  if (dc != nullptr) dc->FillSolidRect(&rect, GetSysColor(COLOR_BTNFACE));
}

void CMFCVisualManager::OnDrawRibbonSliderChannel(CDC* dc, CWnd*, CRect rect) {
  if (dc != nullptr) dc->Draw3dRect(&rect, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
}

CCustomVisualManager::CCustomVisualManager() {
  m_bMenuFlatLook = TRUE;
  m_bShadowHighlightedImage = FALSE;
}

void CCustomVisualManager::InstallOnce() {
  static bool installed = false;
  if (installed) return;
  // The flag outlives the installation, so a later call does not push out a manager that was set
  // in the meantime.
  installed = true;
  SetDefaultManager(RUNTIME_CLASS(CCustomVisualManager));
}

void CCustomVisualManager::FillReBarPane(CDC* dc, CWnd*, CRect rect) {
  // Without the rebar theme every bar has the plain face.
  if (dc != nullptr) dc->FillRect(&rect, GetSysColorBrush(COLOR_BTNFACE));
}

CRect CCustomVisualManager::GripRect(const CRect& bar) {
  // A strip two pixels thick, inset by 3 at its ends: a bar of 100 by 7 at the origin gives (3, 3,
  // 97, 5), one of 7 by 100 gives (4, 3, 6, 97). A square bar counts as upright.
  if (bar.Width() > bar.Height()) return CRect(bar.left + 3, bar.top + 3, bar.right - 3, bar.top + 5);
  return CRect(bar.left + 4, bar.top + 3, bar.left + 6, bar.bottom - 3);
}

void CCustomVisualManager::OnFillSplitterBackground(CDC* dc, CSplitterWnd* splitter, CRect rect) {
  if (dc == nullptr || splitter == nullptr || splitter->m_hWnd == nullptr) return;
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  dc->FillSolidRect(&rect, face);
  const CRect grip = GripRect(rect);
  // A bar 6 pixels long or less has no room between the insets; it keeps the plain face.
  if (grip.IsRectEmpty()) return;
  HBRUSH brush = GripBrush(face, GetSysColor(COLOR_GRAYTEXT));
  if (brush == nullptr) return;
  // The pattern starts at the grip's corner, wherever the bar is.
  POINT viewport{0, 0}, window{0, 0};
  // The brush origin is in device coordinates, the grip in logical ones, so the window origin is
  // subtracted and the viewport origin added: grip.left 3 with a viewport origin of 50 gives 53.
  // This holds for mapping modes that do not scale.
  GetViewportOrgEx(*dc, &viewport);
  GetWindowOrgEx(*dc, &window);
  const POINT origin{grip.left - window.x + viewport.x, grip.top - window.y + viewport.y};
  POINT old;
  SetBrushOrgEx(*dc, origin.x, origin.y, &old);
  HGDIOBJ previous = dc->SelectObject(brush);
  PatBlt(*dc, grip.left, grip.top, grip.Width(), grip.Height(), PATCOPY);
  // The brush has to leave the DC before it can be deleted, and the caller gets its old brush and
  // brush origin back.
  dc->SelectObject(previous);
  SetBrushOrgEx(*dc, old.x, old.y, nullptr);
  DeleteObject(brush);
}

void CCustomVisualManager::OnDrawRibbonSliderChannel(CDC* dc, CWnd* slider, CRect rect) {
  // The channel is drawn one pixel higher and one lower than asked, so a height of 4 becomes 6.
  rect.InflateRect(0, 1);
  CMFCVisualManager::OnDrawRibbonSliderChannel(dc, slider, rect);
}

COLORREF CCustomVisualManager::GetThemeColor(int colourId) const { return GetSysColor(colourId); }

// Rebars.

CSize CMFCReBar::CalcFixedLayout(BOOL, BOOL horizontal) {
  CRect client;
  if (m_hWnd != nullptr) GetClientRect(&client);
  const int height = m_hWnd != nullptr ? int(GetBarHeight()) : 0;
  // The bar height is the thickness across the bands, so it becomes the width when the bar stands
  // upright.
  return horizontal ? CSize(client.Width(), height) : CSize(height, client.Height());
}

// Answers 1 when the bar exists. Otherwise it shows a message and answers 0.
int CCustomVReBar::Create(CWnd* parent, int width, int id) {
  m_width = width;
  CRect r(0, 0, width, 0);
  if (parent != nullptr && parent->m_hWnd != nullptr) {
    CRect client;
    parent->GetClientRect(&client);
    r.bottom = client.Height();
  }
  if (parent != nullptr &&
      CWnd::Create(REBARCLASSNAMEW, nullptr,
                   WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | RBS_BANDBORDERS | CCS_VERT, r, parent,
                   UINT(id))) {
    SetFont(GetNormalFont());
    m_tooltip.Create(this, 7);
    return 1;
  }
  CXTString<wchar_t> dll(L"COMCTL32.DLL");
  // The version is packed with the major number in the high word and the minor in the low one, so
  // 4.70 is 4 * 65536 + 70. It only selects the message; the creation has already failed.
  const unsigned long version = GetDllVersion(dll);
  const unsigned major = unsigned(version >> 16), minor = unsigned(version & 0xFFFF);
  if (major > 4 || minor >= 70)
    CMessageBox(L"Can't open Rebar Control.\nPlease, contact Kelvane technical support", MB_OK, 0);
  else
    CMessageBox(L"COMCTL32.DLL of your system is too old.\nVersion number must be greater or egal than 4.70.\nPlease, "
                L"contact Kelvane technical support.",
                MB_OK, 0);
  return 0;
}

void CCustomVReBar::AddBand(CWnd* child, CXTString<wchar_t>& name, int options, UINT index) {
  if (m_hWnd == nullptr) return;
  CRect measured;
  // The sizes come from the child on request, otherwise from the bar's own client area.
  if ((options & VREBAR_MEASURE_CHILD) != 0 && child != nullptr && child->m_hWnd != nullptr)
    child->GetWindowRect(&measured);
  else
    GetClientRect(&measured);
  // Height supplies the lengths (cx fields) and width the thickness (cy fields), because the bands
  // are stacked downwards.
  const int h = measured.Height(), w = measured.Width();
  REBARBANDINFOW band{};
  band.cbSize = sizeof(band);
  band.fMask = RBBIM_STYLE | RBBIM_TEXT | RBBIM_CHILD | RBBIM_CHILDSIZE | RBBIM_SIZE | RBBIM_IDEALSIZE;
  band.fStyle = ((options & VREBAR_FIXED_SIZE) != 0 ? RBBS_FIXEDSIZE : RBBS_FIXEDBMP) | RBBS_VARIABLEHEIGHT |
                RBBS_GRIPPERALWAYS | ((options & VREBAR_NO_GRIPPER) != 0 ? RBBS_NOGRIPPER : 0);
  band.lpText = const_cast<wchar_t*>(static_cast<const wchar_t*>(name));
  band.hwndChild = child != nullptr ? child->m_hWnd : nullptr;
  // Without one of these options the minimum length is 0, so the band can be closed down to its
  // header.
  band.cxMinChild = (options & (VREBAR_FIXED_SIZE | VREBAR_MIN_LENGTH)) != 0 ? UINT(h) : 0;
  band.cyMinChild = band.cyChild = UINT(w);
  band.cx = (options & VREBAR_INITIAL_LENGTH) != 0 ? UINT(h) : 0;
  band.cyMaxChild = UINT(-1);
  band.cyIntegral = 0;
  band.cxIdeal = UINT(h);
  InsertBand(index, &band);
}

int CCustomVReBar::AddNewBar(CWnd* child, CXTString<wchar_t>& name, int options) {
  // The count before the increment is both the insertion index and the answer.
  AddBand(child, name, options, UINT(m_barCount));
  return m_barCount++;
}

void CCustomVReBar::AddFixedSizeBar(CWnd* child, CXTString<wchar_t>& name, int options) {
  // An index of -1 appends the band at the end. m_barCount stays as it is, so the jump logic does
  // not count such a band.
  AddBand(child, name, options, UINT(-1));
}

// Asks the control itself on each call rather than keeping a table, since band positions shift as
// bands are moved or deleted. -1 means not found.
int CCustomVReBar::FindBar(const CWnd* child) const {
  if (child == nullptr || child->m_hWnd == nullptr || m_hWnd == nullptr) return -1;
  const int count = int(GetBandCount());
  for (int i = 0; i < count; ++i) {
    REBARBANDINFOW band{};
    band.cbSize = sizeof(band);
    band.fMask = RBBIM_CHILD;
    if (GetBandInfo(UINT(i), &band) && band.hwndChild == child->m_hWnd) return i;
  }
  return -1;
}

int CCustomVReBar::RemoveBar(CWnd* child) {
  const int band = FindBar(child);
  if (band < 0) return 0;
  DeleteBand(UINT(band));
  --m_barCount;
  return 1;
}

void CCustomVReBar::ChangeName(int band, CXTString<wchar_t>& name) {
  REBARBANDINFOW info{};
  info.cbSize = sizeof(info);
  info.fMask = RBBIM_TEXT;
  info.lpText = const_cast<wchar_t*>(static_cast<const wchar_t*>(name));
  SetBandInfo(UINT(band), &info);
}

int CCustomVReBar::Width() const {
  CRect client;
  if (m_hWnd != nullptr) GetClientRect(&client);
  return client.Width();
}

void CCustomVReBar::GetBarCreationInfo(CRect& rect, int& id) const {
  rect = CRect(0, 0, 0, Width());
  id = m_barCount + 1;
}

bool CCustomVReBar::IsBandCollapsed(int band) const {
  REBARBANDINFOW info{};
  info.cbSize = sizeof(info);
  info.fMask = RBBIM_SIZE;
  // A band that cannot be queried counts as open.
  if (!GetBandInfo(UINT(band), &info)) return false;
  RECT borders{};
  GetBandBorders(UINT(band), &borders);
  // What remains of the length after the header border decides: with a border of 24, a length of
  // 40 leaves 16 and is collapsed, a length of 50 leaves 26 and is open.
  return int(info.cx) - int(borders.left) < 20;
}

// Decides whether a click acts on the band itself or on its neighbour. A collapsed band answers
// THIS, so the click opens it. An open band answers NEXT only if the band before it is collapsed
// or absent and the one after it is too. With band 0 open and bands 1 and 2 collapsed, a click on
// band 0 therefore opens band 1.
int CCustomVReBar::GetBandToJumpId(int band) const {
  if (m_barCount == 1) return VREBAR_JUMP_THIS;
  if (IsBandCollapsed(band)) return VREBAR_JUMP_THIS;
  if (band > 0 && !IsBandCollapsed(band - 1)) return VREBAR_JUMP_THIS;
  const int count = int(GetBandCount());
  if (band + 1 >= count || IsBandCollapsed(band + 1)) return VREBAR_JUMP_NEXT;
  return VREBAR_JUMP_THIS;
}

int CCustomVReBar::BandAt(CPoint point, bool captionOnly) const {
  RBHITTESTINFO hit{};
  hit.pt = point;
  const int band = const_cast<CCustomVReBar*>(this)->HitTest(&hit);
  if (band < 0) return -1;
  // Hits on a gripper or beside the bands give -1, which lets the callers pass the mouse message
  // on so that the rebar's own dragging still works.
  if (hit.flags == RBHT_CAPTION) return band;
  return !captionOnly && hit.flags == RBHT_CLIENT ? band : -1;
}

// Answers 1 when it has set a cursor, which makes WM_SETCURSOR stop there. With a single counted
// bar there is nothing to switch, so the default cursor stays.
int CCustomVReBar::SetJumpingCursor() {
  CPoint p;
  GetCursorPos(&p);
  ScreenToClient(&p);
  const int band = BandAt(p, true);
  if (m_barCount <= 1 || band < 0) return 0;
  const unsigned id = GetBandToJumpId(band) == VREBAR_JUMP_NEXT ? IDC_VREBAR_OPEN_NEXT : IDC_VREBAR_OPEN_THIS;
  HCURSOR cursor = LoadCursorW(GetCurrentResourceHandle(), MAKEINTRESOURCEW(id));
  // Without the group cursors the system's vertical sizing cursor tells
  // that a click opens or closes a band.
  ::SetCursor(cursor != nullptr ? cursor : LoadCursorW(nullptr, IDC_SIZENS));
  return 1;
}

int CCustomVReBar::TryJump(CPoint& point, int) {
  BandAt(point, false);
  return 0;
}

int CCustomVReBar::TryJump(int band, float) {
  if (band >= 0 && band < int(GetBandCount())) GetBandToJumpId(band);
  return 0;
}

void CCustomVReBar::Jump(int band, bool rightButton) {
  const int jump = GetBandToJumpId(band);
  // The right button only ever closes band 0, and only when the clicked band would pass the click
  // on; otherwise it changes nothing.
  if (rightButton) {
    if (jump == VREBAR_JUMP_NEXT) MinimizeBand(0);
    return;
  }
  if (jump == VREBAR_JUMP_NEXT) {
    // The last band has no neighbour to open, so it is closed instead.
    if (band + 1 >= int(GetBandCount()))
      MinimizeBand(UINT(band));
    else
      MaximizeBand(UINT(band + 1), FALSE);
  } else {
    MaximizeBand(UINT(band), FALSE);
  }
}

CSize CCustomVReBar::CalcFixedLayout(BOOL stretch, BOOL) {
  // A bar without bands takes no width. The length of 32767 asks for as much as the frame can
  // give.
  if (m_hWnd == nullptr || GetBandCount() == 0) return CSize(0, 32767);
  return CSize(std::max(0, int(CMFCReBar::CalcFixedLayout(stretch, TRUE).cy) - 4), 32767);
}

LRESULT CCustomVReBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      // A click on a caption or a band's own client area becomes a jump and never reaches the
      // control, so it cannot start a drag there.
      const int band = BandAt(CPoint(lParam), false);
      if (band >= 0) {
        Jump(band, false);
        return 0;
      }
      break;
    }
    case WM_RBUTTONDOWN: {
      const int band = BandAt(CPoint(lParam), false);
      if (band >= 0) {
        Jump(band, true);
        return 0;
      }
      // A right press elsewhere is handed to the base class as a left press; going straight to the
      // base avoids passing through the jump code again.
      return CMFCReBar::WindowProc(WM_LBUTTONDOWN, wParam, lParam);
    }
    case WM_SETCURSOR:
      if (HWND(wParam) == m_hWnd && SetJumpingCursor() != 0) return TRUE;
      break;
    case WM_CAPTURECHANGED:
      // Losing the capture to another window ends the drag state even if no end notification
      // arrives.
      if (HWND(lParam) != m_hWnd) m_dragging = 0;
      break;
    case WM_MOUSEMOVE:
      if (m_dragging != 0) {
        CRect limits;
        GetClientRect(&limits);
        limits.DeflateRect(10, 0);
        const CPoint p(lParam);
        // During a drag the pointer is held 10 pixels inside the left and right edges: in a bar
        // 200 wide, x = 195 is set back to 190. Movement along the bar stays free, and the
        // out-of-range message is dropped.
        if (p.x < limits.left || p.x > limits.right) {
          CPoint to(p.x < limits.left ? limits.left : limits.right, p.y);
          ClientToScreen(&to);
          SetCursorPos(to.x, to.y);
          return 0;
        }
      }
      break;
    case WM_SIZE: {
      // The control lays itself out first; then each band takes the new client width as its
      // thickness, so the children fill the bar from side to side.
      const LRESULT r = CMFCReBar::WindowProc(message, wParam, lParam);
      const int count = int(GetBandCount());
      for (int i = 0; i < count; ++i) {
        REBARBANDINFOW band{};
        band.cbSize = sizeof(band);
        band.fMask = RBBIM_CHILDSIZE;
        GetBandInfo(UINT(i), &band);
        band.cyMinChild = band.cyChild = UINT(LOWORD(lParam));
        SetBandInfo(UINT(i), &band);
      }
      return r;
    }
    default:
      // The rebar's notifications go to its parent; this is the form in which they are reflected
      // back to the bar.
      if (message == WM_REFLECT_BASE + WM_NOTIFY) {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header != nullptr && header->code == RBN_BEGINDRAG) {
          // With the capture, the moves that need limiting still arrive here when the pointer
          // leaves the bar.
          SetCapture();
          m_dragging = 1;
        } else if (header != nullptr && header->code == RBN_ENDDRAG) {
          m_dragging = 0;
        }
      }
      break;
  }
  return CMFCReBar::WindowProc(message, wParam, lParam);
}

// Brings each band's child height in line with the child's actual window and answers 1 if a band
// had to change. Bands without a child are skipped.
int CCustomHReBar::UpdateBandsSize() {
  int changed = 0;
  const int count = m_hWnd != nullptr ? int(GetBandCount()) : 0;
  for (int i = 0; i < count; ++i) {
    REBARBANDINFOW band{};
    band.cbSize = sizeof(band);
    band.fMask = RBBIM_CHILD | RBBIM_CHILDSIZE;
    if (!GetBandInfo(UINT(i), &band) || band.hwndChild == nullptr) continue;
    RECT r;
    ::GetWindowRect(band.hwndChild, &r);
    const UINT height = UINT(std::max(0, int(r.bottom - r.top)));
    // Leaving matching bands alone is what ends the cycle: a change makes the rebar size itself
    // again, and that round finds equal heights and answers 0.
    if (height == band.cyMinChild) continue;
    // Only the sizes are written back; the minimum length read above goes back unchanged with
    // them.
    band.fMask = RBBIM_CHILDSIZE;
    band.cyMinChild = band.cyChild = height;
    SetBandInfo(UINT(i), &band);
    changed = 1;
  }
  return changed;
}

int CCustomHReBar::RemoveBar(CWnd* child) {
  if (child == nullptr || child->m_hWnd == nullptr || m_hWnd == nullptr) return 0;
  const int count = int(GetBandCount());
  for (int i = 0; i < count; ++i) {
    REBARBANDINFOW band{};
    band.cbSize = sizeof(band);
    band.fMask = RBBIM_CHILD;
    if (GetBandInfo(UINT(i), &band) && band.hwndChild == child->m_hWnd) {
      DeleteBand(UINT(i));
      return 1;
    }
  }
  return 0;
}

LRESULT CCustomHReBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_SIZE) {
    if (UpdateBandsSize() != 0) return 0;  // the rebar sizes itself again
    const LRESULT r = CMFCReBar::WindowProc(message, wParam, lParam);
    // Repaints the whole bar after a resize, not just the newly exposed part.
    Invalidate();
    return r;
  }
  return CMFCReBar::WindowProc(message, wParam, lParam);
}
