// Polygon objects built from parameters: the objects of the six solid
// generators (cube, sphere, cone, cylinder, plane, capsule), which the scene
// layer wraps in new nodes (3dqorl/scene/primitives.h); the object built
// from flat arrays of points, triangles and quadrangles, with which cameras
// and lights draw their icons; and the reduction of a texture-coordinate
// channel to one texture coordinate per point.
//
// Every solid object is sized with C3DObject::Init and gets, with the
// texture-coordinate switch, one texture-coordinate channel whose faces
// follow the object's corner for corner. Each face gets the material id
// given. A segment, ring or row count below 1 or above 2^30, or counts whose
// points or faces would not fit a 32-bit count, give null.
#pragma once

#include "3dqorl/geometry/point_types.h"
#include "3dqorl/geometry/symmetry_map.h"

class C3DObject;
class C3DGeomObject;

// The largest point or face count a generated object may have.
inline constexpr long long kMaxPrimitiveElements = 0x7FFFFFFF;

// 8 points and 6 quadrangles centred on centre; the texture channel has the
// 4 corners of the unit square.
C3DObject* CreateCubeObject(const C3DTPoint<float>& centre, double sizeX, double sizeY, double sizeZ, bool uvw,
                            unsigned int material, unsigned int channel);
// (R + 1)(S + 1) points from the top pole down, 2R(S + 1) triangles, axis y;
// the seam column is doubled.
C3DObject* CreateSphereObject(const C3DTPoint<float>& centre, double radius, int rings, int segments, bool uvw,
                              unsigned int material, unsigned int channel);
// (S + 1)(H + 2) + 1 points, S(2H + 1) triangles; base at centre, apex
// height above it along y.
C3DObject* CreateConeObject(const C3DTPoint<float>& centre, double radius, double height, unsigned int segments,
                            unsigned int heightSegments, bool uvw, unsigned int material, unsigned int channel);
// (S + 1)(H + 1) points (2S + 4 more with caps), 2(H(S + 1) + S with caps)
// triangles, centred on centre along y.
C3DObject* CreateCylinderObject(const C3DTPoint<float>& centre, double radius, double height, unsigned int segments,
                                unsigned int heightSegments, bool caps, bool uvw, unsigned int material,
                                unsigned int channel);
// (W + 1)(L + 1) points and W x L quadrangles in the plane through centre
// across normal, width along the first side vector and length along the
// second; both side vectors have unit length, so the plane has the size
// asked whatever the normal.
C3DObject* CreatePlaneObject(const C3DTPoint<float>& centre, const C3DTVector<float>& normal, double width,
                             double length, unsigned int widthSegments, unsigned int lengthSegments, bool uvw,
                             unsigned int material, unsigned int channel);
// S(B + 2N - 1) + 2 points and S(B + 2N) faces (triangle fans at the poles,
// quadrangles elsewhere) along the axis, every point with the centre's
// flags word; no texture coordinates. Null for a height of 0 or an axis
// other than x, y or z.
C3DObject* CreateCapsuleObject(const C3DTPoint<float>& centre, float radius, float height, unsigned int segments,
                               unsigned int capRings, unsigned int bodySegments, _AXIS_INFO axis,
                               unsigned int material);

// A new object (one reference, the caller's) of pointBytes / 12 points (x, y,
// z floats each), then triangleBytes / 12 triangles and quadrangleBytes / 16
// quadrangles (int corner indices), in that order, without material id;
// remainders of the sizes are dropped. Null when a corner names no point or
// an array with a size is missing.
C3DObject* CreateObjectFromArrays(const float* points, unsigned int pointBytes, const int* triangles,
                                  unsigned int triangleBytes, const int* quadrangles, unsigned int quadrangleBytes);

// The texture-coordinate index of every point of object in the channel of
// that id: count entries (the object's point count) made with new[], -1 for
// a point that no usable face reaches; where several faces meet at a point
// the last one wins. Null with count 0 without that channel, without points
// or when no face of the channel is usable.
int* GetOneUVPerVertex(C3DGeomObject* object, unsigned int channelId, int& count);
