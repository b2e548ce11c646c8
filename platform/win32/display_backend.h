// The X11 back end's side of the window layer: what the layer asks of the
// display it shows its windows on (showing a window's image, taking the
// display's events, the display's clipboard selection and drags over other
// programs' windows). Each call does nothing, or answers false, without an
// open display. Only the window layer includes this, through
// window_internal.h.
#pragma once

#include <string>

#include "platform/win32/user_types.h"

struct IDataObject;

namespace kwin {

// Shows a window's image on the display, when one is open.
void PresentWindow(HWND hwnd);
// Takes the display's events and matches its windows to the tree.
void PumpDisplay();

// The display's side of the clipboard: offering our text as its selection,
// and reading text another client holds (false without a display or text).
void OfferClipboardText(const std::wstring& text);
bool FetchClipboardText(std::wstring* text);
// Offers the clipboard's file list (file:// URIs, one a line) as the
// selection's text/uri-list, and as a copy or a cut to file managers.
void OfferClipboardFiles(const std::string& uriList, bool cut);
// The file list another client holds on the clipboard, as file:// URIs
// (a file manager's own target first, which tells a cut, then
// text/uri-list); false without one.
bool FetchClipboardFiles(std::string* uriList, bool* cut);

// Our drag over other programs' windows (XDND), while a display is open:
// begins by offering the data's file list as the drag's selection; over a
// point outside our windows the effect the window there accepts (none when
// it takes no drops); finishing drops there (or leaves) and gives the
// effect it performed.
bool BeginDisplayDrag(IDataObject* data);
DWORD DisplayDragOver(POINT screen, DWORD allowed);
DWORD FinishDisplayDrag(bool drop);

}  // namespace kwin
