// The about window and the start-up splash screen.
//
// CAboutWnd: a borderless top-most window showing a picture (one colour
// keyed out) or, without one, the application's title and an about text on
// a coloured panel; Show runs a local loop until a click, the loss of the
// mouse capture or its timer hides it.
//
// CSplashWnd: the single start-up splash of every program, shown with a
// picture once splashes are enabled, closed by a click, a key, the loss of
// the capture, its optional 750 ms timer or HideSplashScreen.
#pragma once

#include "platform/mfc/dc.h"
#include "platform/mfc/wnd.h"
#include "qorltools/runtime/xstring.h"

class CAboutWnd : public CWnd {
 public:
  // The text is the application title (string 57344), followed by two line
  // breaks and string textId unless textId is -1; bitmapId (unless -1) is
  // the picture.
  CAboutWnd(int textId, int bitmapId);
  ~CAboutWnd() override;

  // Shows the window and returns once it is hidden; elapse (non-zero) hides
  // it after that many milliseconds.
  void Show(int flag, int elapse);
  // Deletes the object and its window; the object must have been made with new.
  void Hide();
  // Replaces the picture (-1: none) and destroys the window, so that a
  // running Show returns and the next one shows the new size.
  void ChangeBitmap(int bitmapId);
  void SetTransparentColor(COLORREF color) { m_keyColor = color; }

  const CXTString<wchar_t>& GetText() const { return m_text; }
  bool HasBitmap() const { return m_bitmap.GetSafeHandle() != nullptr; }

 protected:
  void OnPaint();
  void OnNcPaint() {}
  void OnTimer(UINT_PTR id);
  void OnLButtonDown(UINT, CPoint);
  void OnRButtonDown(UINT, CPoint);
  void OnCaptureChanged(CWnd* wnd);
  DECLARE_MESSAGE_MAP()

 private:
  void LoadPicture(int bitmapId);
  void HideWindow();

  CBitmap m_bitmap;
  CXTString<wchar_t> m_text;
  int m_showFlag = 0;
  int m_elapse = 0;
  COLORREF m_keyColor = RGB(189, 189, 189);
};

class CSplashWnd : public CWnd {
 public:
  ~CSplashWnd() override;

  static void EnableSplashScreen(int enable);
  // Nothing unless splashes are enabled and none is shown.
  static void ShowSplashScreen(UINT bitmapId, int timer, CWnd* parent);
  static void HideSplashScreen();

  static int c_bShowSplashWnd;
  static CSplashWnd* c_pSplashWnd;

 protected:
  CSplashWnd() = default;
  BOOL Create(CWnd* parent);
  void DestroySplashScreen();
  void PostNcDestroy() override;

  int OnCreate(CREATESTRUCTW* create);
  void OnPaint();
  void OnTimer(UINT_PTR id);
  void OnLButtonDown(UINT, CPoint) { DestroySplashScreen(); }
  void OnRButtonDown(UINT, CPoint) { DestroySplashScreen(); }
  void OnKeyDown(UINT, UINT, UINT) { DestroySplashScreen(); }
  void OnCaptureChanged(CWnd*) { DestroySplashScreen(); }
  // Displays here show true colour: no palette is ever in use, so these
  // answer that nothing was realised.
  BOOL OnQueryNewPalette() { return FALSE; }
  void OnPaletteChanged(CWnd*) {}
  DECLARE_MESSAGE_MAP()

 private:
  CBitmap m_bitmap;
  int m_timer = 0;
  UINT m_bitmapId = 0;
};
