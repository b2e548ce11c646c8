// The document file list: entries by index and path, the document cache
// with its level, eviction order and flags, renaming, and unique names.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "qorltools/files/document_file_list.h"
#include "test_platform_folder.h"

namespace {

using String = CXTString<wchar_t>;

// Copies into a std::wstring, which the test macros can compare and the vectors of names can hold.
std::wstring W(const String& s) { return std::wstring(static_cast<const wchar_t*>(s)); }
CFileNameSpec Spec(const wchar_t* path) { return CFileNameSpec(path, 0); }

// Documents are named strings; the list records which ones it deleted and
// "reads" a document by making one named after the file.
class TestList : public CDocumentFileList {
 public:
  using CDocumentFileList::CDocumentFileList;
  // The list is emptied here because virtual calls made from the base destructor would no longer
  // reach this class's DeleteDocument.
  ~TestList() override { RemoveAll(); }

  using CDocumentFileList::AddDocumentToCache;
  using CDocumentFileList::GetCachedDocument;

  // Allocated with new to match the delete in DeleteDocument. A document cached as not owned must
  // be deleted by the test instead.
  void* Doc(const std::wstring& name) { return new std::wstring(name); }

  // Mutable because the const overrides below write to it. Names are added in the order of
  // deletion, so comparing the whole vector also checks the eviction order.
  mutable std::vector<std::wstring> deleted;
  mutable int reads = 0;

 protected:
  // The name is copied before the delete. The cast back to the real type is needed because
  // deleting through a void pointer would not run the string's destructor.
  void DeleteDocument(void* document) const override {
    auto* text = static_cast<std::wstring*>(document);
    deleted.push_back(*text);
    delete text;
  }
  const void* ReadDocument(const DocumentFileInfo* entry, unsigned int, CWnd*) const override {
    // Held from the lookup to the insertion, so two threads asking for one file cannot both miss
    // the cache and make a document each.
    CXSingleLockGuard guard(m_lock);
    if (void* cached = GetCachedDocument(entry->GetFilePath())) return cached;
    // Counts cache misses alone, since a cached document has already been returned above.
    ++reads;
    void* document = new std::wstring(W(entry->GetFilePath().GetFileName()));
    AddDocumentToCache(entry->GetFilePath(), document, 0);
    return document;
  }
  CLayerBitmap* GetDocumentBitmap(const DocumentFileInfo*, const CSize&, unsigned int, CWnd*) const override {
    return nullptr;
  }

 private:
  // Unlocks in its destructor, which covers the early return of a cached document as well as the
  // normal end.
  struct CXSingleLockGuard {
    explicit CXSingleLockGuard(CXCriticalSection& lock) : m_lock(lock) { m_lock.Lock(); }
    ~CXSingleLockGuard() { m_lock.Unlock(); }
    CXCriticalSection& m_lock;
  };
};

std::wstring PathOf(wchar_t letter) { return std::wstring(L"/docs/") + letter + L".png"; }

// Caches documents A, B, ... under /docs/A.png, ... in that order.
void CacheLetters(TestList& list, const std::wstring& letters, unsigned int flags = 0) {
  // Each document is named by its single letter, so the expected deletions can be written as
  // letters.
  for (wchar_t c : letters) list.AddDocumentToCache(Spec(PathOf(c).c_str()), list.Doc(std::wstring(1, c)), flags);
}

bool Cached(const TestList& list, wchar_t letter) {
  // The cache is asked by path through a temporary entry. The file need not be among the list's
  // entries, and in the letter tests it never is.
  return list.IsInCache(DocumentFileInfo(PathOf(letter).c_str()));
}

TEST(DocumentListTest, EntriesAreFoundInsertedAndRemoved) {
  TestList list;
  EXPECT_EQ(list.GetCacheLevel(), 4u);
  // The adding methods return the new number of entries, not the index of the added one.
  EXPECT_EQ(list.AddTailFile(Spec(L"/img/b.png")), 1u);
  EXPECT_EQ(list.AddHeapFile(Spec(L"/img/a.png")), 2u);
  EXPECT_TRUE(list.InsertFile(2, Spec(L"/img/c.png")));   // at the count: appended
  EXPECT_FALSE(list.InsertFile(4, Spec(L"/img/d.png")));  // beyond it
  auto* entry = new DocumentFileInfo(L"/img/e.png");
  // A refused insertion leaves the entry with the caller. The same pointer is inserted
  // successfully next, so the failed call must not have deleted it.
  EXPECT_FALSE(list.InsertFile(4, entry));
  EXPECT_TRUE(list.InsertFile(1, entry));
  ASSERT_EQ(list.GetFileNbr(), 4u);

  const wchar_t* order[] = {L"/img/a.png", L"/img/e.png", L"/img/b.png", L"/img/c.png"};
  // The order builds up as b, then a and b, then a, b and c, and at last a, e, b and c after the
  // insertion at index 1.
  for (unsigned int i = 0; i < 4; ++i) EXPECT_EQ(W(list.GetFilePath(i).GetFileName()), order[i]);
  EXPECT_EQ(list.GetFileIndex(Spec(L"/img/b.png")), 2u);
  EXPECT_EQ(list.GetFileIndex(Spec(L"/img/B.png")), 0xFFFFFFFFu);  // host names keep their case
  // The largest unsigned value stands for not found, so callers must compare with it before using
  // the result as an index.
  EXPECT_EQ(list.GetFileIndex(Spec(L"/img/none.png")), 0xFFFFFFFFu);
  EXPECT_EQ(list.GetFileIndex(entry), 1u);
  // An index past the end yields an empty specification of class 0 and not an error.
  EXPECT_TRUE(list.GetFilePath(9).GetFileName().IsEmpty());
  EXPECT_EQ(list.GetFilePath(9).GetClass(), 0u);

  EXPECT_TRUE(list.RemoveFile(Spec(L"/img/e.png")));
  EXPECT_FALSE(list.RemoveFile(Spec(L"/img/e.png")));
  EXPECT_FALSE(list.RemoveFile(7));
  EXPECT_EQ(list.GetFileNbr(), 3u);
  list.RemoveAll();
  EXPECT_EQ(list.GetFileNbr(), 0u);
}

// An entry of a subclass that carries more: deleted whole by the list.
struct CountedEntry : DocumentFileInfo {
  explicit CountedEntry(const wchar_t* path) : DocumentFileInfo(path) { ++alive; }
  ~CountedEntry() override { --alive; }
  // A long string with heap memory of its own, which would leak if an entry were deleted without
  // running this class's destructor.
  std::wstring extra = std::wstring(100, L'x');
  static int alive;
};
int CountedEntry::alive = 0;

TEST(DocumentListTest, ExtendedEntriesAreDeletedWhole) {
  {
    // The inner scope destroys the list before the last count, which shows that the destructor
    // deletes the entries still held.
    TestList list;
    list.AddTailFile(new CountedEntry(L"/d/a.png"));
    list.AddHeapFile(new CountedEntry(L"/d/b.png"));
    EXPECT_EQ(CountedEntry::alive, 2);
    EXPECT_TRUE(list.RemoveFile(0));
    EXPECT_EQ(CountedEntry::alive, 1);
  }
  EXPECT_EQ(CountedEntry::alive, 0);
}

TEST(DocumentListTest, WindowsFormNamesCompareWithoutCase) {
  TestList list;
  list.AddTailFile(Spec(L"C:\\Img\\A.PNG"), list.Doc(L"A"));
  // A path with a drive letter is matched without regard to case, and the next check also swaps
  // backslashes for forward slashes.
  EXPECT_EQ(list.GetFileIndex(Spec(L"c:\\img\\a.png")), 0u);
  EXPECT_TRUE(list.IsInCache(DocumentFileInfo(L"c:/img/a.png")));
}

TEST(DocumentListTest, ConstructorFromSpecHoldsOneUncachedEntry) {
  TestList list(Spec(L"/img/one.png"));
  EXPECT_EQ(list.GetFileNbr(), 1u);
  EXPECT_EQ(list.GetCacheLevel(), 4u);
  EXPECT_FALSE(list.IsInCache(DocumentFileInfo(L"/img/one.png")));
  TestList empty(Spec(L""));
  EXPECT_EQ(empty.GetFileNbr(), 0u);
}

TEST(DocumentListTest, CacheEvictsTheOldestBeyondItsLevel) {
  TestList list;
  CacheLetters(list, L"ABCD");
  EXPECT_TRUE(list.deleted.empty());
  // A fifth document passes the default level of 4, so the oldest one goes.
  CacheLetters(list, L"E");
  EXPECT_EQ(list.deleted, std::vector<std::wstring>{L"A"});
  for (wchar_t c : std::wstring(L"BCDE")) EXPECT_TRUE(Cached(list, c)) << char(c);
  EXPECT_FALSE(Cached(list, L'A'));
}

TEST(DocumentListTest, KeptDocumentsCountButStay) {
  TestList list;
  CacheLetters(list, L"A", CDocumentFileList::CACHE_KEPT);
  CacheLetters(list, L"BCDE");
  // Five documents are cached at level 4, yet nothing goes: A is kept, and the other four fit. F
  // then makes five besides A, and B is the oldest of those.
  EXPECT_TRUE(list.deleted.empty());
  CacheLetters(list, L"F");
  EXPECT_EQ(list.deleted, std::vector<std::wstring>{L"B"});
  EXPECT_TRUE(Cached(list, L'A'));

  // Kept documents are deleted when they leave the cache; documents the
  // cache does not own never are.
  list.AddDocumentToCache(Spec(PathOf(L'G').c_str()), list.Doc(L"G"), CDocumentFileList::CACHE_NOT_OWNED);
  // The pointer is fetched while G is still cached, because the test has to delete this document
  // itself at the end.
  std::wstring* notOwned = static_cast<std::wstring*>(list.GetCachedDocument(Spec(PathOf(L'G').c_str())));
  EXPECT_EQ(list.deleted, (std::vector<std::wstring>{L"B", L"C"}));
  list.deleted.clear();
  // Level 0 clears out D, E and F at once. A stays because it is kept, and G because the cache
  // does not own it.
  list.SetCacheLevel(0);
  EXPECT_EQ(list.deleted, (std::vector<std::wstring>{L"D", L"E", L"F"}));
  EXPECT_TRUE(Cached(list, L'A'));
  EXPECT_TRUE(Cached(list, L'G'));
  list.deleted.clear();
  list.RemoveAll();
  // RemoveAll deletes the kept A but merely forgets G, which is still alive for the delete below.
  EXPECT_EQ(list.deleted, std::vector<std::wstring>{L"A"});
  EXPECT_FALSE(Cached(list, L'G'));
  delete notOwned;
}

TEST(DocumentListTest, LevelZeroNeverEvictsUntilSet) {
  TestList list(0u);
  CacheLetters(list, L"ABCDEFGH");
  EXPECT_TRUE(list.deleted.empty());
  list.SetDocumentCacheFlag(Spec(PathOf(L'C').c_str()), CDocumentFileList::CACHE_KEPT);
  EXPECT_FALSE(list.SetDocumentCacheFlag(Spec(L"/docs/none.png"), 2));
  // The list was built with level 0 and adding evicted nothing. Setting the level, even to the
  // same value, does evict: of eight documents, all but the kept C go.
  list.SetCacheLevel(0);
  EXPECT_EQ(list.deleted.size(), 7u);
  EXPECT_TRUE(Cached(list, L'C'));
}

TEST(DocumentListTest, SetCacheLevelOneKeepsTheNewest) {
  TestList list;
  CacheLetters(list, L"ABC");
  list.SetCacheLevel(1);
  // Three documents shrink to one, and the deletions run from the oldest to the newer.
  EXPECT_EQ(list.deleted, (std::vector<std::wstring>{L"A", L"B"}));
  EXPECT_TRUE(Cached(list, L'C'));
}

TEST(DocumentListTest, SecondDocumentUnderOnePathReplacesTheFirst) {
  TestList list;
  list.AddDocumentToCache(Spec(L"/d/x.png"), list.Doc(L"first"), 0);
  // The path is the key, so the second document takes the slot and the first is deleted, although
  // the cache is far from full.
  list.AddDocumentToCache(Spec(L"/d/x.png"), list.Doc(L"second"), 0);
  EXPECT_EQ(list.deleted, std::vector<std::wstring>{L"first"});

  auto* kept = new std::wstring(L"unowned");
  list.AddDocumentToCache(Spec(L"/d/y.png"), kept, CDocumentFileList::CACHE_NOT_OWNED);
  list.AddDocumentToCache(Spec(L"/d/y.png"), list.Doc(L"third"), 0);
  EXPECT_EQ(list.deleted, std::vector<std::wstring>{L"first"});  // only forgotten
  EXPECT_EQ(*static_cast<std::wstring*>(list.GetCachedDocument(Spec(L"/d/y.png"))), L"third");
  delete kept;
}

TEST(DocumentListTest, RemoveKeepInvalidateAndRead) {
  TestList list;
  list.AddTailFile(Spec(L"/d/a.png"));
  list.AddTailFile(Spec(L"/d/b.png"));
  const void* a = list.ReadFile(0, 0, nullptr);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(list.ReadFile(Spec(L"/d/a.png"), 0, nullptr), a);  // from the cache
  EXPECT_EQ(list.reads, 1);
  // An index past the end gives null without a read, as the count of 2 further down confirms.
  EXPECT_EQ(list.ReadFile(5, 0, nullptr), nullptr);

  EXPECT_TRUE(list.InvalidateFile(Spec(L"/d/a.png")));
  EXPECT_EQ(list.deleted, std::vector<std::wstring>{L"/d/a.png"});
  EXPECT_FALSE(list.InvalidateFile(9));
  // Invalidating dropped the document but left the entry, so the same index can be read again and
  // makes a new document.
  list.ReadFile(0, 0, nullptr);
  EXPECT_EQ(list.reads, 2);

  std::wstring* b = static_cast<std::wstring*>(const_cast<void*>(list.ReadFile(1, 0, nullptr)));
  list.deleted.clear();
  // With true as the second argument the entry and its cache slot go, but the document is left to
  // the caller, who must delete it.
  EXPECT_TRUE(list.RemoveFile(1, true));
  EXPECT_TRUE(list.deleted.empty());
  EXPECT_EQ(*b, L"/d/b.png");  // alive, and out of the cache
  EXPECT_FALSE(list.IsInCache(DocumentFileInfo(L"/d/b.png")));
  delete b;
}

TEST(DocumentListTest, RenameMovesTheCachedDocument) {
  TestList list;
  list.AddTailFile(Spec(L"/d/a.png"), list.Doc(L"A"), CDocumentFileList::CACHE_KEPT);
  list.AddTailFile(Spec(L"/d/b.png"), list.Doc(L"B"));
  EXPECT_TRUE(list.RenameFile(0, Spec(L"/d/renamed.png")));
  EXPECT_EQ(W(list.GetFilePath(0).GetFileName()), L"/d/renamed.png");
  EXPECT_TRUE(list.IsInCache(DocumentFileInfo(L"/d/renamed.png")));
  EXPECT_FALSE(list.IsInCache(DocumentFileInfo(L"/d/a.png")));
  EXPECT_EQ(*static_cast<std::wstring*>(list.GetCachedDocument(Spec(L"/d/renamed.png"))), L"A");
  EXPECT_FALSE(list.RenameFile(Spec(L"/d/none.png"), Spec(L"/d/x.png")));

  // The renamed document keeps its place (oldest) and its flags.
  list.SetCacheLevel(0);
  // A was cached first and flagged as kept. Level 0 deletes B alone, so the flag has moved to the
  // new path along with the document.
  EXPECT_EQ(list.deleted, std::vector<std::wstring>{L"B"});
  EXPECT_TRUE(list.IsInCache(DocumentFileInfo(L"/d/renamed.png")));
}

class DocumentListFolderTest : public PlatformFolderTest {};

TEST_F(DocumentListFolderTest, UniqueNamesSkipFilesAndEntries) {
  TestList list;
  char saved[4096];
  ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
  // A name without a folder is looked up in the current directory, so the test moves into its own
  // folder and returns to the saved one before the last part.
  ASSERT_EQ(chdir(m_dir.c_str()), 0);
  Write("Copy-Paste", "");
  const String folder = String(m_dir.c_str()) + L"/";
  list.AddTailFile(Spec(folder + L"Copy-Paste - 1"));
  // The plain name exists on disk and number 1 exists as a list entry without a file. Both count
  // as taken, so the result is number 2.
  EXPECT_EQ(W(list.GetUniqueFileName(L"Copy-Paste")), W(folder + L"Copy-Paste - 2"));
  EXPECT_EQ(W(list.GetUniqueFileName(L"Fresh")), W(folder + L"Fresh"));
  ASSERT_EQ(chdir(saved), 0);

  // A name with a folder is numbered in that folder.
  Write("sub.png", "");
  const String named = folder + L"sub.png";
  // The number follows the whole name, extension included: "sub.png" becomes "sub.png - 1".
  EXPECT_EQ(W(list.GetUniqueFileName(named)), W(named + L" - 1"));
}

}  // namespace
