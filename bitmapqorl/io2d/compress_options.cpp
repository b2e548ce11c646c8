/*
 * Lets the user set one quality from 0 to 100 and keeps it in the option record, the picture's
 * bitmap data or both. InitData decides where the starting value comes from and remembers that in
 * m_fromBitmapData, which SaveData later uses to choose what to write, so loading must come before
 * saving. The number shown beside the control is refreshed separately through ShowNumber.
 */
#include "bitmapqorl/io2d/compress_options.h"

#include "bitmapqorl/bitmaps/layer_bitmap.h"
#include "bitmapqorl/io2d/jpeg_options.h"
#include "bitmapqorl/io2d/two_d_io.h"
#include "bitmapqorl/resources/option_dialogs.h"
#include "platform/win32/display.h"
#include "qorltools/runtime/fourcc.h"
#include "qorltools/services/tag_values.h"

namespace {

constexpr unsigned int kQuality = qorl::FourCC("QUAL");
constexpr unsigned int kChosen = qorl::FourCC("QLFL");
constexpr unsigned int kDefaultQuality = 75;

}  // namespace

CCompressOptions::CCompressOptions(CLayerBitmap* bitmap, CCustomData* options, CWnd* parent)
    : CIOBmapOptions(bitmap, options, IDD_COMPRESSION, CompressionDialogTemplate(), parent) {}

CCompressOptions::~CCompressOptions() = default;

BOOL CCompressOptions::OnInitDialog() {
  SetRange(IDC_COMPRESSION_QUALITY, 0, 100);
  const BOOL result = CQorlDialog::OnInitDialog();
  ShowNumber();
  return result;
}

void CCompressOptions::InitData(const CCustomData& options, const CCustomData& bitmapData) {
  CTagValue value;
  // The picture's value counts only when the attribute is present and can also be read as an
  // unsigned number; otherwise the record's value or the default is used.
  m_fromBitmapData = CLayerBitmap::HasImageAttribute(bitmapData, kQuality) &&
                     CLayerBitmap::GetImageAttribute(bitmapData, kQuality, value, TAGDATA_UINT,
                                                     CXTString<wchar_t>()) != 0;
  if (m_fromBitmapData)
    m_quality = unsigned(value.GetUInt());
  else
    options.GetUInt(kQuality, m_quality, kDefaultQuality);
  // Stored values are not bound by the control's range, so a 150 is cut to 100 here.
  if (m_quality > 100) m_quality = 100;
  ShowNumber();
}

void CCompressOptions::SaveData(CCustomData& options, CCustomData& bitmapData) const {
  CTagValue quality;
  quality.SetUInt(m_quality);
  CLayerBitmap::SetImageAttribute(bitmapData, kQuality, quality);
  // A quality that came from the picture leaves the record's default alone: with 75 in the record
  // and 40 in the picture, choosing 60 puts 60 in the bitmap data and the record keeps 75.
  if (!m_fromBitmapData) options.SetUInt(kQuality, m_quality);
  CTagValue chosen;
  chosen.SetBool(true);
  CLayerBitmap::SetImageAttribute(bitmapData, kChosen, chosen);
}

void CCompressOptions::ExchangeData() {
  ExchangeUInt(IDC_COMPRESSION_QUALITY, m_quality, 0, DLG_RANGE_MIN | DLG_RANGE_MAX, 0, 100, kDefaultQuality);
}

void CCompressOptions::ShowNumber() {
  CXTString<wchar_t> number;
  number.Format(L"%d", int(m_quality));
  SetText(IDC_COMPRESSION_NUMBER, number);
}

int CCompressOptions::VerifyData(unsigned int id, unsigned int) {
  // The control's value must reach m_quality before ShowNumber formats it. Invalid input returns 0
  // before the number or the controls are touched.
  GetDataFromDialog();
  if (!AreParamsValid()) return 0;
  if (id == unsigned(IDC_COMPRESSION_QUALITY)) ShowNumber();
  SetDataToDialog();
  return 1;
}

bool RunSaveOptions(unsigned int classId, CLayerBitmap* first, CCustomData& options, CWnd* parent) {
  if (classId == qorl::FourCC("JPEG")) {
    CJPEGOptions dialog(first, &options, parent);
    return dialog.DoModal() == IDOK;
  }
  CCompressOptions dialog(first, &options, parent);
  return dialog.DoModal() == IDOK;
}

bool ShowImageLibrarySaveOptions(unsigned int classId, CLayerBitmap* first, CCustomData& options, CWnd* parent) {
  if (!IsDisplayOpen()) return true;
  return RunSaveOptions(classId, first, options, parent);
}
