// Slider steps of the optimizer's ratio bar over a height-field grid of
// 100,352 triangles, reduced completely once outside the timing: each step
// moves the slider by 1 % (down and back up), which posts the bar's request
// and, when the message is dispatched, replays the multiresolution object
// to the new level and refreshes the statistics and the pages. The plain
// reference is the scene optimizer's own replay of the same levels, without
// any window, in the same run.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "3dqorl/scene/scene.h"
#include "platform/win32/common_controls.h"
#include "platform/win32/message_queue.h"
#include "tessarincore/frontend/tessor_sheet.h"
#include "tessarincore/resources/tessor_dialogs.h"
#include "tests/tessarincore/decimation/decimation_test_support.h"

namespace {

C3DExtObject* HeightField(int n) {
  const dectest::Mesh m = dectest::GridMesh(n, [](int x, int y) {
    return dectest::XYZ{float(x), float(y), 4.0f * std::sin(x * 0.05f) * std::cos(y * 0.07f)};
  });
  return new C3DExtObject(dectest::MakePoints(m.points).release(), dectest::MakeFaces(m.faces).release(), nullptr);
}

void Dispatch() {
  MSG msg;
  while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
}

// The optimizer window without its panes: the session's sheet is made here.
class CSheetHost : public COptimizerWnd {
 public:
  bool CreatePanel(unsigned int) override { return false; }
};

// One session: the window, the sheet and the computed result.
struct Session {
  CSheetHost window;
  std::unique_ptr<CTessorSheet> sheet;
  Session() {
    window.CreateEx(0, nullptr, L"optimizer", WS_OVERLAPPEDWINDOW, 0, 0, 900, 1100, nullptr, nullptr);
    sheet = std::make_unique<CTessorSheet>(&window, nullptr);
    window.AddCallbackWnd(sheet.get(), 1);
    sheet->CreateSheet(&window);
    auto* scene = new C3DScene;
    auto* node = new C3DSceneNode(HeightField(224));
    scene->AddNode(nullptr, node, true);
    window.SetCurrentScene(scene, true);
    Dispatch();
    sheet->GetRatioBar().Optimize(1.0);
    Dispatch();
  }
  void Step(int position) {
    CTessorValidate& bar = sheet->GetRatioBar();
    HWND slider = ::GetDlgItem(bar.m_hWnd, IDC_RATIO_SLIDER);
    ::SendMessageW(slider, TBM_SETPOS, TRUE, position);
    ::SendMessageW(bar.m_hWnd, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, position), LPARAM(slider));
    Dispatch();
  }
};

Session& TheSession() {
  static Session session;
  return session;
}

void BM_SliderStep(benchmark::State& state) {
  Session& s = TheSession();
  s.Step(500);
  for (auto _ : state) {
    s.Step(490);
    s.Step(500);
  }
  state.SetItemsProcessed(state.iterations() * 2);
  s.Step(490);
  state.counters["faces"] = double(s.sheet->GetOptimizer().GetMultiresolutionInfo(
      CSceneOptimizer::MRINFO_CURRENT_FACES, CSceneOptimizer::APPLY_TO_ALL));
}
BENCHMARK(BM_SliderStep)->Unit(benchmark::kMillisecond);

void BM_PlainReplayStep(benchmark::State& state) {
  CSceneOptimizer& optimizer = TheSession().sheet->GetOptimizer();
  const unsigned int flags = CSceneOptimizer::RATIO_BY_RATIO | 0x10;
  optimizer.SetMultiresolutionRatio(0.5, 0, flags, CSceneOptimizer::APPLY_TO_ALL);
  for (auto _ : state) {
    optimizer.SetMultiresolutionRatio(0.49, 0, flags, CSceneOptimizer::APPLY_TO_ALL);
    optimizer.SetMultiresolutionRatio(0.5, 0, flags, CSceneOptimizer::APPLY_TO_ALL);
  }
  state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_PlainReplayStep)->Unit(benchmark::kMillisecond);

}  // namespace
