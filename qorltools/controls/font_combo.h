// A combo box of the installed TrueType fonts, each name drawn in its own
// face (style 0), or a plain combo box that neither fills nor draws itself
// (any other style). The list is filled after creation, from a message the
// control posts itself; each entry keeps a copy of its LOGFONTW.
#pragma once

#include "platform/mfc/control_classes.h"
#include "platform/win32/gdi.h"
#include "qorltools/runtime/xstring.h"

class CCustomFontCombo : public CComboBox {
 public:
  static constexpr UINT kInitFontsMessage = WM_USER + 123;
  static constexpr int kItemHeight = 14;

  CCustomFontCombo() = default;
  explicit CCustomFontCombo(int style) : m_style(style) {}
  ~CCustomFontCombo() override;

  void SetHilightColors(COLORREF background, COLORREF text) {
    m_selectedBackground = background;
    m_selectedText = text;
  }
  void SetNormalColors(COLORREF background, COLORREF text) {
    m_normalBackground = background;
    m_normalText = text;
  }
  void InitFonts();
  bool AreFontsListed() const { return m_listed; }
  // The selected index (-1: none), its LOGFONTW copied into font.
  int GetSelFont(LOGFONTW& font) const;
  // Selects the entry named face (without regard to case); without one the
  // name goes into the edit text.
  void SetSelFont(const CXTString<wchar_t>& face);

  void DrawItem(DRAWITEMSTRUCT* item);
  void MeasureItem(MEASUREITEMSTRUCT* item);

 protected:
  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 private:
  void FreeFonts();

  int m_style = 0;
  COLORREF m_selectedBackground = ::GetSysColor(COLOR_HIGHLIGHT);
  COLORREF m_normalText = ::GetSysColor(COLOR_WINDOWTEXT);
  COLORREF m_selectedText = ::GetSysColor(COLOR_HIGHLIGHTTEXT);
  COLORREF m_normalBackground = ::GetSysColor(COLOR_WINDOW);
  bool m_listed = false;
};
