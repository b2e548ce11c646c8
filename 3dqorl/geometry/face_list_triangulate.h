// Whole-list triangulation and sorting of a 3D face list: the selected
// polygons cut into triangles, written with their channel faces into the
// destination lists of a geometry bundle while points and channel values
// stay shared; and the order of the faces, or of their front and back
// sides, by material, with the physical reordering of the list and its
// channels. The members are declared in the list (face_list_3d.h).
#pragma once

#include "3dqorl/geometry/face_list_3d.h"

// Triangulation modes.
enum : int {
  TRIANGULATE_NONE = 0,  // no face is split
  TRIANGULATE_SOME = 1,  // some faces are split, some kept
  TRIANGULATE_ALL = 2,   // every face is split (also an empty list)
};

// Sort flags: the key in the low 8 bits, then the sides.
enum : unsigned int {
  FACESORT_MATERIAL = 0,        // 0 or 1: the side's material
  FACESORT_MATERIAL_FLAGS = 2,  // material, then property bits 0x74 (larger first), then face index
  FACESORT_KEY_MASK = 0xFF,     // other keys: no sorting
  FACESORT_BACK = 0x100,        // back sides only (needs 'BKMT')
  FACESORT_BOTH = 0x200,        // n front entries, then n back entries
  FACESORT_BACK_EXISTS = 0x400, // back sides exist without 'BKMT' (front material)
};

// A face is selected when "its flags hold every bit of properties" equals
// state; with properties 0 every face when state is true, none otherwise.
inline bool IsFaceSelectedForTriangulation(unsigned int flags, unsigned int properties, bool state) {
  return ((flags & properties) == properties) == state;
}
