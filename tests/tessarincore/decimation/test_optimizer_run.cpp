// The parallel reduction run: the same per-object results at any thread
// count, the codes in order, a refused second run, cancel, the ratio
// mapping, the predicted ratio, the log line and a refused worker thread.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "qorltools/services/log_file.h"
#include "qorltools/services/worker_count.h"
#include "scene_optimizer_test_support.h"
#include "tessarincore/decimation/scene_optimizer_testing.h"
#include "tessarincore/decimation/track_contractions.h"

using opttest::AddObject;
using opttest::Grid;
using opttest::GridScene;
using opttest::Objects;
using opttest::Prepare;
using opttest::PreparedScene;
using opttest::Recorder;
using opttest::ScenePtr;

namespace {

constexpr unsigned int kFaceRatio = 17, kPointRatio = 33;


// Sixteen grids of different sizes.
std::vector<int> SixteenSizes() {
  std::vector<int> sizes;
  // The sizes run from 4 to 14 in a mixed order: 4, 11, 7, 14, 10 and so on. The first eleven all
  // differ, then the sequence starts again at 4, so the members of a team get uneven work.
  for (int i = 0; i < 16; ++i) sizes.push_back(4 + (i * 7) % 11);
  return sizes;
}

// An object without a contraction log gives an empty vector, so untracked objects compare equal
// here. The bytes are copied because the outcome outlives the scene that owns the log.
std::vector<uint8_t> LogBytes(const C3DExtObject& o) {
  if (o.GetTrackInfo() == nullptr) return {};
  unsigned long long n = 0;
  // GetData sets n to the length, so it has to run before the end pointer p + n is formed.
  const auto* p = static_cast<const uint8_t*>(o.GetTrackInfo()->GetData(n));
  return std::vector<uint8_t>(p, p + n);
}

// What one object holds after a run.
struct Outcome {
  int removedFaces, removedPoints;
  std::vector<uint8_t> log;
  // Its reduction's records and point graph given back.
  bool released;
  // Compares the log byte by byte as well as the counts, so two runs are equal only if their logs
  // and their release state match too.
  bool operator==(const Outcome&) const = default;
};

struct RunOutcome {
  int removed = 0;
  bool cancelled = false;
  std::vector<Outcome> objects;
};

// Builds a new scene for every call, since a run changes the objects it reduces, and reads the
// results out before the scene goes away. The objects are listed in the order Objects gives, so
// equal indexes in two outcomes built from the same sizes mean the same grid.
RunOutcome Reduce(unsigned int threads, unsigned int optimizerFlags, double ratio, unsigned int flags,
           const std::vector<int>& sizes = SixteenSizes(), bool releaseAfterRun = false) {
  // The thread limit reaches beyond this optimizer, so the old value is kept here and set again at
  // the end; otherwise one test's limit would carry over to the next.
  const unsigned int before = unsigned(OMPGetMaxThreadCount());
  ScenePtr scene(GridScene(sizes));
  CSceneOptimizer optimizer(optimizerFlags);
  optimizer.SetScene(*scene, false);
  optimizer.SetMaxThreadCount(threads);
  Prepare(optimizer);
  optimizer.SetReleaseAfterRun(releaseAfterRun);
  RunOutcome run;
  run.removed = optimizer.Optimize(ratio, run.cancelled, flags);
  // An object counts as released only when both its cost records are empty and its point to face
  // graph is gone.
  for (C3DExtObject* o : Objects(*scene))
    run.objects.push_back({o->GetRemovedFacesNumber(), o->GetRemovedPointsNumber(), LogBytes(*o),
                           o->GetCostList().GetRecords().GetSize() == 0 &&
                               !o->GetOptimizedFaceList()->HasPointToFaceGraph()});
  OMPSetMaxThreadCount(before);
  return run;
}

// Puts the earlier starter back on destruction, so the replacement also ends when a failed ASSERT
// leaves the test early.
struct ThreadStarterScope {
  explicit ThreadStarterScope(OptimizerThreadStarter starter) { previous = SetOptimizerThreadStarter(starter); }
  ~ThreadStarterScope() { SetOptimizerThreadStarter(previous); }
  OptimizerThreadStarter previous;
};

// A null return is how a starter reports that no thread could be had.
CXThread* RefuseThread(XTHREAD_FUNCTION, void*) { return nullptr; }

}  // namespace

TEST(OptimizerRun, PerObjectResultsAreTheSameAtAnyThreadCount) {
  const unsigned int tracked = SCENEOPTIMIZER_KEEP_SOURCE | SCENEOPTIMIZER_TRACK_CONTRACTIONS;
  for (unsigned int flags : {tracked, 0u}) {
    const RunOutcome sequential = Reduce(1, flags, 0.3, kFaceRatio);
    // Without any removal the comparisons below would hold for runs that did nothing.
    ASSERT_GT(sequential.removed, 0);
    int sum = 0;
    for (const Outcome& o : sequential.objects) {
      sum += o.removedFaces;
      if (flags == tracked) {
        EXPECT_FALSE(o.log.empty());
      }
    }
    // The run counts faces with this ratio, so its return value is the sum of the objects' removed
    // faces and not of their points.
    EXPECT_EQ(sequential.removed, sum);
    // 64 threads is more than the sixteen objects, so the case of members left without an object
    // is covered too.
    for (unsigned int threads : {2u, 4u, 64u}) {
      const RunOutcome parallel = Reduce(threads, flags, 0.3, kFaceRatio);
      EXPECT_EQ(parallel.removed, sequential.removed) << threads << " threads";
      EXPECT_FALSE(parallel.cancelled);
      EXPECT_TRUE(parallel.objects == sequential.objects) << threads << " threads";
    }
  }
}

// A run asked to give the reductions' structures back frees each object's
// on the member that reduced it: the same results, nothing kept.
TEST(OptimizerRun, ARunThatReleasesGivesTheSameResultsAndKeepsNothing) {
  const RunOutcome kept = Reduce(1, 0, 0.3, kFaceRatio);
  // Shows that a normal run does keep the structures, so the released state checked below comes
  // from the release request.
  for (const Outcome& o : kept.objects) EXPECT_FALSE(o.released);
  for (unsigned int threads : {1u, 4u}) {
    const RunOutcome released = Reduce(threads, 0, 0.3, kFaceRatio, SixteenSizes(), true);
    EXPECT_EQ(released.removed, kept.removed) << threads << " threads";
    // Stops the test before the loop indexes one list by the length of the other.
    ASSERT_EQ(released.objects.size(), kept.objects.size());
    for (size_t i = 0; i < kept.objects.size(); ++i) {
      EXPECT_TRUE(released.objects[i].released) << i;
      // The counts are compared one by one because operator== would also compare the released
      // state, which differs here on purpose.
      EXPECT_EQ(released.objects[i].removedFaces, kept.objects[i].removedFaces) << i;
      EXPECT_EQ(released.objects[i].removedPoints, kept.objects[i].removedPoints) << i;
    }
  }
}

TEST(OptimizerRun, CodesComeInTheirOrderAndTheStatusSaysWhatWasDone) {
  PreparedScene prepared({8, 9, 10});
  CSceneOptimizer& optimizer = prepared.optimizer;
  Recorder recorder;
  recorder.Install(optimizer);
  // Starts as true so that the check below proves that the run wrote false.
  bool cancelled = true;
  const int removed = optimizer.Optimize(0.5, cancelled, kFaceRatio);
  EXPECT_FALSE(cancelled);
  const std::vector<unsigned int> codes = recorder.MainCodes();
  // Six is the shortest full sequence: two opening codes, one group of three and the closing code.
  ASSERT_GE(codes.size(), 6u);
  EXPECT_EQ(codes[0], 18u);
  EXPECT_EQ(codes[1], 258u);
  EXPECT_EQ(codes.back(), 34u);
  // Between the two opening codes and the closing one, the codes come in groups of object
  // position, element position and status. With nine codes the groups start at 2 and 5, and index
  // 8 is the closing code.
  for (size_t i = 2; i + 1 < codes.size(); i += 3) {
    EXPECT_EQ(codes[i], 1026u);
    EXPECT_EQ(codes[i + 1], 642u);
    EXPECT_EQ(codes[i + 2], 2050u);
  }
  EXPECT_EQ(recorder.First(258).GetObjectCount(), 3);
  EXPECT_EQ(recorder.First(18).GetState(), TessorProgressInfo::PROGRESS_OPTIMIZE);
  EXPECT_TRUE(recorder.First(18).IsSeveralObjects());
  // The last status counts every object and every element.
  CXTString<wchar_t> last;
  // Every status overwrites the one before, so the text left after the loop is the final one.
  for (const opttest::Call& c : recorder.calls)
    if (c.code == 2050) last = c.info.GetText();
  CXTString<wchar_t> expected;
  // The element count in the text is the record's position at the end, so it is read from there
  // and not from the return value.
  expected.Format(L"3 object(s) optimized...\n%d elements have been removed.", optimizer.GetProgressInfo().GetPos());
  EXPECT_EQ(last, expected);
  EXPECT_GT(removed, 0);
  // The objects' own reports came from the team.
  EXPECT_GT(recorder.Count(130), 0);
}

TEST(OptimizerRun, OneObjectSendsNoObjectPosition) {
  PreparedScene prepared({10});
  CSceneOptimizer& optimizer = prepared.optimizer;
  Recorder recorder;
  recorder.Install(optimizer);
  bool cancelled = false;
  optimizer.Optimize(0.5, cancelled, kFaceRatio);
  // With one object the position code 1026 is left out, while the element position 642 still
  // comes.
  EXPECT_EQ(recorder.Count(1026), 0);
  EXPECT_GT(recorder.Count(642), 0);
  EXPECT_FALSE(recorder.First(18).IsSeveralObjects());
}

TEST(OptimizerRun, AnEmptySceneStillOpensAndClosesTheWindow) {
  ScenePtr scene(new C3DScene);
  // A plain C3DObject gives the run nothing to reduce, which is why the object count reported
  // below is 0.
  AddObject(*scene, new C3DObject);
  CSceneOptimizer optimizer;
  optimizer.SetScene(*scene, false);
  Recorder recorder;
  recorder.Install(optimizer);
  bool cancelled = true;
  EXPECT_EQ(optimizer.Optimize(0.5, cancelled, kFaceRatio), 0);
  EXPECT_FALSE(cancelled);
  const std::vector<unsigned int> codes = recorder.MainCodes();
  // The two opening codes and the closing code are sent even with no object.
  ASSERT_GE(codes.size(), 3u);
  EXPECT_EQ(codes[0], 18u);
  EXPECT_EQ(codes[1], 258u);
  EXPECT_EQ(codes.back(), 34u);
  EXPECT_EQ(recorder.First(258).GetObjectCount(), 0);
}

namespace {

// Starts a second run from inside the first one's callback.
struct Reentrant {
  CSceneOptimizer* optimizer = nullptr;
  // -1 means that no inner run has returned yet; the result of a refused run, 0, replaces it and
  // keeps later calls from trying again.
  int inner = -1;
  bool innerCancelled = true;
  static bool Callback(unsigned int code, const TessorProgressInfo&, void* user) {
    auto* self = static_cast<Reentrant*>(user);
    // The object count is sent early in the run, when the outer call is already under way but
    // still has its objects to reduce.
    if (code == TESSOR_CODE_OBJECT_COUNT && self->inner == -1)
      self->inner = self->optimizer->Optimize(0.1, self->innerCancelled, kFaceRatio);
    // False lets the outer run go on.
    return false;
  }
};

}  // namespace

TEST(OptimizerRun, ASecondRunWhileOneIsUnderWayIsRefused) {
  PreparedScene prepared({8, 8});
  CSceneOptimizer& optimizer = prepared.optimizer;
  Reentrant reentrant;
  reentrant.optimizer = &optimizer;
  optimizer.SetProgressCallback(&Reentrant::Callback, &reentrant);
  bool cancelled = false;
  // The refused inner call must not disturb the outer run, which still removes elements and clears
  // its busy state at the end.
  EXPECT_GT(optimizer.Optimize(0.5, cancelled, kFaceRatio), 0);
  EXPECT_EQ(reentrant.inner, 0);
  EXPECT_TRUE(reentrant.innerCancelled);  // left as it was
  EXPECT_FALSE(optimizer.IsBusy());
}

namespace {

// Cancels at the first element report of an object.
bool CancelAtFirstReport(unsigned int code, const TessorProgressInfo&, void* user) {
  // The user pointer is the optimizer itself. The cancel goes through its stored state, as the
  // callback's own answer stays false.
  if (code == TESSOR_CODE_ADD_POS) static_cast<CSceneOptimizer*>(user)->CancelProgress();
  return false;
}

}  // namespace

TEST(OptimizerRun, ACancelLeavesTheObjectsNotStartedUntouched) {
  for (bool inPlace : {true, false}) {
    ScenePtr scene(GridScene({10, 11, 12, 13}));
    CSceneOptimizer optimizer(inPlace ? 0u : unsigned(SCENEOPTIMIZER_KEEP_SOURCE));
    optimizer.SetScene(*scene, false);
    // With a single thread the objects are taken one after another, so the cancel during the first
    // finds the others not yet started. A larger team could have several under way.
    optimizer.SetMaxThreadCount(1);
    Prepare(optimizer);
    std::vector<C3DExtObject*> objects = Objects(*scene);
    std::vector<unsigned int> faceCounts;
    for (C3DExtObject* o : objects) faceCounts.push_back(o->GetOptimizedFaceList()->GetSize());
    // Installed after Prepare, so that only reports of the run can trigger the cancel.
    optimizer.SetProgressCallback(&CancelAtFirstReport, &optimizer);
    bool cancelled = false;
    // A cancelled run returns 0 even though the first object may have lost elements already.
    EXPECT_EQ(optimizer.Optimize(0.5, cancelled, kPointRatio), 0);
    EXPECT_TRUE(cancelled);
    // Only reduction in place is expected to leave the first object marked as partly reduced, so
    // the mark is not checked when the source is kept.
    if (inPlace) {
      EXPECT_TRUE(objects[0]->IsPartlyReduced());
    }
    // Starts at 1 because object 0 was under way when the cancel came.
    for (size_t i = 1; i < objects.size(); ++i) {
      EXPECT_EQ(objects[i]->GetRemovedPointsNumber(), 0) << i;
      EXPECT_FALSE(objects[i]->IsExtFlagSet(EXTOBJ_COSTS_READY)) << i;
      EXPECT_EQ(objects[i]->GetOptimizedFaceList()->GetSize(), faceCounts[i]) << i;
    }
  }
  // Lifts the limit of one thread set above, which would otherwise stay for later tests.
  OMPSetMaxThreadCount(0xFFFFFFFFu);
}

TEST(OptimizerRun, WithoutACallbackOnlyAnEarlierCancelStopsTheRun) {
  ScenePtr scene(GridScene(SixteenSizes()));
  CSceneOptimizer optimizer;
  optimizer.SetScene(*scene, false);
  Prepare(optimizer);
  optimizer.SetProgressCallback(nullptr, nullptr);
  // Optimize does not clear a cancel set before it starts, so the run ends with nothing removed
  // and reports itself cancelled.
  optimizer.CancelProgress();
  bool cancelled = false;
  EXPECT_EQ(optimizer.Optimize(0.5, cancelled, kFaceRatio), 0);
  EXPECT_TRUE(cancelled);
  for (C3DExtObject* o : Objects(*scene)) EXPECT_EQ(o->GetRemovedFacesNumber(), 0);
}

TEST(OptimizerRun, ARefusedWorkerThreadRunsTheTeamOnTheCallingThread) {
  // The reference run comes before the refusing starter is installed, so it still gets its worker
  // thread.
  const RunOutcome normal = Reduce(4, 0, 0.4, kFaceRatio);
  ThreadStarterScope refuse(&RefuseThread);
  ScenePtr scene(GridScene(SixteenSizes()));
  CSceneOptimizer optimizer;
  optimizer.SetScene(*scene, false);
  Prepare(optimizer);
  Recorder recorder;
  recorder.Install(optimizer);
  bool cancelled = true;
  // The total has to match the normal run's, since the results do not depend on which threads do
  // the work.
  EXPECT_EQ(optimizer.Optimize(0.4, cancelled, kFaceRatio), normal.removed);
  EXPECT_FALSE(cancelled);
  EXPECT_FALSE(optimizer.IsBusy());
  EXPECT_EQ(recorder.MainCodes().back(), 34u);
  bool again = false;
  EXPECT_EQ(optimizer.Optimize(0.4, again, kFaceRatio), 0);  // nothing left above 0.4
  // Together with the check before the second call, this shows that its 0 means nothing was left
  // to do and not that the run was refused as busy.
  EXPECT_FALSE(optimizer.IsBusy());
}

TEST(OptimizerRun, ProgressiveRatiosLeaveSmallObjectsWholeAboveTheirThreshold) {
  PreparedScene prepared({24, 8, 5}, SCENEOPTIMIZER_PROGRESSIVE);
  ScenePtr& scene = prepared.scene;
  CSceneOptimizer& optimizer = prepared.optimizer;
  bool cancelled = false;
  optimizer.Optimize(0.7, cancelled, kFaceRatio);
  int whole = 0;
  for (C3DExtObject* o : Objects(*scene)) {
    // A progressive run divides the global ratio by the object's threshold. A threshold of 0.5
    // gives 0.7 / 0.5 = 1.4, which is cut to 1 and leaves the object whole; one of 0.875 gives 0.8
    // and the object loses faces.
    if (o->GetProgressiveThreshold() < 0.7) {
      EXPECT_EQ(o->GetRemovedFacesNumber(), 0);
      ++whole;
    } else {
      EXPECT_GT(o->GetRemovedFacesNumber(), 0);
    }
  }
  // Makes sure that at least one object took the first branch, or the rule for small objects would
  // go untested.
  EXPECT_GT(whole, 0);
}

TEST(OptimizerRun, TheGlobalRatioMapsThroughTheThreshold) {
  struct Case {
    bool progressive;
    double ratio, threshold, expected;
    bool clamped;
  };
  // Progressive ratios are divided by the threshold: 0.5 / 0.25 = 2 is clamped to 1, and 0.1 /
  // 0.25 gives 0.4. A quotient of exactly 1 does not count as clamped, a threshold of 0 gives 0
  // instead of a division by zero, and without the progressive flag the ratio passes unchanged.
  for (const Case& c : {Case{true, 0.5, 0.25, 1.0, true}, Case{true, 0.1, 0.25, 0.4, false},
                        Case{false, 0.5, 0.25, 0.5, false}, Case{true, 0.25, 0.25, 1.0, false},
                        Case{true, 0.0, 0.0, 0.0, false}}) {
    // Starts as the opposite of the expected value, so the function has to write it in every case.
    bool clamped = !c.clamped;
    EXPECT_DOUBLE_EQ(CSceneOptimizer::GetObjectRatioFromGlobalRatio(c.progressive, c.ratio, c.threshold, 17, clamped),
                     c.expected);
    EXPECT_EQ(clamped, c.clamped);
  }
  // The member form asks the optimizer whether ratios are progressive.
  ScenePtr scene(GridScene({4, 5}));
  CSceneOptimizer optimizer;
  optimizer.SetScene(*scene, false);
  bool clamped = false;
  EXPECT_EQ(optimizer.GetObjectRatioFromGlobalRatio(0.5, 0.25, 17, clamped), 0.5);
  optimizer.SetFlag(SCENEOPTIMIZER_PROGRESSIVE, true);
  EXPECT_EQ(optimizer.GetObjectRatioFromGlobalRatio(0.5, 0.25, 17, clamped), 1.0);
  EXPECT_TRUE(clamped);
}

TEST(OptimizerRun, PredictedRatios) {
  EXPECT_EQ(CSceneOptimizer::DefaultPredictiveRatio(nullptr), 1.0);
  dectest::ObjectPtr empty(new C3DExtObject);
  EXPECT_EQ(CSceneOptimizer::DefaultPredictiveRatio(empty.get()), 1.0);
  // 20 points: too small to predict.
  dectest::ObjectPtr small(Grid(1));
  EXPECT_EQ(CSceneOptimizer::DefaultPredictiveRatio(small.get()), 1.0);
  // 441 points, no corner, a fifth on the border: the square root of 0.15.
  dectest::ObjectPtr grid(Grid(20));
  EXPECT_DOUBLE_EQ(CSceneOptimizer::DefaultPredictiveRatio(grid.get()), std::sqrt(0.15));
  CSceneOptimizer optimizer;
  EXPECT_EQ(optimizer.ComputePredictiveRatio(nullptr), 1.0);
  EXPECT_DOUBLE_EQ(optimizer.ComputePredictiveRatio(grid.get()), std::sqrt(0.15));
}

TEST(OptimizerRun, ThePredictiveFlagReducesEachObjectToItsPredictedCount) {
  const std::vector<int> sizes = {12, 20, 30};
  // The ratio 0.9 has no part in the expected result: each object's own predicted ratio takes its
  // place.
  const RunOutcome run = Reduce(4, 0, 0.9, CSceneOptimizer::OPTIMIZE_PREDICTIVE_RATIO | kFaceRatio, sizes);
  // The same by hand, object by object.
  ScenePtr scene(GridScene(sizes));
  CSceneOptimizer optimizer;
  optimizer.SetScene(*scene, false);
  Prepare(optimizer);
  size_t i = 0;
  for (C3DExtObject* o : Objects(*scene)) {
    bool cancelled = false;
    // This call takes a number of points instead of a ratio, so the predicted ratio is multiplied
    // by the removable points. A ratio of 0.5 with 300 removable points would pass 150.
    o->Optimize(CSceneOptimizer::DefaultPredictiveRatio(o) * o->GetInitialRemovablePointsNumber(), cancelled, 34);
    EXPECT_EQ(run.objects[i++].removedPoints, o->GetRemovedPointsNumber());
  }
}

TEST(OptimizerRun, TheRunTimeIsLoggedWhenTheLogIsOn) {
  // mkdtemp writes the final name over the X characters, so this must be a writable array and not
  // a pointer to a literal.
  char pattern[] = "/tmp/optimizer_log_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string path = std::string(pattern) + "/run.log";
  CloseLogFile();
  ASSERT_TRUE(SetLogFile(CXTString<wchar_t>(XCA2W(path.c_str(), xEncodingUtf8)), LOGFILE_NEW, LOGLEVEL_ALL));
  Reduce(2, 0, 0.5, kFaceRatio, {6, 7});
  // Closed before reading, so that the whole text has reached the file.
  CloseLogFile();
  std::ifstream file(path, std::ios::binary);
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::string text;  // the ASCII of the UTF-16LE units
  // Skips the two bytes ahead of the text and keeps the low byte of each unit: O is stored as 4F
  // 00 and gives 4F.
  for (size_t k = 2; k + 1 < bytes.size(); k += 2) text.push_back(bytes[k]);
  EXPECT_NE(text.find("Optimization time: "), std::string::npos);
  EXPECT_NE(text.find(" ms\n"), std::string::npos);
  std::filesystem::remove_all(pattern);
}

namespace {

// Reaches the worker and team helpers of the long operations.
struct Helpers : CSceneOptimizer {
  using CSceneOptimizer::ForEachInTeam;
  using CSceneOptimizer::RunInWorker;
  using CSceneOptimizer::RunWorkerOfRun;
};

// A team whose fourth item fails.
void ForEachInTeamThrowing(Helpers&, std::atomic<int>& ran) {
  Helpers::ForEachInTeam(64, [&ran](int i) {
    if (i == 3) throw 3;
    ran.fetch_add(1);
  });
}

}  // namespace

TEST(OptimizerRun, AFailureOfTheWorkIsThrownOnTheCallingThread) {
  Helpers helpers;
  std::atomic<int> ran{0};
  EXPECT_THROW(ForEachInTeamThrowing(helpers, ran), int);
  int polls = 0;
  EXPECT_THROW(helpers.RunInWorker([] { throw 7; }, [&polls] { ++polls; }), int);
  // The poll runs at least once even when the work throws at once.
  EXPECT_GE(polls, 1);
  // Work that ends normally: the last poll follows its end.
  bool done = false, seenDone = false;
  // Each poll overwrites seenDone, so it ends as true only if the last poll ran after the work had
  // finished.
  helpers.RunInWorker([&done] { done = true; }, [&] { seenDone = done; });
  EXPECT_TRUE(seenDone);
}

// A run whose work or first poll throws still sends its end, after its own
// undo; a run that ends normally leaves its end to the caller.
TEST(OptimizerRun, ARunThatThrowsEndsAfterItsUndo) {
  Helpers helpers;
  opttest::Recorder recorder;
  recorder.Install(helpers);
  int endsAtUndo = -1;
  // Notes how many end codes had been sent when the undo ran, which shows the order of the two; -1
  // would mean that it never ran.
  const auto undo = [&] { endsAtUndo = recorder.Count(TESSOR_CODE_RUN_END); };
  EXPECT_THROW(helpers.RunWorkerOfRun([] { throw 7; }, [] {}, undo), int);
  EXPECT_EQ(endsAtUndo, 0);
  EXPECT_EQ(recorder.Count(TESSOR_CODE_RUN_END), 1);
  bool worked = false;
  // With the last argument true the first poll comes before the work, so its exception keeps the
  // work from starting. The undo sees the one end code of the call before, and this call then
  // sends the second.
  EXPECT_THROW(helpers.RunWorkerOfRun([&worked] { worked = true; }, [] { throw 8; }, undo, true), int);
  EXPECT_FALSE(worked);
  EXPECT_EQ(endsAtUndo, 1);
  EXPECT_EQ(recorder.Count(TESSOR_CODE_RUN_END), 2);
  helpers.RunWorkerOfRun([&worked] { worked = true; }, [] {});
  EXPECT_TRUE(worked);
  // The count stays at 2, as a run that ends normally sends no end code itself.
  EXPECT_EQ(recorder.Count(TESSOR_CODE_RUN_END), 2);
}
