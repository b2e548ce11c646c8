// The sample scene's file saved again through the scene driver, with its
// export preparation, reads back equal: every object, world matrix and
// material.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "samples/sample_save.h"
#include "samples/sample_scene.h"

namespace {

CXTString<wchar_t> Wide(const std::string& s) { return CXTString<wchar_t>(XCA2W(s.c_str(), xEncodingUtf8)); }

// Leaves the choice of parser to C3DIo. The caller checks for null and releases the scene with
// DeleteMe.
C3DScene* ReadThroughDriver(const std::string& path) {
  C3DIo io(CFileNameSpec(Wide(path), 0), FILE_PARSER_LOADING | FILE_PARSER_SILENT, nullptr);
  CSceneImportOptions options(0);
  return io.Read(&options);
}

}  // namespace

TEST(SampleExport, SavedAgainThroughTheDriverTheFileReadsBackEqual) {
  // The process id keeps runs at the same time from writing each other's files.
  const std::string base = testing::TempDir() + "sample_export_" + std::to_string(::getpid());
  {
    C3DScene* scene = sample::CreateSampleScene(1);
    std::string error;
    ASSERT_TRUE(sample::SaveSampleScene(*scene, base + "_1.3dif", error)) << error;
    DeleteMe(scene);
  }
  // The comparison is between two scenes that were both read from a file, so the built scene
  // itself is not needed any more.
  C3DScene* first = ReadThroughDriver(base + "_1.3dif");
  ASSERT_NE(first, nullptr);
  {
    C3DIo io(CFileNameSpec(Wide(base + "_2.3dif"), 0), FILE_PARSER_SILENT, nullptr);
    CSceneExportOptions options(0);
    EXPECT_TRUE(io.Save(first, &options));
  }
  C3DScene* second = ReadThroughDriver(base + "_2.3dif");
  // Both files go before the next check, which would end the test and leave them behind.
  std::remove((base + "_1.3dif").c_str());
  std::remove((base + "_2.3dif").c_str());
  ASSERT_NE(second, nullptr);

  C3DNodePos a = first->GetFirstNode(~0u, C3DScene::iterNoObject, nullptr, nullptr);
  C3DNodePos b = second->GetFirstNode(~0u, C3DScene::iterNoObject, nullptr, nullptr);
  int nodes = 0;
  for (;;) {
    C3DSceneNode* na = first->GetNextNode(a);
    C3DSceneNode* nb = second->GetNextNode(b);
    // The two walks advance together; if one scene runs out of nodes first, the test ends here and
    // no null node is used.
    ASSERT_EQ(na == nullptr, nb == nullptr);
    if (na == nullptr) break;
    ++nodes;
    SCOPED_TRACE(std::wstring(static_cast<const wchar_t*>(na->GetName())));
    EXPECT_EQ(na->GetName(), nb->GetName());
    ASSERT_EQ(na->GetObjectKindOf(), nb->GetObjectKindOf());
    if (na->GetBaseObject() != nullptr) {
      EXPECT_EQ(na->GetBaseObject()->GetChecksum(0x10), nb->GetBaseObject()->GetChecksum(0x10));
    }
    C4x4TMatrix<float> ma, mb;
    na->GetNodeTM(0, ma, false);
    nb->GetNodeTM(0, mb, false);
    // Compared exactly, without a tolerance: saving again must not change a single value.
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) EXPECT_EQ(ma.m[r][c], mb.m[r][c]);
  }
  // Two empty scenes would also agree, so the number of nodes is checked as well.
  EXPECT_EQ(nodes, 9);
  ASSERT_EQ(first->GetMaterialNumber(), second->GetMaterialNumber());
  // GetNext moves pos on and fills id and material; kNoMaterialID marks the end.
  for (unsigned int pos = first->GetMaterials().GetFirst(); pos != kNoMaterialID;) {
    unsigned int id = 0;
    C3DMaterial* material = nullptr;
    first->GetMaterials().GetNext(pos, id, material);
    // Matched by id, so the order of the two lists does not matter.
    C3DMaterial* other = second->GetMaterials().FindByID(id);
    ASSERT_NE(other, nullptr);
    EXPECT_TRUE(material->HasSameParameters(*other));
    EXPECT_EQ(material->GetName(), other->GetName());
  }
  DeleteMe(first);
  DeleteMe(second);
}
