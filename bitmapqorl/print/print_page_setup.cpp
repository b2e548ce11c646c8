// The printer settings page.
#include "bitmapqorl/print/print_page_setup.h"

#include <algorithm>
#include <vector>

#include "bitmapqorl/print/print_resources.h"
#include "platform/mfc/data_exchange.h"
#include "platform/win32/common_controls.h"
#include "platform/win32/virtual_keys.h"
#include "qorltools/runtime/fourcc.h"

namespace {

// SaveData writes these tags and PreInitData looks them up again, so changing one cuts users off
// from what they have already stored and the next load uses the default.
constexpr unsigned kUnit = qorl::FourCC("UNIT"), kPrinter = qorl::FourCC("PRTN"), kDevMode = qorl::FourCC("DEVM");
constexpr unsigned kPaper = qorl::FourCC("PAPI"), kOrientation = qorl::FourCC("ORIE");
// Margins are stored as bare numbers in the unit that is current when they are saved. They mean
// something only together with the kUnit value, which is why PreInitData restores the unit before
// anything else.
constexpr unsigned kLeft = qorl::FourCC("LMAR"), kRight = qorl::FourCC("RMAR"), kTop = qorl::FourCC("TMAR"),
                   kBottom = qorl::FourCC("BMAR");
constexpr unsigned kTwoSided = qorl::FourCC("TWOM"), kTwoSideMode = qorl::FourCC("TWOS"),
                   kMirror = qorl::FourCC("MROR");
constexpr unsigned kFirstPageOn = qorl::FourCC("FPEN"), kFirstPage = qorl::FourCC("FPNB");

// A stored driver block is never larger than this.
constexpr unsigned kMaxDevModeSize = 64 * 1024;

}  // namespace

CPrintPageSetup::CPrintPageSetup(CPrintGenericHandler* handler)
    : CPrintPropertyPage(handler, PrintPageSetupTemplate()) {}

// With an id other than IDD_PRINT_PAGE_SETUP the template pointer is null and the base gets only
// the id to identify the layout.
CPrintPageSetup::CPrintPageSetup(CPrintGenericHandler* handler, unsigned templateId)
    : CPrintPropertyPage(handler, templateId == IDD_PRINT_PAGE_SETUP ? PrintPageSetupTemplate() : nullptr,
                         templateId) {}

void CPrintPageSetup::FocusSheet() {
  if (m_sheet != nullptr && m_sheet->m_hWnd != nullptr) m_sheet->SetFocus();
}

BOOL CPrintPageSetup::OnInitDialog() {
  // The base call has to come first: its data exchange attaches m_printerList and m_paperList to
  // their controls, and the code below fills them.
  CPropertyPage::OnInitDialog();
  for (int spin : {IDC_PS_FROM_SPIN, IDC_PS_TO_SPIN, IDC_PS_COPIES_SPIN, IDC_PS_FIRST_PAGE_SPIN, IDC_PS_LEFT_SPIN,
                   IDC_PS_TOP_SPIN, IDC_PS_RIGHT_SPIN, IDC_PS_BOTTOM_SPIN}) {
    // The system's default range: the up arrow raises the value the data
    // layer steps.
    if (HWND h = ::GetDlgItem(m_hWnd, spin)) ::SendMessageW(h, UDM_SETRANGE32, 100, 0);
  }
  // These controls are hidden rather than disabled because EnableTwoSidedControls and VerifyData
  // later switch their enabled state, which leaves a hidden control hidden. The trailing 0 ends
  // the id list.
  if (!m_handler->IsFlagSet(PRINT_PAGE_MULTI_PAGE)) {
    ShowControls(0, IDC_PS_TWO_SIDED, IDC_PS_TWO_SIDE_MODE, IDC_PS_MIRROR, IDC_PS_FIRST_PAGE_ON, IDC_PS_FIRST_PAGE,
                 IDC_PS_FIRST_PAGE_SPIN, 0);
  }
  // The template's caption is a pattern with %s for the unit. It is kept here before OnUnitChanged
  // overwrites the control's text, as the pattern would otherwise be lost after the first unit.
  m_marginsCaption = GetText(IDC_PS_MARGINS);
  ComboFromExtractString(IDC_PS_TWO_SIDE_MODE, PrintTwoSideItems(), int(m_twoSideMode));
  CStringArray names;
  int current = 0;
  const int count = m_handler->GetPrinterNames(names, current);
  m_printerList.ResetContent();
  for (int i = 0; i < count; ++i) m_printerList.AddString(static_cast<const wchar_t*>(names[i]));
  // An index outside the list selects nothing, and the test also keeps names from being read out
  // of bounds when there are no printers.
  if (current >= 0 && current < count)
    m_printerList.SelectString(-1, static_cast<const wchar_t*>(names[current]));
  UpdatePapersForms();
  CDefaultDlg::OnInitDialog();
  return TRUE;
}

void CPrintPageSetup::DoDataExchange(CDataExchange* dx) {
  DDX_Control(dx, IDC_PS_PAPER, m_paperList);
  DDX_Control(dx, IDC_PS_PRINTER, m_printerList);
  DDX_Text(dx, IDC_PS_COPIES, m_copies);
}

void CPrintPageSetup::ExchangeData() {
  ExchangeInt(IDC_PS_COPIES, m_copies, 0, 0, 0, 0, 1);
  ExchangeFloat(IDC_PS_BOTTOM, m_bottom, 2, 0, 0, 0, 0, 0);
  ExchangeFloat(IDC_PS_LEFT, m_left, 2, 0, 0, 0, 0, 0);
  ExchangeFloat(IDC_PS_RIGHT, m_right, 2, 0, 0, 0, 0, 0);
  ExchangeFloat(IDC_PS_TOP, m_top, 2, 0, 0, 0, 0, 0);
  ExchangeBool(IDC_PS_TWO_SIDED, m_twoSided);
  ExchangeBool(IDC_PS_MIRROR, m_mirror);
  ExchangeBool(IDC_PS_FIRST_PAGE_ON, m_firstPageEnabled);
  ExchangeUInt(IDC_PS_TWO_SIDE_MODE, m_twoSideMode, 0, 0, 0, 0, 0);
  ExchangeUInt(IDC_PS_FIRST_PAGE, m_firstPage, 0, 0, 0, 0, 1);
  ExchangeUInt(IDC_PS_FROM, m_rangeFrom, 0, 0, 0, 0, 1);
  ExchangeUInt(IDC_PS_TO, m_rangeTo, 0, 0, 0, 0, 1);
  // A group yields the index of its checked button, so 0 is portrait and 1 is landscape. The
  // handler's flag runs the other way, nonzero for portrait, hence the conversions wherever the
  // two meet.
  ExchangeGroup(IDC_PS_PORTRAIT, IDC_PS_LANDSCAPE, m_orientation);
  ExchangeGroup(IDC_PS_ALL, IDC_PS_SELECTION, m_pagesMode);
}

// Turns the printable rectangle into four distances from the paper's edges. On paper 210 wide with
// a printable area from 5 to 204, the left margin is 5 and the right one is 210 - 204 = 6.
CFRect CPrintPageSetup::GetPrintableMargins() {
  const _UNIT_MODE unit = GetCurrentUnit();
  const CFRect printable = m_handler->GetPrintableArea(unit);
  const CFSize paper = m_handler->GetPaperSize(unit);
  return CFRect(printable.left, printable.top, paper.cx - printable.right, paper.cy - printable.bottom);
}

// Restores the stored settings into the handler and the fields. The order matters: unit, printer,
// driver block, paper and orientation are set before the margins, whose defaults come from the
// printable area the handler then reports.
void CPrintPageSetup::PreInitData(CCustomData& bag) {
  unsigned unit = 0;
  bag.GetUInt(kUnit, unit, UNIT_MILLIMETER);
  m_handler->SetCurrentUnit(_UNIT_MODE(unit));
  m_rangeFrom = 1;
  // A document that reports no pages still gets the range 1 to 1.
  m_rangeTo = unsigned(std::max(1, m_handler->GetPageNbr()));
  // The handler's modes count from 1 and the radio group from 0. Mode 3 selects button 2, and a
  // mode of 0 is held at button 0 instead of wrapping to a huge unsigned value.
  m_pagesMode = unsigned(std::max(0, int(m_handler->GetPrintedPageMode()) - 1));
  CXTString<wchar_t> printer;
  bag.GetString(kPrinter, printer, m_handler->GetPrinterName());
  m_handler->SetPrinterName(printer);
  const unsigned size = bag.GetDataSize(kDevMode);
  // A block shorter than DEVMODEW could not be read through the cast below, and the upper limit
  // bounds the allocation. A block of any other size is ignored and the handler keeps the driver
  // settings it has.
  if (size >= sizeof(DEVMODEW) && size <= kMaxDevModeSize) {
    std::vector<unsigned char> block(size);
    if (bag.GetBinary(kDevMode, block.data(), size)) {
      auto* devmode = reinterpret_cast<DEVMODEW*>(block.data());
      // The stored block carries the copy count of an earlier job; the page's own count replaces
      // it so that it does not come back.
      devmode->dmCopies = short(m_copies);
      m_handler->CopyDevMode(devmode, int(size));
    }
  }
  unsigned paper = 0;
  bag.GetUInt(kPaper, paper, m_handler->GetFormID());
  m_handler->SetFormID(static_cast<unsigned short>(paper), 1);
  int portrait = 1;
  bag.GetBool(kOrientation, portrait, 1);
  m_handler->SetOrientation(portrait);
  // Read back from the handler instead of taken from the stored value, so the radio buttons show
  // what the handler really holds.
  m_orientation = m_handler->GetOrientation() ? 0 : 1;
  // The printable margins serve as the default for each side separately, so a side with no stored
  // value starts at the printer's limit.
  const CFRect printable = GetPrintableMargins();
  CFRect margins = printable;
  bag.GetFloat(kLeft, margins.left, printable.left);
  bag.GetFloat(kRight, margins.right, printable.right);
  bag.GetFloat(kTop, margins.top, printable.top);
  bag.GetFloat(kBottom, margins.bottom, printable.bottom);
  m_handler->SetMargins(GetCurrentUnit(), margins);
  bag.GetBool(kTwoSided, m_twoSided, 0);
  m_handler->EnableTwoSide(m_twoSided);
  bag.GetUInt(kTwoSideMode, m_twoSideMode, 0);
  // A stored mode beyond the last known one falls back to the first list entry, keeping the cast
  // below within the enumeration.
  if (m_twoSideMode > PRINT_TWOSIDE_EVEN) m_twoSideMode = PRINT_TWOSIDE_ODD_THEN_EVEN;
  m_handler->SetTwoSideMode(_PRINT_TWOSIDE_MODE(m_twoSideMode));
  bag.GetBool(kMirror, m_mirror, 0);
  m_handler->EnableMirrorMargins(m_mirror);
  // Only the first call switches custom page numbering off; later calls leave the user's choice
  // alone.
  if (m_firstInit) {
    m_firstPageEnabled = 0;
    m_handler->EnableUserFirstPageNbr(0);
  }
  bag.GetUInt(kFirstPage, m_firstPage, 1);
  m_handler->SetUserFirstPageNbr(int(m_firstPage));
  m_firstInit = 0;
}

// Margins, two-sided options and first page number come from the fields, while printer, paper,
// driver block and orientation are asked of the handler. The fields must therefore be current
// before this runs.
void CPrintPageSetup::SaveData(CCustomData& bag) {
  bag.SetUInt(kUnit, unsigned(GetCurrentUnit()));
  bag.SetFloat(kLeft, m_left);
  bag.SetFloat(kRight, m_right);
  bag.SetFloat(kTop, m_top);
  bag.SetFloat(kBottom, m_bottom);
  bag.SetBool(kTwoSided, m_twoSided);
  bag.SetUInt(kTwoSideMode, m_twoSideMode);
  bag.SetBool(kMirror, m_mirror);
  bag.SetString(kPrinter, m_handler->GetPrinterName());
  bag.SetUInt(kPaper, m_handler->GetFormID());
  const int size = m_handler->GetDevModeSize();
  // The lock is attempted only for a nonempty block, and the unlock runs only when the lock gave a
  // pointer, so the two stay paired.
  if (DEVMODEW* devmode = size > 0 ? m_handler->LockDevMode() : nullptr) {
    bag.SetBinary(kDevMode, devmode, unsigned(size));
    m_handler->UnlockDevMode(0);
  }
  bag.SetBool(kOrientation, m_handler->GetOrientation());
  bag.SetBool(kFirstPageOn, m_firstPageEnabled);
  bag.SetUInt(kFirstPage, m_firstPage);
}

void CPrintPageSetup::InitData(CCustomData&) { OnUnitChanged(GetCurrentUnit()); }

// Does nothing until the page has a window. The caption is built anew from the saved pattern each
// time, so switching units repeatedly never formats an already formatted text.
void CPrintPageSetup::OnUnitChanged(_UNIT_MODE unit) {
  if (m_hWnd == nullptr) return;
  CXTString<wchar_t> abbreviation = GetUnitText(unit, 1);
  abbreviation.MakeLower();
  SetText(IDC_PS_MARGINS, FormatString(static_cast<const wchar_t*>(m_marginsCaption),
                                       static_cast<const wchar_t*>(abbreviation)));
  UpdateDialogFromPrinter();
}

void CPrintPageSetup::UpdateMarginsFromPrinter(CPrintGenericHandler*) {
  UpdateDialogFromPrinter();
  if (m_sheet != nullptr) m_sheet->UpdatePreview();
}

// Pulls the handler's state into the fields and then into the controls. It is the opposite
// direction of UpdatePrinterFromDialog and is used after the driver's dialog, a unit change or the
// page's first fill.
void CPrintPageSetup::UpdateDialogFromPrinter() {
  if (m_hWnd == nullptr) return;
  const unsigned orientation = m_handler->GetOrientation() ? 0 : 1;
  if (orientation != m_orientation) {
    // The field is updated before the sheet is told, so a nested call of this method would see no
    // further difference and not notify again.
    m_orientation = orientation;
    if (m_sheet != nullptr) m_sheet->PaperSizeChange(false);
    FocusSheet();
  }
  m_copies = m_handler->GetCopies();
  const CFRect margins = m_handler->GetMargins(GetCurrentUnit(), 0xFFFFFFFFu);
  m_left = margins.left, m_right = margins.right, m_top = margins.top, m_bottom = margins.bottom;
  // FindStringExact ignores case, so the entry's text is compared once more with case before it is
  // selected. When no entry matches, the selection stays as it was.
  const int printer = m_printerList.FindStringExact(-1, static_cast<const wchar_t*>(m_handler->GetPrinterName()));
  std::wstring text;
  if (printer >= 0 && m_printerList.GetLBText(printer, text) > 0 &&
      text == static_cast<const wchar_t*>(m_handler->GetPrinterName())) {
    m_printerList.SetCurSel(printer);
  }
  const unsigned short paper = m_handler->GetFormID();
  // The form id kept as item data is matched, not the position, because the list is sorted and its
  // order differs from the handler's.
  for (int i = 0; i < m_paperList.GetCount(); ++i) {
    if (m_paperList.GetItemData(i) == paper) {
      m_paperList.SetCurSel(i);
      break;
    }
  }
  EnableTwoSidedControls();
  SetDataToDialog();
}

void CPrintPageSetup::UpdatePapersForms() {
  m_paperList.ResetContent();
  CStringArray names;
  CWordArray ids;
  int current = 0;
  const int count = m_handler->GetPaperForms(names, ids, current);
  for (int i = 0; i < count; ++i) {
    // The combo box sorts its entries, so the new one may land anywhere. The id has to go to the
    // returned index: if the third name sorts to the top, at is 0 while i is 2.
    const int at = m_paperList.AddString(static_cast<const wchar_t*>(names[i]));
    if (i < ids.GetSize()) m_paperList.SetItemData(at, ids[i]);
  }
  if (current >= 0 && current < count) m_paperList.SelectString(-1, static_cast<const wchar_t*>(names[current]));
}

// Switches the handler to the selected printer and brings paper, margins and sheet in line with
// it.
void CPrintPageSetup::UpdatePrinter() {
  const int selected = m_printerList.GetCurSel();
  if (selected < 0) return;
  std::wstring name;
  m_printerList.GetLBText(selected, name);
  // Choosing the same printer again ends here, which also keeps the user's margins from being
  // reset by AdjustMargins below.
  if (name == static_cast<const wchar_t*>(m_handler->GetPrinterName())) return;
  // The paper is noted before the switch and requested again afterwards, so the choice carries
  // over to the new printer.
  const unsigned short paper = m_handler->GetFormID();
  m_handler->SetPrinterName(CXTString<wchar_t>(name.c_str()));
  m_handler->SetFormID(paper, 1);
  // The paper list still holds the former printer's forms at this point, so this applies the old
  // selection; only then is the list refilled.
  UpdatePrinterFromDialog();
  UpdatePapersForms();
  EnableTwoSidedControls();
  AdjustMargins();
  if (m_sheet != nullptr) m_sheet->PaperSizeChange(false);
  FocusSheet();
}

void CPrintPageSetup::UpdatePrinterFromDialog() {
  m_handler->SetOrientation(m_orientation == 0);
  m_handler->SetCopies(m_copies);
  // Before the list is attached to a window, or with nothing selected, the handler keeps its
  // current paper.
  const int paper = m_paperList.m_hWnd != nullptr ? m_paperList.GetCurSel() : -1;
  if (paper >= 0) m_handler->SetFormID(static_cast<unsigned short>(m_paperList.GetItemData(paper)), 0);
}

void CPrintPageSetup::AdjustMargins() {
  CFRect margins = GetPrintableMargins();
  // Mirrored pages swap their sides, so both take the larger limit: with 4 on the left and 6 on
  // the right, each becomes 6 and fits on either side.
  if (m_handler->IsMirrorMarginsEnabled(0)) margins.left = margins.right = std::max(margins.left, margins.right);
  m_left = margins.left, m_right = margins.right, m_top = margins.top, m_bottom = margins.bottom;
  m_handler->SetMargins(GetCurrentUnit(), margins);
  SetDataToDialog();
}

void CPrintPageSetup::SetMargins(unsigned id) {
  // GetKeyState is negative while the key is down. Holding Ctrl copies the edited margin to the
  // opposite side, so typing 12 on the left sets the right to 12 as well.
  if (::GetKeyState(VK_CONTROL) < 0) {
    switch (id) {
      case IDC_PS_LEFT: m_right = m_left; break;
      case IDC_PS_RIGHT: m_left = m_right; break;
      case IDC_PS_TOP: m_bottom = m_top; break;
      case IDC_PS_BOTTOM: m_top = m_bottom; break;
      default: break;
    }
  }
  // The sheet hears of the change only if the handler reports success.
  if (m_handler->SetMargins(GetCurrentUnit(), CFRect(m_left, m_top, m_right, m_bottom)) && m_sheet != nullptr)
    m_sheet->MarginsChanged();
}

void CPrintPageSetup::CheckPrintedPageRange(unsigned id) {
  if (m_handler->GetPrintedPageMode() != PRINT_PAGES_RANGE) return;
  const unsigned pages = unsigned(std::max(1, m_handler->GetPageNbr()));
  if (m_rangeFrom == 0) {
    m_rangeFrom = 1;
  } else if (m_rangeTo != 0 && m_rangeTo < m_rangeFrom) {
    // When the ends cross, the one just edited wins. With 3 to 5, typing 7 in the first box gives
    // 7 to 7, while with 4 to 9, typing 2 in the second gives 2 to 2.
    if (id == unsigned(IDC_PS_FROM)) {
      m_rangeTo = m_rangeFrom;
    } else {
      m_rangeFrom = m_rangeTo;
    }
    m_rangeFrom = std::min(m_rangeFrom, pages);
  }
  // An end of 0 or one below the start becomes the start; a larger one is cut to the page count,
  // so 2 to 20 in a document of 10 pages becomes 2 to 10.
  m_rangeTo = m_rangeTo < m_rangeFrom ? m_rangeFrom : std::min(m_rangeTo, pages);
  m_handler->SetPrintedPageRange(int(m_rangeFrom), int(m_rangeTo));
  if (m_sheet != nullptr) m_sheet->OnUserChangePage();
  EnableTwoSidedControls();
}

void CPrintPageSetup::EnableTwoSidedControls() {
  if (m_hWnd == nullptr) return;
  // Here the driver does the two-sided printing itself, so the page's own controls are disabled
  // and the mode is put back to the first entry, overriding an odd-only or even-only choice.
  if (m_handler->DriverSupportTwoSidedMode() && m_handler->DriverSelectTwoSidedMode()) {
    EnableControls(0, IDC_PS_TWO_SIDED, IDC_PS_TWO_SIDE_MODE, IDC_PS_MIRROR, 0);
    m_handler->EnableTwoSide(m_twoSided);
    m_twoSideMode = PRINT_TWOSIDE_ODD_THEN_EVEN;
    m_handler->SetTwoSideMode(PRINT_TWOSIDE_ODD_THEN_EVEN);
    return;
  }
  // Without the driver's help the choice needs at least two pages to print, and the mode and
  // mirror controls also need the box checked. Callers run this again whenever the page selection
  // changes.
  const int pages = m_handler->GetPageNbrToPrint(0);
  EnableControl(IDC_PS_TWO_SIDED, pages > 1);
  EnableControls(m_twoSided && pages >= 2, IDC_PS_TWO_SIDE_MODE, IDC_PS_MIRROR, 0);
}

void CPrintPageSetup::OnPaperSizeChange(CFSize, bool) { EnableTwoSidedControls(); }

void CPrintPageSetup::OnPageNumberChange(int) {
  EnableTwoSidedControls();
  EnableControl(IDC_PS_SELECTION, !m_handler->IsFlagSet(PRINT_PAGE_NO_SELECTION));
}

// Handles a change in control id, or the whole page for id 0. It reads all controls first, applies
// the one change to the handler, then writes the fields back so that corrected values show.
int CPrintPageSetup::VerifyData(unsigned id, unsigned code) {
  // While the page is refreshing its controls, their notifications must not be taken for user
  // input.
  if (Refreshing()) return 1;
  GetDataFromDialog();
  // Invalid input is refused before the handler has been touched.
  if (!AreParamsValid()) return 0;
  const bool range = m_handler->GetPrintedPageMode() == PRINT_PAGES_RANGE;
  switch (id) {
    case 0:
      EnableTwoSidedControls();
      EnableControls(range, IDC_PS_FROM, IDC_PS_FROM_SPIN, IDC_PS_TO, IDC_PS_TO_SPIN, 0);
      EnableControl(IDC_PS_SELECTION, !m_handler->IsFlagSet(PRINT_PAGE_NO_SELECTION));
      EnableControls(m_firstPageEnabled, IDC_PS_FIRST_PAGE, IDC_PS_FIRST_PAGE_SPIN, 0);
      UpdateDialogFromPrinter();
      break;
    case IDC_PS_ADJUST: AdjustMargins(); break;
    case IDC_PS_BOTTOM:
    case IDC_PS_LEFT:
    case IDC_PS_RIGHT:
    case IDC_PS_TOP: SetMargins(id); break;
    // Copies do not alter the picture, so this case returns without redrawing the preview. Zero or
    // less becomes 1.
    case IDC_PS_COPIES:
      if (m_copies <= 0) m_copies = 1;
      m_handler->SetCopies(m_copies);
      SetDataToDialog();
      return 1;
    case IDC_PS_FIRST_PAGE_ON:
      m_handler->EnableUserFirstPageNbr(m_firstPageEnabled);
      EnableControls(m_firstPageEnabled, IDC_PS_FIRST_PAGE, IDC_PS_FIRST_PAGE_SPIN, 0);
      break;
    case IDC_PS_FIRST_PAGE:
      if (m_firstPage == 0) m_firstPage = 1;
      m_handler->SetUserFirstPageNbr(int(m_firstPage));
      break;
    case IDC_PS_MIRROR: m_handler->EnableMirrorMargins(m_mirror); break;
    case IDC_PS_PORTRAIT:
    case IDC_PS_LANDSCAPE:
      UpdatePrinterFromDialog();
      if (m_sheet != nullptr) m_sheet->PaperSizeChange(true);
      break;
    case IDC_PS_ALL:
    case IDC_PS_CURRENT:
    case IDC_PS_RANGE:
    case IDC_PS_SELECTION: {
      m_handler->SetPrintedPageMode(_PRINT_PRINTED_PAGE_MODE(id - 7145));
      const bool nowRange = m_handler->GetPrintedPageMode() == PRINT_PAGES_RANGE;
      EnableControls(nowRange, IDC_PS_FROM, IDC_PS_FROM_SPIN, IDC_PS_TO, IDC_PS_TO_SPIN, 0);
      EnableTwoSidedControls();
      if (m_sheet != nullptr) m_sheet->OnUserChangePage();
      // Outside range mode this returns at once; on entering range mode it hands the range in the
      // boxes to the handler.
      CheckPrintedPageRange(IDC_PS_FROM);
      break;
    }
    case IDC_PS_FROM:
    case IDC_PS_TO: CheckPrintedPageRange(id); break;
    case IDC_PS_PAPER:
      // A combo box also notifies on opening, closing and focus, and none of these should apply a
      // paper.
      if (code == CBN_SELCHANGE) {
        UpdatePrinterFromDialog();
        if (m_sheet != nullptr) m_sheet->PaperSizeChange(false);
        FocusSheet();
      }
      break;
    case IDC_PS_PRINTER:
      if (code == CBN_SELCHANGE) UpdatePrinter();
      break;
    case IDC_PS_PROPERTIES:
      if (m_handler->DisplayPrinterSetting(m_sheet)) UpdateDialogFromPrinter();
      break;
    case IDC_PS_TWO_SIDED:
      EnableControls(m_twoSided, IDC_PS_TWO_SIDE_MODE, IDC_PS_MIRROR, 0);
      m_handler->EnableTwoSide(m_twoSided);
      if (m_sheet != nullptr) m_sheet->OnUserChangePage();
      SetDataToDialog();
      return 1;
    case IDC_PS_TWO_SIDE_MODE:
      // The handler gets at most the last mode of the enumeration, however large the field is.
      m_handler->SetTwoSideMode(_PRINT_TWOSIDE_MODE(std::min<unsigned>(m_twoSideMode, PRINT_TWOSIDE_EVEN)));
      if (m_sheet != nullptr) m_sheet->OnUserChangePage();
      SetDataToDialog();
      return 1;
    default: break;
  }
  if (m_sheet != nullptr) m_sheet->UpdatePreview();
  SetDataToDialog();
  return 1;
}
