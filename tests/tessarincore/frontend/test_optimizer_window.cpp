// The optimizer window and its session driven through the window layer: a
// session opened on a scene, its endings, the commands it adds and the
// states it gives the viewer's commands, the keypad steps of the count and
// the constraint preview of the OpenGL 3 view.
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "3dqorl/render/gl2_renderer.h"
#include "3dqorl/render/renderer_gl3.h"
#include "bitmapqorl/bitmaps/image_library.h"
#include "bitmapqorl/bitmaps/pixel_bitmaps.h"
#include "3dqorl/render/view_3d.h"
#include "3dqorl/objects/geom_object.h"
#include "3dqorl/geometry/face_list_3d.h"
#include "3dqorl/scene/material.h"
#include "3dqorl/scene/scene.h"
#include "3dqorl/scene/scene_io.h"
#include "platform/mfc/win_app.h"
#include "platform/win32/common_controls.h"
#include "platform/win32/display_x11.h"
#include "platform/win32/resources.h"
#include "platform/win32/window_timers.h"
#include "bitmapqorl/commands/command_id.h"
#include "bitmapqorl/commands/qorl_command.h"
#include "qorltools/framework/custom_tooltip.h"
#include "qorltools/files/file_hooks.h"
#include "qorltools/framework/custom_menu.h"
#include "qorltools/framework/start_windows.h"
#include "qorltools/services/app_paths.h"
#include "tessarincore/decimation/ext_object.h"
#include "3dqorl/viewer3d/node_info_sheet.h"
#include "qorltools/runtime/fourcc.h"
#include "tessarincore/frontend/constraint_layer.h"
#include "tessarincore/frontend/optimizer_session.h"
#include "tessarincore/frontend/optimizer_window.h"
#include "tessarincore/frontend/tessarin_library.h"
#include "tessarincore/frontend/tessor_sheet.h"
#include "tessarincore/resources/tessor_dialogs.h"
#include "tests/bitmapqorl/command_test_support.h"
#include "tests/platform/win32/window_test_support.h"
#include "tests/tessarincore/decimation/scene_optimizer_test_support.h"
#include "tests/tessarincore/frontend/frontend_test_support.h"
#include "tests/tessarincore/frontend/optimizer_test_support.h"

namespace {

using opttest::AddObject;
using opttest::Grid;

using BoxAnswer = command_test::BoxAnswers;

// The save dialog of the tests: answers with the path set here, or
// cancels when it is empty.
std::wstring g_savePath;
// The signature is that of the file dialog hook, and SetUp installs it. Returning false stands for
// the user cancelling, so with no path set a save command sees a cancelled dialog. Returning true
// means name now holds the chosen file.
bool ScriptedDialog(bool, CWnd*, CFileNameSpec& name, unsigned int, unsigned int, bool) {
  if (g_savePath.empty()) return false;
  name = CFileNameSpec(CXTString<wchar_t>(g_savePath.c_str()), 0);
  return true;
}

// A command of any identity and state, to ask the window about.
class Probe : public CQorlCommand {
 public:
  // The first and third codes and the trailing 1 of the identity stay the same for all probes.
  // Only module, category, id and state vary, so a test can change one of them and see which one
  // the window's answer depends on.
  Probe(unsigned int module, unsigned int category, unsigned int id, unsigned int state)
      : m_id(FCC("3DCO"), module, FCC("SIMP"), category, id, 1) {
    // The state goes in at construction because the window is asked about the probe directly, with
    // no command manager to update it first.
    SetState(state, 1);
  }
  CXTString<wchar_t> GetName() const override { return L"probe"; }
  CCommandID GetCommandID() const override { return m_id; }

 private:
  CCommandID m_id;
};

// While info is not null a session is open, and TearDown stops it. A test that stops the session
// itself must set info to null afterwards, or TearDown would stop it a second time through a stale
// pointer.
class OptimizerSession : public frontendtest::ScratchProduct {
 protected:
  // The base fixture goes first and the library is started on top of it. TearDown undoes the two
  // in the reverse order.
  void SetUp() override {
    ScratchProduct::SetUp();
    InitTessarin(0);
    fileSetDialogHook(&ScriptedDialog);
    // The path is a global and would otherwise carry over from an earlier test, whose file name
    // would then answer a dialog this test expects to be cancelled.
    g_savePath.clear();
  }
  void TearDown() override {
    // The session ends first, while the dialog hook, the windows and the library it uses are still
    // there. The steps below then take those away.
    if (info != nullptr) StopOptimizer(info, nullptr);
    fileSetDialogHook(nullptr);
    wintest::DestroyAll();
    AfxDeleteTempMap();
    CloseTessarin(0);
    ScratchProduct::TearDown();
  }
  // A session on a grid scene of n x n quads, or on an empty one.
  void Open(int n, unsigned int flags, CWnd* parent = nullptr) {
    // The scene is made anew on each call, and the pointer is overwritten. After a refused session
    // the test has to delete the old scene before it calls this again.
    scene = new C3DScene;
    if (n > 0) AddObject(*scene, Grid(n));
    file = CFileNameSpec(Wide(m_root + "/grid.3dif"), 0);
    info = InitOptimizer(scene, file, parent, flags);
    // A refused session leaves info null and is not reported as a failure here. The tests check
    // info themselves, since a refusal is the expected outcome in one of them.
    if (info == nullptr) return;
    wintest::Pump();
  }
  // A session on a scene of that one object, its view made by the fixed
  // pipeline (gl2) or the OpenGL 3 renderer.
  void OpenOn(C3DBaseObject* object, bool gl2) {
    // The profile entry and the renderer factory must both be in place before InitOptimizer,
    // because the view and its renderer come into being while the window is built.
    m_profile.WriteProfileInt(L"Render", L"GL2", gl2 ? 1 : 0);
    // TearDown of this fixture does not put the factory back, so a test that calls OpenOn has to
    // reset it with SetRendererFactory(nullptr) when it is done.
    SetRendererFactory(gl2 ? &CreateFixedPipelineRenderer : nullptr);
    scene = new C3DScene;
    AddObject(*scene, object);
    file = CFileNameSpec(Wide(m_root + "/grid.3dif"), 0);
    info = InitOptimizer(scene, file, nullptr, 0);
    if (info != nullptr) wintest::Pump();
  }
  // Both accessors dereference info, so they may be used only after a test has asserted that the
  // session opened.
  COptimizerWnd& Window() { return *info->window; }
  CTessorSheet& Sheet() { return *info->sheet; }
  // Computes the complete reduction as the Compute button does.
  void Compute() {
    // The reduction goes on while messages are pumped, so the call alone is not enough. The wait
    // below ends when the sheet reports its multiresolution mode, the sign used throughout these
    // tests that a result exists.
    Sheet().GetRatioBar().Optimize(0.5);
    // An ASSERT inside a helper returns from the helper only. A timeout marks the test as failed,
    // but the calling test goes on with its next line.
    ASSERT_TRUE(wintest::PumpUntil([&] { return Sheet().IsMultiresolutionMode(); }));
  }
  // The parameter type admits only a literal of four characters plus its terminator, which is the
  // form FCC takes. The outcome is not returned by RunCommand but read back from the window
  // afterwards.
  int Run(const char (&code)[5]) {
    Window().RunCommand(FCC(code), 0, nullptr);
    return int(Window().GetRunCommandResult());
  }
  static CXTString<wchar_t> Wide(const std::string& s) { return frontendtest::Wide(s); }

  C3DScene* scene = nullptr;
  CFileNameSpec file;
  _TessorInfo* info = nullptr;
};

// The same empty scene is tried twice. With the save flag alone it is refused and leaves no
// current window. With the empty-scene flag added it opens, and the flags read back as 2 + 4 = 6
// from both the session record and the window.
TEST_F(OptimizerSession, AnEmptySceneIsRefusedWithoutFlag4AndOpensWithIt) {
  Open(0, OPTIMIZER_SESSION_SAVE);
  EXPECT_EQ(info, nullptr);
  EXPECT_EQ(COptimizerWnd::GetCurrent(), nullptr);
  DeleteMe(scene);  // refused: still the caller's
  Open(0, OPTIMIZER_SESSION_SAVE | OPTIMIZER_SESSION_EMPTY_SCENE);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->window, COptimizerWnd::GetCurrent());
  ASSERT_NE(info->sheet, nullptr);
  EXPECT_EQ(GetTessorSheet(), info->sheet);
  // The optimizer pointer in the record is the address of the sheet's own optimizer, so it is
  // valid only as long as the sheet is.
  EXPECT_EQ(info->optimizer, &info->sheet->GetOptimizer());
  EXPECT_EQ(info->flags, 6u);
  EXPECT_EQ(Window().GetSessionFlags(), 6u);
  EXPECT_EQ(Window().GetCurrentScene(), scene);
}

// The path is checked through the library's getter and through the raw profile entry, so the two
// cannot drift apart. After the stop the entry is read again, along with the global window and
// sheet pointers.
TEST_F(OptimizerSession, TheFileBeingOptimisedIsNamedInTheProfileUntilTheSessionStops) {
  Open(4, 0);
  ASSERT_NE(info, nullptr);
  const std::string path = m_root + "/grid.3dif";
  EXPECT_EQ(frontendtest::Narrow(TessorGetCurrentOptimizedFile()), path);
  EXPECT_EQ(frontendtest::Narrow(GetApplicationProfile()->GetProfileString(L"settings", L"CurrentOptimizedFile", L"")),
            path);
  StopOptimizer(info, nullptr);
  info = nullptr;
  EXPECT_EQ(frontendtest::Narrow(GetApplicationProfile()->GetProfileString(L"settings", L"CurrentOptimizedFile", L"?")),
            "");
  EXPECT_EQ(COptimizerWnd::GetCurrent(), nullptr);
  EXPECT_EQ(GetTessorSheet(), nullptr);
}

// Four windows cover the cases: the caller, a visible window it owns, an owned one that was hidden
// beforehand, and an unrelated top-level one. Only the first two may change, and only those two
// may come back.
TEST_F(OptimizerSession, TheCallersWindowsHideDuringTheSessionAndThoseTheUserHidStayHidden) {
  HWND parent = wintest::MakeTopLevel(L"caller", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  HWND owned = CreateWindowExW(0, wintest::RecorderClass(), L"owned", WS_POPUP | WS_VISIBLE, 10, 10, 50, 50, parent, nullptr,
                               nullptr, nullptr);
  // Made without WS_VISIBLE, this window stands for one the user had hidden. A stop that simply
  // showed whatever the caller owns would bring it up wrongly, which the check near the end would
  // catch.
  HWND hiddenByUser = CreateWindowExW(0, wintest::RecorderClass(), L"hidden", WS_POPUP, 10, 10, 50, 50, parent, nullptr,
                                      nullptr, nullptr);
  // It has no owner relation to the caller and must stay visible during the session.
  HWND other = wintest::MakeTopLevel(L"other", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  ASSERT_NE(owned, nullptr);
  ASSERT_NE(hiddenByUser, nullptr);
  Open(4, 0, CWnd::FromHandle(parent));
  ASSERT_NE(info, nullptr);
  EXPECT_FALSE(IsWindowVisible(parent));
  EXPECT_FALSE(IsWindowVisible(owned));
  EXPECT_TRUE(IsWindowVisible(other));
  // The caller's window is passed again at the stop, because that is the call expected to bring it
  // and its owned windows back.
  StopOptimizer(info, CWnd::FromHandle(parent));
  info = nullptr;
  EXPECT_TRUE(IsWindowVisible(parent));
  EXPECT_TRUE(IsWindowVisible(owned));
  EXPECT_FALSE(IsWindowVisible(hiddenByUser));
  EXPECT_NE(GetActiveWindow(), owned) << "shown back without activation";
}

TEST_F(OptimizerSession, ClosingBeforeAnyResultAsksNothingAndGivesNoResult) {
  Open(4, 0);
  ASSERT_NE(info, nullptr);
  // No box is expected. The scripted answer is there so that one appearing all the same is
  // counted, which makes the check on Boxes() meaningful.
  BoxAnswer answer(IDNO);
  // The close request is posted before the loop starts, because StartOptimizer does not return
  // until the loop ends. The message waits in the queue and is the loop's first chance to finish.
  PostMessageW(Window().m_hWnd, WM_SYSCOMMAND, SC_CLOSE, 0);
  StartOptimizer(info, 1.0f);
  EXPECT_EQ(answer.Boxes(), 0);
  // 2 is the same value that quitting passes to EndModal in the next test, so closing by the
  // system menu and quitting by code give the same modal result.
  EXPECT_EQ(Window().GetModalResult(), 2);
  EXPECT_TRUE(Window().IsCancelled());
  EXPECT_FALSE(Sheet().IsMultiresolutionMode()) << "a ratio of 1 starts no reduction";
  EXPECT_EQ(GetOptimizerResult(info), nullptr);
}

// Both conditions are set up: a computed result and the modified mark. The first quit is answered
// No and must leave the modal result at 0. The second is answered Yes and sets it to 2, after
// which no result is handed out.
TEST_F(OptimizerSession, QuittingAComputedModifiedResultAsksAndNoKeepsTheWindow) {
  Open(6, 0);
  ASSERT_NE(info, nullptr);
  Compute();
  Window().SetModified(true);
  {
    // The answer object lives in a block of its own, so the count of boxes starts afresh for the
    // second quit and its different answer.
    BoxAnswer answer(IDNO);
    Window().EndModal(2);
    EXPECT_EQ(answer.Boxes(), 1);
  }
  EXPECT_EQ(Window().GetModalResult(), 0) << "the loop goes on";
  {
    BoxAnswer answer(IDYES);
    Window().EndModal(2);
    EXPECT_EQ(answer.Boxes(), 1);
  }
  EXPECT_EQ(Window().GetModalResult(), 2);
  EXPECT_TRUE(Window().IsCancelled());
  EXPECT_EQ(GetOptimizerResult(info), nullptr);
}

TEST_F(OptimizerSession, ApplyEndsTheLoopWith43000AndStoresTheSettings) {
  Open(6, 0);
  ASSERT_NE(info, nullptr);
  Compute();
  // This is the message a real click sends: the control id and BN_CLICKED packed in WPARAM and the
  // button's handle in LPARAM. It is posted ahead of the loop, which would otherwise wait with
  // nobody to press the button.
  PostMessageW(Sheet().GetRatioBar().m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_APPLY, BN_CLICKED),
               LPARAM(GetDlgItem(Sheet().GetRatioBar().m_hWnd, IDC_APPLY)));
  // The ratio of 1 starts no new reduction, so the result that Compute made is the one Apply hands
  // out.
  StartOptimizer(info, 1.0f);
  EXPECT_EQ(Window().GetModalResult(), OPTIMIZER_APPLY);
  EXPECT_FALSE(Window().IsCancelled());
  // The default for a missing entry is 0, so any other value shows that Apply really wrote the
  // setting.
  EXPECT_NE(GetApplicationProfile()->GetProfileInt(L"settings", L"optimizationModeVersion", 0), 0);
  C3DScene* result = GetOptimizerResult(info);
  ASSERT_NE(result, nullptr);
  // The source scene holds one object, so the reduced scene must not have gained a second node.
  EXPECT_LT(result->GetChildCount(nullptr, ~0u, 0, true), 2);
}

TEST_F(OptimizerSession, WithFlag2ApplySavesACopyAndTheWindowStays) {
  Open(6, OPTIMIZER_SESSION_SAVE);
  ASSERT_NE(info, nullptr);
  Compute();
  // With the save flag, Apply leads to the save dialog, and the scripted hook answers it with this
  // path. It has to be set before EndModal, which runs the dialog within the call.
  g_savePath = std::wstring(Wide(m_root + "/saved.3dif"));
  Window().EndModal(OPTIMIZER_APPLY);
  EXPECT_EQ(Window().GetModalResult(), 0) << "no end of the loop";
  EXPECT_FALSE(Window().IsCancelled());
  EXPECT_TRUE(std::filesystem::exists(m_root + "/saved.3dif"));
  EXPECT_TRUE(Sheet().IsMultiresolutionMode()) << "the result stays";
}

// The save command is run three times to reach its three outcomes: 11 when the dialog is
// cancelled, 7 when the file cannot be written and 0 when it is saved. The order also shows that a
// failed attempt does not spoil a later one.
TEST_F(OptimizerSession, SaveAsIsCancelledOrReportsAFailedWrite) {
  Open(4, OPTIMIZER_SESSION_SAVE);
  ASSERT_NE(info, nullptr);
  g_savePath.clear();
  EXPECT_EQ(Run("TSSA"), 11);
  // The folders in this path do not exist, so the dialog succeeds but opening the file for writing
  // fails.
  g_savePath = std::wstring(Wide(m_root + "/no/such/folder/x.3dif"));
  {
    BoxAnswer answer(IDOK);  // the driver's report of the failed write
    EXPECT_EQ(Run("TSSA"), 7);
  }
  EXPECT_FALSE(std::filesystem::exists(m_root + "/no/such/folder/x.3dif"));
  EXPECT_EQ(Window().GetCurrentScene(), scene) << "the source scene stays";
  g_savePath = std::wstring(Wide(m_root + "/source.3dif"));
  EXPECT_EQ(Run("TSSA"), 0);
  EXPECT_TRUE(std::filesystem::exists(m_root + "/source.3dif"));
  EXPECT_FALSE(Window().IsModified());
}

// The materials the faces of every object of the scene name, by name, with
// their diffuse colour; "?" for an id the scene has no material of.
std::map<std::wstring, CRGBColor> MaterialsOfFaces(C3DScene& scene) {
  // The map is keyed by name, so several ids with the same material name fall into one entry. An
  // id without a material adds the "?" entry, so a size of 1 together with the right name proves
  // that no face lost its material.
  std::map<std::wstring, CRGBColor> out;
  C3DNodePos pos = scene.GetFirstNode(nullptr, 0, nullptr);
  C3DGeomObject* object = nullptr;
  while (scene.GetNextNode(object, pos) != nullptr) {
    // A node may come without an object of the requested type, and then there are no faces to ask
    // about.
    if (object == nullptr) continue;
    CMaterialHashMap ids;
    object->GetMaterialsHashMap(ids, true, true);
    unsigned int p = ids.GetFirst();
    // GetNext both delivers the entry and moves p on, so the loop has no step of its own and ends
    // when p becomes the end position. An empty table starts there and the body is skipped.
    while (p != kHashEndPosition) {
      unsigned int id = 0, count = 0;
      ids.GetNext(p, id, count);
      const C3DMaterial* material = scene.GetMaterialByID(id);
      if (material == nullptr)
        out[L"?"] = CRGBColor();
      else
        out[std::wstring(material->GetName())] = material->GetDiffuseColor(0, false);
    }
  }
  // The map holds its own copies of names and colours, so it stays usable after the caller has
  // deleted the scene.
  return out;
}

// One red material is followed through three stages: the source grid, the reduced scene the window
// shows, and a file written by save as and read back. A break at either step shows up as a missing
// name or another colour.
TEST_F(OptimizerSession, TheReducedSceneAndItsSavedCopyKeepTheMaterialsOfTheirFaces) {
  scene = new C3DScene;
  unsigned int id = kNoMaterialID;
  C3DMaterial* material = scene->GetMaterials().CreateNewMaterial(id);
  material->SetName(L"Red");
  material->SetDiffuseColor(0, CRGBColor(200, 20, 20));
  // The id is read from the material itself, so the faces set below name exactly the material that
  // was just coloured.
  id = material->GetMaterialID();
  C3DExtObject* grid = Grid(8);
  // The material goes on all the faces, so whichever faces the reduction keeps or rebuilds, the
  // result may name only this one.
  for (unsigned int f = 0; f < grid->GetFaceList()->GetSize(); ++f) grid->GetFaceList()->SetFaceMaterial(f, id);
  AddObject(*scene, grid);
  file = CFileNameSpec(Wide(m_root + "/grid.3dif"), 0);
  info = InitOptimizer(scene, file, nullptr, OPTIMIZER_SESSION_SAVE);
  ASSERT_NE(info, nullptr);
  wintest::Pump();
  Compute();
  C3DScene* result = Sheet().GetOptimizer().GetScene(CSceneOptimizer::SCENE_RESULT);
  ASSERT_NE(result, nullptr);
  ASSERT_EQ(Window().GetCurrentScene(), result) << "the view shows the result";
  const auto shown = MaterialsOfFaces(*result);
  ASSERT_EQ(shown.size(), 1u);
  ASSERT_EQ(shown.begin()->first, L"Red");
  EXPECT_EQ(shown.begin()->second.r, 200);
  EXPECT_EQ(shown.begin()->second.g, 20);
  g_savePath = std::wstring(Wide(m_root + "/reduced.3dif"));
  BoxAnswer options(IDOK);
  ASSERT_EQ(Run("TSSA"), 0);
  // The copy is read with a reader of its own rather than taken from the session, so the check
  // covers what is in the file and not what is still in memory.
  C3DIo io(CFileNameSpec(Wide(m_root + "/reduced.3dif"), 0), 1, nullptr);
  C3DScene* saved = io.Read(false, nullptr, 0);
  io.CloseParser();
  ASSERT_NE(saved, nullptr);
  const auto written = MaterialsOfFaces(*saved);
  // The scene that was read belongs to the test. It can go here because the map above no longer
  // refers to it.
  DeleteMe(saved);
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(written.begin()->first, L"Red");
  EXPECT_EQ(written.begin()->second.r, 200);
}

// Mode 9 is 8 + 1, the weight shading together with the constraint colours. Turning the display
// off must clear both and give 0, not leave 8 behind. Turning it on again gives plain 1, so the
// earlier 9 is not restored.
TEST_F(OptimizerSession, DisplayConstraintsFromAStoredNineGoesToZeroThenOne) {
  Open(4, 0);
  ASSERT_NE(info, nullptr);
  Sheet().ChangeDisplayMode(9, true);
  ASSERT_EQ(Sheet().GetDisplayMode(), 9);
  CQorlCommand* show = Window().FindCommand(FCC("CTRS"));
  ASSERT_NE(show, nullptr);
  Run("CTRS");
  EXPECT_EQ(Sheet().GetDisplayMode(), 0);
  // The check mark is not changed by running the command. It is worked out when the manager
  // updates the command's state, so IsChecked is read only after that.
  Window().GetCommands()->UpdateState(show);
  EXPECT_FALSE(show->IsChecked());
  Run("CTRS");
  EXPECT_EQ(Sheet().GetDisplayMode(), 1);
  Window().GetCommands()->UpdateState(show);
  EXPECT_TRUE(show->IsChecked());
  CXTString<wchar_t> help;
  show->GetHelp(HELP_DESCRIPTION, help);
  // The legend of the colours belongs in the long description. The short hint is checked below to
  // be free of it.
  EXPECT_NE(std::wstring(help).find(L"<b>Orange</b> : point is protected"), std::wstring::npos);
  show->GetHelp(HELP_HINT, help);
  EXPECT_EQ(std::wstring(help).find(L"Orange"), std::wstring::npos);
}

TEST_F(OptimizerSession, ActivateTooltipsIsCheckedExactlyWhileTooltipsAreOn) {
  Open(4, 0);
  ASSERT_NE(info, nullptr);
  CQorlCommand* tips = Window().FindCommand(FCC("TSTT"));
  ASSERT_NE(tips, nullptr);
  const bool before = CCustomToolTip::IsTooltipsEnabled();
  // Two clicks toggle the setting there and back. Tooltips are a setting of the whole program, so
  // an even number of clicks also leaves it as the test found it.
  for (int click = 0; click < 2; ++click) {
    Run("TSTT");
    Window().GetCommands()->UpdateState(tips);
    EXPECT_EQ(CCustomToolTip::IsTooltipsEnabled(), click == 0 ? !before : before);
    EXPECT_EQ(tips->IsChecked(), CCustomToolTip::IsTooltipsEnabled());
  }
}

// Each row asks the window about one made-up command. The expected 1 means the window allows it
// and -1 that it does not. Neighbouring rows differ in as little as possible, so a failure points
// to the part of the identity or state that went wrong.
TEST_F(OptimizerSession, CommandStatesWhileAReductionIsShown) {
  Open(4, 0);
  ASSERT_NE(info, nullptr);
  struct Case {
    const char* what;
    unsigned int module, category, id, state;
    int expected;
  };
  // The mark of a stock command here is the CS_PASSIVE state. The id ABCD in category VIEW shows
  // its effect: the same identity gives 1 with the state and -1 without it.
  const unsigned int stock = CS_PASSIVE;
  const Case cases[] = {
      {"generic module", FCC("GNCD"), FCC("FILE"), FCC("ANY1"), 0, 1},
      {"open", FCC("3DCO"), FCC("FILE"), FCC("OPEN"), 0, 1},
      {"save as of the engine", FCC("TSCM"), FCC("FILE"), FCC("TSSA"), 0, 1},
      {"merge", FCC("3DCO"), FCC("EDIT"), FCC("FMRG"), 0, 1},
      {"visit", FCC("3DCO"), FCC("VIEW"), FCC("VIST"), stock, -1},
      {"not stock", FCC("3DCO"), FCC("VIEW"), FCC("ABCD"), 0, -1},
      {"camera views", FCC("3DCO"), FCC("VCAM"), FCC("ABCD"), stock, 1},
      {"animation", FCC("3DCO"), FCC("ANIM"), FCC("ABCD"), stock, -1},
      {"points of interest", FCC("3DCO"), FCC("VPOI"), FCC("ABCD"), stock, -1},
      {"viewer save as", FCC("3DCO"), FCC("FILE"), FCC("SAVS"), stock, -1},
      {"show objects", FCC("3DCO"), FCC("VIEW"), FCC("SHOB"), stock, -1},
      {"other stock", FCC("3DCO"), FCC("VIEW"), FCC("ABCD"), stock, 1},
      {"other module", FCC("2DCO"), FCC("VIEW"), FCC("OPEN"), stock, -1},
  };
  // The probe is made inside the loop and passed to the window directly. It is never added to the
  // command manager, so the window keeps no pointer to it from here.
  for (const Case& c : cases) {
    Probe probe(c.module, c.category, c.id, c.state);
    EXPECT_EQ(Window().IsActiveCommand(&probe, nullptr, 0), c.expected) << c.what;
  }
}

// The return value of OnApplyCommand is 1 to let a command run and 0 to stop it. Deleting nodes
// changes from 1 to 0 once a result exists, while opening a file stays at 1, so the refusal is not
// a general one.
TEST_F(OptimizerSession, DeletingNodesIsRefusedOnlyWhileAResultExists) {
  Open(4, 0);
  ASSERT_NE(info, nullptr);
  Probe deleteNode(FCC("3DCO"), FCC("EDIT"), FCC("DELN"), 0);
  Probe open(FCC("3DCO"), FCC("FILE"), FCC("OPEN"), 0);
  EXPECT_EQ(Window().OnApplyCommand(&deleteNode), 1);
  // Open asks for a single file (mode bit 0x2), whatever else it was given.
  EXPECT_EQ(Window().OnOpenCommand(&open, reinterpret_cast<void*>(uintptr_t(4))),
            reinterpret_cast<void*>(uintptr_t(6)));
  Compute();
  EXPECT_EQ(Window().OnApplyCommand(&deleteNode), 0);
  EXPECT_EQ(Window().OnApplyCommand(&open), 1);
}

// Three steps follow one another: minus without a modifier leaves the count alone, Ctrl with minus
// lowers it, and Ctrl with plus raises it again.
TEST_F(OptimizerSession, CtrlAndTheKeypadSignsStepTheRequestedCount) {
  Open(10, 0);
  ASSERT_NE(info, nullptr);
  Compute();
  CTessorValidate& bar = Sheet().GetRatioBar();
  const int start = bar.GetRequestedCount();
  // The message is built by hand and given straight to PreTranslateMessage, so only its target,
  // type and key code count. The state of Ctrl is not part of it and has to be set through the
  // simulated keyboard.
  MSG key{Window().m_hWnd, WM_KEYDOWN, VK_SUBTRACT, 0, 0, {}};
  // Without Ctrl or Shift the key is the viewer's (its zoom), not the count's.
  Window().PreTranslateMessage(&key);
  EXPECT_EQ(bar.GetRequestedCount(), start);
  wintest::Key(VK_CONTROL, true);
  // The key press reaches the thread's keyboard state through its message queue, so it is pumped
  // before the state is relied upon.
  wintest::Pump();
  EXPECT_TRUE(Window().PreTranslateMessage(&key));
  const int lowered = bar.GetRequestedCount();
  EXPECT_LT(lowered, start);
  key.wParam = VK_ADD;
  EXPECT_TRUE(Window().PreTranslateMessage(&key));
  // The count is compared with the lowered value and not with the start, since a step up need not
  // land exactly on the count the step down came from.
  EXPECT_GT(bar.GetRequestedCount(), lowered);
  // Ctrl is let go again, because the simulated keyboard outlasts this session and a held key
  // would change what later keys mean.
  wintest::Key(VK_CONTROL, false);
  wintest::Pump();
}

// ---- bars, menus and help

// The client rectangle of a child of the window.
CRect ClientRectOf(CWnd& frame, HWND child) {
  // Window rectangles come in screen coordinates. Moving them into the frame's client area gives
  // children of different parents one common system, so their edges can be compared directly.
  CRect r;
  ::GetWindowRect(child, &r);
  frame.ScreenToClient(&r);
  return r;
}

// The toolbar is looked at in three layouts: large icons beside the viewer's toolbars, small icons
// after the viewer's setting changes, and alone once the other toolbars are hidden.
TEST_F(OptimizerSession, TheOwnToolbarHoldsTheEngineCommandsBesideTheViewersToolbars) {
  Open(4, 0);
  ASSERT_NE(info, nullptr);
  CCustomToolbar& own = Window().GetOptimizerToolbar();
  ASSERT_NE(own.m_hWnd, nullptr);
  EXPECT_EQ(own.GetDlgCtrlID(), int(OPTIMIZER_TOOLBAR));
  wchar_t title[32] = {};
  ::GetWindowTextW(own.m_hWnd, title, 32);
  EXPECT_EQ(std::wstring(title), L"Tessarin");
  EXPECT_EQ(own.AreIconsLarge(), 1);
  // The constraint display ('TSCM') is on it; save as ('FILE') is not.
  CCommandMgr* manager = Window().GetCommands();
  CQorlCommand* constraints = Window().FindCommand(FCC("CTRS"));
  CQorlCommand* save = Window().FindCommand(FCC("TSSA"));
  ASSERT_NE(constraints, nullptr);
  ASSERT_NE(save, nullptr);
  EXPECT_EQ(Window().GetCommandToolbar(constraints), &own);
  // A toolbar knows its buttons by the Windows id the manager gave the command, not by the
  // four-character code. An index of -1 means the command has no button there.
  EXPECT_NE(own.GetRecordIndex(manager->GetWindowsId(constraints)), -1);
  EXPECT_EQ(own.GetRecordIndex(manager->GetWindowsId(save)), -1);
  EXPECT_EQ(Window().GetCommandToolbar(save), &Window().GetFileToolbar());
  // In the row above the view, after the viewer's toolbars, over none of them.
  Window().RecalcLayout();
  // These rectangles are taken only after RecalcLayout, since before it the bars may still stand
  // where an earlier layout put them. An equal top edge and a left edge at or beyond the view
  // toolbar's right edge put the bar in the same row.
  const CRect bar = ClientRectOf(Window(), own.m_hWnd);
  const CRect view = ClientRectOf(Window(), Window().Get3DView()->m_hWnd);
  const CRect viewBar = ClientRectOf(Window(), Window().GetViewToolbar().m_hWnd);
  EXPECT_LE(bar.bottom, view.top);
  EXPECT_GE(bar.left, viewBar.right);
  EXPECT_EQ(bar.top, viewBar.top);
  // Small icons with the viewer's setting.
  C3DFrameViewer::ModifyDefaultSettings(SETTINGS3D_LARGE_TOOLBARS, false);
  // Changing the default settings does not by itself reach toolbars that already exist. This call
  // makes the window apply the new size.
  Window().ToolbarsSizeChanged();
  EXPECT_EQ(own.AreIconsLarge(), 0);
  // Without the viewer's toolbars the own one takes a row of its own.
  Window().GetFileToolbar().ShowWindow(SW_HIDE);
  Window().GetViewToolbar().ShowWindow(SW_HIDE);
  Window().RecalcLayout();
  const CRect alone = ClientRectOf(Window(), own.m_hWnd);
  EXPECT_LE(alone.bottom, ClientRectOf(Window(), Window().Get3DView()->m_hWnd).top);
}

// Three things are checked: which menu the window picks for a command's category, that the stock
// help commands really are in the Help menu, and that two view commands stand in the first group
// of the View menu.
TEST_F(OptimizerSession, EngineAndHelpCommandsGoToTheEditAndHelpMenus) {
  Open(4, 0);
  ASSERT_NE(info, nullptr);
  CMenu* menu = Window().GetMainMenu();
  ASSERT_NE(menu, nullptr);
  CMenu* edit = FindPopupMenu(menu, 0, 9269, nullptr);
  CMenu* help = FindPopupMenu(menu, 0, 9281, nullptr);
  CMenu* file = FindPopupMenu(menu, 0, 9271, nullptr);
  ASSERT_NE(edit, nullptr);
  ASSERT_NE(help, nullptr);
  struct Case {
    unsigned int category;
    CMenu* popup;
  } cases[] = {{FCC("TSCM"), edit}, {FCC("TSHP"), help}, {FCC("HLPY"), help}, {FCC("FILE"), file}, {FCC("NONE"), nullptr}};
  for (const Case& c : cases) {
    Probe probe(FCC("TSCM"), c.category, FCC("ABCD"), 0);
    // The lookup needs only the command's category, so a probe that is in no menu is enough. A
    // category the window does not know gives null.
    CMenu* found = Window().GetCommandMenu(&probe);
    // The menus are compared by handle, so two CMenu objects around the same Windows menu count as
    // equal.
    EXPECT_EQ(found != nullptr ? found->m_hMenu : nullptr, c.popup != nullptr ? c.popup->m_hMenu : nullptr) << std::hex << c.category;
  }
  // The stock help commands are in the Help menu, every one of them active.
  CCommandMgr* manager = Window().GetCommands();
  // The search goes by the Windows id of the command and looks only at the popup's direct items,
  // not into submenus. A command that cannot be found counts as not held.
  const auto holds = [&](CMenu* popup, unsigned int id) {
    CQorlCommand* command = Window().FindCommand(id);
    if (command == nullptr) return false;
    const UINT windowsId = manager->GetWindowsId(command);
    for (int i = 0; i < popup->GetMenuItemCount(); ++i)
      if (::GetMenuItemID(popup->m_hMenu, i) == windowsId) return true;
    return false;
  };
  for (unsigned int id : {FCC("STHL"), FCC("STBK"), FCC("STUG"), FCC("STDW"), FCC("STTS"), FCC("STFU"), FCC("STAB")}) {
    CQorlCommand* command = Window().FindCommand(id);
    ASSERT_NE(command, nullptr) << std::hex << id;
    EXPECT_EQ(Window().IsActiveCommand(command, nullptr, 0), 1) << std::hex << id;
    EXPECT_TRUE(holds(help, id)) << std::hex << id;
  }
  // Fit on view and zoom selection lead the View menu, before its first
  // separator.
  CMenu* view = FindPopupMenu(menu, 0, 9457, nullptr);
  ASSERT_NE(view, nullptr);
  // Starting at the item count makes a menu without separators one single group, so any position
  // in it is accepted as being before the first separator.
  int firstSeparator = view->GetMenuItemCount();
  for (int i = 0; i < view->GetMenuItemCount(); ++i)
    if ((::GetMenuState(view->m_hMenu, UINT(i), MF_BYPOSITION) & MF_SEPARATOR) != 0) {
      firstSeparator = i;
      break;
    }
  for (unsigned int id : {FCC("RSZO"), FCC("ZOSL")}) {
    const UINT windowsId = manager->GetWindowsId(Window().FindCommand(id));
    // If the command is not in the menu the value stays -1, which the first check below reports.
    // Without that check -1 would pass as lying before the separator.
    int at = -1;
    for (int i = 0; i < view->GetMenuItemCount(); ++i)
      if (::GetMenuItemID(view->m_hMenu, i) == windowsId) at = i;
    EXPECT_GE(at, 0) << std::hex << id;
    EXPECT_LT(at, firstSeparator) << std::hex << id;
  }
}

// The window with a print command of a plug-in among its commands.
class WindowWithPrint : public COptimizerWnd {
 protected:
  // The print command is added before the base class adds its own, so it is already there when the
  // base class puts the commands in their places.
  void AddCommands() override {
    auto* print = new Probe(FCC("3DCO"), FCC("FILE"), FCC("PRNT"), CS_PASSIVE);
    // The section is given here as 0x10005. The test below expects it to have become 3 once the
    // base class has run, with the kind of placement and the sub-position unchanged.
    print->GetAccess().SetMenuPosition(PLACE_SECTION, 0x10005, 0);
    // The command is handed over here, and the test does not delete it.
    AddOwnedCommand(print, nullptr);
    COptimizerWnd::AddCommands();
  }
};

TEST_F(OptimizerSession, APrintCommandGoesToTheThirdSectionOfItsMenu) {
  // This window is created directly and not by InitOptimizer, because a derived class is needed.
  // No session record exists for it, info stays null, and the test itself must destroy and delete
  // the window.
  auto* window = new WindowWithPrint;
  ASSERT_TRUE(window->CreateEx(0, nullptr, L"Tessarin", 0x90CF0000, 0, 0, 600, 600, nullptr, nullptr));
  CQorlCommand* print = window->FindCommand(FCC("PRNT"));
  ASSERT_NE(print, nullptr);
  // The start values differ from the expected 3 and 0, so both checks show that the call really
  // filled them in.
  int position = 0, sub = -1;
  EXPECT_EQ(print->GetMenuPosition(position, sub), PLACE_SECTION);
  EXPECT_EQ(position, 3);
  EXPECT_EQ(sub, 0);
  window->DestroyWindow();
  delete window;
}

TEST_F(OptimizerSession, F1ShowsTheHelpFileBesideTheProgramAndSaysSoWhenThereIsNone) {
  // The application object supplies the help path that the window uses for F1. It lives on the
  // stack of the test, which sets the limits for the session's lifetime below.
  CWinApp app(L"Tessarin");
  Open(4, 0);
  ASSERT_NE(info, nullptr);
  ASSERT_NE(app.m_pszHelpFilePath, nullptr);
  EXPECT_EQ(std::wstring(app.m_pszHelpFilePath), std::wstring(GetApplicationPath(true)) + L"Tessarin.chm");
  // No help file is installed beside the test program: F1 tells the user.
  ASSERT_FALSE(std::filesystem::exists(frontendtest::Narrow(GetApplicationPath(true)) + "Tessarin.chm"));
  // The box that reports the missing file would wait for the user. The scripted answer closes it
  // and counts it.
  BoxAnswer answer(IDOK);
  MSG key{Window().m_hWnd, WM_KEYDOWN, VK_F1, 0, 0, {}};
  EXPECT_TRUE(Window().PreTranslateMessage(&key));
  wintest::Pump();
  EXPECT_EQ(answer.Boxes(), 1);
  EXPECT_EQ(Window().GetRunCommandResult(), CMD_NOT_APPLIED);
  // The session is stopped here and not left to TearDown, because the application object goes out
  // of scope at the end of the test and the window should not outlive it.
  StopOptimizer(info, nullptr);
  info = nullptr;
}

TEST_F(OptimizerSession, TheSplashShowsWhileTheWindowIsBuiltOnlyWithFlag1) {
  // The splash goes after 750 ms of its own timer: on a busy machine the
  // window can take longer to build, so the layer's clock stands still.
  UseManualClock(100000);
  // The session without the flag comes first, so a splash found in the second pass can only come
  // from the flag and not from an earlier one.
  for (const unsigned int flags : {0u, unsigned(OPTIMIZER_SESSION_SPLASH)}) {
    Open(4, flags);
    ASSERT_NE(info, nullptr);
    CSplashWnd* splash = CSplashWnd::c_pSplashWnd;
    if (flags == 0) {
      EXPECT_EQ(splash, nullptr);
    } else {
      ASSERT_NE(splash, nullptr);
      EXPECT_TRUE(splash->IsWindowVisible());
      CRect r;
      splash->GetClientRect(&r);
      EXPECT_EQ(r.Width(), 400);
      EXPECT_EQ(r.Height(), 240);
      CSplashWnd::HideSplashScreen();
      // Hiding takes effect through messages, and the static pointer is expected to be null only
      // after they have been handled.
      wintest::Pump();
      EXPECT_EQ(CSplashWnd::c_pSplashWnd, nullptr);
      // Whether splash screens are shown is a setting of the class and outlasts the session, so it
      // is switched off again for the tests that follow.
      CSplashWnd::EnableSplashScreen(0);
    }
    StopOptimizer(info, nullptr);
    info = nullptr;
  }
  // The clock is shared by all timers of the window layer. If it stayed manual, later tests that
  // wait for a timer would wait in vain.
  UseSystemClock();
}

TEST_F(OptimizerSession, TheWindowsBigIconIsTheEnginesPicture) {
  Open(4, 0);
  ASSERT_NE(info, nullptr);
  // The icon is asked for with the message Windows itself uses and then traced back to the bitmap
  // resource it was made from. The same question for the small icon must give no picture.
  const HICON icon = HICON(::SendMessageW(Window().m_hWnd, WM_GETICON, ICON_BIG, 0));
  const BitmapResource* picture = GetIconPicture(icon);
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->id, 3135u);
  EXPECT_EQ(picture->width, 32);
  EXPECT_EQ(picture->height, 32);
  EXPECT_EQ(GetIconPicture(HICON(::SendMessageW(Window().m_hWnd, WM_GETICON, ICON_SMALL, 0))), nullptr);
}

// An object of the source scene carries two face lists after a reduction: the initial one and the
// one displayed. The sheet must count the initial one in its text and still leave the reduced one
// on display.
TEST_F(OptimizerSession, TheNodeSheetOfAReducedObjectCountsItsInitialGeometry) {
  Open(6, 0);
  ASSERT_NE(info, nullptr);
  Compute();
  C3DScene* source = Sheet().GetOptimizer().GetScene(CSceneOptimizer::SCENE_SOURCE);
  ASSERT_NE(source, nullptr);
  C3DSceneNode* node = source->GetRoot()->GetFirstChildNode();
  ASSERT_NE(node, nullptr);
  auto* object = dynamic_cast<C3DExtObject*>(node->GetBaseObject());
  ASSERT_NE(object, nullptr);
  object->PrepareDisplayedObject(true);
  const unsigned int initialFaces = object->GetInitialFaceList()->GetSize();
  const unsigned int shownFaces = object->GetFaceList()->GetSize();
  // Without a real difference between the two counts the text check below could not tell which
  // list the sheet had counted.
  ASSERT_LT(shownFaces, initialFaces) << "the reduced geometry is shown";
  Window().ShowProperties(node);
  const unsigned int at = Window().FindCallbackWnd(CALLBACK_NODE_INFO_SHEET);
  // The value with all bits set is the answer for no such window. It is checked before the number
  // is used as an index.
  ASSERT_NE(at, 0xFFFFFFFFu);
  auto* sheet = dynamic_cast<CNodeInfoSheet*>(Window().GetCallbackWnd(int(at)));
  ASSERT_NE(sheet, nullptr);
  wchar_t text[128] = {};
  ::GetWindowTextW(::GetDlgItem(sheet->GetGeneralPage().m_hWnd, 9125), text, 128);
  EXPECT_NE(std::wstring(text).find(L"/ " + std::to_wstring(initialFaces) + L" faces"), std::wstring::npos) << text;
  // To count the initial faces the sheet may have to switch the object for a moment. The displayed
  // list must be back at its reduced size afterwards.
  EXPECT_EQ(object->GetFaceList()->GetSize(), shownFaces) << "shown reduced again";
  sheet->Close();
  wintest::Pump();
}

TEST_F(OptimizerSession, ACameraCreatedOverAResultIsCopiedIntoTheSourceScene) {
  Open(4, 0);
  ASSERT_NE(info, nullptr);
  Compute();
  C3DScene* source = Sheet().GetOptimizer().GetScene(CSceneOptimizer::SCENE_SOURCE);
  ASSERT_NE(source, nullptr);
  C3DScene* shown = Window().GetCurrentScene();
  ASSERT_NE(shown, nullptr);
  // The count is taken before the keys are sent, and the final check asks for exactly one more. A
  // camera copied twice would fail just like one not copied at all.
  const int before = source->GetChildCount(nullptr, OBJECT_KIND_CAMERA, 0, true);
  // Ctrl and the numeric pad's slash, as the user creates a camera.
  Window().SetForegroundWindow();
  Window().Get3DView()->SetFocus();
  wintest::Pump();
  // Ctrl is pressed, the slash tapped and Ctrl released in one go. The messages are handled only
  // later in the loop below, in the order they were queued.
  wintest::Key(VK_CONTROL, true);
  wintest::Tap(VK_DIVIDE);
  wintest::Key(VK_CONTROL, false);
  // The program's message loop: shortcuts through the frame first.
  const auto made = [&] {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      // A message the frame takes as a shortcut must not be dispatched as well, or the key would
      // also reach the view as ordinary input.
      if (Window().PreTranslateMessage(&msg)) continue;
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    return shown->GetChildCount(nullptr, OBJECT_KIND_CAMERA, 0, true) > 0;
  };
  bool done = false;
  // Each round handles what is queued and then sleeps 2 ms, so 2500 rounds allow at least 5
  // seconds before the test gives up.
  for (int i = 0; i < 2500 && !(done = made()); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  ASSERT_TRUE(done);
  // The window shows the result; the new camera is copied into the source.
  ASSERT_NE(shown, source);
  EXPECT_EQ(source->GetChildCount(nullptr, OBJECT_KIND_CAMERA, 0, true), before + 1);
}

// Keys queued for the menu loop and the dialog that the next pop-up runs.
void QueueKeys(std::initializer_list<WORD> keys) {
  // The keys are queued before the pop-up opens because the menu and the dialog run loops of their
  // own and do not return to the test until they close. Each key is pressed and released, so none
  // is left held.
  for (WORD key : keys) {
    wintest::Key(key, true);
    wintest::Key(key, false);
  }
}

TEST_F(OptimizerSession, TheSaveAsPopUpOffersTheSceneImageWhoseDialogWritesThePicture) {
  Open(4, 0);
  ASSERT_NE(info, nullptr);
  CQorlCommand* save = Window().FindCommand(FCC("TSSA"));
  CQorlCommand* image = Window().FindCommand(FCC("SAVB"));
  ASSERT_NE(save, nullptr);
  ASSERT_NE(image, nullptr);
  // The picture's settings are stored with the command beforehand. The queued keys only confirm
  // the dialog and type nothing into it.
  image->GetCustomData().SetUInt(FCC("WIDT"), 64);
  image->GetCustomData().SetUInt(FCC("HEIG"), 48);
  image->GetCustomData().SetBool(FCC("SMOO"), 0);
  ImageLibraryStart();  // the program's start-up opens the image library
  const std::string picture = m_root + "/scene.png";
  g_savePath = std::wstring(Wide(picture));
  // The pop-up holds the scene's save, then the image: two steps down,
  // Return, and Return again for the dialog's OK.
  QueueKeys({VK_DOWN, VK_DOWN, VK_RETURN, VK_RETURN});
  CPoint at(60, 60);
  EXPECT_EQ(save->OnToolbarMenu(at), 1);
  // The wait is for the file itself, which shows that the chain from pop-up through options and
  // save dialog to the writer was gone through.
  ASSERT_TRUE(wintest::PumpUntil([&] { return std::filesystem::exists(picture); }, 10));
  EXPECT_GT(std::filesystem::file_size(picture), 0u);
}

// ---- constraint preview

TEST(ConstraintColours, EachCombinationOfPointFlagsHasItsColour) {
  struct Case {
    unsigned int flags;
    bool coloured;
    float r, g, b;
  };
  const Case cases[] = {
      {0x1000000, false, 0, 0, 0},            // free
      {0x1000000 | 0x2000000, true, 1, 0.5f, 0.15f},   // protected: orange
      {0x1000000 | 0x4000000, true, 1, 0.94f, 0},      // preserved: yellow
      {0x1000000 | 0x6000000, true, 1, 0.5f, 0.15f},   // both: orange
      {0, true, 1, 0, 0},                     // excluded: red
      {0x6000000, true, 1, 0, 0},             // excluded whatever else it has
  };
  for (const Case& c : cases) {
    // The colour starts at zero, and a free point must leave it there, alpha included. An alpha of
    // 0 is what makes such a point show no tint.
    float rgba[4] = {0, 0, 0, 0};
    EXPECT_EQ(ConstraintColour(c.flags, rgba), c.coloured) << std::hex << c.flags;
    EXPECT_FLOAT_EQ(rgba[0], c.r) << std::hex << c.flags;
    EXPECT_FLOAT_EQ(rgba[1], c.g) << std::hex << c.flags;
    EXPECT_FLOAT_EQ(rgba[2], c.b) << std::hex << c.flags;
    EXPECT_FLOAT_EQ(rgba[3], c.coloured ? 1.0f : 0.0f) << std::hex << c.flags;
  }
}

// The offsets follow from the floats before them: position, normal and tangent take 12 bytes each,
// uv 8 and colour 16, so the constraint colour begins at 60. Its own 16 bytes bring the record to
// 76. Code that hands these records to the graphics library depends on this layout.
TEST(ConstraintColours, TheRecordIsTheBaseRecordAndTheColourIn76Bytes) {
  EXPECT_EQ(offsetof(ZorvVertexTsr, base.position), 0u);
  EXPECT_EQ(offsetof(ZorvVertexTsr, base.normal), 12u);
  EXPECT_EQ(offsetof(ZorvVertexTsr, base.tangent), 24u);
  EXPECT_EQ(offsetof(ZorvVertexTsr, base.uv), 36u);
  EXPECT_EQ(offsetof(ZorvVertexTsr, base.color), 44u);
  EXPECT_EQ(offsetof(ZorvVertexTsr, constraint), 60u);
  C3DLayerGeom4Tsr layer(nullptr, 0);
  // The created data belongs to the caller, and the smart pointer frees it even when one of the
  // checks below ends the test early.
  std::unique_ptr<CVertexData> data(layer.CreateVertexData(3));
  ASSERT_NE(dynamic_cast<CVertexDataTsr*>(data.get()), nullptr);
  EXPECT_EQ(data->GetVertices().GetSizeOfElement(), 76u);
  EXPECT_EQ(data->GetVertices().GetSize(), 3);
  EXPECT_EQ(data->m_maxVertices, 1500000);
  // The last of the three records is looked at. Its address depends on the element size, so a
  // wrong size would show here as well as in the size check.
  const auto* bytes = static_cast<const unsigned char*>(data->GetVertices().ElementAt(2));
  for (int i = 0; i < 76; ++i) ASSERT_EQ(bytes[i], 0) << i;
}

// The colour needs both the display mode and the absence of a result. The test turns off one
// condition at a time: first the mode with no result, then the result with the mode back on.
TEST_F(OptimizerSession, TheConstraintColourIsWrittenOnlyBeforeAResultAndWithTheModeOn) {
  Open(6, 0);
  ASSERT_NE(info, nullptr);
  ZorvVertexTsr record{};
  // FillConstraint takes a pointer to the base record but writes the colour behind it. That works
  // only because the base is the first member, at offset 0, and the memory passed really is a
  // whole ZorvVertexTsr.
  auto* base = reinterpret_cast<ZorvVertexP_TN_UV_VC*>(&record);
  Sheet().ChangeDisplayMode(1, true);
  EXPECT_TRUE(C3DLayerGeom4Tsr::FillConstraint(&Sheet(), 0, base));
  EXPECT_FLOAT_EQ(record.constraint[0], 1);
  EXPECT_FLOAT_EQ(record.constraint[3], 1);
  Sheet().ChangeDisplayMode(0, true);
  // A fresh record is used, so a colour left from the first call cannot hide whether this one
  // wrote anything.
  ZorvVertexTsr off{};
  EXPECT_FALSE(C3DLayerGeom4Tsr::FillConstraint(&Sheet(), 0, reinterpret_cast<ZorvVertexP_TN_UV_VC*>(&off)));
  EXPECT_FLOAT_EQ(off.constraint[3], 0);
  Sheet().ChangeDisplayMode(1, true);
  Compute();
  EXPECT_FALSE(C3DLayerGeom4Tsr::FillConstraint(&Sheet(), 0, reinterpret_cast<ZorvVertexP_TN_UV_VC*>(&off)));
}

// The window swaps the layers when it is told that the scene has changed. The test therefore calls
// OnSceneChanged after the reduction and again after the reset before it looks at the renderer.
TEST_F(OptimizerSession, ThePreviewLayersComeOffWithAResultAndBackWithoutOne) {
  Open(6, 0);
  ASSERT_NE(info, nullptr);
  C3DView* view = Window().Get3DView();
  ASSERT_NE(view, nullptr);
  auto* renderer = dynamic_cast<C3DRendererOpenGL3*>(view->GetRenderer());
  if (renderer == nullptr) GTEST_SKIP() << "no OpenGL 3 renderer";
  EXPECT_TRUE(Window().ArePreviewLayersAttached());
  EXPECT_NE(dynamic_cast<C3DLayerGeom4Tsr*>(renderer->GetLayer(C3DRendererOpenGL3::GL3_LAYER_GEOM)), nullptr);
  EXPECT_NE(dynamic_cast<C3DLayerGeom4Tsr*>(renderer->GetLayer(C3DRendererOpenGL3::GL3_LAYER_GEOM_TRANSPARENT)),
            nullptr);
  Compute();
  Window().OnSceneChanged();
  EXPECT_FALSE(Window().ArePreviewLayersAttached());
  // The check is for the type only: the layer slot may still hold a layer, as long as it is not
  // the one with the constraint colours.
  EXPECT_EQ(dynamic_cast<C3DLayerGeom4Tsr*>(renderer->GetLayer(C3DRendererOpenGL3::GL3_LAYER_GEOM)), nullptr);
  // The reset drops the result, which is the condition for the preview layers to come back.
  Sheet().ResetOptimisation(1);
  Window().OnSceneChanged();
  EXPECT_TRUE(Window().ArePreviewLayersAttached());
}

// The fixed-pipeline view of the window: the picture it draws, and how
// many of its pixels differ between two pictures.
class FixedPipelineSession : public OptimizerSession {
 protected:
  void SetUp() override {
    // The base fixture is set up first, and only then are the profile entry and the factory
    // changed. Both are in place before a test calls Open, which is when the view picks its
    // renderer.
    OptimizerSession::SetUp();
    m_profile.WriteProfileInt(L"Render", L"GL2", 1);
    SetRendererFactory(&CreateFixedPipelineRenderer);
  }
  void TearDown() override {
    // The off-screen drawing belongs to the view, so it has to be given up while the view still
    // exists. The base TearDown stops the session and with it the window.
    if (info != nullptr && info->window->Get3DView() != nullptr) info->window->Get3DView()->DeleteMemoryRendering();
    OptimizerSession::TearDown();
    // The factory is put back only after the session has gone, so the renderer in use is never
    // separated from the factory that made it.
    SetRendererFactory(nullptr);
  }
  std::vector<rgbaPixel> Picture() {
    std::vector<rgbaPixel> pixels;
    Bitmap* b = Window().Get3DView()->CreateBitmapFromScene();
    // No bitmap gives an empty vector. Tests assert that the first picture is not empty before
    // they compare, since two empty pictures would look equal.
    if (b == nullptr) return pixels;
    for (int y = 0; y < b->GetHeight(); ++y)
      for (int x = 0; x < b->GetWidth(); ++x) pixels.push_back(static_cast<const rgbaPixel*>(b->GetLine(y))[x]);
    DeleteMe(b);
    return pixels;
  }

 public:
  // Pixels of b redder than in a: the overlay's orange and red over grey.
  static int Redder(const std::vector<rgbaPixel>& a, const std::vector<rgbaPixel>& b) {
    int n = 0;
    // The measure is red minus blue, which is 0 for any grey. A grey of 150 that turns into 255,
    // 128, 38 goes from 0 to 217 and counts, while changes of up to 30 pass as noise. Only pixels
    // present in both pictures are compared.
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
      n += int(b[i].r) - int(b[i].b) > int(a[i].r) - int(a[i].b) + 30 ? 1 : 0;
    return n;
  }
};

TEST_F(FixedPipelineSession, TheConstraintColoursAreBlendedOverTheFacesUntilAResultExists) {
  Open(8, 0);
  ASSERT_NE(info, nullptr);
  C3DView* view = Window().Get3DView();
  ASSERT_NE(view, nullptr);
  // Drawn off screen, as the window would draw it on a display.
  if (view->CreateMemoryRendering(120, 120, 32) != 1) GTEST_SKIP() << "no off-screen rendering";
  if (view->GetRendererClass() != C3DRendererOpenGL2::kRendererClass) GTEST_SKIP() << "no fixed-pipeline view";
  // The new off-screen target starts from a full rebuild of what the view has cached.
  view->UpdateView(GLUPDATE_FLUSH_ALL);
  Window().UnlockWindow();
  // The grid's borders are protected: orange with the display on.
  Sheet().ChangeDisplayMode(0, true);
  const std::vector<rgbaPixel> plain = Picture();
  ASSERT_FALSE(plain.empty());
  Sheet().ChangeDisplayMode(1, true);
  // With the mode on, the fixed pipeline draws the overlay through callbacks on the renderer.
  // Their presence is checked beside the pixels, so a failure tells a missing callback from one
  // that draws nothing.
  EXPECT_NE(view->GetRenderer()->GetDisplayCallback(), nullptr);
  const std::vector<rgbaPixel> shown = Picture();
  EXPECT_GT(Redder(plain, shown), 20) << "the border's orange is drawn";
  // Off again: the callbacks go and the picture is the plain one.
  Sheet().ChangeDisplayMode(0, true);
  EXPECT_EQ(view->GetRenderer()->GetDisplayCallback(), nullptr);
  EXPECT_EQ(view->GetRenderer()->GetFlushCallback(), nullptr);
  // The count must be exactly 0, which shows that turning the mode off leaves no tint behind.
  EXPECT_EQ(Redder(plain, Picture()), 0);
  // Once a result exists nothing is drawn, though the mode is on.
  Sheet().ChangeDisplayMode(1, true);
  Compute();
  const std::vector<rgbaPixel> reduced = Picture();
  Sheet().ChangeDisplayMode(0, true);
  // The picture without the mode is the base and the one taken with it is compared against that,
  // so any overlay drawn on the result would be counted.
  EXPECT_EQ(Redder(Picture(), reduced), 0);
}

// A fresh picture of the view, its pixels row by row.
std::vector<rgbaPixel> ViewPicture(C3DView* view) {
  std::vector<rgbaPixel> pixels;
  if (Bitmap* b = view->CreateBitmapFromScene()) {
    for (int y = 0; y < b->GetHeight(); ++y)
      for (int x = 0; x < b->GetWidth(); ++x) pixels.push_back(static_cast<const rgbaPixel*>(b->GetLine(y))[x]);
    DeleteMe(b);
  }
  return pixels;
}

// A grid of 8 x 8 quads stood up in the plane the framed view faces.
C3DExtObject* StandingGrid() {
  C3DExtObject* grid = Grid(8);
  C3DPointList& points = *grid->GetPointList();
  // The y and z coordinates change places, so a point at (0.5, 0.25, 0) moves to (0.5, 0, 0.25). A
  // flat grid thereby stands upright and fills the picture instead of being seen edge on.
  for (int p = 0; p < points.GetSize(); ++p) points[p]->Set(points[p]->x, points[p]->z, points[p]->y);
  return grid;
}

// Display bit 4 outlines, once a result exists, the mesh each node was
// reduced from, on both renderers: lines over the reduced faces that the
// plain result lacks.
TEST_F(OptimizerSession, ModeFourOutlinesTheSourceMeshOfAResultOnBothRenderers) {
  // Each renderer gets a complete session of its own, because the renderer is chosen when the
  // window is built and the scene goes with its session.
  for (const bool gl2 : {true, false}) {
    SCOPED_TRACE(gl2 ? "fixed pipeline" : "OpenGL 3");
    OpenOn(StandingGrid(), gl2);
    ASSERT_NE(info, nullptr);
    C3DView* view = Window().Get3DView();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->CreateMemoryRendering(120, 120, 32), 1);
    const unsigned int wanted = gl2 ? C3DRendererOpenGL2::kRendererClass : C3DRendererOpenGL3::kRendererClass;
    // The view may have fallen back to another renderer. For the fixed pipeline that is a failure,
    // while for OpenGL 3 the pass is left out without one.
    if (view->GetRendererClass() == wanted) {
      Window().UnlockWindow();
      Compute();
      Window().OnSceneChanged();
      const auto picture = [&](int mode) {
        // Every picture starts from mode 0, so what it shows depends on the wanted mode alone and
        // not on the one drawn before.
        Sheet().ChangeDisplayMode(0, true);
        if (mode != 0) Sheet().ChangeDisplayMode(mode, true);
        view->UpdateView(GLUPDATE_FLUSH_ALL);
        return ViewPicture(view);
      };
      const auto redder = &FixedPipelineSession::Redder;
      const std::vector<rgbaPixel> plain = picture(0);
      ASSERT_FALSE(plain.empty());
      EXPECT_EQ(redder(plain, picture(1)), 0) << "no constraint colours on a result";
      // Mode 1 must add nothing to a result and mode 4 must add lines, both measured against the
      // same plain picture. This separates the outline from the constraint colours, which are
      // orange as well.
      EXPECT_GT(redder(plain, picture(4)), 40) << "the source's edges in orange";
    } else if (gl2) {
      ADD_FAILURE() << "no fixed-pipeline view";
    }
    // The off-screen drawing is removed before the session is stopped, since the view it hangs on
    // goes with the window.
    view->DeleteMemoryRendering();
    StopOptimizer(info, nullptr);
    info = nullptr;
    wintest::Pump();
  }
  SetRendererFactory(nullptr);
}

// The window's view drawn off screen with the renderer the profile names,
// without and with the display mode: the pixels whose colour moves towards
// (r, g, b) by more than 30 levels, and the box of the scene's pixels.
std::vector<bool> ShownByDisplayMode(COptimizerWnd& window, CTessorSheet& sheet, bool gl2, int mode, CXRect& box,
                                     bool redder = true) {
  // The mask has one entry per pixel, found at y * 120 + x. It stays empty when nothing can be
  // drawn off screen or the view has another renderer, and the callers decide whether that is a
  // skip or a failure.
  std::vector<bool> mask;
  C3DView* view = window.Get3DView();
  if (view == nullptr || view->CreateMemoryRendering(120, 120, 32) != 1) return mask;
  const unsigned int wanted = gl2 ? C3DRendererOpenGL2::kRendererClass : C3DRendererOpenGL3::kRendererClass;
  if (view->GetRendererClass() != wanted) {
    view->DeleteMemoryRendering();
    return mask;
  }
  // The off-screen renderer gets the preview layers the window gave its
  // own.
  if (!gl2) AttachConstraintLayers(view);
  view->UpdateView(GLUPDATE_FLUSH_ALL);
  window.UnlockWindow();
  const auto picture = [&] { return ViewPicture(view); };
  // The plain picture is taken first with the display off, whatever mode the sheet had stored, so
  // that the second picture differs from it by the requested mode only.
  sheet.ChangeDisplayMode(0, true);
  view->UpdateView(GLUPDATE_FLUSH_ALL);
  const std::vector<rgbaPixel> plain = picture();
  sheet.ChangeDisplayMode(mode, true);
  view->UpdateView(GLUPDATE_FLUSH_ALL);
  const std::vector<rgbaPixel> shown = picture();
  // Redder: red over blue grows; greener: green over red and blue.
  const auto lean = [redder](const rgbaPixel& p) {
    // Both measures are 0 for grey. For green, a pixel going from 100, 100, 100 to 60, 160, 60
    // rises from 0 to 2 * 160 - 60 - 60 = 200. Uniformly darker or lighter greys stay at 0, so
    // shading does not count as colour.
    return redder ? int(p.r) - int(p.b) : 2 * int(p.g) - int(p.r) - int(p.b);
  };
  for (size_t i = 0; i < plain.size() && i < shown.size(); ++i) mask.push_back(lean(shown[i]) > lean(plain[i]) + 30);
  // The scene's box on the picture: what is not the background.
  box = {120, 120, -1, -1};
  // The box starts inside out and grows with each pixel whose red differs by more than 20 from the
  // top left one, taken as background. Its right and bottom edges belong to it, hence the loops
  // with <= in the callers. If nothing is drawn the width stays at -121 and the callers' size
  // check fails.
  for (int y = 0; y < 120 && !plain.empty(); ++y)
    for (int x = 0; x < 120; ++x)
      if (const rgbaPixel& p = plain[size_t(y) * 120 + x]; std::abs(int(p.r) - int(plain[0].r)) > 20) {
        box.left = std::min<int>(box.left, x), box.top = std::min<int>(box.top, y);
        box.right = std::max<int>(box.right, x), box.bottom = std::max<int>(box.bottom, y);
      }
  view->DeleteMemoryRendering();
  return mask;
}


// The two renderers are not compared pixel by pixel, as their edges may differ slightly. Each mask
// is measured against the box of its own picture, and both must meet the same conditions.
TEST_F(OptimizerSession, BothRenderersColourTheSamePointsOfTheScene) {
  std::vector<bool> masks[2];
  CXRect boxes[2];
  for (const bool gl2 : {true, false}) {
    SCOPED_TRACE(gl2 ? "fixed pipeline" : "OpenGL 3");
    OpenOn(StandingGrid(), gl2);
    ASSERT_NE(info, nullptr);
    // Index 0 is the fixed pipeline and index 1 OpenGL 3, for the masks and the boxes alike. The
    // second loop below names them in the same order.
    masks[gl2 ? 0 : 1] = ShownByDisplayMode(Window(), Sheet(), gl2, 1, boxes[gl2 ? 0 : 1]);
    StopOptimizer(info, nullptr);
    info = nullptr;
    wintest::Pump();
  }
  SetRendererFactory(nullptr);
  ASSERT_FALSE(masks[0].empty()) << "no fixed-pipeline view";
  if (masks[1].empty()) GTEST_SKIP() << "no OpenGL 3 view";
  // The grid's protected border is coloured all round, its free inside not
  // at all, by both.
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(k == 0 ? "fixed pipeline" : "OpenGL 3");
    const CXRect& b = boxes[k];
    ASSERT_GT(b.right - b.left, 40);
    // The limits are fractions of the grid's size. With a width of 100, the border band reaches 5
    // pixels in from each side and the inside begins more than 25 pixels in. What lies between is
    // not judged, because the colour fades there towards the free points.
    const int w = b.right - b.left, h = b.bottom - b.top;
    int inside = 0, band = 0, coloured = 0;
    for (int y = b.top; y <= b.bottom; ++y)
      for (int x = b.left; x <= b.right; ++x) {
        const bool c = masks[k][size_t(y) * 120 + x];
        if (x > b.left + w / 4 && x < b.right - w / 4 && y > b.top + h / 4 && y < b.bottom - h / 4) inside += c;
        if (x <= b.left + w / 20 || x >= b.right - w / 20 || y <= b.top + h / 20 || y >= b.bottom - h / 20) {
          ++band;
          coloured += c;
        }
      }
    EXPECT_EQ(inside, 0);
    // More than half of the band must be coloured. Lighting, rounding and the soft fade may lose
    // some pixels, but a border coloured on one or two sides only would not reach this.
    EXPECT_GT(coloured * 2, band) << coloured << " of " << band;
  }
}

// A stored display mode of 8 shades the points of a weight channel green
// by their weights on both renderers: the left half weighs 1, the right 0.
TEST_F(OptimizerSession, AStoredModeOfEightShadesTheWeightsOnBothRenderers) {
  for (const bool gl2 : {true, false}) {
    SCOPED_TRACE(gl2 ? "fixed pipeline" : "OpenGL 3");
    // The mode is written to the profile before the session opens, because the test is about the
    // sheet taking it from there. GetDisplayMode is checked further down without any call that
    // sets it.
    m_profile.WriteProfileInt(CTessorSheet::kSection, L"viewConstraintMode", 8);
    // The pointer is kept although the scene receives the object, since the weights are added to
    // this same object after the session has opened.
    C3DExtObject* grid = StandingGrid();
    OpenOn(grid, gl2);
    ASSERT_NE(info, nullptr);
    // The weights the session's object carries (the optimizer keeps its
    // own copies of the channels it works with).
    ASSERT_NE(grid->GetChannels()->AddChannel(CHANNEL_WEIGHT, 5), nullptr);
    CFaceList* weightFaces = nullptr;
    CPointList* weights = nullptr;
    ASSERT_NE(grid->GetChannels()->GetChannelByIndex(0, weightFaces, weights, CHANNEL_WEIGHT), nullptr);
    ASSERT_NE(weights, nullptr);  // weights by point
    const C3DPointList& points = *grid->GetPointList();
    // Weights go by point index, so the list must be as long as the point list before the loop
    // writes to it.
    weights->SetSize(points.GetSize());
    for (int p = 0; p < points.GetSize(); ++p)
      static_cast<CWeightPoint*>(weights->ElementAt(p))->weight = points[p]->x < 0.45f ? 1.0f : 0.0f;
    EXPECT_EQ(Sheet().GetDisplayMode(), 8);
    CXRect box;
    // The last argument switches the measure from red to green, the colour of the weights.
    const std::vector<bool> greener = ShownByDisplayMode(Window(), Sheet(), gl2, 8, box, false);
    if (greener.empty()) {
      if (gl2) ADD_FAILURE() << "no fixed-pipeline view";
    } else {
      ASSERT_GT(box.right - box.left, 40);
      int left = 0, right = 0;
      const int w = box.right - box.left;
      // Four pixels are left off on each side to keep clear of the edges. Only the outer thirds
      // are counted: with a width of 90 these are the 30 pixels next to each side. The middle
      // third holds the change from weight 1 to 0, where the shading is in between.
      for (int y = box.top + 4; y <= box.bottom - 4; ++y)
        for (int x = box.left + 4; x <= box.right - 4; ++x) {
          if (x < box.left + w / 3) left += greener[size_t(y) * 120 + x];
          if (x > box.right - w / 3) right += greener[size_t(y) * 120 + x];
        }
      EXPECT_GT(left, 200);
      // Points of weight 0 must show no green at all, so a shading of the whole object would fail
      // here even though the left side passes.
      EXPECT_EQ(right, 0);
    }
    StopOptimizer(info, nullptr);
    info = nullptr;
    wintest::Pump();
  }
  SetRendererFactory(nullptr);
}

}  // namespace

// ---- on a display

using optwintest::FacesOf;

// The window goes before its display, whatever the test's outcome, and
// the renderer factory back to the library's.
struct StopFirst {
  // This is a reference to the fixture's own pointer, so setting it to null in the destructor also
  // keeps TearDown from stopping the session again.
  _TessorInfo*& info;
  // The tests declare this object after the display. Locals are destroyed in reverse order, so the
  // window goes while its display is still open, also when an ASSERT leaves the test early.
  // TearDown would come too late, as it runs after the locals are gone.
  ~StopFirst() {
    if (info != nullptr) StopOptimizer(info, nullptr);
    info = nullptr;
    SetRendererFactory(nullptr);
  }
};

// On a display, the fixed-pipeline view of the window: a click on the
// "Display Constraints" button colours the grid's protected border.
TEST_F(OptimizerSession, OnADisplayTheConstraintButtonColoursTheBorderOnTheFixedPipeline) {
  wintest::VirtualDisplay display;
  if (!display.open()) GTEST_SKIP() << "no X server";
  StopFirst stopFirst{info};
  // The stored mode is set to 0 so that the single click further down turns the display on. Had a
  // mode been left in the profile, the same click could turn it off.
  m_profile.WriteProfileInt(CTessorSheet::kSection, L"viewConstraintMode", 0);
  OpenOn(StandingGrid(), true);
  ASSERT_NE(info, nullptr);
  C3DView* view = Window().Get3DView();
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(view->GetRendererClass(), C3DRendererOpenGL2::kRendererClass);
  ASSERT_EQ(Sheet().GetDisplayMode(), 0);
  const HWND top = Window().m_hWnd;
  Window().UnlockWindow();
  ::SetWindowPos(top, nullptr, 0, 0, 900, 800, SWP_NOZORDER);
  wintest::Pump();
  // Both rectangles are in screen coordinates and are read after the resize. GetDisplayedPixel and
  // the click take positions relative to the top window, which is why the frame's corner is
  // subtracted throughout.
  RECT frame, v;
  ::GetWindowRect(top, &frame);
  ::GetWindowRect(view->m_hWnd, &v);
  // The view's pixels on the display, every fourth in each direction.
  const auto shown = [&] {
    // One pixel in 16 is read, which keeps the repeated reading of the display quick. The 2 pixels
    // left out at each edge keep the view's frame out of the samples.
    std::vector<COLORREF> pixels;
    for (int y = v.top + 2; y < v.bottom - 2; y += 4)
      for (int x = v.left + 2; x < v.right - 2; x += 4)
        pixels.push_back(GetDisplayedPixel(top, x - frame.left, y - frame.top));
    return pixels;
  };
  const auto redder = [](const std::vector<COLORREF>& a, const std::vector<COLORREF>& b) {
    int n = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
      n += int(GetRValue(b[i])) - int(GetBValue(b[i])) > int(GetRValue(a[i])) - int(GetBValue(a[i])) + 30;
    return n;
  };
  const int cx = (v.left + v.right) / 2 - frame.left, cy = (v.top + v.bottom) / 2 - frame.top;
  // The display is drawn to while messages are handled, so the test waits for the bright grid at
  // the view's centre. Taking the plain picture earlier could record an empty view and make every
  // later pixel look changed.
  ASSERT_TRUE(wintest::PumpUntil([&] {
    const COLORREF centre = GetDisplayedPixel(top, cx, cy);
    return centre != CLR_INVALID && GetRValue(centre) > 150;
  })) << "the grid is drawn in the view";
  const std::vector<COLORREF> plain = shown();
  CCustomToolbar& bar = Window().GetOptimizerToolbar();
  CQorlCommand* constraints = Window().FindCommand(FCC("CTRS"));
  ASSERT_NE(constraints, nullptr);
  RECT button{};
  // The button's rectangle comes in the toolbar's own coordinates. It is found by the command's
  // Windows id and mapped to the screen as two points, its top left and bottom right corners.
  ASSERT_TRUE(bar.GetItemRect(bar.CommandToIndex(Window().GetCommands()->GetWindowsId(constraints)), &button));
  ::MapWindowPoints(bar.m_hWnd, nullptr, reinterpret_cast<POINT*>(&button), 2);
  ASSERT_TRUE(SendDisplayClick(top, (button.left + button.right) / 2 - frame.left,
                               (button.top + button.bottom) / 2 - frame.top));
  // First the mode has to change, which shows that the click reached the command. The repaint
  // follows later and is waited for separately, so the two failures can be told apart.
  ASSERT_TRUE(wintest::PumpUntil([&] { return Sheet().GetDisplayMode() == 1; }));
  // More than 10 samples must have turned redder. At one sample for 16 pixels this stands for
  // roughly 160 pixels of border.
  EXPECT_TRUE(wintest::PumpUntil([&] { return redder(plain, shown()) > 10; })) << redder(plain, shown());
}

// This follows the whole way a user goes, with real clicks on the display: compute, drop the
// slider at a tenth, save. At the end the faces in the saved file are counted against the number
// the window showed.
TEST_F(OptimizerSession, OnADisplayTheSceneIsReducedToTenPercentAndSavedWithTheCountShown) {
  wintest::VirtualDisplay display;
  if (!display.open()) GTEST_SKIP() << "no X server";
  StopFirst stopFirst{info};
  Open(24, OPTIMIZER_SESSION_SAVE);
  ASSERT_NE(info, nullptr);
  const HWND top = Window().m_hWnd;
  Window().UnlockWindow();  // as the modal loop's start does
  ::SetWindowPos(top, nullptr, 0, 0, 1100, 1000, SWP_NOZORDER);
  wintest::Pump();
  CTessorValidate& bar = Sheet().GetRatioBar();
  HWND compute = ::GetDlgItem(bar.m_hWnd, IDC_COMPUTE);
  // The view draws the grid over the background before anything is done.
  C3DView* view = Window().Get3DView();
  ASSERT_NE(view, nullptr);
  RECT frame, v;
  ::GetWindowRect(top, &frame);
  ::GetWindowRect(view->m_hWnd, &v);
  const int cx = (v.left + v.right) / 2 - frame.left, cy = (v.top + v.bottom) / 2 - frame.top;
  ASSERT_TRUE(wintest::PumpUntil([&] {
    const COLORREF centre = GetDisplayedPixel(top, cx, cy);
    // The corner sample lies near the lower left of the view, where the framed grid does not
    // reach. A centre that differs from it means that something has been drawn over the
    // background.
    const COLORREF corner = GetDisplayedPixel(top, v.left - frame.left + 2, v.bottom - frame.top - 40);
    return centre != CLR_INVALID && corner != CLR_INVALID && centre != corner;
  })) << "the grid is drawn in the view";
  ASSERT_TRUE(wintest::PumpUntil([&] { return GetDisplayedPixel(top, 0, 0) != CLR_INVALID; }));
  ASSERT_TRUE(optwintest::ClickOn(top, compute));
  ASSERT_TRUE(wintest::PumpUntil([&] { return Sheet().IsMultiresolutionMode(); }));
  // The slider dropped at 10 %.
  optwintest::DropSliderAtTenth(bar);
  wintest::Pump();
  // The count may stand for faces or for something else, depending on this choice. It must be
  // faces for the comparison with the saved file to make sense.
  ASSERT_EQ(::SendMessageW(::GetDlgItem(bar.m_hWnd, IDC_BY_FACES), BM_GETCHECK, 0, 0), BST_CHECKED);
  // The number is read before saving, so it is what the user saw when pressing the button.
  const int shown = bar.GetRequestedCount();
  EXPECT_GT(shown, 0);
  // "Save..." writes the result through the save dialog.
  g_savePath = std::wstring(Wide(m_root + "/ten.3dif"));
  HWND save = ::GetDlgItem(bar.m_hWnd, IDC_APPLY);
  ASSERT_TRUE(::IsWindowEnabled(save));
  // Clicks go through the display, so the button must have been painted there first. The
  // rectangles are read anew in each round because the layout may still move.
  ASSERT_TRUE(wintest::PumpUntil([&] {
    RECT f, r;
    ::GetWindowRect(top, &f);
    ::GetWindowRect(save, &r);
    return GetDisplayedPixel(top, r.left + 4 - f.left, r.top + 4 - f.top) != CLR_INVALID;
  })) << "the button is on the display";
  BoxAnswer options(IDOK);  // the format's save options, as they are
  ASSERT_TRUE(optwintest::ClickOn(top, save));
  ASSERT_TRUE(wintest::PumpUntil([&] { return std::filesystem::exists(m_root + "/ten.3dif"); }));
  // The session was opened with the save flag, so the button saves a copy and the modal result
  // stays 0.
  EXPECT_EQ(Window().GetModalResult(), 0) << "the window stays open";
  C3DIo io(CFileNameSpec(Wide(m_root + "/ten.3dif"), 0), 1, nullptr);
  C3DScene* saved = io.Read(false, nullptr, 0);
  io.CloseParser();
  ASSERT_NE(saved, nullptr);
  // The match is exact: the file must hold as many faces as were requested, neither the full grid
  // nor a count that is merely close.
  EXPECT_EQ(FacesOf(*saved), (unsigned long long)shown);
  DeleteMe(saved);
}
