#include "qorltools/framework/window_placement.h"

#include <cstring>
#include <cwchar>
#include <string>
#include <utility>
#include <vector>

#include "platform/win32/bars.h"
#include "qorltools/framework/custom_frame.h"
#include "qorltools/framework/dock_panes.h"
#include "qorltools/framework/window_helpers.h"
#include "qorltools/services/app_profile.h"
#include "qorltools/services/profile_utils.h"

namespace {

constexpr wchar_t kPlacement[] = L"placement";
constexpr wchar_t kMaximized[] = L"maximized";
constexpr wchar_t kFullScreen[] = L"fullscreen";
constexpr DWORD kFullScreenStyles = WS_OVERLAPPEDWINDOW;
constexpr DWORD kFullScreenExStyles = WS_EX_STATICEDGE | WS_EX_OVERLAPPEDWINDOW | WS_EX_DLGMODALFRAME;

std::wstring SectionOf(const CRuntimeClass* cls) { return FrameClassSection(cls); }

int ReadInt(const CRuntimeClass* cls, const wchar_t* entry, int defaultValue) {
  CApplicationProfile* profile = GetApplicationProfile();
  const std::wstring section = SectionOf(cls);
  if (profile == nullptr || section.empty()) return defaultValue;
  return int(profile->GetProfileInt(section.c_str(), entry, defaultValue));
}

void WriteInt(const CRuntimeClass* cls, const wchar_t* entry, int value) {
  CApplicationProfile* profile = GetApplicationProfile();
  const std::wstring section = SectionOf(cls);
  if (profile != nullptr && !section.empty()) profile->WriteProfileInt(section.c_str(), entry, value);
}

}  // namespace

std::wstring FrameClassSection(const CRuntimeClass* frameClass) {
  std::wstring section;
  if (frameClass == nullptr || frameClass->m_lpszClassName == nullptr) return section;
  for (const char* p = frameClass->m_lpszClassName; *p != 0; ++p) section += wchar_t(static_cast<unsigned char>(*p));
  return section;
}

CRect CWindowPos::DefaultRect() {
  return CRect(100, 100, int(float(GetSystemMetrics(SM_CXSCREEN)) * 0.6f),
               int(float(GetSystemMetrics(SM_CYSCREEN)) * 0.6f));
}

CWindowPos::~CWindowPos() { DropFullScreenToolbar(); }

void CWindowPos::DropFullScreenToolbar() {
  if (m_fullScreenToolbar == nullptr) return;
  CWnd* toolbar = m_fullScreenToolbar;
  m_fullScreenToolbar = nullptr;
  if (toolbar->m_hWnd != nullptr && ::IsWindow(toolbar->m_hWnd)) toolbar->DestroyWindow();
  delete toolbar;
}

void CWindowPos::Init(CFrameWnd* frame, unsigned options) {
  m_frame = frame;
  m_options = options;
}

bool CWindowPos::KeepsState() const {
  return m_frame != nullptr && (m_options & WINPOS_NO_STATE) == 0 && !SectionOf(m_frame->GetRuntimeClass()).empty();
}

unsigned CWindowPos::LoadWindowState() {
  if (m_frame == nullptr) return SW_HIDE;
  if (!KeepsState()) return m_frame->IsWindowVisible() ? SW_SHOW : SW_HIDE;
  const CRuntimeClass* cls = m_frame->GetRuntimeClass();
  const std::wstring section = SectionOf(cls);
  WINDOWPLACEMENT wp{};
  void* data = nullptr;
  unsigned size = 0;
  const bool stored = GetProfileBinary(section.c_str(), kPlacement, &data, &size) != 0 && size == sizeof(wp);
  if (stored) std::memcpy(&wp, data, sizeof(wp));
  delete[] static_cast<unsigned char*>(data);
  if (!stored) {
    wp = WINDOWPLACEMENT{};
    wp.length = sizeof(wp);
    wp.flags = WPF_SETMINPOSITION;
    wp.showCmd = SW_HIDE;
    wp.rcNormalPosition = DefaultRect();
    m_frame->SetWindowPlacement(&wp);
    return SW_SHOWMAXIMIZED;
  }
  wp.length = sizeof(wp);
  CRect r(wp.rcNormalPosition);
  const CRect monitor = GetScreenRect(r);
  // The sides of a damaged record may be any values: its size is taken in
  // 64 bits.
  const long long width = (long long)r.right - r.left, height = (long long)r.bottom - r.top;
  // Too small, or larger than the monitor it would open on (a damaged or
  // foreign record): the default rectangle.
  if (width < 200 || height < 200 || width > monitor.Width() || height > monitor.Height()) {
    r = DefaultRect();
  } else if (r.left > monitor.right - 100 || r.right < monitor.left + 100 || r.top > monitor.bottom - 100 ||
             r.bottom < monitor.top + 100) {
    const int d = GetSystemMetrics(SM_CXFRAME) + GetSystemMetrics(SM_CYCAPTION);
    const int left = monitor.left + d, top = monitor.top + d;
    r = CRect(left, top, left + int(width), top + int(height));
  }
  wp.rcNormalPosition = r;
  // Values missing beside a stored placement count as on, as for a first
  // start (the frame writes all three together).
  if (ReadInt(cls, kMaximized, 1) != 0) wp.showCmd = SW_SHOWMAXIMIZED;
  const unsigned showCmd = wp.showCmd;
  wp.showCmd = SW_HIDE;
  m_frame->SetWindowPlacement(&wp);
  if (ReadInt(cls, kFullScreen, 1) != 0) SetFullScreen(true, true);
  return showCmd;
}

void CWindowPos::SaveWindowState() {
  if (!KeepsState()) return;
  const CRuntimeClass* cls = m_frame->GetRuntimeClass();
  WINDOWPLACEMENT wp{};
  wp.length = sizeof(wp);
  m_frame->GetWindowPlacement(&wp);
  WriteInt(cls, kFullScreen, m_fullScreen);
  if (m_fullScreen != 0) wp = m_savedPlacement;
  wp.length = sizeof(wp);
  const bool maximized = (wp.flags & WPF_RESTORETOMAXIMIZED) != 0 || wp.showCmd == SW_SHOWMAXIMIZED;
  WriteInt(cls, kMaximized, maximized ? 1 : 0);
  if (wp.showCmd == SW_SHOWNORMAL || wp.showCmd == SW_SHOWMAXIMIZED || wp.showCmd == SW_SHOW ||
      wp.showCmd == SW_SHOWNA)
    WriteProfileBinary(SectionOf(cls).c_str(), kPlacement, &wp, sizeof(wp));
}

bool CWindowPos::DeleteWindowState() {
  if (!KeepsState()) return false;
  CApplicationProfile* profile = GetApplicationProfile();
  return profile != nullptr && profile->WriteProfileString(SectionOf(m_frame->GetRuntimeClass()).c_str(), kPlacement, nullptr);
}

void CWindowPos::SetFullScreen(bool on, bool hidden) {
  if (m_frame == nullptr || m_frame->m_hWnd == nullptr) return;
  if (on) {
    // Entering again keeps the placement and styles from before the first time.
    if (m_fullScreen == 0) {
      m_savedPlacement = WINDOWPLACEMENT{};
      m_savedPlacement.length = sizeof(m_savedPlacement);
      m_frame->GetWindowPlacement(&m_savedPlacement);
      m_savedStyle = m_frame->GetStyle();
      m_savedExStyle = m_frame->GetExStyle();
    }
    ShowToolbars(TOOLBARS_HIDE | TOOLBARS_ALL_BARS);
    m_frame->ModifyStyle(kFullScreenStyles, 0);
    m_frame->ModifyStyleEx(kFullScreenExStyles, 0);
    CRect window;
    m_frame->GetWindowRect(&window);
    CRect full = GetScreenRect(window);
    AdjustWindowRectEx(&full, m_frame->GetStyle(), FALSE, m_frame->GetExStyle());
    m_fullScreenRect = full;
    WINDOWPLACEMENT wp = m_savedPlacement;
    wp.length = sizeof(wp);
    wp.showCmd = hidden ? SW_HIDE : SW_SHOWNORMAL;
    wp.rcNormalPosition = full;
    if (auto* custom = dynamic_cast<CCustomFrameWnd*>(m_frame); custom != nullptr && m_fullScreenToolbar == nullptr)
      m_fullScreenToolbar = custom->InitFullscreenToolbar(CPoint(full.right - 100, full.top + 50));
    m_fullScreen = 1;
    m_frame->SetWindowPlacement(&wp);
    return;
  }
  DropFullScreenToolbar();
  // Only a frame in full-screen mode has a placement to go back to.
  if (m_fullScreen == 0) return;
  m_frame->ModifyStyle(0, m_savedStyle);
  m_frame->ModifyStyleEx(0, m_savedExStyle);
  m_fullScreen = 0;
  WINDOWPLACEMENT wp = m_savedPlacement;
  wp.length = sizeof(wp);
  if (WasMaximized() != 0) wp.showCmd = SW_SHOWMAXIMIZED;
  ShowToolbars(TOOLBARS_SHOW | TOOLBARS_ALL_BARS);
  m_frame->SetWindowPlacement(&wp);
}

int CWindowPos::WasFullScreen() const { return m_frame != nullptr ? WasFullScreen(m_frame->GetRuntimeClass()) : 0; }
int CWindowPos::WasMaximized() const { return m_frame != nullptr ? WasMaximized(m_frame->GetRuntimeClass()) : 0; }
int CWindowPos::WasFullScreen(const CRuntimeClass* frameClass) { return ReadInt(frameClass, kFullScreen, 0); }
int CWindowPos::WasMaximized(const CRuntimeClass* frameClass) { return ReadInt(frameClass, kMaximized, 0); }
void CWindowPos::SetFullScreen(const CRuntimeClass* frameClass, int value) { WriteInt(frameClass, kFullScreen, value); }
void CWindowPos::SetMaximized(const CRuntimeClass* frameClass, int value) { WriteInt(frameClass, kMaximized, value); }

bool CWindowPos::HasPlacement(const CRuntimeClass* frameClass) {
  const std::wstring section = SectionOf(frameClass);
  if (section.empty()) return false;
  void* data = nullptr;
  unsigned size = 0;
  const bool stored = GetProfileBinary(section.c_str(), kPlacement, &data, &size) != 0 && size == sizeof(WINDOWPLACEMENT);
  delete[] static_cast<unsigned char*>(data);
  return stored;
}

namespace {

bool HasClass(HWND w, const wchar_t* name) {
  wchar_t cls[64] = {};
  return ::GetClassNameW(w, cls, 64) > 0 && std::wcscmp(cls, name) == 0;
}

bool IsToolbar(HWND w) { return HasClass(w, TOOLBARCLASSNAMEW); }
bool IsStatusBar(HWND w) { return HasClass(w, STATUSCLASSNAMEW); }

bool IsFrame(HWND w) { return dynamic_cast<CFrameWnd*>(CWnd::FromHandlePermanent(w)) != nullptr; }
bool IsDockablePane(HWND w) { return dynamic_cast<CDockablePane*>(CWnd::FromHandlePermanent(w)) != nullptr; }

// The windows a bar search looks at from one window: a child and its
// following siblings (dockable panes and frames left out), or a top-level
// window alone.
std::vector<HWND> Collect(HWND w) {
  std::vector<HWND> out;
  if (w == nullptr) return out;
  if ((::GetWindowLongW(w, GWL_STYLE) & WS_CHILD) == 0) {
    out.push_back(w);
    return out;
  }
  for (HWND c = w; c != nullptr; c = ::GetWindow(c, GW_HWNDNEXT))
    if (!IsDockablePane(c) && !IsFrame(c)) out.push_back(c);
  return out;
}

bool IsMiniFrame(HWND w) { return dynamic_cast<CMiniFrameWnd*>(CWnd::FromHandlePermanent(w)) != nullptr; }

// The top-level windows the frame owns that are not frames of their own
// (other programs' windows, viewers): its floating bars, each in the small
// frame that floats it.
std::vector<HWND> OwnedWindows(HWND frame) {
  std::vector<HWND> out;
  for (HWND w = ::GetWindow(::GetDesktopWindow(), GW_CHILD); w != nullptr; w = ::GetWindow(w, GW_HWNDNEXT))
    if (w != frame && ::GetWindow(w, GW_OWNER) == frame && (!IsFrame(w) || IsMiniFrame(w))) out.push_back(w);
  return out;
}

// The first toolbar (menu bars left out), or with statusBar the first
// status bar, found from a window; null when none.
HWND FindBar(HWND from, HWND menuBar, bool statusBar, bool visibleOnly) {
  for (HWND w : Collect(from)) {
    const bool bar = statusBar ? IsStatusBar(w) : (IsToolbar(w) && w != menuBar);
    if (bar && (!visibleOnly || ::IsWindowVisible(w))) return w;
    if (!IsToolbar(w) && !IsStatusBar(w) && w != menuBar) {
      HWND child = ::GetWindow(w, GW_CHILD);
      if (child != nullptr && !IsFrame(child))
        if (HWND found = FindBar(child, menuBar, statusBar, visibleOnly)) return found;
    }
  }
  return nullptr;
}

}  // namespace

HWND CWindowPos::MenuBar() const {
  auto* frame = dynamic_cast<CCustomFrameWnd*>(m_frame);
  return frame != nullptr ? frame->GetMenuBar().m_hWnd : nullptr;
}

void CWindowPos::ShowBar(HWND bar, bool show) {
  // A bar floating in a window of its own is shown or hidden with it.
  HWND target = bar;
  HWND parent = ::GetParent(bar);
  if (parent != nullptr && parent != m_frame->m_hWnd && (::GetWindowLongW(parent, GWL_STYLE) & WS_POPUP) != 0)
    target = parent;
  if (show) {
    ::ShowWindow(target, SW_SHOWNA);
  } else if (::IsWindowVisible(target)) {
    ::ShowWindow(target, SW_HIDE);
    m_hiddenBars.push_back(target);
  }
}

void CWindowPos::ShowToolbars(HWND window, unsigned flags, bool remembered) {
  const bool show = (flags & TOOLBARS_SHOW) != 0;
  const HWND menuBar = MenuBar();
  for (HWND w : Collect(window)) {
    if (w == menuBar || IsToolbar(w) || IsStatusBar(w)) {
      const bool asked = (w == menuBar || IsStatusBar(w)) ? (flags & TOOLBARS_ALL_BARS) != 0 : true;
      // Bars hidden by the user stay hidden when the hidden ones come back.
      if (asked && !(show && remembered)) ShowBar(w, show);
      continue;
    }
    HWND child = ::GetWindow(w, GW_CHILD);
    if (child != nullptr && !IsFrame(child)) ShowToolbars(child, flags, remembered);
  }
}

void CWindowPos::ShowToolbars(unsigned flags) {
  if (m_frame == nullptr || m_frame->m_hWnd == nullptr || (m_options & WINPOS_KEEP_TOOLBARS) != 0) return;
  const bool show = (flags & TOOLBARS_SHOW) != 0;
  // Showing after a hiding gives back exactly the bars that were hidden.
  const bool remembered = show && !m_hiddenBars.empty();
  if (remembered) {
    const std::vector<HWND> hidden = std::move(m_hiddenBars);
    m_hiddenBars.clear();
    for (HWND w : hidden)
      if (::IsWindow(w)) ::ShowWindow(w, SW_SHOWNA);
  } else if (show) {
    m_hiddenBars.clear();
  }
  ShowToolbars(::GetWindow(m_frame->m_hWnd, GW_CHILD), flags, remembered);
  for (HWND owned : OwnedWindows(m_frame->m_hWnd)) ShowToolbars(owned, flags, remembered);
  if ((flags & TOOLBARS_NO_LAYOUT) == 0) m_frame->RecalcLayout();
}

bool CWindowPos::AreToolbarsShown() const {
  if (m_frame == nullptr || m_frame->m_hWnd == nullptr) return false;
  const HWND menuBar = MenuBar();
  if (FindBar(::GetWindow(m_frame->m_hWnd, GW_CHILD), menuBar, false, true) != nullptr) return true;
  for (HWND owned : OwnedWindows(m_frame->m_hWnd)) {
    if (!::IsWindowVisible(owned)) continue;
    if (IsToolbar(owned) || FindBar(::GetWindow(owned, GW_CHILD), menuBar, false, true) != nullptr) return true;
  }
  return false;
}

bool CWindowPos::IsStatusBarShown() const {
  if (m_frame == nullptr || m_frame->m_hWnd == nullptr) return false;
  HWND bar = FindBar(::GetWindow(m_frame->m_hWnd, GW_CHILD), MenuBar(), true, false);
  return bar != nullptr && ::IsWindowVisible(bar);
}

void CWindowPos::ShowStatusBar(bool show) {
  if (m_frame == nullptr || m_frame->m_hWnd == nullptr) return;
  HWND bar = FindBar(::GetWindow(m_frame->m_hWnd, GW_CHILD), MenuBar(), true, false);
  if (bar == nullptr) return;
  ::ShowWindow(bar, show ? SW_SHOWNA : SW_HIDE);
  m_frame->RecalcLayout();
}

void CWindowPos::OnGetMinMaxInfo(MINMAXINFO* info) const {
  if (m_frame == nullptr || info == nullptr) return;
  if (m_fullScreen != 0) {
    const CRect full(m_fullScreenRect);
    info->ptMaxSize = POINT{full.Width(), full.Height()};
    info->ptMaxTrackSize = info->ptMaxSize;
  }
  info->ptMaxPosition = POINT{-GetSystemMetrics(SM_CXFRAME), -GetSystemMetrics(SM_CYFRAME)};
}

void CWindowPos::OnWindowPosChanging(WINDOWPOS* pos) const {
  if (m_fullScreen == 0 || pos == nullptr) return;
  const CRect full(m_fullScreenRect);
  pos->x = full.left;
  pos->y = full.top;
  pos->cx = full.Width();
  pos->cy = full.Height();
}
