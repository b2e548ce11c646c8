// The section-plane commands of the 3D viewer: SCPL places and turns the
// plane with the mouse while the section layer shows it, SHSC switches the
// section display, and the SCGP toolbar group offers both. They work only
// with the OpenGL 3 renderer.
#pragma once

#include <memory>

#include "3dqorl/viewer3d/command_table_3d.h"
#include "3dqorl/viewer3d/section_plane_edit.h"

class C3DCreateSectionPlane : public C3DTableCommand {
 public:
  C3DCreateSectionPlane() : C3DTableCommand(FCC("SCPL")) {}
  void UpdateState() override;
  CommandResult OnOpenCommand(unsigned int& flags, void* data) override;
  CommandResult OnCloseCommand() override;
  CommandResult OnApplyCommand() override { return CMD_OK; }
  int SetCursor(const CPoint& point) override;
  void OnMouseMove(unsigned int flags, const CPoint& point) override;
  int OnMouseWheel(unsigned int flags, short delta, CPoint point) override;
  unsigned int GetOptions() const override { return 6; }
  int OnGetHelp(HelpInfo kind, CXTString<wchar_t>& text) override;
  const C3DSectionPlaneEdit* GetEdit() const { return m_edit.get(); }

 private:
  std::unique_ptr<C3DSectionPlaneEdit> m_edit;
};

class C3DDisplaySection : public C3DTableCommand {
 public:
  C3DDisplaySection() : C3DTableCommand(FCC("SHSC")) {}
  void UpdateState() override;
  CommandResult OnApplyCommand() override;
};

class C3DSectionGroup : public C3DTableCommand {
 public:
  C3DSectionGroup() : C3DTableCommand(FCC("SCGP")) {}
  int OnToolbarMenu(CPoint& point) override;
};
