/*
 * Connects a frame window to its command manager, m_commands. Keys, menu and toolbar messages,
 * timer ticks and posted requests arrive through PreTranslateMessage, OnCmdMsg and WindowProc, are
 * matched to a command, and mostly end in RunCommand. HandleCreate sets the manager up before the
 * base creates the frame's content, and HandleDestroy takes it down in the reverse spirit: running
 * command, command list, owned commands, then plug-ins. The status bar, the toolbars and the view
 * are looked up or held by the frame, and each may be absent.
 */
#include "bitmapqorl/commands/command_frame.h"

#include <algorithm>
#include <cwchar>
#include <mutex>
#include <unordered_map>

#include "bitmapqorl/commands/command_status_bar.h"
#include "bitmapqorl/commands/command_toolbar.h"
#include "bitmapqorl/commands/toolbar_group.h"
#include "bitmapqorl/commands/qorl_command.h"
#include "bitmapqorl/commands/stock_commands.h"
#include "platform/mfc/bar_classes.h"
#include "platform/mfc/win_app.h"
#include "platform/win32/bars.h"
#include "platform/win32/virtual_keys.h"
#include "platform/win32/window_input.h"
#include "platform/win32/window_messages.h"
#include "platform/win32/window_styles.h"
#include "qorltools/framework/custom_menu.h"
#include "qorltools/runtime/string_utils.h"
#include "qorltools/services/app_paths.h"
#include "qorltools/services/app_profile.h"

namespace {

using String = CXTString<wchar_t>;

// Run requests waiting in a frame's queue. The message carries a token of
// this table, never an address: a request is run only when its token was
// made by PostRunCommand for that frame, and is used once.
struct RunRequest {
  HWND frame;
  unsigned int id;
  unsigned int flags;
};

// The table is shared by the frames of the process, and a request may be posted from another
// thread than the one that runs it, so each method holds the mutex.
class RunRequests {
 public:
  LPARAM Add(HWND frame, unsigned int id, unsigned int flags) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Tokens count up from 1. Zero is skipped if the counter ever wraps round, because
    // HandleRegistered takes a record of 0 as no request.
    LPARAM token = ++m_last;
    if (token == 0) token = ++m_last;
    m_requests[token] = RunRequest{frame, id, flags};
    return token;
  }
  bool Take(HWND frame, LPARAM token, RunRequest& request) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_requests.find(token);
    // A token presented by the wrong frame is refused but stays in the table, so the frame it was
    // made for can still use it.
    if (it == m_requests.end() || it->second.frame != frame) return false;
    request = it->second;
    m_requests.erase(it);
    return true;
  }
  void Drop(LPARAM token) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_requests.erase(token);
  }
  // The requests of a frame that goes away.
  void DropAll(HWND frame) {
    // Windows reuses handle values. A request left behind could otherwise match a later window
    // that got the same handle.
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto it = m_requests.begin(); it != m_requests.end();)
      it = it->second.frame == frame ? m_requests.erase(it) : std::next(it);
  }

 private:
  std::mutex m_mutex;
  std::unordered_map<LPARAM, RunRequest> m_requests;
  LPARAM m_last = 0;
};

RunRequests& PendingRuns() {
  // Built on the first call, which the language makes thread-safe, and then shared by all frames.
  static RunRequests requests;
  return requests;
}

// Whether the window or one of its parents up to the frame is a popup.
bool InPopup(HWND hwnd, HWND frame) {
  // The window itself is tested first, then its parents. The walk ends before the frame, so the
  // frame's own style does not count. GetParent gives the owner of a popup window, but by then the
  // popup has already been recognised.
  for (HWND h = hwnd; h != nullptr && h != frame && ::IsWindow(h); h = ::GetParent(h))
    if ((::GetWindowLongPtrW(h, GWL_STYLE) & WS_POPUP) != 0) return true;
  return false;
}

bool IsTextEntryClass(HWND hwnd) {
  // Zeroed so that a failed GetClassNameW leaves an empty name, which matches neither class. The
  // match ignores case but needs the whole name: "EDIT" counts, "RICHEDIT50W" does not.
  wchar_t name[51] = {};
  ::GetClassNameW(hwnd, name, 51);
  return ::wcscasecmp(name, L"Edit") == 0 || ::wcscasecmp(name, L"msctls_hotkey32") == 0;
}

// The high bit means the key is down; the low bit is the toggle state and is ignored. GetKeyState
// follows the messages already taken from the queue, so it fits the key message being handled.
bool KeyDown(int vk) { return (::GetKeyState(vk) & 0x8000) != 0; }

}  // namespace

IMPLEMENT_DYNCREATE(CCommandFrameWnd, CCustomFrameWnd)

CCommandFrameWnd::CCommandFrameWnd() = default;

CCommandFrameWnd::~CCommandFrameWnd() {
  // Finds work only when HandleDestroy did not run, for instance when no window was ever made.
  // HandleDestroy empties the list after deleting, so nothing is deleted twice.
  for (int i = 0; i < m_ownedCommands.GetSize(); ++i) delete m_ownedCommands[i];
  m_ownedCommands.RemoveAll(false);
}

// --- message callbacks -----------------------------------------------------------

int CCommandFrameWnd::AddMessageCallback(MessageCallback callback, void* data) {
  m_callbacks.push_back(CallbackEntry{callback, data});
  // The index holds only until an earlier entry is removed. A pair added twice is stored, and
  // called, twice.
  return static_cast<int>(m_callbacks.size()) - 1;
}

int CCommandFrameWnd::RemoveMessageCallback(MessageCallback callback) {
  for (auto it = m_callbacks.begin(); it != m_callbacks.end(); ++it) {
    // Matches by function alone, whatever the data, and takes out just the first entry found.
    if (it->callback == callback) {
      m_callbacks.erase(it);
      return 1;
    }
  }
  return 0;
}

// A message callback that lets Escape leave full screen. It returns 0 to let a message go on and 1
// to consume it. Escape pressed in a popup belongs to that popup. After its one use the callback
// takes itself off the list, which the loop in PreTranslateMessage allows for.
int CCommandFrameWnd::CancelFullScreen(CCommandFrameWnd* frame, MSG* message, void*) {
  if (frame == nullptr || message == nullptr || message->message != WM_KEYDOWN || message->wParam != VK_ESCAPE)
    return 0;
  if (InPopup(message->hwnd, frame->m_hWnd)) return 0;
  frame->SetFullScreen(FALSE);
  frame->RemoveMessageCallback(&CCommandFrameWnd::CancelFullScreen);
  return 1;
}

BOOL CCommandFrameWnd::PreTranslateMessage(MSG* msg) {
  // A callback may remove itself: the list is walked by index to its
  // current end, and the pair that moved up into a removed one's place is
  // called next.
  for (size_t i = 0; i < m_callbacks.size();) {
    // A copy, because the callback may erase its own entry or add others and so move the storage
    // while it runs.
    const CallbackEntry entry = m_callbacks[i];
    if (entry.callback != nullptr && entry.callback(this, msg, entry.data) != 0) return TRUE;
    if (i < m_callbacks.size() && m_callbacks[i].callback == entry.callback && m_callbacks[i].data == entry.data) ++i;
  }
  // F10 is the menu bar's before any command sees it; Alt with a letter
  // only when no command's shortcut takes it.
  if (msg != nullptr && msg->wParam == VK_F10 && OpenMenuFromKey(msg)) return TRUE;
  if (ProcessKeyMsg(msg)) return TRUE;
  return CCustomFrameWnd::PreTranslateMessage(msg);
}

// --- the view ---------------------------------------------------------------------

int CCommandFrameWnd::CreateView(CWnd* parent, unsigned int id) {
  // The view object is supplied by SetViewer, which therefore has to be called first. A null
  // parent puts the view directly in the frame. The rectangle is only a starting size.
  if (m_viewer == nullptr) return 0;
  return m_viewer->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 100),
                          parent != nullptr ? parent : this, id, nullptr);
}

void CCommandFrameWnd::SetViewer(CCommandView* viewer) {
  // The former view is not told that it lost its frame. HandleDestroy does that itself when it
  // passes null here.
  m_viewer = viewer;
  if (viewer != nullptr) viewer->SetFrame(this);
  SetActiveView(viewer, FALSE);
}

void CCommandFrameWnd::SetBackgroundColor(COLORREF color) {
  if (m_viewer != nullptr) m_viewer->SetBackgroundColor(color);
}

bool CCommandFrameWnd::GetCommandHelp(const CQorlCommand* command, HelpInfo type, CXTString<wchar_t>& text) const {
  return m_viewer != nullptr && m_viewer->GetCommandHelp(command, type, text);
}

// --- commands -----------------------------------------------------------------------

void CCommandFrameWnd::AddCommandToMenu(CQorlCommand* command) {
  // A command without a menu of its own goes into the frame's menu. The leading colons below pick
  // the free function; without them the call would look for this member again.
  CCommandMenu* menu = GetCommandMenu(command);
  ::AddCommandToMenu(m_commands, command, menu != nullptr ? menu : GetMenu());
}

void CCommandFrameWnd::AddCommandToToolbar(CQorlCommand* command) {
  ::AddCommandToToolbar(m_commands, command, GetCommandToolbar(command));
}

namespace {

// Walks the child windows depth first and gathers the toolbars. A window that is no toolbar, or
// has no permanent object, is searched in its turn; a toolbar is taken and not entered.
// FromHandlePermanent is used so that the walk makes no temporary objects.
void CollectIn(HWND window, HWND frame, std::vector<CCustomToolbar*>& found) {
  for (HWND child = ::GetWindow(window, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT)) {
    auto* toolbar = dynamic_cast<CCustomToolbar*>(CWnd::FromHandlePermanent(child));
    if (toolbar == nullptr) {
      CollectIn(child, frame, found);
      continue;
    }
    if (std::find(found.begin(), found.end(), toolbar) == found.end()) found.push_back(toolbar);
  }
}

}  // namespace

std::vector<CCustomToolbar*> CCommandFrameWnd::CollectToolbars() const {
  std::vector<CCustomToolbar*> found;
  if (m_hWnd == nullptr) return found;
  CollectIn(m_hWnd, m_hWnd, found);
  // Floating toolbars: top-level windows this frame owns that are no frames.
  for (HWND top = ::GetWindow(::GetDesktopWindow(), GW_CHILD); top != nullptr; top = ::GetWindow(top, GW_HWNDNEXT)) {
    // GW_OWNER restricts the desktop's windows to those this frame owns. A top-level window may be
    // a toolbar itself or hold some further down, and both are handled.
    if (::GetWindow(top, GW_OWNER) != m_hWnd) continue;
    if (dynamic_cast<CFrameWnd*>(CWnd::FromHandlePermanent(top)) != nullptr) continue;
    if (auto* toolbar = dynamic_cast<CCustomToolbar*>(CWnd::FromHandlePermanent(top))) {
      if (std::find(found.begin(), found.end(), toolbar) == found.end()) found.push_back(toolbar);
      continue;
    }
    CollectIn(top, m_hWnd, found);
  }
  return found;
}

CTransparentToolbar* CCommandFrameWnd::InitFullscreenToolbar(const CPoint& point) {
  // No full-screen command set, or an id the manager does not know, means no toolbar and a null
  // result, as does a failed InitToolbar.
  CQorlCommand* command = m_fullScreenCommand != 0 ? m_commands.GetCommandById(m_fullScreenCommand, false) : nullptr;
  if (command == nullptr) return nullptr;
  auto* toolbar = new CTransparentToolbar;
  if (!toolbar->InitToolbar(this, 0xE88D, 1)) {
    delete toolbar;
    return nullptr;
  }
  toolbar->AddCommand(command, 0);
  toolbar->Show(point);
  return toolbar;
}

void CCommandFrameWnd::AddCommands() {
  // The stock commands are gathered first and then handed over in this order. Each becomes the
  // frame's to delete through AddOwnedCommand. A frame with CFRAME_NO_STATE gets no command for
  // resetting the windows.
  CXArray<CQorlCommand*> stock;
  stock.Add(new CShowAllPanelsCommand, 1);
  stock.Add(new CTogglePanelCommand, 1);
  if (!IsFlagSet(CFRAME_NO_STATE)) stock.Add(new CResetWindowsCommand, 1);
  stock.Add(new CShowToolBarCommand, 1);
  stock.Add(new CShowStatusBarCommand, 1);
  for (int i = 0; i < stock.GetSize(); ++i) AddOwnedCommand(stock[i], AfxGetResourceHandle());
}

void CCommandFrameWnd::ShowToolbars(bool show, bool) {
  // SW_SHOWNA shows a bar without activating it, so the focus stays where it was. The layout is
  // recomputed once, after the last bar.
  for (CCustomToolbar* toolbar : CollectToolbars()) {
    CWnd* host = toolbar->GetParent();
    // A floating toolbar goes with its frame.
    if (host != nullptr && host != this && dynamic_cast<CFrameWnd*>(host) != nullptr)
      host->ShowWindow(show ? SW_SHOWNA : SW_HIDE);
    toolbar->ShowWindow(show ? SW_SHOWNA : SW_HIDE);
  }
  RecalcLayout();
}

// One shown toolbar is enough. The style bit is the bar's own, so the answer stays true while the
// frame itself is hidden, which IsWindowVisible would not give.
bool CCommandFrameWnd::AreToolbarsShown() const {
  for (CCustomToolbar* toolbar : CollectToolbars())
    if ((toolbar->GetStyle() & WS_VISIBLE) != 0) return true;
  return false;
}

void CCommandFrameWnd::ShowStatusBar(bool show) {
  if (CWnd* bar = MessageBar()) {
    bar->ShowWindow(show ? SW_SHOWNA : SW_HIDE);
    RecalcLayout();
  }
}

bool CCommandFrameWnd::IsStatusBarShown() const {
  CWnd* bar = MessageBar();
  return bar != nullptr && (bar->GetStyle() & WS_VISIBLE) != 0;
}

// Lays the bars side by side along the top of the view's area, puts the left bar under them and
// gives the view the rest. With a view of 800 by 600 at 0,0, bars of 200x30 and 100x40 and a left
// bar of 50x300, the bars go to x 0 and 200, the left bar to 0,40 and the view to 50,40 with 750
// by 560. The view's present rectangle is the starting room, so a second call without a new layout
// in between takes the space again.
void CCommandFrameWnd::DockToolbarsOverView(std::initializer_list<CCustomToolbar*> row, CCustomToolbar* left) {
  if (m_hWnd == nullptr || IsCreationFlagSet(CFRAME_DESTROYING, true)) return;
  HWND view = ::GetDlgItem(m_hWnd, int(AFX_IDW_PANE_FIRST));
  if (view == nullptr) return;
  CRect room;
  ::GetWindowRect(view, &room);
  ScreenToClient(&room);
  // A size of 0 by 0 stands for a bar that takes no part: null, without a window, hidden, or
  // already docked.
  const auto sizeOf = [](const CCustomToolbar* bar) {
    CRect r;
    // A bar the user docked or floated is the frame's layout.
    if (bar == nullptr || bar->GetSafeHwnd() == nullptr || !bar->IsWindowVisible() || bar->GetDockRow() >= 0)
      return CSize(0, 0);
    bar->GetWindowRect(&r);
    return CSize(r.Width(), r.Height());
  };
  int x = room.left, rowHeight = 0;
  for (CCustomToolbar* bar : row) {
    const CSize size = sizeOf(bar);
    if (size.cx == 0 && size.cy == 0) continue;
    ::SetWindowPos(bar->m_hWnd, nullptr, x, room.top, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
    x += size.cx;
    // The row is as high as its tallest bar, so the left bar and the view start clear of all of
    // them.
    rowHeight = std::max(rowHeight, int(size.cy));
  }
  const CSize side = sizeOf(left);
  if (side.cx != 0 || side.cy != 0)
    ::SetWindowPos(left->m_hWnd, nullptr, room.left, room.top + rowHeight, side.cx, side.cy,
                   SWP_NOZORDER | SWP_NOACTIVATE);
  // With no bar placed, the view keeps its rectangle.
  if (rowHeight == 0 && side.cx == 0) return;
  ::SetWindowPos(view, nullptr, room.left + side.cx, room.top + rowHeight, std::max(0, room.Width() - int(side.cx)),
                 std::max(0, room.Height() - rowHeight), SWP_NOZORDER | SWP_NOACTIVATE);
}

void CCommandFrameWnd::AddOwnedCommand(CQorlCommand* command, HINSTANCE module) {
  if (command == nullptr) return;
  // From here on the frame owns the command and deletes it. Plug-in commands are added to the
  // manager directly and do not enter this list.
  m_ownedCommands.Add(command);
  m_commands.AddCommand(command, module);
}

void CCommandFrameWnd::LoadPlugins(unsigned int group) {
  const String folder = GetPluginsDirectory();
  if (!folder.IsEmpty()) m_plugins.LoadPlugins(folder, group, nullptr);
}

void CCommandFrameWnd::AddPluginCommands(unsigned int group) {
  // The plug-ins have to be loaded before they can be counted. Each command is registered with the
  // module instance of the plug-in it comes from.
  LoadPlugins(group);
  for (int p = 0; p < m_plugins.GetPluginNumber(); ++p)
    for (int c = 0; c < m_plugins.GetCommandNbr(p); ++c) m_commands.AddCommand(m_plugins.GetCommand(p, c), m_plugins.GetInstance(p));
}

void CCommandFrameWnd::InitCommands() {
  // The preferences file is named after the frame's class, so frames of different classes keep
  // separate ones. The menu is tidied last, when the commands have been initialised.
  m_commands.InitCommands(GetUserPreferencesPath(true), GetClassNameW() + L".prefs");
  if (CCommandMenu* menu = GetMenu()) {
    menu->RemoveDuplicatedSeparator();
    menu->DeleteEmptyPopup();
  }
}

int CCommandFrameWnd::RunCommand(unsigned int id, unsigned int flags, void* data) {
  CQorlCommand* command = m_commands.GetCommandById(id, false);
  return command != nullptr ? RunCommand(command, flags, data) : 0;
}

int CCommandFrameWnd::RunCommand(CQorlCommand* command, unsigned int flags, void* data) {
  const CommandResult result = m_commands.OpenCommand(command, flags, data);
  // The caller gets only 1 or 0; the exact result is kept in m_runResult. Anything but CMD_OK, a
  // cancelled command included, gives 0 and is not remembered.
  m_runResult = result;
  if (result != CMD_OK) return 0;
  // A run with RUN_VOLATILE leaves the remembered command alone, and so does a command without
  // CS_LAST_COMMAND.
  if ((flags & RUN_VOLATILE) == 0 && command != nullptr && command->GetState(CS_LAST_COMMAND))
    RememberLastCommand(command);
  return 1;
}

void CCommandFrameWnd::RememberLastCommand(const CQorlCommand* command) {
  CApplicationProfile* profile = GetApplicationProfile();
  // The id is stored, not the object, so that a later session can find the command again.
  // GetLastCommand reads the same section and key.
  if (profile != nullptr) profile->WriteProfileInt(GetClassNameW(), COMMAND_FRAME_LAST_COMMAND, int(command->GetID()));
}

CQorlCommand* CCommandFrameWnd::GetLastCommand() {
  CApplicationProfile* profile = GetApplicationProfile();
  if (profile == nullptr) return nullptr;
  const unsigned int id = profile->GetProfileInt(GetClassNameW(), COMMAND_FRAME_LAST_COMMAND, 0);
  return m_commands.GetCommandById(id, false);
}

int CCommandFrameWnd::RestoreLastCommand() {
  CQorlCommand* command = GetLastCommand();
  // The state is tested again because the stored id may belong to a command that no longer has it.
  // The result is 1 once a run was tried, whatever came of it.
  if (command == nullptr || !command->GetState(CS_LAST_COMMAND)) return 0;
  RunCommand(command, 0, nullptr);
  return 1;
}

CommandResult CCommandFrameWnd::ValidateCommand(CommandValidation validation) {
  CQorlCommand* current = m_commands.GetCurrentCommand();
  // With no command running there is nothing to object, so the answer is CMD_OK.
  return current != nullptr ? current->UserValidateCommand(validation) : CMD_OK;
}

int CCommandFrameWnd::PostRunCommand(unsigned int id, unsigned int flags) {
  if (m_hWnd == nullptr) return 0;
  // The request is entered before the message is posted, because the frame's thread may handle the
  // message before PostMessageW returns here. If posting fails, no message will ever claim the
  // entry, so it is dropped.
  const LPARAM token = PendingRuns().Add(m_hWnd, id, flags);
  const BOOL posted = ::PostMessageW(m_hWnd, WM_COMMANDFRAME_REGISTER_MSG, CMDFRAME_REQUEST_RUN, token);
  if (!posted) PendingRuns().Drop(token);
  return posted;
}

int CCommandFrameWnd::PostRunCommand(CQorlCommand* command, unsigned int flags) {
  // Only the id travels. A command that is gone by the time the message arrives is simply not
  // found, where a pointer would dangle.
  return command != nullptr ? PostRunCommand(command->GetID(), flags) : 0;
}

void CCommandFrameWnd::PostCloseWindow() {
  // Takes the same way as the user's close, so HandleSysCommand can still ask about the document
  // and close the running commands.
  if (m_hWnd != nullptr) ::PostMessageW(m_hWnd, WM_SYSCOMMAND, SC_CLOSE, LPARAM(-1));
}

void CCommandFrameWnd::DocumentChanged() {
  // The flag is cleared before the commands are told, so a command that modifies the new document
  // in response leaves it set.
  SetModifiedFlag(false);
  m_commands.OnDocumentChanged();
}

void CCommandFrameWnd::DocumentSaved() {
  SetModifiedFlag(false);
  m_commands.OnDocumentSaved();
  // A failed save's message is over.
  if (CCommandStatusBar* bar = GetCommandStatusBar()) bar->ClearHelp();
}

void CCommandFrameWnd::EnableCommandTimer(int on) {
  if (m_hWnd == nullptr) return;
  // Setting a timer whose id is already in use replaces it, so repeated calls do not add up. The
  // ticks come back as WM_TIMER and go to the manager's OnTimer.
  if (on)
    ::SetTimer(m_hWnd, COMMAND_FRAME_TIMER, COMMAND_FRAME_TIMER_PERIOD, nullptr);
  else
    ::KillTimer(m_hWnd, COMMAND_FRAME_TIMER);
}

// --- keys ---------------------------------------------------------------------------

bool CCommandFrameWnd::ProcessKeyMsg(MSG* message) {
  // In a menu loop the keys belong to the menu. WM_SYSKEYDOWN is let through below because Windows
  // sends it for keys pressed with Alt.
  if (message == nullptr || m_menuLoop != 0) return false;
  if (message->message != WM_KEYDOWN && message->message != WM_SYSKEYDOWN) return false;
  if (message->hwnd != nullptr && ::IsWindow(message->hwnd)) {
    // Keys typed into edit and hot-key controls, and keys of popup windows
    // (dialogs), are theirs.
    if (IsTextEntryClass(message->hwnd)) return false;
    if (InPopup(message->hwnd, m_hWnd)) return false;
  }
  // A disabled frame usually has a modal dialog over it, and no shortcut may start a command
  // behind that.
  if (m_hWnd == nullptr || !IsWindowEnabled()) return false;
  // The manager sees the plain key first; if it takes it, no shortcut is looked up.
  if (m_commands.OnKey(static_cast<unsigned char>(message->wParam & 0xFF))) return true;
  // The modifiers are built in the form AddKeyAccess stores, KEY_VIRTUAL included, or no shortcut
  // would match. Ctrl+S is key 0x53 with modifiers 0x202.
  unsigned int modifiers = KEY_VIRTUAL;
  if (KeyDown(VK_SHIFT)) modifiers |= KEY_SHIFT;
  if (KeyDown(VK_CONTROL)) modifiers |= KEY_CONTROL;
  if (KeyDown(VK_MENU)) modifiers |= KEY_ALT;
  CommandKeyMode mode = KEY_MODE_NORMAL;
  CQorlCommand* command = m_commands.GetCommandByKey(unsigned(message->wParam), modifiers, mode, false);
  // The state is refreshed before the test below, as no menu or toolbar update need have run since
  // it last changed.
  m_commands.UpdateState(command);
  if (!m_commands.IsKeyShortcutEnabled(command)) return false;
  // The run's result is not looked at: once the shortcut matched, the key is consumed even if the
  // command did not start.
  RunCommand(command, mode == KEY_MODE_OPTIONS ? RUN_OPEN_DIALOG : 0u, nullptr);
  return true;
}

// --- menu and toolbar commands -----------------------------------------------------

BOOL CCommandFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  // An id is tried as a command's, then as an item of a pop-up built by a command, and only then
  // goes to the base class.
  CQorlCommand* command = m_commands.GetWindowsCommand(nID, false);
  if (command == nullptr) {
    if (pHandlerInfo == nullptr && m_commands.IsPopupCmd(nID) != nullptr) {
      if (nCode == CN_UPDATE_COMMAND_UI) {
        auto* ui = static_cast<CCmdUI*>(pExtra);
        const unsigned int state = m_commands.GetPopupCmdState(nID);
        if (ui != nullptr) {
          ui->Enable((state & CS_ENABLED) != 0);
          ui->SetCheck((state & CS_CHECKED) != 0 ? 1 : 0);
        }
        return TRUE;
      }
      // A pop-up item's other notifications are swallowed. A choice that DoPopupCmd does not carry
      // out goes on to the base.
      if (nCode != CN_COMMAND || m_commands.DoPopupCmd(nID)) return TRUE;
    }
    return CCustomFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
  }
  if (pHandlerInfo != nullptr) return TRUE;  // the frame handles its commands
  if (nCode == CN_UPDATE_COMMAND_UI) {
    auto* ui = static_cast<CCmdUI*>(pExtra);
    m_commands.UpdateState(command);
    if (ui != nullptr) {
      // The text is rewritten only for commands whose name can change, so the other items keep
      // what they have.
      if (command->NameCanChange()) ui->SetText(static_cast<const wchar_t*>(command->GetMenuName(0)));
      ui->Enable(m_commands.IsEnabled(command));
      const bool onToolbar = ui->m_pOther != nullptr && dynamic_cast<CMFCToolBar*>(ui->m_pOther) != nullptr;
      // On a toolbar the running command's button is shown pressed as well; in a menu only a real
      // check counts.
      const bool checked = m_commands.IsChecked(command) || (onToolbar && command == GetCurrentCommand());
      ui->SetCheck(checked ? 1 : 0);
    }
    return TRUE;
  }
  if (nCode == CN_COMMAND) RunCommand(command, 0, nullptr);
  return TRUE;
}

bool CCommandFrameWnd::GetMessageString(UINT id, std::wstring& text) const {
  // The manager's lookups are not const, while this override has to be.
  auto* self = const_cast<CCommandFrameWnd*>(this);
  CCommandStatusBar* bar = GetCommandStatusBar();
  if (CQorlCommand* command = self->m_commands.GetWindowsCommand(id, false)) {
    // The lock stops UpdateStatusBar from writing over the help of the item being pointed at. It
    // lasts until the idle message is asked for, further down.
    if (bar != nullptr && !bar->IsCommandTextLock()) bar->LockCommandText();
    String help;
    command->GetHelp(HELP_TEXT, help);
    text = static_cast<const wchar_t*>(help);
    return true;
  }
  String help;
  if (self->m_commands.GetPopupCmdHelp(id, HELP_TEXT, help)) {
    text = static_cast<const wchar_t*>(help);
    return true;
  }
  if (id == AFX_IDS_IDLEMESSAGE && bar != nullptr) {
    String idle;
    GetIdleMessage(idle);
    bar->SetIdleHelp(idle);
    if (bar->IsCommandTextLock()) bar->UnlockCommandText();
    // The bar already has its idle text from SetIdleHelp, so the caller gets an empty string, and
    // true to say the request was dealt with.
    text.clear();
    return true;
  }
  return CCustomFrameWnd::GetMessageString(id, text);
}

// --- status bar -----------------------------------------------------------------------

CWnd* CCommandFrameWnd::MessageBar() const {
  if (m_hWnd == nullptr) return nullptr;
  HWND bar = ::GetDlgItem(m_hWnd, int(AFX_IDW_STATUS_BAR));
  // FromHandle may return a temporary object, so the pointer is for immediate use and must not be
  // kept.
  return bar != nullptr ? CWnd::FromHandle(bar) : nullptr;
}

CCommandStatusBar* CCommandFrameWnd::GetCommandStatusBar() const {
  return dynamic_cast<CCommandStatusBar*>(MessageBar());
}

void CCommandFrameWnd::SetHelp(const CXTString<wchar_t>& text, int mode) const {
  CWnd* bar = MessageBar();
  if (bar == nullptr) return;
  // Only the command status bar understands the mode. Any other bar gets the text in its first
  // pane, and the mode is dropped.
  if (auto* commandBar = dynamic_cast<CCommandStatusBar*>(bar)) {
    commandBar->SetHelp(text, mode);
    return;
  }
  ::SendMessageW(bar->m_hWnd, SB_SETTEXTW, 0, LPARAM(static_cast<const wchar_t*>(text)));
}

void CCommandFrameWnd::UpdateStatusBar(HelpInfo kind) {
  CCommandStatusBar* bar = GetCommandStatusBar();
  if (bar != nullptr && !bar->IsCommandTextLock()) bar->UpdateHelp(kind);
}

void CCommandFrameWnd::SetHelp(unsigned int stringId, int mode) const {
  SetHelp(LoadResourceString(stringId, nullptr), mode);
}

// --- window messages --------------------------------------------------------------------

int CCommandFrameWnd::HandleCreate(UINT message, WPARAM wParam, LPARAM lParam) {
  // The manager and the stock commands come first, so they are there when the base handles
  // WM_CREATE and the frame's content is made. A result of -1 makes Windows give the window up,
  // and InitCommands is then left out. The base is called from here, so WindowProc must return the
  // result directly, or it would see the message twice.
  m_commands.Init(this);
  AddCommands();
  if (CCustomFrameWnd::WindowProc(message, wParam, lParam) == -1) return -1;
  InitCommands();
  return 0;
}

void CCommandFrameWnd::HandleDestroy() {
  // The order matters. The running command is cancelled while the window still exists, the manager
  // lets go of the commands before they are deleted, and the plug-ins are released only after
  // that, because their commands' code lives in their modules.
  ValidateCommand(VALIDATE_CANCEL);
  m_commands.RemoveCommands();
  for (int i = 0; i < m_ownedCommands.GetSize(); ++i) delete m_ownedCommands[i];
  m_ownedCommands.RemoveAll(false);
  m_plugins.ReleasePlugins();
  PendingRuns().DropAll(m_hWnd);
  if (m_viewer != nullptr) {
    // SetViewer(nullptr) clears m_viewer, so the pointer is kept here. The view loses its link to
    // the frame before its window is destroyed and cannot call back into a frame that is going.
    CCommandView* viewer = m_viewer;
    SetViewer(nullptr);
    viewer->SetFrame(nullptr);
    if (viewer->GetSafeHwnd() != nullptr) viewer->DestroyWindow();
  }
}

void CCommandFrameWnd::OnFirstDisplay() {
  CCustomFrameWnd::OnFirstDisplay();
  for (CCustomToolbar* toolbar : CollectToolbars()) toolbar->OnFirstDisplay();
  if (!GetWindowPos().IsFullScreen()) GetWindowPos().ShowToolbars(0x31);
  // The last command starts only when the toolbars are in place.
  RestoreLastCommand();
  // A frame that opens in full screen needs the Escape callback from the start.
  if (IsFullScreen()) AddMessageCallback(&CCommandFrameWnd::CancelFullScreen, nullptr);
}

LRESULT CCommandFrameWnd::HandleRegistered(WPARAM request, LPARAM record) {
  switch (request) {
    case CMDFRAME_REQUEST_DESTROY:
      DestroyWindow();
      return 1;
    case CMDFRAME_REQUEST_POPUP_CLOSED:
      m_commands.OnExitMenuPopup();
      return 1;
    case CMDFRAME_REQUEST_RUN: {
      RunRequest run{};
      // Take removes the entry, so the same message sent twice runs the command once and gets 0
      // the second time. A made-up token gets 0 as well.
      if (record == 0 || !PendingRuns().Take(m_hWnd, record, run)) return 0;
      CQorlCommand* command = m_commands.GetCommandById(run.id, false);
      if (command == nullptr) return 0;
      return RunCommand(command, run.flags, nullptr) != 0 ? 1 : 0;
    }
    default:
      return 1;
  }
}

bool CCommandFrameWnd::HandleSysCommand(WPARAM code) {
  // Windows uses the low four bits of the code itself, so they are masked off: 0xF063 is still
  // SC_CLOSE, 0xF060. With no running command the close is left to the base.
  if ((code & 0xFFF0) != SC_CLOSE || m_commands.GetCurrentCommand() == nullptr) return false;
  // The question may run its own message loop, in which the user can press close again; the flag
  // stops a second question.
  if (m_state & CMDFRAME_CLOSE_QUESTION) return true;  // the question is being asked
  m_state |= CMDFRAME_CLOSE_QUESTION;
  const CommandResult answer = OnCloseDocument(true);
  m_state &= ~CMDFRAME_CLOSE_QUESTION;
  if (answer == CMD_CANCELLED) return true;
  // The close is posted anew once the commands have closed. With no current command left, the next
  // pass returns false above and the base closes the window. If a command refuses, the frame stays
  // open.
  if (m_commands.CloseCommands(VALIDATE_CLOSE, 0) == CMD_OK) ::PostMessageW(m_hWnd, WM_SYSCOMMAND, SC_CLOSE, LPARAM(-1));
  return true;
}

void CCommandFrameWnd::HandleCommandHelp(WPARAM, LPARAM lParam) {
  const unsigned int windowId = lParam != 0 ? LOWORD(lParam) : 0;
  if (windowId == 0) return;
  unsigned int topic = windowId;
  // The help topic of a command is its own id, not the menu id Windows assigned. Any other id is
  // used as it is.
  if (CQorlCommand* command = m_commands.GetWindowsCommand(windowId, false)) topic = command->GetID();
  if (CWinApp* app = AfxGetApp()) app->WinHelpInternal(topic, HELP_CONTEXT);
}

LRESULT CCommandFrameWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      return HandleCreate(message, wParam, lParam);
    case WM_DESTROY:
      // Runs before the base handles WM_DESTROY, while m_hWnd and the child windows can still be
      // used.
      HandleDestroy();
      break;
    case WM_TIMER:
      if (wParam == COMMAND_FRAME_TIMER) m_commands.OnTimer();
      break;
    case WM_SYSCOMMAND:
      if (HandleSysCommand(wParam)) return 0;
      break;
    case WM_SYSCOLORCHANGE: {
      // The pictures follow the new colours; once, by the thread's main window.
      CWnd* main = AfxGetMainWnd();
      if (main == nullptr || main->m_hWnd == m_hWnd) CCommandMgr::ResetBitmapCache(::GetMessageTime());
      break;
    }
    case WM_ENTERMENULOOP:
      // ProcessKeyMsg reads this and leaves the keys to the menu until the loop ends.
      m_menuLoop = 1;
      break;
    case WM_INITMENUPOPUP:
      if (auto* menu = dynamic_cast<CCustomMenu*>(CMenu::FromHandlePermanent(HMENU(wParam)));
          menu != nullptr && !CCustomMenu::IsMenuUpdateLocked()) {
        // The commands build their pop-ups before the items are brought up
        // to date; what they built is released when the loop ends.
        m_commands.OnInitMenuPopup(menu);
        // Remembered so that the end of the loop posts exactly one request to release the pop-ups,
        // however many were opened.
        m_state |= CMDFRAME_POPUP_PREPARED;
      }
      break;
    case WM_EXITMENULOOP:
      if (m_menuLoop != 0 || (m_state & CMDFRAME_POPUP_PREPARED)) {
        // The base runs while m_menuLoop is still set. The release is posted, not called, so what
        // the commands built for the pop-ups remains until this message is finished.
        const LRESULT result = CCustomFrameWnd::WindowProc(message, wParam, lParam);
        m_menuLoop = 0;
        if (m_state & CMDFRAME_POPUP_PREPARED) {
          ::PostMessageW(m_hWnd, WM_COMMANDFRAME_REGISTER_MSG, CMDFRAME_REQUEST_POPUP_CLOSED, 0);
          m_state &= ~CMDFRAME_POPUP_PREPARED;
        }
        return result;
      }
      break;
    case WM_COMMANDHELP:
      HandleCommandHelp(wParam, lParam);
      return TRUE;
    default:
      // A registered message gets its number at run time, so it cannot be a case label.
      if (message == WM_COMMANDFRAME_REGISTER_MSG) return HandleRegistered(wParam, lParam);
      break;
  }
  return CCustomFrameWnd::WindowProc(message, wParam, lParam);
}
