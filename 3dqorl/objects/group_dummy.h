// The two small kinds without geometry: the group, which only gathers the
// nodes below it, and the dummy, a placeholder whose type travels in its
// custom data.
#pragma once

#include "3dqorl/objects/base_object.h"
#include "qorltools/runtime/fourcc.h"

class C3DGroup : public C3DBaseObject {
  XDECLARE_CREATABLE_CLASS(C3DGroup)
 public:
  C3DGroup();

 protected:
  ~C3DGroup() override {}
};

class C3DDummy : public C3DBaseObject {
  XDECLARE_CREATABLE_CLASS(C3DDummy)
 public:
  // The dummy's type, a four-character code.
  enum DummyType : unsigned int { DUMMY_VOID = FCC("VOID") };

  static constexpr unsigned int kTypeKey = FCC("DYTY");

  C3DDummy();

  // 'VOID' when the custom data has no 'DYTY'.
  DummyType GetType() const;
  void SetType(DummyType type);
  // A dummy has no content that a fingerprint would follow: 0.
  unsigned int GetChecksum(unsigned int flags) const override;

 protected:
  ~C3DDummy() override {}
};
