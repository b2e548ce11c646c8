// Data objects, drop targets, the modal drag and the shell file list.
#include "platform/win32/drag_drop.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "platform/win32/kernel.h"
#include "platform/win32/message_queue.h"
#include "platform/win32/shell_internal.h"
#include "platform/win32/unicode_units.h"
#include "platform/win32/window_input.h"
#include "platform/win32/window_internal.h"
#include "platform/win32/window_position.h"
#include "platform/win32/window_tree.h"

// Carries data between a drag source and the window under the cursor, and packs file lists for
// such transfers. Windows register a target in a locked map; a drag looks up the nearest
// registered window at each point, tells the old target that the drag has left and the new one
// that it has entered, and remembers the last effect chosen. Two drivers share that tracking: a
// modal message loop that asks the source whether to go on, and a start, track, finish sequence
// whose caller supplies the points. Data objects own one global memory block per format and hand
// out copies.
const IID IID_IDataObject = {0x0000010E, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IDropSource = {0x00000121, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IDropTarget = {0x00000122, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IStream = {0x0000000C, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

namespace {

using shell_internal::RefCounted;

// ---- Streams and data objects ----

class MemoryStream final : public RefCounted<IStream> {
 public:
  MemoryStream(const void* bytes, size_t size)
      : m_bytes(static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + size) {}
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (iid == IID_IUnknown || iid == IID_IStream) return Give(static_cast<IStream*>(this), object);
    return E_NOINTERFACE;
  }
  HRESULT Read(void* buffer, ULONG bytes, ULONG* read) override {
    // A read near the end is cut short: with 10 bytes and the position at 8, asking for 5 copies
    // 2, reports 2 and returns S_FALSE. Asking for 0 bytes returns S_OK.
    const size_t n = std::min<size_t>(bytes, m_bytes.size() - m_at);
    if (n != 0) std::memcpy(buffer, m_bytes.data() + m_at, n);
    m_at += n;
    if (read != nullptr) *read = ULONG(n);
    return n == bytes ? S_OK : S_FALSE;
  }
  HRESULT Write(const void* buffer, ULONG bytes, ULONG* written) override {
    // Bytes past the position are overwritten and the buffer grows only for what overhangs: with
    // 10 bytes and the position at 8, writing 5 makes it 13 bytes long.
    if (m_at + bytes > m_bytes.size()) m_bytes.resize(m_at + bytes);
    if (bytes != 0) std::memcpy(m_bytes.data() + m_at, buffer, bytes);
    m_at += bytes;
    if (written != nullptr) *written = bytes;
    return S_OK;
  }
  HRESULT Seek(long long move, DWORD origin, unsigned long long* position) override {
    const long long base = origin == STREAM_SEEK_SET ? 0 : origin == STREAM_SEEK_CUR ? (long long)m_at
                                                                                       : (long long)m_bytes.size();
    if (origin > STREAM_SEEK_END || base + move < 0) return E_INVALIDARG;
    m_at = size_t(base + move);
    // A seek past the end stops at the end instead of leaving a gap: with 10 bytes and the
    // position at 4, moving 20 from the current position gives 10, and 10 is what the caller is
    // told.
    if (m_at > m_bytes.size()) m_at = m_bytes.size();
    if (position != nullptr) *position = m_at;
    return S_OK;
  }

 private:
  std::vector<uint8_t> m_bytes;
  size_t m_at = 0;
};

// Gives the caller a block of its own with the same size and bytes, or null when the source cannot
// be locked or the allocation fails.
HGLOBAL CopyBlock(HGLOBAL block) {
  const SIZE_T size = GlobalSize(block);
  const void* from = GlobalLock(block);
  if (from == nullptr) return nullptr;
  HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, size);
  if (copy != nullptr && size != 0) std::memcpy(GlobalLock(copy), from, size);
  return copy;
}

class MemoryDataObject final : public RefCounted<IDataObject> {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (iid == IID_IUnknown || iid == IID_IDataObject) return Give(static_cast<IDataObject*>(this), object);
    return E_NOINTERFACE;
  }
  // Each call hands out a fresh copy, which the caller frees with ReleaseStgMedium; the stored
  // block stays with the object. The check by QueryGetData comes first because the map's [] would
  // otherwise add an empty entry for an unknown format.
  HRESULT GetData(FORMATETC* format, STGMEDIUM* medium) override {
    if (format == nullptr || medium == nullptr) return E_INVALIDARG;
    *medium = STGMEDIUM{};
    const HRESULT ok = QueryGetData(format);
    if (ok != S_OK) return ok;
    medium->tymed = TYMED_HGLOBAL;
    medium->hGlobal = CopyBlock(m_blocks[format->cfFormat]);
    return medium->hGlobal != nullptr ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT QueryGetData(FORMATETC* format) override {
    if (format == nullptr) return E_INVALIDARG;
    if (m_blocks.count(format->cfFormat) == 0) return DV_E_FORMATETC;
    // tymed is a mask of the media the caller can take, so one that lists several passes as long
    // as global memory is among them. The aspect is not looked at.
    if (!(format->tymed & TYMED_HGLOBAL)) return DV_E_TYMED;
    if (format->lindex != -1) return DV_E_LINDEX;
    return S_OK;
  }
  HRESULT SetData(FORMATETC* format, STGMEDIUM* medium, BOOL release) override {
    if (format == nullptr || medium == nullptr || medium->tymed != TYMED_HGLOBAL || medium->hGlobal == nullptr)
      return E_INVALIDARG;
    // With release set the object takes over the caller's block, which the caller must then leave
    // alone; otherwise it stores a copy and the caller keeps its own.
    HGLOBAL block = release ? medium->hGlobal : CopyBlock(medium->hGlobal);
    if (block == nullptr) return E_OUTOFMEMORY;
    auto& slot = m_blocks[format->cfFormat];
    // Setting a format again replaces its block. The old one is freed unless the same handle was
    // handed in again, which would leave the slot pointing at freed memory.
    if (slot != nullptr && slot != block) GlobalFree(slot);
    slot = block;
    return S_OK;
  }

 private:
  ~MemoryDataObject() override {
    for (const auto& [format, block] : m_blocks) GlobalFree(block);
  }
  // Each block here belongs to the object, whether taken over or copied, and is freed when it is
  // replaced or the object ends.
  std::map<CLIPFORMAT, HGLOBAL> m_blocks;
};

// ---- Registered targets ----

std::mutex gTargetLock;
// Guarded by gTargetLock. Each entry holds one reference to its target, given back when the entry
// is revoked or swept.
std::unordered_map<HWND, IDropTarget*> gTargets;

// Targets of windows that are gone are let go.
void SweepLocked() {
  for (auto it = gTargets.begin(); it != gTargets.end();) {
    if (IsWindow(it->first)) {
      ++it;
      continue;
    }
    it->second->Release();
    it = gTargets.erase(it);
  }
}

// A negative GetKeyState means the key is down. The state follows the messages this thread has
// retrieved, so it matches the message being handled rather than the keyboard at this instant.
// Left button with Ctrl gives MK_LBUTTON | MK_CONTROL.
DWORD KeyState() {
  DWORD keys = 0;
  if (GetKeyState(VK_LBUTTON) < 0) keys |= MK_LBUTTON;
  if (GetKeyState(VK_RBUTTON) < 0) keys |= MK_RBUTTON;
  if (GetKeyState(VK_MBUTTON) < 0) keys |= MK_MBUTTON;
  if (GetKeyState(VK_SHIFT) < 0) keys |= MK_SHIFT;
  if (GetKeyState(VK_CONTROL) < 0) keys |= MK_CONTROL;
  if (GetKeyState(VK_MENU) < 0) keys |= MK_ALT;
  return keys;
}

// What a target chose, kept to what the source allows; a choice the
// source does not allow falls back on the first allowed of copy, move and
// link.
DWORD Allowed(DWORD chosen, DWORD allowed) {
  // The scroll flag is split off first, so that it neither counts as a choice nor gets lost in the
  // fallback. A target choosing move where only copy and link are allowed gets copy; one choosing
  // nothing stays at nothing, with no fallback.
  const DWORD scroll = chosen & allowed & DROPEFFECT_SCROLL;
  chosen &= ~DROPEFFECT_SCROLL;
  if (chosen == DROPEFFECT_NONE) return scroll;
  DWORD kept = chosen & allowed;
  if (kept == DROPEFFECT_NONE)
    for (DWORD e : {DROPEFFECT_COPY, DROPEFFECT_MOVE, DROPEFFECT_LINK})
      if (allowed & e) {
        kept = e;
        break;
      }
  return kept | scroll;
}

// One drag's state: the target under the cursor and what it last chose.
struct Tracker {
  IDataObject* data;
  IDropSource* source;
  DWORD allowed;
  HWND window = nullptr;
  IDropTarget* target = nullptr;
  // Already narrowed by Allowed; DROPEFFECT_NONE means that a release of the button here would
  // drop nothing.
  DWORD effect = DROPEFFECT_NONE;
  bool display = false;  // the drag may go over other programs' windows
  bool foreign = false;  // it is over one that takes it

  void Leave() {
    if (target != nullptr) {
      target->DragLeave();
      target->Release();
    }
    target = nullptr;
    window = nullptr;
    effect = DROPEFFECT_NONE;
  }

  // Drops on the current target; the effect it reports.
  DWORD Drop(POINT at, DWORD keys) {
    if (target == nullptr || effect == DROPEFFECT_NONE) {
      Leave();
      return DROPEFFECT_NONE;
    }
    DWORD e = allowed;
    // The target is taken out of the tracker before it is called, so a later Leave cannot send it
    // DragLeave: Drop itself ends the visit. The reference is given back after the call.
    IDropTarget* dropOn = std::exchange(target, nullptr);
    window = nullptr;
    if (dropOn->Drop(data, keys, POINTL{at.x, at.y}, &e) != S_OK) e = DROPEFFECT_NONE;
    dropOn->Release();
    return Allowed(e, allowed) & ~DROPEFFECT_SCROLL;
  }

  // Moves the drag to a screen point. The reference DropTargetAt returns is either kept in target,
  // when the window or its target changed, or released at once, when they are the same as before.
  void Over(POINT at, DWORD keys) {
    HWND under = nullptr;
    IDropTarget* now = kwin::DropTargetAt(at, &under);
    // Outside our windows, another program's window may take the drop.
    if (display && now == nullptr && WindowFromPoint(at) == nullptr) {
      Leave();
      effect = kwin::DisplayDragOver(at, allowed);
      foreign = effect != DROPEFFECT_NONE;
      if (source != nullptr && source->GiveFeedback(effect) == DRAGDROP_S_USEDEFAULTCURSORS)
        SetCursor(LoadCursorW(nullptr, effect != DROPEFFECT_NONE ? IDC_ARROW : IDC_NO));
      return;
    }
    if (display) kwin::DisplayDragOver(POINT{-1, -1}, allowed);  // back over ours: the other window is left
    foreign = false;
    const POINTL p{at.x, at.y};
    if (under != window || now != target) {
      Leave();
      window = under;
      target = now;
      if (target != nullptr) {
        DWORD e = allowed;
        // The target gets the allowed effects and overwrites them with its choice. If it fails,
        // the effect is none but it stays the current target, so a later DragOver may still
        // accept.
        if (target->DragEnter(data, keys, p, &e) != S_OK) e = DROPEFFECT_NONE;
        effect = Allowed(e, allowed);
      }
    } else {
      if (now != nullptr) now->Release();
      if (target != nullptr) {
        DWORD e = allowed;
        if (target->DragOver(keys, p, &e) != S_OK) e = DROPEFFECT_NONE;
        effect = Allowed(e, allowed);
      }
    }
    if (source != nullptr && source->GiveFeedback(effect) == DRAGDROP_S_USEDEFAULTCURSORS)
      SetCursor(LoadCursorW(nullptr, (effect & ~DROPEFFECT_SCROLL) != 0 ? IDC_ARROW : IDC_NO));
  }
};

ATOM TrackerClass() {
  // The static's initializer registers the class once per process, on first use, even when several
  // threads start drags together.
  static const ATOM atom = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = &DefWindowProcW;
    wc.lpszClassName = L"KwinDragTracker";
    return RegisterClassExW(&wc);
  }();
  return atom;
}

}  // namespace

IStream* CreateMemoryStream(const void* bytes, size_t size) { return new MemoryStream(bytes, size); }

void ReleaseStgMedium(STGMEDIUM* medium) {
  if (medium == nullptr) return;
  // When the medium names an object to release, that object looks after the storage, so nothing
  // else may be freed here. The medium is cleared at the end, which makes a second call on it do
  // nothing.
  if (medium->pUnkForRelease != nullptr) {
    medium->pUnkForRelease->Release();
  } else {
    switch (medium->tymed) {
      case TYMED_HGLOBAL:
      case TYMED_MFPICT:
        if (medium->hGlobal != nullptr) GlobalFree(medium->hGlobal);
        break;
      case TYMED_FILE: CoTaskMemFree(medium->lpszFileName); break;
      case TYMED_ISTREAM:
        if (medium->pstm != nullptr) medium->pstm->Release();
        break;
      default: break;
    }
  }
  *medium = STGMEDIUM{};
}

IDataObject* CreateDataObject() { return new MemoryDataObject; }

IDataObject* CreateFileListDataObject(const std::vector<std::wstring>& paths) {
  IDataObject* object = CreateDataObject();
  FORMATETC f{CLIPFORMAT(CF_HDROP), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM m{};
  m.tymed = TYMED_HGLOBAL;
  m.hGlobal = DragCreateFileList(paths, POINT{0, 0}, FALSE);
  // TRUE passes the new block to the object, so it is not freed here.
  if (m.hGlobal != nullptr) object->SetData(&f, &m, TRUE);
  return object;
}

// Takes a snapshot: later changes to the clipboard do not reach the object returned.
HRESULT OleGetClipboard(IDataObject** data) {
  if (data == nullptr) return E_INVALIDARG;
  *data = nullptr;
  if (!OpenClipboard(nullptr)) return E_FAIL;
  IDataObject* object = CreateDataObject();
  for (UINT format = EnumClipboardFormats(0); format != 0; format = EnumClipboardFormats(format)) {
    HANDLE block = GetClipboardData(format);
    if (block == nullptr) continue;
    FORMATETC f{CLIPFORMAT(format), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM m{};
    m.tymed = TYMED_HGLOBAL;
    m.hGlobal = block;
    // The block belongs to the clipboard, so FALSE makes the object store a copy that outlives
    // CloseClipboard.
    object->SetData(&f, &m, FALSE);
  }
  CloseClipboard();
  *data = object;
  return S_OK;
}

HRESULT RegisterDragDrop(HWND hwnd, IDropTarget* target) {
  if (!IsWindow(hwnd)) return DRAGDROP_E_INVALIDHWND;
  if (target == nullptr) return E_INVALIDARG;
  std::lock_guard guard(gTargetLock);
  SweepLocked();
  if (gTargets.count(hwnd) != 0) return DRAGDROP_E_ALREADYREGISTERED;
  target->AddRef();
  gTargets[hwnd] = target;
  return S_OK;
}

HRESULT RevokeDragDrop(HWND hwnd) {
  IDropTarget* target = nullptr;
  {
    std::lock_guard guard(gTargetLock);
    const auto it = gTargets.find(hwnd);
    if (it == gTargets.end()) return DRAGDROP_E_NOTREGISTERED;
    target = it->second;
    gTargets.erase(it);
  }
  // Released after the lock is given up, because this may be the last reference: a target's
  // cleanup that registers or revokes another window would otherwise wait on a mutex its own
  // thread holds.
  target->Release();
  return S_OK;
}

namespace kwin {

IDropTarget* DropTargetAt(POINT screen, HWND* window) {
  *window = nullptr;
  std::lock_guard guard(gTargetLock);
  SweepLocked();
  // Climbs from the innermost window to its parents, so a button without a target inside a
  // registered dialog finds the dialog's. The target comes back with a reference the caller must
  // release; without one, both the result and the window are null.
  for (HWND at = WindowFromPoint(screen); at != nullptr; at = GetAncestor(at, GA_PARENT)) {
    const auto it = gTargets.find(at);
    if (it == gTargets.end()) continue;
    if (!IsWindowEnabled(at)) return nullptr;  // a window a modal one disabled takes nothing
    *window = at;
    it->second->AddRef();
    return it->second;
  }
  return nullptr;
}


// Wraps the file-local Tracker in a named type, so that callers elsewhere can hold a pointer to it
// without seeing inside.
struct DropTracking {
  Tracker tracker;
};

DropTracking* StartDropTracking(IDataObject* data, DWORD allowed) {
  data->AddRef();
  // No source is given, so this tracking sends no feedback and leaves the cursor alone. The
  // reference taken on the data is held until FinishDropTracking.
  return new DropTracking{Tracker{data, nullptr, allowed}};
}

DWORD TrackDropOver(DropTracking* tracking, POINT screen, DWORD keys) {
  tracking->tracker.Over(screen, keys);
  return tracking->tracker.effect;
}

// Ends the tracking and deletes it, so the pointer must not be used again. A drop goes to the
// target of the last TrackDropOver; the point passed here is only reported to it, not looked up.
DWORD FinishDropTracking(DropTracking* tracking, POINT screen, DWORD keys, bool drop) {
  DWORD effect = DROPEFFECT_NONE;
  if (drop)
    effect = tracking->tracker.Drop(screen, keys);
  else
    tracking->tracker.Leave();
  tracking->tracker.data->Release();
  delete tracking;
  return effect;
}

}  // namespace kwin

// Runs the drag to its end on the calling thread. It returns DRAGDROP_S_DROP with the effect
// carried out, DRAGDROP_S_CANCEL with no effect, or whatever failure the source's
// QueryContinueDrag gave.
HRESULT DoDragDrop(IDataObject* data, IDropSource* source, DWORD allowedEffects, DWORD* effect) {
  if (effect != nullptr) *effect = DROPEFFECT_NONE;
  if (data == nullptr || source == nullptr || effect == nullptr) return E_INVALIDARG;
  // Mouse input of the drag comes to this thread, wherever the cursor is.
  TrackerClass();
  HWND tracker = CreateWindowExW(0, L"KwinDragTracker", L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  if (tracker == nullptr) return E_OUTOFMEMORY;
  SetCapture(tracker);
  Tracker t{data, source, allowedEffects};
  t.display = kwin::BeginDisplayDrag(data);
  // The drag follows the points of the input as it comes; the first one
  // enters the window under it.
  POINT cursor{};
  GetCursorPos(&cursor);
  HRESULT result = S_OK;
  while (result == S_OK) {
    MSG msg;
    if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      // Without a display no more input will come: the drag is given up.
      if (!kwin::DisplayAttached()) {
        result = DRAGDROP_S_CANCEL;
        break;
      }
      WaitMessage();
      continue;
    }
    if (msg.message == WM_QUIT) {
      // The quit message was removed from the queue, so it is posted again for the caller's own
      // loop to see.
      PostQuitMessage(int(msg.wParam));
      result = DRAGDROP_S_CANCEL;
      break;
    }
    const bool mouse = msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST;
    const bool key = msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST;
    if (!mouse && !key) {
      DispatchMessageW(&msg);
      // Painting, timers and the like go on during the drag, and their handlers may move the
      // capture; it is taken back so that mouse input keeps coming here. Mouse and key messages
      // are consumed by the drag and not dispatched.
      if (GetCapture() != tracker) SetCapture(tracker);
      continue;
    }
    const bool escape = (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) && msg.wParam == VK_ESCAPE;
    const DWORD keys = KeyState();
    // The source is asked before the target hears of the move. The message that ends the drag
    // therefore causes no further DragOver, and the drop goes to the target entered by an earlier
    // one.
    result = source->QueryContinueDrag(escape ? TRUE : FALSE, keys);
    if (mouse) cursor = msg.pt;
    // Ctrl, Shift and Alt also reach the target, at the last mouse point, since it may switch
    // between copy, move and link without the mouse moving.
    if (result == S_OK && (mouse || msg.wParam == VK_CONTROL || msg.wParam == VK_SHIFT || msg.wParam == VK_MENU))
      t.Over(cursor, keys);
  }
  // A drop on another program's window is that window's; the drag over
  // other programs ends either way.
  const bool there = result == DRAGDROP_S_DROP && t.foreign;
  const DWORD theirs = t.display ? kwin::FinishDisplayDrag(there) : DROPEFFECT_NONE;
  if (there) {
    *effect = Allowed(theirs, allowedEffects) & ~DROPEFFECT_SCROLL;
    if (*effect == DROPEFFECT_NONE) result = DRAGDROP_S_CANCEL;
  } else if (result == DRAGDROP_S_DROP && t.target != nullptr && t.effect != DROPEFFECT_NONE) {
    *effect = t.Drop(cursor, KeyState());
  } else {
    t.Leave();
    // Letting go where no target accepts counts as a cancel, so DRAGDROP_S_DROP is not returned
    // for a drop that never took place.
    if (result == DRAGDROP_S_DROP) result = DRAGDROP_S_CANCEL;
  }
  if (GetCapture() == tracker) ReleaseCapture();
  DestroyWindow(tracker);
  return result;
}

// ---- The shell file list ----

namespace {

// Size of the block's leading part: five 32-bit fields at offsets 0, 4, 8, 12 and 16, holding the
// offset of the first name, the point's x and y, the non-client flag and the wide-character flag.
constexpr size_t kHeader = 20;

// Copying the bytes avoids a misaligned read, as the pointer need not sit on a 4-byte boundary.
uint32_t Read32(const BYTE* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

void Write32(BYTE* p, uint32_t v) { std::memcpy(p, &v, 4); }

}  // namespace

HGLOBAL DragCreateFileList(const std::vector<std::wstring>& paths, POINT point, BOOL nonClient) {
  std::vector<std::u16string> names;
  size_t bytes = 0;
  for (const std::wstring& path : paths) {
    names.push_back(win32_text::ToUtf16(path.c_str(), path.size()));
    // Counted after conversion, in UTF-16 units of 2 bytes plus the ending 0: a character outside
    // the basic plane takes two units, so the length of the wstring may be too small.
    bytes += 2 * (names.back().size() + 1);
  }
  HGLOBAL block = GlobalAlloc(GHND, bytes + 31);
  auto* p = static_cast<BYTE*>(GlobalLock(block));
  if (p == nullptr) return nullptr;
  Write32(p, kHeader);
  Write32(p + 4, uint32_t(point.x));
  Write32(p + 8, uint32_t(point.y));
  Write32(p + 12, nonClient ? 1 : 0);
  Write32(p + 16, 1);
  size_t at = kHeader;
  for (const std::u16string& name : names) {
    // Each unit is written low byte first, the order ReadFileList expects. A 4-unit first name
    // fills offsets 20 to 27, its 0 sits at 28 and the next name starts at 30.
    for (char16_t unit : name) p[at] = BYTE(unit & 0xFF), p[at + 1] = BYTE(unit >> 8), at += 2;
    at += 2;  // the name's 0 (the block is zeroed), and after the last the list's
  }
  GlobalUnlock(block);
  return block;
}

// Returns an empty list when the block is too short for its header or the names' offset falls
// inside the header or past the end. An empty name ends the list, so none can appear in the
// result.
std::vector<std::wstring> ReadFileList(const BYTE* bytes, size_t size) {
  std::vector<std::wstring> out;
  if (bytes == nullptr || size < kHeader) return out;
  const size_t first = Read32(bytes);
  const bool wide = Read32(bytes + 16) != 0;
  if (first < kHeader || first >= size) return out;
  size_t at = first;
  if (wide) {
    while (at + 2 <= size) {
      std::u16string name;
      // Both loops stop at the block's end as well as at a 0, so an unterminated last name is
      // still returned, and an odd byte left over is ignored.
      while (at + 2 <= size) {
        const char16_t unit = char16_t(bytes[at] | (bytes[at + 1] << 8));
        at += 2;
        if (unit == 0) break;
        name.push_back(unit);
      }
      if (name.empty()) break;  // the list's final 0, or the block's end
      out.push_back(win32_text::FromUtf16(name.data(), name.size()));
    }
  } else {
    // Narrow names are read byte for byte (Latin-1).
    while (at < size) {
      std::wstring name;
      while (at < size && bytes[at] != 0) name.push_back(wchar_t(bytes[at++]));
      ++at;
      if (name.empty()) break;
      out.push_back(std::move(name));
    }
  }
  return out;
}

// An index of 0xFFFFFFFF asks for the number of names, and a null buffer for a name's length
// without its 0. The list is parsed anew on each call.
UINT DragQueryFileW(HDROP drop, UINT index, wchar_t* buffer, UINT size) {
  const auto* bytes = static_cast<const BYTE*>(GlobalLock(drop));
  if (bytes == nullptr) return 0;
  const std::vector<std::wstring> names = ReadFileList(bytes, GlobalSize(drop));
  if (index == 0xFFFFFFFFu) return UINT(names.size());
  if (index >= names.size()) return 0;
  const std::wstring& name = names[index];
  if (buffer == nullptr) return UINT(name.size());
  if (size == 0) return 0;
  // One place is kept for the ending 0, so a name of 10 characters read into a buffer of 4 gives 3
  // characters and returns 3.
  const size_t n = std::min<size_t>(name.size(), size - 1);
  std::wmemcpy(buffer, name.data(), n);
  buffer[n] = 0;
  return UINT(n);
}

BOOL DragQueryPoint(HDROP drop, POINT* point) {
  const auto* bytes = static_cast<const BYTE*>(GlobalLock(drop));
  if (bytes == nullptr || point == nullptr || GlobalSize(drop) < kHeader) return FALSE;
  // The cast to LONG brings back negative coordinates, which were stored as unsigned. The point is
  // filled in even when the result is FALSE because the drop fell outside the client area.
  point->x = LONG(Read32(bytes + 4));
  point->y = LONG(Read32(bytes + 8));
  return Read32(bytes + 12) == 0 ? TRUE : FALSE;
}

UINT PreferredDropEffectFormat() {
  // Registering the same name gives the same number in every program of the session, so the number
  // is asked for once and kept.
  static const UINT format = RegisterClipboardFormatW(L"Preferred DropEffect");
  return format;
}
