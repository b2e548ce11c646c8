// The solid generators: each builds its polygon object (3dqorl/objects/
// primitives.h) and returns it in a new node named after the solid. The node
// has no parent and belongs to no scene yet; the caller owns it and inserts
// it into a scene. Null when the object cannot be built (see the object
// generators for the counts they accept).
#pragma once

#include "3dqorl/objects/primitives.h"

class C3DSceneNode;

// Node "Cube".
C3DSceneNode* CreateCube(const C3DTPoint<float>& centre, double sizeX, double sizeY, double sizeZ, bool uvw,
                         unsigned int material, unsigned int channel);
// Node "Sphere".
C3DSceneNode* CreateSphere(const C3DTPoint<float>& centre, double radius, int rings, int segments, bool uvw,
                           unsigned int material, unsigned int channel);
// Node "Cone".
C3DSceneNode* CreateCone(const C3DTPoint<float>& centre, double radius, double height, unsigned int segments,
                         unsigned int heightSegments, bool uvw, unsigned int material, unsigned int channel);
// Node "Cylinder".
C3DSceneNode* CreateCylinder(const C3DTPoint<float>& centre, double radius, double height, unsigned int segments,
                             unsigned int heightSegments, bool caps, bool uvw, unsigned int material,
                             unsigned int channel);
// Node "Plane".
C3DSceneNode* CreatePlane(const C3DTPoint<float>& centre, const C3DTVector<float>& normal, double width,
                          double length, unsigned int widthSegments, unsigned int lengthSegments, bool uvw,
                          unsigned int material, unsigned int channel);
// Node "Capsule", its pivot moved to the middle of the object's box (the
// points shifted by as much). Null for a height of 0.
C3DSceneNode* CreateCapsule(const C3DTPoint<float>& centre, float radius, float height, unsigned int segments,
                            unsigned int capRings, unsigned int bodySegments, _AXIS_INFO axis, unsigned int material);
