// C3DGeomObject: the object that carries geometry, one point list, one face
// list and one channel set, each held by one reference; and the two
// geometric kinds built directly on it, the polygon object C3DObject and the
// curve C3DCurve.
#pragma once

#include <map>
#include <utility>
#include <vector>

#include "3dqorl/geometry/face_list_3d.h"
#include "3dqorl/geometry/face_materials.h"
#include "3dqorl/geometry/point_list_3d.h"
#include "3dqorl/objects/base_object.h"
#include "3dqorl/objects/dependent_channels.h"

class C3DSceneNode;
class C3DConcatenateFilter;
class CFaceNormalChannel;
class CPointNormalChannel;

// How point normals weigh the faces around a point: 0 defers to the scene,
// 1 unweighted, 2 by area, 3 by edge lengths, 4 by corner angle.
enum _NormalSmoothMode : unsigned int {
  NORMAL_SMOOTH_SCENE = 0,
  NORMAL_SMOOTH_UNWEIGHTED = 1,
  NORMAL_SMOOTH_AREA = 2,
  NORMAL_SMOOTH_EDGE = 3,
  NORMAL_SMOOTH_ANGLE = 4,
};

// Which faces SubObject takes by corner count: exactly n corners, or more
// than n.
enum _SUBOBJECT_MODE : unsigned int {
  SUBOBJECT_EQUAL = 1,
  SUBOBJECT_GREATER = 3,
};

// Face counts per material id.
using CMaterialHashMap = CHashMap<unsigned int, unsigned int, unsigned int, CHashMethods<unsigned int>>;

class C3DGeomObject : public C3DBaseObject {
  XDECLARE_CREATABLE_CLASS(C3DGeomObject)
 public:
  // How faces are shown: 0 as the material (then the view) says, 1 one
  // side, 2 both sides.
  enum _faceModeEnum : unsigned int { FACEMODE_DEFAULT = 0, FACEMODE_SINGLE = 1, FACEMODE_DOUBLE = 2 };

  // Bounding-box routes: the corners of the faces, all points, and the
  // coordinates of the node in place of the object's.
  enum : unsigned int { BOX_FACES = 0x1, BOX_POINTS = 0x2, BOX_NODE = 0x100 };

  C3DGeomObject();
  // Copies the base part, the box caches, the settings and ids, and holds
  // copies of its own of the source's lists and channels.
  C3DGeomObject(const C3DGeomObject& source);
  // Takes over the caller's references to the lists; a null channel set is
  // replaced by a new empty one.
  C3DGeomObject(C3DPointList* points, C3DFaceList* faces, CDependentChannels* channels);

  // After the base record: version 1 (read only from scene archives above
  // version 2), the face list with its class tag, the point list with its
  // class tag, the channel set, then smoothing angle, face mode, smoothing
  // mode, the global texture-coordinate and vertex-colour channel ids and
  // the vertex-colour factor. A stored face list whose corners index no
  // stored point is refused.
  void Serialize(CXArchive& ar) override;

  C3DFaceList* GetFaceList() const { return m_faces; }
  C3DPointList* GetPointList() const { return m_points; }
  CDependentChannels* GetChannels() const { return m_channels; }
  unsigned int GetFaceNbr() const { return m_faces != nullptr ? m_faces->GetSize() : 0; }
  unsigned int GetPointNbr() const { return m_points != nullptr ? unsigned(m_points->GetSize()) : 0; }

  // Store a new list (taking over the caller's reference) and invalidate
  // with faces (2), points (1) or the changed marker (2048); the list held
  // before is given back when release is true. The list already held
  // changes nothing.
  virtual void SetFaceList(C3DFaceList* faces, bool release);
  virtual void SetPointList(C3DPointList* points, bool release);
  virtual void SetChannels(CDependentChannels* channels, bool release);

  unsigned int AddChannel(CChannel* channel, unsigned int id);
  CChannel* GetChannelByID(unsigned int id, unsigned int type) const { return m_channels->GetChannelByID(id, type); }
  CChannel* GetChannelByIndex(unsigned int index, unsigned int mask, bool skipInvalid) const {
    return m_channels->GetChannelByIndex(index, mask, skipInvalid);
  }
  // The set's face (point) normal channel brought up to date for this
  // object; null for curves and groups.
  CFaceNormalChannel* GetFaceNormalChannel();
  CPointNormalChannel* GetPointNormalChannel();

  // ---- settings
  // The stored angle (radians), or the scene's when it is -1; fromScene
  // tells which.
  float GetSmoothAngle(bool* fromScene = nullptr) const;
  // Clamped to 0..pi unless -1; a change invalidates the point and
  // explicit normals.
  void SetSmoothAngle(float angle);
  _NormalSmoothMode GetSmoothMode(bool* fromScene = nullptr) const;
  void SetSmoothMode(_NormalSmoothMode mode);
  _faceModeEnum GetFaceMode() const { return _faceModeEnum(m_faceMode); }
  void SetFaceMode(_faceModeEnum mode);
  unsigned int GetGlobalUVWChannel() const { return m_globalUVWChannel; }
  void SetGlobalUVWChannel(unsigned int id);
  unsigned int GetGlobalVCChannel(float& factor) const {
    factor = m_vcFactor;
    return m_globalVCChannel;
  }
  void SetGlobalVCChannel(unsigned int id, float factor);

  // ---- materials
  // The face list's front/back pair counts (built on first use); null
  // without face list.
  const CFBMaterialHashMap* GetFBMaterialsHashMap();
  // Face counts per material id (the back sides too with withBack); the
  // number of ids, 0 without face list.
  unsigned int GetMaterialsHashMap(CMaterialHashMap& counts, bool withBack, bool reset);
  bool HasBackFaceMaterials() const;
  bool HasDifferentFrontAndBackUVChannel(const CGeomInfo* info, int mapType) const;
  // Whether the matching faces (whose flags hold all of mask, as state
  // says) are triangles; false for kinds other than polygon objects and
  // patches, for an emptied object and without face list.
  bool IsTriangular(_FACE_PROPERTIES mask, bool state) const;

  // ---- editing (geom_object_edit.cpp)
  // Releases the spare room of the lists and the channel set.
  void FreeExtra();
  // Removes the invalid channels, those whose type the mask (0xFFFFFFFF:
  // all) leaves out (keep) or names (!keep), those whose faces do not match
  // the object's or carry no data, and those without lists.
  void CleanChannels(unsigned int mask, bool keep);
  // Reverses the matching faces and the same faces of the channels; false
  // without face list or for an emptied object.
  bool FlipNormals(_FACE_PROPERTIES mask, bool state);
  // Orients the faces consistently, the channel faces in step; true when
  // faces were turned.
  bool UnifyNormals();
  // The face list's sort with the channels (mode: FACESORT_* flags).
  bool SortFaces(unsigned int mode);
  // Transforms points and channels; a matrix within 0.005 of the identity
  // does nothing (false); a mirror reverses the faces.
  bool MatrixTransform(const C4x4TMatrix<float>& matrix) override;
  // Triangulates the matching faces of more than three corners, with the
  // channels of the types; true when the face list was replaced.
  bool Triangulate(unsigned int channelTypes, _FACE_PROPERTIES mask, bool state);
  // Merges adjacent coplanar faces within angle (radians), the channels of
  // the types in step; the channels of other types are dropped when no
  // channel takes part. True when faces were merged.
  bool MergeCoplanarFaces(double angle, unsigned int channelTypes);
  // Merges the points closer than distance (relative to the smallest extent
  // of the box unless absolute) and then the equal values of the channels
  // of the types; filterCount pairs of (point flag mask, mode) follow. A
  // cancel leaves the object unchanged (false).
  bool Weld3DPoints(double distance, bool absolute, unsigned int channelTypes, unsigned int filterCount, ...);
  bool ReplaceMaterial(unsigned int from, unsigned int to);
  // Every face side takes the new id of its original id in map once.
  bool ReplaceMaterials(const CHashMap<unsigned int, unsigned int, unsigned int, CHashMethods<unsigned int>>& map);
  // Old channel keys (id, type) to new ids: the global texture-coordinate
  // (type 1) and vertex-colour (type 4) ids, the object's own channels and
  // the channels that the scene's materials of this object's faces use.
  // Renaming the vertex-colour channel resets its factor to 1.
  using ChannelIDMap = std::map<std::pair<unsigned int, unsigned int>, unsigned int>;
  void ChangeChannelID(C3DScene* scene, const ChannelIDMap& ids);
  // How the scene layer renames the channels of the scene's material of an
  // id (nothing when no material has it); by default the scene layer's
  // own, and null puts it back.
  using MaterialChannelRenamer = void (*)(C3DScene& scene, unsigned int materialId, const ChannelIDMap& ids);
  static void SetMaterialChannelRenamer(MaterialChannelRenamer renamer);

  // ---- concatenation and extraction (concatenation reads the scene's nodes
  // and materials through the hooks of geom_object_scene.h, the extraction
  // is in object_extract.cpp)
  // Rebuilds this object from the objects of the nodes, each placed in
  // this object's coordinates by its node transform at the scene's current
  // time, with the channels of the same id and type joined. The filter
  // chooses faces, follows each face taken and asks for the texture
  // channels of one material. False, leaving the points and faces as they
  // were, when no node gives geometry or a node shows this object itself.
  bool Concatenate(C3DScene* scene, const CXArray<C3DSceneNode*>& nodes, C3DConcatenateFilter* filter = nullptr);
  // The same over objects, untransformed; false for an empty array. The
  // objects stay in their scenes.
  bool Concatenate(C3DScene* scene, const CXArray<C3DGeomObject*>& objects, C3DConcatenateFilter* filter = nullptr);
  // A new polygon object of the faces with n corners (mode 1) or more than
  // n (mode 3), faces with flags 0x1 or 0x2 never taken; null when none.
  C3DObject* SubObject(unsigned int n, _SUBOBJECT_MODE mode);
  // A new polygon object of the listed faces (those with flags 0x1 or 0x2
  // left out) with the points they use, numbered as first met, and the
  // channels in step; null for an empty list or selection. An index past
  // the faces throws CXInvalidArgException.
  C3DObject* SubObject(const unsigned int* faces, unsigned int count);
  // Empties parts and appends one new object per group of faces connected
  // through edges; nothing when the object is one piece. The number of
  // parts; they belong to the caller.
  unsigned int ExplodeIntoIsolatedParts(CXArray<C3DGeomObject*>& parts);

  // ---- bounds
  // The box of the faces' corners (BOX_FACES) or of all points
  // (BOX_POINTS) whose flags match mask as state says (mask 0: all), in
  // object coordinates or, with BOX_NODE, through the node's transform.
  // Unmasked object-coordinate boxes are cached until points or faces
  // change. False when the box is a single point or empty.
  bool GetBoundingBox(C3DTBBox<float>& box, unsigned int flags, unsigned int mask = 0, bool state = true,
                      C3DSceneNode* node = nullptr);
  bool GetBoundingBox(C3DTPoint<float>& min, C3DTPoint<float>& max, unsigned int flags, unsigned int mask = 0,
                      bool state = true, C3DSceneNode* node = nullptr);
  // The middle of the box of all points; false without point list.
  bool GetCG(C3DTPoint<float>& centre);

  // ---- the protocol
  // The sum of the lists' checksums; with flag 0x10 the lists of every
  // channel that is neither invalid nor generated as well.
  unsigned int GetChecksum(unsigned int flags) const override;
  // Regenerates pending texture coordinates, then the base update.
  bool Update(C3DScene* scene, unsigned int flags) override;
  // Marks the lists changed and drops the boxes as the bits say, asks for
  // the generated texture coordinates and refreshes the channels, then the
  // base invalidation.
  void Invalidate(unsigned int flags, bool set) override;
  // Marks the refreshable channels of the types out of date; true (and the
  // changed marker set) when any was.
  bool InvalidateChannels(unsigned int types) override;
  // The update flags, boxes, settings and global channels of source, then
  // the base part.
  void InheritFlags(const C3DBaseObject& source, int flags) override;
  // List-level properties of source's lists and copies of its channels of
  // the types, then its flags.
  void Inherit(const C3DGeomObject& source, unsigned int types, unsigned int copyFlags);
  // Removes what is no longer used.
  virtual void Clean();
  // Makes the generated texture-coordinate channels of the materials; true
  // when one was made or refreshed.
  bool GenerateUVW(C3DScene* scene, unsigned int properties);
  // One texture-coordinate channel holding, face by face, the coordinates
  // of the channel that the face's material reads its diffuse map from;
  // its id becomes the global texture-coordinate channel id. With
  // removeSources the merged channels go. The id, or kNoChannelID.
  unsigned int GlobalizeChannels(C3DScene* scene, bool removeSources);
  // Splits the points on the seams of the channels of the types so that
  // each distinct value around a point gets a point of its own; the split
  // channels then hold one value per object point and use the object's
  // corners. Split points and their copies get pointFlag, changed faces
  // faceFlag. groups receives, per split point, the point and its copies;
  // preSplit the faces as they were. markOnly only flags and fills groups
  // (with the indices the copies would get). True when a seam point touches
  // more than one face.
  bool DisconnectBorderFaces(unsigned int typeMask, unsigned int pointFlag, unsigned int faceFlag,
                             class CGroupMap* groups = nullptr, bool markOnly = false,
                             C3DFaceList* preSplit = nullptr);

 protected:
  // The materials part of ChangeChannelID, with the object's own channels.
  void ChangeMaterialsChannelID(C3DScene* scene, const ChannelIDMap& ids);
  // The projection of one material map into the texture-coordinate channel
  // of the side's id (made when missing); the id, or kNoChannelID.
  unsigned int CreateUVWChannel(class CMaterialMap* map, unsigned int materialId, bool front);
  // A new channel of the type (not yet added) whose face i holds the values
  // of face i in the channel that entries name for the face's material;
  // entries pair a channel id with a material id, and those naming no
  // channel of the object are dropped. Null when nothing is left or no
  // value was taken.
  using MaterialChannels = std::vector<std::pair<unsigned int, unsigned int>>;
  CChannel* MakeGlobalChannel(MaterialChannels*& entries, _Channel3DType type);
  // Gives back the three lists.
  ~C3DGeomObject() override;

  // The initial state: no lists, no scene, default settings, and channels
  // or a new empty set.
  void InitObject(CDependentChannels* channels);
  // Copies lists and channels into destination; flag 0x10 shares this
  // object instead.
  bool InternalCopy(C3DBaseObject*& destination, int flags, C3DObjectCreator* creator) const override;
  // The box of one route computed afresh, through matrix when given.
  bool ComputeBox(C3DTBBox<float>& box, unsigned int flags, unsigned int mask, bool state,
                  C4x4TMatrix<float>* matrix);

  // Boxes of the point list and of the points the faces use, in object
  // coordinates.
  C3DTBBox<float> m_pointBox;
  C3DTBBox<float> m_faceBox;
  // -1: the scene's angle applies.
  float m_smoothAngle = -1.0f;
  // 0: the scene's mode applies.
  unsigned int m_smoothMode = 0;
  // 0 default, 1 single-sided, 2 double-sided.
  unsigned int m_faceMode = 0;
  C3DFaceList* m_faces = nullptr;
  C3DPointList* m_points = nullptr;
  CDependentChannels* m_channels = nullptr;
  unsigned int m_globalUVWChannel = kNoChannelID;
  unsigned int m_globalVCChannel = kNoChannelID;
  float m_vcFactor = 1.0f;
};

// The polygon object.
class C3DObject : public C3DGeomObject {
  XDECLARE_CREATABLE_CLASS(C3DObject)
 public:
  C3DObject();
  C3DObject(C3DPointList* points, C3DFaceList* faces, CDependentChannels* channels);
  C3DObject(const C3DObject& source) : C3DGeomObject(source) {}

  // Gives the object new lists: faceCount faces with room for corners
  // corners each and pointCount points; with uvw and uvwCount both non-zero
  // also a texture-coordinate channel of uvwCount values whose faces match
  // the object's, added under the id channel (or the next free one).
  bool Init(int pointCount, int faceCount, int corners, int uvw, int uvwCount, unsigned int channel);

 protected:
  ~C3DObject() override {}
};

// A curve: its points in order, a material and the curve information word
// (low byte the curve type, bits 8 to 15 the curve flags).
class C3DCurve : public C3DGeomObject {
  XDECLARE_CREATABLE_CLASS(C3DCurve)
 public:
  C3DCurve();
  C3DCurve(const C3DCurve& source)
      : C3DGeomObject(source), m_materialId(source.m_materialId), m_curveInfo(source.m_curveInfo) {}

  // The geometric record, then version 1 (read only from scene archives
  // above version 2) and the material id.
  void Serialize(CXArchive& ar) override;

  unsigned int GetMaterialID() const { return m_materialId; }
  void SetMaterialID(unsigned int id) { m_materialId = id; }
  void SetCurveInfo(unsigned int info) { m_curveInfo = info; }
  unsigned int GetCurveType() const { return m_curveInfo & 0xFFu; }
  unsigned int GetCurveFlags() const { return m_curveInfo & 0xFF00u; }

 protected:
  ~C3DCurve() override {}

  unsigned int m_materialId = 0;
  unsigned int m_curveInfo = 0;
};
