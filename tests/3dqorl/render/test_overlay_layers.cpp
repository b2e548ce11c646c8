// The overlay layers of the OpenGL 3 renderer on Mesa off screen: the
// wireframe's display lists, curves, bounding boxes, node axes and the
// tripod, the text layer and the caption, the post-effect quad and the
// section-plane outline. Lines are counted through GL feedback mode.
#include <gtest/gtest.h>

#include <cmath>

#include "3dqorl/objects/primitives.h"
#include "3dqorl/render/gl_text.h"
#include "3dqorl/render/layer_overlay.h"
#include "3dqorl/render/layer_postfx.h"
#include "3dqorl/render/layer_text.h"
#include "3dqorl/scene/keyframe.h"
#include "3dqorl/scene/material.h"
#include "bitmapqorl/bitmaps/pixel_bitmaps.h"
#include "gl3_test_support.h"
#include "qorltools/services/app_paths.h"

using namespace gl3test;

namespace {

// One line segment as feedback reports it: window coordinates and colour.
struct Segment {
  // Positions are x, y and depth. The colour is the one at end a; the colour of end b is not kept,
  // so a line with two colours shows up here only by its first.
  float a[3], b[3];
  float colour[4];
};

// The segments drawn by draw, in window coordinates; polygons count apart.
std::vector<Segment> Feedback(const std::function<void()>& draw, int* polygons = nullptr) {
  // A line takes one token and two vertices of 7 values, 15 in all, so 65536 values hold about
  // 4369 lines.
  std::vector<GLfloat> buffer(1 << 16);
  // GL refuses a new feedback buffer while it is in feedback mode, so the buffer is set before the
  // mode is switched.
  glFeedbackBuffer(GLsizei(buffer.size()), GL_3D_COLOR, buffer.data());
  glRenderMode(GL_FEEDBACK);
  draw();
  // Leaving feedback mode returns the number of values written, or a negative number if the buffer
  // overflowed. In that case the loop below does not run and the result is empty.
  const GLint n = glRenderMode(GL_RENDER);
  std::vector<Segment> out;
  int polygonCount = 0;
  // GL_3D_COLOR writes x, y, z and then red, green, blue, alpha for a vertex.
  constexpr int kVertex = 7;
  for (GLint i = 0; i < n;) {
    const auto token = GLint(buffer[size_t(i++)]);
    // GL writes the reset token instead of the plain one where the stipple pattern starts again,
    // as on the first segment of a strip. Without it those segments would be missed and their
    // values read with the wrong length.
    if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) {
      Segment s{};
      // From i on, values 0 to 2 are the first position, 3 to 6 its colour and 7 to 9 the second
      // position. The second colour, 10 to 13, is skipped by the step of 14.
      std::copy(&buffer[size_t(i)], &buffer[size_t(i)] + 3, s.a);
      std::copy(&buffer[size_t(i) + 3], &buffer[size_t(i)] + 7, s.colour);
      std::copy(&buffer[size_t(i) + kVertex], &buffer[size_t(i) + kVertex] + 3, s.b);
      out.push_back(s);
      i += 2 * kVertex;
    } else if (token == GL_POLYGON_TOKEN) {
      // A polygon carries its corner count ahead of its vertices. Clipping can change that count,
      // so it is read from the buffer and not assumed.
      const auto corners = GLint(buffer[size_t(i++)]);
      i += corners * kVertex;
      ++polygonCount;
    } else if (token == GL_PASS_THROUGH_TOKEN) {
      ++i;
    } else {
      i += kVertex;  // points, bitmaps and pixel rectangles
    }
  }
  if (polygons != nullptr) *polygons = polygonCount;
  return out;
}

// A unit quad in the XZ plane (one face of four corners).
C3DObject* Quad() {
  // The corners are listed in order round the square, so the face has exactly four edges and a
  // triangulated drawing would show up as a fifth line.
  auto* points = new C3DPointList;
  points->SetSize(4);
  (*points)[0]->Set(-1, 0, -1);
  (*points)[1]->Set(1, 0, -1);
  (*points)[2]->Set(1, 0, 1);
  (*points)[3]->Set(-1, 0, 1);
  auto* faces = new C3DFaceList;
  faces->SetSize(1);
  // SetFaceSize gives back the index array of face 0, which has to be filled with one point index
  // per corner.
  int* c = faces->SetFaceSize(0, 4);
  c[0] = 0, c[1] = 1, c[2] = 2, c[3] = 3;
  return new C3DObject(points, faces, nullptr);
}

// A curve through four points of a square.
C3DCurve* Curve(unsigned int info) {
  // The points are listed in order round the square, so an open strip has 3 segments, a closed one
  // 4 and separate pairs 2. The count alone tells the curve types apart.
  auto* curve = new C3DCurve;
  auto* points = new C3DPointList;
  points->SetSize(4);
  (*points)[0]->Set(0, 0, 0);
  (*points)[1]->Set(1, 0, 0);
  (*points)[2]->Set(1, 1, 0);
  (*points)[3]->Set(0, 1, 0);
  curve->SetPointList(points, true);
  curve->SetCurveInfo(info);
  return curve;
}

// Fixture for layers that are called directly, outside a normal frame. A test shows a scene, takes
// the matrices with Matrices and then calls Render or RenderNode on one layer inside Feedback.
class OverlayLayers : public GL3Fixture {
 protected:
  // view_ is null if the test got no view. Memory rendering is ended before the base class tears
  // down the rest.
  void TearDown() override {
    if (view_) view_->DeleteMemoryRendering();
    GL3Fixture::TearDown();
  }
  // The full flush builds what the layers draw from: after Show the wireframe layer already has
  // the list of the object.
  void Show(C3DScene* scene) {
    View().SetScene(scene, GLUPDATE_FRAME);
    DeleteMe(scene);
    View().UpdateView(GLUPDATE_FLUSH_ALL);
  }
  // The view on a new scene of one cube of side 2 at the origin.
  C3DSceneNode* ShowCube() {
    auto* scene = new C3DScene;
    auto* node = new C3DSceneNode(CreateCubeObject(C3DTPoint<float>(0, 0, 0), 2, 2, 2, false, 0, 0));
    scene->AddNode(nullptr, node, true);
    Show(scene);
    return node;
  }
  // Clearing comes after setting, so a bit given in both arguments ends up off. The change mask
  // limits the update to the flags, although a whole copy of the settings is passed.
  void Flags(unsigned long long set, unsigned long long clear) {
    GlViewSettings s = View().GetViewSettings();
    s.viewFlags = (s.viewFlags | set) & ~clear;
    s.changeMask = GlViewSettings::GLVS_APPLY_FLAGS;
    View().SetViewSettings(s);
  }
  // The frame's matrices as the renderer hands them to layers.
  void Matrices(float p[16], float m[16]) {
    // The settings are read at the time of the call, so this belongs after Show. The view matrix
    // is kept by rows and is converted, because GL and the layers take matrices by columns.
    const GlViewSettings& s = View().GetViewSettings();
    const glmatrix::Mat P = glmatrix::Perspective(s.camera.GetFov(), s.aspectRatio, s.safeNear, s.safeFar);
    const glmatrix::Mat M = glmatrix::FromRowMajor(s.camera.GetViewMatrix());
    std::copy(P.begin(), P.end(), p);
    std::copy(M.begin(), M.end(), m);
  }
  // An empty slot and a layer of another type both end as null here and are reported with the slot
  // number. EXPECT is used because the ASSERT macros need a function that returns void.
  template <class T>
  T* Layer(C3DRendererOpenGL3* r, C3DRendererOpenGL3::GL3_LAYER slot) {
    auto* layer = dynamic_cast<T*>(r->GetLayer(slot));
    EXPECT_NE(layer, nullptr) << slot;
    return layer;
  }
};

// This is a macro because GTEST_SKIP returns from the function it stands in; inside a helper it
// would leave only the helper. It also declares r and active_ in the test body, so the activation
// lasts until the test ends.
#define GL3_OR_SKIP(r, w, h)                                  \
  C3DRendererOpenGL3* r = MakeView(w, h);                     \
  if (r == nullptr) GTEST_SKIP() << "no OpenGL 3 off screen"; \
  CGLActivate active_(&View())

// The casts check type and presence at once, since dynamic_cast of a null pointer is null. The
// transform layer fills two slots, and these must be two separate objects.
TEST_F(OverlayLayers, TheRendererFillsTheOverlaySlots) {
  GL3_OR_SKIP(r, 8, 8);
  using R = C3DRendererOpenGL3;
  EXPECT_NE(dynamic_cast<C3DLayerWireFrame*>(r->GetLayer(R::GL3_LAYER_WIREFRAME)), nullptr);
  EXPECT_NE(dynamic_cast<C3DLayerPostFx*>(r->GetLayer(R::GL3_LAYER_POSTFX)), nullptr);
  EXPECT_NE(dynamic_cast<C3DLayerCurve*>(r->GetLayer(R::GL3_LAYER_CURVE)), nullptr);
  EXPECT_NE(dynamic_cast<C3DLayerTransform*>(r->GetLayer(R::GL3_LAYER_TRANSFORM)), nullptr);
  EXPECT_NE(dynamic_cast<C3DLayerBoundingBox*>(r->GetLayer(R::GL3_LAYER_BOUNDING_BOX)), nullptr);
  EXPECT_NE(dynamic_cast<C3DLayerTransform*>(r->GetLayer(R::GL3_LAYER_TRANSFORM_SCENE)), nullptr);
  EXPECT_NE(r->GetLayer(R::GL3_LAYER_TRANSFORM), r->GetLayer(R::GL3_LAYER_TRANSFORM_SCENE));
  EXPECT_NE(dynamic_cast<C3DLayerText*>(r->GetLayer(R::GL3_LAYER_TEXT)), nullptr);
  EXPECT_EQ(r->GetLayer(R::GL3_LAYER_OVERLAY), nullptr);
  EXPECT_EQ(r->GetLayer(R::GL3_LAYER_EXTRA), nullptr);
  // What each one shows.
  struct Case {
    R::GL3_LAYER slot;
    // A mask of the object kinds the layer accepts, tried one bit at a time. For example 0x6F
    // takes 0x1, 0x2, 0x4, 0x8, 0x20 and 0x40 but neither 0x10 nor 0x1000000.
    unsigned int kinds;
  } cases[] = {{R::GL3_LAYER_WIREFRAME, 0x5}, {R::GL3_LAYER_CURVE, 0x2},  {R::GL3_LAYER_BOUNDING_BOX, 0x7},
               {R::GL3_LAYER_TRANSFORM, 0x6F}, {R::GL3_LAYER_TEXT, 0},   {R::GL3_LAYER_POSTFX, 0}};
  for (const Case& c : cases)
    for (unsigned int kind : {0x1u, 0x2u, 0x4u, 0x8u, 0x10u, 0x20u, 0x40u, 0x1000000u})
      EXPECT_EQ(r->GetLayer(c.slot)->CanDisplay(_OBJECT_KINDOF(kind)), (c.kinds & kind) != 0) << c.slot << " " << kind;
  EXPECT_FALSE(r->GetLayer(R::GL3_LAYER_WIREFRAME)->RequireTriangle());
}

// Equal axis lengths other than 1 need only GL_RESCALE_NORMAL, while unequal ones need
// GL_NORMALIZE. A length of 1.000001 still counts as 1, so rounding in a matrix does not switch
// rescaling on.
TEST_F(OverlayLayers, NormalRescalingFollowsTheAxisLengths) {
  GL3_OR_SKIP(r, 8, 8);
  struct Case {
    float sx, sy, sz;
    NormalRescale expected;
  } cases[] = {{1, 1, 1, RESCALE_NONE}, {2, 1, 1, RESCALE_NORMALIZE}, {2, 2, 2, RESCALE_UNIFORM},
               {1, 1, 1.000001f, RESCALE_NONE}, {0.5f, 0.5f, 0.5f, RESCALE_UNIFORM}};
  for (const Case& c : cases) {
    // The translation 5, 6, 7 is there to show that only the three axis columns count.
    const float m[16] = {c.sx, 0, 0, 0, 0, c.sy, 0, 0, 0, 0, c.sz, 0, 5, 6, 7, 1};
    EXPECT_EQ(SetNormalRescale(m), c.expected);
    // Both switches are checked in every case because GL state carries over: going from (2, 1, 1)
    // to (2, 2, 2) has to turn GL_NORMALIZE off as well as turn GL_RESCALE_NORMAL on.
    EXPECT_EQ(glIsEnabled(GL_NORMALIZE), GLboolean(c.expected == RESCALE_NORMALIZE));
    EXPECT_EQ(glIsEnabled(GL_RESCALE_NORMAL), GLboolean(c.expected == RESCALE_UNIFORM));
  }
}

TEST_F(OverlayLayers, AQuadMeshShowsItsFourEdgesAndHidingDropsIt) {
  GL3_OR_SKIP(r, 32, 32);
  auto* scene = new C3DScene;
  auto* node = new C3DSceneNode(Quad());
  scene->AddNode(nullptr, node, true);
  Show(scene);
  auto* wire = Layer<C3DLayerWireFrame>(r, C3DRendererOpenGL3::GL3_LAYER_WIREFRAME);
  // Lists are found by the id of the node's final object, not by the id of the node.
  const unsigned long long id = node->GetFinalObject()->GetObjectID();
  ASSERT_TRUE(wire->IsCompiled(id));
  // 0xFFFFFFFF is the answer for a list that does not exist, as the lookup after InvalidateNode
  // shows.
  EXPECT_NE(wire->FindList(id, C3DLayerWireFrame::LIST_MESH), 0xFFFFFFFFu);
  float p[16], m[16];
  Matrices(p, m);
  const std::vector<Segment> edges = Feedback([&] { wire->Render(p, m, &View(), nullptr); });
  EXPECT_EQ(edges.size(), 4u);  // no diagonal: the polygon as it is
  // A hidden node goes at the next frame, without a flush.
  node->SetFlags(1, true);
  EXPECT_TRUE(Feedback([&] { wire->Render(p, m, &View(), nullptr); }).empty());
  node->SetFlags(1, false);
  // Invalidating removes the list until the next flush rebuilds it.
  wire->InvalidateNode(node);
  EXPECT_FALSE(wire->IsCompiled(id));
  EXPECT_EQ(wire->FindList(id, C3DLayerWireFrame::LIST_MESH), 0xFFFFFFFFu);
  // This rebuilds the lists of one object, with no flush of the view.
  wire->Flush3DObject(node, static_cast<C3DObject*>(*node->GetFinalObject()));
  EXPECT_TRUE(wire->IsCompiled(id));
  // A partial flush keeps the lists, a full one drops them.
  wire->FlushScene(true);
  EXPECT_EQ(wire->GetListCount(), 1u);
  wire->FlushScene(false);
  EXPECT_EQ(wire->GetListCount(), 0u);
  EXPECT_FALSE(wire->IsCompiled(id));
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(OverlayLayers, HiddenFacesAndTheirMaterialsStayOutOfTheWireframe) {
  GL3_OR_SKIP(r, 32, 32);
  auto* scene = new C3DScene;
  C3DObject* object = CreateCubeObject(C3DTPoint<float>(0, 0, 0), 2, 2, 2, false, 0, 0);
  C3DFaceList& faces = *object->GetFaceList();
  const unsigned int total = faces.GetSize();
  // The flags are set before the scene is shown, so the first build of the list already leaves
  // these faces out.
  faces.SetFaceFlags(0, 1, true);      // hidden
  faces.SetFaceFlags(1, 4, true);      // hidden by its material
  faces.SetFaceFlags(2, 0x10, true);   // shown only without view flag 0x2000
  faces.SetFaceFlags(3, 0x50, true);   // ... unless it also has 0x40
  auto* node = new C3DSceneNode(object);
  scene->AddNode(nullptr, node, true);
  Show(scene);
  auto* wire = Layer<C3DLayerWireFrame>(r, C3DRendererOpenGL3::GL3_LAYER_WIREFRAME);
  float p[16], m[16];
  Matrices(p, m);
  auto segments = [&] { return Feedback([&] { wire->Render(p, m, &View(), nullptr); }).size(); };
  const size_t shown = segments();
  EXPECT_GT(shown, 0u);
  // The list was built under the old view flags. It is dropped and built again so that the face
  // with 0x10 alone is judged under the new one.
  Flags(0x2000, 0);
  wire->FlushScene(false);
  wire->Flush3DObject(node, static_cast<C3DObject*>(*node->GetFinalObject()));
  const size_t fewer = segments();
  EXPECT_LT(fewer, shown);
  // The faces of the cube have the same corner count: one face fewer.
  EXPECT_EQ(shown * (total - 3), fewer * (total - 2));
}

TEST_F(OverlayLayers, CurvesDrawTheirTypeAndSelectedPoints) {
  GL3_OR_SKIP(r, 32, 32);
  auto* scene = new C3DScene;
  unsigned int id = kNoMaterialID;
  // CreateNewMaterial writes the new id into its argument, which the curve then uses. Pure blue
  // makes the third colour component 1 on each unselected point.
  scene->GetMaterials().CreateNewMaterial(id)->SetDiffuseColor(0, CRGBColor(0, 0, 255));
  C3DCurve* curve = Curve(0);
  curve->SetMaterialID(id);
  auto* node = new C3DSceneNode(curve);
  scene->AddNode(nullptr, node, true);
  Show(scene);
  auto* layer = Layer<C3DLayerCurve>(r, C3DRendererOpenGL3::GL3_LAYER_CURVE);
  float p[16], m[16];
  Matrices(p, m);
  struct Case {
    unsigned int info;
    size_t segments;
  } cases[] = {{0, 3}, {0x1000, 4}, {1, 2}, {2, 0}};
  for (const Case& c : cases) {
    // The new type takes effect at the next RenderNode; unlike the mesh list above, the curve
    // needs no flush.
    curve->SetCurveInfo(c.info);
    bool drawn = false;
    const auto lines = Feedback([&] { drawn = layer->RenderNode(node, p, m, &View(), nullptr); });
    EXPECT_TRUE(drawn);
    EXPECT_EQ(lines.size(), c.segments) << std::hex << c.info;
    for (const Segment& s : lines) EXPECT_FLOAT_EQ(s.colour[2], 1.0f);
  }
  // A selected point takes the view's selection colour.
  curve->SetCurveInfo(0);
  (*curve->GetPointList())[0]->SetFlags(1, true);
  float selection[4];
  View().GetSelectionMaterial().FloatGetDiffuseColor(0, selection);
  const auto lines = Feedback([&] { layer->RenderNode(node, p, m, &View(), nullptr); });
  ASSERT_EQ(lines.size(), 3u);
  // Segment 0 starts at the selected point 0 and so reports the selection colour. Segment 2 starts
  // at point 2, which is not selected and stays blue.
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(lines[0].colour[k], selection[k], 1e-3) << k;
  EXPECT_FLOAT_EQ(lines[2].colour[2], 1.0f);
  // An empty object draws nothing.
  curve->SetFlags(OBJECT_EMPTY, true);
  EXPECT_FALSE(layer->RenderNode(node, p, m, &View(), nullptr));
}

TEST_F(OverlayLayers, BoxesOnlyForShownSelectedNodesWithTheFlag) {
  GL3_OR_SKIP(r, 32, 32);
  C3DSceneNode* node = ShowCube();
  auto* layer = Layer<C3DLayerBoundingBox>(r, C3DRendererOpenGL3::GL3_LAYER_BOUNDING_BOX);
  float p[16], m[16];
  Matrices(p, m);
  // The flags of memory rendering say off screen; the box is an on-screen overlay.
  View().SetDrawingFlag(GLDRAW_OFFSCREEN, false);
  struct Case {
    bool selected, hidden, flag;
    size_t segments;
  } cases[] = {{true, false, true, 16}, {false, false, true, 0}, {true, true, true, 0}, {true, false, false, 0}};
  for (const Case& c : cases) {
    node->SetFlags(2, c.selected);
    node->SetFlags(1, c.hidden);
    Flags(c.flag ? GLVIEW_SELECTION_BBOX : 0ull, c.flag ? 0ull : GLVIEW_SELECTION_BBOX);
    bool drawn = false;
    const auto lines = Feedback([&] { drawn = layer->RenderNode(node, p, m, &View(), nullptr); });
    EXPECT_EQ(drawn, c.segments > 0);
    ASSERT_EQ(lines.size(), c.segments);
    // The box is drawn with full green.
    for (const Segment& s : lines) EXPECT_EQ(s.colour[1], 1.0f);
  }
  View().SetDrawingFlag(GLDRAW_OFFSCREEN, true);
  node->SetFlags(1, false);
  EXPECT_FALSE(layer->RenderNode(node, p, m, &View(), nullptr));
}

TEST(TransformAxes, AxesAreUnitUnlessTheirSquaresSumToOne) {
  const float third = 1 / std::sqrt(3.0f);
  struct Case {
    float scale;
    float length;
  } cases[] = {{1, 1}, {2, 1}, {third, third}, {0.5f, 1}};
  for (const Case& c : cases) {
    const float m[16] = {c.scale, 0, 0, 0, 0, c.scale, 0, 0, 0, 0, c.scale, 0, 3, 4, 5, 1};
    float axes[3][3];
    C3DLayerTransform::AxesOf(m, axes);
    for (int a = 0; a < 3; ++a) {
      EXPECT_NEAR(axes[a][a], c.length, 1e-6) << c.scale;
      EXPECT_EQ(axes[a][(a + 1) % 3], 0.0f);
    }
  }
}

TEST_F(OverlayLayers, NodeAxesAndTheTripod) {
  GL3_OR_SKIP(r, 32, 32);
  C3DSceneNode* node = ShowCube();
  // The off-screen drawing flag is left alone here: the node axes are drawn in memory rendering
  // too, unlike the bounding box.
  auto* axes = Layer<C3DLayerTransform>(r, C3DRendererOpenGL3::GL3_LAYER_TRANSFORM);
  float p[16], m[16];
  Matrices(p, m);
  node->SetFlags(2, true);
  EXPECT_FALSE(axes->RenderNode(node, p, m, &View(), nullptr));  // without the flag
  Flags(GLVIEW_SELECTION_AXES, 0);
  const auto lines = Feedback([&] { EXPECT_TRUE(axes->RenderNode(node, p, m, &View(), nullptr)); });
  ASSERT_EQ(lines.size(), 3u);
  // The axes come in the order x, y, z and are green, blue and red.
  const float colours[3][3] = {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}};
  for (int a = 0; a < 3; ++a)
    for (int k = 0; k < 3; ++k) EXPECT_EQ(lines[size_t(a)].colour[k], colours[a][k]) << a;
  // The tripod leaves the viewport as it was.
  GLint before[4], after[4];
  glGetIntegerv(GL_VIEWPORT, before);
  int polygons = 0;
  // The tripod is drawn by the second transform layer through Render, not per node. Its solid
  // parts appear as polygons in feedback, so the polygon count is what proves that it was drawn.
  Feedback([&] { EXPECT_TRUE(r->GetLayer(C3DRendererOpenGL3::GL3_LAYER_TRANSFORM_SCENE)->Render(p, m, &View(), nullptr)); },
           &polygons);
  glGetIntegerv(GL_VIEWPORT, after);
  EXPECT_GT(polygons, 0);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(before[k], after[k]);
}

TEST_F(OverlayLayers, TheTextLayerDrawsIndicesOfSelectedObjectsAndTheCaption) {
  GL3_OR_SKIP(r, 64, 64);
  auto* text = Layer<C3DLayerText>(r, C3DRendererOpenGL3::GL3_LAYER_TEXT);
  if (text->GetFontID() <= 0) GTEST_SKIP() << "the text font is not beside the library";
  C3DSceneNode* node = ShowCube();
  float p[16], m[16];
  Matrices(p, m);
  EXPECT_FALSE(text->RenderNode(node, p, m, &View(), nullptr));  // not selected
  node->SetFlags(2, true);
  Flags(GLVIEW_POINT_NUMBERS | GLVIEW_FACE_NUMBERS, 0);
  // The GL matrix stacks get the same matrices as the arguments, so text placed through either of
  // them lands in the same spot.
  glMatrixMode(GL_PROJECTION);
  glLoadMatrixf(p);
  glMatrixMode(GL_MODELVIEW);
  glLoadMatrixf(m);
  // The count is taken before the first numbers are drawn, since it is the increase that shows the
  // digits arriving.
  const int before = GLTextGetStats(text->GetTextContext(), text->GetFontID()).glyphs;
  EXPECT_TRUE(text->RenderNode(node, p, m, &View(), nullptr));
  // Digits of the point and face numbers became glyphs.
  EXPECT_GT(GLTextGetStats(text->GetTextContext(), text->GetFontID()).glyphs, before);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

  // The caption: accents go, the picture is that of the plain letters.
  auto picture = [&](const wchar_t* caption) {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    text->DrawCaption(CXTString<wchar_t>(caption), 4, 20, p, m, &View());
    std::vector<unsigned char> rgba(64 * 64 * 4);
    glReadPixels(0, 0, 64, 64, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return rgba;
  };
  const auto plain = picture(L"Ete");
  // Equal pictures mean that the accented letters were replaced by E and e with the same spacing,
  // not left out or drawn as other glyphs.
  EXPECT_EQ(picture(L"\u00C9t\u00E9"), plain);
  // Counts the pixels whose red is above half, which leaves out the black ground and faint edges
  // of the glyphs.
  auto lit = [](const std::vector<unsigned char>& rgba) {
    int n = 0;
    for (size_t i = 0; i < rgba.size(); i += 4) n += rgba[i] > 128;
    return n;
  };
  EXPECT_GT(lit(plain), 10);
  // A letter that keeps no plain form does not end the caption.
  EXPECT_GT(lit(picture(L"x\u20ACxx")), lit(picture(L"x\u20AC")));
  // Drawing text must not leave blending on for whatever is drawn next.
  EXPECT_EQ(glIsEnabled(GL_BLEND), GL_FALSE);
}

TEST_F(OverlayLayers, TheCaptionNamesTheCameraNodeOrTheRotationMode) {
  GL3_OR_SKIP(r, 8, 8);
  auto* scene = new C3DScene;
  auto* camera = new C3DSceneNode(C3DBaseObject::Create(OBJECT_KIND_CAMERA));
  camera->SetName(CXTString<wchar_t>(L"Front cam"));
  scene->AddNode(nullptr, camera, true);
  Show(scene);
  // One copy of the settings is changed step by step. Only the part named in the change mask is
  // applied, and the mask stays set in the copy until it is assigned again.
  GlViewSettings s = View().GetViewSettings();
  s.camera.SetRotationMode(C3DCameraManager::ROTATION_ORBIT);
  s.camera.SetOrbitAxis(C3DCameraManager::UP_AXIS_Z);
  s.changeMask = GlViewSettings::GLVS_APPLY_CAMERA;
  View().SetViewSettings(s);
  EXPECT_EQ(std::wstring(r->GetCaption()), L"Orbital Mode (Z-UP)");
  s.camera.SetOrbitAxis(C3DCameraManager::UP_AXIS_Y);
  View().SetViewSettings(s);
  EXPECT_EQ(std::wstring(r->GetCaption()), L"Orbital Mode (Y-UP)");
  s.camera.SetRotationMode(C3DCameraManager::ROTATION_FREE);
  View().SetViewSettings(s);
  EXPECT_EQ(std::wstring(r->GetCaption()), L"Free mode");
  // The camera node needs its own mask bit. The copy still holds the free rotation mode, so this
  // also shows that the name of the node takes precedence over the mode.
  s.cameraNode = (long long)camera->GetNodeID();
  s.changeMask = GlViewSettings::GLVS_APPLY_CAMERA_NODE;
  View().SetViewSettings(s);
  EXPECT_EQ(std::wstring(r->GetCaption()), L"Front cam");
}

TEST_F(OverlayLayers, WithoutItsFontTheTextLayerDrawsNothing) {
  GL3_OR_SKIP(r, 8, 8);
  // The application path outlives this test, so the old one is kept and put back.
  const CXTString<wchar_t> kept = GetApplicationPath(false);
  fs::create_directories(dir_ / "empty");
  SetApplicationPath(CXTString<wchar_t>((dir_ / "empty" / "prog").c_str()));
  // The layer looks for its font while it is constructed. The path can therefore be restored right
  // afterwards, and the font id still reports the failure.
  C3DLayerText text(r);
  SetApplicationPath(kept);
  EXPECT_EQ(text.GetFontID(), GLTEXT_CANNOT_OPEN);
  C3DSceneNode* node = ShowCube();
  // The node is selected and the number flag is on, so the missing font is the only thing left
  // that stops the drawing.
  node->SetFlags(2, true);
  Flags(GLVIEW_POINT_NUMBERS, 0);
  float p[16], m[16];
  Matrices(p, m);
  EXPECT_FALSE(text.RenderNode(node, p, m, &View(), nullptr));
  text.DrawCaption(CXTString<wchar_t>(L"caption"), 2, 2, p, m, &View());
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(OverlayLayers, ThePostEffectQuadCoversTheViewport) {
  GL3_OR_SKIP(r, 16, 16);
  auto* layer = Layer<C3DLayerPostFx>(r, C3DRendererOpenGL3::GL3_LAYER_POSTFX);
  // Without a shader there is nothing to run over the picture, and Render reports that it drew
  // nothing.
  EXPECT_FALSE(layer->Render(nullptr, nullptr, &View(), nullptr));
  // A program that failed draws nothing and leaves the depth state.
  const char vs[] =
      "#version 330\nlayout(location=0) in vec2 P;\nlayout(location=1) in vec2 T;\nout vec2 uv;\n"
      "void main(){uv=T;gl_Position=vec4(P,0.0,1.0);}\n";
  const char broken[] = "#version 330\nout vec4 c;\nvoid main(){c=nothing;}\n";
  testing::internal::CaptureStderr();
  // The fragment shader uses an undeclared name, so it cannot compile. The lengths leave out the
  // closing zero of the arrays.
  C3DShader bad(vs, sizeof vs - 1, broken, sizeof broken - 1);
  testing::internal::GetCapturedStderr();
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  // GL_LEQUAL is not the GL default, so a layer that merely reset the depth function to GL_LESS
  // would be noticed below.
  glDepthFunc(GL_LEQUAL);
  EXPECT_FALSE(layer->Render(nullptr, nullptr, &View(), &bad));
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
  GLint func = 0;
  glGetIntegerv(GL_DEPTH_FUNC, &func);
  EXPECT_EQ(func, GL_LEQUAL);
  glDepthFunc(GL_LESS);
  // The texture coordinates run from 0 to 1 over the whole viewport.
  const char fs[] =
      "#version 330\nin vec2 uv;\nuniform vec2 Resolution;\nout vec4 c;\n"
      "void main(){c=vec4(uv, Resolution.x / 32.0, 1.0);}\n";
  // The shader writes the texture coordinates to red and green and the width / 32 to blue. The
  // test sets no Resolution itself, so the value has to come from the layer.
  C3DShader shader(vs, sizeof vs - 1, fs, sizeof fs - 1);
  ASSERT_TRUE(shader.IsValid());
  glViewport(0, 0, 16, 16);
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // In line mode only the outline of the quad would be filled, and the pixels inside would keep
  // the clear colour.
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  EXPECT_TRUE(layer->Render(nullptr, nullptr, &View(), &shader));
  std::vector<unsigned char> rgba(16 * 16 * 4);
  glReadPixels(0, 0, 16, 16, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  // Component k of a pixel; glReadPixels starts with the bottom row, so y = 0 is the lower edge.
  auto at = [&](int x, int y, int k) { return int(rgba[(size_t(y) * 16 + x) * 4 + k]); };
  // Coordinates are sampled at pixel centres: the first is 0.5 / 16, about 8 of 255, and the last
  // 15.5 / 16, about 247. Hence the limits 16 and 240 instead of 0 and 255.
  EXPECT_LT(at(0, 0, 0), 16);
  EXPECT_LT(at(0, 0, 1), 16);
  EXPECT_GT(at(15, 15, 0), 240);
  EXPECT_GT(at(15, 15, 1), 240);
  EXPECT_GT(at(15, 0, 0), 240);
  EXPECT_LT(at(15, 0, 1), 16);
  // The viewport is 16 wide, and 16 / 32 gives half of full blue.
  EXPECT_NEAR(at(8, 8, 2), 128, 2);  // Resolution was the viewport's
  // The picture was cleared with alpha 0, so 255 in this corner comes from the quad.
  EXPECT_EQ(at(0, 15, 3), 255);
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
  GLboolean mask = GL_FALSE;
  glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
  EXPECT_EQ(mask, GL_TRUE);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST(SectionSquare, GrowsWithThePlanesDistanceToTheCentre) {
  using P = C3DTPoint<float>;
  struct Case {
    P centre, position;
    float half;
  } cases[] = {{P(0, 0, 0), P(0, 0, 0), 5}, {P(0, 0, 0), P(3, -1, 9), 8}, {P(1, 1, 1), P(1, -3, 1), 9}};
  for (const Case& c : cases) EXPECT_FLOAT_EQ(C3DLayerSlice::HalfSide(10, c.centre, c.position), c.half);
}

TEST_F(OverlayLayers, TheSectionLayerOutlinesTheFirstPlaneOnly) {
  GL3_OR_SKIP(r, 32, 32);
  ShowCube();
  C3DLayerSlice slice(r);
  EXPECT_FALSE(slice.CanDisplay(OBJECT_KIND_POLYGON));
  float p[16], m[16];
  Matrices(p, m);
  // The outline is drawn only on screen, so the off-screen flag of memory rendering is taken off
  // first.
  View().SetDrawingFlag(GLDRAW_OFFSCREEN, false);
  // The number of lines counts only if Render also reports that it drew.
  auto lines = [&] {
    bool drawn = false;
    const size_t n = Feedback([&] { drawn = slice.Render(p, m, &View(), nullptr); }).size();
    return drawn ? n : size_t(0);
  };
  Flags(GLVIEW_SECTION, 0);
  EXPECT_EQ(lines(), 0u);  // no plane
  GlViewSettings s = View().GetViewSettings();
  auto* planes = new C3DPlaneSection::Array;
  C3DPlaneSection plane;
  plane.angles = C3DTVector<float>(0, 0, 1);
  plane.position = C3DTPoint<float>(0, 0, 0);
  planes->Add(plane);
  plane.angles = C3DTVector<float>(90, 0, 0);
  planes->Add(plane);
  s.sections = planes;
  s.changeMask = GlViewSettings::GLVS_APPLY_SECTIONS;
  View().SetViewSettings(s);
  // A second plane is in the array and would bring the count to 12 if it were outlined too.
  EXPECT_EQ(lines(), 6u);  // four sides and two diagonals of one square
  Flags(0, GLVIEW_SECTION);
  EXPECT_EQ(lines(), 0u);
  // The section flag is on again, so the off-screen flag alone accounts for the zero that follows.
  Flags(GLVIEW_SECTION, 0);
  View().SetDrawingFlag(GLDRAW_OFFSCREEN, true);
  EXPECT_EQ(lines(), 0u);
}

}  // namespace

TEST_F(OverlayLayers, VectorTextsPutTheLabelAndOneLinePerComponentBelowIt) {
  GL3_OR_SKIP(r, 120, 90);
  auto* text = Layer<C3DLayerText>(r, C3DRendererOpenGL3::GL3_LAYER_TEXT);
  if (text->GetFontID() <= 0) GTEST_SKIP() << "the text font is not beside the library";
  float p[16], m[16];
  Matrices(p, m);
  // The rows of the picture with lit pixels, counted in bands of 15 from
  // the label's baseline at y = 80 downwards.
  auto bands = [&](auto draw) {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    draw();
    std::vector<unsigned char> rgba(120 * 90 * 4);
    glReadPixels(0, 0, 120, 90, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    std::vector<int> lit(6, 0);
    for (int y = 0; y < 90; ++y)
      for (int x = 0; x < 120; ++x)
        if (rgba[(size_t(y) * 120 + x) * 4] > 128) {
          // Rows count from the bottom, and a band reaches from 2 below its baseline to 12 above
          // it: y = 92 to 78 is band 0, 77 to 63 band 1. Rows 0 to 2 would give band 6, which the
          // check below leaves out.
          const int band = (80 + 12 - y) / 15;  // baselines at 80, 65, 50...
          if (band >= 0 && band < 6) ++lit[size_t(band)];
        }
    return lit;
  };
  const auto three = bands([&] {
    r->Draw3DVectorText(CXTString<wchar_t>(L"N"), C3DTVector<float>(1, 2, 3), CXPoint(2, 80), p, m);
  });
  const auto four = bands([&] {
    r->Draw4DVectorText(CXTString<wchar_t>(L"N"), C4DTVector<float>(1, 2, 3, 4), CXPoint(2, 80), p, m);
  });
  // Band 0 is the label and bands 1 to 3 are the three components. Band 4 is where the fourth
  // component goes, so it must be empty for the 3D vector and lit for the 4D one.
  for (int band = 0; band < 4; ++band) EXPECT_GT(three[size_t(band)], 5) << band;
  EXPECT_EQ(three[4], 0);
  EXPECT_GT(four[4], 5);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}
