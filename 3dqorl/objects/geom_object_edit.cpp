// The editing operations of the geometric object: flipping and unifying
// faces, sorting, transformation by a matrix, material replacement and the
// removal of channels that no longer fit the object, each keeping the
// channels in step with the faces.
#include <cstdarg>
#include <vector>

#include "3dqorl/geometry/face_list_triangulate.h"
#include "3dqorl/geometry/geom_info.h"
#include "3dqorl/objects/scene_links.h"
#include "3dqorl/objects/geom_object.h"
#include "3dqorl/geometry/point_grid.h"
#include "qorltools/runtime/bit_array.h"
#include "qorltools/runtime/xtime.h"
#include "qorltools/services/log_file.h"
#include "qorltools/services/progress.h"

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

namespace {
C3DGeomObject::MaterialChannelRenamer g_materialChannelRenamer = nullptr;
}  // namespace

// Null puts back the scene's own renaming.
void C3DGeomObject::SetMaterialChannelRenamer(MaterialChannelRenamer renamer) { g_materialChannelRenamer = renamer; }

void C3DGeomObject::ChangeChannelID(C3DScene* scene, const ChannelIDMap& ids) {
  if (auto it = ids.find({m_globalUVWChannel, 1u}); it != ids.end()) {
    m_globalUVWChannel = it->second;
    Invalidate(UPDATE_CHANGED, true);
  }
  if (auto it = ids.find({m_globalVCChannel, 4u}); it != ids.end()) {
    m_globalVCChannel = it->second;
    m_vcFactor = 1.0f;
    Invalidate(UPDATE_CHANGED, true);
  }
  ChangeMaterialsChannelID(scene, ids);
}

void C3DGeomObject::ChangeMaterialsChannelID(C3DScene* scene, const ChannelIDMap& ids) {
  if (ids.empty()) return;
  if (scene != nullptr) {
    const MaterialChannelRenamer rename =
        g_materialChannelRenamer != nullptr ? g_materialChannelRenamer : &RenameSceneMaterialChannels;
    CMaterialHashMap materials;
    if (GetMaterialsHashMap(materials, true, true) != 0) {
      unsigned int id = 0, count = 0;
      for (unsigned int pos = materials.GetFirst(); pos != kHashEndPosition;) {
        materials.GetNext(pos, id, count);
        rename(*scene, id, ids);
      }
    }
  }
  // The object's own channels: every key is looked up before any channel
  // moves, so that a channel renamed early is not renamed again by a later
  // pair.
  std::vector<std::pair<unsigned int, unsigned int>> renames;
  for (int i = 0; i < m_channels->GetSize(); ++i) {
    const CChannel* channel = m_channels->GetChannelByIndex(unsigned(i));
    if (channel == nullptr) continue;
    auto it = ids.find({channel->GetChannelID(), channel->GetType()});
    if (it != ids.end() && it->second != channel->GetChannelID()) renames.push_back({unsigned(i), it->second});
  }
  for (const auto& [index, id] : renames) m_channels->ModifyChannelIDByIndex(id, index, 0xFFFFFFFFu, false);
  if (!renames.empty()) Invalidate(UPDATE_CHANGED, true);
}

bool C3DGeomObject::Triangulate(unsigned int channelTypes, _FACE_PROPERTIES mask, bool state) {
  if ((m_kind != OBJECT_KIND_POLYGON && m_kind != OBJECT_KIND_PATCH) || IsFlagSet(OBJECT_EMPTY) || m_faces == nullptr)
    return false;
  const long long start = timeGetTick();
  CGeomInfo info(this);
  m_faces->Triangulate(&info, channelTypes, mask, state);
  C3DFaceList* faces = info.GetDst3DFaceList(true);
  CDependentChannels* channels = info.GetDstChannels(true);
  if (faces == nullptr) {
    if (channels) DeleteMe(channels);
    return false;
  }
  // With nothing to split the destination is the object's own list and
  // set, with a reference of their own: that one is given back.
  if (faces == m_faces)
    DeleteMe(faces);
  else
    SetFaceList(faces, true);
  if (channels == m_channels)
    DeleteMe(channels);
  else if (channels)
    SetChannels(channels, true);
  CleanChannels(0xFFFFFFFFu, true);
  if (IsLogFileEnabled()) WriteToLogFile("C3DGeomObject::Triangulate time %d ms\n", int(timeGetTick() - start));
  return true;
}

bool C3DGeomObject::MergeCoplanarFaces(double angle, unsigned int channelTypes) {
  if (m_faces == nullptr) return false;
  const long long start = timeGetTick();
  CGeomInfo info(this);
  // The merge writes into a working list built on the object's own layout;
  // the object's list stays the source.
  info.SetFaceList(m_faces, new C3DFaceList(m_faces), 0x2);
  // The merge's clean-up drops the points no face uses any more and
  // renumbers the working faces: it works on a copy of the points, which
  // the object takes only together with those faces.
  C3DPointList* points = nullptr;
  if (m_points != nullptr) {
    points = new C3DPointList(m_points);
    *points = *m_points;
  }
  info.SetPointList(points, nullptr, 0x1);
  // The merge always reads a source set and writes a destination set: the
  // channels of the types (shared as the source, value-less copies under
  // the same ids as the destination), or two empty sets when no channel
  // takes part.
  const bool withChannels = m_channels->GetSize() > 0 && channelTypes != 0;
  auto* sourceChannels = new CDependentChannels;
  auto* destinationChannels = new CDependentChannels;
  if (withChannels) {
    sourceChannels->CopyChannels(m_channels, channelTypes, 0x30);
    destinationChannels->CopyChannels(m_channels, channelTypes, 0x1B);
  }
  info.SetChannels(sourceChannels, destinationChannels, 0x3);

  const unsigned int before = m_faces->GetSize();
  const int after = m_faces->MergeCoplanarFaces(&info, angle);
  if (after < 0 || unsigned(after) == before) return false;

  *m_points = *points;
  *m_faces = *info.GetDst3DFaceList(false);
  if (withChannels) {
    *m_channels = *destinationChannels;
  } else if (m_channels->GetSize() > 0) {
    m_channels->RemoveChannelsByType(~channelTypes, true);
  }
  Invalidate(UPDATE_FACES, true);
  if (IsLogFileEnabled())
    WriteToLogFile("C3DGeomObject::MergeCoplanarFaces time %d ms\n", int(timeGetTick() - start));
  return true;
}

namespace {

// The filters of a weld: bit 1 a neighbour with a bit of the mask stays, 2 a
// neighbour without one stays, 4 a point with a bit of the mask gathers
// nothing, 8 a point without one gathers nothing.
struct WeldFilter {
  unsigned int mask;
  unsigned int mode;
};

bool Rejects(const std::vector<WeldFilter>& filters, unsigned int flags, unsigned int withBit, unsigned int withoutBit) {
  for (const WeldFilter& f : filters) {
    const bool has = (flags & f.mask) != 0;
    if (((f.mode & withBit) && has) || ((f.mode & withoutBit) && !has)) return true;
  }
  return false;
}

}  // namespace

bool C3DGeomObject::Weld3DPoints(double distance, bool absolute, unsigned int channelTypes, unsigned int filterCount,
                                 ...) {
  if (m_points == nullptr || m_kind == OBJECT_KIND_CURVE) return false;
  const long long start = timeGetTick();

  std::vector<WeldFilter> filters;
  va_list args;
  va_start(args, filterCount);
  for (unsigned int i = 0; i < filterCount; ++i) {
    WeldFilter f;
    f.mask = va_arg(args, unsigned int);
    f.mode = va_arg(args, unsigned int);
    if (distance != 0 && f.mask != 0 && f.mode != 0) filters.push_back(f);
  }
  va_end(args);
  bool neighbourTests = false, gatherTests = false;
  for (const WeldFilter& f : filters) {
    neighbourTests |= (f.mode & 0x3) != 0;
    gatherTests |= (f.mode & 0xC) != 0;
  }

  ProcessProgressInfo progress;
  {
    CXSingleLock hold(&progress.lock, true);
    progress.title = L"Merging...";
    progress.text = L"Merging confused points";
  }
  progressCallCallback(PROGRESS_START | PROGRESS_TEXT, progress);

  C3DPointList& points = *m_points;
  const int count = points.GetSize();
  WeldProximityMap* map = InitWeldMap(points, distance, absolute);
  std::vector<int> remap(size_t(count), -1);
  {
    CXSingleLock hold(&progress.lock, true);
    progress.minimum = 0;
    progress.maximum = count;
  }
  progressCallCallback(PROGRESS_RANGE, progress);

  bool cancelled = false, moved = false;
  for (int i = 0; i < count; ++i) {
    // Every hundredth point reports and asks whether to stop.
    if (i % 100 == 0 && i != 0) {
      {
        CXSingleLock hold(&progress.lock, true);
        progress.position = i;
      }
      progressCallCallback(PROGRESS_POSITION, progress);
      if (progressCallCallback(PROGRESS_POSITION | PROGRESS_CANCEL, progress)) {
        cancelled = true;
        break;
      }
    }
    if (remap[size_t(i)] != -1) continue;
    remap[size_t(i)] = i;
    const C3DTPoint<float>& p = *points[i];
    if (gatherTests && Rejects(filters, p.flags, 0x4, 0x8)) continue;
    int n = 0;
    const int* near = map ? Get3DProximityPoints(points, i, map, n) : nullptr;
    for (int k = 0; k < n; ++k) {
      const int q = near[k];
      if (q == i || q < 0 || q >= count) continue;
      const C3DTPoint<float>& pq = *points[q];
      if (neighbourTests && Rejects(filters, pq.flags, 0x1, 0x2)) continue;
      int& entry = remap[size_t(q)];
      if (entry == -1) {
        entry = i, moved = true;
      } else if (entry != i && entry != q) {
        const C3DTPoint<float>& pr = *points[entry];
        if ((pq - p).SquaredLength() < (pr - p).SquaredLength()) entry = i;
      }
    }
  }
  DeleteWeldMap(map);
  if (cancelled) return false;

  bool changed = false;
  if (moved) {
    if (m_faces != nullptr) {
      if (m_faces->UpdateIndex(reinterpret_cast<const unsigned int*>(remap.data()), unsigned(count), false)) {
        Clean();
        changed = true;
      }
    } else {
      for (int i = 0; i < count; ++i)
        if (remap[size_t(i)] != i) points[i]->flags |= POINT_INVALID, changed = true;
      if (changed) Clean();
    }
  }
  CGeomInfo info(this);
  if (m_channels->Weld(&info, 0.0, channelTypes)) changed = true;
  CleanChannels(0xFFFFFFFFu, true);
  if (changed) Invalidate(UPDATE_POINTS | UPDATE_FACES, true);
  if (IsLogFileEnabled()) WriteToLogFile("C3DGeomObject::Weld3DPoints time %d ms\n", int(timeGetTick() - start));
  return changed;
}
