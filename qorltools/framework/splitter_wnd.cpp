/*
 * Turns two lists of row and column sizes into rectangles for panes and bars. The setters and an
 * accepted drag change the wanted sizes; RecalcLayout derives the current sizes from them and
 * moves the panes, and painting and hit testing read those current sizes. WindowProc feeds mouse
 * and key input to the virtual StartTracking and StopTracking, so a derived splitter can refuse a
 * drag or report its end. CreateStatic must come first because it sizes both lists, and new sizes
 * show after the next RecalcLayout.
 */
#include "qorltools/framework/splitter_wnd.h"

#include <algorithm>
#include <string>

#include "platform/win32/virtual_keys.h"
#include "qorltools/framework/visual_manager.h"

IMPLEMENT_DYNAMIC(CSplitterWnd, CWnd)
IMPLEMENT_DYNAMIC(CSplitterWndEx, CSplitterWnd)
IMPLEMENT_DYNAMIC(CCustomSplitterWnd, CSplitterWndEx)

UINT SplitterSizeChangeMessage() {
  // Registered on the first call and kept. The number is known only at run time, so handlers
  // compare against it with if, not as a case label.
  static const UINT message = RegisterWindowMessageW(L"OnSplitterSize");
  return message;
}

namespace {

// Lays sizes out along extent from start: every entry but the last at its
// ideal size (at least its minimum), the last takes the rest.
void LayOut(std::vector<int>& current, const std::vector<int>& ideal, const std::vector<int>& minimum, int extent,
            int gap) {
  // With extent 307, gap 7 and a first ideal of 100, the first entry gets 100 and the last 200;
  // the last entry's own ideal and minimum are not used.
  int left = extent;
  for (size_t i = 0; i < ideal.size(); ++i) {
    if (i + 1 == ideal.size()) {
      current[i] = std::max(0, left);
    } else {
      // Room for the bar is held back before the entry gets its size, so a tight extent shrinks
      // the pane, even below its minimum: extent 50, gap 7 and ideal 100 give 43, and the last
      // entry gets 0.
      current[i] = std::clamp(std::max(ideal[i], minimum[i]), 0, std::max(0, left - gap));
      left -= current[i] + gap;
    }
  }
}

}  // namespace

BOOL CSplitterWnd::CreateStatic(CWnd* parent, int rows, int columns, DWORD style, UINT id) {
  // Pane ids are row * 16 + column above a base, so more than 16 columns would make ids of
  // neighbouring rows collide.
  if (parent == nullptr || rows < 1 || columns < 1 || rows > 16 || columns > 16) return FALSE;
  // The lists are filled before the window exists, so that a WM_SIZE arriving during creation
  // finds them ready.
  m_rows.assign(size_t(rows), CRowColInfo{});
  m_columns.assign(size_t(columns), CRowColInfo{});
  CRect client;
  parent->GetClientRect(&client);
  static const std::wstring registered = AfxRegisterWndClass(CS_DBLCLKS, LoadCursorW(nullptr, IDC_ARROW), GetSysColorBrush(COLOR_BTNFACE));
  const LPCWSTR cls = registered.c_str();
  return CWnd::Create(cls, L"", style | WS_CHILD, client, parent, id);
}

// Finds the pane by its child id, so whichever child carries the id is the pane; null when there
// is none yet.
CWnd* CSplitterWnd::GetPane(int row, int column) const {
  if (m_hWnd == nullptr) return nullptr;
  return CWnd::FromHandle(::GetDlgItem(m_hWnd, IdFromRowCol(row, column)));
}

// Stores the sizes without moving anything; a row out of range is ignored.
void CSplitterWnd::SetRowInfo(int row, int ideal, int minimum) {
  if (row < 0 || row >= GetRowCount()) return;
  m_rows[size_t(row)].idealSize = ideal;
  m_rows[size_t(row)].minSize = minimum;
}

// Gives the size from the last layout, not the ideal one. Out of range, both outputs keep what the
// caller put in them.
void CSplitterWnd::GetRowInfo(int row, int& current, int& minimum) const {
  if (row < 0 || row >= GetRowCount()) return;
  current = m_rows[size_t(row)].currentSize;
  minimum = m_rows[size_t(row)].minSize;
}

void CSplitterWnd::SetColumnInfo(int column, int ideal, int minimum) {
  if (column < 0 || column >= GetColumnCount()) return;
  m_columns[size_t(column)].idealSize = ideal;
  m_columns[size_t(column)].minSize = minimum;
}

void CSplitterWnd::GetColumnInfo(int column, int& current, int& minimum) const {
  if (column < 0 || column >= GetColumnCount()) return;
  current = m_columns[size_t(column)].currentSize;
  minimum = m_columns[size_t(column)].minSize;
}

void CSplitterWnd::RecalcLayout() {
  if (m_hWnd == nullptr) return;
  CRect client;
  GetClientRect(&client);
  const auto lay = [](std::vector<CRowColInfo>& infos, int extent, int gap) {
    std::vector<int> current(infos.size()), ideal, minimum;
    for (const CRowColInfo& i : infos) ideal.push_back(i.idealSize), minimum.push_back(i.minSize);
    LayOut(current, ideal, minimum, extent, gap);
    for (size_t i = 0; i < infos.size(); ++i) infos[i].currentSize = current[i];
  };
  // The border is taken off at both ends: a client height of 311 with border 2 leaves 307 for rows
  // and gaps.
  lay(m_rows, client.Height() - 2 * m_cyBorder, m_cySplitterGap);
  lay(m_columns, client.Width() - 2 * m_cxBorder, m_cxSplitterGap);
  int y = m_cyBorder;
  for (int r = 0; r < GetRowCount(); ++r) {
    int x = m_cxBorder;
    for (int c = 0; c < GetColumnCount(); ++c) {
      // A cell without a window is skipped but still takes its space, so panes may be created one
      // after another.
      if (CWnd* pane = GetPane(r, c))
        pane->SetWindowPos(nullptr, x, y, m_columns[size_t(c)].currentSize, m_rows[size_t(r)].currentSize,
                           SWP_NOZORDER | SWP_NOACTIVATE);
      x += m_columns[size_t(c)].currentSize + m_cxSplitterGap;
    }
    y += m_rows[size_t(r)].currentSize + m_cySplitterGap;
  }
  // The bars have moved with the panes and must be drawn again.
  Invalidate(FALSE);
}

// The bar starts where its row ends, so gaps count only for the rows before it. With border 2, gap
// 7 and rows of 100 and 50, bar 0 starts at 102 and bar 1 at 159.
CRect CSplitterWnd::GetRowBarRect(int row) const {
  CRect client;
  if (m_hWnd != nullptr) GetClientRect(&client);
  int y = m_cyBorder;
  for (int r = 0; r <= row && r < GetRowCount(); ++r) y += m_rows[size_t(r)].currentSize + (r < row ? m_cySplitterGap : 0);
  return CRect(client.left, y, client.right, y + m_cySplitter);
}

CRect CSplitterWnd::GetColumnBarRect(int column) const {
  CRect client;
  if (m_hWnd != nullptr) GetClientRect(&client);
  int x = m_cxBorder;
  for (int c = 0; c <= column && c < GetColumnCount(); ++c)
    x += m_columns[size_t(c)].currentSize + (c < column ? m_cxSplitterGap : 0);
  return CRect(x, client.top, x + m_cxSplitter, client.bottom);
}

// The last row and column have no bar. Where two bars cross, the row bar wins because it is tested
// first. With at most 16 rows, row codes end below kHitColumnBar, so comparing with that constant
// tells the two kinds apart.
int CSplitterWnd::HitTest(CPoint point) const {
  for (int r = 0; r + 1 < GetRowCount(); ++r)
    if (GetRowBarRect(r).PtInRect(point)) return kHitRowBar + r;
  for (int c = 0; c + 1 < GetColumnCount(); ++c)
    if (GetColumnBarRect(c).PtInRect(point)) return kHitColumnBar + c;
  return 0;
}

void CSplitterWnd::OnDrawSplitter(CDC* dc, ESplitType, const CRect& rect) {
  if (dc != nullptr) dc->FillSolidRect(&rect, GetSysColor(COLOR_BTNFACE));
}

void CSplitterWnd::Paint() {
  // BeginPaint also validates the update region; without it WM_PAINT would keep coming.
  PAINTSTRUCT ps;
  HDC hdc = BeginPaint(m_hWnd, &ps);
  CDC* dc = CDC::FromHandle(hdc);
  for (int r = 0; r + 1 < GetRowCount(); ++r) OnDrawSplitter(dc, splitBar, GetRowBarRect(r));
  for (int c = 0; c + 1 < GetColumnCount(); ++c) OnDrawSplitter(dc, splitBar, GetColumnBarRect(c));
  EndPaint(m_hWnd, &ps);
}

void CSplitterWnd::StartTracking(int hit) {
  if (hit == 0 || m_hWnd == nullptr) return;
  m_tracking = TRUE;
  m_trackHit = hit;
  // Starts at the bar's present edge, so a click without a move leaves the size as it was.
  m_trackPos = hit >= kHitColumnBar ? GetColumnBarRect(hit - kHitColumnBar).left : GetRowBarRect(hit - kHitRowBar).top;
  // Capture brings the moves and the release from outside the window; focus brings the Escape key.
  SetCapture();
  SetFocus();
}

void CSplitterWnd::StopTracking(BOOL accept) {
  if (!m_tracking) return;
  // Cleared before the capture is released: ReleaseCapture sends WM_CAPTURECHANGED at once, and
  // that handler would otherwise cancel the drag being accepted here.
  m_tracking = FALSE;
  if (GetCapture() == this) ReleaseCapture();
  if (!accept) return;
  if (m_trackHit >= kHitColumnBar) {
    const int c = m_trackHit - kHitColumnBar;
    // The bar's edge less the current size is where the column starts. A column of 100 starting at
    // 2 has its bar at 102; dropped at 150, it gets an ideal size of 148. The minimum is applied
    // later, in the layout.
    const int start = GetColumnBarRect(c).left - m_columns[size_t(c)].currentSize;
    m_columns[size_t(c)].idealSize = std::max(0, m_trackPos - start);
  } else {
    const int r = m_trackHit - kHitRowBar;
    const int start = GetRowBarRect(r).top - m_rows[size_t(r)].currentSize;
    m_rows[size_t(r)].idealSize = std::max(0, m_trackPos - start);
  }
  RecalcLayout();
}

LRESULT CSplitterWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SIZE: {
      const LRESULT r = CWnd::WindowProc(message, wParam, lParam);
      // The base class handles the message first; the call is virtual, so a derived layout runs
      // here too.
      RecalcLayout();
      return r;
    }
    case WM_PAINT:
      Paint();
      return 0;
    case WM_SETCURSOR: {
      // WM_SETCURSOR carries no coordinates, so the position is asked for and converted to client
      // coordinates.
      CPoint p;
      GetCursorPos(&p);
      ScreenToClient(&p);
      const int hit = HitTest(p);
      if (hit == 0) break;
      ::SetCursor(LoadCursorW(nullptr, hit >= kHitColumnBar ? IDC_SIZEWE : IDC_SIZENS));
      return TRUE;
    }
    case WM_LBUTTONDOWN:
      if (!m_tracking) {
        const CPoint p(lParam);
        const int hit = HitTest(p);
        // Keeps the bar from jumping to the pointer: a bar at 102 grabbed at 105 gives offset 3,
        // and a move to 155 then puts the edge at 152.
        m_trackOffset = hit >= kHitColumnBar ? int(p.x) - GetColumnBarRect(hit - kHitColumnBar).left
                        : hit != 0          ? int(p.y) - GetRowBarRect(hit - kHitRowBar).top
                                            : 0;
        StartTracking(hit);
      }
      return 0;
    case WM_MOUSEMOVE:
      if (m_tracking) {
        const CPoint p(lParam);
        CRect client;
        GetClientRect(&client);
        // Only the future position changes during the drag; the panes move on release. The limit
        // keeps the whole bar in the client area: width 400 and bar 7 allow at most 393.
        m_trackPos = m_trackHit >= kHitColumnBar
                         ? std::clamp(int(p.x) - m_trackOffset, 0, std::max(0, int(client.right) - m_cxSplitter))
                         : std::clamp(int(p.y) - m_trackOffset, 0, std::max(0, int(client.bottom) - m_cySplitter));
      }
      return 0;
    case WM_LBUTTONUP:
      if (m_tracking) StopTracking(TRUE);
      return 0;
    case WM_KEYDOWN:
      if (m_tracking && wParam == VK_ESCAPE) {
        StopTracking(FALSE);
        return 0;
      }
      break;
    case WM_RBUTTONDOWN:
      if (m_tracking) {
        StopTracking(FALSE);
        return 0;
      }
      break;
    case WM_CAPTURECHANGED:
      // lParam names the window that gains the capture; a drag ends without a change when it is
      // another one.
      if (m_tracking && HWND(lParam) != m_hWnd) StopTracking(FALSE);
      return 0;
    default:
      break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

void CSplitterWndEx::OnDrawSplitter(CDC* dc, ESplitType type, const CRect& rect) {
  if (type == splitBar) {
    CMFCVisualManager::GetInstance()->OnFillSplitterBackground(dc, this, rect);
    return;
  }
  CSplitterWnd::OnDrawSplitter(dc, type, rect);
}

CCustomSplitterWnd::CCustomSplitterWnd() {
  // Bar and gap are equal, so a bar fills its gap exactly. UpdateSize subtracts the bar but no
  // border, and so relies on the zero borders.
  m_cxSplitter = m_cySplitter = 9;
  m_cxSplitterGap = m_cySplitterGap = 9;
  m_cxBorder = m_cyBorder = 0;
}

// Only records the constraint; UpdateSize applies it, at the latest on the next WM_SIZE. When a
// row and a column are both fixed, UpdateSize serves the row.
void CCustomSplitterWnd::SetConstraintHeight(unsigned row, unsigned height) {
  m_flags |= SPLITTER_NO_DRAG | SPLITTER_FIXED_ROW;
  m_fixedRow = row;
  m_fixedRowHeight = height;
}

void CCustomSplitterWnd::SetConstraintWidth(unsigned column, unsigned width) {
  m_flags |= SPLITTER_NO_DRAG | SPLITTER_FIXED_COLUMN;
  m_fixedColumn = column;
  m_fixedColumnWidth = width;
}

BOOL CCustomSplitterWnd::PreCreateWindow(CREATESTRUCTW& cs) {
  if (!CSplitterWndEx::PreCreateWindow(cs)) return FALSE;
  // Keeps the splitter's own painting off the panes.
  cs.style |= WS_CLIPCHILDREN;
  return TRUE;
}

void CCustomSplitterWnd::UpdateSize() {
  CWnd* parent = m_hWnd != nullptr ? GetParent() : nullptr;
  if (parent == nullptr) return;
  CRect client;
  parent->GetClientRect(&client);
  // The fixed one of the two and the other one.
  const auto share = [](std::vector<CRowColInfo>& infos, unsigned fixed, int fixedSize, int available) {
    if (infos.size() < 2 || fixed >= infos.size()) return;
    // The partner is entry 0 or 1; further entries keep their sizes.
    const size_t other = fixed == 0 ? 1 : 0;
    // The partner must get its exact share, because a fixed last entry receives just what is left.
    // If the splitter fills a parent 409 high, a bar of 9 and a fixed row 1 of 100 give row 0 300,
    // leaving 100. With no room left, the partner keeps its earlier sizes.
    if (available > 0) {
      infos[other].idealSize = available;
      infos[other].minSize = available;
    }
    infos[fixed].idealSize = fixedSize;
    infos[fixed].minSize = 0;
  };
  if (IsFlagSet(SPLITTER_FIXED_ROW)) {
    share(m_rows, m_fixedRow, int(m_fixedRowHeight), client.Height() - m_cySplitter - int(m_fixedRowHeight));
    RecalcLayout();
  } else if (IsFlagSet(SPLITTER_FIXED_COLUMN)) {
    share(m_columns, m_fixedColumn, int(m_fixedColumnWidth), client.Width() - m_cxSplitter - int(m_fixedColumnWidth));
    RecalcLayout();
  }
}

void CCustomSplitterWnd::OnDrawSplitter(CDC* dc, ESplitType type, const CRect& rect) {
  if (type == splitBar) {
    CMFCVisualManager::GetInstance()->OnFillSplitterBackground(dc, this, rect);
    return;
  }
  CSplitterWnd::OnDrawSplitter(dc, type, rect);
}

void CCustomSplitterWnd::StartTracking(int hit) {
  if (IsFlagSet(SPLITTER_NO_DRAG)) return;
  ModifyStyle(WS_CLIPCHILDREN, 0);
  CSplitterWndEx::StartTracking(hit);
}

void CCustomSplitterWnd::StopTracking(BOOL accept) {
  // Read before the base call, which clears the flag; a call without a running drag then posts
  // nothing.
  const BOOL wasTracking = m_tracking;
  CSplitterWndEx::StopTracking(accept);
  if (!wasTracking) return;
  ModifyStyle(0, WS_CLIPCHILDREN);
  if (accept) {
    CFrameWnd* frame = GetParentFrame();
    // Posted rather than sent, so the frame handles it after this call has finished the new
    // layout.
    if (frame != nullptr) frame->PostMessage(SplitterSizeChangeMessage(), 0, 0);
  }
}

// The window should already be a child of this splitter, since panes are looked up among its
// children. The old pane is hidden, not destroyed, and its id is cleared so that GetPane finds the
// new one.
void CCustomSplitterWnd::SubstituteView(int row, int column, CWnd* window) {
  if (window == nullptr || window->m_hWnd == nullptr) return;
  const int id = IdFromRowCol(row, column);
  CWnd* old = GetPane(row, column);
  if (old != nullptr) {
    old->ShowWindow(SW_HIDE);
    old->SetDlgCtrlID(0);
  }
  window->SetDlgCtrlID(id);
  CWnd* parent = GetParent();
  if (parent != nullptr && parent->IsFrameWnd() && window->IsKindOf(RUNTIME_CLASS(CView))) {
    auto* frame = static_cast<CFrameWnd*>(parent);
    // The active view moves on only if the replaced pane held that role, so the frame does not go
    // on pointing at a hidden view.
    if (old != nullptr && frame->GetActiveView() == old) frame->SetActiveView(static_cast<CView*>(window));
  }
  // Placed before it is shown, so it appears at its final size.
  RecalcLayout();
  window->ShowWindow(SW_SHOWNOACTIVATE);
}

LRESULT CCustomSplitterWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_SIZE) {
    const LRESULT r = CSplitterWndEx::WindowProc(message, wParam, lParam);
    // The base call has already laid out with the old wanted sizes; this fits the fixed row or
    // column to the parent's new size and lays out again.
    UpdateSize();
    Invalidate(FALSE);
    return r;
  }
  return CSplitterWndEx::WindowProc(message, wParam, lParam);
}
