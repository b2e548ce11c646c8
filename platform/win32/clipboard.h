// Movable memory blocks (the platform's global memory, as the clipboard
// hands data over) and the clipboard for text.
//
// The clipboard keeps its data in the process; while a display is open it
// also owns the display's CLIPBOARD selection when it has text, and reads
// text another client holds there.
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
