// Reads arbitrary bytes as a multiresolution header file through the
// reader: load, the chunk walk with bitmap extraction, objects attached to
// every identifier, the object headers and the data (synchronously, or by
// the download threads when the flags say so, whose data files are then
// missing). A malformed file may be refused, never read out of bounds, never
// write outside the extract folder and never hang.
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "tessarincore/multiresolution/mr_downloader.h"
#include "tessarincore/multiresolution/mr_object.h"
#include "tessarincore/multiresolution/mr_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace fs = std::filesystem;
  const fs::path& dir = fuzz::ProcessFolder("fuzz_mr_reader");
  fs::create_directories(dir / "x");
  const fs::path file = dir / "in.mr";
  if (FILE* f = std::fopen(file.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  CMRReader* reader = new CMRReader;
  std::vector<std::unique_ptr<CMRObject>> objects;
  if (reader->LoadMR(file.wstring().c_str(), nullptr, (dir / "x").wstring().append(L"/").c_str()) &&
      reader->BuildBegin()) {
    for (unsigned int i = 1; i <= reader->GetMRCount() && i <= 64; ++i) {
      objects.push_back(std::make_unique<CMRObject>());
      reader->BuildAddObject(i, objects.back().get());
    }
    reader->BuildEnd(0);
    reader->ExtractShellFile();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (MRFileType t : {MRFILE_DATA, MRFILE_BITMAP})
      while (CMRDownloader::GetGlobalMRDownloader()->IsRegistered(reader->GetMRFileID(t)) &&
             std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    for (auto& o : objects) o->SetObjectRatio(1, 0, MRRATIO_RATIO);
  }
  objects.clear();
  DeleteMe(reader);
  fs::remove_all(dir / "x");
  return 0;
}
