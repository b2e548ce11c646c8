// Multiresolution files: writing a family of three objects (two hundred
// thousand atoms in all) interleaved into one file, reading it back inside
// BuildEnd, and reading it through a download thread in 64 KiB packets;
// against the plain reference of handing each object its whole data block.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "tessarincore/multiresolution/mr_contractions_creator.h"
#include "tessarincore/multiresolution/mr_downloader.h"
#include "tessarincore/multiresolution/mr_object.h"
#include "tessarincore/multiresolution/mr_reader.h"
#include "tessarincore/multiresolution/mr_writer.h"
#include "tests/tessarincore/multiresolution/mr_test_support.h"

namespace {

namespace fs = std::filesystem;

const std::vector<mrtest::SplitStream>& Streams() {
  static const std::vector<mrtest::SplitStream> s = {mrtest::MakeSplits(150000, 64), mrtest::MakeSplits(40000, 64),
                                                     mrtest::MakeSplits(10000, 64)};
  return s;
}

const fs::path& Folder() {
  static const fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / ("bench_mr_io_" + std::to_string(::getpid()));
    fs::create_directories(d / "out");
    return d;
  }();
  return dir;
}

CMRContractionsCreator* Creator(const mrtest::SplitStream& s) {
  auto* c = new CMRContractionsCreator;
  const mrtest::Bytes hb = s.header.Build();
  c->ReadHeader(hb.data(), hb.size());
  c->AddData(s.data.data(), s.data.size());
  return c;
}

bool Write(const fs::path& path) {
  CMRWriter* w = new CMRWriter;
  w->SetFlags(MRMGR_NO_SHELL_DATA | MRMGR_SINGLE_FILE, true);
  for (const auto& s : Streams()) w->SetMRData(Creator(s), 16384);
  const bool ok = w->CollectEnd() && w->SaveMR(path.wstring().c_str());
  DeleteMe(w);
  return ok;
}

int64_t Bytes() {
  int64_t n = 0;
  for (const auto& s : Streams()) n += int64_t(s.data.size());
  return n;
}

void BM_WriteSingleFile(benchmark::State& state) {
  const fs::path p = Folder() / "w.mr";
  for (auto _ : state) {
    if (!Write(p)) state.SkipWithError("write failed");
  }
  state.SetBytesProcessed(state.iterations() * Bytes());
}
BENCHMARK(BM_WriteSingleFile)->Unit(benchmark::kMillisecond);

void Read(benchmark::State& state, unsigned int flags) {
  const fs::path p = Folder() / "r.mr";
  if (!fs::exists(p) && !Write(p)) state.SkipWithError("write failed");
  const std::wstring out = (Folder() / "out").wstring() + L"/";
  for (auto _ : state) {
    CMRReader* r = new CMRReader;
    std::vector<CMRObject> objects(Streams().size());
    bool ok = r->LoadMR(p.wstring().c_str(), nullptr, out.c_str());
    r->SetFlags(flags, true);
    ok = ok && r->BuildBegin();
    for (unsigned int i = 0; ok && i < objects.size(); ++i) ok = r->BuildAddObject(i + 1, &objects[i]);
    ok = ok && r->BuildEnd(0);
    while (ok && flags && r->GetDownloadResult(MRFILE_DATA) == MRDOWNLOAD_MORE)
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    if (!ok) state.SkipWithError("read failed");
    objects.clear();
    DeleteMe(r);
  }
  state.SetBytesProcessed(state.iterations() * Bytes());
}

void BM_ReadInsideBuildEnd(benchmark::State& state) { Read(state, 0); }
BENCHMARK(BM_ReadInsideBuildEnd)->Unit(benchmark::kMillisecond);

void BM_ReadThroughDownloadThread(benchmark::State& state) { Read(state, MRMGR_THREADED_READ); }
BENCHMARK(BM_ReadThroughDownloadThread)->Unit(benchmark::kMillisecond);

// The reference: each object gets its header and its whole block at once.
void BM_PlainBlocks(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<CMRObject> objects(Streams().size());
    for (size_t i = 0; i < objects.size(); ++i) {
      const mrtest::Bytes hb = Streams()[i].header.Build();
      objects[i].SetMRHeader(hb.data(), hb.size());
      objects[i].AddMRData(Streams()[i].data.data(), Streams()[i].data.size());
    }
  }
  state.SetBytesProcessed(state.iterations() * Bytes());
}
BENCHMARK(BM_PlainBlocks)->Unit(benchmark::kMillisecond);

// The scratch folder goes when the program ends.
struct Cleanup {
  Cleanup() { Folder(); }  // made first, so it is still there at the end
  ~Cleanup() { fs::remove_all(Folder()); }
} cleanup;

}  // namespace
