// The 3D view over the GL platform: context creation and its fall-backs
// with a scripted platform, the activation discipline, off-screen capture
// rendered by Mesa and read back, deferred updates, the section display's
// suspended overlays and the view flags in the profile.
#include <GL/glew.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "3dqorl/render/view_3d.h"
#include "3dqorl/objects/camera.h"
#include "3dqorl/scene/keyframe.h"
#include "3dqorl/scene/scene.h"
#include "bitmapqorl/bitmaps/pixel_bitmaps.h"
#include "qorltools/services/app_profile.h"
#include "qorltools/services/profile_utils.h"
#include "tests/3dqorl/scene/scene_archive_support.h"
#include "view_test_support.h"

namespace fs = std::filesystem;
using namespace viewtest;

namespace {

// The EGL platform with scripted refusals, recording what the view asks.
class ScriptedPlatform : public CGLPlatform {
 public:
  // Requests for more samples than this get no format; requests up to it go on to the real
  // platform.
  int maxSamples = 4;
  bool pixelFormatExtension = true;
  // Pixel format numbers start at 1, so 0 refuses none.
  int rejectedFormat = 0;
  std::vector<int> samplesAsked;
  // The profile's multisample entry as it stands during each format request, or -1 if it is
  // absent. It shows what would stay in the profile if the request never returned.
  std::vector<int> msKeyDuringAttempt;
  int makeCurrentCalls = 0;
  // Counts successful creations less successful deletions, so 0 means that each context made
  // through this platform has been freed.
  int liveContexts = 0;

  BOOL ChoosePixelFormatARB(HDC dc, const int* ia, const float* fa, UINT max, int* formats, UINT* count) override {
    // The attribute list holds pairs of name and value and ends with a zero name, hence the step
    // of 2. Without a sample entry the request is recorded as 0.
    int samples = 0;
    for (const int* a = ia; a[0] != 0; a += 2)
      if (a[0] == WGL_SAMPLES_ARB) samples = a[1];
    samplesAsked.push_back(samples);
    msKeyDuringAttempt.push_back(int(GetApplicationProfile()->GetProfileInt(L"Render", L"GLExtMSBuf", -1)));
    if (samples > maxSamples) {
      *count = 0;
      // The call itself succeeds and reports zero formats, which is how WGL says that nothing
      // matches. The view has to look at the count and not just at the result.
      return TRUE;
    }
    return CGLPlatform::ChoosePixelFormatARB(dc, ia, fa, max, formats, count);
  }
  bool HasExtension(const char* name) override {
    // A single extension can be hidden; questions about the others go to the real platform.
    return (pixelFormatExtension || std::string(name) != "WGL_ARB_pixel_format") && CGLPlatform::HasExtension(name);
  }
  BOOL SetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR* pfd) override {
    return format != rejectedFormat && CGLPlatform::SetPixelFormat(dc, format, pfd);
  }
  HGLRC CreateContext(HDC dc) override {
    HGLRC context = CGLPlatform::CreateContext(dc);
    if (context != nullptr) ++liveContexts;
    return context;
  }
  BOOL DeleteContext(HGLRC context) override {
    const BOOL deleted = CGLPlatform::DeleteContext(context);
    if (deleted) --liveContexts;
    return deleted;
  }
  BOOL MakeCurrent(HDC dc, HGLRC context) override {
    ++makeCurrentCalls;
    return CGLPlatform::MakeCurrent(dc, context);
  }
};

class View3D : public testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test runs that share the temporary folder from using each other's
    // profile.
    dir_ = fs::temp_directory_path() / ("view_3d_" + std::to_string(getpid()));
    fs::create_directories(dir_);
    profile_.SetProfileFile(CXTString<wchar_t>((dir_ / "app.ini").c_str()));
    // Must come before a test makes its view, because the view reads its renderer class and view
    // flags from the application profile when it is constructed.
    SetApplicationProfile(&profile_);
    // The earlier platform is kept and put back in TearDown, as it is shared by the whole process.
    previous_ = SetGLPlatform(&platform_);
    SetRendererFactory(&MakeFake);
    FakeRenderer::flushes = FakeRenderer::renders = 0;
  }
  void TearDown() override {
    SetRendererFactory(nullptr);
    SetGLPlatform(previous_);
    SetApplicationProfile(nullptr);
    fs::remove_all(dir_);
  }
  // The default of -1 tells an entry that was never written from one stored as 0.
  int Key(const wchar_t* entry, int def = -1) { return int(profile_.GetProfileInt(L"Render", entry, def)); }

  fs::path dir_;
  CApplicationProfile profile_;
  ScriptedPlatform platform_;
  CGLPlatform* previous_ = nullptr;
};

// A view in a hidden top-level window, created and destroyed with the object.
struct WindowView {
  C3DView* view = new C3DView;
  bool created = false;
  WindowView() {
    CREATESTRUCTW cs{};
    // Fills in the window class and style that the view needs; both are passed on to CreateEx.
    view->PreCreateWindow(cs);
    created = view->CreateEx(0, cs.lpszClass, L"view", WS_POPUP | cs.style, 0, 0, 64, 48, nullptr, nullptr);
  }
  ~WindowView() {
    // A view that has a window deletes itself when the window is destroyed, so a delete here would
    // free it twice. Only a view whose creation failed is deleted directly.
    if (created)
      view->DestroyWindow();
    else
      delete view;
  }
};

}  // namespace

TEST_F(View3D, MultisampleCountsFallBackAndAreRecorded) {
  platform_.maxSamples = 0;  // no multisampled format at all
  {
    WindowView w;
    ASSERT_TRUE(w.created);
    // The counts are tried from the highest down, and each refusal leads to the next. After 2 the
    // view gives up on multisampling but still gets a context.
    EXPECT_EQ(platform_.samplesAsked, (std::vector<int>{8, 4, 2}));
    // The entry is already 0 while a request is running. If a driver never returned from it, the
    // next start would find multisampling switched off.
    EXPECT_EQ(platform_.msKeyDuringAttempt, (std::vector<int>{0, 0, 0}));
    EXPECT_FALSE(w.view->IsDrawingFlagSet(GLDRAW_MULTISAMPLE));
    EXPECT_NE(w.view->GetGLContext(), nullptr);  // the plain context
    EXPECT_EQ(Key(L"GLExtMSBuf"), 0);
  }
  // A driver that offers 4 samples gets them after 8 is refused.
  profile_.WriteProfileInt(L"Render", L"GLExtMSBuf", 1);
  platform_.maxSamples = 4;
  platform_.samplesAsked.clear();
  WindowView w;
  ASSERT_TRUE(w.created);
  // 8 is refused and 4 accepted, so 2 is never asked for.
  EXPECT_EQ(platform_.samplesAsked, (std::vector<int>{8, 4}));
  EXPECT_TRUE(w.view->IsDrawingFlagSet(GLDRAW_MULTISAMPLE));
  // The entry was 0 during the attempts and is set back to 1 once a format has been found.
  EXPECT_EQ(Key(L"GLExtMSBuf"), 1);
  EXPECT_EQ(w.view->GetRendererClass(), FCC("GL3 "));
}

TEST_F(View3D, WithoutThePixelFormatExtensionLaterViewsUseTheFixedPipeline) {
  platform_.pixelFormatExtension = false;
  {
    WindowView w;
    ASSERT_TRUE(w.created);
    // Without the extension there is no way to ask for a multisampled format, so not a single
    // request is made.
    EXPECT_TRUE(platform_.samplesAsked.empty());
    EXPECT_NE(w.view->GetGLContext(), nullptr);
    EXPECT_EQ(Key(L"GLExtMSBuf"), 0);
  }
  // The class is settled in the constructor from the 0 that the first view left behind; no window
  // is needed.
  C3DView next;
  EXPECT_EQ(next.GetRendererClass(), FCC("GL2 "));
  profile_.WriteProfileInt(L"Render", L"GLExtMSBuf", 1);
  // With the multisample entry back at 1, the GL2 entry by itself is enough to choose the fixed
  // pipeline.
  profile_.WriteProfileInt(L"Render", L"GL2", 1);
  C3DView chosen;
  EXPECT_EQ(chosen.GetRendererClass(), FCC("GL2 "));
}

TEST_F(View3D, AnAlternativeFormatTheDeviceRejectsFallsBackOnce) {
  // Multisampling is off, so that the view takes the alternative format from the profile and does
  // not look for one by sample count.
  profile_.WriteProfileInt(L"Render", L"GLExtMSBuf", 0);
  profile_.WriteProfileInt(L"Render", L"glsettings", 0x1 | 0x10);
  profile_.WriteProfileInt(L"Render", L"glpixelformat", 7);
  platform_.rejectedFormat = 7;
  WindowView w;
  ASSERT_TRUE(w.created);
  EXPECT_NE(w.view->GetGLContext(), nullptr);
  // Just the bit 0x1 is taken out, 0x11 becoming 0x10. The other setting survives, and a later
  // view will not try the refused format again.
  EXPECT_EQ(Key(L"glsettings"), 0x10);
  EXPECT_FALSE(w.view->IsDrawingFlagSet(GLDRAW_ALTERNATIVE_FORMAT));
  EXPECT_NE(GetPixelFormat(w.view->GetClientDC()->m_hDC), 7);
}

TEST_F(View3D, NestedActivationsSwitchContextsOnce) {
  C3DView view;
  ASSERT_EQ(view.CreateMemoryRendering(16, 16, 24), 1);
  // Creating the off-screen rendering switches contexts as well, so the count starts afresh here.
  platform_.makeCurrentCalls = 0;
  {
    CGLActivate outer(&view);
    CGLActivate inner(&view);
    view.Activate();
    view.Deactivate();
    // The count goes 1, 2 with the two objects, 3 with Activate and back to 2 with Deactivate.
    EXPECT_EQ(view.GetActivationCount(), 2);
    EXPECT_EQ(wglGetCurrentContext(), view.GetGLContext());
    inner.Deactivate();
    // An activation gives up its share once. If this second call counted, the outer scope would
    // lose the context while it still needs it, and the destructor would take the count down yet
    // again.
    inner.Deactivate();  // once only
    EXPECT_EQ(view.GetActivationCount(), 1);
  }
  EXPECT_EQ(platform_.makeCurrentCalls, 2);  // made current, then put back
  EXPECT_EQ(wglGetCurrentContext(), nullptr);
  // An activation of no view has to be harmless, both here and when it goes out of scope.
  CGLActivate none(nullptr);
  view.DeleteMemoryRendering();
}

// A view inside a frame is destroyed with its parent, without its own
// DestroyWindow: its context goes with it all the same.
TEST_F(View3D, AViewDestroyedWithItsParentFreesItsContext) {
  CWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, L"Static", L"parent", WS_POPUP, 0, 0, 80, 60, nullptr, nullptr));
  C3DView* view = new C3DView;
  CREATESTRUCTW cs{};
  view->PreCreateWindow(cs);
  ASSERT_TRUE(view->CreateEx(0, cs.lpszClass, L"view", WS_CHILD | cs.style, 0, 0, 64, 48, parent.GetSafeHwnd(), nullptr));
  ASSERT_NE(view->GetGLContext(), nullptr);
  // One context, counted by the platform, must be live before the parent goes; otherwise the 0
  // afterwards would prove nothing.
  EXPECT_EQ(platform_.liveContexts, 1);
  parent.DestroyWindow();  // the view deletes itself with its window
  EXPECT_EQ(platform_.liveContexts, 0);
}

TEST_F(View3D, MemoryRenderingCapturesThePbuffer) {
  C3DView view;
  C3DScene* scene = new C3DScene;
  // 32 bits ask for an alpha channel, which is why the picture can be read as rgba pixels further
  // down.
  ASSERT_EQ(view.CreateMemoryRendering(300, 200, 32), 1);
  EXPECT_TRUE(view.IsDrawingFlagSet(GLDRAW_PBUFFER | GLDRAW_OFFSCREEN));
  EXPECT_EQ(Key(L"GLExtPBuf"), 1);
  view.SetScene(scene, GLUPDATE_FRAME);
  DeleteMe(scene);
  view.SetBackgroundColor(0, 0, 255);
  Bitmap* bitmap = view.CreateBitmapFromScene();
  ASSERT_NE(bitmap, nullptr);
  ASSERT_EQ(bitmap->GetWidth(), 300);
  ASSERT_EQ(bitmap->GetHeight(), 200);
  ASSERT_TRUE(bitmap->HasAlpha());
  // GL's lower half is the bitmap's last rows; alpha is kept as 255 - read.
  const auto* top = static_cast<const rgbaPixel*>(bitmap->GetLine(10));
  const auto* bottom = static_cast<const rgbaPixel*>(bitmap->GetLine(190));
  EXPECT_EQ(top[5].b, 255);
  EXPECT_EQ(top[5].r, 0);
  // The clear left an opacity of 255, which the bitmap stores as a transparency of 0.
  EXPECT_EQ(top[5].a, 0);
  EXPECT_EQ(bottom[5].r, 255);
  EXPECT_EQ(bottom[5].b, 0);
  // The lower half was read with an alpha of 64, stored as 191. The tolerance of 1 allows for
  // rounding on the way through the framebuffer.
  EXPECT_NEAR(bottom[5].a, 255 - 64, 1);
  DeleteMe(bitmap);
  EXPECT_EQ(view.DeleteMemoryRendering(), 1);
  EXPECT_FALSE(view.IsOneDrawingFlagSet(GLDRAW_OFFSCREEN | GLDRAW_PBUFFER));
  EXPECT_EQ(view.GetGLContext(), nullptr);
}

TEST_F(View3D, WithoutPbuffersTheMemoryBitmapIsUsed) {
  profile_.WriteProfileInt(L"Render", L"GLExtPBuf", 0);
  C3DView view;
  C3DScene* scene = new C3DScene;
  // With the pbuffer entry at 0 the call succeeds all the same, by way of a memory bitmap. At 24
  // bits the picture has no alpha and its lines hold rgb pixels.
  ASSERT_EQ(view.CreateMemoryRendering(40, 20, 24), 1);
  EXPECT_FALSE(view.IsDrawingFlagSet(GLDRAW_PBUFFER));
  view.SetScene(scene, 0);
  DeleteMe(scene);
  view.SetBackgroundColor(0, 255, 0);
  Bitmap* bitmap = view.CreateBitmapFromScene();
  ASSERT_NE(bitmap, nullptr);
  EXPECT_FALSE(bitmap->HasAlpha());
  // Rows 2 and 18 lie on either side of the middle of 20, so they show that this path also puts
  // GL's lower half at the end of the bitmap.
  EXPECT_EQ(static_cast<const rgbPixel*>(bitmap->GetLine(2))[3].g, 255);
  EXPECT_EQ(static_cast<const rgbPixel*>(bitmap->GetLine(18))[3].r, 255);
  DeleteMe(bitmap);
  view.DeleteMemoryRendering();
}

TEST_F(View3D, UpdatesWhileLockedAreReplayedOnUnlock) {
  C3DView view;
  C3DScene* scene = new C3DScene;
  ASSERT_EQ(view.CreateMemoryRendering(8, 8, 24), 1);
  view.SetScene(scene, 0);
  DeleteMe(scene);
  view.UpdateView(0);  // the scene's first flush
  const int flushes = FakeRenderer::flushes;
  view.LockWindow();
  // Locks are counted, so it takes two unlocks to release the update held back here.
  view.LockWindow();
  view.UpdateView(GLUPDATE_FLUSH_ALL);
  EXPECT_EQ(FakeRenderer::flushes, flushes);
  EXPECT_TRUE(view.IsFlushPending());
  view.UnlockWindow();
  EXPECT_EQ(FakeRenderer::flushes, flushes);  // still held once
  view.UnlockWindow();
  // The held flush runs exactly once, on the last unlock, and leaves no deferred flags behind.
  EXPECT_EQ(FakeRenderer::flushes, flushes + 1);
  EXPECT_FALSE(view.IsFlushPending());
  EXPECT_EQ(view.GetDeferredUpdateFlags(), 0u);
  view.DeleteMemoryRendering();
}

TEST_F(View3D, TheSectionDisplaySuspendsItsOverlays) {
  C3DView view;
  C3DScene* scene = new C3DScene;
  view.SetScene(scene, 0);
  DeleteMe(scene);
  GlViewSettings s = view.GetViewSettings();
  s.changeMask = GlViewSettings::GLVS_APPLY_FLAGS | GlViewSettings::GLVS_APPLY_UPDATE;
  s.viewFlags = GLVIEW_DEFAULT_FLAGS | GLVIEW_FACE_NUMBERS | GLVIEW_LIGHTS;
  view.SetViewSettings(s);  // the section display off: the overlays stay
  EXPECT_EQ(view.GetViewFlags() & GetViewFlagsSuspendMask(), GLVIEW_FACE_NUMBERS | GLVIEW_LIGHTS);
  s.viewFlags |= GLVIEW_SECTION;
  view.SetViewSettings(s);
  EXPECT_EQ(view.GetViewFlags() & GetViewFlagsSuspendMask(), 0u);
  // The overlays are not lost: they move from the view flags to the extra mode, where they wait
  // for the section display to end.
  EXPECT_EQ(view.GetExtraMode(), GLVIEW_FACE_NUMBERS | GLVIEW_LIGHTS);
  // The overlay bits are cleared here together with the section bit, yet they come back. They are
  // taken from the extra mode, which is emptied in the same step.
  s.viewFlags &= ~(GLVIEW_SECTION | GLVIEW_FACE_NUMBERS | GLVIEW_LIGHTS);
  view.SetViewSettings(s);
  EXPECT_EQ(view.GetViewFlags() & GetViewFlagsSuspendMask(), GLVIEW_FACE_NUMBERS | GLVIEW_LIGHTS);
  EXPECT_EQ(view.GetExtraMode(), 0u);

  // A fresh view whose profile kept suspended overlays shows them again
  // while the section display is off.
  profile_.WriteProfileInt(L"Render", L"version", 6);
  WriteProfileLongUInt(L"Render", L"viewmode", GLVIEW_DEFAULT_FLAGS);
  WriteProfileLongUInt(L"Render", L"extraMode", GLVIEW_POINT_NUMBERS);
  C3DView fresh;
  C3DScene* other = new C3DScene;
  fresh.SetScene(other, 0);
  DeleteMe(other);
  fresh.UpdateView(0);
  EXPECT_EQ(fresh.GetViewFlags() & GetViewFlagsSuspendMask(), GLVIEW_POINT_NUMBERS);
  EXPECT_EQ(fresh.GetExtraMode(), 0u);
}

TEST_F(View3D, FramingClippingAndDeletedNodes) {
  C3DView view;
  C3DScene* scene = new C3DScene;
  C3DObject* triangle = scenetest::Triangle();  // (0,0,0), (1,0,0), (0,1,0)
  C3DSceneNode* a = scenetest::Add(*scene, nullptr, L"a", triangle);
  C3DSceneNode* b = scenetest::Add(*scene, nullptr, L"b", scenetest::Triangle());
  view.SetScene(scene, GLUPDATE_FRAME);
  const GlViewSettings& s = view.GetViewSettings();
  // Both triangles fill the same box, from the origin to (1, 1, 0), so its diagonal is about
  // 1.414. The near limit is then about 0.00028 and the far limit about 70.7.
  EXPECT_NEAR(s.sceneSize, std::sqrt(2.0f), 1e-5);
  EXPECT_NEAR(s.safeNear, std::sqrt(2.0f) / 5000, 1e-7);
  EXPECT_NEAR(s.safeFar, std::sqrt(2.0f) * 50, 1e-4);
  // The flattest extent is 0: the camera stands 1.21 diagonals from the
  // centre, looking as it did.
  EXPECT_NEAR(s.camera.GetDist2Target(), 1.21f * std::sqrt(2.0f), 1e-4);
  EXPECT_NEAR(s.camera.GetTarget(true).x, 0.5f, 1e-5);
  EXPECT_EQ(unsigned(s.direction), 7u);

  view.UpdateView(GLUPDATE_FLUSH_ALL);
  EXPECT_EQ(view.GetNodeByID(a->GetNodeID()), a);
  EXPECT_TRUE(FakeRenderer::deleted.empty());
  // Read while the node still exists, since it is gone from the scene when the renderer is told
  // about it.
  const unsigned long long gone = b->GetNodeID();
  scene->RemoveNode(b, true);
  // A flush of changes alone must still report the removed node and drop it from the lookup by id.
  view.UpdateView(GLUPDATE_FLUSH_CHANGED);
  EXPECT_EQ(FakeRenderer::deleted, (std::vector<unsigned long long>{gone}));
  EXPECT_EQ(view.GetNodeByID(gone), nullptr);

  // A scene without extent takes its stored box.
  C3DScene* empty = new C3DScene;
  // The smallest corner comes first, then the largest, from (0, 0, 0) to (2, 0, 0). The centre is
  // therefore (1, 0, 0).
  const float box[6] = {0, 0, 0, 2, 0, 0};
  empty->GetCustomData().SetBinary(FCC("TGBX"), box, sizeof box);
  // The view moves to the empty scene here; the test's reference to the first one lasts until the
  // end.
  view.SetScene(empty, 0);
  DeleteMe(empty);
  C3DTPoint<float> min, max, centre;
  EXPECT_TRUE(view.GetBBox(false, min, max, centre, 0, 0));
  EXPECT_EQ(centre, C3DTPoint<float>(1, 0, 0));
  DeleteMe(scene);
}

TEST_F(View3D, ViewFlagsOfTheProfile) {
  // "viewmode" stored without a version: the default, written back as 6.
  WriteProfileLongUInt(L"Render", L"viewmode", 0x3);
  C3DView view;
  EXPECT_EQ(view.GetViewFlags(), GLVIEW_DEFAULT_FLAGS);
  // The constructor itself writes the version and the default back, so the next view finds a word
  // it can take as it is.
  EXPECT_EQ(Key(L"version"), 6);
  unsigned long long stored = 0;
  GetProfileLongUInt(L"Render", L"viewmode", stored, 0);
  EXPECT_EQ(stored, GLVIEW_DEFAULT_FLAGS);

  // Version 5 words convert; a mode replaces the render mode.
  profile_.WriteProfileInt(L"Render", L"version", 5);
  WriteProfileLongUInt(L"Render", L"viewmode", 0x6);
  // In 0x6 the bit 0x2 is kept, and the result has 0x100000 where the old word had 0x4.
  EXPECT_EQ(view.LoadViewModeSettings(GlViewMode(0)), 0x100002ull);
  WriteProfileLongUInt(L"Render", L"viewmode", 0x7001021E1002ull);
  // The last digit changes from 2 to 1 and the other bits stay as they were stored.
  EXPECT_EQ(view.LoadViewModeSettings(GLVIEWMODE_WIREFRAME), 0x7001021E1001ull);
  // 0x10 is no render mode, so the stored word is set aside and the default comes back.
  EXPECT_EQ(view.LoadViewModeSettings(GlViewMode(0x10)), GLVIEW_DEFAULT_FLAGS);

  // Saving sets the transparency bit; nothing is saved off screen.
  GlViewSettings s = view.GetViewSettings();
  s.changeMask = GlViewSettings::GLVS_APPLY_FLAGS;
  s.viewFlags = 0x2;
  view.SetViewSettings(s);
  view.SaveViewModeSettings(GlViewMode(0));
  GetProfileLongUInt(L"Render", L"viewmode", stored, 0);
  // The flags were 0x2; the stored word has the transparency bit 0x1000 added.
  EXPECT_EQ(stored, 0x1002ull);
  ASSERT_EQ(view.CreateMemoryRendering(4, 4, 24), 1);
  s.viewFlags = 0x1;
  view.SetViewSettings(s);
  // The flags are 0x1 now, but the view is off screen, so the word saved before must still be
  // there.
  view.SaveViewModeSettings(GlViewMode(0));
  GetProfileLongUInt(L"Render", L"viewmode", stored, 0);
  EXPECT_EQ(stored, 0x1002ull);
  view.DeleteMemoryRendering();
}

TEST(RendererHelpers, TextureSizesAndPaletteComponents) {
  // Sizes go up to the next power of two between 4 and 8192, so 5 gives 8 and 4097 gives 8192.
  // Zero and negative sizes give 0 and not the minimum.
  struct Size {
    int n, rounded;
  };
  for (const Size& c : {Size{-1, 0}, Size{0, 0}, Size{1, 4}, Size{3, 4}, Size{5, 8}, Size{4096, 4096}, Size{4097, 8192},
                        Size{100000, 8192}})
    EXPECT_EQ(RoundToTextureSize(c.n), c.rounded) << c.n;
  std::vector<int> three, two, one, other;
  // The arguments are a palette index, a width in bits and a shift. The field is spread over 0 to
  // 255 and rounded: with three bits, 2 gives 2 * 255 / 7 = 72.9, so 73. With two bits at shift 6
  // the steps are 85.
  for (int i = 0; i < 8; ++i) three.push_back(C3DView::ComponentFromIndex(i, 3, 0));
  for (int i = 0; i < 4; ++i) two.push_back(C3DView::ComponentFromIndex(i << 6, 2, 6));
  for (int i = 0; i < 2; ++i) one.push_back(C3DView::ComponentFromIndex(i << 3, 1, 3));
  EXPECT_EQ(three, (std::vector<int>{0, 36, 73, 109, 146, 182, 219, 255}));
  EXPECT_EQ(two, (std::vector<int>{0, 85, 170, 255}));
  EXPECT_EQ(one, (std::vector<int>{0, 255}));
  // A width of four bits is not supported and gives 0, whatever the index.
  EXPECT_EQ(C3DView::ComponentFromIndex(0xFF, 4, 0), 0);

  float rgba[4];
  GLColorFromMaterial(CRGBColor(0, 0, 0, 10), rgba);
  EXPECT_GT(rgba[0] + rgba[1] + rgba[2], 0.0f);  // raised above black
  // 10 of 255 would be about 0.04, but 0.3 comes out, while a fourth component of 0 stays at 0
  // below.
  EXPECT_FLOAT_EQ(rgba[3], 0.3f);
  GLColorFromMaterial(CRGBColor(255, 128, 0, 0), rgba);
  EXPECT_FLOAT_EQ(rgba[0], 1.0f);
  EXPECT_FLOAT_EQ(rgba[3], 0.0f);
}

TEST_F(View3D, RenderingModesPushAndPopTheirState) {
  C3DView view;
  ASSERT_EQ(view.CreateMemoryRendering(20, 10, 24), 1);
  CGLActivate active(&view);
  // Texturing, lighting and an unusual matrix mode are set first, so that it shows whether the 2D
  // mode switches them off, keeps them or brings them back.
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_LIGHTING);
  glMatrixMode(GL_TEXTURE);
  {
    CGLRenderingMode nothing(&view, 0, 0);
    // With no mode bits there is nothing to save, so nothing is pushed.
    EXPECT_EQ(nothing.GetPushed(), 0u);
  }
  {
    // The 2D mode of the view: orthographic over the off-screen size.
    view.SwitchTo2DMode(true, CGLRenderingMode::MODE_ORTHO_TOP_DOWN, 0);
    view.SwitchTo2DMode(true, 0, 0);  // nested: no second scope
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_TEXTURE);  // the matrix mode in force is kept
    GLfloat projection[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    // An orthographic projection maps the width of 20 to GL's range of 2, which gives 0.1. The
    // height of 10 gives 0.2, negative because y grows downwards.
    EXPECT_FLOAT_EQ(projection[0], 2.0f / 20);
    EXPECT_FLOAT_EQ(projection[5], -2.0f / 10);  // top down
    // This ends just the nested switch, so lighting is still off afterwards. The second call
    // matches the first switch and restores the saved state.
    view.SwitchTo2DMode(false, 0, 0);
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    view.SwitchTo2DMode(false, 0, 0);
  }
  EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
  EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
  GLfloat projection[16];
  glGetFloatv(GL_PROJECTION_MATRIX, projection);
  // The projection was never set outside the 2D mode, so after the restore it is the identity
  // again.
  EXPECT_FLOAT_EQ(projection[0], 1.0f);
  {
    CGLRenderingMode highlight(&view, CGLRenderingMode::MODE_HIGHLIGHT | CGLRenderingMode::MODE_NO_DEPTH_WRITE, 0);
    EXPECT_EQ(highlight.GetPushed(), 1u);
    GLint depthFunc = 0;
    glGetIntegerv(GL_DEPTH_FUNC, &depthFunc);
    // With this test a fragment passes just where it has the depth already stored, so a highlight
    // lands on the surface drawn before it.
    EXPECT_EQ(depthFunc, GL_EQUAL);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
  }
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  // Ended by hand, because the activation would otherwise outlive the context that the next line
  // destroys.
  active.Deactivate();
  view.DeleteMemoryRendering();
}

TEST_F(View3D, SettingsRecordsApplyWhatTheirMaskSelects) {
  C3DView view;
  GlViewSettings s = view.GetViewSettings();
  EXPECT_TRUE(s.IsFlagsSet(GlViewSettings::GLVS_INITIAL_CAMERA));
  // Colours from the profile (Windows colour values 0x00BBGGRR).
  EXPECT_EQ(view.GetViewSettings().background, CRGBColor(128, 128, 128));
  EXPECT_EQ(view.GetViewSettings().wireframe, CRGBColor(255, 0, 0));

  s.changeMask = GlViewSettings::GLVS_APPLY_CAMERA | GlViewSettings::GLVS_APPLY_CAMERA_NODE |
                 GlViewSettings::GLVS_APPLY_SECTIONS | GlViewSettings::GLVS_APPLY_SELECTION_COLOR;
  s.camera.SetFov(70);
  s.cameraNode = 42;
  // The array belongs to the test. The view makes its own copy, as the pointer comparison below
  // shows, so the test may delete this one later.
  s.sections = new C3DPlaneSection::Array;
  s.sections->Add(C3DPlaneSection());
  s.selection = CRGBColor(1, 2, 3);
  s.background = CRGBColor(9, 9, 9);  // not in the mask
  view.SetViewSettings(s);
  // A reference to the view's live settings, so the checks further down see each later change
  // without asking again.
  const GlViewSettings& v = view.GetViewSettings();
  EXPECT_EQ(v.camera.GetFov(), 70.0f);
  EXPECT_EQ(unsigned(v.direction), 7u);
  // Once a camera has been applied, the settings no longer count as holding the initial one.
  EXPECT_FALSE(v.IsFlagsSet(GlViewSettings::GLVS_INITIAL_CAMERA));
  EXPECT_EQ(v.cameraNode, 42);
  ASSERT_NE(v.sections, nullptr);
  EXPECT_NE(v.sections, s.sections);
  EXPECT_EQ(v.selection, CRGBColor(1, 2, 3));
  EXPECT_EQ(view.GetSelectionMaterial().GetDiffuseColor(0, false), CRGBColor(1, 2, 3));
  EXPECT_EQ(v.background, CRGBColor(128, 128, 128));

  // Without the camera-node bit the node goes; without sections they go.
  s.changeMask = GlViewSettings::GLVS_APPLY_SECTIONS | GlViewSettings::GLVS_APPLY_DIRECTION;
  delete s.sections;
  s.sections = nullptr;
  s.direction = C3DCameraManager::RVIEW_TOP;
  view.SetViewSettings(s);
  EXPECT_EQ(v.cameraNode, -1);
  EXPECT_EQ(v.sections, nullptr);
  EXPECT_EQ(unsigned(v.direction), 3u);
  // The axis points from the target back to the eye, which is why a view from above gives +1 and
  // not -1.
  C3DTVector<float> down = v.camera.GetDirAxis();
  EXPECT_NEAR(down.z, 1.0f, 1e-5);  // looking down from above

  // Brightness steps by 1.3, held within its range; 0 resets.
  view.Brightness(1);
  EXPECT_FLOAT_EQ(v.brightness, 1.3f);
  // 1.3 to the power of 36 is already above 10000, so a hundred further steps reach the upper
  // bound and stay there.
  for (int i = 0; i < 100; ++i) view.Brightness(1);
  EXPECT_FLOAT_EQ(v.brightness, 10000.0f);
  view.Brightness(0);
  EXPECT_FLOAT_EQ(v.brightness, 1.0f);
  view.Brightness(-1);
  EXPECT_FLOAT_EQ(v.brightness, 1.0f / 1.3f);
}

TEST_F(View3D, LookingThroughCameraNodes) {
  C3DView view;
  C3DScene* scene = new C3DScene;
  scenetest::Add(*scene, nullptr, L"mesh", scenetest::Triangle());
  C3DSceneNode* dummy = scenetest::Add(*scene, nullptr, L"dummy", scenetest::Triangle());
  view.SetScene(scene, 0);
  // Despite being passed as a camera, this node holds a mesh, and it is refused just as a null
  // node is.
  EXPECT_FALSE(view.LoadCamera(dummy, 1.0f));
  EXPECT_FALSE(view.LoadCamera(nullptr, 1.0f));

  // A camera at (0, -10, 0) looking along +Y (its negated Z axis).
  C3DSceneNode* node = scenetest::Add(*scene, nullptr, L"camera", new C3DCamera);
  auto* key = static_cast<C3DMatrixKey*>(node->CreateKey(0, kKeyIDMatrix));
  C4x4TMatrix<float> tm;
  // Listed by columns, the images of the x, y and z axes: z becomes (0, -1, 0), so the camera
  // looks along +y, and y becomes (0, 0, 1), so up is +z. The loop therefore swaps the indexes
  // when it fills the matrix.
  const float columns[3][3] = {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}};
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) tm[r][c] = columns[c][r];
  // Column 3 holds the translation, and row 1 is y.
  tm[1][3] = -10;
  key->SetMatrix(tm);
  const int flushes = FakeRenderer::flushes;
  ASSERT_TRUE(view.LoadCamera(node, 1.0f));
  const GlViewSettings& s = view.GetViewSettings();
  EXPECT_EQ(s.cameraNode, (long long)node->GetNodeID());
  EXPECT_NEAR(s.camera.GetEye().y, -10, 1e-4);
  EXPECT_NEAR(s.camera.GetDirAxis().y, -1, 1e-5);  // back axis: toward the eye
  EXPECT_NEAR(s.camera.GetUpAxis().z, 1, 1e-5);
  EXPECT_EQ(unsigned(s.direction), 7u);
  EXPECT_GT(FakeRenderer::flushes, flushes);  // applied with a flush

  // A saved camera manager wins over the transform.
  C3DCameraManager saved;
  saved.ResetOrbitAxis(C3DCameraManager::UP_AXIS_Z, true);
  saved.SetEyeFromTargetDistance(C3DTVector<float>(0, 0, 0), 5);
  saved.AlignToView(C3DCameraManager::RVIEW_LEFT);
  saved.SetProjectionMode(C3DCameraManager::PROJECTION_ORTHOGRAPHIC);
  saved.SetOrthoZoom(3);
  // Stored on the node's object, while the node keeps its matrix key with y = -10. An eye at x = 5
  // afterwards can come from the saved manager alone.
  C3DCustomDataHelper(node->GetBaseObject()).SetCameraMgr(saved);
  ASSERT_TRUE(view.LoadCamera(node, 1.0f));
  EXPECT_EQ(view.GetViewSettings().camera.GetProjectionMode(), C3DCameraManager::PROJECTION_ORTHOGRAPHIC);
  EXPECT_EQ(view.GetViewSettings().camera.GetOrthoZoom(), 3.0f);
  EXPECT_NEAR(view.GetViewSettings().camera.GetEye().x, 5, 1e-4);
  DeleteMe(scene);
}

TEST_F(View3D, ApplyingASelection) {
  C3DView view;
  C3DScene* scene = new C3DScene;
  C3DSceneNode* a = scenetest::Add(*scene, nullptr, L"a", scenetest::Triangle());
  C3DSceneNode* b = scenetest::Add(*scene, nullptr, L"b", scenetest::Triangle());
  C3DSceneNode* camera = scenetest::Add(*scene, nullptr, L"c", new C3DCamera);
  view.SetScene(scene, 0);
  C3DNodeArray nodes;
  // The list holds the mesh and the camera but never b, so b shows what happens to a node that was
  // not passed.
  nodes.Add(a);
  nodes.Add(camera);
  struct Step {
    C3DView::GLSelectMode mode;
    unsigned int kinds;
    bool a, b, camera;
    int count;
  };
  // Polygon objects only, then every kind.
  const Step steps[] = {
      {C3DView::SELECT_REPLACE, OBJECT_KIND_POLYGON, true, false, false, 1},
      {C3DView::SELECT_TOGGLE, ~0u, false, false, true, 1},
      {C3DView::SELECT_TOGGLE, ~0u, true, false, false, 1},
      {C3DView::SELECT_REMOVE, ~0u, false, false, false, 0},
  };
  // Each step starts from what the one before left. The first passes over the camera because of
  // its kind. The toggle then swaps the two, a off and the camera on, the next swaps them back,
  // and the removal clears both. The result is the number of nodes selected after the step.
  for (const Step& step : steps) {
    const int count = view.ApplySelection(nodes, step.mode, step.kinds, SCENE_NODE_SELECTED, false);
    EXPECT_EQ(a->IsFlagSet(SCENE_NODE_SELECTED), step.a);
    EXPECT_EQ(b->IsFlagSet(SCENE_NODE_SELECTED), step.b);
    EXPECT_EQ(camera->IsFlagSet(SCENE_NODE_SELECTED), step.camera);
    EXPECT_EQ(count, step.count);
  }
  // Replacing with no nodes selects none.
  b->SetFlag(SCENE_NODE_SELECTED, true);
  EXPECT_EQ(view.ApplySelection(C3DNodeArray(), C3DView::SELECT_REPLACE, ~0u, SCENE_NODE_SELECTED, false), 0);
  EXPECT_FALSE(b->IsFlagSet(SCENE_NODE_SELECTED));
  DeleteMe(scene);
}
