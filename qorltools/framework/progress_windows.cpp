/*
 * Shows the state of long operations in small dialogs that the operation feeds and pumps itself.
 * The base window handles the delayed show, the disabling of its parent and the timed end, and the
 * info and progress boxes build on it. Progress setters store under m_lock; on the interface
 * thread they also update the controls and pump messages, while from other threads they leave
 * pending bits or changed marks that ProcessThreadEvent collects on a timer. The lock is released
 * before controls are touched or messages pumped, because handlers run by the pump take it again.
 * The print box stands apart and keeps its own state and cancel flag.
 */
#include "qorltools/framework/progress_windows.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <cwchar>
#include <unordered_set>

#include "platform/mfc/data_exchange.h"
#include "platform/win32/common_controls.h"
#include "platform/win32/display.h"
#include "platform/win32/window_input.h"
#include "platform/win32/window_timers.h"
#include "qorltools/resources/framework_resources.h"
#include "qorltools/runtime/fourcc.h"
#include "qorltools/runtime/thread_tree.h"
#include "qorltools/runtime/xthread.h"
#include "qorltools/services/app_paths.h"
#include "qorltools/services/taskbar_scroller.h"

namespace {

constexpr UINT_PTR kShowTimer = 6523;
// Also the threshold tested in OnTimer, so an operation that ends sooner never puts its window on
// the screen.
constexpr UINT kShowDelay = 200;
constexpr UINT_PTR kDestroyTimer = 8952;
constexpr UINT kDestroyPeriod = 100;
constexpr UINT_PTR kThreadTimer = 4735;
constexpr UINT_PTR kErrorTimer = 4896;
constexpr UINT kHandOverPeriod = 500;
// Milliseconds an error text keeps the status line before a stored status may replace it.
constexpr unsigned long long kErrorHold = 2000;
constexpr unsigned kEndProcessDelay = 2000;
constexpr unsigned kStringOk = 5293;
constexpr unsigned kStringElapsed = 5297;
constexpr unsigned kTaskbarOwner = FCC("PGDL");

// Bits of m_pending, read and written under m_lock. A text bit means that the stored text has not
// reached its control yet; the destroy bit stays set until the window is gone.
constexpr unsigned kPendingTitle = 0x2;
constexpr unsigned kPendingStatus = 0x4;
constexpr unsigned kPendingCancel = 0x8;
constexpr unsigned kPendingError = 0x10;
constexpr unsigned kPendingDestroy = 0x100;

unsigned long long Now() { return LayerTickCount(); }

// The threaded progress windows alive.
struct LiveSet {
  std::mutex lock;
  std::unordered_set<CProgressDlg*> windows;
};
// A function-local static is built at its first use, which the language makes thread-safe, so
// windows may be made before other globals are ready.
LiveSet& Live() {
  static LiveSet set;
  return set;
}

bool IsSilent() { return IsSilentThread(0); }

}  // namespace

// --- CTopInfoWnd --------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CTopInfoWnd, CQorlDialog)

BEGIN_MESSAGE_MAP(CTopInfoWnd, CQorlDialog)
  ON_WM_SHOWWINDOW()
  ON_WM_TIMER()
  ON_WM_DESTROY()
END_MESSAGE_MAP()

CTopInfoWnd::CTopInfoWnd(unsigned templateId, bool showAtOnce)
    : CQorlDialog(&m_data, templateId, nullptr), m_showAtOnce(showAtOnce) {
  m_lpDialogTemplate = FindDialogResource(xFrameworkResources(), MAKEINTRESOURCEW(WORD(templateId)));
}

// Virtual calls made here reach only this class's versions, because the derived part is already
// gone. That is why the derived destructors destroy their window themselves and this one handles
// what is left.
CTopInfoWnd::~CTopInfoWnd() {
  ReEnableParent();
  if (m_hWnd != nullptr) {
    // The object is already being destroyed; with the flag still set, PostNcDestroy would delete
    // it a second time.
    m_deleteOnDestroy = false;
    CQorlDialog::DestroyWindow();
  }
}

// Without a known main thread, the thread that called Create counts. Before Create,
// m_creatorThread is 0 and any thread passes.
bool CTopInfoWnd::IsUserInterfaceThread() const {
  const unsigned long long main = CXThread::GetMainThreadID();
  const unsigned long long current = CXThread::GetCurrentThreadID();
  if (main != 0) return current == main;
  return m_creatorThread == 0 || current == m_creatorThread;
}

// The shown flag and the ticks start afresh here, so the delays count from this call and not from
// the construction of the object.
BOOL CTopInfoWnd::Create(unsigned templateId, CWnd* parent) {
  m_parentWnd = parent != nullptr ? parent->m_hWnd : nullptr;
  m_shown = false;
  m_firstShownTick = 0;
  m_creationTick = Now();
  m_creatorThread = CXThread::GetCurrentThreadID();
  m_lpDialogTemplate = FindDialogResource(xFrameworkResources(), MAKEINTRESOURCEW(WORD(templateId)));
  if (!CQorlDialog::Create(templateId, parent)) return FALSE;
  // A silent thread still gets a real window and a TRUE result, so the caller's code runs
  // unchanged; only the show and its timer are left out.
  if (IsSilent()) return TRUE;
  if (m_showAtOnce) {
    ShowWindow(SW_SHOW);
    PumpMessages();
  } else {
    // The timer arrives as a message, so the window appears only if the operation pumps messages
    // while it works.
    SetTimer(kShowTimer, kShowDelay);
  }
  return TRUE;
}

void CTopInfoWnd::ShowWindow(int command) {
  if (m_hWnd == nullptr) return;
  if (command != SW_HIDE && !m_shown) {
    // Set before the real show, since WM_SHOWWINDOW arrives during that call and OnShowWindow
    // ignores it while m_shown is false. Hiding leaves the flag as it is.
    m_shown = true;
    KillTimer(kShowTimer);
  }
  CWnd::ShowWindow(command);
}

namespace {
// Handles every waiting message of the thread while the box exists, its
// keyboard messages first.
void PumpBoxMessages(const CWnd& box) {
  MSG msg;
  // A handled message may destroy the window, so the handle is tested again before each message is
  // taken. The null window filter takes messages for all windows of this thread, not just for the
  // box.
  while (box.m_hWnd != nullptr && ::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    // IsDialogMessageW has already translated and dispatched what it accepts; passing such a
    // message on would handle it twice.
    if (box.m_hWnd != nullptr && ::IsDialogMessageW(box.m_hWnd, &msg)) continue;
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
}
}  // namespace

void CTopInfoWnd::PumpMessages() {
  // PeekMessageW reads the queue of the calling thread, so a pump on a worker would never reach
  // the box's messages.
  if (!IsUserInterfaceThread()) return;
  PumpBoxMessages(*this);
}

void CTopInfoWnd::DisableParent() {
  if (!m_shown || m_hWnd == nullptr) return;
  // Windows of the box itself are not remembered, because giving focus back to them after the box
  // has gone would be pointless.
  auto outside = [&](HWND w) { return w != nullptr && w != m_hWnd && !::IsChild(m_hWnd, w); };
  if (m_previousFocus == nullptr && outside(::GetFocus())) m_previousFocus = ::GetFocus();
  if (m_previousActive == nullptr && outside(::GetActiveWindow())) m_previousActive = ::GetActiveWindow();
  // Only a parent that is enabled now is disabled and marked. One that somebody else disabled
  // earlier therefore stays disabled when this box ends.
  if (m_parentWnd != nullptr && ::IsWindow(m_parentWnd) && ::IsWindowEnabled(m_parentWnd)) {
    ::EnableWindow(m_parentWnd, FALSE);
    ::EnableWindow(m_hWnd, TRUE);
    m_parentDisabled = true;
  }
}

void CTopInfoWnd::ReEnableParent() {
  if (!m_shown) return;
  // The parent is enabled before activation and focus go back, because a disabled window cannot
  // take the keyboard focus.
  if (m_parentDisabled && m_parentWnd != nullptr && ::IsWindow(m_parentWnd)) ::EnableWindow(m_parentWnd, TRUE);
  m_parentDisabled = false;
  if (m_previousActive != nullptr && ::IsWindow(m_previousActive)) ::SetActiveWindow(m_previousActive);
  if (m_previousFocus != nullptr && ::IsWindow(m_previousFocus)) ::SetFocus(m_previousFocus);
  // Clearing the handles makes a repeated call harmless to the focus: DestroyWindow and OnDestroy
  // both come through here for one window.
  m_previousActive = m_previousFocus = nullptr;
}

// From another thread this only stores the delay. On the interface thread a visible window gets a
// timer that waits for the rest of its time, and a window not on the screen is destroyed at once.
void CTopInfoWnd::DelayDestroy(unsigned milliseconds) {
  m_destroyDelay = milliseconds;
  if (!IsUserInterfaceThread() || m_hWnd == nullptr) return;
  if (m_firstShownTick != 0 && ::IsWindowVisible(m_hWnd)) {
    // From here on the object goes with its window through PostNcDestroy, so it must have been
    // made with new and the caller must drop its pointer.
    m_deleteOnDestroy = true;
    SetTimer(kDestroyTimer, kDestroyPeriod);
  } else {
    DestroyWindow();
  }
}

BOOL CTopInfoWnd::DestroyWindow() {
  // The parent must be enabled while this window still exists; otherwise Windows looks for another
  // window to activate and may pick one of a different program.
  ReEnableParent();
  return CQorlDialog::DestroyWindow();
}

BOOL CTopInfoWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  // The layer's deferred show: the delayed show decides instead.
  if (message == WM_DLG_REGISTER_MSG && wParam == DLG_MSG_SHOW) {
    if (result != nullptr) *result = 1;
    return TRUE;
  }
  return CQorlDialog::OnWndMsg(message, wParam, lParam, result);
}

BOOL CTopInfoWnd::OnInitDialog() {
  // Loaded before the base initialises the dialog, so that m_data already holds the stored values
  // when the base runs.
  if (!m_noPreferences)
    m_data.LoadFromPrefs(GetPreferencesFile(), FCC("DLGP"), m_preferencesKey);
  return CQorlDialog::OnInitDialog();
}

void CTopInfoWnd::OnShowWindow(BOOL show, UINT status) {
  if (m_shown) {
    if (show) {
      // Zero stands for "never shown", so a tick count of 0 is stored as 1. Later shows keep the
      // first tick, from which the minimum display time is counted.
      if (m_firstShownTick == 0) m_firstShownTick = std::max<unsigned long long>(Now(), 1);
      DisableParent();
      if (m_noPreferences) CenterWindow();
    } else {
      ReEnableParent();
    }
  }
  CQorlDialog::OnShowWindow(show, status);
}

void CTopInfoWnd::OnTimer(UINT_PTR id) {
  if (id == kShowTimer) {
    // The comparison is strict: a tick at exactly 200 ms does nothing and the next one shows the
    // window. SW_SHOWNOACTIVATE leaves the user's active window alone.
    if (!m_shown && Now() - m_creationTick > kShowDelay && !IsSilent()) ShowWindow(SW_SHOWNOACTIVATE);
    return;
  }
  if (id == kDestroyTimer) {
    // The delay counts from the first show, not from the request. With a delay of 1000, a window
    // visible for 300 ms stays about 700 ms more, and one visible for 3 seconds goes at the first
    // tick.
    if (m_destroyDelay < Now() - m_firstShownTick) {
      m_deleteOnDestroy = true;
      DestroyWindow();
    }
    return;
  }
  Default();
}

void CTopInfoWnd::OnDestroy() {
  if (!m_noPreferences) m_data.SaveToPrefs(GetPreferencesFile(), FCC("DLGP"), m_preferencesKey);
  ReEnableParent();
  KillTimer(kShowTimer);
  KillTimer(kDestroyTimer);
  CQorlDialog::OnDestroy();
}

void CTopInfoWnd::PostNcDestroy() {
  CQorlDialog::PostNcDestroy();
  // Must stay the last statement, since no member may be touched once the object is deleted.
  if (m_deleteOnDestroy) delete this;
}

// --- CInfoBox -----------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CInfoBox, CTopInfoWnd)

CInfoBox::CInfoBox(bool showAtOnce) : CTopInfoWnd(IDD_INFO_BOX, showAtOnce) { m_preferencesKey = FCC("TOPW"); }

CInfoBox::CInfoBox(CWnd* parent, const CXTString<wchar_t>& text, bool showAtOnce) : CInfoBox(showAtOnce) {
  Create(parent);
  // An empty text leaves the template's own text in place.
  if (!text.IsEmpty()) ChangeTitle(text);
}

CInfoBox::CInfoBox(CWnd* parent, unsigned textId, bool showAtOnce) : CInfoBox(showAtOnce) {
  Create(parent);
  // The id -1 means that no text is given.
  if (textId != unsigned(-1)) ChangeTitle(textId);
}

CInfoBox::~CInfoBox() {
  // Destroyed here, while m_text is still a living member attached to its control.
  if (m_hWnd != nullptr) {
    m_deleteOnDestroy = false;
    DestroyWindow();
  }
}

BOOL CInfoBox::Create(CWnd* parent) {
  if (m_hWnd != nullptr) return FALSE;
  return CTopInfoWnd::Create(IDD_INFO_BOX, parent);
}

void CInfoBox::DoDataExchange(CDataExchange* dx) {
  CTopInfoWnd::DoDataExchange(dx);
  DDX_Control(dx, IDC_INFO_TEXT, m_text);
}

// From another thread only m_title changes; the control keeps its text, as this box has no timer
// that hands it over.
void CInfoBox::ChangeTitle(const CXTString<wchar_t>& text) {
  m_title = text;
  if (!IsUserInterfaceThread() || m_text.m_hWnd == nullptr) return;
  m_text.SetWindowText(text);
  PumpMessages();
}

void CInfoBox::ChangeTitle(unsigned textId) { ChangeTitle(xLoadString(textId)); }

// --- CProgressDlg -------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CProgressDlg, CTopInfoWnd)

BEGIN_MESSAGE_MAP(CProgressDlg, CTopInfoWnd)
  ON_WM_TIMER()
  ON_WM_DESTROY()
END_MESSAGE_MAP()

CProgressDlg::CProgressDlg(unsigned mode) : CTopInfoWnd(IDD_PROGRESS, false), m_mode(0) {
  m_preferencesKey = FCC("PRGB");
  SetProgressDlgMode(mode);
}

CProgressDlg::~CProgressDlg() {
  // The window goes while the controls it holds still exist.
  if (m_hWnd != nullptr) {
    m_deleteOnDestroy = false;
    DestroyWindow();
  }
  std::lock_guard<std::mutex> lock(Live().lock);
  Live().windows.erase(this);
}

// Set the mode before Create: OnInitDialog lays out the controls from it once. Flags such as
// kElapsed and kModeless are also read later and take effect then.
void CProgressDlg::SetProgressDlgMode(unsigned mode) {
  m_mode = mode;
  m_noPreferences = (mode & kPreferences) == 0;
}

BOOL CProgressDlg::Create(CWnd* parent, const CXTString<wchar_t>& status, const CXTString<wchar_t>& title) {
  if (m_hWnd != nullptr) return FALSE;
  {
    // The state is reset before the window is made. With m_windowLive already true, a worker that
    // calls DelayDestroy during creation leaves a request for the timer instead of deleting the
    // object under this call.
    std::lock_guard<std::mutex> lock(m_lock);
    m_cancelled = false;
    m_pending = 0;
    m_endText.Empty();
    m_errorTick = -1;
    m_windowLive = true;
  }
  if (!CTopInfoWnd::Create(IDD_PROGRESS, parent)) {
    {
      // With no window there will be no timer, so a later DelayDestroy must see this flag false
      // and delete the object itself.
      std::lock_guard<std::mutex> lock(m_lock);
      m_windowLive = false;
    }
    ReEnableParent();
    return FALSE;
  }
  {
    std::lock_guard<std::mutex> lock(m_lock);
    // The elapsed time starts when the window exists, so the time spent creating it is not
    // counted.
    m_bars[0].startTick = m_bars[1].startTick = Now();
  }
  ::SetDlgItemTextW(m_hWnd, IDC_PROGRESS_TITLE, title.IsEmpty() ? GetApplicationName(true) : title);
  SetStatus(status);
  if ((m_mode & kThreaded) != 0) {
    {
      std::lock_guard<std::mutex> lock(Live().lock);
      Live().windows.insert(this);
    }
    // This tick is the only place where texts and positions stored by workers reach the controls.
    SetTimer(kThreadTimer, kHandOverPeriod);
  }
  return TRUE;
}

BOOL CProgressDlg::OnInitDialog() {
  CTopInfoWnd::OnInitDialog();
  m_statusLine.SetFlags(CCustomStatic::kCenterHorizontally | CCustomStatic::kCenterVertically);
  for (CProgressCtrl& bar : m_barCtrls) {
    if (bar.m_hWnd == nullptr) continue;
    // The controls run from 0 to 100 whatever range the caller sets, since they are given
    // percentages and not positions.
    bar.SendMessage(PBM_SETRANGE32, 0, 100);
    bar.SendMessage(PBM_SETSTEP, WPARAM(m_bars[0].step), 0);
    bar.SendMessage(PBM_SETPOS, 0, 0);
  }
  if ((m_mode & kNoCancel) != 0) ::ShowWindow(::GetDlgItem(m_hWnd, IDCANCEL), SW_HIDE);
  if ((m_mode & kNoTitle) != 0) ModifyControl(IDC_PROGRESS_TITLE, DLG_MOD_COLLAPSE);
  if ((m_mode & kTallStatus) != 0) {
    RECT r;
    ::GetWindowRect(::GetDlgItem(m_hWnd, IDC_PROGRESS_STATUS), &r);
    ModifyControl(IDC_PROGRESS_STATUS, DLG_MOD_HEIGHT, 2 * (r.bottom - r.top));
  }
  if ((m_mode & kSecondBar) != 0) {
    ModifyControl(IDC_PROGRESS_BAR1, DLG_MOD_HEIGHT, 8);
    ModifyControl(IDC_PROGRESS_BAR2, DLG_MOD_HEIGHT, 8);
  } else {
    // The final 0 ends the list of control ids.
    ModifyControls(DLG_MOD_COLLAPSE, IDC_PROGRESS_TEXT2, IDC_PROGRESS_BAR2, IDC_PROGRESS_LABEL2, 0);
  }
  // Without the modeless flag the parent is disabled, so hiding the box would leave the user with
  // nothing to work in; the button goes and Cancel takes the middle.
  if ((m_mode & kModeless) == 0) {
    ::ShowWindow(::GetDlgItem(m_hWnd, IDC_PROGRESS_HIDE), SW_HIDE);
    ModifyControl(IDCANCEL, DLG_MOD_CENTER);
  }
  DoControlModification(false);
  return TRUE;
}

void CProgressDlg::DoDataExchange(CDataExchange* dx) {
  CTopInfoWnd::DoDataExchange(dx);
  DDX_Control(dx, IDC_PROGRESS_STATUS, m_statusLine);
  DDX_Control(dx, IDC_PROGRESS_BAR1, m_barCtrls[0]);
  DDX_Control(dx, IDC_PROGRESS_BAR2, m_barCtrls[1]);
}

int CProgressDlg::PercentOf(const Bar& bar, long long position) {
  // Widened before the subtraction, because a range such as -2000000000 to 2000000000 does not fit
  // in an int. The division drops the fraction: position 2 in 0 to 3 gives 200 / 3 = 66.
  const long long span = (long long)bar.maximum - bar.minimum;  // above 0
  return int(((position - bar.minimum) * 100) / span);
}

void CProgressDlg::SetRange(int minimum, int maximum, bool main) {
  std::lock_guard<std::mutex> lock(m_lock);
  Bar& bar = m_bars[main ? 0 : 1];
  bar.startTick = Now();
  // An empty or reversed range would divide by zero or run backwards.
  if (maximum <= minimum) maximum = minimum == INT32_MAX ? minimum : minimum + 1;
  if (minimum == INT32_MAX) minimum = INT32_MAX - 1;
  // Setting the same range again restarts the clock but keeps the position.
  if (minimum != bar.minimum || maximum != bar.maximum) {
    bar.minimum = minimum;
    bar.maximum = maximum;
    bar.position = -1;
    bar.fresh = true;
    bar.changed = true;
  }
}

// Redraws only when the percentage enters another step. With step 10 and range 0 to 200, position
// 110 is 55 % and falls in step 5; position 118 is 59 %, the same step, so nothing is stored.
// False thus means either no visible change or a cancelled operation; CheckCancelButton tells them
// apart.
bool CProgressDlg::SetPos(int position, bool main) {
  const int index = main ? 0 : 1;
  int percent = 0;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    Bar& bar = m_bars[index];
    position = std::clamp(position, bar.minimum, bar.maximum);
    if (position == bar.minimum) bar.startTick = Now();
    const long long step = bar.step;
    // After a new range the old step counts as -1, which no real position yields, so the first
    // position is always accepted.
    const long long oldBucket = bar.fresh ? -1 : PercentOf(bar, bar.position) / step;
    const long long newBucket = PercentOf(bar, position) / step;
    if (oldBucket == newBucket) return false;
    bar.position = position;
    bar.fresh = false;
    bar.changed = true;
    percent = bar.percent = PercentOf(bar, position);
  }
  // The lock is free again here, as UpdatePercent and the handlers run by the pump take it
  // themselves.
  if (IsUserInterfaceThread() && m_barCtrls[index].m_hWnd != nullptr) {
    m_barCtrls[index].SendMessage(PBM_SETPOS, WPARAM(percent), 0);
    UpdatePercent(index);
    PumpMessages();
  }
  std::lock_guard<std::mutex> lock(m_lock);
  return !m_cancelled;
}

bool CProgressDlg::OffsetPos(int delta, bool main) {
  if (delta == 0) return false;
  const int index = main ? 0 : 1;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    Bar& bar = m_bars[index];
    // Right after a new range the offset counts from the minimum, not from the -1 held in
    // position. The sum is 64 bits wide, so it cannot overflow before the clamp: 95 plus 10 in 0
    // to 100 ends at 100.
    const long long moved = (bar.fresh ? bar.minimum : (long long)bar.position) + delta;
    bar.position = int(std::clamp<long long>(moved, bar.minimum, bar.maximum));
    bar.fresh = false;
    bar.changed = true;
    bar.percent = PercentOf(bar, bar.position);
  }
  if (IsUserInterfaceThread() && m_barCtrls[index].m_hWnd != nullptr) {
    m_barCtrls[index].SendMessage(PBM_DELTAPOS, WPARAM(m_bars[index].step), 0);
    UpdatePercent(index);
    PumpMessages();
  }
  std::lock_guard<std::mutex> lock(m_lock);
  return !m_cancelled;
}

void CProgressDlg::SetStep(int step, bool main) {
  if (!IsUserInterfaceThread()) return;
  const int index = main ? 0 : 1;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    // SetPos divides by the step, so it must never be 0.
    m_bars[index].step = step == 0 ? 1 : std::abs(step);
    step = m_bars[index].step;
  }
  if (m_barCtrls[index].m_hWnd != nullptr) m_barCtrls[index].SendMessage(PBM_SETSTEP, WPARAM(step), 0);
}

void CProgressDlg::ShowStatusLine(const CXTString<wchar_t>& text) {
  if (m_statusLine.m_hWnd != nullptr) m_statusLine.SetWindowText(text);
}

void CProgressDlg::SetItem(int id, const CXTString<wchar_t>& text) {
  if (!IsUserInterfaceThread() || m_hWnd == nullptr) return;
  ::SetDlgItemTextW(m_hWnd, id, text);
  PumpMessages();
}

void CProgressDlg::SetStatus(const wchar_t* text) {
  if (text == nullptr) return;
  const bool ui = IsUserInterfaceThread() && m_hWnd != nullptr;
  CXTString<wchar_t> shown;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    m_status = text;
    if (!ui) {
      m_pending |= kPendingStatus;
      return;
    }
    // While an error holds the line, the new status is only stored and left pending; the error
    // stays visible until its time is over.
    shown = m_errorTick >= 0 ? m_errorText : m_status;
    if (m_errorTick >= 0) m_pending |= kPendingStatus;
  }
  ShowStatusLine(shown);
  PumpMessages();
}

bool CProgressDlg::StoreText(CXTString<wchar_t>& stored, unsigned pending, const wchar_t* text) {
  std::lock_guard<std::mutex> lock(m_lock);
  stored = text;
  if (IsUserInterfaceThread() && m_hWnd != nullptr) return true;
  m_pending |= pending;
  return false;
}

// A null text is ignored. On the interface thread the control changes at once, otherwise the
// pending bit leaves it to the next hand-over.
void CProgressDlg::SetControlText(CXTString<wchar_t>& stored, unsigned pending, int id, const wchar_t* text) {
  if (text != nullptr && StoreText(stored, pending, text)) SetItem(id, CXTString<wchar_t>(text));
}

void CProgressDlg::SetTitle(const wchar_t* text) { SetControlText(m_titleText, kPendingTitle, IDC_PROGRESS_TITLE, text); }

void CProgressDlg::SetCancel(const wchar_t* text) { SetControlText(m_cancelText, kPendingCancel, IDCANCEL, text); }

void CProgressDlg::SetErrorMsg(const wchar_t* text) {
  // From a worker the text is only stored; ProcessThreadEvent sets m_errorTick when it shows it,
  // so the hold time counts from the display.
  if (text == nullptr || !StoreText(m_errorText, kPendingError, text)) return;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    m_errorTick = (long long)Now();
  }
  ShowStatusLine(CXTString<wchar_t>(text));
  SetTimer(kErrorTimer, kHandOverPeriod);
  PumpMessages();
}

// Only stored, on any thread. ProcessThreadEvent shows it once the end of the window has been
// asked for; null or an empty text means closing without a last message.
void CProgressDlg::SetEndProcessMsg(const wchar_t* text) {
  std::lock_guard<std::mutex> lock(m_lock);
  m_endText = text != nullptr ? text : L"";
}

void CProgressDlg::EnableCancel(bool enable) {
  if (!IsUserInterfaceThread() || m_hWnd == nullptr) return;
  ::EnableWindow(::GetDlgItem(m_hWnd, IDCANCEL), enable ? TRUE : FALSE);
}

// A worker only reads the flag, and reset has no effect there. On the interface thread the
// messages are pumped first, so a click still waiting in the queue counts.
bool CProgressDlg::CheckCancelButton(bool reset) {
  if (!IsUserInterfaceThread()) {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_cancelled;
  }
  PumpMessages();
  std::lock_guard<std::mutex> lock(m_lock);
  const bool cancelled = m_cancelled;
  if (reset) m_cancelled = false;
  return cancelled;
}

void CProgressDlg::OnCancel() {
  std::lock_guard<std::mutex> lock(m_lock);
  m_cancelled = true;
}

BOOL CProgressDlg::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info) {
  if (id == UINT(IDCANCEL) && code == 0) {
    // A non-null info only asks whether a handler exists. The answer is yes, but the operation
    // must not be cancelled by the question.
    if (info == nullptr) OnCancel();
    return TRUE;
  }
  return CTopInfoWnd::OnCmdMsg(id, code, extra, info);
}

void CProgressDlg::DisableParent() {
  if ((m_mode & kModeless) == 0) CTopInfoWnd::DisableParent();
}

void CProgressDlg::ReEnableParent() {
  if ((m_mode & kModeless) == 0) CTopInfoWnd::ReEnableParent();
}

// In threaded mode the window is never touched from here, whichever thread calls. The object may
// be deleted at any moment after the request, so the caller must not use it again.
void CProgressDlg::DelayDestroy(unsigned milliseconds) {
  if ((m_mode & kThreaded) != 0) {
    bool live;
    {
      std::lock_guard<std::mutex> lock(m_lock);
      m_destroyDelay = milliseconds;
      m_pending |= kPendingDestroy;
      live = m_windowLive;
    }
    // The window's timer ends a window being made or shown; without one the
    // object goes now.
    if (!live) delete this;
    return;
  }
  CTopInfoWnd::DelayDestroy(milliseconds);
}

void CProgressDlg::GetRange(bool main, int& minimum, int& maximum) const {
  std::lock_guard<std::mutex> lock(m_lock);
  minimum = m_bars[main ? 0 : 1].minimum;
  maximum = m_bars[main ? 0 : 1].maximum;
}

// Gives -1 between a new range and the first position set in it.
int CProgressDlg::GetPos(bool main) const {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_bars[main ? 0 : 1].position;
}

int CProgressDlg::GetPercent(bool main) const {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_bars[main ? 0 : 1].percent;
}

// This is the last status given, even while an error text covers it on the screen.
CXTString<wchar_t> CProgressDlg::GetStatus() const {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_status;
}

void CProgressDlg::UpdatePercent(int index) {
  if (!IsUserInterfaceThread() || m_hWnd == nullptr || m_barCtrls[index].m_hWnd == nullptr) return;
  // Read back from the control, whose range of 0 to 100 makes its position the percentage.
  const int percent = int(m_barCtrls[index].SendMessage(PBM_GETPOS, 0, 0));
  wchar_t text[128];
  std::swprintf(text, 128, L"%d %%", percent);
  CXTString<wchar_t> label(text);
  // With two bars only the first one carries the time. After 125 seconds %M becomes 02 and %S
  // becomes 05; the minutes are taken modulo 60.
  if ((m_mode & kElapsed) != 0 && (index == 0 || (m_mode & kSecondBar) == 0)) {
    unsigned long long start;
    {
      std::lock_guard<std::mutex> lock(m_lock);
      start = m_bars[index].startTick;
    }
    const unsigned long long seconds = (Now() - start) / 1000;
    CXTString<wchar_t> format = xLoadString(kStringElapsed);
    wchar_t minutes[8], secs[8];
    std::swprintf(minutes, 8, L"%02u", unsigned(seconds / 60 % 60));
    std::swprintf(secs, 8, L"%02u", unsigned(seconds % 60));
    format.Replace(L"%M", minutes);
    format.Replace(L"%S", secs);
    label += L" - ";
    label += format;
  }
  ::SetDlgItemTextW(m_hWnd, index == 0 ? IDC_PROGRESS_LABEL1 : IDC_PROGRESS_LABEL2, label);
  if (index == 0) TaskbarScroller(TASKBAR_SCROLLER_SET_VALUE, kTaskbarOwner, unsigned(percent), 100, this);
}

int CProgressDlg::VerifyData(unsigned id, unsigned notification) {
  if (CTopInfoWnd::VerifyData(0, notification) == 0) return 0;
  if ((m_mode & kModeless) != 0 && id == unsigned(IDC_PROGRESS_HIDE)) {
    bool ending;
    {
      std::lock_guard<std::mutex> lock(m_lock);
      // Once the end is requested, the button closes instead of hiding: with no end text and no
      // delay left, the next tick destroys the window.
      ending = (m_pending & kPendingDestroy) != 0;
      if (ending) {
        m_endText.Empty();
        m_destroyDelay = 0;
      }
    }
    if (!ending) CWnd::ShowWindow(SW_HIDE);
  }
  return 1;
}

void CProgressDlg::OnTimer(UINT_PTR id) {
  if (id == kThreadTimer) {
    // ProcessThreadEvent pumps messages, which can deliver this same timer again; the flag keeps
    // the hand-over from running inside itself.
    if (m_inTimer) return;
    m_inTimer = true;
    // The hand-over may end the window and delete this object.
    if (!ProcessThreadEvent()) m_inTimer = false;
    return;
  }
  if (id == kErrorTimer) {
    CXTString<wchar_t> status;
    bool restore = false, done = false;
    {
      std::lock_guard<std::mutex> lock(m_lock);
      if (m_errorTick >= 0 && Now() - (unsigned long long)m_errorTick > kErrorHold) {
        restore = true;
        status = m_status;
        m_errorTick = -1;
        // The status is about to be shown here, so the hand-over need not show it again.
        m_pending &= ~kPendingStatus;
      }
      // Also true when ProcessThreadEvent has ended the hold, so the timer stops in that case too.
      done = m_errorTick < 0;
    }
    if (restore) ShowStatusLine(status);
    if (done) KillTimer(kErrorTimer);
    return;
  }
  CTopInfoWnd::OnTimer(id);
}

// Copies what workers stored under the lock, then updates the controls without it. After a cancel,
// texts and positions are left alone and only a destroy request is still carried out.
bool CProgressDlg::ProcessThreadEvent() {
  PumpMessages();
  if (m_hWnd == nullptr) return false;
  CXTString<wchar_t> status, title, cancel, error, endText;
  unsigned pending;
  bool cancelled;
  // -1 means that the bar has not changed since the last tick.
  int percents[2] = {-1, -1};
  unsigned delay = 0;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    cancelled = m_cancelled;
    pending = m_pending;
    if (!cancelled) {
      if ((pending & kPendingError) != 0) {
        m_errorTick = (long long)Now();
        error = m_errorText;
        m_pending &= ~kPendingError;
      }
      if ((m_pending & kPendingStatus) != 0) {
        if (m_errorTick >= 0 && Now() - (unsigned long long)m_errorTick > kErrorHold) m_errorTick = -1;
        if (m_errorTick < 0) {
          status = m_status;
          m_pending &= ~kPendingStatus;
        } else {
          // Cleared only in the local copy: the error still holds the line, and the bit left in
          // m_pending makes a later tick try again.
          pending &= ~kPendingStatus;
        }
      }
      title = m_titleText;
      cancel = m_cancelText;
      m_pending &= ~(kPendingTitle | kPendingCancel);
      for (int b = 0; b < 2; ++b)
        if (m_bars[b].changed) {
          percents[b] = m_bars[b].fresh ? 0 : m_bars[b].percent;
          m_bars[b].changed = false;
        }
    }
    endText = m_endText;
    delay = m_destroyDelay;
  }
  if (!cancelled) {
    if ((pending & kPendingError) != 0) {
      ShowStatusLine(error);
      // An error brings a hidden window back to the screen, without taking the activation.
      if (!::IsWindowVisible(m_hWnd)) ShowWindow(SW_SHOWNOACTIVATE);
    }
    if ((pending & kPendingStatus) != 0) ShowStatusLine(status);
    if ((pending & kPendingCancel) != 0) ::SetDlgItemTextW(m_hWnd, IDCANCEL, cancel);
    if ((pending & kPendingTitle) != 0) ::SetDlgItemTextW(m_hWnd, IDC_PROGRESS_TITLE, title);
    for (int b = 0; b < 2; ++b)
      if (percents[b] >= 0 && m_barCtrls[b].m_hWnd != nullptr) {
        m_barCtrls[b].SendMessage(PBM_SETPOS, WPARAM(percents[b]), 0);
        UpdatePercent(b);
      }
    PumpMessages();
  }
  if ((pending & kPendingDestroy) == 0) return false;
  if (cancelled || endText.IsEmpty()) {
    // A window that was never shown goes at once. Otherwise it stays for its delay: with 1000 ms
    // asked and 600 ms passed it waits, and the tick at about 1100 ms ends it.
    if (m_firstShownTick == 0 || Now() - m_firstShownTick > delay) {
      m_deleteOnDestroy = true;
      DestroyWindow();  // deletes the object
      return true;
    }
    return false;
  }
  {
    std::lock_guard<std::mutex> lock(m_lock);
    // Emptied so that the next tick takes the closing branch above. The destroy bit is still set,
    // and the window then goes after kEndProcessDelay.
    m_endText.Empty();
    m_destroyDelay = kEndProcessDelay;
  }
  ShowStatusLine(endText);
  // The first-shown tick is moved to now, so the whole delay is given to the end text and not used
  // up by the time the window was already visible.
  m_firstShownTick = Now();
  HWND hide = ::GetDlgItem(m_hWnd, IDC_PROGRESS_HIDE);
  RECT client, button;
  ::GetClientRect(m_hWnd, &client);
  ::GetWindowRect(hide, &button);
  ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&button), 2);
  ::MoveWindow(hide, (client.right - 100) / 2, button.top, 100, button.bottom - button.top, TRUE);
  ::SetWindowTextW(hide, xLoadString(kStringOk));
  ::ShowWindow(hide, SW_SHOW);
  ::ShowWindow(::GetDlgItem(m_hWnd, IDCANCEL), SW_HIDE);
  if (!::IsWindowVisible(m_hWnd)) ShowWindow(SW_SHOWNOACTIVATE);
  PumpMessages();
  return false;
}

void CProgressDlg::OnDestroy() {
  {
    // Cleared first, so that a worker asking for the end from now on no longer relies on the
    // timers stopped below.
    std::lock_guard<std::mutex> lock(m_lock);
    m_windowLive = false;
  }
  TaskbarScroller(TASKBAR_SCROLLER_END, kTaskbarOwner, 0, 0, this);
  KillTimer(kThreadTimer);
  KillTimer(kErrorTimer);
  CTopInfoWnd::OnDestroy();
}

// --- the marquee --------------------------------------------------------------------------

void CProgressDlg::SetIndeterminate(bool on, bool main) {
  if (!IsUserInterfaceThread()) return;
  CProgressCtrl& bar = m_barCtrls[main ? 0 : 1];
  if (bar.m_hWnd == nullptr) return;
  const LONG_PTR style = ::GetWindowLongPtrW(bar.m_hWnd, GWL_STYLE);
  if (((style & PBS_MARQUEE) != 0) != on) {
    // The control obeys PBM_SETMARQUEE only while it has the marquee style, so the animation stops
    // before the style is removed and starts after it is added.
    if (!on) bar.SendMessage(PBM_SETMARQUEE, FALSE, 0);
    ::SetWindowLongPtrW(bar.m_hWnd, GWL_STYLE, on ? (style | PBS_MARQUEE) : (style & ~LONG_PTR(PBS_MARQUEE)));
    if (on) bar.SendMessage(PBM_SETMARQUEE, TRUE, 0);
    bar.Invalidate();
  }
  // The taskbar button is shared by both bars and stays indeterminate while either visible one is.
  // A hidden second bar does not count.
  const bool any = IsIndeterminate(true) || (IsSecondBarShown() && IsIndeterminate(false));
  TaskbarScroller(any ? TASKBAR_SCROLLER_INDETERMINATE_ON : TASKBAR_SCROLLER_INDETERMINATE_OFF, kTaskbarOwner, 0, 0,
                  this);
}

bool CProgressDlg::IsIndeterminate(bool main) const {
  const CProgressCtrl& bar = m_barCtrls[main ? 0 : 1];
  if (!IsUserInterfaceThread() || bar.m_hWnd == nullptr) return false;
  return (::GetWindowLongPtrW(bar.m_hWnd, GWL_STYLE) & PBS_MARQUEE) != 0;
}

// --- CPrintStatus -----------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CPrintStatus, CDialog)

CPrintStatus::CPrintStatus(CWnd* parent) : m_parent(parent) {
  m_lpDialogTemplate = FindDialogResource(xFrameworkResources(), MAKEINTRESOURCEW(WORD(IDD_PRINT_STATUS)));
  if (CDialog::Create(IDD_PRINT_STATUS, parent)) {
    ShowWindow(SW_SHOW);
    PumpMessages();
  }
}

CPrintStatus::~CPrintStatus() {
  if (m_hWnd == nullptr) return;
  // A job that goes through at once still shows its box on the screen for
  // as long as it takes to read; a box that never shows is not waited for
  // beyond a bound.
  if (IsDisplayOpen()) {
    const ULONGLONG start = LayerTickCount();
    ULONGLONG mapped = 0;
    // The pump may destroy the box, so its handle is tested in each round.
    while (::IsWindow(m_hWnd)) {
      const ULONGLONG now = LayerTickCount();
      if (mapped == 0 && IsMappedOnDisplay(m_hWnd)) mapped = now;
      // Two clocks: a box seen on the screen 100 ms after the start is held until 900 ms, and one
      // never seen there is given up at 3000 ms.
      if (mapped != 0 ? now - mapped >= kReadableMilliseconds : now - start >= kMapBoundMilliseconds) break;
      PumpMessages();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  if (m_hWnd != nullptr) DestroyWindow();
}

BOOL CPrintStatus::OnInitDialog() {
  CDialog::OnInitDialog();
  CenterWindow();
  if (m_animation.m_hWnd != nullptr) {
    m_animation.SendMessage(ACM_OPENW, WPARAM(xFrameworkResources()),
                            LPARAM(MAKEINTRESOURCEW(WORD(IDR_PRINT_ANIMATION))));
    // -1 repeats the clip without end; frames 0 to 0xFFFF mean from the first to the last.
    m_animation.SendMessage(ACM_PLAY, WPARAM(-1), MAKELPARAM(0, 0xFFFF));
  }
  return TRUE;
}

void CPrintStatus::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_PRINT_BAR, m_bar);
  DDX_Control(dx, IDC_PRINT_ANIMATION, m_animation);
  // The template's text ("Printing...") until the job gives one.
  if (dx->m_bSaveAndValidate || m_text.IsEmpty()) {
    wchar_t text[256] = {};
    ::GetDlgItemTextW(m_hWnd, IDC_PRINT_TEXT, text, 256);
    m_text = text;
  } else {
    ::SetDlgItemTextW(m_hWnd, IDC_PRINT_TEXT, m_text);
  }
}

void CPrintStatus::SetRange(int low, int high) {
  m_low = low, m_high = high;
  // PBM_SETRANGE packs both ends into 16 bits each, so low and high must lie between 0 and 65535.
  if (m_bar.m_hWnd != nullptr) m_bar.SendMessage(PBM_SETRANGE, 0, MAKELPARAM(low, high));
}

void CPrintStatus::SetPos(int pos) {
  m_pos = pos;
  if (m_bar.m_hWnd != nullptr) m_bar.SendMessage(PBM_SETPOS, WPARAM(pos), 0);
}

void CPrintStatus::SetText(const CXTString<wchar_t>& text) {
  m_text = text;
  if (m_hWnd != nullptr) ::SetDlgItemTextW(m_hWnd, IDC_PRINT_TEXT, m_text);
}

void CPrintStatus::PumpMessages() { PumpBoxMessages(*this); }

int CPrintStatus::CheckCancelButton() {
  // Pumping first lets a waiting click on Cancel reach OnCancel before the flag is read, so the
  // job must call this regularly between its steps.
  PumpMessages();
  return m_cancelled ? 1 : 0;
}

void CPrintStatus::OnCancel() {
  m_cancelled = true;
  // A modeless box ends with the job, not with its Cancel button.
  if (CWnd* cancel = GetDlgItem(IDCANCEL)) cancel->EnableWindow(FALSE);
}
