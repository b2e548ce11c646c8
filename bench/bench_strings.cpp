// String layer: growth by one-character appends, formatting, and the width
// and UTF-16 conversions that every stored text goes through.
#include <benchmark/benchmark.h>

#include <string>

#include "qorltools/runtime/xstring.h"

namespace {

// One loop serves both character widths, so the wide and narrow results differ only by the string
// type.
template <class T>
void AppendChars(benchmark::State& state) {
  const int n = int(state.range(0));
  for (auto _ : state) {
    // The string starts empty in every pass, so all of its growth to n characters is timed, as is
    // its destruction.
    CXTString<T> s;
    for (int i = 0; i < n; ++i) s += T('a' + i % 26);
    benchmark::DoNotOptimize(static_cast<const T*>(s));
  }
  state.SetItemsProcessed(state.iterations() * n);
}

void BM_AppendCharWide(benchmark::State& state) { AppendChars<wchar_t>(state); }
void BM_AppendCharNarrow(benchmark::State& state) { AppendChars<char>(state); }
BENCHMARK(BM_AppendCharWide)->Arg(16)->Arg(1000)->Arg(100000);
BENCHMARK(BM_AppendCharNarrow)->Arg(1000);

// A typical message: a name, a count, a ratio and a 64-bit size.
void BM_FormatWide(benchmark::State& state) {
  // The string outlives the passes, so every Format call after the first replaces an earlier text
  // of the same length.
  CXTString<wchar_t> s;
  const CXTString<wchar_t> name(L"Teapot01");
  for (auto _ : state) {
    // The arguments must match the format by type: the name goes in as a plain pointer because a
    // string object cannot be relied on in a variable argument list, and the LL literal supplies
    // the 64 bits that %I64d reads.
    s.Format(L"%s: %d faces (%.2f%%), %I64d bytes", static_cast<const wchar_t*>(name), 12345,
             57.125, 1234567890123LL);
    benchmark::DoNotOptimize(static_cast<const wchar_t*>(s));
  }
}
BENCHMARK(BM_FormatWide);

void BM_FormatNarrowIntegers(benchmark::State& state) {
  CXTString<char> s;
  for (auto _ : state) {
    // 4000000000 does not fit a signed 32-bit int, hence %u; %08X pads 0x1234 to 00001234.
    s.Format("%d,%u,%x,%08X", 123456, 4000000000u, 0xBEEF, 0x1234);
    benchmark::DoNotOptimize(static_cast<const char*>(s));
  }
}
BENCHMARK(BM_FormatNarrowIntegers);

std::string SampleNarrow(int n, bool accents) {
  std::string t;
  // With accents, every fifth character from index 0 is the byte 0xE9, which is 7 of 32 or 820 of
  // 4096; the others run through a to z by index. Without accents the text is pure ASCII.
  for (int i = 0; i < n; ++i) t += accents && i % 5 == 0 ? '\xE9' : char('a' + i % 26);
  return t;
}

void BM_NarrowToWideAnsiAscii(benchmark::State& state) {
  const std::string t = SampleNarrow(int(state.range(0)), false);
  for (auto _ : state) {
    XCA2W w(t.c_str(), xEncodingAnsi);
    benchmark::DoNotOptimize(static_cast<const wchar_t*>(w));
  }
  state.SetBytesProcessed(state.iterations() * int64_t(t.size()));
}
BENCHMARK(BM_NarrowToWideAnsiAscii)->Arg(32)->Arg(4096);

void BM_NarrowToWideAnsiAccents(benchmark::State& state) {
  const std::string t = SampleNarrow(int(state.range(0)), true);
  for (auto _ : state) {
    XCA2W w(t.c_str(), xEncodingAnsi);
    benchmark::DoNotOptimize(static_cast<const wchar_t*>(w));
  }
  state.SetBytesProcessed(state.iterations() * int64_t(t.size()));
}
BENCHMARK(BM_NarrowToWideAnsiAccents)->Arg(32)->Arg(4096);

void BM_WideToUtf8(benchmark::State& state) {
  // The wide text is made once, outside the timing, so only the conversion back to narrow is
  // measured.
  const CXTString<wchar_t> w(SampleNarrow(int(state.range(0)), true).c_str());
  for (auto _ : state) {
    XCW2A a(w, xEncodingUtf8);
    benchmark::DoNotOptimize(static_cast<const char*>(a));
  }
  // The rate counts wide characters, since the number of UTF-8 bytes differs from it once accents
  // occur.
  state.SetItemsProcessed(state.iterations() * w.GetLength());
}
BENCHMARK(BM_WideToUtf8)->Arg(32)->Arg(4096);

// Takes the same accented input as BM_WideToUtf8, so the two target encodings can be compared.
void BM_WideToAnsiAccents(benchmark::State& state) {
  const CXTString<wchar_t> w(SampleNarrow(int(state.range(0)), true).c_str());
  for (auto _ : state) {
    XCW2A a(w, xEncodingAnsi);
    benchmark::DoNotOptimize(static_cast<const char*>(a));
  }
  state.SetItemsProcessed(state.iterations() * w.GetLength());
}
BENCHMARK(BM_WideToAnsiAccents)->Arg(32)->Arg(4096);

void BM_WideToUtf16RoundTrip(benchmark::State& state) {
  const CXTString<wchar_t> w(SampleNarrow(int(state.range(0)), true).c_str());
  for (auto _ : state) {
    // Both directions are timed together, yet each character counts as one item.
    const std::u16string u = xToUtf16(w);
    const CXTString<wchar_t> back = xFromUtf16(u);
    benchmark::DoNotOptimize(static_cast<const wchar_t*>(back));
  }
  state.SetItemsProcessed(state.iterations() * w.GetLength());
}
BENCHMARK(BM_WideToUtf16RoundTrip)->Arg(32)->Arg(4096);

}  // namespace
