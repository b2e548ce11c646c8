// The check-out of a read scene: repairs of bad geometry with their log,
// materials made for faces that lack one, names, sibling order and the
// independence of the result from the thread count.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "3dqorl/scene/keyframe.h"
#include "3dqorl/scene/material.h"
#include "3dqorl/scene/scene.h"
#include "3dqorl/scene/scene_io.h"
#include "3dqorl/scene/scene_node.h"
#include "qorltools/services/worker_count.h"
#include "../objects/object_test_support.h"

using namespace objecttest;

namespace {

// Puts the object into a new node behind the nodes already under the root (a null parent means the
// root), so the order of calls is the sibling order the check-out starts from. The returned
// pointer is only good while the scene keeps the node.
C3DSceneNode* AddNode(C3DScene& scene, C3DBaseObject* object, const wchar_t* name) {
  auto* node = new C3DSceneNode(object);
  node->SetName(name);
  scene.AddNode(nullptr, node, true);
  return node;
}

// A unit square cut along the edge from point 1 to point 2, with one material id for each half, so
// a test can mix faces with and without a material in one object.
C3DObject* TwoTriangles(unsigned int m0, unsigned int m1) {
  C3DObject* object = MakeObject({0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0}, {{0, 1, 2}, {1, 3, 2}});
  object->GetFaceList()->SetFaceMaterial(0, m0);
  object->GetFaceList()->SetFaceMaterial(1, m1);
  return object;
}

// The cast is unchecked, so it is only for nodes that were given a mesh. The tests call it after
// the check-out to read the object the node holds by then.
C3DGeomObject* ObjectOf(C3DSceneNode* node) { return static_cast<C3DGeomObject*>(node->GetBaseObject()); }

}  // namespace

TEST(SceneCheckout, BadGeometryIsRepairedAndLogged) {
  C3DScene scene;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // Five points make 4 the highest valid corner. Faces 2 and 4 break that range with 9 and -1,
  // while faces 0, 1 and 3 are sound. Point 0 has a NaN x and point 1 an infinite y, and both are
  // expected to become 0.
  C3DObject* object =
      MakeObject({nan, 0, 0, 1, inf, 0, 0, 1, 0, 1, 1, 0, 2, 2, 0},
                 {{0, 1, 2}, {1, 3, 2}, {0, 1, 9}, {1, 4, 3}, {-1, 3, 4}});
  // A channel whose face 1 names a value it does not have and whose face 3
  // has a corner more than the object's face.
  CChannel* uv = AddUVW(*object, 100);
  int n = 0;
  // GetIndexes hands out the face's own index array, so writing to it plants the bad value
  // directly in the channel.
  uv->GetFaceList()->GetIndexes(1, n)[0] = 99;
  // Resizing replaces the corners of channel face 3, so all four are written anew; the object's
  // face 3 keeps its three.
  int* four = uv->GetFaceList()->SetFaceSize(3, 4);
  for (int k = 0; k < 4; ++k) four[k] = k;
  // A channel with faces for the first two faces only.
  AddUVW(*object, 101)->GetFaceList()->SetSize(2);
  C3DSceneNode* node = AddNode(scene, object, L"mesh");
  CSceneImportOptions options(0);
  scene.CheckoutImport(options);

  C3DGeomObject* checked = ObjectOf(node);
  const auto* p0 = static_cast<const C3DTPoint<float>*>((*checked->GetPointList())[0]);
  const auto* p1 = static_cast<const C3DTPoint<float>*>((*checked->GetPointList())[1]);
  EXPECT_EQ(p0->x, 0.0f);
  EXPECT_EQ(p1->y, 0.0f);
  // The faces with corners 9 and -1 are gone; the channel faces without
  // data stay.
  EXPECT_EQ(checked->GetFaceNbr(), 3u);
  // The log numbers faces as they were before the repair: it speaks of face 4 although only three
  // faces are left. Faces 2 and 4 are reported for their own corners, faces 1 and 3 for their
  // channel data.
  const std::wstring log = static_cast<const wchar_t*>(options.GetLogText(IoLogInfo::levelWarning));
  for (const wchar_t* face : {L"(face 1)", L"(face 2)", L"(face 3)", L"(face 4)"})
    EXPECT_NE(log.find(std::wstring(L"Invalid face index ") + face), std::wstring::npos) << face;
  CChannel* kept = checked->GetChannelByID(100, CHANNEL_UVW);
  ASSERT_NE(kept, nullptr);
  // Channel faces move along with the object's faces. Old faces 0, 1 and 3 are now 0, 1 and 2, so
  // index 1 is the face with value 99 and index 2 the one with four corners. Both stay as faces
  // marked as having no data.
  EXPECT_TRUE(kept->GetFaceList()->IsFaceSkipped(1));
  EXPECT_TRUE(kept->GetFaceList()->IsFaceSkipped(2));
  CChannel* shorter = checked->GetChannelByID(101, CHANNEL_UVW);
  ASSERT_NE(shorter, nullptr);
  // The channel had two faces and is brought to the object's three. Face 1 keeps its data, and the
  // added face 2 is marked as having none.
  ASSERT_EQ(shorter->GetFaceList()->GetSize(), 3u);
  EXPECT_FALSE(shorter->GetFaceList()->IsFaceSkipped(1));
  EXPECT_TRUE(shorter->GetFaceList()->IsFaceSkipped(2));
}

TEST(SceneCheckout, MaterialsForFacesWithoutOneAndMissingIds) {
  C3DScene scene;
  // Object a has no material at all, while b lacks one on face 0 and names id 7 on face 1, an id
  // the scene's list does not hold yet.
  C3DSceneNode* a = AddNode(scene, TwoTriangles(kNoMaterialID, kNoMaterialID), L"a");
  C3DSceneNode* b = AddNode(scene, TwoTriangles(kNoMaterialID, 7), L"b");
  CSceneImportOptions options(0);
  scene.CheckoutImport(options);
  const unsigned int ma = ObjectOf(a)->GetFaceList()->GetFaceMaterial(0);
  EXPECT_NE(ma, kNoMaterialID);
  // One material is made for the whole object, not one for each face, and the check of mb below
  // shows that a second object gets another one.
  EXPECT_EQ(ObjectOf(a)->GetFaceList()->GetFaceMaterial(1), ma);
  const unsigned int mb = ObjectOf(b)->GetFaceList()->GetFaceMaterial(0);
  EXPECT_NE(mb, ma);
  EXPECT_NE(mb, kNoMaterialID);
  // Faces keep an id that was missing from the list; a material is added under that same id, so 7
  // can be found afterwards.
  EXPECT_NE(scene.GetMaterials().FindByID(7), nullptr);
  EXPECT_NE(scene.GetMaterials().FindByID(ma), nullptr);
  // Every material is named.
  for (unsigned int pos = scene.GetMaterials().GetFirst(); pos != kNoMaterialID;) {
    unsigned int id = 0;
    C3DMaterial* material = nullptr;
    scene.GetMaterials().GetNext(pos, id, material);
    EXPECT_FALSE(material->GetName().IsEmpty()) << id;
  }
}

TEST(SceneCheckout, SiblingsSortedAndUnnamedNodesNamed) {
  C3DScene scene;
  AddNode(scene, Triangle(), L"b");
  AddNode(scene, Triangle(), L"A");
  AddNode(scene, Triangle(), L"c");
  C3DSceneNode* unnamed = AddNode(scene, Triangle(), L"");
  CSceneImportOptions options(0);
  scene.CheckoutImport(options);
  EXPECT_FALSE(unnamed->GetName().IsEmpty());
  std::vector<std::wstring> names;
  for (C3DSceneNode* n = scene.GetChildNode(nullptr); n != nullptr; n = C3DScene::GetRightNode(n))
    names.push_back(static_cast<const wchar_t*>(n->GetName()));
  // Only the first three places are checked by name. With four siblings this leaves the last place
  // to the node that was given a name, whatever that name is.
  ASSERT_EQ(names.size(), 4u);
  EXPECT_EQ(names[0], L"A");
  EXPECT_EQ(names[1], L"b");
  EXPECT_EQ(names[2], L"c");
}

TEST(SceneCheckout, SkipFlagTouchesNothing) {
  C3DScene scene;
  C3DSceneNode* node = AddNode(scene, TwoTriangles(kNoMaterialID, 7), L"b");
  AddNode(scene, Triangle(), L"A");
  CSceneImportOptions options(IMPORT_SKIP_CHECKOUT);
  scene.CheckoutImport(options);
  // The same input would get materials for both faces and a new sibling order in a normal
  // check-out. Here face 0 still has none, b still stands before A, and id 7 is not added to the
  // list.
  EXPECT_EQ(ObjectOf(node)->GetFaceList()->GetFaceMaterial(0), kNoMaterialID);
  EXPECT_EQ(scene.GetChildNode(nullptr), node);
  EXPECT_EQ(scene.GetMaterials().GetCount(), 0u);
}

TEST(SceneCheckout, ResultAndLogDoNotDependOnThreads) {
  // Builds the same 200 nodes for any thread count and turns the log and the checked scene into
  // one string, so two runs can be compared as a whole.
  auto run = [](unsigned int threads) {
    OMPSetMaxThreadCount(threads);
    C3DScene scene;
    for (int i = 0; i < 200; ++i) {
      // Grids, so that the objects take long enough to overlap.
      comparetest::Object grid = comparetest::Grid(4, 1, float(i));
      C3DObject* object = grid.object;
      // Takes the object away from the helper before it goes out of scope, since the scene's node
      // holds it from here on.
      grid.object = nullptr;
      // The remainders mix the defects differently from node to node. For i = 21 face 0 has no
      // material, face 1 gets corner 50 and the channel gets a face of four corners; for i = 1
      // face 0 has material 11 and only the corner is bad.
      object->GetFaceList()->SetFaceMaterial(0, i % 3 == 0 ? kNoMaterialID : unsigned(10 + i % 5));
      for (unsigned int f = 1; f < object->GetFaceNbr(); ++f) object->GetFaceList()->SetFaceMaterial(f, kNoMaterialID);
      int n = 0;
      object->GetFaceList()->GetIndexes(1, n)[0] = i % 2 ? 50 : 1;
      if (i % 7 == 0) std::fill_n(AddUVW(*object, 100)->GetFaceList()->SetFaceSize(0, 4), 4, 0);
      AddNode(scene, object, L"");
    }
    CSceneImportOptions options(IMPORT_WELD_POINTS | IMPORT_TRIANGULATE);
    scene.CheckoutImport(options);
    // The log goes in front of the node data, so the order of its lines must be equal between runs
    // as well.
    std::wstring out = static_cast<const wchar_t*>(options.GetLogText(0xFF));
    for (C3DSceneNode* n = scene.GetChildNode(nullptr); n != nullptr; n = C3DScene::GetRightNode(n)) {
      out += static_cast<const wchar_t*>(n->GetName());
      out += L":" + std::to_wstring(ObjectOf(n)->GetFaceList()->GetFaceMaterial(0));
      out += L"/" + std::to_wstring(ObjectOf(n)->GetFaceList()->GetFaceMaterial(2));
      out += L"/" + std::to_wstring(ObjectOf(n)->GetFaceNbr());
    }
    return out;
  };
  // The thread count outlives the test, so it is put back at the end. The checks in between are
  // EXPECT and not ASSERT, because a failed ASSERT would return before that.
  const int saved = OMPGetMaxThreadCount();
  const std::wstring one = run(1);
  // Makes sure that repairs were logged at all; otherwise the comparison below could pass on two
  // runs that had nothing to report.
  EXPECT_NE(one.find(L"(face 0)"), std::wstring::npos);
  EXPECT_EQ(run(8), one);
  OMPSetMaxThreadCount(unsigned(saved));
}

TEST(SceneCheckout, OrientationThereAndBackRestoresTransforms) {
  for (unsigned int mode : {1u, 2u}) {
    C3DScene scene;
    C3DSceneNode* node = AddNode(scene, Triangle(), L"a");
    C4x4TMatrix<float> start;
    start.m[0][3] = 2;
    start.m[1][3] = -3;
    // CreateKey is called again for time 0 further down to read the matrix, so the test relies on
    // getting the key that is already there and not a fresh one.
    static_cast<C3DMatrixKey*>(node->CreateKey(0, kKeyIDMatrix))->SetMatrix(start);
    ASSERT_TRUE(scene.OrientScene(mode, true));
    C4x4TMatrix<float> turned;
    static_cast<C3DMatrixKey*>(node->CreateKey(0, kKeyIDMatrix))->ToMatrix(turned);
    // Shows that the first call really changed the transform. Without this, an OrientScene that
    // did nothing would pass the round trip.
    EXPECT_GT(std::fabs(turned.m[1][3] - start.m[1][3]), 0.5f) << mode;
    ASSERT_TRUE(scene.OrientScene(mode, false));
    C4x4TMatrix<float> back;
    static_cast<C3DMatrixKey*>(node->CreateKey(0, kKeyIDMatrix))->ToMatrix(back);
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) EXPECT_NEAR(back.m[r][c], start.m[r][c], 1e-5) << mode << r << c;
  }
  C3DScene scene;
  // Mode 0 is no orientation and is refused.
  EXPECT_FALSE(scene.OrientScene(0, true));
}

TEST(SceneCheckout, HiddenGeometryRemovedWithLog) {
  C3DScene scene;
  C3DSceneNode* hidden = AddNode(scene, Triangle(), L"ghost");
  hidden->SetFlag(SCENE_NODE_HIDDEN, true);
  AddNode(scene, Triangle(), L"kept");
  CSceneImportOptions options(IMPORT_REMOVE_HIDDEN);
  scene.CheckoutImport(options);
  // The pointer hidden is not used after the check-out, since its node is expected to be gone; the
  // test looks at what the root still holds.
  ASSERT_NE(scene.GetChildNode(nullptr), nullptr);
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(scene.GetChildNode(nullptr)->GetName())), L"kept");
  EXPECT_EQ(C3DScene::GetRightNode(scene.GetChildNode(nullptr)), nullptr);
  const std::wstring log = static_cast<const wchar_t*>(options.GetLogText(IoLogInfo::levelInformation));
  EXPECT_NE(log.find(L"ghost"), std::wstring::npos);
}

TEST(SceneCheckout, GlobalCoordinatesMoveGeometryAndDropKeys) {
  C3DScene scene;
  C3DSceneNode* moved = AddNode(scene, Triangle(), L"moved");
  C3DSceneNode* still = AddNode(scene, Triangle(), L"still");
  C4x4TMatrix<float> shift;
  shift.m[0][3] = 5;
  static_cast<C3DMatrixKey*>(moved->CreateKey(0, kKeyIDMatrix))->SetMatrix(shift);
  C4x4TMatrix<float> almost;
  // A shift of 0.004 counts as no shift: the points of this object must stay exactly where they
  // are, yet its key is dropped like the other one.
  almost.m[0][3] = 0.004f;
  static_cast<C3DMatrixKey*>(still->CreateKey(0, kKeyIDMatrix))->SetMatrix(almost);
  EXPECT_EQ(scene.ConvertToGlobalCoordinates(nullptr), 0);
  EXPECT_EQ(static_cast<const C3DTPoint<float>*>((*ObjectOf(moved)->GetPointList())[0])->x, 5.0f);
  EXPECT_EQ(static_cast<const C3DTPoint<float>*>((*ObjectOf(still)->GetPointList())[0])->x, 0.0f);
  C4x4TMatrix<float> after;
  // With the key gone the node's transform has no shift any more. For the moved node the 5 is now
  // in the points, so it keeps its place in the world.
  ASSERT_TRUE(moved->GetNodeTM(0, after, false));
  EXPECT_EQ(after.m[0][3], 0.0f);
  ASSERT_TRUE(still->GetNodeTM(0, after, false));
  EXPECT_EQ(after.m[0][3], 0.0f);
}
