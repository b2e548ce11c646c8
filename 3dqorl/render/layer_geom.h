// C3DLayerGeom: the render layer that draws the faces of geometric
// objects. Each node's triangles become vertex buffers, one buffer set per
// run of sorted faces that share a material, kept in a cache keyed by
// material with the nodes that instance the geometry, and drawn per pass
// with the material and instance uniforms of the pass's program. The
// renderer has one for opaque and one for transparent materials.
//
// The class is derived from outside the library: the order of its virtual
// operations, the call order of a flush and the meaning of each virtual
// are an interface towards subclasses, whose vertex records may be longer
// than the 60 bytes written here (the rest is theirs, in FillVertexData).
#pragma once

#include "3dqorl/render/layer_base.h"
#include "3dqorl/render/renderer_base.h"
#include "qorltools/runtime/element_array.h"
#include "qorltools/runtime/xarray.h"

#include <vector>

class C3DGeomObject;
class C3DMaterial;
class CFaceList;
class CPointList;
class CPointNormalChannel;
class CSpecNormalChannel;
struct HGLRC__;

// The interleaved vertex record: position, normal, tangent (not
// normalised), texture coordinate, vertex colour (0 to 1).
struct ZorvVertexP_TN_UV_VC {
  float position[3];
  float normal[3];
  float tangent[3];
  float uv[2];
  float color[4];
};
static_assert(sizeof(ZorvVertexP_TN_UV_VC) == 60);

// The record to CElementArray: 60 bytes of zeros, type 'ZORV', never
// copied element by element nor serialised.
class CZorvVertexMethods : public CElementMethods {
 public:
  uint64_t GetSizeof() const override { return sizeof(ZorvVertexP_TN_UV_VC); }
  unsigned int GetType() const override;
  unsigned int GetBaseType() const override { return GetType(); }
  void ConstructElement(void* element) override;
};

// One vertex array and its GL buffers, split into chunks of at most
// m_maxVertices records.
class CVertexData {
 public:
  // The array takes the share of methods given (its own methods when null).
  explicit CVertexData(unsigned int count, CElementMethods* methods = nullptr);
  CVertexData(const CVertexData&) = delete;
  CVertexData& operator=(const CVertexData&) = delete;
  virtual ~CVertexData();
  virtual void Upload();
  // Chunk -1 is chunk 0 and refused with two chunks or more.
  virtual bool Bind(int chunk);
  virtual bool Unbind();
  virtual void DrawChunks();
  virtual void Draw();

  CElementArray& GetVertices() { return *m_vertices; }
  ZorvVertexP_TN_UV_VC* Record(int i) { return static_cast<ZorvVertexP_TN_UV_VC*>(m_vertices->ElementAt(i)); }
  int GetChunkCount() const { return m_chunkCount; }
  bool IsUploaded() const { return m_uploaded; }

  int m_maxVertices = 1500000;
  bool m_hasNormals = false, m_hasVertexColors = false, m_hasUV = false;

 protected:
  void Release();

  unsigned int* m_vertexBuffers = nullptr;
  unsigned int* m_indexBuffers = nullptr;
  int m_chunkCount = 0;
  CElementArray* m_vertices;
  unsigned int* m_indices = nullptr;
  int m_indexCount = 0;
  bool m_uploaded = false;
  // The vertex count of the last upload: an upload of as many chunks
  // refills the same buffers in place.
  int m_uploadedCount = 0;
};

// One cached run of faces of one material, with the nodes that show it.
class CMaterialGLCacheID {
 public:
  CMaterialGLCacheID() = default;
  CMaterialGLCacheID(const CMaterialGLCacheID&) = default;
  CMaterialGLCacheID& operator=(const CMaterialGLCacheID&) = default;
  ~CMaterialGLCacheID();
  void CreateNewMaterialCacheID(C3DSceneNode* node, HGLRC__* context, unsigned int materialId, unsigned int secondId,
                                bool twoSided);
  void AddInstanceToMaterialCacheID(C3DSceneNode* node) { m_instances.Insert(node); }
  HGLRC__* GetContext() const { return m_context; }
  CHashTable<C3DSceneNode*>& GetInstanceNodes() { return m_instances; }
  const CHashTable<C3DSceneNode*>& GetInstanceNodes() const { return m_instances; }
  unsigned int GetMaterialCacheID() const { return m_material; }
  bool IsTwoSided() const { return m_twoSided; }

  CVertexData* m_vertexData = nullptr;

 private:
  HGLRC__* m_context = nullptr;
  unsigned int m_material = 0xFFFFFFFFu;
  CHashTable<C3DSceneNode*> m_instances{23};
  unsigned int m_secondMaterial = 0xFFFFFFFFu;
  bool m_twoSided = false;
};

class C3DLayerGeom : public C3DLayerBase {
 public:
  C3DLayerGeom(C3DRendererOpenGL3* renderer, bool transparentPass);
  C3DLayerGeom(const C3DLayerGeom&) = delete;
  C3DLayerGeom& operator=(const C3DLayerGeom&) = delete;
  ~C3DLayerGeom() override;

  void Release() override { DeleteCache(); }
  bool RenderNode(C3DSceneNode* node, float* projection, float* view, C3DView* glView, C3DShader* shader) override;
  bool Render(float* projection, float* view, C3DView* glView, C3DShader* shader) override;
  void FlushScene(bool keepCache) override;
  void Flush3DObject(C3DSceneNode* node, C3DObject* object) override;
  void DeletedNodes(const C3DDeletedNodeMap& deleted) override { UpdateCache(&deleted, nullptr); }
  void InvalidateNode(C3DSceneNode* node) override;
  bool MaterialChanged(unsigned int) override { return false; }
  bool CanDisplay(_OBJECT_KINDOF kind) override { return (unsigned(kind) & 5) != 0; }

  virtual CVertexData* CreateVertexData(unsigned int count);
  virtual void FlushNodeForView(C3DSceneNode* node, C3DGeomObject* object, unsigned int mode);
  virtual void InitFlushElement();
  virtual bool FlushBeginNode(C3DSceneNode* node, C3DGeomObject* object, unsigned int mode);
  virtual void FlushEndNode();
  virtual bool FlushBeginFace(int face, bool front);
  // Called for each corner after its record was written; false stops the
  // calls for the rest of the node. faceEntry is the face, or its bitwise
  // complement for a back face.
  virtual bool FillVertexData(int faceEntry, int pointIndex, ZorvVertexP_TN_UV_VC* record);
  virtual void InitMaterial() {}
  virtual void InitMaterial(C3DMaterial*, bool) {}
  // The element material mixed with the current corner's colour by the
  // colour factor into the view's vertex-colour material; InitMaterial
  // alone for a face without colours.
  virtual void InitPointMaterial();
  virtual void ReinitCurrentMaterial() { m_currentMaterial = 0xFFFFFFFFu; }
  virtual void InitDiffuseColor(C3DMaterial*) {}
  virtual void InitTexture();

  void DeleteCache();
  void UpdateCache(const C3DDeletedNodeMap* deleted, C3DSceneNode* node);
  bool SetupPass(float* projection, float* view, C3DView* glView, C3DShader* shader);
  bool DisplayPass(CMaterialGLCacheID* entry, C3DShader* shader);

  int GetCacheSize() const { return m_cache.GetSize(); }
  CMaterialGLCacheID* GetCacheEntry(int i) const;
  bool IsTransparentPass() const { return m_transparent; }
  bool IsFlushed(C3DSceneNode* node) const { return m_flushed.IsFound(node) != 0; }
  unsigned int GetCurrentMaterial() const { return m_currentMaterial; }

 protected:
  // What a flush of one node keeps.
  struct FlushState {
    C3DScene* scene = nullptr;
    C3DSceneNode* node = nullptr;
    C3DGeomObject* object = nullptr;
    unsigned long long viewFlags = 0;
    unsigned int mode = 0;
    C3DView* view = nullptr;
    int face = 0;
    C3DMaterial* material = nullptr;
    unsigned int materialId = 0xFFFFFFFFu;
    bool front = true;
    bool twoSidedTexture = false;
    CPointNormalChannel* pointNormals = nullptr;
    // The user's normals, taken first by the smooth normals where the view
    // shows them (null otherwise).
    CSpecNormalChannel* specNormals = nullptr;
    // The texture faces and points of the current material and side, and
    // the current face's texture corners (null when none).
    CFaceList* uvFaces = nullptr;
    CPointList* uvPoints = nullptr;
    const int* uvCorners = nullptr;
    // The same for the vertex colours, with the colour factor.
    CFaceList* vcFaces = nullptr;
    CPointList* vcPoints = nullptr;
    const int* vcCorners = nullptr;
    float vcFactor = 0;
    // 1, or 65 for a face hidden by its material but shown as a ghost.
    unsigned int drawMode = 1;
    // The corner whose record is being written.
    int corner = 0;
  };

  // Runs of invalidated nodes kept, with their arrays and buffers, for the
  // node's next flush to refill in place (a multiresolution object replayed
  // to another ratio keeps its materials); dropped at the next scene flush.
  struct ReusableRun {
    C3DSceneNode* node;
    CMaterialGLCacheID* entry;
  };
  std::vector<ReusableRun> m_reusable;

  CXArray<CMaterialGLCacheID*> m_cache;
  bool m_transparent;
  CHashTable<C3DSceneNode*> m_flushed{23};
  C3DMaterial* m_wireMaterial = nullptr;
  FlushState m_element;
  unsigned int m_currentMaterial = 0xFFFFFFFFu;

 private:
  // A kept run of node (or of one of its instances) for the material, with
  // its vertex array sized to count records constructed afresh; null when
  // none is kept.
  CMaterialGLCacheID* TakeReusable(C3DSceneNode* node, unsigned int materialId, unsigned int count);
  // Deletes the kept runs of node, every kept run for null.
  void DropReusable(C3DSceneNode* node);
  // Takes node (or the nodes of deleted) out of every entry; entries left
  // without instances are deleted, or kept for reuse under keepFor.
  void RemoveInstances(const C3DDeletedNodeMap* deleted, C3DSceneNode* node, C3DSceneNode* keepFor);
  // Uploads and caches a run that received vertices, else deletes it.
  void FinishRun(CMaterialGLCacheID*& run, int count, unsigned int materialId, C3DMaterial* material);
};
