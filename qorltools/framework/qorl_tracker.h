// The rectangle tracker: lets the user draw, move and resize a rectangle in
// a window's client coordinates with the mouse (a rubber band from a point,
// eight resize handles and a move area) and with the arrow keys, with an
// optional fixed aspect ratio (height / width), a minimum size, cursor
// feedback, an XOR outline while tracking and a callback that follows every
// change. It has no window of its own: views call it from their mouse
// handlers and draw it from their paint code.
#pragma once

#include "platform/mfc/dc.h"
#include "platform/mfc/geometry_types.h"
#include "platform/mfc/wnd.h"

// Options.
inline constexpr unsigned TRACKER_NO_OUTLINE = 0x1;      // no XOR outline while tracking
inline constexpr unsigned TRACKER_KEEP_IN_DOC = 0x100;  // kept inside the document (view trackers)

// Style bits.
inline constexpr unsigned TRACKER_SOLID_LINE = 0x1;
inline constexpr unsigned TRACKER_DOTTED_LINE = 0x2;
inline constexpr unsigned TRACKER_HATCHED_BORDER = 0x4;
inline constexpr unsigned TRACKER_HANDLES_INSIDE = 0x8;
inline constexpr unsigned TRACKER_HANDLES_OUTSIDE = 0x10;
inline constexpr unsigned TRACKER_HANDLES_CENTRED = 0x20;
inline constexpr unsigned TRACKER_HATCHED_INSIDE = 0x40;
inline constexpr unsigned TRACKER_RED_LINE = 0x80;

// Hit codes: the handles 0 top-left, 1 top-right, 2 bottom-right,
// 3 bottom-left, 4 top, 5 right, 6 bottom, 7 left, 8 the middle (move),
// -1 nothing.
inline constexpr int TRACKER_HIT_NOTHING = -1;
inline constexpr int TRACKER_HIT_MIDDLE = 8;

enum _TRACKER_EVENT {
  TRACKER_RECT_CHANGED = 1,
  TRACKER_BEGIN = 2,
  TRACKER_END = 4,
  TRACKER_BEFORE_OUTLINE = 5,
  TRACKER_AFTER_OUTLINE = 6,
};

using TrackerCallback = void (*)(int event, const CRect& rect, void* user);

class CQorlTracker {
 public:
  explicit CQorlTracker(const CRect& rect = CRect(), unsigned style = 0, unsigned options = 0);
  CQorlTracker(const CQorlTracker&) = default;
  CQorlTracker& operator=(const CQorlTracker&) = default;

  virtual void Draw(CDC* dc);
  // The arrow keys move the rectangle by one pixel, with Shift its left or
  // top edge, with Ctrl its right or bottom edge, kept inside bounds when
  // given; 0 for any other key.
  virtual BOOL OnKey(UINT key, const CRect* bounds);
  virtual ~CQorlTracker();
  virtual void DrawTrackerRect(const CRect& rect, CWnd* clipWnd, CDC* dc, CWnd* wnd);
  // Minimum size (and, when it applied, the aspect) for a rectangle the
  // handle made.
  virtual void AdjustRect(int handle, CRect& rect);
  virtual void OnRectChanged(const CRect&) {}
  virtual unsigned GetHandleMask() const;
  virtual void OnTrackerCallback(int event, const CRect& rect);
  // The handle size for a rectangle (the tracker's own when null).
  virtual int GetHandleSize(const CRect* rect = nullptr) const;

  void SetRect(const CRect& rect);
  const CRect& GetRect() const { return m_rect; }
  unsigned SetStyle(unsigned style) {
    const unsigned old = m_style;
    m_style = style;
    return old;
  }
  unsigned GetStyle() const { return m_style; }
  unsigned GetOptions() const { return m_options; }
  void SetMinSize(CSize size) { m_minSize = size; }
  void SetConstraint(int constraint, float ratio) {
    m_constraint = constraint;
    m_ratio = ratio == 0.0f ? 0.01f : ratio;
  }
  int GetConstraint(float* ratio = nullptr) const {
    if (ratio != nullptr) *ratio = m_ratio;
    return m_constraint;
  }
  void SetCallback(TrackerCallback callback, void* user) {
    m_callback = callback;
    m_user = user;
  }
  BOOL IsTracking() const { return m_tracking; }
  void GetTrueRect(CRect* rect) const;

  // A cursor for the hit under the mouse; only for HTCLIENT.
  BOOL SetCursor(CWnd* wnd, UINT hitTest) const;
  // Tracks the handle under the point (client coordinates of wnd); FALSE
  // outside the tracker, when another window holds the capture, on Escape
  // or the right button, or when the rectangle did not change.
  BOOL Track(CWnd* wnd, CPoint point, BOOL allowInvert = FALSE, CWnd* clipWnd = nullptr);
  BOOL TrackRubberBand(CWnd* wnd, CPoint point, BOOL allowInvert = TRUE);

  // Hit-tests a point against the handles that show.
  int HitTest(CPoint point) const;
  // The rectangle of one handle (client coordinates).
  void GetHandleRect(int handle, CRect* rect) const;

 protected:
  int NormalizeHit(int hit) const;
  void AdjustConstraint(int handle, CRect& rect, int kind) const;
  BOOL OnKey(UINT key, CRect& rect, const CRect* bounds) const;
  BOOL TrackHandle(int handle, CWnd* wnd, CPoint point, CWnd* clipWnd);
  // Stores a changed rectangle with OnRectChanged and the changed event.
  void StoreRect(const CRect& rect);

  unsigned m_options = 0;
  TrackerCallback m_callback = nullptr;
  void* m_user = nullptr;
  int m_constraint = 0;
  BOOL m_tracking = FALSE;
  float m_ratio = 1.0f;
  BOOL m_allowInvert = FALSE;
  CRect m_lastOutline;
  CSize m_lastOutlineBorder;
  BOOL m_erase = FALSE;
  BOOL m_finalErase = FALSE;
  unsigned m_style = 0;
  CRect m_rect;
  CSize m_minSize;
  int m_handleSize = 9;

 private:
  int HitTestHandles(CPoint point) const;
  // The rectangle members a handle moves (null for a direction it leaves)
  // and the handle's position.
  void GetModifyPointers(int handle, LONG RECT::*& px, LONG RECT::*& py, int& x, int& y) const;
  bool HasHandles() const { return (m_style & (TRACKER_HANDLES_INSIDE | TRACKER_HANDLES_OUTSIDE | TRACKER_HANDLES_CENTRED)) != 0; }
};

// The first step of a tracker's shared drawing objects; a later tracker
// finds them made. The hatch brush of 8x8 rows 0x11, 0x22, 0x44, 0x88.
HBRUSH TrackerHatchBrush();
// The cursor shown over a hit code (0 to 9; 9 is the move cursor outside
// a hatched rectangle).
HCURSOR TrackerCursor(int index);
