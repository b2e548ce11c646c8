// Concatenation of the objects of scene nodes (or of objects) into one
// object: placement through the node transforms, channels joined by id,
// faces chosen and followed by a filter.
#include <gtest/gtest.h>

#include <vector>

#include "3dqorl/geometry/face_geometry.h"
#include "3dqorl/scene/keyframe.h"
#include "3dqorl/scene/scene.h"
#include "../objects/object_test_support.h"

using namespace objecttest;

namespace {

// The node goes to the top level of the scene and is freed with it, so the tests never delete it.
// A matrix, when given, becomes the node's key at time 0; without one the node gets no matrix key
// here.
C3DSceneNode* AddNode(C3DScene& scene, C3DBaseObject* object, const C4x4TMatrix<float>* matrix = nullptr) {
  auto* node = new C3DSceneNode(object);
  scene.AddNode(nullptr, node, true);
  if (matrix) static_cast<C3DMatrixKey*>(node->CreateKey(0, kKeyIDMatrix))->SetMatrix(*matrix);
  return node;
}

// Both lists exist but hold nothing, so the counts and indexes checked after a concatenation come
// from the sources alone. The caller deletes the object.
C3DObject* EmptyTarget() {
  auto* object = new C3DObject;
  object->SetFaceList(new C3DFaceList, true);
  object->SetPointList(new C3DPointList, true);
  return object;
}

// Refuses every face of one object.
class RefuseObjectFilter : public C3DConcatenateFilter {
 public:
  explicit RefuseObjectFilter(const C3DBaseObject* refused) : m_refused(refused) {}
  // Objects are told apart by address, so an equal triangle in another object is still accepted.
  bool ProcessFace(const C3DBaseObject* object, const C3DFace*) const override { return object != m_refused; }
  // Each call is kept as a pair, the face's index in the target first and its index in the source
  // second.
  void OnConcatenate(C3DFaceList*, unsigned int target, const C3DFaceList*, unsigned int source) override {
    m_followed.push_back({int(target), int(source)});
  }
  std::vector<std::vector<int>> m_followed;

 private:
  const C3DBaseObject* m_refused;
};

}  // namespace

TEST(ObjectConcat, MirroredNodeReversesFacesAndMovesPoints) {
  C3DScene scene;
  C4x4TMatrix<float> mirror;
  // With the translation below, x becomes 10 - x: point 0 goes from 0 to 10 and point 1 from 1 to
  // 9.
  mirror.m[0][0] = -1;
  mirror.m[0][3] = 10;
  C3DSceneNode* plain = AddNode(scene, Triangle());
  C3DSceneNode* mirrored = AddNode(scene, Triangle(), &mirror);
  C3DObject* target = EmptyTarget();
  C3DNodeArray nodes;
  nodes.Add(plain);
  nodes.Add(mirrored);
  ASSERT_TRUE(target->Concatenate(&scene, nodes));
  ASSERT_EQ(target->GetFaceNbr(), 2u);
  ASSERT_EQ(target->GetPointNbr(), 6u);
  EXPECT_EQ(Corners(*target->GetFaceList(), 0), (std::vector<int>{0, 1, 2}));
  // The second triangle's corners 0, 1, 2 are first moved past the three points already there,
  // giving 3, 4, 5. A mirror turns a face inside out, so the order is reversed to 5, 4, 3 to keep
  // its front side.
  EXPECT_EQ(Corners(*target->GetFaceList(), 1), (std::vector<int>{5, 4, 3}));
  const C3DPointList& points = *target->GetPointList();
  EXPECT_FLOAT_EQ(points[1]->x, 1);
  EXPECT_FLOAT_EQ(points[3]->x, 10);
  EXPECT_FLOAT_EQ(points[4]->x, 9);
  // The sources keep their own geometry.
  EXPECT_FLOAT_EQ((*mirrored->GetGeomObject()->GetPointList())[1]->x, 1);
  DeleteMe(target);
}

TEST(ObjectConcat, NearIdentityTransformLeavesPointsAsTheyAre) {
  C3DScene scene;
  C4x4TMatrix<float> near;
  // Both entries are 0.004 away from the identity. Applied, they would give point 1 an x of 1.004;
  // the concatenation takes so small a difference for no transform at all.
  near.m[0][0] = 1.004f;
  near.m[1][3] = 0.004f;
  C3DSceneNode* node = AddNode(scene, Triangle(), &near);
  C3DObject* target = EmptyTarget();
  C3DNodeArray nodes;
  nodes.Add(node);
  ASSERT_TRUE(target->Concatenate(&scene, nodes));
  // The comparison is exact on purpose, since the points must be copied and not multiplied by
  // something close to 1.
  EXPECT_EQ((*target->GetPointList())[1]->x, 1.0f);
  EXPECT_EQ((*target->GetPointList())[2]->y, 1.0f);
  DeleteMe(target);
}

TEST(ObjectConcat, ChannelsOfTheSameIdFeedOneTarget) {
  C3DScene scene;
  C3DObject* first = MakeObject({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}, {{0, 1, 2}, {0, 2, 3}});
  AddUVW(*first, 100);
  C3DObject* second = Triangle(5);
  AddUVW(*second, 100);
  C3DObject* third = Triangle(9);  // no channel
  C3DNodeArray nodes;
  nodes.Add(AddNode(scene, first));
  // The object without the channel stands in the middle, so the channel must keep a place for its
  // face. Otherwise the last object's channel face would slide from index 2 + 1 = 3 to 2 and no
  // longer match its geometry face.
  nodes.Add(AddNode(scene, third));
  nodes.Add(AddNode(scene, second));
  C3DObject* target = EmptyTarget();
  ASSERT_TRUE(target->Concatenate(&scene, nodes));
  ASSERT_EQ(target->GetFaceNbr(), 4u);
  // Two sources bring a channel with id 100, yet the target ends up with one, because the id
  // decides which channel the data joins.
  ASSERT_EQ(target->GetChannels()->GetSize(), 1);
  CChannel* uvw = target->GetChannelByID(100, CHANNEL_UVW);
  ASSERT_NE(uvw, nullptr);
  const CFaceList& faces = *uvw->GetFaceList();
  // A channel has one face for each face of the object: 2 + 1 + 1 = 4.
  ASSERT_EQ(faces.GetSize(), 4u);
  EXPECT_EQ(Corners(faces, 0), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(Corners(faces, 1), (std::vector<int>{3, 4, 5}));
  // The face of the object without the channel carries no data.
  EXPECT_NE(faces.GetFaceFlags(2) & FACE_UNDEFINED, 0u);
  EXPECT_EQ(faces.GetFaceSize(2), 0);
  EXPECT_EQ(Corners(faces, 3), (std::vector<int>{6, 7, 8}));
  // Three faces carry data with three corners each, 3 * 3 = 9 values; the undefined face adds
  // none.
  ASSERT_EQ(uvw->GetPointList()->GetSize(), 9);
  // Index 7 is the 6 values of the first object's two faces plus corner 1 of the second object's
  // face.
  const auto* value = static_cast<const CUVWPoint*>((*uvw->GetPointList())[7]);
  EXPECT_EQ(value->u, 0.0f);  // the second object's face 0, corner 1
  EXPECT_EQ(value->v, 1.0f);
  DeleteMe(target);
}

TEST(ObjectConcat, FilterChoosesFacesAndFollowsEach) {
  C3DScene scene;
  C3DObject* kept = Triangle();
  C3DObject* refused = Triangle(3);
  C3DNodeArray nodes;
  // The refused object comes first, so the pair {0, 0} below also proves that a refused face uses
  // up no target index. Had it done so, the kept face would be reported as {1, 0}.
  nodes.Add(AddNode(scene, refused));
  nodes.Add(AddNode(scene, kept));
  RefuseObjectFilter filter(refused);
  C3DObject* target = EmptyTarget();
  ASSERT_TRUE(target->Concatenate(&scene, nodes, &filter));
  EXPECT_EQ(target->GetFaceNbr(), 1u);
  // Points of a refused face are not carried over either: 3 remain, not 6.
  EXPECT_EQ(target->GetPointNbr(), 3u);
  EXPECT_EQ(filter.m_followed, (std::vector<std::vector<int>>{{0, 0}}));
  DeleteMe(target);
}

TEST(ObjectConcat, NothingUsableLeavesTheTargetUntouched) {
  C3DScene scene;
  C3DNodeArray nodes;
  nodes.Add(AddNode(scene, Triangle()));
  // The list mixes a usable polygon object, a null node and a node without an object, so the call
  // must step over the gaps before it can judge the kinds.
  nodes.Add(nullptr);
  nodes.Add(AddNode(scene, nullptr));
  // A polygon object does not join a curve.
  auto* curve = new C3DCurve;
  curve->SetPointList(new C3DPointList, true);
  curve->GetPointList()->SetSize(2);
  EXPECT_FALSE(curve->Concatenate(&scene, nodes));
  EXPECT_EQ(curve->GetPointNbr(), 2u);
  DeleteMe(curve);

  C3DObject* target = Triangle(7);
  C3DNodeArray none;
  none.Add(AddNode(scene, nullptr));
  EXPECT_FALSE(target->Concatenate(&scene, none));
  EXPECT_EQ(target->GetFaceNbr(), 1u);
  EXPECT_FLOAT_EQ((*target->GetPointList())[0]->x, 7);
  CXArray<C3DGeomObject*> objects;
  // An empty array of objects gives the same answer as a list of nodes without objects.
  EXPECT_FALSE(target->Concatenate(&scene, objects));
  DeleteMe(target);

  // An object is not rebuilt from itself.
  C3DSceneNode* self = AddNode(scene, Triangle(4));
  C3DNodeArray withSelf;
  withSelf.Add(self);
  withSelf.Add(AddNode(scene, Triangle()));
  // The other node in the list would be usable, yet the target's presence among its own sources
  // refuses the whole call. The face count and the x of 4 show that nothing was cleared
  // beforehand.
  EXPECT_FALSE(self->GetGeomObject()->Concatenate(&scene, withSelf));
  EXPECT_EQ(self->GetGeomObject()->GetFaceNbr(), 1u);
  EXPECT_FLOAT_EQ((*self->GetGeomObject()->GetPointList())[0]->x, 4);
}

TEST(ObjectConcat, ObjectsJoinUntransformedAndStayInTheirScene) {
  C3DScene scene;
  C4x4TMatrix<float> move;
  move.m[0][3] = 100;
  C3DSceneNode* node = AddNode(scene, Triangle(), &move);
  C3DGeomObject* source = node->GetGeomObject();
  const unsigned long long id = source->GetObjectID();
  // If the source had no identifier to start with, the comparison after the call would prove
  // nothing.
  ASSERT_NE(id, C3DBaseObject::kNoObjectID);
  C3DObject* loose = Triangle(2);
  CXArray<C3DGeomObject*> objects;
  objects.Add(source);
  objects.Add(nullptr);
  objects.Add(loose);
  C3DObject* target = EmptyTarget();
  ASSERT_TRUE(target->Concatenate(&scene, objects));
  EXPECT_EQ(target->GetFaceNbr(), 2u);
  // The node would move this point to 101. Given as an object, the source is taken in its own
  // coordinates.
  EXPECT_FLOAT_EQ((*target->GetPointList())[1]->x, 1);  // no node transform
  EXPECT_EQ(source->GetScene(), &scene);
  EXPECT_EQ(source->GetObjectID(), id);
  EXPECT_EQ(scene.GetObjectByID(id), source);
  EXPECT_EQ(source->GetInstanceCount(), 1);
  // This triangle was never put in a scene, so the test frees it; the other source goes with its
  // scene.
  DeleteMe(loose);
  DeleteMe(target);
}

