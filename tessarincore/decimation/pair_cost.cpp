#include "tessarincore/decimation/pair_cost.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cfloat>
#include <cmath>
#include <iterator>
#include <utility>

#include "3dqorl/geometry/face_list_3d.h"
#include "3dqorl/geometry/geometry_functions.h"

namespace {

constexpr double kLargestFloat = FLT_MAX;
constexpr double kNeedleCompactness = 1e-6;

// An error as the record stores it: a float, the largest finite one for an
// error that is not a finite number below it.
float StoredCost(double e) { return e < kLargestFloat ? static_cast<float>(e) : FLT_MAX; }

// Errors that are not numbers rank as the largest.
double Ranked(double e) { return e == e ? e : INFINITY; }

// The move factors a point takes from one kind of seam, in order of rank:
// the first rule whose mode bits the reduction keeps and whose point bits
// the point has gives its factor; edgeBound says the point may only move
// along its seam.
struct MoveFactorRule {
  OPTIMIZE_MODE_WORD mode;
  unsigned int point;
  _MOVE_FACTOR factor;
  bool edgeBound;
};
constexpr MoveFactorRule kSeamRules[] = {
    {OPTIMIZE_UV_KEEP, POINT_UV_SEAM, MOVE_FACTOR_SEAM, true},
    {OPTIMIZE_NORMAL_KEEP, POINT_NORMAL_SEAM, MOVE_FACTOR_FEATURE, true},
    {OPTIMIZE_VC_KEEP, POINT_VC_SEAM, MOVE_FACTOR_SEAM, false},
    {OPTIMIZE_MATERIAL_KEEP, POINT_SEVERAL_MATERIALS, MOVE_FACTOR_MATERIAL, false},
};

// The seam bits of the rules whose mode bits the reduction keeps: a point
// with none of them takes no seam rule, and the rules are not walked.
template <size_t... k>
constexpr unsigned int SeamPointsOf(OPTIMIZE_MODE_WORD mode, std::index_sequence<k...>) {
  return ((mode & kSeamRules[k].mode ? kSeamRules[k].point : 0u) | ...);
}
inline unsigned int SeamPoints(OPTIMIZE_MODE_WORD mode) {
  return SeamPointsOf(mode, std::make_index_sequence<std::size(kSeamRules)>());
}

// GetPointMoveFactor, inlined into the costing. Ahead of the seam rules:
// a point not selected for reduction is fixed, one graded apart is special,
// one that is its own mirror stays on the plane, and a border kept in place
// ranks by whether an inner edge meets it; after them a corner kept in place
// is a feature. seams: SeamPoints (context.mode). Always inlined: the
// costing calls it twice per pair, and its common answer is a few tests.
[[gnu::always_inline]] inline _MOVE_FACTOR MoveFactor(const CPairCostContext& context, const C3DTPoint<float>* p, int i, bool& edgeBound,
                               unsigned int seams) {
  const OPTIMIZE_MODE_WORD mode = context.mode;
  const unsigned int flags = p->flags;
  const bool cornerMode = (mode & (OPTIMIZE_CORNER_PRESERVE | OPTIMIZE_CORNER_PROTECT)) != 0;
  const bool corner = (flags & (POINT_3D_CORNER | POINT_2D_CORNER)) != 0;
  if (!(flags & POINT_ENGINE_STATE1)) return MOVE_FACTOR_FIXED;
  if (flags & POINT_GRADED_APART) return MOVE_FACTOR_SPECIAL;
  if ((mode & kOptimizeSymmetryMask) && context.symmetry != nullptr) {
    int mirror = -1;
    if (context.symmetry->Find(i, mirror) && mirror == i) return MOVE_FACTOR_MIRROR;
  }
  if ((mode & (OPTIMIZE_BORDER_PRESERVE | OPTIMIZE_BORDER_PROTECT)) && (flags & POINT_BORDER)) {
    if (cornerMode) edgeBound = corner;
    return (flags & POINT_INNER_EDGE) ? MOVE_FACTOR_SEAM : MOVE_FACTOR_BORDER;
  }
  if ((flags & seams) != 0) {
    for (const MoveFactorRule& rule : kSeamRules) {
      if ((mode & rule.mode) && (flags & rule.point)) {
        if (rule.edgeBound) edgeBound = true;
        return rule.factor;
      }
    }
  }
  if (cornerMode && corner) {
    edgeBound = true;
    return MOVE_FACTOR_FEATURE;
  }
  return MOVE_FACTOR_FREE;
}

}  // namespace

_MOVE_FACTOR CPairCosting::GetPointMoveFactor(const CPairCostContext& context, const C3DTPoint<float>* p, int i,
                                              bool& edgeBound) {
  return MoveFactor(context, p, i, edgeBound, SeamPoints(context.mode));
}

void CPairCosting::ComputePairCost(const CPairCostContext& context, const CExtPointList& points,
                                   CInitialCost* record) {
  const C3DExtPoint& f = *points[record->first];
  const C3DExtPoint& s = *points[record->second];
  // The sum f + s of each value, as a copy of f's quadric with s's added
  // would form it, without passing through the scratch twice.
  for (int k = 0; k < CSymMatrix::kValues; ++k) pairQuadric.q[k] = f.quadric.q[k] + s.quadric.q[k];

  bool edgeBound = false;
  if (context.mode != m_seamMode) m_seamMode = context.mode, m_seams = SeamPoints(context.mode);
  const unsigned int seams = m_seams;
  const int mf = MoveFactor(context, &f, record->first, edgeBound, seams);
  const int ms = MoveFactor(context, &s, record->second, edgeBound, seams);
  unsigned int allowed;
  if (mf > ms)
    allowed = PLACEMENT_FIRST;
  else if (mf < ms)
    allowed = PLACEMENT_SECOND;
  else
    allowed = (mf > 1 && edgeBound) ? (PLACEMENT_EDGE | PLACEMENT_FIRST | PLACEMENT_SECOND)
                                    : (PLACEMENT_OPTIMAL | PLACEMENT_EDGE | PLACEMENT_FIRST | PLACEMENT_SECOND);
  if (context.mode & OPTIMIZE_LOCK_POSITION)
    allowed &= ~(PLACEMENT_OPTIMAL | PLACEMENT_EDGE);
  else if (context.mode & (OPTIMIZE_UV_KEEP | OPTIMIZE_NORMAL_KEEP))
    allowed &= ~PLACEMENT_OPTIMAL;

  if ((allowed & PLACEMENT_OPTIMAL) && placement.InverseExist(pairQuadric, candidate)) {
    record->flags = kCostFlagsOptimal;
    record->SetOptimalPosition(candidate);
    record->cost = StoredCost(CQuadricPlacement::ComputePointCost(pairQuadric, candidate) * context.costScale);
    return;
  }
  if ((allowed & PLACEMENT_EDGE) && placement.FindBestPosOnLine(pairQuadric, f, s, record)) {
    record->GetPosition(candidate, points);
    record->cost = StoredCost(CQuadricPlacement::ComputePointCost(pairQuadric, candidate) * context.costScale);
    return;
  }

  // The cheapest of the allowed ends and, when the edge is allowed or no end
  // is, the midpoint. The first point wins only when strictly cheaper than
  // the others, the second when strictly cheaper than the midpoint. Only
  // placements that are allowed are ever chosen.
  const bool useFirst = (allowed & PLACEMENT_FIRST) != 0;
  const bool useSecond = (allowed & PLACEMENT_SECOND) != 0;
  const bool useMiddle = (allowed & PLACEMENT_EDGE) != 0 || (!useFirst && !useSecond);
  const double cf = useFirst ? Ranked(CQuadricPlacement::ComputePointCost(pairQuadric, f)) : INFINITY;
  const double cs = useSecond ? Ranked(CQuadricPlacement::ComputePointCost(pairQuadric, s)) : INFINITY;
  double cm = INFINITY;
  C3DTPoint<float> middle;
  if (useMiddle) {
    // Halves of float sums, or of double sums where the float sum leaves
    // the float range (two points near its end on one side).
    const auto half = [](float a, float b) {
      const float sum = a + b;
      return static_cast<float>(std::isfinite(sum) ? double(sum) * 0.5 : (double(a) + double(b)) * 0.5);
    };
    middle.Set(half(f.x, s.x), half(f.y, s.y), half(f.z, s.z));
    cm = Ranked(CQuadricPlacement::ComputePointCost(pairQuadric, middle));
  }
  if (useFirst && (!useSecond || cs > cf) && (!useMiddle || cm > cf)) {
    record->flags = kCostFlagsFirst;
    record->SetT(1.0);
    record->cost = StoredCost(cf * context.costScale);
    candidate.Set(f.x, f.y, f.z);
  } else if (useSecond && (!useMiddle || cm > cs)) {
    record->flags = kCostFlagsSecond;
    record->SetT(0.0);
    record->cost = StoredCost(cs * context.costScale);
    candidate.Set(s.x, s.y, s.z);
  } else if (useMiddle) {
    record->flags = kCostFlagsEdge;
    record->SetT(0.5);
    record->cost = StoredCost(cm * context.costScale);
    candidate = middle;
  } else {
    // Both ends allowed, no midpoint, and the first not strictly cheaper.
    record->flags = kCostFlagsSecond;
    record->SetT(0.0);
    record->cost = StoredCost(cs * context.costScale);
    candidate.Set(s.x, s.y, s.z);
  }
}

C3DTVector<float> CPairCosting::ComputeTriangleNormal(const C3DTPoint<float>& p0, const C3DTPoint<float>& p1,
                                                      const C3DTPoint<float>& p2) {
  const C3DTVector<float> u(p1.x - p0.x, p1.y - p0.y, p1.z - p0.z);
  const C3DTVector<float> v(p2.x - p0.x, p2.y - p0.y, p2.z - p0.z);
  C3DTVector<float> n = u ^ v;
  if (std::fabs(n.x) < 1e-15 && std::fabs(n.y) < 1e-15 && std::fabs(n.z) < 1e-15) return C3DTVector<float>(1, 0, 0);
  n.Normalize();
  return n;
}

namespace {

// The cross product of a triangle as ComputeTriangleNormal forms it.
inline C3DTVector<float> TriangleCross(const C3DTPoint<float>& p0, const C3DTPoint<float>& p1,
                                       const C3DTPoint<float>& p2) {
  return C3DTVector<float>(p1.x - p0.x, p1.y - p0.y, p1.z - p0.z) ^
         C3DTVector<float>(p2.x - p0.x, p2.y - p0.y, p2.z - p0.z);
}

// TurnsOver, inlined into the grading, with the triangles' cross products
// (TriangleCross) given.
[[gnu::always_inline]] inline bool FacesAgainst(const C3DTVector<float>& before, const C3DTVector<float>& after, const C3DTPoint<float>& b0,
                         const C3DTPoint<float>& b1, const C3DTPoint<float>& b2, const C3DTPoint<float>& a0,
                         const C3DTPoint<float>& a1, const C3DTPoint<float>& a2) {
  // Normalising each scales the dot product by the inverse of both lengths
  // and moves it by less than 2e-7 (a float rounding per component, the
  // products exact in double). So when the dot product of the raw vectors
  // is farther than a millionth of the product of their lengths from 0,
  // its sign is the answer; both lengths above 1e-10 keep the normalising
  // case. Compared in squares: no root, no division. Anything closer (or
  // not finite) takes the normalised vectors themselves.
  const double lb = before.SquaredLength(), la = after.SquaredLength();
  if (!std::isfinite(lb) || !std::isfinite(la)) {
    // Coordinates so large that the float products overflow (an object
    // near the float range): the same sign from double differences.
    const auto cross = [](const C3DTPoint<float>& p0, const C3DTPoint<float>& p1, const C3DTPoint<float>& p2) {
      const double ux = double(p1.x) - p0.x, uy = double(p1.y) - p0.y, uz = double(p1.z) - p0.z;
      const double vx = double(p2.x) - p0.x, vy = double(p2.y) - p0.y, vz = double(p2.z) - p0.z;
      return std::array<double, 3>{uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx};
    };
    const std::array<double, 3> b = cross(b0, b1, b2), a = cross(a0, a1, a2);
    return !(b[0] * a[0] + b[1] * a[1] + b[2] * a[2] > 0.0);
  }
  const double dot = before * after;
  if (lb > 1e-20 && la > 1e-20 && dot * dot > 1e-12 * lb * la) return !(dot > 0.0);
  return !((CPairCosting::ComputeTriangleNormal(b0, b1, b2) * CPairCosting::ComputeTriangleNormal(a0, a1, a2)) > 0.0);
}

}  // namespace

bool CPairCosting::TurnsOver(const C3DTPoint<float>& b0, const C3DTPoint<float>& b1, const C3DTPoint<float>& b2,
                             const C3DTPoint<float>& a0, const C3DTPoint<float>& a1, const C3DTPoint<float>& a2) {
  return FacesAgainst(TriangleCross(b0, b1, b2), TriangleCross(a0, a1, a2), b0, b1, b2, a0, a1, a2);
}

namespace {
// Kept shapes: a power of two, as many as the faces around a point of some
// thousands of faces.
constexpr size_t kKeptShapes = 4096;
}  // namespace

void CPairCosting::OpenShapes() {
  m_shapesOpen = true;
  // A stamp of 0 marks no entry valid: after the stamp wraps every entry
  // is made invalid once.
  if (++m_shapeStamp == 0) {
    for (CKeptShape& e : m_shapes) e.stamp = 0;
    m_shapeStamp = 1;
  }
}

const CPairCosting::CKeptShape& CPairCosting::ShapeOf(int f, const int* c, const C3DExtPoint* p) {
  if (m_shapes.empty()) m_shapes.resize(kKeptShapes);
  CKeptShape& e = m_shapes[size_t(unsigned(f)) & (kKeptShapes - 1)];
  if (e.face == f && e.stamp == m_shapeStamp) return e;
  const geometry_detail::TriangleMeasures shape = geometry_detail::Measure(p[c[0]], p[c[1]], p[c[2]]);
  e.face = f;
  e.stamp = m_shapeStamp;
  e.cross = geometry_detail::CrossOf(shape);
  e.compactness = geometry_detail::CompacityOf(shape);
  return e;
}

CONTRACTION_PRIORITY CPairCosting::VerifyPairQuality(const CPairCostContext& context, const CExtPointList& points,
                                                     const C3DFaceList& faces, int keptPoint, int removed,
                                                     const C3DTPoint<float>& position) {
  int count = 0;
  const int* changed = nullptr;
  int keptFaces = 0;
  measured.complete = false;
  measured.flat.clear();
  faces.GetFacesConnectedToPoint(keptPoint, keptFaces);
  const C3DExtPoint* k = keptFaces >= kHubFaces ? points[keptPoint] : nullptr;
  const bool hubStays = k != nullptr && k->x == position.x && k->y == position.y && k->z == position.z;
  if (hubStays) {
    // The faces of the removed point that lack the hub; walking the hub's
    // own would make every contraction around it cost its degree.
    int around = 0;
    const int* list = faces.GetFacesConnectedToPoint(removed, around);
    m_moving.clear();
    for (int i = 0; i < around; ++i) {
      int n = 0;
      const int* c = faces.GetIndexes(unsigned(list[i]), n);
      if (c != nullptr && std::find(c, c + n, keptPoint) == c + n) m_moving.push_back(list[i]);
    }
    changed = m_moving.data();
    count = int(m_moving.size());
  } else {
    changed = faces.GetFacesConnectedToPoints(faceHelper, keptPoint, removed, CONNECT_EXCLUSIVE, count);
  }
  if (changed == nullptr || count == 0) return CONTRACTION_PRIORITY_NORMAL;
  const C3DTPoint<float>& lo = context.qualityMin;
  const C3DTPoint<float>& hi = context.qualityMax;
  if (position.x < lo.x || position.y < lo.y || position.z < lo.z || position.x > hi.x || position.y > hi.y ||
      position.z > hi.z)
    return CONTRACTION_PRIORITY_REJECTED;
  const bool compact = (context.mode & OPTIMIZE_COMPACT_FACES) != 0;
  const bool flips = (context.mode & OPTIMIZE_PREVENT_FLIP) != 0;
  if (!compact && !flips) return CONTRACTION_PRIORITY_NORMAL;

  [[maybe_unused]] const int pointCount = points.GetSize();
  const C3DExtPoint* p = points.GetFirst();
  // The three current corners of face f; false unless it is a triangle.
  // The faces come from the point graph, which lists live faces only, and
  // a live face's corners are points of the list: the quadric step marks
  // every face with a corner outside it removed before any pair is costed
  // (the object is cleaned and the graph built again), and a contraction
  // only ever writes the kept point into a face.
  auto triangle = [&](int f, const int*& c) {
    int n = 0;
    c = faces.GetIndexes(unsigned(f), n);
    if (c == nullptr || n != 3) return false;
    assert(c[0] >= 0 && c[1] >= 0 && c[2] >= 0 && c[0] < pointCount && c[1] < pointCount && c[2] < pointCount);
    return true;
  };

  // The corners of every changed face are asked for before any is graded,
  // so that the points' cache misses overlap; the first faces' corners are
  // kept for the grading.
  constexpr int kKept = 32;
  const int* kept[kKept];
  // Reaching a face's corners is two dependent misses, its offset and then
  // its record: the offsets of the first faces are read together and their
  // records asked for together before any is read.
  {
    const CFaceRecords& records = faces.GetRecords();
    const uint8_t* buffer = records.GetBuffer();
    const int staged = count < kKept ? count : kKept;
    uint64_t offsets[kKept];
    for (int i = 0; i < staged; ++i) offsets[i] = records.GetOffset(unsigned(changed[i]));
    for (int i = 0; i < staged; ++i) {
      // A record of three corners may straddle two lines.
      __builtin_prefetch(buffer + offsets[i]);
      __builtin_prefetch(buffer + offsets[i] + CFaceRecords::RecordBytes(3) - 1);
    }
  }
  // Past the first faces, the corners are asked for kKept faces ahead of
  // the grading: a contraction refused at its first turned face reads no
  // more faces than it grades.
  auto ask = [&](int i) {
    const int* c = nullptr;
    if (!triangle(changed[i], c)) c = nullptr;
    if (i < kKept) kept[i] = c;
    if (c != nullptr)
      for (int k = 0; k < 3; ++k) __builtin_prefetch(&p[c[k]].x);
  };
  for (int i = 0; i < count && i < kKept; ++i) ask(i);
  auto corners = [&](int i, const int*& c) {
    if (i >= kKept) return triangle(changed[i], c);
    c = kept[i];
    return c != nullptr;
  };
  const bool keepShapes = m_shapesOpen && count >= kHubFaces;
  double total = 0.0, sum = 0.0;
  for (int i = 0; i < count; ++i) {
    if (i + kKept < count) ask(i + kKept);
    const int* c = nullptr;
    if (!corners(i, c)) continue;
    // The face after the contraction: its corners, the first that is one
    // of the pair at the new position (the geometry reads coordinates only).
    const C3DTPoint<float>* moved[3] = {&p[c[0]], &p[c[1]], &p[c[2]]};
    for (int k = 0; k < 3; ++k) {
      if (c[k] == keptPoint || c[k] == removed) {
        moved[k] = &position;
        break;
      }
    }
    // The shape before and after, measured once for both tests: the
    // compactness and the turn test take the same cross products. Around a
    // point of many faces, the shapes before are kept from one grading to
    // the next while nothing changes.
    C3DTVector<float> crossBefore;
    double orig = 0.0;
    if (keepShapes) {
      const CKeptShape& shape = ShapeOf(changed[i], c, p);
      crossBefore = shape.cross;
      orig = shape.compactness;
    } else {
      const geometry_detail::TriangleMeasures shapeBefore = geometry_detail::Measure(p[c[0]], p[c[1]], p[c[2]]);
      crossBefore = geometry_detail::CrossOf(shapeBefore);
      orig = geometry_detail::CompacityOf(shapeBefore);
    }
    const geometry_detail::TriangleMeasures shapeAfter = geometry_detail::Measure(*moved[0], *moved[1], *moved[2]);
    total += orig;
    if (flips) {
      // A needle has no reliable orientation: the next changed face's
      // current triangle stands in for it.
      const int* r = c;
      int reference = i;
      if (orig < kNeedleCompactness) {
        const int* next = nullptr;
        if (corners((i + 1) % count, next)) r = next, reference = (i + 1) % count;
      }
      const C3DTVector<float> before = r == c       ? crossBefore
                                       : keepShapes ? ShapeOf(changed[reference], r, p).cross
                                                    : TriangleCross(p[r[0]], p[r[1]], p[r[2]]);
      if (FacesAgainst(before, geometry_detail::CrossOf(shapeAfter), p[r[0]], p[r[1]], p[r[2]], *moved[0], *moved[1],
                       *moved[2]))
        return CONTRACTION_PRIORITY_REJECTED;
    }
    if (compact) {
      const double now = geometry_detail::CompacityOf(shapeAfter);
      if (now == 0.0) measured.flat.push_back(changed[i]);
      sum += now;
      if (orig > kNeedleCompactness && now / orig < 0.2) return CONTRACTION_PRIORITY_POOR;
    }
  }
  if (compact && !hubStays) {
    measured.complete = true;
    measured.kept = keptPoint, measured.removed = removed;
    measured.position = position;
  }
  if (compact && sum / total < 0.5) return CONTRACTION_PRIORITY_POOR;
  return CONTRACTION_PRIORITY_NORMAL;
}
