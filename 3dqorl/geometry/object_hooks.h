// What the geometry containers ask of the object model and the scene above
// them. A geometry bundle names objects, nodes, scenes and channel sets that
// the containers see only as declared names; the face-list members that keep
// channels in step, merge faces or read materials reach them through these
// hooks. The object model and the scene install their tables when the
// library loads; without them an object has no scene and no lists, a channel
// set is empty, and a material uses no texture-coordinate channel.
#pragma once

#include <vector>

#include "qorltools/runtime/xarray.h"

class C3DBaseObject;
class C3DFaceList;
class C3DGeomObject;
class C3DScene;
class C3DSceneNode;
class CChannel;
class CDependentChannels;
class CFaceList;
class CGeomInfo;
class CPointList;
struct C3DEdge;

// The lists of one channel of a set, with the two channel properties the
// face operations look at.
struct CChannelLists {
  CFaceList* faces = nullptr;
  CPointList* points = nullptr;
  bool invalid = false;    // the channel no longer follows the faces
  bool generated = false;  // computed from the object: cleaning leaves it alone
};

// A destination channel of a merge with its source counterpart (the same
// id and type): the lists the merge writes and reads, the source channel
// for its seam test.
struct CMergeChannel {
  const CChannel* source = nullptr;
  CFaceList* sourceFaces = nullptr;
  CFaceList* destinationFaces = nullptr;
  CPointList* sourceValues = nullptr;
  CPointList* destinationValues = nullptr;
  unsigned int type = 0;
};

// Installed by the object model.
struct CGeometryObjectHooks {
  C3DBaseObject* (*nodeObject)(C3DSceneNode& node) = nullptr;
  C3DScene* (*objectScene)(C3DBaseObject& object) = nullptr;
  C3DGeomObject* (*geomObject)(C3DBaseObject* object) = nullptr;
  // The object's own point list, face list and channel set.
  void (*objectLists)(C3DGeomObject& object, CPointList*& points, CFaceList*& faces,
                      CDependentChannels*& channels) = nullptr;
  int (*channelCount)(const CDependentChannels& set) = nullptr;
  // False when the set holds no channel at index.
  bool (*channelAt)(const CDependentChannels& set, int index, CChannelLists& lists) = nullptr;
  void (*addRef)(CDependentChannels& set) = nullptr;
  void (*release)(CDependentChannels& set) = nullptr;
  // Removes the faces that faceMap drops from every channel of the set and
  // cleans their values; above 0 when a channel changed.
  int (*cleanChannels)(CDependentChannels& set, const CGeomInfo* info, CXArray<unsigned int, unsigned int>* faceMap,
                       CXArray<unsigned int, unsigned int>* pointMap) = nullptr;
  // The channels of a triangulation: the source channels of the kinds asked
  // for become a shared set read as the bundle's source, and the destination
  // set receives one empty counterpart of each; counterpart gets, for each
  // channel added to the destination, the index of its shared source.
  void (*triangulationChannels)(CGeomInfo& info, unsigned int channelTypes, std::vector<int>& counterpart) = nullptr;
  // After the faces are written: each counterpart indexes the values of its
  // shared source.
  void (*shareChannelValues)(CGeomInfo& info, const std::vector<int>& counterpart) = nullptr;
  // The channels of a merge, one per destination channel that has a source
  // counterpart; CXInvalidArgException when the sets cannot be merged into
  // (a channel shared by both, channel faces without a source, a source
  // face list of another face count, a missing destination list).
  void (*mergeChannels)(const CDependentChannels& source, const CDependentChannels& destination,
                        unsigned int faceCount, std::vector<CMergeChannel>& channels) = nullptr;
  // Whether the channel sees a seam on edge between faces a and b, in the
  // order the edge graph lists them.
  bool (*isSeam)(const CGeomInfo* info, const CMergeChannel& channel, const C3DEdge& edge, int a, int b) = nullptr;
  // Whether both ids name one and the same texture-coordinate channel of
  // the set (false when either names none).
  bool (*sameUVWChannel)(const CDependentChannels& set, int a, int b) = nullptr;
};

// Installed by the scene: the materials of the bundle's scene.
struct CGeometrySceneHooks {
  // The id of the texture-coordinate channel that the map of type of the
  // scene's material uses on one side; -1 without scene, material or map.
  int (*materialChannel)(const CGeomInfo& info, unsigned int material, int type, bool front) = nullptr;
};

void SetGeometryObjectHooks(const CGeometryObjectHooks& hooks);
void SetGeometrySceneHooks(const CGeometrySceneHooks& hooks);
const CGeometryObjectHooks& GetGeometryObjectHooks();
const CGeometrySceneHooks& GetGeometrySceneHooks();

// The channel-set calls of the geometry containers, through the hooks; a
// null set, like a missing hook, holds no channel.
int GeomChannelCount(const CDependentChannels* set);
bool GeomChannelAt(const CDependentChannels* set, int index, CChannelLists& lists);
void GeomAddRefChannels(CDependentChannels* set);
void GeomReleaseChannels(CDependentChannels* set);
