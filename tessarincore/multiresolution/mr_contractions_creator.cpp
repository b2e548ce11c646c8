/*
 * Builds a stream of variable-sized records in one buffer and rewrites it until it can be saved.
 * Begin picks an index width from the announced totals, the append calls add records at m_nUsed,
 * and Finish remaps the indices, re-encodes them if the final totals call for another width, and
 * counts the atoms. Compact belongs after that, since it relies on the atom count. Record sizes
 * come from m_pInfo->layout, so the layout has to match the bytes in m_pData whenever records are
 * walked. Added points, faces and UV points carry no number: their position among the add records,
 * counted from zero, is their index.
 */
#include "tessarincore/multiresolution/mr_contractions_creator.h"

#include <algorithm>
#include <vector>

#include "qorltools/runtime/hash_map.h"

namespace {

// Marks a map entry in Compact whose value has already been written into an add record. Real
// entries hold byte offsets below m_nUsed, so the marker cannot equal one.
constexpr uint64_t kEmptied = UINT64_MAX;

// Translates one index through a remap. Both an index past the end and a negative entry throw, so
// an element the remap gives no valid number to must not be referenced by a record.
uint32_t Map(const CXArray<int>& map, uint32_t index) {
  if (index >= uint32_t(map.GetSize())) XThrowException<CXInvalidArgException>();
  const int v = map[int(index)];
  if (v < 0) XThrowException<CXInvalidArgException>();
  return uint32_t(v);
}

// A missing or empty remap leaves the index as it is.
void MapField(unsigned char* p, int q, const CXArray<int>* map) {
  if (map != nullptr && map->GetSize() > 0) MRWriteIndex(p, q, Map(*map, MRReadIndex(p, q)));
}

// Offsets of the index fields of a record type.
int IndexFields(const MRRecordLayout& l, unsigned int type, uint32_t offsets[3]) {
  // Offsets count from the opcode byte at 0, so the first index sits at 1. With two-byte indices
  // the three corners of a face lie at 1, 3 and 5, with four-byte ones at 1, 5 and 9. For other
  // types the offsets stay unset and the result is 0.
  switch (type) {
    case MRTRACK_ATOM:
    case MRTRACK_CHANGE_FACE_INDEX:
    case MRTRACK_POINT_REFERENCE:
    case MRTRACK_CHANGE_UV_FACE_INDEX:
      offsets[0] = 1;
      return 1;
    case MRTRACK_ADD_FACE:
    case MRTRACK_ADD_UV_FACE:
      for (int k = 0; k < 3; ++k) offsets[k] = uint32_t(1 + k * l.q);
      return 3;
    case MRTRACK_MOVE_UV_POINT:
      offsets[0] = l.MoveUVIndexOffset();
      return 1;
    default:
      return 0;
  }
}

// A range test: it relies on the UV record types having consecutive values from
// MRTRACK_ADD_UV_FACE to MRTRACK_MOVE_UV_POINT.
bool HasChannelByte(unsigned int type) { return type >= MRTRACK_ADD_UV_FACE && type <= MRTRACK_MOVE_UV_POINT; }

// The size of the record at o; an unknown type throws.
uint32_t SizeAt(const MRRecordLayout& l, const unsigned char* data, uint64_t o, uint64_t used) {
  const uint32_t size = l.SizeOf(data[o]);
  // Comparing with used - o rather than adding o + size avoids overflow, given o < used. Rejecting
  // size 0 also guarantees that loops stepping by this result advance.
  if (size == 0 || size > used - o) XThrowException<CXInvalidArgException>();
  return size;
}

// Moves the records that keep(record) accepts down over the others, in
// place; the bytes kept.
template <class F>
uint64_t KeepRecords(const MRRecordLayout& l, unsigned char* data, uint64_t used, F keep) {
  uint64_t w = 0;
  for (uint64_t o = 0; o < used;) {
    unsigned char* r = data + o;
    const uint32_t size = SizeAt(l, data, o, used);
    // keep sees the records in stream order, once each and before they move, so callers can carry
    // running state in it. Since w never passes o, the copy cannot overwrite a record still to be
    // visited; source and target may overlap, hence memmove.
    if (keep(r)) {
      if (w != o) std::memmove(data + w, r, size);
      w += size;
    }
    o += size;
  }
  return w;
}

}  // namespace

MRContractionsCounts* CMRContractionsCreator::Begin(const MRCreationRecord& record) {
  Reset();
  MRInternalContractionsInfo& info = *m_pInfo;
  MRContractionsCounts& n = info.counts;
  n.magicTarget = record.magicTarget;
  n.lowestFaces = record.lowestFaces;
  n.lowestPoints = record.lowestPoints;
  n.fullFaces = record.fullFaces;
  n.fullPoints = record.fullPoints;
  n.materialCount = record.materialCount;
  // A channel count without its table is taken as 0, so later loops over the channels never follow
  // a null table.
  n.uvChannels = record.uvInfo ? record.uvChannels : 0;
  n.vcChannels = record.vcInfo ? record.vcChannels : 0;
  n.nrChannels = record.nrInfo ? record.nrChannels : 0;
  // The stream owns its channel tables: the producer's are copied.
  auto copy = [](const MRChannelInfo* from, unsigned int count) {
    MRChannelInfo* to = count ? new MRChannelInfo[count] : nullptr;
    if (count) std::copy(from, from + count, to);
    return to;
  };
  n.uvInfo = copy(record.uvInfo, n.uvChannels);
  n.vcInfo = copy(record.vcInfo, n.vcChannels);
  n.nrInfo = copy(record.nrInfo, n.nrChannels);
  info.format = (record.oneUVPerVertex ? MRFORM_ONE_UV_PER_VERTEX : 0u) | (record.threeCoordinateUVs ? MRFORM_UVW : 0u) |
                (record.perVertex ? MRFORM_PER_VERTEX : 0u);
  info.perVertex = record.perVertex;
  // The width is chosen while the counts still hold the announced totals. They are zeroed further
  // down, so moving this call below the fills would size the indices for an empty object.
  info.format |= NeededWidthCode();
  ComputeRecordSizes();
  // A starting size only, as AppendRecord reserves again for each record. For 1000 faces and 600
  // points it asks for 2 * 1600 + 102400 = 105600 bytes. The sum is widened to 64 bits first so
  // that it cannot wrap.
  Reserve(size_t(2) * (uint64_t(record.fullFaces) + record.fullPoints) + 102400, true);
  // From here on the same fields count what the producer has actually written. The returned
  // pointer refers to the stream's own counts, so channel totals written through it are already in
  // place when Finish runs.
  n.fullFaces = 0;
  n.fullPoints = 0;
  std::fill(n.uvInfo, n.uvInfo + n.uvChannels, MRChannelInfo{0, 0});
  std::fill(n.vcInfo, n.vcInfo + n.vcChannels, MRChannelInfo{0, 0});
  std::fill(n.nrInfo, n.nrInfo + n.nrChannels, MRChannelInfo{0, 0});
  ClearIndex();
  return &n;
}

unsigned int CMRContractionsCreator::NeededWidthCode() const {
  const MRContractionsCounts& n = m_pInfo->counts;
  uint64_t largest = std::max(n.fullPoints, n.fullFaces);
  // Channel totals matter only when the stream is not per-vertex. What is handed to MRWidthCode is
  // the largest count, which is one more than the highest index in use.
  if (!m_pInfo->perVertex) {
    auto add = [&](const MRChannelInfo* table, unsigned int count) {
      for (unsigned int c = 0; c < count; ++c) largest = std::max<uint64_t>({largest, table[c].faceCount, table[c].pointCount});
    };
    add(n.uvInfo, n.uvChannels);
    add(n.vcInfo, n.vcChannels);
    add(n.nrInfo, n.nrChannels);
  }
  return MRWidthCode(largest);
}

unsigned char* CMRContractionsCreator::AppendRecord(unsigned char type) {
  const uint32_t size = m_pInfo->layout.SizeOf(type);
  // SizeOf also accepts opcodes that carry argument bits, as SizeAt passes them, so the second
  // test limits type to the plain type numbers.
  if (size == 0 || type >= MRTRACK_TYPE_COUNT) return nullptr;
  if (!Reserve(size, false)) return nullptr;
  // The address is taken after Reserve, which may have replaced the buffer. For the same reason a
  // record should be filled in before the next append rather than through a pointer kept from
  // earlier.
  unsigned char* r = m_pData + m_nUsed;
  std::memset(r, 0, size);
  r[0] = type;
  m_nUsed += size;
  return r;
}

unsigned int CMRContractionsCreator::Finish(const MRContractionsCounts& counts, const MRRemapRecord& remaps,
                                            const unsigned char* end) {
  // An end outside the used range is ignored and the stream keeps its length.
  if (end != nullptr && end >= m_pData && uint64_t(end - m_pData) <= m_nUsed) m_nUsed = uint64_t(end - m_pData);
  MRContractionsCounts& n = m_pInfo->counts;
  // Only the two full counts are read from the argument. The channel tables are those of the
  // stream itself, which the producer fills through the pointer from Begin.
  const uint32_t faces = counts.fullFaces, points = counts.fullPoints;
  n.fullFaces = faces;
  n.fullPoints = points;
  // In a per-vertex stream the channels have as many faces as the object, so their face counts are
  // set here instead of being left to the producer.
  if (m_pInfo->perVertex) {
    for (unsigned int c = 0; c < n.uvChannels; ++c) n.uvInfo[c].faceCount = faces;
    for (unsigned int c = 0; c < n.vcChannels; ++c) n.vcInfo[c].faceCount = faces;
    for (unsigned int c = 0; c < n.nrChannels; ++c) n.nrInfo[c].faceCount = faces;
  }
  // The order matters: the remap rewrites indices in place at the current width, and
  // AdjustIndexWidth then reads the counts stored above. It returns early when the width already
  // fits, so the atoms are counted separately at the end.
  RemapIndices(remaps);
  AdjustIndexWidth();
  ShrinkToFit();
  RecountAtoms();  // indexes every atom
  return GetAtomNbr();
}

void CMRContractionsCreator::RemapIndices(const MRRemapRecord& remaps) {
  const MRRecordLayout& l = m_pInfo->layout;
  const int q = l.q;
  const unsigned int channels = m_pInfo->counts.uvChannels;
  // Picks the remap of the record's own channel. Without UV remaps the result is null, which
  // MapField treats as no change; the channel number is checked only when there is a table to
  // index.
  auto uvMap = [&](const unsigned char* r) -> const CXArray<int>* {
    const unsigned int c = l.ChannelOf(r);
    if (remaps.uv == nullptr) return nullptr;
    if (c >= channels) XThrowException<CXInvalidArgException>();
    return &remaps.uv[c];
  };
  for (uint64_t o = 0; o < m_nUsed; o += SizeAt(l, m_pData, o, m_nUsed)) {
    unsigned char* r = m_pData + o;
    switch (MRRecordType(r[0])) {
      case MRTRACK_ATOM:
      case MRTRACK_POINT_REFERENCE:
        MapField(r + 1, q, &remaps.points);
        break;
      case MRTRACK_ADD_FACE:
        for (int k = 0; k < 3; ++k) MapField(r + 1 + k * q, q, &remaps.points);
        break;
      case MRTRACK_CHANGE_FACE_INDEX:
        MapField(r + 1, q, &remaps.faces);
        break;
      case MRTRACK_ADD_UV_FACE:
        // Face records with the flag set keep their index fields as written.
        if (!(r[0] & MRTRACK_UV_FACE_FLAG))
          for (int k = 0; k < 3; ++k) MapField(r + 1 + k * q, q, uvMap(r));
        break;
      case MRTRACK_CHANGE_UV_FACE_INDEX:
        MapField(r + 1, q, uvMap(r));
        break;
      case MRTRACK_MOVE_UV_POINT:
        MapField(r + l.MoveUVIndexOffset(), q, uvMap(r));
        break;
      default:
        break;
    }
  }
}

void CMRContractionsCreator::AdjustIndexWidth() {
  const unsigned int code = NeededWidthCode();
  if (code == (m_pInfo->format & MRFORM_WIDTH_MASK)) return;
  ShrinkToFit();
  // A copy, not a reference: ComputeRecordSizes below updates the stream's layout, while the old
  // offsets are needed until the last record is read.
  const MRRecordLayout from = m_pInfo->layout;
  const MRRecordLayout to(MRIndexWidth(code), from.u, from.c != 0);
  // The highest value a field can hold, for example 65535 for two bytes. From four bytes up no
  // limit is needed, because the values are read as 32-bit numbers.
  const uint64_t limit = to.q >= 4 ? UINT64_MAX : (uint64_t(1) << (8 * to.q)) - 1;
  std::vector<unsigned char> out;
  out.reserve(size_t(m_nUsed));
  for (uint64_t o = 0; o < m_nUsed;) {
    const unsigned char* r = m_pData + o;
    const unsigned int type = MRRecordType(r[0]);
    const uint32_t oldSize = SizeAt(from, m_pData, o, m_nUsed);
    const size_t at = out.size();
    // Records may grow, so they are rebuilt in a separate buffer. The new bytes start as zero, and
    // whatever is not copied below stays zero.
    out.resize(at + to.sizes[type], 0);
    unsigned char* w = out.data() + at;
    uint32_t fromFields[3], toFields[3];
    const int fields = IndexFields(from, type, fromFields);
    IndexFields(to, type, toFields);
    // An added UV point has no index but does have a channel byte, so it takes the other branch,
    // where that byte is placed by the new layout.
    if (fields == 0 && !HasChannelByte(type)) {
      std::memcpy(w, r, oldSize);  // no index: the same bytes
    } else {
      w[0] = r[0];
      if (type == MRTRACK_MOVE_UV_POINT) std::memcpy(w + 1, r + 1, size_t(4 * from.u));
      if (HasChannelByte(type) && from.c) w[to.ChannelOffset(type)] = r[from.ChannelOffset(type)];
      if (type == MRTRACK_ADD_UV_POINT) std::memcpy(w + 1, r + 1, size_t(4 * from.u));
      for (int k = 0; k < fields; ++k) {
        const uint32_t v = MRReadIndex(r + fromFields[k], from.q);
        if (v > limit) XThrowException<CXInvalidArgException>();
        MRWriteIndex(w + toFields[k], to.q, v);
      }
    }
    o += oldSize;
  }
  // Format and record sizes must change before ReplaceData, which walks the new bytes with the
  // stream's layout to recount the atoms.
  m_pInfo->format = (m_pInfo->format & ~unsigned(MRFORM_WIDTH_MASK)) | code;
  ComputeRecordSizes();
  ReplaceData(out.data(), out.size());
}

void CMRContractionsCreator::ReplaceData(const unsigned char* bytes, size_t size) {
  if (size > m_nCapacity && !Reserve(size, true)) XThrowException<CXMemoryException>();
  // An empty vector may hand over a null pointer, so nothing is copied for size 0.
  if (size > 0) std::memmove(m_pData, bytes, size);
  m_nUsed = size;
  ShrinkToFit();
  RecountAtoms();
}

void CMRContractionsCreator::RemoveRedundantMoves(bool shrink) {
  const MRRecordLayout& l = m_pInfo->layout;
  const uint32_t points = m_pInfo->counts.fullPoints;
  // The current position of each point, as twelve raw bytes. Add records fill it in order; a move
  // applies to the point named by the atom it belongs to.
  std::vector<unsigned char> pos(size_t(points) * 12);
  uint32_t added = 0, atomPoint = 0;
  const uint64_t w = KeepRecords(l, m_pData, m_nUsed, [&](const unsigned char* r) {
    switch (MRRecordType(r[0])) {
      case MRTRACK_ATOM:
        atomPoint = MRReadIndex(r + 1, l.q);
        break;
      case MRTRACK_ADD_POINT:
        if (added >= points) XThrowException<CXInvalidArgException>();
        std::memcpy(&pos[size_t(added++) * 12], r + 1, 12);
        break;
      case MRTRACK_MOVE_POINT:
        if (atomPoint >= points) XThrowException<CXInvalidArgException>();
        // The comparison is with the latest position, not the first. For a point at A with moves
        // to B, B and A, the second B is dropped and the return to A stays. Being bitwise, it
        // treats 0.0 and -0.0 as different.
        if (std::memcmp(&pos[size_t(atomPoint) * 12], r + 1, 12) == 0) return false;
        std::memcpy(&pos[size_t(atomPoint) * 12], r + 1, 12);
        break;
      default:
        break;
    }
    return true;
  });
  m_nUsed = w;
  if (shrink) ShrinkToFit();
}

void CMRContractionsCreator::RemoveRedundantUVMoves(bool shrink) {
  const MRRecordLayout& l = m_pInfo->layout;
  const MRContractionsCounts& n = m_pInfo->counts;
  const size_t bytes = size_t(4 * l.u);
  std::vector<std::vector<unsigned char>> pos(n.uvChannels);
  std::vector<uint32_t> added(n.uvChannels, 0);
  for (unsigned int c = 0; c < n.uvChannels; ++c) pos[c].resize(size_t(n.uvInfo[c].pointCount) * bytes);
  // Unlike a plain move, a UV move names its own point, so no state is carried from the atom.
  // Positions and add counters are kept per channel, because each channel numbers its points from
  // zero.
  const uint64_t w = KeepRecords(l, m_pData, m_nUsed, [&](const unsigned char* r) {
    const unsigned int type = MRRecordType(r[0]);
    if (type != MRTRACK_ADD_UV_POINT && type != MRTRACK_MOVE_UV_POINT) return true;
    const unsigned int c = l.ChannelOf(r);
    if (c >= n.uvChannels) XThrowException<CXInvalidArgException>();
    const uint32_t count = n.uvInfo[c].pointCount;
    if (type == MRTRACK_ADD_UV_POINT) {
      if (added[c] >= count) XThrowException<CXInvalidArgException>();
      std::memcpy(&pos[c][size_t(added[c]++) * bytes], r + 1, bytes);
      return true;
    }
    const uint32_t i = MRReadIndex(r + l.MoveUVIndexOffset(), l.q);
    if (i >= count) XThrowException<CXInvalidArgException>();
    if (std::memcmp(&pos[c][size_t(i) * bytes], r + 1, bytes) == 0) return false;
    std::memcpy(&pos[c][size_t(i) * bytes], r + 1, bytes);
    return true;
  });
  m_nUsed = w;
  if (shrink) ShrinkToFit();
}

namespace {

// The last change of one face corner: its record and the point it assigns.
struct AggregateFaceIndex {
  // Byte offset of the record in the stream, or kEmptied.
  uint64_t record;
  // Kept here because the record names only the face and corner; the point is implied by its atom.
  // UV corner changes store their UV point, so an offset is enough for them.
  uint32_t point;
};

using RecordMap = CHashMap<unsigned int, unsigned int, uint64_t>;
using CornerMap = CHashMap<unsigned int, unsigned int, AggregateFaceIndex>;

// The last changes within one UV channel, as record offsets: moves is keyed by UV point, corners
// by face.
struct ChannelMaps {
  RecordMap moves;
  RecordMap corners[3];
};

}  // namespace

// Works group by group in two passes over the unchanged input. The first finds the last change of
// each element and where the group ends; the second copies the surviving records to out. A change
// to an element that the group itself adds is folded into the add record and disappears as a
// record of its own.
void CMRContractionsCreator::Compact(bool group) {
  RemoveRedundantMoves(false);
  RemoveRedundantUVMoves(false);
  ShrinkToFit();
  const MRRecordLayout& l = m_pInfo->layout;
  const int q = l.q;
  const unsigned int channels = m_pInfo->counts.uvChannels;
  const unsigned char* d = m_pData;
  const uint64_t used = m_nUsed;
  // With 95 atoms T is 9, so a group closes at the first atom reached after nine records have been
  // superseded. Below ten atoms T is 0 and each atom forms its own group.
  const uint32_t T = m_pInfo->atomCount / 10;

  RecordMap moves;
  CornerMap corners[3];
  std::vector<unsigned char> out;
  out.reserve(size_t(used));
  // Elements written to out so far, across groups. They equal the index the next add record will
  // create, which is how folding finds its map entry.
  uint32_t faces = 0, points = 0;
  std::vector<uint32_t> uvPoints(channels, 0);
  auto channelOf = [&](const unsigned char* r) {
    const unsigned int c = l.ChannelOf(r);
    if (c >= channels) XThrowException<CXInvalidArgException>();
    return c;
  };

  for (uint64_t start = 0; start < used;) {
    if (MRRecordType(d[start]) != MRTRACK_ATOM) XThrowException<CXInvalidArgException>();
    // Analysis: the last record of each kind per element, up to where the
    // group ends.
    std::vector<ChannelMaps> uv(channels);
    uint32_t superseded = 0, m = points, m0 = points, atomPoint = 0, face = 0;
    uint64_t end = start;
    for (uint64_t o = start; o < used; o += SizeAt(l, d, o, used)) {
      const unsigned char* r = d + o;
      const unsigned int type = MRRecordType(r[0]);
      const unsigned int k = MRRecordCorner(r[0]);
      if (type == MRTRACK_ATOM) {
        if (o != start && !(group && superseded < T)) break;
        // m0 is the number of points before the atom, thus the index of the first point it adds.
        // If 100 points exist, corner changes in this atom assign point 100, wherever its add
        // record stands within the atom.
        m0 = m;
        atomPoint = MRReadIndex(r + 1, q);
        face = 0;
      } else if (type == MRTRACK_CHANGE_FACE_INDEX) {
        face = MRReadIndex(r + 1, q);
        if (k > 3) XThrowException<CXInvalidArgException>();
        // Corner numbers run from 1 to 3, and 0 only selects the face for the UV corner changes
        // that follow. A false result from Insert is counted as an earlier change being
        // superseded.
        if (k != 0 && !corners[k - 1].Insert(face, {o, m0})) ++superseded;
      } else if (type == MRTRACK_ADD_POINT) {
        ++m;
      } else if (type == MRTRACK_MOVE_POINT) {
        if (!moves.Insert(atomPoint, o)) ++superseded;
      } else if (type == MRTRACK_CHANGE_UV_FACE_INDEX) {
        if (k < 1 || k > 3) XThrowException<CXInvalidArgException>();
        if (!uv[channelOf(r)].corners[k - 1].Insert(face, o)) ++superseded;
      } else if (type == MRTRACK_MOVE_UV_POINT) {
        if (!uv[channelOf(r)].moves.Insert(MRReadIndex(r + l.MoveUVIndexOffset(), q), o)) ++superseded;
      }
      end = o + SizeAt(l, d, o, used);
    }

    if (!group && superseded == 0) {
      // Nothing to rewrite: the group's bytes as they are, counted.
      for (uint64_t o = start; o < end; o += l.SizeOf(d[o])) {
        const unsigned int type = MRRecordType(d[o]);
        if (type == MRTRACK_ADD_FACE) ++faces;
        if (type == MRTRACK_ADD_POINT) ++points;
        if (type == MRTRACK_ADD_UV_POINT) ++uvPoints[channelOf(d + o)];
      }
      out.insert(out.end(), d + start, d + end);
    } else {
      size_t lastAtom = 0;
      for (uint64_t o = start; o < end; o += l.SizeOf(d[o])) {
        const unsigned char* r = d + o;
        const uint32_t size = l.SizeOf(r[0]);
        const unsigned int type = MRRecordType(r[0]);
        const unsigned int k = MRRecordCorner(r[0]);
        bool keep = true;
        unsigned char opcode = r[0];
        switch (type) {
          case MRTRACK_ATOM:
            m0 = points;
            atomPoint = MRReadIndex(r + 1, q);
            face = 0;
            // Key-frame marks are removed from the atoms of a merged group; the last one gets the
            // mark back once the group is written.
            if (group) opcode = r[0] & ~MRTRACK_KEY_FRAME;
            lastAtom = out.size();
            break;
          case MRTRACK_CHANGE_FACE_INDEX:
            face = MRReadIndex(r + 1, q);
            if (k != 0) {
              const AggregateFaceIndex* e = corners[k - 1].Find(face);
              // Differs both when a later record changes the same corner and when the value has
              // been folded into the add record.
              if (e && e->record != o) {
                keep = false;
                // A later UV corner change of this atom relies on the face
                // this record selects: it stays, selecting only.
                for (uint64_t n = o + size; n < end; n += l.SizeOf(d[n])) {
                  const unsigned int t = MRRecordType(d[n]);
                  if (t == MRTRACK_ATOM || t == MRTRACK_CHANGE_FACE_INDEX) break;
                  if (t == MRTRACK_CHANGE_UV_FACE_INDEX) {
                    keep = true;
                    // The bare type has corner bits 0, so replay selects the face without
                    // assigning a corner.
                    opcode = MRTRACK_CHANGE_FACE_INDEX;
                    break;
                  }
                }
              }
            }
            break;
          case MRTRACK_MOVE_POINT: {
            const uint64_t* e = moves.Find(atomPoint);
            keep = e && *e == o;
            break;
          }
          case MRTRACK_CHANGE_UV_FACE_INDEX: {
            const uint64_t* e = uv[channelOf(r)].corners[k - 1].Find(face);
            // A superseded move and one already folded into its add record both fail this test,
            // since kEmptied matches no offset.
            keep = e && *e == o;
            break;
          }
          case MRTRACK_MOVE_UV_POINT: {
            const uint64_t* e = uv[channelOf(r)].moves.Find(MRReadIndex(r + l.MoveUVIndexOffset(), q));
            keep = e && *e == o;
            break;
          }
          default:
            break;
        }
        if (!keep) continue;
        const size_t at = out.size();
        out.insert(out.end(), r, r + size);
        unsigned char* w = out.data() + at;
        w[0] = opcode;
        switch (type) {
          case MRTRACK_ADD_FACE:
            for (int c = 0; c < 3; ++c) {
              // If 40 faces are written, this record creates face 40. An entry for it can then
              // only come from a later change in the group: with corner 2 set to point 100,
              // corners[1] yields 100, which goes into the second index field. Marking the entry
              // makes the change record drop out when the loop reaches it.
              AggregateFaceIndex* e = corners[c].Find(faces);
              if (e && e->record != kEmptied) {
                MRWriteIndex(w + 1 + c * q, q, e->point);
                e->record = kEmptied;
              }
            }
            ++faces;
            break;
          case MRTRACK_ADD_POINT: {
            uint64_t* e = moves.Find(points);
            if (e && *e != kEmptied) {
              // Add and move records both hold the position right after the opcode. The source is
              // the input buffer, which stays untouched until ReplaceData.
              std::memcpy(w + 1, d + *e + 1, 12);
              *e = kEmptied;
            }
            ++points;
            break;
          }
          case MRTRACK_ADD_UV_FACE: {
            ChannelMaps& cm = uv[channelOf(r)];
            for (int c = 0; c < 3 && faces > 0; ++c) {
              // A UV face belongs to the face added last, hence faces - 1; the loop condition
              // skips the lookup while no face exists.
              uint64_t* e = cm.corners[c].Find(faces - 1);
              if (e && *e != kEmptied) {
                MRWriteIndex(w + 1 + c * q, q, MRReadIndex(d + *e + 1, q));
                *e = kEmptied;
              }
            }
            break;
          }
          case MRTRACK_ADD_UV_POINT: {
            const unsigned int c = channelOf(r);
            uint64_t* e = uv[c].moves.Find(uvPoints[c]);
            if (e && *e != kEmptied) {
              std::memcpy(w + 1, d + *e + 1, size_t(4 * l.u));
              *e = kEmptied;
            }
            ++uvPoints[c];
            break;
          }
          default:
            break;
        }
      }
      // lastAtom is an offset into out rather than a pointer, because inserting records can
      // reallocate the vector.
      if (group) out[lastAtom] |= MRTRACK_KEY_FRAME;
    }
    // Offsets and kEmptied marks are valid for one group only; a leftover entry would make the
    // next group drop or alter the wrong records. The UV maps are created anew for each group.
    moves.Clear();
    for (CornerMap& c : corners) c.Clear();
    start = end;
  }
  ReplaceData(out.data(), out.size());
}

void CMRContractionsCreator::RecountAtoms() {
  MRInternalContractionsInfo& info = *m_pInfo;
  const MRRecordLayout& l = info.layout;
  uint32_t atoms = 0, keys = 0;
  for (uint64_t o = 0; o < m_nUsed; o += SizeAt(l, m_pData, o, m_nUsed)) {
    if (MRRecordType(m_pData[o]) != MRTRACK_ATOM) continue;
    ++atoms;
    if (m_pData[o] & MRTRACK_KEY_FRAME) ++keys;
  }
  // Stored only after the whole walk has succeeded, so a malformed record throws before the header
  // values change.
  info.atomCount = atoms;
  info.keyFrameCount = keys;
  info.format |= MRFORM_READY;
  SetComplete();
  IndexAtoms(false);
}

void* CMRContractionsCreator::SaveHeader(size_t& size) const {
  const MRInternalContractionsInfo& info = *m_pInfo;
  const MRContractionsCounts& n = info.counts;
  CCustomData bag;
  bag.SetSizet(mrkey::SIZE, m_nUsed);
  bag.SetUInt(mrkey::ATOM, info.atomCount);
  bag.SetUInt(mrkey::KEYF, info.keyFrameCount);
  bag.SetUInt(mrkey::FORM, info.format & MRFORM_STORED_MASK);
  // Optional entries are left out rather than stored empty: a zero target, channel tables without
  // channels, and object or user data that hold nothing.
  if (n.magicTarget != 0) bag.SetUInt(mrkey::MGTG, n.magicTarget);
  bag.SetUInt(mrkey::LWPT, n.lowestPoints);
  bag.SetUInt(mrkey::LWFA, n.lowestFaces);
  bag.SetUInt(mrkey::PNTS, n.fullPoints);
  bag.SetUInt(mrkey::FACE, n.fullFaces);
  bag.SetUInt(mrkey::MTCT, n.materialCount);
  bag.SetUChar(mrkey::CHUV, n.uvChannels);
  bag.SetUChar(mrkey::CHVC, n.vcChannels);
  bag.SetUChar(mrkey::CHNR, n.nrChannels);
  if (n.uvChannels) bag.SetArray(mrkey::UVIN, n.uvInfo, n.uvChannels, sizeof(MRChannelInfo));
  if (n.vcChannels) bag.SetArray(mrkey::VCIN, n.vcInfo, n.vcChannels, sizeof(MRChannelInfo));
  if (n.nrChannels) bag.SetArray(mrkey::NRIN, n.nrInfo, n.nrChannels, sizeof(MRChannelInfo));
  if (info.objectData.HasData()) bag.SetCustomData(mrkey::ODAT, info.objectData);
  if (info.userData.HasData()) bag.SetCustomData(mrkey::UDAT, info.userData);
  unsigned long long length = 0;
  void* block = bag.SerializeToData(length);
  size = block ? size_t(length) : 0;
  return block;
}

// The block comes from the serialiser of CCustomData and has to be released through the same
// class, not with delete or free.
void CMRContractionsCreator::FreeHeader(void* block) { CCustomData::Free(block); }
