/*
 * Keeps the material map and the grid map from outliving the faces they were derived from, reads
 * and writes face materials, and measures the box around the faces' points. Assignment, emptying
 * and destruction drop both caches, while an update drops just the material map. The base class
 * does the work on the face records themselves.
 */
#include "3dqorl/geometry/face_list_3d.h"

#include <new>

#include "3dqorl/geometry/face_grid_map.h"
#include "3dqorl/geometry/face_materials.h"
#include "3dqorl/geometry/geom_info.h"

XIMPLEMENT_CREATABLE_CLASS(C3DFaceList, CXObject, 1)

C3DFaceList::C3DFaceList(C3DFaceList* model) : CFaceList(model) {
  m_propertySize = sizeof(C3DFaceProperty);
  if (model == nullptr) AddPropertyChunk();
}

C3DFaceList* C3DFaceList::Create(C3DFaceList* model) { return new (std::nothrow) C3DFaceList(model); }

C3DFaceList::~C3DFaceList() {
  DropGridMap();
  DropMaterialMap();
  CFaceList::RemoveAll();
}

void C3DFaceList::DropMaterialMap() {
  delete m_materialMap;
  m_materialMap = nullptr;
}

void C3DFaceList::DropGridMap() {
  if (m_gridMap) DeleteMe(m_gridMap);
  m_gridMap = nullptr;
  m_chunks.RemoveDataChunk(kFaceGridCacheChunk);
}

CFaceList& C3DFaceList::operator=(const CFaceList& source) {
  // Without this test, assigning a list to itself would throw away both caches although no face
  // changed.
  if (&source == this) return *this;
  CFaceList::operator=(source);
  DropGridMap();
  DropMaterialMap();
  return *this;
}

bool C3DFaceList::UpdateList(const CGeomInfo* info) {
  if (!IsFlagSet(FACELIST_CHANGED)) return false;
  DropMaterialMap();
  return CFaceList::UpdateList(info);
}

void C3DFaceList::RemoveAll() {
  DropGridMap();
  DropMaterialMap();
  CFaceList::RemoveAll();
}

unsigned int C3DFaceList::GetFaceMaterial(unsigned int index) const {
  // The material is the second 32-bit word of a record, so records shorter than C3DFaceProperty
  // have none to read.
  if (index >= GetSize() || IsFaceSkipped(index) || m_propertySize < sizeof(C3DFaceProperty)) return 0xFFFFFFFFu;
  const uint32_t* p = Property(index);
  return p ? p[1] : 0xFFFFFFFFu;
}

void C3DFaceList::SetFaceMaterial(unsigned int index, unsigned int material) {
  // Unlike the getter, this accepts skipped faces; a bad index or a short record is silently
  // ignored.
  uint32_t* p = index < GetSize() && m_propertySize >= sizeof(C3DFaceProperty) ? Property(index) : nullptr;
  if (p) p[1] = material;
}

bool C3DFaceList::GetBoundingBox(const CGeomInfo* info, C3DTBBox<float>& box, unsigned int mask, bool state,
                                 C4x4TMatrix<float>* matrix) const {
  box.Reset();
  const C3DPointList* list = info ? info->GetSrc3DPointList() : nullptr;
  const auto points = list ? list->Records() : XRecordRun<const C3DTPoint<float>>();
  bool first = true;
  for (unsigned int f = 0; points && f < GetSize(); ++f) {
    const unsigned int flags = GetFaceFlags(f);
    if (flags & kFaceSkipMask) continue;
    // A mask of 0 takes every unskipped face. With mask 4 and state false, flags 6 share bit 4 and
    // are passed over, while flags 2 are measured.
    if (mask != 0 && ((flags & mask) != 0) != state) continue;
    int n;
    const int* corners = GetIndexes(f, n);
    for (int k = 0; k < n; ++k) {
      C3DTPoint<float> p = points[corners[k]];
      if (matrix) {
        const auto& m = matrix->m;
        // The loop overwrites p one axis at a time, so later rows need the untransformed
        // coordinates kept here.
        const float x = p.x, y = p.y, z = p.z;
        for (int r = 0; r < 3; ++r)
          p[r] = float(double(x) * m[r][0] + double(y) * m[r][1] + double(z) * m[r][2] + m[r][3]);
      }
      if (first) {
        // The first point sets both corners, flags word included.
        box.min = box.max = p;
        first = false;
        continue;
      }
      for (int a = 0; a < 3; ++a) {
        if (p[a] < box.min[a]) box.min[a] = p[a];
        if (p[a] > box.max[a]) box.max[a] = p[a];
      }
    }
  }
  box.valid = true;
  // A flat box still counts: (0,0,0) to (2,0,0) gives true, a single point false.
  return !(box.min.x == box.max.x && box.min.y == box.max.y && box.min.z == box.max.z);
}

bool C3DFaceList::GetBoundingBox(const CGeomInfo* info, C3DTPoint<float>& min, C3DTPoint<float>& max,
                                 unsigned int mask, bool state, C4x4TMatrix<float>* matrix) const {
  C3DTBBox<float> box;
  bool result = GetBoundingBox(info, box, mask, state, matrix);
  min = box.min;
  max = box.max;
  return result;
}
