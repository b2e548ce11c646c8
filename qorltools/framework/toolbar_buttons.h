// The buttons of a toolbar that hold a window of their own over their
// place: a combo box, an edit box. The toolbar control keeps a place of the
// button's width under the id; the window follows that place whenever the
// toolbar lays its buttons out (OnMove), and its notifications go to the
// toolbar's owner as the toolbar's own commands do.
#pragma once

#include "platform/mfc/control_classes.h"
#include "platform/mfc/object.h"
#include "platform/mfc/wnd.h"

class CMFCToolBar;

class CMFCToolBarButton : public CObject {
  DECLARE_DYNCREATE(CMFCToolBarButton)
 public:
  CMFCToolBarButton() = default;
  CMFCToolBarButton(UINT id, int image) : m_nID(id), m_iImage(image) {}
  ~CMFCToolBarButton() override = default;

  // Makes the button's window on the toolbar; true for a button without one.
  virtual bool CreateOn(CMFCToolBar& /*toolbar*/) { return true; }
  // The place (m_rect) changed: the window follows.
  virtual void OnMove() {}
  // The button's window, null for a plain button.
  virtual CWnd* GetHwnd() { return nullptr; }
  // The place, in the toolbar's client coordinates.
  void SetRect(const CRect& rect) { m_rect = rect; }
  const CRect& Rect() const { return m_rect; }

  UINT m_nID = 0;
  int m_iImage = -1;

 protected:
  CRect m_rect;
};

class CMFCToolBarComboBoxButton : public CMFCToolBarButton {
  DECLARE_DYNCREATE(CMFCToolBarComboBoxButton)
 public:
  CMFCToolBarComboBoxButton() = default;
  CMFCToolBarComboBoxButton(UINT id, int image, DWORD style = CBS_DROPDOWNLIST, int width = 0)
      : CMFCToolBarButton(id, image), m_style(style), m_width(width) {}
  ~CMFCToolBarComboBoxButton() override;
  bool CreateOn(CMFCToolBar& toolbar) override;
  void OnMove() override;
  CWnd* GetHwnd() override { return &m_combo; }
  CComboBox* GetComboBox() { return &m_combo; }
  // Combo boxes are centred in the height of their place (all of them).
  static void SetCenterVert(bool on) { s_centerVert = on; }
  static bool IsCenterVert() { return s_centerVert; }

 private:
  static inline bool s_centerVert = false;
  CComboBox m_combo;
  DWORD m_style = CBS_DROPDOWNLIST;
  int m_width = 0;
};

class CMFCToolBarEditBoxButton : public CMFCToolBarButton {
  DECLARE_DYNCREATE(CMFCToolBarEditBoxButton)
 public:
  CMFCToolBarEditBoxButton() = default;
  CMFCToolBarEditBoxButton(UINT id, int image, DWORD style = ES_AUTOHSCROLL, int width = 0)
      : CMFCToolBarButton(id, image), m_style(style), m_width(width) {}
  ~CMFCToolBarEditBoxButton() override;
  bool CreateOn(CMFCToolBar& toolbar) override;
  void OnMove() override;
  CWnd* GetHwnd() override { return &m_edit; }
  CEdit* GetEditBox() { return &m_edit; }

 private:
  CEdit m_edit;
  DWORD m_style = ES_AUTOHSCROLL;
  int m_width = 0;
};
