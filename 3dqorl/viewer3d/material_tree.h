// The material tree pane: the materials of the viewer's current scene as a
// flat, sorted list, each with a check box for whether the material is
// displayed. Hiding a material hides the faces that use it and the curves
// drawn with it.
#pragma once

#include "3dqorl/objects/base_object.h"
#include "3dqorl/viewer3d/panels_3d.h"

// The material tree's callback kind id.
inline constexpr uint32_t kMaterialTreeKind = 1;
// Material flag: hidden.
inline constexpr unsigned int kMaterialHidden = 0x1;
// Face property bit: hidden by its material.
inline constexpr unsigned int kFaceHiddenByMaterial = 0x4;
// The object invalidation that makes the renderer refresh the faces.
inline constexpr unsigned int kInvalidateFaces = UPDATE_FACE_PROPERTIES;
// The material panel's mode word (bit 0x10: check boxes).
inline constexpr unsigned int kMaterialTreeMode = 0x218;

class C3DMaterialTree : public C3DBaseTreeWnd {
  DECLARE_DYNAMIC(C3DMaterialTree)
 public:
  explicit C3DMaterialTree(C3DFrameViewer* frame);
  ~C3DMaterialTree() override;

  int UserRenameItem(HTREEITEM item, CXTString<wchar_t>& text) override;
  void ShowRightMenu(HTREEITEM item, UINT hitFlags) override;
  void DoubleClick(HTREEITEM item, UINT hitFlags) override;
  void CheckStateChange(HTREEITEM item, _TreeCheckState state) override;
  void InitializeControl() override;

  void UpdateTree() override;
  void CancelFilter() override;
  void FilterTree(const CXTString<wchar_t>& text) override;
  // Carries the materials' visibility to the curves and faces that use
  // them; the view's update flags.
  unsigned int DoCheckStateChange() override;
  virtual bool CanAddMaterial(unsigned int id);
  // Without an item, every root item takes its material's state.
  virtual void UpdateTreeCheckState(HTREEITEM item);

  void SceneChanged(C3DScene* scene, uint32_t kind, void* data) override;

  // Show every material, hide every one, invert (mixed items kept).
  void OnSelectAll();
  void OnSelectNone();
  void OnSelectInvert();
  // The material of the first selected item in the material sheet.
  void OnShowProperties();
  // The item of the material takes its current name.
  void MaterialChanged(unsigned int id);

  // The right menu: show all, show none, invert, and for a clicked item
  // the material properties command; the caller destroys and deletes it.
  CCommandMenu* BuildRightMenu(HTREEITEM item);

  // The material id of an item.
  unsigned int GetItemMaterial(HTREEITEM item) const;
  HTREEITEM FindMaterialItem(unsigned int id);

 protected:
  // Every item to the state, with notification, in one batch.
  void CheckEvery(_TreeCheckState state);

  CHashTable<unsigned int> m_matches{23};
  int m_iconPlain = -1;
  int m_iconTextured = -1;
};

class C3DMaterialPanel : public C3DFilterPanel {
  DECLARE_DYNAMIC(C3DMaterialPanel)
 public:
  C3DMaterialPanel(CCustomDockablePane* pane, C3DFrameViewer* viewer);
  ~C3DMaterialPanel() override;
  C3DMaterialTree& GetMaterialTree() { return m_materialTree; }

 private:
  C3DMaterialTree m_materialTree;
};
