// Message and warning boxes of the window framework. A thread marked silent
// (IsSilentThread) shows nothing and gets an answer derived from the box's
// style: OK for an OK box, Cancel where the box has one, No for a Yes/No box,
// Abort for an Abort/Retry/Ignore box. Without a display the box's text goes
// to the standard error stream and the box answers with its default button.
#pragma once

#include "qorltools/runtime/xstring.h"

// Shows text with the platform's button and icon style bits and returns the
// button chosen (1 OK, 2 Cancel, 3 Abort, 4 Retry, 5 Ignore, 6 Yes, 7 No,
// 10 Try again, 11 Continue).
int CMessageBox(const wchar_t* text, unsigned style, unsigned helpContext);
// The same with the text of string resource id.
int CMessageBox(unsigned id, unsigned style, unsigned helpContext);

// A warning box titled caption (the application's name when empty); nothing
// in a silent thread.
void WarningBox(const CXTString<wchar_t>& caption, const CXTString<wchar_t>& message);
