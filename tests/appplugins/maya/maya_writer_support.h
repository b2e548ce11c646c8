// Helpers of the Maya write tests: scenes made of cubes with channels of
// their own, and looks into the graph that the write leaves.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "3dqorl/objects/channel_kinds.h"
#include "3dqorl/objects/primitives.h"
#include "3dqorl/scene/scene.h"
#include "appplugins/maya/maya_writer.h"
#include "qorltools/runtime/fourcc.h"

namespace mayawritetest {

inline MDependencyGraph& g() { return MDependencyGraph::current(); }

// A unit cube (6 quadrangles, a texture-coordinate channel of id 100) whose
// faces use the material.
inline C3DObject* Cube(unsigned material) {
  return CreateCubeObject(C3DTPoint<float>(0, 0, 0), 1, 1, 1, true, material, 100);
}

// A polygon object with points and no face list.
inline C3DObject* EmptyObject() { return new C3DObject(C3DPointList::Create(nullptr), nullptr, nullptr); }

inline C3DSceneNode* AddNode(C3DScene& scene, C3DSceneNode* parent, const wchar_t* name, C3DBaseObject* object) {
  auto* node = new C3DSceneNode(object);
  node->SetName(name);
  scene.AddNode(parent, node, true);
  return node;
}

inline void SetChannelName(CChannel* channel, const char* name) {
  channel->GetCustomData().SetString(FCC("MYCN"), CXTString<wchar_t>(name));
}

// A channel of the type whose faces follow the object's, every corner on
// value 0, with `values` values made by fill; added to the object.
template <class Fill>
CChannel* AddChannel(C3DGeomObject* object, _Channel3DType type, const char* name, int values, Fill fill) {
  CChannel* channel = CChannel::Create(type, kNoChannelID);
  CPointList& points = *channel->GetPointList();
  points.SetSize(values);
  for (int i = 0; i < values; ++i) fill(points[i], i);
  CFaceList& faces = *channel->GetFaceList();
  const C3DFaceList& shape = *object->GetFaceList();
  faces.SetSize(int(shape.GetSize()));
  for (unsigned f = 0; f < shape.GetSize(); ++f) {
    int* c = faces.SetFaceSize(f, shape.GetFaceSize(f));
    for (int k = 0; k < shape.GetFaceSize(f); ++k) c[k] = 0;
  }
  if (name) SetChannelName(channel, name);
  object->AddChannel(channel, kNoChannelID);
  return channel;
}

inline CChannel* AddUVChannel(C3DGeomObject* object, const char* name, float u, float v) {
  return AddChannel(object, CHANNEL_UVW, name, 1, [&](CPt* p, int) {
    auto* uv = static_cast<CUVWPoint*>(p);
    uv->u = u, uv->v = v;
  });
}

struct Rgba {
  unsigned char r, g, b, a;
  unsigned flags;
};
inline CChannel* AddColorChannel(C3DGeomObject* object, const char* name, std::vector<Rgba> values) {
  return AddChannel(object, CHANNEL_VC, name, int(values.size()), [&](CPt* p, int i) {
    auto* c = static_cast<CVCPoint*>(p);
    c->SetColor(values[i].r, values[i].g, values[i].b, values[i].a);
    c->flags = values[i].flags;
  });
}

struct Xyzf {
  float x, y, z;
  unsigned flags;
};
inline CSpecNormalChannel* AddNormals(C3DGeomObject* object, std::vector<Xyzf> values) {
  return static_cast<CSpecNormalChannel*>(
      AddChannel(object, CHANNEL_EXPLICIT_NORMAL, nullptr, int(values.size()), [&](CPt* p, int i) {
        auto* v = static_cast<C3DTVector<float>*>(p);
        v->Set(values[i].x, values[i].y, values[i].z);
        v->flags = values[i].flags;
      }));
}

class MayaWrite : public ::testing::Test {
protected:
  void SetUp() override {
    MFileIO::newFile(true);
    MGlobal::takeErrors();
    dir_ = std::filesystem::temp_directory_path() / ("maya_write_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    MFileIO::newFile(true);
    std::filesystem::remove_all(dir_);
  }

  // Writes the scene into an emptied Maya scene and keeps the graph.
  void Write(C3DScene& scene) {
    MFileIO::newFile(true);
    MGlobal::takeCommands();
    writer_ = std::make_unique<mayabridge::CMayaSceneWriter>();
    EXPECT_TRUE(writer_->WriteScene(&scene));
  }
  static MObject Node(const char* name) { return g().findNode(name); }
  // The mesh of that name (its transform may share it).
  static MObject Mesh(const char* name) {
    for (MObject n : g().nodes())
      if (g().typeName(n) == "mesh" && g().name(n) == name) return n;
    return MObject();
  }
  static std::vector<MObject> OfType(const char* type) {
    std::vector<MObject> out;
    for (MObject n : g().nodes())
      if (g().typeName(n) == type) out.push_back(n);
    return out;
  }
  static std::size_t Count(const char* type) { return OfType(type).size(); }
  // The first token of an attribute, empty when unset.
  static std::string Attr(MObject node, const char* attr) {
    const MAttrValue* v = g().getAttr(node, attr);
    return v && !v->tokens.empty() ? v->tokens[0] : std::string();
  }
  // True when src.srcAttr feeds dst.dstAttr.
  static bool Connected(MObject src, const std::string& srcAttr, MObject dst, const std::string& dstAttr) {
    for (const MConnection& c : g().connections())
      if (c.srcNode == src.id() && c.dstNode == dst.id() &&
          MCanonicalAttributePath(g().typeName(src), c.srcAttr) == MCanonicalAttributePath(g().typeName(src), srcAttr) &&
          MCanonicalAttributePath(g().typeName(dst), c.dstAttr) == MCanonicalAttributePath(g().typeName(dst), dstAttr))
        return true;
    return false;
  }
  static std::size_t ConnectionsBetween(MObject src, MObject dst) {
    std::size_t n = 0;
    for (const MConnection& c : g().connections()) n += c.srcNode == src.id() && c.dstNode == dst.id();
    return n;
  }
  // The MEL commands run since the last look, of those starting with the
  // word given (all for an empty one).
  static std::vector<std::string> Commands(const std::string& word = "") {
    std::vector<std::string> out;
    for (const std::string& c : MGlobal::takeCommands())
      if (c.starts_with(word)) out.push_back(c);
    return out;
  }
  static std::string Errors() {
    std::string out;
    for (const std::string& e : MGlobal::takeErrors()) out += e + "\n";
    return out;
  }

  std::unique_ptr<mayabridge::CMayaSceneWriter> writer_;
  std::filesystem::path dir_;
};

}  // namespace mayawritetest
