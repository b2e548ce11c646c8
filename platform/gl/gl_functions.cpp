#include "platform/gl/gl_functions.h"

#include "platform/win32/late_library.h"

namespace kgl {

#define KGL_DEFINE(name) decltype(::name) name = nullptr;
KGL_ENTRY_POINTS(KGL_DEFINE)
#undef KGL_DEFINE

namespace {

constinit CLateLibrary g_glew("libGLEW.so.2.2");

// One of GLEW's variables. A program that links GLEW itself holds the
// variables it uses in its own image (where GLEW then writes them), so the
// program's copy comes first, the library's own after.
void* Variable(const char* name) {
  if (void* found = ::dlsym(RTLD_DEFAULT, name)) return found;
  return g_glew.Handle() != nullptr ? ::dlsym(g_glew.Handle(), name) : nullptr;
}

}  // namespace

GLenum StartEntryPoints() {
  auto* experimental = static_cast<GLboolean*>(Variable("glewExperimental"));
  const auto init = g_glew.Resolve<GLenum (*)()>("glewInit");
  if (experimental == nullptr || init == nullptr) return GLEW_ERROR_NO_GL_VERSION;
  *experimental = GL_TRUE;
  const GLenum result = init();
  // Each context's initialisation sets GLEW's pointers again: ours follow.
#define KGL_COPY(name) \
  if (const auto* found = static_cast<decltype(::name)*>(Variable(#name))) name = *found;
  KGL_ENTRY_POINTS(KGL_COPY)
#undef KGL_COPY
  return result;
}

}  // namespace kgl
