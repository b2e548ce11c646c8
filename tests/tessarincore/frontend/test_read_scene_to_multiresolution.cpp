// A scene file read, converted to reducible objects as the batch's load
// does, reduced with tracking and written as a multiresolution file: every
// material its faces have at full resolution comes back from the file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "3dqorl/scene/material.h"
#include "3dqorl/scene/scene.h"
#include "3dqorl/scene/scene_io.h"
#include "3dqorl/scene/scene_node.h"
#include "tessarincore/decimation/mr_object_properties.h"
#include "tessarincore/decimation/multiresolution_object.h"
#include "tessarincore/decimation/optimize_mode.h"
#include "tessarincore/decimation/scene_optimizer.h"
#include "tessarincore/frontend/tessarin_object_creator.h"
#include "tessarincore/multiresolution/mr_scene_io.h"

namespace {

namespace fs = std::filesystem;

// The faces of a polygon object that carry material id.
unsigned int FacesOf(const C3DObject& object, unsigned int id) {
  unsigned int count = 0;
  for (unsigned int f = 0; f < object.GetFaceList()->GetSize(); ++f)
    if (!object.GetFaceList()->IsFaceSkipped(f) && object.GetFaceList()->GetFaceMaterial(f) == id) ++count;
  return count;
}

CMultiresolutionObject1* OnlyObjectOf(C3DScene& scene) {
  CMultiresolutionObject1* found = nullptr;
  C3DNodePos pos = scene.GetFirstNode(7, 1, nullptr, nullptr);
  C3DBaseObject* object = nullptr;
  int count = 0;
  while (scene.GetNextNode(object, pos) != nullptr)
    if (auto* mr = dynamic_cast<CMultiresolutionObject1*>(object)) found = mr, ++count;
  return count == 1 ? found : nullptr;
}

}  // namespace

// A 2 x 2 plane whose first face alone is Blue, reduced to nothing: at the
// coarsest level no face is Blue, and the splits bring the Blue faces back.
TEST(ReadSceneToMultiresolution, AMaterialOnlyRemovedFacesCarryIsStored) {
  const fs::path fixture =
      fs::path(TESSARIN_SOURCE_DIR) / "tests/tessarincore/fixtures/mr-material-only-on-removed-face.3dif";
  C3DIo in(CFileNameSpec(fixture.wstring().c_str(), 0), FILE_PARSER_LOADING | FILE_PARSER_SILENT, nullptr);
  C3DScene* source = in.Read();
  ASSERT_NE(source, nullptr);
  const C3DMaterial* blueMaterial = source->GetMaterials().FindByName(L"Blue");
  const C3DMaterial* redMaterial = source->GetMaterials().FindByName(L"Red");
  ASSERT_NE(blueMaterial, nullptr);
  ASSERT_NE(redMaterial, nullptr);
  const unsigned int blueId = blueMaterial->GetMaterialID(), redId = redMaterial->GetMaterialID();
  C3DTessarinObjectCreator creator(TESSARIN_CREATOR_COPY_POINTS);
  ASSERT_EQ(TessorConvertScene(*source, creator), 1);

  const fs::path file = fs::temp_directory_path() / ("materials_" + std::to_string(getpid()) + ".mr");
  unsigned int blue = 0;
  {
    CSceneOptimizer optimizer(SCENEOPTIMIZER_KEEP_SOURCE | SCENEOPTIMIZER_TRACK_CONTRACTIONS);
    optimizer.SetScene(*source, false);
    optimizer.LockInitialization();
    optimizer.SetOptimizeMode(kDefaultOptimizeMode, true);
    optimizer.UnlockInitialization();
    bool cancelled = false;
    optimizer.Optimize(0.0, cancelled, MRRATIO_RATIO);
    C3DScene* result = optimizer.GetScene(CSceneOptimizer::SCENE_RESULT);
    ASSERT_NE(result, nullptr);
    CMultiresolutionObject1* reduced = OnlyObjectOf(*result);
    ASSERT_NE(reduced, nullptr);
    reduced->SetObjectRatio(1.0, 0, MRRATIO_RATIO | MRRATIO_FACES);
    blue = FacesOf(*reduced, blueId);
    ASSERT_GT(blue, 0u);
    reduced->SetObjectRatio(0.0, 0, MRRATIO_RATIO | MRRATIO_FACES);
    ASSERT_EQ(FacesOf(*reduced, blueId), 0u);
    EXPECT_TRUE(MRSaveScene(*result, file.wstring().c_str()));
    optimizer.Clean();
  }
  DeleteMe(source);

  C3DScene* read = MRReadScene(file.wstring().c_str());
  fs::remove(file);
  ASSERT_NE(read, nullptr);
  C3DNodeArray nodes;
  read->GetNodesByType(nullptr, OBJECT_KIND_POLYGON, nodes, true, true);
  ASSERT_EQ(nodes.GetSize(), 1);
  const auto* object = dynamic_cast<const C3DObject*>(nodes[0]->GetBaseObject());
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(FacesOf(*object, blueId), blue);
  EXPECT_EQ(FacesOf(*object, redId) + blue, object->GetFaceNbr());
  DeleteMe(read);
}
