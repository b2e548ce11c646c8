// The stand-in host's user interface on the window layer.
#include "platform/maxsdk/max_ui.h"

#include <algorithm>
#include <utility>

#include "platform/win32/controls.h"
#include "platform/win32/dialog_manager.h"
#include "platform/win32/message_queue.h"
#include "platform/win32/resources.h"
#include "platform/win32/window_input.h"
#include "platform/win32/window_messages.h"
#include "platform/win32/window_position.h"
#include "platform/win32/window_styles.h"
#include "platform/win32/virtual_keys.h"
#include "platform/win32/window_tree.h"

namespace {

// The three values together identify a registration; removing one needs the same three.
struct Registration {
  NOTIFYPROC proc;
  void* param;
  int code;
};

// The one state shared by the functions here. Window handles in it can outlive their windows,
// which is why users test them with IsWindow before relying on them.
struct HostState {
  HWND main = nullptr;
  HWND panel = nullptr;
  std::vector<Registration> notifications;
  maxhost::HitByNameChooser chooser;
  maxhost::SceneFileHandlers files;
  std::vector<HWND> pages;
  // A drag scrolling the pages: the page holding the mouse and the last
  // screen row.
  HWND dragging = nullptr;
  // Kept in screen coordinates because the page moves under the mouse while it scrolls, which
  // would shift client coordinates.
  int dragRow = 0;
};

// Built on the first call, so it is ready even for code that runs during static initialisation.
HostState& State() {
  static HostState state;
  return state;
}

// Visits parents before their children, depth first. The starting node itself is not visited, so
// walking from the root leaves the root out of selections and lists.
void Walk(INode* node, const std::function<void(INode*)>& visit) {
  for (int i = 0; i < node->NumberOfChildren(); ++i) {
    INode* child = node->GetChildNode(i);
    visit(child);
    Walk(child, visit);
  }
}

std::vector<INode*> Selected(Interface& core) {
  std::vector<INode*> out;
  Walk(core.GetRootNode(), [&](INode* n) {
    if (n->Selected()) out.push_back(n);
  });
  return out;
}

}  // namespace

// ---- custom buttons

namespace {

constexpr wchar_t kDownNotify[] = L"CustButtonDownNotify";
constexpr wchar_t kPressed[] = L"CustButtonPressed";
// The standard button's procedure, null until RegisterCustomControls has run; it also marks the
// class as set up.
WNDPROC g_buttonProc = nullptr;

bool IsCustButton(HWND hwnd) {
  wchar_t name[32] = {};
  return hwnd != nullptr && GetClassNameW(hwnd, name, 32) > 0 && std::wstring(name) == kCustButtonClass;
}

// The type bits hold a number, not separate flags, so they are masked out and compared as a whole.
bool IsCheckType(HWND hwnd) { return (GetWindowLongW(hwnd, GWL_STYLE) & BS_TYPEMASK) == BS_AUTOCHECKBOX; }

// Calls the standard procedure directly; sending the message to the window instead would pass
// through CustButtonProc again.
LRESULT Base(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return CallWindowProcW(g_buttonProc, hwnd, message, wParam, lParam);
}

// A completed press: the state of a check button changes, then the parent
// hears of it.
void Release(HWND hwnd) {
  // Toggled by hand because CustButtonProc keeps mouse and space messages from the standard
  // button. It comes before WM_COMMAND so that a parent asking IsChecked() in its handler sees the
  // new state.
  if (IsCheckType(hwnd))
    Base(hwnd, BM_SETCHECK, Base(hwnd, BM_GETCHECK, 0, 0) == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED, 0);
  // A button with down notification reports BN_BUTTONUP in place of BN_CLICKED, matching the
  // BN_BUTTONDOWN sent by Press.
  const WORD code = GetPropW(hwnd, kDownNotify) != nullptr ? WORD(BN_BUTTONUP) : BN_CLICKED;
  SendMessageW(GetParent(hwnd), WM_COMMAND, MAKEWPARAM(WORD(GetDlgCtrlID(hwnd)), code), reinterpret_cast<LPARAM>(hwnd));
}

void Press(HWND hwnd) {
  if (GetPropW(hwnd, kDownNotify) != nullptr)
    SendMessageW(GetParent(hwnd), WM_COMMAND, MAKEWPARAM(WORD(GetDlgCtrlID(hwnd)), WORD(BN_BUTTONDOWN)),
                 reinterpret_cast<LPARAM>(hwnd));
}

bool Inside(HWND hwnd, LPARAM lParam) {
  RECT r{};
  GetClientRect(hwnd, &r);
  // The casts keep the sign: with the mouse captured, a point 5 pixels left of the button arrives
  // as 0xFFFB, which must read as -5 and not 65531.
  const POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
  return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

LRESULT CustButtonProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (!IsWindowEnabled(hwnd)) return 0;
      // Capture brings the button-up here even when the mouse has left the button.
      SetCapture(hwnd);
      SetPropW(hwnd, kPressed, reinterpret_cast<HANDLE>(1));
      Base(hwnd, BM_SETSTATE, TRUE, 0);
      // Sent last, since the parent's handler runs inside this call and should find the button
      // already pressed.
      Press(hwnd);
      return 0;
    case WM_MOUSEMOVE:
      // The button looks pressed while the mouse is over it and raised while it is outside,
      // showing whether letting go would count.
      if (GetPropW(hwnd, kPressed) != nullptr) Base(hwnd, BM_SETSTATE, Inside(hwnd, lParam), 0);
      return 0;
    case WM_LBUTTONUP: {
      if (GetPropW(hwnd, kPressed) == nullptr) return 0;
      // The press is ended before Release, whose WM_COMMAND runs the parent's handler at once.
      // Letting go outside sends the parent nothing and leaves the check as it was.
      SetPropW(hwnd, kPressed, nullptr);
      ReleaseCapture();
      Base(hwnd, BM_SETSTATE, FALSE, 0);
      if (Inside(hwnd, lParam)) Release(hwnd);
      return 0;
    }
    case WM_KEYDOWN:
      if (wParam == VK_SPACE) {
        Base(hwnd, BM_SETSTATE, TRUE, 0);
        Press(hwnd);
        return 0;
      }
      break;
    case WM_KEYUP:
      if (wParam == VK_SPACE) {
        Base(hwnd, BM_SETSTATE, FALSE, 0);
        Release(hwnd);
        return 0;
      }
      break;
    // A click made by a program goes through the same notifications as the mouse, down first and
    // then up, without capture or a pressed look.
    case BM_CLICK:
      if (!IsWindowEnabled(hwnd)) return 0;
      Press(hwnd);
      Release(hwnd);
      return 0;
    default:
      break;
  }
  return Base(hwnd, message, wParam, lParam);
}

}  // namespace

void RegisterCustomControls() {
  // Later calls do nothing. If the standard class cannot be read, the pointer stays null and the
  // next call tries again.
  if (g_buttonProc != nullptr) return;
  WNDCLASSEXW button{};
  button.cbSize = sizeof button;
  if (!GetClassInfoExW(nullptr, WC_BUTTON, &button)) return;
  g_buttonProc = button.lpfnWndProc;
  // Copying the standard class keeps its extra window bytes and styles, which the standard
  // procedure relies on.
  WNDCLASSEXW custom = button;
  custom.lpfnWndProc = &CustButtonProc;
  custom.lpszClassName = kCustButtonClass;
  custom.hInstance = nullptr;
  RegisterClassExW(&custom);
}

void ICustButton::Enable(BOOL on) { EnableWindow(hwnd_, on); }
BOOL ICustButton::IsEnabled() const { return IsWindowEnabled(hwnd_); }
void ICustButton::SetType(CustButType type) {
  // The old type is cleared first, because BS_PUSHBUTTON is 0 and adding it would not replace a
  // check box type.
  const auto style = static_cast<DWORD>(GetWindowLongW(hwnd_, GWL_STYLE)) & ~BS_TYPEMASK;
  SetWindowLongW(hwnd_, GWL_STYLE,
                 static_cast<LONG>(type == CBT_CHECK ? style | BS_AUTOCHECKBOX | BS_PUSHLIKE : style | BS_PUSHBUTTON));
  InvalidateRect(hwnd_, nullptr, TRUE);
}
CustButType ICustButton::GetType() const { return IsCheckType(hwnd_) ? CBT_CHECK : CBT_PUSH; }
void ICustButton::SetButtonDownNotify(BOOL notify) {
  // Stored on the window rather than in this object, so it outlasts the wrapper and is seen by the
  // window procedure.
  SetPropW(hwnd_, kDownNotify, notify ? reinterpret_cast<HANDLE>(1) : nullptr);
}
// Sets the state without a WM_COMMAND to the parent, unlike a click.
void ICustButton::SetCheck(BOOL on) { SendMessageW(hwnd_, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0); }
BOOL ICustButton::IsChecked() const { return SendMessageW(hwnd_, BM_GETCHECK, 0, 0) == BST_CHECKED; }
void ICustButton::SetText(const MCHAR* text) { SetWindowTextW(hwnd_, text); }

// Null for a window of another class. The caller owns the result and hands it to
// ReleaseICustButton, which deletes the wrapper.
ICustButton* GetICustButton(HWND hwnd) { return IsCustButton(hwnd) ? new ICustButton(hwnd) : nullptr; }
void ReleaseICustButton(ICustButton* button) { delete button; }

HCURSOR GetSysCursor(int) { return nullptr; }

int RegisterNotification(NOTIFYPROC proc, void* param, int code) {
  // Duplicates are kept: a procedure registered twice with the same values is called twice, and
  // one UnRegisterNotification removes both.
  State().notifications.push_back({proc, param, code});
  return TRUE;
}

int UnRegisterNotification(NOTIFYPROC proc, void* param, int code) {
  auto& list = State().notifications;
  const auto before = list.size();
  list.erase(std::remove_if(list.begin(), list.end(),
                            [&](const Registration& r) { return r.proc == proc && r.param == param && r.code == code; }),
             list.end());
  return list.size() != before;
}

void BroadcastNotification(int code) {
  // Works on a copy so that procedures may register or unregister while it runs. One removed
  // meanwhile can still be called this time; one added waits for the next broadcast.
  const std::vector<Registration> list = State().notifications;
  for (const Registration& r : list)
    if (r.code == code) {
      NotifyInfo info{code, nullptr};
      r.proc(r.param, &info);
    }
}

namespace {

// Moves the panel's pages by up to dy pixels, keeping the first page's top
// between the panel's height less the pages' and 0.
void ScrollPages(int dy) {
  HostState& s = State();
  HWND panel = s.panel;
  if (panel == nullptr || !IsWindow(panel) || dy == 0) return;
  int top = 0, bottom = 0;
  bool any = false;
  for (HWND page : s.pages)
    if (IsWindow(page)) {
      RECT r{};
      GetWindowRect(page, &r);
      POINT a{r.left, r.top}, b{r.right, r.bottom};
      ScreenToClient(panel, &a);
      ScreenToClient(panel, &b);
      // The first live page seeds both limits; later ones widen them.
      top = any ? std::min(top, static_cast<int>(a.y)) : a.y;
      bottom = any ? std::max(bottom, static_cast<int>(b.y)) : b.y;
      any = true;
    }
  if (!any) return;
  RECT client{};
  GetClientRect(panel, &client);
  const int height = bottom - top;
  // Never above 0, so the clamp's limits stay in order. With a panel of 600 and pages of 900 it is
  // -300: from a top of -280, dy = -50 asks for -330, is held at -300 and moves the pages by -20.
  // Pages that fit give 0 and stay at the top.
  const int lowest = std::min(0, static_cast<int>(client.bottom) - height);
  const int wanted = std::clamp(top + dy, lowest, 0);
  const int move = wanted - top;
  if (move == 0) return;
  for (HWND page : s.pages)
    if (IsWindow(page)) {
      // Adding the same move to each page keeps their spacing. MoveWindow places a child in its
      // parent's client coordinates, hence the conversion.
      RECT r{};
      GetWindowRect(page, &r);
      POINT a{r.left, r.top};
      ScreenToClient(panel, &a);
      MoveWindow(page, a.x, a.y + move, r.right - r.left, r.bottom - r.top, TRUE);
    }
}

}  // namespace

void RollupMouseMessage(HWND page, UINT message, WPARAM, LPARAM lParam) {
  HostState& s = State();
  POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
  ClientToScreen(page, &at);
  switch (message) {
    case WM_LBUTTONDOWN:
      s.dragging = page;
      s.dragRow = at.y;
      SetCapture(page);
      break;
    case WM_MOUSEMOVE:
      if (s.dragging == page) {
        ScrollPages(at.y - s.dragRow);
        // Updated even when the scroll was held at a limit, so dragging back moves the pages at
        // once instead of first making up the overshoot.
        s.dragRow = at.y;
      }
      break;
    case WM_LBUTTONUP:
      if (s.dragging == page) {
        ScrollPages(at.y - s.dragRow);
        s.dragging = nullptr;
        ReleaseCapture();
      }
      break;
    default:
      break;
  }
}

// ---- the interface's user interface

HWND Interface::GetMAXHWnd() { return maxhost::MainWindow(); }

HWND Interface::AddRollupPage(HINSTANCE instance, const MCHAR* dialog, DLGPROC proc, const MCHAR*, LPARAM param,
                              DWORD, int) {
  HWND panel = maxhost::UtilityPanelWindow();
  // Must precede the dialog's creation, which fails if its template uses a class that is not
  // registered.
  RegisterCustomControls();
  HWND page = CreateDialogParamW(instance, dialog, panel, proc, param);
  if (page == nullptr) return nullptr;
  // Pages stack down the panel in the order they were added.
  int top = 0;
  for (HWND other : State().pages)
    if (IsWindow(other)) {
      RECT r{};
      GetWindowRect(other, &r);
      POINT bottom{0, r.bottom};
      ScreenToClient(panel, &bottom);
      // Measured in the panel as it is scrolled now: a first page 300 high and moved up by 50 puts
      // the next one at 250.
      top = std::max(top, static_cast<int>(bottom.y));
    }
  RECT own{};
  GetWindowRect(page, &own);
  MoveWindow(page, 0, top, own.right - own.left, own.bottom - own.top, TRUE);
  State().pages.push_back(page);
  ShowWindow(page, SW_SHOW);
  return page;
}

void Interface::DeleteRollupPage(HWND page) {
  if (page == nullptr) return;
  auto& pages = State().pages;
  // Taken off the list before it is destroyed, so messages sent during destruction no longer find
  // it there. The remaining pages keep their places.
  pages.erase(std::remove(pages.begin(), pages.end(), page), pages.end());
  DestroyWindow(page);
}

int Interface::GetSelNodeCount() { return static_cast<int>(Selected(*this).size()); }

INode* Interface::GetSelNode(int i) {
  // The selection is collected afresh in tree order on each call, so an index holds only until the
  // selection or the tree changes.
  const std::vector<INode*> nodes = Selected(*this);
  return i >= 0 && i < static_cast<int>(nodes.size()) ? nodes[std::size_t(i)] : nullptr;
}

void Interface::SelectNode(INode* node, int clearSel) {
  // Clearing comes first, so a node that was already selected ends selected. A null node with
  // clearSel just empties the selection; the notification goes out in either case.
  if (clearSel) Walk(GetRootNode(), [](INode* n) { n->Select(false); });
  if (node != nullptr) node->Select(true);
  BroadcastNotification(NOTIFY_SELECTIONSET_CHANGED);
}

void Interface::SetPickMode(PickModeCallback* mode) {
  if (pickMode_ == mode) return;
  // The old mode leaves before the new one enters, and pickMode_ is set before EnterMode, so the
  // new mode is already current when it is called. Passing null just ends the old mode.
  ClearPickMode();
  pickMode_ = mode;
  if (mode != nullptr) mode->EnterMode(this);
}

void Interface::ClearPickMode() {
  // Set to null before ExitMode, so a mode that calls ClearPickMode from there finds none and does
  // not leave twice.
  PickModeCallback* mode = std::exchange(pickMode_, nullptr);
  if (mode != nullptr) mode->ExitMode(this);
}

INode* Interface::PickNode(HWND, IPoint2, PickNodeCallback* filter) {
  // The window and point are not used: the candidate set by PickInViewport stands for the node
  // under the mouse, and without one nothing is picked.
  if (pickCandidate_ == nullptr) return nullptr;
  if (filter != nullptr && !filter->Filter(pickCandidate_)) return nullptr;
  return pickCandidate_;
}

BOOL Interface::DoHitByNameDialog(HitByNameDlgCallback* callback) {
  if (callback == nullptr) return FALSE;
  std::vector<INode*> listed;
  Walk(GetRootNode(), [&](INode* n) {
    if (!callback->useFilter() || callback->filter(n)) listed.push_back(n);
  });
  // Without a chooser the choice is empty, which ends like a cancelled dialog: FALSE and no call
  // of proc.
  const std::vector<INode*> chosen = State().chooser ? State().chooser(listed) : std::vector<INode*>{};
  if (chosen.empty()) return FALSE;
  if (callback->useProc()) {
    Tab<INode*> tab;
    for (INode* n : chosen) tab.Append(1, &n);
    callback->proc(tab);
  }
  return TRUE;
}

// With no handler set the answer is TRUE.
BOOL Interface::CheckForSave() { return State().files.checkForSave ? State().files.checkForSave() : TRUE; }

BOOL Interface::LoadFromFile(const MCHAR* path, BOOL) {
  // The current file name changes after the handler has succeeded; a null path, a missing handler
  // or a failed load keeps the old one.
  if (path == nullptr || !State().files.load || !State().files.load(path)) return FALSE;
  curFileName_ = path;
  return TRUE;
}

BOOL Interface::SaveToFile(const MCHAR* path, BOOL, BOOL) {
  if (path == nullptr || !State().files.save || !State().files.save(path)) return FALSE;
  curFileName_ = path;
  return TRUE;
}

void Interface::FileReset(BOOL) {
  if (State().files.reset) State().files.reset();
  Reset();
}

void Interface::FileOpen() {
  if (State().files.open) State().files.open();
}

void Interface::FileSaveAs() {
  if (State().files.saveAs) State().files.saveAs();
}

namespace maxhost {

HWND MainWindow() {
  HostState& s = State();
  // Created on first use and again if the window has been destroyed since.
  if (s.main == nullptr || !IsWindow(s.main))
    s.main = CreateWindowExW(0, WC_DIALOG, L"Host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 820, 640, nullptr,
                             nullptr, nullptr, nullptr);
  return s.main;
}

HWND UtilityPanelWindow() {
  HostState& s = State();
  if (s.panel == nullptr || !IsWindow(s.panel))
    s.panel = CreateWindowExW(0, WC_DIALOG, L"Utilities", WS_CHILD | WS_VISIBLE, 600, 0, 200, 600, MainWindow(),
                              nullptr, nullptr, nullptr);
  return s.panel;
}

void DestroyHostWindows() {
  HostState& s = State();
  // Destroying the main window takes its child windows along, the panel and its pages, so their
  // handles are merely dropped. Notifications and handlers stay set.
  if (s.main != nullptr && IsWindow(s.main)) DestroyWindow(s.main);
  s.main = s.panel = nullptr;
  s.pages.clear();
}

void SetHitByNameChooser(HitByNameChooser chooser) { State().chooser = std::move(chooser); }

void SetSceneFileHandlers(SceneFileHandlers handlers) { State().files = std::move(handlers); }

bool PickInViewport(INode* node) {
  Interface* core = GetCOREInterface();
  PickModeCallback* mode = core->GetPickMode();
  if (mode == nullptr) return false;
  // Set before HitTest so that a mode calling PickNode from HitTest or Pick gets this node, and
  // cleared afterwards so that later calls get null.
  core->SetPickCandidate(node);
  ViewExp view;
  if (mode->HitTest(core, MainWindow(), &view, IPoint2{}, 0)) {
    view.hit = node;
    // Pick answers whether the mode is finished; otherwise it stays active for another pick. The
    // function returns true once a mode was active, even if nothing was hit.
    if (mode->Pick(core, &view)) core->ClearPickMode();
  }
  core->SetPickCandidate(nullptr);
  return true;
}

bool RightClickInViewport() {
  Interface* core = GetCOREInterface();
  PickModeCallback* mode = core->GetPickMode();
  if (mode == nullptr) return false;
  ViewExp view;
  // True from RightClick ends the mode. The return value below says that a mode received the
  // click, not that it ended.
  if (mode->RightClick(core, &view)) core->ClearPickMode();
  return true;
}

}  // namespace maxhost
