// CRenderStatusBar: the status bar of the 3D viewer frame. Beside the
// command help of its base it keeps three panes up to date with the
// frame's current scene: the counts of objects, faces, points and
// materials of the scene and of its selection (drawn with markup on two
// lines), the animation frame, and the scene's unit. It learns of changes
// as a callback window of the frame; while hidden it ignores them and
// catches up when shown again.
#pragma once

#include "3dqorl/viewer3d/callback_wnd.h"
#include "bitmapqorl/commands/command_status_bar.h"

class C3DFrameViewer;
class C3DScene;

// Pane ids, which are also the ids of their texts.
inline constexpr unsigned int RENDER_STATUS_COUNTS = 48007;
inline constexpr unsigned int RENDER_STATUS_FRAME = 48006;
inline constexpr unsigned int RENDER_STATUS_UNIT = 48008;

class CRenderStatusBar : public CCommandStatusBar, public C3DCallbackWnd {
 public:
  CRenderStatusBar();
  ~CRenderStatusBar() override;

  // The four panes (counts, frame, unit, command help), everything
  // refreshed, and the bar registered with its frame.
  void SetHelpBar() override;
  // Only while live: kind bits 0x3007 the counts, 0x8001 the frame,
  // 0x10001 the unit, 0xB000 a repaint of the whole bar.
  void SceneChanged(C3DScene* scene, uint32_t kind, void* data) override;
  void NodeSelectionChanged(const C3DNodeArray& selected) override;
  // The counts pane for the scene; empty without one.
  void UpdateSceneInfo(C3DScene* scene);
  bool IsLive() const { return m_live; }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // The command-UI update of every pane (the idle update): the bar's own
  // handlers first, then the frame's.
  void UpdatePanes();
  bool IsPaneEnabled(int index) const { return (GetPaneStyle(index) & SBPS_DISABLED) == 0; }

 protected:
  void OnDrawPane(CDC* dc, int index, const CRect& rect) override;
  // The update of the counts and frame panes: they are enabled.
  void OnUpdatePane(CCmdUI* ui);

 private:
  C3DFrameViewer* Viewer() const;
  C3DScene* CurrentScene() const;
  // Sets the pane's id, style and width again, then its text.
  void SetPane(int index, const CXTString<wchar_t>& text);

  bool m_live = true;

  DECLARE_MESSAGE_MAP()
};
