// The coordinate mapper of a window that shows a zoomable, scrollable raster
// document: document pixels, viewport coordinates (the zoomed document
// placed in the window, before scrolling) and client coordinates (called
// page coordinates here). It owns the zoom with its fixed steps, the scroll
// position, the centring of a document smaller than the window, the visible
// part of the document, the background around it, and the trackers that
// select areas in document pixels.
//
// Zoomed sizes and scroll positions are kept in int and computed in double:
// documents of up to 65536 pixels a side at zooms of 1/32 to 32 stay far
// inside the range.
#pragma once

#include "platform/mfc/frame_wnd.h"
#include "qorltools/framework/qorl_tracker.h"

class CViewTracker;

// Flags of EraseBackground.
inline constexpr unsigned COORD_ERASE_FRAME = 0x1;         // a 3-D frame around the document
inline constexpr unsigned COORD_ERASE_CHECKERBOARD = 0x2;  // grey checkerboard instead of the colour
inline constexpr unsigned COORD_ERASE_CLIP_TO_DOC = 0x4;   // clip to the document afterwards
inline constexpr unsigned COORD_ERASE_OVER_DOC = 0x8;      // paint over the document too

class CQorlCoord {
 public:
  static constexpr int kZoomSteps = 19;
  static const float kZoomStep[kZoomSteps];

  CQorlCoord() = default;
  CQorlCoord(CWnd* wnd, CSize docSize) { Init(wnd, docSize); }
  CQorlCoord(const CQorlCoord&) = default;
  CQorlCoord& operator=(const CQorlCoord&) = default;
  virtual ~CQorlCoord() = default;

  void Init(CWnd* wnd, CSize docSize);
  void ClientSizeChange(CSize size);
  BOOL Scroll(CSize delta);
  // Snaps (when asked) and clamps the zoom; FALSE, nothing redrawn, when
  // that is the zoom already.
  BOOL SetZoom(float zoom, BOOL snap);
  // The same, keeping the document point under the cursor or the centre.
  BOOL SetZoomAndCenter(float zoom, CPoint docPoint, BOOL snap, BOOL atCursor);
  BOOL Zoom(BOOL in);
  float GetDefaultRatio(BOOL in) const;
  // Zooms so the document rectangle fills the window; an empty rectangle
  // is ignored.
  void SetVisDoc(const CRect& docRect);
  // Fits the document into the window (98 % with a margin); nothing for an
  // empty document or window.
  void AutoFit(BOOL margin, BOOL enlarge);

  BOOL ClientToDoc(CPoint& point) const;
  void ClientToDoc(CRect& rect, BOOL exclusiveEdge, BOOL outward, BOOL clamp) const;
  BOOL DocToPage(CPoint& point) const;
  BOOL DocToPage(CRect& rect, BOOL centred) const;
  BOOL DocToPageForPolygon(CPoint& point) const;
  void DocToViewport(const CPoint& in, CPoint& out) const;
  void DocToViewport(const CRect& in, CRect& out, BOOL centred) const;
  void DocToViewportForPolygon(const CPoint& in, CPoint& out) const;

  void GetVisDoc(CRect& rect) const;
  void GetVisPage(CRect& rect) const;
  BOOL GetVisClient(CRect& rect, BOOL addScroll) const;
  CPoint ClientCenter() const;
  BOOL IsDocFitInView() const;

  float GetZoom() const { return m_zoom; }
  CSize GetDocSize() const { return m_docSize; }
  CSize GetScrollPos() const { return m_scrollPos; }
  CSize GetZoomedSize() const { return m_zoomedSize; }
  CSize GetClientSize() const { return m_clientSize; }
  CScrollView* GetView() const { return m_scrollView; }
  CWnd* GetWnd() const { return m_wnd; }

  void EraseBackground(CDC* dc, COLORREF color, unsigned flags) const;

  BOOL DoRubberBandTracker(CRect& out, CPoint start, int constraint, float ratio);
  CViewTracker* InitTracker(CPoint start, int constraint, float ratio, COLORREF shade, unsigned char alpha,
                            unsigned style, unsigned options);
  CViewTracker* InitTracker(const CRect& clientRect, int constraint, COLORREF shade, unsigned char alpha,
                            unsigned style, unsigned options);
  void ReleaseTracker(CViewTracker* tracker);

 protected:
  void InitInfo();
  void UpdateWindow();
  float VerifyZoom(float zoom, BOOL snap) const;
  CPoint VerifyScrollPos(CPoint point) const;
  CPoint DiscretCoord(CPoint point) const;
  CSize DiscretSize(CSize size) const;

 private:
  void ApplyZoom(float zoom);
  void Invalidate() const;

  CWnd* m_wnd = nullptr;
  CScrollView* m_scrollView = nullptr;
  CSize m_clientSize;
  CSize m_snappedVisSize;
  CSize m_scrollPos;
  CSize m_snappedScrollPos;
  CSize m_docSize;
  CSize m_zoomedSize;
  CRect m_visDoc;
  CRect m_visClient;
  float m_minZoom = 1.0f / 32;
  float m_maxZoom = 32.0f;
  float m_zoom = 1.0f;
};

// A tracker bound to a mapper: its rectangle is kept in document pixels,
// stays inside the document, and everything outside it is shaded.
class CViewTracker : public CQorlTracker {
 public:
  CViewTracker(CQorlCoord* mapper, const CRect& clientRect, COLORREF shade, unsigned char alpha, unsigned style,
               unsigned options);
  CViewTracker(const CViewTracker&) = default;
  CViewTracker& operator=(const CViewTracker&) = default;

  void Draw(CDC* dc) override;
  BOOL OnKey(UINT key, const CRect* bounds) override;
  ~CViewTracker() override;
  void AdjustRect(int handle, CRect& rect) override;
  void OnRectChanged(const CRect& rect) override;
  void OnTrackerCallback(int event, const CRect& rect) override;

  const CRect& GetDocRect() const { return m_docRect; }
  // FALSE, nothing changed, for a rectangle reaching outside the document.
  BOOL SetDocRect(const CRect& docRect);
  BOOL Track(CPoint start);
  void Close();

 protected:
  void SetBackSizes(const CRect& start);

 private:
  void InvalidateArea(const CRect& extra) const;

  COLORREF m_shade;
  unsigned char m_alpha;
  bool m_viewTracking = false;
  int m_redrawGuard = 0;
  int m_lastHandle = -1;
  CQorlCoord* m_mapper;
  CRect m_startRect;
  CRect m_docRect;
};
