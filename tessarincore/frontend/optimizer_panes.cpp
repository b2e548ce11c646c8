#include "tessarincore/frontend/optimizer_panes.h"

#include "qorltools/resources/string_table.h"
#include "tessarincore/frontend/optimizer_window.h"
#include "tessarincore/frontend/tessor_sheet.h"

namespace {

constexpr unsigned int kCaptionString = 3196;  // "Optimization"
constexpr unsigned int kPaneId = 59523;
constexpr DWORD kPaneStyle = 0x56001400 | CBRS_ALIGN_RIGHT;

}  // namespace

CPaneTessor::~CPaneTessor() { delete m_sheet; }

bool CPaneTessor::CreatePane(COptimizerWnd* viewer, C3DScene* scene) {
  if (viewer == nullptr) return false;
  if (!Create(xLoadString(kCaptionString), viewer, CRect(0, 0, 200, 200), TRUE, kPaneId, kPaneStyle)) return false;
  m_sheet = new CTessorSheet(viewer, scene);
  if (!m_sheet->CreateSheet(this)) {
    delete m_sheet;
    m_sheet = nullptr;
    DestroyWindow();
    return false;
  }
  viewer->AddCallbackWnd(m_sheet, 1);
  // The pane is as wide as the sheet's tab control with its margins.
  if (HWND tab = ::GetDlgItem(m_sheet->m_hWnd, AFX_IDC_TAB_CONTROL)) {
    RECT t, s;
    ::GetWindowRect(tab, &t);
    ::GetWindowRect(m_sheet->m_hWnd, &s);
    const int width = (t.right - t.left) + 2 * (t.left - s.left);
    SetMinMaxWidth(unsigned(width), unsigned(width));
    SetWindowPos(nullptr, 0, 0, width, s.bottom - s.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  return true;
}

LRESULT CPaneTessor::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY && m_sheet != nullptr) {
    // The sheet goes with its pane, while the viewer is still there.
    if (COptimizerWnd* viewer = m_sheet->GetWindow()) {
      viewer->RemoveCallbackWnd(m_sheet);
      if (viewer->GetTessorSheet() == m_sheet) viewer->AttachTessorSheet(nullptr);
    }
    m_sheet->DestroyWindow();
    delete m_sheet;
    m_sheet = nullptr;
  }
  return CCustomDockablePane::WindowProc(message, wParam, lParam);
}
