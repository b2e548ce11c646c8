// What merging coplanar faces (C3DFaceList::MergeCoplanarFaces) asks of the
// channels: the pairs of destination and source channels, and the seam
// tests. A seam runs along an edge when the two faces of the edge disagree
// on the channel's values at the edge's points, or when only one of them
// carries values; the tests read the channel's face list and value list and
// the geometry faces of the bundle's source face list.
#pragma once

#include "3dqorl/objects/dependent_channels.h"
#include "3dqorl/geometry/face_graph.h"
#include "3dqorl/geometry/face_list_3d.h"
#include "3dqorl/geometry/geom_info.h"
#include "3dqorl/geometry/object_hooks.h"

// Texture coordinates: true when exactly one of the two channel faces is
// skipped (flags 0x1 or 0x2), false when both are, true when an edge point
// is not a corner of both geometry faces; otherwise true when, at an edge
// point whose coordinate entries differ, the two coordinates are further
// apart than tolerance (0: any difference).
bool IsUVFrontier(const CGeomInfo* info, const CChannel& channel, float tolerance, const C3DEdge& edge, int faceA,
                  int faceB);
// Vertex colours: the same validity and corner tests; then true when a red,
// green or blue byte of the colours at an edge point differs by more than
// tolerance between the faces (0: any difference), or between two
// consecutive corners of either face around the edge.
bool IsVCFrontier(const CGeomInfo* info, const CChannel& channel, int tolerance, const C3DEdge& edge, int faceA,
                  int faceB);
// Explicit normals: false when either channel face has flag 0x1, true when
// exactly one has flag 0x2, false when both have it, true when an edge point
// is not a corner of both geometry faces; otherwise true when the normals
// at an edge point are more than angle radians apart.
bool IsNormalFrontier(const CGeomInfo* info, const CChannel& channel, double angle, const C3DEdge& edge, int faceA,
                      int faceB);

// The channel pairs and the seam test of a merge (the geometry layer's
// merge hooks).
void MergeChannelPairs(const CDependentChannels& sources, const CDependentChannels& targets,
                       unsigned int faceCount, std::vector<CMergeChannel>& channels);
bool IsMergeSeam(const CGeomInfo* info, const CMergeChannel& channel, const C3DEdge& edge, int a, int b);
