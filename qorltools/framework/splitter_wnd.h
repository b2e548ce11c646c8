// Splitter windows: a static grid of panes (their windows are children with
// the ids IdFromRowCol gives) separated by bars the user drags.
//
// CSplitterWnd lays the rows and columns out from their ideal sizes (the
// last row and column take what is left), draws the bars through
// OnDrawSplitter and tracks a dragged bar with the mouse: the left button
// on a bar starts (StartTracking), its release accepts, Escape, the right
// button or a lost capture cancel (StopTracking). CCustomSplitterWnd adds
// rows or columns of fixed size, bars drawn by the visual manager and the
// registered message "OnSplitterSize", posted to the parent frame when the
// user has moved a bar.
#pragma once

#include <vector>

#include "platform/mfc/frame_wnd.h"

class CSplitterWnd : public CWnd {
  DECLARE_DYNAMIC(CSplitterWnd)
 public:
  enum ESplitType { splitBox, splitBar, splitIntersection, splitBorder };
  // Hit codes of the bars: a bar below row r is kHitRowBar + r, a bar right
  // of column c kHitColumnBar + c.
  static constexpr int kHitRowBar = 101;
  static constexpr int kHitColumnBar = 201;

  CSplitterWnd() = default;
  BOOL CreateStatic(CWnd* parent, int rows, int columns, DWORD style = WS_CHILD | WS_VISIBLE,
                    UINT id = AFX_IDW_PANE_FIRST);
  int IdFromRowCol(int row, int column) const { return int(AFX_IDW_PANE_FIRST) + row * 16 + column; }
  CWnd* GetPane(int row, int column) const;
  int GetRowCount() const { return int(m_rows.size()); }
  int GetColumnCount() const { return int(m_columns.size()); }
  void SetRowInfo(int row, int ideal, int minimum);
  void GetRowInfo(int row, int& current, int& minimum) const;
  void SetColumnInfo(int column, int ideal, int minimum);
  void GetColumnInfo(int column, int& current, int& minimum) const;
  // The bar's rectangle below a row or right of a column.
  CRect GetRowBarRect(int row) const;
  CRect GetColumnBarRect(int column) const;
  int HitTest(CPoint point) const;
  BOOL IsTracking() const { return m_tracking; }

  virtual void RecalcLayout();
  virtual void OnDrawSplitter(CDC* dc, ESplitType type, const CRect& rect);
  virtual void StartTracking(int hit);
  virtual void StopTracking(BOOL accept);

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 protected:
  struct CRowColInfo {
    int minSize = 0;
    int idealSize = 0;
    int currentSize = 0;
  };
  void Paint();
  int m_cxSplitter = 7, m_cySplitter = 7;
  int m_cxSplitterGap = 7, m_cySplitterGap = 7;
  int m_cxBorder = 2, m_cyBorder = 2;
  std::vector<CRowColInfo> m_rows, m_columns;
  BOOL m_tracking = FALSE;
  int m_trackHit = 0;
  int m_trackPos = 0;     // where the dragged bar's near edge would go
  int m_trackOffset = 0;  // the grab point's distance from that edge
};

// The splitter of the frame's extended look: bars drawn by the current
// visual manager.
class CSplitterWndEx : public CSplitterWnd {
  DECLARE_DYNAMIC(CSplitterWndEx)
 public:
  void OnDrawSplitter(CDC* dc, ESplitType type, const CRect& rect) override;
};

enum _SPLITTER_FLAGS : unsigned {
  SPLITTER_NO_DRAG = 1,
  SPLITTER_FIXED_ROW = 2,
  SPLITTER_FIXED_COLUMN = 4,
};

// The registered message "OnSplitterSize" (wParam and lParam 0).
UINT SplitterSizeChangeMessage();
#define WM_SPLITTER_SIZE_CHANGE (SplitterSizeChangeMessage())

class CCustomSplitterWnd : public CSplitterWndEx {
  DECLARE_DYNAMIC(CCustomSplitterWnd)
 public:
  CCustomSplitterWnd();
  void SetFlag(_SPLITTER_FLAGS flags, int on) { m_flags = on ? m_flags | flags : m_flags & ~unsigned(flags); }
  bool IsFlagSet(_SPLITTER_FLAGS flags) const { return (m_flags & flags) == unsigned(flags); }
  // The row keeps the height; the user can no longer drag the bars.
  void SetConstraintHeight(unsigned row, unsigned height);
  void SetConstraintWidth(unsigned column, unsigned width);
  int GetColumnGap() const { return m_cxSplitterGap; }
  int GetRowGap() const { return m_cySplitterGap; }
  // Puts window in the place of the pane at (row, column), which is hidden.
  void SubstituteView(int row, int column, CWnd* window);
  // Gives the fixed row or column its size and the other one the rest of
  // the parent's client area.
  void UpdateSize();

  void OnDrawSplitter(CDC* dc, ESplitType type, const CRect& rect) override;
  void StartTracking(int hit) override;
  void StopTracking(BOOL accept) override;
  BOOL PreCreateWindow(CREATESTRUCTW& cs) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  unsigned m_flags = 0;
  unsigned m_fixedRow = 0;
  unsigned m_fixedColumn = 0;
  unsigned m_fixedColumnWidth = 0;
  unsigned m_fixedRowHeight = 0;
};
