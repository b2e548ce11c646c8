// The scene tree: the root, iteration with its flags, tree edits, group
// operations, queries and the sibling orders.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "3dqorl/objects/group_dummy.h"
#include "3dqorl/scene/scene.h"

namespace {

std::string Name(const C3DSceneNode* n) {
  std::string s;
  const CXTString<wchar_t> name = n->GetName();
  for (const wchar_t* p = name; p && *p; ++p) s += char(*p);
  return s;
}

// Node names in iteration order.
std::string Walk(C3DScene& scene, unsigned int flags, C3DSceneNode* from = nullptr, unsigned int kinds = ~0u) {
  std::string out;
  C3DNodePos pos = scene.GetFirstNode(kinds, flags, from, nullptr);
  while (C3DSceneNode* n = scene.GetNextNode(pos)) out += Name(n) + " ";
  return out;
}

C3DSceneNode* Add(C3DScene& scene, C3DSceneNode* parent, const wchar_t* name, C3DBaseObject* object) {
  auto* node = new C3DSceneNode(object);
  node->SetName(name);
  scene.AddNode(parent, node, true);
  return node;
}

// Root
//  a (dummy)
//   b (dummy, shared with c)
//   e (no object)
//  c (dummy, shared with b)
//  d (group)
struct Tree {
  C3DScene scene;
  C3DSceneNode *a, *b, *c, *d, *e;
  Tree() {
    a = Add(scene, nullptr, L"a", new C3DDummy);
    auto* shared = new C3DDummy;
    b = Add(scene, a, L"b", shared);
    e = Add(scene, a, L"e", nullptr);
    c = Add(scene, nullptr, L"c", C3DScene::CreateObjectInstance(shared));
    d = Add(scene, nullptr, L"d", new C3DGroup);
  }
};

}  // namespace

TEST(SceneTree, NewSceneHasOnlyTheRoot) {
  C3DScene scene;
  ASSERT_NE(scene.GetRoot(), nullptr);
  EXPECT_EQ(Name(scene.GetRoot()), "Scene");
  EXPECT_EQ(scene.GetRoot()->GetObjectKindOf(), unsigned(OBJECT_KIND_GROUP));
  EXPECT_EQ(Walk(scene, 0), "");
  EXPECT_EQ(Walk(scene, 2 | 4 | 8, scene.GetRoot()), "");
  EXPECT_NE(scene.GetRoot()->GetNodeID(), C3DSceneNode::kNoNodeID);
}

TEST(SceneTree, IterationFlags) {
  Tree t;
  struct Case {
    unsigned int flags;
    C3DSceneNode* from;
    unsigned int kinds;
    const char* expected;
  } cases[] = {
      {0, nullptr, ~0u, "a b c d "},
      {8, nullptr, ~0u, "a b e c d "},
      {1, nullptr, ~0u, "a b d "},                  // c shares b's object
      {2 | 4, t.b, ~0u, "b "},                      // a leaf yields itself
      {2 | 4 | 8, t.a, ~0u, "a b e "},
      {4, t.a, ~0u, "b "},
      {2, t.a, ~0u, "a b c d "},                    // without 4 the walk goes on
      {2 | 4, t.scene.GetRoot(), ~0u, "a b c d "},  // never the root
      {0, nullptr, OBJECT_KIND_GROUP, "d "},
  };
  for (const Case& k : cases) EXPECT_EQ(Walk(t.scene, k.flags, k.from, k.kinds), k.expected) << k.flags;
}

TEST(SceneTree, PositionSetsAndFilters) {
  Tree t;
  C3DNodePos pos = t.scene.GetFirstNode(~0u, 0, nullptr, nullptr);
  pos.AddObjectID(t.a->GetObjectID());  // the current node is passed over
  EXPECT_EQ(pos.GetCurrent(), t.b);
  EXPECT_TRUE(pos.CheckObjectID(t.a->GetObjectID()));
  struct NotB : C3DFilter {
    bool ProcessNode(const C3DSceneNode* n) const override { return Name(n) != "b"; }
  } filter;
  pos.SetFilter(&filter);
  EXPECT_EQ(pos.GetCurrent(), t.c);
  C3DNodePos copy = pos;  // shares the set
  EXPECT_TRUE(copy.CheckObjectID(t.a->GetObjectID()));
}

TEST(SceneTree, QueriesAndInstances) {
  Tree t;
  EXPECT_EQ(t.scene.GetChildCount(nullptr, ~0u, 0, true), 4);
  EXPECT_EQ(t.scene.GetDirectChildCount(nullptr), 3);
  EXPECT_EQ(C3DScene::GetNodeDepth(t.b), 1);
  EXPECT_EQ(C3DScene::GetNodeDepth(t.a), 0);
  EXPECT_TRUE(t.scene.IsChildNode(t.a, t.b));
  EXPECT_FALSE(t.scene.IsChildNode(t.b, t.a));
  EXPECT_EQ(t.scene.GetNodeByID(t.e->GetNodeID(), false), t.e);
  EXPECT_EQ(t.scene.GetNodeByID(t.e->GetNodeID32(), true), t.e);
  EXPECT_EQ(t.scene.GetObjectByID(t.c->GetObjectID()), t.b->GetBaseObject());
  C3DNodeArray list;
  EXPECT_EQ(t.scene.GetInstancesByID(nullptr, t.b, list, true), 2);
  EXPECT_EQ(t.scene.GetInstancesByID(nullptr, t.a, list, true), 1);
  C3DInstanceMap map;
  EXPECT_EQ(t.scene.GetInstancesMap(map), 1u);
  unsigned int count = 0;
  C3DSceneNode* const* nodes = map.GetInstancesByID(t.c, count);
  ASSERT_EQ(count, 2u);
  EXPECT_EQ(nodes[0], t.b);
  nodes = map.GetInstancesByID(t.a, count);
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(nodes[0], t.a);
  EXPECT_EQ(map.GetInstancesByID(nullptr, count), nullptr);
  // Once b has its own object, c's is no longer shared.
  EXPECT_EQ(t.scene.DeleteInstanciation(nullptr), 1);
  EXPECT_FALSE(t.b->IsObjectIntanciated(false));
  EXPECT_NE(t.b->GetObjectID(), t.c->GetObjectID());
}

TEST(SceneTree, CommonParentAndDepthOrder) {
  Tree t;
  C3DNodeArray list;
  EXPECT_EQ(t.scene.GetCommonParent(list), nullptr);
  list.Add(t.b);
  EXPECT_EQ(t.scene.GetCommonParent(list), t.a);
  list.Add(t.a);  // a node and its own child: the node's parent
  EXPECT_EQ(t.scene.GetCommonParent(list), t.scene.GetRoot());
  list.SetSize(0);
  list.Add(t.b), list.Add(t.e);
  EXPECT_EQ(t.scene.GetCommonParent(list), t.a);
  list.Add(t.c);
  C3DScene::SortNodesByDepth(list);
  EXPECT_EQ(list[2], t.c);
}

TEST(SceneTree, RemoveNodesCountsSubtrees) {
  Tree t;
  C3DNodeArray list;
  list.Add(t.a), list.Add(t.b);
  // b first (deeper): 1; then a: 1 (e, without object, is not counted).
  EXPECT_EQ(t.scene.RemoveNodes(list, true, false), 2);
  EXPECT_EQ(Walk(t.scene, 8), "c d ");
  // The root clears every node below it.
  list.SetSize(0);
  list.Add(t.scene.GetRoot());
  t.scene.RemoveNodes(list, true, false);
  EXPECT_EQ(Walk(t.scene, 8), "");
  ASSERT_NE(t.scene.GetRoot(), nullptr);
}

TEST(SceneTree, UnlinkedNodesAreUnbound) {
  Tree t;
  const unsigned long long id = t.e->GetNodeID();
  EXPECT_TRUE(t.scene.GetGuidMgr().IsGuidExist(id));
  t.scene.RemoveNode(t.e, false);
  EXPECT_EQ(t.e->GetScene(), nullptr);
  EXPECT_EQ(t.e->GetNodeID(), C3DSceneNode::kNoNodeID);
  EXPECT_FALSE(t.scene.GetGuidMgr().IsGuidExist(id));
  t.scene.AddNode(t.d, t.e, true);
  EXPECT_EQ(t.e->GetScene(), &t.scene);
  EXPECT_EQ(Walk(t.scene, 8), "a b c d e ");
}

TEST(SceneTree, GroupsAndCleaning) {
  Tree t;
  // b's parent a is a dummy: a geometric node with children would get a
  // group; dummies keep theirs.
  EXPECT_FALSE(t.scene.MakeGroupForChilds(nullptr));
  // d is a group leaf, e a node without object: CleanGroups drops d.
  EXPECT_EQ(t.scene.CleanGroups(nullptr, true, false), 1);
  EXPECT_EQ(Walk(t.scene, 8), "a b e c ");
  t.scene.RemoveGroups();
  EXPECT_EQ(Walk(t.scene, 8), "e b a c ");
}

TEST(SceneTree, DefaultSortByName) {
  C3DScene scene;
  for (const wchar_t* n : {L"delta", L"Alpha", L"charlie", L"bravo"}) Add(scene, nullptr, n, new C3DDummy);
  scene.Sort(nullptr, true, ~0u, 0, true);
  EXPECT_EQ(Walk(scene, 0), "Alpha bravo charlie delta ");
  Add(scene, nullptr, L"group", new C3DGroup);
  scene.Sort(nullptr, true, OBJECT_KIND_GROUP, 0, true);  // the kind first
  EXPECT_EQ(Walk(scene, 0), "group Alpha bravo charlie delta ");
}

TEST(SceneTree, ImportOrderUsesTreePlaces) {
  Tree t;
  C3DSceneNode* f = Add(t.scene, t.d, L"f", new C3DDummy);
  EXPECT_LT(t.scene.CompareImportOrder(t.a, t.b), 0);  // smaller depth
  EXPECT_LT(t.scene.CompareImportOrder(t.b, t.e), 0);  // same parent: names
  EXPECT_LT(t.scene.CompareImportOrder(t.e, f), 0);    // a comes before d
  EXPECT_GT(t.scene.CompareImportOrder(f, t.b), 0);
}

TEST(SceneTree, ChangeParentKeepsTheWorldMatrix) {
  Tree t;
  auto* key = static_cast<C3DMatrixKey*>(t.d->CreateKey(0, kKeyIDMatrix));
  C4x4TMatrix<float> move;
  move[0][3] = 5;
  key->SetMatrix(move);
  C4x4TMatrix<float> before, after;
  t.c->GetNodeTM(0, before, false);
  ASSERT_TRUE(t.scene.ChangeNodeParent(t.d, t.c, true));
  t.c->GetNodeTM(0, after, false);
  EXPECT_EQ(C3DScene::GetParent(t.c), t.d);
  EXPECT_NEAR(after[0][3], before[0][3], 1e-6);
  EXPECT_FALSE(t.scene.ChangeNodeParent(nullptr, nullptr, true));
}
