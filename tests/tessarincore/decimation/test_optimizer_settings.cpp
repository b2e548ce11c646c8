// The initialisation lock, the settings fan-out, material selection, the
// scene modification bracket and the progressive thresholds.
#include <gtest/gtest.h>

#include "3dqorl/objects/object_creator.h"
#include "scene_optimizer_test_support.h"

using opttest::AddObject;
using opttest::Grid;
using opttest::GridScene;
using opttest::Objects;
using opttest::Prepare;
using opttest::PreparedScene;
using opttest::Recorder;
using opttest::ScenePtr;

// The expected values fit a factor that falls as the object's share of the largest grows: 100 of
// 1000 gives 0.6 (times 6), 250 gives 0.75 (times 3) and 500 gives 0.75 again (times 1.5). Shares
// of 0.25 and 0.5 therefore end at the same threshold.
TEST(OptimizerSettings, ProgressiveThresholdRule) {
  struct Case {
    int points, largest;
    double threshold;
  };
  // The 667 row checks the cap: 667 * 1.5 / 1000 would be 1.0005, and the tolerance of 1e-6 is
  // tight enough to reject that. Zero points must give 0.
  for (const Case& c : {Case{100, 1000, 0.6}, Case{250, 1000, 0.75}, Case{500, 1000, 0.75}, Case{667, 1000, 1.0},
                        Case{1000, 1000, 1.0}, Case{0, 1000, 0.0}, Case{1, 5, 0.6}}) {
    EXPECT_NEAR(CSceneOptimizer::ComputeProgressiveThreshold(c.points, c.largest), c.threshold, 1e-6)
        << c.points << " of " << c.largest;
  }
  // The factor is applied in single precision before the division.
  EXPECT_EQ(CSceneOptimizer::ComputeProgressiveThreshold(7, 1000), double(7.0f * 6.0f) / 1000.0);
}

TEST(OptimizerSettings, InsideABracketNoInformationBoxOutsideBoth) {
  ScenePtr scene(GridScene({3, 4}));
  CSceneOptimizer optimizer;
  // The scene is set before the recorder is installed, so the recorded calls start with the
  // settings under test.
  optimizer.SetScene(*scene, false);
  Recorder recorder;
  recorder.Install(optimizer);
  optimizer.LockInitialization();
  EXPECT_TRUE(optimizer.SetOptimizeMode(kDefaultOptimizeMode, true));
  EXPECT_TRUE(optimizer.SetConstraintRatio(0.5f));
  // The return value tells whether anything changed: 0.5 is already in force, so the same call now
  // answers false.
  EXPECT_FALSE(optimizer.SetConstraintRatio(0.5f));
  optimizer.UnlockInitialization();  // paired: no box either
  EXPECT_TRUE(recorder.MainCodes().empty());
  // 0.25 differs from the 0.5 set above and no outer lock is held, so this one call produces the
  // whole message pair by itself.
  EXPECT_TRUE(optimizer.SetConstraintRatio(0.25f));
  EXPECT_EQ(recorder.MainCodes(), (std::vector<unsigned int>{2065, 33}));
  EXPECT_EQ(recorder.First(2065).GetText(), CXTString<wchar_t>(L"Initializing optimization..."));
  EXPECT_EQ(recorder.First(2065).GetState(), TessorProgressInfo::PROGRESS_SETTINGS);
  // An unlock without its lock shows the box.
  recorder.calls.clear();
  optimizer.UnlockInitialization();
  EXPECT_EQ(recorder.MainCodes(), (std::vector<unsigned int>{2065, 33}));
  // Balances the lone unlock above, so that locks and unlocks are paired again when the optimizer
  // and the scene are destroyed.
  optimizer.LockInitialization();
}

// The recorder is installed although there is no scene, to show that the setters return before
// they send anything, and not merely that they answer false.
TEST(OptimizerSettings, WithoutASceneSettingsAnswerFalseAndSendNothing) {
  CSceneOptimizer optimizer;
  Recorder recorder;
  recorder.Install(optimizer);
  EXPECT_FALSE(optimizer.SetConstraintRatio(0.5f));
  EXPECT_FALSE(optimizer.SetNormalThreshold(0.5));
  EXPECT_FALSE(optimizer.SetUVWTolerance(0.5f));
  EXPECT_FALSE(optimizer.SetVCTolerance(3));
  EXPECT_FALSE(optimizer.SetOptimizeMode(kDefaultOptimizeMode, true));
  EXPECT_FALSE(optimizer.SetOptimizeExtMode(1, true));
  EXPECT_FALSE(optimizer.SetOptimizeMode(nullptr, OPTIMIZE_PREVENT_FLIP, true));
  EXPECT_FALSE(optimizer.SelectMaterial(nullptr, 3, false));
  EXPECT_TRUE(recorder.calls.empty());
}

TEST(OptimizerSettings, OneGroupAndMaterialsOnEveryObjectOrOne) {
  PreparedScene prepared({3, 4, 5});
  ScenePtr& scene = prepared.scene;
  CSceneOptimizer& optimizer = prepared.optimizer;
  Recorder recorder;
  recorder.Install(optimizer);
  std::vector<C3DExtObject*> objects = Objects(*scene);
  // A null object addresses every object of the scene, which the loop below confirms; a pointer
  // addresses that one only.
  EXPECT_TRUE(optimizer.SetOptimizeMode(nullptr, OPTIMIZE_PREVENT_FLIP, false));
  for (C3DExtObject* o : objects) EXPECT_EQ(o->GetOptimizeMode() & OPTIMIZE_PREVENT_FLIP, 0u);
  EXPECT_FALSE(optimizer.SetOptimizeMode(nullptr, OPTIMIZE_PREVENT_FLIP, false));
  EXPECT_TRUE(optimizer.SetOptimizeMode(objects[1], OPTIMIZE_PREVENT_FLIP, true));
  // The optimizer's own word gets the bit back although only objects[1] carries it, so that word
  // can't be read as the state of every object.
  EXPECT_EQ(optimizer.GetOptimizeMode() & OPTIMIZE_PREVENT_FLIP, OPTIMIZE_MODE_WORD(OPTIMIZE_PREVENT_FLIP));
  EXPECT_EQ(objects[0]->GetOptimizeMode() & OPTIMIZE_PREVENT_FLIP, 0u);

  // The mode changes above send messages too. Without this clear, First(2065) below could find one
  // of theirs instead of the material message.
  recorder.calls.clear();
  EXPECT_TRUE(optimizer.SelectMaterial(nullptr, 5, false));
  // Deselecting a material puts it in the object's excluded set, so repeating the call changes
  // nothing and answers false.
  for (C3DExtObject* o : objects) EXPECT_TRUE(o->GetExcludedMaterials().IsFound(5));
  EXPECT_FALSE(optimizer.SelectMaterial(nullptr, 5, false));
  EXPECT_TRUE(optimizer.SelectMaterial(objects[2], 5, true));
  EXPECT_EQ(recorder.First(2065).GetState(), TessorProgressInfo::PROGRESS_MATERIAL);
  EXPECT_EQ(recorder.First(2065).GetText(), CXTString<wchar_t>(L"Updating material optimization information..."));
}

TEST(OptimizerSettings, UnlockGivesProgressiveThresholdsBySize) {
  ScenePtr scene(GridScene({20, 10, 6}));
  CSceneOptimizer optimizer;
  optimizer.SetScene(*scene, false);
  std::vector<C3DExtObject*> objects = Objects(*scene);
  // 0.5 is neither the usual 1.0 nor a value computed here, so finding it after Prepare shows that
  // the largest object was left alone.
  objects[0]->SetProgressiveThreshold(0.5);  // the largest keeps what it has
  optimizer.SetFlag(SCENEOPTIMIZER_PROGRESSIVE, true);
  Prepare(optimizer);
  const int largest = objects[0]->GetInitialRemovablePointsNumber();
  // Everything below takes objects[0] as the largest; if the grids stopped giving that order, the
  // comparisons would mean nothing.
  ASSERT_GT(largest, objects[1]->GetInitialRemovablePointsNumber());
  EXPECT_EQ(objects[0]->GetProgressiveThreshold(), 0.5);
  for (int i : {1, 2}) {
    EXPECT_EQ(objects[i]->GetProgressiveThreshold(),
              CSceneOptimizer::ComputeProgressiveThreshold(objects[i]->GetInitialRemovablePointsNumber(), largest));
    // Guards against a vacuous match: a threshold of 1.0 is also what an object has when none was
    // handed out.
    EXPECT_LT(objects[i]->GetProgressiveThreshold(), 1.0);
  }
}

TEST(OptimizerSettings, NoThresholdsWithoutProgressiveRatiosOrWithOneObject) {
  for (bool progressive : {false, true}) {
    // Each round lacks just one condition: first two objects without the flag, then the flag with
    // a single object.
    ScenePtr scene(progressive ? GridScene({20}) : GridScene({20, 6}));
    CSceneOptimizer optimizer;
    optimizer.SetScene(*scene, false);
    optimizer.SetFlag(SCENEOPTIMIZER_PROGRESSIVE, progressive);
    Prepare(optimizer);
    for (C3DExtObject* o : Objects(*scene)) EXPECT_EQ(o->GetProgressiveThreshold(), 1.0);
  }
}

// Locking counts on the objects as well as on the optimizer. If the unlock passed over the hidden
// object, its count would stay above 0 and it would remain locked.
TEST(OptimizerSettings, HiddenObjectsSkippedByTheRunAreStillUnlocked) {
  ScenePtr scene(GridScene({4, 5}));
  scene->GetChildNode(nullptr)->SetFlag(SCENE_NODE_HIDDEN, true);
  CSceneOptimizer optimizer;
  optimizer.SetFlag(SCENEOPTIMIZER_SKIP_HIDDEN, true);
  optimizer.SetScene(*scene, false);
  Prepare(optimizer);
  for (C3DExtObject* o : Objects(*scene)) EXPECT_EQ(o->GetInitializationLockCount(), 0);
  EXPECT_EQ(optimizer.GetInitializationLockCount(), 0);
}

namespace {

// The engine's creator as the tests need it: every plain polygon object
// becomes a fresh reducible grid.
struct GridCreator : C3DObjectCreator {
  // Holds the argument of the latest Make call. It is static because the test never gets hold of
  // the creator itself.
  static inline int kind = 0;
  C3DBaseObject* ConvertToType(const C3DSceneNode*, const C3DBaseObject* object) override {
    // Returning the same pointer means no conversion: objects that are already reducible, and
    // those that are not polygon objects, pass through unchanged.
    if (dynamic_cast<const C3DExtObject*>(object) != nullptr || dynamic_cast<const C3DObject*>(object) == nullptr)
      return const_cast<C3DBaseObject*>(object);
    return Grid(3, 7);
  }
  static C3DObjectCreator* Make(int k) {
    kind = k;
    // No pointer to the new creator is kept here, so releasing it is left to the caller.
    return new GridCreator;
  }
};

// The factory is set on the class and so is shared by every optimizer. Restoring it in the
// destructor also covers a test that a failed ASSERT ends early.
struct CreatorScope {
  CreatorScope() { previous = CSceneOptimizer::SetObjectCreatorFactory(&GridCreator::Make); }
  ~CreatorScope() { CSceneOptimizer::SetObjectCreatorFactory(previous); }
  CSceneOptimizer::ObjectCreatorFactory previous;
};

}  // namespace

TEST(OptimizerSettings, ModifySceneBracketsEditsOfTheObjects) {
  PreparedScene prepared({3, 4});
  ScenePtr& scene = prepared.scene;
  CSceneOptimizer& optimizer = prepared.optimizer;
  Recorder recorder;
  recorder.Install(optimizer);
  std::vector<C3DExtObject*> objects = Objects(*scene);
  // A mode value of 8 must do nothing: no modify count rises and no message is sent.
  optimizer.ModifyScene(CSceneOptimizer::ModifySceneMode(8));
  EXPECT_EQ(objects[0]->GetModifyCount(), 0);
  EXPECT_TRUE(recorder.calls.empty());
  optimizer.ModifyScene(CSceneOptimizer::MODIFY_SCENE_BEGIN);
  for (C3DExtObject* o : objects) EXPECT_EQ(o->GetModifyCount(), 1);
  optimizer.ModifyScene(CSceneOptimizer::MODIFY_SCENE_END);
  for (C3DExtObject* o : objects) EXPECT_EQ(o->GetModifyCount(), 0);
  EXPECT_TRUE(recorder.calls.empty());
}

TEST(OptimizerSettings, ConvertedObjectsAreBoundAndInheritTheirModes) {
  CreatorScope creator;
  ScenePtr scene(new C3DScene);
  C3DSceneNode* parent = AddObject(*scene, Grid(4));
  CSceneOptimizer optimizer;
  optimizer.SetScene(*scene, false);
  // The bracket groups both mode changes into one initialisation, which runs at the unlock.
  optimizer.LockInitialization();
  optimizer.SetOptimizeMode(OPTIMIZE_MODE_WORD(0x1C00040), true);
  optimizer.SetOptimizeExtMode(kOptimizeExtKeepRebuildData, true);
  optimizer.UnlockInitialization();

  // An editing command adds a plain object below the reducible one and one
  // at the top.
  optimizer.ModifyScene(CSceneOptimizer::MODIFY_SCENE_BEGIN);
  C3DSceneNode* child = AddObject(*scene, new C3DObject, parent);
  C3DSceneNode* top = AddObject(*scene, new C3DObject);
  // Converting also closes the bracket: no MODIFY_SCENE_END follows, yet the counts checked below
  // are 0, both for the parent counted at the start and for the objects added since.
  optimizer.ModifyScene(CSceneOptimizer::MODIFY_SCENE_CONVERT);
  EXPECT_EQ(GridCreator::kind, 1);
  // The object is fetched through its node again, because conversion has replaced the plain one
  // that was added.
  auto* childObject = dynamic_cast<C3DExtObject*>(child->GetBaseObject());
  auto* topObject = dynamic_cast<C3DExtObject*>(top->GetBaseObject());
  ASSERT_NE(childObject, nullptr);
  ASSERT_NE(topObject, nullptr);
  EXPECT_EQ(childObject->GetOptimizer(), &optimizer);
  EXPECT_EQ(childObject->GetNode(), child);
  // The child takes both words from the reducible object above it in the tree.
  EXPECT_EQ(childObject->GetOptimizeMode(), OPTIMIZE_MODE_WORD(0x1C00040));
  EXPECT_EQ(childObject->GetOptimizeExtMode(), kOptimizeExtKeepRebuildData);
  // At the top: the scene's word, no extended word.
  EXPECT_EQ(topObject->GetOptimizeMode(), OPTIMIZE_MODE_WORD(0x1C00040));
  EXPECT_EQ(topObject->GetOptimizeExtMode(), 0u);
  for (C3DExtObject* o : Objects(*scene)) {
    EXPECT_EQ(o->GetModifyCount(), 0);
    EXPECT_EQ(o->GetInitializationLockCount(), 0);
    // Points to remove exist only after initialisation, so this shows that the conversion
    // initialised the new objects too.
    EXPECT_GT(o->GetInitialRemovablePointsNumber(), 0);
  }
  EXPECT_EQ(optimizer.GetInitializationLockCount(), 0);

  // Without any reducible object the new one gets the default word; kept
  // sources ask the creator for shared points.
  ScenePtr plain(new C3DScene);
  C3DSceneNode* only = AddObject(*plain, new C3DObject);
  CSceneOptimizer other;
  other.SetFlag(SCENEOPTIMIZER_KEEP_SOURCE, true);
  other.SetScene(*plain, false);
  // Conversion is called here without a preceding MODIFY_SCENE_BEGIN and must still work.
  other.ModifyScene(CSceneOptimizer::MODIFY_SCENE_CONVERT);
  EXPECT_EQ(GridCreator::kind, 2);
  auto* converted = dynamic_cast<C3DExtObject*>(only->GetBaseObject());
  ASSERT_NE(converted, nullptr);
  EXPECT_EQ(converted->GetOptimizeMode(), kDefaultOptimizeMode);
}
