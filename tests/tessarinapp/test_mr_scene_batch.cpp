// A scene of nested objects and textured materials through the batch into
// a multiresolution file, read back: the hierarchy and the maps' file names
// are kept; the batch says once, before writing, what the file leaves out.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "3dqorl/scene/material.h"
#include "3dqorl/scene/scene.h"
#include "3dqorl/scene/scene_node.h"
#include "samples/sample_save.h"
#include "samples/sample_scene.h"
#include "tessarincore/multiresolution/mr_scene_io.h"
#include "tests/support/run_program.h"
#include "tests/tessarinapp/private_home_support.h"

namespace fs = std::filesystem;

namespace {

// Copies the name into a std::wstring, so that the EXPECT_EQ checks below compare characters and
// not pointers.
std::wstring NameOf(const C3DSceneNode* node) { return static_cast<const wchar_t*>(node->GetName()); }

TEST(MultiresolutionBatch, NestedObjectsAndTexturedMaterialsSurviveTheFile) {
  if (!fs::exists(apptest::kTessarinApp)) GTEST_SKIP() << "the program is not built";
  apptest::PrivateHome home;
  ASSERT_TRUE(home.Made());
  const fs::path root = home.Root();
  {
    // An assembly moved aside with a box and, below the box, a cylinder;
    // the box's material has a diffuse map.
    C3DScene* scene = C3DScene::Create();
    const unsigned int brick = sample::AddMaterial(*scene, L"Brick", CRGBColor(180, 90, 60));
    const unsigned int steel = sample::AddMaterial(*scene, L"Steel", CRGBColor(120, 120, 130));
    // The map carries just a path: the test writes no brick.png, and the path's folders matter for
    // the last check, which expects the bare file name back.
    ASSERT_NE(scene->GetMaterials().FindByID(brick)->AddMaterialMap(
                  (root / "textures" / "brick.png").wstring().c_str(), 1, CMaterialMap::MAP_DIFFUSE,
                  CMaterialMap::PROJECTION_UVW),
              nullptr);
    C3DSceneNode* assembly = sample::Place(*scene, new C3DSceneNode, L"Assembly");
    // The move sits on the assembly alone. The box and the cylinder get no matrix here, so the box
    // can stand at x = 5 only through its parent.
    sample::SetNodeMatrix(*assembly, sample::Translation(5, 0, 0));
    auto* box = new C3DSceneNode(sample::CreateSubdividedBox(2.0f, 16, brick, brick));
    box->SetName(L"Box");
    // Parents go in before their children: the box is placed under the assembly first, then serves
    // as the parent of the cylinder.
    scene->AddNode(assembly, box, true);
    C3DSceneNode* cylinder =
        CreateCylinder(C3DTPoint<float>(0, 2, 0), 0.5, 1.5, 48, 12, true, true, steel, kNoChannelID);
    ASSERT_NE(cylinder, nullptr);
    cylinder->SetName(L"Cylinder");
    scene->AddNode(box, cylinder, true);
    std::string error;
    ASSERT_TRUE(sample::SaveSampleScene(*scene, (root / "assembly.3dif").string(), error)) << error;
    DeleteMe(scene);
  }
  const fs::path out = root / "out";
  // The batch sees nothing but the saved file. With "-level1" its output takes the suffix 1, so
  // assembly.3dif comes back below as assembly1.mr.
  testsupport::ProgramRun run = apptest::Batch({"-input-files", (root / "assembly.3dif").string(), "-output-dir",
                                                out.string(), "-level1", "50", "-output-convertformat", ".mr"});
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  const std::string leftOut =
      "A multiresolution file keeps no cameras, lights or texture images; left out: 1 texture image (its map keeps "
      "the file name).";
  EXPECT_NE(run.out.find(leftOut), std::string::npos) << run.out;
  // The first and the last match at one position mean a single occurrence. Two failed searches
  // would be equal too, which is why the check above comes first.
  EXPECT_EQ(run.out.find(leftOut), run.out.rfind(leftOut)) << run.out;
  // The nesting is kept, so the output must not speak of it at all.
  EXPECT_EQ(run.out.find("hierarchy"), std::string::npos) << run.out;

  C3DScene* back = MRReadScene((out / "assembly1.mr").wstring().c_str());
  ASSERT_NE(back, nullptr) << run.out;
  C3DSceneNode* assembly = back->GetChildNode(back->GetRoot());
  ASSERT_NE(assembly, nullptr);
  EXPECT_EQ(NameOf(assembly), L"Assembly");
  EXPECT_EQ(C3DScene::GetRightNode(assembly), nullptr) << "one node at the top";
  C3DSceneNode* box = assembly->GetFirstChildNode();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(NameOf(box), L"Box");
  ASSERT_NE(box->GetFirstChildNode(), nullptr);
  EXPECT_EQ(NameOf(box->GetFirstChildNode()), L"Cylinder");
  // In the world where the source placed it.
  ASSERT_NE(box->GetGeomObject(), nullptr);
  const C3DPointList& points = *box->GetGeomObject()->GetPointList();
  ASSERT_GT(points.GetSize(), 0);
  // Both limits start beyond the range of the points, so the first point replaces them both.
  float low = 1e30f, high = -1e30f;
  C4x4TMatrix<float> world;
  // Taking the points through the node's world matrix makes the check independent of how the file
  // splits the placement between matrices and coordinates. A lost move of 5 would leave the middle
  // of the x extent near 0.
  box->GetNodeTM(0, world, false);
  for (int i = 0; i < points.GetSize(); ++i) {
    float x = points[i]->x, y = points[i]->y, z = points[i]->z;
    world.TransformPoint(x, y, z);
    low = std::min(low, x), high = std::max(high, x);
  }
  EXPECT_NEAR((low + high) / 2, 5.0f, 1e-3f);
  const C3DMaterial* brick = nullptr;
  // The loop has no step of its own: GetNext moves the position on until it reaches
  // kHashEndPosition. The material is looked up by name, not by the id it had in the source scene.
  for (unsigned int at = back->GetMaterials().GetFirst(); at != kHashEndPosition;) {
    unsigned int id = 0;
    C3DMaterial* material = nullptr;
    back->GetMaterials().GetNext(at, id, material);
    if (material != nullptr && std::wstring(static_cast<const wchar_t*>(material->GetName())) == L"Brick")
      brick = material;
  }
  ASSERT_NE(brick, nullptr);
  ASSERT_NE(brick->GetDiffuseMaps(), nullptr);
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(brick->GetDiffuseMaps()->GetFileName())), L"brick.png");
  // The node, point and material pointers above lead into this scene, so it goes after the last
  // check.
  DeleteMe(back);
}

}  // namespace
