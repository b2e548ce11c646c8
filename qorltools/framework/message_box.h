// Message and warning boxes of the window framework. A thread marked silent
// (IsSilentThread) shows nothing: a message box answers at once with its
// default button, a warning or error box returns without a sign. A box
// that is shown writes its text to the standard error stream first, so
// that a run without a display keeps it.
#pragma once

#include "qorltools/runtime/xstring.h"

// Shows text with the platform's button, icon and default-button style bits
// and returns the button chosen (1 OK, 2 Cancel, 3 Abort, 4 Retry, 5 Ignore,
// 6 Yes, 7 No, 10 Try again, 11 Continue).
int CMessageBox(const wchar_t* text, unsigned style, unsigned helpContext);
// The same with the text of string resource id.
int CMessageBox(unsigned id, unsigned style, unsigned helpContext);
// The same box under caption (empty stays empty).
int CaptionedMessageBox(const CXTString<wchar_t>& caption, const wchar_t* text, unsigned style);
// The answer of a box of that style in a silent thread: its default button
// (MB_DEFBUTTON2 is tested before MB_DEFBUTTON3; a default past the box's
// last button is its first).
int SilentMessageBoxAnswer(unsigned style);

// A warning box titled caption (the application's name when empty), owned
// by the visible active window, else by the calling thread's visible main
// window, else top-most without an owner.
void WarningBox(const CXTString<wchar_t>& caption, const CXTString<wchar_t>& message);
// The same with the title and the text from string resources.
void WarningBox(int titleId, int textId);
// The system's text of an error code in an OK box; nothing when the system
// has no text for it.
void ShowLastError(unsigned long errorCode);
