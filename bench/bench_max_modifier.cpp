// The 3ds Max modifier in the test host's modifier stack on a height-field
// grid of about 100k triangles: an evaluation after a ratio change, which
// replays the kept result, against an evaluation after a change of a cached
// setting with automatic calculation on, which reduces again. The plain
// reference is the kept multiresolution object set to the same ratios
// directly, without the stack, the mesh copy or the mesh conversion.
#include <benchmark/benchmark.h>

#include <cmath>

#include "appplugins/max/max_modifier.h"
#include "tessarincore/decimation/multiresolution_object.h"

namespace {

namespace mod = maxplugin::modifier;
using maxplugin::TessarinData;

struct Stack {
  INode* node = nullptr;
  mod::Tessarin* modifier = nullptr;

  explicit Stack(int n) {
    Interface* core = GetCOREInterface();
    core->Reset();
    TriObject* tri = core->Make<TriObject>();
    Mesh& mesh = tri->GetMesh();
    mesh.setNumVerts((n + 1) * (n + 1));
    for (int y = 0; y <= n; ++y)
      for (int x = 0; x <= n; ++x)
        mesh.verts[std::size_t(y * (n + 1) + x)] =
            Point3(float(x), float(y), 4.0f * std::sin(x * 0.05f) * std::cos(y * 0.07f));
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) {
        const int a = y * (n + 1) + x;
        Face f;
        f.setVerts(a, a + 1, a + n + 2);
        f.setSmGroup(1);
        mesh.faces.push_back(f);
        f.setVerts(a, a + n + 2, a + n + 1);
        mesh.faces.push_back(f);
      }
    modifier = static_cast<mod::Tessarin*>(static_cast<Modifier*>(mod::GetTessarinDesc()->Create(false)));
    core->Adopt(modifier);
    auto* derived = core->Make<IDerivedObject>(tri);
    derived->AddModifier(modifier);
    node = core->CreateNode(nullptr, L"Grid");
    node->SetObjectRef(derived);
    node->EvalWorldState(0);
    modifier->pblock->SetValue(maxplugin::kCalculate, 0, 1);
    node->EvalWorldState(0);
  }
  ~Stack() { GetCOREInterface()->Reset(); }
  TessarinData* Data() {
    auto* derived = static_cast<IDerivedObject*>(node->GetObjectRef());
    return dynamic_cast<TessarinData*>(derived->GetModContext(0)->localData);
  }
  int Points() { return static_cast<TriObject*>(node->EvalWorldState(0).obj)->GetMesh().getNumVerts(); }
};

constexpr int kGrid = 224;  // 100,352 triangles

void BM_RatioChangeReplays(benchmark::State& state) {
  Stack stack(kGrid);
  CMultiresolutionObject* kept = stack.Data()->Result();
  float ratio = 0.3f;
  for (auto _ : state) {
    ratio = ratio == 0.3f ? 0.7f : 0.3f;
    stack.modifier->pblock->SetValue(maxplugin::kVertexPercent, 0, ratio);
    benchmark::DoNotOptimize(stack.Points());
  }
  if (stack.Data()->Result() != kept) state.SkipWithError("the ratio change reduced again");
}
BENCHMARK(BM_RatioChangeReplays)->Unit(benchmark::kMillisecond);

void BM_SettingChangeReducesAgain(benchmark::State& state) {
  Stack stack(kGrid);
  stack.modifier->pblock->SetValue(maxplugin::kAutoCalculate, 0, 1);
  stack.modifier->pblock->SetValue(maxplugin::kVertexPercent, 0, 0.3f);
  int keep = 1;
  for (auto _ : state) {
    keep = 1 - keep;
    stack.modifier->pblock->SetValue(maxplugin::kKeepMat, 0, keep);
    benchmark::DoNotOptimize(stack.Points());
  }
}
BENCHMARK(BM_SettingChangeReducesAgain)->Unit(benchmark::kMillisecond)->Iterations(3);

// The reference: the kept object alone, set to the same ratios.
void BM_ObjectRatioAlone(benchmark::State& state) {
  Stack stack(kGrid);
  CMultiresolutionObject* kept = stack.Data()->Result();
  double ratio = 0.3;
  for (auto _ : state) {
    ratio = ratio == 0.3 ? 0.7 : 0.3;
    benchmark::DoNotOptimize(kept->SetObjectRatio(ratio, 0, 1));
  }
}
BENCHMARK(BM_ObjectRatioAlone)->Unit(benchmark::kMillisecond);

}  // namespace
