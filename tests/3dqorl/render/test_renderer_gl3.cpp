// The OpenGL 3 renderer on Mesa off screen: its programs, render targets
// and lights, the layer and shader slots with their switches, view flags,
// textures, the frame read back against a golden picture, picking by
// colour ids and the flush with its triangulated copies.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "3dqorl/objects/primitives.h"
#include "3dqorl/render/layer_geom.h"
#include "3dqorl/render/layer_mirror.h"
#include "3dqorl/render/light_manager.h"
#include "3dqorl/render/render_target.h"
#include "3dqorl/render/shader.h"
#include "bitmapqorl/bitmaps/pixel_bitmaps.h"
#include "gl3_test_support.h"
#include "qorltools/services/app_paths.h"

using namespace gl3test;

namespace {

// Reads a bitmap line as rgba pixels, so the bitmap must hold four bytes per pixel, as the
// pictures taken in these tests do. There is no bounds check on x or y.
const rgbaPixel& Pixel(const Bitmap* b, int x, int y) { return static_cast<const rgbaPixel*>(b->GetLine(y))[x]; }

// A scene of cubes (centre, size), each a node of its own.
C3DScene* Cubes(std::initializer_list<std::pair<C3DTPoint<float>, double>> cubes, std::vector<C3DSceneNode*>& nodes) {
  // The caller gets the scene with the reference that new gave it and has to release it or pass it
  // to Give. The node pointers are appended in the order of the list and stay usable as long as
  // the scene keeps its nodes.
  auto* scene = new C3DScene;
  for (const auto& [centre, size] : cubes) {
    auto* node = new C3DSceneNode(CreateCubeObject(centre, size, size, size, false, 0, 0));
    scene->AddNode(nullptr, node, true);
    nodes.push_back(node);
  }
  return scene;
}

class GL3Renderer : public GL3Fixture {
 protected:
  void TearDown() override {
    // The off-screen rendering goes first, while the view still exists. The pointer is null when a
    // test ended before it had a view.
    if (view_) view_->DeleteMemoryRendering();
    GL3Fixture::TearDown();
  }
  // The view takes over a new scene: it holds a reference of its own, the
  // test's one goes.
  void Give(C3DScene* scene, unsigned int update) {
    View().SetScene(scene, update);
    DeleteMe(scene);
  }
  // The view on a new scene of cubes, framed, flushed, with a triangle layer
  // in slot 1.
  TriangleLayer* Show(C3DRendererOpenGL3* r, C3DScene* scene) {
    // Attached before the scene arrives, so that the full flush at the end already passes through
    // this layer. The returned pointer is for looking at what the layer recorded; the renderer
    // keeps the layer.
    auto* layer = new TriangleLayer(r);
    EXPECT_TRUE(r->AttachLayer(C3DRendererOpenGL3::GL3_LAYER_GEOM, layer, false, true));
    Give(scene, GLUPDATE_FRAME);
    View().SetBackgroundColor(0, 0, 255);
    View().UpdateView(GLUPDATE_FLUSH_ALL);
    return layer;
  }
  // The caller owns the bitmap and releases it with DeleteMe.
  Bitmap* Picture() { return View().CreateBitmapFromScene(); }
};

// A macro and not a function, because GTEST_SKIP returns from the function it stands in and must
// therefore leave the test body itself. It also declares the renderer under the given name and an
// activation that keeps the context current until the test ends. The last line has no semicolon;
// the place of use supplies it.
#define GL3_OR_SKIP(r, w, h)                                  \
  C3DRendererOpenGL3* r = MakeView(w, h);                     \
  if (r == nullptr) GTEST_SKIP() << "no OpenGL 3 off screen"; \
  CGLActivate active_(&View())

// ---------------------------------------------------------------------------
// Programs

TEST_F(GL3Renderer, EveryProgramOfTheRendererCompilesAndLinks) {
  GL3_OR_SKIP(r, 8, 8);
  // The trace puts the program's name into a failure message, since all eight run through the same
  // expectation.
  for (const wchar_t* name :
       {L"phong", L"wireframe", L"selection", L"normalMap", L"shadow", L"mirror", L"matCaps", L"postFXVignetteNoise"}) {
    SCOPED_TRACE(testing::Message() << fs::path(name).string());
    C3DShader shader{CXTString<wchar_t>(name)};
    EXPECT_TRUE(shader.IsValid()) << "program failed";
  }
  // The slots the context fills.
  for (int slot = 0; slot < 4; ++slot) EXPECT_TRUE(r->GetShader(C3DRendererOpenGL3::GL3_SHADER(slot))->IsValid());
  // The matcap slot is not filled with the context; it stays empty until EnableMapCap puts a
  // program there.
  EXPECT_EQ(r->GetShader(C3DRendererOpenGL3::GL3_SHADER_MATCAP), nullptr);
}

TEST_F(GL3Renderer, AProgramDeclaringSomeUniformsKeepsTheOthersAtMinusOne) {
  GL3_OR_SKIP(r, 8, 8);
  // Each uniform declared in these two sources is also used in main. A GL linker may drop an
  // unused one, and its location would then be -1, just as for one that was never declared.
  const char vs[] =
      "#version 330\nlayout(location=0) in vec3 P;\nuniform mat4 ProjectionMatrix;\nuniform mat4 ModelMatrix;\n"
      "void main(){gl_Position=ProjectionMatrix*ModelMatrix*vec4(P,1.0);}\n";
  const char fs[] = "#version 330\nuniform vec3 WireColor;\nout vec4 c;\nvoid main(){c=vec4(WireColor,1.0);}\n";
  // sizeof counts the terminating zero of the array, so one is taken off to pass the length of the
  // source text alone.
  C3DShader shader(vs, sizeof vs - 1, fs, sizeof fs - 1);
  ASSERT_TRUE(shader.IsValid());
  for (int u = 0; u < C3DShader::kUniformCount; ++u) {
    // The loop covers the whole uniform table: the three declared names must have a location, and
    // the rest must stay at -1.
    const bool declared = u == C3DShader::ProjectionMatrix || u == C3DShader::ModelMatrix || u == C3DShader::WireColor;
    EXPECT_EQ(shader.GetLocation(C3DShader::Uniform(u)) != -1, declared) << C3DShader::kUniformNames[u];
  }
}

TEST_F(GL3Renderer, FailedProgramsLeaveNoGLObjectsAndLogTheCompiler) {
  GL3_OR_SKIP(r, 8, 8);
  const fs::path app = dir_ / "app";
  fs::create_directories(app / "shaders");
  // Just the vertex half of the program is written. Loading it compiles one stage and then fails
  // on the absent fragment source, which is the case where a shader object could be left over.
  std::ofstream(app / "shaders" / "half.vert") << "#version 330\nvoid main(){gl_Position=vec4(0.0);}\n";
  const CXTString<wchar_t> kept = GetApplicationPath(false);
  // The path names a program file inside the folder, not the folder itself, and the shaders folder
  // lies beside that file. The file need not exist.
  SetApplicationPath(CXTString<wchar_t>((app / "prog").c_str()));
  // Creating and deleting a shader shows which name GL hands out next. Objects made by the failing
  // load would be expected to start at this name, so the loop below tests it and the three after
  // it.
  const GLuint probe = glCreateShader(GL_VERTEX_SHADER);
  glDeleteShader(probe);
  C3DShader missing{CXTString<wchar_t>(L"half")};
  // Put back straight after the load, since the path is global and later programs are looked up
  // through it.
  SetApplicationPath(kept);
  EXPECT_FALSE(missing.IsValid());
  EXPECT_EQ(missing.GetVertexShader(), C3DShader::kNone);
  EXPECT_EQ(missing.GetFragmentShader(), C3DShader::kNone);
  for (GLuint name = probe; name < probe + 4; ++name) EXPECT_FALSE(glIsShader(name)) << name;

  const char vs[] = "#version 330\nvoid main(){gl_Position=vec4(0.0);}\n";
  // The odd identifier serves as a marker: it must turn up in the captured text, which shows that
  // the compiler's own message is passed on and not just a general failure.
  const char broken[] = "#version 330\nout vec4 c;\nvoid main(){c=undeclared;}\n";
  testing::internal::CaptureStderr();
  C3DShader bad(vs, sizeof vs - 1, broken, sizeof broken - 1);
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(bad.IsValid());
  EXPECT_NE(log.find("undeclared"), std::string::npos) << log;
  // After a failed link no uniform may keep a location, so code that sets uniforms by location
  // finds -1 throughout.
  for (int u = 0; u < C3DShader::kUniformCount; ++u) EXPECT_EQ(bad.GetLocation(C3DShader::Uniform(u)), -1);
}

TEST_F(GL3Renderer, MatcapImagesRelativeToTheShaderFolderOrAbsolute) {
  GL3_OR_SKIP(r, 8, 8);
  const fs::path copy = dir_ / "matcap.jpg";
  // The copy lies outside the shader folder, so it can be found by its absolute path alone.
  fs::copy_file(fs::path(static_cast<const wchar_t*>(GetShaderFolder())) / "textures" / "default_mapcap.jpg", copy);
  struct Case {
    CXTString<wchar_t> image;
    bool loaded;
  } cases[] = {{L"textures\\default_mapcap.jpg", true},
               {CXTString<wchar_t>(copy.c_str()), true},
               {L"textures\\missing.jpg", false}};
  for (const Case& c : cases) {
    C3DMatCapsShader shader(r, CXTString<wchar_t>(L"matCaps"), c.image);
    // The program is valid in all three cases, even with the image missing. Whether the image was
    // loaded shows in the texture override, where -1 stands for none.
    EXPECT_TRUE(shader.IsValid());
    EXPECT_EQ(shader.GetTextureIDOverwrite() != -1, c.loaded);
  }
}

// ---------------------------------------------------------------------------
// Render targets and lights

TEST_F(GL3Renderer, RenderTargetsBindOnlyFromTheirStateAndResizeOnlyWhenAsked) {
  GL3_OR_SKIP(r, 8, 8);
  CRenderTargetBuffer target(32, 16, true, GL_RGB32F);
  ASSERT_NE(target.GetFramebuffer(), 0u);
  const unsigned int framebuffer = target.GetFramebuffer(), colour = target.GetColorTexture();
  EXPECT_NE(colour, 0u);
  EXPECT_NE(target.GetDepthTexture(), 0u);
  // Same size and same depth setting: the call succeeds but keeps the GL objects, so the names
  // compared below are unchanged.
  EXPECT_TRUE(target.Resize(32, 16, true));
  EXPECT_EQ(target.GetFramebuffer(), framebuffer);
  EXPECT_EQ(target.GetColorTexture(), colour);

  // A new target is bound neither as framebuffer nor as texture, so both unbind calls are refused.
  EXPECT_FALSE(target.UnbindFramebuffer(false));
  EXPECT_FALSE(target.UnbindTexture());
  EXPECT_TRUE(target.BindTexture(1));
  // One binding at a time: while the texture sits in unit 1, a second unit is refused and so is
  // drawing into the target. GL leaves the result undefined when a texture is sampled and drawn
  // into at once.
  EXPECT_FALSE(target.BindTexture(2));
  EXPECT_EQ(target.GetTextureUnit(), 1u);
  EXPECT_FALSE(target.BindFramebuffer());
  EXPECT_TRUE(target.UnbindTexture());

  // Drawn into, the depth copied into the window's framebuffer.
  ASSERT_TRUE(target.BindFramebuffer());
  GLint bound = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
  EXPECT_EQ(GLuint(bound), framebuffer);
  // A depth that differs from GL's default of 1.0. When 0.25 is read from the window's framebuffer
  // later, it can come from the copy alone. The clear value is GL state, so it is set back right
  // after the clear.
  glClearDepth(0.25);
  glClear(GL_DEPTH_BUFFER_BIT);
  glClearDepth(1.0);
  EXPECT_TRUE(target.UnbindFramebuffer(true));
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
  EXPECT_EQ(bound, 0);
  float depth = 0;
  // The binding is 0 again, so this reads the window's framebuffer. Pixel 2, 2 lies inside both
  // the 8 by 8 view and the 32 by 16 target.
  glReadPixels(2, 2, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
  EXPECT_NEAR(depth, 0.25, 0.01);

  EXPECT_TRUE(target.Resize(20, 10, false));
  EXPECT_EQ(target.GetWidth(), 20);
  // The last argument of Resize was false, so the depth texture is released and its name reads 0.
  EXPECT_EQ(target.GetDepthTexture(), 0u);
}

TEST_F(GL3Renderer, AnIncompleteTargetIsReportedAndReleased) {
  GL3_OR_SKIP(r, 8, 8);
  testing::internal::CaptureStdout();
  // A framebuffer with attachments of no width or height is incomplete in GL, which makes the
  // failure easy to bring about.
  CRenderTargetBuffer target(0, 0, false, GL_RGB32F);
  const std::string out = testing::internal::GetCapturedStdout();
  // Searching backwards from position 0 can match at the very start only, so this tests the prefix
  // and leaves the status number open.
  EXPECT_EQ(out.rfind("FB error, status: 0x", 0), 0u) << out;
  EXPECT_EQ(target.GetFramebuffer(), 0u);
  EXPECT_EQ(target.GetColorTexture(), 0u);
  EXPECT_EQ(target.GetWidth(), 0);
}

TEST_F(GL3Renderer, LightsFollowTheCamera) {
  GL3_OR_SKIP(r, 8, 8);
  C3DLightManager lights;
  // An empty scene: both lights at the eye.
  Give(new C3DScene, 0);
  View().InitClippingPlane();
  lights.UpdateLightPos(&View());
  const C3DTVector<float> eye = View().GetViewSettings().camera.GetEye();
  // With nothing in the scene there is no size to move the lights by. Index 2 is outside the two
  // lights and is answered with light 0, as is -1 below.
  for (int light : {0, 1, 2})
    for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(lights.GetLightGLPos(light)[k], eye[k]);
  EXPECT_EQ(lights.GetLightGLPos(2), lights.GetLightGLPos(0));
  EXPECT_EQ(lights.GetLightGLViewMatrix(-1), lights.GetLightGLViewMatrix(0));

  std::vector<C3DSceneNode*> nodes;
  Give(Cubes({{C3DTPoint<float>(0, 0, 0), 2.0}}, nodes), GLUPDATE_FRAME);
  View().InitClippingPlane();
  lights.UpdateLightPos(&View());
  const GlViewSettings& s = View().GetViewSettings();
  const C3DTVector<float> e = s.camera.GetEye(), x = s.camera.GetRightAxis(), y = s.camera.GetUpAxis(),
                          z = s.camera.GetDirAxis();
  for (int k = 0; k < 3; ++k) {
    // Light 0 stands half the scene size to the right, above and behind the eye, light 1 a
    // twentieth to the left, above and behind. With a cube of edge 2 the scene size is its
    // diagonal, about 3.46, which gives offsets of about 1.73 and 0.17 along each axis.
    EXPECT_NEAR(lights.GetLightGLPos(0)[k], e[k] + s.sceneSize / 2 * (x[k] + y[k] + z[k]), 1e-4);
    EXPECT_NEAR(lights.GetLightGLPos(1)[k], e[k] + s.sceneSize / 20 * (-x[k] + y[k] + z[k]), 1e-4);
  }
  // Each view matrix takes its light to the origin and the target before it.
  for (int light : {0, 1}) {
    // The matrix is stored by columns, as GL expects: elements 12 to 14 are the translation. The
    // sum below is the light's own position sent through the matrix, which must land on the
    // origin.
    const float* v = lights.GetLightGLViewMatrix(light);
    const float* p = lights.GetLightGLPos(light);
    for (int row = 0; row < 3; ++row)
      EXPECT_NEAR(v[row] * p[0] + v[4 + row] * p[1] + v[8 + row] * p[2] + v[12 + row], 0, 1e-3);
    // For a point at the origin the rotation part drops out, so its depth is simply element 14. It
    // is negative because a GL view looks along its negative z axis.
    const float zTarget = v[14];  // the target is the origin
    EXPECT_LT(zTarget, 0);
  }
}

// ---------------------------------------------------------------------------
// Slots and switches

TEST_F(GL3Renderer, AnAttachedLayerHoldsItsSlotUntilDetached) {
  GL3_OR_SKIP(r, 8, 8);
  using R = C3DRendererOpenGL3;
  C3DLayerBase* geometry = r->GetLayer(R::GL3_LAYER_GEOM);
  ASSERT_NE(dynamic_cast<C3DLayerGeom*>(geometry), nullptr);
  // The renderer's own geometry layer does not block the slot, but an attached one does, so the
  // first call succeeds and the second is refused.
  auto* first = new TriangleLayer(r);
  EXPECT_TRUE(r->AttachLayer(R::GL3_LAYER_GEOM, first, false, true));
  EXPECT_EQ(r->GetLayer(R::GL3_LAYER_GEOM), first);
  EXPECT_FALSE(r->AttachLayer(R::GL3_LAYER_GEOM, new TriangleLayer(r), false, true));
  // The refused layer was passed with true as last argument, so the renderer deletes it. The next
  // attempt passes false and leaves the layer to the caller, hence the unique_ptr and the
  // unchanged count.
  EXPECT_EQ(TriangleLayer::destroyed, 1);
  auto kept = std::make_unique<TriangleLayer>(r);
  EXPECT_FALSE(r->AttachLayer(R::GL3_LAYER_GEOM, kept.get(), false, false));
  EXPECT_EQ(TriangleLayer::destroyed, 1);
  EXPECT_TRUE(r->DetachLayer(R::GL3_LAYER_GEOM, true, false));
  EXPECT_EQ(TriangleLayer::destroyed, 2);
  // Detaching brings back the renderer's own layer, the same object as before. That one cannot be
  // detached, so the next call returns false.
  EXPECT_EQ(r->GetLayer(R::GL3_LAYER_GEOM), geometry);
  EXPECT_FALSE(r->DetachLayer(R::GL3_LAYER_GEOM, true, false));
  // Slot 16 is out of range and is refused.
  EXPECT_FALSE(r->AttachLayer(R::GL3_LAYER(16), nullptr, false, true));

  // Shaders: the default program comes back, post-effect slots get targets.
  C3DShader* phong = r->GetShader(R::GL3_SHADER_PHONG);
  auto* own = new C3DShader(CXTString<wchar_t>(L"wireframe"));
  EXPECT_TRUE(r->AttachShader(R::GL3_SHADER_PHONG, own, true));
  // The shader slots follow the same rule as the layers: an attached program holds its slot until
  // it is detached.
  EXPECT_FALSE(r->AttachShader(R::GL3_SHADER_PHONG, new C3DShader(CXTString<wchar_t>(L"wireframe")), true));
  EXPECT_EQ(r->GetShader(R::GL3_SHADER_PHONG), own);
  EXPECT_TRUE(r->DetachShader(R::GL3_SHADER_PHONG, true));
  EXPECT_EQ(r->GetShader(R::GL3_SHADER_PHONG), phong);
  EXPECT_FALSE(r->DetachShader(R::GL3_SHADER_PHONG, true));
  EXPECT_TRUE(r->AttachShader(R::GL3_SHADER_POSTFX2, new C3DShader(CXTString<wchar_t>(L"postFXVignetteNoise")), true));
  ASSERT_NE(r->GetPostFxTarget(1), nullptr);
  // The second post-effect slot goes with target index 1. The target takes the size of the view, 8
  // pixels here, and is released when the shader is detached.
  EXPECT_EQ(r->GetPostFxTarget(1)->GetWidth(), 8);
  EXPECT_TRUE(r->DetachShader(R::GL3_SHADER_POSTFX2, true));
  EXPECT_EQ(r->GetPostFxTarget(1), nullptr);
}

TEST_F(GL3Renderer, ShadowAndMirrorShareTheFloorSlot) {
  GL3_OR_SKIP(r, 8, 8);
  using R = C3DRendererOpenGL3;
  // Switching the shadow on sets up three things: the floor layer in its slot, the shadow program
  // and the shadow target.
  r->EnableShadow(true);
  C3DLayerBase* floor = r->GetLayer(R::GL3_LAYER_FLOOR);
  ASSERT_NE(dynamic_cast<C3DLayerMirror*>(floor), nullptr);
  EXPECT_NE(r->GetShader(R::GL3_SHADER_SHADOW), nullptr);
  EXPECT_NE(r->GetShadowTarget(), nullptr);
  // The floor slot is taken by the renderer's own layer, and here that does block an attachment,
  // unlike the geometry slot. The refused layer is deleted.
  EXPECT_FALSE(r->AttachLayer(R::GL3_LAYER_FLOOR, new TriangleLayer(r), false, true));
  EXPECT_EQ(TriangleLayer::destroyed, 1);

  r->EnableMirror(true);
  // The mirror uses the floor layer that is already there and does not make another.
  EXPECT_EQ(r->GetLayer(R::GL3_LAYER_FLOOR), floor);
  EXPECT_NE(r->GetShader(R::GL3_SHADER_MIRROR), nullptr);
  r->EnableMirror(false);
  // The shadow still needs the floor, so switching the mirror off removes just its program and
  // target. The layer goes when the second of the two is switched off, whichever order they were
  // switched on.
  EXPECT_EQ(r->GetLayer(R::GL3_LAYER_FLOOR), floor);
  EXPECT_EQ(r->GetShader(R::GL3_SHADER_MIRROR), nullptr);
  EXPECT_EQ(r->GetMirrorTarget(), nullptr);
  r->EnableShadow(false);
  EXPECT_EQ(r->GetLayer(R::GL3_LAYER_FLOOR), nullptr);
  EXPECT_EQ(r->GetShader(R::GL3_SHADER_SHADOW), nullptr);
  EXPECT_EQ(r->GetShadowTarget(), nullptr);

  r->EnableMapCap(true, L"textures\\default_mapcap.jpg");
  ASSERT_NE(r->GetShader(R::GL3_SHADER_MATCAP), nullptr);
  EXPECT_NE(r->GetShader(R::GL3_SHADER_MATCAP)->GetTextureIDOverwrite(), -1);
  // Switching off needs no image or program name, so null is passed.
  r->EnableMapCap(false, nullptr);
  EXPECT_EQ(r->GetShader(R::GL3_SHADER_MATCAP), nullptr);
  r->EnablePostFx(true, L"postFXVignetteNoise");
  EXPECT_NE(r->GetPostFxTarget(0), nullptr);
  r->EnablePostFx(false, nullptr);
  EXPECT_EQ(r->GetPostFxTarget(0), nullptr);
}

TEST(GL3ViewFlags, DisplayModesClearWhatTheyCannotShow) {
  // No view and no context: the flag rules are worked out from the arguments alone, so this test
  // also runs where no OpenGL 3 is available.
  C3DRendererOpenGL3 r(nullptr);
  // The lowest four bits are left clear, because the render mode is put there for each case.
  const unsigned long long all = 0x7FFFFFF0ull;
  struct Case {
    unsigned long long mode, expected;
  } cases[] = {
      {GLVIEWMODE_WIREFRAME, ((all | 1) & ~0x601E0000ull) | 0x2000000ull},
      {GLVIEWMODE_NORMALMAP, (all | 4) & ~0x600A0000ull},
      {GLVIEWMODE_MATCAP, (all | 8) & ~0x80000ull},
      {GLVIEWMODE_SOLID, all | 2},
  };
  for (const Case& c : cases) {
    bool reflush = false;
    EXPECT_EQ(r.AdjustViewFlags(all | c.mode, all | c.mode, reflush), c.expected) << c.mode;
    // A new flush is asked for when a bit inside 0xE0000 was changed. Wireframe clears 0x601E0000,
    // which overlaps that mask, so the result is true. The solid mode clears nothing, so it is
    // false.
    EXPECT_EQ(reflush, ((c.expected ^ (all | c.mode)) & 0xE0000) != 0) << c.mode;
  }
  bool reflush = false;
  EXPECT_EQ(r.AdjustViewFlags(2, 2, reflush), 2u);
  EXPECT_FALSE(reflush);
  EXPECT_EQ(r.GetRendererClass(), 0x474C3320u);
  EXPECT_EQ(r.SetCullMode(false, 0x100000000000001ull, true), 1u);
}

TEST_F(GL3Renderer, TexturesArePowersOfTwoUnderTheLimit) {
  GL3_OR_SKIP(r, 8, 8);
  // Sizes go up to the next power of two, at least 4, and are capped at 8192 or at the limit if
  // one is given. So 5 by 3 becomes 8 by 4, and 10000 by 2 becomes 8192 by 4, or 1024 by 4 with a
  // limit of 1024.
  struct Case {
    int width, height, limit, expectedWidth, expectedHeight;
    bool alpha;
  } cases[] = {{5, 3, 0, 8, 4, false}, {10000, 2, 0, 8192, 4, true}, {10000, 2, 1024, 1024, 4, false}, {4, 4, 0, 4, 4, true}};
  for (const Case& c : cases) {
    Bitmap* bitmap = c.alpha ? static_cast<Bitmap*>(new rgbaBitmap(c.width, c.height))
                             : static_cast<Bitmap*>(new rgbBitmap(c.width, c.height));
    unsigned int components = 0;
    const unsigned int id = r->ProcessGLTexture(bitmap, components, GL_NEAREST, 0, 0, false, c.limit);
    ASSERT_NE(id, C3DRendererOpenGL3::kNoTexture);
    EXPECT_EQ(components, c.alpha ? 4u : 3u);
    glBindTexture(GL_TEXTURE_2D, id);
    // The sizes are read back from GL, so they are those of the uploaded image and not just what
    // was asked for.
    GLint w = 0, h = 0, wrap = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
    EXPECT_EQ(w, c.expectedWidth);
    EXPECT_EQ(h, c.expectedHeight);
    // No wrap mode was passed, and the texture then repeats.
    EXPECT_EQ(wrap, GL_REPEAT);
    glDeleteTextures(1, &id);
    DeleteMe(bitmap);
  }
  unsigned int components = 0;
  Bitmap* grey = new g8Bitmap(4, 4);
  // Neither a grey bitmap nor a null one is turned into a texture; both calls answer with
  // kNoTexture.
  EXPECT_EQ(r->ProcessGLTexture(grey, components, 0, 0, 0, false, 0), C3DRendererOpenGL3::kNoTexture);
  EXPECT_EQ(r->ProcessGLTexture(nullptr, components, 0, 0, 0, false, 0), C3DRendererOpenGL3::kNoTexture);
  DeleteMe(grey);
  // Dropping alpha keeps three components.
  Bitmap* rgba = new rgbaBitmap(4, 4);
  const unsigned int id = r->ProcessGLTexture(rgba, components, 0, GL_CLAMP_TO_EDGE, 0, true, 0);
  // The bitmap has an alpha channel, but the sixth argument asks for it to be left out, so three
  // components are reported and not four.
  EXPECT_EQ(components, 3u);
  glDeleteTextures(1, &id);
  DeleteMe(rgba);
}

TEST_F(GL3Renderer, TexturesTakeOpacityFromTheBitmapsTransparency) {
  GL3_OR_SKIP(r, 8, 8);
  // A bitmap's fourth byte is its transparency: 0 opaque, 255 clear.
  auto* bitmap = new rgbaBitmap(4, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) bitmap->GetLine(y)[x] = rgbaPixel{10, 20, 30, uint8_t(x == 0 ? 255 : x == 1 ? 64 : 0)};
  unsigned int components = 0;
  const unsigned int id = r->ProcessGLTexture(bitmap, components, GL_NEAREST, 0, 0, false, 0);
  ASSERT_NE(id, C3DRendererOpenGL3::kNoTexture);
  std::vector<unsigned char> texels(4 * 4 * 4);
  glBindTexture(GL_TEXTURE_2D, id);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  EXPECT_EQ(texels[3], 0);                 // clear
  // Texel 1 starts at byte 4 and its alpha is byte 7. The bitmap stored 64 as transparency, so the
  // texture holds an opacity of 191.
  EXPECT_EQ(texels[4 + 3], 255 - 64);
  EXPECT_EQ(texels[8 + 3], 255);           // opaque
  EXPECT_EQ(texels[8], 10);
  // The values are turned round for the upload alone; a bitmap changed in place would read 255
  // here.
  EXPECT_EQ(bitmap->GetLine(0)[2].a, 0);  // the bitmap stays as it was
  glDeleteTextures(1, &id);
  DeleteMe(bitmap);
}

// ---------------------------------------------------------------------------
// Frames

TEST_F(GL3Renderer, TheLitCubeMatchesItsGoldenPicture) {
  GL3_OR_SKIP(r, 32, 32);
  std::vector<C3DSceneNode*> nodes;
  Show(r, Cubes({{C3DTPoint<float>(0, 0, 0), 2.0}}, nodes));
  // Turned so that three faces show, each lit differently.
  GlViewSettings s = View().GetViewSettings();
  s.camera.RotateOrbit(0.6f, 0.5f);
  s.changeMask = 0xFFFFFFFF & ~0xE0000u;  // all but a new framing, which fills the picture
  View().SetViewSettings(s);
  Bitmap* picture = Picture();
  ASSERT_NE(picture, nullptr);
  // These rough checks do not depend on the stored picture, so they still mean something when the
  // golden file is being rewritten. The corner must show the blue background that Show set, and
  // the centre the lit cube.
  const rgbaPixel& centre = Pixel(picture, 16, 16);
  const rgbaPixel& corner = Pixel(picture, 0, 0);
  EXPECT_EQ(corner.r, 0);
  EXPECT_EQ(corner.b, 255);
  EXPECT_GT(centre.r, centre.g);
  EXPECT_GT(centre.g, centre.b);
  EXPECT_GT(centre.r, 60);

  const fs::path golden = fs::path(TESSARIN_SOURCE_DIR) / "tests/3dqorl/render/fixtures/gl3_lit_cube.ppm";
  std::string rgb;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      const rgbaPixel& p = Pixel(picture, x, y);
      // Alpha is dropped, since the stored format has three bytes per pixel. 32 by 32 pixels give
      // 3072 bytes, row by row from the top of the bitmap.
      rgb += char(p.r), rgb += char(p.g), rgb += char(p.b);
    }
  DeleteMe(picture);
  // With the variable set, the frame just drawn becomes the new golden picture, and the comparison
  // below then reads it back. The stream is a temporary, so the file is closed at the end of this
  // statement, before it is opened for reading.
  if (std::getenv("TESSARIN_UPDATE_GOLDEN") != nullptr) std::ofstream(golden, std::ios::binary) << "P6\n32 32\n255\n" << rgb;
  std::ifstream in(golden, std::ios::binary);
  const std::string stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string head = "P6\n32 32\n255\n";
  // The header takes 13 bytes, so the file must have 3085. A missing file reads as empty and ends
  // the test here, before the loop could index past its end.
  ASSERT_EQ(stored.size(), head.size() + rgb.size());
  int off = 0;
  // Bytes go through uint8_t first, because a plain char may be signed and 255 would count as -1.
  // A difference of up to 6 is ignored, and 8 of the 3072 components may differ by more, which
  // leaves room for small rounding differences between drivers.
  for (size_t k = 0; k < rgb.size(); ++k)
    if (std::abs(int(uint8_t(rgb[k])) - int(uint8_t(stored[head.size() + k]))) > 6) ++off;
  EXPECT_LE(off, 8) << "components off the golden picture";
}

TEST_F(GL3Renderer, NoClearAndDepthOnlyFrames) {
  GL3_OR_SKIP(r, 16, 16);
  std::vector<C3DSceneNode*> nodes;
  Show(r, Cubes({{C3DTPoint<float>(0, 0, 0), 2.0}}, nodes));
  // Fills the frame with green, a colour that neither the background nor the cube has, then takes
  // a picture with the flag set. What is left of the green tells whether the frame was cleared.
  // The flag is taken out again afterwards, so the frames do not affect each other.
  auto frameWith = [&](unsigned long long flag) {
    CGLActivate active(&View());
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    r->ForceChangeViewSettings(View().GetViewFlags() | flag);
    Bitmap* picture = Picture();
    r->ForceChangeViewSettings(View().GetViewFlags() & ~flag);
    return picture;
  };
  Bitmap* kept = frameWith(GLVIEW_NO_CLEAR);
  EXPECT_EQ(Pixel(kept, 0, 0).g, 255);  // the earlier green stays
  EXPECT_GT(Pixel(kept, 8, 8).r, 60);   // the cube is drawn over it
  DeleteMe(kept);
  // Depth only: the clear still runs, the cube writes no colour.
  Bitmap* depth = frameWith(GLVIEW_DEPTH_ONLY);
  // The cube would cover this pixel. Blue here means the background was cleared and no colour was
  // written over it.
  EXPECT_EQ(Pixel(depth, 8, 8).b, 255);
  EXPECT_EQ(Pixel(depth, 8, 8).r, 0);
  DeleteMe(depth);
  // A shader that failed leaves the frame drawn without the geometry.
  r->AttachShader(C3DRendererOpenGL3::GL3_SHADER_PHONG, new C3DShader(CXTString<wchar_t>(L"absent")), true);
  Bitmap* fallback = Picture();
  EXPECT_EQ(Pixel(fallback, 8, 8).b, 255);
  DeleteMe(fallback);
}

TEST_F(GL3Renderer, PicksReadTheNodeIdUnderThePoint) {
  GL3_OR_SKIP(r, 32, 32);
  std::vector<C3DSceneNode*> nodes;
  // Both cubes lie on the line through the centre of the picture, the small one nearer to the
  // camera, so the centre pixel belongs to one and hides the other.
  C3DScene* scene = Cubes({{C3DTPoint<float>(0, 5, 0), 1.0}, {C3DTPoint<float>(0, -5, 0), 4.0}}, nodes);
  Show(r, scene);
  const C3DTVector<float> dir = View().GetViewSettings().camera.GetDirAxis();
  // The camera looks along -y: the first cube is in front.
  ASSERT_GT(std::fabs(dir.y), 0.99f);
  // The direction axis points from the target back to the eye. A positive y therefore puts the eye
  // on the side of the first cube, at y = 5.
  C3DSceneNode* front = dir.y > 0 ? nodes[0] : nodes[1];
  C3DSceneNode* back = front == nodes[0] ? nodes[1] : nodes[0];
  // One-pixel picks. With 0x100 a selected node is passed over and the one behind it is found;
  // with the same flag and nothing selected, the front node is still the answer. The corner shows
  // no node, so the count is 0.
  struct Case {
    CXRect rect;
    unsigned int flags;
    bool selectFront;
    C3DSceneNode* expected;
  } cases[] = {
      {CXRect(16, 16, 17, 17), 0, false, front},
      {CXRect(16, 16, 17, 17), 0x100, true, back},
      {CXRect(16, 16, 17, 17), 0x100, false, front},
      {CXRect(0, 0, 1, 1), 0, false, nullptr},
  };
  for (const Case& c : cases) {
    front->SetFlags(2, c.selectFront);
    C3DNodeArray out;
    const unsigned int count = r->SelectNodesFromRect(&out, c.rect, c.flags);
    EXPECT_EQ(count, c.expected != nullptr ? 1u : 0u);
    if (c.expected != nullptr && out.GetSize() == 1) {
      EXPECT_EQ(out[0], c.expected);
    }
    // A node that was passed over is hidden for the length of the pick. The flag must be gone
    // again afterwards, or the node would be missing from later frames.
    EXPECT_FALSE(front->IsFlagSet(1));  // shown again
    EXPECT_FALSE(r->IsPicking());
  }
}

TEST_F(GL3Renderer, APickOnTheTopRowFindsTheNodeThere) {
  GL3_OR_SKIP(r, 16, 16);
  std::vector<C3DSceneNode*> nodes;
  // A cube far larger than the view: every pixel shows it.
  Show(r, Cubes({{C3DTPoint<float>(0, 0, 0), 2.0}}, nodes));
  View().SetScene(View().GetScene(), 0);
  GlViewSettings s = View().GetViewSettings();
  // The eye stands 1.5 from the centre of a cube that reaches 1 from it, so the near face is close
  // enough to fill the picture.
  s.camera.SetEyeFromTargetDistance(C3DTVector<float>(0, 0, 0), 1.5f);
  s.changeMask = 0xFFFFFFFF;
  View().SetViewSettings(s);
  View().UpdateView(GLUPDATE_FLUSH_ALL);
  // Row 0 of the rectangle is the top of the picture, while GL counts rows from the bottom, where
  // it is row 15 of 16. A conversion that is one row off would read row 16, outside the frame, and
  // find nothing.
  for (int x : {0, 8, 15}) {
    C3DNodeArray out;
    EXPECT_EQ(r->SelectNodesFromRect(&out, CXRect(x, 0, x + 1, 1), 0), 1u) << x;
  }
}

TEST_F(GL3Renderer, LayersGetTriangulatedCopiesOnlyWhenTheyAskForThem) {
  GL3_OR_SKIP(r, 8, 8);
  auto* second = new TriangleLayer(r);
  // Set before Show runs the flush, because the layer is asked then whether it wants triangles.
  second->triangles = false;
  ASSERT_TRUE(r->AttachLayer(C3DRendererOpenGL3::GL3_LAYER_EXTRA, second, false, true));
  std::vector<C3DSceneNode*> nodes;
  C3DScene* scene = Cubes({{C3DTPoint<float>(0, 0, 0), 2.0}}, nodes);
  TriangleLayer* first = Show(r, scene);
  ASSERT_EQ(first->largestFace.size(), 1u);
  // The faces of the cube have four corners. The layer that asked for triangles sees at most three
  // per face, the other one the object as it is, in the same flush.
  EXPECT_EQ(first->largestFace[0], 3);
  ASSERT_EQ(second->largestFace.size(), 1u);
  EXPECT_EQ(second->largestFace[0], 4);
  // The copies went with the flush: the object is shared by its node only.
  EXPECT_EQ(nodes[0]->GetBaseObject()->GetRefCount(), 1);
  // A partial flush passes only the changed node.
  nodes[0]->GetBaseObject()->Invalidate(2048 | 1, true);
  // The result is the number of nodes passed on. The flush also clears the mark set above, so the
  // same call finds nothing to do the second time.
  EXPECT_EQ(r->FlushScene(true, nullptr), 1u);
  EXPECT_EQ(r->FlushScene(true, nullptr), 0u);
}

}  // namespace
