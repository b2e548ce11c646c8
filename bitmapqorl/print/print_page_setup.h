// The "Printer Settings" page of the print setup sheet: printer and paper,
// the driver's dialog, the pages to print, copies, two-sided printing, the
// first page number, margins with their unit, and orientation.
#pragma once

#include "bitmapqorl/print/print_setup_sheet.h"

class CPrintPageSetup : public CPrintPropertyPage {
 public:
  explicit CPrintPageSetup(CPrintGenericHandler* handler);
  // The same page on another template of the resources.
  CPrintPageSetup(CPrintGenericHandler* handler, unsigned templateId);

  void UpdateMarginsFromPrinter(CPrintGenericHandler* handler);

  void PreInitData(CCustomData& bag) override;
  void OnUnitChanged(_UNIT_MODE unit) override;
  void OnPageNumberChange(int pages) override;
  void OnPaperSizeChange(CFSize paperSizeMm, bool fromOrientation) override;

  // The page's values, as the controls last gave them.
  int GetCopiesValue() const { return m_copies; }
  CFRect GetMarginValues() const { return CFRect(m_left, m_top, m_right, m_bottom); }
  unsigned GetRangeFrom() const { return m_rangeFrom; }
  unsigned GetRangeTo() const { return m_rangeTo; }

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  void ExchangeData() override;
  void InitData(CCustomData& bag) override;
  void SaveData(CCustomData& bag) override;
  int VerifyData(unsigned id, unsigned code) override;

  void AdjustMargins();
  void CheckPrintedPageRange(unsigned id);
  void EnableTwoSidedControls();
  CFRect GetPrintableMargins();
  void SetMargins(unsigned id);
  void UpdateDialogFromPrinter();
  void UpdatePapersForms();
  void UpdatePrinter();
  void UpdatePrinterFromDialog();
  void FocusSheet();

  CComboBox m_paperList;
  CComboBox m_printerList;
  int m_copies = 1;
  float m_bottom = 0, m_left = 0, m_right = 0, m_top = 0;
  unsigned m_orientation = 0;
  unsigned m_firstPage = 1;
  unsigned m_pagesMode = 0;
  unsigned m_rangeFrom = 1, m_rangeTo = 1;
  unsigned m_twoSideMode = 0;
  int m_twoSided = 0;
  int m_mirror = 0;
  int m_firstPageEnabled = 0;
  int m_firstInit = 1;
  CXTString<wchar_t> m_marginsCaption;
};
