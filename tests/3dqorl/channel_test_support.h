// Helpers of the tests that give geometry bundles real channels: a channel
// of one kind whose lists are the test's own, added to a set under its id.
#pragma once

#include "3dqorl/objects/channel.h"
#include "3dqorl/objects/channel_kinds.h"
#include "3dqorl/objects/dependent_channels.h"

namespace chtest {

// A channel of type and id; a face list or value list given replaces the
// kind's own (the channel takes over the caller's share), a null one keeps
// it.
inline CChannel* MakeChannel(_Channel3DType type, unsigned int id, CFaceList* faces = nullptr,
                             CPointList* values = nullptr) {
  CChannel* channel = CChannel::Create(type, id);
  if (faces != nullptr) channel->SetFaceList(type, faces, true);
  if (values != nullptr) channel->SetPointList(type, values, true);
  return channel;
}

// Adds channel to set under its own id (the set takes over the share).
inline CChannel* Add(CDependentChannels& set, CChannel* channel) {
  set.AddChannel(channel, channel->GetChannelID());
  return channel;
}

// Both at once.
inline CChannel* AddChannel(CDependentChannels& set, _Channel3DType type, unsigned int id,
                            CFaceList* faces = nullptr, CPointList* values = nullptr) {
  return Add(set, MakeChannel(type, id, faces, values));
}

}  // namespace chtest
