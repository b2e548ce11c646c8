/*
 * Reads 3D files one by one and merges them into a target scene. Both commands share one
 * OnApplyCommand, where m_folder alone decides how the paths are gathered and whether a fresh
 * scene is offered. The order is fixed: find the target, gather the paths, settle the target, then
 * read and merge behind a progress window. An empty list ends the command before any scene is
 * changed, and an unreadable file is passed over.
 */
#include "3dqorl/viewer3d/merge_commands.h"

#include "3dqorl/objects/group_dummy.h"
#include "3dqorl/scene/scene.h"
#include "3dqorl/scene/scene_io.h"
#include "3dqorl/viewer3d/frame_viewer.h"
#include "bitmapqorl/commands/command_access.h"
#include "qorltools/controls/file_dialogs.h"
#include "qorltools/controls/select_folder_dialog.h"
#include "qorltools/files/file_name_spec.h"
#include "qorltools/files/file_registry.h"
#include "qorltools/framework/message_box.h"
#include "qorltools/framework/progress_windows.h"
#include "qorltools/runtime/string_utils.h"
#include "qorltools/runtime/xfile.h"
#include "qorltools/services/profile_utils.h"

namespace {

using String = CXTString<wchar_t>;
using PathList = CXArray<String, const String&>;

constexpr unsigned int kFilesName = 9298, kFilesHelp = 9297;
constexpr unsigned int kFolderName = 9296, kFolderHelp = 9295;
constexpr unsigned int kReplaceQuestion = 9496;
constexpr unsigned int kMergingStatus = 9497, kMergingTitle = 9498;
// The kind of a 3D scene file, and the class of every readable 3D format.
constexpr unsigned int k3DFileKind = 0x4000;
constexpr unsigned int kAllFormats = FCC("ALLF");
// The update flag the merged objects get, and the view update after a merge.
constexpr unsigned int kObjectChanged = 0x800;
constexpr unsigned int kUpdateMerged = 0x20000;
constexpr int kStatusPathChars = 30;

// Answers only the request for a description; for other types it returns 0 and leaves text
// untouched.
int Describe(HelpInfo type, String& text, unsigned int id) {
  if (type != HELP_DESCRIPTION) return 0;
  text = LoadResourceString(id, nullptr);
  return 1;
}

// Every file of the folder and of its subfolders whose registered kind is
// exactly a 3D scene, in enumeration order.
void Collect3DFiles(const String& folder, PathList& files, int depth) {
  constexpr int kMaxDepth = 64;  // a link loop ends here
  // The chosen folder has depth 0, so levels 0 to 64 are searched and deeper ones are left out
  // silently.
  if (depth > kMaxDepth) return;
  String pattern = folder;
  if (!pattern.IsEmpty() && pattern[pattern.GetLength() - 1] != L'/' && pattern[pattern.GetLength() - 1] != L'\\')
    pattern += L"/";
  pattern += L"*.*";
  CXFileFind find;
  bool more = find.FindFile(pattern);
  PathList folders;
  while (more) {
    // The body still runs after this returns false, so the last entry is not lost.
    more = find.FindNextFile();
    const String name = find.GetFileName();
    // Following these two entries would lead the walk back into the same folder or up to its
    // parent.
    if (name == L"." || name == L"..") continue;
    if (find.IsDirectory()) {
      // Subfolders are entered after the loop, so a folder's own files come before theirs in the
      // list.
      folders.Add(find.GetFilePath());
      continue;
    }
    const String path = find.GetFilePath();
    if (fileGetKindOf(path) == k3DFileKind) files.Add(path);
  }
  for (int i = 0; i < folders.GetSize(); ++i) Collect3DFiles(folders[i], files, depth + 1);
}

}  // namespace

// The shortcut is Ctrl+M. The constructor of C3DMergeFolder runs after this one and replaces the
// shortcut, bitmap and menu position with its own.
C3DMerge::C3DMerge() {
  GetAccess().SetAccess('M', KEY_VIRTUAL | KEY_CONTROL, 0);
  GetAccess().SetBitmap(9020, 0);
  GetAccess().SetMenuPosition(8, 0x10000, 0);
}

String C3DMerge::GetName() const { return LoadResourceString(kFilesName, nullptr); }

CCommandID C3DMerge::GetCommandID() const {
  return CCommandID(FCC("3DCO"), FCC("3DCO"), FCC("SIMP"), FCC("FILE"), FCC("FMRG"), 1);
}

int C3DMerge::OnGetHelp(HelpInfo type, String& text) { return Describe(type, text, kFilesHelp); }

CommandResult C3DMerge::OnApplyCommand() {
  C3DFrameViewer* frame = Get3DFrameWnd();
  C3DScene* target = frame != nullptr ? frame->GetCurrentScene() : nullptr;
  if (target == nullptr) return CMD_NOT_APPLIED;

  PathList files;
  String folder;
  if (m_folder) {
    CSelectFolderDlg picker(String(), target->GetFilepath(), frame);
    if (picker.DoModal() != IDOK) return CMD_CANCELLED;
    folder = picker.GetSelectedFolder();
    Collect3DFiles(folder, files, 0);
  } else {
    fileOpenFiles(frame, frame->GetCurrentFilePath().GetFileName(), files, k3DFileKind, kAllFormats);
  }
  // The file dialog's own result is not read, so an empty list stands for a cancelled dialog as
  // well as for a folder without 3D files.
  if (files.GetSize() == 0) return CMD_CANCELLED;

  // Asked only once there is something to merge. Any answer but Yes keeps the current scene as the
  // target.
  if (m_folder && CMessageBox(kReplaceQuestion, MB_YESNO | MB_ICONQUESTION, 0) == IDYES) {
    auto* fresh = new C3DScene;
    fresh->SetFilename(CFileNameSpec(folder, 0));
    frame->SetCurrentScene(fresh, true);
    // The view holds the scene it shows; without one the frame keeps ours.
    if (frame->Get3DView() != nullptr && frame->GetCurrentScene() == fresh) DeleteMe(fresh);
    // The target is fetched again because the pointer still refers to the scene that was just
    // replaced.
    target = frame->GetCurrentScene();
  }

  CXWaitCursor wait(true);
  CProgressDlg progress;
  progress.Create(frame, String(), LoadResourceString(kMergingTitle, nullptr));
  progress.SetRange(0, files.GetSize(), true);
  progress.SetStep(1, true);
  int merged = 0;
  for (int i = 0; i < files.GetSize(); ++i) {
    const String& path = files[i];
    progress.SetStatus(FormatString(kMergingStatus, static_cast<const wchar_t*>(fileCompactPath(path, kStatusPathChars))));
    C3DIo io(CFileNameSpec(path, 0), 1, frame);
    C3DScene* read = io.Read();
    if (read != nullptr) {
      // The objects are marked while they are still in a scene of their own; after the merge they
      // would have to be told apart from the target's.
      C3DNodePos pos = read->GetFirstNode(kGeomObjectKinds, C3DScene::iterOnce, nullptr, nullptr);
      while (C3DSceneNode* node = read->GetNextNode(pos))
        if (C3DBaseObject* object = node->GetBaseObject()) object->Invalidate(kObjectChanged, true);
      auto* group = new C3DSceneNode(nullptr);
      group->SetName(fileStripPath(path, false));
      group->SetObject(new C3DGroup, false);
      // The group must hang in the target before Merge, which receives it as the place for the
      // file's nodes.
      target->AddNode(target->GetRoot(), group, true);
      const bool ok = target->Merge(read, group);
      if (ok) ++merged;
      // Tested after a file is done, so a cancel keeps what is merged so far, and the command
      // still returns CMD_OK if that is at least one file.
      if (progress.CheckCancelButton(false)) break;
      if (ok) {
        frame->SceneChanged(SCENE_CHANGE_REPLACED, nullptr, true);
        frame->UpdateView(kUpdateMerged);
      }
    }
    // Unreadable files count too, so three files always move the bar to 1, 2 and 3.
    progress.SetPos(i + 1, true);
  }
  progress.DestroyWindow();
  return merged > 0 ? CMD_OK : CMD_CANCELLED;
}

C3DMergeFolder::C3DMergeFolder() {
  // Switches the inherited OnApplyCommand to the folder search.
  m_folder = true;
  GetAccess().SetAccess('M', KEY_VIRTUAL | KEY_CONTROL | KEY_SHIFT, 0);
  GetAccess().SetBitmap(9021, 0);
  GetAccess().SetMenuPosition(8, 0x20000, 0);
}

String C3DMergeFolder::GetName() const { return LoadResourceString(kFolderName, nullptr); }

CCommandID C3DMergeFolder::GetCommandID() const {
  // Differs from the id of C3DMerge only in the fifth code, which keeps the two commands apart.
  return CCommandID(FCC("3DCO"), FCC("3DCO"), FCC("SIMP"), FCC("FILE"), FCC("DMRG"), 1);
}

int C3DMergeFolder::OnGetHelp(HelpInfo type, String& text) { return Describe(type, text, kFolderHelp); }
