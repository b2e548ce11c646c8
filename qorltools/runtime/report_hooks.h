// How the lower layers reach the user and the log: a message box, a warning
// box and a line for the log, each a hook that the layer owning it (the
// window framework, the log of the application services) installs when the
// library loads. Without a hook nothing is shown or logged and a message
// box answers 0.
#pragma once

#include "qorltools/runtime/xstring.h"

// Shows text with the platform's button and icon style bits and gives the
// button chosen (1 OK, 2 Cancel, 3 Abort, 4 Retry, 5 Ignore, 6 Yes, 7 No).
using MessageBoxHook = int (*)(const wchar_t* text, unsigned style, unsigned helpContext);
// Shows a warning titled caption (the application's name when empty).
using WarningBoxHook = void (*)(const CXTString<wchar_t>& caption, const CXTString<wchar_t>& message);
// Writes one line of text to the log.
using LogLineHook = void (*)(const wchar_t* line);

void xSetMessageBoxHook(MessageBoxHook hook);
void xSetWarningBoxHook(WarningBoxHook hook);
void xSetLogLineHook(LogLineHook hook);

// The box, the warning and the log line through the installed hooks, with
// the hooks' own rules (a silent thread shows nothing).
int xMessageBox(const wchar_t* text, unsigned style, unsigned helpContext);
void xWarningBox(const CXTString<wchar_t>& caption, const CXTString<wchar_t>& message);
void xLogLine(const wchar_t* line);
