// The 3D viewer's file and help commands: close the viewer, open scene
// files, save the current scene in a 3D format, and the two standard help
// requests.
#pragma once

#include "3dqorl/viewer3d/command_3d.h"
#include "bitmapqorl/commands/command_id.h"

// The base of these commands: a 'SIMP' command of the viewer in a category
// with its name and help texts.
class C3DSimpleCommand : public C3DCommand {
 public:
  C3DSimpleCommand(unsigned int category, unsigned int id, unsigned int nameId, unsigned int helpId);
  CXTString<wchar_t> GetName() const override;
  CCommandID GetCommandID() const override;
  int OnGetHelp(HelpInfo type, CXTString<wchar_t>& text) override;

 protected:
  // The command's places: a menu, and a toolbar when toolbarKind is set.
  void SetPlaces(unsigned int menuKind, int menuPosition, unsigned int toolbarKind = 0, int toolbarPosition = 0);

  unsigned int m_category;
  unsigned int m_id;
  unsigned int m_nameId;
  unsigned int m_helpId;
};

class C3DCloseViewer : public C3DSimpleCommand {
 public:
  C3DCloseViewer();
  // A host frame renames and rebinds the command; key 0 removes the
  // shortcut.
  void SetNameAndKey(unsigned int nameId, unsigned int key, unsigned int modifiers);
  CommandResult OnApplyCommand() override;
};

class C3DOpen : public C3DSimpleCommand {
 public:
  C3DOpen();
  // The parameter is the open mode word; bit 1 asks for a single file.
  CommandResult OnOpenCommand(unsigned int& flags, void* data) override;
  // 0 when a file opened, 11 when none, or the frame's answer about
  // leaving the current document.
  CommandResult OnApplyCommand() override;
  unsigned int GetOpenMode() const { return m_mode; }

 private:
  unsigned int m_mode = 0;
};

class C3DSaveAs : public C3DSimpleCommand {
 public:
  C3DSaveAs();
  CommandResult OnApplyCommand(C3DScene* scene) override;
  // The button's menu: this command, 'MAXL', a separator, then saving as
  // an image ('SAVB', else 'SVB2'); commands not registered are left out.
  // The chosen one runs.
  int OnToolbarMenu(CPoint& point) override;
};

class C3DHelp : public C3DSimpleCommand {
 public:
  C3DHelp();
  CommandResult OnApplyCommand() override;
};

class C3DHelpOn : public C3DSimpleCommand {
 public:
  C3DHelpOn();
  CommandResult OnApplyCommand() override;
};
