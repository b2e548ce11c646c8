// The information box and the two-bar progress window that long operations
// show. Each window keeps its own state (created, visible, title, bars,
// status line, whether Cancel was pressed) and tells the display hook what
// changed; the layer that owns the display installs the hook. Without a hook
// the windows show nothing: their state still follows the calls, and Cancel
// is never pressed unless PressCancel says so.
//
// The windows belong to the thread that created them; only that thread
// calls them.
#pragma once

#include "qorltools/runtime/xstring.h"

class CWnd;

enum ProgressWindowEvent : int {
  PROGRESS_WINDOW_CREATED = 1,
  PROGRESS_WINDOW_CHANGED = 2,
  PROGRESS_WINDOW_DESTROYED = 3,
};

class CInfoBox {
 public:
  using DisplayHook = void (*)(CInfoBox& box, ProgressWindowEvent event);

  explicit CInfoBox(bool autoDelete = false) : m_autoDelete(autoDelete) {}
  virtual ~CInfoBox();
  CInfoBox(const CInfoBox&) = delete;
  CInfoBox& operator=(const CInfoBox&) = delete;

  // Creates the box, visible, above parent; false when it exists already.
  bool Create(CWnd* parent);
  bool DestroyWindow();
  void ChangeTitle(const CXTString<wchar_t>& title);
  // 0 hides the box, any other command shows it (8: without activating it).
  void ShowWindow(int command);

  bool IsCreated() const { return m_created; }
  bool IsWindowVisible() const { return m_created && m_visible; }
  const CXTString<wchar_t>& GetTitle() const { return m_title; }
  CWnd* GetParentWnd() const { return m_parent; }
  bool IsAutoDelete() const { return m_autoDelete; }

  // Installs the display of every information box; returns the previous one.
  static DisplayHook SetDisplayHook(DisplayHook hook);

 private:
  void Notify(ProgressWindowEvent event);

  bool m_autoDelete;
  bool m_created = false;
  bool m_visible = false;
  CWnd* m_parent = nullptr;
  CXTString<wchar_t> m_title;
};

class CProgressDlg {
 public:
  using DisplayHook = void (*)(CProgressDlg& dialog, ProgressWindowEvent event);

  // The mode bit that shows the second bar.
  static constexpr unsigned int kSecondBar = 0x4000;

  explicit CProgressDlg(int style = 0) : m_style(style) {}
  virtual ~CProgressDlg();
  CProgressDlg(const CProgressDlg&) = delete;
  CProgressDlg& operator=(const CProgressDlg&) = delete;

  void SetProgressDlgMode(unsigned int mode) { m_mode = mode; }
  unsigned int GetProgressDlgMode() const { return m_mode; }
  bool IsSecondBarShown() const { return (m_mode & kSecondBar) != 0; }

  // Creates the window above parent at x, y (-1: default place); Cancel is
  // released. False when it exists already.
  bool Create(CWnd* parent, int x, int y);
  bool DestroyWindow();
  bool IsCreated() const { return m_created; }

  // The first bar (first true) or the second.
  void SetRange(int minimum, int maximum, bool first);
  void SetPos(int pos, bool first);
  void SetStatus(const CXTString<wchar_t>& text);
  void GetRange(bool first, int& minimum, int& maximum) const;
  int GetPos(bool first) const { return m_bars[first ? 0 : 1].pos; }
  const CXTString<wchar_t>& GetStatus() const { return m_status; }
  int GetStyle() const { return m_style; }

  // Whether the user pressed Cancel; reset clears it after the answer.
  bool CheckCancelButton(bool reset);
  // What the display does when the user presses Cancel.
  void PressCancel() { m_cancelPressed = true; }

  static DisplayHook SetDisplayHook(DisplayHook hook);

 private:
  struct Bar {
    int minimum = 0, maximum = 0, pos = 0;
  };
  void Notify(ProgressWindowEvent event);

  int m_style;
  unsigned int m_mode = 0;
  bool m_created = false;
  bool m_cancelPressed = false;
  CWnd* m_parent = nullptr;
  Bar m_bars[2];
  CXTString<wchar_t> m_status;
};
