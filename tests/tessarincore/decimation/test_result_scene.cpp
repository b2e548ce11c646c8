// The multiresolution result scene: building it once with its progress,
// the flag table of GetScene, a cancelled build that keeps the source, and
// the group operations on its objects (ratio, count by bisection, locks,
// the queries).
#include <gtest/gtest.h>

#include "scene_optimizer_test_support.h"
#include "tessarincore/decimation/mr_object_properties.h"
#include "tessarincore/decimation/multiresolution_object.h"
#include "tessarincore/decimation/scene_optimizer.h"
#include "tessarincore/decimation/track_contractions.h"

using namespace opttest;

namespace {

// Both flags are needed for a result scene: the test that passes only SCENEOPTIMIZER_KEEP_SOURCE
// gets a null result, because the levels are replayed from the tracked contractions.
constexpr unsigned int kTrack = SCENEOPTIMIZER_KEEP_SOURCE | SCENEOPTIMIZER_TRACK_CONTRACTIONS;

// An optimizer over a scene of grids reduced completely with tracking.
struct Reduced {
  CSceneOptimizer optimizer;
  Recorder recorder;
  C3DScene* scene;

  explicit Reduced(const std::vector<int>& sizes, unsigned int flags = kTrack, bool owned = false)
      : optimizer(flags), scene(GridScene(sizes)) {
    optimizer.SetScene(*scene, owned);
    recorder.Install(optimizer);
    bool cancelled = false;
    // Ratio 0.0 reduces as far as the objects allow, so the log covers the whole range that the
    // result objects replay later.
    optimizer.Optimize(0.0, cancelled, MRRATIO_RATIO);
    std::lock_guard<std::mutex> guard(recorder.lock);
    // The calls of Optimize are dropped so that a test sees only what GetScene reports. The
    // recorder's lock is held because the call list is guarded by it wherever it is touched.
    recorder.calls.clear();
  }
  ~Reduced() {
    // The ownership is read before Clean, which makes the optimizer forget its scene. An owned
    // scene is released by the optimizer, so only a scene that is not owned is released here;
    // doing both would release it twice.
    const bool owned = optimizer.OptimizerHandleDeletion();
    optimizer.Clean();
    if (!owned) DeleteMe(scene);
  }
};

// Collects the multiresolution objects in the order in which the scene walk meets their nodes.
// Nodes holding another kind of object fail the cast and are left out, so an index into the result
// matches a node's position only when every node holds such an object.
std::vector<CMultiresolutionObject1*> MRObjects(C3DScene* scene) {
  std::vector<CMultiresolutionObject1*> out;
  C3DNodePos pos = scene->GetFirstNode(7, 1, nullptr, nullptr);
  C3DBaseObject* object = nullptr;
  while (scene->GetNextNode(object, pos) != nullptr)
    if (auto* mr = dynamic_cast<CMultiresolutionObject1*>(object)) out.push_back(mr);
  return out;
}

int Total(const std::vector<CMultiresolutionObject1*>& objects, bool faces) {
  int sum = 0;
  for (auto* mr : objects) {
    int f = 0, p = 0;
    mr->GetCurrentSize(f, p);
    sum += faces ? f : p;
  }
  return sum;
}

}  // namespace

TEST(ResultScene, BuildsOnceWithItsProgressThenServesTheSameScene) {
  Reduced r({6, 10});
  C3DScene* result = r.optimizer.GetScene(CSceneOptimizer::SCENE_RESULT);
  ASSERT_NE(result, nullptr);
  EXPECT_NE(result, r.scene);
  EXPECT_TRUE(r.optimizer.HasMultiresolutionScene());
  const std::vector<unsigned int> codes = r.recorder.MainCodes();
  // The first, second and last codes are checked below, and three entries keep these positions
  // distinct.
  ASSERT_GE(codes.size(), 3u);
  EXPECT_EQ(codes.front(), TESSOR_CODE_RUN_BEGIN);
  EXPECT_EQ(codes[1], TESSOR_CODE_OBJECT_COUNT);
  EXPECT_EQ(codes.back(), TESSOR_CODE_RUN_END);
  // Every node of the copy holds its object's multiresolution object, at
  // full resolution, linked to its reducible object; nothing is selected.
  // The scene copy lists siblings in the reverse order of the source.
  const auto mr = MRObjects(result);
  ASSERT_EQ(mr.size(), 2u);
  const auto ext = Objects(*r.scene);
  for (size_t i = 0; i < mr.size(); ++i) {
    // With two objects, mr[0] pairs with ext[1] and mr[1] with ext[0]. The larger grid therefore
    // comes first in the copy, which the threshold checks below rely on.
    EXPECT_EQ(mr[i]->GetExtObject(), ext[mr.size() - 1 - i]);
    EXPECT_EQ(mr[i]->GetOptimizer(), &r.optimizer);
    EXPECT_DOUBLE_EQ(mr[i]->GetCurrentRatio(), 1.0);
  }
  // The smaller object's threshold comes from the larger one.
  EXPECT_DOUBLE_EQ(mr[0]->GetProgressiveThreshold(), 1.0);
  EXPECT_DOUBLE_EQ(mr[1]->GetProgressiveThreshold(),
                   CSceneOptimizer::ComputeProgressiveThreshold(mr[1]->GetRemovablePtNbr(), mr[0]->GetRemovablePtNbr()));
  {
    std::lock_guard<std::mutex> guard(r.recorder.lock);
    // With the record emptied, any code found after the second request could only come from a
    // second build.
    r.recorder.calls.clear();
  }
  EXPECT_EQ(r.optimizer.GetScene(CSceneOptimizer::SCENE_RESULT), result);
  EXPECT_TRUE(r.recorder.MainCodes().empty());
}

TEST(ResultScene, TheSourceAndTheAnySceneNeverBuild) {
  Reduced r({6});
  EXPECT_EQ(r.optimizer.GetScene(CSceneOptimizer::SCENE_ANY), r.scene);
  EXPECT_EQ(r.optimizer.GetScene(CSceneOptimizer::SCENE_SOURCE), r.scene);
  EXPECT_FALSE(r.optimizer.HasMultiresolutionScene());
  // With SCENE_COPY the caller receives a scene of its own and must release it. Its objects are no
  // longer reducible ones, hence the empty list from Objects.
  C3DScene* copy = r.optimizer.GetScene(CSceneOptimizer::SCENE_SOURCE | CSceneOptimizer::SCENE_COPY);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, r.scene);
  EXPECT_EQ(Objects(*copy).size(), 0u);
  DeleteMe(copy);
  C3DScene* result = r.optimizer.GetScene(CSceneOptimizer::SCENE_RESULT);
  // Once a result exists, SCENE_ANY prefers it to the source it returned above.
  EXPECT_EQ(r.optimizer.GetScene(CSceneOptimizer::SCENE_ANY), result);
}

TEST(ResultScene, FrozenInPlaceReleasesAnOwnedSource) {
  Reduced r({6, 8}, kTrack, true);
  C3DScene* result = r.optimizer.GetScene(CSceneOptimizer::SCENE_FROZEN | CSceneOptimizer::SCENE_RELEASE_SOURCE);
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(r.optimizer.GetSourceScene(), nullptr);
  for (auto* mr : MRObjects(result)) {
    // Freezing in place drops the log and the link to the reducible object, so nothing is left to
    // remove and the source can go without leaving a pointer to it.
    EXPECT_EQ(mr->GetTrackInfo(), nullptr);
    EXPECT_EQ(mr->GetExtObject(), nullptr);
    EXPECT_EQ(mr->GetRemovablePtNbr(), 0);
  }
}

TEST(ResultScene, FrozenCopyLeavesTheResultReplayable) {
  Reduced r({6});
  C3DScene* result = r.optimizer.GetScene(CSceneOptimizer::SCENE_RESULT);
  ASSERT_NE(result, nullptr);
  auto* mr = MRObjects(result)[0];
  // With MRRATIO_FACES the call returns the face count it reached, which is the count the frozen
  // copy must show.
  const int faces = mr->SetObjectRatio(0.3, 0, MRRATIO_RATIO | MRRATIO_FACES);
  C3DScene* copy = r.optimizer.GetScene(CSceneOptimizer::SCENE_FROZEN | CSceneOptimizer::SCENE_COPY);
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(copy, result);
  C3DNodePos pos = copy->GetFirstNode(7, 1, nullptr, nullptr);
  C3DBaseObject* object = nullptr;
  ASSERT_NE(copy->GetNextNode(object, pos), nullptr);
  ASSERT_NE(C3DBaseObject::ToGeomObject(object), nullptr);
  // The copy holds plain geometry at the level that was current when it was made, not at full
  // resolution.
  EXPECT_EQ(int(C3DBaseObject::ToGeomObject(object)->GetFaceNbr()), faces);
  DeleteMe(copy);
  EXPECT_NE(mr->GetTrackInfo(), nullptr);
  // Going back to ratio 1.0 must yield more faces than before, which works only if freezing the
  // copy left the result's log intact.
  EXPECT_GT(mr->SetObjectRatio(1.0, 0, MRRATIO_RATIO | MRRATIO_FACES), faces);
}

TEST(ResultScene, CancelledBuildKeepsTheSourceAndItsReductions) {
  Reduced r({6, 8}, kTrack, true);
  // The cancel is set before the build starts, so the request fails although it also asks to
  // release the source. The release may happen only after a successful build, or the reductions
  // would be lost.
  r.optimizer.CancelProgress();
  EXPECT_EQ(r.optimizer.GetScene(CSceneOptimizer::SCENE_FROZEN | CSceneOptimizer::SCENE_RELEASE_SOURCE),
            nullptr);
  EXPECT_FALSE(r.optimizer.HasMultiresolutionScene());
  ASSERT_EQ(r.optimizer.GetSourceScene(), r.scene);
  for (C3DExtObject* o : Objects(*r.scene)) EXPECT_NE(o->GetTrackInfo(), nullptr);
  // Without the cancel the next request builds.
  const_cast<TessorProgressInfo&>(r.optimizer.GetProgressInfo()).SetCancelState(false);
  EXPECT_NE(r.optimizer.GetScene(CSceneOptimizer::SCENE_RESULT), nullptr);
}

TEST(ResultScene, WithoutTrackingNoResultIsBuilt) {
  Reduced r({6}, SCENEOPTIMIZER_KEEP_SOURCE);
  EXPECT_EQ(r.optimizer.GetScene(CSceneOptimizer::SCENE_RESULT | CSceneOptimizer::SCENE_RELEASE_SOURCE),
            nullptr);
  EXPECT_EQ(r.optimizer.GetSourceScene(), r.scene);
  // Without a result scene the group calls have nothing to act on: setting fails, counts are 0,
  // and ratios count as equal because no two differ.
  EXPECT_FALSE(r.optimizer.SetMultiresolutionRatio(0.5, 0, 0x11, CSceneOptimizer::APPLY_TO_ALL));
  EXPECT_EQ(r.optimizer.GetMultiresolutionInfo(CSceneOptimizer::MRINFO_MAX_FACES, CSceneOptimizer::APPLY_TO_ALL), 0);
  EXPECT_TRUE(r.optimizer.HasSameRatio(CSceneOptimizer::APPLY_TO_ALL));
}

TEST(ResultScene, RestorePathShowsTheReducedObjectsAfterResettingThem) {
  CSceneOptimizer optimizer(SCENEOPTIMIZER_KEEP_SOURCE);
  C3DScene* scene = GridScene({8});
  optimizer.SetScene(*scene, true);
  bool cancelled = false;
  optimizer.Optimize(0.5, cancelled, MRRATIO_RATIO | MRRATIO_FACES);
  C3DExtObject* o = Objects(*scene)[0];
  // Removed faces still take up entries in the optimized list, so the live count is the list size
  // less the removed number.
  const int reduced = int(o->GetOptimizedFaceList()->GetSize()) - o->GetRemovedFacesNumber();
  // A grid of 8 has 2 * 8 * 8 = 128 faces. Staying below that proves a reduction took place,
  // without which the checks below would show nothing.
  ASSERT_LT(reduced, 128);
  EXPECT_EQ(optimizer.GetScene(CSceneOptimizer::SCENE_RESET), scene);
  // The reduced faces stay shown and are the object's own now.
  EXPECT_EQ(int(o->GetFaceNbr()), reduced);
  // Both getters return the same list, so the reduced faces have replaced the initial ones and 128
  // faces can no longer be restored from this object.
  EXPECT_EQ(o->GetInitialFaceList(), o->GetFaceList());
  EXPECT_FALSE(o->IsExtFlagSet(EXTOBJ_OPTIMIZED_GEOMETRY));
  // The initial geometry on request.
  CSceneOptimizer other(SCENEOPTIMIZER_KEEP_SOURCE);
  C3DScene* second = GridScene({8});
  other.SetScene(*second, true);
  other.Optimize(0.5, cancelled, MRRATIO_RATIO | MRRATIO_FACES);
  other.GetScene(CSceneOptimizer::SCENE_INITIAL);
  EXPECT_EQ(Objects(*second)[0]->GetFaceNbr(), 128u);
}

TEST(ResultScene, GroupRatiosCountsAndLocks) {
  Reduced r({6, 10});
  ASSERT_NE(r.optimizer.GetScene(CSceneOptimizer::SCENE_RESULT), nullptr);
  const auto mr = MRObjects(r.optimizer.GetScene(CSceneOptimizer::SCENE_ANY));
  const auto all = CSceneOptimizer::APPLY_TO_ALL;
  const int maxFaces = r.optimizer.GetMultiresolutionInfo(CSceneOptimizer::MRINFO_MAX_FACES, all);
  const int minFaces = r.optimizer.GetMultiresolutionInfo(CSceneOptimizer::MRINFO_MIN_FACES, all);
  // Each grid of n has 2 * n * n faces, so the total is 72 + 200 = 272.
  EXPECT_EQ(maxFaces, 2 * 36 + 2 * 100);
  // A ratio above 1 is 1.
  EXPECT_TRUE(r.optimizer.SetMultiresolutionRatio(0.2, 0, 0x11, all));
  EXPECT_TRUE(r.optimizer.HasSameRatio(all));
  EXPECT_TRUE(r.optimizer.SetMultiresolutionRatio(1.7, 0, 0x11, all));
  EXPECT_EQ(r.optimizer.GetMultiresolutionInfo(CSceneOptimizer::MRINFO_CURRENT_FACES, all), maxFaces);
  // A total count found by bisection.
  const int target = (maxFaces + minFaces) / 2;
  EXPECT_TRUE(r.optimizer.SetMultiresolutionRatio(0.0, target, 0x12, all));
  // Levels change by whole contractions, each of which can take more than one face, so the total
  // may miss the target slightly.
  EXPECT_NEAR(Total(mr, true), target, 4);
  // A target of 0 is below what the objects can reach, and the total stops at the minimum.
  EXPECT_TRUE(r.optimizer.SetMultiresolutionRatio(0.0, 0, 0x12, all));
  EXPECT_EQ(Total(mr, true), minFaces);
  // One object set by a count: the ratios differ.
  mr[0]->SetObjectRatio(0.0, 40, MRRATIO_AT_MOST | MRRATIO_FACES);
  EXPECT_FALSE(r.optimizer.HasSameRatio(all));
  // Locks: a locked object keeps its level unless the lock is overridden.
  EXPECT_EQ(r.optimizer.LockOptimizeRatio(true, all), 2);
  EXPECT_EQ(r.optimizer.LockOptimizeRatio(true, all), 0);
  EXPECT_TRUE(r.optimizer.HasLockedRatio());
  const int locked = Total(mr, true);
  r.optimizer.SetMultiresolutionRatio(1.0, 0, 0x11, all);
  EXPECT_EQ(Total(mr, true), locked);
  r.optimizer.SetMultiresolutionRatio(1.0, 0, 0x11 | MRRATIO_IGNORE_LOCK, all);
  EXPECT_EQ(Total(mr, true), maxFaces);
  // The override above ignored the locks without removing them, so unlocking still changes two
  // objects.
  EXPECT_EQ(r.optimizer.LockOptimizeRatio(false, all), 2);
  EXPECT_FALSE(r.optimizer.HasLockedRatio());
}

TEST(ResultScene, SelectionQueries) {
  Reduced r({6, 8});
  const auto sel = CSceneOptimizer::APPLY_TO_SELECTION;
  EXPECT_EQ(r.optimizer.GetApplyToMode(), CSceneOptimizer::APPLY_TO_ALL);
  C3DNodePos pos = r.scene->GetFirstNode(7, 1, nullptr, nullptr);
  C3DSceneNode* first = r.scene->GetNextNode(pos);
  first->SetFlag(SCENE_NODE_SELECTED, true);
  EXPECT_EQ(r.optimizer.GetApplyToMode(), sel);
  EXPECT_DOUBLE_EQ(r.optimizer.GetMaxThresholdFromSelection(CSceneOptimizer::APPLY_TO_ALL), 1.0);
  C3DScene* result = r.optimizer.GetScene(CSceneOptimizer::SCENE_RESULT);
  ASSERT_NE(result, nullptr);
  // The copy selects nothing; selecting one of its nodes chooses it alone.
  EXPECT_EQ(r.optimizer.GetApplyToMode(), CSceneOptimizer::APPLY_TO_ALL);
  pos = result->GetFirstNode(7, 1, nullptr, nullptr);
  result->GetNextNode(pos)->SetFlag(SCENE_NODE_SELECTED, true);
  EXPECT_EQ(r.optimizer.GetApplyToMode(), sel);
  const auto mr = MRObjects(result);
  int f = 0, p = 0;
  mr[0]->GetMaxSize(f, p);
  // mr[0] belongs to the selected node because MRObjects walks the scene in the same way, so its
  // maximum alone is the answer.
  EXPECT_EQ(r.optimizer.GetMultiresolutionInfo(CSceneOptimizer::MRINFO_MAX_POINTS, sel), p);
  EXPECT_EQ(r.optimizer.LockOptimizeRatio(true, sel), 1);
  EXPECT_FALSE(mr[1]->IsRatioLocked());
}
