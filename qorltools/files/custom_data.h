// CCustomData: the typed property bag of the system.
//
// A bag holds values under 32-bit identifiers (four-character codes), each
// with a 32-bit type code and its size in bytes. All values lie back to back
// in one heap buffer of chunk records (identifier, size, type, value; little-
// endian, no padding); an index maps each identifier to the byte offset of
// its record. The buffer is what the binary form writes and reads almost
// verbatim ('CUS5'). Every bag has its own re-entrant lock, taken by every
// operation, so one bag may be used from several threads; operations on two
// bags take both locks in address order, so no pair of them can deadlock.
//
// Getters never convert between types: a value reads only with the type and
// size it was stored with, except in a bag read from an older form (legacy
// string kind 1 or 2), where type checking is off.
//
// 'LONG' and 'ULON' values hold 4 bytes, as on the platform the stored form
// comes from: SetLong and SetULong refuse values outside 32 bits (nothing is
// stored and the identifier keeps its earlier value, if any) rather than
// keeping a silently truncated number.
//
// Buffers from outside (Attach, SetData, the binary form, nested values) are
// checked record by record before use: a record whose header or value runs
// past the end makes the whole buffer unreadable.
#pragma once

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "qorltools/runtime/fourcc.h"
#include "qorltools/runtime/hash_map.h"
#include "qorltools/runtime/xarray.h"
#include "qorltools/runtime/xfile.h"
#include "qorltools/runtime/xstring.h"
#include "qorltools/runtime/xthread.h"
#include "qorltools/runtime/xtime.h"

class CXArchive;
class CCustomData;

// The header of a chunk record; the value follows it directly. Records lie
// unaligned in the buffer, so their fields are read and written bytewise.
struct CustomPrivateData {
  uint32_t id;
  uint32_t size;
  uint32_t type;
};
static_assert(sizeof(CustomPrivateData) == 12);

// The header of a record of the older forms: the value follows it, then 3
// bytes of padding; more is not 0 when another record follows.
struct CustomPrivateDataOld {
  uint32_t id;
  uint32_t size;
  uint32_t more;
};
static_assert(sizeof(CustomPrivateDataOld) == 12);

// Objects that keep their values in a nested bag.
class CCustomDataClass {
 public:
  virtual ~CCustomDataClass() = default;
  // Puts the object into its default state.
  virtual void ResetCustomData() = 0;
  virtual void SaveToCustomData(CCustomData& data) const = 0;
  virtual bool LoadFromCustomData(const CCustomData& data) = 0;
};

// The memory file under the archive of SerializeToData and SerializeFromData.
class CCustomDataMemFile : public CXMemFile {
 public:
  using CXMemFile::CXMemFile;
};

namespace custom_data_detail {
// Little-endian fields at any byte position.
inline uint32_t Read32(const unsigned char* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
inline void Write32(unsigned char* p, uint32_t v) { std::memcpy(p, &v, 4); }
inline CustomPrivateData ReadHeader(const unsigned char* p) {
  CustomPrivateData h;
  std::memcpy(&h, p, sizeof h);
  return h;
}

// The class library's string list, as far as the bag uses it.
template <class LIST>
concept StringList = requires(LIST& l, const LIST& c) {
  l.RemoveAll();
  l.AddTail(static_cast<const wchar_t*>(nullptr));
  c.GetHeadPosition();
  { c.GetNext(std::declval<decltype(c.GetHeadPosition())&>()) };
};
}  // namespace custom_data_detail

class CCustomData {
 public:
  using CStringArray = CXArray<CXTString<wchar_t>, const CXTString<wchar_t>&>;

  // Type codes of the stored values.
  static constexpr unsigned int typeInt = FCC(" INT");
  static constexpr unsigned int typeUInt = FCC("UINT");
  static constexpr unsigned int typeBool = FCC("BOOL");
  static constexpr unsigned int typeChar = FCC("CHAR");
  static constexpr unsigned int typeUChar = FCC("UCHR");
  static constexpr unsigned int typeLong = FCC("LONG");
  static constexpr unsigned int typeULong = FCC("ULON");
  static constexpr unsigned int typeLongInt = FCC("LLON");
  static constexpr unsigned int typeULongInt = FCC("ULLO");
  static constexpr unsigned int typeFloat = FCC("FLOA");
  static constexpr unsigned int typeDouble = FCC("DOUB");
  static constexpr unsigned int typePtr = FCC("PTR6");
  static constexpr unsigned int typePtrOld = FCC("PTR ");
  static constexpr unsigned int typeBinary = FCC(" BIN");
  static constexpr unsigned int typeArray = FCC("ARRA");
  static constexpr unsigned int typeUnicode = FCC("UNIC");
  static constexpr unsigned int typeAnsi = FCC("ANSI");
  static constexpr unsigned int typeUtf8 = FCC("UTF8");
  static constexpr unsigned int typeUnicodeList = FCC("USTR");
  static constexpr unsigned int typeAnsiList = FCC("ASTR");
  static constexpr unsigned int typeUtf8List = FCC("U8TR");
  static constexpr unsigned int typeTime = FCC("TIME");
  static constexpr unsigned int typeCustomData = FCC("CDA2");
  static constexpr unsigned int typeCustomDataOld = FCC("CDAT");
  static constexpr unsigned int typeUntyped = FCC("    ");

  // Magics of the binary form.
  static constexpr unsigned int magicCurrent = FCC("CUS5");
  static constexpr unsigned int magicPrevious = FCC("CUS4");
  static constexpr unsigned int magicUnicode = FCC("CUSU");
  static constexpr unsigned int magicText = FCC("CUST");

  // Legacy string kinds.
  static constexpr int kindCurrent = 0;
  static constexpr int kindUnicode = 1;
  static constexpr int kindText = 2;

  CCustomData();
  CCustomData(const CCustomData& other);
  CCustomData& operator=(const CCustomData& other);
  virtual ~CCustomData();

  // --- binary form (custom_data_stream.cpp) ---------------------------------
  // Writes the bag when the archive stores, replaces it by the stored one
  // when it loads. A damaged or unknown form empties the bag and throws the
  // generic CXFileException; archive and file errors pass through.
  virtual void Serialize(CXArchive& ar);
  // Rebuilds the bag from one serialized bag; true when it then holds values.
  // Never throws.
  virtual bool SerializeFromData(const void* data, unsigned long long size);
  // A new block (free it with Free) holding the serialized bag; null with
  // size 0 for an empty bag or on failure. Never throws.
  virtual void* SerializeToData(unsigned long long& size) const;
  static bool SerializeFromData(CCustomData& data, const void* bytes, unsigned long long size);
  // One line per value: "ABCD ( INT) : 5\r\n"; nested bags follow a
  // "Sub data" line, one tab deeper when indent is set.
  CXTString<wchar_t> DumpCustomData(bool indent = false, int tabs = 0) const;

  // The allocator of buffers handed to Attach and returned by Detach and
  // SerializeToData.
  static void* Alloc(unsigned int size);
  static void Free(void* p);

  // --- setters ----------------------------------------------------------------
  void SetInt(unsigned int id, int value);
  void SetUInt(unsigned int id, unsigned int value);
  void SetBool(unsigned int id, int value);
  void SetChar(unsigned int id, char value);
  void SetUChar(unsigned int id, unsigned char value);
  // Refused (nothing stored) outside the 32-bit range, see above.
  void SetLong(unsigned int id, long value);
  void SetULong(unsigned int id, unsigned long value);
  void SetLongInt(unsigned int id, long long value);
  void SetULongInt(unsigned int id, unsigned long long value);
  void SetSizet(unsigned int id, unsigned long long value);
  void SetFloat(unsigned int id, float value);
  void SetDouble(unsigned int id, double value);
  void SetPtr(unsigned int id, const void* value);
  // Size 0 removes the identifier.
  void SetBinary(unsigned int id, const void* bytes, unsigned int size);
  void SetString(unsigned int id, const CXTString<wchar_t>& text);
  void SetStringW(unsigned int id, const CXTString<wchar_t>& text);
  void SetStringA(unsigned int id, const CXTString<char>& text);
  // An empty array or list removes the identifier.
  void SetStringArray(unsigned int id, const CStringArray& strings);
  template <custom_data_detail::StringList LIST>
  void SetStringList(unsigned int id, const LIST& list) {
    CStringArray strings;
    for (auto pos = list.GetHeadPosition(); pos;) strings.Add(CXTString<wchar_t>(list.GetNext(pos)));
    SetStringArray(id, strings);
  }
  // Nothing is stored when the time has no UTC breakdown.
  void SetTime(unsigned int id, const CXTime& time);
  // An empty bag removes the identifier.
  void SetCustomData(unsigned int id, const CCustomData& other);
  void SetCustomClass(unsigned int id, const CCustomDataClass& object);
  // A count of 0 removes the identifier; false then and when nothing could
  // be stored. Null elements store zeros.
  bool SetArray(unsigned int id, const void* elements, unsigned int count, unsigned int elementSize);

  // --- getters: the default and false when missing or not readable ------------
  bool GetInt(unsigned int id, int& value, int def = 0) const;
  bool GetUInt(unsigned int id, unsigned int& value, unsigned int def = 0) const;
  bool GetBool(unsigned int id, int& value, int def = 0) const;
  bool GetBool(unsigned int id, bool& value, bool def = false) const;
  bool GetChar(unsigned int id, char& value, char def = 0) const;
  bool GetUChar(unsigned int id, unsigned char& value, unsigned char def = 0) const;
  bool GetLong(unsigned int id, long& value, long def = 0) const;
  bool GetULong(unsigned int id, unsigned long& value, unsigned long def = 0) const;
  bool GetLongInt(unsigned int id, long long& value, long long def = 0) const;
  bool GetULongInt(unsigned int id, unsigned long long& value, unsigned long long def = 0) const;
  bool GetSizet(unsigned int id, unsigned long long& value, unsigned long long def = 0) const;
  bool GetFloat(unsigned int id, float& value, float def = 0) const;
  bool GetDouble(unsigned int id, double& value, double def = 0) const;
  void* GetPtr(unsigned int id) const;
  bool GetPtr(unsigned int id, void*& value) const;
  // Exactly size bytes; the buffer is untouched on failure.
  bool GetBinary(unsigned int id, void* buffer, unsigned int size) const;
  bool GetTime(unsigned int id, CXTime& value, const CXTime& def = CXTime()) const;
  // Text values ('UNIC', 'ANSI', 'UTF8', untyped text of the older forms);
  // any other type gives the default and false.
  bool GetString(unsigned int id, CXTString<wchar_t>& text,
                 const CXTString<wchar_t>& def = CXTString<wchar_t>()) const;
  bool GetStringW(unsigned int id, CXTString<wchar_t>& text,
                  const CXTString<wchar_t>& def = CXTString<wchar_t>()) const;
  bool GetStringA(unsigned int id, CXTString<char>& text, const CXTString<char>& def = CXTString<char>()) const;
  // The number of strings read; the target is emptied first.
  int GetStringArray(unsigned int id, CStringArray& strings) const;
  template <custom_data_detail::StringList LIST>
  int GetStringList(unsigned int id, LIST& list) const {
    CStringArray strings;
    list.RemoveAll();
    const int n = GetStringArray(id, strings);
    for (int i = 0; i < n; ++i) list.AddTail(static_cast<const wchar_t*>(strings[i]));
    return n;
  }
  // The target is emptied first. An older nested form ('CDAT') is rewritten
  // in this bag as 'CDA2' on the way.
  bool GetCustomData(unsigned int id, CCustomData& target) const;
  bool GetCustomClass(unsigned int id, CCustomDataClass& object) const;
  // The elements inside the buffer and their count, with the bag's lock
  // attached to the caller's lock (held until the caller releases it); null
  // with count 0 when missing, malformed or of another element size, and
  // null without a lock.
  const void* GetArray(unsigned int id, unsigned int& count, unsigned int elementSize, CXSingleLock* lock) const;

  // --- inspection ---------------------------------------------------------------
  bool HasData(unsigned int id) const;
  bool HasData() const;
  unsigned int GetDataKindOf(unsigned int id) const;
  unsigned int GetDataSize(unsigned int id) const;
  unsigned int GetIDCount() const;
  // Identifier and type of the n-th record in buffer order; past the end
  // 0xFFFFFFFF and type 0.
  unsigned int GetIDByIndex(unsigned int n, unsigned int& type) const;
  // Pointers into the buffer, valid until the next change; taken without
  // the lock.
  const void* GetCustomPtr(unsigned int id, unsigned int& size) const;
  const void* GetData(unsigned int& size) const;
  // FNV-1a of the value's bytes, last byte first; 0x811C9DC5 when missing.
  unsigned int GetChecksum(unsigned int id) const;
  // Same identifiers with the same types and bytes, in any order.
  bool IsEqual(const CCustomData& other) const;
  int GetLegacyStringKind() const { return m_nLegacyKind; }

  // --- preference record files ----------------------------------------------------
  // This bag as the record (key1, key2) of a preference record file, and
  // back; see prefs_file.h.
  bool SaveToPrefs(const CXTString<wchar_t>& file, unsigned int key1, unsigned int key2) const;
  bool LoadFromPrefs(CXTString<wchar_t> file, unsigned int key1, unsigned int key2);

  // --- changes --------------------------------------------------------------------
  bool RemoveCustom(unsigned int id);
  void RemoveAll();
  bool ChangeID(unsigned int oldId, unsigned int newId);
  void FreeExtra();
  // Flag 1: keep values already present; flag 2: replace them.
  void Copy(const CCustomData* source, unsigned int flags);
  CCustomData* Copy() const;
  // The identifiers after id, ended by 0; the number copied.
  unsigned int CopyID(const CCustomData* source, unsigned int id, ...);
  void AddToCustomData(unsigned int id, const CCustomData& other, int keepExisting);
  // Takes ownership of a buffer from Alloc (freed also when it is refused).
  // A buffer that does not hold whole records leaves the bag empty and
  // throws the generic CXFileException.
  void Attach(void* buffer, unsigned int size);
  void* Detach(unsigned int& size);
  // Copies the bytes; refused as Attach refuses.
  void SetData(const void* buffer, unsigned int size);

  // The largest buffer a bag holds, so that its binary form stays readable.
  static constexpr unsigned int kMaxBufferSize = 0x7FFFFFFFu - 20u;

 protected:
  using CIndex = CHashMap<unsigned int, unsigned int, unsigned int, CHashMethods<unsigned int>>;

  void SetCustom(unsigned int id, const void* bytes, unsigned int size, unsigned int type);
  bool ReplaceCustom(unsigned int id, const void* bytes, unsigned int size, unsigned int type);
  unsigned int GetCustom(unsigned int id, void* out, unsigned int size, unsigned int type) const;
  void SetStrings(unsigned int id, const CStringArray& strings);
  int GetStrings(unsigned int id, CStringArray& strings) const;
  // Rebuilds the index over the buffer; count 0 counts the records.
  void UpdateOffsetMap(unsigned int count);
  const unsigned char* GetLastChunk() const;
  unsigned char* GetNewChunkEntry() const;
  // The record after chunk, or null at the end.
  const unsigned char* GetNextChunk(const unsigned char* chunk) const;
  // Stores the older records (size bytes) into target as untyped values;
  // false when a record runs past the end (target then empty).
  bool ConvertPreviousData(CCustomData& target, const unsigned char* records, unsigned int size) const;
  void ReadPreviousVersion(CXArchive& ar);

 private:
  CCustomData& operator=(const CCustomData* other);

  struct Located {
    unsigned int offset;
    CustomPrivateData header;
  };
  // The record of id, checked against the index and the buffer.
  bool Locate(unsigned int id, Located& where) const;
  // Stores the record and returns its value bytes (to be filled when bytes
  // is null); null when nothing was stored.
  unsigned char* StoreRecord(unsigned int id, const void* bytes, unsigned int size, unsigned int type);
  // Enters every record from pos to the end in the index.
  void IndexRecordsFrom(unsigned int pos);
  // bytes, or a copy of them in staged when they lie inside this buffer,
  // which a store may move.
  const unsigned char* StageOutside(const void* bytes, size_t size, std::vector<unsigned char>& staged) const;
  // Removes the record of id; shrink allows the buffer to shrink after.
  bool RemoveRecord(unsigned int id, bool shrink);
  // The bytes of one record's value, or null when missing.
  const unsigned char* ValueOf(unsigned int id, unsigned int& size, unsigned int& type) const;
  // Frees buffer and index; the kind becomes 0.
  void Clear();
  // Takes over the other bag's content, leaving it empty.
  void TakeFrom(CCustomData& other);
  // Takes an owned buffer after checking its records; false (buffer freed,
  // bag empty) when it does not hold whole records.
  bool AdoptBuffer(unsigned char* buffer, unsigned int size);
  // The number of whole records in size bytes, or -1 when a record runs
  // past the end.
  static long long CountRecords(const unsigned char* buffer, unsigned int size);
  // Empties the bag and throws the generic CXFileException.
  [[noreturn]] void ThrowDamaged();
  // Writes the current form without trimming the buffer.
  void WriteTo(CXArchive& ar) const;
  void ReadCurrentForm(CXArchive& ar);
  void DumpInto(CXTString<wchar_t>& out, bool indent, int tabs, int depth) const;
  // Merges source's records into this bag as Copy and AddToCustomData do.
  void MergeFrom(const CCustomData& source, bool keepExisting);
  // Copies other's content into this empty bag.
  void CopyContent(const CCustomData& other);
  // Reads the nested bag under id into the empty bag target.
  bool ReadNested(unsigned int id, CCustomData& target) const;
  template <class T>
  bool ReadFixed(unsigned int id, T& value, T def, unsigned int type) const;

  CIndex* m_pIndex = nullptr;
  int m_nLegacyKind = 0;
  mutable CXCriticalSection m_lock;
  unsigned char* m_pBuffer = nullptr;
  unsigned int m_nSize = 0;
  unsigned int m_nCapacity = 0;
};
