// Reads arbitrary bytes as the record of a scene object, then uses what was
// read the way the scene does: bounds, checksums, the connection graphs of
// its channels, weld and clean, a copy, and a written copy read back. The
// first byte chooses the object's kind and the stream's scene schema (2, 3,
// or no context record). A malformed input may be refused, never read out of
// bounds.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "3dqorl/geometry/geom_info.h"
#include "3dqorl/objects/geom_object.h"
#include "qorltools/runtime/xarchive.h"
#include "qorltools/runtime/xexception.h"
#include "qorltools/runtime/xfile.h"

namespace {

using fuzz::SceneContext;

// Reads the record from bytes; false when it is refused.
bool Read(C3DBaseObject& object, const uint8_t* data, size_t size, const SceneContext* context) {
  CXMemFile file(data, size, false);
  return fuzz::ReadFrom(file, context, [&](CXArchive& ar) { object.Serialize(ar); });
}

fuzz::Bytes Write(C3DBaseObject& object) {
  return fuzz::WriteWith(nullptr, [&](CXArchive& ar) { object.Serialize(ar); });
}

void Walk(C3DGeomObject& object) {
  C3DTBBox<float> box;
  object.GetBoundingBox(box, C3DGeomObject::BOX_FACES);
  object.GetBoundingBox(box, C3DGeomObject::BOX_POINTS, 0x10, true);
  C3DTPoint<float> centre;
  object.GetCG(centre);
  object.GetChecksum(0x1F);
  object.IsTriangular(_FACE_PROPERTIES(0), true);
  CDependentChannels* channels = object.GetChannels();
  CGeomInfo info(&object);
  for (int i = 0; i < channels->GetSize() && i < 16; ++i) {
    CChannel* channel = channels->GetChannelByIndex(unsigned(i));
    channel->InitGraph(&info);
    const int points = int(object.GetPointNbr());
    for (int p = 0; p < points && p < 256; ++p) {
      int count = 0, corners = 0;
      channel->GetChannelPointsConnectedToPoint(p, count, corners);
      channel->GetChannelPointIndex(0, p);
    }
    channel->DeleteGraph();
  }
  channels->Weld(&info, 0.0, 0xFFFF);
  channels->CleanChannels(&info, nullptr, nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const unsigned int kKinds[] = {OBJECT_KIND_POLYGON, OBJECT_KIND_CURVE, OBJECT_KIND_PATCH,
                                        OBJECT_KIND_GROUP};
  SceneContext context{data[0] & 1u ? 2u : 3u};
  const SceneContext* attached = (data[0] & 2u) ? nullptr : &context;
  C3DBaseObject* object = C3DBaseObject::Create(kKinds[(data[0] >> 2) & 3u]);
  Read(*object, data + 1, size - 1, attached);
  // What was read is used and copied; a list too large to copy raises the
  // memory exception, which the scene's callers catch.
  C3DBaseObject* copy = nullptr;
  try {
    if (C3DGeomObject* geom = C3DBaseObject::ToGeomObject(object)) Walk(*geom);
    copy = object->Copy(0, nullptr);
  } catch (CXMemoryException*) {
  }
  XDeleteThreadException();

  // What was read writes, and a written record reads back and writes the
  // same bytes.
  const fuzz::Bytes first = Write(*object);
  C3DBaseObject* again = C3DBaseObject::Create(object->GetKindOf());
  if (again != nullptr && !first.empty() &&
      (!Read(*again, first.data(), first.size(), nullptr) || Write(*again) != first))
    __builtin_trap();
  DeleteMe(again);
  DeleteMe(copy);
  DeleteMe(object);
  return 0;
}
