// The material and shape classification of the points of a 3D point list,
// run before a mesh is reduced so that its features can be protected:
// points where faces of several materials meet (through the point-material
// graphs the list caches), points whose faces are all coplanar, corners of
// the borders (2D corners) and corners of the surface (3D corners). Each is
// stored as a point flag.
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
  const C3DTVector<float>& Get(int face) {
    if (!m_done[face]) Compute(face);
    return m_normals[face];
  }

 private:
  void Compute(int face);

  const CFaceList& m_faces;
  XRecordRun<const C3DTPoint<float>> m_points;
  // Per-face arrays of large lists live in blocks of their own.
  CGraphArray<C3DTVector<float>> m_normals;
  CGraphArray<uint8_t> m_done;
};

// Builds the front graph (and the back graph when the faces have back
// materials) from the source face list of info, or adds a user when the
// front graph exists.
void InitPointMaterialGraph(C3DPointList& points, const CGeomInfo* info);
// Builds or refills one side's graph.
void CreatePointMaterialGraph(C3DPointList& points, const CGeomInfo* info, bool front);
// Removes one user; the last deletes the front graph.
void DeletePointMaterialGraph(C3DPointList& points);
// The front graph of the list, null when it is not built.
const C3DPointMaterialGraph* GetPointMaterialGraph(const C3DPointList& points, bool front);
// The front graph's materials of point i; null and 0 without graph or entry.
const unsigned int* GetMaterialsConnectedToPoint(const C3DPointList& points, int i, int& count);
// 0 without a front graph, 1 for a point without an entry, otherwise the
// entry's count.
int GetNumberOfMaterialsConnectedToPoint(const C3DPointList& points, int i);

// POINT_SEVERAL_MATERIALS from the graphs; false (nothing changed) without
// a front graph, otherwise whether some point was flagged.
bool InitShareSeveralMaterialsFlag(C3DPointList& points);
// POINT_COPLANAR_FACES on every point whose faces (two or more) all lie
// within angle of the first one's normal (0: 0.0001 degrees). Leaves the
// point-to-face graph of the source faces built for the caller to release.
// With normals, the normals of the source faces are taken from it.
void InitShareCoplanarFacesFlag(C3DPointList& points, const CGeomInfo* info, double angle,
                                CFaceNormals* normals = nullptr);
// POINT_2D_CORNER on border points whose successive border edges (in graph
// order) meet at an angle between angle and 180° − angle; the number of
// corner tests passed.
unsigned int Set2DCornerPointsStatus(C3DPointList& points, const CEdgeToFaceGraph& edgeToFaces, double angle);
// POINT_3D_CORNER on points where some face deviates by more than angle from
// the first live face (in index order) that contains the point; the number
// of points flagged.
// With normals, the normals of faces are taken from it.
unsigned int Set3DCornerPointsStatus(C3DPointList& points, CFaceList* faces, double angle,
                                     CFaceNormals* normals = nullptr);
