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
  virtual ~CWindowPos() = default;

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
  // Shows or hides the frame's bars; the window layer has no toolbars, so
  // only the frame's layout is recalculated (unless TOOLBARS_NO_LAYOUT).
  void ShowToolbars(unsigned flags);
  // The frame's maximised position and, in full-screen mode, its maximum
  // sizes; in full-screen mode nothing moves or resizes the frame.
  void OnGetMinMaxInfo(MINMAXINFO* info) const;
  void OnWindowPosChanging(WINDOWPOS* pos) const;
  const RECT& GetFullScreenRect() const { return m_fullScreenRect; }

  // The rectangle a frame opens at without a stored placement.
  static CRect DefaultRect();

 private:
  bool KeepsState() const;
  CFrameWnd* m_frame = nullptr;
  WINDOWPLACEMENT m_savedPlacement{};
  int m_fullScreen = 0;
  RECT m_fullScreenRect{};
  DWORD m_savedStyle = 0;
  DWORD m_savedExStyle = 0;
  unsigned m_options = 0;
};
