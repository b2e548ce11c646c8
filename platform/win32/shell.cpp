/*
 * Presents the file system, and the insides of zip archives, as shell folders and item lists. An
 * item is a two-byte count, a kind byte and a name ending in a zero byte; a zero count ends the
 * list. ListOfPath turns paths into lists, PathOf and the folder's Join turn them back, and most
 * folder calls work on the path in between. Lists and strings handed out come from the task
 * allocator and are the caller's to free. A rename is announced through SHChangeNotify, which
 * calls the registered listeners outside its lock.
 */
#include "platform/win32/shell.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <filesystem>
#include <malloc.h>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include "platform/win32/shell_internal.h"
#include "platform/win32/unicode_units.h"

namespace fs = std::filesystem;

const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IShellFolder = {0x000214E6, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IContextMenu = {0x000214E4, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IContextMenu2 = {0x000214F4, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IContextMenu3 = {0xBCFCE0A0, 0xEC17, 0x11D0, {0x8D, 0x10, 0x00, 0xA0, 0xC9, 0x0F, 0x27, 0x19}};

const KNOWNFOLDERID FOLDERID_Desktop = {0xB4BFCC3A, 0xDB2C, 0x424C, {0xB0, 0x29, 0x7F, 0xE9, 0x9A, 0x87, 0xC6, 0x41}};
const KNOWNFOLDERID FOLDERID_Documents = {0xFDD39AD0, 0x238F, 0x46AF, {0xAD, 0xB4, 0x6C, 0x85, 0x48, 0x03, 0x69, 0xC7}};
const KNOWNFOLDERID FOLDERID_Pictures = {0x33E28130, 0x4E1E, 0x4676, {0x83, 0x5A, 0x98, 0x39, 0x5C, 0x3B, 0xC3, 0xBB}};
const KNOWNFOLDERID FOLDERID_Profile = {0x5E6C858F, 0x0E22, 0x4760, {0x9A, 0xFE, 0xEA, 0x33, 0x17, 0xB6, 0x71, 0x73}};
const KNOWNFOLDERID FOLDERID_ComputerFolder = {
    0x0AC0837C, 0xBBF8, 0x452A, {0x85, 0x0D, 0x79, 0xD0, 0x8E, 0x66, 0x7C, 0xA7}};

// ---- The task allocator ----

namespace {

// One static object serves every caller, so the reference count is a constant and Release destroys
// nothing.
class TaskAllocator final : public IMalloc {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = iid == IID_IUnknown ? this : nullptr;
    return *object != nullptr ? S_OK : E_NOINTERFACE;
  }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  // One byte stands in for a size of zero, because malloc(0) may return null and null here has to
  // mean failure.
  void* Alloc(size_t size) override { return std::malloc(size != 0 ? size : 1); }
  // A size of zero could make realloc free the block, so it too becomes one byte.
  void* Realloc(void* block, size_t size) override { return std::realloc(block, size != 0 ? size : 1); }
  void Free(void* block) override { std::free(block); }
  // The usable size, which may be larger than the size asked for.
  size_t GetSize(void* block) override { return block != nullptr ? malloc_usable_size(block) : 0; }
};

TaskAllocator g_allocator;

}  // namespace

HRESULT CoGetMalloc(DWORD, IMalloc** malloc) {
  if (malloc == nullptr) return E_POINTER;
  *malloc = &g_allocator;
  return S_OK;
}
// Uses the same allocator that CoGetMalloc hands out, so a block from either can be freed through
// the other.
void* CoTaskMemAlloc(size_t size) { return g_allocator.Alloc(size); }
void CoTaskMemFree(void* block) { g_allocator.Free(block); }

// ---- Lists ----

UINT ILGetSize(LPCITEMIDLIST list) {
  // Null has size 0, whereas an empty list has size 2, its terminator.
  if (list == nullptr) return 0;
  UINT size = 0;
  const BYTE* p = reinterpret_cast<const BYTE*>(list);
  for (USHORT cb; (cb = shell_internal::ItemSize(p)) != 0; p += cb) size += cb;
  // The two bytes of the terminator count too: a list holding only "usr" is 2 + 1 + 3 + 1 = 7 for
  // the item, and 9 in all.
  return size + 2;
}

// Builds a new list that the caller frees; the inputs stay as they are. One null input counts as
// an empty list, while two give null.
LPITEMIDLIST ILCombine(LPCITEMIDLIST first, LPCITEMIDLIST second) {
  if (first == nullptr && second == nullptr) return nullptr;
  // Both terminators are left out of the copy, and a single one is written at the end.
  const size_t a = first != nullptr ? ILGetSize(first) - 2 : 0;
  const size_t b = second != nullptr ? ILGetSize(second) - 2 : 0;
  auto* out = static_cast<BYTE*>(CoTaskMemAlloc(a + b + 2));
  if (out == nullptr) return nullptr;
  if (a != 0) std::memcpy(out, first, a);
  if (b != 0) std::memcpy(out + a, second, b);
  out[a + b] = out[a + b + 1] = 0;
  return reinterpret_cast<LPITEMIDLIST>(out);
}

LPITEMIDLIST ILClone(LPCITEMIDLIST list) { return list != nullptr ? ILCombine(list, nullptr) : nullptr; }

// The result points into the given list, so it must not be freed and lives only as long as the
// list. For an empty list it is the terminator itself.
LPCITEMIDLIST ILFindLastID(LPCITEMIDLIST list) {
  if (list == nullptr) return nullptr;
  const BYTE* p = reinterpret_cast<const BYTE*>(list);
  const BYTE* last = p;
  for (USHORT cb; (cb = shell_internal::ItemSize(p)) != 0; p += cb) last = p;
  return reinterpret_cast<LPCITEMIDLIST>(last);
}

// Gives null both at the terminator and after the last item, so a loop can run until null. The
// result points into the same list.
LPCITEMIDLIST ILGetNext(LPCITEMIDLIST item) {
  if (item == nullptr) return nullptr;
  const BYTE* p = reinterpret_cast<const BYTE*>(item);
  const USHORT cb = shell_internal::ItemSize(p);
  if (cb == 0) return nullptr;
  p += cb;
  return shell_internal::ItemSize(p) != 0 ? reinterpret_cast<LPCITEMIDLIST>(p) : nullptr;
}

void ILFree(LPITEMIDLIST list) { CoTaskMemFree(list); }

HRESULT UrlCreateFromPathW(const wchar_t* path, wchar_t* url, DWORD* size, DWORD) {
  if (path == nullptr || size == nullptr) return E_INVALIDARG;
  const std::wstring text = shell_internal::Wide("file://" + shell_internal::EncodePath(shell_internal::Narrow(path)));
  if (url == nullptr || *size <= text.size()) {
    *size = static_cast<DWORD>(text.size() + 1);
    return E_POINTER;
  }
  std::wmemcpy(url, text.c_str(), text.size() + 1);
  *size = static_cast<DWORD>(text.size());
  return S_OK;
}

namespace shell_internal {

// Works on single bytes, so a character outside ASCII becomes several escapes, and a space becomes
// %20. Slashes stay, since they separate the elements of the path.
std::string EncodePath(const std::string& path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  // Unsigned, because a negative char would be invalid for isalnum and would index kHex below its
  // start.
  for (unsigned char c : path) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::vector<std::string> Elements(LPCITEMIDLIST list) {
  std::vector<std::string> names;
  if (list == nullptr) return names;
  const BYTE* p = reinterpret_cast<const BYTE*>(list);
  for (USHORT cb; (cb = ItemSize(p)) != 0; p += cb) {
    // A count too small for its kind byte and name ends the walk.
    if (cb < 4) break;
    // The length is bounded by the item's own count, so a name without its zero byte still ends
    // inside the item.
    names.emplace_back(reinterpret_cast<const char*>(p + 3), strnlen(reinterpret_cast<const char*>(p + 3), cb - 3));
  }
  return names;
}

// The list is taken as starting at the root; an empty one is the root itself.
std::string PathOf(LPCITEMIDLIST list) {
  std::string path;
  for (const std::string& name : Elements(list)) path += "/" + name;
  return path.empty() ? "/" : path;
}

// Each pair is a name and whether it is a folder. No pairs give an empty list of just the
// terminator, and null means that memory ran out.
LPITEMIDLIST MakeList(const std::vector<std::pair<std::string, bool>>& items) {
  size_t size = 2;
  for (const auto& item : items) size += 3 + item.first.size() + 1;
  auto* out = static_cast<BYTE*>(CoTaskMemAlloc(size));
  if (out == nullptr) return nullptr;
  BYTE* p = out;
  for (const auto& item : items) {
    // The count covers itself, the kind byte, the name and its zero byte.
    const size_t cb = 3 + item.first.size() + 1;
    const USHORT count = static_cast<USHORT>(cb);
    // Copied by bytes, since items follow each other without padding and a count may sit at an odd
    // address.
    std::memcpy(p, &count, 2);
    p[2] = item.second ? SHELL_ITEM_FOLDER : SHELL_ITEM_FILE;
    std::memcpy(p + 3, item.first.c_str(), item.first.size() + 1);
    p += cb;
  }
  p[0] = p[1] = 0;
  return reinterpret_cast<LPITEMIDLIST>(out);
}

// Checks each leading part of the path on its own, because every item carries its own kind: for
// "/usr/lib" it looks at "/usr" and then "/usr/lib". With mustExist false, parts that are not
// found are still listed, as files.
LPITEMIDLIST ListOfPath(const std::string& path, bool mustExist) {
  std::vector<std::pair<std::string, bool>> items;
  std::error_code error;
  std::string so_far;
  for (const fs::path& part : fs::path(path).lexically_normal()) {
    const std::string name = part.string();
    if (name == "/" || name.empty() || name == ".") continue;
    // Normalizing has already resolved the inner steps up; one that remains leads above the start
    // of a relative path, which no list can express.
    if (name == "..") return nullptr;
    so_far += "/" + name;
    bool folder = fs::is_directory(so_far, error);
    // symlink_status does not follow the link, so a link whose target is gone still counts as an
    // existing entry.
    if (!folder && !fs::exists(fs::symlink_status(so_far, error))) {
      // Perhaps an entry of a zip archive above it.
      std::string archive, inner;
      const int kind = SplitArchivePath(so_far, archive, inner) ? ArchiveEntryKind(archive, inner) : ARCHIVE_MISSING;
      if (mustExist && kind == ARCHIVE_MISSING) return nullptr;
      folder = kind == ARCHIVE_FOLDER;
    }
    // The item adds 4 bytes to the name and its count has 16 bits: 0xFFF0 + 4 = 0xFFF4 still fits.
    if (name.size() > 0xFFF0) return nullptr;
    items.emplace_back(name, folder);
  }
  return MakeList(items);
}

// Looks at the first item only. The size test comes before the kind byte is read, so a terminator
// or a stunted item is no folder.
bool IsFolderItem(LPCITEMIDLIST item) {
  const BYTE* p = reinterpret_cast<const BYTE*>(item);
  return item != nullptr && ItemSize(p) >= 4 && p[2] == SHELL_ITEM_FOLDER;
}

std::wstring Wide(const std::string& text) { return win32_text::FromUtf8Lenient(text.data(), text.size()); }
std::string Narrow(const wchar_t* text) { return text != nullptr ? win32_text::ToUtf8(std::wstring(text)) : std::string(); }

// The caller frees the copy with CoTaskMemFree; null means that memory ran out.
wchar_t* TaskString(const std::wstring& text) {
  auto* out = static_cast<wchar_t*>(CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
  if (out != nullptr) std::wmemcpy(out, text.c_str(), text.size() + 1);
  return out;
}

}  // namespace shell_internal

using namespace shell_internal;

// ---- Folders ----

namespace {

// An entry of a zip archive: read-only, copied out but not changed in place.
ULONG AttributesInArchive(const std::string& path) {
  std::string archive, inner;
  // An empty inner path is the archive file itself, which is not an entry, so it gets no
  // attributes here.
  if (!SplitArchivePath(path, archive, inner) || inner.empty()) return 0;
  const int kind = ArchiveEntryKind(archive, inner);
  if (kind == ARCHIVE_MISSING) return 0;
  ULONG attributes = SFGAO_CANCOPY | SFGAO_READONLY;
  if (kind == ARCHIVE_FOLDER) {
    attributes |= SFGAO_FOLDER | SFGAO_FILESYSANCESTOR;
    std::vector<std::pair<std::string, bool>> items;
    bool hasFolders = false;
    // The folder is listed only to learn whether it has folders inside; the entries are thrown
    // away.
    if (ListArchiveFolder(archive, inner, items, hasFolders) && hasFolders) attributes |= SFGAO_HASSUBFOLDER;
  }
  const std::string name = fs::path(path).filename().string();
  if (!name.empty() && name[0] == '.') attributes |= SFGAO_HIDDEN;
  return attributes;
}

ULONG AttributesOfPath(const std::string& path) {
  struct stat st {};
  struct stat link {};
  // What stat cannot reach may be an entry of an archive; a path found in neither place has no
  // attributes at all.
  if (::stat(path.c_str(), &st) != 0) return AttributesInArchive(path);
  ULONG attributes = SFGAO_FILESYSTEM | SFGAO_CANCOPY | SFGAO_CANMOVE | SFGAO_CANRENAME | SFGAO_CANDELETE;
  if (S_ISDIR(st.st_mode)) {
    attributes |= SFGAO_FOLDER | SFGAO_FILESYSANCESTOR;
    std::error_code error;
    for (fs::directory_iterator it(path, fs::directory_options::skip_permission_denied, error), end;
         !error && it != end; it.increment(error)) {
      // One folder is enough to answer the question, so the scan stops at the first.
      if (it->is_directory(error)) {
        attributes |= SFGAO_HASSUBFOLDER;
        break;
      }
    }
  }
  // stat has followed the link and described its target; only lstat shows that the path itself is
  // a link.
  if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) attributes |= SFGAO_LINK;
  if (::access(path.c_str(), W_OK) != 0) attributes |= SFGAO_READONLY;
  const std::string name = fs::path(path).filename().string();
  if (!name.empty() && name[0] == '.') attributes |= SFGAO_HIDDEN;
  // The root has no parent folder in which it could be moved, renamed or deleted.
  if (path == "/") attributes &= ~(SFGAO_CANMOVE | SFGAO_CANRENAME | SFGAO_CANDELETE);
  return attributes;
}

// Walks a copy of the names taken when it was created, so later changes in the folder do not show.
// Item lists are made only as Next hands them out, one single-item list per name, each for the
// caller to free.
class FolderEnumerator final : public RefCounted<IEnumIDList> {
 public:
  explicit FolderEnumerator(std::vector<std::pair<std::string, bool>> items) : m_items(std::move(items)) {}
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    return iid == IID_IUnknown ? Give(static_cast<IEnumIDList*>(this), object) : E_NOINTERFACE;
  }
  HRESULT Next(ULONG count, LPITEMIDLIST* items, ULONG* fetched) override {
    if (items == nullptr) return E_POINTER;
    ULONG n = 0;
    for (; n < count && m_next < m_items.size(); ++n, ++m_next) items[n] = MakeList({m_items[m_next]});
    if (fetched != nullptr) *fetched = n;
    // S_FALSE tells that the names ran out: asked for 5 with 3 left, it gives 3 and S_FALSE.
    return n == count ? S_OK : S_FALSE;
  }
  HRESULT Skip(ULONG count) override {
    m_next = std::min(m_items.size(), m_next + count);
    return m_next < m_items.size() ? S_OK : S_FALSE;
  }
  HRESULT Reset() override {
    m_next = 0;
    return S_OK;
  }
  HRESULT Clone(IEnumIDList** copy) override {
    if (copy == nullptr) return E_POINTER;
    auto* other = new FolderEnumerator(m_items);
    // The copy continues from the same place, and from then on the two move independently.
    other->m_next = m_next;
    *copy = other;
    return S_OK;
  }

 private:
  ~FolderEnumerator() override = default;
  std::vector<std::pair<std::string, bool>> m_items;
  size_t m_next = 0;
};

// A folder of the file system, known by its path ("/" for the desktop).
class FileSystemFolder final : public RefCounted<IShellFolder> {
 public:
  explicit FileSystemFolder(std::string path) : m_path(std::move(path)) {}

  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    return iid == IID_IUnknown || iid == IID_IShellFolder ? Give(static_cast<IShellFolder*>(this), object)
                                                          : E_NOINTERFACE;
  }

  // Turns the name into a full path, checks that it lies in this folder, builds the list from the
  // root and cuts off the folder's own items. In the folder "/home", both "a/b" and "/home/a/b"
  // give the list of "a" and "b". Backslashes count as slashes.
  HRESULT ParseDisplayName(HWND, void*, const wchar_t* name, ULONG* eaten, LPITEMIDLIST* list,
                           ULONG* attributes) override {
    if (list == nullptr) return E_POINTER;
    *list = nullptr;
    if (name == nullptr || *name == 0) return E_INVALIDARG;
    std::string text = Narrow(name);
    for (char& c : text)
      if (c == '\\') c = '/';
    // An absolute name must lie inside this folder; a relative one is a
    // path below it.
    const std::string full = fs::path(text[0] == '/' ? text : Child(text)).lexically_normal().string();
    const std::vector<std::string> mine = PathElements(m_path);
    const std::vector<std::string> wanted = PathElements(full);
    // Compared element by element, so "/home2" is not taken to lie inside "/home". The path was
    // normalized before, so steps up that lead out of the folder are caught here.
    if (wanted.size() < mine.size() || !std::equal(mine.begin(), mine.end(), wanted.begin()))
      return E_INVALIDARG;
    LPITEMIDLIST absolute = ListOfPath(full, true);
    if (absolute == nullptr) return HRESULT_FILE_NOT_FOUND;
    if (!mine.empty()) {
      const BYTE* p = reinterpret_cast<const BYTE*>(absolute);
      // Skips one item for each element of this folder's path.
      for (size_t i = 0; i < mine.size() && ItemSize(p) != 0; ++i) p += ItemSize(p);
      // The rest is copied because a pointer into the middle of a block could not be freed by the
      // caller.
      LPITEMIDLIST rest = ILClone(reinterpret_cast<LPCITEMIDLIST>(p));
      CoTaskMemFree(absolute);
      if (rest == nullptr) return E_OUTOFMEMORY;
      absolute = rest;
    }
    if (eaten != nullptr) *eaten = static_cast<ULONG>(std::wcslen(name));
    // The caller passes in the bits it asks about, and only those that hold stay set.
    if (attributes != nullptr) *attributes &= AttributesOfPath(full);
    *list = absolute;
    return S_OK;
  }

  // Reads the whole folder before returning. Entries whose names start with a dot count as hidden,
  // and the flags choose folders, other entries or both.
  HRESULT EnumObjects(HWND, DWORD flags, IEnumIDList** items) override {
    if (items == nullptr) return E_POINTER;
    std::vector<std::pair<std::string, bool>> found;
    std::error_code error;
    for (fs::directory_iterator it(m_path, fs::directory_options::skip_permission_denied, error), end;
         !error && it != end; it.increment(error)) {
      const std::string name = it->path().filename().string();
      if (name.empty() || name.size() > 0xFFF0) continue;
      if (name[0] == '.' && !(flags & SHCONTF_INCLUDEHIDDEN)) continue;
      // Has its own error code: a failure on one entry must not end the loop, which stops on
      // error.
      std::error_code kind;
      const bool folder = it->is_directory(kind);
      if (folder ? !(flags & SHCONTF_FOLDERS) : !(flags & SHCONTF_NONFOLDERS)) continue;
      found.emplace_back(name, folder);
    }
    // Opening a path inside an archive as a directory fails, which leads here. If a real folder
    // failed partway, the names found so far are kept instead.
    if (error && found.empty()) {
      // A folder of a zip archive, or the archive itself.
      std::string archive, inner;
      bool hasFolders = false;
      std::vector<std::pair<std::string, bool>> entries;
      if (!SplitArchivePath(m_path, archive, inner) || !ListArchiveFolder(archive, inner, entries, hasFolders)) {
        *items = nullptr;
        return E_FAIL;
      }
      for (auto& entry : entries) {
        if (entry.first[0] == '.' && !(flags & SHCONTF_INCLUDEHIDDEN)) continue;
        if (entry.second ? !(flags & SHCONTF_FOLDERS) : !(flags & SHCONTF_NONFOLDERS)) continue;
        found.push_back(std::move(entry));
      }
    }
    *items = new FolderEnumerator(std::move(found));
    return S_OK;
  }

  // The list is relative to this folder and may be several levels deep. The target has to be a
  // directory or a folder in an archive, else the call fails.
  HRESULT BindToObject(LPCITEMIDLIST list, void*, REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (!(iid == IID_IShellFolder)) return E_NOINTERFACE;
    const std::string path = Join(list);
    std::error_code error;
    if (!fs::is_directory(path, error)) {
      std::string archive, inner;
      if (!SplitArchivePath(path, archive, inner) || ArchiveEntryKind(archive, inner) != ARCHIVE_FOLDER) return E_FAIL;
    }
    *object = static_cast<IShellFolder*>(new FileSystemFolder(path));
    return S_OK;
  }
  HRESULT BindToStorage(LPCITEMIDLIST, void*, REFIID, void** object) override {
    if (object != nullptr) *object = nullptr;
    return E_NOTIMPL;
  }

  // The order is the signed low 16 bits of a successful result: 0xFFFF stands for -1, 1 for after
  // and 0 for equal. At each level folders come before files, then names decide. A list that is
  // the beginning of the other comes first, so "a" sorts before "a" followed by "b".
  HRESULT CompareIDs(LPARAM, LPCITEMIDLIST a, LPCITEMIDLIST b) override {
    const std::vector<std::string> x = Elements(a), y = Elements(b);
    const BYTE* p = reinterpret_cast<const BYTE*>(a);
    const BYTE* q = reinterpret_cast<const BYTE*>(b);
    for (size_t i = 0; i < x.size() && i < y.size(); ++i) {
      // The kind is read from the raw items, because Elements returns only the names; p and q
      // therefore have to advance in step with i.
      const bool fx = p[2] == SHELL_ITEM_FOLDER, fy = q[2] == SHELL_ITEM_FOLDER;
      if (fx != fy) return fx ? static_cast<HRESULT>(0xFFFF) : 1;
      // In reading order without case; names that differ only in case are
      // still two files here, so their bytes settle it.
      int c = strcasecmp(x[i].c_str(), y[i].c_str());
      if (c == 0) c = x[i].compare(y[i]);
      if (c != 0) return c < 0 ? static_cast<HRESULT>(0xFFFF) : 1;
      p += ItemSize(p);
      q += ItemSize(q);
    }
    if (x.size() == y.size()) return 0;
    return x.size() < y.size() ? static_cast<HRESULT>(0xFFFF) : 1;
  }

  HRESULT CreateViewObject(HWND, REFIID, void** object) override {
    if (object != nullptr) *object = nullptr;
    return E_NOTIMPL;
  }

  HRESULT GetAttributesOf(UINT count, LPCITEMIDLIST* items, ULONG* inOut) override {
    if (inOut == nullptr) return E_POINTER;
    // No items means that the question is about this folder itself.
    if (count == 0) {
      *inOut &= AttributesOfPath(m_path);
      return S_OK;
    }
    if (items == nullptr) return E_POINTER;
    // Each item clears the bits it lacks, so what remains holds for all of them: one read-only
    // file among writable ones removes SFGAO_READONLY.
    for (UINT i = 0; i < count; ++i) *inOut &= AttributesOfPath(Join(items[i]));
    return S_OK;
  }

  HRESULT GetUIObjectOf(HWND owner, UINT count, LPCITEMIDLIST* items, REFIID iid, UINT*, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (count == 0 || items == nullptr) return E_INVALIDARG;
    if (!(iid == IID_IContextMenu || iid == IID_IContextMenu2 || iid == IID_IContextMenu3)) return E_NOINTERFACE;
    std::vector<std::string> paths;
    // The menu works on full paths, so it does not depend on this folder or on the caller's lists.
    for (UINT i = 0; i < count; ++i) paths.push_back(Join(items[i]));
    IContextMenu3* menu = CreateFileContextMenu(owner, std::move(paths));
    if (menu == nullptr) return E_OUTOFMEMORY;
    // The caller receives an untyped pointer, so it has to be converted to exactly the interface
    // that was asked for.
    if (iid == IID_IContextMenu) *object = static_cast<IContextMenu*>(menu);
    else if (iid == IID_IContextMenu2) *object = static_cast<IContextMenu2*>(menu);
    else *object = menu;
    return S_OK;
  }

  // For parsing, the name is the full path; otherwise it is the last element alone. An empty list
  // names this folder itself, where the root shows as "/" because it has no last element.
  HRESULT GetDisplayNameOf(LPCITEMIDLIST item, DWORD flags, STRRET* name) override {
    if (name == nullptr) return E_POINTER;
    const std::string path = Join(item);
    std::wstring text;
    if (flags & SHGDN_FORPARSING) {
      text = Wide(path);
    } else {
      const std::vector<std::string> parts = Elements(item);
      text = Wide(parts.empty() ? (m_path == "/" ? std::string("/") : fs::path(m_path).filename().string())
                                : parts.back());
    }
    // The caller takes over the string and has to free it with the task allocator.
    name->uType = STRRET_WSTR;
    name->pOleStr = TaskString(text);
    return name->pOleStr != nullptr ? S_OK : E_OUTOFMEMORY;
  }

  // Renames the entry within its own folder. Listeners are told only after the rename has
  // succeeded.
  HRESULT SetNameOf(HWND, LPCITEMIDLIST item, const wchar_t* name, DWORD, LPITEMIDLIST* newItem) override {
    if (newItem != nullptr) *newItem = nullptr;
    if (name == nullptr || *name == 0) return E_INVALIDARG;
    const std::string newName = Narrow(name);
    // A slash would move the entry into another folder, and the two dot names already stand for
    // existing ones.
    if (newName.find('/') != std::string::npos || newName == "." || newName == "..") return E_INVALIDARG;
    const std::string from = Join(item);
    const std::string to = (fs::path(from).parent_path() / newName).string();
    std::error_code error;
    // rename would silently replace an existing file, so a taken name is refused first. A link
    // without a target also counts as taken.
    if (fs::exists(fs::symlink_status(to, error))) return E_FAIL;
    fs::rename(from, to, error);
    if (error) return E_FAIL;
    SHChangeNotify(SHCNE_RENAMEITEM, SHCNF_PATHW, Wide(from).c_str(), Wide(to).c_str());
    // The new list holds the last name only, relative to the folder the entry lies in.
    if (newItem != nullptr) *newItem = MakeList({{newName, fs::is_directory(to, error)}});
    return S_OK;
  }

 private:
  ~FileSystemFolder() override = default;
  // The root already ends in a slash; without the special case the result would start with two.
  std::string Child(const std::string& relative) const { return m_path == "/" ? "/" + relative : m_path + "/" + relative; }
  std::string Join(LPCITEMIDLIST list) const {
    // The root starts as an empty text for the same reason; if no names follow, the slash is put
    // back below.
    std::string path = m_path == "/" ? std::string() : m_path;
    for (const std::string& name : Elements(list)) path += "/" + name;
    return path.empty() ? "/" : path;
  }
  // Leaves out the root and the empty part after a trailing slash, so that the number of elements
  // equals the number of items in the path's list.
  static std::vector<std::string> PathElements(const std::string& path) {
    std::vector<std::string> parts;
    for (const fs::path& part : fs::path(path))
      if (part != "/" && !part.empty() && part != ".") parts.push_back(part.string());
    return parts;
  }

  std::string m_path;
};

}  // namespace

// The desktop is the root of the file system, so lists relative to it and absolute lists are the
// same thing.
HRESULT SHGetDesktopFolder(IShellFolder** folder) {
  if (folder == nullptr) return E_POINTER;
  *folder = new FileSystemFolder("/");
  return S_OK;
}

namespace {

// An empty HOME counts as unset, and the root then takes its place.
std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  return home != nullptr && *home != 0 ? home : "/";
}

// The XDG user folder of a key ("DOCUMENTS"), from user-dirs.dirs, else
// the home folder's sub-folder of that name.
std::string UserFolder(const char* key, const char* fallback) {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const std::string file = (config != nullptr && *config != 0 ? std::string(config) : HomeFolder() + "/.config") +
                           "/user-dirs.dirs";
  FILE* in = std::fopen(file.c_str(), "r");
  // Includes the opening quote, so what follows the match is the value itself. With a home of
  // "/h", the line XDG_DOCUMENTS_DIR="$HOME/Docs" gives "/h/Docs".
  const std::string wanted = std::string("XDG_") + key + "_DIR=\"";
  if (in != nullptr) {
    char line[4096];
    while (std::fgets(line, sizeof line, in) != nullptr) {
      std::string text(line);
      // The match has to be at the very start of the line, which also passes over commented lines.
      if (text.compare(0, wanted.size(), wanted) != 0) continue;
      std::string value = text.substr(wanted.size());
      const size_t end = value.find('"');
      // A value without its closing quote ends the search, and the fallback is used.
      if (end == std::string::npos) break;
      value.resize(end);
      if (value.compare(0, 5, "$HOME") == 0) value = HomeFolder() + value.substr(5);
      std::fclose(in);
      return value;
    }
    std::fclose(in);
  }
  return HomeFolder() + "/" + fallback;
}

}  // namespace

// The folder need not exist: ListOfPath is called without mustExist, so a default such as
// "Documents" gets a list even before it is created. The caller frees the list.
HRESULT SHGetKnownFolderIDList(REFKNOWNFOLDERID id, DWORD, HANDLE, PIDLIST_ABSOLUTE* list) {
  if (list == nullptr) return E_POINTER;
  *list = nullptr;
  std::string path;
  if (id == FOLDERID_Desktop) path = UserFolder("DESKTOP", "Desktop");
  else if (id == FOLDERID_Documents) path = UserFolder("DOCUMENTS", "Documents");
  else if (id == FOLDERID_Pictures) path = UserFolder("PICTURES", "Pictures");
  else if (id == FOLDERID_Profile) path = HomeFolder();
  else if (id == FOLDERID_ComputerFolder) path = "/";
  else return E_INVALIDARG;
  *list = ListOfPath(path, false);
  return *list != nullptr ? S_OK : E_FAIL;
}

BOOL SHGetPathFromIDListW(PCIDLIST_ABSOLUTE list, wchar_t* path) {
  if (list == nullptr || path == nullptr) return FALSE;
  const std::wstring text = Wide(PathOf(list));
  // The caller's buffer has to hold 260 units. With the final zero, at most 259 remain for text; a
  // longer path leaves an empty string and fails rather than being cut short.
  if (text.size() >= 260) {
    path[0] = 0;
    return FALSE;
  }
  std::wmemcpy(path, text.c_str(), text.size() + 1);
  return TRUE;
}

// ---- File information ----

DWORD_PTR SHGetFileInfoW(const wchar_t* path, DWORD attributes, SHFILEINFOW* info, UINT size, UINT flags) {
  // info may be null, and then the call only tells whether the path exists.
  if (path == nullptr || (info != nullptr && size < sizeof(SHFILEINFOW))) return 0;
  // With SHGFI_PIDL the pointer is in truth an item list, not text.
  std::string file = (flags & SHGFI_PIDL) ? PathOf(reinterpret_cast<LPCITEMIDLIST>(path)) : Narrow(path);
  for (char& c : file)
    if (c == '\\') c = '/';
  bool folder = false;
  // The caller's attributes decide here without a look at the disk, so a type and icon can be had
  // for a name that does not exist.
  if (flags & SHGFI_USEFILEATTRIBUTES) {
    folder = (attributes & FILE_ATTRIBUTE_DIRECTORY_SHELL) != 0;
  } else {
    struct stat st {};
    if (::stat(file.c_str(), &st) == 0) {
      folder = S_ISDIR(st.st_mode);
    } else {
      std::string archive, inner;
      const int kind = SplitArchivePath(file, archive, inner) ? ArchiveEntryKind(archive, inner) : ARCHIVE_MISSING;
      if (kind == ARCHIVE_MISSING) return 0;
      folder = kind == ARCHIVE_FOLDER;
    }
  }
  if (info != nullptr) {
    *info = SHFILEINFOW{};
    info->iIcon = folder ? ((flags & SHGFI_OPENICON) ? SHELL_ICON_OPEN_FOLDER : SHELL_ICON_FOLDER) : SHELL_ICON_FILE;
    if (flags & SHGFI_ATTRIBUTES) info->dwAttributes = AttributesOfPath(file);
    if (flags & SHGFI_DISPLAYNAME) {
      const std::wstring name = Wide(file == "/" ? file : fs::path(file).filename().string());
      // The structure was cleared above and at most 259 units are copied, so a longer name is cut
      // and still ends in a zero.
      std::wcsncpy(info->szDisplayName, name.c_str(), 259);
    }
    if (flags & SHGFI_TYPENAME) {
      std::wstring type = L"File folder";
      if (!folder) {
        std::string extension = fs::path(file).extension().string();
        // "photo.png" becomes "PNG File". A name like ".profile" has no extension, and one ending
        // in a dot has only the dot, so both are plain "File".
        if (extension.size() > 1) {
          for (char& c : extension) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
          type = Wide(extension.substr(1)) + L" File";
        } else {
          type = L"File";
        }
      }
      std::wcsncpy(info->szTypeName, type.c_str(), 79);
    }
  }
  // No system image list and no icon files here.
  if (flags & SHGFI_SYSICONINDEX) return 0;
  if (flags & SHGFI_ICONLOCATION) return 0;
  return 1;
}

// ---- Change notifications ----

namespace {

// The function and its user pointer together identify a registration; the same function may be
// registered with several pointers.
struct Listener {
  ShellChangeListener listener;
  void* user;
};
// Guards g_listeners.
std::mutex g_listenersLock;
std::vector<Listener> g_listeners;

}  // namespace

// An equal pair is removed first in either case, so registering twice still leaves one entry and
// one call per event.
void SHSetChangeListener(ShellChangeListener listener, void* user, bool remove) {
  std::lock_guard<std::mutex> lock(g_listenersLock);
  for (auto it = g_listeners.begin(); it != g_listeners.end(); ++it)
    if (it->listener == listener && it->user == user) {
      g_listeners.erase(it);
      break;
    }
  if (!remove && listener != nullptr) g_listeners.push_back({listener, user});
}

void SHChangeNotify(LONG event, UINT flags, const void* first, const void* second) {
  std::wstring a, b;
  // An item is wide text under SHCNF_PATHW and an item list otherwise; a missing one becomes an
  // empty string, so listeners never receive null.
  auto text = [flags](const void* item) -> std::wstring {
    if (item == nullptr) return std::wstring();
    if ((flags & 0xFF) == SHCNF_PATHW) return static_cast<const wchar_t*>(item);
    return Wide(PathOf(static_cast<LPCITEMIDLIST>(item)));
  };
  a = text(first);
  b = text(second);
  // Listeners are called from a copy, outside the lock, so that one may add or remove listeners
  // itself without a deadlock. A pair removed meanwhile can still be called from that copy.
  std::vector<Listener> listeners;
  {
    std::lock_guard<std::mutex> lock(g_listenersLock);
    listeners = g_listeners;
  }
  // The calls run on the notifying thread, and the two texts last only until this function
  // returns; a listener that needs them longer has to copy them.
  for (const Listener& l : listeners) l.listener(event, a.c_str(), b.c_str(), l.user);
}
