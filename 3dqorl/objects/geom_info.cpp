// The members of the geometry bundle that reach the object, its channel set
// and the node that shows it.
#include "3dqorl/geometry/geom_info.h"

#include "3dqorl/geometry/face_list_3d.h"
#include "3dqorl/objects/geom_object.h"
#include "3dqorl/objects/scene_links.h"
#include "qorltools/runtime/xexception.h"

CGeomInfo::CGeomInfo(C3DBaseObject* object) { Init(nullptr, object); }

CGeomInfo::CGeomInfo(C3DSceneNode* node, C3DBaseObject* object) { Init(node, object); }

// Releases only what the bits in m_own mark. Init clears those bits, so lists taken from an object
// stay with that object, and the Set methods below add a bit for what is handed over.
CGeomInfo::~CGeomInfo() {
  if ((m_own & OWN_SRC_POINTS) && m_srcPoints) DeleteMe(m_srcPoints);
  if ((m_own & OWN_DST_POINTS) && m_dstPoints) DeleteMe(m_dstPoints);
  if ((m_own & OWN_SRC_FACES) && m_srcFaces) DeleteMe(m_srcFaces);
  if ((m_own & OWN_DST_FACES) && m_dstFaces) DeleteMe(m_dstFaces);
  if ((m_own & OWN_SRC_CHANNELS) && m_srcChannels) DeleteMe(m_srcChannels);
  if ((m_own & OWN_DST_CHANNELS) && m_dstChannels) DeleteMe(m_dstChannels);
}

void CGeomInfo::Init(C3DSceneNode* node, C3DBaseObject* object) {
  m_own = 0;
  m_node = node;
  // The node's object is only a fallback: an object passed in wins even when a node is given too.
  if (object == nullptr && node != nullptr) object = GetSceneNodeObject(*node);
  m_object = object;
  m_scene = object ? object->GetScene() : nullptr;
  m_srcPoints = m_dstPoints = nullptr;
  m_srcFaces = m_dstFaces = nullptr;
  m_srcChannels = m_dstChannels = nullptr;
  // GetGeomObject reads m_object, so this has to follow the assignment above. For an object that
  // is not a geometry object all six pointers stay null, and GetChannelSize then gives 0.
  if (C3DGeomObject* geom = GetGeomObject()) {
    m_srcPoints = geom->GetPointList();
    m_srcFaces = geom->GetFaceList();
    m_srcChannels = geom->GetChannels();
  }
}

C3DGeomObject* CGeomInfo::GetGeomObject() const { return C3DBaseObject::ToGeomObject(m_object); }

int CGeomInfo::GetChannelSize() const { return m_srcChannels != nullptr ? m_srcChannels->GetSize() : 0; }

int CGeomInfo::GetDstChannelSize() const { return m_dstChannels != nullptr ? m_dstChannels->GetSize() : 0; }

// Bit 0x1 of own hands over the source and bit 0x2 the destination: own 3 has the destructor
// release both, own 2 only the destination. SetFaceList and SetChannels read own the same way.
void CGeomInfo::SetPointList(CPointList* source, CPointList* destination, unsigned int own) {
  m_srcPoints = source;
  m_dstPoints = destination;
  if (own & 0x1) m_own |= OWN_SRC_POINTS;
  if (own & 0x2) m_own |= OWN_DST_POINTS;
}

void CGeomInfo::SetFaceList(CFaceList* source, CFaceList* destination, unsigned int own) {
  m_srcFaces = source;
  m_dstFaces = destination;
  if (own & 0x1) m_own |= OWN_SRC_FACES;
  if (own & 0x2) m_own |= OWN_DST_FACES;
}

void CGeomInfo::SetChannels(CDependentChannels* source, CDependentChannels* destination, unsigned int own) {
  m_srcChannels = source;
  m_dstChannels = destination;
  if (own & 0x1) m_own |= OWN_SRC_CHANNELS;
  if (own & 0x2) m_own |= OWN_DST_CHANNELS;
}

// The cast is unchecked, so the source list must really be a C3DFaceList.
C3DFaceList* CGeomInfo::GetSrc3DFaceList(bool detach) { return static_cast<C3DFaceList*>(GetSrcFaceList(detach)); }

C3DFaceList* CGeomInfo::GetDst3DFaceList(bool detach) {
  return static_cast<C3DFaceList*>(Take(m_dstFaces, OWN_DST_FACES, detach));
}

namespace {
// The channel at index of a set that must hold it.
CChannel* ChannelOf(const CDependentChannels* set, int index) {
  // The sign is tested before the cast, since -1 would turn into 4294967295. With the default mask
  // of 0 the index is the plain array position, whatever the channel's type.
  CChannel* channel = set != nullptr && index >= 0 ? set->GetChannelByIndex(unsigned(index)) : nullptr;
  if (channel == nullptr) XThrowException<CXInvalidArgException>();
  return channel;
}
}  // namespace

// Both sets must hold a channel at this position, so they have to be built in the same order. When
// only the destination is missing, source has already been written by the time the exception
// leaves.
void CGeomInfo::GetChannelFaceList(int index, CFaceList*& source, CFaceList*& destination) const {
  source = ChannelOf(m_srcChannels, index)->GetFaceList();
  destination = ChannelOf(m_dstChannels, index)->GetFaceList();
}

void CGeomInfo::GetChannelPointList(int index, CPointList*& source, CPointList*& destination) const {
  source = ChannelOf(m_srcChannels, index)->GetPointList();
  destination = ChannelOf(m_dstChannels, index)->GetPointList();
}
