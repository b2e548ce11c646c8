/*
 * Wraps freshly built polygon objects in scene nodes. Each generator passes its arguments on
 * unchanged to the object builder of its solid and hands the result, with a fixed name, to
 * MakeNode. An object that could not be built therefore comes out as a null node. The capsule
 * alone needs a further step once its node exists.
 */
#include "3dqorl/scene/primitives.h"

#include "3dqorl/objects/geom_object.h"
#include "3dqorl/scene/scene_node.h"

namespace {

// A new unbound node named name showing object; null for a null object.
C3DSceneNode* MakeNode(C3DObject* object, const wchar_t* name) {
  // Tested before the node is allocated, so a failed build leaves no empty node behind and the
  // callers need no test of their own.
  if (object == nullptr) return nullptr;
  auto* node = new C3DSceneNode;
  node->SetName(name);
  node->SetObject(object, true);
  return node;
}

}  // namespace

C3DSceneNode* CreateCube(const C3DTPoint<float>& centre, double sizeX, double sizeY, double sizeZ, bool uvw,
                         unsigned int material, unsigned int channel) {
  return MakeNode(CreateCubeObject(centre, sizeX, sizeY, sizeZ, uvw, material, channel), L"Cube");
}

C3DSceneNode* CreateSphere(const C3DTPoint<float>& centre, double radius, int rings, int segments, bool uvw,
                           unsigned int material, unsigned int channel) {
  return MakeNode(CreateSphereObject(centre, radius, rings, segments, uvw, material, channel), L"Sphere");
}

C3DSceneNode* CreateCone(const C3DTPoint<float>& centre, double radius, double height, unsigned int segments,
                         unsigned int heightSegments, bool uvw, unsigned int material, unsigned int channel) {
  return MakeNode(CreateConeObject(centre, radius, height, segments, heightSegments, uvw, material, channel),
                  L"Cone");
}

C3DSceneNode* CreateCylinder(const C3DTPoint<float>& centre, double radius, double height, unsigned int segments,
                             unsigned int heightSegments, bool caps, bool uvw, unsigned int material,
                             unsigned int channel) {
  return MakeNode(
      CreateCylinderObject(centre, radius, height, segments, heightSegments, caps, uvw, material, channel),
      L"Cylinder");
}

C3DSceneNode* CreatePlane(const C3DTPoint<float>& centre, const C3DTVector<float>& normal, double width,
                          double length, unsigned int widthSegments, unsigned int lengthSegments, bool uvw,
                          unsigned int material, unsigned int channel) {
  return MakeNode(CreatePlaneObject(centre, normal, width, length, widthSegments, lengthSegments, uvw, material,
                                    channel),
                  L"Plane");
}

C3DSceneNode* CreateCapsule(const C3DTPoint<float>& centre, float radius, float height, unsigned int segments,
                            unsigned int capRings, unsigned int bodySegments, _AXIS_INFO axis, unsigned int material) {
  C3DSceneNode* node =
      MakeNode(CreateCapsuleObject(centre, radius, height, segments, capRings, bodySegments, axis, material),
               L"Capsule");
  // MakeNode passes a failed build on as null, so the node has to be tested before its pivot is
  // touched. The pivot can only be moved here, after MakeNode, because CenterPivotOnCG works on a
  // node that already holds its object. The first vector, 0.5 on each axis, picks the middle of
  // the box.
  if (node != nullptr)
    node->CenterPivotOnCG(C3DTVector<float>(0.5f, 0.5f, 0.5f), C3DTVector<float>(0.0f, 0.0f, 0.0f));
  return node;
}
