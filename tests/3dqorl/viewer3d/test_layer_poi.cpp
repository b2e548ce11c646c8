// The point-of-interest layer on Mesa off screen: its slot, icon and screen
// areas, clicks on the icon, the note bubble's frame and tail, the note
// texture, and the icon and note drawn for focused and other points.
#include <gtest/gtest.h>

#include "3dqorl/objects/camera.h"
#include "3dqorl/objects/primitives.h"
#include "3dqorl/viewer3d/layer_poi.h"
#include "bitmapqorl/bitmaps/pixel_bitmaps.h"
#include "bitmapqorl/bitmaps/windows_bitmap.h"
#include "tests/3dqorl/render/gl3_test_support.h"
#include "tests/platform/win32/window_test_support.h"

using namespace gl3test;

namespace {

class PoiLayer : public GL3Fixture {
 protected:
  void SetUp() override {
    GL3Fixture::SetUp();
    // The hidden rich-edit control of the notes needs a main window.
    top_ = wintest::MakeTopLevel(L"viewer", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  }
  void TearDown() override {
    if (view_) view_->DeleteMemoryRendering();
    GL3Fixture::TearDown();
    if (top_ != nullptr) DestroyWindow(top_);
  }
  // A cube, and a point of interest on it at marker.
  C3DLayerPOI* Open(int w, int h, const C3DTPoint<float>& marker, const wchar_t* note = L"{\\rtf1 A note}") {
    C3DRendererOpenGL3* r = MakeView(w, h);
    if (r == nullptr) return nullptr;
    auto* scene = new C3DScene;
    cube_ = new C3DSceneNode(CreateCubeObject(C3DTPoint<float>(0, 0, 0), 2, 2, 2, false, 0, 0));
    scene->AddNode(nullptr, cube_, true);
    poiNode_ = new C3DSceneNode(new C3DCamera(OBJECT_KIND_POI));
    scene->AddNode(nullptr, poiNode_, true);
    poi_.SetPosition(marker, marker, marker);
    poi_.SetTargetID(cube_->GetNodeID());
    poi_.SetNote(CXTString<wchar_t>(note));
    SetNodePoi(poiNode_, poi_);
    View().SetScene(scene, GLUPDATE_FRAME);
    DeleteMe(scene);
    View().UpdateView(GLUPDATE_FLUSH_ALL);
    auto* layer = dynamic_cast<C3DLayerPOI*>(r->GetLayer(C3DRendererOpenGL3::GL3_LAYER_POI));
    EXPECT_NE(layer, nullptr);
    return layer;
  }
  void Focus(bool on) {
    GlViewSettings s = View().GetViewSettings();
    s.cameraNode = on ? (long long)poiNode_->GetNodeID() : -1;
    s.changeMask = GlViewSettings::GLVS_APPLY_CAMERA_NODE;
    View().SetViewSettings(s);
  }
  // The window position of a world point through the hit test's matrices.
  POINT WindowOf(const C3DTPoint<float>& p) {
    const GlViewSettings& s = View().GetViewSettings();
    const glmatrix::Mat P = glmatrix::Perspective(45, s.aspectRatio, View().GetRenderer()->GetSafeZNear(),
                                                  View().GetRenderer()->GetSafeZFar());
    const glmatrix::Mat M = glmatrix::FromRowMajor(s.camera.GetViewMatrix());
    GLdouble pd[16], md[16], x = 0, y = 0, z = 0;
    std::copy(P.begin(), P.end(), pd);
    std::copy(M.begin(), M.end(), md);
    const GLint viewport[4] = {0, 0, View().GetActualWidth(), View().GetActualHeight()};
    gluProject(p.x, p.y, p.z, md, pd, viewport, &x, &y, &z);
    return POINT{LONG(std::lround(x)), LONG(std::lround(viewport[3] - y))};
  }

  HWND top_ = nullptr;
  C3DSceneNode* cube_ = nullptr;
  C3DSceneNode* poiNode_ = nullptr;
  C3DPoi poi_;
};

#define POI_OR_SKIP(layer, ...)                                      \
  C3DLayerPOI* layer = Open(__VA_ARGS__);                            \
  if (layer == nullptr) GTEST_SKIP() << "no OpenGL 3 off screen";    \
  CGLActivate active_(&View())

TEST_F(PoiLayer, TheLayerOfSlotElevenWithItsIcon) {
  POI_OR_SKIP(layer, 16, 16, C3DTPoint<float>(0, 0, 1));
  EXPECT_TRUE(layer->CanDisplay(OBJECT_KIND_POI));
  EXPECT_FALSE(layer->CanDisplay(OBJECT_KIND_CAMERA));
  EXPECT_FALSE(layer->CanDisplay(OBJECT_KIND_POLYGON));
  EXPECT_NE(layer->GetIcon().id, 0xFFFFFFFFu);
  EXPECT_EQ(layer->GetIcon().width, 64);
  EXPECT_EQ(layer->GetIcon().height, 64);
}

TEST_F(PoiLayer, FlushingTwiceKeepsOneAreaAndOneNote) {
  POI_OR_SKIP(layer, 16, 16, C3DTPoint<float>(0, 0, 1));
  const unsigned long long id = poiNode_->GetNodeID();
  const int first = layer->GetScreenArea(id);
  ASSERT_NE(first, -1);
  EXPECT_EQ(layer->GetNoteTextureCount(), 1);
  layer->Flush3DObject(poiNode_, nullptr);
  layer->Flush3DObject(poiNode_, nullptr);
  EXPECT_EQ(layer->GetNoteTextureCount(), 1);
  CSelectionManager& areas = View().GetSelectionManager();
  int count = 0;
  for (unsigned int pos = areas.GetFirstScreenArea(); pos != 0xFFFFFFFFu;) {
    const int area = areas.GetNextScreenArea(pos);
    EXPECT_EQ(areas.GetScreenAreaType(area), C3DLayerPOI::kAreaType);
    ++count;
  }
  EXPECT_EQ(count, 1);
  // Nodes of other kinds get nothing.
  layer->Flush3DObject(cube_, nullptr);
  EXPECT_EQ(layer->GetScreenArea(cube_->GetNodeID()), -1);
  // A deleted node loses both.
  C3DDeletedNodeMap gone;
  gone.Insert(id, poiNode_);
  layer->DeletedNodes(gone);
  EXPECT_EQ(layer->GetScreenArea(id), -1);
  EXPECT_EQ(layer->GetNoteTextureCount(), 0);
  layer->Flush3DObject(poiNode_, nullptr);
  layer->FlushScene(true);
  EXPECT_NE(areas.GetFirstScreenArea(), 0xFFFFFFFFu);
  layer->FlushScene(false);
  EXPECT_EQ(areas.GetFirstScreenArea(), 0xFFFFFFFFu);
}

TEST_F(PoiLayer, ClicksHitTheIconWithTwoPixelsToSpare) {
  POI_OR_SKIP(layer, 200, 200, C3DTPoint<float>(0, 0, 0));
  const int area = layer->GetScreenArea(poiNode_->GetNodeID());
  ASSERT_NE(area, -1);
  const POINT c = WindowOf(C3DTPoint<float>(0, 0, 0));
  struct Case {
    bool focused;
    int dx;
    bool hit;
  } cases[] = {{false, 0, true},  {false, 16 + 2, true},  {false, 16 + 3, false},
               {true, 32 + 2, true}, {true, 32 + 3, false}, {true, -(32 + 2), true}};
  for (const Case& k : cases) {
    Focus(k.focused);
    EXPECT_EQ(layer->HitTestArea(area, POINT{c.x + k.dx, c.y}), k.hit) << k.focused << " " << k.dx;
    EXPECT_EQ(layer->HitTestArea(area, POINT{c.x, c.y + k.dx}), k.hit) << k.focused << " " << k.dx;
  }
  EXPECT_TRUE(layer->SelectArea(area));
  poiNode_->SetFlags(1, true);
  EXPECT_FALSE(layer->SelectArea(area));
  EXPECT_FALSE(layer->HitTestArea(-5, c));
}

TEST(PoiBubble, TheTailStripOfTheLayoutLosesItsKeyColour) {
  struct Case {
    C3DPoi::POI_LAYOUT layout;
    int x, y;  // a pixel inside the strip
    int ox, oy;  // one outside it
  } cases[] = {{C3DPoi::POI_BOTTOM, 5, 19, 5, 20}, {C3DPoi::POI_TOP, 5, 30, 5, 29},
               {C3DPoi::POI_RIGHT, 19, 5, 20, 5}, {C3DPoi::POI_LEFT, 30, 5, 29, 5}};
  // The bitmaps' fourth byte is transparency: 0 opaque, 255 see-through.
  for (const Case& c : cases) {
    auto* picture = new rgbaBitmap(50, 50);
    for (int y = 0; y < 50; ++y)
      for (int x = 0; x < 50; ++x) picture->GetLine(y)[x] = rgbaPixel{255, 0, 0, 0};
    picture->GetLine(c.y)[c.x + 1] = rgbaPixel{254, 0, 0, 0};
    C3DLayerPOI::ClearTailStrip(*picture, c.layout, 20);
    EXPECT_EQ(picture->GetLine(c.y)[c.x].a, 255) << c.layout;
    EXPECT_EQ(picture->GetLine(c.oy)[c.ox].a, 0) << c.layout;
    EXPECT_EQ(picture->GetLine(c.y)[c.x + 1].a, 0) << c.layout;  // not the key colour
    DeleteMe(picture);
  }
}

TEST(PoiBubble, TheFrameDrawsTheTailTowardsTheIcon) {
  // Layout "Bottom": the bubble sits under the icon, its tail at the top.
  CBitmap bitmap;
  HDC screen = GetDC(nullptr);
  ASSERT_TRUE(bitmap.CreateCompatibleBitmap(screen, 101, 61));
  ReleaseDC(nullptr, screen);
  {
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    HGDIOBJ previous = dc.SelectObject(bitmap.m_hObject);
    dc.FillSolidRect(0, 0, 101, 61, RGB(255, 255, 255));
    dc.SelectObject(previous);
  }
  C3DLayerPOI::DrawNoteFrame(bitmap, C3DPoi::POI_BOTTOM, RGB(255, 255, 255), 20);
  Bitmap* picture = ConvertFromCBitmap(BITMAP_RGBA, bitmap);
  ASSERT_NE(picture, nullptr);
  auto at = [&](int x, int y) { return static_cast<const rgbaPixel*>(picture->GetLine(y))[x]; };
  // The corners of the strip are the key colour; the tail's middle is the
  // background; the frame's bottom line is grey.
  EXPECT_EQ(at(2, 2).r, 255);
  EXPECT_EQ(at(2, 2).g, 0);
  EXPECT_EQ(at(50, 15).g, 255);
  EXPECT_EQ(at(50, 59).r, 128);
  EXPECT_EQ(at(50, 40).g, 255);
  DeleteMe(picture);
}

TEST_F(PoiLayer, TheNoteTextureIsTheBubbleOfTheNote) {
  POI_OR_SKIP(layer, 16, 16, C3DTPoint<float>(0, 0, 1));
  C3DLayerPOI::ExternalGLTexture note = layer->GetNoteTexture(poiNode_->GetNodeID());
  if (note.id == 0xFFFFFFFFu) GTEST_SKIP() << "the note could not be rendered without a main window";
  // At most 400 wide plus the margins (the tail's 30 at the top for
  // layout 3): the text is fitted to the narrowest width that keeps it.
  EXPECT_GT(note.width, 20);
  EXPECT_LE(note.width, 420);
  EXPECT_GT(note.height, 40);
  // Read back as GL texels (scaled to the texture's power-of-two sides),
  // the tail rows at the top (layout "Bottom") hold no opaque red: the key
  // colour beside the tail is see-through.
  GLint tw = 0, th = 0;
  glBindTexture(GL_TEXTURE_2D, note.id);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &tw);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &th);
  ASSERT_GT(tw, 0);
  ASSERT_GT(th, 0);
  std::vector<unsigned char> texels(size_t(tw) * th * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  int keyTexels = 0, opaqueRed = 0;
  for (int y = 0; y < 20 * th / note.height - 1; ++y)
    for (int x = 0; x < tw; ++x) {
      const unsigned char* t = &texels[(size_t(y) * tw + x) * 4];
      if (t[0] < 200 || t[1] > 60 || t[2] > 60) continue;
      ++keyTexels;
      if (t[3] > 128) ++opaqueRed;
    }
  EXPECT_GT(keyTexels, 100);
  EXPECT_EQ(opaqueRed, 0);
  // Without a target node the bubble is empty: margins and frame only.
  C3DPoi alone = poi_;
  alone.SetTargetID(0);
  C3DLayerPOI::ExternalGLTexture empty;
  ASSERT_TRUE(layer->BuildNoteTexture(empty, alone, 0));
  EXPECT_EQ(empty.width, 420);
  EXPECT_EQ(empty.height, 40);
  dynamic_cast<C3DRendererOpenGL3*>(View().GetRenderer())->UnLoadExternalGLTexture(empty);
}

TEST_F(PoiLayer, FocusedPointsShowAFullIconAndTheirNote) {
  POI_OR_SKIP(layer, 200, 200, C3DTPoint<float>(0, 0, 0));
  auto* r = dynamic_cast<C3DRendererOpenGL3*>(View().GetRenderer());
  const GlViewSettings& s = View().GetViewSettings();
  const glmatrix::Mat P = glmatrix::Perspective(s.camera.GetFov(), s.aspectRatio, r->GetSafeZNear(), r->GetSafeZFar());
  const glmatrix::Mat M = glmatrix::FromRowMajor(s.camera.GetViewMatrix());
  float p[16], m[16];
  std::copy(P.begin(), P.end(), p);
  std::copy(M.begin(), M.end(), m);
  // Off screen the layer draws nothing.
  EXPECT_FALSE(layer->RenderNode(poiNode_, p, m, &View(), nullptr));
  View().SetDrawingFlag(GLDRAW_OFFSCREEN, false);
  EXPECT_FALSE(layer->RenderNode(cube_, p, m, &View(), nullptr));
  // Lit pixels around the marker (the window's centre) and below it,
  // where layout "Bottom" puts the note.
  struct Counts {
    int icon = 0, below = 0;
  };
  auto lit = [&](bool focused) {
    Focus(focused);
    glViewport(0, 0, 200, 200);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_DEPTH_TEST);
    EXPECT_TRUE(layer->RenderNode(poiNode_, p, m, &View(), nullptr));
    std::vector<unsigned char> rgba(200 * 200 * 4);
    glReadPixels(0, 0, 200, 200, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    const POINT c = WindowOf(C3DTPoint<float>(0, 0, 0));
    const int cy = 200 - c.y;  // GL rows count from the bottom
    Counts n;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 200; ++x) {
        const unsigned char* px = &rgba[(size_t(y) * 200 + x) * 4];
        if (px[0] + px[1] <= 60) continue;
        if (std::abs(x - c.x) <= 34 && std::abs(y - cy) <= 34) {
          ++n.icon;
        } else if (y < cy - 34) {
          ++n.below;
        }
      }
    return n;
  };
  const Counts small = lit(false);
  const Counts full = lit(true);
  EXPECT_GT(small.icon, 100);
  EXPECT_EQ(small.below, 0);  // no note for a point not looked through
  // Half the side: a quarter of the pixels.
  EXPECT_GT(full.icon, 3 * small.icon);
  EXPECT_LT(full.icon, 5 * small.icon);
  if (layer->GetNoteTexture(poiNode_->GetNodeID()).id != 0xFFFFFFFFu) {
    EXPECT_GT(full.below, 1000);  // the note bubble under the icon
  }
  View().SetDrawingFlag(GLDRAW_OFFSCREEN, true);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace
