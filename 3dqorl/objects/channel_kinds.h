// The six channel kinds: texture coordinates, vertex colours and weights,
// whose values come from the source data, and point, face and explicit
// normals. Each kind fixes its type, its starting properties and the classes
// of its value and face lists; the kinds' own value comparisons, seam and
// break marking and normal computation are built on these classes.
#pragma once

#include "3dqorl/geometry/channel_lists.h"
#include "3dqorl/geometry/vector_list.h"
#include "3dqorl/objects/channel.h"

struct C3DEdge;
class CSpecNormalChannel;
enum _NormalSmoothMode : unsigned int;

class CUVWChannel : public CChannel {
  XDECLARE_CREATABLE_CLASS(CUVWChannel)
 public:
  explicit CUVWChannel(unsigned int id = kNoChannelID);

  CUVWPointList* GetUVWPointList() const { return static_cast<CUVWPointList*>(m_points); }
  CUVWFaceList* GetUVWFaceList() const { return static_cast<CUVWFaceList*>(m_faces); }
  // Within tolerance: a distance in texture space; 0 asks exact equality.
  bool Compare(const CPt* a, const CPt* b, double tolerance) const override;
  // The same values, faces, face flags and corners.
  bool Compare(const CChannel* other) const override;
  // Marks the seams of the channel on the object's points; the number of
  // seam points.
  int InitShareUVFlag(CGeomInfo* info, float tolerance, bool resetObjectFlags);
  // Marks the edges where the texture layout is mirrored: their values get
  // 0x80000, their object points bits. Twice the number of such edges.
  int InitUVSymmetryFlag(CGeomInfo* info, unsigned int bits, bool resetObjectFlags);
  // Whether the edge shared by faces a and b separates texture values
  // farther apart than tolerance.
  bool IsUVFrontier(CGeomInfo* info, float tolerance, const C3DEdge& edge, int a, int b) const;

 protected:
  ~CUVWChannel() override {}
};

class CVCChannel : public CChannel {
  XDECLARE_CREATABLE_CLASS(CVCChannel)
 public:
  explicit CVCChannel(unsigned int id = kNoChannelID);

  CVCPointList* GetVCPointList() const { return static_cast<CVCPointList*>(m_points); }
  CVCFaceList* GetVCFaceList() const { return static_cast<CVCFaceList*>(m_faces); }
  // Within tolerance: a fraction of the byte range, alpha not compared;
  // below 1/255 all four bytes must be equal.
  bool Compare(const CPt* a, const CPt* b, double tolerance) const override;
  // Marks the colour breaks of the channel on the object's points;
  // tolerance is the largest difference per colour byte that counts as
  // equal.
  void InitVCFrontierFlag(CGeomInfo* info, int tolerance, bool resetObjectFlags);
  // Whether the edge shared by faces a and b is a colour break.
  bool IsVCFrontier(CGeomInfo* info, int tolerance, const C3DEdge& edge, int a, int b) const;

 protected:
  ~CVCChannel() override {}
};

class CWeightChannel : public CChannel {
  XDECLARE_CREATABLE_CLASS(CWeightChannel)
 public:
  // With pointOnly value i is the weight of object point i and there is no
  // face list; otherwise the channel has a CWeightFaceList.
  explicit CWeightChannel(unsigned int id = kNoChannelID, bool pointOnly = true);

  CWeightPointList* GetWeightPointList() const { return static_cast<CWeightPointList*>(m_points); }
  CWeightFaceList* GetWeightFaceList() const { return static_cast<CWeightFaceList*>(m_faces); }
  bool IsPointOnly() const { return m_faces == nullptr; }
  // Equal when the weights differ by at most tolerance.
  bool Compare(const CPt* a, const CPt* b, double tolerance) const override;
  // The smallest and largest weight; both 0 without values.
  void GetLimits(float& min, float& max) const;
  // Maps the weights onto 0..1 (1..0 when invert).
  void Normalize(bool invert);
  // One weight per object point: a point-only channel's own list with one
  // more share, else a new list of the mean weight at each point. The
  // caller releases the list.
  CWeightPointList* GetWeightPointOnlyList(CGeomInfo* info);

 protected:
  ~CWeightChannel() override {}
};

// Smoothed normals per face corner, computed from the face normals; never
// stored.
class CPointNormalChannel : public CChannel {
  XDECLARE_CREATABLE_CLASS(CPointNormalChannel)
 public:
  explicit CPointNormalChannel(unsigned int id = kNoChannelID);

  C3DVectorList* GetNormalVectorList() const { return static_cast<C3DVectorList*>(m_points); }
  CNormalFaceList* GetNormalFaceList() const { return static_cast<CNormalFaceList*>(m_faces); }
  float GetSmoothAngle() const { return m_smoothAngle; }
  // Brings the normals up to date with the smoothing angle.
  void InitNormals(CGeomInfo* info, float smoothAngle);
  // Binds the explicit normals (null or invalid: none) for the look-ups
  // below and recomputes their computed normals.
  void PrepareSmoothing(CGeomInfo* info, CSpecNormalChannel* spec);
  // The normal to draw at a corner of a face: the bound explicit normal
  // when it is set (source 2, or 5 when computed), else the smoothed one
  // (source 9); null and source 0 when there is none.
  const C3DTVector<float>* GetSmoothNormalByCorner(int face, int corner, unsigned int* source = nullptr) const;
  // As above at the corner of an object point; null when the point is no
  // corner of the face.
  const C3DTVector<float>* GetSmoothNormalByIndex(int face, int point, unsigned int* source = nullptr) const;

  bool SwapCoordinates(unsigned int code) override;
  bool MatrixTransform(const C4x4TMatrix<float>& matrix, _POINT_PROPERTIES filter, bool set, int first,
                       int last) override;
  // Only marks the normals out of date.
  bool Clean(CGeomInfo* info, CXArray<unsigned int, unsigned int>* faceMap,
             CXArray<unsigned int, unsigned int>* pointMap) override;
  bool CanBeRecomputed() override { return true; }

 protected:
  ~CPointNormalChannel() override {}

  // The angle of the last computation, radians.
  float m_smoothAngle = 1.0f;
  // The lists the last computation was bound to (not owned).
  CNormalFaceList* m_specFaces = nullptr;
  C3DVectorList* m_specVectors = nullptr;
  CFaceList* m_objectFaces = nullptr;
};

// One normal per object face; never stored.
class CFaceNormalChannel : public CChannel {
  XDECLARE_CREATABLE_CLASS(CFaceNormalChannel)
 public:
  explicit CFaceNormalChannel(unsigned int id = kNoChannelID);

  C3DVectorList* GetNormalVectorList() const { return static_cast<C3DVectorList*>(m_points); }
  // Brings the face normals up to date.
  void InitNormals(CGeomInfo* info);

  bool SwapCoordinates(unsigned int code) override;
  bool MatrixTransform(const C4x4TMatrix<float>& matrix, _POINT_PROPERTIES filter, bool set, int first,
                       int last) override;
  // Only marks the normals out of date.
  bool Clean(CGeomInfo* info, CXArray<unsigned int, unsigned int>* faceMap,
             CXArray<unsigned int, unsigned int>* pointMap) override;
  bool CanBeRecomputed() override { return true; }

 protected:
  ~CFaceNormalChannel() override {}
};

// Normals given by the source data or generated from it.
class CSpecNormalChannel : public CChannel {
  XDECLARE_CREATABLE_CLASS(CSpecNormalChannel)
 public:
  explicit CSpecNormalChannel(unsigned int id = kNoChannelID);

  C3DVectorList* GetNormalVectorList() const { return static_cast<C3DVectorList*>(m_points); }
  CNormalFaceList* GetNormalFaceList() const { return static_cast<CNormalFaceList*>(m_faces); }
  // Recomputes the computed normals (point bit 8) from the faces that use
  // them, when the channel is out of date.
  void ComputeNormals(CGeomInfo* info, _NormalSmoothMode mode);
  // Fills missing or unset normals. Flags: 1 faces without normals, 2 only
  // when some normal is unset, 4 one normal per point across the faces
  // within angle (radians), 8 the face normal.
  void GenerateNormals(CGeomInfo* info, unsigned int flags, double angle, _NormalSmoothMode mode);
  // Unit length for every normal, unset for null ones; false when no face
  // keeps a normal and the channel became invalid.
  bool Normalize();
  // Marks the normal breaks of the channel on the object's points.
  void InitNormalBreakFlag(CGeomInfo* info, float angle, bool resetObjectFlags, int mode);
  // Whether the edge shared by faces a and b is a normal break.
  bool IsNormalFrontier(CGeomInfo* info, double angle, const C3DEdge& edge, int a, int b) const;
  // Within tolerance: an angle as a fraction of a half-turn; 0 asks exact
  // equality.
  bool Compare(const CPt* a, const CPt* b, double tolerance) const override;

  bool SwapCoordinates(unsigned int code) override;
  bool MatrixTransform(const C4x4TMatrix<float>& matrix, _POINT_PROPERTIES filter, bool set, int first,
                       int last) override;

 protected:
  ~CSpecNormalChannel() override {}
};
