// Contraction streams: writing a stream record by record through
// CMRContractionsCreator (Begin, appends, Finish), reading it back into
// CMRContractions in 64 KiB pieces as a download delivers them, and Compact
// on an object of a million faces; against plain appends to and copies into
// a std::vector of the same bytes.
#include <benchmark/benchmark.h>

#include <vector>

#include "tessarincore/multiresolution/mr_contractions_creator.h"
#include "tests/tessarincore/multiresolution/mr_test_support.h"

namespace {

// Built on the first call, which each benchmark makes before its timed loop.
const mrtest::SplitStream& Splits() {
  static const mrtest::SplitStream s = mrtest::MakeSplits(1000000, 64);
  return s;
}

// Feeds the ready records one by one through the creator, as an encoder would, and returns a
// finished creator that the caller must release with DeleteMe.
CMRContractionsCreator* Write(const mrtest::SplitStream& s) {
  CMRContractionsCreator* c = new CMRContractionsCreator;
  MRCreationRecord rec;
  rec.fullPoints = s.header.points;
  rec.fullFaces = s.header.faces;
  // The lowest level is a single triangle.
  rec.lowestPoints = 3;
  rec.lowestFaces = 1;
  rec.materialCount = 1;
  MRContractionsCounts* counts = c->Begin(rec);
  // The record sizes come from the creator's own layout, which has to agree with the layout of the
  // source stream; otherwise the walk would lose the record boundaries.
  const MRRecordLayout& l = c->GetLayout();
  const unsigned char* d = s.data.data();
  for (size_t o = 0; o < s.data.size();) {
    const uint32_t size = l.SizeOf(d[o]);
    // AppendRecord hands out room for one record of this type, and the whole record is copied
    // there, its type byte included.
    std::memcpy(c->AppendRecord(MRRecordType(d[o])), d + o, size);
    o += size;
  }
  // The full counts go in after the last record and before Finish, which receives them.
  counts->fullPoints = s.header.points;
  counts->fullFaces = s.header.faces;
  c->Finish(*counts, MRRemapRecord());
  return c;
}

void BM_MRWriteStream(benchmark::State& state) {
  const mrtest::SplitStream& s = Splits();
  for (auto _ : state) {
    CMRContractionsCreator* c = Write(s);
    benchmark::DoNotOptimize(c->GetDataSize());
    DeleteMe(c);
  }
  // Counts the source bytes, as the plain version does, so the two rates can be compared directly.
  state.SetBytesProcessed(state.iterations() * int64_t(s.data.size()));
}
BENCHMARK(BM_MRWriteStream)->Unit(benchmark::kMillisecond);

void BM_PlainWriteStream(benchmark::State& state) {
  const mrtest::SplitStream& s = Splits();
  const MRRecordLayout l(MRIndexWidth(s.header.form), 2, false);
  const unsigned char* d = s.data.data();
  for (auto _ : state) {
    // Starts empty without reserving, so the vector's regrowth is part of the reference.
    std::vector<unsigned char> out;
    for (size_t o = 0; o < s.data.size();) {
      const uint32_t size = l.SizeOf(d[o]);
      out.insert(out.end(), d + o, d + o + size);
      o += size;
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * int64_t(s.data.size()));
}
BENCHMARK(BM_PlainWriteStream)->Unit(benchmark::kMillisecond);

void BM_MRReadStream(benchmark::State& state) {
  const mrtest::SplitStream& s = Splits();
  const mrtest::Bytes hb = s.header.Build();
  const size_t piece = 65536;
  for (auto _ : state) {
    CMRContractions* c = new CMRContractions;
    c->ReadHeader(hb.data(), hb.size());
    // The cuts ignore record boundaries, so a record may arrive split over two calls. The last
    // piece is whatever remains: 150,000 bytes would come as 65,536, 65,536 and 18,928.
    for (size_t o = 0; o < s.data.size(); o += piece) c->AddData(s.data.data() + o, std::min(piece, s.data.size() - o));
    benchmark::DoNotOptimize(c->GetAvailableAtomNbr());
    DeleteMe(c);
  }
  state.SetBytesProcessed(state.iterations() * int64_t(s.data.size()));
}
BENCHMARK(BM_MRReadStream)->Unit(benchmark::kMillisecond);

// Same cuts as BM_MRReadStream, but the bytes are only collected and no record is looked at.
void BM_PlainReadStream(benchmark::State& state) {
  const mrtest::SplitStream& s = Splits();
  const size_t piece = 65536;
  for (auto _ : state) {
    std::vector<unsigned char> in;
    for (size_t o = 0; o < s.data.size(); o += piece)
      in.insert(in.end(), s.data.data() + o, s.data.data() + o + std::min(piece, s.data.size() - o));
    benchmark::DoNotOptimize(in.data());
  }
  state.SetBytesProcessed(state.iterations() * int64_t(s.data.size()));
}
BENCHMARK(BM_PlainReadStream)->Unit(benchmark::kMillisecond);

// Compact of the million-face stream, ungrouped and grouped.
void BM_MRCompact(benchmark::State& state) {
  const mrtest::SplitStream& s = Splits();
  for (auto _ : state) {
    state.PauseTiming();
    // Compact changes the creator's stream, so each iteration needs a newly written one, made
    // while the clock is stopped.
    CMRContractionsCreator* c = Write(s);
    state.ResumeTiming();
    c->Compact(state.range(0) != 0);
    benchmark::DoNotOptimize(c->GetDataSize());
    state.PauseTiming();
    DeleteMe(c);
    state.ResumeTiming();
  }
  // The rate refers to the stream's size before compaction, whatever size Compact leaves.
  state.SetBytesProcessed(state.iterations() * int64_t(s.data.size()));
}
// Argument 0 runs Compact ungrouped, 1 grouped.
BENCHMARK(BM_MRCompact)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
