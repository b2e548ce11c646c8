// CRenderTargetBuffer: one framebuffer object with an optional colour
// texture and an optional depth texture, into which the OpenGL 3 renderer
// draws a pass before sampling the colour or copying the depth into the
// window's framebuffer. Every call runs with the view's context current.
#pragma once

class CRenderTargetBuffer {
 public:
  enum State : int { STATE_IDLE = 0, STATE_TEXTURE_BOUND = 1, STATE_FRAMEBUFFER_BOUND = 2 };

  CRenderTargetBuffer(int width, int height, bool withDepth, unsigned int internalFormat);
  CRenderTargetBuffer(const CRenderTargetBuffer&) = delete;
  CRenderTargetBuffer& operator=(const CRenderTargetBuffer&) = delete;
  virtual ~CRenderTargetBuffer();

  // False (and released) when the framebuffer is not complete.
  bool Create(int width, int height, bool withDepth, unsigned int internalFormat);
  void Release();
  bool Resize(int width, int height, bool withDepth);
  // Each acts only from the state it names; false otherwise.
  bool BindTexture(unsigned int unit);
  bool UnbindTexture();
  bool BindFramebuffer();
  bool UnbindFramebuffer(bool copyDepth);

  unsigned int GetFramebuffer() const { return m_framebuffer; }
  unsigned int GetColorTexture() const { return m_color; }
  unsigned int GetDepthTexture() const { return m_depth; }
  unsigned int GetTextureUnit() const { return m_unit; }
  int GetWidth() const { return m_width; }
  int GetHeight() const { return m_height; }
  State GetState() const { return m_state; }

 private:
  unsigned int m_unit = 0;
  unsigned int m_framebuffer = 0;
  unsigned int m_color = 0;
  unsigned int m_depth = 0;
  unsigned int m_format = 0;
  int m_width = 0, m_height = 0;
  State m_state = STATE_IDLE;
};
