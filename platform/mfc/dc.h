// Device contexts and drawing objects of the application framework: thin
// owners of the window layer's handles.
#pragma once

#include <string>

#include "platform/mfc/geometry_types.h"
#include "platform/mfc/object.h"
#include "platform/win32/gdi.h"

class CWnd;

// Owns one GDI handle: the destructor deletes whatever m_hObject holds, and copying is disabled
// because two owners would delete the same handle twice. Code that needs the handle to outlive the
// object takes it out with Detach.
class CGdiObject : public CObject {
 public:
  CGdiObject() = default;
  CGdiObject(const CGdiObject&) = delete;
  CGdiObject& operator=(const CGdiObject&) = delete;
  ~CGdiObject() override { DeleteObject(); }
  // Takes ownership of object after deleting the handle held before, so the argument must not be
  // the handle already held here. A null argument just empties the object and returns FALSE, which
  // is how a failed creation shows in the create methods of the derived classes.
  BOOL Attach(HGDIOBJ object) {
    DeleteObject();
    m_hObject = object;
    return object != nullptr;
  }
  HGDIOBJ Detach() {
    HGDIOBJ h = m_hObject;
    m_hObject = nullptr;
    return h;
  }
  BOOL DeleteObject() {
    if (m_hObject == nullptr) return FALSE;
    // Without the :: the name would mean this method. The handle is forgotten even when GDI
    // reports failure, so a second call returns FALSE and does nothing.
    const BOOL done = ::DeleteObject(m_hObject);
    m_hObject = nullptr;
    return done;
  }
  HGDIOBJ GetSafeHandle() const { return m_hObject; }
  int GetObject(int size, void* buffer) const { return ::GetObjectW(m_hObject, size, buffer); }
  HGDIOBJ m_hObject = nullptr;
};

class CPen : public CGdiObject {
 public:
  CPen() = default;
  CPen(int style, int width, COLORREF color) { CreatePen(style, width, color); }
  // The new pen is made before Attach deletes the old one, and a failed creation still drops the
  // old pen, leaving the object empty. The brush and font create methods below work the same way.
  BOOL CreatePen(int style, int width, COLORREF color) { return Attach(::CreatePen(style, width, color)); }
  operator HPEN() const { return HPEN(m_hObject); }
};

class CBrush : public CGdiObject {
 public:
  CBrush() = default;
  explicit CBrush(COLORREF color) { CreateSolidBrush(color); }
  BOOL CreateSolidBrush(COLORREF color) { return Attach(::CreateSolidBrush(color)); }
  operator HBRUSH() const { return HBRUSH(m_hObject); }
};

class CFont : public CGdiObject {
 public:
  BOOL CreateFontIndirect(const LOGFONTW* font) { return Attach(::CreateFontIndirectW(font)); }
  int GetLogFont(LOGFONTW* font) const { return GetObject(sizeof(LOGFONTW), font); }
  operator HFONT() const { return HFONT(m_hObject); }
};

class CBitmap : public CGdiObject {
 public:
  BOOL CreateCompatibleBitmap(HDC dc, int width, int height) {
    return Attach(::CreateCompatibleBitmap(dc, width, height));
  }
  BOOL CreateBitmap(int width, int height, UINT planes, UINT bits, const void* data) {
    return Attach(::CreateBitmap(width, height, planes, bits, data));
  }
  BOOL LoadBitmap(UINT id);
  // The bitmap's size, depth and, for a 32-bit DIB section, its pixels;
  // the number of bytes filled, 0 without a bitmap.
  int GetBitmap(BITMAP* info) const { return ::GetObjectW(m_hObject, sizeof(BITMAP), info); }
  operator HBITMAP() const { return HBITMAP(m_hObject); }
};

// A device context; the owning forms (CPaintDC, CClientDC, CWindowDC)
// release theirs when they go.
class CDC : public CObject {
 public:
  CDC() = default;
  CDC(const CDC&) = delete;
  CDC& operator=(const CDC&) = delete;
  ~CDC() override {
    // m_owned tells a memory context made by this object, which DeleteDC must end, from a handle
    // that came from elsewhere and is left alone.
    if (m_owned && m_hDC != nullptr) ::DeleteDC(m_hDC);
  }
  // A wrapper of the calling thread that lives until the next idle time.
  static CDC* FromHandle(HDC dc);
  BOOL Attach(HDC dc) {
    m_hDC = dc;
    return dc != nullptr;
  }
  // Clearing m_owned together with the handle keeps the destructor away from a context that now
  // belongs to the caller.
  HDC Detach() {
    HDC h = m_hDC;
    m_hDC = nullptr;
    m_owned = false;
    return h;
  }
  // A null dc asks for a context compatible with the screen. m_owned follows success, so after a
  // failure the destructor has nothing to delete.
  BOOL CreateCompatibleDC(CDC* dc) {
    m_hDC = ::CreateCompatibleDC(dc != nullptr ? dc->m_hDC : nullptr);
    m_owned = m_hDC != nullptr;
    return m_owned;
  }
  // Deletes the context whatever m_owned says, then clears both fields so that the destructor does
  // not delete it again.
  BOOL DeleteDC() {
    if (m_hDC == nullptr) return FALSE;
    const BOOL done = ::DeleteDC(m_hDC);
    m_hDC = nullptr;
    m_owned = false;
    return done;
  }
  HDC GetSafeHdc() const { return m_hDC; }
  operator HDC() const { return m_hDC; }

  HGDIOBJ SelectObject(HGDIOBJ object) { return ::SelectObject(m_hDC, object); }
  CGdiObject* SelectObject(CGdiObject* object);
  HGDIOBJ SelectStockObject(int index) { return ::SelectObject(m_hDC, GetStockObject(index)); }
  int SaveDC() { return ::SaveDC(m_hDC); }
  BOOL RestoreDC(int saved) { return ::RestoreDC(m_hDC, saved); }
  COLORREF SetTextColor(COLORREF c) { return ::SetTextColor(m_hDC, c); }
  COLORREF SetBkColor(COLORREF c) { return ::SetBkColor(m_hDC, c); }
  int SetBkMode(int mode) { return ::SetBkMode(m_hDC, mode); }
  CPoint SetViewportOrg(int x, int y) {
    // Starts as zeros, so a call that fails without writing yields (0, 0) and not stray stack
    // values. The other methods here that return a point or a size do the same.
    POINT old{};
    ::SetViewportOrgEx(m_hDC, x, y, &old);
    return old;
  }
  CPoint SetWindowOrg(int x, int y) {
    POINT old{};
    ::SetWindowOrgEx(m_hDC, x, y, &old);
    return old;
  }
  CPoint GetViewportOrg() const {
    POINT p{};
    ::GetViewportOrgEx(m_hDC, &p);
    return p;
  }
  int IntersectClipRect(const RECT* r) { return ::IntersectClipRect(m_hDC, r->left, r->top, r->right, r->bottom); }
  int GetClipBox(RECT* r) const { return ::GetClipBox(m_hDC, r); }
  void FillRect(const RECT* r, HBRUSH brush) { ::FillRect(m_hDC, r, brush); }
  void FillSolidRect(const RECT* r, COLORREF color);
  void FillSolidRect(int x, int y, int cx, int cy, COLORREF color) {
    // Turns a size into edges: x 10 with cx 20 gives left 10 and right 30, the edge just past the
    // last column.
    const RECT r{x, y, x + cx, y + cy};
    FillSolidRect(&r, color);
  }
  void FrameRect(const RECT* r, HBRUSH brush) { ::FrameRect(m_hDC, r, brush); }
  void Draw3dRect(const RECT* r, COLORREF topLeft, COLORREF bottomRight);
  BOOL DrawEdge(RECT* r, UINT edge, UINT flags) { return ::DrawEdge(m_hDC, r, edge, flags); }
  void DrawFocusRect(const RECT* r) { ::DrawFocusRect(m_hDC, r); }
  BOOL Rectangle(int l, int t, int r, int b) { return ::Rectangle(m_hDC, l, t, r, b); }
  BOOL Rectangle(const RECT* r) { return ::Rectangle(m_hDC, r->left, r->top, r->right, r->bottom); }
  BOOL Ellipse(int l, int t, int r, int b) { return ::Ellipse(m_hDC, l, t, r, b); }
  CPoint MoveTo(int x, int y) {
    POINT old{};
    ::MoveToEx(m_hDC, x, y, &old);
    return old;
  }
  BOOL LineTo(int x, int y) { return ::LineTo(m_hDC, x, y); }
  BOOL Polyline(const POINT* p, int n) { return ::Polyline(m_hDC, p, n); }
  BOOL Polygon(const POINT* p, int n) { return ::Polygon(m_hDC, p, n); }
  COLORREF SetPixel(int x, int y, COLORREF c) { return ::SetPixel(m_hDC, x, y, c); }
  COLORREF GetPixel(int x, int y) const { return ::GetPixel(m_hDC, x, y); }
  // The length is passed explicitly, so a null character inside the string does not end the text
  // early.
  BOOL TextOut(int x, int y, const std::wstring& text) { return ::TextOutW(m_hDC, x, y, text.c_str(), int(text.size())); }
  // r is not const because DrawTextW writes the measured size into it when format holds
  // DT_CALCRECT.
  int DrawText(const std::wstring& text, RECT* r, UINT format) {
    return ::DrawTextW(m_hDC, text.c_str(), int(text.size()), r, format);
  }
  int DrawText(LPCWSTR text, int count, RECT* r, UINT format) { return ::DrawTextW(m_hDC, text, count, r, format); }
  CSize GetTextExtent(const std::wstring& text) const {
    SIZE s{0, 0};
    ::GetTextExtentPoint32W(m_hDC, text.c_str(), int(text.size()), &s);
    return s;
  }
  BOOL GetTextMetrics(TEXTMETRICW* tm) const { return ::GetTextMetricsW(m_hDC, tm); }
  // A null src passes a null source context, which suits raster operations that read no source,
  // such as PATCOPY.
  BOOL BitBlt(int x, int y, int w, int h, CDC* src, int sx, int sy, DWORD rop) {
    return ::BitBlt(m_hDC, x, y, w, h, src != nullptr ? src->m_hDC : nullptr, sx, sy, rop);
  }
  int GetDeviceCaps(int index) const { return ::GetDeviceCaps(m_hDC, index); }

  HDC m_hDC = nullptr;

 protected:
  bool m_owned = false;  // made by CreateCompatibleDC: deleted with the object
};

class CPaintDC : public CDC {
 public:
  explicit CPaintDC(CWnd* wnd);
  ~CPaintDC() override;
  PAINTSTRUCT m_ps{};

 private:
  HWND m_hWnd;
};

class CClientDC : public CDC {
 public:
  explicit CClientDC(CWnd* wnd);
  ~CClientDC() override;

 protected:
  HWND m_hWnd;
};

// Declares no destructor, so its cleanup is the one that CClientDC's destructor does.
class CWindowDC : public CClientDC {
 public:
  explicit CWindowDC(CWnd* wnd);
};
