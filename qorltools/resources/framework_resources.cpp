#include "qorltools/resources/framework_resources.h"

#include <cstdint>

#include "platform/win32/rich_edit.h"
#include "platform/win32/window_styles.h"
#include "qorltools/resources/string_table.h"

namespace {

constexpr int kButtonSize = 14;
// Pixels are B, G, R, A from the lowest byte; pure red is the transparent colour.
constexpr uint32_t kKey = 0xFFFF0000u;
constexpr uint32_t kFrame = 0xFF808080u;
constexpr uint32_t kFace = 0xFFF0F0F0u;
constexpr uint32_t kMark = 0xFF202020u;

// A framed square with a chevron pointing down (pointsUp false) or up.
struct ButtonPicture {
  uint32_t pixels[kButtonSize * kButtonSize];
  explicit ButtonPicture(bool pointsUp) {
    for (int y = 0; y < kButtonSize; ++y)
      for (int x = 0; x < kButtonSize; ++x) {
        const bool edge = x == 0 || y == 0 || x == kButtonSize - 1 || y == kButtonSize - 1;
        const bool corner = (x == 0 || x == kButtonSize - 1) && (y == 0 || y == kButtonSize - 1);
        pixels[y * kButtonSize + x] = corner ? kKey : (edge ? kFrame : kFace);
      }
    for (int i = 0; i < 4; ++i) {
      const int row = pointsUp ? 8 - i : 5 + i;
      for (int x = 3 + i; x <= 10 - i; ++x) pixels[row * kButtonSize + x] = kMark;
    }
  }
};

DialogTemplate LogInfoTemplate(const wchar_t* caption) {
  return DialogTemplate{
      DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
      0, 0, 0, 332, 169, caption, L"MS Shell Dlg", 8,
      {
          {WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 140, 148, 50, 14, IDOK, WC_BUTTON, L"OK"},
          {WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | WS_HSCROLL | ES_MULTILINE | ES_AUTOHSCROLL, 0, 7, 7, 318,
           135, IDC_LOG_TEXT, RICHEDIT_CLASSW, L""},
      }};
}

// The options below the file dialog's own controls.
DialogTemplate FileOptionsTemplate(const wchar_t* text) {
  return DialogTemplate{
      DS_SETFONT | WS_CHILD | DS_CONTROL, 0, 0, 0, 284, 16, L"", L"MS Shell Dlg", 8,
      {{WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 62, 2, 200, 10, 29, WC_BUTTON, text}}};
}

}  // namespace

HINSTANCE xFrameworkResources() {
  static const DialogTemplate logInfo = LogInfoTemplate(L"Log information");
  static const DialogTemplate logInfoFrench = LogInfoTemplate(L"Journal d'information");
  static const DialogTemplate fileOptions = FileOptionsTemplate(L"Display only common file extensions");
  static const DialogTemplate fileOptionsFrench = FileOptionsTemplate(L"N'afficher que les extensions courantes");
  static const ButtonPicture folded(false);
  static const ButtonPicture unfolded(true);
  static const ResourceSet set = {
      kEnglishUs,
      {},
      {},
      {},
      {{IDD_LOG_INFO, &logInfo}, {IDD_FILE_OPTIONS, &fileOptions}},
      {{IDB_SEPARATOR_BUTTON, kButtonSize, kButtonSize, folded.pixels},
       {IDB_SEPARATOR_BUTTON_ON, kButtonSize, kButtonSize, unfolded.pixels}},
  };
  static const ResourceSet french = {kFrench, {}, {}, {}, {{IDD_LOG_INFO, &logInfoFrench}, {IDD_FILE_OPTIONS, &fileOptionsFrench}}, {}};
  static const bool registered = [] {
    RegisterResources(xGetQorlToolsResourceHandle(), &set);
    RegisterResources(xGetQorlToolsResourceHandle(), &french);
    return true;
  }();
  (void)registered;
  return xGetQorlToolsResourceHandle();
}
