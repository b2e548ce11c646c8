/*
 * Gives 3D commands their scene and runs such commands on behalf of other code. The scene travels
 * as a plain pointer under 'IOSC' in a command's input and output bags: the parameterless handlers
 * read it and pass it to the overloads that concrete commands override. The two free functions
 * borrow the one command object registered with the manager, so they save its parameters, stack it
 * in a script mode and put the parameters back.
 */
#include "3dqorl/viewer3d/command_3d.h"

#include "3dqorl/scene/scene.h"
#include "3dqorl/viewer3d/frame_viewer.h"
#include "bitmapqorl/commands/command_mgr.h"
#include "qorltools/framework/message_box.h"
#include "bitmapqorl/commands/notify_dialog2.h"

namespace {

using String = CXTString<wchar_t>;

// The question asked when nothing suitable is selected.
constexpr unsigned int kSelectionNotice = 2020;
constexpr unsigned int kSelectionNoticeFlags = 4100;
constexpr int kYes = 44017;
// Node-iteration flags: the selected nodes only, or every node.
constexpr unsigned int kSelectedNodes = 2;
constexpr unsigned int kAllNodes = 0;
// Script modes of the two entry points.
constexpr int kScriptRun = 2;
constexpr int kScriptDialog = 1;

// The scene of a bag's 'IOSC', null without one.
C3DScene* SceneOf(const CCustomData& bag) { return static_cast<C3DScene*>(bag.GetPtr(COMMAND3D_SCENE)); }

void Report(const String& text) { CMessageBox(text, MB_OK | MB_ICONEXCLAMATION, 0); }

}  // namespace

C3DCommand::C3DCommand() {
  SetInputDataFormat(COMMAND3D_SCENE_FORMAT, 0);
  SetOutputDataFormat(COMMAND3D_SCENE_FORMAT);
}

C3DCommand::~C3DCommand() = default;

// Any other kind of frame leaves both pointers null and still succeeds, so code using the frame or
// view has to test them.
CommandResult C3DCommand::OnInitCommand(CCommandFrameWnd* frame) {
  m_frame = frame != nullptr && frame->IsKindOf(RUNTIME_CLASS(C3DFrameViewer)) ? static_cast<C3DFrameViewer*>(frame)
                                                                               : nullptr;
  m_view = m_frame != nullptr ? m_frame->Get3DView() : nullptr;
  return CMD_OK;
}

// The const_cast is there only to reach the input bag, which is read and not changed.
C3DScene* C3DCommand::GetInputScene() const {
  if (C3DScene* scene = SceneOf(const_cast<C3DCommand*>(this)->GetInputData())) return scene;
  return m_frame != nullptr ? m_frame->GetCurrentScene() : nullptr;
}

CommandResult C3DCommand::OnApplyCommand() {
  // Nodes listed by an earlier run are dropped first, so they don't linger even when this run
  // finds no scene.
  GetCustomData().RemoveCustom(COMMAND3D_NODES);
  C3DScene* scene = GetInputScene();
  if (scene == nullptr) return CMD3D_NO_SCENE;
  const CommandResult result = OnApplyCommand(scene);
  // Set on success only; Apply3DCommand treats a missing output scene as failure.
  if (result == CMD_OK) GetOutput().SetPtr(COMMAND3D_SCENE, scene);
  return result;
}

CommandResult C3DCommand::OnApplyCommand(C3DScene*) { return CMD_NOT_APPLIED; }

int C3DCommand::OnOpenDialog() {
  C3DScene* input = SceneOf(GetInputData());
  // Unlike GetInputScene, this falls back to the frame's scene only outside scripting; a script
  // that gave no scene passes null on.
  if (input == nullptr && !IsScripting() && m_frame != nullptr) return OnOpenDialog(m_frame->GetCurrentScene());
  return OnOpenDialog(input);
}

int C3DCommand::OnOpenDialog(C3DScene*) { return 0; }

// The flags start as selection only and widen to every node where the choice allows it. With five
// candidates and two selected the result is true with flags 2; with none selected the user is
// asked. After a false return the flags still say 2 and mean nothing.
bool C3DCommand::WarnAboutSelection(unsigned int& nodeFlags, unsigned int kinds) const {
  nodeFlags = kSelectedNodes;
  if (IsScripting()) {
    nodeFlags = kAllNodes;
    return true;
  }
  C3DScene* scene = m_frame != nullptr ? m_frame->GetCurrentScene() : nullptr;
  const int candidates = scene != nullptr ? scene->GetChildCount(nullptr, kinds, 0, true) : 0;
  if (candidates == 0) return false;
  if (candidates == 1) {
    nodeFlags = kAllNodes;
    return true;
  }
  if (scene->GetSelectedNodeNumber(nullptr, kinds) != 0) return true;
  const int answer = CNotifyDlg2::ShowDialog(
      kSelectionNoticeFlags, kSelectionNotice, GetName(),
      L"You haven't selected any appropriate object.\n\nWould you like to apply the command to the whole scene?",
      String(), String(), L"Always answer Yes (for all commands)");
  if (answer != kYes) return false;
  nodeFlags = kAllNodes;
  return true;
}

C3DScene* Apply3DCommand(CCommandMgr* manager, unsigned int commandId, const C3DScene* scene,
                         const CCustomData& parameters) {
  if (manager == nullptr) return nullptr;
  CQorlCommand* command = manager->GetCommandById(commandId, false);
  if (command == nullptr) {
    Report(L"Cannot find required command.");
    return nullptr;
  }
  // The command object is shared, so its own parameters are kept here and restored on success and
  // failure alike.
  CCustomData saved;
  command->GetParameters(saved);
  command->SetParameters(parameters);
  CCustomData input;
  input.SetPtr(COMMAND3D_SCENE, scene);
  command->GetInputData() = input;
  // A scene left from an earlier run is not this run's result.
  command->GetOutput().RemoveCustom(COMMAND3D_SCENE);
  // The mode belongs to the manager, not the command, so it is set back to 0 as soon as the call
  // returns, before any message box.
  manager->SetScriptMode(kScriptRun);
  const CommandResult result = manager->StackCommand(command, 2, nullptr);
  manager->SetScriptMode(0);
  C3DScene* output = SceneOf(command->GetOutput());
  command->SetParameters(saved);
  if (result != CMD_OK || output == nullptr) {
    String text;
    const String name = command->GetName();
    const String file = scene != nullptr ? String(scene->GetFilename().GetFileName()) : String();
    text.Format(L"Cannot apply %s command to %s.", static_cast<const wchar_t*>(name), static_cast<const wchar_t*>(file));
    Report(text);
    return nullptr;
  }
  return output;
}

int Show3DCommandDialog(CCommandMgr* manager, unsigned int commandId, CCustomData& parameters) {
  if (manager == nullptr) return 0;
  CQorlCommand* command = manager->GetCommandById(commandId, false);
  if (command == nullptr) {
    Report(L"Cannot find required command.");
    return 0;
  }
  CCustomData saved;
  command->GetParameters(saved);
  // Parameters the command rejects are replaced in the caller's bag by the command's own, so the
  // bag can change even if the dialog then fails.
  if (command->AreParametersValid(parameters))
    command->SetParameters(parameters);
  else
    parameters = saved;
  // In script mode OnOpenDialog does not fall back to the frame's scene, so this one keeps the
  // dialog from getting null.
  C3DScene* empty = new C3DScene;
  CCustomData input;
  input.SetPtr(COMMAND3D_SCENE, empty);
  command->GetInputData() = input;
  manager->SetScriptMode(kScriptDialog);
  const CommandResult result = manager->StackCommand(command, 0, nullptr);
  manager->SetScriptMode(0);
  if (result != CMD_OK) {
    String text;
    text.Format(L"Error when opening the dialog box %s command", static_cast<const wchar_t*>(command->GetName()));
    Report(text);
  } else {
    // Must be read before the saved parameters go back, or the user's choices would be lost.
    parameters = command->GetCustomData();
  }
  command->SetParameters(saved);
  // The input bag holds a bare pointer, so it lets go of the scene before the scene is deleted.
  command->GetInputData().RemoveCustom(COMMAND3D_SCENE);
  DeleteMe(empty);
  return result == CMD_OK ? 1 : 0;
}
