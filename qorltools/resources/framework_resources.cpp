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

}  // namespace

HINSTANCE xFrameworkResources() {
  static const DialogTemplate logInfo = LogInfoTemplate(L"Log information");
  static const DialogTemplate logInfoFrench = LogInfoTemplate(L"Journal d'information");
  static const ButtonPicture folded(false);
  static const ButtonPicture unfolded(true);
  static const ResourceSet set = {
      kEnglishUs,
      {},
      {},
      {},
      {{IDD_LOG_INFO, &logInfo}},
      {{IDB_SEPARATOR_BUTTON, kButtonSize, kButtonSize, folded.pixels},
       {IDB_SEPARATOR_BUTTON_ON, kButtonSize, kButtonSize, unfolded.pixels}},
  };
  static const ResourceSet french = {kFrench, {}, {}, {}, {{IDD_LOG_INFO, &logInfoFrench}}, {}};
  static const bool registered = [] {
    RegisterResources(xGetQorlToolsResourceHandle(), &set);
    RegisterResources(xGetQorlToolsResourceHandle(), &french);
    return true;
  }();
  (void)registered;
  return xGetQorlToolsResourceHandle();
}
