// Window placement memory: where a top-level frame was, whether it was
// maximised and whether it was in full-screen mode, kept per frame class in
// the application profile, and the full-screen mode itself (caption and
// borders removed, the frame stretched over its monitor, everything
// restored afterwards).
//
// The profile section is the name of the frame's run-time class; its values
// are "placement" (the 44-byte WINDOWPLACEMENT record, little-endian),
// "maximized" and "fullscreen" (integers 0 or 1).
#pragma once

#include <string>
#include <vector>

#include "platform/mfc/frame_wnd.h"

// The profile section of a frame class: its run-time class name (empty for
// none).
std::wstring FrameClassSection(const CRuntimeClass* frameClass);

// Options of CWindowPos::Init.
inline constexpr unsigned WINPOS_KEEP_TOOLBARS = 1;  // never show or hide toolbars
inline constexpr unsigned WINPOS_NO_STATE = 2;       // keep no state

// Flags of ShowToolbars.
inline constexpr unsigned TOOLBARS_SHOW = 1;
inline constexpr unsigned TOOLBARS_HIDE = 2;
inline constexpr unsigned TOOLBARS_ALL_BARS = 32;  // the menu bar and the status bar too
inline constexpr unsigned TOOLBARS_NO_LAYOUT = 64;

class CWindowPos {
 public:
  CWindowPos() = default;
  CWindowPos(const CWindowPos&) = delete;
  CWindowPos& operator=(const CWindowPos&) = delete;
  virtual ~CWindowPos();

  void Init(CFrameWnd* frame, unsigned options);
  // Places the frame hidden at its remembered placement and answers the
  // show command to show it with: maximised on a first start.
  unsigned LoadWindowState();
  // Writes "fullscreen", "maximized" and, unless the frame is minimised or
  // hidden, "placement" (the one from before full-screen mode while in it).
  void SaveWindowState();
  bool DeleteWindowState();
  // Enters (hidden leaves the frame hidden) or leaves full-screen mode.
  void SetFullScreen(bool on, bool hidden);
  void ToggleFullScreen() { SetFullScreen(!IsFullScreen(), false); }
  bool IsFullScreen() const { return m_fullScreen != 0; }
  // The stored values of the frame's class (0 when missing).
  int WasFullScreen() const;
  int WasMaximized() const;
  static int WasFullScreen(const CRuntimeClass* frameClass);
  static int WasMaximized(const CRuntimeClass* frameClass);
  static void SetFullScreen(const CRuntimeClass* frameClass, int value);
  static void SetMaximized(const CRuntimeClass* frameClass, int value);
  // Whether a placement of the class is stored (a frame of it was closed
  // before): its frames open where and as that one was left.
  static bool HasPlacement(const CRuntimeClass* frameClass);
  // Shows (TOOLBARS_SHOW) or hides the frame's toolbars and those floating
  // in windows it owns; with TOOLBARS_ALL_BARS its menu bar and status bar
  // too; then, unless TOOLBARS_NO_LAYOUT, the frame's layout. Toolbars of
  // dockable panes are the panes'. Showing after a hiding gives back the
  // bars that were hidden, and only those.
  void ShowToolbars(unsigned flags);
  void ShowToolbars(bool show, bool allBars) {
    ShowToolbars((show ? TOOLBARS_SHOW : TOOLBARS_HIDE) | (allBars ? TOOLBARS_ALL_BARS : 0u));
  }
  // Whether a toolbar other than the menu bar is visible, in the frame or
  // floating.
  bool AreToolbarsShown() const;
  // The frame's first status bar.
  bool IsStatusBarShown() const;
  void ShowStatusBar(bool show);
  // The frame's maximised position and, in full-screen mode, its maximum
  // sizes; in full-screen mode nothing moves or resizes the frame.
  void OnGetMinMaxInfo(MINMAXINFO* info) const;
  void OnWindowPosChanging(WINDOWPOS* pos) const;
  const RECT& GetFullScreenRect() const { return m_fullScreenRect; }
  // The floating toolbar the frame gave for full-screen mode; null when none.
  CWnd* GetFullScreenToolbar() const { return m_fullScreenToolbar; }

  // The rectangle a frame opens at without a stored placement.
  static CRect DefaultRect();

 private:
  bool KeepsState() const;
  HWND MenuBar() const;
  void ShowBar(HWND bar, bool show);
  void ShowToolbars(HWND window, unsigned flags, bool remembered);
  CFrameWnd* m_frame = nullptr;
  std::vector<HWND> m_hiddenBars;  // the bars full-screen mode hid
  CWnd* m_fullScreenToolbar = nullptr;  // owned
  void DropFullScreenToolbar();
  WINDOWPLACEMENT m_savedPlacement{};
  int m_fullScreen = 0;
  RECT m_fullScreenRect{};
  DWORD m_savedStyle = 0;
  DWORD m_savedExStyle = 0;
  unsigned m_options = 0;
};
