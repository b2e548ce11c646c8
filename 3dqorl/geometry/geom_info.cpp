// The geometry bundle. The object, its scene, its lists and its channel set
// are reached through the object model's hooks.
#include "3dqorl/geometry/geom_info.h"

#include "3dqorl/geometry/face_list_3d.h"
#include "3dqorl/geometry/object_hooks.h"
#include "qorltools/runtime/xexception.h"

// Binds an object's geometry into one bundle and tracks which lists it must release. Both
// constructors go through Init, which finds the object, scene and source lists by way of the hooks
// and merely borrows them; the setters swap in other lists and may mark them owned. Each slot has
// its own bit in m_own, read by the destructor.
CGeomInfo::CGeomInfo(C3DBaseObject* object) { Init(nullptr, object); }

CGeomInfo::CGeomInfo(C3DSceneNode* node, C3DBaseObject* object) { Init(node, object); }

// A slot is released only if its bit is set, so lists borrowed from the object survive, as do
// those detached through Take.
CGeomInfo::~CGeomInfo() {
  if ((m_own & OWN_SRC_POINTS) && m_srcPoints) DeleteMe(m_srcPoints);
  if ((m_own & OWN_DST_POINTS) && m_dstPoints) DeleteMe(m_dstPoints);
  if ((m_own & OWN_SRC_FACES) && m_srcFaces) DeleteMe(m_srcFaces);
  if ((m_own & OWN_DST_FACES) && m_dstFaces) DeleteMe(m_dstFaces);
  if ((m_own & OWN_SRC_CHANNELS) && m_srcChannels) GeomReleaseChannels(m_srcChannels);
  if ((m_own & OWN_DST_CHANNELS) && m_dstChannels) GeomReleaseChannels(m_dstChannels);
}

void CGeomInfo::Init(C3DSceneNode* node, C3DBaseObject* object) {
  const CGeometryObjectHooks& hooks = GetGeometryObjectHooks();
  m_own = 0;
  m_node = node;
  // An object passed in wins over the node's.
  if (object == nullptr && node != nullptr && hooks.nodeObject != nullptr) object = hooks.nodeObject(*node);
  m_object = object;
  m_scene = object != nullptr && hooks.objectScene != nullptr ? hooks.objectScene(*object) : nullptr;
  m_srcPoints = m_dstPoints = nullptr;
  m_srcFaces = m_dstFaces = nullptr;
  m_srcChannels = m_dstChannels = nullptr;
  // Must follow the assignment of m_object, which GetGeomObject reads. With no geometric object
  // the source slots stay null.
  C3DGeomObject* geom = GetGeomObject();
  if (geom != nullptr && hooks.objectLists != nullptr) hooks.objectLists(*geom, m_srcPoints, m_srcFaces, m_srcChannels);
}

C3DGeomObject* CGeomInfo::GetGeomObject() const {
  const CGeometryObjectHooks& hooks = GetGeometryObjectHooks();
  return m_object != nullptr && hooks.geomObject != nullptr ? hooks.geomObject(m_object) : nullptr;
}

int CGeomInfo::GetChannelSize() const { return GeomChannelCount(m_srcChannels); }

int CGeomInfo::GetDstChannelSize() const { return GeomChannelCount(m_dstChannels); }

void CGeomInfo::SetPointList(CPointList* source, CPointList* destination, unsigned int own) {
  m_srcPoints = source;
  m_dstPoints = destination;
  // Bits are only added: own 0 after an earlier own 1 leaves the source bit set, and the new
  // source list is then released by the destructor.
  if (own & 0x1) m_own |= OWN_SRC_POINTS;
  if (own & 0x2) m_own |= OWN_DST_POINTS;
}

void CGeomInfo::SetFaceList(CFaceList* source, CFaceList* destination, unsigned int own) {
  m_srcFaces = source;
  m_dstFaces = destination;
  if (own & 0x1) m_own |= OWN_SRC_FACES;
  // The caller's two bits are mapped to this kind's pair: own 0x2 sets 0x8.
  if (own & 0x2) m_own |= OWN_DST_FACES;
}

void CGeomInfo::SetChannels(CDependentChannels* source, CDependentChannels* destination, unsigned int own) {
  m_srcChannels = source;
  m_dstChannels = destination;
  if (own & 0x1) m_own |= OWN_SRC_CHANNELS;
  if (own & 0x2) m_own |= OWN_DST_CHANNELS;
}

// Defined here because the downcast needs the full C3DFaceList type, which the header only
// declares.
C3DFaceList* CGeomInfo::GetSrc3DFaceList(bool detach) { return static_cast<C3DFaceList*>(GetSrcFaceList(detach)); }

C3DFaceList* CGeomInfo::GetDst3DFaceList(bool detach) {
  return static_cast<C3DFaceList*>(Take(m_dstFaces, OWN_DST_FACES, detach));
}

namespace {
// The lists of the channel at index of a set that must hold it.
CChannelLists ChannelOf(const CDependentChannels* set, int index) {
  CChannelLists lists;
  if (index < 0 || !GeomChannelAt(set, index, lists)) XThrowException<CXInvalidArgException>();
  return lists;
}
}  // namespace

void CGeomInfo::GetChannelFaceList(int index, CFaceList*& source, CFaceList*& destination) const {
  // The source is assigned before the destination is looked up, so it has already changed if the
  // second lookup throws.
  source = ChannelOf(m_srcChannels, index).faces;
  destination = ChannelOf(m_dstChannels, index).faces;
}

void CGeomInfo::GetChannelPointList(int index, CPointList*& source, CPointList*& destination) const {
  source = ChannelOf(m_srcChannels, index).points;
  destination = ChannelOf(m_dstChannels, index).points;
}
