// C3DFaceTree: a bounding-volume hierarchy over the triangles of a face
// grid map's cache records, for closest-face queries whose cost does not
// grow with the number of long faces that pass near a point. A uniform
// grid lists every face in each cell it crosses: around the centre of a fan
// every cell lists nearly all of the fan's faces, and a query there
// measures them all. Here each node bounds its faces twice: with an
// axis-aligned box, and with a thick triangle (a triangle spanned by three
// of the node's corners and the largest distance of any corner from it),
// which fits a long thin face, and a wedge of such faces, closely. A query
// opens a node only when the larger of the two distances can still beat
// the best face so far.
//
// Leaves measure a face as the grid search does (the plane distance first,
// then the cached exact distance when the plane distance can still win), so
// a query finds the grid's closest distance; where the plane distance's
// single-precision rounding would hide a face that is nearer at a corner,
// the tree measures it anyway. A built tree is only read: queries may run
// from several threads at once.
#pragma once

#include <cstdint>
#include <vector>

#include "3dqorl/geometry/face_grid_map.h"

class C3DFaceTree {
 public:
  // Faces per leaf at most.
  static constexpr unsigned int kLeafFaces = 4;

  // The tree over the filled records among count (a record is filled when
  // its normal is not zero: the grid build leaves deleted and malformed
  // faces at their initial values).
  C3DFaceTree(const CGridFaceCache* records, unsigned int count);

  // The face nearest to point, or 0xFFFFFFFF; distance receives the best
  // distance found among the faces nearer than maxDistance (+infinity when
  // none). A face at exactly maxDistance or beyond is not returned. records
  // are those the tree was built over. A hint (a face an earlier search
  // gave) is measured first: nothing beats a face the point lies on, so when the
  // point lies on the hint the hint is the answer, at distance 0, where the
  // search could give another face the point lies on.
  unsigned int FindClosestFace(const CGridFaceCache* records, const C3DTPoint<double>& point, double& distance,
                               double maxDistance, unsigned int hint = 0xFFFFFFFFu) const;

  unsigned int GetFaceCount() const { return unsigned(m_faces.size()); }
  unsigned int GetNodeCount() const { return unsigned(m_nodes.size()); }

 private:
  struct Node {
    float lo[3], hi[3];   // the axis-aligned box (corners are floats: exact)
    float span[3][3];     // the thick triangle: three of the node's corners
    double thickness;     // how far from that triangle the node's faces may lie
    uint32_t first;       // a leaf's first entry of m_faces; an inner node's first child
    uint32_t count;       // a leaf's face count; 0 for an inner node (children first, first + 1)
    // What a query's distance to the triangle reads of the triangle alone
    // on every visit, worked out once (SetSpan): its edges from the first
    // corner, its normal and the normal's squared length, and whether it is
    // too flat to have a plane.
    double ab[3], ac[3], n[3];
    double nn;
    bool flat;
  };

  // The node's triangle from t, with what SetSpan keeps of it.
  static void SetSpan(Node& node, const double t[3][3]);
  // The squared distance from p to the node's triangle.
  static double SquaredSpanDistance(const Node& node, const double p[3]);
  // The squared lower bound of the distance from p to the node's faces,
  // or reach² when it is at least reach (the thick triangle then left out).
  static double SquaredBound(const Node& node, const double p[3], double reach);
  // Sets a leaf's two bounds from its faces' corners, and an inner node's
  // from its children's bounds.
  void BoundLeaf(Node& node, const CGridFaceCache* records) const;
  void BoundInner(Node& node) const;

  std::vector<Node> m_nodes;
  std::vector<uint32_t> m_faces;  // face indices, leaf by leaf
  // How far a lower bound may be trusted: the float arithmetic of the
  // plane distance can put a face's measured distance that much below its
  // true distance.
  double m_slack = 0;
};
