// What the upgrade dialog asks of a web browser, behind a narrow interface:
// a child window in a rectangle that shows the page at an address. There is
// no browser engine here: the view fetches the page on a thread of its own
// (http and https only; the caller decides which hosts it trusts) and shows
// the page's text, read-only, in paragraphs. A browser engine can take its
// place without touching the callers.
#pragma once

#include <memory>
#include <string>
#include <thread>

#include "platform/mfc/wnd.h"
#include "qorltools/runtime/xstring.h"

class CWebPageView : public CWnd {
 public:
  CWebPageView();
  ~CWebPageView() override;

  // The view as a visible child of parent; false when it cannot be made.
  bool CreateView(CWnd* parent, const RECT& rect, UINT id);
  // Starts showing the page; false (nothing shown) for an address that is
  // not http or https.
  bool Navigate(const CXTString<wchar_t>& address);
  // The text shown now (empty until the page arrived).
  CXTString<wchar_t> GetShownText() const;
  // Whether a page arrived, or failed to; whether one is still on its way.
  bool IsDone() const;
  bool IsLoading() const { return m_fetch != nullptr && !m_done; }

  // The text a page shows: tags left out (and what scripts and style
  // sheets hold), paragraphs, line breaks, list items and rows on lines of
  // their own, runs of blanks as one, character references decoded. At
  // most kMaxPageBytes of the page are read.
  static CXTString<wchar_t> PageText(const std::string& html);
  static constexpr size_t kMaxPageBytes = size_t(1) << 20;

 protected:
  int OnCreate(CREATESTRUCTW* create);
  void OnSize(UINT type, int width, int height);
  LRESULT OnPageArrived(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()

 private:
  struct Fetch;
  void Stop();

  std::shared_ptr<Fetch> m_fetch;
  std::thread m_thread;
  HWND m_text = nullptr;
  CXTString<wchar_t> m_shown;
  bool m_done = false;
};
