/*
 * Runs the life of a top-level or child frame window, from the panels made before the window
 * exists to the layout stored when it closes. WindowProc drives most of it: WM_CREATE leads to
 * HandleCreate, the first time the window is seen leads to OnFirstDisplay, and WM_DESTROY leads to
 * HandleDestroy. Creation flags record the steps already taken, so that repeated or nested
 * messages do not repeat them. Layout, bars and mode bits are kept in the application profile
 * under sections derived from the frame's run-time class. Menus, modal locking, titles, Alt
 * gestures and dropped files are handled around that core.
 */
#include "qorltools/framework/custom_frame.h"

#include <filesystem>
#include <string>
#include <vector>

#include "platform/mfc/bar_classes.h"
#include "platform/mfc/cmd_target.h"
#include "platform/mfc/win_app.h"
#include "platform/mfc/wnd.h"
#include "qorltools/framework/visual_manager.h"
#include "qorltools/framework/window_helpers.h"
#include "platform/win32/launcher_entry.h"
#include "qorltools/services/app_profile.h"
#include "qorltools/services/taskbar_scroller.h"

namespace {

constexpr wchar_t kFrameSettings[] = L"framesettings";
// The upper 16 bits of m_mode outlive the window: HandleDestroy writes them and HandleCreate reads
// them back. The lower bits are dropped, so a mode of 0x00010005 is stored as 0x00010000.
constexpr unsigned kPersistentModes = 0xFFFF0000u;
constexpr UINT kDisableModal = 0x036C;  // WM_DISABLEMODAL
constexpr UINT kHelpCommand = 57670;

// EnumWindows callback; list carries a pointer to the caller's vector. Returning TRUE keeps the
// enumeration going.
BOOL CollectTopLevel(HWND hwnd, LPARAM list) {
  reinterpret_cast<std::vector<HWND>*>(list)->push_back(hwnd);
  return TRUE;
}

// A deep copy of a menu, sub-menus included; null for none.
HMENU CopyMenu(HMENU source) {
  if (source == nullptr || !::IsMenu(source)) return nullptr;
  HMENU copy = ::CreateMenu();
  const int count = ::GetMenuItemCount(source);
  for (int i = 0; i < count; ++i) {
    wchar_t text[256] = {};
    MENUITEMINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_STRING | MIIM_DATA;
    // The buffer holds 255 characters and the terminator, so a longer item text is cut in the
    // copy.
    info.dwTypeData = text;
    info.cch = 255;
    if (!::GetMenuItemInfoW(source, UINT(i), TRUE, &info)) continue;
    // The copy needs sub-menus of its own: destroying a menu destroys its sub-menus too, so a
    // shared handle would die with whichever menu goes first. Plain items have no sub-menu and get
    // null back.
    info.hSubMenu = CopyMenu(info.hSubMenu);
    info.dwTypeData = text;
    ::InsertMenuItemW(copy, UINT(i), TRUE, &info);
  }
  return copy;
}

// The position of the item with id directly in menu, -1 when none.
int DirectPosition(HMENU menu, unsigned id) {
  // For an invalid menu the count is -1, the loop does not run and the result is -1. Items that
  // open a sub-menu are passed over, since they have no command id of their own to compare.
  const int count = ::GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i)
    if (::GetSubMenu(menu, i) == nullptr && ::GetMenuItemID(menu, i) == id) return i;
  return -1;
}

// The frame of the window that is active: the window itself when it is a
// frame, else its parent frame.
CFrameWnd* ActiveFrame() {
  CWnd* active = CWnd::GetActiveWindow();
  if (active == nullptr) return nullptr;
  if (active->IsFrameWnd()) return static_cast<CFrameWnd*>(active);
  return active->GetParentFrame();
}

// The frame's bar places in the application profile.
class CProfileBarStore : public CBarStateStore {
 public:
  // Keeps only a reference, so the profile must outlive the store. Both users build the store on
  // the stack for a single LoadBarState or SaveBarState call.
  explicit CProfileBarStore(CApplicationProfile& profile) : m_profile(profile) {}
  int Get(const wchar_t* section, const wchar_t* entry, int defaultValue) override {
    return int(m_profile.GetProfileInt(section, entry, defaultValue));
  }
  void Set(const wchar_t* section, const wchar_t* entry, int value) override {
    m_profile.WriteProfileInt(section, entry, value);
  }

 private:
  CApplicationProfile& m_profile;
};

}  // namespace

// The number is given out by the system at run time, so it cannot be a case label; WindowProc
// compares it in its default branch.
UINT CustomFrameDifferMessage() {
  static const UINT message = RegisterWindowMessageW(L"CustomFrameRegisterMsg");
  return message;
}

IMPLEMENT_DYNCREATE(CCustomFrameWnd, CFrameWnd)

CCustomFrameWnd::CCustomFrameWnd() { m_windowPos.Init(this, 0); }

// After a normal WM_DESTROY both menus are already released and null. The main menu is deleted
// only while CFRAME_HAS_MENU is set, because ReplaceMenu may have installed one that belongs to
// its caller.
CCustomFrameWnd::~CCustomFrameWnd() {
  delete m_panels;
  delete m_systemMenu;
  if (IsCreationFlagSet(CFRAME_HAS_MENU, true)) delete m_mainMenu;
}

// The name depends on the run-time class alone, so frames of one class share their stored settings
// and layout. It is the profile section of the mode bits and the stem of the workspace sections.
CXTString<wchar_t> CCustomFrameWnd::GetClassNameW() const {
  return CXTString<wchar_t>(FrameClassSection(GetRuntimeClass()).c_str());
}

BOOL CCustomFrameWnd::PreCreateWindow(CREATESTRUCTW& cs) {
  if (!CFrameWnd::PreCreateWindow(cs)) return FALSE;
  cs.dwExStyle &= ~(WS_EX_CLIENTEDGE | WS_EX_WINDOWEDGE);
  cs.style |= WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
  // MFC may call PreCreateWindow more than once for a frame, for instance while it picks the
  // window class. The flag makes the panels only the first time; a second set would replace
  // m_panels and leak the first.
  if (!IsCreationFlagSet(CFRAME_PREPARED, true)) {
    m_panels = CreateFramePanels();
    CCustomVisualManager::InstallOnce();
  }
  SetCreationFlag(CFRAME_PREPARED, true);
  return TRUE;
}

// Called by WindowProc once the base class has handled WM_CREATE. A result of -1 makes window
// creation fail, 0 lets it go on.
int CCustomFrameWnd::HandleCreate(CREATESTRUCTW*) {
  CApplicationProfile* profile = GetApplicationProfile();
  const CXTString<wchar_t> section = GetClassNameW();
  const unsigned settings = profile != nullptr && !section.IsEmpty()
                                ? profile->GetProfileInt(section, kFrameSettings, 0x10000)
                                : 0x10000u;
  // Stored bits are added to those set before creation and cannot clear any of them. Without a
  // profile, a section name or a stored value, the default 0x10000 is added.
  m_mode |= settings;
  delete m_systemMenu;
  m_systemMenu = nullptr;
  if (HMENU system = ::GetSystemMenu(m_hWnd, FALSE)) {
    m_systemMenu = new CCustomMenu;
    if (!m_systemMenu->Attach(system)) {
      delete m_systemMenu;
      m_systemMenu = nullptr;
    }
  }
  m_mainMenu = CreateMainMenu();
  if (m_mainMenu != nullptr) {
    // Every menu the user opens goes through the framework's menus.
    CCustomMenu::InitMFCMenu();
    // Marks the menu as the frame's own, which is what allows ReleaseMenu and the destructor to
    // delete it.
    SetCreationFlag(CFRAME_HAS_MENU, true);
    InitMenu(m_mainMenu);
    // Without its menu bar the frame still opens, without its other bars.
    if (!m_menuBar.Create(this, WS_CHILD | WS_VISIBLE, MENUBAR_ID)) return 0;
  }
  // The bars are set up whether or not a main menu was made.
  if (!InitToolbars(nullptr)) return -1;
  if (!IsFlagSet(CFRAME_NO_DROP)) m_dropTarget.Register(this);
  SetCreationFlag(CFRAME_CREATED, true);
  return 0;
}

// Restores the stored state in order: the window state, then the docked panes, then the bars. The
// panels are told whether a stored pane layout was loaded, and only after that is the window
// shown.
void CCustomFrameWnd::OnFirstDisplay() {
  unsigned showCmd = SW_SHOW;
  bool loaded = false;
  if (!IsFlagSet(CFRAME_NO_STATE)) {
    showCmd = m_windowPos.LoadWindowState();
    loaded = LoadWindowPos(GetWorkspaceSection(false), true);
    // The bars the frame docks come back where they were.
    if (CApplicationProfile* profile = GetApplicationProfile()) {
      CProfileBarStore store(*profile);
      LoadBarState(GetWorkspaceSection(false), store);
    }
  }
  if (m_panels != nullptr) {
    m_panels->OnFirstDisplay(loaded);
    m_panels->ShowAllPanels();
  }
  if (showCmd != SW_HIDE) {
    // The window is hidden without being moved or resized, so that ShowWindow brings it up afresh
    // in the stored state. A stored SW_HIDE skips both calls.
    SetWindowPos(nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
    ShowWindow(int(showCmd));
  }
  // The layout as first shown is kept once, for resets.
  if (!IsFlagSet(CFRAME_NO_STATE) && m_panels != nullptr && m_panels->GetPanelCount() != 0) {
    CDockingManager* docking = GetDockingManager();
    const CXTString<wchar_t> start = GetWorkspaceSection(true);
    // Written only when no start layout exists yet, so later runs do not overwrite it.
    // ResetWindowPosition depends on this section.
    if (docking != nullptr && !docking->StateExists(start)) SaveWindowPos(start);
  }
}

// For a class section "Main" this gives "Main-WorkSpace" for the running layout and
// "Main-WorkSpace-Start" for the one kept for resets.
CXTString<wchar_t> CCustomFrameWnd::GetWorkspaceSection(bool start) const {
  CXTString<wchar_t> section = GetClassNameW();
  section += start ? L"-WorkSpace-Start" : L"-WorkSpace";
  return section;
}

void CCustomFrameWnd::InsertPanel(unsigned panelId, CCustomDockablePane* pane, CDockControl* control) {
  if (m_panels != nullptr) m_panels->InsertPanel(panelId, pane, control);
}

void CCustomFrameWnd::ActivatePanel(unsigned panelId, bool restoreHidden) {
  if (m_panels == nullptr) return;
  if (restoreHidden) m_panels->HidePanels(false);
  m_panels->ActivatePanel(panelId);
}

// Mode 0 hides the pane, mode 1 shows it without activating it, and other values toggle. A toggle
// hides the pane only when it is active; one that is visible but not active is activated instead.
// The result tells whether the pane was left shown, and is also false for an unknown panel or a
// pane without a window.
bool CCustomFrameWnd::TogglePanel(unsigned panelId, int mode) {
  CCustomDockablePane* pane = m_panels != nullptr ? m_panels->GetPanelPane(panelId) : nullptr;
  if (pane == nullptr || pane->m_hWnd == nullptr) return false;
  if (mode == 0) {
    pane->ShowPane(FALSE, FALSE, FALSE);
    return false;
  }
  if (mode == 1) {
    pane->ShowPane(TRUE, FALSE, FALSE);
    return true;
  }
  if (pane->IsPaneActive()) {
    pane->ShowPane(FALSE, FALSE, FALSE);
    return false;
  }
  m_panels->ActivatePanel(panelId);
  return true;
}

void CCustomFrameWnd::RecalcLayout(BOOL notify) {
  if (!IsCreationFlagSet(CFRAME_DISPLAYED | CFRAME_DESTROYING | CFRAME_PANELS_CHANGING, false)) return;
  // Bars made after the docking manager still go before the panes.
  if (CDockingManager* docking = CDockingManager::ForFrame(this, false)) docking->KeepLayoutLast();
  CFrameWnd::RecalcLayout(notify);
}

void CCustomFrameWnd::AdjustDockingLayout() {
  if (IsCreationFlagSet(CFRAME_DESTROYING | CFRAME_PANELS_CHANGING, false)) return;
  if (CDockingManager* docking = GetDockingManager()) docking->AdjustDockingLayout();
}

// LoadingState is 1 in the profile while the docking state is read and returns to 0 whether or not
// a state was found. If the load throws, the mark stays at 1 and the caller gets false.
bool CCustomFrameWnd::LoadWindowPos(const wchar_t* section, bool) {
  CApplicationProfile* profile = GetApplicationProfile();
  CDockingManager* docking = GetDockingManager();
  if (profile == nullptr || docking == nullptr) return false;
  try {
    profile->WriteProfileInt(section, L"LoadingState", 1);
    const bool loaded = docking->LoadState(section) != 0;
    profile->WriteProfileInt(section, L"LoadingState", 0);
    return loaded;
  } catch (...) {
    return false;
  }
}

bool CCustomFrameWnd::SaveWindowPos(const wchar_t* section) {
  CApplicationProfile* profile = GetApplicationProfile();
  CDockingManager* docking = GetDockingManager();
  if (profile == nullptr || docking == nullptr) return false;
  profile->WriteProfileInt(section, L"SavingState", 1);
  const bool saved = docking->SaveState(section) != 0;
  // The mark is cleared only after a successful save, so a SavingState of 1 left in the profile
  // tells of a save that did not complete.
  if (saved) profile->WriteProfileInt(section, L"SavingState", 0);
  return saved;
}

bool CCustomFrameWnd::ResetWindowPosition() {
  CDockingManager* docking = GetDockingManager();
  const CXTString<wchar_t> start = GetWorkspaceSection(true);
  if (GetApplicationProfile() == nullptr || docking == nullptr || !docking->StateExists(start)) return false;
  LoadWindowPos(start, true);
  // The running layout is dropped once the start layout has been loaded, so the old arrangement is
  // not the one found under the running section afterwards.
  docking->CleanState(GetWorkspaceSection(false));
  return true;
}

void CCustomFrameWnd::FirstDisplayOnce() {
  if (IsCreationFlagSet(CFRAME_DISPLAYED, true)) return;
  // Set before the work begins: OnFirstDisplay shows the window, which sends messages that lead
  // back here, and the flag ends those nested calls at once.
  SetCreationFlag(CFRAME_DISPLAYED, true);
  try {
    OnFirstDisplay();
    RecalcLayout();
  } catch (...) {
    // The frame is shown all the same.
  }
}

// Does its work once, and only for a frame that was displayed: before that no stored layout has
// been loaded, and saving would replace the stored one with an unrestored one.
void CCustomFrameWnd::SaveAllWindowPosition() {
  if (!IsCreationFlagSet(CFRAME_DISPLAYED, true) || IsFlagSet(CFRAME_NO_STATE) ||
      IsCreationFlagSet(CFRAME_SAVED, true))
    return;
  SetCreationFlag(CFRAME_SAVED, true);
  if (m_panels != nullptr && m_panels->GetPanelCount() != 0) SaveWindowPos(GetWorkspaceSection(false));
  if (CApplicationProfile* profile = GetApplicationProfile()) {
    CProfileBarStore store(*profile);
    SaveBarState(GetWorkspaceSection(false), store);
  }
  // A child frame that took its parent into full screen gives that back when it closes. A parent
  // that was full screen beforehand is left so.
  if (IsFullScreen() && (GetStyle() & WS_CHILD) != 0 && !m_parentWasFullScreen) {
    if (auto* parent = dynamic_cast<CCustomFrameWnd*>(GetParentFrame())) parent->SetFullScreen(0);
  }
  m_windowPos.SaveWindowState();
}

BOOL CCustomFrameWnd::DestroyWindow() {
  // Saving comes before the base call, while the window, its panes and its bars still exist to be
  // read.
  SaveAllWindowPosition();
  return CFrameWnd::DestroyWindow();
}

void CCustomFrameWnd::HandleDestroy() {
  // Set first, so that AdjustDockingLayout does nothing while the panels and menus are taken down.
  SetCreationFlag(CFRAME_DESTROYING, true);
  m_dropTarget.Revoke();
  if (m_panels != nullptr) m_panels->OnDestroy();
  CApplicationProfile* profile = GetApplicationProfile();
  const CXTString<wchar_t> section = GetClassNameW();
  if (profile != nullptr && !section.IsEmpty())
    profile->WriteProfileInt(section, kFrameSettings, int(m_mode & kPersistentModes));
  if (m_systemMenu != nullptr) {
    m_systemMenu->Detach();  // the window's own system menu goes with it
    delete m_systemMenu;
    m_systemMenu = nullptr;
  }
  ReleaseMenu();
}

// Fills menu with a deep copy of the menu bar's menu or, failing that, of the window's own; with
// neither it gets a new empty one. As it holds a copy, ReleaseMenu can destroy it without touching
// the menu it was made from.
int CCustomFrameWnd::InitMenu(CCustomMenu* menu) {
  if (menu == nullptr) return 0;
  HMENU current = m_menuBar.GetMenu() != nullptr ? m_menuBar.GetMenu() : ::GetMenu(m_hWnd);
  if (current != nullptr) {
    menu->LoadMenuW(CopyMenu(current));
  } else {
    menu->Attach(::CreateMenu());
  }
  // The menu bar shows the menu in place of the window's own menu.
  if (::GetMenu(m_hWnd) != nullptr) {
    // The handle is remembered before the window gives the menu up, as ::GetMenu would no longer
    // return it afterwards.
    m_hMenuDefault = ::GetMenu(m_hWnd);
    ::SetMenu(m_hWnd, nullptr);
  }
  m_menuBar.SetMenu(menu->m_hMenu);
  return 1;
}

void CCustomFrameWnd::ReleaseMenu() {
  // A menu installed by ReplaceMenu with owned 0 has the flag clear, so it is neither destroyed
  // nor deleted here.
  if (!IsCreationFlagSet(CFRAME_HAS_MENU, true) || m_mainMenu == nullptr) return;
  // The bar lets go of the menu first, so that it does not hold a destroyed handle.
  m_menuBar.SetMenu(nullptr);
  m_mainMenu->DestroyMenu();
  delete m_mainMenu;
  m_mainMenu = nullptr;
  SetCreationFlag(CFRAME_HAS_MENU, false);
  m_hMenuDefault = nullptr;
  if (m_hWnd != nullptr) ::SetMenu(m_hWnd, nullptr);
}

// A nonzero owned hands the menu to the frame, which later destroys and deletes it. The menu
// passed must not be the owned one now in place, since ReleaseMenu deletes that first. A null menu
// leaves the bar empty.
void CCustomFrameWnd::ReplaceMenu(CCustomMenu* menu, int owned) {
  ReleaseMenu();
  m_mainMenu = menu;
  SetCreationFlag(CFRAME_HAS_MENU, owned != 0);
  m_menuBar.SetMenu(menu != nullptr ? menu->m_hMenu : nullptr);
}

CMenu* CCustomFrameWnd::GetMenu() const {
  if (m_menuBar.GetMenu() != nullptr) return CMenu::FromHandle(m_menuBar.GetMenu());
  return CFrameWnd::GetMenu();
}

// Hangs the first sub-menu of source into menu, under the title of source's first item. Both menus
// then hold the same sub-menu handle, so source must live until UndoDynamicChanges has run. A
// nonzero deleteSource makes that call delete it; pass such a source at most once between two
// undos, or it would be deleted twice.
void CCustomFrameWnd::AddDynamicMenu(unsigned position, CCustomMenu* menu, CCustomMenu* source, int deleteSource) {
  if (menu == nullptr || source == nullptr || menu->m_hMenu == nullptr || source->m_hMenu == nullptr) return;
  HMENU sub = ::GetSubMenu(source->m_hMenu, 0);
  wchar_t title[256] = {};
  ::GetMenuStringW(source->m_hMenu, 0, title, 256, MF_BYPOSITION);
  ::InsertMenuW(menu->m_hMenu, position, MF_BYPOSITION | MF_POPUP | MF_STRING, UINT_PTR(sub), title);
  m_menuInsertions.Add(_MenuInsertionInfo{menu, source, int(position), -1, deleteSource});
}

void CCustomFrameWnd::RemoveDynamicEntry(CCustomMenu* menu, unsigned commandId) {
  if (menu == nullptr || menu->m_hMenu == nullptr) return;
  const int position = DirectPosition(menu->m_hMenu, commandId);
  if (position < 0) return;
  ::RemoveMenu(menu->m_hMenu, UINT(position), MF_BYPOSITION);
  m_menuInsertions.Add(_MenuInsertionInfo{menu, nullptr, position, int(commandId), 0});
}

void CCustomFrameWnd::UndoDynamicChanges() {
  const int count = m_menuInsertions.GetSize();
  if (count == 0) return;
  // Changes are undone last to first, because each position was right only when its change was
  // made. If an item was removed at 3 and a menu then inserted at 1, taking out 1 first makes 3
  // the correct place again.
  for (int i = count - 1; i >= 0; --i) {
    const _MenuInsertionInfo& change = m_menuInsertions[i];
    if (change.menu == nullptr || change.menu->m_hMenu == nullptr) continue;
    if (change.sourceMenu != nullptr) {
      ::RemoveMenu(change.menu->m_hMenu, UINT(change.position), MF_BYPOSITION);  // the sub-menu stays its source's
    } else {
      ::InsertMenuW(change.menu->m_hMenu, UINT(change.position), MF_BYPOSITION | MF_STRING, UINT_PTR(change.commandId),
                    nullptr);
    }
  }
  // Sources are deleted in a second pass, when none of their sub-menus hangs in another menu any
  // more; deleting one earlier could destroy a sub-menu still in use.
  for (int i = 0; i < count; ++i)
    if (m_menuInsertions[i].sourceMenu != nullptr && m_menuInsertions[i].deleteSource != 0)
      delete m_menuInsertions[i].sourceMenu;
  m_menuInsertions.RemoveAll(false);
}

void CCustomFrameWnd::UpdateRecentFileMenu(CRecentFileList* list, CCmdUI* cmdUI) {
  if (list == nullptr || cmdUI == nullptr) return;
  auto* menu = dynamic_cast<CCustomMenu*>(cmdUI->m_pMenu);
  if (list->m_strOriginal.empty() && menu != nullptr) {
    wchar_t text[256] = {};
    ::GetMenuStringW(menu->m_hMenu, cmdUI->m_nID, text, 256, MF_BYCOMMAND);
    // The placeholder's text is caught once, before the file entries replace that item. It is put
    // back, disabled, when the list is empty.
    list->m_strOriginal = text;
  }
  if (list->GetCount() == 0 || (*list)[0].empty()) {
    if (!list->m_strOriginal.empty()) cmdUI->SetText(list->m_strOriginal.c_str());
    cmdUI->Enable(FALSE);
    return;
  }
  if (menu == nullptr) return;
  // Removes the entries of the previous update by id, the placeholder included, since it carries
  // the first of these ids.
  for (int i = 0; i < list->GetSize(); ++i) ::DeleteMenu(menu->m_hMenu, cmdUI->m_nID + UINT(i), MF_BYCOMMAND);
  std::error_code error;
  std::wstring directory = std::filesystem::current_path(error).wstring();
  if (directory.empty() || directory.back() != L'/') directory += L'/';
  std::wstring name;
  for (int j = 0; list->GetDisplayName(name, j, directory.c_str(), int(directory.size()), TRUE); ++j) {
    std::wstring text = L"&";
    // The digit is the entry's access key: with m_nNumberStart 0, entry 0 gets "1", entry 8 gets
    // "9" and entry 9 gets "0".
    text += wchar_t(L'0' + (list->m_nNumberStart + UINT(j) + 1) % 10);
    text += L' ';
    for (wchar_t c : name) {
      // A single "&" would mark an access key, so it is doubled: "a&b" becomes "a&&b" and is shown
      // as "a&b".
      if (c == L'&') text += L'&';
      text += c;
    }
    menu->InsertMenuW(UINT(j), MF_BYPOSITION | MF_STRING, cmdUI->m_nID++, text.c_str(), static_cast<CBitmap*>(nullptr));
    ++cmdUI->m_nIndex;
  }
  // The update loop that called this steps on by itself, so the index is left on the last entry
  // added, and the maximum is read again because the number of items changed.
  --cmdUI->m_nIndex;
  cmdUI->m_nIndexMax = UINT(menu->GetMenuItemCount());
  // Tells the update loop that the enabled state is settled, so the new entries are not disabled
  // for want of a handler.
  cmdUI->m_bEnableChanged = TRUE;
}

void CCustomFrameWnd::ToggleFullScreen() {
  const bool entering = !IsFullScreen();
  auto* parent = (GetStyle() & WS_CHILD) != 0 ? dynamic_cast<CCustomFrameWnd*>(GetParentFrame()) : nullptr;
  if (parent != nullptr) {
    if (entering) {
      // Remembered on entering, so that leaving full screen, or closing the frame, returns the
      // parent to normal only if this frame put it into full screen.
      m_parentWasFullScreen = parent->IsFullScreen();
      if (!m_parentWasFullScreen) parent->SetFullScreen(1);
    } else if (!m_parentWasFullScreen) {
      parent->SetFullScreen(0);
    }
  }
  m_windowPos.SetFullScreen(entering, false);
}

// Disables the windows below this frame's top-level parent for a modal state and returns the frame
// to activate afterwards, or null when the active frame was not the active window or was disabled.
// Each call needs a matching UnlockModalState.
CFrameWnd* CCustomFrameWnd::LockModalState(bool keepTopLevelEnabled) {
  ++m_cModalStack;
  CFrameWnd* reactivate = GetActiveFrame();
  CWnd* active = CWnd::GetActiveWindow();
  CWnd* activeTop = active != nullptr ? active->GetTopLevelParent() : nullptr;
  if (reactivate == nullptr || activeTop == nullptr || activeTop->m_hWnd != reactivate->m_hWnd ||
      !reactivate->IsWindowEnabled())
    reactivate = nullptr;
  CWnd* top = GetTopLevelParent();
  HWND topHandle = top != nullptr ? top->m_hWnd : m_hWnd;
  std::vector<HWND> windows;
  // Handles are gathered first, so that the messages sent and the windows disabled below do not
  // run inside the enumeration.
  EnumWindows(&CollectTopLevel, reinterpret_cast<LPARAM>(&windows));
  for (HWND hwnd : windows) {
    if (!::IsWindowEnabled(hwnd) || CWnd::FromHandlePermanent(hwnd) == nullptr) continue;
    if (!IsDescendant(topHandle, hwnd)) continue;
    // A window that answers this message with nonzero stays enabled and is not recorded.
    if (SendMessageW(hwnd, kDisableModal, 0, 0) != 0) continue;
    if (keepTopLevelEnabled && hwnd == topHandle) continue;
    ::EnableWindow(hwnd, FALSE);
    // The depth is stored with the window. One disabled at depth 1 is no longer enabled at depth
    // 2, so it is skipped there and keeps its 1; ending depth 2 then does not enable it too early.
    m_disabledWindows[hwnd] = m_cModalStack;
  }
  return reactivate;
}

void CCustomFrameWnd::UnlockModalState(CFrameWnd* activate) {
  if (m_cModalStack == 0) return;
  // When no window was disabled only the depth drops, and activate is not used.
  if (m_disabledWindows.empty()) {
    --m_cModalStack;
    return;
  }
  for (auto it = m_disabledWindows.begin(); it != m_disabledWindows.end();) {
    if (!::IsWindow(it->first)) {
      it = m_disabledWindows.erase(it);
    } else if (it->second == m_cModalStack) {
      ::EnableWindow(it->first, TRUE);
      it = m_disabledWindows.erase(it);
    } else {
      ++it;
    }
  }
  if (--m_cModalStack == 0) m_disabledWindows.clear();
  // Activation comes after the windows are enabled again, since a disabled window cannot properly
  // take over input.
  if (activate != nullptr) activate->SetActiveWindow();
}

void CCustomFrameWnd::DoCommandUpdate() {
  if (m_hWnd == nullptr || !IsWindowVisible()) return;
  // A wParam of 1 asks for items without a command handler to be disabled. The descendants get the
  // same message, at every depth, but only those with a permanent window object.
  SendMessage(WM_IDLEUPDATECMDUI, 1, 0);
  SendMessageToDescendants(WM_IDLEUPDATECMDUI, 1, 0, TRUE, TRUE);
}

namespace {

// The taskbar button of the program's frames: the desktop's entry of the
// program, one for all its frames.
class CLauncherProgress : public ITaskbarProgress {
 public:
  void SetProgressValue(CWnd*, unsigned long long completed, unsigned long long total) override {
    // The launcher takes a fraction, so 1 of 4 gives 0.25; a total of 0 gives 0 and avoids the
    // division. The window is ignored, so the latest report of any frame is the one shown.
    SetLauncherProgress(total != 0 ? double(completed) / double(total) : 0.0, true);
  }
  void SetProgressState(CWnd*, TBPFLAG state) override {
    if (state == TBPF_NOPROGRESS) SetLauncherProgress(0.0, false);
    else if (state == TBPF_INDETERMINATE) SetLauncherProgress(0.0, true);
  }
};

// A window's frame for the taskbar progress: the first custom frame at or
// above it (the thread's main window for none).
bool FrameOfTaskbar(CWnd* window, CWnd*& frame, ITaskbarProgress*& button) {
  // One object serves all frames and lives as long as the program, so callers may keep the pointer
  // but must not delete it.
  static CLauncherProgress launcher;
  frame = nullptr;
  for (CWnd* w = window != nullptr ? window : AfxGetMainWnd(); w != nullptr && frame == nullptr; w = w->GetParent())
    if (dynamic_cast<CCustomFrameWnd*>(w) != nullptr) frame = w;
  if (frame == nullptr && window != nullptr) {
    // A progress window is a top-level window owned by its frame.
    for (CWnd* w = window->GetOwner(); w != nullptr && frame == nullptr; w = w->GetParent())
      if (dynamic_cast<CCustomFrameWnd*>(w) != nullptr) frame = w;
  }
  button = frame != nullptr ? &launcher : nullptr;
  return frame != nullptr;
}

}  // namespace

LRESULT CCustomFrameWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: {
      // Progress windows reach the taskbar through the frames.
      SetTaskbarFrameHook(&FrameOfTaskbar);
      // Docking is on before the client is made: panes made with the
      // client dock at once, beside the view rather than under it.
      if (CDockingManager* docking = CDockingManager::ForFrame(this)) {
        docking->EnableDocking(CBRS_ALIGN_ANY);
        docking->EnableAutoHidePanes(CBRS_ALIGN_ANY);
        docking->SetContainerManager(new CCustomPaneContainerManager);
      }
      // The base class runs before HandleCreate, so the client already exists when the menu bar
      // and toolbars are added. Its -1 ends the creation at once.
      const LRESULT base = CFrameWnd::WindowProc(message, wParam, lParam);
      if (base == -1) return -1;
      return HandleCreate(reinterpret_cast<CREATESTRUCTW*>(lParam));
    }
    case WM_DESTROY:
      HandleDestroy();
      break;
    case WM_SHOWWINDOW:
      // The owner is being restored. A frame that was full screen or maximized goes back to that
      // state by itself, and the message does not reach the base class.
      if (wParam != 0 && lParam == SW_PARENTOPENING) {
        if (WasFullScreen() != 0) {
          m_windowPos.SetFullScreen(true, false);
          return 0;
        }
        if (WasMaximized() != 0) {
          ShowWindow(SW_SHOWMAXIMIZED);
          return 0;
        }
      }
      if (wParam != 0) FirstDisplayOnce();
      break;
    case WM_WINDOWPOSCHANGED: {
      const LRESULT result = CFrameWnd::WindowProc(message, wParam, lParam);
      // WM_SHOWWINDOW is not sent for every way a window can be shown, so the first display is
      // also caught here; FirstDisplayOnce lets only the earlier of the two do the work.
      if (IsWindowVisible()) FirstDisplayOnce();
      return result;
    }
    case WM_WINDOWPOSCHANGING:
      if (IsCreationFlagSet(CFRAME_DISPLAYED, true)) m_windowPos.OnWindowPosChanging(reinterpret_cast<WINDOWPOS*>(lParam));
      break;
    case WM_GETMINMAXINFO: {
      const LRESULT result = CFrameWnd::WindowProc(message, wParam, lParam);
      m_windowPos.OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(lParam));
      return result;
    }
    case WM_ACTIVATE:
      // Switching windows, as Alt+Tab does, can send the release of Alt elsewhere, so a gesture
      // must not stay open across activation.
      m_altGesture = false;
      if (IsFlagSet(CFRAME_STAY_ON_TOP) && LOWORD(wParam) != WA_INACTIVE)
        ::SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
      break;
    case WM_EXITMENULOOP:
      UndoDynamicChanges();
      break;
    case WM_INITMENUPOPUP: {
      HMENU popup = HMENU(wParam);
      BOOL systemMenu = HIWORD(DWORD_PTR(lParam)) != 0;
      // While custom menus lock their update, their pop-ups open without it.
      if (dynamic_cast<CCustomMenu*>(CMenu::FromHandlePermanent(popup)) != nullptr)
        systemMenu = CCustomMenu::lockMenuUpdate;
      OnInitMenuPopup(popup, LOWORD(DWORD_PTR(lParam)), systemMenu);
      return 0;
    }
    case WM_ACTIVATEAPP:
      m_altGesture = false;
      // The frame is topmost only while the program is active. When another program takes over, it
      // is placed behind the main window, which also ends its topmost state if the main window is
      // not topmost itself. The main window gets no such step.
      if (IsFlagSet(CFRAME_STAY_ON_TOP)) {
        if (wParam != 0) {
          ::SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        } else if (CWnd* main = AfxGetMainWnd(); main != nullptr && main->m_hWnd != m_hWnd) {
          ::SetWindowPos(m_hWnd, main->m_hWnd, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        }
      }
      break;
    case WM_HELPHITTEST:
      return HelpHitTest(lParam);
    default:
      if (message == CustomFrameDifferMessage()) {
        if (wParam == 1) {
          if (CView* view = GetActiveView()) ::InvalidateRect(view->m_hWnd, nullptr, lParam != 0);
        }
        return 1;
      }
      break;
  }
  return CFrameWnd::WindowProc(message, wParam, lParam);
}

// Sets the mark on the frame and on the active document together, so that UpdateTitle, which reads
// the document's mark again, finds the same value. The title is passed as a copy, because
// UpdateTitle assigns its argument to m_titleDocument.
void CCustomFrameWnd::SetModifiedFlag(int modified) {
  const bool changed = IsFlagSet(CFRAME_MODIFIED) != (modified != 0);
  SetFlag(CFRAME_MODIFIED, modified != 0);
  if (CDocument* document = GetActiveDocument()) document->SetModifiedFlag(modified != 0 ? TRUE : FALSE);
  // A shown title follows the mark.
  if (changed && !m_titleDocument.IsEmpty()) UpdateTitle(true, CXTString<wchar_t>(m_titleDocument));
}

void CCustomFrameWnd::UpdateTitle(bool update, const CXTString<wchar_t>& documentName) {
  CWinApp* app = AfxGetApp();
  std::wstring base = app != nullptr && app->m_pszAppName != nullptr ? app->m_pszAppName : L"";
  base += L" (x64 bits)";
  SetTitle(base.c_str());
  m_titleDocument = documentName;
  if (!update || m_hWnd == nullptr) return;
  GetModifiedFlag();  // the document's mark, when the frame has one
  const std::wstring title = DocumentTitle(base);
  // The text is compared first, so an unchanged title causes no needless message or repaint.
  if (GetWindowText() != title) SetWindowText(title);
}

// For document "a.xml" with the modified mark and base "App" the title is "a.xml * - App"; without
// a document name it is the base alone.
std::wstring CCustomFrameWnd::DocumentTitle(const std::wstring& base) const {
  if (m_titleDocument.IsEmpty()) return base;
  std::wstring title = static_cast<const wchar_t*>(m_titleDocument);
  if (IsFlagSet(CFRAME_MODIFIED)) title += L" *";
  return title + L" - " + base;
}

void CCustomFrameWnd::OnUpdateFrameTitle(BOOL addToTitle) {
  // The frame's own title is used only when a name was given to UpdateTitle and no document is
  // active. Otherwise the base class builds the title.
  if (!addToTitle || m_titleDocument.IsEmpty() || GetActiveDocument() != nullptr || m_hWnd == nullptr) {
    CFrameWnd::OnUpdateFrameTitle(addToTitle);
    return;
  }
  const std::wstring title = DocumentTitle(GetTitle());
  if (GetWindowText() != title) SetWindowText(title);
}

LRESULT CCustomFrameWnd::HelpHitTest(LPARAM point) const {
  // The child the point is on, as a tool of the frame.
  const POINT p{GET_X_LPARAM(point), GET_Y_LPARAM(point)};
  HWND child = ::ChildWindowFromPoint(m_hWnd, p);
  if (child != nullptr && child != m_hWnd && ::IsWindowVisible(child) && ::GetDlgCtrlID(child) > 0)
    return LRESULT(HID_BASE_CONTROL + UINT(::GetDlgCtrlID(child)));
  // With no suitable child at the point, the frame's own control id is used; 0 tells the caller
  // that there is no help here.
  const int own = GetDlgCtrlID();
  return own > 0 ? LRESULT(HID_BASE_CONTROL + UINT(own)) : 0;
}

// More than a getter: when a document is active, its mark is first copied into the frame's flag.
// Without one the frame's last mark stands.
int CCustomFrameWnd::GetModifiedFlag() {
  if (CDocument* document = GetActiveDocument()) SetFlag(CFRAME_MODIFIED, document->IsModified() != FALSE);
  return IsFlagSet(CFRAME_MODIFIED) ? 1 : 0;
}

void CCustomFrameWnd::UpdateModifiedFlag(int toDocument) {
  CDocument* document = GetActiveDocument();
  if (document == nullptr) return;
  if (toDocument != 0)
    document->SetModifiedFlag(IsFlagSet(CFRAME_MODIFIED) ? TRUE : FALSE);
  else
    SetFlag(CFRAME_MODIFIED, document->IsModified() != FALSE);
}

// Opens the menu bar for F10 at its first item, or for Alt with a letter or digit at the item with
// that access key. It refuses while Ctrl is down, which also covers AltGr where that is reported
// as Ctrl+Alt. False leaves the key to normal handling.
bool CCustomFrameWnd::OpenMenuFromKey(const MSG* msg) {
  if (msg == nullptr || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN) || m_menuBar.m_hWnd == nullptr ||
      !m_menuBar.IsWindowVisible() || m_menuBar.GetMenu() == nullptr || ::GetKeyState(VK_CONTROL) < 0)
    return false;
  const UINT key = UINT(msg->wParam);
  int item = -1;
  // Shift+F10 is left out, as it is the usual key for a context menu.
  if (key == VK_F10 && ::GetKeyState(VK_SHIFT) >= 0) {
    item = 0;
  } else if (msg->message == WM_SYSKEYDOWN && ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9'))) {
    item = m_menuBar.FindMnemonic(wchar_t(key));
  }
  if (item < 0) return false;
  if (!m_menuBar.EnterMenuLoop()) return false;
  m_menuBar.TrackMenus(item, true);
  return true;
}

// Follows Alt held together with a mouse button or the wheel, so that letting go of Alt afterwards
// does not enter the menu. True means the message is swallowed.
bool CCustomFrameWnd::HandleAltGesture(const MSG* msg) {
  const UINT message = msg->message;
  const bool altKey = (message >= WM_KEYFIRST && message <= WM_KEYLAST) && msg->wParam == VK_MENU;
  // Tested before the key state, because Alt already counts as released when its key-up message is
  // handled.
  if (m_altGesture && message == WM_SYSKEYUP && msg->wParam == VK_MENU) {
    m_altGesture = false;
    return true;
  }
  if (::GetKeyState(VK_MENU) >= 0) return false;
  if (altKey) {
    CWnd* top = GetTopLevelParent();
    // Repeated Alt messages are swallowed during a gesture, and also when the frame's top-level
    // window is not in the foreground.
    return m_altGesture || ::GetForegroundWindow() != (top != nullptr ? top->m_hWnd : m_hWnd);
  }
  if (!m_altGesture) {
    if (message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN || message == WM_MOUSEWHEEL)
      m_altGesture = true;
    return false;
  }
  // The press that starts the gesture is passed on, but a right button released during it is
  // swallowed, since default handling would turn it into a request for a context menu.
  return message == WM_RBUTTONUP;
}

BOOL CCustomFrameWnd::PreTranslateMessage(MSG* msg) {
  if (msg == nullptr) return FALSE;
  // The gesture comes first, so that an Alt message belonging to it reaches neither the menu keys
  // nor the base class.
  if (HandleAltGesture(msg)) return TRUE;
  if (OpenMenuFromKey(msg)) return TRUE;
  // Shift+F1: the next click asks for the help of what it is on.
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_F1 && ::GetKeyState(VK_SHIFT) < 0 &&
      ::GetKeyState(VK_CONTROL) >= 0 && !IsInHelpMode()) {
    OnContextHelp();
    return TRUE;
  }
  return CFrameWnd::PreTranslateMessage(msg);
}

LRESULT CCustomFrameWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // F10 does not open the menu.
  if ((message == WM_KEYDOWN || message == WM_SYSKEYDOWN) && wParam == VK_F10) return 0;
  return CFrameWnd::DefWindowProc(message, wParam, lParam);
}

BOOL CCustomFrameWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  CFrameWnd* active = ActiveFrame();
  // With several frames, a command is taken only by the one that is active or holds the active
  // window; the others return 0, meaning not handled. Help mode and kHelpCommand are let through
  // in either case.
  if ((active != nullptr && active->m_hWnd == m_hWnd) || IsInHelpMode() || LOWORD(wParam) == kHelpCommand)
    return CFrameWnd::OnCommand(wParam, lParam);
  return 0;
}

// ---- Dropped files ----

unsigned int CCustomFrameWnd::GetPreferredDropType(unsigned int types) const {
  // Of the kinds offered only FILEDROP_HDROP is kept; the result is 0 when it is not among them or
  // when the frame takes no drops.
  return IsFlagSet(CFRAME_NO_DROP) ? 0 : types & FILEDROP_HDROP;
}

bool CCustomFrameWnd::CanDrop(unsigned int) { return !IsFlagSet(CFRAME_NO_DROP); }

// Refuses by default; CFrameDropTarget passes the refusal on as 0. A derived frame that accepts
// such files returns true.
bool CCustomFrameWnd::OnDropCFile(CFrameDropTarget*, CXFile*, const CXTString<wchar_t>&) { return false; }

void CCustomFrameWnd::OnDropFiles(const CXArray<CXTString<wchar_t>>&) {}

BOOL CFrameDropTarget::CanDrop(CWnd*, unsigned int dropTypes, DROPEFFECT& effect, CPoint&) {
  // A frame opens what is dropped and never takes it away from its source.
  effect = DROPEFFECT_COPY;
  return m_frame->CanDrop(dropTypes) ? TRUE : FALSE;
}

unsigned int CFrameDropTarget::GetPreferredDropType(CWnd*, unsigned int dropTypes) {
  return m_frame->GetPreferredDropType(dropTypes);
}

int CFrameDropTarget::DropFiles(CWnd*, CShellPathArray& paths, DROPEFFECT&, CPoint&) {
  m_frame->OnDropFiles(paths);
  return ::IsWindow(m_frame->m_hWnd) ? 1 : 0;
}

int CFrameDropTarget::DropCFile(CWnd*, CXFile* file, const CXTString<wchar_t>& name, DROPEFFECT, CPoint&) {
  return m_frame->OnDropCFile(this, file, name) ? 1 : 0;
}
