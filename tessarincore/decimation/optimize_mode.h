// The words that steer a reduction: OPTIMIZE_MODE, the 64-bit mode word of
// constraints and quality tests, with the masks of its exclusive groups;
// and ExtObjectFlags, the state word of a reducible object, whose bits say
// which preparation steps are done.
#pragma once

#include <cstdint>

using OPTIMIZE_MODE_WORD = unsigned long long;

enum OPTIMIZE_MODE : unsigned long long {
  OPTIMIZE_EXCLUDE_SELECTED = 0x1,
  OPTIMIZE_EXCLUDE_UNSELECTED = 0x2,
  OPTIMIZE_BORDER_PRESERVE = 0x10,
  OPTIMIZE_BORDER_PROTECT = 0x20,
  OPTIMIZE_BORDER_EXCLUDE = 0x40,
  OPTIMIZE_MATERIAL_KEEP = 0x80,
  OPTIMIZE_MATERIAL_PROTECT = 0x100,
  OPTIMIZE_MATERIAL_EXCLUDE = 0x200,
  OPTIMIZE_UV_KEEP = 0x400,
  OPTIMIZE_UV_PROTECT = 0x800,
  OPTIMIZE_UV_EXCLUDE = 0x1000,
  OPTIMIZE_VC_KEEP = 0x2000,
  OPTIMIZE_VC_PROTECT = 0x4000,
  OPTIMIZE_VC_EXCLUDE = 0x8000,
  OPTIMIZE_NORMAL_KEEP = 0x10000,
  OPTIMIZE_NORMAL_PROTECT = 0x20000,
  OPTIMIZE_NORMAL_EXCLUDE = 0x40000,
  OPTIMIZE_SYMMETRY_XY = 0x80000,
  OPTIMIZE_SYMMETRY_XZ = 0x100000,
  OPTIMIZE_SYMMETRY_YZ = 0x200000,
  OPTIMIZE_COMPACT_FACES = 0x400000,
  OPTIMIZE_PREVENT_FLIP = 0x800000,
  OPTIMIZE_AUTO_STOP = 0x1000000,
  OPTIMIZE_LOCK_POSITION = 0x2000000,
  OPTIMIZE_CORNER_PRESERVE = 0x4000000,
  OPTIMIZE_CORNER_PROTECT = 0x8000000,
  OPTIMIZE_CORNER_EXCLUDE = 0x10000000,
  OPTIMIZE_TRIANGULATE_ALL = 0x400000000ull,
};

// Masks of the exclusive groups.
inline constexpr OPTIMIZE_MODE_WORD kOptimizeSelectionMask = OPTIMIZE_EXCLUDE_SELECTED | OPTIMIZE_EXCLUDE_UNSELECTED;
inline constexpr OPTIMIZE_MODE_WORD kOptimizeBorderMask =
    OPTIMIZE_BORDER_PRESERVE | OPTIMIZE_BORDER_PROTECT | OPTIMIZE_BORDER_EXCLUDE;
inline constexpr OPTIMIZE_MODE_WORD kOptimizeMaterialLevels = OPTIMIZE_MATERIAL_PROTECT | OPTIMIZE_MATERIAL_EXCLUDE;
inline constexpr OPTIMIZE_MODE_WORD kOptimizeUVLevels = OPTIMIZE_UV_PROTECT | OPTIMIZE_UV_EXCLUDE;
inline constexpr OPTIMIZE_MODE_WORD kOptimizeVCLevels = OPTIMIZE_VC_PROTECT | OPTIMIZE_VC_EXCLUDE;
inline constexpr OPTIMIZE_MODE_WORD kOptimizeNormalLevels = OPTIMIZE_NORMAL_PROTECT | OPTIMIZE_NORMAL_EXCLUDE;
inline constexpr OPTIMIZE_MODE_WORD kOptimizeSymmetryMask =
    OPTIMIZE_SYMMETRY_XY | OPTIMIZE_SYMMETRY_XZ | OPTIMIZE_SYMMETRY_YZ;
inline constexpr OPTIMIZE_MODE_WORD kOptimizeCornerMask =
    OPTIMIZE_CORNER_PRESERVE | OPTIMIZE_CORNER_PROTECT | OPTIMIZE_CORNER_EXCLUDE;
static_assert(kOptimizeBorderMask == 0x70 && kOptimizeMaterialLevels == 0x300 && kOptimizeUVLevels == 0x1800 &&
              kOptimizeVCLevels == 0xC000 && kOptimizeNormalLevels == 0x60000 && kOptimizeSymmetryMask == 0x380000 &&
              kOptimizeCornerMask == 0x1C000000);

// The word clients give a new object when they have none: automatic stop,
// flip prevention, compact faces and protected borders.
inline constexpr OPTIMIZE_MODE_WORD kDefaultOptimizeMode =
    OPTIMIZE_AUTO_STOP | OPTIMIZE_PREVENT_FLIP | OPTIMIZE_COMPACT_FACES | OPTIMIZE_BORDER_PROTECT;
static_assert(kDefaultOptimizeMode == 0x1C00020);

// Bit 0 of the extended mode word: record what rebuilding a reduced object
// from the unreduced one needs.
inline constexpr unsigned long long kOptimizeExtKeepRebuildData = 0x1;

// Face mark of the engine beside FACE_MARKED (some corner selected for
// reduction): every corner is selected.
inline constexpr unsigned int kFaceAllCornersSelected = 0x2000000;

enum ExtObjectFlags : unsigned int {
  // Every initial face has at most three corners.
  EXTOBJ_TRIANGLES_ONLY = 0x100,
  // Cleared by preparation and by texture, colour and normal settings.
  EXTOBJ_CHANNEL_STATE = 0x200,
  // The optimised geometry is built.
  EXTOBJ_OPTIMIZED_GEOMETRY = 0x10000,
  // The selection marks are applied.
  EXTOBJ_SELECTION_APPLIED = 0x20000,
  // The object is prepared.
  EXTOBJ_PREPARED = 0x40000,
  // Texture-coordinate, vertex-colour and normal-break flags are set.
  EXTOBJ_UV_FLAGS = 0x80000,
  EXTOBJ_VC_FLAGS = 0x100000,
  EXTOBJ_NORMAL_FLAGS = 0x200000,
  // The symmetry pairs are built.
  EXTOBJ_SYMMETRY_MAP = 0x400000,
  // Cleared when the optimised points are copied anew from the initial ones.
  EXTOBJ_POINTS_STATE = 0x1000000,
  // Quadrics, constraints and cost heap are built.
  EXTOBJ_COSTS_READY = 0x2000000,
  // A reduction is under way.
  EXTOBJ_REDUCING = 0x4000000,
  // The reduction reached its target or ran out of candidates.
  EXTOBJ_REDUCED = 0x8000000,
};
