#include "qorltools/files/file_io.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

#include "qorltools/files/file_hooks.h"
#include "qorltools/files/file_registry.h"
#include "qorltools/files/file_system.h"
#include "qorltools/files/io_file.h"
#include "qorltools/files/prefs_file.h"
#include "qorltools/runtime/report_hooks.h"
#include "qorltools/runtime/exit_callbacks.h"
#include "qorltools/runtime/string_utils.h"
#include "qorltools/runtime/thread_tree.h"

namespace {

using String = CXTString<wchar_t>;

// String ids of the result texts.
constexpr unsigned int kIdCannotOpen = 5179;
constexpr unsigned int kIdLoaded = 5226;
constexpr unsigned int kIdSaved = 5227;
constexpr unsigned int kIdAccessDenied = 5376;
constexpr unsigned int kIdBadFormat = 5377;
constexpr unsigned int kIdBadOptions = 5378;
constexpr unsigned int kIdDiskFull = 5379;
constexpr unsigned int kIdCaption = 5380;
constexpr unsigned int kIdNoInformation = 5381;
constexpr unsigned int kIdNoMemory = 5382;
constexpr unsigned int kIdNothingToSave = 5383;
constexpr unsigned int kIdUnknownError = 5384;
constexpr unsigned int kIdUnknownType = 5385;
constexpr unsigned int kIdCancelled = 5387;

// Property bits a registration needs to load and to save.
constexpr unsigned int kCanLoad = 0x1;
constexpr unsigned int kCanSave = 0x2;
// Option-dialog bits of a type's properties.
constexpr unsigned int kLoadDialogRequired = 0x40;
constexpr unsigned int kLoadDialogOffered = 0x20;
constexpr unsigned int kSaveDialogRequired = 0x100;
constexpr unsigned int kSaveDialogOffered = 0x80;

constexpr unsigned int kLowBits = 0x0000FFFF;

// The persistent I/O option bits (upper 16 bits only) and whether they were
// loaded from "io.prefs".
std::atomic<unsigned int> g_persistentBits{0};
std::atomic<bool> g_persistentLoaded{false};
std::mutex g_persistentLock;

void SavePersistentBits() {
  std::lock_guard<std::mutex> lock(g_persistentLock);
  if (g_persistentLoaded && fileIsPreferencesSavingEnabled()) {
    CCustomData bag;
    bag.SetUInt(CFileIo::kValuePersistentBits, g_persistentBits.load() & ~kLowBits);
    SaveCustomDataToPrefs(bag, CFileIo::GetPreferencesFilePath(), CFileIo::kKeyIoSettings,
                          CFileIo::kKeyPersistentBits);
  }
  g_persistentLoaded = false;
}

void LoadPersistentBits() {
  if (g_persistentLoaded || !fileIsPreferencesSavingEnabled()) return;
  // The path and the exit callback go through the services lock, which the
  // application close holds while SavePersistentBits takes this file's lock:
  // neither is asked for under this file's lock.
  const String file = CFileIo::GetPreferencesFilePath();
  {
    std::lock_guard<std::mutex> lock(g_persistentLock);
    if (g_persistentLoaded) return;
    g_persistentLoaded = true;
    CCustomData bag;
    LoadCustomDataFromPrefs(bag, file, CFileIo::kKeyIoSettings, CFileIo::kKeyPersistentBits);
    unsigned int bits = 0;
    bag.GetUInt(CFileIo::kValuePersistentBits, bits, 0);
    g_persistentBits = bits & ~kLowBits;
  }
  AddApplicationExitCallback(&SavePersistentBits, 0);
}

// The sequence pattern of a name: its name without extension with the last
// run of digits replaced by '*'; the number of that run (-1 when none).
int SequenceOf(const String& path, String& pattern, CFileInfo* parsed = nullptr) {
  CFileInfo local;
  CFileInfo& info = parsed != nullptr ? *parsed : local;
  info.Init(CFileNameSpec(path, 0), FILENAME_UNKNOWN);
  String digits;
  return info.GetDigitInfo(pattern, digits, true);
}

}  // namespace

// ---------------------------------------------------------------------------
// CFileIo

CFileIo::CFileIo(const CFileNameSpec& spec, unsigned int flags, CWnd* parent) : m_flags(flags), m_parent(parent) {
  m_info.Init(spec, FILENAME_UNKNOWN);
  if (spec.IsDefaultParserChoice()) {
    const unsigned int needed = IsLoading() ? kCanLoad : kCanSave;
    while ((m_info.GetProperties() & needed) == 0 && CanTryAnotherParser()) TryNextParser();
  }
}

CFileIo::CFileIo(unsigned int classId, unsigned int flags, CWnd* parent) : m_flags(flags), m_parent(parent) {
  CFileNameSpec spec(fileGetMainExtension(classId), 0);
  m_info.Init(spec, FILENAME_UNKNOWN);
}

CFileIo::CFileIo(const CFileIo& other)
    : m_info(other.m_info),
      m_flags(other.m_flags),
      m_alternativeClass(other.m_alternativeClass),
      m_parameters(other.m_parameters),
      m_result(other.m_result),
      m_errorText(other.m_errorText),
      m_parent(other.m_parent) {}

CFileIo& CFileIo::operator=(const CFileIo& other) {
  if (this == &other) return *this;
  CloseParser();
  m_info = other.m_info;
  m_flags = other.m_flags;
  m_alternativeClass = other.m_alternativeClass;
  m_parameters = other.m_parameters;
  m_result = other.m_result;
  m_errorText = other.m_errorText;
  m_parent = other.m_parent;
  return *this;
}

CFileIo::~CFileIo() {
  delete m_parser;
  m_parser = nullptr;
}

CFileParser* CFileIo::InitParser() {
  CloseParser();
  const unsigned int code = GetParser();
  if (code == FILE_CODE_KELVANE) return nullptr;
  const InitIoCallback callback = m_info.GetInitIoCallback();
  if ((code == FILE_CODE_PLUGIN || code == FILE_CODE_CALLBACK) && callback != nullptr) {
    IoInitParserRecord record{this, GetClass(), 0, nullptr};
    if (callback(IOPLUGIN_CREATE_PARSER, &record) && record.parser != nullptr) {
      m_parser = record.parser;
      return m_parser;
    }
  }
  m_errorText.Empty();
  m_result = IO_FILE_UNKNOWN_TYPE;
  return nullptr;
}

void CFileIo::CloseParser() {
  delete m_parser;
  m_parser = nullptr;
}

void CFileIo::SetIoError(IO_FILE_RESULT code, CIoOptions* options, IoLogInfo::loglevel level) {
  m_errorText.Empty();
  m_result = code;
  if (options != nullptr) options->AddLogInfo(level, static_cast<unsigned int>(code), GetName());
}

void CFileIo::SetIoError(const CXTString<wchar_t>& text, CIoOptions* options, IoLogInfo::loglevel level) {
  m_errorText = text;
  m_result = IO_FILE_ERROR_TEXT;
  if (options != nullptr) options->AddLogInfo(level, text);
}

CXTString<wchar_t> CFileIo::GetIoErrorTxt() const {
  if (!m_errorText.IsEmpty()) return m_errorText;
  return GetIoErrorTxtFromCode(IsLoading(), m_result, GetName());
}

CXTString<wchar_t> CFileIo::GetIoErrorTxtFromCode(bool loading, int code, const wchar_t* fileName) {
  switch (code) {
    case IO_FILE_SUCCESS:
      return xLoadString(loading ? kIdLoaded : kIdSaved);
    case IO_FILE_CANNOT_OPEN: {
      const String name = fileStripPath(String(fileName != nullptr ? fileName : L""), false);
      return FormatString(kIdCannotOpen, static_cast<const wchar_t*>(name));
    }
    case IO_FILE_UNKNOWN_TYPE:
      return xLoadString(kIdUnknownType);
    case IO_FILE_BAD_FORMAT:
      return xLoadString(kIdBadFormat);
    case IO_FILE_NO_MEMORY:
      return xLoadString(kIdNoMemory);
    case IO_FILE_DISK_FULL:
      return xLoadString(kIdDiskFull);
    case IO_FILE_ACCESS_DENIED:
      return xLoadString(kIdAccessDenied);
    case IO_FILE_NOTHING_TO_SAVE:
      return xLoadString(kIdNothingToSave);
    case IO_FILE_BAD_OPTIONS:
      return xLoadString(kIdBadOptions);
    case IO_FILE_NO_INFORMATION:
      return xLoadString(kIdNoInformation);
    case IO_FILE_CANCELLED:
      return xLoadString(kIdCancelled);
    default:
      return xLoadString(kIdUnknownError);
  }
}

CXTString<wchar_t> CFileIo::GetCaption() const {
  return FormatString(kIdCaption, static_cast<const wchar_t*>(GetName()));
}

bool CFileIo::ReportIoError(const CXTString<wchar_t>& text) {
  m_errorText = text;
  if (!IsSilentMode() && !IsSilentThread(0)) xWarningBox(GetCaption(), text);
  return true;
}

bool CFileIo::ReportIoError(CIoOptions* options, unsigned int levelMask) {
  if (IsSilentMode() || IsSilentThread(0)) return true;
  if (options != nullptr && options->IsFlagSet(CIoOptions::IO_OPTIONS_SHOW_LOG)) {
    options->DisplayLog(levelMask, m_parent);
    return true;
  }
  if (m_result != IO_FILE_SUCCESS) xWarningBox(GetCaption(), GetIoErrorTxt());
  return true;
}

bool CFileIo::FileDialogBox(int kinds, bool flag) {
  CFileNameSpec spec(GetCompleteName(), 0);
  const unsigned int offered = static_cast<unsigned int>(kinds);
  const bool chosen = fileRunDialog(!IsLoading(), m_parent, spec, offered, FILE_FILTER_ALL, flag);
  if (chosen && !IsLoading()) spec = CFileNameSpec(spec.GetFileName(), fileSaveClassOfName(spec, offered));
  if (chosen) m_info.Init(spec, FILENAME_UNKNOWN);
  return chosen;
}

IoShowDialog CFileIo::HasDialog(unsigned int classId, bool loading) {
  CFileExt record;
  if (!fileGetExtensionInfo(classId, record)) return IO_DIALOG_NONE;
  const unsigned int properties = record.GetProperties();
  const unsigned int required = loading ? kLoadDialogRequired : kSaveDialogRequired;
  const unsigned int offered = loading ? kLoadDialogOffered : kSaveDialogOffered;
  if (properties & required) return IO_DIALOG_REQUIRED;
  if (properties & offered) return IO_DIALOG_OFFERED;
  return IO_DIALOG_NONE;
}

bool CFileIo::SelectFilesFromList(CXArray<CXTString<wchar_t>, const CXTString<wchar_t>&>& first,
                                  CXArray<CXTString<wchar_t>, const CXTString<wchar_t>&>& second) {
  // A silent manager asks nobody: cancelled.
  if (IsFlagSet(FILE_PARSER_SILENT)) return false;
  return fileRunMultipleFilesDialog(first, second, GetCurrentCompleteFileName());
}

bool CFileIo::LoadIoParameters(bool loading, CCustomData& bag, unsigned int classId) const {
  if (!fileIsPreferencesSavingEnabled() || IsFlagSet(FILE_PARSER_IGNORE_PARAMETERS)) return false;
  // Loaded apart, so that a missing record leaves the caller's defaults.
  CCustomData saved;
  if (!LoadCustomDataFromPrefs(saved, GetPreferencesFilePath(), classId, loading ? 1u : 0u)) return false;
  bag = saved;
  return true;
}

bool CFileIo::SaveIoParameters(bool loading, const CCustomData& bag, unsigned int classId) const {
  if (!fileIsPreferencesSavingEnabled() || IsFlagSet(FILE_PARSER_IGNORE_PARAMETERS)) return false;
  // The caller's bag keeps the class it was saved for.
  const_cast<CCustomData&>(bag).SetUInt(kValueClass, classId);
  return SaveCustomDataToPrefs(bag, GetPreferencesFilePath(), classId, loading ? 1u : 0u);
}

CXTString<wchar_t> CFileIo::GetPreferencesFilePath() {
  return fileRemoveExtension(fileGetPreferencesFile()) + L"io.prefs";
}

bool CFileIo::GetFileList(CXArray<CXTString<wchar_t>, const CXTString<wchar_t>&>& files, FileListFilter filter,
                          void* user, bool namesOnly) const {
  String pattern;
  String digits;
  m_info.GetDigitInfo(pattern, digits, true);
  IoFile finder(IoFile::kSilent);
  std::vector<String> kept;
  if (finder.FindFileOpen(GetPath() + pattern, GetExtension(), FILENAME_UNKNOWN)) {
    String entry;
    bool matches = false;
    while (finder.FindFileNext(entry, matches, false)) {
      if (!matches) continue;
      // Each candidate is parsed on its own: the manager keeps describing
      // its file.
      CFileInfo candidate;
      String candidatePattern;
      SequenceOf(entry, candidatePattern, &candidate);
      if (StringCompare(candidatePattern, pattern, false) == 0) kept.push_back(namesOnly ? candidate.GetName() : entry);
    }
  }
  finder.FindFileClose();
  for (auto it = kept.rbegin(); it != kept.rend(); ++it)
    if (filter == nullptr || filter(*it, user)) files.Add(*it);
  if (kept.empty() || files.GetSize() == 0) return false;
  SortStringArray(files, COMPARE_FILE_NUMBER);
  return true;
}

bool CFileIo::FindMatchingFile(CXTString<wchar_t>& file, const CXTString<wchar_t>& pattern, int number) {
  if (pattern.Find(L'*') < 0) {
    if (!fileExists(pattern, nullptr)) return false;
    file = pattern;
    return true;
  }
  file.Empty();
  CFileInfo wanted;
  wanted.Init(CFileNameSpec(pattern, 0), FILENAME_UNKNOWN);
  const String wantedPattern = wanted.GetNameWithoutExt();
  IoFile finder(IoFile::kSilent);
  if (!finder.FindFileOpen(pattern, String(), FILENAME_UNKNOWN)) return false;
  String entry;
  bool matches = false;
  while (finder.FindFileNext(entry, matches, false)) {
    String candidate;
    if (SequenceOf(entry, candidate) == number && StringCompare(candidate, wantedPattern, false) == 0) {
      file = entry;
      finder.FindFileClose();
      return true;
    }
  }
  return false;
}

// ---------------------------------------------------------------------------
// CFileParser

IoShowDialog CFileParser::MustShowDialog() const {
  const unsigned int properties = m_manager->GetProperties();
  const bool required = m_manager->IsLoading() ? (properties & kLoadDialogRequired) != 0
                                               : (properties & kSaveDialogRequired) != 0;
  return required ? IO_DIALOG_REQUIRED : IO_DIALOG_NONE;
}

// ---------------------------------------------------------------------------
// CIoOptions

CIoOptions::CIoOptions(bool loading) : m_flags(loading ? IO_OPTIONS_LOADING : 0u) { LoadPersistentBits(); }

CIoOptions::CIoOptions(const CIoOptions& other) : m_flags(other.m_flags), m_log(other.GetLog()) {
  m_parserOptions = other.m_parserOptions;
}

CIoOptions::~CIoOptions() {
  if (m_flags & IO_OPTIONS_LOG) g_persistentBits = m_flags & ~kLowBits;
}

void CIoOptions::SetFlag(unsigned int bits, bool on) {
  if (!on) {
    m_flags &= ~bits;
    return;
  }
  m_flags |= bits;
  if (bits == IO_OPTIONS_LOG) m_flags |= g_persistentBits.load();
}

void CIoOptions::AddLogInfo(IoLogInfo::loglevel level, const CXTString<wchar_t>& text) {
  IoLogInfo entry;
  entry.level = level;
  entry.text = text;
  CXSingleLock lock(&m_lock, true);
  m_log.Add(entry);
}

void CIoOptions::AddLogInfo(IoLogInfo::loglevel level, unsigned int code, const wchar_t* fileName) {
  AddLogInfo(level, CFileIo::GetIoErrorTxtFromCode(IsFlagSet(IO_OPTIONS_LOADING), static_cast<int>(code), fileName));
}

CIoOptions::CLog CIoOptions::GetLog() const {
  CXSingleLock lock(&m_lock, true);
  return m_log;
}

CXTString<wchar_t> CIoOptions::GetLogText(unsigned int levelMask) const {
  CXSingleLock lock(&m_lock, true);
  String text;
  for (int i = 0; i < m_log.GetSize(); ++i)
    if (static_cast<unsigned int>(m_log[i].level) & levelMask) text += m_log[i].text + L"\n";
  return text;
}

namespace {
std::atomic<CIoOptions::LogDisplay> g_logDisplay{nullptr};
}  // namespace

CIoOptions::LogDisplay CIoOptions::SetLogDisplay(LogDisplay display) { return g_logDisplay.exchange(display); }

void CIoOptions::DisplayLog(unsigned int levelMask, CWnd* parent) {
  if (IsSilentThread(0) || !IsFlagSet(IO_OPTIONS_LOG)) return;
  const CLog log = GetLog();
  if (log.GetSize() == 0) return;
  if (const LogDisplay display = g_logDisplay.load()) {
    display(log, levelMask, parent);
    return;
  }
  const String text = GetLogText(levelMask);
  if (!text.IsEmpty()) xMessageBox(static_cast<const wchar_t*>(text), 0, 0);
}

unsigned int CIoOptions::GetPersistentBits() { return g_persistentBits.load(); }
