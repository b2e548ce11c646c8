// CDataChunk: the per-element extra data that point and face lists carry
// beside their main records. Each chunk is an element array keyed by a
// four-character id and holds exactly one element per list element; the
// owner drives the sizing calls in step with its own records. One chunk may
// be the main chunk, whose array is cached for fast access.
#pragma once

#include <cstdint>

#include "qorltools/runtime/element_array.h"
#include "qorltools/runtime/hash_map.h"

class CXArchive;

enum _DATACHUNK_FLAGS : unsigned int {
  // The chunk follows its list into copies.
  DATACHUNK_COPY = 0x1,
  // The chunk becomes the main chunk.
  DATACHUNK_MAIN = 0x2,
  // AddDataChunk only: an existing chunk of the id is always made anew.
  DATACHUNK_REPLACE = 0x100,
};

class CDataChunk {
 public:
  struct DataChunkInfo {
    CElementArray* array = nullptr;  // owned
    unsigned int flags = 0;          // low 8 bits of the flags given
  };

  static constexpr unsigned int kNoChunk = 0xFFFFFFFFu;

  CDataChunk();
  virtual ~CDataChunk();
  // A store owns its arrays: copies are made with InitDataChunks + CopyData.
  CDataChunk(const CDataChunk&) = delete;
  CDataChunk& operator=(const CDataChunk&) = delete;

  // Takes over one share of methods. An existing chunk of the same element
  // type and size keeps its data (unless DATACHUNK_REPLACE); otherwise the
  // chunk is made anew at the store's element count. The number of chunks.
  // Null methods throw CXInvalidArgException and change nothing.
  unsigned int AddDataChunk(unsigned int id, CElementMethods* methods, unsigned int flags);
  bool RemoveDataChunk(unsigned int id);

  bool HasDataChunk(unsigned int id) const { return m_chunks.IsFound(id) != 0; }
  const CElementArray* GetData(unsigned int id) const;
  // Element index of chunk id, or null.
  void* GetData(unsigned int id, unsigned int index) const;
  // Element index of the main chunk, or null (also when there is none).
  void* GetMainData(unsigned int index) const;
  // The main chunk's array (the one GetMainData reads), null without one.
  const CElementArray* GetMainArray() const { return m_main; }
  unsigned int GetMainChunkID() const { return m_mainId; }
  uint64_t GetSizeOfDataChunk(unsigned int id) const;
  unsigned int GetChunksNbr() const { return m_chunks.GetCount(); }
  unsigned int GetDataSize() const { return m_count; }

  // Walk in map order: pos = GetFirstChunk(); while (pos != kHashEndPosition)
  // GetNextChunk(pos, id).
  unsigned int GetFirstChunk() const { return m_chunks.GetFirst(); }
  void GetNextChunk(unsigned int& position, unsigned int& id) const;

  void SetDataSize(unsigned int count, bool keepPreallocation, unsigned int grow);
  void ExpandDataSize(unsigned int n);
  // Empties the chunks and arms a reservation for the next sizing.
  void PreAllocate(int count, bool constructMode);
  // Empties every chunk; chunks, flags and main chunk stay.
  void RemoveAll();
  // Deletes every chunk.
  void DeleteAll();
  void FreeExtra();
  // The result of the call on the last chunk visited (0 without chunks).
  int SetGrowFactor(int grow);
  bool Reorder(const unsigned int* order, unsigned int count, bool inverse);

  // The DATACHUNK_COPY chunks of source, empty, sized to count (0xFFFFFFFF:
  // the current count).
  void InitDataChunks(const CDataChunk& source, unsigned int count);
  // The DATACHUNK_COPY chunks of source that this store lacks, with their
  // data unless structureOnly.
  void AppendDataChunks(const CDataChunk& source, bool structureOnly);
  // Makes this store hold what source holds; the chunks copied or created.
  unsigned int CopyData(const CDataChunk& source);
  // Element sourceIndex of every chunk of source into element destination
  // of the same chunk here; the chunks copied.
  unsigned int CopyData(unsigned int destination, unsigned int sourceIndex, const CDataChunk& source);
  void UpdateMainChunk();

  void Serialize(CXArchive& ar);

 private:
  // Enters an array under id (the store takes it).
  void Enter(unsigned int id, CElementArray* array, unsigned int flags);
  // Applies the armed reservation to an array without storage.
  void Reserve(CElementArray* array) const;
  template <class F>
  void ForEachChunk(F f) const {
    for (unsigned int pos = m_chunks.GetFirst(); pos != kHashEndPosition;) {
      unsigned int id;
      DataChunkInfo* info;
      m_chunks.GetNext(pos, id, info);
      f(id, *info);
    }
  }
  void ReadChunks(CXArchive& ar);

  bool m_constructMode = false;
  int32_t m_preallocation = 0;
  uint32_t m_count = 0;
  int32_t m_grow = -1;
  CHashMap<unsigned int, unsigned int, DataChunkInfo> m_chunks;
  uint32_t m_mainId = kNoChunk;
  CElementArray* m_main = nullptr;
};
