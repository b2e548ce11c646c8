/*
 * Forwards messages, warnings and log lines to replaceable function pointers kept in atomics. The
 * setters swap a pointer, and each call loads it afresh, so a new hook takes effect from the next
 * call.
 */
#include "qorltools/runtime/report_hooks.h"

#include <atomic>

namespace {

// Installed once when the library loads, read by any thread.
std::atomic<MessageBoxHook> g_messageBox{nullptr};
std::atomic<WarningBoxHook> g_warningBox{nullptr};
std::atomic<LogLineHook> g_logLine{nullptr};

}  // namespace

void xSetMessageBoxHook(MessageBoxHook hook) { g_messageBox = hook; }

void xSetWarningBoxHook(WarningBoxHook hook) { g_warningBox = hook; }

void xSetLogLineHook(LogLineHook hook) { g_logLine = hook; }

int xMessageBox(const wchar_t* text, unsigned style, unsigned helpContext) {
  // One load serves both test and call, so a concurrent change cannot slip a null in between.
  const MessageBoxHook hook = g_messageBox.load();
  return hook != nullptr ? hook(text, style, helpContext) : 0;
}

void xWarningBox(const CXTString<wchar_t>& caption, const CXTString<wchar_t>& message) {
  if (const WarningBoxHook hook = g_warningBox.load()) hook(caption, message);
}

void xLogLine(const wchar_t* line) {
  if (const LogLineHook hook = g_logLine.load()) hook(line);
}
