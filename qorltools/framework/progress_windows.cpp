#include "qorltools/framework/progress_windows.h"

#include <atomic>

namespace {

std::atomic<CInfoBox::DisplayHook> g_infoBoxHook{nullptr};
std::atomic<CProgressDlg::DisplayHook> g_progressDlgHook{nullptr};

}  // namespace

CInfoBox::~CInfoBox() { DestroyWindow(); }

CInfoBox::DisplayHook CInfoBox::SetDisplayHook(DisplayHook hook) { return g_infoBoxHook.exchange(hook); }

void CInfoBox::Notify(ProgressWindowEvent event) {
  if (DisplayHook hook = g_infoBoxHook.load()) hook(*this, event);
}

bool CInfoBox::Create(CWnd* parent) {
  if (m_created) return false;
  m_created = true, m_visible = true, m_parent = parent;
  Notify(PROGRESS_WINDOW_CREATED);
  return true;
}

bool CInfoBox::DestroyWindow() {
  if (!m_created) return false;
  Notify(PROGRESS_WINDOW_DESTROYED);
  m_created = false, m_visible = false, m_parent = nullptr;
  return true;
}

void CInfoBox::ChangeTitle(const CXTString<wchar_t>& title) {
  m_title = title;
  if (m_created) Notify(PROGRESS_WINDOW_CHANGED);
}

void CInfoBox::ShowWindow(int command) {
  if (!m_created) return;
  m_visible = command != 0;
  Notify(PROGRESS_WINDOW_CHANGED);
}

CProgressDlg::~CProgressDlg() { DestroyWindow(); }

CProgressDlg::DisplayHook CProgressDlg::SetDisplayHook(DisplayHook hook) { return g_progressDlgHook.exchange(hook); }

void CProgressDlg::Notify(ProgressWindowEvent event) {
  if (DisplayHook hook = g_progressDlgHook.load()) hook(*this, event);
}

bool CProgressDlg::Create(CWnd* parent, int, int) {
  if (m_created) return false;
  m_created = true, m_cancelPressed = false, m_parent = parent;
  m_bars[0] = m_bars[1] = Bar();
  m_status.Empty();
  Notify(PROGRESS_WINDOW_CREATED);
  return true;
}

bool CProgressDlg::DestroyWindow() {
  if (!m_created) return false;
  Notify(PROGRESS_WINDOW_DESTROYED);
  m_created = false, m_parent = nullptr;
  return true;
}

void CProgressDlg::SetRange(int minimum, int maximum, bool first) {
  Bar& bar = m_bars[first ? 0 : 1];
  bar.minimum = minimum, bar.maximum = maximum;
  if (m_created) Notify(PROGRESS_WINDOW_CHANGED);
}

void CProgressDlg::SetPos(int pos, bool first) {
  m_bars[first ? 0 : 1].pos = pos;
  if (m_created) Notify(PROGRESS_WINDOW_CHANGED);
}

void CProgressDlg::SetStatus(const CXTString<wchar_t>& text) {
  m_status = text;
  if (m_created) Notify(PROGRESS_WINDOW_CHANGED);
}

void CProgressDlg::GetRange(bool first, int& minimum, int& maximum) const {
  const Bar& bar = m_bars[first ? 0 : 1];
  minimum = bar.minimum, maximum = bar.maximum;
}

bool CProgressDlg::CheckCancelButton(bool reset) {
  const bool pressed = m_cancelPressed;
  if (reset) m_cancelPressed = false;
  return pressed;
}
