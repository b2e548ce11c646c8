/*
 * Asks the user for file names, through either an installed answer callback or a customised system
 * file dialog. RunDialog picks between the two, and the file layer reaches it through a hook
 * installed at start-up. CCustomFileDialog builds its filter from the registered file types, and
 * one-based line numbers tie the selected filter to a file class. The dialog is run through
 * fileRunFileDialog rather than by a bare DoModal, because switching the common-types box, or a
 * name the dialog cannot open with, ends one DoModal and calls for another.
 */
#include "qorltools/controls/file_dialogs.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "platform/win32/common_controls.h"
#include "platform/win32/display.h"
#include "platform/win32/unicode_units.h"
#include "qorltools/files/file_name_spec.h"
#include "qorltools/files/file_registry.h"
#include "qorltools/files/file_system.h"
#include "qorltools/files/file_system_ops.h"
#include "qorltools/resources/framework_resources.h"
#include "qorltools/services/app_profile.h"

namespace {

// These two have to agree with FILEDLG_OPEN and FILEDLG_SAVE, because RunOnDisplay passes them on
// to CCustomFileDialog, which tests those names.
constexpr unsigned int kOpenBit = 0x1;
constexpr unsigned int kSaveBit = 0x2;

std::mutex g_answerLock;
FileDialogAnswer g_answer = nullptr;
void* g_answerUser = nullptr;

bool RunOnDisplay(CWnd* parent, CFileNameSpec& name, unsigned int flags, unsigned int classFilter,
                  unsigned long dialogFlags, const CXTString<wchar_t>& title);

bool RunDialog(CWnd* parent, bool saving, CFileNameSpec& name, unsigned int kinds, unsigned int classFilter,
               const CXTString<wchar_t>& title = CXTString<wchar_t>()) {
  FileDialogAnswer answer;
  void* user;
  {
    // Callback and user pointer are copied under one lock, so they always belong together. The
    // lock is released before the callback runs, which lets the callback call fileSetDialogAnswer
    // without blocking on a mutex that is not recursive.
    std::lock_guard<std::mutex> lock(g_answerLock);
    answer = g_answer;
    user = g_answerUser;
  }
  if (answer == nullptr)
    return RunOnDisplay(parent, name, kinds | (saving ? kSaveBit : kOpenBit), classFilter,
                        saving ? OFN_OVERWRITEPROMPT : OFN_FILEMUSTEXIST, title);
  // The callback works on a copy, so a refusal leaves the caller's name as it was.
  CFileNameSpec chosen = name;
  if (!answer(saving, chosen, kinds | (saving ? kSaveBit : kOpenBit), classFilter, user)) return false;
  name = chosen;
  return true;
}

}  // namespace

// A null answer brings the system dialog back. The user pointer is only stored and handed on, so
// its owner has to keep it alive while the callback is installed.
void fileSetDialogAnswer(FileDialogAnswer answer, void* user) {
  std::lock_guard<std::mutex> lock(g_answerLock);
  g_answer = answer;
  g_answerUser = user;
}

bool fileOpenFile(CWnd* parent, CFileNameSpec& name, unsigned int kinds, unsigned int classFilter) {
  return RunDialog(parent, false, name, kinds, classFilter);
}

bool fileOpenFile(CWnd* parent, CFileNameSpec& name, unsigned int kinds, unsigned int classFilter,
                  const CXTString<wchar_t>& title) {
  return RunDialog(parent, false, name, kinds, classFilter, title);
}

bool fileSaveFile(CWnd* parent, CFileNameSpec& name, unsigned int kinds, unsigned int classFilter, bool) {
  return RunDialog(parent, true, name, kinds, classFilter);
}

namespace {

// The controls run the dialogs that the file layer asks for.
bool RunFileDialog(bool saving, CWnd* parent, CFileNameSpec& name, unsigned int kinds, unsigned int classFilter,
                   bool flag) {
  return saving ? fileSaveFile(parent, name, kinds, classFilter, flag) : fileOpenFile(parent, name, kinds, classFilter);
}

// The initialiser runs with the other static objects, so the hook is in place without an explicit
// call. The constant exists only to make it run.
const bool g_dialogHookInstalled = [] {
  fileSetDialogHook(&RunFileDialog);
  return true;
}();

}  // namespace

// ---- The open and save dialog over the file-type registry ----

namespace {

// GetFilters compares all the masked bits, not just one. A type is offered for loading only if its
// bits under kLoadBits equal FILEDLG_OPEN exactly, and for saving only if those under kSaveBits
// equal FILEDLG_SAVE. kKindMask leaves out the low 12 bits and keeps the kinds.
constexpr unsigned int kLoadBits = 0x5, kSaveBits = 0xA, kCommonBit = 0x10, kKindMask = ~0xFFFu;
constexpr size_t kNameLimit = 260;
constexpr unsigned kAllTypesText = 5151, kAllFilesText = 5149, kMultipleTitle = 5287;
constexpr const wchar_t* kSettings = L"settings";
constexpr const wchar_t* kCommonOnlyKey = L"fileselector";

// Without a profile the fallback is the answer, and WriteProfileInt drops the value. File classes
// pass through int and come back unchanged.
unsigned int ProfileInt(const wchar_t* key, unsigned int fallback) {
  CApplicationProfile* profile = GetApplicationProfile();
  return profile != nullptr ? profile->GetProfileInt(kSettings, key, int(fallback)) : fallback;
}

void WriteProfileInt(const wchar_t* key, unsigned int value) {
  if (CApplicationProfile* profile = GetApplicationProfile()) profile->WriteProfileInt(kSettings, key, int(value));
}

// Lookups of typed and listed names in m_extensionLines use this form, so "A.JPG" is found under
// ".jpg".
CXTString<wchar_t> LowerExtension(const CXTString<wchar_t>& path) {
  CXTString<wchar_t> extension = fileGetExtension(path);
  extension.MakeLower();
  return extension;
}

}  // namespace

const unsigned int WM_CUSTOMFILE_REGISTER_MSG = RegisterWindowMessageW(L"CustomFileRegisterMsg");

IMPLEMENT_DYNAMIC(CCustomFileDialog, CFileDialog)

const wchar_t* fileLastTypeKey(unsigned int flags) {
  // The first matching kind wins when several bits are set. fileLastTypeDefault tests them in the
  // same order, so key and fallback belong to the same kind.
  if (flags & FILEDLG_IMAGE) return L"last2dext";
  if (flags & FILEDLG_3D) return L"last3dext";
  if (flags & FILEDLG_VIDEO) return L"lastvideoext";
  return L"lastext";
}

unsigned int fileLastTypeDefault(unsigned int flags) {
  if (flags & FILEDLG_IMAGE) return FCC("JPEG");
  if (flags & FILEDLG_3D) return FCC("3DST");
  if (flags & FILEDLG_VIDEO) return FCC("AVI ");
  return FCC("JPEG");
}

CCustomFileDialog::CCustomFileDialog(CWnd* parent, unsigned int flags, unsigned int classFilter,
                                     const wchar_t* defaultExtension, const wchar_t* fileName,
                                     unsigned long dialogFlags)
    : CFileDialog((flags & FILEDLG_OPEN) != 0, defaultExtension, nullptr,
                  DWORD(dialogFlags | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_EXPLORER | OFN_LONGNAMES |
                        OFN_ENABLESIZING),
                  nullptr, parent) {
  if (flags & FILEDLG_IMAGE) {
    // Read before Init, because the filter lines built there depend on it.
    m_commonOnly = ProfileInt(kCommonOnlyKey, 1) != 0 ? 1 : 0;
    m_ofn.Flags |= OFN_ENABLETEMPLATE;
    // The template adds the check box that OnInitDialog sets and OnHideRareExt reads. It is
    // attached for images only.
    m_ofn.lpTemplate = FindDialogResource(xFrameworkResources(), MAKEINTRESOURCEW(WORD(IDD_FILE_OPTIONS)));
  }
  if (m_ofn.Flags & OFN_ALLOWMULTISELECT) {
    m_title = xLoadString(kMultipleTitle);
    // The structure keeps only the pointer, so the text has to live in a member.
    m_ofn.lpstrTitle = m_title;
  }
  // Asks for CDN_INCLUDEITEM notifications, which OnNotify uses as the sign that the file list is
  // being filled.
  m_ofn.Flags |= OFN_ENABLEINCLUDENOTIFY;
  m_chosenClass = 0;
  Init(fileName, flags, classFilter);
}

CCustomFileDialog::~CCustomFileDialog() = default;

void CCustomFileDialog::Init(const wchar_t* fileName, unsigned int flags, unsigned int classFilter) {
  m_notShown = 1;
  m_restart = 0;
  m_classFilter = classFilter;
  m_kindFlags = flags;
  m_isOpen = (flags & FILEDLG_OPEN) != 0 ? 1 : 0;
  // Has to come before the name is completed: GetCurrentFormatClass needs the filter lines and the
  // selected index.
  InitFilters();
  CXTString<wchar_t> name(fileName != nullptr ? fileName : L"");
  if (!m_isOpen && !name.IsEmpty()) {
    const int dot = name.ReverseFind(L'.');
    const int slash = name.ReverseFind(L'/');
    // Only a dot after the last slash starts an extension. "dir/pic.old" is cut to "dir/pic",
    // while "a.b/pic" is left whole; both then get the main extension of the selected type.
    if (dot > slash) name = name.Left(dot);
    name += fileGetMainExtension(GetCurrentFormatClass());
    if (m_makeUnique) name = fileCreateUniqueName(name, true, 0);
  }
  // One character less than the smaller limit, so the zeros filled in below always leave a
  // terminator.
  const size_t length = std::min<size_t>(size_t(name.GetLength()), std::min(kNameLimit, size_t(m_ofn.nMaxFile)) - 1);
  std::fill(m_ofn.lpstrFile, m_ofn.lpstrFile + m_ofn.nMaxFile, L'\0');
  std::copy(static_cast<const wchar_t*>(name), static_cast<const wchar_t*>(name) + length, m_ofn.lpstrFile);
}

CXTString<wchar_t> CCustomFileDialog::GetFilters(unsigned int flags, unsigned int& lineCount,
                                                 unsigned int& selectedLine, unsigned int classFilter) {
  CXTString<wchar_t> result;
  m_lineClasses.RemoveAll(false);
  m_extensionLines = CHashMap<CXTString<wchar_t>, const CXTString<wchar_t>&, int>(23);
  lineCount = 0;
  selectedLine = 0;
  // Only saving returns to the type used last; for opening, the line for all types is chosen
  // further down.
  const unsigned int remembered =
      (flags & FILEDLG_SAVE) ? ProfileInt(fileLastTypeKey(flags), fileLastTypeDefault(flags)) : 0;
  CXTString<wchar_t> allTypes;
  unsigned int count = 0;
  CFileExt* types = fileGetRegisteredFiles(count, 0);
  for (unsigned int t = 0; t < count; ++t) {
    const CFileExt& type = types[t];
    if (classFilter != FILE_FILTER_ALL && classFilter != type.GetClass()) continue;
    if (!(flags & FILEDLG_EVERY_TYPE)) {
      const unsigned int properties = type.GetProperties();
      // The type must share at least one kind bit with the request. A request without kind bits
      // lists nothing unless every type is asked for.
      if ((properties & flags & kKindMask) == 0) continue;
      if ((flags & FILEDLG_SAVE) && (properties & kSaveBits) != FILEDLG_SAVE) continue;
      if ((flags & FILEDLG_OPEN) && (properties & kLoadBits) != FILEDLG_OPEN) continue;
    }
    CXStringArrayW extensions;
    fileGetExtensionArray(type.GetClass(), extensions, false);
    CXTString<wchar_t> display, patterns;
    for (int e = 0; e < extensions.GetSize(); ++e) {
      // Registered before the common-only test, so files of a hidden type still pass IncludeFile
      // and stay visible under the line for all types.
      m_extensionLines.Insert(extensions[e], int(lineCount + 1));
      display += L"*";
      display += extensions[e];
      patterns += L"*";
      patterns += extensions[e];
      if (e + 1 < extensions.GetSize()) {
        display += L", ";
        patterns += L";";
      }
      if (flags & FILEDLG_OPEN) {
        // Collected with bare dots, as in ".jpg;.png;"; the stars are put in later, once the short
        // label has been cut from it.
        allTypes += extensions[e];
        allTypes += L";";
      }
    }
    // With every type asked for the type flags are not read: nothing is hidden.
    const bool shown = !m_commonOnly || (flags & FILEDLG_EVERY_TYPE) || (type.GetProperties() & kCommonBit);
    if (!shown) continue;
    m_lineClasses.Add(type.GetClass());
    result += type.GetDescription();
    result += L" (";
    result += display;
    result += L")|";
    result += patterns;
    result += L"|";
    // Lines count from 1, as nFilterIndex does. If the remembered type is not among the lines,
    // selectedLine stays 0.
    if (type.GetClass() == remembered) selectedLine = lineCount + 1;
    ++lineCount;
  }
  fileFreeRegisteredFiles(types, count);
  if ((flags & FILEDLG_OPEN) && lineCount >= 2) {
    result += xLoadString(kAllTypesText);
    // The label shows only the first 20 characters of the extensions; the pattern after it has
    // them all.
    result += allTypes.Left(20);
    result += L"...)|";
    CXTString<wchar_t> starred = allTypes;
    starred.Replace(L".", L"*.");
    // ".jpg;.png;" becomes "*.jpg;*.png;".
    result += starred;
    result += L"|";
    selectedLine = ++lineCount;
    result += xLoadString(kAllFilesText);
    result += L"|*.*||";
    ++lineCount;
  } else {
    result += L"|";
  }
  return result;
}

void CCustomFileDialog::InitFilters() {
  unsigned int selected = 0;
  m_filterText = GetFilters(m_kindFlags, m_lineCount, selected, m_classFilter);
  const wchar_t* text = m_filterText;
  // The system wants pairs of strings separated by zeros and closed by an empty string, so the
  // bars turn into zeros and two more are added. The structure points into m_filterBuffer, which
  // must not be changed while the dialog is open.
  m_filterBuffer.assign(text, text + m_filterText.GetLength());
  m_filterBuffer.push_back(L'\0');
  m_filterBuffer.push_back(L'\0');
  std::replace(m_filterBuffer.begin(), m_filterBuffer.end(), L'|', L'\0');
  m_ofn.lpstrFilter = m_filterBuffer.data();
  m_ofn.nFilterIndex = selected;
}

unsigned int CCustomFileDialog::LineClass(unsigned int line) const {
  return line >= 1 && int(line) <= m_lineClasses.GetSize() ? m_lineClasses[int(line) - 1] : 0;
}

unsigned int CCustomFileDialog::GetCurrentFormatClass() const { return LineClass(m_ofn.nFilterIndex); }

unsigned int CCustomFileDialog::GetExtensionLine(const CXTString<wchar_t>& extension) const {
  int line = 0;
  return m_extensionLines.Find(extension, line) ? unsigned(line) : 0;
}

unsigned int CCustomFileDialog::GetIndexFromFormat(unsigned int fileClass) const {
  return GetExtensionLine(fileGetMainExtension(fileClass));
}

bool CCustomFileDialog::ShouldFilterFiles() const {
  return m_lineClasses.GetSize() >= 2 && m_ofn.nFilterIndex == unsigned(m_lineClasses.GetSize() + 1);
}

BOOL CCustomFileDialog::IncludeFile(CXTString<wchar_t> path) {
  if (path.IsEmpty()) return TRUE;
  // The entry's own kind: a link to a folder is not looked through.
  std::error_code error;
  const std::filesystem::path own(win32_text::ToUtf8(std::wstring(static_cast<const wchar_t*>(path))));
  if (std::filesystem::is_directory(std::filesystem::symlink_status(own, error))) return TRUE;
  return m_extensionLines.IsFound(LowerExtension(path)) ? TRUE : FALSE;
}

void CCustomFileDialog::FilterFiles() {
  if (!ShouldFilterFiles() || m_listOwner == nullptr) return;
  HWND list = GetFileList();
  // Deleting an item moves the next one to the same index, so i advances only past items that are
  // kept. The count is asked for again in each round because it shrinks.
  for (int i = 0; i < int(::SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));) {
    if (!IncludeFile(CXTString<wchar_t>(GetItemPath(i).c_str()))) ::SendMessageW(list, LVM_DELETEITEM, WPARAM(i), 0);
    else ++i;
  }
}

void CCustomFileDialog::SetDefaultExtension(unsigned int flags, const CXTString<wchar_t>& fileName) {
  WriteProfileInt(fileLastTypeKey(flags), fileGetClass(fileName));
}

INT_PTR CCustomFileDialog::DoModal() {
  // Copied, because the buffer may be cleared below.
  const CXTString<wchar_t> proposed(m_ofn.lpstrFile);
  // Set when the common-only box was switched: the dialog comes back in the folder it was showing,
  // with filter lines built for the new setting.
  if (m_restart) {
    m_restart = 0;
    m_initialFolder = static_cast<const wchar_t*>(m_restartFolder);
    InitFilters();
  } else if (!proposed.IsEmpty() && fileIsDirectory(proposed, true)) {
    // A proposed folder becomes the place to start and not a file name, so the name field opens
    // empty.
    m_initialFolder = static_cast<const wchar_t*>(proposed);
    m_ofn.lpstrFile[0] = L'\0';
  } else {
    m_initialFolder.clear();  // empty: the current folder; else where the path points
  }
  // Points into a member string, which has to stay unchanged while the dialog runs.
  m_ofn.lpstrInitialDir = m_initialFolder.empty() ? nullptr : m_initialFolder.c_str();
  // OnInitDialog clears this. If it is still set after the call, the dialog never came up.
  m_notShown = 1;
  const INT_PTR result = CFileDialog::DoModal();
  if (WasAnsweredByDesktop()) m_notShown = 0;  // the desktop's chooser showed
  if (m_notShown) {
    // A name can keep the dialog from opening. The first failure cuts it to its last part, and if
    // there was no path to cut, the buffer is left empty. fileRunFileDialog then tries again with
    // what remains.
    const CXTString<wchar_t> name = fileStripPath(CXTString<wchar_t>(m_ofn.lpstrFile), false);
    const bool same = name == CXTString<wchar_t>(m_ofn.lpstrFile);
    std::fill(m_ofn.lpstrFile, m_ofn.lpstrFile + m_ofn.nMaxFile, L'\0');
    if (!same) {
      const size_t length = std::min<size_t>(size_t(name.GetLength()), kNameLimit - 1);
      std::copy(static_cast<const wchar_t*>(name), static_cast<const wchar_t*>(name) + length, m_ofn.lpstrFile);
    }
  }
  return result;
}

BOOL CCustomFileDialog::OnInitDialog() {
  m_notShown = 0;
  m_filterPending = 0;
  CFileDialog::OnInitDialog();
  ::CheckDlgButton(m_hWnd, IDC_FILEDLG_COMMON_ONLY, m_commonOnly ? BST_CHECKED : BST_UNCHECKED);
  // FilterFiles does nothing until this is set.
  m_listOwner = this;
  return FALSE;
}

CXTString<wchar_t> CCustomFileDialog::TypedName() const {
  const std::wstring text = GetNameText();
  return CXTString<wchar_t>(text.substr(0, kNameLimit - 1).c_str());
}

BOOL CCustomFileDialog::OnFileNameOK() {
  // A zero result lets the dialog close, and TRUE keeps it open. When opening there is no
  // extension to complete.
  if (m_isOpen) return FALSE;
  const CXTString<wchar_t> name(GetFileName().c_str());
  const CXTString<wchar_t> extension = LowerExtension(name);
  if (!extension.IsEmpty() && m_extensionLines.IsFound(extension)) {
    // The type the typed extension picks (the one shown when it has that
    // extension too) is the answer, and the one the next dialog shows.
    m_chosenClass = fileSaveClassOfName(CFileNameSpec(name, GetCurrentFormatClass()), m_kindFlags);
    WriteProfileInt(fileLastTypeKey(m_kindFlags), m_chosenClass);
    return FALSE;
  }
  unsigned int fileClass = GetCurrentFormatClass();
  // The selected line may have no class, and then the first type in the list is used.
  if (fileClass == 0) fileClass = LineClass(1);
  const CXTString<wchar_t> main = fileGetMainExtension(fileClass);
  if (main.IsEmpty()) {
    // No type to complete with: the name is taken as typed.
    m_chosenClass = 0;
    return FALSE;
  }
  // A known extension has already returned above, so here it is missing or unknown. "pic" becomes
  // "pic.jpg", and "pic.v2" becomes "pic.v2.jpg" without losing what was typed.
  CXTString<wchar_t> completed = TypedName();
  completed += main;
  SetNameText(static_cast<const wchar_t*>(completed));
  // A name without an extension is accepted again at once and passes on the second round. After an
  // unknown extension the dialog stays open, so the user sees the completed name first.
  if (extension.IsEmpty()) AcceptNameText();
  return TRUE;
}

void CCustomFileDialog::OnTypeChange() {
  CXTString<wchar_t> name = TypedName();
  const unsigned int fileClass = GetCurrentFormatClass();
  // Only an extension known to the filter is replaced: on a change to PNG, "pic.jpg" becomes
  // "pic.png", but "pic.v2" becomes "pic.v2.png".
  if (m_extensionLines.IsFound(LowerExtension(name)) && fileClass != 0) name = fileRemoveExtension(name);
  name += fileGetMainExtension(fileClass);
  SetNameText(static_cast<const wchar_t*>(name));
}

void CCustomFileDialog::OnHideRareExt() {
  m_commonOnly = ::IsDlgButtonChecked(m_hWnd, IDC_FILEDLG_COMMON_ONLY) == BST_CHECKED ? 1 : 0;
  WriteProfileInt(kCommonOnlyKey, unsigned(m_commonOnly));
  // The filter is rebuilt by closing the dialog and running it again. The flag tells this apart
  // from a real cancel.
  m_restart = 1;
  // Read now, while the dialog is still there to ask. The cancel is posted, so the click is dealt
  // with before the dialog closes.
  m_restartFolder = GetFolderPath().c_str();
  ::PostMessageW(m_hWnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), LPARAM(::GetDlgItem(m_hWnd, IDCANCEL)));
}

LRESULT CCustomFileDialog::OnRegisterMsg(WPARAM, LPARAM) {
  if (m_filterPending) {
    FilterFiles();
    // Cleared only after the pass, so notifications that arrive during it do not post another one.
    m_filterPending = 0;
  }
  return 1;
}

BOOL CCustomFileDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (LOWORD(wParam) == IDC_FILEDLG_COMMON_ONLY && HIWORD(wParam) == BN_CLICKED) {
    OnHideRareExt();
    return TRUE;
  }
  return CFileDialog::OnCommand(wParam, lParam);
}

BOOL CCustomFileDialog::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  const auto* header = reinterpret_cast<const NMHDR*>(lParam);
  // One notification comes for each item, so the first posts a single message and the flag holds
  // back the rest. As the message is posted, the filter runs after the notification has returned
  // and not in the middle of filling the list.
  if (header != nullptr && header->code == CDN_INCLUDEITEM && !m_filterPending && ShouldFilterFiles()) {
    m_filterPending = 1;
    ::PostMessageW(m_hWnd, WM_CUSTOMFILE_REGISTER_MSG, 0, 0);
  }
  return CFileDialog::OnNotify(wParam, lParam, result);
}

BOOL CCustomFileDialog::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == WM_CUSTOMFILE_REGISTER_MSG) {
    *result = OnRegisterMsg(wParam, lParam);
    return TRUE;
  }
  return CFileDialog::OnWndMsg(message, wParam, lParam, result);
}

INT_PTR fileRunFileDialog(CCustomFileDialog& dialog) {
  std::wstring failed;
  bool anyFailed = false;
  for (;;) {
    // Kept before the call, because DoModal may shorten the name in the buffer.
    const std::wstring tried = dialog.m_ofn.lpstrFile;
    const INT_PTR result = dialog.DoModal();
    if (result == IDOK) return IDOK;
    // Tested before the cancel below, since a restart also ends DoModal with a result other than
    // IDOK.
    if (dialog.IsRestart()) continue;
    if (!dialog.WasNotShown()) return IDCANCEL;
    // Shown again with the reduced name (the name part, then none); a
    // dialog that cannot show even without a name, or whose name no longer
    // changes, is given up.
    if (tried.empty() || (anyFailed && tried == failed)) return IDCANCEL;
    failed = tried;
    anyFailed = true;
  }
}

namespace {

// The real dialog answers only on a display; without one (and without an
// answer hook) every dialog is cancelled.
bool RunOnDisplay(CWnd* parent, CFileNameSpec& name, unsigned int flags, unsigned int classFilter,
                  unsigned long dialogFlags, const CXTString<wchar_t>& title) {
  if (!IsDisplayOpen()) return false;
  CCustomFileDialog dialog(parent, flags, classFilter, nullptr, name.GetFileName(), dialogFlags);
  if (!title.IsEmpty()) dialog.SetTitle(title);
  // On cancel the caller's name is not touched.
  if (fileRunFileDialog(dialog) != IDOK) return false;
  name = CFileNameSpec(CXTString<wchar_t>(dialog.GetPathName().c_str()), dialog.GetFileClass());
  return true;
}

}  // namespace

int fileOpenFiles(CWnd* parent, CXTString<wchar_t> path, CXArray<CXTString<wchar_t>, const CXTString<wchar_t>&>& files,
                  unsigned int flags, unsigned int classFilter) {
  // The array is emptied before anything else, so a cancelled dialog or a missing display leaves
  // it empty and returns 0.
  files.RemoveAll(true);
  if (!IsDisplayOpen()) return 0;
  // The name part is taken off the path, so that DoModal can find a folder in the name buffer and
  // start there.
  CCustomFileDialog dialog(parent, flags | FILEDLG_OPEN, classFilter, nullptr, fileStripName(path),
                           OFN_FILEMUSTEXIST | OFN_ALLOWMULTISELECT);
  if (fileRunFileDialog(dialog) != IDOK) return 0;
  for (POSITION pos = dialog.GetStartPosition(); pos != nullptr;) files.Add(dialog.GetNextPathNameW(pos));
  return files.GetSize();
}
