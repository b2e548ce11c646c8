// The similarity search: the presets, the probing order and the end of the
// bisection, a real search on an icosphere, the selection, the time-out,
// the log lines, the static form, and the outside comparison program (its
// output, its arguments, its private files and its absence).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "3dqorl/objects/geom_compare.h"
#include "platform/win32/unicode_units.h"
#include "qorltools/services/app_paths.h"
#include "qorltools/services/log_file.h"
#include "scene_optimizer_test_support.h"
#include "tessarincore/decimation/magic_tessor.h"
#include "tessarincore/decimation/mr_object_properties.h"
#include "tessarincore/decimation/multiresolution_object.h"

using namespace opttest;

namespace {

constexpr unsigned int kTrack = SCENEOPTIMIZER_KEEP_SOURCE | SCENEOPTIMIZER_TRACK_CONTRACTIONS;
constexpr double kInf = std::numeric_limits<double>::infinity();

// An optimizer over a scene of icospheres (5120 faces at level 4) and of
// grids, with a recording callback; the multiresolution scene is built by
// the search itself.
struct Fixture {
  CSceneOptimizer optimizer{kTrack};
  Recorder recorder;
  C3DScene* scene = new C3DScene;

  explicit Fixture(std::vector<int> icosphereLevels, std::vector<int> grids = {}) {
    for (int level : icosphereLevels) AddObject(*scene, dectest::Icosphere(level).release());
    for (size_t i = 0; i < grids.size(); ++i) AddObject(*scene, Grid(grids[i], int(i)));
    optimizer.SetScene(*scene, false);
    recorder.Install(optimizer);
  }
  ~Fixture() {
    optimizer.Clean();
    DeleteMe(scene);
  }
  std::vector<CMultiresolutionObject*> Objects() {
    std::vector<CMultiresolutionObject*> out;
    if (!optimizer.HasMultiresolutionScene()) {
      bool cancelled = false;
      optimizer.Optimize(0.0, cancelled, MRRATIO_RATIO);
    }
    C3DScene* result = optimizer.GetScene(CSceneOptimizer::SCENE_RESULT);
    if (result == nullptr) return out;
    C3DNodePos pos = result->GetFirstNode(7, 1, nullptr, nullptr);
    C3DBaseObject* object = nullptr;
    while (result->GetNextNode(object, pos) != nullptr)
      if (auto* mr = dynamic_cast<CMultiresolutionObject*>(object)) out.push_back(mr);
    return out;
  }
};

int Points(const CMultiresolutionObject* mr) {
  int f = 0, p = 0;
  mr->GetCurrentSize(f, p);
  return p;
}

// The distance of the object at ratio from its full resolution.
double DistanceAt(CMultiresolutionObject* mr, double ratio) {
  mr->SetObjectRatio(1.0, 0, 0x221);
  auto copy = [](const C3DObject* from) {
    auto* points = new C3DPointList;
    *points = *from->GetPointList();
    auto* faces = new C3DFaceList;
    *faces = *from->GetFaceList();
    auto* object = new C3DObject(points, faces, nullptr);
    object->Clean();
    return object;
  };
  C3DObject* reference = copy(mr);
  mr->SetObjectRatio(ratio, 0, 0x221);
  C3DObject* candidate = copy(mr);
  const double d = GeomCompare(reference, candidate, MESHCOMPARE_HAUSDORFF, kInf, 0x20087);
  DeleteMe(reference);
  DeleteMe(candidate);
  return d;
}

// Runs a search state over a distance that depends on the ratio alone;
// the ratios measured.
template <class State>
std::vector<double> Probe(State& state, const std::function<double(double)>& distance) {
  std::vector<double> probed;
  RunRatioSearch<State>(
      state,
      [&](double r) {
        probed.push_back(r);
        return distance(r);
      },
      [] { return false; });
  return probed;
}

// A private folder with a program file named "metro" whose script is
// given, made the application folder for its lifetime.
struct FakeProgram {
  std::string folder;
  CXTString<wchar_t> savedApp = GetApplicationPath(false);

  explicit FakeProgram(const std::string& script) {
    char pattern[] = "/tmp/magic-test-XXXXXX";
    folder = mkdtemp(pattern);
    if (!script.empty()) {
      const std::string program = folder + "/metro";
      std::ofstream(program) << "#!/bin/sh\n" << script;
      chmod(program.c_str(), 0700);
    }
    std::ofstream(folder + "/tessarin") << "";
    SetApplicationPath(Wide(folder + "/tessarin"));
  }
  ~FakeProgram() {
    SetApplicationPath(savedApp);
    std::filesystem::remove_all(folder);
  }
  static CXTString<wchar_t> Wide(const std::string& s) {
    std::wstring w;
    win32_text::FromUtf8(s.data(), s.size(), w);
    return CXTString<wchar_t>(w.c_str());
  }
};

// Temporary folders of the search left behind.
int SearchFolders() {
  int n = 0;
  std::error_code error;
  for (const auto& e : std::filesystem::directory_iterator(std::filesystem::temp_directory_path(), error))
    if (e.path().filename().string().rfind("tessarin-magic-", 0) == 0) ++n;
  return n;
}

}  // namespace

TEST(MagicTessor, PresetsAndClosestIndex) {
  int count = 0;
  const double* values = CSceneOptimizer::GetDefaultSimilarityValues(count);
  ASSERT_EQ(count, 4);
  EXPECT_EQ(std::vector<double>(values, values + 4), (std::vector<double>{0.02, 0.01, 0.005, 0.002}));
  EXPECT_EQ(CSceneOptimizer::GetDefaultSimilarity(), 0.01);
  const struct {
    double value;
    int index;
  } cases[] = {{0.03, 0},   {0.012, 1}, {0.004, 2}, {0.0001, 3}, {kInf, 1}, {-kInf, 1},
               {std::nan(""), 1}, {0.016, 0}, {0.007, 2}, {-1.0, 3}};
  for (const auto& c : cases) EXPECT_EQ(CSceneOptimizer::GetClosestSimilarityIndex(c.value), c.index) << c.value;
}

TEST(MagicTessor, PrecisionAndStartByRemovablePoints) {
  const struct {
    int n;
    unsigned int flags;
    double precision, ratio, step;
  } cases[] = {
      {50, 0x200, 0.1, 0.2, 0},          {500, 0x100, 0.1, 0.2, 0},     {5000, 0x400, 0.01, 0.1, 0.1},
      {20000, 0x200, 0.01, 0.1, 0.1},    {60000, 0, 0.01, 0.075, 0.1},  {200000, 0, 2500.0 / 200000, 0.05, 0.1},
      {200000, 0x400, 1250.0 / 200000, 0.05, 0.1}, {200000, 0x100, 0.025, 0.05, 0.1},
      {2000000, 0, 2500.0 / 2000000, 0.03, 0.1},   {40000000, 0, 2500.0 / 40000000, 0.0025, 0.1},
  };
  for (const auto& c : cases) {
    CompareSearchState s(c.n, c.flags, 0.01);
    EXPECT_DOUBLE_EQ(s.precision, c.precision) << c.n;
    EXPECT_DOUBLE_EQ(s.ratio, c.ratio) << c.n;
    EXPECT_EQ(s.step, c.step) << c.n;
  }
  const struct {
    int n;
    unsigned int flags;
    double precision, ratio;
  } programCases[] = {{50, 0, 0.1, 0.3},       {20000, 0x100, 0.02, 0.1},        {40000, 0x400, 0.005, 0.1},
                      {60000, 0x400, 500.0 / 60000, 0.1}, {200000, 0x100, 0.05, 0.95}};
  for (const auto& c : programCases) {
    MetroSearchState s(c.n, c.flags, 0.01);
    EXPECT_DOUBLE_EQ(s.precision, c.precision) << c.n;
    EXPECT_DOUBLE_EQ(s.ratio, c.ratio) << c.n;
  }
}

TEST(MagicTessor, ProbingOrderStepsThenBisects) {
  // Always too far: 0.1 and steps of 0.1 up to 0.5, then halves towards 1.
  CompareSearchState far(20000, 0x220, 0.01);
  const std::vector<double> probed = Probe(far, [](double) { return 1.0; });
  ASSERT_GE(probed.size(), 7u);
  const double expected[] = {0.1, 0.2, 0.3, 0.4, 0.5, 0.75, 0.875};
  for (int i = 0; i < 7; ++i) EXPECT_NEAR(probed[i], expected[i], 1e-12) << i;
  EXPECT_FALSE(far.failed);
  EXPECT_EQ(far.ratio, 1.0);  // nothing within the target: full resolution

  // A threshold at 0.37: the result is the lowest probed ratio within the
  // target, and the highest probed one beyond lies within two precisions.
  CompareSearchState step(20000, 0x220, 0.01);
  const auto trail = Probe(step, [](double r) { return r >= 0.37 ? 0.005 : 0.02; });
  EXPECT_GE(step.ratio, 0.37);
  EXPECT_LT(step.ratio - step.low, 2 * step.precision);
  EXPECT_LT(step.low, 0.37);

  // At least three comparisons from 10 removable points on; with fewer the
  // search stops as soon as the precision is reached (0.2, then 0.1).
  CompareSearchState near(10, 0x220, 0.01);
  EXPECT_EQ(Probe(near, [](double) { return 0.0; }).size(), 3u);
  CompareSearchState tiny(9, 0x220, 0.01);
  EXPECT_EQ(Probe(tiny, [](double) { return 0.0; }).size(), 2u);
  EXPECT_EQ(tiny.ratio, 0.1);

  // A failed comparison ends the search failed.
  CompareSearchState broken(5000, 0x220, 0.01);
  EXPECT_EQ(Probe(broken, [](double) { return kInf; }).size(), 1u);
  EXPECT_TRUE(broken.failed);
}

TEST(MagicTessor, IcosphereEndsAtLowestRatioWithinTarget) {
  Fixture f({4});
  CSceneOptimizer::MagicTessorParams params;
  const double ratio = f.optimizer.MagicTessorOptimization(0x220, 0.01, CSceneOptimizer::APPLY_TO_ALL, &params);
  EXPECT_EQ(params.result, 0);
  const auto objects = f.Objects();
  ASSERT_EQ(objects.size(), 1u);
  CMultiresolutionObject* mr = objects[0];
  int maxFaces = 0, maxPoints = 0;
  mr->GetMaxSize(maxFaces, maxPoints);
  const int points = Points(mr);
  EXPECT_NEAR(ratio, double(points) / maxPoints, 1e-12);
  EXPECT_LT(points, maxPoints);
  EXPECT_EQ(mr->GetMagicTarget(), unsigned(points));
  EXPECT_FALSE(mr->IsRatioLocked());  // one object over the whole scene

  bool unknown = true;
  const double found = mr->GetLastKnownRatio(unknown);
  const CompareSearchState state(mr->GetRemovablePtNbr(), 0x220, 0.01);
  EXPECT_LT(DistanceAt(mr, found), 0.01);
  EXPECT_GE(DistanceAt(mr, found - 2 * state.precision), 0.01);

  // Each comparison moved the progress position.
  EXPECT_GE(f.recorder.Count(TESSOR_CODE_ADD_POS), 3);
  const auto codes = f.recorder.MainCodes();
  ASSERT_GE(codes.size(), 3u);
  EXPECT_EQ(codes.back(), TESSOR_CODE_RUN_END);
  std::lock_guard<std::mutex> guard(f.recorder.lock);
  EXPECT_EQ(f.recorder.calls.back().info.GetState(), TessorProgressInfo::PROGRESS_MAGIC);
}

TEST(MagicTessor, SelectedOnlyWithoutSelectionSearchesNothing) {
  Fixture f({}, {6, 8});
  ASSERT_EQ(f.Objects().size(), 2u);
  {
    std::lock_guard<std::mutex> guard(f.recorder.lock);
    f.recorder.calls.clear();
  }
  CSceneOptimizer::MagicTessorParams params;
  EXPECT_EQ(f.optimizer.MagicTessorOptimization(0x224, 0.01, CSceneOptimizer::APPLY_TO_ALL, &params), 1.0);
  EXPECT_EQ(params.result, 0);
  EXPECT_EQ(f.recorder.MainCodes(),
            (std::vector<unsigned int>{TESSOR_CODE_RUN_BEGIN, TESSOR_CODE_OBJECT_COUNT, TESSOR_CODE_RUN_END}));
  EXPECT_EQ(f.recorder.First(TESSOR_CODE_OBJECT_COUNT).GetObjectCount(), 0);
}

TEST(MagicTessor, LockedObjectsAreLeftOutUnlessAsked) {
  Fixture f({3, 3});
  auto objects = f.Objects();
  ASSERT_EQ(objects.size(), 2u);
  objects[0]->LockRatio(true);
  const int full0 = Points(objects[0]);
  f.optimizer.MagicTessorOptimization(0x220, 0.01, CSceneOptimizer::APPLY_TO_ALL);
  EXPECT_EQ(Points(objects[0]), full0);
  EXPECT_TRUE(objects[0]->IsRatioLocked());
  // With 0x1 the locked object is searched, and with two objects and the
  // source kept, each object found stays locked.
  f.optimizer.MagicTessorOptimization(0x221, 0.01, CSceneOptimizer::APPLY_TO_ALL);
  EXPECT_LT(Points(objects[0]), full0);
  EXPECT_TRUE(objects[0]->IsRatioLocked());
  EXPECT_TRUE(objects[1]->IsRatioLocked());
}

TEST(MagicTessor, TimeOutZeroStopsWithObjectsRestored) {
  Fixture f({3, 3});
  const auto objects = f.Objects();
  std::vector<int> before;
  for (auto* mr : objects) {
    mr->SetObjectRatio(0.6, 0, 0x221);
    before.push_back(Points(mr));
  }
  CSceneOptimizer::MagicTessorParams params;
  params.timeOut = 0;
  f.optimizer.MagicTessorOptimization(0x220, 0.01, CSceneOptimizer::APPLY_TO_ALL, &params);
  EXPECT_EQ(params.result, 5);
  for (size_t i = 0; i < objects.size(); ++i) {
    EXPECT_EQ(Points(objects[i]), before[i]) << i;
    EXPECT_FALSE(objects[i]->IsRatioLocked());
  }
  // The cancel that the time-out set does not outlive the search: the next
  // search runs to its end.
  EXPECT_FALSE(f.optimizer.GetProgressInfo().GetCancelState());
  CSceneOptimizer::MagicTessorParams again;
  f.optimizer.MagicTessorOptimization(0x220, 0.01, CSceneOptimizer::APPLY_TO_ALL, &again);
  EXPECT_EQ(again.result, 0);
  EXPECT_LT(Points(objects[0]), before[0]);
}

TEST(MagicTessor, CancelGivesResultThree) {
  Fixture f({3});
  f.Objects();
  f.recorder.cancel = true;
  CSceneOptimizer::MagicTessorParams params;
  f.optimizer.MagicTessorOptimization(0x220, 0.01, CSceneOptimizer::APPLY_TO_ALL, &params);
  EXPECT_EQ(params.result, 3);
}

TEST(MagicTessor, LogLinesAreExact) {
  char pattern[] = "/tmp/magic-log-XXXXXX";
  const std::string folder = mkdtemp(pattern);
  const std::string log = folder + "/log.txt";
  ASSERT_TRUE(SetLogFile(FakeProgram::Wide(log), LOGFILE_NEW, LOGLEVEL_ALL));
  {
    Fixture f({}, {4});
    f.optimizer.MagicTessorOptimization(0x220, 0.01, CSceneOptimizer::APPLY_TO_ALL);
  }
  CloseLogFile();
  std::ifstream in(log, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string text;  // UTF-16LE of ASCII lines
  for (size_t i = 2; i + 1 < bytes.size(); i += 2) text.push_back(bytes[i]);
  EXPECT_NE(text.find("Begin MagicTessor to 1 objects\n"), std::string::npos) << text;
  // The object's own lines (written by the team member that searched it).
  EXPECT_NE(text.find("Begin MagicTessor for "), std::string::npos) << text;
  EXPECT_NE(text.find("End MagicTessor for "), std::string::npos) << text;
  EXPECT_NE(text.find(" has 25 points 32 faces\n"), std::string::npos) << text;
  const size_t end = text.find("End MagicTessor (");
  ASSERT_NE(end, std::string::npos) << text;
  int ms = 0, maximal = 0, current = 0;
  double ratio = 0;
  ASSERT_EQ(std::sscanf(text.c_str() + end, "End MagicTessor (%d ms, %lf ratio (%d points reduced to %d points)\n", &ms,
                        &ratio, &maximal, &current),
            4);
  char expected[160];
  std::snprintf(expected, sizeof(expected), "End MagicTessor (%d ms, %.4f ratio (%d points reduced to %d points)\n", ms,
                double(current) / maximal, maximal, current);
  EXPECT_EQ(text.compare(end, std::strlen(expected), expected), 0) << text.substr(end);
  EXPECT_EQ(maximal, 25);
  std::filesystem::remove_all(folder);
}

TEST(MagicTessor, StaticFormOverGivenObjects) {
  EXPECT_EQ(CSceneOptimizer::MagicTessorOptimization(CXArray<CMultiresolutionObject*>(), 0x23, 0.01), 1.0);
  Fixture f({3});
  const auto objects = f.Objects();
  const int full = Points(objects[0]);
  CXArray<CMultiresolutionObject*> array;
  array.Add(objects[0]);
  Recorder own;
  CSceneOptimizer::MagicTessorParams params;
  params.callback = &Recorder::Callback;
  params.user = &own;
  const double ratio = CSceneOptimizer::MagicTessorOptimization(array, 0x23, 0.01, &params);
  EXPECT_LT(ratio, 1.0);
  EXPECT_EQ(params.result, 0);
  EXPECT_GT(own.Count(TESSOR_CODE_RUN_BEGIN), 0);
  // The object is still alive and held by the result scene.
  EXPECT_LT(Points(objects[0]), full);
}

TEST(MagicTessor, ComparisonOutputIsParsed) {
  double d = 0;
  EXPECT_TRUE(ParseComparisonOutput("Mesh stats...\nHausdorff distance: 0.0042 (0.1 wrt bbox)\n", d));
  EXPECT_DOUBLE_EQ(d, 0.0042);
  EXPECT_TRUE(ParseComparisonOutput("HAUSDORFF DISTANCE:\t 1e-3", d));
  EXPECT_DOUBLE_EQ(d, 0.001);
  EXPECT_FALSE(ParseComparisonOutput("hausdorff distance: n/a", d));
  EXPECT_FALSE(ParseComparisonOutput("no distance here", d));
  EXPECT_FALSE(ParseComparisonOutput("", d));
}

// The file names reach the program as two whole arguments, whatever they
// hold; the output of both streams is gathered.
TEST(MagicTessor, ProgramGetsItsArgumentsWithoutShell) {
  FakeProgram fake("printf '%s|' \"$#\" \"$1\" \"$2\"; echo oops >&2\n");
  const CXTString<wchar_t> program = FindComparisonProgram();
  ASSERT_GT(program.GetLength(), 0);
  std::string output;
  const std::string hostile = fake.folder + "/a\" \"b; touch " + fake.folder + "/pwned";
  ASSERT_TRUE(RunComparisonProgram(program, FakeProgram::Wide(hostile), FakeProgram::Wide("$(id)"), output, {}));
  EXPECT_EQ(output, "2|" + hostile + "|$(id)|oops\n");
  EXPECT_FALSE(std::filesystem::exists(fake.folder + "/pwned"));
  // A cancel before the start runs nothing.
  EXPECT_FALSE(RunComparisonProgram(program, L"a", L"b", output, [] { return true; }));
}

TEST(MagicTessor, TemporaryFilesArePrivate) {
  MagicTessorTempFolder folder;
  ASSERT_TRUE(folder.IsValid());
  struct stat st {};
  ASSERT_EQ(stat(folder.GetPath().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  const std::string a = folder.CreateFile(L"/some/where/../My \"scene\".tsn", "_0");
  const std::string b = folder.CreateFile(L"/some/where/../My \"scene\".tsn", "_0");
  EXPECT_EQ(a, folder.GetPath() + "/My__scene__0.stl");
  EXPECT_NE(a, b);
  EXPECT_EQ(std::filesystem::path(b).parent_path().string(), folder.GetPath());
  const std::string path = folder.GetPath();
  { MagicTessorTempFolder gone; }
  EXPECT_TRUE(std::filesystem::exists(path));
}

TEST(MagicTessor, SearchWithComparisonProgram) {
  // The program reports a close result only for two non-empty files of a
  // whole number of binary STL triangles.
  FakeProgram fake(
      "for f in \"$1\" \"$2\"; do s=$(wc -c < \"$f\"); [ $(( (s - 84) % 50 )) -eq 0 ] && [ \"$s\" -gt 84 ] || exit 1; "
      "done\necho 'Hausdorff distance: 0.0042'\n");
  // A temporary folder of this test's own, so that other tests' searches
  // running at the same time do not count.
  char own[] = "/tmp/magic_search_XXXXXX";
  ASSERT_NE(mkdtemp(own), nullptr);
  const char* saved = getenv("TMPDIR");
  const std::string previous = saved ? saved : "";
  setenv("TMPDIR", own, 1);
  Fixture f({}, {8});
  const auto objects = f.Objects();
  CSceneOptimizer::MagicTessorParams params;
  params.useComparisonProgram = true;
  const double ratio = f.optimizer.MagicTessorOptimization(0x220, 0.01, CSceneOptimizer::APPLY_TO_ALL, &params);
  const int left = SearchFolders();
  if (saved)
    setenv("TMPDIR", previous.c_str(), 1);
  else
    unsetenv("TMPDIR");
  std::filesystem::remove_all(own);
  EXPECT_EQ(params.result, 0);
  // Always within the target: the bisection goes down towards the coarsest
  // level.
  EXPECT_LT(ratio, 1.0);
  bool unknown = true;
  EXPECT_LT(objects[0]->GetLastKnownRatio(unknown), 0.3);
  EXPECT_EQ(objects[0]->GetMagicTarget(), 0u);  // not set by this variant
  // The search's private folders are gone.
  EXPECT_EQ(left, 0);
}

TEST(MagicTessor, MissingProgramFailsAndIsReportedOnce) {
  FakeProgram none("");
  Fixture f({}, {4});
  f.Objects();
  const int before = f.recorder.Count(TESSOR_CODE_LOG_TEXT);
  CSceneOptimizer::MagicTessorParams params;
  params.useComparisonProgram = true;
  EXPECT_EQ(f.optimizer.MagicTessorOptimization(0x220, 0.01, CSceneOptimizer::APPLY_TO_ALL, &params), 1.0);
  EXPECT_EQ(params.result, 1);
  const int once = f.recorder.Count(TESSOR_CODE_LOG_TEXT);
  EXPECT_LE(once - before, 1);
  params.result = CSceneOptimizer::MAGIC_FINISHED;
  EXPECT_EQ(f.optimizer.MagicTessorOptimization(0x220, 0.01, CSceneOptimizer::APPLY_TO_ALL, &params), 1.0);
  EXPECT_EQ(params.result, 1);
  EXPECT_EQ(f.recorder.Count(TESSOR_CODE_LOG_TEXT), once);
}

TEST(MagicTessor, AnOptimizerWithoutASceneDoesNotStart) {
  CSceneOptimizer optimizer;
  CSceneOptimizer::MagicTessorParams params;
  EXPECT_EQ(optimizer.MagicTessorOptimization(0x220, 0.01, CSceneOptimizer::APPLY_TO_ALL, &params), 1.0);
  EXPECT_EQ(params.result, 1);
}
