// The scene optimizer's record: scene binding and ownership, the flags,
// node selection, the optimisable-object lists and the scene-wide queries.
#include <gtest/gtest.h>

#include "scene_optimizer_test_support.h"
#include "tessarincore/decimation/multiresolution_object.h"

using opttest::AddObject;
using opttest::Grid;
using opttest::GridScene;
using opttest::Objects;
using opttest::Prepare;
using opttest::ScenePtr;

namespace {

// A replayable object standing for the real one: only its lock and its
// links matter here.
class FakeMultiresolutionObject : public CMultiresolutionObject {
 public:
  FakeMultiresolutionObject(CSceneOptimizer* optimizer, C3DExtObject* object, C3DSceneNode* node)
      : CMultiresolutionObject(optimizer, object, node) {}
  void LockRatio(bool lock) override { m_locked = lock; }
  bool IsRatioLocked() const override { return m_locked; }
  int SetObjectRatio(double, int, unsigned int) override { return ++m_levelsSet; }
  int m_levelsSet = 0;
  // The rest of the interface, unused here.
  double GetCurrentRatio() const override { return 1.0; }
  int GetRemovableFaceNbr() const override { return 0; }
  int GetRemovablePtNbr() const override { return 0; }
  void GetMinSize(int& faces, int& points) const override { faces = points = 0; }
  void GetMaxSize(int& faces, int& points) const override { faces = points = 0; }
  void GetCurrentSize(int& faces, int& points) const override { faces = points = 0; }
  // The comma expression clears the output flag first and then returns 0, so the caller never
  // reads an unset value.
  int GetTargetCount(double, unsigned int, bool& limited) const override { return limited = false, 0; }
  void SetMinSize(int, int) override {}
  void SetMaxSize(int, int) override {}
  bool IsMultiResFlagSet(_MROBJECT_PROPERTIES) const override { return false; }
  void SetMultiResFlag(_MROBJECT_PROPERTIES, bool) override {}
  void SetProgressive(bool) override {}
  void SetProgressiveThreshold(double) override {}
  double GetProgressiveThreshold() const override { return 1.0; }

 private:
  // Starts unlocked. The optimizer reads it through IsRatioLocked when it lists objects for
  // APPLY_TO_UNLOCKED.
  bool m_locked = false;
};

// Exposes the result scene.
struct ResultOptimizer : CSceneOptimizer {
  using CSceneOptimizer::CSceneOptimizer;
  using CSceneOptimizer::GetExtObject;
  using CSceneOptimizer::SetMultiresolutionScene;
};

}  // namespace

TEST(SceneOptimizer, SetSceneBindsObjectsAndFollowsTheOwnershipTable) {
  C3DScene* first = GridScene({4, 5});
  C3DScene* second = GridScene({3});
  // The count is now 2: one reference for the test and one that passes to the optimizer with the
  // owning SetScene below.
  first->AddRef();  // kept alive to see its release
  {
    CSceneOptimizer optimizer;
    EXPECT_EQ(optimizer.GetFlags(), 0u);
    optimizer.SetScene(*first, true);
    EXPECT_FALSE(optimizer.IsNewScene());
    EXPECT_TRUE(optimizer.OptimizerHandleDeletion());
    C3DSceneNode* node = first->GetChildNode(nullptr);
    auto* object = dynamic_cast<C3DExtObject*>(node->GetBaseObject());
    ASSERT_NE(object, nullptr);
    // Binding writes both links into the object, to its optimizer and to its node, so an object
    // can find its way back from either side.
    EXPECT_EQ(object->GetOptimizer(), &optimizer);
    EXPECT_EQ(object->GetNode(), node);

    // The same scene again changes nothing, not even the ownership.
    optimizer.SetScene(*first, false);
    EXPECT_FALSE(optimizer.IsNewScene());
    EXPECT_TRUE(optimizer.OptimizerHandleDeletion());
    // A count of still 2 shows that binding the same scene again neither released nor added a
    // reference.
    EXPECT_EQ(first->GetRefCount(), 2);

    // A second scene, not owned: the owned first one is released.
    optimizer.SetScene(*second, false);
    // The first binding did not count as a new scene; replacing one scene with another does.
    EXPECT_TRUE(optimizer.IsNewScene());
    EXPECT_FALSE(optimizer.OptimizerHandleDeletion());
    // Replacing an owned scene drops the optimizer's reference, from 2 to 1. Without the extra
    // reference the scene would already be gone here.
    EXPECT_EQ(first->GetRefCount(), 1);
    EXPECT_EQ(optimizer.GetSourceScene(), second);
  }
  // The optimizer did not own the second scene: it is still ours.
  EXPECT_EQ(second->GetRefCount(), 1);
  DeleteMe(second);
  DeleteMe(first);
}

TEST(SceneOptimizer, DetachDeleteAndCleanRelease) {
  C3DScene* scene = GridScene({3});
  scene->AddRef();
  CSceneOptimizer optimizer;
  optimizer.SetScene(*scene, true);
  // Detaching hands the scene back with its reference, even though it was owned. The count
  // therefore stays at 2, and the same reference can be given to the optimizer again below.
  EXPECT_EQ(optimizer.DetachScene(), scene);
  EXPECT_EQ(optimizer.GetSourceScene(), nullptr);
  EXPECT_EQ(scene->GetRefCount(), 2);  // nothing released
  optimizer.SetScene(*scene, true);
  // Unlike detaching, this releases the owned scene: the count goes from 2 to 1, leaving the
  // test's own reference.
  optimizer.DeleteScene();
  EXPECT_EQ(optimizer.GetSourceScene(), nullptr);
  EXPECT_EQ(scene->GetRefCount(), 1);
  optimizer.SetScene(*scene, false);
  optimizer.Clean();  // not owned: forgotten only
  EXPECT_EQ(scene->GetRefCount(), 1);
  // The last reference belongs to the test, since the final binding was not an owning one.
  DeleteMe(scene);
}

TEST(SceneOptimizer, FlagsSaveAndLoadOnlyTheLowHalf) {
  CSceneOptimizer optimizer;
  optimizer.SetFlags(SCENEOPTIMIZER_KEEP_SOURCE | SCENEOPTIMIZER_PROGRESSIVE, true);
  // SCENEOPTIMIZER_KEEP_SOURCE lies in the high half and is not saved, so it is a setting of the
  // running optimizer only.
  EXPECT_EQ(optimizer.SaveFlags(), unsigned(SCENEOPTIMIZER_PROGRESSIVE));
  // Loading adds bits to the present flags instead of replacing them, so loading 0 changes
  // nothing.
  optimizer.LoadFlags(0);
  EXPECT_EQ(optimizer.GetFlags(), unsigned(SCENEOPTIMIZER_KEEP_SOURCE | SCENEOPTIMIZER_PROGRESSIVE));
  optimizer.LoadFlags(0xFFFF0001u);  // sets the low bits, never a high one, never clears
  EXPECT_EQ(optimizer.GetFlags(), unsigned(SCENEOPTIMIZER_KEEP_SOURCE | SCENEOPTIMIZER_PROGRESSIVE | 1));
  optimizer.SetFlag(SCENEOPTIMIZER_PROGRESSIVE, false);
  EXPECT_FALSE(optimizer.IsFlagSet(SCENEOPTIMIZER_PROGRESSIVE));
  // A combined mask counts as set only if all its bits are. Here SCENEOPTIMIZER_KEEP_SOURCE is
  // still on but SCENEOPTIMIZER_PROGRESSIVE was just cleared.
  EXPECT_FALSE(optimizer.IsFlagSet(_SCENEOPTIMIZER_FLAGS(SCENEOPTIMIZER_KEEP_SOURCE | SCENEOPTIMIZER_PROGRESSIVE)));
}

TEST(SceneOptimizer, QueriesWithoutAScene) {
  CSceneOptimizer optimizer;
  // Without a scene the constraint ratio is -1 rather than 0, and the mode is the default one. The
  // other numeric queries below answer 0.
  EXPECT_EQ(optimizer.GetConstraintRatio(), -1.0f);
  EXPECT_EQ(optimizer.GetOptimizeMode(), kDefaultOptimizeMode);
  EXPECT_EQ(optimizer.GetOptimizeExtMode(), 0u);
  EXPECT_EQ(optimizer.GetSymetryTolerance(), 0.0f);
  EXPECT_EQ(optimizer.GetNormalThreshold(), 0.0);
  EXPECT_EQ(optimizer.GetInitialRemovablePointsNumber(), 0);
  EXPECT_EQ(optimizer.GetSymetricPairsNumber(), 0);
  EXPECT_FALSE(optimizer.ContainMaterialFrontier());
  EXPECT_FALSE(optimizer.ContainUVWInfo());
  EXPECT_FALSE(optimizer.IsProgressiveRatioEnabled());
  CSceneOptimizer::OptimizableObjects list;
  EXPECT_EQ(optimizer.GetOptimizableObjects(list, CSceneOptimizer::APPLY_TO_ALL, true), 0);

  // A scene whose only object is not reducible.
  ScenePtr plain(new C3DScene);
  // A plain C3DObject is not a C3DExtObject, so the queries find nothing to combine and give the
  // same answers as without a scene.
  AddObject(*plain, new C3DObject);
  optimizer.SetScene(*plain, false);
  EXPECT_EQ(optimizer.GetOptimizeMode(), kDefaultOptimizeMode);
  EXPECT_EQ(optimizer.GetConstraintRatio(), -1.0f);
}

TEST(SceneOptimizer, QueriesCombineTheObjects) {
  ScenePtr scene(GridScene({4, 6}));
  CSceneOptimizer optimizer;
  optimizer.SetScene(*scene, false);
  std::vector<C3DExtObject*> objects = Objects(*scene);
  objects[0]->SetOptimizeMode(kDefaultOptimizeMode, true);
  objects[1]->SetOptimizeMode(OPTIMIZE_MODE_WORD(0x1C00040), true);
  objects[1]->SetOptimizeExtMode(kOptimizeExtKeepRebuildData, true);
  objects[0]->SetConstraintRatio(0.5f);
  // The modes are merged bit by bit: the answer keeps the second object's 0x1C00040 and adds the
  // bit 0x20 from the first.
  EXPECT_EQ(optimizer.GetOptimizeMode(), OPTIMIZE_MODE_WORD(0x1C00060));
  EXPECT_EQ(optimizer.GetOptimizeExtMode(), kOptimizeExtKeepRebuildData);
  EXPECT_EQ(optimizer.GetConstraintRatio(), 0.5f);
  // No object keeps normals: every threshold is -1, the answer 0.
  EXPECT_EQ(optimizer.GetNormalThreshold(), 0.0);
  // Point counts are summed over the objects, unlike the modes and the ratio.
  EXPECT_EQ(optimizer.GetInitialRemovablePointsNumber(),
            objects[0]->GetInitialRemovablePointsNumber() + objects[1]->GetInitialRemovablePointsNumber());
  EXPECT_GT(optimizer.GetInitialRemovablePointsNumber(), 0);
  EXPECT_EQ(optimizer.GetInitialRemovableElementNumber(true), optimizer.GetInitialRemovableFacesNumber());
}

TEST(SceneOptimizer, ASharedObjectCountsPerNodeAndIsSetOnce) {
  ScenePtr scene(new C3DScene);
  C3DSceneNode* node = AddObject(*scene, Grid(5));
  // The instance is a second node holding the same object, so a walk over the nodes meets the
  // object twice.
  scene->AddNode(nullptr, scene->CreateInstance(node), true);
  CSceneOptimizer optimizer;
  optimizer.SetScene(*scene, false);
  Prepare(optimizer);
  auto* object = dynamic_cast<C3DExtObject*>(node->GetBaseObject());
  // The count is taken per node, so the shared object contributes twice.
  EXPECT_EQ(optimizer.GetInitialRemovablePointsNumber(), 2 * object->GetInitialRemovablePointsNumber());
  optimizer.LockInitialization();
  // The lock is a counter on the object. Locking once per node would make it 2, so the walk has to
  // skip an object it has already handled.
  EXPECT_EQ(object->GetInitializationLockCount(), 1);
  optimizer.UnlockInitialization();
  EXPECT_EQ(object->GetInitializationLockCount(), 0);
  // One reducible object: progressive ratios stay off.
  optimizer.SetFlag(SCENEOPTIMIZER_PROGRESSIVE, true);
  // Progressive ratios compare objects with each other. Two nodes that share one object do not
  // make two objects.
  EXPECT_FALSE(optimizer.IsProgressiveRatioEnabled());
}

TEST(SceneOptimizer, HiddenNodesAreLeftOutOnlyWhenAsked) {
  ScenePtr scene(GridScene({3, 4}));
  C3DSceneNode* hidden = scene->GetChildNode(nullptr);
  hidden->SetFlag(SCENE_NODE_HIDDEN, true);
  ResultOptimizer optimizer;
  optimizer.SetScene(*scene, false);
  optimizer.SetFlag(SCENEOPTIMIZER_PROGRESSIVE, true);
  // Hiding alone excludes nothing; the node drops out only when SCENEOPTIMIZER_SKIP_HIDDEN is set
  // as well.
  EXPECT_TRUE(optimizer.CanOptimizeNode(hidden));
  EXPECT_TRUE(optimizer.IsProgressiveRatioEnabled());
  optimizer.SetFlag(SCENEOPTIMIZER_SKIP_HIDDEN, true);
  EXPECT_FALSE(optimizer.CanOptimizeNode(hidden));
  // With the hidden node left out only one reducible object remains, too few for progressive
  // ratios.
  EXPECT_FALSE(optimizer.IsProgressiveRatioEnabled());
  // The second argument turns the hidden filter on. With false the object is returned even though
  // the skip flag is set.
  EXPECT_EQ(optimizer.GetExtObject(hidden, true), nullptr);
  EXPECT_NE(optimizer.GetExtObject(hidden, false), nullptr);
  EXPECT_EQ(optimizer.GetExtObject(nullptr, false), nullptr);
}

TEST(SceneOptimizer, OptimizableObjectsOfTheSourceScene) {
  ScenePtr scene(GridScene({3, 4, 5}));
  C3DSceneNode* first = scene->GetChildNode(nullptr);
  first->SetFlag(SCENE_NODE_SELECTED, true);
  CSceneOptimizer optimizer;
  optimizer.SetScene(*scene, false);
  CSceneOptimizer::OptimizableObjects list;
  EXPECT_EQ(optimizer.GetOptimizableObjects(list, CSceneOptimizer::APPLY_TO_ALL, true), 3);
  // Without a result scene the entries carry neither object.
  EXPECT_EQ(list[0].node, first);
  EXPECT_EQ(list[0].extObject, nullptr);
  EXPECT_EQ(list[0].mrObject, nullptr);
  // Entries are appended.
  EXPECT_EQ(optimizer.GetOptimizableObjects(list, CSceneOptimizer::APPLY_TO_SELECTION, true), 4);
  EXPECT_EQ(list[3].node, first);
}

TEST(SceneOptimizer, OptimizableObjectsOfTheResultScene) {
  ScenePtr source(GridScene({3, 4}));
  ResultOptimizer optimizer;
  optimizer.SetScene(*source, false);
  Prepare(optimizer);
  std::vector<C3DExtObject*> objects = Objects(*source);
  auto* result = new C3DScene;
  std::vector<FakeMultiresolutionObject*> mr;
  for (C3DExtObject* object : objects) {
    // Each fake links to the reducible object of the source and to its node, which is how a result
    // entry leads back to the source.
    mr.push_back(new FakeMultiresolutionObject(&optimizer, object, object->GetNode()));
    AddObject(*result, mr.back());
  }
  C3DSceneNode* hidden = result->GetChildNode(nullptr);
  // The hidden node holds mr[0] and the lock below goes to mr[1], so each filter removes a
  // different entry and the checks can tell them apart.
  hidden->SetFlag(SCENE_NODE_HIDDEN, true);
  mr[1]->LockRatio(true);
  optimizer.SetMultiresolutionScene(result);
  optimizer.SetFlag(SCENEOPTIMIZER_SKIP_HIDDEN, true);

  // Without kept sources: hidden nodes listed, no reducible objects.
  CSceneOptimizer::OptimizableObjects list;
  // Both are listed although the skip flag is set and the filter is requested, because
  // SCENEOPTIMIZER_KEEP_SOURCE is still off.
  EXPECT_EQ(optimizer.GetOptimizableObjects(list, CSceneOptimizer::APPLY_TO_ALL, true), 2);
  EXPECT_EQ(list[0].mrObject, mr[0]);
  EXPECT_EQ(list[0].extObject, nullptr);
  // The lists are appended to, so this one is emptied before each new query to keep the indices
  // and counts meaningful.
  list.RemoveAll(false);
  EXPECT_EQ(optimizer.GetOptimizableObjects(list, CSceneOptimizer::APPLY_TO_UNLOCKED, true), 1);
  EXPECT_EQ(list[0].mrObject, mr[0]);

  // With kept sources: the reducible objects, hidden nodes filtered.
  optimizer.SetFlag(SCENEOPTIMIZER_KEEP_SOURCE, true);
  list.RemoveAll(false);
  // The same query as before now drops the hidden mr[0], leaving mr[1], which is listed in spite
  // of its lock.
  EXPECT_EQ(optimizer.GetOptimizableObjects(list, CSceneOptimizer::APPLY_TO_ALL, true), 1);
  EXPECT_EQ(list[0].mrObject, mr[1]);
  EXPECT_EQ(list[0].extObject, objects[1]);
  list.RemoveAll(false);
  // With false as the last argument the hidden node is listed again.
  EXPECT_EQ(optimizer.GetOptimizableObjects(list, CSceneOptimizer::APPLY_TO_ALL, false), 2);
  // A node of the result scene resolves through its multiresolution object to the reducible object
  // in the source.
  EXPECT_EQ(optimizer.GetExtObject(hidden, false), objects[0]);
}
