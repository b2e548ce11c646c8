// The OLE drag-and-drop classes.
#include "platform/mfc/ole_classes.h"

#include <cstring>

#include "platform/mfc/wnd.h"
#include "platform/win32/window_input.h"
#include "platform/win32/window_position.h"

// IMPLEMENT_DYNAMIC records no creator, so CreateObject on the records of these three classes
// returns null.
IMPLEMENT_DYNAMIC(COleDropSource, CCmdTarget)
IMPLEMENT_DYNAMIC(COleDataSource, CCmdTarget)
IMPLEMENT_DYNAMIC(COleDropTarget, CCmdTarget)

namespace {

FORMATETC FormatOf(CLIPFORMAT format, const FORMATETC* given) {
  // A given FORMATETC wins outright and the format argument is then ignored. Otherwise tymed is a
  // mask of every medium the reader accepts, and -1 asks for the whole content.
  if (given != nullptr) return *given;
  return FORMATETC{format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL | TYMED_FILE | TYMED_ISTREAM | TYMED_MFPICT};
}

}  // namespace

// ---- COleDataObject ----

void COleDataObject::Attach(IDataObject* data, BOOL autoRelease) {
  // The previous object is let go first. No reference is added here: with autoRelease the caller's
  // own reference passes to the reader.
  Release();
  m_data = data;
  m_autoRelease = autoRelease;
}

IDataObject* COleDataObject::Detach() {
  // The caller takes over the reference the reader held. Clearing both members keeps the
  // destructor from releasing it.
  IDataObject* data = m_data;
  m_data = nullptr;
  m_autoRelease = FALSE;
  return data;
}

void COleDataObject::Release() {
  if (m_data != nullptr && m_autoRelease) m_data->Release();
  m_data = nullptr;
  m_autoRelease = FALSE;
}

BOOL COleDataObject::AttachClipboard() {
  IDataObject* data = nullptr;
  // A failure leaves whatever was attached before in place. On success the call has already given
  // us a reference, hence the TRUE for autoRelease.
  if (FAILED(OleGetClipboard(&data))) return FALSE;
  Attach(data, TRUE);
  return TRUE;
}

IDataObject* COleDataObject::GetIDataObject(BOOL addRef) {
  // Without addRef the pointer is borrowed and is good only while the reader keeps the object
  // attached.
  if (m_data != nullptr && addRef) m_data->AddRef();
  return m_data;
}

BOOL COleDataObject::IsDataAvailable(CLIPFORMAT format, FORMATETC* formatEtc) {
  if (m_data == nullptr) return FALSE;
  FORMATETC f = FormatOf(format, formatEtc);
  // Compared with S_OK rather than SUCCEEDED, because S_FALSE is a success code too and must not
  // count as available.
  return m_data->QueryGetData(&f) == S_OK ? TRUE : FALSE;
}

// On success the medium belongs to the caller, who frees it with ReleaseStgMedium.
BOOL COleDataObject::GetData(CLIPFORMAT format, STGMEDIUM* medium, FORMATETC* formatEtc) {
  if (m_data == nullptr || medium == nullptr) return FALSE;
  FORMATETC f = FormatOf(format, formatEtc);
  *medium = STGMEDIUM{};
  return m_data->GetData(&f, medium) == S_OK ? TRUE : FALSE;
}

HGLOBAL COleDataObject::GetGlobalData(CLIPFORMAT format, FORMATETC* formatEtc) {
  FORMATETC f = FormatOf(format, formatEtc);
  // Set even when formatEtc was given, so a caller's other media are not asked for.
  f.tymed = TYMED_HGLOBAL;
  STGMEDIUM medium{};
  if (!GetData(format, &medium, &f)) return nullptr;
  // A source may answer with another medium than the one asked for, and that must be released here
  // because the caller never sees it.
  if (medium.tymed != TYMED_HGLOBAL) {
    ReleaseStgMedium(&medium);
    return nullptr;
  }
  // A block another object still owns is copied.
  if (medium.pUnkForRelease == nullptr) return medium.hGlobal;
  const SIZE_T size = GlobalSize(medium.hGlobal);
  HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, size);
  if (copy != nullptr && size != 0) std::memcpy(GlobalLock(copy), GlobalLock(medium.hGlobal), size);
  // Comes after the copy, since releasing through pUnkForRelease lets the owner free the original
  // block.
  ReleaseStgMedium(&medium);
  return copy;
}

// ---- COleDropSource ----

HRESULT COleDropSource::Bridge::QueryInterface(REFIID iid, void** object) {
  // Hands out the bridge without counting a reference: it is a member of its owner, its AddRef and
  // Release return fixed numbers, and it lives exactly as long as the owner.
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (!(iid == IID_IUnknown || iid == IID_IDropSource)) return E_NOINTERFACE;
  *object = static_cast<IDropSource*>(this);
  return S_OK;
}

SCODE COleDropSource::QueryContinueDrag(BOOL escapePressed, DWORD keyState) {
  // Escape is tested first, so it cancels even when the button is released at the same moment.
  if (escapePressed) return DRAGDROP_S_CANCEL;
  if (!(keyState & MK_LBUTTON)) return DRAGDROP_S_DROP;
  return S_OK;
}

SCODE COleDropSource::GiveFeedback(DROPEFFECT) { return DRAGDROP_S_USEDEFAULTCURSORS; }

IDropSource* COleDropSource::GetInterface() {
  // The owner is set here and not in the constructor, so the bridge must be obtained through this
  // method before it is called.
  m_bridge.owner = this;
  return &m_bridge;
}

// ---- COleDataSource ----

COleDataSource::COleDataSource() : m_data(CreateDataObject()) {}

COleDataSource::~COleDataSource() { m_data->Release(); }

ULONG COleDataSource::ExternalRelease() {
  // The count is kept in a local because the member is gone after the delete. An object on the
  // stack must therefore never give back its first reference.
  const ULONG left = --m_refs;
  if (left == 0) delete this;
  return left;
}

void COleDataSource::CacheGlobalData(CLIPFORMAT format, HGLOBAL block, FORMATETC* formatEtc) {
  if (block == nullptr) return;
  FORMATETC f = FormatOf(format, formatEtc);
  f.tymed = TYMED_HGLOBAL;
  STGMEDIUM medium{};
  medium.tymed = TYMED_HGLOBAL;
  medium.hGlobal = block;
  // TRUE passes the block to the data object. If that fails it is freed here, so the caller must
  // not touch the block after this call either way.
  if (m_data->SetData(&f, &medium, TRUE) != S_OK) GlobalFree(block);
}

// Starts over with a fresh data object. Whoever holds a reference to the old one keeps its data,
// but a pointer borrowed from GetDataObject may no longer be valid.
void COleDataSource::Empty() {
  m_data->Release();
  m_data = CreateDataObject();
}

DROPEFFECT COleDataSource::DoDragDrop(DWORD allowedEffects, const RECT*, COleDropSource* dropSource) {
  COleDropSource standard;
  COleDropSource* source = dropSource != nullptr ? dropSource : &standard;
  DWORD effect = DROPEFFECT_NONE;
  if (::DoDragDrop(m_data, source->GetInterface(), allowedEffects, &effect) != DRAGDROP_S_DROP)
    return DROPEFFECT_NONE;
  return effect;
}

// ---- COleDropTarget ----

COleDropTarget::COleDropTarget() { m_bridge.owner = this; }

// The registration points at m_bridge, so it must end before that member is destroyed.
COleDropTarget::~COleDropTarget() { Revoke(); }

BOOL COleDropTarget::Register(CWnd* window) {
  if (window == nullptr || window->m_hWnd == nullptr) return FALSE;
  if (RegisterDragDrop(window->m_hWnd, &m_bridge) != S_OK) return FALSE;
  // Set only after the registration succeeded, so that Revoke undoes nothing that was not done.
  m_window = window;
  return TRUE;
}

void COleDropTarget::Revoke() {
  m_current.Release();
  if (m_window == nullptr) return;
  // Reads the handle from the window object, so Revoke has to run while that object still exists.
  RevokeDragDrop(m_window->m_hWnd);
  m_window = nullptr;
}

// The defaults refuse every drag; a derived class overrides the operations it supports.
DROPEFFECT COleDropTarget::OnDragEnter(CWnd*, COleDataObject*, DWORD, CPoint) { return DROPEFFECT_NONE; }
DROPEFFECT COleDropTarget::OnDragOver(CWnd*, COleDataObject*, DWORD, CPoint) { return DROPEFFECT_NONE; }
void COleDropTarget::OnDragLeave(CWnd*) {}
BOOL COleDropTarget::OnDrop(CWnd*, COleDataObject*, DROPEFFECT, CPoint) { return FALSE; }
DROPEFFECT COleDropTarget::OnDropEx(CWnd*, COleDataObject*, DROPEFFECT, DROPEFFECT, CPoint) {
  return DROPEFFECT(-1);
}

CPoint COleDropTarget::ClientPoint(POINTL point) const {
  POINT p{point.x, point.y};
  if (m_window != nullptr) ::ScreenToClient(m_window->m_hWnd, &p);
  return CPoint(p.x, p.y);
}

HRESULT COleDropTarget::Bridge::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (!(iid == IID_IUnknown || iid == IID_IDropTarget)) return E_NOINTERFACE;
  *object = static_cast<IDropTarget*>(this);
  return S_OK;
}

HRESULT COleDropTarget::Bridge::DragEnter(IDataObject* data, DWORD keys, POINTL point, DWORD* effect) {
  if (effect == nullptr) return E_INVALIDARG;
  // The parameter works both ways: it brings in the effects the source allows and takes back the
  // chosen one. With copy and link allowed (1 | 4 = 5), a target answering move (2) ends up with
  // 0, while the scroll flag always passes.
  const DWORD allowed = *effect;
  *effect = DROPEFFECT_NONE;
  if (owner->m_window == nullptr || data == nullptr) return S_OK;
  // Attach with TRUE will release the object later, so it needs a reference of its own. The data
  // stays attached because DragOver is not given it again.
  data->AddRef();
  owner->m_current.Attach(data, TRUE);
  *effect = owner->OnDragEnter(owner->m_window, &owner->m_current, keys, owner->ClientPoint(point)) &
            (allowed | DROPEFFECT_SCROLL);
  return S_OK;
}

HRESULT COleDropTarget::Bridge::DragOver(DWORD keys, POINTL point, DWORD* effect) {
  if (effect == nullptr) return E_INVALIDARG;
  const DWORD allowed = *effect;
  *effect = DROPEFFECT_NONE;
  // Without data from an earlier DragEnter there is nothing to offer the target, and the effect
  // stays none.
  if (owner->m_window == nullptr || owner->m_current.GetIDataObject(FALSE) == nullptr) return S_OK;
  *effect = owner->OnDragOver(owner->m_window, &owner->m_current, keys, owner->ClientPoint(point)) &
            (allowed | DROPEFFECT_SCROLL);
  return S_OK;
}

HRESULT COleDropTarget::Bridge::DragLeave() {
  // The target is told before the data is released, so the data of the drag is still attached
  // during the call.
  if (owner->m_window != nullptr) owner->OnDragLeave(owner->m_window);
  owner->m_current.Release();
  return S_OK;
}

HRESULT COleDropTarget::Bridge::Drop(IDataObject* data, DWORD keys, POINTL point, DWORD* effect) {
  if (effect == nullptr) return E_INVALIDARG;
  const DWORD allowed = *effect;
  *effect = DROPEFFECT_NONE;
  if (owner->m_window == nullptr || data == nullptr) return S_OK;
  data->AddRef();
  owner->m_current.Attach(data, TRUE);
  CWnd* window = owner->m_window;
  const CPoint at = owner->ClientPoint(point);
  // The effect the target would give now is the drop's default.
  const DROPEFFECT byDefault = owner->OnDragOver(window, &owner->m_current, keys, at) & allowed;
  // OnDropEx gets the first chance; -1 passes the drop to OnDrop. With copy and move allowed (3)
  // and OnDragOver answering copy (1), a TRUE from OnDrop reports 1 and a FALSE reports 0.
  DROPEFFECT done = owner->OnDropEx(window, &owner->m_current, byDefault, allowed, at);
  if (done == DROPEFFECT(-1)) done = owner->OnDrop(window, &owner->m_current, byDefault, at) ? byDefault : 0;
  owner->m_current.Release();
  *effect = done & allowed;
  return S_OK;
}
