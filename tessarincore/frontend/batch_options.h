// BatchTessorOptions: the settings of one batch optimisation, a property
// bag whose four-character keys hold the source files, the reduction
// levels, the constraints and the output naming, with a flag word that
// tells how the batch runs. The batch engine reads the bag, the batch sheet
// edits it, the preference file "batch.prefs" keeps it between runs and the
// command line of the stand-alone program fills it.
//
// Keys of the bag (type; what the engine assumes when missing / what the
// command line adds when not given):
//   'SRDI' string   source folder (the current folder / "")
//   'SRFI' strings  selected source files;  'ALFI' strings  album files
//   'SRMD' uint     source mode: 0 selected files, 1 current folder, 2 given folder (1 / 1)
//   'SRSD' bool     include sub-folders (true / false)
//   'KIND' uint     filter: 0 every scene file, 1 matching 'EXTE', 2 not matching (0 / 0)
//   'EXTE' string   extension patterns for 'KIND'
//   'LEVM' uint     levels: 0 up to five fixed, 1 evenly spaced, 2 MagicTessor (2 / 2)
//   'LEV1'..'LEV5'  uint  percentage of the fixed levels (0 unused)
//   'LEVN' uint     number of levels of mode 1 (10 / 4);  'LEVS' uint  start percentage (50 / 50)
//   'MTSM' uint     similarity preset 0..3 (1 / 1);  'MTFS' uint  speed 0 fast, 1 normal, 2 accurate (1 / 1)
//   'MODE' uint     borders 0 preserve, 1 protect, 2 exclude (1 / 1)
//   'CRMD' uint     corners 0 nothing, 1 preserve, 2 protect, 3 exclude (0 / 0)
//   'KPMA','KPUV','KPVC','KPNR' bool  keep materials, texture coordinates, colours, normals
//                   (true, true, false, false / all false), with their modes 'MAMD', 'UVMD',
//                   'VCMD', 'NRMD' (uint, 0 preserve, 1 protect, 2 exclude; 1 / none)
//   'TLUV' float (0 / 0), 'TLVC' uint (128 / 128), 'NRTH' float degrees (10 / 10)
//   'SYME' uint     symmetry plane 0 none, 1 XY, 2 YZ, 3 XZ;  'SYTL' uint  tolerance in hundredths (1 / 1)
//   'PGRT','COMP','FLIP','HDND' bool  progressive, compact, no flip, hidden nodes too (true / true)
//   'LMRT' bool (true / false), 'LKPT' bool (false / false)
//   'MRGP' bool, 'MRPT' float percent, 'MRGF' bool, 'MRFT' float degrees: merges (all off / off)
//   'CVOL' bool     convert only (false / false)
//   'DSMD' uint     destination: 0 source folder, 1 sub-folder 'DSND', 2 folder 'DSND' (2 / 1)
//   'DSND' string   destination (".\Results" / ".\Results");  'DSRD' bool  recreate tree (true / false)
//   'DSPX','DSSX' string  output name prefix and suffix
//   'NAME' uint     number in names: 0 the level index, else the percentage (0 / 0)
//   'DSRE' bool     never replace an output (true / false)
//   'FSMO' uint     0 keep the source format, 1 convert to 'FSFC' (0 / 0);  'FSFC' uint  class ('WAVF')
//   'UPDM' bool     update mode (false / false)
//   'DSLG' string   batch log file ("" / "");  'LGRN' bool  never replace the log (false / false)
#pragma once

#include "qorltools/files/custom_data.h"
#include "qorltools/runtime/string_utils.h"
#include "qorltools/runtime/xstring.h"

// Bits of the option flags.
enum : unsigned int {
  BATCH_OWNS_SCENE = 0x1,             // each file's scene optimizer owns and frees the loaded scene
  BATCH_COMMAND_LINE = 0x2,           // a command-line batch
  BATCH_NO_UI = 0x4,                  // no progress window
  BATCH_NO_SHEET = 0x8,               // no property sheet: the job is rebuilt from the settings
  BATCH_CLOSE_AT_END = 0x10,          // the progress window closes itself at the end
  BATCH_HIDE_SOURCE_CHOICES = 0x100,  // the source page hides its three source choices
  BATCH_HIDE_CURRENT_FOLDER = 0x200,  // the source page hides its current-folder choice
  BATCH_SELECT_FILES = 0x400,         // the source page offers "Select..."
  BATCH_ALBUM = 0x800,                // the job takes its files from 'ALFI'
};

// The upper bounds of the level settings, as the batch sheet's page has
// them: percentages up to 100, at most 100 levels.
inline constexpr unsigned int kBatchMaxLevelPercent = 100;
inline constexpr unsigned int kBatchMaxLevelCount = 100;

class BatchTessorOptions {
 public:
  // settings is not owned and must outlive the options; copies share it.
  BatchTessorOptions(CCustomData& settings, unsigned int flags);
  BatchTessorOptions(const BatchTessorOptions& other) = default;
  BatchTessorOptions(BatchTessorOptions&& other) = default;
  BatchTessorOptions& operator=(const BatchTessorOptions& other) = default;
  BatchTessorOptions& operator=(BatchTessorOptions&& other) = default;
  ~BatchTessorOptions() = default;

  unsigned int GetFlags() const { return m_flags; }
  CCustomData* GetSettingsData() const { return m_settings; }

  // 'SRDI', or "" when the key is missing.
  CXTString<wchar_t> GetCurrentFolder() const;
  void SetCurrentFolder(const CXTString<wchar_t>& folder);
  // 'SRFI' becomes the one file when it exists; otherwise 'SRFI' is removed.
  void SetFileToOptimize(const CXTString<wchar_t>& path);
  // The files that exist, in order, under 'ALFI' (album) or 'SRFI'; the key
  // is removed when none exists.
  void SetFilesToOptimize(const CXStringArrayW& files, bool album);

  // The preference file, by default "batch.prefs" in the common
  // preferences folder (stored here the first time it is needed).
  const CXTString<wchar_t>& GetPreferencesFilePath() const;
  void SetPreferencesFilePath(const CXTString<wchar_t>& path) { m_prefsPath = path; }
  // The bag as the record ('TSNC', 'BATC') of the preference file, and
  // back (a missing record leaves the bag empty). True on success.
  bool PrefsLoadBatchOptions();
  bool PrefsSaveBatchOptions() const;

  // Fills the bag from the stand-alone program's command line (arguments
  // from index 1; option names without case). True when it holds batch
  // settings: the bag then holds the command-line defaults of every key not
  // given, and flag 0x10 is set unless "-logwindow-preventclose" was given.
  // "-version" writes the program's banner to the standard output, "-noui"
  // sets flag 4, "-logfile" opens the process log and "-conf-maya" stores
  // the Maya folder; none of them is a batch setting.
  bool InitFromCommandLine(int argc, wchar_t** argv);
  // The first value of the last InitFromCommandLine that a batch should
  // refuse to run with, naming its option ("-level1 1000: ..."), or "": a
  // level percentage outside 0 to 100 (the bag holds it held to the range),
  // a number that is not wholly one of its option's kind ("50abc", "nan"),
  // an output format no scene can be written in, a value option without
  // its value, "-input-files" naming no file.
  const CXTString<wchar_t>& GetCommandLineRefusal() const { return m_refusal; }

  // The bag of the command-line defaults.
  static CCustomData GetCommandLineDefaults();
  // The banner "-version" writes (no line end).
  static CXTString<wchar_t> GetCommandLineBanner();
  // The options of a command-line batch, one line each: the name, its
  // argument and what it does.
  static CXTString<wchar_t> GetCommandLineHelp();

 private:
  unsigned int m_flags;
  mutable CXTString<wchar_t> m_prefsPath;
  CCustomData* m_settings;
  CXTString<wchar_t> m_refusal;

  // Keeps text as the refusal unless one is kept already.
  void Refuse(const CXTString<wchar_t>& text);
};

// Where "-conf-maya" stores the Maya bridge's path: by default in the 3D
// preferences (C3DPreferences::SetMayaPath with quiet and no skipped
// comparison, then Save); null puts that saver back. Returns the saver held
// before.
using BatchMayaPathSaver = void (*)(const CXTString<wchar_t>& folder);
BatchMayaPathSaver SetBatchMayaPathSaver(BatchMayaPathSaver saver);
