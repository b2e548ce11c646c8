// The two settings pages of the optimizer's sheet. Each change of a control
// goes at once into the scene optimizer's mode word or tolerances, and a
// change the optimizer reports ends in the sheet's ResetOptimisation(1).
// Neither page keeps reduction state: the sheet refreshes them from the
// optimizer after every reset and scene change.
#pragma once

#include "qorltools/framework/custom_property_sheet.h"
#include "tessarincore/frontend/optimizer_window.h"
#include "tessarincore/resources/tessor_dialogs.h"

class CTessorSheet;
class CSceneOptimizer;

// A page of the sheet: its back pointer, its lock and the cursor it shows.
class CTessorPage : public CCustomPropertyPage, public C3DTessorCallbackWnd {
 public:
  CTessorPage(unsigned int templateId, unsigned int kindId);

  void SetTessorSheet(CTessorSheet* sheet) { m_sheet = sheet; }
  // The sheet's lock status: every control disabled while locked.
  virtual void SetLocked(bool locked) = 0;
  bool IsLocked() const { return m_locked; }
  // Reads the optimizer's settings into the controls; nothing without a
  // window.
  virtual void RefreshFromOptimizer() = 0;
  void SceneChanged(C3DScene* scene, unsigned int flags, void* data) override;
  void PreInitData(CCustomData&) override {}

  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 protected:
  CSceneOptimizer* Optimizer() const;
  // The sheet's reset after a change.
  void Reset() const;
  // The selected item of a combo box; -1 without one.
  int ComboIndex(unsigned int id) const;
  void SelectCombo(unsigned int id, int index);
  // Fills the combo boxes of the template from their item lists.
  void FillCombos(const unsigned int* ids, int count);

  CTessorSheet* m_sheet = nullptr;
  C3DScene* m_scene = nullptr;
  bool m_locked = false;
  unsigned int m_templateId;
};

// "Optimization": borders, corners, materials, texture seams, vertex
// colours and hard edges.
class COptimizerDialogBar : public CTessorPage {
 public:
  COptimizerDialogBar();

  void ExchangeData() override;
  BOOL OnInitDialog() override;
  int VerifyData(unsigned int id, unsigned int notification) override;
  void RefreshFromOptimizer() override;
  void SetLocked(bool locked) override;
  void UpdateControlStates();

  // The three switches of the view's flags that follow the keep boxes.
  static void ApplyUVViewFlag(C3DView* view, bool on);
  static void ApplyVCViewFlags(C3DView* view, bool on);
  static void ApplyNormalViewFlag(C3DView* view, bool on);

  int m_bordersIndex = 0;
  int m_cornersIndex = 0;
  int m_keepMaterials = 0;
  int m_materialIndex = 0;
  int m_keepUV = 0;
  int m_uvIndex = 1;
  float m_uvTolerance = 0.0f;
  int m_keepVC = 0;
  int m_vcIndex = 1;
  unsigned int m_vcTolerance = 30;
  int m_keepNormals = 0;
  int m_normalIndex = 0;
  float m_thresholdAngle = 10.0f;

 private:
  // The handlers of the edits and combo boxes with a tolerance.
  void OnComboChange(unsigned int id);
  void OnKeepBox(unsigned int id);
  CShortLongCombos m_combos;
};

// "Advanced": symmetry, quality switches and the vertex-position lock.
class CAdvancedDlg : public CTessorPage {
 public:
  CAdvancedDlg();

  void ExchangeData() override;
  BOOL OnInitDialog() override;
  int VerifyData(unsigned int id, unsigned int notification) override;
  void RefreshFromOptimizer() override;
  void SetLocked(bool locked) override;

  int m_symmetryIndex = 0;
  unsigned int m_symmetryTolerance = 10;
  CXTString<wchar_t> m_statistics;
  int m_lockPosition = 0;
  int m_compactFaces = 1;
  int m_preventFlip = 1;
  int m_autoStop = 0;

 private:
  void ModeToControls();
  // "Stop Optimization Automatically" only with one of the two tests on.
  void UpdateAutoStop();
  void UpdateStatistics();
};
