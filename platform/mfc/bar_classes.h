// The framework's objects of the bars: CStatusBarCtrl, CToolBarCtrl,
// CToolTipCtrl and CReBarCtrl, each a CWnd that wraps its control's
// messages; and the frame's control bars over the same controls,
// CControlBar with CToolBar, CStatusBar and CReBar. Texts come back as
// std::wstring; image lists are passed and returned by handle.
//
// A control bar keeps bar styles (CBRS_*) apart from its window's styles:
// the side it is aligned to, its borders, its gripper. One that is aligned
// to a side takes its room there when its frame lays out its bars
// (WM_SIZEPARENT), and brings itself up to its commands at the frame's idle
// time (WM_IDLEUPDATECMDUI).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/mfc/geometry_types.h"
#include "platform/mfc/image_list.h"
#include "platform/mfc/wnd.h"
#include "platform/win32/bars.h"

// Docking sides and bar styles.
inline constexpr DWORD CBRS_BORDER_LEFT = 0x0100;
inline constexpr DWORD CBRS_BORDER_TOP = 0x0200;
inline constexpr DWORD CBRS_BORDER_RIGHT = 0x0400;
inline constexpr DWORD CBRS_BORDER_BOTTOM = 0x0800;
inline constexpr DWORD CBRS_BORDER_ANY = 0x0F00;
inline constexpr DWORD CBRS_ALIGN_LEFT = 0x1000;
inline constexpr DWORD CBRS_ALIGN_TOP = 0x2000;
inline constexpr DWORD CBRS_ALIGN_RIGHT = 0x4000;
inline constexpr DWORD CBRS_ALIGN_BOTTOM = 0x8000;
inline constexpr DWORD CBRS_ALIGN_ANY = 0xF000;
inline constexpr DWORD CBRS_ORIENT_HORZ = CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM;
inline constexpr DWORD CBRS_LEFT = CBRS_ALIGN_LEFT | CBRS_BORDER_RIGHT;
inline constexpr DWORD CBRS_TOP = CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM;
inline constexpr DWORD CBRS_RIGHT = CBRS_ALIGN_RIGHT | CBRS_BORDER_LEFT;
inline constexpr DWORD CBRS_BOTTOM = CBRS_ALIGN_BOTTOM | CBRS_BORDER_TOP;
inline constexpr DWORD CBRS_NOALIGN = 0x00000000;
inline constexpr DWORD CBRS_TOOLTIPS = 0x0010;
inline constexpr DWORD CBRS_FLYBY = 0x0020;
inline constexpr DWORD CBRS_FLOAT_MULTI = 0x0040;
inline constexpr DWORD CBRS_SIZE_DYNAMIC = 0x0080;
inline constexpr DWORD CBRS_HIDE_INPLACE = 0x0008;
inline constexpr DWORD CBRS_SIZE_FIXED = 0x0004;
inline constexpr DWORD CBRS_FLOATING = 0x0001;
inline constexpr DWORD CBRS_GRIPPER = 0x00400000;
// Every bar style: what a control bar's creation keeps out of the window.
inline constexpr DWORD CBRS_ALL = 0x0040FFFF;

inline constexpr UINT AFX_IDW_REBAR = 0xE81C;

class CCmdTarget;
struct AFX_SIZEPARENTPARAMS;

// The work of the calls below that is done on the control's window.
int ToolbarAddBitmap(HWND bar, int count, HBITMAP bitmap);
std::wstring ToolbarButtonText(HWND bar, UINT id);
// Brings every button of the toolbar up to its command as target handles
// it; disables(id) tells whether a button nobody handles is disabled.
void UpdateToolbarButtons(CWnd* bar, CCmdTarget* target, const std::function<bool(UINT)>& disables);
std::wstring StatusBarText(HWND bar, int part, int* type);
int StatusBarTextLength(HWND bar, int part, int* type);
BOOL StatusBarBorders(HWND bar, int& horizontal, int& vertical, int& spacing);

// A bar of a frame (see above).
class CControlBar : public CWnd {
  DECLARE_DYNAMIC(CControlBar)
 public:
  // A floating bar's small frame goes with it.
  ~CControlBar() override;
  DWORD GetBarStyle() const { return m_dwStyle; }
  virtual void SetBarStyle(DWORD style) { m_dwStyle = style & CBRS_ALL; }
  // The sides a frame may dock the bar on (CBRS_ALIGN_* bits, 0 for none).
  void EnableDocking(DWORD sides) { m_dwDockStyle = sides & CBRS_ALIGN_ANY; }
  DWORD GetEnabledAlignment() const { return m_dwDockStyle; }
  BOOL IsFloating() const { return (m_dwStyle & CBRS_FLOATING) != 0; }
  BOOL IsHorizontal() const { return (m_dwStyle & (CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT)) == 0; }
  BOOL IsVisible() const { return m_hWnd != nullptr && (CWnd::GetStyle() & WS_VISIBLE) != 0; }
  // The frame whose layout holds the bar: the owner when it is a frame,
  // else the parent frame.
  CFrameWnd* GetDockingFrame() const;
  // The room the bar takes in its frame's layout; the window's size here.
  virtual CSize CalcFixedLayout(BOOL stretch, BOOL horizontal);
  // Brings the bar up to its commands; target is the frame asking.
  virtual void OnUpdateCmdUI(CCmdTarget* /*target*/, BOOL /*disableIfNoHandler*/) {}
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // The place a frame docked the bar at: its row at its side (-1 for a bar
  // the frame did not dock, which takes a row of its own, stretched) and
  // its offset along the row.
  int GetDockRow() const { return m_dockRow; }
  int GetDockOffset() const { return m_dockOffset; }
  void SetDockPlace(int row, int offset) { m_dockRow = row, m_dockOffset = offset; }
  // Docked in a row of its frame's side, with no shown bar after it there.
  bool IsLastInDockRow() const;
  // The small frame a floating bar sits in, null when docked.
  CFrameWnd* GetFloatingFrame() const { return m_floatingFrame; }
  void SetFloatingFrame(CFrameWnd* frame) { m_floatingFrame = frame; }
  // The gripper's strip along the bar's left edge, in client coordinates;
  // empty without CBRS_GRIPPER.
  CRect GetGripperRect() const;
  // The gripper's drag starts (on) or ends.
  virtual void SetDragMode(BOOL on) { m_dragging = on != FALSE; }
  bool IsDragging() const { return m_dragging; }

 protected:
  // The window's styles and the bar's, split from one creation style.
  static DWORD WindowPart(DWORD style) { return style & ~CBRS_ALL; }
  // Takes the bar's room at its side of layout's rectangle.
  void TakeRoom(AFX_SIZEPARENTPARAMS& layout);

  DWORD m_dwStyle = 0;
  DWORD m_dwDockStyle = 0;
  int m_dockRow = -1;
  int m_dockOffset = 0;
  UINT m_layoutPass = 0;
  CFrameWnd* m_floatingFrame = nullptr;
  bool m_dragging = false;
};

inline constexpr int kBarGripperWidth = 8;

// The status bar control's calls, for every window class that is such a
// control (the plain control and the frame's bar).
template <class Base>
class CStatusBarCalls : public Base {
 public:
  using Base::SendMessage;
  BOOL SetParts(int count, int* rights) { return BOOL(SendMessage(SB_SETPARTS, WPARAM(count), LPARAM(rights))); }
  int GetParts(int count, int* rights) const { return int(SendMessage(SB_GETPARTS, WPARAM(count), LPARAM(rights))); }
  BOOL SetText(LPCWSTR text, int part, int type) {
    return BOOL(SendMessage(SB_SETTEXTW, WPARAM(part | type), LPARAM(text)));
  }
  std::wstring GetText(int part, int* type = nullptr) const { return StatusBarText(this->m_hWnd, part, type); }
  int GetTextLength(int part, int* type = nullptr) const { return StatusBarTextLength(this->m_hWnd, part, type); }
  void SetTipText(int part, LPCWSTR text) { SendMessage(SB_SETTIPTEXTW, WPARAM(part), LPARAM(text)); }
  BOOL GetRect(int part, RECT* rect) const { return BOOL(SendMessage(SB_GETRECT, WPARAM(part), LPARAM(rect))); }
  BOOL GetBorders(int& horizontal, int& vertical, int& spacing) const {
    return StatusBarBorders(this->m_hWnd, horizontal, vertical, spacing);
  }
  void SetMinHeight(int height) { SendMessage(SB_SETMINHEIGHT, WPARAM(height)); }
  BOOL SetSimple(BOOL simple = TRUE) { return BOOL(SendMessage(SB_SIMPLE, WPARAM(simple))); }
  BOOL IsSimple() const { return BOOL(SendMessage(SB_ISSIMPLE)); }
  BOOL SetIcon(int part, HICON icon) { return BOOL(SendMessage(SB_SETICON, WPARAM(part), LPARAM(icon))); }
  HICON GetIcon(int part) const { return HICON(SendMessage(SB_GETICON, WPARAM(part))); }
  COLORREF SetBkColor(COLORREF color) { return COLORREF(SendMessage(SB_SETBKCOLOR, 0, LPARAM(color))); }
};

class CStatusBarCtrl : public CStatusBarCalls<CWnd> {
  DECLARE_DYNAMIC(CStatusBarCtrl)
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create(STATUSCLASSNAMEW, nullptr, style, rect, parent, id);
  }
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

// The toolbar control's calls, for every window class that is such a
// control (the plain control and the frame's bar).
template <class Base>
class CToolBarCalls : public Base {
 public:
  using Base::SendMessage;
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
  int AddBitmap(int count, HBITMAP bitmap) { return ToolbarAddBitmap(this->m_hWnd, count, bitmap); }
  int AddStrings(LPCWSTR strings) { return int(SendMessage(TB_ADDSTRINGW, 0, LPARAM(strings))); }
  std::wstring GetButtonText(UINT id) const { return ToolbarButtonText(this->m_hWnd, id); }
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
  virtual void OnUpdateCmdUI(CCmdTarget* target, BOOL disableIfNoHandler) {
    UpdateToolbarButtons(this, target, [this, disableIfNoHandler](UINT id) {
      return disableIfNoHandler != FALSE && DisablesWithoutHandler(id);
    });
  }

  // The help of a point is the command of the button there.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_HELPHITTEST) {
      POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      const int index = HitTest(&p);
      TBBUTTON button{};
      if (index >= 0 && GetButton(index, &button) && !(button.fsStyle & BTNS_SEP) && button.idCommand != 0)
        return LRESULT(HID_BASE_COMMAND + UINT(button.idCommand));
      return 0;
    }
    return Base::WindowProc(message, wParam, lParam);
  }

 protected:
  // Whether the button of that id is disabled when nobody handles its
  // command (with disableIfNoHandler): every button here.
  virtual bool DisablesWithoutHandler(UINT) const { return true; }
  static HIMAGELIST Handle(CImageList* list) { return list != nullptr ? list->m_hImageList : nullptr; }
};

class CToolBarCtrl : public CToolBarCalls<CWnd> {
  DECLARE_DYNAMIC(CToolBarCtrl)
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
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

// The rebar control's calls, for every window class that is such a
// control (the plain control and the frame's bar).
template <class Base>
class CReBarCalls : public Base {
 public:
  using Base::SendMessage;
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

class CReBarCtrl : public CReBarCalls<CWnd> {
  DECLARE_DYNAMIC(CReBarCtrl)
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) { return CWnd::Create(REBARCLASSNAMEW, nullptr, style, rect, parent, id); }
};

// The frame's toolbar: a toolbar control that is a control bar.
class CToolBar : public CToolBarCalls<CControlBar> {
  DECLARE_DYNAMIC(CToolBar)
 public:
  // The bar styles of style are the bar's, the rest the window's; the
  // control lays nothing out by itself.
  BOOL Create(CWnd* parent, DWORD style = WS_CHILD | WS_VISIBLE | CBRS_TOP, UINT id = AFX_IDW_TOOLBAR) {
    return CreateEx(parent, 0, style, CRect(0, 0, 0, 0), id);
  }
  BOOL CreateEx(CWnd* parent, DWORD controlStyle = TBSTYLE_FLAT, DWORD style = WS_CHILD | WS_VISIBLE | CBRS_TOP,
                CRect borders = CRect(0, 0, 0, 0), UINT id = AFX_IDW_TOOLBAR);
  CToolBarCalls<CControlBar>& GetToolBarCtrl() { return *this; }
  // A strip of pictures of the image width (SetSizes, 16 by default), from a bitmap
  // resource of the module's resources.
  BOOL LoadBitmap(UINT bitmapId);
  // The buttons of ids in order (0 a separator), the pictures of the
  // loaded strip taken one by one; FALSE when one cannot be added.
  BOOL SetButtons(const UINT* ids, int count);
  UINT GetItemID(int index) const;
  // By index, beside the control's forms by id.
  using CToolBarCalls<CControlBar>::GetButtonInfo;
  using CToolBarCalls<CControlBar>::SetButtonInfo;
  void GetButtonInfo(int index, UINT& id, UINT& style, int& image) const;
  void SetButtonInfo(int index, UINT id, UINT style, int image);
  void SetSizes(SIZE button, SIZE image);
  // Horizontal: the buttons' width (the whole row when stretched) and
  // their height; vertical the other way round; with the borders.
  CSize CalcFixedLayout(BOOL stretch, BOOL horizontal) override;

 protected:
  CRect m_borders;
  CSize m_imageSize{16, 15};
};

// The frame's status bar: panes named by their indicator ids, the first
// stretching, the others as wide as their texts.
class CStatusBar : public CStatusBarCalls<CControlBar> {
  DECLARE_DYNAMIC(CStatusBar)
 public:
  BOOL Create(CWnd* parent, DWORD style = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, UINT id = AFX_IDW_STATUS_BAR);
  // The panes of ids, each showing its string resource (none for 0 or a
  // separator id); FALSE when the bar has no window.
  BOOL SetIndicators(const UINT* ids, int count);
  int GetCount() const { return int(m_panes.size()); }
  int CommandToIndex(UINT id) const;
  UINT GetItemID(int index) const;
  BOOL SetPaneText(int index, LPCWSTR text, BOOL update = TRUE);
  std::wstring GetPaneText(int index) const { return GetText(index); }
  void GetPaneInfo(int index, UINT& id, UINT& style, int& width) const;
  void SetPaneInfo(int index, UINT id, UINT style, int width);
  // The width of every pane but the stretching first one, and the height
  // of a line of text with the borders.
  CSize CalcFixedLayout(BOOL stretch, BOOL horizontal) override;
  // The indicators follow their commands' texts and states.
  void OnUpdateCmdUI(CCmdTarget* target, BOOL disableIfNoHandler) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 protected:
  struct Pane {
    UINT id = 0;
    UINT style = 0;
    int width = 0;
  };
  void UpdateParts();
  int TextWidth(const std::wstring& text) const;
  std::vector<Pane> m_panes;
};

// The pane styles of CStatusBar.
inline constexpr UINT SBPS_NORMAL = 0x0000;
inline constexpr UINT SBPS_NOBORDERS = 0x0100;
inline constexpr UINT SBPS_POPOUT = 0x0200;
inline constexpr UINT SBPS_DISABLED = 0x04000000;  // drawn without its text
inline constexpr UINT SBPS_STRETCH = 0x08000000;

// The frame's rebar: bands that hold other bars.
class CReBar : public CReBarCalls<CControlBar> {
  DECLARE_DYNAMIC(CReBar)
 public:
  BOOL Create(CWnd* parent, DWORD controlStyle = RBS_BANDBORDERS,
              DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | CBRS_TOP,
              UINT id = AFX_IDW_REBAR);
  CReBarCalls<CControlBar>& GetReBarCtrl() { return *this; }
  // A band at the end holding bar (its parent becomes the rebar), sized to
  // the bar's fixed layout or its window.
  BOOL AddBar(CWnd* bar, LPCWSTR text = nullptr, HBITMAP background = nullptr, DWORD bandStyle = RBBS_GRIPPERALWAYS);
  // The bar's height (width when vertical) across the frame's side.
  CSize CalcFixedLayout(BOOL stretch, BOOL horizontal) override;
};
