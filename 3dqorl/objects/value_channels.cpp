// The channels whose values come from the source data: texture coordinates,
// vertex colours and weights. Their value comparisons drive the generic
// weld; the seam, mirrored-edge and colour-break markers set the point bits
// that the reducer keeps; the edge tests serve coplanar face merging.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "3dqorl/geometry/face_graph.h"
#include "3dqorl/geometry/geom_info.h"
#include "3dqorl/objects/channel_face_walk.h"
#include "3dqorl/objects/channel_kinds.h"

namespace {

using chwalk::EdgeCorners;

// The cast is unchecked, so p must come from a list of texture coordinates; null stays null, which
// lets callers test the result of a lookup.
const CUVWPoint* UVW(const CPt* p) { return static_cast<const CUVWPoint*>(p); }
const CRGBColor& Colour(const CPt* p) { return static_cast<const CVCPoint*>(p)->color; }

bool ExactUVW(const CUVWPoint& a, const CUVWPoint& b) { return a.u == b.u && a.v == b.v && a.w == b.w; }

// Sum of the squared differences, each difference taken in float.
double SquaredDistance(const CUVWPoint& a, const CUVWPoint& b) {
  // The products are taken in double so that tiny differences survive: 1e-30 squared is 1e-60,
  // which float would flush to zero.
  const float du = a.u - b.u, dv = a.v - b.v, dw = a.w - b.w;
  return double(du) * du + double(dv) * dv + double(dw) * dw;
}

// Whether red, green or blue differ by more than n.
bool ColourDiffers(const CRGBColor& a, const CRGBColor& b, int n) {
  // The limit itself still matches: with n = 2, channel values 10 and 12 agree while 10 and 13
  // differ. A negative n makes any two colours differ, even equal ones.
  return std::abs(int(a.r) - int(b.r)) > n || std::abs(int(a.g) - int(b.g)) > n || std::abs(int(a.b) - int(b.b)) > n;
}

// (b - a) x (c - a) over (u, v, w), each component in float.
C3DTVector<float> Cross(const CUVWPoint& a, const CUVWPoint& b, const CUVWPoint& c) {
  // For coordinates with constant w only the third component can be non-zero, and its sign gives
  // the winding: (0,0), (1,0), (0,1) yields +1, and swapping the last two yields -1.
  const float x1 = b.u - a.u, y1 = b.v - a.v, z1 = b.w - a.w;
  const float x2 = c.u - a.u, y2 = c.v - a.v, z2 = c.w - a.w;
  return C3DTVector<float>(y1 * z2 - z1 * y2, z1 * x2 - x1 * z2, x1 * y2 - y1 * x2);
}

// The first steps of the texture and colour edge tests: 1 (frontier) when
// exactly one channel face has no values or g or h is no corner of either
// object face, 0 when both have none or a list is missing, else -1 with the
// value indices at g and h in both faces.
int FrontierStart(CGeomInfo* info, const CFaceList* channelFaces, const C3DEdge& edge, int a, int b,
                  int (&values)[2][2]) {
  // This test has to come first because the skip flags are read through channelFaces. It also
  // guarantees that a caller who gets -1 may dereference info, its face list and the channel
  // faces.
  if (channelFaces == nullptr || info == nullptr || info->GetSrcFaceList() == nullptr) return 0;
  const bool skipA = channelFaces->IsFaceSkipped(unsigned(a)), skipB = channelFaces->IsFaceSkipped(unsigned(b));
  if (skipA || skipB) return skipA != skipB ? 1 : 0;
  // The value indices may be read only after -1; after 0 or 1 the answer is already final.
  return chwalk::EdgeValues(*info->GetSrcFaceList(), *channelFaces, edge, a, b, values) ? -1 : 1;
}

}  // namespace

// ---------------------------------------------------------------------------
// Texture coordinates

bool CUVWChannel::Compare(const CPt* a, const CPt* b, double tolerance) const {
  // Zero asks for bitwise-independent float equality. Otherwise both sides are squared, which
  // avoids a root and drops the sign of the tolerance; a distance equal to the tolerance matches,
  // as with differences 3 and 4 under tolerance 5 (25 >= 25).
  if (tolerance == 0.0) return ExactUVW(*UVW(a), *UVW(b));
  return tolerance * tolerance >= SquaredDistance(*UVW(a), *UVW(b));
}

// Compares position by position with no tolerance, so two channels that map the faces alike but
// store their values in another order are unequal.
bool CUVWChannel::Compare(const CChannel* other) const {
  if (other == nullptr || other->GetType() != CHANNEL_UVW) return false;
  const CPointList* mine = m_points;
  const CPointList* theirs = other->GetPointList();
  const CFaceList* myFaces = m_faces;
  const CFaceList* theirFaces = other->GetFaceList();
  // Two missing lists agree, one missing list does not. Past this line a non-null list on this
  // side implies one on the other, so the blocks below test only their own.
  if ((mine == nullptr) != (theirs == nullptr) || (myFaces == nullptr) != (theirFaces == nullptr)) return false;
  if (mine != nullptr) {
    if (mine->GetSize() != theirs->GetSize()) return false;
    for (int i = 0; i < mine->GetSize(); ++i)
      if (!ExactUVW(*UVW(mine->ElementAt(i)), *UVW(theirs->ElementAt(i)))) return false;
  }
  if (myFaces != nullptr) {
    if (myFaces->GetSize() != theirFaces->GetSize()) return false;
    for (unsigned int f = 0; f < myFaces->GetSize(); ++f) {
      int n = 0, m = 0;
      const int* a = myFaces->GetIndexes(f, n);
      const int* b = theirFaces->GetIndexes(f, m);
      // The corner counts must be known to match before the index loop, which runs to n but also
      // reads b.
      if (myFaces->GetFaceFlags(f) != theirFaces->GetFaceFlags(f) || n != m) return false;
      for (int k = 0; k < n; ++k)
        if (a[k] != b[k]) return false;
    }
  }
  return true;
}

// Counts the distinct values that meet at each object point and marks the points where there is
// more than one. Returns the number of object points marked, or 0 when there is nothing to work
// on.
int CUVWChannel::InitShareUVFlag(CGeomInfo* info, float tolerance, bool resetObjectFlags) {
  CPointList* objectPoints = info != nullptr ? info->GetSrcPointList() : nullptr;
  if (IsOneFlagSet(CHANNEL_INVALID) || objectPoints == nullptr || m_points == nullptr) return 0;
  // The channel's own marks are always cleared, those of the object only on request, so that
  // several channels can add their seams to the same object points.
  m_points->SetPointsFlags(POINT_UV_SEAM, false);
  if (resetObjectFlags) objectPoints->SetPointsFlags(POINT_UV_MASK, false);
  InitGraph(info);
  // A positive tolerance is squared to match SquaredDistance. Zero selects exact equality, and a
  // negative one is kept negative so that no two values match under it.
  const double t = tolerance > 0.0f ? double(tolerance) * tolerance : double(tolerance);
  int seams = 0;
  const int pointCount = objectPoints->GetSize();
  for (int p = 0; p < pointCount; ++p) {
    int n = 0, corners = 0;
    const _ChannelConnectionInfo* entries = GetChannelPointsConnectedToPoint(p, n, corners);
    if (entries == nullptr) continue;
    int distinct = 0;
    // The search stops at three because only one, two and more are told apart below; this also
    // keeps found within its bounds. Values are compared with the ones already found, so order
    // matters: u = 0, 0.6, 1.2 under tolerance 1 gives two distinct values, but 0.6, 0, 1.2 gives
    // one.
    if (n >= 2) {
      const CUVWPoint* found[3];
      for (int i = 0; i < n && distinct < 3; ++i) {
        const CPt* value = m_points->ElementAt(entries[i].value);
        if (value == nullptr) continue;
        bool known = false;
        for (int j = 0; j < distinct && !known; ++j)
          known = t == 0.0 ? ExactUVW(*found[j], *UVW(value)) : SquaredDistance(*found[j], *UVW(value)) < t;
        if (!known) found[distinct++] = UVW(value);
      }
    }
    // Differing counts weigh as one more distinct value: two matching entries give 1, and 2 with
    // the mismatch, which marks the point. A single entry skips the search and reaches at most 1.
    if (n != corners) ++distinct;
    if (distinct <= 1) continue;
    CPt* point = objectPoints->ElementAt(p);
    point->SetFlags(distinct > 2 ? POINT_UV_MASK : POINT_UV_SEAM, true);
    for (int i = 0; i < n; ++i)
      if (CPt* value = m_points->ElementAt(entries[i].value)) value->SetFlags(POINT_UV_SEAM, true);
    ++seams;
  }
  DeleteGraph();
  return seams;
}

// Marks edges across which the texture folds back on itself, found by comparing the winding of the
// two faces in texture space. The result grows by 2 per marked edge, so an object point on several
// such edges is counted several times.
int CUVWChannel::InitUVSymmetryFlag(CGeomInfo* info, unsigned int bits, bool resetObjectFlags) {
  CPointList* objectPoints = info != nullptr ? info->GetSrcPointList() : nullptr;
  CFaceList* objectFaces = info != nullptr ? info->GetSrcFaceList() : nullptr;
  if (IsOneFlagSet(CHANNEL_INVALID) || objectPoints == nullptr || objectFaces == nullptr || m_points == nullptr ||
      m_faces == nullptr)
    return 0;
  constexpr unsigned int kMirrored = 0x80000;
  // This bit goes on the channel's values; the object points receive the caller's bits instead.
  m_points->SetPointsFlags(kMirrored, false);
  if (resetObjectFlags) objectPoints->SetPointsFlags(bits, false);
  objectFaces->InitEdgeToFaceGraph(info);
  const CEdgeToFaceGraph& graph = objectFaces->GetEdgeGraph();
  int result = 0;
  for (unsigned int e = 0; e < graph.GetCount(); ++e) {
    unsigned int count = 0;
    const int* faces = graph.GetFaces(e, count);
    // An edge of one face has no other side to compare. With three or more faces only the first
    // two are judged.
    if (count < 2) continue;
    const int o = faces[0], u = faces[1];
    if (objectFaces->IsFaceFlagSet(unsigned(o), FACE_INVALID) || objectFaces->IsFaceFlagSet(unsigned(u), FACE_INVALID) ||
        m_faces->IsFaceSkipped(unsigned(o)) || m_faces->IsFaceSkipped(unsigned(u)))
      continue;
    const C3DEdge& edge = graph.GetEdge(e);
    // G, H, T, S of each face: the corners of g and h, g's other neighbour
    // and h's other neighbour.
    CUVWPoint* values[2][4];
    bool triangles = true, usable = true;
    for (int side = 0; side < 2 && usable; ++side) {
      const int f = side == 0 ? o : u;
      EdgeCorners c;
      // Both faces are searched for the same two ends in the same order, so G matches G2 and H
      // matches H2 whichever way each face runs along the edge.
      usable = chwalk::FindEdge(*objectFaces, *m_faces, unsigned(f), edge.first, edge.second, c);
      if (!usable) break;
      triangles = triangles && c.size == 3;
      for (int i = 0; i < 4 && usable; ++i) {
        values[side][i] = static_cast<CUVWPoint*>(m_points->ElementAt(c.value[i]));
        usable = values[side][i] != nullptr;
      }
    }
    // The references below may be bound only when all eight pointers are set; a failed search
    // leaves some of them unassigned.
    if (!usable) continue;
    CUVWPoint &G = *values[0][0], &H = *values[0][1], &T = *values[0][2], &S = *values[0][3];
    CUVWPoint &G2 = *values[1][0], &H2 = *values[1][1], &T2 = *values[1][2], &S2 = *values[1][3];
    // Edges share values, so both may have been marked through other edges; such an edge is
    // neither marked nor counted again.
    if (G.IsFlagSet(_POINT_PROPERTIES(kMirrored)) && H.IsFlagSet(_POINT_PROPERTIES(kMirrored))) continue;
    // With G = (0,0), H = (1,0), T = (0,1), an unfolded neighbour has T2 = (0,-1) and the product
    // is -1; T2 = (0,1) lies on the same side and gives +1. A face with no area in texture space
    // gives 0 and counts as mirrored.
    bool mirrored = Cross(G, H, T) * Cross(G2, H2, T2) >= 0.0;
    // In a triangle the other neighbours of g and h are the same corner, so the test from h's end
    // can add something only when a larger face is involved.
    if (!mirrored && !triangles) mirrored = Cross(H, G, S) * Cross(H2, G2, S2) >= 0.0;
    if (!mirrored) continue;
    for (CUVWPoint* value : {&G, &G2, &H, &H2}) value->SetFlags(kMirrored, true);
    objectPoints->ElementAt(edge.first)->SetFlags(bits, true);
    objectPoints->ElementAt(edge.second)->SetFlags(bits, true);
    result += 2;
  }
  objectFaces->DeleteEdgeToFaceGraph();
  return result;
}

bool CUVWChannel::IsUVFrontier(CGeomInfo* info, float tolerance, const C3DEdge& edge, int a, int b) const {
  int values[2][2];
  if (const int answer = FrontierStart(info, m_faces, edge, a, b, values); answer >= 0) return answer == 1;
  for (int end = 0; end < 2; ++end) {
    // A shared index needs no lookup, but different indices may still hold equal coordinates, so
    // those are compared.
    if (values[0][end] == values[1][end]) continue;
    const CPt* va = m_points != nullptr ? m_points->ElementAt(values[0][end]) : nullptr;
    const CPt* vb = m_points != nullptr ? m_points->ElementAt(values[1][end]) : nullptr;
    if (va == nullptr || vb == nullptr) return true;
    // The distance is compared unsquared, so a negative tolerance keeps its sign and makes any two
    // different indices a frontier.
    if (tolerance == 0.0f ? !ExactUVW(*UVW(va), *UVW(vb)) : std::sqrt(SquaredDistance(*UVW(va), *UVW(vb))) > tolerance)
      return true;
  }
  return false;
}

// ---------------------------------------------------------------------------
// Vertex colours

bool CVCChannel::Compare(const CPt* a, const CPt* b, double tolerance) const {
  // The tolerance is a fraction of the full colour range, truncated to whole steps: 0.01 gives 2
  // (from 2.55), while 0.003 gives 0 and asks for equal colours.
  const int n = int(tolerance * 255.0);
  if (n == 0) return Colour(a) == Colour(b);
  return a == b || !ColourDiffers(Colour(a), Colour(b), n);
}

// Works in two passes: first the values that meet at each object point, then the colour change
// along each face side. Here tolerance is in colour steps, not a fraction, and a missing face list
// drops only the second pass.
void CVCChannel::InitVCFrontierFlag(CGeomInfo* info, int tolerance, bool resetObjectFlags) {
  CPointList* objectPoints = info != nullptr ? info->GetSrcPointList() : nullptr;
  CFaceList* objectFaces = info != nullptr ? info->GetSrcFaceList() : nullptr;
  if (objectPoints == nullptr || m_points == nullptr) return;
  m_points->SetPointsFlags(POINT_VC_SEAM, false);
  if (resetObjectFlags) objectPoints->SetPointsFlags(POINT_VC_SEAM, false);
  InitGraph(info);
  const int pointCount = objectPoints->GetSize();
  for (int p = 0; p < pointCount; ++p) {
    int n = 0, corners = 0;
    const _ChannelConnectionInfo* entries = GetChannelPointsConnectedToPoint(p, n, corners);
    if (entries == nullptr) continue;
    bool agree = n == corners;
    const CPt* first = n > 0 ? m_points->ElementAt(entries[0].value) : nullptr;
    if (n > 0 && first == nullptr) agree = false;
    // Every value is compared with the first one, not with each other: reds 10, 14 and 6 agree
    // under tolerance 5 although 14 and 6 are 8 apart.
    for (int i = 1; i < n && agree; ++i) {
      const CPt* value = m_points->ElementAt(entries[i].value);
      agree = value != nullptr && (value == first || !ColourDiffers(Colour(first), Colour(value), tolerance));
    }
    if (agree) continue;
    objectPoints->ElementAt(p)->SetFlags(POINT_VC_SEAM, true);
    for (int i = 0; i < n; ++i)
      if (CPt* value = m_points->ElementAt(entries[i].value)) value->SetFlags(POINT_VC_SEAM, true);
  }
  DeleteGraph();
  if (objectFaces == nullptr || m_faces == nullptr) return;
  chwalk::ForEachChannelFace(*objectFaces, *m_faces, FACE_UNDEFINED, [&](unsigned int, const int* points,
                                                                         const int* values, int n) {
    for (int k = 0; k < n; ++k) {
      // The last corner pairs with the first, so the closing side is tested too.
      const int l = (k + 1) % n;
      if (values[k] == values[l]) continue;
      CPt* va = m_points->ElementAt(values[k]);
      CPt* vb = m_points->ElementAt(values[l]);
      // A value that cannot be looked up is passed over here, whereas in the first pass it counts
      // as a disagreement.
      if (va == nullptr || vb == nullptr || !ColourDiffers(Colour(va), Colour(vb), tolerance)) continue;
      for (CPt* p : {objectPoints->ElementAt(points[k]), objectPoints->ElementAt(points[l]), va, vb})
        if (p != nullptr) p->SetFlags(POINT_VC_SEAM, true);
    }
  });
}

bool CVCChannel::IsVCFrontier(CGeomInfo* info, int tolerance, const C3DEdge& edge, int a, int b) const {
  int values[2][2];
  if (const int answer = FrontierStart(info, m_faces, edge, a, b, values); answer >= 0) return answer == 1;
  // FrontierStart does not look at m_points, so the list is tested here; a value that cannot be
  // found counts as different.
  auto differ = [&](int i, int j) {
    if (i == j) return false;
    const CPt* va = m_points != nullptr ? m_points->ElementAt(i) : nullptr;
    const CPt* vb = m_points != nullptr ? m_points->ElementAt(j) : nullptr;
    return va == nullptr || vb == nullptr || ColourDiffers(Colour(va), Colour(vb), tolerance);
  };
  return chwalk::EdgeValuesDiffer(*info->GetSrcFaceList(), *m_faces, edge, a, b, values, differ);
}

// ---------------------------------------------------------------------------
// Weights

bool CWeightChannel::Compare(const CPt* a, const CPt* b, double tolerance) const {
  const float d = static_cast<const CWeightPoint*>(a)->weight - static_cast<const CWeightPoint*>(b)->weight;
  // The limit is included, so tolerance 0 matches equal weights and a negative one matches
  // nothing.
  return tolerance >= std::fabs(d);
}

void CWeightChannel::GetLimits(float& min, float& max) const {
  min = max = 0.0f;
  if (m_points == nullptr || m_points->GetSize() == 0) return;
  // Starting from the first weight rather than 0 keeps weights 2 and 5 from reporting a minimum of
  // 0; an empty list reports 0 for both.
  min = max = static_cast<const CWeightPoint*>(m_points->ElementAt(0))->weight;
  for (int i = 1; i < m_points->GetSize(); ++i) {
    const float w = static_cast<const CWeightPoint*>(m_points->ElementAt(i))->weight;
    if (w < min) min = w;
    if (w > max) max = w;
  }
}

void CWeightChannel::Normalize(bool invert) {
  if (m_points == nullptr || m_points->GetSize() == 0) return;
  float min = 0.0f, max = 0.0f;
  // The limits must be taken before the loop, which overwrites the weights they come from.
  GetLimits(min, max);
  float range = max - min;
  // Equal weights would divide by zero; with range 1 they all become 0, or 1 when inverted.
  // Otherwise 2, 3, 6 become 0, 0.25, 1, and inverted 1, 0.75, 0.
  if (range < 1e-15f) range = 1.0f;
  for (int i = 0; i < m_points->GetSize(); ++i) {
    float& w = static_cast<CWeightPoint*>(m_points->ElementAt(i))->weight;
    w = (w - min) / range;
    if (invert) w = 1.0f - w;
  }
}

// Hands the caller a reference in both cases: an added one on the channel's own list, where
// changes would show in the channel, or a new list holding one averaged weight per object point.
CWeightPointList* CWeightChannel::GetWeightPointOnlyList(CGeomInfo* info) {
  if (IsPointOnly()) {
    if (m_points != nullptr) m_points->AddRef();
    return GetWeightPointList();
  }
  CPointList* objectPoints = info != nullptr ? info->GetSrcPointList() : nullptr;
  auto* list = new CWeightPointList;
  const int pointCount = objectPoints != nullptr ? objectPoints->GetSize() : 0;
  list->SetSize(pointCount);
  InitGraph(info);
  for (int p = 0; p < pointCount; ++p) {
    int n = 0;
    const _ChannelConnectionInfo* entries = GetChannelPointsConnectedToPoint(p, n);
    // Each entry counts once, so weights 1, 2 and 6 at a point give 3. Missing values enter
    // neither the sum nor the count, and a point without values gets 0.
    double sum = 0.0;
    int used = 0;
    for (int i = 0; i < n; ++i)
      if (const CPt* value = m_points != nullptr ? m_points->ElementAt(entries[i].value) : nullptr) {
        sum += static_cast<const CWeightPoint*>(value)->weight;
        ++used;
      }
    auto* out = static_cast<CWeightPoint*>(list->ElementAt(p));
    out->flags = 0;
    out->weight = used > 0 ? float(sum / used) : 0.0f;
  }
  DeleteGraph();
  return list;
}
