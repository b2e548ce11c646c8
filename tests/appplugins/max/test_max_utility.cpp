// The utility panel driven as a user would: clicks on its rollup page,
// picks in the viewport, the select-by-name choice, and the host's message
// boxes answered by the automatic validation on the manual clock.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "3dqorl/geometry/face_list_3d.h"
#include "3dqorl/objects/geom_object.h"
#include "3dqorl/scene/scene.h"
#include "appplugins/max/max_session.h"
#include "appplugins/max/max_utility.h"
#include "max_conversion_fixture.h"
#include "platform/maxsdk/max_ui.h"
#include "platform/win32/controls.h"
#include "qorltools/files/file_registry.h"
#include "qorltools/files/prefs_file.h"
#include "tessarincore/frontend/batch_sheet.h"
#include "3dqorl/scene/scene_io.h"
#include "qorltools/services/app_paths.h"
#include "tessarincore/resources/tessor_dialogs.h"
#include "tests/support/virtual_display.h"
#include "tests/support/wait_support.h"
#include "platform/win32/display_x11.h"
#include "platform/win32/gdi.h"
#include "platform/win32/message_queue.h"
#include "platform/win32/window_input.h"
#include "platform/win32/window_position.h"
#include "platform/win32/window_timers.h"
#include "platform/win32/window_tree.h"

namespace {

using namespace maxtest;

// Dispatches every message waiting for the thread.
void Pump() {
  MSG msg;
  // The loop ends as soon as the queue is empty, so it never blocks. Timers that have come due are
  // dispatched here too, which is why the validation tests pump after each move of the clock.
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// A left click at a point of the screen.
void Click(POINT screen) {
  INPUT in{};
  in.type = INPUT_MOUSE;
  // The point goes in as it is, in the same screen pixels that GetWindowRect gives.
  in.mi.dx = screen.x;
  in.mi.dy = screen.y;
  in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_LEFTDOWN;
  SendInput(1, &in, sizeof(INPUT));
  // Only the flags change for the second call. Without a move flag, the release happens where the
  // press left the pointer.
  in.mi.dwFlags = MOUSEEVENTF_LEFTUP;
  SendInput(1, &in, sizeof(INPUT));
}
using maxplugin::Tessarin;
using maxplugin::TheUtility;

// Quad and Other name the same object, so a test can optimize one and check that the other still
// has its two faces. Marker hangs below Empty and has no mesh, and Empty is a group without an
// object.
const std::string kScene = std::string(kQuad) + R"(object helper Point
node Quad Quad
node Other Quad
node Empty - group
node Marker Point parent=Empty
)";

// A session that answers as the test says: cancel, apply the scene with its
// last face dropped, or apply after the user replaced the scene.
class ScriptedSession : public maxplugin::OptimizerSession {
 public:
  enum Outcome { kCancel, kApply, kReplace };
  // The handle that InitOptimizer returns and the other methods get back as void*. It lives until
  // StopOptimizer.
  struct Info {
    C3DScene* scene;
  };
  void* InitOptimizer(C3DScene* scene, const CXTString<wchar_t>&, HWND, unsigned int flags) override {
    startFlags.push_back(flags);
    // Set to true first, so a later false can only come from the reading taken in StartOptimizer.
    mainEnabledDuringSession = true;
    return new Info{scene};
  }
  void StartOptimizer(void* info, float) override {
    // Sampled while the session runs, because by the time a test can look the main window is
    // enabled again.
    mainEnabledDuringSession = IsWindowEnabled(maxhost::MainWindow()) != FALSE;
    // A cancelled session leaves before it touches the scene.
    if (outcome == kCancel) return;
    C3DScene* scene = static_cast<Info*>(info)->scene;
    C3DNodePos pos = scene->GetFirstNode(~0u, 0, nullptr, nullptr);
    // Each node with an object loses the last face of that object, so a quad of two triangles
    // comes back with one. The cut is made per node visited, so an object shared by two nodes of
    // the scene would be cut twice.
    while (C3DSceneNode* node = scene->GetNextNode(pos))
      if (auto* object = dynamic_cast<C3DObject*>(node->GetBaseObject()))
        object->GetFaceList()->SetFaceSize(object->GetFaceList()->GetSize() - 1, 0);
  }
  C3DScene* GetOptimizerResult(void* info) override {
    // Null tells the caller that there is nothing to apply. Otherwise the result is the very scene
    // passed to InitOptimizer, still owned by the session, so it must be used before StopOptimizer
    // deletes it.
    return outcome == kCancel ? nullptr : static_cast<Info*>(info)->scene;
  }
  unsigned int GetSessionFlags(void*) override { return outcome == kReplace ? maxplugin::kSessionSceneReplaced : 0; }
  void StopOptimizer(void* info, HWND) override {
    // Frees the scene as well as the handle, whatever the outcome was. It has to be the last call
    // for a handle and must come only once.
    auto* i = static_cast<Info*>(info);
    DeleteMe(i->scene);
    delete i;
  }
  Outcome outcome = kApply;
  // One entry per started session, so its size also tells how many sessions ran.
  std::vector<unsigned int> startFlags;
  // Starts as true, so a test that expects the main window disabled fails if no session ran at
  // all.
  bool mainEnabledDuringSession = true;
};

class UtilityPanel : public MaxConversion {
 protected:
  void SetUp() override {
    MaxConversion::SetUp();
    // A fatal assertion in the base class only leaves the base SetUp, so it has to be checked here
    // before building on it.
    if (HasFatalFailure()) return;
    UseManualClock(1000);
    // Replaces the installed session with the scripted one, so no optimizer window opens in these
    // tests.
    maxplugin::SetOptimizerSession(&session);
    Build(kScene);
  }
  void TearDown() override {
    // The panel is closed first, while the session and the host windows it uses still exist. A
    // test that already closed it leaves Panel() null and the step is skipped.
    if (TheUtility().Panel() != nullptr) Close();
    // The session is a member of this fixture and the chooser may hold references to a test's
    // locals, so neither may stay installed after the test.
    maxplugin::SetOptimizerSession(nullptr);
    maxhost::SetHitByNameChooser(nullptr);
    // Whether a session is the first is kept outside the fixture. Without this reset, the flags a
    // test sees would depend on the tests run before it.
    Tessarin::ResetFirstSession();
    maxhost::DestroyHostWindows();
    UseSystemClock();
    MaxConversion::TearDown();
  }
  void Open() {
    TheUtility().BeginEditParams(GetCOREInterface(), &util);
    ASSERT_NE(TheUtility().Panel(), nullptr);
  }
  void Close() { TheUtility().EndEditParams(GetCOREInterface(), &util); }
  HWND Control(int id) { return GetDlgItem(TheUtility().Panel(), id); }
  // Aims real mouse input at the middle of the control, so a disabled or covered control behaves
  // as it would for a user. The messages are dispatched before it returns, so callers can check
  // the result at once.
  void ClickControl(int id) {
    RECT r{};
    ASSERT_TRUE(GetWindowRect(Control(id), &r));
    Click(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    Pump();
  }
  bool Checked(int id) { return SendMessageW(Control(id), BM_GETCHECK, 0, 0) == BST_CHECKED; }
  int Faces(const wchar_t* name) {
    INode* node = Node(name);
    ::Object* object = node->GetObjectRef();
    ::Object* converted = object->ConvertToType(0, triObjectClassID);
    const int faces = static_cast<TriObject*>(converted)->GetMesh().getNumFaces();
    if (converted != object) converted->DeleteMe();
    return faces;
  }
  int TopLevel(const wchar_t* name) {
    // Looks at the direct children of the root only. Names need not be unique: a replaced scene is
    // expected to leave two nodes called Quad.
    int count = 0;
    INode* root = GetCOREInterface()->GetRootNode();
    for (int i = 0; i < root->NumberOfChildren(); ++i) count += std::wstring(root->GetChildNode(i)->GetName()) == name;
    return count;
  }

  IUtil util;
  ScriptedSession session;
};

TEST_F(UtilityPanel, OptimizeSelectionIsEnabledOnlyWithASelection) {
  Open();
  EXPECT_FALSE(IsWindowEnabled(Control(maxplugin::IDC_OPTIMIZE_SELECTION)));
  // There is no Pump between the selection and the check, so the panel has to follow the change at
  // once.
  GetCOREInterface()->SelectNode(Node(L"Quad"), 1);
  EXPECT_TRUE(IsWindowEnabled(Control(maxplugin::IDC_OPTIMIZE_SELECTION)));
  // A null node with the clearing argument set leaves nothing selected.
  GetCOREInterface()->SelectNode(nullptr, 1);
  EXPECT_FALSE(IsWindowEnabled(Control(maxplugin::IDC_OPTIMIZE_SELECTION)));
}

TEST_F(UtilityPanel, OptionsAreCheckedAtFirstUseAndKeptInTheirRecord) {
  const std::filesystem::path prefs(static_cast<const wchar_t*>(GetPreferencesFile()));
  // Removed before the panel opens, so the first checks see the defaults and not what an earlier
  // run stored. The folder is created because the record is written there later.
  std::filesystem::remove(prefs);
  std::filesystem::create_directories(prefs.parent_path());
  Open();
  EXPECT_TRUE(Checked(maxplugin::IDC_APPLY_MODIFIERS));
  EXPECT_TRUE(Checked(maxplugin::IDC_VALIDATE_DIALOGS));
  ClickControl(maxplugin::IDC_APPLY_MODIFIERS);
  EXPECT_FALSE(Checked(maxplugin::IDC_APPLY_MODIFIERS));
  EXPECT_FALSE(TheUtility().ApplyModifiers());
  Close();

  CCustomData record;
  ASSERT_TRUE(LoadCustomDataFromPrefs(record, GetPreferencesFile(), FCC("TSMX"), FCC("TSMX")));
  // Both variables start as the opposite of what is expected, and so do the defaults passed below.
  // A value missing from the record therefore cannot pass for a stored one.
  bool modi = true, cldi = false;
  EXPECT_TRUE(record.GetBool(FCC("MODI"), modi, true));
  EXPECT_TRUE(record.GetBool(FCC("CLDI"), cldi, false));
  EXPECT_FALSE(modi);
  EXPECT_TRUE(cldi);

  Open();
  EXPECT_FALSE(Checked(maxplugin::IDC_APPLY_MODIFIERS));
  EXPECT_TRUE(Checked(maxplugin::IDC_VALIDATE_DIALOGS));
  // Checks the box again, so the cleared option does not stay behind in the preferences for the
  // tests that follow.
  ClickControl(maxplugin::IDC_APPLY_MODIFIERS);
}

TEST_F(UtilityPanel, AppliedSessionUpdatesTheNodesInOneUndoStep) {
  Open();
  GetCOREInterface()->SelectNode(Node(L"Quad"), 1);
  ClickControl(maxplugin::IDC_OPTIMIZE_SELECTION);
  EXPECT_EQ(Faces(L"Quad"), 1);
  EXPECT_EQ(Faces(L"Other"), 2);
  EXPECT_EQ(TopLevel(L"Quad"), 1);
  // A single entry means that one Undo has to bring back the whole change, which the face count of
  // 2 confirms below.
  EXPECT_EQ(theHold.EntryNames(), std::vector<std::wstring>{L"Tessarin"});
  EXPECT_FALSE(session.mainEnabledDuringSession);
  EXPECT_TRUE(IsWindowEnabled(maxhost::MainWindow()));
  ASSERT_TRUE(theHold.Undo());
  EXPECT_EQ(Faces(L"Quad"), 2);

  // Only the first session of the process shows the splash screen.
  ClickControl(maxplugin::IDC_OPTIMIZE_SELECTION);
  // The first session gets 1 and the second 0. The second click needs no new selection, as Quad is
  // still selected after the undo.
  EXPECT_EQ(session.startFlags, (std::vector<unsigned int>{1, 0}));
}

TEST_F(UtilityPanel, SessionOutcomesTable) {
  struct Case {
    // outerHold means that an undo step is already open when the button is clicked. quadNodes
    // counts the top-level nodes named Quad, and entries lists the undo steps left at the end.
    ScriptedSession::Outcome outcome;
    bool outerHold;
    int quadFaces, quadNodes;
    std::vector<std::wstring> entries;
  };
  // A cancel leaves two faces, one node and no undo step. A replaced scene keeps the old Quad with
  // its two faces and adds a second one beside it. Applying inside an open step cuts Quad to one
  // face and adds no step of its own, so only Outer is listed.
  const Case cases[] = {
      {ScriptedSession::kCancel, false, 2, 1, {}},
      {ScriptedSession::kReplace, false, 2, 2, {L"Tessarin"}},
      {ScriptedSession::kApply, true, 1, 1, {L"Outer"}},
  };
  // Opened once, before the scene is rebuilt for each case, so the panel also has to cope with its
  // scene being replaced.
  Open();
  for (const Case& c : cases) {
    Build(kScene);
    // Emptied for each case, so the names compared below come from that case alone.
    theHold.Clear();
    session.outcome = c.outcome;
    GetCOREInterface()->SelectNode(Node(L"Quad"), 1);
    if (c.outerHold) theHold.Begin();
    ClickControl(maxplugin::IDC_OPTIMIZE_SELECTION);
    if (c.outerHold) {
      // The session must leave the caller's step open, or the Accept below would have nothing to
      // close.
      EXPECT_TRUE(theHold.Holding());
      theHold.Accept(L"Outer");
    }
    EXPECT_EQ(Faces(L"Quad"), c.quadFaces) << c.outcome;
    EXPECT_EQ(TopLevel(L"Quad"), c.quadNodes) << c.outcome;
    EXPECT_EQ(theHold.EntryNames(), c.entries) << c.outcome;
    EXPECT_TRUE(IsWindowEnabled(maxhost::MainWindow()));
  }
}

TEST_F(UtilityPanel, PickOptimizesThePickedNodeAndARightClickNothing) {
  Open();
  ClickControl(maxplugin::IDC_PICK_OPTIMIZE);
  ASSERT_NE(GetCOREInterface()->GetPickMode(), nullptr);
  // A leaf without a mesh is refused by the filter; the pick goes on.
  EXPECT_TRUE(maxhost::PickInViewport(Node(L"Marker")));
  ASSERT_NE(GetCOREInterface()->GetPickMode(), nullptr);
  EXPECT_TRUE(maxhost::PickInViewport(Node(L"Other")));
  // An accepted pick ends the mode and releases the button right away, while the optimized mesh is
  // only checked after the Pump.
  EXPECT_EQ(GetCOREInterface()->GetPickMode(), nullptr);
  EXPECT_FALSE(Checked(maxplugin::IDC_PICK_OPTIMIZE));
  Pump();
  EXPECT_EQ(Faces(L"Other"), 1);
  EXPECT_EQ(Faces(L"Quad"), 2);

  ClickControl(maxplugin::IDC_PICK_OPTIMIZE);
  EXPECT_TRUE(maxhost::RightClickInViewport());
  Pump();
  EXPECT_EQ(Faces(L"Other"), 1);
  // Still the one session from the first pick, so the right click started none.
  EXPECT_EQ(session.startFlags.size(), 1u);
}

TEST_F(UtilityPanel, SelectDialogListsWhatCanBeOptimizedAndOptimizesTheChoice) {
  Open();
  std::vector<std::wstring> listed;
  // Takes the place of the dialog: it records the nodes offered and answers with Other. The group
  // and the helper point must not be among them, as neither has a mesh.
  maxhost::SetHitByNameChooser([&](const std::vector<INode*>& nodes) {
    for (INode* n : nodes) listed.push_back(n->GetName());
    return std::vector<INode*>{Node(L"Other")};
  });
  ClickControl(maxplugin::IDC_SELECT_OPTIMIZE);
  EXPECT_EQ(listed, (std::vector<std::wstring>{L"Quad", L"Other"}));
  EXPECT_EQ(Faces(L"Other"), 1);
  EXPECT_FALSE(Checked(maxplugin::IDC_SELECT_OPTIMIZE));
}

// Pumps until done() holds.
template <typename F>
bool PumpUntil(F done) {
  // Gives false if the condition does not hold in the time WaitFor allows. The tests that use it
  // switch to the system clock first, so that timers come due while they wait.
  return WaitFor([&] {
    Pump();
    return done();
  });
}

TEST_F(UtilityPanel, AFrenchInterfaceShowsTheFrenchPanel) {
  const LANGID before = GetThreadUILanguage();
  // Set before the panel opens, because its texts are chosen when it is created. The setting
  // belongs to the thread, so it is put back at the end for the tests that follow.
  SetThreadUILanguage(kFrench);
  Open();
  auto text = [&](int id) {
    wchar_t buffer[128] = L"";
    GetWindowTextW(Control(id), buffer, 128);
    return std::wstring(buffer);
  };
  EXPECT_EQ(text(maxplugin::IDC_OPTIMIZE_SELECTION), L"Optimiser la s\u00e9lection");
  EXPECT_EQ(text(maxplugin::IDC_BATCH), L"Optimisation par lot");
  EXPECT_EQ(text(maxplugin::IDC_PANEL_CLOSE), L"&Fermer");
  EXPECT_STREQ(maxplugin::LoadPluginString(maxplugin::IDS_SELECT_BUTTON), L"Optimiser");
  // The panel works as in English.
  GetCOREInterface()->SelectNode(Node(L"Quad"), 1);
  EXPECT_TRUE(IsWindowEnabled(Control(maxplugin::IDC_OPTIMIZE_SELECTION)));
  Close();
  SetThreadUILanguage(before);
}

TEST_F(UtilityPanel, ShownOnAnXServerAndClickedThroughIt) {
  testsupport::VirtualDisplay display;
  if (!display.open()) GTEST_SKIP() << "no X server";
  // Undoes the manual clock of SetUp, since the X server delivers its events in real time.
  UseSystemClock();
  Open();
  HWND top = maxhost::MainWindow();
  RECT frame{}, box{}, folders{};
  ASSERT_TRUE(GetWindowRect(top, &frame));
  ASSERT_TRUE(GetWindowRect(Control(maxplugin::IDC_APPLY_MODIFIERS), &box));
  ASSERT_TRUE(GetWindowRect(Control(maxplugin::IDC_MAX_FOLDERS), &folders));
  // The folders button shows its picture: bitmap 101's blue in the middle.
  const int fx = (folders.left + folders.right) / 2 - frame.left, fy = (folders.top + folders.bottom) / 2 - frame.top;
  // Painting reaches the display some time after the window is shown, so the pixel is polled until
  // it has the colour.
  EXPECT_TRUE(PumpUntil([&] {
    const COLORREF c = GetDisplayedPixel(top, fx, fy);
    return c != CLR_INVALID && GetRValue(c) == 0x20 && GetGValue(c) == 0xB0 && GetBValue(c) == 0xF0;
  }));
  // A click of the X server on "Apply geometric modifier" clears it.
  ASSERT_TRUE(SendDisplayClick(top, (box.left + box.right) / 2 - frame.left, (box.top + box.bottom) / 2 - frame.top));
  EXPECT_TRUE(PumpUntil([&] { return !Checked(maxplugin::IDC_APPLY_MODIFIERS); }));
  EXPECT_FALSE(TheUtility().ApplyModifiers());
  // Panel and windows go here and not in TearDown, because the local display is destroyed when the
  // test body ends, before TearDown runs.
  Close();
  maxhost::DestroyHostWindows();
}

TEST_F(UtilityPanel, TheSceneButtonsAreCustomButtonsThatActOnTheirRelease) {
  testsupport::VirtualDisplay display;
  if (!display.open()) GTEST_SKIP() << "no X server";
  UseSystemClock();
  Open();
  for (int id : {maxplugin::IDC_OPTIMIZE_SELECTION, maxplugin::IDC_PICK_OPTIMIZE, maxplugin::IDC_SELECT_OPTIMIZE,
                 maxplugin::IDC_BATCH, maxplugin::IDC_IMPORT_SCENE}) {
    ICustButton* button = GetICustButton(Control(id));
    ASSERT_NE(button, nullptr) << id;
    // The type set when the panel opened stays with the control.
    const bool check = id == maxplugin::IDC_PICK_OPTIMIZE || id == maxplugin::IDC_SELECT_OPTIMIZE;
    EXPECT_EQ(button->GetType(), check ? CBT_CHECK : CBT_PUSH) << id;
    // Each interface obtained from GetICustButton has to be given back.
    ReleaseICustButton(button);
  }
  EXPECT_EQ(GetICustButton(Control(maxplugin::IDC_APPLY_MODIFIERS)), nullptr) << "a check box";
  GetCOREInterface()->SelectNode(Node(L"Quad"), 1);
  HWND top = maxhost::MainWindow(), button = Control(maxplugin::IDC_OPTIMIZE_SELECTION);
  // Waits until the window is on the display, as input sent earlier could miss it.
  ASSERT_TRUE(PumpUntil([&] { return IsMappedOnDisplay(top) && IsWindowEnabled(button); }));
  RECT frame{}, r{};
  GetWindowRect(top, &frame);
  GetWindowRect(button, &r);
  const int x = (r.left + r.right) / 2 - frame.left, y = (r.top + r.bottom) / 2 - frame.top;
  // Pressed, then let go beside it: nothing runs.
  ASSERT_TRUE(SendDisplayDrag(top, x, y, x, y + 200));
  EXPECT_TRUE(PumpUntil([&] { return GetCapture() == nullptr && SendMessageW(button, BM_GETSTATE, 0, 0) == 0; }));
  Pump();
  EXPECT_TRUE(session.startFlags.empty());
  // Pressed and let go on it: the selection is optimised.
  ASSERT_TRUE(SendDisplayClick(top, x, y));
  EXPECT_TRUE(PumpUntil([&] { return session.startFlags.size() == 1; }));
  EXPECT_EQ(Faces(L"Quad"), 1);
  Close();
  maxhost::DestroyHostWindows();
}

TEST_F(UtilityPanel, ADragOnThePageScrollsThePanel) {
  testsupport::VirtualDisplay display;
  if (!display.open()) GTEST_SKIP() << "no X server";
  UseSystemClock();
  Open();
  HWND top = maxhost::MainWindow(), panel = maxhost::UtilityPanelWindow(), page = TheUtility().Panel();
  // A panel shorter than the page.
  RECT area{};
  GetWindowRect(panel, &area);
  POINT corner{area.left, area.top};
  // MoveWindow expects a child's position in its parent's client area, while GetWindowRect gives
  // screen positions. Without the conversion the panel would move as well as shrink.
  ScreenToClient(top, &corner);
  MoveWindow(panel, corner.x, corner.y, area.right - area.left, 200, TRUE);
  // The top of the page as seen from the panel: 0 when unscrolled, negative once the page has
  // moved up.
  auto pageTop = [&] {
    RECT r{};
    GetWindowRect(page, &r);
    POINT p{r.left, r.top};
    ScreenToClient(panel, &p);
    return int(p.y);
  };
  ASSERT_EQ(pageTop(), 0);
  ASSERT_TRUE(PumpUntil([&] { return IsMappedOnDisplay(top); }));
  RECT frame{}, r{};
  GetWindowRect(top, &frame);
  GetWindowRect(page, &r);
  // On the page's margin, beside its controls: up by 60 pixels.
  const int x = r.left + 2 - frame.left, y = r.top + 150 - frame.top;
  ASSERT_TRUE(SendDisplayDrag(top, x, y, x, y - 60));
  EXPECT_TRUE(PumpUntil([&] { return pageTop() == -60; })) << pageTop();
  // Down by far more than that: the page's top stops at the panel's.
  GetWindowRect(page, &r);
  ASSERT_TRUE(SendDisplayDrag(top, x, r.top + 20 - frame.top, x, r.top + 180 - frame.top));
  EXPECT_TRUE(PumpUntil([&] { return pageTop() == 0; })) << pageTop();
  EXPECT_EQ(GetCapture(), nullptr);
  Close();
  maxhost::DestroyHostWindows();
}

// ---- the batch through the host

struct BatchRun {
  // The first two fields are set by the test and the last two are filled in by the hook. Assigning
  // only the first two resets the results to false for each round.
  bool loadMaxFile = false;
  std::wstring maxFile;
  bool registeredDuringBatch = false;
  bool loaded = false;
};
// Kept at file level because the hook is a plain function that receives nothing but the sheet.
BatchRun g_batch;

// Runs in place of showing the batch sheet, so what it sees is the state during the batch.
// Returning true reports the sheet as shown.
bool RunBatchWithoutSheet(CBatchSheet&) {
  g_batch.registeredDuringBatch = fileGetClass(CXTString<wchar_t>(L"scene.max")) == maxplugin::kMaxFileClass;
  if (g_batch.loadMaxFile) {
    CSceneImportOptions options;
    CXTString<wchar_t> error;
    C3DScene* scene = Tessarin::LoadThroughMax(CXTString<wchar_t>(g_batch.maxFile.c_str()), options, error,
                                                &TheUtility());
    // Counts as loaded only if there is a scene with at least one node below its root. A null
    // scene is caught before the root is read.
    g_batch.loaded = scene != nullptr && scene->GetRoot()->GetFirstChildNode() != nullptr;
    CSceneExportOptions exportOptions;
    Tessarin::SaveThroughMax(true, CFileNameSpec(), exportOptions, scene, error, &TheUtility());
  }
  return true;
}

TEST_F(UtilityPanel, BatchResetsTheHostSceneOnlyWhenItLoadedOne) {
  const std::filesystem::path file = s_utility->Root() / "scene.max";
  maxtest::WriteFile(file, kScene);
  int resets = 0;
  // The first handler reads the script file into the host's scene and the third only counts its
  // calls. Both must be removed before the test ends, since the counter they refer to is a local.
  maxhost::SetSceneFileHandlers({[](const std::wstring& path) {
                                   std::ifstream in(std::filesystem::path(path), std::ios::binary);
                                   std::string text((std::istreambuf_iterator<char>(in)), {});
                                   return maxhost::ReadSceneScript(*GetCOREInterface(), text).ok;
                                 },
                                 nullptr, [&] { ++resets; }, nullptr, nullptr, nullptr});
  const CBatchSheet::ShowHook before = CBatchSheet::SetShowHook(&RunBatchWithoutSheet);
  Open();
  for (bool loadMaxFile : {false, true}) {
    Build(kScene);
    resets = 0;
    g_batch = {loadMaxFile, file.wstring()};
    EXPECT_TRUE(TheUtility().BatchOptimization());
    EXPECT_TRUE(g_batch.registeredDuringBatch);
    EXPECT_EQ(g_batch.loaded, loadMaxFile);
    EXPECT_EQ(fileGetClass(CXTString<wchar_t>(L"scene.max")), 0u);
    // Without a load there is no reset and the Quad from Build is still there. After a load there
    // is exactly one reset and the host's scene no longer holds a Quad.
    EXPECT_EQ(resets, loadMaxFile ? 1 : 0);
    EXPECT_EQ(TopLevel(L"Quad"), loadMaxFile ? 0 : 1);
    EXPECT_TRUE(IsWindowEnabled(maxhost::MainWindow()));
  }
  CBatchSheet::SetShowHook(before);
  maxhost::SetSceneFileHandlers({});
}

// ---- automatic validation of the host's boxes

struct BoxLog {
  // Control ids from WM_COMMAND in the order they arrived, while closes counts the WM_CLOSE
  // messages.
  std::vector<int> commands;
  int closes = 0;
};
BoxLog g_box;

INT_PTR BoxProc(HWND, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_COMMAND) g_box.commands.push_back(LOWORD(wParam));
  if (message == WM_CLOSE) ++g_box.closes;
  // Claiming WM_CLOSE keeps the default dialog handling from turning it into an IDCANCEL command,
  // so a close is not logged as a press. The box also stays open until the test destroys it.
  return message == WM_INITDIALOG || message == WM_CLOSE;
}

TEST_F(UtilityPanel, ValidationPressesTheFirstButtonOfItsOrder) {
  struct Case {
    std::vector<int> buttons;
    int defaultButton;
    int pressed;  // 0: closed
  };
  // Read together, the cases fix the order: No before OK, OK before Cancel, Cancel before Yes, and
  // Yes before the default button. With none of the four present the default button 1235 is
  // pressed, and with no default either the box is closed.
  const Case cases[] = {
      {{IDYES, IDOK, IDNO}, 0, IDNO}, {{IDYES, IDCANCEL, IDOK}, 0, IDOK}, {{IDYES, IDCANCEL}, 0, IDCANCEL},
      {{IDYES, 1234}, 1234, IDYES},   {{1234, 1235}, 1235, 1235},        {{1234}, 0, 0},
  };
  Open();
  for (const Case& c : cases) {
    DialogTemplate box{WS_POPUP | WS_VISIBLE | WS_CAPTION, 0, 10, 10, 120, 60, L"Warning", nullptr, 0, {}};
    // Buttons are 24 wide with gaps of 4, so three of them start at 4, 32 and 60 and fit in the
    // box's width of 120.
    short x = 4;
    for (int id : c.buttons) {
      box.items.push_back({WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 0, x, 30, 24, 14, id, WC_BUTTON, L"b"});
      x = short(x + 28);
    }
    g_box = {};
    // Started before the box exists, because a window already active at the start would be left
    // alone.
    TheUtility().StartValidation(true);
    HWND w = CreateDialogIndirectParamW(nullptr, &box, maxhost::MainWindow(), &BoxProc, 0);
    ASSERT_NE(w, nullptr);
    if (c.defaultButton != 0) SendMessageW(w, DM_SETDEFID, WPARAM(c.defaultButton), 0);
    SetActiveWindow(w);
    // The check is due after 250 ms: nothing may be pressed at 249, and the one further
    // millisecond triggers it.
    AdvanceManualClock(249);
    Pump();
    EXPECT_TRUE(g_box.commands.empty());
    AdvanceManualClock(1);
    Pump();
    TheUtility().StopValidation();
    if (c.pressed != 0) {
      EXPECT_EQ(g_box.commands, std::vector<int>{c.pressed});
    } else {
      EXPECT_TRUE(g_box.commands.empty());
      EXPECT_EQ(g_box.closes, 1);
    }
    DestroyWindow(w);
  }
}

TEST_F(UtilityPanel, ValidationLeavesAloneWhatItDidNotExpect) {
  Open();
  DialogTemplate box{WS_POPUP | WS_VISIBLE | WS_CAPTION, 0, 10, 10, 120, 60, L"Warning", nullptr, 0,
                     {{WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 0, 4, 30, 24, 14, IDOK, WC_BUTTON, L"OK"}}};
  g_box = {};
  HWND w = CreateDialogIndirectParamW(nullptr, &box, maxhost::MainWindow(), &BoxProc, 0);
  ASSERT_NE(w, nullptr);
  SetActiveWindow(w);
  // Active when validation starts: the remembered window stays open.
  TheUtility().StartValidation(true);
  // Twice the 250 ms delay, so a check has certainly come due.
  AdvanceManualClock(500);
  Pump();
  TheUtility().StopValidation();
  // Without validation running a stray timer does nothing either.
  TheUtility().ValidateActiveDialog();
  EXPECT_TRUE(g_box.commands.empty());
  // A window that is no dialog of the host's gets neither a press nor a
  // close.
  SetActiveWindow(maxhost::MainWindow());
  TheUtility().StartValidation(true);
  HWND plain = CreateWindowExW(0, WC_STATIC, L"tool", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr, nullptr,
                               nullptr);
  SetActiveWindow(plain);
  AdvanceManualClock(500);
  Pump();
  TheUtility().StopValidation();
  EXPECT_EQ(GetActiveWindow(), plain);
  EXPECT_TRUE(IsWindow(plain));
  // The log only covers the box, so the plain window is checked through IsWindow and the active
  // window instead.
  EXPECT_TRUE(g_box.commands.empty());
  EXPECT_EQ(g_box.closes, 0);
  DestroyWindow(plain);
  DestroyWindow(w);
}

}  // namespace

// ---- the engine's optimizer window, as the plug-in installs it

#include <chrono>
#include <functional>

#include "qorltools/framework/start_windows.h"
#include "tessarincore/frontend/optimizer_window.h"
#include "tessarincore/frontend/tessor_sheet.h"
#include "tests/tessarincore/frontend/optimizer_test_support.h"

namespace {

// A bumpy 10 x 10 grid: 121 points, 200 triangles.
std::string GridScript() {
  // Points are written row by row, so point (x, y) has index y * 11 + x. Heights run from 0 to 0.2
  // in steps of 0.05; at x = 1, y = 0 it is 7 % 5 * 0.05 = 0.1.
  std::string script = "object tri Grid\n";
  for (int y = 0; y <= 10; ++y)
    for (int x = 0; x <= 10; ++x)
      script += "v " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string((x * 7 + y * 3) % 5 * 0.05) +
                "\n";
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) {
      // The two triangles of a cell share the diagonal from a to a + 12. The first cell gives 0 1
      // 12 and 0 12 11, and the last has a = 108, which reaches the final point, 120.
      const int a = y * 11 + x;
      script += "f " + std::to_string(a) + " " + std::to_string(a + 1) + " " + std::to_string(a + 12) + "\n";
      script += "f " + std::to_string(a) + " " + std::to_string(a + 12) + " " + std::to_string(a + 11) + "\n";
    }
  return script + "node G Grid\n";
}

// Steps run by a timer inside the optimizer window's loop, each until it
// holds; after a minute the window is closed.
std::vector<std::function<bool()>> g_steps;
size_t g_step = 0;
bool g_gaveUp = false;
size_t g_gaveUpAt = 0;
std::chrono::steady_clock::time_point g_since;
// Tries one step per tick and repeats it on the next tick while it returns false. The time limit
// applies to each step, since every success restarts it.
void RunSteps(HWND, UINT, UINT_PTR, DWORD) {
  if (g_step >= g_steps.size()) return;
  if (g_steps[g_step]()) {
    ++g_step;
    g_since = std::chrono::steady_clock::now();
  } else if (std::chrono::steady_clock::now() - g_since > std::chrono::seconds(60)) {
    g_gaveUp = true;
    // Saved before g_step is overwritten, so the failure message can name the step that hung.
    // Moving g_step to the end stops further steps and also satisfies the wait in the test.
    g_gaveUpAt = g_step;
    g_step = g_steps.size();
    if (COptimizerWnd* window = COptimizerWnd::GetCurrent()) window->EndModal(2);
  }
}

// Unlike UtilityPanel, this fixture leaves the session and the clock alone, so the engine's own
// window is used. Its TearDown does not close the panel, so the test has to.
class UtilityWithTheEngine : public MaxConversion {
 protected:
  void TearDown() override {
    maxhost::DestroyHostWindows();
    MaxConversion::TearDown();
  }
  int Faces(const wchar_t* name) {
    ::Object* object = Node(name)->GetObjectRef();
    ::Object* converted = object->ConvertToType(0, triObjectClassID);
    const int faces = static_cast<TriObject*>(converted)->GetMesh().getNumFaces();
    if (converted != object) converted->DeleteMe();
    return faces;
  }
  IUtil util;
};

}  // namespace

TEST_F(UtilityWithTheEngine, OptimizeSelectionReducesTheNodesInTheOptimizerWindow) {
  testsupport::VirtualDisplay display;
  if (!display.open()) GTEST_SKIP() << "no X server";
  UseSystemClock();
  ASSERT_EQ(maxplugin::GetOptimizerSession(), &maxplugin::EngineOptimizerSession()) << "installed at the start";
  Build(GridScript());
  ASSERT_EQ(Faces(L"G"), 200);
  TheUtility().BeginEditParams(GetCOREInterface(), &util);
  GetCOREInterface()->SelectNode(Node(L"G"), 1);
  HWND top = maxhost::MainWindow();
  HWND button = GetDlgItem(TheUtility().Panel(), maxplugin::IDC_OPTIMIZE_SELECTION);
  ASSERT_TRUE(PumpUntil([&] { return IsWindowEnabled(button) && GetDisplayWindow(top) != 0; }));
  // In the window: "Compute Optimization", the slider at a tenth, "Apply".
  const auto bar = [] { return &COptimizerWnd::GetCurrent()->GetTessorSheet()->GetRatioBar(); };
  // Returns false while the control is disabled or hidden, so the step is tried again until the
  // click can be made.
  const auto click = [&](int id) {
    HWND control = GetDlgItem(bar()->m_hWnd, id);
    return IsWindowEnabled(control) && IsWindowVisible(control) &&
           optwintest::ClickOn(COptimizerWnd::GetCurrent()->m_hWnd, control);
  };
  // The steps hold references to the lambdas above, so they may only run while this test is
  // waiting. The first waits until the window is modal, on the display and free of the splash
  // screen, so that the clicks after it arrive.
  g_steps = {[] {
               COptimizerWnd* window = COptimizerWnd::GetCurrent();
               return window != nullptr && window->IsModal() && window->GetTessorSheet() != nullptr &&
                      GetDisplayWindow(window->m_hWnd) != 0 && CSplashWnd::c_pSplashWnd == nullptr;
             },
             [&] { return click(IDC_COMPUTE); },
             [] { return COptimizerWnd::GetCurrent()->GetTessorSheet()->IsMultiresolutionMode(); },
             [&] {
               optwintest::DropSliderAtTenth(*bar());
               return true;
             },
             [&] { return click(IDC_APPLY); }};
  g_step = 0;
  g_since = std::chrono::steady_clock::now();
  // The timer has no window, so its ticks are dispatched by whichever loop is running. That lets
  // the steps go on inside the optimizer window's modal loop while this test is held up in its own
  // Pump.
  const UINT_PTR timer = SetTimer(nullptr, 0, 20, &RunSteps);
  RECT frame{}, r{};
  GetWindowRect(top, &frame);
  GetWindowRect(button, &r);
  ASSERT_TRUE(SendDisplayClick(top, (r.left + r.right) / 2 - frame.left, (r.top + r.bottom) / 2 - frame.top));
  // The Pump that dispatches the click returns only once the session has ended. Both conditions
  // are needed: all steps done and the window gone.
  EXPECT_TRUE(PumpUntil([] { return g_step == g_steps.size() && COptimizerWnd::GetCurrent() == nullptr; }));
  KillTimer(nullptr, timer);
  EXPECT_FALSE(g_gaveUp) << "at step " << g_gaveUpAt;
  // A tenth of 200 triangles would be 20, but the test only asks for fewer than 100 and more than
  // none.
  EXPECT_LT(Faces(L"G"), 100) << "the node holds the reduced mesh";
  EXPECT_GT(Faces(L"G"), 0);
  TheUtility().EndEditParams(GetCOREInterface(), &util);
}
