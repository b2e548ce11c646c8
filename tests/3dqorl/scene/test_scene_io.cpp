// The scene I/O driver over test parsers registered in the file-type
// registry: parser choice, the walk to the next parser, the merge of saved,
// default and forced options, the result codes, the log lines, and the
// update and save paths.
#include <gtest/gtest.h>

#include "3dqorl/scene/export_sheet.h"
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "3dqorl/objects/geom_object.h"
#include "3dqorl/objects/group_dummy.h"
#include "3dqorl/scene/scene.h"
#include "3dqorl/scene/scene_io.h"
#include "qorltools/files/file_registry.h"
#include "qorltools/runtime/string_utils.h"
#include "qorltools/runtime/xexception.h"
#include "qorltools/services/app_paths.h"
#include "qorltools/services/log_file.h"
#include "scene_archive_support.h"

namespace {

using String = CXTString<wchar_t>;

constexpr unsigned int kClassScene = FCC("TSC1");     // ".tsc1": the test parser
constexpr unsigned int kClassRefuses = FCC("TSC2");   // ".tsc2", first: reads nothing
constexpr unsigned int kClassSecond = FCC("TSC3");    // ".tsc2", second: the test parser
constexpr unsigned int kClassDialog = FCC("TSC4");    // ".tsc4": demands its dialogs
constexpr unsigned int kClassBuiltIn = FCC("TSC5");   // ".tsc5": a built-in parser
constexpr unsigned int kClassXsi = FCC("XSI ");

// What the test parser reads and how it behaves.
enum class Result { Geometry, Empty, Null, Throws };
// The driver creates the parsers through callbacks, so a test has no pointer to them. It sets
// their behaviour and reads their counters through this one global, which SetUp resets before each
// test.
struct ParserState {
  Result result = Result::Geometry;
  int created = 0;
  int reads = 0;
  int saves = 0;
  int updates = 0;
  int released = 0;
  // These two hold the flags as they reached the parser, after the driver merged its sources.
  unsigned long long importFlags = 0;
  unsigned long long exportFlags = 0;
  bool canUpdate = false;
  bool saveResult = true;
  unsigned long long forced = 0;
  unsigned long long defaults = 0;
  bool dialogAnswer = true;
  int dialogs = 0;
  unsigned int dialogOptionFlags = 0;
} g_state;

// A parser that touches no file: it acts as g_state tells it and records each call there. Only
// m_refuses belongs to the instance, so two classes on one extension can behave differently.
class TestParser : public C3DParser {
 public:
  explicit TestParser(CFileIo& io, bool refuses) : C3DParser(io), m_refuses(refuses) { ++g_state.created; }

  // Forced and default flags are only announced here. Which of them reach Read is up to the
  // driver, and that is what the merge test checks.
  void LoadDefaultOptions(CSceneImportOptions& options) const override {
    options.SetForcedFlags(g_state.forced);
    options.SetDefaultFlags(g_state.defaults);
  }
  void SaveDefaultOptions(CSceneExportOptions& options) const override {
    options.SetForcedFlags(g_state.forced);
    options.SetDefaultFlags(g_state.defaults);
  }
  // The flags are noted before the fixed answer overwrites them, so a test can see what the dialog
  // was given. The options change even when the answer is a cancel.
  bool LoadOptionsDialog(CSceneImportOptions& options) override {
    ++g_state.dialogs;
    g_state.dialogOptionFlags = options.GetFlags();
    options.SetImportFlags(IMPORT_TRIANGULATE | IMPORT_UNIFY_NORMALS);
    return g_state.dialogAnswer;
  }
  // The call is counted and its flags are kept before any refusal, so reads also includes the
  // parsers that returned nothing.
  C3DScene* Read(const String&, CSceneImportOptions& options) override {
    ++g_state.reads;
    g_state.importFlags = options.GetImportFlags();
    if (m_refuses) return nullptr;
    switch (g_state.result) {
      case Result::Null: return nullptr;
      case Result::Throws: XThrowException<CXInvalidArgException>();
      case Result::Empty: {
        auto* scene = C3DScene::Create();
        // A dummy carries no geometry, so the driver gets a scene here but must not pass it on.
        scene->AddNode(nullptr, new C3DSceneNode(new C3DDummy), true);
        return scene;
      }
      case Result::Geometry: break;
    }
    auto* scene = C3DScene::Create();
    // For reading, a polygon object without any faces is enough to count as geometry. Saving is
    // stricter and needs a face.
    scene->AddNode(nullptr, new C3DSceneNode(new C3DObject), true);
    return scene;
  }
  // A false result is returned without setting an error code, which lets a test see what the
  // driver reports in that case. m_refuses plays no part in saving.
  bool Save(const String&, C3DScene*, CSceneExportOptions& options) override {
    ++g_state.saves;
    g_state.exportFlags = options.GetExportFlags();
    if (g_state.result == Result::Throws) XThrowException<CXInvalidArgException>();
    return g_state.saveResult;
  }
  // All three must hold: the test allows it, the data belongs to this class, and there is data.
  bool CanUpdate(unsigned int dataClass, void* data) const override {
    return g_state.canUpdate && dataClass == kClassScene && data != nullptr;
  }
  bool Update(const String&, C3DScene*, void*, CSceneExportOptions& options) override {
    ++g_state.updates;
    g_state.exportFlags = options.GetExportFlags();
    return true;
  }
  // The tests pass addresses of static variables as parser data, so there is nothing to free and
  // the call is only counted.
  bool ReleaseParser(bool, void*) override {
    ++g_state.released;
    return true;
  }

 private:
  bool m_refuses;
};

// The registry record carries this callback, and the driver gets its parser through the record's
// parser field. Any other mode is answered with false. The class id decides whether the new parser
// refuses to read.
bool CreateParser(IoPluginMode mode, void* data) {
  if (mode != IOPLUGIN_CREATE_PARSER) return false;
  auto* record = static_cast<IoInitParserRecord*>(data);
  record->parser = new TestParser(*record->manager, record->classId == kClassRefuses);
  return true;
}

C3DParser* MakeBuiltIn(C3DIo& io) { return new TestParser(io, false); }

int g_notices = 0;
String g_noticeTitle;
void CountNotice(unsigned int, unsigned int id, const String& title, const String&) {
  // Only notices with id 2007 are counted. The counter lies outside g_state, so SetUp does not
  // reset it.
  if (id == 2007) ++g_notices;
  g_noticeTitle = title;
}

void Register(unsigned int classId, const wchar_t* extensions, unsigned int properties, unsigned int code,
              InitIoCallback callback) {
  CFileExt record;
  record.description = L"Test scenes";
  record.extensions = extensions;
  record.classId = classId;
  record.properties = properties;
  // One code serves both directions, so a type is loaded and saved by the same means.
  record.loader = code;
  record.saver = code;
  record.initIo = callback;
  fileRegisterFile(record);
}

// 0x4000: the kind of 3D files; 0x3 loads and saves.
constexpr unsigned int kSceneType = 0x4003;

void RegisterTypes() {
  // The static initializer runs once per process, because SetUp calls this for every test while
  // the registrations stay. A second run would enter the same types again.
  static const bool done = [] {
    Register(kClassScene, L".tsc1", kSceneType, FILE_CODE_CALLBACK, &CreateParser);
    // The order of these two matters: the refusing class comes first on .tsc2, so a read has to
    // move on to reach the second.
    Register(kClassRefuses, L".tsc2", kSceneType, FILE_CODE_CALLBACK, &CreateParser);
    Register(kClassSecond, L".tsc2", kSceneType, FILE_CODE_CALLBACK, &CreateParser);
    // The two added bits are the only difference in properties from .tsc1, and the test of
    // demanded dialogs depends on them.
    Register(kClassDialog, L".tsc4", kSceneType | 0x40 | 0x100, FILE_CODE_CALLBACK, &CreateParser);
    Register(kClassBuiltIn, L".tsc5", kSceneType, FILE_CODE_KELVANE, nullptr);
    CFileExt xsi;
    // An XSI entry that is already registered is left as it is, and this one only fills the gap.
    if (!fileGetExtensionInfo(kClassXsi, xsi)) Register(kClassXsi, L".xsi", 0x4013, FILE_CODE_KELVANE, nullptr);
    C3DIo::RegisterBuiltInParser(kClassBuiltIn, &MakeBuiltIn);
    return true;
  }();
  (void)done;
}

std::string Narrow(const String& text) {
  // The converter is a named local so that its buffer lives until the string has copied it.
  const XCW2A utf8(text, xEncodingUtf8);
  return std::string(static_cast<const char*>(utf8));
}
String Wide(const std::string& text) {
  const XCA2W wide(text.c_str(), xEncodingUtf8);
  return String(static_cast<const wchar_t*>(wide));
}

// Each test gets its own temporary directory, which holds its files, its preferences and its log.
// Saved options therefore cannot carry over from one test to the next.
class SceneIoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X in place, so this must be a writable array and not a pointer to a
    // literal.
    char name[] = "/tmp/sceneioXXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    m_dir = name;
    RegisterTypes();
    // Tests change g_state freely and do not restore it, so each one starts from a fresh state
    // here.
    g_state = ParserState();
    m_product = GetInternalProductName();
    SetInternalProductName(m_product, true);
    SetUserPreferencesPath(Wide(m_dir + "/prefs/"));
    std::filesystem::create_directory(m_dir + "/prefs");
    EnablePreferencesSaving(true);
    // The parsers here answer their own dialogs; the library's sheet has
    // tests of its own.
    SetExportOptionsSheetHook(nullptr);
  }
  void TearDown() override {
    SetExportOptionsSheetHook(Show3DExportSheet);
    // The log may lie in the directory removed below, and a test that stops early leaves it open,
    // so it is closed first.
    CloseLogFile();
    SetInternalProductName(m_product, true);
    std::error_code ignored;
    // The overload with an error code does not throw, so a failed removal does not fail the test.
    std::filesystem::remove_all(m_dir, ignored);
  }
  // With create false only the path is made, for save targets and for files that must be missing.
  // The content does not matter, since the test parser does not open the file.
  String File(const std::string& name, bool create = true) const {
    const std::string path = m_dir + "/" + name;
    if (create) std::ofstream(path) << "scene";
    return Wide(path);
  }
  // Stores flags the way a user's choice is stored, separately for loading and saving. A failed
  // ASSERT here leaves only this helper; the calling test goes on.
  static void SaveFlags(bool loading, unsigned int classId, unsigned long long flags) {
    C3DIo io(classId, loading ? FILE_PARSER_LOADING : 0u, nullptr);
    CCustomData bag;
    bag.SetULongInt(FCC("FLAG"), flags);
    ASSERT_TRUE(io.SaveIoParameters(loading, bag, classId));
  }

  std::string m_dir;
  String m_product;
};

// A scene of one triangle: the export leaves out objects without faces.
C3DScene* SceneWithGeometry() {
  auto* scene = C3DScene::Create();
  scene->AddNode(nullptr, new C3DSceneNode(scenetest::Triangle()), true);
  return scene;
}

}  // namespace

TEST_F(SceneIoTest, MissingFileIsRefusedBeforeAnyParser) {
  C3DIo io(CFileNameSpec(File("missing.tsc1", false), 0), FILE_PARSER_LOADING | FILE_PARSER_SILENT, nullptr);
  EXPECT_EQ(io.Read(), nullptr);
  EXPECT_EQ(io.GetIoError(), IO_FILE_CANNOT_OPEN);
  // Not even the constructor ran, so the check for the file comes before the choice of a parser.
  EXPECT_EQ(g_state.created, 0);
}

TEST_F(SceneIoTest, ReadSceneGetsTheFileNameAndItsClass) {
  const String path = File("a.tsc1");
  C3DIo io(CFileNameSpec(path, 0), FILE_PARSER_LOADING | FILE_PARSER_SILENT, nullptr);
  C3DScene* scene = io.Read();
  ASSERT_NE(scene, nullptr);
  EXPECT_EQ(g_state.reads, 1);
  // The test parser sets neither name nor class, so both were filled in by the driver after the
  // read.
  EXPECT_EQ(scene->GetFilename().GetFileName(), path);
  EXPECT_EQ(scene->GetFilename().GetClass(), kClassScene);
  EXPECT_TRUE(io.IsPrepared());
  // A scene that was read belongs to the caller, who has to delete it.
  scene->Delete();
}

TEST_F(SceneIoTest, SceneWithoutGeometryIsNoInformation) {
  g_state.result = Result::Empty;
  C3DIo io(CFileNameSpec(File("a.tsc1"), 0), FILE_PARSER_LOADING | FILE_PARSER_SILENT, nullptr);
  CSceneImportOptions options(0);
  // The parser did return a scene, with one dummy in it. The caller still gets null, and the
  // reason appears both as the error code and as one warning in the log of the options.
  EXPECT_EQ(io.Read(&options), nullptr);
  EXPECT_EQ(io.GetIoError(), IO_FILE_NO_INFORMATION);
  ASSERT_EQ(options.GetLog().GetSize(), 1);
  EXPECT_EQ(options.GetLog()[0].level, IoLogInfo::levelWarning);
}

TEST_F(SceneIoTest, ParserExceptionIsAnUnknownError) {
  g_state.result = Result::Throws;
  C3DIo io(CFileNameSpec(File("a.tsc1"), 0), FILE_PARSER_LOADING | FILE_PARSER_SILENT, nullptr);
  EXPECT_EQ(io.Read(), nullptr);
  EXPECT_EQ(io.GetIoError(), IO_FILE_PARSER_EXCEPTION);
  C3DIo saver(CFileNameSpec(File("b.tsc1", false), 0), FILE_PARSER_SILENT, nullptr);
  // The scene needs geometry here: an empty one would be turned down before the parser could
  // throw.
  C3DScene* scene = SceneWithGeometry();
  EXPECT_FALSE(saver.Save(scene));
  EXPECT_EQ(saver.GetIoError(), IO_FILE_PARSER_EXCEPTION);
  scene->Delete();
}

TEST_F(SceneIoTest, NullResultMovesToTheNextParserOfTheExtension) {
  C3DIo io(CFileNameSpec(File("a.tsc2"), 0), FILE_PARSER_LOADING | FILE_PARSER_SILENT, nullptr);
  C3DScene* scene = io.Read();
  ASSERT_NE(scene, nullptr);
  // Both parsers of .tsc2 were asked: the first returned null and the second delivered. The class
  // in the file name is that of the parser that succeeded.
  EXPECT_EQ(g_state.reads, 2);
  EXPECT_EQ(scene->GetFilename().GetClass(), kClassSecond);
  scene->Delete();

  // Both refusing: nothing, and the failure stays.
  g_state = ParserState();
  // The first parser refuses in any case, and this makes the second return null too. Two reads
  // show that each was tried once and the walk then ended.
  g_state.result = Result::Null;
  C3DIo again(CFileNameSpec(File("b.tsc2"), 0), FILE_PARSER_LOADING | FILE_PARSER_SILENT, nullptr);
  EXPECT_EQ(again.Read(), nullptr);
  EXPECT_EQ(g_state.reads, 2);
}

TEST_F(SceneIoTest, BuiltInParserOfTheLibrary) {
  C3DIo io(CFileNameSpec(File("a.tsc5"), 0), FILE_PARSER_LOADING | FILE_PARSER_SILENT, nullptr);
  C3DScene* scene = io.Read();
  ASSERT_NE(scene, nullptr);
  scene->Delete();
  // A null factory removes the parser, but the file type stays registered. The read then finds the
  // type without a parser and reports it as unknown.
  C3DIo::RegisterBuiltInParser(kClassBuiltIn, nullptr);
  C3DIo unknown(CFileNameSpec(File("b.tsc5"), 0), FILE_PARSER_LOADING | FILE_PARSER_SILENT, nullptr);
  EXPECT_EQ(unknown.Read(), nullptr);
  EXPECT_EQ(unknown.GetIoError(), IO_FILE_UNKNOWN_TYPE);
  // RegisterTypes does its work only once per process, so without this line a later test could not
  // read .tsc5.
  C3DIo::RegisterBuiltInParser(kClassBuiltIn, &MakeBuiltIn);
}

// No parser of the system handles XSI files: a read or a save is refused
// with the error that says so and what to do, and no notice beside it.
TEST_F(SceneIoTest, XsiFilesAreRefusedWithTheirReason) {
  SetSceneNoticeHook(&CountNotice);
  const String path = File("a.xsi");
  // The first pass reads and the second, without the loading flag, saves.
  for (unsigned int flags : {unsigned(FILE_PARSER_LOADING), 0u}) {
    SCOPED_TRACE(flags);
    C3DIo io(CFileNameSpec(path, 0), flags | FILE_PARSER_SILENT, nullptr);
    if (flags & FILE_PARSER_LOADING) {
      CSceneImportOptions options(0);
      EXPECT_EQ(io.Read(&options), nullptr);
    } else {
      // The scene is empty, yet the error text must still name the missing parser, so that reason
      // takes precedence over having nothing to save.
      C3DScene* scene = C3DScene::Create();
      CSceneExportOptions options(0);
      EXPECT_FALSE(io.Save(false, scene, &options, 0));
      DeleteMe(scene);
    }
    EXPECT_NE(std::wstring(static_cast<const wchar_t*>(io.GetIoErrorTxt())).find(L"No XSI Softimage parser"),
              std::wstring::npos);
  }
  EXPECT_EQ(g_notices, 0);
  SetSceneNoticeHook(nullptr);
}

TEST_F(SceneIoTest, SavedFlagsReadBackAsTheSavedBits) {
  SaveFlags(true, kClassScene, 0xFFFFFFFF);
  SaveFlags(false, kClassScene, 0xFFFFFFFF);
  C3DIo io(CFileNameSpec(File("a.tsc1"), 0), FILE_PARSER_LOADING | FILE_PARSER_SILENT, nullptr);
  CSceneImportOptions import(0);
  EXPECT_TRUE(io.GetLoadOptionsPrefs(import));
  // All 32 bits were stored, but only the bits a class keeps come back. For loading, 0x487 is
  // 0x400 + 0x80 + 0x7; saving has a different set.
  EXPECT_EQ(import.GetImportFlags(), 0x487u);
  CSceneExportOptions exportOptions(0);
  EXPECT_TRUE(io.GetSaveOptionsPrefs(exportOptions));
  EXPECT_EQ(exportOptions.GetExportFlags(), 0x80BADD70u);
}

TEST_F(SceneIoTest, OptionsMergeSavedDefaultAndForcedFlags) {
  g_state.forced = IMPORT_SKIP_CHECKOUT;
  g_state.defaults = IMPORT_WELD_POINTS;
  const String path = File("a.tsc1");
  // Nothing saved: the default flags and the forced ones, with the extra flags.
  {
    C3DIo io(CFileNameSpec(path, 0), FILE_PARSER_LOADING | FILE_PARSER_SILENT, nullptr);
    C3DScene* scene = io.Read(false, nullptr, IMPORT_GENERATE_UVW);
    ASSERT_NE(scene, nullptr);
    scene->Delete();
    // All three sources are joined: forced, default and the extra flags of the call.
    EXPECT_EQ(g_state.importFlags, IMPORT_SKIP_CHECKOUT | IMPORT_WELD_POINTS | IMPORT_GENERATE_UVW);
  }
  // A saved choice replaces the default flags; the forced ones stay.
  SaveFlags(true, kClassScene, IMPORT_TRIANGULATE);
  {
    C3DIo io(CFileNameSpec(path, 0), FILE_PARSER_LOADING | FILE_PARSER_SILENT, nullptr);
    C3DScene* scene = io.Read();
    ASSERT_NE(scene, nullptr);
    scene->Delete();
    // WELD_POINTS is gone because a saved choice exists, and SKIP_CHECKOUT is still there because
    // it is forced.
    EXPECT_EQ(g_state.importFlags, IMPORT_SKIP_CHECKOUT | IMPORT_TRIANGULATE);
  }
  // The caller's options: their own flags with the forced ones.
  {
    C3DIo io(CFileNameSpec(path, 0), FILE_PARSER_LOADING | FILE_PARSER_SILENT, nullptr);
    CSceneImportOptions options(IMPORT_CLEAN_GROUPS);
    C3DScene* scene = io.Read(false, &options, IMPORT_GENERATE_UVW);
    ASSERT_NE(scene, nullptr);
    scene->Delete();
    // With options from the caller, both the saved TRIANGULATE and the extra GENERATE_UVW are left
    // out. Only the forced flag is added to CLEAN_GROUPS.
    EXPECT_EQ(g_state.importFlags, IMPORT_SKIP_CHECKOUT | IMPORT_CLEAN_GROUPS);
  }
}

TEST_F(SceneIoTest, TypesThatDemandTheirDialogNeedCallerOptionsOrADialog) {
  C3DIo io(CFileNameSpec(File("a.tsc4"), 0), FILE_PARSER_LOADING | FILE_PARSER_SILENT, nullptr);
  // A silent driver cannot ask, and no options were given, so the read ends before the parser's
  // Read is called.
  EXPECT_EQ(io.Read(), nullptr);
  EXPECT_EQ(g_state.reads, 0);
  // Options with no flag set are enough: what counts is that the caller passed some. The same
  // driver can be used again after the refusal.
  CSceneImportOptions options(0);
  C3DScene* scene = io.Read(&options);
  ASSERT_NE(scene, nullptr);
  scene->Delete();

  C3DIo saver(CFileNameSpec(File("b.tsc4", false), 0), FILE_PARSER_SILENT, nullptr);
  // The scene has a face, so the failure below comes from the missing options and not from an
  // empty scene.
  C3DScene* toSave = SceneWithGeometry();
  EXPECT_FALSE(saver.Save(toSave));
  EXPECT_EQ(g_state.saves, 0);
  toSave->Delete();
}

TEST_F(SceneIoTest, SaveSucceedsWithResultOneAndSetsTheTargetPath) {
  const String path = File("out.tsc1", false);
  C3DIo io(CFileNameSpec(path, 0), FILE_PARSER_SILENT, nullptr);
  C3DScene* scene = SceneWithGeometry();
  CSceneExportOptions options(EXPORT_SCENE_ITSELF);
  EXPECT_TRUE(io.Save(scene, &options));
  EXPECT_EQ(io.GetIoError(), IO_FILE_SUCCESS);
  // The driver writes the path into the caller's options, so the object passed in is changed by a
  // save.
  EXPECT_EQ(options.GetTargetPath(), path);
  EXPECT_EQ(g_state.saves, 1);
  // A parser that fails without a code leaves 0.
  g_state.saveResult = false;
  EXPECT_FALSE(io.Save(scene, &options));
  // The success code of the first save does not survive: the second call on the same driver starts
  // anew.
  EXPECT_EQ(io.GetIoError(), 0);
  scene->Delete();
}

TEST_F(SceneIoTest, NothingToSave) {
  C3DIo io(CFileNameSpec(File("out.tsc1", false), 0), FILE_PARSER_SILENT, nullptr);
  C3DScene* scene = C3DScene::Create();
  CSceneExportOptions options(EXPORT_SCENE_ITSELF);
  // The export has nothing to write, so the driver reports it without calling the parser's Save. A
  // null scene fails as well.
  EXPECT_FALSE(io.Save(scene, &options));
  EXPECT_EQ(io.GetIoError(), IO_FILE_NOTHING_TO_SAVE);
  EXPECT_EQ(g_state.saves, 0);
  EXPECT_FALSE(io.Save(nullptr, &options));
  scene->Delete();
}

TEST_F(SceneIoTest, UpdateOnlyWhenTheParserCanUpdateTheScenesData) {
  const String path = File("out.tsc1", false);
  C3DScene* scene = SceneWithGeometry();
  {
    // No parser data: the update bit is cleared and a new file is written.
    C3DIo io(CFileNameSpec(path, 0), FILE_PARSER_SILENT, nullptr);
    CSceneExportOptions options(EXPORT_SCENE_ITSELF | EXPORT_UPDATE_FILE);
    EXPECT_TRUE(io.Save(scene, &options));
    EXPECT_EQ(g_state.saves, 1);
    EXPECT_EQ(g_state.updates, 0);
    // The bit is cleared in the caller's own options, so afterwards the caller can tell that a new
    // file was written.
    EXPECT_FALSE(options.IsExportFlagSet(EXPORT_UPDATE_FILE));
  }
  static int data = 0;
  scene->SetParserData(true, kClassScene, &data);
  // Parser data alone is not enough: the parser of that class is asked too, and it says no until
  // canUpdate is set.
  EXPECT_FALSE(C3DIo::CanUpdate(kClassScene, scene));
  g_state.canUpdate = true;
  EXPECT_TRUE(C3DIo::CanUpdate(kClassScene, scene));
  {
    C3DIo io(CFileNameSpec(path, 0), FILE_PARSER_SILENT, nullptr);
    CSceneExportOptions options(EXPORT_SCENE_ITSELF | EXPORT_UPDATE_FILE);
    EXPECT_TRUE(io.Save(scene, &options));
    EXPECT_EQ(g_state.updates, 1);
    // This is still the one save from the block above, so the update took the place of a save and
    // was not added to one.
    EXPECT_EQ(g_state.saves, 1);
  }
  // The data goes back to its parser with the scene.
  const int released = g_state.released;
  // Deleting the scene must release the data exactly once, so the count is compared with the value
  // taken just before.
  scene->Delete();
  EXPECT_EQ(g_state.released, released + 1);
}

TEST_F(SceneIoTest, ParserDataDetachedBecomesTheCallers) {
  static int data = 0;
  C3DScene* scene = C3DScene::Create();
  // The start value 7 makes it visible that the call writes 0 when the scene has no data.
  unsigned int code = 7;
  EXPECT_EQ(scene->GetParserData(code, false), nullptr);
  EXPECT_EQ(code, 0u);
  scene->SetParserData(false, kClassScene, &data);
  // True detaches the data: the scene forgets it, and deleting the scene later releases nothing.
  EXPECT_EQ(scene->GetParserData(code, true), &data);
  EXPECT_EQ(code, kClassScene);
  EXPECT_EQ(scene->GetParserInfo(), nullptr);
  scene->Delete();
  EXPECT_EQ(g_state.released, 0);
}

TEST_F(SceneIoTest, LogLinesOfReadingAndWriting) {
  const std::string logPath = m_dir + "/io.log";
  ASSERT_TRUE(SetLogFile(Wide(logPath), LOGFILE_NEW, LOGLEVEL_ALL));
  const String read = File("a.tsc1");
  const String written = File("b.tsc1", false);
  {
    C3DIo io(CFileNameSpec(read, 0), FILE_PARSER_LOADING | FILE_PARSER_SILENT, nullptr);
    C3DScene* scene = io.Read();
    ASSERT_NE(scene, nullptr);
    scene->Delete();
    // A scene with a face: the export writes no object without one.
    scene = SceneWithGeometry();
    g_state.saveResult = false;
    C3DIo saver(CFileNameSpec(written, 0), FILE_PARSER_SILENT, nullptr);
    CSceneExportOptions options(EXPORT_SCENE_ITSELF);
    EXPECT_FALSE(saver.Save(scene, &options));
    scene->Delete();
  }
  // The log is closed before it is read, so that its lines are complete in the file.
  CloseLogFile();
  std::ifstream in(logPath, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  const std::string bytes = all.str();
  std::string text;  // the UTF-16LE log, narrowed (the names are ASCII)
  // Starting at 2 skips the byte order mark, and each step keeps the low byte of a pair: 52 00
  // becomes "R".
  for (size_t i = 2; i + 1 < bytes.size(); i += 2) text += bytes[i];
  const std::string readLine = "Read scene file " + Narrow(read) + " in ";
  const size_t at = text.find(readLine);
  ASSERT_NE(at, std::string::npos) << text;
  // The time differs from run to run, so the test skips the digits, asks for at least one, and
  // then compares the fixed ending.
  size_t end = at + readLine.size();
  while (end < text.size() && isdigit(static_cast<unsigned char>(text[end]))) ++end;
  EXPECT_GT(end, at + readLine.size());
  EXPECT_EQ(text.substr(end, 4), " ms\n");
  EXPECT_NE(text.find("Fails to write scene " + Narrow(written) + "\n"), std::string::npos) << text;
}

TEST_F(SceneIoTest, ParametersInfoFollowsTheFlags) {
  g_state.forced = 0x400;
  g_state.defaults = 0x10;
  CCustomData bag;
  // An empty bag counts as default. Once it holds a FLAG entry that differs from the defaults,
  // here 0x20 against 0x10, the text says custom.
  EXPECT_EQ(C3DIo::GetParametersInfo(bag, kClassScene, false), L"using default parameters\n");
  bag.SetULongInt(FCC("FLAG"), 0x20);
  EXPECT_EQ(C3DIo::GetParametersInfo(bag, kClassScene, false), L"using custom parameters\n");
  EXPECT_EQ(C3DIo::GetParametersInfo(bag, kClassScene, true), L"No parameters\n");
  // A class that is not registered gives an empty text, not the "No parameters" line.
  EXPECT_EQ(C3DIo::GetParametersInfo(bag, FCC("NONE"), true), L"");
}

TEST_F(SceneIoTest, FormatDialogEditsTheCallersBag) {
  CCustomData bag;
  bag.SetULongInt(FCC("FLAG"), 0xFFFFFFFF);
  EXPECT_TRUE(C3DIo::DisplayFormatDialog(kClassScene, false, &bag, nullptr));
  unsigned long long flags = 0;
  EXPECT_TRUE(bag.GetULongInt(FCC("FLAG"), flags));
  // The bag went through the export options and back: of the 32 bits given, those that saving
  // keeps remain, the same value as for saved preferences. The dialog also adds a TXPT entry.
  EXPECT_EQ(flags, 0x80BADD70u);
  EXPECT_TRUE(bag.HasData(FCC("TXPT")));
  // Not a 3D type: no dialog.
  EXPECT_FALSE(C3DIo::DisplayFormatDialog(FCC("NONE"), true, &bag, nullptr));
}

TEST_F(SceneIoTest, LoadDialogAnswerIsSavedOrCancelsTheRead) {
  const String path = File("a.tsc1");
  {
    // Without the silent flag the driver may show dialogs, and the true passed to Read asks for
    // one.
    C3DIo io(CFileNameSpec(path, 0), FILE_PARSER_LOADING, nullptr);
    C3DScene* scene = io.Read(true, nullptr, 0);
    ASSERT_NE(scene, nullptr);
    scene->Delete();
    EXPECT_EQ(g_state.dialogs, 1);
    EXPECT_NE(g_state.dialogOptionFlags & 0x4u, 0u);  // shown for a real read
  }
  // The answer became the saved choice of the class (its saved bits).
  C3DIo prefs(CFileNameSpec(path, 0), FILE_PARSER_LOADING | FILE_PARSER_SILENT, nullptr);
  CSceneImportOptions saved(0);
  EXPECT_TRUE(prefs.GetLoadOptionsPrefs(saved));
  // The dialog answered TRIANGULATE and UNIFY_NORMALS, but the second is not among the bits kept
  // for loading, so only the first comes back.
  EXPECT_EQ(saved.GetImportFlags(), IMPORT_TRIANGULATE);

  // A silent driver shows no dialog.
  C3DIo silent(CFileNameSpec(path, 0), FILE_PARSER_LOADING | FILE_PARSER_SILENT, nullptr);
  // The dialog is asked for again, but the silent flag takes precedence and the read goes on
  // without it.
  C3DScene* scene = silent.Read(true, nullptr, 0);
  ASSERT_NE(scene, nullptr);
  scene->Delete();
  EXPECT_EQ(g_state.dialogs, 1);

  g_state.dialogAnswer = false;
  C3DIo io(CFileNameSpec(path, 0), FILE_PARSER_LOADING, nullptr);
  CSceneImportOptions options(0);
  EXPECT_EQ(io.Read(true, &options, 0), nullptr);
  EXPECT_EQ(io.GetIoError(), IO_FILE_CANCELLED);
  // The two reads are the first one and the silent one. The cancelled call stopped before the
  // parser's Read.
  EXPECT_EQ(g_state.reads, 2);
}

TEST_F(SceneIoTest, SceneFromMemoryNeedsNoFile) {
  C3DIo io(CFileNameSpec(File("memory.tsc1", false), 0), FILE_PARSER_LOADING | FILE_PARSER_SILENT, nullptr);
  CSceneImportOptions options(0);
  const unsigned char block[4] = {1, 2, 3, 4};
  // An IMMD entry in the parser options stands in for the file, so the check for a missing file
  // does not apply. The name is still needed, because its extension selects the class.
  options.GetParserOptions().SetBinary(FCC("IMMD"), block, sizeof block);
  C3DScene* scene = io.Read(&options);
  ASSERT_NE(scene, nullptr);
  scene->Delete();
  // Without a class there is nothing to read it with.
  C3DIo unknown(CFileNameSpec(File("memory.none", false), 0), FILE_PARSER_LOADING | FILE_PARSER_SILENT, nullptr);
  EXPECT_EQ(unknown.Read(&options), nullptr);
  // The count is still that of the first read: the unknown extension led to no parser, even with
  // the data at hand.
  EXPECT_EQ(g_state.reads, 1);
}

namespace {
// These lie outside g_state, so SetUp does not reset them and the test sets them itself.
int g_sheets = 0;
bool g_sheetAnswer = true;
CXTString<wchar_t> g_sheetExtension;
bool CountSheet(C3DParser&, CSceneExportOptions& options, const CXTString<wchar_t>& extension, CWnd*) {
  ++g_sheets;
  g_sheetExtension = extension;
  // The flag is set whatever the answer, so a test can follow it from the sheet to the parser.
  options.SetExportFlag(EXPORT_TRIANGULATE, true);
  return g_sheetAnswer;
}
}  // namespace

TEST_F(SceneIoTest, SaveDialogIsTheExportSheet) {
  // SetUp removed the library's sheet, so the counting one goes in here. TearDown puts the
  // library's sheet back.
  SetExportOptionsSheetHook(&CountSheet);
  g_sheets = 0;
  g_sheetAnswer = true;
  C3DScene* scene = SceneWithGeometry();
  // Flags 0 mean neither loading nor silent: a save that may show its sheet.
  C3DIo io(CFileNameSpec(File("out.tsc1", false), 0), 0, nullptr);
  CSceneExportOptions options(EXPORT_SCENE_ITSELF);
  EXPECT_TRUE(io.Save(true, scene, &options, 0));
  EXPECT_EQ(g_sheets, 1);
  EXPECT_EQ(g_sheetExtension, L".tsc1");
  EXPECT_TRUE(options.IsExportFlagSet(EXPORT_TRIANGULATE));
  // The edit reached the parser as well as the caller's options, so the sheet runs before the
  // flags are handed on.
  EXPECT_EQ(g_state.exportFlags & EXPORT_TRIANGULATE, EXPORT_TRIANGULATE);

  // Cancelled: nothing is written and the result says so.
  g_sheetAnswer = false;
  C3DIo cancelled(CFileNameSpec(File("out2.tsc1", false), 0), 0, nullptr);
  EXPECT_FALSE(cancelled.Save(true, scene, &options, 0));
  EXPECT_EQ(cancelled.GetIoError(), IO_FILE_CANCELLED);
  // Only the first save reached the parser, and the cancelled one did not add to the count.
  EXPECT_EQ(g_state.saves, 1);

  // The format dialog of the class edits a bag through the same sheet.
  g_sheetAnswer = true;
  CCustomData bag;
  // No driver and no scene are needed here: the class id selects the parser, and the edited flags
  // come back in the bag.
  EXPECT_TRUE(C3DIo::DisplayFormatDialog(kClassScene, false, &bag, nullptr));
  unsigned long long flags = 0;
  EXPECT_TRUE(bag.GetULongInt(FCC("FLAG"), flags));
  EXPECT_EQ(flags & EXPORT_TRIANGULATE, EXPORT_TRIANGULATE);
  SetExportOptionsSheetHook(nullptr);
  scene->Delete();
}
