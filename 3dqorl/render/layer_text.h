// C3DLayerText: the text of the OpenGL 3 view through the text engine — the
// point and face indices of selected objects and the view's caption. The
// renderer calls RenderNode for every drawn node itself (CanDisplay is
// never true) and DrawCaption once per frame.
#pragma once

#include "3dqorl/render/layer_base.h"
#include "qorltools/runtime/xstring.h"

struct GLTextContext;

class C3DLayerText : public C3DLayerBase {
 public:
  // The font, under the application folder.
  static constexpr const wchar_t* kFontFile = L"fonts/Montserrat-Bold.ttf";

  // Loads the font; the GL context must be current.
  explicit C3DLayerText(C3DRendererOpenGL3* renderer);
  C3DLayerText(const C3DLayerText&) = delete;
  C3DLayerText& operator=(const C3DLayerText&) = delete;
  ~C3DLayerText() override;

  bool RenderNode(C3DSceneNode* node, float* projection, float* modelView, C3DView* view, C3DShader* shader) override;
  bool CanDisplay(_OBJECT_KINDOF) override { return false; }
  // The text, without its accents, in white at size 24 with its baseline
  // at the window pixel (x, y).
  void DrawCaption(const CXTString<wchar_t>& text, int x, int y, float* projection, float* modelView, C3DView* view);

  // The font id, or an error of the text engine when the font is missing.
  int GetFontID() const { return m_font; }
  GLTextContext* GetTextContext() const { return m_text; }

 private:
  GLTextContext* m_text = nullptr;
  int m_font = -3;
};
