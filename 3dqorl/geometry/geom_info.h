// CGeomInfo: the bundle that geometric operations take in place of separate
// lists. It names the scene, node and object being worked on, the lists the
// operation reads (source point list, face list, channel set) and the lists
// it produces (destination slots), and may own any of the six lists,
// releasing them when it is destroyed.
//
// The geometry containers see the scene, the node, the object and the
// channel sets only as declared names; the members that reach into them go
// through the object model's hooks (object_hooks.h).
#pragma once

#include <cstdint>

#include "3dqorl/geometry/channel_lists.h"
#include "3dqorl/geometry/face_list.h"
#include "3dqorl/geometry/point_list.h"
#include "3dqorl/geometry/point_list_3d.h"
#include "3dqorl/geometry/vector_list.h"

class C3DFaceList;
class C3DScene;
class C3DSceneNode;
class C3DBaseObject;
class C3DGeomObject;
class CDependentChannels;

class CGeomInfo {
 public:
  // Ownership bits.
  enum : uint8_t {
    OWN_SRC_POINTS = 0x1,
    OWN_DST_POINTS = 0x2,
    OWN_SRC_FACES = 0x4,
    OWN_DST_FACES = 0x8,
    OWN_SRC_CHANNELS = 0x10,
    OWN_DST_CHANNELS = 0x20,
  };

  CGeomInfo() {}
  // Binds the object, its scene and, for a geometric object, its own lists
  // as the sources.
  explicit CGeomInfo(C3DBaseObject* object);
  // As above with the node; without an object the node's object is taken.
  CGeomInfo(C3DSceneNode* node, C3DBaseObject* object);
  // Only the two source lists.
  CGeomInfo(CFaceList* faces, CPointList* points) : m_srcPoints(points), m_srcFaces(faces) {}
  // Releases every owned, non-null slot: source points, destination points,
  // source faces, destination faces, source channels, destination channels.
  virtual ~CGeomInfo();
  // A member-wise copy would share the owned lists.
  CGeomInfo(const CGeomInfo&) = delete;
  CGeomInfo& operator=(const CGeomInfo&) = delete;

  // Rebinds as the node-and-object constructor; ownership is dropped and
  // the lists held before are not released.
  void Init(C3DSceneNode* node, C3DBaseObject* object);
  void SetScene(C3DScene* scene) { m_scene = scene; }
  // Replace both slots of a kind; own & 0x1 adds ownership of the source,
  // own & 0x2 of the destination. The lists held before are not released.
  void SetPointList(CPointList* source, CPointList* destination, unsigned int own);
  void SetFaceList(CFaceList* source, CFaceList* destination, unsigned int own);
  void SetChannels(CDependentChannels* source, CDependentChannels* destination, unsigned int own);

  C3DScene* GetScene() const { return m_scene; }
  C3DSceneNode* GetNode() const { return m_node; }
  C3DBaseObject* GetBaseObject() const { return m_object; }
  C3DGeomObject* GetGeomObject() const;
  unsigned int GetOwnership() const { return m_own; }

  // The accessors below detach the slot when detach is true: the slot
  // becomes null and its ownership bit is dropped. The typed forms do not
  // check the kind of the list.
  CPointList* GetSrcPointList(bool detach = false) { return Take(m_srcPoints, OWN_SRC_POINTS, detach); }
  C3DPointList* GetSrc3DPointList(bool detach = false) {
    return static_cast<C3DPointList*>(GetSrcPointList(detach));
  }
  const C3DPointList* GetSrc3DPointList() const { return static_cast<const C3DPointList*>(m_srcPoints); }
  CUVWPointList* GetSrcUVWPointList(bool detach = false) {
    return static_cast<CUVWPointList*>(GetSrcPointList(detach));
  }
  CVCPointList* GetSrcVCPointList(bool detach = false) { return static_cast<CVCPointList*>(GetSrcPointList(detach)); }
  CWeightPointList* GetSrcWeightPointList(bool detach = false) {
    return static_cast<CWeightPointList*>(GetSrcPointList(detach));
  }
  C3DVectorList* GetSrcNormalPointList(bool detach = false) {
    return static_cast<C3DVectorList*>(GetSrcPointList(detach));
  }
  CFaceList* GetSrcFaceList(bool detach = false) { return Take(m_srcFaces, OWN_SRC_FACES, detach); }
  C3DFaceList* GetSrc3DFaceList(bool detach = false);
  CUVWFaceList* GetSrcUVWFaceList(bool detach = false) { return static_cast<CUVWFaceList*>(GetSrcFaceList(detach)); }
  CVCFaceList* GetSrcVCFaceList(bool detach = false) { return static_cast<CVCFaceList*>(GetSrcFaceList(detach)); }
  CWeightFaceList* GetSrcWeightFaceList(bool detach = false) {
    return static_cast<CWeightFaceList*>(GetSrcFaceList(detach));
  }
  CNormalFaceList* GetSrcNormalFaceList(bool detach = false) {
    return static_cast<CNormalFaceList*>(GetSrcFaceList(detach));
  }
  CDependentChannels* GetSrcChannels(bool detach = false) { return Take(m_srcChannels, OWN_SRC_CHANNELS, detach); }
  C3DPointList* GetDst3DPointList(bool detach = false) {
    return static_cast<C3DPointList*>(Take(m_dstPoints, OWN_DST_POINTS, detach));
  }
  C3DFaceList* GetDst3DFaceList(bool detach = false);
  CDependentChannels* GetDstChannels(bool detach = false) { return Take(m_dstChannels, OWN_DST_CHANNELS, detach); }

  // Channels of the source (destination) set, 0 without one.
  int GetChannelSize() const;
  int GetDstChannelSize() const;
  // The face lists (value lists) of channel index of the source and of the
  // destination set; both sets must hold it (CXInvalidArgException
  // otherwise).
  void GetChannelFaceList(int index, CFaceList*& source, CFaceList*& destination) const;
  void GetChannelPointList(int index, CPointList*& source, CPointList*& destination) const;

 private:
  template <class T>
  T* Take(T*& slot, uint8_t bit, bool detach) {
    T* held = slot;
    if (detach) {
      slot = nullptr;
      m_own = uint8_t(m_own & ~bit);
    }
    return held;
  }

  uint8_t m_own = 0;
  C3DScene* m_scene = nullptr;
  C3DSceneNode* m_node = nullptr;
  C3DBaseObject* m_object = nullptr;
  CPointList* m_srcPoints = nullptr;
  CPointList* m_dstPoints = nullptr;
  CFaceList* m_srcFaces = nullptr;
  CFaceList* m_dstFaces = nullptr;
  CDependentChannels* m_srcChannels = nullptr;
  CDependentChannels* m_dstChannels = nullptr;
};
