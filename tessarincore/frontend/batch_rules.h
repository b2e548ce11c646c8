// The rules by which a batch turns its settings into one file's work: the
// reduction settings read from the bag (with the engine's defaults, held to
// their ranges), the optimisation mode word, the list of level ratios, the
// output file names and the filter on source files.
#pragma once

#include <functional>
#include <vector>

#include "qorltools/files/custom_data.h"
#include "qorltools/runtime/string_utils.h"
#include "qorltools/runtime/xstring.h"
#include "tessarincore/decimation/optimize_mode.h"

// Level modes of 'LEVM'.
enum _BatchLevelMode : unsigned int {
  BATCH_LEVELS_FIXED = 0,   // up to five fixed levels
  BATCH_LEVELS_SPACED = 1,  // a number of evenly spaced levels
  BATCH_LEVELS_MAGIC = 2,   // the MagicTessor search
};

// One file's reduction settings.
struct BatchReductionSettings {
  unsigned int levelMode = BATCH_LEVELS_MAGIC;  // above 2 read as 1
  unsigned int levels[5] = {0, 0, 0, 0, 0};      // percentages, at most 100
  unsigned int levelCount = 10;                  // 1 .. 100
  unsigned int startLevel = 50;                  // at most 99
  unsigned int similarityPreset = 1;             // 0 .. 3
  unsigned int speed = 1;                        // 0 fast, 1 normal, else accurate
  unsigned int border = 1;
  unsigned int corner = 0;
  bool keepMaterials = true;
  unsigned int materialMode = 1;
  bool keepUV = true;
  unsigned int uvMode = 1;
  float uvTolerance = 0;
  bool keepVC = false;
  unsigned int vcMode = 1;
  unsigned int vcTolerance = 128;
  bool keepNormals = false;
  unsigned int normalMode = 1;
  float normalThreshold = 10;  // degrees
  unsigned int symmetry = 0;
  unsigned int symmetryTolerance = 1;  // hundredths
  bool progressive = true;
  bool compact = true;
  bool preventFlip = true;
  bool hiddenNodes = true;
  bool limitRatio = true;
  bool lockPoints = false;
  bool mergePoints = false;
  float mergePointsThreshold = 0;  // percent
  bool mergeFaces = false;
  float mergeFacesAngle = 0;  // degrees
  bool convertOnly = false;
  bool updateMode = false;
};

// The settings of the bag; missing keys take the engine's defaults.
BatchReductionSettings ReadBatchReductionSettings(const CCustomData& bag);

// The optimisation mode word of the settings. When both the output and the
// source class are 'JTKF', texture coordinates, vertex colours and normals
// are all kept and protected.
OPTIMIZE_MODE_WORD BatchOptimizeModeWord(const BatchReductionSettings& settings, unsigned int outputClass,
                                         unsigned int sourceClass);

// The ratios (fractions of the geometry kept) of the fixed or spaced levels,
// the largest first, and the level count of the file's names; an empty list
// and a count of 1 for the MagicTessor search.
std::vector<double> BatchLevelRatios(const BatchReductionSettings& settings, int& levelCount);
// Whether the ratio at index of the list is left out: an unused fixed level
// (ratio 1) or a ratio equal to the one before it.
bool BatchSkipsLevel(const BatchReductionSettings& settings, const std::vector<double>& ratios, size_t index);
// The optimisation percentage of a ratio.
inline double BatchLevelPercentage(double ratio) { return 100.0 - 100.0 * ratio; }

// The output name of one level: folder (ending with a separator), prefix
// 'DSPX', the source's name without folder and extension, suffix 'DSSX',
// the number (the level index, or the whole percentage with 'NAME' other
// than 0) with leading zeros to the digit count of levelCount, and the
// extension. No free name is looked for here.
CXTString<wchar_t> BatchOutputName(const CCustomData& bag, const CXTString<wchar_t>& folder,
                                   const CXTString<wchar_t>& source, int levelIndex, double percentage,
                                   int levelCount, const CXTString<wchar_t>& extension);

// Whether a file takes part in a batch: its registered kind is exactly that
// of scene files and the 'KIND' filter (0 all, 1 only matching, 2 only not
// matching the patterns) lets it through.
bool BatchFileMatch(const CXTString<wchar_t>& path, unsigned int kind, const CXStringSetW& patterns);

// The class a file is written in: with 'FSMO' 0 the source's own class when
// its type can be written, otherwise 'FSFC' ('WAVF' when missing or when
// its type is not a scene type).
unsigned int BatchOutputClass(const CCustomData& settings, unsigned int sourceClass);

// Flags of the import options a file is read with, from the option flags,
// the settings and the export flags saved for the output format; canUpdate
// tells whether the source can be written as an update of itself in the
// output class.
unsigned int BatchImportFlags(unsigned int optionFlags, const BatchReductionSettings& settings,
                              unsigned int savedExportFlags, bool canUpdate, unsigned int sourceClass,
                              unsigned int outputClass);
// Flags of the export options a level is written with.
unsigned int BatchExportFlags(unsigned int optionFlags, const BatchReductionSettings& settings,
                              unsigned int savedExportFlags);
// Flags of the MagicTessor search: hidden nodes too, and the speed.
unsigned int BatchMagicTessorFlags(const BatchReductionSettings& settings);

// The name a level is written to. A file the batch keeps (isSource: one it
// has still to read or one it wrote itself) is never overwritten: the first
// numbered name "name (1).ext", "name (2).ext"... that it does not keep is
// taken instead. With 'DSRE' no existing file is: the first free numbered
// name is taken.
inline constexpr int kBatchMaxNumberedNames = 100000;
CXTString<wchar_t> BatchWritableName(const CXTString<wchar_t>& name, bool preventOverwrite,
                                     const std::function<bool(const CXTString<wchar_t>&)>& isSource);
