#include "3dqorl/objects/geom_compare.h"

#include <algorithm>
#include <limits>
#include <system_error>
#include <thread>

#include "qorltools/runtime/xtime.h"
#include "qorltools/services/log_file.h"
#include "qorltools/services/progress.h"
#include "qorltools/services/worker_count.h"

double GeomCompare(const C3DGeomObject* first, const C3DGeomObject* second, MeshCompareMethod, double limit,
                   unsigned int options) {
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  if (first == nullptr || second == nullptr) return kInfinity;

  g_closestFaceCounters.inspected = 0;
  g_closestFaceCounters.distances = 0;
  g_closestFaceCounters.segments = 0;

  CGeomInfo info1(const_cast<C3DGeomObject*>(first));
  CGeomInfo info2(const_cast<C3DGeomObject*>(second));
  C3DFaceList* faces1 = info1.GetSrc3DFaceList();
  C3DFaceList* faces2 = info2.GetSrc3DFaceList();
  if (faces1 == nullptr || faces2 == nullptr) return kInfinity;
  // The flags of a grid either list already has, so that it is shared;
  // without one, a tree: the samples are measured through trees anyway.
  unsigned int gridFlags = faces1->GetFaceGridMapFlags();
  if (gridFlags == 0) gridFlags = faces2->GetFaceGridMapFlags();
  if (gridFlags == 0) gridFlags = FACEGRID_TREE;

  // The grids are built here so that the two directions only read them.
  const long long start = timeGetTick();
  C3DFaceGridMap* grid1 = faces1->GetFaceGridMap(&info1, gridFlags);
  C3DFaceGridMap* grid2 = faces2->GetFaceGridMap(&info2, gridFlags);

  double result = kInfinity;
  {
    // The record's destructor reports the end.
    ProcessProgressInfo progress;
    progressCallCallback(PROGRESS_START, progress);

    CHausdorffSampler sampler12(first, second, options, limit);
    CHausdorffSampler sampler21(second, first, options, limit);
    sampler12.SetProgressInfo(&progress);
    sampler21.SetProgressInfo(&progress);
    // Point marks and box caches are written before the directions run.
    sampler12.Prepare();
    sampler21.Prepare();

    // The two directions run side by side when more than one worker is
    // allowed; each writes only its own sampler, and the log blocks follow
    // in a fixed order once both are done.
    bool ok12 = false, ok21 = false;
    std::thread second;
    if (OMPGetMaxThreadCount() > 1) {
      try {
        second = std::thread([&] { ok21 = sampler21.Run(); });
      } catch (const std::system_error&) {
        // No thread to be had: the second direction runs here afterwards.
      }
    }
    ok12 = sampler12.Run();
    if (second.joinable())
      second.join();
    else
      ok21 = sampler21.Run();
    sampler12.WriteLog(12);
    sampler21.WriteLog(21);
    if (IsLogFileEnabled())
      WriteToLogFile("GeomCompare: Time %.4f seconds\n", double(float(timeGetTick() - start) / 1000.0f));

    if (grid1) faces1->DeleteFaceGridMap(grid1);
    if (grid2) faces2->DeleteFaceGridMap(grid2);
    if (ok12 && ok21)
      result = std::max(sampler12.GetMaximum() / sampler12.GetNormalization(),
                        sampler21.GetMaximum() / sampler21.GetNormalization());
  }
  return result;
}
