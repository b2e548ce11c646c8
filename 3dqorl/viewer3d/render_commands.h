// The render commands of the 3D viewer: the four render modes, the render
// options layered on a mode, the three lighting steps, and the render-mode
// menu that the menu command (RDMN) and the toolbar group (RDMD) both
// build, with its smoothing submenu and its extras.
#pragma once

#include "3dqorl/viewer3d/command_table_3d.h"
#include "qorltools/framework/default_dialog.h"

class C3DFrameViewer;

// WIRE (1), SLID (2), NMAP (4), MTCM (8).
class C3DRenderModeCommand : public C3DTableCommand {
 public:
  explicit C3DRenderModeCommand(unsigned int id);
  unsigned int GetMode() const { return m_mode; }
  CommandResult OnApplyCommand(C3DScene* scene) override;
  void UpdateState() override;

 private:
  unsigned int m_mode;
};

// FLAO SMOO WIRO ENTX ENVC ENSN ENNM SDWO MRRO VGTO.
class C3DRenderOptionsCommand : public C3DTableCommand {
 public:
  explicit C3DRenderOptionsCommand(unsigned int id);
  CommandResult OnApplyCommand(C3DScene* scene) override;
  void UpdateState() override;

 private:
  unsigned long long m_toggle = 0, m_clear = 0, m_set = 0, m_enable = 0;
};

// BRGM (+1), BRGL (-1), BRGD (0).
class C3DBrightnessCommand : public C3DTableCommand {
 public:
  explicit C3DBrightnessCommand(unsigned int id);
  CommandResult OnApplyCommand(C3DScene* scene) override;

 private:
  int m_step;
};

// Window ids of the smoothing submenu.
enum : unsigned int {
  ID_SMOOTH_LOW = 0xC000,
  ID_SMOOTH_MEDIUM = 0xC001,
  ID_SMOOTH_STRONG = 0xC002,
  ID_SMOOTH_CUSTOM = 0xC003,
  ID_SMOOTH_AREA = 0xC005,
  ID_SMOOTH_EDGE = 0xC006,
  ID_SMOOTH_ANGLE = 0xC007,
  ID_SMOOTH_NONE = 0xC008,
};

// The render-mode menu of the command's frame: for the menu command every
// entry goes into a popup titled by its menu name.
CCommandMenu* Create3DRenderModeMenu(C3DCommand* command);
// Carries out a smoothing entry on the frame's scene; false for another id.
// The custom entry takes the angle given (the dialog's, else the current).
// before is the scene's angle when the entry was chosen (-1: the scene's
// now), as the dialog may have shown its angle on the scene already.
bool Apply3DSmoothingEntry(C3DCommand* command, unsigned int id, int customAngle, int before = -1);
// The scene's smoothing angle in whole degrees, rounded half up.
int Get3DSmoothAngleDegrees(const C3DScene* scene);

// RDMN: the menu command.
class C3DRenderModeMenu : public C3DTableCommand {
 public:
  C3DRenderModeMenu() : C3DTableCommand(FCC("RDMN")) {}
  CCustomMenu* OnPopupMenu(CCustomMenu* menu, unsigned int position) override;
};

// RDMD: the toolbar group.
class C3DRenderModeGroup : public C3DTableCommand {
 public:
  C3DRenderModeGroup() : C3DTableCommand(FCC("RDMD")) {}
  unsigned int GetBitmapID() const override;
  int OnToolbarMenu(CPoint& point) override;
};

// "Smooth Factor": the custom smoothing angle in whole degrees on a slider
// of 0 to 179. The end of a drag applies the angle to the frame's scene at
// once; OK keeps it as the dialog's value.
class CSmoothAngleDialog : public CQorlDialog {
 public:
  static constexpr unsigned int kSlider = 9157;
  static constexpr unsigned int kValueLabel = 52;

  CSmoothAngleDialog(C3DFrameViewer* frame, int angle);
  ~CSmoothAngleDialog() override;
  int GetAngle() const { return m_angle; }

  BOOL OnInitDialog() override;
  void ExchangeData() override;
  int VerifyData(unsigned int id, unsigned int notification) override;

 private:
  C3DFrameViewer* m_frame;
  int m_angle;
  CCustomData m_record;
};
