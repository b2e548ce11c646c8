// C3DPointList: the point list of every polygon object, C3DTPoint<float>
// records ('3DPT'), with the whole-list geometry that objects, the renderer
// and the reduction engine use: bounding boxes, the centre, a coordinate
// checksum, triangle measures by point indices, in-place transforms, axis
// swaps and the wave deformation. Also C3DTBBox, the axis-aligned box.
#pragma once

#include <cstdint>

#include "3dqorl/geometry/matrix.h"
#include "3dqorl/geometry/point_list.h"

// Axis-aligned box: valid once a point has been added; each corner's flags
// word holds the flags of the first point added. A box whose min exceeds
// max on an axis counts as empty.
template <class T>
class C3DTBBox {
 public:
  bool valid = false;
  C3DTPoint<T> min;
  C3DTPoint<T> max;

  // Not valid, both corners zero with flags 0.
  void Reset() {
    valid = false;
    min = C3DTPoint<T>();
    max = C3DTPoint<T>();
  }
};

// Base of the point-material graphs that a 3D point list caches (built by
// the material classification of the points).
class CPointMaterialGraph {
 public:
  virtual ~CPointMaterialGraph() {}
};

class C3DPointMaterialGraph;
class CFaceList;
class CFaceNormals;

class C3DPointList : public CPointList {
  XDECLARE_CREATABLE_CLASS(C3DPointList)
 public:
  explicit C3DPointList(C3DPointList* source = nullptr);
  ~C3DPointList() override;
  static C3DPointList* Create(C3DPointList* source) { return new C3DPointList(source); }

  // Also drops both material graphs.
  void RemoveAll() override;
  // A reported change drops both material graphs.
  bool UpdateList(const CGeomInfo* info) override;
  // The point list's copy, then the front-material graph is dropped.
  C3DPointList& operator=(const CPointList& other) override;
  C3DPointList& operator=(const C3DPointList& other) { return *this = static_cast<const CPointList&>(other); }

  C3DTPoint<float>* operator[](int i) { return static_cast<C3DTPoint<float>*>(CPointList::ElementAt(i)); }
  const C3DTPoint<float>* operator[](int i) const {
    return static_cast<const C3DTPoint<float>*>(CPointList::ElementAt(i));
  }
  C3DTPoint<float>* ElementAt(int i) { return (*this)[i]; }
  const C3DTPoint<float>* ElementAt(int i) const { return (*this)[i]; }
  C3DTPoint<float>* GetFirst() { return static_cast<C3DTPoint<float>*>(CElementArray::GetFirst()); }
  const C3DTPoint<float>* GetFirst() const { return static_cast<const C3DTPoint<float>*>(CElementArray::GetFirst()); }
  // The next record: one element size further (lists of extended points
  // hold records larger than C3DTPoint<float>).
  C3DTPoint<float>* GetNext(C3DTPoint<float>* p) { return static_cast<C3DTPoint<float>*>(CElementArray::GetNext(p)); }
  const C3DTPoint<float>* GetNext(const C3DTPoint<float>* p) const {
    return static_cast<const C3DTPoint<float>*>(CElementArray::GetNext(p));
  }
  // Every record by index, stepping by the element size; empty (false) for
  // an empty list.
  XRecordRun<C3DTPoint<float>> Records() { return {GetFirst(), GetSizeOfElement()}; }
  XRecordRun<const C3DTPoint<float>> Records() const { return {GetFirst(), GetSizeOfElement()}; }

  // The box of the points that take part (mask 0: all; otherwise those for
  // which "one bit of mask is set" gives set), through matrix when given.
  // False when min equals max (no point, or all at one place).
  bool GetBoundingBox(C3DTBBox<float>& box, unsigned int mask, bool set, C4x4TMatrix<float>* matrix) const;
  bool GetBoundingBox(C3DTPoint<float>& min, C3DTPoint<float>& max, unsigned int mask, bool set,
                      C4x4TMatrix<float>* matrix) const;
  // The centre of the box of all points; (0, 0, 0) for an empty list.
  C3DTPoint<float> GetCenterOfBoundingBox() const;

  // Bit 1: the coordinates of the valid points; bit 2: the flag checksum
  // added.
  unsigned int GetChecksum(unsigned int flags) const override;
  // The compacity of the triangle of three point indices; 0 for null.
  double GetCompacityFactor(const int* triangle) const;
  // The unit normal of the triangle of three point indices, (1, 0, 0) for a
  // degenerate one; false for null.
  bool GetNormal(const int* triangle, C3DTVector<float>& normal) const;

  // Transforms the points from first on (count -1: to the end) whose flags
  // hold every bit of filter as set says (filter 0: all). Flags and stamp
  // stay. False for the identity or an empty range.
  bool MatrixTransform(const C4x4TMatrix<float>& matrix, _POINT_PROPERTIES filter, bool set, int first, int count);
  // Applies an axis code to every point; false for code 0 or an invalid one.
  bool SwapCoordinates(unsigned int mode);
  // Replaces the points that pass the filter (flags word included) by the
  // free NoisyWaveFunc of each.
  void NoisyWaveFunc(const C3DTPoint<float>& origin, const C3DTVector<float>& direction, double a, double b,
                     double c, _POINT_PROPERTIES filter, bool set);

  // ---- material and shape classification (point_material_graph.cpp), run
  // before a mesh is reduced so that its features can be protected.
  // Builds the front graph (and the back graph when the faces have back
  // materials) from the source face list of info, or adds a user when the
  // front graph exists.
  void InitPointMaterialGraph(const CGeomInfo* info);
  // Removes one user; the last deletes the front graph.
  void DeletePointMaterialGraph();
  // One side's graph, null when it is not built.
  const C3DPointMaterialGraph* GetPointMaterialGraph(bool front) const;
  // The front graph's materials of point i; null and 0 without graph or
  // entry.
  const unsigned int* GetMaterialsConnectedToPoint(int i, int& count) const;
  // 0 without a front graph, 1 for a point without an entry, otherwise the
  // entry's count.
  int GetNumberOfMaterialsConnectedToPoint(int i) const;
  // POINT_SEVERAL_MATERIALS from the graphs; false (nothing changed)
  // without a front graph, otherwise whether some point was flagged.
  bool InitShareSeveralMaterialsFlag();
  // POINT_COPLANAR_FACES on every point whose faces (two or more) all lie
  // within angle of the first one's normal (0: 0.0001 degrees). Leaves the
  // point-to-face graph of the source faces built for the caller to
  // release. With normals, the normals of the source faces are taken from
  // it.
  void InitShareCoplanarFacesFlag(const CGeomInfo* info, double angle, CFaceNormals* normals = nullptr);
  // POINT_2D_CORNER on border points whose successive border edges (in
  // graph order) meet at an angle between angle and 180° − angle; the
  // number of corner tests passed.
  unsigned int Set2DCornerPointsStatus(const CEdgeToFaceGraph& edgeToFaces, double angle);
  unsigned int Set2DCornerPointsStatus(CAssociationMap<C3DEdge, int, unsigned short, CSimpleCollection>& edgeToFaces,
                                       double angle);
  // POINT_3D_CORNER on points where some face deviates by more than angle
  // from the first live face (in index order) that contains the point; the
  // number of points flagged. With normals, the normals of faces are taken
  // from it.
  unsigned int Set3DCornerPointsStatus(CFaceList* faces, double angle, CFaceNormals* normals = nullptr);

 protected:
  // Builds or refills one side's graph.
  void CreatePointMaterialGraph(const CGeomInfo* info, bool front);
  void DeleteMaterialGraphs();

  CPointMaterialGraph* frontMaterialGraph = nullptr;
  CPointMaterialGraph* backMaterialGraph = nullptr;
  int32_t materialGraphRefs = 0;
};
