/*
 * Applies the ownership and lookup rules of attribute channels. A channel holds one share of its
 * value list and of its face list, a channel set holds one share of each channel, and DeleteMe
 * gives a share back on replacement or destruction. Lookups hand out plain pointers without a
 * share.
 */
#include "3dqorl/geometry/channel_fakes.h"

#include "qorltools/runtime/xexception.h"

XIMPLEMENT_CREATABLE_CLASS(CUVWFaceList, CXObject, 1)
XIMPLEMENT_CREATABLE_CLASS(CVCFaceList, CXObject, 1)
XIMPLEMENT_CREATABLE_CLASS(CNormalFaceList, CXObject, 1)
XIMPLEMENT_CREATABLE_CLASS(CWeightFaceList, CXObject, 1)
XIMPLEMENT_CREATABLE_CLASS(CUVWPointList, CXObject, 1)
XIMPLEMENT_CREATABLE_CLASS(CVCPointList, CXObject, 1)
XIMPLEMENT_CREATABLE_CLASS(CWeightPointList, CXObject, 1)

CChannel::~CChannel() {
  DeleteMe(m_faces);
  DeleteMe(m_points);
}

void CChannel::SetPointList(unsigned int, CPointList* list, bool) {
  // Setting the list already held must stop here, or the release below could destroy the list
  // about to be stored.
  if (list == m_points) return;
  DeleteMe(m_points);
  m_points = list;
}

void CChannel::SetFaceList(CFaceList* list) {
  if (list == m_faces) return;
  DeleteMe(m_faces);
  m_faces = list;
}

CDependentChannels::~CDependentChannels() {
  for (int i = 0; i < m_channels.GetSize(); ++i) DeleteMe(m_channels[i]);
}

CChannel* CDependentChannels::GetChannelByIndex(int index) const {
  return index >= 0 && index < m_channels.GetSize() ? m_channels[index] : nullptr;
}

CChannel* CDependentChannels::GetChannelByIndex(int index, CFaceList*& faces, CPointList*& points) const {
  CChannel* channel = GetChannelByIndex(index);
  faces = channel ? channel->GetFaceList() : nullptr;
  points = channel ? channel->GetPointList() : nullptr;
  return channel;
}

// The first match in insertion order wins, and type 0 accepts any type: (5, 0) finds id 5 whether
// its type is 1 or 4. Entries are dereferenced, so a null channel must not be added.
CChannel* CDependentChannels::GetChannelByID(int id, unsigned int type) const {
  for (int i = 0; i < m_channels.GetSize(); ++i) {
    CChannel* channel = m_channels[i];
    if (channel->GetChannelID() == id && (type == 0 || channel->GetType() == type)) return channel;
  }
  return nullptr;
}

CChannel* CDependentChannels::operator[](int index) const {
  CChannel* channel = GetChannelByIndex(index);
  if (channel == nullptr) {
    auto* e = new CXInvalidArgException();
    XSetThreadException(e);
    throw e;
  }
  return channel;
}

C3DGeomObject* C3DBaseObject::GetGeomObject() { return IsGeomObject() ? static_cast<C3DGeomObject*>(this) : nullptr; }
