// Scene-wide operations beside the check-out: back-face nodes, transforms
// compensated into the geometry, and the scene's smoothing settings.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "3dqorl/objects/channel_kinds.h"
#include "3dqorl/scene/keyframe.h"
#include "3dqorl/scene/material.h"
#include "3dqorl/scene/scene.h"
#include "3dqorl/scene/scene_node.h"
#include "3dqorl/scene/smooth_preferences.h"
#include "../objects/object_test_support.h"

using namespace objecttest;

namespace {

// A null parent means directly under the root. The node is named before it is added, and the
// scene's tree holds it afterwards, so the tests never delete it.
C3DSceneNode* AddNode(C3DScene& scene, C3DSceneNode* parent, C3DBaseObject* object, const wchar_t* name) {
  auto* node = new C3DSceneNode(object);
  node->SetName(name);
  scene.AddNode(parent, node, true);
  return node;
}

std::wstring Name(const C3DSceneNode* node) { return static_cast<const wchar_t*>(node->GetName()); }

// A square of two triangles, both of material 1; face 0 shows material 2
// on its back.
C3DObject* SquareWithBack() {
  // Points 0 to 3 are (0,0), (1,0), (0,1) and (1,1) in the plane z = 0; the triangles 0-1-2 and
  // 1-3-2 share the edge between points 1 and 2.
  C3DObject* object = MakeObject({0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0}, {{0, 1, 2}, {1, 3, 2}});
  C3DFaceList& faces = *object->GetFaceList();
  faces.SetFaceMaterial(0, 1);
  faces.SetFaceMaterial(1, 1);
  faces.SetBackFaceMaterial(0, 2);
  return object;
}

// The id goes in by reference and may come back different, so the second check makes sure that the
// scene granted exactly the number which the face materials refer to.
void AddMaterial(C3DScene& scene, unsigned int id) {
  unsigned int wanted = id;
  ASSERT_NE(scene.GetMaterials().CreateNewMaterial(wanted), nullptr);
  ASSERT_EQ(wanted, id);
}

C3DGeomObject* ObjectOf(const C3DSceneNode* node) { return node->GetGeomObject(); }

}  // namespace

TEST(SceneBackfaces, SharedMeshGetsTwoBackNodesSharingOneFlippedCopy) {
  C3DScene scene;
  AddMaterial(scene, 1);
  AddMaterial(scene, 2);
  C3DObject* mesh = SquareWithBack();
  C3DSceneNode* a = AddNode(scene, nullptr, mesh, L"a");
  C3DSceneNode* b = AddNode(scene, nullptr, C3DScene::CreateObjectInstance(mesh), L"b");

  // The count is of nodes made, not of meshes: two nodes show the one mesh, so the result is 2.
  EXPECT_EQ(scene.CreateBackfaceNodes(nullptr, 1, nullptr), 2);

  // Both back nodes come first under the root, in the order made.
  C3DSceneNode* first = scene.GetChildNode(nullptr);
  ASSERT_NE(first, nullptr);
  C3DSceneNode* second = C3DScene::GetRightNode(first);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(C3DScene::GetRightNode(second), a);
  EXPECT_EQ(C3DScene::GetRightNode(a), b);
  // Compared as a set, because the test does not fix which of the two back nodes comes first.
  std::set<std::wstring> names{Name(first), Name(second)};
  EXPECT_EQ(names, (std::set<std::wstring>{L"a (back)", L"b (back)"}));

  C3DGeomObject* back = ObjectOf(first);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(ObjectOf(second), back);
  EXPECT_NE(back, ObjectOf(a));
  // Only the two back nodes share the copy; the source nodes a and b go on sharing the original
  // mesh.
  EXPECT_EQ(back->GetInstanceCount(), 2);
  // The whole mesh, turned over; the face with a back material wears it.
  ASSERT_EQ(back->GetFaceNbr(), 2u);
  // Turning a face over reverses its corner order, so 0, 1, 2 becomes 2, 1, 0. Face 0 wears its
  // back material 2, while face 1 has none and keeps its front material 1.
  EXPECT_EQ(Corners(*back->GetFaceList(), 0), (std::vector<int>{2, 1, 0}));
  EXPECT_EQ(back->GetFaceList()->GetFaceMaterial(0), 2u);
  EXPECT_EQ(back->GetFaceList()->GetFaceMaterial(1), 1u);
  EXPECT_FALSE(back->HasBackFaceMaterials());
  // The source keeps its front side, one-sided, like the copy.
  EXPECT_FALSE(ObjectOf(a)->HasBackFaceMaterials());
  EXPECT_EQ(ObjectOf(a)->GetFaceList()->GetFaceMaterial(0), 1u);
  EXPECT_EQ(Corners(*ObjectOf(a)->GetFaceList(), 0), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(ObjectOf(a)->GetFaceMode(), C3DGeomObject::FACEMODE_SINGLE);
  EXPECT_EQ(back->GetFaceMode(), C3DGeomObject::FACEMODE_SINGLE);
  // With flag 1 the materials become single-sided along with the meshes; the run with flag 2 in
  // the next test leaves material 2 at the viewer's face mode.
  EXPECT_EQ(scene.GetMaterialByID(1)->GetFaceMode(), C3DMaterial::FACE_MODE_SINGLE);
  EXPECT_EQ(scene.GetMaterialByID(2)->GetFaceMode(), C3DMaterial::FACE_MODE_SINGLE);
}

TEST(SceneBackfaces, FlagTwoKeepsOnlyDistinctOpaqueBackSides) {
  C3DScene scene;
  AddMaterial(scene, 1);
  AddMaterial(scene, 2);
  AddMaterial(scene, 3);
  scene.GetMaterialByID(3)->SetTransparencyFactor(0, 0.5f);
  // Face 0: back 2 (kept); face 1: no back (dropped); face 2: transparent
  // front 3 with back 2 (dropped).
  C3DObject* mesh = MakeObject({0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0}, {{0, 1, 2}, {1, 3, 2}, {0, 3, 2}});
  C3DFaceList& faces = *mesh->GetFaceList();
  faces.SetFaceMaterial(0, 1);
  faces.SetFaceMaterial(1, 1);
  faces.SetFaceMaterial(2, 3);
  faces.SetBackFaceMaterial(0, 2);
  faces.SetBackFaceMaterial(2, 2);
  AddNode(scene, nullptr, mesh, L"m");
  // An object without back materials is passed over.
  AddNode(scene, nullptr, Triangle(), L"plain");
  // Not below the root: no material is marked.
  EXPECT_EQ(scene.CreateBackfaceNodes(nullptr, 2, nullptr), 1);
  C3DSceneNode* back = scene.GetChildNode(nullptr);
  EXPECT_EQ(Name(back), L"m (back)");
  // One face of three is left, so the copy's face 0 is the source's face 0, now wearing its former
  // back material.
  ASSERT_EQ(ObjectOf(back)->GetFaceNbr(), 1u);
  EXPECT_EQ(ObjectOf(back)->GetFaceList()->GetFaceMaterial(0), 2u);
  EXPECT_EQ(scene.GetMaterialByID(2)->GetFaceMode(), C3DMaterial::FACE_MODE_VIEWER);
}

// Front material 1 reads channel 100 and back material 2 reads channel 101. The copy must end up
// with the coordinates of 101 stored under id 100, and the source must lose 101, which served only
// its back side.
TEST(SceneBackfaces, CopyReadsTheBackChannelUnderTheFrontId) {
  C3DScene scene;
  AddMaterial(scene, 1);
  AddMaterial(scene, 2);
  CMaterialMap* front = scene.GetMaterialByID(1)->AddMaterialMap(L"f.png", 100, CMaterialMap::MAP_DIFFUSE,
                                                                  CMaterialMap::PROJECTION_UVW_CHANNEL);
  ASSERT_NE(front, nullptr);
  CMaterialMap* backMap = scene.GetMaterialByID(2)->AddMaterialMap(L"b.png", 100, CMaterialMap::MAP_DIFFUSE,
                                                                    CMaterialMap::PROJECTION_UVW_CHANNEL);
  ASSERT_NE(backMap, nullptr);
  backMap->SetChannelID(101, false);
  C3DObject* mesh = SquareWithBack();
  AddUVW(*mesh, 100);
  CChannel* spare = AddUVW(*mesh, 101);
  // The value 7 marks channel 101, so that the check at the end can tell its points from those of
  // the original channel 100.
  static_cast<CUVWPoint*>((*spare->GetPointList())[0])->u = 7;
  AddNode(scene, nullptr, mesh, L"m");

  ASSERT_EQ(scene.CreateBackfaceNodes(nullptr, 0, nullptr), 1);
  C3DGeomObject* copy = ObjectOf(scene.GetChildNode(nullptr));
  EXPECT_NE(mesh->GetChannelByID(100, CHANNEL_UVW), nullptr);
  EXPECT_EQ(mesh->GetChannelByID(101, CHANNEL_UVW), nullptr);
  // Finding an id 100 is not enough, since the source's own channel has that id too; the u of 7
  // proves that this one came from 101.
  CChannel* renamed = copy->GetChannelByID(100, CHANNEL_UVW);
  ASSERT_NE(renamed, nullptr);
  EXPECT_EQ(copy->GetChannelByID(101, CHANNEL_UVW), nullptr);
  EXPECT_EQ(static_cast<const CUVWPoint*>((*renamed->GetPointList())[0])->u, 7.0f);
}

TEST(SceneBackfaces, ObjectsWithoutFacesAndFilteredNodesAreLeft) {
  C3DScene scene;
  AddMaterial(scene, 1);
  AddMaterial(scene, 2);
  AddNode(scene, nullptr, C3DBaseObject::Create(OBJECT_KIND_CURVE), L"curve");
  C3DSceneNode* hidden = AddNode(scene, nullptr, SquareWithBack(), L"hidden");
  hidden->SetFlag(SCENE_NODE_HIDDEN, true);
  C3DFilter visible(C3DFilter::filterNotHidden);
  // The filter lets through only nodes that are not hidden, which leaves the curve, and that has
  // no faces to turn over. Nothing is made, and the hidden mesh keeps its back material.
  EXPECT_EQ(scene.CreateBackfaceNodes(nullptr, 0, &visible), 0);
  EXPECT_TRUE(ObjectOf(hidden)->HasBackFaceMaterials());
  // Back nodes are put first under the root, so finding the curve still in first place shows that
  // none was added.
  EXPECT_EQ(scene.GetChildNode(nullptr)->GetBaseObject()->GetKindOf(), unsigned(OBJECT_KIND_CURVE));
}

// Parent and child show the same object, and the child's placement also depends on its parent's.
// The test records where every point lies in the world, applies the matrix to the geometry and
// expects the node transforms to make up for it.
TEST(SceneCompensate, GeometryMovesWhileWorldPlacementStays) {
  C3DScene scene;
  C3DObject* shared = Triangle(2);
  C3DSceneNode* parent = AddNode(scene, nullptr, shared, L"parent");
  C3DSceneNode* child = AddNode(scene, parent, C3DScene::CreateObjectInstance(shared), L"child");
  C4x4TMatrix<float> place;
  // The fourth column holds the translation. Only these two entries are set, so the test relies on
  // a new matrix starting as the identity.
  place.m[0][3] = 3;
  place.m[1][3] = -1;
  static_cast<C3DMatrixKey*>(parent->CreateKey(0, kKeyIDMatrix))->SetMatrix(place);
  C4x4TMatrix<float> turn;
  turn.SetRotation(0.7, 0, 0, 1);
  static_cast<C3DMatrixKey*>(child->CreateKey(0, kKeyIDMatrix))->SetMatrix(turn);

  // Places a point by the node's transform at time 0. The point is copied first, because
  // TransformPoint changes its arguments and would otherwise alter the geometry under test.
  auto world = [](C3DSceneNode* node, int point) {
    C4x4TMatrix<float> tm;
    node->GetNodeTM(0, tm, false);
    C3DTPoint<float> p = *static_cast<const C3DTPoint<float>*>((*node->GetGeomObject()->GetPointList())[point]);
    tm.TransformPoint(p.x, p.y, p.z);
    return p;
  };
  C3DTPoint<float> before[2][3];
  // Must be recorded before CompensateTransform, which changes both the points and the node
  // transforms.
  for (int k = 0; k < 3; ++k) before[0][k] = world(parent, k), before[1][k] = world(child, k);

  C4x4TMatrix<float> m;
  m.SetRotation(1.1, 1, 0, 0);
  m.m[2][3] = 5;
  // A rotation about x leaves this entry at 1, so doubling it gives 2 and stretches x alone. With
  // the stretch and the shift in z the matrix is no pure rotation, so undoing it takes a true
  // inverse and not just a transpose.
  m.m[0][0] *= 2;
  scene.CompensateTransform(nullptr, m);

  // The two nodes shared one object before the call and must hold separate ones after it.
  EXPECT_NE(ObjectOf(parent), ObjectOf(child));
  for (int k = 0; k < 3; ++k) {
    const C3DTPoint<float> p = world(parent, k), c = world(child, k);
    EXPECT_NEAR(p.x, before[0][k].x, 1e-4);
    EXPECT_NEAR(p.y, before[0][k].y, 1e-4);
    EXPECT_NEAR(p.z, before[0][k].z, 1e-4);
    EXPECT_NEAR(c.x, before[1][k].x, 1e-4);
    EXPECT_NEAR(c.y, before[1][k].y, 1e-4);
    EXPECT_NEAR(c.z, before[1][k].z, 1e-4);
  }
  // The geometry itself went through m: point 0 (2, 0, 0) lands at (4, 0, 5).
  const auto* moved = static_cast<const C3DTPoint<float>*>((*ObjectOf(parent)->GetPointList())[0]);
  // The tolerance allows for float rounding. The world position checked above would also hold if
  // nothing had been done at all, so these two lines show that the points really moved.
  EXPECT_NEAR(moved->x, 4, 1e-5);
  EXPECT_NEAR(moved->z, 5, 1e-5);
}

TEST(SceneCompensate, SingularMatrixChangesNothing) {
  C3DScene scene;
  C3DSceneNode* node = AddNode(scene, nullptr, Triangle(2), L"n");
  C4x4TMatrix<float> flat;
  // A zero on the diagonal flattens z and makes the determinant 0. Without an inverse the node
  // could not make up for the change, so the geometry has to stay as it was, with point 0 still at
  // x = 2.
  flat.m[2][2] = 0;
  scene.CompensateTransform(node, flat);
  EXPECT_EQ(static_cast<const C3DTPoint<float>*>((*ObjectOf(node)->GetPointList())[0])->x, 2.0f);
}

namespace {

// Puts the preferences' smoothing back after each test.
class SceneSmoothing : public ::testing::Test {
 protected:
  // The preferences are set through free functions and outlive each test's scene, so a value left
  // behind would change what later tests read. The fixture runs this even when an assertion ends
  // the test early.
  void TearDown() override {
    Set3DPreferencesSmoothAngle(C3DScene::kDefaultSmoothAngle);
    Set3DPreferencesSmoothMode(C3DScene::kDefaultSmoothMode);
  }
};

// Whether the object's point normals wait for a refresh (the channel is
// read as it stands).
bool OutOfDate(const C3DSceneNode* node) {
  // Going through the channel list leaves the outdated mark in place, whereas the object's own
  // GetPointNormalChannel brings the normals up to date. An object without a normal channel counts
  // as not out of date, so the tests create the channel first.
  const CChannel* normals = node->GetGeomObject()->GetChannels()->GetPointNormalChannel();
  return normals != nullptr && normals->IsFlagSet(CHANNEL_OUTDATED);
}

}  // namespace

TEST_F(SceneSmoothing, AngleIsRangeCheckedAndFollowsThePreferences) {
  C3DScene scene;
  Set3DPreferencesSmoothAngle(0.3f);
  // A scene without an angle of its own reports the one in the preferences.
  EXPECT_EQ(scene.GetSmoothAngle(), 0.3f);
  struct Case {
    float angle;
    float expected;
  };
  // The cases run in order on one scene and build on each other. An angle above the limit, which
  // lies between 3.1243 and 3.1245, is ignored: 3.1245 leaves the 0 set just before it. A negative
  // angle takes the scene's own value away, so -1 after that 0 brings back the preferences' 0.3.
  // NaN is not taken either.
  const float prefs = 0.3f;
  for (const Case& c : {Case{3.2f, prefs}, Case{-0.1f, prefs}, Case{std::nanf(""), prefs}, Case{0.5f, 0.5f},
                        Case{3.1243f, 3.1243f}, Case{0.0f, 0.0f}, Case{3.1245f, 0.0f}, Case{-1.0f, prefs}}) {
    scene.SetSmoothAngle(c.angle);
    EXPECT_EQ(scene.GetSmoothAngle(), c.expected) << c.angle;
  }
  // Stored in the scene from now on, and in the preferences with store.
  scene.SetSmoothAngle(0.8f, true);
  EXPECT_EQ(Get3DPreferencesSmoothAngle(), 0.8f);
  Set3DPreferencesSmoothAngle(0.2f);
  // The scene now has its own 0.8, so the later change of the preferences to 0.2 no longer shows
  // through.
  EXPECT_EQ(scene.GetSmoothAngle(), 0.8f);
  float stored = 0;
  EXPECT_TRUE(scene.GetCustomData().GetFloat(C3DScene::kSmoothAngleKey, stored));
}

TEST_F(SceneSmoothing, ChangesReachOnlyObjectsThatFollowTheScene) {
  C3DScene scene;
  C3DSceneNode* follows = AddNode(scene, nullptr, Triangle(), L"follows");
  C3DSceneNode* own = AddNode(scene, nullptr, Triangle(), L"own");
  // An angle and a mode of its own are both needed here, as the scene's angle and mode are changed
  // one after the other below.
  ObjectOf(own)->SetSmoothAngle(0.2f);
  ObjectOf(own)->SetSmoothMode(NORMAL_SMOOTH_ANGLE);
  // Normals brought up to date first.
  ObjectOf(follows)->GetPointNormalChannel();
  ObjectOf(own)->GetPointNormalChannel();
  ASSERT_FALSE(OutOfDate(follows));

  scene.SetSmoothAngle(1.0f);
  EXPECT_TRUE(OutOfDate(follows));
  EXPECT_FALSE(OutOfDate(own));

  // Refreshing clears the mark left by the angle change, so the next check sees the effect of the
  // mode alone.
  ObjectOf(follows)->GetPointNormalChannel();
  scene.SetSmoothMode(NORMAL_SMOOTH_EDGE);
  EXPECT_EQ(scene.GetSmoothMode(), unsigned(NORMAL_SMOOTH_EDGE));
  EXPECT_TRUE(OutOfDate(follows));
  EXPECT_FALSE(OutOfDate(own));

  // Mode 0 takes the preferences' mode; store hands a mode to them.
  scene.SetSmoothMode(0);
  // No test step has changed the preferences' mode yet, so it is still the default that the
  // fixture restores.
  EXPECT_EQ(scene.GetSmoothMode(), C3DScene::kDefaultSmoothMode);
  scene.SetSmoothMode(NORMAL_SMOOTH_UNWEIGHTED, true);
  EXPECT_EQ(Get3DPreferencesSmoothMode(), unsigned(NORMAL_SMOOTH_UNWEIGHTED));
}
