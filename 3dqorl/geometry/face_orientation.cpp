// Normal unification: the face tagger that orients each part of a face
// list, and the list member that runs it.
#include "3dqorl/geometry/face_orientation.h"

#include <cmath>

#include "3dqorl/geometry/geom_info.h"

namespace {

// The unit vector from a to b; false when the two are 1e-15 apart or less.
bool UnitTowards(const C3DTPoint<float>& a, const C3DTPoint<float>& b, C3DTVector<float>& out) {
  out = b - a;
  // Written as a negated test so that a NaN length is refused too, and Normalize never divides by
  // a length near zero.
  if (!(out.Length() > 1e-15)) return false;
  out.Normalize();
  return true;
}

// The unit vectors from corner k of a face to its previous and next
// corners; false when either is degenerate.
bool CornerSides(const C3DPointList& points, const int* c, int n, int k, C3DTVector<float>& toPrev,
                 C3DTVector<float>& toNext) {
  const C3DTPoint<float>& w = *points[c[k]];
  // Both sides are computed before the results are combined, so toPrev and toNext are written even
  // when the corner is refused. Adding n - 1 instead of subtracting 1 keeps the index from going
  // negative at k = 0.
  const bool prev = UnitTowards(w, *points[c[(k + n - 1) % n]], toPrev);
  const bool next = UnitTowards(w, *points[c[(k + 1) % n]], toNext);
  return prev && next;
}

// Either sign counts, since two faces may run along one line in opposite senses; 0.995 allows
// about 5.7 degrees.
bool NearlyParallel(double dot) { return dot > 0.995 || dot < -0.995; }

}  // namespace

CUnifyTagger::~CUnifyTagger() {}

bool CUnifyTagger::InitProcess(CGeomInfo* info) {
  // Walk looks up neighbours in this graph, so it has to exist before a part is processed;
  // EndProcess releases it.
  m_faces->InitEdgeToFaceGraph(info);
  m_settled.SetSize(m_faces->GetSize(), false);
  m_queue.reserve(3);
  static_cast<const C3DPointList*>(m_points)->GetBoundingBox(m_box, 0, false, nullptr);
  return true;
}

void CUnifyTagger::EndProcess(unsigned int) { m_faces->DeleteEdgeToFaceGraph(); }

C3DTVector<float> CUnifyTagger::Normal(int face) const {
  C3DFace view;
  C3DTVector<float> n;
  if (Faces().GetFace(unsigned(face), view)) view.GetNormal(m_info, n, true);
  return n;
}

void CUnifyTagger::Flip(int face) {
  CFace view;
  if (!m_faces->GetFace(unsigned(face), view)) return;
  view.Flip();
  // The bit is toggled, not set: a face turned by Walk and again by FaceOutward is back in its
  // first direction and reads false.
  m_flipped->SetAt(unsigned(face), !m_flipped->GetAt(unsigned(face)));
}

// Breadth-first over shared edges. A face is settled when it is queued, so it enters the queue
// once and is not turned again during the walk; the first face to reach it decides its direction.
void CUnifyTagger::Walk(int start) {
  m_settled.SetAt(unsigned(start), true);
  m_queue.clear();
  m_queue.push_back(start);
  CFace f, e;
  for (size_t head = 0; head < m_queue.size(); ++head) {
    const int face = m_queue[head];
    m_faces->GetFace(unsigned(face), f);
    const int n = f.GetSize();
    for (int k = 0; k < n; ++k) {
      const int a = f[k], b = f[(k + 1) % n];
      if (a == b) continue;
      // Two faces agree when they run their shared edge in opposite
      // directions.
      const bool forward = f.IsFaceEdge(a, b, true) != -1;
      int count = 0;
      const int* around = m_faces->GetFacesConnectedToEdge(C3DEdge(a, b), count);
      for (int i = 0; i < count; ++i) {
        const int other = around[i];
        // This also skips the current face itself, which was settled before it was queued.
        if (m_settled.GetAt(unsigned(other))) continue;
        m_faces->GetFace(unsigned(other), e);
        // With a = 4 and b = 7, a neighbour that also lists 4 then 7 gives the same answer as f
        // and is flipped; one that lists 7 then 4 is kept.
        if ((e.IsFaceEdge(a, b, true) != -1) == forward) Flip(other);
        m_settled.SetAt(unsigned(other), true);
        m_queue.push_back(other);
      }
    }
  }
}

bool CUnifyTagger::Attach(int face) {
  const C3DPointList& points = *static_cast<const C3DPointList*>(m_points);
  int n = 0;
  const int* c = m_faces->GetIndexes(unsigned(face), n);
  bool haveNormal = false;
  C3DTVector<float> normal;
  for (int k = 0; k < n; ++k) {
    C3DTVector<float> e1, e2;
    if (!CornerSides(points, c, n, k, e1, e2)) continue;
    // The normal is worked out once, at the first usable corner, and stays valid because the face
    // is flipped only just before returning.
    if (!haveNormal) {
      normal = Normal(face);
      haveNormal = true;
    }
    int count = 0;
    const int* around = m_faces->GetFacesConnectedToPoint(c[k], count);
    for (int i = 0; i < count; ++i) {
      const int q = around[i];
      if (!m_settled.GetAt(unsigned(q))) continue;
      const float g = float(normal * Normal(q));
      // Close to coplanar, within about 26 degrees, whichever way the normals point; the sign of g
      // is kept for the flip below.
      if (!(std::fabs(g) >= 0.9f)) continue;
      int qn = 0;
      const int* qc = m_faces->GetIndexes(unsigned(q), qn);
      const int position = m_faces->IsFaceIndex(unsigned(q), c[k]);
      C3DTVector<float> q1, q2;
      // The position test comes first because CornerSides would index qc with it.
      if (position < 0 || !CornerSides(points, qc, qn, position, q1, q2)) continue;
      if (NearlyParallel(e1 * q1) || NearlyParallel(e1 * q2) || NearlyParallel(e2 * q1) || NearlyParallel(e2 * q2)) {
        m_settled.SetAt(unsigned(face), true);
        // A g of -0.97, say, means the same plane seen from the other side, so this face is turned
        // to match the settled one.
        if (g < 0) Flip(face);
        return true;
      }
    }
  }
  return false;
}

void CUnifyTagger::FaceOutward(const int* faces, int count) {
  static const float kDirections[6][3] = {{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  const C3DTVector<float> diagonal = m_box.max - m_box.min;
  double best[6];
  int chosen[6];
  double facing[6] = {0, 0, 0, 0, 0, 0};
  for (int s = 0; s < 6; ++s) {
    // The diagonal serves as the starting bound; a side that finds no suitable face keeps it and
    // loses to any side that found one.
    best[s] = diagonal.Length();
    chosen[s] = -1;
  }
  C3DFace view;
  for (int i = 0; i < count; ++i) {
    const int face = faces[i];
    if (!Faces().GetFace(unsigned(face), view)) continue;
    C3DTPoint<float> centre;
    view.GetCenter(m_info, centre);
    // The order matches kDirections: the three minimum sides, then the three maximum sides.
    const double distance[6] = {double(centre.x) - m_box.min.x, double(centre.y) - m_box.min.y,
                                double(centre.z) - m_box.min.z, double(m_box.max.x) - centre.x,
                                double(m_box.max.y) - centre.y, double(m_box.max.z) - centre.z};
    bool haveNormal = false;
    C3DTVector<float> normal;
    for (int s = 0; s < 6; ++s) {
      if (!(distance[s] < best[s])) continue;
      if (!haveNormal) {
        view.GetNormal(m_info, normal, true);
        haveNormal = true;
      }
      const C3DTVector<float> direction(kDirections[s][0], kDirections[s][1], kDirections[s][2]);
      const float dot = float(normal * direction);
      // Only faces roughly parallel to the side qualify, in either sense; facing keeps the sign,
      // negative when the normal points into the box.
      if (std::fabs(dot) > 0.9f) {
        best[s] = distance[s];
        chosen[s] = face;
        facing[s] = dot;
      }
    }
  }
  // The side whose face lies nearest to it decides.
  int side = 0;
  for (int s = 1; s < 6; ++s)
    if (best[s] < best[side] && chosen[s] != -1) side = s;
  if (chosen[side] == -1 || !(facing[side] < 0)) return;
  // If the nearest side is maximum z and its face has normal (0, 0, -1), facing is -1 and the part
  // is turned. Flipping every face together preserves the agreement across shared edges.
  for (int i = 0; i < count; ++i) Flip(faces[i]);
}

void CUnifyTagger::ProcessGroup(int* faces, int count) {
  for (int i = 0; i < count; ++i) {
    if (m_settled.GetAt(unsigned(faces[i]))) continue;
    Walk(faces[i]);
    // A face attached here can anchor later ones in the same pass. One that finds no match stays
    // unsettled until the outer loop reaches it and starts a walk from it, so the whole part is
    // settled before FaceOutward.
    for (int j = 0; j < count; ++j)
      if (!m_settled.GetAt(unsigned(faces[j]))) Attach(faces[j]);
  }
  FaceOutward(faces, count);
  // The settled marks are cleared for the faces of this part only.
  for (int i = 0; i < count; ++i) m_settled.SetAt(unsigned(faces[i]), false);
}

bool C3DFaceList::UnifyNormals(CGeomInfo* info, CBitArray& flipped) {
  // Sized and cleared before the checks, so a caller that gets false still has one false bit per
  // face.
  flipped.SetSize(GetSize(), false);
  // The info must describe this very list, as the tagger takes normals and centres through it, and
  // the indices are checked because corners are looked up in the point list directly.
  if (info == nullptr || info->GetSrcFaceList(false) != this || info->GetSrc3DPointList(false) == nullptr ||
      !CheckIndexes(unsigned(info->GetSrc3DPointList(false)->GetSize())))
    return false;
  if (GetSize() == 0) return true;
  CUnifyTagger tagger(&flipped);
  TagFaces(info, tagger, false);
  return true;
}
