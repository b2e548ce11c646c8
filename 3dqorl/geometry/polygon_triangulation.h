// Ear clipping of one polygon in its own plane, and the reusable work area
// that C3DFace::Triangulate cuts faces of a face list with.
//
// The polygon's corners sit in a C2DPointExtList ('2DEX', 64-byte elements):
// each element is a 2D point followed by the corner's scratch data, and the
// ring of corners not yet cut off is linked through those elements, so a
// work list reused from face to face allocates nothing once it has held the
// largest polygon.
#pragma once

#include <cstdint>
#include <vector>

#include "3dqorl/geometry/point_elements.h"
#include "3dqorl/geometry/point_list.h"
#include "3dqorl/geometry/face_geometry.h"
#include "3dqorl/geometry/face_list.h"

class CGeomInfo;

// The scratch part of one corner of the working polygon, laid in a '2DEX'
// element right after its 2D point (x, y: the corner in the face's plane).
// The element methods neither construct nor copy it.
struct CTriangulationNode {
  bool convex;         // the corner's angle is >= 0
  double angle;        // signed corner angle in radians, negative when reflex
  int32_t pointIndex;  // the corner's index in the 3D point list
  int32_t cornerRank;  // the corner's position in the polygon, 0 .. n-1
  int32_t prev;        // neighbouring nodes in the ring still to cut
  int32_t next;
};
inline constexpr size_t kTriangulationNodeOffset = sizeof(C2DTPoint<float>);
static_assert(kTriangulationNodeOffset % alignof(CTriangulationNode) == 0 &&
                  kTriangulationNodeOffset + sizeof(CTriangulationNode) <= C2DPointExtMethods::kElementSize,
              "a triangulation node must fit a 2DEX element");

// The sharpness above which a convex corner is cut only when no sharper
// convex corner is left in the ring.
constexpr double kTriangulationBluntAngle = 1.58;

// The 2D point and the scratch part of node i of a work list.
inline C2DTPoint<float>* GetTriangulationPoint(C2DPointExtList& work, int i) { return work.ElementAt(i); }
inline CTriangulationNode* GetTriangulationNode(C2DPointExtList& work, int i) {
  return reinterpret_cast<CTriangulationNode*>(reinterpret_cast<uint8_t*>(work.ElementAt(i)) +
                                               kTriangulationNodeOffset);
}

// Cuts the polygon held by nodes 0 .. n-1 of `work` (x, y and pointIndex
// set; the ring, ranks and angles are set here). Every ear whose three
// corners carry different point indices is written to `triangles` as the
// corner ranks (v, next, prev), which keeps the polygon's turning sense;
// ears folding onto a repeated point index are dropped. `triangles` must
// have room for 3·(n−2) values. Returns the number of triangles written:
// n−2, or fewer for dropped folds or when no convex corner with a positive
// angle is left. n below 3 gives 0. Where the cuts leave one corner in
// more than 256 triangles (a long convex stretch cut into one fan), the
// polygon is cut again with each fan ended at a few triangles, and that
// cut is kept when it writes as many triangles and crowds no corner as much.
int ClipPolygonEars(C2DPointExtList& work, int n, int* triangles);
// The same cuts, found either by walking the ring for every question
// (indexed false) or through an ordered index of the corners (true), which
// keeps a large polygon from taking quadratic time. ClipPolygonEars indexes
// large polygons only.
int ClipPolygonEarsWith(C2DPointExtList& work, int n, int* triangles, bool indexed);

// The same on plain coordinates: xy holds n (x, y) pairs, pointIndices the
// corners' point indices (null: 0 .. n-1). The work list is sized to n.
int TriangulatePolygon2D(C2DPointExtList& work, const float* xy, const int* pointIndices, int n,
                         int* triangles);

// Sizes a list of triangles to count faces (default capacity 3): a cut
// keeps the first count faces; a list that grows is emptied first.
void ResizeTriangleList(CFaceList& list, unsigned int count);
// Empties a face list; a 3D face list drops its caches as well.
void EmptyFaceList(CFaceList& list);

// The source and destination face lists of channel k of a bundle; both
// null when the destination set lacks that channel.
void GetTriangulationChannelLists(const CGeomInfo* geom, int k, CFaceList*& source, CFaceList*& destination);

// The reusable work area of one triangulation run: the geometry bundle, the
// views on the face being written and on the channel face being read, the
// working polygon, and the lists of the channel last visited. Only the
// working polygon's storage and the channel list pointers survive from one
// face to the next; the views point into the destination lists and go
// stale when someone else resizes them.
class CTriangulateFaceHelper {
 public:
  explicit CTriangulateFaceHelper(const CGeomInfo* geom) : geom(geom) {}
  CTriangulateFaceHelper(const CTriangulateFaceHelper&) = delete;
  CTriangulateFaceHelper& operator=(const CTriangulateFaceHelper&) = delete;

  const CGeomInfo* geom;
  CFace output;
  CFace channelFace;
  C2DPointExtList polygon;
  CFaceList* channelSource = nullptr;
  CFaceList* channelDestination = nullptr;
  // The corner ranks of the cut triangles, three per triangle.
  std::vector<int> triangles;
};
