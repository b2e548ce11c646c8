// CCommandStatusBar: the message bar of a command frame. It shows, in
// rotation, the running command's name and shortcut, its hint, key help
// and description (or the frame's idle message) in its command pane, an
// information pane in bold, tooltips for its panes and mouse-over tracking
// of its items. It is abstract: each viewer derives its own bar and lays
// out its panes for help (SetHelpBar) and, optionally, for the mouse-over
// mode (SetOnMouseOverBar).
//
// The bar is the platform status bar control drawn by itself: its panes
// are its own records, the command pane (id 0) stretches over the room the
// others leave.
#pragma once

#include <algorithm>

#include <vector>

#include "bitmapqorl/commands/command_id.h"
#include "platform/mfc/bar_classes.h"
#include "qorltools/framework/shell_pidl.h"
#include "qorltools/framework/file_drop_target.h"
#include "qorltools/framework/custom_tooltip.h"
#include "qorltools/runtime/xarray.h"
#include "qorltools/runtime/xstring.h"

class CCommandFrameWnd;
class CQorlCommand;


enum _STATUSBAR_FLAGS : unsigned int {
  SBF_TWO_LINES = 0x1,
  SBF_DROP_FILES = 0x4,
  SBF_TOOLTIPS = 0x8,
  SBF_MOUSE_SEEN = 0x100,
  SBF_MODE_LOCKED = 0x200,
  SBF_HELP_BAR = 0x100000,
  SBF_MOUSE_OVER_BAR = 0x200000,
  SBF_MODES = 0xF00000,
};

// Pane styles: the platform's, and the bar's own drawing.
inline constexpr unsigned int SBPS_OWNERDRAW = 0x1000;

inline constexpr unsigned int STATUSBAR_COMMAND_PANE = 0;
inline constexpr unsigned int STATUSBAR_INFO_PANE = 59216;
inline constexpr DWORD STATUSBAR_STYLE = 0x50008200;
inline constexpr unsigned int STATUSBAR_ID = 59393;
// The help rotation, every 500 ms; mouse-over tracking, every 200 ms.
inline constexpr UINT_PTR STATUSBAR_HELP_TIMER = 586;
inline constexpr UINT STATUSBAR_HELP_PERIOD = 500;
inline constexpr UINT_PTR STATUSBAR_MOUSE_TIMER = 478;
inline constexpr UINT STATUSBAR_MOUSE_PERIOD = 200;
inline constexpr int STATUSBAR_HOLD_TICKS = 10;

class CCommandStatusBar;

// The file drop target of a command status bar with SBF_DROP_FILES: files
// dragged over one of its items are offered to the bar for that item.
class CCommandStatusBarDropTarget : public CFileDropTarget {
 public:
  explicit CCommandStatusBarDropTarget(CCommandStatusBar* bar) : m_bar(bar) {}
  // Entering shows the bar's mouse-over layout, leaving its help layout.
  DROPEFFECT OnDragEnter(CWnd* window, COleDataObject* data, DWORD keyState, CPoint point) override;
  void OnDragLeave(CWnd* window) override;
  int DropFiles(CWnd* window, CShellPathArray& paths, DROPEFFECT& effect, CPoint& point) override;
  BOOL CanDrop(CWnd* window, unsigned int dropTypes, DROPEFFECT& effect, CPoint& point) override;

 private:
  CCommandStatusBar* m_bar;
};

class CCommandStatusBar : public CStatusBarCtrl {
  friend class CCommandStatusBarDropTarget;

 public:
  enum LockStateMode : int { LSM_KEEP = 0, LSM_LOCK = 1, LSM_UNLOCK = 2 };

  explicit CCommandStatusBar(unsigned int flags);
  ~CCommandStatusBar() override;

  bool Init(CCommandFrameWnd* frame);

  // --- panes ---
  // One pane per id, the command pane stretched.
  void SetIndicators(const unsigned int* ids, int count);
  void SetPaneInfo(int index, unsigned int id, unsigned int style, int width);
  int CommandToIndex(unsigned int id) const;
  int GetPaneCount() const { return int(m_panes.size()); }
  unsigned int GetPaneStyle(int index) const;
  int GetPaneWidth(int index) const;
  CXTString<wchar_t> GetPaneText(int index) const;
  void SetPaneText(int index, const CXTString<wchar_t>& text);
  CRect GetPaneRect(int index) const;

  // --- help ---
  // A non-empty text goes to the command pane; hold keeps it for 10 ticks.
  void SetHelp(const CXTString<wchar_t>& text, int hold);
  // Ends what the command pane holds (a failure's message once the work
  // succeeded): the pane is emptied and the help shown afresh.
  void ClearHelp();
  void SetIdleHelp(const CXTString<wchar_t>& text) { m_idleHelp = text; }
  const CXTString<wchar_t>& GetIdleHelp() const { return m_idleHelp; }
  // The information pane, drawn in bold, sized to its text; hidden when
  // empty.
  void SetInfo(const CXTString<wchar_t>& text);
  // One step of the help rotation, for the command (the current one when
  // null).
  void UpdateHelp(CQorlCommand* command);
  void UpdateHelp(HelpInfo kind);
  void LockCommandText();
  void UnlockCommandText();
  int IsCommandTextLock() const { return m_lockCount > 0 ? 1 : 0; }

  void SetFlag(_STATUSBAR_FLAGS flag, bool on) { m_flags = on ? (m_flags | flag) : (m_flags & ~unsigned(flag)); }
  bool IsFlagSet(_STATUSBAR_FLAGS flag) const { return (m_flags & flag) == unsigned(flag); }
  unsigned int GetFlags() const { return m_flags; }
  void LockTwoStateMode(bool lock) { SetFlag(SBF_MODE_LOCKED, lock); }
  bool TwoStateSwitch(int mode, LockStateMode lock);
  int VCenter(unsigned int height) const;

  int GetLineHeight() const { return m_lineHeight; }
  int GetTickCount() const { return m_tickCount; }
  int GetHoldTicks() const { return m_holdTicks; }
  int GetPhase() const { return m_phase; }
  int GetMouseOverItem() const { return m_mouseOverItem; }
  CCommandFrameWnd* GetFrame() const { return m_frame; }
  CCustomToolTip& GetToolTip() { return m_tooltip; }
  CSize CalcFixedLayout(BOOL stretch, BOOL horizontal);

  // --- what derived bars supply ---
  virtual void SetHelpBar() = 0;
  virtual void SetOnMouseOverBar() {}
  virtual bool OnInit(CCommandFrameWnd*) { return true; }
  // Its lines, or the height the help texts shown need at the bar's width
  // when they wrap onto more lines.
  virtual int GetStatusBarHeight() const { return std::max(m_lineHeight, m_textHeight); }
  virtual bool GetTooltipText(unsigned int, CXTString<wchar_t>&, CXTString<wchar_t>&) { return false; }
  virtual int GetSubItemID(int item, const CPoint&) { return item; }
  virtual void OnMouseOverItemChanged(int, bool) {}
  virtual bool OnFirstTimeMouseOver(bool) const { return true; }
  virtual bool OnItemClick(int, const CPoint&) { return false; }
  // Files dropped on an item (SBF_DROP_FILES); true when the bar took them.
  virtual bool OnDropFiles(int, CShellPathArray&, unsigned long&, CPoint&) { return false; }
  // Whether files may be dropped on an item, with the effect to show.
  virtual bool CanDropFiles(int, unsigned long&, CPoint&) { return false; }
  CCommandStatusBarDropTarget* GetDropTarget() const { return m_dropTarget; }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 protected:
  bool CreateStatusBar(CCommandFrameWnd* frame, unsigned long style, unsigned int id);
  bool UpdateOnMouseOverItem(const CPoint& point, bool fromDrag);
  virtual void OnDrawPane(CDC* dc, int index, const CRect& rect);
  // Places the bar along the bottom of its parent's client area.
  void PlaceInParent();

 private:
  CCommandStatusBarDropTarget* m_dropTarget = nullptr;
  struct Pane {
    unsigned int id = 0;
    unsigned int style = SBPS_NORMAL;
    int width = 0;
    CXTString<wchar_t> text;
  };
  void Paint();
  void ShowCommandText(const CXTString<wchar_t>& text);
  // In two-line mode a help text that wraps onto more lines than the bar
  // shows makes the bar taller (until its width changes), so that no line
  // is cut.
  void FitCommandText();
  bool FrameIsActive() const;
  LRESULT OnSetText(const wchar_t* text);
  void OnHelpTimer();

  unsigned int m_flags;
  CCustomToolTip m_tooltip;
  CXTString<wchar_t> m_idleHelp;
  bool m_mouseDown = false;
  int m_mouseOverItem = -1;
  int m_lineHeight = 0;
  int m_textHeight = 0;      // the tallest help text shown at the measured width
  int m_measuredWidth = -1;  // the bar's width when it was measured
  int m_phase = 0;
  int m_tickCount = 0;
  int m_lockCount = 0;
  int m_holdTicks = 0;
  CCommandFrameWnd* m_frame = nullptr;
  std::vector<Pane> m_panes;
};
