// The tooltip of dialogs, panels and views: a top-most pop-up that shows,
// after a hover delay, a title and a body of markup text separated by a
// line, or a rich-text tip, next to the cursor, with a drop shadow drawn by
// a companion window. Tips are known by a numeric text id; the profile's
// "setting"/"showTooltips" switch turns every tooltip off.
#pragma once

#include <cstdint>

#include "platform/mfc/dc.h"
#include "platform/mfc/geometry_types.h"
#include "platform/mfc/wnd.h"
#include "qorltools/framework/rich_edit_helpers.h"
#include "qorltools/runtime/xstring.h"

// The look of a tip: 13 32-bit words. Read here: 4 rounded corners, 6 no
// separator line, 9 gradient angle (-1: 90), 10 fill colour (-1: the
// system's tooltip background), 11 second gradient colour (-1: plain
// fill), 12 text colour and 13 border colour (-1: the system's tooltip
// text colour); words are numbered from 1.
struct CMFCToolTipInfo {
  int32_t words[13];
  int32_t& Word(int n) { return words[n - 1]; }
  int32_t Word(int n) const { return words[n - 1]; }
};

inline constexpr int CTIP_STOP_TRACKING_ON_HIDE = 0x1;
inline constexpr int CTIP_POLL_DIALOG_CONTROLS = 0x2;
inline constexpr int CTIP_KEEP_IN_OWNER = 0x4;
inline constexpr int CTIP_ALLOW_RTF = 0x8;
inline constexpr int CTIP_IS_RTF = 0x1000;
inline constexpr UINT_PTR CTIP_TRACK_TIMER = 3845;
inline constexpr UINT_PTR CTIP_POLL_TIMER = 4654;

// The shadow beside a tip: a pop-up tool window 5 pixels down and right.
class CCustomShadowWnd : public CWnd {
 public:
  explicit CCustomShadowWnd(CWnd* owner, int deleteOnDestroy = 0, int size = 5)
      : m_owner(owner), m_deleteOnDestroy(deleteOnDestroy), m_size(size) {}
  // Fails on a display of 8 bits per pixel or fewer.
  virtual BOOL CreateShadow();
  int GetShadowSize() const { return m_size; }
  bool IsRightToLeft() const { return m_rightToLeft != 0; }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // The shadow's opacity (0-255) at a point of a window of that size:
  // opaque to half inside, fading to nothing over the depth at the edges.
  static int ShadowAlpha(int x, int y, int width, int height, int depth);

 protected:
  void PostNcDestroy() override;
  // Draws the shadow with per-pixel alpha over what lies beneath.
  void Render();

 private:
  CWnd* m_owner;
  int m_deleteOnDestroy;
  int m_size;
  int m_rightToLeft = 0;
};

class CCustomToolTip : public CWnd {
 public:
  using TextCallback = void (*)(unsigned id, CXTString<wchar_t>& title, CXTString<wchar_t>& body);

  CCustomToolTip();
  ~CCustomToolTip() override;

  BOOL Create(CWnd* owner, int styleFlags);
  void SetText(unsigned id, CXTString<wchar_t>& title, CXTString<wchar_t>& body);
  // The part before the first "<br>" is the title (bold with boldTitle).
  void SetText(unsigned id, const CXTString<wchar_t>& text, int boldTitle);
  // The text of the string resource id.
  void SetText(unsigned id, int boldTitle);
  void SetRTFText(unsigned id, CXTString<char>& rtf);
  void Hide();
  void RemoveTooltip();
  unsigned GetTextId() const { return m_textId; }
  bool IsPending() const { return m_pending; }
  const CXTString<wchar_t>& GetTitle() const { return m_title; }
  const CXTString<wchar_t>& GetBody() const { return m_body; }
  CRect GetTipRect() const { return m_tipRect; }
  CCustomShadowWnd* GetShadow() const { return m_shadow; }
  void SetBackgroundColor(COLORREF colour) { m_params.Word(10) = int32_t(colour); }
  void SetDelayTime(int ms) { m_delay = ms; }
  void SetWidth(int pixels) { m_width = pixels; }
  void SetParams(const CMFCToolTipInfo* info);
  const CMFCToolTipInfo& GetParams() const { return m_params; }
  // A text callback for every tooltip that has none of its own; the
  // programs give each tooltip its own, so this one is for tests.
  static void SetGlobalCallback(TextCallback callback);
  static void EnableTooltips(bool on);
  static bool IsTooltipsEnabled();

  virtual CSize GetIconSize() { return CSize(0, 0); }
  virtual void OnFillBackground(CDC* dc, CRect rect, COLORREF& textColour, COLORREF& lineColour);
  virtual void OnDrawBorder(CDC* dc, CRect rect, COLORREF colour);
  virtual void OnDrawSeparator(CDC* dc, int x1, int x2, int y);

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 protected:
  CSize GetSize(CRect& contentRect);
  int GetTooltipWidth();
  CSize DrawRTF(CDC* dc, const CSize& area, int draw);

 private:
  void StartTracking();
  void Poll();
  void Track();
  void ShowAtCursor(const CPoint& cursor);
  void Paint();
  void FollowWithShadow(const WINDOWPOS* pos);

  HWND m_hovered = nullptr;
  CCustomShadowWnd* m_shadow = nullptr;
  CMFCToolTipInfo m_params{};
  CCustomRichEditCtrl m_formatter;
  CWnd* m_owner = nullptr;
  bool m_pending = false;
  CXTString<wchar_t> m_body;
  CXTString<wchar_t> m_title;
  unsigned long long m_requestTime = 0;
  int m_delay = 750;
  CRect m_tipRect;
  CSize m_rtfSize{-1, -1};
  CPoint m_shownPoint{0, 0};
  CPoint m_hoverPoint{0, 0};
  unsigned m_textId = unsigned(-1);
  int m_width = 300;
  int m_style = 0;
};
