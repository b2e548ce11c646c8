// A pop-up painted in vertical stripes, 4 pixels each, of two colours (one
// colour when both are the same): a patterned parent for the tests.
#pragma once

#include "platform/mfc/dc.h"
#include "platform/mfc/wnd.h"

class CStripedWnd : public CWnd {
 public:
  CStripedWnd(COLORREF even, COLORREF odd) : m_even(even), m_odd(odd) {}
  COLORREF Stripe(int x) const { return (x / 4) % 2 == 0 ? m_even : m_odd; }
  BOOL Make(const CRect& r) {
    return CreateEx(0, AfxRegisterWndClass(0), L"striped", WS_POPUP | WS_VISIBLE, r.left, r.top, r.Width(), r.Height(),
                    nullptr, nullptr);
  }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_ERASEBKGND) return 1;
    if (message == WM_PAINT) {
      CPaintDC dc(this);
      CRect client;
      GetClientRect(&client);
      for (int x = 0; x < client.right; ++x) dc.FillSolidRect(x, 0, 1, client.bottom, Stripe(x));
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }

 private:
  COLORREF m_even, m_odd;
};
