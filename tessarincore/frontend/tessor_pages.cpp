/*
 * Edits the scene optimizer's mode word and tolerances through two property pages. A control's
 * notification reaches VerifyData, which first reads the controls into members, then passes the
 * setting to the optimizer and has the sheet reset the optimisation where needed. In the other
 * direction RefreshFromOptimizer reads the mode word back into members and controls. Both pages
 * reach the optimizer through the sheet, which may be absent, and a lock flag keeps controls
 * disabled. Tables tie the items of the exclusive combo boxes to mode bits.
 */
#include "tessarincore/frontend/tessor_pages.h"

#include <algorithm>

#include "3dqorl/render/view_3d.h"
#include "platform/win32/common_controls.h"
#include "platform/win32/controls.h"
#include "platform/win32/window_input.h"
#include "qorltools/resources/string_table.h"
#include "qorltools/runtime/math_constants.h"
#include "tessarincore/frontend/tessor_sheet.h"
#include "tessarincore/resources/tessor_dialogs.h"

namespace {

constexpr unsigned int kNotifySelChange = 1;  // CBN_SELCHANGE
constexpr unsigned int kNotifyClicked = 0;    // BN_CLICKED
constexpr unsigned int kNotifyKillFocus = 0x200;  // EN_KILLFOCUS

// What each item of an exclusive combo box writes: its bits, set; an item
// whose bits are the whole group clears the group.
struct ModeCombo {
  unsigned int id;
  // The position in the array is the item's index in the combo box; entries from count on are
  // unused.
  OPTIMIZE_MODE_WORD bits[4];
  int count;
  // When true, the first entry is the mask of the whole group, and choosing item 0 turns those
  // bits off. When false, item 0 has a bit of its own, as for the borders.
  bool clearsWithFirst;
};

// RefreshFromOptimizer addresses these rows by number, 0 to 5, so a new row belongs at the end and
// the order must stay.
constexpr ModeCombo kOptimizationCombos[] = {
    {IDC_BORDERS, {0x10, 0x20, 0x40}, 3, false},
    {IDC_CORNERS, {kOptimizeCornerMask, 0x4000000, 0x8000000, 0x10000000}, 4, true},
    {IDC_MATERIAL_BOUNDARIES, {kOptimizeMaterialLevels, 0x100, 0x200}, 3, true},
    {IDC_UV_SEAMS, {kOptimizeUVLevels, 0x800, 0x1000}, 3, true},
    {IDC_VC_BOUNDARIES, {kOptimizeVCLevels, 0x4000, 0x8000}, 3, true},
    {IDC_NORMAL_BREAKS, {kOptimizeNormalLevels, 0x20000, 0x40000}, 3, true},
};
// Items 2 and 3 do not follow the order of their bits. ModeToControls computes the same indexes
// with tests of its own, so both places must change together.
constexpr ModeCombo kSymmetryCombo = {IDC_SYMMETRY, {kOptimizeSymmetryMask, 0x80000, 0x200000, 0x100000}, 4, true};

const ModeCombo* FindCombo(unsigned int id) {
  for (const ModeCombo& c : kOptimizationCombos)
    if (c.id == id) return &c;
  return nullptr;
}

// For the UV seams, index 0 passes the whole level mask with false and so clears it, while index 2
// passes 0x1000 with true. An index of -1, a combo box without a selection, changes nothing.
bool SetComboMode(CSceneOptimizer& optimizer, const ModeCombo& combo, int index) {
  if (index < 0 || index >= combo.count) return false;
  const bool on = index != 0 || !combo.clearsWithFirst;
  return optimizer.SetOptimizeMode(nullptr, OPTIMIZE_MODE(combo.bits[index]), on);
}

// The index of the first bits of the group present in the word; else
// fallback.
int IndexOf(OPTIMIZE_MODE_WORD mode, const ModeCombo& combo, int fallback) {
  // Entry 0 of a clearing group is skipped because its mask would match any level. With 0x1000 set
  // in the UV group, 0x800 fails, 0x1000 matches and the answer is 2; with no level set the
  // fallback is returned.
  for (int i = combo.clearsWithFirst ? 1 : 0; i < combo.count; ++i)
    if ((mode & combo.bits[i]) != 0) return i;
  return fallback;
}

void ChangeViewFlags(C3DView* view, unsigned long long clear, unsigned long long set) {
  if (view == nullptr) return;
  GlViewSettings settings = view->GetViewSettings();
  // Clearing comes before setting, so a bit named in both masks ends up set. The settings are a
  // local copy and take effect only through SetViewSettings.
  settings.viewFlags = (settings.viewFlags & ~clear) | set;
  settings.changeMask = GlViewSettings::GLVS_APPLY_FLAGS;
  view->SetViewSettings(settings);
}

// A locked initialisation around the optimizer's settings calls; nothing
// without a source scene.
template <class F>
bool Locked(CSceneOptimizer& optimizer, bool lock, F&& f) {
  if (optimizer.GetSourceScene() == nullptr) return false;
  if (lock) optimizer.LockInitialization();
  bool changed = false;
  try {
    changed = f();
  } catch (...) {
    // The lock is released on the exception path too, so each LockInitialization keeps its
    // matching unlock.
    if (lock) optimizer.UnlockInitialization();
    throw;
  }
  if (lock) optimizer.UnlockInitialization();
  return changed;
}

}  // namespace

// ---- the common page

CTessorPage::CTessorPage(unsigned int templateId, unsigned int kindId)
    : CCustomPropertyPage(templateId, 0), C3DTessorCallbackWnd(kindId, 0), m_templateId(templateId) {
  m_lpDialogTemplate = TessorDialogTemplate(templateId);
  if (m_lpDialogTemplate != nullptr) m_strCaption = m_lpDialogTemplate->title;
  // The title points into m_strCaption's own buffer, so a later change of the caption must set
  // this pointer again.
  m_psp.pszTitle = m_strCaption.c_str();
}

void CTessorPage::SceneChanged(C3DScene* scene, unsigned int, void*) { m_scene = scene; }

BOOL CTessorPage::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  // wParam names the window under the pointer. Only the page's bare surface gets the arrow here;
  // over a child control the message goes on to the base class.
  if (message == WM_SETCURSOR && HWND(wParam) == m_hWnd) {
    ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
    if (result != nullptr) *result = TRUE;
    return TRUE;
  }
  return CCustomPropertyPage::OnWndMsg(message, wParam, lParam, result);
}

CSceneOptimizer* CTessorPage::Optimizer() const { return m_sheet != nullptr ? &m_sheet->GetOptimizer() : nullptr; }

void CTessorPage::Reset() const {
  if (m_sheet != nullptr) m_sheet->ResetOptimisation(1);
}

// A missing control and an empty selection both give -1, which is the value of CB_ERR.
int CTessorPage::ComboIndex(unsigned int id) const {
  HWND combo = Control(id);
  return combo != nullptr ? int(::SendMessageW(combo, CB_GETCURSEL, 0, 0)) : -1;
}

// In Win32, CB_SETCURSEL does not send CBN_SELCHANGE, so a refresh from the optimizer does not
// come back as a user's choice.
void CTessorPage::SelectCombo(unsigned int id, int index) {
  if (HWND combo = Control(id)) ::SendMessageW(combo, CB_SETCURSEL, WPARAM(index), 0);
}

void CTessorPage::FillCombos(const unsigned int* ids, int count) {
  for (int i = 0; i < count; ++i) ComboFromExtractString(ids[i], TessorComboItems(m_templateId, int(ids[i])), -1);
}

// ---- "Optimization"

COptimizerDialogBar::COptimizerDialogBar() : CTessorPage(IDD_TESSOR_OPTIMIZATION, 106) {}

void COptimizerDialogBar::ExchangeData() {
  constexpr unsigned kHeld = DLG_RANGE_MIN | DLG_RANGE_MAX;
  ExchangeFloat(IDC_UV_TOLERANCE, m_uvTolerance, 2, 0, kHeld, 0.0f, 1.0f, 0.0f);
  ExchangeUInt(IDC_VC_TOLERANCE, m_vcTolerance, 0, kHeld, 0, 255, 128);
  // The angle is kept in degrees on the page; the optimizer takes and returns radians, so it is
  // converted at each crossing.
  ExchangeFloat(IDC_NORMAL_ANGLE, m_thresholdAngle, 1, 0, kHeld, 0.0f, 90.0f, 10.0f);
  ExchangeBool(IDC_KEEP_MATERIALS, m_keepMaterials);
  ExchangeBool(IDC_KEEP_UV, m_keepUV);
  ExchangeBool(IDC_KEEP_VERTEX_COLORS, m_keepVC);
  ExchangeBool(IDC_KEEP_NORMALS, m_keepNormals);
}

BOOL COptimizerDialogBar::OnInitDialog() {
  static constexpr unsigned int kCombos[] = {IDC_BORDERS,  IDC_CORNERS,       IDC_MATERIAL_BOUNDARIES,
                                             IDC_UV_SEAMS, IDC_VC_BOUNDARIES, IDC_NORMAL_BREAKS};
  // The items must be in the boxes before RefreshFromOptimizer selects among them by index.
  FillCombos(kCombos, 6);
  CTessorPage::OnInitDialog();
  // This shows the members' present values even when there is no sheet yet, in which case
  // RefreshFromOptimizer returns at once.
  SetDataToDialog();
  m_combos.Init(*this);
  ModifyControls(DLG_MOD_HIDE, IDC_STRENGTH_LABEL, IDC_STRENGTH_1, IDC_STRENGTH_2, IDC_STRENGTH_3, 0u);
  ModifyControls(DLG_MOD_COLLAPSE, IDC_FLIP_EDGES, IDC_SMALL_FACES_FIRST, IDC_WEIGHT_MAP, IDC_SEPARATED_CONSTRAINT,
                 IDC_BY_VERTEX, 0u);
  DoControlModification(false);
  RefreshFromOptimizer();
  return TRUE;
}

int COptimizerDialogBar::VerifyData(unsigned int id, unsigned int notification) {
  // The handlers below work from the members, so the controls are read first. Values that fail the
  // check end the call before the optimizer is touched.
  GetDataFromDialog();
  if (!AreParamsValid()) return 0;
  if (m_combos.Swap(*this, id, notification)) return 1;
  if (FindCombo(id) != nullptr && notification == kNotifySelChange) OnComboChange(id);
  if ((id == IDC_KEEP_MATERIALS || id == IDC_KEEP_UV || id == IDC_KEEP_VERTEX_COLORS || id == IDC_KEEP_NORMALS) &&
      notification == kNotifyClicked)
    OnKeepBox(id);
  // Leaving a tolerance field runs the handler of its combo box, which passes the level and the
  // tolerance together under one lock.
  if (notification == kNotifyKillFocus) {
    if (id == IDC_UV_TOLERANCE) OnComboChange(IDC_UV_SEAMS);
    if (id == IDC_VC_TOLERANCE) OnComboChange(IDC_VC_BOUNDARIES);
    if (id == IDC_NORMAL_ANGLE) OnComboChange(IDC_NORMAL_BREAKS);
  }
  SetDataToDialog();
  return 1;
}

void COptimizerDialogBar::OnComboChange(unsigned int id) {
  CSceneOptimizer* optimizer = Optimizer();
  const ModeCombo* combo = FindCombo(id);
  const int index = ComboIndex(id);
  if (optimizer == nullptr || combo == nullptr || index < 0) return;
  // The last branch stands for the normal breaks, the one id left once FindCombo has succeeded.
  // Another combo box in the table needs a branch of its own, or it would overwrite m_normalIndex.
  int* member = id == IDC_BORDERS               ? &m_bordersIndex
                : id == IDC_CORNERS             ? &m_cornersIndex
                : id == IDC_MATERIAL_BOUNDARIES ? &m_materialIndex
                : id == IDC_UV_SEAMS            ? &m_uvIndex
                : id == IDC_VC_BOUNDARIES       ? &m_vcIndex
                                                : &m_normalIndex;
  *member = index;
  // The material boundaries are set without the initialisation lock.
  const bool changed = Locked(*optimizer, id != IDC_MATERIAL_BOUNDARIES, [&] {
    bool any = SetComboMode(*optimizer, *combo, index);
    // The setter stands to the left of the "or" so that it runs even when the mode has already
    // changed; the other way round it would be skipped.
    if (id == IDC_UV_SEAMS) any = optimizer->SetUVWTolerance(m_uvTolerance) || any;
    if (id == IDC_VC_BOUNDARIES) any = optimizer->SetVCTolerance(int(m_vcTolerance)) || any;
    if (id == IDC_NORMAL_BREAKS) any = optimizer->SetNormalThreshold(double(m_thresholdAngle) * kPi / 180.0) || any;
    return any;
  });
  // The reset waits until the initialisation lock is released, and is left out when the optimizer
  // reports no change.
  if (changed) Reset();
}

void COptimizerDialogBar::OnKeepBox(unsigned int id) {
  CSceneOptimizer* optimizer = Optimizer();
  if (optimizer == nullptr || optimizer->GetSourceScene() == nullptr) return;
  // m_sheet can't be null here, because Optimizer() answers non-null only with a sheet.
  C3DView* view = m_sheet->GetViewer();
  switch (id) {
    case IDC_KEEP_MATERIALS:
      optimizer->SetOptimizeMode(nullptr, OPTIMIZE_MATERIAL_KEEP, m_keepMaterials != 0);
      break;
    case IDC_KEEP_UV:
      Locked(*optimizer, true, [&] {
        optimizer->SetOptimizeMode(nullptr, OPTIMIZE_UV_KEEP, m_keepUV != 0);
        // The tolerance is sent only when the box is switched on; switching it off leaves the
        // optimizer's value as it was.
        if (m_keepUV) optimizer->SetUVWTolerance(m_uvTolerance);
        return true;
      });
      ApplyUVViewFlag(view, m_keepUV != 0);
      break;
    case IDC_KEEP_VERTEX_COLORS:
      Locked(*optimizer, true, [&] {
        optimizer->SetOptimizeMode(nullptr, OPTIMIZE_VC_KEEP, m_keepVC != 0);
        if (m_keepVC) optimizer->SetVCTolerance(int(m_vcTolerance));
        return true;
      });
      ApplyVCViewFlags(view, m_keepVC != 0);
      break;
    case IDC_KEEP_NORMALS:
      Locked(*optimizer, true, [&] {
        optimizer->SetOptimizeMode(nullptr, OPTIMIZE_NORMAL_KEEP, m_keepNormals != 0);
        if (m_keepNormals) optimizer->SetNormalThreshold(double(m_thresholdAngle) * kPi / 180.0);
        return true;
      });
      ApplyNormalViewFlag(view, m_keepNormals != 0);
      break;
    default:
      return;
  }
  Reset();
}

void COptimizerDialogBar::ApplyUVViewFlag(C3DView* view, bool on) {
  ChangeViewFlags(view, on ? 0 : 0x20000, on ? 0x20000 : 0);
}

void COptimizerDialogBar::ApplyVCViewFlags(C3DView* view, bool on) {
  // Switching on clears 0x1, 0x4 and 0x8 and sets 0x2, 0x80000 and 0x100000. Switching off clears
  // 0x80000 alone and leaves the other five bits as they are.
  if (on)
    ChangeViewFlags(view, 0xD, 0x180002);
  else
    ChangeViewFlags(view, 0x80000, 0);
}

void COptimizerDialogBar::ApplyNormalViewFlag(C3DView* view, bool on) {
  ChangeViewFlags(view, on ? 0 : 0x40000, on ? 0x40000 : 0);
}

void COptimizerDialogBar::RefreshFromOptimizer() {
  CSceneOptimizer* optimizer = Optimizer();
  if (m_hWnd == nullptr || optimizer == nullptr) return;
  const OPTIMIZE_MODE_WORD m = optimizer->GetOptimizeMode();
  // The borders have no item for "none", so without a border bit the present choice is kept; the
  // other groups fall back to item 0.
  m_bordersIndex = IndexOf(m, kOptimizationCombos[0], m_bordersIndex);
  m_cornersIndex = IndexOf(m, kOptimizationCombos[1], 0);
  m_materialIndex = IndexOf(m, kOptimizationCombos[2], 0);
  // The box shows as checked only when the scene has material boundaries and the mode bit is set;
  // the three boxes below follow the same rule.
  m_keepMaterials = optimizer->ContainMaterialFrontier() && (m & OPTIMIZE_MATERIAL_KEEP) != 0;
  m_keepUV = optimizer->ContainUVWInfo() && (m & OPTIMIZE_UV_KEEP) != 0;
  m_uvIndex = IndexOf(m, kOptimizationCombos[3], 0);
  if (m_keepUV) m_uvTolerance = optimizer->GetUVWTolerance();
  m_keepVC = optimizer->ContainVCInfo() && (m & OPTIMIZE_VC_KEEP) != 0;
  m_vcIndex = IndexOf(m, kOptimizationCombos[4], 0);
  // The clamp keeps the value within the field's range and also stops a negative one from becoming
  // huge in the unsigned conversion.
  if (m_keepVC) m_vcTolerance = unsigned(std::clamp(optimizer->GetVCTolerance(), 0, 255));
  m_keepNormals = optimizer->ContainNormalInfo() && (m & OPTIMIZE_NORMAL_KEEP) != 0;
  m_normalIndex = IndexOf(m, kOptimizationCombos[5], 0);
  if (m_keepNormals) m_thresholdAngle = float(optimizer->GetNormalThreshold() * 180.0 / kPi);
  SelectCombo(IDC_BORDERS, m_bordersIndex);
  SelectCombo(IDC_CORNERS, m_cornersIndex);
  SelectCombo(IDC_MATERIAL_BOUNDARIES, m_materialIndex);
  SelectCombo(IDC_UV_SEAMS, m_uvIndex);
  SelectCombo(IDC_VC_BOUNDARIES, m_vcIndex);
  SelectCombo(IDC_NORMAL_BREAKS, m_normalIndex);
  // The boxes must be written before UpdateControlStates, which reads their check marks from the
  // controls and not from the members.
  SetDataToDialog();
  UpdateControlStates();
}

void COptimizerDialogBar::UpdateControlStates() {
  CSceneOptimizer* optimizer = Optimizer();
  if (m_hWnd == nullptr || m_locked || optimizer == nullptr) return;
  auto checked = [&](unsigned int id) {
    HWND box = Control(id);
    return box != nullptr && ::SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED;
  };
  const bool materials = optimizer->ContainMaterialFrontier();
  EnableControl(IDC_KEEP_MATERIALS, materials);
  EnableControl(IDC_MATERIAL_BOUNDARIES, materials && checked(IDC_KEEP_MATERIALS));
  struct Keep {
    bool present;
    unsigned int box, combo, edit, spin;
  };
  const Keep keeps[] = {
      {optimizer->ContainUVWInfo(), IDC_KEEP_UV, IDC_UV_SEAMS, IDC_UV_TOLERANCE, IDC_UV_TOLERANCE_SPIN},
      {optimizer->ContainVCInfo(), IDC_KEEP_VERTEX_COLORS, IDC_VC_BOUNDARIES, IDC_VC_TOLERANCE, IDC_VC_TOLERANCE_SPIN},
      {optimizer->ContainNormalInfo(), IDC_KEEP_NORMALS, IDC_NORMAL_BREAKS, IDC_NORMAL_ANGLE, IDC_NORMAL_ANGLE_SPIN}};
  for (const Keep& k : keeps) {
    EnableControl(k.box, k.present);
    // A group's combo box, field and spin button need both the data in the scene and a checked
    // box; without UV data they stay disabled whatever the box says.
    const bool on = k.present && checked(k.box);
    EnableControls(on, k.combo, k.edit, k.spin, 0u);
  }
}

void COptimizerDialogBar::SetLocked(bool locked) {
  // The flag is stored even without a window, so that UpdateControlStates respects it once the
  // page exists.
  m_locked = locked;
  if (m_hWnd == nullptr) return;
  EnableAllControls(!locked);
  // Unlocking has just enabled every control, so the ones that do not apply are disabled again
  // here. While locked, this call returns at once.
  UpdateControlStates();
}

// ---- "Advanced"

CAdvancedDlg::CAdvancedDlg() : CTessorPage(IDD_TESSOR_ADVANCED, 108) {}

void CAdvancedDlg::ExchangeData() {
  // The field holds whole hundredths from 1 to 100; the optimizer receives them divided by 100, so
  // 1 becomes 0.01 and 100 becomes 1.0.
  ExchangeUInt(IDC_SYMMETRY_TOLERANCE, m_symmetryTolerance, 0, DLG_RANGE_MIN | DLG_RANGE_MAX, 1, 100, 1);
  ExchangeString(IDC_SYMMETRY_STATISTICS, m_statistics, 0, 1);
  ExchangeBool(IDC_COMPACT_FACES, m_compactFaces);
  ExchangeBool(IDC_PREVENT_FLIP, m_preventFlip);
  ExchangeBool(IDC_AUTO_STOP, m_autoStop);
  ExchangeBool(IDC_LOCK_POSITION, m_lockPosition);
}

BOOL CAdvancedDlg::OnInitDialog() {
  static constexpr unsigned int kCombos[] = {IDC_SYMMETRY};
  FillCombos(kCombos, 1);
  CTessorPage::OnInitDialog();
  // A lock set before the window existed is applied now.
  EnableAllControls(!m_locked);
  ModeToControls();
  return TRUE;
}

void CAdvancedDlg::ModeToControls() {
  CSceneOptimizer* optimizer = Optimizer();
  if (m_hWnd == nullptr || optimizer == nullptr) return;
  const OPTIMIZE_MODE_WORD m = optimizer->GetOptimizeMode();
  // The first plane found decides, and no plane gives 0. The indexes must match the order of the
  // items in kSymmetryCombo.
  m_symmetryIndex = (m & OPTIMIZE_SYMMETRY_XY) ? 1 : (m & OPTIMIZE_SYMMETRY_XZ) ? 3 : (m & OPTIMIZE_SYMMETRY_YZ) ? 2 : 0;
  SelectCombo(IDC_SYMMETRY, m_symmetryIndex);
  if (!m_locked) EnableControls(m_symmetryIndex != 0, IDC_SYMMETRY_TOLERANCE, IDC_SYMMETRY_TOLERANCE_SPIN, 0u);
  m_compactFaces = (m & OPTIMIZE_COMPACT_FACES) != 0;
  m_preventFlip = (m & OPTIMIZE_PREVENT_FLIP) != 0;
  m_autoStop = (m & OPTIMIZE_AUTO_STOP) != 0;
  m_lockPosition = (m & OPTIMIZE_LOCK_POSITION) != 0;
  SetDataToDialog();
}

void CAdvancedDlg::RefreshFromOptimizer() { ModeToControls(); }

void CAdvancedDlg::UpdateAutoStop() {
  if (m_hWnd == nullptr || m_locked) return;
  // The auto-stop box is usable only while compact faces or flip prevention is on; its own value
  // is left alone.
  EnableControl(IDC_AUTO_STOP, m_compactFaces != 0 || m_preventFlip != 0);
}

void CAdvancedDlg::UpdateStatistics() {
  CSceneOptimizer* optimizer = Optimizer();
  const int pairs = optimizer != nullptr ? optimizer->GetSymetricPairsNumber() : 0;
  // This formats string 3225 into the member only; the text appears with the caller's next
  // SetDataToDialog. Without an optimizer the count is 0.
  m_statistics.Format(3225u, pairs);
}

int CAdvancedDlg::VerifyData(unsigned int id, unsigned int notification) {
  GetDataFromDialog();
  if (!AreParamsValid()) return 0;
  CSceneOptimizer* optimizer = Optimizer();
  const bool ready = optimizer != nullptr && optimizer->GetSourceScene() != nullptr;
  struct Switch {
    unsigned int id;
    OPTIMIZE_MODE bit;
    // The pointer leads to the page's member, which GetDataFromDialog has just filled, so the
    // table always gives the box's new state.
    const int* value;
  };
  const Switch switches[] = {{IDC_COMPACT_FACES, OPTIMIZE_COMPACT_FACES, &m_compactFaces},
                             {IDC_PREVENT_FLIP, OPTIMIZE_PREVENT_FLIP, &m_preventFlip},
                             {IDC_AUTO_STOP, OPTIMIZE_AUTO_STOP, &m_autoStop},
                             {IDC_LOCK_POSITION, OPTIMIZE_LOCK_POSITION, &m_lockPosition}};
  for (const Switch& s : switches) {
    if (s.id != id || notification != kNotifyClicked) continue;
    if (ready && optimizer->SetOptimizeMode(nullptr, s.bit, *s.value != 0)) Reset();
    if (id == IDC_COMPACT_FACES || id == IDC_PREVENT_FLIP) UpdateAutoStop();
  }
  if (id == IDC_SYMMETRY && notification == kNotifySelChange) {
    const int index = ComboIndex(IDC_SYMMETRY);
    if (index < 0) return 1;
    m_symmetryIndex = index;
    bool changed = false;
    if (ready) {
      // The plane and its tolerance are changed under one lock; the pair count is read only after
      // the unlock.
      optimizer->LockInitialization();
      changed = SetComboMode(*optimizer, kSymmetryCombo, index);
      EnableControls(index != 0, IDC_SYMMETRY_TOLERANCE, IDC_SYMMETRY_TOLERANCE_SPIN, 0u);
      if (index != 0) optimizer->SetSymetryTolerance(float(m_symmetryTolerance) / 100.0f);
      optimizer->UnlockInitialization();
      UpdateStatistics();
    }
    SetDataToDialog();
    if (changed) Reset();
    return 1;
  }
  if (id == IDC_SYMMETRY_TOLERANCE && notification == kNotifyKillFocus && ready) {
    // A tolerance the optimizer reports as unchanged causes neither a reset nor a new count.
    if (optimizer->SetSymetryTolerance(float(m_symmetryTolerance) / 100.0f)) {
      Reset();
      UpdateStatistics();
    }
  }
  SetDataToDialog();
  return 1;
}

void CAdvancedDlg::SetLocked(bool locked) {
  m_locked = locked;
  if (m_hWnd == nullptr) return;
  EnableAllControls(!locked);
  // Enabling all controls also enabled the tolerance field, so it is set again from the symmetry
  // choice, and UpdateAutoStop does the same for its box.
  if (!locked) EnableControls(m_symmetryIndex != 0, IDC_SYMMETRY_TOLERANCE, IDC_SYMMETRY_TOLERANCE_SPIN, 0u);
  UpdateAutoStop();
}
