// The viewer's file, help, merge and display commands run on a viewer
// frame as a user would: the file dialogs and the folder picker answered
// through the modal loop, then the frame's files, the scene's nodes and
// materials and the messages posted are checked.
#include <gtest/gtest.h>
#include <unistd.h>

#include <deque>
#include <fstream>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "3dqorl/objects/group_dummy.h"
#include "3dqorl/objects/primitives.h"
#include "3dqorl/scene/material.h"
#include "3dqorl/scene/native_scene_io.h"
#include "3dqorl/viewer3d/display_commands.h"
#include "3dqorl/viewer3d/file_commands.h"
#include "3dqorl/viewer3d/frame_viewer.h"
#include "3dqorl/viewer3d/merge_commands.h"
#include "bitmapqorl/commands/command_mgr.h"
#include "platform/mfc/file_dialog.h"
#include "platform/win32/common_controls.h"
#include "qorltools/controls/select_folder_dialog.h"
#include "qorltools/framework/notify_dialog.h"
#include "tests/bitmapqorl/command_test_support.h"
#include "tests/platform/win32/window_test_support.h"
#include "../scene/scene_archive_support.h"

namespace {

using String = CXTString<wchar_t>;
namespace fs = std::filesystem;

std::wstring W(const String& text) { return std::wstring(static_cast<const wchar_t*>(text)); }

// A viewer frame over its own document list of scene files that logs the
// files it loads, says what the test wants about leaving the current
// document and, at each idle moment of a modal loop, plays the next step
// of the user.
class ViewerFrame : public C3DFrameViewer {
 public:
  ViewerFrame() {
    command_test::UseTestPreferences();
    SetViewClass(nullptr);
    Create(nullptr, L"3D", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 400, 300));
    SetViewer(&view);
  }
  ~ViewerFrame() override {
    view.SetScene(nullptr, 0);
    SetViewer(nullptr);
    DestroyWindow();
  }
  void PostNcDestroy() override {}

  bool LoadCurrentFile(const CFileNameSpec& file, bool reload) override {
    loaded.push_back(W(file.GetFileName()));
    return C3DFrameViewer::LoadCurrentFile(file, reload);
  }
  CommandResult AskForSave(int ignored, int noCancel) override {
    return leave == CMD_OK ? C3DFrameViewer::AskForSave(ignored, noCancel) : leave;
  }
  // The files of the document list, in order.
  std::vector<std::wstring> Held() const {
    std::vector<std::wstring> held;
    for (unsigned int i = 0; i < GetFileNbr(); ++i) held.push_back(W(GetFilePath(i)));
    return held;
  }
  std::wstring Current() const { return W(CDocumentFrameWnd::GetCurrentFilePath().GetFileName()); }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_ENTERIDLE && !steps.empty()) {
      auto step = std::move(steps.front());
      steps.pop_front();
      step(reinterpret_cast<HWND>(lParam));
      return 0;
    }
    return C3DFrameViewer::WindowProc(message, wParam, lParam);
  }

  C3DView view;
  std::vector<std::wstring> loaded;
  CommandResult leave = CMD_OK;
  std::deque<std::function<void(HWND)>> steps;
};

// The user types names into the file dialog and presses Enter.
void TypeFileNames(HWND dialog, const wchar_t* names) {
  HWND edit = ::GetDlgItem(dialog, IDC_FILE_NAME);
  ::SetFocus(edit);
  ::SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(names));
  wintest::Tap(VK_RETURN);
}

// The user picks the file type whose line names the pattern.
void ChooseType(HWND dialog, const wchar_t* pattern) {
  HWND combo = ::GetDlgItem(dialog, IDC_FILE_TYPE);
  const LRESULT count = ::SendMessageW(combo, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    wchar_t text[512] = {};
    ::SendMessageW(combo, CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
    if (std::wstring(text).find(pattern) == std::wstring::npos) continue;
    ::SendMessageW(combo, CB_SETCURSEL, WPARAM(i), 0);
    ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_FILE_TYPE, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
    return;
  }
}

struct FolderAnswer {
  std::wstring folder;
  bool ok = true;
  int calls = 0;
};

bool AnswerFolder(const String&, String& chosen, void* user) {
  auto* answer = static_cast<FolderAnswer*>(user);
  ++answer->calls;
  chosen = String(answer->folder.c_str());
  return answer->ok;
}

// The file dialogs show only on a display: the suite runs on a private X
// server of its own.
class ViewerCommandsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { display = new wintest::VirtualDisplay; }
  static void TearDownTestSuite() {
    delete display;
    display = nullptr;
  }
  void SetUp() override {
    if (!display->open()) GTEST_SKIP() << "no Xvfb";
    dir = fs::temp_directory_path() / ("viewercmds_" + std::to_string(getpid()));
    fs::create_directories(dir / "sub");
    StartInFolder();
  }
  // The file selectors start in the test's folder.
  void StartInFolder() { frame.SetCurrentFilePath(CFileNameSpec(String((dir / "").c_str()), 0)); }
  // The scene made current, as a scene without a file.
  void Show(C3DScene* scene) {
    frame.SetCurrentScene(scene, true);
    StartInFolder();
  }
  void TearDown() override {
    frame.GetCommands()->RemoveCommands();
    commands.clear();
    SetFolderPickerAnswer(nullptr, nullptr);
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
  // A scene file of one cube named after the file, with a material of
  // that colour.
  String WriteScene(const fs::path& path, const wchar_t* node, CRGBColor colour) {
    C3DScene* scene = new C3DScene;
    C3DMaterial* material = scene->GetMaterials().CreateNewMaterial();
    material->SetDiffuseColor(0, colour);
    auto* top = scenetest::Add(*scene, nullptr, node, new C3DGroup);
    scenetest::Add(*scene, top, L"cube", CreateCubeObject({0, 0, 0}, 1, 1, 1, false, material->GetMaterialID(), 1));
    const String name(path.c_str());
    C3DIo io(CFileNameSpec(name, C3DIFIo::kFileClass), FILE_PARSER_SILENT, nullptr);
    EXPECT_TRUE(io.Save(scene));
    DeleteMe(scene);
    return name;
  }
  // A command registered in the frame; the fixture deletes it after the
  // frame's manager let go of it.
  template <class Command>
  Command& Make() {
    auto* command = new Command;
    frame.GetCommands()->AddCommand(command, nullptr);
    command->OnInitCommand(&frame);
    commands.emplace_back(command);
    return *command;
  }
  // The names of the scene's top-level nodes, in order.
  static std::vector<std::wstring> TopLevel(C3DScene* scene) {
    std::vector<std::wstring> names;
    for (C3DSceneNode* n = scene->GetRoot()->GetFirstChildNode(); n != nullptr; n = n->GetNextSiblingNode())
      names.push_back(W(n->GetName()));
    return names;
  }

  static wintest::VirtualDisplay* display;
  fs::path dir;
  ViewerFrame frame;
  std::vector<std::unique_ptr<CQorlCommand>> commands;
};

wintest::VirtualDisplay* ViewerCommandsTest::display = nullptr;

}  // namespace

// ---- Merge ----

TEST_F(ViewerCommandsTest, MergedFilesBecomeTopLevelGroupsAndKnownMaterialsAreNotCopiedAgain) {
  // The current scene holds the red file's material already.
  WriteScene(dir / "mine.3dif", L"mine", CRGBColor(255, 0, 0));
  C3DIo io(CFileNameSpec(String((dir / "mine.3dif").c_str()), 0), 1, nullptr);
  C3DScene* current = io.Read();
  ASSERT_NE(current, nullptr);
  const unsigned int materials = current->GetMaterials().GetCount();
  Show(current);
  WriteScene(dir / "red.3dif", L"redtop", CRGBColor(255, 0, 0));
  WriteScene(dir / "green.3dif", L"greentop", CRGBColor(0, 255, 0));

  auto& merge = Make<C3DMerge>();
  frame.steps.push_back([](HWND dialog) { TypeFileNames(dialog, L"\"red.3dif\" \"green.3dif\""); });
  EXPECT_EQ(merge.OnApplyCommand(), CMD_OK);
  EXPECT_EQ(frame.GetCurrentScene(), current);
  EXPECT_EQ(TopLevel(current), (std::vector<std::wstring>{L"mine", L"red.3dif", L"green.3dif"}));
  // Each group holds its file's top-level nodes.
  C3DSceneNode* red = current->GetRoot()->GetFirstChildNode()->GetNextSiblingNode();
  ASSERT_NE(red->GetFirstChildNode(), nullptr);
  EXPECT_EQ(W(red->GetFirstChildNode()->GetName()), L"redtop");
  EXPECT_NE(dynamic_cast<C3DGroup*>(red->GetBaseObject()), nullptr);
  // Red was here already: only green is new.
  EXPECT_EQ(current->GetMaterials().GetCount(), materials + 1);
  DeleteMe(current);
}

TEST_F(ViewerCommandsTest, MergeWithoutSceneOrChoiceChangesNothing) {
  auto& merge = Make<C3DMerge>();
  EXPECT_EQ(merge.OnApplyCommand(), CMD_NOT_APPLIED);
  C3DScene* current = new C3DScene;
  Show(current);
  frame.steps.push_back([](HWND) { wintest::Tap(VK_ESCAPE); });
  EXPECT_EQ(merge.OnApplyCommand(), CMD_CANCELLED);
  EXPECT_TRUE(TopLevel(current).empty());
  DeleteMe(current);
}

TEST_F(ViewerCommandsTest, MergingAFolderWithoutSceneFilesAsksNothing) {
  C3DScene* current = new C3DScene;
  Show(current);
  std::ofstream(dir / "notes.txt") << "x";
  FolderAnswer answer;
  answer.folder = dir.wstring();
  SetFolderPickerAnswer(&AnswerFolder, &answer);
  auto& merge = Make<C3DMergeFolder>();
  EXPECT_EQ(merge.GetID(), FCC("DMRG"));
  // A key that would answer a question is left for nobody.
  EXPECT_EQ(merge.OnApplyCommand(), CMD_CANCELLED);
  EXPECT_EQ(answer.calls, 1);
  EXPECT_EQ(frame.GetCurrentScene(), current);
  answer.ok = false;
  EXPECT_EQ(merge.OnApplyCommand(), CMD_CANCELLED);
  DeleteMe(current);
}

TEST_F(ViewerCommandsTest, MergingAFolderTakesSubfoldersAndCanReplaceTheScene) {
  C3DScene* current = new C3DScene;
  scenetest::Add(*current, nullptr, L"mine", new C3DDummy);
  Show(current);
  WriteScene(dir / "a.3dif", L"atop", CRGBColor(1, 2, 3));
  WriteScene(dir / "sub" / "b.3dif", L"btop", CRGBColor(4, 5, 6));
  FolderAnswer answer;
  answer.folder = dir.wstring();
  SetFolderPickerAnswer(&AnswerFolder, &answer);
  auto& merge = Make<C3DMergeFolder>();

  // No: into the current scene.
  frame.steps.push_back([](HWND) {
    wintest::Tap(VK_TAB);
    wintest::Tap(VK_RETURN);
  });
  EXPECT_EQ(merge.OnApplyCommand(), CMD_OK);
  EXPECT_EQ(frame.GetCurrentScene(), current);
  EXPECT_EQ(TopLevel(current), (std::vector<std::wstring>{L"mine", L"a.3dif", L"b.3dif"}));

  // Yes: a new scene named after the folder.
  frame.steps.push_back([](HWND) { wintest::Tap(VK_RETURN); });
  EXPECT_EQ(merge.OnApplyCommand(), CMD_OK);
  C3DScene* fresh = frame.GetCurrentScene();
  ASSERT_NE(fresh, current);
  EXPECT_EQ(TopLevel(fresh), (std::vector<std::wstring>{L"a.3dif", L"b.3dif"}));
  EXPECT_EQ(W(fresh->GetFilepath()).find(dir.wstring()), 0u) << W(fresh->GetFilepath());
  DeleteMe(current);
}

// ---- Open and save ----

TEST_F(ViewerCommandsTest, OpeningSkipsFilesAlreadyOpenAndTheFirstOpenedTakesModeZero) {
  const String a = WriteScene(dir / "a.3dif", L"a", CRGBColor(1, 1, 1));
  const String b = WriteScene(dir / "b.3dif", L"b", CRGBColor(2, 2, 2));
  const String c = WriteScene(dir / "c.3dif", L"c", CRGBColor(3, 3, 3));
  ASSERT_NE(frame.OpenFile(CFileNameSpec(a, 0), 0), 0xFFFFFFFFu);
  frame.loaded.clear();
  auto& open = Make<C3DOpen>();
  frame.steps.push_back([](HWND dialog) { TypeFileNames(dialog, L"\"a.3dif\" \"b.3dif\" \"c.3dif\""); });
  EXPECT_EQ(open.OnApplyCommand(), CMD_OK);
  // a was open already; b replaced the list (mode 0) and is shown; c was
  // added behind it (mode 2).
  EXPECT_EQ(frame.loaded, (std::vector<std::wstring>{W(b)}));
  EXPECT_EQ(frame.Held(), (std::vector<std::wstring>{W(b), W(c)}));
  EXPECT_EQ(frame.Current(), W(b));
  ASSERT_NE(frame.GetCurrentScene(), nullptr);
  EXPECT_EQ(TopLevel(frame.GetCurrentScene()), (std::vector<std::wstring>{L"b"}));

  // One file only with bit 1 of the open mode; a file that fails to open
  // opens nothing.
  frame.loaded.clear();
  unsigned int flags = 0;
  open.OnOpenCommand(flags, reinterpret_cast<void*>(uintptr_t{2}));
  EXPECT_EQ(open.GetOpenMode(), 2u);
  std::ofstream(dir / "d.3dif", std::ios::binary) << "not a scene";
  frame.steps.push_back([](HWND dialog) { TypeFileNames(dialog, L"d.3dif"); });
  // The reader's error box: OK.
  frame.steps.push_back([](HWND) { wintest::Tap(VK_RETURN); });
  EXPECT_EQ(open.OnApplyCommand(), CMD_CANCELLED);
  EXPECT_EQ(frame.loaded, (std::vector<std::wstring>{(dir / "d.3dif").wstring()}));
  EXPECT_TRUE(frame.Held().empty());
}

TEST_F(ViewerCommandsTest, OpeningStopsWhenTheDocumentMayNotBeLeftOrTheSelectorIsCancelled) {
  auto& open = Make<C3DOpen>();
  frame.leave = CMD_NOT_APPLIED;
  EXPECT_EQ(open.OnApplyCommand(), CMD_NOT_APPLIED);
  frame.leave = CMD_OK;
  frame.steps.push_back([](HWND) { wintest::Tap(VK_ESCAPE); });
  EXPECT_EQ(open.OnApplyCommand(), CMD_CANCELLED);
  EXPECT_TRUE(frame.loaded.empty());
  EXPECT_TRUE(frame.Held().empty());
}

TEST_F(ViewerCommandsTest, SavingWritesTheSceneAndOpensTheSavedFile) {
  C3DScene* current = new C3DScene;
  scenetest::Add(*current, nullptr, L"kept", CreateCubeObject({0, 0, 0}, 1, 1, 1, false, 0, 1));
  Show(current);
  auto& save = Make<C3DSaveAs>();
  frame.steps.push_back([](HWND) { wintest::Tap(VK_ESCAPE); });
  EXPECT_EQ(save.OnApplyCommand(current), CMD_CANCELLED);
  EXPECT_TRUE(frame.Held().empty());

  frame.SetCurrentFilePath(CFileNameSpec(String((dir / "saved.3dif").c_str()), 0));
  frame.steps.push_back([](HWND dialog) {
    ChooseType(dialog, L"*.3dif");
    TypeFileNames(dialog, L"saved.3dif");
  });
  // The format's options sheet, when the saved settings ask for it: OK.
  frame.steps.push_back([](HWND) { wintest::Tap(VK_RETURN); });
  EXPECT_EQ(save.OnApplyCommand(current), CMD_OK);
  // The saved file is listed and shown, read back from the disk.
  EXPECT_EQ(frame.Held(), (std::vector<std::wstring>{(dir / "saved.3dif").wstring()}));
  EXPECT_EQ(frame.Current(), (dir / "saved.3dif").wstring());
  ASSERT_NE(frame.GetCurrentScene(), nullptr);
  EXPECT_NE(frame.GetCurrentScene(), current);
  EXPECT_EQ(TopLevel(frame.GetCurrentScene()), (std::vector<std::wstring>{L"kept"}));
  EXPECT_TRUE(fs::exists(dir / "saved.3dif"));
  DeleteMe(current);
}

// ---- Close and help ----

TEST_F(ViewerCommandsTest, HelpCommandsPostTheStandardRequestsAndCloseCanBeRebound) {
  auto& help = Make<C3DHelp>();
  auto& helpOn = Make<C3DHelpOn>();
  EXPECT_EQ(help.OnApplyCommand(), CMD_OK);
  EXPECT_EQ(helpOn.OnApplyCommand(), CMD_OK);
  std::vector<WPARAM> posted;
  MSG message;
  while (::PeekMessageW(&message, frame.GetSafeHwnd(), WM_COMMAND, WM_COMMAND, PM_REMOVE))
    posted.push_back(message.wParam);
  EXPECT_EQ(posted, (std::vector<WPARAM>{0xE146, 0xE145}));

  C3DCloseViewer close;
  EXPECT_EQ(W(close.GetName()), L"&Close");
  EXPECT_EQ(close.GetAccess().GetKeyNbr(), 1);
  close.SetNameAndKey(9594, 0, 0);
  EXPECT_EQ(W(close.GetName()), L"Save As...");
  EXPECT_EQ(close.GetAccess().GetKeyNbr(), 0);
}

// ---- Display ----

TEST_F(ViewerCommandsTest, TheScenesListCommandTogglesAndRemembersTheList) {
  auto& scenes = Make<C3DDisplaySceneCommand>();
  EXPECT_EQ(scenes.OnApplyCommand(), CMD_OK);
  EXPECT_TRUE(frame.IsFrameFlagSet(FRAME3D_THUMBNAILS_SHOWN));
  scenes.UpdateState();
  EXPECT_TRUE(scenes.IsChecked());
  EXPECT_EQ(scenes.OnApplyCommand(), CMD_OK);
  EXPECT_FALSE(frame.IsFrameFlagSet(FRAME3D_THUMBNAILS_SHOWN));
  scenes.UpdateState();
  EXPECT_FALSE(scenes.IsChecked());
}

TEST_F(ViewerCommandsTest, FullScreenTellsHowToLeaveItOnlyOnTheWayIn) {
  CNotifyDlg::ForgetRecord();
  auto& full = Make<C3DFullScreenCommand>();
  const int callbacks = frame.GetMessageCallbackCount();
  // The notice waits for the user: it is dismissed at its first idle moment.
  int notices = 0;
  frame.steps.push_back([&](HWND) {
    ++notices;
    wintest::Tap(VK_RETURN);
  });
  EXPECT_EQ(full.OnApplyCommand(), CMD_OK);
  EXPECT_TRUE(frame.IsFullScreen());
  EXPECT_EQ(frame.GetMessageCallbackCount(), callbacks + 1);
  frame.steps.clear();
  frame.steps.push_back([&](HWND) {
    ++notices;
    wintest::Tap(VK_RETURN);
  });
  EXPECT_EQ(full.OnApplyCommand(), CMD_OK);
  EXPECT_FALSE(frame.IsFullScreen());
  EXPECT_EQ(notices, 1);
  frame.steps.clear();
  CNotifyDlg::ForgetRecord();
}
