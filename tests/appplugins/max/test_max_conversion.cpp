/*
 * Converts small 3ds Max scenes and checks the nodes, meshes, channels, materials, matrices and
 * notices that come out. Most tests follow one path: Build reads a script into the host, Convert
 * runs a helper over the named nodes and leaves the result in scene, and Object, FaceMaterial,
 * FaceData or Outline look into it. The answer to a notice has to be set before Convert, as the
 * question comes up during the conversion. Tests that convert case after case delete scene and
 * clear the pointer between the cases, and clear the recorded notices where they count them. The
 * tests of the map search and of node handles convert nothing and call the functions directly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "3dqorl/geometry/channel_lists.h"
#include "3dqorl/geometry/face_list_3d.h"
#include "3dqorl/geometry/point_list_3d.h"
#include "3dqorl/geometry/vector_list.h"
#include "3dqorl/objects/channel_kinds.h"
#include "3dqorl/objects/geom_object.h"
#include "3dqorl/scene/keyframe.h"
#include "3dqorl/scene/material.h"
#include "3dqorl/scene/material_map.h"
#include "appplugins/max/max_helper.h"
#include "max_conversion_fixture.h"
#include "max_test_support.h"
#include "platform/maxsdk/scene_script.h"
#include "qorltools/runtime/element_array.h"

namespace {

using maxplugin::CMax3DHelper;
using namespace maxtest;

// A triangle with two map channels and a material, the base of most cases.
constexpr char kTriangle[] = R"(material std Shared
ambient 0.1 0.2 0.3
diffuse 1 0.5 0
specular 0.2 0.2 0.2
shininess 0.4
opacity 0.25
object tri Tri
v 0 0 0 sel
v 1 0 0
v 0 1 0
f 0 1 2 0x11 0
map 1
tv 0.25 0.75 0
tv 1 0 0.5
tv 0 1 0
tf 0 1 2
map 0
tv 1.5 0.5 -0.25
tv 0 0 0
tv 1 1 1
tf 0 1 2
)";

// The number of a map channel becomes the ID of the scene's channel: map 1 is found as UVW channel
// 1 and map 0 as vertex colour channel 0. The same number is kept in the channel's custom data
// under kMapChannelKey.
TEST_F(MaxConversion, MeshBecomesPolygonObjectWithItsChannelsAndFaceData) {
  Build(std::string(kTriangle) + "node Tri Tri material=Shared\n");
  Convert({});
  C3DObject* object = Object(L"Tri");
  ASSERT_NE(object, nullptr);
  const C3DPointList& points = *object->GetPointList();
  ASSERT_EQ(points.GetSize(), 3);
  EXPECT_EQ(points[1]->x, 1.0f);
  // In the script the first vertex line alone carries sel, so the flag must be on point 0 and not
  // on its neighbour.
  EXPECT_TRUE(points[0]->flags & POINT_SELECTED);
  EXPECT_FALSE(points[1]->flags & POINT_SELECTED);
  const C3DFaceList& faces = *object->GetFaceList();
  ASSERT_EQ(faces.GetSize(), 1u);
  int n = 0;
  const int* corners = faces.GetIndexes(0, n);
  ASSERT_EQ(n, 3);
  EXPECT_EQ(corners[0], 0);
  EXPECT_EQ(corners[2], 2);
  ASSERT_NE(FaceData(object, 0), nullptr);
  EXPECT_EQ(FaceData(object, 0)[0], 0x11u);

  // Map channel 1: texture coordinates with v negated.
  auto* uv = dynamic_cast<CUVWChannel*>(object->GetChannelByID(1, CHANNEL_UVW));
  ASSERT_NE(uv, nullptr);
  int channel = -1;
  EXPECT_TRUE(uv->GetCustomData().GetInt(maxplugin::kMapChannelKey, channel));
  EXPECT_EQ(channel, 1);
  const auto* first = static_cast<const CUVWPoint*>((*uv->GetPointList())[0]);
  EXPECT_FLOAT_EQ(first->u, 0.25f);
  EXPECT_FLOAT_EQ(first->v, -0.75f);
  EXPECT_FLOAT_EQ(first->w, 0.0f);
  // Map channel 0: colours as bytes, clamped.
  auto* vc = dynamic_cast<CVCChannel*>(object->GetChannelByID(0, CHANNEL_VC));
  ASSERT_NE(vc, nullptr);
  EXPECT_TRUE(vc->GetCustomData().GetInt(maxplugin::kMapChannelKey, channel));
  // The variable still holds 1 from the check above, so reading 0 shows that the value was really
  // written.
  EXPECT_EQ(channel, 0);
  const CRGBColor c = static_cast<const CVCPoint*>((*vc->GetPointList())[0])->color;
  // The script gives 1.5, 0.5 and -0.25. The outer two are clamped to 1 and 0, and 0.5 * 255 =
  // 127.5 loses its fraction, which gives 127 and not 128.
  EXPECT_EQ(c.r, 255);
  EXPECT_EQ(c.g, 127);
  EXPECT_EQ(c.b, 0);

  // The object knows its node only by its session handle.
  unsigned long long handle = 0;
  ASSERT_TRUE(object->GetCustomData().GetULongInt(maxplugin::kNodeObjectKey, handle));
  // The stored number is not the node's address, so it must go through FindMaxNode to become a
  // node again.
  EXPECT_NE(handle, reinterpret_cast<std::uintptr_t>(Node(L"Tri")));
  EXPECT_EQ(maxplugin::FindMaxNode(handle), Node(L"Tri"));
}

// The added lines give the mesh an explicit normal on all three corners, so that there is
// something to leave out. Vertex colours hang on neither of the two cleared options and must still
// come through, although they are a map channel like the texture coordinates.
TEST_F(MaxConversion, OptionsLeaveOutChannelsTheyDoNotAsk) {
  Build(std::string(kTriangle) + "n 0 0 1 explicit\nnf 0 0 0 0\nnode Tri Tri\n");
  Convert({}, CMax3DHelper::kOptionsPanel & ~(CMax3DHelper::kUVChannels | CMax3DHelper::kNormals));
  C3DObject* object = Object(L"Tri");
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->GetChannelByID(1, CHANNEL_UVW), nullptr);
  EXPECT_NE(object->GetChannelByID(0, CHANNEL_VC), nullptr);
  EXPECT_EQ(object->GetChannelByIndex(0, CHANNEL_EXPLICIT_NORMAL, false), nullptr);
}

// All four nodes stand on the same object T, so their face materials must come from the node and
// not from the shared mesh. The last number of an f line is the face's material id, which is taken
// modulo the number of slots: 7 % 3 = 1, 5 % 3 = 2, 3 % 3 = 0.
TEST_F(MaxConversion, MaterialsFollowTheNodesAndSubMaterialsTheFaceIds) {
  Build(R"(material std Red
diffuse 1 0 0
material std Blue
diffuse 0 0 1
material multi Multi
sub 0 Red
sub 1 Blue
sub 2 -
object tri T
v 0 0 0
v 1 0 0
v 0 1 0
f 0 1 2 1 7
f 0 1 2 2 5
f 0 1 2 4 3
node Multi T material=Multi
node Plain T material=Red
node Other T material=Red
node Bare T wire=0x336699
)");
  Convert({});
  C3DObject* multi = Object(L"Multi");
  ASSERT_NE(multi, nullptr);
  // Face ids 7, 5 and 3 over three sub-materials: 1, 2 and 0.
  EXPECT_EQ(FaceData(multi, 0)[1], 1u);
  // The empty slot 2 counts as a slot. Were it left out, the ids would be taken modulo 2 and all
  // three faces would get index 1.
  EXPECT_EQ(FaceData(multi, 1)[1], 2u);
  EXPECT_EQ(FaceData(multi, 2)[1], 0u);
  EXPECT_EQ(FaceData(multi, 1)[0], 2u);
  ASSERT_NE(FaceMaterial(multi, 0), nullptr);
  EXPECT_EQ(FaceMaterial(multi, 0)->GetName(), CXTString<wchar_t>(L"Blue"));
  EXPECT_EQ(multi->GetFaceList()->GetFaceMaterial(1), 0u);  // a missing sub-material
  EXPECT_EQ(FaceMaterial(multi, 2)->GetName(), CXTString<wchar_t>(L"Red"));
  // One 3ds Max material, one scene material.
  EXPECT_EQ(Object(L"Plain")->GetFaceList()->GetFaceMaterial(0), Object(L"Other")->GetFaceList()->GetFaceMaterial(0));
  // Sharing also holds across the two ways to a material: Red set on a node directly and Red
  // reached as slot 0 of Multi have one ID.
  EXPECT_EQ(Object(L"Plain")->GetFaceList()->GetFaceMaterial(0), multi->GetFaceList()->GetFaceMaterial(2));
  // A node without material gets its own, in its wire colour.
  C3DMaterial* bare = FaceMaterial(Object(L"Bare"), 0);
  ASSERT_NE(bare, nullptr);
  EXPECT_EQ(bare->GetName(), CXTString<wchar_t>(L"Bare (Node material)"));
  // The wire colour comes through without swapping bytes, as both numbers have red in the lowest
  // byte.
  EXPECT_EQ(bare->GetDiffuseColor(0, false).GetRGB(), 0x336699u);
  EXPECT_EQ(bare->GetAmbientColor(0, false).GetRGB(), 0x336699u);
  // Red, Blue and the one made for Bare. Multi itself and its empty slot add no material to the
  // scene.
  EXPECT_EQ(scene->GetMaterials().GetCount(), 3u);
}

// Textured checks the plain values and a bitmap nested in another map, Painted a vertex colour map
// on a mesh without colours, and the two generic materials a map with a switch beside it.
TEST_F(MaxConversion, StandardMaterialValuesAndMaps) {
  Build(R"(texmap bitmap Wood
file /nowhere/wood.png
channel 3
texmap generic Mix 0x230 0
slot 0 Wood
texmap vcolor Paint
texmap generic Loop 0x231 0
material std Textured
diffuse 1 0.5 0
ambient 2 -1 0
shininess 0.4
opacity 0.25
slot 1 Mix
material std Painted
slot 1 Paint
material generic Blocked 0x37bf3f2f 0x7034695c
block 4 150 int 1
block 4 100 map Wood
material generic BlockedOff 0x37bf3f2f 0x7034695c
block 4 150 int 0
block 4 100 map Wood
object tri T
v 0 0 0
v 1 0 0
v 0 1 0
f 0 1 2
node Textured T material=Textured
node Painted T material=Painted
node Blocked T material=Blocked
node BlockedOff T material=BlockedOff
)");
  Convert({});
  C3DMaterial* textured = FaceMaterial(Object(L"Textured"), 0);
  ASSERT_NE(textured, nullptr);
  // Opacity is turned into transparency: 1 - 0.25 = 0.75.
  EXPECT_FLOAT_EQ(textured->GetTransparencyFactor(0), 0.75f);
  EXPECT_FLOAT_EQ(textured->GetSpecularFactor(0), 0.4f);
  // Red is the lowest byte: 1, 0.5 and 0 become FF, 7F and 00, read from the right.
  EXPECT_EQ(textured->GetDiffuseColor(0, false).GetRGB(), 0x007FFFu);
  EXPECT_EQ(textured->GetAmbientColor(0, false).GetRGB(), 0x0000FFu);  // clamped
  // The bitmap found inside the mix, on the lowest channel it needs; not
  // found anywhere, it keeps its bare file name.
  CMaterialMap* map = textured->GetDiffuseMaps();
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->GetFileName(), CXTString<wchar_t>(L"wood.png"));
  EXPECT_EQ(map->GetChannelID(true), 3u);
  float factor = 0;
  // T has no map channel and no vcdisplay line, so the vertex colour map finds no channel to point
  // at.
  EXPECT_EQ(FaceMaterial(Object(L"Painted"), 0)->GetVertexColor(0, factor), kNoChannelID);
  ASSERT_NE(FaceMaterial(Object(L"Blocked"), 0)->GetDiffuseMaps(), nullptr);
  // Blocked and BlockedOff differ in entry 150 alone. With 0 there, the bitmap in entry 100 must
  // not be taken, although it is set.
  EXPECT_EQ(FaceMaterial(Object(L"BlockedOff"), 0)->GetDiffuseMaps(), nullptr);
}

// The mesh has colours on channel 0 and on channel 5, and vcdisplay 5 names the one to use, so the
// material must point at 5 and not at 0. The vertex colour map sits in a sub-material, so the
// choice has to reach the materials below Multi as well.
TEST_F(MaxConversion, VertexColourMapOfASubMaterialTakesTheMeshColourChannel) {
  Build(R"(texmap vcolor Paint
material std Painted
slot 1 Paint
material multi Multi
sub 0 Painted
object tri T
v 0 0 0
v 1 0 0
v 0 1 0
f 0 1 2
map 0
tv 1 0 0
tf 0 0 0
map 5
tv 0 1 0
tf 0 0 0
vcdisplay 5
node N T material=Multi
)");
  Convert({});
  float factor = 0;
  C3DMaterial* painted = FaceMaterial(Object(L"N"), 0);
  ASSERT_NE(painted, nullptr);
  EXPECT_EQ(painted->GetVertexColor(0, factor), 5u);
  EXPECT_FLOAT_EQ(factor, 1.0f);
}

// FindMapTexmap follows sub-maps down to a bitmap. With A holding B and B holding A, it has to
// notice a map it has been in already, or the search would not end.
TEST_F(MaxConversion, LoopingTextureMapsEndTheSearch) {
  Build(R"(texmap generic A 0x231 0
texmap generic B 0x232 0
)");
  // Two maps that hold each other, made by hand: the script names only
  // maps made before.
  auto* a = GetCOREInterface()->Make<GenericTexmap>(Class_ID(0x231, 0));
  auto* b = GetCOREInterface()->Make<GenericTexmap>(Class_ID(0x232, 0));
  a->SetSubTexmap(0, b);
  b->SetSubTexmap(0, a);
  EXPECT_EQ(CMax3DHelper::FindMapTexmap(a), nullptr);
  auto* bitmap = GetCOREInterface()->Make<BitmapTex>();
  b->SetSubTexmap(1, bitmap);
  // The bitmap is in slot 1 of B, behind the loop in slot 0. Meeting a known map must end that
  // branch and not the whole search.
  EXPECT_EQ(CMax3DHelper::FindMapTexmap(a), bitmap);
}

// An nf line gives a face and then a normal for each of its corners, -1 for none. Normals are
// numbered anew in the order the corners meet them, after an entry 0 for corners without one: "nf
// 0 2 0 -1" makes normal 2 entry 1 and normal 0 entry 2, so the corners read 1, 2, 0. Normal 1 is
// used by no corner and is not taken over, which leaves three entries.
TEST_F(MaxConversion, ExplicitNormals) {
  // Three normals, two specified corners on face 0 and none on face 1;
  // normal 2 is not explicit and met first.
  Build(R"(object tri T
v 0 0 0
v 1 0 0
v 0 1 0
v 1 1 0
f 0 1 2
f 1 3 2
n 0 0 2 explicit
n 0 1 0 explicit
n 1 0 0
nf 0 2 0 -1
nf 1 -1 -1 -1
node N T
)");
  Convert({});
  C3DObject* object = Object(L"N");
  ASSERT_NE(object, nullptr);
  auto* normals = dynamic_cast<CSpecNormalChannel*>(object->GetChannelByIndex(0, CHANNEL_EXPLICIT_NORMAL, false));
  ASSERT_NE(normals, nullptr);
  const C3DVectorList& vectors = *normals->GetNormalVectorList();
  ASSERT_EQ(vectors.GetSize(), 3);
  EXPECT_EQ(vectors[0]->x, 1.0f);
  // Flag 4 marks the entry for unspecified corners, the one the third corner of face 0 points at.
  EXPECT_TRUE(vectors[0]->flags & 4u);
  EXPECT_EQ(vectors[1]->x, 1.0f);  // 3ds Max normal 2
  // Flag 8 marks a normal that the script does not call explicit. Normal 0 is explicit, so entry 2
  // below must be without it.
  EXPECT_TRUE(vectors[1]->flags & 8u);
  // The script gives (0, 0, 2), which has length 2 and is scaled to (0, 0, 1).
  EXPECT_FLOAT_EQ(vectors[2]->z, 1.0f);  // normal 0, normalised
  EXPECT_FALSE(vectors[2]->flags & 8u);
  const CFaceList& faces = *normals->GetFaceList();
  int n = 0;
  const int* corners = faces.GetIndexes(0, n);
  ASSERT_EQ(n, 3);
  EXPECT_EQ(corners[0], 1);
  EXPECT_EQ(corners[1], 2);
  EXPECT_EQ(corners[2], 0);
  // Face 1 has no specified corner. It keeps an empty place in the list, so that face numbers go
  // on matching those of the mesh.
  EXPECT_EQ(faces.GetFaceSize(1), 0);
  EXPECT_TRUE(faces.IsFaceFlagSet(1, FACE_UNDEFINED));
}

// Bad normals cost the object its whole normal channel but not its mesh, so each case checks that
// the object is there before it looks for the channel.
TEST_F(MaxConversion, NormalBlocksThatCannotBeTakenAreLeftOut) {
  struct Case {
    const char* name;
    const char* normals;
  } cases[] = {
      {"zero length on every corner", "n 0 0 0 explicit\nnf 0 0 0 0\n"},
      {"a normal id out of range", "n 0 0 1\nnf 0 0 5 0\n"},
      {"a normal that is no number", "n nan 0 1\nnf 0 0 0 0\n"},
      {"fewer normal faces than faces", "n 0 0 1\n"},
  };
  for (const Case& c : cases) {
    // The last case is told by its name and gets a second mesh face after its normals. Rename it
    // in the table and it loses that face, and with it what it tests.
    Build(std::string("object tri T\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 0 1 2\n") + c.normals +
          (std::string(c.name) == "fewer normal faces than faces" ? "f 0 2 1\n" : "") + "node N T\n");
    Convert({});
    C3DObject* object = Object(L"N");
    ASSERT_NE(object, nullptr) << c.name;
    EXPECT_EQ(object->GetChannelByIndex(0, CHANNEL_EXPLICIT_NORMAL, false), nullptr) << c.name;
    DeleteMe(scene);
    scene = nullptr;
  }
}

// There are two grades of refusal. A bad corner or point, such as corner 9 of a mesh with three
// points, costs the node its polygon object. A bad map, such as corner 3 of a map with one
// coordinate, costs that channel alone. The sound case shows that the same script without the flaw
// does give both.
TEST_F(MaxConversion, HostileMeshesAndMapsAreRefusedNotTrusted) {
  struct Case {
    const char* name;
    const char* mesh;
    bool object;   // the node keeps a polygon object
    bool uvs;      // with its channel 1
  } cases[] = {
      {"sound", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 0 1 2\nmap 1\ntv 0 0 0\ntf 0 0 0\n", true, true},
      {"corner out of range", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 0 1 9\n", false, false},
      {"point no number", "v 0 0 0\nv nan 0 0\nv 0 1 0\nf 0 1 2\n", false, false},
      {"infinite point", "v 0 0 0\nv inf 0 0\nv 0 1 0\nf 0 1 2\n", false, false},
      {"map corner out of range", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 0 1 2\nmap 1\ntv 0 0 0\ntf 0 0 3\n", true, false},
      {"map value no number", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 0 1 2\nmap 1\ntv 0 nan 0\ntf 0 0 0\n", true, false},
      {"map with extra faces", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 0 1 2\nmap 1\ntv 0 0 0\ntf 0 0 0\ntf 0 0 0\n", true,
       false},
  };
  for (const Case& c : cases) {
    Build(std::string("object tri T\n") + c.mesh + "node N T\nnode Kid T parent=N\n");
    // Cleaning is off because Kid shares the refused mesh: neither node would have a polygon
    // object below it, and both would be removed before the outline could be checked.
    Convert({}, CMax3DHelper::kOptionsPanel, false, false);
    C3DSceneNode* node = FindNode(scene, L"N");
    ASSERT_NE(node, nullptr) << c.name;
    C3DObject* object = Object(L"N");
    EXPECT_EQ(object != nullptr, c.object) << c.name;
    if (object != nullptr) {
      EXPECT_EQ(object->GetChannelByID(1, CHANNEL_UVW) != nullptr, c.uvs) << c.name;
    }
    // A refused mesh keeps its place in the hierarchy as a group.
    EXPECT_EQ(Outline(scene), (std::vector<std::string>{"N@0", "Kid@1"})) << c.name;
    DeleteMe(scene);
    scene = nullptr;
  }
}

// The parent is turned a quarter about z, so a matrix that is not transposed, or a child left in
// world space, gives other numbers than those expected.
TEST_F(MaxConversion, MatricesAreTransposedAndRelativeToTheParent) {
  Build(R"(object tri T
v 0 0 0
v 1 0 0
v 0 1 0
f 0 1 2
node Parent T
tm 0 1 0 -1 0 0 0 0 1 10 0 0
node Child T parent=Parent
tm 0 1 0 -1 0 0 0 0 1 10 5 0
offset 1 0 0 0 1 0 0 0 1 0 0 2
)");
  Convert({});
  auto matrix = [&](const wchar_t* name) {
    C3DSceneNode* node = FindNode(scene, name);
    EXPECT_NE(node, nullptr);
    C4x4TMatrix<float> m;
    auto* key = static_cast<C3DMatrixKey*>(node->GetKeyByIndex(0, nullptr, maxplugin::kMatrixKeyID));
    EXPECT_NE(key, nullptr);
    // EXPECT_NE records the failure and goes on, and ASSERT_NE cannot be used in a lambda that
    // returns a value, so the pointer is tested again.
    if (key) key->ToMatrix(m);
    return m;
  };
  // 3ds Max row i becomes column i; the last row is (0, 0, 0, 1).
  const C4x4TMatrix<float> parent = matrix(L"Parent");
  const float expectParent[4][4] = {{0, -1, 0, 10}, {1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(parent.m[r][c], expectParent[r][c]) << r << "," << c;
  // The child's object transform (offset 2 up, 5 along the parent's x) in
  // the parent's object space.
  const C4x4TMatrix<float> child = matrix(L"Child");
  // In the world the child is at (10, 5, 0), which is (0, 5, 0) from the parent. The parent's x
  // axis points along world y, so that is 5 in x. Both nodes are turned alike, which leaves the
  // identity, and the offset adds 2 in z.
  const float expectChild[4][4] = {{1, 0, 0, 5}, {0, 1, 0, 0}, {0, 0, 1, 2}, {0, 0, 0, 1}};
  // An absolute tolerance is needed here: EXPECT_FLOAT_EQ counts in units of the last place, which
  // around an expected 0 allows next to no rounding.
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(child.m[r][c], expectChild[r][c], 1e-6) << r << "," << c;
  EXPECT_EQ(Outline(scene), (std::vector<std::string>{"Parent@0", "Child@1"}));
}

// Covers which nodes a table brings in, what cleaning removes and what the options for children
// and shapes change. Convert is called several times on the one script, each time with another
// table or other options.
TEST_F(MaxConversion, NodeTablesAndSubtrees) {
  Build(R"(object tri T
v 0 0 0
v 1 0 0
v 0 1 0
f 0 1 2
object helper H
object shape S
k 0 0 0
node Top T
node Kid T parent=Top hidden
node Light H parent=Top
node Empty H
node Line S
node Grouped H
node Inside T parent=Grouped
node Head - group
node Member T parent=Head
)");
  // The same node twice, and a child with its parent: each once.
  Convert({L"Top", L"Top", L"Kid", L"Empty", L"Line", L"Grouped", L"Head"});
  // Where the child lands depends on the order of the sorted table: under
  // its parent, or on its own when it came first.
  std::vector<std::string> tree = Tree(scene);
  // Counts Kid in both places it may land. The sum must be 1: 0 would mean it was lost, 2 that it
  // was converted for its own entry and again below Top.
  const std::size_t kids = std::count(tree.begin(), tree.end(), "Top/Kid") + std::count(tree.begin(), tree.end(), "/Kid");
  EXPECT_EQ(kids, 1u);
  tree.erase(std::remove_if(tree.begin(), tree.end(), [](const std::string& s) { return s.ends_with("/Kid"); }),
             tree.end());
  // Empty, Line and Light are gone, as cleaning drops groups with no polygon object below them.
  // Grouped and Head have none of their own but stay for Inside and Member.
  EXPECT_EQ(tree, (std::vector<std::string>{"/Grouped", "/Head", "/Top", "Grouped/Inside", "Head/Member"}));
  EXPECT_TRUE(FindNode(scene, L"Kid")->IsFlagSet(SCENE_NODE_HIDDEN));
  EXPECT_FALSE(FindNode(scene, L"Top")->IsFlagSet(SCENE_NODE_HIDDEN));
  // Groups record their node by handle.
  unsigned long long handle = 0;
  ASSERT_TRUE(FindNode(scene, L"Head")->GetBaseObject()->GetCustomData().GetULongInt(maxplugin::kNodeGroupKey, handle));
  EXPECT_EQ(maxplugin::FindMaxNode(handle), Node(L"Head"));
  int points = 0, faces = 0;
  // With true the count goes down into the children: Top and Kid give 3 + 3 points and 1 + 1
  // faces, and the helper object Light adds nothing.
  helper->CountNodePointsFaces(Node(L"Top"), points, faces, true);
  EXPECT_EQ(points, 6);
  EXPECT_EQ(faces, 2);

  // Without cleaning, every node stays; without children, only the table.
  Convert({L"Top"}, CMax3DHelper::kOptionsPanel, false, false);
  EXPECT_EQ(Outline(scene), (std::vector<std::string>{"Top@0", "Kid@1", "Light@1"}));
  DeleteMe(scene);
  scene = nullptr;
  // Kid and Light are missing this time because kChildren is cleared, not because of cleaning,
  // which is off here too.
  Convert({L"Top"}, CMax3DHelper::kOptionsPanel & ~CMax3DHelper::kChildren, false, false);
  EXPECT_EQ(Outline(scene), (std::vector<std::string>{"Top@0"}));
  // A shape converts only with shapes on, and then as a group: it has no
  // triangles.
  DeleteMe(scene);
  scene = nullptr;
  Convert({L"Line"}, CMax3DHelper::kOptionsAll, false, false);
  EXPECT_EQ(Outline(scene), (std::vector<std::string>{"Line@0"}));
  EXPECT_EQ(Object(L"Line"), nullptr);
}

// Goes past Convert, which always passes a table of nodes. ConvertMaxScene starts at the root and
// makes a node of it, so A is at depth 1 here, where a table would put it at depth 0.
TEST_F(MaxConversion, WholeSceneFromTheRoot) {
  Build(R"(object tri T
v 0 0 0
v 1 0 0
v 0 1 0
f 0 1 2
node A T
node B T parent=A
)");
  helper = std::make_unique<CMax3DHelper>(CMax3DHelper::kOptionsPanel, nullptr);
  helper->ConvertMaxScene(nullptr);
  // Taking the scene hands it to the fixture, whose TearDown deletes it.
  scene = helper->TakeConvertedScene(false);
  EXPECT_EQ(Outline(scene), (std::vector<std::string>{"Scene Root@0", "A@1", "B@2"}));
  EXPECT_TRUE(notices.shown.empty());
}

// Of the three nodes, the two on the poly object are listed, in one notice for the whole
// conversion. Editable is already a triangle mesh and must not be named.
TEST_F(MaxConversion, TriangulatedNodesAreNamedInANotice) {
  Build(R"(object poly P
v 0 0 0
v 1 0 0
v 1 1 0
v 0 1 0
p 0 0 0 1 2 3
object edit E
v 0 0 0
v 1 0 0
v 0 1 0
f 0 1 2
node Quad P
node Editable E
node Quad2 P
)");
  Convert({});
  ASSERT_EQ(notices.shown.size(), 1u);
  EXPECT_EQ(notices.shown[0].id, maxplugin::kNoticeTriangulated);
  EXPECT_EQ(notices.shown[0].title, L"Triangulated nodes information");
  // The table is sorted by node.
  const bool quadFirst = std::less<INode*>()(Node(L"Quad"), Node(L"Quad2"));
  EXPECT_EQ(notices.shown[0].text, std::wstring(L"The following objects will be triangulated (converted into mesh):<br><br>") +
                                       (quadFirst ? L"Quad, Quad2" : L"Quad2, Quad"));
  ASSERT_NE(Object(L"Quad"), nullptr);
  // The polygon with four corners comes out as two triangles.
  EXPECT_EQ(Object(L"Quad")->GetFaceList()->GetSize(), 2u);
  notices.shown.clear();
  DeleteMe(scene);
  scene = nullptr;
  // The same scene converted silently must raise no notice, so the one recorded above was cleared
  // first.
  Convert({}, CMax3DHelper::kOptionsPanel, true);
  EXPECT_TRUE(notices.shown.empty());
}

// Bend changes the topology and Lift only moves points, while Patchy takes another kind of input
// than a triangle mesh. The rows combine them with applying the stack or not, and with the answer
// given.
TEST_F(MaxConversion, ModifierStacksAndTheDependenceCheck) {
  constexpr char kStack[] = R"(object tri T
v 0 0 0
v 1 0 0
v 0 1 0
f 0 1 2
modifier Bend Bend tri topology 0 0 5
modifier Lift Lift deform plain 0 0 1
modifier Patchy Patchy patch plain 0 0 0
object tri K
v 0 0 0
v 1 0 0
v 0 1 0
f 0 1 2
)";
  // The height tells which state of the stack was converted: 0 is the base object, 1 is Lift
  // applied and 5 is Bend applied. In rows without a notice the answer is not asked for and its
  // value does not matter.
  struct Case {
    const char* name;
    const char* modifier;
    unsigned int options;
    int answer;
    bool mesh;               // a polygon object comes out
    float z;                 // its first point's height
    unsigned int notice;     // the notice shown, 0 for none
  } cases[] = {
      {"deformer, base object", "Lift", CMax3DHelper::kOptionsPanel, 0, true, 0, 0},
      {"deformer applied", "Lift", CMax3DHelper::kOptionsPanel | CMax3DHelper::kApplyModifiers, 0, true, 1, 0},
      {"topology, yes", "Bend", CMax3DHelper::kOptionsPanel, maxplugin::kNoticeYes, true, 0,
       maxplugin::kNoticeTopology},
      {"topology, no", "Bend", CMax3DHelper::kOptionsPanel, 44018, false, 0, maxplugin::kNoticeTopology},
      {"topology applied", "Bend", CMax3DHelper::kOptionsPanel | CMax3DHelper::kApplyModifiers, 0, true, 5, 0},
      {"other input", "Patchy", CMax3DHelper::kOptionsPanel, maxplugin::kNoticeYes, false, 0,
       maxplugin::kNoticeUnsupportedInput},
  };
  for (const Case& c : cases) {
    // The child has an object of its own: a shared base object would be
    // checked again through the stack over it.
    Build(std::string(kStack) + "node N T\nmodifier " + c.modifier + "\nnode Kid K parent=N\n");
    notices.shown.clear();
    notices.forgotten.clear();
    notices.answer = c.answer;
    Convert({L"N"}, c.options);
    // A remembered answer to the topology question is dropped once in each conversion, even where
    // the question does not come up, so that one run cannot decide for the next.
    EXPECT_EQ(notices.forgotten, std::vector<unsigned int>{maxplugin::kNoticeTopology}) << c.name;
    C3DObject* object = Object(L"N");
    EXPECT_EQ(object != nullptr, c.mesh) << c.name;
    if (object != nullptr) {
      EXPECT_FLOAT_EQ((*object->GetPointList())[0]->z, c.z) << c.name;
    }
    // A refused node stays a group over its converted children.
    EXPECT_NE(Object(L"Kid"), nullptr) << c.name;
    if (c.notice == 0) {
      EXPECT_TRUE(notices.shown.empty()) << c.name;
    } else {
      ASSERT_EQ(notices.shown.size(), 1u) << c.name;
      EXPECT_EQ(notices.shown[0].id, c.notice) << c.name;
      // The rows with Lift show no notice and do not get here, so a modifier that does not begin
      // with B is Patchy.
      const std::wstring name = c.modifier[0] == 'B' ? L"Bend" : L"Patchy";
      // rfind with position 0 can match at the start alone, so this tests how the text begins and
      // leaves the rest open. The text speaks of the object as Mesh, not of the node N.
      EXPECT_EQ(notices.shown[0].text.rfind(L"The modifier <b>" + name + L"</b> applied to the object <b>Mesh</b>", 0),
                0u)
          << c.name;
    }
    DeleteMe(scene);
    scene = nullptr;
  }
}

// Unlike in the test above, the refused nodes have no children, and Convert cleans by default, so
// their empty groups are removed and Other alone is left.
TEST_F(MaxConversion, RefusedNodeWithoutChildrenIsCleanedAway) {
  Build(R"(object tri T
v 0 0 0
v 1 0 0
v 0 1 0
f 0 1 2
modifier Bend Bend tri topology 0 0 5
object tri O
v 0 0 0
v 1 0 0
v 0 1 0
f 0 1 2
node N T
modifier Bend
node Other O
node Shared T
)");
  // An answer of 0 is not a yes, so the node is refused.
  notices.answer = 0;
  Convert({});
  // The node sharing the refused base object is refused with it.
  EXPECT_EQ(Outline(scene), (std::vector<std::string>{"Other@0"}));
  // N and Shared stand on the same object T, and the check goes through the modifier over T for
  // both, so the question is asked twice. Other has an object without a modifier and asks nothing.
  EXPECT_EQ(notices.shown.size(), 2u);
}

// A handle is a number given to a node on first request and kept for it. FindMaxNode answers for
// nodes in the current tree alone, so an old or made-up handle gives nullptr and not a stale
// pointer.
TEST_F(MaxConversion, NodeHandlesNeverNameNodesOutsideTheLiveTree) {
  Build("node A -\nnode B - parent=A\n");
  INode* b = Node(L"B");
  const unsigned long long handle = maxplugin::MaxNodeHandle(b);
  EXPECT_NE(handle, 0u);
  EXPECT_EQ(maxplugin::MaxNodeHandle(b), handle);
  EXPECT_NE(maxplugin::MaxNodeHandle(Node(L"A")), handle);
  EXPECT_EQ(maxplugin::FindMaxNode(handle), b);
  // A number that was given to no node must find nothing, however close it is to a real handle.
  EXPECT_EQ(maxplugin::FindMaxNode(handle + 1000000), nullptr);
  // 0 stands for no node, which is why the handle of B above must not be 0.
  EXPECT_EQ(maxplugin::MaxNodeHandle(nullptr), 0u);
  // Out of the tree (a node of a scene no longer loaded), the handle finds
  // nothing.
  INode* detached = GetCOREInterface()->Make<INode>();
  // The node was made without a parent. It can be given a handle, yet the way back must fail, as
  // the node cannot be reached from the root.
  EXPECT_EQ(maxplugin::FindMaxNode(maxplugin::MaxNodeHandle(detached)), nullptr);
}

}  // namespace
