// The batch engine over fake load and save callbacks: the walk, the texts
// and the log, produced files, empty scenes, failures and cancel.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "3dqorl/objects/geom_object.h"
#include "3dqorl/scene/scene.h"
#include "3dqorl/scene/scene_io.h"
#include "3dqorl/scene/scene_node.h"
#include "platform/win32/virtual_keys.h"
#include "platform/win32/window_input.h"
#include "qorltools/files/file_ext.h"
#include "qorltools/files/file_name_spec.h"
#include "qorltools/files/file_registry.h"
#include "qorltools/runtime/fourcc.h"
#include "tessarincore/decimation/ext_object.h"
#include "tessarincore/frontend/batch_optimizer.h"
#include "tessarincore/frontend/tessarin_library.h"
#include "tessarincore/frontend/tessarin_object_creator.h"
#include "tessarincore/multiresolution/mr_object.h"
#include "tessarincore/multiresolution/mr_reader.h"
#include "tests/3dqorl/scene/scene_archive_support.h"
#include "tessarincore/multiresolution/mr_scene_io.h"
#include "tests/tessarincore/frontend/frontend_test_support.h"

using namespace frontendtest;

namespace {

// What the fake callbacks saw.
struct Recorder {
  // File names without their folders, in the order of the load calls. A load that is told to fail
  // is listed too.
  std::vector<std::string> loaded;
  std::vector<std::string> saved;
  // Runs parallel to saved: the faces of the scene at each write, or -1 if no scene was passed.
  std::vector<int> savedFaces;
  // Calls of the save callback with its cleanup argument set; the next field counts those that
  // also handed a scene over.
  int notices = 0;
  int noticesWithScene = 0;
  std::vector<std::string> texts;
  std::vector<std::string> errors;  // the texts of level 3
  bool emptyScenes = false;
  bool failSaves = false;
  // A piece of text looked for in the whole path of a file to load; while it is empty no load
  // fails.
  std::string failOn;
  std::string throwOnText;  // the progress callback throws on this text
  int scenesReleased = 0;
  // The reducible object of the last scene loaded, and at each write
  // whether its reduction still held cost records.
  C3DExtObject* reducible = nullptr;
  std::vector<bool> recordsHeld;
};
// The fakes are plain functions and ignore their user pointer, so they reach the running test's
// recorder through this. It is set from SetUp to TearDown only, and the load and save fakes use it
// without a null check.
Recorder* g_recorder = nullptr;

// A scene that tells the recorder when it is released.
class CountedScene : public C3DScene {
 public:
  ~CountedScene() override {
    // The check lets a scene be released after TearDown has cleared the pointer.
    if (g_recorder != nullptr) ++g_recorder->scenesReleased;
  }
};

C3DScene* SquareScene() {
  auto* scene = new C3DScene;
  scene->AddNode(nullptr, new C3DSceneNode(scenetest::Triangle()), true);
  return scene;
}

// One quadrilateral face on four points.
C3DScene* QuadScene() {
  auto* points = new C3DPointList;
  // The points go round the square in order, so the face below is a simple quadrilateral and not a
  // crossed one.
  points->SetSize(4);
  (*points)[0]->Set(0, 0, 0), (*points)[1]->Set(1, 0, 0), (*points)[2]->Set(1, 1, 0), (*points)[3]->Set(0, 1, 0);
  auto* faces = new C3DFaceList;
  faces->SetSize(1);
  int* q = faces->SetFaceSize(0, 4);
  q[0] = 0, q[1] = 1, q[2] = 2, q[3] = 3;
  auto* scene = new C3DScene;
  scene->AddNode(nullptr, new C3DSceneNode(new C3DObject(points, faces, nullptr)), true);
  return scene;
}

// A square grid of n x n cells, two triangles each.
C3DScene* GridScene(int n) {
  auto* points = new C3DPointList;
  // n cells need n + 1 points a side, stored row by row: point (x, y) is at y * (n + 1) + x. For n
  // = 10 that is 121 points.
  points->SetSize((n + 1) * (n + 1));
  // The heights repeat 0, 0.1 and 0.2 with the product of x and y, so the grid is not flat: point
  // (2, 1) lies at 0.2.
  for (int y = 0; y <= n; ++y)
    for (int x = 0; x <= n; ++x) (*points)[y * (n + 1) + x]->Set(float(x), float(y), float((x * y) % 3) * 0.1f);
  auto* faces = new C3DFaceList;
  // For n = 10 this makes the 200 triangles that the level tests compare with.
  faces->SetSize(2 * n * n);
  unsigned int f = 0;
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      // The corners of a cell: a and b on its lower row, c and d on the next one. With n = 10,
      // cell (2, 1) has a = 13, b = 14, c = 24 and d = 25, giving the triangles 13 14 25 and 13 25
      // 24. Both share the diagonal a-d and turn the same way.
      const int a = y * (n + 1) + x, b = a + 1, c = a + n + 1, d = c + 1;
      int* t = faces->SetFaceSize(f++, 3);
      t[0] = a, t[1] = b, t[2] = d;
      t = faces->SetFaceSize(f++, 3);
      t[0] = a, t[1] = d, t[2] = c;
    }
  // The grid is the one scene here whose release is counted, so a test that checks scenesReleased
  // has to load a grid file.
  auto* scene = new CountedScene;
  scene->AddNode(nullptr, new C3DSceneNode(new C3DObject(points, faces, nullptr)), true);
  return scene;
}

// Walks the nodes until none is left. A node may come without a geometric object, hence the null
// check; a scene without nodes gives 0.
int FaceCount(C3DScene& scene) {
  int faces = 0;
  C3DNodePos pos = scene.GetFirstNode(~0u, 0, nullptr, nullptr);
  C3DGeomObject* object = nullptr;
  while (scene.GetNextNode(object, pos) != nullptr)
    if (object != nullptr) faces += int(object->GetFaceNbr());
  return faces;
}

C3DScene* FakeLoad(const CXTString<wchar_t>& path, CSceneImportOptions&, CXTString<wchar_t>& error, void*) {
  const std::string name = Narrow(path);
  // Noted before the failure check, so a test can see that the batch did try the file it could not
  // read.
  g_recorder->loaded.push_back(std::filesystem::path(name).filename().string());
  if (!g_recorder->failOn.empty() && name.find(g_recorder->failOn) != std::string::npos) {
    error = L"Cannot read the file";
    return nullptr;
  }
  // Returned before the conversion below, so recorder->reducible is not updated for an empty
  // scene.
  if (g_recorder->emptyScenes) return new C3DScene;
  // The file name picks the scene: grid_a.tobj gives 200 triangles, quad.tobj one quadrilateral,
  // and a.tobj a single triangle.
  C3DScene* scene = name.find("grid") != std::string::npos   ? GridScene(10)
                     : name.find("quad") != std::string::npos ? QuadScene()
                                                              : SquareScene();
  // Load callbacks answer scenes of reducible objects.
  C3DTessarinObjectCreator creator(TESSARIN_CREATOR_COPY_POINTS);
  TessorConvertScene(*scene, creator);
  C3DNodePos pos = scene->GetFirstNode(~0u, 0, nullptr, nullptr);
  C3DGeomObject* object = nullptr;
  // Remembers just the first node's object, which is enough as the builders above make one node.
  // FakeSave looks into this object at each write, so the loaded scene must still exist then.
  if (scene->GetNextNode(object, pos) != nullptr) g_recorder->reducible = dynamic_cast<C3DExtObject*>(object);
  return scene;
}

bool FakeSave(bool cleanup, const CFileNameSpec& file, CSceneExportOptions&, C3DScene* scene,
              CXTString<wchar_t>& error, void*) {
  // A cleanup call writes nothing. A scene passed with it now belongs to the callback, which has
  // to delete it; with a null scene the call is a bare notice.
  if (cleanup) {
    ++g_recorder->notices;
    if (scene != nullptr) {
      ++g_recorder->noticesWithScene;
      DeleteMe(scene);
    }
    return true;
  }
  // Tested after the cleanup branch, so that scenes are still taken back and released when writes
  // are made to fail.
  if (g_recorder->failSaves) {
    error = L"Cannot write the file";
    return false;
  }
  const std::string name = Narrow(CXTString<wchar_t>(static_cast<const wchar_t*>(file)));
  // A real file is written because the tests on free names and on earlier outputs depend on what
  // is on disk. The stream does not create folders, so the destination folder has to exist by now.
  WriteBytes(name, "out");
  g_recorder->saved.push_back(std::filesystem::path(name).filename().string());
  g_recorder->savedFaces.push_back(scene != nullptr ? FaceCount(*scene) : -1);
  if (g_recorder->reducible != nullptr)
    g_recorder->recordsHeld.push_back(g_recorder->reducible->GetCostList().GetRecords().GetSize() > 0);
  return true;
}

// Records the texts, then does what the default callback does.
bool RecordingProgress(unsigned int code, const TessorProgressInfo& info, void* user) {
  // The text is recorded before the possible throw below, and a throw keeps it from the default
  // callback.
  if (code == TESSOR_CODE_LOG_TEXT) g_recorder->texts.push_back(Narrow(info.GetText()));
  if (code == TESSOR_CODE_LOG_TEXT && !g_recorder->throwOnText.empty() &&
      Narrow(info.GetText()) == g_recorder->throwOnText)
    throw std::runtime_error("the log refused the text");
  if (code == TESSOR_CODE_LOG_TEXT && info.GetLogLevel() == TessorProgressInfo::LOG_ERROR)
    g_recorder->errors.push_back(Narrow(info.GetText()));
  // The default callback's answer is passed on, so cancelling and the log file work as they do
  // without the fake.
  return CBatchOptimizer::DefaultProgressCallback(code, info, user);
}

// Injects one key event. Escape counts as held from the call with true until the call with false,
// so the two must come in pairs or the key would stay down for later tests.
void PressEscape(bool down) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = VK_ESCAPE;
  input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
  SendInput(1, &input, sizeof input);
}

class BatchEngine : public ScratchProduct {
 protected:
  void SetUp() override {
    ScratchProduct::SetUp();
    // Has to come before a batch runs, since the fakes write to the recorder through this pointer.
    g_recorder = &m_recorder;
    RegisterTestType(L".tobj", FCC("TOBJ"), 0x4000 | 0x3);
  }
  void TearDown() override {
    fileUnregisterFile(FCC("TOBJ"), 3);
    // The recorder is a member of the fixture, so the pointer must not outlive the test.
    g_recorder = nullptr;
    ScratchProduct::TearDown();
  }
  void Touch(const std::string& name) {
    std::filesystem::create_directories(std::filesystem::path(Path(name)).parent_path());
    WriteBytes(Path(name), "x");
  }
  void UseFakes(CBatchOptimizer& batch) {
    batch.SetLoadCallback(&FakeLoad);
    batch.SetSaveCallback(&FakeSave);
    batch.SetProgressCallback(&RecordingProgress);
  }
  // A command-line batch that only converts, from the folder in/ to out/.
  CCustomData ConvertSettings() {
    CCustomData bag;
    bag.SetString(FCC("SRDI"), Wide(Path("in")));
    bag.SetUInt(FCC("SRMD"), 2);
    bag.SetBool(FCC("SRSD"), true);
    bag.SetUInt(FCC("DSMD"), 2);
    // An absolute destination; together with DSMD 2 it puts the outputs in out/ rather than under
    // the source folder.
    bag.SetString(FCC("DSND"), Wide(Path("out")));
    bag.SetBool(FCC("DSRD"), false);
    bag.SetBool(FCC("CVOL"), true);
    return bag;
  }
  // The same folders with levels of the mode.
  CCustomData LevelSettings(unsigned int mode) {
    // Starts from the converting settings and turns CVOL off, as levels are not made by a batch
    // that only converts. In the tests below mode 0 goes with percentages in LEV1 to LEV4, mode 1
    // with a number of levels in LEVN, and mode 2 with the similarity search.
    CCustomData bag = ConvertSettings();
    bag.SetBool(FCC("CVOL"), false);
    bag.SetUInt(FCC("LEVM"), mode);
    return bag;
  }
  // The grid scene of in/ reduced to two levels with the fakes.
  bool RunGridLevels() {
    Touch("in/grid.tobj");
    CCustomData bag = LevelSettings(1);
    bag.SetUInt(FCC("LEVN"), 2);
    // The bag is declared before the options and the options before the batch, so they are
    // destroyed in the reverse order, also when a callback throws. The batch goes on reading the
    // bag through its options.
    BatchTessorOptions options(bag, 11);
    CBatchOptimizer batch(options, nullptr);
    UseFakes(batch);
    return DoBatchOptimization(batch);
  }
  // Compares whole texts, so a piece of a longer message does not count.
  bool Said(const std::string& text) const {
    return std::find(m_recorder.texts.begin(), m_recorder.texts.end(), text) != m_recorder.texts.end();
  }
  std::string LogText(const std::string& name) const { return LogFileText(Path(name)); }
  // The options of a converting batch that logs to out/batch.log.
  const BatchTessorOptions& LoggedConvert() {
    // Bag and options are kept in the fixture because the caller gets a reference and the options
    // keep reading the bag; local variables would be gone before the batch runs. Another call
    // replaces both.
    m_logged = ConvertSettings();
    m_logged.SetString(FCC("DSLG"), L"batch.log");
    m_loggedOptions.emplace(m_logged, 11);
    return *m_loggedOptions;
  }
  Recorder m_recorder;
  CCustomData m_logged;
  std::optional<BatchTessorOptions> m_loggedOptions;
};

TEST_F(BatchEngine, AFolderIsConvertedSubFoldersFirstWithItsLog) {
  Touch("in/a.tobj");
  Touch("in/notes.txt");
  Touch("in/sub/b.tobj");
  CBatchOptimizer batch(LoggedConvert(), nullptr);
  UseFakes(batch);
  EXPECT_TRUE(DoBatchOptimization(batch));
  // notes.txt is not loaded, its type being unregistered, and the file of in/sub comes before the
  // one of in/ itself.
  EXPECT_EQ(m_recorder.loaded, (std::vector<std::string>{"b.tobj", "a.tobj"}));
  EXPECT_EQ(m_recorder.saved, (std::vector<std::string>{"b0.tobj", "a0.tobj"}));
  EXPECT_EQ(m_recorder.notices, 2);
  // When files are only converted, each loaded scene goes back to the save callback with the
  // notice that follows its write.
  EXPECT_EQ(m_recorder.noticesWithScene, 2);
  EXPECT_EQ(batch.GetBatchState(), unsigned(BATCH_STATE_END));
  // The file was written as a0.tobj, so the look-up ignores the case of letters.
  EXPECT_TRUE(batch.IsProducedFile(Wide(Path("out/A0.TOBJ"))));
  EXPECT_TRUE(TessorGetCurrentOptimizedFile().IsEmpty());
  ASSERT_FALSE(m_recorder.texts.empty());
  // The path in the text is shortened to 50 characters, so the expected text has to be shortened
  // by the same function.
  EXPECT_EQ(m_recorder.texts.front(), "Opening log file " + Narrow(fileCompactPath(Wide(Path("out/batch.log")), 50)));
  EXPECT_EQ(m_recorder.texts.back(), "Batch processing is completed");
  // The log is closed with the batch, its last line written.
  const std::string log = LogText("out/batch.log");
  EXPECT_EQ(log.find("Opening log file"), std::string::npos);  // status texts are not logged
  EXPECT_NE(log.find("Reading scene "), std::string::npos);
  EXPECT_NE(log.find(" OK (3 points / 1 faces)"), std::string::npos);
  // The text has 29 characters and the line end two, which makes the 31 compared here. It is the
  // last line, so it stays pending until the log is closed.
  EXPECT_EQ(log.substr(log.size() - 31), "Batch processing is completed\r\n");
}

TEST_F(BatchEngine, TheLogCountsPolygonFacesAsTrianglesAsTheResultsAre) {
  Touch("in/quad.tobj");
  CBatchOptimizer batch(LoggedConvert(), nullptr);
  UseFakes(batch);
  EXPECT_TRUE(DoBatchOptimization(batch));
  // A face of n corners counts as n - 2 triangles: the scene's single face of 4 corners is logged
  // as 2.
  EXPECT_NE(LogText("out/batch.log").find(" OK (4 points / 2 faces)"), std::string::npos) << LogText("out/batch.log");
}

TEST_F(BatchEngine, FilesThisBatchWroteAreNeverReadAgain) {
  Touch("in/a.tobj");
  CCustomData bag = ConvertSettings();
  // The output a0.tobj then lies in the searched folder and has the searched type, so a second
  // walk would find it.
  bag.SetUInt(FCC("DSMD"), 0);  // outputs beside their sources
  bag.SetBool(FCC("DSRE"), false);
  BatchTessorOptions options(bag, 11);
  CBatchOptimizer batch(options, nullptr);
  UseFakes(batch);
  DoBatchOptimization(batch);
  EXPECT_TRUE(std::filesystem::exists(Path("in/a0.tobj")));
  m_recorder.loaded.clear();
  // The same batch object runs again, as it is the one that remembers which files it produced.
  DoBatchOptimization(batch);
  EXPECT_EQ(m_recorder.loaded, std::vector<std::string>{"a.tobj"});
  // 'DSRE' false: the second run writes over its own earlier output.
  EXPECT_EQ(m_recorder.saved.back(), "a0.tobj");
  // By default an existing output is kept and a free name taken.
  bag.RemoveCustom(FCC("DSRE"));
  // The batch sees this change without being rebuilt, because its options still read the bag.
  // a0.tobj is on disk from the earlier runs, so the next free name is a0 (1).tobj.
  DoBatchOptimization(batch);
  EXPECT_EQ(m_recorder.saved.back(), "a0 (1).tobj");
}

TEST_F(BatchEngine, FailuresAreLoggedAndTheBatchGoesOn) {
  Touch("in/bad.tobj");
  Touch("in/good.tobj");
  m_recorder.failOn = "bad.tobj";
  CCustomData bag = ConvertSettings();
  BatchTessorOptions options(bag, 11);
  CBatchOptimizer batch(options, nullptr);
  UseFakes(batch);
  // A file that cannot be read does not make the whole batch answer false.
  EXPECT_TRUE(DoBatchOptimization(batch));
  EXPECT_EQ(m_recorder.loaded.size(), 2u);
  EXPECT_EQ(m_recorder.saved, std::vector<std::string>{"good0.tobj"});
  EXPECT_TRUE(Said("Cannot read the file"));

  m_recorder.failOn.clear();
  // Both files are now read, so the error text can only come from the write.
  m_recorder.failSaves = true;
  m_recorder.texts.clear();
  DoBatchOptimization(batch);
  EXPECT_TRUE(Said("Cannot write the file"));
}

TEST_F(BatchEngine, EachFilesResultTellsWhatWasReadAndWrittenAndWhereItFailed) {
  Touch("in/bad.tobj");
  Touch("in/good.tobj");
  m_recorder.failOn = "bad.tobj";
  CCustomData bag = ConvertSettings();
  BatchTessorOptions options(bag, 11);
  CBatchOptimizer batch(options, nullptr);
  UseFakes(batch);
  std::vector<std::pair<BatchResultEvent, std::string>> steps;
  std::vector<BatchFileResult> ended;
  // The observer holds references to the two lists, so they must live as long as the batch runs
  // with it. A result is copied at its end event, when its fields are complete.
  batch.SetResultObserver([&](BatchResultEvent event, const BatchFileResult& file) {
    steps.emplace_back(event, Narrow(fileStripPath(file.path, false)));
    if (event == BATCH_RESULT_END) ended.push_back(file);
  });
  EXPECT_TRUE(DoBatchOptimization(batch));
  ASSERT_EQ(ended.size(), 2u);
  // The results are told apart by path, so the test does not depend on the order in which the two
  // files are processed.
  const BatchFileResult& bad = ended[0].path.Find(L"bad") >= 0 ? ended[0] : ended[1];
  const BatchFileResult& good = &bad == &ended[0] ? ended[1] : ended[0];
  EXPECT_FALSE(bad.read);
  EXPECT_EQ(bad.errorStage, BATCH_ERROR_READ);
  EXPECT_EQ(bad.errorFile, bad.path);
  EXPECT_EQ(Narrow(bad.error), "Cannot read the file");
  EXPECT_TRUE(bad.levels.empty());
  EXPECT_TRUE(good.read);
  EXPECT_FALSE(good.Failed());
  // good.tobj loads the one-triangle scene, and the converted level has the same count.
  EXPECT_EQ(good.triangles, 1u);
  ASSERT_EQ(good.levels.size(), 1u);
  EXPECT_EQ(Narrow(fileStripPath(good.levels[0].file, false)), "good0.tobj");
  EXPECT_EQ(good.levels[0].triangles, 1u);
  EXPECT_FALSE(good.levels[0].multiresolution);
  // Told as the batch goes: begin, read, each level, the error, end.
  std::vector<BatchResultEvent> goodSteps, badSteps;
  // The events are split by file name, so each sequence can be compared whole, however the files
  // follow each other.
  for (const auto& [event, name] : steps) (name == "good.tobj" ? goodSteps : badSteps).push_back(event);
  EXPECT_EQ(goodSteps, (std::vector<BatchResultEvent>{BATCH_RESULT_BEGIN, BATCH_RESULT_READ, BATCH_RESULT_LEVEL,
                                                      BATCH_RESULT_END}));
  // A failed read gives neither a read nor a level event, but the end event still comes.
  EXPECT_EQ(badSteps, (std::vector<BatchResultEvent>{BATCH_RESULT_BEGIN, BATCH_RESULT_ERROR, BATCH_RESULT_END}));

  // A write that fails names the level's file.
  m_recorder.failOn.clear();
  m_recorder.failSaves = true;
  ended.clear();
  DoBatchOptimization(batch);
  ASSERT_EQ(ended.size(), 2u);
  for (const BatchFileResult& file : ended) {
    EXPECT_TRUE(file.read);
    EXPECT_EQ(file.errorStage, BATCH_ERROR_WRITE);
    // For a write the error names the output that failed and not the source.
    EXPECT_NE(file.errorFile, file.path);
    EXPECT_TRUE(file.levels.empty());
  }
}

TEST_F(BatchEngine, AnEmptySceneGoesBackWithTheNotice) {
  Touch("in/empty.tobj");
  m_recorder.emptyScenes = true;
  CCustomData bag = ConvertSettings();
  BatchTessorOptions options(bag, 11);
  CBatchOptimizer batch(options, nullptr);
  UseFakes(batch);
  DoBatchOptimization(batch);
  EXPECT_TRUE(m_recorder.saved.empty());
  // There is nothing to write, but the scene object was still allocated by the load callback, so
  // it must come back to be deleted.
  EXPECT_EQ(m_recorder.noticesWithScene, 1);
}

TEST_F(BatchEngine, SelectedFilesAndAnEmptyFolder) {
  Touch("in/a.tobj");
  Touch("in/b.tobj");
  CCustomData bag = ConvertSettings();
  // Mode 0 takes the list in SRFI and not the folder, so a.tobj is left alone although it lies in
  // in/.
  bag.SetUInt(FCC("SRMD"), 0);
  CXStringArrayW files;
  files.Add(Wide(Path("in/b.tobj")));
  bag.SetStringArray(FCC("SRFI"), files);
  BatchTessorOptions options(bag, 11);
  CBatchOptimizer batch(options, nullptr);
  UseFakes(batch);
  DoBatchOptimization(batch);
  EXPECT_EQ(m_recorder.loaded, std::vector<std::string>{"b.tobj"});

  m_recorder.texts.clear();
  // An empty folder name gives no files: the call answers false and sends one text. The check with
  // rfind at position 0 tests how that text begins.
  EXPECT_FALSE(batch.LoadFiles(CXTString<wchar_t>()));
  ASSERT_EQ(m_recorder.texts.size(), 1u);
  EXPECT_EQ(m_recorder.texts[0].rfind("No file to optimize.", 0), 0u);
}

TEST_F(BatchEngine, TheSimilaritySearchWritesOneLevel) {
  Touch("in/grid.tobj");
  CCustomData bag = LevelSettings(2);
  BatchTessorOptions options(bag, 11);
  CBatchOptimizer batch(options, nullptr);
  UseFakes(batch);
  DoBatchOptimization(batch);
  EXPECT_EQ(m_recorder.saved.size(), 1u);
  // This text would mean that the search was not run and no level was made.
  EXPECT_FALSE(Said("The MagicTessor search is not available: no level is written for this file."));
  EXPECT_EQ(m_recorder.notices, 1);
}

// A multiresolution output holds every level of a file in one file, down to
// the lowest level asked; a similarity search leaves its levels as the
// levels the file opens at.
TEST_F(BatchEngine, AMultiresolutionOutputHoldsEveryLevelDownToTheLowest) {
  // The real writer is needed here: the loop sets no fake save callback, so that a true .mr file
  // is written and can be decoded.
  CMRSceneIo::Register();
  Touch("in/grid.tobj");
  for (unsigned int mode : {0u, 2u}) {
    // Each mode starts without the other's output, otherwise the check for exactly one file would
    // fail in the second round.
    std::filesystem::remove_all(Path("out"));
    CCustomData bag = LevelSettings(mode);
    bag.SetUInt(FCC("LEV1"), 50);
    bag.SetUInt(FCC("LEV2"), 90);
    bag.SetUInt(FCC("FSMO"), 1);
    bag.SetUInt(FCC("FSFC"), CMRSceneIo::kFileClass);
    BatchTessorOptions options(bag, 11);
    CBatchOptimizer batch(options, nullptr);
    batch.SetLoadCallback(&FakeLoad);
    batch.SetProgressCallback(&RecordingProgress);
    DoBatchOptimization(batch);
    std::vector<std::string> written;
    for (const auto& entry : std::filesystem::directory_iterator(Path("out")))
      written.push_back(entry.path().filename().string());
    ASSERT_EQ(written.size(), 1u) << "mode " << mode;
    EXPECT_EQ(std::filesystem::path(written[0]).extension(), ".mr");

    CMRReader* reader = new CMRReader;
    const CXTString<wchar_t> file = Wide(Path("out/" + written[0]));
    ASSERT_TRUE(reader->LoadMR(file, nullptr, Wide(Path("extract"))));
    ASSERT_EQ(reader->GetMRCount(), 1u);
    ASSERT_TRUE(reader->BuildBegin());
    CMRObject decoded;
    ASSERT_TRUE(reader->BuildAddObject(1, &decoded));
    ASSERT_TRUE(reader->BuildEnd(0));
    // Ratio 1 brings back the full object, the 200 triangles of the 10 x 10 grid, and ratio 0
    // below goes to the lowest level stored.
    decoded.SetObjectRatio(1.0, 0, MRRATIO_RATIO);
    EXPECT_EQ(decoded.GetFaces().GetSize(), 200u) << "mode " << mode;
    decoded.SetObjectRatio(0.0, 0, MRRATIO_RATIO);
    const unsigned int lowest = decoded.GetFaces().GetSize();
    EXPECT_LT(lowest, 200u) << "mode " << mode;
    if (mode == 0) {
      // The fixed levels reach down to 90 % optimised.
      EXPECT_GT(lowest, 0u);
      // 90 % off 200 triangles leaves about 20; the bound of 40 allows for a reduction that does
      // not land exactly there.
      EXPECT_LE(lowest, 40u);
    } else {
      // The search reduced completely and left the level it found as the
      // one a reader opens at.
      EXPECT_GT(decoded.GetMagicTarget(), 0u);
      // The target is a count, passed in the second argument with flags 0 in place of a ratio. It
      // must give more faces than the lowest level, which shows that the file reaches below the
      // level found.
      decoded.SetObjectRatio(0.0, int(decoded.GetMagicTarget()), 0);
      EXPECT_GT(decoded.GetFaces().GetSize(), lowest);
    }
    // The reader is deleted after its last use in the round, and the next mode makes a new one.
    DeleteMe(reader);
  }
  EXPECT_TRUE(Said("Optimizing the scene to 90 %"));
  // The registration is global and would otherwise stay in place for the tests that follow.
  CMRSceneIo::Unregister();
}

TEST_F(BatchEngine, EqualLevelsAreWrittenOnce) {
  Touch("in/grid.tobj");
  CCustomData bag = LevelSettings(0);
  bag.SetUInt(FCC("LEV1"), 60);
  // LEV2 and LEV3 are not set, so the equal percentages are not neighbours. One file is written,
  // and it takes the number of the first of them, 1.
  bag.SetUInt(FCC("LEV4"), 60);
  BatchTessorOptions options(bag, 11);
  CBatchOptimizer batch(options, nullptr);
  UseFakes(batch);
  DoBatchOptimization(batch);
  EXPECT_EQ(m_recorder.saved, std::vector<std::string>{"grid1.tobj"});
  EXPECT_EQ(std::count(m_recorder.texts.begin(), m_recorder.texts.end(), "Optimizing the scene to 60 %"), 1);
  EXPECT_EQ(m_recorder.notices, 1);
}

TEST_F(BatchEngine, ACancelledMergeStopsTheListAndGivesTheSceneBack) {
  Touch("in/grid_a.tobj");
  Touch("in/grid_b.tobj");
  CCustomData bag = LevelSettings(1);
  // The merge of points runs before the levels, so the cancel arrives while the scene has not yet
  // been reduced.
  bag.SetBool(FCC("MRGP"), true);
  bag.SetFloat(FCC("MRPT"), 1.0f);
  // Without option flags Escape cancels.
  BatchTessorOptions options(bag, 0);
  CBatchOptimizer batch(options, nullptr);
  UseFakes(batch);
  // The key is held over the whole call, so the batch finds it down whenever it asks about a
  // cancel.
  PressEscape(true);
  batch.LoadFiles(Wide(Path("in")));
  PressEscape(false);
  // The cancel stops the list: the second grid is not even loaded.
  EXPECT_EQ(m_recorder.loaded.size(), 1u);
  EXPECT_TRUE(m_recorder.saved.empty());
  // The scene comes back with the notice here, unlike in a completed run of levels, where the
  // optimizer releases it.
  EXPECT_EQ(m_recorder.noticesWithScene, 1);
  EXPECT_TRUE(Said("Operation canceled"));
}

TEST_F(BatchEngine, LevelsRunTheSceneOptimizer) {
  RunGridLevels();
  // Two levels give 50 % and 75 %, so the 200 triangles should fall to about 100 and then 50. The
  // checks below ask just for falling counts, not for exact ones.
  EXPECT_TRUE(Said("Optimizing the scene to 50 %"));
  EXPECT_TRUE(Said("Optimizing the scene to 75 %"));
  // Each level is written from a copy of the reduced scene, lightest first.
  EXPECT_EQ(m_recorder.saved, (std::vector<std::string>{"grid1.tobj", "grid2.tobj"}));
  ASSERT_EQ(m_recorder.savedFaces.size(), 2u);
  EXPECT_LT(m_recorder.savedFaces[0], 200);
  EXPECT_LT(m_recorder.savedFaces[1], m_recorder.savedFaces[0]);
  EXPECT_GT(m_recorder.savedFaces[1], 0);
  // The next level goes on from the engine's structures; the last one is
  // written with them given back.
  EXPECT_EQ(m_recorder.recordsHeld, (std::vector<bool>{true, false}));
  // The end-of-file notice; the optimizer owned and released the scene.
  EXPECT_EQ(m_recorder.notices, 1);
  EXPECT_EQ(m_recorder.noticesWithScene, 0);
}

// A callback that throws in the middle of the levels leaves the batch
// without leaking its optimizer, nor the scene the optimizer owns.
TEST_F(BatchEngine, AThrowingCallbackReleasesTheOptimizerAndItsScene) {
  // This text announces the first level, so the throw comes after the optimizer has been set up
  // and before a file is written.
  m_recorder.throwOnText = "Optimizing the scene to 50 %";
  EXPECT_THROW(RunGridLevels(), std::runtime_error);
  // Exactly one release: 0 would be a leak of the loaded grid, and 2 would mean that a second
  // counted scene was destroyed.
  EXPECT_EQ(m_recorder.scenesReleased, 1);
}

TEST_F(BatchEngine, EscapeCancelsOnlyWithoutOptionFlags) {
  CCustomData bag;
  // The two batches differ in nothing but their flags, 0 and 11, and both are asked while the same
  // key is held down.
  BatchTessorOptions plain(bag, 0);
  BatchTessorOptions lineOptions(bag, 11);
  CBatchOptimizer interactive(plain, nullptr);
  CBatchOptimizer line(lineOptions, nullptr);
  const TessorProgressInfo query;
  PressEscape(true);
  EXPECT_TRUE(CBatchOptimizer::DefaultProgressCallback(TESSOR_CODE_CANCEL, query, &interactive));
  // Answering the query with a cancel also logs it, and the text waits as the pending line.
  EXPECT_EQ(Narrow(interactive.GetBatchLog().GetPendingLine()), "Operation canceled");
  EXPECT_FALSE(CBatchOptimizer::DefaultProgressCallback(TESSOR_CODE_CANCEL, query, &line));
  PressEscape(false);
  EXPECT_FALSE(CBatchOptimizer::DefaultProgressCallback(TESSOR_CODE_CANCEL, query, &interactive));

  // A record stamped by another thread answers from its own cancel state.
  TessorProgressInfo* other = nullptr;
  // The record takes its thread from where it is constructed, so it is made in a thread of its
  // own. The join makes sure that the pointer is set before it is used.
  std::thread([&other] { other = new TessorProgressInfo; }).join();
  EXPECT_FALSE(CBatchOptimizer::DefaultProgressCallback(TESSOR_CODE_CANCEL, *other, &interactive));
  other->SetCancelState(true);
  EXPECT_TRUE(CBatchOptimizer::DefaultProgressCallback(TESSOR_CODE_CANCEL, *other, &interactive));
  // A cancel is answered for the cancel code alone: a log text gets false even though the record
  // is in the cancelled state.
  EXPECT_FALSE(CBatchOptimizer::DefaultProgressCallback(TESSOR_CODE_LOG_TEXT, *other, &interactive));
  delete other;
}

TEST_F(BatchEngine, TextsReachTheLogByState) {
  CCustomData bag;
  BatchTessorOptions options(bag, 11);
  CBatchOptimizer batch(options, nullptr);
  const struct {
    TessorProgressInfo::ProgressState state;
    const wchar_t* text;
    bool logged;
  } rows[] = {{TessorProgressInfo::PROGRESS_LOG, L"log line", true},
              {TessorProgressInfo::PROGRESS_SETTINGS, L"status of settings", true},
              {TessorProgressInfo::PROGRESS_STATUS, L"status text", false},
              {TessorProgressInfo::PROGRESS_OPTIMIZE, L"optimizing", false}};
  for (const auto& row : rows) {
    // Puts a known text in the pending line. A text that is logged takes its place, and one that
    // is not leaves it there, so the test needs no log file.
    batch.Log(L"before", false);
    const TessorProgressInfo info(row.text, TessorProgressInfo::LOG_INFORMATION, false, row.state);
    EXPECT_FALSE(CBatchOptimizer::DefaultProgressCallback(TESSOR_CODE_LOG_TEXT, info, &batch));
    EXPECT_EQ(Narrow(batch.GetBatchLog().GetPendingLine()), row.logged ? Narrow(row.text) : "before");
  }
}

// Every way a file that was read ends with nothing written sends an error
// line that says why, and nothing reaches the save callback.
TEST_F(BatchEngine, AFileThatYieldsNothingSaysWhyInAnErrorLine) {
  struct Case {
    const char* name;
    std::string destination;  // under the scratch folder
    unsigned int level1;
    bool emptyScene;
    std::string expected;
  };
  const Case cases[] = {
      {"output path is a file", "taken", 50, false, "/taken is a file, not a folder."},
      {"output under a file", "taken/sub", 50, false, "/taken is a file, not a folder."},
      {"level leaves nothing", "out", 100, false, "Nothing is left of the scene at 100 %"},
      {"scene without objects", "out", 50, true, "The scene holds no object"},
  };
  Touch("in/grid.tobj");
  // Creates a plain file where the first two cases want a folder. The second case asks for a
  // folder below it, and the message must still name the file that is in the way.
  Touch("taken");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Assigned in place, so g_recorder goes on pointing at the right object while texts, errors
    // and counts start afresh for each case.
    m_recorder = Recorder();
    m_recorder.emptyScenes = c.emptyScene;
    CCustomData bag = LevelSettings(0);
    bag.SetString(FCC("DSND"), Wide(Path(c.destination)));
    bag.SetUInt(FCC("LEV1"), c.level1);
    BatchTessorOptions options(bag, 11);
    CBatchOptimizer batch(options, nullptr);
    UseFakes(batch);
    DoBatchOptimization(batch);
    EXPECT_TRUE(m_recorder.saved.empty());
    // One error line and no more: the reason must not be repeated by a later step of the batch.
    ASSERT_EQ(m_recorder.errors.size(), 1u);
    EXPECT_NE(m_recorder.errors[0].find(c.expected), std::string::npos) << m_recorder.errors[0];
  }
}

// Texts made of pieces keep a space between them.
TEST_F(BatchEngine, MergeTextsKeepTheirSpaceBeforeOk) {
  const std::pair<unsigned int, const char*> merges[] = {{FCC("MRGP"), "Merge confused points... OK"},
                                                         {FCC("MRGF"), "Merging coplanar faces... OK"}};
  Touch("in/grid.tobj");
  for (const auto& [key, text] : merges) {
    SCOPED_TRACE(text);
    m_recorder = Recorder();
    CCustomData bag = LevelSettings(1);
    // One level is enough, as the merge text is sent once per file before the levels.
    bag.SetUInt(FCC("LEVN"), 1);
    bag.SetBool(key, true);
    BatchTessorOptions options(bag, 11);
    CBatchOptimizer batch(options, nullptr);
    UseFakes(batch);
    DoBatchOptimization(batch);
    // The whole text has to match, so a missing space before OK fails here.
    EXPECT_TRUE(Said(text));
  }
}

// The level being written is known to the callbacks, as its name has it.
TEST_F(BatchEngine, TheSaveCallbackKnowsTheLevelItWrites) {
  // The save callback is a plain function pointer and its lambda can capture nothing, so the list
  // has to be static. It also outlives the test, which is why it is cleared before use.
  static std::vector<std::pair<int, int>> seen;
  seen.clear();
  Touch("in/grid.tobj");
  CCustomData bag = LevelSettings(0);
  bag.SetUInt(FCC("LEV1"), 50);
  bag.SetUInt(FCC("LEV2"), 90);
  BatchTessorOptions options(bag, 11);
  CBatchOptimizer batch(options, nullptr);
  UseFakes(batch);
  // This pointer comes back as the user argument of the callbacks; the lambda below casts it to
  // the batch, so it must be exactly this type.
  batch.SetCallbackData(&batch);
  batch.SetSaveCallback([](bool cleanup, const CFileNameSpec& file, CSceneExportOptions& options, C3DScene* scene,
                           CXTString<wchar_t>& error, void* user) {
    const auto* self = static_cast<CBatchOptimizer*>(user);
    // The cleanup call at the end of the file belongs to no level, so it is left out.
    if (!cleanup) seen.emplace_back(self->GetCurrentLevelIndex(), int(self->GetCurrentLevelPercentage()));
    return FakeSave(cleanup, file, options, scene, error, user);
  });
  DoBatchOptimization(batch);
  // The indices start at 1 and follow LEV1 and LEV2, as do the numbers in the output names, while
  // 0 is the number of a file that is only converted.
  EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{1, 50}, {2, 90}}));
}

}  // namespace
