/*
 * Turns the command line into keys of a settings bag, and gives access to the source folder, the
 * file lists and the stored preferences in that bag. InitFromCommandLine empties the bag, then
 * matches each argument against a few special options, the switch table and the table of options
 * with a value, whose handlers write the keys. A value is first judged by ValueRefusal; a refusal
 * is recorded in m_refusal but does not stop the handler or the parse. Several options share a
 * key, so their order on the command line matters. The defaults are copied in after the parse.
 */
#include "tessarincore/frontend/batch_options.h"

#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cwchar>
#include <cwctype>

#include "3dqorl/viewer3d/preferences_3d.h"
#include "qorltools/files/file_name_spec.h"
#include "qorltools/files/file_registry.h"
#include "qorltools/files/file_system.h"
#include "qorltools/files/file_system_ops.h"
#include "qorltools/runtime/fourcc.h"
#include "qorltools/services/app_paths.h"
#include "qorltools/services/log_file.h"
#include "tessarincore/frontend/tessarin_resources.h"

namespace {

// Loading and saving both pass this pair with the same file path, so the two keys must stay the
// same for stored settings to be found again.
constexpr unsigned int kPrefsKey1 = FCC("TSNC");
constexpr unsigned int kPrefsKey2 = FCC("BATC");
constexpr const wchar_t* kPrefsFileName = L"batch.prefs";
constexpr const wchar_t* kBannerName = L"Tessarin Command Line 13";
constexpr int kBannerNumber = 6300;
// The longest output format name "-output-convertformat" reads.
constexpr int kMaxFormatChars = 259;
// Name parts refused on the command line: any of * ? " < > | : / \ (an
// empty part is allowed), checked silently.
constexpr unsigned int kNamePartCheck = VALIDNAME_CHECK_ALL | VALIDNAME_ALLOW_EMPTY | VALIDNAME_SILENT;

// The bridge path goes to the 3D preferences, saved at once.
BatchMayaPathSaver g_mayaPathSaver = &Store3DPreferencesMayaPath;

// Path values take the host's separator.
CXTString<wchar_t> HostSeparators(const wchar_t* value) {
  // Every backslash is replaced, so "in\a.obj" becomes "in/a.obj". "-input-files" runs its whole
  // list through here before splitting it.
  CXTString<wchar_t> path(value);
  path.Replace(L'\\', L'/');
  return path;
}

// Reads only the leading number and ignores what follows: "50abc" gives 50. When no number is
// found, n keeps its old value and the answer is false, so callers must test the answer before
// using n. Refusing the trailing text is the work of IsWholeInteger.
bool ReadInt(const wchar_t* value, int& n) { return std::swscanf(value, L"%d", &n) == 1; }
bool ReadReal(const wchar_t* value, float& f) { return std::swscanf(value, L"%f", &f) == 1; }

// Whether the whole value is what its reader takes: a whole number of the
// int range, or a finite real (with blanks around it). "50abc", "1e9" as a
// whole number, "nan" and "" are not.
bool IsWholeInteger(const wchar_t* value) {
  // wcstoll skips leading blanks itself and leaves end at the first character it did not take.
  // With "1e9" it stops at the "e", so the last test fails.
  wchar_t* end = nullptr;
  // The conversion sets errno on overflow but does not clear it on success, so an old ERANGE would
  // refuse a good number.
  errno = 0;
  const long long n = std::wcstoll(value, &end, 10);
  // An untouched end means that no digit was found. 3000000000 fits a long long and passes the
  // errno test, so the int limits are needed to refuse it.
  if (end == value || errno == ERANGE || n < INT_MIN || n > INT_MAX) return false;
  while (std::iswspace(*end)) ++end;
  return *end == 0;
}

bool IsFiniteReal(const wchar_t* value) {
  wchar_t* end = nullptr;
  errno = 0;
  const double x = std::wcstod(value, &end);
  // wcstod takes "nan" and "inf" as numbers, hence the isfinite test. The value is later read into
  // a float, so 1e39, a valid double, is refused for exceeding FLT_MAX.
  if (end == value || errno == ERANGE || !std::isfinite(x) || std::fabs(x) > FLT_MAX) return false;
  while (std::iswspace(*end)) ++end;
  return *end == 0;
}

// The signed test comes first: cast to unsigned, -5 would be a huge number and end at high instead
// of low. low must itself fit an int.
unsigned int Clamp(int n, unsigned int low, unsigned int high) {
  if (n < static_cast<int>(low)) return low;
  return static_cast<unsigned int>(n) > high ? high : static_cast<unsigned int>(n);
}

// The registered class of a file name or an extension given alone ("obj",
// ".obj"); 0 when no type is registered for it.
unsigned int FormatClass(const wchar_t* value) {
  while (std::iswspace(*value)) ++value;
  CXTString<wchar_t> name;
  // Reading stops at the first blank or at the length limit, so "obj file" is looked up as "obj".
  for (int n = 0; value[n] != 0 && !std::iswspace(value[n]) && n < kMaxFormatChars; ++n) name += value[n];
  if (name.IsEmpty()) return 0;
  const unsigned int classId = fileGetClass(name);
  // A dot after the first character means a file name with its own extension, so a 0 for it is
  // final. "obj" (no dot) and ".obj" (dot at 0) go on to the second lookup, both as "x.obj".
  if (classId != 0 || name.Find(L'.') > 0) return classId;
  return fileGetClass(CXTString<wchar_t>(L"x") + (name[0] == L'.' ? L"" : L".") + name);
}

// Options without a value: up to two keys with their values.
struct SwitchOption {
  // isBool chooses whether value is stored with SetBool or SetUInt. It must agree with the type
  // GetCommandLineDefaults uses for the same key.
  const wchar_t* name;
  unsigned int key;
  bool isBool;
  unsigned int value;
  unsigned int key2;  // 0: none (always an unsigned value)
  unsigned int value2;
};

// Rows that share a key exclude one another and the last one on the command line wins:
// "-border-preserve -border-exclude" leaves MODE at 2. Borders count from 0 but corners from 1,
// since CRMD 0 is the default when no corner option is given. The PGRT, COMP, FLIP and HDND rows
// store false because their defaults are true.
const SwitchOption kSwitches[] = {
    {L"-output-logfile-preventoverwrite", FCC("LGRN"), true, 1, 0, 0},
    {L"-input-recursedir", FCC("SRSD"), true, 1, 0, 0},
    {L"-output-recreatedir", FCC("DSRD"), true, 1, 0, 0},
    {L"-ouput-samedir", FCC("DSMD"), false, 0, 0, 0},
    {L"-output-preventoverwrite", FCC("DSRE"), true, 1, 0, 0},
    {L"-output-updatemode", FCC("UPDM"), true, 1, 0, 0},
    {L"-border-preserve", FCC("MODE"), false, 0, 0, 0},
    {L"-border-protect", FCC("MODE"), false, 1, 0, 0},
    {L"-border-exclude", FCC("MODE"), false, 2, 0, 0},
    {L"-corner-preserve", FCC("CRMD"), false, 1, 0, 0},
    {L"-corner-protect", FCC("CRMD"), false, 2, 0, 0},
    {L"-corner-exclude", FCC("CRMD"), false, 3, 0, 0},
    {L"-matboundary-preserve", FCC("KPMA"), true, 1, FCC("MAMD"), 0},
    {L"-matboundary-protect", FCC("KPMA"), true, 1, FCC("MAMD"), 1},
    {L"-matboundary-exclude", FCC("KPMA"), true, 1, FCC("MAMD"), 2},
    {L"-uv-preserve", FCC("KPUV"), true, 1, FCC("UVMD"), 0},
    {L"-uv-protect", FCC("KPUV"), true, 1, FCC("UVMD"), 1},
    {L"-uv-exclude", FCC("KPUV"), true, 1, FCC("UVMD"), 2},
    {L"-vc-preserve", FCC("KPVC"), true, 1, FCC("VCMD"), 0},
    {L"-vc-protect", FCC("KPVC"), true, 1, FCC("VCMD"), 1},
    {L"-vc-exclude", FCC("KPVC"), true, 1, FCC("VCMD"), 2},
    {L"-normal-preserve", FCC("KPNR"), true, 1, FCC("NRMD"), 0},
    {L"-normal-protect", FCC("KPNR"), true, 1, FCC("NRMD"), 1},
    {L"-normal-exclude", FCC("KPNR"), true, 1, FCC("NRMD"), 2},
    {L"-option-noprogressive", FCC("PGRT"), true, 0, 0, 0},
    {L"-option-nocompacity", FCC("COMP"), true, 0, 0, 0},
    {L"-option-noflip", FCC("FLIP"), true, 0, 0, 0},
    {L"-option-excludehidden", FCC("HDND"), true, 0, 0, 0},
    {L"-option-lockposition", FCC("LKPT"), true, 1, 0, 0},
    {L"-option-limitratio", FCC("LMRT"), true, 1, 0, 0},
    {L"-mergepoints", FCC("MRGP"), true, 1, 0, 0},
    {L"-mergefaces", FCC("MRGF"), true, 1, 0, 0},
    {L"-convert-only", FCC("CVOL"), true, 1, 0, 0},
    {L"-symmetry-xy", FCC("SYME"), false, 1, 0, 0},
    {L"-symmetry-yz", FCC("SYME"), false, 2, 0, 0},
    {L"-symmetry-xz", FCC("SYME"), false, 3, 0, 0},
};

// Options with a value: the handler reads the value (the next argument) and
// stores what it holds.
using ValueHandler = void (*)(CCustomData& bag, const wchar_t* value, unsigned int key);

void StorePath(CCustomData& bag, const wchar_t* value, unsigned int key) { bag.SetString(key, HostSeparators(value)); }

// A value that does not start with a number leaves the key as it was.
void StoreUInt(CCustomData& bag, const wchar_t* value, unsigned int key) {
  int n;
  if (ReadInt(value, n)) bag.SetUInt(key, static_cast<unsigned int>(n));
}

void StoreReal(CCustomData& bag, const wchar_t* value, unsigned int key) {
  float f;
  if (ReadReal(value, f)) bag.SetFloat(key, f);
}

// A prefix or suffix of output names: a part holding a separator or another
// character a file name cannot hold would move or break the output files,
// so it is refused with a line in the log.
void StoreNamePart(CCustomData& bag, const wchar_t* value, unsigned int key) {
  // This refusal goes to the log only and not to m_refusal, as the option's kind is kText, which
  // ValueRefusal accepts. The key is left alone, so a valid part given earlier on the same command
  // line stays in use.
  if (!fileIsValidFileName(CXTString<wchar_t>(value), kNamePartCheck)) {
    WriteToLogFile(L"Output name part \"%s\" ignored: it holds a character a file name cannot hold.\n", value);
    return;
  }
  bag.SetString(key, CXTString<wchar_t>(value));
}

// SRMD 2 selects the folder as the source, where StoreInputFiles sets 0 for a list. Both write
// SRDI, so the later option decides; a list already in SRFI is not removed.
void StoreInputDir(CCustomData& bag, const wchar_t* value, unsigned int) {
  bag.SetString(FCC("SRDI"), HostSeparators(value));
  bag.SetUInt(FCC("SRMD"), 2);
}

// DSMD tells how DSND is to be taken: 1 here for a sub-folder, 2 in StoreOutputDir for an output
// folder. Both must be set together, since the two options share DSND and the later one replaces
// the earlier.
void StoreSubDir(CCustomData& bag, const wchar_t* value, unsigned int) {
  bag.SetUInt(FCC("DSMD"), 1);
  bag.SetString(FCC("DSND"), HostSeparators(value));
}

void StoreOutputDir(CCustomData& bag, const wchar_t* value, unsigned int) {
  bag.SetUInt(FCC("DSMD"), 2);
  bag.SetString(FCC("DSND"), HostSeparators(value));
}

// mode comes from the key column of the table: 1 to convert, 0 to keep the format. An unregistered
// name changes neither key. A registered type that cannot be written is still stored; ValueRefusal
// has recorded its refusal by then.
void StoreFormat(CCustomData& bag, const wchar_t* value, unsigned int mode) {
  const unsigned int classId = FormatClass(value);
  if (classId == 0) return;
  bag.SetUInt(FCC("FSMO"), mode);
  bag.SetUInt(FCC("FSFC"), classId);
}

void StoreLevelCount(CCustomData& bag, const wchar_t* value, unsigned int) {
  int n;
  if (!ReadInt(value, n)) return;
  // LEVM picks the kind of reduction: 0 for the fixed levels, 1 for evenly spaced ones, 2 for
  // similarity. Each level option sets it, so the last one given decides: "-level1 50 -levelnbr 3"
  // ends with LEVM 1 and LEVN 3.
  bag.SetUInt(FCC("LEVM"), 1);
  // A count of 0 or less is a whole number and so is not refused; it is raised to 1 here.
  bag.SetUInt(FCC("LEVN"), Clamp(n, 1, kBatchMaxLevelCount));
}

void StoreStartLevel(CCustomData& bag, const wchar_t* value, unsigned int) {
  int n;
  if (!ReadInt(value, n)) return;
  bag.SetUInt(FCC("LEVM"), 1);
  // Stored without a clamp: the range from 0 to the highest percentage is checked by ValueRefusal,
  // through the kPercent kind of this option.
  bag.SetUInt(FCC("LEVS"), static_cast<unsigned int>(n));
}

// key is the level's number, 1 to 5.
void StoreFixedLevel(CCustomData& bag, const wchar_t* value, unsigned int level) {
  int n;
  if (!ReadInt(value, n)) return;
  static constexpr unsigned int kLevelKeys[] = {FCC("LEV1"), FCC("LEV2"), FCC("LEV3"), FCC("LEV4"), FCC("LEV5")};
  bag.SetUInt(FCC("LEVM"), 0);
  // level indexes the array, so a table row must not pass a number outside 1 to 5. A percentage of
  // 120 is stored as kBatchMaxLevelPercent, its refusal being recorded already.
  bag.SetUInt(kLevelKeys[level - 1], Clamp(n, 0, kBatchMaxLevelPercent));
  // The count follows the option read last: "-level1 50 -level2 75 -level3 90" leaves LEVN at 3.
  bag.SetUInt(FCC("LEVN"), level);
}

void StoreSimilarity(CCustomData& bag, const wchar_t* value, unsigned int) {
  int n;
  if (!ReadInt(value, n)) return;
  const unsigned int preset = static_cast<unsigned int>(n);
  bag.SetUInt(FCC("LEVM"), 2);
  // The cast makes a negative number very large, so -1 ends at 3 just as 7 does.
  bag.SetUInt(FCC("MTSM"), preset > 3 ? 3 : preset);
}

void StoreSpeed(CCustomData& bag, const wchar_t* value, unsigned int) {
  int n;
  if (!ReadInt(value, n)) return;
  const unsigned int speed = static_cast<unsigned int>(n);
  // Capped at 2 in the same way as the similarity preset. LEVM is not touched, so this option
  // alone does not select the similarity search.
  bag.SetUInt(FCC("MTFS"), speed > 2 ? 2 : speed);
}

// Takes effect during the parse and stores nothing in the bag. A command line holding only this
// option therefore makes InitFromCommandLine answer false, and a name part refused before this
// option is logged before this log file is set.
void OpenProcessLog(CCustomData&, const wchar_t* value, unsigned int) {
  SetLogFile(HostSeparators(value), LOGFILE_APPEND, 0);
}

// The bridge is started by absolute path only: a relative one is taken from
// the folder the command runs in.
void SaveMayaPath(CCustomData&, const wchar_t* value, unsigned int) {
  CXTString<wchar_t> path = HostSeparators(value);
  // The separators are converted first, so a path that began with a backslash also counts as
  // absolute. An empty value skips this step and reaches the saver empty.
  if (!path.IsEmpty() && path[0] != L'/') path = fileGetCurrentDirectory() + path;
  g_mayaPathSaver(path);
}

// What an option's value must be for the batch to run with it.
enum class ValueKind { kText, kInteger, kPercent, kReal, kFormat };

// What key means depends on the handler: a bag key for StorePath, StoreUInt, StoreReal and
// StoreNamePart, the format mode for StoreFormat, the level number for StoreFixedLevel. It is 0
// where the handler ignores it.
struct ValueOption {
  const wchar_t* name;
  ValueHandler handler;
  unsigned int key;
  ValueKind kind;
};

// The kind has to suit the handler's reader: kInteger or kPercent with ReadInt, kReal with
// ReadReal. The handlers take "50abc" as 50, and only the kind gets it refused. A name must not
// repeat one of kSwitches, which is searched first.
const ValueOption kValueOptions[] = {
    {L"-logfile", &OpenProcessLog, 0, ValueKind::kText},
    {L"-conf-maya", &SaveMayaPath, 0, ValueKind::kText},
    {L"-input-dir", &StoreInputDir, 0, ValueKind::kText},
    {L"-ouput-numberingmode", &StoreUInt, FCC("NAME"), ValueKind::kInteger},
    {L"-ouput-namesuffix", &StoreNamePart, FCC("DSSX"), ValueKind::kText},
    {L"-ouput-nameprefix", &StoreNamePart, FCC("DSPX"), ValueKind::kText},
    {L"-ouput-subdir", &StoreSubDir, 0, ValueKind::kText},
    {L"-output-dir", &StoreOutputDir, 0, ValueKind::kText},
    {L"-output-convertformat", &StoreFormat, 1, ValueKind::kFormat},
    {L"-output-keepformat", &StoreFormat, 0, ValueKind::kFormat},
    {L"-output-logfile", &StorePath, FCC("DSLG"), ValueKind::kText},
    {L"-levelnbr", &StoreLevelCount, 0, ValueKind::kInteger},
    {L"-startlevel", &StoreStartLevel, 0, ValueKind::kPercent},
    {L"-level1", &StoreFixedLevel, 1, ValueKind::kPercent},
    {L"-level2", &StoreFixedLevel, 2, ValueKind::kPercent},
    {L"-level3", &StoreFixedLevel, 3, ValueKind::kPercent},
    {L"-level4", &StoreFixedLevel, 4, ValueKind::kPercent},
    {L"-level5", &StoreFixedLevel, 5, ValueKind::kPercent},
    {L"-magic-similarity", &StoreSimilarity, 0, ValueKind::kInteger},
    {L"-magic-fast", &StoreSpeed, 0, ValueKind::kInteger},
    {L"-uv-tolerance", &StoreReal, FCC("TLUV"), ValueKind::kReal},
    {L"-vc-tolerance", &StoreUInt, FCC("TLVC"), ValueKind::kInteger},
    {L"-normal-tolerance", &StoreReal, FCC("NRTH"), ValueKind::kReal},
    {L"-symmetry-tolerance", &StoreUInt, FCC("SYTL"), ValueKind::kInteger},
    {L"-mergepoints-threshold", &StoreReal, FCC("MRPT"), ValueKind::kReal},
    {L"-mergefaces-threshold", &StoreReal, FCC("MRFT"), ValueKind::kReal},
};

// "-input-files": the non-empty items of a ";" list; the folder of the
// first is the source folder.
void StoreInputFiles(CCustomData& bag, const wchar_t* value) {
  const CXTString<wchar_t> list = HostSeparators(value);
  CXStringArrayW files;
  // Tokenize moves pos on and makes it negative when the list is used up. Empty items are dropped,
  // so "a.obj;;b.obj" gives two files.
  for (int pos = 0; pos >= 0;) {
    const CXTString<wchar_t> item = list.Tokenize(L";", pos);
    if (!item.IsEmpty()) files.Add(item);
  }
  bag.SetStringArray(FCC("SRFI"), files);
  // Only the first file counts: "in/a.obj;other/b.obj" makes the folder of in/a.obj the source
  // folder. An empty list leaves SRDI as it was.
  if (files.GetSize() > 0) bag.SetString(FCC("SRDI"), fileStripName(files[0]));
  // Set even for an empty list, so the mode alone does not prove that there are files;
  // InitFromCommandLine checks the list itself.
  bag.SetUInt(FCC("SRMD"), 0);
}

// Whether a value may be written to as a scene file type: a 3D type the
// registry can write.
bool IsWritableSceneFormat(const wchar_t* value) {
  const unsigned int classId = FormatClass(value);
  // Class 0 stands for an unregistered type and is ruled out before the registry is asked for its
  // kind and properties.
  return classId != 0 && (fileGetKindOf(classId) & FILE_KIND_3D) != 0 &&
         (fileGetProperties(classId) & FILE_PROP_WRITE) != 0;
}

// Why a batch refuses an option's value, or "" when it takes it. A level is
// a percentage from 0 to 100, never another level; a number is the whole
// value; a format is one a scene can be written in.
CXTString<wchar_t> ValueRefusal(const ValueOption& option, const wchar_t* value) {
  switch (option.kind) {
    case ValueKind::kPercent: {
      int percent = 0;
      // IsWholeInteger runs first, so ReadInt only meets a complete number within the int range.
      // "50" passes, while "50abc", "-1" and "150" get the text below.
      if (IsWholeInteger(value) && ReadInt(value, percent) && percent >= 0 &&
          static_cast<unsigned int>(percent) <= kBatchMaxLevelPercent)
        return CXTString<wchar_t>();
      CXTString<wchar_t> text;
      text.Format(L"a level is a percentage from 0 to %u", kBatchMaxLevelPercent);
      return text;
    }
    case ValueKind::kInteger:
      return IsWholeInteger(value) ? CXTString<wchar_t>() : CXTString<wchar_t>(L"the value is not a whole number");
    case ValueKind::kReal:
      return IsFiniteReal(value) ? CXTString<wchar_t>() : CXTString<wchar_t>(L"the value is not a number");
    case ValueKind::kFormat:
      return IsWritableSceneFormat(value) ? CXTString<wchar_t>()
                                          : CXTString<wchar_t>(L"no scene file type of this name can be written");
    // Text is accepted as it is, even when empty. Any check on it belongs to the handler, as in
    // StoreNamePart.
    case ValueKind::kText:
      break;
  }
  return CXTString<wchar_t>();
}

// An option's value as a refusal shows it: "" for an empty one.
CXTString<wchar_t> Shown(const wchar_t* value) {
  // value must not be null. The quotes keep an empty value visible in a message such as: -level1
  // "": a level is a percentage from 0 to 100.
  return value[0] != 0 ? CXTString<wchar_t>(value) : CXTString<wchar_t>(L"\"\"");
}

// The command-line batch's options as the program lists them: name,
// argument, what it does.
struct HelpLine {
  // argument is an empty string, not null, for an option without a value, because
  // GetCommandLineHelp reads its first character.
  const wchar_t* name;
  const wchar_t* argument;
  const wchar_t* text;
};

// This list is only printed and takes no part in parsing; one row can stand for several options,
// like the five levels. An option added to the parse tables needs its own row here to appear in
// the help.
const HelpLine kHelp[] = {
    {L"-input-files", L"F1;F2...", L"reduce these scene files"},
    {L"-input-dir", L"DIR", L"reduce every scene file of the folder"},
    {L"-input-recursedir", L"", L"and of its sub-folders"},
    {L"-output-dir", L"DIR", L"write the results into the folder (relative: to the source folder)"},
    {L"-ouput-subdir", L"DIR", L"write the results into a sub-folder of each source folder"},
    {L"-ouput-samedir", L"", L"write the results beside their sources"},
    {L"-output-recreatedir", L"", L"recreate the source folder tree under the output folder"},
    {L"-output-preventoverwrite", L"", L"never replace a file: take a free name"},
    {L"-output-updatemode", L"", L"update the source file when the output has its format"},
    {L"-output-convertformat", L"EXT", L"write every result in this format (.3dif, .mr, .obj...)"},
    {L"-output-keepformat", L"EXT", L"keep each source's format, or this one when it cannot be written"},
    {L"-ouput-nameprefix", L"TEXT", L"put TEXT before the output names"},
    {L"-ouput-namesuffix", L"TEXT", L"put TEXT after the source name in the output names"},
    {L"-ouput-numberingmode", L"N", L"number outputs by level index (0) or by percentage (1)"},
    {L"-output-logfile", L"FILE", L"write the batch log (relative: to the output folder)"},
    {L"-output-logfile-preventoverwrite", L"", L"never replace a log file: take a free name"},
    {L"-level1 ... -level5", L"PERCENT", L"reduce by PERCENT (0 to 100) at up to five levels"},
    {L"-levelnbr", L"N", L"reduce at N evenly spaced levels"},
    {L"-startlevel", L"PERCENT", L"the first of the evenly spaced levels (0 to 100)"},
    {L"-magic-similarity", L"N", L"find the reduction by similarity: 0 lightest to 3 closest"},
    {L"-magic-fast", L"N", L"speed of that search: 0 fast, 1 normal, 2 accurate"},
    {L"-convert-only", L"", L"write each file once as read, without reducing it"},
    {L"-border-preserve|protect|exclude", L"", L"how borders are kept (default: protect)"},
    {L"-corner-preserve|protect|exclude", L"", L"how corners are kept"},
    {L"-matboundary-preserve|protect|exclude", L"", L"keep material boundaries"},
    {L"-uv-preserve|protect|exclude", L"", L"keep texture coordinates"},
    {L"-vc-preserve|protect|exclude", L"", L"keep vertex colours"},
    {L"-normal-preserve|protect|exclude", L"", L"keep normals"},
    {L"-uv-tolerance", L"REAL", L"texture-coordinate tolerance"},
    {L"-vc-tolerance", L"N", L"vertex-colour tolerance"},
    {L"-normal-tolerance", L"DEGREES", L"normal threshold"},
    {L"-symmetry-xy|yz|xz", L"", L"keep the symmetry about this plane"},
    {L"-symmetry-tolerance", L"N", L"symmetry tolerance in hundredths"},
    {L"-mergepoints", L"", L"merge confused points first"},
    {L"-mergepoints-threshold", L"PERCENT", L"distance under which points merge"},
    {L"-mergefaces", L"", L"merge coplanar faces first"},
    {L"-mergefaces-threshold", L"DEGREES", L"angle under which faces are coplanar"},
    {L"-option-noprogressive", L"", L"the same ratio for every object"},
    {L"-option-nocompacity", L"", L"do not favour compact faces"},
    {L"-option-noflip", L"", L"allow flipped normals"},
    {L"-option-excludehidden", L"", L"leave hidden nodes unreduced"},
    {L"-option-lockposition", L"", L"keep point positions"},
    {L"-option-limitratio", L"", L"limit the ratio"},
    {L"-noui", L"", L"no progress window"},
    {L"-logwindow-preventclose", L"", L"keep the progress window open at the end"},
    {L"-logfile", L"FILE", L"append the program's log to FILE"},
    {L"-conf-maya", L"PATH", L"store the Maya bridge's path"},
    {L"-version", L"", L"print the program's name and version"},
};

// Compares the whole argument without regard to case: "-LEVEL1" matches "-level1", but
// "-level1=50" does not and is skipped as unknown.
bool Is(const wchar_t* argument, const wchar_t* name) { return CXTString<wchar_t>(argument).CompareNoCase(name) == 0; }

}  // namespace

// The bag is kept by address and not copied, so it must outlive this object, and changes made
// through either side are seen by the other.
BatchTessorOptions::BatchTessorOptions(CCustomData& settings, unsigned int flags)
    : m_flags(flags), m_settings(&settings) {}

CXTString<wchar_t> BatchTessorOptions::GetCurrentFolder() const {
  CXTString<wchar_t> folder;
  if (m_settings != nullptr) m_settings->GetString(FCC("SRDI"), folder);
  return folder;
}

// Writes the key that "-input-dir" and "-input-files" also set, but leaves the source mode SRMD
// unchanged.
void BatchTessorOptions::SetCurrentFolder(const CXTString<wchar_t>& folder) {
  if (m_settings != nullptr) m_settings->SetString(FCC("SRDI"), folder);
}

// An empty path or a missing file removes the stored list instead of keeping the old one, so an
// empty path serves to clear it. The source folder and mode are not changed.
void BatchTessorOptions::SetFileToOptimize(const CXTString<wchar_t>& path) {
  if (m_settings == nullptr) return;
  if (!path.IsEmpty() && fileExists(path)) {
    CXStringArrayW one;
    one.Add(path);
    m_settings->SetStringArray(FCC("SRFI"), one);
  } else {
    m_settings->RemoveCustom(FCC("SRFI"));
  }
}

// Files that do not exist are left out without notice: three paths with one missing store two.
// album selects a separate key, so the two lists do not replace each other.
void BatchTessorOptions::SetFilesToOptimize(const CXStringArrayW& files, bool album) {
  if (m_settings == nullptr) return;
  CXStringArrayW existing;
  for (int i = 0; i < files.GetSize(); ++i)
    if (!files[i].IsEmpty() && fileExists(files[i])) existing.Add(files[i]);
  // An empty list removes the key.
  m_settings->SetStringArray(album ? FCC("ALFI") : FCC("SRFI"), existing);
}

const CXTString<wchar_t>& BatchTessorOptions::GetPreferencesFilePath() const {
  // Built on the first call and kept in the object, so later calls return the same path even if
  // the common folder has changed since.
  if (m_prefsPath.IsEmpty()) m_prefsPath = GetCommonPreferencesPath(true) + kPrefsFileName;
  return m_prefsPath;
}

// False without a bag; otherwise the answer of the load itself.
bool BatchTessorOptions::PrefsLoadBatchOptions() {
  if (m_settings == nullptr) return false;
  return m_settings->LoadFromPrefs(GetPreferencesFilePath(), kPrefsKey1, kPrefsKey2);
}

bool BatchTessorOptions::PrefsSaveBatchOptions() const {
  if (m_settings == nullptr) return false;
  return m_settings->SaveToPrefs(GetPreferencesFilePath(), kPrefsKey1, kPrefsKey2);
}

// The types here must match those the option handlers store under the same keys. SYME, MAMD, UVMD,
// VCMD, NRMD, the name parts DSPX and DSSX and the list SRFI have no default, so after a parse
// they are present only when an option set them.
CCustomData BatchTessorOptions::GetCommandLineDefaults() {
  CCustomData d;
  d.SetString(FCC("SRDI"), CXTString<wchar_t>());
  // Neither of the values the input options store: "-input-files" sets 0 and "-input-dir" sets 2.
  d.SetUInt(FCC("SRMD"), 1);
  d.SetBool(FCC("SRSD"), false);
  d.SetUInt(FCC("KIND"), 0);
  // Without a level option the batch settings ask for a similarity reduction with preset MTSM 1.
  // LEVN and LEVS serve the spaced levels: "-startlevel 20" alone sets LEVM to 1 and relies on the
  // count of 4 given here.
  d.SetUInt(FCC("LEVM"), 2);
  d.SetUInt(FCC("LEVN"), 4);
  d.SetUInt(FCC("LEVS"), 50);
  d.SetUInt(FCC("MTSM"), 1);
  d.SetUInt(FCC("MTFS"), 1);
  d.SetUInt(FCC("MODE"), 1);
  d.SetUInt(FCC("CRMD"), 0);
  d.SetBool(FCC("KPMA"), false);
  d.SetBool(FCC("KPUV"), false);
  d.SetFloat(FCC("TLUV"), 0.0f);
  d.SetBool(FCC("KPVC"), false);
  d.SetUInt(FCC("TLVC"), 128);
  d.SetBool(FCC("KPNR"), false);
  d.SetFloat(FCC("NRTH"), 10.0f);
  d.SetUInt(FCC("SYTL"), 1);
  d.SetBool(FCC("PGRT"), true);
  d.SetBool(FCC("COMP"), true);
  d.SetBool(FCC("FLIP"), true);
  d.SetBool(FCC("HDND"), true);
  d.SetBool(FCC("LMRT"), false);
  d.SetBool(FCC("LKPT"), false);
  d.SetBool(FCC("MRGP"), false);
  d.SetFloat(FCC("MRPT"), 0.0f);
  d.SetBool(FCC("MRGF"), false);
  d.SetFloat(FCC("MRFT"), 0.0f);
  d.SetBool(FCC("CVOL"), false);
  d.SetUInt(FCC("DSMD"), 1);
  // Goes with DSMD 1 above: the text names a sub-folder of each source folder, not one common
  // output folder.
  d.SetString(FCC("DSND"), LoadResourceString(IDS_BATCH_DEFAULT_DESTINATION, L".\\Results"));
  d.SetBool(FCC("DSRD"), false);
  d.SetUInt(FCC("NAME"), 0);
  d.SetBool(FCC("DSRE"), false);
  d.SetUInt(FCC("FSMO"), 0);
  // With FSMO 0 this class is only the fallback, for a source whose own format cannot be written.
  d.SetUInt(FCC("FSFC"), FCC("WAVF"));
  d.SetBool(FCC("UPDM"), false);
  d.SetString(FCC("DSLG"), CXTString<wchar_t>());
  d.SetBool(FCC("LGRN"), false);
  return d;
}

CXTString<wchar_t> BatchTessorOptions::GetCommandLineBanner() {
  return FormatString(IDS_COMMAND_LINE_BANNER, kBannerName, kBannerNumber);
}

CXTString<wchar_t> BatchTessorOptions::GetCommandLineHelp() {
  CXTString<wchar_t> help;
  for (const HelpLine& line : kHelp) {
    CXTString<wchar_t> usage(line.name);
    if (line.argument[0] != 0) usage += CXTString<wchar_t>(L" ") + line.argument;
    CXTString<wchar_t> text;
    // The usage is padded to 40 columns so that the descriptions line up. A longer one is not cut;
    // it pushes its description to the right.
    text.Format(L"  %-40s %s\n", static_cast<const wchar_t*>(usage), line.text);
    help += text;
  }
  return help;
}

// Answers false without a bag or when no option stored anything. A refused value does not make it
// false, so the caller has to look at the recorded refusal as well. The bag is emptied and "-noui"
// sets its flag even when the answer is false.
bool BatchTessorOptions::InitFromCommandLine(int argc, wchar_t** argv) {
  if (m_settings == nullptr) return false;
  CCustomData& bag = *m_settings;
  bag.RemoveAll();
  m_refusal.Empty();
  bool preventClose = false;
  {
    // Reals read with a decimal point whatever the user's locale.
    const CSwitchLocale english(0, L"English");
    // Starts at 1 because the first argument is the program's own name. A null argv skips the
    // loop, leaves the bag empty and so gives false.
    for (int i = 1; i < argc && argv != nullptr; ++i) {
      const wchar_t* argument = argv[i];
      if (argument == nullptr) continue;
      // Prints and goes on with the parse. Nothing is stored, so "-version" alone ends with the
      // answer false, which keeps a batch from starting on defaults.
      if (Is(argument, L"-version")) {
        const XCW2A text(GetCommandLineBanner(), xEncodingDefault);
        if (static_cast<const char*>(text) != nullptr) {
          std::fputs(text, stdout);
          std::fflush(stdout);
        }
        continue;
      }
      if (Is(argument, L"-noui")) {
        m_flags |= BATCH_NO_UI;
        continue;
      }
      if (Is(argument, L"-logwindow-preventclose")) {
        preventClose = true;
        continue;
      }
      if (Is(argument, L"-input-files")) {
        const wchar_t* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (value == nullptr || value[0] == L'-') {
          // Without a list the batch would take every file of the current
          // folder.
          Refuse(value != nullptr ? CXTString<wchar_t>(argument) + L" " + value + L": no file is named (a file "
                                        L"whose name begins with \"-\" is named ./" + value + L")"
                                  : CXTString<wchar_t>(argument) + L": no file is named");
          if (value == nullptr) break;
          // The index is not moved, so the word after "-input-files" is parsed as an option of its
          // own: "-input-files -noui" records the refusal and still turns the window off.
          continue;
        }
        ++i;
        StoreInputFiles(bag, value);
        CXStringArrayW files;
        bag.GetStringArray(FCC("SRFI"), files);
        // A value such as ";" is not empty yet names no file, which shows only after the split;
        // hence the list is read back from the bag.
        if (files.GetSize() == 0) Refuse(CXTString<wchar_t>(argument) + L" " + Shown(value) + L": no file is named");
        continue;
      }
      bool known = false;
      for (const SwitchOption& option : kSwitches) {
        if (!Is(argument, option.name)) continue;
        if (option.isBool) {
          bag.SetBool(option.key, static_cast<int>(option.value));
        } else {
          bag.SetUInt(option.key, option.value);
        }
        if (option.key2 != 0) bag.SetUInt(option.key2, option.value2);
        known = true;
        break;
      }
      if (known) continue;
      const ValueOption* valueOption = nullptr;
      for (const ValueOption& option : kValueOptions)
        if (Is(argument, option.name)) valueOption = &option;
      if (valueOption == nullptr) continue;  // unknown arguments are ignored
      if (i + 1 >= argc) {                    // a value option at the end ends the parse
        Refuse(CXTString<wchar_t>(argument) + L": the option needs a value");
        break;
      }
      // The next argument is taken whatever it looks like, so that negative numbers and names
      // beginning with "-" reach the check. In "-level1 -level2 75" the text "-level2" becomes the
      // value of "-level1" and is refused, and 75 is then skipped as unknown.
      const wchar_t* value = argv[++i];
      if (value == nullptr) continue;
      const CXTString<wchar_t> why = ValueRefusal(*valueOption, value);
      if (!why.IsEmpty()) Refuse(CXTString<wchar_t>(argument) + L" " + Shown(value) + L": " + why);
      // Runs even after a refusal: "-level1 50abc" records the refusal and still stores 50. The
      // refusal, not the content of the bag, tells that the value was bad.
      valueOption->handler(bag, value, valueOption->key);
    }
  }
  // Must come before the defaults are copied in, as they would fill the bag and hide that the
  // command line stored nothing.
  if (!bag.HasData()) return false;
  // Decided after the loop, so the place of "-logwindow-preventclose" does not matter. Both
  // branches are needed because the flags passed to the constructor may hold either state.
  if (preventClose) {
    m_flags &= ~BATCH_CLOSE_AT_END;
  } else {
    m_flags |= BATCH_CLOSE_AT_END;
  }
  const CCustomData defaults = GetCommandLineDefaults();
  bag.Copy(&defaults, 3);
  return true;
}

// Keeps the first refusal only, so the message names the earliest bad option; InitFromCommandLine
// clears it before each parse.
void BatchTessorOptions::Refuse(const CXTString<wchar_t>& text) {
  if (m_refusal.IsEmpty()) m_refusal = text;
}

// The saver is shared by the whole program, not kept per options object. Null brings back the one
// that writes the 3D preferences, and the returned previous saver lets a caller restore it
// afterwards.
BatchMayaPathSaver SetBatchMayaPathSaver(BatchMayaPathSaver saver) {
  const BatchMayaPathSaver previous = g_mayaPathSaver;
  g_mayaPathSaver = saver != nullptr ? saver : &Store3DPreferencesMayaPath;
  return previous;
}
