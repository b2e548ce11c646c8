// The initialisation lock, the settings fan-out, material selection, the
// scene modification bracket and the progressive thresholds.
#include <algorithm>
#include <atomic>
#include <utility>
#include <vector>

#include "3dqorl/objects/object_creator.h"
#include "3dqorl/scene/scene.h"
#include "tessarincore/decimation/ext_object.h"
#include "tessarincore/decimation/scene_optimizer.h"

namespace {

// While this is null, ModifyScene skips the type conversion and goes on with the rest.
std::atomic<CSceneOptimizer::ObjectCreatorFactory> g_creatorFactory{nullptr};

constexpr const wchar_t* kInitializingText = L"Initializing optimization...";
constexpr const wchar_t* kUpdatingMaterialsText = L"Updating material optimization information...";

}  // namespace

// Returns the factory it replaces, so a caller can put it back later; null switches the conversion
// off.
CSceneOptimizer::ObjectCreatorFactory CSceneOptimizer::SetObjectCreatorFactory(ObjectCreatorFactory factory) {
  return g_creatorFactory.exchange(factory);
}

// Locks nest through m_lockCount, and while it is not 0 BeginSettings, EndSettings and
// ShowInformation send no reports. Each call needs its own UnlockInitialization.
void CSceneOptimizer::LockInitialization() {
  ++m_lockCount;
  ForEachSrcObject([](C3DExtObject* o, C3DSceneNode*) { o->LockInitialization(); });
}

// Undoes one LockInitialization: the objects are unlocked in parallel, then the progressive
// thresholds are shared out from the removable point counts read after the unlock.
void CSceneOptimizer::UnlockInitialization() {
  BeginSettings(TessorProgressInfo::PROGRESS_SETTINGS, IDS_INITIALIZING_OPTIMIZATION, kInitializingText);
  // Every object the lock reached is unlocked, hidden ones included, so
  // that no object stays locked; the objects of a hidden node skipped by a
  // run do nothing when they re-initialise.
  OptimizableObjects locked;
  // The objects are gathered into a list first because the team addresses its work by index.
  ForEachSrcObject([&locked](C3DExtObject* o, C3DSceneNode* node) {
    OptimizableObjectInfo info;
    info.extObject = o, info.node = node;
    locked.Add(info);
  });
  const std::vector<int> order = LargestFirst(locked);
  ForEachInTeam(int(locked.GetSize()), [&](int i) { locked[order[size_t(i)]].extObject->UnlockInitialization(); });
  EndSettings();
  if (IsProgressiveRatioEnabled()) {
    OptimizableObjects list;
    GetSrcExtObjects(list, true);
    std::vector<std::pair<int, C3DExtObject*>> bySize;
    for (int i = 0; i < int(list.GetSize()); ++i)
      bySize.emplace_back(list[i].extObject->GetInitialRemovablePointsNumber(), list[i].extObject);
    // Ascending order puts the object with the most removable points last. The loop below starts
    // one before it, so that object gets no threshold here, and a list of one object or none
    // leaves nothing to do.
    std::stable_sort(bySize.begin(), bySize.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    const int largest = bySize.empty() ? 0 : bySize.back().first;
    // Without a removable point in the largest object there is nothing to
    // share out.
    if (largest > 0)
      for (int i = int(bySize.size()) - 2; i >= 0; --i)
        bySize[i].second->SetProgressiveThreshold(ComputeProgressiveThreshold(bySize[i].first, largest));
  }
  // Lowered last, so the count still covers the unlocking and the thresholds above.
  --m_lockCount;
}

// The factor steps down from 6 to 3 to 1.5 while the result exceeds 1. With a largest of 1000, 100
// points give 0.6; 300 give 1.8 and then 0.9; 800 give 4.8, 2.4 and 1.2, capped at 1.0. largest
// must be above 0, which UnlockInitialization checks before calling.
double CSceneOptimizer::ComputeProgressiveThreshold(int points, int largest) {
  const float p = float(points);
  const double l = double(largest);
  double t = double(p * 6.0f) / l;
  if (t > 1.0) t = double(p * 3.0f) / l;
  if (t > 1.0) t = double(p * 1.5f) / l;
  return std::min(t, 1.0);
}

// Applies set to the source objects through ForEachSrcObject, between the begin and end of the
// settings report, and tells whether at least one object answered true. Without a source scene
// nothing is reported and the answer is false.
template <class Set>
bool CSceneOptimizer::FanOut(Set&& set) {
  if (m_srcScene == nullptr) return false;
  BeginSettings(TessorProgressInfo::PROGRESS_SETTINGS, IDS_INITIALIZING_OPTIMIZATION, kInitializingText);
  bool changed = false;
  // set stands before the || so that it still runs for the objects after the first change; the
  // other way round they would be skipped.
  ForEachSrcObject([&](C3DExtObject* o, C3DSceneNode*) { changed = set(*o) || changed; });
  EndSettings();
  return changed;
}

bool CSceneOptimizer::SetConstraintRatio(float ratio) {
  return FanOut([ratio](C3DExtObject& o) { return o.SetConstraintRatio(ratio); });
}

bool CSceneOptimizer::SetNormalThreshold(double radians) {
  return FanOut([radians](C3DExtObject& o) { return o.SetNormalThreshold(radians); });
}

bool CSceneOptimizer::SetSymetryTolerance(float tolerance) {
  return FanOut([tolerance](C3DExtObject& o) { return o.SetSymetryTolerance(tolerance); });
}

bool CSceneOptimizer::SetUVWTolerance(float tolerance) {
  return FanOut([tolerance](C3DExtObject& o) { return o.SetUVWTolerance(tolerance); });
}

bool CSceneOptimizer::SetVCTolerance(int tolerance) {
  return FanOut([tolerance](C3DExtObject& o) { return o.SetVCTolerance(tolerance); });
}

bool CSceneOptimizer::SetOptimizeMode(OPTIMIZE_MODE_WORD bits, bool on) {
  return SetOptimizeModeOrExtMode(bits, false, on);
}

bool CSceneOptimizer::SetOptimizeExtMode(unsigned long long bits, bool on) {
  return SetOptimizeModeOrExtMode(bits, true, on);
}

// Only the plain mode goes through the cast to OPTIMIZE_MODE_WORD; the extended bits are passed on
// as they came.
bool CSceneOptimizer::SetOptimizeModeOrExtMode(unsigned long long bits, bool ext, bool on) {
  return FanOut([=](C3DExtObject& o) {
    return ext ? o.SetOptimizeExtMode(bits, on) : o.SetOptimizeMode(OPTIMIZE_MODE_WORD(bits), on);
  });
}

// With an object, op runs once on the calling thread. With null it runs on the team for the listed
// objects, several at a time, so op must not write state shared between objects.
template <class Op>
bool CSceneOptimizer::OnObjectOrTeam(C3DExtObject* object, Op&& op) {
  if (object != nullptr) return op(*object);
  OptimizableObjects list;
  GetSrcExtObjects(list, true);
  // Each object changes only itself; the answers meet in one atomic.
  std::atomic<bool> changed{false};
  ForEachInTeam(int(list.GetSize()), [&](int i) {
    if (op(*list[i].extObject)) changed.store(true, std::memory_order_relaxed);
  });
  return changed.load();
}

// A given object is changed even when no source scene is set; only the null form needs the scene.
bool CSceneOptimizer::SetOptimizeMode(C3DExtObject* object, OPTIMIZE_MODE mode, bool on) {
  if (object == nullptr && m_srcScene == nullptr) return false;
  BeginSettings(TessorProgressInfo::PROGRESS_SETTINGS, IDS_INITIALIZING_OPTIMIZATION, kInitializingText);
  const bool changed = OnObjectOrTeam(object, [=](C3DExtObject& o) { return o.SetOptimizeMode(mode, on); });
  EndSettings();
  return changed;
}

bool CSceneOptimizer::SelectMaterial(C3DExtObject* object, unsigned int material, bool select) {
  if (object == nullptr && m_srcScene == nullptr) return false;
  BeginSettings(TessorProgressInfo::PROGRESS_MATERIAL, IDS_UPDATING_MATERIALS, kUpdatingMaterialsText);
  const bool changed =
      OnObjectOrTeam(object, [=](C3DExtObject& o) { return o.SelectMaterial(material, select); });
  EndSettings();
  return changed;
}

// ---- the scene modification bracket

void CSceneOptimizer::ModifyScene(ModifySceneMode mode) {
  if (mode != MODIFY_SCENE_BEGIN && mode != MODIFY_SCENE_END && mode != MODIFY_SCENE_CONVERT) return;
  if (mode == MODIFY_SCENE_CONVERT) {
    ObjectCreatorFactory factory = g_creatorFactory.load();
    if (m_srcScene != nullptr && factory != nullptr) {
      C3DObjectCreator* creator = factory(IsFlagSet(SCENEOPTIMIZER_KEEP_SOURCE) ? 2 : 1);
      if (creator != nullptr) {
        // The creator is owned here and deleted on both paths. A conversion that throws leaves
        // before LockInitialization, so it adds no lock.
        try {
          m_srcScene->ConvertToType(nullptr, creator);
        } catch (...) {
          delete creator;
          throw;
        }
        delete creator;
      }
    }
    // Taken after the conversion so that the lock reaches the objects the scene then holds; the
    // matching unlock at the end comes once the mode words are set.
    LockInitialization();
  }
  bool haveSceneMode = false;
  OPTIMIZE_MODE_WORD sceneMode = 0;
  ForEachSrcObject([&](C3DExtObject* o, C3DSceneNode* node) {
    if (mode == MODIFY_SCENE_BEGIN) {
      o->BeginModifyInitialObject();
      return;
    }
    if (mode == MODIFY_SCENE_END) {
      o->EndModifyInitialObject(false);
      return;
    }
    // Only an object without a node is attached and given modes here; one that already has a node
    // goes straight to EndModifyInitialObject.
    if (o->GetNode() == nullptr) {
      o->SetOptimizer(*this, node);
      // The mode words of the nearest reducible parent that has a mode, else
      // the scene's word; the extended word of the last reducible parent met.
      OPTIMIZE_MODE_WORD word = 0;
      unsigned long long extWord = 0;
      // Each reducible parent passed overwrites extWord: a parent with mode 0 and extended word 4
      // below a grandparent with mode 3 and extended word 8 yields 3 and 8.
      for (C3DSceneNode* parent = C3DScene::GetParent(node); parent != nullptr; parent = C3DScene::GetParent(parent)) {
        auto* reducible = dynamic_cast<C3DExtObject*>(parent->GetBaseObject());
        if (reducible == nullptr) continue;
        extWord = reducible->GetOptimizeExtMode();
        if (reducible->GetOptimizeMode() != 0) {
          word = reducible->GetOptimizeMode();
          break;
        }
      }
      if (word == 0) {
        // Read at most once per call, so the objects that fall back on the scene's word all get
        // the same value, whatever modes the loop has set meanwhile.
        if (!haveSceneMode) sceneMode = GetOptimizeMode(), haveSceneMode = true;
        word = sceneMode;
      }
      // Opens the bracket that EndModifyInitialObject(true) below closes, so that both mode words
      // are set inside it.
      o->BeginModifyInitialObject();
      o->SetOptimizeMode(word, true);
      o->SetOptimizeExtMode(extWord, true);
    }
    o->EndModifyInitialObject(true);
  });
  if (mode == MODIFY_SCENE_CONVERT) UnlockInitialization();
}
