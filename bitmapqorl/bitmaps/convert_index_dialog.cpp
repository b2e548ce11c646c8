/*
 * Keeps a palette mode, a colour count and a dithering choice in step with a host dialog's
 * controls and its stored record. Init stores the host and counts the image's colours, InitData
 * loads the record, VerifyData reacts to a control change by reading, checking and writing back
 * the values, and GetCreateFlags turns the result into creation flags. Init must come first, since
 * the other methods reach the controls through the host pointer it stores. The modal dialog at the
 * end forwards its data overrides to this shared part.
 */
#include "bitmapqorl/bitmaps/convert_index_dialog.h"

#include <algorithm>

#include "bitmapqorl/bitmaps/indexed_bitmap.h"
#include "bitmapqorl/bitmaps/layer_bitmap.h"
#include "bitmapqorl/resources/option_dialogs.h"
#include "platform/win32/common_controls.h"
#include "qorltools/runtime/fourcc.h"

namespace {

constexpr unsigned int kKeyColors = qorl::FourCC("CONB");
constexpr unsigned int kKeyMode = qorl::FourCC("MODE");
constexpr unsigned int kKeyDither = qorl::FourCC("DITH");
constexpr unsigned int kExactOnly = 1;
// Index of the "Other" item, which follows the items for 1 to 8 bits at indexes 0 to 7.
constexpr int kOtherDepth = 8;
constexpr unsigned int kSelChange = 1;  // CBN_SELCHANGE

}  // namespace

void CCommonConvertIndexDlg::Init(CDefaultDlg* host, CLayerBitmap* image, CComboBox* depthCombo,
                                  CCustomComboBox* modeCombo, int macroMode) {
  m_host = host;
  m_image = image;
  m_depthCombo = depthCombo;
  m_modeCombo = modeCombo;
  m_macroMode = macroMode;
  m_tooMany = false;
  if (m_host == nullptr) return;
  CXTString<wchar_t> info;
  // Macro mode skips the colour count, so m_tooMany stays false and the exact mode is not greyed.
  if (macroMode != 0) {
    info = xLoadString(IDS_INDEXED_MACRO);
  } else if (image != nullptr) {
    int largest = 0;
    // The figure shown is that of the richest layer, not a sum: layers of 12 and 200 colours give
    // 200. A negative count is taken as too many and ends the loop.
    for (int i = 0; i < image->GetSize() && !m_tooMany; ++i) {
      const int count = indexedBitmap::GetColorNbr(image->GetLayer(unsigned(i)), 1, nullptr);
      if (count < 0)
        m_tooMany = true;
      else
        largest = std::max(largest, count);
    }
    if (m_tooMany)
      info = xLoadString(IDS_INDEXED_TOO_MANY);
    else
      info.Format(IDS_INDEXED_IMAGE_COLORS, largest);
  }
  m_host->SetText(IDC_INDEXED_INFO, info);
  if (m_tooMany && m_modeCombo != nullptr && m_modeCombo->m_hWnd != nullptr) m_modeCombo->EnableItem(int(kExactOnly), 0);
}

void CCommonConvertIndexDlg::InitData(const CCustomData& data) {
  data.GetUInt(kKeyColors, m_colors, kMaxColors);
  data.GetUInt(kKeyMode, m_mode, 0);
  if (m_mode == kExactOnly) m_mode = 0;
  data.GetUInt(kKeyDither, m_dither, 0);
  m_lastMode = m_mode;
  UpdateBitPerPixel();
}

void CCommonConvertIndexDlg::SaveData(CCustomData& data) const {
  data.SetUInt(kKeyColors, m_colors);
  data.SetUInt(kKeyMode, m_mode);
  data.SetUInt(kKeyDither, m_dither);
}

void CCommonConvertIndexDlg::ExchangeData() {
  if (m_host == nullptr) return;
  m_host->ExchangeUInt(IDC_INDEXED_COLORS, m_colors, IDS_INDEXED_COLORS_RANGE,
                       DLG_RANGE_REPORT | DLG_RANGE_MIN | DLG_RANGE_MAX, 2, kMaxColors, -1);
  m_host->ExchangeUInt(IDC_INDEXED_MODE, m_mode, 0, 0, 0, 0, 0);
  m_host->ExchangeGroup(IDC_INDEXED_NO_DITHER, IDC_INDEXED_DITHER, m_dither);
}

void CCommonConvertIndexDlg::UpdateBitPerPixel() {
  if (m_host == nullptr) return;
  int item = kOtherDepth;
  // A count of 16 is 1 << 4 and selects item 3; 100 matches no power of two and stays on item 8.
  for (int bits = 1; bits <= 8; ++bits)
    if (m_colors == (1u << bits)) item = bits - 1;
  HWND depth = m_depthCombo != nullptr ? m_depthCombo->m_hWnd : nullptr;
  // A host that passes no combo box, or one without a window, is served through the control id
  // instead.
  if (depth == nullptr)
    depth = ::GetDlgItem(m_host->GetDialog() != nullptr ? m_host->GetDialog()->m_hWnd : nullptr, IDC_INDEXED_DEPTH);
  if (depth != nullptr) ::SendMessageW(depth, CB_SETCURSEL, WPARAM(item), 0);
}

int CCommonConvertIndexDlg::VerifyData(unsigned int control, unsigned int notification) {
  if (m_host == nullptr) return 1;
  m_host->GetDataFromDialog();
  // Control 0 sets the enabling just as a mode change does. It comes before the validity test, so
  // the controls follow the mode even while the count is out of range.
  if (control == unsigned(IDC_INDEXED_MODE) || control == 0) {
    m_host->EnableControls(m_mode != kExactOnly, unsigned(IDC_INDEXED_DEPTH), unsigned(IDC_INDEXED_COLORS),
                           unsigned(IDC_INDEXED_NO_DITHER), unsigned(IDC_INDEXED_DITHER), 0u);
  }
  // Leaves before the write-back, so a rejected entry is not overwritten in its field.
  if (!m_host->AreParamsValid()) return 0;
  if (control == unsigned(IDC_INDEXED_DEPTH) && notification == kSelChange) {
    CDialog* dialog = m_host->GetDialog();
    const int item = int(::SendDlgItemMessageW(dialog->m_hWnd, IDC_INDEXED_DEPTH, CB_GETCURSEL, 0, 0));
    // Item 3 gives 1 << 4 = 16 colours. "Other" and CB_ERR (-1) leave the count as it was.
    if (item >= 0 && item < kOtherDepth) m_colors = 1u << (item + 1);
  }
  if (control == unsigned(IDC_INDEXED_COLORS)) UpdateBitPerPixel();
  m_lastMode = m_mode;
  m_host->SetDataToDialog();
  return 1;
}

unsigned int CCommonConvertIndexDlg::GetCreateFlags() const {
  static constexpr unsigned int kModeFlags[] = {0x21, 0x2, 0x1};
  // A mode of 3 or more is treated as mode 0. Mode 2 with dithering gives 0x1 | 0x10 = 0x11.
  return (m_mode < 3 ? kModeFlags[m_mode] : kModeFlags[0]) | (m_dither == 1 ? 0x10u : 0u);
}

// ---- "Indexed Color"

CConvertIndexedDlg::CConvertIndexedDlg(CLayerBitmap* image, CCustomData* data, CWnd* parent)
    : CQorlDialog(data, IDD_CONVERT_INDEXED, parent), m_image(image) {
  m_lpDialogTemplate = PaletteDialogTemplate();
}

CConvertIndexedDlg::~CConvertIndexedDlg() = default;

BOOL CConvertIndexedDlg::OnInitDialog() {
  // The combo boxes get their windows and items before the base class start-up, because an item
  // can only be selected once it is in the list.
  m_modeCombo.SubclassDlgItem(IDC_INDEXED_MODE, this);
  m_depthCombo.SubclassDlgItem(IDC_INDEXED_DEPTH, this);
  ComboFromExtractString(IDC_INDEXED_MODE, PaletteModeItems(), -1);
  ComboFromExtractString(IDC_INDEXED_DEPTH, PaletteDepthItems(), -1);
  return CQorlDialog::OnInitDialog();
}

void CConvertIndexedDlg::InitData(CCustomData& data) {
  // Init goes first: InitData ends by selecting the depth item, which needs the host.
  m_common.Init(this, m_image, &m_depthCombo, &m_modeCombo, 0);
  m_common.InitData(data);
}

void CConvertIndexedDlg::SaveData(CCustomData& data) { m_common.SaveData(data); }

void CConvertIndexedDlg::ExchangeData() { m_common.ExchangeData(); }

int CConvertIndexedDlg::VerifyData(unsigned int id, unsigned int notification) {
  return m_common.VerifyData(id, notification);
}
