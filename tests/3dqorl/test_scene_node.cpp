// Scene nodes: identifiers, flags, matrices and their cache, boxes, pivots
// and copies.
#include <gtest/gtest.h>

#include "3dqorl/geometry/point_list_3d.h"
#include "3dqorl/objects/geom_object.h"
#include "3dqorl/objects/group_dummy.h"
#include "3dqorl/scene/scene.h"

namespace {

// Tests scene nodes by building small trees by hand and comparing what the nodes report. Keys feed
// a node's local matrix, local matrices chain through the ancestors into the world matrix, and
// that matrix in turn shapes boxes. Expected results come from Move, which puts the offset in the
// fourth column and relies on a default matrix being the identity.
C4x4TMatrix<float> Move(float x, float y, float z) {
  C4x4TMatrix<float> m;
  m[0][3] = x, m[1][3] = y, m[2][3] = z;
  return m;
}

// The cast is unchecked and holds because the key is created with kKeyIDMatrix. A second call at
// time 0 replaces the matrix: Move(1, 0, 0) followed by Move(3, 0, 0) gives 3, not 4.
void SetMatrix(C3DSceneNode& node, const C4x4TMatrix<float>& m) {
  static_cast<C3DMatrixKey*>(node.CreateKey(0, kKeyIDMatrix))->SetMatrix(m);
}

// An object with the eight corners of the box (lo..hi)^3.
C3DObject* Cube(float lo, float hi) {
  auto* object = new C3DObject;
  object->Init(8, 0, 0, 0, 0, 0);
  C3DTPoint<float>* p = object->GetPointList()->GetFirst();
  // The three low bits of i pick lo or hi for x, y and z, so i = 5 (binary 101) gives (hi, lo,
  // hi).
  for (int i = 0; i < 8; ++i, p = object->GetPointList()->GetNext(p))
    p->Set((i & 1) ? hi : lo, (i & 2) ? hi : lo, (i & 4) ? hi : lo);
  return object;
}

}  // namespace

TEST(SceneNode, UnboundNodeHasNoIdentifier) {
  C3DSceneNode node;
  EXPECT_EQ(node.GetNodeID(), C3DSceneNode::kNoNodeID);
  // Outside a scene an identifier can't be stored: the call reports kNoNodeID and the 5 is
  // dropped, as the next read shows.
  EXPECT_EQ(node.SetNodeID(5), C3DSceneNode::kNoNodeID);
  EXPECT_EQ(node.GetNodeID(), C3DSceneNode::kNoNodeID);
  EXPECT_EQ(node.GetNodeID32(), 0xFFFFFFFFu);
  EXPECT_EQ(node.GetObjectID(), C3DBaseObject::kNoObjectID);
  EXPECT_EQ(node.GetObjectKindOf(), 0u);
  EXPECT_TRUE(node.CheckFlags(0, true));
}

TEST(SceneNode, FlagsChecks) {
  C3DSceneNode node;
  node.SetFlags(0x2 | 0x10, true);
  EXPECT_TRUE(node.IsFlagSet(0x12));
  // The whole mask must be set, and 0x13 asks for the missing bit 0x1; IsOneFlagSet is content
  // with the 0x2 in 0x3.
  EXPECT_FALSE(node.IsFlagSet(0x13));
  EXPECT_TRUE(node.IsOneFlagSet(0x3));
  EXPECT_TRUE(node.CheckFlags(0x12, true));
  EXPECT_FALSE(node.CheckFlags(0x2, false));
  EXPECT_TRUE(node.CheckFlags(0x1, false));
}

// The world matrix follows the ancestors; with the cache it includes the
// root's own transform, without it stops below the root.
TEST(SceneNode, WorldMatrixFollowsAncestorsAndTheRootOnlyWithTheCache) {
  C3DScene scene;
  SetMatrix(*scene.GetRoot(), Move(100, 0, 0));
  auto* parent = new C3DSceneNode(new C3DDummy);
  auto* child = new C3DSceneNode(new C3DDummy);
  scene.AddNode(nullptr, parent, true);
  scene.AddNode(parent, child, true);
  C4x4TMatrix<float> m;
  parent->GetNodeTM(0, m, true);
  EXPECT_EQ(m, Move(100, 0, 0));
  parent->GetNodeTM(0, m, false);
  // The parent has no key yet, so stopping below the root leaves the identity.
  EXPECT_EQ(m, C4x4TMatrix<float>());
  SetMatrix(*parent, Move(1, 0, 0));
  SetMatrix(*child, Move(0, 2, 0));
  child->GetNodeTM(0, m, false);
  EXPECT_EQ(m, Move(1, 2, 0));
  child->GetNodeTM(0, m, true);
  EXPECT_EQ(m, Move(101, 2, 0));
  // A change of the parent's keys reaches the child's cached matrix.
  SetMatrix(*parent, Move(3, 0, 0));
  child->GetNodeTM(0, m, true);
  EXPECT_EQ(m, Move(103, 2, 0));
  // The pivot moves the translation through the world matrix.
  static_cast<C3DVectorKey*>(child->CreateKey(0, kKeyIDPivot))->SetVector(C3DTVector<float>(0, 0, 4));
  child->GetNodeTM(0, m, true);
  EXPECT_EQ(m, Move(103, 2, 4));
  C4x4TMatrix<float> local;
  child->GetNodeLocalTM(0, local);
  // The parent's world offset of 103 is absent here; what remains is the child's own key (0, 2, 0)
  // plus its pivot (0, 0, 4).
  EXPECT_NEAR(local[0][3], 0, 1e-4);
  EXPECT_NEAR(local[1][3], 2, 1e-6);
  EXPECT_NEAR(local[2][3], 4, 1e-6);
}

TEST(SceneNode, HiddenFlagClearsTheCache) {
  C3DScene scene;
  auto* node = new C3DSceneNode(new C3DDummy);
  scene.AddNode(nullptr, node, true);
  C4x4TMatrix<float> m;
  // The cache must be filled first, otherwise the zero at the end would prove nothing about the
  // hidden flag.
  node->GetNodeTM(0, m, true);
  EXPECT_TRUE(node->GetCacheFlags() & C3DSceneNode::kCachedWorld);
  node->SetFlag(SCENE_NODE_HIDDEN, true);
  EXPECT_EQ(node->GetCacheFlags(), 0u);
}

TEST(SceneNode, RotatedBoxCoversEveryCorner) {
  C3DScene scene;
  auto* node = new C3DSceneNode(Cube(-1, 1));
  scene.AddNode(nullptr, node, true);
  C4x4TMatrix<float> r;
  r.SetRotation(3.14159265 / 4, 0, 0, 1);
  SetMatrix(*node, r);
  C3DTPoint<float> min, max;
  ASSERT_TRUE(node->GetBoundingBox(0, min, max, C3DGeomObject::BOX_POINTS, 0, ~0u));
  // The turned corners reach cos 45 + sin 45 = 1.414 on both x and y. Turning just the lowest and
  // highest corner would reach it on one of these axes and give 0 on the other.
  EXPECT_NEAR(max.x, 1.41421356, 1e-5);
  EXPECT_NEAR(min.y, -1.41421356, 1e-5);
  EXPECT_NEAR(max.z, 1, 1e-6);
  EXPECT_FALSE(node->GetBoundingBox(0, min, max, 0, 0, ~0u));  // neither faces nor points
  C3DTPoint<float> cg;
  ASSERT_TRUE(node->GetCG(0, cg));
  EXPECT_NEAR(cg.x, 0, 1e-6);
}

TEST(SceneNode, PivotAndGlobalCoordinates) {
  C3DScene scene;
  auto* node = new C3DSceneNode(Cube(-1, 1));
  scene.AddNode(nullptr, node, true);
  const C3DTVector<float> half(0.5f, 0.5f, 0.5f), zero(0, 0, 0);
  EXPECT_FALSE(node->CenterPivotOnCG(half, zero));  // centred already
  EXPECT_EQ(node->GetKeyNbr(kKeyIDPivot), 0);
  // The first argument is a fraction of the box: 0.5 is its centre, 1 its high corner (1, 1, 1),
  // which becomes the new origin of the points.
  EXPECT_TRUE(node->CenterPivotOnCG(C3DTVector<float>(1, 1, 1), zero));
  C4x4TMatrix<float> m;
  node->GetNodeTM(0, m, true);
  EXPECT_EQ(m, Move(1, 1, 1));  // the points moved by -1, the pivot gives it back
  C4x4TMatrix<float> nearly;
  // Entries off the identity by 0.004 and 0.005 still count as the identity, so nothing is
  // converted and the pivot key stays.
  nearly[0][0] = 1.004f, nearly[1][2] = 0.005f;
  EXPECT_FALSE(node->ConvertToGlobalCoordinates(nearly));
  EXPECT_EQ(node->GetKeyNbr(), 1);
  EXPECT_TRUE(node->ConvertToGlobalCoordinates(Move(0, 0, 2)));
  EXPECT_EQ(node->GetKeyNbr(), 0);
}

TEST(SceneNode, CopyWithoutObjectKeepsTheNode) {
  C3DScene scene;
  auto* node = new C3DSceneNode(new C3DDummy);
  scene.AddNode(nullptr, node, true);
  node->SetName(L"n");
  node->SetFlags(0x12, true);
  node->GetCustomData().SetUInt(1, 7);
  SetMatrix(*node, Move(1, 0, 0));
  C3DSceneNode* copy = node->Copy(0x100, nullptr);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetBaseObject(), nullptr);
  EXPECT_EQ(copy->GetName(), node->GetName());
  EXPECT_EQ(copy->GetFlags(), 0x12u);
  // The copy reports the source's identifier although it belongs to no scene.
  EXPECT_EQ(copy->GetNodeID(), node->GetNodeID());
  unsigned int v = 0;
  EXPECT_TRUE(copy->GetCustomData().GetUInt(1, v) && v == 7);
  EXPECT_EQ(copy->GetKeyNbr(), 1);
  EXPECT_EQ(copy->GetScene(), nullptr);
  // The copy was never added to the scene, so the test has to free it.
  delete copy;
}

TEST(SceneNode, InstancesShareTheObject) {
  C3DScene scene;
  auto* node = new C3DSceneNode(new C3DDummy);
  scene.AddNode(nullptr, node, true);
  scene.AddNode(node, new C3DSceneNode(new C3DDummy), true);
  scene.AddNode(node, new C3DSceneNode(new C3DGroup), true);
  C3DSceneNode* instance = scene.CreateInstance(node);
  ASSERT_NE(instance, nullptr);
  scene.AddNode(nullptr, instance, true);
  EXPECT_EQ(instance->GetBaseObject(), node->GetBaseObject());
  EXPECT_TRUE(node->IsObjectIntanciated(false));
  EXPECT_TRUE(node->IsObjectIntanciated(true));  // no polygon objects at all
  // Children keep their order in the copy.
  EXPECT_EQ(instance->GetFirstChildNode()->GetObjectKindOf(), unsigned(OBJECT_KIND_DUMMY));
  EXPECT_EQ(instance->GetFirstChildNode()->GetNextSiblingNode()->GetObjectKindOf(), unsigned(OBJECT_KIND_GROUP));
  // The instance gets an object of its own, which ends the sharing for the source node too; a
  // second call finds nothing shared and returns false.
  EXPECT_TRUE(instance->DeleteObjectInstanciation());
  EXPECT_FALSE(node->IsObjectIntanciated(false));
  EXPECT_FALSE(instance->DeleteObjectInstanciation());
}
