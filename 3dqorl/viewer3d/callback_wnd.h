// The interface through which windows follow the events of a 3D viewer
// frame: files closing and loading, the current scene replaced or changed,
// node selection and display changes, and the viewer's panes shown or
// hidden. A window inherits it beside its window class, registers with its
// frame and receives every notification the frame raises, in the frame's
// list order. The operations, their order and the identity values below
// are shared with the engine's windows, so they stay as they are.
#pragma once

#include <cstdint>

#include "3dqorl/scene/scene.h"
#include "qorltools/files/file_name_spec.h"
#include "qorltools/runtime/fourcc.h"
#include "qorltools/runtime/xarray.h"

class C3DScene;

// Kind ids of the windows that register (the frame searches only for
// CALLBACK_NODE_INFO_SHEET). 10 and 105 to 108 belong to the engine.
enum : uint32_t {
  CALLBACK_MATERIAL_TREE = 1,
  CALLBACK_OBJECT_TREE = 2,
  CALLBACK_NOTES_FORWARDER = 3,
  CALLBACK_NODE_INFO_SHEET = 103,
  CALLBACK_RENDER_STATUS_BAR = 104,
  CALLBACK_NODE_CHANNELS_PAGE = FCC("NODE"),
  CALLBACK_NODE_GENERAL_PAGE = FCC("NOD "),
  CALLBACK_NODE_MATERIALS_PAGE = FCC("MAT "),
  CALLBACK_NODE_DATA_PAGE = FCC("DATA"),
};

// Bits of SceneChanged's kind; receivers test bits, several may be set.
enum : uint32_t {
  SCENE_CHANGE_REPLACED = 0x1,      // the current scene was replaced
  SCENE_CHANGE_NODE_ADDED = 0x2,    // data: the new C3DSceneNode*
  SCENE_CHANGE_NODES_DELETED = 0x4,
  SCENE_CHANGE_PATCH_LEVEL = 0x3000,  // both bits always together
  SCENE_CHANGE_MATERIAL = 0x4000,   // data: the material id, or none for all
  SCENE_CHANGE_TIME = 0x8000,
  SCENE_CHANGE_UNITS = 0x10000,
};

class C3DCallbackWnd {
 public:
  C3DCallbackWnd(uint32_t id, uint16_t priority) : m_id(id), m_priority(priority) {}
  // Copies carry the two fields and are registered nowhere.
  C3DCallbackWnd(const C3DCallbackWnd&) = default;
  C3DCallbackWnd(C3DCallbackWnd&&) = default;
  C3DCallbackWnd& operator=(const C3DCallbackWnd&) = default;
  C3DCallbackWnd& operator=(C3DCallbackWnd&&) = default;

  uint32_t GetID() const { return m_id; }
  uint16_t GetPriority() const { return m_priority; }

  // Every notification does nothing unless a window overrides it.
  virtual void Close() {}
  virtual void OnBeforeClosingFile() {}
  virtual void OnAfterClosingFile() {}
  virtual void OnBeforeLoadingFile(const CFileNameSpec&) {}
  virtual void OnAfterLoadingFile(const CFileNameSpec&) {}
  // The incoming scene first, the outgoing one (possibly null) second.
  virtual void OnSceneIsChanging(C3DScene*, C3DScene*) {}
  virtual void SceneChanged(C3DScene*, uint32_t, void*) {}
  virtual void ShowNotes(bool) {}
  virtual void ShowObjects(bool) {}
  virtual void ShowMaterials(bool) {}
  virtual void NodeSelectionIsChanging() {}
  virtual void NodeSelectionChanged(const C3DNodeArray&) {}
  // No frame operation raises the two material-selection events.
  virtual void MaterialSelectionIsChanging() {}
  virtual void MaterialSelectionChanged() {}
  virtual void NodeDisplayChanged() {}

 protected:
  // Windows are destroyed through their window class, never through this
  // interface.
  ~C3DCallbackWnd() = default;

 private:
  uint32_t m_id;
  uint16_t m_priority;
};
