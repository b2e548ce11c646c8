// The desktop's own file chooser, as Linux desktops offer it: the file
// chooser of the XDG desktop portal on the session bus
// (org.freedesktop.portal.FileChooser, OpenFile and SaveFile, answered by
// the Response signal of the request object), with the user's places,
// bookmarks, recent files and settings.
//
// Only a session bus that exists is used (session_bus.h); nothing is
// started. The question never hangs the program: the window layer's
// messages keep flowing while it is open (the owner is disabled, as under
// a modal dialog), and a portal that does not take the request in time,
// or a bus or portal that goes away while the chooser is open, answers
// "unavailable", so that the caller shows its own dialog.
#pragma once

#include <string>
#include <vector>

#include "platform/win32/user_types.h"

// One line of the chooser's file-type list: its label and its name
// patterns ("*.bmp"), matched without regard to case as the layer's own
// dialog does; "*.*" matches every name.
struct DesktopFileFilter {
  std::wstring name;
  std::vector<std::wstring> patterns;
};

struct DesktopFileRequest {
  bool save = false;
  bool multiple = false;  // open only
  HWND owner = nullptr;   // its top-level window is the chooser's parent ("x11:<XID>")
  std::wstring title;
  std::vector<DesktopFileFilter> filters;
  int currentFilter = -1;  // index into filters, -1: none
  std::wstring folder;     // the folder to show
  std::wstring name;       // the proposed name (save only)
};

struct DesktopFileAnswer {
  std::vector<std::wstring> paths;  // full paths of the chosen local files
  int filter = -1;                  // index of the filter line chosen, -1 when not told
};

enum class DesktopChooserResult { kChosen, kCancelled, kUnavailable };

// Asks the desktop's chooser; it must be called on the thread of the
// owner's messages.
DesktopChooserResult AskDesktopFileChooser(const DesktopFileRequest& request, DesktopFileAnswer& answer);

// How long the portal may take to take a request (activation included),
// in milliseconds; the user's own time in the chooser is never limited.
void SetDesktopChooserTimeout(unsigned int milliseconds);
unsigned int GetDesktopChooserTimeout();

// The glob the chooser is given for one of the layer's patterns: letters
// become both cases ("*.bmp" gives "*.[bB][mM][pP]"), and "*.*" every name ("*").
std::string DesktopChooserPattern(const std::wstring& pattern);
