// Shell item-identifier lists owned on the task allocator, a walk over the
// levels of one, the text a shell folder returns for an item, and the file
// operations, icons and type names the system asks of the shell.
//
// Paths are the file system's ("/home/user/a.txt"); a folder name asked
// with its separator ends with "/".
#pragma once

#include "platform/mfc/geometry_types.h"
#include "platform/mfc/wnd.h"
#include "platform/win32/shell.h"
#include "qorltools/runtime/xarray.h"
#include "qorltools/runtime/xstring.h"

// ---- List helpers, all tolerant of a null list ----

// The items' counts plus 2 for the terminator; 0 for null.
UINT ShellGetSize(LPCITEMIDLIST list);
LPITEMIDLIST ShellClone(LPCITEMIDLIST list);
// The bytes from the start up to (not including) item, terminated.
LPITEMIDLIST ShellCopyPrefix(LPCITEMIDLIST list, LPCITEMIDLIST item);
// First's items followed by second's; null when both are null.
LPITEMIDLIST ShellConcatenate(LPCITEMIDLIST first, LPCITEMIDLIST second);
// The last item (the list itself with one item or none).
LPCITEMIDLIST ShellGetLastItem(LPCITEMIDLIST list);
// The item after item; null at the terminator.
LPCITEMIDLIST ShellGetNextItem(LPCITEMIDLIST item);
// The prefix up to the last item.
LPITEMIDLIST ShellGetParent(LPCITEMIDLIST list);
// What the desktop folder parses from a display name; null on failure.
LPITEMIDLIST ShellGetFromPath(const wchar_t* path, HWND owner);
bool ShellIsEmpty(LPCITEMIDLIST list);

class CShellPidl {
 public:
  CShellPidl() = default;
  // The list of a known folder; null when the folder is unknown.
  explicit CShellPidl(const GUID& knownFolder);
  CShellPidl(const CShellPidl& other);
  explicit CShellPidl(LPCITEMIDLIST list);
  CShellPidl(const wchar_t* path, HWND owner);
  CShellPidl(LPCITEMIDLIST parent, LPCITEMIDLIST relative);
  CShellPidl& operator=(const CShellPidl& other);
  virtual ~CShellPidl();

  // The concatenation replaces (and frees) the list held before.
  void Combine(LPCITEMIDLIST parent, LPCITEMIDLIST relative);
  // Takes a list over (freeing the one held); Detach gives it away.
  void Attach(LPITEMIDLIST list);
  LPITEMIDLIST Detach();

  LPITEMIDLIST Get() const { return m_list; }
  operator LPCITEMIDLIST() const { return m_list; }
  bool IsNull() const { return m_list == nullptr; }

  // The item's name from its parent folder (the desktop's for a top-level
  // item or when the parent cannot be bound): for parsing (the full path)
  // or as shown in its folder; slashFolders ends a folder with "/". Empty
  // when the folder refuses.
  CXTString<wchar_t> GetPath(bool forParsing, bool slashFolders) const;
  int GetIconIndex(unsigned int flags) const;
  CXTString<wchar_t> GetTypeName() const;

 protected:
  LPITEMIDLIST m_list = nullptr;
};

class CShellPidlNavigator : public CShellPidl {
 public:
  CShellPidlNavigator() = default;
  explicit CShellPidlNavigator(LPCITEMIDLIST list) { SetPidl(list); }
  CShellPidlNavigator(const CShellPidlNavigator& other) : CShellPidl() { SetPidl(other.m_list); }
  CShellPidlNavigator& operator=(const CShellPidlNavigator& other);
  ~CShellPidlNavigator() override = default;

  // Copies the list and records where each of its items starts.
  void SetPidl(LPCITEMIDLIST list);
  int GetLevelCount() const { return static_cast<int>(m_items.GetSize()) - (m_items.GetSize() > 0 ? 1 : 0); }
  // A new list of the first levels.
  LPITEMIDLIST GetLevels(int count) const;
  // A new one-item list of a level; null outside 0 .. count - 1.
  LPITEMIDLIST GetLevel(int level) const;

 private:
  // The start of every item, then the terminator's place.
  CXArray<const BYTE*, const BYTE*> m_items;
};

class CShellString : public CShellPidl {
 public:
  CShellString();
  CShellString(const CShellString&) = delete;
  CShellString& operator=(const CShellString&) = delete;
  ~CShellString() override;

  // Clears the text, keeps a copy of item (an offset text points into it),
  // sets the kind and gives the record for a shell call to fill.
  STRRET* GetPointer(LPCITEMIDLIST item, unsigned int kind);
  operator CXTString<wchar_t>() const;
  void Destroy();

 private:
  STRRET m_text;
};

// ---- File operations through the shell ----

using CShellPathArray = CXArray<CXTString<wchar_t>, const CXTString<wchar_t>&>;

// Flags of the operations.
inline constexpr int SHELL_OPERATION_SILENT = 1;
inline constexpr int SHELL_OPERATION_MOVE = 2;
inline constexpr int SHELL_OPERATION_RENAME_ON_COLLISION = 4;

int ShellCopyFiles(const CShellPathArray& files, const CXTString<wchar_t>& folder, int flags, CWnd* parent,
                   void** mapping);
int ShellDeleteFiles(const CShellPathArray& files, int flags, CWnd* parent);
int ShellRenameFiles(const CShellPathArray& from, const CShellPathArray& to, int flags, CWnd* parent,
                     void** mapping);
int ShellRenameFiles(const CXTString<wchar_t>& from, const CXTString<wchar_t>& to, int flags, CWnd* parent,
                     void** mapping);
void ShellFreeNameMapping(void* mapping);
int ShellGetMappingInformation(void* mapping, CShellPathArray& oldNames, CShellPathArray& newNames);

// Stands for the user who answers the delete's question (Yes 6, No 7); by
// default the question is a message box.
using ShellDeleteQuestion = int (*)(const CXTString<wchar_t>& text, CWnd* parent);
void SetShellDeleteQuestion(ShellDeleteQuestion question);

// ---- Icons and types ----

// No icons: null for every path.
HICON ShellGetIcon(const CXTString<wchar_t>& path, int large);
// No icon files: empty, the index unchanged.
CXTString<wchar_t> ShellGetIconLocation(const CXTString<wchar_t>& path, int& index);
// The small (nonzero) or large icon size, measured once per process.
CSize ShellGetIconSize(int small);
CXTString<wchar_t> ShellGetType(const CXTString<wchar_t>& path);
// Drops the desktop's cached thumbnails of the file, so that viewers draw
// it afresh; false when the file does not exist.
bool ShellRefreshExplorerThumbnail(const wchar_t* path);
