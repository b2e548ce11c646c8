// Materials and texture maps between 3ds Max and the scene model.
#include <filesystem>
#include <set>

#include "3dqorl/objects/geom_object.h"
#include "3dqorl/scene/material.h"
#include "3dqorl/scene/material_map.h"
#include "3dqorl/scene/scene.h"
#include "appplugins/max/max_helper.h"
#include "appplugins/max/max_shell.h"
#include "platform/win32/unicode_units.h"
#include "qorltools/files/file_name_spec.h"
#include "qorltools/files/file_system.h"
#include "qorltools/files/file_system_ops.h"
#include "qorltools/runtime/rgb_color.h"

namespace maxplugin {
namespace {

constexpr float kByteScale = 255.0f;
constexpr int kDiffuseSlot = 1;
constexpr int kBlockMapBlock = 4;
constexpr int kBlockMapOnParam = 150;
constexpr int kBlockMapParam = 100;
constexpr int kVertexColorChannelParam = 0;
constexpr int kVertexColorSubParam = 1;

CRGBColor ToColor(const Color& c) { return CRGBColor(c.r, c.g, c.b, kByteScale); }

Color FromColor(const CRGBColor& c) { return Color(static_cast<std::uint32_t>(c.GetRGB())); }

std::wstring Std(const CXTString<wchar_t>& s) {
  return std::wstring(static_cast<const wchar_t*>(s), static_cast<std::size_t>(s.GetLength()));
}

bool IsSeparator(wchar_t c) { return c == L'/' || c == L'\\'; }

// The part after the last separator of either kind.
CXTString<wchar_t> FilePart(const CXTString<wchar_t>& name) {
  const std::wstring s = Std(name);
  // Walks back from the end, so "maps\wood/oak.tga" gives "oak.tga"; a name without separators
  // comes back whole, and one ending in a separator gives an empty string.
  std::size_t at = s.size();
  while (at > 0 && !IsSeparator(s[at - 1])) --at;
  return CXTString<wchar_t>(s.substr(at).c_str());
}

bool HasFolder(const CXTString<wchar_t>& name) {
  const std::wstring s = Std(name);
  for (wchar_t c : s)
    if (IsSeparator(c)) return true;
  return false;
}

// An empty folder yields the bare name, and a separator is added only when the folder does not end
// in one: "maps" and "oak.tga" make "maps/oak.tga", while "maps/" gets no second slash.
CXTString<wchar_t> Join(const CXTString<wchar_t>& folder, const CXTString<wchar_t>& name) {
  CXTString<wchar_t> out = folder;
  const std::wstring f = Std(folder);
  if (!f.empty() && !IsSeparator(f.back())) out += L"/";
  out += name;
  return out;
}

// A file that exists as a file (not a folder).
bool IsFile(const CXTString<wchar_t>& path) {
  return !path.IsEmpty() && fileExists(path) && !fileIsDirectory(path, true);
}

std::filesystem::path HostPath(const CXTString<wchar_t>& s) {
  const std::wstring w = Std(s);
  return std::filesystem::path(win32_text::ToUtf8(w.c_str(), w.size()));
}

CXTString<wchar_t> FromHost(const std::filesystem::path& p) {
  std::wstring w;
  const std::string s = p.string();
  if (!win32_text::FromUtf8(s.data(), s.size(), w)) return CXTString<wchar_t>();
  return CXTString<wchar_t>(w.c_str());
}

}  // namespace

// Looks in m_materialMap first, so nodes sharing a 3ds Max material share one scene material. The
// key is the material alone: vertexColorChannel takes effect on the call that creates the entry
// and is ignored on later hits. A null material, a missing scene or a failed creation gives 0.
unsigned int CMax3DHelper::ConvertMaterial(Mtl* mtl, int vertexColorChannel) {
  if (mtl == nullptr || m_scene == nullptr) return 0;
  unsigned int id = 0;
  if (m_materialMap.Find(mtl, id)) return id;
  id = kNoMaterialID;
  C3DMaterial* material = m_scene->CreateNewMaterial(id);
  if (material == nullptr) return 0;
  // Entered only once creation has succeeded, so a failed attempt is not remembered and the next
  // call tries again.
  m_materialMap.Insert(mtl, id);
  material->SetName(CXTString<wchar_t>(mtl->GetName().data()));
  material->SetAmbientColor(0, ToColor(mtl->GetAmbient()));
  material->SetDiffuseColor(0, ToColor(mtl->GetDiffuse()));
  material->SetSpecularColor(0, ToColor(mtl->GetSpecular()));
  material->SetSpecularFactor(0, mtl->GetShininess());
  ConvertTexmap(material, mtl, kDiffuseSlot, vertexColorChannel);
  // Opacity is read through StdMat, so for other material classes the transparency factor is not
  // set here. The two scales are opposites: opacity 0.75 becomes transparency 0.25.
  if (mtl->ClassID() == DMTL_CLASS_ID)
    if (auto* std = dynamic_cast<StdMat*>(mtl)) material->SetTransparencyFactor(0, 1.0f - std->GetOpacity(Now()));
  return id;
}

// Makes a new material at each call, since nothing is entered in m_materialMap; a caller that
// wants to share the result must keep the id.
unsigned int CMax3DHelper::CreateNodeColorMaterial(INode* node) {
  if (node == nullptr || m_scene == nullptr) return 0;
  unsigned int id = kNoMaterialID;
  C3DMaterial* material = m_scene->CreateNewMaterial(id);
  if (material == nullptr) return 0;
  CXTString<wchar_t> name(node->GetName());
  name += L" ";
  const wchar_t* suffix = LoadPluginNoticeString(IDS_NODE_MATERIAL);
  name += suffix != nullptr ? suffix : L"(Node material)";
  material->SetName(name);
  const CRGBColor wire(static_cast<std::uint32_t>(node->GetWireColor()));
  material->SetAmbientColor(0, wire);
  material->SetDiffuseColor(0, wire);
  return id;
}

// Picks the texture map of one slot, reduces it to a bitmap or vertex-colour map, finds the map
// channel it reads and records both on the scene material. When a step finds nothing usable, the
// material keeps its plain colours.
void CMax3DHelper::ConvertTexmap(C3DMaterial* material, Mtl* mtl, int slot, int vertexColorChannel) {
  if (material == nullptr || mtl == nullptr) return;
  Texmap* map = nullptr;
  if (mtl->ClassID() == kBlockMapMtlClassID) {
    if (slot != kDiffuseSlot) return;
    IParamBlock2* block = mtl->GetParamBlock(kBlockMapBlock);
    if (block == nullptr || block->GetInt(kBlockMapOnParam, Now()) == 0) return;
    map = block->GetTexmap(kBlockMapParam, 0);
  } else {
    map = mtl->GetSubTexmap(slot);
  }
  if (map == nullptr) return;
  const Class_ID cls = map->ClassID();
  if (cls != BMTEX_CLASS_ID && cls != VERTEX_COLOR_CLASS_ID) {
    // Any other kind of map is represented by the first bitmap or vertex-colour map found beneath
    // it; the effect of the outer map itself is not carried over.
    map = FindMapTexmap(map);
    if (map == nullptr) return;
  }
  const bool bitmap = map->ClassID() == BMTEX_CLASS_ID;
  BitArray required(MAX_MESHMAPS), bump(MAX_MESHMAPS);
  map->LocalMappingsRequired(0, required, bump);
  // The lowest required channel wins: with channels 2 and 5 set, the loop stops at 2. With none
  // set, channel stays -1, which the casts below turn into 0xFFFFFFFF.
  int channel = -1;
  for (int c = 0; c < MAX_MESHMAPS && channel < 0; ++c)
    if (required[c]) channel = c;
  // The caller's channel is a fallback for vertex-colour maps only; a bitmap that requires no
  // channel keeps -1.
  if (channel < 0 && !bitmap && vertexColorChannel >= 0 && vertexColorChannel < MAX_MESHMAPS)
    channel = vertexColorChannel;
  if (bitmap) {
    auto* tex = dynamic_cast<BitmapTex*>(map);
    if (tex == nullptr) return;
    material->AddMaterialMap(ResolveBitmapPath(CXTString<wchar_t>(tex->GetMapName())),
                             static_cast<unsigned int>(channel), CMaterialMap::MAP_DIFFUSE,
                             CMaterialMap::PROJECTION_UVW_CHANNEL);
  } else {
    material->SetVertexColor(0, static_cast<unsigned int>(channel), 1.0f);
  }
}

Texmap* CMax3DHelper::FindMapTexmap(Texmap* map) {
  // Depth first in slot order; a map met twice (a loop) is not walked again.
  std::set<Texmap*> seen;
  std::vector<Texmap*> pending{map};
  while (!pending.empty()) {
    Texmap* current = pending.back();
    pending.pop_back();
    if (current == nullptr || !seen.insert(current).second) continue;
    const Class_ID cls = current->ClassID();
    if (cls == BMTEX_CLASS_ID || cls == VERTEX_COLOR_CLASS_ID) return current;
    // Pushed from the last slot to the first because the vector is popped from its end: for slots
    // A, B, C the next map taken is A, and everything below A is walked before B. Empty slots go
    // in as null and are dropped when popped.
    for (int i = current->NumSubTexmaps() - 1; i >= 0; --i) pending.push_back(current->GetSubTexmap(i));
  }
  return nullptr;
}

// Returns the first candidate that is an existing file, so the order of the steps decides between
// files of the same name. When all steps fail it returns the bare file part, so the material still
// carries a name.
CXTString<wchar_t> CMax3DHelper::ResolveBitmapPath(const CXTString<wchar_t>& name) {
  if (name.IsEmpty()) return CXTString<wchar_t>();
  const CXTString<wchar_t> file = FilePart(name);
  const CXTString<wchar_t> current = fileGetCurrentDirectory();
  CXTString<wchar_t> sceneFolder(m_core != nullptr ? m_core->GetCurFilePath().data() : L"");
  // 1. The name as given, in the current folder when it has no folder.
  const CXTString<wchar_t> given = HasFolder(name) ? name : Join(current, name);
  if (IsFile(given)) return given;
  // 2. The scene folder.
  if (!sceneFolder.IsEmpty() && IsFile(Join(sceneFolder, file))) return Join(sceneFolder, file);
  // 3. The file part in the current folder.
  if (IsFile(Join(current, file))) return Join(current, file);
  // 4. The bitmap folders in their order.
  if (TheManager != nullptr)
    for (int i = 0; i < TheManager->GetMapDirCount(); ++i) {
      const CXTString<wchar_t> candidate = Join(CXTString<wchar_t>(TheManager->GetMapDir(i)), file);
      if (IsFile(candidate)) return candidate;
    }
  // 5. The scene folder and its direct sub-folders.
  CXTString<wchar_t> found = file;
  if (!sceneFolder.IsEmpty() && FindFileInFolder(found, sceneFolder, 1)) return found;
  return file;
}

// On entry name is a bare file name; on success it becomes the path of the entry found, and on
// failure it stays as it was. depth counts the folder levels still allowed below this one. The
// file system decides the order of entries, so a match in a sub-folder can come before one in the
// folder itself.
bool CMax3DHelper::FindFileInFolder(CXTString<wchar_t>& name, const CXTString<wchar_t>& folder, int depth) {
  if (folder.IsEmpty() || !fileIsDirectory(folder, true)) return false;
  std::error_code ec;
  // The error-code forms keep an unreadable folder from throwing; the loop ends and the search
  // reports nothing found.
  std::filesystem::directory_iterator it(HostPath(folder), ec), end;
  const CXTString<wchar_t> wanted = Join(folder, name);
  for (; !ec && it != end; it.increment(ec)) {
    const CXTString<wchar_t> entry = FromHost(it->path());
    if (entry.IsEmpty()) continue;
    std::error_code kind;
    if (it->is_directory(kind) && depth > 0) {
      CXTString<wchar_t> inner = name;
      if (FindFileInFolder(inner, entry, depth - 1)) {
        name = inner;
        return true;
      }
      continue;
    }
    if (fileIsSameFile(entry, wanted)) {
      name = entry;
      return true;
    }
  }
  return false;
}

// One 3ds Max material is made per scene material id and reused until ResetSceneMaterials. The
// object only supplies its global texture channel and may be null.
Mtl* CMax3DHelper::CreateMaxMaterial(C3DGeomObject* object, C3DMaterial* material) {
  if (material == nullptr) return nullptr;
  Mtl* found = nullptr;
  if (m_sceneMaterialMap.Find(material->GetMaterialID(), found)) return found;
  StdMat* std = NewDefaultStdMat();
  if (std == nullptr) return nullptr;
  m_sceneMaterialMap.Insert(material->GetMaterialID(), std);
  std->SetName(MSTR(Std(material->GetName())));
  std->SetMtlFlag(MTL_TEX_DISPLAY_ENABLED, true);
  const TimeValue t = Now();
  std->SetAmbient(FromColor(material->GetAmbientColor(0, false)), t);
  std->SetDiffuse(FromColor(material->GetDiffuseColor(0, false)), t);
  std->SetSpecular(FromColor(material->GetSpecularColor(0)), t);
  std->SetShininess(material->GetSpecularFactor(0), t);
  std->SetOpacity(1.0f - material->GetTransparencyFactor(0), t);

  // The map channel of a scene channel for the node being written, kept
  // for the node's channels.
  auto allocate = [&](unsigned int sceneChannel, bool vertexColors) {
    int channel = 0;
    if (m_channelMap.Find(sceneChannel, channel)) return channel;
    channel = AllocateMapChannel(sceneChannel, vertexColors);
    m_channelMap.Insert(sceneChannel, channel);
    return channel;
  };

  if (CMaterialMap* diffuse = material->GetDiffuseMaps()) {
    BitmapTex* tex = NewDefaultBitmapTex();
    if (tex != nullptr) {
      // The scene model keeps Windows separators; the host takes its own.
      std::wstring file = Std(diffuse->GetFileName());
      for (wchar_t& c : file)
        if (c == L'\\') c = L'/';
      tex->SetMapName(file.c_str());
      std->SetSubTexmap(ID_DI, tex);
      if (UVGen* uv = tex->GetTheUVGen()) {
        // An object-wide channel takes precedence; the one named by the map is used when the
        // object has none or is null.
        unsigned int sceneChannel = object != nullptr ? object->GetGlobalUVWChannel() : kNoChannelID;
        if (sceneChannel == kNoChannelID) sceneChannel = diffuse->GetChannelID(true);
        uv->SetUVWSource(UVWSRC_EXPLICIT);
        uv->SetMapChannel(allocate(sceneChannel, false));
      }
    }
  }
  float factor = 0.0f;
  const unsigned int vertexColors = material->GetVertexColor(0, factor);
  if (vertexColors != kNoChannelID) {
    auto* map = static_cast<Texmap*>(CreateInstance(TEXMAP_CLASS_ID, VERTEX_COLOR_CLASS_ID));
    IParamBlock2* block = map != nullptr ? map->GetParamBlock(0) : nullptr;
    // Tested before the slot is set, so when the vertex-colour map cannot be set up, a bitmap
    // assigned above stays. Otherwise it replaces that bitmap, as both use ID_DI.
    if (block == nullptr) return std;
    std->SetSubTexmap(ID_DI, map);
    block->SetValue(kVertexColorChannelParam, 0, allocate(vertexColors, true));
    block->SetValue(kVertexColorSubParam, 0, 0);
  }
  return std;
}

}  // namespace maxplugin
