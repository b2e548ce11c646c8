// What the fuzz targets of the stored forms share: reading the input through
// an archive (over a memory file, or over a stream that cannot say how much
// is left) with the scene context record, writing a copy back, and seeds
// written by the project's own writers.
//
// Seeds: run a target with FUZZ_WRITE_SEEDS=<folder> and it writes one file
// per seed into the folder and exits; scripts/fuzz does this before each run
// so that the seeds always follow the writers.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "qorltools/runtime/xarchive.h"
#include "qorltools/runtime/xexception.h"
#include "qorltools/runtime/xfile.h"
#include "tests/qorltools/test_stream_support.h"

namespace fuzz {

using Bytes = std::vector<unsigned char>;

// A folder of this process in the temporary folder, for targets that read
// their input from a file; it goes with what is in it when the process
// ends.
inline const std::filesystem::path& ProcessFolder(const char* name) {
  struct Folder {
    std::filesystem::path path;
    ~Folder() {
      std::error_code ec;
      std::filesystem::remove_all(path, ec);
    }
  };
  static const Folder folder{std::filesystem::temp_directory_path() / (std::string(name) + "_" + std::to_string(::getpid()))};
  return folder.path;
}

// Writes the bytes as the file name in the process folder of target; its
// path.
inline std::filesystem::path WriteInput(const char* target, const char* name, const uint8_t* data, size_t size) {
  const std::filesystem::path& dir = ProcessFolder(target);
  std::filesystem::create_directories(dir);
  const std::filesystem::path file = dir / name;
  if (FILE* f = std::fopen(file.c_str(), "wb")) {
    if (size > 0) std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  return file;
}

// The context record the scene serialisation attaches: its version first,
// then the scene and its bag (none here).
struct SceneContext {
  uint32_t version;
  void* scene = nullptr;
  void* bag = nullptr;
};

// Reads from file through an archive with context attached (none when
// null); false when the system's exception refused the bytes.
inline bool ReadFrom(CXFile& file, const SceneContext* context, const std::function<void(CXArchive&)>& block) {
  bool ok = false;
  try {
    CXArchive ar(&file, CXArchive::load);
    ar.SetData(const_cast<SceneContext*>(context));
    try {
      block(ar);
      ok = true;
    } catch (CXException*) {
      ar.Abort();
    }
  } catch (CXException*) {
  }
  XDeleteThreadException();
  return ok;
}

// Reads the bytes through an archive; false when the system's exception
// refused them. unknownLength reads through a stream that answers no length.
inline bool Read(const uint8_t* data, size_t size, bool unknownLength, uint32_t version,
                 const std::function<void(CXArchive&)>& block) {
  CXMemFile memory(data, size, false);
  CUnknownLengthFile stream(Bytes(data, data + size));
  const SceneContext context{version};
  return ReadFrom(unknownLength ? static_cast<CXFile&>(stream) : memory, &context, block);
}

// What block writes through an archive over a memory file, with context
// attached (none when null); the system's exception goes on to the caller.
inline Bytes WriteWith(const SceneContext* context, const std::function<void(CXArchive&)>& block) {
  CXMemFile file;
  {
    CXArchive ar(&file, CXArchive::store);
    ar.SetData(const_cast<SceneContext*>(context));
    block(ar);
    ar.Close();
  }
  const unsigned char* p = file.GetBuffer();
  return p != nullptr ? Bytes(p, p + file.GetLength()) : Bytes();
}

// The same with the context of version; empty when the writer raised the
// system's exception.
inline Bytes Write(uint32_t version, const std::function<void(CXArchive&)>& block) {
  const SceneContext context{version};
  try {
    return WriteWith(&context, block);
  } catch (CXException*) {
    XDeleteThreadException();
    return Bytes();
  }
}

// A seed: the option byte, then what block writes.
inline Bytes Seed(uint8_t options, uint32_t version, const std::function<void(CXArchive&)>& block) {
  Bytes b{options};
  const Bytes stored = Write(version, block);
  b.insert(b.end(), stored.begin(), stored.end());
  return b;
}

// With FUZZ_WRITE_SEEDS set, writes each named seed into that folder and
// ends the program.
inline void WriteSeedsIfAsked(const std::function<std::vector<std::pair<std::string, Bytes>>()>& seeds) {
  const char* folder = std::getenv("FUZZ_WRITE_SEEDS");
  if (folder == nullptr || *folder == 0) return;
  mkdir(folder, 0777);
  int written = 0;
  for (const auto& [name, bytes] : seeds()) {
    const std::string path = std::string(folder) + "/" + name;
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
      if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
      std::fclose(f);
      ++written;
    }
  }
  std::printf("fuzz: %d seeds written to %s\n", written, folder);
  std::exit(0);
}

}  // namespace fuzz
