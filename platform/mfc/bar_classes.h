// The framework's objects of the bars: CStatusBarCtrl, CToolBarCtrl,
// CToolTipCtrl and CReBarCtrl, each a CWnd that wraps its control's
// messages. Texts come back as std::wstring; image lists are passed and
// returned by handle.
#pragma once

#include <string>

#include "platform/mfc/geometry_types.h"
#include "platform/mfc/image_list.h"
#include "platform/mfc/wnd.h"
#include "platform/win32/bars.h"

class CStatusBarCtrl : public CWnd {
  DECLARE_DYNAMIC(CStatusBarCtrl)
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create(STATUSCLASSNAMEW, nullptr, style, rect, parent, id);
  }
  BOOL SetParts(int count, int* rights) { return BOOL(SendMessage(SB_SETPARTS, WPARAM(count), LPARAM(rights))); }
  int GetParts(int count, int* rights) const { return int(SendMessage(SB_GETPARTS, WPARAM(count), LPARAM(rights))); }
  BOOL SetText(LPCWSTR text, int part, int type) {
    return BOOL(SendMessage(SB_SETTEXTW, WPARAM(part | type), LPARAM(text)));
  }
  std::wstring GetText(int part, int* type = nullptr) const;
  int GetTextLength(int part, int* type = nullptr) const;
  void SetTipText(int part, LPCWSTR text) { SendMessage(SB_SETTIPTEXTW, WPARAM(part), LPARAM(text)); }
  BOOL GetRect(int part, RECT* rect) const { return BOOL(SendMessage(SB_GETRECT, WPARAM(part), LPARAM(rect))); }
  BOOL GetBorders(int& horizontal, int& vertical, int& spacing) const;
  void SetMinHeight(int height) { SendMessage(SB_SETMINHEIGHT, WPARAM(height)); }
  BOOL SetSimple(BOOL simple = TRUE) { return BOOL(SendMessage(SB_SIMPLE, WPARAM(simple))); }
  BOOL IsSimple() const { return BOOL(SendMessage(SB_ISSIMPLE)); }
  BOOL SetIcon(int part, HICON icon) { return BOOL(SendMessage(SB_SETICON, WPARAM(part), LPARAM(icon))); }
  HICON GetIcon(int part) const { return HICON(SendMessage(SB_GETICON, WPARAM(part))); }
  COLORREF SetBkColor(COLORREF color) { return COLORREF(SendMessage(SB_SETBKCOLOR, 0, LPARAM(color))); }
};

class CToolTipCtrl : public CWnd {
  DECLARE_DYNAMIC(CToolTipCtrl)
 public:
  // A pop-up owned by parent's top-level window.
  BOOL Create(CWnd* parent, DWORD style = 0);
  BOOL AddTool(CWnd* wnd, LPCWSTR text = LPSTR_TEXTCALLBACKW, const RECT* rect = nullptr, UINT_PTR id = 0);
  BOOL AddTool(CWnd* wnd, UINT textId, const RECT* rect = nullptr, UINT_PTR id = 0);
  void DelTool(CWnd* wnd, UINT_PTR id = 0);
  void UpdateTipText(LPCWSTR text, CWnd* wnd, UINT_PTR id = 0);
  void SetToolRect(CWnd* wnd, UINT_PTR id, const RECT* rect);
  std::wstring GetText(CWnd* wnd, UINT_PTR id = 0) const;
  BOOL GetToolInfo(TTTOOLINFOW& info, CWnd* wnd, UINT_PTR id = 0) const;
  void SetToolInfo(TTTOOLINFOW* info) { SendMessage(TTM_SETTOOLINFOW, 0, LPARAM(info)); }
  int GetToolCount() const { return int(SendMessage(TTM_GETTOOLCOUNT)); }
  void Activate(BOOL active) { SendMessage(TTM_ACTIVATE, WPARAM(active)); }
  void RelayEvent(MSG* message) { SendMessage(TTM_RELAYEVENT, 0, LPARAM(message)); }
  void SetDelayTime(UINT delay) { SendMessage(TTM_SETDELAYTIME, TTDT_AUTOMATIC, LPARAM(delay)); }
  void SetDelayTime(DWORD kind, int delay) { SendMessage(TTM_SETDELAYTIME, WPARAM(kind), MAKELPARAM(WORD(delay), 0)); }
  int GetDelayTime(DWORD kind) const { return int(SendMessage(TTM_GETDELAYTIME, WPARAM(kind))); }
  int SetMaxTipWidth(int width) { return int(SendMessage(TTM_SETMAXTIPWIDTH, 0, LPARAM(width))); }
  int GetMaxTipWidth() const { return int(SendMessage(TTM_GETMAXTIPWIDTH)); }
  void SetTipBkColor(COLORREF color) { SendMessage(TTM_SETTIPBKCOLOR, WPARAM(color)); }
  COLORREF GetTipBkColor() const { return COLORREF(SendMessage(TTM_GETTIPBKCOLOR)); }
  void SetTipTextColor(COLORREF color) { SendMessage(TTM_SETTIPTEXTCOLOR, WPARAM(color)); }
  COLORREF GetTipTextColor() const { return COLORREF(SendMessage(TTM_GETTIPTEXTCOLOR)); }
  void SetMargin(RECT* margin) { SendMessage(TTM_SETMARGIN, 0, LPARAM(margin)); }
  BOOL SetTitle(UINT icon, LPCWSTR title) { return BOOL(SendMessage(TTM_SETTITLEW, WPARAM(icon), LPARAM(title))); }
  void Pop() { SendMessage(TTM_POP); }
  void Popup() { SendMessage(TTM_POPUP); }
  void Update() { SendMessage(TTM_UPDATE); }
  // Tracking: the tip shows for the tool where it is told, until deactivated.
  void TrackActivate(BOOL activate, TTTOOLINFOW* info) { SendMessage(TTM_TRACKACTIVATE, WPARAM(activate), LPARAM(info)); }
  void TrackPosition(int x, int y) { SendMessage(TTM_TRACKPOSITION, 0, MAKELPARAM(WORD(x), WORD(y))); }
  BOOL HitTest(CWnd* wnd, CPoint point, TTTOOLINFOW* info) const;

 protected:
  static void FillInfo(TTTOOLINFOW& info, CWnd* wnd, UINT_PTR id);
};

class CToolBarCtrl : public CWnd {
  DECLARE_DYNAMIC(CToolBarCtrl)
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  BOOL AddButtons(int count, TBBUTTON* buttons) { return BOOL(SendMessage(TB_ADDBUTTONSW, WPARAM(count), LPARAM(buttons))); }
  BOOL InsertButton(int index, TBBUTTON* button) { return BOOL(SendMessage(TB_INSERTBUTTONW, WPARAM(index), LPARAM(button))); }
  BOOL DeleteButton(int index) { return BOOL(SendMessage(TB_DELETEBUTTON, WPARAM(index))); }
  int GetButtonCount() const { return int(SendMessage(TB_BUTTONCOUNT)); }
  BOOL GetButton(int index, TBBUTTON* button) const { return BOOL(SendMessage(TB_GETBUTTON, WPARAM(index), LPARAM(button))); }
  int CommandToIndex(UINT id) const { return int(SendMessage(TB_COMMANDTOINDEX, id)); }
  BOOL EnableButton(int id, BOOL enable = TRUE) { return BOOL(SendMessage(TB_ENABLEBUTTON, WPARAM(id), MAKELPARAM(WORD(enable), 0))); }
  BOOL CheckButton(int id, BOOL check = TRUE) { return BOOL(SendMessage(TB_CHECKBUTTON, WPARAM(id), MAKELPARAM(WORD(check), 0))); }
  BOOL PressButton(int id, BOOL press = TRUE) { return BOOL(SendMessage(TB_PRESSBUTTON, WPARAM(id), MAKELPARAM(WORD(press), 0))); }
  BOOL HideButton(int id, BOOL hide = TRUE) { return BOOL(SendMessage(TB_HIDEBUTTON, WPARAM(id), MAKELPARAM(WORD(hide), 0))); }
  BOOL Indeterminate(int id, BOOL on = TRUE) { return BOOL(SendMessage(TB_INDETERMINATE, WPARAM(id), MAKELPARAM(WORD(on), 0))); }
  BOOL IsButtonEnabled(int id) const { return BOOL(SendMessage(TB_ISBUTTONENABLED, WPARAM(id))); }
  BOOL IsButtonChecked(int id) const { return BOOL(SendMessage(TB_ISBUTTONCHECKED, WPARAM(id))); }
  BOOL IsButtonPressed(int id) const { return BOOL(SendMessage(TB_ISBUTTONPRESSED, WPARAM(id))); }
  BOOL IsButtonHidden(int id) const { return BOOL(SendMessage(TB_ISBUTTONHIDDEN, WPARAM(id))); }
  BOOL SetState(int id, UINT state) { return BOOL(SendMessage(TB_SETSTATE, WPARAM(id), MAKELPARAM(WORD(state), 0))); }
  int GetState(int id) const { return int(SendMessage(TB_GETSTATE, WPARAM(id))); }
  BOOL GetButtonInfo(int id, TBBUTTONINFOW* info) const { return SendMessage(TB_GETBUTTONINFOW, WPARAM(id), LPARAM(info)) >= 0; }
  BOOL SetButtonInfo(int id, TBBUTTONINFOW* info) { return BOOL(SendMessage(TB_SETBUTTONINFOW, WPARAM(id), LPARAM(info))); }
  BOOL SetCmdID(int index, UINT id) { return BOOL(SendMessage(TB_SETCMDID, WPARAM(index), LPARAM(id))); }
  BOOL GetItemRect(int index, RECT* rect) const { return BOOL(SendMessage(TB_GETITEMRECT, WPARAM(index), LPARAM(rect))); }
  BOOL GetRect(int id, RECT* rect) const { return BOOL(SendMessage(TB_GETRECT, WPARAM(id), LPARAM(rect))); }
  int HitTest(POINT* point) const { return int(SendMessage(TB_HITTEST, 0, LPARAM(point))); }
  BOOL SetButtonSize(CSize size) { return BOOL(SendMessage(TB_SETBUTTONSIZE, 0, MAKELPARAM(WORD(size.cx), WORD(size.cy)))); }
  DWORD GetButtonSize() const { return DWORD(SendMessage(TB_GETBUTTONSIZE)); }
  BOOL SetBitmapSize(CSize size) { return BOOL(SendMessage(TB_SETBITMAPSIZE, 0, MAKELPARAM(WORD(size.cx), WORD(size.cy)))); }
  BOOL GetMaxSize(SIZE* size) const { return BOOL(SendMessage(TB_GETMAXSIZE, 0, LPARAM(size))); }
  void AutoSize() { SendMessage(TB_AUTOSIZE); }
  int AddBitmap(int count, HBITMAP bitmap);
  int AddStrings(LPCWSTR strings) { return int(SendMessage(TB_ADDSTRINGW, 0, LPARAM(strings))); }
  std::wstring GetButtonText(UINT id) const;
  HIMAGELIST SetImageList(CImageList* list) { return HIMAGELIST(SendMessage(TB_SETIMAGELIST, 0, LPARAM(Handle(list)))); }
  HIMAGELIST GetImageList() const { return HIMAGELIST(SendMessage(TB_GETIMAGELIST)); }
  HIMAGELIST SetHotImageList(CImageList* list) { return HIMAGELIST(SendMessage(TB_SETHOTIMAGELIST, 0, LPARAM(Handle(list)))); }
  HIMAGELIST SetDisabledImageList(CImageList* list) {
    return HIMAGELIST(SendMessage(TB_SETDISABLEDIMAGELIST, 0, LPARAM(Handle(list))));
  }
  DWORD GetExtendedStyle() const { return DWORD(SendMessage(TB_GETEXTENDEDSTYLE)); }
  DWORD SetExtendedStyle(DWORD style) { return DWORD(SendMessage(TB_SETEXTENDEDSTYLE, 0, LPARAM(style))); }
  DWORD GetStyle() const { return DWORD(SendMessage(TB_GETSTYLE)); }
  void SetStyle(DWORD style) { SendMessage(TB_SETSTYLE, 0, LPARAM(style)); }
  int GetHotItem() const { return int(SendMessage(TB_GETHOTITEM)); }
  int SetHotItem(int index) { return int(SendMessage(TB_SETHOTITEM, WPARAM(index))); }
  int GetRows() const { return int(SendMessage(TB_GETROWS)); }
  BOOL SetIndent(int indent) { return BOOL(SendMessage(TB_SETINDENT, WPARAM(indent))); }
  HWND GetToolTips() const { return HWND(SendMessage(TB_GETTOOLTIPS)); }
  void SetToolTips(CToolTipCtrl* tips) { SendMessage(TB_SETTOOLTIPS, WPARAM(tips != nullptr ? tips->m_hWnd : nullptr)); }
  void SetOwner(CWnd* owner) { SendMessage(TB_SETPARENT, WPARAM(owner != nullptr ? owner->m_hWnd : nullptr)); }
  // The opacity of a disabled button's grey picture, 0 to 255.
  int SetDisabledImageAlpha(int alpha) { return int(SendMessage(TB_SETDISABLEDALPHA, WPARAM(alpha))); }
  // Brings every button up to its command: each asks target for its state
  // (enabled, checked) through the command update route; with
  // disableIfNoHandler a button whose command nobody handles is disabled.
  virtual void OnUpdateCmdUI(CCmdTarget* target, BOOL disableIfNoHandler);

 protected:
  // Whether the button of that id is disabled when nobody handles its
  // command (with disableIfNoHandler): every button here.
  virtual bool DisablesWithoutHandler(UINT) const { return true; }
  static HIMAGELIST Handle(CImageList* list) { return list != nullptr ? list->m_hImageList : nullptr; }
};

// The update of one toolbar button: enabling and checking change the
// button's state, texts are not shown.
class CToolCmdUI : public CCmdUI {
 public:
  void Enable(BOOL on = TRUE) override;
  void SetCheck(int check = 1) override;
  void SetRadio(BOOL on = TRUE) override { SetCheck(on ? 1 : 0); }
  void SetText(LPCWSTR) override {}
};

class CReBarCtrl : public CWnd {
  DECLARE_DYNAMIC(CReBarCtrl)
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) { return CWnd::Create(REBARCLASSNAMEW, nullptr, style, rect, parent, id); }
  BOOL InsertBand(UINT index, REBARBANDINFOW* band) { return BOOL(SendMessage(RB_INSERTBANDW, WPARAM(index), LPARAM(band))); }
  BOOL DeleteBand(UINT index) { return BOOL(SendMessage(RB_DELETEBAND, WPARAM(index))); }
  UINT GetBandCount() const { return UINT(SendMessage(RB_GETBANDCOUNT)); }
  BOOL GetBandInfo(UINT index, REBARBANDINFOW* band) const { return BOOL(SendMessage(RB_GETBANDINFOW, WPARAM(index), LPARAM(band))); }
  BOOL SetBandInfo(UINT index, REBARBANDINFOW* band) { return BOOL(SendMessage(RB_SETBANDINFOW, WPARAM(index), LPARAM(band))); }
  BOOL GetRect(UINT index, RECT* rect) const { return BOOL(SendMessage(RB_GETRECT, WPARAM(index), LPARAM(rect))); }
  void GetBandBorders(UINT index, RECT* rect) const { SendMessage(RB_GETBANDBORDERS, WPARAM(index), LPARAM(rect)); }
  UINT GetRowCount() const { return UINT(SendMessage(RB_GETROWCOUNT)); }
  UINT GetRowHeight(UINT index) const { return UINT(SendMessage(RB_GETROWHEIGHT, WPARAM(index))); }
  UINT GetBarHeight() const { return UINT(SendMessage(RB_GETBARHEIGHT)); }
  int IDToIndex(UINT id) const { return int(SendMessage(RB_IDTOINDEX, WPARAM(id))); }
  BOOL ShowBand(UINT index, BOOL show = TRUE) { return BOOL(SendMessage(RB_SHOWBAND, WPARAM(index), LPARAM(show))); }
  void MinimizeBand(UINT index) { SendMessage(RB_MINIMIZEBAND, WPARAM(index)); }
  void MaximizeBand(UINT index, BOOL ideal = FALSE) { SendMessage(RB_MAXIMIZEBAND, WPARAM(index), LPARAM(ideal)); }
  BOOL MoveBand(UINT from, UINT to) { return BOOL(SendMessage(RB_MOVEBAND, WPARAM(from), LPARAM(to))); }
  BOOL SizeToRect(CRect& rect) { return BOOL(SendMessage(RB_SIZETORECT, 0, LPARAM(static_cast<RECT*>(&rect)))); }
  int HitTest(RBHITTESTINFO* info) { return int(SendMessage(RB_HITTEST, 0, LPARAM(info))); }
  BOOL SetBarInfo(REBARINFO* info) { return BOOL(SendMessage(RB_SETBARINFO, 0, LPARAM(info))); }
  BOOL GetBarInfo(REBARINFO* info) const { return BOOL(SendMessage(RB_GETBARINFO, 0, LPARAM(info))); }
  COLORREF SetBkColor(COLORREF color) { return COLORREF(SendMessage(RB_SETBKCOLOR, 0, LPARAM(color))); }
  COLORREF GetBkColor() const { return COLORREF(SendMessage(RB_GETBKCOLOR)); }
  COLORREF SetTextColor(COLORREF color) { return COLORREF(SendMessage(RB_SETTEXTCOLOR, 0, LPARAM(color))); }
  COLORREF GetTextColor() const { return COLORREF(SendMessage(RB_GETTEXTCOLOR)); }
};
