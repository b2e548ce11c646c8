// Test support for reading and writing file families: a scratch folder, a
// writer fed with split streams, readers with objects attached, and waiting
// for the download threads.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "mr_test_support.h"
#include "tessarincore/multiresolution/mr_contractions_creator.h"
#include "tessarincore/multiresolution/mr_downloader.h"
#include "tessarincore/multiresolution/mr_reader.h"
#include "tessarincore/multiresolution/mr_writer.h"

namespace mrtest {

namespace fs = std::filesystem;

// A wide string that also passes where the library takes its own strings.
struct WStr : std::wstring {
  WStr(std::wstring s) : std::wstring(std::move(s)) {}
  operator CXTString<wchar_t>() const { return CXTString<wchar_t>(c_str()); }
};

inline WStr W(const fs::path& p) { return p.wstring(); }

// A folder of its own for each test, removed afterwards.
struct Scratch {
  fs::path dir;
  explicit Scratch(const char* name) {
    dir = fs::temp_directory_path() / (std::string("mrfam_") + name + "_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "out");
    fs::create_directories(dir / "x");
  }
  ~Scratch() { fs::remove_all(dir); }
  WStr Path(const char* name) const { return W(dir / name); }
  WStr Out() const { return W(dir / "out") + L"/"; }
  std::vector<std::string> Files(const char* sub = "") const {
    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(dir / sub))
      if (e.is_regular_file()) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

inline void WriteBytes(const fs::path& p, const Bytes& b) {
  std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}
inline Bytes ReadBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// A creator holding a stream's header and data, as a writer takes it.
inline CMRContractionsCreator* Creator(const SplitStream& s) {
  auto* c = new CMRContractionsCreator;
  const Bytes hb = s.header.Build();
  EXPECT_TRUE(c->ReadHeader(hb.data(), hb.size()));
  if (!s.data.empty()) {
    EXPECT_TRUE(c->AddData(s.data.data(), s.data.size()));
  }
  return c;
}

// The streams every round trip uses: small, large, and one with a single
// atom, so that slices of different sizes interleave.
inline const std::vector<SplitStream>& Streams() {
  static const std::vector<SplitStream> s = {MakeSplits(3000, 100), MakeSplits(200, 20), MakeSplits(0, 1)};
  return s;
}

struct FamilyOptions {
  unsigned int flags = MRMGR_NO_SHELL_DATA;
  unsigned int bucket = 4096;
  unsigned int scatter = 0;  // SCMK and SCBK
  std::vector<std::pair<std::string, Bytes>> bitmaps;
};

// Writes the streams as the family of path; false when the writer fails.
inline bool WriteFamily(const Scratch& scratch, const WStr& path, const FamilyOptions& o) {
  CMRWriter* w = new CMRWriter;
  w->SetFlags(o.flags, true);
  if (o.scatter) {
    w->SetScatteredBucketSize(MRFILE_DATA, o.scatter);
    w->SetScatteredBucketSize(MRFILE_BITMAP, o.scatter);
  }
  for (const SplitStream& s : Streams()) w->SetMRData(Creator(s), o.bucket);
  for (auto& [name, bytes] : o.bitmaps) {
    WriteBytes(scratch.dir / name, bytes);
    EXPECT_TRUE(w->AddBitmapFile(W(scratch.dir / name)));
  }
  const bool ok = w->CollectEnd() && w->SaveMR(path);
  DeleteMe(w);
  return ok;
}

// A reader with one VectorObject per object of its file.
struct ReadSession {
  CMRReader* reader = new CMRReader;
  std::vector<std::unique_ptr<VectorObject>> objects;

  ~ReadSession() {
    objects.clear();
    DeleteMe(reader);
  }
  bool Start(const std::wstring& path, const std::wstring& extract, unsigned int extraFlags = 0) {
    if (!reader->LoadMR(path.c_str(), nullptr, extract.c_str())) return false;
    reader->SetFlags(extraFlags, true);
    if (!reader->BuildBegin()) return false;
    for (unsigned int i = 1; i <= reader->GetMRCount(); ++i) {
      objects.push_back(std::make_unique<VectorObject>());
      if (!reader->BuildAddObject(i, objects.back().get())) return false;
    }
    return reader->BuildEnd(0);
  }
  // Waits until the stream has ended; its result.
  MRDownloadCode Wait(MRFileType type = MRFILE_DATA) const {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    MRDownloadCode code;
    while ((code = reader->GetDownloadResult(type)) == MRDOWNLOAD_MORE && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The thread drops the stream after its last packet.
    while (reader->GetMRFileID(type) && CMRDownloader::GetGlobalMRDownloader()->IsRegistered(reader->GetMRFileID(type)) &&
           std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return code;
  }
};

// Whether each object decodes to the geometry of its stream read directly.
inline void ExpectGeometryOfStreams(ReadSession& s) {
  ASSERT_EQ(s.objects.size(), Streams().size());
  for (size_t i = 0; i < Streams().size(); ++i) {
    VectorObject reference;
    ASSERT_TRUE(reference.Load(Streams()[i].header, Streams()[i].data));
    const int want = reference.SetObjectRatio(1, 0, MRRATIO_RATIO);
    VectorObject& o = *s.objects[i];
    EXPECT_TRUE(o.IsComplete()) << "object " << i;
    EXPECT_EQ(o.SetObjectRatio(1, 0, MRRATIO_RATIO), want) << "object " << i;
    EXPECT_EQ(o.points, reference.points) << "object " << i;
    EXPECT_EQ(o.faces, reference.faces) << "object " << i;
  }
}

}  // namespace mrtest
