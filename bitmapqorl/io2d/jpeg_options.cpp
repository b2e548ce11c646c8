/*
 * Fills the JPEG quality and progressive choice from the picture's attributes or the option
 * record, keeps them in step with the controls, and writes them back. InitData picks the source of
 * the quality and records it in m_bFromOriginal. That flag then selects the markup text and
 * decides whether SaveData also updates the option record. A changed quality clears it through
 * VerifyData or ChangeValues, and only another InitData can set it again.
 */
#include "bitmapqorl/io2d/jpeg_options.h"

#include "bitmapqorl/resources/bitmapqorl_resources.h"
#include "bitmapqorl/resources/option_dialogs.h"
#include "qorltools/framework/custom_static.h"

namespace {

constexpr wchar_t kRetrievedText[] =
    L"<b>%d quality ratio has been retrieved from the original JPEG file.</b> Depending on the change you made on "
    L"the image, this ratio is a good choice to keep image quality without increasing the file size.";

// Leaves value untouched on failure, so a caller can preload its default.
bool GetUInt(const CCustomData& data, unsigned int id, unsigned int& value) {
  CTagValue v;
  if (!CLayerBitmap::HasImageAttribute(data, id) ||
      CLayerBitmap::GetImageAttribute(data, id, v, TAGDATA_UINT, CXTString<wchar_t>()) == 0)
    return false;
  value = static_cast<unsigned int>(v.GetUInt());
  return true;
}

void SetUInt(CCustomData& data, unsigned int id, unsigned int value) {
  CTagValue v;
  v.SetUInt(value);
  CLayerBitmap::SetImageAttribute(data, id, v);
}

}  // namespace

CJPEGOptions::CJPEGOptions(CLayerBitmap* bitmap, CCustomData* options, CWnd* parent)
    : CIOBmapOptions(bitmap, options, IDD_JPEG_SETTINGS, JpegSettingsTemplate(), parent) {}

CJPEGOptions::~CJPEGOptions() = default;

BOOL CJPEGOptions::OnInitDialog() {
  SetRange(kQualitySlider, 0, 100);
  m_markup = std::make_unique<CCustomStatic>();
  m_markup->SubclassDlgItem(kMarkupText, this);
  const BOOL result = CQorlDialog::OnInitDialog();
  ShowTexts();
  return result;
}

void CJPEGOptions::ExchangeData() {
  ExchangeUInt(kQualitySlider, m_nQuality, 0, DLG_RANGE_MIN | DLG_RANGE_MAX, 0, 100, 75);
  ExchangeBool(kProgressiveCheck, m_bProgressive);
}

int CJPEGOptions::VerifyData(unsigned int id, unsigned int) {
  GetDataFromDialog();
  if (!AreParamsValid()) return 0;
  // m_nQuality already holds the slider's new position here, so the comparison needs the last
  // shown value. ShowTexts must come after it because it overwrites m_shownQuality.
  if (id == kQualitySlider && m_nQuality != m_shownQuality) m_bFromOriginal = false;
  ShowTexts();
  SetDataToDialog();
  return 1;
}

void CJPEGOptions::ShowTexts() {
  // Recorded even without a window, so the first slider change is compared with the loaded
  // quality.
  m_shownQuality = m_nQuality;
  if (m_hWnd == nullptr) return;
  SetText(kQualityNumber, GetQualityText());
  SetText(kMarkupText, GetMarkupText());
}

void CJPEGOptions::InitData(const CCustomData& data, const CCustomData& bitmapData) {
  unsigned int interlace = 3;
  GetUInt(bitmapData, FCC("INTE"), interlace);
  // Only 1 turns progressive off; a missing attribute keeps the preset 3 and turns it on.
  m_bProgressive = interlace != 1;
  m_bFromOriginal = GetBitmap() != nullptr && GetUInt(GetBitmap()->GetCustomData(), FCC("QUAL"), m_nQuality);
  if (!m_bFromOriginal) {
    m_nQuality = 75;
    data.GetUInt(FCC("QUAL"), m_nQuality, 75);
  }
  if (m_nQuality > 100) m_nQuality = 100;
  ShowTexts();
}

void CJPEGOptions::SaveData(CCustomData& data, CCustomData& bitmapData) const {
  SetUInt(bitmapData, FCC("QUAL"), m_nQuality);
  CTagValue chosen;
  chosen.SetBool(true);
  CLayerBitmap::SetImageAttribute(bitmapData, FCC("QLFL"), chosen);
  SetUInt(bitmapData, FCC("INTE"), m_bProgressive ? 3 : 1);
  // With the original's quality still in use, the progressive choice also stays out of the option
  // record.
  if (!m_bFromOriginal) {
    data.SetUInt(FCC("QUAL"), m_nQuality);
    data.SetUInt(FCC("INTE"), m_bProgressive ? 3u : 1u);
  }
}

int CJPEGOptions::ChangeValues(unsigned int control, unsigned int quality, bool progressive) {
  // Checked before any assignment, so a refused call changes nothing.
  if (quality > 100) return 0;
  if (control == kQualitySlider && quality != m_nQuality) m_bFromOriginal = false;
  m_nQuality = quality;
  m_bProgressive = progressive;
  return 1;
}

CXTString<wchar_t> CJPEGOptions::GetQualityText() const {
  CXTString<wchar_t> text;
  text.Format(L"%d", int(m_nQuality));
  return text;
}

CXTString<wchar_t> CJPEGOptions::GetMarkupText() const {
  CXTString<wchar_t> text;
  if (m_bFromOriginal) {
    text.Format(kRetrievedText, int(m_nQuality));
    return text;
  }
  // The bounds are exclusive: 81 is best, 80 and the default 75 are high, 70 is medium, 50 is low.
  const unsigned int id = m_nQuality > 80   ? IDS_JPEG_QUALITY_BEST
                          : m_nQuality > 70 ? IDS_JPEG_QUALITY_HIGH
                          : m_nQuality > 50 ? IDS_JPEG_QUALITY_MEDIUM
                                            : IDS_JPEG_QUALITY_LOW;
  return LoadResourceString(id, nullptr);
}
