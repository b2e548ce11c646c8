// Costing and grading of candidate contractions: how constrained a point
// is (its move factor), which placements a pair may use and the cheapest of
// them with its error, and the quality grade of a planned contraction from
// the faces it would change.
//
// CPairCosting holds the scratch of these operations (the pair quadric,
// the candidate position, the searches' scratch and the face-query
// buffers); each reducible object owns one and hands it its mode word, its
// working symmetry map and its quality box.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "3dqorl/geometry/face_graph.h"
#include "3dqorl/geometry/point_types.h"
#include "qorltools/runtime/hash_map.h"
#include "tessarincore/decimation/contraction_cost.h"
#include "tessarincore/decimation/optimize_mode.h"
#include "tessarincore/decimation/quadric_placement.h"

class C3DFaceList;

// The larger, the less a point may move.
enum _MOVE_FACTOR : int {
  MOVE_FACTOR_FREE = 1,
  MOVE_FACTOR_FEATURE = 2,   // normal break or corner
  MOVE_FACTOR_MATERIAL = 3,  // material frontier
  MOVE_FACTOR_SEAM = 4,      // border with an inner edge, texture seam, colour break
  MOVE_FACTOR_BORDER = 5,    // border only
  MOVE_FACTOR_MIRROR = 6,    // its own mirror
  MOVE_FACTOR_SPECIAL = 7,   // point property 0x80
  MOVE_FACTOR_FIXED = 8,     // not selected for reduction
};

// Placements a pair may use, as a mask.
enum : unsigned int {
  PLACEMENT_OPTIMAL = 2,
  PLACEMENT_EDGE = 4,
  PLACEMENT_FIRST = 8,
  PLACEMENT_SECOND = 16,
};

// What the costing reads of its object.
struct CPairCostContext {
  OPTIMIZE_MODE_WORD mode = 0;
  // Point to mirror point; null without a symmetric reduction.
  const CIntMap* symmetry = nullptr;
  // A new point outside this box is refused.
  C3DTPoint<float> qualityMin;
  C3DTPoint<float> qualityMax;
  // A power of two the errors are stored at: 1, or for an object so large
  // that its squared sizes leave the float range, the inverse square of
  // its extent, so that the stored costs still tell contractions apart.
  double costScale = 1.0;
};

// What a grading measured of one planned contraction: when complete, the
// shape of every changed triangle at the new position was measured (the
// faces of either point but not both, the kept point no hub left in
// place), and flat lists those whose compactness came out exactly 0.
struct CMeasuredMove {
  bool complete = false;
  int kept = -1;
  int removed = -1;
  C3DTPoint<float> position;
  std::vector<int> flat;
};

// A point of this many faces or more is a hub (a fan's centre): its own
// edges are costed again only when they come out of the heap, and a
// contraction that leaves it in place grades only the faces that move.
inline constexpr int kHubFaces = 256;

class CPairCosting {
 public:
  // The move factor of point p (index i). Sets edgeBound when the point
  // lies on a texture seam, a normal break or a corner that the mode
  // keeps (in the border case it becomes the point's corner status); the
  // caller clears it before grading a pair.
  static _MOVE_FACTOR GetPointMoveFactor(const CPairCostContext& context, const C3DTPoint<float>* p, int i,
                                         bool& edgeBound);

  // Fills cost, placement and flags of the record, whose two indices must
  // be points of the list. The pair quadric and the candidate position stay
  // in the scratch fields below.
  void ComputePairCost(const CPairCostContext& context, const CExtPointList& points, CInitialCost* record);

  // The grade of contracting removed into kept at position: 3 when the
  // position leaves the quality box or a changed face turns over, 2 when
  // the changed faces lose too much compactness, else 1. A hub kept where
  // it is grades the removed point's faces only: the hub's others keep
  // their shape.
  CONTRACTION_PRIORITY VerifyPairQuality(const CPairCostContext& context, const CExtPointList& points,
                                         const C3DFaceList& faces, int kept, int removed,
                                         const C3DTPoint<float>& position);

  // The unit normal of a triangle: the cross product in float with products
  // in double, (1, 0, 0) when all its components are below 1e-15 in
  // magnitude, normalised when longer than 1e-15.
  static C3DTVector<float> ComputeTriangleNormal(const C3DTPoint<float>& p0, const C3DTPoint<float>& p1,
                                                 const C3DTPoint<float>& p2);

  // Whether triangle a0 a1 a2 faces against b0 b1 b2: the dot product of
  // their ComputeTriangleNormal normals is not above 0.
  static bool TurnsOver(const C3DTPoint<float>& b0, const C3DTPoint<float>& b1, const C3DTPoint<float>& b2,
                        const C3DTPoint<float>& a0, const C3DTPoint<float>& a1, const C3DTPoint<float>& a2);

  // Between OpenShapes and CloseShapes the points and faces do not change:
  // the gradings around a point of many faces (kHubFaces) keep the shape
  // each face has before the contraction (its compactness and cross
  // product) for the next grading instead of measuring it again. Outside,
  // every grading measures afresh.
  void OpenShapes();
  void CloseShapes() { m_shapesOpen = false; }

  CSymMatrix pairQuadric;
  C3DTPoint<float> candidate;
  CQuadricPlacement placement;
  CFaceGraphHelper faceHelper;
  // What the last VerifyPairQuality measured.
  CMeasuredMove measured;
  // While the shapes are open, a contraction that moves a hub is first
  // graded from bounds on the hub's faces (HubGrade); false grades
  // every one by the walk of its changed faces, as tests compare.
  bool boundHubs = true;
  // How many gradings the hub's bounds decided.
  unsigned long long hubBoundsDecided = 0;

  CPairCosting();
  ~CPairCosting();
  CPairCosting(const CPairCosting&) = delete;
  CPairCosting& operator=(const CPairCosting&) = delete;

 private:
  // The shape of a face before the contraction, measured while the shapes
  // were open under stamp.
  struct CKeptShape {
    int face = -1;
    uint32_t stamp = 0;
    C3DTVector<float> cross;
    double compactness = 0.0;
  };
  // The kept shapes of face f (corners c): f's entry of the last measure
  // under the open stamp, else measured now.
  const CKeptShape& ShapeOf(int f, const int* c, const C3DExtPoint* p);

  // The faces of a hub measured for the bounds, once per opening.
  struct CHubFaces;
  void MeasureHub(CHubFaces& hub, const C3DFaceList& faces, const C3DExtPoint* p, int point);
  // The grade of moving hubPoint (hubFaces faces) to position in a
  // contraction with other when it does not depend on the order of the
  // changed faces (3 or 2), else 0 for the walk to decide: each face is
  // cleared by the bounds or measured, and a needle's turn is decided
  // against every face that could stand in for it.
  unsigned int HubGrade(const C3DFaceList& faces, const C3DExtPoint* p, int hubPoint, int hubFaces, int other,
                        const C3DTPoint<float>& position, bool compact);
  // HubGrade for a contraction in which kept or removed is a hub that
  // moves (the box's test first); 0 when the walk must grade.
  [[gnu::noinline]] unsigned int GradeMovedHub(const CPairCostContext& context, const C3DFaceList& faces,
                                               const C3DExtPoint* p, int kept, int keptFaces, int removed,
                                               int removedFaces, const C3DTPoint<float>& position);

  std::unique_ptr<CHubFaces> m_hub;
  std::vector<int> m_moving;  // the faces that move when a hub stays
  // Kept shapes by face number modulo their count; empty until first used.
  std::vector<CKeptShape> m_shapes;
  uint32_t m_shapeStamp = 0;
  bool m_shapesOpen = false;
  // The seam bits the costing's last mode keeps (none for mode 0).
  OPTIMIZE_MODE_WORD m_seamMode = 0;
  unsigned int m_seams = 0;
};
