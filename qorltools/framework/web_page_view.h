// What the upgrade dialog asks of a web browser, behind a narrow interface:
// a child window in a rectangle that shows the page at an address (http and
// https only; the caller decides which hosts it trusts). The page is drawn
// by the renderer the program installs (a browser engine, which lives in a
// library above this one), on a thread of the view's own: the view shows
// the picture, and a click on one of the page's links opens the link's
// address in the desktop's browser. Without a renderer, or when it cannot
// draw the page, the view fetches the page itself and shows its text,
// read-only, in paragraphs.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/mfc/wnd.h"
#include "qorltools/runtime/xstring.h"

// A link of a drawn page: the rectangle it covers in the picture and the
// address it leads to.
struct XWebPageLink {
  RECT area{};
  CXTString<wchar_t> address;
};
// A drawn page: width x height pixels of red, green and blue, and its links.
struct XWebPagePicture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;
  std::vector<XWebPageLink> links;
};
// Draws the page at a web address at a size; false when it cannot. Runs on
// the view's thread; it gives up when stop is set.
using XWebPageRenderer = bool (*)(const CXTString<wchar_t>& address, int width, int height,
                                  const std::atomic<bool>& stop, XWebPagePicture& picture);

class CWebPageView : public CWnd {
 public:
  // The renderer of every view; null (the default) leaves the views to
  // show the pages' text.
  static void SetRenderer(XWebPageRenderer renderer);
  static XWebPageRenderer GetRenderer();

  CWebPageView();
  ~CWebPageView() override;

  // The view as a visible child of parent; false when it cannot be made.
  bool CreateView(CWnd* parent, const RECT& rect, UINT id);
  // Starts showing the page; false (nothing shown) for an address that is
  // not http or https.
  bool Navigate(const CXTString<wchar_t>& address);
  // The text shown now (empty until the page arrived, and for a page drawn).
  CXTString<wchar_t> GetShownText() const;
  // Whether the page shows drawn; its links, in the picture's pixels.
  bool IsDrawn() const { return m_picture != nullptr; }
  const std::vector<XWebPageLink>& GetLinks() const { return m_links; }
  // The link at a point of the client area; null where there is none.
  const XWebPageLink* LinkAt(POINT point) const;
  // How far down the drawn page shows, in pixels (its vertical scroll bar).
  int GetScrollOffset() const { return m_scroll; }
  // Opens a link's address in the desktop's browser: web addresses only,
  // as one argument with every byte a shell or a browser could take for
  // something else percent-encoded.
  static bool OpenLink(const CXTString<wchar_t>& address);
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
  void OnPaint();
  BOOL OnEraseBkgnd(CDC* dc);
  void OnLButtonDown(UINT flags, CPoint point);
  void OnLButtonUp(UINT flags, CPoint point);
  void OnVScroll(UINT code, UINT position, CScrollBar* bar);
  BOOL OnMouseWheel(UINT flags, short delta, CPoint point);
  BOOL OnSetCursor(CWnd* window, UINT hitTest, UINT message);
  LRESULT OnPageArrived(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()

 private:
  struct Fetch;
  void Stop();
  void DropPicture();
  void ScrollTo(int offset);

  std::shared_ptr<Fetch> m_fetch;
  std::thread m_thread;
  HWND m_text = nullptr;
  CXTString<wchar_t> m_shown;
  bool m_done = false;
  // The drawn page, as a bitmap the view paints, and its links.
  HBITMAP m_picture = nullptr;
  std::vector<XWebPageLink> m_links;
  int m_pressed = -1;  // the link the button went down on
  int m_pictureHeight = 0;
  int m_scroll = 0;
};
