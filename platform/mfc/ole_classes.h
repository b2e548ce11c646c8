// The class library's OLE drag-and-drop classes over the window layer's
// data objects: a data object's reader (COleDataObject), a data source
// that offers global memory blocks (COleDataSource), the drop source of a
// modal drag (COleDropSource) and a window's drop target (COleDropTarget),
// whose virtual operations see points in the window's client coordinates.
#pragma once

#include "platform/mfc/cmd_target.h"
#include "platform/mfc/geometry_types.h"
#include "platform/win32/drag_drop.h"

class CWnd;
using SCODE = HRESULT;

class COleDataObject {
 public:
  COleDataObject() = default;
  ~COleDataObject() { Release(); }
  COleDataObject(const COleDataObject&) = delete;
  COleDataObject& operator=(const COleDataObject&) = delete;

  // With autoRelease the reader releases the object when done.
  void Attach(IDataObject* data, BOOL autoRelease = TRUE);
  IDataObject* Detach();
  void Release();
  // A snapshot of the clipboard.
  BOOL AttachClipboard();
  IDataObject* GetIDataObject(BOOL addRef);

  BOOL IsDataAvailable(CLIPFORMAT format, FORMATETC* formatEtc = nullptr);
  // The medium of the format (any medium unless formatEtc says which).
  BOOL GetData(CLIPFORMAT format, STGMEDIUM* medium, FORMATETC* formatEtc = nullptr);
  // A global memory copy the caller frees; null when not offered so.
  HGLOBAL GetGlobalData(CLIPFORMAT format, FORMATETC* formatEtc = nullptr);

 private:
  IDataObject* m_data = nullptr;
  BOOL m_autoRelease = FALSE;
};

class COleDropSource : public CCmdTarget {
  DECLARE_DYNAMIC(COleDropSource)
 public:
  COleDropSource() = default;
  ~COleDropSource() override = default;

  // Escape cancels; the release of the mouse button that drags drops.
  virtual SCODE QueryContinueDrag(BOOL escapePressed, DWORD keyState);
  // The standard drag cursors.
  virtual SCODE GiveFeedback(DROPEFFECT effect);

  // The layer's drop source that calls this object.
  IDropSource* GetInterface();

 private:
  struct Bridge final : IDropSource {
    COleDropSource* owner = nullptr;
    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT QueryContinueDrag(BOOL escape, DWORD keys) override { return owner->QueryContinueDrag(escape, keys); }
    HRESULT GiveFeedback(DWORD effect) override { return owner->GiveFeedback(effect); }
  };
  Bridge m_bridge;
};

// A reference-counted data source: it starts with one reference, which
// ExternalRelease (or InternalRelease) gives back, deleting the object.
class COleDataSource : public CCmdTarget {
  DECLARE_DYNAMIC(COleDataSource)
 public:
  COleDataSource();
  ~COleDataSource() override;

  // The source takes the block.
  void CacheGlobalData(CLIPFORMAT format, HGLOBAL block, FORMATETC* formatEtc = nullptr);
  void Empty();
  // The modal drag with this source's data; the effect the target chose,
  // DROPEFFECT_NONE when cancelled. The start rectangle is not waited for.
  DROPEFFECT DoDragDrop(DWORD allowedEffects = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK,
                        const RECT* startDrag = nullptr, COleDropSource* dropSource = nullptr);

  IDataObject* GetDataObject() { return m_data; }
  ULONG ExternalAddRef() { return ++m_refs; }
  ULONG ExternalRelease();
  ULONG InternalRelease() { return ExternalRelease(); }

 private:
  IDataObject* m_data;
  ULONG m_refs = 1;
};

class COleDropTarget : public CCmdTarget {
  DECLARE_DYNAMIC(COleDropTarget)
 public:
  COleDropTarget();
  ~COleDropTarget() override;

  BOOL Register(CWnd* window);
  void Revoke();
  CWnd* GetWindow() const { return m_window; }

  virtual DROPEFFECT OnDragEnter(CWnd* window, COleDataObject* data, DWORD keyState, CPoint point);
  virtual DROPEFFECT OnDragOver(CWnd* window, COleDataObject* data, DWORD keyState, CPoint point);
  virtual void OnDragLeave(CWnd* window);
  virtual BOOL OnDrop(CWnd* window, COleDataObject* data, DROPEFFECT effect, CPoint point);
  // (DROPEFFECT)-1 lets OnDrop handle the drop.
  virtual DROPEFFECT OnDropEx(CWnd* window, COleDataObject* data, DROPEFFECT dropDefault, DROPEFFECT dropList,
                              CPoint point);

  // The layer's drop target that calls this object.
  IDropTarget* GetInterface() { return &m_bridge; }

 private:
  struct Bridge final : IDropTarget {
    COleDropTarget* owner = nullptr;
    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT DragEnter(IDataObject* data, DWORD keys, POINTL point, DWORD* effect) override;
    HRESULT DragOver(DWORD keys, POINTL point, DWORD* effect) override;
    HRESULT DragLeave() override;
    HRESULT Drop(IDataObject* data, DWORD keys, POINTL point, DWORD* effect) override;
  };
  CPoint ClientPoint(POINTL point) const;
  Bridge m_bridge;
  CWnd* m_window = nullptr;
  COleDataObject m_current;  // the data of the drag under way
};
