// The frame's menu bar, the pop-up menus that show custom menus, their menu
// buttons and the context-menu manager. The bar tells its frame when a
// menu loop starts and ends (WM_ENTERMENULOOP sent, WM_EXITMENULOOP posted),
// buttons draw their images from the custom menus' image lists by command
// id, and every pop-up sets the process-wide image sizes for a normal or a
// large menu.
#pragma once

#include "platform/mfc/bar_classes.h"

#include <memory>
#include <vector>

#include "platform/mfc/dc.h"
#include "platform/mfc/geometry_types.h"
#include "platform/mfc/menu.h"
#include "platform/mfc/wnd.h"

class CCustomMenu;
class CCustomPopupMenu;

// The process-wide sizes of the menu machinery: what every pop-up and its
// bar use until the next pop-up is created.
struct MenuImageSizes {
  CSize menuImage{16, 16};
  CSize menuButton{22, 22};
  CSize toolbarImage{16, 16};
  CSize currentImage{16, 16};
};
MenuImageSizes& GetMenuImageSizes();
// The pop-up menu being shown, or null.
CCustomPopupMenu* GetActivePopupMenu();

// An item that opens a sub-menu. The sub-menu belongs to its CCustomMenu
// tree, never to the button.
class CCustomMenuButton : public CObject {
  DECLARE_DYNCREATE(CCustomMenuButton)
 public:
  CCustomMenuButton() = default;
  CCustomMenuButton(UINT command, HMENU subMenu, const std::wstring& text);
  // Copies command, text and image of another button; subMenu and
  // largeMenu only from a CCustomMenuButton.
  virtual void CopyFrom(const CCustomMenuButton& source);
  // Keeps the handle as the sub-menu (its commands are not copied).
  void CreateFromMenu(HMENU menu) { m_subMenu = menu; }
  HMENU GetMenu() const { return m_subMenu; }
  // A new pop-up for the sub-menu; the caller owns it.
  CCustomPopupMenu* CreatePopupMenu() const;
  // Chooses the image before drawing: the image of the command in the list
  // of the menu's size (-1 when none); with standard drawing the image
  // given by the caller stays.
  void PrepareDraw(int standardImage);

  UINT m_command = 0;
  std::wstring m_text;
  int m_image = -1;
  bool m_showImage = true;
  HMENU m_subMenu = nullptr;
  bool m_largeMenu = false;
};

// The bar inside a pop-up: a button for each item of the menu it shows.
class CCustomPopupMenuBar : public CObject {
 public:
  // Builds the buttons from the menu; 0 when it is no menu, else 1.
  int ImportFromMenu(HMENU menu, BOOL showAll);
  // Sets the image sizes of the drawing and prepares the buttons.
  void PrepareToPaint();
  int GetCount() const { return int(m_buttons.size()); }
  CCustomMenuButton* GetButton(int index) const { return m_buttons[size_t(index)].get(); }
  // The button that opens a sub-menu, null when none does.
  CCustomMenuButton* FindButtonOf(HMENU subMenu) const;

  bool m_largeMenu = false;
  CWnd* m_notificationFrame = nullptr;  // the frame the pop-up's notifications go to

 private:
  std::vector<std::unique_ptr<CCustomMenuButton>> m_buttons;
};

// A pop-up menu showing a menu handle for an owner; the window layer draws
// what its bar holds. Each sub-menu that the pop-up opens gets a pop-up of
// its own, made by the menu button of the item, for as long as it is open.
// Pop-ups of this kind are never deleted by the machinery: their creator
// deletes them.
class CCustomPopupMenu : public CObject {
 public:
  CCustomPopupMenu() = default;
  CCustomPopupMenu(bool trackMode, int rightAlign) : m_trackMode(trackMode), m_rightAlign(rightAlign) {}
  // Sets the image sizes for a custom menu, redirects a custom frame's
  // pop-up to its active view, imports the menu and shows it; the command
  // chosen goes to the owner unless the pop-up is in track mode. FALSE when
  // there is nothing to show.
  virtual BOOL Create(CWnd* owner, int x, int y, HMENU menu, BOOL ownMessage);
  // What Create does before the menu is shown: the image sizes, the owner,
  // the frame that fills and updates the items (told with WM_INITMENUPOPUP
  // unless the pop-up tells nothing) and the bar's buttons. False when there
  // is nothing to show.
  bool Open(CWnd* owner, HMENU menu);
  CCustomPopupMenuBar* GetMenuBar() { return &m_bar; }
  CWnd* GetOwner() const { return m_owner; }
  HMENU GetMenu() const { return m_menu; }
  UINT GetChosenCommand() const { return m_chosen; }
  // The pop-up of the sub-menu open at a level below this one (1: a
  // sub-menu of this pop-up's items), null when none is.
  CCustomPopupMenu* GetSubPopup(int level) const;
  // Whether the frame is told of each level as it opens (on by default);
  // a tracked menu whose caller asked for no notification tells nothing.
  void SetTellsFrame(bool tell) { m_tell = tell; }
  // A window told by the menu loop itself of what happens in it
  // (WM_INITMENUPOPUP of each level, WM_MENUSELECT, WM_MENUCHAR): a window
  // whose menu items are another's, which answers those messages for them.
  void SetNotifyWindow(CWnd* window) { m_notify = window; }
  bool m_autoDestroy = false;

 private:
  static void OnSubMenuOpen(void* context, HMENU subMenu, int level);
  CCustomPopupMenuBar m_bar;
  CWnd* m_owner = nullptr;
  CWnd* m_givenOwner = nullptr;  // the owner before a frame's pop-up went to its view
  HMENU m_menu = nullptr;
  bool m_trackMode = false;
  bool m_tell = true;
  CWnd* m_notify = nullptr;
  int m_rightAlign = 0;
  UINT m_chosen = 0;
  std::vector<std::unique_ptr<CCustomPopupMenu>> m_subPopups;  // by level, the open sub-menus
};

// The context-menu manager of the custom menus.
class CCustomMenuManager : public CObject {
 public:
  // A pop-up for the handle at (x, y); null when it cannot be shown. The
  // caller deletes the pop-up.
  CCustomPopupMenu* ShowPopupMenu(HMENU menu, int x, int y, CWnd* owner, BOOL ownMessage, BOOL autoDestroy,
                                  BOOL rightAlign);
  // Shows the menu in track mode and answers the command chosen, 0 when
  // none; the command is not sent. tellFrame: the frame fills and updates
  // each level as it opens; notify: a window the menu loop tells of its
  // levels, selections and unmatched keys itself.
  UINT TrackPopupMenu(HMENU menu, int x, int y, CWnd* owner, BOOL rightAlign, bool tellFrame = true,
                      CWnd* notify = nullptr);
  BOOL LoadState(const wchar_t*) { return TRUE; }
  BOOL SaveState(const wchar_t*) { return TRUE; }
  bool m_trackMode = false;
  bool m_keepActiveMenu = false;

 private:
  bool m_tellFrame = true;
  CWnd* m_notify = nullptr;
};
CCustomMenuManager* GetCustomMenuManager();

inline constexpr UINT MENUBAR_LOOP_TIMER = 4583;
inline constexpr UINT MENUBAR_ID = 0xE806;

// The frame's menu bar: a row of the menu's pop-up titles at the top of the
// frame. Its layout is never stored.
class CCustomMenuBar : public CControlBar {
  DECLARE_DYNAMIC(CCustomMenuBar)
 public:
  BOOL Create(CWnd* parent, DWORD style, UINT id);
  // The menu shown (not owned); null for none.
  void SetMenu(HMENU menu);
  HMENU GetMenu() const { return m_menu; }
  // The bar's item at a client point, -1 for none.
  int HitTest(CPoint point) const;
  CRect GetItemRect(int index) const;
  // Shows the pop-up of item index below it.
  void OpenItem(int index);
  // Opens the menu of item index in the bar's own loop (from the keyboard:
  // on its first item): Left and Right go to the previous and next menu,
  // the pointer moving along the bar opens the menu under it. The menu loop
  // the caller entered ends with it.
  void TrackMenus(int index, bool keyboard);
  // The item whose title has that access key (lower case), -1 for none.
  int FindMnemonic(wchar_t key) const;

  BOOL CanBeClosed() const { return FALSE; }
  BOOL CanFloat() const { return FALSE; }
  BOOL CanBeRestored() const { return TRUE; }
  BOOL LoadState(const wchar_t*) { return TRUE; }
  BOOL SaveState(const wchar_t*) { return TRUE; }
  CSize CalcMinimumSize(bool horizontal) const { return horizontal ? CSize(40, 16) : CSize(16, 40); }
  // Menu-loop entry: false when the frame has a menu open or there is no
  // frame to tell.
  bool EnterMenuLoop();
  void ExitMenuLoop();

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  CWnd* LoopFrame() const;
  void Paint();
  HMENU m_menu = nullptr;
  int m_height = 20;
  int m_hot = -1;  // the item whose menu is open
};
