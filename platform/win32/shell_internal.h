// What the shell's parts share: the item-identifier list helpers over
// UTF-8 names, and the file-system context menu.
#pragma once

#include <atomic>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/win32/shell.h"

namespace shell_internal {

inline USHORT ItemSize(const BYTE* item) {
  USHORT cb;
  std::memcpy(&cb, item, 2);
  return cb;
}

// The names of a list's items, in order (none for null).
std::vector<std::string> Elements(LPCITEMIDLIST list);
// The path of an absolute list ("/" for the empty one).
std::string PathOf(LPCITEMIDLIST list);
// A list of (name, is folder) items, on the task allocator.
LPITEMIDLIST MakeList(const std::vector<std::pair<std::string, bool>>& items);
// The absolute list of a path; null when an element is missing and
// mustExist asks for them, or the path climbs above the root.
LPITEMIDLIST ListOfPath(const std::string& path, bool mustExist);
bool IsFolderItem(LPCITEMIDLIST item);

std::wstring Wide(const std::string& text);
std::string Narrow(const wchar_t* text);
// A copy on the task allocator.
wchar_t* TaskString(const std::wstring& text);

// The percent-encoded form of a path's UTF-8 bytes, "/" kept.
std::string EncodePath(const std::string& path);

// The reference count of the shell's objects: Interface's AddRef and
// Release, deleting the object with its last reference.
template <class Interface>
class RefCounted : public Interface {
 public:
  ULONG AddRef() override { return ++m_refs; }
  ULONG Release() override {
    const ULONG left = --m_refs;
    if (left == 0) delete this;
    return left;
  }

 protected:
  virtual ~RefCounted() = default;
  // Hands out this object for a supported interface, with a reference.
  HRESULT Give(void* as, void** object) {
    *object = as;
    AddRef();
    return S_OK;
  }

 private:
  std::atomic<ULONG> m_refs{1};
};

// Zip archives as folders. Whether path runs into a zip file: the archive's
// path and the path inside it ("" for the archive itself).
bool SplitArchivePath(const std::string& path, std::string& archive, std::string& inner);
enum ArchiveKind { ARCHIVE_MISSING, ARCHIVE_FILE, ARCHIVE_FOLDER };
// What an inner path names in the archive (the archive's root for "").
int ArchiveEntryKind(const std::string& archive, const std::string& inner);
// The entries directly inside a folder of the archive, as (name, is
// folder); false when the archive cannot be read.
bool ListArchiveFolder(const std::string& archive, const std::string& inner,
                       std::vector<std::pair<std::string, bool>>& items, bool& hasFolders);

// The context menu of files and folders of the file system.
IContextMenu3* CreateFileContextMenu(HWND owner, std::vector<std::string> paths);

}  // namespace shell_internal
