// C2DParamDlg: the settings dialog most image filters share: up to four
// numeric parameters, each with a slider, an edit box and a unit, up to two
// check boxes, up to two colours with a swatch and an eyedropper, a help
// line and a preview of the result on a part of the image. The command
// configures it before it is created; the controls it does not use are
// hidden and the dialog closes up around the rest. The values travel in the
// command's parameter record under 'PAR1' to 'PAR4', 'CHK1', 'CHK2',
// 'COL1' and 'COL2'.
#pragma once

#include "bitmapqorl/bitmaps/custom_button.h"
#include "bitmapqorl/viewer2d/bitmap_dialog.h"
#include "bitmapqorl/viewer2d/preview_bitmap_control.h"
#include "qorltools/runtime/xstring.h"

class CLayerBitmap;

// dialogFlags: which parts are used.
inline constexpr unsigned int PARAMDLG_NO_PREVIEW = 0x1;
inline constexpr unsigned int PARAMDLG_SLIDER1 = 0x2;   // 2 << i for slider i
inline constexpr unsigned int PARAMDLG_CHECK1 = 0x20;   // 32 << i for check box i
inline constexpr unsigned int PARAMDLG_COLOR1 = 0x80;   // 128 << i for colour i
inline constexpr unsigned int PARAMDLG_HELP = 0x200;
// Value flags of a slider: its kind, then its unit.
inline constexpr unsigned int PARAM_FLOAT = 0x1;
inline constexpr unsigned int PARAM_INT = 0x2;
inline constexpr unsigned int PARAM_PERCENT = 0x100;
inline constexpr unsigned int PARAM_DEGREES = 0x200;
inline constexpr unsigned int PARAM_PIXELS = 0x400;

class C2DParamDlg : public CBitmapDlg {
 public:
  C2DParamDlg(CBitmapCommand* command, CLayerBitmap* bitmap);

  // Indices count from 1.
  void InitParamInfo(unsigned int index, unsigned int flags, double minimum, double maximum, double defaultValue,
                     unsigned int labelId, int decimals);
  void InitCheck(unsigned int index, int value, unsigned int labelId);
  void InitColor(unsigned int index, unsigned long color, unsigned int labelId);
  void SetHelp(const CXTString<wchar_t>& text);
  void DisablePreviewControl() { m_dialogFlags |= PARAMDLG_NO_PREVIEW; }
  // Replaces the flags and lays the dialog out again.
  void EnableControls(unsigned int flags);
  unsigned int GetDialogFlags() const { return m_dialogFlags; }

  double GetValue(unsigned int index) const { return m_value[index - 1]; }
  int GetCheck(unsigned int index) const { return m_checkValues[index - 1]; }
  unsigned long GetColor(unsigned int index) const { return m_colors[index - 1]; }
  CPreviewBitmapControl& GetPreview() { return m_preview; }

  BOOL OnInitDialog() override;
  void InitData(CCustomData& record) override;
  void SaveData(CCustomData& record) override;
  void ExchangeData() override;
  int VerifyData(unsigned int controlId, unsigned int notification) override;
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

  // Paints the swatch button with the colour; 1.
  static int ColorCallback(unsigned long& color, void* button);

 protected:
  void InitParamData(unsigned int i, CCustomData& record);
  void SaveParamData(unsigned int i, CCustomData& record) const;
  // The value from the slider's position, and the position from the value.
  void GetSliderPos(unsigned int i);
  void SetSliderPos(unsigned int i);
  void InitSlider(unsigned int i);
  void InitControls();
  static void UpdateValue(unsigned int flags, CXTString<wchar_t>& unit);
  void OnColorPicker(unsigned int i);
  void OnColorSelector(unsigned int i);

 private:
  bool SliderUsed(unsigned int i) const { return (m_dialogFlags & (PARAMDLG_SLIDER1 << i)) != 0; }
  bool CheckUsed(unsigned int i) const { return (m_dialogFlags & (PARAMDLG_CHECK1 << i)) != 0; }
  bool ColorUsed(unsigned int i) const { return (m_dialogFlags & (PARAMDLG_COLOR1 << i)) != 0; }
  double Scale(unsigned int i) const;

  CPreviewBitmapControl m_preview;
  CXTString<wchar_t> m_sliderLabels[4];
  CXTString<wchar_t> m_sliderUnits[4];
  int m_checkValues[2] = {0, 0};
  CXTString<wchar_t> m_checkLabels[2];
  CXTString<wchar_t> m_helpText;
  CXTString<wchar_t> m_colorLabels[2];
  CCustomButton m_pickerButtons[2];
  CCustomButton m_colorButtons[2];
  unsigned long m_colors[2] = {0, 0};
  unsigned int m_dialogFlags = 0;
  unsigned int m_valueFlags[4] = {0, 0, 0, 0};
  int m_decimals[4] = {1, 1, 1, 1};
  double m_minimum[4] = {0, 0, 0, 0};
  double m_maximum[4] = {100, 100, 100, 100};
  double m_default[4] = {0, 0, 0, 0};
  double m_value[4] = {1, 1, 1, 1};
};
