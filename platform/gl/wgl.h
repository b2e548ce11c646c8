// OpenGL contexts, pixel formats and pbuffers as the libraries ask them of
// WGL, over EGL with Mesa on its surfaceless platform: no display and no
// GPU are needed. A pixel format is an EGL config (index n is the n-th
// config that renders OpenGL); every surface is an EGL pbuffer. A window's
// device context gets a pbuffer of the window's client size whose picture
// SwapBuffers copies into the window, so a window shown on the X11 display
// shows it; a pbuffer of the extension functions is a pbuffer of its own
// with a device context of this layer. Contexts are OpenGL 4.5
// compatibility-profile contexts.
//
// The calls go through a CGLPlatform that tests may replace with a scripted
// one (SetGLPlatform).
#pragma once

#include <cstdint>

#include "platform/win32/gdi.h"
#include "platform/win32/user_types.h"
#include "platform/win32/windows_types.h"

struct HGLRC__;
using HGLRC = HGLRC__*;
struct HPBUFFERARB__;
using HPBUFFERARB = HPBUFFERARB__*;

struct PIXELFORMATDESCRIPTOR {
  WORD nSize;
  WORD nVersion;
  DWORD dwFlags;
  BYTE iPixelType;
  BYTE cColorBits;
  BYTE cRedBits;
  BYTE cRedShift;
  BYTE cGreenBits;
  BYTE cGreenShift;
  BYTE cBlueBits;
  BYTE cBlueShift;
  BYTE cAlphaBits;
  BYTE cAlphaShift;
  BYTE cAccumBits;
  BYTE cAccumRedBits;
  BYTE cAccumGreenBits;
  BYTE cAccumBlueBits;
  BYTE cAccumAlphaBits;
  BYTE cDepthBits;
  BYTE cStencilBits;
  BYTE cAuxBuffers;
  BYTE iLayerType;
  BYTE bReserved;
  DWORD dwLayerMask;
  DWORD dwVisibleMask;
  DWORD dwDamageMask;
};
static_assert(sizeof(PIXELFORMATDESCRIPTOR) == 40);

inline constexpr DWORD PFD_DOUBLEBUFFER = 0x1;
inline constexpr DWORD PFD_DRAW_TO_WINDOW = 0x4;
inline constexpr DWORD PFD_DRAW_TO_BITMAP = 0x8;
inline constexpr DWORD PFD_SUPPORT_GDI = 0x10;
inline constexpr DWORD PFD_SUPPORT_OPENGL = 0x20;
inline constexpr DWORD PFD_NEED_PALETTE = 0x80;
inline constexpr BYTE PFD_TYPE_RGBA = 0;
inline constexpr BYTE PFD_MAIN_PLANE = 0;

// wglChoosePixelFormatARB and pbuffer attributes.
inline constexpr int WGL_DRAW_TO_WINDOW_ARB = 0x2001;
inline constexpr int WGL_DRAW_TO_PBUFFER_ARB = 0x202D;
inline constexpr int WGL_SUPPORT_OPENGL_ARB = 0x2010;
inline constexpr int WGL_DOUBLE_BUFFER_ARB = 0x2011;
inline constexpr int WGL_COLOR_BITS_ARB = 0x2014;
inline constexpr int WGL_RED_BITS_ARB = 0x2015;
inline constexpr int WGL_GREEN_BITS_ARB = 0x2017;
inline constexpr int WGL_BLUE_BITS_ARB = 0x2019;
inline constexpr int WGL_ALPHA_BITS_ARB = 0x201B;
inline constexpr int WGL_DEPTH_BITS_ARB = 0x2022;
inline constexpr int WGL_STENCIL_BITS_ARB = 0x2023;
inline constexpr int WGL_SAMPLE_BUFFERS_ARB = 0x2041;
inline constexpr int WGL_SAMPLES_ARB = 0x2042;
inline constexpr int WGL_PBUFFER_LARGEST_ARB = 0x2033;
inline constexpr int WGL_PBUFFER_WIDTH_ARB = 0x2034;
inline constexpr int WGL_PBUFFER_HEIGHT_ARB = 0x2035;

// The GL operations of WGL and its extensions. The base class is the EGL
// implementation.
class CGLPlatform {
 public:
  virtual ~CGLPlatform() = default;

  virtual int ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* pfd);
  // False for a device context that has a format already, or an index that
  // names none.
  virtual BOOL SetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR* pfd);
  // The number of formats; fills pfd (when given) for a valid index.
  virtual int DescribePixelFormat(HDC dc, int format, UINT size, PIXELFORMATDESCRIPTOR* pfd);
  virtual int GetPixelFormat(HDC dc);
  virtual HGLRC CreateContext(HDC dc);
  virtual BOOL DeleteContext(HGLRC context);
  // With a null context, none is current on the thread.
  virtual BOOL MakeCurrent(HDC dc, HGLRC context);
  virtual HGLRC GetCurrentContext();
  virtual HDC GetCurrentDC();
  // Copies a window's picture into the window; nothing for other surfaces.
  virtual BOOL SwapBuffers(HDC dc);

  // Loads the GL entry points (GLEW) with a context current; true on
  // success.
  virtual bool InitExtensions();
  // "WGL_ARB_pixel_format", "WGL_ARB_pbuffer", "WGL_ARB_multisample".
  virtual bool HasExtension(const char* name);
  virtual BOOL ChoosePixelFormatARB(HDC dc, const int* intAttributes, const float* floatAttributes, UINT maxFormats,
                                    int* formats, UINT* count);
  virtual HPBUFFERARB CreatePbufferARB(HDC dc, int format, int width, int height, const int* attributes);
  virtual HDC GetPbufferDCARB(HPBUFFERARB pbuffer);
  virtual int ReleasePbufferDCARB(HPBUFFERARB pbuffer, HDC dc);
  virtual BOOL DestroyPbufferARB(HPBUFFERARB pbuffer);
  virtual BOOL QueryPbufferARB(HPBUFFERARB pbuffer, int attribute, int* value);
};

// The platform in use (the EGL one unless replaced); SetGLPlatform returns
// the one it replaces (null: back to EGL).
CGLPlatform* GetGLPlatform();
CGLPlatform* SetGLPlatform(CGLPlatform* platform);

inline int ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* pfd) {
  return GetGLPlatform()->ChoosePixelFormat(dc, pfd);
}
inline BOOL SetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR* pfd) {
  return GetGLPlatform()->SetPixelFormat(dc, format, pfd);
}
inline int DescribePixelFormat(HDC dc, int format, UINT size, PIXELFORMATDESCRIPTOR* pfd) {
  return GetGLPlatform()->DescribePixelFormat(dc, format, size, pfd);
}
inline int GetPixelFormat(HDC dc) { return GetGLPlatform()->GetPixelFormat(dc); }
inline HGLRC wglCreateContext(HDC dc) { return GetGLPlatform()->CreateContext(dc); }
inline BOOL wglDeleteContext(HGLRC context) { return GetGLPlatform()->DeleteContext(context); }
inline BOOL wglMakeCurrent(HDC dc, HGLRC context) { return GetGLPlatform()->MakeCurrent(dc, context); }
inline HGLRC wglGetCurrentContext() { return GetGLPlatform()->GetCurrentContext(); }
inline HDC wglGetCurrentDC() { return GetGLPlatform()->GetCurrentDC(); }
inline BOOL SwapBuffers(HDC dc) { return GetGLPlatform()->SwapBuffers(dc); }
inline BOOL wglChoosePixelFormatARB(HDC dc, const int* ia, const float* fa, UINT max, int* formats, UINT* count) {
  return GetGLPlatform()->ChoosePixelFormatARB(dc, ia, fa, max, formats, count);
}
inline HPBUFFERARB wglCreatePbufferARB(HDC dc, int format, int width, int height, const int* attributes) {
  return GetGLPlatform()->CreatePbufferARB(dc, format, width, height, attributes);
}
inline HDC wglGetPbufferDCARB(HPBUFFERARB pbuffer) { return GetGLPlatform()->GetPbufferDCARB(pbuffer); }
inline int wglReleasePbufferDCARB(HPBUFFERARB pbuffer, HDC dc) {
  return GetGLPlatform()->ReleasePbufferDCARB(pbuffer, dc);
}
inline BOOL wglDestroyPbufferARB(HPBUFFERARB pbuffer) { return GetGLPlatform()->DestroyPbufferARB(pbuffer); }
inline BOOL wglQueryPbufferARB(HPBUFFERARB pbuffer, int attribute, int* value) {
  return GetGLPlatform()->QueryPbufferARB(pbuffer, attribute, value);
}

// Outline fonts: display lists listBase .. listBase + count − 1 for the
// glyphs first .. first + count − 1 of the font selected into dc, each the
// glyph's filled outline in the z = 0 plane (one em is one unit, the pen
// at the origin on the baseline) followed by a move of the pen by the
// glyph's advance along x. The outlines come from the font's own file
// through FreeType, curves flattened to within deviation ems (0: a fine
// fixed step); only WGL_FONT_POLYGONS without extrusion is drawn, and
// metrics, when given, receive each glyph's advance. FALSE without a font,
// without a current context or for another format.
inline constexpr int WGL_FONT_LINES = 0;
inline constexpr int WGL_FONT_POLYGONS = 1;
struct POINTFLOAT {
  float x, y;
};
struct GLYPHMETRICSFLOAT {
  float gmfBlackBoxX, gmfBlackBoxY;
  POINTFLOAT gmfptGlyphOrigin;
  float gmfCellIncX, gmfCellIncY;
};
BOOL wglUseFontOutlinesW(HDC dc, DWORD first, DWORD count, DWORD listBase, float deviation, float extrusion,
                         int format, GLYPHMETRICSFLOAT* metrics);
