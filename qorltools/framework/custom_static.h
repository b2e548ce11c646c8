// A static text control that shows its window text as a small markup:
// "<b>", "<i>", "<u>", "<strike>" runs, "<font color= bgcolor= face= size=>"
// ... "</font>", "<br>" (and line feeds) and "<a href=\"target\">" links,
// each tag in all lower or all upper case. The text is laid out word by
// word, optionally centred as a block; the cursor becomes a hand over a
// link and a click opens its target.
//
// Link targets open only in a safe form: http, https and mailto addresses
// through the desktop's opener, "hlp:N" as the help context N, and
// "explore:PATH" for an existing absolute path, whose folder the file
// manager opens. Anything else is refused. Programs start with an argument
// vector, never through a shell.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/mfc/control_classes.h"
#include "platform/mfc/dc.h"
#include "platform/mfc/geometry_types.h"
#include "qorltools/runtime/geometry_values.h"
#include "qorltools/runtime/xstring.h"

class CCustomStatic : public CStatic {
  DECLARE_DYNAMIC(CCustomStatic)

 public:
  // Centring flags.
  static constexpr int kCenterHorizontally = 1;
  static constexpr int kCenterVertically = 2;

  CCustomStatic();
  ~CCustomStatic() override;

  virtual COLORREF SetBkColor(COLORREF color);
  virtual COLORREF SetTextColor(COLORREF color);
  COLORREF GetBkColor() const { return m_bkColor; }
  COLORREF GetTextColor() const { return m_textColor; }
  void SetFlags(int flags) { m_flags = flags; }
  int GetFlags() const { return m_flags; }
  // The size the text needs, from a measuring pass.
  CXSize GetTextSize();

  // The hot rectangles of the links (client coordinates) and their targets.
  size_t GetAnchorCount() const { return m_anchors.size(); }
  CRect GetAnchor(size_t index) const;
  const CXTString<wchar_t>& GetAnchorTarget(size_t index) const;

  // What a link does. The opener receives the program's argument vector;
  // the help handler a context number. Null restores the defaults (the
  // opener spawns the program without a shell; no help is shown).
  using LinkOpener = bool (*)(const std::vector<std::string>& argv);
  using HelpHandler = void (*)(unsigned long context);
  static void SetLinkHandlers(LinkOpener opener, HelpHandler help);
  // Performs a link's action: true when something was opened or asked.
  static bool GotoURL(const CXTString<wchar_t>& target, int showCommand);

 protected:
  CXSize DrawTextW(CDC* dc, bool measureOnly);
  int FormatText(HDC dc, const wchar_t* text, RECT* area, int x, int& widest, CXSize offset,
                 std::vector<CRect>* pieces);
  CXSize GetCenterOffset(const CXSize& size) const;
  void DeleteAnchors();
  static int IsBlank(const wchar_t* text);

  void PreSubclassWindow() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnPaint();
  void OnTimer(UINT_PTR id);
  BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
  void OnDestroy();
  void OnClicked();
  DECLARE_MESSAGE_MAP()

 private:
  void BaseFont(LOGFONTW& font);

  CXSize m_textSize;
  int m_flags = 0;
  int m_ownBackground = 0;
  COLORREF m_bkColor;
  COLORREF m_textColor;
  int m_underline = 0, m_bold = 0, m_italic = 0, m_strike = 0;
  CFont m_font;
  int m_inLink = 0;
  std::vector<std::unique_ptr<CRect>> m_anchors;
  std::vector<CXTString<wchar_t>> m_targets;
  int m_hoverTimer = 0;
  int m_overLink = 0;
  HCURSOR m_linkCursor = nullptr;
  HCURSOR m_replacedCursor = nullptr;
  int m_dirty = 1;
};
