// The status of points derived from the faces that use them: unused points
// (POINT_INVALID), border, inner-edge and near-border points, and the
// removal of unused points with the old-to-new index map that the caller
// applies to its faces.
#pragma once

#include "qorltools/runtime/xarray.h"

class CPointList;
class CFaceList;
class CEdgeToFaceGraph;

// Marks with POINT_INVALID the points that no live face uses (faces with
// flags 0x1 or 0x2 do not count). With keep false the mark is first cleared
// on every point; with keep true existing marks stay.
void SetInvalidPoints(CPointList& points, const CFaceList& faces, bool keep);

// Sets POINT_BORDER on both ends of every edge of the graph with exactly one
// face and POINT_INNER_EDGE on both ends of the others; with nearBorder,
// the end of an edge that lacks POINT_BORDER while the other end has it gets
// POINT_NEAR_BORDER. The three bits are cleared on every point first.
void SetBorderPointsStatus(CPointList& points, const CEdgeToFaceGraph& edgeToFaces, bool nearBorder);

// Removes the points marked POINT_INVALID (first marking, with faces given,
// the points no live face uses, keeping existing marks). True when a point
// was removed; map, when given, then holds for every old index the new one
// or 0xFFFFFFFF. With nothing removed the map is emptied and freed. The
// faces are not renumbered here.
bool CleanPoints(CPointList& points, CFaceList* faces, CXArray<unsigned int, unsigned int>* map);
