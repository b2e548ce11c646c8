/*
 * Moves a mesh between levels of detail by replaying a log of edge contractions: going down
 * applies them in rising order, going up undoes them in falling order. PrepareGeometry collects
 * the texture lists and sets the starting level. SetObjectRatio then turns a ratio or a count into
 * a target, refreshes the cached addresses and replays until the target is met, over a compact
 * form of the log if one can be built, else over the records themselves. Both replays swap values
 * between mesh and log, so the mesh, the log, its current contraction and m_lastUp must stay in
 * step. FreezeObject ends this by dropping the log.
 */
#include "tessarincore/decimation/multiresolution_object.h"

#include <algorithm>
#include <cstring>

#include "3dqorl/objects/channel.h"
#include "3dqorl/objects/channel_kinds.h"
#include "3dqorl/geometry/vector_list.h"
#include "tessarincore/decimation/reduction_settings.h"
#include "tessarincore/decimation/scene_optimizer.h"
#include "tessarincore/decimation/track_contractions.h"

XIMPLEMENT_RUNTIME_CLASS(CMultiresolutionObject, C3DObject, 0x10000000)
XIMPLEMENT_RUNTIME_CLASS(CMultiresolutionObject1, CMultiresolutionObject, 0x10000000)

namespace {

constexpr unsigned int kLowByte = 0xFF;
// In these four modes the high hex digit selects what is counted (1 faces, 2 points) and the low
// digit how the target is given (1 a ratio, 2 a count). SetObjectRatio reduces the mode to one of
// them before it works out the target.
constexpr unsigned int kFaceRatio = MRRATIO_FACES | MRRATIO_RATIO;        // 0x11
constexpr unsigned int kFaceCount = MRRATIO_FACES | MRRATIO_AT_MOST;      // 0x12
constexpr unsigned int kPointRatio = MRRATIO_POINTS | MRRATIO_RATIO;      // 0x21
constexpr unsigned int kPointCount = MRRATIO_POINTS | MRRATIO_AT_MOST;    // 0x22
// What a level change marks as changed: points, faces and the changed
// marker.
constexpr unsigned int kLevelChanged = UPDATE_POINTS | UPDATE_FACES | UPDATE_CHANGED;
// How many contractions ahead of the one applied a replay prefetches.
constexpr int kPrefetchDistance = 4;
// How many contractions further the log itself is asked for.
constexpr int kLogPrefetchDistance = 8;
// The ring of contractions found ahead (more than the distance).
constexpr unsigned int kAhead = 8;
// The same for the replay of the dense form: what a contraction touches is
// asked for this many contractions ahead, the form itself further still.
constexpr int kDensePrefetchDistance = 6;
// Counted on top of kDensePrefetchDistance: the words of contraction e + 14 are requested while e
// is replayed, because the prefetch of what e + 6 touches has to read those words itself.
constexpr int kDenseWordsDistance = 8;

// The ratio clamped to 0..1 (NaN gives 0).
double Clamped(double r) { return r > 0.0 ? (r < 1.0 ? r : 1.0) : 0.0; }

}  // namespace

// ---------------------------------------------------------------------------
// CMultiresolutionObject

CMultiresolutionObject::CMultiresolutionObject(CSceneOptimizer* optimizer, C3DExtObject* object, C3DSceneNode* node)
    : m_srcNode(node), m_extObject(object), m_optimizer(optimizer) {}

CMultiresolutionObject::~CMultiresolutionObject() { FreeTextureArrays(); }

void CMultiresolutionObject::Init() {
  m_srcNode = nullptr, m_extObject = nullptr, m_optimizer = nullptr;
  FreeTextureArrays();
  m_magicTarget = 0;
  m_ratioUnknown = true;
  m_lastKnownRatio = 1.0;
}

// The arrays hold pointers that PrepareGeometry took from the texture channels, so they must be
// emptied and filled again when the channels change.
void CMultiresolutionObject::FreeTextureArrays() {
  m_textureFaces.RemoveAll(false);
  m_texturePoints.RemoveAll(false);
}

void CMultiresolutionObject::FreezeObject() { FreeTextureArrays(); }

// Lets the base class copy first, then adds this class's fields. Nothing is added if that copy
// failed, if flag 0x10 is set or if the object was copied onto itself. The node, source object and
// optimizer are taken over as pointers, so both objects refer to the same ones. The texture arrays
// are not copied, since PrepareGeometry fills them from an object's own channels.
bool CMultiresolutionObject::InternalCopy(C3DBaseObject*& destination, int flags, C3DObjectCreator* creator) const {
  const bool copied = C3DObject::InternalCopy(destination, flags, creator);
  if (!copied || (flags & 0x10) || destination == this) return copied;
  if (auto* copy = dynamic_cast<CMultiresolutionObject*>(destination)) {
    copy->m_srcNode = m_srcNode;
    copy->m_extObject = m_extObject;
    copy->m_optimizer = m_optimizer;
    copy->m_magicTarget = m_magicTarget;
    copy->m_ratioUnknown = m_ratioUnknown;
    copy->m_lastKnownRatio = m_lastKnownRatio;
  } else if (C3DGeomObject* plain = C3DBaseObject::ToGeomObject(destination)) {
    // A plain object keeps only the faces and points of the current level.
    plain->Clean();
  }
  return copied;
}

// ---------------------------------------------------------------------------
// CMultiresolutionObject1

CMultiresolutionObject1::CMultiresolutionObject1(CSceneOptimizer* optimizer, C3DExtObject* object,
                                                 C3DSceneNode* node)
    : CMultiresolutionObject(optimizer, object, node) {}

CMultiresolutionObject1::~CMultiresolutionObject1() { SetTrackInfo(nullptr); }

void CMultiresolutionObject1::Init() {
  CMultiresolutionObject::Init();
  m_track = nullptr;
  m_progressiveThreshold = 1.0;
  m_flags = 0;
  m_maxFaces = m_minFaces = m_curFaces = 0;
  m_maxPoints = m_minPoints = m_curPoints = 0;
  // With this flag set and the counts at zero, the first replay upwards takes the minimum counts
  // from the mesh itself (takeMinimum in SetObjectRatio).
  m_notPrepared = true;
  m_nestedCorrection = false;
  m_lastUp = true;
  m_lastTarget = -1;
  m_dense = DenseLog();
}

// The object owns its log and deletes the old one here. Passing the current log again does
// nothing, otherwise it would be deleted while still in use. The dense form is dropped too: it
// holds offsets into the old buffer, and a new log could happen to lie at the same address.
void CMultiresolutionObject1::SetTrackInfo(CTrackContractions* log) {
  if (log == m_track) return;
  DeleteMe(m_track);
  m_track = log;
  m_dense = DenseLog();
}

double CMultiresolutionObject1::GetCurrentRatio() const {
  // An object without any reducible faces would divide by zero, so it counts as being at full
  // resolution. Otherwise, with 100 to 1000 faces and 550 shown, the result is 450 / 900 = 0.5.
  if (m_maxFaces == m_minFaces) return 1.0;
  return double(m_curFaces - m_minFaces) / double(m_maxFaces - m_minFaces);
}

void CMultiresolutionObject1::SetProgressiveThreshold(double threshold) {
  // Zero is replaced by the smallest threshold allowed. NaN fails both comparisons and so becomes
  // 1.0, as does anything from 1.0 up.
  m_progressiveThreshold = threshold == 0.0 ? kMinProgressiveThreshold : (threshold < 1.0 ? threshold : 1.0);
}

double CMultiresolutionObject1::ObjectRatio(double ratio, unsigned int flags, bool& limited) const {
  limited = false;
  if (m_optimizer != nullptr)
    return m_optimizer->GetObjectRatioFromGlobalRatio(ratio, m_progressiveThreshold, flags, limited);
  // Without an optimizer: the object's own progressive switch.
  return CSceneOptimizer::GetObjectRatioFromGlobalRatio(IsMultiResFlagSet(MROBJECT_PROGRESSIVE), ratio,
                                                        m_progressiveThreshold, flags, limited);
}

// Works out a count without replaying anything. The ratio goes through the optimizer unless the
// mode says it is already the object's own; with no optimizer it is used as given. The face bit
// wins if both kinds are set. The product is cut to a whole number: 100 to 1000 points at ratio
// 0.3335 give 100 + int(300.15) = 400.
int CMultiresolutionObject1::GetTargetCount(double ratio, unsigned int mode, bool& limited) const {
  limited = false;
  if (m_optimizer != nullptr && !(mode & MRRATIO_OBJECT_RATIO)) {
    ratio = m_optimizer->GetObjectRatioFromGlobalRatio(ratio, m_progressiveThreshold, 1, limited);
    // An object whose point count cannot change is not reported as limited.
    if (m_minPoints == m_maxPoints) limited = false;
  }
  if (mode & MRRATIO_FACES) return m_minFaces + int(double(m_maxFaces - m_minFaces) * ratio);
  return m_minPoints + int(double(m_maxPoints - m_minPoints) * ratio);
}

namespace {

// Swaps the three floats at p with those of the record at offset 4.
template <class R>
void SwapFloats(R* record, float* p) {
  // The first four bytes hold the kind and a small number, which must survive the swap. Since the
  // record receives the mesh's old value, a second call with the same arguments undoes the first.
  unsigned char* at = reinterpret_cast<unsigned char*>(record) + 4;
  float stored[3];
  std::memcpy(stored, at, sizeof stored);
  std::memcpy(at, p, sizeof stored);
  std::memcpy(p, stored, sizeof stored);
}

// The record sizes by kind, as the log defines them (0: not a record).
constexpr unsigned int kRecordSize[16] = {0, 24, 24, 20, 8, 8, 12, 8, 8, 0, 0, 0, 0, 0, 0, 0};

// Corner c of face f of a list, or null.
int* CornerOf(CFaceList* faces, int f, int c) {
  // Callers pass c - 2 from a record, which is negative for values below 2; those get null here
  // and the record then changes nothing.
  if (faces == nullptr || f < 0 || c < 0) return nullptr;
  int n = 0;
  int* corners = faces->GetIndexes(unsigned(f), n);
  return corners != nullptr && c < n ? corners + c : nullptr;
}

}  // namespace

namespace {

// Whether every record of the list has one size apart from the first one's
// and at least three corners: the first corner and the stride then.
bool FixedCornerStride(const CFaceList& faces, uint8_t*& base, uint64_t& stride) {
  // The step is measured between the first two faces and each later face must lie exactly at base
  // + f * step. With corners at 1000, 1024 and 1048 the stride is 24; a third face at 1056 would
  // give 0. Stride 0 means that addresses cannot be computed, so a list with a single face gets
  // the dummy step 1. Three corners are required because users of the stride write corners 0 to 2
  // without asking for the count.
  const unsigned int n = faces.GetSize();
  int count = 0;
  base = reinterpret_cast<uint8_t*>(n > 0 ? faces.GetIndexes(0, count) : nullptr);
  auto address = [](const void* p) { return reinterpret_cast<uintptr_t>(p); };
  uintptr_t step = 1;
  if (n > 1) {
    int second = 0;
    step = address(faces.GetIndexes(1, second)) - address(base);
  }
  bool uniform = base != nullptr && count >= 3 && intptr_t(step) > 0;
  for (unsigned int f = 1; uniform && f < n; ++f)
    uniform = address(faces.GetIndexes(f, count)) == address(base) + f * step && count >= 3;
  stride = uniform ? step : 0;
  return uniform;
}

}  // namespace

void CMultiresolutionObject1::UpdateTextureAccess() {
  const unsigned int channels = unsigned(m_textureFaces.GetSize());
  m_textureAccess.resize(channels);
  for (unsigned int ch = 0; ch < channels; ++ch) {
    TextureFaceAccess& a = m_textureAccess[ch];
    const CFaceList* list = m_textureFaces[int(ch)];
    if (list == nullptr) {
      a = TextureFaceAccess();
      continue;
    }
    // Scanning a list visits each face, so an entry is kept while the list, its buffer, used
    // length, face count and change stamp are the same. If one of them differs, the base and
    // stride are worked out again.
    if (a.SameLayout(list) && a.stamp == list->GetChangedStamp()) continue;
    a.list = list, a.stamp = list->GetChangedStamp(), a.records = list->GetRecords().GetBuffer();
    a.used = list->GetRecords().GetUsedLength(), a.faces = int(list->GetSize());
    FixedCornerStride(*list, a.base, a.stride);
  }
}

// Compares where the records lie, not their contents. SetObjectRatio uses it without the stamp to
// tell whether a list it has just marked as changed still has its old layout.
bool CMultiresolutionObject1::TextureFaceAccess::SameLayout(const CFaceList* l) const {
  return list == l && records == l->GetRecords().GetBuffer() && used == l->GetRecords().GetUsedLength() &&
         faces == int(l->GetSize());
}

// Computes the address where the channel has a fixed stride: with stride 24, corner 1 of face 5
// lies at base + 120 + 4 bytes. Other layouts and numbers outside the cached range go through
// CornerOf. UpdateTextureAccess must have run since the lists last moved, or the base is stale.
int* CMultiresolutionObject1::TextureCorner(unsigned int ch, int f, int c) const {
  if (ch >= unsigned(m_textureFaces.GetSize())) return nullptr;
  if (ch < m_textureAccess.size()) {
    const TextureFaceAccess& a = m_textureAccess[ch];
    if (a.stride != 0 && a.list == m_textureFaces[int(ch)] && f >= 0 && f < a.faces && c >= 0 && c < 3)
      return reinterpret_cast<int*>(a.base + uint64_t(f) * a.stride) + c;
  }
  return CornerOf(m_textureFaces[int(ch)], f, c);
}

// Prepares direct access to the corners and flags of the faces, in one of two forms: a base and
// stride for both, or a table of pointers per face. m_cornerStride is 0 in the second form, and
// other methods use that to tell them apart. m_faces must not be null.
void CMultiresolutionObject1::UpdateFaceAccess() {
  const C3DFaceList& faces = *m_faces;
  const unsigned int n = faces.GetSize();
  const void* records = faces.GetRecords().GetBuffer();
  const void* flags = n > 0 ? faces.GetMainData(0) : nullptr;
  const uint64_t used = faces.GetRecords().GetUsedLength();
  if (m_accessList == &faces && m_accessStamp == faces.GetChangedStamp() && m_accessFaces == int(n) &&
      m_accessRecords == records && m_accessUsed == used && m_accessFlags == flags)
    return;
  m_accessList = &faces, m_accessStamp = faces.GetChangedStamp();
  m_accessRecords = records, m_accessUsed = used, m_accessFlags = flags;
  m_accessFaces = int(n);
  m_faceCorners.clear(), m_faceFlags.clear(), m_faceCornerCount.clear();

  // A fixed stride from the first face to the second, met by every face's
  // corners and flags.
  auto address = [](const void* p) { return reinterpret_cast<uintptr_t>(p); };
  uint8_t* cornerBase = nullptr;
  uint64_t cornerStride = 0;
  auto* flagBase = static_cast<uint8_t*>(const_cast<void*>(flags));
  const uintptr_t flagStride = n > 1 ? address(faces.GetMainData(1)) - address(flagBase) : 1;
  // Corners and flags must both be evenly spaced. If either is not, the tables below serve both,
  // so the two are never mixed.
  bool uniform = FixedCornerStride(faces, cornerBase, cornerStride) && flagBase != nullptr && intptr_t(flagStride) > 0;
  for (unsigned int f = 1; uniform && f < n; ++f)
    uniform = address(faces.GetMainData(f)) == address(flagBase) + f * flagStride;
  if (uniform) {
    m_cornerBase = cornerBase, m_cornerStride = cornerStride;
    m_flagBase = flagBase, m_flagStride = flagStride;
    return;
  }
  m_cornerBase = m_flagBase = nullptr;
  m_cornerStride = m_flagStride = 0;
  // A count is kept next to each pointer because in this form a face may have fewer than three
  // corners, and the replay checks it before writing.
  m_faceCorners.resize(n);
  m_faceFlags.resize(n);
  m_faceCornerCount.resize(n);
  for (unsigned int f = 0; f < n; ++f) {
    int count = 0;
    m_faceCorners[f] = faces.GetIndexes(f, count);
    // Only the first three corners are ever rewritten.
    m_faceCornerCount[f] = uint8_t(count < 3 ? count : 3);
    m_faceFlags[f] = static_cast<uint32_t*>(faces.GetMainData(f));
  }
}

// Collects what the dense form's offsets for a channel depend on. UpdateDenseLog compares it with
// the stored view, so a new list, stride or size leads to a rebuild. Start addresses are left out
// on purpose: ReplayDense looks them up on each call.
CMultiresolutionObject1::DenseLog::Channel CMultiresolutionObject1::TextureChannelView(unsigned int ch) const {
  DenseLog::Channel c;
  c.faces = m_textureFaces[int(ch)];
  if (c.faces != nullptr && ch < m_textureAccess.size() && m_textureAccess[ch].list == c.faces)
    c.stride = m_textureAccess[ch].stride, c.faceCount = m_textureAccess[ch].faces;
  c.values = ch < unsigned(m_texturePoints.GetSize()) ? m_texturePoints[int(ch)] : nullptr;
  if (c.values != nullptr) c.valueSize = c.values->GetSizeOfElement(), c.valueCount = c.values->GetSize();
  return c;
}

// Returns the dense form of the log, or null when the record walk must be used. UpdateFaceAccess
// and UpdateTextureAccess have to run first, because the strides they find are part of the offsets
// and of the comparison below.
const CMultiresolutionObject1::DenseLog* CMultiresolutionObject1::UpdateDenseLog() {
  if (m_track == nullptr || m_cornerStride == 0) return nullptr;
  DenseLog& d = m_dense;
  const int points = m_points->GetSize();
  const unsigned int channels = unsigned(m_textureFaces.GetSize());
  bool same = d.log == m_track && d.logBuffer == m_track->GetBuffer() && d.logStamp == m_track->GetChangeStamp() &&
              d.points == points && d.faces == m_accessFaces && d.cornerStride == m_cornerStride &&
              d.flagStride == m_flagStride && d.channels.size() == channels;
  for (unsigned int ch = 0; same && ch < channels; ++ch) same = d.channels[ch] == TextureChannelView(ch);
  // A failed build is remembered along with its inputs, so an unsuitable log is not tried again on
  // each level change.
  if (same) return d.usable ? &d : nullptr;
  d = DenseLog();
  d.log = m_track, d.logBuffer = m_track->GetBuffer(), d.logStamp = m_track->GetChangeStamp();
  d.points = points, d.faces = m_accessFaces;
  d.cornerStride = m_cornerStride, d.flagStride = m_flagStride;
  for (unsigned int ch = 0; ch < channels; ++ch) d.channels.push_back(TextureChannelView(ch));
  d.usable = BuildDenseLog(d);
  if (!d.usable) {
    // Swapping with an empty vector gives the memory back; clear() would keep the capacity
    // reserved for the whole log.
    std::vector<uint32_t>().swap(d.words);
    std::vector<uint32_t>().swap(d.starts);
  }
  return d.usable ? &d : nullptr;
}

// Adds a texture record as a pair of words: its place in the contraction and the channel, then the
// byte offset of the corner or value. A result of true also covers records that change nothing,
// which are left out; false means the form cannot express the record and the whole build is given
// up.
bool CMultiresolutionObject1::AddDenseTextureRecord(const DenseLog& dense, const uint8_t* contraction, const uint8_t* r, int face,
                                                    std::vector<uint32_t>& corners,
                                                    std::vector<uint32_t>& values) const {
  const int kind = r[0] >> 4, c = r[0] & 0x0F;
  const uint64_t at = uint64_t(r - contraction);
  // The place takes the upper 24 bits of a word and the channel the lower 8: a record 24 bytes in,
  // for channel 1, is stored as 24 * 256 + 1 = 6145.
  if (at >= (1u << 24)) return false;
  if (kind == TRACK_CHANNEL_FACE) {
    const unsigned int ch = reinterpret_cast<const CTrackChannelFace*>(r)->GetChannel();
    // The corners the record walk leaves alone.
    if (ch >= unsigned(m_textureFaces.GetSize()) || m_textureFaces[int(ch)] == nullptr || face < 0 || c < 2) return true;
    const DenseLog::Channel& view = dense.channels[ch];
    const int corner = c - 2;
    if (view.stride == 0 || corner >= 3) return false;
    // A face outside the cached range may be skipped only if the record walk would find no corner
    // for it either.
    if (face >= view.faceCount) return CornerOf(m_textureFaces[int(ch)], face, corner) == nullptr;
    const uint64_t offset = uint64_t(face) * view.stride + 4 * unsigned(corner);
    if (offset > UINT32_MAX) return false;
    corners.insert(corners.end(), {uint32_t(at << 8 | ch), uint32_t(offset)});
    return true;
  }
  const auto* uv = reinterpret_cast<const CTrackUVContraction*>(r);
  const unsigned int ch = uv->GetChannel();
  if (ch >= unsigned(m_texturePoints.GetSize()) || m_texturePoints[int(ch)] == nullptr) return true;
  const CPointList& list = *m_texturePoints[int(ch)];
  const auto* p = static_cast<const CUVWPoint*>(list.ElementAt(uv->GetUVWIndex()));
  if (p == nullptr) return true;
  const uint64_t offset = uint64_t(reinterpret_cast<const uint8_t*>(&p->u) - reinterpret_cast<const uint8_t*>(list.ElementAt(0)));
  if (offset > UINT32_MAX) return false;
  values.insert(values.end(), {uint32_t(at << 8 | ch), uint32_t(offset)});
  return true;
}

// Translates the log into words that can be replayed without checks. A contraction becomes a head
// word, its offset in the log, the kept and the removed point, the offsets of the flags of its
// removed faces, the offsets of its rewritten corners and, if it has texture records, a count word
// with their pairs. Range checks are made here, since ReplayDense makes none on these offsets.
// Whatever does not fit ends the build with false.
bool CMultiresolutionObject1::BuildDenseLog(DenseLog& d) const {
  const int n = m_track->GetContractionCount();
  unsigned long long used = 0;
  const uint8_t* buffer = static_cast<const uint8_t*>(m_track->GetData(used));
  // Every offset the form holds is 32 bits wide.
  if (n <= 0 || used > UINT32_MAX || uint64_t(d.faces) * std::max(d.cornerStride, d.flagStride) > UINT32_MAX)
    return false;
  // A texture channel sharing the object's face list would see its corners
  // rewritten in another order than the record walk's.
  for (const DenseLog::Channel& c : d.channels)
    if (c.faces != nullptr && static_cast<const void*>(c.faces) == static_cast<const void*>(m_faces)) return false;
  d.starts.reserve(size_t(n) + 1);
  d.words.reserve(size_t(n) * (d.channels.empty() ? 10 : 16));
  // Corners are gathered aside because face and corner records may alternate in the log, while the
  // form needs the face offsets in one run and the corners after them. The size matches the 8-bit
  // count in the head word.
  uint32_t corners[255];
  std::vector<uint32_t> textureCorners, textureValues;
  for (int e = 0; e < n; ++e) {
    const CTrackEdgeContraction* contraction = m_track->GetContraction(e);
    if (contraction == nullptr) return false;
    const uint8_t* begin = reinterpret_cast<const uint8_t*>(contraction);
    const uint8_t* end = buffer + used;
    if (const auto* next = m_track->GetContraction(e + 1)) end = reinterpret_cast<const uint8_t*>(next);
    int removed = 0, kept = 0;
    contraction->GetEdgeContraction(removed, kept);
    if (kept < 0 || kept >= d.points) return false;
    d.starts.push_back(uint32_t(d.words.size()));
    const size_t head = d.words.size();
    // The first word is a placeholder for the head, which is written once the records have been
    // counted.
    d.words.insert(d.words.end(), {0u, uint32_t(begin - buffer), uint32_t(kept), uint32_t(removed)});
    // Starts at 1 for the removed point itself; the small number in each removed-face record adds
    // further points. With at most 255 faces of at most 15 each the total stays at or below 3826,
    // well within its 15 bits.
    unsigned int faces = 0, rewritten = 0, restored = 1;
    int current = -1;
    textureCorners.clear(), textureValues.clear();
    // The walk of the replay: it stops at a record that does not fit.
    for (const uint8_t* r = begin + CTrackEdgeContraction::kSize; r < end;) {
      const int kind = r[0] >> 4, c = r[0] & 0x0F;
      const unsigned int size = kRecordSize[kind];
      if (size == 0 || size > uint64_t(end - r)) break;
      int32_t value;
      std::memcpy(&value, r + 4, 4);
      const bool face = value >= 0 && value < d.faces;
      if (kind == TRACK_INVALID_FACE) {
        if (face) {
          if (faces == 255) return false;
          d.words.push_back(uint32_t(uint64_t(value) * d.flagStride));
          ++faces, restored += unsigned(c);
        }
      } else if (kind == TRACK_FACE) {
        // Set even when the face is out of range, as the record walk does, so that texture records
        // after it are not applied to the face before.
        current = value;
        if (face && c >= 2 && c - 2 < 3) {
          if (rewritten == 255) return false;
          corners[rewritten++] = uint32_t(uint64_t(value) * d.cornerStride + 4 * unsigned(c - 2));
        }
      } else if (kind == TRACK_UV_CONTRACTION || kind == TRACK_CHANNEL_FACE) {
        if (!AddDenseTextureRecord(d, begin, r, current, textureCorners, textureValues)) return false;
      } else {
        // Normal and duplicate records take the record walk.
        return false;
      }
      r += size;
    }
    d.words.insert(d.words.end(), corners, corners + rewritten);
    const size_t swaps = textureCorners.size() / 2, merges = textureValues.size() / 2;
    const bool texture = swaps + merges > 0;
    if (texture) {
      if (swaps > 0xFFFF || merges > 0xFFFF) return false;
      d.words.push_back(uint32_t(swaps | merges << 16));
      d.words.insert(d.words.end(), textureCorners.begin(), textureCorners.end());
      d.words.insert(d.words.end(), textureValues.begin(), textureValues.end());
    }
    if (d.words.size() > UINT32_MAX) return false;
    // Bits 0 to 7 count faces, 8 to 15 corners, 16 to 30 points, and bit 31 tells of texture
    // records. Two faces, five corners and one point without texture give 2 + 1280 + 65536 =
    // 66818.
    d.words[head] = faces | rewritten << 8 | restored << 16 | uint32_t(texture) << 31;
  }
  // One extra start marks the end of the last contraction; prefetchWords needs it to find that
  // contraction's last word.
  d.starts.push_back(uint32_t(d.words.size()));
  return true;
}

// Replays contractions from e on until the count reaches the target or the log ends, and returns
// the last one replayed. e must be a valid index and the dense form up to date. The direction and
// the kind of count are template arguments, so the inner loop does not test them. lastNotPast
// receives the last count that had not reached the target.
template <bool Up, bool ByFaces>
int CMultiresolutionObject1::ReplayDense(const DenseLog& dense, int e, int target, bool& takeMinimum,
                                         int& lastNotPast) {
  constexpr int step = Up ? -1 : 1;
  const unsigned int n = unsigned(dense.starts.size() - 1);
  const uint32_t* const words = dense.words.data();
  const uint32_t* const starts = dense.starts.data();
  uint8_t* const log = const_cast<uint8_t*>(m_track->GetBuffer());
  uint8_t* const pointBase = reinterpret_cast<uint8_t*>(static_cast<CElementArray*>(m_points)->GetFirst());
  const uint64_t pointSize = m_points->GetSizeOfElement();
  uint8_t* const cornerBase = m_cornerBase;
  uint8_t* const flagBase = m_flagBase;
  auto point = [&](uint32_t i) { return reinterpret_cast<C3DTPoint<float>*>(pointBase + i * pointSize); };
  // Where each texture channel's corners and values start now.
  const size_t channels = dense.channels.size();
  // The form stores offsets only, so the start of each channel is read afresh; the lists may have
  // been reallocated since it was built.
  m_denseCornerBases.assign(channels, nullptr), m_denseValueBases.assign(channels, nullptr);
  for (size_t ch = 0; ch < channels; ++ch) {
    if (ch < m_textureAccess.size()) m_denseCornerBases[ch] = m_textureAccess[ch].base;
    if (CPointList* values = m_texturePoints[int(ch)]) m_denseValueBases[ch] = reinterpret_cast<uint8_t*>(values->ElementAt(0));
  }
  uint8_t* const* const textureCorners = m_denseCornerBases.data();
  uint8_t* const* const textureValues = m_denseValueBases.data();
  // What contraction f touches, asked for ahead of its replay.
  auto prefetch = [&](int f) __attribute__((always_inline)) {
    // As an unsigned number a negative index becomes very large, so one comparison covers both
    // ends of the log.
    if (unsigned(f) >= n) return;
    const uint32_t* w = words + starts[f];
    const unsigned int h = w[0], faces = h & 0xFF, rewritten = (h >> 8) & 0xFF;
    __builtin_prefetch(log + w[1], 1);
    __builtin_prefetch(point(w[2]), 1);
    for (unsigned int i = 0; i < faces; ++i) __builtin_prefetch(flagBase + w[4 + i], 1);
    for (unsigned int i = 0; i < rewritten; ++i) __builtin_prefetch(cornerBase + w[4 + faces + i], 1);
    if (h >> 31) {
      const uint32_t* t = w + 4 + faces + rewritten;
      const unsigned int swaps = t[0] & 0xFFFF, merges = t[0] >> 16;
      // After both loops s stands just past the last pair. Bit 31 of the head guarantees at least
      // one pair, so the s[-2] below is valid.
      const uint32_t* s = t + 1;
      for (unsigned int i = 0; i < swaps; ++i, s += 2) __builtin_prefetch(textureCorners[s[0] & 0xFF] + s[1], 1);
      for (unsigned int i = 0; i < merges; ++i, s += 2) __builtin_prefetch(textureValues[s[0] & 0xFF] + s[1], 1);
      // The texture records lie after the contraction's first line.
      __builtin_prefetch(log + w[1] + (s[-2] >> 8), 1);
    }
  };
  // The form itself, further ahead.
  auto prefetchWords = [&](int f) __attribute__((always_inline)) {
    if (unsigned(f) >= n) return;
    __builtin_prefetch(words + starts[f]);
    __builtin_prefetch(words + starts[f + 1] - 1);
  };
  int curFaces = m_curFaces, curPoints = m_curPoints;
  // The loop requests one contraction per turn, at distance 6, so the first six are requested
  // here.
  for (int i = 0; i < kDensePrefetchDistance; ++i) prefetch(e + i * step);
  for (;;) {
    prefetchWords(e + (kDensePrefetchDistance + kDenseWordsDistance) * step);
    prefetch(e + kDensePrefetchDistance * step);
    const uint32_t* w = words + starts[e];
    const unsigned int h = w[0], faces = h & 0xFF, rewritten = (h >> 8) & 0xFF;
    C3DTPoint<float>* k = point(w[2]);
    float* at = reinterpret_cast<float*>(log + w[1] + 4);
    // The kept point trades places with the position in the log. Going down, the record receives
    // the old position, which the next pass upwards puts back.
    float xyz[3];
    std::memcpy(xyz, at, sizeof xyz);
    at[0] = k->x, at[1] = k->y, at[2] = k->z;
    k->x = xyz[0], k->y = xyz[1], k->z = xyz[2];
    for (unsigned int i = 0; i < faces; ++i) {
      auto* flags = reinterpret_cast<uint32_t*>(flagBase + w[4 + i]);
      if constexpr (Up)
        *flags &= ~uint32_t(FACE_INVALID);
      else
        *flags |= FACE_INVALID;
    }
    // Going up, the corners return to the point that had been removed; going down, they move to
    // the one that is kept.
    const int corner = int(Up ? w[3] : w[2]);
    for (unsigned int i = 0; i < rewritten; ++i) *reinterpret_cast<int*>(cornerBase + w[4 + faces + i]) = corner;
    if (h >> 31) {
      // Texture corners swapped with their records in log order both ways;
      // texture values merged in log order going down and restored in the
      // reverse order going up.
      const uint32_t* t = w + 4 + faces + rewritten;
      const unsigned int swaps = t[0] & 0xFFFF, merges = t[0] >> 16;
      uint8_t* const records = log + w[1];
      const uint32_t* s = t + 1;
      for (unsigned int i = 0; i < swaps; ++i, s += 2) {
        uint8_t* index = records + (s[0] >> 8) + 4;
        uint8_t* to = textureCorners[s[0] & 0xFF] + s[1];
        int32_t was;
        std::memcpy(&was, index, 4);
        std::memcpy(index, to, 4);
        std::memcpy(to, &was, 4);
      }
      for (unsigned int i = 0; i < merges; ++i) {
        // If a value 1 is merged by records holding 2 and then 3, it ends as 3 and the records
        // hold 1 and 2. Undoing the second record first gives 2 and then 1; in log order the
        // result would be 2.
        const uint32_t* v = s + 2 * (Up ? merges - 1 - i : i);
        uint8_t* stored = records + (v[0] >> 8) + 4;
        uint8_t* to = textureValues[v[0] & 0xFF] + v[1];
        float uvw[3];
        std::memcpy(uvw, stored, sizeof uvw);
        std::memcpy(stored, to, sizeof uvw);
        std::memcpy(to, uvw, sizeof uvw);
      }
    }
    if constexpr (Up)
      curFaces += int(faces), curPoints += int((h >> 16) & 0x7FFF);
    else
      curFaces -= int(faces), curPoints -= int((h >> 16) & 0x7FFF);
    // Taken once, after the first contraction of an unprepared object, and only for minimums that
    // are still zero.
    if (takeMinimum) {
      if (m_minFaces == 0) m_minFaces = curFaces;
      if (m_minPoints == 0) m_minPoints = curPoints;
      takeMinimum = false;
    }
    const int now = ByFaces ? curFaces : curPoints;
    // Whole contractions are replayed, so the count may jump past the target. With target 100 and
    // levels 97, 99 and 101 on the way up, the loop stops at 101 and lastNotPast is 99.
    if (Up ? now >= target : now <= target) break;
    lastNotPast = now;
    if constexpr (Up) {
      // The index is held inside the log when its end is reached; together with m_lastUp it then
      // says that nothing is left in this direction.
      if (--e < 0) {
        e = 0;
        break;
      }
    } else if (++e >= int(n)) {
      e = int(n) - 1;
      break;
    }
  }
  m_curFaces = curFaces, m_curPoints = curPoints;
  return e;
}

// Notes where the records of contraction e lie and requests the memory they will touch, without
// changing anything. It can run several contractions early because a replay rewrites stored values
// but not the kind or size of a record. If there is no such contraction, begin stays null and
// ReplayContraction skips the entry.
bool CMultiresolutionObject1::FindRecords(int e, ContractionRecords& records) const {
  auto* contraction = m_track->GetContraction(e);
  records.begin = nullptr;
  if (contraction == nullptr) return false;
  // The contraction's records run to the next contraction or the end.
  uint8_t* begin = reinterpret_cast<uint8_t*>(contraction);
  unsigned long long used = 0;
  const uint8_t* end = static_cast<const uint8_t*>(m_track->GetData(used)) + used;
  if (const auto* next = m_track->GetContraction(e + 1)) end = reinterpret_cast<const uint8_t*>(next);
  records.begin = begin, records.end = end;

  int removed = 0, kept = 0;
  contraction->GetEdgeContraction(removed, kept);
  const C3DPointList& points = *m_points;
  if (kept >= 0 && kept < points.GetSize()) __builtin_prefetch(points[kept], 1);
  unsigned int n = 0;
  uint8_t* r = begin + CTrackEdgeContraction::kSize;
  int current = -1;
  for (; r < end && n < ContractionRecords::kMaxRecords; ++n) {
    const int kind = r[0] >> 4, c = r[0] & 0x0F;
    const unsigned int size = kRecordSize[kind];
    if (size == 0 || size > uint64_t(end - r)) {
      // The walk would stop here.
      records.count = n, records.rest = nullptr;
      return true;
    }
    // Sixteen bits are enough as long as the contraction's own record and kMaxRecords records of
    // up to 24 bytes stay below 65,536 bytes; keep that in mind when raising the limit.
    records.at[n] = uint16_t(r - begin);
    if (kind == TRACK_CHANNEL_FACE) {
      // The texture corner of the current face.
      const unsigned int ch = reinterpret_cast<const CTrackChannelFace*>(r)->GetChannel();
      if (ch < m_textureAccess.size() && m_textureAccess[ch].stride != 0)
        if (const int* corner = TextureCorner(ch, current, c - 2)) __builtin_prefetch(corner, 1);
    } else if (kind == TRACK_UV_CONTRACTION) {
      // The texture value swapped.
      const auto* uv = reinterpret_cast<const CTrackUVContraction*>(r);
      const unsigned int ch = uv->GetChannel();
      if (ch < unsigned(m_texturePoints.GetSize()) && m_texturePoints[int(ch)] != nullptr)
        if (const void* p = m_texturePoints[int(ch)]->ElementAt(uv->GetUVWIndex())) __builtin_prefetch(p, 1);
    } else if ((kind == TRACK_INVALID_FACE || kind == TRACK_FACE)) {
      int32_t face;
      std::memcpy(&face, r + 4, 4);
      if (kind == TRACK_FACE) current = face;
      // Without a fixed stride the corner address would itself have to be loaded from the table,
      // so there the table entry is requested instead of the corner.
      if (face >= 0 && face < m_accessFaces) {
        if (kind == TRACK_INVALID_FACE)
          __builtin_prefetch(FaceFlags(face), 1);
        else if (m_cornerStride != 0)
          __builtin_prefetch(FaceCorners(face), 1);
        else
          __builtin_prefetch(&m_faceCorners[size_t(face)]);
      }
    }
    r += size;
  }
  records.count = n;
  // Set when the contraction has more records than the table holds; ReplayContraction walks the
  // remainder one by one.
  records.rest = r < end ? r : nullptr;
  return true;
}

// Applies or undoes one contraction from the records that FindRecords noted. The kept point is
// swapped first, because records for duplicated points copy from it and must see its new position.
void CMultiresolutionObject1::ReplayContraction(const ContractionRecords& records, bool up) {
  uint8_t* const begin = records.begin;
  if (begin == nullptr) return;
  const uint8_t* const end = records.end;
  auto* contraction = reinterpret_cast<CTrackEdgeContraction*>(begin);
  C3DPointList& points = *m_points;
  int removed = 0, kept = 0;
  contraction->GetEdgeContraction(removed, kept);
  if (C3DTPoint<float>* k = points[kept]) {
    float xyz[3] = {k->x, k->y, k->z};
    SwapFloats(contraction, xyz);
    k->x = xyz[0], k->y = xyz[1], k->z = xyz[2];
  }

  // Faces removed and corners rewritten make up nearly every record: they
  // are applied here with the counts in locals; the other kinds go through
  // ReplayOtherRecord.
  const int sign = up ? 1 : -1;
  const int corner = up ? removed : kept;
  const int faceCount = m_accessFaces;
  // The contraction's own point is counted here; removed-face records add their further points
  // below.
  int curFaces = m_curFaces, curPoints = m_curPoints + sign;
  ReplayState state{up, removed, kept, -1};
  auto apply = [&](uint8_t* r) __attribute__((always_inline)) {
    const int kind = r[0] >> 4, c = r[0] & 0x0F;
    int32_t value;
    std::memcpy(&value, r + 4, 4);
    if (kind == TRACK_FACE) {
      state.face = value;
      if (c >= 2 && value >= 0 && value < faceCount && c - 2 < FaceCornerCount(value)) FaceCorners(value)[c - 2] = corner;
    } else if (kind == TRACK_INVALID_FACE) {
      if (value < 0 || value >= faceCount) return;
      if (up)
        *FaceFlags(value) &= ~uint32_t(FACE_INVALID);
      else
        *FaceFlags(value) |= FACE_INVALID;
      curFaces += sign;
      curPoints += sign * c;
    } else {
      ReplayOtherRecord(r, value, state);
    }
  };
  for (unsigned int i = 0; i < records.count; ++i) apply(begin + records.at[i]);
  for (uint8_t* r = records.rest; r != nullptr && r < end;) {
    const unsigned int size = kRecordSize[r[0] >> 4];
    if (size == 0 || size > uint64_t(end - r)) break;
    apply(r);
    r += size;
  }
  m_curFaces = curFaces, m_curPoints = curPoints;
  // Going down the values were merged in log order; going up they are
  // restored in the reverse order, so that two merges of one value come
  // back to the first one's previous value.
  for (size_t i = m_valueRecords.size(); i-- > 0;) SwapValue(m_valueRecords[i], state);
  // ReplayOtherRecord fills this list going up. It must be empty before the next contraction, or
  // its values would be swapped twice.
  m_valueRecords.clear();
}

// Finds the normal channel on first need. The flag is set even when there is none, so the search
// is made at most once per contraction; the state starts afresh with each one.
void CMultiresolutionObject1::LookUpNormals(ReplayState& state) const {
  if (!state.normalsLooked && m_channels != nullptr) m_channels->GetSpecNormalChannel(state.normalFaces, state.normals);
  state.normalsLooked = true;
}

// Swaps a texture value or a normal with its record. Any kind other than a texture value is read
// as a normal, so callers must pass just these two.
void CMultiresolutionObject1::SwapValue(uint8_t* r, ReplayState& state) {
  if ((r[0] >> 4) == TRACK_UV_CONTRACTION) {
    auto* uv = reinterpret_cast<CTrackUVContraction*>(r);
    const unsigned int ch = uv->GetChannel();
    // A channel without values has nothing to swap.
    if (ch >= unsigned(m_texturePoints.GetSize()) || m_texturePoints[int(ch)] == nullptr) return;
    if (auto* p = static_cast<CUVWPoint*>(m_texturePoints[int(ch)]->ElementAt(uv->GetUVWIndex())))
      SwapFloats(uv, &p->u);
    return;
  }
  LookUpNormals(state);
  auto* n = reinterpret_cast<CTrackNormalContraction*>(r);
  if (C3DTVector<float>* v = state.normals != nullptr ? (*state.normals)[n->GetNormalIndex()] : nullptr)
    SwapFloats(n, &v->x);
}

void CMultiresolutionObject1::ReplayOtherRecord(uint8_t* r, int value, ReplayState& state) {
  const int kind = r[0] >> 4, c = r[0] & 0x0F;
  const int face = state.face;
  switch (kind) {
    case TRACK_UV_CONTRACTION:
    case TRACK_NORMAL_CONTRACTION:
      // Going up, the swap is put off until the end of the contraction so that it can run in
      // reverse order.
      if (state.up)
        m_valueRecords.push_back(r);
      else
        SwapValue(r, state);
      break;
    case TRACK_CHANNEL_FACE: {
      auto* t = reinterpret_cast<CTrackChannelFace*>(r);
      // The caller read value from the record beforehand, so the record can take the old corner
      // index before the corner is overwritten. Replaying the record again swaps them back.
      if (int* corner = TextureCorner(t->GetChannel(), face, c - 2)) {
        t->SetIndex(*corner);
        *corner = value;
      }
      break;
    }
    case TRACK_NORMAL_FACE: {
      LookUpNormals(state);
      if (int* corner = CornerOf(state.normalFaces, face, c - 2)) {
        reinterpret_cast<CTrackNormalFace*>(r)->SetIndex(*corner);
        *corner = value;
      }
      break;
    }
    case TRACK_MOVE_DUPLICATED_POINT: {
      C3DPointList& points = *m_points;
      // Duplicates are copied, not swapped. Going down they follow the kept point; going up, those
      // marked 2 return to the removed point and the others take the restored position of the kept
      // one.
      const int source = state.up && c == 2 ? state.removed : state.kept;
      C3DTPoint<float>* to = value >= 0 && value < points.GetSize() ? points[value] : nullptr;
      const C3DTPoint<float>* from = points[source];
      if (to != nullptr && from != nullptr && to != from)
        to->flags = from->flags, to->x = from->x, to->y = from->y, to->z = from->z;
      break;
    }
    default: break;
  }
}

// Brings the mesh to the level asked for and returns the resulting number of points or faces. The
// target comes from a ratio, from the count or from a predicted ratio. A locked object, a target
// already met or a missing log, point list or face list leaves the mesh as it is and returns the
// current number.
int CMultiresolutionObject1::SetObjectRatio(double ratio, int count, unsigned int mode) {
  if (!(mode & MRRATIO_IGNORE_LOCK) && IsRatioLocked()) return (mode & MRRATIO_POINTS) ? m_curPoints : m_curFaces;
  double r = Clamped(ratio);
  unsigned int low = mode & kLowByte;
  if (mode == MRRATIO_PREDICTIVE)
    r = Clamped(m_optimizer != nullptr ? m_optimizer->ComputePredictiveRatio(this)
                                       : CSceneOptimizer::DefaultPredictiveRatio(this));
  // A ratio that names neither faces nor points, and a predicted one, are measured in points.
  if (low == MRRATIO_RATIO || mode == MRRATIO_PREDICTIVE) low = kPointRatio;
  if (low & MRRATIO_RATIO) {
    // Remembers the ratio as it was asked for, before its conversion to the object's own; a
    // request by count leaves the ratio unknown.
    m_lastKnownRatio = r;
    m_ratioUnknown = false;
  } else {
    m_ratioUnknown = true;
  }
  // An unprepared object skips the conversion, so that the first call from PrepareGeometry with
  // ratio 1.0 really reaches full resolution.
  if (!m_notPrepared && (low & MRRATIO_RATIO) && !(mode & MRRATIO_OBJECT_RATIO)) {
    bool scratch = false;
    r = ObjectRatio(r, low, scratch);
  }

  const bool byFaces = low == kFaceRatio || low == kFaceCount;
  int target = 0;
  if (low == kFaceRatio)
    target = m_minFaces + int(double(m_maxFaces - m_minFaces) * r);
  else if (low == kFaceCount || low == kPointCount)
    target = count;
  else
    target = m_minPoints + int(double(m_maxPoints - m_minPoints) * r);
  auto current = [&] { return byFaces ? m_curFaces : m_curPoints; };
  auto result = [&] { return (low & MRRATIO_POINTS) ? m_curPoints : m_curFaces; };
  const int start = current();
  if (target == start || m_track == nullptr || m_points == nullptr || m_faces == nullptr) return result();
  // The level a target was last replayed to answers the same target again:
  // between two levels that straddle it, the replay would otherwise go back
  // and forth.
  const unsigned int key = low | (mode & MRRATIO_NO_CORRECTION);
  // The correction flag is part of the key because the same target can end at another level
  // without the step back.
  if (m_lastTarget == target && m_lastTargetMode == key) return result();
  const bool up = target >= start;

  const int n = m_track->GetContractionCount();
  const int p = m_track->GetCurrentContraction();
  // The current contraction is the last one replayed, so its meaning depends on the direction.
  // After going down to 6, contractions 0 to 6 are applied: up starts at 6 and down at 7. After
  // going up to 6 it is undone: up starts at 5 and down at 6.
  int e = up ? (m_lastUp ? p - 1 : p) : (m_lastUp ? p : p + 1);
  if (e < 0 || e >= n) return result();
  m_lastUp = up;
  // Forgotten during the replay and set again at the end, once the level is final.
  m_lastTarget = -1;
  bool takeMinimum = m_notPrepared && up && (m_curPoints == 0 || m_curFaces == 0);

  // The order matters: UpdateDenseLog relies on the strides that these two calls bring up to date.
  UpdateFaceAccess();
  UpdateTextureAccess();
  int lastNotPast = start;
  if (const DenseLog* dense = UpdateDenseLog()) {
    if (up)
      e = byFaces ? ReplayDense<true, true>(*dense, e, target, takeMinimum, lastNotPast)
                  : ReplayDense<true, false>(*dense, e, target, takeMinimum, lastNotPast);
    else
      e = byFaces ? ReplayDense<false, true>(*dense, e, target, takeMinimum, lastNotPast)
                  : ReplayDense<false, false>(*dense, e, target, takeMinimum, lastNotPast);
  } else {
    // The replay waits on memory: the records of the contractions ahead are
    // found, and what they touch asked for, while earlier ones are applied.
    const int step = up ? -1 : 1;
    // Slots are reused by index modulo 8. At most five contractions, e to e + 4, are waiting at a
    // time, so a slot is not overwritten before its use.
    ContractionRecords ahead[kAhead];
    for (int i = 0, f = e; i < kPrefetchDistance && f >= 0 && f < n; ++i, f += step)
      FindRecords(f, ahead[unsigned(f) % kAhead]);
    for (;;) {
      const int next = e + kPrefetchDistance * step;
      if (next >= 0 && next < n) FindRecords(next, ahead[unsigned(next) % kAhead]);
      const int far = next + kLogPrefetchDistance * step;
      if (far >= 0 && far < n) {
        const uint8_t* at = reinterpret_cast<const uint8_t*>(m_track->GetContraction(far));
        __builtin_prefetch(at);
        __builtin_prefetch(at + 64);
      }
      ReplayContraction(ahead[unsigned(e) % kAhead], up);
      if (takeMinimum) {
        if (m_minFaces == 0) m_minFaces = m_curFaces;
        if (m_minPoints == 0) m_minPoints = m_curPoints;
        takeMinimum = false;
      }
      const int now = current();
      if (up ? now >= target : now <= target) break;
      lastNotPast = now;
      if (up) {
        if (--e < 0) {
          e = 0;
          break;
        }
      } else if (++e >= n) {
        e = n - 1;
        break;
      }
    }
  }
  // Must follow each replay, together with m_lastUp; otherwise the next call would apply a
  // contraction twice or skip one.
  m_track->SetCurrentContraction(e);

  // Only the way up can end above an upper limit, since going down stops at or below it. The
  // nested call goes down to lastNotPast and announces the change itself, which is why this branch
  // does not. Its flag prevents another correction inside it.
  if (up && !m_nestedCorrection && (low & MRRATIO_AT_MOST) && !(mode & MRRATIO_NO_CORRECTION) &&
      current() > target) {
    // Step back to the last level that was not past the target.
    m_nestedCorrection = true;
    SetObjectRatio(0.0, lastNotPast, (byFaces ? kFaceCount : kPointCount) | (mode & MRRATIO_IGNORE_LOCK));
    m_nestedCorrection = false;
  } else {
    Invalidate(kLevelChanged, true);
    // The change marked above moved no face.
    if (m_accessList == m_faces) m_accessStamp = m_faces->GetChangedStamp();
    // Rewritten corners leave the layout alone, so the new stamps are accepted and the next call
    // need not scan the lists again. A list that has really moved fails SameLayout and keeps its
    // old stamp.
    for (size_t ch = 0; ch < m_textureAccess.size(); ++ch) {
      TextureFaceAccess& a = m_textureAccess[ch];
      if (a.list != nullptr && a.SameLayout(m_textureFaces[int(ch)])) a.stamp = a.list->GetChangedStamp();
    }
  }
  // Also replaces the target that the nested correction stored, so that repeating the original
  // request is recognised.
  m_lastTarget = target, m_lastTargetMode = key;
  return result();
}

bool CMultiresolutionObject1::PrepareGeometry(bool atFullResolution) {
  FreeTextureArrays();
  if (m_channels != nullptr) {
    // The position in both arrays is the channel number that the texture records use, so the
    // channels are added in index order and stay paired.
    for (unsigned int i = 0;; ++i) {
      CChannel* channel = m_channels->GetChannelByIndex(i, CHANNEL_UVW, false);
      if (channel == nullptr) break;
      m_textureFaces.Add(channel->GetFaceList());
      m_texturePoints.Add(channel->GetPointList());
    }
  }
  m_lastUp = true;
  m_lastTarget = -1;
  const int n = m_track != nullptr ? m_track->GetContractionCount() : 0;
  if (atFullResolution) {
    // At full resolution no contraction is applied: with position 0 and m_lastUp set, the first
    // step down starts at contraction 0.
    m_curFaces = m_maxFaces, m_curPoints = m_maxPoints;
    if (m_track != nullptr) m_track->SetCurrentContraction(0);
  } else {
    // At the lowest level the whole log counts as applied. Position n with m_lastUp set makes the
    // first step up start at n - 1, and the call below replays from there towards the full face
    // count.
    m_curFaces = m_minFaces, m_curPoints = m_minPoints;
    if (m_track != nullptr) m_track->SetCurrentContraction(n);
    InvalidateChannels(CHANNEL_POINT_NORMAL | CHANNEL_FACE_NORMAL);
    SetObjectRatio(1.0, 0, kFaceRatio);
  }
  SetMultiResFlag(MROBJECT_PREPARED, true);
  SetMultiResFlag(MROBJECT_COMPLETE, true);
  m_notPrepared = false;
  return true;
}

// Makes the current level permanent. With equal minimum and maximum counts GetCurrentRatio returns
// 1.0 from then on. The log has to go before Clean, which does nothing while there is one.
void CMultiresolutionObject1::FreezeObject() {
  FreeTextureArrays();
  m_maxFaces = m_minFaces = m_curFaces;
  m_maxPoints = m_minPoints = m_curPoints;
  if (m_points != nullptr) m_points->SetPointsFlags(POINT_ENGINE_STATE1, false);
  SetTrackInfo(nullptr);
  m_lastUp = true;
  m_lastTarget = -1;
  Clean();
}

// Faces and points hidden at the current level are needed to go up again, and the log refers to
// them by index, so nothing is removed while a log exists.
void CMultiresolutionObject1::Clean() {
  if (m_track == nullptr) C3DObject::Clean();
}
