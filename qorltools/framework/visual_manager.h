// The look of the frames and their bar containers.
//
// CMFCVisualManager: the process's drawing of bar backgrounds, splitter
// bars and slider channels; one instance, made from the class installed
// with SetDefaultManager. This system has no visual-style themes, so the
// theme handles stay null and every drawing takes its unthemed form.
// CCustomVisualManager: the manager every frame installs once per process.
// CCustomVReBar: a vertical rebar of panels as bands that open and close
// when their captions are clicked; CCustomHReBar: a rebar whose bands follow
// their children's heights.
#pragma once

#include "platform/mfc/bar_classes.h"
#include "platform/mfc/dc.h"
#include "qorltools/framework/custom_tooltip.h"
#include "qorltools/framework/dock_panes.h"
#include "qorltools/runtime/xstring.h"

class CSplitterWnd;
using HTHEME = void*;

class CMFCVisualManager : public CObject {
  DECLARE_DYNCREATE(CMFCVisualManager)
 public:
  CMFCVisualManager() = default;
  ~CMFCVisualManager() override = default;

  // The manager of the process, made on first use.
  static CMFCVisualManager* GetInstance();
  // Replaces the manager with a new one of the class.
  static void SetDefaultManager(const CRuntimeClass* cls);

  virtual void FillReBarPane(CDC* dc, CWnd* pane, CRect rect);
  virtual void OnFillSplitterBackground(CDC* dc, CSplitterWnd* splitter, CRect rect);
  virtual void OnDrawRibbonSliderChannel(CDC* dc, CWnd* slider, CRect rect);
  virtual COLORREF GetThemeColor(int colourId) const { return GetSysColor(colourId); }

  HTHEME GetRebarTheme() const { return m_hThemeRebar; }
  HTHEME GetTrackBarTheme() const { return m_hThemeTrackBar; }
  // Two appearance settings of the base look.
  BOOL m_bMenuFlatLook = FALSE;
  BOOL m_bShadowHighlightedImage = TRUE;

 protected:
  HTHEME m_hThemeRebar = nullptr;
  HTHEME m_hThemeTrackBar = nullptr;
};

class CCustomVisualManager : public CMFCVisualManager {
  DECLARE_DYNCREATE(CCustomVisualManager)
 public:
  CCustomVisualManager();
  // Installs this class as the manager once per process.
  static void InstallOnce();

  // Docked bars share one background, from the frame's edges.
  void FillReBarPane(CDC* dc, CWnd* pane, CRect rect) override;
  // The bar in the button face with a dotted grip: in a bar wider than
  // tall from (left + 3, top + 3) to (right - 3, top + 5), otherwise from
  // (left + 4, top + 3) to (left + 6, bottom - 3); the 8x4 pattern's rows
  // 0xFF, 0xFF, 0x33, 0x33 start at the grip's corner, set bits in the
  // button face, clear ones in the grey-text colour.
  void OnFillSplitterBackground(CDC* dc, CSplitterWnd* splitter, CRect rect) override;
  void OnDrawRibbonSliderChannel(CDC* dc, CWnd* slider, CRect rect) override;
  COLORREF GetThemeColor(int colourId) const override;
  // The grip rectangle of a splitter bar.
  static CRect GripRect(const CRect& bar);
};

// A rebar as a bar of the frame: its fixed layout.
class CMFCReBar : public CReBarCtrl {
  DECLARE_DYNAMIC(CMFCReBar)
 public:
  virtual CSize CalcFixedLayout(BOOL stretch, BOOL horizontal);
};

// Options of added bands.
inline constexpr int VREBAR_MEASURE_CHILD = 1;
inline constexpr int VREBAR_MIN_LENGTH = 2;
inline constexpr int VREBAR_INITIAL_LENGTH = 4;
inline constexpr int VREBAR_FIXED_SIZE = 8;
inline constexpr int VREBAR_NO_GRIPPER = 16;
// Answers of GetBandToJumpId.
inline constexpr int VREBAR_JUMP_NEXT = -1;  // open the next band (or close the last)
inline constexpr int VREBAR_JUMP_THIS = -2;  // open this band
// Group cursors of the captions.
inline constexpr unsigned IDC_VREBAR_OPEN_THIS = 5043;
inline constexpr unsigned IDC_VREBAR_OPEN_NEXT = 5044;

class CCustomVReBar : public CMFCReBar {
  DECLARE_DYNAMIC(CCustomVReBar)
 public:
  CCustomVReBar() = default;
  int Create(CWnd* parent, int width, int id);
  int AddNewBar(CWnd* child, CXTString<wchar_t>& name, int options);
  void AddFixedSizeBar(CWnd* child, CXTString<wchar_t>& name, int options);
  int RemoveBar(CWnd* child);
  int FindBar(const CWnd* child) const;
  void ChangeName(int band, CXTString<wchar_t>& name);
  int GetBarCount() const { return m_barCount; }
  int Width() const;
  void GetBarCreationInfo(CRect& rect, int& id) const;
  int GetBandToJumpId(int band) const;
  int SetJumpingCursor();
  int TryJump(CPoint& point, int flags);
  int TryJump(int band, float ratio);
  void UpdateSize(int, int) {}
  CSize CalcFixedLayout(BOOL stretch, BOOL horizontal) override;
  bool IsDragging() const { return m_dragging != 0; }
  // A band is collapsed when its length less its header is under 20.
  bool IsBandCollapsed(int band) const;

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void AddBand(CWnd* child, CXTString<wchar_t>& name, int options, UINT index);
  // The band under a client point when the point is on its caption or
  // client area, else -1.
  int BandAt(CPoint point, bool captionOnly) const;
  void Jump(int band, bool rightButton);

  CCustomToolTip m_tooltip;
  unsigned char m_dragging = 0;
  int m_barCount = 0;
  int m_width = 250;
};

class CCustomHReBar : public CMFCReBar {
  DECLARE_DYNAMIC(CCustomHReBar)
 public:
  // Bands take their children's current heights; whether any changed.
  int UpdateBandsSize();
  int RemoveBar(CWnd* child);
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};
