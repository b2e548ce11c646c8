/*
 * Converts the triangles of scene objects into vertex buffers, one run per material, and draws
 * those runs with a shader. A flush goes from Flush3DObject to FlushNodeForView, which walks the
 * sorted faces, lets FlushBeginFace load the state of each face into m_element, writes three
 * records per triangle and hands a finished run to FinishRun for upload into m_cache. Render and
 * RenderNode then pass cache entries to DisplayPass, which draws one entry once per instance node.
 * Nodes in m_flushed are not converted again until InvalidateNode or FlushScene takes them out.
 * Runs emptied by InvalidateNode wait in m_reusable, so the next flush of that node can refill
 * their buffers.
 */
#include "3dqorl/render/layer_geom.h"

#include "platform/gl/gl_functions.h"

#include <cmath>
#include <cstring>

#include "3dqorl/geometry/channel_lists.h"
#include "3dqorl/geometry/face_list_3d.h"
#include "3dqorl/geometry/point_list_3d.h"
#include "3dqorl/geometry/geom_info.h"
#include "3dqorl/objects/channel.h"
#include "3dqorl/objects/channel_kinds.h"
#include "3dqorl/objects/geom_object.h"
#include "3dqorl/render/gl_matrix.h"
#include "3dqorl/render/layer_overlay.h"
#include "3dqorl/render/pass_uniforms.h"
#include "3dqorl/render/renderer_gl3.h"
#include "3dqorl/render/view_3d.h"
#include "3dqorl/scene/material.h"
#include "3dqorl/scene/scene.h"
#include "qorltools/runtime/fourcc.h"

using namespace gl3pass;

namespace {
// Stands for "no buffer" in the buffer arrays: Release does not delete it and Bind refuses a chunk
// that holds it.
constexpr unsigned int kNoBuffer = 0xFFFFFFFFu;
// Floats in each of the vertex attributes 0 to 4, in the order the record stores them.
constexpr int kAttributeSizes[5] = {3, 3, 3, 2, 4};
// Byte offsets that follow from the sizes above at 4 bytes a float: the fifth attribute starts at
// (3 + 3 + 3 + 2) * 4 = 44. Both tables have to change together with the record's layout, or the
// shader reads the wrong fields.
constexpr int kAttributeOffsets[5] = {0, 12, 24, 36, 44};
}  // namespace

// ---------------------------------------------------------------------------
// Records and vertex data

unsigned int CZorvVertexMethods::GetType() const { return FCC("ZORV"); }

// A flush writes just the fields a corner has, so missing texture coordinates, normals, tangents
// or colours read as zero because of this. TakeReusable calls it again on records it hands out a
// second time.
void CZorvVertexMethods::ConstructElement(void* element) { std::memset(element, 0, sizeof(ZorvVertexP_TN_UV_VC)); }

// The array gets its full size here, so the caller can write records by index at once. Nothing
// reaches the GPU until Upload.
CVertexData::CVertexData(unsigned int count, CElementMethods* methods)
    : m_vertices(new CElementArray(methods != nullptr ? methods : new CZorvVertexMethods)) {
  m_vertices->SetSize(int(count));
}

// Release calls GL when buffers exist, so an uploaded object has to be deleted with its GL context
// current.
CVertexData::~CVertexData() {
  Release();
  delete m_vertices;
  delete[] m_indices;
}

// Gives up the GL buffers but keeps the records in m_vertices, which lets Upload call this and
// build new buffers from the same data. Resetting the pointers and the count makes a second call
// do nothing.
void CVertexData::Release() {
  for (int k = 0; k < m_chunkCount; ++k)
    if (m_vertexBuffers[k] != kNoBuffer) glDeleteBuffers(1, &m_vertexBuffers[k]);
  // There is one index buffer at most, however many vertex chunks exist.
  if (m_indexBuffers != nullptr && m_indexBuffers[0] != kNoBuffer) glDeleteBuffers(1, &m_indexBuffers[0]);
  delete[] m_vertexBuffers;
  delete[] m_indexBuffers;
  m_vertexBuffers = m_indexBuffers = nullptr;
  m_chunkCount = 0;
  m_uploaded = false;
  m_uploadedCount = 0;
}

// Copies the records to the GPU in chunks of at most m_maxVertices, one buffer per chunk. If that
// limit were 3000, 7000 records would make 7000 / 3000 = 2 full chunks and one of 1000.
void CVertexData::Upload() {
  const int count = m_vertices->GetSize();
  const int size = int(m_vertices->GetSizeOfElement());
  // Division rounded up; no records give no chunks, and then Bind and Draw find nothing to bind or
  // draw.
  const int chunks = count / m_maxVertices + (count % m_maxVertices != 0 ? 1 : 0);
  const bool hasIndices = m_indices != nullptr && m_indexCount > 0;
  // As many chunks as last time, no indices: the same buffers take the new
  // records (in place when a chunk keeps its size).
  const bool inPlace = m_uploaded && chunks == m_chunkCount && chunks > 0 && !hasIndices && m_indexBuffers == nullptr;
  // The old total gives the size of the old last chunk, which decides below whether that buffer's
  // storage still fits.
  const int previous = m_uploadedCount;
  if (!inPlace) {
    Release();
    m_chunkCount = chunks;
    m_vertexBuffers = new unsigned int[size_t(std::max(m_chunkCount, 1))];
  }
  for (int k = 0; k < m_chunkCount; ++k) {
    const int n = k + 1 < m_chunkCount ? m_maxVertices : count - k * m_maxVertices;
    // Chunks before the last are full both times, so just the last can differ. With a limit of
    // 3000, going from 4500 to 5100 records leaves chunk 0 at 3000 and takes chunk 1 from 1500 to
    // 2100.
    const int before = k + 1 < m_chunkCount ? m_maxVertices : previous - k * m_maxVertices;
    if (!inPlace) glGenBuffers(1, &m_vertexBuffers[k]);
    glBindBuffer(GL_ARRAY_BUFFER, m_vertexBuffers[k]);
    const void* first = m_vertices->ElementAt(k * m_maxVertices);
    // glBufferSubData overwrites existing storage and cannot resize it, so it needs an equal size.
    // In the other cases glBufferData allocates new storage under the same buffer name.
    if (inPlace && n == before)
      glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(size) * n, first);
    else
      glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(size) * n, first, GL_STATIC_DRAW);
  }
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  // Indices rule out the in-place path, so Release has already run and m_indexBuffers is null at
  // this point. The 4 bytes per index match the GL_UNSIGNED_INT that Draw passes.
  if (hasIndices) {
    m_indexBuffers = new unsigned int[1];
    glGenBuffers(1, &m_indexBuffers[0]);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_indexBuffers[0]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(m_indexCount) * 4, m_indices, GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  }
  m_uploaded = true;
  m_uploadedCount = count;
}

// Makes one chunk the source of attributes 0 to 4. A chunk of -1 means "the one and only": it is
// refused when there are several, as those have to be bound one after another by DrawChunks. With
// no chunks, -1 turns into 0 and fails the range test.
bool CVertexData::Bind(int chunk) {
  if (!m_uploaded || (chunk == -1 && m_chunkCount >= 2)) return false;
  if (chunk == -1) chunk = 0;
  if (chunk < 0 || chunk >= m_chunkCount || m_vertexBuffers[chunk] == kNoBuffer) return false;
  glBindBuffer(GL_ARRAY_BUFFER, m_vertexBuffers[chunk]);
  const GLsizei stride = GLsizei(m_vertices->GetSizeOfElement());
  for (int a = 0; a < 5; ++a) {
    glEnableVertexAttribArray(GLuint(a));
    // The pointer call records whichever buffer is bound to GL_ARRAY_BUFFER at that moment, so the
    // bind above must come first.
    glVertexAttribPointer(GLuint(a), kAttributeSizes[a], GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(intptr_t(kAttributeOffsets[a])));
  }
  if (m_indexBuffers != nullptr) glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_indexBuffers[0]);
  return true;
}

// Switches the attribute arrays off but leaves the buffer bindings as they are; DisplayPass clears
// GL_ARRAY_BUFFER itself.
bool CVertexData::Unbind() {
  if (!m_uploaded) return false;
  for (int a = 0; a < 5; ++a) glDisableVertexAttribArray(GLuint(a));
  return true;
}

// Binds, draws and unbinds each chunk in turn. Every chunk is a triangle list of its own, so a
// triangle stays whole across chunks provided m_maxVertices is a multiple of 3.
void CVertexData::DrawChunks() {
  const int total = m_vertices->GetSize();
  for (int k = 0; k < m_chunkCount; ++k) {
    if (!Bind(k)) continue;
    const int n = m_chunkCount == 1 ? total : k + 1 < m_chunkCount ? m_maxVertices : total - k * m_maxVertices;
    glDrawArrays(GL_TRIANGLES, 0, n);
    Unbind();
  }
}

// With a single chunk this relies on an earlier Bind(-1), which lets DisplayPass bind once and
// draw many instances. With several chunks DrawChunks does its own binding.
void CVertexData::Draw() {
  if (!m_uploaded) return;
  if (m_chunkCount > 1) {
    DrawChunks();
    return;
  }
  // Indices, when a subclass supplies them, index the single chunk.
  if (m_indexBuffers != nullptr)
    glDrawElements(GL_TRIANGLES, m_indexCount, GL_UNSIGNED_INT, nullptr);
  else
    glDrawArrays(GL_TRIANGLES, 0, m_vertices->GetSize());
}

// ---------------------------------------------------------------------------
// Cache entries

CMaterialGLCacheID::~CMaterialGLCacheID() { delete m_vertexData; }

// Labels a filled run and uploads it. The records must have their final count by now, since Upload
// sizes the buffers from it. A run taken back from m_reusable arrives with no instances, so node
// becomes its first again.
void CMaterialGLCacheID::CreateNewMaterialCacheID(C3DSceneNode* node, HGLRC__* context, unsigned int materialId,
                                                  unsigned int secondId, bool twoSided) {
  m_context = context;
  m_material = materialId;
  m_secondMaterial = secondId;
  m_instances.Insert(node);
  m_twoSided = twoSided;
  if (m_vertexData != nullptr) m_vertexData->Upload();
}

// ---------------------------------------------------------------------------
// The layer

C3DLayerGeom::C3DLayerGeom(C3DRendererOpenGL3* renderer, bool transparentPass)
    : C3DLayerBase(renderer), m_transparent(transparentPass) {}

// The entries own GL buffers, so the layer too has to go while its context is current.
C3DLayerGeom::~C3DLayerGeom() { DeleteCache(); }

CMaterialGLCacheID* C3DLayerGeom::GetCacheEntry(int i) const {
  if (i < 0 || i >= m_cache.GetSize()) throw CXInvalidArgException();
  return m_cache[i];
}

CVertexData* C3DLayerGeom::CreateVertexData(unsigned int count) { return new CVertexData(count); }

// The cache holds plain owning pointers, so each entry is deleted before the list is emptied. Runs
// waiting for reuse are outside m_cache and go separately.
void C3DLayerGeom::DeleteCache() {
  for (int i = 0; i < m_cache.GetSize(); ++i) delete m_cache[i];
  m_cache.RemoveAll(false);
  DropReusable(nullptr);
}

// Forgetting the flushed nodes allows each of them to be converted again. With keepCache the
// finished entries stay and go on being drawn, so a node that is to be flushed anew needs
// InvalidateNode first; otherwise its old entries would be drawn beside the new ones.
void C3DLayerGeom::FlushScene(bool keepCache) {
  m_flushed.Clear();
  DropReusable(nullptr);
  if (!keepCache) DeleteCache();
}

// Deletes the waiting runs filed under node, or all of them for null. The index moves on just for
// a run that is kept, because erase shifts the next one into the freed place.
void C3DLayerGeom::DropReusable(C3DSceneNode* node) {
  for (size_t i = 0; i < m_reusable.size();) {
    if (node != nullptr && m_reusable[i].node != node) {
      ++i;
      continue;
    }
    delete m_reusable[i].entry;
    m_reusable.erase(m_reusable.begin() + std::ptrdiff_t(i));
  }
}

// Finds a waiting run with the same material, so that its buffers can be refilled instead of
// allocated again. count is in vertices, three per triangle. Reads the view in m_element, which
// FlushBeginNode must have set up for this node.
CMaterialGLCacheID* C3DLayerGeom::TakeReusable(C3DSceneNode* node, unsigned int materialId, unsigned int count) {
  if (m_reusable.empty() || count == 0) return nullptr;
  unsigned int instanceCount = 0;
  C3DSceneNode* const* instances =
      m_element.view != nullptr ? m_element.view->GetInstancesByID(node, instanceCount) : nullptr;
  for (size_t i = 0; i < m_reusable.size(); ++i) {
    ReusableRun& kept = m_reusable[i];
    // Runs are filed under the node InvalidateNode was called with, while the flush may arrive
    // through another instance of the same object, so the instances count as owners too.
    bool mine = kept.node == node;
    for (unsigned int k = 0; !mine && instances != nullptr && k < instanceCount; ++k) mine = kept.node == instances[k];
    if (!mine || kept.entry->GetMaterialCacheID() != materialId || kept.entry->m_vertexData == nullptr) continue;
    CMaterialGLCacheID* entry = kept.entry;
    m_reusable.erase(m_reusable.begin() + std::ptrdiff_t(i));
    CVertexData* data = entry->m_vertexData;
    CElementArray& records = data->GetVertices();
    const int keptSize = records.GetSize();
    records.SetSize(int(count), true);
    // Records kept from the last fill start again as new ones.
    CElementMethods* methods = records.GetMethods();
    // With 9 records kept and 6 asked for, the first 6 are cleared; with 6 kept and 12 asked for,
    // records 0 to 5. Left alone, a corner without texture coordinates would show those of the
    // last fill.
    for (int r = 0; r < std::min(keptSize, int(count)); ++r) methods->ConstructElement(records.ElementAt(r));
    // The flush sets these to true and has no step that clears them, so they must start from
    // false.
    data->m_hasNormals = data->m_hasUV = data->m_hasVertexColors = false;
    return entry;
  }
  return nullptr;
}

// Withdraws the node and its instances, which share their entries, and allows them to be flushed
// again. Entries left without instances are not deleted but filed under node for TakeReusable.
// Without a view or an instance list just the node itself is handled.
void C3DLayerGeom::InvalidateNode(C3DSceneNode* node) {
  if (node == nullptr) return;
  C3DView* view = GetRenderer() != nullptr ? GetRenderer()->Get3DView() : nullptr;
  unsigned int count = 0;
  C3DSceneNode* const* instances = view != nullptr ? view->GetInstancesByID(node, count) : nullptr;
  if (instances == nullptr) {
    m_flushed.Remove(node);
    RemoveInstances(nullptr, node, node);
    return;
  }
  for (unsigned int k = 0; k < count; ++k) {
    m_flushed.Remove(instances[k]);
    RemoveInstances(nullptr, instances[k], node);
  }
}

// Passes no node to keep runs for, so entries that lose their last instance are deleted at once.
void C3DLayerGeom::UpdateCache(const C3DDeletedNodeMap* deleted, C3DSceneNode* node) {
  RemoveInstances(deleted, node, nullptr);
}

// Takes node and the deleted nodes out of every entry. An entry shared by A and B survives the
// removal of A and is still drawn for B; when B goes too, it is filed under keepFor, or deleted
// when that is null.
void C3DLayerGeom::RemoveInstances(const C3DDeletedNodeMap* deleted, C3DSceneNode* node, C3DSceneNode* keepFor) {
  if (deleted == nullptr && node == nullptr) return;
  CHashTable<C3DSceneNode*> gone;
  if (deleted != nullptr) {
    unsigned long long id = 0;
    C3DSceneNode* value = nullptr;
    for (unsigned int pos = deleted->GetFirst(); pos != kHashEndPosition;) {
      deleted->GetNext(pos, id, value);
      gone.Insert(value);
      // No later flush will claim the runs of a deleted node, and a new node created at the same
      // address could be mistaken for their owner.
      DropReusable(value);
    }
  }
  for (int i = 0; i < m_cache.GetSize();) {
    CHashTable<C3DSceneNode*>& instances = m_cache[i]->GetInstanceNodes();
    // The nodes are collected first and removed afterwards, so the table does not change while it
    // is being walked.
    std::vector<C3DSceneNode*> drop;
    for (unsigned int pos = instances.GetFirst(); pos != kHashEndPosition;) {
      C3DSceneNode* n = instances.GetNext(pos);
      if (n == node || gone.IsFound(n)) drop.push_back(n);
    }
    for (C3DSceneNode* n : drop) instances.Remove(n);
    if (instances.GetCount() == 0) {
      if (keepFor != nullptr)
        m_reusable.push_back(ReusableRun{keepFor, m_cache[i]});
      else
        delete m_cache[i];
      // The entry has been handed on or deleted by now. The next one moves into slot i, which is
      // why i stays put.
      m_cache.RemoveAt(i);
    } else {
      ++i;
    }
  }
}

void C3DLayerGeom::Flush3DObject(C3DSceneNode* node, C3DObject* object) {
  if (object == nullptr || object->IsFlagSet(OBJECT_EMPTY) || object->GetPointList() == nullptr ||
      object->GetFaceList() == nullptr)
    return;
  // Bit 0x100000 asks FlushBeginNode for both point normals and vertex colours. The low four bits
  // are zero, so this is a shaded flush and not a wire one.
  FlushNodeForView(node, object, 0x100000);
}

// Starts from a blank state so that no channel pointer of the previous object survives. The view
// flags are copied because the flush clears and sets bits in them for one node or face without
// changing the view.
void C3DLayerGeom::InitFlushElement() {
  m_element = FlushState{};
  C3DRendererOpenGL3* renderer = GetRenderer();
  m_element.view = renderer != nullptr ? renderer->Get3DView() : nullptr;
  m_element.viewFlags = m_element.view != nullptr ? m_element.view->GetViewFlags() : 0;
  m_element.mode = 0xFFFFFFFFu;
  m_element.drawMode = 1;
}

// Sets up m_element for one node and works out which optional data the flush has to look for.
// False means the node was already converted, possibly through another instance, since
// FlushNodeForView marks all instances together.
bool C3DLayerGeom::FlushBeginNode(C3DSceneNode* node, C3DGeomObject* object, unsigned int mode) {
  if (m_flushed.IsFound(node)) return false;
  InitFlushElement();
  C3DScene* scene = GetRenderer() != nullptr ? GetRenderer()->GetScene() : nullptr;
  // Has to come before the face list and the channels are read, as an update may change them.
  if (object->NeedUpdate()) object->Update(scene, kUpdateBits);
  m_element.scene = scene;
  m_element.node = node;
  m_element.object = object;
  // Keeps the low four bits alone, so 0x100000 becomes 0 here; the higher bits are tested on mode
  // itself below.
  m_element.mode = mode & 0xF;
  m_element.twoSidedTexture = object->GetFaceList()->HasBackFaceMaterials();
  // Back faces also need records of their own when both sides share a material but take their
  // diffuse texture coordinates from different channels.
  if (!m_element.twoSidedTexture) {
    CGeomInfo info;
    info.Init(node, object);
    m_element.twoSidedTexture = object->HasDifferentFrontAndBackUVChannel(&info, CMaterialMap::MAP_DIFFUSE);
  }
  // Bit 1 marks a wire flush, which uses no normals; the records then keep their zero normals.
  if (!(mode & 1) && (mode & 0x100004)) {
    m_element.pointNormals = object->GetPointNormalChannel();
    if ((m_element.viewFlags & GLVIEW_SPEC_NORMALS) && object->GetChannels() != nullptr)
      m_element.specNormals = object->GetChannels()->GetSpecNormalChannel();
  }
  CVCFaceList* vcFaces = nullptr;
  CVCPointList* vcPoints = nullptr;
  // Clearing the bit in the copied flags spares FlushBeginFace the colour lookup on every face of
  // an object that has no colour channel.
  if (!(mode & 0x100000) || object->GetChannels() == nullptr ||
      object->GetChannels()->GetVCChannelByIndex(0, vcFaces, vcPoints) == nullptr)
    m_element.viewFlags &= ~GLVIEW_VERTEX_COLORS;
  if (m_element.mode & 1) m_element.viewFlags &= ~GLVIEW_TEXTURE;
  return true;
}

void C3DLayerGeom::FlushEndNode() {}

// Loads the state of one side of one face and tells whether that face is to be converted. Material
// and channels are looked up again when the side or the material id differs from the face before,
// so the sorted order keeps these lookups few; the corner indices are fetched for every face.
bool C3DLayerGeom::FlushBeginFace(int face, bool front) {
  const C3DFaceList& faces = *m_element.object->GetFaceList();
  if (faces.GetFaceFlags(unsigned(face)) & 1) return false;
  m_element.face = face;
  const unsigned int id = front ? faces.GetFaceMaterial(unsigned(face)) : faces.GetBackFaceMaterial(unsigned(face), true);
  const bool changed = front != m_element.front || id != m_element.materialId;
  if (changed) {
    m_element.front = front;
    m_element.materialId = id;
    C3DMaterial* material = m_element.scene != nullptr ? m_element.scene->GetMaterialByID(id) : nullptr;
    // An unknown id falls back to material 0, the same choice DisplayPass makes when drawing.
    if (material == nullptr && m_element.scene != nullptr) material = m_element.scene->GetMaterialByID(0);
    m_element.material = material;
  }
  if (m_element.viewFlags & GLVIEW_TEXTURE) {
    // The channel depends on material and side, so it stays valid until one of them changes.
    if (changed) {
      m_element.uvFaces = nullptr, m_element.uvPoints = nullptr;
      if (m_element.material != nullptr) {
        CGeomInfo info;
        info.Init(m_element.node, m_element.object);
        const unsigned int channelId = m_element.material->GetUVWChannelID(&info, CMaterialMap::MAP_DIFFUSE, front);
        auto* channel = static_cast<CUVWChannel*>(m_element.object->GetChannelByID(channelId, CHANNEL_UVW));
        if (channel != nullptr) m_element.uvFaces = channel->GetUVWFaceList(), m_element.uvPoints = channel->GetUVWPointList();
      }
    }
    int count = 0;
    m_element.uvCorners = nullptr;
    if (m_element.uvFaces != nullptr && m_element.uvPoints != nullptr && !m_element.uvFaces->IsFaceSkipped(unsigned(face))) {
      const int* corners = m_element.uvFaces->GetIndexes(unsigned(face), count);
      // A texture face with another corner count cannot be matched corner by corner, so the face
      // is treated as having no texture coordinates.
      if (count == faces.GetFaceSize(unsigned(face))) m_element.uvCorners = corners;
    }
  } else {
    m_element.uvCorners = nullptr;
  }
  if (m_element.viewFlags & GLVIEW_VERTEX_COLORS) {
    if (changed) {
      m_element.vcFaces = nullptr, m_element.vcPoints = nullptr, m_element.vcFactor = 0;
      float factor = 0;
      unsigned int channelId = m_element.object->GetGlobalVCChannel(factor);
      // A channel set for the whole object wins; the material is asked when there is none.
      if (channelId == kNoChannelID && m_element.material != nullptr) {
        CGeomInfo info;
        info.Init(m_element.node, m_element.object);
        channelId = m_element.material->GetVCChannelID(&info, 0, factor);
      }
      CVCFaceList* vcFaces = nullptr;
      CVCPointList* vcPoints = nullptr;
      if (channelId != kNoChannelID && factor != 0 && m_element.object->GetChannels() != nullptr &&
          m_element.object->GetChannels()->GetVCChannelByID(channelId, vcFaces, vcPoints) != nullptr) {
        m_element.vcFaces = vcFaces, m_element.vcPoints = vcPoints, m_element.vcFactor = factor;
      } else {
        InitMaterial();
      }
    }
    m_element.vcCorners = nullptr;
    if (m_element.vcFaces != nullptr && m_element.vcPoints != nullptr &&
        !m_element.vcFaces->IsFaceSkipped(unsigned(face))) {
      int count = 0;
      const int* corners = m_element.vcFaces->GetIndexes(unsigned(face), count);
      if (count == faces.GetFaceSize(unsigned(face))) m_element.vcCorners = corners;
    }
  } else {
    m_element.vcCorners = nullptr;
  }
  m_element.drawMode = 1;
  const unsigned int flags = faces.GetFaceFlags(unsigned(face));
  // 0x74 combines the bits 0x40, 0x20, 0x10 and 4, so faces with none of them skip these tests. A
  // face with bit 4 is left out of a wire flush, and a shaded flush takes it just when the view
  // ghosts hidden faces, with draw mode 65.
  if (flags & 0x74) {
    if (!(flags & 0x40) && (m_element.viewFlags & 0x2000)) return false;
    if (flags & 4) {
      if (m_element.mode & 1) return false;
      if (!(m_element.viewFlags & GLVIEW_GHOST_HIDDEN)) return false;
      m_element.drawMode = 65;
    }
    if (!(m_element.mode & 1)) {
      const unsigned long long rendererFlags = m_element.view != nullptr ? m_element.view->GetViewFlags() : 0;
      if ((flags & 0x10) && !(m_element.viewFlags & GLVIEW_CULLING_ON)) m_element.viewFlags |= GLVIEW_CULL_RESTORE;
      if ((flags & 0x20) && (rendererFlags & GLVIEW_CULLING_ON)) m_element.viewFlags |= GLVIEW_CULL_RESTORE;
    }
  }
  // A wire flush draws in the view's wireframe colours.
  if ((m_element.mode & 1) && m_element.view != nullptr && m_element.node != nullptr &&
      m_element.node->GetBaseObject() != nullptr) {
    // Lights and cameras get their own wire material whatever the view flags say; other nodes get
    // the general one when flag 2 is set. The material id stays that of the face.
    const unsigned int kind = m_element.node->GetBaseObject()->GetKindOf();
    if (kind & OBJECT_KIND_LIGHT)
      m_element.material = &m_element.view->GetWireframeLightMaterial();
    else if (kind & OBJECT_KIND_CAMERA)
      m_element.material = &m_element.view->GetWireframeCameraMaterial();
    else if (m_element.viewFlags & 2)
      m_element.material = &m_element.view->GetWireframeMaterial();
  }
  C3DRendererOpenGL3* renderer = GetRenderer();
  const bool texturing = renderer != nullptr && renderer->IsTextureEnabled();
  // The material set last still fits when the id is the same and texturing is on exactly when this
  // face has texture coordinates.
  if (id == m_currentMaterial && texturing == (m_element.uvCorners != nullptr)) return true;
  if (m_element.mode & 1) {
    InitDiffuseColor(m_element.material);
    m_currentMaterial = id;
  } else if (m_element.viewFlags & GLVIEW_TEXTURE) {
    InitTexture();
    m_currentMaterial = id;
  }
  return true;
}

// Sets the face's material when texturing is enabled. Past the first test texturing is known to be
// on, so the early return applies to a repeated material on a face that has texture coordinates.
void C3DLayerGeom::InitTexture() {
  C3DRendererOpenGL3* renderer = GetRenderer();
  if (renderer == nullptr || !renderer->IsTextureEnabled() || m_element.material == nullptr) return;
  if (m_element.material->GetMaterialID() == m_currentMaterial &&
      (m_element.uvCorners != nullptr) == renderer->IsTextureEnabled())
    return;
  InitMaterial();
  m_currentMaterial = m_element.material->GetMaterialID();
}

// Sets a material whose diffuse colour is mixed with the vertex colour of corner m_element.corner,
// which the caller must set first. A missing colour or an index outside the channel falls back to
// the plain material.
void C3DLayerGeom::InitPointMaterial() {
  if (m_element.vcCorners == nullptr || m_element.material == nullptr || m_element.view == nullptr) {
    InitMaterial();
    return;
  }
  const int index = m_element.vcCorners[m_element.corner];
  const auto* colour = index >= 0 && index < int(m_element.vcPoints->GetSize())
                           ? static_cast<const CVCPoint*>(m_element.vcPoints->ElementAt(index))
                           : nullptr;
  if (colour == nullptr) {
    InitMaterial();
    return;
  }
  float ambient[4], diffuse[4];
  m_element.material->FloatGetAmbientColor(0, ambient);
  m_element.material->FloatGetDiffuseColor(0, diffuse);
  // The colour's alpha scales the channel's factor. With factor 0.5, alpha 255, a diffuse value of
  // 0.2 and a vertex value of 255, f is 0.5 and the mix is 255 * (0.2 * 0.5 + 1 * 0.5) = 153.
  const float f = m_element.vcFactor * (float(colour->color[3]) / 255.0f);
  unsigned char mixed[3];
  for (int k = 0; k < 3; ++k)
    mixed[k] = (unsigned char)std::lround(255.0f * (diffuse[k] * (1 - f) + float(colour->color[k]) / 255.0f * f));
  // The result goes into the view's own vertex colour material, so the scene's material keeps its
  // colours. Each call overwrites the previous mix.
  C3DMaterial& target = m_element.view->GetVertexColorMaterial();
  target.SetAmbientColor(0, CRGBColor((unsigned char)std::lround(ambient[0] * 255), (unsigned char)std::lround(ambient[1] * 255),
                                      (unsigned char)std::lround(ambient[2] * 255)));
  target.SetDiffuseColor(0, CRGBColor(mixed[0], mixed[1], mixed[2]));
  target.SetSpecularFactor(0, m_element.material->GetSpecularFactor(0));
  InitMaterial(&target, true);
}

// Adds nothing to a record. The false result stops FlushNodeForView from calling again, so this
// version runs at most once per flush.
bool C3DLayerGeom::FillVertexData(int, int, ZorvVertexP_TN_UV_VC*) { return false; }

// Completes a run and moves it into m_cache, which owns it from then on. The caller's pointer is
// set to null in each case, so a new run has to be started. A run without vertices is deleted and
// leaves no entry.
void C3DLayerGeom::FinishRun(CMaterialGLCacheID*& run, int count, unsigned int materialId, C3DMaterial* material) {
  if (run == nullptr) return;
  if (run->m_vertexData == nullptr || count <= 0) {
    delete run;
    run = nullptr;
    return;
  }
  // Trims the records reserved for faces that were left out: 10 faces reserve 30 records, and if 4
  // are skipped 18 remain. This must precede CreateNewMaterialCacheID, which uploads them.
  run->m_vertexData->GetVertices().SetSize(count, true);
  // Whether the run is drawn with its back faces culled: always when the
  // back faces are entries of their own; else by the object's face mode,
  // then the material's, then the view's back-face culling.
  bool twoSided = m_element.twoSidedTexture;
  if (!twoSided) {
    const unsigned int objectMode = m_element.object != nullptr ? m_element.object->GetFaceMode() : 0u;
    if (objectMode != C3DGeomObject::FACEMODE_DEFAULT)
      twoSided = objectMode == C3DGeomObject::FACEMODE_SINGLE;
    else if (material != nullptr && material->GetFaceMode() != 0)
      twoSided = material->GetFaceMode() == 1;
    else
      twoSided = (m_element.viewFlags & GLVIEW_CULL_BACKFACES) != 0;
  }
  C3DRendererOpenGL3* renderer = GetRenderer();
  run->CreateNewMaterialCacheID(m_element.node, renderer != nullptr ? renderer->GetGLContext() : nullptr,
                                materialId, materialId, twoSided);
  if (m_element.view != nullptr) {
    unsigned int instances = 0;
    // Instances share one set of vertices and are drawn with their own transforms, so each of them
    // is entered in the run.
    C3DSceneNode* const* list = m_element.view->GetInstancesByID(m_element.node, instances);
    for (unsigned int k = 0; list != nullptr && k < instances; ++k)
      if (list[k] != m_element.node) run->AddInstanceToMaterialCacheID(list[k]);
  }
  m_cache.Add(run);
  run = nullptr;
}

// Converts one object into runs. Neighbouring entries of the sorted list with the same material
// share a run; a change of material closes it and opens the next.
void C3DLayerGeom::FlushNodeForView(C3DSceneNode* node, C3DGeomObject* object, unsigned int mode) {
  if (!FlushBeginNode(node, object, mode)) return;
  unsigned int instances = 0;
  C3DSceneNode* const* list = m_element.view != nullptr ? m_element.view->GetInstancesByID(node, instances) : nullptr;
  // Marked before the faces are sorted, so an object that yields no face list is not tried again
  // through this node or its instances.
  m_flushed.Insert(node);
  for (unsigned int k = 0; list != nullptr && k < instances; ++k) m_flushed.Insert(list[k]);

  C3DFaceList& faces = *object->GetFaceList();
  const C3DPointList& points = *object->GetPointList();
  // The smoothing must be prepared before the corner loop asks for normals by face and corner.
  if (m_element.pointNormals != nullptr) {
    CGeomInfo info;
    info.Init(node, object);
    m_element.pointNormals->PrepareSmoothing(&info, m_element.specNormals);
  }
  unsigned int count = 0;
  bool changed = false;
  // Adds bit 1024 when back faces need entries of their own. The returned array belongs to this
  // method and is freed at the end.
  int* sorted = faces.Sort(m_element.twoSidedTexture ? 1537 : 513, count, changed);
  if (sorted == nullptr) {
    FlushEndNode();
    return;
  }
  // An entry of 0 or more is the front of that face, a negative one the back of face ~entry: -1 is
  // the back of face 0 and -5 that of face 4.
  auto entryMaterial = [&](int entry) {
    return entry >= 0 ? faces.GetFaceMaterial(unsigned(entry)) : faces.GetBackFaceMaterial(unsigned(~entry), true);
  };
  CMaterialGLCacheID* run = nullptr;
  unsigned int runMaterial = 0xFFFFFFFFu;
  C3DMaterial* runMaterialObject = nullptr;
  int filled = 0;
  bool fill = true;
  bool skipMaterial = false;
  unsigned int lastMaterial = 0xFFFFFFFFu;
  C3DRendererOpenGL3* renderer = GetRenderer();
  for (unsigned int e = 0; e < count; ++e) {
    const int entry = sorted[e];
    const bool front = entry >= 0;
    const int face = front ? entry : ~entry;
    if (!FlushBeginFace(face, front)) continue;
    const unsigned int id = entryMaterial(entry);
    // Transparency is looked up once per change of material. It uses m_element.material, so
    // FlushBeginFace must have run for this entry. Faces meant for the other pass are skipped
    // here.
    if (id != lastMaterial) {
      lastMaterial = id;
      skipMaterial = renderer != nullptr && renderer->HasTransparency(m_element.material) != m_transparent;
    }
    if (skipMaterial) continue;
    if (id != runMaterial || run == nullptr) {
      FinishRun(run, filled, runMaterial, runMaterialObject);
      int n = 0;
      // Counts the entries ahead with the same material to reserve their records in one step: ids
      // 7, 7, 7, 9 give n = 3 and 9 records. Faces skipped later are counted too, so this is an
      // estimate; FinishRun cuts off any surplus.
      for (unsigned int f = e; f < count && entryMaterial(sorted[f]) == id; ++f) {
        if (sorted[f] < 0 && (unsigned(~sorted[f]) >= faces.GetSize() || faces.IsFaceSkipped(unsigned(~sorted[f]))))
          break;
        ++n;
      }
      run = TakeReusable(node, id, unsigned(3 * n));
      if (run == nullptr) {
        run = new CMaterialGLCacheID;
        run->m_vertexData = n >= 1 ? CreateVertexData(unsigned(3 * n)) : nullptr;
      }
      runMaterial = id;
      runMaterialObject = m_element.material;
      filled = 0;
    }
    int corners = 0;
    const int* index = faces.GetIndexes(unsigned(face), corners);
    // Records are written for triangles alone; a face with another corner count adds nothing.
    if (corners != 3 || run->m_vertexData == nullptr) continue;
    // The count above can stop early at a back entry, so the array grows when more faces follow
    // than were reserved.
    if (filled + 3 > run->m_vertexData->GetVertices().GetSize())
      run->m_vertexData->GetVertices().SetSize(filled + 3, true);
    // Texture coordinates of the three corners, when the face has them.
    float uv[3][2] = {};
    const int* uvCorners = m_element.uvCorners;
    for (int k = 0; uvCorners != nullptr && k < 3; ++k) {
      const auto* t = static_cast<const CUVWPoint*>((*m_element.uvPoints)[uvCorners[k]]);
      // One missing point drops the coordinates of the whole face, since the tangent needs all
      // three.
      if (t == nullptr) {
        uvCorners = nullptr;
        break;
      }
      uv[k][0] = t->u, uv[k][1] = t->v;
    }
    for (int k = 0; k < 3; ++k) {
      // A back face is stored in reverse order, which flips its winding so that culling treats it
      // as a front. With filled at 6, corners 0, 1, 2 go to records 6, 7, 8 for a front and to 8,
      // 7, 6 for a back.
      ZorvVertexP_TN_UV_VC* record = run->m_vertexData->Record(front ? filled + k : filled + 2 - k);
      if (uvCorners != nullptr) {
        record->uv[0] = uv[k][0], record->uv[1] = uv[k][1];
        run->m_vertexData->m_hasUV = true;
        // The tangent from the edges to the previous and the next corner.
        const int k1 = (k + 2) % 3, k2 = (k + 1) % 3;
        const C3DTPoint<float>& p0 = *points[index[k]];
        const C3DTPoint<float>& p1 = *points[index[k1]];
        const C3DTPoint<float>& p2 = *points[index[k2]];
        const float du1 = uv[k1][0] - uv[k][0], dv1 = uv[k1][1] - uv[k][1];
        const float du2 = uv[k2][0] - uv[k][0], dv2 = uv[k2][1] - uv[k][1];
        // Edges (0,2,0) with uv step (0,1) and (2,0,0) with uv step (1,0) give det = 0 * 0 - 1 * 1
        // = -1 and the tangent (2,0,0), the direction in which u grows; its length is not
        // normalised. Coordinates that span no area give 0, and the tangent then stays zero.
        const float det = du1 * dv2 - du2 * dv1;
        if (det != 0)
          for (int a = 0; a < 3; ++a)
            record->tangent[a] = ((p1[a] - p0[a]) * dv2 - (p2[a] - p0[a]) * dv1) / det;
      }
      const C3DTPoint<float>& p = *points[index[k]];
      record->position[0] = p.x, record->position[1] = p.y, record->position[2] = p.z;
      if (m_element.pointNormals != nullptr) {
        if (const C3DTVector<float>* n = m_element.pointNormals->GetSmoothNormalByCorner(face, k)) {
          // The back of a face looks the other way, so its normal is reversed along with its
          // winding.
          const float sign = front ? 1.0f : -1.0f;
          record->normal[0] = sign * n->x, record->normal[1] = sign * n->y, record->normal[2] = sign * n->z;
          run->m_vertexData->m_hasNormals = true;
        }
      }
      if (m_element.vcCorners != nullptr) {
        const int c = m_element.vcCorners[k];
        if (c >= 0 && c < int(m_element.vcPoints->GetSize())) {
          const auto* colour = static_cast<const CVCPoint*>(m_element.vcPoints->ElementAt(c));
          for (int b = 0; b < 4; ++b) record->color[b] = float(colour->color[b]) / 255.0f;
          run->m_vertexData->m_hasVertexColors = true;
          // Tells InitPointMaterial which corner's colour to mix.
          m_element.corner = k;
          InitPointMaterial();
        }
      }
      if (fill) fill = FillVertexData(entry, index[k], record);
    }
    // Advances just for faces that were written, so skipped ones leave no gap in the run.
    filled += 3;
  }
  FinishRun(run, filled, runMaterial, runMaterialObject);
  delete[] sorted;
  // Runs the node no longer has.
  DropReusable(node);
  for (unsigned int k = 0; list != nullptr && k < instances; ++k) DropReusable(list[k]);
  FlushEndNode();
}

// ---------------------------------------------------------------------------
// Drawing

bool C3DLayerGeom::SetupPass(float* projection, float* view, C3DView* glView, C3DShader* shader) {
  return gl3pass::SetupPass(GetRenderer(), projection, view, glView, shader);
}

// Draws the whole cache in one pass. When SetupPass fails nothing has been drawn and ClosePass is
// not called.
bool C3DLayerGeom::Render(float* projection, float* view, C3DView* glView, C3DShader* shader) {
  if (!SetupPass(projection, view, glView, shader)) return false;
  m_wireMaterial = &glView->GetWireframeMaterial();
  for (int i = 0; i < m_cache.GetSize(); ++i) DisplayPass(m_cache[i], shader);
  ClosePass();
  return true;
}

// Draws the entries that contain node. DisplayPass walks all instances of an entry, so the other
// instances sharing it are drawn as well.
bool C3DLayerGeom::RenderNode(C3DSceneNode* node, float* projection, float* view, C3DView* glView,
                              C3DShader* shader) {
  if (!SetupPass(projection, view, glView, shader)) return false;
  const unsigned int kind = node->GetBaseObject() != nullptr ? node->GetBaseObject()->GetKindOf() : 0;
  m_wireMaterial = (kind & 0x1000020)      ? &glView->GetWireframeCameraMaterial()
                   : (kind & 0x40) != 0    ? &glView->GetWireframeLightMaterial()
                                           : &glView->GetWireframeMaterial();
  for (int i = 0; i < m_cache.GetSize(); ++i)
    if (m_cache[i]->GetInstanceNodes().IsFound(node)) DisplayPass(m_cache[i], shader);
  ClosePass();
  return true;
}

// Draws one entry for each of its visible instances. True is also returned when the material
// belongs to the other pass and nothing is drawn; false means the entry has no instances.
bool C3DLayerGeom::DisplayPass(CMaterialGLCacheID* entry, C3DShader* shader) {
  CHashTable<C3DSceneNode*>& instances = entry->GetInstanceNodes();
  if (instances.GetCount() == 0) return false;
  C3DRendererOpenGL3* renderer = GetRenderer();
  C3DView* view = renderer->Get3DView();
  C3DScene* scene = renderer->GetScene();
  const unsigned long long flags = view->GetViewFlags();
  C3DMaterial* material = scene != nullptr ? scene->GetMaterialByID(entry->GetMaterialCacheID()) : nullptr;
  if (material == nullptr && scene != nullptr) material = scene->GetMaterialByID(0);
  // Tested again at draw time, because the material may have become transparent or opaque since
  // the flush.
  if (renderer->HasTransparency(material) != m_transparent) return true;
  if (m_transparent) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_ALPHA_TEST);
    // Drops fragments with an alpha of zero, which would otherwise still write depth where depth
    // writing is on.
    glAlphaFunc(GL_NOTEQUAL, 0);
  } else {
    glDisable(GL_BLEND);
  }
  CVertexData* data = entry->m_vertexData;
  const bool textures = (flags & GLVIEW_TEXTURE) != 0;
  if (data != nullptr) {
    // Texture coordinates and colours count as present when both the data and the view's current
    // flags agree, so the shader ignores data the view has switched off.
    Set1i(shader, C3DShader::HasNormal, data->m_hasNormals ? 1 : 0);
    Set1i(shader, C3DShader::HasUV, data->m_hasUV && textures ? 1 : 0);
    Set1i(shader, C3DShader::HasVC, data->m_hasVertexColors && (flags & GLVIEW_VERTEX_COLORS) ? 1 : 0);
    // The samplers are tied to texture units 0, 1 and 2; the glActiveTexture calls below have to
    // use the same numbers.
    Set1i(shader, C3DShader::Texture0, 0);
    Set1i(shader, C3DShader::Texture1, 1);
    Set1i(shader, C3DShader::Texture2, 2);
  }
  unsigned int colourTexture = C3DRendererOpenGL3::kNoTexture;
  // A shader without any of these samplers skips the binding. colourTexture then stays at
  // kNoTexture, which the choice of diffuse colour further down reads.
  if (shader->GetLocation(C3DShader::Texture0) != -1 || shader->GetLocation(C3DShader::Texture1) != -1 ||
      shader->GetLocation(C3DShader::Texture2) != -1) {
    if (material != nullptr && textures && material->GetMaterialMap(CMaterialMap::MAP_DIFFUSE) != nullptr) {
      const unsigned int id = renderer->GetTextureIDFromMaterialID(material->GetMaterialID());
      if (id != C3DRendererOpenGL3::kNoTexture && glIsTexture(id)) colourTexture = id;
    }
    unsigned int normalTexture = C3DRendererOpenGL3::kNoTexture;
    if (material != nullptr && (flags & GLVIEW_NORMAL_MAP) &&
        material->GetMaterialMap(CMaterialMap::MAP_NORMAL) != nullptr) {
      const unsigned int id = renderer->GetNMapTextureIDFromMaterialID(material->GetMaterialID());
      if (id != C3DRendererOpenGL3::kNoTexture && glIsTexture(id)) normalTexture = id;
    }
    glActiveTexture(GL_TEXTURE0);
    if (colourTexture == C3DRendererOpenGL3::kNoTexture) {
      Set1i(shader, C3DShader::HasTexture, 0);
      glDisable(GL_TEXTURE_2D);
    } else {
      glEnable(GL_TEXTURE_2D);
      glBindTexture(GL_TEXTURE_2D, colourTexture);
      Set1i(shader, C3DShader::HasTexture, 1);
    }
    // The checker replaces the colour map on unit 0, also when the material has none, so
    // HasTexture has to be set again.
    if (data != nullptr && data->m_hasUV && renderer->GetUVCheckerTexID() != C3DRendererOpenGL3::kNoTexture &&
        textures && (flags & 0x200000000ull)) {
      glBindTexture(GL_TEXTURE_2D, renderer->GetUVCheckerTexID());
      Set1i(shader, C3DShader::HasTexture, 1);
    }
    glActiveTexture(GL_TEXTURE2);
    if (normalTexture == C3DRendererOpenGL3::kNoTexture) {
      Set1i(shader, C3DShader::HasNMapTexture, 0);
      glDisable(GL_TEXTURE_2D);
    } else {
      glEnable(GL_TEXTURE_2D);
      glBindTexture(GL_TEXTURE_2D, normalTexture);
      Set1i(shader, C3DShader::HasNMapTexture, 1);
    }
    // Unit 2 is still active, so an overwriting texture takes the place of the normal map there;
    // -1 means there is none.
    const int overwrite = shader->GetTextureIDOverwrite();
    if (overwrite != -1 && glIsTexture(GLuint(overwrite)))
      glBindTexture(GL_TEXTURE_2D, GLuint(overwrite));
    else if (normalTexture == C3DRendererOpenGL3::kNoTexture)
      glDisable(GL_TEXTURE_2D);
    glActiveTexture(GL_TEXTURE0);
  }
  // Picking switches both off again, so the shader's output reaches the framebuffer without
  // blending or alpha rejection.
  if (renderer->IsPicking()) {
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_BLEND);
  }
  const int t = scene != nullptr ? scene->GetCurrentTime() : 0;
  const bool offscreen = view->IsDrawingFlagSet(GLDRAW_OFFSCREEN);
  // Uniforms and buffers common to all instances are set once, at the first node that passes the
  // tests. If none passes, nothing is bound and there is nothing to undo.
  bool first = true;
  for (unsigned int pos = instances.GetFirst(); pos != kHashEndPosition;) {
    C3DSceneNode* node = instances.GetNext(pos);
    if (node == nullptr || node->IsFlagSet(1)) continue;
    C3DBaseObject* base = node->GetBaseObject();
    if (base == nullptr || base->IsFlagSet(OBJECT_EMPTY) || !CanDisplay(_OBJECT_KINDOF(base->GetKindOf()))) continue;
    if (first) {
      if (m_wireMaterial != nullptr) {
        float wire[4];
        m_wireMaterial->FloatGetAmbientColor(t, wire);
        Set3f(shader, C3DShader::WireColor, wire[0], wire[1], wire[2]);
      }
      Set1i(shader, C3DShader::RenderFlat, (flags & GLVIEW_GOURAUD) ? 0 : 1);
      GLint viewport[4] = {};
      glGetIntegerv(GL_VIEWPORT, viewport);
      Set2f(shader, C3DShader::Resolution, float(viewport[2]), float(viewport[3]));
      if (material != nullptr) {
        float ambient[4], diffuse[4], specular[4];
        material->FloatGetAmbientColor(t, ambient);
        material->FloatGetDiffuseColor(t, diffuse);
        material->FloatGetSpecularColor(t, specular);
        float a = diffuse[3];
        Set3f(shader, C3DShader::AmbientColor, ambient[0], ambient[1], ambient[2]);
        // With flag 2 set and a colour texture in use, the diffuse colour becomes white, so the
        // texture is not tinted, and the diffuse alpha no longer counts.
        if (material->IsFlagSet(2) && textures && data != nullptr && data->m_hasUV &&
            shader->GetLocation(C3DShader::Texture0) != -1 && colourTexture != C3DRendererOpenGL3::kNoTexture) {
          Set3f(shader, C3DShader::DiffuseColor, 1, 1, 1);
          a = 1;
        } else {
          Set3f(shader, C3DShader::DiffuseColor, diffuse[0], diffuse[1], diffuse[2]);
        }
        Set3f(shader, C3DShader::SpecularColor, specular[0], specular[1], specular[2]);
        Set1f(shader, C3DShader::SpecularFactor, material->GetSpecularFactor(t));
        // Combines both opacities: a transparency of 0.5 and a diffuse alpha of 0.8 give 1 - (1 -
        // 0.5) * 0.8 = 0.6.
        Set1f(shader, C3DShader::TransparencyFactor, 1 - (1 - material->GetTransparencyFactor(t)) * a);
      } else {
        Set3f(shader, C3DShader::AmbientColor, 0, 0, 0);
        Set3f(shader, C3DShader::DiffuseColor, 1, 1, 1);
        Set1f(shader, C3DShader::TransparencyFactor, 0);
      }
      // The entry's two-sided mark is passed as the culling switch: true draws it with back faces
      // culled, as FinishRun decided.
      renderer->SetCullMode(entry->IsTwoSided(), 0, true);
      // A failed Bind(-1) does not end the loop, because data in several chunks is bound by Draw
      // itself. Null data leaves the loop while first is still true, so the closing block does not
      // touch it.
      if (data == nullptr || !data->Bind(-1)) {
        if (data == nullptr) break;
      }
    }
    C4x4TMatrix<float> tm;
    node->GetNodeTM(t, tm, true);
    const glmatrix::Mat model = glmatrix::FromRowMajor(tm);
    SetNormalRescale(model.data());
    // A mirroring transform reverses the winding on screen. A scale of (-1, 1, 1) has determinant
    // -1, so clockwise triangles then count as front faces; without this, culling would remove the
    // wrong side.
    glFrontFace(glmatrix::Determinant3(model) < 0 ? GL_CW : GL_CCW);
    if (flags & GLVIEW_SECTION)
      Set1f(shader, C3DShader::sectionThreshold, view->GetViewSettings().camera.GetDist2Target() / 400);
    SetMatrix4(shader, C3DShader::ModelMatrix, model.data());
    Set1ui(shader, C3DShader::NodeUID32, node->GetNodeID32());
    Set3f(shader, C3DShader::HighlightColor, 0.5f, 0.8f, 1.0f);
    if (!offscreen) Set1i(shader, C3DShader::UseHighlightColor, node->IsFlagSet(2) ? 1 : 0);
    data->Draw();
    first = false;
  }
  // Runs when at least one instance was drawn: turns the arrays off and returns culling from the
  // entry's choice to the view's own setting.
  if (!first) {
    data->Unbind();
    renderer->SetCullMode((flags & GLVIEW_CULL_BACKFACES) != 0, 0, true);
  }
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  return true;
}
