// Materials on write: phong shaders and shading groups, face groups,
// file textures and the placement and chooser networks of UV links.
#include <gtest/gtest.h>

#include "3dqorl/scene/material.h"
#include "3dqorl/scene/material_map.h"
#include "maya_writer_support.h"

using namespace mayabridge;
using namespace mayawritetest;

namespace {

// Checks the shading side of the writer by querying the node graph after a write. Tests of whole
// scenes fill scene_ through Material and AddNode, call Write, and then look up nodes, attributes
// and connections by name. Others write the empty scene_ first and then call static functions of
// CMayaSceneWriter on nodes built by hand, which reaches cases such as construction history or a
// full set. Members turns the links into a set into strings, so that membership and slot numbers
// are compared together.
class MayaShading : public MayaWrite {
protected:
  // A material of the scene with the name (and a diffuse map when a file
  // is given); its id.
  unsigned Material(const wchar_t* name, const wchar_t* file = nullptr, unsigned channel = kNoChannelID) {
    unsigned id = kNoMaterialID;
    C3DMaterial* m = scene_.CreateNewMaterial(id);
    m->SetName(name);
    if (file) m->AddMaterialMap(file, channel, CMaterialMap::MAP_DIFFUSE, CMaterialMap::PROJECTION_UVW_CHANNEL);
    return m->GetMaterialID();
  }
  // The shading group the mesh (or a face group of it) is a member of.
  static std::vector<std::string> Members(MObject set) {
    std::vector<std::string> out;
    // Results come in the order of the graph's connection list. A whole mesh reads like
    // "a.iog[0]>dsm[0]", a face group like "box.iog[0].og[2]>dsm[2]".
    for (const MConnection& c : g().connections())
      if (c.dstNode == set.id() && c.dstAttr.starts_with("dsm"))
        out.push_back(g().name(g().node(c.srcNode)) + "." + c.srcAttr + ">" + c.dstAttr);
    return out;
  }
  C3DScene scene_;
};

// Five meshes share one material, so one shader and one set must serve them all, with the dsm
// slots filled in the order in which the nodes were added.
TEST_F(MayaShading, OneMaterialMakesAShaderAndTheWholeMeshJoinsItsGroup) {
  unsigned id = Material(L"steel");
  C3DMaterial* m = scene_.GetMaterialByID(id);
  // A colour byte is divided by 255: 51 becomes 0.2, which prints as 0.200000003 in single
  // precision.
  m->SetDiffuseColor(0, CRGBColor(255, 0, 51, 255));
  // The factor 0.5 arrives as 50 in cp, so the writer scales it by 100.
  m->SetSpecularFactor(0, 0.5f);
  // The single factor is spread over the three components of it.
  m->SetTransparencyFactor(0, 0.25f);
  for (const wchar_t* name : {L"a", L"b", L"c", L"d", L"e"}) AddNode(scene_, nullptr, name, Cube(id));
  Write(scene_);

  ASSERT_EQ(Count("phong"), 1u);
  ASSERT_EQ(Count("shadingEngine"), 1u);
  MObject shader = Node("steel"), set = Node("steelSG");
  ASSERT_FALSE(shader.isNull());
  EXPECT_EQ(g().getAttr(shader, "color")->tokens, (std::vector<std::string>{"1", "0", "0.200000003"}));
  EXPECT_EQ(Attr(shader, "cp"), "50");
  EXPECT_EQ(g().getAttr(shader, "it")->tokens, (std::vector<std::string>{"0.25", "0.25", "0.25"}));
  EXPECT_TRUE(Connected(shader, "outColor", set, "surfaceShader"));
  EXPECT_EQ(Members(set), (std::vector<std::string>{"a.iog[0]>dsm[0]", "b.iog[0]>dsm[1]", "c.iog[0]>dsm[2]",
                                                    "d.iog[0]>dsm[3]", "e.iog[0]>dsm[4]"}));
  // Membership of a whole mesh goes straight from iog[0] to the set; group ids appear when faces
  // are assigned one material each.
  EXPECT_EQ(Count("groupId"), 0u);
  EXPECT_EQ(Count("file"), 0u);
  EXPECT_EQ(writer_->ShadingGroupForMaterial(id), set);
}

// The second name tries to close the MEL string and start a sets command of its own. It must stay
// inside the quoted literal, and the node graph must show no trace of a set called evil.
TEST_F(MayaShading, ShaderNamesFollowTheNamingRuleAndNeverReachMelUnquoted) {
  AddNode(scene_, nullptr, L"a", Cube(Material(L"2 metal")));
  AddNode(scene_, nullptr, L"b", Cube(Material(L"x\";sets -name evil;\"")));
  Write(scene_);
  const std::vector<std::string> commands = Commands();
  ASSERT_EQ(commands.size(), 4u);
  // Each material issues two commands, so entries 2 and 3 belong to the second one. Here the
  // requested name is passed with its quotes escaped.
  EXPECT_EQ(commands[2], "shadingNode -asShader phong -name \"x\\\";sets -name evil;\\\"\";");
  // From here on the name that the shader really got is used: the quotes, semicolons, spaces and
  // the hyphen have each become an underscore, and SG is appended for the set.
  EXPECT_EQ(commands[3], "string $sg = `sets -renderable true -noSurfaceShader true -empty -name \"x__sets__name_evil__SG\"`; "
                         "defaultNavigation -connectToExisting -source \"x__sets__name_evil__\" -destination $sg;");
  EXPECT_EQ(Count("phong"), 2u);
  EXPECT_EQ(Count("shadingEngine"), 2u);  // no set "evil"
  EXPECT_TRUE(Node("evil").isNull());
  // The prefixed name shows on the shader but not on its set, so a lookup by shader name plus SG
  // would miss this group; the connection is the reliable way from one to the other.
  MObject metal = Node("Mat2_metal");
  ASSERT_FALSE(metal.isNull());
  // The group keeps the name Maya gave the shader when it was made.
  EXPECT_TRUE(Connected(metal, "outColor", Node("_2_metalSG"), "surfaceShader"));
  EXPECT_EQ(Errors(), "");
}

TEST_F(MayaShading, SeveralMaterialsGiveOneFaceGroupEachBelowTheOneInstance) {
  const unsigned ids[] = {Material(L"red"), Material(L"green"), Material(L"blue")};
  C3DObject* cube = Cube(ids[0]);
  cube->GetFaceList()->SetFaceMaterial(1, ids[1]);
  cube->GetFaceList()->SetFaceMaterial(2, ids[2]);
  cube->GetFaceList()->SetFaceMaterial(3, ids[2]);
  // With face 0 dropped, faces 1 to 5 become polygons 0 to 4: green's face 1 is f[0], blue's 2 and
  // 3 are f[1:2], and red keeps 4 and 5 as f[3:4].
  cube->GetFaceList()->SetFaceFlag(0, FACE_INVALID, true);
  AddNode(scene_, nullptr, L"box", cube);
  AddNode(scene_, nullptr, L"plain", Cube(kNoMaterialID));
  Write(scene_);

  MObject mesh = Mesh("box");
  EXPECT_EQ(Count("groupId"), 3u);
  EXPECT_EQ(Count("groupParts"), 0u);
  std::map<std::string, std::string> faces;
  for (const char* name : {"red", "green", "blue"}) {
    MObject set = Node((std::string(name) + "SG").c_str());
    std::vector<std::string> members = Members(set);
    ASSERT_EQ(members.size(), 1u) << name;
    // box.iog[0].og[k] joins at m, and its group id at the same m.
    const std::string& member = members[0];
    ASSERT_TRUE(member.starts_with("box.iog[0].og[")) << member;
    // For "box.iog[0].og[2]>dsm[2]" this cuts off "box." and the part from '>' on, leaving
    // "iog[0].og[2]"; m below becomes "[2]", brackets included, ready to be appended to "gn".
    const std::string og = member.substr(4, member.find('>') - 4);
    const std::string m = member.substr(member.find("dsm") + 3);
    bool idAtSameIndex = false;
    for (const MConnection& c : g().connections())
      if (c.dstNode == set.id() && c.dstAttr == "gn" + m && g().typeName(g().node(c.srcNode)) == "groupId")
        idAtSameIndex = Connected(g().node(c.srcNode), "groupId", mesh, og + ".gid");
    EXPECT_TRUE(idAtSameIndex) << member;
    EXPECT_TRUE(Connected(set, "mwc", mesh, og + ".gco")) << member;
    // The first token of gcl is the number of components, so the last one holds the face range
    // when there is a single range.
    faces[name] = g().getAttr(mesh, og + ".gcl")->tokens.back();
  }
  // Polygons are numbered without the flagged face 0.
  EXPECT_EQ(faces["red"], "f[3:4]");
  EXPECT_EQ(faces["green"], "f[0]");
  EXPECT_EQ(faces["blue"], "f[1:2]");
  EXPECT_TRUE(Members(Node("redSG")).size() == 1u);
  // A mesh without a material must not be put in a set, hence no connection may start at it.
  for (const MConnection& c : g().connections()) EXPECT_NE(c.srcNode, Mesh("plain").id());
}

// Calls AssignFacesToSet directly, since repeated assignment to one set and a mesh with an input
// node are easier to arrange by hand than through a scene.
TEST_F(MayaShading, FaceGroupsGrowReuseAndGoThroughConstructionHistory) {
  Write(scene_);
  MFnMesh fn;
  MObject xf = MFnTransform().create();
  MObject mesh = fn.create(3, 1, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {3}, {0, 1, 2}, xf);
  MObject set = MFnDependencyNode().create("shadingEngine");
  MFnSingleIndexedComponent faces;
  faces.create(MFn::kMeshPolygonComponent);
  faces.addElements({0});
  CMayaSceneWriter::AssignFacesToSet(set, mesh, 0, faces.component());
  MFnSingleIndexedComponent more;
  more.create(MFn::kMeshPolygonComponent);
  more.addElements({2});
  // The same set and mesh come in again, so the face is added to the existing og[0] rather than to
  // a second group. Faces 0 and 2 are not adjacent and stay two entries after the count 2.
  CMayaSceneWriter::AssignFacesToSet(set, mesh, 0, more.component());
  EXPECT_EQ(Count("groupId"), 1u);
  EXPECT_EQ(g().getAttr(mesh, "iog[0].og[0].gcl")->tokens, (std::vector<std::string>{"2", "f[0]", "f[2]"}));

  // A mesh fed by a history node gets a group-parts node in between.
  MObject history = MFnDependencyNode().create("polyCube");
  g().connect(history, "output", mesh, "inMesh");
  MObject other = MFnDependencyNode().create("shadingEngine");
  // The set is a new one, so a new group is needed, and this time inMesh is already fed. The
  // history link has to be rerouted through the new node, not kept beside it.
  CMayaSceneWriter::AssignFacesToSet(other, mesh, 0, faces.component());
  ASSERT_EQ(Count("groupParts"), 1u);
  MObject parts = OfType("groupParts")[0];
  EXPECT_TRUE(Connected(history, "output", parts, "inputGeometry"));
  EXPECT_TRUE(Connected(parts, "outputGeometry", mesh, "inMesh"));
  EXPECT_FALSE(Connected(history, "output", mesh, "inMesh"));
  EXPECT_EQ(Attr(parts, "ic"), "1");

  // A group whose 100 member slots from its element count on are taken
  // gets no new member.
  MObject full = MFnDependencyNode().create("shadingEngine");
  MObject filler = MFnDependencyNode().create("polyCube");
  // Slots 100 to 199 hold 100 elements, so a search that starts at the element count begins at 100
  // and finds each of its 100 candidates taken. The free slots 0 to 99 are not tried.
  for (int i = 100; i < 200; ++i)
    g().connect(filler, "out" + std::to_string(i), full, "dsm[" + std::to_string(i) + "]");
  CMayaSceneWriter::AssignObjectToSet(full, mesh, 0);
  EXPECT_EQ(ConnectionsBetween(mesh, full), 0u);
}

// The second and third cubes have no material, so their links to the texture come from its UV
// channel and not from an assignment.
TEST_F(MayaShading, TexturesFeedTheShaderAndLinkLaterMeshesThroughOnePlacement) {
  unsigned id = Material(L"wood", L"C:\\maps\\wood%1.png", 100);
  AddNode(scene_, nullptr, L"first", Cube(id));
  AddNode(scene_, nullptr, L"second", Cube(kNoMaterialID));
  AddNode(scene_, nullptr, L"third", Cube(kNoMaterialID));
  Write(scene_);

  MObject file = Node("map");
  ASSERT_FALSE(file.isNull());
  // Backslashes become slashes, while the "%1" has to pass through unchanged and not be taken for
  // a format placeholder.
  EXPECT_EQ(Attr(file, "fileTextureName"), "C:/maps/wood%1.png");
  EXPECT_EQ(Commands("setAttr"),
            (std::vector<std::string>{"setAttr -type \"string\" map.fileTextureName \"C:/maps/wood%1.png\";"}));
  EXPECT_TRUE(Connected(file, "outColor", Node("wood"), "color"));
  EXPECT_EQ(writer_->TextureForChannel(100), file);
  ASSERT_EQ(Count("place2dTexture"), 1u);
  ASSERT_EQ(Count("uvChooser"), 1u);
  MObject placement = OfType("place2dTexture")[0], chooser = OfType("uvChooser")[0];
  EXPECT_EQ(ConnectionsBetween(placement, file), 17u);
  EXPECT_TRUE(Connected(placement, "outUV", file, "uvCoord"));
  EXPECT_TRUE(Connected(placement, "repeatUV", file, "repeatUV"));
  EXPECT_EQ(ConnectionsBetween(chooser, placement), 5u);
  EXPECT_TRUE(Connected(chooser, "outUv", placement, "uvCoord"));
  // Chooser slots follow the writing order of the later meshes: second takes uvs[0], third takes
  // uvs[1].
  EXPECT_TRUE(Connected(Mesh("second"), "uvst[0].uvsn", chooser, "uvs[0]"));
  EXPECT_TRUE(Connected(Mesh("third"), "uvst[0].uvsn", chooser, "uvs[1]"));
  EXPECT_EQ(Errors(), "");

  // One textured object alone has no placement.
  C3DScene single;
  unsigned only = single.CreateNewMaterial()->GetMaterialID();
  single.GetMaterialByID(only)->AddMaterialMap(L"a.png", kNoChannelID, CMaterialMap::MAP_DIFFUSE,
                                               CMaterialMap::PROJECTION_UVW_CHANNEL);
  AddNode(single, nullptr, L"one", Cube(only));
  Write(single);
  // The count is 1 although the scene before also had a file node, so nothing of the previous
  // write is left in the graph.
  EXPECT_EQ(Count("file"), 1u);
  EXPECT_EQ(Count("place2dTexture"), 0u);
  EXPECT_EQ(Count("uvChooser"), 0u);
}

// Each expected text is a single message, although errors were raised before it, so reading
// Errors() also empties it.
TEST_F(MayaShading, BrokenNetworksShowTheirMessages) {
  Write(scene_);
  MObject notATexture = MFnDependencyNode().create("groupId");
  MObject xf = MFnTransform().create();
  MObject mesh = MFnMesh().create(3, 1, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {3}, {0, 1, 2}, xf);
  // The texture plug is looked up before the mesh is considered, so a wrong node type fails here
  // even with a good mesh.
  EXPECT_TRUE(CMayaSceneWriter::LinkTextureToUVSet(notATexture, mesh, 0).isNull());
  EXPECT_EQ(Errors(), "Unable to find file texture uvCoord plug.\n");
  MObject file = MFnDependencyNode().create("file");
  // A missing index on a real mesh and a node with no UV sets at all, tried next, give different
  // messages.
  EXPECT_TRUE(CMayaSceneWriter::LinkTextureToUVSet(file, mesh, 5).isNull());
  EXPECT_EQ(Errors(), "Unable to locate specific mesh uvSet attribute\n");
  EXPECT_TRUE(CMayaSceneWriter::LinkTextureToUVSet(file, notATexture, 0).isNull());
  EXPECT_EQ(Errors(), "Unable to locate mesh uvSet attribute\n");
  EXPECT_EQ(CMayaSceneWriter::FindUVSetIndex(mesh, "map1"), 0);
  EXPECT_EQ(CMayaSceneWriter::FindUVSetIndex(mesh, "other"), -1);
}

}  // namespace
