// The converter's notices: questions and information boxes identified by a
// notice id, which the user may ask to be answered the same way every time.
// They go through a handler that the plug-in installs; without one a notice
// is shown as a message box of the window framework.
#pragma once

#include <string>

namespace maxplugin {

// Notice styles: a yes/no question that can remember its answer, and an
// information box.
inline constexpr unsigned int kNoticeYesNoRemember = 0x4004;
inline constexpr unsigned int kNoticeInformation = 1;
// The answer "yes".
inline constexpr int kNoticeYes = 44017;

inline constexpr unsigned int kNoticeTopology = 1001;
inline constexpr unsigned int kNoticeTriangulated = 1003;
inline constexpr unsigned int kNoticeUnsupportedInput = 1004;

class CNoticeHandler {
 public:
  virtual ~CNoticeHandler() = default;
  // The button chosen (kNoticeYes for yes).
  virtual int Show(unsigned int id, unsigned int style, const std::wstring& title, const std::wstring& text) = 0;
  // Forgets an answer remembered for the notice.
  virtual void ForgetAnswer(unsigned int id) = 0;
};

// The handler in use (not owned; null: the default handler).
void SetNoticeHandler(CNoticeHandler* handler);
int ShowNotice(unsigned int id, unsigned int style, const std::wstring& title, const std::wstring& text);
void ForgetNoticeAnswer(unsigned int id);

}  // namespace maxplugin
