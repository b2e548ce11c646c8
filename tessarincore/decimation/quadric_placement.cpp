#include "tessarincore/decimation/quadric_placement.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "3dqorl/geometry/face_list.h"
#include "3dqorl/geometry/face_graph.h"
#include "3dqorl/geometry/point_list_3d.h"
#include "qorltools/runtime/large_block.h"
#include "qorltools/services/worker_count.h"

bool CQuadricPlacement::InverseExist(const CSymMatrix& m, C3DTPoint<float>& out) {
  const double* q = m.q;
  const double q00 = q[CSymMatrix::Q00], q01 = q[CSymMatrix::Q01], q02 = q[CSymMatrix::Q02];
  const double q11 = q[CSymMatrix::Q11], q12 = q[CSymMatrix::Q12], q22 = q[CSymMatrix::Q22];
  const double q03 = q[CSymMatrix::Q03], q13 = q[CSymMatrix::Q13], q23 = q[CSymMatrix::Q23];

  // The six products of det A, summed by sign so that the determinant can
  // be judged against their magnitude.
  const double products[6] = {q00 * q11 * q22,  q01 * q12 * q02,  q02 * q01 * q12,
                              -q02 * q11 * q02, -q01 * q01 * q22, -q00 * q12 * q12};
  double pos = 0.0, neg = 0.0;
  for (double p : products) {
    if (p >= 0.0)
      pos += p;
    else
      neg += p;
  }
  const double det = pos + neg;
  if (det == 0.0 || !(std::fabs(det / (pos - neg)) >= kInverseRelativeDeterminant)) return false;

  double* i = m_inverse;
  i[0] = (q22 * q11 - q12 * q12) / det;
  i[1] = -(q22 * q01 - q12 * q02) / det;
  i[2] = (q01 * q12 - q11 * q02) / det;
  i[3] = (q22 * q00 - q02 * q02) / det;
  i[4] = -(q12 * q00 - q01 * q02) / det;
  i[5] = (q00 * q11 - q01 * q01) / det;

  out.x = static_cast<float>(-(i[0] * q03 + i[1] * q13 + i[2] * q23));
  out.y = static_cast<float>(-(i[1] * q03 + i[3] * q13 + i[4] * q23));
  out.z = static_cast<float>(-(i[2] * q03 + i[4] * q13 + i[5] * q23));
  return true;
}

bool CQuadricPlacement::FindBestPosOnLine(const CSymMatrix& q, const C3DExtPoint& f, const C3DExtPoint& s,
                                          CInitialCost* record) {
  C3DTVector<double>& d = m_line[0];
  C3DTVector<double>& qd = m_line[1];
  C3DTVector<double>& qs = m_line[2];
  C3DTVector<double>& sp = m_line[3];
  d.Set(double(f.x) - double(s.x), double(f.y) - double(s.y), double(f.z) - double(s.z));
  q.Mult(qd, d);
  const double curvature = 2.0 * (d * qd);
  if (!(curvature >= kLineCurvatureLimit)) return false;

  sp.Set(s.x, s.y, s.z);
  q.Mult(qs, sp);
  const C3DTVector<double> b(q.q[CSymMatrix::Q03], q.q[CSymMatrix::Q13], q.q[CSymMatrix::Q23]);
  double t = -((d * qs) + 2.0 * (d * b) + (qd * sp)) / curvature;
  uint8_t kind = kCostFlagsEdge;
  if (t <= 0.0) {
    t = 0.0, kind = kCostFlagsSecond;
  } else if (t >= 1.0) {
    t = 1.0, kind = kCostFlagsFirst;
  }
  if (record != nullptr) {
    record->flags = kind;
    record->SetT(t);
  }
  return true;
}

double CPartScale::At(int point) {
  if (!m_scale.empty()) return m_scale[size_t(point)];
  const CFaceList& faces = m_faces;
  const C3DPointList& p = m_points;
  const int pointCount = p.GetSize();
  if (point < 0 || point >= pointCount) return 1.0;
  std::vector<int> root(static_cast<size_t>(pointCount));
  for (int i = 0; i < pointCount; ++i) root[size_t(i)] = i;
  auto find = [&root](int i) {
    while (root[size_t(i)] != i) i = root[size_t(i)] = root[size_t(root[size_t(i)])];
    return i;
  };
  for (unsigned int f = 0; f < faces.GetSize(); ++f) {
    int n = 0;
    const int* c = faces.GetIndexes(f, n);
    for (int k = 1; c != nullptr && k < n; ++k) {
      if (c[0] < 0 || c[k] < 0 || c[0] >= pointCount || c[k] >= pointCount) continue;
      const int a = find(c[0]), b = find(c[k]);
      if (a != b) root[size_t(std::max(a, b))] = std::min(a, b);
    }
  }
  std::vector<C3DTPoint<float>> lo(static_cast<size_t>(pointCount)), hi(static_cast<size_t>(pointCount));
  for (int i = 0; i < pointCount; ++i) lo[size_t(i)] = hi[size_t(i)] = *p[i];
  for (int i = 0; i < pointCount; ++i) {
    const size_t r = size_t(find(i));
    const C3DTPoint<float>& q = *p[i];
    lo[r].x = std::min(lo[r].x, q.x), lo[r].y = std::min(lo[r].y, q.y), lo[r].z = std::min(lo[r].z, q.z);
    hi[r].x = std::max(hi[r].x, q.x), hi[r].y = std::max(hi[r].y, q.y), hi[r].z = std::max(hi[r].z, q.z);
  }
  m_scale.assign(static_cast<size_t>(pointCount), 0.0);
  for (int i = 0; i < pointCount; ++i) {
    const size_t r = size_t(find(i));
    const double dx = double(hi[r].x) - lo[r].x, dy = double(hi[r].y) - lo[r].y, dz = double(hi[r].z) - lo[r].z;
    m_scale[size_t(i)] = std::min(1.0, dx * dx + dy * dy + dz * dz);
  }
  return m_scale[size_t(point)];
}

namespace {

// Faces per block of the parallel passes, and the fewest for a team.
constexpr int kFaceBlock = 8192;
constexpr int kParallelFaces = 4 * kFaceBlock;

// What a face of the list gives the quadrics.
enum class FacePlane {
  kNone,     // fewer than three corners: nothing, and no mark
  kOutside,  // a corner that is not a point of the list: marked
  kShort,    // a normal shorter than kDegenerateNormalLength: marked
             // unless its part is small enough (CPartScale)
  kPlane,    // the plane form of its first three corners
};

// The normal of a face's first three corners, not normalised, with its
// length.
struct FaceNormal {
  const C3DExtPoint* first;
  double x, y, z, length;
};

FaceNormal NormalOf(const C3DExtPoint* p, const int* corners) {
  const C3DExtPoint& a = p[corners[0]];
  const C3DTVector<double> n = CornerNormal(a, p[corners[1]], p[corners[2]]);
  return FaceNormal{&a, n.x, n.y, n.z, std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z)};
}

// The unit plane through the face's first corner, as (a, b, c, d).
void UnitCoefficients(const FaceNormal& n, double e[4]) {
  e[0] = n.x / n.length, e[1] = n.y / n.length, e[2] = n.z / n.length;
  const C3DExtPoint& a = *n.first;
  e[3] = -(e[0] * a.x + e[1] * a.y + e[2] * a.z);
}
// The plane form of the unit plane through the face's first corner.
void UnitPlane(const FaceNormal& n, double plane[]) {
  double e[4];
  UnitCoefficients(n, e);
  CSymMatrix::PlaneForm(e[0], e[1], e[2], e[3], plane);
}

// The plane form of face f into plane when it has one; for kShort the
// normal's length in length.
FacePlane PlaneOf(const C3DExtPoint* p, int pointCount, const int* corners, int count, double plane[],
                  double& length) {
  if (corners == nullptr || count < 3) return FacePlane::kNone;
  for (int k = 0; k < count; ++k)
    if (corners[k] < 0 || corners[k] >= pointCount) return FacePlane::kOutside;
  const FaceNormal n = NormalOf(p, corners);
  length = n.length;
  if (!(length >= kDegenerateNormalLength)) return FacePlane::kShort;
  UnitPlane(n, plane);
  return FacePlane::kPlane;
}

// A short normal that its part's scale still accepts: the plane form is
// made as for a long one.
void ShortPlane(const C3DExtPoint* p, const int* corners, double plane[]) { UnitPlane(NormalOf(p, corners), plane); }

void AddPlane(double* q, const double plane[]) {
  for (int v = 0; v < CSymMatrix::kValues; ++v) q[v] += plane[v];
}

// The faces in index order, each plane added to its corners in turn.
bool QuadricsByFace(CExtPointList& points, CFaceList& faces) {
  const int pointCount = points.GetSize();
  C3DExtPoint* p = points.GetFirst();
  bool degenerate = false;
  CPartScale scale(faces, points);
  const unsigned int faceCount = faces.GetSize();
  // The plane form in a local array, which the compiler knows no quadric
  // shares.
  double plane[CSymMatrix::kValues];
  for (unsigned int f = 0; f < faceCount; ++f) {
    int count = 0;
    const int* corners = faces.GetIndexes(f, count);
    double length = 0.0;
    FacePlane kind = PlaneOf(p, pointCount, corners, count, plane, length);
    if (kind == FacePlane::kNone) continue;
    if (kind == FacePlane::kShort && length >= kDegenerateNormalLength * scale.At(corners[0])) {
      ShortPlane(p, corners, plane);
      kind = FacePlane::kPlane;
    }
    if (kind != FacePlane::kPlane) {
      faces.SetFaceFlag(f, FACE_INVALID, true);
      degenerate = true;
      continue;
    }
    for (int k = 0; k < count; ++k) AddPlane(p[corners[k]].quadric.q, plane);
  }
  return degenerate;
}

// The same sums point by point on the team, from the graph: a point's
// faces come in index order, so its quadric adds the same planes in the
// same order. False, nothing done, when the graph cannot stand for the
// faces (a face it leaves out for its skip flags, or a record out of
// order).
bool QuadricsByPoint(CExtPointList& points, CFaceList& faces, const CPointToFaceGraph& graph, bool& degenerate) {
  const int pointCount = points.GetSize();
  if (graph.GetSize() != unsigned(pointCount)) return false;
  C3DExtPoint* p = points.GetFirst();
  const int faceCount = int(faces.GetSize());
  // Which faces are left out (marked) or have a short normal, block by
  // block; the short ones are judged afterwards on this thread (the part
  // scale is computed once, at its first question).
  const int blocks = faceCount / kFaceBlock + 1;
  std::vector<std::vector<int>> outside(static_cast<size_t>(blocks)), shorter(static_cast<size_t>(blocks));
  // The pass also keeps each face's unit plane (a, b, c, d), so that the
  // sums below make it once rather than once for each corner; adds tells
  // which faces give one.
  std::vector<uint8_t> adds(static_cast<size_t>(faceCount));
  const std::unique_ptr<double, void (*)(void*)> planes(
      static_cast<double*>(xAllocateBlock(4 * sizeof(double) * (size_t(faceCount) + 1))), xFreeBlock);
  double* unit = planes.get();
  std::atomic<bool> skipped{false};
  OMPForBlocks(faceCount, kFaceBlock, kParallelFaces, [&](int from, int to) {
    std::vector<int>& out = outside[size_t(from / kFaceBlock)];
    std::vector<int>& low = shorter[size_t(from / kFaceBlock)];
    for (int f = from; f < to; ++f) {
      if ((faces.GetFaceFlags(unsigned(f)) & kFaceSkipMask) != 0) skipped.store(true, std::memory_order_relaxed);
      int count = 0;
      const int* corners = faces.GetIndexes(unsigned(f), count);
      adds[size_t(f)] = 0;
      if (corners == nullptr || count < 3) continue;
      bool inside = true;
      for (int k = 0; k < count && inside; ++k) inside = corners[k] >= 0 && corners[k] < pointCount;
      if (!inside) {
        out.push_back(f);
        continue;
      }
      const FaceNormal n = NormalOf(p, corners);
      if (!(n.length >= kDegenerateNormalLength)) low.push_back(f);
      UnitCoefficients(n, &unit[4 * size_t(f)]);
      adds[size_t(f)] = 1;
    }
  });
  if (skipped.load()) return false;
  // Every face's record lists its faces once each, in index order.
  std::atomic<bool> unordered{false};
  OMPForBlocks(pointCount, kFaceBlock, kParallelFaces, [&](int from, int to) {
    for (int i = from; i < to && !unordered.load(std::memory_order_relaxed); ++i) {
      unsigned int n = 0;
      const int* list = graph.GetFaces(i, n);
      for (unsigned int k = 1; k < n; ++k)
        if (list[k] <= list[k - 1]) unordered.store(true, std::memory_order_relaxed);
    }
  });
  if (unordered.load()) return false;

  CPartScale scale(faces, points);
  degenerate = false;
  for (int b = 0; b < blocks; ++b) {
    for (int f : shorter[size_t(b)]) {
      int count = 0;
      const int* corners = faces.GetIndexes(unsigned(f), count);
      double plane[CSymMatrix::kValues], length = 0.0;
      PlaneOf(p, pointCount, corners, count, plane, length);
      if (!(length >= kDegenerateNormalLength * scale.At(corners[0]))) adds[size_t(f)] = 0;
    }
  }
  for (int b = 0; b < blocks; ++b)
    for (const std::vector<int>* list : {&outside[size_t(b)], &shorter[size_t(b)]})
      for (int f : *list)
        if (adds[size_t(f)] == 0) {
          faces.SetFaceFlag(unsigned(f), FACE_INVALID, true);
          degenerate = true;
        }

  OMPForBlocks(pointCount, kFaceBlock, kParallelFaces, [&](int from, int to) {
    double plane[CSymMatrix::kValues];
    for (int i = from; i < to; ++i) {
      p[i].quadric.Init();
      double* q = p[i].quadric.q;
      unsigned int n = 0;
      const int* list = graph.GetFaces(i, n);
      for (unsigned int k = 0; k < n; ++k) {
        const int f = list[k];
        if (adds[size_t(f)] == 0) continue;
        int count = 0;
        const int* corners = faces.GetIndexes(unsigned(f), count);
        const double* e = &unit[4 * size_t(f)];
        CSymMatrix::PlaneForm(e[0], e[1], e[2], e[3], plane);
        // A point listed twice by a face takes its plane twice.
        for (int c = 0; c < count; ++c)
          if (corners[c] == i) AddPlane(q, plane);
      }
    }
  });
  return true;
}

}  // namespace

bool ComputePointsQuadric(CExtPointList& points, CFaceList& faces, const CPointToFaceGraph* graph) {
  const int pointCount = points.GetSize();
  C3DExtPoint* p = points.GetFirst();
  bool degenerate = false;
  // On the team each point clears its own quadric before its sum.
  if (graph != nullptr && OMPSplitsBlocks(pointCount, kFaceBlock, kParallelFaces) &&
      QuadricsByPoint(points, faces, *graph, degenerate))
    return degenerate;
  for (int i = 0; i < pointCount; ++i) p[i].quadric.Init();
  return QuadricsByFace(points, faces);
}
