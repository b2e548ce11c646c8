// Parameter-block descriptions as modifiers declare them: one definition
// per parameter with its id, name, type, flags, display string, default
// and range; and the local data a modifier keeps per context.
#pragma once

#include <string>
#include <vector>

#include "platform/maxsdk/max_types.h"

using ParamID = short;
using BlockID = short;

enum ParamType2 { TYPE_FLOAT = 0, TYPE_INT = 1, TYPE_BOOL = 4, TYPE_PCNT_FRAC = 10, TYPE_ANGLE = 11 };
inline constexpr int P_ANIMATABLE = 0x1;
inline constexpr int P_RESET_DEFAULT = 0x20;

struct ParamDef {
  ParamID ID = 0;
  std::wstring internalName;
  ParamType2 type = TYPE_FLOAT;
  int flags = 0;
  int displayString = 0;
  float defaultValue = 0;
  float rangeLow = 0, rangeHigh = 0;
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
  BlockID ID;
  std::wstring internalName;
  int displayString;
  int version;
 private:
  std::vector<ParamDef> defs_;
};

// What a modifier keeps for one of its contexts; the context owns it.
class LocalModData {
 public:
  virtual ~LocalModData() = default;
  virtual LocalModData* Clone() = 0;
};
