// Face lists of two million quads over a 1000 x 2001 point grid: building
// the list face by face, storing it to memory and reading it back, the
// corner checksum, and the Newell normal and area of every face.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "3dqorl/geometry/face_geometry.h"
#include "3dqorl/geometry/face_list_3d.h"
#include "3dqorl/geometry/geom_info.h"
#include "qorltools/runtime/xarchive.h"
#include "qorltools/runtime/xfile.h"

namespace {

// Times building, growing, storing, loading and walking a C3DFaceList, with two plain-array loops
// as a yardstick. FillQuads writes the corner indexes of the grid, and Quads() and GridPoints()
// keep filled lists in statics that are built on first use and shared afterwards. The build
// benchmarks make a new list in each iteration, so its construction and destruction are timed,
// while the read benchmarks fetch the shared list before their loop. Faces and points must agree
// on the row stride of kColumns + 1, since the faces hold nothing but indexes into that layout.
constexpr int kColumns = 1000;
constexpr int kRows = 2000;
constexpr int kFaces = kColumns * kRows;

// Quad (r, c) over the grid points: rows of kColumns + 1 points.
void FillQuads(C3DFaceList& list) {
  // The list gets its full face count first, because the loop below addresses faces by index up to
  // kFaces - 1.
  list.SetSize(kFaces, 4, CFaceList::SETSIZE_NORMAL, -1);
  for (int r = 0, f = 0; r < kRows; ++r) {
    for (int c = 0; c < kColumns; ++c, ++f) {
      int* p = list.SetFaceSize(unsigned(f), 4);
      // The stride is the number of points in a row, one more than the number of quads. For r = 1,
      // c = 2 this gives a = 1003 and the corners 1003, 1004, 2005, 2004.
      const int a = r * (kColumns + 1) + c;
      // The corners run round the quad, along row r and back along row r + 1. Swapping the last
      // two would make the outline cross itself.
      p[0] = a, p[1] = a + 1, p[2] = a + kColumns + 2, p[3] = a + kColumns + 1;
    }
  }
}

C3DPointList& GridPoints() {
  // The static is set on the first call and the list is never deleted, so references to it stay
  // valid until the process ends.
  static C3DPointList* points = [] {
    auto* l = new C3DPointList;
    l->SetSize((kColumns + 1) * (kRows + 1));
    C3DTPoint<float>* p = l->GetFirst();
    // Both loops include their upper bound, since n quads in a line need n + 1 points. The
    // remainder by 7 gives heights from 0 to 0.6, so many quads are not flat: the one at r = 1, c
    // = 6 has corner heights 0.6, 0, 0 and 0.5.
    for (int r = 0; r <= kRows; ++r)
      for (int c = 0; c <= kColumns; ++c) p[r * (kColumns + 1) + c].Set(float(c), float(r), float((r * c) % 7) * 0.1f);
    return l;
  }();
  return *points;
}

C3DFaceList& Quads() {
  static C3DFaceList* list = [] {
    auto* l = new C3DFaceList;
    FillQuads(*l);
    return l;
  }();
  return *list;
}

// The plain reference: the same quads as a flat corner array with one
// offset per face, built and walked in one pass each.
void BM_ReferencePlainQuads(benchmark::State& state) {
  for (auto _ : state) {
    // Both arrays are allocated inside the timed loop, to match BM_BuildQuads, which also starts
    // each iteration with an empty list.
    std::vector<int> corners(size_t(4) * kFaces);
    std::vector<uint32_t> offsets(kFaces);
    for (int r = 0, f = 0; r < kRows; ++r)
      for (int c = 0; c < kColumns; ++c, ++f) {
        int* p = corners.data() + 4 * size_t(f);
        offsets[size_t(f)] = uint32_t(4 * f);
        const int a = r * (kColumns + 1) + c;
        p[0] = a, p[1] = a + 1, p[2] = a + kColumns + 2, p[3] = a + kColumns + 1;
      }
    benchmark::DoNotOptimize(corners.data());
    benchmark::DoNotOptimize(offsets.data());
  }
  state.SetItemsProcessed(state.iterations() * kFaces);
}
BENCHMARK(BM_ReferencePlainQuads)->Unit(benchmark::kMillisecond);

void BM_ReferencePlainCornerPass(benchmark::State& state) {
  std::vector<int> corners;
  corners.reserve(size_t(4) * kFaces);
  C3DFaceList& list = Quads();
  for (unsigned int f = 0; f < list.GetSize(); ++f) {
    int n = 0;
    const int* c = list.GetIndexes(f, n);
    corners.insert(corners.end(), c, c + n);
  }
  for (auto _ : state) {
    // Unsigned arithmetic lets the hash wrap without undefined behaviour. The first face, 0, 1,
    // 1002, 1001, takes h through 0, 1, 1033 and 33024.
    uint32_t h = 0;
    for (int c : corners) h = h * 31 + uint32_t(c);
    benchmark::DoNotOptimize(h);
  }
  state.SetItemsProcessed(state.iterations() * kFaces);
}
BENCHMARK(BM_ReferencePlainCornerPass)->Unit(benchmark::kMillisecond);

void BM_BuildQuads(benchmark::State& state) {
  for (auto _ : state) {
    C3DFaceList list;
    FillQuads(list);
    benchmark::DoNotOptimize(list.GetRecords().GetUsedLength());
  }
  state.SetItemsProcessed(state.iterations() * kFaces);
}
BENCHMARK(BM_BuildQuads)->Unit(benchmark::kMillisecond);

// Growing a list that already holds faces: appending a whole list, then
// resizing past it, must stay linear in the faces added.
void BM_GrowFilledList(benchmark::State& state) {
  for (auto _ : state) {
    C3DFaceList list;
    list.SetSize(1000);
    list.ExpandSize(Quads());
    // SetSize takes the new total, not an increment, so the current size is added. The list goes
    // from 1000 faces to 2,001,000 and then to 4,001,000; the item count below leaves out the
    // first 1000.
    list.SetSize(int(list.GetSize()) + kFaces);
    benchmark::DoNotOptimize(list.GetRecords().GetUsedLength());
  }
  state.SetItemsProcessed(state.iterations() * 2 * kFaces);
}
BENCHMARK(BM_GrowFilledList)->Unit(benchmark::kMillisecond);

void BM_AddIndexQuads(benchmark::State& state) {
  // Faces grown corner by corner from capacity 0: the growth path.
  for (auto _ : state) {
    C3DFaceList list;
    list.SetSize(kFaces, 1, CFaceList::SETSIZE_NORMAL, -1);
    C3DFace face;
    for (int f = 0; f < kFaces; ++f) {
      list.GetFace(unsigned(f), face);
      // The values only have to differ from corner to corner, as no points are looked up here:
      // face 5 is given 5, 6, 7 and 8.
      for (int k = 0; k < 4; ++k) face.AddIndex(f + k);
    }
    benchmark::DoNotOptimize(list.GetRecords().GetUsedLength());
  }
  state.SetItemsProcessed(state.iterations() * kFaces);
}
BENCHMARK(BM_AddIndexQuads)->Unit(benchmark::kMillisecond);

void BM_StoreQuads(benchmark::State& state) {
  C3DFaceList& list = Quads();
  for (auto _ : state) {
    CXMemFile file;
    CXArchive ar(&file, CXArchive::store);
    list.Serialize(ar);
    ar.Close();
    benchmark::DoNotOptimize(file.GetLength());
  }
  // The rate is based on the length of the records in memory, while BM_LoadQuads uses the length
  // of the stored file, so the two rates have different bases.
  state.SetBytesProcessed(state.iterations() * int64_t(list.GetRecords().GetUsedLength()));
}
BENCHMARK(BM_StoreQuads)->Unit(benchmark::kMillisecond);

void BM_LoadQuads(benchmark::State& state) {
  CXMemFile stored;
  {
    // The archive has a scope of its own, so it is closed and destroyed before the loop reads the
    // buffer of stored.
    CXArchive ar(&stored, CXArchive::store);
    Quads().Serialize(ar);
    ar.Close();
  }
  for (auto _ : state) {
    CXMemFile file(stored.GetBuffer(), stored.GetLength(), false);
    CXArchive ar(&file, CXArchive::load);
    C3DFaceList back;
    back.Serialize(ar);
    benchmark::DoNotOptimize(back.GetSize());
  }
  state.SetBytesProcessed(state.iterations() * int64_t(stored.GetLength()));
}
BENCHMARK(BM_LoadQuads)->Unit(benchmark::kMillisecond);

void BM_CornerChecksum(benchmark::State& state) {
  C3DFaceList& list = Quads();
  for (auto _ : state) benchmark::DoNotOptimize(list.GetChecksum(0x4));
  state.SetItemsProcessed(state.iterations() * kFaces);
}
BENCHMARK(BM_CornerChecksum)->Unit(benchmark::kMillisecond);

void BM_NormalsAndAreas(benchmark::State& state) {
  C3DFaceList& list = Quads();
  // A face knows only point indexes, so the normal and area calls need this object to reach the
  // coordinates.
  CGeomInfo info(&list, &GridPoints());
  for (auto _ : state) {
    C3DFace face;
    C3DTVector<float> normal;
    double area = 0.0, nz = 0.0;
    for (unsigned int f = 0; f < unsigned(kFaces); ++f) {
      list.GetFace(f, face);
      face.GetNormal(&info, normal, true);
      // Summing both results into values that are kept stops the compiler from dropping the work
      // for any face.
      nz += normal.z;
      area += face.Area(&info);
    }
    benchmark::DoNotOptimize(area);
    benchmark::DoNotOptimize(nz);
  }
  state.SetItemsProcessed(state.iterations() * kFaces);
}
BENCHMARK(BM_NormalsAndAreas)->Unit(benchmark::kMillisecond);

}  // namespace
