// The file drag source and its picture.
#include "qorltools/framework/file_drag_source.h"

#include <cstring>
#include <vector>

#include "platform/mfc/win_app.h"
#include "platform/win32/message_queue.h"
#include "platform/win32/resources.h"
#include "platform/win32/window_input.h"
#include "qorltools/resources/framework_resources.h"

IMPLEMENT_DYNAMIC(CDropWnd, CWnd)
IMPLEMENT_DYNAMIC(CCustomOleDropSource, COleDropSource)
IMPLEMENT_DYNAMIC(CCustomOleDataSource, COleDataSource)

// ---- CDropWnd ----

CDropWnd::~CDropWnd() {
  if (m_hWnd != nullptr) DestroyWindow();
  delete m_picture;
}

bool CDropWnd::LoadPicture(bool several) {
  CBitmap resource;
  if (!resource.Attach(
          LoadBitmapW(xFrameworkResources(), MAKEINTRESOURCEW(several ? IDB_DRAG_SEVERAL_FILES : IDB_DRAG_ONE_FILE))))
    return false;
  BITMAP info{};
  if (resource.GetBitmap(&info) == 0 || info.bmWidth <= 0 || info.bmHeight <= 0) return false;
  const int w = int(info.bmWidth), h = int(info.bmHeight);
  BITMAPINFO header{};
  header.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  header.bmiHeader.biWidth = w;
  header.bmiHeader.biHeight = h;  // bottom-up
  header.bmiHeader.biPlanes = 1;
  header.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HDC screen = ::GetDC(nullptr);
  HBITMAP section = CreateDIBSection(screen, &header, DIB_RGB_COLORS, &bits, nullptr, 0);
  bool copied = false;
  if (section != nullptr && bits != nullptr) {
    std::vector<uint8_t> rows(size_t(w) * size_t(h) * 4);
    BITMAPINFO asked = header;
    copied = GetDIBits(screen, HBITMAP(resource.GetSafeHandle()), 0, UINT(h), rows.data(), &asked, DIB_RGB_COLORS) == h;
    if (copied) {
      // Premultiplied by alpha, as a layered window takes its pixels.
      for (size_t i = 0; i < rows.size(); i += 4) {
        const unsigned a = rows[i + 3];
        for (size_t c = 0; c < 3; ++c) rows[i + c] = uint8_t(rows[i + c] * a / 255);
      }
      std::memcpy(bits, rows.data(), rows.size());
    }
  }
  ::ReleaseDC(nullptr, screen);
  if (!copied) {
    if (section != nullptr) DeleteObject(section);
    return false;
  }
  m_picture = new CBitmap;
  m_picture->Attach(section);
  m_size = CSize(w, h);
  return true;
}

BOOL CDropWnd::Create(bool several) {
  // The window layer always offers layered windows.
  m_update = &::UpdateLayeredWindow;
  if (m_update == nullptr) return FALSE;
  CWnd* main = AfxGetMainWnd();
  const LPCWSTR cls = AfxRegisterWndClass(CS_DBLCLKS);
  if (!CreateEx(WS_EX_LAYERED | WS_EX_TRANSPARENT | WS_EX_TOPMOST, cls, L"", WS_POPUP, 0, 0, 0, 0,
                main != nullptr ? main->m_hWnd : nullptr, nullptr))
    return FALSE;
  SetTimer(kDropWndTimer, 50);
  if (m_picture != nullptr) {
    BITMAP info{};
    m_picture->GetBitmap(&info);
    m_size = CSize(int(info.bmWidth), int(info.bmHeight));
  } else if (!LoadPicture(several)) {
    DestroyWindow();
    return FALSE;
  }
  ShowWindow(SW_SHOWNOACTIVATE);
  MoveWindow();
  return TRUE;
}

void CDropWnd::MoveWindow() {
  if (m_hWnd == nullptr || m_picture == nullptr || m_update == nullptr) return;
  POINT cursor{};
  ::GetCursorPos(&cursor);
  const CPoint at(cursor.x - m_size.cx / 2, cursor.y - m_size.cy / 2);
  if (at.x == m_last.x && at.y == m_last.y) return;
  m_last = at;
  HDC screen = ::GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(memory, m_picture->GetSafeHandle());
  POINT position{at.x, at.y}, origin{0, 0};
  SIZE size{m_size.cx, m_size.cy};
  BLENDFUNCTION blend{AC_SRC_OVER, 0, kDropWndAlpha, AC_SRC_ALPHA};
  m_update(m_hWnd, screen, &position, &size, memory, &origin, 0, &blend, ULW_ALPHA);
  SelectObject(memory, old);
  DeleteDC(memory);
  ::ReleaseDC(nullptr, screen);
}

LRESULT CDropWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_TIMER && wParam == kDropWndTimer) MoveWindow();
  return CWnd::WindowProc(message, wParam, lParam);
}

// ---- CCustomOleDropSource ----

CCustomOleDropSource::CCustomOleDropSource(CDropWnd* picture, bool several) : m_picture(picture) {
  if (m_picture != nullptr) m_picture->Create(several);
}

CCustomOleDropSource::~CCustomOleDropSource() {
  if (m_picture != nullptr && m_picture->m_hWnd != nullptr) m_picture->DestroyWindow();
}

SCODE CCustomOleDropSource::GiveFeedback(DROPEFFECT effect) {
  if (m_picture != nullptr && m_picture->m_hWnd != nullptr) {
    m_picture->MoveWindow();
    // The next message of the thread that is not the drag's own input
    // (paint, timers) is processed, so that windows keep drawing.
    MSG msg;
    if (PeekMessageW(&msg, nullptr, 0, WM_KEYFIRST - 1, PM_REMOVE) ||
        PeekMessageW(&msg, nullptr, WM_KEYLAST + 1, WM_MOUSEFIRST - 1, PM_REMOVE) ||
        PeekMessageW(&msg, nullptr, WM_MOUSELAST + 1, 0xFFFFFFFFu, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        PostQuitMessage(int(msg.wParam));
      } else {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
    }
  }
  return COleDropSource::GiveFeedback(effect);
}

// ---- CCustomOleDataSource ----

HGLOBAL CCustomOleDataSource::InitFilesDrop(const CShellPathArray& paths, CPoint point) {
  if (paths.GetSize() == 0) return nullptr;
  std::vector<std::wstring> names;
  for (int i = 0; i < paths.GetSize(); ++i) names.emplace_back(static_cast<const wchar_t*>(paths[i]));
  m_files = DragCreateFileList(names, POINT{point.x, point.y}, TRUE);
  if (m_files != nullptr) CacheGlobalData(CLIPFORMAT(CF_HDROP), m_files);
  return m_files;
}

HGLOBAL CCustomOleDataSource::InitPrefDropEffect(DROPEFFECT effect) {
  HGLOBAL block = GlobalAlloc(GHND, 4);
  if (block == nullptr) return nullptr;
  std::memcpy(GlobalLock(block), &effect, 4);
  GlobalUnlock(block);
  CacheGlobalData(CLIPFORMAT(PreferredDropEffectFormat()), block);
  return block;
}

DROPEFFECT CCustomOleDataSource::DoFilesDrop(const CShellPathArray& paths, CPoint point, CDropWnd* picture,
                                             DWORD allowedEffects) {
  if (InitFilesDrop(paths, point) == nullptr) return DROPEFFECT_NONE;
  CCustomOleDropSource source(picture, paths.GetSize() > 1);
  const DROPEFFECT effect = DoDragDrop(allowedEffects, nullptr, &source);
  if (picture != nullptr && picture->m_hWnd != nullptr) picture->DestroyWindow();
  return effect;
}
