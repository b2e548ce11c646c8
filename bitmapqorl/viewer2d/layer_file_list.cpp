/*
 * Reads image files into layered bitmaps through C2DIo and keeps each successful read in the base
 * class cache under its path. The bitmap loads and the copy made for the base class go through
 * ReadDocument, which takes the list's lock, tries the cache and reads the file only when the
 * cached document doesn't fit the entry. A document is read at one frame, so entries naming
 * different frames of one file take turns in the cache.
 */
#include "bitmapqorl/viewer2d/layer_file_list.h"

#include "bitmapqorl/bitmaps/layer_bitmap.h"
#include "bitmapqorl/io2d/two_d_io.h"
#include "platform/mfc/win_app.h"

namespace {

// Every layer of a document.
constexpr unsigned int kAllLayers = 0xFFFFFFF;
// I/O flags of a read: loading, silent on request.
constexpr unsigned int kReadLoud = 1;
constexpr unsigned int kReadSilent = 3;

// Whether a cached document is the one an entry asks for.
bool Matches(const CLayerBitmap& document, const DocumentFileInfo* info) {
  const auto* entry = dynamic_cast<const LayerDocumentInfo*>(info);
  if (entry == nullptr) return true;
  if (entry->frame != LayerDocumentInfo::kAny) return document.GetFileCurrentFrame() == entry->frame;
  if (entry->layer != LayerDocumentInfo::kAny)
    return entry->layer < static_cast<unsigned int>(document.GetLayersNumber(kAllLayers));
  return true;
}

}  // namespace

// Once the base destructor runs, virtual calls no longer reach the DeleteDocument override here.
CLayerFileList::~CLayerFileList() {
  // The documents are deleted while this class still exists.
  RemoveAll();
}

DocumentFileInfo* CLayerFileList::GetDocumentFileInfo(const CFileNameSpec& path) const {
  auto* entry = new LayerDocumentInfo(path.GetFileName());
  entry->SetFilePath(path);
  return entry;
}

// The cast back to the real type is what makes the bitmap's destructor run.
void CLayerFileList::DeleteDocument(void* document) const { delete static_cast<CLayerBitmap*>(document); }

const void* CLayerFileList::ReadDocument(const DocumentFileInfo* info, unsigned int flags, CWnd*) const {
  if (info == nullptr) return nullptr;
  // Held for the whole read: the interface thread and a thumbnail worker
  // never read one list at once.
  CXSingleLock lock(&m_lock, true);
  const CFileNameSpec& path = info->GetFilePath();
  if (auto* cached = static_cast<CLayerBitmap*>(GetCachedDocument(path))) {
    if (Matches(*cached, info)) return cached;
    RemoveDocumentFromCache(path, false);
  }
  const auto* entry = dynamic_cast<const LayerDocumentInfo*>(info);
  // A plain entry, or one with no frame, reads frame 0.
  const unsigned int frame = entry != nullptr && entry->frame != LayerDocumentInfo::kAny ? entry->frame : 0;
  C2DIo reader(path, (flags & LAYERLIST_SILENT) ? kReadSilent : kReadLoud, AfxGetMainWnd());
  CLayerBitmap* document = reader.PrepareReading() == IO_BITMAP_READY ? reader.Read(static_cast<int>(frame)) : nullptr;
  // A failed read adds nothing to the cache, so the next request tries the file again.
  if (document != nullptr) AddDocumentToCache(path, document, 0);
  return document;
}

CLayerBitmap* CLayerFileList::GetDocumentBitmap(const DocumentFileInfo* info, const CSize&, unsigned int flags,
                                                CWnd* owner) const {
  const auto* document = static_cast<const CLayerBitmap*>(ReadDocument(info, flags, owner));
  return document != nullptr ? document->Copy(kAllLayers) : nullptr;
}

const DocumentFileInfo* CLayerFileList::Entry(unsigned int index) const {
  // The comparison is unsigned, so an index of -1 converted to 0xFFFFFFFF gives null as well.
  return index < GetFileNbr() ? m_entries[static_cast<int>(index)] : nullptr;
}

const CLayerBitmap* CLayerFileList::LoadLayerBitmap(const CFileNameSpec& path, unsigned int flags, CWnd* owner) {
  return LoadLayerBitmap(GetFileIndex(path), flags, owner);
}

const CLayerBitmap* CLayerFileList::LoadLayerBitmap(unsigned int index, unsigned int flags, CWnd* owner) {
  const DocumentFileInfo* entry = Entry(index);
  return entry != nullptr ? static_cast<const CLayerBitmap*>(ReadDocument(entry, flags, owner)) : nullptr;
}

Bitmap* CLayerFileList::LoadBitmapW(const CFileNameSpec& path, unsigned int flags, CWnd* owner) {
  return LoadBitmapW(GetFileIndex(path), flags, owner);
}

// The flags and window passed in are ignored.
Bitmap* CLayerFileList::LoadBitmapW(unsigned int index, unsigned int, CWnd*) {
  const DocumentFileInfo* entry = Entry(index);
  if (entry == nullptr) return nullptr;
  auto* document = static_cast<CLayerBitmap*>(const_cast<void*>(ReadDocument(entry, LAYERLIST_SILENT, nullptr)));
  if (document == nullptr) return nullptr;
  const auto* layered = dynamic_cast<const LayerDocumentInfo*>(entry);
  // ReadDocument doesn't compare a freshly read document with the entry, so the frame is checked
  // here.
  if (layered != nullptr && layered->frame != LayerDocumentInfo::kAny &&
      document->GetFileCurrentFrame() != layered->frame)
    return nullptr;
  if (layered != nullptr && layered->layer != LayerDocumentInfo::kAny) return document->GetLayer(layered->layer);
  return document->GetStandardLayer(1);
}
