/*
 * Supplies the run-time class definitions for the layouts that declare one in the header, each
 * tied to its base class.
 */
#include "3dqorl/geometry/point_elements.h"

// The base named is CElementMethods, since the templates between declare no run-time class;
// CMaxFaceMethods2 alone names another layout.
XIMPLEMENT_CREATABLE_CLASS(C2DPointMethods, CElementMethods, 1)
XIMPLEMENT_CREATABLE_CLASS(C3DPointMethods, CElementMethods, 1)
XIMPLEMENT_CREATABLE_CLASS(C3DVectorMethods, CElementMethods, 1)
XIMPLEMENT_CREATABLE_CLASS(CUVWPointMethods, CElementMethods, 1)
XIMPLEMENT_CREATABLE_CLASS(CVCPointMethods, CElementMethods, 1)
XIMPLEMENT_CREATABLE_CLASS(CWeightPointMethods, CElementMethods, 1)
XIMPLEMENT_CREATABLE_CLASS(COriginalIndexMethods, CElementMethods, 1)
XIMPLEMENT_CREATABLE_CLASS(CBackFaceMaterialMethods, CElementMethods, 1)
XIMPLEMENT_CREATABLE_CLASS(CFaceTagIDMethods, CElementMethods, 1)
XIMPLEMENT_CREATABLE_CLASS(CMaxFaceMethods, CElementMethods, 1)
XIMPLEMENT_CREATABLE_CLASS(CMaxFaceMethods2, CMaxFaceMethods, 1)
