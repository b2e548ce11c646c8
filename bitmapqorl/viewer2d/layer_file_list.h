// The document list of image files: layered bitmaps read through the 2D
// reader, cached by path under the list's lock (the user-interface thread
// and a thumbnail worker may read at once), with lookups of the layer an
// entry stands for.
#pragma once

#include "qorltools/files/document_file_list.h"

class Bitmap;

// An entry of the list: the layer and the file frame it stands for; each
// (unsigned)-1 for the standard layer and the file's default frame.
class LayerDocumentInfo : public DocumentFileInfo {
 public:
  static constexpr unsigned int kAny = 0xFFFFFFFFu;
  explicit LayerDocumentInfo(const wchar_t* path = nullptr) : DocumentFileInfo(path) {}
  unsigned int layer = kAny;
  unsigned int frame = kAny;
};

// Flags of the reads: bit 1 reads silently.
inline constexpr unsigned int LAYERLIST_SILENT = 0x1;

class CLayerFileList : public CDocumentFileList {
 public:
  CLayerFileList() : CDocumentFileList(4) {}
  ~CLayerFileList() override;

  // The documents kept by the cache (not the caller's): by path of a
  // listed file or by index; null when not listed or not readable.
  const CLayerBitmap* LoadLayerBitmap(const CFileNameSpec& path, unsigned int flags, CWnd* owner);
  const CLayerBitmap* LoadLayerBitmap(unsigned int index, unsigned int flags, CWnd* owner);
  // The layer the entry stands for, read silently; null when the index is
  // out of range, nothing could be read, or the entry names a frame that
  // is not the document's current one.
  Bitmap* LoadBitmapW(const CFileNameSpec& path, unsigned int flags, CWnd* owner);
  Bitmap* LoadBitmapW(unsigned int index, unsigned int flags, CWnd* owner);

 protected:
  DocumentFileInfo* GetDocumentFileInfo(const CFileNameSpec& path) const override;
  void DeleteDocument(void* document) const override;
  const void* ReadDocument(const DocumentFileInfo* info, unsigned int flags, CWnd* owner) const override;
  // A copy of every layer, the caller's; null when nothing could be read.
  CLayerBitmap* GetDocumentBitmap(const DocumentFileInfo* info, const CSize& size, unsigned int flags,
                                  CWnd* owner) const override;

 private:
  const DocumentFileInfo* Entry(unsigned int index) const;
};
