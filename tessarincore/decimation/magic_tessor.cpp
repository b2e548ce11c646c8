// The similarity search: for every chosen multiresolution object, the
// lowest ratio whose two-way distance to the full-resolution object stays
// below the target similarity, found by bisection on one member of a
// parallel team per object while the calling thread polls.
#include "tessarincore/decimation/magic_tessor.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "3dqorl/geometry/geom_info.h"
#include "3dqorl/objects/geom_compare.h"
#include "3dqorl/scene/scene.h"
#include "platform/win32/unicode_units.h"
#include "qorltools/runtime/string_utils.h"
#include "qorltools/services/log_file.h"
#include "qorltools/services/progress.h"
#include "qorltools/services/worker_count.h"
#include "tessarincore/decimation/multiresolution_object.h"
#include "tessarincore/decimation/scene_optimizer.h"
#include "tessarincore/decimation/tessor_windows.h"

namespace {

// In descending order, from the loosest to the strictest. Index 1 is the default, and also the
// answer for a value that is not finite.
constexpr double kSimilarities[4] = {0.02, 0.01, 0.005, 0.002};
constexpr unsigned int kSetRatio = MRRATIO_RATIO | MRRATIO_POINTS | MRRATIO_OBJECT_RATIO;
// Goes with a point count as the second argument of SetObjectRatio, where kSetRatio goes with a
// ratio as the first.
constexpr unsigned int kRestoreCount = MRRATIO_AT_MOST | MRRATIO_POINTS;
constexpr unsigned int IDS_MAGIC_LOOKING = 3162;
constexpr unsigned int IDS_MAGIC_NO_METRO = 3183;

// The precision of the first rows, scaled by the precision flags.
double ScaledPrecision(double value, unsigned int flags) {
  // Coarse is tested first, so it wins when both flags are set.
  if (flags & MAGICTESSOR_COARSE) return value * 2;
  if (flags & MAGICTESSOR_FINE) return value / 2;
  return value;
}

// The precision of an object of n removable points below limit (coarse
// doubles it, fine halves it); false from limit on.
bool SmallObjectPrecision(int n, int limit, unsigned int flags, double& precision) {
  // On false, precision is left untouched and the caller must set it.
  if (n >= limit) return false;
  // For example, n = 5000 gives 0.02, or 0.04 when coarse and 0.01 when fine.
  precision = ScaledPrecision(n < 100 ? 0.1 : n < 1000 ? 0.05 : n < 10000 ? 0.02 : 0.01, flags);
  return true;
}

int PointCount(const CMultiresolutionObject* object, bool maximal) {
  int faces = 0, points = 0;
  if (maximal)
    object->GetMaxSize(faces, points);
  else
    object->GetCurrentSize(faces, points);
  return points;
}

// A polygon object on copies of the lists of object at its current level,
// cleaned and made of triangles; null when object has no lists.
C3DObject* TriangleCopy(const C3DObject* object) {
  // Tested before anything is allocated. On success the caller owns the copy and releases it with
  // DeleteMe.
  if (object->GetPointList() == nullptr || object->GetFaceList() == nullptr) return nullptr;
  auto* points = new C3DPointList;
  *points = *object->GetPointList();
  auto* faces = new C3DFaceList;
  *faces = *object->GetFaceList();
  auto* copy = new C3DObject(points, faces, nullptr);
  copy->Clean();
  if (!copy->IsTriangular(_FACE_PROPERTIES(0), true)) copy->Triangulate(kAllChannelTypes, _FACE_PROPERTIES(0), true);
  return copy;
}

// Keeps the low 32 bits of the address, enough for a mark in the log but not a unique key in a
// 64-bit process.
unsigned int Identity(const void* p) { return unsigned(reinterpret_cast<uintptr_t>(p)); }

long long ElapsedMs(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

// ---- the search states

CompareSearchState::CompareSearchState(int removablePoints, unsigned int flags, double similarity)
    : target(similarity), compareFlag((flags & MAGICTESSOR_EXTENDED_COMPARE) != 0), n(removablePoints) {
  // Objects below 1000 points bisect from the first measurement. Larger ones first climb by 0.1
  // from a low starting ratio until a measurement meets the target.
  step = n < 1000 ? 0.0 : 0.1;
  // From 100000 points on, the default and fine precisions shrink as n grows, while coarse stays
  // at 0.025. With n = 1000000 they are 0.0025 and 0.00125. The divisions are reached only when n
  // is at least the limit, so never with 0.
  if (!SmallObjectPrecision(n, 100000, flags, precision))
    precision = (flags & MAGICTESSOR_FINE) ? 1250.0 / n : (flags & MAGICTESSOR_COARSE) ? 0.025 : 2500.0 / n;
  // The first ratio to measure falls as the object grows: 200000 points start at 0.05, about 10000
  // points kept.
  ratio = n < 1000       ? 0.2
          : n <= 50000   ? 0.1
          : n <= 100000  ? 0.075
          : n <= 500000  ? 0.05
          : n <= 1000000 ? 0.04
          : n <= 10000000 ? 0.03
          : n <= 30000000 ? 0.005
                          : 0.0025;
}

// Takes the distance measured at ratio and returns true when the new ratio must be measured too.
// The answer lies between low, the last ratio that was too far, and high, the last one accepted.
// With n = 60000 and target 0.01, the search starts at 0.075; a distance of 0.03 moves it to
// 0.175, and 0.005 there sets high and moves it to 0.125.
bool CompareSearchState::Advance(double distance) {
  if (std::isinf(distance) || std::isnan(distance)) {
    failed = true;
    return false;
  }
  double next;
  // A distance equal to the target counts as too far.
  if (distance < target) {
    bestDistance = distance;
    high = ratio;
    // The first accepted ratio ends the climb; from here on the interval is only halved.
    step = 0.0;
    next = low + (high - low) * 0.5;
  } else {
    low = ratio;
    next = ratio + step;
    // Above 0.4 the climb gives way to halving, so that steps of 0.1 do not carry the ratio past
    // high.
    if (step == 0.0 || ratio > 0.4 || ratio + step == 0.0) next = low + (high - low) * 0.5;
  }
  // The search ends when the next move would be smaller than precision, but not in its first loops
  // unless the object has fewer than 10 removable points.
  if (std::fabs(ratio - next) < precision && (loops > 1 || n < 10)) {
    // The answer is high, not the ratio just measured, which may have been too far. When nothing
    // was accepted, high still has its starting value.
    ratio = high;
    return false;
  }
  ratio = next;
  ++loops;
  return true;
}

MetroSearchState::MetroSearchState(int removablePoints, unsigned int flags, double similarity)
    : target(similarity), n(removablePoints) {
  // The small-object table stops at 50000 points here. At that size the formulas give 0.01 for
  // fine and 0.05 for the other two.
  if (!SmallObjectPrecision(n, 50000, flags, precision))
    precision = (flags & MAGICTESSOR_FINE) ? 500.0 / n : (flags & MAGICTESSOR_COARSE) ? 0.05 : 2500.0 / n;
  // Above 100000 points the search starts close to the full object, at 0.95, and works down.
  ratio = n < 1000 ? 0.3 : n <= 100000 ? 0.1 : 0.95;
}

// The same contract as CompareSearchState::Advance, but without a climb: each measurement moves
// one end of the interval and the next ratio is its middle. With low at 0.1 and high at 0.3, the
// next ratio is 0.2.
bool MetroSearchState::Advance(double distance) {
  if (std::isinf(distance) || std::isnan(distance)) {
    failed = true;
    return false;
  }
  if (distance < target) {
    bestDistance = distance;
    high = ratio;
  } else {
    low = ratio;
  }
  const double next = low + (high - low) * 0.5;
  if (precision > std::fabs(ratio - next) && (loops > 1 || n < 10)) {
    // As in the other search, the result is the smallest accepted ratio, not the last one tried.
    ratio = high;
    return false;
  }
  ratio = next;
  ++loops;
  return true;
}

// ---- presets

const double* CSceneOptimizer::GetDefaultSimilarityValues(int& count) {
  // The returned table is static: the caller must not free it.
  count = 4;
  return kSimilarities;
}

double CSceneOptimizer::GetDefaultSimilarity() { return kSimilarities[1]; }

int CSceneOptimizer::GetClosestSimilarityIndex(double value) {
  if (!std::isfinite(value)) return 1;
  // The strict comparison keeps the earlier index on a tie, which is the looser value. For 0.004
  // the differences are 0.016, 0.006, 0.001 and 0.002, so the index is 2.
  int best = 0;
  for (int i = 1; i < 4; ++i)
    if (std::fabs(value - kSimilarities[i]) < std::fabs(value - kSimilarities[best])) best = i;
  return best;
}

// ---- the search

struct MagicTessorSearch {
  // Plain pointers, taken without a reference: the scene has to keep the object and its node alive
  // during the whole run.
  struct Entry {
    CMultiresolutionObject* object;
    C3DSceneNode* node;
  };
  // The run record shared by the calling thread and the team.
  struct Run {
    // The list and the plain fields below are filled before the worker starts and only read
    // afterwards. What the team changes during the run is atomic.
    CXArray<Entry> work;
    CSceneOptimizer* optimizer = nullptr;
    unsigned int flags = 0;
    double similarity = 0.01;
    // Whether a chosen ratio may be locked; Finish also asks for SCENEOPTIMIZER_KEEP_SOURCE.
    bool lockChoice = false;
    bool useProgram = false;
    CXTString<wchar_t> program;
    // Entries that were tried, successful or not. Those skipped after a cancel are not counted, so
    // it can end below the size of work.
    std::atomic<int> done{0};
    std::atomic<bool> cancelled{false};
    std::atomic<int> failures{0};
  };

  // The saved level and lock of one object, put back unless Keep is called.
  struct Restore {
    CMultiresolutionObject* object;
    int points;
    bool locked;
    bool keep = false;
    // The point count and the lock are read in the initializers, before the body unlocks the
    // object and brings it to its full resolution. The reference of a search must therefore be
    // made after this object.
    explicit Restore(CMultiresolutionObject* o) : object(o), points(PointCount(o, false)), locked(o->IsRatioLocked()) {
      o->LockRatio(false);
      o->SetObjectRatio(1.0, 0, kSetRatio);
    }
    // The level goes back first, while the object is still unlocked, and the old lock last. With
    // keep set neither is put back, so the object stays unlocked unless Finish locked it.
    ~Restore() {
      if (keep) return;
      object->SetObjectRatio(0.0, points, kRestoreCount);
      object->LockRatio(locked);
    }
  };

  static void Finish(const Run& run, CMultiresolutionObject* object, double ratio, bool magicTarget) {
    // The last measurement may have left the object at another ratio, so the chosen one is set
    // again. The magic target is the point count at that level and must be read after this call;
    // the lock comes last.
    object->SetObjectRatio(ratio, 0, kSetRatio);
    if (magicTarget) object->SetMagicTarget(unsigned(PointCount(object, false)));
    if (run.optimizer->IsFlagSet(SCENEOPTIMIZER_KEEP_SOURCE) && run.lockChoice) object->LockRatio(true);
  }

  // One object with the built-in comparison; true on success.
  static bool SearchWithCompare(Run& run, const Entry& entry) {
    CSceneOptimizer& optimizer = *run.optimizer;
    CMultiresolutionObject* object = entry.object;
    if (optimizer.GetMultiresolutionScene() == nullptr || entry.node == nullptr || object == nullptr) return false;
    Restore restore(object);
    // Restore has just set the ratio to 1.0, so this copy is the full-resolution object.
    C3DObject* reference = TriangleCopy(object);
    if (reference == nullptr) return false;
    CGeomInfo info(reference);
    C3DFaceList* refFaces = reference->GetFaceList();
    // Repeated faces skipped; the faces in a tree rather than in cells,
    // which the comparison's samples are measured through.
    C3DFaceGridMap* grid = refFaces->GetFaceGridMap(&info, FACEGRID_SKIP_REPEATED | FACEGRID_TREE);
    // The graph and the grid are built once on the reference and serve all the measurements of
    // this object.
    refFaces->InitEdgeToFaceGraph(&info);

    CompareSearchState state(object->GetRemovablePtNbr(), run.flags, run.similarity);
    const auto start = std::chrono::steady_clock::now();
    bool ended = false;
    // An object without removable points is not searched. It counts as not successful and gets its
    // old level back.
    if (!optimizer.CheckCancelButton() && state.n != 0) {
      const CXTString<wchar_t> name = entry.node->GetName();
      WriteToLogFile(L"Begin MagicTessor for %s %X\n", static_cast<const wchar_t*>(name), Identity(reference));
      LogFileAddTab(true);
      const unsigned int options = MagicTessorCompareOptions(run.flags);
      // Each measurement changes the level of the object itself and compares a fresh triangle copy
      // of it, which is released before the next one.
      auto measure = [&](double ratio) {
        object->SetObjectRatio(ratio, 0, kSetRatio);
        C3DObject* candidate = TriangleCopy(object);
        const double d = GeomCompare(reference, candidate, MESHCOMPARE_HAUSDORFF, state.target, options);
        DeleteMe(candidate);
        return d;
      };
      const double ratio = RunRatioSearch(state, measure, [&] { return optimizer.CheckCancelButton(); });
      LogFileAddTab(false);
      if (!state.interrupted)
        WriteToLogFile(L"End MagicTessor for %s %X : %d ms ratio %f loop %d\n", static_cast<const wchar_t*>(name),
                       Identity(entry.node), int(ElapsedMs(start)), ratio, state.loops);
      // After a failure or a cancel the ratio is not applied, and Restore returns the object to
      // its earlier level.
      if (!state.failed && !state.cancelled) {
        Finish(run, object, ratio, true);
        if (IsLogFileEnabled()) {
          int faces = 0, points = 0;
          object->GetCurrentSize(faces, points);
          WriteToLogFile(L"%s has %d points %d faces\n", static_cast<const wchar_t*>(name), points, faces);
        }
        restore.keep = ended = true;
      }
    }
    // The graph and the grid belong to the face list of the reference, so they go before the
    // reference is released.
    refFaces->DeleteEdgeToFaceGraph();
    if (grid != nullptr) refFaces->DeleteFaceGridMap(grid);
    DeleteMe(reference);
    return ended;
  }

  // One object with the comparison program; true on success.
  static bool SearchWithProgram(Run& run, const Entry& entry, int index) {
    CSceneOptimizer& optimizer = *run.optimizer;
    CMultiresolutionObject* object = entry.object;
    C3DScene* scene = optimizer.GetMultiresolutionScene();
    if (scene == nullptr || entry.node == nullptr || object == nullptr) return false;
    Restore restore(object);
    MagicTessorTempFolder folder;
    const CXTString<wchar_t> stem = scene->GetFilename().GetFileName();
    // Computed once from the full object and reused for each reduced file. Both meshes then share
    // one scale, and distances are fractions of the full diagonal: with a diagonal of 200, a
    // target of 0.01 stands for 2 units of the model.
    double scale = 0.0;
    char suffix[32];
    // The index keeps the files of different objects apart. Object 3 writes its reference with the
    // suffix "_3" and its reduced meshes with "_3_" and the loop number.
    std::snprintf(suffix, sizeof(suffix), "_%d", index);
    const std::string referenceFile = WriteStl(folder, stem, suffix, *object, scale, true);
    MetroSearchState state(object->GetRemovablePtNbr(), run.flags, run.similarity);
    auto cancel = [&] { return optimizer.CheckCancelButton(); };
    if (referenceFile.empty() || cancel() || state.n == 0) return false;
    state.referenceFile = Wide(referenceFile);
    auto measure = [&](double ratio) {
      object->SetObjectRatio(ratio, 0, kSetRatio);
      std::snprintf(suffix, sizeof(suffix), "_%d_%d", index, state.loops);
      const std::string reduced = WriteStl(folder, stem, suffix, *object, scale, false);
      // Advance takes an infinite distance as a failure and ends the search, so a file that cannot
      // be written is not mistaken for a bad ratio.
      if (reduced.empty()) return std::numeric_limits<double>::infinity();
      state.reducedFile = Wide(reduced);
      std::string output;
      double d = std::numeric_limits<double>::infinity();
      if (!RunComparisonProgram(run.program, state.referenceFile, state.reducedFile, output, cancel) ||
          !ParseComparisonOutput(output, d))
        d = std::numeric_limits<double>::infinity();
      // Removed as soon as it is measured, so the reduced meshes of a long search do not pile up
      // on the disk.
      std::remove(reduced.c_str());
      return d;
    };
    const double ratio = RunRatioSearch(state, measure, cancel);
    std::remove(referenceFile.c_str());
    // Returning with keep still false lets Restore put the old level and lock back.
    if (state.failed || state.cancelled) return false;
    // No magic target in this variant.
    Finish(run, object, ratio, false);
    restore.keep = true;
    return true;
  }

  static CXTString<wchar_t> Wide(const std::string& text) {
    std::wstring w;
    win32_text::FromUtf8(text.data(), text.size(), w);
    return CXTString<wchar_t>(w.c_str());
  }

  // Writes the object's current triangles as a binary STL file, scaled by
  // 1 / scale (computed first from the diagonal of its bounding box when
  // asked); the file's path, empty on failure.
  static std::string WriteStl(MagicTessorTempFolder& folder, const CXTString<wchar_t>& stem, const char* suffix,
                              const CMultiresolutionObject& object, double& scale, bool computeScale);

  static void Work(Run& run) {
    CSceneOptimizer& optimizer = *run.optimizer;
    const int count = int(run.work.GetSize());
    // Each comparison runs its own two directions in parallel.
    CSceneOptimizer::ForEachInTeam(count, [&run, &optimizer](int i) {
      // After a cancel the remaining entries are passed over; searches already under way end
      // through their own cancel queries.
      if (run.cancelled.load(std::memory_order_acquire)) return;
      const Entry& entry = run.work[i];
      const bool ok = run.useProgram ? SearchWithProgram(run, entry, i) : SearchWithCompare(run, entry);
      const bool cancel = optimizer.CheckCancelButton();
      // Set by whichever member sees the cancel first, and read by the others before they start
      // another entry.
      if (cancel) run.cancelled.store(true, std::memory_order_release);
      if (!ok) run.failures.fetch_add(1, std::memory_order_acq_rel);
      // Counted last, after the object has its final level, so the polling thread does not report
      // an object that is still being worked on.
      run.done.fetch_add(1, std::memory_order_acq_rel);
    });
  }

  // The process-wide progress callback during a search: each operation
  // that starts (a comparison) moves the position, and cancel queries are
  // answered with the optimizer's cancel state.
  static bool StackCallback(unsigned int flags, const ProcessProgressInfo&, void* user) {
    // The same pointer that MagicTessorOptimization hands to progressPushCallback.
    auto* optimizer = static_cast<CSceneOptimizer*>(user);
    if (flags & PROGRESS_START) optimizer->AddProgressPos(1);
    if (flags & PROGRESS_CANCEL) return optimizer->CheckCancelButton();
    return false;
  }

  // The notice of a missing comparison program, once per process: a stop
  // notice when the installed windows can show one; otherwise the log and
  // the progress callback, so that nothing waits for a click.
  static void ReportMissingProgram(CSceneOptimizer& optimizer) {
    static std::once_flag once;
    std::call_once(once, [&optimizer] {
      const CXTString<wchar_t> text = LoadResourceString(
          IDS_MAGIC_NO_METRO,
          L"MagicTessor fails because Metro application is missing.\nPlease setup Tessarin again to fix this problem.");
      WriteToLogFile(L"%s\n", static_cast<const wchar_t*>(text));
      CTessorWindows* windows = TessorGetWindows();
      // This return leaves only the lambda. The flag is then used up, so later searches without
      // the program show no notice but still end with MAGIC_NOT_STARTED.
      if (windows != nullptr && windows->ShowStopNotice(text)) return;
      optimizer.Report(TESSOR_CODE_LOG_TEXT, [&text](TessorProgressInfo& p) { p.SetText(text); });
    });
  }
};

std::string MagicTessorSearch::WriteStl(MagicTessorTempFolder& folder, const CXTString<wchar_t>& stem,
                                        const char* suffix, const CMultiresolutionObject& object, double& scale,
                                        bool computeScale) {
  C3DObject* copy = TriangleCopy(&object);
  if (copy == nullptr) return std::string();
  const C3DPointList& points = *copy->GetPointList();
  const C3DFaceList& faces = *copy->GetFaceList();
  const int pointCount = int(points.GetSize());
  if (computeScale) {
    // The bounds start inverted, so the first point sets all of them.
    double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
    for (int i = 0; i < pointCount; ++i) {
      const C3DTPoint<float>& p = *points[i];
      const double v[3] = {p.x, p.y, p.z};
      for (int k = 0; k < 3; ++k) lo[k] = std::min(lo[k], v[k]), hi[k] = std::max(hi[k], v[k]);
    }
    // Sums the squared sides of the box before the root: sides of 3, 4 and 12 give 13. Without
    // points the scale stays 0.
    scale = 0.0;
    if (pointCount > 0)
      for (int k = 0; k < 3; ++k) scale += (hi[k] - lo[k]) * (hi[k] - lo[k]);
    scale = std::sqrt(scale);
  }
  // A scale of 0, from an empty list or points that all coincide, leaves the coordinates as they
  // are instead of dividing by 0.
  const double factor = scale > 0.0 ? 1.0 / scale : 1.0;
  // The triangles that exist, with corners inside the point list.
  auto corners = [&](unsigned int f) -> const int* {
    // The counting pass and the writing pass both go through this test, so the count in the header
    // agrees with the records that follow.
    int count = 0;
    const int* c = faces.IsFaceSkipped(f) ? nullptr : faces.GetIndexes(f, count);
    if (c == nullptr || count != 3) return nullptr;
    for (int k = 0; k < 3; ++k)
      if (c[k] < 0 || c[k] >= pointCount) return nullptr;
    return c;
  };
  std::string path = folder.CreateFile(stem, suffix);
  FILE* file = path.empty() ? nullptr : std::fopen(path.c_str(), "wb");
  bool ok = file != nullptr;
  if (ok) {
    // Binary STL: an 80-byte header, the triangle count, then per triangle
    // a normal, three corners (little-endian floats) and two attribute
    // bytes. The normal is left 0: readers compute it from the corners.
    unsigned char header[84] = {};
    uint32_t count = 0;
    for (unsigned int f = 0; f < faces.GetSize(); ++f)
      if (corners(f) != nullptr) ++count;
    // Low byte first: 1000 triangles are stored as E8 03 00 00.
    for (int k = 0; k < 4; ++k) header[80 + k] = (unsigned char)(count >> (8 * k));
    ok = std::fwrite(header, 1, 84, file) == 84;
    for (unsigned int f = 0; ok && f < faces.GetSize(); ++f) {
      const int* c = corners(f);
      if (c == nullptr) continue;
      // Entries 0 to 2 are the normal and corner k starts at 3 + 3 * k, so the last corner fills 9
      // to 11.
      float record[12] = {};
      for (int k = 0; k < 3; ++k) {
        const C3DTPoint<float>& p = *points[c[k]];
        record[3 + 3 * k] = float(p.x * factor);
        record[4 + 3 * k] = float(p.y * factor);
        record[5 + 3 * k] = float(p.z * factor);
      }
      // A record is 50 bytes: 48 of floats and two zero bytes. It is put together in a byte array
      // because a struct of these fields would be padded to 52.
      unsigned char bytes[50] = {};
      std::memcpy(bytes, record, 48);
      ok = std::fwrite(bytes, 1, 50, file) == 50;
    }
    // The close stands first so that it runs even after a failed write. Its result counts as well,
    // since buffered data may reach the disk only then.
    ok = (std::fclose(file) == 0) && ok;
  }
  DeleteMe(copy);
  if (!ok) {
    // A partly written file is deleted, so a path that is returned names a complete file.
    if (!path.empty()) std::remove(path.c_str());
    return std::string();
  }
  return path;
}

// Collects the objects to search, runs the team while this thread polls, and returns the points
// left divided by the points at full resolution. A search that does not start returns 1.0 and
// gives its reason in result.
double CSceneOptimizer::MagicTessorOptimization(unsigned int flags, double similarity, ApplyTo applyTo,
                                                MagicTessorParams* params) {
  MagicTessorParams defaults;
  MagicTessorParams& p = params != nullptr ? *params : defaults;
  // One search at a time per optimizer. The scope below is created only after a successful entry,
  // so a refused call does not clear the busy state of the running one.
  if (!EnterMagicBusy()) {
    p.result = MAGIC_NOT_STARTED;
    return 1.0;
  }
  struct BusyScope {
    CSceneOptimizer& optimizer;
    ~BusyScope() { optimizer.LeaveMagicBusy(); }
  } busy{*this};
  CSwitchLocale locale(0, L"English");

  CXTString<wchar_t> program;
  // Looked up before any scene is built, so a missing program leaves the optimizer's scenes as
  // they were.
  if (p.useComparisonProgram) {
    program = FindComparisonProgram();
    if (program.GetLength() == 0) {
      MagicTessorSearch::ReportMissingProgram(*this);
      p.result = MAGIC_NOT_STARTED;
      return 1.0;
    }
  }
  // The search needs multiresolution objects. When there are none yet, they are first made from
  // the source scene by a run of Optimize.
  if (GetMultiresolutionScene() == nullptr) {
    if (GetSourceScene() == nullptr) {
      p.result = MAGIC_NOT_STARTED;
      return 1.0;
    }
    bool cancelled = false;
    Optimize(0.0, cancelled, MRRATIO_RATIO | MRRATIO_POINTS);
    if (cancelled) {
      p.result = MAGIC_CANCELLED;
      return 1.0;
    }
    if (GetScene(SCENE_RESULT) == nullptr) {
      p.result = MAGIC_NOT_STARTED;
      return 1.0;
    }
  }
  // Set after the scene is built: an Optimize run above still reports to the callback that was
  // there before.
  if (p.callback != nullptr) SetProgressCallback(p.callback, p.user);

  // The worker's lambda holds its own share of this record, so it lives as long as either side
  // uses it.
  auto run = std::make_shared<MagicTessorSearch::Run>();
  OptimizableObjects objects;
  GetOptimizableObjects(objects, applyTo, true);
  for (int i = 0; i < int(objects.GetSize()); ++i) {
    const OptimizableObjectInfo& info = objects[i];
    if (info.mrObject == nullptr || info.node == nullptr) continue;
    if ((flags & MAGICTESSOR_SELECTED_ONLY) && !info.node->IsFlagSet(SCENE_NODE_SELECTED)) continue;
    // An object locked by an earlier search is left alone unless the caller asks for locked ones.
    if (!(flags & MAGICTESSOR_INCLUDE_LOCKED) && info.mrObject->IsRatioLocked()) continue;
    if (!(flags & MAGICTESSOR_INCLUDE_HIDDEN) && info.node->IsFlagSet(SCENE_NODE_HIDDEN)) continue;
    run->work.Add({info.mrObject, info.node});
  }
  // May be 0. The run then still sends its begin and end notices and returns 1.0.
  const int n = int(run->work.GetSize());

  ProgressRecord().SetState(TessorProgressInfo::PROGRESS_MAGIC);
  ProgressRecord().SetSeveralObjects(false);
  const auto start = std::chrono::steady_clock::now();
  Notify(TESSOR_CODE_RUN_BEGIN);
  SetProgressMeshRange(unsigned(n));
  WriteToLogFile("Begin MagicTessor to %d objects\n", n);
  LogFileAddTab(true);

  run->optimizer = this;
  run->flags = flags;
  run->similarity = similarity;
  // A single object found with APPLY_TO_ALL is not locked; several objects, or any selection, may
  // be.
  run->lockChoice = n > 1 || applyTo == APPLY_TO_SELECTION;
  run->useProgram = p.useComparisonProgram;
  run->program = program;

  // From here until the callback is popped, cancel queries made during the comparisons reach this
  // optimizer.
  progressPushCallback(&MagicTessorSearch::StackCallback, this);
  bool timedOut = false, timeOutCancel = false;
  int lastDone = 0;
  auto poll = [&] {
    // A time-out of -1 means no limit; other values are milliseconds from the start of the run.
    // The timedOut flag makes the cancel happen only once.
    if (p.timeOut != -1 && !timedOut &&
        std::chrono::steady_clock::now() - start > std::chrono::milliseconds(p.timeOut)) {
      timedOut = true;
      // Must be read before CancelProgress: it tells whether the cancel state comes from the
      // time-out alone or was already set by someone else.
      timeOutCancel = !GetProgressInfo().GetCancelState();
      CancelProgress();
    }
    const int done = run->done.load(std::memory_order_acquire);
    // The status changes only when another object is finished. As lastDone starts at 0, nothing is
    // shown before the first one.
    if (done == lastDone || GetProgressCallback() == nullptr) return;
    lastDone = done;
    SetMeshPos(unsigned(done));
    CXTString<wchar_t> text;
    text.Format(static_cast<const wchar_t*>(LoadResourceString(
                    IDS_MAGIC_LOOKING, L"Currently looking for optimal optimization for mesh %d on %d...")),
                done, n);
    SetProgressStatus(text);
  };
  // The time-out is looked at once before the team starts, as a first poll.
  RunWorkerOfRun([run] { MagicTessorSearch::Work(*run); }, poll,
                 [] {
                   // Undoes the callback push and the log tab made above. After a normal return
                   // the code below does both itself, so the two paths must stay in step.
                   progressPopCallback();
                   LogFileAddTab(false);
                 },
                 true);
  // The time-out counts as a cancel even if the whole team finished without noticing it.
  const bool cancelled = timedOut || run->cancelled.load(std::memory_order_acquire);
  progressPopCallback();
  // The time-out is the search's own stop: a cancel state that it set alone
  // would otherwise stop every later operation of the optimizer at once.
  if (timeOutCancel) ProgressRecord().SetCancelState(false);

  // The ratio is weighted by points, not averaged over objects: 10000 of 100000 and 20000 of 50000
  // give 30000 / 150000 = 0.2. Objects that failed or were skipped count at the level they have
  // now.
  long long current = 0, maximal = 0;
  for (int i = 0; i < n; ++i) {
    current += PointCount(run->work[i].object, false);
    maximal += PointCount(run->work[i].object, true);
  }
  // No object searched: nothing was reduced.
  const double ratio = maximal > 0 ? double(current) / double(maximal) : 1.0;
  LogFileAddTab(false);
  WriteToLogFile("End MagicTessor (%d ms, %.4f ratio (%d points reduced to %d points)\n", int(ElapsedMs(start)), ratio,
                 int(maximal), int(current));
  Notify(TESSOR_CODE_RUN_END);
  // The time-out is tested first because it also sets cancelled. A run that reaches its end does
  // not write result, which keeps the value it came in with.
  if (timedOut)
    p.result = MAGIC_TIMED_OUT;
  else if (cancelled)
    p.result = MAGIC_CANCELLED;
  return ratio;
}

double CSceneOptimizer::MagicTessorOptimization(const CXArray<CMultiresolutionObject*>& objects, unsigned int flags,
                                                double similarity, MagicTessorParams* params) {
  // Returns before params is looked at, so result stays as it was.
  if (objects.GetSize() == 0) return 1.0;
  MagicTessorParams defaults;
  MagicTessorParams& p = params != nullptr ? *params : defaults;
  auto* scene = new C3DScene;
  for (int i = 0; i < int(objects.GetSize()); ++i) {
    if (objects[i] == nullptr) continue;
    // The reference is for the scene node, so that the caller's objects outlive the temporary
    // scene deleted below.
    objects[i]->AddRef();
    scene->AddNode(nullptr, new C3DSceneNode(objects[i]), true);
  }
  double ratio = 1.0;
  {
    CSceneOptimizer optimizer;
    optimizer.SetMultiresolutionScene(scene);
    if (p.callback != nullptr) optimizer.SetProgressCallback(p.callback, p.user);
    try {
      // The filters on locked and hidden objects apply here too: a locked object in the list is
      // searched only with MAGICTESSOR_INCLUDE_LOCKED.
      ratio = optimizer.MagicTessorOptimization(flags, similarity, APPLY_TO_ALL, &p);
    } catch (...) {
      // The scene is detached before it is deleted, because the optimizer is destroyed only when
      // the exception leaves this block and must not find a dead pointer.
      optimizer.m_mrScene = nullptr;
      DeleteMe(scene);
      throw;
    }
    // The scene is the caller's objects: detached before the optimizer goes.
    optimizer.m_mrScene = nullptr;
  }
  // Reached after the optimizer is gone. The objects keep the levels the search chose for them.
  DeleteMe(scene);
  return ratio;
}
