// Name filters: one prepared word expression matched against many node
// names, and the per-character diacritics look-up that search texts pass
// through.
#include <benchmark/benchmark.h>

#include <cwctype>
#include <string>
#include <vector>

#include "qorltools/runtime/string_match.h"
#include "qorltools/runtime/string_utils.h"

namespace {

using String = CXTString<wchar_t>;

// The index picks the part and is also appended, so all names differ: i = 8 takes part 8 % 6 = 2
// and gives "wheel_front-left8".
CXStringMatch::StringArray NodeNames(int n) {
  static const wchar_t* kParts[] = {L"Box", L"Sphere", L"wheel_front-left", L"Teapot", L"car body", L"red_light"};
  CXStringMatch::StringArray names;
  for (int i = 0; i < n; ++i) names.Add(FormatString(L"%s%d", kParts[i % 6], i));
  return names;
}

void MatchNames(benchmark::State& state, const wchar_t* expression, CXStringMatch::Mode mode) {
  const CXStringMatch::StringArray names = NodeNames(1000);
  CXStringMatch m;
  // Prepared once ahead of the loop, so the passes time Match alone; BM_PrepareMatch times the
  // preparation.
  m.PrepareMatch(expression, mode, false);
  for (auto _ : state) {
    int hits = 0;
    for (int i = 0; i < names.GetSize(); ++i) hits += m.Match(names[i]) ? 1 : 0;
    benchmark::DoNotOptimize(hits);
  }
  // The rate is per name, not per pass over the 1,000 names.
  state.SetItemsProcessed(state.iterations() * names.GetSize());
}

void BM_MatchPlainWord(benchmark::State& state) { MatchNames(state, L"wheel", CXStringMatch::kExpression); }
void BM_MatchOperators(benchmark::State& state) {
  MatchNames(state, L"red ^ car !light", CXStringMatch::kExpression);
}
// A group is parsed again for every match.
void BM_MatchGroup(benchmark::State& state) {
  MatchNames(state, L"(box ^ sphere) & 1*", CXStringMatch::kExpression);
}
void BM_MatchAnyWord(benchmark::State& state) { MatchNames(state, L"box teapot wheel", CXStringMatch::kAnyWord); }
// The plain reference of the plain word: a case-blind search for it in each
// name, on lower-cased copies made once.
void BM_ReferenceFindWord(benchmark::State& state) {
  const CXStringMatch::StringArray names = NodeNames(1000);
  std::vector<std::wstring> lower;
  for (int i = 0; i < names.GetSize(); ++i) {
    std::wstring s(static_cast<const wchar_t*>(names[i]));
    // The search below compares exactly, so the names must be lower-cased to match the lower-case
    // word; doing it here keeps that cost out of the timing.
    for (wchar_t& c : s) c = wchar_t(std::towlower(wint_t(c)));
    lower.push_back(s);
  }
  for (auto _ : state) {
    int hits = 0;
    // A name counts once at most. The word stands only in part 2, so indexes 2, 8, ... 998 hit:
    // 167 a pass.
    for (const std::wstring& s : lower) hits += s.find(L"wheel") != std::wstring::npos ? 1 : 0;
    benchmark::DoNotOptimize(hits);
  }
  state.SetItemsProcessed(state.iterations() * names.GetSize());
}
BENCHMARK(BM_ReferenceFindWord);
BENCHMARK(BM_MatchPlainWord);
BENCHMARK(BM_MatchOperators);
BENCHMARK(BM_MatchGroup);
BENCHMARK(BM_MatchAnyWord);

void BM_PrepareMatch(benchmark::State& state) {
  CXStringMatch m;
  const String expression(L"(red ^ blue) & \"big car\" !dark");
  // The same matcher is prepared again in every pass and nothing is matched, so this is the cost
  // of the preparation alone.
  for (auto _ : state) benchmark::DoNotOptimize(m.PrepareMatch(expression, CXStringMatch::kExpression, false));
}
BENCHMARK(BM_PrepareMatch);

void BM_RemoveDiacritics(benchmark::State& state) {
  String source;
  // Every third character is accented, starting at index 0: 334 accented and 666 plain ones.
  for (int i = 0; i < 1000; ++i) source += (i % 3 == 0) ? L'é' : L'x';
  for (auto _ : state) {
    // RemoveDiacritics works on the string it is given, so each pass needs a fresh copy; without
    // it, later passes would find no accents left. The copy is part of the time.
    String s(source);
    RemoveDiacritics(s);
    benchmark::DoNotOptimize(static_cast<const wchar_t*>(s));
  }
  state.SetItemsProcessed(state.iterations() * source.GetLength());
}
BENCHMARK(BM_RemoveDiacritics);

}  // namespace
