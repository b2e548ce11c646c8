// The "Image Settings" page of the print setup sheet: the print size with
// an optional proportion lock, the position on the paper, full-page and
// real-size buttons, paper rotation, the resolutions involved, and what to
// do each time the print command opens.
#pragma once

#include "bitmapqorl/print/bitmap_print.h"
#include "bitmapqorl/print/print_setup_sheet.h"
#include "qorltools/controls/position_button.h"
#include "qorltools/framework/separator_ctrl.h"

class CPrintBitmapPage : public CPrintPropertyPage {
 public:
  CPrintBitmapPage(CLayerBitmap* image, CPrintBitmapHandler* handler, CWnd* parent);

  void PreInitData(CCustomData& bag) override;
  void OnUnitChanged(_UNIT_MODE unit) override;
  void OnPaperSizeChange(CFSize paperSizeMm, bool fromOrientation) override;
  void OnMarginsChanged() override;

  void AdjustDocSize();
  void OnPrintBitmapFullSize() { AdjustDocSize(); }
  bool OnPrintBitmapRealSize(bool checkOnly);
  bool DoAutoMode(bool fromOrientation);
  void OnPrintBitmapPosition();
  void AdjustMargins();
  void UpdateBitmapSize();

  unsigned GetOpenAction() const { return m_action; }
  int GetKeepProportions() const { return m_keep; }
  CFSize GetPrintSizeValues() const { return CFSize(m_width, m_height); }
  const CXTString<wchar_t>& GetInformation() const { return m_information; }

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  void InitData(CCustomData& bag) override;
  void SaveData(CCustomData& bag) override;
  void ExchangeData() override;
  int VerifyData(unsigned id, unsigned code) override;

  CSeparatorCtrl m_dimensions;
  CPositionButton m_position;
  CXTString<wchar_t> m_information;
  unsigned m_action = 1;
  float m_width = 0, m_height = 0;
  int m_keep = 1;
  int m_imageWidth = 0, m_imageHeight = 0;
  CLayerBitmap* m_image;
  CXTString<wchar_t> m_dimensionsCaption;
  CPrintBitmapHandler* m_bitmapHandler;
};
