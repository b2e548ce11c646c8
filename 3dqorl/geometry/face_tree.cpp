#include "3dqorl/geometry/face_tree.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr unsigned int kNoFace = 0xFFFFFFFFu;
// The part of the coordinates' magnitude a measured distance may fall below
// the true one (the plane distance is taken in single precision).
constexpr double kSlackRatio = 1e-5;

bool IsFilled(const CGridFaceCache& record) {
  return record.normal.x != 0 || record.normal.y != 0 || record.normal.z != 0;
}

double Dot(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The squared distance from p to the segment [a, b] (a point when a = b).
double SquaredSegmentDistance(const double p[3], const double a[3], const double b[3]) {
  const double e[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
  const double ap[3] = {p[0] - a[0], p[1] - a[1], p[2] - a[2]};
  const double ee = Dot(e, e);
  double t = ee > 0 ? Dot(ap, e) / ee : 0;
  t = t < 0 ? 0 : t > 1 ? 1 : t;
  const double d[3] = {ap[0] - t * e[0], ap[1] - t * e[1], ap[2] - t * e[2]};
  return Dot(d, d);
}

// The squared distance from p to the triangle a, b, c: the nearest point by
// the triangle's regions (corners, edges, inside); a triangle without area
// is the union of its edges.
double SquaredTriangleDistance(const double p[3], const double a[3], const double b[3], const double c[3]) {
  const double ab[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
  const double ac[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
  const double n[3] = {ab[1] * ac[2] - ab[2] * ac[1], ab[2] * ac[0] - ab[0] * ac[2], ab[0] * ac[1] - ab[1] * ac[0]};
  if (!(Dot(n, n) > 1e-24 * Dot(ab, ab) * Dot(ac, ac)))
    return std::min({SquaredSegmentDistance(p, a, b), SquaredSegmentDistance(p, b, c), SquaredSegmentDistance(p, c, a)});
  auto squared = [&](double x, double y, double z) {
    const double d[3] = {p[0] - x, p[1] - y, p[2] - z};
    return Dot(d, d);
  };
  const double ap[3] = {p[0] - a[0], p[1] - a[1], p[2] - a[2]};
  const double d1 = Dot(ab, ap), d2 = Dot(ac, ap);
  if (d1 <= 0 && d2 <= 0) return squared(a[0], a[1], a[2]);
  const double bp[3] = {p[0] - b[0], p[1] - b[1], p[2] - b[2]};
  const double d3 = Dot(ab, bp), d4 = Dot(ac, bp);
  if (d3 >= 0 && d4 <= d3) return squared(b[0], b[1], b[2]);
  const double vc = d1 * d4 - d3 * d2;
  if (vc <= 0 && d1 >= 0 && d3 <= 0) return SquaredSegmentDistance(p, a, b);
  const double cp[3] = {p[0] - c[0], p[1] - c[1], p[2] - c[2]};
  const double d5 = Dot(ab, cp), d6 = Dot(ac, cp);
  if (d6 >= 0 && d5 <= d6) return squared(c[0], c[1], c[2]);
  const double vb = d5 * d2 - d1 * d6;
  if (vb <= 0 && d2 >= 0 && d6 <= 0) return SquaredSegmentDistance(p, a, c);
  const double va = d3 * d6 - d5 * d4;
  if (va <= 0 && d4 - d3 >= 0 && d5 - d6 >= 0) return SquaredSegmentDistance(p, b, c);
  // Inside: the distance to the plane.
  const double h = Dot(n, ap);
  return h * h / Dot(n, n);
}

// Three of the points far apart: the one farthest from their mean, the one
// farthest from it, the one farthest from their line, then each of the
// first two chosen again as the one farthest from the line of the two
// others, so that a wedge of long faces gets its apex and its two outer rim
// corners.
void SpanningTriangle(const double (*points)[3], size_t count, double t[3][3]) {
  double mean[3] = {0, 0, 0};
  for (size_t i = 0; i < count; ++i)
    for (int a = 0; a < 3; ++a) mean[a] += points[i][a];
  for (int a = 0; a < 3; ++a) mean[a] /= double(count);
  auto fromPoint = [](const double* q) {
    return [q](const double* v) {
      const double d[3] = {v[0] - q[0], v[1] - q[1], v[2] - q[2]};
      return Dot(d, d);
    };
  };
  auto fromLine = [](const double* a, const double* b) {
    return [a, b](const double* v) {
      const double e[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, d[3] = {v[0] - a[0], v[1] - a[1], v[2] - a[2]};
      const double x[3] = {d[1] * e[2] - d[2] * e[1], d[2] * e[0] - d[0] * e[2], d[0] * e[1] - d[1] * e[0]};
      const double ee = Dot(e, e);
      return ee > 0 ? Dot(x, x) / ee : Dot(d, d);
    };
  };
  auto farthest = [&](auto measure, double into[3]) {
    double best = -1;
    for (size_t i = 0; i < count; ++i) {
      const double m = measure(points[i]);
      if (m > best) best = m, into[0] = points[i][0], into[1] = points[i][1], into[2] = points[i][2];
    }
  };
  farthest(fromPoint(mean), t[0]);
  farthest(fromPoint(t[0]), t[1]);
  farthest(fromLine(t[0], t[1]), t[2]);
  farthest(fromLine(t[0], t[2]), t[1]);
  farthest(fromLine(t[1], t[2]), t[0]);
}

}  // namespace

C3DFaceTree::C3DFaceTree(const CGridFaceCache* records, unsigned int count) {
  if (records == nullptr) return;
  for (uint32_t f = 0; f < count; ++f)
    if (IsFilled(records[f])) m_faces.push_back(f);
  const uint32_t n = uint32_t(m_faces.size());
  if (n == 0) return;

  // Face centres, the split keys.
  std::vector<float> centres(size_t(count) * 3);
  double scale = 0;
  for (uint32_t f : m_faces) {
    const CGridFaceCache& r = records[f];
    for (int a = 0; a < 3; ++a) {
      centres[size_t(f) * 3 + a] = float((r.corner[0][a] + r.corner[1][a] + r.corner[2][a]) / 3);
      for (int k = 0; k < 3; ++k) scale = std::max(scale, std::fabs(r.corner[k][a]));
    }
  }
  m_slack = kSlackRatio * scale;

  // Top-down, halves at the median face centre along the widest axis of
  // the centres; a node of kLeafFaces faces or fewer is a leaf. Leaves
  // hold at least two faces, so n nodes are enough.
  m_nodes.reserve(n + 1);
  m_nodes.push_back(Node{});
  struct Pending {
    uint32_t node, begin, end;
  };
  std::vector<Pending> pending{{0, 0, n}};
  while (!pending.empty()) {
    const Pending job = pending.back();
    pending.pop_back();
    if (job.end - job.begin <= kLeafFaces) {
      m_nodes[job.node].first = job.begin;
      m_nodes[job.node].count = job.end - job.begin;
      continue;
    }
    float lo[3], hi[3];
    for (int a = 0; a < 3; ++a) lo[a] = hi[a] = centres[size_t(m_faces[job.begin]) * 3 + a];
    for (uint32_t i = job.begin + 1; i < job.end; ++i)
      for (int a = 0; a < 3; ++a) {
        const float c = centres[size_t(m_faces[i]) * 3 + a];
        lo[a] = std::min(lo[a], c), hi[a] = std::max(hi[a], c);
      }
    int axis = 0;
    for (int a = 1; a < 3; ++a)
      if (hi[a] - lo[a] > hi[axis] - lo[axis]) axis = a;
    const uint32_t middle = job.begin + (job.end - job.begin) / 2;
    std::nth_element(m_faces.begin() + job.begin, m_faces.begin() + middle, m_faces.begin() + job.end,
                     [&](uint32_t x, uint32_t y) {
                       const float cx = centres[size_t(x) * 3 + axis], cy = centres[size_t(y) * 3 + axis];
                       return cx < cy || (cx == cy && x < y);
                     });
    const uint32_t child = uint32_t(m_nodes.size());
    m_nodes[job.node].first = child;
    m_nodes[job.node].count = 0;
    m_nodes.push_back(Node{});
    m_nodes.push_back(Node{});
    pending.push_back({child + 1, middle, job.end});
    pending.push_back({child, job.begin, middle});
  }
  // Bounds bottom-up: children come after their parent.
  for (size_t i = m_nodes.size(); i-- > 0;) {
    Node& node = m_nodes[i];
    if (node.count != 0) BoundLeaf(node, records);
    else BoundInner(node);
  }
}

void C3DFaceTree::BoundLeaf(Node& node, const CGridFaceCache* records) const {
  // The corners are single-precision values held in doubles: the box and
  // the triangle's corners are exact in floats.
  double corners[3 * kLeafFaces][3];
  size_t count = 0;
  for (uint32_t i = node.first; i < node.first + node.count; ++i)
    for (const C3DTPoint<double>& c : records[m_faces[i]].corner) {
      corners[count][0] = c.x, corners[count][1] = c.y, corners[count][2] = c.z;
      ++count;
    }
  for (int a = 0; a < 3; ++a) {
    double lo = corners[0][a], hi = corners[0][a];
    for (size_t i = 1; i < count; ++i) lo = std::min(lo, corners[i][a]), hi = std::max(hi, corners[i][a]);
    node.lo[a] = float(lo), node.hi[a] = float(hi);
  }
  double t[3][3];
  SpanningTriangle(corners, count, t);
  double thickness = 0;
  for (size_t i = 0; i < count; ++i)
    thickness = std::max(thickness, SquaredTriangleDistance(corners[i], t[0], t[1], t[2]));
  SetSpan(node, t);
  node.thickness = std::sqrt(thickness);
}

void C3DFaceTree::BoundInner(Node& node) const {
  const Node& c0 = m_nodes[node.first];
  const Node& c1 = m_nodes[node.first + 1];
  for (int a = 0; a < 3; ++a) node.lo[a] = std::min(c0.lo[a], c1.lo[a]), node.hi[a] = std::max(c0.hi[a], c1.hi[a]);
  // A child's faces lie within its thickness of its triangle, and its
  // triangle within the farthest of its corners from the new one.
  double corners[6][3];
  for (int k = 0; k < 3; ++k)
    for (int a = 0; a < 3; ++a) corners[k][a] = c0.span[k][a], corners[k + 3][a] = c1.span[k][a];
  double t[3][3];
  SpanningTriangle(corners, 6, t);
  double thickness = 0;
  for (int c = 0; c < 2; ++c) {
    double reach = 0;
    for (int k = 0; k < 3; ++k)
      reach = std::max(reach, SquaredTriangleDistance(corners[3 * c + k], t[0], t[1], t[2]));
    thickness = std::max(thickness, std::sqrt(reach) + (c == 0 ? c0 : c1).thickness);
  }
  SetSpan(node, t);
  node.thickness = thickness;
}

void C3DFaceTree::SetSpan(Node& node, const double t[3][3]) {
  for (int k = 0; k < 3; ++k)
    for (int a = 0; a < 3; ++a) node.span[k][a] = float(t[k][a]);
  // The values SquaredTriangleDistance forms from the corners, in the same
  // operations, so that a query reads the same numbers.
  double c[3][3];
  for (int k = 0; k < 3; ++k)
    for (int a = 0; a < 3; ++a) c[k][a] = node.span[k][a];
  for (int a = 0; a < 3; ++a) {
    node.ab[a] = c[1][a] - c[0][a];
    node.ac[a] = c[2][a] - c[0][a];
  }
  const double* ab = node.ab;
  const double* ac = node.ac;
  node.n[0] = ab[1] * ac[2] - ab[2] * ac[1];
  node.n[1] = ab[2] * ac[0] - ab[0] * ac[2];
  node.n[2] = ab[0] * ac[1] - ab[1] * ac[0];
  node.nn = Dot(node.n, node.n);
  node.flat = !(node.nn > 1e-24 * Dot(ab, ab) * Dot(ac, ac));
}

namespace {

// SquaredSegmentDistance from p to the segment from a along e (of squared
// length ee), where pa = p - a and pe is Dot (pa, e).
double SquaredRunDistance(const double pa[3], const double e[3], double ee, double pe) {
  double t = ee > 0 ? pe / ee : 0;
  t = t < 0 ? 0 : t > 1 ? 1 : t;
  const double d[3] = {pa[0] - t * e[0], pa[1] - t * e[1], pa[2] - t * e[2]};
  return Dot(d, d);
}

}  // namespace

double C3DFaceTree::SquaredSpanDistance(const Node& node, const double p[3]) {
  // SquaredTriangleDistance (p, a, b, c) step by step, on the kept values.
  const double a[3] = {node.span[0][0], node.span[0][1], node.span[0][2]};
  const double b[3] = {node.span[1][0], node.span[1][1], node.span[1][2]};
  const double c[3] = {node.span[2][0], node.span[2][1], node.span[2][2]};
  const double* ab = node.ab;
  const double* ac = node.ac;
  const double ap[3] = {p[0] - a[0], p[1] - a[1], p[2] - a[2]};
  const double bp[3] = {p[0] - b[0], p[1] - b[1], p[2] - b[2]};
  const double cp[3] = {p[0] - c[0], p[1] - c[1], p[2] - c[2]};
  auto bc = [&](double e[3]) {
    for (int k = 0; k < 3; ++k) e[k] = c[k] - b[k];
  };
  if (node.flat) {
    // The edge from c to a is -ac, exactly.
    const double ca[3] = {-ac[0], -ac[1], -ac[2]};
    double e[3];
    bc(e);
    return std::min({SquaredRunDistance(ap, ab, Dot(ab, ab), Dot(ap, ab)), SquaredRunDistance(bp, e, Dot(e, e), Dot(bp, e)),
                     SquaredRunDistance(cp, ca, Dot(ac, ac), Dot(cp, ca))});
  }
  const double d1 = Dot(ab, ap), d2 = Dot(ac, ap);
  if (d1 <= 0 && d2 <= 0) return Dot(ap, ap);
  const double d3 = Dot(ab, bp), d4 = Dot(ac, bp);
  if (d3 >= 0 && d4 <= d3) return Dot(bp, bp);
  const double vc = d1 * d4 - d3 * d2;
  if (vc <= 0 && d1 >= 0 && d3 <= 0) return SquaredRunDistance(ap, ab, Dot(ab, ab), d1);
  const double d5 = Dot(ab, cp), d6 = Dot(ac, cp);
  if (d6 >= 0 && d5 <= d6) return Dot(cp, cp);
  const double vb = d5 * d2 - d1 * d6;
  if (vb <= 0 && d2 >= 0 && d6 <= 0) return SquaredRunDistance(ap, ac, Dot(ac, ac), d2);
  const double va = d3 * d6 - d5 * d4;
  if (va <= 0 && d4 - d3 >= 0 && d5 - d6 >= 0) {
    double e[3];
    bc(e);
    return SquaredRunDistance(bp, e, Dot(e, e), Dot(bp, e));
  }
  const double h = Dot(node.n, ap);
  // (0 / nn is 0: nn is above 0 for a triangle that is not flat.)
  return h == 0 ? 0 : h * h / node.nn;
}

double C3DFaceTree::SquaredBound(const Node& node, const double p[3], double reach) {
  double box = 0;
  for (int a = 0; a < 3; ++a) {
    const double below = double(node.lo[a]) - p[a], above = p[a] - double(node.hi[a]);
    const double out = below > 0 ? below : above > 0 ? above : 0;
    box += out * out;
  }
  if (!(box < reach * reach)) return box;
  // Every face of the node lies within the thickness of the triangle.
  const double squared = SquaredSpanDistance(node, p);
  // Well within the thickness the root needs no taking: it is below the
  // thickness, so d is not above 0. (The margin is far beyond the
  // roundings of the root and of the thickness squared.)
  const double t = node.thickness;
  if (squared < t * t * (1 - 1e-9)) return box;
  const double d = std::sqrt(squared) - t;
  return d > 0 && d * d > box ? d * d : box;
}

unsigned int C3DFaceTree::FindClosestFace(const CGridFaceCache* records, const C3DTPoint<double>& point,
                                          double& distance, double maxDistance, unsigned int hint) const {
  distance = kInfinity;
  if (m_nodes.empty() || records == nullptr || !(maxDistance > 0)) return kNoFace;
  // The point in single precision, as the grid search takes it.
  const float P[3] = {float(point.x), float(point.y), float(point.z)};
  const double Pd[3] = {P[0], P[1], P[2]};
  if (hint != kNoFace) {
    // Measured as the search measures a face.
    const CGridFaceCache& rec = records[hint];
    const float plane = std::fabs(rec.normal.x * P[0] + rec.normal.y * P[1] + rec.normal.z * P[2] + rec.offset);
    unsigned int segments = 0;
    if (C3DFaceGridMap::GetCachedFaceDistance(rec, Pd, plane, segments) == 0) {
      distance = 0;
      return hint;
    }
  }
  const double slack =
      m_slack + kSlackRatio * std::max({std::fabs(Pd[0]), std::fabs(Pd[1]), std::fabs(Pd[2])});

  unsigned int inspected = 0, exact = 0, segments = 0;
  double best = kInfinity;
  unsigned int bestFace = kNoFace;
  // A node is opened while its bound, less the slack, is below the best
  // distance and the limit.
  auto reach = [&] { return std::min(best, maxDistance) + slack; };
  auto opens = [&](double squaredBound) {
    const double r = reach();
    return squaredBound < r * r;
  };

  // Depth first, the nearer child first; a pending node keeps the bound it
  // was pushed with and is dropped when the best has since passed it. The
  // halving build keeps the depth within 32, and the stack holds at most
  // one pending sibling per level.
  struct Entry {
    uint32_t node;
    double bound;
  };
  Entry stack[66];
  int top = 0;
  const double rootBound = SquaredBound(m_nodes[0], Pd, reach());
  if (opens(rootBound)) stack[top++] = {0, rootBound};
  // Nothing beats a face the point lies on.
  while (top > 0 && best > 0) {
    const Entry e = stack[--top];
    if (!opens(e.bound)) continue;
    const Node* node = &m_nodes[e.node];
    // Down the nearer child at once: it would be the next popped, and
    // nothing changes the reach before a leaf.
    while (node->count == 0) {
      const double r = reach();
      const Node* children = &m_nodes[node->first];
      const double b0 = SquaredBound(children[0], Pd, r);
      const double b1 = SquaredBound(children[1], Pd, r);
      const Entry near0{node->first, b0}, near1{node->first + 1, b1};
      const Entry& nearer = b0 <= b1 ? near0 : near1;
      const Entry& farther = b0 <= b1 ? near1 : near0;
      if (opens(farther.bound)) stack[top++] = farther;
      if (!opens(nearer.bound)) break;
      node = &m_nodes[nearer.node];
    }
    if (node->count == 0) continue;
    for (uint32_t i = node->first; i < node->first + node->count; ++i) {
      const uint32_t f = m_faces[i];
      ++inspected;
      const CGridFaceCache& rec = records[f];
      const float plane = std::fabs(rec.normal.x * P[0] + rec.normal.y * P[1] + rec.normal.z * P[2] + rec.offset);
      // The plane distance is a lower bound only up to its rounding: a face
      // whose plane distance ties the best may still be nearer at a corner
      // or an edge, so it is measured whichever face came first.
      if (!(plane - slack < best)) continue;
      ++exact;
      const double d = C3DFaceGridMap::GetCachedFaceDistance(rec, Pd, plane, segments);
      if (d < best) {
        best = d;
        bestFace = f;
      }
    }
  }

  g_closestFaceCounters.inspected.fetch_add(inspected, std::memory_order_relaxed);
  g_closestFaceCounters.distances.fetch_add(exact, std::memory_order_relaxed);
  g_closestFaceCounters.segments.fetch_add(segments, std::memory_order_relaxed);
  distance = best;
  return best < maxDistance ? bestFace : kNoFace;
}
