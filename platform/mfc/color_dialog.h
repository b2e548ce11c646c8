// The colour dialog of the application framework over the window layer's
// (platform/win32/colour_dialog.h): the record, the initial colour and the
// application's custom colours, which every dialog of the process shares
// and keeps.
#pragma once

#include "platform/win32/colour_dialog.h"

class CWnd;

class CColorDialog {
 public:
  // CC_RGBINIT is added to the flags; the owner is the parent's window.
  explicit CColorDialog(COLORREF initial = 0, DWORD flags = 0, CWnd* parent = nullptr);
  virtual ~CColorDialog() = default;

  // IDOK with the chosen colour, IDCANCEL otherwise.
  virtual INT_PTR DoModal();
  COLORREF GetColor() const { return m_cc.rgbResult; }
  void SetCurrentColor(COLORREF color);

  CHOOSECOLORW m_cc;
  // The custom colours of the application's colour dialogs.
  static COLORREF c_CustColors[kCustomColourCount];
};
