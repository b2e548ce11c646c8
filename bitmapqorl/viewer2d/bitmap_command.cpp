/*
 * Runs one image operation on a layered bitmap along two paths. A bitmap in the input data is
 * worked on directly; without one, the viewer's current bitmap is taken, progress is shown, and
 * the result goes back into the viewer. A preview runs the same operation on a one-layer copy with
 * the values of the open dialogs. The free functions at the end drive a command from code: they
 * save its parameters, set the input and the script mode, stack the command, then take the result
 * and put the command's state back.
 */
#include "bitmapqorl/viewer2d/bitmap_command.h"

#include "bitmapqorl/bitmaps/bitmap.h"
#include "bitmapqorl/bitmaps/layer_bitmap.h"
#include "bitmapqorl/bitmaps/magick_progress.h"
#include "bitmapqorl/commands/command_frame.h"
#include "bitmapqorl/commands/command_mgr.h"
#include "bitmapqorl/resources/bitmapqorl_resources.h"
#include "bitmapqorl/viewer2d/bitmap_dialog.h"
#include "bitmapqorl/viewer2d/command_progress.h"
#include "qorltools/framework/message_box.h"
#include "qorltools/resources/string_table.h"
#include "qorltools/services/profile_utils.h"

namespace {

constexpr unsigned int kAllLayers = 0x0FFFFFFF;
// Script modes of the manager: the dialog alone, and applying without
// dialog or undo.
constexpr int kScriptDialog = 1;
constexpr int kScriptApply = 2;

// The string of that id is itself the format, so it may hold at most two wide-string placeholders;
// a text left out is formatted as an empty string.
void Report(unsigned int id, const CXTString<wchar_t>& first = CXTString<wchar_t>(),
            const CXTString<wchar_t>& second = CXTString<wchar_t>()) {
  CXTString<wchar_t> text;
  text.Format(static_cast<const wchar_t*>(xLoadString(id)), static_cast<const wchar_t*>(first),
              static_cast<const wchar_t*>(second));
  CMessageBox(static_cast<const wchar_t*>(text), MB_OK | MB_ICONEXCLAMATION, 0);
}

// The cast is unchecked: whoever fills the input must store a CLayerBitmap under this key. Callers
// take null as the sign to use the viewer's bitmap.
CLayerBitmap* InputBitmap(CQorlCommand& command) {
  return static_cast<CLayerBitmap*>(command.GetInputData().GetPtr(BITMAP_COMMAND_IO));
}

}  // namespace

CBitmapCommand::CBitmapCommand() {
  SetInputDataFormat(BITMAP_COMMAND_FORMAT, 0);
  SetOutputDataFormat(BITMAP_COMMAND_FORMAT);
}

// A frame that is no 2D viewer leaves both pointers null and still succeeds, since the command can
// work on a bitmap from its input data.
CommandResult CBitmapCommand::OnInitCommand(CCommandFrameWnd* frame) {
  m_viewer = dynamic_cast<C2DFrameViewer*>(frame);
  m_view = m_viewer != nullptr ? m_viewer->GetViewer() : nullptr;
  return CMD_OK;
}

CommandResult CBitmapCommand::OnApplyCommand(CLayerBitmap*, CLayerBitmap*&) { return CMD_NOT_APPLIED; }

int CBitmapCommand::OnOpenDialog() {
  CLayerBitmap* input = InputBitmap(*this);
  if (input == nullptr && m_viewer != nullptr) input = m_viewer->GetCurrentBitmap();
  return input != nullptr ? OnOpenDialog(input) : 0;
}

CommandResult CBitmapCommand::OnApplyCommand() {
  CXWaitCursor wait(true);
  CLayerBitmap* output = nullptr;
  CLayerBitmap* input = InputBitmap(*this);
  CommandResult result;
  const bool inViewer = input == nullptr;
  if (!inViewer) {
    result = OnApplyCommand(input, output);
  } else {
    if (m_viewer == nullptr) return CMD_NOTHING_TO_DO;
    input = m_viewer->GetCurrentBitmap();
    if (input == nullptr) return CMD_NOTHING_TO_DO;
    // The progress window over the viewer, with its cancel.
    CCommandProgressWnd progress;
    progress.Open(m_viewer);
    MagickCommandMonitorView monitor = progress.GetView();
    monitor.window = m_viewer;
    OpenMagickCommandMonitor(static_cast<const wchar_t*>(GetName()), monitor);
    const bool marquee = GetState(CS_MARQUEE_PROGRESS);
    if (marquee) SetMagickCommandMonitorMarquee(1);
    result = OnApplyCommand(input, output);
    if (marquee) SetMagickCommandMonitorMarquee(0);
    CloseMagickCommandMonitor();
    progress.Close();
  }
  // Removed before the result is tested, so that a failed operation leaves no pointer from an
  // earlier run in the output.
  GetOutput().RemoveCustom(BITMAP_COMMAND_IO);
  // A null output means the operation worked in place; from here on, output == input stands for
  // that case.
  if (output == nullptr) output = input;
  if (result != CMD_OK) {
    if (inViewer) m_viewer->SetPreviewBitmap(nullptr);
    // A separate bitmap from a failed operation is deleted here; the input never is, as it belongs
    // to the viewer or the caller.
    if (output != input) delete output;
    return result;
  }
  if (inViewer) m_viewer->SetCurrentBitmap(output, 0xFFFFFFFFu);
  GetOutput().SetPtr(BITMAP_COMMAND_IO, output);
  return CMD_OK;
}

int CBitmapCommand::GetLayers(CLayerBitmap* bitmap, CXArray<unsigned int, unsigned int>& layers,
                              ActiveLayerMode mode) const {
  layers.RemoveAll(false);
  // The viewer's layer selection counts only for the very bitmap it shows. Another one, such as
  // the copy made by Preview, follows the rules below: with three layers, ALL_LAYERS gives 0, 1, 2
  // and returns 3, while ACTIVE_LAYER gives just 0.
  if (m_viewer != nullptr && bitmap != nullptr && bitmap == m_viewer->GetCurrentBitmap())
    return m_viewer->GetLayers(layers, mode);
  if (mode == ACTIVE_LAYER || mode == CURRENT_LAYER) {
    layers.Add(0u);
  } else if (mode == ALL_LAYERS && bitmap != nullptr) {
    const int count = bitmap->GetLayersNumber(kAllLayers);
    for (int i = 0; i < count; ++i) layers.Add(unsigned(i));
  }
  return layers.GetSize();
}

CommandResult CBitmapCommand::Preview(int clear) {
  if (m_viewer == nullptr) return CMD_NOT_APPLIED;
  if (clear != 0) {
    m_viewer->SetPreviewBitmap(nullptr);
    return CMD_OK;
  }
  const Bitmap* source = m_viewer->GetCurrentLayerBitmap();
  Bitmap* copy = source != nullptr ? source->Copy() : nullptr;
  if (copy == nullptr) return CMD_NOT_APPLIED;
  m_previewing = 1;
  // The values the open dialogs show, over the stored parameters, for the
  // time of the preview.
  CCustomData saved;
  GetParameters(saved);
  // Two copies are needed: working takes the dialog values, saved stays untouched for the restore
  // at the end. A dialog with invalid values is skipped, so the stored ones stand in for it.
  CCustomData working(saved);
  for (CCommandDlg* dialog : GetDialogs())
    if (dialog->AreParamsValid()) dialog->SaveData(working);
  SetParameters(working);
  CXWaitCursor wait(true);
  CCommandMgr* manager = GetCommandMgr();
  if (manager != nullptr) manager->LockUndoRedo();
  CLayerBitmap temporary;
  temporary.AddLayer(copy);
  CLayerBitmap* output = nullptr;
  const CommandResult result = OnApplyCommand(&temporary, output);
  if (output == nullptr) output = &temporary;
  // The preview is set before a separate output is deleted, because the layer passed on comes from
  // that bitmap.
  if (result == CMD_OK && output->GetLayersNumber(kAllLayers) >= 1) m_viewer->SetPreviewBitmap(output->GetLayer(0));
  if (output != &temporary) delete output;
  if (manager != nullptr) manager->UnlockUndoRedo();
  // Reached on success and failure alike, so a preview never changes the stored parameters for
  // good.
  GetCustomData() = saved;
  m_previewing = 0;
  return result;
}

// Only marks the previews as out of date; each dialog computes its own later, from its timer.
void CBitmapCommand::OnSetCurrentLayer(CLayerBitmap*, unsigned int) {
  for (CCommandDlg* dialog : GetDialogs())
    if (auto* image = dynamic_cast<CBitmapDlg*>(dialog)) image->InvalidatePreview();
}

void CBitmapCommand::ComputeBitmap(int layer, Bitmap* bitmap) { SetMagickCommandMonitorBitmap(layer, bitmap); }

void CBitmapCommand::SetIndeterminateProgress(int on) { SetMagickCommandMonitorMarquee(on); }

// --- running image commands from code --------------------------------------------------

CLayerBitmap* ApplyBitmapCommand(CCommandMgr* manager, unsigned int commandId, const CLayerBitmap* bitmap,
                                 const CCustomData& parameters) {
  if (manager == nullptr) return nullptr;
  CQorlCommand* command = manager->GetCommandById(commandId, false);
  if (command == nullptr) {
    CMessageBox(IDS_VIEWER2D_NO_COMMAND, MB_OK | MB_ICONEXCLAMATION, 0);
    return nullptr;
  }
  CCustomData saved;
  command->GetParameters(saved);
  command->SetParameters(parameters);
  CCustomData input;
  input.SetPtr(BITMAP_COMMAND_IO, bitmap);
  command->SetInputData(input);
  manager->SetScriptMode(kScriptApply);
  const CommandResult result = manager->StackCommand(command, RUN_APPLY, nullptr);
  manager->SetScriptMode(0);
  // The result is fetched first and then removed from the output, so the command keeps no pointer
  // to a bitmap that now belongs to the caller.
  auto* output = static_cast<CLayerBitmap*>(command->GetOutput().GetPtr(BITMAP_COMMAND_IO));
  command->GetOutput().RemoveCustom(BITMAP_COMMAND_IO);
  CCustomData none;
  command->SetInputData(none);  // the caller's bitmap is not kept
  command->GetCustomData() = saved;
  if (result == CMD_OK && output != nullptr) return output;
  Report(IDS_VIEWER2D_CANNOT_APPLY, command->GetName(),
         bitmap != nullptr ? bitmap->GetFilename().GetFileName() : CXTString<wchar_t>());
  return nullptr;
}

int ShowBitmapCommandDialog(CCommandMgr* manager, unsigned int commandId, CCustomData& parameters) {
  if (manager == nullptr) return 0;
  CQorlCommand* command = manager->GetCommandById(commandId, false);
  if (command == nullptr) {
    CMessageBox(IDS_VIEWER2D_NO_COMMAND, MB_OK | MB_ICONEXCLAMATION, 0);
    return 0;
  }
  CCustomData saved;
  command->GetParameters(saved);
  // Parameters the command does not accept are replaced by its current ones, and the dialog starts
  // from those.
  if (command->AreParametersValid(parameters)) {
    command->SetParameters(parameters);
  } else {
    command->GetParameters(parameters);
  }
  // This empty bitmap makes the input non-null, which keeps OnOpenDialog from falling back to the
  // viewer's image. It is local, so the input must be cleared again before returning.
  CLayerBitmap empty;
  CCustomData input;
  input.SetPtr(BITMAP_COMMAND_IO, &empty);
  command->SetInputData(input);
  manager->SetScriptMode(kScriptDialog);
  const CommandResult result = manager->StackCommand(command, 0, nullptr);
  manager->SetScriptMode(0);
  CCustomData none;
  command->SetInputData(none);
  if (result != CMD_OK) {
    Report(IDS_VIEWER2D_DIALOG_FAILED, command->GetName());
  } else {
    // Has to be read before the saved parameters are put back below.
    parameters = command->GetCustomData();
  }
  command->GetCustomData() = saved;
  return result == CMD_OK ? 1 : 0;
}
