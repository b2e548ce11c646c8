// What a contraction must never do to the surface, whatever its grade: lay
// a changed face flat, leave two faces on the same three points, or give an
// edge more than two faces where neither of the edges merged into it had
// more. The reduction loop refuses such a contraction as it refuses a face
// turning over.
#pragma once

#include <vector>

#include "3dqorl/geometry/point_types.h"
#include "tessarincore/decimation/ext_point.h"

class C3DFaceList;
struct CMeasuredMove;

class CContractionCheck {
 public:
  enum Fault {
    kNone = 0,
    kFlatFace,         // a changed face of zero area that had an area
    kDuplicateFace,    // two faces on the same three points
    kNonManifoldEdge,  // an edge of more than two faces, new
  };

  // The first fault of contracting removed into kept at position, on the
  // current faces of the list (its point graph built). Only triangles of
  // points of the list count. The work is that of the faces of both points,
  // or, when kept is a hub (kHubFaces) that stays where it is, of the faces
  // of removed and of its neighbours. measured, when given and complete for
  // this contraction on the faces as they stand, tells which changed faces
  // come out flat without measuring them again.
  Fault Examine(const CExtPointList& points, const C3DFaceList& faces, int kept, int removed,
                const C3DTPoint<float>& position, const CMeasuredMove* measured = nullptr);

 private:
  // A triangle of one point of the pair and not the other: the face, its
  // two other corners and all three.
  struct Side {
    int face, a, b;
    const int* corners;
  };
  std::vector<Side> m_removedSide, m_keptSide;
  // The third corners of the triangles holding both points.
  std::vector<int> m_apexes;
  // The other corners of the removed point's side, each once, when the
  // kept point is a hub that stays.
  std::vector<int> m_near;
};
