// C3DBaseObject: the root of the objects that scene nodes show. It carries
// what every kind shares: the kind, the persistent property flags, the
// update flags with their update stamps, a property bag for kind-specific
// parameters, the persistent id the scene issues, the count of nodes that
// show the object and the scene it belongs to. Its virtual protocol is how
// the scene, the renderer, the copier and the archive reach every kind:
// serialisation, sharing and release, copying through an object creator,
// change notification (Invalidate), deferred rebuilding (NeedUpdate and
// Update), fingerprints and the final displayable object.
//
// Objects are shared: every holder keeps a reference (CInstanciatedObject),
// while the instance count counts only the nodes that show the object.
#pragma once

#include <cstdint>

#include "3dqorl/geometry/matrix.h"
#include "qorltools/files/custom_data.h"
#include "qorltools/runtime/element_array.h"
#include "qorltools/runtime/xobject.h"
#include "qorltools/runtime/xstring.h"

class C3DScene;
class C3DObjectCreator;
class C3DGeomObject;
class C3DObject;
class C3DCurve;
class C3DPatch;
class C3DGroup;
class C3DDummy;
class C3DCamera;
class C3DLight;

// Object kinds, one bit each.
enum _OBJECT_KINDOF : unsigned int {
  OBJECT_KIND_NONE = 0,
  OBJECT_KIND_POLYGON = 0x1,
  OBJECT_KIND_CURVE = 0x2,
  OBJECT_KIND_PATCH = 0x4,
  OBJECT_KIND_GROUP = 0x8,
  OBJECT_KIND_DUMMY = 0x10,
  OBJECT_KIND_CAMERA = 0x20,
  OBJECT_KIND_LIGHT = 0x40,
  OBJECT_KIND_POI = 0x1000000,
};

// The kinds that carry geometry.
inline constexpr unsigned int kGeomObjectKinds = OBJECT_KIND_POLYGON | OBJECT_KIND_CURVE | OBJECT_KIND_PATCH;

// Persistent object flags.
enum _OBJECT_PROPERTIES : unsigned int {
  // No usable geometry: geometry processing, editing, drawing and export
  // skip or refuse the object.
  OBJECT_EMPTY = 0x10,
  // An auxiliary object (cameras, lights), left out of some drawing passes.
  OBJECT_AUXILIARY = 0x20,
};

// Update flags: the low 16 bits name what changed, the high bits are
// pending updates.
enum _OBJECT_UPDATE_PROPERTIES : unsigned int {
  UPDATE_POINTS = 0x1,
  UPDATE_FACES = 0x2,
  UPDATE_FACE_PROPERTIES = 0x4,
  UPDATE_MATERIALS = 0x8,
  UPDATE_CHANNELS = 0x10,
  // Set whenever the object is invalidated with a change; the renderer
  // rebuilds its display data while it is set and then clears it.
  UPDATE_CHANGED = 0x800,
  // Set at construction, cleared when the scene's current time changes.
  UPDATE_TIME = 0x10000,
  // The subdivided form of a patch is out of date.
  UPDATE_PATCH = 0x20000,
  // The generated texture coordinates are out of date.
  UPDATE_GENERATED_UVW = 0x40000,
};

inline constexpr unsigned int kChangeBits = 0xFFFF;
// The pending-update bits that NeedUpdate reports.
inline constexpr unsigned int kPendingUpdateBits = 0x0FFE0000;
// The bits an Update call handles.
inline constexpr unsigned int kUpdateBits = 0x0FFF0000;

class C3DBaseObject : public CXObject, public CInstanciatedObject {
  XDECLARE_CREATABLE_CLASS(C3DBaseObject)
 public:
  static constexpr unsigned long long kNoObjectID = ~0ull;
  static constexpr int kStampCount = 32;

  C3DBaseObject();
  // Copies kind, flags, update flags and stamps, custom data, id and
  // instance count; the copy belongs to no scene, so destroying it never
  // gives back the source's id.
  C3DBaseObject(const C3DBaseObject& source);
  // Objects are duplicated only through Copy.
  C3DBaseObject& operator=(const C3DBaseObject&) = delete;

  // A new object of that kind (0x1000000: a camera standing for a point of
  // interest) with one reference and one instance; null for any other
  // value.
  static C3DBaseObject* Create(unsigned int kind);

  // ---- the virtual protocol
  // Version 1, kind, property flags, id, custom data. With a scene archive
  // of version 2 or below only the flags, id and custom data are read and
  // the kind stays the constructor's.
  void Serialize(CXArchive& ar) override;
  // A node stops showing the object: one instance less (never below 1) and
  // one reference given back; true when that destroyed the object.
  virtual bool DeleteFromNode();
  // After a whole scene was written or read: the object starts as changed.
  virtual void PostSerialize(CXArchive& ar, bool last);
  // Moves the object to scene: its id is given back to the old scene's
  // identifier manager and taken from the new one's (kept when free there,
  // else the next free id above).
  virtual void SetScene(C3DScene* scene);
  // A pending update bit (0x20000 to 0x8000000) is set.
  virtual bool NeedUpdate() const;
  // The base: the kind shifted left by 4.
  virtual unsigned int GetChecksum(unsigned int flags) const;
  // Rebuilds what is pending: the stamps of the update bits given advance
  // by the tick count and the bits are cleared. The base rebuilds nothing
  // and answers false.
  virtual bool Update(C3DScene* scene, unsigned int flags);
  // With change bits and set: the changed marker is set; otherwise the
  // bits are cleared.
  virtual void Invalidate(unsigned int flags, bool set);
  // Marks the refreshable channels of the types out of date; the base has
  // none.
  virtual bool InvalidateChannels(unsigned int types);
  virtual bool IsFinalObject() const;
  // The displayable object: the object itself in the base.
  virtual C3DBaseObject* GetFinalObject(bool take);
  // Property flags, custom data and id of source.
  virtual void InheritFlags(const C3DBaseObject& source, int flags);
  virtual bool MatrixTransform(const C4x4TMatrix<float>& matrix);

  // A copy through creator (a default creator without scene when null):
  // flag 0x10 shares the object itself. Null when the copy fails.
  C3DBaseObject* Copy(int flags, C3DObjectCreator* creator) const;

  // ---- kind
  unsigned int GetKindOf() const { return m_kind; }
  bool IsGeomObject() const { return (m_kind & kGeomObjectKinds) != 0; }
  CXTString<wchar_t> GetTypeString() const { return GetTypeString(m_kind); }
  static CXTString<wchar_t> GetTypeString(unsigned int kind);
  // The object as one kind: itself when its kind is exactly that kind (any
  // geometric kind for C3DGeomObject), else null.
  operator C3DGeomObject*();
  operator const C3DGeomObject*() const;
  operator C3DObject*();
  operator C3DCurve*();
  operator C3DPatch*();
  operator C3DGroup*();
  operator C3DDummy*();
  operator C3DCamera*();
  operator C3DLight*();
  // Null-safe forms of the conversions.
  static C3DGeomObject* ToGeomObject(C3DBaseObject* object) {
    return object != nullptr ? static_cast<C3DGeomObject*>(*object) : nullptr;
  }
  static const C3DGeomObject* ToGeomObject(const C3DBaseObject* object) {
    return object != nullptr ? static_cast<const C3DGeomObject*>(*object) : nullptr;
  }

  // ---- flags
  unsigned int GetFlags() const { return m_properties; }
  bool IsFlagSet(_OBJECT_PROPERTIES flag) const { return (m_properties & flag) == unsigned(flag); }
  bool IsOneFlagSet(unsigned int mask) const { return (m_properties & mask) != 0; }
  // True for mask 0; otherwise whether all bits are set (set true) or none
  // is (set false).
  bool CheckFlags(unsigned int mask, bool set) const;
  void SetFlag(_OBJECT_PROPERTIES flag, bool set) { SetFlags(unsigned(flag), set); }
  void SetFlags(unsigned int mask, bool set) { m_properties = set ? (m_properties | mask) : (m_properties & ~mask); }

  // ---- update flags and stamps
  unsigned int GetUpdateFlags() const { return m_updateFlags; }
  bool IsInvalidate(unsigned int flags) const { return (m_updateFlags & flags) == flags; }
  // The stamp of an update bit (0x10000 and above); 0 for other values.
  long long GetUpdateStamp(unsigned int bit) const;

  // ---- identity, sharing and scene
  unsigned long long GetObjectID() const { return m_objectId; }
  int GetInstanceCount() const { return m_instanceCount; }
  bool IsInstanciated() const { return m_instanceCount > 1; }
  C3DScene* GetScene() const { return m_scene; }
  CCustomData& GetCustomData() { return m_customData; }
  const CCustomData& GetCustomData() const { return m_customData; }
  // A checksum of the custom data without the listed keys (a list ended by
  // 0; a first key of 0 excludes nothing).
  unsigned int GetCustomDataChecksum(unsigned int firstExcluded, ...) const;

 protected:
  // Gives the id back to the scene.
  ~C3DBaseObject() override;

  // With set the bits flags & 0xFFFF0000 are set; without, the stamps
  // advance as in Update and the bits are cleared.
  void SetUpdateFlags(unsigned int flags, bool set);
  // Copies into destination (made through creator when null); flag 0x10
  // makes destination this object, shared.
  virtual bool InternalCopy(C3DBaseObject*& destination, int flags, C3DObjectCreator* creator) const;
  void SetKind(unsigned int kind) { m_kind = kind; }
  // The stamps of the update bits in flags advance by the tick count.
  void AdvanceStamps(unsigned int flags);

  unsigned int m_kind = OBJECT_KIND_NONE;
  unsigned int m_properties = 0;
  unsigned int m_updateFlags = UPDATE_TIME;
  long long m_stamps[kStampCount] = {};
  CCustomData m_customData;
  unsigned long long m_objectId = kNoObjectID;
  int32_t m_instanceCount = 1;
  C3DScene* m_scene = nullptr;
};
