/*
 * Builds the optimizer window's dockable panes and ties the life of their contents to the pane
 * window. Creating a pane makes the window first, then the sheet or tree inside it, and finally
 * registers that content with the viewer; a failure on the way undoes the earlier steps.
 * WM_DESTROY reverses this by unregistering the content before destroying and deleting it. The
 * settings pane also fits itself to its sheet: a size change decides whether a scroll bar is
 * needed, and all scrolling ends in ScrollSheetTo, which moves the sheet window.
 */
#include "tessarincore/frontend/optimizer_panes.h"

#include <algorithm>

#include "platform/win32/scroll_bars.h"
#include "qorltools/resources/string_table.h"
#include "tessarincore/frontend/optimizer_window.h"
#include "tessarincore/frontend/tessor_sheet.h"

namespace {

constexpr unsigned int kCaptionString = 3196;  // "Optimization"
constexpr unsigned int kPaneId = 59523;
constexpr DWORD kPaneStyle = 0x56001400 | CBRS_ALIGN_RIGHT;
// The tree panes: their captions and ids, and the trees' window styles
// (buttons, lines, lines at the root, no drag and drop, the selection
// always shown) and control id.
constexpr unsigned int kMaterialCaption = 3182;  // "Materials"
constexpr unsigned int kMaterialPaneId = 59525;
constexpr unsigned int kSceneCaption = 3217;  // "Scene"
constexpr unsigned int kScenePaneId = 59524;
constexpr DWORD kTreeStyle = 0x50000037;
constexpr UINT kTreeId = 2;
// Regular tabs; floating, auto-hide, resizable, closable.
constexpr DWORD kTreePaneTabs = 32;
constexpr DWORD kTreePaneAbilities = 15;

}  // namespace

// Matters only if WM_DESTROY has not already freed the sheet; that path leaves the pointer null,
// so nothing is deleted twice.
CPaneTessor::~CPaneTessor() { delete m_sheet; }

bool CPaneTessor::CreatePane(COptimizerWnd* viewer, C3DScene* scene) {
  if (viewer == nullptr) return false;
  if (!Create(xLoadString(kCaptionString), viewer, CRect(0, 0, 200, 200), TRUE, kPaneId, kPaneStyle)) return false;
  m_sheet = new CTessorSheet(viewer, scene);
  if (!m_sheet->CreateSheet(this)) {
    delete m_sheet;
    // Cleared before DestroyWindow, so the WM_DESTROY it sends does not touch the deleted sheet.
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
    // The left margin is counted twice to get an equal one on the right: a tab control 300 wide
    // that starts 7 inside the sheet gives 314.
    const int width = (t.right - t.left) + 2 * (t.left - s.left);
    m_sheetWidth = width;
    // Equal limits fix the width, so the user cannot drag the pane narrower or wider than the
    // sheet.
    SetMinMaxWidth(unsigned(width), unsigned(width));
    SetWindowPos(nullptr, 0, 0, width, s.bottom - s.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  return true;
}

void CPaneTessor::FitSheet() {
  if (m_hWnd == nullptr || m_sheet == nullptr || m_sheet->m_hWnd == nullptr) return;
  CRect client;
  GetClientRect(&client);
  RECT sheet;
  ::GetWindowRect(m_sheet->m_hWnd, &sheet);
  const int height = sheet.bottom - sheet.top;
  // A client height of 0 does not count as too short, so a collapsed pane gets no bar.
  const bool scrolls = client.Height() > 0 && height > client.Height();
  // Entered only when the bar has to appear or go. Without this test each resize would add or
  // subtract the bar's width again.
  if (scrolls != ((GetStyle() & WS_VSCROLL) != 0)) {
    ::ShowScrollBar(m_hWnd, SB_VERT, scrolls ? TRUE : FALSE);
    if (m_sheetWidth > 0) {
      const int bar = GetSystemMetrics(SM_CXVSCROLL);
      const int width = m_sheetWidth + (scrolls ? bar : 0);
      SetMinMaxWidth(unsigned(width), unsigned(width));
      // The docked size is changed only for a pane docked on its own, not for a floating one or
      // one inside a tab group.
      if (GetParentTabbedPane() == nullptr && (GetCurrentAlignment() & CBRS_ALIGN_ANY) != 0) {
        SetDockedSize(GetDockedSize() + (scrolls ? bar : -bar));
        if (CFrameWnd* frame = GetParentFrame()) frame->RecalcLayout();
      }
    }
    // The bar and the new layout have changed the client area, and the page size below needs the
    // current height.
    GetClientRect(&client);
  }
  if (scrolls) {
    // The range is inclusive and the page is the visible height: a sheet of 500 in a client height
    // of 300 gives 0 to 499 with page 300, so the last position is 200.
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE, 0, height - 1, UINT(client.Height()), 0, 0};
    ::SetScrollInfo(m_hWnd, SB_VERT, &info, TRUE);
  }
  ScrollSheetTo(scrolls ? m_scroll : 0);
}

void CPaneTessor::ScrollSheetTo(int position) {
  if (m_sheet == nullptr || m_sheet->m_hWnd == nullptr) return;
  if ((GetStyle() & WS_VSCROLL) != 0) {
    // Windows limits the position to the range, so it is read back instead of checked here: with a
    // last position of 200, a request for 250 gives 200. Callers may therefore pass values outside
    // the range.
    position = ::SetScrollPos(m_hWnd, SB_VERT, position, TRUE), position = ::GetScrollPos(m_hWnd, SB_VERT);
  } else {
    position = 0;
  }
  m_scroll = position;
  RECT sheet;
  ::GetWindowRect(m_sheet->m_hWnd, &sheet);
  ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&sheet), 2);
  // The sheet is moved up by the scroll position, so position 200 puts its top at -200. It is left
  // alone when already there.
  if (sheet.top != -position)
    ::SetWindowPos(m_sheet->m_hWnd, nullptr, sheet.left, -position, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT CPaneTessor::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SIZE: {
      // The base class handles the new size first, so FitSheet measures the pane afterwards.
      const LRESULT result = CCustomDockablePane::WindowProc(message, wParam, lParam);
      FitSheet();
      return result;
    }
    case WM_VSCROLL: {
      SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
      ::GetScrollInfo(m_hWnd, SB_VERT, &info);
      const int line = 20;
      int to = m_scroll;
      switch (LOWORD(wParam)) {
        case SB_LINEUP: to -= line; break;
        case SB_LINEDOWN: to += line; break;
        case SB_PAGEUP: to -= int(info.nPage); break;
        case SB_PAGEDOWN: to += int(info.nPage); break;
        case SB_THUMBTRACK:
        // The tracked position comes from the scroll info because wParam carries only 16 bits of
        // it.
        case SB_THUMBPOSITION: to = info.nTrackPos; break;
        case SB_TOP: to = info.nMin; break;
        case SB_BOTTOM: to = info.nMax; break;
        default: break;
      }
      ScrollSheetTo(to);
      return 0;
    }
    case WM_MOUSEWHEEL:
      if ((GetStyle() & WS_VSCROLL) != 0) {
        // The cast to short keeps the sign: one notch towards the user is -120, which scrolls 60
        // pixels down.
        ScrollSheetTo(m_scroll - short(HIWORD(wParam)) / WHEEL_DELTA * 60);
        return 0;
      }
      break;
    default:
      break;
  }
  if (message == WM_DESTROY && m_sheet != nullptr) {
    // The sheet goes with its pane, while the viewer is still there.
    if (COptimizerWnd* viewer = m_sheet->GetWindow()) {
      // The viewer must drop its pointers before the sheet is deleted, and its attached sheet is
      // cleared only if it is this one.
      viewer->RemoveCallbackWnd(m_sheet);
      if (viewer->GetTessorSheet() == m_sheet) viewer->AttachTessorSheet(nullptr);
    }
    m_sheet->DestroyWindow();
    delete m_sheet;
    // The null makes FitSheet and ScrollSheetTo return early for messages that still arrive, and
    // leaves the destructor nothing to delete.
    m_sheet = nullptr;
  }
  return CCustomDockablePane::WindowProc(message, wParam, lParam);
}

// ---- The tree panes ----

CPaneTessorTree::~CPaneTessorTree() { delete m_tree; }

bool CPaneTessorTree::CreateTreePane(COptimizerWnd* viewer, unsigned int caption, unsigned int id, C3DTessorTree* tree,
                                     unsigned int mode) {
  if (viewer == nullptr ||
      !Create(xLoadString(caption), viewer, CRect(0, 0, 200, 200), TRUE, id, 0x56001400 | kTreePaneTabs,
              kTreePaneAbilities)) {
    delete tree;
    return false;
  }
  tree->SetMode(mode, 1, 1);
  if (!tree->Create(kTreeStyle, CRect(0, 0, 0, 0), this, kTreeId)) {
    // m_tree is not set yet, so the WM_DESTROY from the next line does not free the tree a second
    // time.
    delete tree;
    DestroyWindow();
    return false;
  }
  tree->SetPane(this);
  m_tree = tree;
  viewer->AddCallbackWnd(tree, 1);
  return true;
}

LRESULT CPaneTessorTree::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY && m_tree != nullptr) {
    // The tree goes with its pane, while the viewer is still there.
    if (COptimizerWnd* viewer = m_tree->GetWindow()) viewer->RemoveCallbackWnd(m_tree);
    m_tree->DestroyWindow();
    delete m_tree;
    m_tree = nullptr;
  }
  return CCustomDockablePane::WindowProc(message, wParam, lParam);
}

bool CPaneMaterial::CreatePane(COptimizerWnd* viewer, C3DScene*) {
  // GetMaterialTree casts without a check, so the tree made here has to be a
  // C3DTessorMaterialTree.
  return CreateTreePane(viewer, kMaterialCaption, kMaterialPaneId, new C3DTessorMaterialTree(viewer),
                        kTessorMaterialTreeMode);
}

bool CPaneScene::CreatePane(COptimizerWnd* viewer) {
  // GetObjectTree relies in the same way on this being a C3DTessorObjectTree.
  return CreateTreePane(viewer, kSceneCaption, kScenePaneId, new C3DTessorObjectTree(viewer), kTessorObjectTreeMode);
}
