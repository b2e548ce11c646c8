// The two-way mesh distance: the larger of the two sampled one-way maximum
// distances between the surfaces of two triangle meshes, each divided by a
// length of the joint bounding box.
#pragma once

#include "3dqorl/objects/hausdorff_sampler.h"

// How the distance is measured; every value measures the same way.
enum MeshCompareMethod : int { MESHCOMPARE_HAUSDORFF = 1 };

// max(M12 / L12, M21 / L21) over the two directions (first sampled against
// second, second against first); +inf when a direction fails, when either
// object is missing, or on cancel. limit is relative to the normalisation
// length (+inf: none); options is the GC_ word.
double GeomCompare(const C3DGeomObject* first, const C3DGeomObject* second, MeshCompareMethod method,
                   double limit, unsigned int options);
