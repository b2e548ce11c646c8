// Normal channels: one normal per face, smoothed normals per corner grouped
// by the smoothing angle and shared across the object, and explicit normals
// with their recomputation, generation, normalisation and break marks.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "3dqorl/geometry/face_geometry.h"
#include "3dqorl/geometry/face_graph.h"
#include "3dqorl/geometry/face_list_3d.h"
#include "3dqorl/geometry/geom_info.h"
#include "3dqorl/objects/channel_face_walk.h"
#include "3dqorl/objects/channel_kinds.h"
#include "3dqorl/objects/dependent_channels.h"
#include "3dqorl/objects/normal_contribution.h"
#include "qorltools/runtime/hash_mix.h"
#include "qorltools/runtime/math_constants.h"
#include "qorltools/runtime/xtime.h"
#include "qorltools/services/log_file.h"

namespace {

using Vector = C3DTVector<float>;

constexpr unsigned int kUnset = 0x4;     // no usable normal
constexpr unsigned int kComputed = 0x8;  // recomputed from the faces
constexpr unsigned int kRemoved = 0x2;   // marked for removal

// One bound serves three measures: a product of two lengths in Cosine, a product of squared
// lengths in NormalEdgeWeight and a single component in Normalize. Changing it moves all three.
constexpr double kNull = 1e-15;

// The cosine of an angle, held above -1 so that a half-turn still separates
// opposite faces.
double Threshold(double cosine) { return cosine <= -1.0 ? -0.999999 : cosine; }

// Cosine of the angle between two vectors, 0 when either is null.
double Cosine(const Vector& a, const Vector& b) {
  // Rounding can push the quotient a little past 1, for which acos would return NaN; the clamp
  // prevents that. The 0 for a null vector reads as a right angle, so under a smoothing angle of
  // 30 degrees (cosine 0.866) a null face normal counts as separate.
  const double l = a.Length() * b.Length();
  if (l < kNull) return 0.0;
  return std::clamp((a * b) / l, -1.0, 1.0);
}

// Two explicit normals disagree when exactly one is unset, or neither is and
// they are farther apart than the angle of cosine c.
bool Disagree(const Vector& a, const Vector& b, double c) {
  // Two unset normals agree, so a stretch with no usable normals shows no break inside it. The
  // product of set normals is compared with c directly, without dividing by their lengths, so both
  // must be of unit length.
  const bool ua = (a.flags & kUnset) != 0, ub = (b.flags & kUnset) != 0;
  if (ua != ub) return true;
  return !ua && (a * b) < c;
}

// The distinct smoothed normals of an object with an open-addressed index:
// vectors are equal when x, y and z are exactly equal.
class CDistinctVectors {
 public:
  explicit CDistinctVectors(size_t expected) {
    // The capacity stays a power of two because slots are found by masking with size - 1. An
    // expected count of 100 gives 256 slots: 128 is still below 200.
    size_t capacity = 16;
    while (capacity < expected * 2) capacity <<= 1;
    m_slots.assign(capacity, -1);
    m_vectors.reserve(expected);
  }
  // The index of v, entered with the next index when new.
  int Find(const Vector& v) {
    // Growing before the search keeps the table at most half full, so the probe loop below meets
    // an empty slot and ends. With 16 slots, eight vectors fit and the next call doubles the
    // table, even if its vector turns out to be known.
    if ((m_vectors.size() + 1) * 2 > m_slots.size()) Grow();
    size_t slot = Hash(v) & (m_slots.size() - 1);
    while (m_slots[slot] >= 0) {
      const Vector& o = m_vectors[size_t(m_slots[slot])];
      if (o.x == v.x && o.y == v.y && o.z == v.z) return m_slots[slot];
      slot = (slot + 1) & (m_slots.size() - 1);
    }
    m_slots[slot] = int(m_vectors.size());
    m_vectors.push_back(v);
    return m_slots[slot];
  }
  const std::vector<Vector>& Vectors() const { return m_vectors; }

 private:
  // All three components count: normals of one surface often share their
  // sum. -0 hashes as 0, as it compares equal.
  static uint32_t Hash(const Vector& v) {
    auto bits = [](float f) {
      uint32_t b = 0;
      if (f != 0.0f) std::memcpy(&b, &f, 4);
      return b;
    };
    return xWangMix32(bits(v.x) * 0x9E3779B1u ^ xWangMix32(bits(v.y) * 0x85EBCA77u ^ xWangMix32(bits(v.z))));
  }
  // The stored vectors are already distinct, so they are placed without comparing them. Their
  // indexes don't change, which keeps the numbers that Find has handed out valid.
  void Grow() {
    std::vector<int> slots(m_slots.size() * 2, -1);
    for (size_t i = 0; i < m_vectors.size(); ++i) {
      size_t slot = Hash(m_vectors[i]) & (slots.size() - 1);
      while (slots[slot] >= 0) slot = (slot + 1) & (slots.size() - 1);
      slots[slot] = int(i);
    }
    m_slots.swap(slots);
  }

  // Each slot holds an index into m_vectors, or -1 when empty.
  std::vector<int> m_slots;
  // Kept in order of entry: the position here is the normal index that InitNormals writes into the
  // face corners.
  std::vector<Vector> m_vectors;
};

C3DFaceList* ObjectFaces(CGeomInfo* info) {
  return info != nullptr ? static_cast<C3DFaceList*>(info->GetSrcFaceList()) : nullptr;
}
C3DPointList* ObjectPoints(CGeomInfo* info) { return info != nullptr ? info->GetSrc3DPointList() : nullptr; }

}  // namespace

// ---------------------------------------------------------------------------
// Weighting

CFaceNormalContributionInfo::CFaceNormalContributionInfo(CGeomInfo* info) : m_geometry(info) {
  // Gathers what the weighting functions read. Without faces or points it stops before the face
  // normals are set up, so callers either check both lists first or ask IsValid before Add.
  m_faces = ObjectFaces(info);
  m_points = ObjectPoints(info);
  if (C3DGeomObject* object = info != nullptr ? info->GetGeomObject() : nullptr) m_mode = object->GetSmoothMode();
  if (m_faces == nullptr || m_points == nullptr) return;
  CDependentChannels* channels = info->GetSrcChannels();
  if (channels != nullptr) {
    CFaceNormalChannel* channel = channels->GetFaceNormalChannel();
    // The channel brings its normals up to date first, and its list is then borrowed. An object
    // without channels gets a list of its own below, and m_ownFaceNormals records that the
    // destructor must release it.
    channel->InitNormals(info);
    m_faceNormals = channel->GetNormalVectorList();
  } else {
    m_ownFaceNormals = new C3DVectorList;
    m_ownFaceNormals->SetSize(int(m_faces->GetSize()));
    C3DFace face;
    for (unsigned int f = 0; f < m_faces->GetSize(); ++f)
      if (!m_faces->IsFaceSkipped(f) && m_faces->GetFace(f, face)) face.GetNormal(info, *(*m_ownFaceNormals)[int(f)], true);
    m_faceNormals = m_ownFaceNormals;
  }
  InitNormalCallback(m_mode);
  InitUnormalizedNormal(m_mode);
}

CFaceNormalContributionInfo::~CFaceNormalContributionInfo() {
  if (m_unnormalized != nullptr) DeleteMe(m_unnormalized);
  if (m_ownFaceNormals != nullptr) DeleteMe(m_ownFaceNormals);
}

// Any mode not named here is weighted by area. InitUnormalizedNormal makes the same choice, since
// it builds its list for every mode but the unweighted and angle ones; a new mode has to be
// handled in both.
void CFaceNormalContributionInfo::InitNormalCallback(_NormalSmoothMode mode) {
  switch (mode) {
    case NORMAL_SMOOTH_UNWEIGHTED: m_function = NormalUnweight; break;
    case NORMAL_SMOOTH_EDGE: m_function = NormalEdgeWeight; break;
    case NORMAL_SMOOTH_ANGLE: m_function = NormalAngleWeight; break;
    default: m_function = NormalAreaWeight; break;
  }
}

// The area and edge weightings take their weight from the length of the unnormalised normal, so
// they need a second list. The other two work from the unit normals and do without it.
void CFaceNormalContributionInfo::InitUnormalizedNormal(_NormalSmoothMode mode) {
  if (m_unnormalized != nullptr) DeleteMe(m_unnormalized), m_unnormalized = nullptr;
  if (mode == NORMAL_SMOOTH_UNWEIGHTED || mode == NORMAL_SMOOTH_ANGLE || m_faces == nullptr) return;
  m_unnormalized = new C3DVectorList;
  m_unnormalized->SetSize(int(m_faces->GetSize()));
  C3DFace face;
  for (unsigned int f = 0; f < m_faces->GetSize(); ++f)
    if (!m_faces->IsFaceSkipped(f) && m_faces->GetFace(f, face))
      face.GetNormal(m_geometry, *(*m_unnormalized)[int(f)], false);
}

// The fallback gives callers a usable reference for a face without an entry. Otherwise the
// reference points into the list, so it must not be kept across a resize.
const C3DTVector<float>& CFaceNormalContributionInfo::GetFaceNormal(int face) const {
  static const Vector kDefault(1.0f, 0.0f, 0.0f);
  const Vector* n = m_faceNormals != nullptr ? m_faceNormals->ElementAt(face) : nullptr;
  return n != nullptr ? *n : kDefault;
}

// Adds one face's share at one point to sum, without normalising: the caller does that after the
// last face. The face, point and normal are passed to the weighting function through members, so
// one instance cannot serve two threads at once.
void CFaceNormalContributionInfo::Add(int face, int point, C3DTVector<float>& sum) {
  m_face = face;
  m_point = point;
  m_faceNormal = &GetFaceNormal(face);
  m_function(*this, sum);
}

// Finds the corner of the current face at the current point and stores the two edges that meet
// there in m_work. It fails if the point is not a corner of the face or a point is missing; a
// point used twice by a face counts at its first corner.
bool CFaceNormalContributionInfo::InitEdges() {
  int n = 0;
  const int* corners = m_faces->GetIndexes(unsigned(m_face), n);
  m_corner = -1;
  for (int k = 0; k < n && m_corner < 0; ++k)
    if (corners[k] == m_point) m_corner = k;
  if (m_corner < 0) return false;
  const C3DTPoint<float>* p = (*m_points)[m_point];
  // Adding n - 1 steps back one corner without going negative: from corner 0 of a quadrangle, (0 +
  // 3) % 4 is 3.
  const C3DTPoint<float>* prev = (*m_points)[corners[(m_corner + n - 1) % n]];
  const C3DTPoint<float>* next = (*m_points)[corners[(m_corner + 1) % n]];
  if (p == nullptr || prev == nullptr || next == nullptr) return false;
  // Both edges are built with the same argument order, so their angle comes out the same whichever
  // way the vectors run.
  m_work[0] = Vector(*p, *prev);
  m_work[1] = Vector(*p, *next);
  return true;
}

void CFaceNormalContributionInfo::NormalUnweight(CFaceNormalContributionInfo& info, C3DTVector<float>& sum) {
  info.m_corner = -1;
  sum.x += info.m_faceNormal->x, sum.y += info.m_faceNormal->y, sum.z += info.m_faceNormal->z;
}

void CFaceNormalContributionInfo::NormalAreaWeight(CFaceNormalContributionInfo& info, C3DTVector<float>& sum) {
  info.m_corner = -1;
  const Vector* u = info.m_unnormalized != nullptr ? info.m_unnormalized->ElementAt(info.m_face) : nullptr;
  if (u == nullptr) return;
  sum.x += u->x, sum.y += u->y, sum.z += u->z;
}

void CFaceNormalContributionInfo::NormalEdgeWeight(CFaceNormalContributionInfo& info, C3DTVector<float>& sum) {
  const Vector* u = info.m_unnormalized != nullptr ? info.m_unnormalized->ElementAt(info.m_face) : nullptr;
  if (u == nullptr) return;
  if (!info.InitEdges()) {
    sum.x += u->x, sum.y += u->y, sum.z += u->z;
    return;
  }
  // The product of the two squared edge lengths. Edges of lengths 3 and 4 give 9 * 16 = 144, so
  // the face's vector is divided by 144 and large faces no longer dominate small ones.
  const double h = (info.m_work[0] * info.m_work[0]) * (info.m_work[1] * info.m_work[1]);
  info.m_edgeProduct = h;
  // Written as a negation so that a NaN product also lands here. A corner with a null edge would
  // otherwise divide by zero; it falls back to the plain area weight.
  if (!(h > kNull)) {
    sum.x += u->x, sum.y += u->y, sum.z += u->z;
    return;
  }
  sum.x += float(u->x / h), sum.y += float(u->y / h), sum.z += float(u->z / h);
}

void CFaceNormalContributionInfo::NormalAngleWeight(CFaceNormalContributionInfo& info, C3DTVector<float>& sum) {
  // A right angle stands in when the corner cannot be found. A null edge ends up with the same
  // weight, because Cosine then returns 0.
  double alpha = std::acos(0.0);
  if (info.InitEdges()) alpha = std::acos(Cosine(info.m_work[0], info.m_work[1]));
  const Vector& n = *info.m_faceNormal;
  // Weighting by the corner angle makes the result independent of how a flat area is cut: coplanar
  // faces with corners of 30 and 60 degrees add as much as one face with 90.
  sum.x += float(n.x * alpha), sum.y += float(n.y * alpha), sum.z += float(n.z * alpha);
}

// ---------------------------------------------------------------------------
// Face normals

void CFaceNormalChannel::InitNormals(CGeomInfo* info) {
  // Does nothing while the channel is current, so callers can ask before each use. An object
  // without faces returns before the outdated flag is cleared, and a later call tries again.
  if (!IsOneFlagSet(CHANNEL_INVALID | CHANNEL_OUTDATED)) return;
  C3DFaceList* faces = ObjectFaces(info);
  if (faces == nullptr || faces->GetSize() == 0) return;
  SetFlag(CHANNEL_OUTDATED, false);
  C3DVectorList* normals = GetNormalVectorList();
  normals->SetSize(int(faces->GetSize()), true);
  C3DFace face;
  for (unsigned int f = 0; f < faces->GetSize(); ++f)
    if (!faces->IsFaceSkipped(f) && faces->GetFace(f, face)) face.GetNormal(info, *(*normals)[int(f)], true);
}

// ---------------------------------------------------------------------------
// Smoothed point normals

void CPointNormalChannel::InitNormals(CGeomInfo* info, float smoothAngle) {
  // The stored normals belong to one smoothing angle. Another angle, compared exactly, forces a
  // full recomputation even if the object has not changed.
  if (smoothAngle == m_smoothAngle && !IsOneFlagSet(CHANNEL_INVALID | CHANNEL_OUTDATED)) return;
  m_smoothAngle = smoothAngle;
  SetFlag(CHANNEL_OUTDATED, false);
  C3DFaceList* objectFaces = ObjectFaces(info);
  C3DPointList* objectPoints = ObjectPoints(info);
  if (objectFaces == nullptr || objectPoints == nullptr || objectFaces->GetSize() == 0 || objectPoints->GetSize() == 0)
    return;
  const long long started = timeGetTick();
  const int pointCount = objectPoints->GetSize();
  const unsigned int faceCount = objectFaces->GetSize();
  // The split marks are rebuilt from nothing: the loop over the points sets them again wherever a
  // face falls outside a group.
  objectPoints->SetPointsFlags(POINT_NORMAL_SPLIT, false);
  objectFaces->InitPointToFaceGraph(info);
  const CPointToFaceGraph* graph = objectFaces->GetPointGraph();
  CDistinctVectors known{size_t(pointCount)};
  CFaceNormalContributionInfo weights(info);

  CNormalFaceList* own = GetNormalFaceList();
  // The channel's faces run parallel to the object's, with the same face number and corner order,
  // which lets the loop below copy positions from one to the other.
  own->SetSize(*objectFaces, -1);
  // The faces that take no part, read once.
  std::vector<uint8_t> skipped(faceCount);
  for (unsigned int f = 0; f < faceCount; ++f) {
    skipped[f] = objectFaces->IsFaceSkipped(f);
    if (objectFaces->IsFaceFlagSet(f, FACE_INVALID)) {
      own->SetFaceSize(f, 0);
      own->SetFaceFlags(f, FACE_INVALID | FACE_UNDEFINED, true);
      continue;
    }
    const int n = objectFaces->GetFaceSize(f);
    int* corners = own->SetFaceSize(f, n);
    // Corners that no group reaches, such as those of a face that is skipped but not invalid, keep
    // index 0.
    if (corners != nullptr) std::fill(corners, corners + n, 0);
    own->SetFaceFlags(f, FACE_UNDEFINED, false);
    own->SetFaceFlags(f, FACE_INVALID, n < 3);
  }

  const double threshold = Threshold(double(std::cos(smoothAngle)));
  // One entry per face around the current point: 0 waiting, 1 finished or skipped, 2 in the group
  // being gathered.
  std::vector<uint8_t> state;
  state.reserve(10);
  for (int p = 0; p < pointCount && graph != nullptr; ++p) {
    unsigned int n = 0;
    const int* faces = graph->GetFaces(p, n);
    state.assign(n, 0);
    unsigned int start = 0;
    while (start < n) {
      if (skipped[unsigned(faces[start])]) {
        state[start] = 1;
      } else {
        // Each waiting face is compared with the seed and not with its neighbours, so the groups
        // depend on the order of the faces. With a 30 degree limit and normals at 0, 20 and 40
        // degrees, the first takes the second (cosine 0.94), while the third (0.77) starts its own
        // group although it is 20 degrees from the second.
        const Vector& seed = weights.GetFaceNormal(faces[start]);
        Vector sum(0.0f, 0.0f, 0.0f);
        for (unsigned int j = start; j < n; ++j) {
          if (state[j] == 1) continue;
          if (skipped[unsigned(faces[j])]) {
            state[j] = 1;
            continue;
          }
          // The seed joins without a test. A null seed normal has cosine 0 even with itself, and
          // if it were left waiting, start would never advance and the loop would not end.
          if (j != start && Cosine(seed, weights.GetFaceNormal(faces[j])) < threshold) {
            (*objectPoints)[p]->flags |= POINT_NORMAL_SPLIT;
            continue;
          }
          weights.Add(faces[j], p, sum);
          state[j] = 2;
        }
        // Normalising comes before the lookup so that equal directions of different weight can
        // share an entry: (0, 0, 2) and (0, 0, 4) both become (0, 0, 1).
        sum.Normalize();
        const int index = known.Find(sum);
        for (unsigned int j = start; j < n; ++j) {
          if (state[j] != 2) continue;
          state[j] = 1;
          int m = 0, k = 0;
          const int* points = objectFaces->GetIndexes(unsigned(faces[j]), m);
          int* corners = own->GetIndexes(unsigned(faces[j]), k);
          // Compares every corner, so a face that uses the point more than once has all those
          // corners set.
          for (int c = 0; c < std::min(m, k); ++c)
            if (points[c] == p) corners[c] = index;
        }
      }
      while (start < n && state[start] != 0) ++start;
    }
  }

  const std::vector<Vector>& distinct = known.Vectors();
  C3DVectorList* normals = GetNormalVectorList();
  normals->SetSize(int(distinct.size()));
  for (size_t i = 0; i < distinct.size(); ++i) {
    Vector* v = (*normals)[int(i)];
    v->Set(distinct[i].x, distinct[i].y, distinct[i].z);
    v->flags = 0;
  }
  normals->FreeExtra();
  own->FreeExtra();
  objectFaces->DeletePointToFaceGraph();
  if (IsLogFileEnabled())
    WriteToLogFile("CPointNormalChannel::InitNormals time %d ms\n", int(timeGetTick() - started));
}

// Must run before the two lookups below: it stores the lists they read, and those pointers stay
// borrowed from the object and the explicit channel. An absent or invalid explicit channel clears
// its pair, which leaves the smoothed normals as the source.
void CPointNormalChannel::PrepareSmoothing(CGeomInfo* info, CSpecNormalChannel* spec) {
  if (spec == nullptr || spec->IsOneFlagSet(CHANNEL_INVALID)) {
    m_specFaces = nullptr;
    m_specVectors = nullptr;
  } else {
    m_specFaces = spec->GetNormalFaceList();
    m_specVectors = spec->GetNormalVectorList();
  }
  m_objectFaces = info != nullptr ? info->GetSrcFaceList() : nullptr;
  if (spec != nullptr) {
    C3DGeomObject* object = info != nullptr ? info->GetGeomObject() : nullptr;
    spec->ComputeNormals(info, object != nullptr ? object->GetSmoothMode() : NORMAL_SMOOTH_AREA);
  }
}

// An explicit normal wins; a skipped face or an unset normal falls through to the smoothed one.
// The source reads 2 for a stored explicit normal, 5 for one recomputed from the faces, 9 for a
// smoothed one and 0 when none is found.
const C3DTVector<float>* CPointNormalChannel::GetSmoothNormalByCorner(int face, int corner, unsigned int* source) const {
  if (source != nullptr) *source = 0;
  if (face < 0) return nullptr;
  if (m_specFaces != nullptr && m_specVectors != nullptr && !m_specFaces->IsFaceSkipped(unsigned(face))) {
    const Vector* n = m_specVectors->ElementAt(chwalk::ValueAt(*m_specFaces, unsigned(face), corner));
    if (n != nullptr && !(n->flags & kUnset)) {
      if (source != nullptr) *source = (n->flags & kComputed) ? 5 : 2;
      return n;
    }
  }
  const CNormalFaceList* own = GetNormalFaceList();
  // The smoothed list may be empty or shorter than the face number asked for, so both indexes are
  // checked before the corner array is read.
  if (unsigned(face) >= own->GetSize() || corner < 0 || corner >= own->GetFaceSize(unsigned(face))) return nullptr;
  int k = 0;
  const Vector* n = GetNormalVectorList()->ElementAt(own->GetIndexes(unsigned(face), k)[corner]);
  if (n != nullptr && source != nullptr) *source = 9;
  return n;
}

const C3DTVector<float>* CPointNormalChannel::GetSmoothNormalByIndex(int face, int point, unsigned int* source) const {
  // The object's face list translates the point into a corner number, which then holds for both
  // channels because their corners run in the same order.
  const int corner = m_objectFaces != nullptr ? chwalk::CornerOf(*m_objectFaces, unsigned(face), point) : -1;
  if (corner < 0) {
    if (source != nullptr) *source = 0;
    return nullptr;
  }
  return GetSmoothNormalByCorner(face, corner, source);
}

// ---------------------------------------------------------------------------
// Explicit normals

bool CSpecNormalChannel::Compare(const CPt* a, const CPt* b, double tolerance) const {
  const Vector& x = *static_cast<const Vector*>(a);
  const Vector& y = *static_cast<const Vector*>(b);
  // Zero tolerance compares components and ignores the flags. Otherwise the tolerance is a
  // fraction of a half-turn: 0.01 means 1.8 degrees, a cosine of about 0.9995.
  if (tolerance == 0.0) return x.x == y.x && x.y == y.y && x.z == y.z;
  if (a == b) return true;
  return !Disagree(x, y, std::cos(tolerance * kPi));
}

// Refreshes just the normals marked kComputed and leaves the stored ones untouched. The mode
// argument is not used: the weighting comes from the object's own smoothing mode, read by
// CFaceNormalContributionInfo.
void CSpecNormalChannel::ComputeNormals(CGeomInfo* info, _NormalSmoothMode) {
  if (!IsOneFlagSet(CHANNEL_INVALID | CHANNEL_OUTDATED)) return;
  SetFlag(CHANNEL_OUTDATED, false);
  C3DVectorList* normals = GetNormalVectorList();
  bool any = false;
  for (int i = 0; i < normals->GetSize(); ++i) {
    Vector* n = (*normals)[i];
    if (!(n->flags & kComputed)) continue;
    // The normals serve as their own accumulators, so they must start from zero.
    n->x = n->y = n->z = 0.0f;
    any = true;
  }
  C3DFaceList* objectFaces = ObjectFaces(info);
  if (!any || objectFaces == nullptr) return;
  CFaceNormalContributionInfo weights(info);
  if (!weights.IsValid()) return;
  chwalk::ForEachChannelFace(*objectFaces, *GetNormalFaceList(), kFaceSkipMask,
                             [&](unsigned int f, const int* points, const int* corners, int count) {
                               for (int c = 0; c < count; ++c) {
                                 // A normal shared by several corners collects a share from each
                                 // of them, so it can be normalised only after the walk over all
                                 // faces.
                                 Vector* n = normals->ElementAt(corners[c]);
                                 if (n != nullptr && (n->flags & kComputed)) weights.Add(int(f), points[c], *n);
                               }
                             });
  for (int i = 0; i < normals->GetSize(); ++i)
    if ((*normals)[i]->flags & kComputed) (*normals)[i]->Normalize();
}

// Bits 1 and 2 of flags ask for generation: 1 also fills faces that have no normals, 2 limits the
// work to channels holding unset normals. Bit 4 averages and shares normals around a point, and
// bit 8 gives the renewed corners of a face its flat normal.
void CSpecNormalChannel::GenerateNormals(CGeomInfo* info, unsigned int flags, double angle, _NormalSmoothMode mode) {
  ComputeNormals(info, mode);
  C3DVectorList* normals = GetNormalVectorList();
  CNormalFaceList* own = GetNormalFaceList();
  if (flags & 3) {
    C3DFaceList* objectFaces = ObjectFaces(info);
    C3DPointList* objectPoints = ObjectPoints(info);
    if (objectFaces == nullptr || objectPoints == nullptr) {
      SetFlag(CHANNEL_INVALID, true);
      return;
    }
    // The loop below reads both lists at the same face number, so their sizes must match first.
    if (own->GetSize() != objectFaces->GetSize()) own->SetSizeAndFlags(int(objectFaces->GetSize()), FACE_INVALID);
    int unset = 0;
    for (int i = 0; i < normals->GetSize(); ++i)
      if ((*normals)[i]->flags & kUnset) ++unset;
    const int missing = own->GetNumberOfFaces(kFaceSkipMask, true);
    // With 5 missing faces and no unset normal, flags 1 goes on and flags 3 stops here. Once an
    // unset normal exists, flags 3 fills the missing faces as well.
    if ((missing != 0 || unset != 0) && (!(flags & 2) || unset != 0)) {
      CFaceNormalContributionInfo weights(info);
      const bool share = (flags & 4) != 0;
      // Maps an object point to the new normal that its later corners can reuse; it stays empty
      // without bit 4.
      std::unordered_map<int, int> byPoint;
      const CPointToFaceGraph* graph = nullptr;
      if (share) {
        objectFaces->InitPointToFaceGraph(info);
        graph = objectFaces->GetPointGraph();
        byPoint.reserve(size_t(missing) * 2);
      }
      // New normals are gathered and written behind the old ones in one
      // step at the end.
      const int used = normals->GetSize();
      std::vector<Vector> added;
      added.reserve(size_t(missing) * 3 + size_t(unset));
      const double threshold = Threshold(std::cos(angle));
      // Returns the index the normal will have after the final copy: with 100 old normals the
      // first new one is 100. Until then these indexes lie past the end of the list and must not
      // be looked up.
      auto append = [&](const Vector& v) {
        added.emplace_back(v.x, v.y, v.z);
        return used + int(added.size()) - 1;
      };
      // The corners of the current face that need a new normal: all of them for a face without
      // normals, otherwise those whose normal is unset.
      std::vector<int> renewed;
      for (unsigned int f = 0; f < own->GetSize(); ++f) {
        if (objectFaces->IsFaceFlagSet(f, FACE_INVALID)) {
          own->SetFaceSize(f, 0);
          own->SetFaceFlags(f, kFaceSkipMask, true);
          continue;
        }
        const int size = objectFaces->GetFaceSize(f);
        renewed.clear();
        if (own->IsFaceSkipped(f)) {
          if (!(flags & 1)) continue;
          own->SetFaceFlags(f, kFaceSkipMask, false);
          own->SetFaceFlags(f, FACE_INVALID, size < 3);
          own->SetFaceSize(f, size);
          for (int c = 0; c < size; ++c) renewed.push_back(c);
        } else {
          int k = 0;
          const int* corners = own->GetIndexes(f, k);
          for (int c = 0; c < std::min(k, size); ++c) {
            Vector* n = normals->ElementAt(corners[c]);
            if (n != nullptr && (n->flags & kUnset)) {
              renewed.push_back(c);
              // The unset mark stays in place, so other faces that share this normal still find it
              // and renew their corners too.
              n->flags |= kRemoved;
            }
          }
          if (renewed.empty()) continue;
        }
        int m = 0;
        const int* points = objectFaces->GetIndexes(f, m);
        // One entry serves all renewed corners of the face; the angle and the neighbours play no
        // part.
        if (flags & 8) {
          const int index = append(weights.GetFaceNormal(int(f)));
          for (int c : renewed) own->GetIndexes(f, m)[c] = index;
          continue;
        }
        const Vector& normal = weights.GetFaceNormal(int(f));
        for (int c : renewed) {
          const int q = points[c];
          if (auto it = byPoint.find(q); it != byPoint.end()) {
            own->GetIndexes(f, m)[c] = it->second;
            continue;
          }
          Vector sum(0.0f, 0.0f, 0.0f);
          // The face itself always counts, and its neighbours are measured against its normal.
          // Without bit 4 there is no graph, so the corner simply gets the direction of its own
          // face.
          weights.Add(int(f), q, sum);
          bool shareable = share;
          unsigned int around = 0;
          const int* others = graph != nullptr ? graph->GetFaces(q, around) : nullptr;
          for (unsigned int j = 0; j < around; ++j) {
            if (others[j] == int(f) || objectFaces->IsFaceSkipped(unsigned(others[j]))) continue;
            if (Cosine(weights.GetFaceNormal(others[j]), normal) >= threshold)
              weights.Add(others[j], q, sum);
            else
              shareable = false;
          }
          sum.Normalize();
          const int index = append(sum);
          own->GetIndexes(f, m)[c] = index;
          if (shareable) byPoint.emplace(q, index);
        }
      }
      normals->SetSize(used + int(added.size()), true);
      for (size_t i = 0; i < added.size(); ++i) {
        Vector* n = (*normals)[used + int(i)];
        n->Set(added[i].x, added[i].y, added[i].z);
        // Cleared flags make these stored normals: ComputeNormals will not recalculate them later.
        n->flags = 0;
      }
      own->FreeExtra();
      normals->FreeExtra();
      if (share) objectFaces->DeletePointToFaceGraph();
      if (unset != 0) Clean(info, nullptr, nullptr);
    }
  }
  if (normals->GetSize() == 0 || own->GetSize() == 0) SetFlag(CHANNEL_INVALID, true);
}

// Brings the normals to unit length and marks null ones as unset instead of dividing by zero. It
// returns false, with the channel marked invalid, when emptying faces leaves every face undefined.
bool CSpecNormalChannel::Normalize() {
  C3DVectorList* normals = GetNormalVectorList();
  bool anyNull = false;
  for (int i = 0; i < normals->GetSize(); ++i) {
    Vector* n = (*normals)[i];
    if (std::fabs(n->x) < kNull && std::fabs(n->y) < kNull && std::fabs(n->z) < kNull) {
      n->flags |= kUnset;
      anyNull = true;
    } else {
      n->Normalize();
    }
  }
  if (!anyNull) return true;
  CNormalFaceList* own = GetNormalFaceList();
  bool emptied = false;
  for (unsigned int f = 0; f < own->GetSize(); ++f) {
    if (own->IsFaceSkipped(f)) continue;
    int k = 0;
    const int* corners = own->GetIndexes(f, k);
    // A face is emptied only if none of its corners has a usable normal. With two unset corners
    // out of three it stays, and GenerateNormals can still renew those two.
    bool allUnset = true;
    for (int c = 0; c < k && allUnset; ++c) {
      const Vector* n = normals->ElementAt(corners[c]);
      allUnset = n == nullptr || (n->flags & kUnset);
    }
    if (!allUnset) continue;
    own->SetFaceSize(f, 0);
    own->SetFaceFlags(f, kFaceSkipMask, true);
    emptied = true;
  }
  if (!emptied) return true;
  own->FreeExtra();
  if (own->GetNumberOfFaces(FACE_UNDEFINED, true) == int(own->GetSize())) {
    SetFlag(CHANNEL_INVALID, true);
    return false;
  }
  return true;
}

// Marks seams in two passes: first points whose normals disagree from face to face, then edges
// along which the normals change within one face. The normals are recomputed first so that both
// passes compare current values.
void CSpecNormalChannel::InitNormalBreakFlag(CGeomInfo* info, float angle, bool resetObjectFlags, int mode) {
  const double c = Threshold(std::cos(double(angle)));
  ComputeNormals(info, _NormalSmoothMode(mode));
  C3DVectorList* normals = GetNormalVectorList();
  C3DPointList* objectPoints = ObjectPoints(info);
  C3DFaceList* objectFaces = ObjectFaces(info);
  normals->SetPointsFlags(POINT_NORMAL_SEAM, false);
  if (objectPoints == nullptr) return;
  if (resetObjectFlags) objectPoints->SetPointsFlags(POINT_NORMAL_SEAM, false);
  InitGraph(info);
  for (int p = 0; p < objectPoints->GetSize(); ++p) {
    int n = 0, corners = 0;
    const _ChannelConnectionInfo* entries = GetChannelPointsConnectedToPoint(p, n, corners);
    if (entries == nullptr) continue;
    const Vector* first = n > 0 ? normals->ElementAt(entries[0].value) : nullptr;
    // Differing counts or a missing normal already make the point a seam. A point with no entries
    // and no corners agrees.
    bool agree = n == corners && (n == 0 || first != nullptr);
    for (int i = 1; i < n && agree; ++i) {
      const Vector* v = normals->ElementAt(entries[i].value);
      // All entries are compared with the first one, and sharing the very same normal settles it
      // without the angle test.
      agree = v != nullptr && (v == first || !Disagree(*first, *v, c));
    }
    if (agree) continue;
    (*objectPoints)[p]->flags |= POINT_NORMAL_SEAM;
    for (int i = 0; i < n; ++i)
      if (Vector* v = normals->ElementAt(entries[i].value)) v->flags |= POINT_NORMAL_SEAM;
  }
  DeleteGraph();
  if (objectFaces == nullptr) return;
  chwalk::ForEachChannelFace(*objectFaces, *GetNormalFaceList(), kFaceSkipMask,
                             [&](unsigned int, const int* points, const int* corners, int m) {
                               for (int a = 0; a < m; ++a) {
                                 const int b = (a + 1) % m;
                                 Vector* va = normals->ElementAt(corners[a]);
                                 Vector* vb = normals->ElementAt(corners[b]);
                                 // This pass gives each disagreeing edge a marked end. In an
                                 // unmarked triangle whose three normals all differ, the first
                                 // edge marks point 0, the second marks point 1, and the third
                                 // finds point 0 already marked, so point 2 stays unmarked.
                                 if (va == nullptr || vb == nullptr || va == vb || !Disagree(*va, *vb, c)) continue;
                                 CPt* pb = (*objectPoints)[points[b]];
                                 CPt* pa = (*objectPoints)[points[a]];
                                 if (pb != nullptr && (pb->flags & POINT_NORMAL_SEAM)) {
                                   vb->flags |= POINT_NORMAL_SEAM;
                                 } else if (pa != nullptr) {
                                   pa->flags |= POINT_NORMAL_SEAM;
                                   va->flags |= POINT_NORMAL_SEAM;
                                 }
                               }
                             });
}

// Tells whether the normals break across the edge shared by faces a and b. A negative face number
// becomes a huge unsigned one and is rejected along with those past the end.
bool CSpecNormalChannel::IsNormalFrontier(CGeomInfo* info, double angle, const C3DEdge& edge, int a, int b) const {
  const CNormalFaceList* own = GetNormalFaceList();
  C3DFaceList* objectFaces = ObjectFaces(info);
  if (objectFaces == nullptr) return false;
  if (unsigned(a) >= own->GetSize() || unsigned(b) >= own->GetSize() ||
      own->IsFaceFlagSet(unsigned(a), FACE_INVALID) || own->IsFaceFlagSet(unsigned(b), FACE_INVALID))
    return false;
  const bool ua = own->IsFaceFlagSet(unsigned(a), FACE_UNDEFINED), ub = own->IsFaceFlagSet(unsigned(b), FACE_UNDEFINED);
  // An edge between a face with normals and one without is a frontier; between two faces without
  // normals it is not.
  if (ua || ub) return ua != ub;
  int values[2][2];
  if (!chwalk::EdgeValues(*objectFaces, *own, edge, a, b, values)) return true;
  const double c = Threshold(std::cos(angle));
  const C3DVectorList* normals = GetNormalVectorList();
  auto differ = [&](int i, int j) {
    // Equal indexes mean the same normal, so no lookup is needed; a normal that cannot be found
    // counts as different.
    if (i == j) return false;
    const Vector* x = normals->ElementAt(i);
    const Vector* y = normals->ElementAt(j);
    return x == nullptr || y == nullptr || Disagree(*x, *y, c);
  };
  return chwalk::EdgeValuesDiffer(*objectFaces, *own, edge, a, b, values, differ);
}
