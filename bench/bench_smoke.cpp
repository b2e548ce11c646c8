/*
 * Times one FCC call on a constant four-character literal.
 */
#include <benchmark/benchmark.h>

#include "qorltools/runtime/fourcc.h"

static void BM_FourCC(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(FCC("CUS5"));
}
BENCHMARK(BM_FourCC);
