// Text files: line reading through the text stream in each encoding, and
// the named Unicode conversions.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "qorltools/files/stdio_file_ex.h"
#include "qorltools/runtime/unicode_convert.h"

namespace {

// A file of OBJ-like lines, written once per process.
std::string SampleFile(const char* tag, const std::string& mark, bool utf16) {
  // An unset or empty TMPDIR falls back to /tmp. The tag and the process id keep the files of
  // different benchmarks and of parallel runs apart.
  const char* tmp = getenv("TMPDIR");
  const std::string path = std::string(tmp != nullptr && tmp[0] != 0 ? tmp : "/tmp") + "/bench_text_" + tag + "_" +
                           std::to_string(getpid()) + ".txt";
  std::string text;
  // For i = 7 the line is "v 7.5 -1.25 3.0625", ended by CR LF.
  for (int i = 0; i < 20000; ++i) text += "v " + std::to_string(i) + ".5 -1.25 3.0625\r\n";
  // The mark goes in byte for byte and is not widened below, so the caller must pass it already
  // encoded.
  std::string bytes = mark;
  if (utf16) {
    // Low byte first, then a zero: 'v' becomes 76 00. This is valid UTF-16 only because the text
    // is pure ASCII.
    for (char c : text) {
      bytes += c;
      bytes += '\0';
    }
  } else {
    bytes += text;
  }
  // Binary mode keeps the CR LF pairs and the zero bytes exactly as built.
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  return path;
}

void ReadAllLines(benchmark::State& state, const std::string& path) {
  const CXTString<wchar_t> name(path.c_str());
  int64_t lines = 0;
  for (auto _ : state) {
    // The file is opened anew in each pass, so every pass reads from the start and the opening is
    // timed too.
    CStdioFileEx file(name, CXFile::modeRead | CXFile::typeText);
    CXTString<wchar_t> line;
    while (file.ReadString(line)) ++lines;
    benchmark::DoNotOptimize(line);
  }
  // The count already runs over all passes, so it is not multiplied by the iterations.
  state.SetItemsProcessed(lines);
  unlink(path.c_str());
}

void BM_ReadLinesAnsi(benchmark::State& state) { ReadAllLines(state, SampleFile("ansi", "", false)); }
void BM_ReadLinesUtf8(benchmark::State& state) { ReadAllLines(state, SampleFile("utf8", "\xEF\xBB\xBF", false)); }
// FF FE is the little-endian mark, matching the byte order SampleFile writes.
void BM_ReadLinesUtf16(benchmark::State& state) { ReadAllLines(state, SampleFile("utf16", "\xFF\xFE", true)); }
// The plain reference: the same lines through the C library's getline.
void BM_ReferenceGetline(benchmark::State& state) {
  const std::string path = SampleFile("plain", "", false);
  int64_t lines = 0;
  for (auto _ : state) {
    FILE* f = std::fopen(path.c_str(), "rb");
    char* line = nullptr;
    size_t capacity = 0;
    while (getline(&line, &capacity, f) >= 0) ++lines;
    // getline allocates and grows this buffer itself, so it is freed once a pass, after the last
    // line.
    std::free(line);
    std::fclose(f);
  }
  state.SetItemsProcessed(lines);
  unlink(path.c_str());
}
BENCHMARK(BM_ReferenceGetline);
BENCHMARK(BM_ReadLinesAnsi);
BENCHMARK(BM_ReadLinesUtf8);
BENCHMARK(BM_ReadLinesUtf16);

void BM_Utf8ToUtf16(benchmark::State& state) {
  std::string text;
  while (text.size() < 1 << 20) text += "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 plain ascii text ";
  // No UTF-8 sequence yields more UTF-16 units than it has bytes (four bytes give two units), so
  // the byte count is enough; the extra one leaves room for a closing zero.
  std::vector<unsigned short> out(text.size() + 1);
  const auto* in = reinterpret_cast<const unsigned char*>(text.c_str());
  for (auto _ : state) benchmark::DoNotOptimize(xUTF8ToUTF16(in, out.data()));
  state.SetBytesProcessed(state.iterations() * int64_t(text.size()));
}
BENCHMARK(BM_Utf8ToUtf16);

void BM_Utf16ToUtf32(benchmark::State& state) {
  std::vector<unsigned short> units;
  // Whole groups of a letter and a surrogate pair (U+1F600) are added, so no pair is cut: the loop
  // ends at 1,048,578 units, which stand for 699,052 code points.
  while (units.size() < 1 << 20) {
    units.push_back(0x41);
    units.push_back(0xD83D);
    units.push_back(0xDE00);
  }
  std::vector<unsigned int> out(units.size());
  for (auto _ : state) benchmark::DoNotOptimize(xUTF16ToUTF32(units.data(), units.size(), out.data()));
  state.SetItemsProcessed(state.iterations() * int64_t(units.size()));
}
BENCHMARK(BM_Utf16ToUtf32);

}  // namespace
