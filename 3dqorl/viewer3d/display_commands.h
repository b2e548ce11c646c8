// The 3D viewer's display commands: the scenes, objects and materials
// lists shown or hidden, full-screen mode, and the preferences sheet.
#pragma once

#include "3dqorl/viewer3d/file_commands.h"

// Frame flag that remembers whether the scenes list is shown.
inline constexpr unsigned int FRAME3D_THUMBNAILS_SHOWN = 0x10000;

class C3DDisplaySceneCommand : public C3DSimpleCommand {
 public:
  C3DDisplaySceneCommand();
  void UpdateState() override;
  CommandResult OnApplyCommand() override;
};

class C3DShowObjectsCommand : public C3DSimpleCommand {
 public:
  C3DShowObjectsCommand();
  void UpdateState() override;
  CommandResult OnApplyCommand() override;
};

class C3DShowMaterialsCommand : public C3DSimpleCommand {
 public:
  C3DShowMaterialsCommand();
  void UpdateState() override;
  CommandResult OnApplyCommand() override;
};

class C3DFullScreenCommand : public C3DSimpleCommand {
 public:
  C3DFullScreenCommand();
  CommandResult OnApplyCommand() override;
};

class C3DPrefsCommand : public C3DSimpleCommand {
 public:
  C3DPrefsCommand();
  CommandResult OnApplyCommand() override;
};
