// File names as folder listings meet them: the registered type of each
// name, the parse of each name, and wildcard filters over the names.
#include <benchmark/benchmark.h>
#include <fnmatch.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

#include "qorltools/files/file_info.h"
#include "qorltools/files/file_name_spec.h"
#include "qorltools/files/file_registry.h"
#include "qorltools/runtime/xarray.h"
#include "qorltools/runtime/xplatform.h"

namespace {

using String = CXTString<wchar_t>;

// Builds n paths whose folder cycles through seven values and whose extension cycles through six.
// For i = 8 the result is /data/scenes/set1/shot0008.obj, from 8 % 7 = 1 and 8 % 6 = 2.
CXArray<String> Names(int n) {
  static const wchar_t* kExtensions[] = {L".bmp", L".JPG", L".obj", L".wmv", L".txt", L".3dif"};
  CXArray<String> names;
  for (int i = 0; i < n; ++i) {
    String name;
    name.Format(L"/data/scenes/set%d/shot%04d%s", i % 7, i, kExtensions[i % 6]);
    names.Add(name);
  }
  return names;
}

void BM_FileGetClass(benchmark::State& state) {
  const CXArray<String> names = Names(1000);
  // Called ahead of the timed loop, so its cost stays out of the per-name rate.
  fileInitRegisteredFiles();
  for (auto _ : state) {
    unsigned int sum = 0;
    for (int i = 0; i < names.GetSize(); ++i) sum += fileGetClass(names[i]);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * names.GetSize());
}

void BM_FileInfoInit(benchmark::State& state) {
  const CXArray<String> names = Names(1000);
  // One object is reused for every name, so its construction is not timed, while the temporary
  // CFileNameSpec built for each name is.
  CFileInfo info;
  for (auto _ : state) {
    for (int i = 0; i < names.GetSize(); ++i) {
      info.Init(CFileNameSpec(names[i], 0), FILENAME_FILE);
      benchmark::DoNotOptimize(info.GetClass());
    }
  }
  state.SetItemsProcessed(state.iterations() * names.GetSize());
}

void BM_FileMatchWildcards(benchmark::State& state) {
  const CXArray<String> names = Names(1000);
  CHashTable<String, CHashMethods<String>> patterns;
  patterns.Insert(L"*.bmp");
  patterns.Insert(L"*.jpg");
  patterns.Insert(L"shot00?1*");
  for (auto _ : state) {
    int hits = 0;
    for (int i = 0; i < names.GetSize(); ++i) hits += fileMatchWilcards(names[i], patterns) ? 1 : 0;
    benchmark::DoNotOptimize(hits);
  }
  state.SetItemsProcessed(state.iterations() * names.GetSize());
}

// The plain references: the extension by std::filesystem, looked up without
// case in a standard map, and POSIX fnmatch over the same names and patterns.
std::vector<std::string> NarrowNames(const CXArray<String>& names) {
  std::vector<std::string> out;
  for (int i = 0; i < names.GetSize(); ++i) out.push_back(xHostPath(names[i]));
  return out;
}

void BM_ReferenceExtensionLookup(benchmark::State& state) {
  const std::vector<std::string> names = NarrowNames(Names(1000));
  // The values only have to be nonzero, to differ from a miss. With 167 names for each of the
  // first four extensions and 166 for the last two, a pass sums to 167 * 10 + 166 * 11 = 3496.
  const std::unordered_map<std::string, unsigned int> classes = {
      {".bmp", 1}, {".jpg", 2}, {".obj", 3}, {".wmv", 4}, {".txt", 5}, {".3dif", 6}};
  for (auto _ : state) {
    unsigned int sum = 0;
    for (const std::string& name : names) {
      std::string extension = std::filesystem::path(name).extension().string();
      // The keys are lower case, so .JPG must be folded to be found. The cast matters because
      // std::tolower is undefined for negative values other than EOF.
      for (char& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
      const auto it = classes.find(extension);
      sum += it != classes.end() ? it->second : 0;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * int64_t(names.size()));
}

void BM_ReferenceFnmatch(benchmark::State& state) {
  const std::vector<std::string> names = NarrowNames(Names(1000));
  const char* patterns[] = {"*.bmp", "*.jpg", "shot00?1*"};
  for (auto _ : state) {
    int hits = 0;
    for (const std::string& name : names) {
      // The pattern shot00?1* is anchored at the start of the string, so it could not match with
      // the folder still in front.
      const char* base = std::strrchr(name.c_str(), '/');
      base = base != nullptr ? base + 1 : name.c_str();
      for (const char* pattern : patterns)
        if (fnmatch(pattern, base, FNM_CASEFOLD) == 0) {
          ++hits;
          // Counts a name once however many patterns fit: shot0001.JPG fits both the second and
          // third. A pass gives 167 + 167 + 6 = 340 hits, since four of the ten shot00?1 names are
          // already counted as .jpg.
          break;
        }
    }
    benchmark::DoNotOptimize(hits);
  }
  state.SetItemsProcessed(state.iterations() * int64_t(names.size()));
}

}  // namespace

BENCHMARK(BM_ReferenceExtensionLookup);
BENCHMARK(BM_ReferenceFnmatch);
BENCHMARK(BM_FileGetClass);
BENCHMARK(BM_FileInfoInit);
BENCHMARK(BM_FileMatchWildcards);
