/*
 * Runs an owner-drawn combo box that completes a path while it is typed. OnNotify reacts to
 * notification codes and OnKeydown to keys taken before the edit field gets them; both work on
 * m_current, the path being edited, while m_committed keeps the last accepted one. Edits rebuild
 * the list in UpdateFileList, which records the indices of title rows in m_headers so that
 * selection and drawing can tell them from paths. UserChangeFile offers a path to OnFileChange and
 * falls back on m_committed when it is refused. Common paths are gathered when an edit begins and
 * reused at each rebuild.
 */
#include "qorltools/controls/file_combo_box.h"

#include <algorithm>
#include <cwctype>
#include <set>
#include <string>

#include "platform/mfc/win_app.h"
#include "platform/win32/message_queue.h"
#include "platform/win32/window_input.h"
#include "qorltools/files/file_name_spec.h"
#include "qorltools/files/file_system.h"
#include "qorltools/files/io_file.h"
#include "qorltools/framework/drawing_helpers.h"
#include "qorltools/framework/window_helpers.h"

IMPLEMENT_DYNCREATE(CFileComboBox, CMFCFontComboBox)

namespace {

// A registered number is unique to its string, so it cannot clash with the messages of the base
// class. It is known only at run time, which is why OnWndMsg tests it with an if before its
// switch.
const UINT kDifferSelection = RegisterWindowMessageW(L"FileComboBoxDifferSelection");

// Slow path tests give up after this many milliseconds.
constexpr unsigned int kPathTestLimit = 100;
constexpr int kMaxDroppedWidth = 500;
// Applies only to sections flagged as limited, and only while the typed path is absolute.
constexpr int kLimitedSectionPaths = 16;
constexpr unsigned int kMarkupFlags = 32;

std::wstring Wide(const CXTString<wchar_t>& s) { return std::wstring(static_cast<const wchar_t*>(s)); }

std::wstring Lower(std::wstring s) {
  for (wchar_t& c : s) c = wchar_t(std::towlower(wint_t(c)));
  return s;
}

bool IsSeparator(wchar_t c) { return c == L'/' || c == L'\\'; }

// The key of a path in the set of listed paths: without case and without
// the separators that end a folder.
std::wstring ListedKey(const CXTString<wchar_t>& path) {
  // Example: "C:/Work/" and "c:/work" both give "c:/work". The size test keeps a lone "/" from
  // becoming an empty key.
  std::wstring key = Lower(std::wstring(static_cast<const wchar_t*>(path)));
  while (key.size() > 1 && IsSeparator(key.back())) key.pop_back();
  return key;
}

bool EndsWithSeparator(const CXTString<wchar_t>& s) { return s.GetLength() > 0 && IsSeparator(s[s.GetLength() - 1]); }

bool IsFolder(const CXTString<wchar_t>& path) {
  // A fresh local for each call, since the test takes the limit by address.
  unsigned int limit = kPathTestLimit;
  return fileIsDirectory(path, true, &limit);
}

bool Exists(const CXTString<wchar_t>& path) {
  unsigned int limit = kPathTestLimit;
  return fileExists(path, &limit);
}

// Case-insensitive ordering of list texts.
bool LessNoCase(const CXTString<wchar_t>& a, const CXTString<wchar_t>& b) { return a.CompareNoCase(b) < 0; }

// Whether two paths name the same folder, whatever separators end them.
bool SameFolder(CXTString<wchar_t> a, CXTString<wchar_t> b) {
  while (a.GetLength() > 1 && EndsWithSeparator(a)) a = a.Left(a.GetLength() - 1);
  while (b.GetLength() > 1 && EndsWithSeparator(b)) b = b.Left(b.GetLength() - 1);
  return a.CompareNoCase(b) == 0;
}

}  // namespace

UINT CFileComboBox::DifferSelectionMessage() { return kDifferSelection; }

CFileComboBox::CFileComboBox() = default;

CFileComboBox::~CFileComboBox() {
  // The window goes while this class's members and overrides still exist, because destroying it
  // sends messages that OnWndMsg handles. The handle map test leaves alone a window that is no
  // longer attached to this object.
  if (m_hWnd != nullptr && FromHandlePermanent(m_hWnd) == this) DestroyWindow();
}

CEdit* CFileComboBox::GetEditCtrl() const {
  COMBOBOXINFO info{};
  // Null means there is no separate edit window: no combo box window yet, a failed query, or a
  // style without an edit field. The text and selection helpers then fall back on the combo box
  // itself, and OnKeydown leaves the key alone.
  if (m_hWnd == nullptr || !GetComboBoxInfo(&info) || info.hwndItem == nullptr || info.hwndItem == m_hWnd) return nullptr;
  return m_edit.Of(info.hwndItem);
}

// ---- The edit field ----

void CFileComboBox::GetEditText(CXTString<wchar_t>& text) const {
  CEdit* edit = GetEditCtrl();
  text = CXTString<wchar_t>((edit != nullptr ? edit->GetWindowText() : GetWindowText()).c_str());
}

void CFileComboBox::SetEditText(const CXTString<wchar_t>& text) {
  CEdit* edit = GetEditCtrl();
  ::SetWindowTextW(edit != nullptr ? edit->m_hWnd : m_hWnd, text);
}

DWORD CFileComboBox::GetSelectedText() const {
  if (CEdit* edit = GetEditCtrl()) {
    int start = 0, end = 0;
    edit->GetSel(start, end);
    // Packed as CB_GETEDITSEL does it, start in the low word and end in the high word: 3 to 7
    // gives 0x00070003. Positions must fit in 16 bits.
    return DWORD(MAKELONG(WORD(start), WORD(end)));
  }
  return GetEditSel();
}

void CFileComboBox::SetSelectedText(int first, int second) {
  if (CEdit* edit = GetEditCtrl()) {
    edit->SetSel(first, second);
    // A second bound of -1 stands for the end of the text, as in EM_SETSEL, so (0, -1) selects
    // everything. The extra scroll is only sent for a real position.
    if (second != -1) edit->SendMessage(EM_SCROLLCARET);
    return;
  }
  SetEditSel(first, second);
}

// Posted rather than set at once, so that the selection is applied after the current message is
// finished. Setting the text or opening the list in the same handler would otherwise disturb it.
void CFileComboBox::PostSelection(int first, int second) { PostMessage(kDifferSelection, WPARAM(first), LPARAM(second)); }

int CFileComboBox::TextWidth(const CXTString<wchar_t>& text) {
  CClientDC dc(this);
  // Before WM_CREATE has made m_font, the stock GUI font stands in. The old font is selected back
  // before the DC is released.
  HGDIOBJ old = ::SelectObject(dc.m_hDC, m_font.m_hObject != nullptr ? m_font.m_hObject : ::GetStockObject(DEFAULT_GUI_FONT));
  SIZE size{0, 0};
  ::GetTextExtentPoint32W(dc.m_hDC, text, text.GetLength(), &size);
  ::SelectObject(dc.m_hDC, old);
  return int(size.cx);
}

void CFileComboBox::UpdateDisplayedText(const CXTString<wchar_t>& path) {
  // As many characters as the field shows in the control's font.
  const int average = std::max(1, TextWidth(CXTString<wchar_t>(L"x")));
  // Example: a 300 pixel control with a 6 pixel "x" gives 50 characters. The lower bounds avoid a
  // division by zero and keep at least 8 characters when the width is still 0.
  const int chars = std::max(8, m_controlWidth / average);
  SetEditText(fileCompactPath(path, chars));
}

void CFileComboBox::SetFile(const CXTString<wchar_t>& file) {
  // Both paths are set without asking OnFileChange, so this is not the way to offer a path for
  // acceptance. Without a window only the strings change.
  m_committed = m_current = file;
  if (m_hWnd != nullptr) UpdateDisplayedText(m_current);
}

void CFileComboBox::SetFocusOnEdit(bool) {
  if (CEdit* edit = GetEditCtrl())
    edit->SetFocus();
  else
    SetFocus();
}

void CFileComboBox::UserChangeFile(const CXTString<wchar_t>& path) {
  // The callers here pass m_current itself, so the hook works on a copy: whatever it wrote before
  // refusing is dropped, and m_current goes back to the accepted path.
  CXTString<wchar_t> copy = path;
  if (OnFileChange(copy))
    m_committed = m_current = copy;
  else
    m_current = m_committed;
  UpdateDisplayedText(m_current);
}

// ---- The list ----

CXTString<wchar_t> CFileComboBox::ItemText(int index) const {
  std::wstring text;
  // CB_ERR from GetCurSel is -1, so a missing selection ends up here as an empty text.
  if (index < 0 || GetLBText(index, text) < 0) return CXTString<wchar_t>();
  return CXTString<wchar_t>(text.c_str());
}

int CFileComboBox::AddHeader(const CXTString<wchar_t>& title) {
  const int index = AddString(title);
  // The stored index stays right only while later items are added behind it. UpdateFileList clears
  // m_headers together with the list for the same reason.
  if (index >= 0) m_headers.Insert(unsigned(index));
  return index;
}

void CFileComboBox::GatherCommonPaths() {
  m_commonPaths.RemoveAll(false);
  m_sectionTitles.RemoveAll(false);
  m_sectionInfos.RemoveAll(false);
  // The hook is asked for sections 0, 1, 2 and so on until it returns false, so an override has to
  // return false at some index.
  for (int index = 0;; ++index) {
    CXTString<wchar_t> title;
    bool limited = false;
    const int before = m_commonPaths.GetSize();
    if (!OnGetCommonPaths(index, m_commonPaths, title, limited)) break;
    m_sectionTitles.Add(title);
    SectionInfo info;
    // All sections share one array, and a section is known only by its length. If the array grows
    // from 3 to 5 paths, the count is 2. The hook must therefore append and not remove or reorder.
    info.count = m_commonPaths.GetSize() - before;
    info.limited = limited;
    m_sectionInfos.Add(info);
  }
}

void CFileComboBox::UpdateFileList(CXTString<wchar_t>& path) {
  // Holds back painting while the list is emptied and refilled.
  CLockWndRedraw lock(this);
  ResetContent();
  m_headers.Clear();
  if (path.IsEmpty()) return;
  // Starts with the typed path itself, so it is not offered as its own completion. Parent, entries
  // and common paths all pass through this set, and a folder found in several places appears once,
  // at the first.
  std::set<std::wstring> listed{ListedKey(path)};
  std::vector<CXTString<wchar_t>> collected;
  // A UNC path gets neither parent nor entries, only common paths, so a network share is not
  // enumerated at every keystroke.
  if (!fileIsUNCPath(path)) {
    if (IsFolder(path)) {
      CXTString<wchar_t> parent = path;
      if (EndsWithSeparator(parent) && parent.GetLength() > 1) fileRemoveSlashTermination(parent);
      // A parent that equals the path, as could come back for a root, is not offered.
      if (fileGetParentDirectory(parent) && !SameFolder(parent, path)) {
        AddHeader(xLoadString(IDS_FILECOMBO_PARENT_FOLDER));
        AddString(parent);
        listed.insert(ListedKey(parent));
      }
    }
    // CB_RESETCONTENT empties the edit field along with the list, so the typed text has to be put
    // back.
    SetEditText(path);
    IoFile finder;
    if (finder.FindFileOpen(path, CXTString<wchar_t>(L"*.*"))) {
      CXTString<wchar_t> entry;
      bool matches = false;
      while (finder.FindFileNext(entry, matches)) {
        // Folders are told from files by the separator that ends the entry; no further disk test
        // is made.
        const bool folder = EndsWithSeparator(entry);
        if (m_mode == FILE_COMBO_FOLDERS && !folder) continue;
        CXTString<wchar_t> bare = entry;
        while (bare.GetLength() > 0 && EndsWithSeparator(bare)) bare = bare.Left(bare.GetLength() - 1);
        // Drops "." and "..", along with any other folder whose name ends in a dot.
        if (folder && bare.GetLength() > 0 && bare[bare.GetLength() - 1] == L'.') continue;
        if (!listed.insert(ListedKey(entry)).second) continue;
        collected.push_back(entry);
      }
      finder.FindFileClose();
    }
    if (!collected.empty()) {
      // The title is added now but the entries only at the end, so it stands directly before the
      // first collected item.
      AddHeader(xLoadString(IDS_FILECOMBO_SUB_FOLDERS));
      std::sort(collected.begin(), collected.end(), LessNoCase);
    } else {
      // With no width of its own the list falls back on the control's width in UpdateSize, unless
      // a common path sets a new base below.
      m_droppedWidthBase = 0;
    }
  }
  const bool relative = fileIsPathRelative(path);
  const std::wstring typed = Lower(Wide(path));
  std::vector<int> headerSlots;  // places in collected that are section titles
  int at = 0;
  for (int section = 0; section < m_sectionInfos.GetSize(); ++section) {
    const SectionInfo info = m_sectionInfos[section];
    std::vector<CXTString<wchar_t>> kept;
    for (int i = 0; i < info.count && at + i < m_commonPaths.GetSize(); ++i) {
      const CXTString<wchar_t>& candidate = m_commonPaths[at + i];
      const std::wstring key = ListedKey(candidate);
      if (listed.count(key) != 0 || !IsFolder(candidate)) continue;
      // A relative text acts as a search word: "proj" keeps "C:/My Projects/" because both sides
      // are compared in lower case. The section limit does not apply to such a search.
      if (relative && Lower(Wide(candidate)).find(typed) == std::wstring::npos) continue;
      // The limit keeps the first 16 usable paths in the order the hook supplied them, since
      // sorting comes later.
      if (!relative && info.limited && int(kept.size()) >= kLimitedSectionPaths) continue;
      kept.push_back(candidate);
      listed.insert(key);
    }
    // Advances by the full section length, whatever was kept, and before the continue, so that the
    // next section starts at its own paths.
    at += info.count;
    if (kept.empty()) continue;
    // The title is not in the list yet, so its index is computed. With 3 items in the list and 5
    // collected, it will land at index 8. This holds because everything in collected is appended
    // in order below.
    m_headers.Insert(unsigned(GetCount() + int(collected.size())));
    headerSlots.push_back(int(collected.size()));
    collected.push_back(m_sectionTitles[section]);
    std::sort(kept.begin(), kept.end(), LessNoCase);
    collected.insert(collected.end(), kept.begin(), kept.end());
  }
  if (collected.empty()) return;
  {
    CClientDC dc(this);
    HGDIOBJ old = ::SelectObject(dc.m_hDC, m_font.m_hObject != nullptr ? m_font.m_hObject : ::GetStockObject(DEFAULT_GUI_FONT));
    SIZE size{0, 0};
    ::GetTextExtentPoint32W(dc.m_hDC, collected[0], collected[0].GetLength(), &size);
    ::SelectObject(dc.m_hDC, old);
    // Text height plus 5 pixels; with rows of fixed height, index 0 sets the height for all of
    // them.
    SetItemHeight(0, UINT(size.cy + 5));
  }
  int longest = -1, longestChars = -1;
  for (size_t i = 0; i < collected.size(); ++i) {
    AddString(collected[i]);
    // Titles are not paths, so they are kept out of the width estimate.
    if (std::find(headerSlots.begin(), headerSlots.end(), int(i)) != headerSlots.end()) continue;
    const int chars = GetDisplayedDir(collected[i]).GetLength();
    if (chars > longestChars) longestChars = chars, longest = int(i);
  }
  // Only the text with the most characters is measured, which spares a measurement for each item;
  // 30 pixels are added around it.
  if (longest >= 0) m_droppedWidthBase = 30 + TextWidth(GetDisplayedDir(collected[size_t(longest)]));
}

void CFileComboBox::UpdateSize() {
  int width = m_droppedWidthBase;
  // With 20 pixel rows, 23 items give 26 * 20 = 520, which is over 500, so room for a scroll bar
  // is added.
  if ((GetCount() + 3) * std::max(1, m_itemHeight) > kMaxDroppedWidth) width += ::GetSystemMetrics(SM_CXVSCROLL);
  // On a 400 pixel control, a width of 320 gives 400 and a width of 620 gives 500.
  SetDroppedWidth(UINT(width > kMaxDroppedWidth ? kMaxDroppedWidth : std::max(width, m_controlWidth)));
}

CXTString<wchar_t> CFileComboBox::GetDisplayedDir(const CXTString<wchar_t>& path) {
  CXTString<wchar_t> shown = path;
  // Entries inside the current folder lose that folder's part, so "C:/work/src/" can be shown as
  // just "src" while editing in "C:/work/". A relative m_current has no such folder to cut.
  if (!m_current.IsEmpty() && !fileIsPathRelative(m_current)) {
    const CXTString<wchar_t> folder = fileStripName(m_current);
    if (!folder.IsEmpty()) shown.Replace(folder, L"");
  }
  if (fileIsPathRelative(shown)) {
    CXTString<wchar_t> bare = shown;
    if (EndsWithSeparator(bare)) bare = bare.Left(bare.GetLength() - 1);
    if (bare.Find(L'/') < 0 && bare.Find(L'\\') < 0) return bare;
  }
  const CXTString<wchar_t> root = fileGetRoot(path);
  const CXTString<wchar_t> last = fileTopDirectory(path, false);
  CXTString<wchar_t> parentFolder = path;
  if (EndsWithSeparator(parentFolder) && parentFolder.GetLength() > 1) fileRemoveSlashTermination(parentFolder);
  CXTString<wchar_t> parentName;
  if (fileGetParentDirectory(parentFolder)) parentName = fileTopDirectory(parentFolder, false);
  if (last.IsEmpty() || SameFolder(root, path)) return root;
  if (parentName.IsEmpty() || SameFolder(root, parentFolder)) return root + L"<b>" + last + L"</b>";
  // Example: root "C:/", parent name "b" and last name "c" give "C:/...b/<b>c</b>". The tags are
  // markup for DrawEnhancedText, so this text is for display and cannot be used as a path.
  return root + L"..." + parentName + L"/<b>" + last + L"</b>";
}

// ---- Drawing ----

void CFileComboBox::DrawItem(DRAWITEMSTRUCT* item) {
  const int index = int(item->itemID);
  const bool header = IsSelSectionSeparator(index);
  const bool selected = (item->itemState & ODS_SELECTED) != 0 && !header;
  const COLORREF back = ::GetSysColor(header ? COLOR_BTNFACE : selected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
  const COLORREF ink = ::GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
  CDC* dc = CDC::FromHandle(item->hDC);
  dc->FillSolidRect(&item->rcItem, back);
  // An item ID of -1 means there is no item to draw; only the background and the focus frame are
  // painted.
  if (index >= 0) {
    const CXTString<wchar_t> text = header ? CXTString<wchar_t>(L"\t<b>") + ItemText(index) + L"</b>" : GetDisplayedDir(ItemText(index));
    ::SetTextColor(item->hDC, ink);
    ::SetBkMode(item->hDC, TRANSPARENT);
    DrawEnhancedText(dc, text, item->rcItem.left + 2, item->rcItem.top + 2, GetDroppedWidth(), -1, kMarkupFlags,
                     header ? GetBoldFont() : GetNormalFont());
  }
  if ((item->itemState & ODS_FOCUS) || index < 0) ::DrawFocusRect(item->hDC, &item->rcItem);
}

// ---- Messages ----

BOOL CFileComboBox::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == kDifferSelection) {
    // m_capture is 1 after focus arrives and 2 while the mouse is captured. With the capture here,
    // the rest of the click that gave focus comes to the combo box and not to the edit field,
    // which would change the selection set below.
    if (m_capture == 1) {
      SetCapture();
      m_capture = 2;
    }
    SetSelectedText(int(wParam), int(lParam));
    *result = 0;
    return TRUE;
  }
  switch (message) {
    case WM_CREATE: {
      *result = Default();
      if (*result == -1) return TRUE;
      m_droppedWidthBase = 200;
      SetDroppedWidth(UINT(m_droppedWidthBase));
      LOGFONTW lf{};
      lf.lfHeight = -11;
      lf.lfWeight = 400;
      lf.lfPitchAndFamily = 0;  // the default pitch
      wcscpy(lf.lfFaceName, L"Arial");
      // WM_SETFONT does not copy the font, so it is a member and lives as long as the control.
      m_font.CreateFontIndirect(&lf);
      SendMessage(WM_SETFONT, WPARAM(m_font.m_hObject), TRUE);
      CRect r;
      GetWindowRect(&r);
      m_controlWidth = r.Width();
      m_itemHeight = GetItemHeight(0) + 2;
      return TRUE;
    }
    case WM_SIZE: {
      *result = Default();
      CRect r;
      GetWindowRect(&r);
      // A change of height alone leaves the text as it is.
      if (r.Width() != m_controlWidth) {
        m_controlWidth = r.Width();
        UpdateDisplayedText(m_current);
      }
      return TRUE;
    }
    case WM_LBUTTONUP:
      if (m_capture == 2) {
        m_capture = 0;
        if (::GetCapture() == m_hWnd) ::ReleaseCapture();
      }
      break;
    default: break;
  }
  return CMFCFontComboBox::OnWndMsg(message, wParam, lParam, result);
}

BOOL CFileComboBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  // Only these two codes are turned into OnNotify calls here; other codes go on to the base class.
  if (message == WM_COMMAND && (HIWORD(wParam) == CBN_EDITUPDATE || HIWORD(wParam) == CBN_DROPDOWN)) {
    OnNotify(HIWORD(wParam));
    *result = 0;
    return TRUE;
  }
  if (message == WM_DRAWITEM) {
    DrawItem(reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
    *result = TRUE;
    return TRUE;
  }
  return CMFCFontComboBox::OnChildNotify(message, wParam, lParam, result);
}

BOOL CFileComboBox::PreTranslateMessage(MSG* msg) {
  // Keys are sent to the edit child, so they are caught here before dispatch. A nonzero result
  // from OnKeydown swallows the key.
  if (msg != nullptr && msg->message == WM_KEYDOWN && OnKeydown(msg->wParam)) return TRUE;
  return CMFCFontComboBox::PreTranslateMessage(msg);
}

int CFileComboBox::OnNotify(int code) {
  switch (code) {
    case CBN_SETFOCUS:
      // A repeated focus notification must not gather the paths again or overwrite text being
      // typed.
      if (m_editing) return 1;
      m_editing = true;
      GatherCommonPaths();
      m_capture = 1;
      // Puts the full path in place of the compacted one, so that the user edits the real text.
      SetEditText(m_current);
      PostSelection(0, -1);
      return 1;
    case CBN_EDITCHANGE:
    case CBN_EDITUPDATE: {
      // Text set by the control outside an edit is not typing and must not open the list.
      if (!m_editing) return 1;
      // Read first, because rebuilding the list and rewriting the text below lose the selection.
      const DWORD selection = GetSelectedText();
      CXTString<wchar_t> text;
      GetEditText(text);
      if (text == m_current) return 1;
      m_current = text;
      UpdateFileList(m_current);
      // The list closes when it is empty or when the text already names something that exists.
      // "C:/work" closes it, while "C:/work/" opens it on the folder's entries.
      if (GetCount() == 0 || (Exists(m_current) && !EndsWithSeparator(m_current))) {
        ShowDropDown(FALSE);
      } else {
        UpdateSize();
        ShowDropDown(TRUE);
      }
      SetEditText(m_current);
      PostSelection(HIWORD(selection), LOWORD(selection));
      return 1;
    }
    case CBN_DROPDOWN:
      // Cancels a capture that is still waiting for the posted selection, which would take the
      // mouse away from the open list.
      m_capture = 0;
      ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
      UpdateSize();
      UpdateFileList(m_current);
      return 1;
    case CBN_SELCHANGE:
      // A title cannot stay selected.
      if (IsSelSectionSeparator(GetCurSel())) SetCurSel(-1);
      return 1;
    case CBN_SELENDOK: {
      const int selection = GetCurSel();
      if (selection < 0 || IsSelSectionSeparator(selection)) return 1;
      if (GetDroppedState()) m_current = ItemText(selection);
      UserChangeFile(m_current);
      return 1;
    }
    case CBN_KILLFOCUS:
      if (m_editing) {
        m_editing = false;
      } else {
        // Enter clears m_editing before it moves the focus away, and so arrives here with the
        // accepted path to show.
        m_current = m_committed;
        UpdateDisplayedText(m_current);
      }
      return 1;
    default: return 0;
  }
}

int CFileComboBox::StepOverHeaders(int from, int step) const {
  const int count = GetCount();
  if (count <= 0) return -1;
  int at = from;
  for (int i = 0; i < count; ++i) {
    // Adding count keeps the remainder positive: from 0 with step -1 in 5 items, (0 - 1 + 5) % 5
    // is 4. From no selection the search starts at the first or the last item. At most count steps
    // are made, so a list of titles only still ends.
    at = at < 0 ? (step > 0 ? 0 : count - 1) : (at + step + count) % count;
    if (!IsSelSectionSeparator(at)) return at;
  }
  return -1;  // every item is a header: the search came back
}

namespace {
void FocusMainWindow() {
  if (CWnd* main = AfxGetMainWnd()) main->SetFocus();
}
}  // namespace

int CFileComboBox::OnKeydown(WPARAM key) {
  CEdit* edit = GetEditCtrl();
  if (edit == nullptr) return 0;
  const bool ctrl = ::GetKeyState(VK_CONTROL) < 0, shift = ::GetKeyState(VK_SHIFT) < 0;
  const bool dropped = GetDroppedState() != 0;
  // Taken before any case changes the text or the list. A result of 1 means the key is used up,
  // and 0 leaves it to the edit field.
  const DWORD selection = GetSelectedText();
  const int start = LOWORD(selection), end = HIWORD(selection);
  switch (key) {
    case VK_BACK: {
      if (!ctrl) return 0;
      CXTString<wchar_t> text;
      GetEditText(text);
      const std::wstring s = Wide(text);
      const int to = std::min(int(s.size()), end);
      int cut = 0;
      // Nothing stands before the selection, so only the selected text is removed.
      if (start <= 0) {
        cut = 0;
        const int from = std::max(0, start);
        SetEditText(CXTString<wchar_t>((s.substr(0, size_t(from)) + s.substr(size_t(to))).c_str()));
        PostSelection(from, from);
        return 1;
      }
      // Example: in "C:/work/src" with the caret at 11, the scan stops at the separator at 7 and
      // cut is 8, leaving "C:/work/". Pressed again, it passes over that separator, stops at 2 and
      // leaves "C:/".
      int at = std::min(start, int(s.size())) - 1;
      if (at >= 0 && IsSeparator(s[size_t(at)])) --at;  // a separator just before the start is passed over
      while (at >= 0 && !IsSeparator(s[size_t(at)])) --at;
      cut = at >= 0 ? at + 1 : 0;
      SetEditText(CXTString<wchar_t>((s.substr(0, size_t(cut)) + s.substr(size_t(std::max(to, cut)))).c_str()));
      PostSelection(cut, cut);
      return 1;
    }
    case VK_RETURN: {
      // Cleared first, so that edit updates caused by the steps below are ignored by OnNotify.
      m_editing = false;
      if (dropped) {
        const int chosen = GetCurSel();
        // With a title or nothing highlighted, m_current stays as last typed.
        if (chosen >= 0 && !IsSelSectionSeparator(chosen)) {
          m_current = ItemText(chosen);
          SetEditText(m_current);
        }
        ShowDropDown(FALSE);
      } else {
        GetEditText(m_current);
      }
      if (m_mode == FILE_COMBO_FOLDERS && !EndsWithSeparator(m_current) && IsFolder(m_current)) m_current += L"/";
      UserChangeFile(m_current);
      FocusMainWindow();
      return 1;
    }
    case VK_ESCAPE:
      // With the list open, Escape only closes it and the edit goes on; with the list closed it
      // ends the edit.
      if (dropped) {
        ShowDropDown(FALSE);
        SetFocusOnEdit(true);
      } else {
        m_editing = false;
        UserChangeFile(m_current);
        FocusMainWindow();
      }
      return 1;
    case VK_LEFT:
    case VK_RIGHT: {
      const int chosen = GetCurSel();
      if (!dropped || chosen < 0) return 0;
      const CXTString<wchar_t> text = ItemText(chosen);
      SetEditText(text);
      UpdateSize();
      // The list is closed and reopened so that the new width takes effect. The caret is set
      // afterwards, since opening the list can select the whole text.
      ShowDropDown(FALSE);
      ShowDropDown(TRUE);
      SetSelectedText(text.GetLength(), text.GetLength());
      return 1;
    }
    case VK_UP:
      // With the list closed the key is still used up, so the combo box does not change its
      // selection unseen.
      if (dropped) {
        const int to = StepOverHeaders(GetCurSel(), -1);
        if (to >= 0) SetCurSel(to);
      }
      return 1;
    case VK_DOWN: {
      if (!dropped) {
        UpdateSize();
        SetFocus();
        ShowDropDown(TRUE);
        const int length = edit->GetWindowTextLength();
        SetSelectedText(length, length);
        return 1;
      }
      if (GetCount() == 0) return 1;
      const int to = StepOverHeaders(GetCurSel(), 1);
      if (to >= 0) SetCurSel(to);
      return 1;
    }
    case VK_HOME:
    case VK_END: {
      edit->SetFocus();
      const int length = edit->GetWindowTextLength();
      // With 4 to 7 selected in a text of 12, Shift+Home selects 0 to 4 and Shift+End selects 7 to
      // 12.
      if (shift)
        key == VK_HOME ? SetSelectedText(start, 0) : SetSelectedText(end, length);
      else
        key == VK_HOME ? SetSelectedText(0, 0) : SetSelectedText(length, length);
      return 1;
    }
    default: return 0;
  }
}
