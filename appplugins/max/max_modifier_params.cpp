// The modifier's parameter block, local data, node user properties and
// the parameter ids of files of versions 11.0 to 11.02.
#include "appplugins/max/max_modifier_params.h"

#include <algorithm>
#include <functional>

#include "appplugins/max/max_modifier.h"
#include "platform/maxsdk/max_host.h"
#include "tessarincore/decimation/multiresolution_object.h"
#include "tessarincore/decimation/scene_optimizer.h"

namespace maxplugin {
namespace {

// The upper limit is in percent, while the stored value is a fraction: the VertexPercent default
// of 1.0 stands for 100 %.
constexpr float kPercentHigh = 100.0f;

ParamDef Def(ParamID id, const wchar_t* name, ParamType2 type, int flags, int display, float def, float low = 0,
             float high = 0) {
  return ParamDef{id, name, type, flags, display, def, low, high};
}

using namespace modifier;

// The list order is not the id order (MagicTessor, id 31, stands third), so a definition is found
// through IDtoIndex or GetParamDef and not by using the id as a position. The accessor goes to the
// five parameters that ParameterSetEffects has a case for. The second Control argument counts the
// rollups in the order TessarinParamBlockDesc lists them, from 0 for IDD_LEVEL to 3 for
// IDD_ADVANCED.
std::vector<ParamDef> Definitions() {
  PBAccessor* a = modifier::TessarinAccessor();
  constexpr ParamControlType box = TYPE_SINGLECHEKBOX, spin = TYPE_SPINNER;
  return {
      Def(kVertexPercent, L"VertexPercent", TYPE_PCNT_FRAC, 0x21, 171, 1.0f, 0, kPercentHigh)
          .Control(spin, 0, IDC_PERCENT_EDIT, IDC_PERCENT_SPIN, 0.1f)
          .Disabled()
          .Accessor(a),
      Def(kVertexCount, L"VertexCount", TYPE_INT, 0, 173, 0)
          .Control(spin, 0, IDC_COUNT_EDIT, IDC_COUNT_SPIN, 1.0f)
          .Disabled()
          .Accessor(a),
      Def(kMagicTessor, L"MagicTessor", TYPE_FLOAT, 0x20, 166, 0.0f, 0.0001f, 0.3f).Accessor(a),
      Def(kSoloMode, L"SoloMode", TYPE_BOOL, 0, 168, 0),
      Def(kProgressiveRatio, L"ProgressiveRatio", TYPE_BOOL, 0, 167, 1).Control(box, 0, IDC_PROGRESSIVE),
      Def(kAutoCalculate, L"AutoCalculate", TYPE_BOOL, 0, 165, 0).Control(box, 0, IDC_AUTO_CALCULATE),
      Def(kCalculate, L"Calculate", TYPE_BOOL, 0, 169, 0).Control(TYPE_CHECKBUTTON, 0, IDC_CALCULATE).Accessor(a),
      Def(kOptimizationMode, L"OptimizationMode", TYPE_INT, 0, 196, 1, 0, 2),
      Def(kCornerMode, L"CornerMode", TYPE_INT, 0, 188, 0, 0, 3),
      Def(kKeepMat, L"KeepMat", TYPE_BOOL, 0, 189, 1).Control(box, 1, IDC_KEEP_MAT),
      Def(kMatMode, L"MatMode", TYPE_INT, 0, 193, 1, 0, 2),
      Def(kKeepUV, L"KeepUV", TYPE_BOOL, 0, 191, 0).Control(box, 1, IDC_KEEP_UV),
      Def(kUVMode, L"UVMode", TYPE_INT, 0, 200, 1, 0, 2),
      Def(kToleranceUV, L"ToleranceUV", TYPE_PCNT_FRAC, 0x20, 198, 0.0f, 0, kPercentHigh)
          .Control(spin, 1, IDC_UV_EDIT, IDC_UV_SPIN, 0.1f),
      Def(kKeepVC, L"KeepVC", TYPE_BOOL, 0, 192, 0).Control(box, 1, IDC_KEEP_VC),
      Def(kVCMode, L"VCMode", TYPE_INT, 0, 201, 1, 0, 2),
      Def(kToleranceVC, L"ToleranceVC", TYPE_INT, 0x20, 199, 0, 0, 255).Control(spin, 1, IDC_VC_EDIT, IDC_VC_SPIN, 1.0f),
      Def(kKeepNormals, L"KeepNormals", TYPE_BOOL, 0, 190, 0).Control(box, 1, IDC_KEEP_NORMALS),
      Def(kNormalMode, L"NormalMode", TYPE_INT, 0, 194, 1, 0, 2),
      Def(kNormalThreshold, L"NormalThreshold", TYPE_ANGLE, 0, 195, static_cast<float>(0.17453292519943295), 0, 90)
          .Control(spin, 1, IDC_NORMAL_EDIT, IDC_NORMAL_SPIN, 0.1f),
      Def(kMergePoints, L"MergePoints", TYPE_BOOL, 0, 214, 0).Control(box, 1, IDC_MERGE_POINTS),
      Def(kMergePointsThreshold, L"MergePointsThreshold", TYPE_PCNT_FRAC, 0, 215, 0.0f, 0, kPercentHigh)
          .Control(spin, 1, IDC_MERGE_POINTS_EDIT, IDC_MERGE_POINTS_SPIN, 1.0f),
      Def(kMergeFaces, L"MergeFaces", TYPE_BOOL, 0, 212, 0).Control(box, 1, IDC_MERGE_FACES),
      Def(kMergeFacesAngle, L"MergeFacesAngle", TYPE_ANGLE, 0, 213, 0.0f, 0, 10)
          .Control(spin, 1, IDC_MERGE_FACES_EDIT, IDC_MERGE_FACES_SPIN, 0.1f),
      Def(kPreserveSelection, L"PreserveSelection", TYPE_BOOL, 0, 184, 0).Control(box, 1, IDC_PRESERVE).Accessor(a),
      Def(kInvertSelection, L"InvertSelection", TYPE_BOOL, 0, 183, 0).Control(box, 1, IDC_INVERT),
      Def(kSymmetryMode, L"SymmetryMode", TYPE_INT, 0x20, 207, 0, 0, 3),
      Def(kSymmetryTolerance, L"SymmetryTolerance", TYPE_PCNT_FRAC, 0x20, 209, 0.0f, 0, kPercentHigh)
          .Control(spin, 2, IDC_SYMMETRY_EDIT, IDC_SYMMETRY_SPIN, 0.1f),
      Def(kCompactFaces, L"CompactFaces", TYPE_BOOL, 0, 153, 1).Control(box, 3, IDC_ADV_COMPACT),
      Def(kPreventFlip, L"PreventFlip", TYPE_BOOL, 0, 157, 1).Control(box, 3, IDC_ADV_FLIP),
      Def(kLockPoints, L"LockPoints", TYPE_BOOL, 0, 155, 0).Control(box, 3, IDC_ADV_LOCK),
      Def(kLimitRatio, L"LimitRatio", TYPE_BOOL, 0, 154, 0).Control(box, 3, IDC_ADV_LIMIT),
  };
}

bool g_remapped = false;
bool g_firstConversion = true;

constexpr wchar_t kConvertCaption[] = L"Correcting Tessarin V11.0 to V11.02 compatibility issue";
constexpr wchar_t kConvertOpenText[] =
    L"Tessarin 11.0 to 11.02 optimization settings are incompatible with this version.\nLoading 3ds Max files that "
    L"contains such Tessarin version result in a ParamBlock2 loading error.\nThis tools allows to load such file then "
    L"save it for removing the incompatibility issue.\n\nPlease select a file that contains Tessarin V11.0 to V11.02 "
    L"modifier.";
constexpr wchar_t kConvertSaveText[] = L"Please give a new name to your file. This will remove the incompatibility issue.";
constexpr unsigned int kOkBox = 0;
// The current ids by position in the description, since an id is no key once it has been replaced.
std::vector<ParamID> g_savedIDs;

std::vector<ModContext*> Contexts(Modifier& modifier) { return ModifierContexts(modifier); }

}  // namespace

// Indexed by current id: ProgressiveRatio (2) is 3 in those files, SoloMode (29) is 2 and
// CornerMode (30) is 7. The values are a permutation of 0 to 30, so remapped ids stay distinct and
// cannot meet MagicTessor's 31, which lies past the table. An edit of the table must keep that
// property.
const ParamID kV11ParameterIDs[kV11ParameterCount] = {0,  1,  3,  4,  5,  6,  8,  9,  10, 11, 12,
                                                      13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23,
                                                      24, 25, 26, 27, 28, 29, 30, 2,  7};

ParamBlockDesc2& TessarinParamBlockDesc() {
  static ParamBlockDesc2 desc = [] {
    ParamBlockDesc2 d(0, L"Tessarin Parameters", 159, 3, Definitions());
    d.refNo = 0;
    d.rollups = {{IDD_LEVEL, 170}, {IDD_OPTIONS, 197}, {IDD_SYMMETRY, 208}, {IDD_ADVANCED, 156}};
    return d;
  }();
  return desc;
}

bool V11ParameterIDsRemapped() { return g_remapped; }

void RemapV11ParameterIDs(bool on) {
  // A second switch-on would save the replaced ids over the real ones and map twice, taking 2 to 3
  // and then to 4.
  if (on == g_remapped) return;
  ParamBlockDesc2& desc = TessarinParamBlockDesc();
  if (on) {
    g_savedIDs.assign(static_cast<std::size_t>(desc.Count()), 0);
    for (int i = 0; i < desc.Count(); ++i) {
      ParamDef& def = desc.Def(i);
      g_savedIDs[std::size_t(i)] = def.ID;
      if (def.ID >= 0 && def.ID < kV11ParameterCount) def.ID = kV11ParameterIDs[def.ID];
    }
  } else {
    for (int i = 0; i < desc.Count() && std::size_t(i) < g_savedIDs.size(); ++i) desc.Def(i).ID = g_savedIDs[std::size_t(i)];
  }
  g_remapped = on;
}

void ResetV11FileExplanations() { g_firstConversion = true; }

// The old ids are in force around the open alone; they are taken back before the save, so the new
// file is written with the current ids. While they are in force, id 3 finds ProgressiveRatio
// instead of AutoCalculate, so a remapped parameter is not found under its own constant during the
// load. MagicTessor keeps 31 and is still found.
void ConvertV11File() {
  Interface* ip = GetCOREInterface();
  if (ip == nullptr) return;
  if (g_firstConversion) HostMessageBox(kConvertOpenText, kConvertCaption, kOkBox);
  RemapV11ParameterIDs(true);
  ip->FileOpen();
  RemapV11ParameterIDs(false);
  if (g_firstConversion) HostMessageBox(kConvertSaveText, kConvertCaption, kOkBox);
  ip->FileSaveAs();
  // Cleared at the end, so the first run shows both explanations.
  g_firstConversion = false;
}

// ---- local data

TessarinData::TessarinData() : magicSimilarity(static_cast<float>(CSceneOptimizer::GetDefaultSimilarity())) {}

TessarinData::~TessarinData() { SetResult(nullptr); }

// Takes over the object: the data deletes it when another replaces it, on Invalidate or in the
// destructor. Passing the object already held keeps it.
void TessarinData::SetResult(CMultiresolutionObject* object) {
  if (result != nullptr && result != object) DeleteMe(result);
  result = object;
}

void TessarinData::Invalidate(bool request) {
  // An interval that starts after it ends holds no time, so the context counts as invalid at
  // whatever time is asked for.
  validity = Interval{1, 0};
  SetResult(nullptr);
  // The settings, the solo ratio and the MagicTessor fields are kept. Without a request the next
  // evaluation passes the input through unless AutoCalculate is on.
  recomputeRequested = request ? 1 : 0;
  inputFaces = inputPoints = largestFaces = largestPoints = outputFaces = outputPoints = smallestPoints = 0;
}

// The result stays with the original because each TessarinData deletes its own. The presence bytes
// need no copy: ModifyObject sets them from the mesh before they are read. The copied counts
// describe the original until the clone reduces.
LocalModData* TessarinData::Clone() {
  auto* copy = new TessarinData;
  copy->modeWord = modeWord;
  copy->toleranceVC = toleranceVC;
  copy->toleranceUV = toleranceUV;
  copy->symmetryTolerance = symmetryTolerance;
  copy->normalThreshold = normalThreshold;
  copy->solo = solo;
  copy->mergeFaces = mergeFaces;
  copy->mergePoints = mergePoints;
  copy->mergeFacesAngle = mergeFacesAngle;
  copy->mergePointsThreshold = mergePointsThreshold;
  copy->recomputeRequested = result != nullptr ? 1 : 0;
  copy->inputFaces = inputFaces;
  copy->inputPoints = inputPoints;
  copy->largestFaces = largestFaces;
  copy->largestPoints = largestPoints;
  copy->outputFaces = outputFaces;
  copy->outputPoints = outputPoints;
  copy->smallestPoints = smallestPoints;
  copy->soloRatio = soloRatio;
  copy->magicMode = magicMode;
  copy->magicTarget = magicTarget;
  copy->magicSimilarity = magicSimilarity;
  copy->targetRestored = targetRestored;
  return copy;
}

void TessarinData::WriteProperties(INode& node) const {
  node.SetUserPropFloat(kSoloRatioProperty, soloRatio);
  node.SetUserPropInt(kMagicModeProperty, magicMode);
  node.SetUserPropInt(kMagicTargetProperty, magicTarget);
  node.SetUserPropFloat(kMagicSimilarityProperty, magicSimilarity);
}

void TessarinData::ReadProperties(INode& node) {
  // A value no saved record can hold (a damaged or edited property) is
  // refused like a missing one.
  float ratio = 0;
  // Each value is tested by itself, so a refused one does not hold back the others. A NaN fails
  // the comparisons and is refused as well.
  if (node.GetUserPropFloat(kSoloRatioProperty, ratio) && ratio >= 0 && ratio <= 1) soloRatio = ratio;
  int mode = 0;
  if (node.GetUserPropInt(kMagicModeProperty, mode) && mode >= 0 && mode <= 2) {
    magicMode = mode;
    // Mode 2 means the target was already found. The mark lets the next Reduce go to the saved
    // point count instead of turning the mode back to 1 and searching again.
    if (mode == 2) targetRestored = 1;
  }
  int target = 0;
  // There is no upper limit here, since the object's size is not known yet; ApplyRatio cuts the
  // target to the largest point count.
  if (node.GetUserPropInt(kMagicTargetProperty, target) && target >= 0) magicTarget = target;
  // The limits are those of the MagicTessor parameter, 0.0001 to 0.3, so a stored 0 is refused and
  // the field keeps its value.
  const ParamDef* range = TessarinParamBlockDesc().GetParamDef(kMagicTessor);
  float similarity = 0;
  if (node.GetUserPropFloat(kMagicSimilarityProperty, similarity) && similarity >= range->rangeLow &&
      similarity <= range->rangeHigh)
    magicSimilarity = similarity;
}

namespace {

// The nodes among a modifier's dependents; what depends on a node is not
// looked at.
class MyEnumProc : public DependentEnumProc {
 public:
  int proc(ReferenceMaker* maker) override {
    if (maker == nullptr || maker->SuperClassID() != BASENODE_CLASS_ID) return DEP_ENUM_CONTINUE;
    nodes.push_back(static_cast<INode*>(maker));
    return DEP_ENUM_SKIP;
  }
  std::vector<INode*> nodes;
};

// Whether a node's pipeline holds the context.
class TessorModGeomPipelineEnumProc : public GeomPipelineEnumProc {
 public:
  explicit TessorModGeomPipelineEnumProc(ModContext* context) : m_context(context) {}
  int proc(ReferenceTarget*, IDerivedObject* derObj, int index) override {
    // A modifier shared by several objects has several contexts, so the context and not the
    // modifier tells which pipeline is meant.
    if (derObj == nullptr || index < 0 || derObj->GetModContext(index) != m_context) return PIPE_ENUM_CONTINUE;
    found = true;
    return PIPE_ENUM_STOP;
  }
  bool found = false;

 private:
  ModContext* m_context;
};

}  // namespace

// Works in two passes: the modifier's dependents give the candidate nodes, then a walk of each
// node's pipeline keeps those that hold this context. A null context gives an empty list.
std::vector<INode*> GetContextNodes(Modifier& modifier, ModContext* context) {
  std::vector<INode*> nodes;
  if (context == nullptr) return nodes;
  MyEnumProc dependents;
  modifier.DoEnumDependents(&dependents);
  for (INode* node : dependents.nodes) {
    TessorModGeomPipelineEnumProc pipeline(context);
    EnumGeomPipeline(&pipeline, node->GetObjectRef(), false);
    if (pipeline.found) nodes.push_back(node);
  }
  return nodes;
}

std::vector<ModContext*> ModifierContexts(Modifier& modifier) {
  TessarinEnumProc collect(TessarinEnumProc::kCollect);
  modifier.EnumModContexts(&collect);
  return collect.contexts;
}

TessarinData* ContextData(ModContext* mc) {
  return mc != nullptr ? dynamic_cast<TessarinData*>(mc->localData) : nullptr;
}

BOOL TessarinEnumProc::proc(ModContext* mc) {
  if (mc == nullptr) return TRUE;
  // Handled before the data is looked at, because RestoreContextsAfterLoad needs the contexts that
  // have none in order to create it.
  if (action == kCollect) {
    contexts.push_back(mc);
    return TRUE;
  }
  auto* data = dynamic_cast<TessarinData*>(mc->localData);
  // A context without data does not stop the enumeration and does not count as invalid for
  // kCheckValid.
  if (data == nullptr) return TRUE;
  switch (action) {
    case kInvalidateRequest:
      data->Invalidate(true);
      break;
    case kInvalidate:
      data->Invalidate(false);
      break;
    case kEmptyValidity:
      data->validity = Interval{1, 0};
      break;
    case kCheckValid:
      // With a result and a validity from 10 to 10, time 10 passes; time 11 clears continueFlag
      // and ends the enumeration.
      if (data->Result() != nullptr && data->validity.start <= time && time <= data->validity.end) break;
      continueFlag = 0;
      return FALSE;
    case kMagicValue:
      if (value != 0) {
        // Mode 0 is off, 1 a pending search and 2 a found target. A new value asks for a search
        // again even where a target was found.
        data->magicMode = 1;
        data->magicSimilarity = value;
      } else {
        data->magicMode = 0;
      }
      break;
    case kMagicPendingOff:
      if (data->magicMode == 1) data->magicMode = 0;
      break;
    default:
      break;
  }
  return TRUE;
}

void SetMagicTessor(Modifier& modifier, TimeValue, bool on, bool selectedOnly, float similarity) {
  for (ModContext* mc : Contexts(modifier)) {
    auto* data = dynamic_cast<TessarinData*>(mc->localData);
    if (data == nullptr) continue;
    if (selectedOnly) {
      bool selected = false;
      for (INode* node : GetContextNodes(modifier, mc)) selected = selected || node->Selected();
      if (!selected) continue;
    }
    // A context that already holds a target for this similarity keeps it; resetting it would
    // repeat the search.
    if (on && data->magicMode == 2 && data->magicSimilarity == similarity) continue;
    data->magicMode = on ? 1 : 0;
    data->magicTarget = 0;
    if (similarity != 0) data->magicSimilarity = similarity;
  }
}

namespace {
bool HasSelectedNode(Modifier& modifier, ModContext* mc) {
  for (INode* node : GetContextNodes(modifier, mc))
    if (node->Selected()) return true;
  return false;
}
}  // namespace

// value is corrected in place, so the caller has to store it after this call, not before.
void ParameterSetEffects(Modifier& modifier, IParamBlock2& block, ParamID id, float& value, TimeValue t,
                         bool internalWrite) {
  const ParamBlockDesc2& desc = TessarinParamBlockDesc();
  const int index = desc.IDtoIndex(id);
  switch (id) {
    case kVertexPercent:
      if (value < 0) value = 0;
      // A reduction writes its own ratio back to this parameter; internalWrite keeps that from
      // being taken for a ratio chosen for the selected objects.
      if (block.GetInt(kSoloMode, t) && !internalWrite)
        for (ModContext* mc : Contexts(modifier))
          if (auto* data = dynamic_cast<TessarinData*>(mc->localData); data != nullptr && HasSelectedNode(modifier, mc)) {
            data->soloRatio = value;
            // With mode 2 left on, ApplyRatio would use the found point count and ignore the new
            // solo ratio.
            data->magicMode = 0;
          }
      break;
    case kVertexCount: {
      if (index >= 0 && (desc.Def(index).flags & P_HAS_RANGE))
        value = std::min(std::max(value, desc.Def(index).rangeLow), desc.Def(index).rangeHigh);
      const std::vector<ModContext*> contexts = Contexts(modifier);
      // A point count belongs to one object, so with several contexts VertexPercent is left alone.
      auto* data = contexts.size() == 1 ? dynamic_cast<TessarinData*>(contexts.front()->localData) : nullptr;
      if (data != nullptr && data->largestPoints != 0) {
        // The recorder is off during the derived write, so a macro does not get a second command
        // for the same edit. It is switched on again only if it was on.
        const bool recording = macroRecorder->Enabled();
        if (recording) macroRecorder->Disable();
        // The 0.1 keeps the later truncation from losing a point: for 500 of 1000, 500.1 / 1000 =
        // 0.5001, and ApplyRatio turns 1000 * 0.5001 into 500, where a quotient rounded down could
        // give 499. For 1000 of 1000 the quotient 1.0001 is cut to 1.
        block.SetValue(kVertexPercent, t, std::min(1.0f, (value + 0.1f) / static_cast<float>(data->largestPoints)));
        if (IParamMap2* map = block.GetMap(0)) map->Invalidate(kVertexPercent);
        if (recording) macroRecorder->Enable();
      }
      break;
    }
    case kCalculate: {
      TessarinEnumProc clear(value != 0 ? TessarinEnumProc::kInvalidateRequest : TessarinEnumProc::kInvalidate);
      modifier.EnumModContexts(&clear);
      break;
    }
    case kPreserveSelection:
      if (value == 0) {
        const bool recording = macroRecorder->Enabled();
        if (recording) macroRecorder->Disable();
        // ReadReductionSettings lets InvertSelection win over PreserveSelection, so a value left
        // on would still act with PreserveSelection off.
        block.SetValue(kInvertSelection, 0, 0);
        if (recording) macroRecorder->Enable();
      }
      break;
    case kMagicTessor: {
      TessarinEnumProc magic(TessarinEnumProc::kMagicValue, value, t);
      modifier.EnumModContexts(&magic);
      break;
    }
    default:
      break;
  }
}

void SetParameter(Modifier& modifier, IParamBlock2& block, ParamID id, float value, TimeValue t,
                  bool internalWrite) {
  // Runs first because it may correct the value that is stored below; an integer parameter then
  // gets it truncated.
  ParameterSetEffects(modifier, block, id, value, t, internalWrite);
  const ParamDef* def = TessarinParamBlockDesc().GetParamDef(id);
  if (def != nullptr && !def->IsFloat())
    block.SetValue(id, t, static_cast<int>(value));
  else
    block.SetValue(id, t, value);
}

void SaveContextProperties(Modifier& modifier) {
  for (ModContext* mc : Contexts(modifier)) {
    auto* data = dynamic_cast<TessarinData*>(mc->localData);
    if (data == nullptr) continue;
    for (INode* node : GetContextNodes(modifier, mc)) data->WriteProperties(*node);
  }
}

void RestoreContextsAfterLoad(Modifier& modifier, bool calculate) {
  for (ModContext* mc : Contexts(modifier)) {
    auto* data = dynamic_cast<TessarinData*>(mc->localData);
    if (data == nullptr) {
      // Reached with null or with data of another class; deleting null does nothing.
      delete mc->localData;
      data = new TessarinData;
      mc->localData = data;
    }
    for (INode* node : GetContextNodes(modifier, mc)) data->ReadProperties(*node);
    if (calculate) data->recomputeRequested = 1;
  }
}

}  // namespace maxplugin
