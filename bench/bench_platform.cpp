// Reading and writing text lines through the streams of the platform layer:
// the translated text stream against a binary stream over the same file.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "qorltools/runtime/xplatform.h"

namespace {

// A text file of short lines with Windows line ends, made once.
const std::string& LinesFile() {
  // The static initialiser runs on the first call only, so all the reading benchmarks share one
  // file.
  static const std::string path = [] {
    // mkstemp overwrites the X characters in place, so the name has to be a writable array.
    char name[] = "/tmp/bench_platformXXXXXX";
    const int fd = mkstemp(name);
    std::string line = "v 0.125 1.5 -2.25\r\n";
    std::string all;
    for (int i = 0; i < 100000; ++i) all += line;
    // A short write also aborts, since the byte count in ReadLines assumes all 100,000 lines.
    if (write(fd, all.data(), all.size()) != static_cast<ssize_t>(all.size())) abort();
    close(fd);
    return std::string(name);
  }();
  return path;
}

// The flags go to the stream, while direct picks the call that fetches lines: xStreamGetS or plain
// fgets.
void ReadLines(benchmark::State& state, unsigned int flags, bool direct) {
  const CXTString<wchar_t> path(LinesFile().c_str());
  char line[256];
  for (auto _ : state) {
    // Opening and closing belong to each pass, so each one reads the file from its start.
    HANDLE h = xOpenFile(path, 0);
    FILE* f = xOpenStream(h, flags);
    size_t lines = 0;
    if (direct)
      while (xStreamGetS(line, sizeof line, f) != nullptr) ++lines;
    else
      while (fgets(line, sizeof line, f) != nullptr) ++lines;
    fclose(f);
    benchmark::DoNotOptimize(lines);
    // A line is 17 characters plus the two of its line end, 19 bytes; a pass adds 1,900,000 to the
    // running total.
    state.SetBytesProcessed(state.bytes_processed() + 100000 * 19);
  }
}

void BM_ReadTextLinesThroughTheStream(benchmark::State& state) { ReadLines(state, 0x0, false); }
void BM_ReadTextLines(benchmark::State& state) { ReadLines(state, 0x0, true); }
void BM_ReadBinaryLines(benchmark::State& state) { ReadLines(state, 0x8000, false); }

void BM_ReadWideTextLines(benchmark::State& state) {
  const CXTString<wchar_t> path(LinesFile().c_str());
  // The limit passed below counts wide characters, not bytes, so sizeof would be wrong here.
  wchar_t line[256];
  for (auto _ : state) {
    HANDLE h = xOpenFile(path, 0);
    FILE* f = xOpenStream(h, 0x0);
    size_t lines = 0;
    while (xStreamGetWs(line, 256, f) != nullptr) ++lines;
    fclose(f);
    benchmark::DoNotOptimize(lines);
  }
}

void BM_WriteTextLines(benchmark::State& state) {
  char name[] = "/tmp/bench_platform_outXXXXXX";
  // Only the unique name is wanted; the descriptor is closed at once because each pass reopens the
  // file by path.
  close(mkstemp(name));
  const CXTString<wchar_t> path(name);
  for (auto _ : state) {
    HANDLE h = xOpenFile(path, 0x1000 | 0x1);
    FILE* f = xOpenStream(h, 0x1000 | 0x1);
    for (int i = 0; i < 10000; ++i) fputs("v 0.125 1.5 -2.25\n", f);
    // Closing flushes what is still buffered, so it has to stay inside the timed loop.
    fclose(f);
  }
  unlink(name);
}

}  // namespace

BENCHMARK(BM_ReadTextLinesThroughTheStream)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadTextLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadBinaryLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadWideTextLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteTextLines)->Unit(benchmark::kMillisecond);
