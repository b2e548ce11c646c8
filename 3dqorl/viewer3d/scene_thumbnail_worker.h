// CThread3DThumbnailInfo: the worker of the 3D viewer's scene thumbnails.
// The current file of the frame, while the frame shows its scene, is drawn
// from that scene as it stands (unsaved changes included); every other
// file comes from the frame's document list, cached when the list has it.
#pragma once

#include "bitmapqorl/viewer2d/images_ctrl.h"
#include "qorltools/files/file_name_spec.h"

class C3DFrameViewer;
class C3DScene;

class CThread3DThumbnailInfo : public CThreadImagesCtrlInfo {
 public:
  explicit CThread3DThumbnailInfo(C3DFrameViewer* frame);
  ~CThread3DThumbnailInfo() override;

  C3DFrameViewer* GetFrame() const { return m_frame; }
  // The worker body; data is the record.
  static bool SceneThumbnailThreadProc(void* data);

  // Takes the frame's current file and scene for the item handed over.
  void OnHandOver() override;

 protected:
  // The frame's current file.
  virtual CFileNameSpec FrameCurrentFile() const;

 private:
  NTBitmap* ComputeCurrent();

  C3DFrameViewer* m_frame;
  // Taken on the interface thread at each hand-over.
  CFileNameSpec m_currentFile;
  C3DScene* m_currentScene = nullptr;
};
