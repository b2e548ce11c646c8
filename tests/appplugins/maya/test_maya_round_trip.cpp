// A scene written as a Maya file by the bridge reads back through the
// bridge's read with its geometry, texture coordinates and materials.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "3dqorl/geometry/face_list_3d.h"
#include "3dqorl/geometry/point_list_3d.h"
#include "3dqorl/objects/geom_object.h"
#include "3dqorl/scene/material.h"
#include "3dqorl/scene/scene.h"
#include "3dqorl/scene/scene_node.h"
#include "appplugins/maya/maya_converter.h"
#include "qorltools/runtime/element_array.h"
#include "tests/appplugins/maya/maya_writer_support.h"

namespace fs = std::filesystem;

namespace {

// Builds a one-cube scene with a red material, saves it through SaveSceneAsMayaFile and loads the
// file again with ReadMayaFileAsScene. The original cube stays in memory as the reference, and the
// read object is compared with it count by count, face by face and point by point. The ASSERT
// checks on pointers and counts stand before the code that dereferences or indexes by them.
TEST(MayaRoundTrip, WrittenSceneReadsBack) {
  MFileIO::newFile(true);
  // The process id in the folder name keeps two test runs on one machine from writing into each
  // other's files.
  const fs::path dir = fs::temp_directory_path() / ("mayaroundtrip_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  C3DScene scene;
  unsigned int id = 0;
  C3DMaterial* material = scene.CreateNewMaterial(id);
  ASSERT_NE(material, nullptr);
  material->SetName(L"steel");
  material->SetDiffuseColor(0, CRGBColor(uint8_t(255), uint8_t(0), uint8_t(0), uint8_t(255)));
  C3DObject* cube = mayawritetest::Cube(id);
  C3DSceneNode* node = mayawritetest::AddNode(scene, nullptr, L"box", cube);
  ASSERT_NE(node, nullptr);
  const CXTString<wchar_t> path((dir / "round.ma").string().c_str());
  ASSERT_TRUE(mayabridge::SaveSceneAsMayaFile(path, &scene));

  C3DScene* back = ReadMayaFileAsScene(path);
  ASSERT_NE(back, nullptr);
  C3DNodePos pos = back->GetFirstNode(~0u, 0, nullptr, nullptr);
  C3DSceneNode* read = back->GetNextNode(pos);
  ASSERT_NE(read, nullptr);
  // GetNextNode moves pos on, so a null second result means that exactly one node was read.
  EXPECT_EQ(back->GetNextNode(pos), nullptr);
  auto* object = static_cast<C3DObject*>(read->GetGeomObject(0));
  ASSERT_EQ(object->GetPointNbr(), cube->GetPointNbr());
  ASSERT_EQ(object->GetFaceNbr(), cube->GetFaceNbr());
  for (unsigned int f = 0; f < cube->GetFaceNbr(); ++f) {
    int n = 0, m = 0;
    const int* a = cube->GetFaceList()->GetIndexes(f, n);
    const int* b = object->GetFaceList()->GetIndexes(f, m);
    ASSERT_EQ(n, m);
    EXPECT_EQ(std::vector<int>(a, a + n), std::vector<int>(b, b + m)) << f;
  }
  // The write keeps the coordinates as they are; the read turns Maya's
  // Y-up space into the scene's Z-up space.
  for (int p = 0; p < int(cube->GetPointNbr()); ++p) {
    const C3DTPoint<float>& w = *(*cube->GetPointList())[p];
    const C3DTPoint<float>& r = *(*object->GetPointList())[p];
    // A written point (1, 2, 3) has to come back as (1, -3, 2), a quarter turn about X.
    EXPECT_NEAR(r.x, w.x, 1e-5) << p;
    EXPECT_NEAR(r.y, -w.z, 1e-5) << p;
    EXPECT_NEAR(r.z, w.y, 1e-5) << p;
  }
  ASSERT_NE(object->GetChannelByIndex(0, CHANNEL_UVW, false), nullptr);
  // The id on face 0 belongs to the read scene, so it is resolved there and not compared with the
  // written id.
  C3DMaterial* readMaterial = back->GetMaterialByID(object->GetFaceList()->GetFaceMaterial(0));
  ASSERT_NE(readMaterial, nullptr);
  EXPECT_EQ(readMaterial->GetDiffuseColor(0, false), CRGBColor(uint8_t(255), uint8_t(0), uint8_t(0), uint8_t(255)));
  // Comes after the last use of read, object and readMaterial, which were obtained through back.
  DeleteMe(back);
  EXPECT_EQ(MDependencyGraph::current().nodeCount(), 0u);
  fs::remove_all(dir);
}

}  // namespace
