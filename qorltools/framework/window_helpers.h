// Window, screen and keyboard helpers shared by every window of the
// system: a redraw lock, window activation and placement on the display,
// monitor geometry, a screen colour picker and the conversions between the
// program's key descriptions, hot-key control values and hot-key
// registration values.
//
// Program modifier flags (every key description here): Shift 1, Ctrl 2,
// Alt 4. Hot-key control values: low byte the virtual key, high byte Shift
// 0x01, Ctrl 0x02, Alt 0x04, extended 0x08. Hot-key registration modifiers:
// Alt 1, Ctrl 2, Shift 4.
//
// Every function accepts a null window and then does nothing, answering
// false, null, 0 or the default colour.
#pragma once

#include "platform/mfc/wnd.h"
#include "qorltools/runtime/xstring.h"

inline constexpr unsigned int QORLKEY_SHIFT = 1;
inline constexpr unsigned int QORLKEY_CTRL = 2;
inline constexpr unsigned int QORLKEY_ALT = 4;

// Suspends the redrawing of a window (WM_SETREDRAW) while locked; the
// locks nest and only the outermost one talks to the window.
class CLockWndRedraw {
 public:
  CLockWndRedraw() = default;
  // Locked once: the window (when not null) is sent WM_SETREDRAW FALSE.
  explicit CLockWndRedraw(CWnd* wnd);
  CLockWndRedraw(const CLockWndRedraw&) = delete;
  CLockWndRedraw& operator=(const CLockWndRedraw&) = delete;
  // Unlocks a window locked exactly once (no invalidation); a deeper lock
  // leaves the window locked.
  virtual ~CLockWndRedraw();

  // Keeps wnd (ignored when null) and, with lock, locks it once more.
  void SetWnd(CWnd* wnd, bool lock);
  // One lock more, or one less; the last unlock sends WM_SETREDRAW TRUE
  // and, with redraw, invalidates the window with its children.
  void Lock(bool lock, bool redraw);
  int GetLockCount() const { return m_count; }

 private:
  CWnd* m_wnd = nullptr;
  int m_count = 0;
};

// Windows.
// Brings the window forward (restoring it when minimised) or minimises it:
// with toggle, minimised when it already is the foreground window; without,
// show 0 minimises.
void ActivateWindow(CWnd* wnd, int toggle, int show);
// The owner of the first visible top-level window of the thread, else that
// window itself; null when the thread shows none.
CWnd* FindMainThreadWindow(unsigned long threadId);
CWnd* FindWindowByClassName(const CXTString<wchar_t>& className);
// The window under the mouse cursor; with the flag only while the left
// button is down.
CWnd* GetCursorWnd(bool onlyWithLeftButton);
// The colour of the brush the parent gives for WM_CTLCOLORSTATIC, else
// defaultColor.
COLORREF GetParentBackgroundColor(CWnd* wnd, COLORREF defaultColor);
// The scroll position of a scroll view, else (0, 0); the client rectangle
// offset by it.
CPoint GetViewportOffset(CWnd* wnd);
CRect GetViewportRect(CWnd* wnd);
// True when wnd is ancestor or reaches it through owners and parents.
bool IsDescendant(HWND ancestor, HWND wnd);

// Flags of SetWindowInDisplay.
inline constexpr unsigned int WID_MOVE = 1;        // move the window there
inline constexpr unsigned int WID_WHOLE = 2;       // keep the whole window on the monitor
inline constexpr unsigned int WID_TOPLEVEL = 4;    // a top-level window even without a caption
inline constexpr unsigned int WID_BOTTOMRIGHT = 8; // (x, y) is the bottom-right corner
// Moves the proposed top-left corner (x, y) of the window onto the display
// (a window without a caption is centred on its parent's monitor instead).
void SetWindowInDisplay(CWnd* wnd, int& x, int& y, unsigned int flags);

// Eyedropper: the mouse is captured for wnd and each move reads the screen
// pixel under it into callback (a zero answer ends the pick); a left click
// picks, Escape or a right click cancels. False when wnd is null, another
// window holds the capture or the pick was cancelled (color unchanged).
bool PickColor(CWnd* wnd, COLORREF& color, int (*callback)(COLORREF& color, void* user), void* user);

class CEdit;
// The pop-up menu of search-expression operators at the cursor; the
// operator chosen replaces the edit control's selection (undoably). False
// for a null control or when nothing is chosen.
bool DisplayStringMatchMenu(CEdit* edit);

// Screens.
// The whole rectangle of the monitor nearest rect (the primary screen when
// none can be found).
CRect GetScreenRect(const CRect& rect);
CRect GetScreenRectFromMouse(const CPoint& pt);
CRect GetScreenRectFromWnd(CWnd* wnd);
CRect GetVirtualScreenRect();
int CheckMonitor(const CPoint& pt);
// True when less than 100 pixels of the window are left on its monitor on
// some side; with moveBack such a window is moved to the monitor's corner.
bool CheckWindowScreen(CWnd* wnd, bool moveBack);

// Keyboard.
// Flags of CharToVKey besides the program modifiers in the low four bits.
inline constexpr unsigned int CHARKEY_KEYPAD = 0x100;
inline constexpr unsigned int CHARKEY_VKEY = 0x200;
unsigned short CharToVKey(unsigned int ch, unsigned int flags);
unsigned short QorlKey2HotKey(unsigned int key, unsigned int modifiers);
void HotKey2QorlKey(unsigned short value, unsigned int& key, unsigned int& modifiers);
void HotKey2RegisterKey(unsigned short value, unsigned char& key, unsigned char& modifiers);
// The key is down now and so is every requested modifier (left or right).
bool IsKeyDown(unsigned int vkey, unsigned int modifiers);
// At least one of the requested modifiers is down.
bool IsOneKeyDown(unsigned int modifiers);
