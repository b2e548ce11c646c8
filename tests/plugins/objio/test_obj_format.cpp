/*
 * Checks the OBJ reader and writer by feeding them text, mostly built in memory, and looking at
 * the scene, the error or the text that comes out. Small inputs pin down grouping, numbering,
 * materials and error messages. Inputs of several MiB are laid out so that block and chunk borders
 * fall inside lines, and are run with one thread and with eight, whose results must agree. The
 * thread limit is global to the process, so each test that changes it saves the old value and puts
 * it back.
 */
#include "plugins/objio/obj_format.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

#include <cstdio>
#include <cwchar>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "3dqorl/geometry/channel_lists.h"
#include "3dqorl/geometry/face_list_3d.h"
#include "3dqorl/geometry/point_list_3d.h"
#include "3dqorl/geometry/vector_list.h"
#include "3dqorl/objects/dependent_channels.h"
#include "3dqorl/objects/geom_object.h"
#include "3dqorl/scene/keyframe.h"
#include "3dqorl/scene/material.h"
#include "3dqorl/scene/scene.h"
#include "qorltools/services/worker_count.h"

namespace {

// Collects nodes by walking from the scene's root position; GetNextNode moves pos on and ends the
// loop with null. An untouched scene gives an empty list, which the refusal tests rely on.
std::vector<C3DSceneNode*> Nodes(C3DScene& scene) {
  std::vector<C3DSceneNode*> out;
  C3DNodePos pos = scene.GetFirstNode(nullptr, 0, nullptr);
  while (C3DSceneNode* n = scene.GetNextNode(pos)) out.push_back(n);
  return out;
}

// Null when the node's geometry is not a C3DObject, so tests that cannot be sure of it check the
// result before use.
C3DObject* ObjectOf(C3DSceneNode* node) { return dynamic_cast<C3DObject*>(node->GetGeomObject()); }

// Copies the corner indices of face f, which count from 0 within the object's own point list and
// not within the file's.
std::vector<int> Corners(const CFaceList& faces, unsigned int f) {
  int n = 0;
  const int* c = faces.GetIndexes(f, n);
  return std::vector<int>(c, c + n);
}

// The name given here, "file", becomes the name of the node for faces that come before any g or o
// statement.
bool Read(const std::string& text, C3DScene& scene, objio::ReadError& error) {
  std::istringstream in(text);
  return objio::ReadObj(in, L"file", scene, error);
}

// Two groups over five shared vertices. With five given, -1 -4 -3 means vertices 5, 2 and 3. The
// first group has texture coordinates and a normal, the second neither, and red is named in both.
const char kTwoGroups[] =
    "# two groups\n"
    "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 0 1\n"
    "vt 0 0\nvt 1 0\nvt 1 1\n"
    "vn 0 0 1\n"
    "g quad\n"
    "usemtl red\n"
    "f 1/1/1 2/2/1 3/3/1 4/1/1\n"
    "o tri\n"
    "usemtl blue\n"
    "f -1 -4 -3\n"
    "usemtl red\n"
    "f 5 4 3\n";

TEST(ObjFormat, GroupsBecomeNodesWithTheirOwnPointsAndChannels) {
  C3DScene scene;
  objio::ReadError error;
  ASSERT_TRUE(Read(kTwoGroups, scene, error)) << objio::Describe(error);
  const auto nodes = Nodes(scene);
  ASSERT_EQ(nodes.size(), 2u);
  EXPECT_EQ(std::wstring((const wchar_t*)nodes[0]->GetName()), L"quad");
  EXPECT_EQ(std::wstring((const wchar_t*)nodes[1]->GetName()), L"tri");

  C3DObject* quad = ObjectOf(nodes[0]);
  ASSERT_NE(quad, nullptr);
  EXPECT_EQ(quad->GetPointList()->GetSize(), 4);
  EXPECT_EQ(Corners(*quad->GetFaceList(), 0), (std::vector<int>{0, 1, 2, 3}));
  CChannel* uv = quad->GetChannels()->GetChannelByIndex(0, CHANNEL_UVW, false);
  ASSERT_NE(uv, nullptr);
  ASSERT_EQ(uv->GetPointList()->GetSize(), 3);
  // The fourth corner names texture coordinate 1 again, so the channel has three points for four
  // corners and its face returns to index 0.
  EXPECT_EQ(Corners(*uv->GetFaceList(), 0), (std::vector<int>{0, 1, 2, 0}));
  EXPECT_EQ(static_cast<const CUVWPoint*>((*uv->GetPointList())[2])->u, 1.0f);
  CChannel* normals = quad->GetChannels()->GetChannelByIndex(0, CHANNEL_EXPLICIT_NORMAL, false);
  ASSERT_NE(normals, nullptr);
  EXPECT_EQ(static_cast<const C3DTVector<float>*>((*normals->GetPointList())[0])->z, 1.0f);

  // The second group: points renumbered in the order of first use, negative
  // indices counted back from the last vertex, no channels.
  C3DObject* tri = ObjectOf(nodes[1]);
  ASSERT_NE(tri, nullptr);
  EXPECT_EQ(tri->GetPointList()->GetSize(), 4);
  EXPECT_EQ(Corners(*tri->GetFaceList(), 0), (std::vector<int>{0, 1, 2}));
  // Vertices 5, 2, 3 became 0, 1, 2 in the first face. Here 5 is 0 again, 4 is new and becomes 3,
  // and 3 is 2.
  EXPECT_EQ(Corners(*tri->GetFaceList(), 1), (std::vector<int>{0, 3, 2}));
  EXPECT_EQ((*tri->GetPointList())[0]->z, 1.0f);
  EXPECT_EQ(tri->GetChannels()->GetChannelByIndex(0, CHANNEL_UVW, false), nullptr);

  // Materials by name, one each, on the faces that named them.
  C3DMaterial* red = scene.GetMaterials().FindByName(L"red");
  C3DMaterial* blue = scene.GetMaterials().FindByName(L"blue");
  ASSERT_NE(red, nullptr);
  ASSERT_NE(blue, nullptr);
  // Faces hold a material's ID, not its place in the list, so the comparison goes through
  // GetMaterialID.
  EXPECT_EQ(quad->GetFaceList()->GetFaceMaterial(0), red->GetMaterialID());
  EXPECT_EQ(tri->GetFaceList()->GetFaceMaterial(0), blue->GetMaterialID());
  EXPECT_EQ(tri->GetFaceList()->GetFaceMaterial(1), red->GetMaterialID());
}

TEST(ObjFormat, ManyGroupsGiveTheSameSceneOnOneThreadAndOnSeveral) {
  // Groups of different sizes sharing the file's vertices, some with
  // texture coordinates: the objects are built side by side and bound in
  // the file's order.
  std::string text;
  for (int i = 0; i < 60; ++i) text += "v " + std::to_string(i) + " " + std::to_string(i % 7) + " 0\nvt 0." + std::to_string(i % 10) + " 0\n";
  for (int g = 0; g < 40; ++g) {
    text += "g part" + std::to_string(g) + "\n";
    for (int f = 0; f <= g % 9; ++f) {
      // Stays within 1 to 58, so that a + 2 never passes the 60 vertices given.
      const int a = 1 + (g + f) % 58;
      // Each third group has texture coordinates, so objects with and without the channel are
      // built next to each other.
      text += g % 3 == 0 ? "f " + std::to_string(a) + "/" + std::to_string(a) + " " + std::to_string(a + 1) + "/1 " +
                               std::to_string(a + 2) + "/2\n"
                         : "f " + std::to_string(a + 2) + " " + std::to_string(a) + " " + std::to_string(a + 1) + "\n";
    }
  }
  // Reads the text with the given thread limit and flattens each node to a row of numbers: the
  // group number, the x and y of each point, the face corners, and the size of the texture channel
  // or -1 without one. Two scenes can then be compared with one ==.
  auto read = [&](unsigned int threads) {
    const unsigned int saved = unsigned(OMPGetMaxThreadCount());
    OMPSetMaxThreadCount(threads);
    C3DScene scene;
    objio::ReadError error;
    EXPECT_TRUE(Read(text, scene, error)) << objio::Describe(error);
    OMPSetMaxThreadCount(saved);
    std::vector<std::vector<float>> rows;
    unsigned long long lastId = 0;
    for (C3DSceneNode* node : Nodes(scene)) {
      C3DObject* object = ObjectOf(node);
      // IDs must rise in node order even when the objects were built on several threads; IDs
      // handed out as each thread finished would break this.
      EXPECT_GT(object->GetObjectID(), lastId);
      lastId = object->GetObjectID();
      // Skips the four letters of "part", so "part39" gives 39.
      std::vector<float> row{float(std::wcstol((const wchar_t*)node->GetName() + 4, nullptr, 10))};
      for (int i = 0; i < object->GetPointList()->GetSize(); ++i)
        row.insert(row.end(), {(*object->GetPointList())[i]->x, (*object->GetPointList())[i]->y});
      for (unsigned int f = 0; f < object->GetFaceList()->GetSize(); ++f)
        for (int c : Corners(*object->GetFaceList(), f)) row.push_back(float(c));
      CChannel* uv = object->GetChannels()->GetChannelByIndex(0, CHANNEL_UVW, false);
      row.push_back(uv != nullptr ? float(uv->GetPointList()->GetSize()) : -1.0f);
      rows.push_back(row);
    }
    return rows;
  };
  const auto serial = read(1);
  ASSERT_EQ(serial.size(), 40u);
  // The last row belongs to the last group, so the nodes stand in the file's order and not only in
  // an order that is alike on both runs.
  EXPECT_EQ(serial[39][0], 39.0f);
  EXPECT_EQ(read(8), serial);
}

// The good lines before a fault must leave no trace either: each text is read behind a group and a
// material statement, and neither a node nor the material may appear in the scene.
TEST(ObjFormat, MalformedLinesAreRefusedWithTheirNumberAndTheSceneIsUntouched) {
  // Limits worth knowing: a vertex takes three numbers or four, the fourth being a weight. 1e39 is
  // beyond float and -1e400 beyond double, and both are refused. With three vertices, -3 is the
  // first and -4 names nothing.
  const struct {
    const char* text;
    int line;
    const char* message;
  } cases[] = {
      {"v 0 0 0\nv 1 x 0\n", 2, "bad number in a vertex: \"x\""},
      {"v 0 0\n", 1, "too few numbers in a vertex"},
      {"v 0 0 0 1 2\n", 1, "too many numbers in a vertex"},
      {"v nan 0 0\n", 1, "bad number in a vertex: \"nan\""},
      {"v 0 1e39 0\n", 1, "bad number in a vertex: \"1e39\""},
      {"v 0 -1e400 0\n", 1, "bad number in a vertex: \"-1e400\""},
      {"v 0 0 0\nv 1 0 0\nf 1 2\n", 3, "face with fewer than three corners"},
      {"v 0 0 0\nv 1 0 0\nv 0 1 0\n\nf 1 2 4\n", 5, "face corner \"4\" names no vertex"},
      {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 0 1 2\n", 4, "face corner \"0\" names no vertex"},
      {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf -4 1 2\n", 4, "face corner \"-4\" names no vertex"},
      {"v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nf 1/2 2/1 3/1\n", 5, "face corner \"1/2\" names no texture coordinate"},
      {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1//1 2 3\n", 4, "face corner \"1//1\" names no normal"},
      {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1/1/1/1 2 3\n", 4, "bad face corner \"1/1/1/1\""},
      {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1x 2 3\n", 4, "face corner \"1x\" names no vertex"},
      {"usemtl\n", 1, "usemtl without a material name"},
      // The first bad corner of a face names the fault, whatever follows.
      {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 5 1/1/1/1\n", 4, "face corner \"5\" names no vertex"},
      {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1/9 2 3x\n", 4, "face corner \"1/9\" names no texture coordinate"},
      // A continued line has the number of its last part.
      {"v 0 \\\n0 0\nv x\n", 3, "bad number in a vertex: \"x\""},
      {"v 0 0 \\", 1, "too few numbers in a vertex"},
  };
  for (const auto& c : cases) {
    C3DScene scene;
    objio::ReadError error;
    EXPECT_FALSE(Read(std::string("g a\nusemtl m\n") + c.text, scene, error)) << c.text;
    EXPECT_EQ(error.line, c.line + 2) << c.text;
    EXPECT_EQ(error.message, c.message) << c.text;
    EXPECT_TRUE(Nodes(scene).empty()) << c.text;
    EXPECT_EQ(scene.GetMaterials().FindByName(L"m"), nullptr) << c.text;
  }
  objio::ReadError e{7, "bad"};
  EXPECT_EQ(objio::Describe(e), "line 7: bad");
}

// Values too small are rounded, while values too large are refused. 1e-50 fits a double but not a
// float, and 1e-400 fits neither, so both stages of a conversion are covered.
TEST(ObjFormat, NumbersTooSmallForAFloatReadAsTheNearestOne) {
  C3DScene scene;
  objio::ReadError error;
  ASSERT_TRUE(Read("v 1e-50 -1e-50 1e-400\nv 1e-40 -2.5e-45 -1e-400\nv 0 1 0\nf 1 2 3\n", scene, error))
      << objio::Describe(error);
  const auto nodes = Nodes(scene);
  ASSERT_EQ(nodes.size(), 1u);
  const C3DPointList& p = *ObjectOf(nodes[0])->GetPointList();
  ASSERT_EQ(p.GetSize(), 3);
  EXPECT_EQ(p[0]->x, 0.0f);
  EXPECT_EQ(p[0]->y, 0.0f);
  // Zero and minus zero compare equal, so the kept sign needs a check of its own.
  EXPECT_TRUE(std::signbit(p[0]->y));
  EXPECT_EQ(p[0]->z, 0.0f);
  // Subnormal floats are kept as such.
  EXPECT_EQ(p[1]->x, float(1e-40));
  // Lies between the two smallest float steps, about 1.4e-45 and 2.8e-45, and must round to the
  // nearer one, the second.
  EXPECT_EQ(p[1]->y, float(-2.5e-45));
  EXPECT_TRUE(std::signbit(p[1]->z));
}

// Also shows that a comment and a carriage return may end a vertex line, and that the l statement
// adds no face.
TEST(ObjFormat, CommentsContinuationsAndUnusedStatementsAreAccepted) {
  C3DScene scene;
  objio::ReadError error;
  ASSERT_TRUE(Read("mtllib x.mtl\ns 1\nv 0 0 0 # origin\r\nv 1 0 0\nv 0 1 \\\n 0\nf 1 2 \\\n3\nl 1 2\n", scene, error))
      << objio::Describe(error);
  const auto nodes = Nodes(scene);
  ASSERT_EQ(nodes.size(), 1u);
  EXPECT_EQ(std::wstring((const wchar_t*)nodes[0]->GetName()), L"file");
  // One face only, built from the continued f line; the continued vertex line before it gives the
  // third point its y of 1.
  EXPECT_EQ(ObjectOf(nodes[0])->GetFaceList()->GetSize(), 1u);
  EXPECT_EQ((*ObjectOf(nodes[0])->GetPointList())[2]->y, 1.0f);
}

TEST(ObjFormat, LinesAcrossTheReadersBlocksKeepTheirValuesAndNumbers) {
  // Some 3 MiB of vertex and face lines in every accepted form (weights,
  // tabs, comments, carriage returns, slashes, continuations), so that
  // lines and continued lines straddle the blocks the file is read in.
  std::string text = "vt 0.5 0.25\nvn 0 0 1\n";
  const int count = 90000;
  for (int i = 0; i < count; ++i) {
    // Halves up to 89999.5 and the z of 0.125 are exact in a float, so the check below can compare
    // without a tolerance.
    const std::string x = std::to_string(i) + ".5", y = std::to_string(-i);
    switch (i % 5) {
      case 0: text += "v " + x + " " + y + " 0.125\n"; break;
      case 1: text += "v  " + x + "\t" + y + " 0.125 1\r\n"; break;
      case 2: text += "v " + x + " " + y + " 0.125 # note\n"; break;
      case 3: text += "v " + x + " \\\n" + y + " 0.125\n"; break;
      default: text += "v +" + x + " " + y + " 1.25e-1\t\n"; break;
    }
    if (i >= 2) {
      const std::string a = std::to_string(i - 1), b = std::to_string(i), c = std::to_string(i + 1);
      // At step i there are i + 1 vertices, so -3 -2 -1 means i - 1, i, i + 1, the same triangle
      // as the absolute form. The corners of that form differ in what they name: all three parts,
      // no texture coordinate, or no normal.
      text += i % 3 == 0 ? "f " + a + "/1/1 " + b + "//1 " + c + "/1\n" : "f -3 -2 -1#c\n";
    }
  }
  C3DScene scene;
  objio::ReadError error;
  ASSERT_TRUE(Read(text, scene, error)) << objio::Describe(error);
  const auto nodes = Nodes(scene);
  ASSERT_EQ(nodes.size(), 1u);
  const C3DObject* object = ObjectOf(nodes[0]);
  ASSERT_EQ(object->GetPointList()->GetSize(), count);
  ASSERT_EQ(object->GetFaceList()->GetSize(), unsigned(count - 2));
  // Points in the order of first use: the first face names 1 2 3.
  int wrong = 0;
  // Each face adds one new vertex, so the order of first use is the file's own order and point i
  // is vertex i. Mismatches are counted to give one failure instead of thousands.
  for (int i = 0; i < count; ++i) {
    const auto* p = (*object->GetPointList())[i];
    wrong += p->x != float(i) + 0.5f || p->y != float(-i) || p->z != 0.125f;
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_NE(object->GetChannels()->GetChannelByIndex(0, CHANNEL_UVW, false), nullptr);
  EXPECT_NE(object->GetChannels()->GetChannelByIndex(0, CHANNEL_EXPLICIT_NORMAL, false), nullptr);

  // A fault far into the file names its line, continued lines counted.
  int lines = 0;
  // The text ends in a line break, so the face added below stands on the line after the counted
  // ones.
  for (char c : text) lines += c == '\n';
  C3DScene failed;
  EXPECT_FALSE(Read(text + "f 1 2 " + std::to_string(count + 1) + "\n", failed, error));
  EXPECT_EQ(error.line, lines + 1);
  EXPECT_EQ(error.message, "face corner \"" + std::to_string(count + 1) + "\" names no vertex");
}

TEST(ObjFormat, ALineContinuedOverSeveralLinesIsNeverCutApart) {
  // Every vertex written over three lines, some 1.5 MiB of them: wherever
  // a block the file is read in ends, the parts of a line stay one line.
  std::string text;
  const int count = 60000;
  for (int i = 0; i < count; ++i) text += "v " + std::to_string(i) + " \\\n" + std::to_string(-i) + " \\\n0.5\n";
  text += "f 1 2 " + std::to_string(count) + "\n";
  C3DScene scene;
  objio::ReadError error;
  ASSERT_TRUE(Read(text, scene, error)) << objio::Describe(error);
  ASSERT_EQ(Nodes(scene).size(), 1u);
  const C3DPointList& p = *ObjectOf(Nodes(scene)[0])->GetPointList();
  // The object keeps only the points its face names: 3 of the 60,000, the last of them vertex
  // 60,000 at (59999, -59999, 0.5).
  ASSERT_EQ(p.GetSize(), 3);
  EXPECT_EQ(std::vector<float>({p[2]->x, p[2]->y, p[2]->z}), std::vector<float>({count - 1.0f, 1.0f - count, 0.5f}));
  C3DScene failed;
  EXPECT_FALSE(Read(text + "v 1 \\\nx\n", failed, error));
  // The vertices take 180,000 lines and the face one. The added vertex starts on 180,002, and its
  // bad part stands on 180,003, the number reported.
  EXPECT_EQ(error.line, 3 * count + 3);
}

TEST(ObjFormat, ALargeFileReadsAlikeOnOneThreadAndOnSeveral) {
  // Some 5 MiB in groups and materials, with texture coordinates and
  // normals, relative indices in some groups, lines the short way leaves to
  // the full one, and faces naming entries of earlier groups: read on a
  // team in chunks that start and end anywhere, it gives the scene read
  // line by line. A face naming an entry not yet given, deep in the file,
  // is named with its line on both.
  // With fault, a face among the third group's entries names one not yet
  // given; faultLine is its line.
  int faultLine = 0;
  // Builds eight groups of 12,000 vertices and as many texture coordinates, with entries counting
  // both alike. Groups 2 and 5 have no usemtl of their own.
  const auto make = [&faultLine](bool fault) {
    std::string text;
    int entries = 0;
    const int per = 12000;
    for (int g = 0; g < 8; ++g) {
      text += g % 2 == 0 ? "g part" + std::to_string(g) + "\n" : "o part" + std::to_string(g) + "\n";
      if (g % 3 != 2) text += "usemtl m" + std::to_string(g % 4) + "\n";
      for (int i = 0; i < per; ++i, ++entries) {
        text += "v " + std::to_string(i) + " " + std::to_string(g) + " " + std::to_string(i % 7) + "\n";
        text += "vt 0." + std::to_string(i % 10) + " 0." + std::to_string(g % 10) + "\n";
        if (i % 5 == 0) text += g % 6 == 5 ? "vn 0 0 1 # up\n" : "vn 0 0 1\n";
        if (i % 97 == 0) text += "s 1\n# note\n";
        if (fault && g == 2 && i == per / 2) {
          faultLine = int(std::count(text.begin(), text.end(), '\n')) + 1;
          // Here entries + 1 vertices are given, so entries + 2 is the next one, which follows
          // later in the file. In group 2 at i = 6000 that is vertex 30002. A reader that checked
          // indices only against the whole file's count would accept it.
          text += "f 1 2 " + std::to_string(entries + 2) + "\n";
        }
      }
      // One normal comes with each fifth vertex, rounded up: 12,000 entries give 2,400.
      const int normals = (entries + 4) / 5;
      for (int i = 1; i + 2 <= per; ++i) {
        // Number of the group's i-th vertex, counted from 1 over the whole file: for i = 1 in the
        // second group, 24000 - 12000 + 1 = 12001.
        const int a = entries - per + i;
        // The relative form of a, a + 1, a + 2: for i = 1 the first corner is -12000, the group's
        // first vertex. A chunk read on its own can't resolve this without the number of vertices
        // before it.
        if (g % 4 == 3)
          text += "f -" + std::to_string(per + 1 - i) + " -" + std::to_string(per - i) + " -" +
                  std::to_string(per - 1 - i) + "\n";
        else if (g % 4 == 1)
          text += "f " + std::to_string(a) + "/" + std::to_string(a) + "/" + std::to_string(1 + a % normals) + " " +
                  std::to_string(a + 1) + "/" + std::to_string(a + 1) + "/1 " + std::to_string(a + 2) + "/" +
                  std::to_string(a + 2) + "/1\n";
        else text += "f " + std::to_string(a) + " " + std::to_string(1 + a % 900) + " " + std::to_string(a + 2) + "\n";
      }
    }
    return text;
  };
  const std::string text = make(false);
  // From a stream, or from a file (whose windows the team reads side by
  // side).
  auto read = [](const std::string& file, unsigned int threads, std::string& written, objio::ReadError& error,
                 bool fromFile = false) {
    // The one exit at the end puts the limit back, so a failed read returns through there too.
    const unsigned int saved = unsigned(OMPGetMaxThreadCount());
    OMPSetMaxThreadCount(threads);
    C3DScene scene;
    bool ok = false;
    if (fromFile) {
      const std::string path = testing::TempDir() + "obj_format_large.obj";
      // The temporary stream is closed at the end of this statement, so the whole text is in the
      // file before it is opened for reading.
      std::ofstream(path, std::ios::binary) << file;
      const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
      ok = fd >= 0 && objio::ReadObjFile(fd, L"file", scene, error);
      if (fd >= 0) close(fd);
      std::remove(path.c_str());
    } else {
      ok = Read(file, scene, error);
    }
    std::ostringstream out;
    // A failed read writes no text, and with no nodes in the scene the loop below adds nothing
    // either.
    if (ok) objio::WriteObj(out, scene);
    // What the text does not show: each face's material, "none" included.
    for (C3DSceneNode* node : Nodes(scene)) {
      const C3DFaceList& faces = *ObjectOf(node)->GetFaceList();
      for (unsigned int f = 0; f < faces.GetSize(); ++f) out << faces.GetFaceMaterial(f) << ' ';
    }
    written = out.str();
    OMPSetMaxThreadCount(saved);
    return ok;
  };
  std::string serial, team;
  objio::ReadError error;
  ASSERT_TRUE(read(text, 1, serial, error)) << objio::Describe(error);
  ASSERT_TRUE(read(text, 8, team, error)) << objio::Describe(error);
  // Keeps the input large: should the generator shrink, the comparison with the team could pass
  // without the text being split.
  EXPECT_GT(text.size(), size_t(4) << 20);
  EXPECT_EQ(team, serial);
  // Each part comes out under a g statement, including the four that were given with o.
  EXPECT_EQ(std::count(serial.begin(), serial.end(), 'g'), 8);
  for (unsigned int threads : {1u, 8u}) {
    std::string fromFile;
    ASSERT_TRUE(read(text, threads, fromFile, error, true)) << objio::Describe(error);
    EXPECT_EQ(fromFile, serial) << threads;
  }

  const std::string faulty = make(true);
  objio::ReadError serialError, teamError;
  EXPECT_FALSE(read(faulty, 1, serial, serialError));
  EXPECT_FALSE(read(faulty, 8, team, teamError));
  EXPECT_EQ(serialError.line, faultLine);
  // On a team a later chunk may be read before the one with the fault; the error must still be the
  // one that reading line by line meets first.
  EXPECT_EQ(teamError.line, serialError.line);
  EXPECT_EQ(teamError.message, serialError.message);
  for (unsigned int threads : {1u, 8u}) {
    objio::ReadError fileError;
    std::string fromFile;
    EXPECT_FALSE(read(faulty, threads, fromFile, fileError, true));
    EXPECT_EQ(fileError.line, serialError.line) << threads;
    EXPECT_EQ(fileError.message, serialError.message) << threads;
  }
}

// Reading a folder's descriptor fails although opening it succeeds, which reaches the error path
// without a broken disk. The descriptor serves both passes, as no read moves it on.
TEST(ObjFormat, AFileThatCannotBeReadIsARefusedReadThatLeavesTheSceneAlone) {
  // A folder opens but gives no bytes: on one thread and on a team the read
  // fails as a read error, with nothing added to the scene.
  const int fd = open(testing::TempDir().c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  const unsigned int saved = unsigned(OMPGetMaxThreadCount());
  for (unsigned int threads : {1u, 8u}) {
    OMPSetMaxThreadCount(threads);
    C3DScene scene;
    objio::ReadError error;
    EXPECT_FALSE(objio::ReadObjFile(fd, L"file", scene, error)) << threads;
    EXPECT_EQ(objio::Describe(error), "read error") << threads;
    EXPECT_TRUE(Nodes(scene).empty()) << threads;
  }
  OMPSetMaxThreadCount(saved);
  close(fd);
}

TEST(ObjFormat, ALargeObjectIsWrittenAlikeOnOneThreadAndOnSeveral) {
  // One object of 50,000 faces whose material runs end on either side of
  // the runs of lines the writer formats side by side, with a run that
  // names its material twice: each change is written once, where it falls.
  std::string text;
  // Two rows of 251 points; each face takes two neighbours in the first row and one point in the
  // second.
  const int columns = 251;
  for (int i = 0; i < 2 * columns; ++i)
    text += "v " + std::to_string(i % columns) + " " + std::to_string(i / columns) + " 0\n";
  // The runs end at faces 16383, 16384, 16386, 32766, 32771, 49157, 50157 and 51014, most of them
  // close to multiples of 16384.
  const int runs[] = {16383, 1, 2, 16380, 5, 16386, 1000, 857};
  const char* names[] = {"a", "b", "a", "c", "c", "b", "a", "d"};
  std::vector<std::string> changes;
  int face = 0;
  for (size_t r = 0; r < std::size(runs); ++r) {
    text += std::string("usemtl ") + names[r] + "\n";
    // Expected usemtl lines: a name equal to the one before is left out, so the eight runs give
    // seven changes, with c once.
    if (changes.empty() || changes.back() != names[r]) changes.push_back(names[r]);
    for (int k = 0; k < runs[r]; ++k, ++face) {
      // Stays within 1 to 250, so a + 1 remains in the first row and a + columns in the second.
      const int a = 1 + face % (columns - 1);
      text += "f " + std::to_string(a) + " " + std::to_string(a + 1) + " " + std::to_string(a + columns) + "\n";
    }
  }
  C3DScene scene;
  objio::ReadError error;
  ASSERT_TRUE(Read(text, scene, error)) << objio::Describe(error);
  auto write = [&](unsigned int threads) {
    const unsigned int saved = unsigned(OMPGetMaxThreadCount());
    OMPSetMaxThreadCount(threads);
    std::ostringstream out;
    EXPECT_TRUE(objio::WriteObj(out, scene));
    OMPSetMaxThreadCount(saved);
    return out.str();
  };
  const std::string serial = write(1);
  EXPECT_EQ(write(8), serial);
  std::vector<std::string> written;
  std::istringstream lines(serial);
  int faces = 0;
  for (std::string line; std::getline(lines, line);) {
    // The names are compared in order, and the face count below shows that no line was lost or
    // doubled where pieces meet.
    if (line.rfind("usemtl ", 0) == 0) written.push_back(line.substr(7));
    faces += line.rfind("f ", 0) == 0;
  }
  EXPECT_EQ(written, changes);
  EXPECT_EQ(faces, face);
}

TEST(ObjFormat, WrittenScenesReadBackAndMirroredNodesKeepFacingOut) {
  C3DScene scene;
  objio::ReadError error;
  ASSERT_TRUE(Read(kTwoGroups, scene, error));
  // Mirror the second node through x = 0.
  C4x4TMatrix<float> mirror;
  // Only this entry is set; the coordinates expected at the end need the rest of the new matrix to
  // be the identity.
  mirror[0][0] = -1;
  static_cast<C3DMatrixKey*>(Nodes(scene)[1]->CreateKey(0, kKeyIDMatrix))->SetMatrix(mirror);

  std::ostringstream out;
  ASSERT_TRUE(objio::WriteObj(out, scene));
  C3DScene again;
  std::istringstream in(out.str());
  ASSERT_TRUE(objio::ReadObj(in, L"file", again, error)) << objio::Describe(error) << "\n" << out.str();
  const auto nodes = Nodes(again);
  ASSERT_EQ(nodes.size(), 2u);
  C3DObject* quad = ObjectOf(nodes[0]);
  EXPECT_EQ(Corners(*quad->GetFaceList(), 0), (std::vector<int>{0, 1, 2, 3}));
  CChannel* uv = quad->GetChannels()->GetChannelByIndex(0, CHANNEL_UVW, false);
  ASSERT_NE(uv, nullptr);
  EXPECT_EQ(Corners(*uv->GetFaceList(), 0), (std::vector<int>{0, 1, 2, 0}));
  EXPECT_NE(scene.GetMaterials().FindByName(L"blue"), nullptr);
  // The mirrored triangle over (0,0,1) (1,0,0) (1,1,0) comes out in world
  // coordinates with its corners reversed.
  C3DObject* tri = ObjectOf(nodes[1]);
  std::vector<float> xyz;
  // Follows the face's corners instead of the point list, so the check is on the winding and does
  // not depend on how the points were renumbered.
  for (int k : Corners(*tri->GetFaceList(), 0)) {
    const auto* p = (*tri->GetPointList())[k];
    xyz.insert(xyz.end(), {p->x, p->y, p->z});
  }
  // The mirror turns the corners into (0,0,1), (-1,0,0), (-1,1,0) and flips the side the face
  // looks to; reversing their order turns it back outward.
  EXPECT_EQ(xyz, (std::vector<float>{-1, 1, 0, -1, 0, 0, 0, 0, 1}));
}

}  // namespace
