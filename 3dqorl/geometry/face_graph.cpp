// The point-to-face and edge-to-face graphs and the query scratch helper.
#include "3dqorl/geometry/face_graph.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <utility>
#include <vector>

#include "3dqorl/geometry/face_list.h"
#include "3dqorl/geometry/geom_info.h"
#include "qorltools/services/worker_count.h"

namespace {

// Faces with these flags take part in no graph.
constexpr unsigned int kSkippedFace = 0x1 | 0x2;

// Calls visit(face, corners, count) for every face not skipped among the
// faces begin .. end-1 (all of them by default), in order.
template <class Visit>
void ForEachLiveFace(const CFaceList& faces, Visit&& visit, unsigned int begin = 0, unsigned int end = ~0u) {
  const unsigned int faceCount = std::min(end, faces.GetSize());
  // The flags words read in place.
  unsigned int withFlags = 0;
  const XRecordRun<const uint32_t> words = faces.GetFaceFlagRun(withFlags);
  for (unsigned int f = begin; f < faceCount; ++f) {
    const uint32_t flags = f < withFlags ? words[f] : 0u;
    if ((flags & kSkippedFace) != 0) continue;
    int n = 0;
    const int* c = faces.GetIndexes(f, n);
    visit(f, c, n);
  }
}

// The largest corner index of the faces not skipped, plus one.
unsigned int CornerBound(const CFaceList& faces) {
  unsigned int bound = 0;
  ForEachLiveFace(faces, [&](unsigned int, const int* c, int n) {
    for (int k = 0; k < n; ++k)
      if (c[k] >= 0 && static_cast<unsigned int>(c[k]) >= bound) bound = static_cast<unsigned int>(c[k]) + 1;
  });
  return bound;
}

// Faces from this many on build the point graph on the team, in blocks of
// kGraphFaceBlock faces.
constexpr int kGraphTeamFaces = 1 << 15;
constexpr int kGraphFaceBlock = 1 << 13;

// Calls visit(point) once for every distinct corner of a face of n corners
// that lies in [0, pointCount). A long face is sorted in scratch first.
template <class Visit>
void ForEachDistinctCorner(const int* c, int n, unsigned int pointCount, std::vector<int>& scratch, Visit&& visit) {
  constexpr int kShortFace = 16;
  if (n <= kShortFace) {
    for (int k = 0; k < n; ++k) {
      if (static_cast<unsigned int>(c[k]) >= pointCount) continue;  // also negative corners
      bool repeated = false;
      for (int j = 0; j < k && !repeated; ++j) repeated = c[j] == c[k];
      if (!repeated) visit(static_cast<unsigned int>(c[k]));
    }
    return;
  }
  scratch.assign(c, c + n);
  std::sort(scratch.begin(), scratch.end());
  for (size_t k = 0; k < scratch.size(); ++k) {
    if (static_cast<unsigned int>(scratch[k]) >= pointCount || (k > 0 && scratch[k] == scratch[k - 1])) continue;
    visit(static_cast<unsigned int>(scratch[k]));
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Point-to-face graph.

void CPointToFaceGraph::PlaceRecords() {
  // Prefix sums give each record exactly its room.
  constexpr int kRecordBlock = 1 << 14;
  const uint32_t total = OMPPlaceRuns(
      static_cast<int>(m_records.size()), kRecordBlock, 2 * kRecordBlock,
      [this](int i) { return m_records[size_t(i)].count; },
      [this](int i, uint32_t at) {
        Record& r = m_records[size_t(i)];
        r.offset = at;
        r.capacity = r.count;
        r.count = 0;
      });
  SizeFaces(total);
}

void CPointToFaceGraph::SizeFaces(uint32_t total) {
  // A reserve for the records that grow, so that the first of them does not
  // reallocate the whole array.
  m_faces.clear();
  m_faces.shrink_to_fit();
  m_faces.reserve(static_cast<size_t>(total) + total / 8 + 16);
  m_faces.resize(total);
}

void CPointToFaceGraph::BuildOnTeam(const CFaceList& faces, unsigned int pointCount) {
  // The records of Build without a shared counter: the points are cut into
  // ranges, and blocks of faces count their distinct corners by range, so
  // that every (range, block) pair has its run of the face array, the
  // ranges in point order and each range's blocks in face order. The blocks
  // then write each corner's face there, with its point beside it; a range
  // holds its points' faces in ascending order, and each range is then
  // grouped by point in its own run, which is where its records lie in the
  // face array. Every record lists its faces once, in ascending order, as
  // the serial passes do, whichever member did which part.
  const int faceCount = static_cast<int>(faces.GetSize());
  const int blocks = faceCount / kGraphFaceBlock + 1;
  // At most kMaxRanges ranges, of at least kMinRangePoints points each.
  constexpr unsigned int kMinRangeBits = 13, kMaxRanges = 256;
  unsigned int rangeBits = kMinRangeBits;
  while ((uint64_t(pointCount) >> rangeBits) >= kMaxRanges) ++rangeBits;
  const int ranges = static_cast<int>((uint64_t(pointCount) >> rangeBits) + 1);
  // runs[r * blocks + b]: the corners of block b in range r, then where
  // their run starts.
  std::vector<uint32_t> runs(size_t(ranges) * size_t(blocks) + 1, 0);
  std::vector<uint32_t> bounds(size_t(blocks), 0);
  OMPForBlocks(faceCount, kGraphFaceBlock, kGraphTeamFaces, [&](int begin, int end) {
    const int block = begin / kGraphFaceBlock;
    uint32_t bound = 0;
    std::vector<uint32_t> counts(size_t(ranges), 0);
    std::vector<int> scratch;
    ForEachLiveFace(
        faces,
        [&](unsigned int, const int* c, int n) {
          for (int k = 0; k < n; ++k)
            if (c[k] >= 0 && static_cast<uint32_t>(c[k]) >= bound) bound = static_cast<uint32_t>(c[k]) + 1;
          ForEachDistinctCorner(c, n, pointCount, scratch, [&](unsigned int p) { ++counts[p >> rangeBits]; });
        },
        unsigned(begin), unsigned(end));
    for (int r = 0; r < ranges; ++r) runs[size_t(r) * size_t(blocks) + size_t(block)] = counts[size_t(r)];
    bounds[size_t(block)] = bound;
  });
  m_cornerBound = *std::max_element(bounds.begin(), bounds.end());
  uint32_t total = 0;
  for (uint32_t& run : runs) {
    const uint32_t n = run;
    run = total;
    total += n;
  }
  SizeFaces(total);
  CGraphFillArray<uint32_t> owners;
  owners.resize(total);
  OMPForBlocks(faceCount, kGraphFaceBlock, kGraphTeamFaces, [&](int begin, int end) {
    const size_t block = size_t(begin / kGraphFaceBlock);
    std::vector<uint32_t> at(static_cast<size_t>(ranges));
    for (int r = 0; r < ranges; ++r) at[size_t(r)] = runs[size_t(r) * size_t(blocks) + block];
    std::vector<int> scratch;
    ForEachLiveFace(
        faces,
        [&](unsigned int f, const int* c, int n) {
          ForEachDistinctCorner(c, n, pointCount, scratch, [&](unsigned int p) {
            const uint32_t i = at[p >> rangeBits]++;
            m_faces[i] = static_cast<int>(f);
            owners[i] = p;
          });
        },
        unsigned(begin), unsigned(end));
  });
  m_records.clear();
  m_records.resize(pointCount);
  // Blocks of points of one range each, so that a team sized by the work
  // counts the points.
  OMPForBlocks(static_cast<int>(pointCount), static_cast<int>(1u << rangeBits), 0, [&](int begin, int end) {
    std::vector<int> run;
    for (int r = begin >> rangeBits; r <= (end - 1) >> rangeBits; ++r) {
      const uint32_t from = runs[size_t(r) * size_t(blocks)], to = runs[size_t(r + 1) * size_t(blocks)];
      const uint32_t first = uint32_t(r) << rangeBits;
      const uint32_t last = uint32_t(std::min<uint64_t>(pointCount, uint64_t(r + 1) << rangeBits));
      for (uint32_t p = first; p < last; ++p) m_records[p] = Record{0, 0, 0};
      for (uint32_t i = from; i < to; ++i) ++m_records[owners[i]].count;
      uint32_t place = from;
      for (uint32_t p = first; p < last; ++p) {
        Record& rec = m_records[p];
        rec.offset = place;
        rec.capacity = rec.count;
        place += rec.count;
        rec.count = 0;
      }
      run.assign(m_faces.begin() + from, m_faces.begin() + to);
      for (uint32_t i = from; i < to; ++i) {
        Record& rec = m_records[owners[i]];
        m_faces[rec.offset + rec.count++] = run[i - from];
      }
    }
  });
}

void CPointToFaceGraph::Clear() {
  m_records.clear();
  m_faces.clear();
  m_cornerBound = 0;
}

void CPointToFaceGraph::Build(const CFaceList& faces, unsigned int pointCount) {
  if (OMPSplitsBlocks(static_cast<int>(faces.GetSize()), kGraphFaceBlock, kGraphTeamFaces)) {
    BuildOnTeam(faces, pointCount);
    return;
  }
  constexpr uint32_t kNone = 0xFFFFFFFFu;
  m_records.assign(pointCount, Record{kNone, 0, 0});

  // Counting pass: offset holds the last face that counted the point, so a
  // point listed twice by one face is counted once.
  uint32_t bound = 0;
  ForEachLiveFace(faces, [&](unsigned int f, const int* c, int n) {
    for (int k = 0; k < n; ++k) {
      const unsigned int p = static_cast<unsigned int>(c[k]);
      if (c[k] >= 0 && p >= bound) bound = p + 1;
      if (p >= pointCount) continue;  // also negative corners
      Record& r = m_records[p];
      if (r.offset == f) continue;
      r.offset = f;
      ++r.count;
    }
  });

  m_cornerBound = bound;
  PlaceRecords();

  // Filling pass in ascending face order: a repeated corner finds its face
  // already last in the record.
  ForEachLiveFace(faces, [&](unsigned int f, const int* c, int n) {
    for (int k = 0; k < n; ++k) {
      const unsigned int p = static_cast<unsigned int>(c[k]);
      if (p >= pointCount) continue;
      Record& r = m_records[p];
      int* slot = m_faces.data() + r.offset;
      if (r.count > 0 && slot[r.count - 1] == static_cast<int>(f)) continue;
      // The counting pass gave the record room for exactly its faces.
      assert(r.count < r.capacity);
      slot[r.count++] = static_cast<int>(f);
    }
  });
#ifndef NDEBUG
  for (const Record& r : m_records) assert(r.count == r.capacity && r.offset + r.capacity <= m_faces.size());
#endif
}

bool CPointToFaceGraph::HasFace(int point, int face) const {
  unsigned int n;
  const int* f = GetFaces(point, n);
  return f != nullptr && std::find(f, f + n, face) != f + n;
}

void CPointToFaceGraph::Pack() {
  // Records move down in the order of their room in the face array, found
  // by one walk over it with nothing held beside the records: the first
  // entry of each record that has faces is kept in its capacity (rewritten
  // below anyway) and its slot holds the record's mark, ~point. A slot that
  // reads as a mark is a record's start only when that record has faces and
  // still starts there: the slots past a record's count are never cleared
  // and may hold anything, and a record already moved starts below the walk.
  const uint32_t size = static_cast<uint32_t>(m_records.size());
  for (uint32_t p = 0; p < size; ++p) {
    Record& r = m_records[p];
    if (r.count == 0) {
      r = Record{0, 0, 0};
      continue;
    }
    r.capacity = static_cast<uint32_t>(m_faces[r.offset]);
    m_faces[r.offset] = static_cast<int>(~p);
  }
  uint32_t end = 0;
  const uint32_t used = static_cast<uint32_t>(m_faces.size());
  for (uint32_t at = 0; at < used;) {
    const uint32_t p = ~static_cast<uint32_t>(m_faces[at]);
    if (m_faces[at] >= 0 || p >= size || m_records[p].count == 0 || m_records[p].offset != at) {
      ++at;
      continue;
    }
    Record& r = m_records[p];
    // Records never overlap, so moving down onto earlier room is safe.
    if (end != at) std::copy_n(m_faces.begin() + at + 1, r.count - 1, m_faces.begin() + end + 1);
    m_faces[end] = static_cast<int>(r.capacity);
    r.offset = end;
    r.capacity = r.count;
    end += r.count;
    at += r.count;
  }
  m_faces.resize(end);
}

void CPointToFaceGraph::MakeRoom(uint32_t more) {
  if (m_faces.size() + more <= m_faces.capacity()) return;
  uint64_t live = 0;
  for (const Record& r : m_records) live += r.count;
  const uint64_t capacity = m_faces.capacity();
  // Packing pays when it frees at least an eighth of the array beyond what
  // is asked for now; otherwise the array grows by a quarter.
  if (live + more + capacity / 8 <= capacity) {
    Pack();
    return;
  }
  const uint64_t wanted = m_faces.size() + more;
  m_faces.reserve(std::max<uint64_t>(wanted + wanted / 8, capacity + capacity / 4));
}

void CPointToFaceGraph::Grow(Record& r) {
  // A record at the end of the face array grows in place; any other moves
  // to the end with twice its room.
  const uint32_t capacity = r.capacity < 2 ? 4 : r.capacity * 2;
  MakeRoom(capacity);
  if (r.offset + r.capacity == m_faces.size()) {
    m_faces.resize(r.offset + capacity);
  } else {
    const uint32_t offset = static_cast<uint32_t>(m_faces.size());
    m_faces.resize(offset + capacity);
    std::copy_n(m_faces.begin() + r.offset, r.count, m_faces.begin() + offset);
    r.offset = offset;
  }
  r.capacity = capacity;
}

bool CPointToFaceGraph::Connect(int point, int face) {
  if (point < 0 || static_cast<unsigned int>(point) >= m_records.size()) return true;
  if (HasFace(point, face)) return false;
  Record& r = m_records[point];
  if (r.count == r.capacity) Grow(r);
  m_faces[r.offset + r.count++] = face;
  return true;
}

bool CPointToFaceGraph::Disconnect(int point, int face) {
  if (point < 0 || static_cast<unsigned int>(point) >= m_records.size()) return false;
  Record& r = m_records[point];
  int* begin = m_faces.data() + r.offset;
  int* end = begin + r.count;
  // A long record is most often in face order (built so, then thinned): a
  // binary search finds the face there, the walk only when it is not.
  int* hit = r.count > 64 ? std::lower_bound(begin, end, face) : end;
  if (hit == end || *hit != face) hit = std::find(begin, end, face);
  if (hit == end) return false;
  std::copy(hit + 1, end, hit);
  --r.count;
  return true;
}

unsigned int CPointToFaceGraph::Merge(int from, int to) {
  const unsigned int size = static_cast<unsigned int>(m_records.size());
  if (from < 0 || to < 0 || static_cast<unsigned int>(from) >= size || static_cast<unsigned int>(to) >= size)
    return GetCount(to);
  if (from == to) return m_records[to].count;
  // Appends the faces of from that to lacks; records are short, and a long
  // one is searched through a sorted copy.
  const Record src = m_records[from];
  std::vector<int> sorted;
  const bool large = static_cast<uint64_t>(src.count) * m_records[to].count > 4096;
  if (large) {
    sorted.assign(m_faces.begin() + m_records[to].offset, m_faces.begin() + m_records[to].offset + m_records[to].count);
    std::sort(sorted.begin(), sorted.end());
  }
  for (uint32_t i = 0; i < src.count; ++i) {
    // Read through the record: growing to may pack or reallocate the face
    // array.
    const int face = m_faces[m_records[from].offset + i];
    const bool present = large ? std::binary_search(sorted.begin(), sorted.end(), face) : HasFace(to, face);
    if (present) continue;
    Record& r = m_records[to];
    if (r.count == r.capacity) Grow(r);
    m_faces[r.offset + r.count++] = face;
  }
  m_records[from].count = 0;
  return m_records[to].count;
}

// ---------------------------------------------------------------------------
// Edge-to-face graph.

void CEdgeToFaceGraph::Clear() {
  m_edges.clear();
  m_faceStart.assign(1, 0);
  m_faces.clear();
  m_pointStart.clear();
  m_pending.clear();
}

void CEdgeToFaceGraph::Append(int first, int second, int face) {
  if (m_edges.empty() || m_edges.back().first != first || m_edges.back().second != second) {
    m_faceStart.push_back(static_cast<uint32_t>(m_faces.size()));
    C3DEdge e;
    e.first = first;
    e.second = second;
    m_edges.push_back(e);
  } else if (m_faces.back() == face) {
    return;
  }
  m_faces.push_back(face);
}

void CEdgeToFaceGraph::Finish() {
  // m_faceStart holds the start of each edge; close it with the end.
  m_faceStart.push_back(static_cast<uint32_t>(m_faces.size()));
}

void CEdgeToFaceGraph::Build(const CFaceList& faces) {
  Clear();
  if (faces.GetSize() == 0) return;

  // Pass 1: the number of points the sides refer to.
  const uint32_t pointCount = CornerBound(faces);

  // Pass 2: sides per smaller point (a counting sort by first point).
  CGraphArray<uint32_t> bucket(pointCount + 1, 0);
  auto forEachSide = [&](auto&& visit) {
    ForEachLiveFace(faces, [&](unsigned int f, const int* c, int n) {
      for (int k = 0; k < n; ++k) {
        const int a = c[k];
        const int b = c[k + 1 == n ? 0 : k + 1];
        if (a < 0 || b < 0) continue;
        visit(a < b ? a : b, a < b ? b : a, f);
      }
    });
  };
  forEachSide([&](int a, int, unsigned int) { ++bucket[a + 1]; });
  for (uint32_t p = 0; p < pointCount; ++p) bucket[p + 1] += bucket[p];

  // Pass 3: each side as (second << 32 | face) in the bucket of its first.
  CGraphArray<uint64_t> sides(bucket[pointCount]);
  {
    CGraphArray<uint32_t> fill(bucket.begin(), bucket.end() - 1);
    forEachSide([&](int a, int b, unsigned int f) {
      sides[fill[a]++] = (static_cast<uint64_t>(static_cast<uint32_t>(b)) << 32) | f;
    });
  }

  // Pass 4: sort each (short) bucket, then group into edges.
  m_edges.reserve(sides.size() / 2 + 1);
  m_faceStart.clear();
  m_faceStart.reserve(sides.size() / 2 + 2);
  m_faces.reserve(sides.size());
  m_pointStart.resize(pointCount + 1);
  for (uint32_t p = 0; p < pointCount; ++p) {
    m_pointStart[p] = static_cast<uint32_t>(m_edges.size());
    auto* begin = sides.data() + bucket[p];
    auto* end = sides.data() + bucket[p + 1];
    std::sort(begin, end);
    for (auto* s = begin; s != end; ++s)
      Append(static_cast<int>(p), static_cast<int>(*s >> 32), static_cast<int>(*s & 0xFFFFFFFFu));
  }
  m_pointStart[pointCount] = static_cast<uint32_t>(m_edges.size());
  Finish();
}

void CEdgeToFaceGraph::Build(const CFaceList& faces, const CPointToFaceGraph& points) {
  // Edges whose smaller point has no record are not reached through the
  // point graph.
  if (points.GetCornerBound() > points.GetSize()) {
    Build(faces);
    return;
  }
  Clear();
  if (faces.GetSize() == 0) return;
  const uint32_t pointCount = points.GetCornerBound();
  const size_t sides = points.GetEntryCount();
  // Every edge has a side of its own: an open surface has more edges than
  // half its sides.
  m_edges.reserve(sides + 1);
  m_faceStart.clear();
  m_faceStart.reserve(sides + 2);
  m_faces.reserve(sides);
  m_pointStart.resize(pointCount + 1);
  // A point's edges depend on its faces alone: blocks of points gather
  // theirs side by side (each with its own gathering scratch), a wave of
  // blocks at a time, and the blocks are placed in point order (each copied
  // into its place by a member), so the graph is the same whoever gathered
  // or copied which block.
  struct Part {
    uint32_t from = 0, to = 0;
    std::vector<C3DEdge> edges;
    std::vector<uint32_t> starts;  // of each edge's faces, in faces
    std::vector<int> faces;
  };
  constexpr uint32_t kBlock = 4096, kWaveBlocks = 64;
  std::vector<Part> parts(kWaveBlocks);
  for (uint32_t wave = 0; wave < pointCount; wave += kBlock * kWaveBlocks) {
    const uint32_t waveEnd = std::min(pointCount, wave + kBlock * kWaveBlocks);
    for (Part& part : parts) part.from = part.to = 0;
    OMPForBlocks(int(waveEnd - wave), int(kBlock), int(4 * kBlock), [&](int begin, int end) {
      Part& part = parts[size_t(begin) / kBlock];
      part.from = wave + uint32_t(begin), part.to = wave + uint32_t(end);
      part.edges.clear(), part.starts.clear(), part.faces.clear();
      CPointEdges around(faces, points);
      for (uint32_t p = part.from; p < part.to; ++p) {
        m_pointStart[p] = static_cast<uint32_t>(part.edges.size());
        const unsigned int edges = around.Gather(static_cast<int>(p));
        for (unsigned int i = 0; i < edges; ++i) {
          unsigned int count = 0;
          const int* f = around.GetFaces(i, count);
          part.starts.push_back(static_cast<uint32_t>(part.faces.size()));
          part.edges.push_back(C3DEdge(static_cast<int>(p), around.GetSecond(i)));
          part.faces.insert(part.faces.end(), f, f + count);
        }
      }
    });
    // Where each block's edges and faces go.
    std::vector<uint32_t> edgeBase(parts.size()), faceBase(parts.size());
    size_t edgeEnd = m_edges.size(), faceEnd = m_faces.size();
    for (size_t b = 0; b < parts.size(); ++b) {
      edgeBase[b] = static_cast<uint32_t>(edgeEnd), faceBase[b] = static_cast<uint32_t>(faceEnd);
      if (parts[b].from == parts[b].to) continue;
      edgeEnd += parts[b].edges.size(), faceEnd += parts[b].faces.size();
    }
    m_edges.resize(edgeEnd);
    m_faceStart.resize(edgeEnd);
    m_faces.resize(faceEnd);
    // The blocks are copied as they were gathered, on the team when they
    // were gathered on it (a small object's one block starts none).
    OMPForBlocks(int(waveEnd - wave), int(kBlock), int(4 * kBlock), [&](int begin, int end) {
      for (int b = begin / int(kBlock); b < (end + int(kBlock) - 1) / int(kBlock); ++b) {
        const Part& part = parts[size_t(b)];
        if (part.from == part.to) continue;
        for (uint32_t p = part.from; p < part.to; ++p) m_pointStart[p] += edgeBase[size_t(b)];
        std::copy(part.edges.begin(), part.edges.end(), m_edges.begin() + edgeBase[size_t(b)]);
        uint32_t* starts = m_faceStart.data() + edgeBase[size_t(b)];
        for (size_t i = 0; i < part.starts.size(); ++i) starts[i] = faceBase[size_t(b)] + part.starts[i];
        std::copy(part.faces.begin(), part.faces.end(), m_faces.begin() + faceBase[size_t(b)]);
      }
    });
  }
  m_pointStart[pointCount] = static_cast<uint32_t>(m_edges.size());
  Finish();
}

namespace {

// Faces of more corners than this have their corners sorted by point once,
// the first time one of their points gathers its edges.
constexpr int kLargeFaceCorners = 64;

}  // namespace

template <class F>
void CPointEdges::ForEachCornerOf(unsigned int face, const int* c, int n, int point, F visit) {
  std::vector<uint64_t>& corners = m_largeFaces[face];
  if (corners.empty()) {
    corners.resize(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k)
      corners[static_cast<size_t>(k)] =
          (static_cast<uint64_t>(static_cast<uint32_t>(c[k])) << 32) | static_cast<uint32_t>(k);
    std::sort(corners.begin(), corners.end());
  }
  const uint64_t key = static_cast<uint64_t>(static_cast<uint32_t>(point)) << 32;
  for (auto at = std::lower_bound(corners.begin(), corners.end(), key); at != corners.end() && (*at >> 32) == key >> 32;
       ++at)
    visit(static_cast<int>(*at & 0xFFFFFFFFu));
}

unsigned int CPointEdges::Gather(int point) {
  unsigned int count = 0;
  const int* around = m_graph.GetFaces(point, count);
  // Points are gathered in turn: the face records of the next one are asked
  // of the cache now.
  unsigned int ahead = 0;
  const int* next = m_graph.GetFaces(point + 1, ahead);
  const auto& records = m_list.GetRecords();
  for (unsigned int i = 0; i < ahead; ++i)
    if (static_cast<unsigned int>(next[i]) < records.GetSize())
      __builtin_prefetch(records.GetBuffer() + records.GetOffset(static_cast<unsigned int>(next[i])));
  // Every side of a face around point whose smaller end is point (the
  // sides of that bucket of Build), each met once: at each corner holding
  // point, the side leaving it when its other end is not smaller, and the
  // side arriving when its other end is larger (an arriving side from point
  // itself left the corner before).
  m_sides.clear();
  for (unsigned int i = 0; i < count; ++i) {
    int n = 0;
    const int* c = m_list.GetIndexes(static_cast<unsigned int>(around[i]), n);
    const uint64_t face = static_cast<uint32_t>(around[i]);
    auto corner = [&](int k) {
      const int next = c[k + 1 == n ? 0 : k + 1];
      const int prev = c[k == 0 ? n - 1 : k - 1];
      if (next >= point) m_sides.push_back((static_cast<uint64_t>(static_cast<uint32_t>(next)) << 32) | face);
      if (prev > point) m_sides.push_back((static_cast<uint64_t>(static_cast<uint32_t>(prev)) << 32) | face);
    };
    if (n > kLargeFaceCorners) {
      ForEachCornerOf(static_cast<unsigned int>(around[i]), c, n, point, corner);
      continue;
    }
    for (int k = 0; k < n; ++k)
      if (c[k] == point) corner(k);
  }
  const size_t sides = m_sides.size();
  uint64_t* side = m_sides.data();
  std::sort(side, side + sides);
  if (m_second.size() < sides + 1) {
    m_second.resize(sides + 1);
    m_start.resize(sides + 1);
    m_faces.resize(sides + 1);
  }
  int* second = m_second.data();
  uint32_t* start = m_start.data();
  int* faces = m_faces.data();
  unsigned int edges = 0, entries = 0;
  for (size_t i = 0; i < sides; ++i) {
    const int other = static_cast<int>(side[i] >> 32), face = static_cast<int>(side[i] & 0xFFFFFFFFu);
    if (edges == 0 || second[edges - 1] != other) {
      start[edges] = entries;
      second[edges++] = other;
    } else if (faces[entries - 1] == face) {
      continue;
    }
    faces[entries++] = face;
  }
  start[edges] = entries;
  return edges;
}

void CEdgeToFaceGraph::Convert() {
  CGraphArray<Pair> pairs;
  pairs.swap(m_pending);
  Clear();
  std::sort(pairs.begin(), pairs.end(), [](const Pair& x, const Pair& y) {
    if (x.edge.first != y.edge.first) return x.edge.first < y.edge.first;
    if (x.edge.second != y.edge.second) return x.edge.second < y.edge.second;
    return x.face < y.face;
  });
  m_faceStart.clear();
  for (const Pair& p : pairs) Append(p.edge.first, p.edge.second, p.face);
  Finish();
}

void CEdgeToFaceGraph::FreeExtra() {
  m_edges.shrink_to_fit();
  m_faceStart.shrink_to_fit();
  m_faces.shrink_to_fit();
  m_pending.shrink_to_fit();
}

int CEdgeToFaceGraph::Find(const C3DEdge& edge) const {
  if (m_edges.empty() || edge.first < 0) return -1;
  const C3DEdge* begin = m_edges.data();
  const C3DEdge* end = begin + m_edges.size();
  if (!m_pointStart.empty()) {
    if (static_cast<size_t>(edge.first) + 1 >= m_pointStart.size()) return -1;
    begin = m_edges.data() + m_pointStart[edge.first];
    end = m_edges.data() + m_pointStart[edge.first + 1];
  }
  const C3DEdge* hit = std::lower_bound(begin, end, edge, [](const C3DEdge& x, const C3DEdge& y) {
    return x.first != y.first ? x.first < y.first : x.second < y.second;
  });
  if (hit == end || !(*hit == edge)) return -1;
  return static_cast<int>(hit - m_edges.data());
}

// ---------------------------------------------------------------------------
// Query helper.

CFaceGraphHelper::~CFaceGraphHelper() { delete[] m_array; }

int* CFaceGraphHelper::GetArray(unsigned int n) {
  if (m_array != nullptr && m_capacity > n) return m_array;
  delete[] m_array;
  m_array = new int[n > 0 ? n : 1];
  m_capacity = n;
  return m_array;
}

const int* CFaceGraphHelper::SetToArray(int& count) {
  count = static_cast<int>(m_set.GetCount());
  if (count == 0) return nullptr;
  int* out = GetArray(static_cast<unsigned int>(count));
  int i = 0;
  for (unsigned int pos = m_set.GetFirst(); pos != kHashEndPosition;) out[i++] = m_set.GetNext(pos);
  return out;
}

// ---------------------------------------------------------------------------
// The graphs of a face list.

namespace {

// The number of records of the point graph: the source point list's size,
// or without one the largest corner index of the live faces plus one.
unsigned int GraphPointCount(const CFaceList& faces, const CGeomInfo* info) {
  const CPointList* points = info ? const_cast<CGeomInfo*>(info)->GetSrcPointList(false) : nullptr;
  return points != nullptr ? static_cast<unsigned int>(points->GetSize()) : CornerBound(faces);
}

// Inserts the values of a list into a set.
void InsertAll(CHashTable<int>& set, const int* values, int count) {
  for (int i = 0; i < count; ++i) set.Insert(values[i]);
}

// The neighbours of point over the faces of the graph: kind 2 the points
// joined to it by a side, 3 every other corner, otherwise the corners that
// are neither the point nor joined to it in that face.
void CollectPointNeighbours(const CFaceList& list, const CPointToFaceGraph& graph, int point, int kind,
                            CHashTable<int>& out) {
  unsigned int faceCount = 0;
  const int* faces = graph.GetFaces(point, faceCount);
  for (unsigned int i = 0; i < faceCount; ++i) {
    int n = 0;
    const int* c = list.GetIndexes(static_cast<unsigned int>(faces[i]), n);
    for (int k = 0; k < n; ++k) {
      const int prev = c[k == 0 ? n - 1 : k - 1];
      const int next = c[k + 1 == n ? 0 : k + 1];
      if (kind == CONNECT_SHARED) {
        if (c[k] != point) continue;
        if (prev != point) out.Insert(prev);
        if (next != point) out.Insert(next);
      } else if (kind == CONNECT_FIRST_ONLY) {
        if (c[k] != point) out.Insert(c[k]);
      } else if (c[k] != point && prev != point && next != point) {
        out.Insert(c[k]);
      }
    }
  }
}

// The values of a set as a vector.
std::vector<int> SetValues(const CHashTable<int>& set) {
  std::vector<int> values;
  values.reserve(set.GetCount());
  for (unsigned int pos = set.GetFirst(); pos != kHashEndPosition;) values.push_back(set.GetNext(pos));
  return values;
}

}  // namespace


CEdgeToFaceGraph& CFaceList::GetEdgeGraph() {
  if (m_edgeToFaceGraph == nullptr) m_edgeToFaceGraph = new CEdgeToFaceGraph;
  return *m_edgeToFaceGraph;
}

void CFaceList::CreatePointToFaceGraph(const CGeomInfo* info) {
  if (m_pointToFaceGraph == nullptr) m_pointToFaceGraph = new CPointToFaceGraph;
  m_pointToFaceGraph->Build(*this, GraphPointCount(*this, info));
}

void CFaceList::CreateEdgeToFaceGraph() {
  if (m_edgeToFaceGraph == nullptr) m_edgeToFaceGraph = new CEdgeToFaceGraph;
  m_edgeToFaceGraph->Build(*this);
}

void CFaceList::InitPointToFaceGraph(const CGeomInfo* info) {
  UpdateList(info);
  if (!(m_pointToFaceRefs > 0 && GetPointGraph() != nullptr)) CreatePointToFaceGraph(info);
  ++m_pointToFaceRefs;
}

void CFaceList::InitEdgeToFaceGraph(const CGeomInfo* info) {
  UpdateList(info);
  if (!(m_edgeToFaceRefs > 0 && m_edgeToFaceGraph != nullptr)) CreateEdgeToFaceGraph();
  ++m_edgeToFaceRefs;
}

void CFaceList::InitEdgeToFaceGraphFromPoints(const CGeomInfo* info) {
  UpdateList(info);
  if (!(m_edgeToFaceRefs > 0 && m_edgeToFaceGraph != nullptr)) {
    if (m_pointToFaceGraph == nullptr) {
      CreateEdgeToFaceGraph();
    } else {
      if (m_edgeToFaceGraph == nullptr) m_edgeToFaceGraph = new CEdgeToFaceGraph;
      m_edgeToFaceGraph->Build(*this, *m_pointToFaceGraph);
    }
  }
  ++m_edgeToFaceRefs;
}

void CFaceList::DeletePointToFaceGraph() {
  if (m_pointToFaceRefs <= 0 || --m_pointToFaceRefs > 0) return;
  delete m_pointToFaceGraph;
  m_pointToFaceGraph = nullptr;
}

void CFaceList::DeleteEdgeToFaceGraph() {
  if (m_edgeToFaceRefs <= 0 || --m_edgeToFaceRefs > 0) return;
  delete m_edgeToFaceGraph;
  m_edgeToFaceGraph = nullptr;
}

bool CFaceList::UpdatePointToFaceGraph(const CGeomInfo* info) {
  if (m_pointToFaceRefs > 0) CreatePointToFaceGraph(info);
  return false;
}

bool CFaceList::UpdateEdgeToFaceGraph(const CGeomInfo*) {
  if (m_edgeToFaceRefs <= 0) return false;
  CreateEdgeToFaceGraph();
  return true;
}

bool CFaceList::GraphConnectFace(int point, int face) {
  return m_pointToFaceGraph != nullptr && m_pointToFaceGraph->Connect(point, face);
}

bool CFaceList::GraphDisconnectFace(int point, int face) {
  return m_pointToFaceGraph != nullptr && m_pointToFaceGraph->Disconnect(point, face);
}

int CFaceList::GraphMergePointConnectivity(int from, int to) {
  if (m_pointToFaceGraph == nullptr) return 0;
  return static_cast<int>(m_pointToFaceGraph->Merge(from, to));
}

int CFaceList::GraphRemoveFaceReference(CGeomInfo* info, int face, bool markUnused) {
  CPointToFaceGraph* graph = m_pointToFaceGraph;
  if (graph == nullptr || face < 0) return 0;
  CPointList* points = info != nullptr ? info->GetSrc3DPointList(false) : nullptr;
  int n = 0;
  const int* c = GetIndexes(static_cast<unsigned int>(face), n);
  int emptied = 0;
  for (int k = 0; k < n; ++k) {
    if (!graph->Disconnect(c[k], face) || graph->GetCount(c[k]) != 0) continue;
    ++emptied;
    if (markUnused && points != nullptr)
      if (CPt* p = (*points)[c[k]]) p->SetFlag(POINT_INVALID, true);
  }
  return emptied;
}

const int* CFaceList::GetFacesConnectedToEdge(const C3DEdge& edge, int& count) {
  unsigned int n = 0;
  const int* faces = m_edgeToFaceGraph != nullptr ? m_edgeToFaceGraph->GetFaces(edge, n) : nullptr;
  count = static_cast<int>(n);
  return faces;
}

bool CFaceList::DoesEdgeExists(const C3DEdge& edge, int face) const {
  int count = 0;
  const int* faces = GetFacesConnectedToPoint(edge.first, count);
  for (int i = 0; i < count; ++i) {
    if (face != -1 && faces[i] != face) continue;
    int n = 0;
    const int* c = GetIndexes(static_cast<unsigned int>(faces[i]), n);
    for (int k = 0; k < n; ++k)
      if (C3DEdge(c[k], c[k + 1 == n ? 0 : k + 1]) == edge) return true;
  }
  return false;
}

namespace {

// The values that type selects from two lists, added to out; membership is
// tested through scratch, which the caller owns (a helper's, or a set of the
// call), so that queries on one list never share state.
int CombineLists(CHashTable<int>& scratch, CHashTable<int>& out, const int* first, const int* second, int firstCount,
                 int secondCount, int type) {
  if (type < CONNECT_UNION || type > CONNECT_EXCLUSIVE) return 0;
  if (type == CONNECT_UNION) {
    InsertAll(out, first, firstCount);
    InsertAll(out, second, secondCount);
    return static_cast<int>(out.GetCount());
  }
  // The scratch set holds the list the other one is tested against.
  scratch.Clear();
  const bool againstFirst = type == CONNECT_SECOND_ONLY;
  InsertAll(scratch, againstFirst ? first : second, againstFirst ? firstCount : secondCount);
  switch (type) {
    case CONNECT_SHARED:
      for (int i = 0; i < firstCount; ++i)
        if (scratch.IsFound(first[i])) out.Insert(first[i]);
      break;
    case CONNECT_FIRST_ONLY:
      for (int i = 0; i < firstCount; ++i)
        if (!scratch.IsFound(first[i])) out.Insert(first[i]);
      break;
    case CONNECT_SECOND_ONLY:
      for (int i = 0; i < secondCount; ++i)
        if (!scratch.IsFound(second[i])) out.Insert(second[i]);
      break;
    default:  // CONNECT_EXCLUSIVE
      InsertAll(out, second, secondCount);
      for (int i = 0; i < firstCount; ++i) {
        if (scratch.IsFound(first[i]))
          out.Remove(first[i]);
        else
          out.Insert(first[i]);
      }
      break;
  }
  return static_cast<int>(out.GetCount());
}

// The result of combining two short lists as the helper's set would hold
// it, without touching the set: the same probes over a table of the set's
// size, the same claims and deletions, and the used slots read in slot
// order. Only the slots a query touches are kept (a 64-bit mask of their
// positions answers most "empty" tests at once). False when the lists are
// too long or when the set would have grown during the query: then the
// set itself must do it, so that its size (and with it the order of later
// answers) stays what it would have been.
class CShortSetOrder {
 public:
  static constexpr int kMaxKeys = 48;

  explicit CShortSetOrder(unsigned int tableSize) : m_size(tableSize) {}

  // Inserts key; false when the set would grow.
  bool Insert(int key) {
    const int at = FindSlot(key);
    Entry& e = m_entries[at];
    if (e.state == kHashSlotUsed) return true;
    if (e.state == kHashSlotEmpty) ++m_occupied;
    e.key = key;
    e.state = kHashSlotUsed;
    return m_occupied < m_size / 2;
  }
  void Remove(int key) {
    Entry& e = m_entries[FindSlot(key)];
    if (e.state == kHashSlotUsed) e.state = kHashSlotDeleted;
  }
  // The keys of the used slots in slot order into out; their number.
  int Read(int* out) const {
    int order[kMaxKeys * 2];
    int n = 0;
    for (int i = 0; i < m_count; ++i) {
      if (m_entries[i].state != kHashSlotUsed) continue;
      int j = n++;
      for (; j > 0 && m_entries[order[j - 1]].pos > m_entries[i].pos; --j) order[j] = order[j - 1];
      order[j] = i;
    }
    for (int i = 0; i < n; ++i) out[i] = m_entries[order[i]].key;
    return n;
  }
  int UsedCount() const {
    int n = 0;
    for (int i = 0; i < m_count; ++i) n += m_entries[i].state == kHashSlotUsed ? 1 : 0;
    return n;
  }

 private:
  struct Entry {
    unsigned int pos;
    int key;
    unsigned char state;
  };
  // The entry of a touched position, or -1 (an empty slot).
  int EntryAt(unsigned int pos) const {
    if (!(m_mask >> (pos & 63) & 1)) return -1;
    for (int i = 0; i < m_count; ++i)
      if (m_entries[i].pos == pos) return i;
    return -1;
  }
  // The entry FindSlot of the set would answer, made when it is an empty
  // slot.
  int FindSlot(int key) {
    const unsigned int size = m_size;
    unsigned int pos = CHashMethods<int>::HashKey(key) % size;
    int firstDeleted = -1;
    for (unsigned int step = 1;; step += 2) {
      const int i = EntryAt(pos);
      if (i < 0 || m_entries[i].state == kHashSlotEmpty) {
        if (firstDeleted >= 0) return firstDeleted;
        if (i >= 0) return i;
        m_entries[m_count] = Entry{pos, 0, kHashSlotEmpty};
        m_mask |= uint64_t(1) << (pos & 63);
        return m_count++;
      }
      const Entry& e = m_entries[i];
      if (e.state == kHashSlotUsed) {
        if (e.key == key) return i;
      } else if (e.state == kHashSlotDeleted && firstDeleted < 0) {
        firstDeleted = i;
      }
      pos += step;
      if (pos >= size) pos -= size;
    }
  }

  unsigned int m_size;
  unsigned int m_occupied = 0;
  uint64_t m_mask = 0;
  int m_count = 0;
  // Every key inserted touches at most one new slot; a probe that ends on
  // an empty slot without claiming it (a removal of an absent key) adds
  // one too.
  Entry m_entries[kMaxKeys * 2];
};

// The same over a table held directly: a slot's key where the set would
// keep it, and the used and deleted slots as bit masks, so that a probe
// reads one slot and the answer comes out in slot order by walking the
// used bits. Storage holds the masks and keys (m_used, m_deleted, m_keys)
// and hears of every slot claimed (Claimed).
template <class Storage>
class CMaskedSetOrder : protected Storage {
 public:
  template <class... Args>
  explicit CMaskedSetOrder(unsigned int tableSize, Args&&... args)
      : Storage(tableSize, std::forward<Args>(args)...), m_size(tableSize), m_words((tableSize + 63) / 64) {}

  bool Insert(int key) {
    const unsigned int at = FindSlot(key);
    if (Test(this->m_used, at)) return true;
    if (Test(this->m_deleted, at)) {
      this->m_deleted[at / 64] &= ~Bit(at);
    } else {
      ++m_occupied;
      this->Claimed(at);
    }
    this->m_keys[at] = key;
    this->m_used[at / 64] |= Bit(at);
    ++m_count;
    return m_occupied < m_size / 2;
  }
  void Remove(int key) {
    const unsigned int at = FindSlot(key);
    if (!Test(this->m_used, at)) return;
    this->m_used[at / 64] &= ~Bit(at);
    this->m_deleted[at / 64] |= Bit(at);
    --m_count;
  }
  // The keys of the used slots in slot order into out; their number.
  int Read(int* out) const {
    int n = 0;
    for (unsigned int w = 0; w < m_words; ++w)
      for (uint64_t bits = this->m_used[w]; bits != 0; bits &= bits - 1)
        out[n++] = this->m_keys[w * 64 + unsigned(__builtin_ctzll(bits))];
    return n;
  }
  int UsedCount() const { return m_count; }

 protected:
  static uint64_t Bit(unsigned int pos) { return uint64_t(1) << (pos & 63); }
  static bool Test(const uint64_t* mask, unsigned int pos) { return (mask[pos / 64] & Bit(pos)) != 0; }

  unsigned int m_size;
  unsigned int m_words;

 private:
  // The slot FindSlot of the set would answer.
  unsigned int FindSlot(int key) const {
    const unsigned int size = m_size;
    unsigned int pos = CHashMethods<int>::HashKey(key) % size;
    unsigned int firstDeleted = kHashEndPosition;
    for (unsigned int step = 1;; step += 2) {
      if (Test(this->m_used, pos)) {
        if (this->m_keys[pos] == key) return pos;
      } else if (Test(this->m_deleted, pos)) {
        if (firstDeleted == kHashEndPosition) firstDeleted = pos;
      } else {
        return firstDeleted != kHashEndPosition ? firstDeleted : pos;
      }
      pos += step;
      if (pos >= size) pos -= size;
    }
  }

  unsigned int m_occupied = 0;
  int m_count = 0;
};

// A table of at most kDirectSlots slots on the stack: only the mask words
// of the table's size are cleared per query.
constexpr unsigned int kDirectSlots = 1024;
struct CDirectSlots {
  explicit CDirectSlots(unsigned int tableSize) {
    assert(tableSize <= kDirectSlots);
    for (unsigned int w = 0; w < (tableSize + 63) / 64; ++w) m_used[w] = m_deleted[w] = 0;
  }
  void Claimed(unsigned int) {}
  uint64_t m_used[kDirectSlots / 64];
  uint64_t m_deleted[kDirectSlots / 64];
  // Read only where a used bit is set.
  int m_keys[kDirectSlots];
};
using CDirectSetOrder = CMaskedSetOrder<CDirectSlots>;

// A table of any size over buffers of the thread kept from one query to
// the next. The masks are all clear between queries: a query notes the
// slots it claims and clears their words when it ends, so that it costs
// what its keys cost, not what the table's size does, but for the answer
// in slot order (the used bits walked, or the claimed slots sorted when
// the table is much larger than the query).
struct CWideBuffers {
  std::vector<uint64_t> used, deleted;
  std::vector<int> keys;
  std::vector<unsigned int> claimed, order;
};
struct CWideSlots {
  explicit CWideSlots(unsigned int tableSize) : m_buffers(Buffers(tableSize)) {}
  ~CWideSlots() {
    for (const unsigned int at : m_buffers.claimed) m_used[at / 64] = m_deleted[at / 64] = 0;
  }
  CWideSlots(const CWideSlots&) = delete;
  CWideSlots& operator=(const CWideSlots&) = delete;
  void Claimed(unsigned int at) { m_buffers.claimed.push_back(at); }
  // The thread's buffers, large enough for the table, no slot claimed.
  static CWideBuffers& Buffers(unsigned int tableSize) {
    thread_local CWideBuffers buffers;
    const size_t words = (size_t(tableSize) + 63) / 64;
    if (buffers.used.size() < words) {
      buffers.used.resize(words, 0);
      buffers.deleted.resize(words, 0);
    }
    if (buffers.keys.size() < tableSize) buffers.keys.resize(tableSize);
    buffers.claimed.clear();
    return buffers;
  }
  CWideBuffers& m_buffers;
  uint64_t* m_used = m_buffers.used.data();
  uint64_t* m_deleted = m_buffers.deleted.data();
  int* m_keys = m_buffers.keys.data();
};
class CWideSetOrder : public CMaskedSetOrder<CWideSlots> {
 public:
  explicit CWideSetOrder(unsigned int tableSize) : CMaskedSetOrder(tableSize) {}

  int Read(int* out) const {
    const std::vector<unsigned int>& claimed = m_buffers.claimed;
    if (m_words <= 4 * claimed.size()) return CMaskedSetOrder::Read(out);
    std::vector<unsigned int>& order = m_buffers.order;
    order.clear();
    for (const unsigned int at : claimed)
      if (Test(m_used, at)) order.push_back(at);
    std::sort(order.begin(), order.end());
    int n = 0;
    for (const unsigned int at : order) out[n++] = m_keys[at];
    return n;
  }
};

// Membership in the list the other is tested against, by a walk of it.
class CListMembers {
 public:
  CListMembers(const int* values, int count) : m_values(values), m_count(count) {}
  bool Contains(int value) const {
    for (int i = 0; i < m_count; ++i)
      if (m_values[i] == value) return true;
    return false;
  }

 private:
  const int* m_values;
  int m_count;
};

// The same for a list of any length: a walk of a short list (only for a
// value whose low bits one of its values has), a search in a sorted copy
// of a long one.
class CLongListMembers {
 public:
  CLongListMembers(const int* values, int count) : m_values(values), m_count(count) {
    if (count > kWalked) {
      thread_local std::vector<int> sorted;
      sorted.assign(values, values + count);
      std::sort(sorted.begin(), sorted.end());
      m_sorted = &sorted;
      return;
    }
    for (int i = 0; i < count; ++i) m_low |= Bit(values[i]);
  }
  bool Contains(int value) const {
    if (m_sorted != nullptr) return std::binary_search(m_sorted->begin(), m_sorted->end(), value);
    if ((m_low & Bit(value)) == 0) return false;
    for (int i = 0; i < m_count; ++i)
      if (m_values[i] == value) return true;
    return false;
  }

 private:
  static constexpr int kWalked = 16;
  static uint64_t Bit(int value) { return uint64_t(1) << (unsigned(value) & 63); }
  const int* m_values;
  int m_count;
  uint64_t m_low = 0;
  const std::vector<int>* m_sorted = nullptr;
};

// CombineLists for the helper's set, through Order (CShortSetOrder,
// CDirectSetOrder or CWideSetOrder), the second list's members asked of
// Members (CListMembers or CLongListMembers): false when the set itself
// must run the query. The scratch set, which only answers membership, is
// left alone.
template <class Members, class Order>
bool CombineInOrder(CFaceGraphHelper& helper, Order& set, const int* first, const int* second, int firstCount,
                    int secondCount, int type, const int*& result, int& count) {
  bool fits = true;
  if (type == CONNECT_UNION) {
    for (int i = 0; i < firstCount && fits; ++i) fits = set.Insert(first[i]);
    for (int i = 0; i < secondCount && fits; ++i) fits = set.Insert(second[i]);
  } else if (type == CONNECT_SHARED) {
    const Members inSecond(second, secondCount);
    for (int i = 0; i < firstCount && fits; ++i)
      if (inSecond.Contains(first[i])) fits = set.Insert(first[i]);
  } else {
    const Members inSecond(second, secondCount);
    for (int i = 0; i < secondCount && fits; ++i) fits = set.Insert(second[i]);
    for (int i = 0; i < firstCount && fits; ++i) {
      if (inSecond.Contains(first[i]))
        set.Remove(first[i]);
      else
        fits = set.Insert(first[i]);
    }
  }
  if (!fits) return false;
  count = set.UsedCount();
  if (count == 0) {
    result = nullptr;
    return true;
  }
  int* out = helper.GetArray(static_cast<unsigned int>(count));
  set.Read(out);
  result = out;
  return true;
}

bool CombineListsInOrder(CFaceGraphHelper& helper, const int* first, const int* second, int firstCount,
                         int secondCount, int type, const int*& result, int& count) {
  if (type != CONNECT_UNION && type != CONNECT_SHARED && type != CONNECT_EXCLUSIVE) return false;
  const unsigned int size = helper.GetSet().GetHashTableSize();
  if (firstCount + secondCount > CShortSetOrder::kMaxKeys) {
    CWideSetOrder set(size);
    return CombineInOrder<CLongListMembers>(helper, set, first, second, firstCount, secondCount, type, result, count);
  }
  if (size <= kDirectSlots) {
    CDirectSetOrder set(size);
    return CombineInOrder<CListMembers>(helper, set, first, second, firstCount, secondCount, type, result, count);
  }
  CShortSetOrder set(size);
  return CombineInOrder<CListMembers>(helper, set, first, second, firstCount, secondCount, type, result, count);
}

// The face records of points a and b combined by type into out.
int CombinePointFaces(const CFaceList& list, CHashTable<int>& scratch, CHashTable<int>& out, int a, int b, int type) {
  int na = 0, nb = 0;
  const int* fa = list.GetFacesConnectedToPoint(a, na);
  const int* fb = list.GetFacesConnectedToPoint(b, nb);
  return CombineLists(scratch, out, fa, fb, na, nb, type);
}

// The neighbours of face over shared points (union) or shared sides
// (shared) added to out.
void CollectFaceNeighbours(const CFaceList& list, CHashTable<int>& scratch, CHashTable<int>& out, int face, int type) {
  int n = 0;
  const int* c = list.GetIndexes(static_cast<unsigned int>(face), n);
  for (int k = 0; k < n; ++k) {
    if (type == CONNECT_UNION) {
      int na = 0;
      const int* fa = list.GetFacesConnectedToPoint(c[k], na);
      InsertAll(out, fa, na);
      continue;
    }
    CombinePointFaces(list, scratch, out, c[k], c[k + 1 == n ? 0 : k + 1], CONNECT_SHARED);
  }
}

// The side neighbours of a and of b combined by type into out.
int CombinePointNeighbours(const CFaceList& list, const CPointToFaceGraph& graph, CHashTable<int>& scratch,
                           CHashTable<int>& out, int a, int b, int type) {
  // The scratch set may be a helper's, holding an earlier query's values.
  scratch.Clear();
  CollectPointNeighbours(list, graph, a, CONNECT_SHARED, scratch);
  const std::vector<int> ofA = SetValues(scratch);
  scratch.Clear();
  CollectPointNeighbours(list, graph, b, CONNECT_SHARED, scratch);
  const std::vector<int> ofB = SetValues(scratch);
  return CombineLists(scratch, out, ofA.data(), ofB.data(), static_cast<int>(ofA.size()), static_cast<int>(ofB.size()),
                      type);
}

}  // namespace

int CFaceList::GetConnectionSet(CHashTable<int>& out, const int* first, const int* second, int firstCount,
                                int secondCount, int type) const {
  CHashTable<int> scratch;
  return CombineLists(scratch, out, first, second, firstCount, secondCount, type);
}

int CFaceList::GetFacesConnectedToPoints(CHashTable<int>& out, int a, int b, int type, bool clear) const {
  if (GetPointGraph() == nullptr) return 0;
  if (clear) out.Clear();
  CHashTable<int> scratch;
  return CombinePointFaces(*this, scratch, out, a, b, type);
}

const int* CFaceList::GetFacesConnectedToPoints(CFaceGraphHelper& helper, int a, int b, int type,
                                                int& count) const {
  if (GetPointGraph() != nullptr) {
    // The face lists are combined without the sets, to the same answer,
    // unless the set would grow on the way.
    int na = 0, nb = 0;
    const int* fa = GetFacesConnectedToPoint(a, na);
    const int* fb = GetFacesConnectedToPoint(b, nb);
    const int* result = nullptr;
    if (CombineListsInOrder(helper, fa, fb, na, nb, type, result, count)) return result;
  }
  helper.GetSet().Clear();
  if (GetPointGraph() != nullptr) CombinePointFaces(*this, helper.GetScratchSet(), helper.GetSet(), a, b, type);
  return helper.SetToArray(count);
}

int CFaceList::GetFacesNeighbourg(CHashTable<int>& out, int face, int type, bool clear) {
  if (clear) out.Clear();
  if (type != CONNECT_UNION && type != CONNECT_SHARED) return 0;
  if (GetPointGraph() == nullptr || face < 0) return static_cast<int>(out.GetCount());
  CHashTable<int> scratch;
  CollectFaceNeighbours(*this, scratch, out, face, type);
  return static_cast<int>(out.GetCount());
}

const int* CFaceList::GetFacesNeighbourg(CFaceGraphHelper& helper, int face, int type, int& count) {
  CHashTable<int>& out = helper.GetSet();
  out.Clear();
  if ((type == CONNECT_UNION || type == CONNECT_SHARED) && GetPointGraph() != nullptr && face >= 0)
    CollectFaceNeighbours(*this, helper.GetScratchSet(), out, face, type);
  return helper.SetToArray(count);
}

const int* CFaceList::GetPointsNeighbourg(CFaceGraphHelper& helper, int point, int& count, int type) {
  helper.GetSet().Clear();
  const CPointToFaceGraph* graph = GetPointGraph();
  if (graph == nullptr) {
    count = 0;
    return nullptr;
  }
  CollectPointNeighbours(*this, *graph, point, type, helper.GetSet());
  return helper.SetToArray(count);
}

bool CFaceList::IsPointNeighbourg(CFaceGraphHelper& helper, int a, int b) {
  int count = 0;
  const int* points = GetPointsNeighbourg(helper, a, count, CONNECT_SHARED);
  return points != nullptr && std::find(points, points + count, b) != points + count;
}

int CFaceList::GetPointsConnectedToPoints(CHashTable<int>& out, int a, int b, int type) {
  const CPointToFaceGraph* graph = GetPointGraph();
  if (graph == nullptr) return 0;
  CHashTable<int> scratch;
  return CombinePointNeighbours(*this, *graph, scratch, out, a, b, type);
}

const int* CFaceList::GetPointsConnectedToPoints(CFaceGraphHelper& helper, int a, int b, int type, int& count) {
  helper.GetSet().Clear();
  if (const CPointToFaceGraph* graph = GetPointGraph())
    CombinePointNeighbours(*this, *graph, helper.GetScratchSet(), helper.GetSet(), a, b, type);
  return helper.SetToArray(count);
}

const int* CFaceList::GetPointsConnectedToEdge(CFaceGraphHelper& helper, int a, int b, int& count,
                                               bool excludeEdgePoints) {
  count = 0;
  CHashTable<int>& set = helper.GetSet();
  set.Clear();
  if (a == b || GetPointGraph() == nullptr) return nullptr;
  CHashTable<int> shared;
  if (GetFacesConnectedToPoints(shared, a, b, CONNECT_SHARED, true) == 0) return nullptr;
  for (unsigned int pos = shared.GetFirst(); pos != kHashEndPosition;) {
    int n = 0;
    const int* c = GetIndexes(static_cast<unsigned int>(shared.GetNext(pos)), n);
    InsertAll(set, c, n);
  }
  if (set.GetCount() == 2) {
    set.Clear();
    return nullptr;
  }
  if (excludeEdgePoints) {
    set.Remove(a);
    set.Remove(b);
  }
  return helper.SetToArray(count);
}

int CFaceList::GetFacesByOppositeEdges(CFaceGraphHelper& helper, int a, int b, int mode, CEdgeToFaceGraph& out) {
  out.Clear();
  if (GetPointGraph() == nullptr) return 0;
  // The faces with both points among their first three corners.
  int sharedCount = 0;
  const int* sharedFaces = GetFacesConnectedToPoints(helper, a, b, CONNECT_SHARED, sharedCount);
  std::vector<int> around;
  std::vector<int> thirds;
  for (int i = 0; i < sharedCount; ++i) {
    int n = 0;
    const int* c = GetIndexes(static_cast<unsigned int>(sharedFaces[i]), n);
    if (n < 3) continue;
    const int* end = c + 3;
    if (std::find(c, end, a) == end || std::find(c, end, b) == end) continue;
    for (const int* p = c; p != end; ++p) {
      if (*p == a || *p == b) continue;
      around.push_back(sharedFaces[i]);
      thirds.push_back(*p);
      break;
    }
  }
  if (around.empty()) return 0;
  std::sort(around.begin(), around.end());
  // Each side taken is entered with the faces that use it.
  CHashTable<int> sideFaces;
  auto takeSide = [&](int p, int o) {
    GetFacesConnectedToPoints(sideFaces, p, o, CONNECT_SHARED, true);
    const C3DEdge side(p, o);
    for (unsigned int pos = sideFaces.GetFirst(); pos != kHashEndPosition;) {
      const int f = sideFaces.GetNext(pos);
      if ((mode & 4) != 0 && std::binary_search(around.begin(), around.end(), f)) continue;
      out.AddAssociation(side, f);
    }
  };
  for (int o : thirds) {
    if ((mode & 1) != 0) takeSide(a, o);
    if ((mode & 2) != 0) takeSide(b, o);
  }
  out.Convert();
  return static_cast<int>(out.GetCount());
}

namespace {

// Whether the faces of the set form one part over shared points of the
// point graph.
bool IsConnectedSet(const CFaceList& list, const CHashTable<int>& faces) {
  if (faces.GetCount() == 0) return true;
  unsigned int pos = faces.GetFirst();
  const int seed = faces.GetNext(pos);
  CHashTable<int> visited;
  visited.InitHashTable(faces.GetCount());
  visited.Insert(seed);
  std::vector<int> stack;
  stack.reserve(5);
  stack.push_back(seed);
  while (!stack.empty()) {
    const int f = stack.back();
    stack.pop_back();
    int n = 0;
    const int* c = list.GetIndexes(static_cast<unsigned int>(f), n);
    for (int k = 0; k < n; ++k) {
      int count = 0;
      const int* around = list.GetFacesConnectedToPoint(c[k], count);
      for (int i = 0; i < count; ++i)
        if (faces.IsFound(around[i]) && visited.Insert(around[i])) stack.push_back(around[i]);
    }
  }
  return visited.GetCount() == faces.GetCount();
}

}  // namespace

bool CFaceList::AreFacesConnected(const CGeomInfo* info, CHashTable<int>& faces) {
  // The point graph is used under a reference of the call, given back at
  // the end: the graph stays while other users hold theirs.
  InitPointToFaceGraph(info);
  const bool connected = IsConnectedSet(*this, faces);
  DeletePointToFaceGraph();
  return connected;
}

void CFaceList::GetEdgesOnBorder(CEdgeToFaceGraph& out, CHashTable<int>& faces) {
  out.Clear();
  // Each side of the set's faces with its face, or -1 once a second face
  // uses it.
  CHashMap<C3DEdge, const C3DEdge&, int> sides;
  sides.InitHashTable(3 * faces.GetCount());
  for (unsigned int pos = faces.GetFirst(); pos != kHashEndPosition;) {
    const int f = faces.GetNext(pos);
    if (f < 0) continue;
    int n = 0;
    const int* c = GetIndexes(static_cast<unsigned int>(f), n);
    for (int k = 0; k < n; ++k) {
      const C3DEdge side(c[k], c[k + 1 == n ? 0 : k + 1]);
      int* value = sides.Find(side);
      if (value == nullptr)
        sides.Insert(side, f);
      else
        *value = -1;
    }
  }
  for (unsigned int pos = sides.GetFirst(); pos != kHashEndPosition;) {
    C3DEdge side;
    int face = 0;
    sides.GetNext(pos, side, face);
    if (face != -1) out.AddAssociation(side, face);
  }
  out.Convert();
  out.FreeExtra();
}

void CFaceList::SetBorderFacesStatus() {
  if (m_edgeToFaceGraph == nullptr) return;
  const CEdgeToFaceGraph& graph = *m_edgeToFaceGraph;
  for (unsigned int i = 0; i < graph.GetCount(); ++i) {
    unsigned int n = 0;
    const int* faces = graph.GetFaces(i, n);
    if (n == 1) SetFaceFlag(static_cast<unsigned int>(faces[0]), FACE_BORDER, true);
  }
}

bool CFaceList::IsIsolatedFace(int face) const {
  const CPointToFaceGraph* graph = GetPointGraph();
  if (graph == nullptr || face < 0 || static_cast<unsigned int>(face) >= GetSize()) return false;
  int n = 0;
  const int* c = GetIndexes(static_cast<unsigned int>(face), n);
  for (int k = 0; k < n; ++k)
    if (graph->GetCount(c[k]) > 1) return false;
  return true;
}
