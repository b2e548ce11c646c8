// CMultiresolutionObject: a reduced polygon object that moves between its
// coarsest level and its full resolution without reducing again.
// CMultiresolutionObject1 is its one implementation: it holds every point
// and face of the full-resolution object, ordered from coarse to fine, and
// the contraction log of the reduction, which it replays forwards
// (contracting) or backwards (splitting points again) from the current
// level.
//
// The geometry: the points and faces of the coarsest level come first, then
// the removed points and faces in the reverse order of their removal. A face
// that does not exist at the current level carries FACE_INVALID and is
// skipped by every geometry query; the current point count counts the
// points that live faces use.
//
// No locks: one object is moved by one thread at a time.
#pragma once

#include <cstdint>
#include <vector>

#include "3dqorl/objects/geom_object.h"
#include "qorltools/runtime/xarray.h"
#include "tessarincore/decimation/mr_object_properties.h"

class C3DSceneNode;
class C3DExtObject;
class CSceneOptimizer;
class CTrackContractions;
class CFaceList;
class CPointList;
class CNormalFaceList;
class C3DVectorList;

class CMultiresolutionObject : public C3DObject {
  XDECLARE_RUNTIME_CLASS(CMultiresolutionObject)
 public:
  C3DSceneNode* GetSrcNode() const { return m_srcNode; }
  void SetSrcNode(C3DSceneNode* node) { m_srcNode = node; }
  C3DExtObject* GetExtObject() const { return m_extObject; }
  // A null object is ignored.
  void SetExtObject(C3DExtObject* object) {
    if (object != nullptr) m_extObject = object;
  }
  CSceneOptimizer* GetOptimizer() const { return m_optimizer; }
  void SetOptimizer(CSceneOptimizer* optimizer) { m_optimizer = optimizer; }
  // After this, ratios are the object's own.
  void DetachOptimizer() { m_optimizer = nullptr; }
  // Forgets the reducible object (its scene is gone).
  void DetachExtObject() { m_extObject = nullptr; }

  using C3DObject::Init;
  // Every field back to its initial value.
  virtual void Init();
  virtual unsigned int GetMagicTarget() const { return m_magicTarget; }
  virtual void SetMagicTarget(unsigned int target) { m_magicTarget = target; }
  virtual double GetCurrentRatio() const = 0;
  virtual int GetRemovableFaceNbr() const = 0;
  virtual int GetRemovablePtNbr() const = 0;
  virtual void GetMinSize(int& faces, int& points) const = 0;
  virtual void GetMaxSize(int& faces, int& points) const = 0;
  virtual void GetCurrentSize(int& faces, int& points) const = 0;
  // The face (mode MRRATIO_FACES) or point count a ratio gives; limited
  // tells whether the scene's progressive mapping left the object whole.
  virtual int GetTargetCount(double ratio, unsigned int mode, bool& limited) const = 0;
  virtual void SetMinSize(int faces, int points) = 0;
  virtual void SetMaxSize(int faces, int points) = 0;
  virtual void LockRatio(bool lock) = 0;
  virtual bool IsRatioLocked() const = 0;
  // All bits of flags set.
  virtual bool IsMultiResFlagSet(_MROBJECT_PROPERTIES flags) const = 0;
  virtual void SetMultiResFlag(_MROBJECT_PROPERTIES flags, bool set) = 0;
  virtual void SetProgressive(bool on) = 0;
  // 0 stores the smallest threshold; other values at most 1.
  virtual void SetProgressiveThreshold(double threshold) = 0;
  virtual double GetProgressiveThreshold() const = 0;
  // Replays to a level (mode: the MRRATIO_ bits); the current point count
  // when the mode counts points, else the current face count.
  virtual int SetObjectRatio(double ratio, int count, unsigned int mode) = 0;
  // Makes the current level permanent.
  virtual void FreezeObject();
  // The last ratio set, and whether the last level was set by a count.
  virtual double GetLastKnownRatio(bool& unknown) const {
    unknown = m_ratioUnknown;
    return m_lastKnownRatio;
  }

 protected:
  CMultiresolutionObject(CSceneOptimizer* optimizer, C3DExtObject* object, C3DSceneNode* node);
  ~CMultiresolutionObject() override;

  // The links, the magic target and the ratio fields are copied into a
  // multiresolution copy; a copy of another class holds the current level
  // only.
  bool InternalCopy(C3DBaseObject*& destination, int flags, C3DObjectCreator* creator) const override;
  void FreeTextureArrays();

  C3DSceneNode* m_srcNode = nullptr;
  C3DExtObject* m_extObject = nullptr;
  CSceneOptimizer* m_optimizer = nullptr;
  // Face list and value list of every texture-coordinate channel, by the
  // channel numbers the log uses.
  CXArray<CFaceList*> m_textureFaces;
  CXArray<CPointList*> m_texturePoints;
  unsigned int m_magicTarget = 0;
  bool m_ratioUnknown = true;
  double m_lastKnownRatio = 1.0;
};

class CMultiresolutionObject1 : public CMultiresolutionObject {
  XDECLARE_RUNTIME_CLASS(CMultiresolutionObject1)
 public:
  // Empty geometry with the three links.
  CMultiresolutionObject1(CSceneOptimizer* optimizer, C3DExtObject* object, C3DSceneNode* node);

  void Init() override;
  double GetCurrentRatio() const override;
  int GetRemovableFaceNbr() const override { return m_maxFaces - m_minFaces; }
  int GetRemovablePtNbr() const override { return m_maxPoints - m_minPoints; }
  void GetMinSize(int& faces, int& points) const override { faces = m_minFaces, points = m_minPoints; }
  void GetMaxSize(int& faces, int& points) const override { faces = m_maxFaces, points = m_maxPoints; }
  void GetCurrentSize(int& faces, int& points) const override { faces = m_curFaces, points = m_curPoints; }
  int GetTargetCount(double ratio, unsigned int mode, bool& limited) const override;
  void SetMinSize(int faces, int points) override { m_minFaces = faces, m_minPoints = points; }
  void SetMaxSize(int faces, int points) override { m_maxFaces = faces, m_maxPoints = points; }
  void LockRatio(bool lock) override { SetMultiResFlag(MROBJECT_RATIO_LOCKED, lock); }
  bool IsRatioLocked() const override { return IsMultiResFlagSet(MROBJECT_RATIO_LOCKED); }
  bool IsMultiResFlagSet(_MROBJECT_PROPERTIES flags) const override { return (m_flags & flags) == unsigned(flags); }
  void SetMultiResFlag(_MROBJECT_PROPERTIES flags, bool set) override {
    m_flags = set ? (m_flags | flags) : (m_flags & ~unsigned(flags));
  }
  void SetProgressive(bool on) override { SetMultiResFlag(MROBJECT_PROGRESSIVE, on); }
  void SetProgressiveThreshold(double threshold) override;
  double GetProgressiveThreshold() const override { return m_progressiveThreshold; }
  int SetObjectRatio(double ratio, int count, unsigned int mode) override;
  void FreezeObject() override;

  // Fills the texture arrays and sets the current level: at full
  // resolution every contraction counts as undone; otherwise every one as
  // applied and the log is replayed back to full resolution. Always true.
  bool PrepareGeometry(bool atFullResolution);
  // The geometric clean, only once the object has no log.
  void Clean() override;

  CTrackContractions* GetTrackInfo() const { return m_track; }
  // Takes over the caller's reference; the log held before is released.
  void SetTrackInfo(CTrackContractions* log);

 protected:
  ~CMultiresolutionObject1() override;

 private:
  // Where the records of one contraction lie, found once ahead of its
  // replay: the kind 1 record, the offsets from it of the first records
  // after it, and where the walk goes on in place when there are more
  // (null: nothing more to apply).
  struct ContractionRecords {
    static constexpr unsigned int kMaxRecords = 30;
    uint8_t* begin = nullptr;
    uint8_t* rest = nullptr;
    const uint8_t* end = nullptr;
    unsigned int count = 0;
    uint16_t at[kMaxRecords];
  };
  // Finds the records of contraction e and asks the cache for what its
  // replay touches: the kept point, the flags of the faces it removes and
  // the corners it rewrites. False outside the log.
  bool FindRecords(int e, ContractionRecords& records) const;
  // Applies one contraction of the log: up splits its removed point again,
  // down contracts it.
  void ReplayContraction(const ContractionRecords& records, bool up);
  // What the rarer records of one contraction need: its direction and
  // points, the face of the last corner record, the normal lists.
  struct ReplayState {
    bool up = false;
    int removed = 0, kept = 0;
    int face = -1;
    bool normalsLooked = false;
    CNormalFaceList* normalFaces = nullptr;
    C3DVectorList* normals = nullptr;
  };
  // A record of a kind other than 4 or 5, with the int32 at its offset 4.
  void ReplayOtherRecord(uint8_t* record, int value, ReplayState& state);
  // A texture value (kind 2) or a normal (kind 3) swapped with its record.
  void SwapValue(uint8_t* record, ReplayState& state);
  void LookUpNormals(ReplayState& state) const;
  // The corners and flags word of every face, reached directly during a
  // replay; rebuilt when the face list changed shape since.
  void UpdateFaceAccess();
  // The first corner and the flags word of face f (f checked by the caller).
  int* FaceCorners(int f) const {
    return m_cornerStride != 0 ? reinterpret_cast<int*>(m_cornerBase + uint64_t(f) * m_cornerStride)
                               : m_faceCorners[size_t(f)];
  }
  uint32_t* FaceFlags(int f) const {
    return m_cornerStride != 0 ? reinterpret_cast<uint32_t*>(m_flagBase + uint64_t(f) * m_flagStride)
                               : m_faceFlags[size_t(f)];
  }
  // How many leading corners of face f a log record may rewrite (0 to 3).
  int FaceCornerCount(int f) const { return m_cornerStride != 0 ? 3 : m_faceCornerCount[size_t(f)]; }
  // Corner c of face f of texture channel ch, or null (as CornerOf).
  int* TextureCorner(unsigned int ch, int f, int c) const;
  // The face lists of the texture channels at a fixed stride where their
  // records lie so, refreshed when a list changed.
  void UpdateTextureAccess();

  // The ratio of the object for a scene ratio.
  double ObjectRatio(double ratio, unsigned int flags, bool& limited) const;

  // The log in the form the replay walks when every contraction holds only
  // removed faces, rewritten corners and texture records (the usual case
  // without normal or duplicate records): per contraction a header word
  // (removed faces in bits 0-7, rewritten corners in bits 8-15, points
  // restored in bits 16-30, texture records in bit 31), the offset of its
  // kind 1 record in the log, the kept and the removed point, then the byte
  // offset of every removed face's flags word from the first face's and of
  // every rewritten corner from the first face's first corner. With bit 31
  // a count word follows (texture corners swapped in bits 0-15, texture
  // values swapped in bits 16-31), then two words per texture corner and
  // per texture value in log order: the record's offset from the kind 1
  // record shifted left by 8 with the channel in the low byte, and the byte
  // offset of the corner from the channel's first face's first corner, or
  // of the value from the channel's first value. Derived from the log
  // once, checked as the record walk checks it, and kept while the log, the
  // point count, the face list's layout and every texture channel's lists
  // stay the same; the log itself is still where the positions, texture
  // indices and texture values are swapped.
  struct DenseLog {
    // What the texture records were resolved against, per channel.
    struct Channel {
      const CFaceList* faces = nullptr;
      uint64_t stride = 0;
      int faceCount = 0;
      const CPointList* values = nullptr;
      uint64_t valueSize = 0;
      int valueCount = 0;
      bool operator==(const Channel&) const = default;
    };
    bool usable = false;
    const CTrackContractions* log = nullptr;
    const uint8_t* logBuffer = nullptr;
    uint64_t logStamp = 0;
    int points = -1, faces = -1;
    uint64_t cornerStride = 0, flagStride = 0;
    std::vector<Channel> channels;
    std::vector<uint32_t> words;
    // Where each contraction's words start, one more at the end.
    std::vector<uint32_t> starts;
  };
  // Texture channel ch's lists as the replay sees them now.
  DenseLog::Channel TextureChannelView(unsigned int ch) const;
  // The texture records of one contraction in the dense form's words
  // (false when one is left to the record walk).
  bool AddDenseTextureRecord(const DenseLog& dense, const uint8_t* contraction, const uint8_t* record, int face,
                             std::vector<uint32_t>& corners, std::vector<uint32_t>& values) const;
  // The dense form for the log and lists as they are now (null when the
  // log holds other records or the lists have no fixed layout).
  const DenseLog* UpdateDenseLog();
  bool BuildDenseLog(DenseLog& dense) const;
  // Replays contractions e, e + step, ... through the dense form until the
  // count (faces or points) reaches the target; the last contraction
  // applied, and the last count not past the target.
  template <bool Up, bool ByFaces>
  int ReplayDense(const DenseLog& dense, int e, int target, bool& takeMinimum, int& lastNotPast);

  CTrackContractions* m_track = nullptr;
  double m_progressiveThreshold = 1.0;
  unsigned int m_flags = 0;
  int m_maxFaces = 0, m_minFaces = 0, m_curFaces = 0;
  int m_maxPoints = 0, m_minPoints = 0, m_curPoints = 0;
  bool m_notPrepared = true;
  bool m_nestedCorrection = false;
  bool m_lastUp = true;
  // The target of the last level change (-1: none) with the low byte and
  // the correction bit it was reached with.
  int m_lastTarget = -1;
  unsigned int m_lastTargetMode = 0;
  // While every face record has the same size and at least three corners
  // (a list built face by face in order), the corners and flags of face f
  // lie at a fixed stride from the first face's and no table is kept;
  // otherwise m_cornerStride is 0 and the tables below hold every face's.
  uint8_t* m_cornerBase = nullptr;
  uint8_t* m_flagBase = nullptr;
  uint64_t m_cornerStride = 0;
  uint64_t m_flagStride = 0;
  int m_accessFaces = 0;
  std::vector<int*> m_faceCorners;
  std::vector<uint32_t*> m_faceFlags;
  std::vector<uint8_t> m_faceCornerCount;
  const C3DFaceList* m_accessList = nullptr;
  unsigned int m_accessStamp = 0;
  const void* m_accessRecords = nullptr;
  // A record grown past its room moves to the end of the buffer, which
  // the used length shows even when the stamp stays.
  uint64_t m_accessUsed = 0;
  const void* m_accessFlags = nullptr;
  // Per texture channel: its face list's first corner and stride when every
  // record has one size and at least three corners (stride 0 otherwise),
  // with what the view was taken from.
  struct TextureFaceAccess {
    const CFaceList* list = nullptr;
    unsigned int stamp = 0;
    const void* records = nullptr;
    uint64_t used = 0;
    int faces = 0;
    uint8_t* base = nullptr;
    uint64_t stride = 0;
    // The view was taken from l as its records lie now (the stamp aside).
    bool SameLayout(const CFaceList* l) const;
  };
  std::vector<TextureFaceAccess> m_textureAccess;
  // The records of one contraction, for the values restored backwards.
  std::vector<uint8_t*> m_valueRecords;
  DenseLog m_dense;
  // Per texture channel, where its corners and its values start, for the
  // replay of the dense form.
  std::vector<uint8_t*> m_denseCornerBases, m_denseValueBases;
};
