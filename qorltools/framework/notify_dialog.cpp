#include "qorltools/framework/notify_dialog.h"

#include <algorithm>
#include <cstdint>
#include <mutex>

#include "platform/mfc/data_exchange.h"
#include "platform/win32/controls.h"
#include "platform/win32/window_input.h"
#include "qorltools/framework/drawing_helpers.h"
#include "qorltools/resources/framework_resources.h"
#include "qorltools/runtime/fourcc.h"
#include "qorltools/runtime/thread_tree.h"
#include "qorltools/services/app_paths.h"

namespace {

constexpr unsigned kStringYes = 5389;
constexpr unsigned kStringNo = 5291;
constexpr unsigned kStringAlwaysNo = 5288;
constexpr unsigned kStringAlwaysChoice = 5289;
constexpr unsigned kStringAlwaysYes = 5290;

struct Entry {
  uint32_t remembered = 0;
  uint32_t answer = 0;
};

struct Record {
  std::mutex lock;
  CCustomData data;
  bool loaded = false;
};

Record& TheRecord() {
  static Record record;
  return record;
}

CXTString<wchar_t> RecordFile() { return GetUserPreferencesPath(true) + L"notifydlg.prefs"; }

bool ReadEntry(const CCustomData& data, unsigned id, Entry& entry) {
  unsigned char bytes[8];
  if (!data.GetBinary(id, bytes, sizeof bytes)) return false;
  auto word = [&](int at) {
    return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
           uint32_t(bytes[at + 3]) << 24;
  };
  entry.remembered = word(0);
  entry.answer = word(4);
  return true;
}

void WriteEntry(CCustomData& data, unsigned id, const Entry& entry) {
  unsigned char bytes[8];
  for (int i = 0; i < 4; ++i) {
    bytes[i] = static_cast<unsigned char>(entry.remembered >> (8 * i));
    bytes[4 + i] = static_cast<unsigned char>(entry.answer >> (8 * i));
  }
  data.SetBinary(id, bytes, sizeof bytes);
}

bool IsSilent() { return IsSilentThread(0); }

}  // namespace

IMPLEMENT_DYNAMIC(CNotifyDlg, CQorlDialog)

CNotifyDlg::CNotifyDlg(unsigned flags, const CXTString<wchar_t>& title, const CXTString<wchar_t>& text)
    : CQorlDialog(&Load(), IDD_NOTIFY, CWnd::FromHandle(::GetActiveWindow())),
      m_flags(flags),
      m_id(0),
      m_textValue(text),
      m_title(title) {
  m_lpDialogTemplate = FindDialogResource(xFrameworkResources(), MAKEINTRESOURCEW(WORD(IDD_NOTIFY)));
}

CNotifyDlg::CNotifyDlg(unsigned flags, unsigned id, const CXTString<wchar_t>& title, const CXTString<wchar_t>& text,
                       const CXTString<wchar_t>& firstButton, const CXTString<wchar_t>& secondButton,
                       const CXTString<wchar_t>& checkText)
    : CNotifyDlg(flags, title, text) {
  m_id = id;
  m_firstButton = firstButton;
  m_secondButton = secondButton;
  m_checkText = checkText;
  SetFlags(DLG_FLAG_NO_CANCEL, true);
}

CNotifyDlg::~CNotifyDlg() = default;

CCustomData& CNotifyDlg::Load() {
  Record& record = TheRecord();
  std::lock_guard<std::mutex> lock(record.lock);
  if (!record.loaded) {
    record.loaded = true;
    record.data.RemoveAll();
    // A missing or unreadable file leaves the record empty.
    if (!record.data.LoadFromPrefs(RecordFile(), qorl::FourCC("DLGP"), qorl::FourCC("NOTI"))) record.data.RemoveAll();
  }
  return record.data;
}

void CNotifyDlg::Save() {
  CCustomData& data = Load();
  data.SaveToPrefs(RecordFile(), qorl::FourCC("DLGP"), qorl::FourCC("NOTI"));
}

void CNotifyDlg::ForgetRecord() {
  Record& record = TheRecord();
  std::lock_guard<std::mutex> lock(record.lock);
  record.loaded = false;
  record.data.RemoveAll();
}

bool CNotifyDlg::DialogIsShown(unsigned id) {
  Entry entry;
  return ReadEntry(Load(), id, entry) && entry.remembered == 0;
}

int CNotifyDlg::GetDefaultAnswer(unsigned id) {
  Entry entry;
  return ReadEntry(Load(), id, entry) ? int(entry.answer) : 0;
}

void CNotifyDlg::SetDefaultAnswer(unsigned id, int answer) {
  CCustomData& data = Load();
  if (answer == 0) {
    data.RemoveCustom(id);
    return;
  }
  WriteEntry(data, id, Entry{1, uint32_t(answer)});
  Save();
}

int CNotifyDlg::ShowDialog(unsigned flags, unsigned id, const CXTString<wchar_t>& title,
                           const CXTString<wchar_t>& text, const CXTString<wchar_t>& firstButton,
                           const CXTString<wchar_t>& secondButton, const CXTString<wchar_t>& checkText) {
  CNotifyDlg box(flags, id, title, text, firstButton, secondButton, checkText);
  return box.ShowDialog2(flags, id, title, text, firstButton, secondButton, checkText);
}

int CNotifyDlg::ShowDialog2(unsigned flags, unsigned id, const CXTString<wchar_t>&, const CXTString<wchar_t>&,
                            const CXTString<wchar_t>&, const CXTString<wchar_t>&, const CXTString<wchar_t>&) {
  const bool question = (flags & NOTIFY_QUESTION) != 0;
  const int byDefault = question && (flags & NOTIFY_DEFAULT_NO) != 0 ? kSecond : kFirst;
  m_remembered = 0;
  m_answer = byDefault;
  Entry entry;
  if (ReadEntry(Load(), id, entry)) m_remembered = int(entry.remembered), m_answer = int(entry.answer);
  if (m_remembered == 0 || (flags & NOTIFY_FORCE) != 0) {
    if ((flags & NOTIFY_PRESELECT_DEFAULT) != 0) m_answer = byDefault;
    if (IsSilent()) return m_answer;
    // The check box starts as the entry left it.
    const INT_PTR result = DoModal();
    if (result == kFirst || result == kSecond) m_answer = int(result);
    if (question && m_remembered != 0 &&
        (((flags & NOTIFY_ALWAYS_YES) != 0 && m_answer == kSecond) ||
         ((flags & NOTIFY_ALWAYS_NO) != 0 && m_answer == kFirst)))
      m_remembered = 0;
    WriteEntry(Load(), id, Entry{uint32_t(m_remembered != 0 ? 1 : 0), uint32_t(m_answer)});
    Save();
    return m_answer;
  }
  if ((flags & NOTIFY_ALWAYS_YES) != 0) return kFirst;
  if ((flags & NOTIFY_ALWAYS_NO) != 0) return kSecond;
  return m_answer;
}

void CNotifyDlg::DoDataExchange(CDataExchange* dx) {
  CQorlDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_NOTIFY_TEXT, m_text);
  DDX_Control(dx, IDC_NOTIFY_TITLE, m_titleCtrl);
}

void CNotifyDlg::ExchangeData() { ExchangeBool(IDC_NOTIFY_CHECK, m_remembered); }

int CNotifyDlg::VerifyData(unsigned id, unsigned notification) {
  const int valid = CQorlDialog::VerifyData(0, notification);
  if (valid != 0 && (id == unsigned(kFirst) || id == unsigned(kSecond)) && IsFlagSet(DLG_FLAG_MODAL))
    EndDialog(int(id));
  return 1;
}

BOOL CNotifyDlg::OnInitDialog() {
  CQorlDialog::OnInitDialog();
  // 1. Texts.
  ::ShowWindow(::GetDlgItem(m_hWnd, IDC_NOTIFY_CORNER), SW_HIDE);
  SetText(IDC_NOTIFY_TITLE, m_title);
  SetText(IDC_NOTIFY_TEXT, m_textValue);
  // 2. The text area takes the height of its text; the hint line folds away.
  const CXSize needed = m_text.m_hWnd != nullptr ? m_text.GetTextSize() : CXSize();
  ModifyControl(IDC_NOTIFY_TEXT, DLG_MOD_HEIGHT, needed.cy + 15);
  if ((m_flags & NOTIFY_HINT) == 0) ModifyControl(IDC_NOTIFY_HINT, DLG_MOD_COLLAPSE);
  DoControlModification(false);
  // 3.
  if (CFont* bold = GetBoldFont()) ::SendMessageW(::GetDlgItem(m_hWnd, IDC_NOTIFY_TITLE), WM_SETFONT, WPARAM(HFONT(*bold)), TRUE);
  // 4. Buttons and check box.
  HWND first = ::GetDlgItem(m_hWnd, kFirst), second = ::GetDlgItem(m_hWnd, kSecond);
  HWND check = ::GetDlgItem(m_hWnd, IDC_NOTIFY_CHECK);
  if ((m_flags & (NOTIFY_ONE_BUTTON | NOTIFY_ONE_BUTTON2 | NOTIFY_NO_BUTTONS)) != 0) {
    ::ShowWindow(second, SW_HIDE);
    if ((m_flags & NOTIFY_NO_BUTTONS) != 0) ::ShowWindow(first, SW_HIDE);
    if ((m_flags & (NOTIFY_NO_BUTTONS | NOTIFY_FORCE)) != 0) ::ShowWindow(check, SW_HIDE);
  } else if ((m_flags & NOTIFY_QUESTION) != 0) {
    ::SetWindowTextW(first, xLoadString(kStringYes));
    ::SetWindowTextW(second, xLoadString(kStringNo));
    if ((m_flags & NOTIFY_ALWAYS_YES) != 0) ::SetWindowTextW(check, xLoadString(kStringAlwaysYes));
    else if ((m_flags & NOTIFY_ALWAYS_NO) != 0) ::SetWindowTextW(check, xLoadString(kStringAlwaysNo));
    else if ((m_flags & NOTIFY_ALWAYS_CHOICE) != 0) ::SetWindowTextW(check, xLoadString(kStringAlwaysChoice));
    else if ((m_flags & NOTIFY_FORCE) != 0) ::ShowWindow(check, SW_HIDE);
  }
  if (!m_firstButton.IsEmpty()) ::SetWindowTextW(first, m_firstButton);
  if (!m_secondButton.IsEmpty()) ::SetWindowTextW(second, m_secondButton);
  if (!m_checkText.IsEmpty()) ::SetWindowTextW(check, m_checkText);
  // 5.
  AdjustYesNoSize();
  // 6. The answer's button is the default and has the focus.
  ::PostMessageW(m_hWnd, WM_DLG_REGISTER_MSG, DLG_MSG_DEFAULT_BUTTON, LPARAM(m_answer));
  return TRUE;
}

void CNotifyDlg::AdjustYesNoSize() {
  auto windowText = [](HWND hwnd) {
    wchar_t buffer[512] = {};
    ::GetWindowTextW(hwnd, buffer, 512);
    return CXTString<wchar_t>(buffer);
  };
  auto widthFor = [&](HWND hwnd) {
    const CSize size = GetTextLength(this, windowText(hwnd), 1000, 0, nullptr);
    return std::max<int>(size.cx + 10, 50);
  };
  auto rectOf = [&](HWND hwnd) {
    RECT r;
    ::GetWindowRect(hwnd, &r);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&r), 2);
    return r;
  };
  HWND first = ::GetDlgItem(m_hWnd, kFirst), second = ::GetDlgItem(m_hWnd, kSecond);
  HWND check = ::GetDlgItem(m_hWnd, IDC_NOTIFY_CHECK);
  if (first == nullptr || second == nullptr || check == nullptr) return;
  const RECT f = rectOf(first), c = rectOf(check), s = rectOf(second);
  const int fw = widthFor(first), sw = widthFor(second), cw = widthFor(check);
  const int fLeft = f.right - fw;
  ::MoveWindow(first, fLeft, f.top, fw, f.bottom - f.top, TRUE);
  ::MoveWindow(second, fLeft - 10 - sw, s.top, sw, s.bottom - s.top, TRUE);
  ::MoveWindow(check, c.left, c.top, cw + 16, c.bottom - c.top, TRUE);
}

bool CNotifyDlg::Create() {
  if (!CQorlDialog::Create(IDD_NOTIFY, CWnd::FromHandle(::GetActiveWindow()))) return false;
  if (IsSilent()) ShowWindow(SW_HIDE);
  PumpMessages();
  return true;
}

void CNotifyDlg::SetInfo(const CXTString<wchar_t>& title, const CXTString<wchar_t>& text) {
  m_title = title;
  m_textValue = text;
  if (m_hWnd != nullptr) {
    SetText(IDC_NOTIFY_TITLE, m_title);
    SetText(IDC_NOTIFY_TEXT, m_textValue);
  }
  PumpMessages();
}

void CNotifyDlg::PumpMessages() {
  MSG msg;
  while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (m_hWnd != nullptr && ::IsDialogMessageW(m_hWnd, &msg)) continue;
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
}
