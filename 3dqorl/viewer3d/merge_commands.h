// The two merge commands of the 3D viewer: files chosen in the open dialog,
// or every 3D file of a folder and its subfolders, are read and merged into
// the current scene (or, for a folder, into a fresh one), each under a new
// top-level group named after its file.
#pragma once

#include "3dqorl/viewer3d/command_3d.h"
#include "bitmapqorl/commands/command_id.h"

class C3DMerge : public C3DCommand {
 public:
  C3DMerge();
  CXTString<wchar_t> GetName() const override;
  CCommandID GetCommandID() const override;
  int OnGetHelp(HelpInfo type, CXTString<wchar_t>& text) override;
  // 0 when a file was merged, 11 when cancelled or nothing merged, 7
  // without a current scene.
  CommandResult OnApplyCommand() override;

 protected:
  bool m_folder = false;
};

class C3DMergeFolder : public C3DMerge {
 public:
  C3DMergeFolder();
  CXTString<wchar_t> GetName() const override;
  CCommandID GetCommandID() const override;
  int OnGetHelp(HelpInfo type, CXTString<wchar_t>& text) override;
};
