/*
 * Handles shell item lists and runs file operations through the shell. An item list is a row of
 * items that each start with a two-byte size counting itself, closed by a size of zero; the free
 * functions walk, copy and join such lists. CShellPidl owns one list, CShellPidlNavigator adds an
 * index of its levels, and CShellString receives the names that shell folders return. The copy,
 * delete and rename functions build NUL-separated path lists, hold the frame in its modal state
 * through ShellOperationFrame and finish in RunOperation. The rest looks up icon sizes and type
 * names and drops cached thumbnails.
 */
#include "qorltools/framework/shell_pidl.h"

#include <openssl/evp.h>
#include <sys/stat.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>

#include "platform/mfc/win_app.h"
#include "platform/win32/window_styles.h"
#include "qorltools/files/file_name_spec.h"
#include "qorltools/framework/custom_frame.h"
#include "qorltools/framework/message_box.h"

namespace {

using String = CXTString<wchar_t>;

// The size is read with memcpy because items follow one another without padding and may start at
// an odd address.
USHORT Count(const BYTE* p) {
  USHORT cb;
  std::memcpy(&cb, p, 2);
  return cb;
}

// Makes a list from whole items by adding the two zero bytes that end it; a size of 0 gives a
// valid empty list. The caller owns the result and frees it with CoTaskMemFree; null means no
// memory.
LPITEMIDLIST CopyBytes(const BYTE* from, size_t size) {
  auto* out = static_cast<BYTE*>(CoTaskMemAlloc(size + 2));
  if (out == nullptr) return nullptr;
  if (size != 0) std::memcpy(out, from, size);
  out[size] = out[size + 1] = 0;
  return reinterpret_cast<LPITEMIDLIST>(out);
}

String Utf8Text(const std::string& bytes) {
  XCA2W wide(bytes.c_str(), xEncodingUtf8);
  return static_cast<const wchar_t*>(wide) != nullptr ? String(static_cast<const wchar_t*>(wide)) : String();
}

// The way back from Utf8Text, for std::filesystem and the thumbnail digest, which take UTF-8
// bytes. A failed conversion gives an empty string in both directions.
std::string Native(const String& path) {
  XCW2A narrow(path, xEncodingUtf8);
  return static_cast<const char*>(narrow) != nullptr ? std::string(static_cast<const char*>(narrow)) : std::string();
}

// Releases a COM object when it leaves scope.
template <class T>
struct Held {
  // Filled by passing its address to the call that hands out the interface; it stays null when
  // that call fails, and then nothing is released.
  T* p = nullptr;
  ~Held() {
    if (p != nullptr) p->Release();
  }
};

}  // namespace

UINT ShellGetSize(LPCITEMIDLIST list) { return ILGetSize(list); }

LPITEMIDLIST ShellClone(LPCITEMIDLIST list) { return ILClone(list); }

LPITEMIDLIST ShellCopyPrefix(LPCITEMIDLIST list, LPCITEMIDLIST item) {
  if (list == nullptr) return nullptr;
  const BYTE* start = reinterpret_cast<const BYTE*>(list);
  const BYTE* end = reinterpret_cast<const BYTE*>(item);
  // An item outside the list copies the whole of it.
  size_t size = 0;
  // With items of 20 and 30 bytes, the address of the second stops the walk at 20, so one item is
  // copied. The address of the first gives 0 and thus an empty list.
  for (const BYTE* p = start; Count(p) != 0 && p != end; p += Count(p)) size += Count(p);
  return CopyBytes(start, size);
}

LPITEMIDLIST ShellConcatenate(LPCITEMIDLIST first, LPCITEMIDLIST second) { return ILCombine(first, second); }

LPCITEMIDLIST ShellGetLastItem(LPCITEMIDLIST list) { return ILFindLastID(list); }

LPCITEMIDLIST ShellGetNextItem(LPCITEMIDLIST item) { return ILGetNext(item); }

// The parent of a list with a single item is the empty list, which stands for the desktop.
LPITEMIDLIST ShellGetParent(LPCITEMIDLIST list) { return ShellCopyPrefix(list, ShellGetLastItem(list)); }

// The caller owns the list returned; null stands for a null path as well as for a path the desktop
// cannot parse.
LPITEMIDLIST ShellGetFromPath(const wchar_t* path, HWND owner) {
  if (path == nullptr) return nullptr;
  Held<IShellFolder> desktop;
  if (FAILED(SHGetDesktopFolder(&desktop.p))) return nullptr;
  LPITEMIDLIST list = nullptr;
  ULONG eaten = 0;
  if (FAILED(desktop.p->ParseDisplayName(owner, nullptr, path, &eaten, &list, nullptr))) return nullptr;
  return list;
}

// A null pointer is not an empty list: it answers false, while the desktop's list answers true.
bool ShellIsEmpty(LPCITEMIDLIST list) { return list != nullptr && Count(reinterpret_cast<const BYTE*>(list)) == 0; }

// ---- CShellPidl ----

CShellPidl::CShellPidl(const GUID& knownFolder) {
  if (FAILED(SHGetKnownFolderIDList(knownFolder, 0, nullptr, &m_list))) m_list = nullptr;
}
CShellPidl::CShellPidl(const CShellPidl& other) : m_list(ShellClone(other.m_list)) {}
CShellPidl::CShellPidl(LPCITEMIDLIST list) : m_list(ShellClone(list)) {}
// The list from ShellGetFromPath is already this object's own, so it is taken over without another
// clone.
CShellPidl::CShellPidl(const wchar_t* path, HWND owner) : m_list(ShellGetFromPath(path, owner)) {}
CShellPidl::CShellPidl(LPCITEMIDLIST parent, LPCITEMIDLIST relative) : m_list(ShellConcatenate(parent, relative)) {}

CShellPidl& CShellPidl::operator=(const CShellPidl& other) {
  if (this != &other) Attach(ShellClone(other.m_list));
  return *this;
}

CShellPidl::~CShellPidl() { CoTaskMemFree(m_list); }

void CShellPidl::Combine(LPCITEMIDLIST parent, LPCITEMIDLIST relative) {
  // The joined list is complete before Attach frees the old one, so either argument may point into
  // this object's own list.
  Attach(ShellConcatenate(parent, relative));
}

// Takes ownership of the list, which must come from the COM task allocator. Attaching the list
// already held does nothing; without that test it would be freed and then kept.
void CShellPidl::Attach(LPITEMIDLIST list) {
  if (list == m_list) return;
  CoTaskMemFree(m_list);
  m_list = list;
}

// Hands the list to the caller, who must free it; the destructor then has nothing left to free.
LPITEMIDLIST CShellPidl::Detach() {
  LPITEMIDLIST list = m_list;
  m_list = nullptr;
  return list;
}

CXTString<wchar_t> CShellPidl::GetPath(bool forParsing, bool slashFolders) const {
  if (m_list == nullptr) return String();
  Held<IShellFolder> desktop;
  if (FAILED(SHGetDesktopFolder(&desktop.p))) return String();
  // The parent folder, or the desktop itself for a top-level item.
  Held<IShellFolder> parent;
  LPCITEMIDLIST last = ShellGetLastItem(m_list);
  IShellFolder* folder = desktop.p;
  // A folder names only its direct children, so for a deeper list the parent folder is bound and
  // asked about the last item alone. A list of one item, or an empty one, is its own last item and
  // goes to the desktop.
  if (last != m_list) {
    CShellPidl prefix;
    prefix.Attach(ShellGetParent(m_list));
    if (SUCCEEDED(desktop.p->BindToObject(prefix, nullptr, IID_IShellFolder, reinterpret_cast<void**>(&parent.p))))
      folder = parent.p;
    else
      last = m_list;  // the desktop answers for the whole list
  }
  CShellString name;
  const DWORD kind = forParsing ? SHGDN_FORPARSING : (SHGDN_INFOLDER | SHGDN_FOREDITING);
  // The name lands in the STRRET that name owns, and the destructor of name releases a string the
  // shell allocated for it.
  if (FAILED(folder->GetDisplayNameOf(last, kind, name.GetPointer(last, STRRET_WSTR)))) return String();
  String text = name;
  if (slashFolders) {
    // The value works both ways: it tells the folder which attribute is wanted and comes back with
    // the attributes the item has. A folder "/home" becomes "/home/", while "/" keeps its single
    // slash.
    ULONG attributes = SFGAO_FOLDER;
    LPCITEMIDLIST items[] = {last};
    if (SUCCEEDED(folder->GetAttributesOf(1, items, &attributes)) && (attributes & SFGAO_FOLDER) != 0 &&
        !text.IsEmpty() && text[text.GetLength() - 1] != L'/')
      text += L"/";
  }
  return text;
}

int CShellPidl::GetIconIndex(unsigned int flags) const {
  SHFILEINFOW info{};
  if (m_list == nullptr) return -1;
  // SHGFI_PIDL makes the shell read the first argument as an item list instead of a path, which is
  // why the pointer is cast.
  SHGetFileInfoW(reinterpret_cast<const wchar_t*>(m_list), 0, &info, sizeof info,
                 SHGFI_PIDL | SHGFI_SYSICONINDEX | flags);
  return info.iIcon;
}

CXTString<wchar_t> CShellPidl::GetTypeName() const {
  SHFILEINFOW info{};
  if (m_list == nullptr ||
      SHGetFileInfoW(reinterpret_cast<const wchar_t*>(m_list), 0, &info, sizeof info, SHGFI_PIDL | SHGFI_TYPENAME) == 0)
    return String();
  return String(info.szTypeName);
}

// ---- CShellPidlNavigator ----

CShellPidlNavigator& CShellPidlNavigator::operator=(const CShellPidlNavigator& other) {
  if (this != &other) SetPidl(other.m_list);
  return *this;
}

// Rebuilds the level index together with the list, because the entries of m_items point into
// m_list and would dangle if only the list changed. The clone is made before the old list is
// freed, so the argument may be this object's own list.
void CShellPidlNavigator::SetPidl(LPCITEMIDLIST list) {
  Attach(ShellClone(list));
  m_items.SetSize(0);
  if (m_list == nullptr) return;
  const BYTE* p = reinterpret_cast<const BYTE*>(m_list);
  for (; Count(p) != 0; p += Count(p)) m_items.Add(p);
  // The terminator gets an entry too, so that each level ends where the next entry begins. Items
  // of 20 and 30 bytes give entries at offsets 0, 20 and 50.
  m_items.Add(p);
}

LPITEMIDLIST CShellPidlNavigator::GetLevels(int count) const {
  if (m_list == nullptr || count < 0) return nullptr;
  // Asking for more levels than there are gives the whole list; a count of 0 gives an empty one.
  if (count > GetLevelCount()) count = GetLevelCount();
  const BYTE* start = reinterpret_cast<const BYTE*>(m_list);
  return CopyBytes(start, static_cast<size_t>(m_items[count] - start));
}

LPITEMIDLIST CShellPidlNavigator::GetLevel(int level) const {
  if (level < 0 || level >= GetLevelCount()) return nullptr;
  // The item becomes a list of its own, relative to the levels above it. The entry at level + 1
  // exists even for the last level, since the terminator has one.
  return CopyBytes(m_items[level], static_cast<size_t>(m_items[level + 1] - m_items[level]));
}

// ---- CShellString ----

CShellString::CShellString() { std::memset(&m_text, 0, sizeof m_text); }
CShellString::~CShellString() { Destroy(); }

// Prepares the buffer for one GetDisplayNameOf call. The item is cloned because the shell may
// answer with an offset into it, and the conversion then reads the text from the clone.
STRRET* CShellString::GetPointer(LPCITEMIDLIST item, unsigned int kind) {
  Destroy();
  Attach(ShellClone(item));
  m_text.uType = kind;
  return &m_text;
}

CShellString::operator CXTString<wchar_t>() const {
  switch (m_text.uType) {
    case STRRET_WSTR:
      return m_text.pOleStr != nullptr ? String(m_text.pOleStr) : String();
    case STRRET_OFFSET: {
      // The offset must lie inside the list, and the text may not run past its end: with a list of
      // 52 bytes and an offset of 40, at most 12 bytes are read even when no NUL follows.
      if (m_list == nullptr || m_text.uOffset >= ShellGetSize(m_list)) return String();
      const char* text = reinterpret_cast<const char*>(m_list) + m_text.uOffset;
      const size_t room = ShellGetSize(m_list) - m_text.uOffset;
      return Utf8Text(std::string(text, strnlen(text, room)));
    }
    case STRRET_CSTR:
      return Utf8Text(std::string(m_text.cStr, strnlen(m_text.cStr, sizeof m_text.cStr)));
    default:
      return String();
  }
}

void CShellString::Destroy() {
  // Only the wide form owns memory; in the other forms the same bytes hold an offset or characters
  // and must not be freed. Zeroing afterwards makes a second call harmless.
  if (m_text.uType == STRRET_WSTR && m_text.pOleStr != nullptr) CoTaskMemFree(m_text.pOleStr);
  std::memset(&m_text, 0, sizeof m_text);
}

// ---- File operations ----

namespace {

// "Do you want to delete the following %d item(s) ?\n\n%s"
constexpr unsigned int kShellDeleteQuestionId = 5152;
// Null means that ShellDeleteFiles asks with its own message box.
std::atomic<ShellDeleteQuestion> g_deleteQuestion{nullptr};

// The paths as the shell takes them: each ended by a NUL, the list by a
// second one; folders without their trailing separator.
std::wstring DoubleNul(const CShellPathArray& paths) {
  // The paths "/a/" and "/b" become "/a", NUL, "/b", NUL, NUL. A lone "/" keeps its slash, because
  // the loop leaves at least one character.
  std::wstring out;
  for (int i = 0; i < static_cast<int>(paths.GetSize()); ++i) {
    std::wstring path(static_cast<const wchar_t*>(paths[i]));
    while (path.size() > 1 && (path.back() == L'/' || path.back() == L'\\')) path.pop_back();
    out += path;
    out += L'\0';
  }
  out += L'\0';
  return out;
}

// The frame of the window while the shell works: its top-most style is
// lifted and it is held in its modal state.
class ShellOperationFrame {
 public:
  // A null parent means the main window. Without a window, or with a frame that is not a
  // CCustomFrameWnd, both flags stay false and the destructor undoes nothing; Owner still gives
  // the window if there is one.
  ShellOperationFrame(CWnd* parent, bool rename) {
    m_window = parent != nullptr ? parent : AfxGetMainWnd();
    if (m_window == nullptr || m_window->m_hWnd == nullptr) return;
    CWnd* frame = m_window->IsKindOf(RUNTIME_CLASS(CFrameWnd)) ? m_window : m_window->GetParentFrame();
    m_frame = frame != nullptr ? dynamic_cast<CCustomFrameWnd*>(frame) : nullptr;
    if (m_frame == nullptr) return;
    m_topMost = (m_frame->GetExStyle() & WS_EX_TOPMOST) != 0;
    if (m_topMost) ::SetWindowPos(m_frame->m_hWnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    m_frame->LockModalState(rename);
    m_locked = true;
  }
  // Undoes the constructor's steps, and only those it took. The object must therefore stay alive
  // until the shell operation has returned.
  ~ShellOperationFrame() {
    if (m_locked) m_frame->UnlockModalState(nullptr);
    if (m_topMost) ::SetWindowPos(m_frame->m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
  HWND Owner() const { return m_window != nullptr ? m_window->m_hWnd : nullptr; }

 private:
  CWnd* m_window = nullptr;
  CCustomFrameWnd* m_frame = nullptr;
  bool m_topMost = false;
  bool m_locked = false;
};

// The operation can report 0 although the user cancelled part of it, so the abort flag counts as
// well. The name mappings go to the caller, who frees them with ShellFreeNameMapping, or are freed
// here when nobody asked for them.
int RunOperation(SHFILEOPSTRUCTW& op, void** mapping) {
  const int result = SHFileOperationW(&op);
  if (mapping != nullptr)
    *mapping = op.hNameMappings;
  else
    SHFreeNameMappings(op.hNameMappings);
  return result == 0 && !op.fAnyOperationsAborted;
}

String FolderPart(const String& path) { return fileStripName(path); }

}  // namespace

void SetShellDeleteQuestion(ShellDeleteQuestion question) { g_deleteQuestion = question; }

int ShellCopyFiles(const CShellPathArray& files, const CXTString<wchar_t>& folder, int flags, CWnd* parent,
                   void** mapping) {
  // Cleared before the first return, so the caller never finds a stale handle after a refusal.
  if (mapping != nullptr) *mapping = nullptr;
  if (files.GetSize() == 0) return 0;
  const bool move = (flags & SHELL_OPERATION_MOVE) != 0;
  FILEOP_FLAGS shellFlags = FOF_ALLOWUNDO;
  if (flags & SHELL_OPERATION_SILENT) shellFlags |= FOF_SILENT;
  if (mapping != nullptr) shellFlags |= FOF_WANTMAPPINGHANDLE;
  String destination = folder;
  // The comparisons below need the folder with its slash; the shell gets the folder as it was
  // passed, through DoubleNul.
  if (!fileIsSlashTerminated(destination)) destination += L"/";
  if (move) {
    // One file that is already in the destination refuses the whole move, before the shell has
    // touched anything.
    for (int i = 0; i < static_cast<int>(files.GetSize()); ++i)
      if (fileCompareDirectory(FolderPart(files[i]), destination) == DIR_SAME) return 0;
  }
  // A folder put into its own parent gets a new name; into itself, never.
  const String first = files[0];
  String firstFolder = first;
  while (firstFolder.GetLength() > 1 && fileIsSlashTerminated(firstFolder)) firstFolder.Delete(firstFolder.GetLength() - 1, 1);
  std::error_code error;
  String above = firstFolder;
  // The order matters: fileGetParentDirectory turns above into the parent folder, which the last
  // comparison then reads. The first entry decides for the whole operation, and a path that does
  // not exist is no directory and raises no exception.
  if (std::filesystem::is_directory(Native(firstFolder), error) && fileGetParentDirectory(above) &&
      fileIsSameDir(fileIsSlashTerminated(above) ? above : above + L"/", destination)) {
    // The folder part of a folder is the folder itself.
    if (fileIsSameFile(FolderPart(first), destination)) return 0;
    shellFlags |= FOF_RENAMEONCOLLISION;
  }
  ShellOperationFrame frame(parent, false);
  // The structure below only points into from and to, so both strings must outlive the call to
  // RunOperation.
  const std::wstring from = DoubleNul(files);
  CShellPathArray target;
  target.Add(folder);
  const std::wstring to = DoubleNul(target);
  SHFILEOPSTRUCTW op{};
  op.hwnd = frame.Owner();
  op.wFunc = move ? FO_MOVE : FO_COPY;
  op.pFrom = from.c_str();
  op.pTo = to.c_str();
  op.fFlags = shellFlags;
  return RunOperation(op, mapping);
}

int ShellDeleteFiles(const CShellPathArray& files, int flags, CWnd* parent) {
  if (files.GetSize() == 0) return 0;
  FILEOP_FLAGS shellFlags = FOF_ALLOWUNDO;
  if (flags & SHELL_OPERATION_SILENT) {
    // The silent form asks nothing and shows neither progress nor errors; the return value is all
    // that tells of a failure.
    shellFlags |= FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOCONFIRMMKDIR | FOF_NOERRORUI;
  } else {
    // The question names at most eight items: folders by their path, files
    // by their name.
    String list;
    const int count = static_cast<int>(files.GetSize());
    for (int i = 0; i < count && i < 8; ++i) {
      String path = files[i];
      std::error_code error;
      const bool folder = std::filesystem::is_directory(Native(path), error);
      list += folder ? path : fileStripPath(path, false);
      list += L"\n";
    }
    // The count in the question stays the full one: ten files give eight lines, then "...", with
    // 10 as the number.
    if (count > 8) list += L"...\n";
    String text;
    text.Format(static_cast<const wchar_t*>(xLoadString(kShellDeleteQuestionId)), count,
                static_cast<const wchar_t*>(list));
    // Read once into a local, so the test and the call use the same function even if another
    // thread replaces it in between.
    const ShellDeleteQuestion question = g_deleteQuestion;
    // No is the default answer: a box nobody answers deletes nothing.
    const int answer = question != nullptr ? question(text, parent)
                                           : CMessageBox(text, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, 0);
    // A refusal returns before the frame is locked, so nothing needs restoring. After a yes the
    // shell's own confirmation is switched off, or the user would be asked twice.
    if (answer != IDYES) return 0;
    shellFlags |= FOF_NOCONFIRMATION;
  }
  ShellOperationFrame frame(parent, false);
  const std::wstring from = DoubleNul(files);
  SHFILEOPSTRUCTW op{};
  op.hwnd = frame.Owner();
  op.wFunc = FO_DELETE;
  op.pFrom = from.c_str();
  op.fFlags = shellFlags;
  return RunOperation(op, nullptr);
}

int ShellRenameFiles(const CShellPathArray& from, const CShellPathArray& to, int flags, CWnd* parent,
                     void** mapping) {
  if (mapping != nullptr) *mapping = nullptr;
  CShellPathArray sources, targets;
  // Pairs the two lists by position and stops at the end of the shorter one; names left over in
  // the longer one are ignored. Both halves of an unchanged pair are skipped together, so the
  // positions still match.
  for (int i = 0; i < static_cast<int>(from.GetSize()) && i < static_cast<int>(to.GetSize()); ++i) {
    if (from[i] == to[i]) continue;  // nothing to do for that pair
    sources.Add(from[i]);
    targets.Add(to[i]);
  }
  // Nothing to rename counts as success, unlike an empty list in the copy and delete functions.
  if (sources.GetSize() == 0) return 1;
  FILEOP_FLAGS shellFlags = FOF_ALLOWUNDO;
  if (flags & SHELL_OPERATION_SILENT) shellFlags |= FOF_SILENT;
  if (flags & SHELL_OPERATION_RENAME_ON_COLLISION) shellFlags |= FOF_RENAMEONCOLLISION;
  if (mapping != nullptr) shellFlags |= FOF_WANTMAPPINGHANDLE;
  // FO_RENAME takes a single file, so several go through FO_MOVE with FOF_MULTIDESTFILES, which
  // gives each source the target at the same position.
  const bool one = sources.GetSize() == 1;
  if (!one) shellFlags |= FOF_MULTIDESTFILES;
  ShellOperationFrame frame(parent, true);
  const std::wstring source = DoubleNul(sources), target = DoubleNul(targets);
  SHFILEOPSTRUCTW op{};
  op.hwnd = frame.Owner();
  op.wFunc = one ? FO_RENAME : FO_MOVE;
  op.pFrom = source.c_str();
  op.pTo = target.c_str();
  op.fFlags = shellFlags;
  return RunOperation(op, mapping);
}

int ShellRenameFiles(const CXTString<wchar_t>& from, const CXTString<wchar_t>& to, int flags, CWnd* parent,
                     void** mapping) {
  CShellPathArray a, b;
  a.Add(from);
  b.Add(to);
  return ShellRenameFiles(a, b, flags, parent, mapping);
}

void ShellFreeNameMapping(void* mapping) { SHFreeNameMappings(mapping); }

// Fills two parallel lists, the old name at an index belonging to the new name at the same index,
// and returns their length. A null mapping leaves both empty.
int ShellGetMappingInformation(void* mapping, CShellPathArray& oldNames, CShellPathArray& newNames) {
  oldNames.SetSize(0);
  newNames.SetSize(0);
  if (mapping == nullptr) return 0;
  const auto* header = static_cast<const SHNAMEMAPPINGHEADER*>(mapping);
  for (UINT i = 0; i < header->cNumOfMappings; ++i) {
    oldNames.Add(String(header->lpNM[i].pszOldPath));
    newNames.Add(String(header->lpNM[i].pszNewPath));
  }
  return static_cast<int>(header->cNumOfMappings);
}

// ---- Icons and types ----

HICON ShellGetIcon(const CXTString<wchar_t>&, int) { return nullptr; }

CXTString<wchar_t> ShellGetIconLocation(const CXTString<wchar_t>&, int&) { return String(); }

CSize ShellGetIconSize(int small) {
  // Each size is measured once and kept for the process.
  static std::once_flag smallOnce, largeOnce;
  static CSize smallSize, largeSize;
  if (small != 0) {
    // Threads that arrive together wait here until the first has stored the size, so none reads it
    // half filled.
    std::call_once(smallOnce, [] { smallSize = CSize(::GetSystemMetrics(SM_CXSMICON), ::GetSystemMetrics(SM_CYSMICON)); });
    return smallSize;
  }
  std::call_once(largeOnce, [] { largeSize = CSize(::GetSystemMetrics(SM_CXICON), ::GetSystemMetrics(SM_CYICON)); });
  return largeSize;
}

CXTString<wchar_t> ShellGetType(const CXTString<wchar_t>& path) {
  if (path.IsEmpty()) return String();
  SHFILEINFOW info{};
  // The file need not exist: SHGFI_USEFILEATTRIBUTES makes the shell judge by name and attribute
  // alone, and a trailing slash is what marks a folder here.
  const bool folder = fileIsSlashTerminated(path);
  if (SHGetFileInfoW(path, folder ? FILE_ATTRIBUTE_DIRECTORY_SHELL : FILE_ATTRIBUTE_NORMAL_SHELL, &info, sizeof info,
                     SHGFI_USEFILEATTRIBUTES | SHGFI_TYPENAME) == 0)
    return String();
  return String(info.szTypeName);
}

// ---- Thumbnails ----

namespace {

// The MD5 of the file's URI in hex: the name of its cached thumbnails.
std::string Md5Hex(const std::string& message) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (EVP_Digest(message.data(), message.size(), digest, &size, EVP_md5(), nullptr) != 1) return std::string();
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned int i = 0; i < size; ++i) {
    out += kHex[digest[i] >> 4];
    out += kHex[digest[i] & 15];
  }
  return out;
}

}  // namespace

bool ShellRefreshExplorerThumbnail(const wchar_t* path) {
  if (path == nullptr) return false;
  std::error_code error;
  // The digest depends on the exact spelling of the path, so it is made absolute and its dots are
  // resolved: "/a/../b/c.png" becomes "/b/c.png".
  const std::filesystem::path file = std::filesystem::absolute(Native(String(path)), error).lexically_normal();
  if (error || !std::filesystem::is_regular_file(file, error)) return false;
  const char* cache = std::getenv("XDG_CACHE_HOME");
  const char* home = std::getenv("HOME");
  // An unset or empty XDG_CACHE_HOME falls back to the home folder: with HOME at "/home/u" the
  // base is "/home/u/.cache/thumbnails/".
  const std::string base =
      (cache != nullptr && *cache != 0 ? std::string(cache) : std::string(home != nullptr ? home : "") + "/.cache") +
      "/thumbnails/";
  wchar_t url[4096];
  DWORD size = 4096;
  // A URL that does not fit the buffer makes the call fail, and no thumbnail is touched.
  if (FAILED(UrlCreateFromPathW(Utf8Text(file.string()), url, &size, 0))) return false;
  const std::string digest = Md5Hex(Native(String(url)));
  if (digest.empty()) return false;
  const std::string name = digest + ".png";
  // Every size the viewers keep; the next look makes the picture afresh.
  for (const char* size : {"normal", "large", "x-large", "xx-large"}) std::filesystem::remove(base + size + "/" + name, error);
  // Sent after the files are removed, so that a viewer acting on it finds no old picture.
  // SHCNF_FLUSH waits for delivery, during which the temporary path string is still alive.
  SHChangeNotify(SHCNE_UPDATEITEM, SHCNF_PATHW | SHCNF_FLUSH, static_cast<const wchar_t*>(Utf8Text(file.string())), nullptr);
  // True means the request was carried out, even when no cached picture existed; errors from the
  // removals are not reported.
  return true;
}
