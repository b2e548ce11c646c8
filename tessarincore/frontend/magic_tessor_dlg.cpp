/*
 * Runs the dialog that collects the options of a similarity search and turns them into the
 * search's arguments. The stored record is loaded into m_bag when the dialog opens, and the bag is
 * written back to the preferences file after a valid OK. In between, VerifyData reads the
 * controls, counts the meshes the current choices would cover, and enables or clears the options
 * that cannot apply. GetSearchFlags and GetSimilarity then translate the members, so they depend
 * on what VerifyData has left there.
 */
#include "tessarincore/frontend/magic_tessor_dlg.h"

#include <algorithm>

#include "3dqorl/scene/scene.h"
#include "qorltools/runtime/fourcc.h"
#include "qorltools/services/app_paths.h"
#include "tessarincore/decimation/scene_optimizer.h"
#include "tessarincore/resources/tessor_dialogs.h"

namespace {

// These codes identify stored data; after a change, choices saved under the old code are no longer
// found.
constexpr unsigned int kRecordKey1 = qorl::FourCC("DIAL");
constexpr unsigned int kRecordKey2 = qorl::FourCC("MKTS");
constexpr unsigned int kKeySimilarity = qorl::FourCC("SIMI");
constexpr unsigned int kKeySpeed = qorl::FourCC("FAST");
constexpr unsigned int kKeyLocked = qorl::FourCC("LOCK");
constexpr unsigned int kKeyHidden = qorl::FourCC("HIDD");
constexpr unsigned int kKeySelected = qorl::FourCC("SLND");

}  // namespace

CMagicTessorDlg::CMagicTessorDlg(CSceneOptimizer* optimizer, CWnd* parent)
    : CQorlDialog(&m_bag, IDD_MAGIC_TESSOR, parent), m_optimizer(optimizer) {
  m_lpDialogTemplate = TessorDialogTemplate(IDD_MAGIC_TESSOR);
}

CMagicTessorDlg::~CMagicTessorDlg() = default;

BOOL CMagicTessorDlg::OnInitDialog() {
  // A missing record leaves the defaults.
  if (!m_bag.LoadFromPrefs(GetPreferencesFile(), kRecordKey1, kRecordKey2)) m_bag.RemoveAll();
  // Both lists are filled before the base class initialises the dialog, so their entries exist
  // when an index has to be shown.
  ComboFromExtractString(IDC_SIMILARITY, TessorComboItems(IDD_MAGIC_TESSOR, IDC_SIMILARITY), -1);
  ComboFromExtractString(IDC_SPEED, TessorComboItems(IDD_MAGIC_TESSOR, IDC_SPEED), -1);
  const BOOL result = CQorlDialog::OnInitDialog();
  m_similarity.SubclassDlgItem(IDC_SIMILARITY, this);
  return result;
}

void CMagicTessorDlg::InitData(CCustomData& record) {
  // The defaults given here match the member initialisers in the class; keep the two in step.
  record.GetUInt(kKeySimilarity, m_similarityIndex, 2);
  record.GetUInt(kKeySpeed, m_speedIndex, 1);
  record.GetBool(kKeyLocked, m_includeLocked, false);
  record.GetBool(kKeyHidden, m_includeHidden, true);
  record.GetBool(kKeySelected, m_onlySelected, true);
}

void CMagicTessorDlg::SaveData(CCustomData& record) {
  record.SetUInt(kKeySimilarity, m_similarityIndex);
  record.SetUInt(kKeySpeed, m_speedIndex);
  record.SetBool(kKeyLocked, m_includeLocked ? 1 : 0);
  // With no hidden nodes VerifyData forces the option off, so saving it would overwrite the user's
  // stored preference with a value the user never chose. The same holds for the selection option
  // below. A count of -1, not yet taken, still saves.
  if (m_hiddenCount != 0) record.SetBool(kKeyHidden, m_includeHidden ? 1 : 0);
  if (m_selectedCount != 0) record.SetBool(kKeySelected, m_onlySelected ? 1 : 0);
}

void CMagicTessorDlg::ExchangeData() {
  ExchangeUInt(IDC_SIMILARITY, m_similarityIndex, 0, 0, 0, 0, 0);
  ExchangeUInt(IDC_SPEED, m_speedIndex, 0, 0, 0, 0, 0);
  ExchangeBool(IDC_INCLUDE_LOCKED, m_includeLocked);
  ExchangeBool(IDC_INCLUDE_HIDDEN, m_includeHidden);
  ExchangeBool(IDC_ONLY_SELECTED, m_onlySelected);
}

int CMagicTessorDlg::VerifyData(unsigned int id, unsigned int notification) {
  GetDataFromDialog();
  if (!AreParamsValid()) return 0;
  // The mesh count depends on the three check boxes alone, so it is redone for a full check (id 0)
  // or a click on one of them (notification 0).
  const bool counts = id == 0 || ((id == IDC_INCLUDE_HIDDEN || id == IDC_INCLUDE_LOCKED || id == IDC_ONLY_SELECTED) &&
                                  notification == 0);
  if (!counts || m_optimizer == nullptr) {
    SetDataToDialog();
    return 1;
  }
  // Both counts are taken once, on the first check that gets here, and kept for the life of the
  // dialog; -1 means not yet counted.
  if (m_hiddenCount == -1) {
    C3DScene* scene = m_optimizer->GetScene(CSceneOptimizer::SCENE_ANY);
    m_hiddenCount = scene != nullptr ? scene->GetChildCount(nullptr, ~0u, SCENE_NODE_HIDDEN, true) : 0;
    if (m_hiddenCount == 0) m_includeHidden = false;
  }
  if (m_selectedCount == -1) {
    CSceneOptimizer::OptimizableObjects selected;
    m_selectedCount = m_optimizer->GetOptimizableObjects(selected, CSceneOptimizer::APPLY_TO_SELECTION, true);
    EnableControl(IDC_ONLY_SELECTED, m_selectedCount > 0);
    if (m_selectedCount == 0) m_onlySelected = false;
  }
  EnableControl(IDC_INCLUDE_HIDDEN, !m_onlySelected && m_hiddenCount != 0);
  if (m_onlySelected) m_includeHidden = false;
  // Locked meshes are kept out by adding a restriction, so the flag is set when the box is clear.
  unsigned int applyTo = (m_onlySelected ? CSceneOptimizer::APPLY_TO_SELECTION : 0u) |
                         (m_includeLocked ? 0u : CSceneOptimizer::APPLY_TO_UNLOCKED);
  CSceneOptimizer::OptimizableObjects list;
  m_optimizer->GetOptimizableObjects(list, applyTo, true);
  // Hidden nodes are filtered here, from the end of the list, so that a removal does not shift
  // entries still to be visited.
  if (!m_includeHidden)
    for (int i = int(list.GetSize()) - 1; i >= 0; --i)
      if (list[i].node != nullptr && list[i].node->IsFlagSet(SCENE_NODE_HIDDEN)) list.RemoveAt(i);
  EnableControl(IDOK, list.GetSize() > 0);
  CXTString<wchar_t> text;
  text.Format(3180u, int(list.GetSize()));
  SetText(IDC_MESH_COUNT, text);
  SetDataToDialog();
  return 1;
}

BOOL CMagicTessorDlg::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  // OK: once the layer has validated and saved the values into the bag,
  // the bag goes back to the preferences file.
  const bool ok = nID == IDOK && nCode == 0 && pHandlerInfo == nullptr && m_hWnd != nullptr;
  const BOOL handled = CQorlDialog::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
  if (ok && AreParamsValid()) m_bag.SaveToPrefs(GetPreferencesFile(), kRecordKey1, kRecordKey2);
  return handled;
}

unsigned int CMagicTessorDlg::GetSearchFlags() const {
  static constexpr unsigned int kSpeed[] = {0x120, 0x220, 0x420};
  // The choice bits lie below the speed words, so adding cannot carry: only selected (4) with
  // speed index 1 (0x220) gives 0x224. A speed index of 3 or more adds nothing.
  unsigned int word = (m_includeLocked ? 1u : 0u) | (m_includeHidden ? 2u : 0u) | (m_onlySelected ? 4u : 0u);
  if (m_speedIndex < 3) word += kSpeed[m_speedIndex];
  return word;
}

double CMagicTessorDlg::GetSimilarity() const {
  int count = 0;
  const double* presets = CSceneOptimizer::GetDefaultSimilarityValues(count);
  if (presets == nullptr || count <= 0) return CSceneOptimizer::GetDefaultSimilarity();
  // The index is held to the last usable preset, and at most four are used: with six presets,
  // index 5 reads entry 3; with two, index 2 reads entry 1.
  return presets[std::min<unsigned int>(m_similarityIndex, unsigned(std::min(count, 4) - 1))];
}
