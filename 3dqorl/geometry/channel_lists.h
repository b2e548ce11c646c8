// The value lists and face lists of the attribute channels: texture
// coordinates, vertex colours and weights keep their values in lists of
// their own element layouts; every channel face list is a plain face list
// whose corners index the channel's values, with the 4-byte 'FCPR' flags
// record.
#pragma once

#include "3dqorl/geometry/face_list.h"
#include "3dqorl/geometry/point_list.h"

#define XDECLARE_CHANNEL_FACE_LIST(name)                               \
  class name : public CFaceList {                                      \
    XDECLARE_CREATABLE_CLASS(name)                                     \
   public:                                                             \
    explicit name(CFaceList* source = nullptr) : CFaceList(source) {} \
    using CFaceList::operator=;                                        \
    CFace* CreateFace() const override { return new CFace; }           \
    ~name() override {}                                                \
  };

XDECLARE_CHANNEL_FACE_LIST(CUVWFaceList)
XDECLARE_CHANNEL_FACE_LIST(CVCFaceList)
XDECLARE_CHANNEL_FACE_LIST(CNormalFaceList)
XDECLARE_CHANNEL_FACE_LIST(CWeightFaceList)
#undef XDECLARE_CHANNEL_FACE_LIST

// Each value list binds its own element layout and keeps it when read.
#define XDECLARE_CHANNEL_POINT_LIST(name)                \
  class name : public CPointList {                       \
    XDECLARE_CREATABLE_CLASS(name)                       \
   public:                                               \
    explicit name(name* source = nullptr);               \
    using CPointList::operator=;                         \
    unsigned int GetChecksum(unsigned int flags) const override; \
    ~name() override { RemoveAll(); }                    \
  };

// Checksums of the value lists: with flag 1, for each value i without
// POINT_INVALID, s = Wang(s + i) + the value's bits (texture coordinates the
// patterns of u, v and w, zeros counting 0; colours 16 times the sum of the
// four bytes; weights the weight's pattern); with flag 2 the base list's
// checksum is added.
XDECLARE_CHANNEL_POINT_LIST(CUVWPointList)
XDECLARE_CHANNEL_POINT_LIST(CVCPointList)
XDECLARE_CHANNEL_POINT_LIST(CWeightPointList)
#undef XDECLARE_CHANNEL_POINT_LIST
