// A Maya ASCII scene through the optimizer window of the program, with the
// build's Maya bridge: the sample, and the sample at three times its detail
// (nine times its faces), read into the window, reduced by a drag of the
// slider to a tenth, saved through Save... under a name typed with ".ma"
// while the dialog's type is still 3DIF, and read again by the batch:
// Maya ASCII with the count the window showed. The test leaves nothing
// behind for the tests after it, whatever its outcome: the program's
// hooks, windows, product name and current folder are put back, and the
// bridge it started is closed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "3dqorl/scene/host_scene_io.h"
#include "3dqorl/scene/scene.h"
#include "platform/win32/common_controls.h"
#include "qorltools/files/file_hooks.h"
#include "qorltools/services/app_paths.h"
#include "samples/sample_save.h"
#include "samples/sample_scene.h"
#include "tessarinapp/main_dialog.h"
#include "tessarinapp/tessarin_app.h"
#include "tessarincore/frontend/optimizer_session.h"
#include "tessarincore/frontend/optimizer_window.h"
#include "tessarincore/frontend/tessor_sheet.h"
#include "tessarincore/resources/tessor_dialogs.h"
#include "tests/bitmapqorl/command_test_support.h"
#include "tests/platform/win32/drag_input_support.h"
#include "tests/platform/win32/window_test_support.h"
#include "tests/tessarincore/frontend/frontend_test_support.h"
#include "tests/tessarincore/frontend/optimizer_test_support.h"
#include "tests/tessarinapp/private_home_support.h"

namespace fs = std::filesystem;

namespace {

// The save dialog's answer: the name typed, the type the dialog still shows.
std::wstring g_typed;
bool TypedWhileTheTypeIs3dif(bool, CWnd*, CFileNameSpec& name, unsigned int, unsigned int, bool) {
  name = CFileNameSpec(CXTString<wchar_t>(g_typed.c_str()), FCC("3DIF"));
  return true;
}

POINT CentreOf(HWND window) {
  RECT r;
  ::GetWindowRect(window, &r);
  return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

using apptest::Batch;
using apptest::TrianglesRead;

// The program started for the test's scope, and what it changes of the
// process put back when it ends.
class ProgramScope {
 public:
  ProgramScope() : m_product(GetInternalProductName()), m_folder(fs::current_path(m_error)) { m_app.StartUp(); }
  ~ProgramScope() {
    CloseMayaBridge();
    m_app.ShutDown();
    SetInternalProductName(m_product, true);
    if (!m_folder.empty()) fs::current_path(m_folder, m_error);
  }
  ProgramScope(const ProgramScope&) = delete;
  ProgramScope& operator=(const ProgramScope&) = delete;

 private:
  std::error_code m_error;
  CTessarinApp m_app;
  CXTString<wchar_t> m_product;
  fs::path m_folder;
};

// One optimizer session: its window stopped and every window and the save
// dialog's answer gone when it ends.
struct SessionScope {
  _TessorInfo* info = nullptr;
  ~SessionScope() {
    fileSetDialogHook(nullptr);
    if (info != nullptr) StopOptimizer(info, nullptr);
    wintest::DestroyAll();
  }
};

TEST(MayaWindow, AMayaSceneIsReducedInTheWindowAndSavedAsMayaUnderTheTypedName) {
  if (!fs::exists(apptest::kTessarinApp) || !fs::exists(apptest::kMayaBridge)) GTEST_SKIP() << "not built";
  wintest::VirtualDisplay display;
  if (!display.open()) GTEST_SKIP() << "no X server";
  apptest::PrivateHome home;
  ASSERT_TRUE(home.Made());
  home.UseBuildBridge();
  const fs::path root = home.Root();
  ProgramScope program;
  for (unsigned detail : {1u, 3u}) {
    SCOPED_TRACE(detail);
    const std::string stem = "sample" + std::to_string(detail);
    C3DScene* sample = sample::CreateSampleScene(detail);
    std::string error;
    ASSERT_TRUE(sample::SaveSampleScene(*sample, (root / (stem + ".3dif")).string(), error)) << error;
    DeleteMe(sample);
    testsupport::ProgramRun run = Batch({"-input-files", (root / (stem + ".3dif")).string(), "-output-dir",
                                         root.string(), "-convert-only", "-output-convertformat", ".ma"});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    const fs::path maya = root / (stem + "0.ma");

    C3DScene* scene = TessarinReadScene(frontendtest::Wide(maya.string()));
    ASSERT_NE(scene, nullptr) << "read through the bridge";
    const unsigned long long faces = optwintest::FacesOf(*scene);
    CFileNameSpec file(frontendtest::Wide(maya.string()), 0);
    SessionScope session;
    session.info = InitOptimizer(scene, file, nullptr, OPTIMIZER_SESSION_SAVE);
    _TessorInfo* info = session.info;
    ASSERT_NE(info, nullptr);
    info->window->UnlockWindow();
    ::SetWindowPos(info->window->m_hWnd, nullptr, 0, 0, 1100, 1000, SWP_NOZORDER);
    wintest::Pump();
    CTessorValidate& bar = info->sheet->GetRatioBar();
    wintest::Click(CentreOf(::GetDlgItem(bar.m_hWnd, IDC_COMPUTE)));
    bool computed = false;
    for (int second = 0; second < 120 && !computed; ++second)
      computed = wintest::PumpUntil([&] { return info->sheet->IsMultiresolutionMode(); });
    ASSERT_TRUE(computed);
    HWND slider = ::GetDlgItem(bar.m_hWnd, IDC_RATIO_SLIDER);
    ASSERT_TRUE(wintest::DragTrackbarThumb(slider, 0.1));
    const int shown = bar.GetRequestedCount();
    EXPECT_LT((unsigned long long)shown, faces / 5);

    const fs::path saved = root / (stem + "_tenth.ma");
    g_typed = static_cast<const wchar_t*>(frontendtest::Wide(saved.string()));
    fileSetDialogHook(&TypedWhileTheTypeIs3dif);
    {
      command_test::BoxAnswers options(IDOK);  // the format's save settings, as they are
      wintest::Click(CentreOf(::GetDlgItem(bar.m_hWnd, IDC_APPLY)));
      EXPECT_TRUE(wintest::PumpUntil([&] { return fs::exists(saved) && fs::file_size(saved) > 0; }, 60));
    }
    fileSetDialogHook(nullptr);
    StopOptimizer(info, nullptr);
    session.info = nullptr;
    wintest::DestroyAll();
    ASSERT_TRUE(fs::exists(saved));
    EXPECT_EQ(testsupport::ReadAll(saved).rfind("//Maya ASCII", 0), 0u) << "Maya ASCII, not 3DIF bytes";

    run = Batch({"-input-files", saved.string(), "-output-dir", (root / "back").string(), "-convert-only",
                 "-output-convertformat", ".3dif"});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(TrianglesRead(run.out), shown) << run.out;
  }
}

}  // namespace
