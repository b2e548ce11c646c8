// Splitting large objects under a point limit and the grid colouring.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "3dqorl/objects/channel_kinds.h"
#include "3dqorl/objects/geom_object.h"
#include "3dqorl/scene/scene.h"
#include "3dqorl/scene/scene_node.h"
#include "3dqorl/scene/scene_slicing.h"
#include "../objects/object_test_support.h"
#include "sheet_support.h"
#include "qorltools/runtime/fourcc.h"
#include "qorltools/runtime/xexception.h"

namespace {

using slicetest::Sheet;

// A null parent puts the node directly under the scene's root, and a null object makes a plain
// grouping node. The returned pointer is for the checks; the tests clean up by deleting the scene.
C3DSceneNode* AddNode(C3DScene* scene, C3DSceneNode* parent, C3DBaseObject* object, const wchar_t* name) {
  auto* node = new C3DSceneNode(object);
  node->SetName(name);
  scene->AddNode(parent, node, true);
  return node;
}

// MODE 0 asks SliceScene to split, with VERT as the highest point count an object may have without
// being cut. The grid colouring test uses MODE 1 with other keys.
CCustomData SplitParameters(unsigned int limit) {
  CCustomData p;
  p.SetUInt(FCC("MODE"), 0);
  p.SetUInt(FCC("VERT"), limit);
  return p;
}

std::wstring Name(const C3DSceneNode* node) { return static_cast<const wchar_t*>(node->GetName()); }

// Collects direct children in sibling order, with a null parent standing for the root. The order
// matters, because CheckPieces derives each expected name from a piece's position.
std::vector<C3DSceneNode*> Children(C3DScene* scene, C3DSceneNode* parent) {
  std::vector<C3DSceneNode*> out;
  for (C3DSceneNode* c = (parent ? parent : scene->GetRoot())->GetFirstChildNode(); c != nullptr; c = c->GetNextSiblingNode()) out.push_back(c);
  return out;
}

// The faces of the pieces, checked against the limit and counted.
unsigned int CheckPieces(const std::vector<C3DSceneNode*>& pieces, unsigned int limit, const std::wstring& base) {
  unsigned int faces = 0;
  std::vector<std::wstring> names;
  for (C3DSceneNode* node : pieces) {
    C3DGeomObject* object = node->GetGeomObject();
    EXPECT_NE(object, nullptr);
    // EXPECT_NE doesn't stop the function, so a node without geometry has to be skipped here
    // before it is dereferenced.
    if (object == nullptr) continue;
    EXPECT_LE(object->GetPointNbr(), limit);
    faces += object->GetFaceNbr();
    names.push_back(Name(node));
  }
  // Each piece is added as the first child: the names run backwards.
  for (size_t k = 0; k < names.size(); ++k)
    EXPECT_EQ(names[k], base + L"-" + std::to_wstring(names.size() - 1 - k));
  // The caller compares this sum with the face count of the source object, which shows that no
  // face was lost or duplicated in total.
  return faces;
}

}  // namespace

TEST(SceneSlicing, ObjectAtTheLimitIsLeftAlone) {
  C3DScene* scene = C3DScene::Create();
  C3DSceneNode* node = AddNode(scene, nullptr, Sheet(50), L"Box");  // 2500 points
  EXPECT_FALSE(SliceScene(SplitParameters(2500), scene));
  EXPECT_EQ(scene->GetRoot()->GetFirstChildNode(), node);
  EXPECT_EQ(node->GetGeomObject()->GetPointNbr(), 2500u);

  // A mode other than splitting or colouring is refused with false, and the node stays in place.
  CCustomData other;
  other.SetUInt(FCC("MODE"), 2);
  EXPECT_FALSE(SliceScene(other, scene));
  EXPECT_EQ(scene->GetRoot()->GetFirstChildNode(), node);
  DeleteMe(scene);
}

TEST(SceneSlicing, SplitsIntoNamedPiecesUnderTheParent) {
  C3DScene* scene = C3DScene::Create();
  C3DSceneNode* group = AddNode(scene, nullptr, nullptr, L"Group");
  C3DSceneNode* box = AddNode(scene, group, Sheet(50), L"Box");
  // Counted before slicing, since the box node is replaced by its pieces and can't be asked
  // afterwards.
  const unsigned int faces = box->GetGeomObject()->GetFaceNbr();
  C3DSceneNode* small = AddNode(scene, group, objecttest::Triangle(), L"Small");

  ASSERT_TRUE(SliceScene(SplitParameters(1000), scene));
  std::vector<C3DSceneNode*> children = Children(scene, group);
  // 2500 points at no more than 1000 a piece need at least three pieces, and the small triangle
  // makes the fourth child.
  ASSERT_GE(children.size(), 4u);
  // Pieces go in at the front, so the untouched sibling stays last. It is then popped, because its
  // name would fail the numbering check; the + 1 in the object count below puts it back.
  EXPECT_EQ(children.back(), small);
  children.pop_back();
  // The old pointer is compared by address and not dereferenced, as its node may no longer exist.
  for (C3DSceneNode* c : children) EXPECT_NE(c, box);
  EXPECT_EQ(CheckPieces(children, 1000, L"Box"), faces);
  // Every piece is new: no node of the scene still shows the source object.
  EXPECT_EQ(scene->GetChildCount(nullptr, OBJECT_KIND_POLYGON, 0, true), int(children.size()) + 1);
  DeleteMe(scene);
}

TEST(SceneSlicing, SharedObjectIsSplitOnce) {
  C3DScene* scene = C3DScene::Create();
  C3DSceneNode* left = AddNode(scene, nullptr, nullptr, L"Left");
  C3DSceneNode* right = AddNode(scene, nullptr, nullptr, L"Right");
  C3DSceneNode* a = AddNode(scene, left, Sheet(40), L"Box");  // 1600 points
  AddNode(scene, right, C3DScene::CreateObjectInstance(a->GetBaseObject()), L"Copy");
  // The sharing has to be in place before slicing, otherwise the checks below would prove nothing
  // about reuse.
  ASSERT_TRUE(a->GetBaseObject()->IsInstanciated());

  ASSERT_TRUE(SliceScene(SplitParameters(1000), scene));
  const std::vector<C3DSceneNode*> l = Children(scene, left), r = Children(scene, right);
  // 1600 points under a limit of 1000 give two pieces or more.
  ASSERT_GE(l.size(), 2u);
  ASSERT_EQ(l.size(), r.size());
  CheckPieces(l, 1000, L"Box");
  // The other node's pieces share the objects of the first split.
  std::vector<const C3DBaseObject*> objects;
  // Addresses are collected, not contents, so the search below accepts the very same objects and
  // would reject equal copies.
  for (C3DSceneNode* n : l) objects.push_back(n->GetBaseObject());
  for (C3DSceneNode* n : r) {
    EXPECT_TRUE(n->GetBaseObject()->IsInstanciated());
    EXPECT_NE(std::find(objects.begin(), objects.end(), n->GetBaseObject()), objects.end());
  }
  DeleteMe(scene);
}

TEST(SceneSlicing, PiecesThatCannotBeSplitAreAccepted) {
  struct Case {
    const char* name;
    std::vector<float> xyz;
    std::vector<std::vector<int>> faces;
    unsigned int limit;
  };
  std::vector<Case> cases;
  {
    // 1200 points at one place.
    Case c{"coincident points", std::vector<float>(3 * 1200, 1.0f), {}, 1000};
    // Each triangle takes three points of its own, giving 400 faces from 1200 points. As all
    // points coincide, no cutting plane can separate them.
    for (int i = 0; i + 2 < 1200; i += 3) c.faces.push_back({i, i + 1, i + 2});
    cases.push_back(c);
  }
  {
    // A fan: the centre's faces use more points than the limit.
    Case c{"fan", {0, 0, 0}, {}, 100};
    const int rim = 600;
    for (int i = 0; i < rim; ++i) {
      const double a = 2 * M_PI * i / rim;
      c.xyz.insert(c.xyz.end(), {float(std::cos(a)), float(std::sin(a)), 0.0f});
    }
    // The modulo closes the fan: for i = 599 the face is {0, 600, 1}. Every face uses point 0, and
    // the 601 points are far above the limit of 100.
    for (int i = 0; i < rim; ++i) c.faces.push_back({0, 1 + i, 1 + (i + 1) % rim});
    cases.push_back(c);
  }
  for (const Case& c : cases) {
    C3DScene* scene = C3DScene::Create();
    AddNode(scene, nullptr, objecttest::MakeObject(c.xyz, c.faces), L"Box");
    EXPECT_TRUE(SliceScene(SplitParameters(c.limit), scene)) << c.name;
    unsigned int faces = 0;
    // The limit isn't checked here, because these pieces may exceed it. What must hold is that
    // slicing succeeds and the faces still add up.
    for (C3DSceneNode* n : Children(scene, nullptr)) faces += n->GetGeomObject()->GetFaceNbr();
    EXPECT_EQ(faces, c.faces.size()) << c.name;
    DeleteMe(scene);
  }
}

TEST(SceneSlicing, GridColouring) {
  // Points at the eight corners of the unit cube, one triangle per corner
  // cell; one deleted face.
  std::vector<float> xyz;
  // The x loop is innermost, so a point's index is i + 2j + 4k: point 0 is (0, 0, 0) and point 7
  // is (1, 1, 1).
  for (int k = 0; k < 2; ++k)
    for (int j = 0; j < 2; ++j)
      for (int i = 0; i < 2; ++i) xyz.insert(xyz.end(), {float(i), float(j), float(k)});
  // The first two faces start at points 7 and 0 apart, so corner 0 of each face reads the colours
  // of opposite ends of the cube.
  C3DObject* object = objecttest::MakeObject(xyz, {{0, 1, 2}, {7, 6, 5}, {3, 4, 5}});
  object->GetFaceList()->SetFaceFlag(2, FACE_INVALID, true);
  C3DScene* scene = C3DScene::Create();
  AddNode(scene, nullptr, object, L"Box");

  struct Case {
    unsigned int x, y, z;
    int corner0, corner7;  // red of point 0's and point 7's colour
    int blue7;
  };
  // With two divisions the low cell gives 191 and the high cell 255. Zero divisions in x give red
  // 255 at both ends, while green at point 0 stays 191 because y still has two.
  const Case cases[] = {{2, 2, 2, 191, 255, 255}, {0, 2, 2, 255, 255, 255}};
  for (const Case& c : cases) {
    CCustomData p;
    p.SetUInt(FCC("MODE"), 1);
    // FCC takes four characters, so the one-letter keys are padded with spaces.
    p.SetUInt(FCC("X   "), c.x);
    p.SetUInt(FCC("Y   "), c.y);
    p.SetUInt(FCC("Z   "), c.z);
    ASSERT_TRUE(SliceScene(p, scene));
    float factor = 0;
    const unsigned int id = object->GetGlobalVCChannel(factor);
    EXPECT_EQ(factor, 1.0f);
    auto* channel = static_cast<CVCChannel*>(object->GetChannelByID(id, CHANNEL_VC));
    ASSERT_NE(channel, nullptr);
    CFaceList& faces = *channel->GetFaceList();
    // The deleted face keeps its slot in the channel, so face numbers match those of the object.
    ASSERT_EQ(faces.GetSize(), 3u);
    // Looks the corner up through the channel's own face list and point list, whose indexes need
    // not match the object's.
    auto colour = [&](unsigned int f, int k) {
      int n = 0;
      const int* v = faces.GetIndexes(f, n);
      return static_cast<CVCPoint*>(channel->GetPointList()->ElementAt(v[k]))->color;
    };
    EXPECT_EQ(int(colour(0, 0).r), c.corner0);
    EXPECT_EQ(int(colour(0, 0).g), 191);
    EXPECT_EQ(int(colour(1, 0).r), c.corner7);
    EXPECT_EQ(int(colour(1, 0).b), c.blue7);
    EXPECT_TRUE(faces.IsFaceFlagSet(2, FACE_INVALID));
  }
  DeleteMe(scene);
}

TEST(SceneSlicing, CornerOutsideThePointsIsAnInvalidArgument) {
  std::vector<float> xyz(3 * 1200, 0.0f);
  for (int i = 0; i < 1200; ++i) xyz[size_t(3 * i)] = float(i);
  C3DObject* object = objecttest::MakeObject(xyz, {{0, 1, 2}, {3, 4, 5, 6}});
  // Overwrites the quad's last corner with an index beyond the 1200 points. The object is also
  // above the limit of 1000, so slicing has to process its faces.
  object->GetFaceList()->SetFaceSize(1, 4)[3] = 5000;
  C3DScene* scene = C3DScene::Create();
  C3DSceneNode* node = AddNode(scene, nullptr, object, L"Box");
  bool thrown = false;
  try {
    SliceScene(SplitParameters(1000), scene);
  } catch (CXInvalidArgException*) {
    thrown = true;
  }
  // The exception is caught by pointer, and the thread's exception is released here once the
  // handler has finished.
  XDeleteThreadException();
  EXPECT_TRUE(thrown);
  // Nothing was replaced.
  EXPECT_EQ(scene->GetRoot()->GetFirstChildNode(), node);
  EXPECT_EQ(node->GetGeomObject()->GetPointNbr(), 1200u);
  DeleteMe(scene);
}
