/*
 * Measures how far the source's surface lies from the target's by taking points on the source and
 * finding the closest target face for each. Run drives the work: it checks the input, fixes a
 * sample budget and spends it on vertices, then edges, then faces, the later passes getting what
 * the earlier ones left. The passes all end in AddSample, which keeps the maximum and the sums and
 * raises m_stop once the limit is passed or the user cancels; the sampling loops watch that flag.
 * Run turns the sums into mean and RMS at the end, ready for WriteLog.
 */
#include "3dqorl/objects/hausdorff_sampler.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

#include "3dqorl/geometry/face_graph.h"
#include "qorltools/runtime/xtime.h"
#include "qorltools/services/log_file.h"
#include "qorltools/services/progress.h"

namespace {

// Serves as "no limit", as the starting distance of a search and as the maximum after a cancel.
constexpr double kInfinity = std::numeric_limits<double>::infinity();
// Samples between two progress reports. Only whole steps are reported, so 12000 samples move the
// position by 10000.
constexpr unsigned int kProgressStep = 5000;

// Grid and edge-graph references are counted without atomics, and the
// progress stack's cancel state is written by every cancel query: the two
// directions of a comparison (which may share one face list) take turns on
// them through this lock.
std::mutex& SharedLock() {
  static std::mutex lock;
  return lock;
}

C3DTPoint<double> Lerp(const C3DTPoint<double>& a, const C3DTPoint<double>& b, double t) {
  return C3DTPoint<double>(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t);
}

// Half the length of the cross product of two sides: legs of 4 and 3 at a right angle give 12 / 2
// = 6. A collapsed triangle gives 0 and so is owed no samples.
double Area(const C3DTPoint<double>& p0, const C3DTPoint<double>& p1, const C3DTPoint<double>& p2) {
  return ((p1 - p0) ^ (p2 - p0)).Length() / 2;
}

double SquaredLength(const C3DTPoint<double>& a, const C3DTPoint<double>& b) {
  const C3DTVector<double> d = b - a;
  return d.x * d.x + d.y * d.y + d.z * d.z;
}

// The box is empty when its minimum is above its maximum on some axis.
bool IsEmptyBox(const C3DTBBox<float>& box) {
  return box.min.x > box.max.x || box.min.y > box.max.y || box.min.z > box.max.z;
}

}  // namespace

CHausdorffSampler::CHausdorffSampler(const C3DGeomObject* source, const C3DGeomObject* target, unsigned int options,
                                     double limit)
    : m_source(source), m_target(target), m_options(options), m_limit(limit) {}

C3DTPoint<double> CHausdorffSampler::Corner(const int* corners, int k) const {
  return C3DTPoint<double>(*(*m_source->GetPointList())[corners[k]]);
}

// Marks the source points that kept faces use and reads both boxes. The marks are cleared on all
// points first, so that marks from an earlier pass don't count. Run calls this itself when nobody
// has; SampleVertices relies on the marks when GC_USED_POINTS_ONLY is set.
void CHausdorffSampler::Prepare() {
  m_prepared = true;
  if (m_source == nullptr || m_target == nullptr) return;
  auto* source = const_cast<C3DGeomObject*>(m_source);
  auto* target = const_cast<C3DGeomObject*>(m_target);
  if ((m_options & GC_USED_POINTS_ONLY) && source->GetPointList() && source->GetFaceList()) {
    C3DPointList& points = *source->GetPointList();
    const C3DFaceList& faces = *source->GetFaceList();
    points.SetPointsFlags(kUsedPointFlag, false);
    for (unsigned int f = 0; f < faces.GetSize(); ++f) {
      if (faces.IsFaceSkipped(f)) continue;
      int n = 0;
      const int* c = faces.GetIndexes(f, n);
      for (int k = 0; k < n; ++k)
        if (C3DTPoint<float>* p = points[c[k]]) p->flags |= kUsedPointFlag;
    }
  }
  source->GetBoundingBox(m_sourceBox, C3DGeomObject::BOX_POINTS);
  target->GetBoundingBox(m_targetBox, C3DGeomObject::BOX_POINTS);
}

// Reads three corners per face, which covers the whole face only because Run has already turned
// away objects that are not triangular.
double CHausdorffSampler::GetSourceArea() const {
  const C3DFaceList* faces = m_source ? m_source->GetFaceList() : nullptr;
  const C3DPointList* points = m_source ? m_source->GetPointList() : nullptr;
  if (faces == nullptr || points == nullptr) return 0.0;
  double area = 0.0;
  for (unsigned int f = 0; f < faces->GetSize(); ++f) {
    if (faces->IsFaceSkipped(f)) continue;
    int n = 0;
    const int* c = faces->GetIndexes(f, n);
    if (n < 3) continue;
    area += Area(Corner(c, 0), Corner(c, 1), Corner(c, 2));
  }
  return area;
}

// Works from m_sourceArea as it stands, and truncates: a density of 2.5 over an area of 3 gives 7
// samples.
void CHausdorffSampler::SetSampleDensity(double density) {
  m_density = density;
  m_targetCount = unsigned(density * m_sourceArea);
}

void CHausdorffSampler::SetSampleCount(unsigned int count) {
  m_targetCount = count;
  m_density = m_sourceArea > 0 ? count / m_sourceArea : 0.0;
}

// False means that nothing was measured: an object is null or not triangular, or the source has
// next to no area, which would make the divisions by m_sourceArea meaningless. A cancelled or
// limited run still returns true, with m_stop set.
bool CHausdorffSampler::Run() {
  long long start = timeGetTick();
  if (m_source == nullptr || m_target == nullptr) return false;
  if (!m_source->IsTriangular(_FACE_PROPERTIES(0), true) || !m_target->IsTriangular(_FACE_PROPERTIES(0), true))
    return false;
  if (!m_prepared) Prepare();

  m_sourceInfo.Init(nullptr, const_cast<C3DGeomObject*>(m_source));
  m_sourceArea = GetSourceArea();
  if (m_sourceArea < 1e-6) return false;
  m_targetInfo.Init(nullptr, const_cast<C3DGeomObject*>(m_target));

  // The joint box and the normalisation length.
  C3DTBBox<float> joint = m_sourceBox;
  if (!IsEmptyBox(m_sourceBox) && !IsEmptyBox(m_targetBox)) {
    for (int a = 0; a < 3; ++a) {
      joint.min[a] = std::min(joint.min[a], m_targetBox.min[a]);
      joint.max[a] = std::max(joint.max[a], m_targetBox.max[a]);
    }
  }
  double side[3] = {0, 0, 0};
  if (!IsEmptyBox(joint))
    for (int a = 0; a < 3; ++a) side[a] = double(joint.max[a]) - joint.min[a];
  // The box diagonal is the default length. The smallest-side option uses sqrt(3) times the
  // shortest side, which is the same length for a cube; a flat box has a shortest side of 0 and
  // keeps the diagonal.
  m_normalization = std::sqrt(side[0] * side[0] + side[1] * side[1] + side[2] * side[2]);
  if (m_options & GC_NORMALIZE_SMALLEST_SIDE) {
    const double smallest = std::sqrt(3.0) * std::min({side[0], side[1], side[2]});
    if (smallest > 1e-15) m_normalization = smallest;
  }
  // The limit arrives as a fraction of the normalisation length and becomes a distance here: 0.01
  // with a length of 50 stops the run above 0.5. Infinity is left alone, as its product with a
  // zero length would be NaN.
  if (m_limit != kInfinity) m_limit *= m_normalization;

  // The early returns all lie above this point, so a grid taken here is given back at the end of
  // Run, under the same lock.
  C3DFaceList* targetFaces = m_target->GetFaceList();
  {
    std::lock_guard<std::mutex> hold(SharedLock());
    m_grid = targetFaces->GetFaceGridMap(true);
    if (m_grid == nullptr) m_grid = targetFaces->GetFaceGridMap(&m_targetInfo, FACEGRID_SKIP_REPEATED);
    // The samples are measured through the grid's tree: the same closest
    // distances, without reading every face of a crowded cell.
    if (m_grid) targetFaces->PrepareFaceTree(m_grid);
  }

  const unsigned int sel = m_options & GC_SAMPLES_MASK;
  const unsigned int perFace = sel == GC_SAMPLES_4X ? 4 : sel == GC_SAMPLES_10X ? 10 : 6;
  // Taking the larger face count gives both directions of a comparison the same budget: 1000 and
  // 1500 faces at 6 per face make 9000 either way.
  m_targetCount = perFace * std::max(m_source->GetFaceList()->GetSize(), targetFaces->GetSize());
  if (m_progress) {
    std::lock_guard<std::mutex> hold(SharedLock());
    {
      CXSingleLock record(&m_progress->lock, true);
      // Added rather than assigned, so that several samplers can report into one progress record.
      m_progress->maximum += int(m_targetCount);
    }
    progressCallCallback(PROGRESS_RANGE, *m_progress);
  }

  m_totalSamples = m_faceSamples = m_edgeSamples = m_vertexSamples = 0;
  m_mean = m_rms = 0.0;
  // Starts below any distance, so that even a first sample at distance 0 becomes the maximum.
  m_maximum = -kInfinity;
  m_timeInit = timeGetTick() - start;
  m_timeVertex = m_timeEdgeGraph = m_timeEdge = m_timeFace = 0;

  if (m_options & GC_SAMPLE_VERTEX) {
    start = timeGetTick();
    SampleVertices();
    m_timeVertex = timeGetTick() - start;
  }
  // The vertex pass is not cut to the budget. This test keeps the unsigned subtraction below from
  // wrapping, and skips edges and faces when the vertices used up everything.
  if (m_vertexSamples < m_targetCount) {
    double remaining = double(m_targetCount - m_vertexSamples);
    m_density = remaining / m_sourceArea;
    if (!m_stop && (m_options & GC_SAMPLE_EDGE)) {
      start = timeGetTick();
      SampleEdges();
      // SampleEdges times its own graph work in m_timeEdgeGraph; taking that off leaves the
      // sampling alone.
      m_timeEdge = timeGetTick() - start - m_timeEdgeGraph;
      remaining = m_edgeSamples < remaining ? remaining - m_edgeSamples : 0.0;
    }
    if (!m_stop && (m_options & GC_SAMPLE_FACE) && remaining != 0) {
      m_density = remaining / m_sourceArea;
      start = timeGetTick();
      if (m_options & GC_FACE_MONTECARLO)
        SampleFacesMontecarlo();
      else if (m_options & GC_FACE_SUBDIVISION)
        SampleFacesSubdivision();
      else
        SampleFacesSimilar();
      m_timeFace = timeGetTick() - start;
    }
  }

  // Until here m_mean and m_rms hold plain sums. Distances 3 and 4 leave 7 and 25, which become a
  // mean of 3.5 and an RMS of sqrt(12.5), about 3.54.
  if (m_totalSamples != 0) {
    m_mean /= m_totalSamples;
    m_rms = std::sqrt(m_rms / m_totalSamples);
  }
  {
    std::lock_guard<std::mutex> hold(SharedLock());
    if (m_grid) targetFaces->DeleteFaceGridMap(m_grid);
    m_grid = nullptr;
  }
  return true;
}

// Measures one point and returns its distance, or infinity when the user cancels or no face is
// found; neither case touches the sums. The passes keep their own counters, while m_totalSamples
// is counted here.
double CHausdorffSampler::AddSample(const C3DTPoint<double>& point) {
  if (++m_totalSamples % kProgressStep == 0 && m_progress) {
    bool cancel;
    {
      std::lock_guard<std::mutex> hold(SharedLock());
      {
        // The record's own lock covers just the position and is released before the callback runs;
        // the shared lock stays held through the callback and the cancel query.
        CXSingleLock record(&m_progress->lock, true);
        m_progress->position += int(kProgressStep);
      }
      progressCallCallback(PROGRESS_POSITION | PROGRESS_CANCEL, *m_progress);
      cancel = progressUserCancel();
    }
    if (cancel) {
      m_maximum = kInfinity;
      m_stop = true;
      return kInfinity;
    }
  }
  double d = kInfinity;
  // The face found last is handed to the next search, so the order in which the passes visit
  // points matters to it.
  m_lastFace = m_target->GetFaceList()->GetClosestFaceInTree(&m_targetInfo, m_grid, point, d, kInfinity, m_lastFace);
  if (m_lastFace == 0xFFFFFFFFu) return kInfinity;
  if (d > m_maximum) {
    m_maximum = d;
    // Testing the limit only on a new maximum is enough: a distance that isn't one cannot be the
    // first to exceed the limit.
    if (d > m_limit) m_stop = true;
  }
  m_mean += d;
  m_rms += d * d;
  return d;
}

void CHausdorffSampler::SampleVertices() {
  const C3DPointList& points = *m_source->GetPointList();
  const bool usedOnly = (m_options & GC_USED_POINTS_ONLY) != 0;
  for (int i = 0; i < points.GetSize() && !m_stop; ++i) {
    const C3DTPoint<float>& p = *points[i];
    if (usedOnly && !(p.flags & kUsedPointFlag)) continue;
    AddSample(C3DTPoint<double>(p));
    ++m_vertexSamples;
  }
}

// Places n points strictly between the ends, which belong to the vertex pass: n = 3 gives 1/4, 1/2
// and 3/4.
void CHausdorffSampler::SampleSegment(const C3DTPoint<double>& a, const C3DTPoint<double>& b, int n) {
  for (int j = 1; j <= n && !m_stop; ++j) {
    AddSample(Lerp(a, b, double(j) / (n + 1)));
    ++m_edgeSamples;
  }
}

void CHausdorffSampler::SampleEdges() {
  C3DFaceList* faces = m_source->GetFaceList();
  long long start = timeGetTick();
  const CEdgeToFaceGraph* graph;
  {
    std::lock_guard<std::mutex> hold(SharedLock());
    faces->InitEdgeToFaceGraph(&m_sourceInfo);
    graph = &faces->GetEdgeGraph();
  }
  m_timeEdgeGraph = timeGetTick() - start;

  // When faces are sampled too, the edges get a reduced density so that part of the budget is
  // left: 4 per unit of area becomes sqrt(4 / 64) = 0.25 per unit of length.
  const double density = (m_options & GC_SAMPLE_FACE) ? std::sqrt(m_density / 64) : m_density;
  const C3DPointList& points = *m_source->GetPointList();
  double carry = 0;
  for (unsigned int e = 0; e < graph->GetCount() && !m_stop; ++e) {
    const C3DEdge& edge = graph->GetEdge(e);
    const C3DTPoint<double> a(*points[edge.first]), b(*points[edge.second]);
    // The fraction left by one edge passes to the next, so short edges still get their share: two
    // edges owed 1.5 each receive 1 and then 2. A single edge adds at most 64.
    carry += std::min(64.0, std::sqrt(SquaredLength(a, b)) * density);
    const int n = int(carry);
    SampleSegment(a, b, n);
    carry -= n;
  }

  start = timeGetTick();
  {
    std::lock_guard<std::mutex> hold(SharedLock());
    // The graph pointer is used by the loop above, so the graph may be given up only after it.
    faces->DeleteEdgeToFaceGraph();
  }
  m_timeEdgeGraph += timeGetTick() - start;
}

void CHausdorffSampler::AddRandomTrianglePoint(const C3DTPoint<double>& p0, const C3DTPoint<double>& p1,
                                               const C3DTPoint<double>& p2) {
  double u = Random() / 32767.0, v = Random() / 32767.0;
  // The two numbers span a parallelogram; a point beyond the diagonal is mirrored back into the
  // triangle, so 0.8 and 0.6 become 0.2 and 0.4.
  if (u + v > 1) u = 1 - u, v = 1 - v;
  const C3DTVector<double> e1 = p1 - p0, e2 = p2 - p0;
  AddSample(C3DTPoint<double>(p0.x + u * e1.x + v * e2.x, p0.y + u * e1.y + v * e2.y, p0.z + u * e1.z + v * e2.z));
  ++m_faceSamples;
}

// Cuts the longest edge in the middle, depth times over, and samples the centroid of each piece. A
// cut halves the area, so the pieces weigh nearly the same, and depth 2 gives 4 samples. The
// result is false once the run has stopped, which keeps the second half from being visited.
bool CHausdorffSampler::SubdivideTriangle(const C3DTPoint<double>& p0, const C3DTPoint<double>& p1,
                                          const C3DTPoint<double>& p2, int depth) {
  if (m_stop) return false;
  if (depth == 0) {
    AddSample(C3DTPoint<double>((p0.x + p1.x + p2.x) / 3, (p0.y + p1.y + p2.y) / 3, (p0.z + p1.z + p2.z) / 3));
    ++m_faceSamples;
    return !m_stop;
  }
  const double e01 = SquaredLength(p0, p1), e12 = SquaredLength(p1, p2), e20 = SquaredLength(p2, p0);
  auto mid = [](const C3DTPoint<double>& a, const C3DTPoint<double>& b) {
    return C3DTPoint<double>(float((a.x + b.x) / 2), float((a.y + b.y) / 2), float((a.z + b.z) / 2));
  };
  if (e01 > e12 && e01 > e20) {
    const C3DTPoint<double> m = mid(p0, p1);
    if (SubdivideTriangle(p0, m, p2, depth - 1)) SubdivideTriangle(m, p1, p2, depth - 1);
  } else if (e01 <= e12 && e12 > e20) {
    const C3DTPoint<double> m = mid(p1, p2);
    if (SubdivideTriangle(p0, p1, m, depth - 1)) SubdivideTriangle(p0, m, p2, depth - 1);
  } else {
    const C3DTPoint<double> m = mid(p2, p0);
    if (SubdivideTriangle(p0, p1, m, depth - 1)) SubdivideTriangle(m, p1, p2, depth - 1);
  }
  return !m_stop;
}

// Samples the inner points of a lattice with k points along each side, leaving out those on the
// border. That makes (k - 2)(k - 3) / 2 points: one for k = 4, the centroid, and six for k = 6.
void CHausdorffSampler::SampleTriangleLattice(const C3DTPoint<double>& p0, const C3DTPoint<double>& p1,
                                              const C3DTPoint<double>& p2, int k) {
  const C3DTVector<double> s1 = (p1 - p0) * (1.0 / (k - 1)), s2 = (p2 - p0) * (1.0 / (k - 1));
  for (int i = 1; i + 1 <= k - 2; ++i)
    for (int j = 1; i + j <= k - 2; ++j) {
      AddSample(C3DTPoint<double>(p0.x + i * s1.x + j * s2.x, p0.y + i * s1.y + j * s2.y, p0.z + i * s1.z + j * s2.z));
      ++m_faceSamples;
      if (m_stop) return;
    }
}

namespace {

// Visits the non-deleted faces of the source in index order with the area
// carry of the face passes; visit gets the corners and the whole count the
// face is owed, and answers how much to take off the carry.
template <class Visit>
void ForEachFaceWithCarry(const C3DGeomObject& source, double density, const bool& stop, Visit visit) {
  // Stop is a reference to the sampler's flag, so a stop raised inside visit ends this loop. Faces
  // owed 0.4 samples each bring the carry to 0.4, 0.8 and 1.2: the third gets one sample and 0.2
  // moves on.
  const C3DFaceList& faces = *source.GetFaceList();
  const C3DPointList& points = *source.GetPointList();
  double carry = 0;
  for (unsigned int f = 0; f < faces.GetSize() && !stop; ++f) {
    if (faces.IsFaceSkipped(f)) continue;
    int n = 0;
    const int* c = faces.GetIndexes(f, n);
    if (n < 3) continue;
    const C3DTPoint<double> p0(*points[c[0]]), p1(*points[c[1]]), p2(*points[c[2]]);
    carry += Area(p0, p1, p2) * density;
    carry -= visit(p0, p1, p2, unsigned(carry));
  }
}

}  // namespace

void CHausdorffSampler::SampleFacesMontecarlo() {
  m_seed = uint32_t(timeGetTick());
  ForEachFaceWithCarry(*m_source, m_density, m_stop, [this](auto& p0, auto& p1, auto& p2, unsigned int n) {
    unsigned int taken = 0;
    for (; taken < n && !m_stop; ++taken) AddRandomTrianglePoint(p0, p1, p2);
    return double(taken);
  });
}

void CHausdorffSampler::SampleFacesSubdivision() {
  ForEachFaceWithCarry(*m_source, m_density, m_stop, [this](auto& p0, auto& p1, auto& p2, unsigned int n) {
    if (n == 0) return 0.0;
    const unsigned int before = m_faceSamples;
    // The depth is the whole part of log2(n). A face owed 5 gets depth 2 and 4 samples; the one
    // not taken returns to the carry.
    SubdivideTriangle(p0, p1, p2, int(std::log(double(n)) / std::log(2.0)));
    return double(m_faceSamples - before);
  });
}

void CHausdorffSampler::SampleFacesSimilar() {
  ForEachFaceWithCarry(*m_source, m_density, m_stop, [this](auto& p0, auto& p1, auto& p2, unsigned int n) {
    if (n == 0) return 0.0;
    // Solves the lattice's point count for k, rounding down: n = 6 gives (7 + 5) / 2 = 6, and n =
    // 10 gives 7. Between such values the lattice holds fewer than n points, yet the face is
    // charged the full n.
    SampleTriangleLattice(p0, p1, p2, int((std::sqrt(8.0 * n + 1) + 5) / 2));
    return double(n);
  });
}

void CHausdorffSampler::WriteLog(int direction) const {
  if (!IsLogFileEnabled()) return;
  LogLock(true);
  const bool first = direction == 12;
  if (first) {
    WriteToLogFile("GeomCompare\n");
    WriteToLogFile("----------------------------------------------\n");
    WriteToLogFile("Geom1 %d faces - Geom2 %d faces\n", int(m_source->GetFaceNbr()), int(m_target->GetFaceNbr()));
  }
  // In direction 21 source and target are swapped, so the two identifiers print in the same order
  // for both directions. They are the low 32 bits of the addresses.
  const unsigned int id1 = unsigned(uintptr_t(first ? m_source : m_target));
  const unsigned int id2 = unsigned(uintptr_t(first ? m_target : m_source));
  WriteToLogFile(first ? "Hausdorff measure 12 %X %X (%s)\n" : "Hausdorff measure 21 %X %X (%s)\n", id1, id2,
                 m_stop ? "Process canceled - above limit" : "Full computation - below limit");
  // The difference is negative when more samples were computed than planned: 6000 planned and 6500
  // computed print -500.
  WriteToLogFile("Delta target/computed sample %d (Target %d Computed %d)\n", int(m_targetCount - m_totalSamples),
                 int(m_targetCount), int(m_totalSamples));
  WriteToLogFile("Vertex sample %d Edge sample %d Face sample %d\n", int(m_vertexSamples), int(m_edgeSamples),
                 int(m_faceSamples));
  // These counters are global, so the figures are not limited to this sampler's own searches.
  WriteToLogFile("Face Distance Count %d PSDist %d Cell Inspected %d\n", int(g_closestFaceCounters.distances.load()),
                 int(g_closestFaceCounters.segments.load()), int(g_closestFaceCounters.inspected.load()));
  char text[256];
  std::snprintf(text, sizeof text, "total timing %d (init : %d vertex %d, edge init %d, edge %d, face %d)",
                int(m_timeInit + m_timeVertex + m_timeEdge + m_timeFace), int(m_timeInit), int(m_timeVertex),
                int(m_timeEdgeGraph), int(m_timeEdge), int(m_timeFace));
  WriteToLogFile("Timing %s\n", text);
  std::snprintf(text, sizeof text, "total samples %d (vertex: %d, edge %d, face %d)", int(m_totalSamples),
                int(m_vertexSamples), int(m_edgeSamples), int(m_faceSamples));
  WriteToLogFile("Sampling info %s\n", text);
  // Divides by the length that scaled the limit in Run, which makes this figure comparable with
  // the limit as the caller gave it.
  WriteToLogFile("Normalized distance %f\n", m_normalization > 0 ? m_maximum / m_normalization : m_maximum);
  WriteToLogFile(first ? "Max distance %f\n" : "Max distance  %f\n", m_maximum);
  WriteToLogFile(first ? "Mean distance %f\n" : "Mean distance  %f\n", m_mean);
  WriteToLogFile("RMS distance %f\n", m_rms);
  LogLock(false);
}
