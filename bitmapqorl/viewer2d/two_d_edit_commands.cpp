// The viewer's edit commands: undo, redo, copy, paste and the settings of
// the running tool.
#include <cstring>

#include "bitmapqorl/bitmaps/bitmap.h"
#include "bitmapqorl/bitmaps/layer_bitmap.h"
#include "bitmapqorl/bitmaps/windows_bitmap.h"
#include "bitmapqorl/commands/command_frame.h"
#include "bitmapqorl/commands/command_mgr.h"
#include "bitmapqorl/viewer2d/image_undo.h"
#include "bitmapqorl/viewer2d/two_d_clipboard.h"
#include "bitmapqorl/viewer2d/two_d_commands.h"
#include "bitmapqorl/viewer2d/two_d_resources.h"
#include "qorltools/runtime/string_utils.h"
#include "qorltools/services/profile_utils.h"

namespace {

using String = CXTString<wchar_t>;

// Null when the command's frame is missing or of another kind; every caller has to allow for that.
C2DFrameViewer* ViewerOf(const CQorlCommand& command) {
  return dynamic_cast<C2DFrameViewer*>(command.GetCommandFrameWnd());
}

// Locks undo recording for its lifetime.
class UndoLock {
 public:
  // The manager is used unchecked here and in the destructor, so it must be non-null and outlive
  // the lock.
  explicit UndoLock(CCommandMgr* manager) : m_manager(manager) { m_manager->LockUndoRedo(); }
  ~UndoLock() { m_manager->UnlockUndoRedo(); }
  // A copy would unlock a second time for a single lock, hence no copying.
  UndoLock(const UndoLock&) = delete;
  UndoLock& operator=(const UndoLock&) = delete;

 private:
  CCommandMgr* m_manager;
};

// The layer as a packed device-independent bitmap: header, then the
// bottom-up rows of its 24- or 32-bit section.
bool PackedDib(const Bitmap* layer, std::vector<uint8_t>& dib) {
  // Straight alpha, so that the colours come back as they were.
  NTBitmap section;
  section.Attach(layer, true, false);
  BITMAPINFO256 info{};
  std::vector<uint8_t> rows;
  if (!section.GetBitmapInfo(&info) || !section.GetRows(rows)) return false;
  // Only the plain header is taken over from the larger info structure, without its colour table.
  // The fields below must therefore say that no table or masks follow, or a reader would look for
  // the pixels at the wrong offset.
  BITMAPINFOHEADER header = info.bmiHeader;
  header.biSize = sizeof(BITMAPINFOHEADER);
  header.biCompression = BI_RGB;
  header.biClrUsed = 0;
  header.biSizeImage = DWORD(rows.size());
  // The rows start directly after the 40-byte header: 320 bytes of rows give a block of 360 bytes.
  dib.resize(sizeof header + rows.size());
  std::memcpy(dib.data(), &header, sizeof header);
  std::memcpy(dib.data() + sizeof header, rows.data(), rows.size());
  return true;
}

}  // namespace

// --- undo and redo ----------------------------------------------------------------

CommandResult C2DUndoRedo::OnApplyCommand() {
  C2DFrameViewer* viewer = ViewerOf(*this);
  CCommandMgr* manager = GetCommandMgr();
  if (viewer == nullptr || manager == nullptr) return CMD_OK;
  CXWaitCursor wait(true);
  CUndoAction* record = m_undo ? manager->GetUndo(1) : manager->GetRedo(1);
  if (record == nullptr) return CMD_OK;
  // Held until every return below, so that restoring an image or running a command again is not
  // itself recorded as a new step.
  UndoLock lock(manager);
  // The type number decides which static_cast is valid, so each record class must keep its own
  // distinct kType.
  const unsigned int type = unsigned(record->GetType());
  if (type == CLayerUndo::kType) {
    CLayerBitmap* image = viewer->GetCurrentBitmap();
    if (image != nullptr) {
      static_cast<CLayerUndo*>(record)->RestoreBitmap(image);
      viewer->SetCurrentBitmap(image, 0xFFFFFFFFu);
    }
  } else if (type == C2DFrameUndo::kType) {
    const auto* frame = static_cast<C2DFrameUndo*>(record);
    viewer->LoadCurrentBitmap(frame->GetFile().GetFileName(), frame->GetLayer(), frame->GetFrame());
  } else if (type == CCommandUndo::kType) {
    // The step names its command by id; if the manager no longer finds it, nothing is applied.
    // Otherwise the recorded parameters are set before the run, which then works with them.
    CQorlCommand* command = manager->GetCommandById(record->GetCommandInfo().GetID(), false);
    if (command == nullptr) return CMD_NOT_APPLIED;
    command->SetParameters(static_cast<CCommandUndo*>(record)->GetData());
    viewer->RunCommand(command, RUN_APPLY, nullptr);
  }
  return CMD_OK;
}

// Joins the command's name, the step's name and the shortcut: "Undo", "Blur" and "Ctrl+Z" give
// "Undo Blur", a tab and "Ctrl+Z". The tab moves the shortcut to the menu's right-hand column.
String C2DUndoRedo::GetMenuName(int) const {
  String step;
  if (CCommandMgr* manager = GetCommandMgr()) step = m_undo ? manager->GetUndoName() : manager->GetRedoName();
  return GetName() + L" " + step + L"\t" + GetKeyAccess();
}

void C2DUndoRedo::UpdateState() {
  CCommandMgr* manager = GetCommandMgr();
  SetState(CS_ENABLED, manager != nullptr && (m_undo ? manager->GetUndo(0) : manager->GetRedo(0)) != nullptr);
}

// --- copy and paste ---------------------------------------------------------------

CommandResult C2DCopy::OnApplyCommand() {
  const C2DFrameViewer* viewer = ViewerOf(*this);
  const Bitmap* layer = viewer != nullptr ? viewer->GetCurrentLayerBitmap() : nullptr;
  if (layer == nullptr) return CMD_NOT_APPLIED;
  std::vector<uint8_t> dib;
  // The block is complete before the clipboard is touched, so a failed conversion leaves the
  // clipboard's contents as they were.
  if (!PackedDib(layer, dib) || !Viewer2DClipboard().Put(VIEWER2D_CLIP_DIB, dib)) return CMD_NOT_APPLIED;
  return CMD_OK;
}

CommandResult C2DPaste::OnApplyCommand() {
  C2DClipboard& clipboard = Viewer2DClipboard();
  // Nothing to paste counts as a quiet success; CMD_NOT_APPLIED is kept for contents that could
  // not be turned into an image.
  if (!clipboard.IsAvailable(VIEWER2D_CLIP_DIB) && !clipboard.IsAvailable(VIEWER2D_CLIP_DIBV5) &&
      !clipboard.IsAvailable(VIEWER2D_CLIP_BITMAP))
    return CMD_OK;
  Bitmap* image = nullptr;
  // The bytes of another program are read within the block's own size,
  // whatever its header claims.
  for (unsigned int format : {VIEWER2D_CLIP_DIBV5, VIEWER2D_CLIP_DIB}) {
    std::vector<uint8_t> bytes;
    // The version-5 form is tried first, and once an image exists the plain form is not read. The
    // plain one also serves when the first was there but could not be converted.
    if (image == nullptr && clipboard.GetBytes(format, bytes) && !bytes.empty())
      image = ConvertPackedDIB(BITMAP_NONE, bytes.data(), bytes.size());
  }
  // The device-dependent bitmap is the last resort, used when neither block of bytes gave an
  // image.
  if (image == nullptr) image = ConvertNTBitmap(BITMAP_NONE, clipboard.GetBitmap());
  if (image == nullptr) return CMD_NOT_APPLIED;
  auto* pasted = new CLayerBitmap;
  pasted->AddLayer(image);
  C2DFrameViewer* viewer = ViewerOf(*this);
  const CDocumentFileList* list = viewer != nullptr ? viewer->GetFileList() : nullptr;
  // Without a list there is nowhere to insert, so the new layered image is deleted here before
  // giving up.
  if (list == nullptr) {
    delete pasted;
    return CMD_NOT_APPLIED;
  }
  // The name must be new to the list, because the lookup after a failed insertion uses it to tell
  // whether this very image was kept.
  const CFileNameSpec name(list->GetUniqueFileName(LoadResourceString(IDS_2D_COPY_PASTE, nullptr)), 0);
  if (viewer->InsertFile(name, true, pasted, 0xFFFFFFFFu)) {
    viewer->SetModifiedFlag(true);
    return CMD_OK;
  }
  // The list may have kept the image although it could not be shown (the
  // user kept the image on screen): it is the list's then.
  if (viewer->FindFile(name) == 0xFFFFFFFFu) delete pasted;
  return CMD_OK;
}

// Testing the plain format is enough with the Windows clipboard, which offers it as a synthesized
// format for the other two.
void C2DPaste::UpdateState() { SetState(CS_ENABLED, Viewer2DClipboard().IsAvailable(VIEWER2D_CLIP_DIB)); }

// --- the settings of the running tool ---------------------------------------------

CQorlCommand* C2DCommandOptions::Running() const {
  const CCommandMgr* manager = GetCommandMgr();
  CQorlCommand* current = manager != nullptr ? manager->GetCurrentCommand() : nullptr;
  // Null stands for two cases: no command is running, or this one is itself the current command.
  return current != this ? current : nullptr;
}

String C2DCommandOptions::GetName() const {
  const CCommandMgr* manager = GetCommandMgr();
  // Tested before Running, whose null would otherwise be read as no tool at all and give the "no
  // options" text.
  if (manager != nullptr && manager->GetCurrentCommand() == this) return String();
  CQorlCommand* running = Running();
  if (running == nullptr) return LoadResourceString(IDS_2D_NO_OPTIONS, nullptr);
  String name;
  // The resource text is a format string that takes one string, the running command's cleaned
  // name.
  name.Format(static_cast<const wchar_t*>(LoadResourceString(IDS_2D_OPTIONS_NAME, nullptr)),
              static_cast<const wchar_t*>(CleanText(running->GetName())));
  return name;
}

String C2DCommandOptions::GetMenuName(int) const { return GetName() + L"\t" + GetKeyAccess(); }

int C2DCommandOptions::OnGetHelp(HelpInfo kind, String& text) {
  if (kind != HELP_DESCRIPTION) return 0;
  const CQorlCommand* running = Running();
  text.Format(static_cast<const wchar_t*>(LoadResourceString(IDS_2D_OPTIONS_HELP, nullptr)),
              static_cast<const wchar_t*>(running != nullptr ? CleanText(running->GetName()) : String()));
  return 1;
}

CommandResult C2DCommandOptions::OnApplyCommand() {
  CCommandMgr* manager = GetCommandMgr();
  // While this command is current, Running answers null, so the tool is looked up on the manager's
  // stack instead. It gets the key 'o' only if it declares options of its own.
  CQorlCommand* below = manager != nullptr ? manager->GetStackedCommand(-1) : nullptr;
  if (below != nullptr && (below->GetOptions() & OPT_OPTIONS) != 0) below->OnKey('o');
  return CMD_OK;
}

void C2DCommandOptions::UpdateState() {
  const CQorlCommand* running = Running();
  // The same OPT_OPTIONS test as in OnApplyCommand, so the command is greyed for a tool that would
  // ignore it.
  SetState(CS_ENABLED, running != nullptr && (running->GetOptions() & OPT_OPTIONS) != 0);
}
