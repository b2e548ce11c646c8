// Encoding a reduced object as the contraction stream of a multiresolution
// file: a rolling grid of about 100k triangles reduced completely with
// tracking (set up once, outside the timing), encoded split by split. The
// reference is the floor under the encoder: the object's own replay from
// its coarsest level to full resolution, which the encoder walks once.
#include <benchmark/benchmark.h>

#include "tessarincore/decimation/mr_object_properties.h"
#include "tessarincore/decimation/multiresolution_object.h"
#include "tessarincore/decimation/track_contractions.h"
#include "tessarincore/multiresolution/mr_contractions_creator.h"
#include "tessarincore/multiresolution/mr_object_encoder.h"
#include "tests/tessarincore/decimation/scene_optimizer_test_support.h"

namespace {

constexpr unsigned int kStep = MRRATIO_AT_MOST | MRRATIO_POINTS | MRRATIO_NO_CORRECTION | MRRATIO_OBJECT_RATIO |
                               MRRATIO_IGNORE_LOCK;

// The reduced grid's multiresolution object, built once.
CMultiresolutionObject1& Built() {
  struct Entry {
    CSceneOptimizer optimizer{SCENEOPTIMIZER_KEEP_SOURCE | SCENEOPTIMIZER_TRACK_CONTRACTIONS};
    C3DScene* scene = opttest::GridScene({224});
    CMultiresolutionObject1* mr = nullptr;
    Entry() {
      optimizer.SetScene(*scene, false);
      opttest::Prepare(optimizer);
      bool cancelled = false;
      optimizer.Optimize(0.0, cancelled, MRRATIO_RATIO);
      C3DScene* result = optimizer.GetScene(CSceneOptimizer::SCENE_RESULT);
      C3DNodePos pos = result->GetFirstNode(7, 1, nullptr, nullptr);
      C3DBaseObject* object = nullptr;
      while (mr == nullptr && result->GetNextNode(object, pos) != nullptr)
        mr = dynamic_cast<CMultiresolutionObject1*>(object);
    }
  };
  static Entry entry;
  return *entry.mr;
}

void BM_EncodeObject(benchmark::State& state) {
  CMultiresolutionObject1& mr = Built();
  size_t bytes = 0;
  for (auto _ : state) {
    CMRContractionsCreator* stream = MREncodeObject(mr);
    if (stream == nullptr) {
      state.SkipWithError("the object could not be encoded");
      break;
    }
    bytes = stream->GetDataSize();
    DeleteMe(stream);
  }
  state.counters["faces"] = double(mr.GetFaceNbr());
  state.counters["contractions"] = double(mr.GetTrackInfo()->GetContractionCount());
  state.counters["stream_bytes"] = double(bytes);
}

void BM_ReplayCoarsestToFull(benchmark::State& state) {
  CMultiresolutionObject1& mr = Built();
  for (auto _ : state) {
    mr.SetObjectRatio(0.0, 0, kStep);
    benchmark::DoNotOptimize(mr.SetObjectRatio(1.0, 0, MRRATIO_RATIO | MRRATIO_POINTS | MRRATIO_OBJECT_RATIO));
  }
}

BENCHMARK(BM_EncodeObject)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplayCoarsestToFull)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
