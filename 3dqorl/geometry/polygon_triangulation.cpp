#include "3dqorl/geometry/polygon_triangulation.h"

#include <cmath>
#include <cstddef>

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

// True when no reflex corner of the ring lies strictly inside the ear
// (v, d, c). Only the corners inside the ear's box are tested; points on an
// edge or on the box border do not block it.
bool IsEar(const CRing& ring, int v, int d, int c) {
  const C2DTPoint<float>& V = ring.Point(v);
  const C2DTPoint<float>& D = ring.Point(d);
  const C2DTPoint<float>& C = ring.Point(c);
  const double xmin = std::fmin(std::fmin(double(V.x), double(D.x)), double(C.x));
  const double xmax = std::fmax(std::fmax(double(V.x), double(D.x)), double(C.x));
  const double ymin = std::fmin(std::fmin(double(V.y), double(D.y)), double(C.y));
  const double ymax = std::fmax(std::fmax(double(V.y), double(D.y)), double(C.y));
  for (int o = ring[d].next; o != c; o = ring[o].next) {
    if (ring[o].angle >= 0) continue;
    const C2DTPoint<float>& O = ring.Point(o);
    if (!(xmin < O.x && O.x < xmax && ymin < O.y && O.y < ymax)) continue;
    if (EdgeSide(O, V, D) > 0 && EdgeSide(O, D, C) > 0 && EdgeSide(O, C, V) > 0) return false;
  }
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

int ClipPolygonEars(C2DPointExtList& work, int n, int* triangles) {
  if (n < 3 || work.GetSize() < n) return 0;
  const CRing ring{reinterpret_cast<uint8_t*>(work.ElementAt(0))};

  for (int i = 0; i < n; ++i) {
    CTriangulationNode& p = ring[i];
    p.cornerRank = i;
    p.prev = (i - 1 + n) % n;
    p.next = (i + 1) % n;
  }
  for (int i = 0; i < n; ++i) UpdateAngle(ring, i);

  // The first candidate comes from nodes 1 .. n-1: node 0 is not considered.
  int v = SharpestConvex(ring, 1, 0);
  if (v < 0) return 0;

  int written = 0;
  for (int m = n; m >= 3;) {
    // A reflex or blunt candidate gives way to the sharpest convex corner
    // elsewhere in the ring.
    if (!ring[v].convex || ring[v].angle > kTriangulationBluntAngle) {
      const int other = SharpestConvex(ring, ring[v].next, v);
      if (other < 0 || ring[other].angle <= 0) break;
      v = other;
    }
    const int d = ring[v].next;
    const int c = ring[v].prev;
    if (!IsEar(ring, v, d, c)) {
      ring[v].convex = false;  // retried only after a neighbour is cut
    } else {
      const int pv = ring[v].pointIndex, pd = ring[d].pointIndex, pc = ring[c].pointIndex;
      if (pv != pd && pd != pc && pc != pv) {
        triangles[3 * written] = ring[v].cornerRank;
        triangles[3 * written + 1] = ring[d].cornerRank;
        triangles[3 * written + 2] = ring[c].cornerRank;
        ++written;
      }
      // The corner leaves the ring, folds included; its neighbours' angles
      // change.
      ring[d].prev = c;
      ring[c].next = d;
      UpdateAngle(ring, c);
      UpdateAngle(ring, d);
      --m;
    }
    v = (ring[d].convex && ring[c].angle > ring[d].angle) ? d : c;
  }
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
  const int written = ClipPolygonEars(polygon, n, helper->triangles.data());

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
