// The rules of one batch file: settings with their defaults and ranges, the
// optimisation mode word, the level ratios, output names and the source
// filter.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qorltools/files/file_ext.h"
#include "qorltools/files/file_registry.h"
#include "qorltools/runtime/fourcc.h"
#include "tessarincore/frontend/batch_rules.h"
#include "tests/tessarincore/frontend/frontend_test_support.h"

using namespace frontendtest;

namespace {

// The whole percentages of the levels a file gets, in order.
std::vector<int> WrittenPercentages(const CCustomData& bag, int* count = nullptr) {
  // Settings are read from the bag, turned into ratios, and then the levels to be skipped are
  // dropped. The cast cuts off fractions, so a level of 62.5 is reported as 62.
  const BatchReductionSettings s = ReadBatchReductionSettings(bag);
  int levelCount = 0;
  const std::vector<double> ratios = BatchLevelRatios(s, levelCount);
  // This is the number before skipping and can be larger than the list returned: {90, 50, 0, 0, 0}
  // counts 5 and returns two percentages.
  if (count != nullptr) *count = levelCount;
  std::vector<int> out;
  for (size_t i = 0; i < ratios.size(); ++i)
    if (!BatchSkipsLevel(s, ratios, i)) out.push_back(static_cast<int>(BatchLevelPercentage(ratios[i])));
  return out;
}

// Level mode 1: LEVN levels spread evenly from the percentage LEVS upwards. Values are stored as
// given, so tests can pass ones outside the accepted range.
CCustomData Spaced(unsigned int n, unsigned int start) {
  CCustomData bag;
  bag.SetUInt(FCC("LEVM"), 1);
  bag.SetUInt(FCC("LEVN"), n);
  bag.SetUInt(FCC("LEVS"), start);
  return bag;
}

// Level mode 0: each value gets its own key, LEV1 first. At most five values may be passed,
// because kKeys has five entries; keys for values not given stay absent.
CCustomData Fixed(std::vector<unsigned int> levels) {
  CCustomData bag;
  bag.SetUInt(FCC("LEVM"), 0);
  static constexpr char kKeys[5][5] = {"LEV1", "LEV2", "LEV3", "LEV4", "LEV5"};
  for (size_t k = 0; k < levels.size(); ++k) bag.SetUInt(FCC(kKeys[k]), levels[k]);
  return bag;
}

TEST(BatchLevels, SpacedLevelsStartAtTheStartPercentage) {
  int count = 0;
  // The range from 50 to 100 is cut into four steps of 12.5, giving 50, 62.5, 75 and 87.5. The
  // end, 100, is not itself a level.
  EXPECT_EQ(WrittenPercentages(Spaced(4, 50), &count), (std::vector<int>{50, 62, 75, 87}));
  EXPECT_EQ(count, 4);
  // From 0 the range is cut into five steps instead of four, 20 each, so that neither 0 nor 100 is
  // among the levels.
  EXPECT_EQ(WrittenPercentages(Spaced(4, 0)), (std::vector<int>{20, 40, 60, 80}));
  EXPECT_EQ(WrittenPercentages(Spaced(1, 30)), (std::vector<int>{30}));
  // A start above 99 counts as 99; no level counts as one.
  EXPECT_EQ(WrittenPercentages(Spaced(1, 250)), (std::vector<int>{99}));
  EXPECT_EQ(WrittenPercentages(Spaced(0, 50)), (std::vector<int>{50}));
}

TEST(BatchLevels, FixedLevelsRunFromTheLightestAndSkipUnusedAndEqualOnes) {
  int count = 0;
  // The values are given heaviest first and come back in rising order. The three zeros are unused
  // levels: they are skipped but still counted in the 5.
  EXPECT_EQ(WrittenPercentages(Fixed({90, 50, 0, 0, 0}), &count), (std::vector<int>{50, 90}));
  EXPECT_EQ(count, 5);
  // The second 30 is dropped because it equals a level already there, and the two absent keys
  // count as unused.
  EXPECT_EQ(WrittenPercentages(Fixed({30, 60, 30})), (std::vector<int>{30, 60}));
  // A missing level reads as unused here, unlike on the optimize page, which fills it from its
  // series.
  EXPECT_TRUE(WrittenPercentages(Fixed({})).empty());
}

TEST(BatchLevels, LevelSettingsStayInTheirRanges) {
  // A percentage above 100 would give a negative ratio.
  CCustomData bag = Fixed({150});
  const BatchReductionSettings s = ReadBatchReductionSettings(bag);
  EXPECT_EQ(s.levels[0], 100u);
  int count = 0;
  const std::vector<double> ratios = BatchLevelRatios(s, count);
  for (double r : ratios) EXPECT_GE(r, 0.0);
  // A request for 5000 levels is cut to 100, both in the length of the list and in the count that
  // goes with it.
  CCustomData many = Spaced(5000, 50);
  int levels = 0;
  EXPECT_EQ(BatchLevelRatios(ReadBatchReductionSettings(many), levels).size(), 100u);
  EXPECT_EQ(levels, 100);
  CCustomData other;
  // Out-of-range modes do not all fall back the same way: level mode 7 becomes the spaced mode,
  // similarity 4 becomes the highest preset, 3. The absent LEVN reads as 10 levels.
  other.SetUInt(FCC("LEVM"), 7);
  other.SetUInt(FCC("MTSM"), 4);
  const BatchReductionSettings o = ReadBatchReductionSettings(other);
  EXPECT_EQ(o.levelMode, unsigned(BATCH_LEVELS_SPACED));
  EXPECT_EQ(o.similarityPreset, 3u);
  EXPECT_EQ(o.levelCount, 10u);
  // MagicTessor: no ratio list, one level.
  const std::vector<double> none = BatchLevelRatios(ReadBatchReductionSettings(CCustomData()), levels);
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(levels, 1);
}

TEST(BatchModeWord, SettingsGiveTheirBits) {
  // One case: the keys put into an empty bag and the complete word expected. The whole word is
  // compared, so a bit too many fails as well as a missing one.
  struct Row {
    const char* what;
    std::vector<std::pair<const char*, unsigned int>> keys;  // booleans are the 'K…', 'FLIP', 'LMRT', 'COMP', 'LKPT' keys
    OPTIMIZE_MODE_WORD word;
  };
  // The engine defaults: borders protected, materials and texture
  // coordinates kept and protected, no flip, limited ratio, compact faces.
  const OPTIMIZE_MODE_WORD defaults = 0x20 | 0x180 | 0xC00 | 0x800000 | 0x1000000 | 0x400000;
  // A setting that replaces a default has to take the default's bits out first. "Borders
  // preserved" removes 0x20 and adds 0x10, and its CRMD of 3 adds 0x10000000; rows that only add
  // something just OR their bits in.
  const std::vector<Row> rows = {
      {"defaults", {}, defaults},
      {"borders preserved, corners excluded", {{"MODE", 0}, {"CRMD", 3}}, (defaults & ~0x20ull) | 0x10 | 0x10000000},
      {"unknown border mode", {{"MODE", 9}}, defaults & ~0x20ull},
      {"materials excluded, texture coordinates preserved", {{"MAMD", 2}, {"UVMD", 0}},
       (defaults & ~0xD80ull) | 0x80 | 0x200 | 0x400},
      {"nothing kept", {{"KPMA", 0}, {"KPUV", 0}}, defaults & ~0x1D80ull},
      {"colours and normals", {{"KPVC", 1}, {"VCMD", 2}, {"KPNR", 1}, {"NRMD", 1}},
       defaults | 0x2000 | 0x8000 | 0x10000 | 0x20000},
      {"symmetry planes XY", {{"SYME", 1}}, defaults | 0x80000},
      {"symmetry planes YZ", {{"SYME", 2}}, defaults | 0x200000},
      {"symmetry planes XZ", {{"SYME", 3}}, defaults | 0x100000},
      {"switches off", {{"FLIP", 0}, {"LMRT", 0}, {"COMP", 0}, {"LKPT", 1}},
       (defaults & ~0x1C00000ull) | 0x2000000},
      {"corner preserve and protect", {{"CRMD", 1}}, defaults | 0x4000000},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    CCustomData bag;
    for (const auto& [key, value] : row.keys) {
      const char k[5] = {key[0], key[1], key[2], key[3], 0};
      const std::string name(k);
      // The bag stores booleans and numbers through different calls, and the name decides which
      // one is used. A new boolean key that does not begin with K must be added here, or it is
      // stored as a number.
      const bool isBool = name[0] == 'K' || name == "FLIP" || name == "LMRT" || name == "COMP" || name == "LKPT";
      if (isBool) {
        bag.SetBool(FCC(k), static_cast<int>(value));
      } else {
        bag.SetUInt(FCC(k), value);
      }
    }
    // The same WAVF on both sides keeps the special rule for JTKF to JTKF out of this table.
    EXPECT_EQ(BatchOptimizeModeWord(ReadBatchReductionSettings(bag), FCC("WAVF"), FCC("WAVF")), row.word);
  }
}

TEST(BatchModeWord, JtkfToJtkfKeepsAndProtectsEveryChannel) {
  const BatchReductionSettings s = ReadBatchReductionSettings(CCustomData());
  // JTKF on one side alone changes nothing: both mixed directions give the same word.
  const OPTIMIZE_MODE_WORD plain = BatchOptimizeModeWord(s, FCC("JTKF"), FCC("WAVF"));
  EXPECT_EQ(BatchOptimizeModeWord(s, FCC("WAVF"), FCC("JTKF")), plain);
  // The bag is empty, yet 0x2000, 0x10000 and 0x20000 come on, which the table above gets only
  // from a row that asks for colours and normals. Bits outside the two masks stay as in plain.
  EXPECT_EQ(BatchOptimizeModeWord(s, FCC("JTKF"), FCC("JTKF")), (plain & ~0x49000ull) | 0x36C00);
}

TEST(BatchNames, NumbersArePaddedToTheLevelCount) {
  CCustomData bag;
  // Only the stem "tree" goes into the output name; the folder and the extension come from the
  // other arguments.
  const CXTString<wchar_t> source = L"/scenes/in/tree.3dif";
  const CXTString<wchar_t> folder = L"/out/";
  // Without NAME the level's number is used and its percentage is ignored. The count sets the
  // width: 12 has two digits, so 1 becomes 01, while a count of 9 leaves 9 as it is.
  EXPECT_EQ(Narrow(BatchOutputName(bag, folder, source, 1, 50, 12, L".obj")), "/out/tree01.obj");
  EXPECT_EQ(Narrow(BatchOutputName(bag, folder, source, 12, 90, 12, L".obj")), "/out/tree12.obj");
  EXPECT_EQ(Narrow(BatchOutputName(bag, folder, source, 9, 90, 9, L".obj")), "/out/tree9.obj");
  // The MagicTessor result is padded to the digit count of its points.
  EXPECT_EQ(Narrow(BatchOutputName(bag, folder, source, 1, 62.5, 12345, L".3dif")), "/out/tree00001.3dif");
  // NAME 1 puts the percentage in the name instead of the number. It stands between the suffix and
  // the extension, and 87.5 is cut to 87.
  bag.SetUInt(FCC("NAME"), 1);
  bag.SetString(FCC("DSPX"), L"low_");
  bag.SetString(FCC("DSSX"), L"_v");
  EXPECT_EQ(Narrow(BatchOutputName(bag, folder, source, 2, 87.5, 5, L".obj")), "/out/low_tree_v87.obj");
  // The padding still follows the level count, not the percentage: 100 has three digits, so 5
  // becomes 005.
  EXPECT_EQ(Narrow(BatchOutputName(bag, folder, source, 1, 5, 100, L".obj")), "/out/low_tree_v005.obj");
}

TEST(BatchFiles, TheFilterTakesSceneFilesByPattern) {
  struct Type {
    const wchar_t* extension;
    unsigned int classId;
    unsigned int kind;
  };
  // All three types are readable. The kind bits set .timg apart, and it is refused by every filter
  // kind below.
  const Type types[] = {{L".tobj", FCC("TOBJ"), 0x4000}, {L".tscn", FCC("TSCN"), 0x4000}, {L".timg", FCC("TIMG"), 0x1000}};
  for (const Type& t : types) RegisterTestType(t.extension, t.classId, t.kind | FILE_PROP_READ);
  CXTString<wchar_t> list = L"*.tobj";
  CXStringSetW patterns;
  // Turns the extension list into the set the filter looks in; of the three types only .tobj is
  // covered by it.
  fileGetHashFromExtensionList(list, patterns, true);
  struct Row {
    unsigned int kind;
    bool obj, scene, image;
  };
  // Kind 0 takes both scene types, 1 takes those in the pattern set and 2 those outside it. The
  // unknown kind 5 behaves like 0.
  for (const Row& row : {Row{0, true, true, false}, Row{1, true, false, false}, Row{2, false, true, false},
                         Row{5, true, true, false}}) {
    SCOPED_TRACE(row.kind);
    EXPECT_EQ(BatchFileMatch(L"/in/a.tobj", row.kind, patterns), row.obj);
    EXPECT_EQ(BatchFileMatch(L"/in/b.tscn", row.kind, patterns), row.scene);
    EXPECT_EQ(BatchFileMatch(L"/in/c.timg", row.kind, patterns), row.image);
  }
  EXPECT_FALSE(BatchFileMatch(L"/in/notes.txt", 0, patterns));
  // Takes the types out again so that tests run later in the same process do not find them. The
  // checks above are EXPECTs, which carry on after a failure, so this line is still reached.
  for (const Type& t : types) fileUnregisterFile(t.classId, 3);
}

}  // namespace

namespace {

TEST(BatchFormats, OutputClassKeepsAWritableSourceFormat) {
  struct Type {
    const wchar_t* extension;
    unsigned int classId;
    unsigned int properties;
  };
  // .twr and .tpic have both low bits, while .tro has only 0x1 and so can be read but not written.
  // .tpic differs from the others in its kind.
  const Type types[] = {{L".twr", FCC("TWRT"), 0x4000 | 0x3}, {L".tro", FCC("TRDO"), 0x4000 | 0x1},
                        {L".tpic", FCC("TPIC"), 0x1000 | 0x3}};
  for (const Type& t : types) RegisterTestType(t.extension, t.classId, t.properties);
  CCustomData keep;
  EXPECT_EQ(BatchOutputClass(keep, FCC("TWRT")), FCC("TWRT"));
  EXPECT_EQ(BatchOutputClass(keep, FCC("TRDO")), FCC("WAVF"));  // cannot be written
  // FSFC now supplies the format for a source that cannot be written; before it was set, the same
  // TRDO source fell back to WAVF.
  keep.SetUInt(FCC("FSFC"), FCC("TWRT"));
  EXPECT_EQ(BatchOutputClass(keep, FCC("TRDO")), FCC("TWRT"));
  CCustomData convert;
  convert.SetUInt(FCC("FSMO"), 1);
  convert.SetUInt(FCC("FSFC"), FCC("TWRT"));
  EXPECT_EQ(BatchOutputClass(convert, FCC("TRDO")), FCC("TWRT"));
  // A configured format that is no scene type is passed over, and the fallback is WAVF even though
  // the TWRT source could have been written itself.
  convert.SetUInt(FCC("FSFC"), FCC("TPIC"));  // not a scene type
  EXPECT_EQ(BatchOutputClass(convert, FCC("TWRT")), FCC("WAVF"));
  for (const Type& t : types) fileUnregisterFile(t.classId, 3);
}

TEST(BatchFormats, ImportAndExportFlags) {
  BatchReductionSettings s;
  const unsigned int W = FCC("WAVF"), J = FCC("JTKF");
  // From the sheet: the saved export flags decide.
  EXPECT_EQ(BatchImportFlags(0, s, 0, false, W, W), 0x400u);
  EXPECT_EQ(BatchImportFlags(0, s, 0x100, false, W, W), 0u);
  EXPECT_EQ(BatchImportFlags(0, s, 0x80000100u, true, W, W), 0x1000000u);
  EXPECT_EQ(BatchImportFlags(0, s, 0x80000100u, false, W, W), 0u);
  EXPECT_EQ(BatchImportFlags(0, s, 0x100, false, J, J), 0x1000000u);
  // From the command line: update mode and hidden nodes.
  EXPECT_EQ(BatchImportFlags(8, s, 0, false, J, J), 0u);
  s.updateMode = true;
  s.hiddenNodes = false;
  // With 8 the settings decide: the saved 0x100 no longer removes 0x400, and update mode brings
  // 0x1000000.
  EXPECT_EQ(BatchImportFlags(8, s, 0x100, true, W, W), 0x1000400u);
  // The saved 0x4 passes through and 0x40000000 is present in all three results. Update mode adds
  // 0x80000000 with 8 but not with 0, and hidden nodes add 0x100.
  EXPECT_EQ(BatchExportFlags(8, s, 0x4), 0xC0000004u);
  EXPECT_EQ(BatchExportFlags(0, s, 0x4), 0x40000004u);
  s.updateMode = false;
  s.hiddenNodes = true;
  EXPECT_EQ(BatchExportFlags(8, s, 0), 0x40000100u);
}

TEST(BatchFormats, MagicTessorFlagsFollowSpeedAndHiddenNodes) {
  BatchReductionSettings s;
  // Pairs of speed and expected flags. The speed moves one bit, 0x100, 0x200 or 0x400, and a speed
  // beyond 2, such as 7, counts as 2.
  const unsigned int expected[][2] = {{0, 0x122}, {1, 0x222}, {2, 0x422}, {7, 0x422}};
  for (const auto& row : expected) {
    s.speed = row[0];
    EXPECT_EQ(BatchMagicTessorFlags(s), row[1]);
  }
  // Leaving out hidden nodes clears 0x2 and nothing else: speed 1 goes from 0x222 to 0x220.
  s.hiddenNodes = false;
  s.speed = 1;
  EXPECT_EQ(BatchMagicTessorFlags(s), 0x220u);
}

class BatchWritable : public ScratchProduct {};

TEST_F(BatchWritable, SourcesAreNeverOverwritten) {
  // These files must really exist on disk, since the chosen name depends on what is already there.
  WriteBytes(Path("a.obj"), "a");
  WriteBytes(Path("a1.obj"), "source");
  WriteBytes(Path("old1.obj"), "earlier output");
  const std::string a = Path("a.obj"), a1 = Path("a1.obj");
  // Tells whether a path is one of the batch's own sources. It compares complete paths, so
  // old1.obj in the same folder is not one.
  const auto sources = [a, a1](const CXTString<wchar_t>& path) { return Narrow(path) == a || Narrow(path) == a1; };
  // The output "a1.obj" of "a.obj" would replace a source not read yet.
  EXPECT_EQ(Narrow(BatchWritableName(Wide(Path("a1.obj")), false, sources)), Path("a1 (1).obj"));
  // Other files follow 'DSRE'.
  EXPECT_EQ(Narrow(BatchWritableName(Wide(Path("old1.obj")), false, sources)), Path("old1.obj"));
  // The same existing file gets a free name, "old1 (1).obj", once the flag is true; a name not yet
  // taken is returned unchanged even then.
  EXPECT_EQ(Narrow(BatchWritableName(Wide(Path("old1.obj")), true, sources)), Path("old1 (1).obj"));
  EXPECT_EQ(Narrow(BatchWritableName(Wide(Path("new1.obj")), true, sources)), Path("new1.obj"));
}

}  // namespace
