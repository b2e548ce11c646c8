/*
 * Keeps file entries and cached documents in two separate structures, linked only by the key that
 * GetCacheKey derives from a path. Inserting, removing and renaming an entry therefore also update
 * the cache by path, and two entries with the same path share one cached document. The map holds
 * each document with its flags while m_cacheOrder holds the same keys by age, so both must change
 * together. Reading, drawing and deleting go to the subclass's virtual methods, which is why
 * RemoveAll has to run before the subclass is destroyed.
 */
#include "qorltools/files/document_file_list.h"

#include "qorltools/files/file_path_rules.h"
#include "qorltools/files/file_system.h"
#include "qorltools/files/file_system_ops.h"
#include "qorltools/runtime/string_utils.h"

using String = CXTString<wchar_t>;

namespace {
// As the largest unsigned value it is out of range for EntryAt, so the overloads taking a spec can
// pass a failed search straight to the ones taking an index.
constexpr unsigned int kNoIndex = 0xFFFFFFFFu;
// Only the argument for the hash map's constructor; how many documents stay cached is governed by
// m_cacheLevel.
constexpr unsigned int kCacheSlots = 23;
}  // namespace

CDocumentFileList::CDocumentFileList(unsigned int cacheLevel) : m_cacheLevel(cacheLevel), m_cache(kCacheSlots) {}

CDocumentFileList::CDocumentFileList(const CFileNameSpec& spec) : m_cache(kCacheSlots) {
  // During construction a virtual call reaches only this class's version, as the qualified name
  // makes plain. The first entry is therefore a plain DocumentFileInfo even if the subclass
  // extends entries.
  if (!spec.GetFileName().IsEmpty()) m_entries.Add(CDocumentFileList::GetDocumentFileInfo(spec));
}

CDocumentFileList::~CDocumentFileList() {
  // The subclass is gone: documents still cached cannot be deleted here.
  for (int i = 0; i < m_entries.GetSize(); ++i) delete m_entries[i];
  m_entries.RemoveAll(false);
  m_cache.Clear();
  m_cacheOrder.RemoveAll(false);
}

DocumentFileInfo* CDocumentFileList::GetDocumentFileInfo(const CFileNameSpec& spec) const {
  return new DocumentFileInfo(spec.GetFileName());
}

CFileNameSpec CDocumentFileList::GetFilePath(unsigned int index) const {
  const DocumentFileInfo* entry = EntryAt(index);
  return entry != nullptr ? entry->GetFilePath() : CFileNameSpec();
}

unsigned int CDocumentFileList::GetFileIndex(const CFileNameSpec& spec) const {
  // The comparison entry is built from the path text alone, so a class carried by the spec plays
  // no part in the search.
  const DocumentFileInfo wanted(spec.GetFileName());
  return GetFileIndex(&wanted);
}

unsigned int CDocumentFileList::GetFileIndex(const DocumentFileInfo* entry) const {
  if (entry == nullptr) return kNoIndex;
  for (int i = 0; i < m_entries.GetSize(); ++i)
    if (*m_entries[i] == *entry) return static_cast<unsigned int>(i);
  return kNoIndex;
}

// ---------------------------------------------------------------------------
// Entries

unsigned int CDocumentFileList::InsertEntry(unsigned int index, DocumentFileInfo* entry, void* document,
                                            unsigned int cacheFlags) {
  // The list owns the entry from here on. The callers guarantee a non-null entry and an index no
  // larger than the count.
  m_entries.InsertAt(static_cast<int>(index), entry);
  // A null document must not reach AddDocumentToCache, which would drop a document already cached
  // under the same path.
  if (document != nullptr) AddDocumentToCache(entry->GetFilePath(), document, cacheFlags);
  return GetFileNbr();
}

unsigned int CDocumentFileList::AddTailFile(const CFileNameSpec& spec, void* document, unsigned int cacheFlags) {
  return InsertEntry(GetFileNbr(), GetDocumentFileInfo(spec), document, cacheFlags);
}

unsigned int CDocumentFileList::AddTailFile(DocumentFileInfo* entry, void* document, unsigned int cacheFlags) {
  // A null entry changes nothing: the document passed with it is not cached either and stays with
  // the caller.
  if (entry == nullptr) return GetFileNbr();
  return InsertEntry(GetFileNbr(), entry, document, cacheFlags);
}

unsigned int CDocumentFileList::AddHeapFile(const CFileNameSpec& spec, void* document, unsigned int cacheFlags) {
  return InsertEntry(0, GetDocumentFileInfo(spec), document, cacheFlags);
}

unsigned int CDocumentFileList::AddHeapFile(DocumentFileInfo* entry, void* document, unsigned int cacheFlags) {
  if (entry == nullptr) return GetFileNbr();
  return InsertEntry(0, entry, document, cacheFlags);
}

bool CDocumentFileList::InsertFile(unsigned int index, const CFileNameSpec& spec, void* document,
                                   unsigned int cacheFlags) {
  // Checked before GetDocumentFileInfo allocates, so a refused index leaves no entry to free.
  if (index > GetFileNbr()) return false;
  InsertEntry(index, GetDocumentFileInfo(spec), document, cacheFlags);
  return true;
}

bool CDocumentFileList::InsertFile(unsigned int index, DocumentFileInfo* entry, void* document,
                                   unsigned int cacheFlags) {
  if (entry == nullptr || index > GetFileNbr()) return false;
  InsertEntry(index, entry, document, cacheFlags);
  return true;
}

bool CDocumentFileList::RemoveFile(unsigned int index, bool keepDocument) {
  DocumentFileInfo* entry = EntryAt(index);
  if (entry == nullptr) return false;
  // Must precede the delete, because the path comes from the entry. The document also goes for any
  // other entry with that path.
  RemoveDocumentFromCache(entry->GetFilePath(), keepDocument);
  delete entry;
  m_entries.RemoveAt(static_cast<int>(index));
  return true;
}

bool CDocumentFileList::RemoveFile(const CFileNameSpec& spec, bool keepDocument) {
  return RemoveFile(GetFileIndex(spec), keepDocument);
}

void CDocumentFileList::RemoveAll() {
  for (int i = 0; i < m_entries.GetSize(); ++i) delete m_entries[i];
  m_entries.RemoveAll(false);
  // Frees by walking the cache, not the entries, so documents whose path has no entry are covered
  // too.
  FreeCache();
}

bool CDocumentFileList::RenameFile(unsigned int index, const CFileNameSpec& newSpec) const {
  DocumentFileInfo* entry = EntryAt(index);
  if (entry == nullptr) return false;
  // Taken before SetFilePath overwrites the path that leads to the cached document.
  const String oldKey = GetCacheKey(entry->GetFilePath());
  const String newKey = GetCacheKey(newSpec);
  entry->SetFilePath(newSpec);
  _CacheInfo info;
  // Nothing has to move when no document is cached or the key is unchanged, as when only the slash
  // direction differs.
  if (!m_cache.Find(oldKey, info) || oldKey == static_cast<const wchar_t*>(newKey)) return true;
  // A document cached under the new path already leaves the cache first.
  RemoveDocumentFromCache(newSpec, false);
  // The map is changed directly because RemoveDocumentFromCache could delete the document and
  // AddDocumentToCache could evict others. The copy in info carries pointer and flags across.
  m_cache.Remove(oldKey);
  m_cache.Insert(newKey, info);
  // The key is replaced in place, so the document keeps its age for eviction.
  for (int i = 0; i < m_cacheOrder.GetSize(); ++i) {
    if (m_cacheOrder[i] == static_cast<const wchar_t*>(oldKey)) {
      m_cacheOrder[i] = newKey;
      break;
    }
  }
  return true;
}

bool CDocumentFileList::RenameFile(const CFileNameSpec& oldSpec, const CFileNameSpec& newSpec) const {
  return RenameFile(GetFileIndex(oldSpec), newSpec);
}

bool CDocumentFileList::InvalidateFile(unsigned int index) const {
  const DocumentFileInfo* entry = EntryAt(index);
  if (entry == nullptr) return false;
  // A document flagged CACHE_NOT_OWNED is only forgotten here; others are deleted, so pointers
  // obtained earlier become invalid.
  RemoveDocumentFromCache(entry->GetFilePath(), false);
  return true;
}

bool CDocumentFileList::InvalidateFile(const CFileNameSpec& spec) const {
  return InvalidateFile(GetFileIndex(spec));
}

bool CDocumentFileList::IsInCache(const DocumentFileInfo& entry) const {
  // A thumbnail worker asks while the interface thread may read into the cache.
  CXSingleLock lock(&m_lock, true);
  return m_cache.IsFound(GetCacheKey(entry.GetFilePath())) != 0;
}

const void* CDocumentFileList::ReadFile(unsigned int index, unsigned int readFlags, CWnd* parent) {
  const DocumentFileInfo* entry = EntryAt(index);
  return entry != nullptr ? ReadDocument(entry, readFlags, parent) : nullptr;
}

const void* CDocumentFileList::ReadFile(const CFileNameSpec& spec, unsigned int readFlags, CWnd* parent) {
  return ReadFile(GetFileIndex(spec), readFlags, parent);
}

CLayerBitmap* CDocumentFileList::GetFileBitmap(unsigned int index, const CSize& size, unsigned int flags,
                                               CWnd* parent) const {
  const DocumentFileInfo* entry = EntryAt(index);
  return entry != nullptr ? GetDocumentBitmap(entry, size, flags, parent) : nullptr;
}

CLayerBitmap* CDocumentFileList::GetFileBitmap(const CFileNameSpec& spec, const CSize& size, unsigned int flags,
                                               CWnd* parent) const {
  return GetFileBitmap(GetFileIndex(spec), size, flags, parent);
}

String CDocumentFileList::GetUniqueFileName(const String& name) const {
  // Numbered candidates stay in the folder of the first one.
  const bool hasFolder = !fileStripName(name).IsEmpty();
  const String first = hasFolder ? name : fileGetCurrentDirectory() + name;
  String candidate = first;
  for (int n = 1;; ++n) {
    const DocumentFileInfo entry(candidate);
    // Both tests are needed, since an entry may name a document that has no file on disk yet.
    if (!fileExists(candidate) && GetFileIndex(&entry) == kNoIndex) return candidate;
    // Built from first each time, so the numbers do not pile up: "a.pdf" is followed by "a.pdf -
    // 1" and "a.pdf - 2", with the number after the extension.
    candidate.Format(L"%s - %d", static_cast<const wchar_t*>(first), n);
  }
}

// ---------------------------------------------------------------------------
// Cache

void CDocumentFileList::SetCacheLevel(unsigned int level) {
  m_cacheLevel = level;
  // Level 0 here evicts every document without flags, whereas later additions at level 0 evict
  // nothing.
  AdjustCache(level);
}

bool CDocumentFileList::SetDocumentCacheFlag(const CFileNameSpec& spec, unsigned int flags) {
  _CacheInfo* info = m_cache.Find(GetCacheKey(spec));
  if (info == nullptr) return false;
  // Changes the flags in place without evicting or altering the age. Clearing CACHE_NOT_OWNED
  // hands the document to the cache, which will then delete it.
  info->flags = flags;
  return true;
}

String CDocumentFileList::GetCacheKey(const String& path) {
  String key = path;
  // Done first so that both slash forms of a path give one key.
  key.Replace(L'\\', L'/');
  if (qorl_files::IsWindowsForm(key)) key = LowerCaseString(key);
  return key;
}

void* CDocumentFileList::GetCachedDocument(const CFileNameSpec& spec) const {
  // A lookup leaves m_cacheOrder alone, so eviction goes by time of insertion, not by last use.
  const _CacheInfo* info = m_cache.Find(GetCacheKey(spec));
  return info != nullptr ? info->document : nullptr;
}

// Makes room before storing: level 4 evicts down to 3, and the new document is the fourth. An
// owned document already cached under the path is deleted first, so the same pointer must not be
// passed again.
void CDocumentFileList::AddDocumentToCache(const CFileNameSpec& spec, void* document, unsigned int cacheFlags) const {
  RemoveDocumentFromCache(spec, false);
  if (document == nullptr) return;
  // A level of 0 wraps round to the largest number: it never evicts.
  AdjustCache(m_cacheLevel - 1u);
  const String key = GetCacheKey(spec);
  m_cacheOrder.Add(key);
  m_cache.Insert(key, _CacheInfo{document, cacheFlags});
}

void CDocumentFileList::RemoveDocumentFromCache(const CFileNameSpec& spec, bool keepDocument) const {
  const String key = GetCacheKey(spec);
  _CacheInfo info;
  if (!m_cache.Find(key, info)) return;
  // With keepDocument the cache merely forgets the pointer, and deleting the document becomes the
  // caller's task.
  if (!keepDocument && (info.flags & CACHE_NOT_OWNED) == 0) DeleteDocument(info.document);
  m_cache.Remove(key);
  m_cacheOrder.Remove(key, true);
}

void CDocumentFileList::AdjustCache(unsigned int keep) const {
  unsigned int kept = 0;
  int i = 0;
  // Flagged documents leave the count as the walk passes them. With keep 1 and the order A (kept),
  // B, C, A is passed, B is evicted since 3 - 1 > 1, and C stays since 2 - 1 is not.
  while (i < m_cacheOrder.GetSize() && static_cast<unsigned int>(m_cacheOrder.GetSize()) - kept > keep) {
    const String key = m_cacheOrder[i];
    const _CacheInfo* info = m_cache.Find(key);
    if (info == nullptr) {
      ++i;
      continue;
    }
    if ((info->flags & (CACHE_NOT_OWNED | CACHE_KEPT)) != 0) {
      ++kept;
      ++i;
      continue;
    }
    // Saved before the removal because info points into the map. The index stays put, as the next
    // key moves into this place.
    void* document = info->document;
    m_cache.Remove(key);
    m_cacheOrder.RemoveAt(i);
    DeleteDocument(document);
  }
}

void CDocumentFileList::FreeCache() const {
  for (unsigned int pos = m_cache.GetFirst(); pos != kHashEndPosition;) {
    _CacheInfo* info = nullptr;
    m_cache.GetNext(pos, info);
    // CACHE_KEPT guards only against eviction, so such documents are deleted here. The map is
    // cleared after the walk, not during it, to keep the position valid.
    if ((info->flags & CACHE_NOT_OWNED) == 0) DeleteDocument(info->document);
  }
  m_cache.Clear();
  m_cacheOrder.RemoveAll(false);
}
