// The selection commands of the 3D viewer: select all, invert, deselect
// all (remembering what it deselected), reselect, extend to children,
// parents or instances, the default select-and-navigate tool and the
// face-selection rubber band.
#pragma once

#include "3dqorl/viewer3d/nav_commands.h"
#include "qorltools/runtime/geometry_values.h"
#include "qorltools/runtime/xarray.h"

// The opening parameter of SLAL, SLIN and SLNN: the nodes to work on (the
// whole scene when null or empty), and for SLNN a quiet flag (no change
// notification, the reselect memory kept).
struct C3DSelectParameter {
  C3DNodeArray* nodes = nullptr;
  unsigned long long quiet = 0;
};

// SLAL, SLIN, SLNN, SLRE, SLIS, SLPR, SLCH.
class C3DSelectionCommand : public C3DTableCommand {
 public:
  explicit C3DSelectionCommand(unsigned int id) : C3DTableCommand(id) {}
  CommandResult OnOpenCommand(unsigned int& flags, void* data) override;
  CommandResult OnApplyCommand(C3DScene* scene) override;
  void UpdateState() override;
  // SLNN: the ids its last non-quiet run deselected.
  const CXArray<unsigned long long>& GetLastDeselection() const { return m_lastDeselected; }

 private:
  void Notify(bool changing) const;
  C3DSelectParameter* m_parameter = nullptr;
  CXArray<unsigned long long> m_lastDeselected;
};

// SELC: the default tool.
class C3DSelectCommand : public C3DViewerControl {
 public:
  static constexpr unsigned int kFocusTimer = 152;
  explicit C3DSelectCommand(unsigned int id = FCC("SELC"));
  CommandResult OnOpenCommand(unsigned int& flags, void* data) override;
  CommandResult OnCloseCommand() override;
  void OnGetFocus(int reason, CQorlCommand* other, CommandResult result) override;
  void OnLooseFocus(int reason, CQorlCommand* other) override;
  int SetCursor(const CPoint& point) override;
  void OnMouseMove(unsigned int flags, const CPoint& point) override;
  int OnLButtonDown(unsigned int flags, const CPoint& point) override;
  int OnLButtonUp(unsigned int flags, const CPoint& point) override;
  void OnDraw(CDC* dc) override;
  void OnTimer(unsigned int id) override;
  int OnRButtonUp(unsigned int flags, const CPoint& point) override;
  // The tool menu at the point (screen coordinates).
  int OnToolbarMenu(CPoint& point) override;
  int OnGetHelp(HelpInfo kind, CXTString<wchar_t>& text) override;

  // Window ids of the tool menu.
  enum : unsigned int {
    ID_FREE_ROTATION = 48000,
    ID_DEFAULT_CHOICE = 48001,
    ID_ORBITAL_ROTATION = 48002,
    ID_AXIS_Y = 48003,
    ID_AXIS_Z = 48004,
  };
  // The tool menu as it would show now; the caller deletes it.
  CCommandMenu* CreateToolMenu();
  // Carries out a choice of the tool menu (a window id, or a command id).
  void DoToolMenuChoice(unsigned int id);

 private:
  unsigned int FileClass() const;
  bool m_temporary = false;
};

// SLFC: selects the faces inside a dragged rectangle.
class C3DSelectFacesCommand : public C3DTableCommand {
 public:
  C3DSelectFacesCommand() : C3DTableCommand(FCC("SLFC")) {}
  void OnGetFocus(int reason, CQorlCommand* other, CommandResult result) override;
  void OnLooseFocus(int reason, CQorlCommand* other) override;
  int SetCursor(const CPoint&) override { return 1; }
  void OnMouseMove(unsigned int flags, const CPoint& point) override;
  int OnLButtonDown(unsigned int flags, const CPoint& point) override;
  int OnLButtonUp(unsigned int flags, const CPoint& point) override;
  void OnDraw(CDC* dc) override;
  // The rectangle last asked of the renderer: left, top, right, bottom
  // with right - left and bottom - top the drag's signed extent.
  CXRect GetLastRect() const { return m_lastRect; }

 private:
  void DrawRect();
  CPoint m_start, m_end;
  bool m_drawn = false;
  CXRect m_lastRect;
};
