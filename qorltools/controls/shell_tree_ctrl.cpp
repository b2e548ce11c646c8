/*
 * Shows the shell namespace as a tree and keeps it in step with the disk. An item inserted here
 * owns a TVITEMDATA with its absolute identifier list and flags; FillItem derives text, pictures
 * and expand button from it, and the delete notification frees it. Opening a branch runs from
 * PopulateItem to EnumFolderItems, which lists on a worker thread and hands slow listings to
 * OnEnumTimer; the worker collects lists and the window's thread alone changes the tree. Timers in
 * WindowProc drive folder watching and clean-up. Selecting an item can change the process's
 * current directory, unless m_directoryChangeLock is above zero.
 */
#include "qorltools/controls/shell_tree_ctrl.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <optional>
#include <sys/stat.h>
#include <system_error>
#include <unordered_map>
#include <unistd.h>

#include "platform/mfc/frame_wnd.h"
#include "platform/mfc/win_app.h"
#include "platform/win32/unicode_units.h"
#include "platform/win32/window_timers.h"
#include "qorltools/files/file_name_spec.h"
#include "qorltools/files/file_registry.h"
#include "qorltools/files/file_system_ops.h"
#include "qorltools/files/zip_archive.h"
#include "qorltools/runtime/math_constants.h"
#include "platform/win32/drag_drop.h"
#include "qorltools/framework/custom_menu.h"
#include "qorltools/framework/file_drag_source.h"
#include "qorltools/framework/menu_bar.h"
#include "qorltools/framework/message_box.h"

IMPLEMENT_DYNCREATE(CShellTreeCtrl, CCustomTree)

namespace fs = std::filesystem;
using String = CXTString<wchar_t>;

namespace {

// Attributes the file-system namespace never reports but the tree asks.
constexpr ULONG kGhosted = 0x8000;
constexpr ULONG kShare = 0x20000;
constexpr ULONG kRemovable = 0x2000000;
constexpr ULONG kIsSlow = 0x4000;
// "New Folder", "Can't create %s folder."
constexpr unsigned int kNewFolderId = 5173;
constexpr unsigned int kCannotCreateId = 5177;
// A listing that takes longer than this goes on in the background.
constexpr auto kForegroundListing = std::chrono::milliseconds(250);
// The longest a folder is searched for a zip file before it is taken for
// one without (a folder of many thousand files).
constexpr auto kZipSearchLimit = std::chrono::milliseconds(250);
// A listing in the foreground shows a step of its animation this often.
constexpr auto kAnimationStep = std::chrono::milliseconds(25);
// The buffer nested archives are extracted with.
constexpr unsigned long kExtractBuffer = 65536;

bool IsZipClass(const String& path) { return fileGetClass(path) == FCC("ZIP "); }
// Clears bits 12 to 15 when flags are stored with an item, so these bits act on the call that
// passes them and are not kept: 0xF041 is stored as 0x41.
constexpr unsigned int kStoredFlags = 0xFFFF0FFFu;
// A tree item's state holds the overlay index in bits 8 to 11, so overlay 2 becomes 0x200.
constexpr UINT OverlayMask(UINT index) { return index << 8; }

// Atomic because the listing threads read both values while another thread may set them.
std::atomic<ShellEnumerationHook> g_enumHook{nullptr};
std::atomic<void*> g_enumHookUser{nullptr};

// The tree works with wide strings, while std::filesystem and stat take the UTF-8 bytes made here.
// Wide is the way back.
std::string Native(const String& path) { return win32_text::ToUtf8(std::wstring(static_cast<const wchar_t*>(path))); }
String Wide(const std::string& text) {
  std::wstring out;
  win32_text::FromUtf8(text.data(), text.size(), out);
  return String(out.c_str());
}

// Compares bytes, not meaning: two lists that name one folder with different bytes count as
// different. Two lists of size 0 are equal.
bool SameList(LPCITEMIDLIST a, LPCITEMIDLIST b) {
  const UINT sa = ShellGetSize(a), sb = ShellGetSize(b);
  return sa == sb && (sa == 0 || std::memcmp(a, b, sa) == 0);
}

// The bytes of a list's last item, as a key.
std::string LastItemKey(LPCITEMIDLIST list) {
  LPCITEMIDLIST last = ShellGetLastItem(list);
  if (last == nullptr) return std::string();
  // The cb field counts its own two bytes as well, so the key is the complete identifier. It may
  // contain zero bytes, which is why the length is passed.
  return std::string(reinterpret_cast<const char*>(last), last->mkid.cb);
}

// Whether prefix's items start list.
bool IsPrefix(LPCITEMIDLIST prefix, LPCITEMIDLIST list) {
  const UINT sp = ShellGetSize(prefix), sl = ShellGetSize(list);
  if (sp == 0 || sp > sl) return false;
  // The last two bytes are the list's terminator and are left out; with them a parent could not
  // match the start of its child's list. A list counts as a prefix of itself.
  return std::memcmp(prefix, list, sp - 2) == 0;
}

bool IsDirectory(const String& path) {
  std::error_code error;
  return !path.IsEmpty() && fs::is_directory(Native(path), error);
}
bool Exists(const String& path) {
  std::error_code error;
  // symlink_status does not follow the link, so a link whose target is gone still counts as
  // existing and its name as taken.
  return !path.IsEmpty() && fs::exists(fs::symlink_status(Native(path), error));
}

String SlashTerminated(String path) {
  if (path.IsEmpty() || path[path.GetLength() - 1] != L'/') path += L"/";
  return path;
}

// The path without its trailing separator ("/" stays).
std::string Trimmed(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// The items of a set, in slot order.
std::vector<HTREEITEM> Items(const CHashTable<HTREEITEM>& set) {
  // A copy, because deleting a tree item removes it from m_roots, and a set should not change
  // while it is being walked.
  std::vector<HTREEITEM> out;
  for (unsigned int pos = set.GetFirst(); pos != kHashEndPosition;) out.push_back(set.GetNext(pos));
  return out;
}

template <class T>
struct Released {
  // Holds one COM reference that was already counted for the holder, such as the result of
  // BindFolder, and gives it back at the end of the scope. A null pointer is allowed.
  T* p = nullptr;
  ~Released() {
    if (p != nullptr) p->Release();
  }
};

}  // namespace

void SetShellEnumerationHook(ShellEnumerationHook hook, void* user) {
  // The user pointer is stored before the hook, so a thread that sees the new hook also finds the
  // pointer that belongs to it. Run loads them in the opposite order.
  g_enumHookUser = user;
  g_enumHook = hook;
}

// ---- The background listing ----

CShellEnumThread::CShellEnumThread(IEnumIDList* enumerator) : m_enumerator(enumerator) {
  // The thread needs a reference of its own: EnumFolderItems drops its reference on return, while
  // a slow listing goes on using the enumerator.
  if (m_enumerator != nullptr) m_enumerator->AddRef();
}

CShellEnumThread::~CShellEnumThread() {
  if (m_enumerator != nullptr) m_enumerator->Release();
}

bool CShellEnumThread::Start() {
  SetFlag(flagCustom, true);
  SetThreadName("ENUMSHL");
  return true;
}

bool CShellEnumThread::Run() {
  // Returns false without an enumerator or when asked to stop, true at the end of the listing. The
  // results are read by the tree after IsTerminated reports true, which is why the vector has no
  // lock.
  if (m_enumerator == nullptr) return false;
  for (;;) {
    if (MustTerminate()) return false;
    LPITEMIDLIST item = nullptr;
    ULONG fetched = 0;
    // An error ends the listing just as its regular end does, and what was collected so far is
    // kept. An item handed out along with a failure is still freed.
    if (m_enumerator->Next(1, &item, &fetched) != S_OK || fetched != 1 || item == nullptr) {
      if (item != nullptr) CoTaskMemFree(item);
      return true;
    }
    CShellPidl pidl;
    pidl.Attach(item);
    m_results.push_back(pidl);
    // Called after the item was stored, on the listing thread, so a hook must not touch the tree.
    if (ShellEnumerationHook hook = g_enumHook) hook(g_enumHookUser);
  }
}

// ---- The tree ----

CShellTreeCtrl::CShellTreeCtrl(int mode) : CWaitingTreeCtrl(mode) { SHGetDesktopFolder(&m_desktop); }

CShellTreeCtrl::~CShellTreeCtrl() {
  // WM_DESTROY has usually done these two steps; here they serve a tree whose window did not get
  // that message. Repeating them does nothing, as both lists are empty by then.
  StopThreads();
  RemoveTemporaryFolders(true);
  if (m_desktop != nullptr) m_desktop->Release();
}

void CShellTreeCtrl::StopThreads() {
  // The threads only read their enumerators: each is asked to stop and
  // waited for, so that none outlives the tree.
  for (CShellEnumThread* thread : m_threads) thread->StopThread();
  // The stop requests went out to the whole list before this first wait, so the waits overlap
  // instead of adding up. A thread inside a slow Next call holds up the loop until that call
  // returns.
  for (CShellEnumThread* thread : m_threads) {
    while (!thread->IsTerminated()) CXThread::SleepCurrentThread(1);
    delete thread;
  }
  m_threads.clear();
}

TVITEMDATA* CShellTreeCtrl::Data(HTREEITEM item) const {
  // TVI_ROOT is a marker and not an item, so it has no data. Callers treat the null result as "no
  // such item".
  if (item == nullptr || item == TVI_ROOT) return nullptr;
  return reinterpret_cast<TVITEMDATA*>(CTreeCtrl::GetItemData(item));
}

LPCITEMIDLIST CShellTreeCtrl::GetItemIDList(HTREEITEM item) const {
  TVITEMDATA* data = Data(item);
  return data != nullptr ? data->pidl.Get() : nullptr;
}

// The caller releases the result in either case, which is why the desktop folder gets an extra
// reference when an empty list asks for it. Null means the folder could not be bound.
IShellFolder* CShellTreeCtrl::BindFolder(LPCITEMIDLIST list) const {
  if (m_desktop == nullptr) return nullptr;
  if (list == nullptr || ShellIsEmpty(list)) {
    m_desktop->AddRef();
    return m_desktop;
  }
  IShellFolder* folder = nullptr;
  if (FAILED(m_desktop->BindToObject(list, nullptr, IID_IShellFolder, reinterpret_cast<void**>(&folder)))) return nullptr;
  return folder;
}

void CShellTreeCtrl::InitializeControl() {
  CWaitingTreeCtrl::InitializeControl();
  SetMode(CUSTOMTREE_SINGLE_SELECTION, 1, 0);
  SetMode(CUSTOMTREE_KEEP_ONE, 1, 0);
  // -1 means that no pause is running and OnChangeTimer may look for changes at its next tick.
  m_changeTime = -1;
  m_cutItem = nullptr;
  if (!(m_mode & SHELLTREE_MODE_NO_DROP)) m_fileDropTarget.Register(this);
  // Volumes mounted later are watched from their roots.
  m_watcher.SetNotifyWindow(m_hWnd);
  m_watcher.EnableDriveInsertionNotification(true, FILE_NOTIFY_CHANGE_DIR_NAME);
  SetAnimationDelay(125);
  SetTimer(kShellChangeTimer, 500);
}

void CShellTreeCtrl::Init(unsigned int flags) {
  // The window handed to the shell as owner when folders are listed. One set before this call is
  // kept.
  if (m_shellOwner == nullptr) {
    CWnd* main = AfxGetMainWnd();
    m_shellOwner = main != nullptr ? main->m_hWnd : nullptr;
  }
  AddRootFolderContent(nullptr, flags, TVI_ROOT);
}

void CShellTreeCtrl::AddRootFolderContent(LPCITEMIDLIST list, unsigned int flags, HTREEITEM parent) {
  if (list != nullptr) {
    RedrawLock lock(*this);
    // Without a parent item there is no TVITEMDATA to mark as still being listed, so
    // EnumFolderItems waits for the end of the listing however long it takes.
    EnumFolderItems(parent == TVI_ROOT ? nullptr : parent, list, flags, false, nullptr);
    return;
  }
  // The top of the namespace is the root of the file system (the user's
  // desktop folder is one folder below it).
  CShellPidl top(FOLDERID_ComputerFolder);
  if (!top.IsNull()) AddRootItem(top, flags, parent);
}

HTREEITEM CShellTreeCtrl::AddRootItem(LPCITEMIDLIST list, unsigned int flags, HTREEITEM parent) {
  return InsertSubItem(parent, nullptr, list, flags);
}

// Builds the item's data from parent and child list, inserts the item and returns its handle, or
// null on failure. Once inserted, the data belongs to the tree item and is deleted in
// OnChildNotify. A null parent means the top level.
HTREEITEM CShellTreeCtrl::InsertSubItem(HTREEITEM parent, LPCITEMIDLIST parentList, LPCITEMIDLIST childList,
                                        unsigned int flags) {
  auto* data = new TVITEMDATA;
  data->pidl.Combine(parentList, childList);
  data->flags = flags & kStoredFlags;
  TVINSERTSTRUCTW insert{};
  insert.hParent = parent != nullptr ? parent : TVI_ROOT;
  insert.hInsertAfter = (flags & SHELLTREE_INSERT_FIRST) ? TVI_FIRST : (flags & SHELLTREE_INSERT_SORTED) ? TVI_SORT : TVI_LAST;
  wchar_t text[260] = {0};
  TVITEMW& item = insert.item;
  item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_PARAM | TVIF_SELECTEDIMAGE | TVIF_CHILDREN | TVIF_STATE;
  item.pszText = text;
  item.cchTextMax = int(std::size(text));
  item.lParam = LPARAM(data);
  // Fields in m_callbackMask are left out here and marked as callbacks below; the control asks for
  // them through TVN_GETDISPINFOW when it needs them, which spares disk access on insertion.
  FillItem(item, data, (TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_CHILDREN) & ~m_callbackMask);
  if (m_callbackMask & TVIF_TEXT) item.pszText = LPSTR_TEXTCALLBACKW;
  if (m_callbackMask & TVIF_IMAGE) item.iImage = I_IMAGECALLBACK;
  if (m_callbackMask & TVIF_SELECTEDIMAGE) item.iSelectedImage = I_IMAGECALLBACK;
  if (m_callbackMask & TVIF_CHILDREN) item.cChildren = I_CHILDRENCALLBACK;
  HTREEITEM inserted = CTreeCtrl::InsertItem(&insert);
  if (inserted == nullptr) {
    // With no item there will be no delete notification, so the data has to be freed at this
    // point.
    delete data;
    return nullptr;
  }
  // Remembered so that DeepestItemAbove can start from such an item wherever it sits in the tree.
  if (flags & SHELLTREE_ROOT) m_roots.Insert(inserted);
  return inserted;
}

// Fills the fields named in mask from the item's identifier list. It also records what it finds
// out (link, slow, holds zip files) in data->flags, and EnumFolderItems and AddFolderItems rely on
// those bits later. If the parent folder cannot be bound, item is left unchanged.
void CShellTreeCtrl::FillItem(TVITEMW& item, TVITEMDATA* data, UINT mask) {
  if (data == nullptr) return;
  LPCITEMIDLIST list = data->pidl;
  CShellPidl parentList;
  parentList.Attach(ShellGetParent(list));
  LPCITEMIDLIST last = ShellGetLastItem(list);
  Released<IShellFolder> folder{BindFolder(parentList)};
  if (folder.p == nullptr) return;
  const unsigned int flags = data->flags;

  if ((mask & TVIF_TEXT) && item.pszText != nullptr && item.pszText != LPSTR_TEXTCALLBACKW && item.cchTextMax > 0) {
    String text;
    // The label is the last part of the path: "/home/docs" gives "docs". With SHELLTREE_NO_ENUM
    // the full path is shown. A path that ends in the slash leaves an empty text, and the display
    // name below takes over.
    if (flags & SHELLTREE_PARSING_TEXT) {
      text = data->pidl.GetPath(true, false);
      if (!(flags & SHELLTREE_NO_ENUM)) {
        const int slash = text.ReverseFind(L'/');
        text = slash >= 0 ? text.Mid(slash + 1) : String();
      }
    }
    if (text.IsEmpty()) {
      CShellString name;
      if (SUCCEEDED(folder.p->GetDisplayNameOf(
              last, (flags & SHELLTREE_NO_ENUM) ? SHGDN_NORMAL : SHGDN_INFOLDER, name.GetPointer(last, STRRET_WSTR))))
        text = name;
      // Applies to the display name; a label cut from the path keeps its extension.
      if (flags & SHELLTREE_NO_EXTENSION) text = fileRemoveExtension(text);
    }
    OnSetItemText(data, text);
    std::wcsncpy(item.pszText, text, size_t(item.cchTextMax) - 1);
    // wcsncpy writes no terminator when the text fills the buffer, so the last place is set by
    // hand.
    item.pszText[item.cchTextMax - 1] = 0;
  }

  if (!(flags & SHELLTREE_NO_ICONS) && (mask & (TVIF_IMAGE | TVIF_SELECTEDIMAGE))) {
    ULONG attributes = SFGAO_FOLDER | kGhosted | SFGAO_LINK | kShare;
    folder.p->GetAttributesOf(1, &last, &attributes);
    if (attributes & kGhosted) item.state |= TVIS_CUT, item.stateMask |= TVIS_CUT;
    // There is room for one overlay, and sharing takes it before the link mark.
    if (attributes & kShare) {
      item.state |= OverlayMask(1), item.stateMask |= TVIS_OVERLAYMASK;
    } else if (attributes & SFGAO_LINK) {
      item.state |= OverlayMask(2), item.stateMask |= TVIS_OVERLAYMASK;
      // EnumFolderItems reads this bit to list the link's target in place of the link.
      data->flags |= SHELLTREE_LINK;
    }
    // The shell's picture indices, on the tree's own pictures.
    const bool isFolder = (attributes & SFGAO_FOLDER) != 0;
    item.iImage = isFolder ? m_closedFolderImage : m_leafImage;
    item.iSelectedImage = isFolder ? m_openFolderImage : m_leafImage;
  }

  if (mask & TVIF_CHILDREN) {
    // The bits set here are the question, and the shell clears those that do not apply. For a zip
    // file the shell is not asked, so the FOLDER bit stands and the file can be opened like a
    // folder.
    ULONG attributes = SFGAO_FILESYSTEM | SFGAO_FOLDER | SFGAO_FILESYSANCESTOR | kRemovable | kIsSlow;
    if (!(data->flags & SHELLTREE_ZIP_FILE)) folder.p->GetAttributesOf(1, &last, &attributes);
    if (attributes & kIsSlow) data->flags |= SHELLTREE_SLOW;
    item.cChildren = 0;
    if (attributes & SFGAO_FOLDER) {
      const String path = data->pidl.GetPath(true, true);
      // Looks for a first zip file, because a folder without sub-folders still needs an expand
      // button if zip files are shown as folders. Slow folders are left out, as the search reads
      // the directory.
      if (!path.IsEmpty() && !(data->flags & SHELLTREE_SLOW) && (data->flags & SHELLTREE_ZIP_CHILDREN) &&
          !(data->flags & (SHELLTREE_ZIP_FILE | SHELLTREE_IN_ZIP))) {
        std::error_code error;
        const auto deadline = std::chrono::steady_clock::now() + kZipSearchLimit;
        for (fs::directory_iterator it(Native(path), fs::directory_options::skip_permission_denied, error), end;
             !error && it != end && std::chrono::steady_clock::now() < deadline; it.increment(error))
          if (strcasecmp(it->path().extension().c_str(), ".zip") == 0) {
            item.cChildren = 1;
            // Kept with the item so that its listing asks for files too and AddFolderItems picks
            // out the zip files.
            data->flags |= SHELLTREE_ZIP_FOLDERS;
            break;
          }
      }
      if (data->flags & (SHELLTREE_FILES | SHELLTREE_ZIP_FOLDERS | SHELLTREE_ZIP_FILE | SHELLTREE_IN_ZIP)) {
        // The button appears without a look inside, so a folder that turns out to be empty may
        // show one until it is opened.
        item.cChildren = 1;
      } else if (data->flags & SHELLTREE_SLOW) {
        // A slow folder is not searched for sub-folders; the button is a guess from the attribute
        // already at hand.
        item.cChildren = (attributes & SFGAO_FILESYSANCESTOR) ? 1 : item.cChildren;
      } else if (item.cChildren == 0) {
        // Asked separately and last, since answering it can mean reading the folder.
        ULONG sub = SFGAO_HASSUBFOLDER;
        folder.p->GetAttributesOf(1, &last, &sub);
        item.cChildren = (sub & SFGAO_HASSUBFOLDER) ? 1 : 0;
      }
    }
  }
}

// Decides whether a listed child gets an item; 0 hides it. Children pass unless the tree is
// limited to the file system, and then they must belong to it or lead to it. A failed query hides
// the child.
int CShellTreeCtrl::CanDisplay(LPCITEMIDLIST, unsigned int, LPCITEMIDLIST childList, unsigned int childFlags) {
  if (!(childFlags & SHELLTREE_FILESYSTEM_ONLY)) return 1;
  ULONG attributes = SFGAO_FILESYSTEM | SFGAO_FILESYSANCESTOR;
  if (m_desktop == nullptr || FAILED(m_desktop->GetAttributesOf(1, &childList, &attributes))) return 0;
  return (attributes & (SFGAO_FILESYSTEM | SFGAO_FILESYSANCESTOR)) != 0;
}

int CShellTreeCtrl::PopulateItem(HTREEITEM item) {
  if (item == TVI_ROOT) return 1;
  TVITEMDATA* data = Data(item);
  if (data == nullptr) return 0;
  // Works on a copy of the list, so the listing does not depend on the item's data staying
  // unchanged.
  CShellPidl list(data->pidl);
  const int result = EnumFolderItems(item, list, data->flags, false, nullptr);
  // The listing went to the background and no children may be there yet, so this is reported as
  // not populated. OnEnumTimer adds them later.
  if (data->flags & SHELLTREE_ENUMERATING) return 0;
  return result;
}

// Lists a folder and puts its entries under item, or at the top level when item is null. With
// refresh set, existing children are matched and those that vanished are put into stale, for the
// caller to delete. Returns 0 when the folder cannot be resolved or listed, and 1 also when the
// listing is still running.
int CShellTreeCtrl::EnumFolderItems(HTREEITEM item, LPCITEMIDLIST list, unsigned int flags, bool refresh,
                                    CHashTable<HTREEITEM>* stale) {
  TVITEMDATA* data = Data(item);
  // One listing per item at a time; a second request is dropped, since the running one will
  // deliver the children.
  if (data != nullptr && (data->flags & SHELLTREE_ENUMERATING)) return 1;
  CShellPidl target(list);
  if (flags & SHELLTREE_LINK) {
    // A link lists its target.
    std::error_code error;
    const fs::path resolved = fs::canonical(Native(CShellPidl(list).GetPath(true, false)), error);
    if (error) return 0;
    // From here target is what gets listed and watched, while list stays the parent of the new
    // items, so their paths run through the link.
    target = CShellPidl(static_cast<const wchar_t*>(Wide(resolved.string())), m_hWnd);
    if (target.IsNull()) return 0;
  }
  Released<IShellFolder> folder{BindFolder(target)};
  if (folder.p == nullptr) return 0;
  CHashTable<HTREEITEM> kept;
  if (!(flags & SHELLTREE_NO_ENUM)) {
    DWORD what = SHCONTF_FOLDERS;
    if (flags & (SHELLTREE_FILES | SHELLTREE_ZIP_FOLDERS | SHELLTREE_ZIP_FILE | SHELLTREE_IN_ZIP)) what |= SHCONTF_NONFOLDERS;
    if (flags & SHELLTREE_HIDDEN) what |= SHCONTF_INCLUDEHIDDEN;
    Released<IEnumIDList> enumerator;
    if (FAILED(folder.p->EnumObjects(m_shellOwner, what, &enumerator.p)) || enumerator.p == nullptr) return 0;
    auto* thread = new CShellEnumThread(enumerator.p);
    // The object must outlive its thread, since the results are read after the thread has ended.
    // Deleting it is the job of this method or, for slow listings, of OnEnumTimer or StopThreads.
    if (CXThread::BeginThread(thread, 1, CXThread::createKeepObject, 0) == nullptr) {
      delete thread;
      return 0;
    }
    const auto start = std::chrono::steady_clock::now();
    // Dated one step back so that the first animation step is drawn in the first round of the
    // loop.
    auto drawn = start - kAnimationStep;
    int step = 0;
    if (item != nullptr) PreAnimation(item);
    // With data the wait ends after kForegroundListing; without data it lasts until the thread is
    // done. So when the thread is still running below, data cannot be null.
    while (!thread->IsTerminated() && (data == nullptr || std::chrono::steady_clock::now() - start < kForegroundListing)) {
      CXThread::SleepCurrentThread(1);
      if (item != nullptr && std::chrono::steady_clock::now() - drawn >= kAnimationStep) {
        drawn = std::chrono::steady_clock::now();
        DoAnimation(0, 0, step);
        DoAnimation(1, 0, step);
        ++step;
      }
    }
    if (item != nullptr) PostAnimation();
    if (!thread->IsTerminated()) {
      // Slow: the thread goes on, and its children arrive on timer 14.
      thread->m_item = item;
      thread->m_flags = flags;
      thread->m_folder = CShellPidl(list);
      thread->m_refresh = refresh;
      m_threads.push_back(thread);
      // Blocks a second listing of the item and makes PopulateItem report it as unfinished.
      // OnEnumTimer clears the bit when it takes the results.
      data->flags |= SHELLTREE_ENUMERATING;
      // One timer serves the whole list of threads and is started for the first; OnEnumTimer stops
      // it after the last.
      if (!m_enumTimer) m_enumTimer = SetTimer(kShellEnumTimer, 1000) != 0;
      return 1;
    }
    SetPopulationCount(int(thread->Results().size()), 0);
    AddFolderItems(item, flags, list, thread->Results(), refresh, &kept);
    delete thread;
    // A folder shown open is watched for new, removed and renamed entries.
    if (!refresh && item != nullptr)
      m_watcher.AddRefreshNotification(CShellPidl(target).GetPath(true, true), false,
                                       FILE_NOTIFY_CHANGE_DIR_NAME | ((flags & SHELLTREE_FILES) ? FILE_NOTIFY_CHANGE_FILE_NAME : 0));
  }
  HTREEITEM parent = item != nullptr ? item : TVI_ROOT;
  if (refresh && stale != nullptr && item != nullptr) {
    TVITEMW tv{};
    tv.mask = TVIF_CHILDREN;
    tv.hItem = item;
    GetItem(&tv);
    // The item has lost its children but can have some again. While TVIS_EXPANDEDONCE is set the
    // control sends no expanding notification, so both bits are cleared to let the next opening
    // list the folder anew.
    if (HasNoChildren(item) && tv.cChildren != 0) SetItemState(item, 0, TVIS_EXPANDED | TVIS_EXPANDEDONCE);
    for (HTREEITEM child = GetChildItem(parent); child != nullptr; child = GetNextSiblingItem(child)) {
      if (kept.IsFound(child)) continue;
      TVITEMDATA* childData = Data(child);
      // An item with SHELLTREE_KEEP stays although the listing did not return it.
      if (childData != nullptr && !childData->pidl.IsNull() && (childData->flags & SHELLTREE_KEEP)) continue;
      AddStale(child, *stale);
    }
  }
  // Sorted once after the insertions, which is cheaper than placing the items one at a time.
  if (GetPopulationCount(nullptr) > 0) SortChildren(parent, list);
  int total = 0;
  GetPopulationCount(&total);
  UpdatePopulation(total);
  return 1;
}

// Marks the item with its complete branch, so Refresh can recognise collected items inside a
// vanished folder and skip listing them.
void CShellTreeCtrl::AddStale(HTREEITEM item, CHashTable<HTREEITEM>& stale) {
  stale.Insert(item);
  for (HTREEITEM child = GetChildItem(item); child != nullptr; child = GetNextSiblingItem(child)) AddStale(child, stale);
}

bool CShellTreeCtrl::Refill(HTREEITEM item) {
  wchar_t text[260] = {0};
  TVITEMW tv{};
  tv.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_CHILDREN | TVIF_STATE;
  tv.hItem = item;
  tv.pszText = text;
  tv.cchTextMax = int(std::size(text));
  // Callback fields are neither computed nor written back, or a fixed value would replace the
  // callback mark. TVIF_STATE stays in the mask below because state is not one of the callback
  // fields. With children as a callback, cChildren remains 0 and the result is false.
  FillItem(tv, Data(item), tv.mask & ~m_callbackMask);
  tv.mask &= ~m_callbackMask | TVIF_STATE;
  SetItem(&tv);
  return tv.cChildren != 0;
}

// Turns listed identifiers into tree items. With refresh set, an identifier whose bytes match an
// existing child updates that child, so its open branch and selection survive; otherwise a new
// item is inserted. Handles found or created go into kept, from which the caller works out what
// has vanished.
void CShellTreeCtrl::AddFolderItems(HTREEITEM parent, unsigned int flags, LPCITEMIDLIST parentList,
                                    std::vector<CShellPidl>& children, bool refresh, CHashTable<HTREEITEM>* kept) {
  HTREEITEM under = parent != nullptr ? parent : TVI_ROOT;
  // The children there already, by their last identifier's bytes.
  std::unordered_map<std::string, HTREEITEM> existing;
  if (refresh) {
    if (Data(parent) != nullptr) Refill(parent);
    for (HTREEITEM child = GetChildItem(under); child != nullptr; child = GetNextSiblingItem(child))
      if (TVITEMDATA* data = Data(child)) existing.emplace(LastItemKey(data->pidl), child);
  }
  for (CShellPidl& child : children) {
    // Children inherit the low eight bits of the parent's flags. States found for the parent
    // itself must not pass down, so the zip bits are set anew below.
    unsigned int childFlags = flags & 0xFFu;
    CShellPidl absolute(parentList, child);
    if (flags & SHELLTREE_ZIP_FOLDERS) {
      // Zip files are shown as folders; the other files of a folder listed
      // for its zip files only are not shown.
      const String path = absolute.GetPath(true, false);
      const bool zip = IsZipClass(path) && !IsDirectory(path);
      if (zip) childFlags |= SHELLTREE_ZIP_FILE;
      else if (!(flags & (SHELLTREE_FILES | SHELLTREE_ZIP_FILE | SHELLTREE_IN_ZIP)) && !IsDirectory(path)) continue;
    }
    // Whatever lies under a zip file or deeper inside it is marked as archive content, which
    // NotifyDirectoryChange treats differently from a real folder.
    if (flags & (SHELLTREE_ZIP_FILE | SHELLTREE_IN_ZIP)) childFlags |= SHELLTREE_IN_ZIP;
    if (!CanDisplay(parentList, flags, absolute, childFlags)) continue;
    HTREEITEM item = nullptr;
    if (refresh) {
      auto found = existing.find(LastItemKey(absolute));
      if (found != existing.end()) {
        item = found->second;
        // Taken out once matched, so a second entry with the same identifier does not claim the
        // same item.
        existing.erase(found);
        // The same reset as in EnumFolderItems: a folder that has gained content but shows no
        // children must be able to send its expanding notification again.
        if (Refill(item) && HasNoChildren(item)) SetItemState(item, 0, TVIS_EXPANDED | TVIS_EXPANDEDONCE);
      }
    }
    if (item == nullptr) item = InsertSubItem(under, parentList, child, childFlags);
    if (refresh && kept != nullptr && item != nullptr) kept->Insert(item);
    // Counts matched items as well as new ones; EnumFolderItems sorts when the count is above
    // zero.
    IncreasePopulation(1);
  }
}

namespace {
int CompareItems(LPARAM a, LPARAM b, LPARAM folderParam) {
  auto* folder = reinterpret_cast<IShellFolder*>(folderParam);
  const auto* x = reinterpret_cast<const TVITEMDATA*>(a);
  const auto* y = reinterpret_cast<const TVITEMDATA*>(b);
  if (folder == nullptr || x == nullptr || y == nullptr) return 0;
  const HRESULT r = folder->CompareIDs(0, ShellGetLastItem(x->pidl), ShellGetLastItem(y->pidl));
  if (FAILED(r) && (r & 0xFFFF) == 0) return 0;
  // The order is a signed 16-bit number in the low word of the HRESULT: 0xFFFF becomes -1, so the
  // first item goes before the second. The cast to short is what keeps the sign.
  const short code = short(r & 0xFFFF);
  return code < 0 ? -1 : code > 0 ? 1 : 0;
}
}  // namespace

void CShellTreeCtrl::SortChildren(HTREEITEM parent, LPCITEMIDLIST parentList) {
  // The holder keeps the folder alive during the sort, because CompareItems gets it as a bare
  // pointer through lParam.
  Released<IShellFolder> folder{BindFolder(parentList)};
  if (folder.p == nullptr) return;
  TVSORTCB sort{};
  sort.hParent = parent;
  sort.lpfnCompare = CompareItems;
  sort.lParam = LPARAM(folder.p);
  SortChildrenCB(&sort);
}

void CShellTreeCtrl::OnEnumTimer() {
  // Runs from the back, so erasing an entry does not shift those still to be visited.
  for (size_t i = m_threads.size(); i-- > 0;) {
    CShellEnumThread* thread = m_threads[i];
    if (!thread->IsTerminated()) continue;
    TVITEMDATA* data = Data(thread->m_item);
    // OnChildNotify sets m_item to null when the item is deleted during its listing. The results
    // are then thrown away along with the thread.
    if (thread->m_item != nullptr && data != nullptr && (data->flags & SHELLTREE_ENUMERATING)) {
      data->flags &= ~SHELLTREE_ENUMERATING;
      // Merged with what the branch holds by now (a path opened meanwhile
      // may have added a child): nothing is listed twice.
      CHashTable<HTREEITEM> kept;
      AddFolderItems(thread->m_item, thread->m_flags, thread->m_folder, thread->Results(), true, &kept);
      if (thread->m_refresh) {
        CHashTable<HTREEITEM> stale;
        for (HTREEITEM child = GetChildItem(thread->m_item); child != nullptr; child = GetNextSiblingItem(child)) {
          TVITEMDATA* childData = Data(child);
          if (kept.IsFound(child) || (childData != nullptr && (childData->flags & SHELLTREE_KEEP))) continue;
          // Direct children are enough here, since deleting an item takes its branch with it.
          stale.Insert(child);
        }
        for (HTREEITEM item : Items(stale)) CTreeCtrl::DeleteItem(item);
      }
    }
    delete thread;
    m_threads.erase(m_threads.begin() + ptrdiff_t(i));
  }
  // The timer ends with the last listing. EnumFolderItems starts it again because the flag is
  // cleared as well.
  if (m_threads.empty() && m_enumTimer) {
    KillTimer(kShellEnumTimer);
    m_enumTimer = false;
  }
}

// Lists item again, with its opened sub-folders if recursive is set. A null item with recursive
// means the whole tree; a null item without it does nothing. The handles are collected first
// because listing adds items and would disturb a walk through the tree.
void CShellTreeCtrl::Refresh(HTREEITEM item, bool recursive) {
  std::vector<HTREEITEM> collected;
  if (item != nullptr) {
    collected.push_back(item);
    if (recursive)
      for (HTREEITEM next = GetNextItem(item, true); next != nullptr; next = GetNextItem(next, true)) {
        // The walk goes on past the end of the branch, so the parents are followed upwards: if
        // item is not among them, the branch has been left and the collecting stops.
        HTREEITEM up = next;
        while (up != nullptr && up != item) up = GetParentItem(up);
        if (up != item) break;
        // Items without children are passed over; their own text and button are renewed when their
        // parent is listed.
        if (GetChildItem(next) != nullptr) collected.push_back(next);
      }
  } else if (recursive) {
    for (HTREEITEM next = GetNextItem(GetRootItem(), true); next != nullptr; next = GetNextItem(next, true))
      if (GetChildItem(next) != nullptr) collected.push_back(next);
    // GetNextItem starts after the item it is given, so the first root is added separately, in
    // front, to have parents handled before their children.
    if (HTREEITEM first = GetRootItem(); first != nullptr && GetChildItem(first) != nullptr)
      collected.insert(collected.begin(), first);
  }
  if (collected.empty()) return;
  // Vanished items are gathered during the listing and deleted after it, so the handles in
  // collected stay valid throughout the loop.
  CHashTable<HTREEITEM> stale;
  {
    RedrawLock lock(*this);
    for (HTREEITEM each : collected) {
      // Its folder was found to be gone when a parent was listed, so there is nothing to read.
      if (stale.IsFound(each)) continue;
      TVITEMDATA* data = Data(each);
      if (data == nullptr || data->pidl.IsNull()) continue;
      CShellPidl list(data->pidl);
      EnumFolderItems(each, list, data->flags, true, &stale);
    }
    for (HTREEITEM each : Items(stale)) {
      HTREEITEM parent = GetParentItem(each);
      if (parent != nullptr && stale.IsFound(parent)) continue;  // goes with its parent
      CTreeCtrl::DeleteItem(each);
    }
  }
}

int CShellTreeCtrl::HasAttributes(HTREEITEM item, ULONG mask) {
  TVITEMDATA* data = Data(item);
  if (data == nullptr || m_desktop == nullptr) return 0;
  // Works as question and answer in one: the shell clears the bits that do not hold. The result is
  // 1 when the complete mask is left, so asking for two bits means both. A null item gives 0.
  ULONG attributes = mask;
  LPCITEMIDLIST list = data->pidl;
  if (FAILED(m_desktop->GetAttributesOf(1, &list, &attributes))) return 0;
  return (attributes & mask) == mask;
}

CXTString<wchar_t> CShellTreeCtrl::GetPath(HTREEITEM item) const {
  TVITEMDATA* data = Data(item);
  if (data == nullptr) return String();
  return data->pidl.GetPath(true, true);
}

CXTString<wchar_t> CShellTreeCtrl::GetPathOrDisplayName(LPCITEMIDLIST list) const {
  CShellPidl pidl(list);
  String path = pidl.GetPath(true, false);
  // Entries without a path in the file system get their display form.
  return path.IsEmpty() ? pidl.GetPath(false, false) : path;
}

HTREEITEM CShellTreeCtrl::FindItemByPIDL(HTREEITEM parent, LPCITEMIDLIST relative) {
  // A null parent searches the top level. The last identifiers alone are compared, so relative may
  // be a longer list as long as it ends in the child wanted.
  for (HTREEITEM child = parent != nullptr ? GetChildItem(parent) : GetRootItem(); child != nullptr;
       child = GetNextSiblingItem(child)) {
    TVITEMDATA* data = Data(child);
    if (data != nullptr && SameList(ShellGetLastItem(data->pidl), ShellGetLastItem(relative))) return child;
  }
  return nullptr;
}

HTREEITEM CShellTreeCtrl::FindItemByPIDL(LPCITEMIDLIST absolute) {
  // Walks the items in tree order and compares complete lists. Folders not yet opened have no
  // items and are not found.
  for (HTREEITEM item = GetRootItem(); item != nullptr; item = GetNextItem(item, true)) {
    TVITEMDATA* data = Data(item);
    if (data == nullptr) break;
    if (SameList(data->pidl, absolute)) return item;
  }
  return nullptr;
}

// Finds the item from which the way down to list is shortest. Roots may sit at different depths,
// so both m_roots and the top level are searched and the one with the most levels wins. level
// receives its depth; it is 0 when nothing was found, so callers test the handle and not the
// level.
HTREEITEM CShellTreeCtrl::DeepestItemAbove(LPCITEMIDLIST list, int& level) {
  HTREEITEM deepest = nullptr;
  level = -1;  // the root of the file system has no level
  auto consider = [&](HTREEITEM item) {
    TVITEMDATA* data = Data(item);
    if (data == nullptr || !IsPrefix(data->pidl, list)) return;
    CShellPidlNavigator mine(data->pidl);
    if (mine.GetLevelCount() > level) deepest = item, level = mine.GetLevelCount();
  };
  for (HTREEITEM item : Items(m_roots)) consider(item);
  for (HTREEITEM top = GetRootItem(); top != nullptr; top = GetNextSiblingItem(top)) consider(top);
  if (deepest == nullptr) level = 0;
  return deepest;
}

// Looks a path up among the items present and opens no branch on the way. FINDPATH_EXACT wants the
// item itself; the other modes accept an ancestor when the path or its item is missing.
HTREEITEM CShellTreeCtrl::FindItemByPath(const CXTString<wchar_t>& path, FindByPathMode mode) {
  if (path.IsEmpty()) return nullptr;
  std::string native = Trimmed(Native(path));
  if (mode != FINDPATH_EXACT && !Exists(Wide(native))) {
    // FINDPATH_NEAREST climbs until something exists. FINDPATH_ITEM_OR_PARENT makes a single step
    // and then needs an exact match: for a deleted "/a/b/x" it looks for "/a/b".
    do {
      const std::string up = fs::path(native).parent_path().string();
      if (up == native || up.empty()) return nullptr;
      native = up;
    } while (mode == FINDPATH_NEAREST && !Exists(Wide(native)));
    if (mode == FINDPATH_ITEM_OR_PARENT) mode = FINDPATH_EXACT;
  }
  CShellPidl list(static_cast<const wchar_t*>(Wide(native)), m_hWnd);
  if (list.IsNull()) return nullptr;
  CShellPidlNavigator levels(list);
  const int count = levels.GetLevelCount();
  // The deepest top-level or root item above the path, then its children
  // level by level.
  int level = 0;
  HTREEITEM current = DeepestItemAbove(list, level);
  if (current == nullptr) return nullptr;
  while (level < count) {
    CShellPidl next;
    // The first level + 1 identifiers, so the last one names the child to look for under current.
    next.Attach(levels.GetLevels(level + 1));
    HTREEITEM found = FindItemByPIDL(current, next);
    if (found == nullptr) {
      if (mode == FINDPATH_NEAREST) return current;
      if (mode == FINDPATH_ITEM_OR_PARENT && level + 1 >= count - 1) return current;
      return nullptr;
    }
    current = found;
    ++level;
  }
  return current;
}

// Opens the branches down to path and selects the last item reached. The result may be an ancestor
// of path, so a caller that needs the exact item has to compare paths. If nothing above the path
// is in the tree, or path is empty, the old caret item is returned.
HTREEITEM CShellTreeCtrl::ExpandToPath(const CXTString<wchar_t>& path, unsigned int flags) {
  HTREEITEM caret = CTreeCtrl::GetSelectedItem();
  if (path.IsEmpty()) return caret;
  std::error_code error;
  fs::path wanted(Native(path));
  if (wanted.is_relative()) wanted = fs::current_path(error) / wanted;
  std::string native = Trimmed(wanted.lexically_normal().string());
  // The caret is there already, and opening and selecting again is skipped.
  if (caret != nullptr && Trimmed(Native(GetPath(caret))) == native) return caret;
  CShellPidl list;
  // Climbs until a part of the path yields an identifier list. It gives up at the root, whose
  // parent is itself.
  for (;;) {
    list = CShellPidl(static_cast<const wchar_t*>(Wide(native)), m_hWnd);
    if (!list.IsNull()) break;
    const std::string up = fs::path(native).parent_path().string();
    if (up == native || up.empty()) return caret;
    native = up;
  }
  CShellPidlNavigator levels(list);
  const int count = levels.GetLevelCount();
  int level = 0;
  HTREEITEM current = DeepestItemAbove(list, level);
  if (current == nullptr) return caret;
  {
    RedrawLock lock(*this);
    auto open = [&](HTREEITEM item) {
      // Filling lists the children without opening the branch on screen, and an item that already
      // has children is left alone.
      if (flags & EXPANDPATH_FILL_ONLY) {
        if (HasNoChildren(item)) PopulateItem(item);
      } else {
        Expand(item, TVE_EXPAND);
      }
    };
    while (level < count) {
      open(current);
      CShellPidl next;
      next.Attach(levels.GetLevels(level + 1));
      HTREEITEM found = FindItemByPIDL(current, next);
      if (found == nullptr) {
        // Not listed (yet): the level is added under the item.
        TVITEMDATA* data = Data(current);
        if (data == nullptr) break;
        std::vector<CShellPidl> one;
        one.emplace_back(ShellGetLastItem(next));
        CShellPidl parentList(data->pidl);
        // This also covers a folder whose listing is still running in the background. OnEnumTimer
        // merges by identifier later, so the child added here does not appear twice.
        AddFolderItems(current, data->flags, parentList, one, false, nullptr);
        found = FindItemByPIDL(current, next);
        // The child was refused, for example by CanDisplay. The loop ends and current stays at the
        // deepest item reached.
        if (found == nullptr) break;
      }
      current = found;
      ++level;
    }
    if (flags & EXPANDPATH_TARGET) open(current);
  }
  if (!(flags & EXPANDPATH_NO_SELECT)) Select(current, TVGN_CARET);
  if (flags & EXPANDPATH_VISIBLE) EnsureVisible(current);
  return current;
}

// ---- Commands ----

int CShellTreeCtrl::UserCanRenameItem(HTREEITEM item) { return HasAttributes(item, SFGAO_CANRENAME); }

int CShellTreeCtrl::UserCanDeleteItem(HTREEITEM item) {
  return HasAttributes(item, SFGAO_FILESYSTEM | SFGAO_CANDELETE);
}

bool CShellTreeCtrl::CanCreateDirectory(const CXTString<wchar_t>& path) { return IsDirectory(path); }

bool CShellTreeCtrl::CreateDirectoryW(const CXTString<wchar_t>& parentPath, bool edit, bool quiet) {
  const String parent = SlashTerminated(parentPath);
  const String base = parent + xLoadString(kNewFolderId);
  String candidate = base;
  // Numbering starts at 2: if "New Folder" exists, "New Folder (2)" is tried, then "New Folder
  // (3)".
  for (int n = 2; Exists(candidate); ++n) {
    String suffix;
    suffix.Format(L" (%d)", n);
    candidate = base + suffix;
  }
  std::error_code error;
  // create_directory returns false without an error when the folder already exists, so one that
  // appeared since the name was chosen counts as a failure too.
  if (!IsDirectory(parent) || !fs::create_directory(Native(candidate), error) || error) {
    if (!quiet) {
      String text;
      text.Format(static_cast<const wchar_t*>(xLoadString(kCannotCreateId)), static_cast<const wchar_t*>(candidate));
      CMessageBox(text, MB_OK | MB_ICONWARNING, 0);
    }
    return false;
  }
  // The parent is listed first, so the new folder comes from a proper listing; ExpandToPath then
  // finds and selects it.
  if (HTREEITEM parentItem = FindItemByPath(parent, FINDPATH_EXACT)) Refresh(parentItem, false);
  HTREEITEM item = ExpandToPath(candidate, EXPANDPATH_VISIBLE);
  // ExpandToPath may stop at an ancestor, and the comparison keeps that folder from being opened
  // for renaming by mistake.
  if (edit && item != nullptr && Trimmed(Native(GetPath(item))) == Native(candidate)) EditItem(item);
  return true;
}

// Renames the file behind an item to the text typed as its label. Returns 0 when the name is
// refused or the rename fails, and 1 without touching the disk when the name has not changed.
int CShellTreeCtrl::UserRenameItem(HTREEITEM item, CXTString<wchar_t>& newText) {
  String name = newText;
  name.Trim();
  if (name.IsEmpty()) return 0;
  // A name is one path element, never a way out of its folder.
  if (name.Find(L'/') >= 0 || name == L"." || name == L"..") return 0;
  TVITEMDATA* data = Data(item);
  if (data == nullptr) return 0;
  const String oldPath = GetPath(item);
  if (oldPath.IsEmpty()) return 0;
  const bool directory = IsDirectory(oldPath);
  const std::string oldNative = Trimmed(Native(oldPath));
  const std::string folder = fs::path(oldNative).parent_path().string();
  // The root is replaced by an empty string to avoid a double slash: "x" in "/" becomes "/x", not
  // "//x".
  std::string newNative = (folder == "/" ? std::string() : folder) + "/" + Native(name);
  // The label hides the extension, so it is put back unless it was typed. For "report.txt" the
  // text "final" gives "final.txt", and "final.txt" stays as it is.
  if (!directory && (data->flags & SHELLTREE_NO_EXTENSION)) {
    const std::string oldExtension = fs::path(oldNative).extension().string();
    const std::string newExtension = fs::path(newNative).extension().string();
    if (strcasecmp(oldExtension.c_str(), newExtension.c_str()) != 0) newNative += oldExtension;
  }
  if (newNative == oldNative) return 1;
  std::error_code error;
  const fs::path before = fs::current_path(error);
  // The process may be inside the folder to be renamed, so it moves to the parent meanwhile. Going
  // back afterwards can fail because the old name is gone; the error is dropped and the parent
  // remains current.
  if (directory) fs::current_path(folder, error);
  HWND focus = ::GetFocus();
  const int renamed = ShellRenameFiles(Wide(oldNative), Wide(newNative), SHELL_OPERATION_SILENT, this, nullptr);
  if (focus != nullptr && ::IsWindow(focus)) ::SetFocus(focus);
  if (directory) fs::current_path(before, error);
  if (renamed == 0) return 0;
  ClearSelection(false);
  // Read before the refresh, which may delete item because its old name is no longer listed. The
  // handle must not be used after that.
  HTREEITEM parent = GetParentItem(item);
  if (parent != nullptr) Refresh(parent, false);
  if (directory) ExpandToPath(Wide(newNative + "/"), EXPANDPATH_VISIBLE);
  return renamed;
}

int CShellTreeCtrl::UserDeleteItem(HTREEITEM item) {
  const String path = GetPath(item);
  if (path.IsEmpty()) return 0;
  std::error_code error;
  const fs::path before = fs::current_path(error);
  const bool directory = IsDirectory(path);
  const std::string native = Trimmed(Native(path));
  if (directory) {
    // Steps out of the folder if the process is in it or below it. The added slash matters:
    // deleting "/a/b" must not react to a current directory of "/a/bc".
    const std::string current = before.string();
    if (current == native || current.rfind(native + "/", 0) == 0)
      fs::current_path(fs::path(native).parent_path(), error);
  }
  CShellPathArray files;
  files.Add(Wide(native));
  CWnd* owner = static_cast<CWnd*>(GetParentFrame());
  const int deleted = ShellDeleteFiles(files, 0, owner != nullptr ? owner : GetParent());
  // The disk decides, not the returned value: the item goes when its path is gone. On this way out
  // the current directory stays at the parent if it was moved there.
  if (!Exists(Wide(native))) {
    CTreeCtrl::DeleteItem(item);
    return deleted;
  }
  fs::current_path(before, error);
  // A delete that stopped part way has removed some of what the item
  // holds: its opened branches show what is left.
  if (GetChildItem(item) != nullptr) Refresh(item, true);
  return 0;
}

// ---- Menus ----

namespace {
// "Expand All", "Select Direct Sub-folders...", "Select All Sub-folders...".
constexpr unsigned int kExpandAllId = 5172;
constexpr unsigned int kSelectDirectId = 5171;
constexpr unsigned int kSelectAllId = 5174;
}  // namespace

// The caller owns the menu; ShowRightMenu destroys and deletes it.
CMenu* CShellTreeCtrl::CreateMenu() { return new CCustomMenu; }

bool CShellTreeCtrl::GetItemContextMenu(HTREEITEM item, CShellContextMenu& contextMenu) {
  TVITEMDATA* data = Data(item);
  if (data == nullptr) return false;
  CShellPidl parentList;
  parentList.Attach(ShellGetParent(data->pidl));
  Released<IShellFolder> folder{BindFolder(parentList)};
  if (folder.p == nullptr) return false;
  // The program's main window owns the shell's dialogs; the tree stands in when there is none.
  CWnd* owner = AfxGetMainWnd();
  return contextMenu.GetItemContextMenu(folder.p, ShellGetLastItem(data->pidl), owner != nullptr ? owner : this);
}

int CShellTreeCtrl::GetMenu(CMenu& menu, CShellContextMenu& contextMenu, HTREEITEM item, int& inserted) {
  inserted = 0;
  if (m_mode & CUSTOMTREE_READ_ONLY) return 0;
  if (GetItemContextMenu(item, contextMenu)) contextMenu.QueryContextMenu(menu, 0, kShellMenuFirst, kShellMenuLast, 24);
  // The shell's entries are already in the menu from position 0. The entries added below count up
  // from 0 as well, so they push the shell's entries down and end up above them. inserted counts
  // separators too.
  unsigned int at = 0;
  auto add = [&](UINT flags, UINT id, const CXTString<wchar_t>& text) {
    menu.InsertMenu(at++, MF_BYPOSITION | flags, id, text);
    ++inserted;
  };
  if (IsDirectory(GetPath(item))) {
    add(MF_STRING, SHELLTREE_CMD_NEW_FOLDER, xLoadString(kNewFolderId));
    add(MF_SEPARATOR, 0, String());
  }
  if (GetChildItem(item) != nullptr) {
    if (!IsSingle()) {
      add(MF_STRING, SHELLTREE_CMD_SELECT_DIRECT, xLoadString(kSelectDirectId));
      add(MF_STRING, SHELLTREE_CMD_SELECT_ALL, xLoadString(kSelectAllId));
    }
    add(MF_STRING, SHELLTREE_CMD_EXPAND_ALL, xLoadString(kExpandAllId));
    add(MF_SEPARATOR, 0, String());
  }
  return 1;
}

// Opens a branch to its full depth. False means that Escape was held down, and passes up through
// the recursion to end it.
bool CShellTreeCtrl::RecurseExpand(HTREEITEM item, bool isRoot) {
  if (item == nullptr) return true;
  // Zip files stay closed unless they are the starting point, so that expanding a folder does not
  // unpack the listings of its archives.
  if (!isRoot && strcasecmp(fs::path(Trimmed(Native(GetPath(item)))).extension().c_str(), ".zip") == 0) return true;
  Expand(item, TVE_EXPAND);
  for (HTREEITEM child = GetChildItem(item); child != nullptr; child = GetNextSiblingItem(child)) {
    // The high bit tells that the key is down at this moment, so the key state is read directly
    // and no message has to be handled.
    if (::GetAsyncKeyState(VK_ESCAPE) & 0x8000) return false;
    if (!RecurseExpand(child, false)) return false;
  }
  return true;
}

int CShellTreeCtrl::DoMenu(HTREEITEM item, CShellContextMenu& contextMenu, unsigned int command) {
  (void)contextMenu;
  switch (command) {
    case SHELLTREE_CMD_NEW_FOLDER: {
      HTREEITEM first = GetFirstSelectedItem();
      CreateDirectoryW(GetPath(first != nullptr ? first : item), true, false);
      m_mode &= ~CUSTOMTREE_RIGHT_KEEPS_SELECTION;
      break;
    }
    case SHELLTREE_CMD_EXPAND_ALL:
      Expand(item, TVE_EXPAND);
      for (HTREEITEM child = GetChildItem(item); child != nullptr; child = GetNextSiblingItem(child))
        if (!RecurseExpand(child, false)) break;
      break;
    case SHELLTREE_CMD_SELECT_DIRECT:
    case SHELLTREE_CMD_SELECT_ALL: {
      // The folder and its sub-folders (at every depth for the second).
      MultiSelection bracket(*this);
      // An explicit stack in place of recursion. For A holding B, and B holding C, the direct
      // variant selects A and B, the other one A, B and C.
      std::vector<HTREEITEM> pending{item};
      while (!pending.empty()) {
        HTREEITEM at = pending.back();
        pending.pop_back();
        SelectItem(at, TREESEL_SELECT, false);
        // A direct sub-folder is selected but not opened, which ends the descent one level below
        // item.
        if (at != item && command == SHELLTREE_CMD_SELECT_DIRECT) continue;
        Expand(at, TVE_EXPAND);
        for (HTREEITEM child = GetChildItem(at); child != nullptr; child = GetNextSiblingItem(child))
          if (IsDirectory(GetPath(child))) pending.push_back(child);
      }
      m_mode |= CUSTOMTREE_MENU_CHANGED_SELECTION;
      break;
    }
    default:
      InvokeCommand(item, nullptr, command);
  }
  return 1;
}

// Runs a shell command on an item, by verb or, with a null verb, by menu id. The shell's menu is
// built again with the same id range and flags as in GetMenu, so that an id chosen there stands
// for the same command here.
int CShellTreeCtrl::InvokeCommand(HTREEITEM item, const wchar_t* verb, unsigned int command) {
  if (item == nullptr) return 0;
  CShellContextMenu contextMenu;
  CMenu popup;
  popup.CreatePopupMenu();
  if (!GetItemContextMenu(item, contextMenu) ||
      !contextMenu.QueryContextMenu(popup, 0, kShellMenuFirst, kShellMenuLast, 24))
    return 0;
  // Delete, rename and paste go through the tree's own methods, so the items follow the change.
  // Paste returns here with a verb and takes the other way, so it does not loop. A command without
  // a verb leaves named empty and goes to the shell by id.
  if (verb == nullptr) {
    CXTString<wchar_t> named;
    contextMenu.GetCommandVerb(command, named);
    if (named.CompareNoCase(L"delete") == 0) return UserCanDeleteItem(item) ? UserDeleteItem(item) : 0;
    if (named.CompareNoCase(L"rename") == 0) return UserCanRenameItem(item) ? EditItem(item) : 0;
    if (named.CompareNoCase(L"paste") == 0) return UserPasteItem(item);
    return contextMenu.InvokeCommand(command) ? 1 : 0;
  }
  if (!contextMenu.InvokeVerb(verb, false)) return 0;
  const String named(verb);
  // The shell may report success although the user declined, so the disk is asked.
  if (named.CompareNoCase(L"delete") == 0 && Exists(GetPath(item))) return 0;
  if (named.CompareNoCase(L"copy") == 0) {
    // The cut item keeps its place but no longer looks cut: the clipboard holds a copy now.
    if (m_cutItem != nullptr) SetItemState(m_cutItem, 0, TVIS_CUT);
  } else if (named.CompareNoCase(L"cut") == 0) {
    // A single item can look cut, so an earlier one loses the look first.
    if (m_cutItem != nullptr && m_cutItem != item) SetItemState(m_cutItem, 0, TVIS_CUT);
    SetItemState(item, TVIS_CUT, TVIS_CUT);
    m_cutItem = item;
    // From here OnCutTimer checks the clipboard twice a second and ends the cut look when its
    // content has changed.
    SetTimer(kShellCutTimer, 500);
  } else if (named.CompareNoCase(L"paste") == 0) {
    ExpandToPath(GetPath(item), EXPANDPATH_VISIBLE);
    ForgetCutItem();
  }
  return 1;
}

// ---- Clipboard ----

int CShellTreeCtrl::UserPasteItem(HTREEITEM item) { return InvokeCommand(item, L"paste", 0); }

int CShellTreeCtrl::CanRenameSelectedItem() {
  // While a label is being edited, the command belongs to the edit box and is offered without
  // asking the item. The copy, cut and paste tests do the same.
  if (GetEditControl() != nullptr) return 1;
  HTREEITEM caret = CTreeCtrl::GetSelectedItem();
  return caret != nullptr && UserCanRenameItem(caret) ? 1 : 0;
}

int CShellTreeCtrl::CanCopySelectedItem() {
  if (GetEditControl() != nullptr) return 1;
  return HasAttributes(CTreeCtrl::GetSelectedItem(), SFGAO_CANCOPY);
}

int CShellTreeCtrl::CanCutSelectedItem() {
  if (GetEditControl() != nullptr) return 1;
  return HasAttributes(CTreeCtrl::GetSelectedItem(), SFGAO_CANCOPY | SFGAO_CANDELETE);
}

int CShellTreeCtrl::CanPasteSelectedItem() {
  if (GetEditControl() != nullptr) return 1;
  if (m_mode & CUSTOMTREE_READ_ONLY) return 0;
  return HasAttributes(CTreeCtrl::GetSelectedItem(), SFGAO_FILESYSTEM) && ::IsClipboardFormatAvailable(CF_HDROP) ? 1
                                                                                                                   : 0;
}

// Copy and cut: the label's edit box takes them while it is open;
// otherwise only the caret item stays selected and the verb runs on it.
int CShellTreeCtrl::CopyOrCut(int available, UINT editMessage, const wchar_t* verb) {
  if (!available) return 0;
  if (CEdit* edit = GetEditControl()) {
    edit->SendMessage(editMessage);
    return 1;
  }
  HTREEITEM caret = CTreeCtrl::GetSelectedItem();
  // The verb runs on one item, so a multiple selection is reduced to the caret item first and the
  // screen shows what is affected.
  if (GetSelectedItemsNbr() > 1) SelectItem(caret, true);
  HTREEITEM first = GetFirstSelectedItem();
  InvokeCommand(first != nullptr ? first : caret, verb, 0);
  return 1;
}

int CShellTreeCtrl::OnCopy() { return CopyOrCut(CanCopySelectedItem(), WM_COPY, L"copy"); }

int CShellTreeCtrl::OnCut() { return CopyOrCut(CanCutSelectedItem(), WM_CUT, L"cut"); }

int CShellTreeCtrl::OnPaste() {
  if (!CanPasteSelectedItem()) return 0;
  if (CEdit* edit = GetEditControl()) {
    edit->Paste();
    return 1;
  }
  HTREEITEM first = GetFirstSelectedItem();
  InvokeCommand(first != nullptr ? first : CTreeCtrl::GetSelectedItem(), L"paste", 0);
  return 1;
}

void CShellTreeCtrl::ForgetCutItem() {
  if (m_cutItem != nullptr) SetItemState(m_cutItem, 0, TVIS_CUT);
  m_cutItem = nullptr;
}

void CShellTreeCtrl::OnCutTimer() {
  if (m_cutItem != nullptr && ::IsClipboardFormatAvailable(CF_HDROP) && ::OpenClipboard(m_hWnd)) {
    String first;
    if (HANDLE list = ::GetClipboardData(CF_HDROP)) {
      wchar_t name[261];
      // The handle belongs to the clipboard, so the name is copied out before the clipboard is
      // closed. The comparison on disk then runs without keeping other programs from using it.
      if (DragQueryFileW(list, 0, name, 261) != 0) first = name;
    }
    ::CloseClipboard();
    // The cut folder is still what the clipboard holds.
    if (IsDirectory(first) && fileCompareDirectory(GetPath(m_cutItem), first) == DIR_SAME) return;
  }
  ForgetCutItem();
  KillTimer(kShellCutTimer);
}

// ---- Drag and drop ----

TreeDragDropMode CShellTreeCtrl::UserCanDragItem(HTREEITEM item) {
  return HasAttributes(item, SFGAO_FILESYSTEM | SFGAO_CANCOPY | SFGAO_CANMOVE) ? TREE_DRAG_EXTERNAL : TREE_DRAG_NONE;
}

// Offers the path of one item to other windows and programs and returns when the drag is over.
int CShellTreeCtrl::DoDrag(HTREEITEM item, CPoint& point) {
  if (item == nullptr) return 0;
  if (GetSelectedItemsNbr() > 1) SelectItem(item, true);
  CShellPathArray paths;
  paths.Add(Wide(Trimmed(Native(GetPath(item)))));
  CDropWnd picture;
  auto* source = new CCustomOleDataSource;
  source->DoFilesDrop(paths, point, &picture, DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK);
  source->ExternalRelease();
  // The target may have moved the files and does not tell the tree, so the whole tree is listed
  // again.
  Refresh(nullptr, true);
  EndDrag();
  return 1;
}

int CShellTreeCtrl::VerifyDirectory(HTREEITEM item, ULONG required, ULONG forbidden) {
  TVITEMDATA* data = Data(item);
  if (data == nullptr || m_desktop == nullptr) return 0;
  // Asks for the wanted and the unwanted attributes in one call. The result is 1 when the whole of
  // required is set and nothing of forbidden.
  ULONG attributes = required | forbidden | SFGAO_FILESYSTEM;
  LPCITEMIDLIST list = data->pidl;
  if (FAILED(m_desktop->GetAttributesOf(1, &list, &attributes))) return 0;
  return (attributes & required) == required && (attributes & forbidden) == 0 ? 1 : 0;
}

HTREEITEM CShellTreeCtrl::DropIsValid(HTREEITEM dragItem, HTREEITEM target) {
  // The base class checks the tree's own rules first; a folder that is writable is demanded on top
  // of that.
  HTREEITEM valid = CWaitingTreeCtrl::DropIsValid(dragItem, target);
  if (valid == nullptr) return nullptr;
  // Checked on the item under the pointer, not the target of the last test.
  return VerifyDirectory(valid, SFGAO_FOLDER | SFGAO_FILESYSTEM, SFGAO_READONLY) ? valid : nullptr;
}

BOOL CShellTreeCtrl::OnDrag(CPoint point, CXTString<wchar_t>& path) {
  if (!CCustomTree::OnDrag(point)) return FALSE;
  path = GetPath(GetDropTarget());
  return TRUE;
}

// ---- The drop target ----

namespace {

// The file system a path lies on (its "drive"); 0 when unknown.
dev_t DeviceOf(const String& path) {
  struct stat st{};
  return ::stat(Trimmed(Native(path)).c_str(), &st) == 0 ? st.st_dev : 0;
}

}  // namespace

BOOL CShellTreeFileDropTarget::BeginDrag(CWnd*, CPoint& point) {
  // A drag that began in this tree already has its drag item; an external one has to be announced
  // to the tree.
  if (m_tree->GetDragItem() == nullptr) m_tree->BeginExternalDrag(point);
  return TRUE;
}

BOOL CShellTreeFileDropTarget::CanDrop(CWnd*, unsigned int dropTypes, DROPEFFECT& effect, CPoint& point) {
  String target;
  if (!(dropTypes & (FILEDROP_HDROP | FILEDROP_CONTENTS)) || !m_tree->OnDrag(point, target)) return FALSE;
  // Between file systems files are copied unless Ctrl asks for a move.
  const bool control = ::GetKeyState(VK_CONTROL) < 0;
  // When both folders lie on one file system, effect keeps the value it came with. Two unknown
  // devices are both 0 and count as the same.
  if ((dropTypes & FILEDROP_SEVERAL_FOLDERS) || DeviceOf(target) != DeviceOf(GetSourceFolder()))
    effect = control ? DROPEFFECT_MOVE : DROPEFFECT_COPY;
  return TRUE;
}

int CShellTreeFileDropTarget::DropFiles(CWnd*, CShellPathArray& paths, DROPEFFECT& effect, CPoint&) {
  HTREEITEM target = m_tree->GetDropTarget();
  HTREEITEM dragItem = m_tree->GetDragItem();
  if (m_tree->DropIsValid(dragItem, target) == nullptr) {
    m_tree->EndDrag();
    return 0;
  }
  ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
  // Both paths are read before the files move, since the source item may no longer match the disk
  // afterwards.
  const String folder = m_tree->GetPath(target);
  const String source = dragItem != nullptr ? m_tree->GetPath(dragItem) : String();
  if (DoFileDrop(paths, folder, effect)) {
    if (dragItem == nullptr) {
      m_tree->Refresh(nullptr, true);
    } else if (Exists(source)) {
      m_tree->ExpandToPath(source, EXPANDPATH_VISIBLE);
    } else {
      // The source is gone, so it was moved: "/a/x" dropped on "/b" is looked for as "/b/x". If it
      // arrived under another name, the target folder is shown.
      const String moved = SlashTerminated(folder) + Wide(fs::path(Trimmed(Native(source))).filename().string());
      m_tree->ExpandToPath(Exists(moved) ? moved : folder, EXPANDPATH_VISIBLE);
    }
  }
  // Ends the drag after success and failure alike; the early return above does the same for an
  // invalid target.
  m_tree->EndDrag();
  return 1;
}

int CShellTreeFileDropTarget::DropCFile(CWnd*, CXFile* file, const CXTString<wchar_t>& name, DROPEFFECT, CPoint&) {
  HTREEITEM target = m_tree->GetDropTarget();
  if (m_tree->DropIsValid(m_tree->GetDragItem(), target) == nullptr) {
    m_tree->EndDrag();
    return 0;
  }
  // Cancel on the question (or a failed write) ends the import.
  return CopyFileW(file, m_tree->GetPath(target), name, true);
}

void CShellTreeFileDropTarget::EndDrag(CWnd*) { m_tree->EndDrag(); }

void CShellTreeCtrl::ShowRightMenu(HTREEITEM item, UINT hitFlags) {
  if (!(hitFlags & (TVHT_ONITEMICON | TVHT_ONITEMLABEL))) return;
  POINT cursor{};
  ::GetCursorPos(&cursor);
  POINT client = cursor;
  ::ScreenToClient(m_hWnd, &client);
  UINT hit = 0;
  // Tested again at the cursor's present place, which may differ from where the click was. Without
  // a picture or label under it no menu appears.
  HTREEITEM under = HitTest(CPoint(client.x, client.y), &hit);
  if (under == nullptr || !(hit & (TVHT_ONITEMICON | TVHT_ONITEMLABEL))) return;
  if (item == nullptr) item = under;
  CMenu* menu = CreateMenu();
  menu->CreatePopupMenu();
  CShellContextMenu contextMenu;
  int inserted = 0;
  if (GetMenu(*menu, contextMenu, item, inserted)) {
    contextMenu.Attach(this);
    // The shell's entries fill their sub-menus, draw their items and answer
    // their keys through the window it is attached to, told by the loop.
    const UINT command = GetCustomMenuManager()->TrackPopupMenu(menu->m_hMenu, cursor.x, cursor.y, this, FALSE,
                                                                false, this);
    // The menu loop is over, so the window gets its procedure back before the command runs. DoMenu
    // may delete items, open dialogs or build another shell menu. Command 0 means the menu was
    // closed without a choice.
    contextMenu.Detach();
    if (command != 0) DoMenu(item, contextMenu, command);
  }
  menu->DestroyMenu();
  delete menu;
}

// ---- Folder watching ----

bool CShellTreeCtrl::CheckRefreshNotification() {
  bool processed = false;
  while (m_watcher.CheckRefreshNotification()) {
    processed = true;
    std::vector<String> paths;
    CHashTable<String>& changes = m_watcher.GetChanges();
    // The names are copied out first, because the refreshes below work on the tree and the watcher
    // while the table of changes is still the watcher's own.
    for (unsigned int pos = changes.GetFirst(); pos != kHashEndPosition;) paths.push_back(changes.GetNext(pos));
    for (String path : paths) {
      if (path.Find(L'$') >= 0) continue;  // recycle-bin folders
      // For a file, or an entry already deleted, the folder holding it is listed again.
      if (!IsDirectory(path)) path = fileStripName(path);
      if (HTREEITEM item = FindItemByPath(path, FINDPATH_ITEM_OR_PARENT)) Refresh(item, false);
    }
    m_watcher.ReleaseChanges();
  }
  return processed;
}

void CShellTreeCtrl::UnlockRefreshNotification(bool lockDirectoryChange) {
  if (!m_watcher.UnlockRefresh()) return;
  // A counter and not a flag, so that locks can be nested. While it is above zero, the refresh can
  // move the selection without changing the current directory.
  if (lockDirectoryChange) ++m_directoryChangeLock;
  CheckRefreshNotification();
  if (lockDirectoryChange) --m_directoryChangeLock;
}

// ---- Selection and the current directory ----

void CShellTreeCtrl::SelectionChange(HTREEITEM item, int selected) {
  CWaitingTreeCtrl::SelectionChange(item, selected);
  if (selected) NotifyDirectoryChange(item);
}

void CShellTreeCtrl::NotifyDirectoryChange(HTREEITEM item) {
  // During a multiple selection, items are selected one after another, and following each of them
  // would change the directory again and again.
  if (item == nullptr || IsMultiSelecting()) return;
  TVITEMDATA* data = Data(item);
  if (data == nullptr) return;
  String path;
  _ChangeDirInfo kind;
  if (data->flags & SHELLTREE_IN_ZIP) {
    path = Wide(Trimmed(Native(GetPath(item))));
    kind = CHANGEDIR_IN_ZIP;
    String archive = path, inner;
    if (CZip::ExtractDirInfo(archive, inner, 0)) {
      // An archive inside the archive is opened from a copy taken out.
      String nested;
      // Tries the parts of inner that end at a slash or at its end, shortest first. For
      // "docs/old.zip/x" it tests "docs", then "docs/old.zip", and stops there with the outermost
      // nested archive.
      for (int at = 0; at <= inner.GetLength(); ++at) {
        if (at < inner.GetLength() && inner[at] != L'/') continue;
        if (IsZipClass(inner.Left(at))) {
          nested = inner.Left(at);
          break;
        }
      }
      if (!nested.IsEmpty()) {
        // If the copy cannot be made there is nothing to show, and the directory stays as it was.
        if (!OpenNestedArchive(archive, nested)) return;
      }
    }
  } else {
    path = data->pidl.GetPath(true, false);
    kind = HasAttributes(item, SFGAO_FILESYSTEM) ? CHANGEDIR_FILE_SYSTEM : CHANGEDIR_VIRTUAL;
    // The selection has left the extracted archives, so their folders can go. The delay lets the
    // current selection change finish first.
    if (m_tempFolders.GetSize() > 0 && path.Find(L"tmpzip") < 0) SetTimer(kShellTempZipTimer, 500);
  }
  if (path.IsEmpty()) return;
  // The root of a removable or network volume is watched once one of its
  // folders is chosen (fixed volumes are watched where their folders open).
  const unsigned int drive = fileGetDriveType(path);
  if (kind == CHANGEDIR_FILE_SYSTEM && (drive == FILE_DRIVE_REMOVABLE || drive == FILE_DRIVE_REMOTE)) {
    std::error_code error;
    fs::path at = fs::absolute(Native(path), error);
    struct stat st {};
    if (!error && stat(at.c_str(), &st) == 0) {
      // The mount point: the highest folder above on the same device.
      const dev_t device = st.st_dev;
      // Climbs while the device number stays the same: from "/mnt/disk/a/b" it stops at
      // "/mnt/disk" when "/mnt" lies on another device. A failed stat ends the climb as well.
      while (at.has_parent_path() && at.parent_path() != at) {
        struct stat up {};
        if (stat(at.parent_path().c_str(), &up) != 0 || up.st_dev != device) break;
        at = at.parent_path();
      }
      AddRefreshNotification(String(win32_text::FromUtf8Lenient(at.c_str(), std::strlen(at.c_str())).c_str()), true,
                             FILE_NOTIFY_CHANGE_DIR_NAME);
    }
  }
  // The lock holds back this last step alone; archives are opened and volumes watched regardless.
  if (m_directoryChangeLock == 0) NotifyDirectoryChange(item, path, kind);
}

// ---- The listing's animation ----

void CShellTreeCtrl::PreAnimation(HTREEITEM item) {
  // The bar is set up first and the icon second. IconPreAnimation creates m_backBrush, which the
  // bar's drawing uses too, so both must have run before the first DoAnimation.
  ProgressPreAnimation(item);
  IconPreAnimation(item);
}

void CShellTreeCtrl::DoAnimation(int kind, int total, int position) {
  if (kind == 0) ProgressDoAnimation(total, position);
  else IconDoAnimation();
}

void CShellTreeCtrl::PostAnimation() {
  ProgressPostAnimation();
  IconPostAnimation();
}

// Gives the width of the filled part, 0 to 50 pixels. With a known total it is a plain proportion:
// 3 of 4 gives 37.
int CShellTreeCtrl::ProgressFill(int total, int position) {
  if (total > 0) return int((long long)std::clamp(position, 0, total) * 50 / total);
  if (position > 99) return 50;
  const double p = std::max(0, position);
  // Without a total the curve rises quickly and then flattens towards 50, so the bar keeps moving
  // without claiming to be done. Position 0 gives 0, position 5 gives 34 and position 10 gives 47.
  return int(50.0 * (p / 5.0 + 1.0 - 0.5 * std::log(std::exp(0.4 * p) + std::exp(2.0) - 1.0)));
}

void CShellTreeCtrl::ProgressPreAnimation(HTREEITEM item) {
  RECT text{};
  m_barFrame.SetRectEmpty();
  if (item == nullptr || !GetItemRect(item, &text, TRUE)) return;
  const int middle = (text.top + text.bottom) / 2;
  // The frame is 56 wide and 16 high, just right of the label. Taking 3 off each side leaves 50 by
  // 10, and that 50 is the range of ProgressFill.
  m_barFrame.SetRect(text.right + 3, middle - 8, text.right + 3 + 56, middle + 8);
  m_barFill = m_barFrame;
  m_barFill.DeflateRect(3, 3);
  if (m_frameBrush == nullptr) m_frameBrush = ::CreateSolidBrush(RGB(0, 0, 0));
  if (m_fillBrush == nullptr) m_fillBrush = ::CreateSolidBrush(RGB(255, 0, 0));
}

void CShellTreeCtrl::ProgressDoAnimation(int total, int position) {
  if (m_barFrame.IsRectEmpty() || m_hWnd == nullptr) return;
  CClientDC dc(this);
  const RECT frame = m_barFrame;
  ::FrameRect(dc.m_hDC, &frame, m_frameBrush);
  // The inside is cleared to the background before the filled part is drawn over it, so a shorter
  // bar leaves no remains of a longer one.
  RECT inside = m_barFill;
  ::FillRect(dc.m_hDC, &inside, m_backBrush != nullptr ? m_backBrush : HBRUSH(::GetStockObject(WHITE_BRUSH)));
  inside.right = std::min(inside.right, inside.left + ProgressFill(total, position));
  if (inside.right > inside.left) ::FillRect(dc.m_hDC, &inside, m_fillBrush);
}

void CShellTreeCtrl::ProgressPostAnimation() {
  // The bar was painted directly over the tree, so its area is invalidated to let the tree draw
  // itself there again. The empty rectangle then marks that no bar is shown.
  if (!m_barFrame.IsRectEmpty() && m_hWnd != nullptr) InvalidateRect(&m_barFrame, TRUE);
  m_barFrame.SetRectEmpty();
  if (m_frameBrush != nullptr) ::DeleteObject(m_frameBrush), m_frameBrush = nullptr;
  if (m_fillBrush != nullptr) ::DeleteObject(m_fillBrush), m_fillBrush = nullptr;
}

void CShellTreeCtrl::IconPreAnimation(HTREEITEM item) {
  RECT image{};
  m_imageRect.SetRectEmpty();
  m_animationFrame = 0;
  if (item == nullptr || !GetItemImageRect(item, &image)) return;
  m_imageRect = image;
  // An unset tree colour is reported as CLR_INVALID or CLR_DEFAULT, neither of which can be
  // painted with, so the system's window colour is used.
  if (m_backBrush == nullptr) {
    const COLORREF back = GetBkColor();
    m_backBrush = ::CreateSolidBrush(back == CLR_INVALID || back == CLR_DEFAULT ? ::GetSysColor(COLOR_WINDOW) : back);
  }
}

void CShellTreeCtrl::IconDoAnimation() {
  if (m_hWnd == nullptr || m_backBrush == nullptr) return;
  if (!m_imageRect.IsRectEmpty()) {
    // A dot turning round the picture's middle, a tenth of a turn a step.
    CClientDC dc(this);
    const RECT all = m_imageRect;
    ::FillRect(dc.m_hDC, &all, m_backBrush);
    // Frame 0 puts the dot at the top, frame 5 at the bottom, going clockwise. For a 16 by 16
    // picture the radius is 16 / 2 - 2 = 6, so the dot, 4 pixels wide, stays inside.
    const double angle = m_animationFrame * 2.0 * kPi / 10.0;
    const int radius = std::max(1, std::min(m_imageRect.Width(), m_imageRect.Height()) / 2 - 2);
    const int cx = m_imageRect.CenterPoint().x + int(std::lround(radius * std::sin(angle)));
    const int cy = m_imageRect.CenterPoint().y - int(std::lround(radius * std::cos(angle)));
    const RECT dot{cx - 2, cy - 2, cx + 2, cy + 2};
    ::FillRect(dc.m_hDC, &dot, HBRUSH(::GetStockObject(BLACK_BRUSH)));
  }
  m_animationFrame = (m_animationFrame + 1) % 10;
}

void CShellTreeCtrl::IconPostAnimation() {
  if (!m_imageRect.IsRectEmpty() && m_hWnd != nullptr) InvalidateRect(&m_imageRect, TRUE);
  m_imageRect.SetRectEmpty();
  // The brush is shared with the progress bar, whose drawing falls back to white once this one is
  // gone.
  if (m_backBrush != nullptr) ::DeleteObject(m_backBrush), m_backBrush = nullptr;
}

// Extracts the inner archive into a new temporary folder and opens the copy in the tree. Returns
// false when the entry is missing or cannot be extracted.
bool CShellTreeCtrl::OpenNestedArchive(const CXTString<wchar_t>& archive, const CXTString<wchar_t>& inner) {
  String folder;
  bool extracted = false;
  try {
    CZip zip;
    if (!zip.Open(archive, CZipArchive::zipOpenReadOnly, 0)) return false;
    const int index = zip.FindFile(inner, 0, 0);
    if (index >= 0) {
      folder = fileCreateTmpFolder(L"tmpzip", true);
      // Only the archive's own name is kept: nothing in the entry's name
      // can place the copy outside the folder.
      if (!folder.IsEmpty())
        extracted = zip.ExtractFile(static_cast<unsigned short>(index), folder, false, nullptr, kExtractBuffer);
    }
    zip.Close(0, false);
  } catch (CXException*) {
    // The exception was caught as a pointer and has to be disposed of by hand. A folder created
    // before the throw stays in folder and is handled below.
    XDeleteThreadException();
    extracted = false;
  }
  if (folder.IsEmpty()) return false;
  // Registered even when the extraction failed, so RemoveTemporaryFolders also clears away a
  // half-written copy.
  m_tempFolders.Add(folder);
  if (!extracted) return false;
  const int slash = inner.ReverseFind(L'/');
  ExpandToPath(SlashTerminated(folder) + (slash >= 0 ? inner.Mid(slash + 1) : inner),
               EXPANDPATH_VISIBLE | EXPANDPATH_TARGET);
  return true;
}

void CShellTreeCtrl::RemoveTemporaryFolders(bool all) {
  // Runs from the back because RemoveAt shifts the entries behind it. A folder that could not be
  // removed stays listed for a later attempt; with all set it is forgotten, since no later attempt
  // will come.
  for (int i = int(m_tempFolders.GetSize()) - 1; i >= 0; --i) {
    const bool removed = fileRemoveDirectory(m_tempFolders[i], true, true, nullptr);
    if (removed || all) m_tempFolders.RemoveAt(i);
  }
}

void CShellTreeCtrl::NotifyDirectoryChange(HTREEITEM, const CXTString<wchar_t>& path, _ChangeDirInfo kind) {
  // Virtual folders, archive contents and plain files leave the process's current directory alone.
  // So does a folder that cannot be entered, whose error is dropped.
  if (kind != CHANGEDIR_FILE_SYSTEM || !IsDirectory(path)) return;
  std::error_code error;
  fs::current_path(Native(path), error);
}

void CShellTreeCtrl::SelectPaths(const CShellPathArray& paths, HTREEITEM item) {
  if (IsSingle()) return;
  const unsigned int options = OnSelectPaths(paths);
  if (options & SELECTPATHS_CANCEL) return;
  const bool lock = (options & SELECTPATHS_LOCK_DIRECTORY) != 0;
  std::optional<MultiSelection> bracket;
  // Either the directory notifications are locked or the selection is made as one multiple
  // selection. The counter must be lowered again at the end, so no return may be added in between.
  if (lock) {
    ++m_directoryChangeLock;
  } else {
    bracket.emplace(*this);
  }
  if (!(options & SELECTPATHS_KEEP_SELECTION) && item != nullptr) SelectItem(item, true);
  // The usual way opens the branches without selecting. The other one fills them and scrolls to
  // the item, selecting it on the way.
  const unsigned int expand = (options & SELECTPATHS_EXPAND_VISIBLE) ? (EXPANDPATH_VISIBLE | EXPANDPATH_FILL_ONLY)
                                                                     : EXPANDPATH_NO_SELECT;
  std::vector<HTREEITEM> found;
  for (int i = 0; i < int(paths.GetSize()); ++i) {
    HTREEITEM at = FindItemByPath(paths[i], FINDPATH_EXACT);
    if (at == nullptr) at = ExpandToPath(paths[i], expand);
    if (at != nullptr) found.push_back(at);
  }
  // Selected in a second pass, because ExpandToPath can move the selection while the paths are
  // still being looked up.
  for (HTREEITEM at : found) SelectItem(at, TREESEL_SELECT, false);
  if (lock) --m_directoryChangeLock;
}

LRESULT CShellTreeCtrl::OnDeviceChange(WPARAM event, LPARAM data) {
  const unsigned int result = m_watcher.OnDeviceChange(event, data);
  if (result == 0) return CWaitingTreeCtrl::WindowProc(WM_DEVICECHANGE, event, data);
  // Setting a timer that is already running starts its two seconds anew, so several device
  // messages in a row lead to one refresh.
  if (result & (4 | 8)) SetTimer(kShellDeviceTimer, 2000);
  return 1;
}

void CShellTreeCtrl::OnChangeTimer() {
  // Volumes mounted or unmounted since the last tick arrive as
  // WM_DEVICECHANGE.
  m_watcher.CheckDeviceChanges();
  const long long now = (long long)LayerTickCount();
  // After a batch at tick 10000, checks up to 13000 do nothing. The first tick later than that
  // ends the pause, and the one after it looks for changes again. Changes made meanwhile wait in
  // the watcher.
  if (m_changeTime == -1) {
    if (CheckRefreshNotification()) m_changeTime = now;
  } else if (now - m_changeTime > 3000) {
    // A batch is followed by a pause, so that bursts refresh a folder once.
    m_changeTime = -1;
  }
}

// ---- Messages ----

BOOL CShellTreeCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == WM_NOTIFY && lParam != 0) {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header->code == TVN_DELETEITEMW) {
      const auto* tv = reinterpret_cast<const NMTREEVIEWW*>(lParam);
      HTREEITEM item = tv->itemOld.hItem;
      // Every pointer to the item is removed before its data is freed: the root set, the cut item
      // and the running listings. A listing loses its target, and OnEnumTimer then discards its
      // results.
      m_roots.Remove(item);
      if (item == m_cutItem) m_cutItem = nullptr;
      // A listing still running for the item is cut loose from it.
      for (CShellEnumThread* thread : m_threads)
        if (thread->m_item == item) thread->m_item = nullptr;
      delete reinterpret_cast<TVITEMDATA*>(tv->itemOld.lParam);
    } else if (header->code == TVN_GETDISPINFOW) {
      auto* d = reinterpret_cast<NMTVDISPINFOW*>(lParam);
      // Fills just the fields the control asks for and that were inserted as callbacks.
      FillItem(d->item, reinterpret_cast<TVITEMDATA*>(d->item.lParam), d->item.mask & m_callbackMask);
      *result = 0;
      return TRUE;
    } else if (header->code == TVN_ENDLABELEDITW) {
      // The base class handles the end of the edit first. The answer 0 then makes the control drop
      // the typed text, so the label changes through the refresh after a successful rename and not
      // on its own.
      CWaitingTreeCtrl::OnChildNotify(message, wParam, lParam, result);
      *result = 0;
      return TRUE;
    }
  }
  return CWaitingTreeCtrl::OnChildNotify(message, wParam, lParam, result);
}

LRESULT CShellTreeCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_TIMER && wParam == kShellEnumTimer) {
    OnEnumTimer();
    return 0;
  }
  if (message == WM_TIMER && wParam == kShellChangeTimer) {
    OnChangeTimer();
    return 0;
  }
  if (message == WM_TIMER && wParam == kShellCutTimer) {
    OnCutTimer();
    return 0;
  }
  if (message == WM_TIMER && wParam == kShellDeviceTimer) {
    // Windows timers repeat, so this one is stopped to act once, and before the refresh, which may
    // take a while.
    KillTimer(kShellDeviceTimer);
    Refresh(nullptr, true);
    return 0;
  }
  if (message == WM_TIMER && wParam == kShellTempZipTimer) {
    RemoveTemporaryFolders(false);
    KillTimer(kShellTempZipTimer);
    return 0;
  }
  if (message == WM_DEVICECHANGE) return OnDeviceChange(wParam, lParam);
  // Winds down while the window and its items still exist, and before the base class sees the
  // message. The threads must have ended before the items go. The lock is raised and not lowered
  // again, so selection changes during the destruction no longer move the current directory.
  if (message == WM_DESTROY) {
    KillTimer(kShellChangeTimer);
    KillTimer(kShellDeviceTimer);
    KillTimer(kShellCutTimer);
    KillTimer(kShellTempZipTimer);
    RemoveTemporaryFolders(true);
    m_cutItem = nullptr;
    m_fileDropTarget.Revoke();
    m_watcher.RemoveAll();
    ++m_directoryChangeLock;
    StopThreads();
    if (m_enumTimer) KillTimer(kShellEnumTimer), m_enumTimer = false;
  }
  return CWaitingTreeCtrl::WindowProc(message, wParam, lParam);
}
