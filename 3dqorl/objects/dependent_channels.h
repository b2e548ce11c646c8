// CDependentChannels: the channel set of one geometric object. It keeps its
// channels in insertion order and files the key (id, type) of each in a hash
// table, so that ids stay unique per type: each type's ids start at 100 x the
// position of its bit (texture coordinates 100, vertex colours 300, weights
// 400, point normals 500, face normals 600, explicit normals 700). The set
// holds one share of each channel.
//
// A channel belongs to a type mask when its type shares a bit with the mask;
// a mask of 0 selects no channel, except in GetChannelByIndex, where it
// means the plain array position.
#pragma once

#include "3dqorl/objects/channel.h"
#include "qorltools/runtime/hash_map.h"
#include "qorltools/runtime/xarray.h"

class CUVWFaceList;
class CUVWPointList;
class CVCFaceList;
class CVCPointList;
class CNormalFaceList;
class C3DVectorList;
class CSpecNormalChannel;
class CFaceNormalChannel;
class CPointNormalChannel;

class CDependentChannels : public CXObject, public CInstanciatedObject {
 public:
  CDependentChannels();
  static CDependentChannels* Create() { return new CDependentChannels; }
  // Two sets would hold the same channels with one share each; sets are
  // copied through operator= and CopyChannels, which copy the channels.
  CDependentChannels(const CDependentChannels&) = delete;

  // Empties this set and adds a copy of every source channel, ids kept
  // where free; a null source only empties.
  CDependentChannels& operator=(const CDependentChannels& source);
  CDependentChannels& operator=(const CDependentChannels* source);

  // Version 1, the count of the channels that are stored (those that cannot
  // be recomputed), then per channel its class tag and record. Reading
  // empties the set first and files each channel read under its stored id,
  // or the next free one when the key is taken.
  void Serialize(CXArchive& ar) override;

  int GetSize() const { return m_channels.GetSize(); }

  // ---- adding
  // Adds channel (the set takes over the caller's share) under id, or under
  // its own id for 0xFFFFFFFF; a key already taken gives the next free id
  // from there. The id the channel ends up with; 0xFFFFFFFF for null.
  unsigned int AddChannel(CChannel* channel, unsigned int id);
  // A new channel of that kind added under id (0xFFFFFFFF: the type's next
  // free id); null for a type that is not one of the six.
  CChannel* AddChannel(_Channel3DType type, unsigned int id);

  // ---- lookups
  // The first channel with that id and exactly that type (any type for 0).
  CChannel* GetChannelByID(unsigned int id, unsigned int type) const;
  CChannel* GetChannelByID(unsigned int id, CFaceList*& faces, CPointList*& values, unsigned int type) const;
  // Mask 0: the channel at that array position. Otherwise the index-th
  // channel of the mask in set order, invalid ones not counted when
  // skipInvalid.
  CChannel* GetChannelByIndex(unsigned int index, unsigned int mask = 0, bool skipInvalid = false) const;
  // Mask 0: the array position; otherwise the index-th valid channel of the
  // mask; with its lists (null when none).
  CChannel* GetChannelByIndex(unsigned int index, CFaceList*& faces, CPointList*& values, unsigned int mask) const;
  CChannel* GetUVWChannelByIndex(unsigned int index, CUVWFaceList*& faces, CUVWPointList*& values) const;
  CChannel* GetVCChannelByIndex(unsigned int index, CVCFaceList*& faces, CVCPointList*& values) const;
  // The first channel of that id and type exactly 1 (or 4), invalid ones
  // included.
  CChannel* GetUVWChannelByID(unsigned int id, CUVWFaceList*& faces, CUVWPointList*& values) const;
  CChannel* GetVCChannelByID(unsigned int id, CVCFaceList*& faces, CVCPointList*& values) const;
  // The position of the channel found by id and type among the channels of
  // its type (invalid ones not counted when skipInvalid; an invalid
  // channel itself then gives 0xFFFFFFFF); 0xFFFFFFFF when not found.
  unsigned int GetChannelIndex(unsigned int id, unsigned int type, bool skipInvalid) const;
  // The array position of channel, -1 when absent.
  int GetChannelIndex(const CChannel* channel) const;
  // The type at an array position, 0 past the end.
  unsigned int GetChannelType(int position) const;
  // Empties positions and appends the array positions of the channels of
  // the mask; their number.
  int GetChannels(unsigned int mask, CXArray<unsigned int, unsigned int>& positions, bool skipInvalid) const;
  int GetChannelsNumber(unsigned int mask, bool skipInvalid) const;
  // The first valid explicit-normal channel; null when none (nothing made).
  CSpecNormalChannel* GetSpecNormalChannel() const;
  CSpecNormalChannel* GetSpecNormalChannel(CNormalFaceList*& faces, C3DVectorList*& vectors) const;
  // The first valid face (point) normal channel; a new one is added when
  // there is none. Its values are not computed here.
  CFaceNormalChannel* GetFaceNormalChannel();
  CPointNormalChannel* GetPointNormalChannel();

  // ---- ids
  // 100 x the position of the type's bit (from 1); 0xFFFFFFFF unless the
  // type has exactly one bit.
  static unsigned int GetFirstChannelIDByType(unsigned int type);
  // Gives the channel GetChannelByIndex (index, mask, skipInvalid) the id
  // newId, or the next free one from there; the id it ends up with,
  // 0xFFFFFFFF when there is no such channel.
  unsigned int ModifyChannelIDByIndex(unsigned int newId, unsigned int index, unsigned int mask, bool skipInvalid);
  // The same for the channel GetChannelByID (id, type).
  unsigned int ModifyChannelIDByID(unsigned int newId, unsigned int id, unsigned int type);

  // ---- removing (release gives back the set's share)
  bool RemoveChannel(CChannel* channel, bool release);
  bool RemoveChannelByID(unsigned int id, unsigned int mask, bool release);
  bool RemoveChannelByIndex(unsigned int index, unsigned int mask, bool release);
  bool RemoveChannelsByType(unsigned int mask, bool release);
  // From the last channel of the mask to the first, removes those whose
  // IsFlagSet (properties) equals value; false for properties 0.
  bool RemoveChannelsByFlag(unsigned int properties, unsigned int mask, bool value, bool release);
  // Releases every channel and empties the table and the array.
  void RemoveAll();

  // ---- whole-set operations over the channels of a mask
  void SetFlag(unsigned int mask, unsigned int properties, bool set);
  // Marks every refreshable channel out of date; true if any.
  bool InvalidateChannels(unsigned int mask);
  bool SwapCoordinates(unsigned int code, unsigned int mask);
  // Nothing (false) for a matrix within 0.005 of the identity in every
  // element; otherwise every channel transforms its whole value range.
  bool MatrixTransform(const C4x4TMatrix<float>& matrix, unsigned int mask, _POINT_PROPERTIES filter, bool set);
  bool Weld(CGeomInfo* info, double tolerance, unsigned int mask);
  // Cleans every channel after a clean of the object (maps as in
  // CChannel::Clean), last to first; channels left invalid are removed and
  // released. The number of channels that changed.
  int CleanChannels(CGeomInfo* info, CXArray<unsigned int, unsigned int>* faceMap,
                    CXArray<unsigned int, unsigned int>* pointMap);
  // Copies the channels of the mask from source. Flags: 1 keep ids, 2 skip
  // invalid channels, 4 keep this set's channels (append), 8 copy without
  // values, 0x10 skip generated channels, 0x20 share the channel instead of
  // copying it. positions, when given, receives the source position of
  // every channel added. The number added.
  int CopyChannels(const CDependentChannels* source, unsigned int mask, unsigned int flags,
                   CXArray<unsigned int, unsigned int>* positions = nullptr);
  void FreeExtra();
  // Clears point flags 0x7000 of the object's points, then marks the seams
  // of the valid texture-coordinate channels (mask bit 1), the colour
  // breaks (bit 4) and the normal breaks (bit 64); true when a channel ran.
  bool InitBreakFlags(CGeomInfo* info, unsigned int mask, float textureTolerance, int colourTolerance,
                      float normalAngle);

 protected:
  ~CDependentChannels() override;

  // The first free id from start upwards for type (start 0xFFFFFFFF: the
  // type's first id); 0xFFFFFFFF for type 0.
  unsigned int GetNextChannelID(unsigned int start, unsigned int type) const;
  // Removes the channel at an array position with its key; nothing past the
  // end.
  void RemoveAt(int position, bool release);

 private:
  static bool InMask(const CChannel* channel, unsigned int mask) { return (channel->GetType() & mask) != 0; }
  // Gives channel a free id from newId up and files its new key.
  unsigned int Rekey(CChannel* channel, unsigned int newId);

  CXArray<CChannel*, CChannel*> m_channels;
  CHashTable<CChannelInfo> m_keys;
};
