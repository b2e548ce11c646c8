#include "tessarincore/multiresolution/mr_object_encoder.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <unordered_map>
#include <vector>

#include "3dqorl/objects/channel.h"
#include "3dqorl/objects/dependent_channels.h"
#include "3dqorl/objects/geom_object.h"
#include "qorltools/runtime/xexception.h"
#include "tessarincore/decimation/multiresolution_object.h"
#include "tessarincore/decimation/track_contractions.h"
#include "tessarincore/multiresolution/mr_contractions_creator.h"

namespace {

using Corners = std::array<int, 3>;
using Floats = std::array<float, 3>;

// Levels are asked by point count, without correction, on the object's own
// ratio and through a lock: one more point than it has is one split, no
// point is every contraction applied.
constexpr unsigned int kOneStep = MRRATIO_AT_MOST | MRRATIO_POINTS | MRRATIO_NO_CORRECTION | MRRATIO_OBJECT_RATIO |
                                  MRRATIO_IGNORE_LOCK;

// Where a step stops: nothing can be written for this object.
[[noreturn]] void StopEncoding() { XThrowException<CXUserException>(); }

bool ThreeCorners(const CFaceList& faces, unsigned int f, Corners& corners) {
  int count = 0;
  const int* indexes = faces.GetIndexes(f, count);
  if (indexes == nullptr || count != 3) return false;
  corners = {indexes[0], indexes[1], indexes[2]};
  return true;
}

// One texture-coordinate channel: its lists, the replay number given to
// each of its values once a face uses it, and what the stream holds so far.
struct UVChannel {
  const CFaceList* faces = nullptr;
  const CPointList* values = nullptr;
  std::vector<int> replay;    // by value index; -1 while unused
  std::vector<Floats> value;  // by replay number
  std::vector<Corners> corners;  // by face, value indices
};

class CEncoder {
 public:
  CEncoder(C3DObject& object, CMRContractionsCreator& stream)
      : m_object(object), m_points(*object.GetPointList()), m_faces(*object.GetFaceList()), m_stream(stream) {}

  // Fills and finishes the stream.
  void Run();

 private:
  void RunLevels(CMultiresolutionObject1& mr, const CTrackContractions& log);
  void RunSingle();
  void Begin(unsigned int lowestFaces, unsigned int lowestPoints, unsigned int fullFaces, unsigned int fullPoints,
             unsigned int magicTarget);
  // The channels whose faces all are triangles over existing values.
  void CollectChannels();
  // Gives every material of the faces as they stand a slot, in face order
  // after those that have one.
  void CollectMaterials();
  Floats Position(int p) const;
  Floats UVValue(const UVChannel& channel, int index) const;

  unsigned char* Append(unsigned char type);
  void WriteIndex(unsigned char* at, uint32_t value) { MRWriteIndex(at, m_layout.q, value); }
  void WriteFloats(unsigned char* at, const float* values, int n) {
    for (int i = 0; i < n; ++i) MRWriteFloat(at + 4 * i, values[i]);
  }
  void WriteChannel(unsigned char* record, unsigned int type, unsigned int channel) {
    if (m_layout.c != 0) record[m_layout.ChannelOffset(type)] = static_cast<unsigned char>(channel);
  }

  void Atom(uint32_t point, bool keyFrame);
  // A new stream point for an object point, at the object point's position.
  uint32_t NewCopy(int p);
  // The stream point an object point is written as, added when it has none.
  uint32_t StreamOf(int p);
  // Moves every stream point of an object point to its position, each in an
  // atom of its own.
  void MovePoints(int p);
  void AddFace(unsigned int f);
  // The replay number of a channel value, added to the stream when new.
  uint32_t UseUV(unsigned int c, int index);
  // The records that bring an existing face to its current corners (each
  // moved corner goes to the atom's first point) and channel corners.
  void UpdateFace(unsigned int f);
  // Whether a face's corners moved since the stream wrote them; false when
  // they did not, throws when one moved to another point than target.
  bool CornersMoved(unsigned int f, int target) const;
  // The magic target in stream points, once the object passes it.
  void NoteLevel(int objectPoints);
  void UpdateUVValue(unsigned int c, int index);
  // The records of one split the object just made: contraction e undone.
  void Split(CMultiresolutionObject1& mr, const CTrackContractions& log, int e);

  C3DObject& m_object;
  C3DPointList& m_points;
  C3DFaceList& m_faces;
  CMRContractionsCreator& m_stream;
  MRContractionsCounts* m_counts = nullptr;
  MRRecordLayout m_layout;
  std::vector<UVChannel> m_uv;
  std::vector<MRChannelInfo> m_uvInfo;
  std::unordered_map<unsigned int, uint16_t> m_slots;
  std::vector<uint32_t> m_materialIds;
  uint16_t m_slot = 0;
  unsigned int m_magicTarget = 0;
  // What the stream has built so far: per object point its stream points
  // (a point that faces come back to after another point took its place
  // gets a second one) and the position they hold; per face the object
  // points of its corners.
  std::vector<std::vector<uint32_t>> m_copies;
  std::vector<Floats> m_position;
  std::vector<Corners> m_corners;
  // Per object face its face in the stream, -1 while not written.
  std::vector<int> m_faceStream;
  // Scratch of one split and one face, kept between them.
  std::vector<unsigned int> m_changed, m_restored;
  std::vector<std::array<uint32_t, 3>> m_uvNumbers;
};

Floats CEncoder::Position(int p) const {
  const C3DTPoint<float>* point = m_points[p];
  if (point == nullptr) StopEncoding();
  return {point->x, point->y, point->z};
}

Floats CEncoder::UVValue(const UVChannel& channel, int index) const {
  const auto* uv = static_cast<const CUVWPoint*>(channel.values->ElementAt(index));
  if (uv == nullptr) StopEncoding();
  return {uv->u, uv->v, uv->w};
}

void CEncoder::CollectChannels() {
  const CDependentChannels* channels = m_object.GetChannels();
  if (channels == nullptr) return;
  const unsigned int faces = m_faces.GetSize();
  for (unsigned int i = 0; i < 255; ++i) {
    const CChannel* channel = channels->GetChannelByIndex(i, CHANNEL_UVW, false);
    if (channel == nullptr) break;
    UVChannel uv;
    uv.faces = channel->GetFaceList();
    uv.values = channel->GetPointList();
    if (uv.faces == nullptr || uv.values == nullptr || uv.faces->GetSize() < faces) return;
    const int values = uv.values->GetSize();
    for (unsigned int f = 0; f < faces; ++f) {
      Corners corners;
      if (!ThreeCorners(*uv.faces, f, corners)) return;
      for (int v : corners)
        if (v < 0 || v >= values) return;
    }
    uv.replay.assign(size_t(values), -1);
    uv.corners.resize(faces);
    m_uv.push_back(std::move(uv));
  }
}

void CEncoder::CollectMaterials() {
  for (unsigned int f = 0; f < m_faces.GetSize(); ++f) {
    const unsigned int id = m_faces.GetFaceMaterial(f);
    if (m_slots.emplace(id, uint16_t(m_materialIds.size())).second) m_materialIds.push_back(id);
    if (m_materialIds.size() > 0xFFFF) StopEncoding();
  }
}

void CEncoder::Begin(unsigned int lowestFaces, unsigned int lowestPoints, unsigned int fullFaces,
                     unsigned int fullPoints, unsigned int magicTarget) {
  MRCreationRecord record;
  record.magicTarget = magicTarget;
  record.lowestFaces = lowestFaces;
  record.lowestPoints = lowestPoints;
  record.fullFaces = fullFaces;
  record.fullPoints = fullPoints;
  if (m_materialIds.empty()) m_materialIds.push_back(0);
  record.materialCount = uint16_t(m_materialIds.size());
  record.uvChannels = uint8_t(m_uv.size());
  for (const UVChannel& uv : m_uv) m_uvInfo.push_back({fullFaces, uint32_t(uv.values->GetSize())});
  record.uvInfo = m_uvInfo.empty() ? nullptr : m_uvInfo.data();
  record.threeCoordinateUVs = true;
  m_counts = m_stream.Begin(record);
  m_layout = m_stream.GetLayout();
  m_stream.GetObjectData().SetArray(mrkey::MATS, m_materialIds.data(), unsigned(m_materialIds.size()), 4);
}

unsigned char* CEncoder::Append(unsigned char type) {
  unsigned char* record = m_stream.AppendRecord(type);
  if (record == nullptr) StopEncoding();
  return record;
}

void CEncoder::Atom(uint32_t point, bool keyFrame) {
  unsigned char* r = Append(MRTRACK_ATOM);
  if (keyFrame) r[0] |= MRTRACK_KEY_FRAME;
  WriteIndex(r + 1, point);
}

uint32_t CEncoder::NewCopy(int p) {
  if (p < 0 || size_t(p) >= m_copies.size()) StopEncoding();
  const Floats position = Position(p);
  WriteFloats(Append(MRTRACK_ADD_POINT) + 1, position.data(), 3);
  const uint32_t index = m_counts->fullPoints++;
  m_copies[size_t(p)].push_back(index);
  m_position[size_t(p)] = position;
  return index;
}

uint32_t CEncoder::StreamOf(int p) {
  if (p < 0 || size_t(p) >= m_copies.size()) StopEncoding();
  return m_copies[size_t(p)].empty() ? NewCopy(p) : m_copies[size_t(p)].back();
}

void CEncoder::MovePoints(int p) {
  if (p < 0 || size_t(p) >= m_copies.size() || m_copies[size_t(p)].empty()) return;
  const Floats position = Position(p);
  if (std::memcmp(position.data(), m_position[size_t(p)].data(), sizeof position) == 0) return;
  for (uint32_t copy : m_copies[size_t(p)]) {
    Atom(copy, false);
    WriteFloats(Append(MRTRACK_MOVE_POINT) + 1, position.data(), 3);
  }
  m_position[size_t(p)] = position;
}

void CEncoder::NoteLevel(int objectPoints) {
  if (m_magicTarget != 0 && m_counts->magicTarget == 0 && unsigned(objectPoints) >= m_magicTarget)
    m_counts->magicTarget = m_counts->fullPoints;
}

uint32_t CEncoder::UseUV(unsigned int c, int index) {
  UVChannel& uv = m_uv[c];
  int& number = uv.replay[size_t(index)];
  if (number < 0) {
    number = int(uv.value.size());
    const Floats value = UVValue(uv, index);
    unsigned char* r = Append(MRTRACK_ADD_UV_POINT);
    WriteFloats(r + 1, value.data(), m_layout.u);
    WriteChannel(r, MRTRACK_ADD_UV_POINT, c);
    uv.value.push_back(value);
    ++m_counts->uvInfo[c].pointCount;
  }
  return uint32_t(number);
}

void CEncoder::AddFace(unsigned int f) {
  Corners corners;
  if (f >= m_faceStream.size() || m_faceStream[f] >= 0 || m_faces.IsFaceSkipped(f) ||
      !ThreeCorners(m_faces, f, corners))
    StopEncoding();
  uint32_t streamCorners[3];
  for (int j = 0; j < 3; ++j) streamCorners[j] = StreamOf(corners[size_t(j)]);
  const auto found = m_slots.find(m_faces.GetFaceMaterial(f));
  if (found == m_slots.end()) StopEncoding();
  const uint16_t slot = found->second;
  if (slot != m_slot) {
    unsigned char* r = Append(MRTRACK_SET_MATERIAL);
    r[1] = uint8_t(slot), r[2] = uint8_t(slot >> 8);
    m_slot = slot;
  }
  std::vector<std::array<uint32_t, 3>>& uvNumbers = m_uvNumbers;
  uvNumbers.resize(m_uv.size());
  for (unsigned int c = 0; c < m_uv.size(); ++c) {
    Corners uvCorners;
    ThreeCorners(*m_uv[c].faces, f, uvCorners);
    for (int j = 0; j < 3; ++j) uvNumbers[c][size_t(j)] = UseUV(c, uvCorners[size_t(j)]);
    m_uv[c].corners[f] = uvCorners;
  }
  unsigned char* r = Append(MRTRACK_ADD_FACE);
  for (int j = 0; j < 3; ++j) WriteIndex(r + 1 + j * m_layout.q, streamCorners[j]);
  m_corners[f] = corners;
  m_faceStream[f] = int(m_counts->fullFaces++);
  for (unsigned int c = 0; c < m_uv.size(); ++c) {
    r = Append(MRTRACK_ADD_UV_FACE);
    for (int j = 0; j < 3; ++j) WriteIndex(r + 1 + j * m_layout.q, uvNumbers[c][size_t(j)]);
    WriteChannel(r, MRTRACK_ADD_UV_FACE, c);
    ++m_counts->uvInfo[c].faceCount;
  }
}

bool CEncoder::CornersMoved(unsigned int f, int target) const {
  Corners now;
  if (!ThreeCorners(m_faces, f, now)) StopEncoding();
  bool moved = false;
  for (int j = 0; j < 3; ++j) {
    if (now[size_t(j)] == m_corners[f][size_t(j)]) continue;
    if (now[size_t(j)] != target) StopEncoding();
    moved = true;
  }
  return moved;
}

void CEncoder::UpdateFace(unsigned int f) {
  Corners now;
  ThreeCorners(m_faces, f, now);
  bool faceSet = false;
  for (int j = 0; j < 3; ++j) {
    if (now[size_t(j)] == m_corners[f][size_t(j)]) continue;
    unsigned char* r = Append(MRTRACK_CHANGE_FACE_INDEX);
    r[0] |= static_cast<unsigned char>((j + 1) << 5);
    WriteIndex(r + 1, uint32_t(m_faceStream[f]));
    m_corners[f][size_t(j)] = now[size_t(j)];
    faceSet = true;
  }
  for (unsigned int c = 0; c < m_uv.size(); ++c) {
    UVChannel& uv = m_uv[c];
    Corners uvNow;
    ThreeCorners(*uv.faces, f, uvNow);
    for (int j = 0; j < 3; ++j) {
      if (uvNow[size_t(j)] == uv.corners[f][size_t(j)]) continue;
      const uint32_t number = UseUV(c, uvNow[size_t(j)]);
      if (!faceSet) {
        // The face the channel records that follow name.
        WriteIndex(Append(MRTRACK_CHANGE_FACE_INDEX) + 1, uint32_t(m_faceStream[f]));
        faceSet = true;
      }
      unsigned char* r = Append(MRTRACK_CHANGE_UV_FACE_INDEX);
      r[0] |= static_cast<unsigned char>((j + 1) << 5);
      WriteIndex(r + 1, number);
      WriteChannel(r, MRTRACK_CHANGE_UV_FACE_INDEX, c);
      uv.corners[f][size_t(j)] = uvNow[size_t(j)];
    }
  }
}

void CEncoder::UpdateUVValue(unsigned int c, int index) {
  UVChannel& uv = m_uv[c];
  if (index < 0 || size_t(index) >= uv.replay.size() || uv.replay[size_t(index)] < 0) return;
  const uint32_t number = uint32_t(uv.replay[size_t(index)]);
  const Floats value = UVValue(uv, index);
  if (std::memcmp(value.data(), uv.value[number].data(), sizeof value) == 0) return;
  unsigned char* r = Append(MRTRACK_MOVE_UV_POINT);
  WriteFloats(r + 1, value.data(), m_layout.u);
  WriteChannel(r, MRTRACK_MOVE_UV_POINT, c);
  WriteIndex(r + m_layout.MoveUVIndexOffset(), number);
  uv.value[number] = value;
}

void CEncoder::Split(CMultiresolutionObject1& mr, const CTrackContractions& log, int e) {
  const CTrackEdgeContraction* contraction = log.GetContraction(e);
  if (contraction == nullptr) StopEncoding();
  int removed = 0, kept = 0;
  contraction->GetEdgeContraction(removed, kept);
  int faces = 0, points = 0;
  mr.GetCurrentSize(faces, points);

  // The points that moved, each stream point in an atom of its own ahead of
  // the atom that closes the group: the kept point and those that took over
  // a position.
  MovePoints(kept);
  for (const CTrackInfo* r = log.GetFirstRecord(contraction); r != nullptr; r = log.GetNextRecord(r))
    if (r->GetKind() == TRACK_MOVE_DUPLICATED_POINT)
      MovePoints(static_cast<const CTrackMoveDuplicatedPoint*>(r)->GetIndex());

  // The written faces whose corners came back to the removed point, and the
  // faces the split restores.
  std::vector<unsigned int>& changed = m_changed;
  std::vector<unsigned int>& restored = m_restored;
  changed.clear(), restored.clear();
  bool moved = false;
  for (const CTrackInfo* r = log.GetFirstRecord(contraction); r != nullptr; r = log.GetNextRecord(r)) {
    if (r->GetKind() != TRACK_INVALID_FACE && r->GetKind() != TRACK_FACE) continue;
    const int f = r->GetKind() == TRACK_INVALID_FACE ? static_cast<const CTrackInvalidFace*>(r)->GetFace()
                                                     : static_cast<const CTrackFace*>(r)->GetCurrentFace();
    if (f < 0 || size_t(f) >= m_faceStream.size()) continue;
    if (m_faceStream[size_t(f)] < 0) {
      if (r->GetKind() == TRACK_INVALID_FACE && !m_faces.IsFaceSkipped(unsigned(f))) restored.push_back(unsigned(f));
      continue;
    }
    if (r->GetKind() != TRACK_FACE) continue;
    changed.push_back(unsigned(f));
    moved = CornersMoved(unsigned(f), removed) || moved;
  }
  Atom(StreamOf(kept), true);
  // Moved corners take the atom's first point: a stream point of the removed
  // point made now.
  if (moved) NewCopy(removed);
  for (unsigned int f : changed) UpdateFace(f);
  for (const CTrackInfo* r = log.GetFirstRecord(contraction); r != nullptr; r = log.GetNextRecord(r)) {
    if (r->GetKind() != TRACK_UV_CONTRACTION) continue;
    const auto* uv = static_cast<const CTrackUVContraction*>(r);
    if (uv->GetChannel() < m_uv.size()) UpdateUVValue(uv->GetChannel(), uv->GetUVWIndex());
  }
  std::sort(restored.begin(), restored.end());
  restored.erase(std::unique(restored.begin(), restored.end()), restored.end());
  for (unsigned int f : restored) AddFace(f);
  NoteLevel(points);
}

void CEncoder::Run() {
  CollectChannels();
  CollectMaterials();
  auto* mr = dynamic_cast<CMultiresolutionObject1*>(&m_object);
  const CTrackContractions* log = mr != nullptr ? mr->GetTrackInfo() : nullptr;
  if (mr != nullptr && log != nullptr)
    RunLevels(*mr, *log);
  else
    RunSingle();
  m_stream.Finish(*m_counts, MRRemapRecord());
}

void CEncoder::RunSingle() {
  // Every point, then the faces that exist, numbered as they come.
  std::vector<unsigned int> live;
  for (unsigned int f = 0; f < m_faces.GetSize(); ++f)
    if (!m_faces.IsFaceSkipped(f)) live.push_back(f);
  const unsigned int points = unsigned(m_points.GetSize());
  Begin(unsigned(live.size()), points, unsigned(live.size()), points, 0);
  m_copies.resize(points);
  m_position.resize(points);
  m_corners.resize(m_faces.GetSize());
  m_faceStream.assign(m_faces.GetSize(), -1);
  Atom(0, true);
  for (unsigned int p = 0; p < points; ++p) StreamOf(int(p));
  for (unsigned int f : live) AddFace(f);
}

void CEncoder::RunLevels(CMultiresolutionObject1& mr, const CTrackContractions& log) {
  int startFaces = 0, startPoints = 0;
  mr.GetCurrentSize(startFaces, startPoints);
  // The level the object had, whatever happens below.
  struct Restore {
    CMultiresolutionObject1& object;
    int points;
    ~Restore() {
      int faces = 0, now = 0;
      object.GetCurrentSize(faces, now);
      try {
        XTryDeleting([&] {
          if (now != points) object.SetObjectRatio(0.0, points, kOneStep);
        });
      } catch (...) {
      }
    }
  } restore{mr, startPoints};

  // A face the current level has removed answers no material: the slots
  // also take those of every face at full resolution.
  int maxFaces = 0, maxPoints = 0;
  mr.GetMaxSize(maxFaces, maxPoints);
  if (startPoints < maxPoints) {
    mr.SetObjectRatio(0.0, maxPoints, kOneStep);
    CollectMaterials();
  }
  // Every contraction applied.
  mr.SetObjectRatio(0.0, 0, kOneStep);
  // The coarsest level: the faces that exist and the points they use.
  const unsigned int faceCount = m_faces.GetSize();
  std::vector<unsigned int> live;
  std::vector<bool> used(size_t(m_points.GetSize()), false);
  unsigned int usedCount = 0;
  for (unsigned int f = 0; f < faceCount; ++f) {
    Corners corners;
    if (m_faces.IsFaceSkipped(f)) continue;
    if (!ThreeCorners(m_faces, f, corners)) StopEncoding();
    live.push_back(f);
    for (int v : corners) {
      if (v < 0 || size_t(v) >= used.size()) StopEncoding();
      if (!used[size_t(v)]) used[size_t(v)] = true, ++usedCount;
    }
  }
  // Room for one more stream point per split: the index width is fitted
  // to what was written when the stream is finished.
  Begin(unsigned(live.size()), usedCount, faceCount, unsigned(m_points.GetSize()) + unsigned(log.GetContractionCount()),
        0);
  m_magicTarget = mr.GetMagicTarget();
  m_copies.resize(size_t(m_points.GetSize()));
  m_position.resize(size_t(m_points.GetSize()));
  m_corners.resize(faceCount);
  m_faceStream.assign(faceCount, -1);
  Atom(0, true);
  for (unsigned int f : live) AddFace(f);
  int faces = 0, points = 0;
  mr.GetCurrentSize(faces, points);
  NoteLevel(points);
  // One split at a time, as long as the object splits: each moves the log
  // to the contraction it undid.
  for (int last = -1;;) {
    mr.GetCurrentSize(faces, points);
    mr.SetObjectRatio(0.0, points + 1, kOneStep);
    const int e = log.GetCurrentContraction();
    int after = 0;
    mr.GetCurrentSize(faces, after);
    if (e == last || after <= points) break;
    Split(mr, log, e);
    last = e;
  }
  // Every face exists at full resolution, and the stream wrote it.
  for (unsigned int f = 0; f < faceCount; ++f)
    if (m_faceStream[f] < 0 && !m_faces.IsFaceSkipped(f)) StopEncoding();
}

}  // namespace

CMRContractionsCreator* MREncodeObject(C3DObject& object) {
  if (object.GetPointList() == nullptr || object.GetFaceList() == nullptr) return nullptr;
  auto* stream = new CMRContractionsCreator;
  try {
    if (XTryDeleting([&] { CEncoder(object, *stream).Run(); })) return stream;
  } catch (const std::exception&) {
    // Memory or a container refused: no stream for this object.
  }
  DeleteMe(stream);
  return nullptr;
}
