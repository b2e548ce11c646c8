// The "Print setup" sheet: the caller's pages and the printer settings page
// beside a live preview of the printed page, with zoom, page stepping, a
// unit chooser and a switch that shows what will be cut off.
#pragma once

#include "bitmapqorl/bitmaps/custom_button.h"
#include "bitmapqorl/print/print_handler.h"
#include "platform/mfc/control_classes.h"
#include "qorltools/framework/custom_property_sheet.h"

class CGenericPrintSetupSheet;
class CPrintPageSetup;

// A page of the print setup sheet: it edits the handler and hears of the
// unit, the page count, the paper and the margins changing.
class CPrintPropertyPage : public CCustomPropertyPage {
 public:
  // A page on a template of the print resources (its caption is the
  // template's) or, with a null template, on templateId of the resources.
  CPrintPropertyPage(CPrintGenericHandler* handler, const DialogTemplate* dialog, unsigned templateId = 0);

  // Also binds the page's data to the handler's settings.
  void SetPropertySheet(CCustomPropertySheet* sheet) override;
  void PreInitData(CCustomData&) override {}
  virtual void OnUnitChanged(_UNIT_MODE) {}
  virtual void OnPageNumberChange(int) {}
  virtual void OnPaperSizeChange(CFSize, bool) {}
  virtual void OnMarginsChanged() {}

  _UNIT_MODE GetCurrentUnit() const { return m_handler->GetCurrentUnit(); }
  static CXTString<wchar_t> GetUnitText(_UNIT_MODE unit, int abbreviation) {
    return CPrintGenericHandler::GetUnitText(unit, abbreviation);
  }
  CPrintGenericHandler* GetHandler() const { return m_handler; }
  CGenericPrintSetupSheet* GetPrintSheet() const { return m_sheet; }

  // The values go to the controls without the controls' change notices
  // coming back as edits of the user.
  void SetDataToDialog() override;

 protected:
  bool Refreshing() const { return m_refreshing != 0; }

  CPrintGenericHandler* m_handler;
  int m_refreshing = 0;
  CGenericPrintSetupSheet* m_sheet = nullptr;
};

// The owner-drawn preview: the page at a zoom relative to its physical size
// on the screen, scrolled with both bars or by dragging.
class CPrintPreviewButton : public CButton {
 public:
  CPrintPreviewButton() = default;

  void SetHandler(CPrintGenericHandler* handler) { m_handler = handler; }
  void ZoomFit();
  // Both refuse (false) beyond their limits; point in client coordinates.
  bool ZoomIn(CPoint point);
  bool ZoomOut(CPoint point);
  // In for a positive delta; point in screen coordinates.
  void WheelZoom(int delta, CPoint screenPoint);
  int GetNumerator() const { return m_numerator; }
  int GetDenominator() const { return m_denominator; }
  // The page's size on the screen at a zoom.
  CSize PageSize(int numerator, int denominator);
  // The view (the client less the edge) and the page inside it.
  CRect ViewRect() const;
  CRect PageRect();
  // The fraction of the actual size at which the page fits the view.
  double FitFraction();

  void DrawItem(DRAWITEMSTRUCT* item) override;
  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 protected:
  // Shows or hides the bars for the page at the current zoom, the view
  // centred on anchor (fractions of the page); true when the set of shown
  // bars changed.
  bool UpdateScrollBars(double anchorX, double anchorY);
  void Scroll(int bar, UINT code, int thumb);
  bool BarShown(int bar) const;
  CPoint Anchor(CPoint point);

  static constexpr unsigned kDragging = 0x2;
  unsigned m_state = 0;
  CPoint m_last{0, 0};
  CPrintGenericHandler* m_handler = nullptr;
  int m_numerator = 1, m_denominator = 1;
  bool m_shownH = false, m_shownV = false;
};

class CGenericPrintSetupSheet : public CCustomPropertySheet {
 public:
  CGenericPrintSetupSheet(unsigned flags, CPrintGenericHandler* handler, CWnd* parent);
  ~CGenericPrintSetupSheet() override;

  INT_PTR DoModal() override;
  _PRINT_RESULT DoPrint(int silent);
  void SetSetupPage(CPrintPageSetup* page) { m_setupPage = page; }
  CPrintPageSetup* GetSetupPage() const { return m_setupPage; }
  _UNIT_MODE GetCurrentUnit() const { return m_handler->GetCurrentUnit(); }
  int IsFlagSet(_PRINT_PAGE_FLAGS flag) const { return m_handler->IsFlagSet(flag); }
  void SetCurrentUnit(_UNIT_MODE unit);
  void LoadPrefs();
  void SavePrefs();
  void SetClipMode(int show);
  int GetClipMode() const;

  // Notifications of the pages and the handler.
  void PaperSizeChange(bool fromOrientation);
  void MarginsChanged();
  void PageNumberChange();
  void UpdatePreview();

  // The sheet's own controls.
  void OnUserChangePage();
  void OnUserChangeUnit();
  void OnUserShowClipArea();
  void OnUserZoomIn();
  void OnUserZoomOut();
  void OnUserZoomFit();

  void InitPagesFromData(CCustomData& record) override;
  int SaveDataFromPages(CCustomData& record) override;
  bool OnApplyOrOK(bool isOK) override;
  void CreateCustomButtons() override;

  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  BOOL PreTranslateMessage(MSG* msg) override;

  CPrintPreviewButton& GetPreview() { return m_preview; }
  CCustomData& GetSheetSettings() { return m_settings; }
  CPrintGenericHandler* GetHandler() const { return m_handler; }

 protected:
  // Each page whose window exists.
  template <class F>
  void ForEachShownPage(F f);
  // The spin's step from the preview page by delta.
  void StepPage(int delta);
  void LayOutPreview();
  int PageInEdit() const;

  CCustomData m_settings;
  CRect m_previewRect{0, 0, 0, 0};
  CPrintPreviewButton m_preview;
  CCustomButton m_zoomIn, m_zoomOut, m_clipArea, m_zoomFit;
  CStatic m_pageLabel;
  CEdit m_pageNumber;
  CSpinButtonCtrl m_pageSpin;
  CComboBox m_unit;
  CWnd* m_owner = nullptr;
  CPrintPageSetup* m_setupPage = nullptr;
  bool m_ownsSetupPage = false;
  bool m_initialised = false;
  int m_lastPageCount = 0;
  CPrintGenericHandler* m_handler;
  CBitmap m_pictures[3];
};
