// The default progress callback over the windows the front end installs for
// the engine: nesting, cancel, the bars, and an optimizer without windows.
#include <gtest/gtest.h>

#include "tessarincore/decimation/mr_object_properties.h"
#include "tessarincore/decimation/scene_optimizer.h"
#include "tessarincore/decimation/tessor_windows.h"
#include "tessarincore/frontend/engine_windows.h"
#include "tests/tessarincore/decimation/scene_optimizer_test_support.h"

namespace {

constexpr unsigned int kBegin = TESSOR_CODE_RUN_BEGIN, kEnd = TESSOR_CODE_RUN_END;

bool Default(CSceneOptimizer& o, unsigned int code) {
  return CSceneOptimizer::DefaultProgressCallback(code, o.GetProgressInfo(), &o);
}

// The front end's windows of an optimizer, which the library installs.
CProgressDlg& ProgressDlgOf(CSceneOptimizer& o) { return EngineProgressWindows(o)->GetProgressDlg(); }
CInfoBox& InfoBoxOf(CSceneOptimizer& o) { return EngineProgressWindows(o)->GetInfoBox(); }

}  // namespace

TEST(DefaultProgressCallback, NestedBeginsOpenOneWindowAndTheLastEndClosesIt) {
  CSceneOptimizer optimizer;
  EXPECT_FALSE(CSceneOptimizer::DefaultProgressCallback(kBegin, optimizer.GetProgressInfo(), nullptr));
  Default(optimizer, kBegin);
  const HWND opened = ProgressDlgOf(optimizer).m_hWnd;
  Default(optimizer, kBegin);
  EXPECT_TRUE(ProgressDlgOf(optimizer).IsCreated());
  EXPECT_EQ(ProgressDlgOf(optimizer).m_hWnd, opened);  // the nested begin opens no other window
  EXPECT_EQ(ProgressDlgOf(optimizer).GetProgressDlgMode(), 0x18000u);
  Default(optimizer, kEnd);
  EXPECT_TRUE(ProgressDlgOf(optimizer).IsCreated());
  Default(optimizer, kEnd);
  EXPECT_FALSE(ProgressDlgOf(optimizer).IsCreated());
  EXPECT_FALSE(::IsWindow(opened));

  // The information box nests the same way and takes its title from the text.
  optimizer.SetScene(*opttest::GridScene({2}), true);
  optimizer.SetConstraintRatio(0.5f);  // 2065 and 33
  EXPECT_FALSE(ProgressDlgOf(optimizer).IsCreated());
  EXPECT_FALSE(InfoBoxOf(optimizer).IsCreated());
  optimizer.ShowInformation(true, -1);
  optimizer.SetConstraintRatio(0.25f);
  EXPECT_TRUE(InfoBoxOf(optimizer).IsCreated());
  EXPECT_EQ(InfoBoxOf(optimizer).GetTitle(), CXTString<wchar_t>(L"Initializing optimization..."));
  optimizer.ShowInformation(false, 0);
  EXPECT_FALSE(InfoBoxOf(optimizer).IsCreated());
}

TEST(DefaultProgressCallback, ACancelStaysSetUntilTheNextOutermostBegin) {
  CSceneOptimizer optimizer;
  optimizer.CancelProgress();
  EXPECT_TRUE(optimizer.CheckCancelButton());
  Default(optimizer, kBegin);
  EXPECT_FALSE(optimizer.GetProgressInfo().GetCancelState());
  optimizer.CancelProgress();
  Default(optimizer, kBegin);  // nested: no reset
  EXPECT_TRUE(optimizer.GetProgressInfo().GetCancelState());
  // The user's Cancel is read by a cancel query on the main thread only.
  Default(optimizer, kEnd);
  Default(optimizer, kEnd);
  Default(optimizer, kBegin);
  ProgressDlgOf(optimizer).OnCancel();
  bool workerAnswer = true;
  std::thread([&] { workerAnswer = Default(optimizer, TESSOR_CODE_CANCEL); }).join();
  EXPECT_FALSE(workerAnswer);
  EXPECT_FALSE(optimizer.GetProgressInfo().GetCancelState());
  EXPECT_TRUE(optimizer.CheckCancelButton());
  // Now stored, a worker's query answers it.
  std::thread([&] { workerAnswer = Default(optimizer, TESSOR_CODE_CANCEL); }).join();
  EXPECT_TRUE(workerAnswer);
  Default(optimizer, kEnd);
}

TEST(DefaultProgressCallback, OneObjectShowsOneBarSeveralShowObjectsAndElements) {
  CSceneOptimizer optimizer;
  CProgressDlg& dialog = ProgressDlgOf(optimizer);
  int lo = 0, hi = 0;
  Default(optimizer, kBegin);
  optimizer.SetProgressMeshRange(1);
  optimizer.AddProgressRange(50);
  optimizer.SetProgressPos(20);
  dialog.GetRange(true, lo, hi);
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 50);
  EXPECT_EQ(dialog.GetPos(true), 20);
  optimizer.SetProgressStatus(L"one");
  EXPECT_EQ(dialog.GetStatus(), CXTString<wchar_t>(L"one"));
  Default(optimizer, kEnd);

  // Three objects: a run sets the several-objects flag before its begin.
  opttest::ScenePtr scene(opttest::GridScene({2, 2, 2}));
  optimizer.SetScene(*scene, false);
  bool cancelled = false;
  optimizer.Optimize(1.0, cancelled, MRRATIO_RATIO | MRRATIO_FACES);
  Default(optimizer, kBegin);
  EXPECT_EQ(dialog.GetProgressDlgMode(), 0x1C000u);
  EXPECT_TRUE(dialog.IsSecondBarShown());
  optimizer.SetProgressMeshRange(3);
  optimizer.AddProgressRange(100);
  optimizer.SetMeshPos(2);
  optimizer.SetProgressPos(40);
  dialog.GetRange(true, lo, hi);
  EXPECT_EQ(hi, 3);
  EXPECT_EQ(dialog.GetPos(true), 2);
  dialog.GetRange(false, lo, hi);
  EXPECT_EQ(hi, 100);
  EXPECT_EQ(dialog.GetPos(false), 40);
  Default(optimizer, kEnd);
}

// Without installed windows the default callback opens nothing, and its
// nesting and cancel answers stay what they are with windows.
TEST(DefaultProgressCallback, WithoutWindowsNothingOpensAndCancelIsTheStoredState) {
  CTessorWindows* installed = TessorGetWindows();
  ASSERT_NE(installed, nullptr);
  TessorInstallWindows(nullptr);
  CSceneOptimizer optimizer;
  TessorInstallWindows(installed);
  EXPECT_EQ(optimizer.GetProgressWindows(), nullptr);
  EXPECT_EQ(EngineProgressWindows(optimizer), nullptr);
  Default(optimizer, kBegin);
  EXPECT_FALSE(Default(optimizer, TESSOR_CODE_CANCEL));
  optimizer.CancelProgress();
  EXPECT_TRUE(Default(optimizer, TESSOR_CODE_CANCEL));
  Default(optimizer, kBegin);  // nested: the cancel stays
  EXPECT_TRUE(Default(optimizer, TESSOR_CODE_CANCEL));
  Default(optimizer, kEnd);
  Default(optimizer, kEnd);
  Default(optimizer, kBegin);  // outermost again: the cancel is cleared
  EXPECT_FALSE(Default(optimizer, TESSOR_CODE_CANCEL));
  Default(optimizer, kEnd);
}
