// What every renderer inherits: the texture switch, material changes and
// the per-frame tables of transparent materials and objects.
#include <gtest/gtest.h>

#include <vector>

#include "3dqorl/objects/geom_object.h"
#include "3dqorl/render/renderer_base.h"
#include "3dqorl/render/view_3d.h"
#include "3dqorl/scene/scene.h"
#include "tests/3dqorl/scene/scene_archive_support.h"

namespace {

// Replaces the two mapping hooks with recorders, so a test can see whether and with which material
// ids the base class called them. Neither override calls the inherited version, so no real mapping
// is built or freed here.
class CountingRenderer : public C3DClearRenderer {
 public:
  using C3DClearRenderer::C3DClearRenderer;
  int destroyed = 0;
  std::vector<unsigned int> mapped;
  void DestroyMapping(bool) override { ++destroyed; }
  void InitMaterialMapping(unsigned int id, UpdateMappingMode) override { mapped.push_back(id); }
};

// The class id passes straight through to the constructor. The renderer is handed over to the view
// that asked for it, and no test deletes it.
C3DRendererBase* MakeCounting(C3DView* view, unsigned int rendererClass) {
  return new CountingRenderer(view, rendererClass);
}

class RendererBase : public testing::Test {
 protected:
  void SetUp() override {
    // Installed before the view is made, so that the view's renderer comes from MakeCounting. The
    // static_cast further down relies on this, because GetRenderer returns the base type.
    SetRendererFactory(&MakeCounting);
    view_ = new C3DView;
    ASSERT_EQ(view_->CreateMemoryRendering(4, 4, 24), 1);
    scene_ = new C3DScene;
    plain_ = scene_->CreateNewMaterial()->GetMaterialID();
    C3DMaterial* glass = scene_->CreateNewMaterial();
    glass->SetTransparencyFactor(0, 0.5f);
    glass_ = glass->GetMaterialID();
    unused_ = scene_->CreateNewMaterial()->GetMaterialID();
    C3DObject* clear = scenetest::Triangle();
    // The two triangles differ just in the material of their single face. This lets the tests tell
    // an object with a transparent material from one without, while the third material is on no
    // object at all.
    clear->GetFaceList()->SetFaceMaterial(0, glass_);
    C3DObject* solid = scenetest::Triangle();
    solid->GetFaceList()->SetFaceMaterial(0, plain_);
    clearId_ = clear->GetObjectID(), solidId_ = solid->GetObjectID();
    scenetest::Add(*scene_, nullptr, L"clear", clear);
    scenetest::Add(*scene_, nullptr, L"solid", solid);
    view_->SetScene(scene_, 0);
    renderer_ = static_cast<CountingRenderer*>(view_->GetRenderer());
    // Starts the count from zero whatever the setup above has triggered, so a test counts just the
    // calls it causes itself.
    renderer_->destroyed = 0;
  }
  void TearDown() override {
    view_->DeleteMemoryRendering();
    delete view_;
    DeleteMe(scene_);
    // The factory is shared by the whole process, so it must not stay behind for other fixtures.
    SetRendererFactory(nullptr);
  }
  C3DView* view_ = nullptr;
  C3DScene* scene_ = nullptr;
  CountingRenderer* renderer_ = nullptr;
  unsigned int plain_ = 0, glass_ = 0, unused_ = 0;
  unsigned long long clearId_ = 0, solidId_ = 0;
};

}  // namespace

TEST_F(RendererBase, TheTextureSwitchDestroysTheMappingOnce) {
  CGLActivate active(view_);
  renderer_->EnableTexture(true);
  EXPECT_TRUE(renderer_->IsTextureEnabled());
  renderer_->EnableTexture(false);
  // The second switch-off finds the texture already off and must not reach DestroyMapping, which
  // is why the count below is 1 and not 2.
  renderer_->EnableTexture(false);
  EXPECT_FALSE(renderer_->IsTextureEnabled());
  EXPECT_EQ(renderer_->destroyed, 1);
}

TEST_F(RendererBase, MaterialChanges) {
  EXPECT_FALSE(renderer_->MaterialChanged(0xABCDEF));  // unknown

  // Colour changed on a material no node uses: bits cleared, nothing found.
  C3DMaterial* unused = scene_->GetMaterialByID(unused_);
  // Colour and name are marked together to show that the call clears the change bits even when it
  // returns false.
  unused->SetFlags(MATERIAL_COLOR_CHANGED | MATERIAL_NAME_CHANGED, true);
  EXPECT_FALSE(renderer_->MaterialChanged(unused_));
  EXPECT_FALSE(unused->IsOneFlagSet(kMaterialChangeBits));

  // Used by a node: its object is invalidated.
  C3DMaterial* glass = scene_->GetMaterialByID(glass_);
  glass->SetFlags(MATERIAL_FACTOR_CHANGED, true);
  EXPECT_TRUE(renderer_->MaterialChanged(glass_));
  C3DGeomObject* clear = scene_->GetChildNode(scene_->GetRoot())->GetGeomObject();
  EXPECT_TRUE(clear->IsInvalidate(2048));
  EXPECT_TRUE(renderer_->mapped.empty());

  // A changed map reinitialises the mapping even when nothing else changed.
  C3DMaterial* plain = scene_->GetMaterialByID(plain_);
  // This material is in use, yet a new name alone changes nothing that is drawn, so the result is
  // false.
  plain->SetFlags(MATERIAL_NAME_CHANGED, true);
  EXPECT_FALSE(renderer_->MaterialChanged(plain_));
  // The same unused material gave false for a colour change above. A changed map gives true
  // without any node, and its id is the single entry recorded.
  unused->SetFlags(MATERIAL_MAP_CHANGED, true);
  EXPECT_TRUE(renderer_->MaterialChanged(unused_));
  EXPECT_EQ(renderer_->mapped, (std::vector<unsigned int>{unused_}));
}

TEST_F(RendererBase, TransparencyTablesOfAFullFlush) {
  renderer_->FlushBeginScene(false);
  EXPECT_TRUE(renderer_->HasTransparency(glass_));
  EXPECT_FALSE(renderer_->HasTransparency(plain_));
  EXPECT_FALSE(renderer_->HasTransparency(0xABCDEFu));
  // The casts here and below choose the overload: a bare nullptr would fit both the material and
  // the object version and would not compile.
  EXPECT_FALSE(renderer_->HasTransparency(static_cast<const C3DMaterial*>(nullptr)));
  EXPECT_TRUE(renderer_->HasTransparentObjects());
  C3DGeomObject* clear = scene_->GetChildNode(scene_->GetRoot())->GetGeomObject();
  C3DGeomObject* solid = C3DScene::GetRightNode(scene_->GetChildNode(scene_->GetRoot()))->GetGeomObject();
  EXPECT_TRUE(renderer_->HasTransparency(static_cast<const C3DBaseObject*>(clear)));
  EXPECT_FALSE(renderer_->HasTransparency(static_cast<const C3DBaseObject*>(solid)));

  // A partial flush leaves the tables as they were.
  scene_->GetMaterialByID(glass_)->SetTransparencyFactor(0, 0.0f);
  // The glass is opaque by now, but the partial flush still answers from the old tables. The full
  // flush after it rebuilds them and finds no transparent object left.
  renderer_->FlushBeginScene(true);
  EXPECT_TRUE(renderer_->HasTransparency(static_cast<const C3DBaseObject*>(clear)));
  renderer_->FlushBeginScene(false);
  EXPECT_FALSE(renderer_->HasTransparentObjects());
}
