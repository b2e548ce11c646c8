// The scene information tags: templates that say how many nodes, faces and
// points a scene or the context's nodes have.
#include <gtest/gtest.h>

#include "3dqorl/objects/group_dummy.h"
#include "3dqorl/scene/scene_tags.h"
#include "../objects/object_test_support.h"
#include "scene_archive_support.h"

using namespace scenetest;

namespace {

// Two points a quad (4 points, 2 triangles) and a triangle, a dummy
// without geometry, all under the root.
struct TagScene : ::testing::Test {
  void SetUp() override {
    tags.InitTags();
    quad = Add(scene, nullptr, L"quad",
               objecttest::MakeObject({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}, {{0, 1, 2}, {0, 2, 3}}));
    tri = Add(scene, nullptr, L"tri", objecttest::Triangle(3));
    dummy = Add(scene, nullptr, L"dummy", new C3DDummy);
  }
  CXTString<wchar_t> Fill(const wchar_t* text, unsigned int mode, C3DSceneNode* node = nullptr, bool withScene = true) {
    CTags::CTagContext context;
    if (withScene) context.data.SetPtr(CTags::kTagContextScene, &scene);
    if (node != nullptr) context.data.SetPtr(CTags::kTagContextNode, node);
    context.data.SetUInt(CTags::kTagContextMode, mode);
    CXTString<wchar_t> result(text);
    tags.ProcessText(context, result);
    return result;
  }
  C3DTags tags;
  C3DScene scene;
  C3DSceneNode* quad = nullptr;
  C3DSceneNode* tri = nullptr;
  C3DSceneNode* dummy = nullptr;
};

}  // namespace

TEST_F(TagScene, CatalogueHoldsTheFiveTagsBesideTheBaseOnes) {
  struct Row {
    const wchar_t* name;
    unsigned int tagClass, id;
    const wchar_t* friendly;
  };
  const Row rows[] = {
      {L"<scenenodenbr>", FCC("3DSC"), FCC("SCNO"), L"Scene Node Number"},
      {L"<scenefacenbr>", FCC("3DSC"), FCC("SCFN"), L"Scene Face Number"},
      {L"<scenepointnbr>", FCC("3DSC"), FCC("SCPN"), L"Scene Point Number"},
      {L"<nodefacenbr>", FCC("3DND"), FCC("NOFB"), L"Scene Face Number"},
      {L"<nodepointnbr>", FCC("3DND"), FCC("NOPB"), L"Scene Point Number"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CTagInfo info;
    ASSERT_NE(tags.GetTagInfo(row.name, info), 0);
    EXPECT_EQ(info.GetTagClass(), row.tagClass);
    EXPECT_EQ(info.GetTagID(), row.id);
    EXPECT_EQ(info.GetTagFlags(), 0x8000002u);
    EXPECT_EQ(info.GetTagFriendlyName(), CXTString<wchar_t>(row.friendly));
    EXPECT_EQ(info.GetClassNameW(), CXTString<wchar_t>(row.tagClass == FCC("3DSC") ? L"Scene" : L"Object"));
  }
  EXPECT_TRUE(tags.IsTagValid(L"<tagifexist>"));
  EXPECT_EQ(tags.GetTagCount(), 7);
}

TEST_F(TagScene, TemplatesAreFilledFromTheContext) {
  struct Row {
    const wchar_t* text;
    unsigned int mode;
    C3DSceneNode* node;
    bool withScene;
    const wchar_t* expected;
  };
  const Row rows[] = {
      // Scene counts: every node with an object, the root not among them.
      {L"<scenenodenbr> nodes, <scenefacenbr> faces, <scenepointnbr> points", 0, nullptr, true,
       L"3 nodes, 3 faces, 7 points"},
      // Without a scene the scene tags stay as they are.
      {L"<scenefacenbr>", 0, nullptr, false, L"<scenefacenbr>"},
      // Mode 2: the context's node alone; without one nothing is replaced,
      // whatever else the mode says.
      {L"<nodefacenbr>/<nodepointnbr>", 2, nullptr, true, L"<nodefacenbr>/<nodepointnbr>"},
      {L"<nodefacenbr>/<nodepointnbr>", 2 | 4, nullptr, true, L"<nodefacenbr>/<nodepointnbr>"},
      {L"<nodefacenbr>/<nodepointnbr>", 2, quad, true, L"2/4"},
      {L"<nodefacenbr>/<nodepointnbr>", 2 | 4, tri, true, L"1/3"},
      // Mode 4: the selected nodes, summed; the dummy adds nothing.
      {L"<nodefacenbr>/<nodepointnbr>", 4, nullptr, true, L"3/7"},
      // Neither bit: no nodes, so no value.
      {L"<nodefacenbr>", 0, quad, true, L"<nodefacenbr>"},
  };
  quad->SetFlag(SCENE_NODE_SELECTED, true);
  tri->SetFlag(SCENE_NODE_SELECTED, true);
  dummy->SetFlag(SCENE_NODE_SELECTED, true);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    SCOPED_TRACE(row.mode);
    EXPECT_EQ(Fill(row.text, row.mode, row.node, row.withScene), CXTString<wchar_t>(row.expected));
  }
}

TEST_F(TagScene, NodeTagsWithoutSelectionLeaveTheTemplate) {
  EXPECT_EQ(Fill(L"<nodepointnbr>", 4), CXTString<wchar_t>(L"<nodepointnbr>"));
  // Other classes are not this catalogue's.
  CTagInfo info;
  CTagValue value;
  CTags::CTagContext context;
  EXPECT_FALSE(tags.UpdateTags(context, info, value));
}
