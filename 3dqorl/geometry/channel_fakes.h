// The least of the channel, object and scene classes that the geometry
// containers use: a channel with its value list and face list, the channel
// set of a geometric object, the object kinds and the scene node that a
// geometry bundle binds, and the face lists of the channels. The channel and
// object subsystem gives these their full behaviour.
#pragma once

#include <cstdint>

#include "3dqorl/geometry/face_list.h"
#include "3dqorl/geometry/point_list.h"
#include "qorltools/runtime/xarray.h"

class C3DFaceList;
class C3DGeomObject;
class C3DScene;

// Channel types.
enum _CHANNEL_TYPE : unsigned int {
  CHANNEL_UVW = 1,
  CHANNEL_VC = 4,
  CHANNEL_WEIGHT = 8,
  CHANNEL_POINT_NORMAL = 16,
  CHANNEL_FACE_NORMAL = 32,
  CHANNEL_EXPLICIT_NORMAL = 64,
};

// The face lists of the channels: corner indices into the channel's value
// list, with the 4-byte 'FCPR' flags record.
#define XDECLARE_CHANNEL_FACE_LIST(name)                               \
  class name : public CFaceList {                                      \
    XDECLARE_CREATABLE_CLASS(name)                                     \
   public:                                                             \
    explicit name(CFaceList* source = nullptr) : CFaceList(source) {} \
    using CFaceList::operator=;                                        \
    CFace* CreateFace() const override { return new CFace; }           \
    ~name() override {}                                                \
  };

XDECLARE_CHANNEL_FACE_LIST(CUVWFaceList)
XDECLARE_CHANNEL_FACE_LIST(CVCFaceList)
XDECLARE_CHANNEL_FACE_LIST(CNormalFaceList)
XDECLARE_CHANNEL_FACE_LIST(CWeightFaceList)
#undef XDECLARE_CHANNEL_FACE_LIST

// The value lists of the channels.
#define XDECLARE_CHANNEL_POINT_LIST(name, methods, type)                                         \
  class name : public CPointList {                                                               \
    XDECLARE_CREATABLE_CLASS(name)                                                               \
   public:                                                                                      \
    explicit name(name* source = nullptr) : CPointList(source) {                                 \
      SetMethods(new methods);                                                                   \
      RequireElementType(FCC(type));                                                             \
    }                                                                                            \
    ~name() override { RemoveAll(); }                                                            \
    using CPointList::operator=;                                                                 \
  };

XDECLARE_CHANNEL_POINT_LIST(CUVWPointList, CUVWPointMethods, "UVWP")
XDECLARE_CHANNEL_POINT_LIST(CVCPointList, CVCPointMethods, "VCPT")
XDECLARE_CHANNEL_POINT_LIST(CWeightPointList, CWeightPointMethods, "WGPT")
#undef XDECLARE_CHANNEL_POINT_LIST

// One attribute channel: its type, id, flags, value list and face list (one
// share of each held).
class CChannel : public CInstanciatedObject {
 public:
  CChannel(unsigned int type, int id) : m_type(type), m_id(id) {}

  unsigned int GetType() const { return m_type; }
  int GetChannelID() const { return m_id; }
  CFaceList* GetFaceList() const { return m_faces; }
  CPointList* GetPointList() const { return m_points; }
  bool IsFlagSet(unsigned int flag) const { return (m_flags & flag) == flag; }
  void SetFlags(unsigned int flags) { m_flags = flags; }
  // Takes over the caller's share of list.
  void SetPointList(unsigned int type, CPointList* list, bool);
  void SetFaceList(CFaceList* list);

 protected:
  ~CChannel() override;

 private:
  unsigned int m_type;
  int m_id;
  unsigned int m_flags = 0;
  CFaceList* m_faces = nullptr;
  CPointList* m_points = nullptr;
};

// The channel set of a geometric object (one share of each channel held).
class CDependentChannels : public CInstanciatedObject {
 public:
  CDependentChannels() {}

  int GetSize() const { return m_channels.GetSize(); }
  // Null out of range.
  CChannel* GetChannelByIndex(int index) const;
  CChannel* GetChannelByIndex(int index, CFaceList*& faces, CPointList*& points) const;
  // The channel of that id (and type, when not 0), or null.
  CChannel* GetChannelByID(int id, unsigned int type) const;
  // CXInvalidArgException out of range.
  CChannel* operator[](int index) const;
  // Takes over the caller's share of channel.
  void Add(CChannel* channel) { m_channels.Add(channel); }

 protected:
  ~CDependentChannels() override;

 private:
  CXArray<CChannel*, CChannel*> m_channels;
};

class C3DSceneNode;

class C3DBaseObject {
 public:
  explicit C3DBaseObject(C3DScene* scene = nullptr) : m_scene(scene) {}
  virtual ~C3DBaseObject() {}
  C3DScene* GetScene() const { return m_scene; }
  virtual bool IsGeomObject() const { return false; }
  // The object as a geometric object, null for other kinds.
  C3DGeomObject* GetGeomObject();

 private:
  C3DScene* m_scene;
};

// A geometric object: its own point list, face list and channel set (not
// owned here).
class C3DGeomObject : public C3DBaseObject {
 public:
  C3DGeomObject(C3DScene* scene, CPointList* points, CFaceList* faces, CDependentChannels* channels)
      : C3DBaseObject(scene), m_points(points), m_faces(faces), m_channels(channels) {}
  bool IsGeomObject() const override { return true; }
  CPointList* GetPointList() const { return m_points; }
  CFaceList* GetFaceList() const { return m_faces; }
  CDependentChannels* GetChannels() const { return m_channels; }

 private:
  CPointList* m_points;
  CFaceList* m_faces;
  CDependentChannels* m_channels;
};

class C3DSceneNode {
 public:
  explicit C3DSceneNode(C3DBaseObject* object = nullptr) : m_object(object) {}
  C3DBaseObject* GetBaseObject(int) const { return m_object; }

 private:
  C3DBaseObject* m_object;
};
