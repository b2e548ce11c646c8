// CMRBaseObject: the reading side of one multiresolution object. It owns the
// object's contraction stream, receives the object's header block and data
// block from a reader (possibly in pieces while a file downloads), keeps the
// object's level counts and its current level, and replays the stream to any
// key-frame level. It stores no geometry itself: points, faces, UV points and
// UV faces are reached through the pure virtual storage operations of a
// subclass (CMRObject keeps them in plain arrays).
//
// CMatSortHelper lists the current faces grouped by material, so that a
// caller can draw or export one material at a time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tessarincore/decimation/mr_object_properties.h"
#include "tessarincore/multiresolution/mr_array.h"
#include "tessarincore/multiresolution/mr_contractions.h"

class CMRReader;
class CMRBaseObject;

// The current faces sorted by material: one entry per material slot with
// faces, in slot order, each naming its run in the sorted face array.
class CMatSortHelper {
 public:
  struct Entry {
    uint16_t slot;
    uint32_t materialId;
    uint32_t first;
    uint32_t count;
  };

  CMatSortHelper() = default;
  CMatSortHelper(const CMatSortHelper&) = default;
  CMatSortHelper& operator=(const CMatSortHelper&) = default;
  virtual ~CMatSortHelper() = default;

  // The number of entries (the number of material slots).
  unsigned int GetMaterialNbr() const { return m_entries.GetSize(); }
  // Null when i is not below the entry count; otherwise the entry's
  // material id and face count, and its first face index in the sorted array.
  const unsigned int* GetSortIndex(unsigned short i, unsigned int& id, unsigned int& count) const;

 protected:
  friend class CMRBaseObject;
  void Free() {
    m_entries.RemoveAll();
    m_faces.RemoveAll();
  }

  CMRArray<Entry> m_entries;
  CMRArray<unsigned int> m_faces;
};

class CMRBaseObject {
 public:
  CMRBaseObject();
  // A copy has its own arrays and its own reference to the stream; it is not
  // attached to the reader, which feeds only the object it was given.
  CMRBaseObject(const CMRBaseObject& other);
  CMRBaseObject& operator=(const CMRBaseObject& other);

 protected:
  // Every scalar member to its default: threshold 1.0, previous ratio -1.0,
  // all else 0 or null.
  virtual void Init();
  // Applies the header values: magic target, the UV, colour and normal
  // counters. False without a stream or before its header is parsed.
  virtual bool PrepareGeometry();
  // The final adjustment once the last atom of a complete stream is applied.
  virtual bool AdjustGeometry();
  // Brackets one replay. A rebuild starts again from an empty geometry.
  virtual void PrepareChanges(CMRContractions::_ParsingInfo& info, unsigned int target, bool rebuild);
  virtual void ReleaseChanges(CMRContractions::_ParsingInfo& info);

  // Storage operations: the three point indices of a face, its material
  // slot, the three floats of a point, the three UV indices of a channel's
  // face and the coordinates of a channel's UV point. The adding and the
  // getting forms reach the same element.
  virtual unsigned int* AddFace(unsigned int face) = 0;
  virtual unsigned int* GetFaceIndexes(unsigned int face) = 0;
  virtual void SetFaceMaterial(unsigned int face, unsigned short slot) = 0;

 public:
  // The material id of a face.
  virtual unsigned int GetFaceMaterial(unsigned int face) const = 0;

 protected:
  virtual float* AddPoint(unsigned int point) = 0;
  virtual float* GetPoint(unsigned int point) = 0;
  virtual unsigned int* AddUVFace(unsigned char channel, unsigned int face, bool flag) = 0;
  virtual unsigned int* GetUVIndexes(unsigned char channel, unsigned int face) = 0;
  virtual float* AddUVPoint(unsigned char channel, unsigned int index) = 0;
  virtual float* GetUVPoint(unsigned char channel, unsigned int index) = 0;
  // A hint that the texture faces of face (channels 0 to count - 1) are
  // rewritten next; storages with arrays of their own ask for them.
  void PrefetchUVFaces(unsigned int, unsigned int) {}

 public:
  // Tells the reader that the object goes away, then releases the reader
  // and the stream.
  virtual ~CMRBaseObject();

  // Replays to a level (flags MRRATIO_RATIO: the ratio between the lowest
  // and the full level; MRRATIO_AT_MOST: count points, at most the full
  // point count; neither: count points as given; MRRATIO_POINTS: a locked
  // object reports points; MRRATIO_IGNORE_LOCK: also a locked object). The
  // object stops only after key-frame atoms. The point count after the
  // call; 0 when no replay is possible.
  virtual int SetObjectRatio(double ratio, int count, unsigned int flags);
  // The current level becomes the only one; the stream is released.
  virtual void FreezeObject();
  // A bitmap of the material arrived; nothing here.
  virtual void MaterialChanged(unsigned int materialId);
  // Applies a header block; false when it is refused.
  virtual bool SetMRHeader(const void* data, size_t size);
  // Appends data-block bytes; false without a stream, for no bytes and when
  // the stream refuses them.
  virtual bool AddMRData(const void* data, size_t size);

  // With a reader: holds a reference to it and takes the 1-based id.
  void SetMRID(CMRReader* reader, unsigned int id);
  unsigned int GetMRID() const { return m_nMRID; }
  CMRReader* GetReader() const { return m_pReader; }
  CMRContractions* GetContractions() const { return m_pContractions; }

  size_t GetMRDataSize() const;
  size_t GetMRTargetSize() const;
  // The byte offset of the last applied atom; 0 when none is applied.
  uint64_t GetDataAmount() const;

  void GetCurrentSize(int& faces, int& points) const {
    faces = m_nCurFaces;
    points = m_nCurPoints;
  }
  void GetMinSize(int& faces, int& points) const {
    faces = m_nMinFaces;
    points = m_nMinPoints;
  }
  void GetMaxSize(int& faces, int& points) const {
    faces = m_nMaxFaces;
    points = m_nMaxPoints;
  }
  int GetRemovableFaceNbr() const { return m_nMaxFaces - m_nMinFaces; }
  int GetRemovablePtNbr() const { return m_nMaxPoints - m_nMinPoints; }
  // On faces; 1.0 when the lowest and the full face counts are equal.
  double GetCurrentRatio() const;
  double GetPreviousRatio() const;
  // Where the magic target lies between the lowest and the full point
  // count, in 0..1; 1.0 when the two are equal.
  double GetMagicRatio() const;

  unsigned int GetMagicTarget() const { return m_nMagicTarget; }
  void SetMagicTarget(unsigned int target) { m_nMagicTarget = target; }
  double GetProgressiveThreshold() const { return m_dProgressiveThreshold; }
  // 0 stores 0.0001; any other value at most 1.0.
  void SetProgressiveThreshold(double x);
  void SetProgressive(bool on) { SetMultiResFlag(MROBJECT_PROGRESSIVE, on); }
  void SetAutoUpdate(bool on) { SetMultiResFlag(MROBJECT_AUTO_UPDATE, on); }
  void LockRatio(bool on) { SetMultiResFlag(MROBJECT_RATIO_LOCKED, on); }
  bool IsRatioLocked() const { return IsMultiResFlagSet(MROBJECT_RATIO_LOCKED); }
  bool IsComplete() const { return IsMultiResFlagSet(MROBJECT_COMPLETE); }
  bool IsLimitReached() const { return IsMultiResFlagSet(MROBJECT_LIMIT_REACHED); }
  bool HasNewDataAvailable() const { return IsMultiResFlagSet(MROBJECT_NEW_DATA); }
  bool IsMultiResFlagSet(unsigned int mask) const { return (m_nFlags & mask) == mask; }

  int GetDetailLimit() const { return m_nDetailLimit; }
  // A new limit clears the limit-reached flag and the key-frame limit.
  void SetDetailLimit(int n);

  const unsigned int* GetMaterials(unsigned int& count) const;
  bool HasMaterial(unsigned int id) const;
  bool OneUVPerVertex() const { return m_pContractions && m_pContractions->OneUVPerVertex(); }
  bool PerVertex() const { return m_pContractions && m_pContractions->PerVertex(); }

  // True when automatic updating is on, new data is there and the magic
  // target is 0 or not reached.
  bool NeedUpdate() const;
  // Replays newly arrived data; true when the point count changed.
  bool Update();
  // The number of material slots (0 before the header values are applied).
  unsigned short SortByMaterials(CMatSortHelper& helper) const;

 protected:
  void SetMultiResFlag(unsigned int mask, bool on) {
    if (on)
      m_nFlags |= mask;
    else
      m_nFlags &= ~mask;
  }
  void SetMinSize(int faces, int points) {
    m_nMinFaces = faces;
    m_nMinPoints = points;
  }
  void SetMaxSize(int faces, int points) {
    m_nMaxFaces = faces;
    m_nMaxPoints = points;
  }
  // The UV points added so far to a channel.
  unsigned int GetUVCount(unsigned int channel) const {
    return channel < m_uvCounters.GetSize() ? m_uvCounters[channel] : 0;
  }
  bool IsInChanges() const { return m_bInChanges; }
  void SetInChanges(bool on) { m_bInChanges = on; }
  unsigned int GetNextAtom() const { return m_nNextAtom; }

  // Applies the records of one indexed atom (after its start record)
  // through the storage operations. A subclass whose operations are final
  // replays through ApplyAtomTo with itself (mr_atom_replay.h).
  virtual void ApplyAtom(unsigned int index, const CMRContractions::_ParsingInfo& info);
  template <class Storage>
  void ApplyAtomTo(Storage& storage, unsigned int index, const CMRContractions::_ParsingInfo& info);

 private:
  template <class Storage, int Q>
  void ApplyRecords(Storage& storage, const unsigned char* atom, const unsigned char* end,
                    const CMRContractions::_ParsingInfo& info);
  // Back to an empty geometry: what a rebuild starts from.
  void ClearReplayState();
  // Releases reader and stream and frees the arrays.
  void ReleaseAll();
  void CopyFrom(const CMRBaseObject& other);

  CMRReader* m_pReader = nullptr;
  CMRContractions* m_pContractions = nullptr;
  double m_dProgressiveThreshold = 1.0;
  unsigned int m_nMagicTarget = 0;
  unsigned int m_nFlags = 0;
  unsigned int m_nMRID = 0;
  int m_nDetailLimit = 0;
  int m_nKeyFrameLimit = 0;
  int m_nMaxFaces = 0, m_nMinFaces = 0, m_nCurFaces = 0;
  int m_nMaxPoints = 0, m_nMinPoints = 0, m_nCurPoints = 0;
  CMRArray<unsigned int> m_uvCounters;
  CMRArray<unsigned int> m_vcCounters;
  CMRArray<unsigned int> m_nrCounters;
  double m_dPreviousRatio = -1.0;
  int m_nKeyFramePoints = 0;
  int m_nAtomsUnderLimit = 0;
  bool m_bInChanges = false;
  // Set while the replay steps back below the detail limit.
  bool m_bCorrecting = false;
  unsigned int m_nAtomsAtLastUpdate = 0;
  unsigned int m_nNextAtom = 0;
  unsigned int m_nKeyFramesApplied = 0;
  unsigned short m_nCurrentMaterial = 0;
  CMRArray<unsigned int> m_materialFaceCounters;
  CMRArray<unsigned int> m_materialIds;
  CMRArray<unsigned int> m_uvBindings;
};
