/*
 * Computes scene thumbnails on a worker thread, one item per pass of its loop. At each hand-over
 * the frame's current file and scene are noted; the worker then draws from that scene or asks the
 * document list, stores the result in the item and waits for the next request.
 */
#include "3dqorl/viewer3d/scene_thumbnail_worker.h"

#include "3dqorl/viewer3d/file_list_3d.h"
#include "3dqorl/viewer3d/frame_viewer.h"
#include "bitmapqorl/bitmaps/layer_bitmap.h"
#include "bitmapqorl/bitmaps/windows_bitmap.h"
#include "qorltools/services/crash_handler.h"

CThread3DThumbnailInfo::CThread3DThumbnailInfo(C3DFrameViewer* frame) : m_frame(frame) {
  threadProc = &CThread3DThumbnailInfo::SceneThumbnailThreadProc;
}

CThread3DThumbnailInfo::~CThread3DThumbnailInfo() {
  // The worker reads the members of this class: it ends first.
  EndThread();
}

CFileNameSpec CThread3DThumbnailInfo::FrameCurrentFile() const {
  return m_frame != nullptr ? m_frame->GetCurrentFile() : CFileNameSpec();
}

// m_currentScene is only a pointer, so the scene must stay alive until ComputeCurrent has drawn
// from it.
void CThread3DThumbnailInfo::OnHandOver() {
  m_currentFile = FrameCurrentFile();
  m_currentScene = m_frame != nullptr ? m_frame->GetCurrentScene() : nullptr;
}

// The caller owns the returned thumbnail; the intermediate layer bitmap is freed here.
NTBitmap* CThread3DThumbnailInfo::ComputeCurrent() {
  const LayerDocumentInfo& info = current->info;
  CLayerBitmap* bitmap = nullptr;
  const CXTString<wchar_t>& path = info.GetFilePath().GetFileName();
  if (m_currentScene != nullptr && !path.IsEmpty() && fileIsSameFile(path, m_currentFile.GetFileName()))
    bitmap = C3DFileList::GetBitmapFromScene(m_frame, m_currentScene, size);
  else
    bitmap = documentList->GetFileBitmap(info.GetFilePath(), size, FILELIST3D_SILENT, nullptr);
  NTBitmap* thumbnail = GetNTBitmapFromLayer(bitmap, info.layer, info.frame, size);
  delete bitmap;
  return thumbnail;
}

bool CThread3DThumbnailInfo::SceneThumbnailThreadProc(void* data) {
  auto* self = static_cast<CThread3DThumbnailInfo*>(data);
  CrashThreadInstall();
  do {
    if (self->current != nullptr && self->documentList != nullptr) {
      NTBitmap* thumbnail = nullptr;
      try {
        thumbnail = self->ComputeCurrent();
      } catch (...) {
        thumbnail = nullptr;  // a damaged scene keeps no thumbnail
      }
      delete self->current->thumbnail;
      self->current->thumbnail = thumbnail;
    }
    // Cleared after the thumbnail is stored, and also when there is no document list, or the item
    // would stay pending.
    if (self->current != nullptr) self->current->pending = false;
  } while (self->WaitForRequest());
  // The record is not used after this call, as its owner may be waiting to destroy it.
  self->SignalEnd();
  CrashThreadUninstall();
  return false;
}
