// Scene copies, concatenation, merging and the texture files of an export:
// sibling order and sharing across copies, the copy flags, placement and
// naming of concatenated results, material remapping on merge, merged
// transform keys, text filters, export names and texture copies.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "3dqorl/objects/geom_object.h"
#include "3dqorl/objects/group_dummy.h"
#include "3dqorl/objects/object_creator.h"
#include "3dqorl/scene/keyframe.h"
#include "3dqorl/scene/scene.h"
#include "3dqorl/scene/scene_io.h"
#include "../objects/object_test_support.h"

namespace {

// Narrows each character by a plain cast, which is enough for the ASCII names used here and keeps
// a character such as 0xE9 as one byte. A null text pointer gives an empty string.
std::string Text(const CXTString<wchar_t>& text) {
  std::string s;
  for (const wchar_t* p = text; p && *p; ++p) s += char(*p);
  return s;
}

std::string Name(const C3DSceneNode* n) { return Text(n->GetName()); }

// "name(children) ..." of the children of parent, in sibling order.
std::string Shape(const C3DSceneNode* parent) {
  // Calls itself for the children of each node. A node without children is written without
  // parentheses, so an empty group looks the same as a leaf.
  std::string out;
  for (const C3DSceneNode* c = parent->GetFirstChildNode(); c; c = c->GetNextSiblingNode()) {
    if (!out.empty()) out += " ";
    out += Name(c);
    if (c->GetFirstChildNode()) out += "(" + Shape(c) + ")";
  }
  return out;
}

// A triangle at x with every face of material id (none for -1).
C3DObject* Triangle(float x = 0, unsigned int material = 0xFFFFFFFFu) {
  // The default id is the unsigned form of -1 and leaves the face as the helper made it. Setting
  // face 0 covers the whole object, as it has one face.
  C3DObject* object = objecttest::Triangle(x);
  if (material != 0xFFFFFFFFu) object->GetFaceList()->SetFaceMaterial(0, material);
  return object;
}

// Nodes are added behind their siblings, so the tests can read the source order from the order of
// calls. A null parent means the root.
C3DSceneNode* Add(C3DScene& scene, C3DSceneNode* parent, const wchar_t* name, C3DBaseObject* object) {
  auto* node = new C3DSceneNode(object);
  node->SetName(name);
  scene.AddNode(parent, node, true);
  return node;
}

// Only the fourth column is written; the rest is what the default constructor sets, and the
// expected positions in the tests rely on that being the identity.
C4x4TMatrix<float> Translation(float x, float y, float z) {
  C4x4TMatrix<float> m;
  m.m[0][3] = x, m.m[1][3] = y, m.m[2][3] = z;
  return m;
}

// The cast holds because kKeyIDMatrix asks for a matrix key. The matrix is the node's local
// transform, relative to its parent.
void SetMatrix(C3DSceneNode* node, int time, const C4x4TMatrix<float>& m) {
  static_cast<C3DMatrixKey*>(node->CreateKey(time, kKeyIDMatrix))->SetMatrix(m);
}

// Deletes a scene returned by Copy when the test ends, also when an ASSERT leaves it early. Copy
// may return null, so null is allowed, but it must be checked before using the arrow. A scene
// belongs in one holder only, as each holder deletes what it holds.
struct SceneRef {
  C3DScene* scene;
  explicit SceneRef(C3DScene* s) : scene(s) {}
  ~SceneRef() {
    if (scene) DeleteMe(scene);
  }
  C3DScene* operator->() const { return scene; }
};

}  // namespace

TEST(SceneCopy, SiblingsComeOutReversed) {
  C3DScene scene;
  C3DSceneNode* group = Add(scene, nullptr, L"G", new C3DGroup);
  Add(scene, group, L"A", Triangle());
  Add(scene, group, L"B", Triangle());
  Add(scene, group, L"C", Triangle());
  SceneRef copy(scene.Copy(nullptr, 0, nullptr));
  ASSERT_NE(copy.scene, nullptr);
  // Each copied child ends up in front of those copied before it: A, then B A, then C B A. The
  // source keeps its order.
  EXPECT_EQ(Shape(copy->GetRoot()), "G(C B A)");
  EXPECT_EQ(Shape(scene.GetRoot()), "G(A B C)");
}

TEST(SceneCopy, SharedObjectsStaySharedOnlyInAnotherScene) {
  C3DScene scene;
  C3DSceneNode* group = Add(scene, nullptr, L"G", new C3DGroup);
  C3DSceneNode* first = Add(scene, group, L"A", Triangle());
  // An instance is the same object used by one more node, so with A, B and C the count is 3.
  Add(scene, group, L"B", C3DScene::CreateObjectInstance(first->GetBaseObject()));
  Add(scene, group, L"C", C3DScene::CreateObjectInstance(first->GetBaseObject()));
  ASSERT_EQ(first->GetBaseObject()->GetInstanceCount(), 3);

  SceneRef copy(scene.Copy(nullptr, 0, nullptr));
  ASSERT_NE(copy.scene, nullptr);
  C3DSceneNode* g = copy->GetRoot()->GetFirstChildNode();
  std::vector<C3DBaseObject*> objects;
  for (C3DSceneNode* c = g->GetFirstChildNode(); c; c = c->GetNextSiblingNode()) objects.push_back(c->GetBaseObject());
  ASSERT_EQ(objects.size(), 3u);
  // The three nodes of the copy share one new object, as they did in the source. It counts three
  // instances of its own and belongs to the new scene.
  EXPECT_EQ(objects[0], objects[1]);
  EXPECT_EQ(objects[1], objects[2]);
  EXPECT_NE(objects[0], first->GetBaseObject());
  EXPECT_EQ(objects[0]->GetInstanceCount(), 3);
  EXPECT_EQ(objects[0]->GetScene(), copy.scene);

  // A creator reused for a second scene still copies every node, the
  // shared object shared again.
  C3DObjectCreator creator(nullptr);
  // The first copy leaves the creator with what it has already copied. The second must not take
  // its objects from there, or its nodes would share geometry with the scene of the first; the
  // check of GetScene below would show that.
  SceneRef earlier(scene.Copy(nullptr, 0, &creator));
  SceneRef second(scene.Copy(nullptr, 0, &creator));
  ASSERT_NE(second.scene, nullptr);
  C3DSceneNode* g2 = second->GetRoot()->GetFirstChildNode();
  std::vector<C3DBaseObject*> again2;
  for (C3DSceneNode* c = g2->GetFirstChildNode(); c; c = c->GetNextSiblingNode()) again2.push_back(c->GetBaseObject());
  ASSERT_EQ(again2.size(), 3u);
  EXPECT_EQ(again2[0], again2[2]);
  EXPECT_EQ(again2[0]->GetScene(), second.scene);

  // Into the same scene every node gets an object of its own.
  C3DSceneNode* again = scene.CopyNode(&scene, nullptr, group, 0, nullptr);
  ASSERT_NE(again, nullptr);
  std::vector<C3DBaseObject*> own;
  for (C3DSceneNode* c = again->GetFirstChildNode(); c; c = c->GetNextSiblingNode()) own.push_back(c->GetBaseObject());
  ASSERT_EQ(own.size(), 3u);
  EXPECT_NE(own[0], own[1]);
  EXPECT_NE(own[1], own[2]);
  EXPECT_NE(own[0], first->GetBaseObject());
  // Within one scene a copy stands alone: each new object has a single instance and an id that
  // differs from its source's.
  EXPECT_EQ(own[0]->GetInstanceCount(), 1);
  EXPECT_NE(own[0]->GetObjectID(), first->GetObjectID());
}

// Hands out copies made ahead, outside any scene, for the objects it holds.
class ReadyCopies : public C3DObjectCreator {
 public:
  // The copy is made through a creator without a scene, so it belongs to none yet. Entries keep
  // the order of the calls, which the test uses to find them by index.
  void Make(const C3DBaseObject* object) {
    C3DObjectCreator outside(nullptr);
    ready.push_back({object, object->Copy(0, &outside)});
  }
  // Gives a copy away once: the exchange leaves null in the entry, so a second request for the
  // same source finds nothing. Null, also returned for an object not held here, leaves it to the
  // caller to make the copy itself, as happens for B.
  C3DBaseObject* TakeReadyCopy(const C3DBaseObject* object) override {
    for (auto& [source, copy] : ready)
      if (source == object && copy != nullptr) return std::exchange(copy, nullptr);
    return nullptr;
  }
  // Each source with its copy. An entry stays in the list after its copy was taken, with null as
  // the second member.
  std::vector<std::pair<const C3DBaseObject*, C3DBaseObject*>> ready;
};

TEST(SceneCopy, ACopyMadeAheadJoinsTheCopyAsOneMadeThereWould) {
  C3DScene scene;
  C3DSceneNode* group = Add(scene, nullptr, L"G", new C3DGroup);
  C3DSceneNode* a = Add(scene, group, L"A", Triangle(1));
  Add(scene, group, L"B", Triangle(2));
  C3DSceneNode* c = Add(scene, group, L"C", Triangle(3));
  ReadyCopies creator;
  creator.Make(a->GetBaseObject());
  creator.Make(c->GetBaseObject());
  // The pointers are noted before the scene is copied, since handing a copy out clears its entry
  // in ready.
  const std::vector<C3DBaseObject*> made{creator.ready[0].second, creator.ready[1].second};

  // A copy made without a creator serves as the measure for the ids and update flags of the other
  // one.
  SceneRef plain(scene.Copy(nullptr, 0, nullptr));
  SceneRef ahead(scene.Copy(nullptr, 0, &creator));
  ASSERT_NE(plain.scene, nullptr);
  ASSERT_NE(ahead.scene, nullptr);
  auto objects = [](C3DScene* s) {
    std::vector<C3DBaseObject*> out;
    for (C3DSceneNode* n = s->GetRoot()->GetFirstChildNode()->GetFirstChildNode(); n; n = n->GetNextSiblingNode())
      out.push_back(n->GetBaseObject());
    return out;
  };
  const auto p = objects(plain.scene), q = objects(ahead.scene);
  ASSERT_EQ(q.size(), 3u);
  // Siblings come out reversed: C B A. The copies made ahead are the
  // copy's own objects, bound to it with the ids a copy made there gets.
  EXPECT_EQ(q[0], made[1]);
  EXPECT_EQ(q[2], made[0]);
  // The copy of A was handed out during the scene copy, so nothing is left to take.
  EXPECT_EQ(creator.TakeReadyCopy(a->GetBaseObject()), nullptr);
  // The index runs over C, B and A. B was copied on the spot in both scenes, so equal ids there
  // also show that the ready copies before and after it did not shift the numbering.
  for (size_t i = 0; i < q.size(); ++i) {
    EXPECT_EQ(q[i]->GetScene(), ahead.scene);
    EXPECT_EQ(q[i]->GetObjectID(), p[i]->GetObjectID());
    EXPECT_EQ(q[i]->GetUpdateFlags(), p[i]->GetUpdateFlags());
    const C3DPointList& qp = *static_cast<C3DObject*>(q[i])->GetPointList();
    ASSERT_EQ(qp.GetSize(), static_cast<C3DObject*>(p[i])->GetPointList()->GetSize());
    // The triangles start at x 1, 2 and 3, so a copy given to the wrong node would be noticed
    // here.
    EXPECT_EQ(qp[0]->x, (*static_cast<C3DObject*>(p[i])->GetPointList())[0]->x);
  }
}

TEST(SceneCopy, SelectionFlattenAndSkipFlags) {
  C3DScene scene;
  C3DSceneNode* group = Add(scene, nullptr, L"G", new C3DGroup);
  C3DSceneNode* a = Add(scene, group, L"A", Triangle());
  C3DSceneNode* b = Add(scene, group, L"B", Triangle());
  Add(scene, nullptr, L"D", new C3DDummy);

  // The source is G(A B) D, so a full copy reads D G(B A). When flattened, each node goes in front
  // of the ones before it: G, then A G, then B A G, then D B A G. With polygon objects left out,
  // the group and the dummy remain.
  struct Case {
    unsigned int flags;
    const char* shape;
  } cases[] = {
      {0x20, "D G(B A)"},  // nothing selected: everything
      {0x800, "D B A G"},  // flattened: the group without children
      {0x200, "D G"},      // no children
      {0x8, "D G"},        // no polygon objects
      {0x10, "D"},         // no groups, and nothing below them
      {0x1, "D G(A)"},     // B hidden below
  };
  for (const Case& c : cases) {
    // B is hidden for the case with flag 0x1 only, so the hidden state cannot influence the other
    // shapes.
    b->SetFlag(SCENE_NODE_HIDDEN, c.flags == 0x1);
    SceneRef copy(scene.Copy(nullptr, c.flags, nullptr));
    ASSERT_NE(copy.scene, nullptr) << c.flags;
    EXPECT_EQ(Shape(copy->GetRoot()), c.shape) << c.flags;
  }
  b->SetFlag(SCENE_NODE_HIDDEN, false);

  // One selected leaf under an unselected group goes under the root.
  a->SetFlag(SCENE_NODE_SELECTED, true);
  // The same flag 0x20 that copied everything while nothing was selected now takes A alone and
  // leaves out both its group and D.
  SceneRef selected(scene.Copy(nullptr, 0x20, nullptr));
  ASSERT_NE(selected.scene, nullptr);
  EXPECT_EQ(Shape(selected->GetRoot()), "A");
}

TEST(SceneCopy, EmptyCopyIsNullAndSourceIsRecorded) {
  C3DScene scene;
  EXPECT_EQ(scene.Copy(nullptr, 0, nullptr), nullptr);
  C3DSceneNode* a = Add(scene, nullptr, L"A", Triangle());
  // The scene has a node, but the flag leaves out polygon objects, so nothing would be copied. The
  // result is then null and not an empty scene, and callers have to check for it.
  EXPECT_EQ(scene.Copy(nullptr, 0x8, nullptr), nullptr);

  SceneRef copy(scene.Copy(nullptr, 0x100, nullptr));
  ASSERT_NE(copy.scene, nullptr);
  C3DSceneNode* node = copy->GetRoot()->GetFirstChildNode();
  // With 0x100 each copied node carries a pointer to the node it came from, which means something
  // only as long as the source scene lives.
  EXPECT_EQ(node->GetCustomData().GetPtr(C3DScene::kCopySourceKey), a);
  EXPECT_EQ(node->GetName(), a->GetName());
}

TEST(SceneCopy, CopiesTheMaterialsUsedAndTheBag) {
  C3DScene scene;
  scene.GetCustomData().SetUInt(FCC("TEST"), 7);
  // Both ids start as the value for no material and are passed by reference; CreateNewMaterial
  // writes the id it assigned into them.
  unsigned int used = 0xFFFFFFFFu, unused = 0xFFFFFFFFu;
  scene.GetMaterials().CreateNewMaterial(used)->SetName(L"used");
  scene.GetMaterials().CreateNewMaterial(unused)->SetName(L"unused");
  Add(scene, nullptr, L"A", Triangle(0, used));

  SceneRef copy(scene.Copy(nullptr, 0, nullptr));
  ASSERT_NE(copy.scene, nullptr);
  EXPECT_EQ(copy->GetMaterials().GetCount(), 1u);
  ASSERT_NE(copy->GetMaterials().FindByName(L"used"), nullptr);
  // The material keeps its id in the copy, so the ids in the copied faces still fit without being
  // changed.
  EXPECT_EQ(copy->GetMaterials().FindByName(L"used")->GetMaterialID(), used);
  unsigned int value = 0;
  EXPECT_TRUE(copy->GetCustomData().GetUInt(FCC("TEST"), value));
  EXPECT_EQ(value, 7u);

  // Flag 0x20000 leaves the scene's custom data behind. Only the returned false counts here, as
  // value still holds the 7 from before.
  SceneRef bare(scene.Copy(nullptr, 0x20000, nullptr));
  EXPECT_FALSE(bare->GetCustomData().GetUInt(FCC("TEST"), value));

  // The parser's record is shared by the copies, whatever the flags.
  static int parserData = 0;
  scene.SetParserData(true, 0, &parserData);
  ASSERT_NE(scene.GetParserInfo(), nullptr);
  SceneRef shared(scene.Copy(nullptr, 0x20000, nullptr));
  // Comparing the pointers shows that the record is shared and not duplicated, even with the flag
  // that leaves the custom data out.
  EXPECT_EQ(shared->GetParserInfo(), scene.GetParserInfo());
}

TEST(SceneCopy, AddSceneCopiesUnderThisRootThroughTheCreator) {
  C3DScene source;
  C3DSceneNode* a = Add(source, nullptr, L"A", Triangle());
  Add(source, nullptr, L"B", C3DScene::CreateObjectInstance(a->GetBaseObject()));
  source.GetCustomData().SetUInt(FCC("TEST"), 3);
  C3DScene scene;
  Add(scene, nullptr, L"X", new C3DDummy);
  C3DObjectCreator creator(nullptr);
  // A null source is refused and adds nothing, as the shape after the real call confirms.
  EXPECT_FALSE(scene.AddScene(nullptr, 0, nullptr));
  ASSERT_TRUE(scene.AddScene(&source, 0, &creator));
  // The creator was made without a scene; AddScene binds it to the scene that receives the nodes.
  EXPECT_EQ(creator.GetScene(), &scene);
  // As in a copy, each node goes in front: A X, then B A X. The node that was there before ends up
  // last.
  EXPECT_EQ(Shape(scene.GetRoot()), "B A X");
  C3DSceneNode* b = scene.GetRoot()->GetFirstChildNode();
  // A and B shared one object in the source and share one here too, because the target is a
  // different scene.
  EXPECT_EQ(b->GetBaseObject(), b->GetNextSiblingNode()->GetBaseObject());
  unsigned int value = 0;
  EXPECT_TRUE(scene.GetCustomData().GetUInt(FCC("TEST"), value));
}

TEST(SceneConcat, SingleMeshUnderRootSharesItsObject) {
  C3DScene scene;
  C3DSceneNode* group = Add(scene, nullptr, L"G", new C3DGroup);
  C3DSceneNode* mesh = Add(scene, group, L"M", Triangle());
  C3DBaseObject* object = mesh->GetBaseObject();
  C3DNodeArray joined;
  C3DSceneNode* result = scene.Concatenate(nullptr, 0x10, nullptr, &joined);
  ASSERT_NE(result, nullptr);
  // With a single mesh nothing has to be joined, so the result takes over the object itself. The
  // count is 1 again because the node M that held it is gone, which also leaves the group empty.
  EXPECT_EQ(result->GetBaseObject(), object);
  EXPECT_EQ(object->GetInstanceCount(), 1);
  EXPECT_EQ(object->GetScene(), &scene);
  ASSERT_EQ(joined.GetSize(), 1);
  EXPECT_EQ(scene.GetRoot()->GetFirstChildNode(), result);
  EXPECT_EQ(result->GetNextSiblingNode(), group);
  EXPECT_EQ(group->GetFirstChildNode(), nullptr);
}

TEST(SceneConcat, JoinsInWorldCoordinatesUnderTheStartNode) {
  C3DScene scene;
  C3DSceneNode* group = Add(scene, nullptr, L"G", new C3DGroup);
  SetMatrix(group, 0, Translation(10, 0, 0));
  C3DSceneNode* a = Add(scene, group, L"A", Triangle());
  SetMatrix(a, 0, Translation(0, 5, 0));
  Add(scene, group, L"B", Triangle(3));
  // A node without an object has nothing to join and is there to show that such nodes are not
  // removed.
  Add(scene, group, L"E", nullptr);
  C3DSceneNode* result = scene.Concatenate(group, 0x20, nullptr, nullptr);
  ASSERT_NE(result, nullptr);
  // The joined nodes go; the node without object stays.
  EXPECT_EQ(group->GetFirstChildNode(), result);
  ASSERT_NE(result->GetNextSiblingNode(), nullptr);
  EXPECT_EQ(Name(result->GetNextSiblingNode()), "E");
  EXPECT_EQ(result->GetNextSiblingNode()->GetNextSiblingNode(), nullptr);
  // Both triangles are in one object now. The points of A come first, so indexes 0 to 2 are A's
  // and index 3 is the first point of B.
  C3DGeomObject* object = result->GetGeomObject();
  ASSERT_EQ(object->GetFaceNbr(), 2u);
  // World coordinates brought back under the group's transform.
  const C3DPointList& points = *object->GetPointList();
  // In the world A's first point is at (10, 5, 0) and B's at (13, 0, 0). Taking the group's shift
  // of 10 away gives (0, 5, 0) and (3, 0, 0), which is what the points hold.
  EXPECT_FLOAT_EQ(points[0]->x, 0);
  EXPECT_FLOAT_EQ(points[0]->y, 5);
  EXPECT_FLOAT_EQ(points[3]->x, 3);
  C4x4TMatrix<float> world;
  // The result gets its 10 in x from the group above it. Had the points been left in world
  // coordinates, the group's shift would count twice.
  result->GetNodeTM(0, world, false);
  EXPECT_FLOAT_EQ(world.m[0][3], 10);

  // Nothing to join: null.
  C3DScene empty;
  Add(empty, nullptr, L"D", new C3DDummy);
  // A dummy has no geometry, so there is no result, and the scene is left as it was.
  EXPECT_EQ(empty.Concatenate(nullptr, 0x10, nullptr, nullptr), nullptr);
  EXPECT_EQ(Shape(empty.GetRoot()), "D");
}

TEST(SceneConcat, ReplaceStartKeepsTheResultInPlace) {
  C3DScene scene;
  C3DSceneNode* parent = Add(scene, nullptr, L"P", new C3DGroup);
  SetMatrix(parent, 0, Translation(0, 0, 4));
  C3DSceneNode* start = Add(scene, parent, L"S", Triangle());
  Add(scene, start, L"T", Triangle(2));
  C3DSceneNode* result = scene.Concatenate(start, 0x41, nullptr, nullptr);
  ASSERT_NE(result, nullptr);
  // The result takes the place of S under P, and S and T are both gone, so start must not be used
  // after the call.
  EXPECT_EQ(result->GetParentNode(), parent);
  EXPECT_EQ(parent->GetFirstChildNode(), result);
  EXPECT_EQ(result->GetNextSiblingNode(), nullptr);
  ASSERT_EQ(result->GetGeomObject()->GetFaceNbr(), 2u);
  // The parent's shift of 4 stays in the parent: the points are relative to P and keep z at 0.
  EXPECT_FLOAT_EQ((*result->GetGeomObject()->GetPointList())[0]->z, 0);
}

TEST(SceneConcat, ByMaterialsNamesEachPair) {
  C3DScene scene;
  unsigned int one = 0xFFFFFFFFu;
  scene.GetMaterials().CreateNewMaterial(one)->SetName(L"wood");
  // An id no material of the scene has, so the back of the mixed triangle has no name to offer.
  const unsigned int missing = one + 50;
  C3DObject* same = Triangle(0, one);
  same->GetFaceList()->SetBackFaceMaterial(0, one);
  C3DObject* mixed = Triangle(2, one);
  mixed->GetFaceList()->SetBackFaceMaterial(0, missing);
  Add(scene, nullptr, L"A", same);
  Add(scene, nullptr, L"B", mixed);

  CFBMaterialHashMap pairs;
  // A pair is the front and the back material of a face. The two triangles give (wood, wood) and
  // (wood, missing), which differ only in the back.
  EXPECT_EQ(scene.GetFBMaterials(nullptr, pairs, true), 2u);

  C3DNodeArray results;
  // Without a placement flag the results are not put into the tree and the sources stay, which is
  // why the second call further down finds two pairs again.
  ASSERT_EQ(scene.ConcatenateByMaterials(nullptr, 0, nullptr, &results), 2);
  std::vector<std::string> names;
  for (int i = 0; i < results.GetSize(); ++i) {
    EXPECT_EQ(results[i]->GetGeomObject()->GetFaceNbr(), 1u);
    EXPECT_EQ(results[i]->GetParentNode(), nullptr);  // left to the caller
    const unsigned int back = results[i]->GetGeomObject()->GetFaceList()->GetBackFaceMaterial(0, false);
    names.push_back(Name(results[i]));
    // Equal sides give the plain name, different sides both names with a dash. A side without a
    // material is called by the result's index, so the mixed pair is "wood-Material 1" when it is
    // the second result. The test does not fix which pair comes first.
    if (back == missing)
      EXPECT_EQ(names.back(), "wood-Material " + std::to_string(i));
    else
      EXPECT_EQ(names.back(), "wood");
  }
  // No parent holds these nodes, so the test has to delete them itself.
  for (int i = 0; i < results.GetSize(); ++i) results[i]->Delete();

  // With placement the results replace their sources under the root.
  ASSERT_EQ(scene.ConcatenateByMaterials(nullptr, 0x10, nullptr, &results), 2);
  // Only the two results are left under the root, so A and B were removed and not merely joined by
  // the new nodes.
  EXPECT_EQ(scene.GetChildCount(nullptr, ~0u, 0, true), 2);
  for (C3DSceneNode* c = scene.GetRoot()->GetFirstChildNode(); c; c = c->GetNextSiblingNode())
    EXPECT_NE(Name(c).find("wood"), std::string::npos);
}

TEST(SceneMerge, MaterialsAreFoundOrAddedAndFacesFollow) {
  C3DScene scene;
  Add(scene, nullptr, L"X", new C3DDummy);
  unsigned int mine = 0xFFFFFFFFu, filler = 0xFFFFFFFFu;
  scene.GetMaterials().CreateNewMaterial(mine)->SetName(L"stone");
  scene.GetMaterials().CreateNewMaterial(filler)->SetName(L"filler");

  C3DScene* other = C3DScene::Create();
  unsigned int theirs = 0xFFFFFFFFu, padding = 0xFFFFFFFFu, fresh = 0xFFFFFFFFu;
  // The material made first in this scene shifts the id of "stone", so the same name has different
  // ids in the two scenes. The ASSERT_NE below makes sure of it, as otherwise the remapping would
  // not be tested.
  other->GetMaterials().CreateNewMaterial(padding)->SetName(L"pad");
  other->GetMaterials().CreateNewMaterial(theirs)->SetName(L"stone");
  other->GetMaterials().CreateNewMaterial(fresh)->SetName(L"glass");
  // A colour of its own makes "glass" differ from the other materials by more than its name.
  other->GetMaterials().FindByID(fresh)->SetDiffuseColor(0, CRGBColor(1, 2, 3, 255));
  ASSERT_NE(theirs, mine);
  C3DSceneNode* a = Add(*other, nullptr, L"A", Triangle(0, theirs));
  C3DSceneNode* b = Add(*other, a, L"B", Triangle(0, fresh));
  Add(*other, nullptr, L"C", Triangle(0, mine));

  EXPECT_FALSE(scene.Merge(nullptr, nullptr));
  // Merge moves the nodes over instead of copying them: a and b stay valid and now belong to this
  // scene. The test does not delete the other scene afterwards.
  ASSERT_TRUE(scene.Merge(other, nullptr));
  // Unlike a copy, merged nodes come after those already there and keep their order.
  EXPECT_EQ(Shape(scene.GetRoot()), "X A(B) C");
  EXPECT_EQ(a->GetScene(), &scene);
  // "stone" is already here, so no second one is added, and the face is changed from the other
  // scene's id to this scene's.
  EXPECT_EQ(a->GetGeomObject()->GetFaceList()->GetFaceMaterial(0), mine);
  const unsigned int glass = b->GetGeomObject()->GetFaceList()->GetFaceMaterial(0);
  ASSERT_NE(scene.GetMaterials().FindByID(glass), nullptr);
  EXPECT_EQ(Text(scene.GetMaterials().FindByID(glass)->GetName()), "glass");
  // The other scene's "pad" took a new id here; the face of C used the id
  // of "pad" there and follows it.
  const unsigned int pad = a->GetNextSiblingNode()->GetGeomObject()->GetFaceList()->GetFaceMaterial(0);
  ASSERT_NE(scene.GetMaterials().FindByID(pad), nullptr);
  // Only the start of the name is compared, which leaves room for an ending added to it.
  EXPECT_EQ(Text(scene.GetMaterials().FindByID(pad)->GetName()).substr(0, 3), "pad");
}

TEST(SceneMerge, AnEqualMaterialUnderTheSameIdKeepsIt) {
  C3DScene scene;
  unsigned int mine = 0xFFFFFFFFu;
  scene.GetMaterials().CreateNewMaterial(mine)->SetName(L"stone");
  C3DScene* other = C3DScene::Create();
  unsigned int theirs = 0xFFFFFFFFu;
  other->GetMaterials().CreateNewMaterial(theirs)->SetName(L"stone");
  // The first material of two new scenes gets the same id. This is what the test needs: material
  // and id both agree, so nothing is added and the face stays as it is.
  ASSERT_EQ(theirs, mine);
  C3DSceneNode* a = Add(*other, nullptr, L"A", Triangle(0, theirs));
  ASSERT_TRUE(scene.Merge(other, nullptr));
  EXPECT_EQ(scene.GetMaterials().GetCount(), 1u);
  EXPECT_EQ(a->GetGeomObject()->GetFaceList()->GetFaceMaterial(0), mine);
}

TEST(SceneMerge, MatrixKeysOfBothNodesAreMerged) {
  C3DScene scene;
  C3DSceneNode* node = Add(scene, nullptr, L"N", new C3DDummy);
  C3DSceneNode* other = Add(scene, nullptr, L"O", new C3DDummy);
  SetMatrix(node, 0, Translation(1, 0, 0));
  SetMatrix(node, 10, Translation(3, 0, 0));
  SetMatrix(other, 5, Translation(0, 1, 0));
  // Without a second node there is nothing to merge. Were keys changed by this call, the count of
  // three below could fail.
  EXPECT_FALSE(scene.MergeMatrixKeyframes(node, nullptr));
  ASSERT_TRUE(scene.MergeMatrixKeyframes(node, other));
  for (C3DSceneNode* n : {node, other}) {
    // One node had keys at 0 and 10, the other at 5. Afterwards each has all three times, so index
    // i is at time 5 * i.
    ASSERT_EQ(n->GetKeyNbr(kKeyIDMatrix), 3) << Name(n);
    for (int i = 0; i < 3; ++i) {
      int time = -1;
      n->GetKeyByIndex(unsigned(i), &time, kKeyIDMatrix);
      EXPECT_EQ(time, 5 * i);
    }
  }
  int time = 0;
  // Index 1 is the key at time 5. The first node had none there, so its value is read between its
  // keys: x goes from 1 at time 0 to 3 at time 10 and is 2 halfway. The y of 1 is the other node's
  // own.
  auto* key = static_cast<C3DMatrixKey*>(other->GetKeyByIndex(1, &time, kKeyIDMatrix));
  C4x4TMatrix<float> m;
  key->ToMatrix(m);
  EXPECT_FLOAT_EQ(m.m[0][3], 2);  // the node's local transform at 5
  EXPECT_FLOAT_EQ(m.m[1][3], 1);
}

TEST(SceneMerge, TextFilters) {
  C3DScene scene;
  C3DSceneNode* group = Add(scene, nullptr, L"wheel group", new C3DGroup);
  Add(scene, group, L"front wheel", Triangle());
  Add(scene, group, L"door", nullptr);
  Add(scene, nullptr, L"rear wheel", Triangle());
  CHashTable<C3DSceneNode*> nodes;
  // Three of the four names contain the text, at any depth. The last argument true starts with an
  // empty table.
  EXPECT_EQ(scene.FilterNodesByText(nullptr, L"wheel", false, nodes, true), 3);
  // Below the group only "front wheel" matches. The group's own name contains the text too, but
  // the start node is not counted.
  EXPECT_EQ(scene.FilterNodesByText(group, L"wheel", false, nodes, true), 1);
  EXPECT_EQ(nodes.GetCount(), 1u);
  // With false the match is added to the one found before, so the table grows to 2 while the
  // return value counts only the new match. "door" has no object and is found all the same.
  EXPECT_EQ(scene.FilterNodesByText(nullptr, L"door", false, nodes, false), 1);
  EXPECT_EQ(nodes.GetCount(), 2u);

  unsigned int id = 0xFFFFFFFFu;
  scene.GetMaterials().CreateNewMaterial(id)->SetName(L"red paint");
  CHashTable<unsigned int> ids;
  // An id left over from before. After the filter it must be gone although the last argument is
  // false, so the table holds just the material that matched.
  ids.Insert(12345);
  EXPECT_EQ(scene.FilterMaterialsByText(L"paint", false, ids, false), 1);
  EXPECT_EQ(ids.GetCount(), 1u);
  EXPECT_TRUE(ids.IsFound(id));
}

TEST(SceneExportNames, RulesModesAndUniqueness) {
  // Rule 4 replaces the space and the dot but keeps the dash and the underscore, rule 1 replaces
  // only the space, and rule 0 changes nothing. An empty name stays empty under rule 0.
  struct Case {
    const wchar_t* name;
    unsigned int rules;
    int mode;
    bool unique;
    const char* expected;
  } cases[] = {
      {L"old wood.v2-a_b", 4, -1, false, "old_wood_v2-a_b"},
      {L"old wood.v2", 1, -1, false, "old_wood.v2"},
      {L"old wood.v2", 0, -1, false, "old wood.v2"},
      {L"", 0, -1, false, ""},
      {L"caf\u00e9", 0, 1, false, "caf\xe9"},  // carried by 8-bit text
      {L"a very long name", 0, -1, false, "a very long name"},  // not made unique: not cut
  };
  for (const Case& c : cases) {
    // Each case gets its own set of used names, so no name is altered because an earlier case had
    // taken it.
    CXStringSetW used;
    const CXTString<wchar_t> out = C3DScene::MakeValidExportName(c.unique, c.name, used, 4, c.rules, c.mode, L"Text");
    std::string s;
    for (const wchar_t* p = out; p && *p; ++p) s += char(*p);
    EXPECT_EQ(s, c.expected) << c.expected;
  }
  CXStringSetW used;
  // Under rule 2 an empty name becomes the default text. The set is shared by the calls from here
  // on and remembers each default given out, so the second call has to return a different one,
  // even though unique is false.
  const CXTString<wchar_t> first = C3DScene::MakeValidExportName(false, L"", used, 0, 2, -1, L"Text");
  const CXTString<wchar_t> second = C3DScene::MakeValidExportName(false, L"", used, 0, 2, -1, L"Text");
  EXPECT_EQ(Text(first), "Text");
  EXPECT_NE(Text(second), "Text");
  EXPECT_EQ(Text(second).substr(0, 4), "Text");
  // Text that 8-bit text cannot carry becomes the default, made unique.
  const CXTString<wchar_t> wide = C3DScene::MakeValidExportName(false, L"\u4e2d", used, 0, 0, 1, L"Text");
  EXPECT_EQ(Text(wide).substr(0, 4), "Text");
  // The third name comes from the same default and must avoid both names already in the set.
  EXPECT_NE(Text(wide), Text(second));
}

namespace {

// The using declaration makes CopyTextureFile public, so the tests can call it directly for a
// single file.
class TextureScene : public C3DScene {
 public:
  using C3DScene::CopyTextureFile;
};

// A folder of its own below the temporary folder, removed at the end.
struct TempFolder {
  std::filesystem::path path;
  TempFolder() {
    // The process id keeps test programs that run at the same time apart, and the object's address
    // does so for folders that exist together in one process.
    path = std::filesystem::temp_directory_path() /
           ("scene_textures_" + std::to_string(getpid()) + "_" + std::to_string(reinterpret_cast<uintptr_t>(this)));
    std::filesystem::create_directories(path);
  }
  ~TempFolder() { std::filesystem::remove_all(path); }
  CXTString<wchar_t> Wide(const std::string& sub = "") const {
    // An empty sub returns the folder itself, since joining an empty path would add a separator at
    // the end. The text is widened byte by byte, which fits only ASCII paths.
    const std::string s = (sub.empty() ? path : path / sub).string();
    return CXTString<wchar_t>(std::wstring(s.begin(), s.end()).c_str());
  }
  // The stream creates the file but not its folder, so the folder must exist. The temporary closes
  // the file at the end of the statement, before the scene reads it.
  void Write(const std::string& sub) const { std::ofstream(path / sub) << "image"; }
};

// Returns the log texts in the order they were written, so tests can compare lines by index.
std::vector<std::string> Log(const CSceneExportOptions& options) {
  std::vector<std::string> lines;
  const CIoOptions::CLog log = options.GetLog();
  for (int i = 0; i < log.GetSize(); ++i) lines.push_back(Text(log[i].text));
  return lines;
}

}  // namespace

TEST(SceneTextures, CopiesEachFileOnceAndRedirectsTheMaps) {
  TempFolder temp;
  std::filesystem::create_directories(temp.path / "maps");
  temp.Write("maps/wood grain.png");
  temp.Write("maps/wood_alpha.png");
  TextureScene scene;
  unsigned int id = 0xFFFFFFFFu;
  C3DMaterial* material = scene.GetMaterials().CreateNewMaterial(id);
  CMaterialMap* map = material->AddMaterialMap(temp.Wide("maps/wood grain.png"), 100, CMaterialMap::MAP_DIFFUSE,
                                               CMaterialMap::PROJECTION_UVW);
  ASSERT_NE(map, nullptr);
  // The alpha file is a second file of the same map, so this one map leads to two copies and two
  // changed paths.
  map->SetAlphaFileName(temp.Wide("maps/wood_alpha.png"), L"");
  material->AddMaterialMap(temp.Wide("maps/missing.png"), 100, CMaterialMap::MAP_BUMP, CMaterialMap::PROJECTION_UVW);

  CSceneExportOptions options;
  options.SetTextureNameRule(1u << 24);  // spaces to '_'
  options.SetTargetPath(temp.Wide("out/scene.3dif"));
  // The second argument is a folder next to the scene file. The test does not create "out" or
  // "out/tex", so the copying has to do it.
  ASSERT_TRUE(scene.CopyTextures(temp.Wide("out/scene.3dif"), L"tex", &options));
  EXPECT_TRUE(std::filesystem::exists(temp.path / "out/tex/wood_grain.png"));
  EXPECT_TRUE(std::filesystem::exists(temp.path / "out/tex/wood_alpha.png"));
  // Maps keep their names in the stored form, with '\'.
  EXPECT_EQ(Text(map->GetBitmapPath(false, true)), "tex\\wood_grain.png");
  EXPECT_EQ(Text(map->GetBitmapPath(true, true)), "tex\\wood_alpha.png");
  const std::vector<std::string> log = Log(options);
  ASSERT_EQ(log.size(), 2u);  // the missing file is passed over silently
  // The source is shown relative to the folder of the target file, hence the step up from "out"
  // into "maps", while the target is written as a full path.
  EXPECT_EQ(log[0], "Copying texture ../maps/wood grain.png to " + (temp.path / "out/tex/wood_grain.png").string());

  // A texture copied under these options is not copied again.
  std::filesystem::remove(temp.path / "out/tex/wood_grain.png");
  CXTString<wchar_t> again;
  // The options remember what was copied. The answer is therefore the earlier target, although
  // another folder is asked for and the file was just removed; neither the file nor the folder
  // "elsewhere" appears.
  ASSERT_TRUE(scene.CopyTextureFile(temp.Wide("maps/wood grain.png"), temp.Wide("elsewhere"), again, &options));
  EXPECT_EQ(Text(again), (temp.path / "out/tex/wood_grain.png").string());
  EXPECT_FALSE(std::filesystem::exists(temp.path / "out/tex/wood_grain.png"));
  EXPECT_FALSE(std::filesystem::exists(temp.path / "elsewhere"));
}

TEST(SceneTextures, NameConflictsAreRenamedOnRequest) {
  TempFolder temp;
  std::filesystem::create_directories(temp.path / "maps");
  std::filesystem::create_directories(temp.path / "out");
  temp.Write("maps/a.png");
  temp.Write("out/a.png");
  TextureScene scene;
  CXTString<wchar_t> out;
  CSceneExportOptions keep;
  // Without the rename flag the name already taken in the folder is used as it is, and the call
  // succeeds.
  ASSERT_TRUE(scene.CopyTextureFile(temp.Wide("maps/a.png"), temp.Wide("out"), out, &keep));
  EXPECT_EQ(Text(out), (temp.path / "out/a.png").string());
  CSceneExportOptions rename(EXPORT_MOVE_TEXTURES | EXPORT_RENAME_TEXTURES);
  ASSERT_TRUE(scene.CopyTextureFile(temp.Wide("maps/a.png"), temp.Wide("out"), out, &rename));
  // With the flag the copy gets another name, and the caller learns it only through out, so the
  // path has to be read from there.
  EXPECT_NE(Text(out), (temp.path / "out/a.png").string());
  EXPECT_TRUE(std::filesystem::exists(Text(out)));
}

TEST(SceneTextures, RefusedCopiesAreLogged) {
  TempFolder temp;
  temp.Write("a.png");
  // A folder with the name of the target file makes the copy fail, although the source can be
  // read.
  std::filesystem::create_directories(temp.path / "dest/a.png");  // a folder in the way
  std::filesystem::create_directories(temp.path / "sub");
  TextureScene scene;
  CSceneExportOptions options;
  CXTString<wchar_t> out;
  EXPECT_FALSE(scene.CopyTextureFile(temp.Wide("a.png"), temp.Wide("dest"), out, &options));
  // A stored name that is no file name writes nothing outside the folder.
  EXPECT_FALSE(scene.CopyTextureFile(temp.Wide("sub/.."), temp.Wide("dest"), out, &options));
  // The same file is not copied onto itself.
  EXPECT_FALSE(scene.CopyTextureFile(temp.Wide("a.png"), temp.Wide(), out, &options));
  const std::vector<std::string> log = Log(options);
  // Not every refusal has to leave a line, so one is enough. The search with rfind at position 0
  // matches only at the start of a line.
  ASSERT_GE(log.size(), 1u);
  for (const std::string& line : log) EXPECT_EQ(line.rfind("Can't move texture ", 0), 0u) << line;
  // The same variable went through all three refused calls, and none of them may leave a path in
  // it.
  EXPECT_EQ(out.GetLength(), 0);
  // A name stored with Windows separators and parent steps is read where
  // it points, and its copy stays inside the folder.
  std::filesystem::create_directories(temp.path / "deep/maps");
  temp.Write("deep/evil.png");
  // A backslash is an ordinary character in file names on this platform, so the stored name has to
  // be translated first. It then leads from "deep/maps" up to "deep/evil.png", and only the last
  // part names the copy in "sub".
  EXPECT_TRUE(scene.CopyTextureFile(temp.Wide("deep/maps\\..\\evil.png"), temp.Wide("sub"), out, &options));
  EXPECT_EQ(Text(out), (temp.path / "sub/evil.png").string());
  EXPECT_TRUE(std::filesystem::exists(temp.path / "sub/evil.png"));
  // Without options nothing is logged and the copy still works.
  EXPECT_TRUE(scene.CopyTextureFile(temp.Wide("a.png"), temp.Wide("sub"), out, nullptr));
  EXPECT_TRUE(std::filesystem::exists(temp.path / "sub/a.png"));
}
