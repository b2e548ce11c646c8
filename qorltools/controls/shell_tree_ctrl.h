// CShellTreeCtrl: a tree of the shell namespace filled lazily as branches
// open. Each item holds its absolute identifier list and a flag word; a
// folder whose listing takes longer than a quarter second goes on in the
// background ("ENUMSHL" threads) and its children arrive on timer 14.
// The tree refreshes folders, finds and opens items by path, and creates,
// renames and deletes folders and files through the shell.
#pragma once

#include <atomic>
#include <mutex>
#include <vector>

#include "qorltools/controls/shell_context_menu.h"
#include "qorltools/framework/file_drop_target.h"
#include "qorltools/framework/shell_pidl.h"
#include "qorltools/controls/waiting_tree_ctrl.h"
#include "qorltools/controls/watch_folder.h"
#include "qorltools/runtime/hash_map.h"
#include "qorltools/services/custom_thread.h"

// The tree's own menu commands.
enum : unsigned int {
  SHELLTREE_CMD_NEW_FOLDER = 50000,
  SHELLTREE_CMD_EXPAND_ALL = 50001,
  SHELLTREE_CMD_SELECT_DIRECT = 50002,
  SHELLTREE_CMD_SELECT_ALL = 50003,
};
// The shell menu's command range.
inline constexpr unsigned int kShellMenuFirst = 20000;
inline constexpr unsigned int kShellMenuLast = 21000;

// The item flag word.
enum : unsigned int {
  SHELLTREE_FILES = 0x1,
  SHELLTREE_HIDDEN = 0x2,
  SHELLTREE_FILESYSTEM_ONLY = 0x4,
  SHELLTREE_ZIP_CHILDREN = 0x8,
  SHELLTREE_NO_ENUM = 0x10,
  SHELLTREE_PARSING_TEXT = 0x20,
  SHELLTREE_NO_EXTENSION = 0x40,
  SHELLTREE_KEEP = 0x100,
  SHELLTREE_NO_ICONS = 0x200,
  SHELLTREE_ROOT = 0x400,
  SHELLTREE_INSERT_LAST = 0x1000,
  SHELLTREE_INSERT_FIRST = 0x2000,
  SHELLTREE_INSERT_SORTED = 0x4000,
  SHELLTREE_ZIP_FOLDERS = 0x10000,
  SHELLTREE_ZIP_FILE = 0x20000,
  SHELLTREE_IN_ZIP = 0x40000,
  SHELLTREE_LINK = 0x80000,
  SHELLTREE_SLOW = 0x100000,
  SHELLTREE_ENUMERATING = 0x200000,
};

// The timers: change polling (500 ms), background listings (1000 ms) and
// the check of the cut item against the clipboard (500 ms).
inline constexpr UINT_PTR kShellChangeTimer = 12;
// The whole tree is refreshed 2 seconds after a volume came or went.
inline constexpr UINT_PTR kShellDeviceTimer = 13;
inline constexpr UINT_PTR kShellEnumTimer = 14;
inline constexpr UINT_PTR kShellCutTimer = 1754;
// Removes the temporary copies of archives nested in archives.
inline constexpr UINT_PTR kShellTempZipTimer = 1953;

// The mode bit that keeps the tree from taking dropped files.
inline constexpr unsigned int SHELLTREE_MODE_NO_DROP = 0x40;

// What an item's tree data is.
struct TVITEMDATA {
  CShellPidl pidl;
  unsigned int flags = 0;
};

// How FindItemByPath matches.
enum FindByPathMode : int {
  FINDPATH_EXACT = 0,
  FINDPATH_ITEM_OR_PARENT = 1,
  FINDPATH_NEAREST = 2,
};

// What the path told to NotifyDirectoryChange is.
enum _ChangeDirInfo : int {
  CHANGEDIR_FILE_SYSTEM = 1,  // a folder of the file system
  CHANGEDIR_IN_ZIP = 2,       // an item inside a zip file
  CHANGEDIR_VIRTUAL = 4,      // a shell item outside the file system
};

// Option bits OnSelectPaths answers for SelectPaths.
enum : unsigned int {
  SELECTPATHS_EXPAND_VISIBLE = 0x1,  // expand with EXPANDPATH_VISIBLE | EXPANDPATH_FILL_ONLY
  SELECTPATHS_LOCK_DIRECTORY = 0x2,  // a directory-change lock in place of the multi-selection bracket
  SELECTPATHS_KEEP_SELECTION = 0x4,  // the item is not selected first
  SELECTPATHS_CANCEL = 0x8,
};

// Flags of ExpandToPath.
enum : unsigned int {
  EXPANDPATH_VISIBLE = 0x1,
  EXPANDPATH_NO_SELECT = 0x2,
  EXPANDPATH_TARGET = 0x4,
  EXPANDPATH_FILL_ONLY = 0x8,
};

class CShellTreeCtrl;

// The tree's drop target: files dropped on a folder of the tree are copied
// or moved into it.
class CShellTreeFileDropTarget : public CFileDropTarget {
 public:
  explicit CShellTreeFileDropTarget(CShellTreeCtrl* tree) : m_tree(tree) {}
  BOOL BeginDrag(CWnd* window, CPoint& point) override;
  BOOL CanDrop(CWnd* window, unsigned int dropTypes, DROPEFFECT& effect, CPoint& point) override;
  int DropFiles(CWnd* window, CShellPathArray& paths, DROPEFFECT& effect, CPoint& point) override;
  int DropCFile(CWnd* window, CXFile* file, const CXTString<wchar_t>& name, DROPEFFECT effect, CPoint& point) override;
  void EndDrag(CWnd* window) override;

 private:
  CShellTreeCtrl* m_tree;
};

// A background listing of one folder: it reads the enumerator to its end
// (or until asked to stop) into its own result list, which the user
// interface takes once the thread has ended.
class CShellEnumThread : public CCustomThread {
 public:
  explicit CShellEnumThread(IEnumIDList* enumerator);
  ~CShellEnumThread() override;
  CShellEnumThread(const CShellEnumThread&) = delete;
  CShellEnumThread& operator=(const CShellEnumThread&) = delete;

  bool Start() override;
  bool Run() override;

  // The results; read only after the thread has ended.
  std::vector<CShellPidl>& Results() { return m_results; }

  // What the user interface ties the thread to (touched by it only).
  HTREEITEM m_item = nullptr;
  unsigned int m_flags = 0;
  CShellPidl m_folder;
  bool m_refresh = false;

 private:
  IEnumIDList* m_enumerator;
  std::vector<CShellPidl> m_results;
};

// Called by every listing thread after each item it fetched (tests make a
// folder slow with it); null for none.
using ShellEnumerationHook = void (*)(void* user);
void SetShellEnumerationHook(ShellEnumerationHook hook, void* user);

class CShellTreeCtrl : public CWaitingTreeCtrl {
  DECLARE_DYNCREATE(CShellTreeCtrl)
 public:
  CShellTreeCtrl() : CShellTreeCtrl(0) {}
  explicit CShellTreeCtrl(int mode);
  ~CShellTreeCtrl() override;

  // ---- Virtual operations added ----
  virtual int CanDisplay(LPCITEMIDLIST parentList, unsigned int parentFlags, LPCITEMIDLIST childList,
                         unsigned int childFlags);
  virtual void Init(unsigned int flags);
  virtual void OnSetItemText(TVITEMDATA* data, CXTString<wchar_t>& text) { (void)data, (void)text; }
  virtual CMenu* CreateMenu();
  // The item's menu: the shell's commands, then the tree's own; inserted
  // receives how many of the tree's entries went in. 0 in read-only mode.
  virtual int GetMenu(CMenu& menu, CShellContextMenu& contextMenu, HTREEITEM item, int& inserted);
  virtual int DoMenu(HTREEITEM item, CShellContextMenu& contextMenu, unsigned int command);
  virtual int UserPasteItem(HTREEITEM item);
  virtual int CanRenameSelectedItem();
  virtual int CanCopySelectedItem();
  virtual int CanCutSelectedItem();
  virtual int CanPasteSelectedItem();

  // ---- Overrides ----
  int PopulateItem(HTREEITEM item) override;
  int UserCanRenameItem(HTREEITEM item) override;
  int UserRenameItem(HTREEITEM item, CXTString<wchar_t>& newText) override;
  int UserCanDeleteItem(HTREEITEM item) override;
  int UserDeleteItem(HTREEITEM item) override;
  void OnMultiSelectionChanged() override {}
  void SelectionChange(HTREEITEM item, int selected) override;
  BOOL ReplaceIcon(HTREEITEM, bool) override { return 0; }
  void InitializeControl() override;
  void ShowRightMenu(HTREEITEM item, UINT hitFlags) override;
  int OnCopy() override;
  int OnCut() override;
  int OnPaste() override;
  TreeDragDropMode UserCanDragItem(HTREEITEM item) override;
  int DoDrag(HTREEITEM item, CPoint& point) override;
  HTREEITEM DropIsValid(HTREEITEM dragItem, HTREEITEM target) override;
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // ---- Filling ----
  void AddRootFolderContent(LPCITEMIDLIST list, unsigned int flags, HTREEITEM parent);
  HTREEITEM AddRootItem(LPCITEMIDLIST list, unsigned int flags, HTREEITEM parent);
  void SetCallbackMask(unsigned int mask) { m_callbackMask = mask & (TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_CHILDREN); }
  unsigned int GetCallbackMask() const { return m_callbackMask; }
  void SetShellOwner(CWnd* owner) { m_shellOwner = owner != nullptr ? owner->m_hWnd : nullptr; }
  HWND GetShellOwner() const { return m_shellOwner; }

  // ---- Items ----
  LPCITEMIDLIST GetItemIDList(HTREEITEM item) const;
  int HasAttributes(HTREEITEM item, ULONG mask);
  CXTString<wchar_t> GetPath(HTREEITEM item) const;
  CXTString<wchar_t> GetPathOrDisplayName(LPCITEMIDLIST list) const;
  HTREEITEM FindItemByPIDL(HTREEITEM parent, LPCITEMIDLIST relative);
  HTREEITEM FindItemByPIDL(LPCITEMIDLIST absolute);
  HTREEITEM FindItemByPath(const CXTString<wchar_t>& path, FindByPathMode mode);
  HTREEITEM ExpandToPath(const CXTString<wchar_t>& path, unsigned int flags);
  void Refresh(HTREEITEM item, bool recursive);
  bool IsEnumerating() const { return !m_threads.empty(); }

  // ---- Folder watching ----
  bool AddRefreshNotification(const CXTString<wchar_t>& path, bool subtree, DWORD filter) {
    return m_watcher.AddRefreshNotification(path, subtree, filter);
  }
  bool RemoveRefreshNotification(const CXTString<wchar_t>&) { return false; }
  // Refreshes the items of the folders that changed; whether a batch was
  // processed.
  bool CheckRefreshNotification();
  void LockRefreshNotification() { m_watcher.LockRefresh(); }
  void UnlockRefreshNotification(bool lockDirectoryChange);
  CWatchFolder& GetWatcher() { return m_watcher; }
  // The selection moved to item: its path becomes the current directory
  // through the virtual NotifyDirectoryChange (unless the directory-change
  // lock is raised), and the root of a removable or network volume it lies
  // on is watched. Nothing during a multi-selection.
  void NotifyDirectoryChange(HTREEITEM item);
  // By default a file-system folder becomes the process's current
  // directory.
  virtual void NotifyDirectoryChange(HTREEITEM item, const CXTString<wchar_t>& path, _ChangeDirInfo kind);

  // What a folder shows while it is listed: a progress bar right of its
  // name (kind 0) and a turning wait mark over its picture (any other
  // kind). Prepared for the item, drawn once a step, then freed.
  virtual void PreAnimation(HTREEITEM item);
  virtual void DoAnimation(int kind, int total, int position);
  virtual void PostAnimation();
  void ProgressPreAnimation(HTREEITEM item);
  void ProgressDoAnimation(int total, int position);
  void ProgressPostAnimation();
  void IconPreAnimation(HTREEITEM item);
  void IconDoAnimation();
  void IconPostAnimation();
  // The progress bar's fill, of 50 pixels: position of total, or with no
  // total a fill that nears the whole as the steps go on.
  static int ProgressFill(int total, int position);
  const CRect& GetProgressFrame() const { return m_barFrame; }
  const CRect& GetAnimationImageRect() const { return m_imageRect; }
  void LockDirectoryChangeNotification() { ++m_directoryChangeLock; }
  void UnlockDirectoryChangeNotification() {
    if (m_directoryChangeLock > 0) --m_directoryChangeLock;
  }
  int GetDirectoryChangeLock() const { return m_directoryChangeLock; }
  // Selects the items of the paths, expanding the tree to those not shown
  // yet (nothing in single-selection mode); OnSelectPaths gives the options.
  void SelectPaths(const CShellPathArray& paths, HTREEITEM item);
  virtual unsigned int OnSelectPaths(const CShellPathArray& paths) {
    (void)paths;
    return 0;
  }
  // WM_DEVICECHANGE: a volume that arrived or was removed refreshes the
  // tree on timer 13; the message's result.
  LRESULT OnDeviceChange(WPARAM event, LPARAM data);

  // ---- Commands ----
  // Runs a shell verb ("delete", "rename"...) or command id on the item.
  int InvokeCommand(HTREEITEM item, const wchar_t* verb, unsigned int command);
  bool GetItemContextMenu(HTREEITEM item, CShellContextMenu& contextMenu);
  bool RecurseExpand(HTREEITEM item, bool isRoot);
  bool CanCreateDirectory(const CXTString<wchar_t>& path);
  // Creates "New Folder" (or "New Folder (2)", "(3)" ...) in parentPath;
  // with edit the new item's label is edited.
  bool CreateDirectoryW(const CXTString<wchar_t>& parentPath, bool edit, bool quiet);

  // ---- Clipboard and drag and drop ----
  // The item last cut, shown cut while the clipboard holds it.
  HTREEITEM GetCutItem() const { return m_cutItem; }
  // The base's hover and drop target; path receives the target's path.
  BOOL OnDrag(CPoint point, CXTString<wchar_t>& path);
  using CCustomTree::OnDrag;
  // 1 when the item's attributes have every required bit and no forbidden one.
  int VerifyDirectory(HTREEITEM item, ULONG required, ULONG forbidden);
  CShellTreeFileDropTarget& GetFileDropTarget() { return m_fileDropTarget; }

 protected:
  HTREEITEM InsertSubItem(HTREEITEM parent, LPCITEMIDLIST parentList, LPCITEMIDLIST childList, unsigned int flags);
  void FillItem(TVITEMW& item, TVITEMDATA* data, UINT mask);
  int EnumFolderItems(HTREEITEM item, LPCITEMIDLIST list, unsigned int flags, bool refresh,
                      CHashTable<HTREEITEM>* stale);
  void AddFolderItems(HTREEITEM parent, unsigned int flags, LPCITEMIDLIST parentList, std::vector<CShellPidl>& children,
                      bool refresh, CHashTable<HTREEITEM>* kept);
  void SortChildren(HTREEITEM parent, LPCITEMIDLIST parentList);
  void OnEnumTimer();
  void StopThreads();
  TVITEMDATA* Data(HTREEITEM item) const;
  IShellFolder* BindFolder(LPCITEMIDLIST list) const;
  void AddStale(HTREEITEM item, CHashTable<HTREEITEM>& stale);
  // Fills the item's shown fields again; whether it claims children.
  bool Refill(HTREEITEM item);
  // The deepest root or top-level item whose list starts list, with its
  // level count.
  HTREEITEM DeepestItemAbove(LPCITEMIDLIST list, int& level);

  IShellFolder* m_desktop = nullptr;
  std::vector<CShellEnumThread*> m_threads;
  unsigned int m_callbackMask = 0;
  HWND m_shellOwner = nullptr;
  CHashTable<HTREEITEM> m_roots;
  bool m_enumTimer = false;
  CWatchFolder m_watcher;
  long long m_changeTime = -1;
  int m_directoryChangeLock = 0;
  HTREEITEM m_cutItem = nullptr;
  CShellTreeFileDropTarget m_fileDropTarget{this};
  // The folders an archive inside an archive was extracted into, to go
  // once nothing under them is chosen (and all of them with the tree).
  CXArray<CXTString<wchar_t>> m_tempFolders;
  // The animation: the bar's frame and fill, the item's picture, the
  // frame of the wait mark (0-9) and the three brushes.
  CRect m_barFrame{0, 0, 0, 0}, m_barFill{0, 0, 0, 0}, m_imageRect{0, 0, 0, 0};
  int m_animationFrame = 0;
  HBRUSH m_frameBrush = nullptr, m_fillBrush = nullptr, m_backBrush = nullptr;

 public:
  const CXArray<CXTString<wchar_t>>& GetTemporaryFolders() const { return m_tempFolders; }

 protected:
  // Opens the archive nested in an archive that a selected item names:
  // extracted into a new temporary folder, and the tree expanded to it.
  bool OpenNestedArchive(const CXTString<wchar_t>& archive, const CXTString<wchar_t>& inner);
  void RemoveTemporaryFolders(bool all);
  void OnChangeTimer();
  void OnCutTimer();
  int CopyOrCut(int available, UINT editMessage, const wchar_t* verb);
  void ForgetCutItem();
};
