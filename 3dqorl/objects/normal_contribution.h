// CFaceNormalContributionInfo: the weighting rule that turns the faces
// around a point into one normal. Built for one object, it takes the
// object's lists and effective smoothing mode, brings the face normals up to
// date and, for the area and edge rules, keeps one unnormalised normal per
// face.
#pragma once

#include "3dqorl/geometry/point_types.h"
#include "3dqorl/geometry/vector_list.h"
#include "3dqorl/objects/geom_object.h"

class CGeomInfo;
class C3DFaceList;
class C3DPointList;

class CFaceNormalContributionInfo {
 public:
  // Adds the contribution of the current face at the current point.
  using Function = void (*)(CFaceNormalContributionInfo& info, C3DTVector<float>& sum);

  explicit CFaceNormalContributionInfo(CGeomInfo* info);
  virtual ~CFaceNormalContributionInfo();
  CFaceNormalContributionInfo(const CFaceNormalContributionInfo&) = delete;
  CFaceNormalContributionInfo& operator=(const CFaceNormalContributionInfo&) = delete;

  // The weighting function of mode: 1 unweighted, 3 edges, 4 corner angle,
  // any other the area.
  void InitNormalCallback(_NormalSmoothMode mode);
  // The unnormalised face normals, for the modes that use them.
  void InitUnormalizedNormal(_NormalSmoothMode mode);

  // Adds the contribution of face at point to sum.
  void Add(int face, int point, C3DTVector<float>& sum);
  // The unit normal of face; (1, 0, 0) for a face past the list.
  const C3DTVector<float>& GetFaceNormal(int face) const;
  bool IsValid() const { return m_faces != nullptr && m_points != nullptr; }
  _NormalSmoothMode GetMode() const { return m_mode; }

  CGeomInfo* m_geometry = nullptr;
  C3DFaceList* m_faces = nullptr;
  C3DPointList* m_points = nullptr;
  _NormalSmoothMode m_mode = NORMAL_SMOOTH_AREA;
  C3DVectorList* m_unnormalized = nullptr;
  int m_point = -1;
  int m_face = -1;
  const C3DTVector<float>* m_faceNormal = nullptr;
  Function m_function = nullptr;
  int m_corner = -1;
  C3DTVector<float> m_work[3];
  double m_edgeProduct = 0.0;

 private:
  // Finds the point's corner and the two edge vectors from it.
  bool InitEdges();
  static void NormalUnweight(CFaceNormalContributionInfo& info, C3DTVector<float>& sum);
  static void NormalAreaWeight(CFaceNormalContributionInfo& info, C3DTVector<float>& sum);
  static void NormalEdgeWeight(CFaceNormalContributionInfo& info, C3DTVector<float>& sum);
  static void NormalAngleWeight(CFaceNormalContributionInfo& info, C3DTVector<float>& sum);

  // The face normals: the object's face normal channel, or a list of this
  // info's own when the object has no channel set.
  const C3DVectorList* m_faceNormals = nullptr;
  C3DVectorList* m_ownFaceNormals = nullptr;
};
