// The editing operations of the geometric object: flipping and unifying
// faces, sorting, transformation by a matrix, material replacement and the
// removal of channels that no longer fit the object, each keeping the
// channels in step with the faces.
#include <vector>

#include "3dqorl/geometry/face_list_triangulate.h"
#include "3dqorl/geometry/geom_info.h"
#include "3dqorl/objects/geom_object.h"
#include "qorltools/runtime/bit_array.h"

namespace {

// Channels left out of the per-channel passes.
bool IsSkippedChannel(const CChannel* channel) {
  return channel == nullptr || channel->IsOneFlagSet(CHANNEL_INVALID | CHANNEL_GENERATED);
}

// Every channel face has both face flags 1 and 2: the channel carries no data.
bool HasNoChannelData(const CFaceList& faces) {
  for (unsigned int f = 0; f < faces.GetSize(); ++f)
    if ((faces.GetFaceFlags(f) & 0x3u) != 0x3u) return false;
  return true;
}

}  // namespace

void C3DGeomObject::FreeExtra() {
  if (m_points) m_points->FreeExtra();
  if (m_faces) m_faces->FreeExtra();
  if (m_channels) m_channels->FreeExtra();
}

void C3DGeomObject::CleanChannels(unsigned int mask, bool keep) {
  std::vector<CChannel*> doomed;
  for (int i = 0; i < m_channels->GetSize(); ++i) {
    CChannel* channel = m_channels->GetChannelByIndex(unsigned(i));
    if (channel == nullptr) continue;
    bool remove = channel->IsOneFlagSet(CHANNEL_INVALID);
    if (!remove && mask != 0xFFFFFFFFu) {
      const bool inMask = (channel->GetType() & mask) != 0;
      remove = keep ? !inMask : inMask;
    }
    if (!remove && channel->GetFaceList() != nullptr)
      remove = m_faces == nullptr || channel->GetFaceList()->GetSize() != m_faces->GetSize() ||
               HasNoChannelData(*channel->GetFaceList());
    if (!remove && channel->GetFaceList() == nullptr && channel->GetPointList() == nullptr) remove = true;
    if (remove) doomed.push_back(channel);
  }
  for (CChannel* channel : doomed) m_channels->RemoveChannel(channel, true);
  Invalidate(UPDATE_CHANGED, true);
}

bool C3DGeomObject::FlipNormals(_FACE_PROPERTIES mask, bool state) {
  if (m_faces == nullptr || IsFlagSet(OBJECT_EMPTY)) return false;
  m_faces->FlipNormals(mask, state);
  for (int i = 0; i < m_channels->GetSize(); ++i) {
    CChannel* channel = m_channels->GetChannelByIndex(unsigned(i));
    if (!IsSkippedChannel(channel) && channel->GetFaceList()) channel->GetFaceList()->FlipNormals(mask, state);
  }
  Invalidate(UPDATE_FACES, true);
  return true;
}

bool C3DGeomObject::UnifyNormals() {
  if (m_faces == nullptr) return false;
  CGeomInfo info(this);
  CBitArray flipped;
  if (!m_faces->UnifyNormals(&info, flipped)) return false;
  for (int i = 0; i < m_channels->GetSize(); ++i) {
    CChannel* channel = m_channels->GetChannelByIndex(unsigned(i));
    if (IsSkippedChannel(channel) || channel->GetFaceList() == nullptr) continue;
    CFaceList& faces = *channel->GetFaceList();
    for (unsigned int f = 0; f < flipped.GetSize() && f < faces.GetSize(); ++f) {
      if (!flipped.GetAt(f)) continue;
      int n = 0;
      int* c = faces.GetIndexes(f, n);
      for (int a = 0, b = n - 1; a < b; ++a, --b) std::swap(c[a], c[b]);
    }
  }
  Invalidate(UPDATE_FACES, true);
  return true;
}

bool C3DGeomObject::SortFaces(unsigned int mode) {
  if (m_faces == nullptr || IsFlagSet(OBJECT_EMPTY)) return false;
  CGeomInfo info(this);
  return m_faces->Sort(&info, mode);
}

bool C3DGeomObject::MatrixTransform(const C4x4TMatrix<float>& matrix) {
  bool identity = true;
  for (int r = 0; r < 4 && identity; ++r)
    for (int c = 0; c < 4 && identity; ++c) {
      const float v = matrix.m[r][c];
      identity = r == c ? (v >= 0.995f && v <= 1.005f) : (v >= -0.005f && v <= 0.005f);
    }
  if (identity) return false;
  if (m_points) m_points->MatrixTransform(matrix, _POINT_PROPERTIES(0), true, 0, -1);
  m_channels->MatrixTransform(matrix, 0xFFFF, _POINT_PROPERTIES(0), true);
  const auto& m = matrix.m;
  const double positive = double(m[0][0]) * m[1][1] * m[2][2] + double(m[0][1]) * m[1][2] * m[2][0] +
                          double(m[0][2]) * m[1][0] * m[2][1];
  const double negative = double(m[0][2]) * m[1][1] * m[2][0] + double(m[0][0]) * m[1][2] * m[2][1] +
                          double(m[0][1]) * m[1][0] * m[2][2];
  if (positive - negative < 0) FlipNormals(_FACE_PROPERTIES(0), true);
  Invalidate(UPDATE_POINTS, true);
  return true;
}

bool C3DGeomObject::ReplaceMaterial(unsigned int from, unsigned int to) {
  if (m_faces == nullptr || !m_faces->ReplaceMaterial(from, to)) return false;
  Invalidate(UPDATE_MATERIALS, true);
  return true;
}

bool C3DGeomObject::ReplaceMaterials(const CHashMap<unsigned int, unsigned int, unsigned int,
                                                    CHashMethods<unsigned int>>& map) {
  if (map.GetCount() == 0 || m_faces == nullptr) return false;
  // Each side's original id is looked up once, so that chained pairs such
  // as {1→2, 2→3} move every face by one pair only.
  bool changed = false;
  const bool back = m_faces->HasBackFaceMaterials();
  for (unsigned int f = 0; f < m_faces->GetSize(); ++f) {
    unsigned int to;
    const unsigned int front = m_faces->GetFaceMaterial(f);
    if (front != 0xFFFFFFFFu && map.Find(front, to) && to != front) {
      m_faces->SetFaceMaterial(f, to);
      changed = true;
    }
    if (!back) continue;
    const unsigned int side = m_faces->GetBackFaceMaterial(f, false);
    if (side != 0xFFFFFFFFu && map.Find(side, to) && to != side) {
      m_faces->SetBackFaceMaterial(f, to);
      changed = true;
    }
  }
  if (!changed) return false;
  m_faces->DeleteFBMaterialsHashMap();
  Invalidate(UPDATE_CHANGED, true);
  return true;
}
