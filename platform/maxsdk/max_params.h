// Parameter-block descriptions as modifiers declare them: one definition
// per parameter with its id, name, type, flags, display string, default,
// range, the control that shows it on a rollup and the accessor that
// follows its reads and writes; the rollups of a block; and the local data
// a modifier keeps per context.
#pragma once

#include <string>
#include <vector>

#include "platform/maxsdk/max_types.h"

using ParamID = short;
using BlockID = short;

enum ParamType2 { TYPE_FLOAT = 0, TYPE_INT = 1, TYPE_BOOL = 4, TYPE_PCNT_FRAC = 10, TYPE_ANGLE = 11 };
inline constexpr int P_ANIMATABLE = 0x1;
inline constexpr int P_RESET_DEFAULT = 0x20;
// The range was set after the block was described (at run time).
inline constexpr int P_HAS_RANGE = 0x100000;

class ReferenceMaker;

// A parameter's value as an accessor sees it: i for int and bool
// parameters, f for the float kinds.
struct PB2Value {
  int i = 0;
  float f = 0;
};

// Follows the reads and writes of a block's parameters: Set sees a value
// before it is stored and may change it, Get sees the stored value and may
// answer another.
class PBAccessor {
 public:
  virtual ~PBAccessor() = default;
  virtual void Get(PB2Value& v, ReferenceMaker* owner, ParamID id, int tabIndex, TimeValue t, Interval& valid) {
    (void)v, (void)owner, (void)id, (void)tabIndex, (void)t, (void)valid;
  }
  virtual void Set(PB2Value& v, ReferenceMaker* owner, ParamID id, int tabIndex, TimeValue t) {
    (void)v, (void)owner, (void)id, (void)tabIndex, (void)t;
  }
};

// The control a parameter has on its rollup: a check box, a check button,
// or a spinner (an edit control and the spinner beside it, ids in that
// order); none for parameters the rollup's own procedure shows.
enum ParamControlType { TYPE_NO_CONTROL = 0, TYPE_SINGLECHEKBOX, TYPE_CHECKBUTTON, TYPE_SPINNER };

struct ParamDef {
  ParamID ID = 0;
  std::wstring internalName;
  ParamType2 type = TYPE_FLOAT;
  int flags = 0;
  int displayString = 0;
  float defaultValue = 0;
  float rangeLow = 0, rangeHigh = 0;
  // The user interface: the rollup (map) that shows the control.
  ParamControlType control = TYPE_NO_CONTROL;
  int map = 0;
  int controlIDs[2] = {0, 0};
  float scale = 1.0f;
  // The control starts disabled.
  bool uiDisabled = false;
  PBAccessor* accessor = nullptr;

  ParamDef& Control(ParamControlType kind, int mapID, int first, int second = 0, float step = 1.0f) {
    control = kind, map = mapID, controlIDs[0] = first, controlIDs[1] = second, scale = step;
    return *this;
  }
  ParamDef& Disabled() {
    uiDisabled = true;
    return *this;
  }
  ParamDef& Accessor(PBAccessor* a) {
    accessor = a;
    return *this;
  }
  void SetRange(float low, float high) {
    rangeLow = low, rangeHigh = high;
    flags |= P_HAS_RANGE;
  }
  bool IsFloat() const { return type == TYPE_FLOAT || type == TYPE_PCNT_FRAC || type == TYPE_ANGLE; }
};

// A rollup of a block: its dialog resource and its title string.
struct ParamRollup {
  int dialog = 0;
  int title = 0;
};

class ParamBlockDesc2 {
 public:
  ParamBlockDesc2(BlockID id, std::wstring name, int displayString, int version, std::vector<ParamDef> defs)
      : ID(id), internalName(std::move(name)), displayString(displayString), version(version), defs_(std::move(defs)) {}
  int Count() const { return static_cast<int>(defs_.size()); }
  // The definition at an index, in the order of definition.
  ParamDef& Def(int index) { return defs_[static_cast<std::size_t>(index)]; }
  const ParamDef& Def(int index) const { return defs_[static_cast<std::size_t>(index)]; }
  ParamID IndextoID(int index) const { return index >= 0 && index < Count() ? Def(index).ID : ParamID(-1); }
  // The index of the definition with the id, -1 without one.
  int IDtoIndex(ParamID id) const {
    for (int i = 0; i < Count(); ++i)
      if (Def(i).ID == id) return i;
    return -1;
  }
  ParamDef* GetParamDef(ParamID id) {
    const int i = IDtoIndex(id);
    return i >= 0 ? &Def(i) : nullptr;
  }
  BlockID ID;
  std::wstring internalName;
  int displayString;
  int version;
  // The reference of the owner that holds the block it builds; the rollups
  // of its automatic user interface, map i the i-th.
  int refNo = 0;
  std::vector<ParamRollup> rollups;
 private:
  std::vector<ParamDef> defs_;
};

// What a modifier keeps for one of its contexts; the context owns it.
class LocalModData {
 public:
  virtual ~LocalModData() = default;
  virtual LocalModData* Clone() = 0;
};
