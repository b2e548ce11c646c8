/*
 * Shows one bitmap in a scrollable, zoomable window and reports its layer and zoom in a status
 * bar. Window messages enter through OnWndMsg, which sends sizing, wheel, timer and erase work to
 * the view's helpers and passes what they don't finish to the base class. The coordinate mapper
 * m_coord is shared by painting, scrolling and hit testing, so it has to be set up again whenever
 * the bitmap or the window size changes. Zoom and the fit, lock and fast-draw settings live in the
 * frame viewer, which both classes look up on demand instead of storing a pointer.
 */
#include "bitmapqorl/viewer2d/two_d_view.h"

#include <cstdio>

#include "bitmapqorl/bitmaps/bitmap.h"
#include "bitmapqorl/bitmaps/layer_bitmap.h"
#include "bitmapqorl/bitmaps/windows_bitmap.h"
#include "bitmapqorl/commands/command_frame.h"
#include "bitmapqorl/commands/command_menu.h"
#include "bitmapqorl/commands/command_mgr.h"
#include "bitmapqorl/commands/qorl_command.h"
#include "bitmapqorl/viewer2d/two_d_frame_viewer.h"
#include "platform/mfc/dc.h"
#include "platform/mfc/menu.h"
#include "platform/win32/window_messages.h"
#include "qorltools/framework/drawing_helpers.h"
#include "qorltools/framework/window_helpers.h"
#include "qorltools/runtime/fourcc.h"

IMPLEMENT_DYNCREATE(C2DView, CCommandView)

namespace {

// Device-bitmap drawing flags: unsmoothed, and blended over the checkerboard.
constexpr unsigned int kDrawFast = 0x8;
constexpr unsigned int kDrawAlpha = 0x60;

}  // namespace

C2DView::~C2DView() {
  if (m_ownsBitmap != 0) delete m_bitmap;
}

// Null when the view has no frame or sits in a frame of another type, so callers test the result
// before using it.
C2DFrameViewer* C2DView::Viewer() const { return dynamic_cast<C2DFrameViewer*>(GetFrame()); }

void C2DView::SetBitmap(NTBitmap* bitmap, int redraw, int owned) {
  // Passing the current bitmap again does not delete it and only updates the ownership flag, so a
  // call with owned 0 hands the bitmap back to its other holder.
  if (m_bitmap != bitmap && m_ownsBitmap != 0) delete m_bitmap;
  m_bitmap = bitmap;
  m_ownsBitmap = owned;
  m_coord.Init(this, bitmap != nullptr ? CSize(bitmap->GetWidth(), bitmap->GetHeight()) : CSize(0, 0));
  if (redraw != 0 && m_hWnd != nullptr) Invalidate(TRUE);
}

CSize C2DView::GetBitmapSize() const {
  return m_bitmap != nullptr ? CSize(m_bitmap->GetWidth(), m_bitmap->GetHeight()) : CSize(0, 0);
}

int C2DView::GetMouseCoord(CPoint& point) const {
  POINT cursor{0, 0};
  ::GetCursorPos(&cursor);
  ScreenToClient(&cursor);
  point = CPoint(cursor.x, cursor.y);
  return m_coord.ClientToDoc(point);
}

int C2DView::SetZoom(float factor) {
  C2DFrameViewer* viewer = Viewer();
  return viewer != nullptr && viewer->Zoom(factor) ? 1 : 0;
}

int C2DView::Scroll(CSize& delta) {
  // A scroll that changes nothing, such as one at the edge, returns here and leaves the fitted
  // flag as it was.
  if (!m_coord.Scroll(delta)) return 0;
  if (C2DFrameViewer* viewer = Viewer()) {
    viewer->SetSettingsFlag(SETTINGS2D_FITTED, false);
    viewer->SetFastDrawMode();
  }
  return 1;
}

bool C2DView::DisplayMenu() {
  CCommandMenu* menu = GetMenu();
  if (menu == nullptr) return false;
  POINT at{0, 0};
  ::GetCursorPos(&at);
  TrackAsCustomMenu(menu->GetSubMenu(0), CPoint(at), GetParent(), 0);
  delete menu;
  return true;
}

// Runs on each key timer tick. Shift is tested before the space bar, so holding both picks zoom,
// unless SETTINGS2D_NO_SHIFT_ZOOM is set, when Shift is ignored and space can still pick move.
// With neither key down the wanted tool is null.
void C2DView::SetFastKeyCommand() {
  C2DFrameViewer* viewer = Viewer();
  if (viewer == nullptr || viewer->IsPlayingVideo(true)) return;
  unsigned int wanted = 0;
  if (IsKeyDown(VK_SHIFT, 0) && !viewer->IsSettingsFlagSet(SETTINGS2D_NO_SHIFT_ZOOM)) {
    wanted = FCC("ZOOM");
  } else if (IsKeyDown(VK_SPACE, 0)) {
    wanted = FCC("MOVE");
  }
  CQorlCommand* tool = wanted != 0 ? viewer->FindCommand(wanted) : nullptr;
  if (wanted != 0 && tool == nullptr) return;  // the viewer has no such tool
  // Comparing first keeps a held key from starting the same tool again on every tick; after
  // release the null tool differs from the running one and replaces it.
  if (tool != viewer->GetCurrentCommand()) SetVolatileCommand(tool);
}

int C2DView::OnMouseWheel(CPoint screenPoint, short delta) {
  POINT client{screenPoint.x, screenPoint.y};
  ScreenToClient(&client);
  CPoint docPoint(client.x, client.y);
  // The result is ignored, so the wheel also zooms when the cursor lies outside the document. Only
  // the sign of delta counts below: 120 and 240 both give one step.
  m_coord.ClientToDoc(docPoint);
  const float factor = m_coord.GetDefaultRatio(delta > 0);
  if (C2DFrameViewer* viewer = Viewer()) viewer->ZoomAndCenter(factor, docPoint);
  return 1;
}

void C2DView::OnDraw(CDC* dc) {
  C2DFrameViewer* viewer = Viewer();
  if (viewer != nullptr && viewer->IsPlayingVideo(true)) return;
  // The page clip set below lasts only until RestoreDC, so the base class draws the running tool
  // without it.
  const int saved = dc->SaveDC();
  CRect page;
  if (!m_coord.GetVisClient(page, TRUE)) dc->IntersectClipRect(&page);
  if (m_bitmap != nullptr) {
    CRect docRect, pageRect;
    m_coord.GetVisDoc(docRect);
    m_coord.GetVisPage(pageRect);
    // The alpha display wins over fast drawing. Otherwise any zoom above 1 draws unsmoothed, so
    // 2.0 always does, while 1.0 or 0.5 does so only in fast draw mode.
    unsigned int flags = 0;
    if (viewer != nullptr && viewer->IsAlphaChannelShown()) {
      flags = kDrawAlpha;
    } else if ((viewer != nullptr && viewer->IsFastDrawMode()) || m_coord.GetZoom() > 1.0f) {
      flags = kDrawFast;
    }
    m_bitmap->DrawInViewport(dc, docRect, pageRect, flags);
  }
  dc->RestoreDC(saved);
  CCommandView::OnDraw(dc);  // the running tool over the image
}

BOOL C2DView::EraseBackground(CDC* dc) {
  C2DFrameViewer* viewer = Viewer();
  // Reports the background as erased without painting, so nothing is drawn over the running video.
  if (viewer != nullptr && viewer->IsPlayingVideo(true)) return TRUE;
  if (CCommandFrameWnd* frame = GetFrame()) frame->GetCommands()->OnEraseBkgnd(dc);
  if (m_bitmap == nullptr) {
    RECT clip{};
    dc->GetClipBox(&clip);
    dc->FillSolidRect(&clip, GetBackgroundColor());
    return TRUE;
  }
  m_coord.EraseBackground(dc, GetBackgroundColor(), COORD_ERASE_CLIP_TO_DOC);
  return TRUE;
}

void C2DView::OnSize(int width, int height) {
  // The mapper must know the new client size before AutoZoom works out a zoom for it.
  m_coord.ClientSizeChange(CSize(width, height));
  C2DFrameViewer* viewer = Viewer();
  if (viewer != nullptr && viewer->IsSettingsFlagSet(SETTINGS2D_AUTO_FIT | SETTINGS2D_FITTED))
    viewer->AutoZoom(viewer->IsSettingsFlagSet(SETTINGS2D_ENLARGE) ? 1 : 0);
}

BOOL C2DView::OnScrollBy(CSize size, BOOL doScroll) {
  if (!CCommandView::OnScrollBy(size, doScroll)) return FALSE;
  if (C2DFrameViewer* viewer = Viewer()) viewer->SetSettingsFlag(SETTINGS2D_FITTED, false);
  m_coord.Scroll(size);
  return TRUE;
}

// GetActiveWindow returns null when the active window belongs to another thread, so keys held in
// another program start no tool here. A window whose parent frame is this frame counts as active
// too.
bool C2DView::FrameIsActive() const {
  CWnd* frame = GetFrame();
  HWND active = ::GetActiveWindow();
  if (frame == nullptr || active == nullptr) return false;
  if (active == frame->m_hWnd) return true;
  CWnd* window = CWnd::FromHandle(active);
  return window != nullptr && window->GetParentFrame() == frame;
}

BOOL C2DView::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  switch (message) {
    case WM_CREATE: {
      const BOOL handled = CCommandView::OnWndMsg(message, wParam, lParam, result);
      // A result of -1 means creation failed and the window will be destroyed, so no timer is
      // started.
      if (handled && *result == -1) return TRUE;
      SetTimer(VIEW2D_KEY_TIMER, VIEW2D_KEY_PERIOD, nullptr);
      m_coord.Init(this, CSize(0, 0));
      return handled;
    }
    case WM_TIMER:
      if (wParam == VIEW2D_KEY_TIMER && FrameIsActive()) SetFastKeyCommand();
      break;
    case WM_ERASEBKGND:
      *result = EraseBackground(CDC::FromHandle(HDC(wParam)));
      return TRUE;
    case WM_SIZE:
      OnSize(short(LOWORD(lParam)), short(HIWORD(lParam)));
      break;
    case WM_MOUSEWHEEL:
      if (C2DFrameViewer* viewer = Viewer()) {
        viewer->SetSettingsFlag(SETTINGS2D_FITTED, false);
        viewer->SetFastDrawMode();
      }
      // The cast to short keeps the sign of screen coordinates, which are negative on a monitor
      // left of or above the primary one: 0xFFF6 becomes -10.
      OnMouseWheel(CPoint(short(LOWORD(lParam)), short(HIWORD(lParam))), short(GET_WHEEL_DELTA_WPARAM(wParam)));
      *result = 0;
      return TRUE;
    case WM_RBUTTONUP:
      if (DisplayMenu()) {
        *result = 0;
        return TRUE;
      }
      break;
    default:
      break;
  }
  return CCommandView::OnWndMsg(message, wParam, lParam, result);
}

namespace {
void FillRect(CDC* dc, const CRect& r, COLORREF c) { dc->FillSolidRect(&r, c); }
}  // namespace

// --- the status bar --------------------------------------------------------------

C2DFrameViewer* C2DViewerStatusBar::Viewer() const { return dynamic_cast<C2DFrameViewer*>(GetFrame()); }

// The order of the ids fixes the pane indices. LayerChanged, RedrawZoomFactor and OnDrawPane
// address the layer pane as 0 and the zoom pane as 1, so a reordering must change them too.
void C2DViewerStatusBar::SetHelpBar() {
  const unsigned int ids[] = {STATUS2D_LAYER_PANE, STATUS2D_ZOOM_PANE, STATUS2D_GAP_PANE, STATUSBAR_COMMAND_PANE};
  SetIndicators(ids, 4);
  SetPaneInfo(0, STATUS2D_LAYER_PANE, SBPS_NORMAL, 160);
  SetPaneInfo(1, STATUS2D_ZOOM_PANE, SBPS_OWNERDRAW, 85);
  SetPaneInfo(2, STATUS2D_GAP_PANE, SBPS_NOBORDERS, 0);
  SetPaneInfo(3, STATUSBAR_COMMAND_PANE, SBPS_STRETCH | SBPS_OWNERDRAW, 600);
  C2DFrameViewer* viewer = Viewer();
  LayerChanged(viewer != nullptr ? viewer->GetCurrentBitmap() : nullptr,
               viewer != nullptr ? int(viewer->GetCurrentLayer()) : -1);
}

void C2DViewerStatusBar::LayerChanged(CLayerBitmap* bitmap, int layer) {
  CXTString<wchar_t> text;
  // The sign is checked before the cast, since -1 would turn into a huge unsigned index.
  const Bitmap* shown = bitmap != nullptr && layer >= 0 ? bitmap->GetLayer(unsigned(layer)) : nullptr;
  if (shown != nullptr) {
    CXTString<wchar_t> kind;
    shown->GetTypeName(kind);
    wchar_t line[160];
    // The line break puts the kind on the bar's second line. The size is read from the whole
    // layered bitmap, not from the layer.
    std::swprintf(line, 160, L"Layer %d : %d x %d pixels\n", layer, bitmap->GetWidth(), bitmap->GetHeight());
    text = CXTString<wchar_t>(line) + kind;
  }
  SetPaneText(0, text);
}

void C2DViewerStatusBar::RedrawZoomFactor() {
  // Allows calls made before the window or its panes exist.
  if (m_hWnd == nullptr || GetPaneCount() < 2) return;
  CRect pane = GetPaneRect(1);
  InvalidateRect(&pane, TRUE);
}

CXTString<wchar_t> C2DViewerStatusBar::GetZoomText() const {
  C2DFrameViewer* viewer = Viewer();
  const float zoom = viewer != nullptr ? viewer->GetZoom() : 1.0f;
  wchar_t text[32];
  // The cast cuts off the fraction, so a zoom of 0.336 reads 33 %.
  std::swprintf(text, 32, L"Zoom %d %%", int(zoom * 100.0f));
  return CXTString<wchar_t>(text);
}

unsigned int C2DViewerStatusBar::GetZoomIcon() const {
  C2DFrameViewer* viewer = Viewer();
  if (viewer == nullptr) return 0;
  // The lock is tested first, so its icon shows when auto fit is set as well.
  if (viewer->IsSettingsFlagSet(SETTINGS2D_ZOOM_LOCK)) return 7185;
  if (viewer->IsSettingsFlagSet(SETTINGS2D_AUTO_FIT)) return 7184;
  return 0;
}

void C2DViewerStatusBar::OnDrawPane(CDC* dc, int index, const CRect& rect) {
  if (index == 0) {
    DrawEnhancedText(dc, GetPaneText(0), rect.left, rect.top, rect.Width(), rect.Height(), 2, nullptr);
    return;
  }
  if (index != 1) {
    CCommandStatusBar::OnDrawPane(dc, index, rect);
    return;
  }
  dc->SetTextColor(RGB(0, 0, 0));
  dc->SetBkMode(TRANSPARENT);
  int textLeft = rect.left + 2;
  if (const unsigned int icon = GetZoomIcon()) {
    // The zoom mode's icon, 16 x 16: a padlock for the lock, a frame for the fit.
    const CRect box(rect.left, rect.top, rect.left + 16, rect.top + 16);
    if (icon == 7185) {
      FillRect(dc, CRect(box.left + 3, box.top + 7, box.right - 3, box.bottom - 1), RGB(160, 120, 0));
      FillRect(dc, CRect(box.left + 5, box.top + 2, box.right - 5, box.top + 7), RGB(96, 96, 96));
      // White over the grey block hollows out the shackle: with box.left 0 the grey spans 5 to 11
      // and the white 7 to 9, leaving sides two pixels wide.
      FillRect(dc, CRect(box.left + 7, box.top + 3, box.right - 7, box.top + 7), RGB(255, 255, 255));
    } else {
      FillRect(dc, CRect(box.left + 1, box.top + 1, box.right - 1, box.bottom - 1), RGB(0, 64, 160));
      FillRect(dc, CRect(box.left + 3, box.top + 3, box.right - 3, box.bottom - 3), RGB(255, 255, 255));
    }
    // Leaves 4 pixels between the 16-pixel icon and the text.
    textLeft = rect.left + 20;
  }
  CRect text(textLeft, rect.top + 1, rect.right, rect.bottom + 1);
  dc->DrawText(std::wstring(static_cast<const wchar_t*>(GetZoomText())), &text, DT_SINGLELINE | DT_NOPREFIX | DT_VCENTER);
}
