#include "tessarincore/decimation/multiresolution_object.h"

XIMPLEMENT_RUNTIME_CLASS(CMultiresolutionObject, C3DObject, 0x10000000)
