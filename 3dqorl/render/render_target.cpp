/*
 * Manages an offscreen framebuffer and its textures through creation, resizing, use and release. A
 * small state machine guards use: the colour texture and the framebuffer can each be bound only
 * from the idle state, so this class does not bind the texture for sampling while the framebuffer
 * is bound through it. Unbinding the framebuffer can also copy its depth into the window, which is
 * why the depth texture's format is matched to the window's when it is created.
 */
#include "3dqorl/render/render_target.h"

#include "platform/gl/gl_functions.h"

#include <cstdio>

namespace {

// A depth blit needs the same depth format on both sides: the depth
// texture takes the one of the framebuffer the depth is copied into.
GLenum WindowDepthFormat() {
  // The sizes are read with framebuffer 0 bound, and the caller's binding is put back afterwards.
  GLint bound = 0, bits = 0, stencil = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE, &bits);
  glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_STENCIL, GL_FRAMEBUFFER_ATTACHMENT_STENCIL_SIZE, &stencil);
  // Takes an error that the queries may have raised off the GL error state, so that a later check
  // does not report it.
  glGetError();
  glBindFramebuffer(GL_FRAMEBUFFER, GLuint(bound));
  // 24 depth bits with any stencil select the packed format, since the stencil is part of the
  // match. Sizes other than 16 and 24 fall through to 32 bits.
  if (stencil > 0 && bits == 24) return GL_DEPTH24_STENCIL8;
  if (bits == 16) return GL_DEPTH_COMPONENT16;
  if (bits == 24) return GL_DEPTH_COMPONENT24;
  return GL_DEPTH_COMPONENT32;
}

}  // namespace

CRenderTargetBuffer::CRenderTargetBuffer(int width, int height, bool withDepth, unsigned int internalFormat) {
  Create(width, height, withDepth, internalFormat);
}

CRenderTargetBuffer::~CRenderTargetBuffer() { Release(); }

// Ends with the window's framebuffer bound, whatever was bound before, and with no 2D texture
// bound on the active unit.
bool CRenderTargetBuffer::Create(int width, int height, bool withDepth, unsigned int internalFormat) {
  m_format = internalFormat;
  const GLenum depthFormat = withDepth ? WindowDepthFormat() : GL_NONE;
  glGenFramebuffers(1, &m_framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
  if (internalFormat != 0) {
    // No pixels are uploaded, but the format still has to be one that suits the internal format: a
    // single channel for GL_R32F, four for the others.
    const GLenum format = internalFormat == GL_R32F ? GL_RED : GL_RGBA;
    glGenTextures(1, &m_color);
    glBindTexture(GL_TEXTURE_2D, m_color);
    glTexImage2D(GL_TEXTURE_2D, 0, GLint(internalFormat), width, height, 0, format, GL_FLOAT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_color, 0);
    const GLenum buffers[] = {GL_COLOR_ATTACHMENT0};
    glDrawBuffers(1, buffers);
  }
  if (withDepth) {
    glGenTextures(1, &m_depth);
    glBindTexture(GL_TEXTURE_2D, m_depth);
    const bool stencil = depthFormat == GL_DEPTH24_STENCIL8;
    glTexImage2D(GL_TEXTURE_2D, 0, GLint(depthFormat), width, height, 0, stencil ? GL_DEPTH_STENCIL : GL_DEPTH_COMPONENT,
                 stencil ? GL_UNSIGNED_INT_24_8 : GL_FLOAT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    // With comparison off, sampling returns the stored depth itself; the compare function above
    // matters only if comparison is turned on.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_NONE);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                           GL_TEXTURE_2D, m_depth, 0);
    // A depth-only target has no colour attachment to write to.
    if (internalFormat == 0) glDrawBuffer(GL_NONE);
  }
  glBindTexture(GL_TEXTURE_2D, 0);
  const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  bool ok = true;
  if (status == GL_FRAMEBUFFER_COMPLETE) {
    // The size is recorded only on success. After a failure Release leaves it at zero, so a later
    // Resize to a real size does not take the early return and tries again.
    m_width = width, m_height = height;
  } else {
    std::printf("FB error, status: 0x%x\n", unsigned(status));
    std::fflush(stdout);
    ok = false;
  }
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (!ok) Release();
  return ok;
}

// Names that are zero are skipped and all are zeroed afterwards, so calling it twice does no harm.
// The format is kept, because Resize passes it back to Create.
void CRenderTargetBuffer::Release() {
  if (m_framebuffer != 0) glDeleteFramebuffers(1, &m_framebuffer);
  if (m_color != 0) glDeleteTextures(1, &m_color);
  if (m_depth != 0) glDeleteTextures(1, &m_depth);
  m_framebuffer = m_color = m_depth = 0;
  m_width = m_height = 0;
  m_unit = 0;
}

bool CRenderTargetBuffer::Resize(int width, int height, bool withDepth) {
  // Nothing is rebuilt when the size and the presence of depth are unchanged. Otherwise the
  // textures are replaced: their contents are lost, and names fetched earlier must be fetched
  // again.
  if (width == m_width && height == m_height && withDepth == (m_depth != 0)) return true;
  Release();
  return Create(width, height, withDepth, m_format);
}

bool CRenderTargetBuffer::BindTexture(unsigned int unit) {
  if (m_state != STATE_IDLE) return false;
  m_state = STATE_TEXTURE_BOUND;
  m_unit = unit;
  // The chosen unit stays active after the call, so later texture calls act on it.
  glActiveTexture(GL_TEXTURE0 + unit);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, m_color);
  return true;
}

bool CRenderTargetBuffer::UnbindTexture() {
  if (m_state != STATE_TEXTURE_BOUND) return false;
  m_state = STATE_IDLE;
  if (m_unit == 0) return false;
  glActiveTexture(GL_TEXTURE0 + m_unit);
  glDisable(GL_TEXTURE_2D);
  m_unit = 0;
  return true;
}

bool CRenderTargetBuffer::BindFramebuffer() {
  if (m_state != STATE_IDLE) return false;
  m_state = STATE_FRAMEBUFFER_BOUND;
  glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
  return true;
}

bool CRenderTargetBuffer::UnbindFramebuffer(bool copyDepth) {
  if (m_state != STATE_FRAMEBUFFER_BOUND) return false;
  m_state = STATE_IDLE;
  if (copyDepth) {
    GLint viewport[4] = {};
    // The viewport's width and height set the copied area, so it must still be the one used for
    // the pass. Source and target rectangles are equal, measured from the lower left corner: an
    // 800 by 600 viewport copies 800 by 600 pixels unscaled.
    glGetIntegerv(GL_VIEWPORT, viewport);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_framebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // Depth can be blitted only with GL_NEAREST; a linear filter would raise an error and copy
    // nothing.
    glBlitFramebuffer(0, 0, viewport[2], viewport[3], 0, 0, viewport[2], viewport[3], GL_DEPTH_BUFFER_BIT,
                      GL_NEAREST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  return true;
}
