/*
 * Lets the user choose files, through the desktop's own chooser when RunDesktopChooser can reach
 * one and otherwise through a dialog built in memory. DoModal picks the way, and both ways store
 * the choice with StoreNames in the buffer of m_ofn, where GetStartPosition and GetNextPathName
 * read it back. In the built dialog ChangeFolder sets m_folder and has FillList rebuild m_entries,
 * whose indexes the list items carry. Selected files are written into the name box, and OnOK works
 * from that text, or from a selected folder when the box is empty. Filters stay in m_ofn as text,
 * and the one-based nFilterIndex picks the line in force.
 */
#include "platform/mfc/file_dialog.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <system_error>

#include "platform/win32/common_controls.h"
#include "platform/win32/desktop_file_chooser.h"
#include "platform/win32/dialog_manager.h"
#include "platform/win32/display.h"
#include "platform/win32/unicode_units.h"
#include "platform/win32/window_position.h"

IMPLEMENT_DYNAMIC(CFileDialog, CDialog)

namespace {

namespace fs = std::filesystem;

// Both sizes count wide characters, terminators included.
constexpr size_t kSingleBuffer = 260;
constexpr size_t kMultipleBuffer = 65536;

fs::path ToPath(const std::wstring& text) { return fs::path(win32_text::ToUtf8(text)); }
std::wstring FromPath(const fs::path& path) {
  const std::string bytes = path.string();
  return win32_text::FromUtf8Lenient(bytes.data(), bytes.size());
}

// Follows links: the user named it.
bool IsFolder(const std::wstring& path) {
  struct stat st {};
  return ::stat(win32_text::ToUtf8(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
bool Exists(const std::wstring& path) {
  struct stat st {};
  return ::stat(win32_text::ToUtf8(path).c_str(), &st) == 0;
}

std::wstring Join(const std::wstring& folder, const std::wstring& name) {
  // An absolute name replaces the folder. The next test avoids a double slash: "/" and "a" give
  // "/a", while "/home" and "a" give "/home/a".
  if (!name.empty() && name[0] == L'/') return name;
  if (folder.empty() || folder.back() == L'/') return folder + name;
  return folder + L"/" + name;
}

std::wstring Lower(std::wstring text) {
  for (wchar_t& c : text) c = wchar_t(std::towlower(wint_t(c)));
  return text;
}

// '*' and '?' without regard to case; "*.*" matches every name, as it does
// in the common dialog.
bool Matches(const std::wstring& pattern, const std::wstring& name) {
  // Settled before the matcher, because there "*.*" would demand a dot and miss a name such as
  // Makefile.
  if (pattern == L"*.*" || pattern == L"*") return true;
  const std::wstring p = Lower(pattern), n = Lower(name);
  // star is the position of the last '*' met, and mark is where in the name the text after it is
  // being tried. With "*.txt" and "a.b.txt" the dot at 1 matches, but then 't' meets 'b'; the star
  // takes in one more character, the trial goes on from 2, and it succeeds with the dot at 3.
  size_t pi = 0, ni = 0, star = std::wstring::npos, mark = 0;
  while (ni < n.size()) {
    if (pi < p.size() && (p[pi] == L'?' || p[pi] == n[ni])) {
      ++pi;
      ++ni;
    } else if (pi < p.size() && p[pi] == L'*') {
      star = pi++;
      mark = ni;
    } else if (star != std::wstring::npos) {
      // Back to just after the star, one character further on in the name. Returning to the last
      // star is enough, since what came before it has already matched as early as it could.
      pi = star + 1;
      ni = ++mark;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == L'*') ++pi;
  return pi == p.size();
}

// Characters a proposed name may not hold.
bool UnusableName(const wchar_t* name) {
  for (const wchar_t* c = name; *c != 0; ++c)
    if (*c < 0x20 || std::wcschr(L"<>\"|?*", *c) != nullptr) return true;
  return false;
}

std::wstring TextOf(HWND control) {
  const int length = ::GetWindowTextLengthW(control);
  // One character more than the length, because GetWindowTextW writes a terminator; the resize
  // below drops it again.
  std::wstring text(size_t(std::max(length, 0)) + 1, L'\0');
  ::GetWindowTextW(control, text.data(), length + 1);
  text.resize(size_t(std::max(length, 0)));
  return text;
}

std::wstring Trim(const std::wstring& text) {
  const size_t first = text.find_first_not_of(L" \t");
  if (first == std::wstring::npos) return std::wstring();
  // In "  a b " the first solid character is at 2 and the last at 4, so 4 - 2 + 1 = 3 characters
  // stay and the inner blank survives.
  return text.substr(first, text.find_last_not_of(L" \t") - first + 1);
}

// The names of a multiple selection: each in double quotes, or one plain name.
std::vector<std::wstring> SplitNames(const std::wstring& text) {
  std::vector<std::wstring> names;
  // Without quotes the whole text is one name, so my file.txt is not cut at the blank.
  if (text.find(L'"') == std::wstring::npos) {
    if (!text.empty()) names.push_back(text);
    return names;
  }
  // For the text "a" "b" the first pair is found at 0 and 2, and the search from 3 meets the next
  // opening quote at 4. A quote without a partner ends the scan, and an empty pair adds nothing.
  for (size_t at = text.find(L'"'); at != std::wstring::npos;) {
    const size_t end = text.find(L'"', at + 1);
    if (end == std::wstring::npos) break;
    if (end > at + 1) names.push_back(text.substr(at + 1, end - at - 1));
    at = text.find(L'"', end + 1);
  }
  return names;
}

// The lines of a filter text ("label\0patterns\0...\0\0"), each with
// its patterns split at ';'.
std::vector<DesktopFileFilter> FilterLines(const wchar_t* filter) {
  std::vector<DesktopFileFilter> lines;
  for (const wchar_t* p = filter; p != nullptr && *p != 0;) {
    const wchar_t* patterns = p + std::wcslen(p) + 1;
    DesktopFileFilter line{p, {}};
    const std::wstring list = patterns;
    // For "*.htm;*.html", 12 characters long, end is 5 and then 12, so start goes 0, 6, 13 and the
    // loop stops. Blank pieces, as between two semicolons, are dropped.
    for (size_t start = 0; start <= list.size();) {
      size_t end = list.find(L';', start);
      if (end == std::wstring::npos) end = list.size();
      const std::wstring one = Trim(list.substr(start, end - start));
      if (!one.empty()) line.patterns.push_back(one);
      start = end + 1;
    }
    lines.push_back(std::move(line));
    // An empty pattern text is taken as the end of the list; stepping on from it could read past
    // the closing null.
    if (*patterns == 0) break;
    p = patterns + std::wcslen(patterns) + 1;
  }
  return lines;
}

std::wstring HomeFolder() {
  const char* home = std::getenv("HOME");
  return home != nullptr && *home != 0 ? win32_text::FromUtf8Lenient(home, std::strlen(home)) : std::wstring();
}

// The desktop folder the user set (XDG_DESKTOP_DIR in user-dirs.dirs),
// else ~/Desktop.
std::wstring DesktopFolder(const std::wstring& home) {
  std::string config;
  if (const char* c = std::getenv("XDG_CONFIG_HOME"); c != nullptr && *c == '/') config = c;
  else config = win32_text::ToUtf8(home) + "/.config";
  std::ifstream dirs(config + "/user-dirs.dirs");
  std::string line;
  while (std::getline(dirs, line)) {
    const size_t at = line.find("XDG_DESKTOP_DIR=\"");
    // Nothing but blanks may stand before the key, which rules out a line commented out with '#'.
    if (at == std::string::npos || line.find_first_not_of(" \t") != at) continue;
    // 17 is the length of the searched text with its opening quote, so value begins inside the
    // quotes.
    std::string value = line.substr(at + 17);
    const size_t close = value.find('"');
    if (close == std::string::npos) continue;
    value.resize(close);
    // The 5 characters of $HOME give way to the home folder: with /home/u, $HOME/Desk becomes
    // /home/u/Desk. A value that is still not absolute is passed over and reading goes on.
    if (value.rfind("$HOME", 0) == 0) value = win32_text::ToUtf8(home) + value.substr(5);
    if (!value.empty() && value[0] == '/') return win32_text::FromUtf8Lenient(value.data(), value.size());
  }
  return Join(home, L"Desktop");
}

// A field of the mount table, its octal escapes ("\040" for a blank) undone.
std::string MountField(const std::string& field) {
  std::string out;
  for (size_t i = 0; i < field.size(); ++i) {
    const auto octal = [&](size_t at) { return field[at] >= '0' && field[at] <= '7'; };
    // Needs three octal digits after the backslash, the first at most 3, so that the value fits
    // one byte (octal 377 is 255). Anything else is copied as it stands.
    if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] <= '3' && octal(i + 1) && octal(i + 2) && octal(i + 3)) {
      // "\040" gives 0 * 64 + 4 * 8 + 0 = 32, a blank. i then skips the three digits, and the
      // loop's own step moves past the last one.
      out += char((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
      i += 3;
    } else {
      out += field[i];
    }
  }
  return out;
}

// Where the volumes a user opens are mounted; pseudo file systems never are.
bool UserVolume(const std::string& folder, const std::string& type, const std::string& home) {
  static const std::set<std::string> kPseudo = {
      "proc",      "sysfs",    "devpts",  "devtmpfs",    "cgroup",      "cgroup2", "securityfs", "debugfs",
      "tracefs",   "pstore",   "bpf",     "autofs",      "mqueue",      "hugetlbfs", "fusectl",  "configfs",
      "binfmt_misc", "rpc_pipefs", "nsfs", "efivarfs", "fuse.gvfsd-fuse", "fuse.portal"};
  // The type is tested before the folder, so that a pseudo file system mounted below /media or the
  // home folder is refused as well.
  if (kPseudo.count(type) != 0) return false;
  for (const char* root : {"/media/", "/run/media/", "/mnt/"})
    if (folder.rfind(root, 0) == 0 && folder.size() > std::strlen(root)) return true;
  // Inside the home folder, unless hidden there.
  if (!home.empty() && folder.size() > home.size() + 1 && folder.rfind(home + "/", 0) == 0)
    return folder.find("/.", home.size()) == std::string::npos;
  return false;
}

}  // namespace

std::vector<FileDialogPlace> FileDialogPlaces(const char* mountTable) {
  std::vector<FileDialogPlace> places;
  const std::wstring home = HomeFolder();
  if (!home.empty() && IsFolder(home)) places.push_back({L"Home", home});
  const std::wstring desktop = DesktopFolder(home);
  if (!home.empty() && desktop != home && IsFolder(desktop)) places.push_back({L"Desktop", desktop});
  // Added without a test, so the list is not empty even when HOME is unset.
  places.push_back({L"File System", L"/"});
  std::ifstream table(mountTable != nullptr ? mountTable : "/proc/self/mounts");
  std::set<std::string> seen;
  std::string line;
  const std::string home8 = win32_text::ToUtf8(home);
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string device, folder, type;
    if (!(fields >> device >> folder >> type)) continue;
    // Undone after the line is split at blanks; the other way round, a folder with a blank in its
    // name would fall into two fields.
    folder = MountField(folder);
    // insert reports false for a folder already seen, so one that is mounted over again is listed
    // once.
    if (!UserVolume(folder, type, home8) || !seen.insert(folder).second) continue;
    const std::wstring path = win32_text::FromUtf8Lenient(folder.data(), folder.size());
    places.push_back({path.substr(path.rfind(L'/') + 1), path});
  }
  return places;
}

// Template id 0 is passed down because the template is built in memory later. m_ofn receives
// pointers into m_fileBuffer, m_filter and m_defExt, so those members must not be reassigned or
// resized while m_ofn is in use.
CFileDialog::CFileDialog(BOOL openFileDialog, const wchar_t* defExt, const wchar_t* fileName, DWORD flags,
                         const wchar_t* filter, CWnd* parent)
    : CDialog(0u, parent), m_bOpenFileDialog(openFileDialog) {
  m_defExt = defExt != nullptr ? defExt : L"";
  if (filter != nullptr) {
    // The class library's form separates with '|'.
    m_filter = filter;
    // With the null added below, "Text|*.txt|" becomes Text, *.txt and an empty string, each ended
    // by a null.
    std::replace(m_filter.begin(), m_filter.end(), L'|', L'\0');
    // Ends with an empty name whatever the caller's string: the list is
    // read up to it.
    m_filter.push_back(L'\0');
  }
  m_fileBuffer.assign((flags & OFN_ALLOWMULTISELECT) ? kMultipleBuffer : kSingleBuffer, L'\0');
  // One less than the buffer, whose zero fill then terminates a name that had to be cut short.
  if (fileName != nullptr) std::wcsncpy(m_fileBuffer.data(), fileName, m_fileBuffer.size() - 1);
  m_ofn.lpstrFile = m_fileBuffer.data();
  m_ofn.nMaxFile = DWORD(m_fileBuffer.size());
  m_ofn.lpstrFilter = m_filter.empty() ? nullptr : m_filter.c_str();
  m_ofn.lpstrDefExt = m_defExt.empty() ? nullptr : m_defExt.c_str();
  m_ofn.Flags = flags | OFN_EXPLORER;
  m_ofn.hwndOwner = parent != nullptr ? parent->m_hWnd : nullptr;
}

CFileDialog::~CFileDialog() = default;

void CFileDialog::BuildTemplate() {
  const bool multiple = (m_ofn.Flags & OFN_ALLOWMULTISELECT) != 0;
  m_title = m_ofn.lpstrTitle != nullptr ? m_ofn.lpstrTitle : (m_bOpenFileDialog ? L"Open" : L"Save As");
  m_template = DialogTemplate{
      DS_SETFONT | DS_MODALFRAME | DS_3DLOOK | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME,
      WS_EX_CONTROLPARENT, 0, 0, 284, 184, m_title.c_str(), L"MS Shell Dlg", 8,
      {
          {WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 0, 7, 7, 236, 10, IDC_FILE_FOLDER, WC_STATIC, L""},
          {WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 247, 4, 30, 13, IDC_FILE_UP, WC_BUTTON, L"&Up"},
          {WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT, 0, 7, 20,
           62, 118, IDC_FILE_PLACES, WC_LISTBOX, L""},
          {WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | LVS_LIST | LVS_SHOWSELALWAYS |
               (multiple ? 0u : LVS_SINGLESEL),
           0, 73, 20, 204, 118, IDC_FILE_LIST, WC_LISTVIEW, L""},
          {WS_CHILD | WS_VISIBLE | SS_LEFT, 0, 7, 146, 52, 10, 1090, WC_STATIC, L"File &name:"},
          {WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, 62, 144, 158, 12, IDC_FILE_NAME,
           WC_EDIT, L""},
          {WS_CHILD | WS_VISIBLE | SS_LEFT, 0, 7, 163, 52, 10, 1089, WC_STATIC, L"Files of &type:"},
          {WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0, 62, 161, 158, 100, IDC_FILE_TYPE,
           WC_COMBOBOX, L""},
          {WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 227, 143, 50, 14, IDOK, WC_BUTTON,
           m_bOpenFileDialog ? L"&Open" : L"&Save"},
          {WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 227, 160, 50, 14, IDCANCEL, WC_BUTTON, L"Cancel"},
      }};
  // The caller's controls stand below the dialog's own.
  if ((m_ofn.Flags & OFN_ENABLETEMPLATE) && m_ofn.lpTemplate != nullptr) {
    // The height before it grows is the shift for the caller's items: with 184, an item at y 10
    // lands at 194. Each item is copied, so the caller's own template is not changed.
    const short top = m_template.cy;
    for (DialogItemTemplate item : m_ofn.lpTemplate->items) {
      item.y = short(item.y + top);
      m_template.items.push_back(item);
    }
    m_template.cy = short(m_template.cy + m_ofn.lpTemplate->cy);
  }
  // GetTemplate prefers this pointer to a resource id, which is how CDialog::DoModal finds the
  // template. It points to a member, so it stays valid for as long as the dialog object.
  m_lpDialogTemplate = &m_template;
}

INT_PTR CFileDialog::DoModal() {
  m_lastError = 0;
  m_byDesktop = false;
  // The buffer holds the proposed name and later receives the answer, so neither chooser is opened
  // without one.
  if (m_ofn.lpstrFile == nullptr || m_ofn.nMaxFile == 0 || UnusableName(m_ofn.lpstrFile)) {
    m_lastError = FNERR_INVALIDFILENAME;
    return IDCANCEL;
  }
  // A negative value means that no desktop chooser could be used, and the built dialog follows; 0
  // is a cancel and 1 a choice, and both are final.
  if (const int chosen = RunDesktopChooser(); chosen >= 0) {
    m_byDesktop = true;
    return chosen != 0 ? IDOK : IDCANCEL;
  }
  BuildTemplate();
  const INT_PTR result = CDialog::DoModal();
  return result == IDOK ? IDOK : IDCANCEL;
}

// The start: the initial folder, else the folder of the proposed path,
// else the current folder; the name part goes to the name box.
void CFileDialog::StartFolderAndName(std::wstring& folder, std::wstring& name) const {
  name = m_ofn.lpstrFile;
  folder = m_ofn.lpstrInitialDir != nullptr ? m_ofn.lpstrInitialDir : L"";
  // For "/home/u/a.txt" the slash is at 7, so the folder is "/home/u" and the name a.txt. The name
  // loses its folder part even when an initial folder is set and wins.
  const size_t slash = name.rfind(L'/');
  if (slash != std::wstring::npos) {
    const std::wstring part = slash == 0 ? L"/" : name.substr(0, slash);
    if (folder.empty() && IsFolder(part)) folder = part;
    name = name.substr(slash + 1);
  }
  // An initial folder that does not exist leads straight here; the folder of the proposed path is
  // not tried in its place.
  if (folder.empty() || !IsFolder(folder)) {
    std::error_code error;
    folder = FromPath(fs::current_path(error));
  }
}

BOOL CFileDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  // Filters and places come before ChangeFolder, which lists files by the chosen filter and marks
  // the matching place.
  FillFilters();
  FillPlaces();
  std::wstring folder, proposed;
  StartFolderAndName(folder, proposed);
  ::SetDlgItemTextW(m_hWnd, IDC_FILE_NAME, proposed.c_str());
  ChangeFolder(folder);
  ::SetFocus(::GetDlgItem(m_hWnd, IDC_FILE_NAME));
  ::SendDlgItemMessageW(m_hWnd, IDC_FILE_NAME, EM_SETSEL, 0, -1);
  // The layout as opened, which sizing starts from.
  RECT window, client;
  ::GetWindowRect(m_hWnd, &window);
  ::GetClientRect(m_hWnd, &client);
  m_openedWindow = SIZE{window.right - window.left, window.bottom - window.top};
  m_openedClient = SIZE{client.right, client.bottom};
  m_openedControls.clear();
  // Walks the direct children, the caller's controls included, and turns each rectangle from
  // screen to client coordinates, which SetWindowPos expects in FollowSize.
  for (HWND c = ::GetWindow(m_hWnd, GW_CHILD); c != nullptr; c = ::GetWindow(c, GW_HWNDNEXT)) {
    RECT r;
    ::GetWindowRect(c, &r);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&r), 2);
    m_openedControls.emplace_back(c, r);
  }
  // FALSE tells the dialog manager that the focus has been set here and must not be moved.
  return FALSE;
}

LRESULT CFileDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // No limit is set until OnInitDialog has measured the window; from then on it cannot be dragged
  // smaller than it opened.
  if (message == WM_GETMINMAXINFO && m_openedWindow.cx > 0) {
    auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
    limits->ptMinTrackSize = POINT{m_openedWindow.cx, m_openedWindow.cy};
  }
  const LRESULT result = CDialog::WindowProc(message, wParam, lParam);
  if (message == WM_SIZE && wParam != SIZE_MINIMIZED) FollowSize();
  return result;
}

void CFileDialog::FollowSize() {
  // WM_SIZE can arrive before OnInitDialog has recorded the controls.
  if (m_hWnd == nullptr || m_openedControls.empty()) return;
  RECT client;
  ::GetClientRect(m_hWnd, &client);
  // Growth is measured from the opened size and not from the last one, so repeated sizing adds up
  // no drift. Opened 400 wide and now 460 gives dw 60; a narrower client gives 0.
  const int dw = std::max(0, int(client.right - m_openedClient.cx));
  const int dh = std::max(0, int(client.bottom - m_openedClient.cy));
  for (const auto& [control, opened] : m_openedControls) {
    if (!::IsWindow(control)) continue;
    RECT r = opened;
    switch (::GetDlgCtrlID(control)) {
      case IDC_FILE_FOLDER: r.right += dw; break;
      case IDC_FILE_UP: OffsetRect(&r, dw, 0); break;
      case IDC_FILE_PLACES: r.bottom += dh; break;
      case IDC_FILE_LIST: r.right += dw, r.bottom += dh; break;
      case IDC_FILE_NAME:
      case IDC_FILE_TYPE: OffsetRect(&r, 0, dh), r.right += dw; break;
      case IDOK:
      case IDCANCEL: OffsetRect(&r, dw, dh); break;
      default: OffsetRect(&r, 0, dh); break;  // the labels and the caller's controls below
    }
    ::SetWindowPos(control, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CFileDialog::FillPlaces() {
  m_places = FileDialogPlaces();
  HWND list = ::GetDlgItem(m_hWnd, IDC_FILE_PLACES);
  ::SendMessageW(list, LB_RESETCONTENT, 0, 0);
  // Added in the order of m_places to a list box without a sort style, so that an item's index is
  // also its index in m_places.
  for (const FileDialogPlace& place : m_places) ::SendMessageW(list, LB_ADDSTRING, 0, LPARAM(place.name.c_str()));
}

void CFileDialog::FillFilters() {
  HWND combo = ::GetDlgItem(m_hWnd, IDC_FILE_TYPE);
  ::SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  int count = 0;
  for (const wchar_t* p = m_ofn.lpstrFilter; p != nullptr && *p != 0;) {
    const wchar_t* patterns = p + std::wcslen(p) + 1;
    ::SendMessageW(combo, CB_ADDSTRING, 0, LPARAM(p));
    ++count;
    if (*patterns == 0) break;
    p = patterns + std::wcslen(patterns) + 1;
  }
  // nFilterIndex counts from 1. With 3 lines, 2 selects item 1, while 0 or 7 falls back to item 0.
  // The corrected value is stored again below, where Patterns reads it.
  const int selected = m_ofn.nFilterIndex >= 1 && int(m_ofn.nFilterIndex) <= count ? int(m_ofn.nFilterIndex) - 1 : 0;
  ::SendMessageW(combo, CB_SETCURSEL, WPARAM(count > 0 ? selected : -1), 0);
  FitFilterList(combo);
  m_ofn.nFilterIndex = count > 0 ? DWORD(selected + 1) : 0;
}

// The open type list shows every type whole: as wide as its widest name
// and as tall as its names (the list keeps inside the screen by itself).
void CFileDialog::FitFilterList(HWND combo) {
  const int count = int(::SendMessageW(combo, CB_GETCOUNT, 0, 0));
  if (count <= 0) return;
  HDC dc = ::GetDC(combo);
  HGDIOBJ old = ::SelectObject(dc, HGDIOBJ(::SendMessageW(combo, WM_GETFONT, 0, 0)));
  int widest = 0;
  for (int i = 0; i < count; ++i) {
    std::wstring name(size_t(std::max<LRESULT>(0, ::SendMessageW(combo, CB_GETLBTEXTLEN, WPARAM(i), 0))) + 1, L'\0');
    name.resize(size_t(std::max<LRESULT>(0, ::SendMessageW(combo, CB_GETLBTEXT, WPARAM(i), LPARAM(name.data())))));
    SIZE extent{0, 0};
    ::GetTextExtentPoint32W(dc, name.c_str(), int(name.size()), &extent);
    widest = std::max<int>(widest, extent.cx);
  }
  ::SelectObject(dc, old);
  ::ReleaseDC(combo, dc);
  RECT box;
  ::GetWindowRect(combo, &box);
  const RECT work = ScreenWorkArea();
  ::SendMessageW(combo, CB_SETDROPPEDWIDTH, WPARAM(std::min<int>(widest + 8, work.right - work.left)), 0);
  RECT dropped{0, 0, 0, 0};
  ::SendMessageW(combo, CB_GETDROPPEDCONTROLRECT, 0, LPARAM(&dropped));
  const int item = int(::SendMessageW(combo, CB_GETITEMHEIGHT, 0, 0));
  // The closed box, one row for each name and 2 more: a box of 24 with 5 rows of 16 gives 24 + 80
  // + 2 = 106. It is applied only when larger than the present dropped height, so the list does
  // not shrink.
  const int height = int(box.bottom - box.top) + count * std::max(1, item) + 2;
  if (height > dropped.bottom - dropped.top)
    ::SetWindowPos(combo, nullptr, 0, 0, box.right - box.left, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

std::vector<std::wstring> CFileDialog::Patterns() const {
  std::vector<std::wstring> out;
  DWORD line = 1;
  for (const wchar_t* p = m_ofn.lpstrFilter; p != nullptr && *p != 0; ++line) {
    const wchar_t* patterns = p + std::wcslen(p) + 1;
    if (line == m_ofn.nFilterIndex) {
      std::wstring list = patterns;
      for (size_t start = 0; start <= list.size();) {
        size_t end = list.find(L';', start);
        if (end == std::wstring::npos) end = list.size();
        const std::wstring one = Trim(list.substr(start, end - start));
        if (!one.empty()) out.push_back(one);
        start = end + 1;
      }
      return out;
    }
    if (*patterns == 0) break;
    p = patterns + std::wcslen(patterns) + 1;
  }
  // Reached as well when nFilterIndex is 0 or past the last line.
  out.push_back(L"*.*");  // no filter: every file
  return out;
}

BOOL CFileDialog::ChangeFolder(const std::wstring& folder) {
  // A refused folder leaves the present one and its list untouched.
  if (!IsFolder(folder)) return FALSE;
  std::error_code error;
  // The user opened it: a link in the path is followed here, once.
  const fs::path canonical = fs::weakly_canonical(ToPath(folder), error);
  m_folder = error ? folder : FromPath(canonical);
  if (m_hWnd != nullptr) {
    ::SetDlgItemTextW(m_hWnd, IDC_FILE_FOLDER, m_folder.c_str());
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_FILE_UP), m_folder != L"/");
    // The place shown, when the folder is one.
    int shown = -1;
    for (size_t i = 0; i < m_places.size(); ++i)
      if (m_places[i].path == m_folder) shown = int(i);
    ::SendDlgItemMessageW(m_hWnd, IDC_FILE_PLACES, LB_SETCURSEL, WPARAM(shown), 0);
    FillList();
  }
  // Called last, so that code reacting to the change finds m_folder and the list already up to
  // date.
  OnFolderChange();
  return TRUE;
}

void CFileDialog::FillList() {
  m_entries.clear();
  std::vector<Entry> folders, files;
  if (m_folder != L"/") folders.push_back({L"..", true, false});
  const std::vector<std::wstring> patterns = Patterns();
  std::error_code error;
  // The error_code forms report failure without throwing: a folder that cannot be read adds no
  // entries, and a failure midway keeps those read so far.
  for (fs::directory_iterator it(ToPath(m_folder), fs::directory_options::skip_permission_denied, error), end;
       !error && it != end; it.increment(error)) {
    const std::wstring name = FromPath(it->path().filename());
    if (name.empty() || name[0] == L'.') continue;
    // The entry's own kind: a link is never looked through while listing.
    std::error_code kindError;
    // The link itself is examined, so a link to a folder lands among the files and must match a
    // pattern to be shown. OpenEntry later follows it with IsFolder and opens it as a folder.
    const fs::file_status own = it->symlink_status(kindError);
    if (kindError) continue;
    if (fs::is_directory(own)) {
      folders.push_back({name, true, false});
      continue;
    }
    const bool link = fs::is_symlink(own);
    if (std::any_of(patterns.begin(), patterns.end(), [&](const std::wstring& p) { return Matches(p, name); }))
      files.push_back({name, false, link});
  }
  const auto byName = [](const Entry& a, const Entry& b) {
    const std::wstring la = Lower(a.name), lb = Lower(b.name);
    return la != lb ? la < lb : a.name < b.name;
  };
  // The ".." entry, present except in the root, is kept out of the sort so that it stays first.
  std::sort(folders.begin() + (m_folder != L"/" ? 1 : 0), folders.end(), byName);
  std::sort(files.begin(), files.end(), byName);
  m_entries = std::move(folders);
  m_entries.insert(m_entries.end(), files.begin(), files.end());

  HWND list = GetFileList();
  ::SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
  for (size_t i = 0; i < m_entries.size(); ++i) {
    std::wstring label = m_entries[i].folder && m_entries[i].name != L".." ? m_entries[i].name + L"/" : m_entries[i].name;
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = int(i);
    item.pszText = label.data();
    // The index into m_entries, which GetItemPath and SelectionToName read back instead of relying
    // on the item's position.
    item.lParam = LPARAM(i);
    ::SendMessageW(list, LVM_INSERTITEMW, 0, LPARAM(&item));
  }
  if (m_ofn.Flags & OFN_ENABLEINCLUDENOTIFY) {
    for (size_t i = 0; i < m_entries.size(); ++i) {
      if (m_entries[i].folder) continue;
      // May live on the stack, because SendMessageW returns after the handler has finished. The
      // list is filled by now, so a handler can already pass the index to GetItemPath.
      OFNOTIFYEXW note{{m_hWnd, 0, CDN_INCLUDEITEM}, &m_ofn, nullptr, int(i)};
      ::SendMessageW(m_hWnd, WM_NOTIFY, 0, LPARAM(&note));
    }
  }
}

std::wstring CFileDialog::GetItemPath(int item) const {
  HWND list = GetFileList();
  LVITEMW query{};
  query.mask = LVIF_PARAM;
  query.iItem = item;
  if (list == nullptr || !::SendMessageW(list, LVM_GETITEMW, 0, LPARAM(&query))) return std::wstring();
  const size_t index = size_t(query.lParam);
  if (index >= m_entries.size()) return std::wstring();
  if (m_entries[index].name == L"..") return FromPath(ToPath(m_folder).parent_path());
  return Join(m_folder, m_entries[index].name);
}

void CFileDialog::OpenEntry(int item) {
  const std::wstring path = GetItemPath(item);
  if (path.empty()) return;
  // Asks the path and not the entry's folder flag, so that a link to a folder opens too. The name
  // box is emptied first, so that a name from the former folder is not carried into the new one.
  if (IsFolder(path)) {
    ::SetDlgItemTextW(m_hWnd, IDC_FILE_NAME, L"");
    ChangeFolder(path);
    return;
  }
  SelectionToName();
  OnOK();
}

void CFileDialog::SelectionToName() {
  HWND list = GetFileList();
  std::vector<std::wstring> names;
  for (int i = int(::SendMessageW(list, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED)); i >= 0;
       i = int(::SendMessageW(list, LVM_GETNEXTITEM, WPARAM(i), LVNI_SELECTED))) {
    LVITEMW query{};
    query.mask = LVIF_PARAM;
    query.iItem = i;
    ::SendMessageW(list, LVM_GETITEMW, 0, LPARAM(&query));
    const size_t index = size_t(query.lParam);
    if (index < m_entries.size() && !m_entries[index].folder) names.push_back(m_entries[index].name);
  }
  // With nothing but folders selected, the name already typed stays.
  if (names.empty()) return;
  std::wstring text;
  if (names.size() == 1) {
    text = names[0];
  } else {
    // Writes the form that SplitNames takes apart: a.txt and b.txt become "a.txt" "b.txt".
    for (const std::wstring& name : names) text += (text.empty() ? L"\"" : L" \"") + name + L"\"";
  }
  ::SetDlgItemTextW(m_hWnd, IDC_FILE_NAME, text.c_str());
}

bool CFileDialog::StoreNames(const std::vector<std::wstring>& names) {
  std::vector<wchar_t> out;
  const auto put = [&out](const std::wstring& text) {
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(L'\0');
  };
  // One name is stored as a full path; several are stored as the folder followed by the names,
  // each ended by a null. One more null closes the list, and GetNextPathName tells the two forms
  // apart by what follows the first string.
  if (names.size() == 1) {
    put(Join(m_folder, names[0]));
  } else {
    put(m_folder);
    for (const std::wstring& name : names) put(name);
  }
  out.push_back(L'\0');
  // Checked before copying, so the buffer keeps its old content on failure. Folder /d with the
  // names a and b needs 3 + 2 + 2 + 1 = 8 characters.
  if (out.size() > m_ofn.nMaxFile) return false;
  std::copy(out.begin(), out.end(), m_ofn.lpstrFile);
  return true;
}

void CFileDialog::OnOK() {
  const std::wstring text = Trim(TextOf(::GetDlgItem(m_hWnd, IDC_FILE_NAME)));
  if (text.empty()) {
    // OK on a selected folder opens it.
    HWND list = GetFileList();
    const int item = int(::SendMessageW(list, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED));
    if (item >= 0 && IsFolder(GetItemPath(item))) OpenEntry(item);
    return;
  }
  std::vector<std::wstring> names =
      (m_ofn.Flags & OFN_ALLOWMULTISELECT) ? SplitNames(text) : std::vector<std::wstring>{text};
  if (names.empty()) return;
  if (names.size() == 1) {
    // A folder typed (or "..") is opened.
    const std::wstring path = names[0] == L".." ? FromPath(ToPath(m_folder).parent_path()) : Join(m_folder, names[0]);
    if (IsFolder(path)) {
      ::SetDlgItemTextW(m_hWnd, IDC_FILE_NAME, L"");
      ChangeFolder(path);
      return;
    }
  }
  // Taken by reference, because an added extension must be in the names that StoreNames writes. A
  // return inside the loop leaves the dialog open for a correction.
  for (std::wstring& name : names) {
    const size_t slash = name.rfind(L'/');
    const std::wstring base = slash == std::wstring::npos ? name : name.substr(slash + 1);
    // Just the last part of the path is searched for a dot, so one in a folder name does not
    // count. With txt as the default, report becomes report.txt and v1.2 stays as it is.
    if (base.find(L'.') == std::wstring::npos && !m_defExt.empty()) name += L"." + m_defExt;
    const std::wstring path = Join(m_folder, name);
    // A slash at 0 is kept, so the folder of "/a.txt" is "/", while "/home/a.txt" gives "/home".
    const std::wstring folder = path.substr(0, path.rfind(L'/') == 0 ? 1 : path.rfind(L'/'));
    if ((m_ofn.Flags & (OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST)) && !IsFolder(folder)) {
      ::MessageBoxW(m_hWnd, (path + L"\nPath does not exist.").c_str(), m_title.c_str(), MB_OK | MB_ICONWARNING);
      return;
    }
    if ((m_ofn.Flags & OFN_FILEMUSTEXIST) && !Exists(path)) {
      ::MessageBoxW(m_hWnd, (path + L"\nFile not found.").c_str(), m_title.c_str(), MB_OK | MB_ICONWARNING);
      return;
    }
    // Asked just when saving. No is the default button, and an answer other than Yes returns to
    // the dialog.
    if (!m_bOpenFileDialog && (m_ofn.Flags & OFN_OVERWRITEPROMPT) && Exists(path) &&
        ::MessageBoxW(m_hWnd, (path + L" already exists.\nDo you want to replace it?").c_str(), m_title.c_str(),
                      MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES)
      return;
  }
  if (!StoreNames(names)) {
    ::MessageBoxW(m_hWnd, L"Too many files are selected.", m_title.c_str(), MB_OK | MB_ICONWARNING);
    return;
  }
  // Runs after StoreNames, so that the check can read the choice through GetPathName. A nonzero
  // answer refuses it and keeps the dialog open.
  if (OnFileNameOK()) return;
  EndDialog(IDOK);
}

void CFileDialog::OnCancel() { EndDialog(IDCANCEL); }

BOOL CFileDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (LOWORD(wParam) == IDC_FILE_UP && HIWORD(wParam) == BN_CLICKED) {
    if (m_folder != L"/") ChangeFolder(FromPath(ToPath(m_folder).parent_path()));
    return TRUE;
  }
  if (LOWORD(wParam) == IDC_FILE_PLACES && HIWORD(wParam) == LBN_SELCHANGE) {
    const int place = int(::SendDlgItemMessageW(m_hWnd, IDC_FILE_PLACES, LB_GETCURSEL, 0, 0));
    if (place >= 0 && size_t(place) < m_places.size()) ChangeFolder(m_places[size_t(place)].path);
    return TRUE;
  }
  if (LOWORD(wParam) == IDC_FILE_TYPE && HIWORD(wParam) == CBN_SELCHANGE) {
    const int selected = int(::SendDlgItemMessageW(m_hWnd, IDC_FILE_TYPE, CB_GETCURSEL, 0, 0));
    // Set before OnTypeChange and FillList run, since FillList picks its patterns by this index.
    m_ofn.nFilterIndex = selected >= 0 ? DWORD(selected + 1) : 0;
    OnTypeChange();
    FillList();
    return TRUE;
  }
  return CDialog::OnCommand(wParam, lParam);
}

BOOL CFileDialog::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  const auto* header = reinterpret_cast<const NMHDR*>(lParam);
  if (header != nullptr && header->idFrom == UINT_PTR(IDC_FILE_LIST)) {
    if (header->code == UINT(NM_DBLCLK) || header->code == UINT(LVN_ITEMACTIVATE)) {
      const auto* activate = reinterpret_cast<const NMITEMACTIVATE*>(lParam);
      int item = activate->iItem;
      if (item < 0) item = int(::SendMessageW(GetFileList(), LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED));
      if (item >= 0) OpenEntry(item);
      *result = 0;
      return TRUE;
    }
    if (header->code == UINT(LVN_ITEMCHANGED)) {
      const auto* change = reinterpret_cast<const NMLISTVIEW*>(lParam);
      // Losing a selection leaves the name box as it is. The notification still goes on to CDialog
      // below.
      if ((change->uNewState & LVIS_SELECTED) != 0) SelectionToName();
    }
  }
  return CDialog::OnNotify(wParam, lParam, result);
}

POSITION CFileDialog::GetStartPosition() const {
  // The position is a pointer into the buffer itself, so it loses its meaning once the buffer is
  // written again.
  return m_ofn.lpstrFile != nullptr && m_ofn.lpstrFile[0] != 0 ? reinterpret_cast<POSITION>(m_ofn.lpstrFile) : nullptr;
}

std::wstring CFileDialog::GetNextPathName(POSITION& pos) const {
  const wchar_t* at = reinterpret_cast<const wchar_t*>(pos);
  const wchar_t* buffer = m_ofn.lpstrFile;
  if (at == nullptr || buffer == nullptr) {
    pos = nullptr;
    return std::wstring();
  }
  // An empty string after the first one means a single path, so the buffer must end with two
  // nulls, as StoreNames leaves it.
  const wchar_t* second = buffer + std::wcslen(buffer) + 1;
  if (*second == 0) {
    // One full path.
    pos = nullptr;
    return buffer;
  }
  // The folder, then the names.
  if (at == buffer) at = second;
  const std::wstring name = at;
  const wchar_t* next = at + name.size() + 1;
  pos = *next != 0 ? reinterpret_cast<POSITION>(const_cast<wchar_t*>(next)) : nullptr;
  return Join(buffer, name);
}

std::wstring CFileDialog::GetPathName() const {
  POSITION pos = GetStartPosition();
  return GetNextPathName(pos);
}

std::wstring CFileDialog::GetFileName() const {
  const std::wstring path = GetPathName();
  const size_t slash = path.rfind(L'/');
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

std::wstring CFileDialog::GetFileExt() const {
  const std::wstring name = GetFileName();
  // Searched in the file name, so a dot in a folder does not count; a.tar.gz gives gz.
  const size_t dot = name.rfind(L'.');
  return dot == std::wstring::npos ? std::wstring() : name.substr(dot + 1);
}

std::wstring CFileDialog::GetNameText() const {
  // While a desktop answer is checked, or without a window, the name is kept in m_desktopName, so
  // OnFileNameOK can use the same calls with either chooser.
  if (m_checkingDesktop || m_hWnd == nullptr) return m_desktopName;
  return TextOf(::GetDlgItem(m_hWnd, IDC_FILE_NAME));
}

void CFileDialog::SetNameText(const std::wstring& text) {
  if (m_checkingDesktop || m_hWnd == nullptr) m_desktopName = text;
  else ::SetDlgItemTextW(m_hWnd, IDC_FILE_NAME, text.c_str());
}

void CFileDialog::AcceptNameText() {
  // RunDesktopChooser looks at this flag when OnFileNameOK returns. In the built dialog OK is
  // posted and not sent, so it runs after the present handler has finished.
  if (m_checkingDesktop || m_hWnd == nullptr) m_acceptAgain = true;
  else ::PostMessageW(m_hWnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), LPARAM(::GetDlgItem(m_hWnd, IDOK)));
}

// The desktop's chooser asked with the dialog's filters, folder and name.
// Its answer is checked as OK checks a typed name: OnFileNameOK may
// complete the name, then take it at once (asking before it replaces a
// file) or show the chooser again with it.
int CFileDialog::RunDesktopChooser() {
  if (!IsDisplayOpen()) return -1;
  DesktopFileRequest request;
  request.save = !m_bOpenFileDialog;
  request.multiple = (m_ofn.Flags & OFN_ALLOWMULTISELECT) != 0;
  request.owner = m_ofn.hwndOwner != nullptr ? m_ofn.hwndOwner : (m_pParentWnd != nullptr ? m_pParentWnd->m_hWnd : nullptr);
  m_title = m_ofn.lpstrTitle != nullptr ? m_ofn.lpstrTitle : (m_bOpenFileDialog ? L"Open" : L"Save As");
  request.title = m_title;
  request.filters = FilterLines(m_ofn.lpstrFilter);
  const size_t lines = request.filters.size();
  // Zero-based here and one-based in m_ofn; -1 says that there are no filters.
  request.currentFilter = lines == 0 ? -1 : (m_ofn.nFilterIndex >= 1 && m_ofn.nFilterIndex <= lines ? int(m_ofn.nFilterIndex) - 1 : 0);
  StartFolderAndName(request.folder, request.name);
  if (!request.save) request.name.clear();
  for (;;) {
    DesktopFileAnswer answer;
    const DesktopChooserResult result = AskDesktopFileChooser(request, answer);
    if (result == DesktopChooserResult::kUnavailable) return -1;
    if (result == DesktopChooserResult::kCancelled) return 0;
    if (answer.filter >= 0) m_ofn.nFilterIndex = DWORD(answer.filter + 1);
    else if (lines > 0) m_ofn.nFilterIndex = DWORD(request.currentFilter + 1);
    // An answer that is neither unavailable nor cancelled must carry at least one path, since
    // front needs a non-empty list.
    const std::wstring& first = answer.paths.front();
    const size_t slash = first.rfind(L'/');
    m_folder = slash == std::wstring::npos ? request.folder : (slash == 0 ? L"/" : first.substr(0, slash));
    // Names in the first file's folder; a file chosen elsewhere (the
    // chooser's recent files) keeps its whole path.
    std::vector<std::wstring> names;
    for (const std::wstring& path : answer.paths) {
      const size_t cut = path.rfind(L'/');
      // With /d/a and /e/b chosen, m_folder is /d and the names are a and /e/b; Join later leaves
      // the absolute one alone.
      const bool here = cut != std::wstring::npos && path.substr(0, cut == 0 ? 1 : cut) == m_folder;
      std::wstring name = here ? path.substr(cut + 1) : path;
      // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole name is searched
      // for a dot.
      if (name.substr(name.rfind(L'/') + 1).find(L'.') == std::wstring::npos && !m_defExt.empty())
        name += L"." + m_defExt;
      names.push_back(name);
    }
    bool missing = false;
    for (const std::wstring& name : names)
      if ((m_ofn.Flags & OFN_FILEMUSTEXIST) && !Exists(Join(m_folder, name))) {
        ::MessageBoxW(request.owner, (Join(m_folder, name) + L"\nFile not found.").c_str(), m_title.c_str(),
                      MB_OK | MB_ICONWARNING);
        missing = true;
        break;
      }
    const bool stored = !missing && StoreNames(names);
    if (!missing && !stored)
      ::MessageBoxW(request.owner, L"Too many files are selected.", m_title.c_str(), MB_OK | MB_ICONWARNING);
    if (stored) {
      // While this is set, GetNameText, SetNameText and AcceptNameText work on m_desktopName and
      // m_acceptAgain. It must be cleared before the chooser is shown again.
      m_checkingDesktop = true;
      m_acceptAgain = false;
      // Several names have no single text to complete, so it starts empty, and the step below is
      // skipped unless OnFileNameOK sets one.
      m_desktopName = names.size() == 1 ? names[0] : std::wstring();
      bool refused = OnFileNameOK() != FALSE;
      if (refused && m_acceptAgain && !m_desktopName.empty()) {
        // The completed name is taken as if OK were pressed on it.
        const std::wstring path = Join(m_folder, m_desktopName);
        const bool replace = m_bOpenFileDialog || !(m_ofn.Flags & OFN_OVERWRITEPROMPT) || !Exists(path) ||
                             ::MessageBoxW(request.owner, (path + L" already exists.\nDo you want to replace it?").c_str(),
                                           m_title.c_str(), MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) == IDYES;
        m_acceptAgain = false;
        // Stored again so that the second OnFileNameOK sees the completed name. This happens at
        // most once for an answer; a further refusal shows the chooser again.
        if (replace && StoreNames({m_desktopName})) refused = OnFileNameOK() != FALSE;
      }
      m_checkingDesktop = false;
      if (!refused) return 1;
    }
    // Shown again where the user was, with the name as it now stands.
    request.folder = m_folder;
    if (request.save && !m_desktopName.empty()) request.name = m_desktopName;
    if (lines > 0) request.currentFilter = int(m_ofn.nFilterIndex) - 1;
  }
}
