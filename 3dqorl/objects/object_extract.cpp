// Extraction from a geometric object: a new polygon object made of chosen
// faces (SubObject), and the cutting of an object into its edge-connected
// parts (ExplodeIntoIsolatedParts).
#include <algorithm>
#include <vector>

#include "3dqorl/geometry/face_tagger.h"
#include "3dqorl/geometry/geom_info.h"
#include "3dqorl/objects/geom_object.h"
#include "qorltools/runtime/xexception.h"

namespace {

// Marks an index that has no new number yet. It is negative because new numbers start at 0.
constexpr int kUnmet = -1;

// The null test comes first, so the result of a channel lookup can be passed in unchecked.
bool IsSkippedChannel(const CChannel* channel) {
  return channel == nullptr || channel->IsOneFlagSet(CHANNEL_INVALID | CHANNEL_GENERATED);
}

// Gives index its number in first-met order; the new number.
int Meet(std::vector<int>& remap, std::vector<int>& met, int index) {
  // remap leads from old index to new number and met from new number back to old index, so the two
  // must grow together. Indexes 7, 2, 7 give 0, 1, 0 and leave met as 7, 2. The index is not
  // checked here; callers test the range first.
  int& slot = remap[size_t(index)];
  if (slot == kUnmet) {
    slot = int(met.size());
    met.push_back(index);
  }
  return slot;
}

// Face flag 0x1 for a face of fewer than three corners, kept otherwise.
void MarkShortFace(CFaceList& faces, unsigned int face) {
  if (faces.GetFaceSize(face) < 3) faces.SetFaceFlags(face, FACE_INVALID, true);
}

// The channel faces of the kept object faces, renumbered over the channel
// values met; false when the channel gives no value at all.
bool ExtractChannelFaces(const CChannel& source, CChannel& copy, const CFaceList& newFaces,
                         const std::vector<unsigned int>& kept) {
  // The caller has already made sure that both face lists and the copy's point list exist. The
  // source values may be null: the count is then 0, no corner passes the range test, met stays
  // empty and the function returns before values is used.
  const CFaceList* from = source.GetFaceList();
  CFaceList* to = copy.GetFaceList();
  const CPointList* values = source.GetPointList();
  const int valueCount = values != nullptr ? values->GetSize() : 0;
  to->SetSize(newFaces, -1);
  std::vector<int> remap(size_t(valueCount), kUnmet), met;
  for (unsigned int k = 0; k < kept.size(); ++k) {
    const unsigned int f = kept[k];
    // The channel may have fewer faces than the object. Such a face still takes up place k, so
    // that channel face k goes on matching object face k.
    if (f >= from->GetSize()) {
      to->SetFaceFlags(k, FACE_INVALID | FACE_UNDEFINED, true);
      continue;
    }
    to->GetDataChunks().CopyData(k, f, from->GetDataChunks());
    // A skipped channel face brings its chunk data along but no corners, and its values do not
    // count as met.
    if (from->IsFaceOneFlagSet(f, kFaceSkipMask)) continue;
    int n = 0;
    const int* corners = from->GetIndexes(f, n);
    // The whole face is tested before any corner is numbered, so a rejected face leaves no unused
    // values in met.
    const bool inRange =
        std::all_of(corners, corners + n, [valueCount](int c) { return c >= 0 && c < valueCount; });
    if (!inRange) {
      // Corners past the values: the face keeps no channel data.
      to->SetFaceFlags(k, FACE_INVALID | FACE_UNDEFINED, true);
      continue;
    }
    int* out = to->SetFaceSize(k, n);
    for (int c = 0; c < n; ++c) out[c] = Meet(remap, met, corners[c]);
    MarkShortFace(*to, k);
  }
  if (met.empty()) return false;
  CPointList* target = copy.GetPointList();
  target->SetSize(int(met.size()));
  // Values follow the order in which corners first named them: faces 5, 9, 3 and 3, 9, 5 become 0,
  // 1, 2 and 2, 1, 0, with values 5, 9, 3 copied. Values no kept face names are dropped.
  for (size_t i = 0; i < met.size(); ++i) target->CopyPoint(int(i), met[i], *values);
  target->FreeExtra();
  return true;
}

// The groups of connected faces, each but the whole object made a part.
class CIsolateFaceTagger : public CFaceTagger {
 public:
  // Holds references to the object and the result list, so both must outlive the tagger.
  CIsolateFaceTagger(C3DGeomObject& object, CXArray<C3DGeomObject*>& parts, unsigned int usableFaces)
      : m_object(object), m_parts(parts), m_usableFaces(usableFaces) {}
  ~CIsolateFaceTagger() override {}

  void BeginNewGroup(unsigned int, unsigned int) override {}
  void ProcessGroup(int* faces, int count) override {
    // With 12 usable faces, a group of 12 is the whole object and yields no part, while groups of
    // 8 and 4 yield one each.
    if (count <= 0 || unsigned(count) == m_usableFaces) return;
    std::vector<unsigned int> list(faces, faces + count);
    if (C3DObject* part = m_object.SubObject(list.data(), unsigned(list.size()))) m_parts.Add(part);
  }

 private:
  C3DGeomObject& m_object;
  CXArray<C3DGeomObject*>& m_parts;
  unsigned int m_usableFaces;
};

}  // namespace

C3DObject* C3DGeomObject::SubObject(unsigned int n, _SUBOBJECT_MODE mode) {
  if (m_faces == nullptr || m_faces->GetSize() == 0) return nullptr;
  if (mode != SUBOBJECT_EQUAL && mode != SUBOBJECT_GREATER) return nullptr;
  std::vector<unsigned int> selected;
  for (unsigned int f = 0; f < m_faces->GetSize(); ++f) {
    if (m_faces->IsFaceOneFlagSet(f, kFaceSkipMask)) continue;
    const unsigned int corners = unsigned(m_faces->GetFaceSize(f));
    // With n = 4, SUBOBJECT_EQUAL selects the four-cornered faces and SUBOBJECT_GREATER those with
    // five corners or more.
    if (mode == SUBOBJECT_EQUAL ? corners == n : corners > n) selected.push_back(f);
  }
  if (selected.empty()) return nullptr;
  return SubObject(selected.data(), unsigned(selected.size()));
}

// Works in two passes. The first checks each listed face and throws for a bad face index or corner
// before any list or object is created; the second copies. Faces under kFaceSkipMask are dropped
// silently, and null comes back if none remain. A face listed twice is copied twice, both copies
// sharing the same new points.
C3DObject* C3DGeomObject::SubObject(const unsigned int* list, unsigned int count) {
  if (list == nullptr || count == 0 || m_faces == nullptr || m_faces->GetSize() == 0 || m_points == nullptr)
    return nullptr;
  const unsigned int pointCount = unsigned(m_points->GetSize());
  std::vector<unsigned int> kept;
  int widest = 0;
  for (unsigned int i = 0; i < count; ++i) {
    const unsigned int f = list[i];
    if (f >= m_faces->GetSize()) XThrowException<CXInvalidArgException>();
    if (m_faces->IsFaceOneFlagSet(f, kFaceSkipMask)) continue;
    int n = 0;
    const int* corners = m_faces->GetIndexes(f, n);
    // A corner naming no point would make the part index past its points.
    if (!std::all_of(corners, corners + n, [pointCount](int c) { return c >= 0 && unsigned(c) < pointCount; }))
      XThrowException<CXInvalidArgException>();
    kept.push_back(f);
    widest = std::max(widest, n);
  }
  if (kept.empty()) return nullptr;

  auto* faces = new C3DFaceList(m_faces);
  faces->SetSize(int(kept.size()), CFaceList::SETSIZE_NORMAL, widest);
  std::vector<int> remap(pointCount, kUnmet), met;
  for (unsigned int k = 0; k < kept.size(); ++k) {
    const unsigned int f = kept[k];
    faces->GetDataChunks().CopyData(k, f, m_faces->GetDataChunks());
    int n = 0;
    const int* corners = m_faces->GetIndexes(f, n);
    int* out = faces->SetFaceSize(k, n);
    // Triangles 10, 4, 7 and 7, 4, 2 become 0, 1, 2 and 2, 1, 3, so corners shared in the source
    // stay shared in the part.
    for (int c = 0; c < n; ++c) out[c] = Meet(remap, met, corners[c]);
    MarkShortFace(*faces, k);
  }
  auto* points = new C3DPointList(m_points);
  points->SetSize(int(met.size()));
  // Runs after all faces are renumbered, since only then does met hold every point the part needs.
  for (size_t i = 0; i < met.size(); ++i) points->CopyPoint(int(i), met[i], *m_points);

  auto* object = new C3DObject;
  object->InheritFlags(*this, 0);
  object->SetPointList(points, true);
  object->SetFaceList(faces, true);

  for (int i = 0; i < m_channels->GetSize(); ++i) {
    const CChannel* channel = m_channels->GetChannelByIndex(unsigned(i));
    if (IsSkippedChannel(channel)) continue;
    CChannel* copy = channel->Copy(1 | 8);
    if (copy == nullptr) continue;
    bool keep = true;
    // Without channel faces the values run parallel to the object's points, so met selects them
    // just as it selected the points. With channel faces the corners index the channel's own
    // values, which need a numbering of their own.
    if (copy->GetFaceList() == nullptr) {
      // One value per object point.
      const CPointList* values = channel->GetPointList();
      CPointList* target = copy->GetPointList();
      keep = values != nullptr && target != nullptr;
      if (keep) {
        target->SetSize(int(met.size()));
        // A channel may hold fewer values than there are points; a point past its end gets no
        // value copied.
        for (size_t p = 0; p < met.size(); ++p)
          if (met[p] < values->GetSize()) target->CopyPoint(int(p), met[p], *values);
      }
    } else {
      keep = channel->GetFaceList() != nullptr && copy->GetPointList() != nullptr &&
             ExtractChannelFaces(*channel, *copy, *faces, kept);
    }
    // Each copy ends in one of two ways: added to the new object or deleted here.
    if (keep)
      object->AddChannel(copy, kNoChannelID);
    else
      DeleteMe(copy);
  }
  return object;
}

unsigned int C3DGeomObject::ExplodeIntoIsolatedParts(CXArray<C3DGeomObject*>& parts) {
  // Emptied before the face list is tested, so a result of 0 always comes with a cleared list.
  parts.RemoveAll(true);
  if (m_faces == nullptr) return 0;
  // Counted under the same mask that SubObject applies; the tagger compares each group's size with
  // this number to recognise an undivided object.
  const unsigned int usable = unsigned(m_faces->GetNumberOfFaces(kFaceSkipMask, false));
  CGeomInfo info(this);
  CIsolateFaceTagger tagger(*this, parts, usable);
  // The parts are added during this call, through the tagger's ProcessGroup, so the list's size is
  // read only afterwards. An object in one connected piece gives 0.
  m_faces->TagFaces(&info, tagger, true);
  return unsigned(parts.GetSize());
}
