/*
 * Stores a chosen file format, convert mode and per-format option values in a property bag, and
 * runs the dialog controls that edit them. The dialog part is used in order: Init gives host and
 * flags, InitData loads the record, VerifyData with control 0 fills the list, ExchangeData moves
 * values between controls and members, and SaveData writes them back. m_classes runs parallel to
 * the list entries, so a selection index stands for a file class as long as both come from the
 * same InitFileFormatsList call.
 */
#include "bitmapqorl/io2d/format_selection.h"

#include "bitmapqorl/io2d/two_d_io.h"
#include "qorltools/files/file_io.h"
#include "qorltools/files/file_registry.h"

namespace {

constexpr unsigned int kImageKinds = 0x13000;
constexpr unsigned int k3DKind = 0x4000;
constexpr unsigned int kCommonType = 0x10;

bool IsWebClass(unsigned int c) { return c == FCC("GIF ") || c == FCC("JPEG") || c == FCC("PNG "); }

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
  // Two lookups: the loading or saving bag, then the format's bag inside it; a miss at either
  // level leaves values empty.
  if (record.GetCustomData(PropertiesKey(loading), outer)) outer.GetCustomData(format, values);
  return values;
}

void CFormatSelection::SetFormatProperties(int loading, unsigned int format, CCustomData& record,
                                           const CCustomData& values) {
  CCustomData outer;
  // The existing bag is read before it is written back, so storing options for 'PNG ' keeps those
  // already held for 'JPEG'; without this read they would be lost.
  record.GetCustomData(PropertiesKey(loading), outer);
  outer.SetCustomData(format, values);
  record.SetCustomData(PropertiesKey(loading), outer);
}

// --- the chooser's controls ------------------------------------------------------------

void CDlgFormatSelection::Init(CFormatSelectionHost* host, int flags) {
  m_pHost = host;
  m_nFlags = flags;
}

void CDlgFormatSelection::InitControls() {
  // Runs from both ExchangeData and VerifyData, and returns without setting m_bControls while the
  // host has no window, so a later call can still do the hiding; after that it happens once.
  if (m_bControls || m_pHost == nullptr || m_pHost->GetHostWindow() == nullptr) return;
  m_bControls = true;
  if (!(m_nFlags & FORMAT_HAS_PROPERTIES)) m_pHost->ShowControl(kProperties, false);
  if (m_nFlags & FORMAT_NO_COMMON_CHECK) m_pHost->ShowControl(kCommonOnly, false);
}

void CDlgFormatSelection::InitData(const CCustomData& record) {
  m_nFormat = FCC("JPEG");
  record.GetUInt(kFormatKey, m_nFormat, FCC("JPEG"));
  m_bCommonOnly = 1;
  record.GetBool(kCommonKey, m_bCommonOnly, 1);
  // A chooser without the check box ignores the stored choice, since the user would have no means
  // to lift the filter.
  if (m_nFlags & FORMAT_NO_COMMON_CHECK) m_bCommonOnly = 0;
  if (m_nFlags & FORMAT_HAS_MODE) {
    m_nMode = FORMAT_KEEP_SOURCE_IF_POSSIBLE;
    record.GetUInt(kModeKey, m_nMode, FORMAT_KEEP_SOURCE_IF_POSSIBLE);
  }
  if (m_nFlags & FORMAT_HAS_PROPERTIES) {
    m_properties = CCustomData();
    record.GetCustomData(PropertiesKey(Loading()), m_properties);
  }
  if (m_nFlags == FORMAT_LIST_ALL) return;
  const unsigned int kind = fileGetKindOf(m_nFormat);
  const bool keep = ((m_nFlags & FORMAT_LIST_IMAGES) && (kind & kImageKinds)) ||
                    ((m_nFlags & FORMAT_LIST_3D) && (kind & k3DKind)) || (m_nFlags & FORMAT_LIST_WEB);
  if (keep) return;
  // When images and 3D are both listed, JPEG is the fallback; LIGT is taken for a 3D list alone.
  if (m_nFlags & (FORMAT_LIST_IMAGES | FORMAT_LIST_WEB))
    m_nFormat = FCC("JPEG");
  else if (m_nFlags & FORMAT_LIST_3D)
    m_nFormat = FCC("LIGT");
}

void CDlgFormatSelection::SaveData(CCustomData& record) const {
  record.SetUInt(kFormatKey, m_nFormat);
  record.SetBool(kCommonKey, m_bCommonOnly);
  // Mode and options are written just when the chooser has them, so values already in the record
  // under those keys survive a chooser that does not show them.
  if (m_nFlags & FORMAT_HAS_MODE) record.SetUInt(kModeKey, m_nMode);
  if (m_nFlags & FORMAT_HAS_PROPERTIES) record.SetCustomData(PropertiesKey(Loading()), m_properties);
}

void CDlgFormatSelection::ExchangeData() {
  InitControls();
  if (m_pHost == nullptr) return;
  m_pHost->ExchangeInt(kFormatList, m_nSelection);
  // The format follows the selection in both directions of the exchange, so the list must be
  // filled beforehand: with m_classes empty, or with index -1 for no selection, the format becomes
  // 0.
  m_nFormat = m_nSelection >= 0 && size_t(m_nSelection) < m_classes.size() ? m_classes[size_t(m_nSelection)] : 0;
  if ((m_nFlags & 0xFF) != FORMAT_LIST_WEB && !(m_nFlags & FORMAT_NO_COMMON_CHECK))
    m_pHost->ExchangeInt(kCommonOnly, m_bCommonOnly);
  if (m_nFlags & FORMAT_HAS_MODE) {
    int mode = m_nMode != 0 ? 1 : 0;
    m_pHost->ExchangeGroup(kKeepSource, kAlwaysConvert, mode);
    m_nMode = mode != 0 ? FORMAT_ALWAYS_CONVERT : FORMAT_KEEP_SOURCE_IF_POSSIBLE;
  }
}

void CDlgFormatSelection::InitFileFormatsList() {
  m_classes.clear();
  std::vector<CXTString<wchar_t>> entries;
  unsigned int count = 0;
  CFileExt* types = fileGetRegisteredFiles(count, 0);
  for (unsigned int i = 0; i < count; ++i) {
    const CFileExt& type = types[i];
    const unsigned int properties = type.GetProperties(), kind = type.GetKindOf(), c = type.GetClass();
    if (m_bCommonOnly && !(properties & kCommonType)) continue;
    // Either of two bits qualifies a type for loading and either of two others for saving. With
    // properties 0x11, 0x11 & 5 is 1, so it is listed for loading; 0x11 & 0xA is 0, so it is left
    // out for saving.
    if ((m_nFlags & FORMAT_FOR_LOADING) && !(properties & 5)) continue;
    if ((m_nFlags & FORMAT_FOR_SAVING) && !(properties & 0xA)) continue;
    if ((m_nFlags & 0xFF) != FORMAT_LIST_ALL) {
      const bool matches = ((m_nFlags & FORMAT_LIST_IMAGES) && (kind & kImageKinds)) ||
                           ((m_nFlags & FORMAT_LIST_3D) && (kind & k3DKind)) ||
                           ((m_nFlags & FORMAT_LIST_WEB) && IsWebClass(c));
      if (!matches) continue;
    }
    CXStringArrayW extensions;
    fileGetExtensionArray(c, extensions, true);
    CXTString<wchar_t> text = type.GetDescription() + L" (";
    for (int k = 0; k < extensions.GetSize(); ++k) {
      if (k > 0) text += L", ";
      text += extensions[k];
    }
    text += L")";
    entries.push_back(text);
    m_classes.push_back(c);
  }
  // The array is released after the loop because type refers into it; the texts and classes kept
  // are copies.
  fileFreeRegisteredFiles(types, count);
  if (m_pHost != nullptr) m_pHost->SetListEntries(kFormatList, entries);
}

int CDlgFormatSelection::FindFormat(unsigned int format) const {
  for (size_t i = 0; i < m_classes.size(); ++i)
    if (m_classes[i] == format) return int(i);
  // A format that was filtered out selects the first entry, so 0 does not prove a match.
  return 0;
}

void CDlgFormatSelection::UpdateButton() {
  if (m_pHost == nullptr || !(m_nFlags & FORMAT_HAS_PROPERTIES)) return;
  m_pHost->EnableControl(kProperties, CFileIo::HasDialog(m_nFormat, false) != IO_DIALOG_NONE);
}

void CDlgFormatSelection::VerifyData(unsigned int control, unsigned int) {
  InitControls();
  if (m_pHost == nullptr) return;
  switch (control) {
    case 0:
      InitFileFormatsList();
      m_nSelection = FindFormat(m_nFormat);
      m_pHost->SetListSelection(kFormatList, m_nSelection);
      UpdateButton();
      break;
    case kProperties: {
      CCustomData values;
      m_properties.GetCustomData(m_nFormat, values);
      ShowFormatProperty(Loading() ? 1 : 0, values);
      UpdateButton();
      break;
    }
    case kCommonOnly:
      InitFileFormatsList();
      m_pHost->SetListSelection(kFormatList, FindFormat(m_nFormat));
      break;
    default:
      UpdateButton();
  }
}

void CDlgFormatSelection::UpdateDialog() {
  if (m_pHost == nullptr || (m_nFlags & FORMAT_HAS_MODE)) return;
  m_pHost->ModifyControl(kKeepSource, 8, 15);
  m_pHost->ModifyControl(kAlwaysConvert, 8, -1);
}

void CDlgFormatSelection::ShowFormatProperty(int loading, CCustomData& values) {
  CFileExt type;
  if (!fileGetExtensionInfo(m_nFormat, type)) return;
  const unsigned int kind = type.GetKindOf();
  // Compared for equality, unlike the masks above: a kind of 0x2000 passes the image filter of the
  // list but opens no dialog here.
  if (kind != 0x1000 && kind != 0x3000 && kind != 0x10000) return;
  CWnd* parent = m_pHost != nullptr ? m_pHost->GetHostWindow() : nullptr;
  // A cancelled dialog returns 0 and leaves the stored values as they were.
  if (ShowBitmapFormatProperty(loading, m_nFormat, values, parent) != 0) m_properties.SetCustomData(m_nFormat, values);
}

int CDlgFormatSelection::ShowBitmapFormatProperty(int loading, unsigned int format, CCustomData& values, CWnd* parent) {
  return C2DIo::DisplayFormatDialog(format, loading != 0, 1, nullptr, &values, parent) ? 1 : 0;
}
