// The shell namespace over the file system: item-identifier lists, the
// desktop folder and its sub-folders, item attributes and names, file
// information, the file operations with their conflict handling and the
// trash, change notifications and the items' context menus.
//
// The desktop folder stands for the root of the file system: a top-level
// item is an entry of "/", and the list of a path holds one item per path
// element. Each item is its 16-bit byte count (the count includes itself),
// a kind byte (1 for a folder) and the element's name in UTF-8 with its
// NUL; a list ends with a zero count. Lists handed out are allocated with
// the task allocator and freed with it.
//
// Deleting with FOF_ALLOWUNDO moves the files to the desktop's trash (the
// freedesktop.org layout under $XDG_DATA_HOME/Trash, with a .trashinfo
// record per file); without it files are removed. No window is shown: a
// name conflict is resolved by FOF_RENAMEONCOLLISION ("name - Copy.ext",
// then "name - Copy (2).ext"...) or replaced under FOF_NOCONFIRMATION, and
// otherwise the file is left and the operation fails.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win32/user_types.h"
#include "platform/win32/windows_types.h"

// ---- COM basics ----

struct GUID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
};
inline bool operator==(const GUID& a, const GUID& b) {
  if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
  for (int i = 0; i < 8; ++i)
    if (a.Data4[i] != b.Data4[i]) return false;
  return true;
}
using IID = GUID;
using REFIID = const IID&;
using KNOWNFOLDERID = GUID;
using REFKNOWNFOLDERID = const KNOWNFOLDERID&;

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
inline constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
inline constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
inline constexpr HRESULT HRESULT_FILE_NOT_FOUND = static_cast<HRESULT>(0x80070002u);
inline constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
inline constexpr bool FAILED(HRESULT hr) { return hr < 0; }

struct IUnknown {
  virtual HRESULT QueryInterface(REFIID iid, void** object) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  ~IUnknown() = default;
};

struct IMalloc : IUnknown {
  virtual void* Alloc(size_t size) = 0;
  virtual void* Realloc(void* block, size_t size) = 0;
  virtual void Free(void* block) = 0;
  virtual size_t GetSize(void* block) = 0;

 protected:
  ~IMalloc() = default;
};

// The task allocator (context 1); it lives for the process.
HRESULT CoGetMalloc(DWORD context, IMalloc** malloc);
void* CoTaskMemAlloc(size_t size);
void CoTaskMemFree(void* block);

extern const IID IID_IUnknown;
extern const IID IID_IShellFolder;
extern const IID IID_IContextMenu;
extern const IID IID_IContextMenu2;
extern const IID IID_IContextMenu3;

// ---- Item-identifier lists ----

#pragma pack(push, 1)
struct SHITEMID {
  USHORT cb;
  BYTE abID[1];
};
struct ITEMIDLIST {
  SHITEMID mkid;
};
#pragma pack(pop)
using LPITEMIDLIST = ITEMIDLIST*;
using LPCITEMIDLIST = const ITEMIDLIST*;
using PIDLIST_ABSOLUTE = ITEMIDLIST*;
using PCIDLIST_ABSOLUTE = const ITEMIDLIST*;

// The list helpers, tolerant of null lists. New lists are on the task
// allocator.
// The items' counts plus 2 for the terminator; 0 for null.
UINT ILGetSize(LPCITEMIDLIST list);
LPITEMIDLIST ILClone(LPCITEMIDLIST list);
// first's items followed by second's; null when both are null.
LPITEMIDLIST ILCombine(LPCITEMIDLIST first, LPCITEMIDLIST second);
// The last item (the list itself with one item or none).
LPCITEMIDLIST ILFindLastID(LPCITEMIDLIST list);
// The item after item; null at the terminator.
LPCITEMIDLIST ILGetNext(LPCITEMIDLIST item);
void ILFree(LPITEMIDLIST list);

// The file URL of an absolute path ("file:///a%20b"): UTF-8 bytes outside
// the unreserved characters and "/" percent-encoded. size holds the room
// in characters and receives the length; E_POINTER when it does not fit.
HRESULT UrlCreateFromPathW(const wchar_t* path, wchar_t* url, DWORD* size, DWORD flags);

// The kind byte of an item.
inline constexpr BYTE SHELL_ITEM_FILE = 0;
inline constexpr BYTE SHELL_ITEM_FOLDER = 1;

// Texts a folder returns.
inline constexpr UINT STRRET_WSTR = 0;
inline constexpr UINT STRRET_OFFSET = 1;
inline constexpr UINT STRRET_CSTR = 2;
struct STRRET {
  UINT uType;
  union {
    wchar_t* pOleStr;  // task allocator
    UINT uOffset;      // into the item
    char cStr[260];
  };
};

// Name kinds of GetDisplayNameOf.
inline constexpr DWORD SHGDN_NORMAL = 0;
inline constexpr DWORD SHGDN_INFOLDER = 0x1;
inline constexpr DWORD SHGDN_FOREDITING = 0x1000;
inline constexpr DWORD SHGDN_FORADDRESSBAR = 0x4000;
inline constexpr DWORD SHGDN_FORPARSING = 0x8000;

// Item attributes.
inline constexpr ULONG SFGAO_CANCOPY = 0x1;
inline constexpr ULONG SFGAO_CANMOVE = 0x2;
inline constexpr ULONG SFGAO_CANRENAME = 0x10;
inline constexpr ULONG SFGAO_CANDELETE = 0x20;
inline constexpr ULONG SFGAO_LINK = 0x10000;
inline constexpr ULONG SFGAO_READONLY = 0x40000;
inline constexpr ULONG SFGAO_HIDDEN = 0x80000;
inline constexpr ULONG SFGAO_FILESYSANCESTOR = 0x10000000;
inline constexpr ULONG SFGAO_FOLDER = 0x20000000;
inline constexpr ULONG SFGAO_FILESYSTEM = 0x40000000;
inline constexpr ULONG SFGAO_HASSUBFOLDER = 0x80000000;

// What EnumObjects lists.
inline constexpr DWORD SHCONTF_FOLDERS = 0x20;
inline constexpr DWORD SHCONTF_NONFOLDERS = 0x40;
inline constexpr DWORD SHCONTF_INCLUDEHIDDEN = 0x80;

struct IEnumIDList : IUnknown {
  // Up to count new one-item lists; S_FALSE when fewer were left.
  virtual HRESULT Next(ULONG count, LPITEMIDLIST* items, ULONG* fetched) = 0;
  virtual HRESULT Skip(ULONG count) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone(IEnumIDList** copy) = 0;

 protected:
  ~IEnumIDList() = default;
};

struct IShellFolder : IUnknown {
  // The list of a display name relative to this folder (a full path for
  // the desktop); attributes, when given, receive the last item's.
  virtual HRESULT ParseDisplayName(HWND owner, void* bindContext, const wchar_t* name, ULONG* eaten,
                                   LPITEMIDLIST* list, ULONG* attributes) = 0;
  virtual HRESULT EnumObjects(HWND owner, DWORD flags, IEnumIDList** items) = 0;
  // The folder of a relative list (IID_IShellFolder).
  virtual HRESULT BindToObject(LPCITEMIDLIST list, void* bindContext, REFIID iid, void** object) = 0;
  virtual HRESULT BindToStorage(LPCITEMIDLIST list, void* bindContext, REFIID iid, void** object) = 0;
  // Negative, 0 or positive in the code of the result (folders first, then
  // names without regard to case).
  virtual HRESULT CompareIDs(LPARAM column, LPCITEMIDLIST a, LPCITEMIDLIST b) = 0;
  virtual HRESULT CreateViewObject(HWND owner, REFIID iid, void** object) = 0;
  // The attributes asked in inOut that every item has.
  virtual HRESULT GetAttributesOf(UINT count, LPCITEMIDLIST* items, ULONG* inOut) = 0;
  // IID_IContextMenu (and 2, 3) for the items.
  virtual HRESULT GetUIObjectOf(HWND owner, UINT count, LPCITEMIDLIST* items, REFIID iid, UINT* reserved,
                                void** object) = 0;
  virtual HRESULT GetDisplayNameOf(LPCITEMIDLIST item, DWORD flags, STRRET* name) = 0;
  // Renames the item in place; newItem, when given, receives its new list.
  virtual HRESULT SetNameOf(HWND owner, LPCITEMIDLIST item, const wchar_t* name, DWORD flags,
                            LPITEMIDLIST* newItem) = 0;

 protected:
  ~IShellFolder() = default;
};

HRESULT SHGetDesktopFolder(IShellFolder** folder);

extern const KNOWNFOLDERID FOLDERID_Desktop;
extern const KNOWNFOLDERID FOLDERID_Documents;
extern const KNOWNFOLDERID FOLDERID_Pictures;
extern const KNOWNFOLDERID FOLDERID_Profile;
extern const KNOWNFOLDERID FOLDERID_ComputerFolder;
// The absolute list of a known folder (XDG user folders; the computer
// folder is the root).
HRESULT SHGetKnownFolderIDList(REFKNOWNFOLDERID id, DWORD flags, HANDLE token, PIDLIST_ABSOLUTE* list);
// The path of an absolute list into a buffer of 260 characters.
BOOL SHGetPathFromIDListW(PCIDLIST_ABSOLUTE list, wchar_t* path);

// ---- File information ----

inline constexpr UINT SHGFI_LARGEICON = 0x0;
inline constexpr UINT SHGFI_SMALLICON = 0x1;
inline constexpr UINT SHGFI_OPENICON = 0x2;
inline constexpr UINT SHGFI_PIDL = 0x8;
inline constexpr UINT SHGFI_USEFILEATTRIBUTES = 0x10;
inline constexpr UINT SHGFI_ICON = 0x100;
inline constexpr UINT SHGFI_DISPLAYNAME = 0x200;
inline constexpr UINT SHGFI_TYPENAME = 0x400;
inline constexpr UINT SHGFI_ATTRIBUTES = 0x800;
inline constexpr UINT SHGFI_ICONLOCATION = 0x1000;
inline constexpr UINT SHGFI_SYSICONINDEX = 0x4000;

inline constexpr DWORD FILE_ATTRIBUTE_DIRECTORY_SHELL = 0x10;
inline constexpr DWORD FILE_ATTRIBUTE_NORMAL_SHELL = 0x80;

struct SHFILEINFOW {
  HICON hIcon;
  int iIcon;
  DWORD dwAttributes;
  wchar_t szDisplayName[260];
  wchar_t szTypeName[80];
};

// Indices of the system image list's pictures.
inline constexpr int SHELL_ICON_FILE = 0;
inline constexpr int SHELL_ICON_FOLDER = 3;
inline constexpr int SHELL_ICON_OPEN_FOLDER = 4;

// What the path (or, with SHGFI_PIDL, the list passed as the path) is:
// type names "File folder", "EXT File" or "File"; icon indices of a file, a
// folder or an open folder; no icon handles and no icon files. With
// SHGFI_SYSICONINDEX the result is the system image list (none here: 0),
// otherwise nonzero on success.
DWORD_PTR SHGetFileInfoW(const wchar_t* path, DWORD attributes, SHFILEINFOW* info, UINT size, UINT flags);

// ---- File operations ----

inline constexpr UINT FO_MOVE = 1;
inline constexpr UINT FO_COPY = 2;
inline constexpr UINT FO_DELETE = 3;
inline constexpr UINT FO_RENAME = 4;

using FILEOP_FLAGS = WORD;
inline constexpr FILEOP_FLAGS FOF_MULTIDESTFILES = 0x1;
inline constexpr FILEOP_FLAGS FOF_SILENT = 0x4;
inline constexpr FILEOP_FLAGS FOF_RENAMEONCOLLISION = 0x8;
inline constexpr FILEOP_FLAGS FOF_NOCONFIRMATION = 0x10;
inline constexpr FILEOP_FLAGS FOF_WANTMAPPINGHANDLE = 0x20;
inline constexpr FILEOP_FLAGS FOF_ALLOWUNDO = 0x40;
inline constexpr FILEOP_FLAGS FOF_NOCONFIRMMKDIR = 0x200;
inline constexpr FILEOP_FLAGS FOF_NOERRORUI = 0x400;

struct SHFILEOPSTRUCTW {
  HWND hwnd;
  UINT wFunc;
  const wchar_t* pFrom;  // NUL-separated, ended by a double NUL
  const wchar_t* pTo;
  FILEOP_FLAGS fFlags;
  BOOL fAnyOperationsAborted;
  void* hNameMappings;
  const wchar_t* lpszProgressTitle;
};

struct SHNAMEMAPPINGW {
  wchar_t* pszOldPath;
  wchar_t* pszNewPath;
  int cchOldPath;
  int cchNewPath;
};
// What a mapping handle points to: the count, then the entries.
struct SHNAMEMAPPINGHEADER {
  UINT cNumOfMappings;
  SHNAMEMAPPINGW* lpNM;
};

// 0 when every file was handled; an error code otherwise (the files done
// so far stay done).
int SHFileOperationW(SHFILEOPSTRUCTW* operation);
void SHFreeNameMappings(void* mappings);

// ---- Change notifications ----

inline constexpr LONG SHCNE_RENAMEITEM = 0x1;
inline constexpr LONG SHCNE_CREATE = 0x2;
inline constexpr LONG SHCNE_DELETE = 0x4;
inline constexpr LONG SHCNE_MKDIR = 0x8;
inline constexpr LONG SHCNE_RMDIR = 0x10;
inline constexpr LONG SHCNE_UPDATEDIR = 0x1000;
inline constexpr LONG SHCNE_UPDATEITEM = 0x2000;
inline constexpr UINT SHCNF_IDLIST = 0x0;
inline constexpr UINT SHCNF_PATHW = 0x5;
inline constexpr UINT SHCNF_FLUSH = 0x1000;

// Tells the listeners (folder watchers of this process) of a change.
using ShellChangeListener = void (*)(LONG event, const wchar_t* first, const wchar_t* second, void* user);
void SHChangeNotify(LONG event, UINT flags, const void* first, const void* second);
// Adds (or with remove, takes away) a listener.
void SHSetChangeListener(ShellChangeListener listener, void* user, bool remove);

// ---- Context menus ----

inline constexpr UINT CMF_NORMAL = 0x0;
inline constexpr UINT CMF_DEFAULTONLY = 0x1;
inline constexpr UINT CMF_NOVERBS = 0x8;
inline constexpr UINT CMF_CANRENAME = 0x10;
inline constexpr UINT CMF_NODEFAULT = 0x20;

inline constexpr UINT GCS_VERBA = 0x0;
inline constexpr UINT GCS_HELPTEXTA = 0x1;
inline constexpr UINT GCS_VERBW = 0x4;
inline constexpr UINT GCS_HELPTEXTW = 0x5;

inline constexpr DWORD CMIC_MASK_FLAG_NO_UI = 0x400;

struct CMINVOKECOMMANDINFO {
  DWORD cbSize;
  DWORD fMask;
  HWND hwnd;
  const char* lpVerb;  // a verb, or the command's offset in the low word
  const char* lpParameters;
  const char* lpDirectory;
  int nShow;
  DWORD dwHotKey;
  HANDLE hIcon;
};
static_assert(sizeof(CMINVOKECOMMANDINFO) == 56);

struct IContextMenu : IUnknown {
  // Inserts the commands at index, numbered from first up to last; the
  // result's code is the number of ids used.
  virtual HRESULT QueryContextMenu(HMENU menu, UINT index, UINT first, UINT last, UINT flags) = 0;
  virtual HRESULT InvokeCommand(CMINVOKECOMMANDINFO* info) = 0;
  virtual HRESULT GetCommandString(UINT_PTR offset, UINT type, UINT* reserved, char* text, UINT size) = 0;

 protected:
  ~IContextMenu() = default;
};
struct IContextMenu2 : IContextMenu {
  virtual HRESULT HandleMenuMsg(UINT message, WPARAM wParam, LPARAM lParam) = 0;

 protected:
  ~IContextMenu2() = default;
};
struct IContextMenu3 : IContextMenu2 {
  virtual HRESULT HandleMenuMsg2(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) = 0;

 protected:
  ~IContextMenu3() = default;
};

// Opens a file with the desktop's application for it: the opener receives
// the program's argument vector (the default spawns "xdg-open PATH"
// without a shell).
using ShellOpener = bool (*)(const char* const* argv);
void SHSetOpener(ShellOpener opener);
// Opens a file or an address (a help page) with the desktop's application
// for it, through the opener above: one argument, never read by a shell.
bool SHOpenWithDesktop(const char* target);
