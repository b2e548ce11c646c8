/*
 * Sizes the point, face and channel arrays of a multiresolution object around the replay of its
 * contraction stream. PrepareGeometry reserves room from the counts the arrived data can build.
 * PrepareChanges opens the arrays to those counts so that replayed records can write by index, and
 * ReleaseChanges cuts them back to the current level. AdjustGeometry makes the final cut once the
 * data is complete and replayed.
 */
#include "tessarincore/multiresolution/mr_object.h"

#include <algorithm>

#include "tessarincore/multiresolution/mr_atom_replay.h"

CMRObject::CMRObject() { CMRObject::Init(); }

CMRObject::~CMRObject() = default;

void CMRObject::Init() {
  m_uvChannels.RemoveAll();
  m_vcChannels.RemoveAll();
  m_nrChannels.RemoveAll();
  CMRBaseObject::Init();
}

unsigned int CMRObject::GetFaceMaterial(unsigned int face) const {
  unsigned int count = 0;
  const unsigned int* ids = GetMaterials(count);
  const unsigned short slot = m_faces[face].material;
  // With two materials, slots 0 and 1 pass and 2 throws; with none, every slot throws before ids
  // is read.
  if (slot >= count) XThrowException<CXInvalidArgException>();
  return ids[slot];
}

void CMRObject::ApplyAtom(unsigned int index, const CMRContractions::_ParsingInfo& info) {
  ApplyAtomTo(*this, index, info);
}

void CMRObject::BuildableCounts(const CMRContractions::_ParsingInfo& info, unsigned int& faces,
                                unsigned int& points) const {
  const CMRContractions* stream = GetContractions();
  // With 1000 faces declared and 400 available this gives 400; the result rises as data arrives
  // but stays within the declared count.
  faces = std::min(info.fullFaces, stream->GetAvailableFaceNbr());
  points = std::min(info.fullPoints, stream->GetAvailablePointNbr());
}

unsigned int CMRObject::BuildableUVFaces(const CMRContractions::_ParsingInfo& info, unsigned int c) const {
  // Channel faces are indexed by the object's face number, so the object's available faces bound
  // them too.
  return std::min(info.uvInfo[c].faceCount, GetContractions()->GetAvailableFaceNbr());
}

unsigned int CMRObject::BuildableUVPoints(const CMRContractions::_ParsingInfo& info, unsigned int c) const {
  return std::min(info.uvInfo[c].pointCount, GetContractions()->GetAvailableUVPointNbr(c));
}

bool CMRObject::PrepareGeometry() {
  CMRContractions* stream = GetContractions();
  if (stream == nullptr) return false;
  // A prepared object must not reach the RemoveAll calls below, which would drop channel data
  // already replayed.
  if (IsMultiResFlagSet(MROBJECT_PREPARED)) return true;
  CMRContractionsLock lock(stream);
  CMRContractions::_ParsingInfo info;
  if (!stream->GetParsingInfo(info)) return false;
  // Room for what the arrived data can build: the declared counts are not
  // trusted with memory before the records that need it have arrived.
  unsigned int faces, points;
  BuildableCounts(info, faces, points);
  if (m_faces.GetCapacity() != faces || m_faces.GetSize() != 0) m_faces.Reserve(faces);
  if (m_points.GetCapacity() != points || m_points.GetSize() != 0) m_points.Reserve(points);
  const bool perVertex = info.perVertex;
  if (info.uvChannels > 0) {
    m_uvChannels.RemoveAll();
    m_uvChannels.SetSize(info.uvChannels);
    for (unsigned int c = 0; c < info.uvChannels; ++c) {
      m_uvChannels[c].points.Reserve(BuildableUVPoints(info, c));
      if (!perVertex) m_uvChannels[c].faces.Reserve(BuildableUVFaces(info, c));
    }
  }
  // No record carries colour or normal data: their channels stay empty.
  if (info.vcChannels > 0) {
    m_vcChannels.RemoveAll();
    m_vcChannels.SetSize(info.vcChannels);
  }
  if (info.nrChannels > 0) {
    m_nrChannels.RemoveAll();
    m_nrChannels.SetSize(info.nrChannels);
  }
  SetInChanges(false);
  // A detail limit of 5000 on an object of 1200 points becomes 1200; a lower limit stays.
  if (GetDetailLimit() > int(info.fullPoints)) SetDetailLimit(int(info.fullPoints));
  return CMRBaseObject::PrepareGeometry();
}

namespace {

// Sizes an array to n. Room beyond the reservation grows at least twofold
// (up to the declared full count), so that data arriving in many pieces is
// not copied once per piece.
template <class T>
void SizeTo(CMRArray<T>& array, unsigned int n, unsigned int full) {
  // With capacity 100, n 120 and full 1000, room grows to 200; with full 150 it grows to 150. The
  // outer max covers n when doubling falls short, as from capacity 0, and the 64-bit product
  // cannot wrap.
  if (n > array.GetCapacity())
    array.EnsureCapacity(std::max(n, unsigned(std::min<uint64_t>(full, uint64_t(array.GetCapacity()) * 2))));
  array.SetSize(n);
}

}  // namespace

void CMRObject::SizeArrays(const CMRContractions::_ParsingInfo& info, unsigned int faces, unsigned int points,
                           bool current) {
  SizeTo(m_points, points, info.fullPoints);
  SizeTo(m_faces, faces, info.fullFaces);
  // Channels may be absent, as after FreezeObject, so the loop is bounded by those that exist and
  // not by info alone.
  const unsigned int channels = std::min<unsigned int>(info.uvChannels, m_uvChannels.GetSize());
  for (unsigned int c = 0; c < channels; ++c) {
    CMRChannel& ch = m_uvChannels[c];
    SizeTo(ch.points, current ? GetUVCount(c) : BuildableUVPoints(info, c), info.uvInfo[c].pointCount);
    if (!info.perVertex) SizeTo(ch.faces, std::min(faces, BuildableUVFaces(info, c)), info.uvInfo[c].faceCount);
  }
}

void CMRObject::PrepareChanges(CMRContractions::_ParsingInfo& info, unsigned int target, bool rebuild) {
  // The base takes info by non-const reference and runs first, so the counts below use info as the
  // base leaves it.
  CMRBaseObject::PrepareChanges(info, target, rebuild);
  // Open every array to what the available atoms can build; within the
  // reserved room this neither allocates nor clears.
  unsigned int faces, points;
  BuildableCounts(info, faces, points);
  SizeArrays(info, faces, points, false);
}

void CMRObject::ReleaseChanges(CMRContractions::_ParsingInfo& info) {
  int faces, points;
  GetCurrentSize(faces, points);
  SizeArrays(info, unsigned(faces), unsigned(points), true);
  CMRBaseObject::ReleaseChanges(info);
}

bool CMRObject::AdjustGeometry() {
  CMRContractions* stream = GetContractions();
  if (stream == nullptr) return false;
  if (IsMultiResFlagSet(MROBJECT_ADJUSTED)) return true;
  if (!IsComplete()) return false;
  CMRContractions::_ParsingInfo info;
  if (!stream->GetParsingInfo(info)) return false;
  // Replay must have used every available atom and the stream must hold them all: with 90 of 100
  // atoms available this fails even when the next atom is 90.
  if (GetNextAtom() < stream->GetAvailableAtomNbr() || stream->GetAvailableAtomNbr() < stream->GetAtomNbr())
    return false;
  int faces, points;
  GetCurrentSize(faces, points);
  SizeArrays(info, unsigned(faces), unsigned(points), true);
  return CMRBaseObject::AdjustGeometry();
}

// Only the channels are emptied here; m_faces and m_points are left as they are.
void CMRObject::FreezeObject() {
  m_uvChannels.RemoveAll();
  m_vcChannels.RemoveAll();
  m_nrChannels.RemoveAll();
  CMRBaseObject::FreezeObject();
}
