/*
 * Binds a source scene to the optimizer, releases that scene and the multiresolution scene, and
 * answers scene-wide questions by walking nodes. Binding hands the optimizer and a node to the
 * reducible objects found in the new scene. Later queries walk the scene again and fold the
 * objects' answers into one value: a sum, an OR of bits, the first usable value or a yes or no. No
 * result is stored, so a query costs a walk and reflects the objects as they are at that moment.
 * Where both scenes are released, the multiresolution scene goes first.
 */
#include "tessarincore/decimation/scene_optimizer.h"

#include "3dqorl/scene/scene.h"
#include "qorltools/services/worker_count.h"
#include "tessarincore/decimation/ext_object.h"
#include "tessarincore/decimation/multiresolution_object.h"

namespace {

// Kinds of the node walks: polygon objects, curves and patches.
constexpr unsigned int kWalkKinds = 7;

}  // namespace

// The default callback receives this optimizer as its user pointer, so progress reporting works
// before a client installs its own callback.
CSceneOptimizer::CSceneOptimizer(unsigned int flags)
    : m_flags(flags), m_progress(&CSceneOptimizer::DefaultProgressCallback, this) {}

CSceneOptimizer::~CSceneOptimizer() {
  // Goes before the source scene because multiresolution objects may keep a link to reducible
  // objects that live there.
  SetMultiresolutionScene(nullptr);
  DeleteScene();
  m_display.Release();
}

// ---- scenes

void CSceneOptimizer::SetScene(C3DScene& scene, bool owned) {
  // Binding the same scene again changes nothing, not even the ownership flag. Without this test
  // an owned scene would be deleted and then bound.
  if (&scene == m_srcScene) return;
  if (m_srcScene != nullptr) {
    SetFlag(SCENEOPTIMIZER_NEW_SCENE, true);
    // The flag still describes the old scene here, so this test has to come before the line that
    // stores the new ownership.
    if (IsFlagSet(SCENEOPTIMIZER_OWNS_SCENE)) DeleteMe(m_srcScene);
  }
  SetFlag(SCENEOPTIMIZER_OWNS_SCENE, owned);
  m_srcScene = &scene;
  // The walk reads m_srcScene, so the new scene must be stored before its objects can be bound.
  ForEachSrcObject([this](C3DExtObject* object, C3DSceneNode* node) { object->SetOptimizer(*this, node); });
}

// The ownership flag stays as it was, but with a null source scene DeleteScene releases nothing,
// and the next SetScene overwrites the flag.
C3DScene* CSceneOptimizer::DetachScene() {
  C3DScene* scene = m_srcScene;
  m_srcScene = nullptr;
  return scene;
}

void CSceneOptimizer::DeleteScene() {
  if (m_srcScene != nullptr && IsFlagSet(SCENEOPTIMIZER_OWNS_SCENE)) DeleteMe(m_srcScene);
  m_srcScene = nullptr;
}

void CSceneOptimizer::Clean() {
  SetMultiresolutionScene(nullptr);
  DeleteScene();
}

void CSceneOptimizer::SetMultiresolutionScene(C3DScene* scene) {
  // Setting the scene already held must return early, or it would be deleted and then kept as a
  // dangling pointer.
  if (scene == m_mrScene) return;
  if (m_mrScene != nullptr) DeleteMe(m_mrScene);
  m_mrScene = scene;
}

// ---- flags, callback, threads

void CSceneOptimizer::SetProgressCallback(TessorProgressCallback callback, void* user) {
  m_progress.SetCallback(callback, user);
}

// The count is not kept in this object, so a change made through one optimizer is seen by the
// others in the process.
void CSceneOptimizer::SetMaxThreadCount(unsigned int count) { OMPSetMaxThreadCount(count); }

unsigned int CSceneOptimizer::GetMaxThreadCount() const { return unsigned(OMPGetMaxThreadCount()); }

// ---- node selection

bool CSceneOptimizer::CanOptimizeNode(const C3DSceneNode* node) const {
  // A null node counts as optimisable. Hidden nodes are refused only while
  // SCENEOPTIMIZER_SKIP_HIDDEN is set, so a caller's skipHidden argument has no effect without
  // that flag.
  return !(IsFlagSet(SCENEOPTIMIZER_SKIP_HIDDEN) && node != nullptr && node->IsFlagSet(SCENE_NODE_HIDDEN));
}

C3DExtObject* CSceneOptimizer::GetExtObject(C3DSceneNode* node, bool skipHidden) const {
  if (node == nullptr) return nullptr;
  if (skipHidden && !CanOptimizeNode(node)) return nullptr;
  C3DBaseObject* object = node->GetBaseObject();
  if (auto* ext = dynamic_cast<C3DExtObject*>(object)) return ext;
  // The node may hold the multiresolution object in place of the reducible one, which is then
  // reached through its link.
  if (auto* mr = dynamic_cast<CMultiresolutionObject*>(object)) return mr->GetExtObject();
  return nullptr;
}

CMultiresolutionObject* CSceneOptimizer::GetMultiresolutionObject(C3DSceneNode* node, bool skipHidden) const {
  if (node == nullptr) return nullptr;
  if (skipHidden && !CanOptimizeNode(node)) return nullptr;
  return dynamic_cast<CMultiresolutionObject*>(node->GetBaseObject());
}

void CSceneOptimizer::ReleaseOptimization() {
  ForEachSrcObject([](C3DExtObject* object, C3DSceneNode*) { object->ReleaseOptimization(); });
}

// Casts the node's object directly, so unlike GetExtObject it does not look behind a
// multiresolution object, and hidden nodes are visited too. The walk cannot be stopped by f;
// callers that want only the first answer keep their own flag.
void CSceneOptimizer::ForEachSrcObject(const std::function<void(C3DExtObject*, C3DSceneNode*)>& f) const {
  if (m_srcScene == nullptr) return;
  C3DNodePos pos = m_srcScene->GetFirstNode(kWalkKinds, C3DScene::iterOnce, nullptr, nullptr);
  C3DBaseObject* object = nullptr;
  while (C3DSceneNode* node = m_srcScene->GetNextNode(object, pos))
    if (auto* ext = dynamic_cast<C3DExtObject*>(object)) f(ext, node);
}

int CSceneOptimizer::GetSrcExtObjects(OptimizableObjects& objects, bool skipHidden) const {
  if (m_srcScene == nullptr) return int(objects.GetSize());
  C3DNodePos pos = m_srcScene->GetFirstNode(kWalkKinds, C3DScene::iterOnce, nullptr, nullptr);
  while (C3DSceneNode* node = m_srcScene->GetNextNode(pos)) {
    if (C3DExtObject* ext = GetExtObject(node, skipHidden)) {
      OptimizableObjectInfo info;
      info.extObject = ext, info.node = node;
      objects.Add(info);
    }
  }
  // Entries are appended, so the result includes what the array already held: 2 earlier entries
  // and 3 found nodes give 5.
  return int(objects.GetSize());
}

int CSceneOptimizer::GetOptimizableObjects(OptimizableObjects& objects, unsigned int applyTo, bool skipHidden) {
  C3DScene* scene = m_mrScene != nullptr ? m_mrScene : m_srcScene;
  if (scene == nullptr) return 0;
  const bool keepSource = IsFlagSet(SCENEOPTIMIZER_KEEP_SOURCE) && m_mrScene != nullptr;
  C3DNodePos pos = scene->GetFirstNode(kWalkKinds, C3DScene::iterOnce, nullptr, nullptr);
  while (C3DSceneNode* node = scene->GetNextNode(pos)) {
    // The applyTo bits combine: with the value 3 a node must be selected and its multiresolution
    // object, if it has one, must be unlocked.
    if ((applyTo & APPLY_TO_SELECTION) && !node->IsFlagSet(SCENE_NODE_SELECTED)) continue;
    C3DExtObject* ext = nullptr;
    if (keepSource) {
      if (skipHidden && !CanOptimizeNode(node)) continue;
      // The hidden test was made just above, hence false here. A node whose object has no
      // removable points is left out, as there is nothing to reduce.
      ext = GetExtObject(node, false);
      if (ext == nullptr || ext->GetInitialRemovablePointsNumber() == 0) continue;
    }
    CMultiresolutionObject* mr = dynamic_cast<CMultiresolutionObject*>(node->GetBaseObject());
    if ((applyTo & APPLY_TO_UNLOCKED) && mr != nullptr && mr->IsRatioLocked()) continue;
    OptimizableObjectInfo info;
    info.mrObject = mr, info.extObject = ext, info.node = node;
    objects.Add(info);
  }
  return int(objects.GetSize());
}

// ---- scene-wide queries

template <class F>
bool CSceneOptimizer::AnyObject(F&& f) {
  bool found = false;
  // Once found is true the short circuit stops further calls of f, though the walk itself runs to
  // its end.
  ForEachSrcObject([&](C3DExtObject* object, C3DSceneNode*) { found = found || f(object); });
  return found;
}

bool CSceneOptimizer::ContainMaterialFrontier() {
  return AnyObject([](C3DExtObject* o) { return o->ContainMaterialFrontier(); });
}

namespace {

// Whether any reducible object of scene answers query.
template <class Q>
bool AnyInScene(C3DScene* scene, Q query) {
  if (scene == nullptr) return false;
  C3DNodePos pos = scene->GetFirstNode(kWalkKinds, C3DScene::iterOnce, nullptr, nullptr);
  C3DBaseObject* object = nullptr;
  while (scene->GetNextNode(object, pos) != nullptr)
    if (auto* ext = dynamic_cast<C3DExtObject*>(object); ext != nullptr && query(*ext)) return true;
  return false;
}

}  // namespace

bool CSceneOptimizer::ContainNormalInfo(C3DScene* scene) {
  return AnyInScene(scene != nullptr ? scene : m_srcScene, [](const C3DExtObject& o) { return o.ContainNormalInfo(); });
}

bool CSceneOptimizer::ContainUVWInfo(C3DScene* scene) {
  return AnyInScene(scene != nullptr ? scene : m_srcScene, [](const C3DExtObject& o) { return o.ContainUVWInfo(); });
}

bool CSceneOptimizer::ContainVCInfo(C3DScene* scene) {
  return AnyInScene(scene != nullptr ? scene : m_srcScene, [](const C3DExtObject& o) { return o.ContainVCInfo(); });
}

// Because shared objects are counted per node, an object with 100 removable faces held by 3 nodes
// adds 300. The sums are therefore not comparable with totals taken over iterOnce walks.
int CSceneOptimizer::SumOverNodes(SumKind kind) {
  if (m_srcScene == nullptr) return 0;
  int sum = 0;
  // Every node, a shared object once per node that holds it.
  C3DNodePos pos = m_srcScene->GetFirstNode(~0u, 0, nullptr, nullptr);
  C3DBaseObject* object = nullptr;
  while (m_srcScene->GetNextNode(object, pos) != nullptr) {
    auto* ext = dynamic_cast<C3DExtObject*>(object);
    if (ext == nullptr) continue;
    switch (kind) {
      case kInitialRemovableFaces: sum += ext->GetInitialRemovableFacesNumber(); break;
      case kInitialRemovablePoints: sum += ext->GetInitialRemovablePointsNumber(); break;
      case kRemovedFaces: sum += ext->GetRemovedFacesNumber(); break;
      case kRemovedPoints: sum += ext->GetRemovedPointsNumber(); break;
      case kSymmetricPairs: sum += ext->GetSymetricPairsNumber(); break;
    }
  }
  return sum;
}

OPTIMIZE_MODE_WORD CSceneOptimizer::GetOptimizeMode() {
  const OPTIMIZE_MODE_WORD mode = GetOptimizeModeOrExtMode(false);
  return mode != 0 ? mode : kDefaultOptimizeMode;
}

unsigned long long CSceneOptimizer::GetOptimizeModeOrExtMode(bool ext) {
  unsigned long long bits = 0;
  // A set bit means that at least one object has it, not that all do: modes 0x1 and 0x4 give 0x5.
  ForEachSrcObject([&](C3DExtObject* o, C3DSceneNode*) { bits |= ext ? o->GetOptimizeExtMode() : o->GetOptimizeMode(); });
  return bits;
}

float CSceneOptimizer::GetConstraintRatio() {
  float ratio = -1.0f;
  bool first = true;
  ForEachSrcObject([&](C3DExtObject* o, C3DSceneNode*) {
    // Later objects are ignored even when their ratios differ, so the result speaks for the scene
    // only if the objects share one setting.
    if (first) ratio = o->GetConstraintRatio(), first = false;
  });
  return ratio;
}

float CSceneOptimizer::GetSymetryTolerance() {
  float tolerance = 0.0f;
  bool first = true;
  ForEachSrcObject([&](C3DExtObject* o, C3DSceneNode*) {
    if (first) tolerance = o->GetSymetryTolerance(), first = false;
  });
  return tolerance;
}

namespace {

// The first value that is not -1, else 0.
template <class T, class Get>
T FirstSet(T& found, bool& have, Get get) {
  // The separate flag lets 0 count as a real value: -1, 0, 5 gives 0, not 5. The fallback of 0
  // comes from the callers' initial value, and get is no longer called once a value is found.
  if (!have) {
    const T value = get();
    if (value != T(-1)) found = value, have = true;
  }
  return found;
}

}  // namespace

double CSceneOptimizer::GetNormalThreshold() {
  double found = 0.0;
  bool have = false;
  ForEachSrcObject([&](C3DExtObject* o, C3DSceneNode*) { FirstSet(found, have, [o] { return o->GetNormalThreshold(); }); });
  return found;
}

float CSceneOptimizer::GetUVWTolerance() {
  float found = 0.0f;
  bool have = false;
  ForEachSrcObject([&](C3DExtObject* o, C3DSceneNode*) { FirstSet(found, have, [o] { return o->GetUVWTolerance(); }); });
  return found;
}

int CSceneOptimizer::GetVCTolerance() {
  int found = 0;
  bool have = false;
  ForEachSrcObject([&](C3DExtObject* o, C3DSceneNode*) { FirstSet(found, have, [o] { return o->GetVCTolerance(); }); });
  return found;
}

bool CSceneOptimizer::IsProgressiveRatioEnabled() const {
  if (!IsFlagSet(SCENEOPTIMIZER_PROGRESSIVE) || m_srcScene == nullptr) return false;
  int count = 0;
  C3DNodePos pos = m_srcScene->GetFirstNode(kWalkKinds, C3DScene::iterOnce, nullptr, nullptr);
  while (C3DSceneNode* node = m_srcScene->GetNextNode(pos))
    if (GetExtObject(node, true) != nullptr && ++count > 1) return true;
  return false;
}
