/*
 * Passes notice calls to the installed handler or, while none is set, to a static message box
 * handler, so both free functions work before any SetNoticeHandler call.
 */
#include "appplugins/max/max_notices.h"


#include "qorltools/runtime/report_hooks.h"

namespace maxplugin {
namespace {

constexpr unsigned int kYesNo = 4;
constexpr int kButtonYes = 6;

// Shows the notice in a message box; remembers nothing.
class CMessageBoxNotices : public CNoticeHandler {
 public:
  int Show(unsigned int, unsigned int style, const std::wstring&, const std::wstring& text) override {
    // The low four bits pick the buttons: 0x4004 & 0xF is 4 and asks yes/no, while style 1 gives
    // 0. A button other than 6 returns 0.
    const int button = xMessageBox(text.c_str(), (style & 0xF) == 4 ? kYesNo : 0u, 0);
    return button == kButtonYes ? kNoticeYes : 0;
  }
  void ForgetAnswer(unsigned int) override {}
};

CMessageBoxNotices g_default;
CNoticeHandler* g_handler = nullptr;

CNoticeHandler& Handler() { return g_handler != nullptr ? *g_handler : g_default; }

}  // namespace

void SetNoticeHandler(CNoticeHandler* handler) { g_handler = handler; }

int ShowNotice(unsigned int id, unsigned int style, const std::wstring& title, const std::wstring& text) {
  return Handler().Show(id, style, title, text);
}

void ForgetNoticeAnswer(unsigned int id) { Handler().ForgetAnswer(id); }

}  // namespace maxplugin
