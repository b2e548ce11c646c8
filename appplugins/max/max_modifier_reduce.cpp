// The modifier's evaluation in the modifier stack: reduce, replay or pass
// the input through, the similarity search per context, the progressive
// ratio of a modifier shared by several objects, the cache invalidation on
// input changes, and the progress shown during a reduction.
#include <algorithm>

#include "3dqorl/geometry/geom_info.h"
#include "3dqorl/objects/dependent_channels.h"
#include "3dqorl/objects/geom_object.h"
#include "3dqorl/scene/scene.h"
#include "3dqorl/scene/scene_node.h"
#include "appplugins/max/max_mesh_channels.h"
#include "appplugins/max/max_modifier.h"
#include "appplugins/max/max_modifier_mesh.h"
#include "appplugins/max/max_shell.h"
#include "platform/win32/dialog_manager.h"
#include "platform/win32/virtual_keys.h"
#include "platform/win32/window_input.h"
#include "qorltools/runtime/xarray.h"
#include "qorltools/runtime/xthread.h"
#include "qorltools/runtime/xtime.h"
#include "qorltools/services/progress.h"
#include "tessarincore/decimation/multiresolution_object.h"
#include "tessarincore/decimation/scene_optimizer.h"

namespace maxplugin::modifier {
namespace {

constexpr unsigned int IDS_MAGIC_STEP = 164;
constexpr unsigned int kOptimizeFlags = 17;
constexpr unsigned int kMagicFlags = 35;
constexpr unsigned int kObjectRatio = 1;
constexpr unsigned int kObjectPointCount = 34;
constexpr float kBreakAngle = 0.17453292f;
constexpr unsigned int kMeshNormalModifierSupport = 0x20;
constexpr int kMagicStepMilliseconds = 500;
constexpr PartID kInvalidatingParts = 0x8000370B;


// Bit 0x8000 says the key is down at this moment, so Escape has to be held when a callback asks.
bool EscapeDown() { return (GetAsyncKeyState(VK_ESCAPE) & 0x8000) != 0; }

unsigned long long Pick(int value, unsigned long long a, unsigned long long b, unsigned long long c) {
  return value == 1 ? a : value == 2 ? b : value == 3 ? c : 0;
}

// The channels of a reduction that a merge keeps in step, as channel types
// and as point properties.
unsigned int ChannelTypeMask(unsigned long long mode) {
  // UV and normals without vertex colours, 0x10400, give 0x41 here and 0x5000 in
  // PointPropertyMask. The two masks must name the same channels.
  return ((mode & kModeKeepUV) ? 0x1u : 0u) | ((mode & kModeKeepVC) ? 0x4u : 0u) |
         ((mode & kModeKeepNormals) ? 0x40u : 0u);
}
unsigned int PointPropertyMask(unsigned long long mode) {
  return ((mode & kModeKeepUV) ? 0x1000u : 0u) | ((mode & kModeKeepVC) ? 0x2000u : 0u) |
         ((mode & kModeKeepNormals) ? 0x4000u : 0u);
}

// The output may change at the next frame.
void NarrowValidity(Object& object, TimeValue t, bool set) {
  // With set the channel validity becomes this one instant; without it the instant is intersected
  // with the validity already there.
  const Interval now(t, t);
  if (set) {
    for (int channel : {TOPO_CHAN_NUM, GEOM_CHAN_NUM, TEXMAP_CHAN_NUM, SELECT_CHAN_NUM, VERT_COLOR_CHAN_NUM})
      object.SetChannelValidity(channel, now);
  } else {
    for (int channel : {GEOM_CHAN_NUM, TOPO_CHAN_NUM, SELECT_CHAN_NUM, SUBSEL_TYPE_CHAN_NUM, TEXMAP_CHAN_NUM,
                        VERT_COLOR_CHAN_NUM})
      object.UpdateValidity(channel, now);
  }
}

}  // namespace

// Collects the block's values at time t, the options as bits of one mode word. The block's
// defaults give 0xC001A0: 0x20 for OptimizationMode 1, 0x80 and 0x100 for KeepMat with MatMode 1,
// 0x400000 for CompactFaces and 0x800000 for PreventFlip. The channel and symmetry tolerances are
// read when their option is on; otherwise they keep their initial value, so an unused tolerance
// makes no difference in Matches.
ReductionSettings ReadReductionSettings(IParamBlock2& b, TimeValue t, const TessarinData& data) {
  ReductionSettings s;
  unsigned long long w = 0;
  const int optimization = b.GetInt(kOptimizationMode, t);
  w |= optimization == 0 ? 0x10 : optimization == 1 ? 0x20 : optimization == 2 ? 0x40 : 0;
  w |= Pick(b.GetInt(kCornerMode, t), 0x4000000, 0x8000000, 0x10000000);
  if (b.GetInt(kKeepMat, t)) w |= 0x80 | Pick(b.GetInt(kMatMode, t), 0x100, 0x200, 0);
  // The presence bytes must be up to date here. A keep option for a channel the mesh lacks sets no
  // bit, so switching it does not discard the cached result.
  if (b.GetInt(kKeepUV, t) && data.hasUV) {
    w |= kModeKeepUV | Pick(b.GetInt(kUVMode, t), 0x800, 0x1000, 0);
    s.toleranceUV = b.GetFloat(kToleranceUV, t);
  }
  if (b.GetInt(kKeepVC, t) && data.hasVC) {
    w |= kModeKeepVC | Pick(b.GetInt(kVCMode, t), 0x4000, 0x8000, 0);
    s.toleranceVC = b.GetInt(kToleranceVC, t);
  }
  if (b.GetInt(kKeepNormals, t) && data.hasNormals) {
    w |= kModeKeepNormals | Pick(b.GetInt(kNormalMode, t), 0x20000, 0x40000, 0);
    s.normalThreshold = b.GetFloat(kNormalThreshold, t);
  }
  const int symmetry = b.GetInt(kSymmetryMode, t);
  w |= Pick(symmetry, 0x80000, 0x200000, 0x100000);
  if (symmetry != 0) s.symmetryTolerance = b.GetFloat(kSymmetryTolerance, t);
  if (b.GetInt(kCompactFaces, t)) w |= 0x400000;
  if (b.GetInt(kPreventFlip, t)) w |= 0x800000;
  if (b.GetInt(kLimitRatio, t)) w |= 0x1000000;
  if (b.GetInt(kLockPoints, t)) w |= 0x2000000;
  if (b.GetInt(kPreserveSelection, t)) w |= 0x1;
  // InvertSelection replaces PreserveSelection, so with both on the low bits are 0x2, not 0x3.
  if (b.GetInt(kInvertSelection, t)) w = (w & ~0x1ull) | 0x2;
  s.modeWord = w;
  s.mergeFaces = b.GetInt(kMergeFaces, t);
  s.mergeFacesAngle = b.GetFloat(kMergeFacesAngle, t);
  s.mergePoints = b.GetInt(kMergePoints, t);
  s.mergePointsThreshold = b.GetFloat(kMergePointsThreshold, t);
  s.progressive = b.GetInt(kProgressiveRatio, t) != 0;
  s.autoCalculate = b.GetInt(kAutoCalculate, t) != 0;
  s.solo = b.GetInt(kSoloMode, t) != 0;
  s.ratio = b.GetFloat(kVertexPercent, t);
  return s;
}

// Ratio, solo, progressive and AutoCalculate are left out because they do not change the cached
// result, only the size at which it is written or when it is made. The floats can be compared
// exactly, since StoreIn keeps the very values read from the block.
bool ReductionSettings::Matches(const TessarinData& d) const {
  return d.modeWord == modeWord && d.toleranceVC == toleranceVC && d.toleranceUV == toleranceUV &&
         d.symmetryTolerance == symmetryTolerance && d.normalThreshold == normalThreshold &&
         d.mergeFaces == mergeFaces && d.mergePoints == mergePoints && d.mergeFacesAngle == mergeFacesAngle &&
         d.mergePointsThreshold == mergePointsThreshold;
}

void ReductionSettings::StoreIn(TessarinData& d) const {
  d.modeWord = modeWord;
  d.toleranceVC = toleranceVC;
  d.toleranceUV = toleranceUV;
  d.symmetryTolerance = symmetryTolerance;
  d.normalThreshold = normalThreshold;
  d.mergeFaces = mergeFaces;
  d.mergePoints = mergePoints;
  d.mergeFacesAngle = mergeFacesAngle;
  d.mergePointsThreshold = mergePointsThreshold;
  d.solo = solo ? 1 : 0;
}

// Brings the object to a triangle mesh, refreshes what the context knows of it and then takes one
// of three ways: Replay for a cached result with the same settings, Reduce on a request or with
// AutoCalculate, PassThrough otherwise. A changed setting without a request therefore drops the
// old result and shows the input mesh.
void Tessarin::ModifyObject(TimeValue t, ModContext& mc, ObjectState* os, INode*) {
  if (os == nullptr || pblock == nullptr) return;
  Object* object = os->obj;
  if (object == nullptr || !object->CanConvertToType(triObjectClassID)) {
    delete mc.localData;
    mc.localData = nullptr;
    return;
  }
  auto* tri = static_cast<TriObject*>(object->IsSubClassOf(triObjectClassID) ? object
                                                                              : object->ConvertToType(t, triObjectClassID));
  if (tri == nullptr) return;
  if (tri != object) {
    os->obj = tri;
    tri->UnlockObject();
  }
  auto* data = ContextData(&mc);
  if (data == nullptr) {
    delete mc.localData;
    data = new TessarinData;
    mc.localData = data;
    // A context without data starts with both off, so applying the modifier does not start a
    // reduction by itself.
    SetQuietly(kAutoCalculate, t, 0);
    SetQuietly(kSoloMode, t, 0);
  }
  Mesh& mesh = tri->GetMesh();
  bool uv = false, vc = false;
  MapChannelPresence(mesh, uv, vc);
  const MeshNormalSpec* normals = mesh.GetSpecifiedNormals();
  // Set before ReadReductionSettings, which reads them. Normals count as present when the
  // specification holds at least one.
  data->hasUV = uv ? 1 : 0;
  data->hasVC = vc ? 1 : 0;
  data->hasNormals = normals != nullptr && normals->GetNumNormals() > 0 ? 1 : 0;
  UpdatePanel(t);
  const ReductionSettings s = ReadReductionSettings(*pblock, t, *data);
  data->solo = s.solo ? 1 : 0;
  if (data->Result() != nullptr && s.Matches(*data)) {
    Replay(t, mc, *data, *tri, s);
    return;
  }
  bool requested = data->recomputeRequested != 0;
  if (s.autoCalculate) {
    if (!pblock->GetInt(kCalculate, 0)) SetQuietly(kCalculate, t, 1);
    requested = true;
  }
  if (requested)
    Reduce(t, mc, *data, *tri, s);
  else
    PassThrough(t, *data, *tri);
}

// Turns the mesh into a node, welds and merges it if set, builds the multiresolution object, moves
// it into data and writes the mesh at the wanted size through ApplyRatio. Until then the mesh is
// untouched, so a cancelled or failed run leaves the input in the pipeline.
void Tessarin::Reduce(TimeValue t, ModContext& mc, TessarinData& data, TriObject& tri, const ReductionSettings& s) {
  status &= 0x0F;
  const int previousOutput = data.outputPoints;
  // This also clears the request, so a cancelled run is not started again by it. StoreIn follows
  // and records the settings that later evaluations are compared with.
  data.Invalidate(false);
  s.StoreIn(data);
  const HCURSOR previousCursor = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  SetStatus(t, kStateNoResult, kActivityComputing, kStatusQuiet);
  ShowStatusText(t, status);
  Mesh& mesh = tri.GetMesh();
  const bool single = GetSingleModContext(t) == &mc;
  bool cancelled = false;
  // A cancel answered to an earlier operation must not stop this one: the
  // optimizer may ask before it says it begins.
  ResetProgress();
  auto* scene = new C3DScene;
  {
    // The inner block ends the optimizer's life before the scene it worked on is deleted.
    CSceneOptimizer optimizer;
    optimizer.SetFlag(SCENEOPTIMIZER_TRACK_CONTRACTIONS, true);
    optimizer.SetProgressCallback(&Tessarin::OnOptimizerProgress, this);
    C3DSceneNode* node = ConvertMeshToNode(CXTString<wchar_t>(), &tri, s.modeWord);
    if (node != nullptr) {
      scene->AddNode(nullptr, node, true);
      C3DGeomObject* object = node->GetGeomObject();
      const unsigned int channels = ChannelTypeMask(s.modeWord);
      const bool merging = s.mergePoints != 0 || s.mergeFaces != 0;
      // The callback is popped whatever the merges did: the stack must not
      // keep this modifier once the reduction is over.
      progressPushCallback(&Tessarin::OnLibraryProgress, this);
      if (object != nullptr && channels != 0 && merging && object->GetChannels() != nullptr) {
        CGeomInfo info(object);
        object->GetChannels()->InitBreakFlags(&info, channels, 0.0f, 0, kBreakAngle);
      }
      // A false return alone does not stop the run; it counts as a cancel when the user asked for
      // one.
      if (object != nullptr && s.mergePoints &&
          !object->Weld3DPoints(s.mergePointsThreshold, false, channels, 1u, PointPropertyMask(s.modeWord), 1u) &&
          progressUserCancel())
        cancelled = true;
      if (object != nullptr && s.mergeFaces && !cancelled && !object->MergeCoplanarFaces(s.mergeFacesAngle, channels) &&
          progressUserCancel())
        cancelled = true;
      progressPopCallback();
      if (!cancelled) {
        // Merged coplanar faces can have more than three corners, so the object is triangulated
        // again before it goes to the optimizer.
        if (object != nullptr && merging) object->Triangulate(0xFFFF, _FACE_PROPERTIES(0), true);
        optimizer.SetScene(*scene, false);
        optimizer.LockInitialization();
        optimizer.SetOptimizeMode(s.modeWord, true);
        optimizer.SetConstraintRatio(-1.0f);
        optimizer.SetUVWTolerance(s.toleranceUV);
        optimizer.SetVCTolerance(s.toleranceVC);
        optimizer.SetNormalThreshold(s.normalThreshold);
        optimizer.SetSymetryTolerance(s.symmetryTolerance);
        optimizer.UnlockInitialization();
        optimizer.Optimize(0.0, cancelled, kOptimizeFlags);
      }
      C3DScene* result = cancelled ? nullptr : optimizer.GetScene(CSceneOptimizer::SCENE_RESULT);
      if (result != nullptr) {
        scene->RemoveAll();
        C3DNodePos pos = result->GetFirstNode(~0u, 0, nullptr, nullptr);
        C3DSceneNode* first = result->GetNextNode(pos);
        auto* mr = first != nullptr ? dynamic_cast<CMultiresolutionObject*>(first->GetBaseObject()) : nullptr;
        if (mr != nullptr) {
          // The object is cut loose from optimizer, scene and node before the node is removed,
          // because data owns it from here on and it has to outlive them.
          mr->DetachOptimizer();
          mr->SetScene(nullptr);
          first->SetObject(nullptr, false);
          result->RemoveNode(first, true);
          data.SetResult(mr);
          int faces = 0, points = 0;
          data.inputFaces = mesh.getNumFaces();
          data.inputPoints = mesh.getNumVerts();
          mr->GetMaxSize(faces, points);
          data.largestFaces = faces;
          data.largestPoints = points;
          mr->GetMinSize(faces, points);
          data.smallestPoints = std::max(points, 3);
        }
      }
    }
    optimizer.Clean();
  }
  ::DeleteMe(scene);
  SetCursor(previousCursor);

  if (data.Result() == nullptr) {
    if (cancelled) pblock->SetValue(kCalculate, 0, 0);
    SetStatus(t, kStateNoResult, cancelled ? kActivityCancelled : kActivityNone, 0);
    ShowStatusText(t, status);
    data.Invalidate(false);
    return;
  }
  // A target found on the earlier object does not hold for the new one, so the search is repeated.
  // A target restored from a file is kept for this one reduction; the mark is cleared right after.
  if (data.magicMode == 2 && !data.targetRestored) data.magicMode = 1;
  data.targetRestored = 0;
  if (single) data.solo = 0;
  if (ParamDef* count = pblock->GetParamDef(kVertexCount))
    count->SetRange(static_cast<float>(data.smallestPoints), static_cast<float>(data.largestPoints));
  const bool ready = UpdateProgressiveThresholds(t);
  bool replaced = false;
  const float ratio = ApplyRatio(mc, data, mesh, s, true, t, replaced);
  if (maps[0] != nullptr) {
    if (single && mesh.getNumVerts() != previousOutput) RedrawControl(kVertexCount);
    if (replaced) RedrawControl(kVertexPercent);
  }
  data.outputFaces = mesh.getNumFaces();
  data.outputPoints = mesh.getNumVerts();
  SetStatus(t, kStateResult, kActivityNone, 0);
  // While another context still has no result, the ratio is not written back. internalWrite marks
  // the write as the modifier's own, so that it does not become a solo ratio.
  if (s.progressive && ready) {
    internalWrite = true;
    SetQuietly(kVertexPercent, t, ratio);
    internalWrite = false;
  }
  data.validity = Interval(t, t);
  tri.UnlockObject();
  NarrowValidity(tri, t, false);
}

// Writes the cached object at the current ratio without a new reduction, which is why moving
// VertexPercent needs no new calculation.
void Tessarin::Replay(TimeValue t, ModContext& mc, TessarinData& data, TriObject& tri, const ReductionSettings& s) {
  Mesh& mesh = tri.GetMesh();
  bool replaced = false;
  const float ratio = ApplyRatio(mc, data, mesh, s, false, t, replaced);
  // A context not in solo, or in solo and selected, remembers the ratio just used, so switching to
  // solo starts from the size on screen.
  if (!data.solo || !GetSelectedContextNodes(&mc).empty()) data.soloRatio = ratio;
  data.outputFaces = mesh.getNumFaces();
  data.outputPoints = mesh.getNumVerts();
  if (maps[0] != nullptr) {
    if (GetSingleModContext(t) == &mc) RedrawControl(kVertexCount);
    if (replaced) RedrawControl(kVertexPercent);
  }
  ShowStatusText(t, status);
  data.validity = Interval(t, t);
  tri.UnlockObject();
  NarrowValidity(tri, t, true);
}

void Tessarin::PassThrough(TimeValue t, TessarinData& data, TriObject& tri) {
  data.Invalidate(false);
  SetStatus(t, kStateNoResult, kActivityKeep, 0);
  if (pblock->GetInt(kCalculate, 0)) SetQuietly(kCalculate, t, 0);
  Mesh& mesh = tri.GetMesh();
  if (MeshNormalSpec* normals = mesh.GetSpecifiedNormals(); normals != nullptr && normals->GetNumNormals() > 0)
    normals->SetFlag(kMeshNormalModifierSupport);
  else
    mesh.ClearSpecifiedNormals();
  data.validity = Interval(t, t);
  tri.UnlockObject();
  NarrowValidity(tri, t, true);
}

// Sizes the cached object, writes it to the mesh and returns the ratio used. MagicTessor mode 1
// searches for a ratio, mode 2 goes back to the found point count, and mode 0 takes the context's
// solo ratio or the block's. When replaced is set, the context's own value stood in for
// VertexPercent and the caller redraws that control.
float Tessarin::ApplyRatio(ModContext&, TessarinData& data, Mesh& mesh, const ReductionSettings& s, bool first,
                           TimeValue t, bool& replaced) {
  replaced = false;
  CMultiresolutionObject* object = data.Result();
  float ratio = s.ratio;
  if (object == nullptr) return ratio;
  const std::size_t contexts = ModifierContexts(*this).size();
  const bool single = contexts == 1;
  if (data.magicMode == 1) {
    ResetProgress();
    CXArray<CMultiresolutionObject*> objects;
    objects.Add(object);
    CSceneOptimizer::MagicTessorParams params;
    params.callback = &Tessarin::OnOptimizerProgress;
    params.user = this;
    params.timeOut = -1;
    const double found = CSceneOptimizer::MagicTessorOptimization(objects, kMagicFlags, data.magicSimilarity, &params);
    // One unfinished search turns off the pending searches of the other contexts too, so a cancel
    // does not have to be repeated for each object.
    if (params.result != CSceneOptimizer::MAGIC_FINISHED) {
      data.magicMode = 0;
      TessarinEnumProc off(TessarinEnumProc::kMagicPendingOff);
      EnumModContexts(&off);
      UpdatePanel(t);
    } else {
      data.solo = contexts > 1 ? 1 : 0;
      data.soloRatio = static_cast<float>(found);
      ratio = data.soloRatio;
      int faces = 0, points = 0;
      object->GetCurrentSize(faces, points);
      data.magicTarget = points;
      data.magicMode = 2;
    }
  } else {
    int count = 0;
    unsigned int mode = kObjectRatio;
    const auto largest = static_cast<float>(data.largestPoints);
    if (data.magicMode == 2) {
      // A target beyond the object (a file of another mesh) is its largest
      // size.
      replaced = true;
      // A saved target of 800 on an object of at most 500 points gives count 500 and ratio 1.
      count = std::min(data.magicTarget, data.largestPoints);
      if (largest > 0) ratio = static_cast<float>(count) / largest;
      mode = kObjectPointCount;
    } else {
      count = static_cast<int>(largest * ratio);
      if (data.solo) {
        replaced = true;
        ratio = data.soloRatio;
      } else if (single && !first && largest > 0) {
        // The ratio is recomputed from the truncated count: 1000 points at 0.5004 give count 500
        // and ratio 0.5, and the object is sized by point count.
        ratio = static_cast<float>(count) / largest;
        mode = kObjectPointCount;
      }
    }
    object->SetProgressive(s.progressive && contexts > 1);
    object->SetObjectRatio(ratio, count, mode);
  }
  // Uses the mode word stored with the result, so the channels written are those it was reduced
  // with.
  WriteResultToMesh(&mesh, object, data.modeWord);
  return ratio;
}

// Recomputes the threshold of each context that has a result, since a new large object changes the
// reference for the others. With inputs of 1000 and 200 points, largest is 1000 for both. Returns
// false while a context with data has no result; a single context needs no threshold and returns
// true.
bool Tessarin::UpdateProgressiveThresholds(TimeValue) {
  const std::vector<ModContext*> contexts = ModifierContexts(*this);
  if (contexts.size() <= 1) return true;
  bool ready = true;
  int largest = 0;
  for (ModContext* mc : contexts) {
    TessarinData* data = ContextData(mc);
    if (data == nullptr) continue;
    if (data->Result() == nullptr)
      ready = false;
    else
      largest = std::max(largest, data->inputPoints);
  }
  if (largest != 0)
    for (ModContext* mc : contexts)
      if (TessarinData* data = ContextData(mc); data != nullptr && data->Result() != nullptr)
        data->Result()->SetProgressiveThreshold(CSceneOptimizer::ComputeProgressiveThreshold(data->largestPoints, largest));
  return ready;
}

// Messages other than REFMSG_CHANGE drop the cache. For a change, the mode word of the last
// reduction also decides whether selection, vertex colours and maps matter.
void Tessarin::NotifyInputChanged(const Interval&, PartID partID, RefMessage message, ModContext* mc) {
  TessarinData* data = ContextData(mc);
  if (data == nullptr) return;
  bool invalidate = true;
  if (message == REFMSG_CHANGE)
    invalidate = (partID & kInvalidatingParts) != 0 || ((partID & PART_SELECT) && (data->modeWord & 0x3)) ||
                 ((partID & PART_VERTCOLOR) && (data->modeWord & kModeKeepVC)) ||
                 ((partID & PART_TEXMAP) && (data->modeWord & kModeKeepUV));
  // Invalidate sets the request from its argument, so passing the current one keeps a pending
  // reduction alive.
  if (invalidate) data->Invalidate(data->recomputeRequested != 0);
}

// ---- progress

void Tessarin::ResetProgress() {
  GetAsyncKeyState(VK_ESCAPE);
  magicStepTime = static_cast<unsigned long long>(timeGetTick());
  magicStep = 0;
  cancel = false;
  lastPercent = -1;
  nesting = 0;
}

// Start and end reports can nest; resetting at an inner start would forget a cancel already given.
void Tessarin::BeginProgress() {
  if (nesting == 0) ResetProgress();
  ++nesting;
}

// Shows a new step when more than 500 ms have passed, so frequent polls do not flood the panel.
// Step 5 picks 5 % 4 = 1, the backslash.
void Tessarin::ShowMagicStep(const TessorProgressInfo& info) {
  if (info.GetState() != TessorProgressInfo::PROGRESS_MAGIC) return;
  const auto now = static_cast<unsigned long long>(timeGetTick());
  if (now - magicStepTime <= static_cast<unsigned long long>(kMagicStepMilliseconds)) return;
  static const wchar_t kSpinner[] = L"-\\|/";
  const wchar_t* format = LoadPluginString(IDS_MAGIC_STEP);
  CXTString<wchar_t> text;
  if (format != nullptr) {
    const CXTString<wchar_t> copy(format);
    text.Format(static_cast<const wchar_t*>(copy), info.GetPos(), kSpinner[magicStep % 4]);
  }
  ShowProgressText(text);
  ++magicStep;
  magicStepTime = now;
}

// A true return asks the optimizer to stop. Threads other than the optimizer's main one get the
// cancel state held in info and touch neither the panel nor the modifier's fields.
bool Tessarin::OnOptimizerProgress(unsigned int code, const TessorProgressInfo& info, void* user) {
  auto* m = static_cast<Tessarin*>(user);
  if (m == nullptr) return false;
  if (CXThread::GetCurrentThreadID() != info.GetMainOptimizerThreadID())
    return (code & TESSOR_PROGRESS_CANCEL) != 0 && info.GetCancelState();
  if (code & TESSOR_PROGRESS_BEGIN) {
    m->BeginProgress();
    return false;
  }
  if (code & TESSOR_PROGRESS_END) {
    if (m->nesting > 0) --m->nesting;
    return false;
  }
  if (code & TESSOR_PROGRESS_RANGE) return false;
  if (code & TESSOR_PROGRESS_CANCEL) {
    // Once seen, Escape is remembered until the next reset, so later polls answer true after the
    // key is released.
    if (m->cancel || EscapeDown()) {
      m->cancel = true;
      return true;
    }
    m->ShowMagicStep(info);
    return false;
  }
  // Tested after the cancel branch: Escape works without an open panel, while text needs one.
  if (m->maps[0] == nullptr) return false;
  m->ShowMagicStep(info);
  if (code & TESSOR_PROGRESS_POS) {
    // The share of the range covered; nothing for an empty range.
    const long long span = static_cast<long long>(info.GetMax()) - info.GetMin();
    if (span <= 0) return false;
    const auto percent = static_cast<int>((static_cast<long long>(info.GetPos()) - info.GetMin()) * 100 / span);
    // After 25 the text is redrawn at 35 or above, or at once when the value falls, as it does
    // when a new range starts.
    if (m->lastPercent < 0 || percent < m->lastPercent || percent >= m->lastPercent + 10) {
      CXTString<wchar_t> text;
      text.Format(L"%s\n(%d%%)", static_cast<const wchar_t*>(m->lastText), percent);
      m->ShowProgressText(text);
      m->lastPercent = percent;
    }
  } else {
    m->lastText = info.GetText();
    m->ShowProgressText(m->lastText);
  }
  return false;
}

bool Tessarin::OnLibraryProgress(unsigned int code, const ProcessProgressInfo& info, void* user) {
  auto* m = static_cast<Tessarin*>(user);
  if (m == nullptr) return false;
  // Answered on whichever thread asks; the progress state and text below are left to the main
  // thread.
  if (code & PROGRESS_CANCEL) {
    if (m->cancel || EscapeDown()) {
      m->cancel = true;
      return true;
    }
    return false;
  }
  if (CXThread::GetCurrentThreadID() != CXThread::GetMainThreadID()) return false;
  if (code & PROGRESS_START) m->BeginProgress();
  if ((code & PROGRESS_END) && m->nesting > 0) --m->nesting;
  if (code & PROGRESS_TEXT) {
    CXTString<wchar_t> text;
    // The text is copied under the lock and shown after it is released, so the lock is not held
    // during the panel update.
    info.lock.Lock();
    text = info.text;
    info.lock.Unlock();
    m->ShowProgressText(text);
  }
  return false;
}

}  // namespace maxplugin::modifier
