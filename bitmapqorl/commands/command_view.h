// CCommandView: the drawing surface of a command frame. It hands its mouse
// input, painting and background erasing to the frame's command manager,
// which passes them to the running command, and shows the command's
// right-button menu after a still right click.
#pragma once

#include "bitmapqorl/commands/command_id.h"
#include "platform/mfc/frame_wnd.h"
#include "qorltools/runtime/xstring.h"

class CCommandFrameWnd;
class CCommandMgr;
class CQorlCommand;
class rgbBitmap;

class CCommandView : public CScrollView {
  DECLARE_DYNCREATE(CCommandView)
 public:
  CCommandView() = default;
  ~CCommandView() override;

  void SetFrame(CCommandFrameWnd* frame) { m_frame = frame; }
  CCommandFrameWnd* GetFrame() const { return m_frame; }
  void SetBackgroundColor(COLORREF color) { m_background = color; }
  COLORREF GetBackgroundColor() const { return m_background; }

  // The view's content drawn by the running command into a new 24-bit
  // bitmap of that size (the background is not erased first); the caller
  // owns it. Null when the size is empty or no bitmap could be made.
  rgbBitmap* DrawInBitmap(const CSize& size);

  // Help texts of the view for a command; false when it has none.
  virtual bool GetCommandHelp(const CQorlCommand*, HelpInfo, CXTString<wchar_t>&) const { return false; }

  void OnDraw(CDC* dc) override;
  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 protected:
  // A command that runs only for a while (as long as a key is held): with a
  // command it runs without being remembered as the last command; with
  // null the running one is closed.
  void SetVolatileCommand(CQorlCommand* command);
  int IsVolatileCommandRunning() const { return m_volatileRunning; }

  BOOL OnEraseBkgnd(CDC* dc);
  // The menu of a still right click; nothing when the command adds no entry.
  void ShowRightMenu(const CPoint& point);

 private:
  CCommandMgr* Manager() const;

  CCommandFrameWnd* m_frame = nullptr;
  COLORREF m_background = 0x808080;
  int m_volatileRunning = 0;
};
