// The GL platform over EGL: pixel formats, contexts on windows, memory
// device contexts and pbuffers, rendered with Mesa and read back.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <vector>

#include "platform/gl/wgl.h"
#include "platform/win32/window_tree.h"

namespace {

// The fields not set here stay zero from the braces. The memory device context test takes this
// same request and assigns dwFlags afresh, so the window and double buffer flags hold only for the
// window test.
PIXELFORMATDESCRIPTOR Window24() {
  PIXELFORMATDESCRIPTOR pfd{};
  pfd.nSize = sizeof pfd;
  pfd.nVersion = 1;
  pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
  pfd.cColorBits = 24;
  pfd.cDepthBits = 32;
  return pfd;
}

// The static initialiser registers the class on the first call only, because a second registration
// under the same name in one process fails. The window is a borderless popup, so its client area
// is exactly width by height. The caller destroys it.
HWND MakeWindow(int width, int height) {
  static ATOM atom = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = L"GLTestWindow";
    return RegisterClassExW(&wc);
  }();
  (void)atom;
  return CreateWindowExW(0, L"GLTestWindow", L"gl", WS_POPUP, 0, 0, width, height, nullptr, nullptr, nullptr, nullptr);
}

// Needs a current context and obeys the scissor box if that test is enabled. Alpha is fixed at 1,
// which the pbuffer test reads back as 255.
void Clear(float r, float g, float b) {
  glClearColor(r, g, b, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

}  // namespace

TEST(GLPlatform, AWindowContextDrawsIntoTheWindow) {
  HWND hwnd = MakeWindow(40, 30);
  ASSERT_NE(hwnd, nullptr);
  HDC dc = GetDC(hwnd);
  const PIXELFORMATDESCRIPTOR want = Window24();
  const int format = ChoosePixelFormat(dc, &want);
  ASSERT_GT(format, 0);
  PIXELFORMATDESCRIPTOR got{};
  ASSERT_GT(DescribePixelFormat(dc, format, sizeof got, &got), 0);
  EXPECT_EQ(got.cColorBits, 24);
  EXPECT_TRUE(got.dwFlags & PFD_SUPPORT_OPENGL);
  EXPECT_FALSE(got.dwFlags & PFD_NEED_PALETTE);
  ASSERT_TRUE(SetPixelFormat(dc, format, &got));
  EXPECT_EQ(GetPixelFormat(dc), format);
  // The index tried must differ from the one in use, otherwise the call would ask for no change.
  // If the chosen format is 1 it tries 2, else it tries 1.
  EXPECT_FALSE(SetPixelFormat(dc, format == 1 ? 2 : 1, &got));  // a window keeps its format
  EXPECT_FALSE(SetPixelFormat(dc, 100000, &got));

  HGLRC context = wglCreateContext(dc);
  ASSERT_NE(context, nullptr);
  ASSERT_TRUE(wglMakeCurrent(dc, context));
  EXPECT_EQ(wglGetCurrentContext(), context);
  EXPECT_EQ(wglGetCurrentDC(), dc);
  // The context has to be current before this call, since GL entry points are looked up for the
  // current context.
  ASSERT_TRUE(GetGLPlatform()->InitExtensions());
  EXPECT_NE(glGenBuffers, nullptr);  // entry points loaded
  // The whole back buffer turns red, then the scissor box limits the second clear to columns 0 to
  // 19 of 40. After the swap, column 5 must be blue and column 35 still red.
  Clear(1, 0, 0);
  glEnable(GL_SCISSOR_TEST);
  glScissor(0, 0, 20, 30);  // GL rows count from the bottom: the left half
  Clear(0, 0, 1);
  glDisable(GL_SCISSOR_TEST);
  ASSERT_TRUE(SwapBuffers(dc));
  EXPECT_EQ(GetPixel(dc, 5, 5), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(dc, 35, 25), RGB(255, 0, 0));

  // The context is released from the thread before it is deleted. The second delete gets a handle
  // that is already gone and has to report failure rather than succeed twice.
  EXPECT_TRUE(wglMakeCurrent(nullptr, nullptr));
  EXPECT_EQ(wglGetCurrentContext(), nullptr);
  EXPECT_TRUE(wglDeleteContext(context));
  EXPECT_FALSE(wglDeleteContext(context));
  ReleaseDC(hwnd, dc);
  DestroyWindow(hwnd);
}

TEST(GLPlatform, MultisampleFormatsAndPbuffers) {
  ASSERT_TRUE(GetGLPlatform()->HasExtension("WGL_ARB_pixel_format"));
  ASSERT_TRUE(GetGLPlatform()->HasExtension("WGL_ARB_pbuffer"));
  EXPECT_FALSE(GetGLPlatform()->HasExtension("WGL_EXT_unknown"));
  // Mesa's software renderer offers 4 samples at most.
  struct Case {
    int samples;
    bool found;
  };
  // Eight samples is more than the renderer has, so nothing may match. Four and two must both find
  // a format.
  for (const Case& c : {Case{8, false}, Case{4, true}, Case{2, true}}) {
    // The list is made of attribute and value pairs, ended by a single 0.
    const int attributes[] = {WGL_SUPPORT_OPENGL_ARB,
                              1,
                              WGL_COLOR_BITS_ARB,
                              24,
                              WGL_ALPHA_BITS_ARB,
                              8,
                              WGL_DEPTH_BITS_ARB,
                              24,
                              WGL_DOUBLE_BUFFER_ARB,
                              1,
                              WGL_SAMPLE_BUFFERS_ARB,
                              1,
                              WGL_SAMPLES_ARB,
                              c.samples,
                              0};
    int format = 0;
    UINT count = 0;
    // Finding no match is not an error: the call still returns true, and only count tells whether
    // a format was found.
    ASSERT_TRUE(wglChoosePixelFormatARB(nullptr, attributes, nullptr, 1, &format, &count));
    EXPECT_EQ(count != 0, c.found) << c.samples;
  }

  const int attributes[] = {WGL_SUPPORT_OPENGL_ARB,
                            1,
                            WGL_DRAW_TO_PBUFFER_ARB,
                            1,
                            WGL_RED_BITS_ARB,
                            8,
                            WGL_GREEN_BITS_ARB,
                            8,
                            WGL_BLUE_BITS_ARB,
                            8,
                            WGL_ALPHA_BITS_ARB,
                            8,
                            WGL_DEPTH_BITS_ARB,
                            24,
                            0};
  int format = 0;
  UINT count = 0;
  ASSERT_TRUE(wglChoosePixelFormatARB(nullptr, attributes, nullptr, 1, &format, &count));
  // Room for one format was given, so count is 1 however many formats would fit the request.
  ASSERT_EQ(count, 1u);
  const int largest[] = {WGL_PBUFFER_LARGEST_ARB, 1, 0};
  // Larger than the driver allows: the largest it can make.
  HPBUFFERARB huge = wglCreatePbufferARB(nullptr, format, 100000, 50, largest);
  ASSERT_NE(huge, nullptr);
  int width = 0, height = 0;
  // With the largest attribute set, creation succeeds at a reduced size instead of failing, so the
  // real size has to be queried. Only the width of 100000 is beyond the limit here.
  EXPECT_TRUE(wglQueryPbufferARB(huge, WGL_PBUFFER_WIDTH_ARB, &width));
  EXPECT_TRUE(wglQueryPbufferARB(huge, WGL_PBUFFER_HEIGHT_ARB, &height));
  EXPECT_LT(width, 100000);
  EXPECT_GT(width, 0);
  EXPECT_TRUE(wglDestroyPbufferARB(huge));

  HPBUFFERARB pbuffer = wglCreatePbufferARB(nullptr, format, 16, 8, largest);
  ASSERT_NE(pbuffer, nullptr);
  // The device context of a pbuffer already carries the format the pbuffer was made with, so
  // SetPixelFormat is not called before the context is created.
  HDC dc = wglGetPbufferDCARB(pbuffer);
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(GetPixelFormat(dc), format);
  HGLRC context = wglCreateContext(dc);
  ASSERT_NE(context, nullptr);
  ASSERT_TRUE(wglMakeCurrent(dc, context));
  Clear(0, 1, 0);
  // Four bytes for each of 16 x 8 pixels, 512 in all. Indexes 0, 1 and 3 are the red, green and
  // alpha of the first pixel, so a green clear gives 0, 255 and 255.
  std::vector<unsigned char> pixels(16 * 8 * 4);
  glReadPixels(0, 0, 16, 8, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  EXPECT_EQ(pixels[0], 0);
  EXPECT_EQ(pixels[1], 255);
  EXPECT_EQ(pixels[3], 255);
  wglMakeCurrent(nullptr, nullptr);
  wglDeleteContext(context);
  // The device context goes back before its pbuffer is destroyed. Both the release and the destroy
  // are repeated to show that a handle works once and is then refused.
  EXPECT_EQ(wglReleasePbufferDCARB(pbuffer, dc), 1);
  EXPECT_EQ(wglReleasePbufferDCARB(pbuffer, dc), 0);
  EXPECT_TRUE(wglDestroyPbufferARB(pbuffer));
  EXPECT_FALSE(wglDestroyPbufferARB(pbuffer));
}

TEST(GLPlatform, AMemoryDeviceContextReceivesThePicture) {
  HDC memory = CreateCompatibleDC(nullptr);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = 8;
  info.bmiHeader.biHeight = 4;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  // The bitmap is the surface GL draws to, so it must be selected before the pixel format is set
  // and the context is made.
  HGDIOBJ old = SelectObject(memory, bitmap);
  PIXELFORMATDESCRIPTOR pfd = Window24();
  pfd.dwFlags = PFD_DRAW_TO_BITMAP | PFD_SUPPORT_GDI | PFD_SUPPORT_OPENGL;
  const int format = ChoosePixelFormat(memory, &pfd);
  ASSERT_GT(format, 0);
  ASSERT_TRUE(SetPixelFormat(memory, format, &pfd));
  HGLRC context = wglCreateContext(memory);
  ASSERT_TRUE(wglMakeCurrent(memory, context));
  Clear(0, 0, 1);
  ASSERT_TRUE(SwapBuffers(memory));
  EXPECT_EQ(GetPixel(memory, 3, 2), RGB(0, 0, 255));
  wglMakeCurrent(nullptr, nullptr);
  wglDeleteContext(context);
  // GDI does not delete a bitmap that is still selected into a device context, so the old one is
  // put back first.
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
}
