// The palette settings of the writers of palette formats: how the palette
// is built ('MODE': 0 exact, adaptive otherwise; 1 exact, no conversion
// otherwise; 2 adaptive), how many colours ('CONB', 2 to 256) and whether
// to dither ('DITH'), kept in the host dialog's record.
//
// CCommonConvertIndexDlg puts the three settings on the controls of any
// host dialog (7105 mode, 7083 colour depth, 7089 colour count, 7096/7097
// dithering, 7086 information line); CConvertIndexedDlg is the modal
// dialog "Indexed Color" built on it.
#pragma once

#include "platform/mfc/control_classes.h"
#include "qorltools/controls/custom_combo_box.h"
#include "qorltools/framework/default_dialog.h"

class CLayerBitmap;

class CCommonConvertIndexDlg {
 public:
  static constexpr unsigned int kMaxColors = 256;

  // The host's controls, its colour-depth and mode combo boxes, and the
  // image being saved (null: none); with macroMode the information line
  // says so. An image with a layer of more than 256 colours cannot keep an
  // exact palette: the mode "Exact palette, no conversion otherwise" is
  // greyed, and the mode combo box does not take it.
  void Init(CDefaultDlg* host, CLayerBitmap* image, CComboBox* depthCombo, CCustomComboBox* modeCombo, int macroMode);
  // A stored mode 1 opens as mode 0.
  void InitData(const CCustomData& data);
  void SaveData(CCustomData& data) const;
  void ExchangeData();
  // 0 when the dialog's values are not valid.
  int VerifyData(unsigned int control, unsigned int notification);
  // Selects the depth item of the colour count: log2(n) - 1 for a power
  // of two, "Other" for any other count.
  void UpdateBitPerPixel();

  // The flags of indexedBitmap::Create for the settings.
  unsigned int GetCreateFlags() const;
  unsigned int m_mode = 0;
  unsigned int m_colors = kMaxColors;
  unsigned int m_dither = 0;
  bool HasTooManyColors() const { return m_tooMany; }

 private:
  CDefaultDlg* m_host = nullptr;
  CLayerBitmap* m_image = nullptr;
  CComboBox* m_depthCombo = nullptr;
  CCustomComboBox* m_modeCombo = nullptr;
  bool m_tooMany = false;
  int m_macroMode = 0;
  unsigned int m_lastMode = 0;
};

class CConvertIndexedDlg : public CQorlDialog {
 public:
  CConvertIndexedDlg(CLayerBitmap* image, CCustomData* data, CWnd* parent);
  ~CConvertIndexedDlg() override;

  BOOL OnInitDialog() override;
  void InitData(CCustomData& data) override;
  void SaveData(CCustomData& data) override;
  void ExchangeData() override;
  int VerifyData(unsigned int id, unsigned int notification) override;

  const CCommonConvertIndexDlg& GetSettings() const { return m_common; }

 private:
  CLayerBitmap* m_image;
  CCustomComboBox m_modeCombo;
  CComboBox m_depthCombo;
  CCommonConvertIndexDlg m_common;
};
