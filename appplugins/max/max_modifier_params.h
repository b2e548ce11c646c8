// The modifier's parameter block, the per-context local data, the node
// user properties that carry the per-context values through a saved file,
// and the parameter ids of files written by versions 11.0 to 11.02.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/maxsdk/max_paramblock.h"
#include "platform/maxsdk/max_nodes.h"
#include "platform/maxsdk/max_params.h"

class CMultiresolutionObject;

namespace maxplugin {

// Parameter ids.
enum : ParamID {
  kVertexPercent = 0,
  kVertexCount = 1,
  kProgressiveRatio = 2,
  kAutoCalculate = 3,
  kCalculate = 4,
  kOptimizationMode = 5,
  kKeepMat = 6,
  kMatMode = 7,
  kKeepUV = 8,
  kUVMode = 9,
  kToleranceUV = 10,
  kKeepVC = 11,
  kVCMode = 12,
  kMergeFaces = 13,
  kMergeFacesAngle = 14,
  kMergePoints = 15,
  kMergePointsThreshold = 16,
  kPreserveSelection = 17,
  kInvertSelection = 18,
  kToleranceVC = 19,
  kSymmetryMode = 20,
  kSymmetryTolerance = 21,
  kCompactFaces = 22,
  kPreventFlip = 23,
  kKeepNormals = 24,
  kNormalMode = 25,
  kNormalThreshold = 26,
  kLockPoints = 27,
  kLimitRatio = 28,
  kSoloMode = 29,
  kCornerMode = 30,
  kMagicTessor = 31,
};

// The block description ("Tessarin Parameters", block 0, version 3) with
// its 32 definitions in their order; the remap below changes its ids.
ParamBlockDesc2& TessarinParamBlockDesc();

// The id files of versions 11.0 to 11.02 use for each current id 0 to 30.
inline constexpr int kV11ParameterCount = 31;
extern const ParamID kV11ParameterIDs[kV11ParameterCount];
// Gives the block's definitions the ids of those files (on) or their own
// back (off); asking for the state already in force changes nothing.
void RemapV11ParameterIDs(bool on);
bool V11ParameterIDsRemapped();

// The command that mends a file of versions 11.0 to 11.02: the host's
// file-open with the ids of those files, then its save-as; the
// explanations show on the first use of the process only.
void ConvertV11File();
void ResetV11FileExplanations();

// Keys of the node user properties.
inline constexpr wchar_t kSoloRatioProperty[] = L"Tessarin SoloMode Ratio";
inline constexpr wchar_t kMagicModeProperty[] = L"Tessarin MagicTessor Mode";
inline constexpr wchar_t kMagicTargetProperty[] = L"Tessarin MagicTessor Target";
inline constexpr wchar_t kMagicSimilarityProperty[] = L"Tessarin MagicTessor Threshold";

// The local data of one modifier context.
class TessarinData : public LocalModData {
 public:
  TessarinData();
  ~TessarinData() override;
  TessarinData(const TessarinData&) = delete;
  TessarinData& operator=(const TessarinData&) = delete;

  // Drops the cached result and the counts; the next evaluation with
  // changed settings reduces when request is set.
  void Invalidate(bool request);
  // A copy without result, validity and presence bytes, which reduces at
  // its first evaluation when the original had a result.
  LocalModData* Clone() override;
  void SetResult(CMultiresolutionObject* object);
  CMultiresolutionObject* Result() const { return result; }

  // The four per-context values as node user properties.
  void WriteProperties(INode& node) const;
  // Takes the properties the node has; a missing one leaves its field.
  void ReadProperties(INode& node);

  Interval validity{1, 0};
  unsigned long long modeWord = 0;
  int toleranceVC = 0;
  float toleranceUV = 0, symmetryTolerance = 0;
  float normalThreshold = 0.17453292f;
  int solo = 0;
  int mergeFaces = 0, mergePoints = 0;
  float mergeFacesAngle = 0, mergePointsThreshold = 0;
  std::uint8_t recomputeRequested = 0;
  std::uint8_t hasUV = 0, hasVC = 0, hasNormals = 0;
  int inputFaces = 0, inputPoints = 0;
  int largestFaces = 0, largestPoints = 0;
  int outputFaces = 0, outputPoints = 0;
  int smallestPoints = 0;
  float soloRatio = 1.0f;
  int magicMode = 0;
  int magicTarget = 0;
  float magicSimilarity;
  std::uint8_t targetRestored = 0;

 private:
  CMultiresolutionObject* result = nullptr;
};

// After a file is loaded: every context of the modifier gets local data,
// filled from the user properties of the nodes that show it (the last node
// with a key wins); with Calculate pressed every context reduces at its
// first evaluation.
void RestoreContextsAfterLoad(Modifier& modifier, bool calculate);
// Before a file is saved: the properties of every context on every node
// that shows it.
void SaveContextProperties(Modifier& modifier);

// The enumeration of a modifier's contexts with an action on their data.
class TessarinEnumProc : public ModContextEnumProc {
 public:
  enum Action {
    kInvalidateRequest = 0,  // cleared, a recomputation requested
    kInvalidate = 1,         // cleared without
    kEmptyValidity = 2,
    kCheckValid = 3,         // stops at the first context without a result valid at the time
    kCollect = 4,            // every context, also one without data
    kMagicValue = 6,         // value 0: MagicTessor off; else a search with that similarity
    kMagicPendingOff = 7,    // a pending search is dropped
  };
  TessarinEnumProc(Action action, float value = 0, TimeValue t = 0) : action(action), value(value), time(t) {}
  BOOL proc(ModContext* mc) override;

  Action action;
  float value;
  TimeValue time;
  int continueFlag = 1;
  std::vector<ModContext*> contexts;
};

// The contexts of a modifier, as the enumeration gives them, and the data
// of one (null without).
std::vector<ModContext*> ModifierContexts(Modifier& modifier);
TessarinData* ContextData(ModContext* mc);

// Switches MagicTessor for the contexts (with selectedOnly those shown by
// a selected node); a similarity of 0 keeps each context's own.
void SetMagicTessor(Modifier& modifier, TimeValue t, bool on, bool selectedOnly, float similarity);

// What setting a parameter of the block does beyond storing it: a
// negative VertexPercent becomes 0 and, in solo mode (unless the modifier
// writes it itself), becomes the solo ratio of the selected contexts; a
// VertexCount of a modifier with one context that knows its largest point
// count n sets VertexPercent to min(1, (count + 0.1) / n); Calculate
// clears every context's cache, asking for a recomputation when pressed;
// PreserveSelection off clears InvertSelection; MagicTessor's value goes
// to every context. The value is stored afterwards.
void SetParameter(Modifier& modifier, IParamBlock2& block, ParamID id, float value, TimeValue t,
                  bool internalWrite = false);
// The same without storing: value is the one to store.
void ParameterSetEffects(Modifier& modifier, IParamBlock2& block, ParamID id, float& value, TimeValue t,
                         bool internalWrite);

// The nodes whose pipeline holds the context, in the order they became
// dependents of the modifier's derived objects.
std::vector<INode*> GetContextNodes(Modifier& modifier, ModContext* context);

}  // namespace maxplugin
