// The button that replaces the split buttons of the dialogs: a push button
// with an arrow part. A click on the face is a plain click; a press on the
// arrow part sends the parent WM_COMMAND with notification code 99, which
// the dialog layer turns into DialogChange (id, 1, 99).
#pragma once

#include "platform/mfc/control_classes.h"

// The notification code of a press on the arrow part.
inline constexpr WORD kArrowButtonNotification = 99;

class CCustomArrowButton : public CMFCMenuButton {
  DECLARE_DYNAMIC(CCustomArrowButton)
 public:
  CCustomArrowButton();
  ~CCustomArrowButton() override;

  // Replaces the menu: reports the arrow to the parent.
  void OnShowMenu() override;
  // Subclasses an existing button window with a new arrow button that is
  // freed with its window; false when the window has an object already.
  static bool SubclassSplitButton(HWND button);

  BOOL IsInMousePress() const { return m_inMousePress; }

 protected:
  void OnLButtonDown(UINT flags, CPoint point);
  void OnLButtonDblClk(UINT flags, CPoint point) { OnLButtonDown(flags, point); }
  void OnPaint();
  void PostNcDestroy() override;
  DECLARE_MESSAGE_MAP()

 private:
  BOOL m_inMousePress = FALSE;
  UINT m_pressFlags = 0;
  CPoint m_pressPoint{0, 0};
  bool m_handlingArrow = false;
  bool m_autoDelete = false;
};
