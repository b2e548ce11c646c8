/*
 * Reads Maya ASCII files with ReadMayaFileAsScene and checks what the scene holds: nodes and their
 * parents, points, faces, UV, colour and normal channels, materials, and the errors raised on the
 * way. The input is either a fixture file or text that a test writes into its own folder. Maya's
 * scene and its error list are shared by the whole process, so the fixture empties both before
 * each test, and several tests check that a read leaves no Maya nodes behind. The last test needs
 * no scene: it parses built MEL commands back to see that names survive unchanged.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "3dqorl/geometry/channel_lists.h"
#include "3dqorl/geometry/face_list_3d.h"
#include "3dqorl/geometry/point_list_3d.h"
#include "3dqorl/geometry/vector_list.h"
#include "3dqorl/objects/channel_kinds.h"
#include "3dqorl/objects/dependent_channels.h"
#include "3dqorl/objects/geom_object.h"
#include "3dqorl/scene/material.h"
#include "3dqorl/scene/material_map.h"
#include "3dqorl/scene/scene.h"
#include "3dqorl/scene/scene_node.h"
#include "appplugins/maya/maya_converter.h"
#include "platform/mayaapi/maya_api.h"
#include "qorltools/runtime/element_array.h"
#include "qorltools/runtime/fourcc.h"

namespace fs = std::filesystem;

namespace {

// The source folder is fixed when the tests are compiled, so they find their files from whatever
// folder they are started in.
const fs::path kFixtures = fs::path(TESSARIN_SOURCE_DIR) / "tests/appplugins/maya/fixtures";

// Scenes are released through DeleteMe, so unique_ptr cannot use its default delete.
struct SceneDeleter {
  void operator()(C3DScene* s) const {
    if (s) DeleteMe(s);
  }
};
using ScenePtr = std::unique_ptr<C3DScene, SceneDeleter>;

// The caller owns the scene that is read; the pointer is empty when the file gives none.
ScenePtr Read(const fs::path& file) {
  CXTString<wchar_t> path(file.string().c_str());
  return ScenePtr(ReadMayaFileAsScene(path));
}

std::wstring Name(const C3DSceneNode* node) { return static_cast<const wchar_t*>(node->GetName()); }

// The key's type takes an array of exactly five characters, so a literal that is not four
// characters and the terminator does not compile.
std::wstring Text(const CCustomData& bag, const char (&key)[5]) {
  CXTString<wchar_t> text;
  bag.GetString(qorl::FourCC(key), text);
  return static_cast<const wchar_t*>(text);
}

// The nodes of a scene, parents before children.
std::vector<C3DSceneNode*> Nodes(C3DScene& scene) {
  std::vector<C3DSceneNode*> out;
  C3DNodePos pos = scene.GetFirstNode(~0u, 0, nullptr, nullptr);
  while (C3DSceneNode* node = scene.GetNextNode(pos)) out.push_back(node);
  return out;
}

// Returns the first node of that name in parent-first order, or null; tests use the null to show
// that something gave no node.
C3DSceneNode* Find(C3DScene& scene, const std::wstring& name) {
  for (C3DSceneNode* n : Nodes(scene))
    if (Name(n) == name) return n;
  return nullptr;
}

// The cast is not checked: the node has to be one that carries a mesh object, not a group.
C3DObject* Object(C3DSceneNode* node) { return static_cast<C3DObject*>(node->GetGeomObject(0)); }

// Copies the corner indices of one face. A face without corners gives an empty vector, which is
// how the tests recognise faces that a channel leaves undefined.
std::vector<int> Corners(const CFaceList& faces, unsigned int face) {
  int n = 0;
  int* c = faces.GetIndexes(face, n);
  return std::vector<int>(c, c + n);
}

// Asks for index 0, 1, 2 and so on until null comes back, so the result keeps the order in which
// the object holds its channels of this type.
std::vector<CChannel*> Channels(C3DObject* object, unsigned int type) {
  std::vector<CChannel*> out;
  for (unsigned int i = 0; CChannel* c = object->GetChannelByIndex(i, type, false); ++i) out.push_back(c);
  return out;
}

class MayaRead : public ::testing::Test {
 protected:
  void SetUp() override {
    MFileIO::newFile(true);
    // Taking the errors also removes them, so a test that counts errors starts from none.
    MGlobal::takeErrors();
    dir_ = fs::temp_directory_path() / ("mayaread_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  // Truncates, so a test can write one name again and again with different text. Binary mode keeps
  // the text as given.
  fs::path Write(const std::string& name, const std::string& text) {
    std::ofstream(dir_ / name, std::ios::binary | std::ios::trunc) << text;
    return dir_ / name;
  }
  fs::path dir_;
};

TEST_F(MayaRead, CubeBecomesOneNodeInWorldSpace) {
  ScenePtr scene = Read(kFixtures / "cube.ma");
  ASSERT_TRUE(scene);
  // The camera and the cube's transform give nothing of their own.
  std::vector<C3DSceneNode*> nodes = Nodes(*scene);
  ASSERT_EQ(nodes.size(), 1u);
  C3DSceneNode* cube = nodes[0];
  EXPECT_EQ(Name(cube), L"pCubeShape1");
  EXPECT_EQ(scene->GetParent(cube), scene->GetRoot());
  // The node is named after the shape alone; the full path in Maya is kept in its custom data
  // under MYDP.
  EXPECT_EQ(Text(cube->GetCustomData(), "MYDP"), L"|pCube1|pCubeShape1");

  C3DObject* object = Object(cube);
  ASSERT_NE(object, nullptr);
  ASSERT_EQ(object->GetPointNbr(), 8u);
  // Vertex 0 is (-0.5, -0.5, 0.5) moved by (1, 2, 3), then (x, y, z) becomes (x, -z, y).
  const C3DTPoint<float>& p0 = *(*object->GetPointList())[0];
  // After the move the vertex is (0.5, 1.5, 3.5); turning the axes gives (0.5, -3.5, 1.5).
  EXPECT_FLOAT_EQ(p0.x, 0.5f);
  EXPECT_FLOAT_EQ(p0.y, -3.5f);
  EXPECT_FLOAT_EQ(p0.z, 1.5f);
  ASSERT_EQ(object->GetFaceNbr(), 6u);
  EXPECT_EQ(Corners(*object->GetFaceList(), 0), (std::vector<int>{0, 1, 3, 2}));
  EXPECT_EQ(Corners(*object->GetFaceList(), 4), (std::vector<int>{1, 7, 5, 3}));

  std::vector<CChannel*> uvs = Channels(object, CHANNEL_UVW);
  ASSERT_EQ(uvs.size(), 1u);
  EXPECT_EQ(Text(uvs[0]->GetCustomData(), "MYCN"), L"map1");
  // 14 UVs against 8 points: the channel has its own values, and its face list indexes those, not
  // the mesh points. The 12 and 13 below would be out of range for the points.
  ASSERT_EQ(uvs[0]->GetPointList()->GetSize(), 14);
  const auto* uv3 = static_cast<const CUVWPoint*>((*uvs[0]->GetPointList())[3]);
  EXPECT_FLOAT_EQ(uv3->u, 0.625f);
  // V changes sign on reading, so this is 0.25 in the file.
  EXPECT_FLOAT_EQ(uv3->v, -0.25f);
  EXPECT_EQ(Corners(*uvs[0]->GetFaceList(), 5), (std::vector<int>{12, 0, 2, 13}));

  // Face 1 is the top face: its normal (0, 1, 0) turns into (0, 0, 1).
  std::vector<CChannel*> normals = Channels(object, CHANNEL_EXPLICIT_NORMAL);
  ASSERT_EQ(normals.size(), 1u);
  std::vector<int> top = Corners(*normals[0]->GetFaceList(), 1);
  ASSERT_EQ(top.size(), 4u);
  // The face's corners index the list of normals, so top[0] picks a normal and not a vertex. A
  // normal is turned like a point, but the cube's move by (1, 2, 3) does not touch it.
  const C3DTVector<float>& n = *(*static_cast<C3DVectorList*>(normals[0]->GetPointList()))[top[0]];
  EXPECT_NEAR(n.x, 0.0f, 1e-6);
  EXPECT_NEAR(n.y, 0.0f, 1e-6);
  EXPECT_NEAR(n.z, 1.0f, 1e-6);

  // The Blinn shading group: one material on every face, with its texture
  // tied to the UV set the texture is linked to.
  C3DMaterial* material = nullptr;
  // Faces store a material id, which the scene turns into the material. Every face has to resolve,
  // and to the same object as the face before it.
  for (unsigned int f = 0; f < object->GetFaceNbr(); ++f) {
    C3DMaterial* m = scene->GetMaterialByID(object->GetFaceList()->GetFaceMaterial(f));
    ASSERT_NE(m, nullptr);
    if (material) {
      EXPECT_EQ(m, material);
    }
    material = m;
  }
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(material->GetName())), L"blinn1SG");
  EXPECT_NEAR(material->GetSpecularFactor(0), 0.706f, 1e-5);
  EXPECT_EQ(material->GetSpecularColor(0), CRGBColor(0.25f, 0.5f, 1.0f, 1.0f, 255.0f));
  CMaterialMap* map = material->GetMaterialMap(CMaterialMap::MAP_DIFFUSE);
  ASSERT_NE(map, nullptr);
  CXTString<wchar_t> file;
  map->GetFileName(file);
  // Map names are kept in their stored form.
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(file)), L"textures\\wood grain.png");
  // The map names its UV set by channel id, so the id must be the one of the channel built from
  // map1.
  EXPECT_EQ(map->GetChannelID(true), uvs[0]->GetChannelID());

  // Nothing of the file stays in Maya's scene.
  EXPECT_EQ(MDependencyGraph::current().nodeCount(), 0u);
}

// Both scenes stay alive while they are compared. Had the first read left nodes in Maya's scene,
// the second could pick up extra or renamed ones, and the counts or names would differ.
TEST_F(MayaRead, ReadingTwiceGivesTheSameScene) {
  ScenePtr first = Read(kFixtures / "three_groups.ma");
  ScenePtr second = Read(kFixtures / "three_groups.ma");
  ASSERT_TRUE(first && second);
  std::vector<C3DSceneNode*> a = Nodes(*first), b = Nodes(*second);
  // The loop indexes both vectors with one counter, so the sizes must agree before it starts.
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(Name(a[i]), Name(b[i]));
    C3DObject* oa = Object(a[i]);
    C3DObject* ob = Object(b[i]);
    ASSERT_EQ(oa->GetPointNbr(), ob->GetPointNbr());
    for (int p = 0; p < int(oa->GetPointNbr()); ++p) {
      // Compared exactly, without a tolerance: the same file goes through the same arithmetic
      // twice.
      EXPECT_EQ((*oa->GetPointList())[p]->x, (*ob->GetPointList())[p]->x);
      EXPECT_EQ((*oa->GetPointList())[p]->z, (*ob->GetPointList())[p]->z);
    }
    for (unsigned int f = 0; f < oa->GetFaceNbr(); ++f)
      EXPECT_EQ(Corners(*oa->GetFaceList(), f), Corners(*ob->GetFaceList(), f));
  }
  EXPECT_EQ(first->GetMaterials().GetCount(), second->GetMaterials().GetCount());
}

TEST_F(MayaRead, UVSetsAndColourSets) {
  ScenePtr scene = Read(kFixtures / "two_uv_sets.ma");
  ASSERT_TRUE(scene);
  C3DSceneNode* node = Find(*scene, L"pPlaneShape1");
  ASSERT_NE(node, nullptr);
  C3DObject* object = Object(node);
  ASSERT_EQ(object->GetFaceNbr(), 2u);
  EXPECT_EQ(Corners(*object->GetFaceList(), 1), (std::vector<int>{1, 4, 2}));

  // Two UV sets give two channels in the file's set order; V is negated.
  std::vector<CChannel*> uvs = Channels(object, CHANNEL_UVW);
  ASSERT_EQ(uvs.size(), 2u);
  EXPECT_EQ(Text(uvs[0]->GetCustomData(), "MYCN"), L"map1");
  EXPECT_EQ(Text(uvs[1]->GetCustomData(), "MYCN"), L"lightmap");
  const auto* uv = static_cast<const CUVWPoint*>((*uvs[0]->GetPointList())[4]);
  EXPECT_FLOAT_EQ(uv->u, 0.25f);
  EXPECT_FLOAT_EQ(uv->v, -0.75f);
  EXPECT_FLOAT_EQ(uv->w, 0.0f);
  EXPECT_EQ(Corners(*uvs[0]->GetFaceList(), 1), (std::vector<int>{1, 4, 2}));
  // The triangle has no UVs in the second set.
  EXPECT_TRUE(Corners(*uvs[1]->GetFaceList(), 1).empty());
  EXPECT_TRUE(uvs[1]->GetFaceList()->IsFaceFlagSet(1, FACE_UNDEFINED));
  // The undefined triangle still has its entry, so face numbers in a channel stay the same as in
  // the mesh.
  EXPECT_EQ(uvs[1]->GetFaceList()->GetSize(), 2u);

  std::vector<CChannel*> colours = Channels(object, CHANNEL_VC);
  ASSERT_EQ(colours.size(), 2u);
  EXPECT_EQ(Text(colours[0]->GetCustomData(), "MYCN"), L"colorSet1");
  EXPECT_EQ(Text(colours[1]->GetCustomData(), "MYCN"), L"alphaSet");
  // RGB: opaque colours, and one white value flagged 4 for the corner without colour.
  CPointList& rgb = *colours[0]->GetPointList();
  // Three colours come from the file and the fourth is the unset value added on reading. Face 0
  // below uses 0, 1, 2 and 3, so its last corner is the one without a colour.
  ASSERT_EQ(rgb.GetSize(), 4);
  EXPECT_EQ(static_cast<CVCPoint*>(rgb[0])->color, CRGBColor(uint8_t(255), uint8_t(0), uint8_t(0), uint8_t(255)));
  EXPECT_EQ(static_cast<CVCPoint*>(rgb[2])->color, CRGBColor(uint8_t(0), uint8_t(0), uint8_t(255), uint8_t(255)));
  EXPECT_EQ(static_cast<CVCPoint*>(rgb[3])->color, CRGBColor(uint8_t(255), uint8_t(255), uint8_t(255), uint8_t(255)));
  EXPECT_EQ(rgb[3]->flags, 4u);
  EXPECT_EQ(Corners(*colours[0]->GetFaceList(), 0), (std::vector<int>{0, 1, 2, 3}));
  // The triangle has no colour in this set at all: empty, and flagged.
  EXPECT_TRUE(Corners(*colours[0]->GetFaceList(), 1).empty());
  EXPECT_TRUE(colours[0]->GetFaceList()->IsFaceFlagSet(1, FACE_UNDEFINED));

  // Alpha only: white with the set's alpha; only an emptied face lacked
  // colours, so no unset value is kept.
  CPointList& alpha = *colours[1]->GetPointList();
  ASSERT_EQ(alpha.GetSize(), 3);
  EXPECT_EQ(static_cast<CVCPoint*>(alpha[0])->color, CRGBColor(1.0f, 1.0f, 1.0f, 0.5f, 255.0f));
  EXPECT_TRUE(Corners(*colours[1]->GetFaceList(), 0).empty());
  EXPECT_EQ(Corners(*colours[1]->GetFaceList(), 1), (std::vector<int>{0, 1, 2}));
  float factor = 0;
  // The object's global colour channel is the second set here, not simply the first channel in the
  // list.
  EXPECT_EQ(object->GetGlobalVCChannel(factor), colours[1]->GetChannelID());
  EXPECT_EQ(factor, 1.0f);

  // The Phong shader: black colour becomes opaque white, cosine power 20
  // gives 0.2, the transparency's mean, and the texture linked to the
  // second UV set.
  C3DMaterial* material = scene->GetMaterialByID(object->GetFaceList()->GetFaceMaterial(0));
  ASSERT_NE(material, nullptr);
  EXPECT_EQ(material->GetDiffuseColor(0, false), CRGBColor(uint8_t(255), uint8_t(255), uint8_t(255), uint8_t(255)));
  EXPECT_NEAR(material->GetSpecularFactor(0), 0.2f, 1e-6);
  EXPECT_NEAR(material->GetTransparencyFactor(0), 0.6f, 1e-6);
  CMaterialMap* map = material->GetMaterialMap(CMaterialMap::MAP_DIFFUSE);
  ASSERT_NE(map, nullptr);
  // The texture follows its link to the lightmap set and not the first UV channel. In the cube
  // there is only one channel, so this file is the one that tells the two apart.
  EXPECT_EQ(map->GetChannelID(true), uvs[1]->GetChannelID());
}

// Per-polygon UV counts, colour ids of -1 and face-vertex normals of part of
// the corners.
TEST_F(MayaRead, TypedArrayMeshes) {
  ScenePtr scene = Read(kFixtures / "typed_arrays.ma");
  ASSERT_TRUE(scene);
  C3DObject* object = Object(Find(*scene, L"ObjShape1"));
  ASSERT_EQ(object->GetPointNbr(), 5u);
  ASSERT_EQ(object->GetFaceNbr(), 2u);
  EXPECT_EQ(Corners(*object->GetFaceList(), 1), (std::vector<int>{1, 4, 2}));
  const C3DTPoint<float>& p4 = *(*object->GetPointList())[4];
  EXPECT_FLOAT_EQ(p4.x, 2.0f);
  EXPECT_FLOAT_EQ(p4.z, 0.5f);

  std::vector<CChannel*> uvs = Channels(object, CHANNEL_UVW);
  ASSERT_EQ(uvs.size(), 1u);
  EXPECT_EQ(Corners(*uvs[0]->GetFaceList(), 0), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_TRUE(uvs[0]->GetFaceList()->IsFaceFlagSet(1, FACE_UNDEFINED));

  std::vector<CChannel*> colours = Channels(object, CHANNEL_VC);
  ASSERT_EQ(colours.size(), 1u);
  EXPECT_EQ(Corners(*colours[0]->GetFaceList(), 0), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_TRUE(Corners(*colours[0]->GetFaceList(), 1).empty());
  // The triangle's missing colours add no unset value: its face is emptied as a whole, and the
  // list keeps only the four colours that the quad uses.
  EXPECT_EQ(colours[0]->GetPointList()->GetSize(), 4);
  EXPECT_EQ(static_cast<CVCPoint*>((*colours[0]->GetPointList())[3])->color,
            CRGBColor(0.0f, 0.0f, 1.0f, 0.5f, 255.0f));

  // The triangle's corner at vertex 4 has its own normal (0, 0, 2), unit
  // length after reading and (0, -1, 0) in the scene's axes.
  std::vector<CChannel*> normals = Channels(object, CHANNEL_EXPLICIT_NORMAL);
  ASSERT_EQ(normals.size(), 1u);
  std::vector<int> triangle = Corners(*normals[0]->GetFaceList(), 1);
  ASSERT_EQ(triangle.size(), 3u);
  // Face 1 has the vertices 1, 4, 2, so its corner at vertex 4 is number 1 in the face. (0, 0, 2)
  // becomes (0, 0, 1) at unit length, and (x, -z, y) of that is (0, -1, 0).
  const C3DTVector<float>& n = *(*static_cast<C3DVectorList*>(normals[0]->GetPointList()))[triangle[1]];
  EXPECT_NEAR(n.x, 0.0f, 1e-6);
  EXPECT_NEAR(n.y, -1.0f, 1e-6);
  EXPECT_NEAR(n.z, 0.0f, 1e-6);
}

TEST_F(MayaRead, HierarchyGroupsAndVisibility) {
  ScenePtr scene = Read(kFixtures / "hierarchy.ma");
  ASSERT_TRUE(scene);
  std::vector<std::wstring> names;
  for (C3DSceneNode* n : Nodes(*scene)) names.push_back(Name(n));
  // Hidden subtrees, the intermediate shape, the transform chain and the
  // NURBS surface give no nodes; the NURBS surface's polygon mesh does.
  for (const wchar_t* gone : {L"boxEShape", L"boxFShape", L"hidden", L"boxGShape", L"shapeHiddenShape",
                              L"historyShape", L"chain", L"nurbsSphereShape1", L"lightShape1"})
    EXPECT_EQ(Find(*scene, gone), nullptr) << std::string(gone, gone + wcslen(gone));
  C3DSceneNode* group1 = Find(*scene, L"group1");
  C3DSceneNode* group2 = Find(*scene, L"group2");
  ASSERT_TRUE(group1 && group2);
  EXPECT_EQ(scene->GetParent(group1), scene->GetRoot());
  EXPECT_EQ(Text(group1->GetCustomData(), "MYDP"), L"|group1");
  // The kind is a set of bits, so it is masked before the comparison; other bits may be set beside
  // the group's.
  EXPECT_EQ(group1->GetBaseObject(0)->GetKindOf() & OBJECT_KIND_GROUP, unsigned(OBJECT_KIND_GROUP));
  // A group node nests under the nearest group node above it.
  EXPECT_EQ(scene->GetParent(group2), group1);
  EXPECT_EQ(Text(group2->GetCustomData(), "MYDP"), L"|group1|group2");
  // A mesh whose transform holds only it finds that transform unmapped and
  // goes to the root.
  for (const wchar_t* box : {L"boxAShape", L"boxBShape", L"boxCShape", L"boxDShape", L"boxHShape", L"boxIShape"}) {
    C3DSceneNode* n = Find(*scene, box);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(scene->GetParent(n), scene->GetRoot());
  }
  // boxC lies under group2 in Maya although its node hangs from the root; MYDP is where the
  // original place can still be read.
  EXPECT_EQ(Text(Find(*scene, L"boxCShape")->GetCustomData(), "MYDP"), L"|group1|group2|boxC|boxCShape");
  // A transform with one transform child is passed over: the grouping
  // transform below it goes to the root.
  C3DSceneNode* link = Find(*scene, L"link");
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(scene->GetParent(link), scene->GetRoot());
  EXPECT_EQ(Text(link->GetCustomData(), "MYDP"), L"|chain|link");
  EXPECT_NE(Find(*scene, L"nurbsSphereShape1PolyShape"), nullptr);
  // The polygon mesh made from the NURBS surface has to leave Maya's scene as well, not only what
  // the file brought in.
  EXPECT_EQ(MDependencyGraph::current().nodeCount(), 0u);
}

TEST_F(MayaRead, ShadingGroupsGiveMaterialsPerFace) {
  ScenePtr scene = Read(kFixtures / "three_groups.ma");
  ASSERT_TRUE(scene);
  C3DObject* object = Object(Find(*scene, L"stripShape"));
  ASSERT_EQ(object->GetFaceNbr(), 3u);
  // One row per face: the strip has three faces, each in a shading group of its own, and the
  // material takes the group's name, not the shader's.
  struct Case {
    unsigned int face;
    const wchar_t* material;
    float specular;
    CRGBColor diffuse;
  } cases[] = {
      {0, L"matteSG", 0.0f, CRGBColor(0.2f, 0.4f, 0.6f, 1.0f, 255.0f)},
      {1, L"shinySG", 0.2f, CRGBColor(0.5f, 0.5f, 0.5f, 1.0f, 255.0f)},
      {2, L"softSG", 0.706f, CRGBColor(0.5f, 0.5f, 0.5f, 1.0f, 255.0f)},
  };
  for (const Case& c : cases) {
    C3DMaterial* m = scene->GetMaterialByID(object->GetFaceList()->GetFaceMaterial(c.face));
    ASSERT_NE(m, nullptr) << c.face;
    EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(m->GetName())), c.material);
    EXPECT_NEAR(m->GetSpecularFactor(0), c.specular, 1e-5) << c.face;
    EXPECT_EQ(m->GetDiffuseColor(0, false), c.diffuse) << c.face;
    EXPECT_EQ(m->GetMaterialMap(CMaterialMap::MAP_DIFFUSE), nullptr);
  }
  EXPECT_EQ(scene->GetMaterialByID(object->GetFaceList()->GetFaceMaterial(0))->GetAmbientColor(0, false),
            CRGBColor(0.1f, 0.1f, 0.1f, 1.0f, 255.0f));
  // A plain file raises no errors at all, so shading groups that do have a shader are not
  // reported.
  EXPECT_TRUE(MGlobal::takeErrors().empty());
}

// The points and the face count of one triangle, without the corner list: each test adds its own
// .fcon after it. The setAttr lines name no node and apply to the one created last, so this text
// must directly follow the mesh's createNode.
const char kTriangle[] =
    "\tsetAttr \".vt\" -type \"pointArray\" 3 0 0 0 1 1 0 0 1 0 1 0 1;\n"
    "\tsetAttr \".fcnt\" -type \"Int32Array\" 1 3;\n";

TEST_F(MayaRead, FilesWithNothingToReadGiveNoScene) {
  const std::string header = "//Maya ASCII 2019 scene\nrequires maya \"2019\";\n";
  // The first file holds a camera and a locator, neither of which gives a node. The second has a
  // mesh whose parent, nowhere, does not exist.
  const std::string cases[] = {
      header + "createNode transform -n \"persp\";\ncreateNode camera -n \"perspShape\" -p \"persp\";\n"
               "createNode transform -n \"l\";\ncreateNode locator -n \"lShape\" -p \"l\";\n",
      header + "createNode transform -n \"a\";\ncreateNode mesh -n \"b\" -p \"nowhere\";\n",
  };
  for (const std::string& text : cases) {
    EXPECT_FALSE(Read(Write("case.ma", text))) << text;
    // Maya's scene is emptied on this way out too, not only when a scene is returned.
    EXPECT_EQ(MDependencyGraph::current().nodeCount(), 0u) << text;
  }
  EXPECT_FALSE(Read(dir_ / "missing.ma"));
}

// Mesh data that does not hold together gives its node no points and no
// faces, and nothing is read past it.
TEST_F(MayaRead, MalformedMeshesGiveEmptyObjects) {
  const std::string head = "requires maya \"2019\";\ncreateNode transform -n \"t\";\ncreateNode mesh -n \"m\" -p \"t\";\n";
  // The first case names vertex 7 where only 0 to 2 exist. The second has good corners but UV id 9
  // in a set of one UV. The third announces 900000000 values and gives three, so the announced
  // count must not be relied on for the length.
  const char* cases[] = {
      "\tsetAttr \".fcon\" -type \"Int32Array\" 3 0 1 7;\n",
      "\tsetAttr \".fcon\" -type \"Int32Array\" 3 0 1 2;\n\tsetAttr \".uvst[0].uvsn\" -type \"string\" \"map1\";\n"
      "\tsetAttr \".uvst[0].uvsp\" -type \"float2Array\" 1 0 0;\n"
      "\tsetAttr \".uvst[0].uvfc\" -type \"Int32Array\" 1 3;\n\tsetAttr \".uvst[0].uvid\" -type \"Int32Array\" 3 0 0 9;\n",
      "\tsetAttr \".fcon\" -type \"Int32Array\" 900000000 0 1 2;\n",
  };
  for (const char* c : cases) {
    ScenePtr scene = Read(Write("case.ma", head + kTriangle + c));
    // The scene and the node are still made; only the mesh data is dropped, and as a whole. In the
    // second case the UVs alone are wrong, yet points and faces go too.
    ASSERT_TRUE(scene) << c;
    C3DObject* object = Object(Find(*scene, L"m"));
    ASSERT_NE(object, nullptr) << c;
    EXPECT_EQ(object->GetPointNbr(), 0u) << c;
    EXPECT_EQ(object->GetFaceNbr(), 0u) << c;
  }
}

TEST_F(MayaRead, BackslashesInThePathBecomeSlashes) {
  fs::copy_file(kFixtures / "cube.ma", dir_ / "cube.ma");
  std::string path = (dir_ / "cube.ma").string();
  // Here a backslash is an ordinary character in a file name, so the changed path names no
  // existing file unless the reader turns it back.
  for (char& c : path)
    if (c == '/') c = '\\';
  ScenePtr scene(ReadMayaFileAsScene(CXTString<wchar_t>(path.c_str())));
  EXPECT_TRUE(scene);
}

TEST_F(MayaRead, ShadingGroupWithoutShaderIsReported) {
  const std::string text =
      "requires maya \"2019\";\ncreateNode transform -n \"t\";\ncreateNode mesh -n \"triShape\" -p \"t\";\n" +
      std::string(kTriangle) + "\tsetAttr \".fcon\" -type \"Int32Array\" 3 0 1 2;\n"
      "createNode shadingEngine -n \"emptySG\";\nconnectAttr \"triShape.iog\" \"emptySG.dsm[0]\";\n";
  ScenePtr scene = Read(Write("noshader.ma", text));
  ASSERT_TRUE(scene);
  // The mesh is read as usual, but the group without a shader gives no material.
  EXPECT_EQ(scene->GetMaterials().FindByName(L"emptySG"), nullptr);
  std::vector<std::string> errors = MGlobal::takeErrors();
  ASSERT_EQ(errors.size(), 1u);
  // The message names the shape whose shader was looked for, not the shading group.
  EXPECT_EQ(errors[0], "Error getting shader for: triShape");
}

TEST_F(MayaRead, UnreadableVisibilityCountsAsVisible) {
  // The visibility gets two values where one is expected, which makes it unreadable. The attribute
  // line directly follows the transform, so it applies to t.
  const std::string text =
      "requires maya \"2019\";\ncreateNode transform -n \"t\";\n\tsetAttr \".v\" 1 2;\n"
      "createNode mesh -n \"triShape\" -p \"t\";\n" +
      std::string(kTriangle) + "\tsetAttr \".fcon\" -type \"Int32Array\" 3 0 1 2;\n";
  ScenePtr scene = Read(Write("visibility.ma", text));
  ASSERT_TRUE(scene);
  EXPECT_NE(Find(*scene, L"triShape"), nullptr);
  // The transform's value is never asked: the walk asks the shape its path extends to.
  EXPECT_TRUE(MGlobal::takeErrors().empty());
  // The text ends inside the mesh, and the added line names triShape in full, so the unreadable
  // value now sits on the shape that the walk does ask.
  const std::string shapeText = text + "\tsetAttr \"triShape.v\" 1 2;\n";
  scene = Read(Write("visibility.ma", shapeText));
  ASSERT_TRUE(scene);
  EXPECT_NE(Find(*scene, L"triShape"), nullptr);
  // Once in each of the walk's two passes.
  EXPECT_EQ(MGlobal::takeErrors(), (std::vector<std::string>{"MPlug::getValue", "MPlug::getValue"}));
}

// Names reach MEL only inside string literals: whatever a name holds, the
// command stays one statement whose last word is the whole name.
TEST(MayaMelText, NamesStayInsideStringLiterals) {
  // Each name but the first holds something with a meaning of its own in MEL: a quote, a semicolon
  // with a comment, a backslash that would escape the closing quote, line breaks, or backquotes
  // and a dollar sign.
  const std::string names[] = {
      "|plain|nurbsShape",
      "|a\"b|c",
      "|x; system \"rm -rf /\"; //",
      "|back\\slash\\",
      "|line\nbreak\r\ttab",
      "|`eval`|$var",
  };
  for (const std::string& name : names) {
    for (const std::string& command : {mayabridge::SelectCommand(name), mayabridge::NurbsToPolyCommand(name),
                                       mayabridge::SubdToPolyCommand(name)}) {
      std::vector<mayaascii::Statement> statements;
      ASSERT_TRUE(mayaascii::parse(command, statements)) << command;
      ASSERT_EQ(statements.size(), 1u) << command;
      const auto& words = statements[0].words;
      ASSERT_TRUE(words.back().quoted) << command;
      // The parser undoes the escapes, so equality with the original name shows that nothing was
      // lost, added or split into another word.
      EXPECT_EQ(words.back().text, name) << command;
      EXPECT_EQ(command.find('\n'), std::string::npos);
    }
  }
  // Each special character turns into a backslash and one more character, so a line break ends up
  // as the two characters \n and the command stays on one line.
  EXPECT_EQ(mayabridge::MelStringLiteral("a\"b\\c\nd\re\tf"), "\"a\\\"b\\\\c\\nd\\re\\tf\"");
  // The whole command is compared, options included, because a changed option would give a
  // different mesh without any error.
  EXPECT_EQ(mayabridge::NurbsToPolyCommand("|nurbsSphere1|nurbsSphereShape1"),
            "nurbsToPoly -pc 200 -chr 0.9 -ft 0.01 -mel 0.001 -d 0.1 -ut 1 -un 3 -vt 1 -vn 3 -uch 0 -ucr 0 -cht 0.2 "
            "-es 0 -ntr 0 -mrt 0 -uss 1 \"|nurbsSphere1|nurbsSphereShape1\"");
  EXPECT_EQ(mayabridge::SubdToPolyCommand("|s|sShape"),
            "subdToPoly -ch off -aut on -format 1 -depth 0 -sampleCount 1 -maxPolys 1 -extractPointPosition 0 "
            "-shareUVs 1 -subdNormals 0 \"|s|sShape\"");
  EXPECT_EQ(mayabridge::SelectCommand("|s"), "select -r \"|s\"");
}

}  // namespace
