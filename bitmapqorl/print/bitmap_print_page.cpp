// The image page of bitmap printing.
#include "bitmapqorl/print/bitmap_print_page.h"

#include <algorithm>

#include "bitmapqorl/print/print_resources.h"
#include "platform/mfc/data_exchange.h"
#include "platform/win32/common_controls.h"
#include "qorltools/runtime/fourcc.h"

namespace {

// PreInitData reads and SaveData writes under these keys, so both must keep using the same ones.
constexpr unsigned kPosition = qorl::FourCC("POSI"), kKeep = qorl::FourCC("CONS"), kAction = qorl::FourCC("AUTM");

}  // namespace

CPrintBitmapPage::CPrintBitmapPage(CLayerBitmap* image, CPrintBitmapHandler* handler, CWnd*)
    : CPrintPropertyPage(handler, PrintBitmapPageTemplate()), m_image(image), m_bitmapHandler(handler) {}

BOOL CPrintBitmapPage::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  // The system's default range: the up arrow raises the value the data
  // layer steps.
  for (int spin : {IDC_PB_WIDTH_SPIN, IDC_PB_HEIGHT_SPIN}) {
    if (HWND h = ::GetDlgItem(m_hWnd, spin)) ::SendMessageW(h, UDM_SETRANGE32, 100, 0);
  }
  ComboFromExtractString(IDC_PB_ACTION, PrintActionItems(), int(m_action));
  CDefaultDlg::OnInitDialog();
  return TRUE;
}

// Until this has run, m_position has no window, which is why the other methods test its handle
// first.
void CPrintBitmapPage::DoDataExchange(CDataExchange* dx) {
  DDX_Control(dx, IDC_PB_DIMENSIONS, m_dimensions);
  DDX_Control(dx, IDC_PB_POSITION, m_position);
}

void CPrintBitmapPage::ExchangeData() {
  ExchangeFloat(IDC_PB_WIDTH, m_width, 2, 0, 0, 0, 0, 0);
  ExchangeFloat(IDC_PB_HEIGHT, m_height, 2, 0, 0, 0, 0, 0);
  ExchangeBool(IDC_PB_KEEP_PROPORTIONS, m_keep);
  ExchangeUInt(IDC_PB_ACTION, m_action, 0, 0, 0, 0, 0);
  ExchangeString(IDC_PB_INFORMATION, m_information, 0, 1);
}

// Needs no window. DoAutoMode comes last because it uses the action, the proportion lock and the
// image size set above it. A null image counts as 0 x 0, which FitToArea answers with the whole
// area.
void CPrintBitmapPage::PreInitData(CCustomData& bag) {
  unsigned position = 0;
  bag.GetUInt(kPosition, position, kBitmapCentre | kBitmapMiddle);
  m_bitmapHandler->SetBitmapPosition(int(position));
  bag.GetBool(kKeep, m_keep, 1);
  bag.GetUInt(kAction, m_action, 1);
  m_imageWidth = m_image != nullptr ? m_image->GetWidth() : 0;
  m_imageHeight = m_image != nullptr ? m_image->GetHeight() : 0;
  DoAutoMode(false);
}

// The print size is left out on purpose of the bag's contents: PreInitData derives it again from
// the action. The position is taken from the handler, which holds the current one.
void CPrintBitmapPage::SaveData(CCustomData& bag) {
  bag.SetUInt(kPosition, unsigned(m_bitmapHandler->GetBitmapPosition()));
  bag.SetBool(kKeep, m_keep);
  bag.SetUInt(kAction, m_action);
}

void CPrintBitmapPage::InitData(CCustomData&) {
  if (m_position.m_hWnd != nullptr) m_position.SetPosition(m_bitmapHandler->GetBitmapPosition());
  // Once: afterwards the caption holds a unit, no longer the template.
  if (m_dimensionsCaption.IsEmpty()) m_dimensionsCaption = GetText(IDC_PB_DIMENSIONS);
  OnUnitChanged(GetCurrentUnit());
}

// The handler holds the size in millimetres, so a new unit only means reading it again. The stored
// caption is used as a format string with one text argument, the abbreviation.
void CPrintBitmapPage::OnUnitChanged(_UNIT_MODE unit) {
  if (m_hWnd == nullptr) return;
  CXTString<wchar_t> abbreviation = GetUnitText(unit, 1);
  abbreviation.MakeLower();
  SetText(IDC_PB_DIMENSIONS, FormatString(static_cast<const wchar_t*>(m_dimensionsCaption),
                                          static_cast<const wchar_t*>(abbreviation)));
  UpdateBitmapSize();
  SetDataToDialog();
}

void CPrintBitmapPage::OnPaperSizeChange(CFSize, bool fromOrientation) {
  DoAutoMode(fromOrientation);
  if (m_hWnd != nullptr) {
    UpdateBitmapSize();
    SetDataToDialog();
  }
}

// Refits the picture whatever the opening action is, so a typed or real size gives way to the
// fitted one.
void CPrintBitmapPage::OnMarginsChanged() {
  AdjustDocSize();
  if (m_hWnd != nullptr) {
    UpdateBitmapSize();
    SetDataToDialog();
  }
}

// Fits in the current unit, so m_width and m_height match what the page shows, while the handler
// converts to millimetres. The page number 0xFFFFFFFF asks for margins that are not mirrored.
void CPrintBitmapPage::AdjustDocSize() {
  const _UNIT_MODE unit = GetCurrentUnit();
  const CFRect area = m_handler->GetDocumentArea(unit, 0xFFFFFFFFu);
  const CFSize size = CPrintBitmapHandler::FitToArea(area, m_imageWidth, m_imageHeight, m_keep != 0);
  m_width = size.cx, m_height = size.cy;
  m_bitmapHandler->SetBitmapPrintSize(unit, size);
}

// With checkOnly it merely tells whether the image has a resolution. Otherwise it changes the
// handler alone, and the caller must run UpdateBitmapSize to bring the page's fields along.
bool CPrintBitmapPage::OnPrintBitmapRealSize(bool checkOnly) {
  CFSize mm;
  if (m_image == nullptr || !CPrintBitmapHandler::RealSize(*m_image, mm)) return false;
  if (!checkOnly) m_bitmapHandler->SetBitmapPrintSize(UNIT_MILLIMETER, mm);
  return true;
}

// Action 0 fits the picture, 1 turns the paper and then fits, 2 uses the real size, and 3 turns
// the paper and uses the real size. Actions 2 and 3 fit when the image has no resolution; other
// values change nothing.
bool CPrintBitmapPage::DoAutoMode(bool fromOrientation) {
  const bool resolution = OnPrintBitmapRealSize(true);
  const auto orient = [&](bool changeFromOrientation) {
    // When the call itself stems from a rotation the paper stays as it is, so that a turn chosen
    // by the user is not reversed.
    if (fromOrientation) return;
    // Only an image taller than wide asks for portrait; a square one gets landscape. This must
    // precede the fitting, since turning the paper changes the document area.
    const bool changed = m_handler->SetOrientation(m_imageHeight > m_imageWidth ? 1 : 0);
    if (changed && m_sheet != nullptr) m_sheet->PaperSizeChange(changeFromOrientation);
  };
  switch (m_action) {
    case 0: AdjustDocSize(); break;
    case 1:
      orient(true);
      AdjustDocSize();
      break;
    case 2:
      if (resolution) {
        OnPrintBitmapRealSize(false);
      } else {
        AdjustDocSize();
      }
      break;
    case 3:
      orient(!resolution);
      if (resolution) {
        OnPrintBitmapRealSize(false);
      } else {
        AdjustDocSize();
      }
      break;
    default: break;
  }
  return true;
}

void CPrintBitmapPage::OnPrintBitmapPosition() {
  if (m_position.m_hWnd != nullptr) m_bitmapHandler->SetBitmapPosition(m_position.GetPosition());
}

void CPrintBitmapPage::AdjustMargins() {
  const _UNIT_MODE unit = GetCurrentUnit();
  const CFRect printable = m_handler->GetPrintableArea(unit);
  const CFSize paper = m_handler->GetPaperSize(unit);
  // Margins are distances from the paper's edges, while the printable area is given in paper
  // coordinates. On paper 210 wide with a printable span of 5 to 205, the right margin is 210 -
  // 205 = 5.
  m_handler->SetMargins(unit, CFRect(printable.left, printable.top, paper.cx - printable.right,
                                     paper.cy - printable.bottom));
  if (m_sheet != nullptr) m_sheet->MarginsChanged();
}

// Reads the size back from the handler, so any new size must be stored there before this call. It
// changes the fields only; SetDataToDialog is what puts them into the controls.
void CPrintBitmapPage::UpdateBitmapSize() {
  const CFSize size = m_bitmapHandler->GetBitmapPrintSize(GetCurrentUnit());
  m_width = size.cx, m_height = size.cy;
  if (m_position.m_hWnd != nullptr) m_position.SetPosition(m_bitmapHandler->GetBitmapPosition());
  const float resolution = m_image != nullptr ? CPrintBitmapHandler::ResolutionX(*m_image) : 0.0f;
  const CXTString<wchar_t> shown =
      resolution != 0.0f ? FormatString(L"%d", int(resolution)) : PrintString(IDS_PRINT_UNKNOWN);
  const CFSize inches = m_bitmapHandler->GetBitmapPrintSize(UNIT_INCH);
  // Pixels per printed inch: 3000 pixels over 10 inches give 300. The larger axis is shown, and a
  // size of zero avoids the division.
  const float qx = inches.cx > 0 ? float(m_imageWidth) / inches.cx : inches.cx;
  const float qy = inches.cy > 0 ? float(m_imageHeight) / inches.cy : inches.cy;
  const CFSize dpi = m_handler->GetPrinterResolution(UNIT_INCH);
  m_information = FormatString(static_cast<const wchar_t*>(PrintString(IDS_PRINT_BITMAP_INFO)), m_imageWidth,
                               m_imageHeight, static_cast<const wchar_t*>(shown), int(std::max(qx, qy)),
                               int(std::max(dpi.cx, dpi.cy)));
}

int CPrintBitmapPage::VerifyData(unsigned id, unsigned code) {
  // Notifications that arrive while the page refreshes its own controls are not edits and are
  // ignored.
  if (Refreshing()) return 1;
  GetDataFromDialog();
  if (!AreParamsValid()) return 0;
  switch (id) {
    case 0:
      ::SendMessageW(::GetDlgItem(m_hWnd, IDC_PB_ACTION), CB_SETDROPPEDWIDTH, 300, 0);
      ShowControls(OnPrintBitmapRealSize(true), IDC_PB_REAL_SIZE, 0);
      UpdateBitmapSize();
      break;
    case IDC_PB_ACTION:
      if (code == CBN_SELCHANGE) {
        DoAutoMode(false);
        UpdateBitmapSize();
      }
      break;
    case IDC_PB_FULL_PAGE:
      AdjustDocSize();
      UpdateBitmapSize();
      break;
    case IDC_PB_HEIGHT:
    case IDC_PB_KEEP_PROPORTIONS:
    case IDC_PB_WIDTH:
      // The edited side leads: a 400 x 300 image with width 20 gets height 20 / 400 * 300 = 15.
      // Switching the lock on keeps the side along which the image is longer, so a tall image
      // keeps its height.
      if (m_keep && m_imageWidth > 0 && m_imageHeight > 0) {
        if (id == unsigned(IDC_PB_HEIGHT) || (id == unsigned(IDC_PB_KEEP_PROPORTIONS) && m_imageHeight > m_imageWidth)) {
          m_width = m_height / float(m_imageHeight) * float(m_imageWidth);
        } else {
          m_height = m_width / float(m_imageWidth) * float(m_imageHeight);
        }
      }
      // Has to come before UpdateBitmapSize, which would otherwise overwrite the typed values with
      // the handler's old size.
      m_bitmapHandler->SetBitmapPrintSize(GetCurrentUnit(), CFSize(m_width, m_height));
      UpdateBitmapSize();
      break;
    case IDC_PB_POSITION: OnPrintBitmapPosition(); break;
    case IDC_PB_REAL_SIZE:
      OnPrintBitmapRealSize(false);
      UpdateBitmapSize();
      break;
    case IDC_PB_ROTATE:
      if (m_handler->SetOrientation(m_handler->GetOrientation() ? 0 : 1) && m_sheet != nullptr)
        m_sheet->PaperSizeChange(true);
      UpdateBitmapSize();
      break;
    default: break;
  }
  if (m_sheet != nullptr) m_sheet->UpdatePreview();
  SetDataToDialog();
  // Tested after the handler, the preview and the controls have been updated, so the zero that was
  // typed stays visible while the field is reported as invalid.
  if (m_width == 0.0f) {
    InvalidParams(IDC_PB_WIDTH, 0, 0);
    return 0;
  }
  if (m_height == 0.0f) {
    InvalidParams(IDC_PB_HEIGHT, 0, 0);
    return 0;
  }
  return 1;
}
