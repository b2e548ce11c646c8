/*
 * Drives the loading and saving of a scene file around a format parser: it finds the parser, fills
 * the options, shows a dialog when asked, runs the parser behind an exception barrier and reports
 * the result. Read and Save first pass through a prepare step that sets m_prepared, then merge
 * parser defaults with either the caller's options or the saved preferences. Parsers come from the
 * base class or from a factory table shared by all drivers under one lock. The static helpers make
 * a short-lived driver for a file class just to reach its parser.
 */
#include <atomic>
#include <map>
#include <mutex>
#include <type_traits>

#include "3dqorl/scene/scene.h"
#include "3dqorl/scene/scene_io.h"
#include "qorltools/files/file_registry.h"
#include "qorltools/files/file_system.h"
#include "qorltools/runtime/xexception.h"
#include "qorltools/runtime/xtime.h"
#include "qorltools/services/app_profile.h"
#include "qorltools/services/log_file.h"
#include "qorltools/services/profile_utils.h"

namespace {

using String = CXTString<wchar_t>;

constexpr unsigned int kClassXsi = FCC("XSI ");
// The error of a format no parser of this system handles.
constexpr unsigned int kIdXsiUnsupported = 9572;

// Type properties: the load or save dialog is required; the kind of 3D files.
constexpr unsigned int kLoadDialogRequired = 0x40;
constexpr unsigned int kSaveDialogRequired = 0x100;
constexpr unsigned int kKind3D = 0x4000;

// Option flag: the options are shown for a real read or write (else as
// preferences, without a file).
constexpr unsigned int kOptionsForFile = 0x4;
constexpr unsigned int kOptionsAsPreferences = 0x2;

// Report levels: warnings and errors; everything.
constexpr unsigned int kReportFailures = 6;
constexpr unsigned int kReportAll = 255;

// Three kind bits, 1 + 2 + 4. Read treats a scene without any node of these kinds as empty.
constexpr unsigned int kCurveOrPatchOrPolygon = 7;

// Atomic, so one thread can replace the hook while another fetches it. Null means that no hook is
// set.
std::atomic<SceneNoticeHook> g_notice{nullptr};

// Taken by lookup and registration alike, since the table is shared by drivers on any thread.
std::mutex g_builtInLock;
// A local static is built on first use, so a factory registered during static initialisation
// elsewhere still finds a live table.
std::map<unsigned int, C3DIo::BuiltInParserFactory>& BuiltIns() {
  static std::map<unsigned int, C3DIo::BuiltInParserFactory> factories;
  return factories;
}

// The factory is handed back by value and called after the lock is released, so a factory that is
// slow, or registers another one itself, does not block on this lock.
C3DIo::BuiltInParserFactory FindBuiltIn(unsigned int fileClass) {
  std::lock_guard<std::mutex> lock(g_builtInLock);
  const auto found = BuiltIns().find(fileClass);
  return found == BuiltIns().end() ? nullptr : found->second;
}

unsigned int Elapsed(long long start) { return unsigned(timeGetTick() - start); }

}  // namespace

void SetSceneNoticeHook(SceneNoticeHook hook) { g_notice = hook; }
SceneNoticeHook GetSceneNoticeHook() { return g_notice; }

// Runs one parser call and turns whatever it throws into a reported parser error. True means only
// that the step ended without throwing; whether the file was read or written is told by the
// variables the step captured.
template <class Step>
bool C3DIo::RunParser(CIoOptions& options, Step&& step) {
  // Exceptions the parser registered on this thread go with this block.
  CXThreadExceptionScope scope;
  try {
    step();
    return true;
  } catch (CXException* e) {
    // The exception arrives as a pointer, so the handler has to dispose of it.
    e->Delete();
  } catch (...) {
  }
  SetIoError(IO_FILE_PARSER_EXCEPTION, &options, IoLogInfo::levelError);
  ReportIoError(&options, kReportFailures);
  return false;
}

C3DIo::C3DIo(const CFileNameSpec& file, unsigned int flags, CWnd* parent) : CFileIo(file, flags, parent) {}

C3DIo::C3DIo(unsigned int fileClass, unsigned int flags, CWnd* parent) : CFileIo(fileClass, flags, parent) {}

C3DIo::~C3DIo() { CloseParser(); }

// Registering a class again replaces its factory, and a null factory withdraws the class.
void C3DIo::RegisterBuiltInParser(unsigned int fileClass, BuiltInParserFactory factory) {
  std::lock_guard<std::mutex> lock(g_builtInLock);
  if (factory == nullptr)
    BuiltIns().erase(fileClass);
  else
    BuiltIns()[fileClass] = factory;
}

// Asks the base class first and the factory table second. A factory that returns null ends in the
// unknown type error, like a class that has no factory at all; XSI without a factory gets its own
// message.
CFileParser* C3DIo::InitParser() {
  if (CFileParser* parser = CFileIo::InitParser()) {
    // A plug-in's parser serves here only when it is a scene parser.
    if (GetParser() != nullptr) return parser;
    CloseParser();
    SetIoError(IO_FILE_UNKNOWN_TYPE);
    return nullptr;
  }
  // The qualified call picks the base class's version, which is compared with a file code; the
  // unqualified GetParser of this class gives the scene parser instead. With another code the
  // table is not consulted.
  if (CFileIo::GetParser() != FILE_CODE_KELVANE) return nullptr;
  const unsigned int fileClass = GetClass();
  // The table comes before the XSI test, so a factory registered for that class wins over the
  // unsupported message.
  if (const BuiltInParserFactory factory = FindBuiltIn(fileClass)) {
    m_parser = factory(*this);
    if (m_parser != nullptr) return m_parser;
  } else if (fileClass == kClassXsi) {
    // No parser of this system reads or writes them: the failure says so.
    SetIoError(xLoadString(kIdXsiUnsupported));
    return nullptr;
  }
  SetIoError(IO_FILE_UNKNOWN_TYPE);
  return nullptr;
}

// The flag has to fall together with the parser. Were it left set, the next prepare step would
// return at once and Read would go on without looking for a parser.
void C3DIo::CloseParser() {
  m_prepared = false;
  CFileIo::CloseParser();
}

// Does its work once per parser: later calls return at once until CloseParser. Options that carry
// the from-memory entry skip the test for a file, but then the file class must be known, since it
// alone selects the parser.
bool C3DIo::PrepareReading(CSceneImportOptions* options) {
  if (m_prepared) return true;
  if (options != nullptr && options->GetParserOptions().HasData(kSceneOptionFromMemory)) {
    if (GetClass() == 0) return false;
  } else if (!fileExists(GetCompleteName()) && !(IsURL(false) && IsURL(true))) {
    // Reached when the name is not on disk and does not pass both URL tests. A name that passes
    // both goes on to the parser without a file.
    SetIoError(IO_FILE_CANNOT_OPEN, options, IoLogInfo::levelError);
    ReportIoError(options, kReportFailures);
    return false;
  }
  if (InitParser() == nullptr) {
    // No parser reads the file: said now, when the read fails.
    ReportIoError(options, kReportFailures);
    return false;
  }
  m_prepared = true;
  return true;
}

// The target is not tested for existence, as a save may create it. The prepared flag is the same
// one PrepareReading uses, so a driver prepared for one direction counts as prepared for the other
// until CloseParser.
bool C3DIo::PrepareSaving(CSceneExportOptions* options) {
  if (m_prepared) return true;
  if (InitParser() == nullptr) {
    // No parser writes the file: said now, when the save fails.
    ReportIoError(options, kReportFailures);
    return false;
  }
  m_prepared = true;
  return true;
}

// False without a parser, which a caller cannot tell from a dialog the user cancelled.
bool C3DIo::LoadOptionsDialog(CSceneImportOptions& options) {
  C3DParser* parser = GetParser();
  return parser != nullptr && parser->LoadOptionsDialog(options);
}

bool C3DIo::SaveOptionsDialog(CSceneExportOptions& options) {
  C3DParser* parser = GetParser();
  return parser != nullptr && parser->SaveOptionsDialog(options);
}

// Returns the scene, or null when reading failed, was cancelled or gave nothing usable. Options
// passed by the caller only inherit from the parser's defaults; saved preferences and extraFlags
// come into play when options is null.
C3DScene* C3DIo::Read(bool dialog, CSceneImportOptions* options, unsigned long long extraFlags) {
  if (!PrepareReading(options)) return nullptr;
  C3DParser* parser = GetParser();
  CSceneImportOptions defaults(0);
  parser->LoadDefaultOptions(defaults);
  CSceneImportOptions* used = options;
  if (options != nullptr) {
    options->InheritFromDefault(defaults);
  } else {
    // A class that requires its dialog is not read with neither dialog nor options, as nothing
    // would have settled its parameters.
    if (!dialog && (GetProperties() & kLoadDialogRequired) != 0) return nullptr;
    // The stored parameters are loaded into a copy of the bag and fed back through
    // InitLoadOptionsFromPrefsData, which also adds the parser's default and forced flags. The
    // extra flags are set last, so that this rebuild cannot drop them.
    CCustomData saved = defaults.GetParserOptions();
    LoadIoParameters(true, saved, GetClass());
    InitLoadOptionsFromPrefsData(GetClass(), defaults, saved);
    defaults.SetImportFlag(extraFlags, true);
    used = &defaults;
  }

  // A silent driver shows no dialog even when one is asked for.
  if (dialog && !IsFlagSet(FILE_PARSER_SILENT)) {
    used->SetFlag(kOptionsForFile, true);
    if (!LoadOptionsDialog(*used)) {
      SetIoError(IO_FILE_CANCELLED, used, IoLogInfo::levelWarning);
      return nullptr;
    }
    // Only options built here are stored as preferences; those of the caller stay out of them.
    if (options == nullptr) SaveIoParameters(true, used->SaveToSavedPrefs(), GetClass());
  }

  const String name = GetCompleteName();
  C3DScene* scene = nullptr;
  {
    CXWaitCursor wait(!IsFlagSet(FILE_PARSER_SILENT));
    const long long start = timeGetTick();
    // If the parser throws, the assignment to scene does not take place and it stays null, so the
    // code below handles it like a parser that returned nothing.
    const bool ran = RunParser(*used, [&] {
      scene = parser->Read(name, *used);
      if (IsLogFileEnabled()) {
        if (scene != nullptr)
          WriteToLogFile(L"Read scene file %s in %d ms\n", static_cast<const wchar_t*>(name), Elapsed(start));
        else
          WriteToLogFile(L"Fails to read scene file %s\n", static_cast<const wchar_t*>(name));
      }
    });
    // Reported once: nothing more is shown for this driver.
    if (!ran) SetFlag(FILE_PARSER_SILENT, true);
  }

  if (scene != nullptr) {
    // A file name the parser has set itself is kept; only an empty one is filled in.
    if (scene->GetFilename().GetFileName().IsEmpty()) scene->SetFilename(CFileNameSpec(name, GetClass()));
    // The check-out runs before the count, so the count is made on the scene as the import options
    // leave it.
    scene->CheckoutImport(*used);
    // An empty scene is deleted and reported, and null is returned. No other parser is tried in
    // this case, because this one did produce a scene.
    if (scene->GetChildCount(nullptr, kCurveOrPatchOrPolygon, 0, true) == 0) {
      SetIoError(IO_FILE_NO_INFORMATION, used, IoLogInfo::levelWarning);
      scene->Delete();
      scene = nullptr;
      ReportIoError(used, kReportFailures);
    }
    return scene;
  }
  // CloseParser must come before the new Read: it clears m_prepared, without which PrepareReading
  // would not set up the next parser. The recursion goes on parser by parser until one returns a
  // scene or CanTryAnotherParser refuses, and then the failure is reported.
  if (CanTryAnotherParser()) {
    CloseParser();
    TryNextParser();
    return Read(dialog, options, 0);
  }
  ReportIoError(used, kReportFailures);
  return nullptr;
}

// Follows the same path as Read for the options, but has no fallback to another parser. The scene
// passed in may differ from the one written, which is whatever InitExport returns.
bool C3DIo::Save(bool dialog, C3DScene* scene, CSceneExportOptions* options, unsigned long long extraFlags) {
  if (scene == nullptr) return false;
  if (!PrepareSaving(options)) return false;
  C3DParser* parser = GetParser();
  // Set before the defaults are asked for, so that the parser can look at the scene while giving
  // them. It is set again below, once the scene to write is known.
  parser->SetScene(scene);
  CSceneExportOptions defaults(0);
  parser->SaveDefaultOptions(defaults);
  CSceneExportOptions* used = options;
  if (options != nullptr) {
    options->InheritFromDefault(defaults);
  } else {
    if (!dialog && (GetProperties() & kSaveDialogRequired) != 0) return false;
    CCustomData saved = defaults.GetParserOptions();
    LoadIoParameters(false, saved, GetClass());
    InitSaveOptionsFromPrefsData(GetClass(), defaults, saved);
    defaults.SetExportFlag(extraFlags, true);
    used = &defaults;
  }
  const String name = GetCompleteName();
  used->SetTargetPath(name);

  // An update needs data that a parser left in the scene and a parser that accepts that data.
  // Otherwise the flag is cleared here, before the dialog and CheckSaveOptions see the options,
  // and the file is written in full.
  if (used->IsExportFlagSet(EXPORT_UPDATE_FILE)) {
    unsigned int dataClass = 0;
    void* data = scene->GetParserData(dataClass, false);
    if (data == nullptr || !parser->CanUpdate(dataClass, data)) used->SetExportFlag(EXPORT_UPDATE_FILE, false);
  }

  bool saved = false;
  // A cancelled save skips the writing but still reaches the common failure report at the end,
  // whereas a cancelled Read returns at once.
  bool cancelled = false;
  if (dialog && !IsFlagSet(FILE_PARSER_SILENT)) {
    used->SetFlag(kOptionsForFile, true);
    if (!SaveOptionsDialog(*used)) {
      SetIoError(IO_FILE_CANCELLED, used, IoLogInfo::levelWarning);
      cancelled = true;
    } else if (options == nullptr) {
      SaveIoParameters(false, used->SaveToSavedPrefs(), GetClass());
    }
  }

  if (!cancelled) {
    CXWaitCursor wait(!IsFlagSet(FILE_PARSER_SILENT));
    parser->CheckSaveOptions(scene, *used);
    C3DScene* toWrite = scene->InitExport(*used);
    // A root without any child counts as nothing to save, just like a missing scene.
    if (toWrite == nullptr || toWrite->GetChildNode(toWrite->GetRoot()) == nullptr) {
      SetIoError(IO_FILE_NOTHING_TO_SAVE, used, IoLogInfo::levelError);
    } else {
      const long long start = timeGetTick();
      parser->SetScene(toWrite);
      unsigned int dataClass = 0;
      void* data = toWrite->GetParserData(dataClass, false);
      // If the step throws after saved became true, for instance while logging, saved is set back
      // to false, so a throw counts as a failed save.
      if (!RunParser(*used, [&] {
            // Tested again, because the options have passed through the dialog and
            // CheckSaveOptions since, and because the data now comes from the scene to write.
            if (used->IsExportFlagSet(EXPORT_UPDATE_FILE) && parser->CanUpdate(dataClass, data))
              saved = parser->Update(name, toWrite, data, *used);
            else
              saved = parser->Save(name, toWrite, *used);
            if (IsLogFileEnabled()) {
              if (saved)
                WriteToLogFile(L"Write scene %s in %d ms\n", static_cast<const wchar_t*>(name), Elapsed(start));
              else
                WriteToLogFile(L"Fails to write scene %s\n", static_cast<const wchar_t*>(name));
            }
          }))
        saved = false;
    }
    // Counterpart of InitExport. RunParser lets no exception through, so this is reached after a
    // good write, a throwing parser and an empty scene alike.
    C3DScene::ReleaseExport(*used);
  }

  if (saved) {
    SetIoError(IO_FILE_SUCCESS, used, IoLogInfo::levelInformation);
    ReportIoError(used, kReportAll);
    return true;
  }
  // A failure whose result still reads success would be reported as one, so 0 takes its place. A
  // more precise error set earlier, such as cancelled or nothing to save, is kept.
  if (GetIoError() == IO_FILE_SUCCESS) SetIoError(static_cast<IO_FILE_RESULT>(0), used, IoLogInfo::levelError);
  ReportIoError(used, kReportFailures);
  return false;
}

// The return value tells whether stored parameters were loaded. The options are rebuilt in both
// cases, so on false they still hold what the parser gives by default.
bool C3DIo::GetLoadOptionsPrefs(CSceneImportOptions& options) const {
  const bool loaded = LoadIoParameters(true, options.GetParserOptions(), GetClass());
  const CCustomData saved = options.GetParserOptions();
  InitLoadOptionsFromPrefsData(GetClass(), options, saved);
  return loaded;
}

bool C3DIo::GetSaveOptionsPrefs(CSceneExportOptions& options) const {
  const bool loaded = LoadIoParameters(false, options.GetParserOptions(), GetClass());
  const CCustomData saved = options.GetParserOptions();
  InitSaveOptionsFromPrefsData(GetClass(), options, saved);
  return loaded;
}

// Rebuilds the options from a saved bag, then adds the parser's flags: forced ones in every case,
// default ones only for an empty bag. With flags 0x2, default 0x1 and forced 0x4, a filled bag
// gives 0x6 and an empty one 0x7. Without a parser it returns false and the options keep what the
// bag gave them.
bool C3DIo::InitLoadOptionsFromPrefsData(unsigned int fileClass, CSceneImportOptions& options,
                                         const CCustomData& saved) {
  // The caller may pass the options' own bag. The copy makes sure that HasData below still answers
  // for the bag as it came in, whatever the calls in between do to the options.
  const CCustomData bag = saved;
  options.InitFromSavedPrefs(bag);
  C3DIo io(fileClass, FILE_PARSER_LOADING | FILE_PARSER_SILENT, nullptr);
  if (io.InitParser() == nullptr) return false;
  io.GetParser()->LoadDefaultOptions(options);
  unsigned long long flags = options.GetImportFlags();
  if (!bag.HasData()) flags |= options.GetDefaultFlags();
  options.SetImportFlags(flags | options.GetForcedFlags());
  return true;
}

// The same rule for the export flags. The temporary driver lacks FILE_PARSER_LOADING, so it looks
// for a parser that saves.
bool C3DIo::InitSaveOptionsFromPrefsData(unsigned int fileClass, CSceneExportOptions& options,
                                         const CCustomData& saved) {
  const CCustomData bag = saved;
  options.InitFromSavedPrefs(bag);
  C3DIo io(fileClass, FILE_PARSER_SILENT, nullptr);
  if (io.InitParser() == nullptr) return false;
  io.GetParser()->SaveDefaultOptions(options);
  unsigned long long flags = options.GetExportFlags();
  if (!bag.HasData()) flags |= options.GetDefaultFlags();
  options.SetExportFlags(flags | options.GetForcedFlags());
  return true;
}

namespace {

// The options a format dialog or a parameter summary works on: the bag,
// the saved parameters of the class, merged with the parser's defaults.
template <class OPTIONS>
void BuildOptions(C3DIo& io, unsigned int fileClass, bool loading, const CCustomData* bag, OPTIONS& options) {
  if (bag != nullptr) options.GetParserOptions() = *bag;
  // Runs on top of the bag copied in above. Both callers that hand in a bag open the driver with
  // FILE_PARSER_IGNORE_PARAMETERS.
  io.LoadIoParameters(loading, options.GetParserOptions(), fileClass);
  const CCustomData saved = options.GetParserOptions();
  // Decided at compile time, because each call compiles only with its own options type.
  if constexpr (std::is_same_v<OPTIONS, CSceneImportOptions>)
    C3DIo::InitLoadOptionsFromPrefsData(fileClass, options, saved);
  else
    C3DIo::InitSaveOptionsFromPrefsData(fileClass, options, saved);
}

}  // namespace

// Serves only classes registered as 3D files for which a parser exists; for others it returns
// false without showing anything. The options are marked as preferences, as no file takes part.
bool C3DIo::DisplayFormatDialog(unsigned int fileClass, bool loading, CCustomData* bag, CWnd* parent) {
  CFileExt type;
  if (!fileGetExtensionInfo(fileClass, type) || (type.GetKindOf() & kKind3D) == 0) return false;
  const unsigned int flags = FILE_PARSER_SILENT | (loading ? FILE_PARSER_LOADING : 0u) |
                             (bag != nullptr ? FILE_PARSER_IGNORE_PARAMETERS : 0u);
  C3DIo io(fileClass, flags, parent);
  if (io.InitParser() == nullptr) return false;
  C3DParser* parser = io.GetParser();
  bool accepted = false;
  if (loading) {
    CSceneImportOptions options(0);
    BuildOptions(io, fileClass, true, bag, options);
    options.SetFlag(kOptionsAsPreferences, true);
    accepted = parser->LoadOptionsDialog(options);
    if (bag != nullptr) *bag = options.SaveToSavedPrefs();
  } else {
    CSceneExportOptions options(0);
    BuildOptions(io, fileClass, false, bag, options);
    options.SetFlag(kOptionsAsPreferences, true);
    accepted = parser->SaveOptionsDialog(options);
    if (bag != nullptr) *bag = options.SaveToSavedPrefs();
  }
  return accepted;
}

// The text comes from the parser itself, so a class without one gives an empty string.
CXTString<wchar_t> C3DIo::GetParametersInfo(const CCustomData& bag, unsigned int fileClass, bool loading) {
  C3DIo io(fileClass, (loading ? FILE_PARSER_LOADING : 0u) | FILE_PARSER_IGNORE_PARAMETERS, nullptr);
  if (io.InitParser() == nullptr) return String();
  if (loading) {
    CSceneImportOptions options(0);
    BuildOptions(io, fileClass, true, &bag, options);
    return io.GetParser()->GetLoadParametersInfo(options);
  }
  CSceneExportOptions options(0);
  BuildOptions(io, fileClass, false, &bag, options);
  return io.GetParser()->GetSaveParametersInfo(options);
}

// Judges by the data class alone: the parser is given null data, so its CanUpdate has to accept
// null.
bool C3DIo::CanUpdate(unsigned int dataClass, unsigned int parserClass) {
  C3DIo io(parserClass, 0, nullptr);
  return io.InitParser() != nullptr && io.GetParser()->CanUpdate(dataClass, nullptr);
}

// A scene without parser data cannot be updated, so the answer is false before any parser is set
// up. With a null scene the parser is asked with class 0 and null data.
bool C3DIo::CanUpdate(unsigned int parserClass, C3DScene* scene) {
  unsigned int dataClass = 0;
  void* data = nullptr;
  if (scene != nullptr) {
    data = scene->GetParserData(dataClass, false);
    if (data == nullptr) return false;
  }
  C3DIo io(parserClass, 0, nullptr);
  return io.InitParser() != nullptr && io.GetParser()->CanUpdate(dataClass, data);
}

// The data is opaque here and goes to the parser of the given class and direction. False can also
// mean that no such parser was found, and then the data has not been touched.
bool C3DIo::ReleaseParser(bool loading, unsigned int fileClass, void* parserData) {
  C3DIo io(fileClass, loading ? FILE_PARSER_LOADING : 0u, nullptr);
  return io.InitParser() != nullptr && io.GetParser()->ReleaseParser(loading, parserData);
}
