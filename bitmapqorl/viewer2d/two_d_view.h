// C2DView: the client window of the 2D frame viewer. A command view that
// draws one device bitmap through its coordinate mapper (zoom, scroll
// position, document/client conversions), turns the mouse wheel into zoom
// steps centred on the cursor and, while Shift or the space bar is held,
// runs the zoom or the move tool until the key is released.
//
// C2DViewerStatusBar: the viewer's status bar, a pane describing the layer
// on screen and a pane with the zoom factor and the zoom mode's icon.
#pragma once

#include "bitmapqorl/commands/command_status_bar.h"
#include "bitmapqorl/commands/command_view.h"
#include "qorltools/framework/qorl_coord.h"

class C2DFrameViewer;
class CCommandMenu;
class CLayerBitmap;
class NTBitmap;

// The view's timer that follows the temporary-tool keys, every 200 ms.
inline constexpr UINT_PTR VIEW2D_KEY_TIMER = 123;
inline constexpr UINT VIEW2D_KEY_PERIOD = 200;

class C2DView : public CCommandView {
  DECLARE_DYNCREATE(C2DView)
 public:
  C2DView() = default;
  ~C2DView() override;

  CQorlCoord& GetCoord() { return m_coord; }
  const CQorlCoord& GetCoord() const { return m_coord; }
  // Deletes the previous bitmap when owned, keeps this one (deleted later
  // when owned) and maps the window onto its size; redraw repaints all.
  void SetBitmap(NTBitmap* bitmap, int redraw, int owned);
  NTBitmap* GetBitmap() const { return m_bitmap; }
  CSize GetBitmapSize() const;
  // The cursor in document pixels; whether it lies in the document.
  int GetMouseCoord(CPoint& point) const;
  int SetZoom(float factor);
  // Moves the scroll position; whether it changed.
  int Scroll(CSize& delta);
  bool DisplayMenu();
  void SetFastKeyCommand();

  virtual int OnMouseWheel(CPoint screenPoint, short delta);
  // The right-button menu; the caller deletes it. None here.
  virtual CCommandMenu* GetMenu() { return nullptr; }

  void OnDraw(CDC* dc) override;
  BOOL OnScrollBy(CSize size, BOOL doScroll = TRUE) override;
  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 private:
  C2DFrameViewer* Viewer() const;
  BOOL EraseBackground(CDC* dc);
  void OnSize(int width, int height);
  bool FrameIsActive() const;

  CQorlCoord m_coord;
  NTBitmap* m_bitmap = nullptr;
  int m_ownsBitmap = 0;
};

// Pane ids of the viewer's status bar.
inline constexpr unsigned int STATUS2D_LAYER_PANE = 0xE730;
inline constexpr unsigned int STATUS2D_ZOOM_PANE = 0xE732;
inline constexpr unsigned int STATUS2D_GAP_PANE = 0xE750;

class C2DViewerStatusBar : public CCommandStatusBar {
 public:
  // Two lines high: the layer pane tells the layer's size on one line and
  // its kind on the next.
  C2DViewerStatusBar() : CCommandStatusBar(SBF_TWO_LINES) {}
  void SetHelpBar() override;
  // The layer's index, size and kind in pane 0; empty for a missing layer.
  void LayerChanged(CLayerBitmap* bitmap, int layer);
  void RedrawZoomFactor();
  // The zoom pane's text, "Zoom 150 %" at 1.5.
  CXTString<wchar_t> GetZoomText() const;
  // The zoom pane's icon id: 7185 for zoom lock, 7184 for auto fit, else 0.
  unsigned int GetZoomIcon() const;

 protected:
  void OnDrawPane(CDC* dc, int index, const CRect& rect) override;

 private:
  C2DFrameViewer* Viewer() const;
};
