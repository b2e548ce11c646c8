// The OBJ reader and writer on a scene of 48 height-field grids of 20,000
// triangles (about 30 MB of text, held in memory): reading it into a scene
// and writing the scene back, at one thread and on teams of 8 and 15,
// beside a plain reference that splits the same text into lines and reads
// the vertex and face lines' numbers into flat arrays with no checks, no
// groups and no objects.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "3dqorl/scene/scene.h"
#include "plugins/objio/obj_format.h"
#include "qorltools/services/worker_count.h"

namespace {

const std::string& SceneText() {
  static const std::string text = [] {
    std::string t;
    const int n = 100;
    int base = 0;
    for (int o = 0; o < 48; ++o) {
      t += "o grid" + std::to_string(o) + "\n";
      char line[96];
      for (int y = 0; y <= n; ++y)
        for (int x = 0; x <= n; ++x) {
          std::snprintf(line, sizeof line, "v %d %d %.5f\n", x + o * 120, y,
                        4 * std::sin(x * 0.05 + o) * std::cos(y * 0.07));
          t += line;
        }
      for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
          const int a = base + y * (n + 1) + x + 1;
          std::snprintf(line, sizeof line, "f %d %d %d\nf %d %d %d\n", a, a + 1, a + n + 2, a, a + n + 2, a + n + 1);
          t += line;
        }
      base += (n + 1) * (n + 1);
    }
    return t;
  }();
  return text;
}

// The team for one case, put back after it.
struct Team {
  explicit Team(int members) : saved(OMPGetMaxThreadCount()) { OMPSetMaxThreadCount(unsigned(members)); }
  ~Team() { OMPSetMaxThreadCount(unsigned(saved)); }
  int saved;
};

void BM_ReadObj(benchmark::State& state) {
  Team team(int(state.range(0)));
  for (auto _ : state) {
    auto scene = std::make_unique<C3DScene>();
    std::istringstream in(SceneText());
    objio::ReadError error;
    if (!objio::ReadObj(in, L"scene", *scene, error)) state.SkipWithError(objio::Describe(error).c_str());
    state.PauseTiming();  // the scene's release is not the reader's
    scene.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(SceneText().size()));
}

void BM_WriteObj(benchmark::State& state) {
  C3DScene scene;
  {
    std::istringstream in(SceneText());
    objio::ReadError error;
    objio::ReadObj(in, L"scene", scene, error);
  }
  Team team(int(state.range(0)));
  for (auto _ : state) {
    std::ostringstream out;
    objio::WriteObj(out, scene);
    benchmark::DoNotOptimize(out.tellp());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(SceneText().size()));
}

// The reference: lines split, "v" and "f" numbers read, nothing checked.
void BM_PlainParse(benchmark::State& state) {
  const std::string& text = SceneText();
  for (auto _ : state) {
    std::vector<float> xyz;
    std::vector<int> corners;
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end) {
      const char* feed = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
      if (feed == nullptr) feed = end;
      if (feed - p > 2 && p[1] == ' ' && (p[0] == 'v' || p[0] == 'f')) {
        const bool vertex = p[0] == 'v';
        for (const char* q = p + 2; q < feed;) {
          while (q < feed && *q == ' ') ++q;
          if (q == feed) break;
          if (vertex) {
            float f = 0;
            q = std::from_chars(q, feed, f).ptr;
            xyz.push_back(f);
          } else {
            int i = 0;
            q = std::from_chars(q, feed, i).ptr;
            corners.push_back(i);
          }
          while (q < feed && *q != ' ') ++q;
        }
      }
      p = feed + 1;
    }
    benchmark::DoNotOptimize(xyz.data());
    benchmark::DoNotOptimize(corners.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

BENCHMARK(BM_ReadObj)->Arg(1)->Arg(8)->Arg(15)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WriteObj)->Arg(1)->Arg(8)->Arg(15)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainParse)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
