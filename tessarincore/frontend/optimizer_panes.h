// The dockable panes of the optimizer window. The optimization pane holds
// the settings sheet, which it creates and owns.
#pragma once

#include "qorltools/framework/dockable_pane.h"

class C3DScene;
class COptimizerWnd;
class CTessorSheet;

class CPaneTessor : public CCustomDockablePane {
 public:
  CPaneTessor() = default;
  ~CPaneTessor() override;

  // The pane on viewer with a sheet for scene, the sheet registered with
  // the viewer; false when either cannot be made.
  bool CreatePane(COptimizerWnd* viewer, C3DScene* scene);
  CTessorSheet* GetSheet() const { return m_sheet; }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  CTessorSheet* m_sheet = nullptr;
};
