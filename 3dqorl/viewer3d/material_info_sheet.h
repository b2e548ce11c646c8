// The material information sheet: a modal sheet in which the user reads
// and edits one material of the scene (name, colours, factors, smoothing
// angle, the diffuse and normal maps with their UVW channel) and sees its
// custom data.
#pragma once

#include "bitmapqorl/bitmaps/custom_button.h"
#include "qorltools/framework/custom_property_sheet.h"

class C3DFrameViewer;
class C3DMaterial;
class C3DScene;
class C3DSceneNode;
class CMaterialInfoSheet;

// The custom data of a material (or, without one, of a node) as text.
class CNodeAdditionalData : public CCustomPropertyPage {
 public:
  explicit CNodeAdditionalData(C3DMaterial* material);
  // The node shown when there is no material.
  void SetNode(const C3DSceneNode* node) { m_node = node; }
  void PreInitData(CCustomData&) override {}
  BOOL OnInitDialog() override;
  void Refresh();
  const CXTString<wchar_t>& GetDataText() const { return m_text; }

 private:
  CXTString<wchar_t> m_text;
  C3DMaterial* m_material;
  const C3DSceneNode* m_node = nullptr;
};

class CMaterialInfo : public CCustomPropertyPage {
 public:
  explicit CMaterialInfo(CMaterialInfoSheet* sheet);
  void PreInitData(CCustomData&) override {}
  BOOL OnInitDialog() override;
  int VerifyData(unsigned int id, unsigned int notification) override;
  void SaveData(CCustomData& record) override;
  void RefreshMaterial();
  // The chosen map's file from an open-file dialog: the map's name changes,
  // or a map of the chosen type is added.
  void ModifyFile();
  // The chosen map's image (and its alpha image) in a 2D viewer of its own;
  // the viewer, null when there is nothing to show.
  CWnd* OpenBitmap();
  CCustomButton& GetPreview() { return m_preview; }
  CCustomButton& GetSwatch(unsigned int id);

 protected:
  // A double click in the map list.
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  void FillChannels();
  void UpdateMapSelection();
  void ChooseChannel();
  unsigned int SelectedMapType() const;
  CMaterialInfoSheet* m_sheet;
  CCustomButton m_preview;
  CCustomButton m_ambient, m_diffuse, m_specular;
};

class CMaterialInfoSheet : public CCustomPropertySheet {
 public:
  CMaterialInfoSheet(C3DScene* scene, unsigned int materialId, C3DSceneNode* node, CWnd* parent);
  ~CMaterialInfoSheet() override;

  BOOL OnInitDialog() override;
  // Only for a material change: the settings page reads the material again
  // and the data page refreshes.
  virtual void NotifyMaterialChange(C3DScene* scene, unsigned int kind, void* data);

  C3DScene* GetScene() const { return m_scene; }
  C3DMaterial* GetMaterial() const { return m_material; }
  C3DSceneNode* GetNode() const { return m_node; }
  C3DFrameViewer* GetFrame() const;
  bool IsModified() const { return m_modified; }
  void SetModified() { m_modified = true; }
  CMaterialInfo& GetSettingsPage() { return m_settings; }

 private:
  C3DScene* m_scene;
  C3DMaterial* m_material;
  CWnd* m_parent;
  C3DSceneNode* m_node;
  bool m_modified = false;
  CMaterialInfo m_settings;
  CNodeAdditionalData m_data;
};
