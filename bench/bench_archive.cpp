// The binary archive over a memory file: a million mixed primitive values,
// and a few thousand small objects that share references, written and read
// back.
#include <benchmark/benchmark.h>

#include <vector>

#include "qorltools/runtime/xarchive.h"
#include "qorltools/runtime/xfile.h"
#include "qorltools/runtime/xobject.h"

namespace {

// Measures CXArchive in both directions over a CXMemFile. The write benchmarks create a new file
// and a storing archive in every iteration, while the read benchmarks fill one file up front, then
// rewind it and open a loading archive each time. The extraction order in the read loops must
// mirror the insertion order in the write helpers, so a change to one side needs the same change
// on the other.
constexpr int kPrimitiveRounds = 1000000 / 8;  // eight values per round
constexpr int kObjects = 4000;

void WritePrimitives(CXArchive& ar) {
  for (int i = 0; i < kPrimitiveRounds; ++i) {
    // The narrowing casts wrap for larger i, so the short and char fields take negative values
    // too: i = 40000 is stored as the short -25536.
    ar << i << static_cast<double>(i) * 0.5 << static_cast<short>(i) << static_cast<char>(i)
       << static_cast<long long>(i) * 3 << static_cast<float>(i) << ((i & 1) != 0);
    ar << static_cast<unsigned int>(i);
  }
}

}  // namespace

class CBenchArchiveItem : public CXObject {
  XDECLARE_CREATABLE_CLASS(CBenchArchiveItem)
 public:
  int m_id = 0;
  double m_weight = 0;
  CXTString<wchar_t> m_name;
  CXObject* m_previous = nullptr;  // not owned

  void Serialize(CXArchive& ar) override {
    if (ar.IsStoring()) {
      ar << m_id << m_weight << m_name << static_cast<const CXObject*>(m_previous);
    } else {
      ar >> m_id >> m_weight >> m_name >> m_previous;
    }
  }
};
XIMPLEMENT_CREATABLE_CLASS(CBenchArchiveItem, CXObject, 1)

namespace {

void WriteObjects(CXArchive& ar, const std::vector<CBenchArchiveItem>& items) {
  ar.WriteCount(items.size());
  for (const CBenchArchiveItem& item : items) ar << &item;
}

std::vector<CBenchArchiveItem> MakeItems() {
  // Sized in full before any address is taken: growing the vector later would move the items and
  // leave m_previous dangling.
  std::vector<CBenchArchiveItem> items(kObjects);
  for (int i = 0; i < kObjects; ++i) {
    items[i].m_id = i;
    items[i].m_weight = i * 0.25;
    items[i].m_name.Format(L"item %d", i);
    // Each item refers to the one before it, which WriteObjects has already inserted by then; the
    // first item covers the null reference.
    items[i].m_previous = i > 0 ? &items[i - 1] : nullptr;
  }
  // Returning the local vector elides or moves it, and either way the elements stay where they
  // are, so the m_previous links remain valid. A copy would still point into the source.
  return items;
}

void BM_ArchiveWritePrimitives(benchmark::State& state) {
  for (auto _ : state) {
    CXMemFile file;
    CXArchive ar(&file, CXArchive::store);
    WritePrimitives(ar);
    ar.Close();
    benchmark::DoNotOptimize(file.GetBuffer());
  }
  state.SetItemsProcessed(state.iterations() * kPrimitiveRounds * 8);
}
BENCHMARK(BM_ArchiveWritePrimitives)->Unit(benchmark::kMillisecond);

void BM_ArchiveReadPrimitives(benchmark::State& state) {
  CXMemFile file;
  {
    // The inner scope ends the storing archive before the file is rewound and read.
    CXArchive ar(&file, CXArchive::store);
    WritePrimitives(ar);
  }
  for (auto _ : state) {
    file.SeekToBegin();
    CXArchive ar(&file, CXArchive::load);
    long long sum = 0;
    int i;
    double d;
    short s;
    char c;
    long long ll;
    float f;
    bool b;
    unsigned int u;
    for (int n = 0; n < kPrimitiveRounds; ++n) {
      ar >> i >> d >> s >> c >> ll >> f >> b >> u;
      sum += i + s + c + ll + b + u;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kPrimitiveRounds * 8);
}
BENCHMARK(BM_ArchiveReadPrimitives)->Unit(benchmark::kMillisecond);

void BM_ArchiveWriteObjects(benchmark::State& state) {
  const std::vector<CBenchArchiveItem> items = MakeItems();
  for (auto _ : state) {
    CXMemFile file;
    CXArchive ar(&file, CXArchive::store);
    WriteObjects(ar, items);
    ar.Close();
    benchmark::DoNotOptimize(file.GetBuffer());
  }
  state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_ArchiveWriteObjects)->Unit(benchmark::kMicrosecond);

void BM_ArchiveReadObjects(benchmark::State& state) {
  const std::vector<CBenchArchiveItem> items = MakeItems();
  CXMemFile file;
  {
    CXArchive ar(&file, CXArchive::store);
    WriteObjects(ar, items);
  }
  std::vector<CXObject*> read;
  for (auto _ : state) {
    file.SeekToBegin();
    CXArchive ar(&file, CXArchive::load);
    // After the first iteration the slots still hold pointers to deleted objects, so nothing may
    // read them before the extraction overwrites them.
    read.resize(ar.ReadCount());
    for (CXObject*& o : read) ar >> o;
    state.PauseTiming();
    // Deletes each object once, outside the timed part; m_previous does not own its target, so the
    // chain causes no second delete.
    for (CXObject* o : read) delete o;
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_ArchiveReadObjects)->Unit(benchmark::kMicrosecond);

}  // namespace
