#include "bitmapqorl/io2d/jpeg_options.h"

#include "bitmapqorl/resources/bitmapqorl_resources.h"

namespace {

constexpr wchar_t kRetrievedText[] =
    L"<b>%d quality ratio has been retrieved from the original JPEG file.</b> Depending on the change you made on "
    L"the image, this ratio is a good choice to keep image quality without increasing the file size.";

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

CJPEGOptions::CJPEGOptions(CLayerBitmap* bitmap) : m_pBitmap(bitmap) {}

void CJPEGOptions::InitData(const CCustomData& data, const CCustomData& bitmapData) {
  unsigned int interlace = 3;
  GetUInt(bitmapData, FCC("INTE"), interlace);
  m_bProgressive = interlace != 1;
  m_bFromOriginal = m_pBitmap != nullptr && GetUInt(m_pBitmap->GetCustomData(), FCC("QUAL"), m_nQuality);
  if (!m_bFromOriginal) {
    m_nQuality = 75;
    GetUInt(data, FCC("QUAL"), m_nQuality);
  }
}

void CJPEGOptions::SaveData(CCustomData& data, CCustomData& bitmapData) const {
  SetUInt(bitmapData, FCC("QUAL"), m_nQuality);
  CTagValue chosen;
  chosen.SetBool(true);
  CLayerBitmap::SetImageAttribute(bitmapData, FCC("QLFL"), chosen);
  SetUInt(bitmapData, FCC("INTE"), m_bProgressive ? 3 : 1);
  if (!m_bFromOriginal) {
    SetUInt(data, FCC("QUAL"), m_nQuality);
    SetUInt(data, FCC("INTE"), m_bProgressive ? 3 : 1);
  }
}

int CJPEGOptions::VerifyData(unsigned int control, unsigned int quality, bool progressive) {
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
  const unsigned int id = m_nQuality > 80   ? IDS_JPEG_QUALITY_BEST
                          : m_nQuality > 70 ? IDS_JPEG_QUALITY_HIGH
                          : m_nQuality > 50 ? IDS_JPEG_QUALITY_MEDIUM
                                            : IDS_JPEG_QUALITY_LOW;
  return LoadResourceString(id, nullptr);
}
