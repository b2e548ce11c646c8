// The property bag: storage, lookup, typed values, copies and comparison.
#include "qorltools/files/custom_data.h"

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <vector>

#include "qorltools/runtime/xexception.h"

using custom_data_detail::Read32;
using custom_data_detail::ReadHeader;
using custom_data_detail::Write32;

namespace {

constexpr unsigned int kHeaderSize = sizeof(CustomPrivateData);
constexpr unsigned int kFirstCapacity = 128;

// Holds the locks of two bags, taken in address order so that two threads
// working on the same pair in opposite roles cannot deadlock. One section
// given twice is taken once.
class CPairLock {
 public:
  CPairLock(CXCriticalSection& a, CXCriticalSection& b)
      : m_first(std::less<CXCriticalSection*>()(&a, &b) ? &a : &b), m_second(m_first == &a ? &b : &a) {
    m_first->Lock();
    if (m_second != m_first) m_second->Lock();
  }
  ~CPairLock() {
    if (m_second != m_first) m_second->Unlock();
    m_first->Unlock();
  }
  CPairLock(const CPairLock&) = delete;
  CPairLock& operator=(const CPairLock&) = delete;

 private:
  CXCriticalSection* m_first;
  CXCriticalSection* m_second;
};

// 1.5 times the needed size, truncated, or the needed size itself when
// that does not fit in 32 bits.
unsigned int GrownCapacity(unsigned int needed) {
  const double grown = static_cast<double>(needed) * 1.5;
  return grown > static_cast<double>(UINT_MAX) ? needed : static_cast<unsigned int>(grown);
}

// The UTF-16LE text of a value up to its first 0 unit.
CXTString<wchar_t> Utf16Text(const unsigned char* p, unsigned int size) {
  const unsigned int units = size / 2;
  unsigned int n = 0;
  while (n < units && (p[2 * n] != 0 || p[2 * n + 1] != 0)) ++n;
  return xFromUtf16LE(p, n);
}

// The 8-bit text of a value up to its first 0 byte.
unsigned int NarrowLength(const unsigned char* p, unsigned int size) {
  const void* nul = std::memchr(p, 0, size);
  return nul ? static_cast<unsigned int>(static_cast<const unsigned char*>(nul) - p) : size;
}

bool NarrowText(const unsigned char* p, unsigned int size, xStringEncoding encoding, CXTString<wchar_t>& out) {
  return xConvertToWide(reinterpret_cast<const char*>(p), NarrowLength(p, size), encoding, out);
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction and memory

CCustomData::CCustomData() = default;

CCustomData::CCustomData(const CCustomData& other) {
  CXSingleLock lock(&other.m_lock, true);
  CopyContent(other);
}

CCustomData& CCustomData::operator=(const CCustomData& other) {
  if (this == &other) return *this;
  CPairLock locks(m_lock, other.m_lock);
  Clear();
  CopyContent(other);
  return *this;
}

CCustomData::~CCustomData() {
  CXSingleLock lock(&m_lock, true);
  Clear();
}

void CCustomData::CopyContent(const CCustomData& other) {
  m_nLegacyKind = other.m_nLegacyKind;
  if (!other.m_pBuffer || other.m_nSize == 0) return;
  unsigned char* buffer = static_cast<unsigned char*>(std::malloc(other.m_nSize));
  if (!buffer) return;
  std::memcpy(buffer, other.m_pBuffer, other.m_nSize);
  m_pBuffer = buffer;
  m_nSize = m_nCapacity = other.m_nSize;
  m_pIndex = other.m_pIndex ? new CIndex(*other.m_pIndex) : nullptr;
  if (!m_pIndex) UpdateOffsetMap(0);
}

void* CCustomData::Alloc(unsigned int size) { return size == 0 ? nullptr : std::malloc(size); }

void CCustomData::Free(void* p) {
  if (p) std::free(p);
}

void CCustomData::Clear() {
  std::free(m_pBuffer);
  m_pBuffer = nullptr;
  delete m_pIndex;
  m_pIndex = nullptr;
  m_nSize = m_nCapacity = 0;
  m_nLegacyKind = kindCurrent;
}

void CCustomData::TakeFrom(CCustomData& other) {
  Clear();
  std::swap(m_pBuffer, other.m_pBuffer);
  std::swap(m_pIndex, other.m_pIndex);
  std::swap(m_nSize, other.m_nSize);
  std::swap(m_nCapacity, other.m_nCapacity);
  std::swap(m_nLegacyKind, other.m_nLegacyKind);
}

// ---------------------------------------------------------------------------
// Records and index

long long CCustomData::CountRecords(const unsigned char* buffer, unsigned int size) {
  long long count = 0;
  unsigned int pos = 0;
  while (pos < size) {
    if (size - pos < kHeaderSize) return -1;
    const unsigned int valueSize = Read32(buffer + pos + 4);
    if (valueSize > size - pos - kHeaderSize) return -1;
    pos += kHeaderSize + valueSize;
    ++count;
  }
  return count;
}

bool CCustomData::AdoptBuffer(unsigned char* buffer, unsigned int size) {
  Clear();
  if (!buffer) return true;
  const long long count = size == 0 ? 0 : CountRecords(buffer, size);
  if (count <= 0) {
    std::free(buffer);
    return count == 0;
  }
  m_pBuffer = buffer;
  m_nSize = m_nCapacity = size;
  UpdateOffsetMap(static_cast<unsigned int>(count));
  return true;
}

void CCustomData::ThrowDamaged() {
  Clear();
  XThrowException<CXFileException>(CXFileException::generic);
}

void CCustomData::UpdateOffsetMap(unsigned int count) {
  if (count == 0) {
    const long long n = m_pBuffer ? CountRecords(m_pBuffer, m_nSize) : 0;
    count = n > 0 ? static_cast<unsigned int>(n) : 0;
  }
  delete m_pIndex;
  m_pIndex = new CIndex(count);
  IndexRecordsFrom(0);
}

void CCustomData::IndexRecordsFrom(unsigned int pos) {
  // Buffers are checked before they get here; the walk stays inside anyway.
  while (pos < m_nSize && m_nSize - pos >= kHeaderSize) {
    const CustomPrivateData h = ReadHeader(m_pBuffer + pos);
    if (h.size > m_nSize - pos - kHeaderSize) break;
    m_pIndex->Insert(h.id, pos);
    pos += kHeaderSize + h.size;
  }
}

const unsigned char* CCustomData::StageOutside(const void* bytes, size_t size, std::vector<unsigned char>& staged) const {
  const unsigned char* p = static_cast<const unsigned char*>(bytes);
  if (p && m_pBuffer && p >= m_pBuffer && p < m_pBuffer + m_nCapacity) {
    staged.assign(p, p + size);
    return staged.data();
  }
  return p;
}

const unsigned char* CCustomData::GetLastChunk() const {
  CXSingleLock lock(&m_lock, true);
  const unsigned char* last = nullptr;
  for (const unsigned char* p = m_nSize ? m_pBuffer : nullptr; p; p = GetNextChunk(p)) last = p;
  return last;
}

unsigned char* CCustomData::GetNewChunkEntry() const { return m_pBuffer ? m_pBuffer + m_nSize : nullptr; }

const unsigned char* CCustomData::GetNextChunk(const unsigned char* chunk) const {
  const unsigned int pos = static_cast<unsigned int>(chunk - m_pBuffer);
  const unsigned int next = pos + kHeaderSize + Read32(chunk + 4);
  return next < m_nSize && m_nSize - next >= kHeaderSize ? m_pBuffer + next : nullptr;
}

bool CCustomData::Locate(unsigned int id, Located& where) const {
  if (!m_pIndex || !m_pBuffer) return false;
  unsigned int offset;
  if (!m_pIndex->Find(id, offset)) return false;
  if (offset > m_nSize || m_nSize - offset < kHeaderSize) return false;
  where.offset = offset;
  where.header = ReadHeader(m_pBuffer + offset);
  return where.header.id == id && where.header.size <= m_nSize - offset - kHeaderSize;
}

const unsigned char* CCustomData::ValueOf(unsigned int id, unsigned int& size, unsigned int& type) const {
  Located where;
  if (!Locate(id, where)) {
    size = type = 0;
    return nullptr;
  }
  size = where.header.size;
  type = where.header.type;
  return m_pBuffer + where.offset + kHeaderSize;
}

// ---------------------------------------------------------------------------
// Store, lookup, removal

bool CCustomData::ReplaceCustom(unsigned int id, const void* bytes, unsigned int size, unsigned int type) {
  CXSingleLock lock(&m_lock, true);
  Located where;
  if (size == 0 || !Locate(id, where) || where.header.size != size) return false;
  unsigned char* record = m_pBuffer + where.offset;
  Write32(record + 8, type);
  if (bytes) std::memmove(record + kHeaderSize, bytes, size);
  return true;
}

unsigned char* CCustomData::StoreRecord(unsigned int id, const void* bytes, unsigned int size, unsigned int type) {
  CXSingleLock lock(&m_lock, true);
  if (size == 0) {
    RemoveRecord(id, true);
    return nullptr;
  }
  if (ReplaceCustom(id, bytes, size, type)) {
    Located where;
    Locate(id, where);
    return m_pBuffer + where.offset + kHeaderSize;
  }

  // The value may lie in this very buffer, which is about to move.
  std::vector<unsigned char> staged;
  const unsigned char* source = StageOutside(bytes, size, staged);

  // Room first, so that a failed allocation leaves the old value in place.
  Located old;
  const bool hadValue = Locate(id, old);
  const unsigned long long oldRecord = hadValue ? kHeaderSize + static_cast<unsigned long long>(old.header.size) : 0;
  const unsigned long long needed = m_nSize - oldRecord + kHeaderSize + static_cast<unsigned long long>(size);
  if (needed > kMaxBufferSize) return nullptr;
  const unsigned int need = static_cast<unsigned int>(needed);
  if (!m_pBuffer) {
    const unsigned int capacity = need > kFirstCapacity ? need : kFirstCapacity;
    unsigned char* buffer = static_cast<unsigned char*>(std::malloc(capacity));
    if (!buffer) return nullptr;
    m_pBuffer = buffer;
    m_nCapacity = capacity;
  } else if (m_nCapacity < need) {
    const unsigned int capacity = GrownCapacity(need);
    unsigned char* buffer = static_cast<unsigned char*>(std::realloc(m_pBuffer, capacity));
    if (!buffer) return nullptr;
    m_pBuffer = buffer;
    m_nCapacity = capacity;
  }
  if (hadValue) RemoveRecord(id, false);

  const unsigned int offset = m_nSize;
  unsigned char* record = m_pBuffer + offset;
  const CustomPrivateData header{id, size, type};
  std::memcpy(record, &header, kHeaderSize);
  if (source) std::memcpy(record + kHeaderSize, source, size);
  m_nSize = offset + kHeaderSize + size;
  if (!m_pIndex) m_pIndex = new CIndex();
  m_pIndex->Insert(id, offset);
  return record + kHeaderSize;
}

void CCustomData::SetCustom(unsigned int id, const void* bytes, unsigned int size, unsigned int type) {
  StoreRecord(id, bytes, size, type);
}

unsigned int CCustomData::GetCustom(unsigned int id, void* out, unsigned int size, unsigned int type) const {
  CXSingleLock lock(&m_lock, true);
  Located where;
  if (!Locate(id, where) || where.header.size != size) return 0;
  if (m_nLegacyKind == kindCurrent && type != typeUntyped && type != where.header.type) return 0;
  // A record of type 0 reads as missing: its bytes are not handed out.
  if (where.header.type == 0) return 0;
  if (out && size) std::memcpy(out, m_pBuffer + where.offset + kHeaderSize, size);
  return where.header.type;
}

bool CCustomData::RemoveRecord(unsigned int id, bool shrink) {
  Located where;
  if (!Locate(id, where)) return false;
  m_pIndex->Remove(id);
  const unsigned int recordSize = kHeaderSize + where.header.size;
  const unsigned int end = where.offset + recordSize;
  if (end < m_nSize) {
    std::memmove(m_pBuffer + where.offset, m_pBuffer + end, m_nSize - end);
    m_nSize -= recordSize;
    IndexRecordsFrom(where.offset);
  } else {
    m_nSize -= recordSize;
  }
  if (m_nSize == 0) {
    if (shrink) {
      Clear();
    } else {
      // The buffer stays for the record about to be appended.
      delete m_pIndex;
      m_pIndex = nullptr;
      m_nLegacyKind = kindCurrent;
    }
    return true;
  }
  if (shrink && static_cast<double>(m_nCapacity) > 1.5 * m_nSize) {
    const unsigned int capacity = static_cast<unsigned int>(1.5 * m_nSize);
    unsigned char* buffer = static_cast<unsigned char*>(std::realloc(m_pBuffer, capacity));
    if (buffer) {
      m_pBuffer = buffer;
      m_nCapacity = capacity;
    }
  }
  return true;
}

bool CCustomData::RemoveCustom(unsigned int id) {
  CXSingleLock lock(&m_lock, true);
  return RemoveRecord(id, true);
}

void CCustomData::RemoveAll() {
  CXSingleLock lock(&m_lock, true);
  Clear();
}

bool CCustomData::ChangeID(unsigned int oldId, unsigned int newId) {
  CXSingleLock lock(&m_lock, true);
  if (oldId == newId) return HasData(oldId);
  RemoveRecord(newId, true);
  Located where;
  if (!Locate(oldId, where)) return false;
  Write32(m_pBuffer + where.offset, newId);
  m_pIndex->Remove(oldId);
  m_pIndex->Insert(newId, where.offset);
  return true;
}

void CCustomData::FreeExtra() {
  CXSingleLock lock(&m_lock, true);
  if (m_nCapacity <= m_nSize) return;
  if (m_nSize == 0) {
    const int kind = m_nLegacyKind;
    Clear();
    m_nLegacyKind = kind;
    return;
  }
  unsigned char* buffer = static_cast<unsigned char*>(std::realloc(m_pBuffer, m_nSize));
  if (!buffer) return;
  m_pBuffer = buffer;
  m_nCapacity = m_nSize;
}

// ---------------------------------------------------------------------------
// Setters

void CCustomData::SetInt(unsigned int id, int value) { SetCustom(id, &value, 4, typeInt); }
void CCustomData::SetUInt(unsigned int id, unsigned int value) { SetCustom(id, &value, 4, typeUInt); }
void CCustomData::SetBool(unsigned int id, int value) { SetCustom(id, &value, 4, typeBool); }
void CCustomData::SetChar(unsigned int id, char value) { SetCustom(id, &value, 1, typeChar); }
void CCustomData::SetUChar(unsigned int id, unsigned char value) { SetCustom(id, &value, 1, typeUChar); }

void CCustomData::SetLong(unsigned int id, long value) {
  if (value < INT32_MIN || value > INT32_MAX) return;
  const int32_t stored = static_cast<int32_t>(value);
  SetCustom(id, &stored, 4, typeLong);
}

void CCustomData::SetULong(unsigned int id, unsigned long value) {
  if (value > UINT32_MAX) return;
  const uint32_t stored = static_cast<uint32_t>(value);
  SetCustom(id, &stored, 4, typeULong);
}

void CCustomData::SetLongInt(unsigned int id, long long value) { SetCustom(id, &value, 8, typeLongInt); }
void CCustomData::SetULongInt(unsigned int id, unsigned long long value) { SetCustom(id, &value, 8, typeULongInt); }
void CCustomData::SetSizet(unsigned int id, unsigned long long value) { SetCustom(id, &value, 8, typeULongInt); }
void CCustomData::SetFloat(unsigned int id, float value) { SetCustom(id, &value, 4, typeFloat); }
void CCustomData::SetDouble(unsigned int id, double value) { SetCustom(id, &value, 8, typeDouble); }

void CCustomData::SetPtr(unsigned int id, const void* value) {
  const uint64_t stored = reinterpret_cast<uintptr_t>(value);
  SetCustom(id, &stored, 8, typePtr);
}

void CCustomData::SetBinary(unsigned int id, const void* bytes, unsigned int size) {
  SetCustom(id, bytes, size, typeBinary);
}

void CCustomData::SetString(unsigned int id, const CXTString<wchar_t>& text) {
  const long long units = xUtf16Count(text, text.GetLength());
  const unsigned long long size = 2ull * static_cast<unsigned long long>(units + 1);
  if (size > kMaxBufferSize) return;
  CXSingleLock lock(&m_lock, true);
  unsigned char* value = StoreRecord(id, nullptr, static_cast<unsigned int>(size), typeUnicode);
  if (!value) return;
  xToUtf16LE(text, text.GetLength(), value);
  value[size - 2] = value[size - 1] = 0;
}

void CCustomData::SetStringW(unsigned int id, const CXTString<wchar_t>& text) { SetString(id, text); }

void CCustomData::SetStringA(unsigned int id, const CXTString<char>& text) {
  const unsigned long long size = static_cast<unsigned long long>(text.GetLength()) + 1;
  if (size > kMaxBufferSize) return;
  SetCustom(id, static_cast<const char*>(text), static_cast<unsigned int>(size), typeAnsi);
}

void CCustomData::SetStrings(unsigned int id, const CStringArray& strings) {
  unsigned long long size = 0;
  for (int i = 0; i < strings.GetSize(); ++i)
    size += 2ull * static_cast<unsigned long long>(xUtf16Count(strings[i], strings[i].GetLength()) + 1);
  if (size > kMaxBufferSize) return;
  CXSingleLock lock(&m_lock, true);
  unsigned char* value = StoreRecord(id, nullptr, static_cast<unsigned int>(size), typeUnicodeList);
  if (!value) return;
  for (int i = 0; i < strings.GetSize(); ++i) {
    value += xToUtf16LE(strings[i], strings[i].GetLength(), value);
    *value++ = 0;
    *value++ = 0;
  }
}

void CCustomData::SetStringArray(unsigned int id, const CStringArray& strings) { SetStrings(id, strings); }

void CCustomData::SetTime(unsigned int id, const CXTime& time) {
  struct tm fields{};
  if (!time.GetUTCTm(&fields)) return;
  const int32_t stored[9] = {fields.tm_sec,  fields.tm_min,  fields.tm_hour, fields.tm_mday, fields.tm_mon,
                             fields.tm_year, fields.tm_wday, fields.tm_yday, fields.tm_isdst};
  SetCustom(id, stored, sizeof stored, typeTime);
}

void CCustomData::SetCustomData(unsigned int id, const CCustomData& other) {
  CPairLock locks(m_lock, other.m_lock);
  SetCustom(id, other.m_pBuffer, other.m_nSize, typeCustomData);
}

void CCustomData::SetCustomClass(unsigned int id, const CCustomDataClass& object) {
  CCustomData values;
  object.SaveToCustomData(values);
  SetCustomData(id, values);
}

bool CCustomData::SetArray(unsigned int id, const void* elements, unsigned int count, unsigned int elementSize) {
  CXSingleLock lock(&m_lock, true);
  if (count == 0) {
    RemoveRecord(id, true);
    return false;
  }
  const unsigned long long bytes = static_cast<unsigned long long>(count) * elementSize;
  if (bytes + 4 > kMaxBufferSize) return false;
  std::vector<unsigned char> staged;
  const unsigned char* source = StageOutside(elements, bytes, staged);
  unsigned char* value = StoreRecord(id, nullptr, static_cast<unsigned int>(bytes + 4), typeArray);
  if (!value) return false;
  Write32(value, count);
  if (source)
    std::memcpy(value + 4, source, bytes);
  else
    std::memset(value + 4, 0, bytes);
  return true;
}

// ---------------------------------------------------------------------------
// Getters

template <class T>
bool CCustomData::ReadFixed(unsigned int id, T& value, T def, unsigned int type) const {
  T stored;
  if (GetCustom(id, &stored, sizeof(T), type)) {
    value = stored;
    return true;
  }
  value = def;
  return false;
}

bool CCustomData::GetInt(unsigned int id, int& value, int def) const { return ReadFixed(id, value, def, typeInt); }
bool CCustomData::GetUInt(unsigned int id, unsigned int& value, unsigned int def) const {
  return ReadFixed(id, value, def, typeUInt);
}
bool CCustomData::GetBool(unsigned int id, int& value, int def) const { return ReadFixed(id, value, def, typeBool); }

bool CCustomData::GetBool(unsigned int id, bool& value, bool def) const {
  int stored;
  if (GetCustom(id, &stored, 4, typeBool)) {
    value = stored != 0;
    return true;
  }
  value = def;
  return false;
}

bool CCustomData::GetChar(unsigned int id, char& value, char def) const { return ReadFixed(id, value, def, typeChar); }
bool CCustomData::GetUChar(unsigned int id, unsigned char& value, unsigned char def) const {
  return ReadFixed(id, value, def, typeUChar);
}

bool CCustomData::GetLong(unsigned int id, long& value, long def) const {
  int32_t stored;
  if (GetCustom(id, &stored, 4, typeLong)) {
    value = stored;
    return true;
  }
  value = def;
  return false;
}

bool CCustomData::GetULong(unsigned int id, unsigned long& value, unsigned long def) const {
  uint32_t stored;
  if (GetCustom(id, &stored, 4, typeULong)) {
    value = stored;
    return true;
  }
  value = def;
  return false;
}

bool CCustomData::GetLongInt(unsigned int id, long long& value, long long def) const {
  return ReadFixed(id, value, def, typeLongInt);
}
bool CCustomData::GetULongInt(unsigned int id, unsigned long long& value, unsigned long long def) const {
  return ReadFixed(id, value, def, typeULongInt);
}
bool CCustomData::GetSizet(unsigned int id, unsigned long long& value, unsigned long long def) const {
  return ReadFixed(id, value, def, typeULongInt);
}
bool CCustomData::GetFloat(unsigned int id, float& value, float def) const {
  return ReadFixed(id, value, def, typeFloat);
}
bool CCustomData::GetDouble(unsigned int id, double& value, double def) const {
  return ReadFixed(id, value, def, typeDouble);
}

void* CCustomData::GetPtr(unsigned int id) const {
  void* value;
  GetPtr(id, value);
  return value;
}

bool CCustomData::GetPtr(unsigned int id, void*& value) const {
  uint64_t stored;
  if (GetCustom(id, &stored, 8, typePtr)) {
    value = reinterpret_cast<void*>(static_cast<uintptr_t>(stored));
    return true;
  }
  value = nullptr;
  return false;
}

bool CCustomData::GetBinary(unsigned int id, void* buffer, unsigned int size) const {
  return GetCustom(id, buffer, size, typeBinary) != 0;
}

bool CCustomData::GetTime(unsigned int id, CXTime& value, const CXTime& def) const {
  int32_t stored[9];
  if (GetCustom(id, stored, sizeof stored, typeTime)) {
    // The fields are the UTC breakdown: rebuild them as UTC.
    struct tm fields{};
    fields.tm_sec = stored[0];
    fields.tm_min = stored[1];
    fields.tm_hour = stored[2];
    fields.tm_mday = stored[3];
    fields.tm_mon = stored[4];
    fields.tm_year = stored[5];
    errno = 0;
    const time_t t = timegm(&fields);
    if (t != static_cast<time_t>(-1) || errno == 0) {
      value = CXTime(static_cast<long long>(t));
      return true;
    }
  }
  value = def;
  return false;
}

bool CCustomData::GetString(unsigned int id, CXTString<wchar_t>& text, const CXTString<wchar_t>& def) const {
  CXSingleLock lock(&m_lock, true);
  unsigned int size, type;
  const unsigned char* value = ValueOf(id, size, type);
  if (value && size) {
    CXTString<wchar_t> result;
    bool ok = false;
    if (type == typeUnicode || (type == typeUntyped && m_nLegacyKind == kindUnicode)) {
      result = Utf16Text(value, size);
      ok = true;
    } else if (type == typeAnsi) {
      ok = NarrowText(value, size, xEncodingAnsi, result);
    } else if (type == typeUtf8) {
      ok = NarrowText(value, size, xEncodingUtf8, result);
    } else if (type == typeUntyped && m_nLegacyKind == kindText) {
      ok = NarrowText(value, size, xEncodingDefault, result);
    }
    if (ok) {
      text = result;
      return true;
    }
  }
  text = def;
  return false;
}

bool CCustomData::GetStringW(unsigned int id, CXTString<wchar_t>& text, const CXTString<wchar_t>& def) const {
  return GetString(id, text, def);
}

bool CCustomData::GetStringA(unsigned int id, CXTString<char>& text, const CXTString<char>& def) const {
  CXSingleLock lock(&m_lock, true);
  unsigned int size, type;
  const unsigned char* value = ValueOf(id, size, type);
  if (value && size) {
    if (type == typeUnicode || (type == typeUntyped && m_nLegacyKind == kindUnicode)) {
      const CXTString<wchar_t> wide = Utf16Text(value, size);
      text = static_cast<const wchar_t*>(wide);
      return true;
    }
    if (type == typeAnsi || type == typeUtf8 || (type == typeUntyped && m_nLegacyKind == kindText)) {
      text = CXTString<char>(reinterpret_cast<const char*>(value), static_cast<int>(NarrowLength(value, size)));
      return true;
    }
  }
  text = def;
  return false;
}

int CCustomData::GetStrings(unsigned int id, CStringArray& strings) const {
  CXSingleLock lock(&m_lock, true);
  strings.SetSize(0);
  unsigned int size, type;
  const unsigned char* value = ValueOf(id, size, type);
  if (!value || !size) return 0;
  const bool untyped = type == typeUntyped;
  if (type == typeUnicodeList || (untyped && m_nLegacyKind == kindUnicode)) {
    const unsigned int units = size / 2;
    int count = 0;
    for (unsigned int i = 0; i < units; ++i)
      if (value[2 * i] == 0 && value[2 * i + 1] == 0) ++count;
    strings.SetSize(count);
    unsigned int start = 0;
    int n = 0;
    for (unsigned int i = 0; i < units; ++i) {
      if (value[2 * i] != 0 || value[2 * i + 1] != 0) continue;
      strings[n++] = xFromUtf16LE(value + 2 * start, i - start);
      start = i + 1;
    }
    return strings.GetSize();
  }
  xStringEncoding encoding;
  if (type == typeAnsiList)
    encoding = xEncodingAnsi;
  else if (type == typeUtf8List)
    encoding = xEncodingUtf8;
  else if (untyped && m_nLegacyKind == kindText)
    encoding = xEncodingDefault;
  else
    return 0;
  unsigned int start = 0;
  for (unsigned int i = 0; i < size; ++i) {
    if (value[i] != 0) continue;
    CXTString<wchar_t> s;
    xConvertToWide(reinterpret_cast<const char*>(value + start), i - start, encoding, s);
    strings.Add(s);
    start = i + 1;
  }
  return strings.GetSize();
}

int CCustomData::GetStringArray(unsigned int id, CStringArray& strings) const { return GetStrings(id, strings); }

bool CCustomData::ReadNested(unsigned int id, CCustomData& target) const {
  for (int pass = 0; pass < 2; ++pass) {
    unsigned int size, type;
    const unsigned char* value = ValueOf(id, size, type);
    if (!value || size == 0 || type == 0) return false;
    if (m_nLegacyKind == kindCurrent && type != typeCustomData && type != typeCustomDataOld) return false;
    if (type == typeUntyped) {
      if (!ConvertPreviousData(target, value, size)) return false;
      target.m_nLegacyKind = m_nLegacyKind;
      return true;
    }
    if (type != typeCustomDataOld) {
      unsigned char* buffer = static_cast<unsigned char*>(std::malloc(size));
      if (!buffer) return false;
      std::memcpy(buffer, value, size);
      if (!target.AdoptBuffer(buffer, size)) return false;
      target.m_nLegacyKind = m_nLegacyKind;
      return true;
    }
    // The older nested form: a 20-byte header whose fourth word is 0, then
    // the records. It is rewritten here as the current nested form.
    if (size < 20 || Read32(value + 12) != 0) return false;
    const_cast<CCustomData*>(this)->SetCustom(id, value + 20, size - 20, typeCustomData);
  }
  return false;
}

bool CCustomData::GetCustomData(unsigned int id, CCustomData& target) const {
  CCustomData nested;
  bool ok;
  {
    CXSingleLock lock(&m_lock, true);
    ok = ReadNested(id, nested);
  }
  CXSingleLock lock(&target.m_lock, true);
  if (ok)
    target.TakeFrom(nested);
  else
    target.Clear();
  return ok;
}

bool CCustomData::GetCustomClass(unsigned int id, CCustomDataClass& object) const {
  CCustomData values;
  if (GetCustomData(id, values)) return object.LoadFromCustomData(values);
  object.ResetCustomData();
  return false;
}

const void* CCustomData::GetArray(unsigned int id, unsigned int& count, unsigned int elementSize,
                                  CXSingleLock* lock) const {
  count = 0;
  if (!lock) return nullptr;
  lock->Attach(&m_lock);
  unsigned int size, type;
  const unsigned char* value = ValueOf(id, size, type);
  if (!value || size < 4) return nullptr;
  const unsigned int stored = Read32(value);
  if (stored == 0 || (size - 4) / stored != elementSize) return nullptr;
  count = stored;
  return value + 4;
}

// ---------------------------------------------------------------------------
// Inspection

bool CCustomData::HasData(unsigned int id) const {
  CXSingleLock lock(&m_lock, true);
  return m_pIndex && m_pIndex->IsFound(id);
}

bool CCustomData::HasData() const {
  CXSingleLock lock(&m_lock, true);
  return m_nSize != 0;
}

unsigned int CCustomData::GetDataKindOf(unsigned int id) const {
  CXSingleLock lock(&m_lock, true);
  unsigned int size, type;
  ValueOf(id, size, type);
  return type;
}

unsigned int CCustomData::GetDataSize(unsigned int id) const {
  CXSingleLock lock(&m_lock, true);
  unsigned int size, type;
  ValueOf(id, size, type);
  return size;
}

unsigned int CCustomData::GetIDCount() const {
  CXSingleLock lock(&m_lock, true);
  return m_pIndex ? m_pIndex->GetCount() : 0;
}

unsigned int CCustomData::GetIDByIndex(unsigned int n, unsigned int& type) const {
  CXSingleLock lock(&m_lock, true);
  for (const unsigned char* p = m_nSize ? m_pBuffer : nullptr; p; p = GetNextChunk(p)) {
    if (n-- == 0) {
      const CustomPrivateData h = ReadHeader(p);
      type = h.type;
      return h.id;
    }
  }
  type = 0;
  return 0xFFFFFFFFu;
}

const void* CCustomData::GetCustomPtr(unsigned int id, unsigned int& size) const {
  unsigned int type;
  return ValueOf(id, size, type);
}

const void* CCustomData::GetData(unsigned int& size) const {
  size = m_nSize;
  return m_pBuffer;
}

unsigned int CCustomData::GetChecksum(unsigned int id) const {
  CXSingleLock lock(&m_lock, true);
  unsigned int size, type;
  const unsigned char* value = ValueOf(id, size, type);
  if (!value) return XHashText::kOffsetBasis;
  return XHashText::HashChars(reinterpret_cast<const char*>(value), size);
}

bool CCustomData::IsEqual(const CCustomData& other) const {
  CPairLock locks(m_lock, other.m_lock);
  if (!other.m_pIndex) return m_pIndex == nullptr;
  if (!m_pIndex || m_pIndex->GetCount() != other.m_pIndex->GetCount()) return false;
  for (const unsigned char* p = other.m_nSize ? other.m_pBuffer : nullptr; p; p = other.GetNextChunk(p)) {
    const CustomPrivateData h = ReadHeader(p);
    // A record that a later one of the same id hides is no part of the bag.
    Located own;
    if (other.Locate(h.id, own) && other.m_pBuffer + own.offset != p) continue;
    Located where;
    if (!Locate(h.id, where) || where.header.size != h.size || where.header.type != h.type) return false;
    if (std::memcmp(m_pBuffer + where.offset + kHeaderSize, p + kHeaderSize, h.size) != 0) return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Copies

void CCustomData::MergeFrom(const CCustomData& source, bool keepExisting) {
  for (const unsigned char* p = source.m_nSize ? source.m_pBuffer : nullptr; p; p = source.GetNextChunk(p)) {
    const CustomPrivateData h = ReadHeader(p);
    if (keepExisting && HasData(h.id)) continue;
    unsigned int type = h.type;
    if (type == typeUntyped) {
      // An untyped value takes the type known here, else type 0 between
      // bags of one legacy kind.
      type = GetDataKindOf(h.id);
      if (type == 0 && m_nLegacyKind != source.m_nLegacyKind) continue;
    }
    SetCustom(h.id, p + kHeaderSize, h.size, type);
  }
}

void CCustomData::Copy(const CCustomData* source, unsigned int flags) {
  if (!source || source == this || (flags & 3) == 0) return;
  CPairLock locks(m_lock, source->m_lock);
  MergeFrom(*source, (flags & 1) != 0);
}

CCustomData* CCustomData::Copy() const {
  CXSingleLock lock(&m_lock, true);
  return m_pBuffer ? new CCustomData(*this) : nullptr;
}

unsigned int CCustomData::CopyID(const CCustomData* source, unsigned int id, ...) {
  if (!source) return 0;
  std::vector<unsigned int> ids;
  va_list args;
  va_start(args, id);
  for (unsigned int next = id; next != 0; next = va_arg(args, unsigned int)) ids.push_back(next);
  va_end(args);

  CPairLock locks(m_lock, source->m_lock);
  unsigned int copied = 0;
  for (unsigned int wanted : ids) {
    for (const unsigned char* p = source->m_nSize ? source->m_pBuffer : nullptr; p; p = source->GetNextChunk(p)) {
      const CustomPrivateData h = ReadHeader(p);
      if (h.id != wanted) continue;
      SetCustom(h.id, p + kHeaderSize, h.size, h.type);
      ++copied;
      break;
    }
  }
  return copied;
}

void CCustomData::AddToCustomData(unsigned int id, const CCustomData& other, int keepExisting) {
  CPairLock locks(m_lock, other.m_lock);
  CCustomData merged;
  GetCustomData(id, merged);
  merged.MergeFrom(other, keepExisting != 0);
  SetCustomData(id, merged);
}

void CCustomData::Attach(void* buffer, unsigned int size) {
  CXSingleLock lock(&m_lock, true);
  if (!AdoptBuffer(static_cast<unsigned char*>(buffer), size)) ThrowDamaged();
}

void* CCustomData::Detach(unsigned int& size) {
  CXSingleLock lock(&m_lock, true);
  size = m_nSize;
  if (!m_pBuffer || m_nSize == 0) {
    Clear();
    size = 0;
    return nullptr;
  }
  if (m_nCapacity > m_nSize) {
    unsigned char* trimmed = static_cast<unsigned char*>(std::realloc(m_pBuffer, m_nSize));
    if (trimmed) m_pBuffer = trimmed;
  }
  void* buffer = m_pBuffer;
  m_pBuffer = nullptr;
  Clear();
  return buffer;
}

void CCustomData::SetData(const void* buffer, unsigned int size) {
  CXSingleLock lock(&m_lock, true);
  Clear();
  if (!buffer || size == 0) return;
  unsigned char* copy = static_cast<unsigned char*>(std::malloc(size));
  if (!copy) return;
  std::memcpy(copy, buffer, size);
  if (!AdoptBuffer(copy, size)) ThrowDamaged();
}
