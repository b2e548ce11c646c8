#include "tessarincore/decimation/contraction_check.h"

#include <algorithm>
#include <bit>
#include <cstdint>

#include "3dqorl/geometry/face_list_3d.h"
#include "3dqorl/geometry/geometry_functions.h"
#include "tessarincore/decimation/pair_cost.h"

namespace {

// The corners of face f when it is a triangle of points of the list, else
// null. Always inlined: the check asks it of every face of both points.
[[gnu::always_inline]] inline const int* Triangle(const C3DFaceList& faces, int f, int pointCount) {
  int n = 0;
  const int* c = faces.GetIndexes(unsigned(f), n);
  if (c == nullptr || n != 3) return nullptr;
  // A negative corner is a large unsigned one.
  const unsigned int bound = static_cast<unsigned int>(pointCount);
  if (static_cast<unsigned int>(c[0]) >= bound || static_cast<unsigned int>(c[1]) >= bound ||
      static_cast<unsigned int>(c[2]) >= bound)
    return nullptr;
  return c;
}

bool Holds(const int* c, int point) { return c[0] == point || c[1] == point || c[2] == point; }

// The same coordinates to the bit.
bool SameBits(const C3DTPoint<float>& a, const C3DTPoint<float>& b) {
  return std::bit_cast<uint32_t>(a.x) == std::bit_cast<uint32_t>(b.x) &&
         std::bit_cast<uint32_t>(a.y) == std::bit_cast<uint32_t>(b.y) &&
         std::bit_cast<uint32_t>(a.z) == std::bit_cast<uint32_t>(b.z);
}

}  // namespace

CContractionCheck::Fault CContractionCheck::Examine(const CExtPointList& points, const C3DFaceList& faces, int kept,
                                                    int removed, const C3DTPoint<float>& position,
                                                    const CMeasuredMove* measured) {
  const int pointCount = points.GetSize();
  m_removedSide.clear();
  m_keptSide.clear();
  m_apexes.clear();
  m_near.clear();

  int removedFaces = 0, keptFaces = 0;
  const int* ofRemoved = faces.GetFacesConnectedToPoint(removed, removedFaces);
  const int* ofKept = faces.GetFacesConnectedToPoint(kept, keptFaces);
  for (int i = 0; ofRemoved != nullptr && i < removedFaces; ++i) {
    const int* c = Triangle(faces, ofRemoved[i], pointCount);
    if (c == nullptr) continue;
    if (Holds(c, kept)) {
      for (int k = 0; k < 3; ++k)
        if (c[k] != kept && c[k] != removed) m_apexes.push_back(c[k]);
      continue;
    }
    const int at = c[0] == removed ? 0 : c[1] == removed ? 1 : 2;
    const Side side{ofRemoved[i], c[(at + 1) % 3], c[(at + 2) % 3], c};
    // A face on a repeated corner is flat already and has no edge to lose.
    if (side.a == side.b || side.a == removed || side.b == removed) continue;
    m_removedSide.push_back(side);
  }

  // The kept point's triangles that lack the removed point. A hub that
  // stays in place moves none of them, and only those on a neighbour of the
  // removed point can meet its faces: they are found from the neighbours'
  // faces when those are fewer.
  const C3DExtPoint* k = points[kept];
  bool whole = true;
  if (keptFaces >= kHubFaces && k != nullptr && k->x == position.x && k->y == position.y && k->z == position.z) {
    for (const Side& s : m_removedSide) m_near.push_back(s.a), m_near.push_back(s.b);
    std::sort(m_near.begin(), m_near.end());
    m_near.erase(std::unique(m_near.begin(), m_near.end()), m_near.end());
    long long around = 0;
    for (const int x : m_near) {
      int n = 0;
      faces.GetFacesConnectedToPoint(x, n);
      around += n;
    }
    whole = around >= keptFaces;
  }
  auto addKept = [&](int f, const int* c) {
    const int at = c[0] == kept ? 0 : c[1] == kept ? 1 : 2;
    const Side side{f, c[(at + 1) % 3], c[(at + 2) % 3], c};
    if (side.a != side.b && side.a != kept && side.b != kept) m_keptSide.push_back(side);
  };
  if (whole) {
    for (int i = 0; ofKept != nullptr && i < keptFaces; ++i) {
      const int* c = Triangle(faces, ofKept[i], pointCount);
      if (c != nullptr && !Holds(c, removed)) addKept(ofKept[i], c);
    }
  } else {
    for (const int x : m_near) {
      int n = 0;
      const int* list = faces.GetFacesConnectedToPoint(x, n);
      for (int i = 0; list != nullptr && i < n; ++i) {
        const int* c = Triangle(faces, list[i], pointCount);
        if (c == nullptr || !Holds(c, kept) || Holds(c, removed)) continue;
        // A face on two neighbours is met from both.
        bool seen = false;
        for (const Side& s : m_keptSide) seen |= s.face == list[i];
        if (!seen) addKept(list[i], c);
      }
    }
  }

  // Flat: the changed faces, each with the first of its corners that is one
  // of the pair at the new position. A face that already was flat is left
  // to be. The hub's faces that were not gathered do not move. The faces
  // of both sides are among those a complete measure of this contraction
  // measured, to the same values.
  const bool known = measured != nullptr && measured->complete && measured->kept == kept &&
                     measured->removed == removed && SameBits(measured->position, position);
  auto laidFlat = [&](const int* c, int face) {
    if (known) {
      if (std::find(measured->flat.begin(), measured->flat.end(), face) == measured->flat.end()) return false;
      return GetCompacityFactor(*points[c[0]], *points[c[1]], *points[c[2]]) != 0.0;
    }
    const C3DTPoint<float>* moved[3] = {points[c[0]], points[c[1]], points[c[2]]};
    for (int j = 0; j < 3; ++j) {
      if (c[j] == kept || c[j] == removed) {
        moved[j] = &position;
        break;
      }
    }
    return GetCompacityFactor(*moved[0], *moved[1], *moved[2]) == 0.0 &&
           GetCompacityFactor(*points[c[0]], *points[c[1]], *points[c[2]]) != 0.0;
  };
  for (const Side& s : m_removedSide)
    if (laidFlat(s.corners, s.face)) return kFlatFace;
  for (const Side& s : m_keptSide)
    if (laidFlat(s.corners, s.face)) return kFlatFace;

  // Duplicate: a face of the removed point becomes one the kept point has.
  for (const Side& r : m_removedSide)
    for (const Side& s : m_keptSide)
      if ((r.a == s.a && r.b == s.b) || (r.a == s.b && r.b == s.a)) return kDuplicateFace;

  // Non-manifold: the edge (kept, x) takes the faces of both edges to x but
  // those holding the pair, which collapse. Only a corner x of both sides
  // can gain faces.
  for (const Side& r : m_removedSide) {
    for (const int x : {r.a, r.b}) {
      int ofK = 0;
      for (const Side& s : m_keptSide) ofK += s.a == x || s.b == x;
      if (ofK == 0) continue;
      int ofR = 0, both = 0;
      for (const Side& s : m_removedSide) ofR += s.a == x || s.b == x;
      for (const int apex : m_apexes) both += apex == x;
      if (ofK + ofR > 2 && ofK + both <= 2 && ofR + both <= 2) return kNonManifoldEdge;
    }
  }
  return kNone;
}
