/*
 * Answers what type a file has by going from extension to class codes, then from a class code to
 * its record. The extension map keeps an ordered list of codes for an extension, the base map one
 * record for a code, and Register and Remove change both together under the registry's lock. The
 * file functions copy data out under that lock, so their callers hold no pointer into the table.
 * The first call of Get fills the table from the built-in rows; a separate mutex covers creation
 * and deletion. The cleaning of typed extension lists at the end works on text alone, without the
 * registry.
 */
#include "qorltools/files/file_registry.h"

#include <algorithm>
#include <atomic>
#include <cwctype>
#include <mutex>
#include <vector>

#include "platform/win32/windows_types.h"
#include "qorltools/files/file_info.h"
#include "qorltools/files/file_name_spec.h"

using String = CXTString<wchar_t>;
using ClassList = CXArray<unsigned int>;
using ClassMap = CHashMap<unsigned int, unsigned int, CFileExt>;

namespace {

// The built-in types, registered in this order. A class named twice keeps
// the record of its last row; the extensions of both rows stay listed in it.
struct BuiltInType {
  // Lower-case extensions with their dot, separated by '|'; the first one is the main extension
  // and gives the description its prefix.
  const wchar_t* extensions;
  const wchar_t* description;
  unsigned int classId;
  // The low 12 bits are abilities, the bits above them kinds. Get also derives the loader and
  // saver from the abilities.
  unsigned int properties;
};

// Row order decides who answers first for a shared extension: ".wmv" stands in the MPG4 row and
// then in the WMV row, so index 0 gives MPG4 and index 1 gives WMV.
constexpr BuiltInType kBuiltInTypes[] = {
    {L".bmp|.dib", L"Bmp files", FCC("BMP "), 0x1011},
    {L".rla|.rpf", L"Rla files", FCC("RLA "), 0x1001},
    {L".ico", L"Icon files", FCC("ICON"), 0x1001},
    {L".qorl", L"Z-Buffer files", FCC("ZFIL"), 0x100B},
    {L".zpic", L"Zpic softimage files", FCC("ZPIC"), 0x1041},
    {L".pic", L"Pic softimage files", FCC("PIC "), 0x1001},
    {L".iff", L"Iff files", FCC("IFF "), 0x1011},
    {L".cur|.ani", L"Cursor files", FCC("CURS"), 0x1001},
    {L".hdr", L"HDR files", FCC("HDR "), 0x1001},
    {L".max", L"3ds Max files (Dynamic Data Format Exchange)", FCC("3MAX"), 0x4013},
    {L".xsi", L"XSI Softimage files", FCC("XSI "), 0x4013},
    {L".mb|.ma", L"Maya files (Dynamic Data Format Exchange)", FCC("MAYA"), 0x4013},
    {L".3dif", L"Kelvane 3D Format files", FCC("3DIF"), 0x4013},
    {L".wav", L"Windows audio files", FCC("AIWV"), 0x8011},
    {L".wma", L"Windows Media audio files", FCC("AIWM"), 0x8011},
    {L".mp3|.mp2|.mpa", L"MPEG Audio files", FCC("AIMG"), 0x8011},
    {L".aif|.aifc|.aiff", L"Macintosh audio files", FCC("AIMC"), 0x8011},
    {L".au", L"Unix audio files", FCC("AIUX"), 0x8011},
    {L".mid|.rmi|.midi", L"Midi files", FCC("MIDI"), 0x8011},
    {L".swf", L"Flash files", FCC("FLAS"), 0x23011},
    {L".htm|.html|.htx|.asp|.alx|.stm|.shtml|.aspx", L"Html files", FCC("IHTM"), 0x21011},
    {L".avi", L"Avi files", FCC("AVI "), 0x10113},
    {L".mpeg|.mpg|.mp4|.m2v|.m4v|.wmv", L"MPG4 files", FCC("MPG4"), 0x10004},
    {L".wmv", L"Windows Media Video files", FCC("WMV "), 0x10004},
    {L".mov", L"QuickTime files", FCC("MOV "), 0x10004},
    // Flash video is read as QuickTime: the class's record keeps ".mov".
    {L".flv|.mov", L"Flash video files", FCC("MOV "), 0x10004},
    {L".zip", L"Zip files", FCC("ZIP "), 0x40003},
};

// The longest extension list text and token fileCleanExtensionList reads.
constexpr int kMaxListLength = MAX_PATH - 1;

// The registry, and the lock that makes sure only one is created.
std::atomic<CRegisteredFile*> g_registry{nullptr};
std::mutex g_registryCreation;

// The pieces of an extension list between its '|' (empty pieces kept, so
// an empty list gives one empty extension).
std::vector<String> SplitExtensions(const String& list) {
  std::vector<String> pieces;
  int start = 0;
  for (;;) {
    // For ".bmp|.dib" the bar is at 4: the piece is Mid(0, 4) = ".bmp" and the next search starts
    // at 5.
    const int bar = list.Find(L'|', start);
    if (bar < 0) break;
    pieces.push_back(list.Mid(start, bar - start));
    start = bar + 1;
  }
  // The text after the last bar is added without a test, so the result has at least one piece and
  // Register may call front() on it.
  pieces.push_back(list.Mid(start));
  return pieces;
}

String JoinExtensions(const std::vector<String>& pieces) {
  String list;
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (i > 0) list += L'|';
    list += pieces[i];
  }
  return list;
}

bool ListHolds(const ClassList& list, unsigned int classId) {
  for (int i = 0; i < list.GetSize(); ++i)
    if (list[i] == classId) return true;
  return false;
}

String LowerCase(const String& text) {
  String lower = text;
  lower.MakeLower();
  return lower;
}

// The text before the first '|', or the whole list when it holds a single extension.
String MainExtension(const String& list) {
  const int bar = list.Find(L'|');
  return bar < 0 ? list : list.Left(bar);
}

String WithWildcard(const String& extension, bool wildcard) { return wildcard ? L'*' + extension : extension; }

// One shared kind bit is enough, and a request without kind bits accepts all types. Wanted 0x4001
// leaves kind 0x4000, which meets 0x4013 but not 0x1011.
bool KindsMeet(unsigned int wanted, unsigned int properties) {
  const unsigned int kinds = wanted & ~FILE_PROP_MASK;
  return kinds == 0 || (kinds & properties) != 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// CRegisteredFile

CRegisteredFile::CRegisteredFile() : m_extensions(23) {}

// The map stores bare pointers and this class owns the lists behind them, so they are deleted
// here. GetNext moves pos on, which is why the loop has no step of its own.
CRegisteredFile::~CRegisteredFile() {
  CXSingleLock lock(&m_lock, true);
  for (unsigned int pos = m_extensions.GetFirst(); pos != kHashEndPosition;) {
    ClassList* list = nullptr;
    m_extensions.GetNext(pos, list);
    delete list;
  }
}

// The first load lets calls after creation skip the mutex. Its acquire pairs with the release
// store below, so a thread that sees the pointer also sees the filled table.
CRegisteredFile& CRegisteredFile::Get() {
  CRegisteredFile* registry = g_registry.load(std::memory_order_acquire);
  if (registry != nullptr) return *registry;
  std::lock_guard<std::mutex> creation(g_registryCreation);
  // Asked again under the mutex, since another thread may have created the registry while this one
  // waited. The mutex already gives the ordering, so a relaxed load is enough.
  registry = g_registry.load(std::memory_order_relaxed);
  if (registry == nullptr) {
    registry = new CRegisteredFile();
    for (const BuiltInType& row : kBuiltInTypes) {
      CFileExt record;
      record.extensions = row.extensions;
      record.description = row.description;
      record.classId = row.classId;
      record.properties = row.properties;
      record.loader = (row.properties & FILE_PROP_READ_MASK) ? FILE_CODE_KELVANE : FILE_CODE_NONE;
      record.saver = (row.properties & FILE_PROP_WRITE_MASK) ? FILE_CODE_KELVANE : FILE_CODE_NONE;
      // Registers on the new object directly. fileRegisterFile would call Get again and lock the
      // creation mutex a second time on this thread, which std::mutex does not allow.
      registry->Register(row.classId, record);
    }
    // Published after the last row is in, so no other thread can find a half-filled table.
    g_registry.store(registry, std::memory_order_release);
  }
  return *registry;
}

// The text must be lower-case already, as the keys are. The list stays the registry's own: use it
// while holding the lock, because Remove may delete it.
const ClassList* CRegisteredFile::GetClassList(const String& lowerExtension) const {
  ClassList* list = nullptr;
  return m_extensions.Find(lowerExtension, list) ? list : nullptr;
}

// Normalises the record first, then lists the class under its extensions, then completes the
// record from the one it replaces, and stores it last. The steps depend on this order.
void CRegisteredFile::Register(unsigned int classId, CFileExt& record) {
  CXSingleLock lock(&m_lock, true);

  // Lookups lower-case their extension before searching, so the keys made from this list must be
  // lower-case too.
  record.extensions.MakeLower();
  std::vector<String> extensions = SplitExtensions(record.extensions);
  // ".tga" and ".jpg" are the main extensions of their types wherever they
  // stand in the list.
  const auto main = std::find_if(extensions.begin(), extensions.end(),
                                 [](const String& e) { return e == L".tga" || e == L".jpg"; });
  if (main != extensions.end()) {
    // Moves the found piece to the front and keeps the order of the others: ".jpeg|.jpg" becomes
    // ".jpg|.jpeg". The text is joined again because MainExtension reads it, not the pieces.
    std::rotate(extensions.begin(), main, main + 1);
    record.extensions = JoinExtensions(extensions);
  }

  // The description starts with the main extension ("BMP - Bmp files"),
  // once: a record read back from the registry has it already.
  String prefix = extensions.front();
  prefix.Remove(L'.');
  prefix.MakeUpper();
  prefix += L" - ";
  // Find must give 0, meaning the prefix stands at the very start; the same text further inside
  // the description does not count.
  if (record.description.Find(static_cast<const wchar_t*>(prefix)) != 0)
    record.description = prefix + record.description;

  // Settled before the loop that adds the class to the lists, since after it the class would be
  // found in them each time. A class counts as known when at least one extension of the new record
  // already lists it.
  bool known = false;
  for (const String& extension : extensions) {
    const ClassList* list = GetClassList(extension);
    if (list != nullptr && ListHolds(*list, classId)) known = true;
  }

  for (const String& extension : extensions) {
    ClassList* list = nullptr;
    if (!m_extensions.Find(extension, list)) {
      list = new ClassList();
      m_extensions.Insert(extension, list);
    }
    // An extension repeated in the list, or a class registered again, gives no second entry. The
    // class also keeps its place then, even when the new record is marked preferred.
    if (ListHolds(*list, classId)) continue;
    // A preferred class goes to index 0, the place the single-answer lookups read; others queue
    // behind the classes already there.
    if (record.properties & FILE_PROP_PREFERRED)
      list->InsertAt(0, classId);
    else
      list->Add(classId);
  }

  // A known class keeps the loader and saver it had when the new record
  // brings none, with the abilities that went with them.
  const CFileExt* current = known ? ClassMap::Find(classId) : nullptr;
  // The old record is read before Insert below puts the new one in its place.
  if (current != nullptr) {
    if (record.loader == FILE_CODE_NONE && current->loader != FILE_CODE_NONE) {
      record.loader = current->loader;
      record.properties |= current->properties;
    }
    if (record.saver == FILE_CODE_NONE && current->saver != FILE_CODE_NONE) {
      record.saver = current->saver;
      record.properties |= current->properties;
    }
  }
  Insert(classId, record);
}

void CRegisteredFile::Remove(unsigned int classId) {
  CXSingleLock lock(&m_lock, true);
  // An unknown class leaves both maps as they are.
  if (!IsFound(classId)) return;
  // The class leaves the list of every extension; the other classes of an
  // extension keep it, an extension left without a class goes.
  std::vector<String> emptied;
  // Emptied extensions are noted here and removed after the walk, so that the map does not lose
  // entries while pos still runs through it.
  for (unsigned int pos = m_extensions.GetFirst(); pos != kHashEndPosition;) {
    ClassList* list = nullptr;
    const String& extension = m_extensions.GetNext(pos, list);
    list->Remove(classId, false);
    if (list->GetSize() == 0) emptied.push_back(extension);
  }
  for (const String& extension : emptied) {
    // The list has to be fetched and deleted before its key goes, because the map holds the
    // pointer to it.
    ClassList* list = nullptr;
    m_extensions.Find(extension, list);
    delete list;
    m_extensions.Remove(extension);
  }
  // The qualified name reaches the base map. A plain Remove(classId) would call this method again,
  // without end, as the class would still be found.
  ClassMap::Remove(classId);
}

bool CRegisteredFile::RemoveAbility(unsigned int classId, unsigned int what) {
  CXSingleLock lock(&m_lock, true);
  // Points at the stored record, so the changes below take effect in the table itself. The class
  // stays listed under its extensions and is still found by them, with no loader or saver.
  CFileExt* record = ClassMap::Find(classId);
  if (record == nullptr) return false;
  if (what == 1) {
    record->loader = FILE_CODE_NONE;
    record->properties &= ~FILE_PROP_READ_MASK;
  } else if (what == 2) {
    record->saver = FILE_CODE_NONE;
    record->properties &= ~FILE_PROP_WRITE_MASK;
  }
  // True says the class is known; a what other than 1 or 2 changes nothing and gives true as well.
  return true;
}

bool CRegisteredFile::FindExtension(const String& extension, CFileExt& record, unsigned int index) {
  CRegisteredFile& registry = Get();
  CXSingleLock lock(&registry.m_lock, true);
  const ClassList* list = registry.GetClassList(LowerCase(extension));
  // An index past the end gives false, which is how callers that count upwards learn that they
  // have seen all classes of the extension.
  if (list == nullptr || index >= static_cast<unsigned int>(list->GetSize())) return false;
  return registry.ClassMap::Find((*list)[static_cast<int>(index)], record) != 0;
}

int CRegisteredFile::GetParserCount(const String& extension) {
  CRegisteredFile& registry = Get();
  CXSingleLock lock(&registry.m_lock, true);
  const ClassList* list = registry.GetClassList(LowerCase(extension));
  return list == nullptr ? 0 : list->GetSize();
}

bool CRegisteredFile::GetFileExt(unsigned int classId, CFileExt& record) {
  CRegisteredFile& registry = Get();
  CXSingleLock lock(&registry.m_lock, true);
  return registry.ClassMap::Find(classId, record) != 0;
}

// ---------------------------------------------------------------------------
// Life of the registry

void fileInitRegisteredFiles() { CRegisteredFile::Get(); }

void fileCloseRegisteredFiles() {
  std::lock_guard<std::mutex> creation(g_registryCreation);
  // The exchange clears the pointer before the delete, under the mutex that Get creates under, so
  // a later Get builds a new table. With no registry this deletes null, which does nothing.
  delete g_registry.exchange(nullptr, std::memory_order_acq_rel);
}

// ---------------------------------------------------------------------------
// Registration

void fileRegisterFile(CFileExt& record) {
  // A 3D type that can be written offers its options when saving.
  if ((record.properties & (FILE_KIND_3D | FILE_PROP_WRITE)) == (FILE_KIND_3D | FILE_PROP_WRITE))
    record.properties |= FILE_PROP_WRITE_DIALOG;
  CRegisteredFile::Get().Register(record.classId, record);
}

void fileUnregisterFile(unsigned int classId, unsigned int what) {
  // Reads the pointer instead of calling Get, which would build the whole table just to take
  // something out of it.
  CRegisteredFile* registry = g_registry.load(std::memory_order_acquire);
  if (registry == nullptr || classId == 0) return;
  // Any value with both low bits set removes the class, while a single ability needs exactly 1 or
  // 2: 7 removes, 5 does nothing.
  if ((what & 3) == 3)
    registry->Remove(classId);
  else if (what == 1 || what == 2)
    registry->RemoveAbility(classId, what);
}

// ---------------------------------------------------------------------------
// Lookups

CFileExt* fileGetRegisteredFiles(unsigned int& count, unsigned int filter) {
  // Copies are gathered in a block of their own so that the lock is released before the sorting
  // and the allocation.
  std::vector<CFileExt> passed;
  {
    CRegisteredFile& registry = CRegisteredFile::Get();
    CXSingleLock lock(&registry.GetLock(), true);
    for (unsigned int pos = registry.GetFirst(); pos != kHashEndPosition;) {
      CFileExt* record = nullptr;
      registry.GetNext(pos, record);
      const unsigned int properties = record->properties;
      // Kinds and abilities must both pass. Other low bits of the filter are ignored here, unlike
      // in fileGetExtensionArrayByProperty, which requires each of them.
      if (filter != 0 &&
          (!KindsMeet(filter, properties) || ((filter & FILE_PROP_READ) && !(properties & FILE_PROP_READ_MASK)) ||
           ((filter & FILE_PROP_WRITE) && !(properties & FILE_PROP_WRITE_MASK))))
        continue;
      passed.push_back(*record);
    }
  }
  count = static_cast<unsigned int>(passed.size());
  if (passed.empty()) return nullptr;
  std::stable_sort(passed.begin(), passed.end(), [](const CFileExt& a, const CFileExt& b) {
    return a.description.CompareNoCase(b.description) < 0;
  });
  // Allocated with new[], so it must be released by fileFreeRegisteredFiles, which uses delete[].
  CFileExt* files = new CFileExt[passed.size()];
  std::copy(passed.begin(), passed.end(), files);
  return files;
}

void fileFreeRegisteredFiles(CFileExt* files, unsigned int) { delete[] files; }

namespace {

// The first type registered for the path's extension.
bool FirstTypeOf(const String& path, CFileExt& record) {
  return CRegisteredFile::FindExtension(fileGetExtension(path), record, 0);
}

// Goes through CFileInfo rather than the type's record, because a path may also be a folder, which
// has no registered type.
CFileInfo InfoOf(const String& path) {
  CFileInfo info;
  info.Init(CFileNameSpec(path, fileGetClass(path)), FILENAME_UNKNOWN);
  return info;
}

}  // namespace

unsigned int fileGetClass(const String& path) {
  CFileExt record;
  return FirstTypeOf(path, record) ? record.classId : 0;
}

unsigned int fileGetLoader(const String& path) {
  CFileExt record;
  return FirstTypeOf(path, record) ? record.loader : FILE_CODE_NONE;
}

unsigned int fileGetSaver(const String& path) {
  CFileExt record;
  return FirstTypeOf(path, record) ? record.saver : FILE_CODE_NONE;
}

bool fileGetFileExt(const String& extension, CFileExt& record) {
  record.Init();
  return CRegisteredFile::FindExtension(extension, record, 0);
}

bool fileGetExtensionInfo(unsigned int classId, CFileExt& record) {
  return CRegisteredFile::GetFileExt(classId, record);
}

unsigned int fileGetKindOf(const String& path) { return InfoOf(path).GetKindOf(); }

unsigned int fileGetProperties(const String& path) { return InfoOf(path).GetProperties(); }

// The built-in BMP row has 0x1011, which leaves the kind 0x1000. An unknown class gives 0.
unsigned int fileGetKindOf(unsigned int classId) { return fileGetProperties(classId) & ~FILE_PROP_MASK; }

unsigned int fileGetProperties(unsigned int classId) {
  CFileExt record;
  return CRegisteredFile::GetFileExt(classId, record) ? record.properties : 0;
}

unsigned int fileSaveClassOfName(const CFileNameSpec& chosen, unsigned int kinds) {
  // The save bit must be set and bit 0x8 clear: 0x4013 & 0xA is 0x2 and passes, 0x100B & 0xA is
  // 0xA and does not.
  constexpr unsigned int kSaveBits = 0xA, kSaveBit = 0x2, kKindMask = ~0xFFFu;
  const String extension = fileGetExtension(chosen.GetFileName());
  if (extension.IsEmpty()) return chosen.GetClass();
  unsigned int typed = 0;
  CFileExt record;
  for (unsigned int index = 0; CRegisteredFile::FindExtension(extension, record, index); ++index) {
    // The chosen type wins wherever it stands among the extension's classes, so the loop runs to
    // the end before another type may be taken.
    if (record.classId == chosen.GetClass()) return chosen.GetClass();
    const bool saves = (record.properties & kSaveBits) == kSaveBit && (record.properties & kinds & kKindMask) != 0;
    // Keeps the first suitable class, so preference order decides between several.
    if (typed == 0 && saves) typed = record.classId;
  }
  return typed != 0 ? typed : chosen.GetClass();
}

String fileGetMainExtension(unsigned int classId) {
  CFileExt record;
  return CRegisteredFile::GetFileExt(classId, record) ? MainExtension(record.extensions) : String();
}

String fileGetMainExtension(const String& pathOrExtension) {
  const unsigned int classId = fileGetClass(pathOrExtension);
  // "a.dib" gives ".bmp" with the built-in types, while a text of no registered type comes back
  // whole.
  return classId == 0 ? pathOrExtension : fileGetMainExtension(classId);
}

int fileGetExtensionArray(unsigned int classId, CXStringArrayW& array, bool wildcard) {
  array.RemoveAll(false);
  CFileExt record;
  if (!CRegisteredFile::GetFileExt(classId, record)) return 0;
  for (const String& extension : SplitExtensions(record.extensions)) array.Add(WithWildcard(extension, wildcard));
  return array.GetSize();
}

int fileGetExtensionArrayByProperty(unsigned int wanted, CXStringArrayW& array, bool wildcard, bool mainOnly) {
  const unsigned int abilities = wanted & FILE_PROP_MASK;
  CRegisteredFile& registry = CRegisteredFile::Get();
  // Held for the whole walk, since record points into the table.
  CXSingleLock lock(&registry.GetLock(), true);
  for (unsigned int pos = registry.GetFirst(); pos != kHashEndPosition;) {
    CFileExt* record = nullptr;
    registry.GetNext(pos, record);
    // One shared kind is enough, but all ability bits are required: wanted 0x4003 takes 0x4013,
    // whose low bits include both 0x1 and 0x2.
    if (!KindsMeet(wanted, record->properties) || (record->properties & abilities) != abilities) continue;
    if (mainOnly) {
      array.Add(WithWildcard(MainExtension(record->extensions), wildcard));
    } else {
      for (const String& extension : SplitExtensions(record->extensions))
        array.Add(WithWildcard(extension, wildcard));
    }
  }
  return array.GetSize();
}

unsigned int fileFindParser(const String& path, unsigned int wanted) {
  CFileInfo info;
  info.Init(CFileNameSpec(path, 0), FILENAME_UNKNOWN);
  for (;;) {
    // Kinds and abilities are tested alike here, all bits required. A wanted of 0 accepts the
    // first type at once.
    if ((info.GetProperties() & wanted) == wanted) return info.GetClass();
    if (!info.CanTryAnotherParser()) return 0;
    info.TryNextParser();
  }
}

// ---------------------------------------------------------------------------
// Extension lists typed by users

int fileGetHashFromExtensionList(String& list, CXStringSetW& set, bool wildcard) {
  // Must come before the cleaning, which leaves out of the text whatever the set already holds.
  set.Free();
  list = fileCleanExtensionList(list, wildcard, &set);
  return static_cast<int>(set.GetCount());
}

namespace {

// A token as a file pattern: ".bmp" and "bmp" give "*.bmp".
String AsFilePattern(const String& token) {
  // The token must not be empty. One with a dot further inside, such as "a*.bmp", stays as it is,
  // and a lone "*" becomes "*.*".
  if (token[0] == L'.') return L'*' + token;
  if (token.Find(L'.') < 0) return String(L"*.") + token;
  return token;
}

// A token as a name filter: "bmp" gives "*bmp*"; a text with '?' stays.
String AsNameFilter(const String& token) {
  if (token.Find(L'?') >= 0) return token;
  String filter = token;
  // A star already at an end is not doubled: "bmp*" gives "*bmp*", and "*" stays "*".
  if (filter[0] != L'*') filter = L'*' + filter;
  if (filter[filter.GetLength() - 1] != L'*') filter += L'*';
  return filter;
}

}  // namespace

String fileCleanExtensionList(const String& list, bool wildcard, CXStringSetW* set) {
  String text = list;
  text.Replace(L',', L' ');
  text.Replace(L';', L' ');
  text.Trim();
  text.MakeLower();
  // The cut may fall inside a token, whose remaining part is then handled like any other.
  if (text.GetLength() > kMaxListLength) text = text.Left(kMaxListLength);

  CXStringSetW ownSet;
  // Without a caller's set a local one does the work, so duplicates are dropped either way.
  CXStringSetW& kept = set != nullptr ? *set : ownSet;
  String result;
  const int length = text.GetLength();
  int pos = 0;
  for (;;) {
    while (pos < length && std::iswspace(text[pos])) ++pos;
    if (pos >= length) break;
    const int start = pos;
    while (pos < length && !std::iswspace(text[pos])) ++pos;
    String token = text.Mid(start, pos - start);

    if (wildcard) {
      token = AsFilePattern(token);
    } else {
      // A double quote opens a text that may hold spaces, up to the next one.
      if (token[0] == L'"' && token.Find(L'"', 1) < 0) {
        // For "big tree" typed in quotes the token is first the quote and big, with pos at 4. The
        // closing quote is found at 9, so the token becomes the ten characters from 0 and pos
        // moves to 10.
        const int close = text.Find(L'"', pos);
        if (close >= 0) {
          token = text.Mid(start, close + 1 - start);
          pos = close + 1;
        }
      }
      // One quote at either end is enough to make the text literal: it loses its quotes and gets
      // no stars. Two quotes with nothing between them leave an empty token, which is skipped.
      if (token[0] == L'"' || token[token.GetLength() - 1] == L'"') {
        token.Remove(L'"');
        if (token.IsEmpty()) continue;
      } else {
        token = AsNameFilter(token);
      }
    }
    // Compared after the conversion, so "bmp" and ".bmp" both become "*.bmp" and are kept once.
    if (!kept.Insert(token)) continue;
    if (!result.IsEmpty()) result += L' ';
    result += token;
  }
  return result;
}
