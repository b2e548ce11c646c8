#include "tessarincore/multiresolution/mr_scene_io.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <thread>
#include <unordered_map>
#include <vector>

#include "3dqorl/geometry/matrix.h"
#include "3dqorl/objects/camera.h"
#include "3dqorl/objects/light.h"
#include "3dqorl/objects/channel.h"
#include "3dqorl/objects/dependent_channels.h"
#include "3dqorl/objects/geom_object.h"
#include "3dqorl/scene/material.h"
#include "3dqorl/scene/scene.h"
#include "3dqorl/scene/scene_node.h"
#include "qorltools/files/file_ext.h"
#include "qorltools/files/file_registry.h"
#include "tessarincore/decimation/multiresolution_object.h"
#include "tessarincore/multiresolution/mr_contractions_creator.h"
#include "tessarincore/multiresolution/mr_downloader.h"
#include "tessarincore/multiresolution/mr_object.h"
#include "tessarincore/multiresolution/mr_reader.h"
#include "tessarincore/multiresolution/mr_object_encoder.h"
#include "tessarincore/multiresolution/mr_writer.h"

namespace {

C3DParser* CreateParser(C3DIo& io) { return new CMRSceneIo(io); }

// The writer for the scope of one save.
struct WriterRef {
  CMRWriter* writer = new CMRWriter;
  ~WriterRef() { DeleteMe(writer); }
};

// The stream of an object. The file holds triangles only: an object of one
// level (one no reduction took) that has polygons goes as a triangulated
// copy.
CMRContractionsCreator* EncodeInTriangles(C3DObject& object) {
  const auto* levels = dynamic_cast<const CMultiresolutionObject1*>(&object);
  if ((levels != nullptr && levels->GetTrackInfo() != nullptr) || object.IsTriangular(_FACE_PROPERTIES(0), true))
    return MREncodeObject(object);
  C3DBaseObject* copy = object.Copy(0, nullptr);
  auto* split = dynamic_cast<C3DObject*>(copy);
  CMRContractionsCreator* stream = nullptr;
  if (split != nullptr) {
    split->Triangulate(0xFFFF, _FACE_PROPERTIES(0), true);
    stream = MREncodeObject(*split);
  }
  if (copy != nullptr) DeleteMe(copy);
  return stream;
}

// The node type of a node that shows no object of the file (a group, or
// the node of a camera or a light that has nodes below it), kept for its
// name and the place it gives its children.
constexpr MRNodeType kMRNodeGroup = 1;

// The colours of a material in the file: one record per attribute, each
// component a byte's value over 255.
constexpr MRMaterialAttribute kAmbientAttribute = 0, kDiffuseAttribute = 1, kSpecularAttribute = 2;

MRColor FileColor(const CRGBColor& c) {
  return MRColor{{float(c.r) / 255.0f, float(c.g) / 255.0f, float(c.b) / 255.0f, float(c.a) / 255.0f}};
}

CRGBColor SceneColor(const MRColor& c) {
  // A value outside 0 to 1 (or not a number) from a foreign file is held to it.
  const auto byte = [](float v) { return v >= 0.0f ? int(std::lround(double(std::min(v, 1.0f)) * 255.0)) : 0; };
  return CRGBColor(byte(c.c[0]), byte(c.c[1]), byte(c.c[2]), byte(c.c[3]));
}

void WriteColors(CMRWriter& writer, unsigned int index, const C3DMaterial& material) {
  writer.SetMaterialColor(index, kAmbientAttribute, FileColor(material.GetAmbientColor(0, false)));
  writer.SetMaterialColor(index, kDiffuseAttribute, FileColor(material.GetDiffuseColor(0, false)));
  writer.SetMaterialColor(index, kSpecularAttribute, FileColor(material.GetSpecularColor(0)));
}

// The texture maps of a material in the file: one map record per kind, its
// attribute the kind's, in the vocabulary of the colours above.
constexpr struct {
  C3DMaterial::MapType type;
  MRMaterialAttribute attribute;
} kMapAttributes[] = {{CMaterialMap::MAP_AMBIENT, kAmbientAttribute},  {CMaterialMap::MAP_DIFFUSE, kDiffuseAttribute},
                      {CMaterialMap::MAP_SPECULAR, kSpecularAttribute}, {CMaterialMap::MAP_TRANSPARENCY, 3},
                      {CMaterialMap::MAP_BUMP, 4},                      {CMaterialMap::MAP_NORMAL, 5}};

// The file keeps a map's file name (without its folder) and its mapping
// channel; the image itself is not stored.
void WriteMaps(CMRWriter& writer, unsigned int index, const C3DMaterial& material) {
  for (const auto& kind : kMapAttributes)
    if (const CMaterialMap* map = material.GetMaterialMap(kind.type); map != nullptr && !map->GetFileName().IsEmpty())
      writer.SetMaterialMap(index, kind.attribute, map->GetFileName(), map->GetChannelID(true));
}

void ReadMaps(const CMRReader& reader, const CCustomData& bag, C3DMaterial& material) {
  for (const auto& kind : kMapAttributes) {
    CXTString<wchar_t> name;
    unsigned int channel = 0;
    if (!reader.GetMaterialMap(bag, kind.attribute, name, channel)) continue;
    // A bare file name, as the file stores it: a folder that a foreign
    // file puts before it is not followed.
    const int slash = std::max(name.ReverseFind(L'/'), name.ReverseFind(L'\\'));
    if (slash >= 0) name = name.Mid(slash + 1);
    if (!name.IsEmpty() && name != L"." && name != L"..")
      material.AddMaterialMap(name, channel, kind.type, CMaterialMap::PROJECTION_UVW);
  }
}

// A file written without colours leaves the material's own.
void ReadColors(const CMRReader& reader, const CCustomData& bag, C3DMaterial& material) {
  MRColor color{};
  if (reader.GetMaterialColor(bag, kAmbientAttribute, color)) material.SetAmbientColor(0, SceneColor(color));
  if (reader.GetMaterialColor(bag, kDiffuseAttribute, color)) material.SetDiffuseColor(0, SceneColor(color));
  if (reader.GetMaterialColor(bag, kSpecularAttribute, color)) material.SetSpecularColor(0, SceneColor(color));
}

}  // namespace

CXTString<wchar_t> MRSceneLeftOut(C3DScene& scene) {
  unsigned int cameras = 0, lights = 0, images = 0;
  C3DNodePos pos = scene.GetFirstNode(~0u, 0, nullptr, nullptr);
  while (C3DSceneNode* node = scene.GetNextNode(pos)) {
    C3DBaseObject* held = node->GetBaseObject();
    if (dynamic_cast<C3DCamera*>(held) != nullptr) ++cameras;
    if (dynamic_cast<C3DLight*>(held) != nullptr) ++lights;
  }
  const CMaterials& materials = scene.GetMaterials();
  for (unsigned int at = materials.GetFirst(); at != kHashEndPosition;) {
    unsigned int id = 0;
    C3DMaterial* material = nullptr;
    materials.GetNext(at, id, material);
    if (material == nullptr) continue;
    for (const auto& kind : kMapAttributes)
      if (const CMaterialMap* map = material->GetMaterialMap(kind.type); map != nullptr && !map->GetFileName().IsEmpty())
        ++images;
  }
  std::vector<CXTString<wchar_t>> parts;
  const auto count = [&parts](unsigned int n, const wchar_t* one, const wchar_t* many) {
    if (n == 0) return;
    CXTString<wchar_t> text;
    text.Format(L"%u %s", n, n == 1 ? one : many);
    parts.push_back(text);
  };
  count(cameras, L"camera", L"cameras");
  count(lights, L"light", L"lights");
  count(images, L"texture image (its map keeps the file name)", L"texture images (their maps keep the file names)");
  if (parts.empty()) return CXTString<wchar_t>();
  CXTString<wchar_t> text = L"A multiresolution file keeps no cameras, lights or texture images; left out: ";
  for (size_t i = 0; i < parts.size(); ++i) text += (i == 0 ? L"" : i + 1 == parts.size() ? L" and " : L", ") + parts[i];
  return text + L".";
}

bool MRSaveScene(C3DScene& scene, const CXTString<wchar_t>& path, CXTString<wchar_t>* error) {
  const auto fail = [error](const CXTString<wchar_t>& text) {
    if (error != nullptr) *error = text;
    return false;
  };
  WriterRef ref;
  CMRWriter& writer = *ref.writer;
  writer.SetFlags(MRMGR_SINGLE_FILE | MRMGR_NO_SHELL_DATA | MRMGR_NO_BITMAPS, true);
  writer.CollectBegin();
  // Shared objects are stored once; their nodes name the same number.
  std::unordered_map<const C3DObject*, unsigned int> numbers;
  // By id, so that the file lists them in one order.
  std::map<unsigned int, bool> materials;
  // The index of each node written, for its children's parent links.
  std::unordered_map<const C3DSceneNode*, unsigned int> indices;
  // Depth first in pre-order, so a parent is written before its children.
  C3DNodePos pos = scene.GetFirstNode(~0u, 8, nullptr, nullptr);
  while (C3DSceneNode* node = scene.GetNextNode(pos)) {
    auto* object = dynamic_cast<C3DObject*>(node->GetGeomObject());
    C3DBaseObject* held = node->GetBaseObject();
    // A camera or a light has no place in the file; its node stays only
    // as the parent of nodes below it.
    const bool settingsLeftOut = dynamic_cast<C3DCamera*>(held) != nullptr || dynamic_cast<C3DLight*>(held) != nullptr;
    if (object == nullptr && settingsLeftOut && node->GetFirstChildNode() == nullptr) continue;
    unsigned int parent = 0xFFFFFFFFu;
    for (const C3DSceneNode* up = node->GetParentNode(); up != nullptr && !scene.IsSceneRoot(up);
         up = up->GetParentNode())
      if (auto found = indices.find(up); found != indices.end()) {
        parent = found->second;
        break;
      }
    unsigned int number = 0;
    if (object == nullptr) {
      // A node that shows nothing the file stores.
    } else if (auto found = numbers.find(object); found != numbers.end()) {
      number = found->second;
    } else {
      CMRContractionsCreator* stream = EncodeInTriangles(*object);
      if (stream == nullptr) {
        // Leaving it out would lose it without a word.
        CXTString<wchar_t> text;
        text.Format(L"The object %s cannot be stored in a multiresolution file.",
                    static_cast<const wchar_t*>(node->GetName()));
        return fail(text);
      }
      {
        unsigned int count = 0;
        CXSingleLock lock;
        const auto* ids = static_cast<const uint32_t*>(stream->GetObjectData().GetArray(mrkey::MATS, count, 4, &lock));
        for (unsigned int i = 0; ids != nullptr && i < count; ++i) materials[ids[i]] = true;
      }
      number = writer.SetMRData(stream, writer.GetInterleavedBucketSize());
      numbers.emplace(object, number);
    }
    const unsigned int index = writer.AddNode(object != nullptr ? MRNODE_OBJECT : kMRNodeGroup, parent, number);
    indices.emplace(node, index);
    writer.SetNodeName(index, node->GetName());
    C4x4TMatrix<float> world;
    node->GetNodeTM(0, world, false);
    float values[16];
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) values[4 * r + c] = world.m[r][c];
    writer.SetNodeMatrix(index, values);
  }
  if (numbers.empty()) return fail(CFileIo::GetIoErrorTxtFromCode(false, IO_FILE_NOTHING_TO_SAVE, path));
  for (const auto& [id, used] : materials) {
    const C3DMaterial* material = scene.GetMaterials().FindByID(id);
    const unsigned int index = writer.AddMaterial(id, material != nullptr ? material->GetName() : CXTString<wchar_t>());
    if (material == nullptr) continue;
    WriteColors(writer, index, *material);
    WriteMaps(writer, index, *material);
  }
  if (writer.CollectEnd() && writer.SaveMR(path)) return true;
  return fail(CFileIo::GetIoErrorTxtFromCode(false, IO_FILE_DISK_FULL, path));
}

namespace {

// The polygon object of a decoded object at its current level.
C3DObject* ObjectOf(const CMRObject& decoded) {
  auto* points = new C3DPointList;
  points->SetSize(int(decoded.GetPoints().GetSize()));
  for (unsigned int p = 0; p < decoded.GetPoints().GetSize(); ++p) {
    const MRPoint& point = decoded.GetPoints()[p];
    (*points)[int(p)]->Set(point.x, point.y, point.z);
  }
  auto* faces = new C3DFaceList;
  faces->SetSize(int(decoded.GetFaces().GetSize()));
  for (unsigned int f = 0; f < decoded.GetFaces().GetSize(); ++f) {
    int* corners = faces->SetFaceSize(f, 3);
    for (int j = 0; j < 3; ++j) corners[j] = int(decoded.GetFaces()[f].v[j]);
    faces->SetFaceMaterial(f, decoded.GetFaceMaterial(f));
  }
  CDependentChannels* channels = CDependentChannels::Create();
  for (unsigned int c = 0; c < decoded.GetUVChannelNbr(); ++c) {
    const CMRChannel& source = decoded.GetUVChannel(c);
    if (source.faces.GetSize() != decoded.GetFaces().GetSize()) continue;
    CChannel* uv = CChannel::Create(CHANNEL_UVW, c + 1);
    CPointList* values = uv->GetPointList();
    values->SetSize(int(source.points.GetSize()));
    for (unsigned int i = 0; i < source.points.GetSize(); ++i) {
      auto* value = static_cast<CUVWPoint*>(values->ElementAt(int(i)));
      value->u = source.points[i].x, value->v = source.points[i].y, value->w = source.points[i].z;
    }
    CFaceList* uvFaces = uv->GetFaceList();
    uvFaces->SetSize(int(source.faces.GetSize()));
    for (unsigned int f = 0; f < source.faces.GetSize(); ++f) {
      int* corners = uvFaces->SetFaceSize(f, 3);
      for (int j = 0; j < 3; ++j) corners[j] = int(source.faces[f].v[j]);
    }
    channels->AddChannel(uv, c + 1);
  }
  return new C3DObject(points, faces, channels);
}

// The reader for the scope of one read, with the objects it feeds.
struct ReaderRef {
  CMRReader* reader = new CMRReader;
  std::vector<std::unique_ptr<CMRObject>> objects;
  ~ReaderRef() {
    objects.clear();
    DeleteMe(reader);
  }
};

}  // namespace

namespace {

// Data that goes to the download threads (a URL, a family whose data lies in
// a file of its own) is replayed only once all of it came: true when it is
// complete, or when it was read in place.
bool WaitForData(CMRReader& reader) {
  CMRDownloader* downloader = CMRDownloader::GetGlobalMRDownloader();
  const unsigned int id = reader.GetMRFileID(MRFILE_DATA);
  if (downloader == nullptr || id == 0) return true;
  while (reader.GetDownloadResult(MRFILE_DATA) == MRDOWNLOAD_MORE && downloader->IsRegistered(id))
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  return reader.GetDownloadResult(MRFILE_DATA) != MRDOWNLOAD_FAILED;
}

}  // namespace

C3DScene* MRReadScene(const CXTString<wchar_t>& path, CXTString<wchar_t>* error) {
  ReaderRef ref;
  CMRReader& reader = *ref.reader;
  if (!reader.LoadMR(path, nullptr, nullptr) || reader.GetMRCount() == 0) return nullptr;
  // The scene takes no texture image from the file.
  reader.SetFlags(MRMGR_NO_BITMAP_EXTRACTION, true);
  if (!reader.BuildBegin()) return nullptr;
  for (unsigned int i = 1; i <= reader.GetMRCount(); ++i) {
    ref.objects.push_back(std::make_unique<CMRObject>());
    if (!reader.BuildAddObject(i, ref.objects.back().get())) return nullptr;
  }
  if (!reader.BuildEnd(0)) return nullptr;
  // A stream that ended before every object had its data is a file cut
  // short, as a local read finds it.
  if (!WaitForData(reader) ||
      std::any_of(ref.objects.begin(), ref.objects.end(), [](const auto& o) { return !o->IsComplete(); })) {
    if (error != nullptr)
      error->Format(L"The levels of %s could not be read to their end: its data was cut short or could not be "
                    L"transferred.",
                    static_cast<const wchar_t*>(path));
    return nullptr;
  }
  // The first replay, to the lowest level, prepares the object and takes its
  // magic target; from there it goes up to the level it opens at.
  for (auto& decoded : ref.objects) {
    decoded->SetObjectRatio(0.0, 0, MRRATIO_RATIO);
    if (decoded->GetMagicTarget() != 0)
      decoded->SetObjectRatio(0.0, int(decoded->GetMagicTarget()), 0);
    else
      decoded->SetObjectRatio(1.0, 0, MRRATIO_RATIO);
  }
  C3DScene* scene = C3DScene::Create();
  CCustomData materials;
  if (reader.GetMaterialsData(materials)) {
    for (unsigned int i = 0; i < reader.GetMaterialCount(materials); ++i) {
      CCustomData material;
      unsigned int id = 0;
      CXTString<wchar_t> name;
      if (!reader.GetMaterial(materials, i, material, id, name)) continue;
      C3DMaterial* created = scene->GetMaterials().CreateNewMaterial(id);
      if (created == nullptr) continue;
      if (!name.IsEmpty()) created->SetName(name);
      ReadColors(reader, material, *created);
      ReadMaps(reader, material, *created);
    }
  }
  CCustomData nodes;
  bool any = false;
  if (reader.GetNodesData(nodes)) {
    // The nodes read so far, by index; a parent link names an earlier
    // node, any other (a foreign file's) places the node under the root.
    std::vector<C3DSceneNode*> made;
    for (unsigned int i = 0; i < reader.GetNodeCount(nodes); ++i) {
      made.push_back(nullptr);
      CCustomData node;
      MRNodeType type = 0;
      unsigned int parent = 0;
      if (!reader.GetNode(nodes, i, node, type, parent)) continue;
      C3DSceneNode* parentNode = parent < i ? made[parent] : nullptr;
      C3DSceneNode* sceneNode = nullptr;
      if (type == MRNODE_OBJECT) {
        const unsigned int number = reader.GetNodeMRObjectID(node);
        if (number == 0 || number > ref.objects.size()) continue;
        sceneNode = new C3DSceneNode(ObjectOf(*ref.objects[number - 1]));
        any = true;
      } else {
        sceneNode = new C3DSceneNode;
      }
      sceneNode->SetName(reader.GetNodeName(node));
      scene->AddNode(parentNode, sceneNode, true);
      // The file's matrices place each node in the world: the objects are
      // read in world space and every node keeps the identity.
      float values[16];
      if (type == MRNODE_OBJECT && reader.GetNodeMatrix(node, values)) {
        C4x4TMatrix<float> world;
        for (int r = 0; r < 4; ++r)
          for (int c = 0; c < 4; ++c) world.m[r][c] = values[4 * r + c];
        sceneNode->ConvertToGlobalCoordinates(world);
      }
      made.back() = sceneNode;
    }
  }
  if (!any) {
    DeleteMe(scene);
    return nullptr;
  }
  return scene;
}

C3DScene* CMRSceneIo::Read(const CXTString<wchar_t>& path, CSceneImportOptions& options) {
  CXTString<wchar_t> error;
  C3DScene* scene = MRReadScene(path, &error);
  if (scene == nullptr && !error.IsEmpty())
    GetIoMgr()->SetIoError(error, &options);
  else if (scene == nullptr)
    GetIoMgr()->SetIoError(IO_FILE_BAD_FORMAT, &options);
  return scene;
}

bool CMRSceneIo::Save(const CXTString<wchar_t>& path, C3DScene* scene, CSceneExportOptions& options) {
  if (scene == nullptr) {
    GetIoMgr()->SetIoError(IO_FILE_NOTHING_TO_SAVE, &options);
    return false;
  }
  CXTString<wchar_t> error;
  if (!MRSaveScene(*scene, path, &error)) {
    GetIoMgr()->SetIoError(error, &options);
    return false;
  }
  return true;
}

void CMRSceneIo::Register() {
  CFileExt record;
  record.Init();
  record.description = L"Tessarin multiresolution files";
  record.extensions = L".mr";
  record.classId = kFileClass;
  record.properties = FILE_KIND_3D | FILE_PROP_READ | FILE_PROP_WRITE | FILE_PROP_COMMON;
  record.loader = FILE_CODE_KELVANE;
  record.saver = FILE_CODE_KELVANE;
  fileRegisterFile(record);
  C3DIo::RegisterBuiltInParser(kFileClass, &CreateParser);
}

void CMRSceneIo::Unregister() {
  C3DIo::RegisterBuiltInParser(kFileClass, nullptr);
  fileUnregisterFile(kFileClass, 3);
}
