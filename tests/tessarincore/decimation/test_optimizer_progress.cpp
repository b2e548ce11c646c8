// The progress record and protocol: the record, the progress operations and
// their codes, and cancel.
#include <gtest/gtest.h>

#include <thread>

#include "qorltools/runtime/xthread.h"
#include "scene_optimizer_test_support.h"
#include "tessarincore/decimation/mr_object_properties.h"

using opttest::Recorder;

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
    // Copying on another thread tells a copied stamp from a fresh one: a copy constructor that
    // stamped again would hold this thread's number.
    TessorProgressInfo copy(line);
    otherThread = CXThread::GetCurrentThreadID();
    EXPECT_EQ(copy.GetMainOptimizerThreadID(), line.GetMainOptimizerThreadID());
    EXPECT_TRUE(copy.GetCancelState());
    EXPECT_EQ(copy.GetPos(), 12);
    EXPECT_EQ(copy.GetState(), TessorProgressInfo::PROGRESS_LOG);
  }).join();
  // Without this check, two equal thread numbers would make the comparison inside the thread prove
  // nothing.
  EXPECT_NE(otherThread, line.GetMainOptimizerThreadID());
}

TEST(ProgressOperations, EachChangesTheRecordAndSendsItsCode) {
  CSceneOptimizer optimizer;
  Recorder recorder;
  recorder.Install(optimizer);
  // p refers to the optimizer's own record, so each later read sees the latest change.
  const TessorProgressInfo& p = optimizer.GetProgressInfo();
  optimizer.SetProgressRange(2, 9);
  EXPECT_EQ(p.GetMin(), 2);
  // Adding to a range also moves its minimum back to 0, here from 2, while the maximum grows from
  // 9 to 14.
  optimizer.AddProgressRange(5);
  EXPECT_EQ(p.GetMin(), 0);
  EXPECT_EQ(p.GetMax(), 14);
  optimizer.AddProgressPos(3);
  optimizer.AddProgressPos(4);
  EXPECT_EQ(p.GetPos(), 7);
  optimizer.SetProgressPos(2);
  EXPECT_EQ(p.GetPos(), 2);
  optimizer.SetMeshPos(1);  // one object: no second code
  // A new object count clears the range, the position and the object position, which stood at 0 to
  // 14, 2 and 1.
  optimizer.SetProgressMeshRange(3);
  EXPECT_EQ(p.GetObjectCount(), 3);
  EXPECT_EQ(p.GetMin() + p.GetMax() + p.GetPos() + p.GetObjectPos(), 0);
  optimizer.SetProgressStatus(L"status");
  EXPECT_EQ(p.GetText(), CXTString<wchar_t>(L"status"));
  // Two range calls give 130 twice, two position additions give 514 twice, and the absolute
  // position gives 642. The object position gives 1026, the object count 258 and the status 2050.
  EXPECT_EQ(recorder.MainCodes(), (std::vector<unsigned int>{130, 130, 514, 514, 642, 1026, 258, 2050}));
}

TEST(ProgressOperations, MeshPosWithSeveralObjectsAlsoSendsThePos) {
  CSceneOptimizer optimizer;
  Recorder recorder;
  recorder.Install(optimizer);
  opttest::ScenePtr scene(opttest::GridScene({2, 2}));
  optimizer.SetScene(*scene, false);
  bool cancelled = false;
  optimizer.Optimize(1.0, cancelled, MRRATIO_RATIO | MRRATIO_FACES);  // sets the several-objects flag
  // Drops the codes of the run, so that what is compared comes from SetMeshPos alone.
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
  // The three calls before the lock sent one code each, the text id giving 2065 where -1 gave 17.
  // The two calls under the lock added none.
  EXPECT_EQ(recorder.MainCodes(), (std::vector<unsigned int>{17, 2065, 33}));
  optimizer.UnlockInitialization();
}

TEST(ProgressOperations, WithoutACallbackNothingIsSentAndCancelIsTheStoredState) {
  CSceneOptimizer optimizer;
  optimizer.SetProgressCallback(nullptr, nullptr);
  // With no callback these three calls leave the record as it was constructed: maximum 0, position
  // 0 and one object.
  optimizer.AddProgressRange(10);
  optimizer.AddProgressPos(4);
  optimizer.SetProgressMeshRange(5);
  EXPECT_EQ(optimizer.GetProgressInfo().GetMax(), 0);
  EXPECT_EQ(optimizer.GetProgressInfo().GetPos(), 0);
  EXPECT_EQ(optimizer.GetProgressInfo().GetObjectCount(), 1);
  EXPECT_FALSE(optimizer.CheckCancelButton());
  // Cancelling needs no callback: it sets the stored state that CheckCancelButton then returns.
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
  // Of the three checks the first two asked the callback; the third was answered from the stored
  // cancel.
  EXPECT_EQ(recorder.Count(TESSOR_CODE_CANCEL), 2);
}
