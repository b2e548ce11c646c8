#include "3dqorl/scene/scene_node.h"

#include "3dqorl/objects/geom_object.h"

C3DSceneNode::C3DSceneNode(C3DBaseObject* object) : m_object(object) {}

C3DSceneNode::~C3DSceneNode() {
  if (m_object != nullptr) m_object->DeleteFromNode();
}

void C3DSceneNode::SetObject(C3DBaseObject* object, bool release) {
  if (release && m_object != nullptr) m_object->DeleteFromNode();
  m_object = object;
  if (m_object != nullptr) m_object->SetScene(m_scene);
}

C3DBaseObject* C3DSceneNode::GetFinalObject(int) const {
  return m_object != nullptr ? m_object->GetFinalObject(false) : nullptr;
}

C3DGeomObject* C3DSceneNode::GetGeomObject(int) const { return C3DBaseObject::ToGeomObject(m_object); }

bool C3DSceneNode::GetNodeTM(int, C4x4TMatrix<float>& matrix, bool) {
  matrix.SetIdentity();
  return true;
}
