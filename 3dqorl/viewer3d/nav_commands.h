// The navigation commands of the 3D viewer: single camera steps bound to
// keys (moves, orbit turns, zooms), fitting the scene or the selection in
// the view, the six axis-aligned points of view, the choice of what opening
// a scene does, and C3DViewerControl, the base of the interactive tools that
// turn mouse drags, the wheel and clicks into camera motions around an
// on-screen trackball ring.
#pragma once

#include "3dqorl/render/camera_manager.h"
#include "3dqorl/scene/scene.h"
#include "3dqorl/viewer3d/command_table_3d.h"

class GlViewSettings;

// Hands a settings copy to the view with mask 0x10001 (take the camera,
// refresh).
void Apply3DCameraStep(C3DView* view, GlViewSettings& settings);

// Move (MOVL MOVR MOVU MOVB), orbit-turn (ROTL ROTR ROTU ROTB) and zoom
// (ZOOI ZOOO) steps, and the two fits (RSZO, ZOSL).
class C3DCameraStepCommand : public C3DTableCommand {
 public:
  explicit C3DCameraStepCommand(unsigned int id) : C3DTableCommand(id) {}
  CommandResult OnApplyCommand(C3DScene* scene) override;
};

// The six points of view (VFRO VBAC VLEF VRIG VTOP VBOT); checked while the
// view looks from the command's direction.
class C3DViewCommand : public C3DTableCommand {
 public:
  explicit C3DViewCommand(unsigned int id);
  C3DCameraManager::_RVIEW_FLAG GetDirection() const { return m_direction; }
  CommandResult OnApplyCommand(C3DScene* scene) override;
  void UpdateState() override;

 private:
  C3DCameraManager::_RVIEW_FLAG m_direction;
};

// "&On Opening" (OPNV): a popup of two frame settings, fit the scene on
// opening (4096) and use the scene's first camera or point of interest
// (8192); applying it toggles the first.
class C3DOpeningViewPrefsCommand : public C3DTableCommand {
 public:
  C3DOpeningViewPrefsCommand() : C3DTableCommand(FCC("OPNV")) {}
  CommandResult OnApplyCommand(C3DScene* scene) override;
  CCustomMenu* OnPopupMenu(CCustomMenu* menu, unsigned int position) override;
  unsigned int GetPopupCmdState(unsigned int id) override;
  int DoPopupCmd(unsigned int id) override;
  unsigned int GetPopupId(int item) const { return m_popupIds[item]; }

 private:
  unsigned int SettingOf(unsigned int id) const;
  unsigned int m_popupIds[2] = {0, 0};
};

// The base of the interactive select-and-navigate tools.
class C3DViewerControl : public C3DTableCommand {
 public:
  // Tools, modes and zones of the navigation state word.
  enum : unsigned int {
    TOOL_FREE = 1,
    TOOL_ORBIT = 2,
    MODE_ORBIT = 0x100,
    MODE_FREE = 0x200,
    ZONE_HORIZONTAL = 0x1000,
    ZONE_VERTICAL = 0x2000,
    ZONE_INSIDE = 0x3000,
    ZONE_OUTSIDE = 0x4000,
    ZONE_ALL = 0x7000,
  };
  // Ring geometry in client pixels.
  static constexpr int kRingRadius = 125;
  static constexpr int kRingInner = 117, kRingOuter = 133, kHandleHalf = 8;
  static constexpr int kRingMinHalfSize = 142;
  // Cursor resources.
  enum : unsigned int {
    CURSOR_WHEEL = 9055,
    CURSOR_PAN = 9139,
    CURSOR_ORBIT = 9146,
    CURSOR_HORIZONTAL = 9147,
    CURSOR_FREE = 9149,
    CURSOR_VERTICAL = 9150,
    CURSOR_ROLL = 9152,
    CURSOR_SYSTEM_ARROW = 1,
    CURSOR_SYSTEM_CROSS = 2,
  };

  explicit C3DViewerControl(unsigned int id) : C3DTableCommand(id) {}

  void SetNavigationTool(unsigned int tool, unsigned int orbitAxis);
  void SetNavigationMode(unsigned int mode);
  unsigned int GetNavigationTool() const { return m_state & 0xFF; }
  unsigned int GetNavigationMode() const { return m_state & 0xF00; }
  unsigned int GetNavigationZone() const { return m_state & 0xF000; }
  void SetNavigationZone(unsigned int zone) { m_state = (m_state & ~0xF000u) | (zone & 0xF000u); }
  void SetTransient(bool on) { m_transient = on; }
  bool IsTransient() const { return m_transient; }
  void SetCrossCursor(bool on) { m_crossCursor = on; }
  bool IsOverlayPending() const { return m_overlayPending; }

  void UpdateNavigationZone(CPoint point, bool keepMode);
  void DrawNavigationOverlay(C3DView* view);
  void UpdateCursor();
  // The cursor UpdateCursor chose last.
  unsigned int GetCursorId() const { return m_cursorId; }
  void RotateFreeByDrag(CPoint point);
  void RotateOrbitByDrag(CPoint point);
  void PanByDrag(CPoint point);
  void ZoomAtPoint(CPoint point, short delta);
  // Selects what lies under the point (Ctrl toggles); whether a node was
  // hit.
  bool PickNodeAt(CPoint point, C3DNodeArray& nodes);
  // Puts the eye at twice the selection's diagonal from its centre; false
  // when the selection has no extent.
  bool FrameSelection();

  int OnMouseWheel(unsigned int flags, short delta, CPoint point) override;
  int OnLButtonUp(unsigned int flags, const CPoint& point) override;
  int OnLButtonDblClk(unsigned int flags, const CPoint& point) override;

  // Whether the ring fits a client area of that size.
  static bool RingFits(int width, int height);

 protected:
  CPoint PreviousPoint() const;
  bool ClientSize(int& width, int& height) const;
  bool m_resetOrbitAxis = false;

 private:
  unsigned int m_state = MODE_ORBIT;
  bool m_transient = false;
  bool m_crossCursor = false;
  bool m_overlayPending = false;
  unsigned long long m_lastWheel = 0;
  unsigned int m_cursorId = 0;
};
