// CPositionButton: a button that shows a grid (3 x 3 by default) and lets
// the user pick a cell, encoded as alignment flags: a column bit (left
// 0x1, centre 0x2, right 0x4) and a row bit (top 0x8, middle 0x10, bottom
// 0x20).
#pragma once

#include "platform/mfc/control_classes.h"
#include "platform/mfc/dc.h"

enum : int {
  POSITION_LEFT = 0x1,
  POSITION_CENTER = 0x2,
  POSITION_RIGHT = 0x4,
  POSITION_TOP = 0x8,
  POSITION_MIDDLE = 0x10,
  POSITION_BOTTOM = 0x20,
};

class CPositionButton : public CButton {
  DECLARE_DYNAMIC(CPositionButton)
 public:
  CPositionButton() = default;
  ~CPositionButton() override;
  CPositionButton(const CPositionButton&) = delete;
  CPositionButton& operator=(const CPositionButton&) = delete;

  void SetGrid(int columns, int rows);
  void SetPosition(int flags);
  void SetPosition(int x, int y);
  int GetPosition() const { return m_position; }
  void GetPosition(int& x, int& y) const;
  void GetPositionFromCursor(const CPoint& clientPoint, int& x, int& y) const;
  static int XYToAlignFlag(int x, int y) { return ((1 << (y + 3)) & 0x38) | ((1 << x) & 0x7); }
  static int XYToPositionFlag(int x, int y) { return XYToAlignFlag(x, y); }

  // Paints the grid and the chosen cell in rect.
  void Draw(CDC* dc, const CRect& rect);
  void DrawItem(DRAWITEMSTRUCT* item) override;
  void PreSubclassWindow() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 private:
  void ChooseDrawing();

  int m_position = POSITION_CENTER | POSITION_MIDDLE;
  int m_columns = 3;
  int m_rows = 3;
};
