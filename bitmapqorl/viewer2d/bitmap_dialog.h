// CBitmapDlg: the dialog base of image commands, with a live preview of
// the command in the viewer. Each change of the parameters restarts a
// quiet time; when it has passed the command previews once, so a burst of
// changes gives one preview at least the delay after the last one.
#pragma once

#include "bitmapqorl/commands/command_dialog.h"
#include "qorltools/files/custom_data.h"

class CBitmapCommand;
class CLayerBitmap;
class C2DFrameViewer;

// The dialog's timer of the viewer preview.
inline constexpr UINT_PTR BITMAPDLG_PREVIEW_TIMER = 784;
inline constexpr unsigned int BITMAPDLG_DEFAULT_DELAY = 1000;
inline constexpr unsigned int BITMAPDLG_MIN_DELAY = 100;
// Flag bits.
inline constexpr unsigned int BITMAPDLG_PREVIEW = 0x1;
inline constexpr unsigned int BITMAPDLG_CONTROLS_FOUND = 0x2;  // the preview controls were looked up
inline constexpr unsigned int BITMAPDLG_HAS_CONTROLS = 0x4;    // the dialog holds a preview control
inline constexpr unsigned int BITMAPDLG_PENDING = 0x100;

class CBitmapDlg : public CCommandDlg {
  DECLARE_DYNAMIC(CBitmapDlg)
 public:
  CBitmapDlg(unsigned int dialogId, CBitmapCommand* command, CLayerBitmap* bitmap);

  // Starts (with a quiet time of delay, at least 100 ms) or stops the
  // viewer preview.
  void EnablePreview(int on, unsigned int delay = BITMAPDLG_DEFAULT_DELAY);
  // The preview is to be computed again once the quiet time has passed.
  void InvalidatePreview();
  unsigned int GetPreviewFlags() const { return m_flags; }
  unsigned int GetPreviewDelay() const { return m_previewDelay; }

  BOOL OnInitDialog() override;
  // Writes the values into the controls, then marks the previews pending
  // when the values changed.
  void SetDataToDialog() override;
  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  void OnApplyCommand() override;
  void OnDialogExit(bool applied) override;

 protected:
  // The controls were changed: their values saved, and a preview pending
  // when they differ from the previewed ones.
  void ParametersModified();
  // One step of the preview timer.
  void UpdatePreview();
  // The viewer preview and every visible preview control, on or off.
  void EnablePreviews(int on, unsigned int delay);
  // Once: initialises the visible preview controls on the image.
  void CheckPreviewControl();

 private:
  void StartTimer();
  template <typename F>
  void ForEachPreviewControl(F action);

  CCustomData m_parameters;
  CCustomData m_previewedParameters;
  unsigned int m_flags = 0;
  unsigned int m_previewDelay = BITMAPDLG_DEFAULT_DELAY;
  unsigned int m_lastChangeTick = 0;
  CLayerBitmap* m_inputBitmap;
  CBitmapCommand* m_bitmapCommand;
  C2DFrameViewer* m_viewer;
};
