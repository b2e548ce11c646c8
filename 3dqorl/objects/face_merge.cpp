// What merging coplanar faces asks of the channels: the pairs of
// destination and source channels, and the seam tests of the channel kinds.
#include "3dqorl/objects/face_merge.h"

#include <vector>

#include "3dqorl/objects/channel_kinds.h"
#include "qorltools/runtime/xexception.h"

// The seam tests are the channel kinds' own edge tests.
bool IsUVFrontier(const CGeomInfo* info, const CChannel& channel, float tolerance, const C3DEdge& edge, int faceA,
                  int faceB) {
  return static_cast<const CUVWChannel&>(channel).IsUVFrontier(const_cast<CGeomInfo*>(info), tolerance, edge, faceA,
                                                               faceB);
}

bool IsVCFrontier(const CGeomInfo* info, const CChannel& channel, int tolerance, const C3DEdge& edge, int faceA,
                  int faceB) {
  return static_cast<const CVCChannel&>(channel).IsVCFrontier(const_cast<CGeomInfo*>(info), tolerance, edge, faceA,
                                                              faceB);
}

bool IsNormalFrontier(const CGeomInfo* info, const CChannel& channel, double angle, const C3DEdge& edge, int faceA,
                      int faceB) {
  return static_cast<const CSpecNormalChannel&>(channel).IsNormalFrontier(const_cast<CGeomInfo*>(info), angle, edge,
                                                                          faceA, faceB);
}


void MergeChannelPairs(const CDependentChannels& sources, const CDependentChannels& targets,
                       unsigned int faceCount, std::vector<CMergeChannel>& channels) {
  channels.clear();
  for (int i = 0; i < targets.GetSize(); ++i) {
    CChannel* target = targets.GetChannelByIndex(i);
    if (target == nullptr) continue;
    const CChannel* source = sources.GetChannelByID(target->GetChannelID(), target->GetType());
    // A channel shared by both sets cannot be rewritten without losing its
    // source; channel faces without a source would no longer match.
    if (source == target || (source == nullptr && target->GetFaceList() != nullptr)) XThrowException<CXInvalidArgException>();
    if (source == nullptr) continue;
    CFaceList* sourceFaces = source->GetFaceList();
    // A channel face list must have one face per geometry face.
    if (sourceFaces != nullptr && sourceFaces->GetSize() != faceCount) XThrowException<CXInvalidArgException>();
    if (sourceFaces != nullptr && (target->GetFaceList() == nullptr || target->GetFaceList() == sourceFaces))
      XThrowException<CXInvalidArgException>();
    if (source->GetPointList() != nullptr && target->GetPointList() == nullptr) XThrowException<CXInvalidArgException>();
    channels.push_back({source, sourceFaces, target->GetFaceList(), source->GetPointList(), target->GetPointList(),
                        target->GetType()});
  }
}

bool IsMergeSeam(const CGeomInfo* info, const CMergeChannel& channel, const C3DEdge& edge, int a, int b) {
  switch (channel.type) {
    case CHANNEL_VC:
      return IsVCFrontier(info, *channel.source, 0, edge, a, b);
    case CHANNEL_UVW:
      return IsUVFrontier(info, *channel.source, 0.0f, edge, a, b);
    case CHANNEL_EXPLICIT_NORMAL:
      // Normals more than 10 degrees apart.
      return IsNormalFrontier(info, *channel.source, 0.17453292519943295, edge, a, b);
    default:
      return false;
  }
}
