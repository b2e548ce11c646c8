// Tag values: storage in property bags and conversions between the types.
#include "qorltools/services/tag_value.h"

#include <cmath>
#include <cstring>
#include <cwctype>

#include "platform/win32/windows_types.h"
#include "qorltools/runtime/string_utils.h"

namespace {

// This key is used just inside the value's own bag; in a caller's bag the block lies under the
// caller's id.
constexpr unsigned int kBinaryKey = 583;  // the binary block's key in the value's bag

// Types that share storage compare equal here: TAGDATA_FILESIZE, 0x8002, gives 2, the same as
// TAGDATA_UINT.
unsigned int StorageOf(_TAGDATA_INFO type) { return type & 0xFFF; }

// The pieces of a text list "a ; b ; c", trimmed, empty ones dropped.
CCustomData::CStringArray SplitList(const CXTString<wchar_t>& text) {
  CCustomData::CStringArray pieces;
  int start = 0;
  while (start <= text.GetLength()) {
    int end = text.Find(L" ; ", start);
    if (end < 0) end = text.GetLength();
    CXTString<wchar_t> piece = text.Mid(start, end - start);
    piece.Trim();
    if (!piece.IsEmpty()) pieces.Add(piece);
    // Skips the three characters of the separator: in "a ; b" the first piece ends at 1 and the
    // next starts at 4. A semicolon without blanks around it does not split.
    start = end + 3;
  }
  return pieces;
}

// The numbers of a date text in order (year, month, day, hour, minute,
// second), whatever separates them ("2003:09:01 10:00:00").
bool ParseDate(const CXTString<wchar_t>& text, CXTime& date) {
  // Fields the text does not give stay 0, so a date without a time means midnight.
  int fields[6] = {0, 0, 0, 0, 0, 0};
  int n = 0;
  for (int i = 0; i < text.GetLength() && n < 6;) {
    if (!std::iswdigit(text[i])) {
      ++i;
      continue;
    }
    // The limit keeps v from overflowing by ending a field after a sixth significant digit.
    // "20030901" therefore reads as 200309 and 1, which the check below refuses.
    long long v = 0;
    while (i < text.GetLength() && std::iswdigit(text[i]) && v < 100000) v = v * 10 + (text[i++] - L'0');
    fields[n++] = int(v);
  }
  // Year, month and day are required. The time fields need no lower bound, since a run of digits
  // cannot be negative.
  if (n < 3 || fields[0] < 1970 || fields[0] > 3000 || fields[1] < 1 || fields[1] > 12 || fields[2] < 1 ||
      fields[2] > 31 || fields[3] > 23 || fields[4] > 59 || fields[5] > 61)
    return false;
  SYSTEMTIME st{};
  st.wYear = uint16_t(fields[0]), st.wMonth = uint16_t(fields[1]), st.wDay = uint16_t(fields[2]);
  st.wHour = uint16_t(fields[3]), st.wMinute = uint16_t(fields[4]), st.wSecond = uint16_t(fields[5]);
  return xTimeFromSystemTime(date, st, -1) && date.GetTime() != 0;
}

}  // namespace

// --- value ----------------------------------------------------------------------

CTagValue::~CTagValue() {}

// The copy constructor runs this as well, so a new member has to be added here to be copied at
// all.
CTagValue& CTagValue::operator=(const CTagValue& o) {
  if (this == &o) return *this;
  m_type = o.m_type;
  m_bag = o.m_bag;
  m_texts.Copy(o.m_texts);
  m_ints.Copy(o.m_ints);
  m_floats.Copy(o.m_floats);
  m_text = o.m_text;
  m_date = o.m_date;
  m_number = o.m_number;
  m_float = o.m_float;
  return *this;
}

// Clears just the storage of the new type; the other members keep their contents. The type is
// assigned last because the default case turns it into TAGDATA_EMPTY.
void CTagValue::InitType(_TAGDATA_INFO type) {
  type &= 0xFFFFFF;
  switch (StorageOf(type)) {
    case TAGDATA_TEXT: m_text.Empty(); break;
    case TAGDATA_DATE: break;
    case TAGDATA_CUSTOMDATA: m_bag.RemoveAll(); break;
    case TAGDATA_TEXTARRAY: m_texts.RemoveAll(false); break;
    case TAGDATA_UINTARRAY: m_ints.RemoveAll(false); break;
    case TAGDATA_FLOATARRAY: m_floats.RemoveAll(false); break;
    default: type = TAGDATA_EMPTY; break;
  }
  m_type = type;
}

// The number, float and date keep their last contents. The type alone makes the value empty, so
// callers have to check it before using those getters.
void CTagValue::Init() {
  m_type = TAGDATA_EMPTY;
  m_texts.RemoveAll(false);
  m_ints.RemoveAll(false);
  m_floats.RemoveAll(false);
  m_bag.RemoveAll();
  m_text.Empty();
}

// Each setter writes the type and the one member that goes with it. Older contents of other
// members remain, and the type tells which member counts.
void CTagValue::SetDate(const CXTime& date) { m_type = TAGDATA_DATE, m_date = date; }
void CTagValue::SetText(const CXTString<wchar_t>& text) { m_type = TAGDATA_TEXT, m_text = text; }
void CTagValue::SetFilename(const CXTString<wchar_t>& path) { m_type = TAGDATA_FILENAME, m_text = path; }
void CTagValue::SetCustomData(const CCustomData& data) { m_type = TAGDATA_CUSTOMDATA, m_bag = data; }

// The bag is emptied before the bytes are read, so data must not be a pointer that GetCustomInfo
// gave for this same value.
void CTagValue::SetCustomInfo(const void* data, unsigned int size) {
  m_type = TAGDATA_BINARY;
  m_bag.RemoveAll();
  m_bag.SetBinary(kBinaryKey, data, size);
}

const void* CTagValue::GetCustomInfo(unsigned int& size) const {
  size = 0;
  const void* p = m_bag.GetCustomPtr(kBinaryKey, size);
  // Null has to come with size 0: ToText loops over size without testing the pointer.
  if (p == nullptr) size = 0;
  return p;
}

// Signed and unsigned arrays share m_ints, so an array that is already signed keeps its type. The
// bits are stored as int: 4294967295 is held as -1, and ConvertTo turns it back for an unsigned
// array.
void CTagValue::AddUInt(unsigned int v) {
  if (StorageOf(m_type) != TAGDATA_UINTARRAY) InitType(TAGDATA_UINTARRAY);
  m_ints.Add(int(v));
}

void CTagValue::AddInt(int v) {
  if (StorageOf(m_type) != TAGDATA_UINTARRAY) InitType(TAGDATA_INTARRAY);
  m_ints.Add(v);
}

void CTagValue::AddFloat(float v) {
  if (m_type != TAGDATA_FLOATARRAY) InitType(TAGDATA_FLOATARRAY);
  m_floats.Add(v);
}

// A file name counts as text here and keeps its type when something is appended.
void CTagValue::AddText(const CXTString<wchar_t>& text) {
  if (StorageOf(m_type) == TAGDATA_TEXT)
    m_text += text;
  else
    SetText(text);
}

// The type is not changed, so a caller filling the array through this reference has to make the
// value an array first, for example with InitType.
CXArray<int, int>& CTagValue::GetUIntArray(bool clear) {
  if (clear) m_ints.RemoveAll(false);
  return m_ints;
}

CXArray<float, float>& CTagValue::GetFloatArray(bool clear) {
  if (clear) m_floats.RemoveAll(false);
  return m_floats;
}

void CTagValue::TrimText() {
  if (StorageOf(m_type) == TAGDATA_TEXT) m_text.Trim();
}

// --- bags -------------------------------------------------------------------------

bool CTagValue::GetValueFromData(const CCustomData& data, unsigned int id, _TAGDATA_INFO type) {
  type &= 0xFFFFFF;
  // Checked up front because reading a text list below reports no failure of its own.
  if (!data.HasData(id)) return false;
  switch (StorageOf(type)) {
    case TAGDATA_TEXT:
      if (!data.GetString(id, m_text)) return false;
      break;
    case TAGDATA_UINT: {
      unsigned int v = 0;
      if (!data.GetUInt(id, v)) return false;
      // The bag gives 32 bits, and the type decides the sign: 0xFFFFFFFF becomes -1 for
      // TAGDATA_INT and 4294967295 for the other number types.
      m_number = type == TAGDATA_INT ? (long long)int(v) : (long long)v;
      break;
    }
    case TAGDATA_FLOAT:
      if (!data.GetFloat(id, m_float)) return false;
      break;
    // Dates travel through bags as a SYSTEMTIME block, the form SetValueToData writes.
    case TAGDATA_DATE: {
      SYSTEMTIME st{};
      if (!data.GetBinary(id, &st, sizeof st) || !xTimeFromSystemTime(m_date, st, -1)) return false;
      break;
    }
    case TAGDATA_CUSTOMDATA:
      // A binary block lies directly under id and is moved to the value's own key; plain custom
      // data is a nested bag.
      if (type == TAGDATA_BINARY) {
        unsigned int size = 0;
        const void* p = data.GetCustomPtr(id, size);
        if (p == nullptr) return false;
        m_bag.RemoveAll();
        m_bag.SetBinary(kBinaryKey, p, size);
      } else if (!data.GetCustomData(id, m_bag)) {
        return false;
      }
      break;
    case TAGDATA_TEXTARRAY:
      data.GetStringArray(id, m_texts);
      break;
    case TAGDATA_UINTARRAY:
    case TAGDATA_FLOATARRAY: {
      unsigned int size = 0;
      const void* p = data.GetCustomPtr(id, size);
      // Elements are 4 bytes each: 12 bytes give 3 elements, while 10 bytes are refused.
      if (p == nullptr || size % 4 != 0) return false;
      const int n = int(size / 4);
      if (StorageOf(type) == TAGDATA_UINTARRAY) {
        m_ints.SetSize(n);
        // An empty array may have no buffer, and memcpy must not be given a null pointer even for
        // 0 bytes.
        if (n) std::memcpy(m_ints.GetData(), p, size);
      } else {
        m_floats.SetSize(n);
        if (n) std::memcpy(m_floats.GetData(), p, size);
      }
      break;
    }
    default:
      return false;
  }
  // Set last, so a failed read leaves the old type in place.
  m_type = type;
  return true;
}

bool CTagValue::SetValueToData(CCustomData& data, unsigned int id) const {
  switch (StorageOf(m_type)) {
    case TAGDATA_TEXT: data.SetString(id, m_text); return true;
    // The low 32 bits are stored: -1 goes in as 4294967295, and GetValueFromData restores the sign
    // when asked for TAGDATA_INT.
    case TAGDATA_UINT: data.SetUInt(id, (unsigned int)m_number); return true;
    case TAGDATA_FLOAT: data.SetFloat(id, m_float); return true;
    case TAGDATA_DATE: {
      SYSTEMTIME st{};
      // A date that cannot be expressed as SYSTEMTIME writes nothing, and what the bag held under
      // id stays.
      if (!xTimeGetAsSystemTime(st, m_date)) return false;
      data.SetBinary(id, &st, sizeof st);
      return true;
    }
    case TAGDATA_CUSTOMDATA:
      if (m_type == TAGDATA_BINARY) {
        unsigned int size = 0;
        const void* p = GetCustomInfo(size);
        data.SetBinary(id, p, size);
      } else {
        data.SetCustomData(id, m_bag);
      }
      return true;
    case TAGDATA_TEXTARRAY: data.SetStringArray(id, m_texts); return true;
    case TAGDATA_UINTARRAY:
    case TAGDATA_FLOATARRAY: {
      const bool ints = StorageOf(m_type) == TAGDATA_UINTARRAY;
      const int n = ints ? m_ints.GetSize() : m_floats.GetSize();
      // Without the removal an array stored earlier under id would be read back in place of the
      // empty one.
      if (n == 0) {
        data.RemoveCustom(id);
        return true;
      }
      data.SetBinary(id, ints ? (const void*)m_ints.GetData() : (const void*)m_floats.GetData(),
                     unsigned(n) * 4u);
      return true;
    }
    default:
      return false;
  }
}

// --- conversions ------------------------------------------------------------------

bool CTagValue::HandleParametersAndConvertToType(_TAGDATA_INFO format, const CXTString<wchar_t>&) {
  if (IsEmpty()) return false;
  format &= 0xFFFFFF;
  if (format == 0) return true;
  // With the same storage just the reading changes and no data moves: the number 255 retyped as
  // TAGDATA_COLOR later shows as "RGB: 255 0 0".
  if (StorageOf(format) == StorageOf(m_type)) {
    m_type = format;
    return true;
  }
  // ConvertTo picks its source by the current type, so the new type may be set only after it has
  // succeeded.
  if (!ConvertTo(format)) return false;
  m_type = format;
  return true;
}

// Fills the member that belongs to target but leaves m_type alone;
// HandleParametersAndConvertToType sets that. Text is handled first, as it is the one target open
// to nearly all sources.
bool CTagValue::ConvertTo(_TAGDATA_INFO target) {
  const unsigned int to = StorageOf(target);
  if (to == TAGDATA_TEXT) {
    CXTString<wchar_t> text;
    if (!ToText(text)) return false;
    m_text = text;
    return true;
  }
  switch (StorageOf(m_type)) {
    case TAGDATA_TEXT:
      return TextTo(target);
    case TAGDATA_UINT:
      // Just the plain unsigned type becomes a one-element list; signed numbers, flags, sizes and
      // colours are refused here.
      if (m_type == TAGDATA_UINT && to == TAGDATA_UINTARRAY) {
        m_ints.RemoveAll(false), m_ints.Add(int(m_number));
        return true;
      }
      if (m_type == TAGDATA_UINT && to == TAGDATA_FLOATARRAY) {
        m_floats.RemoveAll(false), m_floats.Add(float((unsigned long long)m_number));
        return true;
      }
      return false;
    case TAGDATA_FLOAT:
      // Durations, lengths and resolutions convert to text alone; a plain float also converts to
      // numbers and lists.
      if (m_type != TAGDATA_FLOAT) return false;
      if (target == TAGDATA_UINT || target == TAGDATA_BOOL) {
        // Converting NaN or infinity to an integer is undefined in C++, so they become 0. The
        // fraction is cut: 2.7 gives 2, and 0.5 asked for as TAGDATA_BOOL gives false.
        m_number = std::isfinite(m_float) ? (long long)m_float : 0;
        return true;
      }
      if (to == TAGDATA_UINTARRAY) {
        m_ints.RemoveAll(false), m_ints.Add(std::isfinite(m_float) ? int(m_float) : 0);
        return true;
      }
      if (to == TAGDATA_FLOATARRAY) {
        m_floats.RemoveAll(false), m_floats.Add(m_float);
        return true;
      }
      return false;
    case TAGDATA_UINTARRAY:
      // The first element stands for the list, and an empty list is refused.
      if ((target == TAGDATA_UINT || target == TAGDATA_INT) && m_ints.GetSize() > 0) {
        // A stored -1 stays -1 when either side is signed; from an unsigned array to TAGDATA_UINT
        // it becomes 4294967295.
        m_number = target == TAGDATA_INT || m_type == TAGDATA_INTARRAY ? (long long)m_ints[0]
                                                                        : (long long)unsigned(m_ints[0]);
        return true;
      }
      return false;
    // The remaining sources, such as dates and float lists, have at most the text conversion
    // above.
    default:
      return false;
  }
}

bool CTagValue::TextTo(_TAGDATA_INFO target) {
  const unsigned int to = StorageOf(target);
  if (to == TAGDATA_UINT) {
    long long v = 0;
    // The text has to begin with a number, for TAGDATA_BOOL too: "12 px" gives 12, while "True"
    // fails. Reading into v keeps m_number unchanged on failure.
    if (target == TAGDATA_INT ? m_text.ScanS(L"%I64d", &v) != 1 : m_text.ScanS(L"%I64u", &v) != 1) return false;
    m_number = v;
    return true;
  }
  if (to == TAGDATA_FLOAT) return m_text.ScanS(L"%f", &m_float) == 1;
  if (to == TAGDATA_DATE) return ParseDate(m_text, m_date);
  if (target == TAGDATA_BINARY) {
    // One byte per character: the low byte of each unit.
    CXTString<char> bytes;
    // A unit such as 0x20AC is cut to 0xAC, so just characters up to 0xFF keep their code.
    for (int i = 0; i < m_text.GetLength(); ++i) bytes += char(m_text[i] & 0xFF);
    m_bag.RemoveAll();
    m_bag.SetBinary(kBinaryKey, static_cast<const char*>(bytes), unsigned(bytes.GetLength()));
    return true;
  }
  if (to == TAGDATA_TEXTARRAY || to == TAGDATA_UINTARRAY || to == TAGDATA_FLOATARRAY) {
    const CCustomData::CStringArray pieces = SplitList(m_text);
    if (to == TAGDATA_TEXTARRAY) {
      m_texts.Copy(pieces);
      return true;
    }
    m_ints.RemoveAll(false), m_floats.RemoveAll(false);
    // Pieces that do not start with a number are skipped: "1 ; x ; 3" gives 1 and 3. The
    // conversion succeeds even when no piece is left.
    for (int i = 0; i < pieces.GetSize(); ++i) {
      if (to == TAGDATA_UINTARRAY) {
        int v = 0;
        if (pieces[i].ScanS(L"%d", &v) == 1) m_ints.Add(v);
      } else {
        float v = 0;
        if (pieces[i].ScanS(L"%f", &v) == 1) m_floats.Add(v);
      }
    }
    return true;
  }
  return false;
}

// Switches on the full type and not on the storage class, because the reading decides the format.
// A new type needs its own case here or it has no text.
bool CTagValue::ToText(CXTString<wchar_t>& text) const {
  switch (m_type) {
    case TAGDATA_UINT: text = FormatString(L"%I64u", (unsigned long long)m_number); return true;
    case TAGDATA_INT: text = FormatString(L"%I64d", m_number); return true;
    case TAGDATA_BOOL: text = LoadResourceString(m_number ? 5353 : 5333, m_number ? L"True" : L"False"); return true;
    case TAGDATA_FILESIZE: text = GetFileSizeString(uint64_t(m_number)); return true;
    case TAGDATA_COLOR:
      // Red is the lowest byte, as in a Windows COLORREF: 0x102030 shows as "RGB: 48 32 16".
      text = FormatString(L"RGB: %d %d %d", int(m_number & 0xFF), int((m_number >> 8) & 0xFF),
                       int((m_number >> 16) & 0xFF));
      return true;
    case TAGDATA_FLOAT: text = FormatString(L"%.4f", double(m_float)); return true;
    case TAGDATA_DURATION: {
      // The limits themselves belong to the smaller unit: 60 shows as "60.00 s" and 3600 as "60:00
      // mn". Above them the fraction is dropped: 125.9 gives "2:05 mn" and 3725 gives "01 h 02 mn
      // 05 s".
      if (m_float > 3600) {
        const int s = int(m_float);
        text = FormatString(L"%02d h %02d mn %02d s", s / 3600, (s / 60) % 60, s % 60);
      } else if (m_float > 60) {
        const int s = int(m_float);
        text = FormatString(L"%d:%02d mn", s / 60, s % 60);
      } else {
        text = FormatString(L"%.2f s", double(m_float));
      }
      return true;
    }
    case TAGDATA_LENGTH:
      // The stored length is in millimetres: 1500 shows as "1.50 m", 25 as "2.50 cm" and 10 as
      // "10.00 mm".
      if (m_float > 1000)
        text = FormatString(L"%.2f m", double(m_float) / 1000.0);
      else if (m_float > 10)
        text = FormatString(L"%.2f cm", double(m_float) / 10.0);
      else
        text = FormatString(L"%.2f mm", double(m_float));
      return true;
    case TAGDATA_RESOLUTION: text = FormatString(L"%f dpi", double(m_float)); return true;
    case TAGDATA_DATE:
      text = GetFileDateString(m_date, true, true, false);
      return true;
    case TAGDATA_TEXTARRAY:
      text.Empty();
      // Uses the separator SplitList looks for. The one after the last piece yields an empty piece
      // there, which is dropped.
      for (int i = 0; i < m_texts.GetSize(); ++i) text += m_texts[i] + L" ; ";
      return true;
    case TAGDATA_UINTARRAY:
    case TAGDATA_INTARRAY:
      text.Empty();
      for (int i = 0; i < m_ints.GetSize(); ++i) text.AppendFormat(L"%d; ", m_ints[i]);
      return true;
    case TAGDATA_FLOATARRAY:
      text.Empty();
      for (int i = 0; i < m_floats.GetSize(); ++i) text.AppendFormat(L"%f; ", double(m_floats[i]));
      return true;
    case TAGDATA_BINARY: {
      unsigned int size = 0;
      const auto* p = static_cast<const unsigned char*>(GetCustomInfo(size));
      text.Empty();
      // Each byte gives one character, with a blank for anything outside printable ASCII: the
      // bytes 0x41 0x00 0x42 show as "A B".
      for (unsigned int i = 0; i < size; ++i) text += wchar_t(p[i] >= 0x20 && p[i] < 0x7F ? p[i] : L' ');
      return true;
    }
    default:
      return false;
  }
}

// --- catalogue --------------------------------------------------------------------

CXTString<wchar_t> CTagInfo::GetTagFriendlyName() const {
  if (m_friendlyId != 0) return LoadResourceString(m_friendlyId, nullptr);
  return m_friendlyText != nullptr ? CXTString<wchar_t>(XCA2W(m_friendlyText)) : CXTString<wchar_t>();
}

// Names are stored in lower case because GetTagInfo looks them up that way. The entry is built
// afresh, so registering a name again also drops its earlier friendly text.
void CTags::InsertTag(const CXTString<wchar_t>& name, unsigned int flags, unsigned int tagClass, unsigned int tagId,
                      unsigned int friendlyNameId, unsigned int classNameId, CTagInfo::Callback callback,
                      void* callbackData) {
  CXTString<wchar_t> key = name;
  key.MakeLower();
  CTagInfo info;
  info.m_id = tagId, info.m_class = tagClass, info.m_name = key, info.m_flags = flags;
  info.m_friendlyId = friendlyNameId, info.m_classNameId = classNameId;
  info.m_callback = callback, info.m_callbackData = callbackData;
  m_tags[key] = info;
}

void CTags::InsertTag(const CXTString<wchar_t>& name, unsigned int flags, unsigned int tagClass, unsigned int tagId,
                      const char* friendlyName, unsigned int classNameId, CTagInfo::Callback callback,
                      void* callbackData) {
  // Stores the entry with friendly id 0, which makes GetTagFriendlyName use the text. The suffix
  // in 0u matters: a plain 0 would fit both overloads equally and not compile.
  InsertTag(name, flags, tagClass, tagId, 0u, classNameId, callback, callbackData);
  CXTString<wchar_t> key = name;
  key.MakeLower();
  // Just the pointer is kept, so the string has to live as long as the entry. The key must be
  // lower-cased as before, or this would create a second entry.
  m_tags[key].m_friendlyText = friendlyName;
}

// Case alone is evened out; brackets and blanks have to match the registered name. The caller gets
// a copy, so setting parameters on it does not touch the catalogue, and info is left alone when
// the name is unknown.
bool CTags::GetTagInfo(const CXTString<wchar_t>& name, CTagInfo& info) const {
  CXTString<wchar_t> key = name;
  key.MakeLower();
  auto it = m_tags.find(key);
  if (it == m_tags.end()) return false;
  info = it->second;
  return true;
}
