// Writing scenes as Maya files: the graph that a scene becomes (transforms,
// meshes, UV and colour sets, normals) and the file saved from it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "3dqorl/objects/camera.h"
#include "3dqorl/objects/channel_kinds.h"
#include "3dqorl/objects/group_dummy.h"
#include "3dqorl/scene/primitives.h"
#include "3dqorl/scene/scene.h"
#include "appplugins/maya/maya_writer.h"
#include "qorltools/runtime/fourcc.h"
#include "maya_writer_support.h"

using namespace mayabridge;
using namespace mayawritetest;
namespace fs = std::filesystem;

namespace {

// Covers the writer from its string helpers up to the saved file. The naming test calls pure
// functions on tables; the MayaWrite tests build a C3DScene, pass it to Write and inspect the
// graph through MFnMesh, Attr and Count. The last test goes through SaveSceneAsMayaFile instead,
// which also clears the graph, so it checks the file on disk and what is left in memory. Expected
// numbers rest on the cube's six faces with four corners each, 24 corners in all.
TEST(MayaNaming, NamesFileTypesAndMelLiterals) {
  // The prefix is added when the name starts like a number. Spaces turn into underscores before
  // that test, so " +7" becomes "_+7" and needs no prefix; a tab is not replaced and is skipped by
  // the number test, so "\t-7" does get one. "-x" is no number, and an empty name stays empty.
  const struct {
    const wchar_t* name;
    const char* prefix;
    const char* expected;
  } names[] = {
      {L"3 doors", "Obj", "Obj3_doors"}, {L"-1 x", "Group", "Group-1_x"}, {L"door 3", "Obj", "door_3"},
      {L"2 metal", "Mat", "Mat2_metal"}, {L" +7", "Obj", "_+7"}, {L"\t-7", "Obj", "Obj\t-7"},       {L"-x", "Obj", "-x"},
      {L"", "Obj", ""},
  };
  for (const auto& c : names) EXPECT_EQ(MayaNodeName(c.name, c.prefix), c.expected) << c.expected;

  // Case does not matter, but the extension must be exactly mb and belong to the file name: the
  // folder in "/a.mb/x.ma" does not count. Other extensions, or none, mean ASCII.
  const struct {
    const char* path;
    const char* type;
  } types[] = {{"/a/x.mb", "mayaBinary"},   {"/a/x.MB", "mayaBinary"}, {"/a/x.Mb", "mayaBinary"},
               {"/a.mb/x.ma", "mayaAscii"}, {"/a/x.mbx", "mayaAscii"}, {"/a/x", "mayaAscii"},
               {"x.ma", "mayaAscii"}};
  for (const auto& c : types) EXPECT_STREQ(MayaFileType(c.path), c.type) << c.path;

  // Quotes, backslashes and line breaks are escaped; the semicolon stays, as it has no effect
  // within a quoted literal.
  EXPECT_EQ(MelString("a\"b;c\\d\ne"), "\"a\\\"b;c\\\\d\\ne\"");
}

// Five transforms remain: the group and four cubes. The camera and the object without faces
// produce no node, and their children are still written, but at the top level.
TEST_F(MayaWrite, GroupsAndPolygonNodesBecomeNamedTransformsWithVisibility) {
  C3DScene scene;
  C3DSceneNode* group = AddNode(scene, nullptr, L"-1 x", new C3DGroup);
  group->SetFlag(SCENE_NODE_HIDDEN, true);
  AddNode(scene, group, L"3 doors", Cube(1));
  C3DSceneNode* hidden = AddNode(scene, nullptr, L"door 3", Cube(1));
  // For a polygon node the hidden flag goes to v of the mesh, whereas the hidden group above
  // carries it on its transform.
  hidden->SetFlag(SCENE_NODE_HIDDEN, true);
  C3DSceneNode* camera = AddNode(scene, nullptr, L"cam", new C3DCamera);
  AddNode(scene, camera, L"under camera", Cube(1));
  C3DSceneNode* empty = AddNode(scene, nullptr, L"no faces", EmptyObject());
  AddNode(scene, empty, L"under empty", Cube(1));
  Write(scene);

  MObject groupXf = Node("Group_1_x");  // the platform makes the name legal
  ASSERT_FALSE(groupXf.isNull());
  EXPECT_EQ(Attr(groupXf, "v"), "0");
  // Transform and mesh share one name, so full paths are used to tell them apart.
  EXPECT_EQ(g().fullPathName(Mesh("Obj3_doors")), "|Group_1_x|Obj3_doors|Obj3_doors");
  MObject doorXf = g().findNode("|door_3");
  EXPECT_EQ(Attr(Mesh("door_3"), "v"), "0");
  EXPECT_EQ(Attr(doorXf, "v"), "");  // the transform keeps its default
  EXPECT_EQ(g().fullPathName(Mesh("under_camera")), "|under_camera|under_camera");
  EXPECT_EQ(g().fullPathName(Mesh("under_empty")), "|under_empty|under_empty");
  EXPECT_TRUE(g().findNode("no_faces").isNull());
  EXPECT_TRUE(g().findNode("cam").isNull());
  EXPECT_EQ(Count("transform"), 5u);
  EXPECT_EQ(Count("mesh"), 4u);
}

// Instancing is not carried over: three nodes on one object give three separate meshes.
TEST_F(MayaWrite, SharedObjectIsWrittenOncePerNodeAndOtherKindsNotAtAll) {
  C3DScene scene;
  C3DBaseObject* cube = Cube(1);
  AddNode(scene, nullptr, L"a", cube);
  AddNode(scene, nullptr, L"b", C3DScene::CreateObjectInstance(cube));
  AddNode(scene, nullptr, L"c", C3DScene::CreateObjectInstance(cube));
  Write(scene);
  EXPECT_EQ(Count("mesh"), 3u);

  C3DScene others;
  AddNode(others, nullptr, L"cam", new C3DCamera);
  // The zero count below also shows that the three transforms of the first write are gone.
  Write(others);
  EXPECT_EQ(Count("transform"), 0u);
}

// Either flag removes a face. Points, UVs, colours and normals must all skip the same faces, or
// the per-corner arrays would no longer line up.
TEST_F(MayaWrite, FlaggedFacesAreLeftOutOfEveryArray) {
  C3DScene scene;
  C3DObject* cube = Cube(0);
  AddColorChannel(cube, "colorSet1", {{255, 0, 0, 255, 0}});
  cube->GetFaceList()->SetFaceFlag(2, FACE_INVALID, true);
  cube->GetFaceList()->SetFaceFlag(4, FACE_UNDEFINED, true);
  AddNode(scene, nullptr, L"box", cube);
  Write(scene);

  MFnMesh mesh(Mesh("box"));
  ASSERT_FALSE(mesh.object().isNull()) << Errors();
  MIntArray counts, connects;
  ASSERT_TRUE(mesh.getVertices(counts, connects));
  EXPECT_EQ(counts, (MIntArray{4, 4, 4, 4}));
  EXPECT_EQ(connects.size(), 16u);
  int n = 0;
  const int* face3 = cube->GetFaceList()->GetIndexes(3, n);
  // Faces 0, 1, 3 and 5 remain, so face 3 is now polygon 2 and its corners sit at positions 8 to
  // 11.
  EXPECT_EQ(MIntArray(connects.begin() + 8, connects.begin() + 12), MIntArray(face3, face3 + 4));
  MIntArray uvCounts, uvIds;
  ASSERT_TRUE(mesh.getAssignedUVs(uvCounts, uvIds, nullptr));
  EXPECT_EQ(uvCounts, (MIntArray{4, 4, 4, 4}));
  MIntArray colorIds;
  mesh.getColorIds(colorIds);
  EXPECT_EQ(colorIds.size(), 16u);
  MIntArray faces, vertices;
  MVectorArray normals;
  mesh.getFaceVertexNormals(faces, vertices, normals);
  EXPECT_EQ(faces.size(), 16u);
  // The normals use the new polygon numbers 0 to 3, not the original ones up to 5.
  EXPECT_EQ(*std::max_element(faces.begin(), faces.end()), 3);
  EXPECT_EQ(Errors(), "");
}

TEST_F(MayaWrite, UVSetsTakeTheirChannelNamesAndFlipV) {
  C3DScene scene;
  C3DObject* cube = Cube(0);
  SetChannelName(cube->GetChannels()->GetChannelByIndex(0, CHANNEL_UVW, true), "map1");
  CChannel* second = AddUVChannel(cube, "detail", 0.25f, 0.75f);
  // This flags the face in the UV channel and not in the geometry. The polygon therefore stays and
  // gets a UV count of 0 in this set, as the counts below show.
  second->GetFaceList()->SetFaceFlag(1, FACE_UNDEFINED, true);
  AddNode(scene, nullptr, L"box", cube);
  Write(scene);

  MFnMesh mesh(Mesh("box"));
  MStringArray sets;
  mesh.getUVSetNames(sets);
  EXPECT_EQ(sets, (MStringArray{"map1", "detail"}));
  EXPECT_EQ(mesh.currentUVSetName().str(), "map1");
  MFloatArray u, v;
  MString detail("detail");
  mesh.getUVs(u, v, &detail);
  ASSERT_EQ(u.size(), 1u);
  EXPECT_FLOAT_EQ(u[0], 0.25f);
  // V is negated, not mirrored: 0.75 gives -0.75, where 1 - v would give 0.25.
  EXPECT_FLOAT_EQ(v[0], -0.75f);
  MIntArray counts, ids;
  mesh.getAssignedUVs(counts, ids, &detail);
  EXPECT_EQ(counts, (MIntArray{4, 0, 4, 4, 4, 4}));
  // Without a set name the current set is read, here map1 with the cube's own four UV points.
  mesh.getUVs(u, v);
  EXPECT_EQ(u.size(), 4u);
}

// Unusable colours are removed from the value list, so the ids of the later ones move down;
// corners that pointed at a removed colour get -1.
TEST_F(MayaWrite, ColourIdsSkipInvalidValuesAndTheDisplayCommandRuns) {
  C3DScene scene;
  C3DObject* cube = Cube(0);
  // Values 0 and 2 are usable, 1 (middle) and 3 (last) are not.
  CChannel* colours = AddColorChannel(
      cube, "colorSet1", {{255, 0, 0, 255, 0}, {0, 255, 0, 255, 4}, {0, 0, 255, 51, 0}, {9, 9, 9, 9, 4}});
  int n = 0;
  int* c = colours->GetFaceList()->GetIndexes(0, n);
  // Value 2 becomes colour 1 once value 1 is dropped, so corners 0, 1, 2, 3 come out as 0, -1, 1,
  // -1.
  c[0] = 0, c[1] = 1, c[2] = 2, c[3] = 3;
  colours->GetFaceList()->SetFaceFlag(5, FACE_UNDEFINED, true);
  AddNode(scene, nullptr, L"box", cube);
  Write(scene);

  MFnMesh mesh(Mesh("box"));
  MColorArray values;
  mesh.getColors(values);
  ASSERT_EQ(values.size(), 2u);
  EXPECT_EQ(values[1], MColor(0, 0, 1, 0.2f));
  MIntArray ids;
  mesh.getColorIds(ids);
  // The face flagged in the colour channel keeps its four places, filled with -1 at 20 to 23, so
  // the total stays 24.
  ASSERT_EQ(ids.size(), 24u);
  EXPECT_EQ(MIntArray(ids.begin(), ids.begin() + 4), (MIntArray{0, -1, 1, -1}));
  EXPECT_EQ(MIntArray(ids.begin() + 20, ids.end()), (MIntArray{-1, -1, -1, -1}));
  EXPECT_EQ(ids[4], 0);  // the other faces use value 0
  // The mesh gets its name once it is made, after this command.
  EXPECT_EQ(Commands("polyOptions"),
            (std::vector<std::string>{"polyOptions -cm \"diffuse\" -mb \"multiply\" -cs on |box|polySurfaceShape1"}));
  // Looks at the mesh itself, which proves that the command took effect and was not just recorded.
  EXPECT_EQ(Attr(mesh.object(), "dcol"), "yes");
  EXPECT_EQ(Attr(mesh.object(), "dcc"), "diffuse");
  EXPECT_EQ(Attr(mesh.object(), "ccm"), "multiply");
}

// The set list must hold just the two channel names; a default set beside them would fail the
// comparison.
TEST_F(MayaWrite, NamedColourChannelsGetTheirOwnSetsAndNothingElse) {
  C3DScene scene;
  C3DObject* cube = Cube(0);
  AddColorChannel(cube, "paint", {{255, 0, 0, 255, 0}});
  AddColorChannel(cube, "dirt", {{0, 255, 0, 255, 0}});
  AddNode(scene, nullptr, L"box", cube);
  Write(scene);

  MFnMesh mesh(Mesh("box"));
  MStringArray sets;
  mesh.getColorSetNames(sets);
  EXPECT_EQ(sets, (MStringArray{"paint", "dirt"}));
  EXPECT_EQ(Commands("polyOptions").size(), 1u);  // once, after both sets
  for (const char* name : {"paint", "dirt"}) {
    MString set(name);
    MColorArray values;
    MIntArray ids;
    mesh.getColors(values, &set);
    mesh.getColorIds(ids, &set);
    EXPECT_EQ(values.size(), 1u) << name;
    // Ids count from 0 in each set, so the second channel does not continue the numbering of the
    // first.
    EXPECT_EQ(ids, MIntArray(24, 0)) << name;
  }

  // A channel without set name fills the set that Maya makes first.
  C3DScene plain;
  C3DObject* other = Cube(0);
  AddColorChannel(other, "", {{255, 0, 0, 255, 0}});
  AddNode(plain, nullptr, L"plain", other);
  Write(plain);
  MFnMesh plainMesh(Mesh("plain"));
  plainMesh.getColorSetNames(sets);
  EXPECT_EQ(sets, (MStringArray{"colorSet1"}));
  MIntArray ids;
  plainMesh.getColorIds(ids);
  EXPECT_EQ(ids, MIntArray(24, 0));
}

// The writer needs normals for the mesh but must not leave generated ones in the caller's object.
TEST_F(MayaWrite, NormalsAreGeneratedWhenMissingAndTheObjectIsLeftAsItCame) {
  C3DScene scene;
  C3DObject* cube = Cube(0);
  AddNode(scene, nullptr, L"box", cube);
  // Explicit normals are part of the mask, so a leftover generated channel would change the count
  // taken before the write.
  const unsigned kept = CHANNEL_UVW | CHANNEL_VC | CHANNEL_EXPLICIT_NORMAL;
  const int channels = cube->GetChannels()->GetChannelsNumber(kept, false);
  Write(scene);
  EXPECT_EQ(cube->GetChannels()->GetChannelsNumber(kept, false), channels);
  EXPECT_EQ(cube->GetChannels()->GetSpecNormalChannel(), nullptr);
  MIntArray faces, vertices;
  MVectorArray normals;
  MFnMesh(Mesh("box")).getFaceVertexNormals(faces, vertices, normals);
  ASSERT_EQ(normals.size(), 24u);
  for (const MVector& v : normals) EXPECT_NEAR(v.x * v.x + v.y * v.y + v.z * v.z, 1.0, 1e-5);

  // Given normals are written as they stand; an unusable one as zero.
  C3DObject* given = Cube(0);
  CSpecNormalChannel* explicitNormals = AddNormals(given, {{0, 0, 1, 0}, {1, 0, 0, 4}});
  int n = 0;
  // Corner 3 of face 0 is pointed at value 1, the one marked unusable; the corners beside it keep
  // the good value 0.
  explicitNormals->GetFaceList()->GetIndexes(0, n)[3] = 1;
  C3DScene second;
  AddNode(second, nullptr, L"given", given);
  Write(second);
  MFnMesh(Mesh("given")).getFaceVertexNormals(faces, vertices, normals);
  ASSERT_EQ(normals.size(), 24u);
  const int* corners = given->GetFaceList()->GetIndexes(0, n);
  // Searches by face and vertex, so the checks don't depend on the order of the arrays. A miss
  // returns 9, 9, 9, which fails each comparison below.
  auto normalAt = [&](int face, int vertex) {
    for (std::size_t i = 0; i < faces.size(); ++i)
      if (faces[i] == face && vertices[i] == vertex) return normals[i];
    return MVector{9, 9, 9};
  };
  EXPECT_EQ(normalAt(0, corners[0]).z, 1.0);
  // The unusable value was (1, 0, 0), so an x of 0 shows that it was replaced and not copied.
  EXPECT_EQ(normalAt(0, corners[3]).x, 0.0);
  EXPECT_EQ(normalAt(0, corners[3]).z, 0.0);
  // The same pointer is expected: given normals are used in place and the channel is not rebuilt.
  EXPECT_EQ(given->GetChannels()->GetSpecNormalChannel(), explicitNormals);
}

TEST_F(MayaWrite, SavedFileFollowsTheExtensionAndMayaSceneIsEmptiedAfterwards) {
  C3DScene scene;
  AddNode(scene, nullptr, L"3 doors", Cube(0));
  // The folder's name ends in .mb to show that the file type comes from the file name and not from
  // a folder on the way.
  fs::create_directories(dir_ / "in.mb");

  const std::string ascii = (dir_ / "in.mb" / "out.ma").string();
  // The backslashed path must end up at the same place, since the result is read back from the
  // slashed one.
  std::string backslashed = ascii;
  for (char& c : backslashed)
    if (c == '/') c = '\\';
  ASSERT_TRUE(SaveSceneAsMayaFile(CXTString<wchar_t>(fs::path(backslashed).wstring().c_str()), &scene))
      << Errors();
  EXPECT_EQ(g().nodeCount(), 0u);
  std::ifstream in(ascii);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_TRUE(text.starts_with("//Maya ASCII"));
  EXPECT_NE(text.find("createNode mesh -n \"Obj3_doors\" -p \"Obj3_doors\";"), std::string::npos);
  ASSERT_TRUE(MFileIO::open(ascii.c_str())) << Errors();
  EXPECT_EQ(MFnMesh(g().findNode("|Obj3_doors|Obj3_doors")).numPolygons(), 6);
  // Drops the reopened cube, so that its nodes don't enter the zero counts below.
  MFileIO::newFile(true);

  // Both spellings select the binary type, which is refused with a message. A failed save must
  // leave no file behind and empty the graph just as a successful one does.
  for (const char* name : {"out.mb", "out.MB"}) {
    MStatus st = SaveSceneAsMayaFile(CXTString<wchar_t>((dir_ / name).wstring().c_str()), &scene);
    EXPECT_FALSE(st) << name;
    EXPECT_NE(Errors().find("binary Maya file"), std::string::npos) << name;
    EXPECT_FALSE(fs::exists(dir_ / name));
    EXPECT_EQ(g().nodeCount(), 0u);
  }
  // A null scene is reported as a failed status and leaves the graph empty too.
  EXPECT_FALSE(SaveSceneAsMayaFile(CXTString<wchar_t>(L"x.ma"), nullptr));
  EXPECT_EQ(g().nodeCount(), 0u);
}

}  // namespace
