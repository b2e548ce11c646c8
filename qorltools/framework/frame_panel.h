// A panel frame: a child frame that shows one content window (child id
// 0xE900) below a name strip, a 25-pixel bar with the panel's name at the
// left and a row of small bitmap buttons at the right (by default one that
// closes the panel). Derived panels supply the content window and the
// buttons through six virtual operations.
#pragma once

#include "platform/mfc/dc.h"
#include "platform/mfc/frame_wnd.h"
#include "qorltools/framework/custom_tooltip.h"
#include "qorltools/runtime/hash_map.h"
#include "qorltools/runtime/xstring.h"

class CFramePanel;

// State bits of the strip's buttons.
enum NamedWindowButtonState : int {
  NAMEDWINDOW_PRESSED = 2,  // drawn sunken
  NAMEDWINDOW_HOT = 0x1000,  // drawn raised
};
inline constexpr int NAMEDWINDOW_NO_BUTTON = -2;
inline constexpr UINT NAMEDWINDOW_ID = 0xE81F;
inline constexpr int NAMEDWINDOW_HEIGHT = 25;

// What LoadButtonBitmap answers.
inline constexpr unsigned PANELBUTTON_NONE = 0;
inline constexpr unsigned PANELBUTTON_ALPHA = 1;        // 32 bits with per-pixel alpha
inline constexpr unsigned PANELBUTTON_TRANSPARENT = 2;  // the key colour left out

// The name strip.
class CNamedWindow : public CWnd {
  DECLARE_DYNAMIC(CNamedWindow)
 public:
  CNamedWindow() : m_buttonRects(23), m_buttonStates(23) {}
  BOOL Create(CFramePanel* owner, int width);
  // The rectangle of button b (empty for a button without a bitmap).
  CRect GetButtonRect(int button);
  // The button under a client point, -1 for none.
  int ButtonAt(CPoint point);
  void ForgetLayout() { m_buttonRects.Clear(); }
  int GetButtonState(int button) const;
  void SetButtonState(int button, int state) { m_buttonStates.Insert(button, state); }
  int GetMouseState() const { return m_mouseState; }
  int GetHotButton() const { return m_hotButton; }
  CCustomToolTip& GetToolTip() { return m_tooltip; }
  void InvalidateButton(int button);

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void Paint();
  void LayOutButtons();
  void Press(int button);

  CCustomToolTip m_tooltip;
  void* m_theme = nullptr;  // no visual-style themes here
  int m_mouseState = 0;
  int m_hotButton = NAMEDWINDOW_NO_BUTTON;
  CFramePanel* m_owner = nullptr;
  CHashMap<int, int, RECT> m_buttonRects;
  CHashMap<int, int, int> m_buttonStates;
};

class CFramePanel : public CFrameWnd {
  DECLARE_DYNCREATE(CFramePanel)
 public:
  CFramePanel() = default;
  ~CFramePanel() override;

  virtual int GetButtonNbr() { return 1; }
  // A button of the strip was pushed (-1: a double click beside the buttons).
  virtual void OnPushButton(int /*button*/) {}
  // Loads the button's picture into bitmap; PANELBUTTON_NONE for no button.
  virtual unsigned LoadButtonBitmap(int button, CBitmap*& bitmap);
  virtual CXTString<wchar_t> LoadButtonText(int button);
  // Makes the content window (child id) and says whether the panel owns it;
  // 0 fails the panel's creation.
  virtual int InitControl(int /*id*/, int& /*ownsContent*/) { return 1; }
  virtual void OnDraw(CDC*) {}

  CWnd* GetControl() const { return m_content; }
  void SetControl(CWnd* content) { m_content = content; }
  int GetNameWndHeight() const;
  void SetName(const CXTString<wchar_t>& name);
  void SetButtonState(int button, int bits, bool set);
  void InvalidateButton(int button);
  void AddToolbar(CWnd* toolbar, int);
  void RemoveToolbar(CWnd* toolbar);
  // Lays the strip out again; 0 without a strip or while hidden.
  int UpdateWindowsPosition();
  CNamedWindow& GetNameWnd() { return m_nameWnd; }
  int GetLastButtonsLeft() const { return m_lastButtonsLeft; }

  void RecalcLayout(BOOL notify = TRUE) override;
  BOOL PreCreateWindow(CREATESTRUCTW& cs) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  CNamedWindow m_nameWnd;
  CWnd* m_content = nullptr;
  int m_ownsContent = 1;
  int m_lastButtonsLeft = 0;
};
