// What the shell's parts share: the item-identifier list helpers over
// UTF-8 names, and the file-system context menu.
#pragma once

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
// The byte size with the terminator; 0 for null.
size_t ListSize(LPCITEMIDLIST list);
// A list of (name, is folder) items, on the task allocator.
LPITEMIDLIST MakeList(const std::vector<std::pair<std::string, bool>>& items);
// The absolute list of a path; null when an element is missing and
// mustExist asks for them, or the path climbs above the root.
LPITEMIDLIST ListOfPath(const std::string& path, bool mustExist);
LPITEMIDLIST Concatenate(LPCITEMIDLIST first, LPCITEMIDLIST second);
bool IsFolderItem(LPCITEMIDLIST item);
LPCITEMIDLIST LastItem(LPCITEMIDLIST list);

std::wstring Wide(const std::string& text);
std::string Narrow(const wchar_t* text);
// A copy on the task allocator.
wchar_t* TaskString(const std::wstring& text);

// The context menu of files and folders of the file system.
IContextMenu3* CreateFileContextMenu(HWND owner, std::vector<std::string> paths);

}  // namespace shell_internal
