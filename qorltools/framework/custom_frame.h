// The custom frame window: the top-level frame that the system's program
// and viewer windows derive from. It keeps per-class settings in the
// application profile (section GetClassNameW(), entry "framesettings"),
// restores its placement and full-screen mode at its first display and
// saves them when it is destroyed (CWindowPos), carries the system menu as
// a custom menu, can stay on top, and has a modal lock that disables the
// application's other windows.
//
// The main menu is shown in the frame's menu bar; changes made to a menu
// while it is open (AddDynamicMenu, RemoveDynamicEntry) are undone when the
// menu loop ends.
//
// The frame owns its panel set (CreateFramePanels), docks panes on all
// four sides through its docking manager, and keeps its docking layout in
// the profile sections GetClassNameW() + "-WorkSpace" (the current layout,
// loaded at the first display and saved before destruction) and
// GetClassNameW() + "-WorkSpace-Start" (the layout as first shown, written
// once, for ResetWindowPosition).
//
// Files dropped on the frame (unless CFRAME_NO_DROP is set when it is
// created) go to its drop target, which asks the frame: a derived frame
// answers GetPreferredDropType and CanDrop, and takes the names in
// OnDropFiles and virtual files in OnDropCFile.
//
// Not here: the taskbar button of the extended frame.
#pragma once

#include <unordered_map>

#include "platform/mfc/frame_wnd.h"
#include "qorltools/framework/custom_menu.h"
#include "qorltools/framework/file_drop_target.h"
#include "qorltools/framework/frame_panels.h"
#include "qorltools/framework/menu_bar.h"
#include "qorltools/framework/window_placement.h"
#include "qorltools/runtime/xarray.h"
#include "qorltools/runtime/xstring.h"

// Mode flags (the bits from 0x10000 up are kept in "framesettings").
inline constexpr unsigned CFRAME_NO_DROP = 0x1;
inline constexpr unsigned CFRAME_MODIFIED = 0x2;
inline constexpr unsigned CFRAME_STAY_ON_TOP = 0x4;
inline constexpr unsigned CFRAME_NO_STATE = 0x20;
// Creation flags.
inline constexpr unsigned CFRAME_CREATED = 0x1;
inline constexpr unsigned CFRAME_PREPARED = 0x2;
inline constexpr unsigned CFRAME_DISPLAYED = 0x4;
inline constexpr unsigned CFRAME_HAS_MENU = 0x8;
inline constexpr unsigned CFRAME_DESTROYING = 0x20;
inline constexpr unsigned CFRAME_PANELS_CHANGING = 0x40;  // suppresses docking-layout adjustment
inline constexpr unsigned CFRAME_SAVED = 0x80;

// The registered message that makes a frame repaint its view later
// (wParam 1; lParam non-zero erases the background).
UINT CustomFrameDifferMessage();

class CRecentFileList;
class CCustomFrameWnd;

// The frame's drop target: every decision is the frame's.
class CFrameDropTarget : public CFileDropTarget {
 public:
  explicit CFrameDropTarget(CCustomFrameWnd* frame) : m_frame(frame) {}
  BOOL CanDrop(CWnd* window, unsigned int dropTypes, DROPEFFECT& effect, CPoint& point) override;
  unsigned int GetPreferredDropType(CWnd* window, unsigned int dropTypes) override;
  int DropFiles(CWnd* window, CShellPathArray& paths, DROPEFFECT& effect, CPoint& point) override;
  int DropCFile(CWnd* window, CXFile* file, const CXTString<wchar_t>& name, DROPEFFECT effect, CPoint& point) override;

 private:
  CCustomFrameWnd* m_frame;
};

// One temporary change of a menu, undone at the end of the menu loop.
struct _MenuInsertionInfo {
  CCustomMenu* menu;        // the menu changed, not owned
  CCustomMenu* sourceMenu;  // an added pop-up's source; null for a removed entry
  int position;
  int commandId;            // a removed entry's command; -1 for an added pop-up
  int deleteSource;         // the source is deleted when the change is undone
};

class CCustomFrameWnd : public CFrameWnd {
  DECLARE_DYNCREATE(CCustomFrameWnd)
 public:
  CCustomFrameWnd();
  ~CCustomFrameWnd() override;

  // The profile section of the frame's settings: its run-time class name.
  virtual CXTString<wchar_t> GetClassNameW() const;
  // The main menu (a new empty menu by default, owned by the frame) and
  // its preparation: it takes a copy of the frame's menu when there is one
  // and becomes the menu of the menu bar.
  virtual CCustomMenu* CreateMainMenu() { return new CCustomMenu; }
  virtual int InitMenu(CCustomMenu* menu);
  // Destroys an owned main menu and leaves the frame without a menu.
  virtual void ReleaseMenu();
  void ReplaceMenu(CCustomMenu* menu, int owned);
  CCustomMenu* GetMainMenu() const { return m_mainMenu; }
  // The menu bar's menu when it holds one, else the window's menu.
  CMenu* GetMenu() const;
  CCustomMenuBar& GetMenuBar() { return m_menuBar; }
  virtual bool IsMenuOpen() const { return false; }
  // Inserts source's first sub-menu, titled by source's first entry, into
  // menu at position until the menu loop ends.
  void AddDynamicMenu(unsigned position, CCustomMenu* menu, CCustomMenu* source, int deleteSource);
  // Removes the entry with commandId held directly by menu until the menu
  // loop ends; nothing when menu does not hold it.
  void RemoveDynamicEntry(CCustomMenu* menu, unsigned commandId);
  int GetDynamicChangeCount() const { return m_menuInsertions.GetSize(); }
  // Renders the recent-file list into cmdUI's custom menu: "&<digit> name"
  // entries from cmdUI's command on, or the placeholder, disabled.
  void UpdateRecentFileMenu(CRecentFileList* list, CCmdUI* cmdUI);
  // The panel set, made before the window exists; panels are created by
  // derived frames (CreatePanel) and inserted by id.
  virtual CCustomFramePanels* CreateFramePanels() { return new CCustomFramePanels(this); }
  virtual bool CreatePanel(unsigned /*panelId*/) { return false; }
  CCustomFramePanels* GetFramePanels() const { return m_panels; }
  void InsertPanel(unsigned panelId, CCustomDockablePane* pane, CDockControl* control);
  bool IsPanelShown(unsigned panelId) const { return m_panels != nullptr && m_panels->IsPanelShown(panelId); }
  bool IsPanelActive(unsigned panelId) const { return m_panels != nullptr && m_panels->IsPanelActive(panelId); }
  CWnd* GetPanelControlWnd(unsigned panelId) const {
    return m_panels != nullptr ? m_panels->GetPanelControlWnd(panelId) : nullptr;
  }
  void HidePanels(bool hide) {
    if (m_panels != nullptr) m_panels->HidePanels(hide);
  }
  void ShowAllPanels() {
    if (m_panels != nullptr) m_panels->ShowAllPanels();
  }
  bool AreSomePanelsHidden() const { return m_panels != nullptr && m_panels->AreSomePanelsHidden(); }
  // With restoreHidden the panels hidden by HidePanels(true) come back
  // first.
  void ActivatePanel(unsigned panelId, bool restoreHidden);
  // Mode 0 hides (false), 1 shows (true), other values toggle: an active
  // panel is hidden (false), another shown and activated (true). false for
  // an unknown panel.
  bool TogglePanel(unsigned panelId, int mode);
  CDockingManager* GetDockingManager() const { return CDockingManager::ForFrame(const_cast<CCustomFrameWnd*>(this), false); }
  // Lays the docked panes out again, except while the frame is being
  // destroyed or its panels change.
  void AdjustDockingLayout();
  // Nothing is laid out before the first display (unless the frame is
  // being destroyed or its panels change).
  void RecalcLayout(BOOL notify = TRUE) override;
  // The docking layout of a profile section (LoadingState / SavingState
  // mark the operation in that section); false without a profile or when
  // no usable layout is stored.
  bool LoadWindowPos(const wchar_t* section, bool showToolbars);
  bool SaveWindowPos(const wchar_t* section);
  // Back to the layout as first shown; false without one.
  bool ResetWindowPosition();
  CXTString<wchar_t> GetWorkspaceSection(bool start) const;

  // The frame's bars; false fails creation.
  virtual bool InitToolbars(CWnd*) { return true; }
  virtual void OnFirstDisplay();

  bool IsFlagSet(unsigned mode) const { return (m_mode & mode) == mode; }
  void SetFlag(unsigned mode, bool on) { m_mode = on ? m_mode | mode : m_mode & ~mode; }
  bool IsCreationFlagSet(unsigned bits, bool all) const {
    return all ? (m_creation & bits) == bits : (m_creation & bits) != 0;
  }
  void SetCreationFlag(unsigned flag, bool on) { m_creation = on ? m_creation | flag : m_creation & ~flag; }
  unsigned GetModeFlags() const { return m_mode; }

  // Saves the placement once, before destruction (nothing before the first
  // display or with CFRAME_NO_STATE).
  void SaveAllWindowPosition();
  BOOL DestroyWindow() override;

  bool IsFullScreen() const { return m_windowPos.IsFullScreen(); }
  void SetFullScreen(int on) { m_windowPos.SetFullScreen(on != 0, false); }
  int WasFullScreen() const { return m_windowPos.WasFullScreen(); }
  int WasMaximized() const { return m_windowPos.WasMaximized(); }
  // A child frame takes its parent frame into full-screen mode and back.
  void ToggleFullScreen();
  CWindowPos& GetWindowPos() { return m_windowPos; }

  // Disables the application's windows below this frame's top-level
  // parent (it too unless keepTopLevelEnabled) and answers the frame to
  // activate when unlocking; locks nest, each unlock enabling the windows
  // of its depth.
  CFrameWnd* LockModalState(bool keepTopLevelEnabled);
  void UnlockModalState(CFrameWnd* activate);
  bool IsInModalState() const { return false; }
  int GetModalDepth() const { return m_cModalStack; }
  void BeginModalState() override { LockModalState(false); }
  void EndModalState() override { UnlockModalState(nullptr); }

  // ---- Dropped files ----
  // The kinds of a drop to try: 0 with CFRAME_NO_DROP, else the file list.
  virtual unsigned int GetPreferredDropType(unsigned int types) const;
  virtual bool CanDrop(unsigned int types);
  // A dropped file's content under its name; whether it was taken.
  virtual bool OnDropCFile(CFrameDropTarget* target, CXFile* file, const CXTString<wchar_t>& name);
  virtual void OnDropFiles(const CXArray<CXTString<wchar_t>>& paths);
  CFrameDropTarget& GetFileDropTarget() { return m_dropTarget; }

  // Sends WM_IDLEUPDATECMDUI to the visible frame and its descendants.
  void DoCommandUpdate();

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // F10 and Alt with a title's access key open the menu bar's menus;
  // Shift+F1 enters the help mode; Alt held through a click is a gesture
  // (IsAltGesture).
  BOOL PreTranslateMessage(MSG* msg) override;
  // The menu-bar keys of PreTranslateMessage alone; true when the key
  // opened a menu.
  bool OpenMenuFromKey(const MSG* msg);
  // The document's modified mark (mode flag CFRAME_MODIFIED), kept with the
  // active view's document when there is one: setting passes it on, reading
  // takes the document's first; UpdateModifiedFlag copies the mark to the
  // document (toDocument) or from it.
  void SetModifiedFlag(int modified);
  int GetModifiedFlag();
  void UpdateModifiedFlag(int toDocument);
  // The program's picture ids (the about box's, the splash's); 0 here.
  virtual unsigned int GetProductResourceID(int) const { return 0; }
  // The floating toolbar full-screen mode shows at a screen point, or null;
  // the caller owns it.
  virtual CWnd* InitFullscreenToolbar(const CPoint&) { return nullptr; }
  // Opens the frame's drop-down for a toolbar button id at a screen point
  // (atArrow: the click was on the button's arrow); 0 when it has none.
  virtual int OpenPopup(unsigned int /*windowsId*/, CPoint /*point*/, int /*atArrow*/) { return 0; }
  // The title: the product's name and version (the application's name)
  // and " (x64 bits)"; with update, the window shows it after the
  // document's name and its modified mark.
  virtual void UpdateTitle(bool update, const CXTString<wchar_t>& documentName);
  const CXTString<wchar_t>& GetTitleDocument() const { return m_titleDocument; }
  // The idle refresh of the title keeps the document's name the title
  // shows when no document object names one.
  void OnUpdateFrameTitle(BOOL addToTitle) override;
  // Whether Alt is held through a mouse gesture: its key messages, and the
  // right button's release, do not reach the menus.
  bool IsAltGesture() const { return m_altGesture; }
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 protected:
  BOOL PreCreateWindow(CREATESTRUCTW& cs) override;

 private:
  int HandleCreate(CREATESTRUCTW* cs);
  void FirstDisplayOnce();
  void HandleDestroy();
  void UndoDynamicChanges();
  bool HandleAltGesture(const MSG* msg);
  LRESULT HelpHitTest(LPARAM point) const;
  // The title shown for the document's name after the base title.
  std::wstring DocumentTitle(const std::wstring& base) const;

  unsigned m_mode = 0;
  unsigned m_creation = 0;
  CWindowPos m_windowPos;
  CCustomMenu* m_systemMenu = nullptr;
  CCustomMenu* m_mainMenu = nullptr;
  CCustomMenuBar m_menuBar;
  CXArray<_MenuInsertionInfo> m_menuInsertions;
  CCustomFramePanels* m_panels = nullptr;
  std::unordered_map<HWND, int> m_disabledWindows;  // window disabled by the lock, at its depth
  bool m_parentWasFullScreen = false;
  bool m_altGesture = false;
  CXTString<wchar_t> m_titleDocument;
  CFrameDropTarget m_dropTarget{this};
};
