#include "bitmapqorl/io2d/format_selection.h"

namespace {

unsigned int PropertiesKey(int loading) {
  return loading != 0 ? CFormatSelection::kLoadPropertiesKey : CFormatSelection::kSavePropertiesKey;
}

}  // namespace

unsigned int CFormatSelection::GetFormat(const CCustomData& record, FormatSelectionType type) {
  const unsigned int fallback = type == FORMAT_SELECTION_3D ? FCC("WAVF") : type == FORMAT_SELECTION_WEB ? FCC("IHTM")
                                                                                                         : FCC("JPEG");
  unsigned int format = fallback;
  record.GetUInt(kFormatKey, format, fallback);
  return format;
}

void CFormatSelection::SetFormat(CCustomData& record, unsigned int format) { record.SetUInt(kFormatKey, format); }

FormatSelectionConvertMode CFormatSelection::GetMode(const CCustomData& record) {
  unsigned int mode = FORMAT_KEEP_SOURCE_IF_POSSIBLE;
  record.GetUInt(kModeKey, mode, FORMAT_KEEP_SOURCE_IF_POSSIBLE);
  return static_cast<FormatSelectionConvertMode>(mode);
}

void CFormatSelection::SetMode(CCustomData& record, FormatSelectionConvertMode mode) {
  record.SetUInt(kModeKey, mode);
}

CCustomData CFormatSelection::GetFormatProperties(int loading, unsigned int format, const CCustomData& record) {
  CCustomData outer, values;
  if (record.GetCustomData(PropertiesKey(loading), outer)) outer.GetCustomData(format, values);
  return values;
}

void CFormatSelection::SetFormatProperties(int loading, unsigned int format, CCustomData& record,
                                           const CCustomData& values) {
  CCustomData outer;
  record.GetCustomData(PropertiesKey(loading), outer);
  outer.SetCustomData(format, values);
  record.SetCustomData(PropertiesKey(loading), outer);
}
