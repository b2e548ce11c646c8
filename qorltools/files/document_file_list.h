// The ordered list of document files of a viewer window with the cache of
// the documents already read from them. A document is an untyped pointer
// that the subclass reads, frees and draws; the list keeps the entries,
// finds them by path, keeps the cache with its size limit, eviction order
// and per-document flags, and makes unique names for new documents.
#pragma once

#include "qorltools/files/custom_data.h"
#include "qorltools/files/file_name_spec.h"
#include "qorltools/runtime/hash_map.h"
#include "qorltools/runtime/xarray.h"
#include "qorltools/runtime/xstring.h"
#include "qorltools/runtime/xthread.h"

class CLayerBitmap;
class CSize;
class CWnd;

// One entry of the list: the file's path with its class.
class DocumentFileInfo {
 public:
  // The spec of path with class 0, so the class is the one registered for
  // the extension.
  DocumentFileInfo(const wchar_t* path = nullptr) : m_filePath(path, 0) {}
  DocumentFileInfo(const DocumentFileInfo&) = default;
  DocumentFileInfo(DocumentFileInfo&& other) : m_filePath(other.m_filePath) {}
  DocumentFileInfo& operator=(const DocumentFileInfo&) = default;
  DocumentFileInfo& operator=(DocumentFileInfo&& other) {
    m_filePath = other.m_filePath;
    return *this;
  }
  // Subclasses extend entries; the list deletes them through this.
  virtual ~DocumentFileInfo() = default;

  // The same class and the same file (CFileNameSpec::IsSameFile).
  bool operator==(const DocumentFileInfo& other) const { return m_filePath.IsSameFile(other.m_filePath); }

  const CFileNameSpec& GetFilePath() const { return m_filePath; }
  void SetFilePath(const CFileNameSpec& spec) { m_filePath = spec; }

 private:
  CFileNameSpec m_filePath;
};

class CDocumentFileList {
 public:
  // Cache flags of a document.
  static constexpr unsigned int CACHE_NOT_OWNED = 0x1;  // never deleted nor evicted by the cache
  static constexpr unsigned int CACHE_KEPT = 0x2;       // never evicted, deleted when it leaves

  struct _CacheInfo {
    void* document = nullptr;
    unsigned int flags = 0;
  };

  explicit CDocumentFileList(unsigned int cacheLevel = 4);
  // One entry for a non-empty path (not cached); cache level 4.
  explicit CDocumentFileList(const CFileNameSpec& spec);
  CDocumentFileList(const CDocumentFileList&) = delete;
  CDocumentFileList& operator=(const CDocumentFileList&) = delete;
  // Deletes the entries. The documents are the subclass's to delete, so the
  // owner empties the list (RemoveAll) while the subclass still exists;
  // documents left in the cache then are only forgotten.
  virtual ~CDocumentFileList();

  unsigned int GetFileNbr() const { return static_cast<unsigned int>(m_entries.GetSize()); }
  // A copy of the entry's spec; an empty spec for an index out of range.
  CFileNameSpec GetFilePath(unsigned int index) const;
  // Index of the first equal entry, 0xFFFFFFFF when none.
  unsigned int GetFileIndex(const CFileNameSpec& spec) const;
  unsigned int GetFileIndex(const DocumentFileInfo* entry) const;

  // Append, insert at the front or at an index; a document given is cached
  // with the flags. The entry variants take the entry over (InsertFile
  // leaves it to the caller when it returns false). Add... return the
  // number of entries afterwards.
  unsigned int AddTailFile(const CFileNameSpec& spec, void* document = nullptr, unsigned int cacheFlags = 0);
  unsigned int AddTailFile(DocumentFileInfo* entry, void* document = nullptr, unsigned int cacheFlags = 0);
  unsigned int AddHeapFile(const CFileNameSpec& spec, void* document = nullptr, unsigned int cacheFlags = 0);
  unsigned int AddHeapFile(DocumentFileInfo* entry, void* document = nullptr, unsigned int cacheFlags = 0);
  bool InsertFile(unsigned int index, const CFileNameSpec& spec, void* document = nullptr,
                  unsigned int cacheFlags = 0);
  bool InsertFile(unsigned int index, DocumentFileInfo* entry, void* document = nullptr,
                  unsigned int cacheFlags = 0);

  // Removes the entry and its cached document (deleted unless keep).
  bool RemoveFile(unsigned int index, bool keepDocument = false);
  bool RemoveFile(const CFileNameSpec& spec, bool keepDocument = false);
  void RemoveAll();

  // Gives the entry the new spec and moves its cached document along.
  bool RenameFile(unsigned int index, const CFileNameSpec& newSpec) const;
  bool RenameFile(const CFileNameSpec& oldSpec, const CFileNameSpec& newSpec) const;
  // Drops the entry's cached document so that it is read again.
  bool InvalidateFile(unsigned int index) const;
  bool InvalidateFile(const CFileNameSpec& spec) const;
  bool IsInCache(const DocumentFileInfo& entry) const;

  const void* ReadFile(unsigned int index, unsigned int readFlags, CWnd* parent);
  const void* ReadFile(const CFileNameSpec& spec, unsigned int readFlags, CWnd* parent);
  CLayerBitmap* GetFileBitmap(unsigned int index, const CSize& size, unsigned int flags, CWnd* parent) const;
  CLayerBitmap* GetFileBitmap(const CFileNameSpec& spec, const CSize& size, unsigned int flags,
                              CWnd* parent) const;

  // A path that is neither a file on disk nor an entry: the name (in the
  // current folder when it has none), else the name followed by " - 1",
  // " - 2"... in the same folder.
  CXTString<wchar_t> GetUniqueFileName(const CXTString<wchar_t>& name) const;

  // Stores the level and evicts down to it.
  void SetCacheLevel(unsigned int level);
  unsigned int GetCacheLevel() const { return m_cacheLevel; }
  // Replaces the flags of a cached document; false when it is not cached.
  bool SetDocumentCacheFlag(const CFileNameSpec& spec, unsigned int flags);
  CCustomData& GetCustomData() { return m_customData; }

 protected:
  // A new entry for the spec's path text (the class of its extension).
  virtual DocumentFileInfo* GetDocumentFileInfo(const CFileNameSpec& spec) const;
  virtual void DeleteDocument(void* document) const = 0;
  virtual const void* ReadDocument(const DocumentFileInfo* entry, unsigned int readFlags, CWnd* parent) const = 0;
  virtual CLayerBitmap* GetDocumentBitmap(const DocumentFileInfo* entry, const CSize& size, unsigned int flags,
                                          CWnd* parent) const = 0;

  // The cache key of a path: its text, lower-cased when in Windows form
  // (whose names compare without case); host names compare exactly.
  static CXTString<wchar_t> GetCacheKey(const CXTString<wchar_t>& path);
  // The cached document of the path, null when none.
  void* GetCachedDocument(const CFileNameSpec& spec) const;
  // Caches a document under the spec's path (replacing the one there).
  void AddDocumentToCache(const CFileNameSpec& spec, void* document, unsigned int cacheFlags) const;
  void RemoveDocumentFromCache(const CFileNameSpec& spec, bool keepDocument) const;
  // Evicts the oldest documents without flags while more than keep remain.
  void AdjustCache(unsigned int keep) const;
  void FreeCache() const;

  CCustomData m_customData;
  unsigned int m_cacheLevel = 4;
  // Held by the subclasses while they look a document up and read it into
  // the cache; the base operations take no lock.
  mutable CXCriticalSection m_lock;
  mutable CHashMap<CXTString<wchar_t>, const CXTString<wchar_t>&, _CacheInfo> m_cache;
  mutable CXArray<CXTString<wchar_t>> m_cacheOrder;  // cached keys, oldest first
  CXArray<DocumentFileInfo*, DocumentFileInfo*> m_entries;

 private:
  unsigned int InsertEntry(unsigned int index, DocumentFileInfo* entry, void* document, unsigned int cacheFlags);
  DocumentFileInfo* EntryAt(unsigned int index) const {
    return index < GetFileNbr() ? m_entries[static_cast<int>(index)] : nullptr;
  }
};
