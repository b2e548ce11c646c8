#include "tessarincore/decimation/pair_cost.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cfloat>
#include <cmath>
#include <cstring>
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

// A unit vector.
struct CUnit {
  double x, y, z;
};

// The faces of a hub, measured once per opening of the shapes for the
// bounds of HubGrade. A face (P, a, b), P the hub, a and b its other
// corners in the face's order, has the cross product N = (a - P) x (b - P);
// moving P by e makes it N' = N + (b - a) x e, so that
//   N . N' = |N|^2 + e . w,  w = N x (b - a),
// is linear in e. A face keeps its orientation under the grading's float
// measures when N . N' clears the measures' rounding (at most rho L^2 on
// each cross product, L the longest side) by a wide margin, and keeps
// enough compactness when, with |N'| >= N . N' / |N| and the sides' sum
// S' = S - 2 e . m + 2 |e|^2 (m = (a - P) + (b - P)),
//   (1 - k) + e . (w / |N|^2 + 2 k m / S) - 2 k |e|^2 / S > 0
// for k a little above the grading's 0.2. Both are a few products per face
// and move. Needles take the orientation of whichever face follows them
// in the changed faces' order: when the hub's other faces lie in a narrow
// cone of normals, a needle's turn is the same against each of them.
struct CPairCosting::CHubFaces {
  int point = -1;
  uint32_t stamp = 0;
  // The hub graded last under an opening before it was measured.
  int asked = -1;
  uint32_t askedStamp = 0;
  bool usable = false;
  double px = 0, py = 0, pz = 0;
  // Faces bounded: N . N' - margin = turn0 + e . w - turn1 |e| - turn2 |e|^2,
  // and the compactness test's left side = (1 - k) + e . q - shape2 |e|^2.
  std::vector<int> face;
  std::vector<double> turn0, turn1, turn2, wx, wy, wz, qx, qy, qz, shape2;
  // No bounded face fails for a move shorter than this, whatever its
  // direction.
  double clear = 0;
  // Faces too thin for the bounds, measured at every grading.
  std::vector<int> measuredFaces;
  std::vector<int> needles;
  // Whether every needle's own normal lies in the cone (a needle may
  // follow another).
  bool needlesInCone = true;
  // The cone of the other faces' normals (StandInNormal): axis and half
  // angle.
  double ux = 0, uy = 0, uz = 0, cone = 0;
  std::vector<CUnit> normals, needleNormals;
  // The angle between the axis and a unit vector.
  double AngleTo(const CUnit& unit) const {
    return std::acos(std::clamp(unit.x * ux + unit.y * uy + unit.z * uz, -1.0, 1.0));
  }
};

namespace {

// The rounding of the grading's cross products, relative to the square of
// the triangle's longest side (four times the float differences' bound).
constexpr double kCrossRounding = 1.0 / 524288.0;
// The compactness ratio the bounds prove: the grading's 0.2 with room for
// the measures' rounding (at most a twentieth of each area, as the turn
// bound leaves it).
constexpr double kShapeRatio = 0.225;
// The margin of angle a needle's turn must clear against the cone.
constexpr double kConeMargin = 1e-4;

// The unit normal the turn test takes for a face standing in for a
// needle: its ComputeTriangleNormal, the direction of its cross product
// whether the test takes the products as they are or the unit normals.
// False when it is not a finite vector.
bool StandInNormal(const C3DTPoint<float>& p0, const C3DTPoint<float>& p1, const C3DTPoint<float>& p2,
                   CUnit& unit) {
  const C3DTVector<float> n = CPairCosting::ComputeTriangleNormal(p0, p1, p2);
  unit = CUnit{n.x, n.y, n.z};
  const double l = std::sqrt(unit.x * unit.x + unit.y * unit.y + unit.z * unit.z);
  if (!std::isfinite(l) || !(l > 0.5)) return false;
  unit.x /= l, unit.y /= l, unit.z /= l;
  return true;
}

// The bounded faces' terms (CHubFaces), for ClearsAll.
struct CHubBounds {
  const double *turn0, *turn1, *turn2, *wx, *wy, *wz, *qx, *qy, *qz, *shape2;
  size_t count;
  // The single face i.
  CHubBounds From(size_t i) const {
    return {turn0 + i, turn1 + i, turn2 + i, wx + i, wy + i, wz + i, qx + i, qy + i, qz + i, shape2 + i, 1};
  }
};

// Four lanes of doubles (two vector registers without AVX).
typedef double CLanes __attribute__((vector_size(32)));
typedef int64_t CLaneMask __attribute__((vector_size(32)));

// Four doubles from p, aligned or not, into v.
inline void LoadLanes(CLanes& v, const double* p) { std::memcpy(&v, p, sizeof v); }

// Whether the bounds clear every face for the move e (length el, squared
// e2), the compactness bound too when compact: a test that is not a number
// fails. With or without AVX the lanes take the same operations in the
// same order (products are not fused), so the answers are the same.
__attribute__((target_clones("avx2", "default"))) bool ClearsAll(const CHubBounds& b, double ex, double ey,
                                                               double ez, double el, double e2, bool compact) {
  const size_t count = b.count;
  size_t i = 0;
  CLaneMask failed = {0, 0, 0, 0};
  const CLanes zero = {0, 0, 0, 0};
  for (; i + 4 <= count; i += 4) {
    CLanes t0, t1, t2, wx, wy, wz;
    LoadLanes(t0, b.turn0 + i), LoadLanes(t1, b.turn1 + i), LoadLanes(t2, b.turn2 + i);
    LoadLanes(wx, b.wx + i), LoadLanes(wy, b.wy + i), LoadLanes(wz, b.wz + i);
    const CLanes turn = t0 + ex * wx + ey * wy + ez * wz - t1 * el - t2 * e2;
    failed |= ~(turn > zero);
    if (compact) {
      CLanes qx, qy, qz, s2;
      LoadLanes(qx, b.qx + i), LoadLanes(qy, b.qy + i), LoadLanes(qz, b.qz + i), LoadLanes(s2, b.shape2 + i);
      const CLanes shape = (1.0 - kShapeRatio) + ex * qx + ey * qy + ez * qz - s2 * e2;
      failed |= ~(shape > zero);
    }
  }
  bool sound = (failed[0] | failed[1] | failed[2] | failed[3]) == 0;
  for (; i < count && sound; ++i) {
    const double turn = b.turn0[i] + ex * b.wx[i] + ey * b.wy[i] + ez * b.wz[i] - b.turn1[i] * el - b.turn2[i] * e2;
    const double shape = (1.0 - kShapeRatio) + ex * b.qx[i] + ey * b.qy[i] + ez * b.qz[i] - b.shape2[i] * e2;
    sound = turn > 0.0 && (!compact || shape > 0.0);
  }
  return sound;
}

// The grade one changed face that is not a needle gives at the new
// position, against its own current shape, turns tested: 3 turned, 2 too
// much compactness lost (when compact), else 1.
unsigned int GradeOwnFace(const C3DTVector<float>& crossBefore, double orig, const C3DTPoint<float>* const current[3],
                          const C3DTPoint<float>* const moved[3], bool compact) {
  const geometry_detail::TriangleMeasures shapeAfter = geometry_detail::Measure(*moved[0], *moved[1], *moved[2]);
  if (FacesAgainst(crossBefore, geometry_detail::CrossOf(shapeAfter), *current[0], *current[1], *current[2], *moved[0],
                   *moved[1], *moved[2]))
    return CONTRACTION_PRIORITY_REJECTED;
  if (compact && orig > kNeedleCompactness && geometry_detail::CompacityOf(shapeAfter) / orig < 0.2)
    return CONTRACTION_PRIORITY_POOR;
  return CONTRACTION_PRIORITY_NORMAL;
}

}  // namespace

CPairCosting::CPairCosting() = default;
CPairCosting::~CPairCosting() = default;

void CPairCosting::MeasureHub(CHubFaces& hub, const C3DFaceList& faces, const C3DExtPoint* p, int point) {
  hub.point = point;
  hub.stamp = m_shapeStamp;
  hub.usable = false;
  hub.face.clear(), hub.measuredFaces.clear(), hub.needles.clear(), hub.normals.clear(), hub.needleNormals.clear();
  for (std::vector<double>* v : {&hub.turn0, &hub.turn1, &hub.turn2, &hub.wx, &hub.wy, &hub.wz, &hub.qx, &hub.qy,
                                 &hub.qz, &hub.shape2})
    v->clear();
  int count = 0;
  const int* list = faces.GetFacesConnectedToPoint(point, count);
  const C3DTPoint<float>& P = p[point];
  hub.px = P.x, hub.py = P.y, hub.pz = P.z;
  double sx = 0, sy = 0, sz = 0;
  hub.clear = INFINITY;
  for (int i = 0; i < count; ++i) {
    int n = 0;
    const int* c = faces.GetIndexes(unsigned(list[i]), n);
    if (c == nullptr || n != 3) return;
    const int j = c[0] == point ? 0 : c[1] == point ? 1 : c[2] == point ? 2 : -1;
    if (j < 0 || int(c[0] == point) + int(c[1] == point) + int(c[2] == point) != 1) return;
    const CKeptShape& shape = ShapeOf(list[i], c, p);
    CUnit unit;
    if (!StandInNormal(p[c[0]], p[c[1]], p[c[2]], unit)) return;
    if (shape.compactness < kNeedleCompactness) {
      hub.needles.push_back(list[i]);
      hub.needleNormals.push_back(unit);
      continue;
    }
    hub.normals.push_back(unit);
    sx += unit.x, sy += unit.y, sz += unit.z;
    const C3DTPoint<float>& a = p[c[(j + 1) % 3]];
    const C3DTPoint<float>& b = p[c[(j + 2) % 3]];
    const double ax = double(a.x) - hub.px, ay = double(a.y) - hub.py, az = double(a.z) - hub.pz;
    const double bx = double(b.x) - hub.px, by = double(b.y) - hub.py, bz = double(b.z) - hub.pz;
    const double dx = bx - ax, dy = by - ay, dz = bz - az;
    const double nx = ay * bz - az * by, ny = az * bx - ax * bz, nz = ax * by - ay * bx;
    const double c2 = nx * nx + ny * ny + nz * nz, nN = std::sqrt(c2);
    const double la2 = ax * ax + ay * ay + az * az, lb2 = bx * bx + by * by + bz * bz, ld2 = dx * dx + dy * dy + dz * dz;
    const double L = std::sqrt(std::max({la2, lb2, ld2})), ab = std::sqrt(ld2);
    const double rho = kCrossRounding * 20.0;
    const double S = la2 + lb2 + ld2;
    if (!(nN - rho * L * L > 1e-9) || !std::isfinite(S) || !std::isfinite(c2)) {
      hub.measuredFaces.push_back(list[i]);
      continue;
    }
    const double wx = ny * dz - nz * dy, wy = nz * dx - nx * dz, wz = nx * dy - ny * dx;
    // The margin N . N' must clear: the after product's rounding (with
    // room), the before product's against |N'| <= |N| + |b - a| |e|, the
    // normalisation's 2e-7, and a floor that keeps N' clear of 0.
    const double side = kCrossRounding * L * L + 2.5e-6 * nN;
    hub.face.push_back(list[i]);
    hub.turn0.push_back(c2 - (nN * rho * L * L + side * nN + 1e-9 * nN));
    hub.turn1.push_back(nN * rho * 2.0 * L + side * ab);
    hub.turn2.push_back(nN * rho);
    hub.wx.push_back(wx), hub.wy.push_back(wy), hub.wz.push_back(wz);
    const double mx = ax + bx, my = ay + by, mz = az + bz;
    hub.qx.push_back(wx / c2 + 2.0 * kShapeRatio * mx / S);
    hub.qy.push_back(wy / c2 + 2.0 * kShapeRatio * my / S);
    hub.qz.push_back(wz / c2 + 2.0 * kShapeRatio * mz / S);
    hub.shape2.push_back(2.0 * kShapeRatio / S);
    // Both tests hold for every move shorter than the positive roots of
    // their worst cases, turn0 - (|w| + turn1) |e| - turn2 |e|^2 and
    // (1 - k) - |q| |e| - shape2 |e|^2.
    const double t0 = hub.turn0.back(), t1 = std::sqrt(wx * wx + wy * wy + wz * wz) + hub.turn1.back();
    const double q = std::sqrt(hub.qx.back() * hub.qx.back() + hub.qy.back() * hub.qy.back() +
                               hub.qz.back() * hub.qz.back());
    const double turnRoot = t0 > 0.0 ? 2.0 * t0 / (t1 + std::sqrt(t1 * t1 + 4.0 * t0 * hub.turn2.back())) : 0.0;
    const double shapeRoot =
        2.0 * (1.0 - kShapeRatio) / (q + std::sqrt(q * q + 4.0 * (1.0 - kShapeRatio) * hub.shape2.back()));
    const double root = std::min(turnRoot, shapeRoot) * (1.0 - 1e-9);
    hub.clear = std::min(hub.clear, std::isfinite(root) ? root : 0.0);
  }
  hub.usable = true;
  // The cone's half angle over every face but the needles; a wide one
  // decides no needle.
  const double sl = std::sqrt(sx * sx + sy * sy + sz * sz);
  hub.cone = INFINITY;
  if (!(sl > 0.0)) return;
  hub.ux = sx / sl, hub.uy = sy / sl, hub.uz = sz / sl;
  hub.cone = 0.0;
  for (const CUnit& unit : hub.normals) hub.cone = std::max(hub.cone, hub.AngleTo(unit));
  if (!(hub.cone < 1.0)) hub.cone = INFINITY;
  hub.needlesInCone = true;
  for (const CUnit& unit : hub.needleNormals)
    hub.needlesInCone = hub.needlesInCone && hub.AngleTo(unit) <= hub.cone;
}

unsigned int CPairCosting::HubGrade(const C3DFaceList& faces, const C3DExtPoint* p, int hubPoint, int hubFaces,
                                    int other, const C3DTPoint<float>& position, bool compact) {
  if (!boundHubs || !m_shapesOpen) return 0;
  if (!m_hub) m_hub = std::make_unique<CHubFaces>();
  CHubFaces& hub = *m_hub;
  if (hub.point != hubPoint || hub.stamp != m_shapeStamp) {
    // Measured at the hub's second grading of the opening: most choices
    // that grade a hub once take that contraction.
    if (hub.asked != hubPoint || hub.askedStamp != m_shapeStamp) {
      hub.asked = hubPoint, hub.askedStamp = m_shapeStamp;
      return 0;
    }
    MeasureHub(hub, faces, p, hubPoint);
  }
  if (!hub.usable) return 0;
  int around = 0;
  const int* list = faces.GetFacesConnectedToPoint(other, around);
  // The walk's query would grow the helper's set: it must run, so that
  // the set's size, and with it the order of later answers, stays what it
  // would have been.
  if (unsigned(hubFaces + around) >= faceHelper.GetSet().GetHashTableSize() / 2) return 0;
  constexpr int kShared = 8;
  int shared[kShared];
  int sharedCount = 0;
  const double ex = double(position.x) - hub.px, ey = double(position.y) - hub.py, ez = double(position.z) - hub.pz;
  const double e2 = ex * ex + ey * ey + ez * ez, e = std::sqrt(e2);
  if (!std::isfinite(e2)) return 0;
  // A needle's turn against every face that may follow it (moved: its
  // corners after the move): 1 sound, 3 turned, 0 undecided. The turn
  // test takes the product of the two normals as they are when the moved
  // one is long enough, else the product of the unit normals of both, the
  // moved one (1, 0, 0) when it is all but 0; the cone's faces are long
  // enough for either.
  auto needleGrade = [&](const C3DTPoint<float>* const moved[3]) {
    C3DTVector<float> after = geometry_detail::CrossOf(geometry_detail::Measure(*moved[0], *moved[1], *moved[2]));
    const double la = double(after.x) * after.x + double(after.y) * after.y + double(after.z) * after.z;
    if (!std::isfinite(la)) return 0u;
    if (!(la > 1e-20)) after = ComputeTriangleNormal(*moved[0], *moved[1], *moved[2]);
    const double l = std::sqrt(double(after.x) * after.x + double(after.y) * after.y + double(after.z) * after.z);
    if (!(l > 0.0) || !std::isfinite(l)) return 0u;
    const double theta = hub.AngleTo(CUnit{after.x / l, after.y / l, after.z / l});
    if (theta + hub.cone < M_PI / 2 - kConeMargin) return unsigned(CONTRACTION_PRIORITY_NORMAL);
    if (theta - hub.cone > M_PI / 2 + kConeMargin) return unsigned(CONTRACTION_PRIORITY_REJECTED);
    return 0u;
  };
  // Whether a face (corners c) that may follow a needle lies in the cone.
  auto inCone = [&](const int* c) {
    CUnit unit;
    return StandInNormal(p[c[0]], p[c[1]], p[c[2]], unit) && hub.AngleTo(unit) <= hub.cone;
  };
  // The face after the move: its corners with the first that is one of
  // the pair at the new position.
  auto movedOf = [&](const int* c, const C3DTPoint<float>* current[3], const C3DTPoint<float>* moved[3]) {
    bool done = false;
    for (int k = 0; k < 3; ++k) {
      current[k] = moved[k] = &p[c[k]];
      if (!done && (c[k] == hubPoint || c[k] == other)) moved[k] = &position, done = true;
    }
  };
  // The walk stops at the first changed face that turns over or loses too
  // much compactness. When the faces measured and bounded show only one of
  // the two, the grade does not depend on which face comes first. A needle
  // never loses compactness; its turn is decided against the cone, sound
  // when every face that may follow it has a normal of the cone.
  bool faceTurned = false, needleTurned = false, poor = false, undecided = false, othersInCone = true;
  auto graded = [&](unsigned int grade) {
    faceTurned = faceTurned || grade == CONTRACTION_PRIORITY_REJECTED;
    poor = poor || grade == CONTRACTION_PRIORITY_POOR;
    return !(faceTurned && poor);
  };
  auto needleGraded = [&](const C3DTPoint<float>* const moved[3]) {
    const unsigned int grade = needleGrade(moved);
    undecided = undecided || grade == 0;
    needleTurned = needleTurned || grade == CONTRACTION_PRIORITY_REJECTED;
  };
  int needles = 0;
  bool needlesInCone = hub.needlesInCone;
  // The other point's faces: those of both points leave, the others are
  // measured.
  for (int i = 0; i < around; ++i) {
    int n = 0;
    const int* c = faces.GetIndexes(unsigned(list[i]), n);
    if (c == nullptr || n != 3) return 0;
    if (c[0] == hubPoint || c[1] == hubPoint || c[2] == hubPoint) {
      if (sharedCount == kShared) return 0;
      shared[sharedCount++] = list[i];
      continue;
    }
    const CKeptShape& shape = ShapeOf(list[i], c, p);
    const C3DTPoint<float>*current[3], *moved[3];
    movedOf(c, current, moved);
    if (shape.compactness < kNeedleCompactness) {
      ++needles;
      needlesInCone = needlesInCone && inCone(c);
      needleGraded(moved);
      continue;
    }
    othersInCone = othersInCone && inCone(c);
    if (!graded(GradeOwnFace(shape.cross, shape.compactness, current, moved, compact))) return 0;
  }
  auto isShared = [&](int f) { return std::find(shared, shared + sharedCount, f) != shared + sharedCount; };
  // A face of the hub the bounds do not clear is measured.
  auto measureHubFace = [&](int f) {
    if (isShared(f)) return true;
    int n = 0;
    const int* c = faces.GetIndexes(unsigned(f), n);
    const CKeptShape& shape = ShapeOf(f, c, p);
    const C3DTPoint<float>*current[3], *moved[3];
    movedOf(c, current, moved);
    return graded(GradeOwnFace(shape.cross, shape.compactness, current, moved, compact));
  };
  // Most moves clear every bounded face, most of them by their length
  // alone: the faces are looked at one by one only when some is not
  // cleared.
  const CHubBounds bounds{hub.turn0.data(), hub.turn1.data(), hub.turn2.data(), hub.wx.data(), hub.wy.data(),
                          hub.wz.data(),    hub.qx.data(),    hub.qy.data(),    hub.qz.data(), hub.shape2.data(),
                          hub.face.size()};
  if (!(e < hub.clear) && !ClearsAll(bounds, ex, ey, ez, e, e2, compact))
    for (size_t i = 0; i < bounds.count; ++i)
      if (!ClearsAll(bounds.From(i), ex, ey, ez, e, e2, compact) && !measureHubFace(hub.face[i])) return 0;
  for (const int f : hub.measuredFaces)
    if (!measureHubFace(f)) return 0;
  for (const int f : hub.needles) {
    if (isShared(f)) continue;
    ++needles;
    // A face turned already decides, whatever the needles do.
    if (faceTurned) continue;
    int n = 0;
    const int* c = faces.GetIndexes(unsigned(f), n);
    const C3DTPoint<float>*current[3], *moved[3];
    movedOf(c, current, moved);
    needleGraded(moved);
  }
  const bool needlesSound = needles == 0 || (othersInCone && (needles < 2 || needlesInCone));
  if (poor) {
    const bool needlesKeep = needles == 0 || (needlesSound && !undecided && !needleTurned);
    return !faceTurned && needlesKeep ? unsigned(CONTRACTION_PRIORITY_POOR) : 0u;
  }
  if (faceTurned || (needleTurned && needlesSound)) return CONTRACTION_PRIORITY_REJECTED;
  return 0;
}

unsigned int CPairCosting::GradeMovedHub(const CPairCostContext& context, const C3DFaceList& faces,
                                         const C3DExtPoint* p, int kept, int keptFaces, int removed, int removedFaces,
                                         const C3DTPoint<float>& position) {
  // The hub has more faces than the other point, so some face changes, and
  // the box's test comes first as in the walk.
  const bool keptHub = keptFaces >= kHubFaces && keptFaces > removedFaces;
  const bool removedHub = !keptHub && removedFaces >= kHubFaces && removedFaces > keptFaces;
  if (!keptHub && !removedHub) return 0;
  const C3DTPoint<float>& lo = context.qualityMin;
  const C3DTPoint<float>& hi = context.qualityMax;
  if (position.x < lo.x || position.y < lo.y || position.z < lo.z || position.x > hi.x || position.y > hi.y ||
      position.z > hi.z)
    return CONTRACTION_PRIORITY_REJECTED;
  const unsigned int grade = HubGrade(faces, p, keptHub ? kept : removed, keptHub ? keptFaces : removedFaces,
                                      keptHub ? removed : kept, position, (context.mode & OPTIMIZE_COMPACT_FACES) != 0);
  if (grade != 0) ++hubBoundsDecided;
  return grade;
}

CONTRACTION_PRIORITY CPairCosting::VerifyPairQuality(const CPairCostContext& context, const CExtPointList& points,
                                                     const C3DFaceList& faces, int keptPoint, int removed,
                                                     const C3DTPoint<float>& position) {
  int count = 0;
  const int* changed = nullptr;
  int keptFaces = 0;
  measured.complete = false;
  measured.flat.clear();
  int removedFaces = 0;
  faces.GetFacesConnectedToPoint(keptPoint, keptFaces);
  faces.GetFacesConnectedToPoint(removed, removedFaces);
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
    // A point of many faces that moves: graded from its bounds first.
    if ((keptFaces >= kHubFaces || removedFaces >= kHubFaces) && (context.mode & OPTIMIZE_PREVENT_FLIP) != 0)
        [[unlikely]] {
      const unsigned int grade = GradeMovedHub(context, faces, points.GetFirst(), keptPoint, keptFaces, removed,
                                               removedFaces, position);
      if (grade != 0) return CONTRACTION_PRIORITY(grade);
    }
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
