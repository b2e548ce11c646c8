// Replay of a reducible object's multiresolution object: the whole log from
// the coarsest level to full resolution and back, and a slider move of 1 %
// of the range, on height-field grids of about 100k and 1M triangles reduced
// completely with tracking (the reduction and the build are set up once,
// outside the timing), the small one also with texture coordinates kept.
// The plain reference applies the same records to flat arrays (points,
// corner triples, face flags) with no checks and no container calls.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <unistd.h>
#include <memory>
#include <vector>

#include "tessarincore/decimation/ext_object.h"
#include "tessarincore/decimation/mr_object_properties.h"
#include "tessarincore/decimation/multiresolution_object.h"
#include "tessarincore/decimation/track_contractions.h"
#include "tessarincore/multiresolution/mr_contractions_creator.h"
#include "tessarincore/multiresolution/mr_object.h"
#include "tessarincore/multiresolution/mr_object_encoder.h"
#include "tessarincore/multiresolution/mr_reader.h"
#include "tessarincore/multiresolution/mr_writer.h"
#include "tests/tessarincore/decimation/decimation_test_support.h"
#include "tests/tessarincore/decimation/mr_test_objects.h"

namespace {

// Lets a unique_ptr release the multiresolution object through DeleteMe instead of a plain delete.
struct Release {
  void operator()(CInstanciatedObject* o) const { DeleteMe(o); }
};

// Makes (n + 1) * (n + 1) points, row by row, and two triangles for each of the n * n cells. With
// n = 224 that is 50,625 points and 100,352 triangles.
dectest::Mesh HeightFieldMesh(int n) {
  dectest::Mesh m;
  std::vector<dectest::XYZ>& points = m.points;
  dectest::Corners& faces = m.faces;
  for (int y = 0; y <= n; ++y)
    for (int x = 0; x <= n; ++x)
      points.push_back({float(x), float(y), 4.0f * std::sin(x * 0.05f) * std::cos(y * 0.07f)});
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      // The cell's first corner; the point above it lies n + 1 further on. For n = 224, x = 0, y =
      // 1, a is 225 and the two triangles are 225, 226, 451 and 225, 451, 450, sharing the
      // diagonal from 225 to 451.
      const int a = y * (n + 1) + x;
      faces.push_back({a, a + 1, a + n + 2});
      faces.push_back({a, a + n + 2, a + n + 1});
    }
  return m;
}

// One multiresolution object per grid size (texture coordinates kept for
// a textured one), built once.
CMultiresolutionObject1& Built(int n, bool textured = false) {
  // Members are destroyed in reverse order: first the multiresolution object, then the source, and
  // last the optimizer that the source was handed by reference.
  struct Entry {
    int n;
    bool textured;
    CSceneOptimizer optimizer{SCENEOPTIMIZER_TRACK_CONTRACTIONS};
    mrtest::ExtPtr source;
    std::unique_ptr<CMultiresolutionObject1, Release> mr;
  };
  // The entries live on the heap, so a reference returned earlier stays valid when the vector
  // grows. The benchmark library may call a function several times to settle its iteration count,
  // and this cache keeps the costly reduction from being repeated. All callers share the object,
  // so each must leave it at full resolution.
  static std::vector<std::unique_ptr<Entry>> made;
  for (auto& e : made)
    if (e->n == n && e->textured == textured) return *e->mr;
  auto e = std::make_unique<Entry>();
  e->n = n, e->textured = textured;
  e->source = mrtest::ExtObject(HeightFieldMesh(n), textured);
  e->source->SetOptimizer(e->optimizer, nullptr);
  // The mode has to be set before Optimize runs, since it governs how that reduction treats the
  // texture coordinates.
  if (textured) e->source->SetOptimizeMode(kDefaultOptimizeMode | OPTIMIZE_UV_KEEP, false);
  bool cancelled = false;
  e->source->Optimize(0.0, cancelled, MRRATIO_RATIO);
  // The unique_ptr takes over the returned object; the source stays alive beside it in the entry.
  e->mr.reset(e->source->GetMultiresolutionObject(cancelled));
  made.push_back(std::move(e));
  return *made.back()->mr;
}

// The whole log down and up again.
void ReplayWhole(benchmark::State& state, bool textured) {
  // Fetched before the loop, so a first build is never timed.
  CMultiresolutionObject1& mr = Built(int(state.range(0)), textured);
  for (auto _ : state) {
    // Going down first and up second leaves the object at full resolution after each iteration,
    // ready for the next one and for the face counter read below.
    mr.SetObjectRatio(0.0, 0, MRRATIO_RATIO | MRRATIO_FACES);
    benchmark::DoNotOptimize(mr.SetObjectRatio(1.0, 0, MRRATIO_RATIO | MRRATIO_FACES));
  }
  state.counters["faces"] = double(mr.GetFaceNbr());
  state.counters["contractions"] = double(mr.GetTrackInfo()->GetContractionCount());
}

void BM_ObjectReplayWhole(benchmark::State& state) { ReplayWhole(state, false); }
// With texture coordinates kept: the log holds texture records too.
void BM_TexturedReplayWhole(benchmark::State& state) { ReplayWhole(state, true); }

// The same object written to a multiresolution file the program's way and
// read back into the decoded object the file reader builds.
CMRObject& Decoded(int n, bool textured) {
  struct Entry {
    int n;
    bool textured;
    CMRReader* reader = nullptr;
    std::unique_ptr<CMRObject> object;
  };
  // Kept per size and texture choice like the entries of Built, so the file is written and decoded
  // once for each pair.
  static std::vector<std::unique_ptr<Entry>> made;
  for (auto& e : made)
    if (e->n == n && e->textured == textured) return *e->object;
  auto e = std::make_unique<Entry>();
  e->n = n, e->textured = textured;
  // The process id, grid size and texture mark keep parallel runs and the variants apart: process
  // 1234 with a textured grid of 224 uses bench_replay_1234_224t.mr.
  const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                     ("bench_replay_" + std::to_string(::getpid()) + "_" + std::to_string(n) +
                                      (textured ? "t" : "") + ".mr");
  const CXTString<wchar_t> name(path.wstring().c_str());
  {
    CMRWriter* writer = new CMRWriter;
    writer->SetFlags(MRMGR_SINGLE_FILE | MRMGR_NO_SHELL_DATA | MRMGR_NO_BITMAPS, true);
    writer->CollectBegin();
    // SetMRData returns the number under which the writer holds the stream. AddNode needs it to
    // tie the object node to that data, so the data goes in first.
    const unsigned int number = writer->SetMRData(MREncodeObject(Built(n, textured)), writer->GetInterleavedBucketSize());
    writer->AddNode(MRNODE_OBJECT, 0xFFFFFFFFu, number);
    // There is no benchmark state here to report an error to, and without the file there is
    // nothing to measure.
    if (!writer->CollectEnd() || !writer->SaveMR(name)) std::abort();
    DeleteMe(writer);
  }
  e->reader = new CMRReader;
  e->object = std::make_unique<CMRObject>();
  // The steps depend on each other and run in this order, the first failure stopping the chain.
  // The file holds one object, requested as number 1.
  if (!e->reader->LoadMR(name, nullptr, nullptr) || !e->reader->BuildBegin() ||
      !e->reader->BuildAddObject(1, e->object.get()) || !e->reader->BuildEnd(0))
    std::abort();
  // No threaded reading was asked for, so the data has been read inside BuildEnd and the file can
  // go.
  std::filesystem::remove(path);
  // One untimed pass down and up, so the cost of a first replay stays out of the replay
  // benchmarks; BM_FileOpenReplay measures that cost instead.
  e->object->SetObjectRatio(0.0, 0, MRRATIO_RATIO);
  e->object->SetObjectRatio(1.0, 0, MRRATIO_RATIO);
  made.push_back(std::move(e));
  return *made.back()->object;
}

// The file's object: the whole log down and up again.
void FileReplayWhole(benchmark::State& state, bool textured) {
  CMRObject& mr = Decoded(int(state.range(0)), textured);
  for (auto _ : state) {
    mr.SetObjectRatio(0.0, 0, MRRATIO_RATIO);
    benchmark::DoNotOptimize(mr.SetObjectRatio(1.0, 0, MRRATIO_RATIO));
  }
  state.counters["faces"] = double(mr.GetFaces().GetSize());
}

// The file's object: from the lowest level up to the full one alone.
void BM_FileReplayUp(benchmark::State& state) {
  CMRObject& mr = Decoded(int(state.range(0)), false);
  for (auto _ : state) {
    // The way down is needed to get back to the lowest level but is kept out of the timing.
    state.PauseTiming();
    mr.SetObjectRatio(0.0, 0, MRRATIO_RATIO);
    state.ResumeTiming();
    benchmark::DoNotOptimize(mr.SetObjectRatio(1.0, 0, MRRATIO_RATIO));
  }
}

void BM_FileReplayWhole(benchmark::State& state) { FileReplayWhole(state, false); }
void BM_TexturedFileReplayWhole(benchmark::State& state) { FileReplayWhole(state, true); }

// Opening the file: the reader's build, then (with `replay`) the first replay
// to the lowest level and back up to the full one, as the scene reader does.
void FileOpen(benchmark::State& state, bool replay) {
  const int n = int(state.range(0));
  const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                     ("bench_open_" + std::to_string(::getpid()) + "_" + std::to_string(n) + ".mr");
  const CXTString<wchar_t> name(path.wstring().c_str());
  {
    CMRWriter* writer = new CMRWriter;
    writer->SetFlags(MRMGR_SINGLE_FILE | MRMGR_NO_SHELL_DATA | MRMGR_NO_BITMAPS, true);
    writer->CollectBegin();
    const unsigned int number = writer->SetMRData(MREncodeObject(Built(n)), writer->GetInterleavedBucketSize());
    writer->AddNode(MRNODE_OBJECT, 0xFFFFFFFFu, number);
    if (!writer->CollectEnd() || !writer->SaveMR(name)) std::abort();
    DeleteMe(writer);
  }
  // Each iteration opens the file with a new reader and a new object, so nothing decoded earlier
  // is reused. Both releases at the end of the body are timed too.
  for (auto _ : state) {
    CMRReader* reader = new CMRReader;
    auto object = std::make_unique<CMRObject>();
    if (!reader->LoadMR(name, nullptr, nullptr) || !reader->BuildBegin() || !reader->BuildAddObject(1, object.get()) ||
        !reader->BuildEnd(0))
      std::abort();
    if (replay) {
      object->SetObjectRatio(0.0, 0, MRRATIO_RATIO);
      object->SetObjectRatio(1.0, 0, MRRATIO_RATIO);
    }
    benchmark::DoNotOptimize(object->GetFaces().GetSize());
    // The object is released before the reader that was given its pointer.
    object.reset();
    DeleteMe(reader);
  }
  // Only now, because every iteration loads the file again.
  std::filesystem::remove(path);
}

void BM_FileOpen(benchmark::State& state) { FileOpen(state, false); }
void BM_FileOpenReplay(benchmark::State& state) { FileOpen(state, true); }

// A slider move of 1 % and back.
void ReplaySlider(benchmark::State& state, bool textured) {
  CMultiresolutionObject1& mr = Built(int(state.range(0)), textured);
  // Starts at the middle, so that the first iteration makes the same two moves as all later ones:
  // 0.5 to 0.51 and back.
  mr.SetObjectRatio(0.5, 0, MRRATIO_RATIO | MRRATIO_FACES);
  for (auto _ : state) {
    mr.SetObjectRatio(0.51, 0, MRRATIO_RATIO | MRRATIO_FACES);
    benchmark::DoNotOptimize(mr.SetObjectRatio(0.5, 0, MRRATIO_RATIO | MRRATIO_FACES));
  }
  // The object is shared through Built, and FlatOf copies its points and faces as the full level,
  // so it must not be left half reduced.
  mr.SetObjectRatio(1.0, 0, MRRATIO_RATIO | MRRATIO_FACES);
}

void BM_ObjectReplaySlider(benchmark::State& state) { ReplaySlider(state, false); }
void BM_TexturedReplaySlider(benchmark::State& state) { ReplaySlider(state, true); }

// The reference: the same records on flat arrays.
struct Flat {
  // Three floats per point, three corner indices per face and one flag per face. The log is a
  // private copy that FlatStep modifies; starts holds the offset of each contraction plus the
  // log's length as a closing entry.
  std::vector<float> xyz;
  std::vector<int> corners;
  std::vector<uint8_t> removed;
  std::vector<uint8_t> log;
  std::vector<uint64_t> starts;
};

// Copies the shared object at full resolution, where the flags are all 0 and the log has yet to be
// applied from its front.
Flat& FlatOf(int n) {
  static std::vector<std::pair<int, std::unique_ptr<Flat>>> made;
  for (auto& m : made)
    if (m.first == n) return *m.second;
  CMultiresolutionObject1& mr = Built(n);
  auto f = std::make_unique<Flat>();
  const C3DPointList& p = *mr.GetPointList();
  for (int i = 0; i < p.GetSize(); ++i) f->xyz.insert(f->xyz.end(), {p[i]->x, p[i]->y, p[i]->z});
  const C3DFaceList& faces = *mr.GetFaceList();
  for (unsigned int i = 0; i < faces.GetSize(); ++i) {
    int k = 0;
    const int* c = faces.GetIndexes(i, k);
    // Three corners are enough, as the grid consists of triangles only.
    f->corners.insert(f->corners.end(), {c[0], c[1], c[2]});
    f->removed.push_back(0);
  }
  unsigned long long length = 0;
  const auto* bytes = static_cast<const uint8_t*>(mr.GetTrackInfo()->GetData(length));
  f->log.assign(bytes, bytes + length);
  // The high four bits of a record's first byte give its kind, and the kind gives its size, so the
  // walk hops from record to record. Kind 1 opens a contraction.
  for (uint64_t at = 0; at < length; at += CTrackInfo::GetSizeOfKind(bytes[at] >> 4))
    if ((bytes[at] >> 4) == 1) f->starts.push_back(at);
  // The closing entry lets FlatStep find the end of the last contraction as starts[e + 1], like
  // any other.
  f->starts.push_back(length);
  made.emplace_back(n, std::move(f));
  return *made.back().second;
}

// Applies contraction e downwards, or undoes it when up is true. Steps must go down in log order
// and come up in exactly the reverse order, because each one swaps data with the log.
void FlatStep(Flat& f, size_t e, bool up) {
  uint8_t* b = f.log.data();
  const uint64_t end = f.starts[e + 1];
  uint64_t at = f.starts[e];
  int32_t removed, kept;
  // The opening record carries the kept point's other position in bytes 4 to 15, the removed
  // point's index at 16 and the kept one's at 20. Copying with memcpy avoids any demand on
  // alignment.
  std::memcpy(&removed, b + at + 16, 4);
  std::memcpy(&kept, b + at + 20, 4);
  float t[3];
  std::memcpy(t, b + at + 4, 12);
  // Swaps the kept point's position with the one in the log. If the point is at 10 and the log
  // says 12, going down leaves 12 in the array and 10 in the log, and the same swap restores both
  // on the way up.
  std::memcpy(b + at + 4, &f.xyz[3 * size_t(kept)], 12);
  std::memcpy(&f.xyz[3 * size_t(kept)], t, 12);
  int face = 0;
  // The opening record takes 24 bytes; the records after it, up to the next contraction, change
  // faces.
  for (at += 24; at < end;) {
    const uint8_t h = b[at];
    int32_t v;
    std::memcpy(&v, b + at + 4, 4);
    // Kind 4 names a face that disappears on the way down and returns on the way up.
    if ((h >> 4) == 4) {
      f.removed[size_t(v)] = up ? 0 : 1;
    } else if ((h >> 4) == 5) {
      face = v;
      // The low four bits pick the corner: 2, 3 and 4 mean the first, second and third, and
      // smaller values change none. A first byte of 0x53 with face 10 writes corners[31], the
      // second corner, with the kept point going down and the removed one going up.
      if ((h & 15) >= 2) f.corners[3 * size_t(face) + (h & 15) - 2] = up ? removed : kept;
    }
    // Other kinds have no effect here and are stepped over by their size.
    at += CTrackInfo::GetSizeOfKind(h >> 4);
  }
}

void BM_FlatReplayWhole(benchmark::State& state) {
  Flat& f = FlatOf(int(state.range(0)));
  // One less than the number of starts, because of the closing entry.
  const size_t n = f.starts.size() - 1;
  for (auto _ : state) {
    for (size_t e = 0; e < n; ++e) FlatStep(f, e, false);
    // The test decrements before the body runs, so the unsigned index goes from n - 1 to 0 without
    // wrapping. After this pass the arrays and the log are back as they began.
    for (size_t e = n; e-- > 0;) FlatStep(f, e, true);
    benchmark::DoNotOptimize(f.xyz.data());
  }
}

// The argument n gives 2 * n * n triangles: 100,352 for 224, 401,408 for 448 and 1,002,528 for
// 708. Cases with the same size and texture choice share one object from Built.
BENCHMARK(BM_ObjectReplayWhole)->Arg(224)->Arg(448)->Arg(708)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlatReplayWhole)->Arg(224)->Arg(708)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TexturedReplayWhole)->Arg(224)->Arg(448)->Arg(708)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FileReplayWhole)->Arg(224)->Arg(708)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TexturedFileReplayWhole)->Arg(224)->Arg(448)->Arg(708)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FileReplayUp)->Arg(224)->Arg(708)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FileOpen)->Arg(224)->Arg(708)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FileOpenReplay)->Arg(224)->Arg(708)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ObjectReplaySlider)->Arg(224)->Arg(708)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TexturedReplaySlider)->Arg(224)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
