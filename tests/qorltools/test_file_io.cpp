// The I/O base classes: result texts, parser choice through the file-type
// registry and init callbacks, the parser walk, error reports, saved I/O
// parameters in "io.prefs", numbered sequences, and a small loader and saver
// built on the bases.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "qorltools/controls/file_dialogs.h"
#include "qorltools/files/file_io.h"
#include "qorltools/files/file_registry.h"
#include "qorltools/files/file_system.h"
#include "qorltools/files/io_file.h"
#include "qorltools/files/prefs_file.h"
#include "qorltools/runtime/string_utils.h"
#include "qorltools/services/app_services.h"
#include "test_platform_folder.h"

namespace {

using String = CXTString<wchar_t>;
using CStrings = CXArray<String, const String&>;

// The string is copied out while the converter is still in scope, so the result does not depend on
// the converter's lifetime.
std::string Narrow(const String& text) {
  const XCW2A utf8(text, xEncodingUtf8);
  return std::string(static_cast<const char*>(utf8));
}

String Wide(const std::string& text) {
  const XCA2W wide(text.c_str(), xEncodingUtf8);
  return String(static_cast<const wchar_t*>(wide));
}

// --- file types registered for these tests ------------------------------------------

constexpr unsigned int kClassBuiltIn = FCC("TSKB");   // ".tskb", loaded and saved by 'KELV'
constexpr unsigned int kClassPlugin = FCC("TSKP");    // ".tskp", a plug-in's parser
constexpr unsigned int kClassRefused = FCC("TSKR");   // ".tskr", a callback that refuses
constexpr unsigned int kClassUnknown = FCC("TSKU");   // ".tsku", no loader
// The save-only type has to be registered ahead of kClassLoads. The default choice starts at the
// first registration of an extension, so this order is what forces a loading manager to walk on.
constexpr unsigned int kClassSaveOnly = FCC("TSW1");  // ".tskw", first and save-only
constexpr unsigned int kClassLoads = FCC("TSW2");     // ".tskw", second, loads
constexpr unsigned int kClassSaveA = FCC("TSV1");     // ".tskv", both save-only
constexpr unsigned int kClassSaveB = FCC("TSV2");
constexpr unsigned int kClassFailing = FCC("TSL1");   // ".tskl", a plug-in parser that fails
constexpr unsigned int kClassReader = FCC("TSL2");    // ".tskl", then the built-in reader
constexpr unsigned int kClassDialogs = FCC("TSKD");

// Stands in for both the plug-in's parser and the built-in reader. It counts its live instances,
// so a test can see from the outside when a manager creates, replaces or frees a parser.
class CountedParser : public CFileParser {
 public:
  explicit CountedParser(CFileIo& manager, bool fails = false) : CFileParser(manager), m_fails(fails) { ++s_alive; }
  ~CountedParser() override { --s_alive; }
  // Reads the file as one line of text into text; false on a bad format.
  bool Read(String& text) {
    // A failing parser gives up before it opens the file, so the file's content has no influence
    // on the walk to the next parser.
    if (m_fails) return false;
    IoFile file(IoFile::kSilent | IoFile::kMemoryBuffer);
    if (!file.OpenFile(GetIoMgr()->GetCompleteName(), true)) return false;
    char bytes[64] = {};
    // At most 63 bytes are read, so longer files are cut off. The file "TSK:hello" gives got = 9,
    // and the text is the 5 bytes after the mark.
    const unsigned int got = file.FileBufferRead(bytes, sizeof bytes - 1);
    file.CloseFile();
    // The length test comes first because got is unsigned: with fewer than 4 bytes, got - 4 would
    // wrap to a huge length. The content "not ours" passes the length test with 8 bytes and is
    // turned down by the comparison.
    if (got < 4 || std::memcmp(bytes, "TSK:", 4) != 0) return false;
    text = Wide(std::string(bytes + 4, got - 4));
    return true;
  }
  static int s_alive;

 private:
  bool m_fails;
};
int CountedParser::s_alive = 0;

// What the plug-in callback saw.
struct CallbackSeen {
  // The starting values differ from what the test expects (mode 1, a null parser), so a callback
  // that was never called cannot pass for one that received the right record.
  unsigned int mode = 99;
  const void* manager = nullptr;
  unsigned int classId = 0;
  const void* parser = reinterpret_cast<const void*>(1);
  CFileParser* created = nullptr;
} g_seen;

// Plays the plug-in's side of the callback: it copies the incoming fields to g_seen, then writes a
// new parser back into the record. The offsets assume 8-byte pointers: manager at 0, class id at
// 8, four bytes of padding, parser at 16. A change in the record's layout breaks this function
// even though it still compiles.
bool PluginCallback(IoPluginMode mode, void* data) {
  // The record is read by its byte layout, as a plug-in built apart would.
  const unsigned char* bytes = static_cast<const unsigned char*>(data);
  g_seen.mode = mode;
  std::memcpy(&g_seen.manager, bytes + 0, 8);
  std::memcpy(&g_seen.classId, bytes + 8, 4);
  std::memcpy(&g_seen.parser, bytes + 16, 8);
  // This cast from an untyped pointer is right only if the record holds the address of the CFileIo
  // base, which is why the test compares the field with a CFileIo pointer.
  CFileIo* manager = static_cast<CFileIo*>(const_cast<void*>(g_seen.manager));
  // One callback serves two types, and the class id alone decides whether the parser fails: TSKP
  // gives a working one, TSL1 a failing one.
  CFileParser* parser = new CountedParser(*manager, g_seen.classId == kClassFailing);
  // Storing the pointer in the record hands the parser over. The manager frees it, so nothing here
  // may delete it; g_seen.created only keeps the address for comparison.
  std::memcpy(static_cast<unsigned char*>(data) + 16, &parser, 8);
  g_seen.created = parser;
  return true;
}

// Returns false and leaves the record as it was, so the manager gets no parser to adopt.
bool RefusingCallback(IoPluginMode, void*) { return false; }

void Register(unsigned int classId, const wchar_t* extensions, unsigned int properties, unsigned int loader,
              unsigned int saver, InitIoCallback callback = nullptr) {
  CFileExt record;
  record.description = L"Test files";
  record.extensions = extensions;
  record.classId = classId;
  record.properties = properties;
  record.loader = loader;
  record.saver = saver;
  record.initIo = callback;
  fileRegisterFile(record);
}

// Runs from the SetUp of every FileIoTest, but the static initialiser does the work once per
// process. Repeating it would offer the same types to the registry again, and the walk tests count
// on a fixed list per extension.
void RegisterTestTypes() {
  static const bool done = [] {
    Register(kClassBuiltIn, L".tskb", 0x3, FILE_CODE_KELVANE, FILE_CODE_KELVANE);
    Register(kClassPlugin, L".tskp", 0x3, FILE_CODE_PLUGIN, FILE_CODE_PLUGIN, &PluginCallback);
    Register(kClassRefused, L".tskr", 0x3, FILE_CODE_CALLBACK, FILE_CODE_CALLBACK, &RefusingCallback);
    Register(kClassUnknown, L".tsku", 0x3, FILE_CODE_NONE, FILE_CODE_NONE);
    Register(kClassSaveOnly, L".tskw", 0x2, FILE_CODE_KELVANE, FILE_CODE_KELVANE);
    Register(kClassLoads, L".tskw", 0x1, FILE_CODE_KELVANE, FILE_CODE_KELVANE);
    Register(kClassSaveA, L".tskv", 0x2, FILE_CODE_KELVANE, FILE_CODE_KELVANE);
    Register(kClassSaveB, L".tskv", 0x2, FILE_CODE_KELVANE, FILE_CODE_KELVANE);
    // The failing plug-in type comes before the built-in reader, so a load of a ".tskl" file must
    // fail once before it can succeed.
    Register(kClassFailing, L".tskl", 0x3, FILE_CODE_PLUGIN, FILE_CODE_PLUGIN, &PluginCallback);
    Register(kClassReader, L".tskl", 0x3, FILE_CODE_KELVANE, FILE_CODE_KELVANE);
    // The only type with the bits 0x40 and 0x80; the dialog test relies on them to get an answer
    // other than IO_DIALOG_NONE.
    Register(kClassDialogs, L".tskd", 0x3 | 0x40 | 0x80, FILE_CODE_KELVANE, FILE_CODE_KELVANE);
    return true;
  }();
  (void)done;
}

// A manager that exposes the protected parser steps.
class TestManager : public CFileIo {
 public:
  using CFileIo::CFileIo;
  using CFileIo::CanTryAnotherParser;
  using CFileIo::CloseParser;
  using CFileIo::InitParser;
  using CFileIo::TryNextParser;
};

// The smallest loader on the bases: parser by extension, walk to the next
// parser when one fails, one report at the end.
class TestLoader : public CFileIo {
 public:
  TestLoader(const String& path, unsigned int flags) : CFileIo(CFileNameSpec(path, 0), flags | FILE_PARSER_LOADING, nullptr) {}
  // The base returns null for a built-in code and leaves creating the parser to the derived class.
  // It returns null for an unknown type too, so the code is checked before a parser is made.
  // Keeping it in m_parser lets CloseParser release it like an adopted one.
  CFileParser* InitParser() override {
    CFileParser* parser = CFileIo::InitParser();
    if (parser == nullptr && GetParser() == FILE_CODE_KELVANE) {
      m_parser = new CountedParser(*this);
      parser = m_parser;
    }
    return parser;
  }
  // Every pass tries one registered parser. For "scene.tskl" the first pass gets the failing TSL1
  // parser, closes it and steps on; the second gets the TSL2 reader and succeeds. All exits from
  // the loop lead to the single report at the end, so the user sees one message however many
  // parsers were tried.
  bool Load(String& text, CIoOptions* options) {
    bool loaded = false;
    for (;;) {
      auto* parser = dynamic_cast<CountedParser*>(InitParser());
      // No usable parser ends the walk without setting an error here, because InitParser has
      // already recorded the unknown type.
      if (parser == nullptr) break;
      // The check comes after the parser choice, so an unknown type is reported as such even if
      // the file is missing too. A missing file ends the walk, since another parser could not read
      // it either.
      if (!fileExists(GetCompleteName(), nullptr)) {
        SetIoError(IO_FILE_CANNOT_OPEN, options);
        break;
      }
      if (parser->Read(text)) {
        loaded = true;
        SetIoError(IO_FILE_SUCCESS);
        break;
      }
      // Only the last parser's failure is recorded. Setting the error earlier would put an entry
      // in the options' log for a load that may still succeed.
      if (!CanTryAnotherParser()) {
        SetIoError(IO_FILE_BAD_FORMAT, options);
        break;
      }
      // The failed parser is released while the manager still describes its type; only then does
      // the manager move to the next registration.
      CloseParser();
      TryNextParser();
    }
    // After a success the recorded result is IO_FILE_SUCCESS, and the report shows nothing, so the
    // call needs no condition.
    ReportIoError(options, 6);
    CloseParser();
    return loaded;
  }
};

// The matching saver: writes through a buffered IoFile.
class TestSaver : public CFileIo {
 public:
  explicit TestSaver(const String& path) : CFileIo(CFileNameSpec(path, 0), FILE_PARSER_SILENT, nullptr) {}
  // Needs no parser: the bytes go straight to the file. A failed open is recorded in the manager
  // but not reported, and the caller learns of it from the return value.
  bool Save(const std::string& text) {
    IoFile file(IoFile::kSilent | IoFile::kMemoryBuffer);
    if (!file.OpenFile(GetCompleteName(), false)) {
      SetIoError(IO_FILE_CANNOT_OPEN);
      return false;
    }
    // The four-byte mark is the one CountedParser::Read looks for, so the two must change
    // together.
    const std::string bytes = "TSK:" + text;
    file.FileWrite(bytes.data(), unsigned(bytes.size()));
    file.CloseFile();
    return true;
  }
};

// Passes the saved bag in and out unchanged, which is enough for tests that need an options object
// with flags and a log.
class TestOptions : public CIoOptions {
 public:
  explicit TestOptions(bool loading) : CIoOptions(loading) {}
  void InitFromSavedPrefs(const CCustomData& saved) override { m_parserOptions = saved; }
  const CCustomData& SaveToSavedPrefs() override { return m_parserOptions; }
};

class FileIoTest : public PlatformFolderTest {
 protected:
  // The base SetUp has to run first, as m_dir and Path depend on the folder it prepares. The
  // preferences path then points inside that folder, so "io.prefs" starts out absent in every
  // test.
  void SetUp() override {
    PlatformFolderTest::SetUp();
    RegisterTestTypes();
    m_product = GetInternalProductName();
    SetInternalProductName(m_product, true);
    SetUserPreferencesPath(Wide(m_dir + "/prefs/"));
    // A fatal failure in SetUp makes the framework skip the test body, so no test runs without its
    // preferences folder.
    ASSERT_EQ(mkdir(Path("prefs").c_str(), 0755), 0);
    EnablePreferencesSaving(true);
  }
  void TearDown() override {
    SetInternalProductName(m_product, true);
    // The switch is global, so it is put back on here whatever state a test left it in.
    EnablePreferencesSaving(true);
    PlatformFolderTest::TearDown();
  }
  String WPath(const std::string& name) const { return Wide(Path(name)); }

  String m_product;
};

// --- result texts -------------------------------------------------------------------

TEST(FileIoTextTest, CodesGiveTheirTexts) {
  // Pins the actual words of one text. The other checks compare against xLoadString and would not
  // notice a changed string.
  const String unknown = xLoadString(5384);
  ASSERT_EQ(unknown, String(L"An unknown error occurs during file access"));
  struct Case {
    int code;
    bool loading;
    unsigned int id;
  };
  // Codes without a text of their own, such as -5, 0 and -13, fall back to 5384. So does -12,
  // because this static call has no recorded text to show. Code 1 alone is tried in both
  // directions: 5226 for loading, 5227 for saving. Code -1 is left to the next test, as its text
  // contains the file name.
  const Case cases[] = {
      {-5, true, 5384},  {0, true, 5384},    {-13, false, 5384}, {-12, true, 5384}, {1, true, 5226},
      {1, false, 5227},  {-2, true, 5385},   {-3, true, 5377},   {-4, true, 5382},  {-6, true, 5379},
      {-7, true, 5376},  {-8, false, 5383},  {-9, false, 5378},  {-10, true, 5381}, {-11, true, 5387},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CFileIo::GetIoErrorTxtFromCode(c.loading, c.code, L"/data/scene.3dif"), xLoadString(c.id)) << c.code;
    // Two missing strings would compare equal above, so the text must also be non-empty.
    EXPECT_FALSE(xLoadString(c.id).IsEmpty()) << c.id;
  }
}

TEST(FileIoTextTest, CannotOpenNamesTheFileWithoutItsFolder) {
  // Both separators are tried, because the folder must be cut off a Windows path as well as a
  // POSIX one.
  for (const wchar_t* path : {L"/data/scene.3dif", L"C:\\data\\scene.3dif"}) {
    const String text = CFileIo::GetIoErrorTxtFromCode(true, -1, path);
    EXPECT_EQ(text, FormatString(5179, L"scene.3dif"));
    EXPECT_GE(text.Find(L"Can't open the file scene.3dif."), 0) << Narrow(text);
    EXPECT_LT(text.Find(L"data"), 0);
  }
}

TEST_F(FileIoTest, ErrorsAreRecordedAndLogged) {
  CFileIo manager(CFileNameSpec(WPath("a.tskb"), 0), FILE_PARSER_LOADING, nullptr);
  EXPECT_EQ(manager.GetIoError(), 1);
  EXPECT_EQ(manager.GetIoErrorTxt(), xLoadString(5226));
  TestOptions options(true);
  // Giving a text instead of a code records -12 and keeps the text; the log entry takes the level
  // passed in.
  manager.SetIoError(String(L"the header is short"), &options, IoLogInfo::levelWarning);
  EXPECT_EQ(manager.GetIoError(), -12);
  EXPECT_EQ(manager.GetIoErrorTxt(), String(L"the header is short"));
  manager.SetIoError(IO_FILE_CANNOT_OPEN, &options);
  EXPECT_EQ(manager.GetIoErrorTxt(), FormatString(5179, L"a.tskb"));
  // The bare code -12 drops the earlier text, and the general one is returned. No options are
  // passed, so the log stays at two entries.
  manager.SetIoError(IO_FILE_ERROR_TEXT);
  EXPECT_EQ(manager.GetIoErrorTxt(), xLoadString(5384));

  const CIoOptions::CLog log = options.GetLog();
  ASSERT_EQ(log.GetSize(), 2);
  EXPECT_EQ(log[0].level, IoLogInfo::levelWarning);
  EXPECT_EQ(log[0].text, String(L"the header is short"));
  EXPECT_EQ(log[1].level, IoLogInfo::levelError);
  EXPECT_EQ(log[1].text, FormatString(5179, L"a.tskb"));
  // The level filter leaves out the warning; an entry in the joined text ends with a line break.
  EXPECT_EQ(options.GetLogText(IoLogInfo::levelError), FormatString(5179, L"a.tskb") + L"\n");
}

// --- parser choice ------------------------------------------------------------------------

TEST_F(FileIoTest, BuiltInCodeGivesNoParserAndKeepsTheResult) {
  TestManager manager(CFileNameSpec(WPath("a.tskb"), 0), FILE_PARSER_LOADING, nullptr);
  EXPECT_EQ(manager.GetParser(), FILE_CODE_KELVANE);
  // Null is no error here: the type is known, and a derived manager such as TestLoader is expected
  // to supply the parser. The result therefore stays at 1.
  EXPECT_EQ(manager.InitParser(), nullptr);
  EXPECT_EQ(manager.GetIoError(), 1);
}

TEST_F(FileIoTest, PluginCallbackReceivesTheRecordAndItsParserIsAdopted) {
  // The count is taken as a baseline instead of assuming zero, so parsers alive elsewhere would
  // not upset the checks.
  const int alive = CountedParser::s_alive;
  {
    TestManager manager(CFileNameSpec(WPath("a.tskp"), 0), FILE_PARSER_LOADING, nullptr);
    g_seen = CallbackSeen();
    CFileParser* parser = manager.InitParser();
    EXPECT_EQ(g_seen.mode, 1u);
    EXPECT_EQ(g_seen.manager, static_cast<CFileIo*>(&manager));
    EXPECT_EQ(g_seen.classId, kClassPlugin);
    EXPECT_EQ(g_seen.parser, nullptr);
    ASSERT_NE(parser, nullptr);
    EXPECT_EQ(parser, g_seen.created);
    EXPECT_EQ(manager.GetCurrentParser(), parser);
    EXPECT_EQ(parser->GetIoMgr(), &manager);
    EXPECT_EQ(CountedParser::s_alive, alive + 1);
    // A new parser replaces the old one; a copy of the manager has none.
    manager.InitParser();
    // The second call ran the callback again, yet the count is unchanged, so the first parser has
    // been destroyed. The local pointer to it is stale from here on.
    EXPECT_EQ(CountedParser::s_alive, alive + 1);
    TestManager copy(manager);
    EXPECT_EQ(copy.GetCurrentParser(), nullptr);
    EXPECT_EQ(copy.GetCompleteName(), manager.GetCompleteName());
  }
  EXPECT_EQ(CountedParser::s_alive, alive);
}

TEST_F(FileIoTest, RefusedOrMissingParsersGiveUnknownType) {
  // Three ways to the same result: a callback that returns false, a registration with
  // FILE_CODE_NONE, and an extension with no registration. The earlier text is set first to show
  // that the failure replaces it.
  for (const char* name : {"a.tskr", "a.tsku", "a.nosuchtype"}) {
    SCOPED_TRACE(name);
    TestManager manager(CFileNameSpec(WPath(name), 0), FILE_PARSER_LOADING, nullptr);
    manager.SetIoError(String(L"earlier"));
    EXPECT_EQ(manager.InitParser(), nullptr);
    EXPECT_EQ(manager.GetIoError(), -2);
    EXPECT_EQ(manager.GetIoErrorTxt(), xLoadString(5385));
  }
}

TEST_F(FileIoTest, DefaultChoiceWalksToAParserThatCanDoTheJob) {
  // The first ".tskw" type has only property 0x2, so a loading manager passes over it to TSW2 with
  // 0x1. Without the loading flag the first type already fits, and the manager stays on it.
  TestManager loader(CFileNameSpec(WPath("a.tskw"), 0), FILE_PARSER_LOADING, nullptr);
  EXPECT_EQ(loader.GetClass(), kClassLoads);
  EXPECT_TRUE(loader.IsMultiParserExtension());
  TestManager saver(CFileNameSpec(WPath("a.tskw"), 0), 0, nullptr);
  EXPECT_EQ(saver.GetClass(), kClassSaveOnly);
  // No registration can load: the walk stops on the last one.
  TestManager none(CFileNameSpec(WPath("a.tskv"), 0), FILE_PARSER_LOADING, nullptr);
  EXPECT_EQ(none.GetClass(), kClassSaveB);
  // A class given by the caller is kept.
  TestManager given(CFileNameSpec(WPath("a.tskw"), kClassSaveOnly), FILE_PARSER_LOADING, nullptr);
  EXPECT_EQ(given.GetClass(), kClassSaveOnly);
}

TEST_F(FileIoTest, ManagerOfAClassTakesItsMainExtension) {
  CFileIo manager(kClassBuiltIn, FILE_PARSER_LOADING, nullptr);
  EXPECT_EQ(manager.GetClass(), kClassBuiltIn);
  EXPECT_EQ(manager.GetExtension(), String(L".tskb"));
}

TEST_F(FileIoTest, DialogNeedsFollowTheTypeProperties) {
  EXPECT_EQ(CFileIo::HasDialog(kClassDialogs, true), IO_DIALOG_REQUIRED);
  EXPECT_EQ(CFileIo::HasDialog(kClassDialogs, false), IO_DIALOG_OFFERED);
  EXPECT_EQ(CFileIo::HasDialog(kClassBuiltIn, true), IO_DIALOG_NONE);
  EXPECT_EQ(CFileIo::HasDialog(FCC("NONE"), true), IO_DIALOG_NONE);
  CFileIo loading(CFileNameSpec(WPath("a.tskd"), 0), FILE_PARSER_LOADING, nullptr);
  CFileIo saving(CFileNameSpec(WPath("a.tskd"), 0), 0, nullptr);
  // The parser takes the direction from its manager. Saving gives NONE although HasDialog says
  // OFFERED: a dialog that is merely offered is not one that must be shown.
  EXPECT_EQ(CountedParser(loading).MustShowDialog(), IO_DIALOG_REQUIRED);
  EXPECT_EQ(CountedParser(saving).MustShowDialog(), IO_DIALOG_NONE);
}

// --- the whole path ---------------------------------------------------------------------

TEST_F(FileIoTest, LoaderReadsThroughTheNextParserAfterAFailure) {
  TestSaver saver(WPath("scene.tskl"));
  ASSERT_TRUE(saver.Save("hello"));
  EXPECT_EQ(Read("scene.tskl"), "TSK:hello");

  TestLoader loader(WPath("scene.tskl"), 0);
  EXPECT_EQ(loader.GetClass(), kClassFailing);
  String text;
  testing::internal::CaptureStderr();
  EXPECT_TRUE(loader.Load(text, nullptr));
  // The first parser's failure must leave no trace for the user once the second has read the file.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(text, String(L"hello"));
  EXPECT_EQ(loader.GetClass(), kClassReader);
  EXPECT_EQ(loader.GetIoError(), 1);
}

TEST_F(FileIoTest, LoaderReportsAnErrorOnce) {
  struct Case {
    const char* what;
    const char* file;
    const char* content;
    int code;
  };
  const Case cases[] = {
      {"missing file", "lost.tskb", nullptr, -1},
      {"bad format", "bad.tskb", "not ours", -3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A null content means the file is not created, which gives the "missing file" case.
    if (c.content != nullptr) Write(c.file, c.content);
    TestLoader loader(WPath(c.file), 0);
    TestOptions options(true);
    String text;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(loader.Load(text, &options));
    const std::string shown = testing::internal::GetCapturedStderr();
    EXPECT_EQ(loader.GetIoError(), c.code);
    // The caption holds the bare file name, so it marks one message box in the captured output.
    // Counting its occurrences shows that the report came exactly once.
    const std::string caption = Narrow(FormatString(5380, static_cast<const wchar_t*>(Wide(c.file))));
    size_t count = 0;
    for (size_t at = shown.find(caption); at != std::string::npos; at = shown.find(caption, at + 1)) ++count;
    EXPECT_EQ(count, 1u) << shown;
    EXPECT_NE(shown.find(Narrow(loader.GetIoErrorTxt())), std::string::npos) << shown;
    // SetIoError has already logged the error; the report must not add a second entry.
    EXPECT_EQ(options.GetLog().GetSize(), 1);
  }
}

TEST_F(FileIoTest, ReportShowsNothingWhenSilentSuccessfulOrLoggedElsewhere) {
  CFileIo manager(CFileNameSpec(WPath("a.tskb"), 0), FILE_PARSER_LOADING, nullptr);
  TestOptions logChoice(true);
  // Choosing to show the log is separate from using it: IO_OPTIONS_LOG is still off. The entry is
  // kept all the same, and the second half of the test finds it in the log window.
  logChoice.SetFlag(CIoOptions::IO_OPTIONS_SHOW_LOG, true);
  logChoice.AddLogInfo(IoLogInfo::levelError, String(L"entry"));

  testing::internal::CaptureStderr();
  EXPECT_TRUE(manager.ReportIoError(nullptr, 6));  // success
  manager.SetIoError(IO_FILE_BAD_FORMAT);
  // The log is chosen but not in use: nothing at all.
  EXPECT_TRUE(manager.ReportIoError(&logChoice, 6));
  manager.SetSilentMode(true);
  EXPECT_TRUE(manager.ReportIoError(nullptr, 6));
  // Silent mode still takes over the text but leaves the code at -3, as the next two checks show.
  EXPECT_TRUE(manager.ReportIoError(String(L"silent text")));
  EXPECT_EQ(manager.GetIoErrorTxt(), String(L"silent text"));
  EXPECT_EQ(manager.GetIoError(), -3);
  manager.SetSilentMode(false);
  // The thread's own switch silences a manager that is not silent itself. It is switched off
  // again, since the last part needs the report to be shown.
  SetSilentThread(true, 0);
  EXPECT_TRUE(manager.ReportIoError(nullptr, 6));
  SetSilentThread(false, 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

  // In use, the log is shown in the log window in place of the warning box.
  static std::wstring shownLog;
  shownLog.clear();
  // The lambda captures nothing and writes to a static string, so it can be passed as a plain
  // function. The display it replaces is kept and put back after the report. The mask comes from
  // the report's argument 6, which lets the error through and holds back the information entry.
  const CIoOptions::LogDisplay window = CIoOptions::SetLogDisplay([](const CIoOptions::CLog& log, unsigned mask, CWnd*) {
    for (int i = 0; i < log.GetSize(); ++i)
      if ((static_cast<unsigned>(log[i].level) & mask) != 0) shownLog += std::wstring(log[i].text) + L"\n";
  });
  logChoice.SetFlag(CIoOptions::IO_OPTIONS_LOG, true);
  logChoice.AddLogInfo(IoLogInfo::levelInformation, String(L"not shown"));
  testing::internal::CaptureStderr();
  EXPECT_TRUE(manager.ReportIoError(&logChoice, 6));
  const std::string shown = testing::internal::GetCapturedStderr();
  CIoOptions::SetLogDisplay(window);
  EXPECT_NE(shownLog.find(L"entry"), std::wstring::npos);
  EXPECT_EQ(shownLog.find(L"not shown"), std::wstring::npos);
  EXPECT_EQ(shown.find(Narrow(xLoadString(5377))), std::string::npos) << shown;
}

// --- saved parameters -------------------------------------------------------------------

TEST_F(FileIoTest, PreferencesPathIsBesideTheProductFile) {
  const String prefs = GetPreferencesFile();
  EXPECT_EQ(CFileIo::GetPreferencesFilePath(), fileRemoveExtension(prefs) + L"io.prefs");
  EXPECT_EQ(Narrow(fileStripName(CFileIo::GetPreferencesFilePath())), m_dir + "/prefs/");
}

TEST_F(FileIoTest, ParametersAreSavedPerClassAndDirection) {
  CFileIo manager(CFileNameSpec(WPath("a.tskb"), 0), 0, nullptr);
  CCustomData bag;
  bag.SetInt(FCC("QUAL"), 80);
  // Saving also writes the class id into the caller's bag. That is why the loaded bag can be
  // compared with this one directly later on.
  ASSERT_TRUE(manager.SaveIoParameters(false, bag, kClassBuiltIn));
  unsigned int saved = 0;
  EXPECT_TRUE(bag.GetUInt(CFileIo::kValueClass, saved));
  EXPECT_EQ(saved, kClassBuiltIn);

  CCustomData loaded;
  EXPECT_TRUE(manager.LoadIoParameters(false, loaded, kClassBuiltIn));
  EXPECT_TRUE(loaded.IsEqual(bag));
  // No record for loading: the defaults stay.
  CCustomData defaults;
  defaults.SetInt(FCC("QUAL"), 50);
  // A failed load must leave the bag alone, so callers can fill in defaults first and ignore the
  // return value: QUAL stays 50 and does not become the 80 saved for the other direction.
  EXPECT_FALSE(manager.LoadIoParameters(true, defaults, kClassBuiltIn));
  int quality = 0;
  EXPECT_TRUE(defaults.GetInt(FCC("QUAL"), quality));
  EXPECT_EQ(quality, 50);

  // The record file holds the record under (class, 0).
  CCustomData record;
  EXPECT_TRUE(LoadCustomDataFromPrefs(record, CFileIo::GetPreferencesFilePath(), kClassBuiltIn, 0));
  EXPECT_TRUE(record.IsEqual(bag));
}

TEST_F(FileIoTest, IgnoredOrDisabledParametersTouchNothing) {
  CFileIo ignoring(CFileNameSpec(WPath("a.tskb"), 0), FILE_PARSER_IGNORE_PARAMETERS, nullptr);
  CCustomData bag;
  EXPECT_FALSE(ignoring.SaveIoParameters(false, bag, kClassBuiltIn));
  // The bag is not even stamped with the class id, so the refusal comes before any change to the
  // caller's data.
  EXPECT_FALSE(bag.HasData(CFileIo::kValueClass));
  EXPECT_FALSE(ignoring.LoadIoParameters(false, bag, kClassBuiltIn));

  CFileIo manager(CFileNameSpec(WPath("a.tskb"), 0), 0, nullptr);
  // The global switch blocks loading as well as saving.
  EnablePreferencesSaving(false);
  EXPECT_FALSE(manager.SaveIoParameters(false, bag, kClassBuiltIn));
  EXPECT_FALSE(manager.LoadIoParameters(false, bag, kClassBuiltIn));
  EnablePreferencesSaving(true);
  EXPECT_FALSE(fileExists(CFileIo::GetPreferencesFilePath(), nullptr));
}

// The stored 0x12345678 comes back as 0x12340000: only the upper 16 bits persist. Switching both
// log flags on together leaves the flags at 0x10005, while switching on the log bit alone merges
// to 0x12350005. Clearing the stored bits and setting 0x0007 gives 0x10007, of which 0x10000 is
// kept when the options object ends, and that value is what the record file must hold after
// closing.
TEST_F(FileIoTest, PersistentOptionBitsComeFromAndReturnToTheRecordFile) {
  // The bits are loaded once per process: the check runs in a fresh one.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Each check sets its own bit in the exit code, so the code tells which ones failed: 8 means
  // only the fourth. The inner block matters, because the bits are read back after the options
  // object has been destroyed.
  EXPECT_EXIT(
      {
        InitKelvaneApplication(nullptr, nullptr, 0, nullptr);
        CCustomData stored;
        stored.SetUInt(CFileIo::kValuePersistentBits, 0x12345678);
        SaveCustomDataToPrefs(stored, CFileIo::GetPreferencesFilePath(), CFileIo::kKeyIoSettings,
                              CFileIo::kKeyPersistentBits);
        int failures = 0;
        {
          TestOptions options(true);
          failures |= (CIoOptions::GetPersistentBits() != 0x12340000u) << 0;
          // Only switching on exactly the log bit merges the bits.
          options.SetFlag(CIoOptions::IO_OPTIONS_LOG | CIoOptions::IO_OPTIONS_SHOW_LOG, true);
          failures |= (options.GetFlags() != 0x10005u) << 1;
          options.SetFlag(CIoOptions::IO_OPTIONS_LOG, false);
          options.SetFlag(CIoOptions::IO_OPTIONS_LOG, true);
          failures |= (options.GetFlags() != (0x10005u | 0x12340000u)) << 2;
          options.SetFlag(0x12340000u, false);
          options.SetFlag(0x0007, true);
        }
        failures |= (CIoOptions::GetPersistentBits() != 0x10000u) << 3;
        CloseKelvaneApplication(0);
        CCustomData saved;
        LoadCustomDataFromPrefs(saved, CFileIo::GetPreferencesFilePath(), CFileIo::kKeyIoSettings,
                                CFileIo::kKeyPersistentBits);
        unsigned int bits = 0;
        saved.GetUInt(CFileIo::kValuePersistentBits, bits);
        failures |= (bits != 0x10000u) << 4;
        // The fresh process made its own folder in SetUp; TearDown never
        // runs there.
        PlatformFolderTest::TearDown();
        _exit(failures);
      },
      testing::ExitedWithCode(0), "");
}

// --- numbered sequences ------------------------------------------------------------------

TEST_F(FileIoTest, FileListHoldsTheSequenceInNumberOrder) {
  // Three names must be left out: shot0002 for its extension, shots0003 and take0003 for their
  // prefix. The files are not written in number order, and the gaps 1, 7, 10 must not end the
  // sequence.
  for (const char* name : {"shot0001.png", "shot0010.png", "shot0002.tif", "shots0003.png", "take0003.png",
                           "shot0007.png"})
    Write(name, "x");
  CFileIo manager(CFileNameSpec(WPath("shot0007.png"), 0), FILE_PARSER_LOADING, nullptr);
  CStrings files;
  ASSERT_TRUE(manager.GetFileList(files, nullptr, nullptr, false));
  ASSERT_EQ(files.GetSize(), 3);
  EXPECT_EQ(Narrow(files[0]), Path("shot0001.png"));
  EXPECT_EQ(Narrow(files[1]), Path("shot0007.png"));
  EXPECT_EQ(Narrow(files[2]), Path("shot0010.png"));
  // The manager still describes its own file.
  EXPECT_EQ(manager.GetName(), String(L"shot0007.png"));

  CStrings names;
  // An entry for which the filter returns false is dropped. The last argument of GetFileList then
  // selects bare names instead of full paths.
  const auto notTen = [](const wchar_t* entry, void*) { return std::wcsstr(entry, L"0010") == nullptr; };
  ASSERT_TRUE(manager.GetFileList(names, notTen, nullptr, true));
  ASSERT_EQ(names.GetSize(), 2);
  EXPECT_EQ(names[0], String(L"shot0001.png"));
  EXPECT_EQ(names[1], String(L"shot0007.png"));

  CStrings none;
  const auto nothing = [](const wchar_t*, void*) { return false; };
  EXPECT_FALSE(manager.GetFileList(none, nothing, nullptr, false));
}

// "fa0012.png" fits the wildcard and ends in 12, yet it is not a match: the star stands for the
// number alone. A failed search empties the result, which still held the earlier name. Without a
// star the name is taken as it is, so 99 is ignored and only the file's existence counts.
TEST_F(FileIoTest, MatchingFileHasTheNumberAndTheSequencePattern) {
  Write("fa0012.png", "x");
  Write("f0012.png", "x");
  String found;
  ASSERT_TRUE(CFileIo::FindMatchingFile(found, WPath("f*.png"), 12));
  EXPECT_EQ(Narrow(found), Path("f0012.png"));
  EXPECT_FALSE(CFileIo::FindMatchingFile(found, WPath("f*.png"), 13));
  EXPECT_TRUE(found.IsEmpty());
  EXPECT_TRUE(CFileIo::FindMatchingFile(found, WPath("fa0012.png"), 99));
  EXPECT_EQ(Narrow(found), Path("fa0012.png"));
  EXPECT_FALSE(CFileIo::FindMatchingFile(found, WPath("fb0012.png"), 12));
}

// --- dialogs ---------------------------------------------------------------------------------

struct DialogSeen {
  bool saving = false;
  unsigned int kinds = 0;
  unsigned int filter = 0;
  String answer;
};

// Notes what was asked before it decides, so a cancelled dialog can be checked too. An empty
// answer cancels and leaves the name alone.
bool AnswerDialog(bool saving, CFileNameSpec& name, unsigned int kinds, unsigned int filter, void* user) {
  auto* seen = static_cast<DialogSeen*>(user);
  seen->saving = saving;
  seen->kinds = kinds;
  seen->filter = filter;
  if (seen->answer.IsEmpty()) return false;
  // Class 0 leaves the type open, so the manager works it out from the new extension:
  // "chosen.tskp" gives kClassPlugin.
  name = CFileNameSpec(seen->answer, 0);
  return true;
}

TEST_F(FileIoTest, DialogsAreCancelledWithoutAnAnswer) {
  CFileIo manager(CFileNameSpec(WPath("a.tskb"), 0), FILE_PARSER_LOADING, nullptr);
  EXPECT_FALSE(manager.FileDialogBox(0x4000, false));
  EXPECT_EQ(manager.GetName(), String(L"a.tskb"));

  DialogSeen seen;
  seen.answer = WPath("chosen.tskp");
  // The handler keeps a raw pointer to a local object, so it has to be removed before this test
  // returns.
  fileSetDialogAnswer(&AnswerDialog, &seen);
  EXPECT_TRUE(manager.FileDialogBox(0x4000, false));
  EXPECT_EQ(manager.GetName(), String(L"chosen.tskp"));
  EXPECT_EQ(manager.GetClass(), kClassPlugin);
  EXPECT_FALSE(seen.saving);
  // The manager adds the direction to the kinds it was given: 0x4000 becomes 0x4001 for loading,
  // and further down 0x13000 becomes 0x13002 for saving.
  EXPECT_EQ(seen.kinds, 0x4001u);
  EXPECT_EQ(seen.filter, FILE_FILTER_ALL);

  CFileIo saver(CFileNameSpec(WPath("a.tskb"), 0), 0, nullptr);
  seen.answer.Empty();
  EXPECT_FALSE(saver.FileDialogBox(0x13000, true));
  EXPECT_TRUE(seen.saving);
  EXPECT_EQ(seen.kinds, 0x13002u);
  fileSetDialogAnswer(nullptr, nullptr);

  CStrings first, second;
  EXPECT_FALSE(manager.SelectFilesFromList(first, second));
}

TEST(ShellIconTest, TheShellHasNoIcons) {
  EXPECT_EQ(ShellGetIcon(String(L"/tmp"), 1), nullptr);
  int index = 7;
  EXPECT_TRUE(ShellGetIconLocation(String(L"/tmp"), index).IsEmpty());
  // The index keeps its starting value of 7, so a caller's default survives when there is no icon.
  EXPECT_EQ(index, 7);
}

}  // namespace
