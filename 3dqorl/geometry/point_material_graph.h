// The point-material graph that a 3D point list caches for its material
// classification, and the face normals its shape classifications share
// (the classifications themselves are members of C3DPointList).
#pragma once

#include <cstdint>
#include <vector>

#include "3dqorl/geometry/face_graph.h"
#include "3dqorl/geometry/point_list_3d.h"

class CGeomInfo;
class CFaceList;

// For a point, the distinct material ids of the live faces around it. Only
// points where at least two materials meet have an entry. Flat: one start
// offset per point into one material array.
class C3DPointMaterialGraph : public CPointMaterialGraph {
 public:
  // Empty, with room for pointCount points.
  void Reset(unsigned int pointCount);
  // Gives point its materials; points are entered in increasing order.
  void SetEntry(unsigned int point, const unsigned int* materials, unsigned int count);
  // Closes the last entries; call once after the last SetEntry.
  void Finish();

  // The materials of point, null and 0 without an entry.
  const unsigned int* GetMaterials(int point, int& count) const;
  unsigned int GetPointCount() const { return m_start.empty() ? 0 : unsigned(m_start.size() - 1); }

 private:
  std::vector<uint32_t> m_start;  // point i owns m_materials[start[i] .. start[i+1])
  std::vector<unsigned int> m_materials;
  unsigned int m_next = 0;  // first point whose start is not yet written
};

// Unit face normals of a face list over the source points of a geometry
// bundle (the face view's normal), each computed once: those of the live
// faces whose corners all lie in the point list up front, in face order,
// any other when first asked for. Shared by the classifications run on the
// same faces and points.
class CFaceNormals {
 public:
  CFaceNormals(const CFaceList& faces, const CGeomInfo* info);
  C3DTVector<float> Get(int face) {
    if (!m_done[face]) Compute(face);
    return At(face);
  }
  // Whether the normal of face is computed already, and then the normal;
  // members of a team read normals through this (Get may write).
  bool Ready(int face, C3DTVector<float>& normal) const {
    if (!m_done[face]) return false;
    normal = At(face);
    return true;
  }

 private:
  struct Normal {
    float x, y, z;
  };
  void Compute(int face);
  C3DTVector<float> At(int face) const {
    const Normal& n = m_normals[size_t(face)];
    return C3DTVector<float>(n.x, n.y, n.z);
  }

  const CFaceList& m_faces;
  XRecordRun<const C3DTPoint<float>> m_points;
  // Per-face arrays of large lists live in blocks of their own; a normal is
  // written before its mark, so its array is not cleared first.
  CGraphFillArray<Normal> m_normals;
  CGraphArray<uint8_t> m_done;
};
