// Cleaning and reordering of face lists: degenerate faces marked and
// removed with every chunk and channel in step, unused points dropped and
// the corners renumbered, faces permuted by an index array. The operations
// are members of CFaceList (declared with its other members); the forms
// below take their index maps as growable arrays.
#pragma once

#include "3dqorl/geometry/face_list.h"
#include "qorltools/runtime/xarray.h"

class CGeomInfo;

// Removes the faces carrying FACE_INVALID (first marking degenerate faces
// when cleanPointsIndex is true). faceMap, when given, receives for every
// old face its new index or 0xFFFFFFFF; it is emptied when no face carried
// the flag, and the result is then false.
bool CleanFaces(CFaceList& faces, const CGeomInfo* info, bool cleanPointsIndex,
                CXArray<unsigned int, unsigned int>* faceMap);

// Renumbers the corners through the array's entries (see
// CFaceList::UpdateIndex); false for a null or empty array.
bool UpdateIndex(CFaceList& faces, const CXArray<unsigned int, unsigned int>* map, bool skipSkipped);
