/*
 * Lets the user pick folders from a shell tree or by typing a path, or takes the pick from an
 * installed hook without opening a window. Tree and path field drive each other: a tree selection
 * arrives through TreeSelectionChange and fills the field, while typing an existing absolute
 * directory expands the tree, and m_following stops the echo between them. OnOK gathers the result
 * in m_folders, which GetFolders later copies out, widened to subfolders if asked. The hook is
 * shared by all pickers and guarded by a mutex.
 */
#include "qorltools/controls/select_folder_dialog.h"

#include <filesystem>
#include <mutex>
#include <system_error>

#include "platform/mfc/data_exchange.h"
#include "platform/win32/unicode_units.h"
#include "platform/win32/virtual_keys.h"
#include "qorltools/files/file_name_spec.h"
#include "qorltools/framework/message_box.h"
#include "qorltools/resources/framework_resources.h"

IMPLEMENT_DYNAMIC(CSelectFolderDlg, CDialog)

namespace fs = std::filesystem;
using String = CXTString<wchar_t>;

namespace {

// Guards the hook and its user pointer as a pair, so that a picker never sees one without the
// other.
std::mutex g_answerLock;
FolderPickerAnswer g_answer = nullptr;
void* g_answerUser = nullptr;

// "The selected directory includes many subdirectories.\nDo you want to continue?"
constexpr unsigned int kManyFoldersId = 5317;
// Collections that reach this many folders ask before going on.
constexpr int kAskAtFolders = 30;

std::string Native(const String& path) { return win32_text::ToUtf8(std::wstring(static_cast<const wchar_t*>(path))); }
bool IsDirectory(const String& path) {
  // With an error code the check does not throw on file system errors: a path that cannot be
  // examined just counts as no directory.
  std::error_code error;
  return !path.IsEmpty() && fs::is_directory(Native(path), error);
}
bool IsAbsolute(const String& path) { return !path.IsEmpty() && path[0] == L'/'; }
// Adds a slash only where one is missing; an empty path becomes "/".
String SlashTerminated(String path) {
  if (path.IsEmpty() || path[path.GetLength() - 1] != L'/') path += L"/";
  return path;
}

// Scrolls an edit box to the end of its text.
void ShowEnd(CWnd& dialog, int id) {
  HWND edit = ::GetDlgItem(dialog.m_hWnd, id);
  if (edit == nullptr) return;
  // An empty selection at the text's length puts the caret at the end, and scrolling to the caret
  // then shows the last part of a long path.
  const int length = ::GetWindowTextLengthW(edit);
  ::SendMessageW(edit, EM_SETSEL, WPARAM(length), LPARAM(length));
  ::SendMessageW(edit, EM_SCROLLCARET, 0, 0);
}

}  // namespace

// Passing null as the answer brings the real dialog back. The user pointer is only handed on to
// the hook.
void SetFolderPickerAnswer(FolderPickerAnswer answer, void* user) {
  std::lock_guard<std::mutex> lock(g_answerLock);
  g_answer = answer;
  g_answerUser = user;
}

// ---- The tree ----

int CSelectFolderTree::UserDeleteItem(HTREEITEM item) {
  const int deleted = CShellTreeCtrl::UserDeleteItem(item);
  // Deleting can move the selection to another item, so it is reported again; the path field would
  // otherwise still name the deleted folder.
  if (deleted != 0) SelectionChange(CTreeCtrl::GetSelectedItem(), true);
  return deleted;
}

void CSelectFolderTree::SelectionChange(HTREEITEM item, int selected) {
  CShellTreeCtrl::SelectionChange(item, selected);
  // Deselections and null items are not passed on, so the path field keeps the last folder
  // selected.
  if (selected && item != nullptr && m_dialog != nullptr) m_dialog->TreeSelectionChange(item);
}

// ---- The dialog ----

BEGIN_MESSAGE_MAP(CSelectFolderDlg, CDialog)
  ON_BN_CLICKED(IDC_SELFOLDER_NEW, OnSelfolderNewFolder)
  ON_EN_CHANGE(IDC_SELFOLDER_PATH, OnPathChange)
END_MESSAGE_MAP()

CSelectFolderDlg::CSelectFolderDlg(CWnd* parent, unsigned int flags)
    : CDialog(IDD_SELECT_FOLDER, parent), m_flags(flags) {
  m_lpDialogTemplate = FindDialogResource(xFrameworkResources(), MAKEINTRESOURCEW(WORD(IDD_SELECT_FOLDER)));
  m_tree.m_dialog = this;
}

// An empty title leaves SELFOLDER_TITLE off, and the window then keeps its template's caption.
CSelectFolderDlg::CSelectFolderDlg(const CXTString<wchar_t>& title, const CXTString<wchar_t>& initialFolder,
                                   CWnd* parent)
    : CSelectFolderDlg(parent, title.IsEmpty() ? 0u : unsigned(SELFOLDER_TITLE)) {
  m_title = title;
  m_path = initialFolder;
}

// Has to be called before DoModal: OnInitDialog hides the information text when the flag is
// missing.
void CSelectFolderDlg::SetInfo(unsigned int stringId) {
  m_info = xLoadString(stringId);
  m_flags |= SELFOLDER_INFO;
}

void CSelectFolderDlg::SetTitle(unsigned int stringId) {
  m_title = xLoadString(stringId);
  m_flags |= SELFOLDER_TITLE;
}

// Before the window exists only m_path is stored; OnInitDialog shows it later.
void CSelectFolderDlg::SetFolder(const CXTString<wchar_t>& path) {
  m_path = path;
  if (m_hWnd == nullptr) return;
  SetDlgItemText(IDC_SELFOLDER_PATH, m_path);
  ShowEnd(*this, IDC_SELFOLDER_PATH);
}

INT_PTR CSelectFolderDlg::DoModal() {
  FolderPickerAnswer answer;
  void* user;
  {
    // The lock covers only the copying. The hook runs after it is released and may therefore call
    // SetFolderPickerAnswer itself.
    std::lock_guard<std::mutex> lock(g_answerLock);
    answer = g_answer;
    user = g_answerUser;
  }
  if (answer != nullptr) {
    // The choice starts as the initial folder, so a hook that returns true without setting it
    // accepts that folder.
    CXTString<wchar_t> chosen = m_path;
    if (!answer(m_path, chosen, user)) return IDCANCEL;
    m_selected = chosen;
    return IDOK;
  }
  const INT_PTR result = CDialog::DoModal();
  // A cancelled dialog leaves the earlier selected folder untouched.
  if (result == IDOK) m_selected = m_path;
  return result;
}

void CSelectFolderDlg::DoDataExchange(CDataExchange* dx) {
  DDX_Control(dx, IDC_SELFOLDER_TREE, m_tree);
  DDX_Text(dx, IDC_SELFOLDER_INFO, m_info);
  DDX_Text(dx, IDC_SELFOLDER_PATH, m_path);
  DDX_Check(dx, IDC_SELFOLDER_SUBDIRS, m_subdirs);
}

BOOL CSelectFolderDlg::OnInitDialog() {
  // Must come first: the data exchange it runs attaches m_tree to its control, and everything
  // below uses the tree.
  CDialog::OnInitDialog();
  // The parts left out give their room to the tree.
  CRect tree;
  m_tree.GetWindowRect(&tree);
  ScreenToClient(&tree);
  auto hide = [&](int id, bool above) {
    CWnd* part = GetDlgItem(id);
    if (part == nullptr) return;
    CRect r;
    part->GetWindowRect(&r);
    ScreenToClient(&r);
    part->ShowWindow(SW_HIDE);
    // Only a part above the tree moves the tree's top edge up; the others are just hidden.
    if (above) tree.top = r.top;
  };
  if (!(m_flags & SELFOLDER_INFO)) hide(IDC_SELFOLDER_INFO, true);
  if (!(m_flags & SELFOLDER_RELATIVE)) hide(IDC_SELFOLDER_NOTE, false);
  if (!(m_flags & SELFOLDER_SUBDIRS)) hide(IDC_SELFOLDER_SUBDIRS, false);
  m_tree.MoveWindow(&tree);
  if (m_flags & SELFOLDER_TITLE) SetWindowText(static_cast<const wchar_t*>(m_title));
  if ((m_flags & SELFOLDER_SUBDIRS) && (m_flags & SELFOLDER_SUBDIRS_CHECKED)) {
    m_subdirs = 1;
    CheckDlgButton(IDC_SELFOLDER_SUBDIRS, BST_CHECKED);
  }
  m_tree.SetMode(CUSTOMTREE_SINGLE_SELECTION, (m_flags & SELFOLDER_MULTIPLE) ? 0 : 1, 0);
  m_tree.Init(0);
  // Expanding the tree selects items, and TreeSelectionChange then writes their path into m_path.
  // The copy keeps the caller's spelling, which SetFolder restores afterwards.
  const String path = m_path;
  if (!path.IsEmpty()) m_tree.ExpandToPath(path, EXPANDPATH_VISIBLE);
  SetFolder(path);
  EnableSubdirs();
  return TRUE;
}

CXTString<wchar_t> CSelectFolderDlg::TypedPath() const {
  std::wstring text;
  GetDlgItemText(IDC_SELFOLDER_PATH, text);
  return String(text.c_str());
}

void CSelectFolderDlg::TreeSelectionChange(HTREEITEM item) {
  const String path = m_tree.GetPath(item);
  // The button follows every selection, including those caused by typing, so this comes before the
  // m_following test.
  if (CWnd* button = GetDlgItem(IDC_SELFOLDER_NEW)) button->EnableWindow(m_tree.CanCreateDirectory(path));
  if (m_following || path.IsEmpty()) return;
  const String typed = TypedPath();
  // When the field already names this folder in another spelling, the user's text is left alone.
  if (!typed.IsEmpty() && fileIsSameDir(typed, path)) return;
  // SetFolder changes the field, which raises OnPathChange; the flag keeps that from expanding the
  // tree again.
  m_following = true;
  SetFolder(path);
  m_following = false;
}

void CSelectFolderDlg::OnPathChange() {
  const String typed = TypedPath();
  // Half-typed paths are ignored until they name an existing directory, so the tree does not jump
  // at each key.
  if (!m_following && IsAbsolute(typed) && IsDirectory(typed)) {
    m_following = true;
    m_tree.ExpandToPath(typed, EXPANDPATH_VISIBLE);
    m_following = false;
    ShowEnd(*this, IDC_SELFOLDER_PATH);
  }
  EnableSubdirs();
}

void CSelectFolderDlg::EnableSubdirs() {
  const String typed = TypedPath();
  if (CWnd* box = GetDlgItem(IDC_SELFOLDER_SUBDIRS)) box->EnableWindow(IsAbsolute(typed) && IsDirectory(typed));
}

void CSelectFolderDlg::OnSelfolderNewFolder() {
  HTREEITEM item = m_tree.GetSelectedItem();
  const String path = m_tree.GetPath(item);
  if (item == nullptr || !m_tree.CanCreateDirectory(path)) return;
  m_tree.CreateDirectoryW(path, true, false);
}

BOOL CSelectFolderDlg::PreTranslateMessage(MSG* msg) {
  // While a label is edited, Enter and Escape go to its edit box.
  if (msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE) && m_tree.m_hWnd != nullptr) {
    // Without this the dialog would take Enter as OK and Escape as Cancel in the middle of
    // renaming a folder.
    HWND edit = HWND(m_tree.SendMessage(TVM_GETEDITCONTROL));
    if (edit != nullptr && ::IsWindowVisible(edit)) {
      ::SendMessageW(edit, WM_KEYDOWN, msg->wParam, msg->lParam);
      return TRUE;
    }
  }
  return CDialog::PreTranslateMessage(msg);
}

void CSelectFolderDlg::OnOK() {
  if (!UpdateData(TRUE)) return;
  m_folders.SetSize(0);
  // In multiple mode only the tree's selected items count, not the typed path.
  if (m_flags & SELFOLDER_MULTIPLE) {
    for (HTREEITEM item = m_tree.GetFirstSelectedItem(); item != nullptr; item = m_tree.GetNextSelectedItem(item, false))
      m_folders.Add(m_tree.GetPath(item));
    if (m_folders.GetSize() == 0) return;  // stays open
  } else {
    // A typed path is taken as it stands; an empty one takes the tree's.
    if (m_path.IsEmpty()) m_path = m_tree.GetPath(m_tree.GetSelectedItem());
    if (m_path.IsEmpty()) return;
    // The single result always ends in a slash: "/home/user" becomes "/home/user/".
    m_path = SlashTerminated(m_path);
    m_folders.Add(m_path);
    SetFolder(m_path);
  }
  EndDialog(IDOK);
}

// Starts from an empty list on each call. If the user stops the expansion, the folders gathered so
// far stay in it and are counted.
int CSelectFolderDlg::GetFolders(CXArray<CXTString<wchar_t>>& folders) const {
  folders.SetSize(0);
  for (int i = 0; i < m_folders.GetSize(); ++i) {
    String folder = m_folders[i];
    if ((m_flags & SELFOLDER_SUBDIRS) && m_subdirs && IsAbsolute(folder) && IsDirectory(folder)) {
      if (!GetFolders(folders, folder)) break;
    } else {
      folders.Add(folder);
    }
  }
  return folders.GetSize();
}

bool CSelectFolderDlg::GetFolders(CXArray<CXTString<wchar_t>>& folders, CXTString<wchar_t>& folder) const {
  folder = SlashTerminated(folder);
  // Inserting at the front puts each folder behind its subfolders: visiting /a/, /a/b/ and /a/c/
  // gives /a/c/, /a/b/, /a/.
  folders.InsertAt(0, folder);
  // The list only grows during a run, so the test for equality asks at most once. No is the
  // default button.
  if (folders.GetSize() == kAskAtFolders && !(m_flags & SELFOLDER_NEVER_ASK) &&
      CMessageBox(kManyFoldersId, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, 0) != IDYES)
    return false;
  // A folder that cannot be read stays in the list, just without its subfolders.
  std::error_code error;
  std::vector<String> below;
  for (fs::directory_iterator it(Native(folder), fs::directory_options::skip_permission_denied, error), end;
       !error && it != end; it.increment(error)) {
    std::error_code kind;
    // Symbolic links to directories are skipped, as a link to a parent folder would make the
    // recursion endless.
    if (!it->is_directory(kind) || it->is_symlink(kind)) continue;
    std::wstring name;
    const std::string narrow = it->path().filename().string();
    win32_text::FromUtf8(narrow.data(), narrow.size(), name);
    below.push_back(folder + String(name.c_str()));
  }
  // The subfolders are visited only after the iterator is closed, so deep trees do not hold one
  // open directory per level. A false from any level ends all of them.
  for (String& sub : below)
    if (!GetFolders(folders, sub)) return false;
  return true;
}
