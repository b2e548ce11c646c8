// Two additions to the command toolbar. A toolbar group command exists only
// as a toolbar button: clicking it anywhere opens a menu of other commands,
// and applying it is refused. The transparent toolbar floats in a frame
// without caption and fades with the distance of the mouse: fully opaque for
// its first 2.5 s, then opaque over its frame and fading out over the 100
// pixels around it. The command frame shows one in full-screen mode.
#pragma once

#include "bitmapqorl/commands/command_toolbar.h"
#include "bitmapqorl/commands/qorl_command.h"
#include "platform/mfc/frame_wnd.h"

class CToolbarGroupCommand : public CQorlCommand {
 public:
  struct CommandInfo {
    CCommandID id;  // all zero, version 1
    CXTString<wchar_t> name;
    CXTString<wchar_t> help;
  };

  CToolbarGroupCommand() = default;
  ~CToolbarGroupCommand() override = default;

  // Every group builds its own menu of sub-commands.
  int OnToolbarMenu(CPoint& point) override = 0;
  // The group's picture, toolbar place, id, name and help.
  virtual void GetCommandInfo(CCommandAccess& access, CommandInfo& info) const = 0;

  // Passive, no shortcut, only a menu button on a toolbar; the id's class
  // is 'SIMP' whatever the group set.
  void OnInitAccess() override;
  CCommandID GetCommandID() const override { return m_info.id; }
  CXTString<wchar_t> GetName() const override { return m_info.name; }
  CommandResult OnApplyCommand() override { return CMD_APPLY_REFUSED; }
  int OnGetHelp(HelpInfo type, CXTString<wchar_t>& text) override;
  const CommandInfo& GetInfo() const { return m_info; }

 protected:
  void UpdateState() override { SetState(CS_ENABLED, 1); }
  // A command menu of the sub-commands the manager knows, tracked at the
  // point over the frame; a pick runs the command. The picked id, 0 for
  // none.
  unsigned int TrackSubCommands(CPoint point, const unsigned int* ids, int count);

 private:
  CommandInfo m_info;
};

// The caption-less frame a floating transparent toolbar sits in: a layered
// window composited at the toolbar's opacity.
class CNoCaptionPaneFrameWnd : public CMiniFrameWnd {
  DECLARE_DYNCREATE(CNoCaptionPaneFrameWnd)
 public:
  CNoCaptionPaneFrameWnd() = default;
  int GetCaptionHeight() const { return m_captionHeight; }
  void SetLayeredAlpha(BYTE alpha);
  BYTE GetLayeredAlpha() const { return m_alpha; }
  void PostNcDestroy() override { delete this; }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  int m_captionHeight = 0;
  BYTE m_alpha = 255;
};

// The fade timer, every 200 ms.
inline constexpr UINT_PTR TRANSPARENT_TOOLBAR_TIMER = 899;
inline constexpr unsigned int TRANSPARENT_FADING = 0x1000;
inline constexpr DWORD TRANSPARENT_NO_SHOW_TIME = 0xFFFFFFFF;

class CTransparentToolbar : public CCustomToolbar {
  DECLARE_DYNCREATE(CTransparentToolbar)
 public:
  CTransparentToolbar();
  ~CTransparentToolbar() override;

  int InitToolbar(CWnd* parent, unsigned int id, int largeIcons);
  // Floats the toolbar at a screen point and shows it without activation;
  // nothing when it floats already.
  void Show(const CPoint& point);
  BOOL CanBeClosed() const { return FALSE; }
  bool IsFloating() const { return m_floatFrame != nullptr; }
  CNoCaptionPaneFrameWnd* GetFloatFrame() const { return m_floatFrame; }
  float GetOpacity() const { return m_opacity; }
  float GetTargetOpacity() const { return m_target; }
  DWORD GetShowTime() const { return m_showTime; }
  unsigned int GetStateFlags() const { return m_state; }

  // The opacity a cursor at a screen point asks of a frame rectangle.
  static float TargetOpacity(const CRect& frame, const CPoint& cursor);

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 protected:
  // Whether the opacity must move: the new target from the cursor, once
  // the first 2.5 s are over.
  int UpdateTransparency();
  void OnFadeTimer();
  void ApplyOpacity(float opacity);

 private:
  unsigned int m_state = 0;
  DWORD m_showTime = TRANSPARENT_NO_SHOW_TIME;
  float m_opacity = 0.0f;
  float m_target = 1.0f;
  CNoCaptionPaneFrameWnd* m_floatFrame = nullptr;
  HWND m_floatFrameWnd = nullptr;
};
