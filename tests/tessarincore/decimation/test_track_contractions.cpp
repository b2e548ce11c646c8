// The contraction log: record bytes against a hand-written layout, walking
// both ways, the stored form read back, remapping, trimming and bad bytes.
#include <gtest/gtest.h>

#include <vector>

#include "qorltools/runtime/xexception.h"
#include "tessarincore/decimation/track_contractions.h"

namespace {

struct ReleaseLog {
  void operator()(CTrackContractions* t) const { DeleteMe(t); }
};
using LogPtr = std::unique_ptr<CTrackContractions, ReleaseLog>;

std::vector<uint8_t> Bytes(const CTrackContractions& log) {
  unsigned long long n = 0;
  const auto* p = static_cast<const uint8_t*>(log.GetData(n));
  return std::vector<uint8_t>(p, p + n);
}

// One contraction of every kind after its kind 1 record, then a second
// contraction without records.
LogPtr SampleLog() {
  LogPtr log(new CTrackContractions(-1, -1));
  CTrackEdgeContraction* e = log->AddEdgeContraction();
  e->SetEdgeContraction(7, 3);
  e->SetPoint(C3DTPoint<float>(1.0f, 2.0f, -0.5f));
  log->AddInvalidFace()->SetFace(0x0A0B);
  CTrackFace* f = log->AddFace();
  f->SetCurrentFace(5);
  f->header |= 3;  // corner 1
  CTrackChannelFace* c = log->AddChannelFace(0x64);
  c->SetIndex(0x11223344);
  c->SetChannel(2);
  log->AddNormalFace()->SetIndex(9);
  CTrackUVContraction* uv = log->AddUVContraction();
  uv->SetUVWIndex(12);
  uv->SetChannel(1);
  uv->SetUVWPoint(CUVWPoint(0.5f, 0.25f, 0.0f));
  CTrackNormalContraction* n = log->AddNormalContraction();
  n->SetNormalIndex(4);
  n->SetNormal(C3DTVector<float>(0.0f, 0.0f, 1.0f));
  CTrackMoveDuplicatedPoint* d = log->AddMoveDuplicatedPoint();
  d->SetIndex(8);
  d->header |= 2;
  log->AddEdgeContraction()->SetEdgeContraction(2, 1);
  return log;
}

// The same log written out by hand from the layout.
const std::vector<uint8_t> kSampleBytes = {
    // kind 1: header, pad, x 1.0, y 2.0, z -0.5, removed 7, kept 3
    0x10, 0, 0, 0, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0xBF, 7, 0, 0, 0, 3, 0, 0, 0,
    // kind 4: face 0x0A0B
    0x40, 0, 0, 0, 0x0B, 0x0A, 0, 0,
    // kind 5, corner 1: face 5
    0x53, 0, 0, 0, 5, 0, 0, 0,
    // kind 6, corner 2: previous index 0x11223344, channel 2
    0x64, 0, 0, 0, 0x44, 0x33, 0x22, 0x11, 2, 0, 0, 0,
    // kind 7: previous normal index 9
    0x70, 0, 0, 0, 9, 0, 0, 0,
    // kind 2: u 0.5, v 0.25, w 0, index 12, channel 1
    0x20, 0, 0, 0, 0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x80, 0x3E, 0, 0, 0, 0, 12, 0, 0, 0, 1, 0, 0, 0,
    // kind 3: normal (0, 0, 1), index 4
    0x30, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x00, 0x80, 0x3F, 4, 0, 0, 0,
    // kind 8, s = 2: point 8
    0x82, 0, 0, 0, 8, 0, 0, 0,
    // second contraction: removed 2, kept 1, position 0
    0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0};

}  // namespace

TEST(TrackContractions, RecordKindsSizesAndBytes) {
  const unsigned int sizes[16] = {0, 24, 24, 20, 8, 8, 12, 8, 8, 0, 0, 0, 0, 0, 0, 0};
  for (int kind = 0; kind < 16; ++kind) EXPECT_EQ(CTrackInfo::GetSizeOfKind(kind), sizes[kind]) << kind;
  LogPtr log = SampleLog();
  EXPECT_EQ(Bytes(*log), kSampleBytes);
  EXPECT_EQ(log->GetContractionCount(), 2);
  EXPECT_EQ(log->GetInvalidFaceCount(), 1);

  CTrackInvalidFace face;
  face.header = 0x40;
  face.SetIsolatedFacePointNumber(17);
  EXPECT_EQ(face.header, 0x41);
  EXPECT_EQ(face.GetIsolatedFacePointNumber(), 1);
  EXPECT_EQ(face.GetKind(), 4);
}

TEST(TrackContractions, WalksForwardAndBackward) {
  LogPtr log = SampleLog();
  CTrackEdgeContraction* first = log->GetContraction(0);
  ASSERT_NE(first, nullptr);
  int removed, kept;
  first->GetEdgeContraction(removed, kept);
  EXPECT_EQ(removed, 7);
  EXPECT_EQ(kept, 3);
  C3DTPoint<float> p;
  first->GetPoint(p);
  EXPECT_EQ(p.z, -0.5f);
  EXPECT_EQ(first->GetPoint()[1], 2.0f);

  std::vector<int> forward;
  for (CTrackInfo* r = log->GetFirstRecord(first); r != nullptr; r = log->GetNextRecord(r))
    forward.push_back(r->GetKind());
  EXPECT_EQ(forward, (std::vector<int>{4, 5, 6, 7, 2, 3, 8}));

  std::vector<int> backward;
  for (CTrackInfo* r = log->GetRecords(first); r != nullptr; r = log->PopRecord()) backward.push_back(r->GetKind());
  EXPECT_EQ(backward, (std::vector<int>{8, 3, 2, 7, 6, 5, 4}));

  // The second contraction has no records; past the end there is nothing.
  EXPECT_EQ(log->GetRecords(log->GetContraction(1)), nullptr);
  EXPECT_EQ(log->PopRecord(), nullptr);
  EXPECT_EQ(log->GetFirstRecord(log->GetContraction(1)), nullptr);
  EXPECT_EQ(log->GetContraction(2), nullptr);
  EXPECT_EQ(log->GetContraction(-1), nullptr);

  LogPtr empty(new CTrackContractions(-1, -1));
  EXPECT_EQ(empty->GetContractionCount(), 0);
  EXPECT_EQ(empty->GetContraction(0), nullptr);
}

TEST(TrackContractions, AddRecordRefusesInvalidKinds) {
  LogPtr log(new CTrackContractions(-1, -1));
  EXPECT_FALSE(log->AddRecord(nullptr));
  CTrackCell cell;
  for (int kind : {0, 9, 10, 15}) {
    cell.header = uint8_t(kind << 4);
    EXPECT_FALSE(log->AddRecord(&cell)) << kind;
  }
  unsigned long long n = 1;
  log->GetData(n);
  EXPECT_EQ(n, 0u);

  // A copied kind 1 record is indexed like an appended one.
  CTrackEdgeContraction e;
  e.header = 0x10;
  e.SetEdgeContraction(4, 5);
  EXPECT_TRUE(log->AddRecord(&e));
  CTrackFace f;
  f.header = 0x51;
  f.SetCurrentFace(6);
  EXPECT_TRUE(log->AddRecord(&f));
  EXPECT_EQ(log->GetContractionCount(), 1);
  EXPECT_EQ(log->GetFirstRecord(log->GetContraction(0))->header, 0x51);
}

TEST(TrackContractions, StoredFormReadsBackAndBadBytesAreRefused) {
  LogPtr log(new CTrackContractions(-1, -1));
  EXPECT_FALSE(log->SetData(nullptr, 4));
  ASSERT_TRUE(log->SetData(kSampleBytes.data(), kSampleBytes.size()));
  EXPECT_EQ(log->GetContractionCount(), 2);
  EXPECT_EQ(Bytes(*log), kSampleBytes);
  int removed, kept;
  log->GetContraction(1)->GetEdgeContraction(removed, kept);
  EXPECT_EQ(removed, 2);

  // An invalid kind anywhere: refused, the log unchanged (and no hang).
  for (uint8_t bad : {0x00, 0x90, 0xF3}) {
    std::vector<uint8_t> damaged = kSampleBytes;
    damaged[24] = bad;
    EXPECT_FALSE(log->SetData(damaged.data(), damaged.size())) << int(bad);
    EXPECT_EQ(Bytes(*log), kSampleBytes);
  }
  // A last record running past the end ends the walk there.
  std::vector<uint8_t> cut(kSampleBytes.begin(), kSampleBytes.end() - 4);
  ASSERT_TRUE(log->SetData(cut.data(), cut.size()));
  EXPECT_EQ(log->GetContractionCount(), 1);
  std::vector<int> kinds;
  for (CTrackInfo* r = log->GetFirstRecord(log->GetContraction(0)); r != nullptr; r = log->GetNextRecord(r))
    kinds.push_back(r->GetKind());
  EXPECT_EQ(kinds.size(), 7u);
}

TEST(TrackContractions, RemapRenumbersAndRefusesIndicesOutsideTheMaps) {
  LogPtr log = SampleLog();
  CXArray<unsigned int> faces, points;
  faces.SetSize(0x0A0C);
  points.SetSize(10);
  for (int i = 0; i < faces.GetSize(); ++i) faces[i] = unsigned(faces.GetSize() - 1 - i);
  for (int i = 0; i < points.GetSize(); ++i) points[i] = unsigned(9 - i);
  log->Remap(faces, points);
  int removed, kept;
  log->GetContraction(0)->GetEdgeContraction(removed, kept);
  EXPECT_EQ(removed, 2);
  EXPECT_EQ(kept, 6);
  CTrackInfo* r = log->GetFirstRecord(log->GetContraction(0));
  EXPECT_EQ(static_cast<CTrackInvalidFace*>(r)->GetFace(), 0);
  r = log->GetNextRecord(r);
  EXPECT_EQ(static_cast<CTrackFace*>(r)->GetCurrentFace(), 0x0A0B - 5);
  // Channel indices are not point or face indices: untouched.
  r = log->GetNextRecord(r);
  EXPECT_EQ(static_cast<CTrackChannelFace*>(r)->GetIndex(), 0x11223344);
  // The last contraction (2 → 7, 1 → 8) at position 0 < count - 1: its
  // removed point; it removed no face, so the face map's size.
  EXPECT_EQ(log->GetPointsNumber(), 7);
  EXPECT_EQ(log->GetFacesNumber(), 0x0A0C);

  // A map that covers the first contraction but not the second: refused,
  // the first not renumbered either.
  points.SetSize(7);
  const std::vector<uint8_t> before = Bytes(*log);
  EXPECT_THROW(log->Remap(faces, points), CXInvalidArgException*);
  XDeleteThreadException();
  EXPECT_EQ(Bytes(*log), before);
}

TEST(TrackContractions, ReserveGrowAndTrim) {
  LogPtr log(new CTrackContractions(10, 20));
  EXPECT_EQ(log->GetFacesNumber(), 10);
  EXPECT_EQ(log->GetPointsNumber(), 20);
  log->ReserveContractions(0, 0);
  EXPECT_EQ(log->GetCapacity(), (14u * 3) * 4);
  EXPECT_EQ(log->GetPointsNumber(), -1);
  log->ReserveContractions(30, 2);
  EXPECT_EQ(log->GetCapacity(), (14u * 10 + 4 * 2 * 10) * 4);
  // Far past the reservation: every record kept, in order.
  for (int i = 0; i < 1000; ++i) {
    log->AddEdgeContraction()->SetEdgeContraction(i, i + 1);
    log->AddInvalidFace()->SetFace(i);
  }
  EXPECT_EQ(log->GetContractionCount(), 1000);
  int removed, kept;
  log->GetContraction(999)->GetEdgeContraction(removed, kept);
  EXPECT_EQ(removed, 999);
  log->FreeExtra();
  unsigned long long used = 0;
  log->GetData(used);
  EXPECT_EQ(log->GetCapacity(), used);
  EXPECT_EQ(used, 1000u * 32);

  LogPtr like(new CTrackContractions(-1, -1));
  like->ReserveLike(log.get());
  EXPECT_EQ(like->GetCapacity(), used);
  EXPECT_EQ(like->GetContractionCount(), 0);
  log->RemoveAll();
  EXPECT_EQ(log->GetContractionCount(), 0);
  EXPECT_EQ(log->GetCapacity(), 0u);
}
