// CSimpleCollection: variable-length records of indices in one byte buffer,
// addressed through an offset table, one offset per record. Each record is
// {S count, S capacity, T slots[capacity]}; the first count slots are the
// record's entries in order. Face lists keep their corners in one (16-bit
// counts, 32-bit point indices) and so do the graphs built over them.
//
// Records that all have one capacity and lie in order, back to back (the
// triangles of a compacted face list), need no offset table: FreeExtra
// then drops it and each offset is the record number times the record's
// size, until a change breaks the pattern (a record grown past its
// capacity, one of another capacity appended, the raw offsets asked for)
// and the table is made again. The table made again is the one dropped,
// entry for entry, so nothing stored from it changes.
// CCollectionElement is a non-owning view of one record.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "qorltools/runtime/offset_array.h"

template <class T, class S>
class CSimpleCollection {
  static_assert(std::is_trivially_copyable_v<T> && std::is_unsigned_v<S>);

 public:
  // The largest count or capacity a record can hold.
  static constexpr unsigned int kMaxEntries = std::numeric_limits<S>::max();
  static constexpr uint64_t kHeaderSize = 2 * sizeof(S);

  explicit CSimpleCollection(unsigned int defaultCapacity = 3) : m_defaultCapacity(defaultCapacity) {}
  virtual ~CSimpleCollection() { std::free(m_buffer); }
  CSimpleCollection(const CSimpleCollection& other) : m_defaultCapacity(other.m_defaultCapacity) { *this = other; }
  // A compacted copy of other's records; the default capacity is taken too.
  CSimpleCollection& operator=(const CSimpleCollection& other) {
    if (this == &other) return *this;
    RemoveAll();
    m_defaultCapacity = other.m_defaultCapacity;
    uint64_t live = other.GetLiveSize();
    Reserve(live, false);
    m_offsets.SetSize(other.m_count);
    for (unsigned int i = 0; i < other.m_count; ++i) {
      unsigned int n = other.GetCount(i);
      m_offsets.SetAt(i, m_used);
      WriteHeader(m_used, n, n);
      if (n != 0) std::memcpy(m_buffer + m_used + kHeaderSize, other.GetData(i), n * sizeof(T));
      m_used += RecordBytes(n);
    }
    m_count = other.m_count;
    return *this;
  }

  unsigned int GetSize() const { return m_count; }
  unsigned int GetDefaultCapacity() const { return m_defaultCapacity; }
  void SetDefaultCapacity(unsigned int capacity) { m_defaultCapacity = capacity; }
  uint64_t GetUsedLength() const { return m_used; }
  uint64_t GetBufferSize() const { return m_bufferSize; }
  const uint8_t* GetBuffer() const { return m_buffer; }
  // The offset of a record; 0 beyond the records.
  uint64_t GetOffset(unsigned int record) const {
    if (m_stride != 0) return record < m_count ? uint64_t(record) * m_stride : 0;
    return m_offsets.GetAt(record);
  }
  // Whether the offsets follow from the record numbers (no table held).
  bool HasImplicitOffsets() const { return m_stride != 0; }
  // The bytes the records take once compacted.
  uint64_t GetLiveSize() const {
    uint64_t total = 0;
    for (unsigned int i = 0; i < m_count; ++i) total += RecordBytes(GetCount(i));
    return total;
  }
  // The bytes the records take with their present capacities.
  uint64_t GetCapacitySize() const {
    uint64_t total = 0;
    for (unsigned int i = 0; i < m_count; ++i) total += RecordBytes(GetCapacity(i));
    return total;
  }
  static uint64_t RecordBytes(uint64_t slots) { return kHeaderSize + slots * sizeof(T); }

  // Entry count and capacity of a record; 0 beyond the records.
  unsigned int GetCount(unsigned int record) const { return record < m_count ? Header(record)[0] : 0; }
  unsigned int GetCapacity(unsigned int record) const { return record < m_count ? Header(record)[1] : 0; }
  // The first entry of a record; null beyond the records.
  T* GetData(unsigned int record) {
    return record < m_count ? reinterpret_cast<T*>(m_buffer + GetOffset(record) + kHeaderSize) : nullptr;
  }
  const T* GetData(unsigned int record) const { return const_cast<CSimpleCollection*>(this)->GetData(record); }

  // Room for bytes in the buffer; with margin the new size is bytes +
  // max(bytes / 4, header + default capacity slots). The contents stay.
  void Reserve(uint64_t bytes, bool margin) {
    if (bytes <= m_bufferSize) return;
    uint64_t size = bytes;
    if (margin) {
      uint64_t extra = RecordBytes(m_defaultCapacity);
      size += bytes / 4 > extra ? bytes / 4 : extra;
    }
    void* grown = std::realloc(m_buffer, size);
    if (grown == nullptr) throw std::bad_alloc();
    m_buffer = static_cast<uint8_t*>(grown);
    m_bufferSize = size;
  }
  // Room for that many offset-table entries in all, so that appending many
  // records stays linear. The offset array reserves only while empty (its
  // PreAllocate drops the entries); a filled table grows to the size wanted
  // and back, which keeps its entries and its room.
  void ReserveRecords(unsigned int records) {
    if (records <= m_count || m_stride != 0) return;
    if (m_count == 0) {
      m_offsets.PreAllocate(int(records));
    } else {
      m_offsets.SetSize(records);
      m_offsets.SetSize(m_count);
    }
  }

  // Appends a record of capacity slots and 0 entries; its index, or -1
  // when capacity exceeds kMaxEntries.
  int AddRecord(unsigned int capacity, bool margin = true) {
    if (capacity > kMaxEntries) return -1;
    if (m_stride != 0 && RecordBytes(capacity) != m_stride) MakeOffsets();
    Reserve(m_used + RecordBytes(capacity), margin);
    if (m_stride == 0) m_offsets.SetAtGrow(m_count, m_used);
    WriteHeader(m_used, 0, capacity);
    m_used += RecordBytes(capacity);
    return int(m_count++);
  }
  // Appends a record holding count entries (capacity count); -1 when count
  // exceeds kMaxEntries.
  int AppendRecord(const T* entries, unsigned int count, bool margin = true) {
    int record = AddRecord(count, margin);
    if (record < 0) return -1;
    Header(unsigned(record))[0] = S(count);
    if (count != 0) std::memcpy(GetData(unsigned(record)), entries, count * sizeof(T));
    return record;
  }
  // Drops the records from count on; their bytes stay until compaction,
  // except that a dropped tail of the buffer is given back to the used
  // length.
  void Truncate(unsigned int count) {
    if (count >= m_count) return;
    uint64_t end = 0;
    for (unsigned int i = 0; i < count; ++i) {
      uint64_t recordEnd = GetOffset(i) + RecordBytes(GetCapacity(i));
      if (recordEnd > end) end = recordEnd;
    }
    if (m_stride == 0) m_offsets.SetSize(count);
    m_count = count;
    m_used = end;
  }

  // Resizes one record to count entries. More than the capacity grows the
  // last record in place and moves any other to the end of the used
  // length; new entries are not initialised. Null beyond the records or
  // when count exceeds kMaxEntries (the record is then left as it was).
  T* Resize(unsigned int record, unsigned int count) {
    if (record >= m_count || count > kMaxEntries) return nullptr;
    S* header = Header(record);
    if (count <= header[1]) {
      header[0] = S(count);
      return GetData(record);
    }
    MakeOffsets();
    uint64_t offset = m_offsets.GetAt(record);
    if (offset + RecordBytes(header[1]) == m_used) {
      // The last record of the buffer grows in place.
      Reserve(offset + RecordBytes(count), true);
      WriteHeader(offset, count, count);
      m_used = offset + RecordBytes(count);
      return GetData(record);
    }
    unsigned int old = header[0];
    uint64_t moved = m_used;
    Reserve(moved + RecordBytes(count), true);
    WriteHeader(moved, count, count);
    std::memcpy(m_buffer + moved + kHeaderSize, m_buffer + offset + kHeaderSize, old * sizeof(T));
    m_used = moved + RecordBytes(count);
    m_offsets.SetAt(record, moved);
    return GetData(record);
  }
  // Removes entry j of a record, shifting the following entries down.
  bool RemoveEntry(unsigned int record, unsigned int j) {
    unsigned int n = GetCount(record);
    if (j >= n) return false;
    T* data = GetData(record);
    std::memmove(data + j, data + j + 1, (n - j - 1) * sizeof(T));
    Header(record)[0] = S(n - 1);
    return true;
  }

  // Rewrites the records in order, contiguously, each with its capacity
  // equal to its count; the buffer keeps its size.
  void Compact() {
    if (m_count == 0) {
      m_used = 0;
      return;
    }
    if (IsCompact()) return;
    MakeOffsets();
    uint64_t live = GetLiveSize();
    uint8_t* packed = static_cast<uint8_t*>(std::malloc(live != 0 ? live : 1));
    if (packed == nullptr) throw std::bad_alloc();
    uint64_t at = 0;
    for (unsigned int i = 0; i < m_count; ++i) {
      unsigned int n = GetCount(i);
      S* header = reinterpret_cast<S*>(packed + at);
      header[0] = header[1] = S(n);
      std::memcpy(packed + at + kHeaderSize, GetData(i), n * sizeof(T));
      m_offsets.SetAt(i, at);
      at += RecordBytes(n);
    }
    if (live > m_bufferSize) Reserve(live, false);
    std::memcpy(m_buffer, packed, live);
    std::free(packed);
    m_used = live;
  }
  // Records in order, contiguous, each with capacity equal to its count.
  bool IsCompact() const {
    uint64_t at = 0;
    for (unsigned int i = 0; i < m_count; ++i) {
      const S* header = Header(i);
      if (GetOffset(i) != at || header[0] != header[1]) return false;
      at += RecordBytes(header[0]);
    }
    return at == m_used;
  }
  // Compacts and gives back the unused bytes and offset entries.
  void FreeExtra() {
    Compact();
    if (m_bufferSize > m_used) {
      if (m_used == 0) {
        std::free(m_buffer);
        m_buffer = nullptr;
      } else {
        void* shrunk = std::realloc(m_buffer, m_used);
        if (shrunk != nullptr) m_buffer = static_cast<uint8_t*>(shrunk);
      }
      m_bufferSize = m_used;
    }
    DropOffsetsIfImplicit();
    m_offsets.FreeExtra();
  }
  void RemoveAll() {
    std::free(m_buffer);
    m_buffer = nullptr;
    m_bufferSize = m_used = 0;
    m_count = 0;
    m_stride = 0;
    m_offsets.RemoveAll();
  }
  void Swap(CSimpleCollection& other) {
    std::swap(m_buffer, other.m_buffer);
    std::swap(m_count, other.m_count);
    std::swap(m_stride, other.m_stride);
    std::swap(m_defaultCapacity, other.m_defaultCapacity);
    std::swap(m_used, other.m_used);
    std::swap(m_bufferSize, other.m_bufferSize);
    COffsetArray tmp;
    MoveOffsets(m_offsets, tmp);
    MoveOffsets(other.m_offsets, m_offsets);
    MoveOffsets(tmp, other.m_offsets);
  }

  // Checks what a stored form may have broken: the used length inside the
  // buffer and a whole number of slots; one offset per record; every offset
  // aligned and its record, with count <= capacity, inside the used length;
  // no two records sharing a byte.
  bool IsConsistent() const {
    constexpr uint64_t kAlign = alignof(T) > alignof(S) ? alignof(T) : alignof(S);
    if (m_used > m_bufferSize || m_used % kAlign != 0) return false;
    if (m_stride != 0 ? m_offsets.GetSize() != 0 || m_used != uint64_t(m_count) * m_stride
                      : m_offsets.GetSize() != m_count)
      return false;
    bool ascending = true;
    uint64_t end = 0;
    for (unsigned int i = 0; i < m_count; ++i) {
      const uint64_t offset = GetOffset(i);
      if (m_stride != 0 && RecordBytes(Header(i)[1]) != m_stride) return false;
      if (offset % kAlign != 0 || offset > m_used || m_used - offset < kHeaderSize) return false;
      const S* header = Header(i);
      if (header[0] > header[1] || m_used - offset < RecordBytes(header[1])) return false;
      if (offset < end) ascending = false;
      end = offset + RecordBytes(header[1]);
    }
    if (ascending) return true;
    // Records out of order (an edited list) are checked by their places.
    std::vector<std::pair<uint64_t, uint64_t>> extents(m_count);
    for (unsigned int i = 0; i < m_count; ++i) extents[i] = {GetOffset(i), GetOffset(i) + RecordBytes(Header(i)[1])};
    std::sort(extents.begin(), extents.end());
    for (unsigned int i = 1; i < m_count; ++i)
      if (extents[i].first < extents[i - 1].second) return false;
    return true;
  }

  // Raw access for the stored form: the reader empties the collection,
  // fills the buffer piece by piece (ReserveRaw returns the buffer, grown to
  // exactly bytes), reads the offset table and then sets the record count
  // and used length. IsConsistent must hold before any record is used.
  uint8_t* ReserveRaw(uint64_t bytes) {
    Reserve(bytes, false);
    return m_buffer;
  }
  COffsetArray& GetRawOffsets() {
    MakeOffsets();
    return m_offsets;
  }
  void SetRawExtent(unsigned int records, uint64_t used) {
    m_count = records;
    m_used = used;
  }

 private:
  // Records are read only once IsConsistent holds: every header inside the
  // buffer and on the slot grid.
  S* Header(unsigned int record) const {
    assert(GetOffset(record) + kHeaderSize <= m_bufferSize && GetOffset(record) % alignof(S) == 0);
    return reinterpret_cast<S*>(m_buffer + GetOffset(record));
  }
  // The offset table dropped when the records are of one capacity, in
  // order and back to back, and every offset fits the table's 32-bit part
  // (so that the table made again is the one dropped).
  void DropOffsetsIfImplicit() {
    if (m_stride != 0 || m_count == 0 || m_offsets.GetSize() != m_count) return;
    const uint64_t stride = RecordBytes(Header(0)[1]);
    if (stride > 0xFFFFFFFFu || m_used != uint64_t(m_count) * stride || m_used > 0xFFFFFFFFu) return;
    for (unsigned int i = 0; i < m_count; ++i)
      if (m_offsets.GetAt(i) != uint64_t(i) * stride || RecordBytes(Header(i)[1]) != stride) return;
    m_stride = uint32_t(stride);
    m_offsets.RemoveAll();
  }
  // The offset table made again from the records' numbers.
  void MakeOffsets() {
    if (m_stride == 0) return;
    const uint64_t stride = m_stride;
    m_offsets.SetSize(m_count);
    for (unsigned int i = 0; i < m_count; ++i) m_offsets.SetAt(i, i * stride);
    m_stride = 0;
  }
  void WriteHeader(uint64_t offset, unsigned int count, unsigned int capacity) {
    S* header = reinterpret_cast<S*>(m_buffer + offset);
    header[0] = S(count);
    header[1] = S(capacity);
  }
  static void MoveOffsets(COffsetArray& from, COffsetArray& to) {
    to.RemoveAll();
    to.SetSize(from.GetSize());
    for (unsigned int i = 0; i < from.GetSize(); ++i) to.SetAt(i, from.GetAt(i));
    from.RemoveAll();
  }

  uint8_t* m_buffer = nullptr;
  uint32_t m_count = 0;
  uint32_t m_defaultCapacity;
  uint64_t m_used = 0;
  uint64_t m_bufferSize = 0;
  // The size of every record when the offsets are implicit, else 0.
  uint32_t m_stride = 0;
  COffsetArray m_offsets;
};

// A view of one record: {collection, record index, entry count, first
// entry}. It becomes stale when the collection's records move.
template <class T, class S>
class CCollectionElement {
 public:
  CCollectionElement() {}
  CCollectionElement(CSimpleCollection<T, S>* collection, unsigned int record) { Attach(collection, record); }

  void Attach(CSimpleCollection<T, S>* collection, unsigned int record) {
    m_collection = collection;
    m_record = record;
    Refresh();
  }
  // Re-reads count and entry address after the collection changed.
  void Refresh() {
    m_count = m_collection ? m_collection->GetCount(m_record) : 0;
    m_data = m_collection ? m_collection->GetData(m_record) : nullptr;
  }
  // Detaches the view (all zero).
  void Reset() { *this = CCollectionElement(); }

  unsigned int GetEntryIndex() const { return m_record; }
  int GetSize() const { return int(m_count); }
  bool IsEmpty() const { return m_count == 0; }
  T* GetData() const { return m_data; }
  T GetAt(int i) const { return m_data[i]; }
  void SetAt(int i, T value) { m_data[i] = value; }
  T& operator[](int i) { return m_data[i]; }
  const T& operator[](int i) const { return m_data[i]; }

  // Resizes the record; false (nothing changed) without a record or above
  // the largest count.
  bool SetSize(int n) {
    if (m_collection == nullptr || n < 0) return false;
    T* data = m_collection->Resize(m_record, unsigned(n));
    if (data == nullptr) return false;
    m_data = data;
    m_count = unsigned(n);
    return true;
  }
  // Appends value as the new last entry; the new size, or -1 when the
  // record is full at the largest count.
  int Add(T value) {
    if (!SetSize(int(m_count) + 1)) return -1;
    m_data[m_count - 1] = value;
    return int(m_count);
  }
  bool RemoveAt(int i) {
    if (m_collection == nullptr || i < 0 || !m_collection->RemoveEntry(m_record, unsigned(i))) return false;
    --m_count;
    return true;
  }
  // Takes other's entries (other may view a record of the same
  // collection: its entries are found again after this record moved).
  bool Copy(const CCollectionElement& other) {
    unsigned int n = other.m_count;
    if (!SetSize(int(n))) return false;
    const T* source = other.m_collection ? other.m_collection->GetData(other.m_record) : other.m_data;
    if (n != 0 && source != m_data) std::memmove(m_data, source, n * sizeof(T));
    return true;
  }

 private:
  CSimpleCollection<T, S>* m_collection = nullptr;
  unsigned int m_record = 0;
  unsigned int m_count = 0;
  T* m_data = nullptr;
};

using CFaceRecords = CSimpleCollection<int, unsigned short>;
using CFaceRecordView = CCollectionElement<int, unsigned short>;
