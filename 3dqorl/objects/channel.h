// CChannel: one attribute channel of a polygon object (texture coordinates,
// vertex colours, weights, normals). A channel holds its own value list and,
// for most kinds, its own face list that mirrors the object's face list face
// by face and corner by corner: corner k of channel face i holds the index of
// the value used at corner k of object face i. The base class carries what
// every kind shares: the id and type, the property word, the custom data,
// the connection graph from object points to channel values, the generic
// clean and weld, copying and the stored record. CChannelInfo is the
// (id, type) key under which a channel set files its channels.
#pragma once

#include <cstdint>

#include "3dqorl/geometry/face_list.h"
#include "3dqorl/geometry/face_records.h"
#include "3dqorl/geometry/matrix.h"
#include "3dqorl/geometry/point_list.h"
#include "qorltools/files/custom_data.h"
#include "qorltools/runtime/hash_map.h"
#include "qorltools/runtime/xarray.h"
#include "qorltools/runtime/xobject.h"
#include "qorltools/runtime/xstring.h"

class CGeomInfo;
class CDependentChannels;

// Channel types, one bit per kind; masks combine them.
enum _Channel3DType : unsigned int {
  CHANNEL_UVW = 1,
  CHANNEL_VC = 4,
  CHANNEL_WEIGHT = 8,
  CHANNEL_POINT_NORMAL = 16,
  CHANNEL_FACE_NORMAL = 32,
  CHANNEL_EXPLICIT_NORMAL = 64,
};

// Every channel type.
inline constexpr unsigned int kAllChannelTypes = 0xFFFF;
// No channel: an id not given, or a lookup that found nothing.
inline constexpr unsigned int kNoChannelID = 0xFFFFFFFFu;

// The channel property word.
enum _CHANNEL_PROPERTIES : unsigned int {
  // The channel no longer matches its object.
  CHANNEL_INVALID = 0x1,
  // The channel holds computed content that invalidation refreshes.
  CHANNEL_REFRESHABLE = 0x2,
  // The computed content must be recomputed before use.
  CHANNEL_OUTDATED = 0x4,
  // Made by the library, not taken from the source data.
  CHANNEL_GENERATED = 0x8,
  // Corners whose value is unset (point flag 0x4) stay out of the
  // connection graph.
  CHANNEL_SKIP_UNSET = 0x10,
  // Temporary mark of texture-coordinate channels while objects are
  // concatenated.
  CHANNEL_CONCATENATION_MARK = 0x1000000,
};

// One entry of a connection-graph record: the channel value used at one
// corner and the face of that corner. The first entry of every non-empty
// record is the header {0xFFFFFFFF, corner count of the object point}.
struct _ChannelConnectionInfo {
  int32_t value;
  int32_t face;
};
static_assert(sizeof(_ChannelConnectionInfo) == 8);

// One record per object point, 16-bit entry counts.
using CChannelConnectionGraph = CSimpleCollection<_ChannelConnectionInfo, uint16_t>;

// The key of a channel within a set: id and type.
struct CChannelInfo {
  unsigned int id = kNoChannelID;
  unsigned int type = 0;

  CChannelInfo() = default;
  CChannelInfo(unsigned int channelId, unsigned int channelType) : id(channelId), type(channelType) {}
  // The key of channel; the default key for null.
  explicit CChannelInfo(const class CChannel* channel);
  bool operator==(const CChannelInfo& other) const = default;
};

// Thomas Wang's 32-bit integer hash of the id, plus the type.
template <>
struct CHashMethods<CChannelInfo> {
  static unsigned int HashKey(const CChannelInfo& key);
  static bool CompareKeys(const CChannelInfo& a, const CChannelInfo& b) { return a == b; }
};

class CChannel : public CXObject, public CInstanciatedObject {
 public:
  explicit CChannel(unsigned int id);
  // Two channels would hold the same lists with one share between them; a
  // channel is duplicated only through Copy.
  CChannel(const CChannel&) = delete;
  CChannel& operator=(const CChannel&) = delete;

  // A new channel of that kind and id (weights: one value per object
  // point, no face list); null for any other type.
  static CChannel* Create(_Channel3DType type, unsigned int id);
  // A new face list of the class that a channel of type keeps; null for
  // face normals and unknown types.
  static CFaceList* CreateFaceList(unsigned int type);
  // The kind's name for display; empty for an unknown type.
  static CXTString<wchar_t> GetTypeString(unsigned int type);

  // The channel record: version 1, type, properties, id, has-face-list,
  // face list record, has-value-list, value list record, custom data. The
  // version is read only when the scene archive's version is above 2. A
  // record of another type than this kind's, corners that index no value,
  // or a face list where this kind keeps none is refused.
  void Serialize(CXArchive& ar) override;
  // Base: no coordinates to swap or transform.
  virtual bool SwapCoordinates(unsigned int code);
  // Transforms the values first to last (-1: the end) whose flags hold
  // every bit of filter as set says.
  virtual bool MatrixTransform(const C4x4TMatrix<float>& matrix, _POINT_PROPERTIES filter, bool set, int first,
                               int last);
  // Whether cleaning the face list also removes repeated corners.
  virtual bool CleanRemoveDuplicateIndex();
  // Follows a clean of the object: faceMap and pointMap give, for every old
  // object face or point, its new index or 0xFFFFFFFF when it goes. True
  // when the channel changed.
  virtual bool Clean(CGeomInfo* info, CXArray<unsigned int, unsigned int>* faceMap,
                     CXArray<unsigned int, unsigned int>* pointMap);
  // Merges the values that Compare accepts and that are used at the same
  // object point; true when a corner changed.
  virtual bool Weld(CGeomInfo* info, double tolerance);
  // Whether two values count as equal within tolerance.
  virtual bool Compare(const CPt* a, const CPt* b, double tolerance) const;
  // Whether another channel holds equal data.
  virtual bool Compare(const CChannel* other) const;
  // True for kinds that are wholly derived and never stored.
  virtual bool CanBeRecomputed();

  // A new channel of the same kind with the property word, list-level
  // properties and custom data of this one. Flag 1 keeps the id; flag 8,
  // or an invalid channel, copies no values (and a refreshable channel's
  // copy is then out of date). Null for a channel of no known kind.
  CChannel* Copy(unsigned int flags) const;

  unsigned int GetChannelID() const { return m_id; }
  unsigned int GetType() const { return m_type; }
  CXTString<wchar_t> GetTypeString() const { return GetTypeString(m_type); }
  CPointList* GetPointList() const { return m_points; }
  CFaceList* GetFaceList() const { return m_faces; }
  // Take over the caller's share of list; the list held before is given
  // back when release is true. The same list again changes nothing.
  void SetPointList(_Channel3DType type, CPointList* list, bool release);
  void SetFaceList(_Channel3DType type, CFaceList* list, bool release);
  CCustomData& GetCustomData() { return m_customData; }
  const CCustomData& GetCustomData() const { return m_customData; }

  unsigned int GetFlags() const { return m_properties; }
  void SetFlag(unsigned int properties, bool set) {
    m_properties = set ? (m_properties | properties) : (m_properties & ~properties);
  }
  bool IsFlagSet(unsigned int mask) const { return (m_properties & mask) == mask; }
  bool IsOneFlagSet(unsigned int mask) const { return (m_properties & mask) != 0; }
  // The property word of source, and the list-level properties of its
  // lists (where both channels have the list).
  void Inherit(const CChannel& source);
  void FreeExtra();

  // ---- connection graph
  // Takes one use of the graph, building it when there is none or when the
  // channel's or the object's face list changed since it was built.
  void InitGraph(CGeomInfo* info);
  // Gives one use back; the last one frees the graph.
  void DeleteGraph();
  int GetGraphUsers() const { return m_graphUsers; }
  // The entries of an object point's record after its header, their number
  // and the header's corner count; null and 0 without graph or record.
  const _ChannelConnectionInfo* GetChannelPointsConnectedToPoint(int point, int& count, int& corners) const;
  const _ChannelConnectionInfo* GetChannelPointsConnectedToPoint(int point, int& count) const;
  // The value that face uses at the object point; null when the graph has
  // no such entry or the value index is past the value list.
  CPt* GetChannelPointIndex(int face, int point) const;

 protected:
  friend class CDependentChannels;

  ~CChannel() override;

  void SetChannelID(unsigned int id) { m_id = id; }
  // Builds the graph over the object faces of info; needs both face lists
  // and the object's point list.
  void CreateGraph(CGeomInfo* info);
  // Frees the graph whatever its users.
  void FreeGraph();
  // After the value clean: every corner follows the remap, and a face that
  // lost a value it used keeps no values.
  void RenumberCorners(const CXArray<unsigned int, unsigned int>& remap);

  unsigned int m_id;
  unsigned int m_type = 0;
  unsigned int m_properties = 0;
  // One share of each list held.
  CPointList* m_points = nullptr;
  CFaceList* m_faces = nullptr;
  CCustomData m_customData;

 private:
  CChannelConnectionGraph* m_graph = nullptr;
  int32_t m_graphUsers = 0;
  uint32_t m_objectFaceStamp = 0;
  uint32_t m_ownFaceStamp = 0;
};
