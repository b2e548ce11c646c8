// The scene's settings: selection, unit and scale, texture folders, the
// persistent identifiers and the current time.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <set>

#include "3dqorl/objects/camera.h"
#include "3dqorl/objects/group_dummy.h"
#include "scene_archive_support.h"

using namespace scenetest;

namespace {

// The key under which a camera's own bag holds the node id of its target.
constexpr unsigned int kTargetKey = FCC("catg");

}  // namespace

TEST(SceneSelection, SelectCountsWhatItSelects) {
  C3DScene scene;
  auto* shared = new C3DDummy;
  C3DSceneNode* a = Add(scene, nullptr, L"a", shared);
  C3DSceneNode* b = Add(scene, a, L"b", new C3DDummy);
  C3DSceneNode* c = Add(scene, nullptr, L"c", C3DScene::CreateObjectInstance(shared));
  C3DSceneNode* d = Add(scene, nullptr, L"d", new C3DDummy);

  // A null node with no flags selects nothing, and the count says so.
  EXPECT_EQ(scene.Select(nullptr, 0), 0);
  d->SetFlag(SCENE_NODE_SELECTED, true);
  // Flag 0 takes the node alone: neither its child b nor c, which shares its object, is selected.
  EXPECT_EQ(scene.Select(a, 0), 1);
  EXPECT_FALSE(d->IsFlagSet(SCENE_NODE_SELECTED));  // cleared first
  EXPECT_FALSE(c->IsFlagSet(SCENE_NODE_SELECTED));

  // Flag 2 counts one for all the instances it finds.
  EXPECT_EQ(scene.Select(a, 3), 2);
  EXPECT_TRUE(c->IsFlagSet(SCENE_NODE_SELECTED));
  // Flag 4 takes in the nodes below, here b, so the count is a and b. The selection is cleared
  // first, which drops c again.
  EXPECT_EQ(scene.Select(a, 4), 2);
  EXPECT_TRUE(b->IsFlagSet(SCENE_NODE_SELECTED));
  EXPECT_FALSE(c->IsFlagSet(SCENE_NODE_SELECTED));

  EXPECT_EQ(scene.GetSelectedNodeNumber(nullptr, ~0u), 2);
  C3DNodeArray list;
  EXPECT_EQ(scene.GetSelectedNodes(nullptr, list, ~0u), 2);
  EXPECT_TRUE(scene.IsNodeSelected(OBJECT_KIND_DUMMY));
  EXPECT_FALSE(scene.IsNodeSelected(OBJECT_KIND_CAMERA));
  scene.Unselect(a);
  // Unselect without flags takes only the node itself, so b, below a, is still counted.
  EXPECT_EQ(scene.GetSelectedNodeNumber(a, ~0u), 1);
  scene.SelectAll();
  EXPECT_EQ(scene.GetSelectedNodeNumber(nullptr, ~0u), 4);
  scene.SelectNone();
  EXPECT_EQ(scene.GetSelectedNodeNumber(nullptr, ~0u), 0);
}

TEST(SceneUnits, FactorsScaleAndConversion) {
  // The factors are centimetres per unit: a metre is 100, an inch 2.54. Unit 0 and numbers outside
  // the known range give 1, so that a conversion leaves the length as it is.
  struct Case {
    int unit;
    double factor;
  } cases[] = {{0, 1}, {1, 1e-7}, {2, 1e-4}, {3, 0.1}, {4, 1}, {5, 100}, {6, 100000}, {7, 2.54},
               {8, 30.48}, {9, 91.44}, {10, 160934.4}, {11, 1}, {12, 1}, {-1, 1}};
  for (const Case& c : cases) EXPECT_EQ(C3DScene::GetUnitFactor(_UNIT_MODE(c.unit)), c.factor) << c.unit;

  C3DScene scene;
  EXPECT_EQ(scene.GetUnit(), UNIT_UNDEFINED);
  EXPECT_EQ(scene.GetScaleFactor(), 1.0);
  EXPECT_FALSE(scene.IsUnitDefined());
  // Zero, NaN, infinities and negative scales are not taken.
  for (double bad : {0.0, -2.0, std::nan(""), std::numeric_limits<double>::infinity(),
                     -std::numeric_limits<double>::infinity()})
    scene.SetScaleFactor(bad);
  EXPECT_FALSE(scene.IsUnitDefined());
  EXPECT_EQ(scene.GetScaleFactor(), 1.0);

  scene.SetUnit(UNIT_METER);
  // 250 centimetres divided by the metre's factor of 100 give 2.5.
  EXPECT_EQ(scene.ConvertToUnit(250.0), 2.5);
  scene.SetScaleFactor(2.0);
  EXPECT_TRUE(scene.IsUnitDefined());
  // The scale multiplies the converted length: 2.5 x 2 = 5.
  EXPECT_EQ(scene.ConvertToUnit(250.0), 5.0);
}

TEST(SceneFiles, TexturePathsAreListedOnce) {
  // The process id in the name keeps test runs at the same time from sharing, and removing, one
  // another's folder.
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("scene_tex_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const CXTString<wchar_t> plain(dir.wstring().c_str());
  // The same folder spelled with a trailing slash, which has to count as already listed.
  const CXTString<wchar_t> slashed((dir.wstring() + L"/").c_str());

  C3DScene scene;
  EXPECT_TRUE(scene.AddTexturePath(plain));
  EXPECT_FALSE(scene.AddTexturePath(plain));
  EXPECT_FALSE(scene.AddTexturePath(slashed));
  // A folder that does not exist is refused, so the list still has one entry.
  EXPECT_FALSE(scene.AddTexturePath((dir.wstring() + L"/missing").c_str()));
  CXStringArrayW paths;
  EXPECT_EQ(scene.GetTexturePaths(paths, true), 1);
  CXTString<wchar_t> first;
  EXPECT_TRUE(scene.GetTexturePath(0, first));
  EXPECT_EQ(first, plain);
  // An index past the end returns false and empties the string, which still held the first path; a
  // negative index throws instead.
  EXPECT_FALSE(scene.GetTexturePath(1, first));
  EXPECT_TRUE(first.IsEmpty());
  bool refused = false;
  try {
    scene.GetTexturePath(-1, first);
  } catch (CXInvalidArgException*) {
    refused = true;
  }
  XDeleteThreadException();
  EXPECT_TRUE(refused);
  std::filesystem::remove_all(dir);
}

TEST(SceneFiles, FileNameKeysComeAndGo) {
  C3DScene scene;
  scene.SetFilename(CFileNameSpec(L"/scenes/a/box.3dif", FCC("3DIF")));
  EXPECT_EQ(scene.GetFilename().GetFileName(), CXTString<wchar_t>(L"/scenes/a/box.3dif"));
  EXPECT_EQ(scene.GetFilename().GetClass(), FCC("3DIF"));
  // The path keeps its trailing slash.
  EXPECT_EQ(scene.GetFilepath(), CXTString<wchar_t>(L"/scenes/a/"));
  // An empty file name removes both keys from the bag instead of storing empty values under them.
  scene.SetFilename(CFileNameSpec());
  EXPECT_FALSE(scene.GetCustomData().HasData(C3DScene::kFileNameKey));
  EXPECT_FALSE(scene.GetCustomData().HasData(C3DScene::kFileClassKey));
}

// FNV-1a over the UTF-16 units from the last to the first: a character
// beyond U+FFFF counts as its two surrogates, the low one first.
TEST(ScenePersistentIds, NameHashOverReversedUtf16Units) {
  // With no units to take in, the hash is the FNV-1a starting value itself.
  EXPECT_EQ(C3DScene::NameHash(L""), 0x811C9DC5u);
  EXPECT_EQ(C3DScene::NameHash(L"ab"), 0x3C2BA6CCu);
  // U+1F600 is the pair D83D DE00, so the units are taken in as DE00, D83D, 0061. This holds even
  // where wchar_t is wide enough to keep the character in one piece.
  EXPECT_EQ(C3DScene::NameHash(L"a\U0001F600"), 0x77E9A9A5u);
}

TEST(ScenePersistentIds, ValueOfANode) {
  C3DScene scene;
  C3DSceneNode* g = Add(scene, nullptr, L"ab", new C3DGroup);
  C3DSceneNode* n = Add(scene, g, L"", new C3DDummy);
  scene.CreatePersistentGuids();
  // Base, the name's hash twice (the node has a parent), 16 x depth, 16 x kind.
  EXPECT_EQ(g->GetNodeID(), 0x1000000ull + 2ull * 0x3C2BA6CCu + 16 * 1 + 16 * 8);
  // An empty name adds nothing, not even the hash's nonzero starting value. Depth 2 and kind 16
  // give 0x1000000 + 0x20 + 0x100 = 0x1000120.
  EXPECT_EQ(n->GetNodeID(), 0x1000000ull + 16 * 2 + 16 * 16);
}

TEST(ScenePersistentIds, TwoLoadsGiveTheSameIds) {
  C3DScene scene;
  C3DSceneNode* a = Add(scene, nullptr, L"a", new C3DGroup);
  Add(scene, a, L"b", new C3DDummy);
  Add(scene, nullptr, L"c", new C3DDummy);
  const Bytes bytes = StoreScene(scene);
  C3DScene* first = LoadScene(bytes);
  C3DScene* second = LoadScene(bytes);
  // A scene whose ids were handed out otherwise before it was stored.
  second->GetChildNode(nullptr)->SetNodeID(0x5000000);
  first->CreatePersistentGuids();
  second->CreatePersistentGuids();
  // Both walks advance together, and each GetNextNode moves its own position on, so nodes are
  // compared by their place in the tree.
  C3DNodePos p1 = first->GetFirstNode(~0u, 0, nullptr, nullptr), p2 = second->GetFirstNode(~0u, 0, nullptr, nullptr);
  int count = 0;
  while (C3DSceneNode* n1 = first->GetNextNode(p1)) {
    C3DSceneNode* n2 = second->GetNextNode(p2);
    ASSERT_NE(n2, nullptr);
    EXPECT_EQ(n1->GetNodeID(), n2->GetNodeID()) << Name(n1);
    ++count;
  }
  // Guards against a walk that ends early, which would let the comparison pass without covering
  // the nodes.
  EXPECT_EQ(count, 3);
  DeleteMe(first);
  DeleteMe(second);
}

// Two nodes of equal content ask for one identifier; a camera aimed at the
// second follows the identifier the second was granted.
TEST(ScenePersistentIds, CameraTargetsFollowTheGrantedIds) {
  C3DScene scene;
  Add(scene, nullptr, L"twin", new C3DDummy);
  C3DSceneNode* second = Add(scene, nullptr, L"twin", new C3DDummy);
  auto* camera = new C3DCamera;
  Add(scene, nullptr, L"cam", camera);
  // Stored before the ids are computed, so the camera holds the old id, and CreatePersistentGuids
  // has to rewrite it along with the node's. The twins match in name, depth and kind, so their
  // computed values collide and one of them must be granted another.
  camera->GetCustomData().SetULongInt(kTargetKey, second->GetNodeID());
  scene.CreatePersistentGuids();
  unsigned long long target = 0;
  camera->GetCustomData().GetULongInt(kTargetKey, target);
  EXPECT_EQ(target, second->GetNodeID());
  // The id leads to the second twin and not to the first, which shows that the two ended up with
  // different ids.
  EXPECT_EQ(scene.GetNodeByID(target, false), second);
}

TEST(SceneTime, CurrentTimeIsClampedIntoTheKeys) {
  C3DScene scene;
  auto* dummy = new C3DDummy;
  C3DSceneNode* n = Add(scene, nullptr, L"n", dummy);
  n->CreateKey(10, kKeyIDMatrix);
  n->CreateKey(50, kKeyIDMatrix);
  // The range starts at 0 although the first key is at 10.
  EXPECT_EQ(scene.GetTimeRange(0), CTimeRange(0, 50));
  EXPECT_TRUE(dummy->IsInvalidate(UPDATE_TIME));
  // 80 lies past the last key and becomes 50. The result is true because the time changed, and the
  // dummy's pending time update is done by the same call.
  EXPECT_TRUE(scene.SetCurrentTime(80));
  EXPECT_EQ(scene.GetTickCount(), 50);
  EXPECT_FALSE(dummy->IsInvalidate(UPDATE_TIME));
  // The scene is already at 50, so there is no change to report.
  EXPECT_FALSE(scene.SetCurrentTime(50));
  EXPECT_TRUE(scene.SetCurrentTime(-5));
  EXPECT_EQ(scene.GetTickCount(), 0);
  scene.DeleteAllKeys();
  EXPECT_EQ(n->GetKeyNbr(0), 0);
}

TEST(SceneTime, ConstantKeyAcrossNodes) {
  C3DScene scene;
  C3DSceneNode* a = Add(scene, nullptr, L"a", new C3DDummy);
  C3DSceneNode* b = Add(scene, nullptr, L"b", new C3DDummy);
  a->CreateKey(10, kKeyIDMatrix);
  b->CreateKey(30, kKeyIDMatrix);
  b->CreateKey(40, kKeyIDMatrix);
  int t = 0;
  // Before 45: a gives 10, b gives 40; flag 1 keeps the later.
  EXPECT_NE(scene.GetConstKey(45, 1, kKeyIDMatrix, &t), nullptr);
  EXPECT_EQ(t, 40);
  // After 5: a gives 10, b gives 30; flag 2 keeps the earlier.
  EXPECT_NE(scene.GetConstKey(5, 2, kKeyIDMatrix, &t), nullptr);
  EXPECT_EQ(t, 10);
  // Flag 4 asks for a key at exactly the given time: b has one at 30, and no node has one at 35.
  EXPECT_NE(scene.GetConstKey(30, 4, kKeyIDMatrix, &t), nullptr);
  EXPECT_EQ(t, 30);
  EXPECT_EQ(scene.GetConstKey(35, 4, kKeyIDMatrix, &t), nullptr);
}

TEST(SceneClean, CleansEveryGeometricObjectOnce) {
  C3DScene scene;
  std::vector<C3DObject*> objects;
  for (int i = 0; i < 6; ++i) {
    C3DObject* triangle = Triangle();
    // Each triangle starts with four points, of which its face uses three, so cleaning has to
    // bring the count down to 3.
    triangle->GetPointList()->SetSize(4);  // a point no face uses
    objects.push_back(triangle);
    Add(scene, nullptr, L"t", triangle);
  }
  // A second node shows object 0, so the walk over the nodes meets that object twice; it must
  // still come out with 3 points.
  Add(scene, nullptr, L"again", C3DScene::CreateObjectInstance(objects[0]));
  objects[5]->SetFlag(OBJECT_EMPTY, true);  // left alone
  scene.Clean();
  for (int i = 0; i < 5; ++i) EXPECT_EQ(objects[i]->GetPointNbr(), 3u) << i;
  EXPECT_EQ(objects[5]->GetPointNbr(), 4u);
}

TEST(SceneFiles, LinkedFilesOfEveryMap) {
  C3DScene scene;
  unsigned int a = 300, b = 301;
  C3DMaterial* first = scene.CreateNewMaterial(a);
  first->AddMaterialMap(L"wood.png", 100, CMaterialMap::MAP_DIFFUSE, CMaterialMap::PROJECTION_UVW)
      ->SetAlphaFileName(L"wood_alpha.png");
  scene.CreateNewMaterial(b)->AddMaterialMap(L"bump.png", 100, CMaterialMap::MAP_BUMP, CMaterialMap::PROJECTION_UVW);
  // A material without maps must add no entry, so the total is the diffuse map, its alpha file and
  // the bump map.
  scene.CreateNewMaterial();  // no maps
  CXStringArrayW files;
  ASSERT_EQ(scene.GetLinkedFiles(files, false), 3);
  // In the table's slot order: id 301 sits in slot 301 x 16 mod 23 = 9,
  // before id 300 in slot 16.
  EXPECT_NE(files[0].Find(L"bump.png"), -1);
  // The name wood.png does not occur within wood_alpha.png, so these two checks also fix the
  // order: a map's own file comes before its alpha file.
  EXPECT_NE(files[1].Find(L"wood.png"), -1);
  EXPECT_NE(files[2].Find(L"wood_alpha.png"), -1);
}

// The walk over the materials reaches every one, whatever the slots of
// the table they sit in.
TEST(SceneMaterials, TheWalkReachesEveryMaterial) {
  C3DScene scene;
  std::set<unsigned int> made;
  for (int i = 0; i < 40; ++i) made.insert(scene.GetMaterials().CreateNewMaterial()->GetMaterialID());
  std::set<unsigned int> walked;
  // The position starts at the first material and GetNextMaterial moves it on by reference, which
  // is why the loop has no step of its own. It ends at kHashEndPosition, and a null result on the
  // way is passed over.
  for (unsigned int pos = scene.GetFirstMaterial(); pos != kHashEndPosition;)
    if (C3DMaterial* m = scene.GetNextMaterial(pos)) walked.insert(m->GetMaterialID());
  EXPECT_EQ(walked, made);
}
