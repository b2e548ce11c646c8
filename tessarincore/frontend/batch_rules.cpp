/*
 * Turns the values of a settings bag into the numbers, flag words and names that the work on one
 * file needs. ReadBatchReductionSettings comes first, and the mode word, the ratios and the
 * import, export and search flags are worked out from its struct; the output class and the output
 * name read the bag themselves. A level's ratio is found by its index in the list, which
 * BatchSkipsLevel checks too. BatchOutputName only builds a name, and BatchWritableName settles
 * which name may be written. Nothing is remembered between calls.
 */
#include "tessarincore/frontend/batch_rules.h"

#include <algorithm>
#include <functional>

#include "3dqorl/scene/scene_io.h"
#include "bitmapqorl/io2d/format_selection.h"
#include "qorltools/files/file_ext.h"
#include "qorltools/files/file_name_spec.h"
#include "qorltools/files/file_registry.h"
#include "qorltools/files/file_system_ops.h"
#include "qorltools/runtime/fourcc.h"
#include "qorltools/runtime/xplatform.h"
#include "tessarincore/decimation/magic_tessor.h"
#include "tessarincore/frontend/batch_options.h"

namespace {

constexpr unsigned int kJtkfClass = FCC("JTKF");
// Cleared and set when a 'JTKF' scene is written as 'JTKF': texture
// coordinates, colours and normals protected, none excluded.
constexpr OPTIMIZE_MODE_WORD kJtkfCleared = OPTIMIZE_UV_EXCLUDE | OPTIMIZE_VC_EXCLUDE | OPTIMIZE_NORMAL_EXCLUDE;
constexpr OPTIMIZE_MODE_WORD kJtkfSet = OPTIMIZE_UV_KEEP | OPTIMIZE_UV_PROTECT | OPTIMIZE_VC_KEEP | OPTIMIZE_VC_PROTECT |
                                        OPTIMIZE_NORMAL_KEEP | OPTIMIZE_NORMAL_PROTECT;
// Pins both masks to their numbers, so that a changed flag value stops the build instead of
// silently altering the mode word.
static_assert(kJtkfCleared == 0x49000 && kJtkfSet == 0x36C00);

// The key must be a literal of four characters plus its terminator, or the call does not compile.
// The variable has no value of its own, so the getter is relied on to fill in the default for a
// missing key.
unsigned int UIntOf(const CCustomData& bag, const char (&key)[5], unsigned int def) {
  unsigned int v;
  bag.GetUInt(FCC(key), v, def);
  return v;
}

bool BoolOf(const CCustomData& bag, const char (&key)[5], bool def) {
  bool v;
  bag.GetBool(FCC(key), v, def);
  return v;
}

float FloatOf(const CCustomData& bag, const char (&key)[5], float def) {
  float v;
  bag.GetFloat(FCC(key), v, def);
  return v;
}

// A constraint's keep bit with its protect or exclude bit for modes 1 and 2.
OPTIMIZE_MODE_WORD KeepBits(bool keep, unsigned int mode, OPTIMIZE_MODE_WORD keepBit, OPTIMIZE_MODE_WORD protect,
                            OPTIMIZE_MODE_WORD exclude) {
  // A constraint that is not kept adds no bit, whatever its mode. Modes other than 1 and 2 give
  // the keep bit alone.
  if (!keep) return 0;
  return keepBit | (mode == 1 ? protect : mode == 2 ? exclude : 0);
}

}  // namespace

BatchReductionSettings ReadBatchReductionSettings(const CCustomData& bag) {
  BatchReductionSettings s;
  s.levelMode = UIntOf(bag, "LEVM", BATCH_LEVELS_MAGIC);
  // A missing key gives the search, but a number out of range gives spaced levels.
  if (s.levelMode > BATCH_LEVELS_MAGIC) s.levelMode = BATCH_LEVELS_SPACED;
  static constexpr char kLevelKeys[5][5] = {"LEV1", "LEV2", "LEV3", "LEV4", "LEV5"};
  for (int k = 0; k < 5; ++k) s.levels[k] = std::min(UIntOf(bag, kLevelKeys[k], 0), kBatchMaxLevelPercent);
  // At least 1, because BatchLevelRatios divides by this count.
  s.levelCount = std::clamp(UIntOf(bag, "LEVN", 10), 1u, kBatchMaxLevelCount);
  // The cap at 99 keeps the step between spaced levels above zero: at 99 with 10 levels it is
  // still 0.1 percent.
  s.startLevel = std::min(UIntOf(bag, "LEVS", 50), 99u);
  s.similarityPreset = std::min(UIntOf(bag, "MTSM", 1), 3u);
  s.speed = UIntOf(bag, "MTFS", 1);
  // This and the other mode numbers below are taken as they stand; BatchOptimizeModeWord ignores
  // values it has no bits for, so a border of 7 sets no border bit.
  s.border = UIntOf(bag, "MODE", 1);
  s.corner = UIntOf(bag, "CRMD", 0);
  s.keepMaterials = BoolOf(bag, "KPMA", true);
  s.materialMode = UIntOf(bag, "MAMD", 1);
  s.keepUV = BoolOf(bag, "KPUV", true);
  s.uvMode = UIntOf(bag, "UVMD", 1);
  s.uvTolerance = FloatOf(bag, "TLUV", 0);
  s.keepVC = BoolOf(bag, "KPVC", false);
  s.vcMode = UIntOf(bag, "VCMD", 1);
  s.vcTolerance = UIntOf(bag, "TLVC", 128);
  s.keepNormals = BoolOf(bag, "KPNR", false);
  s.normalMode = UIntOf(bag, "NRMD", 1);
  s.normalThreshold = FloatOf(bag, "NRTH", 10);
  s.symmetry = UIntOf(bag, "SYME", 0);
  s.symmetryTolerance = UIntOf(bag, "SYTL", 1);
  s.progressive = BoolOf(bag, "PGRT", true);
  s.compact = BoolOf(bag, "COMP", true);
  s.preventFlip = BoolOf(bag, "FLIP", true);
  s.hiddenNodes = BoolOf(bag, "HDND", true);
  s.limitRatio = BoolOf(bag, "LMRT", true);
  s.lockPoints = BoolOf(bag, "LKPT", false);
  s.mergePoints = BoolOf(bag, "MRGP", false);
  s.mergePointsThreshold = FloatOf(bag, "MRPT", 0);
  s.mergeFaces = BoolOf(bag, "MRGF", false);
  s.mergeFacesAngle = FloatOf(bag, "MRFT", 0);
  s.convertOnly = BoolOf(bag, "CVOL", false);
  s.updateMode = BoolOf(bag, "UPDM", false);
  return s;
}

OPTIMIZE_MODE_WORD BatchOptimizeModeWord(const BatchReductionSettings& s, unsigned int outputClass,
                                         unsigned int sourceClass) {
  OPTIMIZE_MODE_WORD word = 0;
  static constexpr OPTIMIZE_MODE_WORD kBorders[] = {OPTIMIZE_BORDER_PRESERVE, OPTIMIZE_BORDER_PROTECT,
                                                    OPTIMIZE_BORDER_EXCLUDE};
  static constexpr OPTIMIZE_MODE_WORD kCorners[] = {OPTIMIZE_CORNER_PRESERVE, OPTIMIZE_CORNER_PROTECT,
                                                    OPTIMIZE_CORNER_EXCLUDE};
  static constexpr OPTIMIZE_MODE_WORD kSymmetry[] = {OPTIMIZE_SYMMETRY_XY, OPTIMIZE_SYMMETRY_YZ,
                                                     OPTIMIZE_SYMMETRY_XZ};
  if (s.border <= 2) word |= kBorders[s.border];
  // Corner and symmetry count from 1, with 0 for none, hence the shift by one into their tables;
  // border counts from 0.
  if (s.corner >= 1 && s.corner <= 3) word |= kCorners[s.corner - 1];
  word |= KeepBits(s.keepMaterials, s.materialMode, OPTIMIZE_MATERIAL_KEEP, OPTIMIZE_MATERIAL_PROTECT,
                   OPTIMIZE_MATERIAL_EXCLUDE);
  word |= KeepBits(s.keepUV, s.uvMode, OPTIMIZE_UV_KEEP, OPTIMIZE_UV_PROTECT, OPTIMIZE_UV_EXCLUDE);
  word |= KeepBits(s.keepVC, s.vcMode, OPTIMIZE_VC_KEEP, OPTIMIZE_VC_PROTECT, OPTIMIZE_VC_EXCLUDE);
  word |= KeepBits(s.keepNormals, s.normalMode, OPTIMIZE_NORMAL_KEEP, OPTIMIZE_NORMAL_PROTECT,
                   OPTIMIZE_NORMAL_EXCLUDE);
  if (s.symmetry >= 1 && s.symmetry <= 3) word |= kSymmetry[s.symmetry - 1];
  if (s.preventFlip) word |= OPTIMIZE_PREVENT_FLIP;
  if (s.limitRatio) word |= OPTIMIZE_AUTO_STOP;
  if (s.compact) word |= OPTIMIZE_COMPACT_FACES;
  if (s.lockPoints) word |= OPTIMIZE_LOCK_POSITION;
  // Comes last, so that it overrides whatever the keep settings put in. The exclude bits must be
  // cleared first, since an exclude mode may have set them above.
  if (outputClass == kJtkfClass && sourceClass == kJtkfClass) word = (word & ~kJtkfCleared) | kJtkfSet;
  return word;
}

std::vector<double> BatchLevelRatios(const BatchReductionSettings& s, int& levelCount) {
  std::vector<double> ratios;
  if (s.levelMode == BATCH_LEVELS_FIXED) {
    // A level is the percentage taken away: 30 gives a ratio of 0.7, and an unused 0 gives exactly
    // 1.0, which BatchSkipsLevel looks for. Unused levels stay in the list, so it has five
    // entries.
    for (unsigned int level : s.levels) ratios.push_back((100.0 - level) / 100.0);
    std::stable_sort(ratios.begin(), ratios.end(), std::greater<double>());
    levelCount = 5;
  } else if (s.levelMode == BATCH_LEVELS_SPACED) {
    const int n = static_cast<int>(s.levelCount);
    // With a start level of 50 and 10 levels the step is 5, giving 0.5, 0.45 and so on down to
    // 0.05. With a start level of 0 the range is cut into n + 1 parts, so that the full scene is
    // not itself a level: 4 levels give 0.8, 0.6, 0.4 and 0.2.
    const double step = s.startLevel != 0 ? (100.0 - s.startLevel) / n : 100.0 / (n + 1);
    ratios.assign(n, 0.0);
    for (int i = 0; i < n; ++i) ratios[n - 1 - i] = step * (i + 1) / 100.0;
    levelCount = n;
  } else {
    levelCount = 1;
  }
  return ratios;
}

bool BatchSkipsLevel(const BatchReductionSettings& s, const std::vector<double>& ratios, size_t index) {
  if (index >= ratios.size()) return true;
  if (s.levelMode == BATCH_LEVELS_FIXED && ratios[index] == 1.0) return true;
  // Relies on the sorted order, which puts equal ratios side by side. Fixed levels 0, 0, 50, 50,
  // 80 give 1, 1, 0.5, 0.5, 0.2, and only indices 2 and 4 are written.
  return index > 0 && ratios[index] == ratios[index - 1];
}

CXTString<wchar_t> BatchOutputName(const CCustomData& bag, const CXTString<wchar_t>& folder,
                                   const CXTString<wchar_t>& source, int levelIndex, double percentage,
                                   int levelCount, const CXTString<wchar_t>& extension) {
  CXTString<wchar_t> prefix, suffix;
  bag.GetString(FCC("DSPX"), prefix);
  bag.GetString(FCC("DSSX"), suffix);
  const unsigned int naming = UIntOf(bag, "NAME", 0);
  CXTString<wchar_t> digits;
  digits.Format(L"%d", levelCount);
  CXTString<wchar_t> numberFormat;
  // The digit count becomes the precision of a second format: a level count of 10 has two digits,
  // which gives "%.2d" and turns index 3 into "03". A longer number is not cut.
  numberFormat.Format(L"%%.%dd", digits.GetLength());
  CXTString<wchar_t> number;
  number.Format(numberFormat, naming == 0 ? levelIndex : static_cast<int>(percentage));
  // Nothing is put between the parts, so the folder must bring its separator and the extension its
  // dot.
  return folder + prefix + fileStripPathAndExtension(source) + suffix + number + extension;
}

bool BatchFileMatch(const CXTString<wchar_t>& path, unsigned int kind, const CXStringSetW& patterns) {
  if (fileGetKindOf(path) != FILE_KIND_3D) return false;
  const unsigned int unmatched = fileMatchWilcards(fileStripPath(path, false), patterns) ? 0u : 1u;
  // Only two sums are 2: kind 1 with an unmatched name (1 + 1) and kind 2 with a matched one (2 +
  // 0). Kind 0 gives 0 or 1 and lets both through.
  return kind + unmatched != 2;
}

namespace {

constexpr unsigned int kWaveFrontClass = FCC("WAVF");

}  // namespace

unsigned int BatchOutputClass(const CCustomData& settings, unsigned int sourceClass) {
  const unsigned int mode = CFormatSelection::GetMode(settings);
  if (mode == FORMAT_KEEP_SOURCE_IF_POSSIBLE && sourceClass != 0 && (fileGetProperties(sourceClass) & FILE_PROP_WRITE) != 0) return sourceClass;
  const unsigned int chosen = CFormatSelection::GetFormat(settings, FORMAT_SELECTION_3D);
  return (fileGetKindOf(chosen) & FILE_KIND_3D) != 0 ? chosen : kWaveFrontClass;
}

unsigned int BatchImportFlags(unsigned int optionFlags, const BatchReductionSettings& s, unsigned int savedExportFlags,
                              bool canUpdate, unsigned int sourceClass, unsigned int outputClass) {
  unsigned int flags = 0;
  // Without the sheet the settings alone decide; the saved export flags count only below.
  if (optionFlags & BATCH_NO_SHEET) {
    if (s.updateMode) flags |= IMPORT_FOR_UPDATE;
    if (!s.hiddenNodes) flags |= IMPORT_REMOVE_HIDDEN;
    return flags;
  }
  if ((savedExportFlags & EXPORT_HIDDEN) == 0) flags |= IMPORT_REMOVE_HIDDEN;
  if ((savedExportFlags & EXPORT_UPDATE_FILE) != 0 && canUpdate) {
    flags |= IMPORT_FOR_UPDATE;
  } else if (sourceClass == kJtkfClass && outputClass == kJtkfClass) {
    flags |= IMPORT_FOR_UPDATE;
  }
  return flags;
}

unsigned int BatchExportFlags(unsigned int optionFlags, const BatchReductionSettings& s, unsigned int savedExportFlags) {
  // The saved flags are the base in both cases; the settings can add bits but not clear any.
  unsigned int flags = savedExportFlags | EXPORT_SCENE_ITSELF;
  if (optionFlags & BATCH_NO_SHEET) {
    if (s.updateMode) flags |= EXPORT_UPDATE_FILE;
    if (s.hiddenNodes) flags |= EXPORT_HIDDEN;
  }
  return flags;
}

unsigned int BatchMagicTessorFlags(const BatchReductionSettings& s) {
  const unsigned int speed = s.speed == 0 ? MAGICTESSOR_COARSE : s.speed == 1 ? MAGICTESSOR_NORMAL : MAGICTESSOR_FINE;
  return (s.hiddenNodes ? unsigned(MAGICTESSOR_INCLUDE_HIDDEN) : 0u) | MAGICTESSOR_EXTENDED_COMPARE | speed;
}

CXTString<wchar_t> BatchWritableName(const CXTString<wchar_t>& name, bool preventOverwrite,
                                     const std::function<bool(const CXTString<wchar_t>&)>& isSource) {
  // An empty isSource means that no name is kept. The loop below can call it without a test,
  // because it is reached only when kept is true.
  const bool kept = isSource && isSource(name);
  if (!preventOverwrite && !kept) return name;
  if (!preventOverwrite) {
    // Only the batch's own files stand in the way: the first numbered name
    // that is none of them, replaced when it exists, as the name itself
    // would have been (a second run gives the same names).
    const CXTString<wchar_t> stem = xPathGetPart(name, XPATH_PART_WITHOUT_EXTENSION, nullptr);
    const CXTString<wchar_t> extension = xPathGetPart(name, XPATH_PART_EXTENSION, nullptr);
    // If the batch keeps both "a.obj" and "a (1).obj", the result is "a (2).obj". When all numbers
    // are used up, control falls through to the search for a free name.
    for (int n = 1; n < kBatchMaxNumberedNames; ++n) {
      CXTString<wchar_t> numbered;
      numbered.Format(L"%s (%d)%s", static_cast<const wchar_t*>(stem), n, static_cast<const wchar_t*>(extension));
      if (!isSource(numbered)) return numbered;
    }
  }
  // Kept files are on disk, so a free name is never one of them.
  return fileCreateUniqueName(name, true, -1);
}
