// The fixed-pipeline renderer on Mesa's compatibility profile, off screen in
// pbuffers: what it can show, lit and textured frames read back, the GL
// objects it records and releases, display lists rebuilt for changed
// objects, transparency, picking and the coverage mask.
#include <GL/glew.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "3dqorl/geometry/channel_lists.h"
#include "3dqorl/objects/dependent_channels.h"
#include "3dqorl/objects/geom_object.h"
#include "3dqorl/objects/patch.h"
#include "3dqorl/objects/primitives.h"
#include "3dqorl/render/gl2_renderer.h"
#include "3dqorl/render/view_3d.h"
#include "3dqorl/scene/keyframe.h"
#include "3dqorl/scene/material.h"
#include "3dqorl/scene/scene.h"
#include "bitmapqorl/bitmaps/pixel_bitmaps.h"
#include "qorltools/services/app_profile.h"
#include "tests/3dqorl/scene/scene_archive_support.h"

namespace fs = std::filesystem;

namespace {

constexpr int kSize = 120;

struct Rgb {
  int r, g, b;
};

class GL2Renderer : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("gl2_renderer_" + std::to_string(getpid()));
    fs::create_directories(dir_);
    profile_.SetProfileFile(CXTString<wchar_t>((dir_ / "app.ini").c_str()));
    SetApplicationProfile(&profile_);
    profile_.WriteProfileInt(L"Render", L"GL2", 1);
    SetRendererFactory(&CreateFixedPipelineRenderer);
    scene_ = new C3DScene;
  }
  void TearDown() override {
    if (view_ != nullptr) {
      view_->DeleteMemoryRendering();
      delete view_;
    }
    DeleteMe(scene_);
    CMaterialMapCache::Delete();
    SetRendererFactory(nullptr);
    SetApplicationProfile(nullptr);
    fs::remove_all(dir_);
  }

  C3DMaterial* Material(const CRGBColor& colour, float transparency = 0) {
    C3DMaterial* m = scene_->GetMaterials().CreateNewMaterial();
    m->SetDiffuseColor(0, colour);
    m->SetAmbientColor(0, colour);
    m->SetTransparencyFactor(0, transparency);
    return m;
  }
  C3DSceneNode* Cube(const C3DTPoint<float>& centre, float size, unsigned int material, const wchar_t* name) {
    return scenetest::Add(*scene_, nullptr, name, CreateCubeObject(centre, size, size, size, true, material, 1));
  }
  // The view over the scene, framed and flushed.
  void Open(unsigned long long extraFlags = 0, unsigned long long clearedFlags = 0) {
    view_ = new C3DView;
    ASSERT_EQ(view_->CreateMemoryRendering(kSize, kSize, 32), 1);
    ASSERT_EQ(view_->GetRendererClass(), C3DRendererOpenGL2::kRendererClass);
    view_->SetScene(scene_, GLUPDATE_FRAME);
    view_->SetBackgroundColor(0, 0, 0);
    GlViewSettings s = view_->GetViewSettings();
    s.changeMask = GlViewSettings::GLVS_APPLY_FLAGS;
    s.viewFlags = (GLVIEW_DEFAULT_FLAGS | extraFlags) & ~clearedFlags;
    view_->SetViewSettings(s);
    view_->UpdateView(GLUPDATE_FLUSH_ALL);
  }
  C3DRendererOpenGL2* Renderer() { return static_cast<C3DRendererOpenGL2*>(view_->GetRenderer()); }
  // A fresh frame's pixel (x, y from the top).
  Rgb Pixel(int x, int y) {
    Bitmap* b = view_->CreateBitmapFromScene();
    EXPECT_NE(b, nullptr);
    if (b == nullptr) return {-1, -1, -1};
    const rgbaPixel p = static_cast<const rgbaPixel*>(b->GetLine(y))[x];
    DeleteMe(b);
    return {p.r, p.g, p.b};
  }
  C3DSceneNode* PickAt(const CXRect& r, unsigned int flags = 0) {
    C3DNodeArray picked;
    const unsigned int n = view_->GetRenderer()->SelectNodesFromRect(&picked, r, flags);
    EXPECT_EQ(n, unsigned(picked.GetSize()));
    return n == 1 ? picked[0] : nullptr;
  }
  // A texture file of one colour, its picture already in the maps' cache at
  // the size the renderer asks with low-resolution textures (the default):
  // 2048, the profile's default.
  CXTString<wchar_t> TextureFile(const char* name, int w, int h, Rgb c) {
    const fs::path path = dir_ / name;
    std::ofstream(path) << "texture";
    auto* bitmap = new rgbBitmap(w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        rgbPixel& p = static_cast<rgbPixel*>(bitmap->GetLine(y))[x];
        p.r = uint8_t(c.r), p.g = uint8_t(c.g), p.b = uint8_t(c.b);
      }
    const CXTString<wchar_t> file(path.c_str());
    CMaterialMapCache::Add(file, CXTString<wchar_t>(), 2048, false, bitmap);
    DeleteMe(bitmap);  // the cache holds its own reference
    return file;
  }

  fs::path dir_;
  CApplicationProfile profile_;
  C3DScene* scene_ = nullptr;
  C3DView* view_ = nullptr;
};

}  // namespace

TEST(GL2RendererFlags, WhatTheFixedPipelineCanShow) {
  struct Case {
    unsigned long long in, previous, out;
    bool reflush;
  };
  const Case cases[] = {
      // Matcap and normal-map modes become solid; shadows, mirror and
      // vignetting are never shown.
      {0x8 | 0x100000 | 0xE0000000ull, 0x8 | 0x100000, 0x2 | 0x100000, false},
      {0x4 | 0x1000, 0x4 | 0x1000, 0x2 | 0x1000, false},
      // Wireframe: the selection box on, texturing, user normals, vertex
      // colours and smooth shading off.
      {0x1 | 0x1E0000 | 0x20000000, 0, 0x1 | 0x2000000, false},
      // Smooth to flat shading in solid mode: a reflush, and no user normals
      // or vertex colours without smooth shading.
      {0x2 | 0xC0000, 0x2 | 0x1C0000, 0x2, true},
      {0x2 | 0x100000, 0x2 | 0x100000, 0x2 | 0x100000, false},
  };
  C3DRendererOpenGL2 renderer(nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.in);
    bool reflush = false;
    EXPECT_EQ(renderer.AdjustViewFlags(c.in, c.previous, reflush), c.out);
    EXPECT_EQ(reflush, c.reflush);
  }
  EXPECT_EQ(renderer.GetRendererClass(), 0x474C3220u);
}

TEST(GL2RendererFlags, TextureUploadSizes) {
  struct Case {
    int w, h, limit, uw, uh;
  };
  const Case cases[] = {{300, 200, 4096, 512, 256}, {300, 200, 256, 256, 256}, {1, 3, 4096, 4, 4},
                        {5000, 4096, 16384, 8192, 4096}, {5000, 64, 4096, 4096, 64}};
  for (const Case& c : cases) {
    const CXSize s = TextureUploadSize(c.w, c.h, c.limit);
    EXPECT_EQ(s.cx, c.uw) << c.w << "x" << c.h << " / " << c.limit;
    EXPECT_EQ(s.cy, c.uh) << c.w << "x" << c.h << " / " << c.limit;
  }
}

TEST_F(GL2Renderer, ALitCubeShowsItsMaterial) {
  Cube({0, 0, 0}, 1, Material(CRGBColor(255, 0, 0))->GetMaterialID(), L"cube");
  Open();
  const Rgb centre = Pixel(kSize / 2, kSize / 2);
  EXPECT_GT(centre.r, 80);
  EXPECT_LT(centre.g, 20);
  EXPECT_LT(centre.b, 20);
  const Rgb corner = Pixel(1, 1);
  EXPECT_EQ(corner.r + corner.g + corner.b, 0);
}

TEST_F(GL2Renderer, ListsPerKindAndTheirRelease) {
  C3DSceneNode* a = Cube({0, 0, 0}, 1, Material(CRGBColor(255, 0, 0))->GetMaterialID(), L"a");
  C3DSceneNode* b = Cube({2, 0, 0}, 1, Material(CRGBColor(0, 0, 255))->GetMaterialID(), L"b");
  // One transparent face on a: its opaque faces and that face get lists of
  // their own.
  const unsigned int glass = Material(CRGBColor(0, 255, 0), 0.5f)->GetMaterialID();
  static_cast<C3DFaceList*>(a->GetGeomObject()->GetFaceList())->SetFaceMaterial(0, glass);
  Open();
  C3DRendererOpenGL2* r = Renderer();
  CGLActivate active(view_);
  const unsigned long long keyA = a->GetGeomObject()->GetObjectID(), keyB = b->GetGeomObject()->GetObjectID();
  for (unsigned int kind : {1u, 2u, 4u}) EXPECT_NE(r->FindGLObject(keyA, kind), 0xFFFFFFFFu) << kind;
  EXPECT_NE(r->FindGLObject(keyB, 2), 0xFFFFFFFFu);
  EXPECT_EQ(r->FindGLObject(keyB, 4), 0xFFFFFFFFu);  // b has nothing transparent
  EXPECT_TRUE(r->HasCompiledLists(a->GetGeomObject()));

  // A nested list creates nothing.
  const unsigned int before = r->FindGLObject(keyB, 2);
  r->BeginCallList(a->GetGeomObject(), 8);
  r->BeginCallList(b->GetGeomObject(), 2);
  r->EndCallList();
  r->EndCallList();
  EXPECT_EQ(r->FindGLObject(keyB, 2), before);
  EXPECT_NE(r->FindGLObject(keyA, 8), 0xFFFFFFFFu);

  // Releasing one object's lists leaves the other's.
  EXPECT_TRUE(r->ReleaseGLObjects(0xFFF, a->GetGeomObject()));
  EXPECT_EQ(r->FindGLObject(keyA, 2), 0xFFFFFFFFu);
  EXPECT_FALSE(r->HasCompiledLists(a->GetGeomObject()));
  EXPECT_EQ(r->FindGLObject(keyB, 2), before);
  EXPECT_TRUE(glIsList(before));
  EXPECT_FALSE(r->ReleaseGLObjects(0xFFF, a->GetGeomObject()));
}

TEST_F(GL2Renderer, AChangedObjectGetsItsListsRebuilt) {
  C3DSceneNode* node = Cube({0, 0, 0}, 1, Material(CRGBColor(255, 255, 255))->GetMaterialID(), L"cube");
  Cube({0, 0, 0}, 3, 0, L"frame")->GetBaseObject()->SetFlags(16, true);  // framed, never drawn
  Open();
  EXPECT_GT(Pixel(kSize / 2, kSize / 2).r, 60);
  // The object's points move out of sight: after the incremental flush the
  // centre shows the background.
  auto* points = static_cast<C3DPointList*>(node->GetGeomObject()->GetPointList());
  for (int i = 0; i < points->GetSize(); ++i) (*points)[i]->x += 50;
  node->GetGeomObject()->Invalidate(2048, true);
  view_->UpdateView(GLUPDATE_FLUSH_CHANGED);
  EXPECT_EQ(Pixel(kSize / 2, kSize / 2).r, 0);
}

TEST_F(GL2Renderer, TransparentFacesBlendOverWhatIsBehind) {
  // A half-transparent red cube in front of an opaque blue one, whichever
  // way the camera looks: the centre shows both.
  Cube({0, 0, 0}, 0.6f, Material(CRGBColor(0, 0, 255))->GetMaterialID(), L"inner");
  Cube({0, 0, 0}, 1.2f, Material(CRGBColor(255, 0, 0), 0.5f)->GetMaterialID(), L"glass");
  Open();
  const Rgb centre = Pixel(kSize / 2, kSize / 2);
  EXPECT_GT(centre.r, 30);
  EXPECT_GT(centre.b, 30);
  // Without transparency display the glass is drawn as it is, opaque
  // where it has been drawn last.
  EXPECT_TRUE(Renderer()->HasTransparentObjects());
}

TEST_F(GL2Renderer, TexturesAreRoundedSharedAndDrawn) {
  C3DMaterial* m1 = Material(CRGBColor(255, 255, 255));
  C3DMaterial* m2 = Material(CRGBColor(255, 255, 255));
  const CXTString<wchar_t> path = TextureFile("wood.bmp", 300, 200, {200, 100, 50});
  m1->AddMaterialMap(path, 1, CMaterialMap::MAP_DIFFUSE, CMaterialMap::PROJECTION_UVW);
  m2->AddMaterialMap(path, 1, CMaterialMap::MAP_DIFFUSE, CMaterialMap::PROJECTION_UVW);
  m1->SetFlags(2, true);  // drawn white under its texture
  Cube({0, 0, 0}, 1, m1->GetMaterialID(), L"a");
  Cube({0, 0, 0}, 0.5f, m2->GetMaterialID(), L"b");  // inside a
  Open();
  C3DRendererOpenGL2* r = Renderer();
  CGLActivate active(view_);
  const unsigned int t1 = r->FindGLObject(m1->GetMaterialID(), 0x1000);
  const unsigned int t2 = r->FindGLObject(m2->GetMaterialID(), 0x1000);
  ASSERT_NE(t1, 0xFFFFFFFFu);
  EXPECT_EQ(t1, t2);
  GLint w = 0, h = 0;
  glBindTexture(GL_TEXTURE_2D, t1);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
  EXPECT_EQ(w, 512);
  EXPECT_EQ(h, 256);
  // One use per material, however often a material is mapped.
  unsigned int uses = 0;
  r->InitMaterialMapping(m1->GetMaterialID(), C3DRendererBase::MAPPING_INIT);
  EXPECT_TRUE(r->GetTextureUseCounts().Find(t1, uses));
  EXPECT_EQ(uses, 2u);
  // Mapping one material again keeps the texture of the other.
  r->InitMaterialMapping(m2->GetMaterialID(), C3DRendererBase::MAPPING_MATERIAL_CHANGED);
  EXPECT_TRUE(glIsTexture(t1));
  EXPECT_EQ(r->FindGLObject(m1->GetMaterialID(), 0x1000), t1);
  EXPECT_EQ(r->FindGLObject(m2->GetMaterialID(), 0x1000), t1);
  active.Deactivate();

  // The texture's colour shows on the cube, the lighting scaling it.
  const Rgb c = Pixel(kSize / 2, kSize / 2);
  ASSERT_GT(c.r, 40);
  EXPECT_NEAR(double(c.g) / c.r, 0.5, 0.08);
  EXPECT_NEAR(double(c.b) / c.r, 0.25, 0.08);
  // Without texturing the white material shows.
  GlViewSettings s = view_->GetViewSettings();
  s.viewFlags &= ~GLVIEW_TEXTURE;
  s.changeMask = GlViewSettings::GLVS_APPLY_FLAGS | GlViewSettings::GLVS_APPLY_UPDATE;
  view_->SetViewSettings(s);
  view_->UpdateView(GLUPDATE_FLUSH_ALL);
  const Rgb plain = Pixel(kSize / 2, kSize / 2);
  EXPECT_NEAR(plain.g, plain.r, 3);
  EXPECT_NEAR(plain.b, plain.r, 3);
}

TEST_F(GL2Renderer, PicksTheNearerNodeAndThroughTheSelection) {
  C3DSceneNode* a = Cube({-0.3f, -0.3f, -0.3f}, 1.2f, Material(CRGBColor(255, 0, 0))->GetMaterialID(), L"a");
  C3DSceneNode* b = Cube({0.3f, 0.3f, 0.3f}, 1.2f, Material(CRGBColor(0, 0, 255))->GetMaterialID(), L"b");
  Cube({0, 0, 0}, 6, 0, L"frame")->GetBaseObject()->SetFlags(16, true);
  Open();
  // The view looks at the scene's centre, inside both cubes.
  const auto& eye = view_->GetViewSettings().camera.GetEye();
  const auto distance = [&](float c) {
    return (eye.x - c) * (eye.x - c) + (eye.y - c) * (eye.y - c) + (eye.z - c) * (eye.z - c);
  };
  C3DSceneNode* nearer = distance(-0.3f) < distance(0.3f) ? a : b;
  C3DSceneNode* farther = nearer == a ? b : a;
  const int c = kSize / 2;
  EXPECT_EQ(PickAt(CXRect(c, c, c, c)), nearer);  // a click
  // Passing the selected node picks the one behind it; it is shown again.
  nearer->SetFlags(2, true);
  EXPECT_EQ(PickAt(CXRect(c, c, c, c), C3DRendererOpenGL2::kPickBehindSelection), farther);
  EXPECT_FALSE(nearer->IsOneFlagSet(1));
  EXPECT_EQ(PickAt(CXRect(c, c, c, c)), nearer);
  // Nothing under the corner.
  C3DNodeArray none;
  EXPECT_EQ(view_->GetRenderer()->SelectNodesFromRect(&none, CXRect(1, 1, 1, 1), 0), 0u);
  EXPECT_EQ(none.GetSize(), 0);
  // The view's own display callback is back.
  EXPECT_EQ(view_->GetRenderer()->GetDisplayCallback(), nullptr);
}

TEST_F(GL2Renderer, ARectanglePicksWhatItCovers) {
  // A cube seen small at the centre under a wide field of view; a rectangle
  // from far up-left to just past the centre covers it.
  C3DSceneNode* small = Cube({0, 0, 0}, 1, Material(CRGBColor(255, 0, 0))->GetMaterialID(), L"small");
  Open();
  GlViewSettings s = view_->GetViewSettings();
  s.camera.SetFov(120);
  s.changeMask = GlViewSettings::GLVS_APPLY_CAMERA;
  view_->SetViewSettings(s);
  const int c = kSize / 2;
  EXPECT_EQ(PickAt(CXRect(c - 50, c - 50, c + 2, c + 2)), small);
  EXPECT_EQ(PickAt(CXRect(2, 2, 20, 20)), nullptr);
}

TEST_F(GL2Renderer, HiddenNodesAreDrawnOnlyAsGhosts) {
  C3DSceneNode* node = Cube({0, 0, 0}, 1, Material(CRGBColor(255, 255, 255))->GetMaterialID(), L"cube");
  node->SetFlags(1, true);
  Open(0, GLVIEW_GHOST_HIDDEN);
  EXPECT_EQ(Pixel(kSize / 2, kSize / 2).r, 0);
  GlViewSettings s = view_->GetViewSettings();
  s.viewFlags |= GLVIEW_GHOST_HIDDEN;
  s.changeMask = GlViewSettings::GLVS_APPLY_FLAGS;
  view_->SetViewSettings(s);
  // Stippled: of two neighbouring pixels one is drawn.
  Bitmap* b = view_->CreateBitmapFromScene();
  ASSERT_NE(b, nullptr);
  const auto* row = static_cast<const rgbaPixel*>(b->GetLine(kSize / 2));
  int drawn = 0;
  for (int x = kSize / 2 - 4; x < kSize / 2 + 4; ++x) drawn += row[x].r > 0;
  DeleteMe(b);
  EXPECT_EQ(drawn, 4);
}

TEST_F(GL2Renderer, CoverageMaskOfAMemoryRendering) {
  profile_.WriteProfileInt(L"Render", L"GLExtPBuf", 0);
  Cube({0, 0, 0}, 1, Material(CRGBColor(255, 0, 0))->GetMaterialID(), L"cube");
  Open();
  ASSERT_FALSE(view_->IsDrawingFlagSet(GLDRAW_PBUFFER));
  Bitmap* b = view_->CreateBitmapFromScene();
  ASSERT_NE(b, nullptr);
  ASSERT_TRUE(b->HasAlpha());
  EXPECT_EQ(static_cast<const rgbaPixel*>(b->GetLine(kSize / 2))[kSize / 2].a, 0);  // covered
  EXPECT_EQ(static_cast<const rgbaPixel*>(b->GetLine(1))[1].a, 0xFF);               // nothing drawn
  DeleteMe(b);
}

// The coverage mask takes the scene's transparency as it is when the mask
// is made: a material made transparent after the flush counts, and the
// object it covers is still in the mask.
TEST_F(GL2Renderer, CoverageMaskTakesTheTransparencyOfNow) {
  profile_.WriteProfileInt(L"Render", L"GLExtPBuf", 0);
  C3DMaterial* material = Material(CRGBColor(255, 0, 0));
  Cube({0, 0, 0}, 1, material->GetMaterialID(), L"cube");
  Open();
  ASSERT_FALSE(Renderer()->HasTransparentObjects());
  material->SetTransparencyFactor(0, 0.5f);
  Bitmap* b = view_->CreateBitmapFromScene();
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(Renderer()->HasTransparentObjects());
  EXPECT_EQ(static_cast<const rgbaPixel*>(b->GetLine(kSize / 2))[kSize / 2].a, 0);  // covered
  EXPECT_EQ(static_cast<const rgbaPixel*>(b->GetLine(1))[1].a, 0xFF);
  DeleteMe(b);
  // Made opaque again: nothing transparent is left.
  material->SetTransparencyFactor(0, 0.0f);
  b = view_->CreateBitmapFromScene();
  ASSERT_NE(b, nullptr);
  EXPECT_FALSE(Renderer()->HasTransparentObjects());
  EXPECT_EQ(static_cast<const rgbaPixel*>(b->GetLine(kSize / 2))[kSize / 2].a, 0);
  DeleteMe(b);
}

TEST_F(GL2Renderer, NormalRescalingAndWindingFollowTheNodeScale) {
  struct Case {
    float x, y, z;
    bool rescale, normalize;
    GLint front;
  };
  const Case cases[] = {{1, 1, 1, false, false, GL_CCW},
                        {2, 2, 2, true, false, GL_CCW},
                        {1, 2, 3, false, true, GL_CCW},
                        {-1, 1, 1, false, false, GL_CW}};
  C3DSceneNode* node = Cube({0, 0, 0}, 1, Material(CRGBColor(255, 255, 255))->GetMaterialID(), L"cube");
  Open();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << "," << c.z);
    C3DScaleKey scale(kKeyIDScale);
    scale.SetVector(C3DTVector<float>(c.x, c.y, c.z));
    node->AddKey(0, scale);
    Pixel(0, 0);
    CGLActivate active(view_);
    EXPECT_EQ(glIsEnabled(GL_RESCALE_NORMAL), GLboolean(c.rescale));
    EXPECT_EQ(glIsEnabled(GL_NORMALIZE), GLboolean(c.normalize));
    GLint front = 0;
    glGetIntegerv(GL_FRONT_FACE, &front);
    EXPECT_EQ(front, c.front);
  }
}

TEST_F(GL2Renderer, LightsAndProjection) {
  Cube({0, 0, 0}, 1, Material(CRGBColor(255, 255, 255))->GetMaterialID(), L"cube");
  Open();
  const auto frame = [&](unsigned long long set, unsigned long long clear, int projection, float zoom) {
    GlViewSettings s = view_->GetViewSettings();
    s.viewFlags = (s.viewFlags | set) & ~clear;
    s.camera.SetProjectionMode(C3DCameraManager::_PROJECTION_MODE(projection));
    s.camera.SetOrthoZoom(zoom);
    s.changeMask = GlViewSettings::GLVS_APPLY_FLAGS | GlViewSettings::GLVS_APPLY_CAMERA;
    view_->SetViewSettings(s);
    Pixel(0, 0);
  };
  // Two lights without specular on the first; a single white-specular spot.
  frame(0, GLVIEW_SINGLE_LIGHT, 1, 1);
  {
    CGLActivate active(view_);
    float specular[4] = {};
    glGetLightfv(GL_LIGHT0, GL_SPECULAR, specular);
    EXPECT_EQ(specular[0], 0.0f);
    EXPECT_TRUE(glIsEnabled(GL_LIGHT1));
  }
  frame(GLVIEW_SINGLE_LIGHT, 0, 1, 1);
  {
    CGLActivate active(view_);
    float specular[4] = {};
    glGetLightfv(GL_LIGHT0, GL_SPECULAR, specular);
    EXPECT_EQ(specular[0], 1.0f);
    EXPECT_TRUE(glIsEnabled(GL_LIGHT0));
    EXPECT_FALSE(glIsEnabled(GL_LIGHT1));
  }
  // Orthographic: zoom 2 shows half the height of zoom 1.
  float heights[2] = {};
  for (int k = 0; k < 2; ++k) {
    frame(0, 0, 2, float(k + 1));
    CGLActivate active(view_);
    float projection[16] = {};
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    ASSERT_NE(projection[5], 0.0f);
    heights[k] = 2.0f / projection[5];
    EXPECT_EQ(projection[15], 1.0f);  // no perspective
  }
  EXPECT_NEAR(heights[1], heights[0] / 2, heights[0] * 1e-4);
}

// Every corner of the object green, in a vertex-colour channel of that id.
static bool AddGreenCorners(C3DGeomObject& object, unsigned int channel) {
  if (object.GetChannels()->AddChannel(CHANNEL_VC, channel) == nullptr) return false;
  CVCFaceList* faces = nullptr;
  CVCPointList* colours = nullptr;
  if (object.GetChannels()->GetVCChannelByID(channel, faces, colours) == nullptr) return false;
  colours->SetSize(1);
  static_cast<CVCPoint*>((*colours)[0])->color = CRGBColor(0, 255, 0);
  const unsigned int count = object.GetFaceList()->GetSize();
  faces->SetSize(int(count));
  for (unsigned int i = 0; i < count; ++i) {
    int* corners = faces->SetFaceSize(i, object.GetFaceList()->GetFaceSize(i));
    for (int k = 0; k < object.GetFaceList()->GetFaceSize(i); ++k) corners[k] = 0;
  }
  return true;
}

TEST_F(GL2Renderer, VertexColoursOnlyWithSmoothShading) {
  C3DMaterial* red = Material(CRGBColor(255, 0, 0));
  C3DSceneNode* node = Cube({0, 0, 0}, 1, red->GetMaterialID(), L"cube");
  // Every corner green, fully mixed in.
  C3DGeomObject* cube = node->GetGeomObject();
  const unsigned int channel = 7;
  ASSERT_TRUE(AddGreenCorners(*cube, channel));
  red->SetVertexColor(0, channel, 1.0f);
  struct Case {
    bool smooth, green;
  };
  for (const Case c : {Case{true, true}, Case{false, false}}) {
    SCOPED_TRACE(c.smooth);
    if (view_ != nullptr) {
      view_->DeleteMemoryRendering();
      delete view_;
    }
    Open(GLVIEW_VERTEX_COLORS, c.smooth ? 0ull : 0ull + GLVIEW_GOURAUD);
    const Rgb centre = Pixel(kSize / 2, kSize / 2);
    // The corners' green takes over the diffuse colour; the material's red
    // ambient stays.
    EXPECT_EQ(centre.g > 2 * centre.r, c.green) << centre.r << " " << centre.g;
    EXPECT_EQ(centre.r > 2 * centre.g, !c.green) << centre.r << " " << centre.g;
  }
}

// The geometry's own vertex-colour channel comes first: its colours show
// also on faces whose material the scene does not know (and so names no
// channel).
TEST_F(GL2Renderer, TheGeometrysOwnVertexColoursComeFirst) {
  C3DSceneNode* node = Cube({0, 0, 0}, 1, 4242, L"cube");
  C3DGeomObject* cube = node->GetGeomObject();
  const unsigned int channel = 7;
  ASSERT_TRUE(AddGreenCorners(*cube, channel));
  cube->SetGlobalVCChannel(channel, 1.0f);
  Open(GLVIEW_VERTEX_COLORS);
  const Rgb centre = Pixel(kSize / 2, kSize / 2);
  EXPECT_GT(centre.g, 2 * centre.r + 20) << centre.r << " " << centre.g << " " << centre.b;
  EXPECT_GT(centre.g, 2 * centre.b + 20) << centre.r << " " << centre.g << " " << centre.b;
}

// A patch without a level of its own takes the 3D preferences' patch level
// when it is flushed, and is drawn refined to it.
TEST_F(GL2Renderer, APatchWithoutLevelTakesThePreferencesLevel) {
  auto* patch = new C3DPatch;
  C3DObject* cage = CreateCubeObject(C3DTPoint<float>(0, 0, 0), 1, 1, 1, true, Material(CRGBColor(255, 255, 255))->GetMaterialID(), 1);
  patch->SetPointList(new C3DPointList, true);
  patch->SetFaceList(new C3DFaceList, true);
  *patch->GetPointList() = *cage->GetPointList();
  *patch->GetFaceList() = *cage->GetFaceList();
  DeleteMe(cage);
  scenetest::Add(*scene_, nullptr, L"patch", patch);
  ASSERT_EQ(patch->GetLevel(), C3DPatch::kLevelNotSet);
  C3DPatch::SetLevelPreference([]() -> unsigned int { return 2; });
  Open();
  C3DPatch::SetLevelPreference(nullptr);
  EXPECT_EQ(patch->GetLevel(), 2);
  EXPECT_GT(Pixel(kSize / 2, kSize / 2).r, 50);
}

TEST_F(GL2Renderer, OverlaysOfTheSelectedNode) {
  C3DSceneNode* node = Cube({0, 0, 0}, 1, Material(CRGBColor(0, 0, 255))->GetMaterialID(), L"cube");
  node->SetFlags(2, true);
  // Pixels of the overlay colours: the normals red, the box green.
  // Off screen, selection marks are kept out of captures; offScreen false
  // draws as a window would.
  const auto overlayPixels = [&](unsigned long long flags, bool offScreen = true) {
    Open(flags, (GLVIEW_SELECTION_BBOX | GLVIEW_SELECTION_NORMALS) & ~flags);
    if (!offScreen) view_->SetDrawingFlag(GLDRAW_OFFSCREEN, false);
    Bitmap* b = view_->CreateBitmapFromScene();
    int red = 0, green = 0;
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) {
        const rgbaPixel& p = static_cast<const rgbaPixel*>(b->GetLine(y))[x];
        red += p.r > 100 && p.b < 50;
        green += p.g > 100 && p.r < 50 && p.b < 50;
      }
    DeleteMe(b);
    view_->SetDrawingFlag(GLDRAW_OFFSCREEN, true);
    view_->DeleteMemoryRendering();
    delete view_;
    view_ = nullptr;
    return std::pair(red, green);
  };
  const auto none = overlayPixels(0);
  EXPECT_EQ(none.first + none.second, 0);
  const auto normals = overlayPixels(GLVIEW_SELECTION_NORMALS);
  EXPECT_GT(normals.first, 4);
  EXPECT_EQ(normals.second, 0);
  EXPECT_EQ(overlayPixels(GLVIEW_SELECTION_BBOX).second, 0);
  const auto box = overlayPixels(GLVIEW_SELECTION_BBOX, false);
  EXPECT_GT(box.second, 20);
  EXPECT_EQ(box.first, 0);
}

// Point and face numbers and the axis letters are outline-font text: the
// font's glyph lists are recorded, and the labels change the pixels around
// what they label.
TEST_F(GL2Renderer, IndexLabelsAndAxisLettersAreDrawnWithTheOutlineFont) {
  C3DSceneNode* node = Cube({0, 0, 0}, 1, Material(CRGBColor(60, 60, 60))->GetMaterialID(), L"cube");
  node->SetFlags(2, true);
  const auto picture = [&](unsigned long long flags) {
    if (view_ != nullptr) {
      view_->DeleteMemoryRendering();
      delete view_;
      view_ = nullptr;
    }
    Open(flags, (GLVIEW_POINT_NUMBERS | GLVIEW_FACE_NUMBERS | GLVIEW_SELECTION_AXES) & ~flags);
    std::vector<rgbaPixel> pixels;
    Bitmap* b = view_->CreateBitmapFromScene();
    for (int y = 0; b != nullptr && y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) pixels.push_back(static_cast<const rgbaPixel*>(b->GetLine(y))[x]);
    DeleteMe(b);
    return pixels;
  };
  const auto differing = [](const std::vector<rgbaPixel>& a, const std::vector<rgbaPixel>& b) {
    int n = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
      n += std::abs(a[i].r - b[i].r) + std::abs(a[i].g - b[i].g) + std::abs(a[i].b - b[i].b) > 60 ? 1 : 0;
    return n;
  };
  const std::vector<rgbaPixel> plain = picture(0);
  ASSERT_EQ(plain.size(), size_t(kSize * kSize));
  EXPECT_EQ(Renderer()->GetFontList(nullptr), 0xFFFFFFFFu) << "no font before any text";
  for (const unsigned long long flags : {0ull + GLVIEW_POINT_NUMBERS, 0ull + GLVIEW_FACE_NUMBERS}) {
    SCOPED_TRACE(flags);
    EXPECT_GT(differing(plain, picture(flags)), 30);
    // Characters 0 .. 126, one list each, recorded as the font's block.
    const unsigned int base = Renderer()->GetFontList(nullptr);
    ASSERT_NE(base, 0xFFFFFFFFu);
    CGLActivate active(view_);
    EXPECT_TRUE(glIsList(base + '0') && glIsList(base + 126));
  }
  // The axis letters are drawn in the axes' colours: green X beside the
  // green axis line.
  const std::vector<rgbaPixel> axes = picture(GLVIEW_SELECTION_AXES);
  int green = 0;
  for (const rgbaPixel& p : axes) green += p.g > 150 && p.r < 80 && p.b < 80 ? 1 : 0;
  EXPECT_GT(green, 15);
  // Releasing the context's objects takes the font's lists too.
  {
    CGLActivate active(view_);
    Renderer()->DeleteGLContext();
  }
  EXPECT_EQ(Renderer()->GetFontList(nullptr), 0xFFFFFFFFu);
}

TEST_F(GL2Renderer, TheEngineCallbacksCanKeepGeometryOut) {
  Cube({0, 0, 0}, 1, Material(CRGBColor(255, 255, 255))->GetMaterialID(), L"cube");
  Open();
  struct Case {
    const char* name;
    void (*install)(C3DRendererBase*);
    bool drawn;
  };
  const Case cases[] = {
      {"none", [](C3DRendererBase*) {}, true},
      {"begin-node refuses",
       [](C3DRendererBase* r) {
         r->SetBeginNodeCallback([](C3DRendererOpenGL2*, _RenderElement*, _CallListType&, void*) { return false; });
       },
       false},
      {"faces skipped",
       [](C3DRendererBase* r) {
         r->SetFaceCallback([](C3DRendererOpenGL2*, _RenderElement*, void*) { return _FACE_RESULT(4); });
       },
       false},
      {"faces accepted at once",
       [](C3DRendererBase* r) {
         r->SetFaceCallback([](C3DRendererOpenGL2*, _RenderElement*, void*) { return _FACE_RESULT(0x10); });
       },
       true},
      {"solid pass vetoed",
       [](C3DRendererBase* r) {
         r->SetDisplayCallback([](C3DRendererOpenGL2*, C3DSceneNode* node, glCallbackDisplayState state,
                                  unsigned int bits, void*) { return !(node == nullptr && state == 0 && bits == 2); });
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    C3DRendererBase* r = view_->GetRenderer();
    r->SetBeginNodeCallback(nullptr);
    r->SetFaceCallback(nullptr);
    r->SetDisplayCallback(nullptr);
    c.install(r);
    view_->UpdateView(GLUPDATE_FLUSH_ALL);
    EXPECT_EQ(Pixel(kSize / 2, kSize / 2).r > 40, c.drawn);
  }
}

TEST_F(GL2Renderer, FontListsAreRecordedAndGoWithTheContext) {
  Open();
  C3DRendererOpenGL2* r = Renderer();
  CGLActivate active(view_);
  EXPECT_EQ(r->GetFontList(nullptr), 0xFFFFFFFFu);
  const unsigned int base = r->InitFont(nullptr, 0, 126);
  ASSERT_NE(base, 0xFFFFFFFFu);
  EXPECT_EQ(r->InitFont(nullptr, 0, 126), base);  // found again
  EXPECT_EQ(r->GetFontList(nullptr), base);
  EXPECT_TRUE(glIsList(base + 126));
  r->DeleteGLContext();
  EXPECT_EQ(r->GetFontList(nullptr), 0xFFFFFFFFu);
  EXPECT_FALSE(glIsList(base));
}

TEST_F(GL2Renderer, CurvesAreLineStripsOrLoops) {
  auto* curve = new C3DCurve;
  curve->SetPointList(new C3DPointList, true);
  auto* points = static_cast<C3DPointList*>(curve->GetPointList());
  points->SetSize(4);
  (*points)[1]->Set(1, 0, 0), (*points)[2]->Set(1, 1, 0), (*points)[3]->Set(0, 1, 0);
  curve->SetMaterialID(Material(CRGBColor(0, 255, 0))->GetMaterialID());
  scenetest::Add(*scene_, nullptr, L"curve", curve);
  Open();
  // The square faces the camera, about the scene's centre.
  const C3DCameraManager& camera = view_->GetViewSettings().camera;
  const C3DTVector<float> right = camera.GetRightAxis(), up = camera.GetUpAxis();
  const float corners[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
  for (int i = 0; i < 4; ++i)
    (*points)[i]->Set(0.5f + corners[i][0] * right.x + corners[i][1] * up.x,
                      0.5f + corners[i][0] * right.y + corners[i][1] * up.y,
                      corners[i][0] * right.z + corners[i][1] * up.z);
  // The green pixels of the curve's lines.
  const auto greenPixels = [&](unsigned int info, unsigned long long flags) {
    curve->SetCurveInfo(info);
    GlViewSettings s = view_->GetViewSettings();
    s.viewFlags = (GLVIEW_DEFAULT_FLAGS & ~0x2000ull) | flags;
    s.changeMask = GlViewSettings::GLVS_APPLY_FLAGS;
    view_->SetViewSettings(s);
    view_->UpdateView(GLUPDATE_FLUSH_ALL);
    Bitmap* b = view_->CreateBitmapFromScene();
    int count = 0;
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) count += static_cast<const rgbaPixel*>(b->GetLine(y))[x].g > 60;
    DeleteMe(b);
    return count;
  };
  const int open = greenPixels(0, 0), closed = greenPixels(0x1000, 0);
  EXPECT_GT(open, 20);
  EXPECT_GT(closed, open * 5 / 4);
  EXPECT_EQ(greenPixels(0x1001, 0), open);  // closed only for type 0
  EXPECT_EQ(greenPixels(0, 0x2000), 0);     // no point selected
}
