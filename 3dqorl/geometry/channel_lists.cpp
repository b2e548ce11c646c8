#include "3dqorl/geometry/channel_lists.h"

XIMPLEMENT_CREATABLE_CLASS(CUVWFaceList, CXObject, 1)
XIMPLEMENT_CREATABLE_CLASS(CVCFaceList, CXObject, 1)
XIMPLEMENT_CREATABLE_CLASS(CNormalFaceList, CXObject, 1)
XIMPLEMENT_CREATABLE_CLASS(CWeightFaceList, CXObject, 1)
XIMPLEMENT_CREATABLE_CLASS(CUVWPointList, CXObject, 1)
XIMPLEMENT_CREATABLE_CLASS(CVCPointList, CXObject, 1)
XIMPLEMENT_CREATABLE_CLASS(CWeightPointList, CXObject, 1)

#define XIMPLEMENT_CHANNEL_POINT_LIST(name, methods, type) \
  name::name(name* source) : CPointList(source) {          \
    SetMethods(new methods);                               \
    RequireElementType(FCC(type));                         \
  }

XIMPLEMENT_CHANNEL_POINT_LIST(CUVWPointList, CUVWPointMethods, "UVWP")
XIMPLEMENT_CHANNEL_POINT_LIST(CVCPointList, CVCPointMethods, "VCPT")
XIMPLEMENT_CHANNEL_POINT_LIST(CWeightPointList, CWeightPointMethods, "WGPT")
#undef XIMPLEMENT_CHANNEL_POINT_LIST
