// Movable memory blocks (the platform's global memory, as the clipboard
// hands data over) and the clipboard: text, the shell file list and any
// registered format.
//
// The clipboard keeps its data in the process; while a display is open it
// also owns the display's CLIPBOARD selection when it has text or files
// (files as text/uri-list), reads the text and the file list (a file
// manager's copied-files target, else text/uri-list) another client holds
// there, and forgets its other formats when another client takes the selection.
#pragma once

#include "platform/win32/user_types.h"

using HGLOBAL = HANDLE;
inline constexpr UINT GMEM_FIXED = 0x0000;
inline constexpr UINT GMEM_MOVEABLE = 0x0002;
inline constexpr UINT GMEM_ZEROINIT = 0x0040;
inline constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
void* GlobalLock(HGLOBAL memory);
BOOL GlobalUnlock(HGLOBAL memory);
SIZE_T GlobalSize(HGLOBAL memory);
// The block grown or shrunk to bytes under the same handle (its content
// kept up to the smaller size, what it gains zeroed); null, the block left
// as it was, for a stale handle or a size beyond what a block may hold.
HGLOBAL GlobalReAlloc(HGLOBAL memory, SIZE_T bytes, UINT flags);
HGLOBAL GlobalFree(HGLOBAL memory);  // null on success

inline constexpr UINT CF_TEXT = 1;
inline constexpr UINT CF_UNICODETEXT = 13;

BOOL OpenClipboard(HWND owner);
BOOL CloseClipboard();
BOOL EmptyClipboard();
// Takes the block (wide text ending with 0 for CF_UNICODETEXT); the
// clipboard frees it.
HANDLE SetClipboardData(UINT format, HANDLE data);
// A block the clipboard keeps owning, valid until the clipboard changes.
HANDLE GetClipboardData(UINT format);
BOOL IsClipboardFormatAvailable(UINT format);
// The format after format (0 for the first), 0 after the last; the
// clipboard must be open.
UINT EnumClipboardFormats(UINT format);
// A format id from 0xC000 for a name, the same for the same name whatever
// its case; 0 for an empty name.
UINT RegisterClipboardFormatW(LPCWSTR name);
int GetClipboardFormatNameW(UINT format, LPWSTR name, int size);
inline UINT RegisterClipboardFormat(LPCWSTR name) { return RegisterClipboardFormatW(name); }
