// The viewer's file commands: open, save, save as, the save group button,
// close and print.
#include <memory>

#include "bitmapqorl/bitmaps/bitmap.h"
#include "bitmapqorl/bitmaps/layer_bitmap.h"
#include "bitmapqorl/commands/command_frame.h"
#include "bitmapqorl/commands/command_mgr.h"
#include "bitmapqorl/io2d/two_d_io.h"
#include "bitmapqorl/viewer2d/two_d_commands.h"
#include "bitmapqorl/viewer2d/two_d_resources.h"
#include "qorltools/controls/file_dialogs.h"
#include "qorltools/files/file_registry.h"
#include "qorltools/services/profile_utils.h"

namespace {

using String = CXTString<wchar_t>;

// Image kinds of the open dialog, and every format.
constexpr unsigned int kImageKinds = 0x13000;
constexpr unsigned int kAllFormats = FCC("ALLF");
// Open flags of the document frame: the first file replaces the list,
// later ones are added; a saved file is opened with every flag.
constexpr unsigned int kOpenReplace = 0, kOpenAdd = 2, kOpenSaved = 15;
// fileFindParser: a saver of the class is wanted.
constexpr unsigned int kSaverWanted = 0x1002;
constexpr int kHelpStatus = 1;
// Results of OpenFile and OpenFileAndFolder are compared with this value, as a valid result may be
// 0.
constexpr unsigned int kNotOpened = 0xFFFFFFFFu;

// The cast gives null both for a command without a frame and for a frame of another class, so
// callers need a single test.
C2DFrameViewer* ViewerOf(const CQorlCommand& command) {
  return dynamic_cast<C2DFrameViewer*>(command.GetCommandFrameWnd());
}

// The pointer is kept as given and the structure is not copied, so the hooks must stay alive while
// they are set. Null, the starting value, leaves printing disabled.
const Viewer2DPrintHooks* g_printHooks = nullptr;

}  // namespace

// --- open -------------------------------------------------------------------------

bool C2DOpen::OpenChosenFiles(C2DFrameViewer* viewer, const CXArray<String, const String&>& files) {
  // One file chosen: it is shown with the pictures and movies of its folder.
  if (files.GetSize() == 1) return viewer->OpenFileAndFolder(CFileNameSpec(files[0], 0), kOpenReplace) != kNotOpened;
  // Turns true at the first file that really opens, so a failed one does not use up the replacing
  // open. With three files of which the first fails, the second is opened with 0 and the third
  // with 2.
  bool opened = false;
  for (int i = 0; i < files.GetSize(); ++i)
    if (viewer->OpenFile(CFileNameSpec(files[i], 0), opened ? kOpenAdd : kOpenReplace) != kNotOpened) opened = true;
  return opened;
}

CommandResult C2DOpen::OnApplyCommand() {
  C2DFrameViewer* viewer = ViewerOf(*this);
  if (viewer == nullptr) return CMD_OK;
  // Unsaved changes are settled before the dialog appears. A cancelled question or a save that did
  // not go through ends the command with the current picture still in place.
  if (const CommandResult answer = viewer->AskForSave(0, 0); answer != CMD_OK) return answer;
  CXArray<String, const String&> files;
  fileOpenFiles(viewer, viewer->GetCurrentFilePath().GetFileName(), files, kImageKinds, kAllFormats);
  // An empty list runs no turn of the loop and opens nothing. The result is not looked at, so the
  // command ends with CMD_OK either way.
  OpenChosenFiles(viewer, files);
  return CMD_OK;
}

// --- save -------------------------------------------------------------------------

CommandResult C2DSave::SaveCurrentImage(C2DFrameViewer* viewer, C2DIo& saver) {
  // The viewer keeps ownership of the image; saving only borrows it. Save and Save As share this
  // code and differ in how they set up the saver beforehand.
  CLayerBitmap* image = viewer->GetCurrentBitmap();
  if (image == nullptr) return CMD_NOT_APPLIED;
  // The saver sees every layer of the image; it keeps what its format can.
  CFrameBitmap frames(image);
  const IoBitmapResult prepared = saver.PrepareSaving(frames, 1);
  // The frame list is a local wrapped round the viewer's own image, so the image is detached
  // before any return can destroy the list.
  frames.DetachAll();
  // A cancel leaves without a message. Any other answer except IO_BITMAP_READY keeps saved at
  // false and ends in the failure text below.
  if (prepared == IO_BITMAP_CANCELLED) return CMD_NOT_APPLIED;
  bool saved = false;
  if (prepared == IO_BITMAP_READY) {
    CXWaitCursor wait(true);
    saved = saver.Save(*image, 0);
  }
  if (!saved) {
    viewer->SetHelp(IDS_2D_SAVE_FAILED, kHelpStatus);
    return CMD_NOT_APPLIED;
  }
  return CMD_OK;
}

CommandResult C2DSave::OnApplyCommand() {
  C2DFrameViewer* viewer = ViewerOf(*this);
  // Having nothing to save counts as success, not as a refusal.
  if (viewer == nullptr || viewer->SaveEnabled() == 0 || !viewer->IsModified()) return CMD_OK;
  const String path = viewer->GetCurrentFilePath().GetFileName();
  if (fileFindParser(path, kSaverWanted) == 0) {
    // No saver for the format: the user chooses another one.
    if (viewer->FindCommand(FCC("SAVA")) == nullptr) return CMD_NOT_APPLIED;
    return viewer->RunCommand(FCC("SAVA"), 0, nullptr) != 0 ? CMD_OK : CMD_NOT_APPLIED;
  }
  C2DIo saver(CFileNameSpec(path, 0), 0, viewer);
  const CommandResult result = SaveCurrentImage(viewer, saver);
  if (result != CMD_OK) return result;
  // Reached only once the image has been written. After a failed or cancelled save the document is
  // not reported as saved.
  viewer->DocumentSaved();
  viewer->InvalidateFile(CFileNameSpec(path, 0), false);
  viewer->SetHelp(IDS_2D_SAVED, kHelpStatus);
  return CMD_OK;
}

// Repeats the three tests of OnApplyCommand, so the command is greyed exactly when applying it
// would do nothing.
void C2DSave::UpdateState() {
  const C2DFrameViewer* viewer = ViewerOf(*this);
  SetState(CS_ENABLED, viewer != nullptr && viewer->SaveEnabled() != 0 && viewer->IsModified());
}

CommandResult C2DSaveAs::OnApplyCommand() {
  C2DFrameViewer* viewer = ViewerOf(*this);
  if (viewer == nullptr || viewer->SaveEnabled() == 0) return CMD_OK;
  // Copied before the dialog: it seeds the saver and later names the file to invalidate, while the
  // saver by then holds the newly chosen name.
  const CFileNameSpec previous = viewer->GetCurrentFilePath();
  C2DIo saver(previous, 4, viewer);
  if (!saver.FileDialogBox(int(kImageKinds), false)) return CMD_CANCELLED;
  const CommandResult result = C2DSave::SaveCurrentImage(viewer, saver);
  if (result != CMD_OK) return result;
  viewer->InvalidateFile(previous, true);
  viewer->DocumentSaved();
  // The image is already on disk here, so a failed open changes the message shown but not the
  // result of the command.
  const bool opened = viewer->OpenFile(CFileNameSpec(saver.GetCurrentCompleteFileName(), 0), kOpenSaved) != kNotOpened;
  viewer->SetHelp(opened ? IDS_2D_SAVED : IDS_2D_SAVED_NOT_OPENED, kHelpStatus);
  return CMD_OK;
}

// --- the save group ---------------------------------------------------------------

const unsigned int C2DSaveGroup::kSubCommands[2] = {FCC("SAVE"), FCC("SAVA")};

C2DSaveGroup::C2DSaveGroup() { Viewer2DResourceModule(); }

void C2DSaveGroup::GetCommandInfo(CCommandAccess& access, CommandInfo& info) const {
  info.id = CCommandID(COMMAND2D_GROUP, COMMAND2D_GROUP, FCC("SIMP"), FCC("FILE"), FCC("SAGR"), 1);
  info.name = LoadResourceString(IDS_2D_SAVE_GROUP, nullptr);
  info.help = LoadResourceString(IDS_2D_SAVE_GROUP_HELP, nullptr);
  access.SetBitmap(7018, 0);
  access.SetToolbarPosition(8, 0x10000, 0);
}

int C2DSaveGroup::OnToolbarMenu(CPoint& point) {
  TrackSubCommands(point, kSubCommands, 2);
  return 1;
}

// --- close ------------------------------------------------------------------------

void C2DCloseViewer::SetNameAndKey(unsigned int nameId, unsigned int key, unsigned int modifiers) {
  m_nameId = nameId;
  GetAccess().SetKeyAccess(key, modifiers);
}

CommandResult C2DCloseViewer::OnApplyCommand() {
  if (CCommandFrameWnd* frame = GetCommandFrameWnd()) frame->PostCloseWindow();
  return CMD_OK;
}

// --- print ------------------------------------------------------------------------

void SetViewer2DPrintHooks(const Viewer2DPrintHooks* hooks) { g_printHooks = hooks; }

// Cropping, inverting and colouring change the bitmap they are called on, so they work on a copy
// and the layer on screen keeps its pixels. With transparency hidden, or no crop rectangle found,
// the copy goes straight to the RGB conversion.
Bitmap* C2DPrint::PreparePrintedLayer(const Bitmap* layer, bool alphaShown) {
  if (layer == nullptr) return nullptr;
  Bitmap* copy = layer->Copy();
  if (copy == nullptr) return nullptr;
  CXRect visible;
  if (alphaShown && copy->HasAlpha() && copy->GetAutoCropRect(visible, AUTOCROP_ALPHA, 0)) {
    // Only the visible part, with white where it is transparent.
    copy->Crop(visible, 0);
    copy->InvertAlpha();
    copy->Colorize(0xFFFFFF, 1.0f, nullptr);
  }
  return copy->ConvertToType(BITMAP_RGB, true);
}

CommandResult C2DPrint::OnApplyCommand() {
  C2DFrameViewer* viewer = ViewerOf(*this);
  const Bitmap* layer = viewer != nullptr ? viewer->GetCurrentLayerBitmap() : nullptr;
  // A null layer stands for a missing viewer as well as for a viewer without a picture, so viewer
  // can be used below this test.
  if (layer == nullptr) return CMD_NOT_APPLIED;
  Bitmap* printed = PreparePrintedLayer(layer, viewer->IsAlphaChannelShown());
  if (printed == nullptr) return CMD_NOT_APPLIED;
  CLayerBitmap layers;
  layers.AddLayer(printed);
  // The layers belong to a local object, so the hook must have finished with them when it returns.
  if (g_printHooks != nullptr && g_printHooks->print != nullptr) g_printHooks->print(layers, viewer);
  return CMD_OK;
}

// The hook is asked at each update, so whether printing is possible may change while the viewer is
// open.
void C2DPrint::UpdateState() {
  SetState(CS_ENABLED, g_printHooks != nullptr && g_printHooks->isPrintPossible != nullptr &&
                           g_printHooks->isPrintPossible());
}
