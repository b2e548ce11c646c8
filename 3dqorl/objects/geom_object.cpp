#include "3dqorl/objects/geom_object.h"

#include "3dqorl/geometry/archive_schema.h"
#include "3dqorl/objects/channel_kinds.h"

XIMPLEMENT_CREATABLE_CLASS(C3DGeomObject, C3DBaseObject, 1)
XIMPLEMENT_CREATABLE_CLASS(C3DObject, C3DGeomObject, 1)
XIMPLEMENT_CREATABLE_CLASS(C3DCurve, C3DGeomObject, 1)

C3DGeomObject::C3DGeomObject() { InitObject(nullptr); }

C3DGeomObject::C3DGeomObject(C3DPointList* points, C3DFaceList* faces, CDependentChannels* channels) {
  InitObject(channels);
  m_points = points;
  m_faces = faces;
}

C3DGeomObject::~C3DGeomObject() {
  DeleteMe(m_faces);
  DeleteMe(m_points);
  DeleteMe(m_channels);
}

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
  if (m_faces != nullptr && m_points != nullptr) m_faces->RequireIndexes(unsigned(m_points->GetSize()));
  m_channels->Serialize(ar);
  ar >> m_smoothAngle >> m_faceMode >> m_smoothMode >> m_globalUVWChannel >> m_globalVCChannel >> m_vcFactor;
}

// ---------------------------------------------------------------------------
// Lists

void C3DGeomObject::SetFaceList(C3DFaceList* faces, bool release) {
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

unsigned int C3DGeomObject::AddChannel(CChannel* channel, unsigned int id) {
  return channel != nullptr ? m_channels->AddChannel(channel, id) : kNoChannelID;
}

// ---------------------------------------------------------------------------
// The polygon object and the curve

C3DObject::C3DObject() { SetKind(OBJECT_KIND_POLYGON); }

C3DObject::C3DObject(C3DPointList* points, C3DFaceList* faces, CDependentChannels* channels)
    : C3DGeomObject(points, faces, channels) {
  SetKind(OBJECT_KIND_POLYGON);
}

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
    uv->GetFaceList()->SetSize(faceCount, corners, CFaceList::SETSIZE_NORMAL, -1);
    m_channels->AddChannel(uv, kNoChannelID);
  }
  Invalidate(UPDATE_POINTS | UPDATE_FACES | UPDATE_CHANNELS, true);
  return true;
}

C3DCurve::C3DCurve() { SetKind(OBJECT_KIND_CURVE); }

void C3DCurve::Serialize(CXArchive& ar) {
  C3DGeomObject::Serialize(ar);
  if (ar.IsStoring()) {
    ar << 1u << m_materialId;
    return;
  }
  SerializeGeometrySchema(ar);
  ar >> m_materialId;
}
