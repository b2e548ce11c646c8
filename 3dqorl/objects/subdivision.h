// One level of surface refinement on a geometric object's faces: Loop's
// scheme on triangles, Catmull-Clark's on quadrangles. Each refined face
// gives four faces that take its properties; border points stay, border
// edges get midpoints; the channels follow by linear interpolation (their
// values are never smoothed), point and face normals are left to be rebuilt
// on demand.
#pragma once

#include <cstdint>

class C3DGeomObject;

// Refines the usable faces of object that have corners corners (3 or 4;
// faces of other sizes, faces naming no point and faces with flags 0x1 or
// 0x2 are left out) and gives object the new point list, face list and
// channel set. False, object untouched, for another corner count or when no
// face qualifies.
bool SubdivideFaces(C3DGeomObject& object, unsigned int corners);

// The deepest level, up to level, at which refining `refined` faces (four
// times as many per level) beside `kept` faces left as they are stays within
// budget faces; 0 for a negative level or when even level 1 does not fit.
int CapSubdivisionLevel(uint64_t refined, uint64_t kept, int level, uint64_t budget);
