#include "3dqorl/scene/scene_archive.h"

#include "3dqorl/objects/base_object.h"
#include "3dqorl/scene/scene.h"
#include "3dqorl/scene/scene_node.h"

namespace {

// The version of the tree record this stream form belongs to.
constexpr unsigned int kTreeSchema = 2;
// Scene records older than this hold no more than their version.
constexpr unsigned int kOldestReadSchema = 2;

}  // namespace

// ---------------------------------------------------------------------------
// Context record

C3DSceneArchiveScope::C3DSceneArchiveScope(CXArchive& ar, uint32_t schema, C3DScene* scene)
    : m_ar(ar), m_previous(ar.GetData()), m_data{schema, scene, &m_bag, nullptr} {
  if (ar.IsLoading() && scene != nullptr && scene->GetChildNode(nullptr) == nullptr)
    m_data.readObjects = &m_readObjects;
  ar.SetData(&m_data);
}

C3DSceneArchiveScope::~C3DSceneArchiveScope() {
  FreeWrittenObjects(m_data);
  m_ar.SetData(m_previous);
}

CWrittenObjectSet* C3DSceneArchiveScope::GetWrittenObjects(C3DSceneArchiveData& context, bool create) {
  if (context.bag == nullptr) return nullptr;
  auto* set = static_cast<CWrittenObjectSet*>(context.bag->GetPtr(kWrittenObjectsKey));
  if (set == nullptr && create) {
    set = new CWrittenObjectSet(23);
    context.bag->SetPtr(kWrittenObjectsKey, set);
  }
  return set;
}

void C3DSceneArchiveScope::FreeWrittenObjects(C3DSceneArchiveData& context) {
  if (context.bag == nullptr) return;
  delete static_cast<CWrittenObjectSet*>(context.bag->GetPtr(kWrittenObjectsKey));
  context.bag->RemoveCustom(kWrittenObjectsKey);
}

// ---------------------------------------------------------------------------
// Parser information

void CParserSceneInfo::Serialize(CXArchive& ar) {
  if (ar.IsStoring()) {
    ar << static_cast<long long>(0) << m_code << m_loading;
    return;
  }
  long long handle;
  ar >> handle >> m_code >> m_loading;
  m_data = nullptr;
}

// ---------------------------------------------------------------------------
// Scene record

void C3DScene::Serialize(CXArchive& ar) {
  if (ar.IsStoring()) {
    C3DSceneArchiveScope scope(ar, kSceneSchema, this);
    ar << kSceneSchema;
    ar << int(m_parserInfo != nullptr ? 1 : 0);
    if (m_parserInfo != nullptr) m_parserInfo->Serialize(ar);
    m_customData.Serialize(ar);
    m_materials.Serialize(ar);
    CTree::Serialize(ar);
    PostSerializeNodes(ar);
    ar.Flush();
    return;
  }
  C3DSceneArchiveScope scope(ar, 0, this);
  unsigned int schema;
  ar >> schema;
  scope.GetData().schema = schema;
  if (schema < kOldestReadSchema) return;
  int hasParserInfo;
  ar >> hasParserInfo;
  if (hasParserInfo != 0) {
    auto* info = new CParserSceneInfo(false, 0, nullptr);
    try {
      info->Serialize(ar);
    } catch (...) {
      DeleteMe(info);
      throw;
    }
    SetParserInfo(info);
  }
  m_customData.Serialize(ar);
  m_materials.Serialize(ar);
  ReadNodeTree(ar);
  PostSerializeNodes(ar);
}

void C3DScene::PostSerializeNodes(CXArchive& ar) {
  C3DNodePos pos = GetFirstNode(~0u, 0, nullptr, nullptr);
  while (C3DSceneNode* node = GetNextNode(pos)) node->PostSerialize(ar, !pos);
}

// The tree record as CTree stores it, read with every node required to be
// a scene node: a node of another class would break every walk of the scene.
void C3DScene::ReadNodeTree(CXArchive& ar) {
  unsigned int schema = CXArchive::kNoSchema;
  ar.ReadClass(CTree::GetThisRuntimeClassDescriptor(), &schema);
  if (schema != kTreeSchema) XThrowArchiveException(ar, CXArchiveException::badIndex);

  ReadNodes(ar, C3DSceneNode::GetThisRuntimeClassDescriptor());
}
