// The progress record and protocol: the record, the progress operations and
// their codes, cancel, and the default callback's windows.
#include <gtest/gtest.h>

#include <thread>

#include "qorltools/runtime/xthread.h"
#include "scene_optimizer_test_support.h"

using opttest::Recorder;

namespace {

constexpr unsigned int kBegin = TESSOR_CODE_RUN_BEGIN, kEnd = TESSOR_CODE_RUN_END;

bool Default(CSceneOptimizer& o, unsigned int code) {
  return CSceneOptimizer::DefaultProgressCallback(code, o.GetProgressInfo(), &o);
}

// Counts the windows the display is asked to create and destroy.
struct DisplayCount {
  static inline int created = 0, destroyed = 0;
  static void Dialog(CProgressDlg&, ProgressWindowEvent e) { Count(e); }
  static void Box(CInfoBox&, ProgressWindowEvent e) { Count(e); }
  static void Count(ProgressWindowEvent e) {
    created += e == PROGRESS_WINDOW_CREATED;
    destroyed += e == PROGRESS_WINDOW_DESTROYED;
  }
  DisplayCount() {
    created = destroyed = 0;
    CProgressDlg::SetDisplayHook(&Dialog);
    CInfoBox::SetDisplayHook(&Box);
  }
  ~DisplayCount() {
    CProgressDlg::SetDisplayHook(nullptr);
    CInfoBox::SetDisplayHook(nullptr);
  }
};

}  // namespace

TEST(ProgressInfo, ConstructionStampsTheThreadAndCopiesCopyIt) {
  TessorProgressInfo info;
  EXPECT_EQ(info.GetMainOptimizerThreadID(), CXThread::GetCurrentThreadID());
  EXPECT_EQ(info.GetObjectCount(), 1);
  EXPECT_FALSE(info.GetCancelState());
  EXPECT_EQ(info.GetState(), TessorProgressInfo::PROGRESS_NONE);
  TessorProgressInfo line(L"written", TessorProgressInfo::LOG_WARNING, true, TessorProgressInfo::PROGRESS_LOG);
  EXPECT_EQ(line.GetText(), CXTString<wchar_t>(L"written"));
  EXPECT_EQ(line.GetLogLevel(), TessorProgressInfo::LOG_WARNING);
  EXPECT_TRUE(line.ReplaceLastLogLine());
  line.SetCancelState(true);
  line.SetPos(12);
  unsigned long long otherThread = 0;
  std::thread([&] {
    TessorProgressInfo copy(line);
    otherThread = CXThread::GetCurrentThreadID();
    EXPECT_EQ(copy.GetMainOptimizerThreadID(), line.GetMainOptimizerThreadID());
    EXPECT_TRUE(copy.GetCancelState());
    EXPECT_EQ(copy.GetPos(), 12);
    EXPECT_EQ(copy.GetState(), TessorProgressInfo::PROGRESS_LOG);
  }).join();
  EXPECT_NE(otherThread, line.GetMainOptimizerThreadID());
}

TEST(ProgressOperations, EachChangesTheRecordAndSendsItsCode) {
  CSceneOptimizer optimizer;
  Recorder recorder;
  recorder.Install(optimizer);
  const TessorProgressInfo& p = optimizer.GetProgressInfo();
  optimizer.SetProgressRange(2, 9);
  EXPECT_EQ(p.GetMin(), 2);
  optimizer.AddProgressRange(5);
  EXPECT_EQ(p.GetMin(), 0);
  EXPECT_EQ(p.GetMax(), 14);
  optimizer.AddProgressPos(3);
  optimizer.AddProgressPos(4);
  EXPECT_EQ(p.GetPos(), 7);
  optimizer.SetProgressPos(2);
  EXPECT_EQ(p.GetPos(), 2);
  optimizer.SetMeshPos(1);  // one object: no second code
  optimizer.SetProgressMeshRange(3);
  EXPECT_EQ(p.GetObjectCount(), 3);
  EXPECT_EQ(p.GetMin() + p.GetMax() + p.GetPos() + p.GetObjectPos(), 0);
  optimizer.SetProgressStatus(L"status");
  EXPECT_EQ(p.GetText(), CXTString<wchar_t>(L"status"));
  EXPECT_EQ(recorder.MainCodes(), (std::vector<unsigned int>{130, 130, 514, 514, 642, 1026, 258, 2050}));
}

TEST(ProgressOperations, MeshPosWithSeveralObjectsAlsoSendsThePos) {
  CSceneOptimizer optimizer;
  Recorder recorder;
  recorder.Install(optimizer);
  opttest::ScenePtr scene(opttest::GridScene({2, 2}));
  optimizer.SetScene(*scene, false);
  bool cancelled = false;
  optimizer.Optimize(1.0, cancelled, 17);  // sets the several-objects flag
  recorder.calls.clear();
  optimizer.SetMeshPos(2);
  EXPECT_EQ(optimizer.GetProgressInfo().GetObjectPos(), 2);
  EXPECT_EQ(recorder.MainCodes(), (std::vector<unsigned int>{1026, 642}));
}

TEST(ProgressOperations, ShowInformationOnlyOutsideTheInitialisationLock) {
  CSceneOptimizer optimizer;
  Recorder recorder;
  recorder.Install(optimizer);
  optimizer.ShowInformation(true, -1);
  optimizer.ShowInformation(true, int(CSceneOptimizer::IDS_INITIALIZING_OPTIMIZATION));
  optimizer.ShowInformation(false, 0);
  opttest::ScenePtr scene(opttest::GridScene({2}));
  optimizer.SetScene(*scene, false);
  optimizer.LockInitialization();
  optimizer.ShowInformation(true, -1);
  optimizer.ShowInformation(false, 0);
  EXPECT_EQ(recorder.MainCodes(), (std::vector<unsigned int>{17, 2065, 33}));
  optimizer.UnlockInitialization();
}

TEST(ProgressOperations, WithoutACallbackNothingIsSentAndCancelIsTheStoredState) {
  CSceneOptimizer optimizer;
  optimizer.SetProgressCallback(nullptr, nullptr);
  optimizer.AddProgressRange(10);
  optimizer.AddProgressPos(4);
  optimizer.SetProgressMeshRange(5);
  EXPECT_EQ(optimizer.GetProgressInfo().GetMax(), 0);
  EXPECT_EQ(optimizer.GetProgressInfo().GetPos(), 0);
  EXPECT_EQ(optimizer.GetProgressInfo().GetObjectCount(), 1);
  EXPECT_FALSE(optimizer.CheckCancelButton());
  optimizer.CancelProgress();
  EXPECT_TRUE(optimizer.CheckCancelButton());
}

TEST(ProgressOperations, CheckCancelAsksTheCallbackUntilCancelled) {
  CSceneOptimizer optimizer;
  Recorder recorder;
  recorder.Install(optimizer);
  EXPECT_FALSE(optimizer.CheckCancelButton());
  recorder.cancel = true;
  EXPECT_TRUE(optimizer.CheckCancelButton());
  recorder.cancel = false;
  // Cancel stays set and the callback is not asked again.
  EXPECT_TRUE(optimizer.CheckCancelButton());
  EXPECT_EQ(recorder.Count(TESSOR_CODE_CANCEL), 2);
}

TEST(DefaultProgressCallback, NestedBeginsOpenOneWindowAndTheLastEndClosesIt) {
  DisplayCount display;
  CSceneOptimizer optimizer;
  EXPECT_FALSE(CSceneOptimizer::DefaultProgressCallback(kBegin, optimizer.GetProgressInfo(), nullptr));
  Default(optimizer, kBegin);
  Default(optimizer, kBegin);
  EXPECT_TRUE(optimizer.GetProgressDlg().IsCreated());
  EXPECT_EQ(optimizer.GetProgressDlg().GetProgressDlgMode(), 0x18000u);
  Default(optimizer, kEnd);
  EXPECT_TRUE(optimizer.GetProgressDlg().IsCreated());
  Default(optimizer, kEnd);
  EXPECT_FALSE(optimizer.GetProgressDlg().IsCreated());
  EXPECT_EQ(DisplayCount::created, 1);
  EXPECT_EQ(DisplayCount::destroyed, 1);

  // The information box nests the same way and takes its title from the text.
  optimizer.SetScene(*opttest::GridScene({2}), true);
  optimizer.SetConstraintRatio(0.5f);  // 2065 and 33
  EXPECT_EQ(DisplayCount::created, 2);
  EXPECT_FALSE(optimizer.GetInfoBox().IsCreated());
  optimizer.ShowInformation(true, -1);
  optimizer.SetConstraintRatio(0.25f);
  EXPECT_TRUE(optimizer.GetInfoBox().IsCreated());
  EXPECT_EQ(optimizer.GetInfoBox().GetTitle(), CXTString<wchar_t>(L"Initializing optimization..."));
  optimizer.ShowInformation(false, 0);
  EXPECT_FALSE(optimizer.GetInfoBox().IsCreated());
  EXPECT_EQ(DisplayCount::created, 3);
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
  optimizer.GetProgressDlg().PressCancel();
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
  CProgressDlg& dialog = optimizer.GetProgressDlg();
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
  optimizer.Optimize(1.0, cancelled, 17);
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
