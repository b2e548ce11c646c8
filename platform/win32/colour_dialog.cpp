#include "platform/win32/colour_dialog.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

#include "platform/win32/control_support.h"
#include "platform/win32/controls.h"
#include "platform/win32/dialog_manager.h"
#include "platform/win32/display_x11.h"

namespace {

std::mutex gLock;
ColourDialogAnswer gAnswer = nullptr;
void* gUser = nullptr;

constexpr const wchar_t* kSwatchClass = L"KColourSwatches";
constexpr const wchar_t* kSampleClass = L"KColourSample";

// The basic colours, six rows of eight.
constexpr COLORREF kBasic[kBasicColourCount] = {
    RGB(255, 128, 128), RGB(255, 255, 128), RGB(128, 255, 128), RGB(0, 255, 128),
    RGB(128, 255, 255), RGB(0, 128, 255),   RGB(255, 128, 192), RGB(255, 128, 255),
    RGB(255, 0, 0),     RGB(255, 255, 0),   RGB(128, 255, 0),   RGB(0, 255, 64),
    RGB(0, 255, 255),   RGB(0, 128, 192),   RGB(128, 128, 192), RGB(255, 0, 255),
    RGB(128, 64, 64),   RGB(255, 128, 64),  RGB(0, 255, 0),     RGB(0, 128, 128),
    RGB(0, 64, 128),    RGB(128, 128, 255), RGB(128, 0, 64),    RGB(255, 0, 128),
    RGB(128, 0, 0),     RGB(255, 128, 0),   RGB(0, 128, 0),     RGB(0, 128, 64),
    RGB(0, 0, 255),     RGB(0, 0, 160),     RGB(128, 0, 128),   RGB(128, 0, 255),
    RGB(64, 0, 0),      RGB(128, 64, 0),    RGB(0, 64, 0),      RGB(0, 64, 64),
    RGB(0, 0, 128),     RGB(0, 0, 64),      RGB(64, 0, 64),     RGB(64, 0, 128),
    RGB(0, 0, 0),       RGB(128, 128, 0),   RGB(128, 128, 64),  RGB(128, 128, 128),
    RGB(64, 128, 128),  RGB(192, 192, 192), RGB(64, 0, 64),     RGB(255, 255, 255),
};

// The custom colours of the process, for callers that keep none of their
// own; white until the user adds one.
COLORREF gCustom[kCustomColourCount] = {
    RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
    RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
    RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
    RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
};

// What one open dialog works on.
struct Session {
  COLORREF colour = 0;
  COLORREF custom[kCustomColourCount] = {};
  int nextCustom = 0;   // the custom slot "Add to Custom Colors" fills
  bool updating = false;  // the edits are being filled from the colour
};

// A grid of swatches: the basic colours (8 x 6) or the custom ones (8 x 2).
constexpr int kColumns = 8;

struct SwatchLayout {
  const COLORREF* colours;
  int count;
};

SwatchLayout LayoutOf(HWND grid) {
  HWND dialog = GetParent(grid);
  auto* session = reinterpret_cast<Session*>(GetWindowLongPtrW(dialog, DWLP_USER));
  if (GetDlgCtrlID(grid) == IDC_COLOUR_CUSTOM)
    return {session != nullptr ? session->custom : gCustom, kCustomColourCount};
  return {kBasic, kBasicColourCount};
}

RECT CellRect(HWND grid, int count, int index) {
  RECT client;
  GetClientRect(grid, &client);
  const int rows = count / kColumns;
  const int w = (client.right - client.left) / kColumns, h = (client.bottom - client.top) / rows;
  const int x = (index % kColumns) * w, y = (index / kColumns) * h;
  return RECT{x + 2, y + 2, x + w - 2, y + h - 2};
}

LRESULT SwatchProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      const SwatchLayout layout = LayoutOf(hwnd);
      kwin::ControlPaintScope paint(hwnd, nullptr, COLOR_3DFACE);
      HBRUSH frame = CreateSolidBrush(RGB(64, 64, 64));
      for (int i = 0; i < layout.count; ++i) {
        const RECT cell = CellRect(hwnd, layout.count, i);
        HBRUSH fill = CreateSolidBrush(layout.colours[i]);
        FillRect(paint.dc, &cell, fill);
        DeleteObject(fill);
        FrameRect(paint.dc, &cell, frame);
      }
      DeleteObject(frame);
      return 0;
    }
    case WM_LBUTTONDOWN: {
      const SwatchLayout layout = LayoutOf(hwnd);
      const POINT at{short(LOWORD(lParam)), short(HIWORD(lParam))};
      for (int i = 0; i < layout.count; ++i) {
        const RECT cell = CellRect(hwnd, layout.count, i);
        if (at.x >= cell.left - 2 && at.x < cell.right + 2 && at.y >= cell.top - 2 && at.y < cell.bottom + 2) {
          // The parent takes the colour of the cell from its index.
          SendMessageW(GetParent(hwnd), WM_COMMAND, MAKEWPARAM(WORD(GetDlgCtrlID(hwnd)), WORD(i)), LPARAM(hwnd));
          break;
        }
      }
      return 0;
    }
    default: return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

// The chosen colour, filling the control.
LRESULT SampleProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_PAINT) return DefWindowProcW(hwnd, message, wParam, lParam);
  auto* session = reinterpret_cast<Session*>(GetWindowLongPtrW(GetParent(hwnd), DWLP_USER));
  kwin::ControlPaintScope paint(hwnd, nullptr, COLOR_3DFACE);
  HBRUSH fill = CreateSolidBrush(session != nullptr ? session->colour : 0);
  FillRect(paint.dc, &paint.client, fill);
  DeleteObject(fill);
  return 0;
}

void RegisterClasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    kwin::RegisterControlClass(kSwatchClass, &SwatchProc, 0, IDC_ARROW);
    kwin::RegisterControlClass(kSampleClass, &SampleProc, 0, IDC_ARROW);
  });
}

const DialogTemplate& Template() {
  constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
  constexpr DWORD kEdit = kChild | WS_TABSTOP | WS_BORDER | ES_NUMBER;
  static const DialogTemplate dialog{
      DS_SETFONT | DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU,
      0,
      0, 0, 228, 206, L"Color", L"MS Shell Dlg", 8,
      {
          {kChild, 0, 6, 6, 140, 9, -1, WC_STATIC, L"&Basic colors:"},
          {kChild | WS_TABSTOP, 0, 4, 16, 144, 96, IDC_COLOUR_BASIC, kSwatchClass, L""},
          {kChild, 0, 6, 116, 140, 9, -1, WC_STATIC, L"&Custom colors:"},
          {kChild | WS_TABSTOP, 0, 4, 126, 144, 32, IDC_COLOUR_CUSTOM, kSwatchClass, L""},
          {kChild | WS_TABSTOP | BS_PUSHBUTTON, 0, 6, 164, 140, 14, IDC_COLOUR_ADD, WC_BUTTON,
           L"&Add to Custom Colors"},
          {kChild, 0, 156, 16, 66, 40, IDC_COLOUR_SAMPLE, kSampleClass, L""},
          {kChild, 0, 156, 64, 28, 9, -1, WC_STATIC, L"&Red:"},
          {kEdit, 0, 190, 62, 32, 12, IDC_COLOUR_RED, WC_EDIT, L""},
          {kChild, 0, 156, 80, 28, 9, -1, WC_STATIC, L"&Green:"},
          {kEdit, 0, 190, 78, 32, 12, IDC_COLOUR_GREEN, WC_EDIT, L""},
          {kChild, 0, 156, 96, 28, 9, -1, WC_STATIC, L"Bl&ue:"},
          {kEdit, 0, 190, 94, 32, 12, IDC_COLOUR_BLUE, WC_EDIT, L""},
          {kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 6, 186, 50, 14, IDOK, WC_BUTTON, L"OK"},
          {kChild | WS_TABSTOP | BS_PUSHBUTTON, 0, 62, 186, 50, 14, IDCANCEL, WC_BUTTON, L"Cancel"},
      }};
  return dialog;
}

void ShowColour(HWND dialog, Session& session) {
  session.updating = true;
  SetDlgItemInt(dialog, IDC_COLOUR_RED, GetRValue(session.colour), FALSE);
  SetDlgItemInt(dialog, IDC_COLOUR_GREEN, GetGValue(session.colour), FALSE);
  SetDlgItemInt(dialog, IDC_COLOUR_BLUE, GetBValue(session.colour), FALSE);
  session.updating = false;
  InvalidateRect(GetDlgItem(dialog, IDC_COLOUR_SAMPLE), nullptr, TRUE);
}

// A component from its edit: 0 to 255, whatever was typed.
BYTE Component(HWND dialog, int id) {
  BOOL ok = FALSE;
  const UINT value = GetDlgItemInt(dialog, id, &ok, FALSE);
  return BYTE(ok ? std::min<UINT>(value, 255) : 0);
}

INT_PTR DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* session = reinterpret_cast<Session*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      ShowColour(dialog, *reinterpret_cast<Session*>(lParam));
      return TRUE;
    case WM_COMMAND: {
      if (session == nullptr) return FALSE;
      const int id = LOWORD(wParam);
      const int code = HIWORD(wParam);
      switch (id) {
        case IDC_COLOUR_BASIC:
          if (code < kBasicColourCount) session->colour = kBasic[code];
          ShowColour(dialog, *session);
          return TRUE;
        case IDC_COLOUR_CUSTOM:
          if (code < kCustomColourCount) {
            session->colour = session->custom[code];
            session->nextCustom = code;
          }
          ShowColour(dialog, *session);
          return TRUE;
        case IDC_COLOUR_ADD:
          if (code != BN_CLICKED) return FALSE;
          session->custom[session->nextCustom] = session->colour;
          session->nextCustom = (session->nextCustom + 1) % kCustomColourCount;
          InvalidateRect(GetDlgItem(dialog, IDC_COLOUR_CUSTOM), nullptr, TRUE);
          return TRUE;
        case IDC_COLOUR_RED:
        case IDC_COLOUR_GREEN:
        case IDC_COLOUR_BLUE:
          if (code != EN_CHANGE || session->updating) return FALSE;
          session->colour = RGB(Component(dialog, IDC_COLOUR_RED), Component(dialog, IDC_COLOUR_GREEN),
                                Component(dialog, IDC_COLOUR_BLUE));
          InvalidateRect(GetDlgItem(dialog, IDC_COLOUR_SAMPLE), nullptr, TRUE);
          return TRUE;
        case IDOK:
        case IDCANCEL:
          EndDialog(dialog, id);
          return TRUE;
        default: return FALSE;
      }
    }
    case WM_CLOSE:
      EndDialog(dialog, IDCANCEL);
      return TRUE;
    default: return FALSE;
  }
}

}  // namespace

void SetColourDialogAnswer(ColourDialogAnswer answer, void* user) {
  std::lock_guard guard(gLock);
  gAnswer = answer;
  gUser = user;
}

BOOL ChooseColorW(CHOOSECOLORW* record) {
  if (record == nullptr || record->lStructSize != sizeof(CHOOSECOLORW)) return FALSE;
  ColourDialogAnswer answer;
  void* user;
  {
    std::lock_guard guard(gLock);
    answer = gAnswer;
    user = gUser;
  }
  if (answer != nullptr) {
    CHOOSECOLORW copy = *record;
    if (!answer(copy, user)) return FALSE;
    record->rgbResult = copy.rgbResult;
    return TRUE;
  }
  // Without a display nobody can choose.
  if (!IsDisplayOpen()) return FALSE;
  RegisterClasses();
  Session session;
  session.colour = (record->Flags & CC_RGBINIT) != 0 ? record->rgbResult & 0xFFFFFF : 0;
  COLORREF* kept = record->lpCustColors != nullptr ? record->lpCustColors : gCustom;
  {
    std::lock_guard guard(gLock);
    std::copy(kept, kept + kCustomColourCount, session.custom);
  }
  const INT_PTR result = DialogBoxIndirectParamW(nullptr, &Template(), record->hwndOwner, &DialogProc, LPARAM(&session));
  // The custom colours the user added stay, whichever way the dialog ended.
  {
    std::lock_guard guard(gLock);
    std::copy(session.custom, session.custom + kCustomColourCount, kept);
  }
  if (result != IDOK) return FALSE;
  record->rgbResult = session.colour;
  return TRUE;
}

COLORREF GetBasicColour(int index) { return index >= 0 && index < kBasicColourCount ? kBasic[index] : CLR_INVALID; }
