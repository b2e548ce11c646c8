/*
 * Records what an undo or redo step needs to bring back: copies of image layers, or the file,
 * layer and frame that the viewer showed. The undo and redo factories differ only in the kind
 * flags they pass on. Layers are copied when the record is made and again when they are restored,
 * so record and image do not share a bitmap. A frame record holds no pixels and loads the file
 * again.
 */
#include "bitmapqorl/viewer2d/image_undo.h"

#include "bitmapqorl/bitmaps/bitmap.h"
#include "bitmapqorl/bitmaps/layer_bitmap.h"
#include "bitmapqorl/commands/qorl_command.h"
#include "bitmapqorl/resources/bitmapqorl_resources.h"
#include "bitmapqorl/viewer2d/two_d_frame_viewer.h"
#include "qorltools/resources/string_table.h"

namespace {

constexpr unsigned int kAllLayers = 0x0FFFFFFF;

CXTString<wchar_t> CommandName(const CQorlCommand* command) {
  return command != nullptr ? command->GetName() : CXTString<wchar_t>();
}

}  // namespace

CLayerUndo::CLayerUndo(CQorlCommand* command, const Bitmap* layerBitmap, int layer, unsigned int kind)
    : CUndoAction(kType, command, CommandName(command), kind) {
  Push(layerBitmap, layer);
}

CLayerUndo::CLayerUndo(CQorlCommand* command, const CLayerBitmap* bitmap, int first, int last, unsigned int kind)
    : CUndoAction(kType, command, CommandName(command), kind) {
  if (bitmap == nullptr) return;
  // With -1 for both ends and three layers this gives last = 2 and first = 0, and the loop pushes
  // 2, 1, 0. An image without layers gives last = -1, so nothing is pushed.
  if (last == -1) last = bitmap->GetLayersNumber(kAllLayers) - 1;
  if (first == -1) first = 0;
  for (int n = last; n >= first; --n) Push(bitmap->GetLayer(unsigned(n)), n);
}

CLayerUndo::~CLayerUndo() {
  // The record owns its copies and releases them through DeleteBitmap, not with delete.
  while (!m_layers.empty()) {
    m_layers.back().bitmap->DeleteBitmap();
    m_layers.pop_back();
  }
}

void CLayerUndo::Push(const Bitmap* layer, int index) {
  if (layer == nullptr) return;
  // A layer that cannot be copied is left out, so a later restore does not touch that layer.
  if (Bitmap* copy = layer->Copy()) m_layers.push_back({copy, index});
}

CLayerUndo* CLayerUndo::CreateUndoLayer(CQorlCommand* command, const CLayerBitmap* bitmap, int first, int last) {
  return new CLayerUndo(command, bitmap, first, last, UNDO_STEP);
}

CLayerUndo* CLayerUndo::CreateRedoLayer(CQorlCommand* command, const CLayerBitmap* bitmap, int first, int last) {
  return new CLayerUndo(command, bitmap, first, last, REDO_STEP);
}

CLayerUndo* CLayerUndo::CreateRedoLayer(CQorlCommand* command, const Bitmap* layerBitmap, int layer) {
  return new CLayerUndo(command, layerBitmap, layer, REDO_STEP);
}

void CLayerUndo::RestoreBitmap(CLayerBitmap* bitmap) const {
  if (bitmap == nullptr) return;
  const int count = bitmap->GetLayersNumber(kAllLayers);
  // Walks from the back of the vector, where the constructor put the lowest layer, so the layers
  // are replaced in rising order.
  for (auto entry = m_layers.rbegin(); entry != m_layers.rend(); ++entry) {
    if (entry->layer < 0 || entry->layer >= count) continue;
    if (Bitmap* copy = entry->bitmap->Copy()) bitmap->ReplaceLayer(unsigned(entry->layer), copy, 1);
  }
}

// The record belongs to no command, so its name comes from the string table. A null viewer gives
// an empty file name with frame 0 and layer 0.
C2DFrameUndo::C2DFrameUndo(const C2DFrameViewer* viewer, unsigned int kind)
    : CUndoAction(kType, nullptr, xLoadString(IDS_VIEWER2D_IMAGE_SELECTION), kind),
      m_file(viewer != nullptr ? viewer->GetCurrentFilePath() : CFileNameSpec()),
      m_frame(viewer != nullptr ? viewer->GetCurrentFrame() : 0),
      m_layer(viewer != nullptr ? viewer->GetCurrentLayer() : 0) {}

C2DFrameUndo* C2DFrameUndo::CreateUndoFrame(const C2DFrameViewer* viewer) {
  return new C2DFrameUndo(viewer, UNDO_STEP | UNDO_KEEPS_DOCUMENT);
}

C2DFrameUndo* C2DFrameUndo::CreateRedoFrame(const C2DFrameViewer* viewer) {
  return new C2DFrameUndo(viewer, REDO_STEP | UNDO_KEEPS_DOCUMENT);
}

bool C2DFrameUndo::Restore(C2DFrameViewer* viewer) const {
  return viewer != nullptr && viewer->LoadCurrentBitmap(m_file.GetFileName(), m_layer, m_frame);
}
