// The object model's answers to the geometry containers: the object a node
// shows, an object's scene and lists, the channels of a set, and the channel
// work of cleaning, triangulating and merging faces. Installed when the
// library loads.
#include <vector>

#include "3dqorl/geometry/geom_info.h"
#include "3dqorl/geometry/object_hooks.h"
#include "3dqorl/objects/dependent_channels.h"
#include "3dqorl/objects/face_merge.h"
#include "3dqorl/objects/geom_object.h"
#include "3dqorl/objects/scene_links.h"

namespace {

void ObjectLists(C3DGeomObject& object, CPointList*& points, CFaceList*& faces, CDependentChannels*& channels) {
  points = object.GetPointList();
  faces = object.GetFaceList();
  channels = object.GetChannels();
}

bool ChannelAt(const CDependentChannels& set, int index, CChannelLists& lists) {
  const CChannel* channel = index >= 0 ? set.GetChannelByIndex(unsigned(index)) : nullptr;
  if (channel == nullptr) return false;
  lists.faces = channel->GetFaceList();
  lists.points = channel->GetPointList();
  lists.invalid = channel->IsFlagSet(CHANNEL_INVALID);
  lists.generated = channel->IsFlagSet(CHANNEL_GENERATED);
  return true;
}

int CleanChannels(CDependentChannels& set, const CGeomInfo* info, CXArray<unsigned int, unsigned int>* faceMap,
                  CXArray<unsigned int, unsigned int>* pointMap) {
  return set.CleanChannels(const_cast<CGeomInfo*>(info), faceMap, pointMap);
}

// The source channels of the kinds asked for, shared, become the bundle's
// source set; the destination set gets one counterpart of each: the same
// kind, id and properties, without values.
void TriangulationChannels(CGeomInfo& info, unsigned int channelTypes, std::vector<int>& counterpart) {
  CDependentChannels* sourceChannels = info.GetSrcChannels(false);
  CDependentChannels* shared = CDependentChannels::Create();
  for (int i = 0; i < sourceChannels->GetSize(); ++i) {
    CChannel* channel = sourceChannels->GetChannelByIndex(unsigned(i));
    if (!(channel->GetType() & channelTypes) || channel->IsFlagSet(CHANNEL_GENERATED)) continue;
    channel->AddRef();
    shared->AddChannel(channel, kNoChannelID);
  }
  CDependentChannels* destinationSet = info.GetDstChannels(false);
  const bool fresh = destinationSet == nullptr;
  if (fresh) destinationSet = CDependentChannels::Create();
  for (int i = 0; i < shared->GetSize(); ++i) {
    CChannel* empty = shared->GetChannelByIndex(unsigned(i))->Copy(0x1 | 0x8);
    if (empty == nullptr) continue;
    destinationSet->AddChannel(empty, kNoChannelID);
    counterpart.push_back(i);
  }
  // The bundle now reads the shared set; a source set it owned would
  // otherwise never be released (the shared set holds its own references
  // to the channels it took).
  const bool ownedSource = (info.GetOwnership() & CGeomInfo::OWN_SRC_CHANNELS) != 0;
  info.SetChannels(shared, destinationSet, fresh ? 3 : 1);
  if (ownedSource) DeleteMe(sourceChannels);
}

void ShareChannelValues(CGeomInfo& info, const std::vector<int>& counterpart) {
  CDependentChannels* shared = info.GetSrcChannels(false);
  CDependentChannels* destinationSet = info.GetDstChannels(false);
  const int first = destinationSet->GetSize() - int(counterpart.size());
  for (size_t i = 0; i < counterpart.size(); ++i) {
    CChannel* source = shared->GetChannelByIndex(unsigned(counterpart[i]));
    CChannel* target = destinationSet->GetChannelByIndex(unsigned(first + int(i)));
    if (source == nullptr || target == nullptr || source->GetPointList() == nullptr) continue;
    source->GetPointList()->AddRef();
    target->SetPointList(_Channel3DType(source->GetType()), source->GetPointList(), true);
  }
}

const bool g_installed = [] {
  CGeometryObjectHooks hooks;
  hooks.nodeObject = [](C3DSceneNode& node) { return GetSceneNodeObject(node); };
  hooks.objectScene = [](C3DBaseObject& object) { return object.GetScene(); };
  hooks.geomObject = [](C3DBaseObject* object) { return C3DBaseObject::ToGeomObject(object); };
  hooks.objectLists = &ObjectLists;
  hooks.channelCount = [](const CDependentChannels& set) { return set.GetSize(); };
  hooks.channelAt = &ChannelAt;
  hooks.addRef = [](CDependentChannels& set) { set.AddRef(); };
  hooks.release = [](CDependentChannels& set) { DeleteMe(&set); };
  hooks.cleanChannels = &CleanChannels;
  hooks.triangulationChannels = &TriangulationChannels;
  hooks.shareChannelValues = &ShareChannelValues;
  hooks.mergeChannels = &MergeChannelPairs;
  hooks.isSeam = &IsMergeSeam;
  hooks.sameUVWChannel = [](const CDependentChannels& set, int a, int b) {
    const CChannel* channel = set.GetChannelByID(a, CHANNEL_UVW);
    return channel != nullptr && channel == set.GetChannelByID(b, CHANNEL_UVW);
  };
  SetGeometryObjectHooks(hooks);
  return true;
}();

}  // namespace
