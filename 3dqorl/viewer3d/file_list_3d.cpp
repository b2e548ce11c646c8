/*
 * Reads 3D scenes for the document list, keeps them in its cache and draws thumbnails of them.
 * GetDocumentBitmap gets its scene from ReadDocument, which tries the cache first and reads the
 * file under the lock otherwise, then passes it to GetBitmapFromScene. A scene put in the cache
 * belongs to the list and is let go through DeleteDocument, so callers must not delete what
 * ReadDocument returns.
 */
#include "3dqorl/viewer3d/file_list_3d.h"

#include "3dqorl/render/view_3d.h"
#include "3dqorl/scene/scene.h"
#include "3dqorl/scene/scene_io.h"
#include "3dqorl/viewer3d/frame_viewer.h"
#include "bitmapqorl/bitmaps/bitmap.h"
#include "bitmapqorl/bitmaps/layer_bitmap.h"

namespace {

// The scene flag of a view that draws a thumbnail.
constexpr unsigned int kThumbnailSceneFlags = 0x20000;

}  // namespace

C3DFileList::C3DFileList(C3DFrameViewer* frame) : CDocumentFileList(1), m_frame(frame) {}

C3DFileList::~C3DFileList() {
  // The scenes are released while this class still exists.
  RemoveAll();
}

DocumentFileInfo* C3DFileList::GetDocumentFileInfo(const CFileNameSpec& spec) const {
  return new DocumentFileInfo(spec.GetFileName());
}

void C3DFileList::DeleteDocument(void* document) const {
  if (document != nullptr) DeleteMe(static_cast<C3DScene*>(document));
}

const void* C3DFileList::ReadDocument(const DocumentFileInfo* entry, unsigned int flags, CWnd*) const {
  if (entry == nullptr) return nullptr;
  const CFileNameSpec& spec = entry->GetFilePath();
  // The cache is looked at before the lock is taken.
  if (void* cached = GetCachedDocument(spec)) return cached;
  CXSingleLock lock(&m_lock, true);
  unsigned int parserFlags = FILE_PARSER_LOADING;
  if (flags & FILELIST3D_SILENT) parserFlags |= FILE_PARSER_SILENT;
  C3DIo io(spec, parserFlags, nullptr);
  C3DScene* scene = nullptr;
  if (flags & FILELIST3D_OPTIONS_DIALOG) {
    // The options dialog is asked for here, so no stored options are passed along.
    scene = io.Read(true, nullptr, 0);
  } else {
    CSceneImportOptions options(0);
    // If no stored options can be had, null is passed instead of the local object.
    scene = io.Read(false, io.GetLoadOptionsPrefs(options) ? &options : nullptr, 0);
  }
  // A failed read leaves nothing in the cache, so the next request tries
  // again.
  if (scene != nullptr) AddDocumentToCache(spec, scene, 0);
  return scene;
}

CLayerBitmap* C3DFileList::GetDocumentBitmap(const DocumentFileInfo* entry, const CSize& size, unsigned int flags,
                                             CWnd* parent) const {
  auto* scene = static_cast<C3DScene*>(const_cast<void*>(ReadDocument(entry, flags, parent)));
  if (scene == nullptr) return nullptr;
  return GetBitmapFromScene(m_frame, scene, size);
}

CLayerBitmap* C3DFileList::GetBitmapFromScene(C3DFrameViewer* frame, C3DScene* scene, const CSize& size) {
  if (frame == nullptr || scene == nullptr || size.cx <= 0 || size.cy <= 0) return nullptr;
  const C3DView* current = frame->Get3DView();
  C3DView view;
  // Twice the size in both directions smooths the result: a 64 by 48 thumbnail is drawn at 128 by
  // 96 and then reduced.
  if (view.CreateMemoryRendering(2 * size.cx, 2 * size.cy, 24) != 1) return nullptr;
  if (current != nullptr) view.SetViewSettings(current->GetViewSettings());
  // Set after the frame's settings are copied, so the copy cannot replace the white.
  view.SetBackgroundColor(255, 255, 255);
  view.SetScene(scene, kThumbnailSceneFlags);
  view.UpdateView(0);
  Bitmap* picture = view.CreateBitmapFromScene();
  // The scene is detached before the drawing surface goes; the local view must not keep hold of a
  // scene that the list owns.
  view.SetScene(nullptr, 0);
  view.DeleteMemoryRendering();
  if (picture == nullptr) return nullptr;
  if (picture->Resize(size.cx, size.cy, 1) == 0) {
    picture->DeleteBitmap();
    return nullptr;
  }
  auto* layers = new CLayerBitmap;
  layers->Add(picture);
  return layers;
}
