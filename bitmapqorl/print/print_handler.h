// One print job: the printer with its driver settings, paper, margins and
// unit, the pages to print with the two-sided options, and the drawing of a
// page. A document type prints by deriving from CPrintGenericHandler.
#pragma once

#include <cstdint>

#include "platform/mfc/dc.h"
#include "platform/mfc/preview_dc.h"
#include "platform/win32/clipboard.h"
#include "platform/win32/winspool.h"
#include "qorltools/files/custom_data.h"
#include "qorltools/framework/progress_windows.h"
#include "qorltools/runtime/geometry_values.h"
#include "qorltools/runtime/xarray.h"
#include "qorltools/runtime/string_utils.h"
#include "qorltools/runtime/xstring.h"

class CWnd;
using CStringArray = CCustomData::CStringArray;
using CWordArray = CXArray<unsigned short, unsigned short>;

enum _PRINT_RESULT : int32_t {
  PRINT_RESULT_FAILED = 0,
  PRINT_RESULT_DONE = 1,
  PRINT_RESULT_STOPPED = 2,
};

enum _PRINT_PRINTED_PAGE_MODE : int32_t {
  PRINT_PAGES_ALL = 1,
  PRINT_PAGES_CURRENT = 2,
  PRINT_PAGES_RANGE = 3,
  PRINT_PAGES_SELECTION = 4,
};

enum _PRINT_TWOSIDE_MODE : int32_t {
  PRINT_TWOSIDE_ODD_THEN_EVEN = 0,
  PRINT_TWOSIDE_ODD = 1,
  PRINT_TWOSIDE_EVEN = 2,
};

enum _PRINT_PAGE_FLAGS : int32_t {
  PRINT_PAGE_OWN_SETUP_PAGE = 0x0001,
  PRINT_PAGE_NO_SELECTION = 0x0002,
  PRINT_PAGE_NO_PREVIEW = 0x0004,
  PRINT_PAGE_HIDE_OVERFLOW = 0x0008,
  PRINT_PAGE_HIDE_CLIP_AREA = 0x0010,
  PRINT_PAGE_NO_APPLY = 0x0020,
  PRINT_PAGE_MULTI_PAGE = 0x0040,
  PRINT_PAGE_DEVMODE_CHANGED = 0x1000,
  PRINT_PAGE_PRINTING = 0x2000,
  PRINT_PAGE_NO_PREVIEW_DRAWING = 0x4000,
};

// Page drawing flags, the third argument of Print.
inline constexpr int kPrintDrawPreview = 0x0001;
inline constexpr int kPrintDrawPrinter = 0x0002;
inline constexpr int kPrintDrawWhitePaper = 0x0100;
inline constexpr int kPrintDrawMarginLines = 0x0200;
inline constexpr int kPrintDrawClipArea = 0x0400;
inline constexpr int kPrintDrawOverflow = 0x0800;

// The preview of the print setup sheet: the page drawn for the printer,
// shown on the screen. The visibility tests answer for the screen, where
// the shown part of the page is.
class CCustomPreviewDC : public CPreviewDC {
 public:
  BOOL RestoreDC(int saved);
  BOOL PtVisible(int x, int y) const;
  BOOL RectVisible(const RECT* rect) const;
  // The attribute DC's font after the last RestoreDC.
  HGDIOBJ GetPrinterFont() const { return m_printerFont; }

 private:
  HGDIOBJ m_printerFont = nullptr;
};

class CPrintGenericHandler {
 public:
  CPrintGenericHandler();
  CPrintGenericHandler(const CPrintGenericHandler&) = delete;
  CPrintGenericHandler& operator=(const CPrintGenericHandler&) = delete;
  virtual ~CPrintGenericHandler();

  virtual CXTString<wchar_t> GetDocumentName();
  virtual unsigned GetHandlerClass();
  virtual int GetPageNbr();
  virtual int GetPageNbrToPrint(int halve);
  virtual void GetSelectionPageRange(int& first, int& last);
  virtual void OnInit() {}
  virtual void OnPrintedPageModeChange(_PRINT_PRINTED_PAGE_MODE) {}
  // Draws page in paper coordinates of printer pixels; 0 stops the job.
  virtual int Print(CDC& dc, int page, int drawFlags, CPrintStatus* status);

  void Init(int flags);
  static int GetDefaultPrinterW(CXTString<wchar_t>& name);
  static int IsPrintPossible();

  // Printer and driver settings.
  int GetPrinterNames(CStringArray& names, int& current);
  void SetPrinterName(const CXTString<wchar_t>& name);
  CXTString<wchar_t> GetPrinterName() const { return m_printerName; }
  HANDLE GetPrinterHandle() const { return m_printer; }
  int IsValidPrinter() const { return m_printer != nullptr && m_devMode != nullptr; }
  CXTString<wchar_t> GetDriverName();
  CXTString<wchar_t> GetPrinterPort();
  DEVMODEW* LockDevMode();
  void UnlockDevMode(int apply);
  int GetDevModeSize();
  int CopyDevMode(const DEVMODEW* devmode, int size);
  int DisplayPrinterSetting(CWnd* parent);
  int GetCopies();
  void SetCopies(int copies);
  int GetOrientation();
  bool SetOrientation(int portrait);
  unsigned short GetFormID();
  void SetFormID(unsigned short id, int validate);
  int GetPaperForms(CStringArray& names, CWordArray& ids, int& current);
  int DriverSupportTwoSidedMode();
  int DriverSelectTwoSidedMode();

  // Device context.
  int InitDC();
  int IsValidDC();
  HDC GetPrinterDC();
  void ReleaseDC();

  // Geometry and units.
  CFSize GetPaperSize(_UNIT_MODE unit);
  CFSize GetPrintablePaperSize(_UNIT_MODE unit);
  CFRect GetPrintableArea(_UNIT_MODE unit);
  CFSize GetPrinterResolution(_UNIT_MODE unit);
  CFRect GetMargins(_UNIT_MODE unit, unsigned page);
  bool SetMargins(_UNIT_MODE unit, const CFRect& margins);
  CFRect GetDocumentArea(_UNIT_MODE unit, unsigned page);
  CFSize GetDocumentSize(_UNIT_MODE unit);
  CFRect ConvertUnits(_UNIT_MODE from, _UNIT_MODE to, const CFRect& value);
  CFSize ConvertUnits(_UNIT_MODE from, _UNIT_MODE to, const CFSize& value);
  _UNIT_MODE GetCurrentUnit() const { return m_unit; }
  void SetCurrentUnit(_UNIT_MODE unit);
  static CXTString<wchar_t> GetUnitText(_UNIT_MODE unit, int abbreviation);

  // Pages and options.
  _PRINT_PRINTED_PAGE_MODE GetPrintedPageMode() const { return m_pageMode; }
  void SetPrintedPageMode(_PRINT_PRINTED_PAGE_MODE mode);
  void GetPrintedPageRange(int& first, int& last);
  void SetPrintedPageRange(int from, int to) { m_rangeFrom = from, m_rangeTo = to; }
  int GetPreviewPageNbr() const { return m_previewPage; }
  void SetPreviewPageNbr(int page) { m_previewPage = page; }
  void EnableTwoSide(int on) { m_twoSided = on; }
  int IsTwoSideEnabled(int check);
  _PRINT_TWOSIDE_MODE GetTwoSideMode() const { return m_twoSideMode; }
  void SetTwoSideMode(_PRINT_TWOSIDE_MODE mode) { m_twoSideMode = mode; }
  void EnableMirrorMargins(int on) { m_mirror = on; }
  int IsMirrorMarginsEnabled(int check);
  void EnableUserFirstPageNbr(int on) { m_firstPageEnabled = on; }
  int IsUserFirstPageNbrEnabled() const { return m_firstPageEnabled; }
  void SetUserFirstPageNbr(int number) { m_userFirstPage = number; }
  int GetUserFirstPageNbr() const;
  void SetFlag(_PRINT_PAGE_FLAGS flag, int on);
  int IsFlagSet(_PRINT_PAGE_FLAGS flag) const { return (m_flags & flag) == flag; }
  CCustomData& GetCustomData() { return m_settings; }
  int LoadFromPrefs();
  int SaveToPrefs();
  static void CleanContextualData(CCustomData& data);

  // Printing.
  _PRINT_RESULT DoPrint(CWnd* parent, int silent);
  _PRINT_RESULT PrintPage(CDC& dc, int page, CPrintStatus* status, int silent);
  int StartDocW(CDC& dc, int silent);
  int EndDoc(CDC& dc, int silent);
  bool IsPrinting() const { return (m_flags & PRINT_PAGE_PRINTING) != 0; }

  // Preview.
  CCustomPreviewDC& GetPreviewDC() { return m_previewDC; }
  // Sets the preview DC up to draw into out: the page rectangle lies in
  // the client rectangle, moved by scroll (the negated scroll positions).
  void SetPreviewDC(HDC out, const CRect& client, const CFRect& page, const CPoint& scroll, int intersect);
  // Shows the page drawn onto the output and restores both DCs.
  void ReleasePreviewDC();

 protected:
  void Init();
  void InitPrinter();
  void ReleasePrinter();
  void* GetPrintInfoLevel(int level);
  void AdjustMargins();
  void ShowLastError(DWORD error, int silent);
  // Hand-fed two-sided printing applies to this job.
  bool HandFedTwoSided();
  bool DriverDuplex();
  // Opens the named printer and takes its driver settings; false (with
  // everything released) when either fails.
  bool OpenAndQuery();
  // The message that no printer is connected, unless printing silently.
  virtual void ReportNoPrinter();
  // Message 7414 between the odd and the even pages.
  virtual void PromptTurnPages(CWnd* parent);
  // The notice that the user's Cancel on the status box ended the job.
  virtual void ReportCancelled(CWnd* parent);

  CCustomData m_settings;
  int m_previewSavePrinter = 0, m_previewSaveOutput = 0;
  CXTString<wchar_t> m_printerName;
  CFRect m_margins;  // millimetres
  _PRINT_TWOSIDE_MODE m_twoSideMode = PRINT_TWOSIDE_ODD_THEN_EVEN;
  _UNIT_MODE m_unit = UNIT_CENTIMETER;
  _PRINT_PRINTED_PAGE_MODE m_pageMode = PRINT_PAGES_ALL;
  int m_userFirstPage = 1;
  int m_rangeFrom = 1, m_rangeTo = 1;
  int m_previewPage = 1;
  int m_flags = 0;
  int m_twoSided = 0;
  int m_mirror = 0;
  int m_firstPageEnabled = 0;
  CCustomPreviewDC m_previewDC;
  HDC m_printerDC = nullptr;
  HDC m_previewOutput = nullptr;
  HANDLE m_printer = nullptr;
  HGLOBAL m_devMode = nullptr;
};
