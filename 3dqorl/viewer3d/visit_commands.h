// The camera and point-of-interest visiting commands of the 3D viewer: next
// and previous camera or point of interest with a short animated
// transition, the popups listing them, a camera made from the current point
// of view, and the perspective / orthographic switch.
#pragma once

#include "3dqorl/viewer3d/command_table_3d.h"
#include "qorltools/runtime/hash_map.h"

// NXCM, PVCM (cameras), NXPI, PVPI (points of interest).
class C3DNextCameraCommand : public C3DTableCommand {
 public:
  explicit C3DNextCameraCommand(unsigned int id);
  CommandResult OnOpenCommand(unsigned int& flags, void* data) override;
  CommandResult OnApplyCommand(C3DScene* scene) override;
  void OnTimer(unsigned int id) override;
  void UpdateState() override;
  float GetProgress() const { return m_progress; }

 private:
  unsigned int m_kind;
  int m_step;
  unsigned long long m_target = ~0ull;
  unsigned long long m_moving = ~0ull;
  float m_progress = 1.0f;
};

// VWCM (cameras), VWPI (points of interest).
class C3DViewCameraCommand : public C3DTableCommand {
 public:
  explicit C3DViewCameraCommand(unsigned int id);
  CommandResult OnApplyCommand(C3DScene* scene) override;
  CCustomMenu* OnPopupMenu(CCustomMenu* menu, unsigned int position) override;
  int OnToolbarMenu(CPoint& point) override;
  unsigned int GetPopupCmdState(unsigned int id) override;
  int DoPopupCmd(unsigned int id) override;
  // Fills the menu with the family's nodes and commands.
  void BuildNodeMenu(CCustomMenu* entries, CCommandMenu* built);

 private:
  unsigned int NextId() const { return m_kind == OBJECT_KIND_POI_VALUE ? FCC("NXPI") : FCC("NXCM"); }
  static constexpr unsigned int OBJECT_KIND_POI_VALUE = 0x1000000;
  unsigned int m_kind;
  CHashMap<unsigned int, unsigned int, unsigned long long> m_nodes{17};
};

// CTCM.
class C3DCreateCameraCommand : public C3DTableCommand {
 public:
  C3DCreateCameraCommand() : C3DTableCommand(FCC("CTCM")) {}
  CommandResult OnApplyCommand(C3DScene* scene) override;
};

// CPJM.
class C3DChangeProjectionModeCommand : public C3DTableCommand {
 public:
  C3DChangeProjectionModeCommand() : C3DTableCommand(FCC("CPJM")) {}
  CommandResult OnApplyCommand(C3DScene* scene) override;
};
