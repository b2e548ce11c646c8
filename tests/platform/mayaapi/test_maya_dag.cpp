/*
 * Loads small Maya ASCII scenes into the one current dependency graph, then reads them back
 * through DAG iterators, mesh function sets and an upstream dependency walk. The fixture empties
 * the scene and the error list before its tests, while the two MayaAscii tests have no fixture and
 * rely on each read or open replacing the scene. Most checks start from a node found by name, so
 * the names in the scene text and in the checks must match. The last two tests feed very long
 * input, from a string and from a file, and compare what the reader makes of it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/mayaapi/maya_api.h"
#include "platform/mayaapi/maya_dag.h"
#include "platform/mayaapi/maya_mesh.h"
#include "platform/mayaapi/maya_fn.h"
#include "platform/mayaapi/maya_shading.h"

namespace {

MDependencyGraph& g() { return MDependencyGraph::current(); }

// A failed ASSERT here returns from Load alone: the test is marked as failed, but its body goes on
// with whatever scene the read left.
void Load(const std::string& text) {
  MStatus st = mayaascii::read(g(), text);
  ASSERT_TRUE(st) << st.errorString().asChar();
}

// The lookup's status is not checked, so the name must be that of a DAG node already loaded.
MDagPath PathTo(const char* name) {
  MDagPath p;
  MDagPath::getAPathTo(g().findNode(name), p);
  return p;
}

// The iterator is reset first, so one iterator can be walked again. A node's path is stored before
// the prune, so the pruned node stays in the result and only what lies below it is skipped:
// pruning at "a" gives "|a" and goes on with "|two".
std::vector<std::string> Walk(MItDag& it, const char* pruneAt = nullptr) {
  std::vector<std::string> out;
  for (it.reset(); !it.isDone(); it.next()) {
    MDagPath p;
    it.getPath(p);
    out.push_back(p.fullPathName().str());
    if (pruneAt && p.partialPathName().str() == pruneAt) it.prune();
  }
  return out;
}

// Each array starts with its own length: 3 points of four numbers, 1 face of 3 corners, then the 3
// vertex indices. The attributes name no node, so this text must directly follow the createNode of
// the mesh it is meant for.
const char kTriangle[] =
    "\tsetAttr \".vt\" -type \"pointArray\" 3 0 0 0 1 1 0 0 1 0 1 0 1;\n"
    "\tsetAttr \".fcnt\" -type \"Int32Array\" 1 3;\n\tsetAttr \".fcon\" -type \"Int32Array\" 3 0 1 2;\n";

class MayaDag : public ::testing::Test {
 protected:
  void SetUp() override {
    MFileIO::newFile(true);
    MGlobal::takeErrors();
  }
};

TEST_F(MayaDag, WalkPruneAndShapes) {
  Load("createNode transform -n \"a\";\ncreateNode mesh -n \"aShape\" -p \"a\";\n"
       "createNode transform -n \"b\" -p \"a\";\ncreateNode mesh -n \"bShape\" -p \"b\";\n"
       "createNode transform -n \"two\";\ncreateNode mesh -n \"s1\" -p \"two\";\ncreateNode mesh -n \"s2\" -p \"two\";\n"
       "createNode lambert -n \"notInTheDag\";\n");
  MItDag it;
  EXPECT_EQ(Walk(it), (std::vector<std::string>{"|a", "|a|aShape", "|a|b", "|a|b|bShape", "|two", "|two|s1", "|two|s2"}));
  EXPECT_EQ(Walk(it, "a"), (std::vector<std::string>{"|a", "|two", "|two|s1", "|two|s2"}));
  // The filter limits what is reported, not what is entered: the transforms are left out, yet the
  // meshes below them are found.
  MItDag meshes(MItDag::kDepthFirst, MFn::kMesh);
  EXPECT_EQ(Walk(meshes), (std::vector<std::string>{"|a|aShape", "|a|b|bShape", "|two|s1", "|two|s2"}));

  // One shape below (other transforms do not count) extends; two do not.
  MDagPath a = PathTo("a");
  EXPECT_TRUE(a.extendToShape());
  EXPECT_EQ(a.fullPathName().str(), "|a|aShape");
  MDagPath two = PathTo("two");
  // A refused extension must leave the path as it was, still on the transform.
  EXPECT_FALSE(two.extendToShape());
  EXPECT_EQ(two.fullPathName().str(), "|two");
  EXPECT_EQ(MFnDagNode(g().findNode("b")).parentCount(), 1u);
  // A top-level node counts no parent, so the world above it does not show up here.
  EXPECT_EQ(MFnDagNode(g().findNode("a")).parentCount(), 0u);
  EXPECT_EQ(MFnDagNode(g().findNode("two")).childCount(), 2u);
}

TEST_F(MayaDag, MeshFacesSetsAndWorldSpace) {
  // The normals list holds 2 entries of five numbers, a face, a vertex and a direction: vertex 0
  // gets (0, 0, 1) and vertex 2 gets (1, 0, 0). Vertex 1 is left out on purpose for the fallback
  // checked below.
  Load(std::string("createNode transform -n \"t\";\n"
                   "\tsetAttr \".t\" -type \"double3\" 10 0 0;\n\tsetAttr \".r\" -type \"double3\" 0 0 90;\n"
                   "\tsetAttr \".s\" -type \"double3\" 2 2 2;\n"
                   "createNode mesh -n \"m\" -p \"t\";\n") +
       kTriangle +
       "\tsetAttr \".fvn\" -type \"faceVertexNormals\" 2 0 0 0 0 1 0 2 1 0 0;\n");
  MStatus st;
  // The same mesh is opened twice, by node and by path. Only the path carries the transforms above
  // the shape, so a world-space request through the node still gives the untransformed (1, 0, 0).
  MFnMesh object(g().findNode("m"), &st);
  ASSERT_TRUE(st);
  MFnMesh world(PathTo("m"), &st);
  ASSERT_TRUE(st);
  MFloatPointArray p;
  ASSERT_TRUE(world.getPoints(p, MSpace::kWorld));
  // (1, 0, 0) scaled by 2, turned 90 degrees about Z, moved by (10, 0, 0).
  EXPECT_NEAR(p[1].x, 10.0f, 1e-5);
  EXPECT_NEAR(p[1].y, 2.0f, 1e-5);
  ASSERT_TRUE(object.getPoints(p, MSpace::kWorld));
  EXPECT_FLOAT_EQ(p[1].x, 1.0f);
  MFloatVectorArray n;
  ASSERT_TRUE(world.getNormals(n, MSpace::kWorld));
  ASSERT_EQ(n.size(), 3u);
  // The unset normal takes the face's; (1, 0, 0) turns into (0, 1, 0).
  EXPECT_NEAR(n[1].z, 1.0f, 1e-5);
  EXPECT_NEAR(n[2].x, 0.0f, 1e-5);
  // A length of 1 also shows that neither the scale by 2 nor the move by 10 reaches the normals.
  EXPECT_NEAR(n[2].y, 1.0f, 1e-5);
  MIntArray ids;
  ASSERT_TRUE(world.getFaceNormalIds(0, ids));
  EXPECT_EQ(ids, (std::vector<int>{0, 1, 2}));
}

TEST_F(MayaDag, SetsGiveComponents) {
  // The long names in the connectAttr line mean the same plug as ".iog[0].og[0]", which ties lamSG
  // to the face list set above. That list overlaps itself and runs past the mesh's two faces. The
  // set "other" is fed by the whole shape instead and has no face list.
  Load(std::string("createNode transform -n \"t\";\ncreateNode mesh -n \"m\" -p \"t\";\n") +
       "\tsetAttr \".iog[0].og[0].gcl\" -type \"componentList\" 2 \"f[1]\" \"f[0:99]\";\n"
       "\tsetAttr \".vt\" -type \"pointArray\" 4 0 0 0 1 1 0 0 1 1 1 0 1 0 1 0 1;\n"
       "\tsetAttr \".fcnt\" -type \"Int32Array\" 2 3 3;\n"
       "\tsetAttr \".fcon\" -type \"Int32Array\" 6 0 1 2 0 2 3;\n"
       "createNode lambert -n \"lam\";\ncreateNode shadingEngine -n \"lamSG\";\n"
       "createNode objectSet -n \"other\";\n"
       "connectAttr \"lam.outColor\" \"lamSG.surfaceShader\";\n"
       "connectAttr \"m.instObjGroups[0].objectGroups[0]\" \"lamSG.dsm[0]\";\n"
       "connectAttr \"m.iog\" \"other.dsm[0]\";\n");
  MStatus st;
  MFnMesh mesh(g().findNode("m"), &st);
  ASSERT_TRUE(st);
  MIntArray v;
  // Corners lie in one flat list, so polygon 1 starts after the 3 corners of polygon 0: entries 3
  // to 5, which are 0, 2, 3.
  ASSERT_TRUE(mesh.getPolygonVertices(1, v));
  EXPECT_EQ(v, (std::vector<int>{0, 2, 3}));

  MObjectArray sets;
  std::vector<MComponent> components;
  ASSERT_TRUE(mesh.getConnectedSetsAndMembers(0, sets, components, false));
  ASSERT_EQ(sets.size(), 2u);
  EXPECT_EQ(MFnDependencyNode(sets[0]).name().str(), "lamSG");
  // The list is kept to the mesh's polygons, each once.
  EXPECT_EQ(components[0].elements, (std::vector<int>{0, 1}));
  // An invalid component stands for the whole object, so an iterator given it visits both
  // polygons.
  EXPECT_EQ(components[1].type, MFn::kInvalid);
  MItMeshPolygon all(PathTo("m"), components[1]);
  EXPECT_EQ(all.count(), 2);
  // Asking for renderable sets only drops the plain objectSet, which leaves one of the two.
  ASSERT_TRUE(mesh.getConnectedSetsAndMembers(0, sets, components, true));
  EXPECT_EQ(sets.size(), 1u);
}

TEST_F(MayaDag, UpstreamWalkFindsTexturesThroughOtherNodes) {
  Load("createNode file -n \"tex\";\ncreateNode place2dTexture -n \"p\";\ncreateNode lambert -n \"mix\";\n"
       "createNode phong -n \"top\";\n"
       "connectAttr \"tex.oc\" \"mix.c\";\nconnectAttr \"mix.oc\" \"top.c\";\nconnectAttr \"p.o\" \"tex.uv\";\n");
  MPlug color = MFnDependencyNode(g().findNode("top")).findPlug("color", false);
  MItDependencyGraph pruned(color, MFn::kFileTexture, MItDependencyGraph::kUpstream, MItDependencyGraph::kBreadthFirst,
                            MItDependencyGraph::kNodeLevel);
  // The node next to "top" is a lambert, which the filter does not match. With pruning on, the
  // walk would stop there and never reach the texture behind it.
  pruned.disablePruningOnFilter();
  ASSERT_FALSE(pruned.isDone());
  EXPECT_EQ(pruned.currentItem(), g().findNode("tex"));
  pruned.next();
  // The placement node lies further upstream but is no file texture, so nothing more is reported.
  EXPECT_TRUE(pruned.isDone());
}

TEST_F(MayaDag, MalformedMeshDataIsRefused) {
  const std::string head = "createNode transform -n \"t\";\ncreateNode mesh -n \"m\" -p \"t\";\n";
  const std::string typed = head + "\tsetAttr \".vt\" -type \"pointArray\" 3 0 0 0 1 1 0 0 1 0 1 0 1;\n";
  // In order: 3 corners promised but 2 given; a corner naming vertex 3 when the vertices are 0 to
  // 2; an array announcing 5 values and holding 1; a UV index of 1 where the set has a single UV;
  // a normal for vertex 5.
  const char* typedCases[] = {
      "\tsetAttr \".fcnt\" -type \"Int32Array\" 1 3;\n\tsetAttr \".fcon\" -type \"Int32Array\" 2 0 1;\n",
      "\tsetAttr \".fcnt\" -type \"Int32Array\" 1 3;\n\tsetAttr \".fcon\" -type \"Int32Array\" 3 0 1 3;\n",
      "\tsetAttr \".fcnt\" -type \"Int32Array\" 5 3;\n\tsetAttr \".fcon\" -type \"Int32Array\" 3 0 1 2;\n",
      "\tsetAttr \".fcnt\" -type \"Int32Array\" 1 3;\n\tsetAttr \".fcon\" -type \"Int32Array\" 3 0 1 2;\n"
      "\tsetAttr \".uvst[0].uvsn\" -type \"string\" \"map1\";\n"
      "\tsetAttr \".uvst[0].uvsp\" -type \"float2Array\" 1 0 0;\n"
      "\tsetAttr \".uvst[0].uvfc\" -type \"Int32Array\" 1 3;\n\tsetAttr \".uvst[0].uvid\" -type \"Int32Array\" 3 0 0 1;\n",
      "\tsetAttr \".fcnt\" -type \"Int32Array\" 1 3;\n\tsetAttr \".fcon\" -type \"Int32Array\" 3 0 1 2;\n"
      "\tsetAttr \".fvn\" -type \"faceVertexNormals\" 1 0 5 0 0 1;\n",
  };
  for (const char* c : typedCases) {
    // The text itself must load, since the refusal is expected from the mesh function set and not
    // from the reader.
    Load(typed + c);
    MStatus st;
    MFnMesh mesh(g().findNode("m"), &st);
    EXPECT_EQ(mesh.readData(&st), nullptr) << c;
    EXPECT_FALSE(st) << c;
    EXPECT_EQ(mesh.polygonVertexCount(0), 0) << c;
  }
}



// The cube of the fixtures padded with bookkeeping statements and comments
// of every length, so that words, quoted strings and comment marks fall on
// every place of the stream's chunks; words beyond 2^20 read as well as
// fewer, from text and from a file.
std::string PaddedCube(std::size_t words) {
  std::ifstream in(std::string(TESSARIN_SOURCE_DIR) + "/tests/appplugins/maya/fixtures/cube.ma");
  // The extra parentheses keep this from being parsed as a function declaration.
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string pad;
  // A fileInfo statement is three words, hence the step of 3. The lengths cycle by 7, 5 and 97,
  // which share no factor, so the pattern repeats only after 3395 statements.
  for (std::size_t n = 0, i = 0; n < words; n += 3, ++i)
    pad += "fileInfo \"pad\" \"" + std::string(i % 7, 'x') + "\";" + (i % 5 == 0 ? "\n//" + std::string(i % 97, '/') + "\n" : " ");
  return pad + text;
}

TEST(MayaAscii, ReadsFilesOfMoreThanAMillionWordsAsStreams) {
  // The two sizes lie on either side of 2^20, which is 1048576.
  for (std::size_t words : {900300u, 1100300u}) {
    SCOPED_TRACE(words);
    const std::string text = PaddedCube(words);
    Load(text);
    EXPECT_FALSE(g().findNode("pCubeShape1").isNull());

    const std::string path = testing::TempDir() + "padded_cube.ma";
    // The temporary stream closes at the end of this statement, so the file is complete before it
    // is opened below.
    std::ofstream(path, std::ios::binary) << text;
    MStatus st = MFileIO::open(MString(path));
    ASSERT_TRUE(st) << st.errorString().asChar();
    EXPECT_FALSE(g().findNode("pCubeShape1").isNull());
    std::remove(path.c_str());
  }
}

// A fault in a streamed file names its line as in text.
TEST(MayaAscii, StreamedFileNamesTheLineOfItsFault) {
  const std::string path = testing::TempDir() + "broken.ma";
  std::ofstream(path, std::ios::binary) << PaddedCube(300000) << "\ncreateNode transform -n \"open;\n";
  MStatus st = MFileIO::open(MString(path));
  EXPECT_FALSE(st);
  // The faulty line is the last one and ends in a newline, so the count of newlines equals its
  // number, counted from 1.
  const std::size_t lines = std::count(std::istreambuf_iterator<char>(std::ifstream(path).rdbuf()), {}, '\n');
  EXPECT_NE(st.errorString().str().find("line " + std::to_string(lines) + ": unterminated string"), std::string::npos)
      << st.errorString().asChar();
  // The whole cube came before the fault, yet none of its nodes may stay.
  EXPECT_EQ(g().nodeCount(), 0u);
  std::remove(path.c_str());
}

}  // namespace
