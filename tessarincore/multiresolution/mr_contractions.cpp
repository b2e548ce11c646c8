/*
 * Keeps the packed record stream of a multiresolution object in one growing buffer, with an index
 * of atom starts that moves forward only over records it has checked. ReadHeader has to succeed
 * first, since it sets the declared counts, the record layout and the target size that everything
 * later is measured against. AddData then appends bytes and, through IndexAtoms and IndexFrom, has
 * CheckAtom test each atom while running totals and group references build up in the shared info
 * object. Those totals run ahead; they are copied to the available ones when a group closes with
 * its references met. The walkers near the end step through the same buffer by record size, and
 * Truncate cuts it at an atom boundary.
 */
#include "tessarincore/multiresolution/mr_contractions.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace {

// Pieces smaller than this are only appended; indexing waits for more.
constexpr size_t kIndexPiece = 4096;
// The growth factor of Reserve and the smallest one tried.
constexpr double kGrowthFactor = 0.4;
// Reserve tries 0.4, then 0.2, then 0.1, and gives up when the allocation for 0.1 is refused too.
constexpr double kSmallestGrowthFactor = 0.1;

// The bound is an index plus one, so 0 means that nothing was referred to. It is 64 bits wide
// because a four-byte index of 0xFFFFFFFF gives 4294967296, which would wrap to 0 in 32 bits.
void Raise(uint64_t& bound, uint64_t index) { bound = std::max(bound, index + 1); }

}  // namespace

// The argument is the largest index, not a count: 65536 points have the largest index 65535 and
// still get code 1. The result is a code and not a byte count; MRIndexWidth turns 1, 2 and 3 into
// 2, 3 and 4 bytes.
unsigned int MRWidthCode(uint64_t largest) {
  if (largest <= 0xFFFFu) return 1;
  if (largest <= 0xFFFFFFu) return 2;
  return 3;
}

// With q = 2, u = 2 and a channel byte, an add-face record takes 7 bytes, an add-UV-face 8, an
// add-UV-point 10 and a move-UV-point 12. Types 11 to 31 keep size 0, which the walks in this code
// take as the mark of an unknown type.
MRRecordLayout::MRRecordLayout(int indexWidth, int uvSize, bool channelByte)
    : q(indexWidth), u(uvSize), c(channelByte ? 1 : 0) {
  sizes[MRTRACK_ATOM] = uint32_t(q + 1);
  sizes[MRTRACK_SET_MATERIAL] = 3;
  sizes[MRTRACK_ADD_FACE] = uint32_t(3 * q + 1);
  sizes[MRTRACK_CHANGE_FACE_INDEX] = uint32_t(q + 1);
  sizes[MRTRACK_ADD_POINT] = 13;
  sizes[MRTRACK_MOVE_POINT] = 13;
  sizes[MRTRACK_POINT_REFERENCE] = uint32_t(q + 1);
  sizes[MRTRACK_ADD_UV_FACE] = uint32_t(3 * q + 1 + c);
  sizes[MRTRACK_CHANGE_UV_FACE_INDEX] = uint32_t(q + 1 + c);
  sizes[MRTRACK_ADD_UV_POINT] = uint32_t(4 * u + 1 + c);
  sizes[MRTRACK_MOVE_UV_POINT] = uint32_t(4 * u + 1 + c + q);
}

// The arrays come from new[] in ReadChannelInfo, or are null when a channel kind has no entries,
// so delete[] fits both cases.
MRInternalContractionsInfo::~MRInternalContractionsInfo() {
  delete[] counts.uvInfo;
  delete[] counts.vcInfo;
  delete[] counts.nrInfo;
}

// ---------------------------------------------------------------------------

CMRContractions::CMRContractions() : m_pInfo(new MRInternalContractionsInfo) {}

// The buffer comes from realloc and has to go back through free, while the info object comes from
// new.
CMRContractions::~CMRContractions() {
  std::free(m_pData);
  delete m_pInfo;
}

// The new info object has no MRFORM_READY bit, so AddData refuses bytes until ReadHeader succeeds
// again. References and pointers into the old info, such as those from GetObjectData or the
// channel arrays in a _ParsingInfo, are dead after this call.
void CMRContractions::Reset() {
  CXSingleLock lock(&m_lock, true);
  std::free(m_pData);
  m_pData = nullptr;
  m_nCapacity = 0;
  m_nUsed = 0;
  m_nTarget = 0;
  delete m_pInfo;
  m_pInfo = new MRInternalContractionsInfo;
}

void CMRContractions::Lock(bool on) {
  if (on)
    m_lock.Lock();
  else
    m_lock.Unlock();
}

// AddData, ShrinkToFit and Truncate call this with the lock held; it takes none itself. A
// successful call may move the buffer, which makes record pointers handed out earlier stale.
bool CMRContractions::Reserve(size_t n, bool exact) {
  uint64_t wanted;
  if (exact) {
    if (m_nCapacity == n) return true;
    // Exact room below the bytes in use would lose data.
    if (n < m_nUsed) return false;
    wanted = n;
  } else {
    // Guards the sum on the next line against wrapping around 64 bits.
    if (n > UINT64_MAX - m_nUsed) return false;
    if (m_nUsed + n <= m_nCapacity) return true;
    wanted = m_nUsed + n;
  }
  double factor = kGrowthFactor;
  for (;;) {
    uint64_t capacity = wanted;
    if (!exact) {
      // The step is at least n, so a small buffer still grows enough. With capacity 100000, 98000
      // bytes used and n = 4096, the step is 40000 and the new capacity 140000; a declared size of
      // 120000 then lowers it to 120000, still above the 102096 bytes wanted.
      const uint64_t step = std::max<uint64_t>(n, uint64_t(double(m_nCapacity) * factor));
      capacity = m_nCapacity <= UINT64_MAX - step ? std::max(wanted, m_nCapacity + step) : wanted;
      // The reading side never holds more than the declared data.
      if (m_nTarget > 0) capacity = std::min(capacity, std::max(wanted, m_nTarget));
    }
    if (capacity > SIZE_MAX) return false;
    // Zero bytes are handled without realloc, because its result for size 0 differs between
    // implementations and a null could not be told from a failure. Zero comes up only for an exact
    // request of 0 while no bytes are used.
    void* grown = capacity == 0 ? nullptr : std::realloc(m_pData, size_t(capacity));
    if (grown != nullptr || capacity == 0) {
      if (capacity == 0) {
        std::free(m_pData);
      }
      m_pData = static_cast<unsigned char*>(grown);
      m_nCapacity = capacity;
      return true;
    }
    // A refused realloc leaves the old block valid, so the members are still right both for the
    // next try and for the caller after a failure. An exact request has no smaller size to fall
    // back on.
    if (exact || factor <= kSmallestGrowthFactor) return false;
    factor /= 2;
  }
}

void CMRContractions::ShrinkToFit() {
  CXSingleLock lock(&m_lock, true);
  // The result can be ignored: if the reallocation is refused, the larger buffer simply stays in
  // use.
  if (m_nUsed < m_nCapacity) Reserve(size_t(m_nUsed), true);
}

// Depends on the final uvChannels, since two or more channels add a byte to every UV record. It
// also sets hasLayout, without which IndexAtoms does nothing.
void CMRContractions::ComputeRecordSizes() {
  MRInternalContractionsInfo& info = *m_pInfo;
  info.indexWidth = MRIndexWidth(info.format);
  info.uvSize = (info.format & MRFORM_UVW) ? 3 : 2;
  info.perVertex = (info.format & MRFORM_PER_VERTEX) != 0;
  info.layout = MRRecordLayout(info.indexWidth, info.uvSize, info.counts.uvChannels > 1);
  info.hasLayout = true;
}

// The per-channel arrays are sized again after the assignments have replaced them, because
// CheckAtom and closeGroup index them by any channel below uvChannels. Clearing the group along
// with the totals matters too: left-over references would be held against totals that start again
// from zero.
void CMRContractions::ClearIndex() {
  MRInternalContractionsInfo& info = *m_pInfo;
  info.atomOffsets.RemoveAll();
  info.indexedEnd = 0;
  info.indexed = MRDecodeTotals();
  info.available = MRDecodeTotals();
  info.indexed.uvPoints.SetSize(info.counts.uvChannels);
  info.available.uvPoints.SetSize(info.counts.uvChannels);
  info.group = MRGroupRefs();
  info.group.uvPoints.SetSize(info.counts.uvChannels);
  info.atomsAvailable = 0;
  info.damaged = false;
}

namespace {

// Copies the channel-info array of key into a new array when it holds count
// elements; otherwise count becomes 0.
MRChannelInfo* ReadChannelInfo(const CCustomData& bag, unsigned int key, uint8_t& count) {
  if (count == 0) return nullptr;
  unsigned int stored = 0;
  CXSingleLock lock;
  const void* elements = bag.GetArray(key, stored, sizeof(MRChannelInfo), &lock);
  // An array whose length differs from the declared count is dropped whole, and the count becomes
  // 0 with it, so later loops over the channels never run past the array.
  if (elements == nullptr || stored != count) {
    count = 0;
    return nullptr;
  }
  // The caller owns the copy; it is stored in the counts and freed by the destructor of the info
  // object.
  MRChannelInfo* copy = new MRChannelInfo[count];
  std::memcpy(copy, elements, size_t(count) * sizeof(MRChannelInfo));
  return copy;
}

// Whether the declared counts could be held by a data block of the declared
// size: every atom, point, face and UV point needs a record of its own.
bool CountsFit(const MRInternalContractionsInfo& info, uint64_t size) {
  const MRContractionsCounts& n = info.counts;
  const MRRecordLayout& l = info.layout;
  if (n.fullPoints > uint32_t(INT_MAX) || n.fullFaces > uint32_t(INT_MAX)) return false;
  if (n.lowestPoints > n.fullPoints || n.lowestFaces > n.fullFaces) return false;
  if (info.atomCount == 0 || info.keyFrameCount > info.atomCount) return false;
  if (uint64_t(info.atomCount) * l.sizes[MRTRACK_ATOM] > size) return false;
  if (uint64_t(n.fullPoints) * l.sizes[MRTRACK_ADD_POINT] > size) return false;
  if (uint64_t(n.fullFaces) * l.sizes[MRTRACK_ADD_FACE] > size) return false;
  for (unsigned int c = 0; c < n.uvChannels; ++c) {
    if (n.uvInfo[c].faceCount > n.fullFaces) return false;
    if (uint64_t(n.uvInfo[c].pointCount) * l.sizes[MRTRACK_ADD_UV_POINT] > size) return false;
  }
  for (unsigned int c = 0; c < n.vcChannels; ++c)
    if (n.vcInfo[c].faceCount > n.fullFaces) return false;
  for (unsigned int c = 0; c < n.nrChannels; ++c)
    if (n.nrInfo[c].faceCount > n.fullFaces) return false;
  return true;
}

}  // namespace

bool CMRContractions::ReadHeader(const void* header, size_t size) {
  CXSingleLock lock(&m_lock, true);
  // Runs before the reference to the info object is taken below, because Reset replaces that
  // object. It also means that a header that fails to parse leaves the stream empty.
  Reset();
  CCustomData bag;
  if (header == nullptr || size == 0 || !CCustomData::SerializeFromData(bag, header, size)) return false;

  MRInternalContractionsInfo& info = *m_pInfo;
  MRContractionsCounts& n = info.counts;
  unsigned long long dataSize = 0;
  unsigned int materials = 1;
  bag.GetSizet(mrkey::SIZE, dataSize);
  bag.GetUInt(mrkey::ATOM, info.atomCount);
  bag.GetUInt(mrkey::KEYF, info.keyFrameCount);
  bag.GetUInt(mrkey::FORM, info.format);
  bag.GetUInt(mrkey::MGTG, n.magicTarget);
  bag.GetUInt(mrkey::LWPT, n.lowestPoints);
  bag.GetUInt(mrkey::LWFA, n.lowestFaces);
  bag.GetUInt(mrkey::PNTS, n.fullPoints);
  bag.GetUInt(mrkey::FACE, n.fullFaces);
  bag.GetUInt(mrkey::MTCT, materials, 1);
  bag.GetUChar(mrkey::CHUV, n.uvChannels);
  bag.GetUChar(mrkey::CHVC, n.vcChannels);
  bag.GetUChar(mrkey::CHNR, n.nrChannels);
  n.uvInfo = ReadChannelInfo(bag, mrkey::UVIN, n.uvChannels);
  n.vcInfo = ReadChannelInfo(bag, mrkey::VCIN, n.vcChannels);
  n.nrInfo = ReadChannelInfo(bag, mrkey::NRIN, n.nrChannels);
  bag.GetCustomData(mrkey::ODAT, info.objectData);
  bag.GetCustomData(mrkey::UDAT, info.userData);
  // Drops the bits that are never stored, so MRFORM_READY cannot come in from the header; it is
  // set below once the values have passed.
  info.format &= MRFORM_STORED_MASK;

  if (dataSize == 0 || dataSize > SIZE_MAX || materials > 0xFFFFu) {
    Reset();
    return false;
  }
  n.materialCount = uint16_t(materials);
  // The order matters here: ReadChannelInfo may have set uvChannels to 0, the layout depends on
  // that count, and CountsFit needs the sizes in the layout.
  ComputeRecordSizes();
  if (!CountsFit(info, dataSize)) {
    Reset();
    return false;
  }
  m_nTarget = dataSize;
  ClearIndex();
  info.format |= MRFORM_READY;
  IndexAtoms(false);
  return true;
}

size_t CMRContractions::ReadDataSize(const void* header, size_t size) {
  CCustomData bag;
  if (header == nullptr || size == 0 || !CCustomData::SerializeFromData(bag, header, size)) return 0;
  unsigned long long dataSize = 0;
  bag.GetSizet(mrkey::SIZE, dataSize);
  // A size that size_t cannot hold is reported as 0 rather than cut to its low bits. The counts
  // are not looked at, so a nonzero result does not mean that ReadHeader will accept the header.
  return dataSize > SIZE_MAX ? 0 : size_t(dataSize);
}

bool CMRContractions::AddData(const void* bytes, size_t size) {
  bool accepted;
  return AddData(bytes, size, accepted);
}

// False has two meanings, a refused piece or a piece that was stored but opened no new group;
// accepted tells them apart.
bool CMRContractions::AddData(const void* bytes, size_t size, bool& accepted) {
  CXSingleLock lock(&m_lock, true);
  accepted = false;
  if (!(m_pInfo->format & MRFORM_READY) || bytes == nullptr || size == 0) return false;
  // Compares with the room left instead of adding size to the bytes used, so a huge size cannot
  // wrap past the test.
  if (m_nUsed >= m_nTarget || size > m_nTarget - m_nUsed) return false;
  if (!Reserve(size, false)) return false;
  std::memcpy(m_pData + m_nUsed, bytes, size);
  m_nUsed += size;
  accepted = true;
  // Only the size of this piece counts, not the backlog: a run of 1000-byte pieces stays unindexed
  // until a piece of 4096 bytes or more arrives or the last declared byte is in.
  if (size < kIndexPiece && !IsDataComplete()) return false;
  bool newKeyFrame = false;
  IndexAtoms(true, &newKeyFrame);
  return newKeyFrame;
}

// A full pass takes the bytes in hand as the whole stream. An incremental pass goes on from
// indexedEnd and leaves the last atom open until the data is complete, since no later atom start
// marks its end.
unsigned int CMRContractions::IndexAtoms(bool incremental, bool* newKeyFrame) {
  CXSingleLock lock(&m_lock, true);
  if (newKeyFrame) *newKeyFrame = false;
  MRInternalContractionsInfo& info = *m_pInfo;
  if (m_nUsed == 0 || !info.hasLayout) return info.atomOffsets.GetSize();
  bool anyKeyFrame = false, newAvailable = false;
  if (!incremental) {
    ClearIndex();
    IndexFrom(false, true, anyKeyFrame, newAvailable);
    if (newKeyFrame) *newKeyFrame = anyKeyFrame;
  } else {
    if (info.atomOffsets.GetSize() == 0) ClearIndex();
    if (info.indexedEnd < m_nUsed && !info.damaged) IndexFrom(true, IsDataComplete(), anyKeyFrame, newAvailable);
    if (newKeyFrame) *newKeyFrame = newAvailable;
  }
  return info.atomOffsets.GetSize();
}

namespace {

enum class AtomExtent { kWhole, kIncomplete, kDamaged };

// Where the atom at pos ends in data that may go on past end: at the next
// atom start (whole), past end (incomplete), or at a record of an unknown
// type (damaged). Each record type steps by its own size, so that the next
// record's place waits on no table look-up.
template <int Q>
AtomExtent FindAtomExtent(const unsigned char* data, uint64_t pos, uint64_t end, const MRRecordLayout& l,
                          uint64_t& atomEnd) {
  uint64_t p = pos;
  for (;;) {
    uint32_t size;
    switch (MRRecordType(data[p])) {
      case MRTRACK_ATOM:
      case MRTRACK_CHANGE_FACE_INDEX:
      case MRTRACK_POINT_REFERENCE:
        size = Q + 1;
        break;
      case MRTRACK_ADD_FACE:
        size = 3 * Q + 1;
        break;
      case MRTRACK_ADD_POINT:
      case MRTRACK_MOVE_POINT:
        size = 13;
        break;
      default:
        size = l.SizeOf(data[p]);
        // A size of 0 has to leave the loop here, as stepping by it would never move on.
        if (size == 0) return AtomExtent::kDamaged;
        break;
    }
    // Equality counts as incomplete because the opcode after the record must be readable. With Q =
    // 2, an atom start of 3 bytes and an add-point of 13 end at pos + 16: with 16 bytes there the
    // atom stays incomplete, and with 17 the last byte can show the next atom start, giving
    // atomEnd = pos + 16.
    if (size >= end - p) return AtomExtent::kIncomplete;
    p += size;
    if (MRRecordType(data[p]) == MRTRACK_ATOM) {
      atomEnd = p;
      return AtomExtent::kWhole;
    }
  }
}

}  // namespace

// Everything it needs to go on is kept in the info object, including the open group's references,
// so one group may be spread over several calls. The caller holds the lock.
void CMRContractions::IndexFrom(bool incremental, bool treatComplete, bool& anyKeyFrame, bool& newAvailable) {
  MRInternalContractionsInfo& info = *m_pInfo;
  const MRContractionsCounts& n = info.counts;
  const MRRecordLayout& l = info.layout;
  const unsigned int channels = n.uvChannels;
  const unsigned char* data = m_pData;
  const uint64_t end = m_nUsed;
  MRDecodeTotals& t = info.indexed;
  MRGroupRefs& g = info.group;
  unsigned int atom = info.atomOffsets.GetSize();
  uint64_t pos = info.indexedEnd;
  unsigned int candidate = info.atomsAvailable;
  // Picks the check built for this stream's index width once per atom, so that the inner loop
  // works with a constant width.
  const auto check = [this, q = l.q](uint64_t begin, uint64_t limit, uint64_t& atomEnd) {
    return q == 2   ? CheckAtom<2>(begin, limit, atomEnd)
           : q == 3 ? CheckAtom<3>(begin, limit, atomEnd)
                    : CheckAtom<4>(begin, limit, atomEnd);
  };

  // Tests all references before it changes anything. A face corner that names point 9 leaves
  // g.points at 10, so the group passes only if at least 10 points have been added by its end.
  auto closeGroup = [&]() {
    // Forward references of the group must be met by its end.
    if (g.points > t.points || g.faces > t.faces) return false;
    for (unsigned int c = 0; c < channels; ++c)
      if (g.uvPoints[c] > t.uvPoints[c]) return false;
    g.points = 0;
    g.faces = 0;
    for (unsigned int c = 0; c < channels; ++c) g.uvPoints[c] = 0;
    candidate = atom;
    // The available totals are copied only here, after sound atoms. What a failing atom has
    // already added to the running totals therefore never shows in the available counts.
    info.available.points = t.points;
    info.available.faces = t.faces;
    info.available.material = t.material;
    for (unsigned int c = 0; c < channels; ++c) info.available.uvPoints[c] = t.uvPoints[c];
    return true;
  };

  // Stops at the declared number of atoms even if bytes remain, which also keeps the subtraction
  // from atomCount below at 1 or more.
  while (pos < end && atom < info.atomCount && !info.damaged) {
    // The atom's extent: whole records of known types up to the next atom
    // start or the end of the data.
    if (MRRecordType(data[pos]) != MRTRACK_ATOM) {
      info.damaged = true;
      break;
    }
    uint64_t p = pos;
    // Data that is all there needs no walk for the atom's extent first: the
    // check finds where the atom ends, and a record that runs past the end
    // damages the stream as the walk would find.
    if (treatComplete) {
      if (!check(pos, end, p)) {
        info.damaged = true;
        break;
      }
    } else {
      // More data may come: an atom is whole once the next one starts.
      const AtomExtent extent = l.q == 2   ? FindAtomExtent<2>(data, pos, end, l, p)
                                : l.q == 3 ? FindAtomExtent<3>(data, pos, end, l, p)
                                           : FindAtomExtent<4>(data, pos, end, l, p);
      if (extent == AtomExtent::kDamaged) info.damaged = true;
      if (extent != AtomExtent::kWhole) break;
      uint64_t checkedEnd = 0;
      // The extent walk and the check must agree on where the atom ends, since p becomes the start
      // of the next one.
      if (!check(pos, p, checkedEnd) || checkedEnd != p) {
        info.damaged = true;
        break;
      }
    }
    // The atom is whole and its records are sound.
    const bool keyFrame = (data[pos] & MRTRACK_KEY_FRAME) != 0;
    // The second argument is the larger of atom and 256, held to the atoms still to come: for atom
    // 1000 of 1500 declared it is 500.
    info.atomOffsets.SetSize(atom + 1, int(std::min<uint32_t>(std::max<uint32_t>(atom, 256), info.atomCount - atom)));
    info.atomOffsets.SetAt(atom, pos);
    if (incremental) info.decodedPoints += info.atomPoints;
    ++atom;
    pos = p;
    info.indexedEnd = pos;
    // Tested after atom has been raised, so the key-frame atom belongs to the group it closes:
    // when atom 4 is a key frame, candidate becomes 5 and atoms 0 to 4 are available.
    if (keyFrame) {
      anyKeyFrame = true;
      if (!closeGroup()) {
        info.damaged = true;
        break;
      }
    }
  }
  // A finished stream whose last atoms close no group: they are usable once
  // their references are met.
  if (!incremental && !info.damaged && atom > candidate && !closeGroup()) info.damaged = true;
  // The count of available atoms only goes up here, and newAvailable is set only when it does.
  if (candidate > info.atomsAvailable) {
    info.atomsAvailable = candidate;
    newAvailable = true;
  }
}

// Indices are tested twice: here against the declared full counts, and in closeGroup against what
// has been built. A reference to something added later in the same group thus passes now and is
// settled when the group closes. On failure the running totals may be partly advanced, so the
// caller marks the stream damaged and stops.
template <int Q>
bool CMRContractions::CheckAtom(uint64_t begin, uint64_t end, uint64_t& atomEnd) {
  MRInternalContractionsInfo& info = *m_pInfo;
  const MRContractionsCounts& n = info.counts;
  const MRRecordLayout& l = info.layout;
  constexpr int q = Q;
  // The atom record itself must be whole before its point index is read; that its opcode is an
  // atom start was tested by the caller.
  if (end - begin < uint64_t(q + 1)) return false;
  const unsigned int channels = n.uvChannels;
  const bool perVertex = info.perVertex;
  const unsigned char* data = m_pData;
  MRDecodeTotals& t = info.indexed;
  MRGroupRefs& g = info.group;

  const uint32_t atomPoint = MRReadIndex(data + begin + 1, q);
  if (atomPoint >= n.fullPoints) return false;
  // The point this atom adds first, which corner changes assign.
  const uint32_t m0 = t.points;
  // The current face starts at 0 in every atom.
  uint32_t face = 0;
  info.atomPoints = 0;
  // A point index that UV faces use as well when they are the geometry faces.
  auto usePoint = [&](uint32_t v) {
    Raise(g.points, v);
    if (perVertex)
      for (unsigned int c = 0; c < channels; ++c) g.uvPoints[c] = std::max<uint64_t>(g.uvPoints[c], uint64_t(v) + 1);
  };

  // Each case steps over its record by its size in this layout, so that the
  // next record's place waits on no table look-up.
  const uint32_t uvFaceSize = l.sizes[MRTRACK_ADD_UV_FACE], uvIndexSize = l.sizes[MRTRACK_CHANGE_UV_FACE_INDEX];
  const uint32_t uvPointSize = l.sizes[MRTRACK_ADD_UV_POINT], uvMoveSize = l.sizes[MRTRACK_MOVE_UV_POINT];
  uint64_t o = begin + (q + 1);
  // Whether a record of `size` bytes at o lies whole before end.
  const auto fits = [&](uint32_t size) { return size <= end - o; };
  while (o < end) {
    const unsigned char* r = data + o;
    const unsigned int type = MRRecordType(r[0]);
    const unsigned int corner = MRRecordCorner(r[0]);
    switch (type) {
      case MRTRACK_SET_MATERIAL: {
        const uint16_t slot = uint16_t(r[1] | (r[2] << 8));
        if (!fits(3) || slot >= n.materialCount) return false;
        t.material = slot;
        o += 3;
        break;
      }
      case MRTRACK_ADD_FACE:
        if (!fits(3 * q + 1) || t.faces >= n.fullFaces || t.material >= n.materialCount) return false;
        if (perVertex)
          for (unsigned int c = 0; c < channels; ++c)
            if (t.faces >= n.uvInfo[c].faceCount) return false;
        for (int k = 0; k < 3; ++k) {
          const uint32_t v = MRReadIndex(r + 1 + k * q, q);
          if (v >= n.fullPoints) return false;
          usePoint(v);
        }
        ++t.faces;
        o += 3 * q + 1;
        break;
      case MRTRACK_CHANGE_FACE_INDEX:
        // The argument has three bits, so 4 to 7 can occur in the data and are refused. Corner 0
        // only selects the face that later UV corner changes in this atom refer to.
        if (!fits(q + 1) || corner > 3) return false;
        face = MRReadIndex(r + 1, q);
        if (face >= n.fullFaces) return false;
        Raise(g.faces, face);
        // A corner change points at the first point this atom adds. If 100 points exist when the
        // atom starts, m0 is 100 and the group must end with at least 101.
        if (corner != 0) usePoint(m0);
        o += q + 1;
        break;
      case MRTRACK_ADD_POINT:
        if (!fits(13) || t.points >= n.fullPoints) return false;
        ++t.points;
        ++info.atomPoints;
        o += 13;
        break;
      case MRTRACK_MOVE_POINT:
        if (!fits(13)) return false;
        // The record holds no index of its own; it moves the point named in the atom start, which
        // must exist by the end of the group.
        Raise(g.points, atomPoint);
        o += 13;
        break;
      case MRTRACK_POINT_REFERENCE:
        if (!fits(q + 1) || MRReadIndex(r + 1, q) >= n.fullPoints) return false;
        o += q + 1;
        break;
      case MRTRACK_ADD_UV_FACE:
      case MRTRACK_CHANGE_UV_FACE_INDEX: {
        const uint32_t size = type == MRTRACK_ADD_UV_FACE ? uvFaceSize : uvIndexSize;
        if (!fits(size)) return false;
        // Read only after the size test, because the channel byte lies behind the indices or
        // floats of the record.
        const unsigned int c = l.ChannelOf(r);
        if (c >= channels) return false;
        const uint32_t faceLimit = perVertex ? n.fullFaces : n.uvInfo[c].faceCount;
        int indices = 3;
        if (type == MRTRACK_ADD_UV_FACE) {
          // The UV face belongs to the geometry face added last, t.faces - 1. Testing for 0 first
          // keeps that subtraction from wrapping.
          if (t.faces == 0 || t.faces - 1 >= faceLimit) return false;
        } else {
          // Here the corner must be 1 to 3. The face is the one set by the latest
          // change-face-index record of this atom, or face 0 if there was none.
          if (corner < 1 || corner > 3 || face >= faceLimit) return false;
          Raise(g.faces, face);
          indices = 1;
        }
        for (int k = 0; k < indices; ++k) {
          const uint32_t v = MRReadIndex(r + 1 + k * q, q);
          if (v >= n.uvInfo[c].pointCount) return false;
          g.uvPoints[c] = std::max<uint64_t>(g.uvPoints[c], uint64_t(v) + 1);
          if (perVertex) {
            if (v >= n.fullPoints) return false;
            Raise(g.points, v);
          }
        }
        o += size;
        break;
      }
      case MRTRACK_ADD_UV_POINT: {
        if (!fits(uvPointSize)) return false;
        const unsigned int c = l.ChannelOf(r);
        // An added UV point carries no index: its number is the channel's running count, so that
        // count must still lie below the declared one.
        if (c >= channels || t.uvPoints[c] >= n.uvInfo[c].pointCount) return false;
        ++t.uvPoints[c];
        o += uvPointSize;
        break;
      }
      case MRTRACK_MOVE_UV_POINT: {
        if (!fits(uvMoveSize)) return false;
        const unsigned int c = l.ChannelOf(r);
        if (c >= channels) return false;
        // The index comes after the floats and the channel byte: with u = 2 and a channel byte it
        // starts at offset 10.
        const uint32_t v = MRReadIndex(r + l.MoveUVIndexOffset(), q);
        if (v >= n.uvInfo[c].pointCount) return false;
        g.uvPoints[c] = std::max<uint64_t>(g.uvPoints[c], uint64_t(v) + 1);
        o += uvMoveSize;
        break;
      }
      case MRTRACK_ATOM:
        // The next atom's start.
        atomEnd = o;
        return true;
      default: {
        // The other known types carry no index; an unknown one has no size.
        const uint32_t size = l.SizeOf(r[0]);
        if (size == 0 || !fits(size)) return false;
        o += size;
        break;
      }
    }
  }
  // Every step was tested to fit, so o equals end here and the atom's last record finishes exactly
  // there.
  atomEnd = o;
  return true;
}

// With atoms starting at 0, 40 and 90 and indexedEnd at 130, Truncate(2) keeps 90 bytes and
// Truncate(3) keeps 130. Bytes behind the last kept atom are dropped even if they were never
// indexed.
void CMRContractions::Truncate(unsigned int atoms) {
  CXSingleLock lock(&m_lock, true);
  MRInternalContractionsInfo& info = *m_pInfo;
  const unsigned int indexed = info.atomOffsets.GetSize();
  if (atoms == 0 || atoms > info.atomsAvailable) atoms = info.atomsAvailable;
  if (atoms > indexed) return;
  // The first byte cut away: the start of atom `atoms`, or the end of the
  // last indexed atom when every indexed atom stays.
  const uint64_t cut = atoms < indexed ? info.atomOffsets.GetAt(atoms) : info.indexedEnd;
  m_nUsed = std::min(m_nUsed, cut);
  if (m_nUsed < m_nCapacity) Reserve(size_t(m_nUsed), true);
  // Lowers the target to the bytes kept, so AddData accepts nothing more.
  SetComplete();
  info.atomsAvailable = atoms;
  info.atomCount = atoms;
  info.indexedEnd = m_nUsed;
  info.atomOffsets.SetSize(atoms);
  if (atoms > 0) info.atomOffsets.FreeExtra();
}

bool CMRContractions::GetParsingInfo(_ParsingInfo& parsing) const {
  const MRInternalContractionsInfo& info = *m_pInfo;
  if (!(info.format & MRFORM_READY)) return false;
  // Copies the counts but shares the channel arrays, which stay valid only until the next Reset or
  // ReadHeader.
  static_cast<MRContractionsCounts&>(parsing) = info.counts;
  parsing.perVertex = info.perVertex;
  parsing.indexWidth = info.indexWidth;
  parsing.uvSize = info.uvSize;
  return true;
}

// The pointer holds until the buffer is next reallocated or freed, so a caller keeps the stream's
// lock for as long as it uses it when another thread may append.
const unsigned char* CMRContractions::GetAtom(unsigned int i) const {
  if (i >= m_pInfo->atomOffsets.GetSize()) return nullptr;
  return m_pData + m_pInfo->atomOffsets.GetAt(i);
}

const unsigned char* CMRContractions::GetAtomEnd(unsigned int i) const {
  const unsigned int indexed = m_pInfo->atomOffsets.GetSize();
  if (i >= indexed) return nullptr;
  // The last indexed atom has no successor in the index, so its end is indexedEnd, which may lie
  // before the end of the used bytes.
  return m_pData + (i + 1 < indexed ? m_pInfo->atomOffsets.GetAt(i + 1) : m_pInfo->indexedEnd);
}

unsigned int CMRContractions::GetRecordSize(unsigned int type) const {
  return type < 32 ? m_pInfo->layout.sizes[type] : 0;
}

unsigned int CMRContractions::GetRecordSize(const unsigned char* record) const {
  return m_pInfo->layout.SizeOf(record[0]);
}

// Bounded by the used bytes, not by the checked atoms; a caller that wants only checked records
// limits itself with GetAvailableAtomNbr.
const unsigned char* CMRContractions::NextRecord(const unsigned char* record, bool stopAtAtom) const {
  if (record == nullptr || m_pData == nullptr) return nullptr;
  const unsigned char* end = m_pData + m_nUsed;
  const uint32_t size = GetRecordSize(record);
  // Equality means that this is the last record, with no opcode byte behind it to read.
  if (size == 0 || record >= end || size_t(end - record) <= size) return nullptr;
  const unsigned char* next = record + size;
  const uint32_t nextSize = GetRecordSize(next);
  // A record of an unknown type or running past the used bytes ends the walk.
  if (nextSize == 0 || size_t(end - next) < nextSize) return nullptr;
  if (stopAtAtom && MRRecordType(next[0]) == MRTRACK_ATOM) return nullptr;
  return next;
}

// Null also when the atom has no records, because the next record is then already an atom start.
const unsigned char* CMRContractions::FirstRecord(const unsigned char* atom) const {
  return NextRecord(atom, true);
}

// Never returns the record it is given, even when that is an atom start, and steps through every
// record between, so its cost grows with the atom's length.
const unsigned char* CMRContractions::NextAtom(const unsigned char* record) const {
  for (const unsigned char* r = NextRecord(record, false); r; r = NextRecord(r, false))
    if (MRRecordType(r[0]) == MRTRACK_ATOM) return r;
  return nullptr;
}

const unsigned char* CMRContractions::GetData(size_t& size) const {
  if (m_nUsed == 0 || m_pInfo->atomOffsets.GetSize() == 0) {
    size = 0;
    return nullptr;
  }
  size = size_t(m_nUsed);
  return m_pData;
}

uint32_t CMRContractions::GetAvailableUVPointNbr(unsigned int channel) const {
  const CMRArray<uint32_t>& uv = m_pInfo->available.uvPoints;
  // Before a header is read the array is empty, so the result is 0 for any channel.
  return channel < uv.GetSize() ? uv[channel] : 0;
}
