/*
 * Replays a stream of atoms into a subclass's geometry to reach a requested level, and keeps the
 * counters that say how far the replay has come. SetMRHeader comes first and resets the replay
 * position; AddMRData then appends data, and Update or SetObjectRatio turns the arrived atoms into
 * faces and points. Growing continues from m_nNextAtom, while shrinking clears the counters and
 * replays from atom 0, because atoms are applied only forwards. Copies share one reference-counted
 * stream, but each object has its own position and counters. FreezeObject ends the cycle by
 * dropping the stream.
 */
#include "tessarincore/multiresolution/mr_base_object.h"
#include "tessarincore/multiresolution/mr_atom_replay.h"

#include <algorithm>
#include <cmath>

#include "qorltools/runtime/hash_map.h"
#include "tessarincore/multiresolution/mr_reader.h"

namespace {

// The elements of an array value of the object-data bag when it holds
// exactly count 32-bit elements; otherwise the identity 0 .. count - 1.
void ReadSlotTable(const CCustomData& bag, unsigned int key, unsigned int count, CMRArray<unsigned int>& out) {
  out.RemoveAll();
  out.SetSize(count);
  unsigned int stored = 0;
  // The lock is handed to GetArray and lives until the function returns, so it outlasts the copy
  // out of the bag's memory.
  CXSingleLock lock;
  const void* elements = bag.GetArray(key, stored, sizeof(uint32_t), &lock);
  // A table of the wrong length is ignored whole, not used in part: 3 stored elements for 4 slots
  // give 0, 1, 2, 3.
  if (elements != nullptr && stored == count && count > 0) {
    std::memcpy(out.GetData(), elements, size_t(count) * sizeof(uint32_t));
    return;
  }
  for (unsigned int i = 0; i < count; ++i) out[i] = i;
}

void ZeroCounters(CMRArray<unsigned int>& counters) {
  if (counters.GetSize() > 0) std::memset(counters.GetData(), 0, size_t(counters.GetSize()) * sizeof(unsigned int));
}

// Emptying the array first keeps old counts from surviving a resize. The new elements have to come
// out of SetSize as zeros, because the replay increments them without setting them first.
void ResetCounters(CMRArray<unsigned int>& counters, unsigned int count) {
  counters.RemoveAll();
  counters.SetSize(count);
}

}  // namespace

// ---------------------------------------------------------------------------
// CMatSortHelper

const unsigned int* CMatSortHelper::GetSortIndex(unsigned short i, unsigned int& id, unsigned int& count) const {
  if (i >= m_entries.GetSize()) return nullptr;
  const Entry& e = m_entries[i];
  id = e.materialId;
  count = e.count;
  static const unsigned int kNoFace = 0;
  // With no sorted faces the result is still non-null, so null means only that i is out of range.
  // Otherwise the pointer leads into the helper's own array and holds until the helper is filled
  // again or destroyed.
  return m_faces.GetData() != nullptr ? m_faces.GetData() + e.first : &kNoFace;
}

// ---------------------------------------------------------------------------
// Life

CMRBaseObject::CMRBaseObject() { CMRBaseObject::Init(); }

CMRBaseObject::CMRBaseObject(const CMRBaseObject& other) {
  CMRBaseObject::Init();
  CopyFrom(other);
}

CMRBaseObject& CMRBaseObject::operator=(const CMRBaseObject& other) {
  // Self-assignment must stop here: ReleaseAll would drop the stream and empty the arrays that
  // CopyFrom is about to read.
  if (this != &other) {
    if (m_pReader) m_pReader->BuildCancelObject(this, true);
    ReleaseAll();
    CopyFrom(other);
  }
  return *this;
}

CMRBaseObject::~CMRBaseObject() {
  // The subclass part is already destroyed at this point, so a virtual call made back on this
  // object reaches the base versions only. The reader has to be told before ReleaseAll gives up
  // the pointer to it.
  if (m_pReader) m_pReader->BuildCancelObject(this, true);
  ReleaseAll();
}

void CMRBaseObject::ReleaseAll() {
  DeleteMe(m_pReader);
  DeleteMe(m_pContractions);
  m_pReader = nullptr;
  m_pContractions = nullptr;
  m_uvCounters.RemoveAll();
  m_vcCounters.RemoveAll();
  m_nrCounters.RemoveAll();
  m_materialFaceCounters.RemoveAll();
  m_materialIds.RemoveAll();
  m_uvBindings.RemoveAll();
}

// Overwrites the pointers without releasing them, so the target must hold no reader or stream: the
// copy constructor runs Init first, the assignment ReleaseAll.
void CMRBaseObject::CopyFrom(const CMRBaseObject& other) {
  m_pReader = nullptr;
  m_pContractions = other.m_pContractions;
  if (m_pContractions) m_pContractions->AddRef();
  m_dProgressiveThreshold = other.m_dProgressiveThreshold;
  m_nMagicTarget = other.m_nMagicTarget;
  m_nFlags = other.m_nFlags;
  m_nMRID = other.m_nMRID;
  m_nDetailLimit = other.m_nDetailLimit;
  m_nKeyFrameLimit = other.m_nKeyFrameLimit;
  m_nMaxFaces = other.m_nMaxFaces;
  m_nMinFaces = other.m_nMinFaces;
  m_nCurFaces = other.m_nCurFaces;
  m_nMaxPoints = other.m_nMaxPoints;
  m_nMinPoints = other.m_nMinPoints;
  m_nCurPoints = other.m_nCurPoints;
  m_uvCounters = other.m_uvCounters;
  m_vcCounters = other.m_vcCounters;
  m_nrCounters = other.m_nrCounters;
  m_dPreviousRatio = other.m_dPreviousRatio;
  m_nKeyFramePoints = other.m_nKeyFramePoints;
  m_nAtomsUnderLimit = other.m_nAtomsUnderLimit;
  m_bInChanges = false;
  m_bCorrecting = false;
  m_nAtomsAtLastUpdate = other.m_nAtomsAtLastUpdate;
  m_nNextAtom = other.m_nNextAtom;
  m_nKeyFramesApplied = other.m_nKeyFramesApplied;
  m_nCurrentMaterial = other.m_nCurrentMaterial;
  m_materialFaceCounters = other.m_materialFaceCounters;
  m_materialIds = other.m_materialIds;
  m_uvBindings = other.m_uvBindings;
}

void CMRBaseObject::Init() {
  m_pReader = nullptr;
  m_pContractions = nullptr;
  m_dProgressiveThreshold = 1.0;
  m_nMagicTarget = 0;
  m_nFlags = 0;
  m_nMRID = 0;
  m_nDetailLimit = 0;
  m_nKeyFrameLimit = 0;
  m_nMaxFaces = m_nMinFaces = m_nCurFaces = 0;
  m_nMaxPoints = m_nMinPoints = m_nCurPoints = 0;
  m_dPreviousRatio = -1.0;
  m_nKeyFramePoints = 0;
  m_nAtomsUnderLimit = 0;
  m_bInChanges = false;
  m_bCorrecting = false;
  m_nAtomsAtLastUpdate = 0;
  m_nNextAtom = 0;
  m_nKeyFramesApplied = 0;
  m_nCurrentMaterial = 0;
}

void CMRBaseObject::SetMRID(CMRReader* reader, unsigned int id) {
  if (reader == nullptr) return;
  // The object holds one reference per attached reader, which ReleaseAll gives back once; setting
  // the same reader again only changes the id. A null reader leaves both as they were.
  if (reader != m_pReader) {
    reader->AddReference();
    DeleteMe(m_pReader);
    m_pReader = reader;
  }
  m_nMRID = id;
}

// ---------------------------------------------------------------------------
// Geometry brackets

bool CMRBaseObject::PrepareGeometry() {
  if (!m_pContractions) return false;
  // A second pass would discard the UV counters, which number the next UV points of a replay in
  // progress, and would replace a magic target set since the first pass.
  if (IsMultiResFlagSet(MROBJECT_PREPARED)) return true;
  CMRContractions::_ParsingInfo info;
  if (!m_pContractions->GetParsingInfo(info)) return false;
  m_nMagicTarget = info.magicTarget;
  ResetCounters(m_uvCounters, info.uvChannels);
  ResetCounters(m_vcCounters, info.vcChannels);
  ResetCounters(m_nrCounters, info.nrChannels);
  SetMultiResFlag(MROBJECT_PREPARED, true);
  return true;
}

bool CMRBaseObject::AdjustGeometry() {
  if (!m_pContractions) return false;
  SetMultiResFlag(MROBJECT_ADJUSTED, true);
  return true;
}

void CMRBaseObject::PrepareChanges(CMRContractions::_ParsingInfo&, unsigned int, bool rebuild) {
  m_bInChanges = true;
  if (!rebuild) {
    // When growing, the level reached so far becomes the key-frame level below the new one.
    m_nKeyFramePoints = m_nCurPoints;
    return;
  }
  ClearReplayState();
}

// An override has to clear m_bInChanges as well, or SetObjectRatio returns 0 from then on.
void CMRBaseObject::ReleaseChanges(CMRContractions::_ParsingInfo&) { m_bInChanges = false; }

// The counter arrays keep their sizes and are only zeroed. The current material must go back to
// slot 0 too, because it carries over from atom to atom and a replay from atom 0 would otherwise
// begin with the last slot used.
void CMRBaseObject::ClearReplayState() {
  m_nNextAtom = 0;
  m_nKeyFramesApplied = 0;
  m_nCurFaces = 0;
  m_nCurPoints = 0;
  ZeroCounters(m_uvCounters);
  ZeroCounters(m_vcCounters);
  ZeroCounters(m_nrCounters);
  m_nCurrentMaterial = 0;
  m_nKeyFramePoints = 0;
  ZeroCounters(m_materialFaceCounters);
}

void CMRBaseObject::MaterialChanged(unsigned int) {}

// ---------------------------------------------------------------------------
// Header and data

bool CMRBaseObject::SetMRHeader(const void* data, size_t size) {
  if (m_pContractions) m_pContractions->Reset();
  if (data == nullptr || size == 0) return false;
  if (!m_pContractions) m_pContractions = new CMRContractions;
  CMRContractionsLock lock(m_pContractions);
  if (!m_pContractions->ReadHeader(data, size)) return false;
  CMRContractions::_ParsingInfo info;
  m_pContractions->GetParsingInfo(info);
  // A new stream starts a new replay.
  ClearReplayState();
  m_nAtomsAtLastUpdate = 0;
  m_nAtomsUnderLimit = 0;
  m_nKeyFrameLimit = 0;
  // Only the state of the old stream is cleared; the settings for automatic updating, progressive
  // mode and the ratio lock stay.
  SetMultiResFlag(MROBJECT_PREPARED | MROBJECT_ADJUSTED | MROBJECT_NEW_DATA | MROBJECT_COMPLETE |
                      MROBJECT_LIMIT_REACHED,
                  false);
  ReadSlotTable(m_pContractions->GetObjectData(), mrkey::MATS, info.materialCount, m_materialIds);
  ResetCounters(m_materialFaceCounters, info.materialCount);
  ReadSlotTable(m_pContractions->GetObjectData(), mrkey::UVBD, info.uvChannels, m_uvBindings);
  SetMinSize(int(info.lowestFaces), int(info.lowestPoints));
  SetMaxSize(int(info.fullFaces), int(info.fullPoints));
  return true;
}

bool CMRBaseObject::AddMRData(const void* data, size_t size) {
  // Once the limit is reached, further bytes are dropped but reported as accepted.
  if (IsLimitReached()) return true;
  if (!m_pContractions || data == nullptr || size == 0) return false;
  CMRContractionsLock lock(m_pContractions);
  bool accepted = false;
  const bool newKeyFrames = m_pContractions->AddData(data, size, accepted);
  if (!accepted) return false;
  if (newKeyFrames) {
    if (m_nDetailLimit > 0) {
      const unsigned int decoded = m_pContractions->GetDecodedPointNbr();
      if (decoded < unsigned(m_nDetailLimit)) {
        // Remembers how many atoms were available while the decoded points were still below the
        // limit. With a limit of 500 and pieces that decode to 300 and then 620 points, the second
        // piece truncates with the atom count noted at 300.
        m_nAtomsUnderLimit = int(m_pContractions->GetAvailableAtomNbr());
      } else {
        m_pContractions->Truncate(decoded > unsigned(m_nDetailLimit) ? unsigned(m_nAtomsUnderLimit) : 0u);
        SetMultiResFlag(MROBJECT_LIMIT_REACHED, true);
        if (m_pReader) m_pReader->BuildCancelObject(this, false);
      }
    }
    SetMultiResFlag(MROBJECT_NEW_DATA, true);
    SetMultiResFlag(MROBJECT_COMPLETE, m_pContractions->IsDataComplete());
  }
  return true;
}

bool CMRBaseObject::NeedUpdate() const {
  return IsMultiResFlagSet(MROBJECT_AUTO_UPDATE | MROBJECT_NEW_DATA) &&
         (m_nMagicTarget == 0 || int(m_nMagicTarget) != m_nCurPoints);
}

bool CMRBaseObject::Update() {
  // Both flags must be set, as IsMultiResFlagSet tests for the whole mask.
  if (!IsMultiResFlagSet(MROBJECT_NEW_DATA | MROBJECT_AUTO_UPDATE) || !m_pContractions) return false;
  // SetObjectRatio takes this lock again further down, so it has to allow nesting within one
  // thread.
  CMRContractionsLock lock(m_pContractions);
  bool changed = false;
  // Atoms that arrived are replayed also when their arrival reached the
  // detail limit: the stream is then cut at the limit, and its last
  // groups would otherwise never be shown.
  const unsigned int available = m_pContractions->GetAvailableAtomNbr();
  if (available != m_nAtomsAtLastUpdate) {
    m_nAtomsAtLastUpdate = available;
    // Must come before m_nMagicTarget is read, since the first preparation fills it from the
    // header.
    PrepareGeometry();
    const int before = m_nCurPoints;
    if (m_nMagicTarget != 0)
      SetObjectRatio(0.0, int(m_nMagicTarget), MRRATIO_POINTS);
    else
      SetObjectRatio(1.0, 0, MRRATIO_RATIO);
    changed = m_nCurPoints != before;
  }
  if (IsComplete()) SetMultiResFlag(MROBJECT_AUTO_UPDATE, false);
  return changed;
}

// ---------------------------------------------------------------------------
// Replay

int CMRBaseObject::SetObjectRatio(double ratio, int count, unsigned int flags) {
  // The m_bInChanges test turns away a call made from inside a running replay, for example by a
  // storage operation.
  if (!m_pContractions || m_bInChanges) return 0;
  if (!(flags & MRRATIO_IGNORE_LOCK) && IsRatioLocked()) return (flags & MRRATIO_POINTS) ? m_nCurPoints : m_nCurFaces;
  if (!IsMultiResFlagSet(MROBJECT_PREPARED) && !PrepareGeometry()) return 0;

  long long target;
  bool growing;
  if (flags & MRRATIO_RATIO) {
    // Written as a negated comparison so that NaN also becomes 0.
    const double r = !(ratio > 0.0) ? 0.0 : ratio > 1.0 ? 1.0 : ratio;
    m_dPreviousRatio = r;
    const long long top = m_nDetailLimit > 0 ? m_nDetailLimit : m_nMaxPoints;
    // With 100 lowest and 1100 full points, a ratio of 0.25 gives 250 + 100 = 350. The minimum
    // matters when the detail limit lies below the lowest count: the target is then the limit
    // itself.
    target = std::min(top, (long long)std::ceil(double(top - m_nMinPoints) * r) + m_nMinPoints);
    growing = target >= m_nCurPoints;
  } else if (flags & MRRATIO_AT_MOST) {
    target = std::min<long long>(count, m_nMaxPoints);
    growing = target >= m_nCurPoints;
  } else {
    target = count;
    growing = true;
  }
  // The loop below tests the key-frame limit by equality after counting, so growing on from the
  // limit would step past it unnoticed.
  if (m_nDetailLimit > 0 && growing && m_nKeyFrameLimit != 0 && int(m_nKeyFramesApplied) == m_nKeyFrameLimit)
    return m_nCurPoints;
  // The object stops only at key-frame levels, so a target between the level below and the current
  // one is already met. With levels 100, 180 and 260, a target of 200 stops at 260 with
  // m_nKeyFramePoints at 180. A later shrink to 200 therefore aims at 180, since aiming at 200
  // would replay up to 260 again.
  if (target > m_nKeyFramePoints && target <= m_nCurPoints) {
    if (growing) return m_nCurPoints;
    // Shrinking steps down to the key-frame level below.
    target = m_nKeyFramePoints;
  }

  {
    CMRContractionsLock lock(m_pContractions);
    CMRContractions::_ParsingInfo info;
    if (!m_pContractions->GetParsingInfo(info)) return 0;
    SetMultiResFlag(MROBJECT_NEW_DATA, false);
    // A negative count is raised to 0 before the conversion, which would otherwise wrap it to a
    // huge target.
    PrepareChanges(info, unsigned(std::max<long long>(target, 0)), !growing);
    const unsigned int available = m_pContractions->GetAvailableAtomNbr();
    try {
      while (m_nNextAtom < available) {
        const unsigned char* atom = m_pContractions->GetAtom(m_nNextAtom);
        ApplyAtom(m_nNextAtom, info);
        ++m_nNextAtom;
        // Running out of atoms ends the replay before the key-frame bookkeeping, so this last atom
        // is not counted in m_nKeyFramesApplied.
        if (m_nNextAtom == available) break;
        if (!(atom[0] & MRTRACK_KEY_FRAME)) continue;
        ++m_nKeyFramesApplied;
        if (m_nKeyFrameLimit != 0 && int(m_nKeyFramesApplied) == m_nKeyFrameLimit) break;
        if (m_nCurPoints < target) {
          m_nKeyFramePoints = m_nCurPoints;
          continue;
        }
        if (m_nDetailLimit > 0 && m_nCurPoints >= m_nDetailLimit) {
          SetMultiResFlag(MROBJECT_LIMIT_REACHED, true);
          // Turns the point limit into a number of key frames. With a limit of 200 and levels 100,
          // 180 and 260, the third key frame crosses it and 2 is stored; with a limit of 260 it is
          // met exactly and 3 is stored.
          m_nKeyFrameLimit = int(m_nKeyFramesApplied) - (m_nCurPoints == m_nDetailLimit ? 0 : 1);
        }
        break;
      }
    } catch (CXException*) {
      // The geometry is in an unknown state: the next replay starts again
      // from an empty one.
      ClearReplayState();
      m_bInChanges = false;
      try {
        ReleaseChanges(info);
      } catch (CXException*) {
      }
      // An override of ReleaseChanges may have thrown before clearing the flag, or set it again.
      // The rethrow that follows passes on the first exception, not the one swallowed here.
      m_bInChanges = false;
      throw;
    }
    ReleaseChanges(info);
    if (m_nNextAtom == available && IsComplete()) AdjustGeometry();
  }

  // The last group crossed the detail limit: step back to the key-frame
  // level below it. When no key-frame level lies below the limit the
  // object stays at its lowest level; the step back is never repeated.
  if (m_nDetailLimit > 0 && m_nCurPoints > m_nDetailLimit && !m_bCorrecting && m_nKeyFramePoints > 0 &&
      m_nKeyFramePoints < m_nCurPoints) {
    m_bCorrecting = true;
    // The lock scope has ended and ReleaseChanges has run, so this nested call can start its own
    // replay. It rebuilds from atom 0.
    SetObjectRatio(0.0, m_nKeyFramePoints, MRRATIO_AT_MOST | MRRATIO_POINTS);
    m_bCorrecting = false;
  }
  return m_nCurPoints;
}

void CMRBaseObject::ApplyAtom(unsigned int index, const CMRContractions::_ParsingInfo& info) {
  ApplyAtomTo(*this, index, info);
}

// The material ids, the face counters and the prepared flag are kept, so SortByMaterials still
// works on the frozen object. SetObjectRatio returns 0 from here on, as there is no stream.
void CMRBaseObject::FreezeObject() {
  m_nMinFaces = m_nMaxFaces = m_nCurFaces;
  m_nMinPoints = m_nMaxPoints = m_nCurPoints;
  m_nDetailLimit = 0;
  m_nKeyFrameLimit = 0;
  m_nKeyFramePoints = 0;
  DeleteMe(m_pContractions);
  m_pContractions = nullptr;
  m_uvCounters.RemoveAll();
  m_vcCounters.RemoveAll();
  m_nrCounters.RemoveAll();
  m_nAtomsAtLastUpdate = 0;
  m_nNextAtom = 0;
  m_nKeyFramesApplied = 0;
}

// ---------------------------------------------------------------------------
// Sizes, ratios and settings

size_t CMRBaseObject::GetMRDataSize() const { return m_pContractions ? m_pContractions->GetDataSize() : 0; }
size_t CMRBaseObject::GetMRTargetSize() const { return m_pContractions ? m_pContractions->GetTargetSize() : 0; }

uint64_t CMRBaseObject::GetDataAmount() const {
  // m_nNextAtom is the index after the last applied atom; at 0 the subtraction below would wrap.
  if (!m_pContractions || m_nNextAtom == 0) return 0;
  return m_pContractions->GetAtomOffset(m_nNextAtom - 1);
}

double CMRBaseObject::GetCurrentRatio() const {
  if (m_nMaxFaces == m_nMinFaces) return 1.0;
  return double(m_nCurFaces - m_nMinFaces) / double(m_nMaxFaces - m_nMinFaces);
}

double CMRBaseObject::GetPreviousRatio() const {
  // The marker -1.0 cannot clash with a stored ratio, because SetObjectRatio clamps to 0..1 before
  // storing.
  return m_dPreviousRatio != -1.0 ? m_dPreviousRatio : GetCurrentRatio();
}

double CMRBaseObject::GetMagicRatio() const {
  if (m_nMaxPoints == m_nMinPoints) return 1.0;
  // The unsigned target becomes a double before the subtraction, so a target below the lowest
  // count goes negative instead of wrapping: 50 with a range of 100 to 300 gives -0.25, clamped to
  // 0.
  const double r = (double(m_nMagicTarget) - m_nMinPoints) / double(m_nMaxPoints - m_nMinPoints);
  return std::clamp(r, 0.0, 1.0);
}

void CMRBaseObject::SetProgressiveThreshold(double x) {
  m_dProgressiveThreshold = x == 0.0 ? 0.0001 : std::min(x, 1.0);
}

void CMRBaseObject::SetDetailLimit(int n) {
  if (n == m_nDetailLimit) return;
  SetMultiResFlag(MROBJECT_LIMIT_REACHED, false);
  // The key-frame limit was worked out from the old point limit and would stop the replay at the
  // wrong level. Nothing is replayed here; the new limit takes effect with the next SetObjectRatio
  // or AddMRData.
  m_nKeyFrameLimit = 0;
  m_nDetailLimit = n;
}

const unsigned int* CMRBaseObject::GetMaterials(unsigned int& count) const {
  count = m_materialIds.GetSize();
  return m_materialIds.GetData();
}

bool CMRBaseObject::HasMaterial(unsigned int id) const {
  for (unsigned int i = 0; i < m_materialIds.GetSize(); ++i)
    if (m_materialIds[i] == id) return true;
  return false;
}


// A counting sort: the per-slot face counts fix where each entry's run starts, then each face is
// dropped into the run of its material. With ids 7, 8, 7 and counts 2, 0, 3, two entries result,
// with runs starting at 0 and 2. If all five faces report id 7, faces 0 and 1 fill the first run
// and 2 to 4 the second. The result is 3, the number of slots, although only two entries were
// filled.
unsigned short CMRBaseObject::SortByMaterials(CMatSortHelper& helper) const {
  helper.Free();
  if (!IsMultiResFlagSet(MROBJECT_PREPARED)) return 0;
  const unsigned int slots = std::min(m_materialFaceCounters.GetSize(), m_materialIds.GetSize());
  helper.m_entries.SetSize(slots);
  CHashMap<unsigned int, unsigned int, unsigned int> entryOfId;
  unsigned int filled = 0, total = 0;
  for (unsigned int s = 0; s < slots; ++s) {
    const unsigned int count = m_materialFaceCounters[s];
    if (count == 0) continue;
    CMatSortHelper::Entry& e = helper.m_entries[filled];
    e.slot = uint16_t(s);
    e.materialId = m_materialIds[s];
    e.first = total;
    e.count = count;
    // Two slots of one material: faces of that material fill the first one,
    // then the next (below).
    unsigned int known;
    // Only the first entry of a material id is recorded; later entries of the same id are reached
    // when that one is full.
    if (!entryOfId.Find(e.materialId, known)) entryOfId.Insert(e.materialId, filled);
    total += count;
    ++filled;
  }
  if (total == 0) return (unsigned short)slots;
  helper.m_faces.SetSize(total);
  CMRArray<unsigned int> placed;
  placed.SetSize(filled);
  unsigned int previous = 0;
  // Each added face raises one material counter by one, so total equals the current face count and
  // f covers every face.
  for (unsigned int f = 0; f < total; ++f) {
    unsigned int e;
    // A face whose material id has no entry joins the entry of the face before it.
    if (!entryOfId.Find(GetFaceMaterial(f), e)) e = previous;
    // A full entry hands the face on to the next one with room, so that
    // counts that do not match the faces still give every face one place.
    for (unsigned int tries = 0; placed[e] >= helper.m_entries[e].count && tries < filled; ++tries)
      e = e + 1 < filled ? e + 1 : 0;
    // The counts add up to total, so while faces remain some entry has room, and the search above
    // finds it within one round. The index therefore stays inside the entry's run.
    helper.m_faces[helper.m_entries[e].first + placed[e]] = f;
    ++placed[e];
    previous = e;
  }
  return (unsigned short)slots;
}
