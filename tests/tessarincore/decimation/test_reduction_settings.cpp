// The settings of a reducible object: the mode groups, the whole-word
// setter, tolerances, thresholds, materials, and the state flags each
// change clears.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tessarincore/decimation/reduction_settings.h"

namespace {

// An owner with a chosen set of channels that counts what the setters ask.
class Settings : public CReductionSettings<Settings> {
 public:
  // The channel mask defaults to all three channels, so a plain Settings can turn on the texture,
  // vertex colour and normal groups. Settings(0) makes those groups refuse.
  explicit Settings(unsigned int channels = kModeChannelUVW | kModeChannelVC | kModeChannelNormal)
      : channels(channels) {
    InitSettings();
  }
  // Reads the mask at call time, so a test can take a channel away from a living object by writing
  // to channels.
  bool HasModeChannel(unsigned int type) const { return (channels & type) != 0; }
  void InvalidateOptimization() { ++invalidations; }
  // A call with countsOnly false fails the running test here, even if the totals later agree. The
  // check is non-fatal, so the call is still counted.
  bool InitOptimization(bool countsOnly) {
    EXPECT_TRUE(countsOnly);
    ++inits;
    return true;
  }
  // Writes the base's counter directly, to stand for a pending modification without performing
  // one.
  void SetModifyCount(int n) { m_modifyCount = n; }
  // Any word, levels combined included, without the setters' rules.
  void SetWord(unsigned long long w) { m_mode = w; }

  unsigned int channels;
  int invalidations = 0;
  int inits = 0;
};

// With all bits set beforehand, a cleared flag shows up as a missing bit, and so does one cleared
// by mistake.
constexpr unsigned int kAllFlags = 0xFFFFFFFFu;

// The cast picks the overload: an OPTIMIZE_MODE argument goes to the setter for one group, a plain
// unsigned long long to the setter for the whole word.
OPTIMIZE_MODE M(unsigned long long v) { return OPTIMIZE_MODE(v); }

}  // namespace

TEST(ReductionSettings, NewObject) {
  Settings s;
  EXPECT_EQ(s.GetOptimizeMode(), 0u);
  EXPECT_EQ(s.GetOptimizeExtMode(), 0u);
  EXPECT_EQ(s.GetExtFlags(), 0u);
  EXPECT_EQ(s.GetUVWTolerance(), -1.0f);
  EXPECT_EQ(s.GetVCTolerance(), -1);
  EXPECT_EQ(s.GetSymetryTolerance(), -1.0f);
  EXPECT_EQ(s.GetNormalThreshold(), -1.0);
  EXPECT_EQ(s.GetConstraintRatio(), -1.0f);
  EXPECT_EQ(s.GetProgressiveThreshold(), 1.0);
  EXPECT_EQ(s.GetExcludedMaterials().GetHashTableSize(), 23u);
}

TEST(ReductionSettings, GroupTable) {
  // Word before, value, on, word after, flags cleared (every flag set
  // before; ~0 means no change and nothing cleared).
  struct Case {
    // The word before may hold combinations the setters would not leave behind, such as protect
    // and exclude together. The value may also carry several bits of one group.
    unsigned long long before, value;
    bool on;
    unsigned long long after;
    // A row with 0 here can still be a change: the compact, flip, auto stop, lock and triangulate
    // rows alter the word without clearing a flag.
    unsigned int cleared;
  };
  // Levels within a group replace each other, while the keep bit stands apart: UV keep|protect
  // with exclude turned on gives keep|exclude. Turning off protect alone removes both levels.
  // Channel groups clear three common flags plus their own; symmetry clears just its map;
  // selection, border, material and corner changes clear EXTOBJ_SELECTION_APPLIED. A border level
  // cannot be turned off, so asking for protect with on = false still selects it.
  const Case cases[] = {
      {0, OPTIMIZE_EXCLUDE_SELECTED, true, OPTIMIZE_EXCLUDE_SELECTED, EXTOBJ_SELECTION_APPLIED},
      {OPTIMIZE_EXCLUDE_SELECTED, OPTIMIZE_EXCLUDE_UNSELECTED, true, OPTIMIZE_EXCLUDE_UNSELECTED,
       EXTOBJ_SELECTION_APPLIED},
      {OPTIMIZE_EXCLUDE_UNSELECTED, OPTIMIZE_EXCLUDE_SELECTED | OPTIMIZE_EXCLUDE_UNSELECTED, false, 0,
       EXTOBJ_SELECTION_APPLIED},
      {OPTIMIZE_EXCLUDE_SELECTED, OPTIMIZE_EXCLUDE_SELECTED, true, OPTIMIZE_EXCLUDE_SELECTED, 0},  // unchanged
      {OPTIMIZE_BORDER_PRESERVE, OPTIMIZE_BORDER_PROTECT, false, OPTIMIZE_BORDER_PROTECT,
       EXTOBJ_SELECTION_APPLIED},  // a border level is always set
      {OPTIMIZE_BORDER_PROTECT, OPTIMIZE_BORDER_EXCLUDE, true, OPTIMIZE_BORDER_EXCLUDE, EXTOBJ_SELECTION_APPLIED},
      {OPTIMIZE_BORDER_EXCLUDE, OPTIMIZE_BORDER_EXCLUDE, false, OPTIMIZE_BORDER_EXCLUDE, 0},
      {0, OPTIMIZE_MATERIAL_KEEP, true, OPTIMIZE_MATERIAL_KEEP, EXTOBJ_SELECTION_APPLIED},
      {OPTIMIZE_MATERIAL_KEEP | OPTIMIZE_MATERIAL_PROTECT | OPTIMIZE_MATERIAL_EXCLUDE, OPTIMIZE_MATERIAL_KEEP, false,
       OPTIMIZE_MATERIAL_PROTECT | OPTIMIZE_MATERIAL_EXCLUDE, EXTOBJ_SELECTION_APPLIED},
      {OPTIMIZE_MATERIAL_PROTECT, OPTIMIZE_MATERIAL_EXCLUDE, true, OPTIMIZE_MATERIAL_EXCLUDE, EXTOBJ_SELECTION_APPLIED},
      {OPTIMIZE_MATERIAL_PROTECT | OPTIMIZE_MATERIAL_EXCLUDE, OPTIMIZE_MATERIAL_PROTECT | OPTIMIZE_MATERIAL_EXCLUDE,
       false, 0, EXTOBJ_SELECTION_APPLIED},
      {0, OPTIMIZE_UV_KEEP, true, OPTIMIZE_UV_KEEP,
       EXTOBJ_CHANNEL_STATE | EXTOBJ_SELECTION_APPLIED | EXTOBJ_UV_FLAGS | EXTOBJ_POINTS_STATE},
      {OPTIMIZE_UV_KEEP, OPTIMIZE_UV_PROTECT, true, OPTIMIZE_UV_KEEP | OPTIMIZE_UV_PROTECT,
       EXTOBJ_CHANNEL_STATE | EXTOBJ_SELECTION_APPLIED | EXTOBJ_UV_FLAGS | EXTOBJ_POINTS_STATE},
      {OPTIMIZE_UV_KEEP | OPTIMIZE_UV_PROTECT, OPTIMIZE_UV_EXCLUDE, true, OPTIMIZE_UV_KEEP | OPTIMIZE_UV_EXCLUDE,
       EXTOBJ_CHANNEL_STATE | EXTOBJ_SELECTION_APPLIED | EXTOBJ_UV_FLAGS | EXTOBJ_POINTS_STATE},
      {OPTIMIZE_UV_KEEP | OPTIMIZE_UV_PROTECT | OPTIMIZE_UV_EXCLUDE, OPTIMIZE_UV_PROTECT, false, OPTIMIZE_UV_KEEP,
       EXTOBJ_CHANNEL_STATE | EXTOBJ_SELECTION_APPLIED | EXTOBJ_UV_FLAGS |
           EXTOBJ_POINTS_STATE},  // both levels go, preserve stays
      {OPTIMIZE_UV_KEEP | OPTIMIZE_UV_PROTECT | OPTIMIZE_UV_EXCLUDE, OPTIMIZE_UV_KEEP, false,
       OPTIMIZE_UV_PROTECT | OPTIMIZE_UV_EXCLUDE,
       EXTOBJ_CHANNEL_STATE | EXTOBJ_SELECTION_APPLIED | EXTOBJ_UV_FLAGS | EXTOBJ_POINTS_STATE},
      {0, OPTIMIZE_VC_KEEP, true, OPTIMIZE_VC_KEEP,
       EXTOBJ_CHANNEL_STATE | EXTOBJ_SELECTION_APPLIED | EXTOBJ_VC_FLAGS | EXTOBJ_POINTS_STATE},
      {OPTIMIZE_VC_KEEP, OPTIMIZE_VC_EXCLUDE, true, OPTIMIZE_VC_KEEP | OPTIMIZE_VC_EXCLUDE,
       EXTOBJ_CHANNEL_STATE | EXTOBJ_SELECTION_APPLIED | EXTOBJ_VC_FLAGS | EXTOBJ_POINTS_STATE},
      {OPTIMIZE_VC_KEEP | OPTIMIZE_VC_PROTECT | OPTIMIZE_VC_EXCLUDE, OPTIMIZE_VC_PROTECT | OPTIMIZE_VC_EXCLUDE, false,
       OPTIMIZE_VC_KEEP, EXTOBJ_CHANNEL_STATE | EXTOBJ_SELECTION_APPLIED | EXTOBJ_VC_FLAGS | EXTOBJ_POINTS_STATE},
      {0, OPTIMIZE_NORMAL_KEEP, true, OPTIMIZE_NORMAL_KEEP,
       EXTOBJ_CHANNEL_STATE | EXTOBJ_SELECTION_APPLIED | EXTOBJ_NORMAL_FLAGS | EXTOBJ_POINTS_STATE},
      {OPTIMIZE_NORMAL_KEEP, OPTIMIZE_NORMAL_EXCLUDE, true, OPTIMIZE_NORMAL_KEEP | OPTIMIZE_NORMAL_EXCLUDE,
       EXTOBJ_CHANNEL_STATE | EXTOBJ_SELECTION_APPLIED | EXTOBJ_NORMAL_FLAGS | EXTOBJ_POINTS_STATE},
      {OPTIMIZE_NORMAL_KEEP | OPTIMIZE_NORMAL_PROTECT | OPTIMIZE_NORMAL_EXCLUDE,
       OPTIMIZE_NORMAL_PROTECT | OPTIMIZE_NORMAL_EXCLUDE, false, OPTIMIZE_NORMAL_KEEP,
       EXTOBJ_CHANNEL_STATE | EXTOBJ_SELECTION_APPLIED | EXTOBJ_NORMAL_FLAGS | EXTOBJ_POINTS_STATE},
      {0, OPTIMIZE_SYMMETRY_XY, true, OPTIMIZE_SYMMETRY_XY, EXTOBJ_SYMMETRY_MAP},
      {OPTIMIZE_SYMMETRY_XY, OPTIMIZE_SYMMETRY_XZ, true, OPTIMIZE_SYMMETRY_XZ, EXTOBJ_SYMMETRY_MAP},
      {OPTIMIZE_SYMMETRY_XZ, OPTIMIZE_SYMMETRY_XZ, true, OPTIMIZE_SYMMETRY_XZ, 0},  // the plane already chosen
      {OPTIMIZE_SYMMETRY_YZ, kOptimizeSymmetryMask, false, 0, EXTOBJ_SYMMETRY_MAP},
      {0, OPTIMIZE_COMPACT_FACES, true, OPTIMIZE_COMPACT_FACES, 0},
      {OPTIMIZE_PREVENT_FLIP, OPTIMIZE_PREVENT_FLIP, false, 0, 0},
      {0, OPTIMIZE_AUTO_STOP, true, OPTIMIZE_AUTO_STOP, 0},
      {0, OPTIMIZE_LOCK_POSITION, true, OPTIMIZE_LOCK_POSITION, 0},
      {0, OPTIMIZE_TRIANGULATE_ALL, true, OPTIMIZE_TRIANGULATE_ALL, 0},
      {0, OPTIMIZE_CORNER_PROTECT, true, OPTIMIZE_CORNER_PROTECT, EXTOBJ_SELECTION_APPLIED},
      {OPTIMIZE_CORNER_PROTECT, OPTIMIZE_CORNER_EXCLUDE, true, OPTIMIZE_CORNER_EXCLUDE, EXTOBJ_SELECTION_APPLIED},
      {OPTIMIZE_CORNER_PRESERVE, kOptimizeCornerMask, false, 0, EXTOBJ_SELECTION_APPLIED},
      {0, 0x8, true, 0, 0},  // no meaning
      {OPTIMIZE_BORDER_PROTECT, OPTIMIZE_BORDER_PRESERVE | OPTIMIZE_BORDER_PROTECT, true, OPTIMIZE_BORDER_PROTECT, 0},
  };
  for (const Case& c : cases) {
    Settings s;
    // The word is planted past the setter, since going through SetOptimizeMode would resolve
    // combined levels before the row begins.
    s.SetWord(c.before);
    s.SetExtFlags(kAllFlags, true);
    // Zeroed right before the call under test, so the totals below belong to that call alone.
    s.invalidations = s.inits = 0;
    const bool changed = s.SetOptimizeMode(M(c.value), c.on);
    // A change is expected exactly when the two words differ. Border exclude turned off leaves
    // border exclude, so that row expects false and no callbacks.
    const bool expectChange = c.after != c.before;
    EXPECT_EQ(changed, expectChange) << std::hex << c.before << " " << c.value << " " << c.on;
    EXPECT_EQ(s.GetOptimizeMode(), c.after) << std::hex << c.before << " " << c.value << " " << c.on;
    // Compares the complete flag word, so a setter that clears too much fails just like one that
    // clears too little.
    EXPECT_EQ(s.GetExtFlags(), kAllFlags & ~c.cleared) << std::hex << c.before << " " << c.value;
    EXPECT_EQ(s.invalidations, expectChange ? 1 : 0) << std::hex << c.value;
    // The re-initialisation is expected even when the change leaves the word at 0, as when prevent
    // flip is turned off. The unlock path differs: it skips a mode of 0.
    EXPECT_EQ(s.inits, expectChange ? 1 : 0) << std::hex << c.value;
  }
}

TEST(ReductionSettings, ChannelGroupsNeedTheirChannel) {
  Settings s(0);
  // Gives the word an unrelated bit, so the checks below can show that a refusal leaves the other
  // groups alone.
  s.SetOptimizeMode(M(OPTIMIZE_BORDER_PROTECT), true);
  s.SetExtFlags(kAllFlags, true);
  s.invalidations = 0;
  // Without a texture channel: refused at once, 0x400 cleared.
  EXPECT_FALSE(s.SetOptimizeMode(M(OPTIMIZE_UV_PROTECT), true));
  EXPECT_EQ(s.GetOptimizeMode() & (OPTIMIZE_UV_KEEP | kOptimizeUVLevels), 0u);
  EXPECT_FALSE(s.SetOptimizeMode(M(OPTIMIZE_VC_KEEP), true));
  EXPECT_FALSE(s.SetOptimizeMode(M(OPTIMIZE_NORMAL_KEEP), true));
  EXPECT_EQ(s.GetOptimizeMode(), OPTIMIZE_BORDER_PROTECT);
  EXPECT_EQ(s.GetExtFlags(), kAllFlags);
  EXPECT_EQ(s.invalidations, 0);

  // The channel goes away after 0x400 was set: the bit is dropped, with no
  // invalidation.
  Settings t(kModeChannelUVW);
  EXPECT_TRUE(t.SetOptimizeMode(M(OPTIMIZE_UV_KEEP), true));
  t.channels = 0;
  t.invalidations = 0;
  // False here does not mean the word is untouched: it goes from OPTIMIZE_UV_KEEP to 0. A caller
  // that relies on the result alone would miss the dropped bit.
  EXPECT_FALSE(t.SetOptimizeMode(M(OPTIMIZE_UV_EXCLUDE), true));
  EXPECT_EQ(t.GetOptimizeMode(), 0u);
  EXPECT_EQ(t.invalidations, 0);
}

TEST(ReductionSettings, LockedChangesDoNotReinitialise) {
  Settings s;
  s.LockInitialization();
  EXPECT_TRUE(s.SetOptimizeMode(M(OPTIMIZE_BORDER_PROTECT), true));
  EXPECT_TRUE(s.SetOptimizeMode(M(OPTIMIZE_PREVENT_FLIP), true));
  // The lock holds back re-initialisation but not invalidation, so two changes invalidate twice.
  EXPECT_EQ(s.invalidations, 2);
  EXPECT_EQ(s.inits, 0);
  s.UnlockInitialization();
  // The two locked changes are made good by a single run at the unlock.
  EXPECT_EQ(s.inits, 1);
  // A mode of 0 or a pending modification does nothing at the unlock.
  Settings z;
  z.LockInitialization();
  z.UnlockInitialization();
  EXPECT_EQ(z.inits, 0);
  // The mode of s is not 0, so the modification count is the one thing that can stop the run at
  // this unlock. The total stays at 1 from the earlier unlock.
  s.SetModifyCount(1);
  s.LockInitialization();
  s.UnlockInitialization();
  EXPECT_EQ(s.inits, 1);
}

TEST(ReductionSettings, WholeWord) {
  Settings s;
  // Every group from one word, re-initialised once.
  EXPECT_TRUE(s.SetOptimizeMode(0x1C00020ull | 0x2 | 0x180 | 0x1C00 | 0xE000 | 0x70000 | 0x100000 | 0x8000000,
                                true));
  // Where the word names both levels of a group, protect wins: 0x1C00 becomes 0xC00, 0xE000
  // becomes 0x6000 and 0x70000 becomes 0x30000. The other bits come through as given.
  EXPECT_EQ(s.GetOptimizeMode(),
            0x1C00020ull | 0x2 | 0x180 | 0xC00 | 0x6000 | 0x30000 | 0x100000 | 0x8000000);
  EXPECT_EQ(s.inits, 1);
  // The call must leave no lock behind, because a count above 0 would keep later changes from
  // re-initialising.
  EXPECT_EQ(s.GetInitializationLockCount(), 0);

  // The same word again changes nothing but still re-initialises.
  s.inits = 0;
  // The result reports whether the word changed, not whether a re-initialisation ran.
  EXPECT_FALSE(s.SetOptimizeMode(s.GetOptimizeMode(), false));
  EXPECT_EQ(s.inits, 1);

  // No border level in the word: the level stays; bit 34 is never touched.
  Settings t;
  t.SetOptimizeMode(M(OPTIMIZE_BORDER_EXCLUDE), true);
  t.SetOptimizeMode(M(OPTIMIZE_TRIANGULATE_ALL), true);
  EXPECT_TRUE(t.SetOptimizeMode(0x800000ull, false));
  // The 0x40 is the border exclude level and the 0x400000000 is triangulate all. Both survive
  // although the word passed in was 0x800000 alone.
  EXPECT_EQ(t.GetOptimizeMode(), 0x400000040ull | 0x800000);
  t.SetOptimizeMode(M(OPTIMIZE_TRIANGULATE_ALL), false);
  // Bit 34 is asked for but ignored. The remaining 0x800040 equals the stored word, so the answer
  // is false and triangulate all stays off.
  EXPECT_FALSE(t.SetOptimizeMode(0x400800040ull, false));
  EXPECT_EQ(t.GetOptimizeMode(), 0x800040ull);

  // Priorities inside a group: 0x1 over 0x2, 0x10 over 0x20, protect over
  // exclude, the XY plane over the others, preserve over the other corners.
  Settings u;
  u.SetOptimizeMode(0x3ull | 0x70 | 0x80 | 0x300 | 0x380000 | 0x1C000000, false);
  // Traced by group: 0x3 gives 0x1, 0x70 gives 0x10, 0x300 gives 0x100, 0x380000 gives 0x80000 and
  // 0x1C000000 gives 0x4000000. The 0x80 is an independent bit and stays.
  EXPECT_EQ(u.GetOptimizeMode(), 0x1ull | 0x10 | 0x80 | 0x100 | 0x80000 | 0x4000000);

  // Symmetry off and corners off from a word without them.
  EXPECT_TRUE(u.SetOptimizeMode(0x10ull, false));
  // The selection and material bits 0x1, 0x80 and 0x100 go as well. A missing border level is
  // kept, but for these groups a missing bit means off.
  EXPECT_EQ(u.GetOptimizeMode(), 0x10u);
  // A word of 0 keeps the border level and does not re-initialise... the
  // mode is not 0, so it does.
  u.inits = 0;
  EXPECT_FALSE(u.SetOptimizeMode(0x0ull, false));
  EXPECT_EQ(u.GetOptimizeMode(), 0x10u);
  EXPECT_EQ(u.inits, 1);

  // Without channels the channel groups drop their enable bits.
  Settings v(0);
  v.SetOptimizeMode(0x20ull | 0x400 | 0x2000 | 0x10000 | 0x800, false);
  // The level bit 0x800 goes together with its enable bit 0x400, so no level is left without its
  // group.
  EXPECT_EQ(v.GetOptimizeMode(), 0x20u);
  Settings w(0);
  w.SetOptimizeMode(0x0ull, false);
  EXPECT_EQ(w.inits, 0);  // the word stays 0
}

TEST(ReductionSettings, Tolerances) {
  Settings s;
  // Without the feature: stored, false, no invalidation, getter -1.
  EXPECT_FALSE(s.SetUVWTolerance(2.5f));
  // The -1 means that the feature is off, not that nothing is stored.
  EXPECT_EQ(s.GetUVWTolerance(), -1.0f);
  s.SetOptimizeMode(M(OPTIMIZE_UV_KEEP), true);
  // Turning the feature on reveals the earlier 2.5, which was clamped to 1 when it was stored.
  EXPECT_EQ(s.GetUVWTolerance(), 1.0f);
  EXPECT_FALSE(s.SetUVWTolerance(1.0f));  // the clamped value is already stored
  // Set again after the mode change, which clears flags of its own and would blur the check on the
  // tolerance.
  s.SetExtFlags(kAllFlags, true);
  s.invalidations = s.inits = 0;
  EXPECT_TRUE(s.SetUVWTolerance(-3.0f));
  EXPECT_EQ(s.GetUVWTolerance(), 0.0f);
  EXPECT_EQ(s.GetExtFlags(), kAllFlags & ~0x80000u);
  EXPECT_EQ(s.invalidations, 1);
  // Unlike a mode change, a new tolerance invalidates without re-initialising.
  EXPECT_EQ(s.inits, 0);
  // NaN compares unequal to any stored value, so a plain inequality test would take it for a
  // change. It must be refused and the old 0 kept.
  EXPECT_FALSE(s.SetUVWTolerance(std::numeric_limits<float>::quiet_NaN()));
  EXPECT_EQ(s.GetUVWTolerance(), 0.0f);

  EXPECT_FALSE(s.SetVCTolerance(300));
  EXPECT_EQ(s.GetVCTolerance(), -1);
  s.SetOptimizeMode(M(OPTIMIZE_VC_KEEP), true);
  // The 300 passed while the feature was off was stored as 255, the upper limit. The -5 below ends
  // at the lower limit, 0.
  EXPECT_EQ(s.GetVCTolerance(), 255);
  s.SetExtFlags(kAllFlags, true);
  EXPECT_TRUE(s.SetVCTolerance(-5));
  EXPECT_EQ(s.GetVCTolerance(), 0);
  EXPECT_EQ(s.GetExtFlags(), kAllFlags & ~0x100000u);

  EXPECT_FALSE(s.SetNormalThreshold(2.0));
  EXPECT_EQ(s.GetNormalThreshold(), -1.0);
  s.SetOptimizeMode(M(OPTIMIZE_NORMAL_KEEP), true);
  // The 2.0 was clamped to pi/2, the upper limit in radians.
  EXPECT_EQ(s.GetNormalThreshold(), 1.5707963267948966);
  s.SetExtFlags(kAllFlags, true);
  EXPECT_TRUE(s.SetNormalThreshold(0.17453292519943295));
  EXPECT_EQ(s.GetExtFlags(), kAllFlags & ~0x200000u);

  // Symmetry: any plane counts; the getter answers the stored value.
  EXPECT_FALSE(s.SetSymetryTolerance(0.5f));
  EXPECT_EQ(s.GetSymetryTolerance(), 0.5f);
  s.SetOptimizeMode(M(OPTIMIZE_SYMMETRY_YZ), true);
  s.SetExtFlags(kAllFlags, true);
  EXPECT_TRUE(s.SetSymetryTolerance(7.0f));
  // The 7 is clamped to 1. The upper limit holds here as for the texture tolerance, though this
  // getter does not depend on the mode.
  EXPECT_EQ(s.GetSymetryTolerance(), 1.0f);
  EXPECT_EQ(s.GetExtFlags(), kAllFlags & ~0x400000u);
}

TEST(ReductionSettings, RatioThresholdAndExtendedMode) {
  Settings s;
  EXPECT_TRUE(s.SetConstraintRatio(1e30f));
  // The ratio is stored without clamping, so both 1e30 and -7 come back as given. NaN is still
  // refused.
  EXPECT_EQ(s.GetConstraintRatio(), 1e30f);
  EXPECT_EQ(s.invalidations, 1);
  EXPECT_FALSE(s.SetConstraintRatio(1e30f));
  EXPECT_TRUE(s.SetConstraintRatio(-7.0f));
  EXPECT_FALSE(s.SetConstraintRatio(std::numeric_limits<float>::quiet_NaN()));
  EXPECT_EQ(s.GetConstraintRatio(), -7.0f);

  s.SetProgressiveThreshold(0.0);
  // Zero is replaced by 1e-4 in float precision widened to double, hence the odd digits. The
  // negative value below is kept, so this is not a general lower limit, while 3 is cut to 1.
  EXPECT_EQ(s.GetProgressiveThreshold(), 9.999999747378752e-05);
  s.SetProgressiveThreshold(-0.5);
  EXPECT_EQ(s.GetProgressiveThreshold(), -0.5);
  s.SetProgressiveThreshold(3.0);
  EXPECT_EQ(s.GetProgressiveThreshold(), 1.0);
  s.SetProgressiveThreshold(0.25);
  EXPECT_EQ(s.GetProgressiveThreshold(), 0.25);

  EXPECT_FALSE(s.SetOptimizeExtMode(0, true));
  // The bit is added even with false as second argument. Repeating it changes nothing and answers
  // false, and adding 4 to the stored 1 gives 5.
  EXPECT_TRUE(s.SetOptimizeExtMode(1, false));
  EXPECT_FALSE(s.SetOptimizeExtMode(1, false));
  EXPECT_TRUE(s.SetOptimizeExtMode(4, false));
  EXPECT_EQ(s.GetOptimizeExtMode(), 5u);
}

TEST(ReductionSettings, Materials) {
  Settings s;
  EXPECT_FALSE(s.SelectMaterial(3, true));  // never excluded
  // With nothing excluded there is nothing to clear, so the answer is false.
  EXPECT_FALSE(s.SelectAllMaterials());
  s.SetExtFlags(kAllFlags, true);
  EXPECT_TRUE(s.SelectMaterial(3, false));
  EXPECT_FALSE(s.SelectMaterial(3, false));
  EXPECT_TRUE(s.SelectMaterial(5, false));
  // Excluding materials clears the single flag 0x20000. The refused duplicate of 3 adds no entry
  // either, so the count is 2.
  EXPECT_EQ(s.GetExtFlags(), kAllFlags & ~0x20000u);
  EXPECT_EQ(s.GetExcludedMaterials().GetCount(), 2u);
  EXPECT_TRUE(s.SelectMaterial(3, true));
  EXPECT_EQ(s.GetExcludedMaterials().IsFound(3), 0);
  // Material 5 is still excluded and 3 was selected again, so the loop ends with 40 distinct
  // entries, enough to make the table grow past its initial 23.
  for (unsigned int id = 0; id < 40; ++id) s.SelectMaterial(id, false);
  EXPECT_GT(s.GetExcludedMaterials().GetHashTableSize(), 23u);
  EXPECT_TRUE(s.SelectAllMaterials());
  EXPECT_EQ(s.GetExcludedMaterials().GetCount(), 0u);
  // Selecting all materials also returns the table to its initial size, instead of just emptying
  // the grown one.
  EXPECT_EQ(s.GetExcludedMaterials().GetHashTableSize(), 23u);
  // None of the material changes above re-initialises.
  EXPECT_EQ(s.inits, 0);
}
