// The modifier plug-in's modifier: its class description, the parameter
// block's accessor, the four rollups with their dialog procedure, the
// panel's synchronisation with the parameters and the status display, the
// reduction in the modifier stack and the saving of the per-context values
// with the scene.
#pragma once

#include <vector>

#include "appplugins/max/max_modifier_params.h"
#include "platform/maxsdk/max_paramblock.h"
#include "qorltools/runtime/xstring.h"

class ProcessProgressInfo;
class TessorProgressInfo;
class CMultiresolutionObject;

// The modifier plug-in's own classes; the utility plug-in's class bears
// the same name in the namespace above.
namespace maxplugin::modifier {

// Status bits: the result state in the low four, the activity in the high
// four.
enum : int {
  kStateNoResult = 0x01,
  kStateResult = 0x02,
  kActivityNone = 0x00,
  kActivityReady = 0x10,
  kActivityComputing = 0x20,
  kActivityCancelled = 0x40,
  kActivityKeep = 0xF0,
};
// SetStatus options: the dependent controls and texts are left alone (1);
// the status is applied even when it did not change (2).
enum : int { kStatusQuiet = 1, kStatusForce = 2 };

// Rollup controls.
enum : int {
  IDC_ADV_COMPACT = 101,
  IDC_ADV_LIMIT = 102,
  IDC_ADV_LOCK = 103,
  IDC_ADV_FLIP = 104,
  IDC_HELP_BUTTON = 105,
  IDC_AUTO_CALCULATE = 106,
  IDC_MAGIC = 107,
  IDC_MAGIC_COMBO = 108,
  IDC_PERCENT_EDIT = 109,
  IDC_PERCENT_SPIN = 110,
  IDC_STATUS = 111,
  IDC_CALCULATE = 112,
  IDC_COUNT_EDIT = 113,
  IDC_COUNT_SPIN = 114,
  IDC_PROGRESSIVE = 115,
  IDC_SOLO = 116,
  IDC_OPTIMIZATION_COMBO = 117,
  IDC_INVERT = 122,
  IDC_KEEP_MAT = 123,
  IDC_KEEP_NORMALS = 124,
  IDC_KEEP_UV = 125,
  IDC_KEEP_VC = 126,
  IDC_MAT_COMBO = 127,
  IDC_MERGE_FACES = 128,
  IDC_MERGE_FACES_EDIT = 129,
  IDC_MERGE_FACES_SPIN = 130,
  IDC_MERGE_POINTS = 131,
  IDC_MERGE_POINTS_EDIT = 132,
  IDC_MERGE_POINTS_SPIN = 133,
  IDC_NORMAL_COMBO = 134,
  IDC_NORMAL_EDIT = 135,
  IDC_NORMAL_SPIN = 136,
  IDC_PRESERVE = 137,
  IDC_UV_COMBO = 138,
  IDC_UV_EDIT = 139,
  IDC_UV_SPIN = 140,
  IDC_VC_COMBO = 141,
  IDC_VC_EDIT = 142,
  IDC_VC_SPIN = 143,
  IDC_PERCENT_LABEL = 144,
  IDC_SYMMETRY_COMBO = 145,
  IDC_SYMMETRY_EDIT = 146,
  IDC_SYMMETRY_SPIN = 147,
  IDC_CORNER_COMBO = 121,
};
// Rollup dialogs and the help menu.
enum : int { IDD_ADVANCED = 148, IDD_LEVEL = 149, IDD_OPTIONS = 150, IDD_SYMMETRY = 151, IDR_HELP_MENU = 152 };
inline constexpr unsigned int ID_CONVERT_V11 = 4515;

// The settings an evaluation reads from the block.
struct ReductionSettings {
  unsigned long long modeWord = 0;
  int toleranceVC = 0;
  float toleranceUV = 0, symmetryTolerance = 0;
  float normalThreshold = 0.17453292f;
  int mergeFaces = 0, mergePoints = 0;
  float mergeFacesAngle = 0, mergePointsThreshold = 0;
  bool progressive = false, autoCalculate = false, solo = false;
  float ratio = 1.0f;
  // The result kept in data was made with these settings.
  bool Matches(const TessarinData& data) const;
  void StoreIn(TessarinData& data) const;
};
// The mode word and the settings at t; the input's channels say which keep
// bits apply.
ReductionSettings ReadReductionSettings(IParamBlock2& block, TimeValue t, const TessarinData& data);

class Tessarin : public Modifier {
 public:
  Tessarin();
  ~Tessarin() override;
  Tessarin(const Tessarin&) = delete;
  Tessarin& operator=(const Tessarin&) = delete;

  void GetClassName(MSTR& name) override { name = L"Tessarin"; }
  const MCHAR* GetObjectName() override { return L"Tessarin"; }
  Class_ID ClassID() override;
  SClass_ID SuperClassID() override { return OSM_CLASS_ID; }
  void BeginEditParams(IObjParam* ip, unsigned long flags, Animatable* prev) override;
  void EndEditParams(IObjParam* ip, unsigned long flags, Animatable* next) override;

  int NumRefs() override { return 1; }
  ReferenceTarget* GetReference(int i) override;
  int NumSubs() override { return 1; }
  Animatable* SubAnim(int i) override;
  int NumParamBlocks() override { return 1; }
  IParamBlock2* GetParamBlock(int i) override { return i == 0 ? pblock : nullptr; }
  IParamBlock2* GetParamBlockByID(short id) override;
  ReferenceTarget* Clone(RemapDir& remap) override;
  RefResult NotifyRefChanged(const Interval& changeInt, ReferenceTarget* target, PartID& partID, RefMessage message,
                             bool propagate) override;
  void TargetDeleted(ReferenceTarget* target) override;

  Interval LocalValidity(TimeValue t) override;
  ChannelMask ChannelsUsed() override { return 0x23FF; }
  ChannelMask ChannelsChanged() override { return 0x23FF; }
  Class_ID InputType() override { return defObjectClassID; }
  void ModifyObject(TimeValue t, ModContext& mc, ObjectState* os, INode* node) override;
  void NotifyInputChanged(const Interval& changeInt, PartID partID, RefMessage message, ModContext* mc) override;
  IOResult Save(ISave* isave) override;
  IOResult Load(ILoad* iload) override;

  // ---- the panel
  void UpdatePanel(TimeValue t);
  void SetStatus(TimeValue t, int state, int activity, int options);
  void ShowStatusText(TimeValue t, int status);
  ModContext* GetSingleModContext(TimeValue t);
  std::vector<INode*> GetSelectedContextNodes(ModContext* mc);
  int Status() const { return status; }
  // Sets a parameter with undo suspended.
  void SetQuietly(ParamID id, TimeValue t, int value);
  void SetQuietly(ParamID id, TimeValue t, float value);

  // ---- the reduction
  // Chooses the context's ratio, runs a pending search, and writes the
  // mesh; the ratio used.
  float ApplyRatio(ModContext& mc, TessarinData& data, Mesh& mesh, const ReductionSettings& s, bool first,
                   TimeValue t, bool& replaced);
  bool UpdateProgressiveThresholds(TimeValue t);
  static bool OnOptimizerProgress(unsigned int code, const TessorProgressInfo& info, void* modifier);
  static bool OnLibraryProgress(unsigned int code, const ProcessProgressInfo& info, void* modifier);

  IParamBlock2* pblock = nullptr;
  IObjParam* ip = nullptr;
  IParamMap2* maps[4] = {nullptr, nullptr, nullptr, nullptr};
  int status = kActivityReady;
  // Progress of a reduction.
  bool cancel = false;
  int lastPercent = -1;
  int nesting = 0;
  int magicStep = 0;
  unsigned long long magicStepTime = 0;
  CXTString<wchar_t> lastText;
  // Set while the modifier writes VertexPercent itself.
  bool internalWrite = false;

 protected:
  void SetReference(int i, ReferenceTarget* target) override;

 private:
  void Reduce(TimeValue t, ModContext& mc, TessarinData& data, TriObject& tri, const ReductionSettings& s);
  void Replay(TimeValue t, ModContext& mc, TessarinData& data, TriObject& tri, const ReductionSettings& s);
  void PassThrough(TimeValue t, TessarinData& data, TriObject& tri);
  void ShowProgressText(const CXTString<wchar_t>& text);
  // A long operation begins: the outermost one resets the progress state.
  void BeginProgress();
  // Before a reduction or a search: nothing shown, nothing cancelled.
  void ResetProgress();
  void ShowMagicStep(const TessorProgressInfo& info);
  void RedrawControl(ParamID id);
};

// The one class description of the modifier plug-in.
ClassDesc2* GetTessarinDesc();
// The accessor of the parameters whose reads and writes reach the contexts.
PBAccessor* TessarinAccessor();
// The user dialog procedure of the four rollups.
ParamMap2UserDlgProc* TessarinDialogProcedure();
// The help menu of the modifier's rollup: the shell's items, a separator
// and the file conversion; the command chosen is carried out.
void ShowModifierHelpMenu(HWND owner);

}  // namespace maxplugin::modifier
