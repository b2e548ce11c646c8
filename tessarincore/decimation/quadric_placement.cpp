#include "tessarincore/decimation/quadric_placement.h"

#include <algorithm>
#include <cmath>

#include "3dqorl/geometry/face_list.h"
#include "3dqorl/geometry/point_list_3d.h"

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

bool ComputePointsQuadric(CExtPointList& points, CFaceList& faces) {
  const int pointCount = points.GetSize();
  C3DExtPoint* p = points.GetFirst();
  for (int i = 0; i < pointCount; ++i) p[i].quadric.Init();

  bool degenerate = false;
  CPartScale scale(faces, points);
  const unsigned int faceCount = faces.GetSize();
  // The plane form in a local array, which the compiler knows no quadric
  // shares.
  double plane[CSymMatrix::kValues];
  for (unsigned int f = 0; f < faceCount; ++f) {
    int count = 0;
    const int* corners = faces.GetIndexes(f, count);
    if (corners == nullptr || count < 3) continue;
    bool inside = true;
    for (int k = 0; k < count && inside; ++k) inside = corners[k] >= 0 && corners[k] < pointCount;
    if (!inside) {
      faces.SetFaceFlag(f, FACE_INVALID, true);
      degenerate = true;
      continue;
    }
    const C3DExtPoint& a = p[corners[0]];
    const C3DExtPoint& b = p[corners[1]];
    const C3DExtPoint& c = p[corners[2]];
    const double ux = double(b.x) - a.x, uy = double(b.y) - a.y, uz = double(b.z) - a.z;
    const double vx = double(c.x) - a.x, vy = double(c.y) - a.y, vz = double(c.z) - a.z;
    const double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
    const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
    if (!(length >= kDegenerateNormalLength) && !(length >= kDegenerateNormalLength * scale.At(corners[0]))) {
      faces.SetFaceFlag(f, FACE_INVALID, true);
      degenerate = true;
      continue;
    }
    const double ex = nx / length, ey = ny / length, ez = nz / length;
    CSymMatrix::PlaneForm(ex, ey, ez, -(ex * a.x + ey * a.y + ez * a.z), plane);
    for (int k = 0; k < count; ++k) {
      double* q = p[corners[k]].quadric.q;
      for (int v = 0; v < CSymMatrix::kValues; ++v) q[v] += plane[v];
    }
  }
  return degenerate;
}
