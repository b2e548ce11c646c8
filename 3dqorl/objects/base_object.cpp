/*
 * Provides what scene objects of different kinds share: creation by kind, checked conversions,
 * update flags and stamps, an id within a scene, copying and the stored record. The kind ties
 * these together, since Create picks the class from it, the conversions cast by it and Serialize
 * refuses one that does not fit the object. The id is registered with a scene by SetScene and
 * given back on leaving that scene or on destruction. Copy runs through InternalCopy, which either
 * shares the object or fills a new one obtained from a creator.
 */
#include "3dqorl/objects/base_object.h"

#include <cstdarg>

#include "3dqorl/geometry/archive_schema.h"
#include "3dqorl/objects/camera.h"
#include "3dqorl/objects/geom_object.h"
#include "3dqorl/objects/group_dummy.h"
#include "3dqorl/objects/light.h"
#include "3dqorl/objects/object_creator.h"
#include "3dqorl/objects/patch.h"
#include "3dqorl/objects/scene_links.h"
#include "qorltools/runtime/fourcc.h"
#include "qorltools/runtime/guid_mgr.h"
#include "qorltools/runtime/hash_map.h"
#include "qorltools/runtime/xtime.h"

XIMPLEMENT_CREATABLE_CLASS(C3DBaseObject, CXObject, 1)

namespace {

constexpr unsigned int kObjectGuidClass = FCC("OBJC");

bool IsCameraKind(unsigned int kind) { return kind == OBJECT_KIND_CAMERA || kind == OBJECT_KIND_POI; }

}  // namespace

C3DBaseObject::C3DBaseObject() {}

// The scene pointer is not taken over: the id is registered for the source, and a copy holding the
// same pointer would release that id a second time in its destructor.
C3DBaseObject::C3DBaseObject(const C3DBaseObject& source)
    : CXObject(source),
      CInstanciatedObject(),
      m_kind(source.m_kind),
      m_properties(source.m_properties),
      m_updateFlags(source.m_updateFlags),
      m_customData(source.m_customData),
      m_objectId(source.m_objectId),
      m_instanceCount(source.m_instanceCount) {
  for (int i = 0; i < kStampCount; ++i) m_stamps[i] = source.m_stamps[i];
}

C3DBaseObject::~C3DBaseObject() {
  if (m_scene != nullptr) GetSceneGuidMgr(*m_scene).ReleaseGuid(m_objectId);
}

C3DBaseObject* C3DBaseObject::Create(unsigned int kind) {
  switch (kind) {
    case OBJECT_KIND_POLYGON: return new C3DObject;
    case OBJECT_KIND_CURVE: return new C3DCurve;
    case OBJECT_KIND_PATCH: return new C3DPatch;
    case OBJECT_KIND_GROUP: return new C3DGroup;
    case OBJECT_KIND_DUMMY: return new C3DDummy;
    case OBJECT_KIND_CAMERA: return new C3DCamera(OBJECT_KIND_CAMERA);
    case OBJECT_KIND_LIGHT: return new C3DLight;
    case OBJECT_KIND_POI: return new C3DCamera(OBJECT_KIND_POI);
  }
  return nullptr;
}

CXTString<wchar_t> C3DBaseObject::GetTypeString(unsigned int kind) {
  switch (kind) {
    case OBJECT_KIND_POLYGON: return LoadResourceString(9536, L"Polymesh");
    case OBJECT_KIND_CURVE: return LoadResourceString(9478, L"Curve");
    case OBJECT_KIND_PATCH: return LoadResourceString(9533, L"Patch");
    case OBJECT_KIND_GROUP: return LoadResourceString(9483, L"Group");
    case OBJECT_KIND_DUMMY: return LoadResourceString(9481, L"Dummy");
    case OBJECT_KIND_CAMERA: return LoadResourceString(9469, L"Camera");
    case OBJECT_KIND_LIGHT: return LoadResourceString(9485, L"Light");
    case OBJECT_KIND_POI: return LoadResourceString(9535, L"Point of Interest");
  }
  return CXTString<wchar_t>();
}

// ---------------------------------------------------------------------------
// Conversions

C3DBaseObject::operator C3DGeomObject*() { return IsGeomObject() ? static_cast<C3DGeomObject*>(this) : nullptr; }
C3DBaseObject::operator const C3DGeomObject*() const {
  return IsGeomObject() ? static_cast<const C3DGeomObject*>(this) : nullptr;
}
// The cast is unchecked beyond this comparison, so m_kind must always name a kind that the
// object's real class stands for.
C3DBaseObject::operator C3DObject*() { return m_kind == OBJECT_KIND_POLYGON ? static_cast<C3DObject*>(this) : nullptr; }
C3DBaseObject::operator C3DCurve*() { return m_kind == OBJECT_KIND_CURVE ? static_cast<C3DCurve*>(this) : nullptr; }
C3DBaseObject::operator C3DPatch*() { return m_kind == OBJECT_KIND_PATCH ? static_cast<C3DPatch*>(this) : nullptr; }
C3DBaseObject::operator C3DGroup*() { return m_kind == OBJECT_KIND_GROUP ? static_cast<C3DGroup*>(this) : nullptr; }
C3DBaseObject::operator C3DDummy*() { return m_kind == OBJECT_KIND_DUMMY ? static_cast<C3DDummy*>(this) : nullptr; }
C3DBaseObject::operator C3DCamera*() { return m_kind == OBJECT_KIND_CAMERA ? static_cast<C3DCamera*>(this) : nullptr; }
C3DBaseObject::operator C3DLight*() { return m_kind == OBJECT_KIND_LIGHT ? static_cast<C3DLight*>(this) : nullptr; }

// ---------------------------------------------------------------------------
// Flags, stamps and the update protocol

bool C3DBaseObject::CheckFlags(unsigned int mask, bool set) const {
  // Asks for all bits of the mask or for none of them, so a partial match fails both ways: with
  // properties 0x1, mask 0x3 gives false for set true and for set false.
  if (mask == 0) return true;
  return set ? (m_properties & mask) == mask : (m_properties & mask) == 0;
}

long long C3DBaseObject::GetUpdateStamp(unsigned int bit) const {
  // The stamp index is the flag's upper half minus one: 0x10000 gives entry 0, 0x20000 entry 1 and
  // 0x40000 entry 3. A bit below 0x10000 would wrap around to a huge index, and it yields 0
  // instead.
  const unsigned int entry = (bit >> 16) - 1;
  return bit >= 0x10000 && entry < unsigned(kStampCount) ? m_stamps[entry] : 0;
}

void C3DBaseObject::AdvanceStamps(unsigned int flags) {
  const long long tick = timeGetTick();
  // The tick is added, not assigned, so a stamp still moves on when two updates fall into the same
  // nonzero tick.
  for (unsigned int bit : {unsigned(UPDATE_TIME), unsigned(UPDATE_PATCH), unsigned(UPDATE_GENERATED_UVW)})
    if (flags & bit) m_stamps[(bit >> 16) - 1] += tick;
}

// Only the upper 16 bits are touched. Clearing a flag means that its update is done, which is why
// the stamps advance on that path and not when a flag is set.
void C3DBaseObject::SetUpdateFlags(unsigned int flags, bool set) {
  if (set) {
    m_updateFlags |= flags & 0xFFFF0000u;
  } else {
    AdvanceStamps(flags);
    m_updateFlags &= ~(flags & 0xFFFF0000u);
  }
}

bool C3DBaseObject::NeedUpdate() const { return (m_updateFlags & kPendingUpdateBits) != 0; }

// The base has nothing to rebuild, so it only advances the stamps, drops the pending flags and
// reports false.
bool C3DBaseObject::Update(C3DScene*, unsigned int flags) {
  if (flags & kUpdateBits) AdvanceStamps(flags);
  m_updateFlags &= ~(flags & 0xFFFF0000u);
  return false;
}

void C3DBaseObject::Invalidate(unsigned int flags, bool set) {
  // Whichever change bits come in, only the single flag UPDATE_CHANGED is raised; the bits
  // themselves are not stored.
  if ((flags & kChangeBits) != 0 && set)
    m_updateFlags |= UPDATE_CHANGED;
  else
    m_updateFlags &= ~flags;
}

bool C3DBaseObject::InvalidateChannels(unsigned int) { return false; }

bool C3DBaseObject::MatrixTransform(const C4x4TMatrix<float>&) { return false; }

bool C3DBaseObject::IsFinalObject() const { return true; }

C3DBaseObject* C3DBaseObject::GetFinalObject(bool) { return this; }

void C3DBaseObject::PostSerialize(CXArchive&, bool) { Invalidate(kChangeBits, true); }

unsigned int C3DBaseObject::GetChecksum(unsigned int) const { return m_kind << 4; }

// The excluded keys must be unsigned int and end with a 0, which stops the argument loop; a first
// key of 0 excludes nothing.
unsigned int C3DBaseObject::GetCustomDataChecksum(unsigned int firstExcluded, ...) const {
  CHashTable<unsigned int> excluded;
  va_list keys;
  va_start(keys, firstExcluded);
  for (unsigned int key = firstExcluded; key != 0; key = va_arg(keys, unsigned int)) excluded.Insert(key);
  va_end(keys);
  uint32_t sum = 0;
  const unsigned int count = m_customData.GetIDCount();
  for (unsigned int i = 0; i < count; ++i) {
    unsigned int type = 0;
    const unsigned int key = m_customData.GetIDByIndex(i, type);
    if (excluded.IsFound(key)) continue;
    // Key and type are hashed as one 64-bit value, key 2 with type 1 as 0x200000001, so a changed
    // type alters the input even when the data stays equal. Adding up the parts makes the result
    // independent of the order of the entries.
    sum += XHashMethods64<unsigned long long>::HashValue((uint64_t(key) << 32) | type);
    sum += m_customData.GetChecksum(key);
  }
  return sum;
}

// ---------------------------------------------------------------------------
// Identity, sharing and scene

void C3DBaseObject::SetScene(C3DScene* scene) {
  // Setting the same scene again must leave early, or the id would be released and requested anew.
  if (scene == m_scene) return;
  // The id belongs to the old scene's manager, so it is released before m_scene changes. The new
  // scene is handed the old number, and whatever it returns becomes the id.
  if (m_scene != nullptr) GetSceneGuidMgr(*m_scene).ReleaseGuid(m_objectId);
  m_scene = scene;
  if (m_scene != nullptr) m_objectId = GetSceneGuidMgr(*m_scene).GetNewGuid(m_objectId, kObjectGuidClass);
}

bool C3DBaseObject::DeleteFromNode() {
  // The count never drops below 1 here: 3 becomes 2, while 1 stays 1. Delete is called in either
  // case.
  if (m_instanceCount > 1) --m_instanceCount;
  return Delete();
}

// ---------------------------------------------------------------------------
// Copying

C3DBaseObject* C3DBaseObject::Copy(int flags, C3DObjectCreator* creator) const {
  // Stands in when no creator is passed.
  C3DObjectCreator fallback(nullptr);
  C3DBaseObject* destination = nullptr;
  bool copied = false;
  try {
    // destination is filled by reference, so an object made before an exception or a false result
    // is known here and can be released.
    copied = InternalCopy(destination, flags, creator != nullptr ? creator : &fallback);
  } catch (...) {
    // A list that cannot be copied (memory) leaves no half copy behind.
    DeleteMe(destination);
    throw;
  }
  if (!copied) {
    DeleteMe(destination);
    return nullptr;
  }
  return destination;
}

bool C3DBaseObject::InternalCopy(C3DBaseObject*& destination, int flags, C3DObjectCreator* creator) const {
  C3DObjectCreator fallback(nullptr);
  if (creator == nullptr) creator = &fallback;
  // Flag 0x10 without a destination shares this object instead of copying it: the caller receives
  // the same pointer, with one more reference and one more instance counted. When a destination is
  // given, the flag does not stop the copy.
  if (destination == nullptr && (flags & 0x10)) {
    AddRef();
    auto* self = const_cast<C3DBaseObject*>(this);
    ++self->m_instanceCount;
    destination = self;
    return true;
  }
  if (destination == nullptr) {
    bool copyGeometry = true;
    destination = creator->GetNewObjectFrom(this, copyGeometry);
    if (destination == nullptr) return false;
  }
  // InheritFlags copies the source's id, so it runs before SetScene, which submits that id to the
  // scene. In the reverse order the source's id would overwrite the one the scene had assigned.
  destination->InheritFlags(*this, flags);
  destination->SetScene(creator->GetScene());
  return true;
}

void C3DBaseObject::InheritFlags(const C3DBaseObject& source, int) {
  m_properties = source.m_properties;
  m_customData = source.m_customData;
  m_objectId = source.m_objectId;
}

// ---------------------------------------------------------------------------
// Stored record

void C3DBaseObject::Serialize(CXArchive& ar) {
  CXObject::Serialize(ar);
  if (ar.IsStoring()) {
    // The reading branch below takes the values in this same order, so a change here needs its
    // counterpart there.
    ar << 1u << m_kind << m_properties << m_objectId;
    m_customData.Serialize(ar);
    return;
  }
  // Archives up to version 2 hold no version and kind pair; for them reading starts at the
  // properties, and the kind set at construction stays.
  if (GetSceneArchiveVersion(ar) > 2) {
    unsigned int version = 0, kind = 0;
    ar >> version >> kind;
    // The class tag made this object; a kind of another class would make
    // the kind conversions hand out the wrong class. A camera stands for a
    // point of interest too.
    if (kind != m_kind && !(IsCameraKind(kind) && IsCameraKind(m_kind)))
      ThrowBadGeometryStream(CXArchiveException::badClass);
    m_kind = kind;
  }
  ar >> m_properties >> m_objectId;
  m_customData.Serialize(ar);
}
