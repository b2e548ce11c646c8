// Data objects and drag and drop: the formats and media a data object
// hands over, drop sources and drop targets, the modal drag, and the shell
// file list (CF_HDROP) with its reader.
//
// A window registers a drop target; the modal drag (DoDragDrop) follows the
// mouse input that reaches the calling thread, asks the source whether to go
// on, and calls the target of the window under the cursor (the nearest
// ancestor with a registered target) with enter, over, leave and drop. With
// a display open, files dragged from another X11 client over a shown window
// arrive at the same targets (the back end reads the other client's
// text/uri-list as a file list and offers it as CF_HDROP), and our drags
// of files go on over other clients' windows (XDND, the file list offered
// as text/uri-list).
#pragma once

#include <string>
#include <vector>

#include "platform/win32/clipboard.h"
#include "platform/win32/shell.h"

using CLIPFORMAT = WORD;
using DROPEFFECT = DWORD;
using HDROP = HANDLE;

inline constexpr DROPEFFECT DROPEFFECT_NONE = 0;
inline constexpr DROPEFFECT DROPEFFECT_COPY = 1;
inline constexpr DROPEFFECT DROPEFFECT_MOVE = 2;
inline constexpr DROPEFFECT DROPEFFECT_LINK = 4;
inline constexpr DROPEFFECT DROPEFFECT_SCROLL = 0x80000000u;

inline constexpr UINT CF_HDROP = 15;

inline constexpr DWORD DVASPECT_CONTENT = 1;
inline constexpr DWORD TYMED_NULL = 0;
inline constexpr DWORD TYMED_HGLOBAL = 1;
inline constexpr DWORD TYMED_FILE = 2;
inline constexpr DWORD TYMED_ISTREAM = 4;
inline constexpr DWORD TYMED_ISTORAGE = 8;
inline constexpr DWORD TYMED_GDI = 16;
inline constexpr DWORD TYMED_MFPICT = 32;
inline constexpr DWORD TYMED_ENHMF = 64;

// Key-state bits of drags (the mouse-message MK_ bits, and Alt).
inline constexpr DWORD MK_ALT = 0x20;

inline constexpr HRESULT DRAGDROP_S_DROP = 0x00040100;
inline constexpr HRESULT DRAGDROP_S_CANCEL = 0x00040101;
inline constexpr HRESULT DRAGDROP_S_USEDEFAULTCURSORS = 0x00040102;
inline constexpr HRESULT DRAGDROP_E_NOTREGISTERED = static_cast<HRESULT>(0x80040100u);
inline constexpr HRESULT DRAGDROP_E_ALREADYREGISTERED = static_cast<HRESULT>(0x80040101u);
inline constexpr HRESULT DRAGDROP_E_INVALIDHWND = static_cast<HRESULT>(0x80040102u);
inline constexpr HRESULT DV_E_FORMATETC = static_cast<HRESULT>(0x80040064u);
inline constexpr HRESULT DV_E_TYMED = static_cast<HRESULT>(0x80040069u);
inline constexpr HRESULT DV_E_LINDEX = static_cast<HRESULT>(0x80040068u);
inline constexpr HRESULT STG_E_MEDIUMFULL = static_cast<HRESULT>(0x80030070u);

struct POINTL {
  LONG x;
  LONG y;
};

struct FORMATETC {
  CLIPFORMAT cfFormat;
  void* ptd;
  DWORD dwAspect;
  LONG lindex;
  DWORD tymed;
};

inline constexpr DWORD STREAM_SEEK_SET = 0;
inline constexpr DWORD STREAM_SEEK_CUR = 1;
inline constexpr DWORD STREAM_SEEK_END = 2;

// A byte stream: what a medium of kind TYMED_ISTREAM holds.
struct IStream : IUnknown {
  virtual HRESULT Read(void* buffer, ULONG bytes, ULONG* read) = 0;
  virtual HRESULT Write(const void* buffer, ULONG bytes, ULONG* written) = 0;
  virtual HRESULT Seek(long long move, DWORD origin, unsigned long long* position) = 0;

 protected:
  ~IStream() = default;
};

// A stream over a copy of bytes, with one reference.
IStream* CreateMemoryStream(const void* bytes, size_t size);

struct STGMEDIUM {
  DWORD tymed;
  union {
    HGLOBAL hGlobal;
    wchar_t* lpszFileName;  // on the task allocator
    IStream* pstm;
    HANDLE hMetaFilePict;
  };
  IUnknown* pUnkForRelease;
};

// Frees what the medium holds (or releases pUnkForRelease, which then owns it).
void ReleaseStgMedium(STGMEDIUM* medium);

struct IDataObject : IUnknown {
  virtual HRESULT GetData(FORMATETC* format, STGMEDIUM* medium) = 0;
  virtual HRESULT QueryGetData(FORMATETC* format) = 0;
  // With release the object takes the medium.
  virtual HRESULT SetData(FORMATETC* format, STGMEDIUM* medium, BOOL release) = 0;

 protected:
  ~IDataObject() = default;
};

struct IDropSource : IUnknown {
  // S_OK goes on, DRAGDROP_S_DROP drops, DRAGDROP_S_CANCEL ends the drag.
  virtual HRESULT QueryContinueDrag(BOOL escapePressed, DWORD keyState) = 0;
  // DRAGDROP_S_USEDEFAULTCURSORS lets the drag set the standard cursors.
  virtual HRESULT GiveFeedback(DWORD effect) = 0;

 protected:
  ~IDropSource() = default;
};

struct IDropTarget : IUnknown {
  virtual HRESULT DragEnter(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect) = 0;
  virtual HRESULT DragOver(DWORD keyState, POINTL point, DWORD* effect) = 0;
  virtual HRESULT DragLeave() = 0;
  virtual HRESULT Drop(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect) = 0;

 protected:
  ~IDropTarget() = default;
};

extern const IID IID_IDataObject;
extern const IID IID_IDropSource;
extern const IID IID_IDropTarget;
extern const IID IID_IStream;

// The window keeps a reference to the target until it is revoked or the
// window is destroyed.
HRESULT RegisterDragDrop(HWND hwnd, IDropTarget* target);
HRESULT RevokeDragDrop(HWND hwnd);

// The modal drag: returns DRAGDROP_S_DROP with the effect the target chose
// (one of the allowed), or DRAGDROP_S_CANCEL with DROPEFFECT_NONE.
HRESULT DoDragDrop(IDataObject* data, IDropSource* source, DWORD allowedEffects, DWORD* effect);

// A data object keeping global memory blocks by format, for drags and the
// clipboard; with one reference.
IDataObject* CreateDataObject();
// A data object offering the file list of the paths (CF_HDROP).
IDataObject* CreateFileListDataObject(const std::vector<std::wstring>& paths);
// A snapshot of the clipboard's formats as a data object (copies).
HRESULT OleGetClipboard(IDataObject** data);

// The shell file list: a DROPFILES header (offset of the names 20, the
// point, whether it is in non-client coordinates, 1 for wide names), the
// paths in UTF-16 each ended by 0, then one more 0. The block has 31 bytes
// beyond the names, zeroed.
HGLOBAL DragCreateFileList(const std::vector<std::wstring>& paths, POINT point, BOOL nonClient);
// With index 0xFFFFFFFF the number of names; otherwise copies name index
// (truncated to size - 1 characters, ended by 0) and answers the
// characters copied, or with a null buffer the length. 0 for a block that
// holds no such name. Reads only within the block.
UINT DragQueryFileW(HDROP drop, UINT index, wchar_t* buffer, UINT size);
// The point stored in the list; TRUE when it is in client coordinates.
BOOL DragQueryPoint(HDROP drop, POINT* point);
// The names of a block of bytes in the file-list layout (narrow names are
// Windows-1252 bytes), never reading past size.
std::vector<std::wstring> ReadFileList(const BYTE* bytes, size_t size);

// The registered clipboard format "Preferred DropEffect".
UINT PreferredDropEffectFormat();
