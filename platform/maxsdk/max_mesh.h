// The triangle mesh of the 3ds Max programming interface: vertices, faces
// with smoothing groups and material ids, the vertex selection, map
// channels 0 (vertex colours) to 99 (texture coordinates), the vertex
// colour display data and the specified normals.
#pragma once

#include <memory>
#include <vector>

#include "platform/maxsdk/max_types.h"

inline constexpr int MAX_MESHMAPS = 100;

class Face {
 public:
  unsigned int v[3] = {0, 0, 0};
  unsigned int smGroup = 0;
  void setVerts(int a, int b, int c) { v[0] = unsigned(a), v[1] = unsigned(b), v[2] = unsigned(c); }
  void setSmGroup(unsigned int bits) { smGroup = bits; }
  unsigned short getMatID() const { return matId_; }
  void setMatID(unsigned short id) { matId_ = id; }
  // Visibility of the edges from corner i to corner i + 1.
  void setEdgeVisFlags(int a, int b, int c) { edgeVis_ = (a ? 1u : 0u) | (b ? 2u : 0u) | (c ? 4u : 0u); }
  int getEdgeVis(int edge) const { return (edgeVis_ >> edge) & 1u; }
 private:
  unsigned short matId_ = 0;
  unsigned int edgeVis_ = 0;
};

class TVFace {
 public:
  unsigned int t[3] = {0, 0, 0};
  TVFace() = default;
  TVFace(unsigned int a, unsigned int b, unsigned int c) : t{a, b, c} {}
  void setTVerts(int a, int b, int c) { t[0] = unsigned(a), t[1] = unsigned(b), t[2] = unsigned(c); }
  unsigned int getTVert(int i) const { return t[i]; }
};

// One map channel: its vertices and one map face per mesh face.
class MeshMap {
 public:
  bool IsUsed() const { return used_; }
  void SetUsed(bool on) { used_ = on; }
  int getNumVerts() const { return static_cast<int>(tv.size()); }
  int getNumFaces() const { return static_cast<int>(tf.size()); }
  void setNumVerts(int n) { tv.resize(static_cast<std::size_t>(std::max(n, 0))); }
  void setNumFaces(int n) { tf.resize(static_cast<std::size_t>(std::max(n, 0))); }
  std::vector<UVVert> tv;
  std::vector<TVFace> tf;
 private:
  bool used_ = false;
};

// The kind of a map channel: channel 0 holds vertex colours, every other
// channel texture coordinates.
enum MapChannelKind { MAPCHANNEL_VERTEX_COLOR = 0, MAPCHANNEL_TEXTURE = 1 };
inline MapChannelKind MapChannelID(int channel) { return channel == 0 ? MAPCHANNEL_VERTEX_COLOR : MAPCHANNEL_TEXTURE; }

// The normals of one face: a normal id per corner and whether the corner's
// normal is specified.
class MeshNormalFace {
 public:
  bool GetSpecified(int corner) const { return (specified_ >> corner) & 1u; }
  void SetSpecified(int corner, bool on = true) {
    specified_ = on ? (specified_ | (1u << corner)) : (specified_ & ~(1u << corner));
  }
  int GetNormalID(int corner) const { return ids_[corner]; }
  void SetNormalID(int corner, int id) { ids_[corner] = id; }
 private:
  int ids_[3] = {-1, -1, -1};
  unsigned int specified_ = 0;
};

class MeshNormalSpec {
 public:
  int GetNumNormals() const { return static_cast<int>(normals_.size()); }
  int GetNumFaces() const { return static_cast<int>(faces_.size()); }
  void SetNumNormals(int n) {
    normals_.resize(static_cast<std::size_t>(std::max(n, 0)));
    explicit_.resize(normals_.size(), false);
  }
  void SetNumFaces(int n) { faces_.resize(static_cast<std::size_t>(std::max(n, 0))); }
  Point3& Normal(int i) { return normals_[static_cast<std::size_t>(i)]; }
  const Point3& Normal(int i) const { return normals_[static_cast<std::size_t>(i)]; }
  MeshNormalFace& Face(int i) { return faces_[static_cast<std::size_t>(i)]; }
  const MeshNormalFace& Face(int i) const { return faces_[static_cast<std::size_t>(i)]; }
  void ClearAndFree() { normals_.clear(), explicit_.clear(), faces_.clear(), flags_ = 0; }
  unsigned int GetFlags() const { return flags_; }
  void SetFlag(unsigned int bits, bool on = true) { flags_ = on ? (flags_ | bits) : (flags_ & ~bits); }
  void SetParent(class Mesh* mesh) { parent_ = mesh; }
  // Unspecifies the corners whose normal id lies out of range.
  void CheckNormals();
  bool GetNormalExplicit(int i) const { return i >= 0 && i < GetNumNormals() && explicit_[static_cast<std::size_t>(i)]; }
  void SetNormalExplicit(int i, bool on) {
    if (i >= 0 && i < GetNumNormals()) explicit_[static_cast<std::size_t>(i)] = on;
  }
 private:
  std::vector<Point3> normals_;
  std::vector<bool> explicit_;
  std::vector<MeshNormalFace> faces_;
  unsigned int flags_ = 0;
  class Mesh* parent_ = nullptr;
};

class Mesh {
 public:
  Mesh() : maps_(MAX_MESHMAPS) {}
  Mesh(const Mesh& other);
  Mesh& operator=(const Mesh& other);

  int getNumVerts() const { return static_cast<int>(verts.size()); }
  int getNumFaces() const { return static_cast<int>(faces.size()); }
  void setNumVerts(int n);
  void setNumFaces(int n) { faces.resize(static_cast<std::size_t>(std::max(n, 0))); }
  Point3& getVert(int i) { return verts[static_cast<std::size_t>(i)]; }
  void setVert(int i, const Point3& p) { verts[static_cast<std::size_t>(i)] = p; }

  int getNumMaps() const { return static_cast<int>(maps_.size()); }
  bool mapSupport(int channel) const { return channel >= 0 && channel < getNumMaps() && maps_[std::size_t(channel)].IsUsed(); }
  // Turns a channel on, with one map face per mesh face.
  void setMapSupport(int channel, bool on = true);
  MeshMap& Map(int channel) { return maps_[static_cast<std::size_t>(channel)]; }
  const MeshMap& Map(int channel) const { return maps_[static_cast<std::size_t>(channel)]; }

  // The vertex colours shown: channel 0 by default; another channel makes
  // them an alternative array with its faces.
  void setVCDisplayData(int channel);
  int curVCChan = 0;
  const UVVert* vertColArray = nullptr;
  const TVFace* vcFaceData = nullptr;

  // With 0 every map channel is removed (channels of the stand-in stay
  // addressable, unused and empty).
  void setNumMaps(int n);
  // Gives the faces smoothing groups: faces that share an edge and whose
  // normals lie within angle (radians) of each other share a group.
  void AutoSmooth(float angle, bool useSel, bool preventIndirect = false);
  void InvalidateGeomCache() {}
  void InvalidateTopologyCache() {}
  void buildBoundingBox() {}

  MeshNormalSpec* GetSpecifiedNormals() { return normals_.get(); }
  // Creates the specified normals when missing.
  MeshNormalSpec& SpecifyNormals();
  void ClearSpecifiedNormals() { normals_.reset(); }

  std::vector<Point3> verts;
  std::vector<Face> faces;
  BitArray vertSel;

 private:
  std::vector<MeshMap> maps_;
  std::unique_ptr<MeshNormalSpec> normals_;
};
