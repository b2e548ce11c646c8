// CPreviewBitmapControl: the owner-drawn preview inside an image command's
// dialog. It shows the visible part of the image (or, in fit mode, the
// whole image shrunk to the control), lets the user zoom with its two
// icons and pan by dragging, and a moment after the last change of the
// dialog's values, zoom or pan it computes the command's result on that
// part alone, at screen size, and shows it.
#pragma once

#include "bitmapqorl/bitmaps/windows_bitmap.h"
#include "platform/mfc/control_classes.h"
#include "qorltools/files/custom_data.h"
#include "qorltools/framework/qorl_coord.h"

class Bitmap;
class CBitmapCommand;
class CBitmapDlg;

enum PreviewBitmapFlags : int {
  PREVIEW_FIT = 0x1,        // the whole image scaled to the control, no zoom or pan
  PREVIEW_PANNING = 0x1000,
  PREVIEW_ENABLED = 0x2000,
  PREVIEW_PENDING = 0x4000,
};

// The timer of the computation, its period and the quiet time after a
// change.
inline constexpr UINT_PTR PREVIEW_TIMER = 100;
inline constexpr UINT PREVIEW_TIMER_PERIOD = 500;
inline constexpr unsigned int PREVIEW_QUIET_TIME = 1200;
// Keys the control adds to the parameters in fit mode: the full image's
// width and height.
inline constexpr unsigned int PREVIEW_FULL_WIDTH = FCC("PWWH");
inline constexpr unsigned int PREVIEW_FULL_HEIGHT = FCC("PWHG");

class CPreviewBitmapControl : public CButton {
  DECLARE_DYNCREATE(CPreviewBitmapControl)
 public:
  CPreviewBitmapControl();
  ~CPreviewBitmapControl() override;

  void SetFlag(PreviewBitmapFlags flag, int on);
  int GetFlags() const { return m_flags; }
  void Init(CBitmapDlg* dialog, CBitmapCommand* command, const Bitmap* source);
  void EnablePreview(int on);
  // The dialog's values into the parameters; pending when they differ
  // from the ones last previewed.
  void ParametersModified();
  void InvalidatePreview();
  void UpdateBitmap();
  // The timer step: the preview once the quiet time has passed.
  void UpdatePreview();
  void InitControl();

  CRect GetBitmapRect() const;
  CRect GetZoomInRect() const;
  CRect GetZoomOutRect() const;
  const CQorlCoord& GetCoord() const { return m_coord; }
  const NTBitmap& GetResultView() const { return m_resultView; }
  const CCustomData& GetParameters() const { return m_parameters; }

  void DrawItem(DRAWITEMSTRUCT* item) override;
  void PreSubclassWindow() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void Stamp();
  void StartTimer();
  BOOL EraseBackground(CDC* dc);
  void OnLButtonDown(CPoint point);
  void OnMouseMove(CPoint point);
  void EndPanning();
  bool OnSetCursor();

  CQorlCoord m_coord;
  NTBitmap m_zoomInIcon;
  NTBitmap m_zoomOutIcon;
  CBitmapDlg* m_dialog = nullptr;
  CBitmapCommand* m_command = nullptr;
  CCustomData m_parameters;
  CCustomData m_previewedParameters;
  NTBitmap m_sourceView;
  NTBitmap m_resultView;
  const Bitmap* m_source = nullptr;
  Bitmap* m_fittedSource = nullptr;
  CPoint m_dragPoint{0, 0};
  int m_flags = 0;
  unsigned int m_lastChangeTick = 0;
};
