// Materials and texture maps of the 3ds Max programming interface: the
// standard material, the multi/sub-object material, bitmap textures with
// their coordinate generators, the vertex-colour map, parameter blocks, and
// a material class that keeps its diffuse map in a parameter block.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/maxsdk/max_nodes.h"
#include "platform/maxsdk/max_paramblock.h"
#include "platform/maxsdk/max_types.h"

class Texmap;
class UVGen;

class MtlBase : public ReferenceTarget {
 public:
  const MSTR& GetName() const { return name_; }
  void SetName(const MSTR& name) { name_ = name; }
  virtual int NumSubTexmaps() { return static_cast<int>(subTexmaps_.size()); }
  virtual Texmap* GetSubTexmap(int i) { return i >= 0 && i < NumSubTexmaps() ? subTexmaps_[std::size_t(i)] : nullptr; }
  virtual void SetSubTexmap(int i, Texmap* map);
  // The map channels this map needs, as bits of mapreq.
  virtual void LocalMappingsRequired(int subMtlNum, BitArray& mapreq, BitArray& bumpreq);
  int NumParamBlocks() override { return static_cast<int>(blocks_.size()); }
  IParamBlock2* GetParamBlock(int i) override {
    return i >= 0 && i < NumParamBlocks() ? blocks_[std::size_t(i)].get() : nullptr;
  }
  // Gives the object n parameter blocks.
  void SetParamBlockCount(int n);
  // The channels LocalMappingsRequired answers.
  std::vector<int> requiredChannels;
 private:
  MSTR name_;
  std::vector<Texmap*> subTexmaps_;
  std::vector<std::unique_ptr<IParamBlock2>> blocks_;
};

class Mtl : public MtlBase {
 public:
  SClass_ID SuperClassID() override { return MATERIAL_CLASS_ID; }
  virtual Color GetAmbient(int = 0, bool = false) { return ambient; }
  virtual Color GetDiffuse(int = 0, bool = false) { return diffuse; }
  virtual Color GetSpecular(int = 0, bool = false) { return specular; }
  virtual float GetShininess(int = 0, bool = false) { return shininess; }
  virtual int NumSubMtls() { return 0; }
  virtual Mtl* GetSubMtl(int) { return nullptr; }
  Color ambient, diffuse, specular;
  float shininess = 0;
};

// A material of a class the converter knows only by its id.
class GenericMtl : public Mtl {
 public:
  explicit GenericMtl(Class_ID id) : id_(id) {}
  Class_ID ClassID() override { return id_; }
 private:
  Class_ID id_;
};

class StdMat : public Mtl {
 public:
  Class_ID ClassID() override { return DMTL_CLASS_ID; }
  float GetOpacity(TimeValue) const { return opacity_; }
  void SetOpacity(float v, TimeValue) { opacity_ = v; }
  void SetAmbient(const Color& c, TimeValue) { ambient = c; }
  void SetDiffuse(const Color& c, TimeValue) { diffuse = c; }
  void SetSpecular(const Color& c, TimeValue) { specular = c; }
  void SetShininess(float v, TimeValue) { shininess = v; }
  // Whether the diffuse map shows in the viewports.
  void SetMtlFlag(int flag, bool on = true) { flags_ = on ? (flags_ | flag) : (flags_ & ~flag); }
  int TestMtlFlag(int flag) const { return (flags_ & flag) != 0; }
 private:
  float opacity_ = 1.0f;
  int flags_ = 0;
};
using StdMat2 = StdMat;
inline constexpr int MTL_TEX_DISPLAY_ENABLED = 1 << 17;
// Slot of the diffuse map among a standard material's sub-maps.
inline constexpr int ID_DI = 1;

class MultiMtl : public Mtl {
 public:
  Class_ID ClassID() override { return MULTI_CLASS_ID; }
  int NumSubMtls() override { return static_cast<int>(subs_.size()); }
  Mtl* GetSubMtl(int i) override { return i >= 0 && i < NumSubMtls() ? subs_[std::size_t(i)] : nullptr; }
  void SetNumSubMtls(int n) { subs_.resize(static_cast<std::size_t>(std::max(n, 0)), nullptr); }
  void SetSubMtl(int i, Mtl* m) { if (i >= 0 && i < NumSubMtls()) subs_[std::size_t(i)] = m; }
 private:
  std::vector<Mtl*> subs_;
};

// Map sources of a coordinate generator.
inline constexpr int UVWSRC_EXPLICIT = 0;

class UVGen {
 public:
  void SetUVWSource(int source) { source_ = source; }
  int GetUVWSource() const { return source_; }
  void SetMapChannel(int channel) { channel_ = channel; }
  int GetMapChannel() const { return channel_; }
 private:
  int source_ = UVWSRC_EXPLICIT, channel_ = 1;
};

class Texmap : public MtlBase {
 public:
  SClass_ID SuperClassID() override { return TEXMAP_CLASS_ID; }
  virtual UVGen* GetTheUVGen() { return nullptr; }
};

// A map of a class the converter knows only by its id (a mix, a checker).
class GenericTexmap : public Texmap {
 public:
  explicit GenericTexmap(Class_ID id) : id_(id) {}
  Class_ID ClassID() override { return id_; }
 private:
  Class_ID id_;
};

class BitmapTex : public Texmap {
 public:
  Class_ID ClassID() override { return BMTEX_CLASS_ID; }
  const MCHAR* GetMapName() { return mapName_.c_str(); }
  void SetMapName(const MCHAR* name) { mapName_ = name ? name : L""; }
  UVGen* GetTheUVGen() override { return &uvGen_; }
 private:
  std::wstring mapName_;
  UVGen uvGen_;
};

// The vertex-colour map: parameter 0 of its first block is the map channel.
class VertexColorMap : public Texmap {
 public:
  VertexColorMap() { SetParamBlockCount(1); }
  Class_ID ClassID() override { return VERTEX_COLOR_CLASS_ID; }
};

StdMat* NewDefaultStdMat();
MultiMtl* NewDefaultMultiMtl();
BitmapTex* NewDefaultBitmapTex();
// A new object of the class in the super class (the vertex-colour map in
// the texture-map class), owned by the core interface; null for a class the
// host does not know.
void* CreateInstance(SClass_ID superClass, Class_ID id);
