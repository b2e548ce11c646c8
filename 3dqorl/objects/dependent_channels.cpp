#include "3dqorl/objects/dependent_channels.h"

#include <bit>

#include "3dqorl/geometry/archive_schema.h"
#include "3dqorl/geometry/geom_info.h"
#include "3dqorl/objects/channel_kinds.h"

namespace {

constexpr unsigned int kNone = 0xFFFFFFFFu;

}  // namespace

CDependentChannels::CDependentChannels() {}

CDependentChannels::~CDependentChannels() { RemoveAll(); }

CDependentChannels& CDependentChannels::operator=(const CDependentChannels& source) { return *this = &source; }

CDependentChannels& CDependentChannels::operator=(const CDependentChannels* source) {
  if (source == this) return *this;
  RemoveAll();
  if (source == nullptr) return *this;
  for (int i = 0; i < source->GetSize(); ++i)
    if (CChannel* copy = source->m_channels[i]->Copy(0x1)) AddChannel(copy, kNone);
  return *this;
}

// ---------------------------------------------------------------------------
// Adding

unsigned int CDependentChannels::AddChannel(CChannel* channel, unsigned int id) {
  if (channel == nullptr) return kNone;
  if (id != kNone) channel->SetChannelID(id);
  if (channel->GetChannelID() == kNone || m_keys.IsFound(CChannelInfo(channel)))
    channel->SetChannelID(GetNextChannelID(channel->GetChannelID(), channel->GetType()));
  m_keys.Insert(CChannelInfo(channel));
  m_channels.Add(channel);
  return channel->GetChannelID();
}

CChannel* CDependentChannels::AddChannel(_Channel3DType type, unsigned int id) {
  if (unsigned(type) == kNone) return nullptr;
  if (id == kNone) id = GetNextChannelID(kNone, type);
  CChannel* channel = CChannel::Create(type, id);
  if (channel != nullptr) AddChannel(channel, kNone);
  return channel;
}

// ---------------------------------------------------------------------------
// Ids

unsigned int CDependentChannels::GetFirstChannelIDByType(unsigned int type) {
  if (std::popcount(type) != 1) return kNone;
  return 100u * unsigned(std::countr_zero(type) + 1);
}

unsigned int CDependentChannels::GetNextChannelID(unsigned int start, unsigned int type) const {
  if (type == 0) return kNone;
  if (start == kNone && std::popcount(type) == 1) start = GetFirstChannelIDByType(type);
  // The table holds at most one key per channel, so the walk ends.
  while (m_keys.IsFound(CChannelInfo(start, type))) ++start;
  return start;
}

unsigned int CDependentChannels::Rekey(CChannel* channel, unsigned int newId) {
  m_keys.Remove(CChannelInfo(channel));
  if (newId == kNone || m_keys.IsFound(CChannelInfo(newId, channel->GetType())))
    newId = GetNextChannelID(newId, channel->GetType());
  channel->SetChannelID(newId);
  m_keys.Insert(CChannelInfo(channel));
  return newId;
}

unsigned int CDependentChannels::ModifyChannelIDByIndex(unsigned int newId, unsigned int index, unsigned int mask,
                                                        bool skipInvalid) {
  CChannel* channel = GetChannelByIndex(index, mask, skipInvalid);
  return channel != nullptr ? Rekey(channel, newId) : kNone;
}

unsigned int CDependentChannels::ModifyChannelIDByID(unsigned int newId, unsigned int id, unsigned int type) {
  CChannel* channel = GetChannelByID(id, type);
  return channel != nullptr ? Rekey(channel, newId) : kNone;
}

// ---------------------------------------------------------------------------
// Lookups

CChannel* CDependentChannels::GetChannelByID(unsigned int id, unsigned int type) const {
  for (int i = 0; i < m_channels.GetSize(); ++i) {
    CChannel* channel = m_channels[i];
    if (channel->GetChannelID() == id && (type == 0 || channel->GetType() == type)) return channel;
  }
  return nullptr;
}

CChannel* CDependentChannels::GetChannelByID(unsigned int id, CFaceList*& faces, CPointList*& values,
                                             unsigned int type) const {
  CChannel* channel = GetChannelByID(id, type);
  faces = channel != nullptr ? channel->GetFaceList() : nullptr;
  values = channel != nullptr ? channel->GetPointList() : nullptr;
  return channel;
}

CChannel* CDependentChannels::GetChannelByIndex(unsigned int index, unsigned int mask, bool skipInvalid) const {
  if (mask == 0) return index < unsigned(m_channels.GetSize()) ? m_channels[int(index)] : nullptr;
  unsigned int n = 0;
  for (int i = 0; i < m_channels.GetSize(); ++i) {
    CChannel* channel = m_channels[i];
    if (!InMask(channel, mask) || (skipInvalid && channel->IsFlagSet(CHANNEL_INVALID))) continue;
    if (n++ == index) return channel;
  }
  return nullptr;
}

CChannel* CDependentChannels::GetChannelByIndex(unsigned int index, CFaceList*& faces, CPointList*& values,
                                                unsigned int mask) const {
  CChannel* channel = GetChannelByIndex(index, mask, mask != 0);
  faces = channel != nullptr ? channel->GetFaceList() : nullptr;
  values = channel != nullptr ? channel->GetPointList() : nullptr;
  return channel;
}

namespace {

// The typed lists of a texture-coordinate or colour channel; nulls for any
// other class.
template <class KIND, class FACES, class VALUES>
CChannel* TypedLists(CChannel* channel, FACES*& faces, VALUES*& values, FACES* (KIND::*faceList)() const,
                     VALUES* (KIND::*valueList)() const) {
  const KIND* kind = dynamic_cast<const KIND*>(channel);
  faces = kind != nullptr ? (kind->*faceList)() : nullptr;
  values = kind != nullptr ? (kind->*valueList)() : nullptr;
  return kind != nullptr ? channel : nullptr;
}

}  // namespace

CChannel* CDependentChannels::GetUVWChannelByIndex(unsigned int index, CUVWFaceList*& faces,
                                                   CUVWPointList*& values) const {
  return TypedLists(GetChannelByIndex(index, CHANNEL_UVW, true), faces, values, &CUVWChannel::GetUVWFaceList,
                    &CUVWChannel::GetUVWPointList);
}

CChannel* CDependentChannels::GetVCChannelByIndex(unsigned int index, CVCFaceList*& faces,
                                                  CVCPointList*& values) const {
  return TypedLists(GetChannelByIndex(index, CHANNEL_VC, true), faces, values, &CVCChannel::GetVCFaceList,
                    &CVCChannel::GetVCPointList);
}

CChannel* CDependentChannels::GetUVWChannelByID(unsigned int id, CUVWFaceList*& faces,
                                                CUVWPointList*& values) const {
  return TypedLists(GetChannelByID(id, CHANNEL_UVW), faces, values, &CUVWChannel::GetUVWFaceList,
                    &CUVWChannel::GetUVWPointList);
}

CChannel* CDependentChannels::GetVCChannelByID(unsigned int id, CVCFaceList*& faces, CVCPointList*& values) const {
  return TypedLists(GetChannelByID(id, CHANNEL_VC), faces, values, &CVCChannel::GetVCFaceList,
                    &CVCChannel::GetVCPointList);
}

unsigned int CDependentChannels::GetChannelIndex(unsigned int id, unsigned int type, bool skipInvalid) const {
  const CChannel* found = GetChannelByID(id, type);
  if (found == nullptr || (skipInvalid && found->IsFlagSet(CHANNEL_INVALID))) return kNone;
  unsigned int n = 0;
  for (int i = 0; i < m_channels.GetSize(); ++i) {
    const CChannel* channel = m_channels[i];
    if (channel == found) return n;
    if (channel->GetType() == found->GetType() && !(skipInvalid && channel->IsFlagSet(CHANNEL_INVALID))) ++n;
  }
  return kNone;
}

int CDependentChannels::GetChannelIndex(const CChannel* channel) const {
  for (int i = 0; i < m_channels.GetSize(); ++i)
    if (m_channels[i] == channel) return i;
  return -1;
}

unsigned int CDependentChannels::GetChannelType(int position) const {
  return position >= 0 && position < m_channels.GetSize() ? m_channels[position]->GetType() : 0;
}

int CDependentChannels::GetChannels(unsigned int mask, CXArray<unsigned int, unsigned int>& positions,
                                    bool skipInvalid) const {
  positions.RemoveAll(false);
  for (int i = 0; i < m_channels.GetSize(); ++i) {
    const CChannel* channel = m_channels[i];
    if (InMask(channel, mask) && !(skipInvalid && channel->IsFlagSet(CHANNEL_INVALID))) positions.Add(unsigned(i));
  }
  return positions.GetSize();
}

int CDependentChannels::GetChannelsNumber(unsigned int mask, bool skipInvalid) const {
  int n = 0;
  for (int i = 0; i < m_channels.GetSize(); ++i) {
    const CChannel* channel = m_channels[i];
    if (InMask(channel, mask) && !(skipInvalid && channel->IsFlagSet(CHANNEL_INVALID))) ++n;
  }
  return n;
}

CSpecNormalChannel* CDependentChannels::GetSpecNormalChannel() const {
  return dynamic_cast<CSpecNormalChannel*>(GetChannelByIndex(0, CHANNEL_EXPLICIT_NORMAL, true));
}

CSpecNormalChannel* CDependentChannels::GetSpecNormalChannel(CNormalFaceList*& faces, C3DVectorList*& vectors) const {
  CSpecNormalChannel* channel = GetSpecNormalChannel();
  faces = channel != nullptr ? channel->GetNormalFaceList() : nullptr;
  vectors = channel != nullptr ? channel->GetNormalVectorList() : nullptr;
  return channel;
}

namespace {

// The first valid channel of KIND's type, or a new one added to set.
template <class KIND>
KIND* FirstOrNew(CDependentChannels& set, _Channel3DType type) {
  for (unsigned int i = 0;; ++i) {
    CChannel* channel = set.GetChannelByIndex(i, type, true);
    if (channel == nullptr) break;
    if (KIND* kind = dynamic_cast<KIND*>(channel)) return kind;
  }
  KIND* made = new KIND(kNone);
  set.AddChannel(made, kNone);
  return made;
}

}  // namespace

CFaceNormalChannel* CDependentChannels::GetFaceNormalChannel() {
  return FirstOrNew<CFaceNormalChannel>(*this, CHANNEL_FACE_NORMAL);
}

CPointNormalChannel* CDependentChannels::GetPointNormalChannel() {
  return FirstOrNew<CPointNormalChannel>(*this, CHANNEL_POINT_NORMAL);
}

// ---------------------------------------------------------------------------
// Removing

void CDependentChannels::RemoveAt(int position, bool release) {
  if (position < 0 || position >= m_channels.GetSize()) return;
  CChannel* channel = m_channels[position];
  m_keys.Remove(CChannelInfo(channel));
  m_channels.RemoveAt(position);
  if (release) DeleteMe(channel);
}

bool CDependentChannels::RemoveChannel(CChannel* channel, bool release) {
  const int position = GetChannelIndex(channel);
  if (position < 0) return false;
  RemoveAt(position, release);
  return true;
}

bool CDependentChannels::RemoveChannelByID(unsigned int id, unsigned int mask, bool release) {
  for (int i = 0; i < m_channels.GetSize(); ++i) {
    const CChannel* channel = m_channels[i];
    if (channel->GetChannelID() == id && InMask(channel, mask)) {
      RemoveAt(i, release);
      return true;
    }
  }
  return false;
}

bool CDependentChannels::RemoveChannelByIndex(unsigned int index, unsigned int mask, bool release) {
  return RemoveChannel(GetChannelByIndex(index, mask, false), release);
}

bool CDependentChannels::RemoveChannelsByType(unsigned int mask, bool release) {
  bool removed = false;
  for (int i = m_channels.GetSize() - 1; i >= 0; --i) {
    if (!InMask(m_channels[i], mask)) continue;
    RemoveAt(i, release);
    removed = true;
  }
  return removed;
}

bool CDependentChannels::RemoveChannelsByFlag(unsigned int properties, unsigned int mask, bool value, bool release) {
  if (properties == 0) return false;
  bool removed = false;
  for (int i = m_channels.GetSize() - 1; i >= 0; --i) {
    const CChannel* channel = m_channels[i];
    if (!InMask(channel, mask) || channel->IsFlagSet(properties) != value) continue;
    RemoveAt(i, release);
    removed = true;
  }
  return removed;
}

void CDependentChannels::RemoveAll() {
  for (int i = 0; i < m_channels.GetSize(); ++i) DeleteMe(m_channels[i]);
  m_keys.Clear();
  m_channels.RemoveAll(false);
}

// ---------------------------------------------------------------------------
// Whole-set operations

void CDependentChannels::SetFlag(unsigned int mask, unsigned int properties, bool set) {
  for (int i = 0; i < m_channels.GetSize(); ++i)
    if (InMask(m_channels[i], mask)) m_channels[i]->SetFlag(properties, set);
}

bool CDependentChannels::InvalidateChannels(unsigned int mask) {
  bool any = false;
  for (int i = 0; i < m_channels.GetSize(); ++i) {
    CChannel* channel = m_channels[i];
    if (!InMask(channel, mask) || !channel->IsFlagSet(CHANNEL_REFRESHABLE)) continue;
    channel->SetFlag(CHANNEL_OUTDATED, true);
    any = true;
  }
  return any;
}

bool CDependentChannels::SwapCoordinates(unsigned int code, unsigned int mask) {
  if (code == 0) return false;
  bool changed = false;
  for (int i = 0; i < m_channels.GetSize(); ++i)
    if (InMask(m_channels[i], mask)) changed |= m_channels[i]->SwapCoordinates(code);
  return changed;
}

bool CDependentChannels::MatrixTransform(const C4x4TMatrix<float>& matrix, unsigned int mask,
                                         _POINT_PROPERTIES filter, bool set) {
  if (IsIdentityMatrix(matrix, 0.005)) return false;
  bool changed = false;
  for (int i = 0; i < m_channels.GetSize(); ++i)
    if (InMask(m_channels[i], mask)) changed |= m_channels[i]->MatrixTransform(matrix, filter, set, 0, -1);
  return changed;
}

bool CDependentChannels::Weld(CGeomInfo* info, double tolerance, unsigned int mask) {
  bool changed = false;
  for (int i = 0; i < m_channels.GetSize(); ++i)
    if (InMask(m_channels[i], mask)) changed |= m_channels[i]->Weld(info, tolerance);
  return changed;
}

int CDependentChannels::CleanChannels(CGeomInfo* info, CXArray<unsigned int, unsigned int>* faceMap,
                                      CXArray<unsigned int, unsigned int>* pointMap) {
  int changed = 0;
  for (int i = m_channels.GetSize() - 1; i >= 0; --i) {
    CChannel* channel = m_channels[i];
    if (!channel->Clean(info, faceMap, pointMap)) continue;
    ++changed;
    if (channel->IsFlagSet(CHANNEL_INVALID)) RemoveAt(i, true);
  }
  return changed;
}

int CDependentChannels::CopyChannels(const CDependentChannels* source, unsigned int mask, unsigned int flags,
                                     CXArray<unsigned int, unsigned int>* positions) {
  // Copying a set onto itself in place of its own channels leaves it as it
  // is.
  if (source == this && !(flags & 0x4)) return 0;
  if (!(flags & 0x4)) RemoveAll();
  if (source == nullptr || mask == 0) return 0;
  CXArray<unsigned int, unsigned int> matching;
  source->GetChannels(mask, matching, (flags & 0x2) != 0);
  int added = 0;
  for (int i = 0; i < matching.GetSize(); ++i) {
    CChannel* channel = source->m_channels[int(matching[i])];
    if ((flags & 0x10) && channel->IsFlagSet(CHANNEL_GENERATED)) continue;
    if ((flags & 0x2) && channel->IsFlagSet(CHANNEL_INVALID)) continue;
    CChannel* taken = nullptr;
    // A shared channel keeps its key in both sets; where its key is taken
    // here it would need another id, so it is copied instead.
    if ((flags & 0x20) && !m_keys.IsFound(CChannelInfo(channel))) {
      channel->AddRef();
      taken = channel;
    } else {
      taken = channel->Copy(flags);
    }
    if (taken == nullptr) continue;
    AddChannel(taken, kNone);
    if (positions != nullptr) positions->Add(matching[i]);
    ++added;
  }
  return added;
}

void CDependentChannels::FreeExtra() {
  for (int i = 0; i < m_channels.GetSize(); ++i) m_channels[i]->FreeExtra();
  m_channels.FreeExtra();
}

namespace {

// Runs mark on every valid channel of KIND in set order; true when one ran.
template <class KIND, class MARK>
bool MarkValidChannels(const CXArray<CChannel*, CChannel*>& channels, unsigned int type, MARK mark) {
  bool ran = false;
  for (int i = 0; i < channels.GetSize(); ++i) {
    CChannel* channel = channels[i];
    if (channel->GetType() != type || channel->IsFlagSet(CHANNEL_INVALID)) continue;
    if (auto* kind = dynamic_cast<KIND*>(channel)) {
      mark(*kind);
      ran = true;
    }
  }
  return ran;
}

}  // namespace

bool CDependentChannels::InitBreakFlags(CGeomInfo* info, unsigned int mask, float textureTolerance,
                                        int colourTolerance, float normalAngle) {
  CPointList* points = info != nullptr ? info->GetSrcPointList() : nullptr;
  if (points == nullptr || (mask & (CHANNEL_UVW | CHANNEL_VC | CHANNEL_EXPLICIT_NORMAL)) == 0) return false;
  points->SetPointsFlags(POINT_SEAM_MASK, false);
  bool ran = false;
  if (mask & CHANNEL_UVW)
    ran |= MarkValidChannels<CUVWChannel>(m_channels, CHANNEL_UVW, [&](CUVWChannel& channel) {
      channel.InitShareUVFlag(info, textureTolerance, false);
    });
  if (mask & CHANNEL_VC)
    ran |= MarkValidChannels<CVCChannel>(m_channels, CHANNEL_VC, [&](CVCChannel& channel) {
      channel.InitVCFrontierFlag(info, colourTolerance, false);
    });
  if (mask & CHANNEL_EXPLICIT_NORMAL)
    ran |= MarkValidChannels<CSpecNormalChannel>(m_channels, CHANNEL_EXPLICIT_NORMAL, [&](CSpecNormalChannel& channel) {
      channel.InitNormalBreakFlag(info, normalAngle, false, 2);
    });
  return ran;
}

// ---------------------------------------------------------------------------
// Stored record

void CDependentChannels::Serialize(CXArchive& ar) {
  CXObject::Serialize(ar);
  if (ar.IsStoring()) {
    ar << 1u;
    unsigned long long stored = 0;
    for (int i = 0; i < m_channels.GetSize(); ++i)
      if (!m_channels[i]->CanBeRecomputed()) ++stored;
    ar.WriteCount(stored);
    for (int i = 0; i < m_channels.GetSize(); ++i) {
      CChannel* channel = m_channels[i];
      if (channel->CanBeRecomputed()) continue;
      ar.WriteClass(channel->GetRuntimeClassDescriptor());
      channel->Serialize(ar);
    }
    return;
  }
  RemoveAll();
  SerializeGeometrySchema(ar);
  const unsigned long long count = ar.ReadCount();
  for (unsigned long long i = 0; i < count; ++i) {
    const CXRuntimeClass* cls = ar.ReadClass();
    CXObject* object = cls != nullptr ? cls->CreateObject() : nullptr;
    CChannel* channel = dynamic_cast<CChannel*>(object);
    if (channel == nullptr) {
      delete object;
      ThrowBadGeometryStream(CXArchiveException::badClass);
    }
    try {
      channel->Serialize(ar);
    } catch (...) {
      DeleteMe(channel);
      throw;
    }
    AddChannel(channel, kNone);
  }
}
