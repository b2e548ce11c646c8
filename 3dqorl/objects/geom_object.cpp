/*
 * Holds the geometry of an object as a point list, a face list and a channel set, which the object
 * releases, and derives boxes, normals, checksums and copies from them. Work that needs several of
 * these parts goes through a CGeomInfo bundle built on the stack for the one call. Changes are
 * announced through Invalidate, which drops the cached boxes, puts dependent channels out of date
 * and passes the flags on to the base class. Boxes are then computed again at the next query, and
 * generated texture coordinates in Update. The stored record is read in exactly the order it is
 * written.
 */
#include "3dqorl/objects/geom_object.h"

#include "3dqorl/geometry/archive_schema.h"
#include "3dqorl/geometry/geom_info.h"
#include "3dqorl/objects/channel_kinds.h"
#include "3dqorl/objects/object_creator.h"
#include "3dqorl/objects/scene_links.h"
#include "qorltools/runtime/math_constants.h"

XIMPLEMENT_CREATABLE_CLASS(C3DGeomObject, C3DBaseObject, 1)
XIMPLEMENT_CREATABLE_CLASS(C3DObject, C3DGeomObject, 1)
XIMPLEMENT_CREATABLE_CLASS(C3DCurve, C3DGeomObject, 1)

C3DGeomObject::C3DGeomObject() { InitObject(nullptr); }

// InitObject nulls both list pointers, so the lists are assigned after it. The object takes over
// the lists and the channel set; a null set is replaced by an empty one.
C3DGeomObject::C3DGeomObject(C3DPointList* points, C3DFaceList* faces, CDependentChannels* channels) {
  InitObject(channels);
  m_points = points;
  m_faces = faces;
}

namespace {

// A copy of a list of its own, or null.
template <class LIST>
LIST* CopyOf(const LIST* source) {
  // The copy has the class LIST itself, even when the source belongs to a class derived from it.
  if (source == nullptr) return nullptr;
  auto* copy = new LIST;
  *copy = *source;
  return copy;
}

// The channel types whose content follows the smoothing settings.
constexpr unsigned int kSmoothedChannels = CHANNEL_POINT_NORMAL | CHANNEL_EXPLICIT_NORMAL;

// The kinds that InternalCopy lets copy into one another.
constexpr unsigned int kPolygonOrPatch = OBJECT_KIND_POLYGON | OBJECT_KIND_PATCH;

}  // namespace

C3DGeomObject::C3DGeomObject(const C3DGeomObject& source)
    : C3DBaseObject(source),
      m_pointBox(source.m_pointBox),
      m_faceBox(source.m_faceBox),
      m_smoothAngle(source.m_smoothAngle),
      m_smoothMode(source.m_smoothMode),
      m_faceMode(source.m_faceMode),
      m_faces(CopyOf(source.m_faces)),
      m_points(CopyOf(source.m_points)),
      m_channels(CDependentChannels::Create()),
      m_globalUVWChannel(source.m_globalUVWChannel),
      m_globalVCChannel(source.m_globalVCChannel),
      m_vcFactor(source.m_vcFactor) {
  // Flag 0x1 keeps the channel ids. The global channel settings copied above are such ids and
  // would otherwise name the wrong channel.
  m_channels->CopyChannels(source.m_channels, kAllChannelTypes, 0x1);
}

C3DGeomObject::~C3DGeomObject() {
  DeleteMe(m_faces);
  DeleteMe(m_points);
  DeleteMe(m_channels);
}

// For constructors only: the pointers are overwritten without releasing anything. A smoothing
// angle of -1 means that the scene's angle applies, and kNoChannelID that no global channel is
// chosen.
void C3DGeomObject::InitObject(CDependentChannels* channels) {
  m_kind = OBJECT_KIND_NONE;
  m_properties = 0;
  m_updateFlags = UPDATE_TIME;
  m_faces = nullptr;
  m_points = nullptr;
  m_scene = nullptr;
  m_pointBox.Reset();
  m_faceBox.Reset();
  m_smoothAngle = -1.0f;
  m_smoothMode = 0;
  m_faceMode = 0;
  m_globalUVWChannel = kNoChannelID;
  m_globalVCChannel = kNoChannelID;
  m_vcFactor = 1.0f;
  m_channels = channels != nullptr ? channels : CDependentChannels::Create();
}

// ---------------------------------------------------------------------------
// Stored record

namespace {

// Reads a list of the class the tag names, which must be LIST or derived
// from it; a list that fails to read is given back.
template <class LIST>
LIST* ReadList(CXArchive& ar) {
  // The tag decides the class that is created, so a derived list comes back as itself. The cast
  // below also catches a missing class and an object of an unrelated one.
  const CXRuntimeClass* cls = ar.ReadClass(LIST::GetThisRuntimeClassDescriptor());
  CXObject* object = cls != nullptr ? cls->CreateObject() : nullptr;
  LIST* list = dynamic_cast<LIST*>(object);
  if (list == nullptr) {
    delete object;
    ThrowBadGeometryStream(CXArchiveException::badClass);
  }
  try {
    list->Serialize(ar);
  } catch (...) {
    DeleteMe(list);
    throw;
  }
  return list;
}

}  // namespace

// The order is base record, version, face list, point list, channels, settings, with a 0 or 1
// before either list to tell whether it follows. Both branches must change together.
void C3DGeomObject::Serialize(CXArchive& ar) {
  C3DBaseObject::Serialize(ar);
  if (ar.IsStoring()) {
    ar << 1u;
    ar << int(m_faces != nullptr ? 1 : 0);
    if (m_faces != nullptr) {
      ar.WriteClass(C3DFaceList::GetThisRuntimeClassDescriptor());
      m_faces->Serialize(ar);
    }
    ar << int(m_points != nullptr ? 1 : 0);
    if (m_points != nullptr) {
      ar.WriteClass(C3DPointList::GetThisRuntimeClassDescriptor());
      m_points->Serialize(ar);
    }
    m_channels->Serialize(ar);
    ar << m_smoothAngle << m_faceMode << m_smoothMode << m_globalUVWChannel << m_globalVCChannel << m_vcFactor;
    return;
  }
  SerializeGeometrySchema(ar);
  // The old parts are released and their pointers replaced before anything else is read. If a
  // later read throws, the destructor then finds null or a complete part, not a released one.
  DeleteMe(m_faces);
  DeleteMe(m_points);
  DeleteMe(m_channels);
  m_faces = nullptr;
  m_points = nullptr;
  m_channels = CDependentChannels::Create();
  int hasFaces = 0;
  ar >> hasFaces;
  if (hasFaces != 0) m_faces = ReadList<C3DFaceList>(ar);
  int hasPoints = 0;
  ar >> hasPoints;
  if (hasPoints != 0) m_points = ReadList<C3DPointList>(ar);
  // The count passed comes from the point list, so this has to wait until both lists are read.
  if (m_faces != nullptr && m_points != nullptr) m_faces->RequireIndexes(unsigned(m_points->GetSize()));
  m_channels->Serialize(ar);
  ar >> m_smoothAngle >> m_faceMode >> m_smoothMode >> m_globalUVWChannel >> m_globalVCChannel >> m_vcFactor;
}

// ---------------------------------------------------------------------------
// Lists

void C3DGeomObject::SetFaceList(C3DFaceList* faces, bool release) {
  // Setting the present list again must do nothing, since release would delete the very list being
  // set. With release false the old list passes to the caller. The member is replaced before
  // Invalidate so that the new list gets the changed flag. SetPointList and SetChannels follow the
  // same pattern.
  if (faces == m_faces) return;
  if (release) DeleteMe(m_faces);
  m_faces = faces;
  Invalidate(UPDATE_FACES, true);
}

void C3DGeomObject::SetPointList(C3DPointList* points, bool release) {
  if (points == m_points) return;
  if (release) DeleteMe(m_points);
  m_points = points;
  Invalidate(UPDATE_POINTS, true);
}

void C3DGeomObject::SetChannels(CDependentChannels* channels, bool release) {
  if (channels == m_channels) return;
  if (release) DeleteMe(m_channels);
  m_channels = channels;
  Invalidate(UPDATE_CHANGED, true);
}

// Does not invalidate the object; a caller that adds a channel does that itself, as
// C3DObject::Init does.
unsigned int C3DGeomObject::AddChannel(CChannel* channel, unsigned int id) {
  return channel != nullptr ? m_channels->AddChannel(channel, id) : kNoChannelID;
}

// Null for curves and groups. Otherwise the set finds a valid channel or adds an empty one, and
// InitNormals is then given the geometry through the bundle, because the set computes no values
// itself.
CFaceNormalChannel* C3DGeomObject::GetFaceNormalChannel() {
  if (m_kind & (OBJECT_KIND_CURVE | OBJECT_KIND_GROUP)) return nullptr;
  CFaceNormalChannel* channel = m_channels->GetFaceNormalChannel();
  CGeomInfo info(this);
  channel->InitNormals(&info);
  return channel;
}

CPointNormalChannel* C3DGeomObject::GetPointNormalChannel() {
  if (m_kind & (OBJECT_KIND_CURVE | OBJECT_KIND_GROUP)) return nullptr;
  CPointNormalChannel* channel = m_channels->GetPointNormalChannel();
  CGeomInfo info(this);
  // The angle is resolved here, so a channel never sees the -1 that stands for the scene's
  // setting.
  channel->InitNormals(&info, GetSmoothAngle());
  return channel;
}

// ---------------------------------------------------------------------------
// Settings

float C3DGeomObject::GetSmoothAngle(bool* fromScene) const {
  const bool scene = m_smoothAngle == -1.0f;
  if (fromScene != nullptr) *fromScene = scene;
  return scene ? GetSceneSmoothAngle(m_scene) : m_smoothAngle;
}

void C3DGeomObject::SetSmoothAngle(float angle) {
  // The angle is in radians and limited to 0 to pi, but exactly -1 passes untouched because it
  // selects the scene's angle. So 4.0 (about 229 degrees) becomes pi and -0.5 becomes 0.
  if (angle != -1.0f) {
    const double degrees = double(angle) * 180.0 / kPi;
    if (degrees < 0.0)
      angle = 0.0f;
    else if (degrees > 180.0)
      angle = kPiF;
  }
  // Compared after limiting: setting 4.0 on an object already at pi leaves its normals valid.
  if (angle == m_smoothAngle) return;
  m_smoothAngle = angle;
  InvalidateChannels(kSmoothedChannels);
}

_NormalSmoothMode C3DGeomObject::GetSmoothMode(bool* fromScene) const {
  const bool scene = m_smoothMode == NORMAL_SMOOTH_SCENE;
  if (fromScene != nullptr) *fromScene = scene;
  return _NormalSmoothMode(scene ? GetSceneSmoothMode(m_scene) : m_smoothMode);
}

void C3DGeomObject::SetSmoothMode(_NormalSmoothMode mode) {
  if (mode == m_smoothMode) return;
  m_smoothMode = mode;
  InvalidateChannels(kSmoothedChannels);
}

void C3DGeomObject::SetFaceMode(_faceModeEnum mode) {
  m_faceMode = mode;
  Invalidate(UPDATE_CHANGED, true);
}

void C3DGeomObject::SetGlobalUVWChannel(unsigned int id) {
  m_globalUVWChannel = id;
  Invalidate(UPDATE_CHANGED, true);
}

void C3DGeomObject::SetGlobalVCChannel(unsigned int id, float factor) {
  m_globalVCChannel = id;
  m_vcFactor = factor;
  Invalidate(UPDATE_CHANGED, true);
}

// ---------------------------------------------------------------------------
// Materials

const CFBMaterialHashMap* C3DGeomObject::GetFBMaterialsHashMap() {
  if (m_faces == nullptr) return nullptr;
  CGeomInfo info(this);
  return m_faces->GetFBMaterialsHashMap(&info);
}

// Without a face list the result is 0 and counts stays as it was, even when reset is asked for.
unsigned int C3DGeomObject::GetMaterialsHashMap(CMaterialHashMap& counts, bool withBack, bool reset) {
  if (m_faces == nullptr) return 0;
  CGeomInfo info(this);
  return m_faces->GetMaterialsHashMap(&info, counts, withBack, reset);
}

bool C3DGeomObject::HasBackFaceMaterials() const { return m_faces != nullptr && m_faces->HasBackFaceMaterials(); }

bool C3DGeomObject::HasDifferentFrontAndBackUVChannel(const CGeomInfo* info, int mapType) const {
  return m_faces != nullptr && m_faces->HasDifferentFrontAndBackUVChannel(info, mapType);
}

bool C3DGeomObject::IsTriangular(_FACE_PROPERTIES mask, bool state) const {
  // The kind is compared as a whole, not by bits: it must be exactly polygon or exactly patch.
  if ((m_kind != OBJECT_KIND_POLYGON && m_kind != OBJECT_KIND_PATCH) || IsFlagSet(OBJECT_EMPTY) || m_faces == nullptr)
    return false;
  return m_faces->IsTriangular(mask, state);
}

// ---------------------------------------------------------------------------
// Bounds

bool C3DGeomObject::ComputeBox(C3DTBBox<float>& box, unsigned int flags, unsigned int mask, bool state,
                               C4x4TMatrix<float>* matrix) {
  // A request for the face box falls through to the points when there is no face list, so a
  // point-only object still gets a box. With neither list the box is reset and the result is
  // false.
  if ((flags & BOX_FACES) && m_faces != nullptr) {
    CGeomInfo info(this);
    return m_faces->GetBoundingBox(&info, box, mask, state, matrix);
  }
  if (m_points != nullptr) return m_points->GetBoundingBox(box, mask, state, matrix);
  box.Reset();
  return false;
}

// The result tells whether the box has any extent, not whether the computation worked. A box from
// (0,0,0) to (1,1,0) is flat but gives true; one shrunk to a single point gives false.
bool C3DGeomObject::GetBoundingBox(C3DTBBox<float>& box, unsigned int flags, unsigned int mask, bool state,
                                   C3DSceneNode* node) {
  box.Reset();
  if (IsFlagSet(OBJECT_EMPTY) || (flags & (BOX_FACES | BOX_POINTS)) == 0) return false;
  if (flags & BOX_NODE) {
    if (node == nullptr) return false;
    C4x4TMatrix<float> matrix = GetSceneNodeTM(*node, 0);
    ComputeBox(box, flags, mask, state, &matrix);
  } else if (mask != 0) {
    // Only whole boxes are cached: a masked box would stand in for the
    // whole one at the next query.
    ComputeBox(box, flags, mask, state, nullptr);
  } else {
    // BOX_FACES wins when both flags are given. The two boxes are cached apart because points that
    // no face uses can make them differ.
    C3DTBBox<float>& cache = (flags & BOX_FACES) ? m_faceBox : m_pointBox;
    if (!cache.valid) {
      ComputeBox(cache, flags, 0, state, nullptr);
      cache.valid = true;
    }
    box = cache;
  }
  return !(box.min.x == box.max.x && box.min.y == box.max.y && box.min.z == box.max.z);
}

bool C3DGeomObject::GetBoundingBox(C3DTPoint<float>& min, C3DTPoint<float>& max, unsigned int flags,
                                   unsigned int mask, bool state, C3DSceneNode* node) {
  C3DTBBox<float> box;
  const bool result = GetBoundingBox(box, flags, mask, state, node);
  min = box.min;
  max = box.max;
  return result;
}

// The middle of the point box, not the mean of the points: x values 0, 0 and 10 give 5, not 3.33.
bool C3DGeomObject::GetCG(C3DTPoint<float>& centre) {
  if (m_points == nullptr) return false;
  C3DTBBox<float> box;
  GetBoundingBox(box, BOX_POINTS);
  centre = C3DTPoint<float>();
  for (int a = 0; a < 3; ++a) centre[a] = (box.min[a] + box.max[a]) * 0.5f;
  return true;
}

// ---------------------------------------------------------------------------
// The protocol

unsigned int C3DGeomObject::GetChecksum(unsigned int flags) const {
  // A plain sum that wraps at 32 bits, so the order of the channels does not affect it.
  uint32_t sum = 0;
  if (m_points != nullptr) sum += m_points->GetChecksum(flags);
  if (m_faces != nullptr) sum += m_faces->GetChecksum(flags);
  if (flags & UPDATE_CHANNELS) {
    for (int i = 0; i < m_channels->GetSize(); ++i) {
      const CChannel* channel = m_channels->GetChannelByIndex(unsigned(i));
      // Generated channels are left out because they can be made again from the rest, and invalid
      // ones because their content does not count.
      if (channel->IsOneFlagSet(CHANNEL_INVALID | CHANNEL_GENERATED)) continue;
      if (channel->GetFaceList() != nullptr) sum += channel->GetFaceList()->GetChecksum(flags);
      if (channel->GetPointList() != nullptr) sum += channel->GetPointList()->GetChecksum(flags);
    }
  }
  return sum;
}

bool C3DGeomObject::Update(C3DScene* scene, unsigned int flags) {
  bool generated = false;
  if ((flags & UPDATE_GENERATED_UVW) && IsFinalObject()) generated = GenerateUVW(scene, 0);
  // Kept out of the return expression on purpose: written behind the || it would be skipped
  // whenever coordinates were generated.
  const bool updated = C3DBaseObject::Update(scene, flags);
  return generated || updated;
}

void C3DGeomObject::Invalidate(unsigned int flags, bool set) {
  if ((flags & (UPDATE_POINTS | UPDATE_MATERIALS)) && m_points != nullptr) m_points->SetFlag(POINTLIST_CHANGED, true);
  if ((flags & UPDATE_FACES) && m_faces != nullptr) m_faces->SetFlag(FACELIST_CHANGED, true);
  if (flags & (UPDATE_POINTS | UPDATE_FACES)) {
    // Both boxes go for either flag, since moved points also move the faces, and the face box may
    // have been taken from the points.
    m_pointBox.Reset();
    m_faceBox.Reset();
  }
  if ((flags & (UPDATE_POINTS | UPDATE_FACES | UPDATE_CHANNELS)) && m_channels != nullptr) {
    SetUpdateFlags(UPDATE_GENERATED_UVW, true);
    // When a channel was marked, this comes back into Invalidate with UPDATE_CHANGED. The
    // recursion ends there only as long as UPDATE_CHANGED shares no bit with the three flags
    // tested above.
    InvalidateChannels(kAllChannelTypes);
  }
  C3DBaseObject::Invalidate(flags, set);
}

// The object reports a change only if the set marked at least one refreshable channel, so false
// means that nothing was touched.
bool C3DGeomObject::InvalidateChannels(unsigned int types) {
  if (m_channels == nullptr || !m_channels->InvalidateChannels(types)) return false;
  Invalidate(UPDATE_CHANGED, true);
  return true;
}

void C3DGeomObject::InheritFlags(const C3DBaseObject& source, int flags) {
  if (const C3DGeomObject* geom = C3DBaseObject::ToGeomObject(&source)) {
    m_updateFlags = geom->m_updateFlags;
    // The cached boxes come along with the settings, so they fit only while both objects have the
    // same geometry. Invalidate with UPDATE_POINTS or UPDATE_FACES drops them.
    m_pointBox = geom->m_pointBox;
    m_faceBox = geom->m_faceBox;
    m_smoothAngle = geom->m_smoothAngle;
    m_smoothMode = geom->m_smoothMode;
    m_faceMode = geom->m_faceMode;
    m_globalUVWChannel = geom->m_globalUVWChannel;
    m_globalVCChannel = geom->m_globalVCChannel;
    m_vcFactor = geom->m_vcFactor;
  }
  C3DBaseObject::InheritFlags(source, flags);
}

void C3DGeomObject::Inherit(const C3DGeomObject& source, unsigned int types, unsigned int copyFlags) {
  if (m_points != nullptr && source.m_points != nullptr) m_points->Inherit(*source.m_points);
  if (m_faces != nullptr && source.m_faces != nullptr) m_faces->Inherit(*source.m_faces);
  // copyFlags is the flag word of CopyChannels. Without 0x4 the present channels are replaced, and
  // without 0x1 the ids may change although InheritFlags still copies the global channel ids.
  m_channels->CopyChannels(source.m_channels, types, copyFlags);
  InheritFlags(source, 0);
}

// Copies into destination, or into a new object from the creator when it is null. Flag 0x10 leaves
// the whole job to the base class, with no lists or channels copied here. The creator can also
// clear copyGeometry, and then the base result is final.
bool C3DGeomObject::InternalCopy(C3DBaseObject*& destination, int flags, C3DObjectCreator* creator) const {
  C3DObjectCreator fallback(nullptr);
  if (creator == nullptr) creator = &fallback;
  if (flags & 0x10) return C3DBaseObject::InternalCopy(destination, flags, creator);
  bool copyGeometry = true;
  if (destination == nullptr) {
    destination = creator->GetNewObjectFrom(this, copyGeometry);
    if (destination == nullptr) return false;
  }
  const bool inherited = C3DBaseObject::InternalCopy(destination, flags, creator);
  if (!inherited || !copyGeometry) return inherited;
  const unsigned int targetKind = destination->GetKindOf();
  // Polygon and patch objects may copy into each other, a curve only into a curve. Any other kind
  // gives false, with destination still pointing at the object.
  const bool kindsMatch = (m_kind & kPolygonOrPatch) ? (targetKind & kPolygonOrPatch) != 0
                                                     : (m_kind & OBJECT_KIND_CURVE) && (targetKind & OBJECT_KIND_CURVE);
  C3DGeomObject* target = C3DBaseObject::ToGeomObject(destination);
  if (!kindsMatch || target == nullptr) return false;
  // A target made without lists gets lists of the creator's classes.
  if (m_points != nullptr) {
    if (target->m_points == nullptr) target->SetPointList(creator->GetNewPointList(), true);
    *target->m_points = *m_points;
  }
  if (m_faces != nullptr) {
    if (target->m_faces == nullptr) target->SetFaceList(creator->GetNewFaceList(), true);
    *target->m_faces = *m_faces;
  }
  // 0x11 is 0x1, keep ids, plus 0x10, skip generated channels. The Invalidate that follows sets
  // UPDATE_GENERATED_UVW on the target, which marks the skipped coordinates as due.
  target->m_channels->CopyChannels(m_channels, kAllChannelTypes, 0x11);
  target->Invalidate(UPDATE_CHANNELS, true);
  return true;
}

void C3DGeomObject::Clean() {
  if (m_points == nullptr || IsFlagSet(OBJECT_EMPTY)) return;
  if (m_faces != nullptr && m_faces->GetSize() != 0) {
    CGeomInfo info(this);
    if (m_faces->Clean(&info)) {
      // Cleaning can remove the last face and point. The object then counts as empty, and box and
      // triangle queries return false early.
      if (m_faces->GetSize() == 0 && m_points->GetSize() == 0) SetFlag(OBJECT_EMPTY, true);
      Invalidate(UPDATE_POINTS | UPDATE_FACES, true);
    }
  } else if (m_points->GetSize() != 0) {
    m_points->Clean(nullptr, nullptr);
  } else {
    return;
  }
  // Spare memory is given back even when cleaning changed nothing.
  m_points->FreeExtra();
  if (m_faces != nullptr) m_faces->FreeExtra();
  m_channels->FreeExtra();
}

// ---------------------------------------------------------------------------
// The polygon object and the curve

C3DObject::C3DObject() { SetKind(OBJECT_KIND_POLYGON); }

C3DObject::C3DObject(C3DPointList* points, C3DFaceList* faces, CDependentChannels* channels)
    : C3DGeomObject(points, faces, channels) {
  // Has to be set here because the base constructor leaves the kind at OBJECT_KIND_NONE.
  SetKind(OBJECT_KIND_POLYGON);
}

// Replaces both lists with new ones of the given sizes, whose values the caller still has to fill
// in. A texture channel is added only when uvw and uvwCount are both nonzero.
bool C3DObject::Init(int pointCount, int faceCount, int corners, int uvw, int uvwCount, unsigned int channel) {
  auto* faces = new C3DFaceList;
  auto* points = new C3DPointList;
  faces->SetSize(faceCount, corners, CFaceList::SETSIZE_NORMAL, -1);
  points->SetSize(pointCount);
  SetFaceList(faces, true);
  SetPointList(points, true);
  if (uvw != 0 && uvwCount != 0) {
    auto* uv = new CUVWChannel(channel);
    uv->GetPointList()->SetSize(uvwCount);
    // Sized like the geometry faces, because a channel face list needs one face per geometry face.
    uv->GetFaceList()->SetSize(faceCount, corners, CFaceList::SETSIZE_NORMAL, -1);
    // kNoChannelID files the channel under the id it was built with. If that is taken it gets the
    // next free one, for example 101 when 100 is in use.
    m_channels->AddChannel(uv, kNoChannelID);
  }
  Invalidate(UPDATE_POINTS | UPDATE_FACES | UPDATE_CHANNELS, true);
  return true;
}

C3DCurve::C3DCurve() { SetKind(OBJECT_KIND_CURVE); }

void C3DCurve::Serialize(CXArchive& ar) {
  C3DGeomObject::Serialize(ar);
  if (ar.IsStoring()) {
    // The curve's part has its own version number after the complete base record, so it can change
    // separately.
    ar << 1u << m_materialId;
    return;
  }
  SerializeGeometrySchema(ar);
  ar >> m_materialId;
}
