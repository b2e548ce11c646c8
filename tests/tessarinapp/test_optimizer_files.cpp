// The optimizer window on the sample scene's file, driven as the user
// drives it through the window layer: the scene reduced by a drag of the
// slider to about a tenth and saved, the saved file holding the count the
// window showed; and a file opened into the window through its File menu
// and by a drop on it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "3dqorl/objects/geom_object.h"
#include "3dqorl/scene/scene.h"
#include "3dqorl/scene/scene_io.h"
#include "platform/win32/common_controls.h"
#include "platform/win32/menus.h"
#include "qorltools/controls/file_dialogs.h"
#include "qorltools/files/file_hooks.h"
#include "qorltools/framework/custom_menu.h"
#include "qorltools/framework/file_drag_source.h"
#include "samples/sample_save.h"
#include "samples/sample_scene.h"
#include "tessarinapp/main_dialog.h"
#include "tessarincore/frontend/optimizer_session.h"
#include "tessarincore/frontend/optimizer_window.h"
#include "tessarincore/frontend/tessarin_library.h"
#include "tessarincore/frontend/tessor_sheet.h"
#include "tessarincore/resources/tessor_dialogs.h"
#include "tests/bitmapqorl/command_test_support.h"
#include "tests/platform/win32/drag_input_support.h"
#include "tests/platform/win32/window_test_support.h"
#include "tests/tessarinapp/sample_file_support.h"
#include "tests/tessarincore/frontend/frontend_test_support.h"
#include "tests/tessarincore/frontend/optimizer_test_support.h"

namespace {

// The file the file dialogs of the tests choose; empty cancels them.
std::wstring g_chosen;
bool Choose(CFileNameSpec& name) {
  if (g_chosen.empty()) return false;
  name = CFileNameSpec(CXTString<wchar_t>(g_chosen.c_str()), 0);
  return true;
}
bool ChosenFile(bool, CWnd*, CFileNameSpec& name, unsigned int, unsigned int, bool) { return Choose(name); }
bool ChosenToOpen(bool, CFileNameSpec& name, unsigned int, unsigned int, void*) { return Choose(name); }

// The names of the nodes of a scene, in the scene's order.
std::vector<std::wstring> NamesOf(C3DScene& scene) {
  std::vector<std::wstring> names;
  C3DNodePos pos = scene.GetFirstNode(nullptr, 0, nullptr);
  C3DGeomObject* object = nullptr;
  while (C3DSceneNode* node = scene.GetNextNode(object, pos)) names.emplace_back(node->GetName());
  return names;
}

using optwintest::FacesOf;

// The centre of a window, in screen coordinates.
POINT CentreOf(HWND window) {
  RECT r;
  ::GetWindowRect(window, &r);
  return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

class OptimizerFiles : public frontendtest::ScratchProduct {
 protected:
  void SetUp() override {
    ScratchProduct::SetUp();
    InitTessarin(0);
    fileSetDialogHook(&ChosenFile);
    fileSetDialogAnswer(&ChosenToOpen, nullptr);
    g_chosen.clear();
    m_sample = m_root + "/sample.3dif";
    ASSERT_TRUE(apptest::WriteSampleFile(m_sample));
    // Converted as the program converts what it reads.
    C3DScene* written = TessarinReadScene(frontendtest::Wide(m_sample));
    ASSERT_NE(written, nullptr);
    m_sampleFaces = FacesOf(*written);
    m_sampleNames = NamesOf(*written);
    DeleteMe(written);
  }
  void TearDown() override {
    if (info != nullptr) StopOptimizer(info, nullptr);
    fileSetDialogHook(nullptr);
    fileSetDialogAnswer(nullptr, nullptr);
    wintest::DestroyAll();
    AfxDeleteTempMap();
    CloseTessarin(0);
    ScratchProduct::TearDown();
  }
  static C3DScene* Read(const std::string& path) {
    C3DIo io(CFileNameSpec(frontendtest::Wide(path), 0), 1, nullptr);
    C3DScene* scene = io.Read(false, nullptr, 0);
    io.CloseParser();
    return scene;
  }
  // A session as the program starts it on a file, or on an empty scene as
  // its "-dde" start does.
  void Open(const std::string& path) {
    C3DScene* scene = path.empty() ? new C3DScene : TessarinReadScene(frontendtest::Wide(path));
    ASSERT_NE(scene, nullptr);
    CFileNameSpec file(frontendtest::Wide(path), 0);
    info = InitOptimizer(scene, file, nullptr, OPTIMIZER_SESSION_SAVE | (path.empty() ? OPTIMIZER_SESSION_EMPTY_SCENE : 0u));
    ASSERT_NE(info, nullptr);
    Window().UnlockWindow();  // as the modal loop's start does
    ::SetWindowPos(Window().m_hWnd, nullptr, 0, 0, 1100, 1000, SWP_NOZORDER);
    wintest::Pump();
  }
  COptimizerWnd& Window() { return *info->window; }
  CTessorValidate& Bar() { return info->sheet->GetRatioBar(); }
  // The window shows the sample scene read from its file.
  void ExpectTheSampleIsShown() {
    C3DScene* shown = Window().GetCurrentScene();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(NamesOf(*shown), m_sampleNames);
    EXPECT_GE(FacesOf(*shown), m_sampleFaces) << "its faces, as triangles";
    EXPECT_EQ(frontendtest::Narrow(Window().GetCurrentFile().GetFileName()), m_sample);
    EXPECT_EQ(info->sheet->GetOptimizer().GetScene(CSceneOptimizer::SCENE_SOURCE), shown)
        << "the sheet reduces the scene shown";
  }

  std::string m_sample;
  unsigned long long m_sampleFaces = 0;
  std::vector<std::wstring> m_sampleNames;
  _TessorInfo* info = nullptr;
};

TEST_F(OptimizerFiles, TheSampleDraggedToATenthIsSavedWithTheCountTheWindowShows) {
  Open(m_sample);
  ASSERT_GT(m_sampleFaces, 10000u);
  wintest::Click(CentreOf(::GetDlgItem(Bar().m_hWnd, IDC_COMPUTE)));
  // The reduction of the whole sample takes a few seconds.
  bool computed = false;
  for (int second = 0; second < 30 && !computed; ++second)
    computed = wintest::PumpUntil([&] { return info->sheet->IsMultiresolutionMode(); });
  ASSERT_TRUE(computed);
  ASSERT_EQ(::SendMessageW(::GetDlgItem(Bar().m_hWnd, IDC_BY_FACES), BM_GETCHECK, 0, 0), BST_CHECKED);
  // The thumb is pressed and dragged to a tenth of the channel.
  HWND slider = ::GetDlgItem(Bar().m_hWnd, IDC_RATIO_SLIDER);
  const int low = int(::SendMessageW(slider, TBM_GETRANGEMIN, 0, 0));
  const int high = int(::SendMessageW(slider, TBM_GETRANGEMAX, 0, 0));
  ASSERT_TRUE(wintest::DragTrackbarThumb(slider, 0.1));
  const int position = int(::SendMessageW(slider, TBM_GETPOS, 0, 0));
  EXPECT_NEAR(position - low, (high - low) / 10, (high - low) / 50 + 1);
  // The count the window shows is the count asked of the result.
  const int shown = Bar().GetRequestedCount();
  wchar_t text[32] = {};
  ::GetWindowTextW(::GetDlgItem(Bar().m_hWnd, IDC_RATIO_COUNT), text, 32);
  EXPECT_EQ(std::wcstol(text, nullptr, 10), shown) << text;
  EXPECT_GT(shown, int(m_sampleFaces / 20));
  EXPECT_LT(shown, int(m_sampleFaces / 5));
  // "Save..." writes the result through the save dialog; the window stays.
  g_chosen = std::wstring(frontendtest::Wide(m_root + "/tenth.3dif"));
  command_test::BoxAnswers options(IDOK);  // the format's save options, as they are
  wintest::Click(CentreOf(::GetDlgItem(Bar().m_hWnd, IDC_APPLY)));
  ASSERT_TRUE(wintest::PumpUntil([&] { return std::filesystem::exists(m_root + "/tenth.3dif"); }));
  EXPECT_EQ(Window().GetModalResult(), 0);
  C3DScene* saved = Read(m_root + "/tenth.3dif");
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(FacesOf(*saved), (unsigned long long)shown);
  DeleteMe(saved);
}

TEST_F(OptimizerFiles, TheFileMenusOpenCommandReadsTheChosenFileIntoTheWindow) {
  Open("");
  ASSERT_EQ(FacesOf(*Window().GetCurrentScene()), 0u);
  // "&Open..." of the File menu, chosen by its mnemonic in the popup the
  // menu bar's File item opens.
  CMenu* file = FindPopupMenu(Window().GetMainMenu(), 0, 9271, nullptr);
  ASSERT_NE(file, nullptr);
  const UINT openId = Window().GetCommands()->GetWindowsId(Window().FindCommand(FCC("OPEN")));
  int withO = 0, openAt = -1;
  for (int i = 0; i < file->GetMenuItemCount(); ++i) {
    wchar_t item[64] = {};
    ::GetMenuStringW(file->m_hMenu, UINT(i), item, 64, MF_BYPOSITION);
    const std::wstring name(item);
    const size_t amp = name.find(L'&');
    if (amp != std::wstring::npos && amp + 1 < name.size() && std::towupper(name[amp + 1]) == L'O') ++withO;
    if (::GetMenuItemID(file->m_hMenu, i) == openId) openAt = i;
  }
  ASSERT_GE(openAt, 0);
  ASSERT_EQ(withO, 1);
  g_chosen = std::wstring(frontendtest::Wide(m_sample));
  CCustomMenuBar& bar = Window().GetMenuBar();
  int fileItem = -1;
  for (int i = 0; i < Window().GetMainMenu()->GetMenuItemCount() && fileItem < 0; ++i)
    if (::GetSubMenu(Window().GetMainMenu()->m_hMenu, i) == file->m_hMenu) fileItem = i;
  ASSERT_GE(fileItem, 0);
  wintest::Tap('O');
  const CRect item = bar.GetItemRect(fileItem);
  bar.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(WORD(item.CenterPoint().x), WORD(item.CenterPoint().y)));
  wintest::Pump();
  ExpectTheSampleIsShown();
  // The title names the file read.
  wchar_t title[128] = {};
  ::GetWindowTextW(Window().m_hWnd, title, 128);
  EXPECT_EQ(std::wstring(title).rfind(L"sample.3dif - ", 0), 0u) << frontendtest::Narrow(title);
}

TEST_F(OptimizerFiles, YesToSavingBeforeAnotherFileIsOpenedSavesTheResultThroughTheWindowsSave) {
  Open(m_sample);
  wintest::Click(CentreOf(::GetDlgItem(Bar().m_hWnd, IDC_COMPUTE)));
  bool computed = false;
  for (int second = 0; second < 30 && !computed; ++second)
    computed = wintest::PumpUntil([&] { return info->sheet->IsMultiresolutionMode(); });
  ASSERT_TRUE(computed);
  ASSERT_TRUE(wintest::DragTrackbarThumb(::GetDlgItem(Bar().m_hWnd, IDC_RATIO_SLIDER), 0.1));
  ASSERT_TRUE(Window().IsModified()) << "a reduced result is not saved yet";
  const int shown = Bar().GetRequestedCount();
  // File > Open: Yes to saving first; the one file dialog's answer names
  // the file saved, which is then opened.
  const std::string kept = m_root + "/kept.3dif";
  g_chosen = std::wstring(frontendtest::Wide(kept));
  {
    command_test::BoxAnswers yes(IDYES);
    Window().RunCommand(FCC("OPEN"), 0, nullptr);
    wintest::Pump();
    EXPECT_EQ(yes.Boxes(), 1) << "the question, once";
  }
  ASSERT_TRUE(std::filesystem::exists(kept)) << "Yes saved nothing";
  C3DScene* saved = Read(kept);
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(FacesOf(*saved), (unsigned long long)shown);
  DeleteMe(saved);
  EXPECT_EQ(frontendtest::Narrow(Window().GetCurrentFile().GetFileName()), kept) << "then the file chosen is opened";
}

TEST_F(OptimizerFiles, AFileDroppedOnTheWindowIsReadIntoIt) {
  Open("");
  CWnd from;
  ASSERT_TRUE(from.CreateEx(0, AfxRegisterWndClass(0), L"from", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 1200, 0, 200, 200,
                            nullptr, nullptr));
  wintest::Pump();
  // The user presses the button in "from", drags the file over the view
  // and lets go there.
  HWND view = Window().Get3DView()->m_hWnd;
  RECT r;
  ::GetClientRect(view, &r);
  const POINT at{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  wintest::QueueButton(from.m_hWnd, POINT{20, 20}, MOUSEEVENTF_LEFTDOWN);
  wintest::Pump();
  wintest::QueueDrag(from.m_hWnd, {POINT{60, 60}}, false);
  wintest::QueueDrag(view, {at, POINT{at.x + 10, at.y + 10}}, true);
  CShellPathArray paths;
  paths.Add(frontendtest::Wide(m_sample));
  auto* source = new CCustomOleDataSource;
  const DROPEFFECT effect = source->DoFilesDrop(paths, CPoint(5, 5), nullptr, DROPEFFECT_COPY | DROPEFFECT_MOVE);
  source->ExternalRelease();
  wintest::Pump();
  EXPECT_EQ(effect, DROPEFFECT(DROPEFFECT_COPY)) << "opened, never moved away";
  EXPECT_TRUE(std::filesystem::exists(m_sample));
  ExpectTheSampleIsShown();
  from.DestroyWindow();
}

}  // namespace
