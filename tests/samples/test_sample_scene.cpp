// The bundled sample scene: its nodes, objects, channels and materials, the
// mirrored node, a closed welded cube, and the file it is saved as.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

#include <map>
#include <string>
#include <utility>

#include "samples/sample_save.h"
#include "samples/sample_scene.h"

namespace {

// Owns a freshly built scene and releases it when a test ends, also when an ASSERT leaves it
// early. Copying is forbidden because two owners would release the same scene twice.
struct Scene {
  C3DScene* scene;
  explicit Scene(unsigned int detail) : scene(sample::CreateSampleScene(detail)) {}
  Scene(const Scene&) = delete;
  ~Scene() { DeleteMe(scene); }
  C3DScene* operator->() const { return scene; }
};

// Returns the first node of that name in the scene's order, or null. GetNextNode moves pos on
// itself, so the loop must not touch it.
C3DSceneNode* Find(C3DScene& scene, const wchar_t* name) {
  C3DNodePos pos = scene.GetFirstNode(~0u, C3DScene::iterNoObject, nullptr, nullptr);
  for (C3DSceneNode* node = scene.GetNextNode(pos); node != nullptr; node = scene.GetNextNode(pos))
    if (node->GetName() == CXTString<wchar_t>(name)) return node;
  return nullptr;
}

// Determinant of the upper left 3x3 part, expanded along the first row; the translation plays no
// part. Its sign tells whether the node mirrors space: scaling x by -1 alone gives -1, a pure
// rotation gives 1. Products are formed in double to lose less to rounding.
double Determinant3(const C4x4TMatrix<float>& m) {
  return double(m.m[0][0]) * (double(m.m[1][1]) * m.m[2][2] - double(m.m[1][2]) * m.m[2][1]) -
         double(m.m[0][1]) * (double(m.m[1][0]) * m.m[2][2] - double(m.m[1][2]) * m.m[2][0]) +
         double(m.m[0][2]) * (double(m.m[1][0]) * m.m[2][1] - double(m.m[1][1]) * m.m[2][0]);
}

}  // namespace

TEST(SampleScene, NodesObjectsAndMaterials) {
  Scene s(1);
  // Nine nodes in all: seven with polygon objects, one camera and one light.
  EXPECT_EQ(s->GetChildCount(nullptr, ~0u, 0, true), 9);
  EXPECT_EQ(s->GetChildCount(nullptr, OBJECT_KIND_POLYGON, 0, true), 7);
  EXPECT_EQ(s->GetChildCount(nullptr, OBJECT_KIND_CAMERA, 0, true), 1);
  EXPECT_EQ(s->GetChildCount(nullptr, OBJECT_KIND_LIGHT, 0, true), 1);
  const unsigned int faces = s->GetFaceNbr(nullptr, OBJECT_KIND_POLYGON, 0, true);
  // A range rather than an exact number, so that small changes to the shapes do not break the
  // test.
  EXPECT_GT(faces, 30000u);
  EXPECT_LT(faces, 40000u);

  ASSERT_EQ(s->GetMaterials().GetCount(), 3u);
  for (const wchar_t* name : {L"Ground", L"Red", L"Blue"})
    EXPECT_NE(s->GetMaterials().FindByName(name), nullptr) << std::wstring(name);

  // Every polygon object is worth reducing, its corners name its points and
  // its faces carry materials of the scene.
  C3DGeomObject* object = nullptr;
  // This form of the walk visits polygon objects only, and GetNextNode also fills in object.
  C3DNodePos pos = s->GetFirstNode(OBJECT_KIND_POLYGON, 0, nullptr, nullptr);
  for (C3DSceneNode* node = s->GetNextNode(object, pos); node != nullptr; node = s->GetNextNode(object, pos)) {
    SCOPED_TRACE(std::wstring(static_cast<const wchar_t*>(node->GetName())));
    EXPECT_GE(object->GetFaceNbr(), 3000u);
    const C3DFaceList& list = *object->GetFaceList();
    for (unsigned int f = 0; f < list.GetSize(); ++f) {
      int n = 0;
      const int* c = list.GetIndexes(f, n);
      // ASSERT instead of EXPECT inside the loops: the first bad face ends the test instead of
      // filling the output with thousands of messages.
      ASSERT_GE(n, 3);
      for (int k = 0; k < n; ++k) ASSERT_LT(unsigned(c[k]), object->GetPointNbr());
      ASSERT_NE(s->GetMaterials().FindByID(list.GetFaceMaterial(f)), nullptr);
    }
  }

  // A larger detail gives about four times the faces.
  Scene big(2);
  const unsigned int bigFaces = big->GetFaceNbr(nullptr, OBJECT_KIND_POLYGON, 0, true);
  // With 35000 faces at detail 1 the larger scene must have between 105000 and 175000.
  EXPECT_GT(bigFaces, 3 * faces);
  EXPECT_LT(bigFaces, 5 * faces);
}

TEST(SampleScene, MirroredNodeTurnsSpaceOver) {
  Scene s(1);
  C3DSceneNode* mirrored = Find(*s.scene, L"Mirrored cone");
  C3DSceneNode* cone = Find(*s.scene, L"Leaning cone");
  ASSERT_NE(mirrored, nullptr);
  ASSERT_NE(cone, nullptr);
  C4x4TMatrix<float> world;
  mirrored->GetNodeTM(0, world, false);
  EXPECT_LT(Determinant3(world), 0);
  // The unmirrored cone is the counter-check: a sign error in the determinant would fail one of
  // the two.
  cone->GetNodeTM(0, world, false);
  EXPECT_GT(Determinant3(world), 0);
  // Each shows an object of its own.
  EXPECT_NE(mirrored->GetBaseObject(), cone->GetBaseObject());
}

TEST(SampleScene, CubeCarriesTextureAndNormalChannelsAndIsClosed) {
  Scene s(1);
  C3DSceneNode* node = Find(*s.scene, L"Cube");
  ASSERT_NE(node, nullptr);
  C3DGeomObject* cube = node->GetGeomObject();
  ASSERT_NE(cube, nullptr);
  CDependentChannels& channels = *cube->GetChannels();
  EXPECT_EQ(channels.GetChannelsNumber(CHANNEL_UVW, true), 1);
  EXPECT_EQ(channels.GetChannelsNumber(CHANNEL_EXPLICIT_NORMAL, true), 1);
  CNormalFaceList* normalFaces = nullptr;
  C3DVectorList* normals = nullptr;
  // The call fills in both pointers, the faces that index the normals and the normals themselves.
  ASSERT_NE(channels.GetSpecNormalChannel(normalFaces, normals), nullptr);
  CUVWFaceList* uvFaces = nullptr;
  CUVWPointList* uvPoints = nullptr;
  ASSERT_NE(channels.GetUVWChannelByIndex(0, uvFaces, uvPoints), nullptr);
  const C3DFaceList& faces = *cube->GetFaceList();
  // The three face lists run in parallel, so face f means the same face in each; the loop below
  // relies on equal sizes.
  ASSERT_EQ(uvFaces->GetSize(), faces.GetSize());
  ASSERT_EQ(normalFaces->GetSize(), faces.GetSize());

  // Two materials; every edge is shared by exactly two faces, in opposite
  // directions, and every face's normal agrees with its explicit normal.
  std::map<unsigned int, int> materials;
  // The key is a directed edge, from one point to the next, so (1, 2) and (2, 1) are counted
  // apart.
  std::map<std::pair<int, int>, int> edges;
  for (unsigned int f = 0; f < faces.GetSize(); ++f) {
    ++materials[faces.GetFaceMaterial(f)];
    int n = 0;
    const int* c = faces.GetIndexes(f, n);
    ASSERT_EQ(n, 4);
    // The modulo closes the loop: corners a, b, c, d give ab, bc, cd and da.
    for (int k = 0; k < n; ++k) ++edges[{c[k], c[(k + 1) % n]}];
    int m = 0;
    const int* nc = normalFaces->GetIndexes(f, m);
    ASSERT_EQ(m, 4);
    // The face's first corner stands for the whole side in the comparison.
    const C3DTVector<float>& normal = *(*normals)[nc[0]];
    const C3DTPoint<float>& p0 = *(*cube->GetPointList())[c[0]];
    const C3DTPoint<float>& p1 = *(*cube->GetPointList())[c[1]];
    const C3DTPoint<float>& p2 = *(*cube->GetPointList())[c[2]];
    // The cross product of two edges in a row points to the side from which the corners run
    // counter-clockwise: (0,0,0), (1,0,0), (1,1,0) give (0,0,1). A positive dot product with the
    // stored normal means that both point the same way.
    const C3DTVector<float> geometric = C3DTVector<float>(p0, p1) ^ C3DTVector<float>(p1, p2);
    EXPECT_GT(geometric * normal, 0) << "face " << f;
  }
  EXPECT_EQ(materials.size(), 2u);
  for (const auto& [edge, count] : edges) {
    // A directed edge used twice would mean a doubled face or a neighbour wound the wrong way; a
    // missing reverse edge would mean a hole. Points that were not welded would show up as missing
    // edges too.
    EXPECT_EQ(count, 1);
    EXPECT_EQ(edges.count({edge.second, edge.first}), 1u);
  }
}

TEST(SampleScene, SavedFileReadsBackWhole) {
  const std::string path = testing::TempDir() + "sample_scene_" + std::to_string(::getpid()) + ".3dif";
  {
    Scene s(1);
    std::string error;
    ASSERT_TRUE(sample::SaveSampleScene(*s.scene, path, error)) << error;
  }
  C3DIo io(CFileNameSpec(CXTString<wchar_t>(XCA2W(path.c_str(), xEncodingUtf8)), C3DIFIo::kFileClass),
           FILE_PARSER_LOADING | FILE_PARSER_SILENT, nullptr);
  // Here the native parser is called directly, with io supplying the flags, instead of going
  // through C3DIo::Read.
  C3DIFIo parser(io);
  CSceneImportOptions options;
  C3DScene* read = parser.Read(CXTString<wchar_t>(XCA2W(path.c_str(), xEncodingUtf8)), options);
  // Removed before the check below can end the test.
  std::remove(path.c_str());
  ASSERT_NE(read, nullptr);
  // A second scene built with the same detail serves as the reference, as the saved one is already
  // gone.
  Scene original(1);
  EXPECT_EQ(read->GetChildCount(nullptr, ~0u, 0, true), 9);
  EXPECT_EQ(read->GetFaceNbr(nullptr, OBJECT_KIND_POLYGON, 0, true),
            original->GetFaceNbr(nullptr, OBJECT_KIND_POLYGON, 0, true));
  EXPECT_EQ(read->GetMaterials().GetCount(), 3u);
  C3DSceneNode* mirrored = Find(*read, L"Mirrored cone");
  ASSERT_NE(mirrored, nullptr);
  C4x4TMatrix<float> world;
  mirrored->GetNodeTM(0, world, false);
  EXPECT_LT(Determinant3(world), 0);
  C3DSceneNode* cube = Find(*read, L"Cube");
  ASSERT_NE(cube, nullptr);
  // The two channel kinds are joined in one mask, so one of each gives 2.
  EXPECT_EQ(cube->GetGeomObject()->GetChannels()->GetChannelsNumber(CHANNEL_UVW | CHANNEL_EXPLICIT_NORMAL, true), 2);
  C3DSceneNode* camera = Find(*read, L"Camera");
  ASSERT_NE(camera, nullptr);
  // static_cast checks nothing at run time, so the kind must be certain before the cast below; the
  // same holds for the light.
  ASSERT_EQ(camera->GetObjectKindOf(), unsigned(OBJECT_KIND_CAMERA));
  // The angle has to be kept in double precision: passed through a float, 0.9 would come back as
  // about 0.899999976 and fail.
  EXPECT_DOUBLE_EQ(static_cast<C3DCamera*>(camera->GetBaseObject())->GetFov(), 0.9);
  C3DSceneNode* sun = Find(*read, L"Sun");
  ASSERT_NE(sun, nullptr);
  ASSERT_EQ(sun->GetObjectKindOf(), unsigned(OBJECT_KIND_LIGHT));
  EXPECT_EQ(static_cast<C3DLight*>(sun->GetBaseObject())->GetColor().g, 244);
  // The scene that was read is not held by a Scene, so it is released by hand.
  DeleteMe(read);
}
