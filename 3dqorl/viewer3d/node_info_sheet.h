// The node information sheet: a modeless sheet that follows the selection
// of its viewer frame and shows the current node's name, counts, type,
// matrix and bounding box, the materials it uses and its custom data. With
// several nodes it shows their joint bounding box only.
#pragma once

#include "3dqorl/viewer3d/callback_wnd.h"
#include "3dqorl/viewer3d/material_info_sheet.h"
#include "qorltools/framework/custom_property_sheet.h"

#include <map>
#include <vector>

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
  // The label of the type text, as the template gives it.
  CXTString<wchar_t> m_typeLabel;
};

class CChannel;
class CFaceList;
class CPointList;

// The raw arrays of the current node's geometry and channels: a list of
// the arrays and a list view of the chosen one.
class CNodeInfoChannels : public CCustomPropertyPage {
 public:
  explicit CNodeInfoChannels(CNodeInfoSheet* sheet);
  ~CNodeInfoChannels() override;
  void PreInitData(CCustomData&) override {}
  BOOL OnInitDialog() override;
  int VerifyData(unsigned int id, unsigned int notification) override;
  // Ctrl+A selects every row; Ctrl+C, Ctrl+Insert and X copy the selected
  // rows as text.
  BOOL PreTranslateMessage(MSG* msg) override;
  void Refresh();
  // The list view rebuilt for the chosen array.
  void ShowArray();
  const CXTString<wchar_t>& GetCopiedText() const { return m_copied; }

 protected:
  // The list view asks for its cells.
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 private:
  // One array of the list: a face or a point list, and its owner (the
  // object's when channel is null).
  struct Entry {
    CFaceList* faces = nullptr;
    CPointList* points = nullptr;
    const CChannel* channel = nullptr;
  };
  // The text of a cell of the array shown.
  CXTString<wchar_t> CellOf(int row, int column) const;
  const Entry* Chosen() const;
  CNodeInfoSheet* m_sheet;
  std::vector<Entry> m_entries;
  Entry m_shown;
  CXTString<wchar_t> m_copied;
};

class CNodeInfoMaterials : public CCustomPropertyPage {
 public:
  explicit CNodeInfoMaterials(CNodeInfoSheet* sheet);
  void PreInitData(CCustomData&) override {}
  BOOL OnInitDialog() override;
  void Refresh();
  // A double click on a row opens the material's information sheet; a
  // change fills the row again.
  void OpenMaterial(int row);

 protected:
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 private:
  void FillRow(int row, unsigned int id, int count, bool insert);
  CNodeInfoSheet* m_sheet;
  std::map<unsigned int, int> m_counts;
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
  CNodeInfoChannels& GetChannelsPage() { return m_channels; }
  CNodeInfoMaterials& GetMaterialsPage() { return m_materials; }
  CNodeAdditionalData& GetDataPage() { return m_data; }

 private:
  void FillFromSelection();
  C3DFrameViewer* m_frame;
  C3DNodeArray m_nodes;
  CNodeInfoDlg m_general;
  CNodeInfoChannels m_channels;
  CNodeInfoMaterials m_materials;
  CNodeAdditionalData m_data;
};
