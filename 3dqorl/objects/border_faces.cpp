// Border-face disconnection: the points on a seam of a channel are split so
// that every face keeps a copy of its own for each distinct channel value
// around the point; the split channels then hold one value per object point.
#include <cstring>
#include <vector>

#include "3dqorl/geometry/geom_info.h"
#include "3dqorl/objects/channel_kinds.h"
#include "3dqorl/objects/geom_object.h"
#include "3dqorl/objects/group_map.h"

namespace {

// Channel values as hash keys: the sum of the low 32 bits of the non-zero
// coordinates' bit patterns; equal when dimension and coordinates match.
struct ChannelValueMethods {
  static unsigned int HashKey(const C4DPoint& key) {
    uint32_t sum = 0;
    for (int i = 0; i < 4; ++i) {
      // Both zeros are skipped because 0.0 and -0.0 compare equal in CompareKeys but differ in
      // their bits. Hashing the sign bit would break the rule that equal keys have equal hashes.
      if (key.v[i] == 0.0) continue;
      uint64_t bits = 0;
      std::memcpy(&bits, &key.v[i], sizeof bits);
      sum += uint32_t(bits);
    }
    return sum;
  }
  static bool CompareKeys(const C4DPoint& a, const C4DPoint& b) {
    if (a.dimension != b.dimension) return false;
    for (int i = 0; i < 4; ++i)
      if (a.v[i] != b.v[i]) return false;
    return true;
  }
};
using ValueMap = CHashMap<C4DPoint, const C4DPoint&, int, ChannelValueMethods>;

// The seam bit a channel kind marks; 0 for kinds that have none.
unsigned int SeamBitOf(unsigned int type) {
  switch (type) {
    case CHANNEL_UVW: return POINT_UV_SEAM;
    case CHANNEL_VC: return POINT_VC_SEAM;
    case CHANNEL_EXPLICIT_NORMAL: return POINT_NORMAL_SEAM;
    case CHANNEL_POINT_NORMAL: return POINT_NORMAL_SPLIT;
    // With 0 the main loop has no seam bit to test, so such a channel is compared at every seam
    // point the other kinds have marked.
    default: return 0;
  }
}

// The corner of face f that uses point, or -1.
int CornerOf(const CFaceList& faces, unsigned int f, int point) {
  int n = 0;
  const int* corners = faces.GetIndexes(f, n);
  for (int k = 0; k < n; ++k)
    if (corners[k] == point) return k;
  return -1;
}

// The channel value at the corner of object face f that uses point: four
// zeros when the channel face has no data or the corner has no valid value.
C4DPoint ValueKey(const CChannel& channel, const CFaceList& objectFaces, unsigned int f, int point) {
  C4DPoint key(4, true);
  const CFaceList* faces = channel.GetFaceList();
  const CPointList* values = channel.GetPointList();
  if (faces == nullptr || values == nullptr || f >= faces->GetSize() || faces->IsFaceSkipped(f)) return key;
  // The two face lists run in parallel: corner k of an object face and corner k of the same
  // channel face describe the same corner, though their indices point into different lists.
  const int k = CornerOf(objectFaces, f, point);
  int n = 0;
  const int* corners = faces->GetIndexes(f, n);
  if (k < 0 || k >= n) return key;
  if (const CPt* value = (*values)[corners[k]]) {
    C4DPoint read(4, true);
    value->To4DPoint(read);
    key = read;
  }
  return key;
}

// One value per object point: the value at every corner moves to the
// object point of that corner, and the channel faces take the object's
// corners.
void ConvertToObjectIndices(CChannel& channel, const CFaceList& objectFaces, int pointCount) {
  CFaceList* faces = channel.GetFaceList();
  CPointList* values = channel.GetPointList();
  if (faces == nullptr || values == nullptr) return;
  CChannel* shape = channel.Copy(8);
  if (shape == nullptr) return;
  CPointList* target = shape->GetPointList();
  if (target == nullptr) {
    shape->Delete();
    return;
  }
  // The list is still needed after its temporary owner is deleted, so it takes a reference of its
  // own first.
  target->AddRef();
  shape->Delete();
  target->SetSize(pointCount);
  // The lists may differ in length; the shorter one bounds the loop so that neither is read past
  // its end.
  const unsigned int count = faces->GetSize() < objectFaces.GetSize() ? faces->GetSize() : objectFaces.GetSize();
  for (unsigned int f = 0; f < count; ++f) {
    if (faces->IsFaceSkipped(f)) continue;
    int n = 0, own = 0;
    const int* objectCorners = objectFaces.GetIndexes(f, n);
    const int* channelCorners = faces->GetIndexes(f, own);
    // The corners are copied before SetFaceSize touches the channel's face, and the channel's old
    // corners are read in full before they are overwritten.
    std::vector<int> corners(objectCorners, objectCorners + n);
    for (int k = 0; k < n && k < own; ++k)
      if (corners[k] >= 0 && corners[k] < pointCount && (*values)[channelCorners[k]] != nullptr)
        target->CopyPoint(corners[k], channelCorners[k], *values);
    if (int* out = faces->SetFaceSize(f, n))
      for (int k = 0; k < n; ++k) out[k] = corners[k];
  }
  channel.SetPointList(_Channel3DType(channel.GetType()), target, true);
}

}  // namespace

// Works in three passes: mark the seams, count the most points that could be needed, then give
// each face around a seam point an index and rewrite its corners. With markOnly, flags, groups and
// indices are worked out but no point is added and no corner changes. False when there is no
// geometry, no usable channel, or no seam point shared by two faces.
bool C3DGeomObject::DisconnectBorderFaces(unsigned int typeMask, unsigned int pointFlag, unsigned int faceFlag,
                                          CGroupMap* groups, bool markOnly, C3DFaceList* preSplit) {
  if (m_points == nullptr || m_faces == nullptr || IsFlagSet(OBJECT_EMPTY)) return false;
  CGeomInfo info(this);
  m_faces->InitPointToFaceGraph(&info);
  // Releases the graph on every return path, including the early ones below.
  struct GraphUse {
    CFaceList* faces;
    ~GraphUse() { faces->DeletePointToFaceGraph(); }
  } graphUse{m_faces};
  // Clears old marks so that only seams found by this call count. POINT_NORMAL_SPLIT is not in the
  // mask, so existing marks of that kind survive this step.
  m_points->SetPointsFlags(POINT_UV_SEAM | POINT_VC_SEAM | POINT_NORMAL_SEAM, false);

  // Explicit normals take precedence: when the object has such a channel, point normals cause no
  // splits.
  if ((typeMask & CHANNEL_EXPLICIT_NORMAL) && m_channels->GetChannelsNumber(CHANNEL_EXPLICIT_NORMAL, false) > 0)
    typeMask &= ~unsigned(CHANNEL_POINT_NORMAL);
  // Brought up to date with the object's smoothing angle, which marks its
  // smoothing breaks.
  if (typeMask & CHANNEL_POINT_NORMAL) GetPointNormalChannel();

  // Collects seam bits only for valid channels that are present, so a leftover bit of another kind
  // can't cause a split.
  unsigned int kinds = 0;
  const unsigned int channelCount = unsigned(m_channels->GetSize());
  for (unsigned int c = 0; c < channelCount; ++c) {
    CChannel* channel = m_channels->GetChannelByIndex(c, 0, false);
    if (channel == nullptr || channel->IsOneFlagSet(CHANNEL_INVALID)) continue;
    const unsigned int type = channel->GetType();
    if ((typeMask & CHANNEL_VC) && type == CHANNEL_VC) {
      static_cast<CVCChannel*>(channel)->InitVCFrontierFlag(&info, 0, false);
      kinds |= POINT_VC_SEAM;
    } else if ((typeMask & CHANNEL_UVW) && type == CHANNEL_UVW) {
      static_cast<CUVWChannel*>(channel)->InitShareUVFlag(&info, 0.0f, false);
      kinds |= POINT_UV_SEAM;
    } else if ((typeMask & CHANNEL_EXPLICIT_NORMAL) && type == CHANNEL_EXPLICIT_NORMAL) {
      static_cast<CSpecNormalChannel*>(channel)->InitNormalBreakFlag(&info, 0.17453292519943295f, false, 2);
      kinds |= POINT_NORMAL_SEAM;
    } else if ((typeMask & CHANNEL_POINT_NORMAL) && type == CHANNEL_POINT_NORMAL) {
      kinds |= POINT_NORMAL_SPLIT;
    }
  }
  const int pointCount = int(m_points->GetSize());
  if (kinds == 0 || pointCount == 0) return false;

  auto seamFaces = [&](int g, int& count) -> const int* {
    count = 0;
    const CPt* p = (*m_points)[g];
    if (p == nullptr || (p->flags & kinds) == 0) return nullptr;
    return m_faces->GetFacesConnectedToPoint(g, count);
  };
  unsigned int splitPoints = 0;
  int extra = 0;
  for (int g = 0; g < pointCount; ++g) {
    int count = 0;
    seamFaces(g, count);
    if (count > 1) {
      ++splitPoints;
      // An upper bound: the first face keeps the original point and each other face can claim at
      // most one new one. Four faces around a seam point reserve 3 extra points.
      extra += count - 1;
    }
  }
  if (extra == 0) return false;

  // Reserved up front so that index next stays within the list throughout the split loop.
  if (!markOnly) m_points->SetSize(pointCount + extra, true);
  // Every face starts invalid; only faces around a seam point are filled in and made valid later.
  if (preSplit != nullptr) preSplit->SetSizeAndFlags(int(m_faces->GetSize()), FACE_INVALID);
  if (groups != nullptr) groups->Reset(splitPoints);

  std::vector<CChannel*> split;
  auto noteSplit = [&split](CChannel* channel) {
    for (CChannel* known : split)
      if (known == channel) return;
    split.push_back(channel);
  };
  std::vector<bool> copied(preSplit != nullptr ? m_faces->GetSize() : 0, false);
  std::vector<int> assigned;
  std::vector<bool> owns;
  ValueMap values;
  int next = pointCount;

  // Stops at the old point count, so new points are not visited. The graph stays usable while
  // corners change, because handling g replaces only references to g.
  for (int g = 0; g < pointCount; ++g) {
    int count = 0;
    const int* around = seamFaces(g, count);
    if (count < 2) continue;
    const std::vector<int> faces(around, around + count);
    assigned.assign(count, -1);
    owns.assign(count, false);
    assigned[0] = g;
    owns[0] = true;
    if (groups != nullptr) {
      groups->StartGroup();
      groups->AddToLastGroup(g);
    }
    (*m_points)[g]->flags |= pointFlag;
    m_faces->SetFaceFlags(unsigned(faces[0]), faceFlag, true);
    const unsigned int seam = (*m_points)[g]->flags;

    int owners = 1;
    // Once every face owns a point, no further channel can separate them.
    for (unsigned int c = 0; c < channelCount && owners < count; ++c) {
      CChannel* channel = m_channels->GetChannelByIndex(c, 0, false);
      if (channel == nullptr || channel->GetFaceList() == nullptr || channel->IsOneFlagSet(CHANNEL_INVALID) ||
          (channel->GetType() & typeMask) == 0)
        continue;
      const unsigned int bit = SeamBitOf(channel->GetType());
      if (bit != 0 && ((kinds & bit) == 0 || (seam & bit) == 0)) continue;
      noteSplit(channel);
      values.Clear();
      for (int m = 0; m < count; ++m) {
        const C4DPoint key = ValueKey(*channel, *m_faces, unsigned(faces[m]), g);
        int v = -1;
        if (owns[m]) {
          // An owner keeps its index and offers it to later faces with the same value in this
          // channel.
          values.Insert(key, assigned[m]);
        } else if (values.Find(key, v) && (assigned[m] == -1 || assigned[m] == v)) {
          assigned[m] = v;
        } else {
          owns[m] = true;
          ++owners;
          m_faces->SetFaceFlags(unsigned(faces[m]), faceFlag, true);
          assigned[m] = next;
          values.Insert(key, next);
          if (!markOnly) {
            m_points->CopyPoint(next, g);
            (*m_points)[next]->flags |= pointFlag;
          }
          // With markOnly this index is only the one a real split would use; the point list has no
          // such entry.
          if (groups != nullptr) groups->AddToLastGroup(next);
          ++next;
        }
      }
    }
    if (markOnly) continue;
    for (int m = 0; m < count; ++m) {
      // Still unassigned when no channel qualified at this point; the face then keeps its corner.
      if (assigned[m] == -1) continue;
      const unsigned int f = unsigned(faces[m]);
      // A face can touch several seam points. It is saved on the first visit only, before any of
      // its corners is rewritten.
      if (preSplit != nullptr && f < copied.size() && !copied[f]) {
        copied[f] = true;
        preSplit->CopyFace(f, f, *m_faces, false);
        preSplit->SetFaceFlags(f, FACE_INVALID, false);
      }
      if (assigned[m] == g) continue;
      int n = 0;
      if (int* corners = m_faces->GetIndexes(f, n))
        for (int k = 0; k < n; ++k)
          if (corners[k] == g) corners[k] = assigned[m];
    }
  }

  if (!markOnly) {
    // Trims the reserve to the points really used, as faces sharing a value need fewer than the
    // bound.
    m_points->SetSize(next, true);
    m_points->FreeExtra();
    // Runs after all corners are final. Earlier, ValueKey still needs the channels' own indices,
    // and the object corners would not yet tell the split points apart.
    for (CChannel* channel : split)
      if (!channel->IsOneFlagSet(CHANNEL_INVALID)) ConvertToObjectIndices(*channel, *m_faces, next);
    Invalidate(UPDATE_POINTS | UPDATE_FACES, true);
  }
  if (groups != nullptr) groups->Compact();
  if (preSplit != nullptr) preSplit->FreeExtra();
  // True means a shared seam point was processed, even if all its faces had equal values and no
  // point was added.
  return true;
}
