/*
 * Builds scenes node by node, saves and reopens them as Maya ASCII, and runs the MEL commands a
 * bridge sends. The tests share the process-wide graph, which is emptied before each, and a
 * temporary folder that is removed afterwards. Failures are checked in three places: the returned
 * status, the state the scene is left in, and the list of collected errors, which takeErrors hands
 * over and empties.
 */
#include "platform/mayaapi/maya_api.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// Binary mode keeps line ends as they are, since the text is compared byte by byte.
std::string readText(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class MayaScene : public ::testing::Test {
protected:
  void SetUp() override {
    MFileIO::newFile(true);
    // Errors outlive the scene, so leftovers must go or the counts at the end of some tests would
    // be off.
    MGlobal::takeErrors();
    // The process id in the name keeps test processes running at the same time out of each other's
    // files.
    dir_ = std::filesystem::temp_directory_path() / ("mayaapi_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  MDependencyGraph& g() { return MDependencyGraph::current(); }
  std::filesystem::path dir_;
};

TEST_F(MayaScene, DagNamesPathsAndHandles) {
  MObject xf = g().createNode("transform", "pCube1");
  MObject shape = g().createNode("mesh", "pCubeShape1", xf);
  EXPECT_EQ(g().fullPathName(shape), "|pCube1|pCubeShape1");
  EXPECT_EQ(g().parent(shape), xf);
  // A taken name gets the next free number; a dependency node has no DAG path.
  MObject other = g().createNode("transform", "pCube1");
  // The number at the end is counted up, giving pCube2 and not pCube11.
  EXPECT_EQ(g().name(other), "pCube2");
  MObject sg = g().createNode("shadingEngine", "phong1SG");
  EXPECT_EQ(g().fullPathName(sg), "");
  MStatus st;
  // A shading engine lies outside the DAG, so it cannot be the parent of a mesh.
  EXPECT_TRUE(g().createNode("mesh", "bad", sg, &st).isNull());
  EXPECT_FALSE(st);
  EXPECT_FALSE(g().addChild(shape, xf));
  EXPECT_FALSE(g().addChild(xf, xf));
  MFileIO::newFile(true);
  // Handles to nodes of the old scene turn null once it is replaced, so none may be carried over.
  EXPECT_TRUE(xf.isNull());
}

TEST_F(MayaScene, WritesPlainMayaAscii) {
  MObject xf = g().createNode("transform", "Obj");
  MObject mesh = g().createNode("mesh", "ObjShape", xf);
  // A value is a type and its tokens. The typed one is written with -type and in quotes, the
  // untyped one below as a bare word.
  g().setAttr(mesh, "uvst[0].uvsn", {"string", {"map1"}});
  g().setAttr(mesh, "v", {"", {"yes"}});
  MObject sg = g().createNode("shadingEngine", "MatSG");
  g().connect(mesh, "iog", sg, "dsm[0]");
  // Nodes come in order of creation, each followed by its attributes, and connections come last,
  // when both ends exist. The Name line holds the file name without its folder, so the text does
  // not depend on where it is saved.
  const std::string expected =
      "//Maya ASCII 2019 scene\n"
      "//Name: out.ma\n"
      "requires maya \"2019\";\n"
      "currentUnit -l centimeter -a degree -t film;\n"
      "createNode transform -n \"Obj\";\n"
      "createNode mesh -n \"ObjShape\" -p \"Obj\";\n"
      "\tsetAttr \".uvst[0].uvsn\" -type \"string\" \"map1\";\n"
      "\tsetAttr \".v\" yes;\n"
      "createNode shadingEngine -n \"MatSG\";\n"
      "connectAttr \"ObjShape.iog\" \"MatSG.dsm[0]\";\n"
      "// End of out.ma\n";
  ASSERT_TRUE(MFileIO::saveAs((dir_ / "out.ma").string().c_str()));
  EXPECT_EQ(readText(dir_ / "out.ma"), expected);

  ASSERT_TRUE(MFileIO::open((dir_ / "out.ma").string().c_str()));
  MObject back = g().findNode("ObjShape");
  ASSERT_FALSE(back.isNull());
  EXPECT_EQ(g().fullPathName(back), "|Obj|ObjShape");
  ASSERT_NE(g().getAttr(back, "uvst[0].uvsn"), nullptr);
  EXPECT_EQ(g().getAttr(back, "uvst[0].uvsn")->tokens, std::vector<std::string>{"map1"});
  ASSERT_EQ(g().connections().size(), 1u);
  EXPECT_EQ(g().connections()[0].dstAttr, "dsm[0]");
}

TEST_F(MayaScene, ReadsHandWrittenFile) {
  // Flags such as -s and -k off must be accepted. An attribute without a node belongs to the node
  // created last, while the final line names its node.
  std::ofstream(dir_ / "in.ma") << "//Maya ASCII 2019 scene\nrequires maya \"2019\";\n"
                                   "fileInfo \"application\" \"maya\";\n"
                                   "createNode transform -s -n \"persp\";\n"
                                   "createNode nurbsSurface -n \"sphereShape\" -p \"persp\";\n"
                                   "\tsetAttr -k off \".v\" no;\n"
                                   "\tsetAttr \".cc\" -type \"string\" \"a \\\"b\\\";c\";\n"
                                   "setAttr \"sphereShape.dvu\" 3;\n";
  ASSERT_TRUE(MFileIO::open((dir_ / "in.ma").string().c_str()));
  MObject s = g().findNode("sphereShape");
  EXPECT_EQ(g().typeName(s), "nurbsSurface");
  EXPECT_EQ(g().getAttr(s, "v")->tokens, std::vector<std::string>{"no"});
  // The escaped quotes and the semicolon belong to the string; splitting statements at every
  // semicolon would cut it in two.
  EXPECT_EQ(g().getAttr(s, "cc")->tokens, std::vector<std::string>{"a \"b\";c"});
  EXPECT_EQ(g().getAttr(s, "dvu")->tokens, std::vector<std::string>{"3"});
}

TEST_F(MayaScene, MalformedFilesFailAndLeaveSceneEmpty) {
  // In order: an unknown parent, a name used twice, an attribute before any node, a string left
  // open, a connection with one end, a connection to an unknown node, a type name starting with a
  // digit, and a command the reader does not take. The second differs from createNode in code,
  // which picks a free name instead of failing.
  const char* cases[] = {
      "createNode transform -n \"a\";\ncreateNode mesh -n \"b\" -p \"missing\";\n",
      "createNode transform -n \"a\";\ncreateNode transform -n \"a\";\n",
      "setAttr \".v\" yes;\n",
      "createNode transform -n \"a;\n",
      "connectAttr \"a.b\";\n",
      "createNode transform -n \"a\";\nconnectAttr \"a.b\" \"z.c\";\n",
      "createNode 9bad -n \"a\";\n",
      "createNode transform -n \"a\";\nsystem \"rm -rf /\";\n",
  };
  for (const char* text : cases) {
    // This node shows that a failed open also drops the scene that was there before, not just the
    // part already read.
    g().createNode("transform", "keep");
    std::ofstream(dir_ / "bad.ma", std::ios::trunc) << text;
    MStatus st = MFileIO::open((dir_ / "bad.ma").string().c_str());
    EXPECT_FALSE(st) << text;
    EXPECT_NE(st.errorString().str().find("line "), std::string::npos) << st.errorString().asChar();
    EXPECT_EQ(g().nodeCount(), 0u) << text;
  }
}

TEST_F(MayaScene, BinaryFilesAreRefused) {
  std::ofstream(dir_ / "scene.mb") << "FOR4....";
  // The extension says text here, so the refusal must come from the first bytes of the file.
  std::ofstream(dir_ / "disguised.ma") << "FOR8....";
  for (const char* name : {"scene.mb", "disguised.ma"}) {
    MStatus st = MFileIO::open((dir_ / name).string().c_str());
    EXPECT_FALSE(st);
    EXPECT_NE(st.errorString().str().find("binary Maya file"), std::string::npos);
  }
  EXPECT_FALSE(MFileIO::saveAs((dir_ / "out.mb").string().c_str()));
  // The file name would do, but the requested type is binary and is refused as well.
  EXPECT_FALSE(MFileIO::saveAs((dir_ / "out.ma").string().c_str(), "mayaBinary"));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "out.mb"));
  // Two refused opens and two refused saves leave one error each.
  EXPECT_EQ(MGlobal::takeErrors().size(), 4u);
}

TEST_F(MayaScene, MelCommandsTheBridgeSends) {
  MObject xf = g().createNode("transform", "nurbsSphere1");
  g().createNode("nurbsSurface", "nurbsSphereShape1", xf);
  ASSERT_TRUE(MGlobal::executeCommand("select -r |nurbsSphere1"));
  ASSERT_EQ(MGlobal::activeSelection().size(), 1u);
  // The new mesh takes its name from the NURBS shape: nurbsSphereShape1 gives
  // nurbsSphereShape1PolyShape, below a transform named nurbsSphereShape1Poly.
  ASSERT_TRUE(MGlobal::executeCommand(
      "nurbsToPoly -pc 200 -chr 0.9 -ft 0.01 -mel 0.001 -d 0.1 -ut 1 -un 3 -vt 1 -vn 3 -uch 0 -ucr 0 -cht 0.2 -es 0 "
      "-ntr 0 -mrt 0 -uss 1 \"|nurbsSphere1\""));
  MObject poly = g().findNode("nurbsSphereShape1PolyShape");
  EXPECT_EQ(g().typeName(poly), "mesh");

  MString shader;
  // The second argument receives the command's result, here the name the node was given.
  ASSERT_TRUE(MGlobal::executeCommand("shadingNode -asShader phong -name \"Mat\";", shader));
  EXPECT_EQ(shader.str(), "Mat");
  // The backquotes run the inner command and keep its result, the set's name, in $sg. The second
  // statement needs it as its destination, so both must be run in one call.
  ASSERT_TRUE(MGlobal::executeCommand("string $sg = `sets -renderable true -noSurfaceShader true -empty -name MatSG`; "
                                      "defaultNavigation -connectToExisting -source Mat -destination $sg;"));
  MObject sg = g().findNode("MatSG");
  EXPECT_EQ(g().typeName(sg), "shadingEngine");
  ASSERT_EQ(g().connections().size(), 2u);
  EXPECT_EQ(g().connections()[1].dstAttr, "surfaceShader");

  MString tex;
  ASSERT_TRUE(MGlobal::executeCommand("shadingNode -asTexture -name \"map\" file;", tex));
  // The attribute is addressed through the returned name, as a caller must do when a taken name
  // may have been changed.
  ASSERT_TRUE(MGlobal::executeCommand("setAttr " + tex + ".fileTextureName -type \"string\" \"wood.png\""));
  EXPECT_EQ(g().getAttr(g().findNode("map"), "fileTextureName")->tokens, std::vector<std::string>{"wood.png"});
  ASSERT_TRUE(MGlobal::executeCommand("polyOptions -cm \"diffuse\" -mb \"multiply\" -cs on |nurbsSphereShape1Poly|"
                                      "nurbsSphereShape1PolyShape"));
  EXPECT_EQ(g().getAttr(poly, "dcc")->tokens, std::vector<std::string>{"diffuse"});

  EXPECT_FALSE(MGlobal::executeCommand("select -r nothingHere"));
  EXPECT_FALSE(MGlobal::executeCommand("subdToPoly -ch off nurbsSphere1"));
  EXPECT_FALSE(MGlobal::executeCommand("system \"ls\""));
  // Each of the three refused commands logs one error, and the total shows that the successful
  // ones before them logged none.
  EXPECT_EQ(MGlobal::takeErrors().size(), 3u);
}

}  // namespace
