/*
 * Puts up the windows of a movie save and gives their answers back to the AVI parser, which
 * reaches them through the two hooks set at the end. Without a display each hook answers yes at
 * once, so the stored choices stand. The settings window edits the CAviDlg record it was given, by
 * reference; depth and proportions pass through fields of the window first. The compressor chooser
 * collects the usable codes when it is built, and its list, index and limits all rest on that
 * order. In both windows VerifyData fetches the controls, refuses bad values, updates what depends
 * on them and shows the result.
 */
#include "bitmapqorl/io2d/avi_dialogs.h"

#include "bitmapqorl/bitmaps/convert_index_dialog.h"
#include "bitmapqorl/bitmaps/layer_bitmap.h"
#include "bitmapqorl/io2d/avi_codecs.h"
#include "bitmapqorl/resources/option_dialogs.h"
#include "platform/win32/common_controls.h"
#include "platform/win32/display.h"

namespace {

constexpr unsigned int kClicked = 0;
constexpr int kEyedropperBitmap = 5009;
constexpr unsigned int kChooserTitle = 7265;

// Packs four characters with the first in the low byte: "MJPG" gives 0x47504A4D. The array
// parameter accepts only literals of exactly four characters, and the unsigned char casts keep a
// character above 127 from spreading its sign over the other bytes.
constexpr unsigned long Code(const char (&text)[5]) {
  return static_cast<unsigned long>(static_cast<unsigned char>(text[0])) |
         static_cast<unsigned long>(static_cast<unsigned char>(text[1])) << 8 |
         static_cast<unsigned long>(static_cast<unsigned char>(text[2])) << 16 |
         static_cast<unsigned long>(static_cast<unsigned char>(text[3])) << 24;
}

// The compressors a movie is commonly written with, in the order listed.
struct KnownCompressor {
  unsigned long code;
  const wchar_t* name;
};
const KnownCompressor kKnown[] = {
    {Code("MJPG"), L"Motion JPEG"},         {Code("FMP4"), L"MPEG-4 part 2"},   {Code("XVID"), L"Xvid MPEG-4"},
    {Code("H264"), L"H.264"},               {Code("FFV1"), L"FFV1 (lossless)"}, {Code("HFYU"), L"HuffYUV (lossless)"},
    {Code("MSVC"), L"Microsoft Video 1"},   {Code("cvid"), L"Cinepak"},
};

const wchar_t* NameOf(unsigned long code) {
  for (const KnownCompressor& k : kKnown)
    if (k.code == code) return k.name;
  return L"";
}

bool AviOptionsWindow(CAviDlg& values, CLayerBitmap* first, CCustomData& options, CWnd* parent) {
  if (!IsDisplayOpen()) return true;  // no one to ask: the stored options stand
  CAviOptionsDlg dialog(values, first, &options, parent);
  return dialog.DoModal() == IDOK;
}

bool CompressorWindow(aviIO::Compressor& choice, int, int, int depth, CWnd* parent) {
  if (!IsDisplayOpen()) return true;
  CCompressorChooserDlg dialog(choice, depth, parent);
  return dialog.DoModal() == IDOK;
}

}  // namespace

// --- AVI Settings --------------------------------------------------------------------------------

CAviOptionsDlg::CAviOptionsDlg(CAviDlg& values, CLayerBitmap* first, CCustomData* options, CWnd* parent)
    : CIOBmapOptions(first, options, IDD_AVI_SETTINGS, AviSettingsTemplate(), parent),
      m_values(values),
      m_options(options) {}

CAviOptionsDlg::~CAviOptionsDlg() = default;

BOOL CAviOptionsDlg::OnInitDialog() {
  // The swatch is attached first because UpdateDialogControls colours it only once it has a
  // window.
  m_colour.SubclassDlgItem(IDC_AVI_BACKGROUND, this);
  m_pick.SubclassDlgItem(IDC_AVI_PICK_BACKGROUND, this);
  m_pick.SetTransparentBitmap(kEyedropperBitmap, 0, 0);
  const BOOL result = CIOBmapOptions::OnInitDialog();
  UpdateDialogControls();
  return result;
}

// Depth and proportions are mirrored in fields of the types that the control exchange works with.
// A nonzero m_toPalette becomes index 1, the 8-bit button of the group.
void CAviOptionsDlg::InitData(const CCustomData& options, const CCustomData&) {
  m_values.InitData(options, GetBitmap());
  m_depthIndex = m_values.m_toPalette != 0 ? 1 : 0;
  m_keepProportions = m_values.m_keepProportions ? 1 : 0;
  UpdateDialogControls();
}

// Writes m_values only; the mirrored depth and proportions get there through VerifyData.
void CAviOptionsDlg::SaveData(CCustomData& options, CCustomData&) const { m_values.SaveData(options); }

// Rate, width and height go straight into m_values with a minimum of 1, and their defaults equal
// the fallbacks of CAviDlg::InitData. Group indexes follow the button order: depth 0 is 24 bits
// and 1 is 8 bits, size 0 is resize and 1 is crop.
void CAviOptionsDlg::ExchangeData() {
  ExchangeGroup(IDC_AVI_DEPTH24, IDC_AVI_DEPTH8, m_depthIndex);
  ExchangeInt(IDC_AVI_RATE, m_values.m_rate, 0, DLG_RANGE_REPORT | DLG_RANGE_MIN, 1, 0x7FFFFFFF, 25);
  ExchangeInt(IDC_AVI_WIDTH, m_values.m_width, 0, DLG_RANGE_REPORT | DLG_RANGE_MIN, 1, 0x7FFFFFFF, 720);
  ExchangeInt(IDC_AVI_HEIGHT, m_values.m_height, 0, DLG_RANGE_REPORT | DLG_RANGE_MIN, 1, 0x7FFFFFFF, 576);
  ExchangeBool(IDC_AVI_KEEP_PROPORTIONS, m_keepProportions);
  ExchangeGroup(IDC_AVI_RESIZE, IDC_AVI_CROP, m_values.m_keepSize);
}

int CAviOptionsDlg::VerifyData(unsigned int id, unsigned int) {
  GetDataFromDialog();
  if (!AreParamsValid()) return 0;
  // The mirrors are copied before the sides are linked, since CAviDlg::VerifyData looks at
  // m_keepProportions. With a 640x480 first frame and the proportions kept, an edited width of 320
  // sets the height to 240, which SetDataToDialog then shows.
  m_values.m_toPalette = m_depthIndex;
  m_values.m_keepProportions = m_keepProportions != 0;
  // The linked side follows the one edited.
  if (id == unsigned(IDC_AVI_WIDTH)) m_values.VerifyData(CAviDlg::kWidth, m_values.m_width);
  if (id == unsigned(IDC_AVI_HEIGHT)) m_values.VerifyData(CAviDlg::kHeight, m_values.m_height);
  UpdateDialogControls();
  SetDataToDialog();
  return 1;
}

void CAviOptionsDlg::UpdateDialogControls() {
  // InitData calls this too, so it has to do nothing while there is no window.
  if (m_hWnd == nullptr) return;
  EnableControl(IDC_AVI_SETTINGS, m_values.SettingsEnabled());
  if (m_colour.m_hWnd != nullptr) m_colour.SetBackgroundColor(m_values.m_background);
}

BOOL CAviOptionsDlg::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  // Only a real command is handled here; with handler info given, MFC is merely asking who would
  // handle it, and a nonzero code is another kind of notification.
  if (nCode == 0 && pHandlerInfo == nullptr) {
    if (nID == UINT(IDC_AVI_SETTINGS)) {
      // The palette of the 8-bit movie, in the same options.
      CConvertIndexedDlg palette(GetBitmap(), m_options, this);
      palette.DoModal();
      return TRUE;
    }
    if (nID == UINT(IDC_AVI_BACKGROUND) || nID == UINT(IDC_AVI_PICK_BACKGROUND)) {
      const bool chosen = nID == UINT(IDC_AVI_BACKGROUND) ? ChooseSwatchColour(this, m_colour, m_values.m_background)
                                                          : PickSwatchColour(this, m_colour, m_values.m_background);
      // A colour choice that was cancelled is not reported as a change.
      if (chosen) DialogChange(nID, 1, kClicked);
      return TRUE;
    }
  }
  return CIOBmapOptions::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// --- the compressor chooser --------------------------------------------------------------------------

CCompressorChooserDlg::CCompressorChooserDlg(aviIO::Compressor& choice, int, CWnd* parent)
    : CQorlDialog(&m_record, IDD_COMPRESSOR_CHOOSER, parent), m_choice(choice) {
  m_lpDialogTemplate = CompressorChooserTemplate();
  // Collected before the window opens, because the list rows, the index found in InitData and the
  // upper limit in ExchangeData are all taken from m_codes.
  for (const KnownCompressor& k : kKnown)
    if (AviEncoderAvailable(uint32_t(k.code))) m_codes.push_back(k.code);
}

CCompressorChooserDlg::~CCompressorChooserDlg() = default;

BOOL CCompressorChooserDlg::OnInitDialog() {
  // Row 0 is full frames, so m_codes[i] stands on row i + 1. Rows are separated by a bar and read
  // like "MJPG - Motion JPEG".
  CXTString<wchar_t> items(L"Full Frames (Uncompressed)");
  for (unsigned long code : m_codes) {
    CXTString<wchar_t> item;
    item.Format(L"|%c%c%c%c - %s", wchar_t(code & 0xFF), wchar_t(code >> 8 & 0xFF), wchar_t(code >> 16 & 0xFF),
                wchar_t(code >> 24 & 0xFF), NameOf(code));
    items += item;
  }
  ComboFromExtractString(IDC_CHOOSER_LIST, items, -1);
  SetRange(IDC_CHOOSER_QUALITY, 0, 100);
  SetWindowText(LoadResourceString(kChooserTitle, L"Choose your AVI compressor"));
  const BOOL result = CQorlDialog::OnInitDialog();
  UpdateDialogControls();
  return result;
}

// A stored code that is not in the list falls back to row 0. Quality is kept in hundredths of a
// percent: 7500 shows as 75, anything above 10000 as 100, and a negative value as the default 75.
// A rate of 0 means switched off, yet 15 or 300 is still put in its field, ready for when the box
// is ticked.
void CCompressorChooserDlg::InitData(CCustomData&) {
  m_index = 0;
  for (size_t i = 0; i < m_codes.size(); ++i)
    if (m_codes[i] == m_choice.code) m_index = unsigned(i + 1);
  m_quality = m_choice.quality < 0 ? 75 : unsigned(std::min<long>(m_choice.quality, 10000) / 100);
  m_useKeyRate = m_choice.keyRate > 0;
  m_keyRate = m_choice.keyRate > 0 ? unsigned(m_choice.keyRate) : 15;
  m_useDataRate = m_choice.dataRate > 0;
  m_dataRate = m_choice.dataRate > 0 ? unsigned(m_choice.dataRate) : 300;
}

void CCompressorChooserDlg::SaveData(CCustomData&) {
  // The reverse of InitData: row 1 gives m_codes[0], while row 0 or a row past the list gives code
  // 0. An unticked rate is stored as 0, which InitData reads back as off.
  m_choice.code = m_index == 0 || m_index > m_codes.size() ? 0 : m_codes[m_index - 1];
  m_choice.quality = long(m_quality) * 100;
  m_choice.keyRate = m_useKeyRate != 0 ? long(m_keyRate) : 0;
  m_choice.dataRate = m_useDataRate != 0 ? long(m_dataRate) : 0;
}

void CCompressorChooserDlg::ExchangeData() {
  ExchangeUInt(IDC_CHOOSER_LIST, m_index, 0, 0, 0, unsigned(m_codes.size()), 0);
  ExchangeUInt(IDC_CHOOSER_QUALITY, m_quality, 0, DLG_RANGE_MIN | DLG_RANGE_MAX, 0, 100, 75);
  ExchangeBool(IDC_CHOOSER_KEY_CHECK, m_useKeyRate);
  ExchangeUInt(IDC_CHOOSER_KEY_RATE, m_keyRate, 0, DLG_RANGE_REPORT | DLG_RANGE_MIN, 1, 0xFFFF, 15);
  ExchangeBool(IDC_CHOOSER_DATA_CHECK, m_useDataRate);
  ExchangeUInt(IDC_CHOOSER_DATA_RATE, m_dataRate, 0, DLG_RANGE_REPORT | DLG_RANGE_MIN, 1, 0x7FFFFFFF, 300);
}

int CCompressorChooserDlg::VerifyData(unsigned int, unsigned int) {
  GetDataFromDialog();
  if (!AreParamsValid()) return 0;
  UpdateDialogControls();
  SetDataToDialog();
  return 1;
}

void CCompressorChooserDlg::UpdateDialogControls() {
  if (m_hWnd == nullptr) return;
  // Full frames have no compressor settings.
  const bool compressed = m_index != 0;
  EnableControl(IDC_CHOOSER_QUALITY, compressed);
  EnableControl(IDC_CHOOSER_KEY_CHECK, compressed);
  // A rate field needs both a compressor and its own tick box.
  EnableControl(IDC_CHOOSER_KEY_RATE, compressed && m_useKeyRate != 0);
  EnableControl(IDC_CHOOSER_DATA_CHECK, compressed);
  EnableControl(IDC_CHOOSER_DATA_RATE, compressed && m_useDataRate != 0);
  CXTString<wchar_t> number;
  number.Format(L"%u", m_quality);
  SetText(IDC_CHOOSER_NUMBER, number);
}

// Until this has run the parser shows no windows: the stored options are used, and a stored
// compressor is accepted when it has an encoder.
void InstallAviDialogs() {
  aviIO::SetOptionsDialogHook(&AviOptionsWindow);
  aviIO::SetCompressorChooserHook(&CompressorWindow);
}
