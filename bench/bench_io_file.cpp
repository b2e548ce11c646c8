// IoFile: a 100 MB file read whole into memory and then value by value, and
// read from disk in the same pieces; preference record files of 1000 records
// saved into and loaded from.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "qorltools/files/io_file.h"
#include "qorltools/files/prefs_file.h"

namespace {

using String = CXTString<wchar_t>;

// An unset or empty TMPDIR falls back to /tmp. The process id keeps simultaneous runs apart: tag
// "large" in process 4242 gives /tmp/bench_io_large_4242. Within one process the result is
// repeatable, which the exit handlers rely on to find their files again.
std::string TempPath(const char* tag) {
  const char* tmp = getenv("TMPDIR");
  return std::string(tmp != nullptr && tmp[0] != 0 ? tmp : "/tmp") + "/bench_io_" + tag + "_" +
         std::to_string(getpid());
}

String Wide(const std::string& path) {
  const XCA2W wide(path.c_str(), xEncodingUtf8);
  return String(static_cast<const wchar_t*>(wide));
}

// A file of 100,000,000 patterned bytes, written once per process.
const std::string& LargeFile() {
  // The benchmark library may call a benchmark function several times while it settles the
  // iteration count. The static initializer runs once, so the file is not rewritten each time.
  static const std::string path = [] {
    const std::string name = TempPath("large") + ".bin";
    FILE* out = std::fopen(name.c_str(), "wb");
    std::vector<unsigned char> block(1 << 20);
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<unsigned char>(i * 31);
    // Writes 95 full blocks of 1,048,576 bytes, then a last one cut to the remaining 385,280,
    // which makes exactly 100,000,000 bytes.
    for (unsigned long long written = 0; written < 100000000ull; written += block.size())
      std::fwrite(block.data(), 1, std::min<unsigned long long>(block.size(), 100000000ull - written), out);
    std::fclose(out);
    // std::atexit takes a plain function pointer, so the lambda cannot capture `name` and builds
    // the path again. Change the tag or extension in both places together.
    std::atexit([] { std::remove((TempPath("large") + ".bin").c_str()); });
    return name;
  }();
  return path;
}

// Opens the large file and reads it in pieces of the given size.
void ReadLarge(benchmark::State& state, unsigned int flags) {
  // Creates the file on first use, ahead of the timed loop.
  const String path = Wide(LargeFile());
  const unsigned int piece = static_cast<unsigned int>(state.range(0));
  std::vector<unsigned char> buffer(piece);
  for (auto _ : state) {
    // Construction, opening and closing are timed along with the reads, so the cost of filling a
    // memory buffer counts against the buffered variant. With pieces of 4 bytes the loop makes
    // 25,000,000 reads, which shows the cost per call; pieces of 65,536 bytes show the bulk rate.
    IoFile file(flags);
    if (!file.OpenFile(path, true)) {
      state.SkipWithError("cannot open the file");
      return;
    }
    unsigned long long total = 0;
    while (file.FileRead(buffer.data(), piece)) total += piece;
    benchmark::DoNotOptimize(total);
    file.CloseFile(true);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * 100000000ll);
}

void BM_IoFileReadBuffered(benchmark::State& state) { ReadLarge(state, IoFile::kSilent | IoFile::kMemoryBuffer); }
BENCHMARK(BM_IoFileReadBuffered)->Arg(4)->Arg(65536)->Unit(benchmark::kMillisecond);

void BM_IoFileReadFromDisk(benchmark::State& state) { ReadLarge(state, IoFile::kSilent); }
BENCHMARK(BM_IoFileReadFromDisk)->Arg(4)->Arg(65536)->Unit(benchmark::kMillisecond);

// A record file holding 1000 records of a few values each.
String RecordFile() {
  // Built once per process by 1000 separate saves, all under the id BNCH with keys 0 to 999.
  // Record 500, for example, holds INDX 500 and SCAL 250.0. Both preference benchmarks share this
  // file.
  static const String path = [] {
    const String name = Wide(TempPath("records") + ".prefs");
    for (unsigned int i = 0; i < 1000; ++i) {
      CCustomData bag;
      bag.SetInt(FCC("INDX"), int(i));
      bag.SetDouble(FCC("SCAL"), i * 0.5);
      bag.SetString(FCC("NAME"), String(L"record name"));
      SaveCustomDataToPrefs(bag, name, FCC("BNCH"), i);
    }
    std::atexit([] { std::remove((TempPath("records") + ".prefs").c_str()); });
    return name;
  }();
  return path;
}

void BM_PrefsSaveInto1000Records(benchmark::State& state) {
  // Fetched before the loop so that building the file is not timed. Key 500 is among those already
  // written, and it is not one of the keys the load benchmark reads.
  const String file = RecordFile();
  CCustomData bag;
  bag.SetInt(FCC("INDX"), 500);
  for (auto _ : state) benchmark::DoNotOptimize(SaveCustomDataToPrefs(bag, file, FCC("BNCH"), 500));
}
BENCHMARK(BM_PrefsSaveInto1000Records)->Unit(benchmark::kMicrosecond);

void BM_PrefsLoadFrom1000Records(benchmark::State& state) {
  // Keys 0 and 998 are the first and the next to last saved, so the two runs show whether a
  // record's position affects loading time.
  const String file = RecordFile();
  const unsigned int key = static_cast<unsigned int>(state.range(0));
  for (auto _ : state) {
    // A new bag per iteration keeps values from an earlier load out of the next one.
    CCustomData bag;
    benchmark::DoNotOptimize(LoadCustomDataFromPrefs(bag, file, FCC("BNCH"), key));
  }
}
BENCHMARK(BM_PrefsLoadFrom1000Records)->Arg(0)->Arg(998)->Unit(benchmark::kMicrosecond);

}  // namespace
