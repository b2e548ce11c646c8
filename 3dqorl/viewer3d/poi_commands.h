// The point-of-interest commands of the 3D viewer: creating one by a click
// on the selected object (CTPI), deleting the one selected in the notes
// pane (DLPI), showing or hiding the notes pane (SHNT) and the toolbar
// group of the visiting commands (VIST). Travelling to the next, previous
// or a chosen point of interest (NXPI, PVPI, VWPI) is the camera-visiting
// commands' work.
#pragma once

#include "3dqorl/viewer3d/select_commands.h"

class C3DNotePanel;

// CTPI: a click on the selected object pins a point of interest where the
// ray through the click meets it; a drag navigates as the select tool does.
class C3DCreatePoiCommand : public C3DSelectCommand {
 public:
  C3DCreatePoiCommand();
  CommandResult OnOpenCommand(unsigned int& flags, void* data) override;
  using C3DSelectCommand::OnApplyCommand;
  // Creates the point of interest on the frame's current scene: 4 (nothing
  // created) unless exactly one object is selected and the ray through
  // the last click hits it.
  CommandResult OnApplyCommand() override;
  int OnLButtonUp(unsigned int flags, const CPoint& point) override;
  // The select tool's menu with the command manager's entries (cancel, and
  // validate once a point was picked), at the cursor.
  int OnRButtonUp(unsigned int flags, const CPoint& point) override;
  // That menu, for the caller to destroy and delete; a choice made in it.
  CCommandMenu* CreateRightMenu();
  void DoRightMenuChoice(unsigned int id);
  unsigned int GetOptions() const override { return m_picked ? 6u : 4u; }
  int OnGetHelp(HelpInfo kind, CXTString<wchar_t>& text) override;

  bool IsPicked() const { return m_picked; }
  CPoint GetLastPoint() const { return m_last; }

 private:
  bool m_picked = false;
  CPoint m_last{0, 0};
};

// DLPI: enabled while the notes pane has a selected entry.
class C3DDeletePoiCommand : public C3DTableCommand {
 public:
  C3DDeletePoiCommand() : C3DTableCommand(FCC("DLPI")) {}
  void UpdateState() override;
  CommandResult OnApplyCommand(C3DScene* scene) override;
};

// SHNT: checked while the notes pane is shown.
class C3DShowNotesCommand : public C3DTableCommand {
 public:
  C3DShowNotesCommand() : C3DTableCommand(FCC("SHNT")) {}
  void UpdateState() override;
  CommandResult OnApplyCommand() override;
};

// VIST: a menu of NXPI, PVPI and CTPI.
class C3DVisitGroup : public C3DTableCommand {
 public:
  C3DVisitGroup() : C3DTableCommand(FCC("VIST")) {}
  int OnToolbarMenu(CPoint& point) override;
};

// The notes pane of the frame, null when it has none.
C3DNotePanel* Get3DNotePanel(C3DFrameViewer* frame);
