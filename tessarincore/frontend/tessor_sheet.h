// CTessorSheet: the settings panel of the optimizer window. It owns the
// session's scene optimizer and ties together the two settings pages and
// the ratio bar under their tabs; it restores the reduction settings from
// the application profile when the first scene arrives, turns every
// settings change into a reset of the computed result (and, in automatic
// mode, a new computation) and writes the settings back on "Apply".
#pragma once

#include <memory>

#include "qorltools/framework/custom_property_sheet.h"
#include "tessarincore/decimation/scene_optimizer.h"
#include "tessarincore/frontend/constraint_display.h"
#include "tessarincore/frontend/optimizer_window.h"
#include "tessarincore/frontend/tessor_pages.h"
#include "tessarincore/frontend/tessor_validate.h"

class CTessorSheet : public CCustomPropertySheet, public C3DCallbackWnd {
 public:
  // The profile section and keys of the stored settings.
  static constexpr const wchar_t* kSection = L"settings";
  static constexpr unsigned long long kDefaultMode = 0x1C00020;
  static constexpr unsigned long long kResetMode = 0xC00020;
  static constexpr int kModeVersion = 2;

  CTessorSheet(COptimizerWnd* window, C3DScene* scene);
  ~CTessorSheet() override;

  // The sheet as a visible child of parent, with its ratio bar.
  bool CreateSheet(CWnd* parent);

  BOOL OnInitDialog() override;
  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

  void SceneChanged(C3DScene* scene, unsigned int flags, void* data) override;
  void NodeSelectionChanged(const CXArray<C3DSceneNode*>& nodes) override;
  void OnUserLoadNewScene();

  void ResetOptimisation(int reset);
  void SceneChange(int redraw);
  void SceneChange(double ratio, CSceneOptimizer::ApplyTo mode);
  void SetOptimizeRatio(float ratio);
  void ModifyScene(CSceneOptimizer::ModifySceneMode mode);
  void InitMultiresolutionMode();
  // Refreshes the ratio bar, then the advanced page, then the optimisation
  // page.
  void RestoreParameters();
  void UpdateApplyToMode();
  void UpdateLockStatus();
  void UpdateMaxThreshold();
  void SaveState();
  // 0 when the key message is consumed.
  int HandleKeydown(MSG* msg);
  void ChangeDisplayMode(int mode, bool set);
  void UpdateView(unsigned int flags);

  CSceneOptimizer& GetOptimizer() { return m_optimizer; }
  COptimizerWnd* GetWindow() const { return m_window; }
  C3DView* GetViewer() const { return m_view; }
  C3DScene* GetCurrentScene() const { return m_scene; }
  COptimizerDialogBar& GetOptimizationPage() { return m_optimizationPage; }
  CAdvancedDlg& GetAdvancedPage() { return m_advancedPage; }
  CTessorValidate& GetRatioBar() { return m_ratioBar; }

  bool IsMultiresolutionMode() const { return m_optimizer.HasMultiresolutionScene(); }
  bool CanOptimizeSomething() const { return !m_nothingToOptimize; }
  bool IsSingleMultiresolutionNode() const { return m_singleNode; }
  CSceneOptimizer::ApplyTo GetApplyToMode() const { return m_applyTo; }
  double GetMaxThresholdFromSelection() const { return m_maxThreshold; }
  double GetGlobalSliderRatio() const { return m_globalRatio; }
  int GetDisplayMode() const { return m_displayMode; }
  int GetLockStatus() const { return m_lockStatus; }
  bool IsDragging() const { return m_dragging; }
  void SetDragging(bool dragging) { m_dragging = dragging; }
  // The number of reducible or multiresolution nodes of the current scene.
  int CountOptimizableNodes() const;

 private:
  // The ratio bar under the tabs, the tab control resized to fit it.
  void LayOut();

  COptimizerDialogBar m_optimizationPage;
  CAdvancedDlg m_advancedPage;
  CTessorValidate m_ratioBar;
  CSceneOptimizer m_optimizer;
  COptimizerWnd* m_window;
  C3DScene* m_scene;
  C3DView* m_view = nullptr;
  int m_displayMode = 0;
  // What the fixed-pipeline renderer's constraint callbacks share.
  CConstraintDisplay m_constraintDisplay;
  bool m_dragging = false;
  bool m_firstScene = true;
  bool m_nothingToOptimize = false;
  bool m_singleNode = false;
  int m_lockStatus = 0;
  CSceneOptimizer::ApplyTo m_applyTo = CSceneOptimizer::APPLY_TO_ALL;
  double m_maxThreshold = 1.0;
  double m_globalRatio = 1.0;
};
