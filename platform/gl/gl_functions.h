// The OpenGL entry points beyond 1.1 that the renderers call, for every
// file that draws with them in place of <GL/glew.h>. They are pointers of
// our own, filled from GLEW when a context first loads its extensions
// (CGLPlatform::InitExtensions), so that libGLEW, whose thousands of
// pointers the loader would otherwise bind at every start, is opened only
// by a program that makes a context. A file that needs an entry point not
// listed here adds it to the list.
#pragma once

// A file that included <GL/glew.h> itself first keeps GLEW's own pointers.
#ifndef __glew_h__
#define GLEW_GET_FUN(x) kgl::x
#endif
#include <GL/glew.h>

#define KGL_ENTRY_POINTS(X)                    \
  X(__glewActiveTexture)                       \
  X(__glewAttachShader)                        \
  X(__glewBindBuffer)                          \
  X(__glewBindFramebuffer)                     \
  X(__glewBindVertexArray)                     \
  X(__glewBlitFramebuffer)                     \
  X(__glewBufferData)                          \
  X(__glewBufferSubData)                       \
  X(__glewCheckFramebufferStatus)              \
  X(__glewCompileShader)                       \
  X(__glewCreateProgram)                       \
  X(__glewCreateShader)                        \
  X(__glewDeleteBuffers)                       \
  X(__glewDeleteFramebuffers)                  \
  X(__glewDeleteProgram)                       \
  X(__glewDeleteShader)                        \
  X(__glewDeleteVertexArrays)                  \
  X(__glewDetachShader)                        \
  X(__glewDisableVertexAttribArray)            \
  X(__glewDrawBuffers)                         \
  X(__glewEnableVertexAttribArray)             \
  X(__glewFramebufferTexture2D)                \
  X(__glewGenBuffers)                          \
  X(__glewGenFramebuffers)                     \
  X(__glewGenVertexArrays)                     \
  X(__glewGenerateMipmap)                      \
  X(__glewGetFramebufferAttachmentParameteriv) \
  X(__glewGetProgramInfoLog)                   \
  X(__glewGetProgramiv)                        \
  X(__glewGetShaderInfoLog)                    \
  X(__glewGetShaderiv)                         \
  X(__glewGetUniformLocation)                  \
  X(__glewLinkProgram)                         \
  X(__glewShaderSource)                        \
  X(__glewUniform1f)                           \
  X(__glewUniform1i)                           \
  X(__glewUniform1ui)                          \
  X(__glewUniform2f)                           \
  X(__glewUniform3f)                           \
  X(__glewUniform3fv)                          \
  X(__glewUniform4f)                           \
  X(__glewUniform4fv)                          \
  X(__glewUniformMatrix3fv)                    \
  X(__glewUniformMatrix4fv)                    \
  X(__glewUseProgram)                          \
  X(__glewVertexAttribPointer)

namespace kgl {

#define KGL_DECLARE(name) extern decltype(::name) name;
KGL_ENTRY_POINTS(KGL_DECLARE)
#undef KGL_DECLARE

// Opens libGLEW once, runs its initialisation on the current context and
// copies the entry points it found; GLEW's answer, or GLEW_ERROR_NO_GL_VERSION
// without the library.
GLenum StartEntryPoints();

}  // namespace kgl
