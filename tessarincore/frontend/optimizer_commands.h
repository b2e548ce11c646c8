// The commands only the optimizer window adds: saving the scene or the
// result under a new name, switching the constraint display and switching
// the tooltips.
#pragma once

#include "3dqorl/viewer3d/command_3d.h"

class COptimizerWnd;
class CTessorSheet;

// Base of the three: the optimizer window that runs the command and its
// settings sheet (null outside an optimizer window).
class C3DTessorCommand : public C3DCommand {
 public:
  COptimizerWnd* GetOptimizerWnd() const;
  CTessorSheet* GetSheet() const;

 protected:
  // The help text for kind 1 only.
  int HelpText(HelpInfo type, unsigned int stringId, CXTString<wchar_t>& text) const;
  CXTString<wchar_t> Name(unsigned int stringId) const;
};

class C3DTessorSaveAs : public C3DTessorCommand {
 public:
  C3DTessorSaveAs();
  void UpdateState() override;
  CXTString<wchar_t> GetName() const override { return Name(9377); }
  CCommandID GetCommandID() const override;
  // With data the optimizer's own scene is written, else a copy.
  CommandResult OnOpenCommand(unsigned int& flags, void* data) override;
  // 0 saved, 11 cancelled, 7 failed (told in the status bar).
  CommandResult OnApplyCommand() override;
  int OnToolbarMenu(CPoint& at) override;
  int OnGetHelp(HelpInfo type, CXTString<wchar_t>& text) override { return HelpText(type, 9376, text); }
  bool KeepsSource() const { return m_keepSource; }

 private:
  bool m_keepSource = false;
};

class C3DTessorShowConstraint : public C3DTessorCommand {
 public:
  C3DTessorShowConstraint();
  void UpdateState() override;
  CXTString<wchar_t> GetName() const override { return Name(3223); }
  CCommandID GetCommandID() const override;
  // The display mode toggles between 1 and 0.
  CommandResult OnApplyCommand() override;
  int OnGetHelp(HelpInfo type, CXTString<wchar_t>& text) override { return HelpText(type, 3222, text); }
};

class C3DNoTooltip : public C3DTessorCommand {
 public:
  C3DNoTooltip();
  void UpdateState() override;
  CXTString<wchar_t> GetName() const override { return Name(3140); }
  CCommandID GetCommandID() const override;
  CommandResult OnApplyCommand() override;
  int OnGetHelp(HelpInfo type, CXTString<wchar_t>& text) override { return HelpText(type, 3139, text); }
};
