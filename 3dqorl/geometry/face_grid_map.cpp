#include "3dqorl/geometry/face_grid_map.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <vector>

#include "3dqorl/geometry/face_distance.h"
#include "3dqorl/geometry/face_list.h"
#include "3dqorl/geometry/face_list_3d.h"
#include "3dqorl/geometry/face_tree.h"
#include "3dqorl/geometry/geom_info.h"
#include "3dqorl/geometry/geometry_checksum.h"
#include "qorltools/runtime/xtime.h"
#include "qorltools/services/log_file.h"

XIMPLEMENT_CREATABLE_CLASS(CGridFaceCacheMethods, CElementMethods, 1)

CClosestFaceCounters g_closestFaceCounters;

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr unsigned int kNoFace = 0xFFFFFFFFu;
constexpr double kThickExtent = 0.005;
constexpr int kMaxDimension = 100;

// The corner hash of repeated faces (Thomas Wang's mix), which depends on
// the corner order: each step mixes the index plus the running
// hash and adds the result.
uint32_t CornerHash(const int* corners, int count) {
  uint32_t h = 0;
  for (int i = 0; i < count; ++i) h += WangHash32(uint32_t(corners[i]) + h);
  return h;
}

// A dimension from a real cell count: truncated, held to 1 .. 100.
int ClampDimension(double d) {
  if (!(d >= 1)) return 1;
  if (d >= kMaxDimension) return kMaxDimension;
  return int(d);
}

// The query's own record of the faces it has looked at: one bit per face
// and the list of set bits, cleared again when the query ends. One per
// thread, so that queries on one grid can run side by side.
struct CVisitedFaces {
  std::vector<uint64_t> bits;
  std::vector<uint32_t> marked;

  void Prepare(unsigned int faces) {
    const size_t words = (size_t(faces) + 63) / 64;
    if (bits.size() < words) bits.resize(words, 0);
    if (marked.capacity() < 100) marked.reserve(100);
  }
  // True when face was not marked yet (and marks it).
  bool Mark(uint32_t face) {
    uint64_t& w = bits[face >> 6];
    const uint64_t bit = uint64_t(1) << (face & 63);
    if (w & bit) return false;
    w |= bit;
    marked.push_back(face);
    return true;
  }
  void Clear() {
    for (uint32_t f : marked) bits[f >> 6] &= ~(uint64_t(1) << (f & 63));
    marked.clear();
  }
};
thread_local CVisitedFaces t_visited;

// Clears the thread's visited faces however the query ends.
struct CVisitedScope {
  CVisitedFaces& v;
  ~CVisitedScope() { v.Clear(); }
};

}  // namespace

void CCellRange::ClipTo(const CCellRange& other) {
  if (IsInverted() || other.IsInverted()) return;
  for (int a = 0; a < 3; ++a) {
    if (other.min[a] > min[a]) min[a] = other.min[a];
    if (other.max[a] < max[a]) max[a] = other.max[a];
  }
  if (IsInverted())
    for (int a = 0; a < 3; ++a) max[a] = min[a];
}

void FillGridFaceCache(CGridFaceCache& record, const C3DTPoint<float>& c0, const C3DTPoint<float>& c1,
                       const C3DTPoint<float>& c2) {
  const C3DTPoint<float>* corners[3] = {&c0, &c1, &c2};
  for (int i = 0; i < 3; ++i) {
    record.corner[i] = C3DTPoint<double>(corners[i]->x, corners[i]->y, corners[i]->z);
    record.corner[i].flags = corners[i]->flags;
  }
  C3DThreePointPlane plane;
  GetThreePointPlane(c0, c1, c2, plane, true);
  record.normal = plane.normal;
  record.offset = plane.offset;
  const float nx = std::fabs(plane.normal.x), ny = std::fabs(plane.normal.y), nz = std::fabs(plane.normal.z);
  double c;
  if (nx > ny && nx > nz) record.dominantAxis = 1, c = plane.normal.x;
  else if (ny > nz) record.dominantAxis = 2, c = plane.normal.y;
  else record.dominantAxis = 3, c = plane.normal.z;
  for (int i = 0; i < 3; ++i) {
    const C3DTPoint<double>& a = record.corner[i];
    const C3DTPoint<double>& b = record.corner[(i + 1) % 3];
    record.edge[i] = C3DTVector<double>((b.x - a.x) / c, (b.y - a.y) / c, (b.z - a.z) / c);
  }
}

C3DFaceGridMap::C3DFaceGridMap(const CGeomInfo* info, unsigned int flags, bool) : m_flags(flags) {
  C3DTBBox<float> box;
  box.Reset();
  CGeomInfo* bundle = const_cast<CGeomInfo*>(info);
  if (const C3DPointList* points = bundle ? bundle->GetSrc3DPointList(false) : nullptr)
    points->GetBoundingBox(box, 0, false, nullptr);
  const CFaceList* faces = bundle ? bundle->GetSrcFaceList(false) : nullptr;
  Size(box, faces ? faces->GetSize() : 0);
}

C3DFaceGridMap::C3DFaceGridMap(const C3DTBBox<float>& pointsBox, unsigned int faceCount, unsigned int flags)
    : m_flags(flags) {
  Size(pointsBox, faceCount);
}

void C3DFaceGridMap::Size(const C3DTBBox<float>& pointsBox, unsigned int faceCount) {
  m_faceCount = faceCount;
  const C3DTPoint<float>& lo = pointsBox.min;
  const C3DTPoint<float>& hi = pointsBox.max;
  const bool inverted = hi.x < lo.x || hi.y < lo.y || hi.z < lo.z;
  const double diagonal = inverted ? 0.0 : (hi - lo).Length();
  const float margin = float(diagonal * 0.02);

  m_box = pointsBox;
  m_box.min.Set(lo.x - margin, lo.y - margin, lo.z - margin);
  m_box.max.Set(hi.x + margin, hi.y + margin, hi.z + margin);
  origin = C3DTPoint<double>(m_box.min.x, m_box.min.y, m_box.min.z);
  origin.flags = m_box.min.flags;

  const bool boxInverted =
      m_box.max.x < m_box.min.x || m_box.max.y < m_box.min.y || m_box.max.z < m_box.min.z;
  double e[3] = {0, 0, 0};
  if (!boxInverted)
    for (int a = 0; a < 3; ++a) e[a] = double(m_box.max[a]) - double(m_box.min[a]);
  const double n = faceCount;
  const bool thick[3] = {e[0] > kThickExtent, e[1] > kThickExtent, e[2] > kThickExtent};

  // Cell counts in proportion to the extents, about n cells in all.
  double d[3] = {1, 1, 1};
  if (thick[0] && thick[1] && thick[2]) {
    const double u = std::cbrt(n / (e[0] * e[1] * e[2]));
    for (int a = 0; a < 3; ++a) d[a] = std::trunc(e[a] * u);
  } else {
    int t0 = -1, t1 = -1, count = 0;
    for (int a = 0; a < 3; ++a)
      if (thick[a]) (count++ == 0 ? t0 : t1) = a;
    if (count == 2) {
      d[t0] = std::trunc(std::sqrt(e[t0] * n / e[t1]));
      d[t1] = std::trunc(std::sqrt(e[t1] * n / e[t0]));
    } else if (count == 1) {
      d[t0] = std::trunc(n);
    }
  }
  int dims[3];
  for (int a = 0; a < 3; ++a) {
    double v = d[a];
    // Refinement works on the truncated count, as an int would.
    if (!(m_flags & FACEGRID_BOX_REGISTRATION)) v = std::trunc(std::fmin(v, 1e9) * 3.0);
    dims[a] = ClampDimension(v);
    cellSize[a] = (double(m_box.max[a]) - double(m_box.min[a])) / dims[a];
  }
  m_dimensions = C3DTPoint<int>(dims[0], dims[1], dims[2]);
}

C3DFaceGridMap::~C3DFaceGridMap() = default;

const C3DFaceTree* C3DFaceGridMap::GetSearchTree(const CGridFaceCache* records) {
  if (m_tree == nullptr && records != nullptr) m_tree = std::make_unique<C3DFaceTree>(records, m_faceCount);
  return m_tree.get();
}

int32_t C3DFaceGridMap::CellOf(double value, int axis) const {
  const double c = (value - origin[axis]) / cellSize[axis];
  if (!(c == c)) return 0;  // no cell size: everything in cell 0
  if (c >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (c <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return int32_t(c);
}

CCellRange C3DFaceGridMap::CellsOf(const double lo[3], const double hi[3]) const {
  CCellRange r;
  for (int a = 0; a < 3; ++a) r.min[a] = CellOf(lo[a], a), r.max[a] = CellOf(hi[a], a);
  return r;
}

template <class Crosses, class Add>
void C3DFaceGridMap::RegisterCrossedCells(const CGridFaceCache& rec, const CCellRange& range, Crosses crosses,
                                          Add add) const {
  // The cells of the face's box that its plane crosses and that lie near
  // the face itself. Along the normal's dominant axis the plane crosses
  // each column of cells (the other two axes fixed) only near where it
  // meets the column's four edges: the cells tested are those, with a
  // cell to spare on either side for rounding, rather than the whole
  // column. Every other cell of the column has its eight corners on one
  // side.
  const int a = rec.dominantAxis >= 1 && rec.dominantAxis <= 3 ? rec.dominantAxis - 1 : 2;
  const int b = (a + 1) % 3, c = (a + 2) % 3;
  const double n[3] = {rec.normal.x, rec.normal.y, rec.normal.z};
  const bool columns = n[a] != 0 && std::isfinite(n[a]) && cellSize[a] > 0 && std::isfinite(cellSize[a]);
  int32_t cell[3];
  const C3DTPoint<double>* corner = rec.corner;
  for (int32_t u = range.min[b]; u <= range.max[b]; ++u) {
    // The columns of this row that the triangle reaches, seen along the
    // dominant axis, with a column to spare on either side: a long face
    // crossing the box is not registered in every column its plane
    // crosses, only near the face itself.
    int64_t vFrom = range.min[c], vTo = range.max[c];
    if (columns && cellSize[b] > 0 && cellSize[c] > 0) {
      const double b0 = origin[b] + u * cellSize[b], b1 = origin[b] + (u + 1) * cellSize[b];
      double lo = kInfinity, hi = -kInfinity;
      for (int i = 0; i < 3; ++i) {
        const double pb = corner[i][b], pc = corner[i][c];
        if (b0 <= pb && pb <= b1) lo = pc < lo ? pc : lo, hi = pc > hi ? pc : hi;
        const double qb = corner[(i + 1) % 3][b], qc = corner[(i + 1) % 3][c];
        for (const double edge : {b0, b1})
          if ((pb - edge) * (qb - edge) < 0) {
            const double at = pc + (edge - pb) / (qb - pb) * (qc - pc);
            lo = at < lo ? at : lo, hi = at > hi ? at : hi;
          }
      }
      if (!(lo <= hi)) continue;  // the face does not reach this row
      const double first = std::floor((lo - origin[c]) / cellSize[c]) - 1;
      const double last = std::floor((hi - origin[c]) / cellSize[c]) + 1;
      if (first > double(vTo) || last < double(vFrom)) continue;
      if (first > double(vFrom)) vFrom = int64_t(first);
      if (last < double(vTo)) vTo = int64_t(last);
    }
    for (int64_t vv = vFrom; vv <= vTo; ++vv) {
      const int32_t v = int32_t(vv);
      int64_t from = range.min[a], to = range.max[a];
      if (columns) {
        double lo = kInfinity, hi = -kInfinity;
        for (int k = 0; k < 4; ++k) {
          const double qb = origin[b] + (u + (k & 1)) * cellSize[b];
          const double qc = origin[c] + (v + (k >> 1)) * cellSize[c];
          const double t = -(n[b] * qb + n[c] * qc + double(rec.offset)) / n[a];
          lo = t < lo ? t : lo, hi = t > hi ? t : hi;
        }
        const double first = std::floor((lo - origin[a]) / cellSize[a]) - 1;
        const double last = std::floor((hi - origin[a]) / cellSize[a]) + 1;
        if (first > double(to) || last < double(from)) continue;
        if (first > double(from)) from = int64_t(first);
        if (last < double(to)) to = int64_t(last);
      }
      for (int64_t w = from; w <= to; ++w) {
        cell[a] = int32_t(w), cell[b] = u, cell[c] = v;
        if (crosses(cell[0], cell[1], cell[2])) add(cell);
      }
    }
  }
}

unsigned int C3DFaceGridMap::Build(const CFaceList& faces, const C3DPointList& points, CGridFaceCache* records) {
  const unsigned int faceCount = faces.GetSize();
  const int pointCount = points.GetSize();
  m_faceCount = faceCount;
  const bool skipRepeated = (m_flags & FACEGRID_SKIP_REPEATED) != 0;
  const bool boxOnly = (m_flags & FACEGRID_BOX_REGISTRATION) != 0;
  const bool noCells = (m_flags & FACEGRID_TREE) != 0;

  std::unordered_map<uint32_t, uint32_t> firstByHash;
  if (skipRepeated) firstByHash.reserve(23);
  CGridCellCollector pairs;
  pairs.Reserve(size_t(m_dimensions.x) * m_dimensions.y * m_dimensions.z / 10 + 1);

  unsigned int registered = 0;
  for (unsigned int f = 0; f < faceCount; ++f) {
    if (faces.GetFaceFlags(f) & FACE_INVALID) continue;
    int count = 0;
    const int* corners = faces.GetIndexes(f, count);
    if (count < 3) continue;  // no plane to register
    bool inRange = true;
    for (int k = 0; k < count; ++k) inRange = inRange && corners[k] >= 0 && corners[k] < pointCount;
    if (!inRange) continue;  // a malformed face is never read through

    const C3DTPoint<float>& c0 = *points[corners[0]];
    FillGridFaceCache(records[f], c0, *points[corners[1]], *points[corners[2]]);
    if (noCells) continue;  // the tree is built from the records alone

    double lo[3] = {c0.x, c0.y, c0.z}, hi[3] = {c0.x, c0.y, c0.z};
    for (int k = 1; k < count; ++k) {
      const C3DTPoint<float>& p = *points[corners[k]];
      for (int a = 0; a < 3; ++a) {
        lo[a] = std::fmin(lo[a], double(p[a]));
        hi[a] = std::fmax(hi[a], double(p[a]));
      }
    }

    if (skipRepeated) {
      const uint32_t h = CornerHash(corners, count);
      auto [it, fresh] = firstByHash.try_emplace(h, f);
      if (!fresh) {
        int otherCount = 0;
        const int* other = faces.GetIndexes(it->second, otherCount);
        bool same = otherCount == count;
        for (int k = 0; same && k < count; ++k) same = other[k] == corners[k];
        if (same) continue;
      }
    }

    const CCellRange range = CellsOf(lo, hi);
    const CGridFaceCache& rec = records[f];
    // Only cells whose corners are not all on one side of the plane receive
    // the face.
    auto crosses = [&](int32_t x, int32_t y, int32_t z) {
      double ref = 0;
      for (int k = 0; k < 8; ++k) {
        const double qx = origin.x + (x + (k & 1)) * cellSize[0];
        const double qy = origin.y + (y + ((k >> 1) & 1)) * cellSize[1];
        const double qz = origin.z + (z + ((k >> 2) & 1)) * cellSize[2];
        const double v = double(rec.normal.x) * qx + double(rec.normal.y) * qy + double(rec.normal.z) * qz +
                         double(rec.offset);
        if (k == 0) ref = v;
        else if (v * ref <= 0) return true;
      }
      return false;
    };
    auto add = [&](const int32_t cell[3]) {
      pairs.Add(cell, f);
      ++registered;
    };
    if (boxOnly) {
      for (int32_t x = range.min[0]; x <= range.max[0]; ++x)
        for (int32_t y = range.min[1]; y <= range.max[1]; ++y)
          for (int32_t z = range.min[2]; z <= range.max[2]; ++z) {
            const int32_t cell[3] = {x, y, z};
            add(cell);
          }
    } else {
      RegisterCrossedCells(rec, range, crosses, add);
    }
  }
  Fill(pairs);
  if (noCells) m_tree = std::make_unique<C3DFaceTree>(records, faceCount);
  return registered;
}

double C3DFaceGridMap::GetCachedFaceDistance(const CGridFaceCache& rec, const double p[3], double planeDistance,
                                             unsigned int& segments) {
  const C3DTVector<float>& n = rec.normal;
  const float l = n.x * float(p[0]) + n.y * float(p[1]) + n.z * float(p[2]) + rec.offset;
  const double q[3] = {p[0] - double(l) * n.x, p[1] - double(l) * n.y, p[2] - double(l) * n.z};

  // Edge values in the plane of the two other axes: positive on the inner
  // side of each edge.
  double s[3];
  for (int i = 0; i < 3; ++i) {
    const C3DTPoint<double>& a = rec.corner[i];
    const C3DTVector<double>& e = rec.edge[i];
    switch (rec.dominantAxis) {
      case 1: s[i] = (q[2] - a.z) * e.y - (q[1] - a.y) * e.z; break;
      case 2: s[i] = (q[0] - a.x) * e.z - (q[2] - a.z) * e.x; break;
      default: s[i] = (q[1] - a.y) * e.x - (q[0] - a.x) * e.y; break;
    }
  }
  auto segment = [&](int edge) {
    ++segments;
    const C3DTPoint<double>& a = rec.corner[edge];
    const C3DTPoint<double>& b = rec.corner[(edge + 1) % 3];
    const double aa[3] = {a.x, a.y, a.z}, bb[3] = {b.x, b.y, b.z};
    return GetPointSegmentDistance(p, aa, bb);
  };
  // Edge 0 runs from corner 0 to 1, edge 1 from 1 to 2, edge 2 from 2 to 0.
  for (int edge : {1, 2, 0})
    if (s[edge] <= 0) return segment(edge);

  // Inside, but so close to an edge that the plane distance is not to be
  // trusted: the nearest edge decides.
  int smallest = 1;
  if (s[2] < s[smallest]) smallest = 2;
  if (s[0] < s[smallest]) smallest = 0;
  const C3DTVector<double> e01(rec.corner[1].x - rec.corner[0].x, rec.corner[1].y - rec.corner[0].y,
                               rec.corner[1].z - rec.corner[0].z);
  const C3DTVector<double> e02(rec.corner[2].x - rec.corner[0].x, rec.corner[2].y - rec.corner[0].y,
                               rec.corner[2].z - rec.corner[0].z);
  const C3DTVector<double> cross(e01.y * e02.z - e01.z * e02.y, e01.z * e02.x - e01.x * e02.z,
                                 e01.x * e02.y - e01.y * e02.x);
  if (s[smallest] < cross.Length() * 0.5 * 1e-6) return segment(smallest);
  return planeDistance;
}

unsigned int C3DFaceGridMap::FindClosestFace(const CGridFaceCache* records, const C3DTPoint<double>& point,
                                             double& distance, double maxDistance) const {
  distance = kInfinity;
  const float P[3] = {float(point.x), float(point.y), float(point.z)};
  const double Pd[3] = {P[0], P[1], P[2]};
  const double boxLo[3] = {m_box.min.x, m_box.min.y, m_box.min.z};
  const double boxHi[3] = {m_box.max.x, m_box.max.y, m_box.max.z};
  const CCellRange grid = CellsOf(boxLo, boxHi);
  // Inside needs a box that is neither inverted nor a single point.
  const bool boxInverted = boxHi[0] < boxLo[0] || boxHi[1] < boxLo[1] || boxHi[2] < boxLo[2];
  const bool boxPoint = boxHi[0] == boxLo[0] && boxHi[1] == boxLo[1] && boxHi[2] == boxLo[2];
  bool inside = !boxInverted && !boxPoint;
  for (int a = 0; a < 3 && inside; ++a) inside = boxLo[a] < P[a] && P[a] < boxHi[a];

  // Start range: the point's own cell, or the cells within its distance to
  // the box.
  CCellRange R;
  if (inside) {
    for (int a = 0; a < 3; ++a) R.min[a] = R.max[a] = CellOf(P[a], a);
  } else {
    float r2 = 0;
    for (int a = 0; a < 3; ++a) {
      const float c = std::fmin(std::fmax(P[a], m_box.min[a]), m_box.max[a]);
      r2 += (P[a] - c) * (P[a] - c);
    }
    const float r = std::sqrt(r2);
    const double lo[3] = {double(P[0] - r), double(P[1] - r), double(P[2] - r)};
    const double hi[3] = {double(P[0] + r), double(P[1] + r), double(P[2] + r)};
    R = CellsOf(lo, hi);
  }
  R.ClipTo(grid);

  // Limit range: the cells that can hold a face nearer than the best
  // distance so far.
  auto cellsWithin = [&](float reach) {
    const double lo[3] = {double(P[0] - reach), double(P[1] - reach), double(P[2] - reach)};
    const double hi[3] = {double(P[0] + reach), double(P[1] + reach), double(P[2] + reach)};
    CCellRange l = CellsOf(lo, hi);
    l.ClipTo(grid);
    return l;
  };
  CCellRange L = std::isinf(maxDistance) && maxDistance > 0 ? grid : cellsWithin(float(maxDistance + 0.005));
  if (!inside) {
    CCellRange X = L;
    if (!R.IsInverted() && !L.IsInverted())
      for (int a = 0; a < 3; ++a) X.min[a] = std::max(R.min[a], L.min[a]), X.max[a] = std::min(R.max[a], L.max[a]);
    // Nothing within reach. A single cell is still searched.
    if (X.IsInverted()) return kNoFace;
  }

  CVisitedFaces& visited = t_visited;
  visited.Prepare(m_faceCount);
  CVisitedScope clearOnExit{visited};
  unsigned int inspected = 0, exact = 0, segments = 0;

  CCellRange previous{{0, 0, 0}, {0, 0, 0}};
  double best = kInfinity;
  unsigned int bestFace = kNoFace;
  bool improved = false;
  for (;;) {
    const bool skipPrevious = !previous.IsEmpty();
    for (int32_t x = R.min[0]; x <= R.max[0]; ++x)
      for (int32_t y = R.min[1]; y <= R.max[1]; ++y)
        for (int32_t z = R.min[2]; z <= R.max[2]; ++z) {
          // The cells of the previous round were read in full.
          if (skipPrevious && previous.min[0] <= x && x <= previous.max[0] && previous.min[1] <= y &&
              y <= previous.max[1] && previous.min[2] <= z && z <= previous.max[2]) {
            z = previous.max[2];
            continue;
          }
          int count = 0;
          const unsigned int* cellFaces = GetPointsInCell(x, y, z, count);
          for (int k = 0; k < count; ++k) {
            const unsigned int f = cellFaces[k];
            if (f >= m_faceCount || !visited.Mark(f)) continue;
            ++inspected;
            const CGridFaceCache& rec = records[f];
            const float plane =
                std::fabs(rec.normal.x * P[0] + rec.normal.y * P[1] + rec.normal.z * P[2] + rec.offset);
            if (!(plane < best)) continue;  // cannot beat the best
            ++exact;
            const double d = GetCachedFaceDistance(rec, Pd, plane, segments);
            if (d < best) {
              best = d;
              bestFace = f;
              improved = true;
            }
          }
        }
    // The limit follows the best distance; nothing reads it inside a round,
    // so it is recomputed once after the round rather than per improvement.
    if (improved) L = cellsWithin(float(best));
    improved = false;
    if (best == 0 || L.IsInverted() || R.IsInverted()) break;
    CCellRange covered = R;
    covered.ClipTo(L);
    if (covered == L) break;  // everything that can hold a better face was read
    previous = R;
    for (int a = 0; a < 3; ++a) --R.min[a], ++R.max[a];
    R.ClipTo(L);
    if (R == previous) break;
  }

  g_closestFaceCounters.inspected.fetch_add(inspected, std::memory_order_relaxed);
  g_closestFaceCounters.distances.fetch_add(exact, std::memory_order_relaxed);
  g_closestFaceCounters.segments.fetch_add(segments, std::memory_order_relaxed);
  distance = best;
  return best < maxDistance ? bestFace : kNoFace;
}

// ---- the list's grid operations

namespace {

// The cache records of a list: the elements of its 'FGCH' chunk, or null.
const CGridFaceCache* CacheRecords(const CFaceList& list) {
  const CElementArray* chunk = list.GetDataChunks().GetData(kFaceGridCacheChunk);
  if (chunk == nullptr || chunk->GetSize() < int(list.GetSize()) || list.GetSize() == 0) return nullptr;
  return static_cast<const CGridFaceCache*>(chunk->ElementAt(0));
}

}  // namespace

C3DFaceGridMap* C3DFaceList::GetFaceGridMap(CGeomInfo* info, unsigned int flags) {
  if (m_gridMap && m_gridMap->GetFlags() == flags) {
    m_gridMap->AddRef();
    return m_gridMap;
  }
  // A map built with other flags stays alive for its holders, who give it
  // back with DeleteFaceGridMap(map); the list only forgets it. Its records
  // do not depend on the flags, so the rebuilt ones serve it as well.
  m_gridMap = nullptr;

  const C3DPointList* points = info ? info->GetSrc3DPointList(false) : nullptr;
  if (GetSize() == 0 || points == nullptr || !IsTriangular(_FACE_PROPERTIES(0), true)) return nullptr;

  const long long start = timeGetTick();
  AddDataChunk(kFaceGridCacheChunk, new CGridFaceCacheMethods);
  CElementArray* chunk = const_cast<CElementArray*>(m_chunks.GetData(kFaceGridCacheChunk));
  if (chunk == nullptr || chunk->GetSize() < int(GetSize())) return nullptr;
  auto* records = static_cast<CGridFaceCache*>(chunk->ElementAt(0));

  C3DFaceGridMap* map = new C3DFaceGridMap(info, flags, false);
  m_gridMap = map;
  const unsigned int pairs = map->Build(*this, *points, records);
  if (IsLogFileEnabled())
    WriteToLogFile("C3DFaceList::GetFaceGridMap total cells %d computed in %.4f seconds\n", int(pairs),
                   double(float(timeGetTick() - start) / 1000.0f));
  return map;
}

C3DFaceGridMap* C3DFaceList::GetFaceGridMap(bool addRef) {
  if (m_gridMap && addRef) m_gridMap->AddRef();
  return m_gridMap;
}

unsigned int C3DFaceList::GetFaceGridMapFlags() const { return m_gridMap ? m_gridMap->GetFlags() : 0u; }

void C3DFaceList::DeleteFaceGridMap() {
  if (m_gridMap && !DeleteMe(m_gridMap)) return;  // others still hold it
  m_gridMap = nullptr;
  m_chunks.RemoveDataChunk(kFaceGridCacheChunk);
}

void C3DFaceList::DeleteFaceGridMap(C3DFaceGridMap* grid) {
  if (grid == nullptr || grid == m_gridMap) {
    DeleteFaceGridMap();
    return;
  }
  DeleteMe(grid);  // a map this list no longer points to
}

const C3DFaceTree* C3DFaceList::PrepareFaceTree(C3DFaceGridMap* grid) {
  const CGridFaceCache* records = CacheRecords(*this);
  if (grid == nullptr || records == nullptr || grid->GetFaceCount() > GetSize()) return nullptr;
  return grid->GetSearchTree(records);
}

unsigned int C3DFaceList::GetClosestFaceInTree(CGeomInfo* info, C3DFaceGridMap* grid, const C3DTPoint<double>& point,
                                               double& distance, double maxDistance, unsigned int hint) {
  distance = std::numeric_limits<double>::infinity();
  if (info == nullptr || info->GetSrcPointList(false) == nullptr || grid == nullptr) return kNoFace;
  const CGridFaceCache* records = CacheRecords(*this);
  const C3DFaceTree* tree = grid->GetSearchTree();
  if (records == nullptr || tree == nullptr || grid->GetFaceCount() > GetSize()) return kNoFace;
  return tree->FindClosestFace(records, point, distance, maxDistance, hint < GetSize() ? hint : kNoFace);
}

unsigned int C3DFaceList::GetClosestFace(CGeomInfo* info, C3DFaceGridMap* grid, const C3DTPoint<double>& point,
                                         double& distance, double maxDistance) {
  distance = std::numeric_limits<double>::infinity();
  if (info == nullptr || info->GetSrcPointList(false) == nullptr || grid == nullptr) return kNoFace;
  const CGridFaceCache* records = CacheRecords(*this);
  if (records == nullptr || grid->GetFaceCount() > GetSize()) return kNoFace;
  if (grid->GetFlags() & FACEGRID_TREE) {
    const C3DFaceTree* tree = grid->GetSearchTree();
    return tree ? tree->FindClosestFace(records, point, distance, maxDistance) : kNoFace;
  }
  return grid->FindClosestFace(records, point, distance, maxDistance);
}
