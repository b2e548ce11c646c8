// The function sets over the in-memory scene: plugs, names, meshes and
// component lists, and what they refuse.
#include <gtest/gtest.h>

#include "platform/mayaapi/maya_fn.h"

namespace {

// The scene is shared by the whole process, so it is emptied both before and after each test.
class MayaFn : public ::testing::Test {
protected:
  void SetUp() override {
    MFileIO::newFile(true);
    MGlobal::takeErrors();
  }
  void TearDown() override { MFileIO::newFile(true); }
  static MDependencyGraph& g() { return MDependencyGraph::current(); }
  // A transform with a triangle and a quadrangle below it.
  static MObject TwoFaces() {
    // The faces share the edge between vertices 1 and 2. Together they have 7 corners: 0 to 2
    // belong to the triangle and 3 to 6 to the quadrangle, which the per-corner checks on colors
    // rely on.
    MObject xf = MFnTransform().create();
    return MFnMesh().create(5, 2, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}}, {3, 4}, {0, 1, 2, 1, 3, 4, 2},
                            xf);
  }
};

TEST_F(MayaFn, PlugsFindAttributesByEitherNameAndKnowTheirElements) {
  MObject mesh = TwoFaces();
  MFnDependencyNode fn(mesh);
  MStatus st;
  MPlug groups = fn.findPlug("instObjGroups", false, &st);
  ASSERT_TRUE(st);
  // A plug found by its long name still reports its path in short names.
  EXPECT_EQ(groups.path(), "iog");
  EXPECT_TRUE(groups.isArray());
  // An index picks an element of an array plug, while a child number picks a member of a compound
  // one.
  MPlug og = groups.elementByLogicalIndex(3).child(0);
  EXPECT_EQ(og.path(), "iog[3].og");
  EXPECT_EQ(og.elementByLogicalIndex(1).child(0).path(), "iog[3].og[1].gcl");
  EXPECT_TRUE(fn.findPlug("noSuchAttribute", false, &st).isNull());
  EXPECT_FALSE(st);
  fn.findPlug("v[2]", false, &st);  // not an array
  EXPECT_FALSE(st);

  // Elements exist once they hold a value or a connection.
  MObject set = MFnDependencyNode().create("shadingEngine");
  MPlug members = MFnDependencyNode(set).findPlug("dagSetMembers", false);
  EXPECT_EQ(members.numElements(), 0u);
  MDGModifier modifier;
  // Connections are only queued here and take effect in doIt. The indices 7 and 2 are sparse and
  // out of order, so the physical index 1 checked below must give logical 7: elements are ordered
  // by logical index, not by time of connection.
  modifier.connect(groups.elementByLogicalIndex(0), members.elementByLogicalIndex(7));
  modifier.connect(groups.elementByLogicalIndex(1), members.elementByLogicalIndex(2));
  ASSERT_TRUE(modifier.doIt());
  EXPECT_EQ(members.numElements(), 2u);
  EXPECT_EQ(members.elementByPhysicalIndex(1).logicalIndex(), 7u);
  EXPECT_EQ(members.numConnectedElements(), 2u);
  MPlugArray sources;
  // The flags ask for the plugs that feed this one, not for those it feeds.
  members.elementByLogicalIndex(7).connectedTo(sources, true, false);
  ASSERT_EQ(sources.size(), 1u);
  EXPECT_EQ(sources[0].name().str(), "polySurfaceShape1.iog[0]");
  EXPECT_TRUE(groups.elementByLogicalIndex(0).isConnected());

  // A connected destination takes no second source; a disconnection frees it.
  MDGModifier again;
  again.connect(groups.elementByLogicalIndex(2), members.elementByLogicalIndex(7));
  // The conflict shows up when the queue is run, not when the connection is added.
  EXPECT_FALSE(again.doIt());
  MDGModifier cut;
  // This works only if the refused modifier left the first connection in place.
  cut.disconnect(sources[0], members.elementByLogicalIndex(7));
  EXPECT_TRUE(cut.doIt());
  EXPECT_FALSE(members.elementByLogicalIndex(7).isConnected());

  // Node types the stand-in does not describe take any attribute.
  MObject other = MFnDependencyNode().create("polyCube");
  EXPECT_EQ(MFnDependencyNode(other).findPlug("output", false, &st).path(), "output");
  EXPECT_TRUE(st);
  // Long names set through MEL land on the short name.
  ASSERT_TRUE(MGlobal::executeCommand("setAttr polySurfaceShape1.currentUVSet -type \"string\" \"other\";"));
  EXPECT_EQ(MFnMesh(mesh).currentUVSetName().str(), "other");
}

TEST_F(MayaFn, NamesAreMadeLegalAndUniqueAmongSiblings) {
  MObject xf = MFnTransform().create();
  MFnDependencyNode(xf).setName("box");
  MObject shape = g().createNode("mesh", "", xf);
  EXPECT_EQ(MFnDependencyNode(shape).setName("box").str(), "box");  // a shape may share its transform's name
  EXPECT_EQ(g().fullPathName(shape), "|box|box");
  EXPECT_EQ(g().findNode("|box|box"), shape);
  // A path without the leading bar is matched as well, which picks the shape where "box" alone
  // would be ambiguous.
  EXPECT_EQ(g().findNode("box|box"), shape);
  EXPECT_EQ(g().findNode("|box"), xf);
  MObject phong = g().createNode("phong", "2 metal");
  // The space becomes an underscore, and another goes in front because a name cannot begin with a
  // digit.
  EXPECT_EQ(g().name(phong), "_2_metal");
  // The transform "box" already holds this name at the top level, so the number 1 is added. The
  // shape of that name lies a level deeper.
  EXPECT_EQ(MFnDependencyNode(phong).setName("box").str(), "box1");  // the top level is shared
  EXPECT_FALSE(g().setName(phong, ""));

  MSelectionList list;
  EXPECT_TRUE(list.add("|box|box"));
  EXPECT_FALSE(list.add("nothing"));
  MObject found;
  ASSERT_TRUE(list.getDependNode(0, found));
  EXPECT_EQ(found, shape);

  // Shared names survive a file through their paths.
  MObject sg = g().createNode("shadingEngine", "boxSG");
  g().connect(shape, "iog[0]", sg, "dsm[0]");
  // Two nodes are called "box", so the writer has to name the shape by its full path for the
  // connection to find it again.
  const std::string text = mayaascii::write(g(), "x.ma");
  EXPECT_NE(text.find("connectAttr \"|box|box.iog[0]\" \"boxSG.dsm[0]\";"), std::string::npos) << text;
  ASSERT_TRUE(mayaascii::read(g(), text));
  EXPECT_EQ(g().typeName(g().findNode("|box|box")), "mesh");
  // Writing the reloaded scene must give the same text, so order, names and connections all
  // survive the round trip.
  EXPECT_EQ(mayaascii::write(g(), "x.ma"), text);
}

TEST_F(MayaFn, MeshesRefuseArraysThatDescribeOtherPolygons) {
  const struct {
    int vertices, polygons;
    MIntArray counts, connects;
  } bad[] = {
      {3, 2, {3, 3}, {0, 1, 2}},     // counts and connects disagree
      {3, 1, {3}, {0, 1, 3}},        // a corner names no vertex
      {3, 1, {2}, {0, 1}},           // too few corners
      {2, 1, {3}, {0, 1, 1}},        // vertex count and array disagree
      {3, 0, {}, {}},                // nothing
  };
  for (const auto& c : bad) {
    MStatus st;
    // There are 3 points in every case, so the fourth row, which claims 2 vertices, fails on that
    // count.
    MFloatPointArray points(3);
    EXPECT_TRUE(MFnMesh().create(c.vertices, c.polygons, points, c.counts, c.connects, MObject(), &st).isNull());
    EXPECT_FALSE(st);
  }
  // A refused mesh leaves no node behind and logs no error; the caller learns of it from the
  // status and the null object.
  EXPECT_EQ(g().nodeCount(), 0u);
  EXPECT_TRUE(MGlobal::takeErrors().empty());

  MFnMesh mesh(TwoFaces());
  EXPECT_EQ(mesh.numPolygons(), 2);
  EXPECT_TRUE(mesh.setUVs({0, 1, 0}, {0, 0, 1}));
  // The U and V arrays must be equally long.
  EXPECT_FALSE(mesh.setUVs({0, 1}, {0}));
  // A count of 0 leaves the quadrangle without UVs, so 3 indices are enough for both polygons.
  EXPECT_TRUE(mesh.assignUVs({3, 0}, {0, 1, 2}));
  EXPECT_FALSE(mesh.assignUVs({3, 3}, {0, 1, 2, 0, 1, 2}));  // a count that is not the polygon's
  EXPECT_FALSE(mesh.assignUVs({3}, {0, 1, 2}));              // one count per polygon
  EXPECT_FALSE(mesh.assignUVs({3, 0}, {0, 1, 5}));           // no such UV
  MString missing("missing");
  EXPECT_FALSE(mesh.clearUVs(&missing));

  // No color set exists yet, so coloring a face makes one under the default name.
  EXPECT_TRUE(mesh.setFaceColor(MColor(0, 0, 1), 1));
  EXPECT_EQ(mesh.currentColorSetName().str(), "colorSet1");
  MIntArray ids;
  mesh.getColorIds(ids);
  // There is one entry per corner: -1 marks the triangle's uncolored corners, and the quadrangle's
  // four share color 0.
  EXPECT_EQ(ids, (MIntArray{-1, -1, -1, 0, 0, 0, 0}));
  // Three entries cannot cover 7 corners; in the next call the number is right, but color 1 does
  // not exist.
  EXPECT_FALSE(mesh.assignColors({0, 0, 0}));
  EXPECT_FALSE(mesh.assignColors({0, 0, 0, 0, 0, 0, 1}));
  EXPECT_FALSE(mesh.createColorSet("colorSet1"));

  EXPECT_TRUE(mesh.setFaceVertexNormals({{0, 0, 1}}, {1}, {3}));
  EXPECT_FALSE(mesh.setFaceVertexNormals({{0, 0, 1}}, {0}, {3}));  // vertex 3 is no corner of face 0
  // The faces are numbered 0 and 1, so there is no face 2.
  EXPECT_FALSE(mesh.setFaceVertexNormals({{0, 0, 1}}, {2}, {0}));
}

TEST_F(MayaFn, ComponentListsReadBackAndMalformedOnesAreRefused) {
  MObject mesh = TwoFaces();
  MPlug list = MFnDependencyNode(mesh).findPlug("iog[0].og[0].gcl", false);
  MFnComponentListData data;
  data.create();
  data.add(MComponent{MFn::kMeshPolygonComponent, {4, 0, 1, 2, 9}});
  EXPECT_TRUE(data.has(MComponent{MFn::kMeshPolygonComponent, {4, 0, 1, 2, 9}}));
  // The whole component has to match; a part of its elements is not enough.
  EXPECT_FALSE(data.has(MComponent{MFn::kMeshPolygonComponent, {4}}));
  ASSERT_TRUE(list.setValue(data.list()));
  // The elements are sorted and runs are joined: 4, 0, 1, 2, 9 becomes one range and two single
  // faces, with the number of tokens, 3, in front.
  EXPECT_EQ(g().getAttr(mesh, "iog[0].og[0].gcl")->tokens,
            (std::vector<std::string>{"3", "f[0:2]", "f[4]", "f[9]"}));
  MComponentList back;
  ASSERT_TRUE(list.getValue(back));
  ASSERT_EQ(back.components.size(), 1u);
  EXPECT_EQ(back.components[0].elements, (std::vector<int>{0, 1, 2, 4, 9}));

  // In order: a count that does not fit, a range of two billion faces, a reversed range, an index
  // that is no number, vertices in place of faces, a count that is no number, and no tokens at
  // all.
  const std::vector<std::vector<std::string>> bad = {
      {"2", "f[0]"}, {"1", "f[0:2000000000]"}, {"1", "f[3:1]"}, {"1", "f[x]"}, {"1", "v[0]"}, {"x", "f[0]"}, {}};
  for (const auto& tokens : bad) {
    // The tokens are stored directly, past the plug, so the refusal has to come from reading them.
    g().setAttr(mesh, "iog[0].og[0].gcl", {"componentList", tokens});
    EXPECT_FALSE(list.getValue(back)) << (tokens.empty() ? "" : tokens.back());
  }
}

}  // namespace
