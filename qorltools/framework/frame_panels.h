// A frame's registry of its tool panels: each panel, under a numeric id the
// program chooses, is a CCustomDockablePane with its CDockControl, both
// owned by the registry from InsertPanel to OnDestroy. The registry shows,
// hides, activates and docks panels by id, remembers which panels a
// hide-all request hid (and which of them were active), routes commands to
// the panels' content windows and turns the panes' activation callbacks on
// at the frame's first display.
#pragma once

#include "qorltools/framework/dockable_pane.h"
#include "qorltools/runtime/hash_map.h"
#include "qorltools/runtime/xarray.h"

class CCustomFrameWnd;

// Flags of the registry.
inline constexpr unsigned char FRAMEPANELS_DISPLAYED = 1;
inline constexpr unsigned char FRAMEPANELS_ALWAYS_DEFAULT = 2;

class CCustomFramePanels {
 public:
  struct HiddenPanel {
    unsigned panelId;
    bool wasActive;
  };
  struct DockPanelInfo {
    CCustomDockablePane* pane;
    CDockControl* control;
  };

  explicit CCustomFramePanels(CCustomFrameWnd* frame) : m_frame(frame) {}
  CCustomFramePanels(const CCustomFramePanels&) = delete;
  CCustomFramePanels& operator=(const CCustomFramePanels&) = delete;
  virtual ~CCustomFramePanels();

  virtual bool IsPanelShown(unsigned panelId) const;
  virtual bool IsPanelActive(unsigned panelId) const;
  // Shows and activates the panel; the hidden list is forgotten.
  virtual void ActivatePanel(unsigned panelId);
  virtual void ShowAllPanels();
  // true: hides the visible panels and remembers them; false: shows those
  // again, activating the ones that were active.
  virtual void HidePanels(bool hide);
  // Some panel is neither visible nor in auto-hide mode.
  virtual bool AreSomePanelsHidden() const;

  // Binds the pane to its control (callbacks off) and takes both; an entry
  // of the same id is replaced.
  void InsertPanel(unsigned panelId, CCustomDockablePane* pane, CDockControl* control);
  CCustomDockablePane* GetPanelPane(unsigned panelId) const;
  CDockControl* GetPanelControl(unsigned panelId) const;
  CWnd* GetPanelControlWnd(unsigned panelId) const;
  void SetDefaultPanel(int panelId, bool always);
  int GetDefaultPanel() const { return m_defaultPanelId; }
  // Docks the panel on dockSides: into the tab group of the panels docked
  // before (sized to the frame's default pane rectangle) or in its default
  // place.
  void AttachPanelToWnd(unsigned panelId, bool intoTabGroup, unsigned dockSides);
  void EnableCallbacks(bool on);
  void OnFirstDisplay(bool layoutLoaded);
  void OnDestroy();
  BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo);

  const CXArray<HiddenPanel>& GetHiddenPanels() const { return m_hiddenPanels; }
  unsigned GetPanelCount() const { return m_panels.GetCount(); }
  CDockablePane* GetTabGroupPane() const { return m_tabGroupPane; }
  unsigned char GetFlags() const { return m_flags; }

 private:
  template <class F>
  void ForEachPanel(F f) const {
    for (unsigned pos = m_panels.GetFirst(); pos != kHashEndPosition;) {
      unsigned id = 0;
      DockPanelInfo info{};
      m_panels.GetNext(pos, id, info);
      f(id, info);
    }
  }
  // Runs change with the frame's redraw locked and its panel flag set,
  // then adjusts the frame's docking layout.
  template <class F>
  void WithFrameLocked(F change);
  void AdjustFrameLayout();

  unsigned char m_flags = 0;
  unsigned m_routingCommand = 0;
  CXArray<HiddenPanel> m_hiddenPanels;
  int m_defaultPanelId = -1;
  CHashMap<unsigned, unsigned, DockPanelInfo> m_panels{23};
  CCustomFrameWnd* m_frame;
  CDockablePane* m_tabGroupPane = nullptr;
};
