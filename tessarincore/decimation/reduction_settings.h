// The settings of one reducible object: the optimise mode word and its
// extended word, the tolerances and thresholds, the constraint ratio, the
// progressive threshold and the excluded materials, together with the
// object's state flags and its two re-initialisation counters.
//
// Every setter answers true only when the stored value changed. A change
// clears the state flags of exactly the preparation steps that depend on
// it and drops what was built from the settings; mode changes also re-run
// the counting part of the preparation unless the initialisation lock is
// held.
//
// The reducible object inherits this as CReductionSettings<itself> and
// supplies the three operations the setters call:
//   bool HasModeChannel(unsigned int type) const  (1 texture coordinates,
//       4 vertex colours, 64 explicit normals: the initial channels hold one)
//   void InvalidateOptimization()
//   bool InitOptimization(bool countsOnly)
#pragma once

#include <cstdint>
#include <initializer_list>

#include "qorltools/runtime/hash_map.h"
#include "qorltools/runtime/math_constants.h"
#include "tessarincore/decimation/optimize_mode.h"

// Channel types the mode groups depend on.
inline constexpr unsigned int kModeChannelUVW = 1;
inline constexpr unsigned int kModeChannelVC = 4;
inline constexpr unsigned int kModeChannelNormal = 64;

// Ranges and defaults of the tolerances.
inline constexpr float kMaxUVWTolerance = 1.0f;
inline constexpr int kMaxVCTolerance = 255;
inline constexpr float kMaxSymmetryTolerance = 1.0f;
inline constexpr double kMaxNormalThreshold = kPi / 2;
// What a progressive threshold of 0 becomes: the float 1e-4.
inline constexpr double kMinProgressiveThreshold = double(1e-4f);

using CMaterialIDMap = CHashMap<unsigned int, unsigned int, unsigned int>;

template <class Owner>
class CReductionSettings {
 public:
  // ---- mode words
  OPTIMIZE_MODE_WORD GetOptimizeMode() const { return m_mode; }
  // Changes one group of the word (value names the group); true when the
  // word changed. Unknown values change nothing.
  bool SetOptimizeMode(OPTIMIZE_MODE value, bool on);
  // Sets every group from a whole word, group by group, re-initialising
  // once at the end; the bool has no effect. Bit 34 (triangulate all) is
  // left as it was, and so is the border level when the word names none.
  bool SetOptimizeMode(OPTIMIZE_MODE_WORD word, bool);
  unsigned long long GetOptimizeExtMode() const { return m_extMode; }
  // ORs the bits in; true when one was new. Bits are never cleared.
  bool SetOptimizeExtMode(unsigned long long bits, bool) {
    const unsigned long long before = m_extMode;
    m_extMode |= bits;
    return m_extMode != before;
  }

  // ---- state flags
  bool IsExtFlagSet(ExtObjectFlags f) const { return (m_extFlags & f) == unsigned(f); }
  void SetExtFlag(ExtObjectFlags f, bool on) { SetExtFlags(unsigned(f), on); }
  void SetExtFlags(unsigned int f, bool on) { m_extFlags = on ? (m_extFlags | f) : (m_extFlags & ~f); }
  unsigned int GetExtFlags() const { return m_extFlags; }

  // ---- tolerances and thresholds. Each setter holds its argument to its
  // range and answers false when that equals the stored value or when the
  // argument is not a number; it stores the value, and only when the mode
  // uses the feature clears the feature's flags and invalidates.
  // The squared texture-coordinate distance (0 to 1); -1 without 0x400.
  float GetUVWTolerance() const { return (m_mode & OPTIMIZE_UV_KEEP) ? m_uvwTolerance : -1.0f; }
  bool SetUVWTolerance(float t);
  // The largest 8-bit component difference (0 to 255); -1 without 0x2000.
  int GetVCTolerance() const { return (m_mode & OPTIMIZE_VC_KEEP) ? m_vcTolerance : -1; }
  bool SetVCTolerance(int t);
  // A fraction of a twentieth of the box extent (0 to 1).
  float GetSymetryTolerance() const { return m_symmetryTolerance; }
  bool SetSymetryTolerance(float t);
  // Radians (0 to pi/2); -1 without 0x10000.
  double GetNormalThreshold() const { return (m_mode & OPTIMIZE_NORMAL_KEEP) ? m_normalThreshold : -1.0; }
  bool SetNormalThreshold(double radians);
  // The largest contraction cost accepted, -1 for no limit; not clamped (a
  // value that is not a number is refused).
  float GetConstraintRatio() const { return m_constraintRatio; }
  bool SetConstraintRatio(float r);
  double GetProgressiveThreshold() const { return m_progressiveThreshold; }
  // 0 becomes the float 1e-4; anything else is held to at most 1.
  void SetProgressiveThreshold(double t) { m_progressiveThreshold = t == 0.0 ? kMinProgressiveThreshold : (t < 1.0 ? t : 1.0); }

  // ---- materials left out of the reduction
  CMaterialIDMap& GetExcludedMaterials() { return m_excludedMaterials; }
  const CMaterialIDMap& GetExcludedMaterials() const { return m_excludedMaterials; }
  // select true takes the material out of the excluded set, false puts it
  // in; true on a change.
  bool SelectMaterial(unsigned int id, bool select);
  // Empties the excluded set; false when it was empty.
  bool SelectAllMaterials();

  // ---- initialisation lock: several setting changes, one re-initialisation
  void LockInitialization() { ++m_lockCount; }
  void UnlockInitialization() {
    --m_lockCount;
    if (m_lockCount <= 0 && m_modifyCount <= 0 && m_mode != 0) Self().InitOptimization(true);
  }
  int GetInitializationLockCount() const { return m_lockCount; }

 protected:
  CReductionSettings() = default;
  ~CReductionSettings() = default;

  // The settings of a new object.
  void InitSettings() {
    m_mode = 0, m_extMode = 0, m_extFlags = 0;
    m_vcTolerance = -1;
    m_uvwTolerance = -1.0f, m_symmetryTolerance = -1.0f, m_constraintRatio = -1.0f;
    m_normalThreshold = -1.0;
    m_progressiveThreshold = 1.0;
    m_modifyCount = 0, m_lockCount = 0;
    m_excludedMaterials.Free();
  }

  OPTIMIZE_MODE_WORD m_mode = 0;
  unsigned long long m_extMode = 0;
  unsigned int m_extFlags = 0;
  int m_vcTolerance = -1;
  float m_uvwTolerance = -1.0f;
  float m_symmetryTolerance = -1.0f;
  double m_normalThreshold = -1.0;
  float m_constraintRatio = -1.0f;
  double m_progressiveThreshold = 1.0;
  CMaterialIDMap m_excludedMaterials;
  // Nesting of the initial-object modification bracket and of the
  // initialisation lock.
  int m_modifyCount = 0;
  int m_lockCount = 0;

 private:
  Owner& Self() { return static_cast<Owner&>(*this); }
  const Owner& Self() const { return static_cast<const Owner&>(*this); }

  // One of the channel groups: enable bit, level mask, channel type.
  bool ChangeChannelGroup(OPTIMIZE_MODE_WORD& word, OPTIMIZE_MODE_WORD value, bool on, OPTIMIZE_MODE_WORD enable,
                          OPTIMIZE_MODE_WORD levels, unsigned int channel) {
    if (!Self().HasModeChannel(channel)) {
      word &= ~enable;
      return false;
    }
    if (value != enable) word &= ~levels;
    word = on ? (word | value) : (word & ~value);
    return true;
  }
  // The common end of a setting change: clear the dependent state flags and
  // drop what was built from the settings.
  void DropDependents(unsigned int clears) {
    m_extFlags &= ~clears;
    Self().InvalidateOptimization();
  }
  template <class T>
  bool SetTolerance(T& stored, T value, T high, OPTIMIZE_MODE_WORD feature, unsigned int flag);
};

template <class Owner>
bool CReductionSettings<Owner>::SetOptimizeMode(OPTIMIZE_MODE value, bool on) {
  const OPTIMIZE_MODE_WORD v = value;
  OPTIMIZE_MODE_WORD word = m_mode;
  unsigned int clears = EXTOBJ_SELECTION_APPLIED;
  auto exclusive = [&](OPTIMIZE_MODE_WORD mask) { word = (word & ~mask) | (on ? v : 0); };
  auto single = [&] { word = on ? (word | v) : (word & ~v); };
  switch (v) {
    case 0x1: case 0x2: case 0x3:
      exclusive(kOptimizeSelectionMask);
      break;
    case 0x10: case 0x20: case 0x40:
      // A border level is always set, whatever on says.
      word = (word & ~kOptimizeBorderMask) | v;
      break;
    case 0x80:
      single();
      break;
    case 0x100: case 0x200: case 0x300:
      exclusive(kOptimizeMaterialLevels);
      break;
    case 0x400: case 0x800: case 0x1000: case 0x1800:
      if (!ChangeChannelGroup(word, v, on, OPTIMIZE_UV_KEEP, kOptimizeUVLevels, kModeChannelUVW)) {
        m_mode = word;
        return false;
      }
      clears = 0x10A0200;
      break;
    case 0x2000: case 0x4000: case 0x8000: case 0xC000:
      if (!ChangeChannelGroup(word, v, on, OPTIMIZE_VC_KEEP, kOptimizeVCLevels, kModeChannelVC)) {
        m_mode = word;
        return false;
      }
      clears = 0x1120200;
      break;
    case 0x10000: case 0x20000: case 0x40000: case 0x60000:
      if (!ChangeChannelGroup(word, v, on, OPTIMIZE_NORMAL_KEEP, kOptimizeNormalLevels, kModeChannelNormal)) {
        m_mode = word;
        return false;
      }
      clears = 0x1220200;
      break;
    case 0x80000: case 0x100000: case 0x200000: case 0x380000:
      if (v == (word & kOptimizeSymmetryMask)) return false;
      exclusive(kOptimizeSymmetryMask);
      clears = EXTOBJ_SYMMETRY_MAP;
      break;
    case 0x400000: case 0x800000: case 0x1000000: case 0x2000000: case 0x400000000ull:
      single();
      clears = 0;
      break;
    case 0x4000000: case 0x8000000: case 0x10000000: case 0x1C000000:
      exclusive(kOptimizeCornerMask);
      break;
    default:
      return false;
  }
  if (word == m_mode) return false;
  m_mode = word;
  DropDependents(clears);
  if (m_lockCount == 0) Self().InitOptimization(true);
  return true;
}

template <class Owner>
bool CReductionSettings<Owner>::SetOptimizeMode(OPTIMIZE_MODE_WORD word, bool) {
  auto has = [word](OPTIMIZE_MODE_WORD bits) { return (word & bits) != 0; };
  // The first of the values present in the word, chosen with on true; with
  // none, the whole mask with on false.
  auto level = [&](std::initializer_list<OPTIMIZE_MODE_WORD> values, OPTIMIZE_MODE_WORD mask) {
    for (OPTIMIZE_MODE_WORD v : values)
      if (has(v)) return SetOptimizeMode(OPTIMIZE_MODE(v), true);
    return SetOptimizeMode(OPTIMIZE_MODE(mask), false);
  };
  auto bit = [&](OPTIMIZE_MODE_WORD v) { return SetOptimizeMode(OPTIMIZE_MODE(v), has(v)); };

  ++m_lockCount;
  bool changed = false;
  for (OPTIMIZE_MODE_WORD v : {0x10ull, 0x20ull, 0x40ull}) {
    if (has(v)) {
      changed |= SetOptimizeMode(OPTIMIZE_MODE(v), true);
      break;
    }
  }
  changed |= level({0x1, 0x2}, kOptimizeSelectionMask);
  changed |= bit(OPTIMIZE_MATERIAL_KEEP);
  changed |= level({0x100, 0x200}, kOptimizeMaterialLevels);
  changed |= bit(OPTIMIZE_UV_KEEP);
  changed |= level({0x800, 0x1000}, kOptimizeUVLevels);
  changed |= bit(OPTIMIZE_VC_KEEP);
  changed |= level({0x4000, 0x8000}, kOptimizeVCLevels);
  changed |= bit(OPTIMIZE_NORMAL_KEEP);
  changed |= level({0x20000, 0x40000}, kOptimizeNormalLevels);
  changed |= level({0x80000, 0x100000, 0x200000}, kOptimizeSymmetryMask);
  changed |= bit(OPTIMIZE_COMPACT_FACES);
  changed |= bit(OPTIMIZE_PREVENT_FLIP);
  changed |= bit(OPTIMIZE_AUTO_STOP);
  changed |= bit(OPTIMIZE_LOCK_POSITION);
  changed |= level({0x4000000, 0x8000000, 0x10000000}, kOptimizeCornerMask);
  --m_lockCount;
  if (m_lockCount <= 0 && m_modifyCount <= 0 && m_mode != 0) Self().InitOptimization(true);
  return changed;
}

template <class Owner>
template <class T>
bool CReductionSettings<Owner>::SetTolerance(T& stored, T value, T high, OPTIMIZE_MODE_WORD feature,
                                             unsigned int flag) {
  if (value != value) return false;  // not a number
  const T clamped = value < T(0) ? T(0) : (value > high ? high : value);
  if (clamped == stored) return false;
  stored = clamped;
  if ((m_mode & feature) == 0) return false;
  DropDependents(flag);
  return true;
}

template <class Owner>
bool CReductionSettings<Owner>::SetUVWTolerance(float t) {
  return SetTolerance(m_uvwTolerance, t, kMaxUVWTolerance, OPTIMIZE_UV_KEEP, EXTOBJ_UV_FLAGS);
}

template <class Owner>
bool CReductionSettings<Owner>::SetVCTolerance(int t) {
  return SetTolerance(m_vcTolerance, t, kMaxVCTolerance, OPTIMIZE_VC_KEEP, EXTOBJ_VC_FLAGS);
}

template <class Owner>
bool CReductionSettings<Owner>::SetSymetryTolerance(float t) {
  return SetTolerance(m_symmetryTolerance, t, kMaxSymmetryTolerance, kOptimizeSymmetryMask, EXTOBJ_SYMMETRY_MAP);
}

template <class Owner>
bool CReductionSettings<Owner>::SetNormalThreshold(double radians) {
  return SetTolerance(m_normalThreshold, radians, kMaxNormalThreshold, OPTIMIZE_NORMAL_KEEP, EXTOBJ_NORMAL_FLAGS);
}

template <class Owner>
bool CReductionSettings<Owner>::SetConstraintRatio(float r) {
  if (r != r || r == m_constraintRatio) return false;
  m_constraintRatio = r;
  Self().InvalidateOptimization();
  return true;
}

template <class Owner>
bool CReductionSettings<Owner>::SelectMaterial(unsigned int id, bool select) {
  const bool changed = select ? m_excludedMaterials.Remove(id) != 0 : m_excludedMaterials.Insert(id, 0u) != 0;
  if (!changed) return false;
  DropDependents(EXTOBJ_SELECTION_APPLIED);
  return true;
}

template <class Owner>
bool CReductionSettings<Owner>::SelectAllMaterials() {
  if (m_excludedMaterials.GetCount() == 0) return false;
  m_excludedMaterials.Free();
  DropDependents(EXTOBJ_SELECTION_APPLIED);
  return true;
}
