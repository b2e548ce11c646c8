// The EGL implementation of the GL platform.
#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/gl/gl_functions.h"
#include "platform/gl/wgl.h"
#include "platform/win32/window_position.h"
#include "platform/win32/window_tree.h"

namespace {

struct Context {
  EGLContext egl = EGL_NO_CONTEXT;
  int format = 0;
};

struct Surface {
  EGLSurface egl = EGL_NO_SURFACE;
  int format = 0;
  int width = 0;
  int height = 0;
};

struct Pbuffer {
  Surface surface;
  uintptr_t dc = 0;
  bool dcTaken = false;
};

// Device contexts of pbuffers lie in a range of their own.
constexpr uintptr_t kFirstPbufferDc = 0x3F000000;

std::recursive_mutex gLock;
EGLDisplay gDisplay = EGL_NO_DISPLAY;
bool gTried = false;
std::vector<EGLConfig> gConfigs;
std::map<HWND, int> gWindowFormats;
std::map<uintptr_t, int> gDcFormats;  // memory device contexts
std::map<HWND, Surface> gWindowSurfaces;
std::map<uintptr_t, Surface> gBitmapSurfaces;
std::map<uintptr_t, std::unique_ptr<Context>> gContexts;
std::map<uintptr_t, std::unique_ptr<Pbuffer>> gPbuffers;
uintptr_t gNextPbufferDc = kFirstPbufferDc;

thread_local HGLRC tCurrent = nullptr;
thread_local HDC tCurrentDc = nullptr;

CGLPlatform gEgl;
std::atomic<CGLPlatform*> gPlatform{nullptr};

EGLDisplay Display() {
  if (gTried) return gDisplay;
  gTried = true;
  auto getPlatformDisplay =
      reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (getPlatformDisplay == nullptr) return EGL_NO_DISPLAY;
  EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  EGLint major = 0, minor = 0;
  if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor)) return EGL_NO_DISPLAY;
  EGLint count = 0;
  eglGetConfigs(display, nullptr, 0, &count);
  std::vector<EGLConfig> all(size_t(std::max(count, 0)));
  eglGetConfigs(display, all.data(), count, &count);
  for (EGLint i = 0; i < count; ++i) {
    EGLint renderable = 0;
    eglGetConfigAttrib(display, all[i], EGL_RENDERABLE_TYPE, &renderable);
    if (renderable & EGL_OPENGL_BIT) gConfigs.push_back(all[i]);
  }
  gDisplay = display;
  return gDisplay;
}

EGLint Attrib(int format, EGLint name) {
  EGLint value = 0;
  eglGetConfigAttrib(gDisplay, gConfigs[size_t(format - 1)], name, &value);
  return value;
}

bool ValidFormat(int format) { return Display() != EGL_NO_DISPLAY && format >= 1 && size_t(format) <= gConfigs.size(); }

Context* ContextOf(HGLRC context) {
  const auto it = gContexts.find(uintptr_t(context));
  return it != gContexts.end() ? it->second.get() : nullptr;
}

Pbuffer* PbufferOfDc(HDC dc) {
  for (auto& [handle, pbuffer] : gPbuffers)
    if (pbuffer->dc == uintptr_t(dc)) return pbuffer.get();
  return nullptr;
}

// The size of the bitmap selected into a memory device context.
bool BitmapSize(HDC dc, int& width, int& height) {
  HGDIOBJ bitmap = GetCurrentObject(dc, OBJ_BITMAP);
  BITMAP info{};
  if (bitmap == nullptr || GetObjectW(bitmap, sizeof info, &info) == 0) return false;
  width = info.bmWidth, height = std::abs(info.bmHeight);
  return width > 0 && height > 0;
}

// A pbuffer surface of the size and format, kept while they stay.
bool Resize(Surface& s, int format, int width, int height) {
  width = std::max(width, 1), height = std::max(height, 1);
  if (s.egl != EGL_NO_SURFACE && s.format == format && s.width == width && s.height == height) return true;
  if (s.egl != EGL_NO_SURFACE) eglDestroySurface(gDisplay, s.egl);
  const EGLint attributes[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
  s.egl = eglCreatePbufferSurface(gDisplay, gConfigs[size_t(format - 1)], attributes);
  s.format = format, s.width = width, s.height = height;
  return s.egl != EGL_NO_SURFACE;
}

// Drops the surfaces of windows and memory device contexts that are gone.
void DropStaleSurfaces() {
  for (auto it = gWindowSurfaces.begin(); it != gWindowSurfaces.end();) {
    if (IsWindow(it->first)) {
      ++it;
      continue;
    }
    eglDestroySurface(gDisplay, it->second.egl);
    gWindowFormats.erase(it->first);
    it = gWindowSurfaces.erase(it);
  }
  for (auto it = gBitmapSurfaces.begin(); it != gBitmapSurfaces.end();) {
    if (GetCurrentObject(reinterpret_cast<HDC>(it->first), OBJ_BITMAP) != nullptr) {
      ++it;
      continue;
    }
    eglDestroySurface(gDisplay, it->second.egl);
    gDcFormats.erase(it->first);
    it = gBitmapSurfaces.erase(it);
  }
}

// The surface a context draws to on a device context, made when needed.
Surface* SurfaceFor(HDC dc, int format) {
  DropStaleSurfaces();
  if (Pbuffer* pbuffer = PbufferOfDc(dc)) return &pbuffer->surface;
  if (HWND hwnd = WindowFromDC(dc)) {
    RECT client{};
    GetClientRect(hwnd, &client);
    Surface& s = gWindowSurfaces[hwnd];
    return Resize(s, format, client.right - client.left, client.bottom - client.top) ? &s : nullptr;
  }
  int width = 0, height = 0;
  if (!BitmapSize(dc, width, height)) return nullptr;
  Surface& s = gBitmapSurfaces[uintptr_t(dc)];
  return Resize(s, format, width, height) ? &s : nullptr;
}

int FormatOf(HDC dc) {
  if (Pbuffer* pbuffer = PbufferOfDc(dc)) return pbuffer->surface.format;
  if (HWND hwnd = WindowFromDC(dc)) {
    const auto it = gWindowFormats.find(hwnd);
    return it != gWindowFormats.end() ? it->second : 0;
  }
  const auto it = gDcFormats.find(uintptr_t(dc));
  return it != gDcFormats.end() ? it->second : 0;
}

// The picture of the current surface as 32-bit top-down BGRA rows.
std::vector<uint8_t> ReadPicture(int width, int height) {
  std::vector<uint8_t> rows(size_t(width) * height * 4);
  std::vector<uint8_t> read(rows.size());
  glFinish();
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, read.data());
  for (int y = 0; y < height; ++y) {
    const uint8_t* from = &read[size_t(height - 1 - y) * width * 4];
    uint8_t* to = &rows[size_t(y) * width * 4];
    for (int x = 0; x < width; ++x, from += 4, to += 4) to[0] = from[2], to[1] = from[1], to[2] = from[0], to[3] = 255;
  }
  return rows;
}

BITMAPINFO TopDown(int width, int height) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  return info;
}

}  // namespace

CGLPlatform* GetGLPlatform() {
  CGLPlatform* p = gPlatform.load();
  return p != nullptr ? p : &gEgl;
}

CGLPlatform* SetGLPlatform(CGLPlatform* platform) { return gPlatform.exchange(platform); }

int CGLPlatform::ChoosePixelFormat(HDC, const PIXELFORMATDESCRIPTOR* pfd) {
  std::lock_guard guard(gLock);
  if (pfd == nullptr || Display() == EGL_NO_DISPLAY) return 0;
  const int depth = std::min<int>(pfd->cDepthBits, 24);
  const bool alpha = pfd->cAlphaBits != 0 || pfd->cColorBits == 32;
  int best = 0;
  for (int f = 1; f <= int(gConfigs.size()); ++f) {
    if (Attrib(f, EGL_RED_SIZE) != 8 || Attrib(f, EGL_GREEN_SIZE) != 8 || Attrib(f, EGL_BLUE_SIZE) != 8) continue;
    if (Attrib(f, EGL_SAMPLES) != 0 || Attrib(f, EGL_DEPTH_SIZE) < depth) continue;
    if ((Attrib(f, EGL_ALPHA_SIZE) != 0) != alpha) continue;
    if (best == 0 || Attrib(f, EGL_DEPTH_SIZE) < Attrib(best, EGL_DEPTH_SIZE)) best = f;
  }
  return best;
}

BOOL CGLPlatform::SetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR*) {
  std::lock_guard guard(gLock);
  if (!ValidFormat(format) || dc == nullptr) return FALSE;
  if (PbufferOfDc(dc) != nullptr) return FALSE;
  const int current = FormatOf(dc);
  if (current != 0) return current == format;
  if (HWND hwnd = WindowFromDC(dc))
    gWindowFormats[hwnd] = format;
  else
    gDcFormats[uintptr_t(dc)] = format;
  return TRUE;
}

int CGLPlatform::DescribePixelFormat(HDC, int format, UINT size, PIXELFORMATDESCRIPTOR* pfd) {
  std::lock_guard guard(gLock);
  if (Display() == EGL_NO_DISPLAY) return 0;
  if (pfd == nullptr) return int(gConfigs.size());
  if (!ValidFormat(format) || size < sizeof(PIXELFORMATDESCRIPTOR)) return 0;
  *pfd = PIXELFORMATDESCRIPTOR{};
  pfd->nSize = sizeof(PIXELFORMATDESCRIPTOR);
  pfd->nVersion = 1;
  pfd->dwFlags = PFD_DRAW_TO_WINDOW | PFD_DRAW_TO_BITMAP | PFD_SUPPORT_OPENGL | PFD_SUPPORT_GDI | PFD_DOUBLEBUFFER;
  pfd->iPixelType = PFD_TYPE_RGBA;
  pfd->cRedBits = BYTE(Attrib(format, EGL_RED_SIZE));
  pfd->cGreenBits = BYTE(Attrib(format, EGL_GREEN_SIZE));
  pfd->cBlueBits = BYTE(Attrib(format, EGL_BLUE_SIZE));
  pfd->cAlphaBits = BYTE(Attrib(format, EGL_ALPHA_SIZE));
  pfd->cColorBits = BYTE(pfd->cRedBits + pfd->cGreenBits + pfd->cBlueBits);
  pfd->cBlueShift = 0;
  pfd->cGreenShift = pfd->cBlueBits;
  pfd->cRedShift = BYTE(pfd->cBlueBits + pfd->cGreenBits);
  pfd->cAlphaShift = pfd->cAlphaBits != 0 ? pfd->cColorBits : 0;
  pfd->cDepthBits = BYTE(Attrib(format, EGL_DEPTH_SIZE));
  pfd->cStencilBits = BYTE(Attrib(format, EGL_STENCIL_SIZE));
  pfd->iLayerType = PFD_MAIN_PLANE;
  return int(gConfigs.size());
}

int CGLPlatform::GetPixelFormat(HDC dc) {
  std::lock_guard guard(gLock);
  return FormatOf(dc);
}

HGLRC CGLPlatform::CreateContext(HDC dc) {
  std::lock_guard guard(gLock);
  const int format = FormatOf(dc);
  if (!ValidFormat(format)) return nullptr;
  eglBindAPI(EGL_OPENGL_API);
  const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                               4,
                               EGL_CONTEXT_MINOR_VERSION,
                               5,
                               EGL_CONTEXT_OPENGL_PROFILE_MASK,
                               EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT,
                               EGL_NONE};
  EGLContext egl = eglCreateContext(gDisplay, gConfigs[size_t(format - 1)], EGL_NO_CONTEXT, attributes);
  if (egl == EGL_NO_CONTEXT) egl = eglCreateContext(gDisplay, gConfigs[size_t(format - 1)], EGL_NO_CONTEXT, nullptr);
  if (egl == EGL_NO_CONTEXT) return nullptr;
  auto context = std::make_unique<Context>();
  context->egl = egl;
  context->format = format;
  const HGLRC handle = reinterpret_cast<HGLRC>(context.get());
  gContexts[uintptr_t(handle)] = std::move(context);
  return handle;
}

BOOL CGLPlatform::DeleteContext(HGLRC handle) {
  std::lock_guard guard(gLock);
  Context* context = ContextOf(handle);
  if (context == nullptr) return FALSE;
  if (tCurrent == handle) {
    eglMakeCurrent(gDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    tCurrent = nullptr, tCurrentDc = nullptr;
  }
  eglDestroyContext(gDisplay, context->egl);
  gContexts.erase(uintptr_t(handle));
  return TRUE;
}

BOOL CGLPlatform::MakeCurrent(HDC dc, HGLRC handle) {
  std::lock_guard guard(gLock);
  if (handle == nullptr) {
    if (gDisplay != EGL_NO_DISPLAY) eglMakeCurrent(gDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    tCurrent = nullptr, tCurrentDc = nullptr;
    return TRUE;
  }
  Context* context = ContextOf(handle);
  if (context == nullptr || dc == nullptr) return FALSE;
  Surface* surface = SurfaceFor(dc, context->format);
  if (surface == nullptr) return FALSE;
  eglBindAPI(EGL_OPENGL_API);
  if (!eglMakeCurrent(gDisplay, surface->egl, surface->egl, context->egl)) return FALSE;
  tCurrent = handle, tCurrentDc = dc;
  return TRUE;
}

HGLRC CGLPlatform::GetCurrentContext() { return tCurrent; }

HDC CGLPlatform::GetCurrentDC() { return tCurrentDc; }

BOOL CGLPlatform::SwapBuffers(HDC dc) {
  std::lock_guard guard(gLock);
  if (tCurrent == nullptr || tCurrentDc != dc || PbufferOfDc(dc) != nullptr) return tCurrent != nullptr;
  Surface* surface = SurfaceFor(dc, ContextOf(tCurrent)->format);
  if (surface == nullptr) return FALSE;
  const int width = surface->width, height = surface->height;
  const std::vector<uint8_t> rows = ReadPicture(width, height);
  const BITMAPINFO info = TopDown(width, height);
  if (WindowFromDC(dc) == nullptr) {
    // A memory device context: its bitmap receives the picture.
    HGDIOBJ bitmap = GetCurrentObject(dc, OBJ_BITMAP);
    return SetDIBits(dc, HBITMAP(bitmap), 0, UINT(height), rows.data(), &info, DIB_RGB_COLORS) == height;
  }
  HDC memory = CreateCompatibleDC(dc);
  void* bits = nullptr;
  HBITMAP section = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  BOOL done = FALSE;
  if (section != nullptr) {
    SetDIBits(memory, section, 0, UINT(height), rows.data(), &info, DIB_RGB_COLORS);
    HGDIOBJ old = SelectObject(memory, section);
    done = BitBlt(dc, 0, 0, width, height, memory, 0, 0, SRCCOPY);
    SelectObject(memory, old);
    DeleteObject(section);
  }
  DeleteDC(memory);
  return done;
}

bool CGLPlatform::InitExtensions() {
  if (tCurrent == nullptr) return false;
  const GLenum result = kgl::StartEntryPoints();
  // Without a GLX display GLEW answers GLEW_ERROR_NO_GLX_DISPLAY once it
  // has loaded the GL entry points.
  return result == GLEW_OK || result == GLEW_ERROR_NO_GLX_DISPLAY;
}

bool CGLPlatform::HasExtension(const char* name) {
  std::lock_guard guard(gLock);
  if (name == nullptr || Display() == EGL_NO_DISPLAY) return false;
  const std::string n(name);
  return n == "WGL_ARB_pixel_format" || n == "WGL_ARB_pbuffer" || n == "WGL_ARB_multisample";
}

BOOL CGLPlatform::ChoosePixelFormatARB(HDC, const int* ia, const float*, UINT maxFormats, int* formats, UINT* count) {
  std::lock_guard guard(gLock);
  if (count != nullptr) *count = 0;
  if (Display() == EGL_NO_DISPLAY) return FALSE;
  int red = -1, green = -1, blue = -1, alpha = -1, colour = -1;
  std::vector<EGLint> egl = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_SURFACE_TYPE, EGL_PBUFFER_BIT};
  for (const int* a = ia; a != nullptr && a[0] != 0; a += 2) {
    switch (a[0]) {
      case WGL_COLOR_BITS_ARB:
        colour = a[1];
        break;
      case WGL_RED_BITS_ARB:
        red = a[1];
        break;
      case WGL_GREEN_BITS_ARB:
        green = a[1];
        break;
      case WGL_BLUE_BITS_ARB:
        blue = a[1];
        break;
      case WGL_ALPHA_BITS_ARB:
        alpha = a[1];
        break;
      case WGL_DEPTH_BITS_ARB:
        egl.insert(egl.end(), {EGL_DEPTH_SIZE, a[1]});
        break;
      case WGL_STENCIL_BITS_ARB:
        egl.insert(egl.end(), {EGL_STENCIL_SIZE, a[1]});
        break;
      case WGL_SAMPLE_BUFFERS_ARB:
        egl.insert(egl.end(), {EGL_SAMPLE_BUFFERS, a[1]});
        break;
      case WGL_SAMPLES_ARB:
        egl.insert(egl.end(), {EGL_SAMPLES, a[1]});
        break;
      case WGL_SUPPORT_OPENGL_ARB:
        if (a[1] == 0) return FALSE;
        break;
      default:
        break;  // every surface kind is a pbuffer here
    }
  }
  if (colour >= 0 && red < 0) red = green = blue = colour / 3;
  egl.push_back(EGL_NONE);
  EGLint found = 0;
  eglChooseConfig(gDisplay, egl.data(), nullptr, 0, &found);
  std::vector<EGLConfig> chosen(size_t(std::max(found, 0)));
  eglChooseConfig(gDisplay, egl.data(), chosen.data(), found, &found);
  UINT n = 0;
  for (EGLint i = 0; i < found && n < maxFormats; ++i) {
    const auto at = std::find(gConfigs.begin(), gConfigs.end(), chosen[size_t(i)]);
    if (at == gConfigs.end()) continue;
    const int f = int(at - gConfigs.begin()) + 1;
    // Exactly the channel sizes asked, as a true-colour format has them.
    if ((red >= 0 && Attrib(f, EGL_RED_SIZE) != red) || (green >= 0 && Attrib(f, EGL_GREEN_SIZE) != green) ||
        (blue >= 0 && Attrib(f, EGL_BLUE_SIZE) != blue) || (alpha >= 0 && Attrib(f, EGL_ALPHA_SIZE) != alpha))
      continue;
    formats[n++] = f;
  }
  if (count != nullptr) *count = n;
  return TRUE;
}

HPBUFFERARB CGLPlatform::CreatePbufferARB(HDC, int format, int width, int height, const int* attributes) {
  std::lock_guard guard(gLock);
  if (!ValidFormat(format) || width <= 0 || height <= 0) return nullptr;
  bool largest = false;
  for (const int* a = attributes; a != nullptr && a[0] != 0; a += 2)
    if (a[0] == WGL_PBUFFER_LARGEST_ARB) largest = a[1] != 0;
  const EGLint egl[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_LARGEST_PBUFFER, largest ? EGL_TRUE : EGL_FALSE,
                        EGL_NONE};
  EGLSurface surface = eglCreatePbufferSurface(gDisplay, gConfigs[size_t(format - 1)], egl);
  if (surface == EGL_NO_SURFACE) return nullptr;
  auto pbuffer = std::make_unique<Pbuffer>();
  pbuffer->surface.egl = surface;
  pbuffer->surface.format = format;
  eglQuerySurface(gDisplay, surface, EGL_WIDTH, &pbuffer->surface.width);
  eglQuerySurface(gDisplay, surface, EGL_HEIGHT, &pbuffer->surface.height);
  pbuffer->dc = gNextPbufferDc++;
  const HPBUFFERARB handle = reinterpret_cast<HPBUFFERARB>(pbuffer.get());
  gPbuffers[uintptr_t(handle)] = std::move(pbuffer);
  return handle;
}

HDC CGLPlatform::GetPbufferDCARB(HPBUFFERARB handle) {
  std::lock_guard guard(gLock);
  const auto it = gPbuffers.find(uintptr_t(handle));
  if (it == gPbuffers.end()) return nullptr;
  it->second->dcTaken = true;
  return reinterpret_cast<HDC>(it->second->dc);
}

int CGLPlatform::ReleasePbufferDCARB(HPBUFFERARB handle, HDC dc) {
  std::lock_guard guard(gLock);
  const auto it = gPbuffers.find(uintptr_t(handle));
  if (it == gPbuffers.end() || it->second->dc != uintptr_t(dc) || !it->second->dcTaken) return 0;
  it->second->dcTaken = false;
  return 1;
}

BOOL CGLPlatform::DestroyPbufferARB(HPBUFFERARB handle) {
  std::lock_guard guard(gLock);
  const auto it = gPbuffers.find(uintptr_t(handle));
  if (it == gPbuffers.end()) return FALSE;
  if (tCurrentDc == reinterpret_cast<HDC>(it->second->dc)) {
    eglMakeCurrent(gDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    tCurrent = nullptr, tCurrentDc = nullptr;
  }
  eglDestroySurface(gDisplay, it->second->surface.egl);
  gPbuffers.erase(it);
  return TRUE;
}

BOOL CGLPlatform::QueryPbufferARB(HPBUFFERARB handle, int attribute, int* value) {
  std::lock_guard guard(gLock);
  const auto it = gPbuffers.find(uintptr_t(handle));
  if (it == gPbuffers.end() || value == nullptr) return FALSE;
  if (attribute == WGL_PBUFFER_WIDTH_ARB)
    *value = it->second->surface.width;
  else if (attribute == WGL_PBUFFER_HEIGHT_ARB)
    *value = it->second->surface.height;
  else
    return FALSE;
  return TRUE;
}
