// The optimizer window on the sample scene's file, on an X11 display,
// driven by real X events: what its panes, its ratio bar and its sheets
// show is what the scene and the result hold. The Scene pane lists the
// nodes in the scene's order, before and after computing and from one
// session to the next; the Materials pane keeps one order after computing
// and while the pointer moves over it; after a MagicTessor search the
// count box shows the count its statistics give, and the "Unlock
// optimization" button, with its label, gives the meshes the slider back;
// a multiresolution file saved from the window reads back with its
// materials' colours; the node
// sheet shows no address of the program's memory; and the compute
// progress counts its elapsed time from the start of the run.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>
#undef DestroyAll

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "3dqorl/scene/material.h"
#include "3dqorl/scene/scene.h"
#include "3dqorl/scene/scene_io.h"
#include "3dqorl/viewer3d/callback_wnd.h"
#include "3dqorl/viewer3d/node_info_sheet.h"
#include "platform/win32/display_x11.h"
#include "qorltools/controls/file_dialogs.h"
#include "qorltools/framework/menu_bar.h"
#include "platform/win32/menus.h"
#include "samples/sample_save.h"
#include "samples/sample_scene.h"
#include "tessarinapp/main_dialog.h"
#include "tessarincore/decimation/multiresolution_object.h"
#include "tessarincore/frontend/engine_windows.h"
#include "tessarincore/frontend/optimizer_panes.h"
#include "tessarincore/frontend/optimizer_session.h"
#include "tessarincore/frontend/optimizer_trees.h"
#include "tessarincore/frontend/optimizer_window.h"
#include "tessarincore/frontend/tessarin_library.h"
#include "tessarincore/frontend/tessor_sheet.h"
#include "tessarincore/resources/tessor_dialogs.h"
#include "tests/bitmapqorl/command_test_support.h"
#include "tests/platform/win32/window_test_support.h"
#include "tests/tessarinapp/sample_file_support.h"
#include "tests/tessarincore/decimation/scene_optimizer_test_support.h"
#include "tests/platform/win32/x11_key_events.h"
#include "tests/support/screen_picture.h"
#include "tests/tessarincore/frontend/frontend_test_support.h"

namespace {

// The file the save dialog chooses.
std::wstring g_chosen;
bool ChosenFile(bool, CWnd*, CFileNameSpec& name, unsigned int, unsigned int, bool) {
  if (g_chosen.empty()) return false;
  name = CFileNameSpec(CXTString<wchar_t>(g_chosen.c_str()), 0);
  return true;
}

// Pumps for a while: what is looked at must not change meanwhile.
void PumpFor(std::chrono::milliseconds time) {
  const auto end = std::chrono::steady_clock::now() + time;
  wintest::PumpUntil([&] { return std::chrono::steady_clock::now() >= end; });
}

std::wstring TextOf(HWND hwnd) {
  wchar_t text[1024] = {};
  ::GetWindowTextW(hwnd, text, 1024);
  return text;
}

// The texts of a tree's items in tree order.
std::vector<std::wstring> ItemsOf(CCustomTree& tree) {
  std::vector<std::wstring> items;
  for (HTREEITEM item = tree.GetRootItem(); item != nullptr; item = tree.GetNextItem(item, true))
    items.push_back(tree.GetItemText(item));
  return items;
}

// The names of a scene's nodes in the scene's order.
std::vector<std::wstring> NamesOf(C3DScene& scene) {
  std::vector<std::wstring> names;
  C3DNodePos pos = scene.GetFirstNode(~0u, C3DScene::iterNoObject, nullptr, nullptr);
  while (C3DSceneNode* node = scene.GetNextNode(pos)) names.emplace_back(node->GetName());
  return names;
}

// The sample's materials by name: ambient, diffuse and specular colours.
std::map<std::wstring, std::vector<uint32_t>> ColoursOf(C3DScene& scene) {
  std::map<std::wstring, std::vector<uint32_t>> colours;
  for (const wchar_t* name : {L"Ground", L"Red", L"Blue"})
    if (const C3DMaterial* material = scene.GetMaterials().FindByName(name))
      colours[name] = {material->GetAmbientColor(0, false).GetRGBA(), material->GetDiffuseColor(0, false).GetRGBA(),
                       material->GetSpecularColor(0).GetRGBA()};
  return colours;
}

// Inside the MagicTessor dialog's modal loop: its OK button clicked once it
// is shown.
Display* g_x = nullptr;
bool g_magicShown = false;
void ClickMagicTessorOk(HWND, UINT, UINT_PTR id, DWORD) {
  HWND dialog = ::GetActiveWindow();
  if (dialog == nullptr || TextOf(dialog) != L"MagicTessor settings") return;
  HWND ok = ::GetDlgItem(dialog, IDOK);
  const POINT at = wintest::CentreIn(dialog, ok);
  if (GetDisplayedPixel(dialog, at.x, at.y) == CLR_INVALID) return;
  ::KillTimer(nullptr, id);
  g_magicShown = true;
  wintest::ClickOnDisplay(dialog, ok);
}

// The texts the compute progress window's first percentage label is given,
// each with the time it was given, and the first time the window was seen.
struct LabelText {
  std::chrono::steady_clock::time_point at;
  std::wstring text;
};
std::vector<LabelText> g_labels;
std::chrono::steady_clock::time_point g_progressSeen;
CSceneOptimizer* g_optimizer = nullptr;
constexpr int kPercentLabel = 5058;

LRESULT RecordLabels(int code, WPARAM wParam, LPARAM lParam) {
  const auto* call = reinterpret_cast<const CWPSTRUCT*>(lParam);
  if (code == HC_ACTION && call != nullptr && call->message == WM_SETTEXT && ::GetDlgCtrlID(call->hwnd) == kPercentLabel &&
      call->lParam != 0)
    g_labels.push_back({std::chrono::steady_clock::now(), reinterpret_cast<const wchar_t*>(call->lParam)});
  return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

// Inside the run, once its bar has started: the user interface is held up
// for a while, as a busy desktop holds it, while the reduction goes on.
void HoldTheRunUp(HWND, UINT, UINT_PTR id, DWORD) {
  CEngineProgressWindows* windows = g_optimizer != nullptr ? EngineProgressWindows(*g_optimizer) : nullptr;
  if (windows == nullptr || !windows->IsProgressOpen()) return;
  const int percent = windows->GetProgressDlg().GetPercent(true);
  if (percent <= 0 || percent >= 80) return;
  ::KillTimer(nullptr, id);
  g_progressSeen = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::milliseconds(1300));
}

// "%d %%" and, with the elapsed time, " - %M mn : %S s elapsed": the
// percentage and the seconds, -1 for none.
std::pair<int, int> PercentAndSeconds(const std::wstring& text) {
  int percent = -1, minutes = -1, seconds = -1;
  if (::swscanf(text.c_str(), L"%d %% - %d mn : %d s", &percent, &minutes, &seconds) < 3) return {percent, -1};
  return {percent, minutes * 60 + seconds};
}

class OptimizerStateDisplay : public frontendtest::ScratchProduct {
 protected:
  void SetUp() override {
    ScratchProduct::SetUp();
    if (!m_display.open()) GTEST_SKIP() << "no X server";
    m_x = XOpenDisplay(m_display.name().c_str());
    ASSERT_NE(m_x, nullptr);
    g_x = m_x;
    InitTessarin(0);
    fileSetDialogHook(&ChosenFile);
    g_chosen.clear();
    m_sample = m_root + "/sample.3dif";
    ASSERT_TRUE(apptest::WriteSampleFile(m_sample));
  }
  void TearDown() override {
    Stop();
    fileSetDialogHook(nullptr);
    wintest::DestroyAll();
    AfxDeleteTempMap();
    if (m_x != nullptr) {
      CloseTessarin(0);
      XCloseDisplay(m_x);
    }
    g_x = nullptr;
    ScratchProduct::TearDown();
  }
  // A session on the sample's file as the program opens one (or on a
  // scene given), shown.
  void Open(C3DScene* scene = nullptr) {
    if (scene == nullptr) scene = TessarinReadScene(frontendtest::Wide(m_sample));
    ASSERT_NE(scene, nullptr);
    CFileNameSpec file(frontendtest::Wide(m_sample), 0);
    info = InitOptimizer(scene, file, nullptr, OPTIMIZER_SESSION_SAVE);
    ASSERT_NE(info, nullptr);
    Window().UnlockWindow();  // as the modal loop's start does
    ::SetWindowPos(Top(), nullptr, 0, 0, 1400, 950, SWP_NOZORDER);
    ASSERT_TRUE(Shown(Bar(IDC_COMPUTE)));
  }
  // A session computed, then a MagicTessor search run with its dialog's OK.
  void ComputeAndRunMagicTessor() {
    Open();
    Compute();
    g_magicShown = false;
    ::SetTimer(nullptr, 0, 50, &ClickMagicTessorOk);
    ASSERT_TRUE(Shown(Bar(IDC_MAGIC_TESSOR)));
    ASSERT_TRUE(wintest::ClickOnDisplay(Top(), Bar(IDC_MAGIC_TESSOR)));
    ASSERT_TRUE(wintest::PumpUntil([&] { return g_magicShown && ::GetActiveWindow() == Top(); }, 60));
    wintest::Pump();
  }
  void Stop() {
    if (info != nullptr) StopOptimizer(info, nullptr);
    info = nullptr;
  }
  COptimizerWnd& Window() { return *info->window; }
  HWND Top() { return info->window->m_hWnd; }
  HWND Bar(int id) { return ::GetDlgItem(info->sheet->GetRatioBar().m_hWnd, id); }
  bool Shown(HWND control) {
    return wintest::PumpUntil([&] {
      const POINT at = wintest::CentreIn(Top(), control);
      return ::IsWindowVisible(control) && GetDisplayedPixel(Top(), at.x, at.y) != CLR_INVALID;
    });
  }
  void Compute() {
    ASSERT_TRUE(wintest::ClickOnDisplay(Top(), Bar(IDC_COMPUTE)));
    ASSERT_TRUE(wintest::PumpUntil([&] { return info->sheet->IsMultiresolutionMode(); }, 120));
    wintest::Pump();
  }
  // The Properties sheet of the Scene pane's first node (the ground), as
  // the user opens it: a double click on the node with Alt held.
  CNodeInfoSheet* OpenNodeSheet() {
    C3DTessorObjectTree& tree = ScenePane();
    HTREEITEM item = tree.GetRootItem();
    RECT r{};
    if (item == nullptr || !tree.GetItemRect(item, &r, TRUE)) return nullptr;
    POINT at{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ::ClientToScreen(tree.m_hWnd, &at);
    RECT top;
    ::GetWindowRect(Top(), &top);
    if (!Shown(tree.m_hWnd) || !SendDisplayClick(Top(), at.x - top.left, at.y - top.top) ||
        !wintest::PumpUntil([&] { return tree.IsItemSelected(item); }))
      return nullptr;
    const ::Window focused = wintest::XFocusedWindow(m_x);
    wintest::SendXKeyEdge(m_x, focused, XK_Alt_L, true);
    if (!wintest::PumpUntil([&] { return (::GetKeyState(VK_MENU) & 0x8000) != 0; })) return nullptr;
    SendDisplayClick(Top(), at.x - top.left, at.y - top.top);
    SendDisplayClick(Top(), at.x - top.left, at.y - top.top);
    // Alt is let go once the double click has opened the sheet: the clicks
    // travel on the program's own connection to the server, the key on the
    // test's, and a busy server may hand the two over in either order.
    CNodeInfoSheet* sheet = nullptr;
    wintest::PumpUntil([&] {
      const unsigned int found = Window().FindCallbackWnd(CALLBACK_NODE_INFO_SHEET);
      sheet = found == 0xFFFFFFFFu ? nullptr : dynamic_cast<CNodeInfoSheet*>(Window().GetCallbackWnd(int(found)));
      return sheet != nullptr && sheet->m_hWnd != nullptr;
    });
    wintest::SendXKeyEdge(m_x, focused, XK_Alt_L, false, Mod1Mask);
    return sheet;
  }
  bool TypeIntoScenePanesRightMenu(const std::vector<KeySym>& keys);
  C3DTessorObjectTree& ScenePane() {
    if (!Window().GetScenePane()->IsPaneActive()) Window().ActivatePanel(COptimizerWnd::PANE_SCENE, false);
    wintest::Pump();
    return *Window().GetScenePane()->GetObjectTree();
  }
  C3DTessorMaterialTree& MaterialsPane() {
    if (!Window().GetMaterialPane()->IsPaneActive()) Window().ActivatePanel(COptimizerWnd::PANE_MATERIAL, false);
    wintest::Pump();
    return *Window().GetMaterialPane()->GetMaterialTree();
  }
  // The scene's names in its order, of the nodes the Scene pane lists.
  std::vector<std::wstring> ListedInSceneOrder(C3DScene& scene, const std::vector<std::wstring>& listed) {
    std::vector<std::wstring> names;
    for (const std::wstring& name : NamesOf(scene))
      if (std::find(listed.begin(), listed.end(), name) != listed.end()) names.push_back(name);
    return names;
  }
  // The X pointer moved by the server to a point of a window's client area.
  void PointAt(HWND hwnd, POINT client) {
    ::ClientToScreen(hwnd, &client);
    XWarpPointer(m_x, None, DefaultRootWindow(m_x), 0, 0, 0, 0, client.x, client.y);
    XFlush(m_x);
  }

  wintest::VirtualDisplay m_display{"1600x1000x24"};
  Display* m_x = nullptr;
  std::string m_sample;
  _TessorInfo* info = nullptr;
};

}  // namespace

TEST_F(OptimizerStateDisplay, TheScenePaneListsTheNodesInTheScenesOrderInEverySession) {
  std::vector<std::wstring> first;
  for (int session = 0; session < 2; ++session) {
    SCOPED_TRACE(session);
    Open();
    C3DScene& read = *info->sheet->GetOptimizer().GetScene(CSceneOptimizer::SCENE_SOURCE);
    const std::vector<std::wstring> before = ItemsOf(ScenePane());
    ASSERT_GE(before.size(), 5u);
    EXPECT_EQ(before, ListedInSceneOrder(read, before)) << "the scene's order";
    Compute();
    EXPECT_EQ(ItemsOf(ScenePane()), before) << "the result is listed in the same order";
    if (session == 0) first = before;
    EXPECT_EQ(before, first) << "and so is every session's";
    Stop();
  }
}

TEST_F(OptimizerStateDisplay, TheMaterialsPaneKeepsItsOrderAfterComputingAndUnderThePointer) {
  Open();
  C3DTessorMaterialTree& materials = MaterialsPane();
  const std::vector<std::wstring> before = ItemsOf(materials);
  ASSERT_EQ(before.size(), 5u) << "the two point items and the sample's three materials";
  Compute();
  EXPECT_EQ(ItemsOf(MaterialsPane()), before);
  // The pointer goes down the items and back up; the tooltips come and go.
  std::vector<HTREEITEM> items;
  for (HTREEITEM item = materials.GetRootItem(); item != nullptr; item = materials.GetNextItem(item, true))
    items.push_back(item);
  for (int pass = 0; pass < 2; ++pass) {
    for (size_t i = 0; i < items.size(); ++i) {
      RECT r{};
      ASSERT_TRUE(materials.GetItemRect(items[pass == 0 ? i : items.size() - 1 - i], &r, TRUE));
      PointAt(materials.m_hWnd, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
      PumpFor(std::chrono::milliseconds(300));
      EXPECT_EQ(ItemsOf(materials), before) << "pointer over item " << i;
    }
  }
}

TEST_F(OptimizerStateDisplay, AfterMagicTessorTheCountBoxShowsTheFacesItsStatisticsGive) {
  ASSERT_NO_FATAL_FAILURE(ComputeAndRunMagicTessor());
  // "Faces: <b>%d</b> / <b>%d</b>"
  const std::wstring statistics = TextOf(Bar(IDC_RATIO_STATISTICS));
  const size_t at = statistics.find(L"Faces: <b>");
  ASSERT_NE(at, std::wstring::npos) << statistics;
  const long faces = std::wcstol(statistics.c_str() + at + 10, nullptr, 10);
  const long total = std::wcstol(statistics.c_str() + statistics.find(L"<b>", at + 10) + 3, nullptr, 10);
  EXPECT_LT(faces, total) << "the search reduced the scene";
  EXPECT_EQ(std::wcstol(TextOf(Bar(IDC_RATIO_COUNT)).c_str(), nullptr, 10), faces) << statistics;
}

TEST_F(OptimizerStateDisplay, AMultiresolutionFileSavedFromTheWindowReadsBackWithItsMaterialsColours) {
  Open();
  const auto colours = ColoursOf(*info->sheet->GetOptimizer().GetScene(CSceneOptimizer::SCENE_SOURCE));
  ASSERT_EQ(colours.count(L"Red"), 1u);
  Compute();
  const std::string saved = m_root + "/sample.mr";
  g_chosen = std::wstring(frontendtest::Wide(saved));
  {
    command_test::BoxAnswers options(IDOK);  // the format's save options, as they are
    ASSERT_TRUE(wintest::ClickOnDisplay(Top(), Bar(IDC_APPLY)));
    ASSERT_TRUE(wintest::PumpUntil([&] { return std::filesystem::exists(saved); }, 30));
    wintest::Pump();
  }
  // Opened again as the window's File menu opens a file.
  C3DIo io(CFileNameSpec(frontendtest::Wide(saved), 0), 1, nullptr);
  C3DScene* again = io.Read(false, nullptr, 0);
  io.CloseParser();
  ASSERT_NE(again, nullptr);
  const auto read = ColoursOf(*again);
  DeleteMe(again);
  for (const wchar_t* name : {L"Ground", L"Red", L"Blue"}) {
    SCOPED_TRACE(std::string(frontendtest::Narrow(name)));
    ASSERT_EQ(read.count(name), 1u);
    EXPECT_EQ(read.at(name), colours.at(name)) << "ambient, diffuse and specular";
  }
}

TEST_F(OptimizerStateDisplay, TheNodeSheetShowsNoAddressOfTheProgramsMemory) {
  Open();
  Compute();
  CNodeInfoSheet* sheet = OpenNodeSheet();
  ASSERT_NE(sheet, nullptr);
  sheet->SetActivePage(3);
  wintest::Pump();
  const std::wstring text = TextOf(::GetDlgItem(sheet->GetActivePage()->m_hWnd, 9117));
  EXPECT_EQ(text.rfind(L"ID: ", 0), 0u) << text;
  EXPECT_EQ(text.find(L"PTR"), std::wstring::npos) << text;
  EXPECT_EQ(text.find(L"RFNO"), std::wstring::npos) << text;
  sheet->Close();
  wintest::Pump();
}

TEST_F(OptimizerStateDisplay, TheComputeProgressCountsItsTimeFromTheStartOfTheRun) {
  // One object: its elements make the only bar.
  auto* scene = new C3DScene;
  opttest::AddObject(*scene, opttest::Grid(300));
  Open(scene);
  g_labels.clear();
  g_optimizer = &info->sheet->GetOptimizer();
  HHOOK hook = ::SetWindowsHookExW(WH_CALLWNDPROC, &RecordLabels, nullptr, ::GetCurrentThreadId());
  ::SetTimer(nullptr, 0, 20, &HoldTheRunUp);
  Compute();
  ::UnhookWindowsHookEx(hook);
  g_optimizer = nullptr;
  ASSERT_NE(g_progressSeen, std::chrono::steady_clock::time_point());
  // What the label said after the hold: the run had lasted more than a
  // second by then, and the percentage went up.
  int lastPercent = -1, lastSeconds = -1, firstPercent = -1;
  for (const LabelText& label : g_labels) {
    const auto [percent, seconds] = PercentAndSeconds(label.text);
    if (percent < 0 || seconds < 0) continue;
    const double real = std::chrono::duration<double>(label.at - g_progressSeen).count();
    EXPECT_LE(seconds, int(real) + 2) << "never ahead of the clock: " << frontendtest::Narrow(label.text.c_str());
    if (firstPercent < 0) firstPercent = percent;
    if (label.at > g_progressSeen + std::chrono::milliseconds(1300)) lastPercent = percent, lastSeconds = seconds;
  }
  ASSERT_GE(lastSeconds, 0) << "the label changed after the hold";
  EXPECT_GE(lastSeconds, 1);
  EXPECT_GT(lastPercent, firstPercent);
}

namespace {

// Inside the material sheet's modal loop: its OK button clicked once it is
// drawn; where the focus was after it closed is looked at by the test.
// First "Modify file" is clicked (the file dialog gives a picture), then,
// once "Open bitmap" can be used, OK.
bool g_materialShown = false, g_openBitmapEnabled = false;
int g_materialStep = 0;
void ClickMaterialSheetOk(HWND, UINT, UINT_PTR id, DWORD) {
  HWND sheet = ::GetActiveWindow();
  if (sheet == nullptr || TextOf(sheet).rfind(L"Material information", 0) != 0) return;
  HWND page = HWND(::SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
  HWND ok = ::GetDlgItem(sheet, IDOK);
  const POINT at = wintest::CentreIn(sheet, ok);
  if (page == nullptr || GetDisplayedPixel(sheet, at.x, at.y) == CLR_INVALID) return;
  if (g_materialStep++ == 0) {
    wintest::ClickOnDisplay(sheet, ::GetDlgItem(page, 9115));
    return;
  }
  g_openBitmapEnabled = ::IsWindowEnabled(::GetDlgItem(page, 9138)) != FALSE;
  if (!g_openBitmapEnabled && g_materialStep < 200) return;
  ::KillTimer(nullptr, id);
  g_materialShown = true;
  wintest::ClickOnDisplay(sheet, ok);
}

// The open dialog's answer: the picture chosen.
bool ChosenPicture(bool, CFileNameSpec& name, unsigned int, unsigned int, void*) { return ChosenFile(false, nullptr, name, 0, 0, false); }

// The material ids of a list view's rows, in row order.
std::vector<unsigned int> RowMaterials(HWND list) {
  std::vector<unsigned int> ids;
  const int rows = int(::SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
  for (int row = 0; row < rows; ++row) {
    LVITEMW item{};
    item.mask = LVIF_PARAM;
    item.iItem = row;
    ::SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
    ids.push_back(unsigned(item.lParam));
  }
  return ids;
}

}  // namespace

// Properties > Materials of the ground: a double click on its one row opens
// that material's sheet, where "Open bitmap" can be used as soon as "Modify
// file" gave the material a picture; after OK the row is still the one row,
// for the same material, and the focus is back in the Properties sheet.
TEST_F(OptimizerStateDisplay, TheMaterialRowsStayOneForEachMaterialAfterItsSheetClosesWithOk) {
  Open();
  CNodeInfoSheet* sheet = OpenNodeSheet();
  ASSERT_NE(sheet, nullptr);
  // Opened over its owner, centred on the window.
  RECT owner, shown;
  ::GetWindowRect(Top(), &owner);
  ::GetWindowRect(sheet->m_hWnd, &shown);
  EXPECT_NEAR((shown.left + shown.right) / 2, (owner.left + owner.right) / 2, 2);
  EXPECT_NEAR((shown.top + shown.bottom) / 2, (owner.top + owner.bottom) / 2, 2);
  sheet->SetActivePage(2);
  HWND list = nullptr;
  ASSERT_TRUE(wintest::PumpUntil([&] {
    list = sheet->GetActivePage() != nullptr ? ::GetDlgItem(sheet->GetActivePage()->m_hWnd, 9121) : nullptr;
    return list != nullptr && ::IsWindowVisible(list);
  }));
  const std::vector<unsigned int> before = RowMaterials(list);
  ASSERT_EQ(before.size(), 1u);
  EXPECT_EQ(TextOf(::GetDlgItem(sheet->GetActivePage()->m_hWnd, 9122)), L"1 material used by this object");
  RECT row{LVIR_BOUNDS, 0, 0, 0};
  ASSERT_TRUE(::SendMessageW(list, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&row)));
  ::MapWindowPoints(list, nullptr, reinterpret_cast<POINT*>(&row), 2);
  RECT s;
  ::GetWindowRect(sheet->m_hWnd, &s);
  const POINT at{(row.left + row.right) / 2 - s.left, (row.top + row.bottom) / 2 - s.top};
  ASSERT_TRUE(wintest::PumpUntil([&] { return GetDisplayedPixel(sheet->m_hWnd, at.x, at.y) != CLR_INVALID; }));
  g_materialShown = g_openBitmapEnabled = false;
  g_materialStep = 0;
  g_chosen = std::wstring(frontendtest::Wide(TESSARIN_SOURCE_DIR "/docs/optimizer_window.png"));
  fileSetDialogAnswer(&ChosenPicture, nullptr);
  ::SetTimer(nullptr, 0, 20, &ClickMaterialSheetOk);
  ASSERT_TRUE(SendDisplayClick(sheet->m_hWnd, at.x, at.y));
  ASSERT_TRUE(SendDisplayClick(sheet->m_hWnd, at.x, at.y));
  const bool closed = wintest::PumpUntil([&] { return g_materialShown; });
  fileSetDialogAnswer(nullptr, nullptr);
  ASSERT_TRUE(closed);
  wintest::PumpUntil([] { return false; }, 1);
  EXPECT_TRUE(g_openBitmapEnabled) << "Open bitmap can be used once a picture was chosen";
  EXPECT_EQ(RowMaterials(list), before);
  HWND focus = ::GetFocus();
  EXPECT_TRUE(focus != nullptr && (focus == sheet->m_hWnd || ::IsChild(sheet->m_hWnd, focus)))
      << "the focus is in " << focus;
  sheet->Close();
  wintest::Pump();
}

namespace {

// Inside the quit question's modal loop: a second close request comes in
// (the window manager's close box again); how many questions were ever
// open at once is noted, and No ends them.
HWND g_window = nullptr;
int g_questions = 0, g_questionTicks = 0;
BOOL CountQuestion(HWND hwnd, LPARAM count) {
  wchar_t cls[32] = {};
  ::GetClassNameW(hwnd, cls, 32);
  if (::IsWindowVisible(hwnd) && std::wstring(cls) == WC_DIALOG && ::GetDlgItem(hwnd, IDNO) != nullptr)
    ++*reinterpret_cast<int*>(count);
  return TRUE;
}
void AskToCloseAgain(HWND, UINT, UINT_PTR id, DWORD) {
  int open = 0;
  ::EnumWindows(&CountQuestion, LPARAM(&open));
  g_questions = std::max(g_questions, open);
  if (open == 0) return;
  if (g_questionTicks++ == 0) ::PostMessageW(g_window, WM_CLOSE, 0, 0);
  if (g_questionTicks < 40) return;  // a while for a second question to come up
  ::KillTimer(nullptr, id);
  HWND box = ::GetActiveWindow();
  if (box != nullptr && ::GetDlgItem(box, IDNO) != nullptr) wintest::ClickOnDisplay(box, ::GetDlgItem(box, IDNO));
}

}  // namespace

// Two close requests while a reduced result is not saved: one question, and
// No keeps the window.
TEST_F(OptimizerStateDisplay, ASecondCloseRequestWhileTheQuitQuestionIsOpenAddsNothing) {
  Open();
  Compute();
  // The level changed with the slider's keys: a result not saved.
  ::SetFocus(Bar(IDC_RATIO_SLIDER));
  ASSERT_TRUE(wintest::PumpUntil([&] { return wintest::XFocusedWindow(m_x) != 0 && ::GetFocus() == Bar(IDC_RATIO_SLIDER); }));
  for (int i = 0; i < 3; ++i) wintest::SendXKey(m_x, wintest::XFocusedWindow(m_x), XK_Left);
  ASSERT_TRUE(wintest::PumpUntil([&] { return Window().IsModified(); }));
  g_window = Top();
  g_questions = g_questionTicks = 0;
  ::SetTimer(nullptr, 0, 25, &AskToCloseAgain);
  ::PostMessageW(Top(), WM_CLOSE, 0, 0);
  ASSERT_TRUE(wintest::PumpUntil([&] { return g_questionTicks >= 40; }, 60));
  wintest::PumpUntil([] { return false; }, 1);
  EXPECT_EQ(g_questions, 1);
  EXPECT_TRUE(::IsWindowVisible(Top()));
  EXPECT_EQ(Window().GetModalResult(), 0) << "the window stays open";
}

TEST_F(OptimizerStateDisplay, AfterMagicTessorTheUnlockButtonShowsAndGivesTheMeshesTheSliderBack) {
  ASSERT_NO_FATAL_FAILURE(ComputeAndRunMagicTessor());
  // Every mesh holds the level the search gave it: the slider does not move
  // them, the hint says why and "Unlock optimization" is offered.
  const std::wstring hint = TextOf(Bar(IDC_RATIO_HINT));
  EXPECT_FALSE(::IsWindowEnabled(Bar(IDC_RATIO_SLIDER)));
  EXPECT_NE(hint.find(L"locked"), std::wstring::npos) << hint;
  ASSERT_TRUE(Shown(Bar(IDC_UNLOCK))) << "the unlock button is shown";
  // It says what it does: "Unlock optimization" beside its lock, far
  // wider than the lock alone.
  RECT button;
  ::GetWindowRect(Bar(IDC_UNLOCK), &button);
  int first = 0, last = 0;
  EXPECT_TRUE(wintest::PumpUntil([&] {
    const testsupport::ScreenPicture screen(m_display.name());
    screen.InkColumns(button.left + 3, button.top + 3, button.right - 3, button.bottom - 3, first, last);
    return last - first > 80;
  }, 10)) << "the label's ink spans " << last - first + 1 << " px";
  // Its click gives the meshes the slider back.
  ASSERT_TRUE(wintest::ClickOnDisplay(Top(), Bar(IDC_UNLOCK)));
  EXPECT_TRUE(wintest::PumpUntil([&] { return ::IsWindowEnabled(Bar(IDC_RATIO_SLIDER)) != FALSE; }, 10));
  EXPECT_FALSE(info->sheet->GetOptimizer().HasLockedRatio());
  EXPECT_TRUE(wintest::PumpUntil([&] { return !::IsWindowVisible(Bar(IDC_UNLOCK)); }, 10)) << "and goes";
  EXPECT_EQ(TextOf(Bar(IDC_RATIO_HINT)).find(L"locked"), std::wstring::npos);
}

// The Materials pane's check boxes are drawn with a check mark: in a
// checked box the mark's left arm has ink low in the box and its upper
// left corner, where a cross would be, stays white.
TEST_F(OptimizerStateDisplay, TheMaterialsPanesCheckedBoxesShowACheckMark) {
  Open();
  C3DTessorMaterialTree& materials = MaterialsPane();
  ASSERT_TRUE(Shown(materials.m_hWnd));
  HTREEITEM checked = nullptr;
  for (HTREEITEM item = materials.GetRootItem(); item != nullptr && checked == nullptr;
       item = materials.GetNextItem(item, true))
    if (materials.IsCheck(item) == TREE_CHECK_CHECKED) checked = item;
  ASSERT_NE(checked, nullptr) << "a material is checked";
  RECT label{};
  ASSERT_TRUE(materials.GetItemRect(checked, &label, TRUE));
  POINT row{0, (label.top + label.bottom) / 2};
  ::ClientToScreen(materials.m_hWnd, &row);
  POINT labelLeft{label.left, 0};
  ::ClientToScreen(materials.m_hWnd, &labelLeft);
  // The box: the first column left of the label that is ink over 13 rows.
  int boxLeft = -1, boxTop = row.y - 6;
  EXPECT_TRUE(wintest::PumpUntil([&] {
    const testsupport::ScreenPicture screen(m_display.name());
    for (int px = row.x; px < labelLeft.x && boxLeft < 0; ++px) {
      bool column = true;
      for (int y = boxTop; y < boxTop + 13 && column; ++y) column = screen.Ink(px, y);
      if (column) boxLeft = px;
    }
    return boxLeft >= 0;
  }, 10)) << "the checked item's box is drawn";
  const testsupport::ScreenPicture screen(m_display.name());
  // Box pixel (x, y) of the 13 x 13 picture lies at (boxLeft + x, boxTop + y).
  EXPECT_TRUE(screen.Ink(boxLeft + 3, boxTop + 7)) << "the mark's left arm";
  EXPECT_TRUE(screen.Ink(boxLeft + 8, boxTop + 3)) << "the mark's right arm";
  EXPECT_FALSE(screen.Ink(boxLeft + 3, boxTop + 3)) << "no cross in the upper left corner";
}

namespace {

// What a timer sees of the Scene pane's right menu while it is open, and
// the keys it types: the Selection sub-menu opened by its key, then the
// keys given.
struct RightMenuScript {
  ::Window to = 0;
  std::vector<KeySym> keys;  // typed once the Selection sub-menu is open
  int step = 0;
  bool layerAlone = false;  // a pop-up was shown that no custom pop-up showed
  bool typed = false;       // the keys were typed
  bool forced = false;      // the keys left the menu open: the timer ended it
  HMENU shown = nullptr;    // the custom pop-up's menu
  int subPosition = -1;     // the position in it of the sub-menu shown next
  MenuImageSizes sizes;     // the image sizes while it was shown
  bool unlockGreyed = false;
};
RightMenuScript g_rightMenu;

void TypeIntoRightMenu(HWND, UINT, UINT_PTR id, DWORD) {
  RightMenuScript& s = g_rightMenu;
  HWND layer = ::FindWindowW(L"#32768", nullptr);
  if (layer == nullptr || !::IsWindowVisible(layer)) return;
  CCustomPopupMenu* popup = GetActivePopupMenu();
  if (popup == nullptr) {
    s.layerAlone = true;
    ::KillTimer(nullptr, id);
    ::EndMenu();
    return;
  }
  if (s.step == 0) {
    s.shown = popup->GetMenu();
    s.sizes = GetMenuImageSizes();
    wintest::SendXKey(g_x, s.to, XK_s);
    s.step = 1;
  } else if (s.step >= 1 && s.step < 400 && !s.typed && popup->GetSubPopup(1) != nullptr) {
    for (int i = 0; i < ::GetMenuItemCount(s.shown); ++i)
      if (::GetSubMenu(s.shown, i) == popup->GetSubPopup(1)->GetMenu()) s.subPosition = i;
    for (KeySym key : s.keys) wintest::SendXKey(g_x, s.to, key);
    s.unlockGreyed = (::GetMenuState(s.shown, ID_TESSOR_UNLOCK_ALL, MF_BYCOMMAND) & MF_GRAYED) != 0;
    s.typed = true;
    s.step = 2;
  } else if (s.step >= 1 && ++s.step > 400) {
    // The keys did not close the menu: it goes, for the test to tell.
    s.forced = true;
    ::KillTimer(nullptr, id);
    ::EndMenu();
  }
}

}  // namespace

// The Scene pane's meshes locked, its right menu opened by a right click on
// its first item and the keys given typed into it once its Selection
// sub-menu is open; answers whether the menu ran Unlock Optimization.
bool OptimizerStateDisplay::TypeIntoScenePanesRightMenu(const std::vector<KeySym>& keys) {
  C3DTessorObjectTree& tree = ScenePane();
  EXPECT_TRUE(Shown(tree.m_hWnd));
  std::vector<CMultiresolutionObject*> locked;
  for (HTREEITEM item = tree.GetRootItem(); item != nullptr; item = tree.GetNextItem(item, true))
    if (C3DSceneNode* node = tree.GetItemSceneNode(item))
      if (auto* object = dynamic_cast<CMultiresolutionObject*>(node->GetBaseObject())) {
        object->LockRatio(true);
        locked.push_back(object);
      }
  EXPECT_FALSE(locked.empty());
  tree.Resynchronise();
  RECT r{};
  EXPECT_TRUE(tree.GetItemRect(tree.GetRootItem(), &r, TRUE));
  POINT at{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  ::ClientToScreen(tree.m_hWnd, &at);
  RECT top;
  ::GetWindowRect(Top(), &top);
  GetMenuImageSizes() = MenuImageSizes{};
  g_rightMenu = RightMenuScript{};
  g_rightMenu.to = GetDisplayWindow(Top());
  g_rightMenu.keys = keys;
  const UINT_PTR timer = ::SetTimer(nullptr, 0, 30, &TypeIntoRightMenu);
  wintest::SendXPointer(m_x, GetDisplayWindow(Top()), at.x - top.left, at.y - top.top, ButtonPress, Button3);
  wintest::SendXPointer(m_x, GetDisplayWindow(Top()), at.x - top.left, at.y - top.top, ButtonRelease, Button3,
                        Button3Mask);
  const auto unlocked = [&] {
    return std::none_of(locked.begin(), locked.end(), [](CMultiresolutionObject* o) { return o->IsRatioLocked(); });
  };
  // The menu closed by the keys or by the timer; what it chose has run by
  // the time the right click's handling returns.
  EXPECT_TRUE(wintest::PumpUntil([&] {
    return g_rightMenu.layerAlone || g_rightMenu.forced ||
           (g_rightMenu.step >= 2 && GetActivePopupMenu() == nullptr && ::FindWindowW(L"#32768", nullptr) == nullptr);
  })) << "step " << g_rightMenu.step;
  ::KillTimer(nullptr, timer);
  EXPECT_FALSE(g_rightMenu.layerAlone) << "the menu was shown without a custom pop-up";
  EXPECT_FALSE(g_rightMenu.forced) << "the keys left the menu open";
  EXPECT_NE(g_rightMenu.shown, nullptr);
  EXPECT_GE(g_rightMenu.subPosition, 0) << "the Selection sub-menu had a custom pop-up of its own";
  EXPECT_EQ(GetActivePopupMenu(), nullptr);
  if (g_rightMenu.unlockGreyed) ADD_FAILURE() << "Unlock Optimization greyed";
  return unlocked();
}

// A right click on the Scene pane opens its menu as a pop-up of the
// framework's menus, each level of it as it opens, and the keys run the
// item chosen: back in the menu from the Selection sub-menu, three items
// down, Unlock Optimization.
TEST_F(OptimizerStateDisplay, TheScenePanesRightMenuOpensAsACustomPopupAndItsItemsRun) {
  Open();
  Compute();
  EXPECT_TRUE(TypeIntoScenePanesRightMenu({XK_Left, XK_Down, XK_Down, XK_Down, XK_Return}));
  EXPECT_EQ(g_rightMenu.sizes.menuImage, CSize(24, 24)) << "a normal menu's image size";
}

// Escape in an open sub-menu goes back to the level it opened from, as Left
// does; a second Escape closes the menu with nothing chosen.
TEST_F(OptimizerStateDisplay, EscapeInTheScenePanesRightMenusSubMenuGoesBackToTheMenu) {
  Open();
  Compute();
  EXPECT_TRUE(TypeIntoScenePanesRightMenu({XK_Escape, XK_Down, XK_Down, XK_Down, XK_Return}));
}

TEST_F(OptimizerStateDisplay, TwoEscapesInTheScenePanesRightMenusSubMenuCloseTheMenu) {
  Open();
  Compute();
  EXPECT_FALSE(TypeIntoScenePanesRightMenu({XK_Escape, XK_Escape})) << "nothing chosen";
}
