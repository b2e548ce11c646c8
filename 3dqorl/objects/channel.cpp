/*
 * Implements what every channel kind shares: creation by type, list ownership, copying, the
 * archive record, the graph from object points to channel values, and the generic clean and weld.
 * A channel stays useful only while its faces run parallel to the object's faces, so Clean marks
 * it CHANNEL_INVALID when the two counts differ. The graph is a cache derived from both face
 * lists: InitGraph and DeleteGraph bracket its use, and change stamps tell InitGraph when to
 * rebuild it. Weld reads that graph to find values meeting at one object point, redirects corners
 * to the surviving value and hands over to Clean, which lets the value list compact itself and
 * renumbers the corners to match.
 */
#include "3dqorl/objects/channel.h"

#include <algorithm>
#include <vector>

#include "3dqorl/geometry/archive_schema.h"
#include "3dqorl/geometry/geom_info.h"
#include "3dqorl/geometry/geometry_checksum.h"
#include "3dqorl/objects/channel_kinds.h"

namespace {

// The all-ones mark: a removed or unmapped index in the maps, the id of a copy that does not keep
// its source's, and, read as int32_t, the -1 in the header of a graph record.
constexpr unsigned int kNone = 0xFFFFFFFFu;

}  // namespace

CChannelInfo::CChannelInfo(const CChannel* channel) {
  if (channel != nullptr) {
    id = channel->GetChannelID();
    type = channel->GetType();
  }
}

// Channels with the same id but different types hash apart by the difference of their types: id 1
// as UVW (1) and as VC (4) gives keys 3 apart. The sum may wrap, which is harmless for a hash.
unsigned int CHashMethods<CChannelInfo>::HashKey(const CChannelInfo& key) { return WangHash32(key.id) + key.type; }

CChannel::CChannel(unsigned int id) : m_id(id) {}

// The channel gives back its share of each list, while the graph belongs to this channel alone and
// is deleted whatever its use count.
CChannel::~CChannel() {
  DeleteMe(m_points);
  DeleteMe(m_faces);
  FreeGraph();
}

// ---------------------------------------------------------------------------
// Kinds

CChannel* CChannel::Create(_Channel3DType type, unsigned int id) {
  // Only a single type matches; a mask such as 5 (UVW and VC together) ends in the null return.
  switch (type) {
    case CHANNEL_UVW: return new CUVWChannel(id);
    case CHANNEL_VC: return new CVCChannel(id);
    case CHANNEL_WEIGHT: return new CWeightChannel(id, true);
    case CHANNEL_POINT_NORMAL: return new CPointNormalChannel(id);
    case CHANNEL_FACE_NORMAL: return new CFaceNormalChannel(id);
    case CHANNEL_EXPLICIT_NORMAL: return new CSpecNormalChannel(id);
  }
  return nullptr;
}

CFaceList* CChannel::CreateFaceList(unsigned int type) {
  switch (type) {
    case CHANNEL_UVW: return new CUVWFaceList;
    case CHANNEL_VC: return new CVCFaceList;
    // Weights get a class here although Create builds them without a face list: Serialize needs it
    // when a stored weight channel carries corners.
    case CHANNEL_WEIGHT: return new CWeightFaceList;
    case CHANNEL_POINT_NORMAL:
    case CHANNEL_EXPLICIT_NORMAL: return new CNormalFaceList;
  }
  return nullptr;
}

CXTString<wchar_t> CChannel::GetTypeString(unsigned int type) {
  switch (type) {
    case CHANNEL_UVW: return LoadResourceString(9474, L"UV");
    case CHANNEL_VC: return LoadResourceString(9475, L"VC");
    case CHANNEL_WEIGHT: return LoadResourceString(9476, L"Weight");
    case CHANNEL_POINT_NORMAL: return LoadResourceString(9472, L"Points");
    case CHANNEL_FACE_NORMAL: return LoadResourceString(9471, L"Faces");
    case CHANNEL_EXPLICIT_NORMAL: return LoadResourceString(9473, L"Normals");
  }
  return CXTString<wchar_t>();
}

// ---------------------------------------------------------------------------
// Base behaviour of the kinds

bool CChannel::SwapCoordinates(unsigned int) { return false; }

bool CChannel::MatrixTransform(const C4x4TMatrix<float>&, _POINT_PROPERTIES, bool, int, int) { return false; }

bool CChannel::CleanRemoveDuplicateIndex() { return false; }

// Accepts no pair, so the generic Weld merges nothing for a kind that does not override this.
bool CChannel::Compare(const CPt*, const CPt*, double) const { return false; }

bool CChannel::Compare(const CChannel*) const { return false; }

bool CChannel::CanBeRecomputed() { return false; }

// ---------------------------------------------------------------------------
// Lists and properties

void CChannel::SetPointList(_Channel3DType, CPointList* list, bool release) {
  // Without this test, setting the list already held with release true would give back the share
  // and then keep a pointer to it.
  if (list == m_points) return;
  if (release) DeleteMe(m_points);
  m_points = list;
}

void CChannel::SetFaceList(_Channel3DType, CFaceList* list, bool release) {
  // The graph is left alone here. It still describes the former list until InitGraph compares the
  // stamps, so entries must not be read across a change of list without a new InitGraph.
  if (list == m_faces) return;
  if (release) DeleteMe(m_faces);
  m_faces = list;
}

void CChannel::Inherit(const CChannel& source) {
  // Replaces the whole word, state bits such as CHANNEL_INVALID and CHANNEL_OUTDATED included,
  // rather than merging it.
  m_properties = source.m_properties;
  if (m_faces != nullptr && source.m_faces != nullptr) m_faces->Inherit(*source.m_faces);
  if (m_points != nullptr && source.m_points != nullptr) m_points->Inherit(*source.m_points);
}

void CChannel::FreeExtra() {
  if (m_points != nullptr) m_points->FreeExtra();
  if (m_faces != nullptr) m_faces->FreeExtra();
}

CChannel* CChannel::Copy(unsigned int flags) const {
  // The copy starts with no graph and no graph users, and with the all-ones id until flag 1
  // replaces it. Flags 0x9, for example, give a copy with the same id and no values.
  CChannel* copy = Create(static_cast<_Channel3DType>(m_type), kNone);
  if (copy == nullptr) return nullptr;
  // A kind built without face list (weights) gets one of the source's class
  // when the source has one, so that no corner data is lost.
  if (m_faces != nullptr && copy->m_faces == nullptr) {
    CXObject* list = m_faces->GetRuntimeClassDescriptor()->CreateObject();
    copy->m_faces = dynamic_cast<CFaceList*>(list);
    // An object of some other class is discarded, and the copy then goes on without a face list.
    if (copy->m_faces == nullptr) delete list;
  }
  // Must follow the creation of the missing face list, since Inherit passes list-level properties
  // only where both channels have the list.
  copy->Inherit(*this);
  copy->m_customData = m_customData;
  if (flags & 0x1) copy->m_id = m_id;
  if (IsFlagSet(CHANNEL_INVALID) || (flags & 0x8)) {
    if (IsFlagSet(CHANNEL_REFRESHABLE)) copy->SetFlag(CHANNEL_OUTDATED, true);
  } else {
    if (m_faces != nullptr && copy->m_faces != nullptr) *copy->m_faces = *m_faces;
    if (m_points != nullptr && copy->m_points != nullptr) *copy->m_points = *m_points;
  }
  return copy;
}

// ---------------------------------------------------------------------------
// Stored record

void CChannel::Serialize(CXArchive& ar) {
  CXObject::Serialize(ar);
  if (ar.IsStoring()) {
    // The order written here is the format: the loading half below must read the same fields in
    // the same order, and each list is preceded by a 0 or 1 that tells whether its record follows.
    ar << 1u << int(m_type) << m_properties << m_id;
    ar << int(m_faces != nullptr ? 1 : 0);
    if (m_faces != nullptr) m_faces->Serialize(ar);
    ar << int(m_points != nullptr ? 1 : 0);
    if (m_points != nullptr) m_points->Serialize(ar);
    m_customData.Serialize(ar);
    return;
  }
  SerializeGeometrySchema(ar);
  int type = 0;
  ar >> type;
  // The class tag made this kind; a record of another type would leave
  // typed views of the lists pointing at the wrong classes.
  if (unsigned(type) != m_type) ThrowBadGeometryStream(CXArchiveException::badClass);
  ar >> m_properties >> m_id;
  // The lists are about to be overwritten, so a graph built from their former content goes first.
  // The use count is kept, so uses already taken still have to be given back.
  FreeGraph();
  int hasFaces = 0;
  ar >> hasFaces;
  if (hasFaces != 0) {
    // Reached by kinds built without a face list. Weights get one here, whereas face normals get
    // null and the record is refused.
    if (m_faces == nullptr) m_faces = CreateFaceList(m_type);
    if (m_faces == nullptr) ThrowBadGeometryStream(CXArchiveException::generic);
    m_faces->Serialize(ar);
  }
  int hasValues = 0;
  ar >> hasValues;
  if (hasValues != 0) {
    if (m_points == nullptr) ThrowBadGeometryStream(CXArchiveException::generic);
    m_points->Serialize(ar);
  }
  m_customData.Serialize(ar);
  // Has to wait until both lists are in, because the corners are stored before the values they
  // index. With 4 values, corners must lie in 0 to 3.
  if (m_faces != nullptr && m_points != nullptr) m_faces->RequireIndexes(unsigned(m_points->GetSize()));
  // Computed content is not relied on after loading; it is marked for recomputation even if it was
  // current when stored.
  if (IsFlagSet(CHANNEL_REFRESHABLE)) SetFlag(CHANNEL_OUTDATED, true);
}

// ---------------------------------------------------------------------------
// Connection graph

void CChannel::FreeGraph() {
  delete m_graph;
  m_graph = nullptr;
}

void CChannel::InitGraph(CGeomInfo* info) {
  CFaceList* objectFaces = info != nullptr ? info->GetSrcFaceList() : nullptr;
  // Either face list changing makes the graph stale. Changes to the values alone are not watched,
  // so with CHANNEL_SKIP_UNSET the graph reflects the value flags at the time it was built. A
  // rebuild invalidates every entry pointer handed out before.
  if (m_graph != nullptr && m_faces != nullptr && objectFaces != nullptr &&
      (m_faces->GetChangedStamp() != m_ownFaceStamp || objectFaces->GetChangedStamp() != m_objectFaceStamp))
    FreeGraph();
  if (m_graph == nullptr) CreateGraph(info);
  // The use counts even when CreateGraph built nothing for want of a list, so each InitGraph needs
  // its DeleteGraph regardless.
  ++m_graphUsers;
}

void CChannel::DeleteGraph() {
  // A surplus call is ignored, which keeps the count from going negative.
  if (m_graphUsers <= 0) return;
  if (--m_graphUsers == 0) FreeGraph();
}

void CChannel::CreateGraph(CGeomInfo* info) {
  FreeGraph();
  CFaceList* objectFaces = info != nullptr ? info->GetSrcFaceList() : nullptr;
  CPointList* objectPoints = info != nullptr ? info->GetSrcPointList() : nullptr;
  if (m_faces == nullptr || objectFaces == nullptr || objectPoints == nullptr) return;
  const unsigned int pointCount = unsigned(objectPoints->GetSize());
  const unsigned int faceCount = objectFaces->GetSize();

  // Corners per object point over the faces that are not deleted.
  std::vector<uint32_t> corners(pointCount, 0);
  for (unsigned int f = 0; f < faceCount; ++f) {
    if (objectFaces->IsFaceFlagSet(f, FACE_INVALID)) continue;
    int n = 0;
    const int* c = objectFaces->GetIndexes(f, n);
    for (int k = 0; k < n; ++k)
      if (c[k] >= 0 && unsigned(c[k]) < pointCount) ++corners[unsigned(c[k])];
  }

  // One record per point, room for the header and every corner.
  auto* graph = new CChannelConnectionGraph(3);
  uint64_t bytes = 0;
  for (unsigned int p = 0; p < pointCount; ++p) {
    // One slot more than the corners, for the header. Entry counts are 16 bits wide, so the size
    // is capped, and corners beyond the cap find no room in the fill loop below.
    const uint64_t slots = std::min<uint64_t>(uint64_t(corners[p]) + 1, CChannelConnectionGraph::kMaxEntries);
    bytes += CChannelConnectionGraph::RecordBytes(slots);
  }
  graph->Reserve(bytes, false);
  graph->ReserveRecords(pointCount);
  for (unsigned int p = 0; p < pointCount; ++p)
    graph->AddRecord(unsigned(std::min<uint64_t>(uint64_t(corners[p]) + 1, CChannelConnectionGraph::kMaxEntries)),
                     false);

  // The records do not move once all are added: entries are written in
  // place behind each header slot, and each record takes its count at the
  // end.
  std::vector<_ChannelConnectionInfo*> records(pointCount);
  std::vector<uint32_t> filled(pointCount, 0), room(pointCount);
  for (unsigned int p = 0; p < pointCount; ++p) {
    records[p] = graph->GetData(p);
    room[p] = graph->GetCapacity(p) - 1;
  }
  const bool skipUnset = IsFlagSet(CHANNEL_SKIP_UNSET);
  const int valueCount = m_points != nullptr ? m_points->GetSize() : 0;
  for (unsigned int f = 0; f < faceCount && f < m_faces->GetSize(); ++f) {
    if (objectFaces->IsFaceFlagSet(f, FACE_INVALID) || m_faces->IsFaceOneFlagSet(f, kFaceSkipMask)) continue;
    int n = 0, m = 0;
    const int* c = objectFaces->GetIndexes(f, n);
    const int* v = m_faces->GetIndexes(f, m);
    // The two faces can differ in corner count, as a channel face without values may have none;
    // only corners present in both are paired.
    const int common = std::min(n, m);
    for (int k = 0; k < common; ++k) {
      const int p = c[k];
      if (p < 0 || unsigned(p) >= pointCount || filled[unsigned(p)] >= room[unsigned(p)]) continue;
      if (skipUnset) {
        const CPt* value = v[k] >= 0 && v[k] < valueCount ? m_points->ElementAt(v[k]) : nullptr;
        // The corner is left out of the entries but was already counted in the header's total, so
        // a reader can tell that some corners have no usable value.
        if (value != nullptr && value->IsOneFlagSet(POINT_SPECIFIED_NORMAL)) continue;
      }
      records[unsigned(p)][1 + filled[unsigned(p)]++] = {v[k], int32_t(f)};
    }
  }
  for (unsigned int p = 0; p < pointCount; ++p) {
    if (filled[p] == 0) continue;
    // The header holds all corners of live faces, the record only the usable ones. A point with 3
    // corners, one of them on a skipped face, gets header {-1, 3} and two entries, and is resized
    // to 3; the lookup then reports count 2 and corners 3.
    records[p][0] = {int32_t(kNone), int32_t(corners[p])};
    graph->Resize(p, filled[p] + 1);
  }
  graph->FreeExtra();
  m_graph = graph;
  // Stamps are taken from the lists just read, so the next InitGraph reuses this graph until one
  // of them changes.
  m_ownFaceStamp = m_faces->GetChangedStamp();
  m_objectFaceStamp = objectFaces->GetChangedStamp();
}

const _ChannelConnectionInfo* CChannel::GetChannelPointsConnectedToPoint(int point, int& count, int& corners) const {
  count = corners = 0;
  if (m_graph == nullptr || point < 0) return nullptr;
  const unsigned int n = m_graph->GetCount(unsigned(point));
  if (n == 0) return nullptr;
  // The pointer leads into the graph itself and is good only until the graph is freed or rebuilt.
  const _ChannelConnectionInfo* entries = m_graph->GetData(unsigned(point));
  count = int(n) - 1;
  corners = entries[0].face;
  return entries + 1;
}

const _ChannelConnectionInfo* CChannel::GetChannelPointsConnectedToPoint(int point, int& count) const {
  int corners = 0;
  return GetChannelPointsConnectedToPoint(point, count, corners);
}

CPt* CChannel::GetChannelPointIndex(int face, int point) const {
  int count = 0;
  const _ChannelConnectionInfo* entries = GetChannelPointsConnectedToPoint(point, count);
  // If the face touches the point at more than one corner, the first entry recorded wins.
  for (int i = 0; i < count; ++i)
    if (entries[i].face == face) return m_points != nullptr ? m_points->ElementAt(entries[i].value) : nullptr;
  return nullptr;
}

// ---------------------------------------------------------------------------
// Generic clean and weld

bool CChannel::Clean(CGeomInfo* info, CXArray<unsigned int, unsigned int>* faceMap,
                     CXArray<unsigned int, unsigned int>* pointMap) {
  bool changed = false;
  if (m_faces != nullptr) {
    const unsigned int faceCount = m_faces->GetSize();
    const bool mapApplies = faceMap != nullptr && unsigned(faceMap->GetSize()) == faceCount;
    for (unsigned int f = 0; f < faceCount; ++f) {
      // Only the object's map may remove a face, or the faces would no longer match one to one. A
      // channel face marked FACE_INVALID by itself therefore becomes a face without values, and
      // its removal mark is then set afresh from the map; without a map of matching size no face
      // is removed.
      if (m_faces->IsFaceFlagSet(f, FACE_INVALID)) m_faces->SetFaceFlags(f, FACE_UNDEFINED, true);
      const bool removed = mapApplies && faceMap->GetData()[f] == kNone;
      m_faces->SetFaceFlags(f, FACE_INVALID, removed);
    }
    changed = m_faces->Clean(info, CleanRemoveDuplicateIndex(), nullptr);
  }
  if (m_points != nullptr) {
    if (m_faces != nullptr) {
      CXArray<unsigned int, unsigned int> remap;
      if (m_points->Clean(m_faces, &remap)) {
        RenumberCorners(remap);
        changed = true;
      }
    } else {
      // Without a face list the values run parallel to the object points, so here the point map
      // decides which go. Channels with faces ignore pointMap, since their corners decide which
      // values are in use.
      if (pointMap != nullptr && pointMap->GetSize() == m_points->GetSize()) {
        const unsigned int* map = pointMap->GetData();
        for (int i = 0; i < m_points->GetSize(); ++i)
          if (map[i] == kNone) m_points->ElementAt(i)->SetFlag(POINT_INVALID, true);
      }
      if (m_points->Clean(nullptr, nullptr)) changed = true;
    }
  }
  CFaceList* objectFaces = info != nullptr ? info->GetSrcFaceList() : nullptr;
  // Compares with the object's face count as it is now, so the object's list must already be
  // cleaned: if the map drops 2 of 10 faces, info has to show 8 by this point. A channel left
  // without values is invalid as well, and true is returned even if nothing else changed.
  if ((objectFaces != nullptr && m_faces != nullptr && objectFaces->GetSize() != m_faces->GetSize()) ||
      m_points == nullptr || m_points->GetSize() == 0) {
    SetFlag(CHANNEL_INVALID, true);
    return true;
  }
  if (!changed) return false;
  if (IsFlagSet(CHANNEL_REFRESHABLE)) SetFlag(CHANNEL_OUTDATED, true);
  return true;
}

void CChannel::RenumberCorners(const CXArray<unsigned int, unsigned int>& remap) {
  // Every corner follows the remap, faces without values included: their
  // corners are stored with the channel and must still index values. A
  // value that went while a face used it (it was marked for removal) takes
  // the face's values with it: the face becomes a face without values and
  // the corner takes the first value. A channel left without values keeps
  // no corners at all.
  const unsigned int count = unsigned(remap.GetSize());
  const unsigned int* map = remap.GetData();
  const bool noValues = m_points->GetSize() == 0;
  for (unsigned int f = 0; f < m_faces->GetSize(); ++f) {
    if (noValues) {
      m_faces->SetFaceSize(f, 0);
      continue;
    }
    int n = 0;
    int* c = m_faces->GetIndexes(f, n);
    bool lost = false;
    for (int k = 0; k < n; ++k) {
      // Corners that were negative or past the remap count as lost too. With remap {0, none, 1},
      // corners 0, 1, 2 become 0, 0, 1 and the face is marked as having no values.
      const unsigned int to = c[k] >= 0 && unsigned(c[k]) < count ? map[c[k]] : kNone;
      lost |= to == kNone;
      c[k] = to == kNone ? 0 : int(to);
    }
    if (lost && !m_faces->IsFaceOneFlagSet(f, kFaceSkipMask)) m_faces->SetFaceFlags(f, FACE_UNDEFINED, true);
  }
}

bool CChannel::Weld(CGeomInfo* info, double tolerance) {
  CPointList* objectPoints = info != nullptr ? info->GetSrcPointList() : nullptr;
  if (m_points == nullptr || m_faces == nullptr || objectPoints == nullptr ||
      IsOneFlagSet(CHANNEL_INVALID | CHANNEL_GENERATED))
    return false;
  // A tolerance outside 0 to 1 is not refused but treated as 0.
  if (tolerance < 0.0 || tolerance > 1.0) tolerance = 0.0;

  InitGraph(info);
  const int valueCount = m_points->GetSize();
  // Indexed by value and filled across all points; a value that was not merged keeps the all-ones
  // mark.
  std::vector<unsigned int> map(unsigned(valueCount), kNone);
  // The distinct usable values of one point, and which of them merged.
  std::vector<int> values;
  std::vector<char> merged;
  for (int p = 0; p < objectPoints->GetSize(); ++p) {
    int count = 0;
    const _ChannelConnectionInfo* entries = GetChannelPointsConnectedToPoint(p, count);
    values.clear();
    for (int i = 0; i < count; ++i) {
      const int v = entries[i].value;
      if (v < 0 || v >= valueCount) continue;
      if (m_points->ElementAt(v)->IsOneFlagSet(POINT_INVALID | POINT_SPECIFIED_NORMAL)) continue;
      if (std::find(values.begin(), values.end(), v) == values.end()) values.push_back(v);
    }
    merged.assign(values.size(), 0);
    for (size_t a = 0; a < values.size(); ++a) {
      // A merged value no longer serves as a base, so closeness does not chain within a point: if
      // 5 accepts 7 and 7 accepts 9 but 5 does not accept 9, then 7 goes to 5 and 9 stays.
      if (merged[a]) continue;
      const CPt* va = m_points->ElementAt(values[a]);
      for (size_t b = a + 1; b < values.size(); ++b) {
        if (merged[b] || !Compare(va, m_points->ElementAt(values[b]), tolerance)) continue;
        map[unsigned(values[b])] = unsigned(values[a]);
        merged[b] = 1;
      }
    }
  }
  const bool changed = m_faces->UpdateIndex(map.data(), unsigned(map.size()), true);
  // With null maps no face is removed; the call is there for the values that the redirected
  // corners no longer use.
  if (changed) Clean(info, nullptr, nullptr);
  // Given back only now because the entries were read throughout the loop. If others still use the
  // graph it stays, and the next InitGraph checks its stamps.
  DeleteGraph();
  return changed;
}
