// Message maps and command routing: CCmdTarget, the map records and the
// macros that build them, and CCmdUI, the object that brings a command's
// user-interface element (menu item, button, control) up to date.
//
// A class's map is a table of entries that its BEGIN_MESSAGE_MAP block
// builds in the source file; each entry names what it answers (a window
// message, a command or a range of commands with a notification code, a
// notification of WM_NOTIFY, a reflected message) and a small function that
// unpacks the message and calls the member. A lookup walks the class's map,
// then its base's, up to CCmdTarget's.
#pragma once

#include "platform/mfc/menu.h"
#include "platform/mfc/object.h"
#include "platform/win32/menus.h"
#include "platform/win32/user_types.h"
#include "platform/win32/window_messages.h"

class CCmdTarget;
class CCmdUI;
class CWnd;

// The notification codes of command routing.
inline constexpr int CN_COMMAND = 0;
inline constexpr int CN_UPDATE_COMMAND_UI = -1;
// Messages a parent reflects back to the control that sent them.
inline constexpr UINT WM_REFLECT_BASE = 0xBC00;

// The framework's own messages.
inline constexpr UINT WM_SIZEPARENT = 0x0361;
inline constexpr UINT WM_SETMESSAGESTRING = 0x0362;
inline constexpr UINT WM_IDLEUPDATECMDUI = 0x0363;
inline constexpr UINT WM_INITIALUPDATE = 0x0364;
inline constexpr UINT WM_COMMANDHELP = 0x0365;
// Asks a window for the help context of a point of its client area (lParam);
// 0 when it has none.
inline constexpr UINT WM_HELPHITTEST = 0x0366;
inline constexpr UINT WM_KICKIDLE = 0x036A;

// Standard command and window ids.
inline constexpr UINT ID_FILE_NEW = 0xE100;
inline constexpr UINT ID_FILE_OPEN = 0xE101;
inline constexpr UINT ID_FILE_CLOSE = 0xE102;
inline constexpr UINT ID_FILE_SAVE = 0xE103;
inline constexpr UINT ID_FILE_SAVE_AS = 0xE104;
inline constexpr UINT ID_FILE_MRU_FILE1 = 0xE110;
inline constexpr UINT ID_FILE_MRU_LAST = 0xE11F;
inline constexpr UINT ID_APP_ABOUT = 0xE140;
inline constexpr UINT ID_APP_EXIT = 0xE141;
inline constexpr UINT ID_CONTEXT_HELP = 0xE145;
inline constexpr UINT ID_HELP = 0xE146;
inline constexpr UINT ID_APPLY_NOW = 0x3021;
inline constexpr UINT ID_WIZBACK = 0x3023;
inline constexpr UINT ID_WIZNEXT = 0x3024;
inline constexpr UINT ID_WIZFINISH = 0x3025;
inline constexpr UINT AFX_IDW_CONTROLBAR_FIRST = 0xE800;
inline constexpr UINT AFX_IDW_CONTROLBAR_LAST = 0xE8FF;
inline constexpr UINT AFX_IDW_TOOLBAR = 0xE800;
inline constexpr UINT AFX_IDW_STATUS_BAR = 0xE801;
inline constexpr UINT AFX_IDW_PANE_FIRST = 0xE900;
inline constexpr UINT AFX_IDS_IDLEMESSAGE = 0xE001;
// Help contexts: a command's id, a dialog's template id, a control's id,
// above these bases.
inline constexpr DWORD HID_BASE_COMMAND = 0x00010000;
inline constexpr DWORD HID_BASE_RESOURCE = 0x00020000;
inline constexpr DWORD HID_BASE_CONTROL = 0x00050000;

// The extra argument of a routed WM_NOTIFY.
struct AFX_NOTIFY {
  LRESULT* pResult;
  NMHDR* pNMHDR;
};

// What a message map is asked to handle.
struct AfxMessageCall {
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  UINT id = 0;           // commands and notifications: the sender's id
  int code = 0;          // commands and notifications: the code
  void* extra = nullptr;  // CCmdUI* for updates, AFX_NOTIFY* for notifications
  LRESULT result = 0;
};
// Unpacks a call and runs the member; false when the member declined it
// (the _EX and _RANGE forms that answer FALSE).
using AfxHandler = bool (*)(CCmdTarget* target, AfxMessageCall& call);

struct AFX_MSGMAP_ENTRY {
  UINT nMessage;  // window message, WM_COMMAND, WM_NOTIFY, or WM_REFLECT_BASE + one of them
  UINT nCode;     // the notification code (low 16 bits compared) for commands and notifications
  UINT nID;       // first id of the range
  UINT nLastID;   // last id of the range
  const UINT* registered;  // a registered message: the variable that holds its number
  AfxHandler handler;
};

struct AFX_MSGMAP {
  const AFX_MSGMAP* (*pfnGetBaseMap)();
  const AFX_MSGMAP_ENTRY* lpEntries;
};

// Filled by OnCmdMsg instead of running the handler: who would handle it.
struct AFX_CMDHANDLERINFO {
  CCmdTarget* pTarget;
  AfxHandler handler;
};

// The entry of a map for a message with a code and id range; null when none.
const AFX_MSGMAP_ENTRY* AfxFindMessageEntry(const AFX_MSGMAP* map, UINT message, UINT code, UINT id);

class CCmdTarget : public CObject {
  DECLARE_DYNAMIC(CCmdTarget)
 public:
  CCmdTarget() = default;
  ~CCmdTarget() override = default;

  // Runs the handler of a command, a control notification (nCode its code),
  // an update (CN_UPDATE_COMMAND_UI, pExtra the CCmdUI) or a notification
  // (MAKELONG(code, WM_NOTIFY), pExtra an AFX_NOTIFY) from this object's map;
  // TRUE when one handled it. With pHandlerInfo, only says who would.
  virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo);

  static const AFX_MSGMAP* GetThisMessageMap();
  virtual const AFX_MSGMAP* GetMessageMap() const;

  // The wait cursor while a long operation runs.
  void BeginWaitCursor();
  void EndWaitCursor();
  void RestoreWaitCursor();
};

// Brings one command's element up to date; a handler of
// ON_UPDATE_COMMAND_UI receives it.
class CCmdUI {
 public:
  CCmdUI() = default;
  virtual ~CCmdUI() = default;

  virtual void Enable(BOOL on = TRUE);
  virtual void SetCheck(int check = 1);  // 0 clear, 1 checked, 2 indeterminate
  virtual void SetRadio(BOOL on = TRUE);
  virtual void SetText(LPCWSTR text);
  // Lets the command go on to the next object of the route.
  void ContinueRouting() { m_bContinueRouting = TRUE; }
  // Routes the update to target; disables the element when nothing handles
  // it and disableIfNoHandler is set. TRUE when a handler ran.
  BOOL DoUpdate(CCmdTarget* target, BOOL disableIfNoHandler);

  UINT m_nID = 0;
  UINT m_nIndex = 0;  // menu item position
  CMenu* m_pMenu = nullptr;     // the menu of the item, or null
  CMenu* m_pSubMenu = nullptr;  // the item's sub-menu, or null
  CWnd* m_pOther = nullptr;     // the control or bar, or null
  UINT m_nIndexMax = 0;
  BOOL m_bEnableChanged = FALSE;
  BOOL m_bContinueRouting = FALSE;
};

// Building maps. The block runs inside the class's static map function, so
// its entries name members as they are reachable from the class.
#define DECLARE_MESSAGE_MAP()                      \
 protected:                                        \
  static const AFX_MSGMAP* GetThisMessageMap();    \
  const AFX_MSGMAP* GetMessageMap() const override; \
                                                   \
 private:

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                          \
  const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); }    \
  const AFX_MSGMAP* theClass::GetThisMessageMap() {                                    \
    using ThisClass [[maybe_unused]] = theClass;                                        \
    using TheBaseClass = baseClass;                                                     \
    static const AFX_MSGMAP_ENTRY kpEntries[] = {

#define END_MESSAGE_MAP()                                                     \
  {0, 0, 0, 0, nullptr, nullptr}};                                            \
  static const AFX_MSGMAP kpMap = {&TheBaseClass::GetThisMessageMap, kpEntries}; \
  return &kpMap;                                                              \
  }

// The handler lambda of an entry: `self` is the object, `c` the call.
#define KP_HANDLER(body) \
  [](CCmdTarget* kpTarget, [[maybe_unused]] AfxMessageCall& c) -> bool { \
    [[maybe_unused]] auto* self = static_cast<ThisClass*>(kpTarget); \
    body \
  }

// Commands.
#define ON_COMMAND(id, fn) {WM_COMMAND, UINT(CN_COMMAND), UINT(id), UINT(id), nullptr, KP_HANDLER(self->fn(); return true;)},
#define ON_COMMAND_EX(id, fn) {WM_COMMAND, UINT(CN_COMMAND), UINT(id), UINT(id), nullptr, KP_HANDLER(return self->fn(c.id) != 0;)},
#define ON_COMMAND_RANGE(first, last, fn) \
  {WM_COMMAND, UINT(CN_COMMAND), UINT(first), UINT(last), nullptr, KP_HANDLER(self->fn(c.id); return true;)},
#define ON_COMMAND_EX_RANGE(first, last, fn) \
  {WM_COMMAND, UINT(CN_COMMAND), UINT(first), UINT(last), nullptr, KP_HANDLER(return self->fn(c.id) != 0;)},
#define ON_UPDATE_COMMAND_UI(id, fn) \
  {WM_COMMAND, UINT(CN_UPDATE_COMMAND_UI), UINT(id), UINT(id), nullptr, KP_HANDLER(self->fn(static_cast<CCmdUI*>(c.extra)); return true;)},
#define ON_UPDATE_COMMAND_UI_RANGE(first, last, fn) \
  {WM_COMMAND, UINT(CN_UPDATE_COMMAND_UI), UINT(first), UINT(last), nullptr, KP_HANDLER(self->fn(static_cast<CCmdUI*>(c.extra)); return true;)},

// Control notifications of WM_COMMAND.
#define ON_CONTROL(code, id, fn) {WM_COMMAND, UINT(code), UINT(id), UINT(id), nullptr, KP_HANDLER(self->fn(); return true;)},
#define ON_CONTROL_RANGE(code, first, last, fn) \
  {WM_COMMAND, UINT(code), UINT(first), UINT(last), nullptr, KP_HANDLER(self->fn(c.id); return true;)},
#define ON_BN_CLICKED(id, fn) ON_CONTROL(BN_CLICKED, id, fn)
#define ON_BN_DOUBLECLICKED(id, fn) ON_CONTROL(BN_DOUBLECLICKED, id, fn)
#define ON_EN_CHANGE(id, fn) ON_CONTROL(EN_CHANGE, id, fn)
#define ON_EN_UPDATE(id, fn) ON_CONTROL(EN_UPDATE, id, fn)
#define ON_EN_SETFOCUS(id, fn) ON_CONTROL(EN_SETFOCUS, id, fn)
#define ON_EN_KILLFOCUS(id, fn) ON_CONTROL(EN_KILLFOCUS, id, fn)
#define ON_CBN_SELCHANGE(id, fn) ON_CONTROL(CBN_SELCHANGE, id, fn)
#define ON_CBN_EDITCHANGE(id, fn) ON_CONTROL(CBN_EDITCHANGE, id, fn)
#define ON_CBN_EDITUPDATE(id, fn) ON_CONTROL(CBN_EDITUPDATE, id, fn)
#define ON_CBN_DROPDOWN(id, fn) ON_CONTROL(CBN_DROPDOWN, id, fn)
#define ON_CBN_CLOSEUP(id, fn) ON_CONTROL(CBN_CLOSEUP, id, fn)
#define ON_CBN_SELENDOK(id, fn) ON_CONTROL(CBN_SELENDOK, id, fn)
#define ON_CBN_KILLFOCUS(id, fn) ON_CONTROL(CBN_KILLFOCUS, id, fn)
#define ON_LBN_SELCHANGE(id, fn) ON_CONTROL(LBN_SELCHANGE, id, fn)
#define ON_LBN_DBLCLK(id, fn) ON_CONTROL(LBN_DBLCLK, id, fn)
#define ON_STN_CLICKED(id, fn) ON_CONTROL(STN_CLICKED, id, fn)

// Notifications of WM_NOTIFY: fn(NMHDR*, LRESULT*).
#define ON_NOTIFY(code, id, fn)                                                   \
  {WM_NOTIFY, UINT(WORD(code)), UINT(id), UINT(id), nullptr, KP_HANDLER(          \
       auto* n = static_cast<AFX_NOTIFY*>(c.extra); self->fn(n->pNMHDR, n->pResult); return true;)},
#define ON_NOTIFY_RANGE(code, first, last, fn)                                    \
  {WM_NOTIFY, UINT(WORD(code)), UINT(first), UINT(last), nullptr, KP_HANDLER(     \
       auto* n = static_cast<AFX_NOTIFY*>(c.extra); self->fn(c.id, n->pNMHDR, n->pResult); return true;)},
#define ON_NOTIFY_EX(code, id, fn)                                                \
  {WM_NOTIFY, UINT(WORD(code)), UINT(id), UINT(id), nullptr, KP_HANDLER(          \
       auto* n = static_cast<AFX_NOTIFY*>(c.extra); return self->fn(c.id, n->pNMHDR, n->pResult) != 0;)},

// Reflected notifications, handled by the control that sent them.
#define ON_NOTIFY_REFLECT(code, fn)                                                          \
  {WM_REFLECT_BASE + WM_NOTIFY, UINT(WORD(code)), 0, 0, nullptr, KP_HANDLER(                 \
       auto* n = static_cast<AFX_NOTIFY*>(c.extra); self->fn(n->pNMHDR, n->pResult); return true;)},
#define ON_NOTIFY_REFLECT_EX(code, fn)                                                       \
  {WM_REFLECT_BASE + WM_NOTIFY, UINT(WORD(code)), 0, 0, nullptr, KP_HANDLER(                 \
       auto* n = static_cast<AFX_NOTIFY*>(c.extra); return self->fn(n->pNMHDR, n->pResult) != 0;)},
#define ON_CONTROL_REFLECT(code, fn) \
  {WM_REFLECT_BASE + WM_COMMAND, UINT(WORD(code)), 0, 0, nullptr, KP_HANDLER(self->fn(); return true;)},
#define ON_CONTROL_REFLECT_EX(code, fn) \
  {WM_REFLECT_BASE + WM_COMMAND, UINT(WORD(code)), 0, 0, nullptr, KP_HANDLER(return self->fn() != 0;)},

// Any message: LRESULT fn(WPARAM, LPARAM).
#define ON_MESSAGE(message, fn) \
  {UINT(message), 0, 0, 0, nullptr, KP_HANDLER(c.result = LRESULT(self->fn(c.wParam, c.lParam)); return true;)},
#define ON_REGISTERED_MESSAGE(variable, fn) \
  {0xC000, 0, 0, 0, &(variable), KP_HANDLER(c.result = LRESULT(self->fn(c.wParam, c.lParam)); return true;)},
#define ON_THREAD_MESSAGE(message, fn) \
  {UINT(message), 0, 0, 0, nullptr, KP_HANDLER(self->fn(c.wParam, c.lParam); return true;)},
