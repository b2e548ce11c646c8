/*
 * Draws the titles of a frame's menu bar and runs its pop-up menus, along with context menus shown
 * through a shared manager. A press on a title goes from WindowProc through EnterMenuLoop to
 * TrackMenus, which opens one title after another until no further one is asked for. Each pop-up
 * mirrors its HMENU in a list of buttons that Open fills; Create then blocks in ::TrackPopupMenu
 * and sends the chosen command. g_activePopup and the sizes from GetMenuImageSizes are shared by
 * all menus.
 */
#include "qorltools/framework/menu_bar.h"

#include <cwctype>

#include <string>

#include "platform/mfc/dialog.h"
#include "platform/mfc/frame_wnd.h"
#include "platform/win32/menus.h"
#include "qorltools/framework/custom_frame.h"
#include "qorltools/framework/custom_menu.h"
#include "qorltools/framework/drawing_helpers.h"

IMPLEMENT_DYNCREATE(CCustomMenuButton, CObject)
IMPLEMENT_DYNAMIC(CCustomMenuBar, CControlBar)

namespace {

// The pop-up whose Create is now inside ::TrackPopupMenu, null when there is none. It is not owned
// through this pointer.
CCustomPopupMenu* g_activePopup = nullptr;
constexpr int kItemPadding = 8;

std::wstring ItemString(HMENU menu, UINT position) {
  wchar_t buffer[256] = {};
  ::GetMenuStringW(menu, position, buffer, 256, MF_BYPOSITION);
  return buffer;
}

// The nearest custom frame: the window itself when it is a frame, then its
// parent frames.
CCustomFrameWnd* NearestCustomFrame(const CWnd* wnd) {
  if (wnd == nullptr || wnd->m_hWnd == nullptr) return nullptr;
  CWnd* frame = wnd->IsFrameWnd() ? const_cast<CWnd*>(wnd) : wnd->GetParentFrame();
  while (frame != nullptr) {
    if (auto* custom = dynamic_cast<CCustomFrameWnd*>(frame)) return custom;
    frame = frame->GetParentFrame();
  }
  return nullptr;
}

}  // namespace

MenuImageSizes& GetMenuImageSizes() {
  static MenuImageSizes sizes;
  return sizes;
}

CCustomPopupMenu* GetActivePopupMenu() { return g_activePopup; }

// ---- Menu buttons ----

CCustomMenuButton::CCustomMenuButton(UINT command, HMENU subMenu, const std::wstring& text)
    : m_command(command), m_text(text), m_subMenu(subMenu) {}

void CCustomMenuButton::CopyFrom(const CCustomMenuButton& source) {
  m_command = source.m_command;
  m_text = source.m_text;
  m_image = source.m_image;
  m_showImage = source.m_showImage;
  m_subMenu = nullptr;
  if (source.IsKindOf(RUNTIME_CLASS(CCustomMenuButton))) {
    m_subMenu = source.m_subMenu;
    m_largeMenu = source.m_largeMenu;
  }
}

CCustomPopupMenu* CCustomMenuButton::CreatePopupMenu() const {
  auto* popup = new CCustomPopupMenu;
  popup->m_autoDestroy = false;
  return popup;
}

// Standard drawing takes the index it is given, and PrepareToPaint passes the button's present
// one, so nothing changes. Otherwise the command is looked up in the list for the button's menu
// size, and -1 means no picture.
void CCustomMenuButton::PrepareDraw(int standardImage) {
  if (CCustomMenu::IsStandardMenuDraw()) {
    m_image = standardImage;
    return;
  }
  const CCustomToolbarImage* list = CCustomMenu::GetImageList(m_largeMenu);
  m_image = list != nullptr ? list->GetImage(m_command) : -1;
  m_showImage = m_image != -1;
}

// ---- The bar of a pop-up ----

int CCustomPopupMenuBar::ImportFromMenu(HMENU menu, BOOL) {
  if (!::IsMenu(menu)) return 0;
  m_buttons.clear();
  const int count = ::GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i) {
    MENUITEMINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_ID | MIIM_SUBMENU;
    ::GetMenuItemInfoW(menu, UINT(i), TRUE, &info);
    auto button = std::make_unique<CCustomMenuButton>(info.wID, info.hSubMenu, ItemString(menu, UINT(i)));
    button->m_largeMenu = m_largeMenu;
    m_buttons.push_back(std::move(button));
  }
  return 1;
}

// subMenu must not be null: plain items hold a null handle, and the first of them would match.
CCustomMenuButton* CCustomPopupMenuBar::FindButtonOf(HMENU subMenu) const {
  for (const auto& button : m_buttons)
    if (button->m_subMenu == subMenu) return button.get();
  return nullptr;
}

void CCustomPopupMenuBar::PrepareToPaint() {
  MenuImageSizes& sizes = GetMenuImageSizes();
  if (CCustomMenu::IsStandardMenuDraw()) sizes.menuImage = CSize(16, 16);
  for (auto& button : m_buttons) button->PrepareDraw(button->m_image);
}

// ---- Pop-up menus ----

bool CCustomPopupMenu::Open(CWnd* owner, HMENU menu) {
  // Only a menu that already has a permanent CMenu object can be recognised as custom; for others
  // the shared sizes are left as they are here. A large menu gets 32-pixel images in 36-pixel
  // buttons, 2 pixels spare on each side; a small one gets 24 in 26, 1 pixel spare.
  if (auto* custom = dynamic_cast<CCustomMenu*>(CMenu::FromHandlePermanent(menu))) {
    m_bar.m_largeMenu = custom->IsLargeMenu();
    MenuImageSizes& sizes = GetMenuImageSizes();
    sizes.menuImage = m_bar.m_largeMenu ? CSize(32, 32) : CSize(24, 24);
    sizes.menuButton = m_bar.m_largeMenu ? CSize(36, 36) : CSize(26, 26);
    sizes.toolbarImage = sizes.currentImage = sizes.menuImage;
  }
  // The given window is kept apart because a custom frame is replaced by its active view below;
  // submenus are opened with the given one again.
  m_givenOwner = owner;
  if (auto* frame = dynamic_cast<CCustomFrameWnd*>(owner)) {
    if (CView* view = frame->GetActiveView()) owner = view;
  }
  m_owner = owner;
  m_menu = menu;
  if (!::IsMenu(menu) || owner == nullptr || owner->m_hWnd == nullptr) return false;
  m_bar.m_notificationFrame = NearestCustomFrame(owner);
  if (m_tell) {
    // The items are filled and brought up to date before they are read: a
    // tracked menu's by the window its caller gave, whose commands they are
    // (a pane's own entries, a frame's commands); the pop-ups of the menu
    // loop its bar reports by its frame (the owner when it has none).
    CWnd* init = m_givenOwner;
    if (!m_trackMode && m_bar.m_notificationFrame != nullptr) init = m_bar.m_notificationFrame;
    init->SendMessage(WM_INITMENUPOPUP, WPARAM(menu), 0);
    // The window just told may have destroyed the menu while handling the message.
    if (!::IsMenu(menu)) return false;
  }
  if (m_bar.ImportFromMenu(menu, TRUE) == 0) return false;
  m_bar.PrepareToPaint();
  return true;
}

CCustomPopupMenu* CCustomPopupMenu::GetSubPopup(int level) const {
  return level >= 1 && size_t(level) <= m_subPopups.size() ? m_subPopups[size_t(level - 1)].get() : nullptr;
}

// Runs through the hook that Create sets, with context the pop-up that set it. Level n is kept at
// index n - 1: for level 2 the parent is GetSubPopup(1), the list is cut to one entry and the new
// pop-up becomes the second. The entry is kept even when Open fails, so deeper levels still find
// their place.
void CCustomPopupMenu::OnSubMenuOpen(void* context, HMENU subMenu, int level) {
  auto* self = static_cast<CCustomPopupMenu*>(context);
  if (level < 1) return;
  const CCustomPopupMenu* parent = level == 1 ? self : self->GetSubPopup(level - 1);
  const CCustomMenuButton* button = parent != nullptr ? parent->m_bar.FindButtonOf(subMenu) : nullptr;
  std::unique_ptr<CCustomPopupMenu> popup(button != nullptr ? button->CreatePopupMenu() : new CCustomPopupMenu);
  popup->m_trackMode = self->m_trackMode;
  popup->m_tell = self->m_tell;
  popup->m_notify = self->m_notify;
  popup->Open(self->m_givenOwner, subMenu);
  // Opening a level closes the ones at it and below.
  self->m_subPopups.resize(size_t(level - 1));
  self->m_subPopups.push_back(std::move(popup));
}

BOOL CCustomPopupMenu::Create(CWnd* owner, int x, int y, HMENU menu, BOOL ownMessage) {
  if (!Open(owner, menu)) return FALSE;
  // The frame was told already: the layer's pop-up tells nothing itself,
  // unless a window was given for it to tell.
  UINT flags = TPM_RETURNCMD | TPM_RIGHTBUTTON | (m_notify != nullptr ? 0 : TPM_NONOTIFY);
  if (m_rightAlign != 0) flags |= TPM_RIGHTALIGN;
  const HWND loopOwner = m_notify != nullptr && m_notify->m_hWnd != nullptr ? m_notify->m_hWnd : m_owner->m_hWnd;
  // A pop-up can be opened while another is being tracked, so the outer pop-up and its hook are
  // saved and put back afterwards.
  CCustomPopupMenu* outer = g_activePopup;
  g_activePopup = this;
  const SubMenuOpenHook outerHook = SetSubMenuOpenHook(SubMenuOpenHook{&CCustomPopupMenu::OnSubMenuOpen, this});
  // TPM_RETURNCMD makes this return the chosen id, 0 for none, instead of posting WM_COMMAND, so
  // the target can be picked below.
  m_chosen = UINT(::TrackPopupMenu(menu, flags, x, y, 0, loopOwner, nullptr));
  SetSubMenuOpenHook(outerHook);
  g_activePopup = outer;
  m_subPopups.clear();
  // In track mode nothing is sent; the id is only kept for GetChosenCommand.
  if (m_chosen != 0 && !m_trackMode) {
    CWnd* target = m_owner;
    if (ownMessage == 0) {
      // The command goes to the frame that filled the items, whose ids they
      // are; the top of the parent chain of an owned frame is its owner's
      // frame, another window with commands of its own.
      if (m_bar.m_notificationFrame != nullptr) target = m_bar.m_notificationFrame;
      else if (CWnd* frame = m_owner->GetTopLevelFrame()) target = frame;
    }
    target->SendMessage(WM_COMMAND, m_chosen, 0);
  }
  return TRUE;
}

// ---- The context-menu manager ----

CCustomPopupMenu* CCustomMenuManager::ShowPopupMenu(HMENU menu, int x, int y, CWnd* owner, BOOL ownMessage, BOOL,
                                                    BOOL rightAlign) {
  // A dialog gets its commands itself; otherwise a child dialog would be climbed past and a frame
  // told instead.
  if (dynamic_cast<CDialog*>(owner) != nullptr) ownMessage = TRUE;
  if (menu == nullptr) throw std::invalid_argument("no menu to show");
  if (m_trackMode) {
    ownMessage = TRUE;
  } else if (ownMessage == 0) {
    while (owner != nullptr && (owner->GetStyle() & WS_CHILD) != 0) owner = owner->GetParent();
  }
  auto* popup = new CCustomPopupMenu(m_trackMode, rightAlign);
  popup->m_autoDestroy = false;
  popup->SetTellsFrame(m_tellFrame);
  popup->SetNotifyWindow(m_notify);
  if (!m_keepActiveMenu && g_activePopup != nullptr && g_activePopup->GetOwner() != nullptr)
    ::EndMenu();  // closes the pop-up being shown
  // Create returns after the menu has closed, so the caller receives a finished pop-up to read the
  // choice from and has to delete it. Null means the menu could not be opened, not that nothing
  // was chosen.
  if (!popup->Create(owner, x, y, menu, ownMessage)) {
    delete popup;
    return nullptr;
  }
  return popup;
}

UINT CCustomMenuManager::TrackPopupMenu(HMENU menu, int x, int y, CWnd* owner, BOOL rightAlign, bool tellFrame,
                                        CWnd* notify) {
  // The manager is one shared object, so its settings are put back on every way out, including the
  // exception ShowPopupMenu throws for a null menu.
  struct Restore {
    CCustomMenuManager& manager;
    bool trackMode, tellFrame;
    CWnd* notify;
    ~Restore() {
      manager.m_trackMode = trackMode;
      manager.m_tellFrame = tellFrame;
      manager.m_notify = notify;
    }
  } restore{*this, m_trackMode, m_tellFrame, m_notify};
  m_trackMode = true;
  m_tellFrame = tellFrame;
  m_notify = notify;
  std::unique_ptr<CCustomPopupMenu> popup(ShowPopupMenu(menu, x, y, owner, FALSE, FALSE, rightAlign));
  return popup != nullptr ? popup->GetChosenCommand() : 0;
}

CCustomMenuManager* GetCustomMenuManager() {
  static CCustomMenuManager manager;
  return &manager;
}

// ---- The frame's menu bar ----

BOOL CCustomMenuBar::Create(CWnd* parent, DWORD style, UINT id) {
  if (parent == nullptr) return FALSE;
  const LPCWSTR windowClass = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursorW(nullptr, IDC_ARROW));
  // The low word carries the CBRS_ alignment and border bits, which are not window styles, so it
  // is masked out. The width stays zero until WM_SIZEPARENT sets it.
  return CWnd::Create(windowClass, nullptr, (style & ~DWORD(0xFFFF)) | WS_CHILD, CRect(0, 0, 0, m_height), parent,
                      id);
}

void CCustomMenuBar::SetMenu(HMENU menu) {
  m_menu = menu;
  if (m_hWnd != nullptr) Invalidate();
}

// Titles lie side by side from x 0, each as wide as its text plus 8 pixels on both sides: texts of
// 30 and 40 pixels give 0 to 46 and 46 to 102. An index out of range gives an empty rectangle. The
// font must be the one Paint selects, or the text would not fit its rectangle.
CRect CCustomMenuBar::GetItemRect(int index) const {
  CRect item(0, 0, 0, m_height);
  if (m_menu == nullptr || m_hWnd == nullptr || index < 0 || index >= ::GetMenuItemCount(m_menu)) return CRect(0, 0, 0, 0);
  CClientDC dc(const_cast<CCustomMenuBar*>(this));
  dc.SelectObject(GetNormalFont());
  for (int i = 0; i <= index; ++i) {
    std::wstring text = ItemString(m_menu, UINT(i));
    std::erase(text, L'&');
    item.left = item.right;
    item.right = item.left + dc.GetTextExtent(text).cx + 2 * kItemPadding;
  }
  return item;
}

int CCustomMenuBar::HitTest(CPoint point) const {
  if (m_menu == nullptr) return -1;
  const int count = ::GetMenuItemCount(m_menu);
  for (int i = 0; i < count; ++i)
    if (GetItemRect(i).PtInRect(point)) return i;
  return -1;
}

void CCustomMenuBar::OpenItem(int index) {
  HMENU sub = m_menu != nullptr ? ::GetSubMenu(m_menu, index) : nullptr;
  if (sub == nullptr) return;
  CRect item = GetItemRect(index);
  ClientToScreen(&item);
  CWnd* owner = GetParentFrame();
  if (owner == nullptr) owner = GetParent();
  CCustomPopupMenu popup;
  popup.Create(owner, item.left, item.bottom, sub, FALSE);
}

// The caller must have entered the menu loop; this ends it, even for an index out of range. After
// each pop-up, jump names another title to open, while move steps along the bar and wraps round:
// with 5 titles, index 0 and move -1 give (0 - 1 + 5) % 5 = 4.
void CCustomMenuBar::TrackMenus(int index, bool keyboard) {
  const int count = m_menu != nullptr ? ::GetMenuItemCount(m_menu) : 0;
  if (index >= 0 && index < count) {
    // A chosen command is handled before OpenItem returns and may destroy the bar's window, so the
    // window is checked on each round.
    while (m_hWnd != nullptr && ::IsWindow(m_hWnd)) {
      m_hot = index;
      Invalidate();
      UpdateWindow();
      BeginBarPopup(m_hWnd, index, keyboard);
      OpenItem(index);
      const BarPopupEnd end = EndBarPopup();
      if (end.jump >= 0 && end.jump < count) {
        index = end.jump;
      } else if (end.move != 0) {
        index = (index + end.move + count) % count;
        keyboard = true;
      } else {
        break;
      }
    }
  }
  m_hot = -1;
  if (m_hWnd != nullptr) Invalidate();
  ExitMenuLoop();
}

// Only the first single ampersand of a title marks its key; a doubled one is literal text. In
// "A&&B&C" the pair at index 1 is skipped and the mark at index 4 gives C. Case is ignored and the
// first matching title wins.
int CCustomMenuBar::FindMnemonic(wchar_t key) const {
  const int count = m_menu != nullptr ? ::GetMenuItemCount(m_menu) : 0;
  for (int i = 0; i < count; ++i) {
    const std::wstring text = ItemString(m_menu, UINT(i));
    for (size_t k = 0; k + 1 < text.size(); ++k) {
      if (text[k] != L'&') continue;
      if (text[k + 1] == L'&') {
        ++k;
        continue;
      }
      if (std::towlower(wint_t(text[k + 1])) == std::towlower(wint_t(key))) return i;
      break;
    }
  }
  return -1;
}

CWnd* CCustomMenuBar::LoopFrame() const {
  if (m_hWnd == nullptr) return nullptr;
  if (CCustomFrameWnd* frame = NearestCustomFrame(this)) return frame;
  return GetTopLevelFrame();
}

// False means no loop was entered and the caller must open nothing. WM_ENTERMENULOOP is sent, not
// posted, so the frame has handled it before a menu opens.
bool CCustomMenuBar::EnterMenuLoop() {
  if (m_hWnd == nullptr) return false;
  CWnd* frame = LoopFrame();
  if (frame == nullptr) return false;
  if (auto* custom = dynamic_cast<CCustomFrameWnd*>(frame); custom != nullptr && custom->IsMenuOpen()) return false;
  frame->SendMessage(WM_ENTERMENULOOP, 0, 0);
  SetTimer(MENUBAR_LOOP_TIMER, 50, nullptr);
  return true;
}

// No record of entry is kept, so each call posts WM_EXITMENULOOP, even when no loop was entered.
// Being posted, it is handled after the current message.
void CCustomMenuBar::ExitMenuLoop() {
  if (m_hWnd != nullptr) KillTimer(MENUBAR_LOOP_TIMER);
  if (CWnd* frame = LoopFrame()) frame->PostMessage(WM_EXITMENULOOP, 0, 0);
}

void CCustomMenuBar::Paint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  // WM_ERASEBKGND paints nothing, so the whole client area is filled here, even without a menu.
  dc.FillSolidRect(&client, GetSysColor(COLOR_MENU));
  if (m_menu == nullptr) return;
  dc.SelectObject(GetNormalFont());
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(GetSysColor(COLOR_MENUTEXT));
  const int count = ::GetMenuItemCount(m_menu);
  for (int i = 0; i < count; ++i) {
    CRect item = GetItemRect(i);
    // The title of the open menu is lit.
    const bool lit = i == m_hot;
    if (lit) dc.FillSolidRect(&item, GetSysColor(COLOR_HIGHLIGHT));
    dc.SetTextColor(GetSysColor(lit ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
    dc.DrawText(ItemString(m_menu, UINT(i)), &item, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
}

LRESULT CCustomMenuBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SETFOCUS:
      EnterMenuLoop();
      break;
    case WM_KILLFOCUS:
      ExitMenuLoop();
      break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      if (!EnterMenuLoop()) return 0;  // a menu of the frame is open: the press is dropped
      const int item = HitTest(CPoint(short(LOWORD(lParam)), short(HIWORD(lParam))));
      if (item >= 0) TrackMenus(item, false);
      else ExitMenuLoop();
      return 0;
    }
    case WM_TIMER:
      // Timer messages still arrive while ::TrackPopupMenu runs its own message loop; the test of
      // g_activePopup keeps a tick from ending the loop under an open menu.
      if (wParam == MENUBAR_LOOP_TIMER && g_activePopup == nullptr) ExitMenuLoop();
      break;
    case WM_SYSCOLORCHANGE:
      RedrawWindow(nullptr, nullptr, RDW_FRAME | RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE);
      return 0;
    case WM_PAINT:
      Paint();
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_SIZEPARENT: {
      auto* layout = reinterpret_cast<AFX_SIZEPARENTPARAMS*>(lParam);
      if (layout == nullptr) return 0;
      RECT& r = layout->rect;
      ::MoveWindow(m_hWnd, r.left, r.top, r.right - r.left, m_height, TRUE);
      // The bar takes its strip off the top of the parent's remaining area, so bars laid out later
      // start below it.
      r.top += m_height;
      return 0;
    }
    default:
      if (message == MenuBarHitTestMessage()) {
        CPoint point(short(LOWORD(lParam)), short(HIWORD(lParam)));
        ScreenToClient(&point);
        CRect client;
        GetClientRect(&client);
        // Titles running past the right edge still have rectangles, so the point must first lie
        // inside the client area. A title without a submenu answers -1.
        const int item = client.PtInRect(point) ? HitTest(point) : -1;
        return item >= 0 && ::GetSubMenu(m_menu, item) != nullptr ? item : -1;
      }
      break;
  }
  return CControlBar::WindowProc(message, wParam, lParam);
}
