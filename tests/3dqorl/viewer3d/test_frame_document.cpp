// The 3D viewer frame as a document frame, driven through the window
// layer: scene files read into the view, dropped files, the save question,
// the render status bar's panes, the toolbars and menus its commands go
// to, and the menus of the open tools group and the save button.
#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "3dqorl/objects/group_dummy.h"
#include "3dqorl/objects/primitives.h"
#include "3dqorl/scene/native_scene_io.h"
#include "3dqorl/scene/scene_io.h"
#include "3dqorl/viewer3d/file_commands.h"
#include "3dqorl/viewer3d/frame_viewer.h"
#include "3dqorl/viewer3d/open_group.h"
#include "3dqorl/viewer3d/panels_3d.h"
#include "3dqorl/viewer3d/render_status_bar.h"
#include "bitmapqorl/commands/command_mgr.h"
#include "platform/win32/window_input.h"
#include "qorltools/framework/custom_menu.h"
#include "qorltools/runtime/string_utils.h"
#include "qorltools/services/app_profile.h"
#include "tests/bitmapqorl/command_test_support.h"
#include "../scene/scene_archive_support.h"

namespace {

using String = CXTString<wchar_t>;
namespace fs = std::filesystem;

std::wstring W(const String& text) { return std::wstring(static_cast<const wchar_t*>(text)); }

// A viewer frame without a GL view; the test chooses its commands.
class DocFrame : public C3DFrameViewer {
 public:
  DocFrame() {
    command_test::UseTestPreferences();
    SetViewClass(nullptr);
  }
  ~DocFrame() override {
    if (m_hWnd != nullptr) DestroyWindow();
  }
  bool Make() { return Create(nullptr, L"3D", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 700, 500)) != FALSE; }
  void PostNcDestroy() override {}
  void AddCommands() override {
    if (commands)
      commands(*this);
    else
      C3DFrameViewer::AddCommands();
  }
  // A stand-in command of that id that records its runs.
  command_test::TestCommand* Stub(unsigned int id, CommandResult result = CMD_OK) {
    auto* stub = new command_test::TestCommand("SIMP", id);
    stub->applyResult = result;
    AddOwnedCommand(stub, nullptr);
    return stub;
  }
  void Own(CQorlCommand* command) { AddOwnedCommand(command, nullptr); }
  std::vector<std::wstring> Held() const {
    std::vector<std::wstring> held;
    for (unsigned int i = 0; i < GetFileNbr(); ++i) held.push_back(W(GetFilePath(i)));
    return held;
  }
  std::wstring Current() const { return W(CDocumentFrameWnd::GetCurrentFilePath().GetFileName()); }
  std::function<void(DocFrame&)> commands;
};

class FrameDocumentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("framedoc_" + std::to_string(getpid()));
    fs::create_directories(dir);
    profile.SetProfileFile(String((dir / "app.ini").c_str()));
    SetApplicationProfile(&profile);
  }
  void TearDown() override {
    command_test::Pump();
    SetApplicationProfile(nullptr);
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
  // A scene file of one cube under a group named after the file.
  String WriteScene(const char* name) {
    C3DScene* scene = new C3DScene;
    auto* top = scenetest::Add(*scene, nullptr, fs::path(name).stem().wstring().c_str(), new C3DGroup);
    scenetest::Add(*scene, top, L"cube", CreateCubeObject({0, 0, 0}, 1, 1, 1, false, 0, 1));
    const String path((dir / name).c_str());
    C3DIo io(CFileNameSpec(path, C3DIFIo::kFileClass), FILE_PARSER_SILENT, nullptr);
    EXPECT_TRUE(io.Save(scene));
    DeleteMe(scene);
    return path;
  }
  static std::wstring TopName(C3DScene* scene) {
    C3DSceneNode* first = scene != nullptr ? scene->GetRoot()->GetFirstChildNode() : nullptr;
    return first != nullptr ? W(first->GetName()) : std::wstring();
  }

  fs::path dir;
  CApplicationProfile profile;
};

// Answers the next message box and notes whether it offered Cancel.
class QuestionAnswer {
 public:
  explicit QuestionAnswer(int answer) {
    s_answer = answer;
    s_boxes = 0;
    s_cancel = false;
    m_hook = SetWindowsHookExW(WH_CBT, &Hook, nullptr, GetCurrentThreadId());
  }
  ~QuestionAnswer() { UnhookWindowsHookEx(m_hook); }
  QuestionAnswer(const QuestionAnswer&) = delete;
  QuestionAnswer& operator=(const QuestionAnswer&) = delete;
  int Boxes() const { return s_boxes; }
  bool OfferedCancel() const { return s_cancel; }

 private:
  static LRESULT Hook(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_ACTIVATE) {
      auto box = reinterpret_cast<HWND>(wParam);
      wchar_t name[16] = {};
      GetClassNameW(box, name, 16);
      if (std::wstring(name) == L"#32770") {
        ++s_boxes;
        s_cancel = GetDlgItem(box, IDCANCEL) != nullptr;
        PostMessageW(box, WM_COMMAND, WPARAM(s_answer), 0);
      }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
  }
  static inline int s_answer = 0;
  static inline int s_boxes = 0;
  static inline bool s_cancel = false;
  HHOOK m_hook;
};

// Keys queued for the menu loop that the next popup runs.
void QueueKeys(std::initializer_list<WORD> keys) {
  for (WORD key : keys) {
    INPUT press[2]{};
    press[0].type = press[1].type = INPUT_KEYBOARD;
    press[0].ki.wVk = press[1].ki.wVk = key;
    press[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, press, sizeof(INPUT));
  }
}

}  // namespace

// ---- Files ----

TEST_F(FrameDocumentTest, SceneFilesAreReadIntoTheFrameAndDroppedFilesOpenByKind) {
  const String a = WriteScene("a.3dif"), b = WriteScene("b.3dif"), c = WriteScene("c.3dif");
  std::ofstream(dir / "notes.txt") << "text";
  DocFrame frame;
  frame.commands = [](DocFrame&) {};
  ASSERT_TRUE(frame.Make());
  // An empty frame shows no scene yet.
  EXPECT_EQ(frame.GetFileNbr(), 0u);
  ASSERT_NE(frame.OpenFile(CFileNameSpec(c, 0), 0), 0xFFFFFFFFu);
  EXPECT_EQ(TopName(frame.GetCurrentScene()), L"c");
  EXPECT_EQ(W(frame.GetCurrentFile().GetFileName()), W(c));
  // The scene carries the path of its file.
  EXPECT_EQ(W(frame.GetCurrentScene()->GetFilename().GetFileName()), W(c));

  // A text file and two scenes: the first scene is added and shown (flags
  // 6), the second only added (2); the text is skipped.
  CXArray<String> dropped;
  dropped.Add(String((dir / "notes.txt").c_str()));
  dropped.Add(a);
  dropped.Add(b);
  frame.OnDropFiles(dropped);
  EXPECT_EQ(frame.Held(), (std::vector<std::wstring>{W(c), W(a), W(b)}));
  EXPECT_EQ(frame.Current(), W(a));
  EXPECT_EQ(TopName(frame.GetCurrentScene()), L"a");

  // A file that cannot be read leaves the scene shown as it was, and the
  // frame naming its file.
  C3DScene* shown = frame.GetCurrentScene();
  std::ofstream(dir / "broken.3dif", std::ios::binary) << "not a scene";
  {
    command_test::BoxAnswers boxes(IDOK);
    frame.OnDropFiles([&] {
      CXArray<String> one;
      one.Add(String((dir / "broken.3dif").c_str()));
      return one;
    }());
  }
  EXPECT_EQ(frame.GetCurrentScene(), shown);
  EXPECT_EQ(frame.Current(), W(a));

  // Closing every file leaves the frame without a scene.
  frame.SetEmptyFile();
  ASSERT_NE(frame.GetCurrentScene(), nullptr);
  EXPECT_EQ(frame.GetCurrentScene()->GetRoot()->GetFirstChildNode(), nullptr);
}

TEST_F(FrameDocumentTest, TheSaveQuestionRunsSaveAsOrForgetsTheChanges) {
  struct Case {
    const char* what;
    bool modified;
    int answer;
    int saveCommand;  // 0 none, 1 succeeds, 2 fails
    int noCancel;
    CommandResult result;
    bool modifiedAfter;
    int boxes;
  } cases[] = {
      {"unchanged", false, IDYES, 1, 0, CMD_OK, false, 0},
      {"cancel", true, IDCANCEL, 1, 0, CMD_CANCELLED, true, 1},
      {"yes, saved", true, IDYES, 1, 0, CMD_OK, true, 1},
      {"yes, save failed", true, IDYES, 2, 0, CMD_NOT_APPLIED, true, 1},
      {"yes, no save command", true, IDYES, 0, 0, CMD_NOT_APPLIED, true, 1},
      {"no", true, IDNO, 1, 1, CMD_OK, false, 1},
  };
  for (const Case& c : cases) {
    DocFrame frame;
    command_test::TestCommand* save = nullptr;
    frame.commands = [&](DocFrame& f) {
      if (c.saveCommand != 0) save = f.Stub(FCC("SAVS"), c.saveCommand == 1 ? CMD_OK : CMD_NOT_APPLIED);
    };
    ASSERT_TRUE(frame.Make());
    frame.SetModifiedFlag(c.modified);
    QuestionAnswer answer(c.answer);
    EXPECT_EQ(frame.AskForSave(0, c.noCancel), c.result) << c.what;
    EXPECT_EQ(answer.Boxes(), c.boxes) << c.what;
    if (c.boxes != 0) {
      EXPECT_EQ(answer.OfferedCancel(), c.noCancel == 0) << c.what;
    }
    EXPECT_EQ(frame.IsModified(), c.modifiedAfter) << c.what;
    const bool saved = save != nullptr && std::find(save->log.begin(), save->log.end(), "apply") != save->log.end();
    EXPECT_EQ(saved, c.answer == IDYES && c.modified && c.saveCommand != 0) << c.what;
  }
}

// ---- The status bar ----

TEST_F(FrameDocumentTest, TheStatusBarFollowsTheSceneItsSelectionTimeAndVisibility) {
  DocFrame frame;
  frame.commands = [](DocFrame&) {};
  ASSERT_TRUE(frame.Make());
  CRenderStatusBar* bar = frame.GetStatusBarControl();
  ASSERT_NE(bar, nullptr);
  ASSERT_NE(bar->m_hWnd, nullptr);
  EXPECT_NE(frame.FindCallbackWnd(CALLBACK_RENDER_STATUS_BAR), 0xFFFFFFFFu);
  ASSERT_EQ(bar->GetPaneCount(), 4);
  const auto panes = [&] {
    return std::vector<std::wstring>{W(bar->GetPaneText(0)), W(bar->GetPaneText(1)), W(bar->GetPaneText(2))};
  };
  // No scene: no counts, frame 0 of 1 and the unit of mode 0.
  const std::wstring noUnit = L"Unit: " + W(GetUnitText(UNIT_UNDEFINED, false));
  EXPECT_EQ(panes(), (std::vector<std::wstring>{L"", L"Frame: 0/1", noUnit}));
  EXPECT_EQ(bar->GetPaneStyle(0), SBPS_OWNERDRAW);
  EXPECT_EQ(bar->GetPaneWidth(1), 75);
  EXPECT_EQ(bar->GetPaneStyle(3), SBPS_STRETCH | SBPS_OWNERDRAW);
  // The bar lies along the bottom of the frame, and the panes and the rest
  // of the frame's layout end above it.
  CRect client, strip;
  frame.GetClientRect(&client);
  bar->GetWindowRect(&strip);
  frame.ScreenToClient(&strip);
  EXPECT_EQ(strip.bottom, client.bottom);
  EXPECT_GT(strip.Height(), 0);
  for (HWND child = ::GetWindow(frame.m_hWnd, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT)) {
    if (child == bar->m_hWnd || !::IsWindowVisible(child)) continue;
    CRect r;
    ::GetWindowRect(child, &r);
    frame.ScreenToClient(&r);
    if (!r.IsRectEmpty()) {
      EXPECT_LE(r.bottom, strip.top) << "child " << ::GetDlgCtrlID(child);
    }
  }

  auto* scene = new C3DScene;
  scene->GetMaterials().CreateNewMaterial();
  C3DSceneNode* one = scenetest::Add(*scene, nullptr, L"one", CreateCubeObject({0, 0, 0}, 1, 1, 1, false, 0, 1));
  scenetest::Add(*scene, nullptr, L"two", CreateCubeObject({3, 0, 0}, 1, 1, 1, false, 0, 1));
  one->SetFlag(SCENE_NODE_SELECTED, true);
  const auto counts = [&] {
    return W(FormatString(RENDER_STATUS_COUNTS, scene->GetChildCount(nullptr, ~0u, 0, true),
                          int(scene->GetFaceNbr(nullptr, 0xFFFFFF, 0, true)),
                          int(scene->GetPointNbr(nullptr, 0xFFFFFF, 0, true)), int(scene->GetMaterials().GetCount()),
                          scene->GetChildCount(nullptr, 0xFFFFFF, SCENE_NODE_SELECTED, true),
                          int(scene->GetFaceNbr(nullptr, 0xFFFFFF, SCENE_NODE_SELECTED, true)),
                          int(scene->GetPointNbr(nullptr, 0xFFFFFF, SCENE_NODE_SELECTED, true))));
  };
  frame.SetCurrentScene(scene, true);
  const std::wstring first = counts();
  EXPECT_NE(first.find(L"<b>Scene:</b>  2 objects,  12 faces,  16 points"), std::wstring::npos) << first;
  EXPECT_NE(first.find(L"<b>Selection:</b>  1 objects,  6 faces,  8 points"), std::wstring::npos) << first;
  EXPECT_EQ(W(bar->GetPaneText(0)), first);

  // A material change refreshes nothing; a time change only the frame.
  scenetest::Add(*scene, nullptr, L"three", CreateCubeObject({6, 0, 0}, 1, 1, 1, false, 0, 1));
  frame.SceneChanged(SCENE_CHANGE_MATERIAL, nullptr, true);
  EXPECT_EQ(W(bar->GetPaneText(0)), first);
  bar->SetPaneText(1, L"stale");
  bar->SetPaneText(2, L"stale");
  frame.SceneChanged(SCENE_CHANGE_TIME, nullptr, true);
  EXPECT_EQ(panes(), (std::vector<std::wstring>{first, L"Frame: 0/1", L"stale"}));
  // A new scene: all three.
  frame.SceneChanged(SCENE_CHANGE_REPLACED, nullptr, true);
  EXPECT_EQ(W(bar->GetPaneText(0)), counts());
  EXPECT_NE(W(bar->GetPaneText(0)), first);
  EXPECT_EQ(W(bar->GetPaneText(2)), L"Unit: " + W(scene->GetUnitText(false)));

  // Hidden, it ignores the selection; shown again, it catches up.
  const std::wstring beforeHiding = W(bar->GetPaneText(0));
  bar->ShowWindow(SW_HIDE);
  EXPECT_FALSE(bar->IsLive());
  scene->SelectAll();
  frame.NodeSelectionChanged();
  EXPECT_EQ(W(bar->GetPaneText(0)), beforeHiding);
  bar->ShowWindow(SW_SHOW);
  EXPECT_TRUE(bar->IsLive());
  EXPECT_EQ(W(bar->GetPaneText(0)), counts());
  EXPECT_NE(counts().find(L"<b>Selection:</b>  3 objects"), std::wstring::npos);

  frame.DestroyWindow();
  DeleteMe(scene);
}

TEST_F(FrameDocumentTest, TheIdleUpdateEnablesTheCountsAndFramePanesOfTheStatusBar) {
  DocFrame frame;
  frame.commands = [](DocFrame&) {};
  ASSERT_TRUE(frame.Make());
  CRenderStatusBar* bar = frame.GetStatusBarControl();
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(bar->GetPaneCount(), 4);
  // Pixels of the pane other than its most common colour.
  const auto ink = [&](int index) {
    bar->Invalidate(TRUE);
    bar->UpdateWindow();
    const CRect r = bar->GetPaneRect(index);
    HDC dc = ::GetDC(bar->m_hWnd);
    std::map<COLORREF, int> colours;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) ++colours[::GetPixel(dc, x, y)];
    ::ReleaseDC(bar->m_hWnd, dc);
    int most = 0, all = 0;
    for (const auto& [colour, n] : colours) most = std::max(most, n), all += n;
    return all - most;
  };
  // The panes' edges without any text, then with their texts.
  const CXTString<wchar_t> frameText = bar->GetPaneText(1), unitText = bar->GetPaneText(2);
  bar->SetPaneText(1, L"");
  bar->SetPaneText(2, L"");
  const int blank[] = {ink(1), ink(2)};
  bar->SetPaneText(1, frameText);
  bar->SetPaneText(2, unitText);
  const int written[] = {ink(1), ink(2)};
  EXPECT_GT(written[0], blank[0] + 10);
  EXPECT_GT(written[1], blank[1] + 10);
  const unsigned int ids[] = {RENDER_STATUS_COUNTS, RENDER_STATUS_FRAME, RENDER_STATUS_UNIT};
  for (int i = 0; i < 3; ++i) bar->SetPaneInfo(i, ids[i], bar->GetPaneStyle(i) | SBPS_DISABLED, bar->GetPaneWidth(i));
  // A disabled pane shows no text.
  EXPECT_EQ(ink(1), blank[0]);
  EXPECT_EQ(ink(2), blank[1]);
  // The frame's idle update reaches the bar, which enables its counts and
  // frame panes; nothing answers for the unit pane, which stays as it is.
  frame.SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE, TRUE);
  EXPECT_EQ((std::vector<bool>{bar->IsPaneEnabled(0), bar->IsPaneEnabled(1), bar->IsPaneEnabled(2)}),
            (std::vector<bool>{true, true, false}));
  EXPECT_EQ(bar->GetPaneStyle(1), SBPS_NOBORDERS);
  EXPECT_EQ(ink(1), written[0]);
  EXPECT_EQ(ink(2), blank[1]);
  frame.DestroyWindow();
}

// ---- Toolbars and menus ----

TEST_F(FrameDocumentTest, CommandsGoToTheToolbarsAndMenusOfTheirCategories) {
  DocFrame frame;
  ASSERT_TRUE(frame.Make());
  // The toolbars: ids, titles and large icons from the settings word.
  struct Bar {
    CCustomToolbar* bar;
    int id;
    const wchar_t* title;
  } bars[] = {{&frame.GetFileToolbar(), 59433, L"File"},
              {&frame.GetViewToolbar(), 59434, L"View"},
              {&frame.GetToolsToolbar(), 59435, L"Tools"}};
  for (const Bar& b : bars) {
    ASSERT_NE(b.bar->m_hWnd, nullptr) << b.id;
    EXPECT_EQ(b.bar->GetDlgCtrlID(), b.id);
    wchar_t title[32] = {};
    ::GetWindowTextW(b.bar->m_hWnd, title, 32);
    EXPECT_EQ(std::wstring(title), b.title);
    EXPECT_EQ(b.bar->AreIconsLarge(), 1) << b.id;
  }
  C3DFrameViewer::ModifyDefaultSettings(SETTINGS3D_LARGE_TOOLBARS, false);
  frame.ToolbarsSizeChanged();
  for (const Bar& b : bars) EXPECT_EQ(b.bar->AreIconsLarge(), 0) << b.id;

  // The objects and materials panes have toolbars of their own, at the top
  // of the pane.
  const auto paneToolbar = [&](unsigned int panel) -> CCustomToolbar* {
    auto* control = dynamic_cast<C3DPaneControl*>(frame.GetFramePanels()->GetPanelControl(panel));
    return control != nullptr ? &control->GetPaneToolbar() : nullptr;
  };
  CCustomToolbar* objectsBar = paneToolbar(PANEL3D_OBJECTS);
  CCustomToolbar* materialsBar = paneToolbar(PANEL3D_MATERIALS);
  ASSERT_NE(objectsBar, nullptr);
  ASSERT_NE(materialsBar, nullptr);
  for (const auto& [bar, id] : {std::pair{objectsBar, 59443}, std::pair{materialsBar, 59445}}) {
    ASSERT_NE(bar->m_hWnd, nullptr) << id;
    EXPECT_EQ(bar->GetDlgCtrlID(), id);
    EXPECT_EQ(bar->AreIconsLarge(), 0) << id;
    RECT r{}, pane{};
    bar->GetWindowRect(&r);
    bar->GetParent()->GetWindowRect(&pane);
    EXPECT_EQ(r.top, pane.top) << id;
  }

  // The category decides the toolbar.
  struct Place {
    unsigned int id;
    CCustomToolbar* toolbar;
  } places[] = {{FCC("SAVS"), &frame.GetFileToolbar()}, {FCC("OPGP"), &frame.GetFileToolbar()},
                {FCC("FULL"), &frame.GetViewToolbar()}, {FCC("WIRE"), &frame.GetViewToolbar()},
                {FCC("SELC"), &frame.GetToolsToolbar()}, {FCC("SCGP"), &frame.GetToolsToolbar()},
                {FCC("NXCM"), nullptr},                  {FCC("SWAL"), objectsBar},
                {FCC("MWAL"), materialsBar},             {FCC("MPRO"), materialsBar}};
  for (const Place& p : places) {
    CQorlCommand* command = frame.FindCommand(p.id);
    ASSERT_NE(command, nullptr) << std::hex << p.id;
    EXPECT_EQ(frame.GetCommandToolbar(command), p.toolbar) << std::hex << p.id;
  }
  // Commands with a toolbar place have their button there.
  CCommandMgr* manager = frame.GetCommands();
  EXPECT_NE(frame.GetFileToolbar().GetRecordIndex(manager->GetWindowsId(frame.FindCommand(FCC("SAVS")))), -1);
  EXPECT_NE(frame.GetToolsToolbar().GetRecordIndex(manager->GetWindowsId(frame.FindCommand(FCC("SELC")))), -1);
  for (unsigned int id : {FCC("MWAL"), FCC("MWHA"), FCC("MPRO")})
    EXPECT_NE(materialsBar->GetRecordIndex(manager->GetWindowsId(frame.FindCommand(id))), -1) << std::hex << id;
  for (unsigned int id : {FCC("SWAL"), FCC("SWSL"), FCC("SWHD")})
    EXPECT_NE(objectsBar->GetRecordIndex(manager->GetWindowsId(frame.FindCommand(id))), -1) << std::hex << id;

  // The menu bar's popups in order (those left empty are not shown), the
  // View popup's sub-popups, and nothing else in the menu bar.
  CMenu* menu = frame.GetMainMenu();
  ASSERT_NE(menu, nullptr);
  std::vector<std::wstring> titles;
  for (int i = 0; i < menu->GetMenuItemCount(); ++i) {
    wchar_t text[64] = {};
    ::GetMenuStringW(menu->m_hMenu, UINT(i), text, 64, MF_BYPOSITION);
    titles.emplace_back(text);
  }
  EXPECT_EQ(titles, (std::vector<std::wstring>{L"&File", L"E&dit", L"&View", L"&Window", L"&Help"}));
  CMenu* view = FindPopupMenu(menu, 0, 9457, nullptr);
  ASSERT_NE(view, nullptr);
  for (int title : {9337, 9226, 9285, 9240, 9238, 9217, 9222})
    EXPECT_NE(FindPopupMenu(view, 0, title, nullptr), nullptr) << title;
  // The category decides the popup; an unknown one has none.
  struct Popup {
    unsigned int id;
    CMenu* popup;
  } popups[] = {{FCC("ROTL"), FindPopupMenu(view, 0, 9222, nullptr)},
                {FCC("PLAY"), FindPopupMenu(view, 0, 9240, nullptr)},
                {FCC("SLAL"), FindPopupMenu(menu, 0, 9269, nullptr)},
                {FCC("CLOS"), FindPopupMenu(menu, 0, 9271, nullptr)},
                {FCC("3HLP"), FindPopupMenu(menu, 0, 9281, nullptr)},
                {FCC("NXCM"), nullptr}};
  for (const Popup& p : popups) {
    CQorlCommand* command = frame.FindCommand(p.id);
    ASSERT_NE(command, nullptr) << std::hex << p.id;
    CMenu* found = frame.GetCommandMenu(command);
    EXPECT_EQ(found != nullptr ? found->m_hMenu : nullptr, p.popup != nullptr ? p.popup->m_hMenu : nullptr)
        << std::hex << p.id;
  }
}

TEST_F(FrameDocumentTest, TheOpenGroupAndTheSaveButtonRunTheChosenCommandOfTheirMenus) {
  DocFrame frame;
  std::vector<command_test::TestCommand*> stubs;
  C3DOpenGroup* group = nullptr;
  C3DSaveAs* save = nullptr;
  frame.commands = [&](DocFrame& f) {
    group = new C3DOpenGroup;
    f.Own(group);
    save = new C3DSaveAs;
    f.Own(save);
    for (unsigned int id : {FCC("OPEN"), FCC("FMRG"), FCC("DMRG"), FCC("SVB2")}) stubs.push_back(f.Stub(id));
  };
  ASSERT_TRUE(frame.Make());
  const auto ran = [&](size_t i) {
    const auto& log = stubs[i]->log;
    return std::count(log.begin(), log.end(), std::string("apply"));
  };
  CPoint at(60, 60);
  // OPEN, a separator, FMRG, DMRG: the second step down is FMRG.
  QueueKeys({VK_DOWN, VK_DOWN, VK_RETURN});
  EXPECT_EQ(group->OnToolbarMenu(at), 1);
  command_test::Pump();
  EXPECT_EQ(ran(0), 0);
  EXPECT_EQ(ran(1), 1);
  EXPECT_EQ(ran(2), 0);
  // SAVS, then MAXL and SAVB are not registered: SVB2 comes second.
  QueueKeys({VK_DOWN, VK_DOWN, VK_RETURN});
  EXPECT_EQ(save->OnToolbarMenu(at), 1);
  command_test::Pump();
  EXPECT_EQ(ran(3), 1);
}
