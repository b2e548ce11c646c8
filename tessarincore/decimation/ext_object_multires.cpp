// A reducible object's result as a replayable multiresolution object, and
// the data block that rebuilds that object from the unreduced one.
//
// The block is the raw entry list of a property bag (key, length, ' BIN',
// data; little-endian, unpadded):
//   'HEAD'  24 bytes: int32 version 1, 4 reserved bytes (written 0), the
//           64-bit optimise mode, int32 faces and int32 points of the
//           coarsest level
//   'TRCK'  the contraction log at full resolution, in the numbering of the
//           multiresolution object
//   'PORD'  uint32 per point of the optimised list: its index in the
//           multiresolution object
//   'FORD'  the same for the faces
//   'TRDA'  one bit per initial face (little-endian 32-bit words): the face
//           went through triangulation
#include <algorithm>
#include <bitset>
#include <cstring>
#include <memory>
#include <vector>

#include "3dqorl/geometry/geom_info.h"
#include "3dqorl/geometry/vector_list.h"
#include "3dqorl/objects/channel.h"
#include "3dqorl/objects/channel_kinds.h"
#include "qorltools/runtime/xexception.h"
#include "tessarincore/decimation/ext_object.h"
#include "tessarincore/decimation/multiresolution_object.h"
#include "tessarincore/decimation/track_contractions.h"

namespace {

constexpr unsigned int kNone = 0xFFFFFFFFu;
constexpr unsigned int kHeadKey = FCC("HEAD");
constexpr unsigned int kTrackKey = FCC("TRCK");
constexpr unsigned int kPointOrderKey = FCC("PORD");
constexpr unsigned int kFaceOrderKey = FCC("FORD");
constexpr unsigned int kTriangulationKey = FCC("TRDA");
constexpr unsigned int kHeadSize = 24;
constexpr int32_t kBlockVersion = 1;
// Contractions between two progress reports and cancel checks.
constexpr int kProgressStep = 3000;

using Map = CXArray<unsigned int, unsigned int>;

uint32_t Read32(const unsigned char* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// The identity over n entries.
void Identity(Map& map, int n) {
  map.SetSize(n);
  for (int i = 0; i < n; ++i) map[i] = unsigned(i);
}

// The map in the form the log's renumbering takes.
CXArray<unsigned int> AsLogMap(const Map& map) {
  CXArray<unsigned int> copy;
  copy.SetSize(map.GetSize());
  if (map.GetSize() > 0) std::memcpy(copy.GetData(), map.GetData(), sizeof(unsigned int) * size_t(map.GetSize()));
  return copy;
}

// Whether order holds each of 0 .. n-1 exactly once.
bool IsPermutation(const uint32_t* order, unsigned int n) {
  std::vector<bool> seen(n, false);
  for (unsigned int i = 0; i < n; ++i) {
    if (order[i] >= n || seen[order[i]]) return false;
    seen[order[i]] = true;
  }
  return true;
}

// The channel types a mode word carries.
unsigned int CarriedTypes(OPTIMIZE_MODE_WORD mode) {
  unsigned int types = 0;
  if (mode & OPTIMIZE_UV_KEEP) types |= kModeChannelUVW;
  if (mode & OPTIMIZE_VC_KEEP) types |= kModeChannelVC;
  if (mode & OPTIMIZE_NORMAL_KEEP) types |= kModeChannelNormal;
  return types;
}

}  // namespace

// ---------------------------------------------------------------------------
// Building the multiresolution object

CMultiresolutionObject1* C3DExtObject::GetMultiresolutionObject(bool& cancelled, bool keepGeometry) {
  cancelled = false;
  if (m_sink != nullptr && !m_sink->CanOptimizeNode(m_node)) {
    InvalidateOptimization();
    return nullptr;
  }
  if (m_sink == nullptr || !m_sink->HasFlags(SCENEOPTIMIZER_TRACK_CONTRACTIONS)) return nullptr;
  if (m_optPoints == nullptr || m_optFaces == nullptr || !IsExtFlagSet(EXTOBJ_OPTIMIZED_GEOMETRY)) return nullptr;
  const bool keep = KeepsSource();
  const int optFaces = int(m_optFaces->GetSize());
  const int optPoints = m_optPoints->GetSize();

  // Released on every way out until it is handed over.
  CSharedRef<CMultiresolutionObject1> mr(new CMultiresolutionObject1(m_optimizer, keep ? this : nullptr, m_node));
  C3DFaceList* faces = new C3DFaceList;
  mr->SetFaceList(faces, true);
  *faces = *m_optFaces;
  C3DPointList* points = new C3DPointList;
  mr->SetPointList(points, true);
  *points = *m_optPoints;

  // The carried channels, copied in the order the log numbers them.
  struct Pair {
    CFaceList* source;
    CFaceList* copy;
  };
  std::vector<Pair> channelFaces;
  std::vector<CChannel*> copies;
  auto copyChannel = [&](CChannel* source) {
    CChannel* copy = source->Copy(1);
    if (copy == nullptr) return;
    mr->AddChannel(copy, kNoChannelID);
    copies.push_back(copy);
    if (source->GetFaceList() != nullptr && copy->GetFaceList() != nullptr)
      channelFaces.push_back({source->GetFaceList(), copy->GetFaceList()});
  };
  if (m_optChannels != nullptr) {
    for (unsigned int type : {kModeChannelUVW, kModeChannelVC}) {
      if (!(CarriedTypes(m_mode) & type)) continue;
      for (unsigned int i = 0;; ++i) {
        CChannel* channel = m_optChannels->GetChannelByIndex(i, type, false);
        if (channel == nullptr) break;
        copyChannel(channel);
      }
    }
    if (m_mode & OPTIMIZE_NORMAL_KEEP)
      if (CSpecNormalChannel* normals = m_optChannels->GetSpecNormalChannel()) copyChannel(normals);
  }

  // The reduced state: removed faces and unused points dropped.
  Map faceMap, pointMap;
  {
    CGeomInfo info(faces, points);
    faces->Clean(&info, false, &faceMap);
  }
  if (faceMap.GetSize() == 0) {
    Identity(faceMap, optFaces);
  } else {
    for (const Pair& p : channelFaces)
      if (int(p.copy->GetSize()) == optFaces) p.copy->KeepFaces(faceMap.GetData());
  }
  points->Clean(faces, &pointMap);
  if (pointMap.GetSize() == 0) Identity(pointMap, optPoints);
  int u = int(faces->GetSize()), t = points->GetSize();
  mr->SetMinSize(u, t);

  CTrackContractions* log = m_track;
  if (log == nullptr) {
    faces->UpdateIndex(&pointMap, false);
    mr->SetTrackInfo(new CTrackContractions(u, t));
    mr->SetMaxSize(u, t);
    faces->SetFacesFlags(FACE_INVALID, false);
    mr->InheritFlags(*this, 0);
    mr->PrepareGeometry(false);
    return mr.release();
  }

  // Back to the full counts: each contraction from the last to the first
  // appends its removed point, then each face it removed with the points
  // that face alone brings back.
  const int n = log->GetContractionCount();
  faces->SetSize(optFaces, 3, CFaceList::SETSIZE_KEEP, -1);
  for (const Pair& p : channelFaces) p.copy->SetSize(optFaces, 3, CFaceList::SETSIZE_KEEP, -1);
  points->SetSize(optPoints, true);
  mr->SetMaxSize(optFaces, optPoints);
  faces->SetFacesFlags(FACE_INVALID, false);
  m_sink->AddProgressRange(unsigned(std::min<long long>(3LL * n, 0xFFFFFFFFll)));
  auto addPoint = [&](int p) {
    if (p < 0 || p >= optPoints || pointMap[p] != kNone || t >= optPoints) return false;
    pointMap[p] = unsigned(t);
    points->CopyPoint(t++, p, *m_optPoints);
    return true;
  };
  for (int i = n - 1, sinceReport = 0; i >= 0; --i) {
    if (++sinceReport == kProgressStep) {
      sinceReport = 0;
      m_sink->AddProgressPos(kProgressStep);
      if (m_sink->CheckCancelButton()) {
        cancelled = true;
        return nullptr;
      }
    }
    CTrackEdgeContraction* c = log->GetContraction(i);
    int removed = 0, kept = 0;
    c->GetEdgeContraction(removed, kept);
    addPoint(removed);
    for (CTrackInfo* r = log->GetRecords(c); r != nullptr; r = log->PopRecord()) {
      if (r->GetKind() != TRACK_INVALID_FACE) continue;
      auto* invalid = static_cast<CTrackInvalidFace*>(r);
      const int f = invalid->GetFace();
      if (f < 0 || f >= optFaces || faceMap[f] != kNone || u >= optFaces) continue;
      faces->CopyFace(unsigned(u), unsigned(f), *m_optFaces, false);
      faces->SetFaceFlag(unsigned(u), FACE_INVALID, true);
      faceMap[f] = unsigned(u);
      int corners = 0, restored = 0;
      const int* corner = m_optFaces->GetIndexes(unsigned(f), corners);
      for (int k = 0; k < corners && k < 3; ++k) restored += addPoint(corner[k]) ? 1 : 0;
      invalid->SetIsolatedFacePointNumber(restored);
      for (const Pair& p : channelFaces)
        if (unsigned(f) < p.source->GetSize()) p.copy->CopyFace(unsigned(u), unsigned(f), *p.source, false);
      ++u;
    }
  }
  points->SetPointsFlags(POINT_INVALID, false);
  for (CChannel* copy : copies) {
    if (copy->GetFaceList() != nullptr) copy->GetFaceList()->SetFacesFlags(FACE_INVALID, false);
    if (copy->GetPointList() != nullptr) copy->GetPointList()->SetPointsFlags(POINT_INVALID, false);
  }

  // The renumbering checks every index before it changes one, so a log that
  // does not fit leaves this object as it was.
  log->Remap(AsLogMap(faceMap), AsLogMap(pointMap));
  log->AddRef();
  if (keepGeometry) {
    InvalidateOptimization();
    // Reduced in place, the lists are prepared again before the next run.
    if (!keep) SetExtFlag(EXTOBJ_PREPARED, false);
  } else if (keep) {
    InvalidateOptimization();
  } else {
    CleanObject();
  }
  mr->InheritFlags(*this, 0);
  mr->SetTrackInfo(log);
  m_sink->AddProgressPos(n);
  faces->UpdateIndex(&pointMap, false);
  m_sink->AddProgressPos(n);
  mr->PrepareGeometry(false);

  if (m_extMode & kOptimizeExtKeepRebuildData) {
    // Points no face uses at any level (the corners of the triangles of no
    // area a polygon split into) are not in the multiresolution object:
    // the order lists the others, as the rebuild's cleaned object has them.
    if (t < optPoints) {
      int kept = 0;
      for (int p = 0; p < optPoints; ++p)
        if (pointMap[p] != kNone) pointMap[kept++] = pointMap[p];
    }
    GetCustomData().SetBinary(kPointOrderKey, pointMap.GetData(), unsigned(t) * 4);
    GetCustomData().SetBinary(kFaceOrderKey, faceMap.GetData(), unsigned(u) * 4);
  }
  return mr.release();
}

// ---------------------------------------------------------------------------
// The data block

void* C3DExtObject::AllocMultiresolutionData(uint32_t size) {
  return size == 0 ? nullptr : CCustomData::Alloc(size);
}

void C3DExtObject::FreeMultiresolutionData(void* data) { CCustomData::Free(data); }

bool C3DExtObject::GetMultiresolutionData(void*& data, uint32_t& size) {
  data = nullptr;
  size = 0;
  if (m_track == nullptr) return false;
  unsigned char head[kHeadSize] = {};
  const int32_t version = kBlockVersion;
  const uint64_t mode = GetOptimizeMode();
  std::memcpy(head, &version, 4);
  std::memcpy(head + 8, &mode, 8);

  bool cancelled = false;
  CSharedRef<CMultiresolutionObject1> mr(GetMultiresolutionObject(cancelled, true));
  if (mr == nullptr) return false;
  unsigned long long length = 0;
  const void* bytes = mr->GetTrackInfo()->GetData(length);
  // The bag's buffer must hold the header and the log with their entries.
  if (length == 0 || length > CCustomData::kMaxBufferSize - 2 * 12 - kHeadSize) return false;
  int faces = 0, points = 0;
  mr->GetMinSize(faces, points);
  std::memcpy(head + 16, &faces, 4);
  std::memcpy(head + 20, &points, 4);

  CCustomData block;
  block.SetBinary(kHeadKey, head, kHeadSize);
  block.SetBinary(kTrackKey, bytes, unsigned(length));
  block.CopyID(&GetCustomData(), kPointOrderKey, kFaceOrderKey, kTriangulationKey, 0u);
  for (unsigned int key : {kPointOrderKey, kFaceOrderKey, kTriangulationKey}) GetCustomData().RemoveCustom(key);
  if (!block.HasData(kTrackKey)) return false;
  unsigned int detached = 0;
  data = block.Detach(detached);
  size = detached;
  return data != nullptr;
}

CMultiresolutionObject1* C3DExtObject::SetMultiresolutionData(C3DObject* object, void* data, uint32_t size,
                                                              unsigned int modeMask) {
  // The bag owns the block from here on.
  CCustomData block;
  if (!XTryDeleting([&] { block.Attach(data, size); })) return nullptr;
  if (object == nullptr || object->GetKindOf() != OBJECT_KIND_POLYGON || object->GetFaceList() == nullptr ||
      object->GetPointList() == nullptr || size == 0)
    return nullptr;
  unsigned char head[kHeadSize];
  if (!block.GetBinary(kHeadKey, head, kHeadSize) || int32_t(Read32(head)) != kBlockVersion) return nullptr;
  unsigned int trackSize = 0;
  const void* track = block.GetCustomPtr(kTrackKey, trackSize);
  if (track == nullptr || trackSize == 0 || block.GetDataKindOf(kTrackKey) != CCustomData::typeBinary) return nullptr;
  CSharedRef<CTrackContractions> log(new CTrackContractions(-1, -1));
  if (!log->SetData(track, trackSize)) return nullptr;

  uint64_t mode = 0;
  std::memcpy(&mode, head + 8, 8);
  if (modeMask != 0) mode &= modeMask;

  // The work is done on copies of the object's lists: they replace the
  // object's own only when the whole block has been accepted.
  C3DPointList* points = new C3DPointList;
  *points = *object->GetPointList();
  C3DFaceList* faces = new C3DFaceList;
  *faces = *object->GetFaceList();
  CDependentChannels* channels = CDependentChannels::Create();
  if (object->GetChannels() != nullptr) *channels = *object->GetChannels();
  CSharedRef<C3DObject> work(new C3DObject(points, faces, channels));

  if (channels->GetChannelsNumber(kModeChannelUVW, false) == 0) mode &= ~uint64_t(OPTIMIZE_UV_KEEP);
  if (channels->GetChannelsNumber(kModeChannelVC, false) == 0) mode &= ~uint64_t(OPTIMIZE_VC_KEEP);
  if (channels->GetSpecNormalChannel() == nullptr) mode &= ~uint64_t(OPTIMIZE_NORMAL_KEEP);
  const unsigned int carried = CarriedTypes(mode);
  channels->RemoveChannelsByType(0xFFFFu & ~carried, true);
  channels->RemoveChannelsByFlag(CHANNEL_INVALID, 0xFFFF, true, true);
  channels->RemoveChannelsByFlag(CHANNEL_GENERATED, 0xFFFF, true, true);
  work->Clean();

  if (block.HasData(kTriangulationKey)) {
    const unsigned int count = work->GetFaceNbr();
    unsigned int bytes = 0;
    const auto* words = static_cast<const unsigned char*>(block.GetCustomPtr(kTriangulationKey, bytes));
    if (words == nullptr || uint64_t(bytes) < 4ull * ((uint64_t(count) + 31) / 32)) return nullptr;
    C3DFaceList& list = *work->GetFaceList();
    list.SetFacesFlags(FACE_MARKED, false);
    for (unsigned int f = 0; f < count; ++f)
      if (Read32(words + 4 * (f / 32)) & (1u << (f % 32))) list.SetFaceFlag(f, FACE_MARKED, true);
    // The triangles of no area go as at the reduction, and with them the
    // points only they used.
    if (work->Triangulate(carried, FACE_MARKED, true) &&
        C3DExtObject::DropCoincidentTriangles(*work->GetFaceList(), *work->GetPointList(), work->GetChannels()))
      work->Clean();
  }

  // The orders: exactly one entry per point and per face, each a
  // permutation.
  const unsigned int pointCount = work->GetPointNbr(), faceCount = work->GetFaceNbr();
  unsigned int pordSize = 0, fordSize = 0;
  const void* pord = block.GetCustomPtr(kPointOrderKey, pordSize);
  const void* ford = block.GetCustomPtr(kFaceOrderKey, fordSize);
  if (pord == nullptr || ford == nullptr || uint64_t(pordSize) != 4ull * pointCount ||
      uint64_t(fordSize) != 4ull * faceCount || pointCount == 0 || faceCount == 0)
    return nullptr;
  std::vector<uint32_t> pointOrder(pointCount), faceOrder(faceCount);
  std::memcpy(pointOrder.data(), pord, pordSize);
  std::memcpy(faceOrder.data(), ford, fordSize);
  if (!IsPermutation(pointOrder.data(), pointCount) || !IsPermutation(faceOrder.data(), faceCount)) return nullptr;
  points = work->GetPointList();
  faces = work->GetFaceList();
  channels = work->GetChannels();
  if (!points->Reorder(pointOrder.data(), pointCount, true)) return nullptr;
  faces->UpdateIndex(pointOrder.data(), pointCount, false);
  if (!faces->ReorderFaces(faceOrder.data(), faceCount, true)) return nullptr;
  for (unsigned int i = 0;; ++i) {
    CChannel* channel = channels->GetChannelByIndex(i, kModeChannelUVW | kModeChannelVC | kModeChannelNormal, false);
    if (channel == nullptr) break;
    CFaceList* list = channel->GetFaceList();
    if (list != nullptr && !list->ReorderFaces(faceOrder.data(), faceCount, true)) return nullptr;
  }

  const int32_t minFaces = int32_t(Read32(head + 16)), minPoints = int32_t(Read32(head + 20));
  if (minFaces < 0 || minPoints < 0 || unsigned(minFaces) > faceCount || unsigned(minPoints) > pointCount)
    return nullptr;
  CTrackContractions* checked = log.release();
  if (!CheckMultiresolutionData(work.get(), checked)) {
    DeleteMe(checked);
    return nullptr;
  }

  // Accepted: the object and the new multiresolution object share the lists.
  auto* mr = new CMultiresolutionObject1(nullptr, nullptr, nullptr);
  mr->SetTrackInfo(checked);
  for (C3DGeomObject* holder : {static_cast<C3DGeomObject*>(object), static_cast<C3DGeomObject*>(mr)}) {
    faces->AddRef(), points->AddRef(), channels->AddRef();
    holder->SetFaceList(faces, true);
    holder->SetPointList(points, true);
    holder->SetChannels(channels, true);
  }
  mr->SetMinSize(minFaces, minPoints);
  mr->SetMaxSize(int(faceCount), int(pointCount));
  mr->PrepareGeometry(true);
  mr->SetObjectRatio(1.0, 0, MRRATIO_FACES | MRRATIO_RATIO);
  return mr;
}

// ---------------------------------------------------------------------------
// Validation

bool C3DExtObject::CheckMultiresolutionData(C3DObject* object, CTrackContractions*& log) {
  if (object == nullptr || log == nullptr || object->GetPointList() == nullptr || object->GetFaceList() == nullptr)
    return false;
  const int pointCount = int(object->GetPointNbr());
  const int faceCount = int(object->GetFaceNbr());
  const C3DFaceList& faces = *object->GetFaceList();
  CDependentChannels* channels = object->GetChannels();
  CNormalFaceList* normalFaces = nullptr;
  C3DVectorList* normals = nullptr;
  if (channels != nullptr) channels->GetSpecNormalChannel(normalFaces, normals);
  std::vector<CChannel*> textures;
  for (unsigned int i = 0; channels != nullptr; ++i) {
    CChannel* channel = channels->GetChannelByIndex(i, kModeChannelUVW, false);
    if (channel == nullptr) break;
    textures.push_back(channel);
  }
  auto inRange = [](int index, int count) { return index >= 0 && index < count; };
  auto sizeOf = [](const CFaceList* list) { return list != nullptr ? int(list->GetSize()) : 0; };
  auto valuesOf = [](const CPointList* list) { return list != nullptr ? list->GetSize() : 0; };
  // The corner a kind 5, 6 or 7 record names (nibble - 2) exists in face f
  // of list.
  auto cornerExists = [&](const CFaceList* list, int f, int nibble) {
    if (list == nullptr || !inRange(f, sizeOf(list)) || nibble < 2 || nibble > 4) return false;
    return nibble - 2 < list->GetFaceSize(unsigned(f));
  };

  // First pass: the indices into the object, and which texture channels and
  // normals the log names without the object having them.
  std::bitset<256> dropped;
  bool dropNormals = false;
  const int n = log->GetContractionCount();
  for (int i = 0; i < n; ++i) {
    const CTrackEdgeContraction* c = log->GetContraction(i);
    int removed = 0, kept = 0;
    c->GetEdgeContraction(removed, kept);
    if (!inRange(removed, pointCount) || !inRange(kept, pointCount)) return false;
    for (const CTrackInfo* r = log->GetFirstRecord(c); r != nullptr; r = log->GetNextRecord(r)) {
      const int nibble = r->GetParameter();
      switch (r->GetKind()) {
        case TRACK_UV_CONTRACTION: {
          const auto* uv = static_cast<const CTrackUVContraction*>(r);
          const unsigned int ch = uv->GetChannel();
          if (!dropped[ch] && (ch >= textures.size() || !inRange(uv->GetUVWIndex(), valuesOf(textures[ch]->GetPointList()))))
            dropped.set(ch);
          break;
        }
        case TRACK_NORMAL_CONTRACTION:
          if (!inRange(static_cast<const CTrackNormalContraction*>(r)->GetNormalIndex(), valuesOf(normals)))
            dropNormals = true;
          break;
        case TRACK_INVALID_FACE:
          if (!inRange(static_cast<const CTrackInvalidFace*>(r)->GetFace(), faceCount)) return false;
          break;
        case TRACK_FACE: {
          const int f = static_cast<const CTrackFace*>(r)->GetCurrentFace();
          if (!inRange(f, faceCount) || nibble < 1 || nibble > 4) return false;
          if (nibble >= 2 && !cornerExists(&faces, f, nibble)) return false;
          break;
        }
        case TRACK_CHANNEL_FACE: {
          const unsigned int ch = static_cast<const CTrackChannelFace*>(r)->GetChannel();
          if (ch >= textures.size() || textures[ch]->GetFaceList() == nullptr) dropped.set(ch);
          break;
        }
        case TRACK_NORMAL_FACE:
          if (normals == nullptr || normalFaces == nullptr) dropNormals = true;
          break;
        case TRACK_MOVE_DUPLICATED_POINT:
          if (!inRange(static_cast<const CTrackMoveDuplicatedPoint*>(r)->GetIndex(), pointCount)) return false;
          break;
        default: break;
      }
    }
  }
  // Second pass: the channel-face records that are kept name an existing
  // corner of the face before them and a value the channel has.
  for (int i = 0; i < n; ++i) {
    const CTrackEdgeContraction* c = log->GetContraction(i);
    int face = -1;
    for (const CTrackInfo* r = log->GetFirstRecord(c); r != nullptr; r = log->GetNextRecord(r)) {
      const int nibble = r->GetParameter();
      if (r->GetKind() == TRACK_FACE) {
        face = static_cast<const CTrackFace*>(r)->GetCurrentFace();
      } else if (r->GetKind() == TRACK_CHANNEL_FACE) {
        const auto* t = static_cast<const CTrackChannelFace*>(r);
        const unsigned int ch = t->GetChannel();
        if (dropped[ch]) continue;
        if (!cornerExists(textures[ch]->GetFaceList(), face, nibble) ||
            !inRange(t->GetIndex(), valuesOf(textures[ch]->GetPointList())))
          return false;
      } else if (r->GetKind() == TRACK_NORMAL_FACE && !dropNormals) {
        if (!cornerExists(normalFaces, face, nibble) ||
            !inRange(static_cast<const CTrackNormalFace*>(r)->GetIndex(), valuesOf(normals)))
          return false;
      }
    }
  }
  if (dropped.none() && !dropNormals) return true;

  // The log without the records of what the object lacks.
  auto* filtered = new CTrackContractions(-1, -1);
  filtered->ReserveLike(log);
  for (int i = 0; i < n; ++i) {
    const CTrackEdgeContraction* c = log->GetContraction(i);
    filtered->AddRecord(c);
    for (const CTrackInfo* r = log->GetFirstRecord(c); r != nullptr; r = log->GetNextRecord(r)) {
      const int kind = r->GetKind();
      if (kind == TRACK_UV_CONTRACTION && dropped[static_cast<const CTrackUVContraction*>(r)->GetChannel()]) continue;
      if (kind == TRACK_CHANNEL_FACE && dropped[static_cast<const CTrackChannelFace*>(r)->GetChannel()]) continue;
      if ((kind == TRACK_NORMAL_CONTRACTION || kind == TRACK_NORMAL_FACE) && dropNormals) continue;
      filtered->AddRecord(r);
    }
  }
  DeleteMe(log);
  log = filtered;
  log->FreeExtra();
  return true;
}
