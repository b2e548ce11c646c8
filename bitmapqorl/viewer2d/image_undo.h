// The 2D viewer's undo records: CLayerUndo ('LAUN') keeps copies of some
// layers of the image, put back into the image on screen; C2DFrameUndo
// ('2DFR') keeps which file, layer and frame the viewer showed. Both go
// to the command manager in {undo, redo} pairs (CCommandMgr::AddUndoRedo),
// which owns them from then on.
#pragma once

#include <vector>

#include "bitmapqorl/commands/undo_records.h"
#include "qorltools/files/file_name_spec.h"

class Bitmap;
class CLayerBitmap;
class C2DFrameViewer;

// One layer snapshot: a copy of the layer, owned by its record.
struct LayerUndoInfo {
  Bitmap* bitmap;
  int layer;
};

class CLayerUndo : public CUndoAction {
 public:
  static constexpr unsigned int kType = FCC("LAUN");

  // One snapshot: a copy of layerBitmap standing for that layer.
  CLayerUndo(CQorlCommand* command, const Bitmap* layerBitmap, int layer, unsigned int kind);
  // Copies of layers first to last (-1: the first, the last layer), the
  // lowest layer on top.
  CLayerUndo(CQorlCommand* command, const CLayerBitmap* bitmap, int first, int last, unsigned int kind);
  CLayerUndo(const CLayerUndo&) = delete;
  CLayerUndo& operator=(const CLayerUndo&) = delete;
  ~CLayerUndo() override;

  static CLayerUndo* CreateUndoLayer(CQorlCommand* command, const CLayerBitmap* bitmap, int first, int last);
  static CLayerUndo* CreateRedoLayer(CQorlCommand* command, const CLayerBitmap* bitmap, int first, int last);
  static CLayerUndo* CreateRedoLayer(CQorlCommand* command, const Bitmap* layerBitmap, int layer);

  // Puts fresh copies of the snapshots back, lowest layer first; layers the
  // image no longer has are skipped. The snapshots stay for later restores.
  void RestoreBitmap(CLayerBitmap* bitmap) const;

  // The snapshots, the top of the stack last.
  const std::vector<LayerUndoInfo>& GetLayers() const { return m_layers; }

 private:
  void Push(const Bitmap* layer, int index);

  std::vector<LayerUndoInfo> m_layers;
};

class C2DFrameUndo : public CUndoAction {
 public:
  static constexpr unsigned int kType = FCC("2DFR");

  C2DFrameUndo(const C2DFrameViewer* viewer, unsigned int kind);

  static C2DFrameUndo* CreateUndoFrame(const C2DFrameViewer* viewer);
  static C2DFrameUndo* CreateRedoFrame(const C2DFrameViewer* viewer);

  // Shows the recorded file, layer and frame again; false when the file
  // cannot be read (the viewer stays as it is).
  bool Restore(C2DFrameViewer* viewer) const;

  const CFileNameSpec& GetFile() const { return m_file; }
  unsigned int GetFrame() const { return m_frame; }
  unsigned int GetLayer() const { return m_layer; }

 private:
  CFileNameSpec m_file;
  unsigned int m_frame;
  unsigned int m_layer;
};
