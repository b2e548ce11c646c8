// Frames, views and documents: CFrameWnd (layout of its bars and view,
// command routing through the active view, menu updates, accelerators,
// modal state and help mode), CMiniFrameWnd (a small tool frame), CView and
// CScrollView (a view with scroll sizes and a scrolled device context), and
// CDocument (its views, title, path and modified flag).
#pragma once

#include <string>
#include <vector>

#include "platform/mfc/wnd.h"
#include "platform/win32/resources.h"
#include "platform/win32/scroll_bars.h"

class CDocument;
class CView;

// What the frame's creation passes down to OnCreateClient.
struct CCreateContext {
  const CRuntimeClass* m_pNewViewClass = nullptr;
  CDocument* m_pCurrentDoc = nullptr;
  CView* m_pLastView = nullptr;
  class CFrameWnd* m_pCurrentFrame = nullptr;
};

// The record of WM_SIZEPARENT: each bar takes its room from rect.
struct AFX_SIZEPARENTPARAMS {
  void* hDWP;
  RECT rect;
  SIZE sizeTotal;
  BOOL bStretch;
  UINT pass = 0;  // one number per layout, for bars that lay out their row together
};

class CControlBar;

// Where a frame keeps its bars' places: integers by section and entry.
class CBarStateStore {
 public:
  virtual ~CBarStateStore() = default;
  virtual int Get(const wchar_t* section, const wchar_t* entry, int defaultValue) = 0;
  virtual void Set(const wchar_t* section, const wchar_t* entry, int value) = 0;
};

inline constexpr DWORD FWS_ADDTOTITLE = 0x00008000;
inline constexpr DWORD FWS_PREFIXTITLE = 0x00004000;

class CFrameWnd : public CWnd {
  DECLARE_DYNCREATE(CFrameWnd)
 public:
  CFrameWnd() = default;
  ~CFrameWnd() override;

  static const RECT rectDefault;
  BOOL Create(LPCWSTR className, LPCWSTR title, DWORD style = WS_OVERLAPPEDWINDOW, const RECT& rect = rectDefault,
              CWnd* parent = nullptr, LPCWSTR menuName = nullptr, DWORD exStyle = 0, CCreateContext* context = nullptr);
  // Creates the frame with the menu, accelerators and title (string) of
  // the resource id.
  virtual BOOL LoadFrame(UINT idResource, DWORD style = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, CWnd* parent = nullptr,
                         CCreateContext* context = nullptr);
  BOOL IsFrameWnd() const override { return TRUE; }

  // Layout: the bars (ids of the control-bar range) take their room, the
  // pane (AFX_IDW_PANE_FIRST) gets the rest.
  virtual void RecalcLayout(BOOL notify = TRUE);
  void RepositionBars(UINT first, UINT last, UINT leftOver, RECT* clientRect = nullptr);
  virtual void ActivateFrame(int cmdShow = -1);

  // Docking of control bars. The frame docks bars on the sides it enables
  // (CBRS_ALIGN_* bits), each side holding rows of bars from its edge
  // inwards (row 0 first), each bar at its offset along its row; a bar
  // dragged by its gripper docks at the side nearest to where it is let go,
  // or floats in a small frame of its own when let go outside the frame.
  void EnableDocking(DWORD sides) { m_dockSides = sides & 0xF000; }
  DWORD GetDockingSides() const { return m_dockSides; }
  // Side 0 takes the first the bar and the frame allow (top, bottom, left,
  // right); row -1 a new row after the side's others.
  void DockControlBar(CControlBar* bar, DWORD side = 0, int row = -1, int offset = 0);
  void FloatControlBar(CControlBar* bar, CPoint screen);
  // What a bar let go at a screen point does: float outside the frame, dock
  // at the nearest side inside it.
  void DropControlBar(CControlBar* bar, CPoint screen);
  // The bars the frame docks or floats.
  std::vector<CControlBar*> GetDockedBars() const;
  // The places of the docked and floating bars, by control id: side, row,
  // offset, floating position and visibility. Stored values that make no
  // sense (an unknown side, a place off the screen) are not taken.
  void SaveBarState(const wchar_t* section, CBarStateStore& store) const;
  BOOL LoadBarState(const wchar_t* section, CBarStateStore& store);
  void InitialUpdateFrame(CDocument* doc, BOOL makeVisible);

  CView* GetActiveView() const { return m_pViewActive; }
  void SetActiveView(CView* view, BOOL notify = TRUE);
  virtual CDocument* GetActiveDocument();
  virtual CFrameWnd* GetActiveFrame() { return this; }

  // Disables the windows the frame owns (and itself) while a modal window
  // runs; nested calls count.
  virtual void BeginModalState();
  virtual void EndModalState();
  BOOL InModalState() const { return m_cModalStack > 0; }

  // Help mode: the next click asks the clicked window for help.
  virtual void OnContextHelp();
  // ID_HELP: the application's help for the window (topic 0).
  virtual void OnHelp();
  void ExitHelpMode();
  // The help context of a screen point on target: the first answer to
  // WM_HELPHITTEST of target and its parents up to the frame, 0 for none.
  DWORD HelpContextAt(HWND target, POINT screen) const;
  BOOL IsInHelpMode() const { return m_bHelpMode; }

  virtual void SetMessageText(LPCWSTR text);
  // The prompt shown in the status bar for a command id: the part of its
  // string resource before the first line break; false when it has none.
  virtual bool GetMessageString(UINT id, std::wstring& text) const;
  void SetMessageText(UINT id);
  void SetTitle(LPCWSTR title) { m_strTitle = title != nullptr ? title : L""; }
  const std::wstring& GetTitle() const { return m_strTitle; }
  virtual void OnUpdateFrameTitle(BOOL addToTitle);
  // The title is made again from the frame's and the document's titles at
  // the next idle time; only then does idle time touch it.
  void DelayUpdateFrameTitle() { m_bIdleTitle = TRUE; }

  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
  BOOL PreTranslateMessage(MSG* msg) override;
  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void PostNcDestroy() override;

  BOOL m_bAutoMenuEnable = TRUE;
  HMENU m_hMenuDefault = nullptr;
  HACCEL m_hAccelTable = nullptr;
  UINT m_nIDHelp = 0;

 protected:
  virtual BOOL OnCreateClient(CREATESTRUCTW* cs, CCreateContext* context);
  CWnd* CreateView(CCreateContext* context, UINT id = AFX_IDW_PANE_FIRST);
  BOOL PreCreateWindow(CREATESTRUCTW& cs) override;
  void OnInitMenuPopup(HMENU menu, UINT index, BOOL sysMenu);
  int OnCreate(CREATESTRUCTW* cs);
  void OnSize(UINT type, int cx, int cy);
  void OnSetFocus(CWnd* old);
  void OnClose();
  void OnDestroy();
  LRESULT OnIdleUpdateCmdUI(WPARAM, LPARAM);
  LRESULT OnSetMessageString(WPARAM wParam, LPARAM lParam);

  CView* m_pViewActive = nullptr;
  std::wstring m_strTitle;
  int m_cModalStack = 0;
  std::vector<HWND> m_disabledByModalState;
  BOOL m_bHelpMode = FALSE;
  BOOL m_bInRecalcLayout = FALSE;
  BOOL m_bIdleTitle = FALSE;
  DWORD m_dockSides = 0;
  DECLARE_MESSAGE_MAP()
};

// A small frame with a thin caption (tool windows, pop-up menus).
class CMiniFrameWnd : public CFrameWnd {
  DECLARE_DYNCREATE(CMiniFrameWnd)
 public:
  CMiniFrameWnd() = default;
  BOOL Create(LPCWSTR className, LPCWSTR title, DWORD style, const RECT& rect, CWnd* parent = nullptr, UINT id = 0);
  // The same form as the window's own, which it replaces for mini frames.
  BOOL CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR title, DWORD style, const RECT& rect, CWnd* parent = nullptr,
                UINT id = 0, void* param = nullptr);
  using CWnd::CreateEx;
};

class CDocument : public CCmdTarget {
  DECLARE_DYNCREATE(CDocument)
 public:
  CDocument() = default;
  ~CDocument() override;

  void AddView(CView* view);
  void RemoveView(CView* view);
  const std::vector<CView*>& GetViews() const { return m_viewList; }
  // Calls OnUpdate of every view but sender.
  void UpdateAllViews(CView* sender, LPARAM hint = 0, CObject* hintObject = nullptr);

  virtual BOOL OnNewDocument();
  virtual BOOL OnOpenDocument(LPCWSTR path);
  virtual BOOL OnSaveDocument(LPCWSTR path);
  virtual void OnCloseDocument();
  virtual void DeleteContents() {}
  // Asks to save a modified document; FALSE when the user cancels.
  virtual BOOL SaveModified();
  virtual BOOL CanCloseFrame(CFrameWnd* frame);

  virtual void SetModifiedFlag(BOOL modified = TRUE) { m_bModified = modified; }
  BOOL IsModified() const { return m_bModified; }
  virtual void SetTitle(LPCWSTR title);
  const std::wstring& GetTitle() const { return m_strTitle; }
  virtual void SetPathName(LPCWSTR path, BOOL addToRecent = TRUE);
  const std::wstring& GetPathName() const { return m_strPathName; }
  BOOL m_bAutoDelete = TRUE;

 protected:
  std::wstring m_strTitle;
  std::wstring m_strPathName;
  BOOL m_bModified = FALSE;
  std::vector<CView*> m_viewList;
};

class CView : public CWnd {
  DECLARE_DYNAMIC(CView)
 public:
  CView() = default;
  ~CView() override;

  CDocument* GetDocument() const { return m_pDocument; }
  virtual void OnDraw(CDC* dc) = 0;
  virtual void OnPrepareDC(CDC*) {}
  virtual void OnInitialUpdate() { OnUpdate(nullptr, 0, nullptr); }
  virtual void OnUpdate(CView* sender, LPARAM hint, CObject* hintObject);
  virtual void OnActivateView(BOOL activate, CView* activated, CView* deactivated);
  virtual void OnActivateFrame(UINT, CFrameWnd*) {}

  BOOL PreCreateWindow(CREATESTRUCTW& cs) override;
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  void PostNcDestroy() override { delete this; }

  CDocument* m_pDocument = nullptr;

 protected:
  void OnPaint();
  int OnCreate(CREATESTRUCTW* cs);
  void OnDestroy();
  friend class CDocument;
  DECLARE_MESSAGE_MAP()
};

inline constexpr int MM_TEXT = 1;

class CScrollView : public CView {
  DECLARE_DYNAMIC(CScrollView)
 public:
  CScrollView() = default;

  void SetScrollSizes(int mapMode, SIZE total, SIZE page = {0, 0}, SIZE line = {0, 0});
  CSize GetTotalSize() const { return m_totalLog; }
  CPoint GetScrollPosition() const;
  void ScrollToPosition(POINT p);
  void GetDeviceScrollSizes(int& mapMode, SIZE& total, SIZE& page, SIZE& line) const;
  // Scrolls by a number of pixels; FALSE when nothing moved.
  virtual BOOL OnScrollBy(CSize size, BOOL doScroll = TRUE);
  virtual BOOL OnScroll(UINT code, UINT pos, BOOL doScroll = TRUE);
  void OnPrepareDC(CDC* dc) override;
  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 protected:
  void UpdateBars();
  int m_nMapMode = MM_TEXT;
  CSize m_totalLog, m_pageDev, m_lineDev;
  BOOL m_bInsideUpdate = FALSE;
};
