/*
 * Gives both small kinds their kind value at construction and keeps the dummy's type in the custom
 * data, where SetType writes the entry that GetType reads back.
 */
#include "3dqorl/objects/group_dummy.h"

XIMPLEMENT_CREATABLE_CLASS(C3DGroup, C3DBaseObject, 1)
XIMPLEMENT_CREATABLE_CLASS(C3DDummy, C3DBaseObject, 1)

C3DGroup::C3DGroup() { SetKind(OBJECT_KIND_GROUP); }

C3DDummy::C3DDummy() { SetKind(OBJECT_KIND_DUMMY); }

C3DDummy::DummyType C3DDummy::GetType() const {
  unsigned int type = DUMMY_VOID;
  m_customData.GetUInt(kTypeKey, type, DUMMY_VOID);
  return DummyType(type);
}

void C3DDummy::SetType(DummyType type) { m_customData.SetUInt(kTypeKey, type); }

unsigned int C3DDummy::GetChecksum(unsigned int) const { return 0; }
