// C3DPointSymetryMap: the pairing of the points of an object with their
// mirror points across the plane through the centre of its box,
// perpendicular to one axis, and the mirror-edge query that a symmetric
// reduction asks for every contraction.
#pragma once

#include "3dqorl/geometry/face_graph.h"
#include "3dqorl/geometry/point_list_3d.h"
#include "qorltools/runtime/element_array.h"
#include "qorltools/runtime/hash_map.h"

class CFaceList;

// The mirror axis; any other value is taken as x.
enum _AXIS_INFO : int {
  AXIS_X = 0,
  AXIS_Y = 1,
  AXIS_Z = 2,
};

// Point index to mirror point index, stored both ways; a point that is its
// own mirror maps to itself; a point without a mirror has no entry.
// Reference counted: released with DeleteMe.
class C3DPointSymetryMap : public CIntMap, public CInstanciatedObject {
 public:
  enum SymetricEdgeInfo : int {
    SYMMETRIC_EDGE_NONE = 0,  // no mirror edge
    SYMMETRIC_EDGE_FOUND = 1,
    SYMMETRIC_EDGE_SELF = 2,  // the edge is its own mirror
  };

  C3DPointSymetryMap() = default;

  // The mirror of edge when both ends are paired and the mirrored edge is a
  // side of a face of faces (whose point-to-face graph must be built).
  // mirror holds the smaller index first, or, with keepOrder and result 1,
  // the mirrors of edge's first and second ends in that order.
  SymetricEdgeInfo GetSymetricEdge(const CFaceList* faces, const C3DEdge& edge, C3DEdge& mirror,
                                   bool keepOrder) const;

 protected:
  ~C3DPointSymetryMap() override = default;
};

// Pairs every point with the nearest point of its mirror cell within
// tolerance × (extent on the axis) / 20 of its exact mirror position. Null
// for an empty list; an empty map when the extent on the axis is below
// 1e-15. The caller releases the map with DeleteMe.
C3DPointSymetryMap* InitSymetryMap(const C3DPointList& points, _AXIS_INFO axis, double tolerance);
