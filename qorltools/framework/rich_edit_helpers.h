// Rich-edit helpers: RTF or plain text into a rich-edit control and back,
// the size formatted text needs, and rendering into a device context or a
// new bitmap. CCustomSlider is a track bar that shows its parent's pixels
// behind itself and draws its own channel and thumb.
//
// Text formats of the helpers: 0 automatic (RTF when the text starts with
// an RTF header, else plain text), 1 plain Unicode text, 2 RTF; any other
// value is the control's stream format.
#pragma once

#include "platform/mfc/control_classes.h"
#include "platform/mfc/dc.h"
#include "platform/mfc/geometry_types.h"
#include "platform/mfc/rich_edit_classes.h"
#include "qorltools/runtime/xstring.h"

class CCustomRichEditCtrl : public CRichEditCtrl {
  DECLARE_DYNAMIC(CCustomRichEditCtrl)
 public:
  ~CCustomRichEditCtrl() override = default;
};

inline constexpr int RICHTEXT_AUTO = 0;
inline constexpr int RICHTEXT_PLAIN = 1;
inline constexpr int RICHTEXT_RTF = 2;

// True when "{\rtf" ends among the first eleven characters of text.
bool IsRtfHeader(const char* text, int length);
bool IsRtfHeader(const wchar_t* text, int length);

// A read-only multi-line child of parent (of the thread's main window when
// null), 10 x 10 pixels, id 0, in rich-text mode; false without a window.
bool CreateRichEdit(CCustomRichEditCtrl& ctrl, CWnd* parent);
// 1 when at least one character was read.
int SetRtfTxtToRichEdit(CCustomRichEditCtrl& ctrl, const CXTString<char>& text, int format);
// RTF goes through SetRtfTxtToRichEdit; plain text answers the characters read.
int SetTxtToRichEdit(CCustomRichEditCtrl& ctrl, const CXTString<wchar_t>& text, int format);
// The stream results (0 means RTF for the narrow form).
int GetRtfTxtFromRichEdit(CCustomRichEditCtrl& ctrl, CXTString<char>& out, int format);
int GetTxtFromRichEdit(CCustomRichEditCtrl& ctrl, CXTString<wchar_t>& out, int format);
// Loads a text or RTF file (".rtf", any case) into the control: an empty
// file clears it when clearWhenEmpty; 0 on a file error, else 1 (also when
// the file no longer exists).
int LoadTxtFileInRichEdit(const wchar_t* path, CCustomRichEditCtrl& ctrl, int clearWhenEmpty);
// Asks for a text or RTF file in the file-open dialog (owned by parent, or
// by the main window) and loads it as LoadTxtFileInRichEdit does; 0 when
// the user cancels or the file cannot be read.
int LoadTxtInRichEdit(CWnd* parent, CCustomRichEditCtrl& ctrl, int clearWhenEmpty);

// The narrowest size, to a few pixels, at which the RTF keeps the height it
// has at width; (0, 0) when nothing was read.
CSize GetRTFHeight(CCustomRichEditCtrl& ctrl, CDC& dc, const CXTString<char>& rtf, unsigned width);
// Formats (and with render draws) the control's text into (0, 0, size)
// less the margins; the size used, in pixels.
CSize DrawRTFToDC(CDC* dc, CCustomRichEditCtrl& ctrl, const CSize& size, bool render, const CRect& margins);
// Renders the RTF (the control's contents when empty) into a new bitmap on
// the background; a height of 0 fits the size at the width (200 for 0).
bool DrawRTFToBitmap(CBitmap& bitmap, CCustomRichEditCtrl& ctrl, CDC& dc, const CXTString<char>& rtf, const CSize& size,
                     COLORREF background, const CRect& margins);
bool DrawRTFToBitmap(CBitmap& bitmap, const CXTString<char>& rtf, const CSize& size, COLORREF background);


class CCustomSlider : public CSliderCtrl {
  DECLARE_DYNAMIC(CCustomSlider)
 public:
  CCustomSlider() = default;
  ~CCustomSlider() override = default;
  // Kept for callers; the drawing always shows the parent's pixels.
  void SetTransparentBackground(int on) { m_transparentBackground = on; }
  // Takes a snapshot of the parent's pixels behind the erased area.
  BOOL OnEraseBkgnd(CDC* dc);
  void OnCustomDraw(NMHDR* header, LRESULT* result);
  CRect GetThumbRect() const { return m_thumb; }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 private:
  int m_transparentBackground = 0;
  CBitmap m_background;
  CRect m_thumb;  // from this slider's last thumb drawing
};
