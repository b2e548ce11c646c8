/*
 * Holds one tag value, derives other values from it through named parameters, and converts it to a
 * requested type or moves it in and out of a property bag. A type word selects which lazily
 * created member is current; the setters fill that member and set the type, and leave the other
 * members as they were. HandleParametersAndConvertToType drives the main path: it takes the names
 * out of a nested parameter text, applies them one after another through HandleParameters, then
 * either relabels the value or calls Convert, which relies on ToText and FromText. The type
 * changes only after a conversion has succeeded, because the conversion still reads the source by
 * its old type. The parameter table is constant, while the file-kind hook is one global shared by
 * all values.
 */
#include "qorltools/services/tag_values.h"

#include <cmath>
#include <cstdint>
#include <cwctype>

#include "platform/win32/kernel.h"
#include "qorltools/files/file_name_spec.h"
#include "qorltools/files/file_system_ops.h"
#include "qorltools/runtime/string_utils.h"

namespace {

// A float as an integer of the range, cut toward zero; out-of-range values
// give the nearest end and NaN gives 0 (a value read from a file may be
// anything).
long long FloatToInteger(float v, long long lowest = INT64_MIN, long long highest = INT64_MAX) {
  // NaN compares false with both ends, so without this test it would reach the cast, where the
  // result is undefined.
  if (std::isnan(v)) return 0;
  if (v <= static_cast<float>(lowest)) return lowest;
  // INT32_MAX becomes 2147483648 as a float, so comparing with >= catches that value too; the next
  // float below it, 2147483520, fits. The same rounding happens at INT64_MAX, and the cast below
  // therefore stays in range.
  if (v >= static_cast<float>(highest)) return highest;
  return static_cast<long long>(v);
}

constexpr unsigned int kBinaryKey = 583;  // the binary block's key in the value's bag
static_assert(sizeof(SYSTEMTIME) == 16, "dates are stored as the 16-byte system time");

// The parameters, with their menu texts and examples.
const _TagParametersList kParameters[] = {
    {L"fullpath", 0x1001, 0x2001001, 5337, L"Full path", 5327, L"(C:\\tmp\\example.jpg)"},
    {L"ext", 0x1001, 0x2001001, 5338, L"Extension", 5328, L"(.jpg)"},
    {L"kind", 0x1001, 0x3000001, 5339, L"Kind of file", 5329, L"(jpg file)"},
    {L"path", 0x1001, 0x2001001, 5340, L"Path", 5330, L"(C:\\tmp\\)"},
    {L"size", 0x1001, 0x2008002, 5341, L"File size", 0, nullptr},
    {L"shortname", 0x1001, 0x2001001, 5342, L"File name without extension", 5331, L"(example)"},
    {L"name", 0x1001, 0x2001001, 5343, L"File name", 5334, L"(example.jpg)"},
    {L"topdir", 0x1001, 0x2001001, 5344, L"File directory name", 5335, L"(tmp)"},
    {L"root", 0x1001, 0x2001001, 5345, L"Path root", 5336, L"(C:\\)"},
    {L"createdate", 0x1001, 0x4000008, 5346, L"Creation date", 0, nullptr},
    {L"lastwritedate", 0x1001, 0x4000008, 5347, L"Last modified date", 0, nullptr},
    {L"d", 0x8, 0x2000001, 5348, L"Date (format: 01/09/2003)", 0, nullptr},
    {L"h", 0x8, 0x2000001, 5349, L"Time (format: 10:00)", 0, nullptr},
    {L"d+h", 0x8, 0x2000001, 5350, L"Date and time (format: 01/09/2003 10:00)", 0, nullptr},
    {L"d+t", 0x8, 0x2000001, 5351, L"Date (format: Monday 2 September 2003)", 0, nullptr},
    {L"d+h+t", 0x8, 0x2000001, 5352, L"Date and time (format: Monday 2 September 2003 10:00)", 0, nullptr},
};

// The extension is put in lower case without its dot, so "a.JPG" gives "jpg file"; a path with no
// extension gives plain "File".
CXTString<wchar_t> DefaultFileKind(const CXTString<wchar_t>& path) {
  CXTString<wchar_t> extension = fileGetExtension(path);
  if (!extension.IsEmpty() && extension[0] == L'.') extension = extension.Mid(1);
  extension.MakeLower();
  return extension.IsEmpty() ? CXTString<wchar_t>(L"File") : extension + L" file";
}

// Never null: SetTagFileKindHook puts the default back when given null, so HandleParameters can
// call it without a test.
TagFileKindHook g_fileKind = DefaultFileKind;

// Types with the same storage share a member and differ only in how it is read: 0x1001 (file name)
// and 0x1 (text) both give 0x1.
unsigned Storage(_TAGDATA_INFO type) { return type & 0xFFF; }

// An owned array, made on first need, else emptied when clear.
template <class Array>
Array& Member(std::unique_ptr<Array>& array, bool clear) {
  // A new array is already empty, so clear matters only for one left over from earlier use. The
  // type is not touched; callers set it themselves.
  if (!array) {
    array = std::make_unique<Array>();
  } else if (clear) {
    array->RemoveAll(false);
  }
  return *array;
}

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// The name of the folder holding path.
CXTString<wchar_t> TopDirectory(const CXTString<wchar_t>& path) {
  // For "C:\tmp\example.jpg" the folder is "C:\tmp\"; its trailing separator is cut first, since
  // otherwise the backward search would stop at once and give an empty name. The search then stops
  // after "C:\" and returns "tmp".
  CXTString<wchar_t> folder = fileStripName(path);
  while (!folder.IsEmpty() && IsSeparator(folder[folder.GetLength() - 1])) folder = folder.Left(folder.GetLength() - 1);
  int start = folder.GetLength();
  while (start > 0 && !IsSeparator(folder[start - 1])) --start;
  return folder.Mid(start);
}

// The pieces of a list "a ; b ; c", trimmed, the empty ones dropped.
void SplitList(const CXTString<wchar_t>& text, CCustomData::CStringArray& pieces) {
  pieces.RemoveAll(false);
  int start = 0;
  // The end position itself is allowed, so text ending in the separator gives one last empty
  // piece, which is dropped. "a ; b ; " gives "a" and "b", which lets the text ToText writes for a
  // string array be split again.
  while (start <= text.GetLength()) {
    int end = text.Find(L" ; ", start);
    if (end < 0) end = text.GetLength();
    CXTString<wchar_t> piece = text.Mid(start, end - start);
    piece.Trim();
    if (!piece.IsEmpty()) pieces.Add(piece);
    // Skips the three characters of the separator. After the last piece this moves start past the
    // length and ends the loop.
    start = end + 3;
  }
}

// Arguments pass through a C variable argument list with no type check, so they must match the
// format exactly; callers cast to int, unsigned int or double for that reason.
CXTString<wchar_t> Formatted(const wchar_t* format, ...) {
  CXTString<wchar_t> text;
  va_list args;
  va_start(args, format);
  text.FormatV(format, args);
  va_end(args);
  return text;
}

}  // namespace

const _TagParametersList* GetTagParameterRows(int& count) {
  count = static_cast<int>(sizeof kParameters / sizeof kParameters[0]);
  return kParameters;
}

// The pointer leads into the constant table, so it stays valid for the whole run and must not be
// freed.
const _TagParametersList* FindTagParameter(const CXTString<wchar_t>& name) {
  for (const _TagParametersList& row : kParameters)
    if (name == row.name) return &row;
  return nullptr;
}

// Levels are found by counting opening parentheses from 0. In "(p1(p2))" level 0 opens at index 0
// and yields "p1", level 1 opens at index 3 and yields "p2", and level 2 returns false with name
// unchanged. With no closing parenthesis the name runs to the end of the text.
bool GetTagParameterLevel(const CXTString<wchar_t>& parameters, int level, CXTString<wchar_t>& name) {
  int open = -1;
  for (int i = 0; i <= level; ++i) {
    open = parameters.Find(L'(', open + 1);
    if (open < 0) return false;
  }
  int end = open + 1;
  while (end < parameters.GetLength() && parameters[end] != L'(' && parameters[end] != L')') ++end;
  name = parameters.Mid(open + 1, end - open - 1);
  return true;
}

void SetTagFileKindHook(TagFileKindHook hook) { g_fileKind = hook != nullptr ? hook : DefaultFileKind; }

// --- storage ---------------------------------------------------------------------

CTagValue::~CTagValue() = default;

// Makes deep copies, so the two values share no member afterwards, and a member missing in other
// is dropped here too. The copy constructor also goes through this operator, so a new field must
// be added here to be copied at all.
CTagValue& CTagValue::operator=(const CTagValue& other) {
  if (this == &other) return *this;
  m_type = other.m_type;
  m_bag = other.m_bag ? std::make_unique<CCustomData>(*other.m_bag) : nullptr;
  m_texts = other.m_texts ? std::make_unique<CStringArray>(*other.m_texts) : nullptr;
  m_ints = other.m_ints ? std::make_unique<CUIntArray>(*other.m_ints) : nullptr;
  m_floats = other.m_floats ? std::make_unique<CFloatArray>(*other.m_floats) : nullptr;
  m_text = other.m_text ? std::make_unique<CXTString<wchar_t>>(*other.m_text) : nullptr;
  m_date = other.m_date ? std::make_unique<CXTime>(*other.m_date) : nullptr;
  m_number = other.m_number;
  m_float = other.m_float;
  return *this;
}

// Only the type and the number change. A text or array set earlier stays in its member, so a
// getter for another type can still return old content; check GetDataType first.
void CTagValue::SetNumber(_TAGDATA_INFO type, long long value) {
  m_type = type;
  m_number = value;
}

void CTagValue::SetReal(_TAGDATA_INFO type, float value) {
  m_type = type;
  m_float = value;
}

void CTagValue::SetDate(const CXTime& date) {
  GetDate() = date;
  m_type = TAGDATA_DATE;
}

void CTagValue::SetText(const CXTString<wchar_t>& text) {
  GetText() = text;
  m_type = TAGDATA_TEXT;
}

void CTagValue::SetFilename(const CXTString<wchar_t>& path) {
  GetText() = path;
  m_type = TAGDATA_FILENAME;
}

// Nested bags and binary blocks live in the same m_bag, so setting one discards the other.
void CTagValue::SetCustomData(const CCustomData& data) {
  CCustomData& bag = GetCustomData();
  bag.RemoveAll();
  bag.Copy(&data, 2);
  m_type = TAGDATA_CUSTOMDATA;
}

void CTagValue::SetCustomInfo(const void* data, unsigned int size) {
  CCustomData& bag = GetCustomData();
  bag.RemoveAll();
  // With null data or size 0 no entry is written, yet the value still becomes a binary one;
  // GetCustomInfo then gives null and 0.
  if (data != nullptr && size > 0) bag.SetBinary(kBinaryKey, data, size);
  m_type = TAGDATA_BINARY;
}

void CTagValue::SetStringArray(const CStringArray& texts) {
  CStringArray& own = GetStringArray(true);
  for (int i = 0; i < texts.GetSize(); ++i) own.Add(texts[i]);
  m_type = TAGDATA_TEXTARRAY;
}

// The result is marked unsigned even if the elements came from a signed array; the mark decides
// how Convert widens the first element.
void CTagValue::SetUIntArray(const CUIntArray& values) {
  CUIntArray& own = GetUIntArray(true);
  for (int i = 0; i < values.GetSize(); ++i) own.Add(values[i]);
  m_type = TAGDATA_UINTARRAY;
}

void CTagValue::SetFloatArray(const CFloatArray& values) {
  CFloatArray& own = GetFloatArray(true);
  for (int i = 0; i < values.GetSize(); ++i) own.Add(values[i]);
  m_type = TAGDATA_FLOATARRAY;
}

// The storage test accepts signed and unsigned arrays alike, so appending keeps the current mark.
// Any other type starts a new signed array, clearing leftovers from earlier use.
void CTagValue::AddInt(int value) {
  if (Storage(m_type) != TAGDATA_UINTARRAY) {
    GetUIntArray(true);
    m_type = TAGDATA_INTARRAY;
  }
  // m_ints can be used directly because whatever gives the value integer array storage also
  // creates the array.
  m_ints->Add(value);
}

void CTagValue::AddUInt(unsigned int value) {
  if (Storage(m_type) != TAGDATA_UINTARRAY) {
    GetUIntArray(true);
    m_type = TAGDATA_UINTARRAY;
  }
  // The bits are kept in a signed element: 4294967295 is stored as -1, and Convert restores it
  // when it takes the first element of an unsigned array.
  m_ints->Add(static_cast<int>(value));
}

void CTagValue::AddFloat(float value) {
  if (m_type != TAGDATA_FLOATARRAY) {
    GetFloatArray(true);
    m_type = TAGDATA_FLOATARRAY;
  }
  m_floats->Add(value);
}

// Appending to a file name keeps it a file name, since only the storage is compared. A value of
// another type is replaced by the text, not converted and extended.
void CTagValue::AddText(const CXTString<wchar_t>& text) {
  if (Storage(m_type) == TAGDATA_TEXT) {
    GetText() += text;
  } else {
    SetText(text);
  }
}

// Creating the member does not change the type, so writing through this reference alone does not
// turn the value into a text.
CXTString<wchar_t>& CTagValue::GetText() {
  if (!m_text) m_text = std::make_unique<CXTString<wchar_t>>();
  return *m_text;
}

const CXTString<wchar_t>& CTagValue::GetText() const {
  // One shared empty object lets the const form return a reference without creating the member.
  static const CXTString<wchar_t> empty;
  return m_text ? *m_text : empty;
}

CXTime& CTagValue::GetDate() {
  if (!m_date) m_date = std::make_unique<CXTime>();
  return *m_date;
}

const CXTime& CTagValue::GetDate() const {
  static const CXTime none;
  return m_date ? *m_date : none;
}

CCustomData& CTagValue::GetCustomData() {
  if (!m_bag) m_bag = std::make_unique<CCustomData>();
  return *m_bag;
}

CTagValue::CStringArray& CTagValue::GetStringArray(bool clear) { return Member(m_texts, clear); }

CTagValue::CUIntArray& CTagValue::GetUIntArray(bool clear) { return Member(m_ints, clear); }

CTagValue::CFloatArray& CTagValue::GetFloatArray(bool clear) { return Member(m_floats, clear); }

const CTagValue::CStringArray& CTagValue::GetStringArray() const {
  static const CStringArray empty;
  return m_texts ? *m_texts : empty;
}

const CTagValue::CUIntArray& CTagValue::GetUIntArray() const {
  static const CUIntArray empty;
  return m_ints ? *m_ints : empty;
}

const CTagValue::CFloatArray& CTagValue::GetFloatArray() const {
  static const CFloatArray empty;
  return m_floats ? *m_floats : empty;
}

const void* CTagValue::GetCustomInfo(unsigned int& size) const {
  size = 0;
  if (!m_bag) return nullptr;
  const void* block = m_bag->GetCustomPtr(kBinaryKey, size);
  // The lookup may have written to size, so it is reset; callers can then loop up to size without
  // testing the pointer.
  if (block == nullptr) size = 0;
  return block;
}

void CTagValue::TrimText() {
  if (Storage(m_type) == TAGDATA_TEXT) GetText().Trim();
}

void CTagValue::InitType(_TAGDATA_INFO type) {
  // Drops the flags above the data type, so a row's resultFlags can be passed as they are:
  // 0x2001001 becomes 0x1001, a file name.
  type &= 0xFFFFFF;
  m_type = type;
  switch (Storage(type)) {
    case TAGDATA_TEXT: GetText().Empty(); break;
    case TAGDATA_DATE: GetDate(); break;
    case TAGDATA_CUSTOMDATA: GetCustomData().RemoveAll(); break;
    case TAGDATA_TEXTARRAY: GetStringArray(true); break;
    case TAGDATA_UINTARRAY: GetUIntArray(true); break;
    case TAGDATA_FLOATARRAY: GetFloatArray(true); break;
    default: m_type = TAGDATA_EMPTY; break;
  }
}

// Arrays, bag and text are emptied but kept for reuse. The number, the float and the date hold
// their last contents, so only the type tells that the value is empty.
void CTagValue::Init() {
  m_type = TAGDATA_EMPTY;
  if (m_texts) m_texts->RemoveAll(false);
  if (m_ints) m_ints->RemoveAll(false);
  if (m_floats) m_floats->RemoveAll(false);
  if (m_bag) m_bag->RemoveAll();
  if (m_text) m_text->Empty();
}

// --- bags --------------------------------------------------------------------------

bool CTagValue::GetValueFromData(const CCustomData& data, unsigned int key, _TAGDATA_INFO type) {
  // Each case reads into locals or checks the entry before changing a member, and the type is set
  // last; that is what leaves the value untouched on failure.
  type &= 0xFFFFFF;
  switch (Storage(type)) {
    case TAGDATA_TEXT: {
      CXTString<wchar_t> text;
      if (!data.GetString(key, text)) return false;
      GetText() = text;
      break;
    }
    case TAGDATA_UINT: {
      unsigned int number = 0;
      if (!data.GetUInt(key, number)) return false;
      // The bag holds 32 bits, so the sign has to be restored by type: 0xFFFFFFFF becomes -1 for
      // TAGDATA_INT and 4294967295 for the other integer types.
      m_number = type == TAGDATA_INT ? static_cast<long long>(static_cast<int32_t>(number)) : number;
      break;
    }
    case TAGDATA_FLOAT: {
      float number = 0;
      if (!data.GetFloat(key, number)) return false;
      m_float = number;
      break;
    }
    case TAGDATA_DATE: {
      SYSTEMTIME st;
      CXTime date;
      // Both the read of the 16 bytes and their conversion to a time must succeed, so an entry
      // that is no valid date counts as not found.
      if (!data.GetBinary(key, &st, sizeof st) || !xTimeFromSystemTime(date, st, -1)) return false;
      GetDate() = date;
      break;
    }
    case TAGDATA_CUSTOMDATA: {
      // A binary value is a plain block under the key, whereas other custom data is a whole nested
      // bag, so the two need different reads.
      if (type == TAGDATA_BINARY) {
        unsigned int size = 0;
        const void* block = data.GetCustomPtr(key, size);
        if (block == nullptr) return false;
        SetCustomInfo(block, size);
      } else {
        CCustomData bag;
        if (!data.GetCustomData(key, bag)) return false;
        GetCustomData() = bag;
      }
      break;
    }
    case TAGDATA_TEXTARRAY: {
      CStringArray texts;
      // An empty list counts as not found.
      if (data.GetStringArray(key, texts) <= 0) return false;
      GetStringArray(true).Copy(texts);
      break;
    }
    case TAGDATA_UINTARRAY:
    case TAGDATA_FLOATARRAY: {
      unsigned int size = 0;
      const auto* bytes = static_cast<const unsigned char*>(data.GetCustomPtr(key, size));
      // Elements take 4 bytes each, so a block of 12 bytes gives three and one of 10 bytes is
      // refused before the current array is cleared.
      if (bytes == nullptr || size % 4 != 0) return false;
      if (Storage(type) == TAGDATA_UINTARRAY) {
        CUIntArray& own = GetUIntArray(true);
        for (unsigned int i = 0; i < size; i += 4) {
          int32_t v;
          // Copied bytewise because the block is only known as bytes and need not be aligned for a
          // 32-bit read.
          std::memcpy(&v, bytes + i, 4);
          own.Add(v);
        }
      } else {
        CFloatArray& own = GetFloatArray(true);
        for (unsigned int i = 0; i < size; i += 4) {
          float v;
          std::memcpy(&v, bytes + i, 4);
          own.Add(v);
        }
      }
      break;
    }
    default:
      return false;
  }
  m_type = type;
  return true;
}

// Only the storage form is written, not the type, so the reader must pass the right type to
// GetValueFromData: a color and a boolean look alike in the bag.
bool CTagValue::SetValueToData(CCustomData& data, unsigned int key) const {
  switch (Storage(m_type)) {
    case TAGDATA_TEXT: data.SetString(key, GetText()); return true;
    case TAGDATA_UINT: data.SetUInt(key, static_cast<unsigned int>(m_number)); return true;
    case TAGDATA_FLOAT: data.SetFloat(key, m_float); return true;
    case TAGDATA_DATE: {
      SYSTEMTIME st;
      if (!xTimeGetAsSystemTime(st, GetDate())) return false;
      data.SetBinary(key, &st, sizeof st);
      return true;
    }
    case TAGDATA_CUSTOMDATA: {
      if (m_type == TAGDATA_BINARY) {
        unsigned int size = 0;
        const void* block = GetCustomInfo(size);
        data.SetBinary(key, block, size);
      } else if (m_bag) {
        data.SetCustomData(key, *m_bag);
      } else {
        // Removes an entry left under the key, which would otherwise be read back as this value.
        data.RemoveCustom(key);
      }
      return true;
    }
    case TAGDATA_TEXTARRAY: data.SetStringArray(key, GetStringArray()); return true;
    case TAGDATA_UINTARRAY: {
      const CUIntArray& values = GetUIntArray();
      // The address of element 0 is taken only when there is one. The size is in bytes, so three
      // elements make 12, the layout GetValueFromData expects.
      data.SetBinary(key, values.GetSize() > 0 ? &values[0] : nullptr, static_cast<unsigned>(values.GetSize()) * 4);
      return true;
    }
    case TAGDATA_FLOATARRAY: {
      const CFloatArray& values = GetFloatArray();
      data.SetBinary(key, values.GetSize() > 0 ? &values[0] : nullptr, static_cast<unsigned>(values.GetSize()) * 4);
      return true;
    }
    default:
      return false;
  }
}

// The type says what data points to: a zero-terminated wide string for text storage, or at least 4
// readable bytes for integer storage. Nothing here can check that. Other storage returns false and
// changes nothing.
bool CTagValue::GetValueFromVoid(const void* data, _TAGDATA_INFO type) {
  if (data == nullptr) return false;
  type &= 0xFFFFFF;
  if (Storage(type) == TAGDATA_TEXT) {
    GetText() = static_cast<const wchar_t*>(data);
  } else if (Storage(type) == TAGDATA_UINT) {
    int32_t number;
    std::memcpy(&number, data, sizeof number);
    m_number = type == TAGDATA_INT ? static_cast<long long>(number) : static_cast<long long>(static_cast<uint32_t>(number));
  } else {
    return false;
  }
  m_type = type;
  return true;
}

// --- parameters and conversions ----------------------------------------------------

_TAGDATA_INFO CTagValue::HandleParameters(const CXTString<wchar_t>& name) {
  const _TagParametersList* row = name.IsEmpty() ? nullptr : FindTagParameter(name);
  // A row must match the full type, not just the storage, so plain text takes no parameters. An
  // unknown or unsuitable name is no error: the value stays as it is and its current type is
  // returned.
  if (row == nullptr || row->appliesTo != m_type) return m_type;
  if (m_type == TAGDATA_DATE) {
    // Only the date rows of the table get this far, so single letters are enough to tell them
    // apart: "d+h" asks for date and hour, and "d+h+t" adds the long form.
    const bool date = name.Find(L'd') >= 0;
    const bool hour = name.Find(L'h') >= 0;
    const bool longForm = name.Find(L't') >= 0;
    SetText(GetFileDateString(GetDate(), date, hour, longForm));
    return m_type;
  }
  // A copy, because the setters below overwrite the member the path comes from. "fullpath" matches
  // no branch and so keeps the path whole.
  const CXTString<wchar_t> path = GetText();
  if (name == L"ext") {
    SetFilename(fileGetExtension(path));
  } else if (name == L"name") {
    SetFilename(fileStripPath(path, false));
  } else if (name == L"path") {
    SetFilename(fileStripName(path));
  } else if (name == L"shortname") {
    SetFilename(fileStripPath(path, true));
  } else if (name == L"topdir") {
    SetFilename(TopDirectory(path));
  } else if (name == L"root") {
    SetFilename(fileGetRoot(path));
  } else if (name == L"kind") {
    // Gives plain text, not a file name, so path parameters at deeper levels no longer apply.
    SetText(g_fileKind(path));
  } else if (name == L"size") {
    const unsigned long long size = fileGetSize(path);
    // All bits set is the failure result of the size query. Emptying the value makes
    // HandleParametersAndConvertToType return false instead of showing a wrong size.
    if (size == ~0ull) {
      Init();
    } else {
      SetFileSize(size);
    }
  } else if (name == L"createdate" || name == L"lastwritedate") {
    CXTime date;
    const bool ok = name == L"createdate" ? fileGetCreationDate(path, date) : fileGetLastWriteDate(path, date);
    if (ok) {
      SetDate(date);
    } else {
      Init();
    }
  }
  return m_type;
}

// For "(lastwritedate(d+h))" with a text target, the file name first becomes a date, then the date
// becomes text, and no conversion is left to do. The first name not in the table ends the loop, so
// deeper levels are not looked at.
bool CTagValue::HandleParametersAndConvertToType(unsigned int target, const CXTString<wchar_t>& parameters) {
  if (IsEmpty()) return false;
  CXTString<wchar_t> name;
  for (int level = 0; GetTagParameterLevel(parameters, level, name) && FindTagParameter(name) != nullptr; ++level)
    if (HandleParameters(name) == TAGDATA_EMPTY) return false;
  target &= 0xFFFFFF;
  if (target == 0) return true;
  // With equal storage the data already sits in the right member, so only its reading changes,
  // such as file name to text or file size to plain number.
  if (Storage(target) == Storage(m_type)) {
    m_type = target;
    return true;
  }
  if (!Convert(target)) return false;
  // Set only now, since Convert picks the source member by the old type.
  m_type = target;
  return true;
}

bool CTagValue::FromText(_TAGDATA_INFO target) {
  const CXTString<wchar_t> text = GetText();
  switch (Storage(target)) {
    case TAGDATA_UINT: {
      long long number = 0;
      // The scan must yield one number, so text that does not start with one fails and m_number
      // keeps its value.
      if (text.ScanS(target == TAGDATA_INT ? L"%I64d" : L"%I64u", &number) != 1) return false;
      m_number = number;
      return true;
    }
    case TAGDATA_FLOAT: {
      float number = 0;
      if (text.ScanS(L"%f", &number) != 1) return false;
      m_float = number;
      return true;
    }
    case TAGDATA_DATE: {
      CXTime date;
      if (!ConvertText2Time(text, date)) return false;
      GetDate() = date;
      return true;
    }
    case TAGDATA_CUSTOMDATA: {
      if (target != TAGDATA_BINARY) return false;
      // One byte per character: its low 8 bits (the Latin-1 range).
      std::string bytes;
      // Characters above 0xFF, such as the euro sign, become "?", so the block has exactly one
      // byte per character.
      for (int i = 0; i < text.GetLength(); ++i)
        bytes.push_back(static_cast<char>(text[i] <= 0xFF ? text[i] : L'?'));
      SetCustomInfo(bytes.data(), static_cast<unsigned int>(bytes.size()));
      return true;
    }
    case TAGDATA_TEXTARRAY:
    case TAGDATA_UINTARRAY:
    case TAGDATA_FLOATARRAY: {
      CStringArray pieces;
      SplitList(text, pieces);
      if (Storage(target) == TAGDATA_TEXTARRAY) {
        GetStringArray(true).Copy(pieces);
        return true;
      }
      CUIntArray ints;
      CFloatArray floats;
      for (int i = 0; i < pieces.GetSize(); ++i) {
        int n = 0;
        float f = 0;
        // One piece that is no number fails the whole list; "1 ; x" gives no array at all. The
        // results go to local arrays first, so the value's own array is not left half filled.
        if (Storage(target) == TAGDATA_UINTARRAY ? pieces[i].ScanS(L"%d", &n) != 1 : pieces[i].ScanS(L"%f", &f) != 1)
          return false;
        // Both arrays grow together, with zeros in the one not asked for; only the matching one is
        // copied below.
        ints.Add(n);
        floats.Add(f);
      }
      if (Storage(target) == TAGDATA_UINTARRAY) {
        GetUIntArray(true).Copy(ints);
      } else {
        GetFloatArray(true).Copy(floats);
      }
      return true;
    }
    default:
      return false;
  }
}

bool CTagValue::ToText(CXTString<wchar_t>& text) const {
  // Switches on the full type, not the storage, because the higher bits decide the form: the
  // number 1 may read "1" or "True".
  switch (m_type) {
    case TAGDATA_UINT: text = Formatted(L"%u", static_cast<unsigned int>(m_number)); return true;
    case TAGDATA_INT: text = Formatted(L"%d", static_cast<int>(m_number)); return true;
    case TAGDATA_BOOL:
      text = m_number != 0 ? LoadResourceString(5353, L"True") : LoadResourceString(5333, L"False");
      return true;
    case TAGDATA_FILESIZE: text = GetFileSizeString(static_cast<uint64_t>(m_number)); return true;
    case TAGDATA_COLOR: {
      const uint32_t rgb = static_cast<uint32_t>(m_number);
      // Red is the lowest byte: 0x804020 gives 32, 64 and 128.
      text = Formatted(LoadResourceString(5304, L"RGB: %d %d %d"), static_cast<int>(rgb & 0xFF),
                       static_cast<int>((rgb >> 8) & 0xFF), static_cast<int>((rgb >> 16) & 0xFF));
      return true;
    }
    case TAGDATA_FLOAT: text = Formatted(L"%.4f", static_cast<double>(m_float)); return true;
    case TAGDATA_DURATION: {
      // Cut to whole seconds and limited to the int range, so the divisions below work on any
      // float. 3725 gives "01 h 02 mn 05 s", 75.5 gives "1:15 mn" and 42.5 gives "42.50 s". The
      // limits are exclusive, so exactly 60 still reads "60.00 s".
      const int whole = static_cast<int>(FloatToInteger(m_float, INT32_MIN, INT32_MAX));
      if (m_float > 3600) {
        text = Formatted(L"%02d h %02d mn %02d s", whole / 3600, whole / 60 % 60, whole % 60);
      } else if (m_float > 60) {
        text = Formatted(L"%d:%02d mn", whole / 60, whole % 60);
      } else {
        text = Formatted(L"%.2f s", static_cast<double>(m_float));
      }
      return true;
    }
    case TAGDATA_LENGTH:
      // The stored length is in millimetres: 1500 gives "1.50 m", 25 gives "2.50 cm", and exactly
      // 10 stays "10.00 mm".
      if (m_float > 1000) {
        text = Formatted(L"%.2f m", static_cast<double>(m_float) / 1000);
      } else if (m_float > 10) {
        text = Formatted(L"%.2f cm", static_cast<double>(m_float) / 10);
      } else {
        text = Formatted(L"%.2f mm", static_cast<double>(m_float));
      }
      return true;
    case TAGDATA_RESOLUTION: text = Formatted(L"%f dpi", static_cast<double>(m_float)); return true;
    case TAGDATA_DATE: text = GetFileDateString(GetDate(), true, true, false); return true;
    case TAGDATA_TEXTARRAY: {
      text.Empty();
      const CStringArray& texts = GetStringArray();
      for (int i = 0; i < texts.GetSize(); ++i) text += texts[i] + L" ; ";
      return true;
    }
    case TAGDATA_UINTARRAY:
    case TAGDATA_INTARRAY: {
      text.Empty();
      const CUIntArray& ints = GetUIntArray();
      for (int i = 0; i < ints.GetSize(); ++i) text.AppendFormat(L"%d; ", ints[i]);
      return true;
    }
    case TAGDATA_FLOATARRAY: {
      text.Empty();
      const CFloatArray& floats = GetFloatArray();
      for (int i = 0; i < floats.GetSize(); ++i) text.AppendFormat(L"%f; ", static_cast<double>(floats[i]));
      return true;
    }
    case TAGDATA_BINARY: {
      unsigned int size = 0;
      const auto* bytes = static_cast<const unsigned char*>(GetCustomInfo(size));
      text.Empty();
      // Printable ASCII and the bytes from 0xA0 up keep their code as a character; control bytes,
      // 0x7F and 0x80 to 0x9F become spaces, so the text has as many characters as the block has
      // bytes.
      for (unsigned int i = 0; i < size; ++i)
        text += bytes[i] >= 0x20 && bytes[i] != 0x7F && bytes[i] < 0x80 ? static_cast<wchar_t>(bytes[i])
                : bytes[i] >= 0xA0                                       ? static_cast<wchar_t>(bytes[i])
                                                                         : L' ';
      return true;
    }
    default:
      return false;
  }
}

// Fills the member for target and leaves m_type to the caller. Text can be made from whatever
// ToText supports; other targets depend on the exact source type, so a file name, unlike plain
// text, is not parsed into a number.
bool CTagValue::Convert(_TAGDATA_INFO target) {
  if (Storage(target) == TAGDATA_TEXT) {
    CXTString<wchar_t> text;
    if (!ToText(text)) return false;
    GetText() = text;
    return true;
  }
  switch (m_type) {
    case TAGDATA_TEXT:
      return FromText(target);
    case TAGDATA_UINT:
      if (Storage(target) == TAGDATA_UINTARRAY) {
        GetUIntArray(true).Add(static_cast<int>(m_number));
        return true;
      }
      if (target == TAGDATA_FLOATARRAY) {
        GetFloatArray(true).Add(static_cast<float>(m_number));
        return true;
      }
      return false;
    case TAGDATA_FLOAT:
      if (target == TAGDATA_UINT || target == TAGDATA_BOOL) {
        // Cut toward zero, so 3.9 gives 3, and 0.5 gives 0, which reads as false for a boolean
        // target.
        m_number = FloatToInteger(m_float);
        return true;
      }
      if (Storage(target) == TAGDATA_UINTARRAY) {
        GetUIntArray(true).Add(static_cast<int>(FloatToInteger(m_float)));
        return true;
      }
      if (target == TAGDATA_FLOATARRAY) {
        GetFloatArray(true).Add(m_float);
        return true;
      }
      return false;
    case TAGDATA_UINTARRAY:
    case TAGDATA_INTARRAY:
      // Only the first element is taken and the rest are ignored; an empty array has none to give,
      // so the conversion fails.
      if ((target == TAGDATA_UINT || target == TAGDATA_INT) && GetUIntArray().GetSize() > 0) {
        const int first = GetUIntArray()[0];
        // The array's mark decides the widening: a stored -1 stays -1 from a signed array and
        // becomes 4294967295 from an unsigned one.
        m_number = m_type == TAGDATA_INTARRAY ? static_cast<long long>(first)
                                              : static_cast<long long>(static_cast<uint32_t>(first));
        return true;
      }
      return false;
    default:
      return false;
  }
}
