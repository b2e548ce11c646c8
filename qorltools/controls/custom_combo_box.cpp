/*
 * Runs a combo box whose items can carry a heap record of flags and an alternate text, hung on the
 * item data pointer, and which can serve as an editable list of settings with one marked as
 * default. Window messages drive the record lifetime: WindowProc frees records before the base
 * class drops the items. Notifications, keys, the right-click menu and a linked check box change
 * the list or the default, and CheckSelection then brings font and check box into line.
 * GetSelectedItem depends on m_chosenFromList, so code that changes the selection sets that flag
 * before calling CheckSelection.
 */
#include "qorltools/controls/custom_combo_box.h"

#include <string>

#include "platform/mfc/win_app.h"
#include "platform/win32/menus.h"
#include "platform/win32/window_input.h"
#include "qorltools/framework/custom_menu.h"
#include "qorltools/framework/menu_bar.h"
#include "qorltools/framework/default_dialog.h"
#include "qorltools/framework/drawing_helpers.h"
#include "qorltools/resources/framework_resources.h"

IMPLEMENT_DYNAMIC(CCustomComboBox, CComboBox)

void GetComboItemText(CComboBox* combo, int index, CXTString<wchar_t>& text) {
  // The output is cleared first, so a missing window, a bad index or a failed read leaves it empty
  // rather than stale.
  text = CXTString<wchar_t>();
  if (combo == nullptr || combo->m_hWnd == nullptr) return;
  const int length = int(combo->SendMessage(CB_GETLBTEXTLEN, WPARAM(index)));
  if (length < 0) return;  // CB_ERR: no such item
  // One extra character holds the terminator: a text of 3 gets a buffer of 4, and the resize below
  // trims it back to 3.
  std::wstring buffer(size_t(length) + 1, L'\0');
  const int read = int(combo->SendMessage(CB_GETLBTEXT, WPARAM(index), LPARAM(buffer.data())));
  if (read < 0) return;
  buffer.resize(size_t(std::min(read, length)));
  text = CXTString<wchar_t>(buffer.c_str());
}

namespace {

bool SameText(const CXTString<wchar_t>& a, const CXTString<wchar_t>& b, bool caseSensitive) {
  return caseSensitive ? a.Compare(b) == 0 : a.CompareNoCase(b) == 0;
}

}  // namespace

// The window has to go while the object is still a CCustomComboBox. In a base destructor the
// virtual WindowProc would no longer be this one, and the item records would leak. The
// permanent-map test leaves alone a handle that belongs to another object.
CCustomComboBox::~CCustomComboBox() {
  if (m_hWnd != nullptr && FromHandlePermanent(m_hWnd) == this) DestroyWindow();
}

// ---- Item records ----

_CustomComboData* CCustomComboBox::CreateItemData(int index) {
  // Records are made on first use, so an item without one is normal and readers must expect null.
  // A bad index or a missing window gives null.
  if (m_hWnd == nullptr || index < 0 || index >= GetCount()) return nullptr;
  auto* data = static_cast<_CustomComboData*>(GetItemDataPtr(index));
  if (data == nullptr) {
    data = new _CustomComboData;
    SetItemDataPtr(index, data);
  }
  return data;
}

void CCustomComboBox::FreeItemData(int index) {
  if (index < 0 || index >= GetCount()) return;
  delete static_cast<_CustomComboData*>(GetItemDataPtr(index));
  // Clearing the pointer lets a second pass, such as WM_DESTROY after a reset, delete null
  // harmlessly.
  SetItemDataPtr(index, nullptr);
}

// The sense is inverted because the stored flag means disabled: enable 1 passes 0 and clears it,
// enable 0 passes 1 and sets it.
void CCustomComboBox::EnableItem(int index, int enable) { SetItemFlags(index, !enable, COMBOITEM_DISABLED); }

void CCustomComboBox::SetItemFlags(int index, int on, int flags) {
  _CustomComboData* data = CreateItemData(index);
  if (data == nullptr) return;
  if (on)
    data->flags |= flags;
  else
    data->flags &= ~flags;
}

// Looks without creating a record; an item that has none reads as flags 0.
int CCustomComboBox::GetItemFlags(int index) const {
  if (m_hWnd == nullptr || index < 0 || index >= GetCount()) return 0;
  const auto* data = static_cast<const _CustomComboData*>(GetItemDataPtr(index));
  return data != nullptr ? data->flags : 0;
}

// An item matches when it has all the bits in flags, so flags of 0 match the first item from start
// on. A negative start counts as 0, and -1 means no match.
int CCustomComboBox::FindItem(int start, int flags) const {
  const int count = m_hWnd != nullptr ? GetCount() : 0;
  for (int i = start < 0 ? 0 : start; i < count; ++i)
    if ((GetItemFlags(i) & flags) == flags) return i;
  return -1;
}

// The alternate text replaces the list string in DrawItem alone; searches and GetComboItemText
// keep using the list string. The record holds its own copy, and the previous one is deleted
// first.
void CCustomComboBox::SetAlternateString(int index, const CXTString<wchar_t>& text) {
  _CustomComboData* data = CreateItemData(index);
  if (data == nullptr) return;
  delete data->alternate;
  data->alternate = new CXTString<wchar_t>(text);
}

void CCustomComboBox::RemoveAlternateString(int index, const CXTString<wchar_t>&) {
  if (index < 0 || index >= GetCount()) return;
  auto* data = static_cast<_CustomComboData*>(GetItemDataPtr(index));
  if (data == nullptr) return;
  delete data->alternate;
  data->alternate = nullptr;
}

// ResetContent sends CB_RESETCONTENT, so the records are freed in WindowProc and need no loop
// here.
void CCustomComboBox::DeleteAllItems() { ResetContent(); }

LRESULT CCustomComboBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_DESTROY:
    case CB_RESETCONTENT:
      // This must run before the base class handles the message, as the item data pointers cannot
      // be reached once the items are gone.
      for (int i = 0, n = GetCount(); i < n; ++i) FreeItemData(i);
      break;
    case CB_DELETESTRING: FreeItemData(int(wParam)); break;
    case WM_KEYDOWN:
    // Noted before the base class acts on the key or click, so that OnChildNotify can go back to
    // this selection if the user lands on a disabled item.
    case WM_LBUTTONDOWN: m_previousSelection = GetCurSel(); break;
    default: break;
  }
  return CComboBox::WindowProc(message, wParam, lParam);
}

// ---- Drawing ----

void CCustomComboBox::DrawItem(DRAWITEMSTRUCT* item) {
  CDC* dc = CDC::FromHandle(item->hDC);
  const int index = int(item->itemID);
  const bool focused = (item->itemState & ODS_FOCUS) != 0;
  // An itemID of -1 stands for no item, as in an empty list; there is nothing to draw but the
  // focus frame.
  if (index < 0) {
    if (::GetFocus() == m_hWnd) ::DrawFocusRect(item->hDC, &item->rcItem);
    return;
  }
  CXTString<wchar_t> text;
  const auto* data = static_cast<const _CustomComboData*>(GetItemDataPtr(index));
  // A failed item data query returns CB_ERR, which is -1 and not null as a pointer, so both values
  // must be ruled out before the record is read.
  if (data != nullptr && LRESULT(data) != CB_ERR && data->alternate != nullptr)
    text = *data->alternate;
  else
    GetComboItemText(this, index, text);
  const int flags = data != nullptr && LRESULT(data) != CB_ERR ? data->flags : 0;
  CFont* font = (flags & COMBOITEM_BOLD) ? GetBoldFont() : GetNormalFont();
  HGDIOBJ old = font != nullptr ? ::SelectObject(item->hDC, font->m_hObject) : nullptr;
  ::SetBkMode(item->hDC, TRANSPARENT);
  if (flags & COMBOITEM_DISABLED) {
    ::SetTextColor(item->hDC, ::GetSysColor(COLOR_GRAYTEXT));
    ::SetBkColor(item->hDC, ::GetSysColor(COLOR_WINDOW));
  } else {
    const bool selected = (item->itemState & ODS_SELECTED) != 0;
    dc->FillSolidRect(&item->rcItem, ::GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    ::SetTextColor(item->hDC, ::GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    if (focused) ::DrawFocusRect(item->hDC, &item->rcItem);
  }
  const wchar_t* s = text;
  ::TextOutW(item->hDC, item->rcItem.left + 2, item->rcItem.top + 2, s, text.GetLength());
  // The device context is borrowed, so its earlier font goes back in.
  if (old != nullptr) ::SelectObject(item->hDC, old);
}

// ---- Choices and selection ----

CEdit* CCustomComboBox::GetEditControl() const {
  COMBOBOXINFO info{};
  // A combo without a separate edit window, such as a drop-down list, yields null, and callers use
  // that to tell the two kinds apart.
  if (m_hWnd == nullptr || !GetComboBoxInfo(&info) || info.hwndItem == nullptr || info.hwndItem == m_hWnd) return nullptr;
  return m_edit.Of(info.hwndItem);
}

CXTString<wchar_t> CCustomComboBox::GetText() const { return CXTString<wchar_t>(GetWindowText().c_str()); }

int CCustomComboBox::GetStringIndex(const CXTString<wchar_t>& text) {
  const int first = FindStringExact(-1, text);
  // FindStringExact ignores case, so its answer is final unless the mode is case sensitive or
  // nothing was found.
  if (!(m_mode & COMBO_CASE_SENSITIVE) || first < 0) return first;
  int at = first;
  do {
    CXTString<wchar_t> listed;
    GetComboItemText(this, at, listed);
    if (listed.Compare(text) == 0) return at;
    const int next = FindStringExact(at, text);
    // The search wraps at the end of the list. With "abc" and "ABC" listed, looking for "ABC"
    // rejects 0 and returns 1; looking for "Abc" rejects 0 and 1, wraps to 0, stops and returns
    // -1.
    if (next <= at) break;  // the search came round
    at = next;
  } while (at >= 0);
  return -1;
}

int CCustomComboBox::GetSelectedItem() {
  // After typing, the list selection may not match the edit, so the text is looked up. After a
  // pick the list index is used, because during CBN_SELCHANGE the edit still holds the old text.
  if (IsSettings() && !m_chosenFromList && GetEditControl() != nullptr) return GetStringIndex(GetText());
  return GetCurSel();
}

int CCustomComboBox::SelectItem(int index) {
  // A bad or disabled index changes nothing, and the caller gets the item that is still selected.
  if (index < 0 || index >= GetCount() || (GetItemFlags(index) & COMBOITEM_DISABLED)) return GetSelectedItem();
  SetCurSel(index);
  m_chosenFromList = 1;
  // SetCurSel sends no CBN_SELCHANGE, so the display has to be updated by hand.
  CheckSelection();
  return index;
}

void CCustomComboBox::SetEditText(const CXTString<wchar_t>& text) { ::SetWindowTextW(m_hWnd, text); }

int CCustomComboBox::GetDefaultSetting(CXTString<wchar_t>& text) {
  const int index = FindItem(0, COMBOITEM_DEFAULT);
  if (index < 0) {
    text = CXTString<wchar_t>();
    return 0;
  }
  GetComboItemText(this, index, text);
  return 1;
}

// Text already listed is selected instead of added twice; the result is 1 only when a new item
// went in.
int CCustomComboBox::AddChoice(const CXTString<wchar_t>& text) {
  int index = GetStringIndex(text);
  const int added = index < 0;
  if (added) index = AddString(text);
  SetCurSel(index);
  m_chosenFromList = 1;
  return added;
}

int CCustomComboBox::DeleteChoice(const CXTString<wchar_t>& text) {
  const int index = GetStringIndex(text);
  if (index < 0) return 0;
  // Decided on the text as it stands before the item is removed; the edit is emptied only if it
  // showed the deleted choice.
  const bool wasText = SameText(GetText(), text, (m_mode & COMBO_CASE_SENSITIVE) != 0);
  DeleteString(UINT(index));
  if (wasText) SetEditText(CXTString<wchar_t>());
  return 1;
}

// ---- Settings list ----

int CCustomComboBox::ButtonVerifyData(unsigned controlId, unsigned code, void* combo) {
  auto* self = static_cast<CCustomComboBox*>(combo);
  // The callback sees other controls of the dialog too, so it acts on the linked check box alone
  // and returns 1 in any case.
  if (code == 0 && self != nullptr && int(controlId) == self->m_checkBoxId) self->OnCheckButton(0);
  return 1;
}

CButton* CCustomComboBox::GetCheckBox() const {
  CWnd* parent = GetParent();
  if (parent == nullptr || m_checkBoxId < 0) return nullptr;
  HWND box = ::GetDlgItem(parent->m_hWnd, m_checkBoxId);
  return m_checkBox.Of(box);
}

void CCustomComboBox::SetSettingsList(CDefaultDlg* dialog, int checkBoxId, const CXArray<CXTString<wchar_t>>& choices,
                                      const CXTString<wchar_t>& defaultChoice, int modeFlags) {
  m_checkBoxId = checkBoxId;
  if (dialog != nullptr) dialog->AddVerifyDataCallback(&ButtonVerifyData, this);
  // The mode and the check box id must be set before the loop, which compares text by the mode and
  // finds the box by its id.
  m_mode = modeFlags | COMBO_SETTINGS_LIST;
  DeleteAllItems();
  bool matched = false;
  for (int i = 0; i < choices.GetSize(); ++i) {
    const int index = AddString(choices[i]);
    if (index < 0 || !SameText(choices[i], defaultChoice, (m_mode & COMBO_CASE_SENSITIVE) != 0)) continue;
    // Uses the index AddString returned, not i, as a sorted list may place the item elsewhere.
    SetItemFlags(index, 1, COMBOITEM_BOLD | COMBOITEM_DEFAULT);
    SetCurSel(index);
    if (CButton* box = GetCheckBox()) box->SetCheck(BST_CHECKED);
    matched = true;
  }
  if (matched) {
    SetEditText(defaultChoice);
    m_chosenFromList = 1;
  }
}

void CCustomComboBox::SetSettingsMenu(const CXTString<wchar_t>& setDefaultLabel,
                                      const CXTString<wchar_t>& removeDefaultLabel) {
  m_setDefaultLabel = setDefaultLabel;
  m_removeDefaultLabel = removeDefaultLabel;
}

void CCustomComboBox::CheckSelection() {
  if (!IsSettings()) return;
  const int def = FindItem(0, COMBOITEM_DEFAULT);
  const int selection = GetSelectedItem();
  CEdit* edit = GetEditControl();
  // The font is left alone while the list is open; CBN_CLOSEUP calls this method again. Bold marks
  // the default as the current choice.
  if (!GetDroppedState() && edit != nullptr) {
    if (selection < 0)
      edit->SendMessage(WM_SETFONT, WPARAM(GetNormalFont()->m_hObject), TRUE);
    else
      SendMessage(WM_SETFONT, WPARAM((selection == def ? GetBoldFont() : GetNormalFont())->m_hObject), TRUE);
  }
  if (CButton* box = GetCheckBox()) {
    if (def < 0 && selection < 0) {
      box->EnableWindow(FALSE);
      box->SetCheck(BST_UNCHECKED);
    } else {
      box->EnableWindow(TRUE);
      // With the default at 2, selection 2 shows checked and selection 0 indeterminate. With no
      // default, selection 3 shows unchecked. With neither, the branch above disables the box.
      box->SetCheck(def < 0 ? BST_UNCHECKED : selection == def ? BST_CHECKED : BST_INDETERMINATE);
    }
  }
  if (edit != nullptr) {
    const int length = edit->GetWindowTextLength();
    edit->SetSel(length, length);
  }
}

// Toggles the default, or with removeOnly just clears it. Default 2 with selection 2 ends with no
// default; default 2 with selection 0 moves it to 0; no default with selection 1 sets it on 1.
void CCustomComboBox::OnCheckButton(int removeOnly) {
  const int def = FindItem(0, COMBOITEM_DEFAULT);
  const int selection = GetSelectedItem();
  if (def >= 0 || selection < 0) {
    if (CButton* box = GetCheckBox()) box->SetCheck(BST_UNCHECKED);
    if (def >= 0) SetItemFlags(def, 0, COMBOITEM_BOLD | COMBOITEM_DEFAULT);
    CheckSelection();
    if (selection == def || selection < 0) return;
  }
  if (removeOnly) return;
  const CXTString<wchar_t> text = GetText();
  if (GetStringIndex(text) < 0) UserAddChoice();
  // Looked up again, since UserAddChoice may just have put the text in the list.
  const int index = GetStringIndex(text);
  if (index < 0) return;  // an owner-kept list that did not take it
  SetItemFlags(index, 1, COMBOITEM_BOLD | COMBOITEM_DEFAULT);
  if (index == GetCurSel()) Invalidate();
  if (CButton* box = GetCheckBox()) box->SetCheck(BST_CHECKED);
  CheckSelection();
}

void CCustomComboBox::UserAddChoice() {
  const CXTString<wchar_t> text = GetText();
  if (text.IsEmpty() || GetStringIndex(text) >= 0) return;
  // The choice goes in before the parent is told, so its handler finds it listed. When the owner
  // keeps the list, the notification is all that happens here.
  if (!(m_mode & COMBO_OWNER_KEEPS_LIST)) AddChoice(text);
  if (CWnd* parent = GetParent())
    parent->SendMessage(WM_COMMAND, MAKEWPARAM(WORD(GetDlgCtrlID()), WORD(kComboChoiceAdded)), LPARAM(m_hWnd));
}

void CCustomComboBox::UserDeleteChoice() {
  const CXTString<wchar_t> text = GetText();
  if (GetStringIndex(text) < 0) return;
  // Sent before the deletion, the reverse of adding, so the parent can still read the item while
  // it handles the message.
  if (CWnd* parent = GetParent())
    parent->SendMessage(WM_COMMAND, MAKEWPARAM(WORD(GetDlgCtrlID()), WORD(kComboChoiceDeleting)), LPARAM(m_hWnd));
  if (!(m_mode & COMBO_OWNER_KEEPS_LIST)) DeleteChoice(text);
}

BOOL CCustomComboBox::PreTranslateMessage(MSG* msg) {
  if (msg != nullptr && msg->message == WM_KEYDOWN) {
    const bool ctrl = ::GetKeyState(VK_CONTROL) < 0;
    // Plain Enter adds only when both mode bits are set; Ctrl+Enter adds in any settings list. The
    // key still goes on to the base class afterwards.
    if (msg->wParam == VK_RETURN && !ctrl && (m_mode & (COMBO_ENTER_ADDS | COMBO_SETTINGS_LIST)) == (COMBO_ENTER_ADDS | COMBO_SETTINGS_LIST))
      UserAddChoice();
    else if (IsSettings() && ctrl && msg->wParam == VK_RETURN)
      UserAddChoice();
    else if (IsSettings() && ctrl && msg->wParam == VK_DELETE)
      UserDeleteChoice();
  } else if (msg != nullptr && msg->message == WM_RBUTTONDOWN) {
    OnRightClick();
  }
  return CComboBox::PreTranslateMessage(msg);
}

void CCustomComboBox::OnRightClick() {
  if (!IsSettings()) return;
  HMENU loaded = ::LoadMenuW(xFrameworkResources(), MAKEINTRESOURCEW(WORD(IDR_COMBO_SETTINGS_MENU)));
  if (loaded == nullptr) return;
  CCustomMenu menu;
  if (!menu.LoadMenuW(loaded)) {
    ::DestroyMenu(loaded);
    return;
  }
  CMenu* popup = menu.GetSubMenu(0);
  if (popup == nullptr) return;
  const CXTString<wchar_t> text = GetText();
  const bool listed = GetStringIndex(text) >= 0;
  if (!m_setDefaultLabel.IsEmpty())
    popup->ModifyMenu(ID_COMBO_SET_DEFAULT, MF_BYCOMMAND | MF_STRING, ID_COMBO_SET_DEFAULT, m_setDefaultLabel);
  if (!m_removeDefaultLabel.IsEmpty())
    popup->ModifyMenu(ID_COMBO_REMOVE_DEFAULT, MF_BYCOMMAND | MF_STRING, ID_COMBO_REMOVE_DEFAULT, m_removeDefaultLabel);
  // Greying has to follow the ModifyMenu calls, which would set the items back to enabled.
  auto grey = [&](UINT id, bool off) { popup->EnableMenuItem(id, MF_BYCOMMAND | (off ? MF_GRAYED : MF_ENABLED)); };
  grey(ID_COMBO_REMOVE_DEFAULT, FindItem(0, COMBOITEM_DEFAULT) < 0);
  grey(ID_COMBO_ADD, text.IsEmpty() || listed);
  grey(ID_COMBO_SET_DEFAULT, text.IsEmpty());
  grey(ID_COMBO_DELETE, !listed);
  POINT cursor{};
  ::GetCursorPos(&cursor);
  CWnd* owner = AfxGetMainWnd() != nullptr ? AfxGetMainWnd() : this;
  auto* custom = dynamic_cast<CCustomMenu*>(popup);
  const UINT command =
      custom != nullptr
          ? custom->TrackPopupMenu(CPoint(cursor.x, cursor.y), owner, TPM_RETURNCMD | TPM_NONOTIFY, 0)
          : GetCustomMenuManager()->TrackPopupMenu(popup->m_hMenu, cursor.x, cursor.y, owner, FALSE, false);
  RunMenuCommand(command);
}

void CCustomComboBox::RunMenuCommand(UINT command) {
  switch (command) {
    case ID_COMBO_ADD: UserAddChoice(); break;
    case ID_COMBO_DELETE: UserDeleteChoice(); break;
    case ID_COMBO_SET_DEFAULT:
      // The first call clears any default, so the second cannot take its toggle-off path. With 2
      // both default and selected, a single call would just clear it; the pair clears it and then
      // sets 2 again.
      OnCheckButton(1);
      OnCheckButton(0);
      break;
    case ID_COMBO_REMOVE_DEFAULT: OnCheckButton(1); break;
    case ID_COMBO_CUT: SendMessage(WM_CUT); break;
    case ID_COMBO_COPY: SendMessage(WM_COPY); break;
    case ID_COMBO_PASTE: SendMessage(WM_PASTE); break;
    default: break;
  }
  // Runs for command 0 as well, when the menu was dismissed without a choice.
  CheckSelection();
}

// Handles the combo's own notifications as the parent reflects them. FALSE lets the parent handle
// them too, while TRUE, returned for CBN_EDITCHANGE, ends the handling here.
BOOL CCustomComboBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == WM_COMMAND) {
    switch (HIWORD(wParam)) {
      case CBN_SELCHANGE: {
        m_chosenFromList = 1;
        const int selection = GetCurSel();
        // A greyed item is not taken: the last item taken comes back, by
        // mouse or by keyboard.
        if (selection >= 0 && (GetItemFlags(selection) & COMBOITEM_DISABLED))
          SetCurSel(m_previousSelection);
        else
          m_previousSelection = selection;
        CheckSelection();
        return FALSE;
      }
      case CBN_EDITCHANGE:
        // Typing makes the text the authority again, so this must come before CheckSelection asks
        // for the selected item.
        m_chosenFromList = 0;
        if (IsSettings()) CheckSelection();
        *result = 0;
        return TRUE;
      case CBN_CLOSEUP: CheckSelection(); return FALSE;
      case CBN_DROPDOWN:
        // The edit drops any bold while the list is open; CheckSelection restores it on closing if
        // the default is still chosen.
        if (IsSettings())
          if (CEdit* edit = GetEditControl()) edit->SendMessage(WM_SETFONT, WPARAM(GetNormalFont()->m_hObject), TRUE);
        return FALSE;
      default: break;
    }
  }
  return CComboBox::OnChildNotify(message, wParam, lParam, result);
}
