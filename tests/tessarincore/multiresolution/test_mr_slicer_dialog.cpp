// The slicer dialog on a command of a test frame: its values from the
// command's parameters, the controls each way of cutting enables, and the
// five values written back.
#include <gtest/gtest.h>

#include <functional>

#include "platform/win32/common_controls.h"
#include "tessarincore/multiresolution/mr_slicer_dialog.h"
#include "tessarincore/resources/slicer_dialog.h"
#include "tests/bitmapqorl/command_test_support.h"

namespace {

using namespace command_test;

class LookingSlicer : public CMRSlicerDlg {
 public:
  using CMRSlicerDlg::CMRSlicerDlg;
  // The base class runs first, so the controls are already filled and enabled when onShown looks
  // at them.
  BOOL OnInitDialog() override {
    CMRSlicerDlg::OnInitDialog();
    if (onShown) onShown(*this);
    return TRUE;
  }
  std::function<void(LookingSlicer&)> onShown;
};

// An interactive command, which opens its dialog when it runs.
class SlicerCommand : public TestCommand {
 public:
  SlicerCommand() : TestCommand("INTE", 41, L"Slicer") {
    hasDialog = 1;
    SetOptions(OPT_VALIDATE | OPT_CANCEL | OPT_OPTIONS);
  }
  int OnOpenDialog() override {
    auto* dialog = new LookingSlicer(this);
    dialog->onShown = onShown;
    return dialog->OpenDialog(3129, CMDDLG_MODAL);
  }
  std::function<void(LookingSlicer&)> onShown;
};

bool Enabled(CWnd& dialog, int id) { return ::IsWindowEnabled(::GetDlgItem(dialog.m_hWnd, id)) != 0; }

// The order is fixed: the vertex limit and its spin control, then X, Y and Z, each followed by its
// spin control. The expected vectors in the test follow it place by place.
std::vector<bool> Enables(CWnd& dialog) {
  std::vector<bool> states;
  for (int id : {IDC_SLICER_VERTEX_LIMIT, IDC_SLICER_VERTEX_SPIN, IDC_SLICER_X, IDC_SLICER_X_SPIN, IDC_SLICER_Y,
                 IDC_SLICER_Y_SPIN, IDC_SLICER_Z, IDC_SLICER_Z_SPIN})
    states.push_back(Enabled(dialog, id));
  return states;
}

}  // namespace

TEST(SlicerDialog, OpensOnTheDefaultsAndEnablesTheChosenWayOfCutting) {
  TestFrame frame;
  SlicerCommand slicer;
  Start(frame, {&slicer});
  std::vector<bool> atOpen, afterXyz, afterAutomatic;
  String vertexText, caption;
  // Runs inside OnInitDialog, while RunCommand is still on the stack, so the captured locals are
  // alive. Clicks are sent and take effect before the next line; IDOK is posted, so it is handled
  // only after the initialization has returned.
  slicer.onShown = [&](LookingSlicer& d) {
    atOpen = Enables(d);
    wchar_t text[64] = {};
    ::GetDlgItemTextW(d.m_hWnd, IDC_SLICER_VERTEX_LIMIT, text, 64);
    vertexText = text;
    ::GetWindowTextW(d.m_hWnd, text, 64);
    caption = text;
    ::SendDlgItemMessageW(d.m_hWnd, IDC_SLICER_XYZ, BM_CLICK, 0, 0);
    afterXyz = Enables(d);
    ::SendDlgItemMessageW(d.m_hWnd, IDC_SLICER_AUTOMATIC, BM_CLICK, 0, 0);
    afterAutomatic = Enables(d);
    ::SendDlgItemMessageW(d.m_hWnd, IDC_SLICER_XYZ, BM_CLICK, 0, 0);
    ::SetDlgItemTextW(d.m_hWnd, IDC_SLICER_Y, L"4");
    ::PostMessageW(d.m_hWnd, WM_COMMAND, IDOK, 0);
  };
  EXPECT_EQ(frame.RunCommand(&slicer, 0, nullptr), 1);
  EXPECT_EQ(caption, String(L"Slicer"));
  EXPECT_EQ(vertexText, String(L"65535"));
  const std::vector<bool> automatic{true, true, false, false, false, false, false, false};
  const std::vector<bool> xyz{false, false, true, true, true, true, true, true};
  EXPECT_EQ(atOpen, automatic);
  EXPECT_EQ(afterXyz, xyz);
  EXPECT_EQ(afterAutomatic, automatic);

  // Every key is written, the defaults too.
  const CCustomData& bag = slicer.GetCustomData();
  // The starting values differ from the expected ones, so a key that is not read cannot pass by
  // chance.
  unsigned int mode = 9, vertices = 0, x = 0, y = 0, z = 0;
  EXPECT_TRUE(bag.GetUInt(CMRSlicerDlg::kModeKey, mode));
  EXPECT_TRUE(bag.GetUInt(CMRSlicerDlg::kVertexKey, vertices));
  EXPECT_TRUE(bag.GetUInt(FCC("X   "), x));
  EXPECT_TRUE(bag.GetUInt(FCC("Y   "), y));
  EXPECT_TRUE(bag.GetUInt(FCC("Z   "), z));
  EXPECT_EQ(mode, 1u);
  // The vertex limit is written although its control was disabled when the dialog closed.
  EXPECT_EQ(vertices, 65535u);
  EXPECT_EQ(x, 10u);
  // Only Y was typed over; X and Z keep their default of 10.
  EXPECT_EQ(y, 4u);
  EXPECT_EQ(z, 10u);
  // The first character lands in the highest byte: X is 0x58, and each of the three spaces is
  // 0x20.
  EXPECT_EQ(FCC("X   "), 0x58202020u);
}
