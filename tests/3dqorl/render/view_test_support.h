// A renderer for view tests: it clears to the background and fills the
// lower half (GL rows count from the bottom) with red at alpha 0.25, and
// counts its renders and flushes.
#pragma once

#include <GL/glew.h>

#include <vector>

#include "3dqorl/render/view_3d.h"
#include "tests/platform/win32/window_test_support.h"

namespace viewtest {

class FakeRenderer : public C3DClearRenderer {
 public:
  using C3DClearRenderer::C3DClearRenderer;
  static inline int flushes = 0, renders = 0;
  // The ids of the nodes the last flush was told were deleted.
  static inline std::vector<unsigned long long> deleted;
  void RenderScene(bool, C3DNodeIdTable*) override {
    ++renders;
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    const CRGBColor& c = GetViewSettings().background;
    glClearColor(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, viewport[2], viewport[3] / 2);
    glClearColor(1, 0, 0, 0.25f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    m_view->DrawGDI();
  }
  unsigned int FlushScene(bool, C3DNodeIdTable* gone) override {
    deleted.clear();
    for (unsigned int pos = gone != nullptr ? gone->GetFirst() : kHashEndPosition; pos != kHashEndPosition;)
      deleted.push_back(gone->GetNext(pos));
    return unsigned(++flushes);
  }
};

// An 80 x 60 view as a shown child of a shown top-level window at (50, 50);
// null view when a window could not be made.
struct ViewInWindow {
  HWND top = nullptr;
  C3DView* view = nullptr;
  ViewInWindow() {
    top = wintest::MakeTopLevel(L"3D view", WS_POPUP | WS_VISIBLE, RECT{50, 50, 130, 110});
    if (top == nullptr) return;
    auto* v = new C3DView;
    CREATESTRUCTW cs{};
    v->PreCreateWindow(cs);
    if (v->CreateEx(0, cs.lpszClass, L"", WS_CHILD | WS_VISIBLE | cs.style, 0, 0, 80, 60, top, nullptr))
      view = v;
    else
      delete v;
  }
  ~ViewInWindow() {
    if (view != nullptr) view->DestroyWindow();
    if (top != nullptr) DestroyWindow(top);
  }
  ViewInWindow(const ViewInWindow&) = delete;
  ViewInWindow& operator=(const ViewInWindow&) = delete;
};

inline C3DRendererBase* MakeFake(C3DView* view, unsigned int rendererClass) {
  return new FakeRenderer(view, rendererClass);
}

}  // namespace viewtest
