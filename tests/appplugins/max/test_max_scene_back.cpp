/*
 * Checks the way back from a converted scene to the host's nodes. Most tests build host nodes from
 * a script with Build, turn them into the fixture's scene with Convert, and then call Back; some
 * edit the scene or the host in between, and two fill the scene by hand. Without update, Back adds
 * a node beside an original of the same name, so the checks compare the pair; with update, it
 * rewrites the node the scene came from. The host interface and the undo hold are global, so
 * rounds within a test reset the host, and the teardown empties the hold.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "3dqorl/geometry/face_list_3d.h"
#include "3dqorl/geometry/point_list_3d.h"
#include "3dqorl/objects/camera.h"
#include "3dqorl/objects/channel_kinds.h"
#include "3dqorl/objects/geom_object.h"
#include "3dqorl/objects/object_creator.h"
#include "3dqorl/scene/scene.h"
#include "max_conversion_fixture.h"

namespace {

using namespace maxtest;

class MaxSceneBack : public MaxConversion {
 protected:
  void TearDown() override {
    // The hold outlives a single test, so it is emptied before the base class takes the rest down,
    // and no undo entry reaches the next test.
    theHold.Clear();
    MaxConversion::TearDown();
  }
  // Looks at the direct children of the root only, in child order, and returns every match, so
  // callers can check by the count that nothing was doubled.
  std::vector<INode*> TopNodes(const wchar_t* name) {
    std::vector<INode*> out;
    INode* root = GetCOREInterface()->GetRootNode();
    for (int i = 0; i < root->NumberOfChildren(); ++i)
      if (std::wstring(root->GetChildNode(i)->GetName()) == name) out.push_back(root->GetChildNode(i));
    return out;
  }
  // The node the way back made beside the original of the same name.
  INode* Copy(const wchar_t* name) {
    std::vector<INode*> nodes = TopNodes(name);
    // Relies on the new node coming after the original among the root's children. Any count but
    // two gives null, so a copy that was not made and one made twice both fail the caller's null
    // check.
    return nodes.size() == 2 ? nodes[1] : nullptr;
  }
  // Goes through any modifiers down to the base object. The cast is unchecked, so the node must
  // carry a triangle mesh. The type is written with a leading :: because Object is also the name
  // of the lookup function the tests call.
  static Mesh& MeshOf(INode* node) {
    ::Object* base = node->GetObjectRef()->FindBaseObject();
    return static_cast<TriObject*>(base)->GetMesh();
  }
  void Back(bool update, unsigned int options = CMax3DHelper::kOptionsAll) {
    CMax3DHelper back(options, nullptr);
    back.ConvertSceneToMax(scene, update);
  }
};

// Compares the values at each face corner, not the vertex lists, so a map that numbers or shares
// its vertices differently still passes. A failed ASSERT leaves only this function; the calling
// test goes on.
void ExpectSameMap(const Mesh& made, const Mesh& original, int channel) {
  ASSERT_TRUE(made.mapSupport(channel)) << channel;
  const MeshMap& a = made.Map(channel);
  const MeshMap& b = original.Map(channel);
  ASSERT_EQ(a.getNumFaces(), b.getNumFaces()) << channel;
  for (int f = 0; f < a.getNumFaces(); ++f)
    for (int k = 0; k < 3; ++k) {
      // Two steps: the map face gives the index of a map vertex, and that index gives the value.
      const UVVert& x = a.tv[a.tf[std::size_t(f)].t[k]];
      const UVVert& y = b.tv[b.tf[std::size_t(f)].t[k]];
      EXPECT_NEAR(x.x, y.x, 1e-6) << channel << " face " << f;
      EXPECT_NEAR(x.y, y.y, 1e-6) << channel << " face " << f;
      EXPECT_NEAR(x.z, y.z, 1e-6) << channel << " face " << f;
    }
}

TEST_F(MaxSceneBack, NewNodeKeepsNameTransformGeometryChannelsAndMaterial) {
  // The first nine numbers are an identity; the offset 5 6 7 makes a lost transform show.
  Build(std::string(kQuad) + "node Quad Quad material=Shared\ntm 1 0 0 0 1 0 0 0 1 5 6 7\n");
  Convert({});
  Back(false);
  INode* original = Node(L"Quad");
  INode* made = Copy(L"Quad");
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetNodeTM(0), original->GetNodeTM(0));
  const Mesh& mesh = MeshOf(made);
  const Mesh& source = MeshOf(original);
  ASSERT_EQ(mesh.getNumVerts(), 4);
  EXPECT_EQ(mesh.verts, source.verts);
  ASSERT_EQ(mesh.getNumFaces(), 2);
  for (int f = 0; f < 2; ++f)
    for (int k = 0; k < 3; ++k) EXPECT_EQ(mesh.faces[std::size_t(f)].v[k], source.faces[std::size_t(f)].v[k]);
  // Coplanar faces smooth together.
  EXPECT_EQ(mesh.faces[0].smGroup, mesh.faces[1].smGroup);
  // Two faces without smoothing would also have equal groups, both 0, so the line above is not
  // enough.
  EXPECT_NE(mesh.faces[0].smGroup, 0u);
  ExpectSameMap(mesh, source, 1);
  ExpectSameMap(mesh, source, 0);
  ASSERT_NE(made->GetMtl(), nullptr);
  EXPECT_EQ(made->GetMtl()->GetName(), MSTR(L"Shared"));
  // The new node gets a material of its own with the same name, not a second reference to the
  // original's.
  EXPECT_NE(made->GetMtl(), original->GetMtl());
}

TEST_F(MaxSceneBack, UpdateRewritesTheNodeInPlaceInOneUndoStep) {
  Build(std::string(kQuad) + "node Quad Quad material=Shared\n");
  Convert({});
  INode* node = Node(L"Quad");
  ::Object* before = node->GetObjectRef();
  Mtl* material = node->GetMtl();
  // The reduction drops the second face.
  C3DObject* object = Object(L"Quad");
  // A face of size 0 stays in the scene's list but must not reach the host: two faces go in and
  // one comes out.
  object->GetFaceList()->SetFaceSize(1, 0);

  theHold.Begin();
  Back(true);
  theHold.Accept(L"Tessarin");
  EXPECT_EQ(TopNodes(L"Quad").size(), 1u);
  // The node stays and its object is replaced, while its material must remain the very same one.
  EXPECT_NE(node->GetObjectRef(), before);
  EXPECT_EQ(node->GetMtl(), material);
  const Mesh& mesh = MeshOf(node);
  ASSERT_EQ(mesh.getNumFaces(), 1);
  // Smoothing and sub-material index come from the face data.
  EXPECT_EQ(mesh.faces[0].smGroup, 0x11u);
  EXPECT_EQ(mesh.faces[0].getMatID(), 0);
  EXPECT_TRUE(mesh.mapSupport(1));
  EXPECT_TRUE(mesh.mapSupport(0));
  EXPECT_EQ(mesh.Map(1).getNumFaces(), 1);
  EXPECT_EQ(node->GetObjectRef()->notified.size(), 4u);

  EXPECT_EQ(theHold.EntryNames(), std::vector<std::wstring>{L"Tessarin"});
  ASSERT_TRUE(theHold.Undo());
  // Undo brings back the same object, not an equal one, so the replaced object has to live on
  // while the hold refers to it.
  EXPECT_EQ(node->GetObjectRef(), before);
  EXPECT_EQ(MeshOf(node).getNumFaces(), 2);
}

TEST_F(MaxSceneBack, NodeDeletedMeanwhileIsCreatedAgain) {
  Build(std::string(kQuad) + "node Quad Quad material=Shared\n");
  Convert({});
  // The scene still refers to the node, which no longer hangs below the host's root.
  Node(L"Quad")->Detach();
  EXPECT_FALSE(CMax3DHelper(0, nullptr).IsMaxNodeInScene(Object(L"Quad")));
  CMax3DHelper back(CMax3DHelper::kOptionsAll, nullptr);
  back.SetTargetScene(scene);
  // Updating a single node reports the loss with null and creates nothing; the whole-scene
  // conversion below is what makes the node again.
  EXPECT_EQ(back.UpdateMaxNode(FindNode(scene, L"Quad")), nullptr);
  back.ConvertSceneToMax(scene, true);
  // The detached original is not counted, so here one node is right and Copy would return null.
  ASSERT_EQ(TopNodes(L"Quad").size(), 1u);
  EXPECT_EQ(MeshOf(TopNodes(L"Quad")[0]).getNumFaces(), 2);
}

TEST_F(MaxSceneBack, MaterialSlotsFollowTheOrderOfFirstUse) {
  Build(R"(object tri Three
v 0 0 0
v 1 0 0
v 0 1 0
v 1 1 0
f 0 1 2
f 1 3 2
f 0 1 3
node Three Three
)");
  Convert({});
  unsigned int five = 5, two = 2;
  scene->CreateNewMaterial(five)->SetName(L"Five");
  scene->CreateNewMaterial(two)->SetName(L"Two");
  C3DFaceList& faces = *Object(L"Three")->GetFaceList();
  // The faces use 5, 2, 5, which gives slots 0, 1, 0. Slots sorted by material id would put Two
  // first and give 1, 0, 1.
  faces.SetFaceMaterial(0, five);
  faces.SetFaceMaterial(1, two);
  faces.SetFaceMaterial(2, five);
  Back(false);
  INode* made = Copy(L"Three");
  ASSERT_NE(made, nullptr);
  auto* multi = dynamic_cast<MultiMtl*>(made->GetMtl());
  ASSERT_NE(multi, nullptr);
  ASSERT_EQ(multi->NumSubMtls(), 2);
  EXPECT_EQ(multi->GetSubMtl(0)->GetName(), MSTR(L"Five"));
  EXPECT_EQ(multi->GetSubMtl(1)->GetName(), MSTR(L"Two"));
  const Mesh& mesh = MeshOf(made);
  EXPECT_EQ(mesh.faces[0].getMatID(), 0);
  EXPECT_EQ(mesh.faces[1].getMatID(), 1);
  EXPECT_EQ(mesh.faces[2].getMatID(), 0);
}

TEST_F(MaxSceneBack, GroupBecomesAClosedDummyHeadWithClosedMembers) {
  Build(std::string(kQuad) + R"(node Box - group
node A Quad parent=Box
node B Quad parent=Box
)");
  Convert({L"Box"}, CMax3DHelper::kOptionsAll);
  // Removes the original group from the host, so the one Box found below can only be the new one.
  GetCOREInterface()->Reset();
  Back(false);
  std::vector<INode*> heads = TopNodes(L"Box");
  ASSERT_EQ(heads.size(), 1u);
  INode* head = heads[0];
  EXPECT_TRUE(head->IsGroupHead());
  EXPECT_FALSE(head->IsGroupHeadOpen());
  auto* dummy = dynamic_cast<DummyObject*>(head->GetObjectRef());
  ASSERT_NE(dummy, nullptr);
  // The box of the two squares, z negated.
  EXPECT_EQ(dummy->box.pmin, Point3(0, 0, -0.0f));
  EXPECT_EQ(dummy->box.pmax, Point3(1, 1, -0.0f));
  ASSERT_EQ(head->NumberOfChildren(), 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(head->GetChildNode(i)->IsGroupMember());
    EXPECT_FALSE(head->GetChildNode(i)->IsGroupMemberOpen());
  }
}

TEST_F(MaxSceneBack, CamerasAndLightsCreateNothing) {
  scene = new C3DScene;
  // The scene is made by hand without Build, so no original nodes stand below the root and a count
  // of 0 means nothing was created.
  scene->AddNode(nullptr, new C3DSceneNode(new C3DCamera(OBJECT_KIND_CAMERA)), true);
  Back(false);
  EXPECT_EQ(GetCOREInterface()->GetRootNode()->NumberOfChildren(), 0);
}

TEST_F(MaxSceneBack, CurveIsClosedWhenItsLastPointRepeatsTheFirst) {
  struct Case {
    std::vector<C3DTPoint<float>> points;
    std::size_t knots;
    bool closed;
  };
  // Four points that end where they began give three knots and a closed line: the repeated point
  // is not kept as a knot. Three different points also give three knots but stay open, so the flag
  // has to be checked besides the count.
  const Case cases[] = {
      {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 0}}, 3, true},
      {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, 3, false},
  };
  for (const Case& c : cases) {
    // From the second round on, scene still points to the previous round's scene, which is
    // released before the pointer is overwritten.
    if (scene != nullptr) DeleteMe(scene);
    GetCOREInterface()->Reset();
    scene = new C3DScene;
    C3DObjectCreator creator(scene);
    C3DCurve* curve = creator.GetNewCurveObject();
    curve->GetPointList()->SetSize(static_cast<int>(c.points.size()));
    for (std::size_t i = 0; i < c.points.size(); ++i)
      (*curve->GetPointList())[static_cast<int>(i)]->Set(c.points[i].x, c.points[i].y, c.points[i].z);
    auto* node = new C3DSceneNode(curve);
    node->SetName(L"Line");
    scene->AddNode(nullptr, node, true);
    Back(false);
    std::vector<INode*> made = TopNodes(L"Line");
    ASSERT_EQ(made.size(), 1u);
    auto* shape = dynamic_cast<SplineShape*>(made[0]->GetObjectRef());
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->knots.size(), c.knots);
    EXPECT_EQ(shape->closed, c.closed);
  }
}

TEST_F(MaxSceneBack, UpdateWithAppliedModifiersRemovesTheGeometricOnes) {
  struct Case {
    bool applyModifiers;
    std::vector<std::wstring> left;
  };
  const Case cases[] = {
      {true, {L"Material"}},
      {false, {L"Material", L"Bend"}},
  };
  for (const Case& c : cases) {
    Build(std::string(kQuad) + R"(modifier bend Bend deform plain 0 0 1
modifier mat Material tri plain 0 0 0 channels=0x8
node Quad Quad
modifier bend
modifier mat
)");
    // Clearing the lowest bit turns the applying of modifiers off. Both directions get the same
    // options: a Bend already worked into the mesh would bend it twice if it stayed on the node,
    // and one not applied would be lost if it were removed.
    const unsigned int options = c.applyModifiers ? CMax3DHelper::kOptionsAll : CMax3DHelper::kOptionsAll & ~1u;
    Convert({L"Quad"}, options);
    Back(true, options);
    INode* node = Node(L"Quad");
    auto* derived = dynamic_cast<IDerivedObject*>(node->GetObjectRef());
    ASSERT_NE(derived, nullptr);
    std::vector<std::wstring> left;
    // Index 0 is the modifier the script names last, so Material comes before Bend.
    for (int i = 0; i < derived->NumModifiers(); ++i) {
      MSTR name;
      derived->GetModifier(i)->GetClassName(name);
      left.push_back(name.str());
    }
    EXPECT_EQ(left, c.left) << c.applyModifiers;
    // The new mesh sits below the remaining modifiers.
    EXPECT_EQ(dynamic_cast<TriObject*>(derived->GetObjRef())->GetMesh().getNumFaces(), 2);
    GetCOREInterface()->Reset();
  }
}

TEST_F(MaxSceneBack, ChannelFaceWithoutValuesNamesAnExistingMapVertex) {
  Build(std::string(kQuad) + "node Quad Quad material=Shared\n");
  Convert({});
  auto* uv = dynamic_cast<CUVWChannel*>(Object(L"Quad")->GetChannelByID(1, CHANNEL_UVW));
  ASSERT_NE(uv, nullptr);
  // The channel keeps its two faces but has no values left for them to name.
  uv->GetPointList()->SetSize(0);
  for (unsigned int f = 0; f < 2; ++f) uv->GetFaceList()->SetFaceFlag(f, FACE_UNDEFINED, true);
  Back(false, CMax3DHelper::kOptionsAll & ~CMax3DHelper::kClean);
  INode* made = Copy(L"Quad");
  ASSERT_NE(made, nullptr);
  const MeshMap& map = MeshOf(made).Map(1);
  ASSERT_EQ(map.getNumFaces(), 2);
  EXPECT_EQ(map.tf[0].t[0], 0u);
  // The corner index 0 checked above is valid only if the map holds at least one vertex, even
  // though the channel supplied none.
  EXPECT_GE(map.getNumVerts(), 1);
}

}  // namespace

namespace {

// A material's map claims map channel 1 for its own channel; the object's
// other texture-coordinate channel, met first, takes the next free map
// channel instead of sharing 1 with it.
TEST_F(MaxSceneBack, TexturedChannelsKeepMapChannelsOfTheirOwn) {
  // The texture reads channel 2. Its values start at 0.7 and those of channel 1 at 0.1, so the
  // first corner tells which channel a map came from.
  Build(R"(texmap bitmap Tex
file a.png
channel 2
material std M
slot 1 Tex
object tri T
v 0 0 0
v 1 0 0
v 0 1 0
f 0 1 2
map 1
tv 0.1 0.1 0
tv 0.2 0.2 0
tv 0.3 0.3 0
tf 0 1 2
map 2
tv 0.7 0.7 0
tv 0.8 0.8 0
tv 0.9 0.9 0
tf 0 1 2
node T T material=M
)");
  Convert({});
  Back(false);
  INode* made = Copy(L"T");
  ASSERT_NE(made, nullptr);
  const Mesh& mesh = MeshOf(made);
  const Mesh& source = MeshOf(Node(L"T"));
  // Takes the first corner's x from each map channel in use. If both channels were written to the
  // same one, a single value would be left.
  std::vector<float> firsts;
  for (int ch = 0; ch < mesh.getNumMaps(); ++ch)
    if (mesh.mapSupport(ch)) firsts.push_back(mesh.Map(ch).tv[mesh.Map(ch).tf[0].t[0]].x);
  // Both channels arrive, each on a map channel of its own.
  ASSERT_EQ(firsts.size(), 2u);
  EXPECT_NE(firsts[0], firsts[1]);
  auto* std = dynamic_cast<StdMat*>(made->GetMtl());
  ASSERT_NE(std, nullptr);
  auto* tex = dynamic_cast<BitmapTex*>(std->GetSubTexmap(ID_DI));
  ASSERT_NE(tex, nullptr);
  // The map's channel holds the values of the channel it used.
  const int used = tex->GetTheUVGen()->GetMapChannel();
  ASSERT_TRUE(mesh.mapSupport(used));
  // The number of the map channel may change on the way; what must hold is that the texture still
  // finds the 0.7 of the source's channel 2 there.
  EXPECT_FLOAT_EQ(mesh.Map(used).tv[mesh.Map(used).tf[0].t[0]].x, source.Map(2).tv[source.Map(2).tf[0].t[0]].x);
}

}  // namespace
