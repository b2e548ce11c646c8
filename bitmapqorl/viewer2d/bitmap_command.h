// CBitmapCommand: the base of every image command. An image command turns
// one layered bitmap into another: inside the 2D viewer it works on the
// viewer's image under the command progress monitor and puts its result
// back into the viewer; from code it works on the bitmap its input data
// carries under 'IOBM' and leaves the result there in its output data.
// ApplyBitmapCommand and ShowBitmapCommandDialog run an image command by
// its id from code.
#pragma once

#include "bitmapqorl/commands/qorl_command.h"
#include "bitmapqorl/viewer2d/two_d_frame_viewer.h"
#include "qorltools/runtime/xarray.h"

class Bitmap;
class CCommandMgr;
class CCommandView;
class CLayerBitmap;

// The key of the exchanged bitmap in a command's input and output data.
inline constexpr unsigned int BITMAP_COMMAND_IO = FCC("IOBM");
// The data format "bitmap".
inline constexpr unsigned int BITMAP_COMMAND_FORMAT = 1;
// A command state bit: its progress is shown as a marquee.
inline constexpr unsigned int CS_MARQUEE_PROGRESS = 0x40000;
// Results of image commands beyond the framework's.
inline constexpr CommandResult CMD_NOTHING_TO_DO = CommandResult(8);
inline constexpr CommandResult CMD_PREVIEW_PENDING = CommandResult(12);

class CBitmapCommand : public CQorlCommand {
 public:
  CBitmapCommand();

  CommandResult OnInitCommand(CCommandFrameWnd* frame) override;
  CommandResult OnApplyCommand() override;
  int OnOpenDialog() override;

  // The image operation: modifies input in place (output left null or set
  // to input) or returns a new bitmap in output. Fails here.
  virtual CommandResult OnApplyCommand(CLayerBitmap* input, CLayerBitmap*& output);
  // Opens the settings dialog for that bitmap; non-zero when opened.
  virtual int OnOpenDialog(CLayerBitmap*) { return 0; }
  // The viewer shows another image or layer.
  // The viewer shows another image or layer: the open image dialogs
  // preview again.
  virtual void OnSetCurrentLayer(CLayerBitmap* bitmap, unsigned int layer);

  // The layers a command should work on.
  int GetLayers(CLayerBitmap* bitmap, CXArray<unsigned int, unsigned int>& layers, ActiveLayerMode mode) const;
  int IsPreviewing() const { return m_previewing; }
  // Set by a preview control while it computes its preview.
  void SetPreviewing(int on) { m_previewing = on; }
  // Computes the viewer's preview from a copy of its current layer, or
  // removes it with clear.
  CommandResult Preview(int clear);

  C2DFrameViewer* GetViewer2D() const { return m_viewer; }
  CCommandView* GetView2D() const { return m_view; }

 protected:
  void ComputeBitmap(int layer, Bitmap* bitmap);
  void SetIndeterminateProgress(int on);

 private:
  C2DFrameViewer* m_viewer = nullptr;
  CCommandView* m_view = nullptr;
  int m_previewing = 0;
};

// Runs the command of that id on bitmap with those parameters, without
// dialog, undo or viewer: bitmap itself when it worked in place, a new
// bitmap (the caller's) otherwise; null, after a message, when the command
// is missing or fails. The command's parameters are restored.
CLayerBitmap* ApplyBitmapCommand(CCommandMgr* manager, unsigned int commandId, const CLayerBitmap* bitmap,
                                 const CCustomData& parameters);
// Shows the command's settings dialog modally, starting from parameters
// when they are the command's; the values chosen end in parameters.
// Non-zero on success.
int ShowBitmapCommandDialog(CCommandMgr* manager, unsigned int commandId, CCustomData& parameters);
