/*
 * Shows a live preview of an image command inside an owner-drawn button, either as the whole image
 * shrunk to fit or as a part that can be zoomed and dragged. Changes only set PREVIEW_PENDING and
 * stamp the time; a timer calls UpdatePreview, which runs the command on a copy once the changes
 * have paused. While work is pending, DrawItem paints the unfiltered source, afterwards the
 * result. PREVIEW_FIT has to be set before Init, which prepares the source according to it.
 */
#include "bitmapqorl/viewer2d/preview_bitmap_control.h"

#include "bitmapqorl/bitmaps/bitmap.h"
#include "bitmapqorl/bitmaps/layer_bitmap.h"
#include "bitmapqorl/bitmaps/pixel_bitmaps.h"
#include "bitmapqorl/commands/command_mgr.h"
#include "bitmapqorl/viewer2d/bitmap_command.h"
#include "bitmapqorl/viewer2d/bitmap_dialog.h"
#include "bitmapqorl/viewer2d/two_d_resources.h"
#include "platform/mfc/dc.h"
#include "platform/win32/gdi.h"
#include "platform/win32/window_input.h"
#include "platform/win32/window_messages.h"
#include "platform/win32/window_timers.h"
#include "qorltools/services/profile_utils.h"

IMPLEMENT_DYNCREATE(CPreviewBitmapControl, CButton)

namespace {

constexpr int kIconSize = 16;
// Distance of the icons from the right edge, and of their top edges from the middle of the
// control, above and below.
constexpr int kIconOffset = 20;
constexpr unsigned int kAllLayers = 0x0FFFFFFF;

unsigned int Now() { return static_cast<unsigned int>(LayerTickCount()); }

// The zoom icons: a plus or a minus on a light square.
void MakeIcon(NTBitmap& icon, bool plus) {
  auto* picture = new rgbBitmap(kIconSize, kIconSize);
  for (int y = 0; y < kIconSize; ++y)
    for (int x = 0; x < kIconSize; ++x) {
      const bool border = x == 0 || y == 0 || x == kIconSize - 1 || y == kIconSize - 1;
      // The bars are 2 pixels thick and 10 long, from 3 to 12, which leaves 3 free pixels on
      // either side of the 16.
      const bool bar = (y >= 7 && y <= 8 && x >= 3 && x <= 12) || (plus && x >= 7 && x <= 8 && y >= 3 && y <= 12);
      const uint8_t v = border || bar ? 0 : 240;
      picture->GetLine(y)[x] = rgbPixel{v, v, v};
    }
  icon.Attach(picture, false);
  picture->DeleteBitmap();
}

}  // namespace

CPreviewBitmapControl::CPreviewBitmapControl() = default;

CPreviewBitmapControl::~CPreviewBitmapControl() {
  // The shrunk copy is owned here. m_source belongs to the caller and must outlive its use by the
  // control.
  if (m_fittedSource != nullptr) m_fittedSource->DeleteBitmap();
}

void CPreviewBitmapControl::SetFlag(PreviewBitmapFlags flag, int on) {
  m_flags = on != 0 ? (m_flags | flag) : (m_flags & ~int(flag));
}

void CPreviewBitmapControl::Stamp() { m_lastChangeTick = Now(); }

// Does nothing without a window, so a control initialised earlier needs EnablePreview once its
// window exists. Setting the same timer id again replaces the running timer instead of adding a
// second one.
void CPreviewBitmapControl::StartTimer() {
  if (m_hWnd == nullptr) return;
  if (m_command != nullptr) m_command->GetParameters(m_parameters);
  SetTimer(PREVIEW_TIMER, PREVIEW_TIMER_PERIOD, nullptr);
  Invalidate(TRUE);
  Stamp();
}

void CPreviewBitmapControl::Init(CBitmapDlg* dialog, CBitmapCommand* command, const Bitmap* source) {
  m_dialog = dialog;
  m_command = command;
  if (dialog == nullptr || command == nullptr || source == nullptr) return;
  m_source = source;
  // The fitted copy is at least 1 x 1, even when the control is too small or has no window. If
  // copying fails, the preview is not enabled.
  if ((m_flags & PREVIEW_FIT) != 0) {
    CRect client = GetBitmapRect();
    if (m_fittedSource != nullptr) m_fittedSource->DeleteBitmap();
    m_fittedSource = source->Copy();
    if (m_fittedSource == nullptr) return;
    m_fittedSource->Resize(client.Width() > 0 ? client.Width() : 1, client.Height() > 0 ? client.Height() : 1, 1);
    m_coord.Init(this, CSize(m_fittedSource->GetWidth(), m_fittedSource->GetHeight()));
    m_sourceView.Attach(m_fittedSource, true);
  } else {
    m_coord.Init(this, CSize(source->GetWidth(), source->GetHeight()));
    // Moves the view by half the image size, for example by 400 and 300 for an image of 800 x 600,
    // so that it does not start in the top left corner.
    m_coord.Scroll(CSize(source->GetWidth() / 2, source->GetHeight() / 2));
    m_sourceView.Attach(source, true);
  }
  m_flags |= PREVIEW_ENABLED | PREVIEW_PENDING;
  StartTimer();
}

void CPreviewBitmapControl::EnablePreview(int on) {
  if (on != 0) {
    m_flags |= PREVIEW_ENABLED | PREVIEW_PENDING;
    StartTimer();
    return;
  }
  if (m_hWnd != nullptr) KillTimer(PREVIEW_TIMER);
  m_flags &= ~(PREVIEW_ENABLED | PREVIEW_PENDING);
}

// The dialog writes its current values into m_parameters, and a new preview is asked for only if
// they differ from those last rendered. A notification that changes no value therefore costs no
// filter run.
void CPreviewBitmapControl::ParametersModified() {
  if (m_dialog == nullptr) return;
  m_dialog->SaveData(m_parameters);
  if (!m_parameters.IsEqual(m_previewedParameters)) InvalidatePreview();
}

// Each call restarts the quiet time, so a slider being dragged does not run the filter until it
// rests.
void CPreviewBitmapControl::InvalidatePreview() {
  m_flags |= PREVIEW_PENDING;
  Stamp();
}

void CPreviewBitmapControl::UpdateBitmap() {
  // Repaints at once, with the source at its new position, without waiting for the filter. The
  // painting comes after PREVIEW_PENDING is set below, as Invalidate only marks the area.
  if (m_hWnd != nullptr) Invalidate(TRUE);
  InvalidatePreview();
}

void CPreviewBitmapControl::UpdatePreview() {
  if ((m_flags & PREVIEW_PENDING) == 0 || m_command == nullptr || m_source == nullptr) return;
  // Unsigned subtraction stays right when the tick count wraps: 5 minus 0xFFFFFFFB is 10.
  if (Now() - m_lastChangeTick < PREVIEW_QUIET_TIME) return;
  CXWaitCursor wait(true);
  m_flags &= ~PREVIEW_PENDING;
  const bool fit = (m_flags & PREVIEW_FIT) != 0;
  Bitmap* copy = fit ? (m_fittedSource != nullptr ? m_fittedSource->Copy() : nullptr) : m_source->Copy();
  if (copy == nullptr) return;
  if (fit) {
    // The filter works on the shrunk copy but knows the image's real size.
    m_parameters.SetUInt(PREVIEW_FULL_WIDTH, unsigned(m_source->GetWidth()));
    // These sizes stay in m_parameters and so reach m_previewedParameters too, which keeps them
    // from counting as a change in ParametersModified.
    m_parameters.SetUInt(PREVIEW_FULL_HEIGHT, unsigned(m_source->GetHeight()));
  } else {
    // Only the visible part, at the size it has on screen.
    CRect doc, client;
    m_coord.GetVisDoc(doc);
    m_coord.GetVisClient(client, FALSE);
    // Cropping comes before zooming, so only visible pixels are scaled. With 100 x 75 image pixels
    // shown on 200 x 150 screen pixels, the filter receives a 200 x 150 picture.
    if (doc.Width() > 0 && doc.Height() > 0) copy->Crop(CXRect(doc.left, doc.top, doc.right, doc.bottom), 0);
    if (client.Width() > 0 && client.Height() > 0) copy->FastZoom(client.Width(), client.Height(), 0);
  }
  CCommandMgr* manager = m_command->GetCommandMgr();
  // The lock, the replaced parameters and the previewing state are all undone below. A return
  // added in between would leave the command with the preview's settings.
  if (manager != nullptr) manager->LockUndoRedo();
  CCustomData saved;
  m_command->GetParameters(saved);
  m_command->GetCustomData() = m_parameters;
  m_command->SetPreviewing(1);
  CLayerBitmap temporary;
  temporary.AddLayer(copy);
  CLayerBitmap* output = nullptr;
  m_command->OnApplyCommand(&temporary, output);
  // A command that returns no image has worked on the temporary one in place. A separate output
  // image is deleted here after its layer is attached; the temporary is a local and must not be.
  if (output == nullptr) output = &temporary;
  if (output->GetLayersNumber(kAllLayers) >= 1) {
    m_resultView.Attach(output->GetLayer(0), true);
    if (m_hWnd != nullptr) Invalidate(FALSE);
  }
  if (output != &temporary) delete output;
  m_command->SetPreviewing(0);
  m_command->GetCustomData() = saved;
  if (manager != nullptr) manager->UnlockUndoRedo();
  m_previewedParameters = m_parameters;
  Stamp();
}

void CPreviewBitmapControl::InitControl() {
  // The handle tests make repeated calls harmless: a control created through MFC comes here from
  // PreSubclassWindow and again from WM_CREATE.
  if (m_zoomInIcon.GetHandle() == nullptr) MakeIcon(m_zoomInIcon, true);
  if (m_zoomOutIcon.GetHandle() == nullptr) MakeIcon(m_zoomOutIcon, false);
}

// A control taken over from a dialog template gets no WM_CREATE through this class, so its icons
// are made here.
void CPreviewBitmapControl::PreSubclassWindow() { InitControl(); }

CRect CPreviewBitmapControl::GetBitmapRect() const {
  CRect client;
  if (m_hWnd != nullptr) GetClientRect(&client);
  // Together these two calls take 4 pixels off each dimension and keep the origin at 0: a client
  // area of 200 x 150 gives 196 x 146.
  client.DeflateRect(2, 2);
  client.OffsetRect(-2, -2);
  return client;
}

CRect CPreviewBitmapControl::GetZoomOutRect() const {
  // The empty rectangle contains no point, so hit tests fail without a further check of the mode.
  if ((m_flags & PREVIEW_FIT) != 0 || m_hWnd == nullptr) return CRect();
  CRect client;
  GetClientRect(&client);
  // In a client area 300 wide and 200 high this icon starts at 280, 80 and the zoom-in icon at
  // 280, 120.
  const CPoint corner(client.right - kIconOffset, client.Height() / 2 - kIconOffset);
  return CRect(corner.x, corner.y, corner.x + kIconSize, corner.y + kIconSize);
}

CRect CPreviewBitmapControl::GetZoomInRect() const {
  if ((m_flags & PREVIEW_FIT) != 0 || m_hWnd == nullptr) return CRect();
  CRect client;
  GetClientRect(&client);
  const CPoint corner(client.right - kIconOffset, client.Height() / 2 + kIconOffset);
  return CRect(corner.x, corner.y, corner.x + kIconSize, corner.y + kIconSize);
}

void CPreviewBitmapControl::DrawItem(DRAWITEMSTRUCT* item) {
  if (item == nullptr) return;
  CDC* dc = CDC::FromHandle(item->hDC);
  // Needed here as well as in WM_ERASEBKGND, because UpdatePreview invalidates without erasing.
  EraseBackground(dc);
  CRect client;
  m_coord.GetVisClient(client, FALSE);
  if ((m_flags & PREVIEW_PENDING) != 0) {
    CRect doc;
    m_coord.GetVisDoc(doc);
    if (m_sourceView.GetHandle() != nullptr) m_sourceView.DrawInViewport(dc, doc, client, 0);
  } else if (m_resultView.GetHandle() != nullptr) {
    m_resultView.DrawToFit(dc, client, 3);
  }
  if ((m_flags & PREVIEW_FIT) != 0) return;
  // Drawn last, so that the icons lie on top of the picture.
  const CRect out = GetZoomOutRect(), in = GetZoomInRect();
  m_zoomOutIcon.Draw(dc, out.left, out.top, 1.0f, 0);
  m_zoomInIcon.Draw(dc, in.left, in.top, 1.0f, 0);
}

BOOL CPreviewBitmapControl::EraseBackground(CDC* dc) {
  if (dc == nullptr || m_hWnd == nullptr) return TRUE;
  const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
  if ((m_flags & PREVIEW_PENDING) != 0 && m_sourceView.GetHandle() != nullptr) {
    m_coord.EraseBackground(dc, face, 0);
  } else {
    CRect client;
    GetClientRect(&client);
    dc->FillSolidRect(&client, face);
  }
  return TRUE;
}

void CPreviewBitmapControl::OnLButtonDown(CPoint point) {
  if (GetZoomInRect().PtInRect(point)) {
    // If Zoom reports no change, the finished preview is kept and the filter does not run again.
    if (m_coord.Zoom(TRUE)) {
      Invalidate(TRUE);
      InvalidatePreview();
    }
    return;
  }
  if (GetZoomOutRect().PtInRect(point)) {
    m_coord.Zoom(FALSE);
    UpdateBitmap();
    return;
  }
  // Capture keeps the mouse messages coming when the drag leaves the control.
  SetCapture();
  m_flags |= PREVIEW_PANNING;
  m_dragPoint = point;
}

void CPreviewBitmapControl::OnMouseMove(CPoint point) {
  if ((m_flags & PREVIEW_PANNING) == 0) return;
  // Previous point minus current one: dragging from x 100 to 110 scrolls by -10, so the picture
  // follows the pointer. The drag point moves on even when nothing scrolled.
  if (m_coord.Scroll(CSize(m_dragPoint.x - point.x, m_dragPoint.y - point.y))) UpdateBitmap();
  m_dragPoint = point;
}

void CPreviewBitmapControl::EndPanning() { m_flags &= ~PREVIEW_PANNING; }

bool CPreviewBitmapControl::OnSetCursor() {
  if ((m_flags & PREVIEW_FIT) != 0) return false;
  POINT cursor{};
  ::GetCursorPos(&cursor);
  ScreenToClient(&cursor);
  const CPoint point(cursor.x, cursor.y);
  // The move cursor is the default, and the icons replace it. If the module has no such cursor, a
  // system one is used.
  unsigned int id = IDC_2D_MOVE_CURSOR;
  LPCWSTR fallback = IDC_SIZEALL;
  if (GetZoomInRect().PtInRect(point)) id = IDC_2D_ZOOM_IN_CURSOR, fallback = IDC_ARROW;
  if (GetZoomOutRect().PtInRect(point)) id = IDC_2D_ZOOM_OUT_CURSOR, fallback = IDC_ARROW;
  HCURSOR cursorHandle = ::LoadCursorW(Viewer2DResourceModule(), MAKEINTRESOURCEW(WORD(id)));
  ::SetCursor(cursorHandle != nullptr ? cursorHandle : ::LoadCursorW(nullptr, fallback));
  return true;
}

LRESULT CPreviewBitmapControl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  const bool fit = (m_flags & PREVIEW_FIT) != 0;
  // The casts to short keep the sign. Under capture, a pointer 5 pixels left of the control
  // arrives as 65531 and has to become -5. Only the mouse messages use this point.
  const CPoint point(short(LOWORD(lParam)), short(HIWORD(lParam)));
  switch (message) {
    case WM_CREATE: {
      const LRESULT result = CButton::WindowProc(message, wParam, lParam);
      InitControl();
      return result;
    }
    case WM_TIMER:
      if (wParam == PREVIEW_TIMER) {
        UpdatePreview();
        return 0;
      }
      break;
    case WM_ERASEBKGND: {
      CDC* dc = CDC::FromHandle(HDC(wParam));
      return EraseBackground(dc);
    }
    case WM_LBUTTONDOWN:
    // Windows can report the second of two quick presses as a double click; treating it as a press
    // lets fast clicks on a zoom icon all count.
    case WM_LBUTTONDBLCLK:
      if (fit) break;
      OnLButtonDown(point);
      return 0;
    case WM_MOUSEMOVE:
      if (fit || (m_flags & PREVIEW_PANNING) == 0) break;
      OnMouseMove(point);
      return 0;
    case WM_LBUTTONUP:
      if ((m_flags & PREVIEW_PANNING) == 0) break;
      EndPanning();
      ::ReleaseCapture();
      return 0;
    // Ends the drag also when another window takes the capture. After a normal button release,
    // ReleaseCapture leads here a second time, which changes nothing.
    case WM_CAPTURECHANGED:
      EndPanning();
      break;
    case WM_SETCURSOR:
      if (OnSetCursor()) return TRUE;
      break;
    default:
      break;
  }
  return CButton::WindowProc(message, wParam, lParam);
}
