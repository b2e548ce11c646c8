// Binding, validation, command and message routing, key handling and the
// registered message of the dialog layer; CQorlDialog.
#include "qorltools/framework/default_dialog.h"

#include <cstdarg>
#include <cwchar>

#include "platform/mfc/data_exchange.h"
#include "platform/mfc/frame_wnd.h"
#include "platform/win32/common_controls.h"
#include "platform/win32/virtual_keys.h"
#include "qorltools/framework/arrow_button.h"
#include "qorltools/framework/separator_ctrl.h"
#include "qorltools/framework/message_box.h"
#include "qorltools/framework/window_helpers.h"
#include "qorltools/runtime/fourcc.h"
#include "qorltools/runtime/xexception.h"

const unsigned int WM_DLG_REGISTER_MSG = RegisterWindowMessageW(L"QorlDialogRegisterMsg");

namespace {

constexpr unsigned kInvalidParamsMessage = 5235;
constexpr UINT kHelpCommand = 0xE146;

bool IsClass(HWND hwnd, const wchar_t* name) {
  return hwnd != nullptr && CDefaultDlg::GetClassNameW(hwnd).CompareNoCase(name) == 0;
}

bool IsAnyEditClass(HWND hwnd) {
  return IsClass(hwnd, L"Edit") || IsClass(hwnd, L"RichEdit") || IsClass(hwnd, L"RichEdit20A");
}

bool IsChildStyle(HWND hwnd) { return hwnd != nullptr && (::GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_CHILD) != 0; }

// An enabled, writable single-line or multi-line "Edit".
bool IsWritableEdit(HWND hwnd) {
  return IsClass(hwnd, L"Edit") && ::IsWindowEnabled(hwnd) &&
         (::GetWindowLongPtrW(hwnd, GWL_STYLE) & ES_READONLY) == 0;
}

// Counts the arguments of a list ended by 0.
template <typename F>
void ForEachId(unsigned first, va_list args, F each) {
  for (unsigned id = first; id != 0; id = va_arg(args, unsigned)) each(id);
}

}  // namespace

// --- binding ------------------------------------------------------------------

CDefaultDlg::CDefaultDlg() = default;

CDefaultDlg::~CDefaultDlg() = default;

void CDefaultDlg::SetDialog(CDialog* dialog, CCustomData* record) {
  m_dialog = dialog;
  m_record = record;
}

HWND CDefaultDlg::Control(unsigned id) const {
  HWND dialog = DialogWindow();
  return dialog != nullptr && ::IsWindow(dialog) ? ::GetDlgItem(dialog, int(id)) : nullptr;
}

bool CDefaultDlg::IsChildDialog() const { return IsChildStyle(DialogWindow()); }

void CDefaultDlg::PostToDialog(unsigned code, LPARAM value) const {
  if (HWND dialog = DialogWindow()) ::PostMessageW(dialog, WM_DLG_REGISTER_MSG, code, value);
}

void CDefaultDlg::ReinitDialog(const CCustomData& record) {
  if (m_record != nullptr && m_record != &record) *m_record = record;
  if (DialogWindow() == nullptr) return;
  m_state = 1;
  if (m_record != nullptr) InitData(*m_record);
  DialogChange(0, 0, 0);
  m_state = 0;
}

void CDefaultDlg::AddVerifyDataCallback(int (*callback)(unsigned, unsigned, void*), void* user) {
  m_callbacks.push_back({callback, user});
}

CXTString<wchar_t> CDefaultDlg::GetClassNameW(HWND hwnd) {
  if (hwnd == nullptr) return CXTString<wchar_t>();
  wchar_t name[50] = {};
  ::GetClassNameW(hwnd, name, 50);
  return CXTString<wchar_t>(name);
}

CXTString<wchar_t> CDefaultDlg::GetClassNameW(const CWnd* wnd) {
  return GetClassNameW(wnd != nullptr ? wnd->m_hWnd : nullptr);
}

// --- direction and validation -----------------------------------------------------

void CDefaultDlg::SetDataToDialog() {
  if (DialogWindow() == nullptr) return;
  m_reading = 0;
  CDataExchange dx(m_dialog, FALSE);
  try {
    m_dialog->DoDataExchange(&dx);
  } catch (const CUserException&) {
  }
  ExchangeData();
}

void CDefaultDlg::GetDataFromDialog() {
  if (m_state == 1 || DialogWindow() == nullptr) return;
  m_paramsValid = 1;
  m_reading = 1;
  CDataExchange dx(m_dialog, TRUE);
  try {
    m_dialog->DoDataExchange(&dx);
  } catch (const CUserException&) {
    // The class library has told the user already.
    m_paramsValid = 0;
  }
  ExchangeData();
}

int CDefaultDlg::VerifyData(unsigned, unsigned) {
  GetDataFromDialog();
  if (!m_paramsValid) return 0;
  SetDataToDialog();
  return 1;
}

int CDefaultDlg::DialogChange(unsigned id, int userChange, unsigned notification) {
  m_userChange = userChange;
  ++m_busy;
  int result = 0;
  try {
    for (size_t i = 0; i < m_callbacks.size(); ++i) {
      const _VerifyDataInfo info = m_callbacks[i];
      if (info.callback != nullptr) info.callback(id, notification, info.user);
    }
    result = VerifyData(id, notification);
  } catch (...) {
    result = 0;
  }
  XDeleteThreadException();
  --m_busy;
  return result;
}

int CDefaultDlg::ValidateDialog(int save, CCustomData* record) {
  m_state = 2;
  if (DialogChange(1, 0, 0) == 0) {
    m_state = 0;
    return 0;
  }
  CCustomData* target = record != nullptr ? record : m_record;
  if (save && target != nullptr) SaveData(*target);
  return 1;
}

void CDefaultDlg::InvalidParams(unsigned id, unsigned messageId, int force) {
  if ((m_state == 2 || force) && m_paramsValid) {
    if (messageId != unsigned(-1))
      CaptionedMessageBox(CXTString<wchar_t>(), xLoadString(messageId != 0 ? messageId : kInvalidParamsMessage),
                          MB_OK | MB_ICONWARNING);
    if (HWND control = Control(id)) {
      ::SetFocus(control);
      if (IsWritableEdit(control)) ::PostMessageW(control, EM_SETSEL, 0, -1);
    }
    m_paramsValid = 0;
    throw CUserException();
  }
  m_paramsValid = 0;
}

// --- control operations -------------------------------------------------------------

CXTString<wchar_t> CDefaultDlg::GetText(unsigned id, bool trim) const {
  HWND control = Control(id);
  if (control == nullptr) return CXTString<wchar_t>();
  const int length = ::GetWindowTextLengthW(control);
  std::vector<wchar_t> buffer(size_t(length) + 1, L'\0');
  ::GetWindowTextW(control, buffer.data(), length + 1);
  CXTString<wchar_t> text(buffer.data());
  if (trim) text.Trim();
  return text;
}

bool CDefaultDlg::SetText(unsigned id, const wchar_t* text) {
  HWND control = Control(id);
  if (control == nullptr) return false;
  const wchar_t* wanted = text != nullptr ? text : L"";
  if (std::wcscmp(static_cast<const wchar_t*>(GetText(id)), wanted) == 0) return true;
  const bool hadFocus = ::GetFocus() == control;
  ++m_busy;
  ::SetWindowTextW(control, wanted);
  if (const DlgControlInfo* info = InfoOf(control); info != nullptr && (info->flags & DLG_CTRL_FIT_TEXT) != 0)
    FitTextHeight(control);
  if (hadFocus && ::GetFocus() != control) ::SetFocus(control);
  --m_busy;
  return true;
}

void CDefaultDlg::SetTexts(const wchar_t* text, ...) {
  va_list args;
  va_start(args, text);
  if (DialogWindow() != nullptr) ForEachId(va_arg(args, unsigned), args, [&](unsigned id) { SetText(id, text); });
  va_end(args);
}

void CDefaultDlg::EnableControls(int enable, ...) {
  va_list args;
  va_start(args, enable);
  if (DialogWindow() != nullptr)
    ForEachId(va_arg(args, unsigned), args, [&](unsigned id) { EnableControl(id, enable != 0); });
  va_end(args);
}

void CDefaultDlg::ShowControls(int show, ...) {
  va_list args;
  va_start(args, show);
  if (DialogWindow() != nullptr)
    ForEachId(va_arg(args, unsigned), args, [&](unsigned id) {
      if (HWND control = Control(id)) ::ShowWindow(control, show ? SW_SHOWNA : SW_HIDE);
    });
  va_end(args);
}

void CDefaultDlg::SetRanges(int min, int max, ...) {
  va_list args;
  va_start(args, max);
  if (DialogWindow() != nullptr) ForEachId(va_arg(args, unsigned), args, [&](unsigned id) { SetRange(id, min, max); });
  va_end(args);
}

bool CDefaultDlg::EnableControl(unsigned id, bool enable) {
  HWND control = Control(id);
  if (control == nullptr) return false;
  ::EnableWindow(control, enable);
  return true;
}

bool CDefaultDlg::IsControlEnabled(unsigned id) const {
  HWND control = Control(id);
  return control != nullptr && ::IsWindowEnabled(control);
}

void CDefaultDlg::EnableAllControls(bool enable) {
  HWND dialog = DialogWindow();
  if (dialog == nullptr) return;
  for (HWND child = ::GetWindow(dialog, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT))
    ::EnableWindow(child, enable);
}

bool CDefaultDlg::SetItemFont(unsigned id, CFont* font, bool redraw) {
  HWND control = Control(id);
  if (control == nullptr) return false;
  ::SendMessageW(control, WM_SETFONT, WPARAM(font != nullptr ? font->m_hObject : nullptr), redraw);
  return true;
}

bool CDefaultDlg::SetRange(unsigned id, int min, int max) {
  HWND control = Control(id);
  if (!IsClass(control, L"msctls_trackbar32")) return false;
  ::SendMessageW(control, TBM_SETRANGEMIN, FALSE, min);
  ::SendMessageW(control, TBM_SETRANGEMAX, FALSE, max);
  return true;
}

bool CDefaultDlg::SlideText(CDialog* dialog, unsigned id, int position) {
  if (dialog == nullptr || dialog->m_hWnd == nullptr) return false;
  HWND control = ::GetDlgItem(dialog->m_hWnd, int(id));
  if (!IsClass(control, L"Edit")) return false;
  const int at = position == -1 ? ::GetWindowTextLengthW(control) : position;
  ::SendMessageW(control, EM_SETSEL, WPARAM(at), LPARAM(at));
  return true;
}

bool CDefaultDlg::SlideText(unsigned id, int position) { return SlideText(m_dialog, id, position); }

bool CDefaultDlg::IsItemClipped(unsigned id, int& clipped) const {
  HWND control = Control(id);
  if (control == nullptr) return false;
  RECT r;
  ::GetWindowRect(control, &r);
  for (HWND up = ::GetParent(control); up != nullptr; up = ::GetParent(up)) {
    RECT client;
    ::GetClientRect(up, &client);
    ::MapWindowPoints(up, nullptr, reinterpret_cast<POINT*>(&client), 2);
    RECT inside;
    if (!::IntersectRect(&inside, &r, &client)) {
      clipped = 0;
      return true;
    }
    if (!::EqualRect(&inside, &r)) {
      clipped = 1;
      return true;
    }
    if (!IsChildStyle(up)) break;
  }
  return false;
}

bool CDefaultDlg::IsUnfold(unsigned id) const {
  auto* separator = dynamic_cast<CSeparatorCtrl*>(CWnd::FromHandlePermanent(Control(id)));
  return separator != nullptr && separator->IsFlagSet(2);
}

void CDefaultDlg::SetUnfoldControls(unsigned id, ...) {
  va_list args;
  va_start(args, id);
  for (unsigned next = id; next != 0; next = va_arg(args, unsigned)) {
    const int unfolded = va_arg(args, int);
    auto* separator = dynamic_cast<CSeparatorCtrl*>(CWnd::FromHandlePermanent(Control(next)));
    if (separator == nullptr) continue;
    separator->SetFlag(1, true);
    separator->SetFlag(2, unfolded != 0);
  }
  va_end(args);
}

// --- command routing ---------------------------------------------------------------

BOOL CDefaultDlg::OnPreCmdMsg(unsigned id, int code) {
  if (code != 0) return FALSE;
  if (id == IDCANCEL && Control(IDCANCEL) != nullptr) {
    if (IsFlagSet(DLG_FLAG_NO_CANCEL)) return TRUE;
    DialogChange(IDCANCEL, 1, 0);
    PostToDialog(DLG_MSG_CLOSE, IDCANCEL);
    return FALSE;
  }
  if (id == IDOK && Control(IDOK) != nullptr) {
    m_state = 2;
    if (DialogChange(IDOK, 0, 0) == 0) {
      m_state = 0;
      return TRUE;
    }
    if (m_record != nullptr) SaveData(*m_record);
    PostToDialog(DLG_MSG_CLOSE, IDOK);
    return FALSE;
  }
  return FALSE;
}

BOOL CDefaultDlg::OnPostCmdMsg(unsigned id, int code) {
  if (m_busy != 0) return FALSE;
  HWND control = Control(id);
  if (control == nullptr) return FALSE;
  // Notifications arrive with WM_NOTIFY in the high word.
  if (HIWORD(unsigned(code)) == WM_NOTIFY) code = int(short(LOWORD(unsigned(code))));
  auto change = [&](bool focusLost) {
    if (focusLost) OnFocusChanged(id, false);
    DialogChange(id, 1, unsigned(code));
    return TRUE;
  };
  if (IsAnyEditClass(control)) {
    if (code == EN_SETFOCUS) {
      if (IsWritableEdit(control)) {
        OnFocusChanged(id, true);
        ::PostMessageW(control, EM_SETSEL, 0, -1);
      }
      return FALSE;
    }
    if (code == EN_KILLFOCUS) return change(true);
    if (code == EN_CHANGE) return change(false);
    return FALSE;
  }
  if (IsClass(control, L"ComboBox") || IsClass(control, L"ComboBoxEx32")) {
    switch (code) {
      case 1: case 5: case 6: case 7: case 8: case 999: case 1000: case -804: case -806: return change(false);
      case 3: case 4: return change(true);
      default: return FALSE;
    }
  }
  if (IsClass(control, L"Button") || IsClass(control, L"MFCButton")) {
    if (code == 0 || code == 5 || code == 99) return change(false);
    return FALSE;
  }
  if (IsClass(control, L"ListBox")) {
    if (code == 1) return change(false);
    if (code == 5) return change(true);
    return FALSE;
  }
  if (IsClass(control, L"msctls_hotkey32")) {
    if (code == EN_SETFOCUS) OnFocusChanged(id, true);
    else if (code == EN_KILLFOCUS) OnFocusChanged(id, false);
    else if (code == EN_CHANGE) return change(false);
  }
  return FALSE;
}

// --- window messages ------------------------------------------------------------------

bool CDefaultDlg::StepUpDownBuddy(HWND buddy, int delta) {
  const unsigned id = unsigned(::GetDlgCtrlID(buddy));
  const CXTString<wchar_t> text = GetText(id, true);
  const wchar_t* s = text;
  wchar_t formatted[64];
  if (const wchar_t* point = std::wcschr(s, L'.')) {
    double value = 0;
    if (std::swscanf(s, L"%lf", &value) != 1) return false;
    int digits = 0;
    while (point[1 + digits] >= L'0' && point[1 + digits] <= L'9') ++digits;
    digits = digits < 1 ? 1 : (digits > 7 ? 7 : digits);
    long long power = 1;
    for (int i = 1; i < digits; ++i) power *= 10;
    value -= double(delta) / double(power);
    wchar_t format[16];
    std::swprintf(format, 16, L"%%.%df", digits);
    std::swprintf(formatted, 64, format, value);
  } else {
    int value = 0;
    if (std::swscanf(s, L"%d", &value) != 1) return false;
    std::swprintf(formatted, 64, L"%d", value - delta);
  }
  SetText(id, formatted);
  DialogChange(id, 0, EN_CHANGE);
  return true;
}

BOOL CDefaultDlg::OnRegisteredMessage(WPARAM code, LPARAM value) {
  HWND dialog = DialogWindow();
  switch (code) {
    case DLG_MSG_SHOW:
      // A dialog hidden since the request (its program hid it for a window
      // of its own) stays hidden.
      if (m_showPending != 0) ::ShowWindow(dialog, SW_SHOW);
      m_showPending = 0;
      break;
    case DLG_MSG_CHANGE: DialogChange(unsigned(value), 0, 0); break;
    case DLG_MSG_FOCUS:
      if (HWND control = Control(unsigned(value))) ::SetFocus(control);
      break;
    case DLG_MSG_DEFAULT_BUTTON: {
      HWND control = Control(unsigned(value));
      if (control == nullptr) break;
      const DWORD current = DWORD(::SendMessageW(dialog, DM_GETDEFID, 0, 0));
      if (HIWORD(current) == DC_HASDEFID) {
        HWND old = Control(LOWORD(current));
        if (IsClass(old, L"Button")) ::SendMessageW(old, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
      }
      ::SendMessageW(dialog, DM_SETDEFID, WPARAM(value), 0);
      if (IsClass(control, L"Button")) ::SendMessageW(control, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
      ::SetFocus(control);
      break;
    }
    case DLG_MSG_CLOSE:
      if (IsFlagSet(DLG_FLAG_MODAL)) m_dialog->EndDialog(int(value));
      else m_dialog->DestroyWindow();
      break;
    case DLG_MSG_RELAYOUT: {
      RECT r;
      ::GetWindowRect(dialog, &r);
      const SIZE size{r.right - r.left, r.bottom - r.top};
      if (size.cx != m_rememberedSize.cx || size.cy != m_rememberedSize.cy) {
        m_rememberedSize = size;
        SetClipFlag();
        SetControlsPos(false);
      }
      break;
    }
    default: break;
  }
  return TRUE;
}

BOOL CDefaultDlg::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  HWND dialog = DialogWindow();
  if (dialog == nullptr) return FALSE;
  if (message == WM_DLG_REGISTER_MSG) {
    *result = 0;
    return OnRegisteredMessage(wParam, lParam);
  }
  switch (message) {
    case WM_DESTROY: SaveDialogPosition(); return FALSE;
    case WM_SHOWWINDOW:
      if (wParam == FALSE) m_showPending = 0;
      return FALSE;
    case WM_HELP:
      *result = TRUE;
      if (!IsClass(::GetFocus(), L"msctls_hotkey32")) ::PostMessageW(dialog, WM_COMMAND, kHelpCommand, 0);
      return TRUE;
    case WM_SETCURSOR:
      if (IsFlagSet(DLG_FLAG_DRAGGABLE | DLG_FLAG_OVER_EMPTY)) {
        ::SetCursor(::LoadCursorW(nullptr, IDC_SIZEALL));
        *result = TRUE;
        return TRUE;
      }
      return FALSE;
    case WM_CAPTURECHANGED: SetFlags(DLG_FLAG_DRAGGING, false); return FALSE;
    case WM_WINDOWPOSCHANGING: {
      auto* pos = reinterpret_cast<WINDOWPOS*>(lParam);
      if (pos != nullptr && (pos->flags & SWP_NOSIZE) == 0) {
        if (IsChildDialog()) {
          RECT visible{};
          for (const auto& [hwnd, info] : m_controls)
            if (::IsWindowVisible(hwnd)) ::UnionRect(&visible, &visible, &info.layout);
          ::AdjustWindowRectEx(&visible, DWORD(::GetWindowLongPtrW(dialog, GWL_STYLE)), FALSE,
                               DWORD(::GetWindowLongPtrW(dialog, GWL_EXSTYLE)));
          if (pos->cy < visible.bottom - visible.top) pos->cy = visible.bottom - visible.top;
        }
        PostToDialog(DLG_MSG_RELAYOUT, 0);
      }
      return FALSE;
    }
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(lParam);
      if (header == nullptr) return FALSE;
      if (header->code == UDN_DELTAPOS && IsClass(header->hwndFrom, L"msctls_updown32")) {
        HWND buddy = HWND(::SendMessageW(header->hwndFrom, UDM_GETBUDDY, 0, 0));
        if (!IsClass(buddy, L"Edit")) return FALSE;
        if (!StepUpDownBuddy(buddy, reinterpret_cast<NMUPDOWN*>(lParam)->iDelta)) return FALSE;
        *result = 1;
        return TRUE;
      }
      if (header->code == DTN_DATETIMECHANGE && IsClass(header->hwndFrom, L"SysDateTimePick32"))
        DialogChange(unsigned(header->idFrom), 1, unsigned(DTN_DATETIMECHANGE));
      return FALSE;
    }
    case WM_HSCROLL:
    case WM_VSCROLL: {
      HWND bar = HWND(lParam);
      if (IsClass(bar, L"msctls_trackbar32")) DialogChange(unsigned(::GetDlgCtrlID(bar)), 1, LOWORD(wParam));
      return FALSE;
    }
    default: return FALSE;
  }
}

// --- keys ---------------------------------------------------------------------------------

bool CDefaultDlg::IsEditMsg(const MSG* msg, bool& passOn) {
  passOn = true;
  if (msg == nullptr || !IsAnyEditClass(msg->hwnd)) return false;
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN &&
      (::GetWindowLongPtrW(msg->hwnd, GWL_STYLE) & ES_WANTRETURN) == 0 && !IsFlagSet(DLG_FLAG_KEEP_ENTER))
    passOn = false;
  return true;
}

void CDefaultDlg::InitRelayKeydown(const MSG* msg) {
  HWND dialog = DialogWindow();
  if (msg == nullptr || !IsChildStyle(dialog) || !IsChildStyle(::GetParent(dialog))) return;
  if ((msg->wParam >= 1 && msg->wParam <= 47) || msg->wParam == VK_F1) return;
  m_relayedKey = *msg;
  m_relayPending = 1;
}

BOOL CDefaultDlg::PreTranslateMessage(MSG* msg) {
  HWND dialog = DialogWindow();
  if (msg == nullptr || dialog == nullptr) return FALSE;
  switch (msg->message) {
    case WM_KEYDOWN: {
      if (msg->wParam == VK_ESCAPE &&
          ((IsChildStyle(dialog) && IsChildStyle(::GetParent(dialog))) || IsFlagSet(DLG_FLAG_NO_CANCEL)))
        return TRUE;
      bool passOn = true;
      if (IsEditMsg(msg, passOn) && !passOn) {
        HWND ok = Control(IDOK);
        HWND target = dialog;
        if (ok != nullptr) {
          if (::IsWindowEnabled(ok)) target = ok;
        } else if (HWND parent = ::GetParent(dialog)) {
          HWND parentOk = ::GetDlgItem(parent, IDOK);
          if (parentOk != nullptr && ::IsWindowEnabled(parentOk)) target = parentOk;
        }
        ::SetFocus(target);
        return TRUE;
      }
      InitRelayKeydown(msg);
      return FALSE;
    }
    case WM_SYSKEYDOWN:
      if (!IsAnyEditClass(msg->hwnd)) InitRelayKeydown(msg);
      return FALSE;
    case WM_CHAR:
    case WM_DEADCHAR:
      if (m_relayPending) {
        const WPARAM key = m_relayedKey.wParam;
        const bool control = (::GetKeyState(VK_CONTROL) & 0x8000) != 0;
        if (!(control && key != 'C' && key != 'V' && key != 'X')) m_relayPending = 0;
      }
      return FALSE;
    case WM_KEYUP:
    case WM_SYSKEYUP:
      if (m_relayPending) {
        m_relayPending = 0;
        CFrameWnd* frame = m_dialog->GetParentFrame();
        HWND to = frame != nullptr ? frame->m_hWnd : ::GetParent(dialog);
        if (to != nullptr) ::PostMessageW(to, m_relayedKey.message, m_relayedKey.wParam, m_relayedKey.lParam);
      }
      return FALSE;
    default: return HandleDragMouse(msg) ? TRUE : FALSE;
  }
}

// --- initialisation -------------------------------------------------------------------------

BOOL CDefaultDlg::OnInitDialog() {
  HWND dialog = DialogWindow();
  if (dialog == nullptr) return FALSE;
  std::vector<HWND> children;
  for (HWND child = ::GetWindow(dialog, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT))
    children.push_back(child);
  for (HWND child : children) {
    if (CWnd::FromHandlePermanent(child) != nullptr) continue;
    const DWORD style = DWORD(::GetWindowLongPtrW(child, GWL_STYLE));
    if (IsClass(child, L"ComboBox")) {
      ComboSetDefaultHeight(unsigned(::GetDlgCtrlID(child)), -1);
    } else if (IsClass(child, L"Button")) {
      const DWORD type = style & BS_TYPEMASK;
      if (type == BS_GROUPBOX) {
        CSeparatorCtrl::SubclassStatic(child);
      } else if (type == BS_SPLITBUTTON || type == BS_DEFSPLITBUTTON) {
        ::SetWindowLongPtrW(child, GWL_STYLE,
                            LONG_PTR((style & ~BS_TYPEMASK) | (type == BS_DEFSPLITBUTTON ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON)));
        CCustomArrowButton::SubclassSplitButton(child);
      }
    }
  }
  SaveDialogState();
  m_busy = 0;
  if (m_record != nullptr) InitData(*m_record);
  DialogChange(0, 0, 0);
  m_state = 0;
  RECT r;
  ::GetWindowRect(dialog, &r);
  m_rememberedSize = SIZE{r.right - r.left, r.bottom - r.top};
  InitDialogPosition();
  SetFlags(DLG_FLAG_INITIALISED, true);
  return TRUE;
}

LRESULT CDefaultDlg::OnDifferShowDialog(WPARAM, LPARAM) {
  if (HWND dialog = DialogWindow()) ::ShowWindow(dialog, SW_SHOW);
  return 1;
}

void CDefaultDlg::InitDialogPosition() {
  HWND dialog = DialogWindow();
  if (dialog == nullptr) return;
  if (!IsChildDialog()) {
    int x = 0, y = 0;
    const bool known = m_record != nullptr && m_record->GetInt(qorl::FourCC("DGXP"), x, 0) &&
                       m_record->GetInt(qorl::FourCC("DGYP"), y, 0);
    if (known) ::SetWindowPos(dialog, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    else m_dialog->CenterWindow();
    RECT r;
    ::GetWindowRect(dialog, &r);
    int left = r.left, top = r.top;
    SetWindowInDisplay(m_dialog, left, top, WID_MOVE);
  }
  if (!::IsWindowVisible(dialog)) {
    m_showPending = 1;
    PostToDialog(DLG_MSG_SHOW, 0);
  }
}

void CDefaultDlg::SaveDialogPosition() {
  HWND dialog = DialogWindow();
  if (dialog == nullptr || IsChildDialog() || m_record == nullptr) return;
  RECT r;
  ::GetWindowRect(dialog, &r);
  m_record->SetInt(qorl::FourCC("DGXP"), int(r.left));
  m_record->SetInt(qorl::FourCC("DGYP"), int(r.top));
}

void CDefaultDlg::OnSize(int, int) { PostToDialog(DLG_MSG_RELAYOUT, 0); }

// --- CQorlDialog ------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CQorlDialog, CDialogEx)

CQorlDialog::CQorlDialog(CCustomData* record, unsigned templateId, CWnd* parent) : CDialogEx(templateId, parent) {
  SetDialog(this, record);
}

CQorlDialog::~CQorlDialog() {
  // The window goes while the layer can still save the position.
  if (m_hWnd != nullptr && FromHandlePermanent(m_hWnd) == this) DestroyWindow();
}

BOOL CQorlDialog::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  if (m_hWnd == nullptr) return FALSE;
  const bool query = pHandlerInfo != nullptr;
  if (!query && OnPreCmdMsg(nID, nCode)) return TRUE;
  if (CDialogEx::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  return !query && OnPostCmdMsg(nID, nCode);
}

BOOL CQorlDialog::PreTranslateMessage(MSG* msg) {
  if (CDefaultDlg::PreTranslateMessage(msg)) return TRUE;
  return CDialogEx::PreTranslateMessage(msg);
}

BOOL CQorlDialog::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (CDefaultDlg::OnWndMsg(message, wParam, lParam, result)) return TRUE;
  if (message == WM_SIZE) CDefaultDlg::OnSize(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
  return CDialogEx::OnWndMsg(message, wParam, lParam, result);
}

INT_PTR CQorlDialog::DoModal() {
  SetFlags(DLG_FLAG_MODAL, true);
  const INT_PTR result = CDialogEx::DoModal();
  SetFlags(DLG_FLAG_MODAL, false);
  return result;
}

BOOL CQorlDialog::OnInitDialog() {
  CDialogEx::OnInitDialog();
  CDefaultDlg::OnInitDialog();
  return TRUE;
}
