// The node information sheet: a modeless sheet that follows the selection
// of its viewer frame and shows the current node's name, counts, type,
// matrix and bounding box, the materials it uses and its custom data. With
// several nodes it shows their joint bounding box only.
#pragma once

#include "3dqorl/viewer3d/callback_wnd.h"
#include "3dqorl/viewer3d/material_info_sheet.h"
#include "qorltools/framework/custom_property_sheet.h"

class C3DFrameViewer;
class CNodeInfoSheet;

class CNodeInfoDlg : public CCustomPropertyPage {
 public:
  explicit CNodeInfoDlg(CNodeInfoSheet* sheet);
  void PreInitData(CCustomData&) override {}
  BOOL OnInitDialog() override;
  int VerifyData(unsigned int id, unsigned int notification) override;
  void Refresh();
  int GetMatrixMode() const { return m_matrixMode; }
  // Ctrl+C, Ctrl+Insert and X copy the matrix as text.
  BOOL PreTranslateMessage(MSG* msg) override;
  // Every row of the matrix list selected and put on the clipboard, each
  // cell followed by a tab and each row by CR LF.
  void CopyMatrix();

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void ShowMatrix();
  CNodeInfoSheet* m_sheet;
  int m_matrixMode = 0;
};

class CNodeInfoMaterials : public CCustomPropertyPage {
 public:
  explicit CNodeInfoMaterials(CNodeInfoSheet* sheet);
  void PreInitData(CCustomData&) override {}
  BOOL OnInitDialog() override;
  void Refresh();

 private:
  CNodeInfoSheet* m_sheet;
};

class CNodeInfoSheet : public CCustomPropertySheet, public C3DCallbackWnd {
 public:
  CNodeInfoSheet(C3DFrameViewer* frame, C3DSceneNode* node);
  ~CNodeInfoSheet() override;

  BOOL OnInitDialog() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void PostNcDestroy() override;

  void Close() override;
  void OnSceneIsChanging(C3DScene*, C3DScene*) override;
  void SceneChanged(C3DScene* scene, uint32_t kind, void* data) override;
  void NodeSelectionChanged(const C3DNodeArray& nodes) override;

  C3DFrameViewer* GetFrame() const { return m_frame; }
  C3DScene* GetCurrentScene() const;
  // The only node of the list, else none.
  C3DSceneNode* GetCurrentNode() const;
  const C3DNodeArray& GetNodes() const { return m_nodes; }
  CNodeInfoDlg& GetGeneralPage() { return m_general; }
  CNodeInfoMaterials& GetMaterialsPage() { return m_materials; }
  CNodeAdditionalData& GetDataPage() { return m_data; }

 private:
  void FillFromSelection();
  C3DFrameViewer* m_frame;
  C3DNodeArray m_nodes;
  CNodeInfoDlg m_general;
  CNodeInfoMaterials m_materials;
  CNodeAdditionalData m_data;
};
