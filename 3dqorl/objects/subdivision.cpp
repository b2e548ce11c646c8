// One level of Loop (triangles) or Catmull-Clark (quadrangles) refinement.
//
// The level works on flat copies of the faces and positions: a point-to-face
// table (each point's faces in ascending order), the edges numbered by
// their two ends in either orientation, and the new points appended in
// the order the faces first need them (vertex points, edge points and, for
// quadrangles, face points). Coordinates are single precision: weights are
// formed in single precision, each product is taken in double precision and
// rounded, and the sums are single precision.
#include "3dqorl/objects/subdivision.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <iterator>
#include <vector>

#include "3dqorl/objects/channel.h"
#include "3dqorl/objects/geom_object.h"

namespace {

constexpr int kNone = -1;
// The status bits the border test owns.
constexpr unsigned int kBorderStatusBits = POINT_BORDER | POINT_INNER_EDGE | POINT_NEAR_BORDER;

// Numbers the sides of faces by edge: sides with the same two ends, in
// either orientation, get the same id. The sides of face i are (c[k],
// c[k + 1]) over its corners c = corners + i x k; every corner lies in
// 0 .. range-1. The sides are bucketed by their smaller end (a counting
// sort), each bucket ordered by the larger end, so that the whole pass reads
// and writes memory in order. ids receives an id per side; the number of
// edges.
uint32_t NumberEdges(const int* corners, size_t faces, int k, int range, std::vector<uint32_t>& ids) {
  const size_t sides = faces * size_t(k);
  std::vector<uint32_t> start(size_t(range) + 1, 0);
  auto ends = [&](size_t side, uint32_t& low, uint32_t& high) {
    const size_t face = side / size_t(k), corner = side % size_t(k);
    const int* c = corners + face * size_t(k);
    const uint32_t a = uint32_t(c[corner]), b = uint32_t(c[(corner + 1) % size_t(k)]);
    low = std::min(a, b), high = std::max(a, b);
  };
  for (size_t s = 0; s < sides; ++s) {
    uint32_t low, high;
    ends(s, low, high);
    ++start[low + 1];
  }
  for (size_t p = 0; p < size_t(range); ++p) start[p + 1] += start[p];
  // Per bucket: the larger end in the high word, the side in the low word.
  std::vector<uint64_t> entries(sides);
  {
    std::vector<uint32_t> fill(start.begin(), start.end() - 1);
    for (size_t s = 0; s < sides; ++s) {
      uint32_t low, high;
      ends(s, low, high);
      entries[fill[low]++] = (uint64_t(high) << 32) | uint32_t(s);
    }
  }
  ids.resize(sides);
  uint32_t count = 0;
  for (size_t p = 0; p < size_t(range); ++p) {
    uint64_t* first = entries.data() + start[p];
    uint64_t* last = entries.data() + start[p + 1];
    std::sort(first, last);
    for (uint64_t* e = first; e != last; ++e) {
      if (e != first && (*e >> 32) != (e[-1] >> 32)) ++count;
      ids[uint32_t(*e)] = count;
    }
    if (first != last) ++count;
  }
  return count;
}

inline float Mul(float w, float x) { return float(double(w) * double(x)); }

// Where a new point comes from: a vertex (b == kVertex), the face point of
// refined face a (b == kFacePoint), or the edge (a, b).
struct Origin {
  static constexpr int32_t kVertex = -1, kFacePoint = -2;
  int32_t a;
  int32_t b;
};

// The appended sorted-unique values of a small scratch list.
inline void SortUnique(std::vector<int>& values) {
  std::sort(values.begin(), values.end());
  values.erase(std::unique(values.begin(), values.end()), values.end());
}

class CRefiner {
 public:
  CRefiner(const C3DPointList& points, const C3DFaceList& faces, unsigned int corners)
      : m_points(points), m_sourceFaces(faces), m_k(int(corners)) {}

  // False when no face qualifies.
  bool Build();
  // The new lists and channel set for object.
  void Apply(C3DGeomObject& object);

 private:
  const int* Corners(int face) const { return m_corners.data() + size_t(face) * size_t(m_k); }
  const float* Position(int point) const { return m_xyz.data() + 3 * size_t(point); }
  float* NewPosition(int point) { return m_newXyz.data() + 3 * size_t(point); }
  int Append(Origin origin, int copyOf) {
    const int index = int(m_origins.size());
    m_origins.push_back(origin);
    m_copyOf.push_back(copyOf);
    m_newXyz.insert(m_newXyz.end(), 3, 0.0f);
    return index;
  }
  // The faces using both points (ascending), into m_shared.
  void SharedFaces(int a, int b);
  void SideNeighbours(int v);
  int VertexPoint(int v);
  int LoopVertex(int v);
  int CatmullClarkVertex(int v);
  int EdgePoint(int side, int a, int b);
  int FacePoint(int face);

  void WriteFaces(C3DFaceList& target) const;
  void WritePoints(C3DPointList& target) const;
  // The channel of the new set rebuilt from source; false when it cannot
  // follow (no face list and not one value per point).
  bool RefineChannel(const CChannel& source, CChannel& target) const;
  bool RefineChannelFaces(const CChannel& source, CChannel& target) const;
  bool RefinePointChannel(const CChannel& source, CChannel& target) const;

  const C3DPointList& m_points;
  const C3DFaceList& m_sourceFaces;
  const int m_k;
  int m_pointCount = 0;

  // The refined faces: their indices in the source list and their corners.
  std::vector<unsigned int> m_faces;
  std::vector<int> m_corners;
  std::vector<float> m_xyz;
  // Point to faces: the faces of point p are m_around[m_first[p] ..
  // m_first[p + 1]).
  std::vector<uint32_t> m_first;
  std::vector<uint32_t> m_around;
  // The edge of every face side, and per edge the number of sides on it and
  // its new point.
  std::vector<uint32_t> m_sideEdge;
  std::vector<uint32_t> m_edgeSides;
  std::vector<int> m_edgePoint;
  // Per source point: border status bits and new point.
  std::vector<uint8_t> m_status;
  std::vector<int> m_vertexPoint;
  std::vector<int> m_facePoint;

  // The new points, and the new faces' corners (four faces per refined face).
  std::vector<Origin> m_origins;
  std::vector<int> m_copyOf;
  std::vector<float> m_newXyz;
  std::vector<int> m_newCorners;

  // Scratch lists.
  std::vector<uint32_t> m_shared;
  std::vector<int> m_near;
  std::vector<int> m_far;
};

bool CRefiner::Build() {
  m_pointCount = m_points.GetSize();
  const unsigned int faceCount = m_sourceFaces.GetSize();
  for (unsigned int f = 0; f < faceCount; ++f) {
    if (m_sourceFaces.IsFaceOneFlagSet(f, kFaceSkipMask)) continue;
    int n = 0;
    const int* c = m_sourceFaces.GetIndexes(f, n);
    if (n != m_k) continue;
    // A corner naming no point cannot be refined.
    if (!std::all_of(c, c + n, [this](int p) { return p >= 0 && p < m_pointCount; })) continue;
    m_faces.push_back(f);
    m_corners.insert(m_corners.end(), c, c + n);
  }
  // Four new faces per face must stay countable by the face list.
  if (m_faces.empty() || m_faces.size() > size_t(INT_MAX) / 4) return false;
  const size_t nf = m_faces.size(), sides = nf * size_t(m_k);

  m_xyz.resize(3 * size_t(m_pointCount));
  {
    const XRecordRun<const C3DTPoint<float>> run = m_points.Records();
    for (int p = 0; p < m_pointCount; ++p) {
      const C3DTPoint<float>& q = run[p];
      m_xyz[3 * size_t(p)] = q.x, m_xyz[3 * size_t(p) + 1] = q.y, m_xyz[3 * size_t(p) + 2] = q.z;
    }
  }

  // Point to faces, each face once per point.
  m_first.assign(size_t(m_pointCount) + 1, 0);
  auto repeated = [](const int* c, int k) { return std::find(c, c + k, c[k]) != c + k; };
  for (size_t i = 0; i < nf; ++i) {
    const int* c = Corners(int(i));
    for (int k = 0; k < m_k; ++k)
      if (!repeated(c, k)) ++m_first[size_t(c[k]) + 1];
  }
  for (size_t p = 0; p < size_t(m_pointCount); ++p) m_first[p + 1] += m_first[p];
  m_around.resize(m_first.back());
  {
    std::vector<uint32_t> fill(m_first.begin(), m_first.end() - 1);
    for (size_t i = 0; i < nf; ++i) {
      const int* c = Corners(int(i));
      for (int k = 0; k < m_k; ++k)
        if (!repeated(c, k)) m_around[fill[size_t(c[k])]++] = uint32_t(i);
    }
  }

  // Edges and border status: an edge of one face makes both ends border
  // points, any other edge marks its ends as on an inner edge.
  const uint32_t edgeCount = NumberEdges(m_corners.data(), nf, m_k, m_pointCount, m_sideEdge);
  m_edgeSides.assign(edgeCount, 0);
  for (uint32_t e : m_sideEdge) ++m_edgeSides[e];
  m_status.assign(size_t(m_pointCount), 0);
  for (size_t i = 0; i < nf; ++i) {
    const int* c = Corners(int(i));
    for (int k = 0; k < m_k; ++k) {
      const int a = c[k], b = c[(k + 1) % m_k];
      if (a == b) continue;
      const uint8_t bit = m_edgeSides[m_sideEdge[i * size_t(m_k) + size_t(k)]] == 1 ? POINT_BORDER : POINT_INNER_EDGE;
      m_status[size_t(a)] |= bit;
      m_status[size_t(b)] |= bit;
    }
  }

  const size_t room = size_t(m_pointCount) + edgeCount + (m_k == 4 ? nf : 0);
  m_origins.reserve(room);
  m_copyOf.reserve(room);
  m_newXyz.reserve(3 * room);
  m_edgePoint.assign(edgeCount, kNone);
  m_vertexPoint.assign(size_t(m_pointCount), kNone);
  if (m_k == 4) m_facePoint.assign(nf, kNone);
  m_newCorners.resize(4 * sides);

  int* out = m_newCorners.data();
  for (size_t i = 0; i < nf; ++i) {
    const int* c = Corners(int(i));
    const size_t side = i * size_t(m_k);
    if (m_k == 3) {
      const int A = VertexPoint(c[0]), B = VertexPoint(c[1]), C = VertexPoint(c[2]);
      const int E0 = EdgePoint(int(side), c[0], c[1]);
      const int E1 = EdgePoint(int(side) + 1, c[1], c[2]);
      const int E2 = EdgePoint(int(side) + 2, c[2], c[0]);
      const int pattern[12] = {A, E0, E2, B, E1, E0, C, E2, E1, E0, E1, E2};
      out = std::copy(pattern, pattern + 12, out);
    } else {
      const int F = FacePoint(int(i));
      int V[4], E[4];
      for (int k = 0; k < 4; ++k) V[k] = VertexPoint(c[k]);
      for (int k = 0; k < 4; ++k) E[k] = EdgePoint(int(side) + k, c[k], c[(k + 1) % 4]);
      for (int k = 0; k < 4; ++k) {
        const int face[4] = {V[k], E[k], F, E[(k + 3) % 4]};
        out = std::copy(face, face + 4, out);
      }
    }
  }
  return true;
}

void CRefiner::SharedFaces(int a, int b) {
  m_shared.clear();
  const uint32_t* x = m_around.data() + m_first[size_t(a)];
  const uint32_t* xEnd = m_around.data() + m_first[size_t(a) + 1];
  const uint32_t* y = m_around.data() + m_first[size_t(b)];
  const uint32_t* yEnd = m_around.data() + m_first[size_t(b) + 1];
  std::set_intersection(x, xEnd, y, yEnd, std::back_inserter(m_shared));
}

// The points next to v along a side (m_near) and, for quadrangles, the
// corners of v's faces that are neither v nor next to it there (m_far),
// each once.
void CRefiner::SideNeighbours(int v) {
  m_near.clear();
  m_far.clear();
  for (uint32_t j = m_first[size_t(v)]; j < m_first[size_t(v) + 1]; ++j) {
    const int* c = Corners(int(m_around[j]));
    for (int k = 0; k < m_k; ++k) {
      const int prev = c[(k + m_k - 1) % m_k], next = c[(k + 1) % m_k];
      if (c[k] == v) {
        if (prev != v) m_near.push_back(prev);
        if (next != v) m_near.push_back(next);
      } else if (m_k == 4 && prev != v && next != v) {
        m_far.push_back(c[k]);
      }
    }
  }
  SortUnique(m_near);
  SortUnique(m_far);
}

int CRefiner::VertexPoint(int v) {
  int& slot = m_vertexPoint[size_t(v)];
  if (slot == kNone) {
    // A border point stays where it is.
    slot = (m_status[size_t(v)] & POINT_BORDER) ? Append({v, Origin::kVertex}, v)
           : m_k == 3                           ? LoopVertex(v)
                                                : CatmullClarkVertex(v);
  }
  return slot;
}

int CRefiner::LoopVertex(int v) {
  SideNeighbours(v);
  const int n = int(m_near.size());
  if (n == 0) return Append({v, Origin::kVertex}, v);
  float sum[3] = {0, 0, 0};
  for (int p : m_near)
    for (int d = 0; d < 3; ++d) sum[d] += Position(p)[d];
  const float beta = n == 3 ? 3.0f / 16.0f : 3.0f / (8.0f * float(n));
  const float self = 1.0f - float(n) * beta;
  const int index = Append({v, Origin::kVertex}, kNone);
  float* q = NewPosition(index);
  for (int d = 0; d < 3; ++d) q[d] = Mul(self, Position(v)[d]) + Mul(beta, sum[d]);
  return index;
}

int CRefiner::CatmullClarkVertex(int v) {
  SideNeighbours(v);
  const int n = int(m_near.size());
  // Unlike a regular inner point (as many diagonals as sides), the point
  // stays.
  if (n == 0 || n != int(m_far.size())) return Append({v, Origin::kVertex}, v);
  float sumNear[3] = {0, 0, 0}, sumFar[3] = {0, 0, 0};
  for (int p : m_near)
    for (int d = 0; d < 3; ++d) sumNear[d] += Position(p)[d];
  for (int p : m_far)
    for (int d = 0; d < 3; ++d) sumFar[d] += Position(p)[d];
  const float a = 1.5f / float(n), b = 0.25f / float(n);
  const float self = 1.0f - a - b, wNear = a / float(n), wFar = b / float(n);
  const int index = Append({v, Origin::kVertex}, kNone);
  float* q = NewPosition(index);
  for (int d = 0; d < 3; ++d) q[d] = Mul(self, Position(v)[d]) + Mul(wNear, sumNear[d]) + Mul(wFar, sumFar[d]);
  return index;
}

int CRefiner::EdgePoint(int side, int a, int b) {
  int& slot = m_edgePoint[m_sideEdge[size_t(side)]];
  if (slot != kNone) return slot;
  const float* p = Position(a);
  const float* q = Position(b);
  float ends[3];
  for (int d = 0; d < 3; ++d) ends[d] = p[d] + q[d];
  bool smooth = false;
  float other[3] = {0, 0, 0};
  if (a != b) {
    SharedFaces(a, b);
    if (m_k == 3) {
      // The corners opposite the edge in its faces, each once.
      m_far.clear();
      for (uint32_t f : m_shared)
        for (int k = 0; k < 3; ++k) {
          const int c = Corners(int(f))[k];
          if (c != a && c != b) m_far.push_back(c);
        }
      SortUnique(m_far);
      if (m_far.size() == 2) {
        smooth = true;
        for (int d = 0; d < 3; ++d) other[d] = Position(m_far[0])[d] + Position(m_far[1])[d];
      }
    } else if (m_shared.size() == 2) {
      smooth = true;
      const int f = FacePoint(int(m_shared[0])), g = FacePoint(int(m_shared[1]));
      for (int d = 0; d < 3; ++d) other[d] = NewPosition(f)[d] + NewPosition(g)[d];
    }
  }
  slot = Append({a, b}, kNone);
  float* r = NewPosition(slot);
  for (int d = 0; d < 3; ++d) {
    if (!smooth)
      r[d] = Mul(0.5f, ends[d]);
    else if (m_k == 3)
      r[d] = Mul(0.375f, ends[d]) + Mul(0.125f, other[d]);
    else
      r[d] = Mul(0.25f, ends[d] + other[d]);
  }
  return slot;
}

int CRefiner::FacePoint(int face) {
  int& slot = m_facePoint[size_t(face)];
  if (slot != kNone) return slot;
  const int* c = Corners(face);
  double centre[3] = {0, 0, 0};
  for (int k = 0; k < m_k; ++k)
    for (int d = 0; d < 3; ++d) centre[d] += Position(c[k])[d];
  slot = Append({face, Origin::kFacePoint}, kNone);
  float* r = NewPosition(slot);
  for (int d = 0; d < 3; ++d) r[d] = float(centre[d] / m_k);
  return slot;
}

void CRefiner::WritePoints(C3DPointList& target) const {
  const int count = int(m_origins.size());
  target.SetSize(count);
  for (int i = 0; i < count; ++i) {
    if (m_copyOf[size_t(i)] != kNone) {
      const int source = m_copyOf[size_t(i)];
      target.CopyPoint(i, source, m_points);
      C3DTPoint<float>& p = *target[i];
      p.flags = (p.flags & ~kBorderStatusBits) | m_status[size_t(source)];
    } else {
      C3DTPoint<float>& p = *target[i];
      const float* q = m_newXyz.data() + 3 * size_t(i);
      p.Set(q[0], q[1], q[2]);
      p.flags = 0;
    }
  }
}

void CRefiner::WriteFaces(C3DFaceList& target) const {
  const size_t nf = m_faces.size();
  target.SetSize(int(4 * nf), m_k, CFaceList::SETSIZE_NORMAL, -1);
  const CDataChunk& chunks = m_sourceFaces.GetDataChunks();
  const int* corners = m_newCorners.data();
  for (size_t j = 0; j < 4 * nf; ++j, corners += m_k) {
    int* out = target.SetFaceSize(unsigned(j), m_k);
    std::copy(corners, corners + m_k, out);
    target.GetDataChunks().CopyData(unsigned(j), m_faces[j / 4], chunks);
  }
}

bool CRefiner::RefineChannel(const CChannel& source, CChannel& target) const {
  if (source.GetPointList() == nullptr || target.GetPointList() == nullptr) return false;
  if (source.GetFaceList() != nullptr && target.GetFaceList() != nullptr) return RefineChannelFaces(source, target);
  if (source.GetFaceList() == nullptr && target.GetFaceList() == nullptr) return RefinePointChannel(source, target);
  return false;
}

// Averages of channel values, in the value kind's own dimension.
void Average(const CPointList& values, const int* indices, int count, CPt& out) {
  C4DPoint sum, value;
  for (int k = 0; k < count; ++k) {
    values[indices[k]]->To4DPoint(value);
    if (k == 0)
      sum = value;
    else
      sum += value;
  }
  sum /= double(count);
  out = sum;
}

bool CRefiner::RefineChannelFaces(const CChannel& source, CChannel& target) const {
  const CFaceList& from = *source.GetFaceList();
  const CPointList& values = *source.GetPointList();
  CFaceList& faces = *target.GetFaceList();
  CPointList& newValues = *target.GetPointList();
  const int valueCount = values.GetSize();
  const size_t nf = m_faces.size();

  // The refined faces whose channel face holds a value at every corner, and
  // those values.
  std::vector<uint32_t> withValues;
  std::vector<int> corners;
  for (size_t i = 0; i < nf; ++i) {
    const unsigned int f = m_faces[i];
    if (f >= from.GetSize() || from.IsFaceOneFlagSet(f, kFaceSkipMask)) continue;
    int n = 0;
    const int* c = from.GetIndexes(f, n);
    if (n != m_k || !std::all_of(c, c + n, [valueCount](int v) { return v >= 0 && v < valueCount; })) continue;
    withValues.push_back(uint32_t(i));
    corners.insert(corners.end(), c, c + n);
  }
  std::vector<uint32_t> sideEdge;
  const uint32_t edgeCount = NumberEdges(corners.data(), withValues.size(), m_k, valueCount, sideEdge);

  faces.RemoveAll();
  faces.SetSize(int(4 * nf), m_k, CFaceList::SETSIZE_NORMAL, -1);
  newValues.RemoveAll();
  newValues.SetSize(int(std::min<size_t>(size_t(valueCount) + edgeCount + (m_k == 4 ? withValues.size() : 0),
                                         0x7FFFFFFF)));
  std::vector<int> valuePoint(size_t(valueCount), kNone), edgeValue(edgeCount, kNone);
  int created = 0;
  size_t next = 0;
  for (size_t i = 0; i < nf; ++i) {
    const unsigned int f = m_faces[i];
    const unsigned int first = unsigned(4 * i);
    if (f < from.GetSize())
      for (unsigned int j = 0; j < 4; ++j) faces.GetDataChunks().CopyData(first + j, f, from.GetDataChunks());
    if (next == withValues.size() || withValues[next] != i) {
      // A face without values only takes its properties; one whose values
      // cannot be read carries no data.
      if (f >= from.GetSize() || !from.IsFaceOneFlagSet(f, kFaceSkipMask))
        faces.SetFacesFlags(first, first + 4, kFaceSkipMask, true);
      continue;
    }
    const int* c = corners.data() + next * size_t(m_k);
    const uint32_t* sides = sideEdge.data() + next * size_t(m_k);
    ++next;
    int V[4], E[4], F = kNone;
    for (int k = 0; k < m_k; ++k) {
      int& slot = valuePoint[size_t(c[k])];
      if (slot == kNone) {
        slot = created++;
        newValues.CopyPoint(slot, c[k], values);
      }
      V[k] = slot;
    }
    for (int k = 0; k < m_k; ++k) {
      int& slot = edgeValue[sides[k]];
      if (slot == kNone) {
        const int pair[2] = {c[k], c[(k + 1) % m_k]};
        slot = created++;
        Average(values, pair, 2, *newValues[slot]);
      }
      E[k] = slot;
    }
    if (m_k == 4) {
      F = created++;
      Average(values, c, 4, *newValues[F]);
    }
    for (int j = 0; j < 4; ++j) {
      int* out = faces.SetFaceSize(first + unsigned(j), m_k);
      if (m_k == 3) {
        const int pattern[4][3] = {{V[0], E[0], E[2]}, {V[1], E[1], E[0]}, {V[2], E[2], E[1]}, {E[0], E[1], E[2]}};
        std::copy(pattern[j], pattern[j] + 3, out);
      } else {
        const int quad[4] = {V[j], E[j], F, E[(j + 3) % 4]};
        std::copy(quad, quad + 4, out);
      }
    }
  }
  newValues.SetSize(created);
  newValues.FreeExtra();
  return true;
}

// One value per object point: each new point takes the value of its vertex,
// the average of its edge's ends or the centre of its face.
bool CRefiner::RefinePointChannel(const CChannel& source, CChannel& target) const {
  const CPointList& values = *source.GetPointList();
  if (values.GetSize() != m_pointCount) return false;
  CPointList& newValues = *target.GetPointList();
  const int count = int(m_origins.size());
  newValues.RemoveAll();
  newValues.SetSize(count);
  for (int i = 0; i < count; ++i) {
    const Origin& o = m_origins[size_t(i)];
    if (o.b == Origin::kVertex) {
      newValues.CopyPoint(i, o.a, values);
    } else if (o.b == Origin::kFacePoint) {
      Average(values, Corners(o.a), m_k, *newValues[i]);
    } else {
      const int pair[2] = {o.a, o.b};
      Average(values, pair, 2, *newValues[i]);
    }
  }
  return true;
}

void CRefiner::Apply(C3DGeomObject& object) {
  auto* points = new C3DPointList(const_cast<C3DPointList*>(&m_points));
  auto* faces = new C3DFaceList(const_cast<C3DFaceList*>(&m_sourceFaces));
  auto* channels = new CDependentChannels;
  try {
    WritePoints(*points);
    WriteFaces(*faces);
    // Point and face normals are rebuilt on demand from the new geometry.
    const CDependentChannels* sources = object.GetChannels();
    if (sources != nullptr && sources->GetSize() != 0) {
      channels->CopyChannels(sources, kAllChannelTypes & ~(CHANNEL_POINT_NORMAL | CHANNEL_FACE_NORMAL), 1 | 8 | 0x10);
      for (int i = channels->GetSize() - 1; i >= 0; --i) {
        CChannel* target = channels->GetChannelByIndex(unsigned(i));
        const CChannel* source = sources->GetChannelByID(target->GetChannelID(), target->GetType());
        if (source == nullptr || !RefineChannel(*source, *target)) channels->RemoveChannel(target, true);
      }
    }
  } catch (...) {
    DeleteMe(points);
    DeleteMe(faces);
    DeleteMe(channels);
    throw;
  }
  object.SetPointList(points, true);
  object.SetFaceList(faces, true);
  object.SetChannels(channels, true);
}

}  // namespace

bool SubdivideFaces(C3DGeomObject& object, unsigned int corners) {
  if ((corners != 3 && corners != 4) || object.GetPointList() == nullptr || object.GetFaceList() == nullptr)
    return false;
  CRefiner refiner(*object.GetPointList(), *object.GetFaceList(), corners);
  if (!refiner.Build()) return false;
  refiner.Apply(object);
  return true;
}

int CapSubdivisionLevel(uint64_t refined, uint64_t kept, int level, uint64_t budget) {
  int levels = 0;
  // One more level fits while 4 x faces + kept stays within the budget.
  for (uint64_t faces = refined; levels < level && kept <= budget && faces <= (budget - kept) / 4; ++levels) faces *= 4;
  return levels;
}
