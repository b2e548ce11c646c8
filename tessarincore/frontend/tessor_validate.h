// CTessorValidate: the strip under the sheet's tabs from which the user
// computes the reduction, picks its level with the slider or an element
// count, starts the MagicTessor search, reads the statistics and applies or
// leaves the session. Level changes are not applied on the spot: the bar
// keeps the request, posts "DifferOptimize" to itself and applies it when
// the message arrives, skipping a request that changes nothing.
#pragma once

#include "bitmapqorl/bitmaps/custom_button.h"

#include "qorltools/framework/custom_static.h"
#include "qorltools/framework/default_dialog.h"
#include "tessarincore/decimation/mr_object_properties.h"
#include "tessarincore/decimation/scene_optimizer.h"
#include "tessarincore/frontend/optimizer_window.h"

class CTessorSheet;

// The request flags of "DifferOptimize": the level-selection bits that the
// request hands to CSceneOptimizer::SetMultiresolutionRatio.
enum : unsigned int {
  DIFFER_BY_RATIO = CSceneOptimizer::RATIO_BY_RATIO,
  DIFFER_BY_COUNT = CSceneOptimizer::RATIO_BY_COUNT,
  DIFFER_FACES = MRRATIO_FACES,
  DIFFER_POINTS = MRRATIO_POINTS,
  DIFFER_ONE_STEP = MRRATIO_NO_CORRECTION,
  DIFFER_SELECTION = MRRATIO_IGNORE_LOCK,
};
static_assert(DIFFER_BY_RATIO == 0x1 && DIFFER_BY_COUNT == 0x2 && DIFFER_FACES == 0x10 && DIFFER_POINTS == 0x20 &&
              DIFFER_ONE_STEP == 0x100 && DIFFER_SELECTION == 0x400);

class CTessorValidate : public CQorlDialog, public C3DTessorCallbackWnd {
 public:
  static constexpr int kSliderRange = 1000;

  explicit CTessorValidate(CWnd* parent);
  ~CTessorValidate() override;

  void SetTessorSheet(CTessorSheet* sheet) { m_sheet = sheet; }
  bool CreateBar(CWnd* parent);

  void Apply();
  void ApplyToChanged();
  void Cancel();
  void ExchangeData() override;
  double GetCurrentRatio() const;
  void IncreaseByOne(bool up);
  bool IsAutoCalculateMode() const;
  void NodeSelectionChanged(const CXArray<C3DSceneNode*>& nodes) override;
  void ObjectLockStatusChanged(bool locked);
  LRESULT OnDifferOptimize(WPARAM flags, LPARAM force);
  LRESULT OnDifferSelection(WPARAM, LPARAM);
  void OnHScroll(UINT code, UINT pos, HWND bar);
  BOOL OnInitDialog() override;
  void OnUserLoadNewScene() override;
  void Optimize(double ratio);
  BOOL PreTranslateMessage(MSG* msg) override;
  void RestoreParameters();
  void SceneChanged(C3DScene* scene, unsigned int flags, void* data) override;
  void SetAutoCalculateMode(bool on, double ratio);
  void SetCurrentRatio(double ratio);
  void UpdateInfo(int fromSlider, int takeCount);
  void UpdateProgressiveMode();
  int VerifyData(unsigned int id, unsigned int notification) override;
  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

  int GetRequestedCount() const { return m_requestedCount; }
  bool IsUnlockShown() const { return m_unlockShown; }
  bool IsSameRatio() const { return m_sameRatio; }

 private:
  // The statistics and the hint, in markup.
  void ShowTexts(const CXTString<wchar_t>& statistics, const wchar_t* hint);
  CSceneOptimizer* Optimizer() const;
  bool HasResult() const;
  bool FacesChecked() const;
  // The counting mode of the statistics and the steps.
  unsigned int CountingMode() const;
  void PostDifferOptimize(unsigned int flags, bool force);
  void RunMagicTessor();
  bool SeveralNodes() const;

  CTessorSheet* m_sheet = nullptr;
  C3DScene* m_scene = nullptr;
  CCustomData m_record;
  // The statistics and the hint draw the markup of their texts.
  CCustomStatic m_statistics;
  CCustomStatic m_hint;
  CCustomButton m_magicTessor;
  CCustomButton m_unlock;
  int m_requestedCount = 0;
  double m_currentRatio = 1.0;
  double m_previousRatio = 1.0;
  int m_previousCount = 0;
  bool m_firstCall = true;
  bool m_progressive = false;
  bool m_resultShown = false;
  bool m_sameRatio = true;
  bool m_unlockShown = false;
  bool m_lockSeen = false;
};
