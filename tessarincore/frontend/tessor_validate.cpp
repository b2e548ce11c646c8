/*
 * Turns the bar's control events into level requests for the scene optimizer and shows what came
 * of them. Handlers put the wanted level into m_currentRatio and m_requestedCount and post a
 * message that carries flags alone. OnDifferOptimize() reads both fields when the message arrives,
 * hands them to the optimizer, tells the sheet and lets UpdateInfo() read the reached counts back.
 * The previous ratio and count hold the level last applied and decide whether a request is new.
 * SetTessorSheet() has to come first, since the optimizer, the window and the selection state are
 * reached through the sheet.
 */
#include "tessarincore/frontend/tessor_validate.h"

#include <algorithm>

#include "3dqorl/scene/scene.h"
#include "platform/win32/common_controls.h"
#include "platform/win32/controls.h"
#include "platform/win32/virtual_keys.h"
#include "qorltools/runtime/xstring.h"
#include "tessarincore/decimation/scene_optimizer.h"
#include "tessarincore/frontend/magic_tessor_dlg.h"
#include "tessarincore/frontend/tessarin_library.h"
#include "tessarincore/frontend/tessor_sheet.h"
#include "tessarincore/resources/tessor_dialogs.h"

namespace {

constexpr unsigned int kNotifyClicked = 0;
constexpr unsigned int kNotifySetFocus = 0x100;   // EN_SETFOCUS
constexpr unsigned int kNotifyKillFocus = 0x200;  // EN_KILLFOCUS
constexpr unsigned int kNotifyChange = 0x300;     // EN_CHANGE

// Single-precision steps of the slider's keys, as the ratios are kept.
constexpr double kProgressiveStep = double(0.01f);

// The arguments travel as C varargs, so their number and types must match the placeholders of the
// loaded string; the compiler cannot check this, because the format is known only at run time.
CXTString<wchar_t> Formatted(unsigned int id, ...) {
  va_list args;
  va_start(args, id);
  CXTString<wchar_t> text;
  text.FormatV(xLoadString(id), args);
  va_end(args);
  return text;
}

}  // namespace

CTessorValidate::CTessorValidate(CWnd* parent)
    : CQorlDialog(&m_record, IDD_TESSOR_VALIDATE, parent), C3DTessorCallbackWnd(107, 0) {
  m_lpDialogTemplate = TessorDialogTemplate(IDD_TESSOR_VALIDATE);
}

CTessorValidate::~CTessorValidate() {
  // Destroys the window only while the handle still maps to this object, so a handle that was
  // never created or now belongs to another object is left alone.
  if (m_hWnd != nullptr && FromHandlePermanent(m_hWnd) == this) DestroyWindow();
}

bool CTessorValidate::CreateBar(CWnd* parent) { return CreateIndirect(m_lpDialogTemplate, parent) != FALSE; }

// Null until a sheet is attached. A non-null result therefore also proves m_sheet non-null, which
// is why callers use m_sheet unchecked after testing the optimizer.
CSceneOptimizer* CTessorValidate::Optimizer() const { return m_sheet != nullptr ? &m_sheet->GetOptimizer() : nullptr; }

bool CTessorValidate::HasResult() const {
  const CSceneOptimizer* optimizer = Optimizer();
  return optimizer != nullptr && optimizer->HasMultiresolutionScene();
}

// A bar without the radio button counts in faces, the same unit that OnInitDialog() checks at the
// start.
bool CTessorValidate::FacesChecked() const {
  HWND faces = Control(IDC_BY_FACES);
  return faces == nullptr || ::SendMessageW(faces, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

bool CTessorValidate::SeveralNodes() const { return m_sheet != nullptr && m_sheet->CountOptimizableNodes() >= 2; }

// The callers cast this number to ApplyTo for the optimizer's count queries: 0 without a sheet,
// with nothing to optimize or with a single multiresolution node, 2 when changes apply to all
// objects, 1 otherwise.
unsigned int CTessorValidate::CountingMode() const {
  if (m_sheet == nullptr || !m_sheet->CanOptimizeSomething() || m_sheet->IsSingleMultiresolutionNode()) return 0;
  return m_sheet->GetApplyToMode() == CSceneOptimizer::APPLY_TO_ALL ? 2 : 1;
}

// The ratio and the count are not in the message. When several requests queue up, the first one
// handled already sees the newest values, and an unforced later one that finds them applied takes
// the short path in OnDifferOptimize().
void CTessorValidate::PostDifferOptimize(unsigned int flags, bool force) {
  if (m_hWnd != nullptr) ::PostMessageW(m_hWnd, GetDifferOptimizeMessage(), WPARAM(flags), LPARAM(force ? 1 : 0));
}

// ---- ratio and slider

double CTessorValidate::GetCurrentRatio() const {
  // In progressive mode the full slider length stands for the selection's maximum threshold
  // instead of 1.0: position 500 with a threshold of 0.8 gives 0.5 * 0.8 = 0.4. Without a result
  // the level is whole.
  if (!HasResult()) return 1.0;
  HWND slider = Control(IDC_RATIO_SLIDER);
  double ratio = slider != nullptr ? double(::SendMessageW(slider, TBM_GETPOS, 0, 0)) / kSliderRange : 1.0;
  if (m_progressive && m_sheet != nullptr) ratio *= m_sheet->GetMaxThresholdFromSelection();
  return ratio;
}

// The inverse of GetCurrentRatio(): 0.4 with a threshold of 0.8 becomes 0.5, so position 500. The
// two must scale alike, or a ratio written to the slider reads back as another one. It moves the
// slider only and leaves m_currentRatio to the caller.
void CTessorValidate::SetCurrentRatio(double ratio) {
  if (!HasResult()) return;
  const double threshold = m_sheet->GetMaxThresholdFromSelection();
  // A zero threshold would divide by zero, so the ratio then stays unscaled.
  if (m_progressive && threshold > 0) ratio /= threshold;
  if (HWND slider = Control(IDC_RATIO_SLIDER))
    ::SendMessageW(slider, TBM_SETPOS, TRUE, LPARAM(int(ratio * kSliderRange)));
}

BOOL CTessorValidate::OnInitDialog() {
  CSceneOptimizer* optimizer = Optimizer();
  m_progressive = optimizer != nullptr && (optimizer->GetFlags() & SCENEOPTIMIZER_PROGRESSIVE) != 0;
  // Set to the opposite of the real state on purpose: the first RestoreParameters() then sees a
  // difference and arranges the controls for the state the session is in.
  m_resultShown = !HasResult();
  CQorlDialog::OnInitDialog();
  m_statistics.SubclassDlgItem(IDC_RATIO_STATISTICS, this);
  m_hint.SubclassDlgItem(IDC_RATIO_HINT, this);
  // The two picture buttons take their pictures from the bar's own module.
  m_unlock.SubclassDlgItem(IDC_UNLOCK, this);
  m_magicTessor.SubclassDlgItem(IDC_MAGIC_TESSOR, this);
  // The resource handle is shared by other code that loads resources, so it is switched for the
  // two SetBitmap() calls and put back right after them.
  const HINSTANCE before = AfxGetResourceHandle();
  AfxSetResourceHandle(TessorDialogModule());
  // Both show their label beside the picture: a lock alone does not say
  // that its click gives the locked meshes the slider's level back.
  constexpr int kPictureAndLabel = CBD_EDGE | CBD_CENTER | CBD_TEXT_LEFT;
  m_unlock.SetBitmap(int(IDB_UNLOCK_OPTIMIZATION), kPictureAndLabel);
  m_magicTessor.SetBitmap(int(IDB_MAGIC_TESSOR), kPictureAndLabel);
  AfxSetResourceHandle(before);
  // The range starts at 1, not 0, so the slider cannot ask for an empty scene: its lowest position
  // is 1/1000 of its full range.
  if (HWND slider = Control(IDC_RATIO_SLIDER)) {
    ::SendMessageW(slider, TBM_SETRANGEMIN, FALSE, 1);
    ::SendMessageW(slider, TBM_SETRANGEMAX, FALSE, kSliderRange);
    ::SendMessageW(slider, TBM_SETTICFREQ, 100, 0);
    ::SendMessageW(slider, TBM_SETPOS, TRUE, kSliderRange);
  }
  if (HWND faces = Control(IDC_BY_FACES)) ::SendMessageW(faces, BM_SETCHECK, BST_CHECKED, 0);
  return TRUE;
}

void CTessorValidate::ExchangeData() {
  ExchangeBool(IDC_PROGRESSIVE, m_progressive);
  ExchangeInt(IDC_RATIO_COUNT, m_requestedCount, 0, 0, 0, 0, 0);
}

void CTessorValidate::RestoreParameters() {
  CSceneOptimizer* optimizer = Optimizer();
  if (m_hWnd == nullptr || optimizer == nullptr) return;
  m_progressive = (optimizer->GetFlags() & SCENEOPTIMIZER_PROGRESSIVE) != 0;
  const bool result = HasResult();
  // The controls are rearranged only when a result appears or goes away. While a result stays, a
  // call refreshes just m_progressive, so the user's level, slider and focus are not disturbed.
  if (result != m_resultShown) {
    m_resultShown = result;
    if (result) {
      ModifyControl(IDC_COMPUTE, DLG_MOD_HIDE);
      ModifyControl(IDC_PROGRESSIVE, DLG_MOD_SHOW);
    } else {
      ModifyControls(DLG_MOD_HIDE, unsigned(IDC_RATIO_COUNT), unsigned(IDC_BY_FACES), unsigned(IDC_BY_VERTEXES),
                     unsigned(IDC_PROGRESSIVE), unsigned(IDC_MAGIC_TESSOR), 0u);
      ModifyControls(DLG_MOD_COLLAPSE, unsigned(IDC_BY_FACES), unsigned(IDC_BY_VERTEXES), unsigned(IDC_RATIO_SLIDER),
                     0u);
    }
    ModifyControls(DLG_MOD_HIDE, IDC_VIEW, IDC_METRO_REFERENCE, 0u);
    ModifyControl(IDC_METRO_COMPARE, DLG_MOD_COLLAPSE);
    DoControlModification(false);
    EnableControl(IDC_PROGRESSIVE, SeveralNodes());
    // The layout above does not know about locks, so the unlock button gets its visibility back
    // from the state that ObjectLockStatusChanged() stored.
    if (HWND unlock = Control(IDC_UNLOCK)) ::ShowWindow(unlock, m_unlockShown ? SW_SHOWNA : SW_HIDE);
    EnableControl(IDC_APPLY, result);
    if (result) {
      m_currentRatio = 1.0;
      SetCurrentRatio(1.0);
      if (HWND slider = Control(IDC_RATIO_SLIDER)) ::SetFocus(slider);
      UpdateInfo(1, 1);
      // Copied after UpdateInfo(), which has just taken the count of the fresh level. Copied
      // earlier, it would hold the old count, and the first unforced count request would be judged
      // against a level that no longer exists.
      m_previousCount = m_requestedCount;
      m_previousRatio = 1.0;
      return;
    }
  }
  // Without a result the initial counts can change between calls, so the text is renewed even when
  // the layout stays.
  if (!result) UpdateInfo(0, 1);
}

void CTessorValidate::ShowTexts(const CXTString<wchar_t>& statistics, const wchar_t* hint) {
  SetText(IDC_RATIO_STATISTICS, statistics);
  SetText(IDC_RATIO_HINT, hint);
}

// fromSlider chooses which value leads: nonzero reads the ratio from the slider, zero derives the
// ratio and the slider position from the requested count. takeCount replaces the requested count
// by the current one; callers that have just set or read a number from the user pass 0, or their
// number would be overwritten here.
void CTessorValidate::UpdateInfo(int fromSlider, int takeCount) {
  CSceneOptimizer* optimizer = Optimizer();
  if (m_hWnd == nullptr || optimizer == nullptr) return;
  if (optimizer->GetSourceScene() != nullptr) optimizer->GetScene(2);
  if (!HasResult()) {
    ShowTexts(Formatted(3213, optimizer->GetInitialRemovablePointsNumber()) + L"<br>" +
                  Formatted(3170, optimizer->GetInitialRemovableFacesNumber()) + L"<br><br>",
              L"");
    return;
  }
  const auto mode = CSceneOptimizer::ApplyTo(CountingMode());
  const int currentPoints = optimizer->GetMultiresolutionInfo(CSceneOptimizer::MRINFO_CURRENT_POINTS, mode);
  const int currentFaces = optimizer->GetMultiresolutionInfo(CSceneOptimizer::MRINFO_CURRENT_FACES, mode);
  const int totalPoints = optimizer->GetMultiresolutionInfo(CSceneOptimizer::MRINFO_MAX_POINTS, mode);
  const int totalFaces = optimizer->GetMultiresolutionInfo(CSceneOptimizer::MRINFO_MAX_FACES, mode);
  // The share removed, in percent: 250 of 1000 faces left gives (1 - 0.25) * 100 = 75. A scene
  // without faces shows 0 instead of dividing by zero.
  const double optimized = totalFaces != 0 ? (1.0 - double(currentFaces) / totalFaces) * 100.0 : 0.0;
  const CXTString<wchar_t> statistics = Formatted(3214, currentPoints, totalPoints) + L"<br>" +
                                        Formatted(3171, currentFaces, totalFaces) + L"<br><br>" +
                                        Formatted(3195, optimized);
  const bool canOptimize = m_sheet->CanOptimizeSomething();
  // At most one hint is shown, in order of weight: nothing to optimize, then objects at different
  // ratios, then the hint for several nodes, which ends for good once a lock has been seen. Hint 0
  // clears the text.
  unsigned int hint = 0;
  if (!canOptimize)
    hint = 3189;
  else if (!m_sameRatio)
    hint = 3166;
  else if (!m_lockSeen && SeveralNodes())
    hint = 3186;
  ShowTexts(statistics, hint != 0 ? static_cast<const wchar_t*>(xLoadString(hint)) : L"");
  EnableControls(canOptimize, unsigned(IDC_RATIO_COUNT), unsigned(IDC_RATIO_SLIDER), unsigned(IDC_BY_FACES),
                 unsigned(IDC_BY_VERTEXES), 0u);
  HWND slider = Control(IDC_RATIO_SLIDER);
  const bool faces = FacesChecked();
  // The box shows the count the statistics give, also when every object
  // holds a level of its own (as a MagicTessor search leaves them) and the
  // box is disabled.
  if (takeCount) m_requestedCount = faces ? currentFaces : currentPoints;
  if (canOptimize) {
    if (fromSlider) {
      m_currentRatio = GetCurrentRatio();
    } else {
      const int total = faces ? totalFaces : totalPoints;
      // A number beyond the total is cut to it: 1500 typed for 1000 faces becomes 1000, ratio 1.0.
      // The inner max keeps the upper bound from falling below the lower one, which std::clamp
      // requires.
      m_requestedCount = std::clamp(m_requestedCount, 0, std::max(total, 0));
      // Nothing to count: the ratio stays whole.
      m_currentRatio = total > 0 ? double(m_requestedCount) / total : 1.0;
      // For a selection or a single node the slider shows the plain ratio; otherwise
      // SetCurrentRatio() applies the progressive scale. With ratio 0.4 and threshold 0.8 in
      // progressive mode that is position 400 against 500.
      if (mode == CSceneOptimizer::APPLY_TO_SELECTION || m_sheet->IsSingleMultiresolutionNode()) {
        if (slider != nullptr) ::SendMessageW(slider, TBM_SETPOS, TRUE, LPARAM(int(m_currentRatio * kSliderRange)));
      } else {
        SetCurrentRatio(m_currentRatio);
      }
    }
  } else if (slider != nullptr) {
    // With nothing to optimize the slider is a mere display, placed by points whichever unit is
    // checked: 300 of 1200 points gives 250. m_currentRatio is left as it was.
    const int position = totalPoints <= 0 ? 0 : int(double(currentPoints) / totalPoints * kSliderRange);
    ::SendMessageW(slider, TBM_SETPOS, TRUE, LPARAM(position));
  }
  SetDataToDialog();
}

void CTessorValidate::OnHScroll(UINT code, UINT, HWND bar) {
  CSceneOptimizer* optimizer = Optimizer();
  // Scroll messages of other controls are ignored. The optimizer test also covers the use of
  // m_sheet on the next line.
  if (bar == nullptr || bar != Control(IDC_RATIO_SLIDER) || optimizer == nullptr) return;
  // True only while the thumb is being pulled; the next scroll code of another kind clears it.
  m_sheet->SetDragging(code == SB_THUMBTRACK);
  unsigned int flags = 0;
  // A page step or the thumb sets the ratio; an arrow steps the level.
  if (code >= SB_PAGEUP) {
    flags = DIFFER_BY_RATIO;
    m_currentRatio = GetCurrentRatio();
  } else if (optimizer->IsProgressiveRatioEnabled()) {
    flags = DIFFER_BY_RATIO | DIFFER_FACES;
    m_currentRatio += code == 0 ? kProgressiveStep : -kProgressiveStep;
  } else {
    // An arrow moves by one element, which can be finer than the slider: with 50000 faces one
    // slider position is 50 faces. It starts from the level the optimizer holds, not from
    // m_requestedCount, which may be a typed number not yet applied.
    const bool faces = FacesChecked();
    const auto mode = CSceneOptimizer::ApplyTo(CountingMode());
    const int current = optimizer->GetMultiresolutionInfo(
        faces ? CSceneOptimizer::MRINFO_CURRENT_FACES : CSceneOptimizer::MRINFO_CURRENT_POINTS, mode);
    const int total = optimizer->GetMultiresolutionInfo(
        faces ? CSceneOptimizer::MRINFO_MAX_FACES : CSceneOptimizer::MRINFO_MAX_POINTS, mode);
    m_requestedCount = code == 0 ? current - 1 : current + 1;
    m_currentRatio = total > 0 ? double(m_requestedCount) / total : 1.0;
    m_currentRatio += code == 0 ? 0.1 : -0.1;
    flags = DIFFER_BY_COUNT | DIFFER_ONE_STEP;
  }
  PostDifferOptimize(flags, false);
}

LRESULT CTessorValidate::OnDifferOptimize(WPARAM wParam, LPARAM force) {
  CSceneOptimizer* optimizer = Optimizer();
  if (optimizer == nullptr) return 0;
  unsigned int flags = unsigned(wParam);
  // Exact comparison of doubles works here because the previous ratio is a plain copy of the one
  // last applied. An unchanged request still tells the sheet, but neither marks the session
  // modified nor sets a level.
  if (force == 0 && (((flags & DIFFER_BY_RATIO) && m_currentRatio == m_previousRatio) ||
                     ((flags & DIFFER_BY_COUNT) && m_requestedCount == m_previousCount))) {
    m_sheet->SceneChange(1);
    return 1;
  }
  if (COptimizerWnd* window = m_sheet->GetWindow()) window->SetModified(true);
  // Requests that name no unit take the checked one; those that set DIFFER_FACES themselves keep
  // faces whatever the radio buttons say.
  if ((flags & (DIFFER_FACES | DIFFER_POINTS)) == 0) flags |= FacesChecked() ? DIFFER_FACES : DIFFER_POINTS;
  const CSceneOptimizer::ApplyTo mode = optimizer->GetApplyToMode();
  // A change for the selection must also reach objects that are already locked, so the lock is
  // ignored for it. Afterwards the selection is locked at its new level, and the window is told
  // when the lock call reports more than zero.
  if (mode == CSceneOptimizer::APPLY_TO_SELECTION) flags |= DIFFER_SELECTION;
  optimizer->SetMultiresolutionRatio(m_currentRatio, m_requestedCount, flags, mode);
  if (mode == CSceneOptimizer::APPLY_TO_SELECTION) {
    if (optimizer->LockOptimizeRatio(true, CSceneOptimizer::APPLY_TO_SELECTION) > 0)
      if (COptimizerWnd* window = m_sheet->GetWindow()) window->NodeSelectionChanged();
  } else {
    // When the level applies to all, only unlocked objects are compared, since locked ones keep a
    // level of their own and would make the ratios look mixed.
    m_sameRatio = optimizer->HasSameRatio(mode == CSceneOptimizer::APPLY_TO_ALL ? CSceneOptimizer::APPLY_TO_UNLOCKED
                                                                                  : mode);
  }
  m_sheet->SceneChange(m_currentRatio, mode);
  if (HWND slider = Control(IDC_RATIO_SLIDER)) ::SetFocus(slider);
  // A ratio request reads the ratio back from the slider, a count request derives it from the
  // count. Either way the count becomes the one really reached: if 501 was asked and 500 came out,
  // the box shows 500. The previous values are stored after this, because it may rewrite both.
  UpdateInfo(int(flags & DIFFER_BY_RATIO), 1);
  m_previousRatio = m_currentRatio;
  m_previousCount = m_requestedCount;
  return 1;
}

// Selects the whole number, so that typing replaces it. It runs from a posted message, after the
// edit control has finished its own focus handling, which could otherwise move the caret and drop
// the selection.
LRESULT CTessorValidate::OnDifferSelection(WPARAM, LPARAM) {
  if (HWND edit = Control(IDC_RATIO_COUNT)) {
    ::SendMessageW(edit, EM_SETSEL, 0, -1);
    ::SendMessageW(edit, EM_SCROLLCARET, 0, 0);
  }
  return 1;
}

// Despite the name a step is 10 elements or one percent of the total. Points use the percentage
// from 1000 up (2500 points step by 25); faces use it only with Ctrl and Shift held (5000 faces
// step by 50).
void CTessorValidate::IncreaseByOne(bool up) {
  CSceneOptimizer* optimizer = Optimizer();
  if (!HasResult() || optimizer == nullptr) return;
  const auto mode = CSceneOptimizer::ApplyTo(CountingMode());
  int total = 0, step = 10;
  if (FacesChecked()) {
    total = optimizer->GetMultiresolutionInfo(CSceneOptimizer::MRINFO_MAX_FACES, mode);
    const bool both = (::GetKeyState(VK_CONTROL) & 0x8000) != 0 && (::GetKeyState(VK_SHIFT) & 0x8000) != 0;
    if (both && total / 100 > 9) step = total / 100;
  } else {
    total = optimizer->GetMultiresolutionInfo(CSceneOptimizer::MRINFO_MAX_POINTS, mode);
    if (total >= 1000) step = total / 100;
  }
  const int count = std::clamp(m_requestedCount + (up ? step : -step), 0, std::max(total, 0));
  // At either end the clamp gives the old count back, and nothing is posted.
  if (count == m_requestedCount) return;
  m_requestedCount = count;
  // Derives the ratio and slider position from the new count before the request goes out, because
  // the optimizer receives both values.
  UpdateInfo(0, 0);
  CXTString<wchar_t> text;
  text.Format(L"%d", count);
  SetText(IDC_RATIO_COUNT, text);
  PostDifferOptimize(DIFFER_BY_COUNT | DIFFER_ONE_STEP, false);
}

// Computes a result if there is none, then requests the given level. A cancelled computation
// leaves the bar's ratios untouched, and without a source scene nothing happens.
void CTessorValidate::Optimize(double ratio) {
  CSceneOptimizer* optimizer = Optimizer();
  if (optimizer == nullptr || optimizer->GetSourceScene() == nullptr) return;
  if (!HasResult()) {
    bool cancelled = false;
    optimizer->Optimize(0, cancelled, MRRATIO_RATIO | MRRATIO_FACES);
    if (cancelled) return;
    m_currentRatio = m_previousRatio = 1.0;
    m_sheet->InitMultiresolutionMode();
    // A fresh result already stands at the whole level, so no request is needed.
    if (ratio == 1.0) return;
    m_currentRatio = m_previousRatio = ratio;
  }
  SetCurrentRatio(ratio);
  // Forced, because after a fresh computation the current and previous ratio were just set equal
  // and the handler would skip the request as unchanged.
  PostDifferOptimize(DIFFER_BY_RATIO | DIFFER_FACES, true);
}

// BM_SETCHECK sends no click notification, so VerifyData() does not learn of the change and the
// computation is started here. Switching off just clears the box and keeps the result.
void CTessorValidate::SetAutoCalculateMode(bool on, double ratio) {
  if (HWND box = Control(IDC_AUTO_CALCULATE)) ::SendMessageW(box, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
  if (on) Optimize(ratio);
}

bool CTessorValidate::IsAutoCalculateMode() const {
  HWND box = Control(IDC_AUTO_CALCULATE);
  return box != nullptr && ::SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// Needs an attached sheet, which VerifyData() has checked. Leaving the dialog with anything but OK
// changes nothing.
void CTessorValidate::RunMagicTessor() {
  CSceneOptimizer* optimizer = Optimizer();
  COptimizerWnd* window = m_sheet->GetWindow();
  CMagicTessorDlg dialog(optimizer, window);
  if (dialog.DoModal() != IDOK) return;
  // Holds back redrawing during the search. Each lock needs its release below, so a new early
  // return between the two would leave the window locked.
  if (window != nullptr) window->LockRedraw(true);
  const double ratio =
      optimizer->MagicTessorOptimization(dialog.GetSearchFlags(), dialog.GetSimilarity(),
                                         dialog.m_onlySelected ? CSceneOptimizer::APPLY_TO_SELECTION
                                                               : CSceneOptimizer::APPLY_TO_ALL);
  if (window != nullptr) window->LockRedraw(false);
  m_sheet->SceneChange(ratio, m_sheet->GetApplyToMode());
  if (window != nullptr) window->NodeSelectionChanged();
}

int CTessorValidate::VerifyData(unsigned int id, unsigned int notification) {
  // Comes first because the cases below work with the values just read, such as m_progressive and
  // m_requestedCount. Invalid input returns 0 before anything is changed.
  GetDataFromDialog();
  if (!AreParamsValid()) return 0;
  CSceneOptimizer* optimizer = Optimizer();
  if (optimizer == nullptr || m_sheet == nullptr) return 1;
  switch (id) {
    case 0:
    case IDC_PROGRESSIVE:
      optimizer->SetFlag(SCENEOPTIMIZER_PROGRESSIVE, m_progressive);
      EnableControl(IDC_PROGRESSIVE, SeveralNodes());
      if (HasResult()) {
        // The order matters: GetCurrentRatio() multiplies by the threshold in progressive mode, so
        // that has to be current. The slider stays put while its meaning changes: position 500
        // goes from 0.5 to 0.4 with a threshold of 0.8. The request is forced so that it is sent
        // even if the ratio comes out equal.
        m_sheet->UpdateMaxThreshold();
        m_currentRatio = GetCurrentRatio();
        PostDifferOptimize(DIFFER_BY_RATIO | DIFFER_FACES, true);
      }
      break;
    case IDC_AUTO_CALCULATE:
      // Checking the box computes at once only when there is no result yet; unchecking it does
      // nothing here.
      if (notification == kNotifyClicked && !HasResult() && IsAutoCalculateMode()) Optimize(1.0);
      break;
    case IDC_COMPUTE:
      if (notification == kNotifyClicked) Optimize(1.0);
      break;
    case IDC_RATIO_COUNT:
      if (notification == kNotifySetFocus) {
        ::PostMessageW(m_hWnd, GetDifferSelectionMessage(), 0, 0);
      } else if (notification == kNotifyKillFocus) {
        // A box left empty counts as 1. The field is set along with the text, since UpdateInfo()
        // below works from the field.
        if (GetText(IDC_RATIO_COUNT, true).IsEmpty()) {
          SetText(IDC_RATIO_COUNT, L"1");
          m_requestedCount = 1;
        }
        UpdateInfo(0, 0);
        PostDifferOptimize(DIFFER_BY_COUNT, false);
      } else if (notification == kNotifyChange && !GetText(IDC_RATIO_COUNT, true).IsEmpty()) {
        // While typing, only the slider and the ratio follow the number; the scene waits for the
        // box to lose focus. An empty box is passed over, so the user can clear it before typing.
        UpdateInfo(0, 0);
      }
      return 1;
    case IDC_MAGIC_TESSOR:
      if (notification == kNotifyClicked && HasResult()) RunMagicTessor();
      break;
    case IDC_BY_FACES:
    case IDC_BY_VERTEXES:
      if (notification != kNotifyClicked) break;
      if (HasResult()) {
        // The old number is in the other unit and would be wrong now, so it is read again: a level
        // of 500 faces and 260 points shows 260 once vertexes are chosen.
        m_requestedCount = optimizer->GetMultiresolutionInfo(
            id == IDC_BY_FACES ? CSceneOptimizer::MRINFO_CURRENT_FACES : CSceneOptimizer::MRINFO_CURRENT_POINTS,
            CSceneOptimizer::ApplyTo(CountingMode()));
      } else {
        const bool faces = FacesChecked();
        // Before a result exists, the count is what remains of the initial removable elements
        // after those already removed: 1000 less 200 gives 800.
        m_requestedCount = optimizer->GetInitialRemovableElementNumber(faces) - optimizer->GetRemovedElementNumber(faces);
      }
      UpdateInfo(0, 1);
      break;
    case IDC_UNLOCK:
      if (notification != kNotifyClicked) break;
      optimizer->LockOptimizeRatio(false, CSceneOptimizer::APPLY_TO_ALL);
      if (COptimizerWnd* window = m_sheet->GetWindow()) {
        // The selection is emptied between the two window calls, so that the window hears of the
        // change both before and after it.
        window->NodeSelectionIsChanging();
        if (C3DScene* scene = m_sheet->GetCurrentScene()) scene->SelectNone();
        window->NodeSelectionChanged();
      }
      break;
    case IDC_APPLY:
      if (notification == kNotifyClicked) Apply();
      return 1;
    case IDC_EXIT:
      if (notification == kNotifyClicked && m_sheet->GetWindow() != nullptr) m_sheet->GetWindow()->EndModal(2);
      return 1;
    default:
      break;
  }
  return 1;
}

void CTessorValidate::Apply() {
  // Taking the focus off the count box makes it send its kill-focus notification before the state
  // is saved and the session ends, so a number still being typed is read first.
  if (HWND count = Control(IDC_RATIO_COUNT); count != nullptr && ::GetFocus() == count) ::SetFocus(m_hWnd);
  m_sheet->SaveState();
  if (COptimizerWnd* window = m_sheet->GetWindow()) window->EndModal(IDC_APPLY);
}

void CTessorValidate::Cancel() {
  if (COptimizerWnd* window = m_sheet->GetWindow()) window->EndModal(2);
}

// ---- callbacks

void CTessorValidate::SceneChanged(C3DScene* scene, unsigned int flags, void*) {
  // Only changes with the lowest flag bit set concern the bar; others must not reset m_sameRatio,
  // which describes the levels in force.
  if ((flags & 1) == 0) return;
  if (m_firstCall) {
    m_firstCall = false;
    COptimizerWnd* window = m_sheet != nullptr ? m_sheet->GetWindow() : nullptr;
    if (window != nullptr && (window->GetSessionFlags() & OPTIMIZER_SESSION_SAVE) != 0)
      SetText(IDC_APPLY, xLoadString(3165));
  }
  m_scene = scene;
  m_sameRatio = true;
}

void CTessorValidate::OnUserLoadNewScene() {
  if (HWND box = Control(IDC_AUTO_CALCULATE)) ::SendMessageW(box, BM_SETCHECK, BST_UNCHECKED, 0);
  m_sameRatio = true;
}

// The counts and the slider follow the newly selected objects, so the count is taken anew and the
// ratio derived from it.
void CTessorValidate::NodeSelectionChanged(const CXArray<C3DSceneNode*>&) {
  CSceneOptimizer* optimizer = Optimizer();
  if (optimizer == nullptr) return;
  const CSceneOptimizer::ApplyTo mode = m_sheet->GetApplyToMode();
  m_sameRatio = optimizer->HasSameRatio(mode == CSceneOptimizer::APPLY_TO_ALL ? CSceneOptimizer::APPLY_TO_UNLOCKED
                                                                                : mode);
  UpdateInfo(0, 1);
}

void CTessorValidate::ObjectLockStatusChanged(bool locked) {
  // Kept in a field because the button may have to be shown or hidden again when
  // RestoreParameters() rearranges the bar.
  m_unlockShown = locked;
  if (HWND unlock = Control(IDC_UNLOCK)) ::ShowWindow(unlock, locked ? SW_SHOWNA : SW_HIDE);
  if (locked) m_lockSeen = true;
}

void CTessorValidate::ApplyToChanged() { EnableControl(IDC_PROGRESSIVE, SeveralNodes()); }

void CTessorValidate::UpdateProgressiveMode() { EnableControl(IDC_PROGRESSIVE, SeveralNodes()); }

// Key presses and releases, system keys included, are offered to the sheet first. Its answer 0
// means consumed, and TRUE then keeps the message from being dispatched to the focused control.
BOOL CTessorValidate::PreTranslateMessage(MSG* msg) {
  if (msg != nullptr && m_sheet != nullptr &&
      (msg->message == WM_KEYDOWN || msg->message == WM_KEYUP || msg->message == WM_SYSKEYDOWN ||
       msg->message == WM_SYSKEYUP) &&
      m_sheet->HandleKeydown(msg) == 0)
    return TRUE;
  return CQorlDialog::PreTranslateMessage(msg);
}

BOOL CTessorValidate::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == GetDifferOptimizeMessage()) {
    const LRESULT r = OnDifferOptimize(wParam, lParam);
    if (result != nullptr) *result = r;
    return TRUE;
  }
  if (message == GetDifferSelectionMessage()) {
    const LRESULT r = OnDifferSelection(wParam, lParam);
    if (result != nullptr) *result = r;
    return TRUE;
  }
  // The message still goes on to the base class. OnHScroll() ignores the position word, which a
  // trackbar fills in only for thumb codes, and asks the slider itself.
  if (message == WM_HSCROLL) OnHScroll(LOWORD(wParam), HIWORD(wParam), HWND(lParam));
  // The sheet grows or shrinks with the bar's layout, so that every button
  // of the bar stays inside it and takes clicks.
  if (message == WM_SIZE && m_sheet != nullptr && m_sheet->m_hWnd != nullptr) ::SendMessageW(m_sheet->m_hWnd, WM_SIZE, 0, 0);
  return CQorlDialog::OnWndMsg(message, wParam, lParam, result);
}
