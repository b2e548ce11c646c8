// Multiresolution level replay: a stream of point splits (each atom adds a
// point, moves the split point, redirects one face corner and adds a face;
// a key frame every 64 atoms) replayed by CMRObject from the lowest to the
// full level, against a plain decoder of the same records into vectors with
// no checks and no virtual calls. Also the checked indexing of the arriving
// data against a plain walk of the record sizes.
#include <benchmark/benchmark.h>

#include <vector>

#include "tessarincore/multiresolution/mr_object.h"
#include "tests/tessarincore/multiresolution/mr_test_support.h"

namespace {

using mrtest::SplitStream;

const SplitStream& Splits(unsigned atoms) {
  static std::vector<std::pair<unsigned, SplitStream>> made;
  for (auto& m : made)
    if (m.first == atoms) return m.second;
  made.emplace_back(atoms, mrtest::MakeSplits(atoms, 64));
  return made.back().second;
}

void Load(CMRObject& o, const SplitStream& s) {
  const mrtest::Bytes hb = s.header.Build();
  o.SetMRHeader(hb.data(), hb.size());
  o.AddMRData(s.data.data(), s.data.size());
}

void BM_MRReplayGrow(benchmark::State& state) {
  const SplitStream& s = Splits(unsigned(state.range(0)));
  CMRObject o;
  Load(o, s);
  o.SetObjectRatio(1, 0, MRRATIO_RATIO);
  for (auto _ : state) {
    o.SetObjectRatio(0, 0, MRRATIO_RATIO);
    benchmark::DoNotOptimize(o.SetObjectRatio(1, 0, MRRATIO_RATIO));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetBytesProcessed(state.iterations() * int64_t(s.data.size()));
}
BENCHMARK(BM_MRReplayGrow)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The plain decoder: the same effect of every record, into vectors.
void PlainReplay(const SplitStream& s, std::vector<float>& pts, std::vector<unsigned>& faces) {
  const int q = MRIndexWidth(s.header.form);
  const MRRecordLayout l(q, 2, false);
  const unsigned char* d = s.data.data();
  const size_t end = s.data.size();
  pts.assign(size_t(s.header.points) * 3, 0.0f);
  faces.assign(size_t(s.header.faces) * 3, 0);
  unsigned m = 0, n = 0, m0 = 0, p = 0, f = 0;
  for (size_t o = 0; o < end; o += l.SizeOf(d[o])) {
    const unsigned char* r = d + o;
    switch (MRRecordType(r[0])) {
      case MRTRACK_ATOM:
        m0 = m;
        p = MRReadIndex(r + 1, q);
        break;
      case MRTRACK_ADD_FACE:
        for (int k = 0; k < 3; ++k) faces[size_t(n) * 3 + k] = MRReadIndex(r + 1 + k * q, q);
        ++n;
        break;
      case MRTRACK_CHANGE_FACE_INDEX:
        f = MRReadIndex(r + 1, q);
        if (MRRecordCorner(r[0])) faces[size_t(f) * 3 + MRRecordCorner(r[0]) - 1] = m0;
        break;
      case MRTRACK_ADD_POINT:
        std::memcpy(&pts[size_t(m) * 3], r + 1, 12);
        ++m;
        break;
      case MRTRACK_MOVE_POINT:
        std::memcpy(&pts[size_t(p) * 3], r + 1, 12);
        break;
      default:
        break;
    }
  }
}

void BM_PlainReplay(benchmark::State& state) {
  const SplitStream& s = Splits(unsigned(state.range(0)));
  std::vector<float> pts;
  std::vector<unsigned> faces;
  for (auto _ : state) {
    PlainReplay(s, pts, faces);
    benchmark::DoNotOptimize(pts.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetBytesProcessed(state.iterations() * int64_t(s.data.size()));
}
BENCHMARK(BM_PlainReplay)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// Header, then the whole data block: every atom walked and checked.
void BM_MRIndexStream(benchmark::State& state) {
  const SplitStream& s = Splits(unsigned(state.range(0)));
  const mrtest::Bytes hb = s.header.Build();
  for (auto _ : state) {
    CMRContractions* c = new CMRContractions;
    c->ReadHeader(hb.data(), hb.size());
    c->AddData(s.data.data(), s.data.size());
    benchmark::DoNotOptimize(c->GetAvailableAtomNbr());
    DeleteMe(c);
  }
  state.SetBytesProcessed(state.iterations() * int64_t(s.data.size()));
}
BENCHMARK(BM_MRIndexStream)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// A copy of the data and a walk that only records where atoms start.
void BM_PlainIndex(benchmark::State& state) {
  const SplitStream& s = Splits(unsigned(state.range(0)));
  const MRRecordLayout l(MRIndexWidth(s.header.form), 2, false);
  std::vector<uint64_t> offsets;
  for (auto _ : state) {
    mrtest::Bytes copy(s.data);
    offsets.clear();
    for (size_t o = 0; o < copy.size(); o += l.SizeOf(copy[o]))
      if (MRRecordType(copy[o]) == MRTRACK_ATOM) offsets.push_back(o);
    benchmark::DoNotOptimize(offsets.data());
  }
  state.SetBytesProcessed(state.iterations() * int64_t(s.data.size()));
}
BENCHMARK(BM_PlainIndex)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
