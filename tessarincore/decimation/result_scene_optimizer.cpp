/*
 * Builds a second scene whose reducible objects are replaced by replayable multiresolution
 * objects, then serves that scene and moves its objects as a group. GetScene reaches the build
 * when a result is asked for and the result slot is empty; the build fills the slot last, so a
 * failed one leaves it empty. The ratio, lock and count operations work on the stored scene and
 * answer with a neutral value when there is none. The restore path leaves the result alone and
 * changes what the source's reducible objects show.
 */
#include "tessarincore/decimation/scene_optimizer.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

#include "3dqorl/scene/scene.h"
#include "3dqorl/scene/scene_node.h"
#include "qorltools/runtime/xtime.h"
#include "qorltools/services/log_file.h"
#include "tessarincore/decimation/ext_object.h"
#include "tessarincore/decimation/multiresolution_creator.h"
#include "tessarincore/decimation/multiresolution_object.h"

namespace {

// The node walk of the optimizer: object kinds 7, each shared object once.
constexpr unsigned int kWalkKinds = 7;
// The resource id of the progress text, passed to LoadResourceString together with an English
// fallback.
constexpr unsigned int kObjectsInitialized = 3184;
// Passes of the count bisection: the interval is then far below any count.
constexpr int kBisectionPasses = 64;

template <class F>
void ForEachNode(C3DScene* scene, F&& f) {
  // A null scene counts as an empty walk, so LockOptimizeRatio and HasLockedRatio need no test of
  // their own before a result exists.
  if (scene == nullptr) return;
  C3DNodePos pos = scene->GetFirstNode(kWalkKinds, C3DScene::iterOnce, nullptr, nullptr);
  while (C3DSceneNode* node = scene->GetNextNode(pos)) f(node);
}

// Walks with every kind bit set, unlike ForEachNode, so that clearing the selection is not limited
// to the kinds that can hold reducible objects.
void SelectNone(C3DScene& scene) {
  C3DNodePos pos = scene.GetFirstNode(~0u, C3DScene::iterNoObject, nullptr, nullptr);
  while (C3DSceneNode* node = scene.GetNextNode(pos)) node->SetFlag(SCENE_NODE_SELECTED, false);
}

// The multiresolution objects of a build are entered one thread at a time,
// whatever the optimizer.
std::mutex g_resultEntry;

}  // namespace

// ---------------------------------------------------------------------------
// Building

C3DScene* CSceneOptimizer::ComputeMultiresolutionScene() {
  // A refused entry returns before BusyScope exists, so LeaveBusy runs only for an entry that
  // succeeded, and then on every way out, exceptions included.
  if (!EnterBusy()) return nullptr;
  struct BusyScope {
    CSceneOptimizer& optimizer;
    ~BusyScope() { optimizer.LeaveBusy(); }
  } busy{*this};
  C3DScene* source = GetSourceScene();
  if (source == nullptr) return nullptr;
  // Looked up with the busy flag held; a second request gets the stored scene instead of a new
  // build.
  if (C3DScene* existing = GetMultiresolutionScene()) return existing;

  OptimizableObjects objects;
  GetSrcExtObjects(objects, true);
  const int count = int(objects.GetSize());
  const bool callback = GetProgressCallback() != nullptr;
  // The record's state, which the callback reads.
  auto& record = const_cast<TessorProgressInfo&>(GetProgressInfo());
  record.SetState(TessorProgressInfo::PROGRESS_MULTIRESOLUTION);
  record.SetSeveralObjects(false);
  Notify(TESSOR_CODE_RUN_BEGIN);
  SetProgressMeshRange(unsigned(count));

  std::vector<CMultiresolutionObject1*> created;
  // Pairs each reducible object with its replacement; the creator is given this map when the
  // source scene is copied.
  CMultiresolutionCreator::ObjectMap map;
  std::atomic<int> done{0};
  std::atomic<bool> cancelled{false};
  // Runs on the team's threads. A cancel is latched in one atomic, so objects not yet begun are
  // skipped while those under way finish.
  auto build = [&](int i) {
    if (cancelled.load(std::memory_order_acquire)) return;
    if (GetProgressInfo().GetCancelState()) {
      cancelled.store(true, std::memory_order_release);
      return;
    }
    C3DExtObject* object = objects[i].extObject;
    bool objectCancel = false;
    // The reducible object keeps its lists until the whole scene is built,
    // so that a cancelled or failed build loses nothing of the source.
    CMultiresolutionObject1* mr = object->GetMultiresolutionObject(objectCancel, true);
    // Counts finished objects, including those that yielded no multiresolution object, so the
    // position still reaches count in a run without a cancel.
    done.fetch_add(1, std::memory_order_acq_rel);
    {
      std::lock_guard<std::mutex> entry(g_resultEntry);
      if (mr != nullptr) {
        map.Insert(object, mr);
        created.push_back(mr);
      }
    }
    if (objectCancel) cancelled.store(true, std::memory_order_release);
  };
  int lastDone = 0;
  // Reports only when the count has moved: two polls that both read 3 give one report. lastDone is
  // plain because poll alone touches it while the run lasts.
  auto poll = [&] {
    const int now = done.load(std::memory_order_acquire);
    if (!callback || now == lastDone) return;
    lastDone = now;
    Report(TESSOR_CODE_OBJECT_POS, [now](TessorProgressInfo& p) { p.SetObjectPos(now); });
    CXTString<wchar_t> text;
    text.Format(
        static_cast<const wchar_t*>(LoadResourceString(kObjectsInitialized, L"%d dynamic object(s) initialized...")),
        now);
    SetProgressStatus(text);
  };
  // Gives up this function's hold on the built objects. On failure that is the clean-up; after a
  // successful copy the nodes keep them alive.
  auto releaseCreated = [&created] {
    for (CMultiresolutionObject1* mr : created) DeleteMe(mr);
    created.clear();
  };
  try {
    RunWorkerOfRun(
        [&] {
          const long long start = timeGetTick();
          ForEachInTeam(count, build);
          if (IsLogFileEnabled())
            WriteToLogFile("Multiresolution scene generation time: %d ms\n", int(timeGetTick() - start));
        },
        poll);
  } catch (...) {
    // The run's end has gone out; what was built goes after it.
    releaseCreated();
    throw;
  }
  Notify(TESSOR_CODE_RUN_END);
  // A cancel drops the finished objects too, since a partly replaced scene is never made. Past
  // this test created has at least one element, which back() and size() - 1 below rely on.
  if (cancelled.load(std::memory_order_acquire) || created.empty()) {
    releaseCreated();
    return nullptr;
  }

  // Thresholds from the largest object, whatever the progressive setting.
  std::sort(created.begin(), created.end(), [](const CMultiresolutionObject1* a, const CMultiresolutionObject1* b) {
    return a->GetRemovablePtNbr() < b->GetRemovablePtNbr();
  });
  const int largest = created.back()->GetRemovablePtNbr();
  // Starts below the last element, so the largest object keeps the threshold it has. With three
  // objects i takes the values 1 and 0; with one the loop does not run.
  for (size_t i = created.size() - 1; i-- > 0;)
    created[i]->SetProgressiveThreshold(ComputeProgressiveThreshold(created[i]->GetRemovablePtNbr(), largest));
  C3DScene* result = nullptr;
  try {
    CMultiresolutionCreator creator(nullptr, &map);
    result = source->Copy(nullptr, C3DScene::copyRecordSource, &creator);
  } catch (...) {
    releaseCreated();
    throw;
  }
  if (result == nullptr) {
    releaseCreated();
    return nullptr;
  }
  // With nothing selected, GetApplyToMode answers APPLY_TO_ALL for the new scene until some node
  // is selected.
  SelectNone(*result);
  // The nodes hold the objects now.
  releaseCreated();
  SetMultiresolutionScene(result);
  return result;
}

// ---------------------------------------------------------------------------
// GetScene

C3DScene* CSceneOptimizer::GetScene(unsigned int flags) {
  // The tests run in order of precedence: SCENE_ANY, SCENE_SOURCE, the result flags, then the
  // restore path. For example 0x18 names both source and result and gives the source.
  if (flags & SCENE_ANY) return HasMultiresolutionScene() ? GetMultiresolutionScene() : GetSourceScene();
  if (flags & SCENE_SOURCE) {
    C3DScene* source = GetSourceScene();
    if (!(flags & SCENE_COPY) || source == nullptr) return source;
    return source->Copy(nullptr, C3DScene::copyRecordSource, nullptr);
  }
  if (flags & (SCENE_RESULT | SCENE_FROZEN)) {
    C3DScene* scene = HasMultiresolutionScene() ? GetMultiresolutionScene() : ComputeMultiresolutionScene();
    // The source goes only once the result stands in for it.
    if ((flags & SCENE_RELEASE_SOURCE) && scene != nullptr) {
      DeleteScene();
      // The reducible objects went with it.
      ForEachNode(scene, [](C3DSceneNode* node) {
        if (auto* mr = dynamic_cast<CMultiresolutionObject*>(node->GetBaseObject())) mr->DetachExtObject();
      });
    }
    // SCENE_RESULT wins over SCENE_FROZEN and returns the stored scene itself, so SCENE_COPY has
    // no effect with it.
    if (scene == nullptr || (flags & SCENE_RESULT)) return scene;
    // Copied before the freeze, so the walk below goes over the copy's nodes. Without SCENE_COPY
    // it freezes the objects of the stored scene, and later ratio changes meet frozen objects.
    if (flags & SCENE_COPY) scene = scene->Copy(nullptr, 0, nullptr);
    if (scene == nullptr) return nullptr;
    ForEachNode(scene, [](C3DSceneNode* node) {
      C3DBaseObject* object = node->GetBaseObject();
      if (auto* mr = dynamic_cast<CMultiresolutionObject*>(object))
        mr->FreezeObject();
      else if (C3DGeomObject* geom = C3DBaseObject::ToGeomObject(object))
        geom->Clean();
    });
    return scene;
  }
  return RestoreSourceScene(flags);
}

C3DScene* CSceneOptimizer::RestoreSourceScene(unsigned int flags) {
  C3DScene* source = GetSourceScene();
  const bool keep = IsFlagSet(SCENEOPTIMIZER_KEEP_SOURCE);
  ForEachNode(source, [&](C3DSceneNode* node) {
    auto* object = dynamic_cast<C3DExtObject*>(node->GetBaseObject());
    if (object == nullptr) return;
    const bool optimised = !(flags & SCENE_INITIAL);
    // Comes first because it decides which lists the object shows, and the steps below read them
    // through GetFaceList and GetPointList.
    object->PrepareDisplayedObject(optimised);
    if (!(flags & SCENE_RESET)) return;
    if (C3DPointList* points = object->C3DGeomObject::GetPointList();
        points != nullptr && object->GetFaceList() != nullptr) {
      points->SetInvalidPoints(*object->GetFaceList(), false);
      points->SetPointsFlags(POINT_ENGINE_STATE1, false);
    }
    object->Clean();
    if (!keep) {
      object->ResetOptimization();
      return;
    }
    // The reduced lists shown become the object's own before its reduction
    // is dropped, which empties the optimised lists.
    if (optimised && object->GetFaceList() != nullptr && object->GetFaceList() == object->GetOptimizedFaceList()) {
      // Real copies, not pointers, are needed because InvalidateOptimization empties the lists
      // they are read from. Faces, points and channels are taken together, since they describe the
      // same reduced geometry.
      auto* faces = new C3DFaceList;
      *faces = *object->GetFaceList();
      auto* points = new C3DPointList;
      *points = *object->C3DGeomObject::GetPointList();
      CDependentChannels* channels = CDependentChannels::Create();
      *channels = *object->GetChannels();
      object->InvalidateOptimization();
      object->SetFaceList(faces, true);
      object->SetPointList(points, true);
      object->SetChannels(channels, true);
      // The preparation was made for the replaced lists, so its flag must not outlive them. The
      // call below passes false because the reduced geometry is now the object's own.
      object->SetExtFlag(EXTOBJ_PREPARED, false);
      object->PrepareDisplayedObject(false);
      return;
    }
    // Reached when the source is kept but the lists shown are not the optimised ones: there is
    // nothing to carry over.
    object->InvalidateOptimization();
  });
  return source;
}

// ---------------------------------------------------------------------------
// The objects as a group

bool CSceneOptimizer::SetMultiresolutionRatio(double ratio, int count, unsigned int flags, ApplyTo applyTo) {
  if (!HasMultiresolutionScene()) return false;
  // A ratio that is not a number fails the first comparison and becomes 0.
  ratio = ratio > 0.0 ? (ratio < 1.0 ? ratio : 1.0) : 0.0;
  OptimizableObjects objects;
  const unsigned int chosen = unsigned(applyTo) | ((flags & MRRATIO_IGNORE_LOCK) ? 0u : unsigned(APPLY_TO_UNLOCKED));
  GetOptimizableObjects(objects, chosen, true);
  const int n = int(objects.GetSize());
  if (flags & RATIO_BY_COUNT) {
    // Halves the interval on the assumption that the total does not fall as the ratio rises. If
    // the total at 0.5 is below count, low becomes 0.5 and the next try is 0.75.
    double low = 0.0, high = 1.0, e = 0.5;
    long long previous = -1;
    for (int pass = 0; pass < kBisectionPasses; ++pass) {
      e = low + (high - low) * 0.5;
      long long sum = 0;
      bool someUnlimited = false;
      for (int i = 0; i < n; ++i) {
        if (objects[i].mrObject == nullptr) continue;
        bool limited = false;
        sum += objects[i].mrObject->GetTargetCount(e, flags, limited);
        someUnlimited = someUnlimited || !limited;
      }
      if (sum == count) break;
      // An unchanged total ends the search, except when it is above count and every object
      // reported a limit; then the ratio goes on falling. The initial -1 keeps the first pass from
      // matching.
      if (sum == previous && (someUnlimited || previous < count)) break;
      previous = sum;
      if (sum < count)
        low = e;
      else
        high = e;
    }
    // From here every object gets the one ratio found, instead of each treating the scene's total
    // as its own target.
    flags = (flags & ~RATIO_BY_COUNT) | RATIO_BY_RATIO;
    ratio = e;
  }
  ForEachInTeam(n, [&](int i) {
    if (objects[i].mrObject != nullptr) objects[i].mrObject->SetObjectRatio(ratio, count, flags);
  });
  return true;
}

int CSceneOptimizer::LockOptimizeRatio(bool lock, ApplyTo applyTo) {
  int changed = 0;
  ForEachNode(GetMultiresolutionScene(), [&](C3DSceneNode* node) {
    if ((applyTo & APPLY_TO_SELECTION) && !node->IsFlagSet(SCENE_NODE_SELECTED)) return;
    auto* mr = dynamic_cast<CMultiresolutionObject*>(node->GetBaseObject());
    if (mr == nullptr || mr->IsRatioLocked() == lock) return;
    mr->LockRatio(lock);
    ++changed;
  });
  return changed;
}

// The walk cannot stop early, so the or carries a lock once found through the remaining nodes.
bool CSceneOptimizer::HasLockedRatio() {
  bool locked = false;
  ForEachNode(GetMultiresolutionScene(), [&](C3DSceneNode* node) {
    auto* mr = dynamic_cast<CMultiresolutionObject*>(node->GetBaseObject());
    locked = locked || (mr != nullptr && mr->IsRatioLocked());
  });
  return locked;
}

// Ratios are compared exactly, with no tolerance. A single object answers true even when its ratio
// is unknown; among several, one unknown ratio is enough for false.
bool CSceneOptimizer::HasSameRatio(ApplyTo applyTo) {
  if (!HasMultiresolutionScene()) return true;
  OptimizableObjects objects;
  GetOptimizableObjects(objects, applyTo, true);
  if (objects.GetSize() <= 1) return true;
  bool first = true;
  double ratio = 0.0;
  for (int i = 0; i < int(objects.GetSize()); ++i) {
    const CMultiresolutionObject* mr = objects[i].mrObject;
    if (mr == nullptr) continue;
    bool unknown = false;
    const double r = mr->GetLastKnownRatio(unknown);
    if (unknown || (!first && r != ratio)) return false;
    if (first) ratio = r, first = false;
  }
  return true;
}

int CSceneOptimizer::GetMultiresolutionInfo(MultiresolutionInfo info, const CMultiresolutionObject* object) {
  if (object == nullptr) return 0;
  int faces = 0, points = 0;
  switch (info) {
    case MRINFO_MIN_FACES:
    case MRINFO_MIN_POINTS: object->GetMinSize(faces, points); break;
    case MRINFO_MAX_FACES:
    case MRINFO_MAX_POINTS: object->GetMaxSize(faces, points); break;
    case MRINFO_CURRENT_FACES:
    case MRINFO_CURRENT_POINTS: object->GetCurrentSize(faces, points); break;
    default: return 0;
  }
  // The enum's low bit picks the count: MRINFO_MAX_POINTS is 3, odd, so points; MRINFO_MAX_FACES
  // is 2, so faces.
  return (info & 1) ? points : faces;
}

int CSceneOptimizer::GetMultiresolutionInfo(MultiresolutionInfo info, ApplyTo applyTo) {
  if (!HasMultiresolutionScene()) return 0;
  OptimizableObjects objects;
  GetOptimizableObjects(objects, applyTo, true);
  int sum = 0;
  for (int i = 0; i < int(objects.GetSize()); ++i) sum += GetMultiresolutionInfo(info, objects[i].mrObject);
  return sum;
}

CSceneOptimizer::ApplyTo CSceneOptimizer::GetApplyToMode() {
  C3DScene* scene = HasMultiresolutionScene() ? GetMultiresolutionScene() : GetSourceScene();
  int nodes = 0, selected = 0;
  ForEachNode(scene, [&](C3DSceneNode* node) {
    C3DBaseObject* object = node->GetBaseObject();
    if (dynamic_cast<CMultiresolutionObject*>(object) == nullptr && dynamic_cast<C3DExtObject*>(object) == nullptr)
      return;
    ++nodes;
    selected += node->IsFlagSet(SCENE_NODE_SELECTED) ? 1 : 0;
  });
  // With 5 such nodes, 2 selected give APPLY_TO_SELECTION; 0 or all 5 give APPLY_TO_ALL.
  return selected > 0 && selected < nodes ? APPLY_TO_SELECTION : APPLY_TO_ALL;
}

// The order of the tests matters: with everything locked, APPLY_TO_UNLOCKED gives 0 even when
// progressive ratios are off, where other choices give 1. With them on, an empty choice also gives
// 0.
double CSceneOptimizer::GetMaxThresholdFromSelection(ApplyTo applyTo) {
  if (applyTo == APPLY_TO_ALL) return 1.0;
  OptimizableObjects objects;
  GetOptimizableObjects(objects, applyTo, true);
  if (applyTo == APPLY_TO_UNLOCKED && objects.GetSize() == 0) return 0.0;
  if (!IsProgressiveRatioEnabled()) return 1.0;
  double largest = 0.0;
  for (int i = 0; i < int(objects.GetSize()); ++i)
    if (objects[i].extObject != nullptr) largest = std::max(largest, objects[i].extObject->GetProgressiveThreshold());
  return largest;
}
