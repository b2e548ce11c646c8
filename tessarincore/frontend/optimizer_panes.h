// The dockable panes of the optimizer window. The optimization pane holds
// the settings sheet, which it creates and owns; the materials and scene
// panes hold the engine's material and object trees.
#pragma once

#include "qorltools/framework/dockable_pane.h"
#include "tessarincore/frontend/optimizer_trees.h"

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
  // A pane shorter than the sheet scrolls it with a vertical bar, and is
  // wider by the bar meanwhile.
  void FitSheet();
  void ScrollSheetTo(int position);

  CTessorSheet* m_sheet = nullptr;
  int m_sheetWidth = 0;
  int m_scroll = 0;
};

// A pane holding one of the engine's trees, registered with the viewer.
class CPaneTessorTree : public CCustomDockablePane {
 public:
  ~CPaneTessorTree() override;
  C3DTessorTree* GetTree() const { return m_tree; }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 protected:
  // The pane on viewer with caption string, id and tree (taken, deleted on
  // failure); false when either cannot be made.
  bool CreateTreePane(COptimizerWnd* viewer, unsigned int caption, unsigned int id, C3DTessorTree* tree,
                      unsigned int mode);

 private:
  C3DTessorTree* m_tree = nullptr;
};

class CPaneMaterial : public CPaneTessorTree {
 public:
  bool CreatePane(COptimizerWnd* viewer, C3DScene* scene);
  C3DTessorMaterialTree* GetMaterialTree() const { return static_cast<C3DTessorMaterialTree*>(GetTree()); }
};

class CPaneScene : public CPaneTessorTree {
 public:
  bool CreatePane(COptimizerWnd* viewer);
  C3DTessorObjectTree* GetObjectTree() const { return static_cast<C3DTessorObjectTree*>(GetTree()); }
};
