// The document list of 3D scene files: scenes read on demand through the
// scene I/O driver and cached by file name, released by their shares, and
// thumbnails drawn off-screen with the viewer frame's current view
// settings on a white background.
#pragma once

#include "platform/mfc/geometry_types.h"
#include "qorltools/files/document_file_list.h"

class C3DFrameViewer;
class C3DScene;

// Flags of ReadDocument and GetDocumentBitmap.
inline constexpr unsigned int FILELIST3D_SILENT = 0x1;
inline constexpr unsigned int FILELIST3D_OPTIONS_DIALOG = 0x2;

class C3DFileList : public CDocumentFileList {
 public:
  explicit C3DFileList(C3DFrameViewer* frame);
  ~C3DFileList() override;

  C3DFrameViewer* GetFrame() const { return m_frame; }

  // A picture of the scene of that size, drawn at twice the size and
  // reduced; the only layer of a new layered bitmap, or null.
  static CLayerBitmap* GetBitmapFromScene(C3DFrameViewer* frame, C3DScene* scene, const CSize& size);

 protected:
  DocumentFileInfo* GetDocumentFileInfo(const CFileNameSpec& spec) const override;
  void DeleteDocument(void* document) const override;
  const void* ReadDocument(const DocumentFileInfo* entry, unsigned int flags, CWnd* parent) const override;
  CLayerBitmap* GetDocumentBitmap(const DocumentFileInfo* entry, const CSize& size, unsigned int flags,
                                  CWnd* parent) const override;

 private:
  C3DFrameViewer* m_frame;
};
