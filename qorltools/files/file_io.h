// The bases of every loader and saver.
//
// CFileIo is the I/O manager of one read or one write of one file: the
// parsed file information, the direction and mode flags, the I/O parameters
// (a property bag), the result code and text of the last error, the current
// parser and the parent window of dialogs. It picks the parser through the
// file-type registry and the registration's init callback, walks to the
// next registered parser of the extension when one fails, reports the
// result once (ReportIoError), keeps per-class I/O parameters in the
// "io.prefs" record file and lists the files of a numbered sequence.
//
// CFileParser is the base of every format parser; CIoOptions the base of the
// load and save option sets, with the I/O log gathered during one operation.
#pragma once

#include <cstddef>
#include <cstdint>

#include "qorltools/files/custom_data.h"
#include "qorltools/files/file_info.h"
#include "qorltools/files/file_name_spec.h"
#include "qorltools/runtime/fourcc.h"
#include "qorltools/runtime/xarray.h"
#include "qorltools/runtime/xstring.h"
#include "qorltools/runtime/xthread.h"

class CWnd;
class CFileIo;
class CFileParser;
class CIoOptions;

// Bits of a manager's flag word.
enum FILE_PARSER_FLAGS : unsigned int {
  FILE_PARSER_LOADING = 0x1,            // clear: saving
  FILE_PARSER_SILENT = 0x2,             // no warning box, no log, no option dialog
  FILE_PARSER_SHOW_DIALOG = 0x4,        // always show the option dialog
  FILE_PARSER_IGNORE_PARAMETERS = 0x8,  // the saved I/O parameters are neither loaded nor saved
  FILE_PARSER_ASK_NAME = 0x20,          // saving: ask for the name even when there is one
};

// The result code of a read or write.
enum IO_FILE_RESULT : int {
  IO_FILE_SUCCESS = 1,
  IO_FILE_CANNOT_OPEN = -1,
  IO_FILE_UNKNOWN_TYPE = -2,
  IO_FILE_BAD_FORMAT = -3,
  IO_FILE_NO_MEMORY = -4,
  IO_FILE_PARSER_EXCEPTION = -5,
  IO_FILE_DISK_FULL = -6,
  IO_FILE_ACCESS_DENIED = -7,
  IO_FILE_NOTHING_TO_SAVE = -8,
  IO_FILE_BAD_OPTIONS = -9,
  IO_FILE_NO_INFORMATION = -10,
  IO_FILE_CANCELLED = -11,
  IO_FILE_ERROR_TEXT = -12,
};

// Whether a file type has an option dialog.
enum IoShowDialog : int {
  IO_DIALOG_NONE = 0,
  IO_DIALOG_OFFERED = 1,
  IO_DIALOG_REQUIRED = 2,
};

// Loader and saver codes of the parsers of I/O plug-ins.
inline constexpr unsigned int FILE_CODE_PLUGIN = FCC("PLGP");
inline constexpr unsigned int FILE_CODE_CALLBACK = FCC("CALK");

// The record an init callback receives with IOPLUGIN_CREATE_PARSER; it
// crosses into I/O plug-ins, so its layout is fixed.
struct IoInitParserRecord {
  CFileIo* manager;
  uint32_t classId;
  uint32_t padding;
  CFileParser* parser;  // filled by the callback; null on entry
};
static_assert(sizeof(IoInitParserRecord) == 24);
static_assert(offsetof(IoInitParserRecord, classId) == 8);
static_assert(offsetof(IoInitParserRecord, parser) == 16);

// One entry of an I/O log.
struct IoLogInfo {
  enum loglevel : int32_t {
    levelInformation = 1,
    levelWarning = 2,
    levelError = 4,
  };
  loglevel level = levelInformation;
  CXTString<wchar_t> text;
};

class CFileIo {
 public:
  // Record keys and values of "io.prefs".
  static constexpr unsigned int kKeyIoSettings = FCC("IOSE");
  static constexpr unsigned int kKeyPersistentBits = FCC("GBPR");
  static constexpr unsigned int kValuePersistentBits = FCC("PREF");
  static constexpr unsigned int kValueClass = FCC("IOCL");

  // The manager of a named file; with a class taken from the extension the
  // parser walk starts on the first registration that can do the job.
  CFileIo(const CFileNameSpec& spec, unsigned int flags, CWnd* parent);
  // The manager of a class with no file yet (the class's main extension).
  CFileIo(unsigned int classId, unsigned int flags, CWnd* parent);
  // Copies take everything but the parser.
  CFileIo(const CFileIo& other);
  CFileIo& operator=(const CFileIo& other);
  virtual ~CFileIo();

  unsigned int GetClass() const { return m_info.GetClass(); }
  unsigned int GetKindOf() const { return m_info.GetKindOf(); }
  unsigned int GetProperties() const { return m_info.GetProperties(); }
  // The loader code when loading, else the saver code.
  unsigned int GetParser() const { return IsLoading() ? m_info.GetLoader() : m_info.GetSaver(); }
  CXTString<wchar_t> GetCompleteName() const { return m_info.GetCompleteName(); }
  CXTString<wchar_t> GetCurrentCompleteFileName() const { return m_info.GetCompleteName(); }
  CXTString<wchar_t> GetPath() const { return m_info.GetPath(); }
  CXTString<wchar_t> GetCurrentFilePath() const { return m_info.GetPath(); }
  CXTString<wchar_t> GetName() const { return m_info.GetName(); }
  CXTString<wchar_t> GetCurrentShortFileName() const { return m_info.GetName(); }
  CXTString<wchar_t> GetNameWithoutExt() const { return m_info.GetNameWithoutExt(); }
  CXTString<wchar_t> GetExtension() const { return m_info.GetExtension(); }
  bool IsMultiParserExtension() const { return m_info.GetParserNbr() > 1; }
  // With fileOnly, a URL that designates a file.
  bool IsURL(bool fileOnly) const { return m_info.IsURL() && (!fileOnly || !m_info.GetName().IsEmpty()); }
  void SetNewFileName(const CFileNameSpec& spec) { m_info.Init(spec, FILENAME_UNKNOWN); }
  const CFileInfo& GetFileInfo() const { return m_info; }

  unsigned int GetFlags() const { return m_flags; }
  // True when every bit asked is set.
  bool IsFlagSet(unsigned int bits) const { return (m_flags & bits) == bits; }
  void SetFlag(unsigned int bits, bool on) { m_flags = on ? (m_flags | bits) : (m_flags & ~bits); }
  bool IsLoading() const { return IsFlagSet(FILE_PARSER_LOADING); }
  bool IsSilentMode() const { return IsFlagSet(FILE_PARSER_SILENT); }
  void SetSilentMode(bool on) { SetFlag(FILE_PARSER_SILENT, on); }
  unsigned int GetAlternativeClass() const { return m_alternativeClass; }
  void SetAlternativeClass(unsigned int classId) { m_alternativeClass = classId; }
  CCustomData& GetCustomData() { return m_parameters; }
  CWnd* GetParentWnd() const { return m_parent; }
  CFileParser* GetCurrentParser() const { return m_parser; }

  // --- errors ------------------------------------------------------------------
  // Stores the code (the error text cleared) and logs it in options.
  void SetIoError(IO_FILE_RESULT code, CIoOptions* options = nullptr,
                  IoLogInfo::loglevel level = IoLogInfo::levelError);
  // Stores the text as the error (code -12) and logs it in options.
  void SetIoError(const CXTString<wchar_t>& text, CIoOptions* options = nullptr,
                  IoLogInfo::loglevel level = IoLogInfo::levelError);
  int GetIoError() const { return m_result; }
  // The error text, else the text of the result code.
  CXTString<wchar_t> GetIoErrorTxt() const;
  static CXTString<wchar_t> GetIoErrorTxtFromCode(bool loading, int code, const wchar_t* fileName);
  // Records the text and shows it in a warning box (unless silent).
  bool ReportIoError(const CXTString<wchar_t>& text);
  // Shows the log (options asking for it) or the current error; nothing for
  // a success, in silent mode or in a silent thread. Always true.
  bool ReportIoError(CIoOptions* options, unsigned int levelMask);

  // --- dialogs -------------------------------------------------------------------
  // The open (loading) or save dialog over the file types of kinds; on OK
  // the manager takes the chosen file.
  bool FileDialogBox(int kinds, bool flag);
  static IoShowDialog HasDialog(unsigned int classId, bool loading);
  // The multiple-files dialog over second, the manager's file ticked first;
  // the ticked files are appended to first. True when first holds a file
  // afterwards; false (cancelled) for a silent manager or without a display.
  bool SelectFilesFromList(CXArray<CXTString<wchar_t>, const CXTString<wchar_t>&>& first,
                           CXArray<CXTString<wchar_t>, const CXTString<wchar_t>&>& second);

  // --- saved I/O parameters ---------------------------------------------------------
  // Loads the parameters of a class for the direction into bag; false, bag
  // unchanged, when preference saving is off, flag 8 is set or nothing is
  // saved.
  bool LoadIoParameters(bool loading, CCustomData& bag, unsigned int classId) const;
  // Stores 'IOCL' = classId into bag, then saves it; false under the same
  // guards (bag then untouched).
  bool SaveIoParameters(bool loading, const CCustomData& bag, unsigned int classId) const;
  // The product's preference file without its extension, + "io.prefs".
  static CXTString<wchar_t> GetPreferencesFilePath();

  // --- numbered sequences --------------------------------------------------------------
  using FileListFilter = bool (*)(const wchar_t* entry, void* user);
  // Appends the files of the current file's sequence (same name around the
  // last run of digits, same extension), sorted by number; false when none.
  bool GetFileList(CXArray<CXTString<wchar_t>, const CXTString<wchar_t>&>& files, FileListFilter filter,
                   void* user, bool namesOnly) const;
  // The file of a pattern ("f*.png") with a given number; a pattern without
  // '*' names the file itself.
  static bool FindMatchingFile(CXTString<wchar_t>& file, const CXTString<wchar_t>& pattern, int number);

 protected:
  // Builds the current parser: null for the built-in code 'KELV' (the
  // derived manager makes its own), the plug-in's parser through the init
  // callback, else null with result -2.
  virtual CFileParser* InitParser();
  virtual void CloseParser();
  bool CanTryAnotherParser() const { return m_info.CanTryAnotherParser(); }
  void TryNextParser() { m_info.TryNextParser(); }

  CFileInfo m_info;
  unsigned int m_flags = 0;
  unsigned int m_alternativeClass = 0;
  CCustomData m_parameters;
  int m_result = IO_FILE_SUCCESS;
  CXTString<wchar_t> m_errorText;
  CFileParser* m_parser = nullptr;
  CWnd* m_parent = nullptr;

 private:
  CXTString<wchar_t> GetCaption() const;
};

class CFileParser {
 public:
  explicit CFileParser(CFileIo& manager) : m_manager(&manager), m_parent(manager.GetParentWnd()) {}
  CFileParser(const CFileParser&) = default;
  CFileParser& operator=(const CFileParser&) = default;
  virtual ~CFileParser() = default;

  CFileIo* GetIoMgr() const { return m_manager; }
  bool IsFlagSet(unsigned int bits) const { return m_manager->IsFlagSet(bits); }
  bool IsSilentMode() const { return m_manager->IsSilentMode(); }
  // Required when the type requires its dialog for the direction; never 1.
  IoShowDialog MustShowDialog() const;

 protected:
  CFileIo* m_manager;
  CWnd* m_parent;
};

class CIoOptions {
 public:
  enum IoOptionsFlags : unsigned int {
    IO_OPTIONS_LOADING = 0x1,
    IO_OPTIONS_EDITING = 0x2,
    IO_OPTIONS_LOG = 0x4,
    IO_OPTIONS_SHOW_LOG = 0x10000,
    IO_OPTIONS_PERSISTENT = 0xFFFF0000,
  };
  using CLog = CXArray<IoLogInfo, const IoLogInfo&>;

  // The first options made while preference saving is on load the
  // persistent option bits from "io.prefs".
  explicit CIoOptions(bool loading);
  CIoOptions(const CIoOptions& other);
  // With the log in use, the upper 16 bits become the persistent bits.
  virtual ~CIoOptions();

  virtual void InitFromSavedPrefs(const CCustomData& saved) = 0;
  virtual const CCustomData& SaveToSavedPrefs() = 0;

  unsigned int GetFlags() const { return m_flags; }
  // True when any bit asked is set.
  bool IsFlagSet(unsigned int bits) const { return (m_flags & bits) != 0; }
  // Switching on exactly the log bit merges in the persistent bits.
  void SetFlag(unsigned int bits, bool on);
  CCustomData& GetParserOptions() { return m_parserOptions; }
  const CCustomData& GetParserOptions() const { return m_parserOptions; }

  // Appends an entry; safe from several threads.
  void AddLogInfo(IoLogInfo::loglevel level, const CXTString<wchar_t>& text);
  void AddLogInfo(IoLogInfo::loglevel level, unsigned int code, const wchar_t* fileName);
  // A copy of the log.
  CLog GetLog() const;
  // The entries of levels in the mask, one per line.
  CXTString<wchar_t> GetLogText(unsigned int levelMask) const;
  // Shows the entries of levels in the mask in the log window installed by
  // the window framework (a message box of their text without it), when
  // the log is in use, holds an entry and the thread is not silent.
  void DisplayLog(unsigned int levelMask, CWnd* parent);
  // The log window: shows the entries of levels in the mask modally.
  // Answers the one it replaces.
  using LogDisplay = void (*)(const CLog& log, unsigned int levelMask, CWnd* parent);
  static LogDisplay SetLogDisplay(LogDisplay display);

  // The persistent option bits as they stand (process-wide).
  static unsigned int GetPersistentBits();

 protected:
  unsigned int m_flags;
  CLog m_log;
  mutable CXCriticalSection m_lock;
  CCustomData m_parserOptions;
};
