// A titled separator: the window text with a horizontal line on each side,
// and optionally a toggle button at the right end that reports clicks to
// the parent as WM_COMMAND. The dialog layer turns every group box of its
// dialogs into one.
#pragma once

#include "platform/mfc/control_classes.h"
#include "qorltools/runtime/geometry_values.h"

// Separator flags.
enum : unsigned {
  SEPARATOR_HAS_BUTTON = 0x1,
  SEPARATOR_BUTTON_ON = 0x2,
  SEPARATOR_FOLLOWING = 0x1000,
  SEPARATOR_HOT = 0x2000,
};

class CSeparatorCtrl : public CButton {
  DECLARE_DYNCREATE(CSeparatorCtrl)
 public:
  CSeparatorCtrl();
  explicit CSeparatorCtrl(bool autoDelete);
  ~CSeparatorCtrl() override;

  // Makes an existing window a separator that is freed with its window;
  // when an object owns the window already, whether it is a separator.
  static int SubclassStatic(HWND hwnd);
  void SetFlag(unsigned flag, bool set);
  bool IsFlagSet(unsigned flags) const { return (m_flags & flags) == flags; }
  // The toggle button's rectangle at the last drawing (empty before).
  RECT GetButtonRect() const { return m_buttonRect; }
  // How many separators exist, and whether the shared pictures are loaded.
  static int InstanceCount();
  static bool PicturesLoaded();

  void DrawItem(DRAWITEMSTRUCT* item) override;
  void PreSubclassWindow() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  static constexpr UINT_PTR kFollowTimer = 80;

 protected:
  int OnCreate(CREATESTRUCTW* cs);
  BOOL OnEraseBkgnd(CDC*) { return TRUE; }
  void OnMouseMove(UINT flags, CPoint point);
  void OnLButtonDown(UINT flags, CPoint point);
  void OnLButtonDblClk(UINT flags, CPoint point) { OnLButtonDown(flags, point); }
  void OnTimer(UINT_PTR id);
  void PostNcDestroy() override;
  DECLARE_MESSAGE_MAP()

 private:
  void StartFollowing();
  void StopFollowing();

  CXSize m_lastTextSize;
  RECT m_buttonRect{0, 0, 0, 0};
  bool m_autoDelete = false;
  unsigned m_flags = 0;
};
