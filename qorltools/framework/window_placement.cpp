#include "qorltools/framework/window_placement.h"

#include <cstring>
#include <string>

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
  // Values missing beside a stored placement count as off: a profile
  // without "fullscreen" does not start in full-screen mode.
  if (ReadInt(cls, kMaximized, 0) != 0) wp.showCmd = SW_SHOWMAXIMIZED;
  const unsigned showCmd = wp.showCmd;
  wp.showCmd = SW_HIDE;
  m_frame->SetWindowPlacement(&wp);
  if (ReadInt(cls, kFullScreen, 0) != 0) SetFullScreen(true, true);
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
    m_fullScreen = 1;
    m_frame->SetWindowPlacement(&wp);
    return;
  }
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

void CWindowPos::ShowToolbars(unsigned flags) {
  if (m_frame == nullptr || m_frame->m_hWnd == nullptr || (m_options & WINPOS_KEEP_TOOLBARS) != 0) return;
  if ((flags & TOOLBARS_NO_LAYOUT) == 0) m_frame->RecalcLayout();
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
