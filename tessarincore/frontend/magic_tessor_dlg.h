// CMagicTessorDlg: the choices of the similarity search (how similar the
// result stays, how fast the search runs, which meshes take part), kept in
// the product's preferences file under ('DIAL', 'MKTS') between sessions.
#pragma once

#include "qorltools/controls/custom_combo_box.h"
#include "qorltools/framework/default_dialog.h"

class CSceneOptimizer;

class CMagicTessorDlg : public CQorlDialog {
 public:
  CMagicTessorDlg(CSceneOptimizer* optimizer, CWnd* parent);
  ~CMagicTessorDlg() override;

  BOOL OnInitDialog() override;
  void InitData(CCustomData& record) override;
  void SaveData(CCustomData& record) override;
  void ExchangeData() override;
  int VerifyData(unsigned int id, unsigned int notification) override;
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

  // The search's arguments: the selection word (1 locked, 2 hidden, 4 only
  // selected) plus the speed word (0x120, 0x220, 0x420), and the similarity
  // preset of the chosen index.
  unsigned int GetSearchFlags() const;
  double GetSimilarity() const;

  unsigned int m_similarityIndex = 2;
  unsigned int m_speedIndex = 1;
  bool m_includeLocked = false;
  bool m_onlySelected = true;
  bool m_includeHidden = true;
  int m_selectedCount = -1;
  int m_hiddenCount = -1;

 private:
  CCustomData m_bag;
  // The similarity levels (3052).
  CCustomComboBox m_similarity;
  CSceneOptimizer* m_optimizer;
};
