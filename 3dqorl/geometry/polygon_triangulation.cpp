#include "3dqorl/geometry/polygon_triangulation.h"

#include <algorithm>
#include <cmath>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "3dqorl/geometry/face_list_3d.h"
#include "3dqorl/geometry/geom_info.h"

namespace {

// The nodes of a work list: contiguous elements of the '2DEX' stride, each
// a 2D point followed by its scratch part.
struct CRing {
  uint8_t* base;
  uint8_t* Element(int i) const { return base + size_t(i) * C2DPointExtMethods::kElementSize; }
  const C2DTPoint<float>& Point(int i) const { return *reinterpret_cast<const C2DTPoint<float>*>(Element(i)); }
  CTriangulationNode& operator[](int i) const {
    return *reinterpret_cast<CTriangulationNode*>(Element(i) + kTriangulationNodeOffset);
  }
};

// Signed angle at node i, turning from the edge towards the next corner to
// the edge towards the previous one: in [0, π] for a convex corner of a
// counter-clockwise polygon, negative for a reflex one. A straight corner
// is +π whichever way its edge runs (the cross product's zero is made
// positive), so collinear runs count as convex and are cut last.
void UpdateAngle(const CRing& ring, int i) {
  CTriangulationNode& node = ring[i];
  const C2DTPoint<float>& p = ring.Point(i);
  const C2DTPoint<float>& prev = ring.Point(node.prev);
  const C2DTPoint<float>& next = ring.Point(node.next);
  const float ax = prev.x - p.x, ay = prev.y - p.y;
  const float cx = next.x - p.x, cy = next.y - p.y;
  const double cross = double(cx) * ay - double(cy) * ax + 0.0;
  const double dot = double(ax) * cx + double(ay) * cy;
  node.angle = std::atan2(cross, dot);
  node.convex = node.angle >= 0;  // false for an undefined angle
}

// Positive when o lies strictly left of the edge from s to e.
inline double EdgeSide(const C2DTPoint<float>& o, const C2DTPoint<float>& s, const C2DTPoint<float>& e) {
  return double(o.y - s.y) * double(e.x - s.x) - double(o.x - s.x) * double(e.y - s.y);
}

// The test of one corner against the ear (v, d, c): it blocks the ear when
// it lies strictly inside the ear's box and strictly inside the triangle;
// points on an edge or on the box border do not block it.
class CEarTest {
 public:
  CEarTest(const CRing& ring, int v, int d, int c)
      : m_ring(ring), m_v(ring.Point(v)), m_d(ring.Point(d)), m_c(ring.Point(c)) {
    m_xmin = std::fmin(std::fmin(double(m_v.x), double(m_d.x)), double(m_c.x));
    m_xmax = std::fmax(std::fmax(double(m_v.x), double(m_d.x)), double(m_c.x));
    m_ymin = std::fmin(std::fmin(double(m_v.y), double(m_d.y)), double(m_c.y));
    m_ymax = std::fmax(std::fmax(double(m_v.y), double(m_d.y)), double(m_c.y));
  }
  bool Blocks(int o) const {
    const C2DTPoint<float>& O = m_ring.Point(o);
    if (!(m_xmin < O.x && O.x < m_xmax && m_ymin < O.y && O.y < m_ymax)) return false;
    return EdgeSide(O, m_v, m_d) > 0 && EdgeSide(O, m_d, m_c) > 0 && EdgeSide(O, m_c, m_v) > 0;
  }

 private:
  const CRing& m_ring;
  const C2DTPoint<float>& m_v;
  const C2DTPoint<float>& m_d;
  const C2DTPoint<float>& m_c;
  double m_xmin, m_xmax, m_ymin, m_ymax;
};

// True when no reflex corner of the ring lies strictly inside the ear
// (v, d, c), walking the ring from d's next to c.
bool IsEar(const CRing& ring, int v, int d, int c) {
  const CEarTest test(ring, v, d, c);
  for (int o = ring[d].next; o != c; o = ring[o].next)
    if (!(ring[o].angle >= 0) && test.Blocks(o)) return false;
  return true;
}

// The convex node with the smallest angle, walking the ring from `first` up
// to (not including) `stop`; the first found wins ties. -1 when none.
int SharpestConvex(const CRing& ring, int first, int stop) {
  int best = -1;
  for (int i = first; i != stop; i = ring[i].next)
    if (ring[i].convex && (best < 0 || ring[i].angle < ring[best].angle)) best = i;
  return best;
}

}  // namespace

namespace {

// The corners a large polygon's cutting asks for, held so that no question
// walks the ring: the convex corners in order of angle then position, and
// the corners whose angle is not >= 0 (those that can block an ear) in the
// cells of a grid over the polygon's box. A small polygon walks its ring
// instead; both give the same cuts.
class CCornerIndex {
 public:
  CCornerIndex(const CRing& ring, int n, bool active) : m_ring(ring), m_active(active) {
    if (!m_active) return;
    float xmin = ring.Point(0).x, xmax = xmin, ymin = ring.Point(0).y, ymax = ymin;
    for (int i = 1; i < n; ++i) {
      const C2DTPoint<float>& p = ring.Point(i);
      xmin = std::fmin(xmin, p.x), xmax = std::fmax(xmax, p.x);
      ymin = std::fmin(ymin, p.y), ymax = std::fmax(ymax, p.y);
    }
    // About two corners a cell.
    m_side = std::max(1, int(std::sqrt(double(n) / 2)));
    m_x0 = xmin, m_y0 = ymin;
    m_sx = xmax > xmin ? double(m_side) / (double(xmax) - xmin) : 0.0;
    m_sy = ymax > ymin ? double(m_side) / (double(ymax) - ymin) : 0.0;
    m_cells.assign(size_t(m_side) * size_t(m_side), {});
    m_slot.assign(size_t(n), -1);
    m_cellOf.assign(size_t(n), 0);
  }
  bool Active() const { return m_active; }

  // Node i's angle is about to change, or node i leaves the ring.
  void Drop(int i) {
    if (!m_active) return;
    m_convex.erase(Key(i));
    Unblock(i);
  }
  // Node i's angle and convex flag are set.
  void Add(int i) {
    if (!m_active) return;
    if (m_ring[i].convex) m_convex.insert(Key(i));
    if (!(m_ring[i].angle >= 0)) Block(i);
  }
  // Node i is no longer a candidate (its angle stays).
  void DropConvex(int i) {
    if (m_active) m_convex.erase(Key(i));
  }

  // The convex node with the smallest angle other than `stop`; on equal
  // angles the first met walking the ring from node `first` (a node of the
  // ring): the ring keeps its nodes in the order of their indices, so that
  // is the smallest index at or after `first`, else the smallest of all.
  int SharpestConvex(int first, int stop) const {
    for (auto at = m_convex.begin(); at != m_convex.end();) {
      const double angle = at->first;
      auto end = m_convex.lower_bound({angle, INT32_MAX});
      int best = -1;
      for (auto from = m_convex.lower_bound({angle, first}); from != end && best < 0; ++from)
        if (from->second != stop) best = from->second;
      for (auto from = at; from != end && best < 0; ++from)
        if (from->second != stop) best = from->second;
      if (best >= 0) return best;
      at = end;
    }
    return -1;
  }
  // True when a node other than v, d and c whose angle is not >= 0 lies
  // strictly inside the ear (v, d, c), under the same tests as the walk;
  // only the nodes of the cells the ear's box meets are read.
  template <class Inside>
  bool Blocked(int v, int d, int c, Inside inside) const {
    const C2DTPoint<float>&pv = m_ring.Point(v), &pd = m_ring.Point(d), &pc = m_ring.Point(c);
    const int x0 = Column(std::fmin(std::fmin(pv.x, pd.x), pc.x)), x1 = Column(std::fmax(std::fmax(pv.x, pd.x), pc.x));
    const int y0 = Row(std::fmin(std::fmin(pv.y, pd.y), pc.y)), y1 = Row(std::fmax(std::fmax(pv.y, pd.y), pc.y));
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x)
        for (const int o : m_cells[size_t(y) * size_t(m_side) + size_t(x)])
          if (o != v && o != d && o != c && inside(o)) return true;
    return false;
  }

 private:
  std::pair<double, int> Key(int i) const { return {m_ring[i].angle, i}; }
  // The cell column or row of a coordinate; outside the box (or not a
  // number) the nearest one.
  int Column(float x) const { return Clamped((double(x) - m_x0) * m_sx); }
  int Row(float y) const { return Clamped((double(y) - m_y0) * m_sy); }
  int Clamped(double at) const { return at >= 0 ? std::min(m_side - 1, int(at)) : 0; }
  void Block(int i) {
    if (m_slot[size_t(i)] >= 0) return;
    const size_t cell = size_t(Row(m_ring.Point(i).y)) * size_t(m_side) + size_t(Column(m_ring.Point(i).x));
    m_cellOf[size_t(i)] = cell;
    m_slot[size_t(i)] = int(m_cells[cell].size());
    m_cells[cell].push_back(i);
  }
  void Unblock(int i) {
    const int slot = m_slot[size_t(i)];
    if (slot < 0) return;
    std::vector<int>& nodes = m_cells[m_cellOf[size_t(i)]];
    nodes[size_t(slot)] = nodes.back();
    m_slot[size_t(nodes.back())] = slot;
    nodes.pop_back();
    m_slot[size_t(i)] = -1;
  }

  const CRing& m_ring;
  const bool m_active;
  std::set<std::pair<double, int>> m_convex;
  // The grid of the blocking corners: each cell's nodes, and each node's
  // cell and place in it (-1 when not held).
  int m_side = 1;
  double m_x0 = 0, m_y0 = 0, m_sx = 0, m_sy = 0;
  std::vector<std::vector<int>> m_cells;
  std::vector<int> m_slot;
  std::vector<size_t> m_cellOf;
};

// Node i's angle, kept in step with the index.
void SetAngle(const CRing& ring, CCornerIndex& index, int i) {
  index.Drop(i);
  UpdateAngle(ring, i);
  index.Add(i);
}

// From this many corners on, the cutting asks an index rather than walking
// the ring: a walk per cut makes a large polygon quadratic.
constexpr int kIndexedCorners = 64;

// From this many triangles at one corner on, a polygon is cut again with
// the spreading rule (see Cut).
constexpr int kCrowdedCorner = 256;
// In the spreading cut, a corner that holds this many triangles is cut
// next rather than given another.
constexpr int kFanTriangles = 6;

// The cutting. Spreading (spread true): a candidate next to a corner that
// holds kFanTriangles already gives way to that corner. The first rule
// goes on from the sharper neighbour of each cut, which on a long convex
// stretch may keep one corner in every triangle (a fan of thousands at a
// large polygon's corner); this one ends each fan at a few triangles.
int Cut(C2DPointExtList& work, int n, int* triangles, bool indexed, bool spread) {
  if (n < 3 || work.GetSize() < n) return 0;
  const CRing ring{reinterpret_cast<uint8_t*>(work.ElementAt(0))};

  for (int i = 0; i < n; ++i) {
    CTriangulationNode& p = ring[i];
    p.cornerRank = i;
    p.prev = (i - 1 + n) % n;
    p.next = (i + 1) % n;
  }
  // The nodes' scratch holds whatever an earlier use left there, so the
  // first angles go into the index without dropping the old ones: a stale
  // NaN angle is equivalent to every key of the ordered set, and erasing it
  // would empty the set.
  CCornerIndex index(ring, n, indexed);
  for (int i = 0; i < n; ++i) {
    UpdateAngle(ring, i);
    index.Add(i);
  }
  auto sharpest = [&](int first, int stop) {
    return index.Active() ? index.SharpestConvex(first, stop) : SharpestConvex(ring, first, stop);
  };
  auto isEar = [&](int v, int d, int c) {
    if (!index.Active()) return IsEar(ring, v, d, c);
    const CEarTest test(ring, v, d, c);
    return !index.Blocked(v, d, c, [&](int o) { return test.Blocks(o); });
  };

  // The first candidate comes from nodes 1 .. n-1: node 0 is not considered.
  int v = sharpest(1, 0);
  if (v < 0) return 0;

  std::vector<int> held(spread ? size_t(n) : 0, 0);
  // A neighbour of the candidate that holds kFanTriangles already is cut
  // in its place.
  auto crowded = [&](int i) { return held[size_t(i)] >= kFanTriangles && ring[i].convex && ring[i].angle > 0; };

  int written = 0;
  for (int m = n; m >= 3;) {
    // A reflex or blunt candidate gives way to the sharpest convex corner
    // elsewhere in the ring.
    if (!ring[v].convex || ring[v].angle > kTriangulationBluntAngle) {
      const int other = sharpest(ring[v].next, v);
      if (other < 0 || ring[other].angle <= 0) break;
      v = other;
    }
    if (spread) {
      if (crowded(ring[v].next)) v = ring[v].next;
      else if (crowded(ring[v].prev)) v = ring[v].prev;
    }
    const int d = ring[v].next;
    const int c = ring[v].prev;
    if (!isEar(v, d, c)) {
      ring[v].convex = false;  // retried only after a neighbour is cut
      index.DropConvex(v);
    } else {
      const int pv = ring[v].pointIndex, pd = ring[d].pointIndex, pc = ring[c].pointIndex;
      if (pv != pd && pd != pc && pc != pv) {
        triangles[3 * written] = ring[v].cornerRank;
        triangles[3 * written + 1] = ring[d].cornerRank;
        triangles[3 * written + 2] = ring[c].cornerRank;
        ++written;
        if (spread) ++held[size_t(v)], ++held[size_t(d)], ++held[size_t(c)];
      }
      // The corner leaves the ring, folds included; its neighbours' angles
      // change.
      index.Drop(v);
      ring[d].prev = c;
      ring[c].next = d;
      SetAngle(ring, index, c);
      SetAngle(ring, index, d);
      --m;
    }
    v = (ring[d].convex && ring[c].angle > ring[d].angle) ? d : c;
  }
  return written;
}

// The most triangles any corner holds.
int MostAtOneCorner(int n, const int* triangles, int count) {
  std::vector<int> held(size_t(n), 0);
  int most = 0;
  for (int i = 0; i < 3 * count; ++i) most = std::max(most, ++held[size_t(triangles[i])]);
  return most;
}

}  // namespace

int ClipPolygonEarsWith(C2DPointExtList& work, int n, int* triangles, bool indexed) {
  return Cut(work, n, triangles, indexed, false);
}

int ClipPolygonEars(C2DPointExtList& work, int n, int* triangles) {
  const bool indexed = n >= kIndexedCorners;
  const int written = Cut(work, n, triangles, indexed, false);
  if (n <= kCrowdedCorner) return written;
  const int most = MostAtOneCorner(n, triangles, written);
  if (most <= kCrowdedCorner) return written;
  // Cut again with the spreading rule; kept when it cuts as many triangles
  // and crowds no corner as much.
  std::vector<int> first(triangles, triangles + 3 * written);
  const int again = Cut(work, n, triangles, indexed, true);
  if (again == written && MostAtOneCorner(n, triangles, again) < most) return again;
  std::copy(first.begin(), first.end(), triangles);
  return written;
}

int TriangulatePolygon2D(C2DPointExtList& work, const float* xy, const int* pointIndices, int n, int* triangles) {
  if (n < 3) return 0;
  if (work.GetSize() < n) work.SetSize(n);
  for (int i = 0; i < n; ++i) {
    C2DTPoint<float>* p = GetTriangulationPoint(work, i);
    p->x = xy[2 * i];
    p->y = xy[2 * i + 1];
    GetTriangulationNode(work, i)->pointIndex = pointIndices ? pointIndices[i] : i;
  }
  return ClipPolygonEars(work, n, triangles);
}

void ResizeTriangleList(CFaceList& list, unsigned int count) {
  const unsigned int now = list.GetSize();
  if (now == count) return;
  // Cutting compacts what is kept; growing starts from an empty list, as
  // these lists hold nothing but the triangles about to be written.
  if (count < now) {
    list.SetSize(int(count), 3, CFaceList::SETSIZE_EXACT, -1);
  } else {
    EmptyFaceList(list);
    list.SetSize(int(count), 3, CFaceList::SETSIZE_NORMAL, -1);
  }
}

void EmptyFaceList(CFaceList& list) {
  // A 3D face list also drops its caches.
  if (C3DFaceList* faces = dynamic_cast<C3DFaceList*>(&list)) faces->RemoveAll();
  else list.RemoveAll();
}

void GetTriangulationChannelLists(const CGeomInfo* geom, int k, CFaceList*& source, CFaceList*& destination) {
  source = destination = nullptr;
  if (k >= geom->GetDstChannelSize()) return;
  geom->GetChannelFaceList(k, source, destination);
}

namespace {

// Sizes the destination 3D list and every destination channel list to
// count triangles.
void SizeDestinations(const CGeomInfo* geom, int count, bool onlyWithSource) {
  CGeomInfo* bundle = const_cast<CGeomInfo*>(geom);
  auto size = [count](CFaceList& list) { ResizeTriangleList(list, unsigned(count)); };
  if (C3DFaceList* dst = bundle->GetDst3DFaceList(false)) size(*dst);
  for (int k = 0; k < geom->GetChannelSize(); ++k) {
    CFaceList *source, *destination;
    GetTriangulationChannelLists(geom, k, source, destination);
    if (destination && (source || !onlyWithSource)) size(*destination);
  }
}

}  // namespace

CTriangulateFaceHelper* C3DFace::InitTriangulation(const CGeomInfo* geom) { return new CTriangulateFaceHelper(geom); }

void C3DFace::ReleaseTriangulation(CTriangulateFaceHelper* helper) { delete helper; }

namespace {

// A quad whose corners cross seen along its normal (folded over a diagonal)
// has no ear, or one, to cut: left so, it would leave a hole. It is split
// along the diagonal whose two triangles face the most alike, in the quad's
// turning sense, and they cover it whole. The number of triangles written
// as corner ranks: 2, or 0 when two corners are one point.
int SplitFoldedQuad(XRecordRun<const C3DTPoint<float>> p, const int* corners, int* triangles) {
  for (int i = 0; i < 4; ++i)
    for (int j = i + 1; j < 4; ++j)
      if (corners[i] == corners[j]) return 0;
  static constexpr int kSplits[2][6] = {{0, 1, 2, 0, 2, 3}, {0, 1, 3, 1, 2, 3}};
  double best = 0.0;
  int chosen = -1;
  for (int s = 0; s < 2; ++s) {
    C3DTVector<float> first, second;
    const int a[3] = {corners[kSplits[s][0]], corners[kSplits[s][1]], corners[kSplits[s][2]]};
    const int b[3] = {corners[kSplits[s][3]], corners[kSplits[s][4]], corners[kSplits[s][5]]};
    const bool sound = C3DFace::GetNormal(p, a, 3, first, true) && C3DFace::GetNormal(p, b, 3, second, true);
    const double agreement = sound ? double(first * second) : -2.0;
    if (chosen < 0 || agreement > best) best = agreement, chosen = s;
  }
  std::copy(kSplits[chosen], kSplits[chosen] + 6, triangles);
  return 2;
}

}  // namespace

int C3DFace::Triangulate(const CGeomInfo* geom, int sourceFace, int firstTriangle) {
  CTriangulateFaceHelper helper(geom);
  return Triangulate(&helper, sourceFace, firstTriangle);
}

int C3DFace::Triangulate(CTriangulateFaceHelper* helper, int sourceFace, int firstTriangle) {
  const CGeomInfo* geom = helper->geom;
  C3DFaceList* dst = const_cast<CGeomInfo*>(geom)->GetDst3DFaceList(false);
  if (dst == nullptr) return 0;
  const int n = GetSize();
  const int channels = geom->GetChannelSize();
  const bool ownLists = firstTriangle == -1;
  // The destination lists belong to this face alone: one slot per triangle.
  if (ownLists) SizeDestinations(geom, n > 3 ? n - 2 : 1, false);
  int t = ownLists ? 0 : firstTriangle;

  if (n <= 3) {
    // Copied unchanged, with the matching channel faces.
    dst->CopyFace(unsigned(t), *this, false);
    for (int k = 0; k < channels; ++k) {
      GetTriangulationChannelLists(geom, k, helper->channelSource, helper->channelDestination);
      CFaceList* source = helper->channelSource;
      CFaceList* destination = helper->channelDestination;
      if (source == nullptr || destination == nullptr || unsigned(sourceFace) >= source->GetSize()) continue;
      source->GetFace(unsigned(sourceFace), helper->channelFace);
      const bool withCorners = !helper->channelFace.IsEmpty() && unsigned(t) < destination->GetSize();
      destination->CopyFace(unsigned(t), helper->channelFace, !withCorners);
    }
    return 1;
  }

  // Projection into the face's plane, then the ring of corners.
  C2DPointExtList& polygon = helper->polygon;
  Get2DCoordinates(geom, polygon);
  if (polygon.GetSize() < n) polygon.SetSize(n);
  for (int i = 0; i < n; ++i) GetTriangulationNode(polygon, i)->pointIndex = (*this)[i];
  if (helper->triangles.size() < size_t(3 * (n - 2))) helper->triangles.resize(size_t(3 * (n - 2)));
  int written = ClipPolygonEars(polygon, n, helper->triangles.data());
  if (n == 4 && written < 2) {
    const C3DPointList* points = geom->GetSrc3DPointList();
    if (points != nullptr)
      written = std::max(written, SplitFoldedQuad(points->Records(), GetIndexes(), helper->triangles.data()));
  }

  for (int w = 0; w < written; ++w, ++t) {
    const int* ranks = &helper->triangles[size_t(3 * w)];
    // The triangle inherits the polygon's face data, valid, in its turning
    // sense.
    if (!dst->GetFace(unsigned(t), helper->output)) continue;
    helper->output.Inherit(*this);
    helper->output.SetFlag(FACE_INVALID, false);
    helper->output.SetTriangle((*this)[ranks[0]], (*this)[ranks[1]], (*this)[ranks[2]]);

    for (int k = 0; k < channels; ++k) {
      GetTriangulationChannelLists(geom, k, helper->channelSource, helper->channelDestination);
      CFaceList* source = helper->channelSource;
      CFaceList* destination = helper->channelDestination;
      if (source == nullptr || destination == nullptr) continue;
      if (!destination->GetFace(unsigned(t), helper->output)) continue;
      const bool hasSource = source->GetFace(unsigned(sourceFace), helper->channelFace);
      if (hasSource) helper->output.Inherit(helper->channelFace);
      CFace& out = helper->output;
      if (hasSource && helper->channelFace.IsOneFlagSet(kFaceSkipMask)) {
        out.SetFlag(FACE_INVALID, true);
        if (!out.IsEmpty()) out.SetSize(0);
      } else if (hasSource && helper->channelFace.GetSize() == n) {
        const CFace& s = helper->channelFace;
        out.SetTriangle(s[ranks[0]], s[ranks[1]], s[ranks[2]]);
      } else {
        // The channel face does not match the polygon corner for corner.
        out.SetFlag(FACE_UNDEFINED, true);
      }
    }
  }

  if (ownLists && unsigned(written) != dst->GetSize()) SizeDestinations(geom, written, true);
  return written;
}
