// Resources as C++ data. Each library keeps its dialog templates, menus,
// accelerators, string tables and bitmaps in its own resources/ folder as
// tables of the structures below, and registers them under its module
// handle at start-up, one set per language. Lookups are keyed by the
// system's numeric ids (MAKEINTRESOURCE) and take the set of the calling
// thread's UI language, then the English one, then any.
#pragma once

#include <vector>

#include "platform/win32/dialog_manager.h"
#include "platform/win32/user_types.h"

using LANGID = WORD;
constexpr LANGID MAKELANGID(WORD primary, WORD sub) { return LANGID((sub << 10) | primary); }
constexpr WORD PRIMARYLANGID(LANGID id) { return WORD(id & 0x3FF); }
inline constexpr WORD LANG_NEUTRAL = 0x00;
inline constexpr WORD LANG_ENGLISH = 0x09;
inline constexpr WORD LANG_FRENCH = 0x0C;
inline constexpr WORD SUBLANG_DEFAULT = 0x01;
inline constexpr LANGID kEnglishUs = MAKELANGID(LANG_ENGLISH, SUBLANG_DEFAULT);
inline constexpr LANGID kFrench = MAKELANGID(LANG_FRENCH, SUBLANG_DEFAULT);

// Accelerator flags and entries.
inline constexpr BYTE FVIRTKEY = 0x01;
inline constexpr BYTE FNOINVERT = 0x02;
inline constexpr BYTE FSHIFT = 0x04;
inline constexpr BYTE FCONTROL = 0x08;
inline constexpr BYTE FALT = 0x10;
struct ACCEL {
  BYTE fVirt;
  WORD key;
  WORD cmd;
};

struct StringResource {
  UINT id;
  const wchar_t* text;
};

// One item of a menu resource: a command, a separator (MF_SEPARATOR) or a
// sub-menu (MF_POPUP, with its items).
struct MenuResourceItem {
  UINT flags;
  UINT id;
  const wchar_t* text;
  std::vector<MenuResourceItem> items;
};

struct MenuResource {
  UINT id;
  std::vector<MenuResourceItem> items;
};

struct AcceleratorResource {
  UINT id;
  std::vector<ACCEL> entries;
};

struct DialogResource {
  UINT id;
  const DialogTemplate* dialog;
};

// A 32-bit bitmap, rows top-down, B, G, R, A bytes per pixel.
struct BitmapResource {
  UINT id;
  int width, height;
  const uint32_t* pixels;
};

struct ResourceSet {
  LANGID language;
  std::vector<StringResource> strings;
  std::vector<MenuResource> menus;
  std::vector<AcceleratorResource> accelerators;
  std::vector<DialogResource> dialogs;
  std::vector<BitmapResource> bitmaps;
};

// Registers a set for a module (the set must outlive its use); a second set
// of the same language replaces the first.
void RegisterResources(HINSTANCE module, const ResourceSet* set);
// Adds a further set for a module beside those of its language (the parts
// of a library that keep their resources apart); added once.
void AddResources(HINSTANCE module, const ResourceSet* set);
void UnregisterResources(HINSTANCE module);

// Resources of a type of the program's own ("TXT" and the like): raw bytes
// under a numeric id. FindResourceW takes the entry of the thread's
// language, then English, then any; the bytes stay where they were given.
struct CustomResource {
  UINT id;
  const wchar_t* type;
  LANGID language;
  const void* data;
  DWORD size;
};
using HRSRC = const CustomResource*;
// Registers entries for a module (they must outlive their use); null
// forgets the module's entries.
void RegisterCustomResources(HINSTANCE module, const std::vector<CustomResource>* entries);
HRSRC FindResourceW(HINSTANCE module, LPCWSTR name, LPCWSTR type);
// The resource's bytes (LoadResource and LockResource) and their count.
HANDLE LoadResource(HINSTANCE module, HRSRC resource);
const void* LockResource(HANDLE loaded);
DWORD SizeofResource(HINSTANCE module, HRSRC resource);

LANGID SetThreadUILanguage(LANGID language);
LANGID GetThreadUILanguage();

// Copies the string into buffer and answers its length; with size 0 the
// buffer receives a pointer to the read-only string, as on the platform.
// 0 when there is no such string.
int LoadStringW(HINSTANCE module, UINT id, LPWSTR buffer, int size);
HMENU LoadMenuW(HINSTANCE module, LPCWSTR name);
HACCEL LoadAcceleratorsW(HINSTANCE module, LPCWSTR name);
HACCEL CreateAcceleratorTableW(const ACCEL* entries, int count);
BOOL DestroyAcceleratorTable(HACCEL table);
// Turns a key message matching an entry into WM_COMMAND (high word 1) sent
// to hwnd; 1 when it did.
int TranslateAcceleratorW(HWND hwnd, HACCEL table, MSG* msg);
HBITMAP LoadBitmapW(HINSTANCE module, LPCWSTR name);
// Icons: a module's pictures under numeric ids, in the form of its bitmaps
// (the entries must outlive their use; null forgets the module's icons).
// LoadIconW answers a shared handle, valid while the entries are
// registered and never destroyed by the caller; GetIconPicture reads a
// handle back, null for any handle that is not such an icon.
void RegisterIcons(HINSTANCE module, const std::vector<BitmapResource>* icons);
HICON LoadIconW(HINSTANCE module, LPCWSTR name);
const BitmapResource* GetIconPicture(HICON icon);
// Icons and cursors of the program's own, made from a colour bitmap (any
// depth; null for a mask-only picture) and a mask of the same size (a
// pixel that is not black is transparent; null: none). The bitmaps are
// copied. The picture GetIconPicture gives takes the colour bitmap's alpha
// when it has any, else the mask's transparency. The handle is the
// caller's until DestroyIcon; null for a missing or empty colour and mask.
struct ICONINFO {
  BOOL fIcon;
  DWORD xHotspot;
  DWORD yHotspot;
  HBITMAP hbmMask;
  HBITMAP hbmColor;
};
HICON CreateIconIndirect(ICONINFO* info);
// New bitmaps of any icon (the caller deletes them): the colour as it was
// given, 32 bits (an icon loaded from the module's pictures: its pixels),
// null for a mask-only icon; the mask as 32 bits, white where a pixel is
// transparent, black elsewhere. The hot spot is the one given, the centre
// for a loaded icon. FALSE for a handle that is no icon.
BOOL GetIconInfo(HICON icon, ICONINFO* info);
// Ends an icon made by CreateIconIndirect; a loaded (shared) icon stays.
BOOL DestroyIcon(HICON icon);
inline BOOL DestroyCursor(HICON cursor) { return DestroyIcon(cursor); }
// The icon's picture blended onto the context at (x, y), at its own size.
BOOL DrawIcon(HDC dc, int x, int y, HICON icon);
// Cursors: a module's pictures under numeric ids with their hot spots (the
// point of the picture that is the pointer's position), registered and read
// back as the icons are; LoadCursorW finds them under the module.
struct CursorResource {
  BitmapResource picture;
  int hotX, hotY;
};
void RegisterCursors(HINSTANCE module, const std::vector<CursorResource>* cursors);
HCURSOR LoadModuleCursor(HINSTANCE module, UINT id);
const CursorResource* GetCursorPicture(HCURSOR cursor);
const DialogTemplate* FindDialogResource(HINSTANCE module, LPCWSTR name);
INT_PTR DialogBoxParamW(HINSTANCE module, LPCWSTR name, HWND owner, DLGPROC proc, LPARAM param);
HWND CreateDialogParamW(HINSTANCE module, LPCWSTR name, HWND owner, DLGPROC proc, LPARAM param);

inline int LoadString(HINSTANCE m, UINT id, LPWSTR b, int s) { return LoadStringW(m, id, b, s); }
inline int TranslateAccelerator(HWND h, HACCEL t, MSG* m) { return TranslateAcceleratorW(h, t, m); }
