// The reduction run: every optimisable object of the source scene reduced
// on one member of a parallel team, forked by a worker thread, while the
// calling thread polls, reports and forwards cancel queries; the mapping of
// the global ratio to each object's ratio; the predicted ratio.
#include <algorithm>
#include <atomic>
#include <cmath>

#include "3dqorl/geometry/geom_info.h"
#include "3dqorl/geometry/point_material_graph.h"
#include "3dqorl/scene/scene.h"
#include "qorltools/runtime/xtime.h"
#include "qorltools/services/log_file.h"
#include "tessarincore/decimation/ext_object.h"
#include "tessarincore/decimation/multiresolution_object.h"
#include "tessarincore/decimation/scene_optimizer.h"

namespace {

// A report is due when an object finished or pos grew by this much.
constexpr int kReportStep = 5000;

}  // namespace

// What the calling thread, the worker and the team share during one run.
struct CSceneOptimizer::RunRecord {
  CSceneOptimizer* optimizer = nullptr;
  // Filled before the worker starts; after that the team only looks objects up in it by index.
  OptimizableObjects objects;
  double ratio = 0.0;
  unsigned int flags = 0;
  // Counts the objects whose reduction has returned, one cancelled midway included; objects
  // skipped after a cancel are not counted.
  std::atomic<int> objectsDone{0};
  std::atomic<int> removed{0};
  // Set by a team member, from the record's cancel state or from an object's own answer, and read
  // by each member before it starts an object.
  std::atomic<bool> cancelled{false};
};

// Returns the elements removed, summed over the results of the objects, or 0 with cancelled left
// untouched when EnterBusy refuses. The calling thread stays in the polling loop of RunInWorker
// while the team reduces, so the poll below runs on the caller's thread. A cancelled run still
// returns what was removed up to then.
int CSceneOptimizer::Optimize(double ratio, bool& cancelled, unsigned int flags) {
  if (!EnterBusy()) return 0;
  // Leaves the busy state on every way out, including an exception of the work that RunWorkerOfRun
  // rethrows.
  struct BusyScope {
    CSceneOptimizer& optimizer;
    ~BusyScope() { optimizer.LeaveBusy(); }
  } busy{*this};
  const long long start = timeGetTick();
  cancelled = false;

  RunRecord run;
  run.optimizer = this, run.ratio = ratio, run.flags = flags;
  GetSrcExtObjects(run.objects, true);
  const int count = int(run.objects.GetSize());
  const bool several = count > 1;
  ProgressRecord().SetState(TessorProgressInfo::PROGRESS_OPTIMIZE);
  ProgressRecord().SetSeveralObjects(several);
  if (m_progress.HasCallback()) {
    Notify(TESSOR_CODE_RUN_BEGIN);
    Report(TESSOR_CODE_OBJECT_COUNT, [count](TessorProgressInfo& p) {
      p.SetRange(0, 0);
      p.SetPos(0);
      p.SetObjectPos(0);
      p.SetObjectCount(count);
    });
  }

  // One object per iteration. Once cancelled, objects not started yet are
  // left as they are.
  auto reduce = [&run, this](int i) {
    if (run.cancelled.load(std::memory_order_acquire)) return;
    if (m_progress.Record().GetCancelState()) {
      run.cancelled.store(true, std::memory_order_release);
      return;
    }
    C3DExtObject* object = run.objects[i].extObject;
    double target = run.ratio;
    unsigned int objectFlags = run.flags;
    // The predictive flag replaces both the caller's ratio and the flags with a point target per
    // object: a predicted ratio of 0.25 and 400 removable points give 100 points.
    if (objectFlags & OPTIMIZE_PREDICTIVE_RATIO) {
      target = DefaultPredictiveRatio(object) * object->GetInitialRemovablePointsNumber();
      objectFlags = MRRATIO_AT_MOST | MRRATIO_POINTS;
    }
    bool objectCancel = false;
    const int result = object->Optimize(target, objectCancel, objectFlags);
    if (m_releaseAfterRun) object->ReleaseOptimization();
    run.objectsDone.fetch_add(1, std::memory_order_acq_rel);
    run.removed.fetch_add(result, std::memory_order_acq_rel);
    if (objectCancel) run.cancelled.store(true, std::memory_order_release);
  };

  bool first = true;
  int lastDone = 0, lastPos = 0;
  auto poll = [&] {
    if (!m_progress.HasCallback()) return;
    const int done = run.objectsDone.load(std::memory_order_acquire);
    ProgressScope scope(*this);
    TessorProgressInfo& record = m_progress.Record();
    const int pos = record.GetPos();
    // With no further object done, a pos of 12000 after a last report at 8000 has grown by 4000,
    // less than kReportStep, and stays silent. The first call passes regardless, so even a run
    // shorter than one polling pause is reported once.
    if (!first && done == lastDone && pos - lastPos < kReportStep) return;
    first = false, lastDone = done, lastPos = pos;
    if (several) {
      record.SetObjectPos(done);
      m_progress.Call(TESSOR_CODE_OBJECT_POS);
    }
    m_progress.Call(TESSOR_CODE_SET_POS);
    CXTString<wchar_t> text, line;
    text.Format(static_cast<const wchar_t*>(LoadResourceString(IDS_OBJECTS_OPTIMIZED, L"%d object(s) optimized...")), done);
    line.Format(static_cast<const wchar_t*>(LoadResourceString(IDS_ELEMENTS_REMOVED, L"%d elements have been removed.")), pos);
    text += L"\n";
    text += line;
    record.SetText(text);
    m_progress.Call(TESSOR_CODE_STATUS);
  };

  // Large objects start first so that a big one is not left to a single member at the end while
  // the others idle. order maps the iteration number to the index in run.objects.
  const std::vector<int> order = LargestFirst(run.objects);
  // On an exception RunWorkerOfRun sends the run-end code itself before rethrowing, so the Notify
  // below serves only the normal return.
  RunWorkerOfRun([&] { ForEachInTeam(count, [&](int i) { reduce(order[size_t(i)]); }); }, poll);
  cancelled = run.cancelled.load(std::memory_order_acquire);
  Notify(TESSOR_CODE_RUN_END);
  if (IsLogFileEnabled()) WriteToLogFile("Optimization time: %d ms\n", int(timeGetTick() - start));
  return run.removed.load(std::memory_order_acquire);
}

double CSceneOptimizer::GetObjectRatioFromGlobalRatio(double ratio, double threshold, unsigned int flags,
                                                      bool& clamped) const {
  return GetObjectRatioFromGlobalRatio(IsProgressiveRatioEnabled(), ratio, threshold, flags, clamped);
}

// Stretches the global range 0..threshold over the object's range 0..1. With a threshold of 0.5, a
// global ratio of 0.2 becomes 0.4, while 0.6 lies above the threshold and gives 1.0 with clamped
// set. When progressive is false the ratio passes unchanged.
double CSceneOptimizer::GetObjectRatioFromGlobalRatio(bool progressive, double ratio, double threshold, unsigned int,
                                                      bool& clamped) {
  clamped = false;
  if (progressive && ratio > threshold) {
    clamped = true;
    return 1.0;
  }
  // A threshold of 0 leaves only a ratio of 0, which stays 0.
  return progressive && threshold > 0.0 ? ratio / threshold : ratio;
}

double CSceneOptimizer::ComputePredictiveRatio(C3DObject* object) const {
  return object == nullptr ? 1.0 : DefaultPredictiveRatio(object);
}

// Estimates a ratio from the shares of corner and border points and the size of the mesh; larger
// shares push it towards 1.0. A missing or empty mesh gives 1.0. The call is not read-only: it
// rewrites the point statuses of the object.
double CSceneOptimizer::DefaultPredictiveRatio(C3DObject* object) {
  if (object == nullptr || object->GetFaceNbr() == 0) return 1.0;
  // The shares are to be taken at ratio 1.0, not at what an earlier reduction left. The object is
  // not put back to its former ratio afterwards.
  if (auto* mr = dynamic_cast<CMultiresolutionObject*>(object)) mr->SetObjectRatio(1.0, 0, MRRATIO_RATIO | MRRATIO_FACES);
  C3DPointList* points = object->GetPointList();
  C3DFaceList* faces = object->GetFaceList();
  if (points == nullptr || faces == nullptr || points->GetSize() == 0) return 1.0;
  constexpr double kCornerAngle = 1.3089969389957472;  // 75 degrees
  {
    // The edge graph serves only to mark the border points and is dropped again at once.
    CGeomInfo info(faces, points);
    faces->InitEdgeToFaceGraph(&info);
    points->SetBorderPointsStatus(faces->GetEdgeGraph(), false);
    faces->DeleteEdgeToFaceGraph();
  }
  points->Set3DCornerPointsStatus(faces, kCornerAngle);
  const int n = points->GetSize();
  const double c = double(points->GetNumberOfPoints(POINT_3D_CORNER, true)) / n;
  const double b = double(points->GetNumberOfPoints(POINT_BORDER, true)) / n;
  // A corner share of 0.2 gives 0.25; a border share of 0.6 then lifts that to its root, 0.5.
  double r = c < 0.1 ? 0.15 : c < 0.3 ? 0.25 : c < 0.5 ? 0.35 : c < 0.75 ? 0.75 : 1.0;
  if (b > 0.9)
    r = 1.0;
  else if (b > 0.5)
    r = std::sqrt(r);
  // Below 24 points the ratio is 1.0. From 24 to 99 points the factor 2 * sqrt(r) lowers 0.15 to
  // about 0.116, keeps 0.25 and takes 0.75 to about 1.3, which the final min cuts to 1.0. From 100
  // to 999 points the root raises 0.15 to about 0.39.
  if (n < 24)
    r = 1.0;
  else if (n < 100)
    r = r * 2.0 * std::sqrt(r);
  else if (n < 1000)
    r = std::sqrt(r);
  return std::min(1.0, r);
}
