// The batch options: the bag helpers, the command line of the stand-alone
// program and the record of "batch.prefs".
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "3dqorl/viewer3d/preferences_3d.h"
#include "qorltools/files/file_system_ops.h"
#include "qorltools/files/file_ext.h"
#include "qorltools/files/file_registry.h"
#include "qorltools/runtime/fourcc.h"
#include "qorltools/services/app_paths.h"
#include "qorltools/services/log_file.h"
#include "tessarincore/frontend/batch_options.h"
#include "tests/tessarincore/frontend/frontend_test_support.h"

using namespace frontendtest;

namespace {

// The EXPECT_ form is needed here because gtest's ASSERT_ macros return void and cannot stand in a
// function with a result. A missing key is reported with its code in hex and the test goes on. The
// starting value is an unlikely one, so that a value left unset stands out in the comparison that
// follows.
unsigned int UIntOf(const CCustomData& bag, unsigned int key) {
  unsigned int v = 0xDEADBEEF;
  EXPECT_TRUE(bag.GetUInt(key, v)) << std::hex << key;
  return v;
}

bool BoolOf(const CCustomData& bag, unsigned int key) {
  bool v = false;
  EXPECT_TRUE(bag.GetBool(key, v)) << std::hex << key;
  return v;
}

float FloatOf(const CCustomData& bag, unsigned int key) {
  float v = -1;
  EXPECT_TRUE(bag.GetFloat(key, v)) << std::hex << key;
  return v;
}

std::string StringOf(const CCustomData& bag, unsigned int key) {
  CXTString<wchar_t> v;
  EXPECT_TRUE(bag.GetString(key, v)) << std::hex << key;
  return Narrow(v);
}

// Unlike the readers above, this one does not check that the key exists. The result of
// GetStringArray is dropped, so a missing list shows up only when the caller compares the vector.
std::vector<std::string> StringsOf(const CCustomData& bag, unsigned int key) {
  CCustomData::CStringArray list;
  bag.GetStringArray(key, list);
  std::vector<std::string> out;
  for (int i = 0; i < list.GetSize(); ++i) out.push_back(Narrow(list[i]));
  return out;
}

// The outcome of one parse, kept after the options object is gone: the bag it filled, its flag
// word and what InitFromCommandLine returned.
struct Parsed {
  CCustomData bag;
  unsigned int flags = 0;
  bool answer = false;
};

// The default flag word 11 is 8 + 2 + 1. It leaves bits 4 and 0x10 clear, so a test can see when
// "-noui" sets the first and a batch line sets the second.
Parsed Parse(std::vector<std::wstring> args, unsigned int flags = 11) {
  Parsed p;
  // The options object works directly on p.bag and keeps a pointer to it, so p is declared first
  // and outlives it.
  BatchTessorOptions options(p.bag, flags);
  Arguments a(std::move(args));
  p.answer = options.InitFromCommandLine(a.argc(), a.argv());
  p.flags = options.GetFlags();
  return p;
}

// One expected value of a key after a parse.
struct Expect {
  // The kind decides which of the fields below counts: u for kUInt and kBool (0 or 1), f for
  // kFloat, s[0] for kString, all of s for kStrings, and none of them for kAbsent.
  enum Kind { kUInt, kBool, kFloat, kString, kStrings, kAbsent } kind;
  unsigned int key;
  unsigned int u = 0;
  float f = 0;
  std::vector<std::string> s = {};
};
// The parameter type takes an array of exactly five chars, four letters and the closing null, so a
// key literal of another length does not compile.
Expect U(const char (&key)[5], unsigned int v) { return {Expect::kUInt, FCC(key), v}; }
Expect B(const char (&key)[5], bool v) { return {Expect::kBool, FCC(key), v ? 1u : 0u}; }
Expect F(const char (&key)[5], float v) { return {Expect::kFloat, FCC(key), 0, v}; }
Expect S(const char (&key)[5], std::string v) { return {Expect::kString, FCC(key), 0, 0, {std::move(v)}}; }
Expect L(const char (&key)[5], std::vector<std::string> v) { return {Expect::kStrings, FCC(key), 0, 0, std::move(v)}; }
Expect None(const char (&key)[5]) { return {Expect::kAbsent, FCC(key)}; }

// A command line with the keys it must leave in the bag. Keys that are not listed go unchecked, so
// a case names just what its options affect.
struct Case {
  const char* what;
  std::vector<std::wstring> args;
  std::vector<Expect> expect;
};

void Check(const Case& c) {
  SCOPED_TRACE(c.what);
  const Parsed p = Parse(c.args);
  // A failure here leaves only this call of Check, and the caller's loop goes on with the next
  // case. It also means that a case must contain something that starts a batch. Those whose own
  // options store nothing add "-convert-only" for that.
  ASSERT_TRUE(p.answer);
  for (const Expect& e : c.expect) {
    SCOPED_TRACE(std::to_string(e.key));
    switch (e.kind) {
      case Expect::kUInt: EXPECT_EQ(UIntOf(p.bag, e.key), e.u); break;
      case Expect::kBool: EXPECT_EQ(BoolOf(p.bag, e.key), e.u != 0); break;
      case Expect::kFloat: EXPECT_FLOAT_EQ(FloatOf(p.bag, e.key), e.f); break;
      // Reading s[0] relies on the expectation having been built by S, which puts exactly one
      // string in the list.
      case Expect::kString: EXPECT_EQ(StringOf(p.bag, e.key), e.s[0]); break;
      case Expect::kStrings: EXPECT_EQ(StringsOf(p.bag, e.key), e.s); break;
      case Expect::kAbsent: EXPECT_FALSE(p.bag.HasData(e.key)); break;
    }
  }
}

TEST(BatchCommandLine, OptionsStoreTheirKeys) {
  // Numbers out of range are not all treated alike: a similarity of 7 or -1 gives MTSM 3, while a
  // speed of 5 is cut to 2. The mode numbers also differ by key: "preserve" is 0 for MODE and VCMD
  // but 1 for CRMD, and "protect" is 1 for UVMD but 2 for CRMD. The "-ouput-" spelling is what the
  // parser matches, so it has to stay as it is. LEVN follows the last "-levelN" given, not the
  // highest: "-level3 40 -level1 80" leaves 1.
  const std::vector<Case> cases = {
      {"fixed levels, last number wins", {L"-level3", L"40", L"-level1", L"80"},
       {U("LEV3", 40), U("LEV1", 80), U("LEVM", 0), U("LEVN", 1), None("LEV2")}},
      {"similarity above the presets", {L"-magic-similarity", L"7"}, {U("LEVM", 2), U("MTSM", 3)}},
      {"negative similarity", {L"-magic-similarity", L"-1"}, {U("LEVM", 2), U("MTSM", 3)}},
      {"similarity preset", {L"-magic-similarity", L"2"}, {U("MTSM", 2)}},
      {"speed capped", {L"-magic-fast", L"5"}, {U("MTFS", 2), U("LEVM", 2)}},
      {"file list with an empty item", {L"-input-files", L"/data/a.obj;;/data/sub/b.obj"},
       {L("SRFI", {"/data/a.obj", "/data/sub/b.obj"}), S("SRDI", "/data/"), U("SRMD", 0)}},
      {"backslashes become the host separator", {L"-input-files", L"C:\\scenes\\a.3dif"},
       {L("SRFI", {"C:/scenes/a.3dif"}), S("SRDI", "C:/scenes/")}},
      {"upper-case option name", {L"-INPUT-DIR", L"/data/scenes"}, {S("SRDI", "/data/scenes"), U("SRMD", 2)}},
      {"level count and start", {L"-levelnbr", L"6", L"-startlevel", L"30"},
       {U("LEVM", 1), U("LEVN", 6), U("LEVS", 30)}},
      {"destination folder", {L"-output-dir", L"/out\\x"}, {U("DSMD", 2), S("DSND", "/out/x")}},
      {"destination sub-folder", {L"-ouput-subdir", L"low"}, {U("DSMD", 1), S("DSND", "low")}},
      {"same folder", {L"-ouput-samedir"}, {U("DSMD", 0), S("DSND", ".\\Results")}},
      {"output switches",
       {L"-output-logfile-preventoverwrite", L"-input-recursedir", L"-output-recreatedir",
        L"-output-preventoverwrite", L"-output-updatemode", L"-convert-only"},
       {B("LGRN", true), B("SRSD", true), B("DSRD", true), B("DSRE", true), B("UPDM", true), B("CVOL", true)}},
      {"constraint modes",
       {L"-border-exclude", L"-corner-protect", L"-matboundary-exclude", L"-uv-protect", L"-vc-preserve",
        L"-normal-exclude"},
       {U("MODE", 2), U("CRMD", 2), B("KPMA", true), U("MAMD", 2), B("KPUV", true), U("UVMD", 1), B("KPVC", true),
        U("VCMD", 0), B("KPNR", true), U("NRMD", 2)}},
      {"border and corner preserve", {L"-border-preserve", L"-corner-preserve"}, {U("MODE", 0), U("CRMD", 1)}},
      {"reduction switches",
       {L"-option-noprogressive", L"-option-nocompacity", L"-option-noflip", L"-option-excludehidden",
        L"-option-lockposition", L"-option-limitratio", L"-mergepoints", L"-mergefaces"},
       {B("PGRT", false), B("COMP", false), B("FLIP", false), B("HDND", false), B("LKPT", true), B("LMRT", true),
        B("MRGP", true), B("MRGF", true)}},
      {"tolerances and thresholds",
       {L"-uv-tolerance", L"0.25", L"-vc-tolerance", L"64", L"-normal-tolerance", L"22.5", L"-symmetry-yz",
        L"-symmetry-tolerance", L"3", L"-mergepoints-threshold", L"0.5", L"-mergefaces-threshold", L"2.5"},
       {F("TLUV", 0.25f), U("TLVC", 64), F("NRTH", 22.5f), U("SYME", 2), U("SYTL", 3), F("MRPT", 0.5f),
        F("MRFT", 2.5f)}},
      {"symmetry planes", {L"-symmetry-xz"}, {U("SYME", 3)}},
      {"naming", {L"-ouput-numberingmode", L"1", L"-ouput-nameprefix", L"low_", L"-ouput-namesuffix", L"_v"},
       {U("NAME", 1), S("DSPX", "low_"), S("DSSX", "_v")}},
      {"batch log", {L"-output-logfile", L"logs/batch.log"}, {S("DSLG", "logs/batch.log")}},
      {"unregistered output format", {L"-output-convertformat", L"model.nosuchformat", L"-convert-only"},
       {U("FSMO", 0), U("FSFC", FCC("WAVF"))}},
      {"value that does not parse", {L"-levelnbr", L"many", L"-convert-only"}, {U("LEVM", 2), U("LEVN", 4)}},
      {"unknown arguments are ignored", {L"-no-such-option", L"file.obj", L"-convert-only"}, {B("CVOL", true)}},
  };
  for (const Case& c : cases) Check(c);
}

TEST(BatchCommandLine, LevelsStayInTheirRanges) {
  // Values beyond a limit are stored as the nearest limit and the line still counts as a batch:
  // 150 becomes 100, -20 becomes 0, and a level count is held between 1 and 100. Whether such a
  // percentage is also refused is a separate question, answered by GetCommandLineRefusal in the
  // next test.
  const std::vector<Case> cases = {
      {"percentage above 100", {L"-level2", L"150"}, {U("LEV2", 100), U("LEVN", 2)}},
      {"negative percentage", {L"-level1", L"-20"}, {U("LEV1", 0)}},
      {"too many levels", {L"-levelnbr", L"100000"}, {U("LEVN", 100)}},
      {"no level", {L"-levelnbr", L"0"}, {U("LEVN", 1)}},
  };
  for (const Case& c : cases) Check(c);
}

// A level percentage outside 0 to 100, or that is no whole number, is named
// as the value a batch must refuse; values in the range are not.
TEST(BatchCommandLine, LevelsOutsideTheirRangeAreNamedForRefusal) {
  // The message repeats the option as it was typed, so "-LEVEL3" keeps its capitals. Only the
  // first bad value is named: with 200 and then 300, the text speaks of 200. Both 0 and 100 are
  // accepted, and a level count of 1000 is no reason for refusal. An empty text means there is
  // nothing to refuse.
  const std::pair<std::vector<std::wstring>, const char*> cases[] = {
      {{L"-level1", L"1000"}, "-level1 1000: a level is a percentage from 0 to 100"},
      {{L"-LEVEL3", L"-5"}, "-LEVEL3 -5: a level is a percentage from 0 to 100"},
      {{L"-startlevel", L"101"}, "-startlevel 101: a level is a percentage from 0 to 100"},
      {{L"-level1", L"50", L"-level2", L"200", L"-level3", L"300"}, "-level2 200: a level is a percentage from 0 to 100"},
      {{L"-level1", L"100", L"-level2", L"0", L"-startlevel", L"99"}, ""},
      {{L"-levelnbr", L"1000", L"-level1", L"x"}, "-level1 x: a level is a percentage from 0 to 100"},
      {{L"-levelnbr", L"1000"}, ""},
  };
  for (const auto& [args, refusal] : cases) {
    CCustomData bag;
    // The refusal is read from the options object after the parse. Parse does not hand that object
    // back, so the steps are spelled out here.
    BatchTessorOptions options(bag, 11);
    Arguments a(args);
    options.InitFromCommandLine(a.argc(), a.argv());
    EXPECT_EQ(Narrow(options.GetCommandLineRefusal()), refusal);
  }
}

TEST(BatchCommandLine, AValueOptionConsumesTheNextArgument) {
  // "-noui" is read as the level count, which does not parse.
  const Parsed p = Parse({L"-levelnbr", L"-noui", L"-convert-only"}, 11);
  EXPECT_TRUE(p.answer);
  // Bit 4 is the one "-noui" sets when it is read as an option, so a clear bit shows that the word
  // was used up as a value.
  EXPECT_EQ(p.flags & 4u, 0u);
  // A successful "-levelnbr" would have put 1 here; 2 is the default.
  EXPECT_EQ(UIntOf(p.bag, FCC("LEVM")), 2u);
}

TEST(BatchCommandLine, AValueOptionAtTheEndEndsTheParse) {
  const Parsed p = Parse({L"-convert-only", L"-levelnbr"});
  EXPECT_TRUE(p.answer);
  EXPECT_EQ(UIntOf(p.bag, FCC("LEVM")), 2u);  // the default: MagicTessor
  // With no value to read, the option stores nothing, and a line that stores nothing is not a
  // batch.
  EXPECT_FALSE(Parse({L"-levelnbr"}).answer);
}

TEST(BatchCommandLine, WithoutBatchSettingsTheAnswerIsFalse) {
  // The saver below is a lambda without captures, so it can reach this string only because it is
  // static. A static also outlives one run of the test, hence the clear when the test is repeated.
  static std::string saved;
  saved.clear();
  // The saver is shared by the whole process. The call returns the one it replaces, which is put
  // back at the end so that later tests find it. With the replacement in place, "-conf-maya" only
  // fills the string.
  const BatchMayaPathSaver previous = SetBatchMayaPathSaver([](const CXTString<wchar_t>& folder) {
    saved = Narrow(folder);
  });
  // "-input-files" followed by "-noui" belongs here because the file list does not swallow an
  // argument that is an option, unlike "-levelnbr" in the test above. It is therefore left without
  // files and starts no batch.
  const std::vector<std::vector<std::wstring>> lines = {
      {}, {L"-noui"}, {L"-logwindow-preventclose"}, {L"-conf-maya", L"/opt/maya\\2023"}, {L"-input-files", L"-noui"}};
  for (const auto& line : lines) {
    const Parsed p = Parse(line, 11);
    EXPECT_FALSE(p.answer);
    EXPECT_FALSE(p.bag.HasData());
    // The flag word keeps its value, but for "-noui".
    EXPECT_EQ(p.flags & ~4u, 11u);
  }
  // The fourth line set this, with its backslash turned into a slash; the line after it has no
  // "-conf-maya" and leaves the string alone.
  EXPECT_EQ(saved, "/opt/maya/2023");
  // A relative path is the command's folder's.
  Parse({L"-conf-maya", L"bridge/Maya2Kelvane"}, 0);
  // The two parts are joined without a separator, so the current directory has to come with its
  // trailing slash.
  EXPECT_EQ(saved, Narrow(fileGetCurrentDirectory()) + "bridge/Maya2Kelvane");
  // Starting from 0, exactly bit 4 is set: "-noui" was read as an option, and 0x10 stays clear
  // because no batch began.
  EXPECT_EQ(Parse({L"-input-files", L"-noui"}, 0).flags, 4u);
  SetBatchMayaPathSaver(previous);
}

TEST(BatchCommandLine, ABatchLineTakesTheDefaultSet) {
  Parsed p = Parse({L"-input-dir", L"/data"}, 11);
  ASSERT_TRUE(p.answer);
  // A batch line adds bit 0x10 to the flags it was given: 11 becomes 27.
  EXPECT_EQ(p.flags, 11u | 0x10u);
  // Every default, with the given keys kept.
  CCustomData expected;
  expected.SetString(FCC("SRDI"), L"/data");
  expected.SetUInt(FCC("SRMD"), 2);
  const CCustomData defaults = BatchTessorOptions::GetCommandLineDefaults();
  // The given keys go in before the defaults are merged, so this bag is built up to the state the
  // parse must reach. On a mismatch the message dumps the parsed bag.
  expected.Copy(&defaults, 3);
  EXPECT_TRUE(p.bag.IsEqual(expected)) << Narrow(p.bag.DumpCustomData());
  // The comparison above takes its defaults from the program itself and would still hold if one of
  // them changed. The literal values from here on pin them down.
  EXPECT_EQ(UIntOf(p.bag, FCC("LEVN")), 4u);
  EXPECT_EQ(UIntOf(p.bag, FCC("DSMD")), 1u);
  EXPECT_EQ(UIntOf(p.bag, FCC("TLVC")), 128u);
  EXPECT_EQ(UIntOf(p.bag, FCC("FSFC")), FCC("WAVF"));
  EXPECT_EQ(StringOf(p.bag, FCC("DSND")), ".\\Results");
  EXPECT_FLOAT_EQ(FloatOf(p.bag, FCC("NRTH")), 10.0f);
  EXPECT_FALSE(BoolOf(p.bag, FCC("DSRE")));
  EXPECT_TRUE(BoolOf(p.bag, FCC("HDND")));
  // These keys have no default and must be missing altogether, so that code reading the bag can
  // tell "not given" from a stored 0 or empty text.
  for (const char* key : {"SRFI", "ALFI", "EXTE", "LEV1", "LEV5", "MAMD", "UVMD", "VCMD", "NRMD", "SYME", "DSPX",
                          "DSSX"}) {
    // FCC needs a char array of five, and the loop variable is only a pointer, so the four letters
    // are copied into one.
    const char k[5] = {key[0], key[1], key[2], key[3], 0};
    EXPECT_FALSE(p.bag.HasData(FCC(k))) << key;
  }
  // A line that starts the batch empties what the bag held before.
  BatchTessorOptions options(p.bag, 0);
  Arguments a({L"-logwindow-preventclose", L"-convert-only"});
  ASSERT_TRUE(options.InitFromCommandLine(a.argc(), a.argv()));
  // "-logwindow-preventclose" keeps bit 0x10 off, though this line does start a batch.
  EXPECT_EQ(options.GetFlags() & 0x10u, 0u);
  // StringOf also expects the key to exist, so the default set holds SRDI as an empty string and
  // does not merely leave it out.
  EXPECT_EQ(StringOf(p.bag, FCC("SRDI")), "");
  EXPECT_TRUE(BoolOf(p.bag, FCC("CVOL")));
}

TEST(BatchCommandLine, OutputNamePartsMayNotLeaveTheDestination) {
  // A prefix or suffix with a path separator is dropped whole, not trimmed, and the rest of the
  // line still runs. The colon in "a:b" is turned down as well; since that is the only option on
  // its line, no batch starts.
  const Parsed p = Parse({L"-ouput-nameprefix", L"..\\x", L"-ouput-namesuffix", L"/up", L"-convert-only"});
  ASSERT_TRUE(p.answer);
  EXPECT_FALSE(p.bag.HasData(FCC("DSPX")));
  EXPECT_FALSE(p.bag.HasData(FCC("DSSX")));
  EXPECT_FALSE(Parse({L"-ouput-nameprefix", L"a:b"}).answer);
}

TEST(BatchCommandLine, RegisteredOutputFormats) {
  // The format options look the extension up in the file registry, so the type has to be
  // registered before the parse. A full file name, a bare extension and one with a dot and
  // capitals all lead to the same type.
  RegisterTestType(L".tfsc", FCC("TFSC"), 0x4000 | FILE_PROP_READ | FILE_PROP_WRITE);
  for (const wchar_t* value : {L"out.tfsc", L"tfsc", L".TFSC"}) {
    const Parsed convert = Parse({L"-output-convertformat", value});
    ASSERT_TRUE(convert.answer);
    EXPECT_EQ(UIntOf(convert.bag, FCC("FSMO")), 1u);
    EXPECT_EQ(UIntOf(convert.bag, FCC("FSFC")), FCC("TFSC"));
  }
  const Parsed keep = Parse({L"-output-keepformat", L"tfsc"});
  ASSERT_TRUE(keep.answer);
  // Keeping the format stores the same type code as converting; only FSMO tells the two apart, 0
  // against 1.
  EXPECT_EQ(UIntOf(keep.bag, FCC("FSMO")), 0u);
  EXPECT_EQ(UIntOf(keep.bag, FCC("FSFC")), FCC("TFSC"));
  // The registry is shared by the process, so the type is taken out again. The same line then no
  // longer starts a batch, because its format is unknown.
  fileUnregisterFile(FCC("TFSC"), 3);
  EXPECT_FALSE(Parse({L"-output-keepformat", L"tfsc"}).answer);
}

TEST(BatchCommandLine, VersionWritesTheBannerWithoutLineEnd) {
  // Capturing has to begin before the parse, since the banner is written while the arguments are
  // read. The exact comparison below would fail on a trailing line end.
  testing::internal::CaptureStdout();
  const Parsed p = Parse({L"-VERSION"});
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_FALSE(p.answer);
  EXPECT_EQ(out, "Tessarin Command Line 13 (SDK 6300)\nCopyright (C) Kelvane. All rights reserved.");
}

// ---------------------------------------------------------------------------
// The bag helpers and the preference record

class BatchOptionsFiles : public ScratchProduct {};

TEST_F(BatchOptionsFiles, FilesToOptimizeKeepOnlyExistingFiles) {
  WriteBytes(Path("a.obj"), "a");
  WriteBytes(Path("b.obj"), "b");
  CCustomData bag;
  BatchTessorOptions options(bag, 0);
  EXPECT_EQ(Narrow(options.GetCurrentFolder()), "");
  options.SetCurrentFolder(Wide(m_root));
  EXPECT_EQ(Narrow(options.GetCurrentFolder()), m_root);

  options.SetFileToOptimize(Wide(Path("a.obj")));
  EXPECT_EQ(StringsOf(bag, FCC("SRFI")), std::vector<std::string>{Path("a.obj")});
  // Naming a missing file also removes the earlier entry, so the bag does not go on pointing at
  // a.obj.
  options.SetFileToOptimize(Wide(Path("missing.obj")));
  EXPECT_FALSE(bag.HasData(FCC("SRFI")));

  CXStringArrayW files;
  for (const char* name : {"b.obj", "missing.obj", "a.obj"}) files.Add(Wide(Path(name)));
  // The second argument picks the key: true fills ALFI and false fills SRFI. The order given is
  // kept and missing files are skipped, so b.obj still comes before a.obj.
  options.SetFilesToOptimize(files, true);
  EXPECT_EQ(StringsOf(bag, FCC("ALFI")), (std::vector<std::string>{Path("b.obj"), Path("a.obj")}));
  EXPECT_FALSE(bag.HasData(FCC("SRFI")));
  options.SetFilesToOptimize(files, false);
  EXPECT_EQ(StringsOf(bag, FCC("SRFI")).size(), 2u);
  CXStringArrayW none;
  none.Add(Wide(Path("missing.obj")));
  // When none of the files exists, the key is removed instead of being stored as an empty list.
  options.SetFilesToOptimize(none, true);
  EXPECT_FALSE(bag.HasData(FCC("ALFI")));
}

TEST_F(BatchOptionsFiles, DefaultPreferencesFileIsInTheCommonPreferences) {
  CCustomData bag;
  const BatchTessorOptions options(bag, 0);
  EXPECT_EQ(Narrow(options.GetPreferencesFilePath()), Narrow(GetCommonPreferencesPath(false)) + "batch.prefs");
  // A copy has its own preferences path but shares the bag: GetSettingsData still returns the
  // address of the original one. The bag belongs to the caller and has to outlive both objects.
  BatchTessorOptions copy(options);
  copy.SetPreferencesFilePath(Wide(Path("other.prefs")));
  EXPECT_EQ(Narrow(copy.GetPreferencesFilePath()), Path("other.prefs"));
  EXPECT_EQ(copy.GetSettingsData(), &bag);
}

// Little-endian fields of the record file.
std::string U32(uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }
// Two bytes for each unit whatever the size of wchar_t on the host, so "a" becomes 61 00.
std::string Utf16(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) out += std::string{char(c & 0xFF), char(c >> 8)};
  return out;
}

TEST_F(BatchOptionsFiles, BatchRecordRoundTripsByteForByte) {
  // One record ('TSNC', 'BATC'): a bag of 'SRDI' "D:\x", 'LEVM' 1,
  // 'KPUV' true, 'NRTH' 10.0, 'SRFI' ["a", "bc"].
  const std::string srdi = U32(FCC("SRDI")) + U32(10) + "CINU" + Utf16(u"D:\\x") + Utf16(std::u16string(1, 0));
  const std::string levm = U32(FCC("LEVM")) + U32(4) + "TNIU" + U32(1);
  const std::string kpuv = U32(FCC("KPUV")) + U32(4) + "LOOB" + U32(1);
  // 10.0 as a float is 0x41200000, stored lowest byte first. The explicit length is needed because
  // the literal starts with null bytes, where a plain conversion to string would stop.
  const std::string nrth = U32(FCC("NRTH")) + U32(4) + "AOLF" + std::string("\x00\x00\x20\x41", 4);
  // The strings follow one another, each with its own null: (1 + 1 + 2 + 1) units of two bytes
  // make 10.
  const std::string srfi = U32(FCC("SRFI")) + U32(10) + "RTSU" + Utf16(u"a") + std::string(2, 0) + Utf16(u"bc") +
                           std::string(2, 0);
  const std::string records = srdi + levm + kpuv + nrth + srfi;
  // Five fields of four bytes, 20 in all. The second is the number of entries and the third the
  // sum of their data lengths, here 32, without the 12 bytes that precede the data of each entry.
  const std::string header = std::string("\x01\x00\x00\x00", 4) + U32(5) + U32(10 + 4 + 4 + 4 + 10) + U32(0) + U32(0);
  // The size in front of the header counts the header too: 5 * 12 + 32 = 92 bytes of entries and
  // 20 of header give 112.
  const std::string fixture =
      U32(1) + "CNST" + "CTAB" + "5SUC" + U32(uint32_t(records.size() + 20)) + header + records;

  // The same five values, set in the order in which the fixture lists them, because the saved file
  // is compared byte for byte.
  CCustomData bag;
  bag.SetString(FCC("SRDI"), L"D:\\x");
  bag.SetUInt(FCC("LEVM"), 1);
  bag.SetBool(FCC("KPUV"), true);
  bag.SetFloat(FCC("NRTH"), 10.0f);
  CXStringArrayW files;
  files.Add(L"a");
  files.Add(L"bc");
  bag.SetStringArray(FCC("SRFI"), files);
  BatchTessorOptions options(bag, 0);
  options.SetPreferencesFilePath(Wide(Path("batch.prefs")));
  ASSERT_TRUE(options.PrefsSaveBatchOptions());
  EXPECT_EQ(ReadBytes(Path("batch.prefs")), fixture);

  // The hand-written file reads back into the same bag and writes back
  // identical.
  WriteBytes(Path("fixture.prefs"), fixture);
  CCustomData loaded;
  loaded.SetUInt(FCC("LEV1"), 7);  // replaced by the record
  BatchTessorOptions reader(loaded, 0);
  reader.SetPreferencesFilePath(Wide(Path("fixture.prefs")));
  ASSERT_TRUE(reader.PrefsLoadBatchOptions());
  EXPECT_TRUE(loaded.IsEqual(bag));
  ASSERT_TRUE(reader.PrefsSaveBatchOptions());
  EXPECT_EQ(ReadBytes(Path("fixture.prefs")), fixture);
}

TEST_F(BatchOptionsFiles, LogFileOpensTheProcessLogAtOnce) {
  // "-logfile" takes effect during the parse, although it is no batch setting and the answer stays
  // false.
  const Parsed p = Parse({L"-logfile", std::wstring(Wide(Path("run.log")))});
  EXPECT_FALSE(p.answer);
  EXPECT_TRUE(IsLogFileEnabled());
  EXPECT_TRUE(std::filesystem::exists(Path("run.log")));
  // The log belongs to the process, so it is closed here; otherwise later tests would go on
  // writing to it.
  CloseLogFile();
}

TEST_F(BatchOptionsFiles, MissingRecordLeavesNothingLoaded) {
  CCustomData bag;
  BatchTessorOptions options(bag, 0);
  options.SetPreferencesFilePath(Wide(Path("none.prefs")));
  EXPECT_FALSE(options.PrefsLoadBatchOptions());
  EXPECT_FALSE(bag.HasData());
}

}  // namespace

// "-conf-maya" stores the bridge's path in the 3D preferences and saves
// them, where the Maya parser finds it.
TEST(BatchCommandLine, ConfMayaStoresTheBridgePathInThe3DPreferences) {
  // The process id in the name keeps test runs that go on at the same time out of each other's
  // folders.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("conf_maya_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir / "prefs");
  SetUserPreferencesPath(CXTString<wchar_t>((dir / "prefs/").c_str()));
  const std::filesystem::path program = dir / "Maya2Kelvane";
  // The stream is a temporary, so the file is written and closed by the end of this statement,
  // before its permissions are changed.
  std::ofstream(program) << "#!/bin/sh\n";
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  // With no saver installed, the option takes its built-in route into the 3D preferences, which is
  // the one under test here.
  const BatchMayaPathSaver previous = SetBatchMayaPathSaver(nullptr);
  const std::wstring value = program.wstring();
  EXPECT_FALSE(Parse({L"-conf-maya", value}).answer);
  SetBatchMayaPathSaver(previous);

  bool found = false;
  // This asks the shared preferences object in memory; the record read below shows that the path
  // was also written to disk.
  EXPECT_EQ(Narrow(C3DPreferences::Get3DPreferences()->GetMayaPath(found, true)), program.string());
  EXPECT_TRUE(found);
  CCustomData record;
  ASSERT_TRUE(record.LoadFromPrefs(CXTString<wchar_t>((dir / "prefs/3dprefs.prefs").c_str()), FCC("3DVW"),
                                   FCC("PREF")));
  CXTString<wchar_t> stored;
  EXPECT_TRUE(record.GetString(FCC("MAYP"), stored));
  EXPECT_EQ(Narrow(stored), program.string());
  // The preferences object outlives this test, so the path is emptied before the folder it points
  // into is deleted.
  C3DPreferences::Get3DPreferences()->SetMayaPath(CXTString<wchar_t>(), true, true);
  std::filesystem::remove_all(dir);
}
