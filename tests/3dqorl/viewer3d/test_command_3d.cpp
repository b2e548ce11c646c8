// The 3D command base on a viewer frame: the frame and view it keeps, the
// scene it works on, the question about the selection, and the two entry
// points that run a command on a scene from code.
#include <gtest/gtest.h>

#include "3dqorl/objects/group_dummy.h"
#include "3dqorl/viewer3d/command_3d.h"
#include "3dqorl/viewer3d/frame_viewer.h"
#include "bitmapqorl/commands/command_mgr.h"
#include "qorltools/framework/notify_dialog.h"
#include "tests/bitmapqorl/command_test_support.h"
#include "../scene/scene_archive_support.h"

namespace {

using String = CXTString<wchar_t>;

// A command that logs the scene it gets and answers as the test says.
class SceneCommand : public C3DCommand {
 public:
  explicit SceneCommand(unsigned int id) : m_id(FCC("3DCO"), FCC("3DCO"), FCC("INTE"), FCC("TOOL"), id, 1) {}
  ~SceneCommand() override {
    if (CCommandMgr* m = GetCommandMgr()) m->RemoveCommands();
  }
  String GetName() const override { return L"Shape"; }
  CCommandID GetCommandID() const override { return m_id; }
  CommandResult OnApplyCommand(C3DScene* scene) override {
    seen = scene;
    return answer;
  }
  // With bypass the command succeeds without naming a scene.
  CommandResult OnApplyCommand() override { return bypass ? CMD_OK : C3DCommand::OnApplyCommand(); }
  C3DScene* seen = nullptr;
  CommandResult answer = CMD_OK;
  bool bypass = false;

 private:
  CCommandID m_id;
};

// A viewer frame with a view and its commands.
class ViewerFrame : public C3DFrameViewer {
 public:
  ViewerFrame() {
    command_test::UseTestPreferences();
    SetViewClass(nullptr);
    Create(nullptr, L"3D", WS_OVERLAPPEDWINDOW, CRect(0, 0, 300, 200));
    SetViewer(&view);
  }
  ~ViewerFrame() override {
    SetViewer(nullptr);
    DestroyWindow();
  }
  void PostNcDestroy() override {}
  C3DView view;
};

}  // namespace

TEST(Command3D, KeepsItsViewerFrameAndWorksOnTheGivenOrCurrentScene) {
  ViewerFrame frame;
  SceneCommand command(FCC("SHAP"));
  EXPECT_EQ(command.OnInitCommand(&frame), CMD_OK);
  EXPECT_EQ(command.Get3DFrameWnd(), &frame);
  EXPECT_EQ(command.GetView(), &frame.view);
  // Without a scene anywhere: 8, nothing applied.
  EXPECT_EQ(command.OnApplyCommand(), CMD3D_NO_SCENE);
  EXPECT_EQ(command.seen, nullptr);

  C3DScene* current = new C3DScene;
  frame.SetCurrentScene(current, true);
  command.GetCustomData().SetUInt(COMMAND3D_NODES, 1);
  EXPECT_EQ(command.OnApplyCommand(), CMD_OK);
  EXPECT_EQ(command.seen, current);
  EXPECT_EQ(command.GetOutput().GetPtr(COMMAND3D_SCENE), current);
  EXPECT_FALSE(command.GetCustomData().HasData(COMMAND3D_NODES));
  // A script's scene comes first.
  C3DScene given;
  command.GetInputData().SetPtr(COMMAND3D_SCENE, &given);
  EXPECT_EQ(command.OnApplyCommand(), CMD_OK);
  EXPECT_EQ(command.seen, &given);

  // On a frame of another kind there is no frame and no view.
  command_test::TestFrame plain;
  command.OnInitCommand(&plain);
  EXPECT_EQ(command.Get3DFrameWnd(), nullptr);
  EXPECT_EQ(command.GetView(), nullptr);
  command.GetInputData().RemoveCustom(COMMAND3D_SCENE);
  EXPECT_EQ(command.OnApplyCommand(), CMD3D_NO_SCENE);
  frame.view.SetScene(nullptr, 0);
  DeleteMe(current);
}

TEST(Command3D, TheSelectionQuestionIsAskedOnlyWhenItMatters) {
  CNotifyDlg::ForgetRecord();
  ViewerFrame frame;
  SceneCommand command(FCC("SHAP"));
  command.OnInitCommand(&frame);
  C3DScene* scene = new C3DScene;
  frame.SetCurrentScene(scene, true);
  unsigned int flags = 99;
  // No candidate: refused, the selection flags stay.
  EXPECT_FALSE(command.WarnAboutSelection(flags, 16));
  EXPECT_EQ(flags, 2u);
  // A single candidate: every node, without a question.
  C3DSceneNode* a = scenetest::Add(*scene, nullptr, L"a", new C3DDummy);
  EXPECT_TRUE(command.WarnAboutSelection(flags, 16));
  EXPECT_EQ(flags, 0u);
  // Several with one selected: the selection.
  scenetest::Add(*scene, nullptr, L"b", new C3DDummy);
  a->SetFlag(SCENE_NODE_SELECTED, true);
  EXPECT_TRUE(command.WarnAboutSelection(flags, 16));
  EXPECT_EQ(flags, 2u);
  // Several, none selected, a remembered Yes: every node.
  a->SetFlag(SCENE_NODE_SELECTED, false);
  CNotifyDlg::SetDefaultAnswer(2020, 44017);
  EXPECT_TRUE(command.WarnAboutSelection(flags, 16));
  EXPECT_EQ(flags, 0u);
  CNotifyDlg::SetDefaultAnswer(2020, 0);
  CNotifyDlg::ForgetRecord();
  frame.view.SetScene(nullptr, 0);
  DeleteMe(scene);
}

TEST(Command3D, CodeRunsACommandOnAScene) {
  ViewerFrame frame;
  SceneCommand command(FCC("SHAP"));
  frame.GetCommands()->AddCommand(&command, nullptr);
  frame.GetCommands()->InitCommands(String(), String());
  command.GetCustomData().SetUInt(FCC("KEEP"), 5);

  C3DScene scene;
  CCustomData parameters;
  parameters.SetUInt(FCC("USED"), 1);
  EXPECT_EQ(Apply3DCommand(frame.GetCommands(), FCC("SHAP"), &scene, parameters), &scene);
  EXPECT_EQ(command.seen, &scene);
  // The command's own parameters are back.
  unsigned int kept = 0;
  EXPECT_TRUE(command.GetCustomData().GetUInt(FCC("KEEP"), kept));
  EXPECT_FALSE(command.GetCustomData().HasData(FCC("USED")));

  // A success that leaves no scene is a failure (the scene of the run
  // before does not count); so is a missing command.
  command.bypass = true;
  testing::internal::CaptureStderr();
  EXPECT_EQ(Apply3DCommand(frame.GetCommands(), FCC("SHAP"), &scene, parameters), nullptr);
  EXPECT_EQ(Apply3DCommand(frame.GetCommands(), FCC("NONE"), &scene, parameters), nullptr);
  EXPECT_EQ(Apply3DCommand(nullptr, FCC("SHAP"), &scene, parameters), nullptr);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("Cannot apply Shape command to"), std::string::npos) << said;
  EXPECT_NE(said.find("Cannot find required command."), std::string::npos) << said;
}
