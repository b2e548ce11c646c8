/*
 * Puts the batch engine's settings on screen as a modal property sheet with three pages and
 * carries the edits back. ShowBatchPropertySheet gives the sheet a copy of the batch's record; the
 * pages load their keys from a record and write them back in SaveData. In between, each change
 * goes through CBatchPageWnd::VerifyData, which moves control values into fields, lets the page
 * act, asks the page's rules and refreshes the dialog. The rules objects and the job belong to the
 * batch and are edited in place, while the record returns in CBatchPropertySheet::OnApplyOrOK,
 * where the batch is started.
 */
#include "tessarincore/frontend/batch_sheet_windows.h"

#include <vector>

#include "3dqorl/scene/export_sheet.h"
#include "platform/mfc/file_dialog.h"
#include "qorltools/controls/select_folder_dialog.h"
#include "bitmapqorl/io2d/format_selection.h"
#include "platform/win32/common_controls.h"
#include "platform/win32/controls.h"
#include "qorltools/controls/file_dialogs.h"
#include "qorltools/files/batch_info.h"
#include "qorltools/files/file_name_spec.h"
#include "qorltools/framework/message_box.h"
#include "qorltools/runtime/fourcc.h"
#include "qorltools/runtime/string_utils.h"
#include "tessarincore/resources/tessor_dialogs.h"

namespace {

// The value is 0, the same as the notification of a call that no control caused, so the handlers
// test the control id as well before they treat it as a click.
constexpr unsigned int kClicked = 0;     // BN_CLICKED
// The log dialog's texts.
constexpr unsigned int kLogFileTitle = 3168;
constexpr unsigned int kTextFilesFilter = 5355;
// Passed with the lowest, highest and standard value of a numeric field. List indexes pass 0
// instead and get no range check here.
constexpr unsigned int kChecked = DLG_RANGE_REPORT | DLG_RANGE_MIN | DLG_RANGE_MAX;

// The fallback is both the starting value and an argument of the getter, so a missing key yields
// it even if the getter leaves value alone. The getter's result is not needed for that reason.
unsigned int UIntOf(const CCustomData& record, unsigned int key, unsigned int fallback) {
  unsigned int value = fallback;
  record.GetUInt(key, value, fallback);
  return value;
}

// Returns an int because the check boxes are exchanged through int fields.
int BoolOf(const CCustomData& record, unsigned int key, bool fallback) {
  bool value = fallback;
  record.GetBool(key, value, fallback);
  return value ? 1 : 0;
}

float FloatOf(const CCustomData& record, unsigned int key, float fallback) {
  float value = fallback;
  record.GetFloat(key, value, fallback);
  return value;
}

// A mode index above its last item reads as fallback.
unsigned int Held(unsigned int value, unsigned int last, unsigned int fallback) { return value > last ? fallback : value; }

}  // namespace

// ---- the common page

CBatchPageWnd::CBatchPageWnd(unsigned int templateId, CBatchSheet& batch, CBatchPage& rules)
    : CCustomPropertyPage(templateId, 0), m_batch(batch), m_rules(rules), m_templateId(templateId) {
  m_lpDialogTemplate = TessorDialogTemplate(templateId);
  if (m_lpDialogTemplate != nullptr) m_strCaption = m_lpDialogTemplate->title;
  // The property page structure holds a bare pointer into m_strCaption, so it is set after the
  // caption is assigned. Code that changes the caption later has to set the pointer again.
  m_psp.pszTitle = m_strCaption.c_str();
}

// The rules read their keys first, then the page reads those the rules leave to it. SaveData goes
// through the same two halves, so a key belongs in one of them only.
void CBatchPageWnd::PreInitData(CCustomData& record) {
  m_rules.PreInitData(record);
  ReadKeys(record);
}

void CBatchPageWnd::SaveData(CCustomData& record) {
  m_rules.SaveData(record);
  WriteKeys(record);
}

// Answers 1 when the change is accepted and 0 when a range check or a rule refuses it. A refusal
// returns before SetDataToDialog, so what the user typed stays in the controls to be corrected.
int CBatchPageWnd::VerifyData(unsigned int id, unsigned int notification) {
  GetDataFromDialog();
  // A field outside its range stops here, before a page action or a rule can work with the bad
  // value.
  if (!AreParamsValid()) return 0;
  BeforeRules(id, notification);
  if (!m_rules.VerifyData(id, notification)) {
    const BatchPageReport& report = m_rules.GetReport();
    if (!report.message.IsEmpty()) {
      CaptionedMessageBox(CXTString<wchar_t>(), report.message, MB_OK | MB_ICONWARNING);
      // The focus moves after the message box has closed, because closing the box gives the focus
      // back to the window that had it before.
      if (HWND control = Control(report.control)) ::SetFocus(control);
    } else if (report.control != IDC_DESTINATION) {
      // The layer's own message; the destination check told the user.
      InvalidParams(report.control, 0, 1);
    } else if (HWND control = Control(report.control)) {
      ::SetFocus(control);
    }
    return 0;
  }
  AfterRules(id, notification);
  // Brings values changed by BeforeRules, such as a folder from the picker, into the controls.
  // Without it the next GetDataFromDialog would read the old text and overwrite the new value.
  SetDataToDialog();
  return 1;
}

// Pages call this ahead of the base OnInitDialog: a list needs its items before a stored index can
// select one of them.
void CBatchPageWnd::FillCombos(const unsigned int* ids, int count) {
  for (int i = 0; i < count; ++i) ComboFromExtractString(ids[i], TessorComboItems(m_templateId, int(ids[i])), -1);
}

// A control that does not exist reads as unchecked, and so does a box in the indeterminate state.
bool CBatchPageWnd::IsChecked(unsigned int id) const {
  HWND box = Control(id);
  return box != nullptr && ::SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// ---- "Source files"

CBatchSourceWnd::CBatchSourceWnd(CBatchSheet& batch) : CBatchPageWnd(IDD_BATCH_SOURCE, batch, batch.GetSourcePage()) {}

BOOL CBatchSourceWnd::OnInitDialog() {
  static constexpr unsigned int kCombos[] = {IDC_EXTENSION_FILTER};
  FillCombos(kCombos, 1);
  CBatchPageWnd::OnInitDialog();
  const unsigned int flags = m_batch.GetFlags();
  // The first matching flag decides. With both BATCH_HIDE_SOURCE_CHOICES and BATCH_ALBUM set, for
  // example, the choices collapse and the album text is not set.
  if (flags & BATCH_HIDE_SOURCE_CHOICES) {
    ModifyControls(DLG_MOD_COLLAPSE, 18u, 19u, 20u, 0u);
    DoControlModification(false);
  } else if (flags & BATCH_HIDE_CURRENT_FOLDER) {
    ModifyControl(IDC_SOURCE_CURRENT_FOLDER, DLG_MOD_COLLAPSE);
    DoControlModification(false);
  } else if (flags & BATCH_ALBUM) {
    SetText(IDC_SOURCE_CURRENT_FOLDER, xLoadString(5203));
  } else {
    // Appends the folder to the label read from the dialog, so this must run once per dialog; a
    // second run would append the folder again.
    SetText(IDC_SOURCE_CURRENT_FOLDER,
            GetText(IDC_SOURCE_CURRENT_FOLDER) + L" (" + fileCompactPath(Rules().m_sourceFolder, 35) + L")");
  }
  // Stands outside the chain above, so the file button can appear together with any of its cases.
  if (flags & BATCH_SELECT_FILES) ShowControls(1, IDC_SELECT_FILES, 0u);
  SetText(IDC_SOURCE_SELECTION, Rules().GetSelectionText());
  return TRUE;
}

// The source mode and the subfolder flag live in the batch's job, the folder, filter and
// extensions in the page's rules. The mode is the position of the chosen button in its group, so
// the order of the buttons must follow the order of the BatchInfo source modes.
void CBatchSourceWnd::ExchangeData() {
  BatchInfo& job = m_batch.GetBatchInfoHelper(false);
  unsigned int mode = unsigned(job.m_srcMode);
  ExchangeGroup(IDC_SOURCE_SELECTION, IDC_SOURCE_SELECTED_FOLDER, mode);
  job.m_srcMode = int(mode);
  ExchangeString(IDC_SOURCE_FOLDER, Rules().m_selectedFolder, 0, 1);
  int recurse = job.m_recurse;
  ExchangeBool(IDC_INCLUDE_SUBFOLDERS, recurse);
  job.m_recurse = recurse;
  ExchangeUInt(IDC_EXTENSION_FILTER, Rules().m_filterMode, 0, 0, 0, 0, 0);
  ExchangeString(IDC_EXTENSIONS, Rules().m_extensions, 0, 1);
}

// VerifyData has already read the controls, so the picker opens on the folder as it is typed now.
// A cancelled picker leaves that folder unchanged.
void CBatchSourceWnd::BeforeRules(unsigned int id, unsigned int notification) {
  if (id == IDC_BROWSE_SOURCE && notification == kClicked) {
    // "Browse...": the folder picker on the folder of the edit.
    CSelectFolderDlg picker(CXTString<wchar_t>(), Rules().m_selectedFolder, this);
    if (picker.DoModal() == IDOK) Rules().m_selectedFolder = picker.GetSelectedFolder();
    return;
  }
  if (id != IDC_SELECT_FILES || notification != kClicked) return;
  CXArray<CXTString<wchar_t>, const CXTString<wchar_t>&> files;
  // A cancelled choice keeps the files chosen before.
  if (fileOpenFiles(this, CXTString<wchar_t>(), files, 0x4000, FCC("ALLF")) > 0) {
    CXStringArrayW chosen;
    for (int i = 0; i < files.GetSize(); ++i) chosen.Add(files[i]);
    Rules().SetSelectedFiles(chosen);
  }
  // ExchangeData does not carry this button's caption, so it is renewed here, after a cancelled
  // choice too.
  SetText(IDC_SOURCE_SELECTION, Rules().GetSelectionText());
}

// Enabling follows the job's source mode as the rules left it: the subfolder box depends on the
// job's own answer, and the extensions edit is off while the filter list stands on its first item,
// index 0.
void CBatchSourceWnd::AfterRules(unsigned int, unsigned int) {
  const BatchInfo& job = m_batch.GetBatchInfoHelper(false);
  EnableControls(job.m_srcMode == BatchInfo::SRC_FOLDER, 23u, 11u, 0u);
  EnableControl(IDC_INCLUDE_SUBFOLDERS, job.CanRecurseFolder(1) != 0);
  EnableControl(IDC_SELECT_FILES, job.m_srcMode == BatchInfo::SRC_SELECTED_FILES);
  EnableControl(IDC_EXTENSIONS, Rules().m_filterMode != 0);
}

// ---- "Optimization"

void CVyrEdit::SetHasValue(bool has) {
  if (has == m_hasValue) return;
  m_hasValue = has;
  if (m_hWnd != nullptr) ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

LRESULT CVyrEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Worked out anew for each message, so gaining or losing the focus changes the look without a
  // stored state.
  const bool blank = !m_hasValue && ::GetFocus() != m_hWnd;
  if (blank && message == WM_ERASEBKGND) {
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    // For WM_ERASEBKGND wParam is the device context, which is also what WM_CTLCOLORSTATIC expects
    // there, so a disabled field can ask its parent for the dialog's background brush. Neither
    // this brush nor a system colour brush belongs to the edit, and none is deleted.
    HBRUSH brush = ::IsWindowEnabled(m_hWnd)
                       ? GetSysColorBrush(COLOR_GRAYTEXT)
                       : HBRUSH(::SendMessageW(::GetParent(m_hWnd), WM_CTLCOLORSTATIC, wParam, LPARAM(m_hWnd)));
    // A parent that supplies no brush gets the standard button face colour.
    if (brush == nullptr) brush = GetSysColorBrush(COLOR_BTNFACE);
    ::FillRect(HDC(wParam), &client, brush);
    return 1;
  }
  if (blank && message == WM_PAINT) {
    // BeginPaint and EndPaint mark the area as painted; without them Windows would keep sending
    // WM_PAINT.
    PAINTSTRUCT paint;
    HDC dc = ::BeginPaint(m_hWnd, &paint);
    // Calls the erase branch above directly to fill the box, and the base class never gets to draw
    // the text.
    WindowProc(WM_ERASEBKGND, WPARAM(dc), 0);
    ::EndPaint(m_hWnd, &paint);
    return 0;
  }
  // The text shows again with the focus, and goes when it leaves.
  if (message == WM_SETFOCUS || message == WM_KILLFOCUS) ::InvalidateRect(m_hWnd, nullptr, TRUE);
  return CWnd::WindowProc(message, wParam, lParam);
}

CBatchOptimizeWnd::CBatchOptimizeWnd(CBatchSheet& batch)
    : CBatchPageWnd(IDD_BATCH_OPTIMIZE, batch, batch.GetOptimizePage()) {}

// The fallbacks equal the member initialisers in the header and the standard values in
// ExchangeData, so the three change together. The five levels are missing here because the rules
// hold them.
void CBatchOptimizeWnd::ReadKeys(const CCustomData& r) {
  m_levelCount = UIntOf(r, FCC("LEVN"), 10);
  m_startLevel = UIntOf(r, FCC("LEVS"), 50);
  m_similarity = UIntOf(r, FCC("MTSM"), 1);
  m_speed = UIntOf(r, FCC("MTFS"), 1);
  // Held limits an index read from the record to the list's items: with last item 2 and fallback
  // 1, a stored 2 stays 2 and a stored 5 becomes 1.
  m_borders = Held(UIntOf(r, FCC("MODE"), 1), 2, 1);
  m_corners = UIntOf(r, FCC("CRMD"), 0);
  m_progressive = BoolOf(r, FCC("PGRT"), true);
  m_hidden = BoolOf(r, FCC("HDND"), true);
  m_keepMaterials = BoolOf(r, FCC("KPMA"), true);
  m_materials = Held(UIntOf(r, FCC("MAMD"), 1), 2, 1);
  m_keepUV = BoolOf(r, FCC("KPUV"), true);
  m_uv = Held(UIntOf(r, FCC("UVMD"), 1), 2, 1);
  m_uvTolerance = FloatOf(r, FCC("TLUV"), 0.0f);
  m_keepVC = BoolOf(r, FCC("KPVC"), false);
  m_vc = Held(UIntOf(r, FCC("VCMD"), 1), 2, 1);
  m_vcTolerance = UIntOf(r, FCC("TLVC"), 128);
  m_keepNormals = BoolOf(r, FCC("KPNR"), false);
  m_normals = Held(UIntOf(r, FCC("NRMD"), 1), 2, 1);
  m_threshold = FloatOf(r, FCC("NRTH"), 10.0f);
  // This list runs to index 3, and a larger stored value turns symmetry off with 0.
  m_symmetry = Held(UIntOf(r, FCC("SYME"), 0), 3, 0);
  m_symmetryTolerance = UIntOf(r, FCC("SYTL"), 1);
  m_mergeVertices = BoolOf(r, FCC("MRGP"), false);
  m_mergePoints = FloatOf(r, FCC("MRPT"), 0.0f);
  m_mergeFacesOn = BoolOf(r, FCC("MRGF"), false);
  m_mergeFaces = FloatOf(r, FCC("MRFT"), 0.0f);
  m_compact = BoolOf(r, FCC("COMP"), true);
  m_flip = BoolOf(r, FCC("FLIP"), true);
  m_lockPoints = BoolOf(r, FCC("LKPT"), false);
  m_autoStop = BoolOf(r, FCC("LMRT"), true);
}

// Uses the same keys as ReadKeys. Values of disabled controls are written too, so a tolerance
// outlasts a session in which its check box was off.
void CBatchOptimizeWnd::WriteKeys(CCustomData& r) const {
  r.SetUInt(FCC("LEVN"), m_levelCount);
  r.SetUInt(FCC("LEVS"), m_startLevel);
  r.SetUInt(FCC("MTSM"), m_similarity);
  r.SetUInt(FCC("MTFS"), m_speed);
  r.SetUInt(FCC("MODE"), m_borders);
  r.SetUInt(FCC("CRMD"), m_corners);
  r.SetBool(FCC("PGRT"), m_progressive);
  r.SetBool(FCC("HDND"), m_hidden);
  r.SetBool(FCC("KPMA"), m_keepMaterials);
  r.SetUInt(FCC("MAMD"), m_materials);
  r.SetBool(FCC("KPUV"), m_keepUV);
  r.SetUInt(FCC("UVMD"), m_uv);
  r.SetFloat(FCC("TLUV"), m_uvTolerance);
  r.SetBool(FCC("KPVC"), m_keepVC);
  r.SetUInt(FCC("VCMD"), m_vc);
  r.SetUInt(FCC("TLVC"), m_vcTolerance);
  r.SetBool(FCC("KPNR"), m_keepNormals);
  r.SetUInt(FCC("NRMD"), m_normals);
  r.SetFloat(FCC("NRTH"), m_threshold);
  r.SetUInt(FCC("SYME"), m_symmetry);
  r.SetUInt(FCC("SYTL"), m_symmetryTolerance);
  r.SetBool(FCC("MRGP"), m_mergeVertices);
  r.SetFloat(FCC("MRPT"), m_mergePoints);
  r.SetBool(FCC("MRGF"), m_mergeFacesOn);
  r.SetFloat(FCC("MRFT"), m_mergeFaces);
  r.SetBool(FCC("COMP"), m_compact);
  r.SetBool(FCC("FLIP"), m_flip);
  r.SetBool(FCC("LKPT"), m_lockPoints);
  r.SetBool(FCC("LMRT"), m_autoStop);
}

BOOL CBatchOptimizeWnd::OnInitDialog() {
  static constexpr unsigned int kCombos[] = {
      IDC_SIMILARITY, IDC_SPEED,         IDC_BORDERS,       IDC_CORNERS, IDC_MATERIAL_BOUNDARIES,
      IDC_UV_SEAMS,   IDC_VC_BOUNDARIES, IDC_NORMAL_BREAKS, IDC_SYMMETRY};
  FillCombos(kCombos, 9);
  CBatchPageWnd::OnInitDialog();
  for (int k = 0; k < 5; ++k) {
    // The ids of the five level edits must be consecutive: k = 4 has to reach IDC_LEVEL5.
    m_levelEdits[k].SubclassDlgItem(UINT(IDC_LEVEL1 + k), this);
    // Sets the first look of each edit, since AfterRules leaves the levels alone until the edits
    // are subclassed.
    m_levelEdits[k].SetHasValue(Rules().m_levels[k] != 0);
  }
  m_combos.Init(*this);
  return TRUE;
}

void CBatchOptimizeWnd::ExchangeData() {
  CVyrBatchOptimize& rules = Rules();
  ExchangeGroup(IDC_PREDEFINED_LEVELS, IDC_OPTIMAL_LEVEL, rules.m_levelMode);
  // 0 passes the range check and stands for an empty level, which CVyrEdit shows without text.
  for (unsigned int k = 0; k < 5; ++k) ExchangeUInt(IDC_LEVEL1 + k, rules.m_levels[k], 0, kChecked, 0, 100, 0);
  ExchangeUInt(IDC_LEVEL_COUNT, m_levelCount, 0, kChecked, 1, 100, 10);
  ExchangeUInt(IDC_START_LEVEL, m_startLevel, 0, kChecked, 0, 100, 50);
  struct ComboValue {
    unsigned int id;
    unsigned int* value;
  };
  // Each row ties a control to the field it edits, so a new list needs a row here, an entry in
  // kCombos, and its key in ReadKeys and WriteKeys.
  const ComboValue combos[] = {{IDC_SIMILARITY, &m_similarity},
                               {IDC_SPEED, &m_speed},
                               {IDC_BORDERS, &m_borders},
                               {IDC_CORNERS, &m_corners},
                               {IDC_MATERIAL_BOUNDARIES, &m_materials},
                               {IDC_UV_SEAMS, &m_uv},
                               {IDC_VC_BOUNDARIES, &m_vc},
                               {IDC_NORMAL_BREAKS, &m_normals},
                               {IDC_SYMMETRY, &m_symmetry}};
  for (const ComboValue& c : combos) ExchangeUInt(c.id, *c.value, 0, 0, 0, 0, 0);
  struct BoxValue {
    unsigned int id;
    int* value;
  };
  const BoxValue boxes[] = {{IDC_PROGRESSIVE, &m_progressive},      {IDC_OPTIMIZE_HIDDEN, &m_hidden},
                            {IDC_KEEP_MATERIALS, &m_keepMaterials}, {IDC_KEEP_UV, &m_keepUV},
                            {IDC_KEEP_VERTEX_COLORS, &m_keepVC},    {IDC_KEEP_NORMALS, &m_keepNormals},
                            {IDC_MERGE_VERTICES, &m_mergeVertices}, {IDC_MERGE_FACES, &m_mergeFacesOn},
                            {IDC_COMPACT_FACES, &m_compact},        {IDC_PREVENT_FLIP, &m_flip},
                            {IDC_LOCK_POSITION, &m_lockPoints},     {IDC_AUTO_STOP, &m_autoStop}};
  for (const BoxValue& b : boxes) ExchangeBool(b.id, *b.value);
  ExchangeFloat(IDC_UV_TOLERANCE, m_uvTolerance, 2, 0, kChecked, 0.0f, 1.0f, 0.0f);
  ExchangeUInt(IDC_VC_TOLERANCE, m_vcTolerance, 0, kChecked, 0, 255, 128);
  ExchangeFloat(IDC_NORMAL_ANGLE, m_threshold, 2, 0, kChecked, 0.0f, 90.0f, 10.0f);
  ExchangeUInt(IDC_SYMMETRY_TOLERANCE, m_symmetryTolerance, 0, kChecked, 1, 100, 1);
  ExchangeFloat(IDC_MERGE_VERTICES_DISTANCE, m_mergePoints, 2, 0, kChecked, 0.0f, 100.0f, 0.0f);
  ExchangeFloat(IDC_MERGE_FACES_ANGLE, m_mergeFaces, 2, 0, kChecked, 0.0f, 100.0f, 0.0f);
}

void CBatchOptimizeWnd::BeforeRules(unsigned int id, unsigned int notification) {
  m_combos.Swap(*this, id, notification);
}

void CBatchOptimizeWnd::AfterLevels(unsigned int id) {
  // Id 0 means that no single control changed and refreshes all five edits; otherwise only the
  // edit with that id is updated.
  for (unsigned int k = 0; k < 5; ++k)
    if (id == 0 || id == IDC_LEVEL1 + k) m_levelEdits[k].SetHasValue(Rules().m_levels[k] != 0);
}

void CBatchOptimizeWnd::AfterRules(unsigned int id, unsigned int) {
  if (m_levelEdits[0].m_hWnd != nullptr) AfterLevels(id);
  // The mode is the button's position in the level group and enables one set of fields: mode 1,
  // for example, leaves the level count and start level open and disables the five levels,
  // similarity and speed. Disabled fields keep their values.
  const unsigned int mode = Rules().m_levelMode;
  EnableControls(mode == 0, IDC_LEVEL1, IDC_LEVEL2, IDC_LEVEL3, IDC_LEVEL4, IDC_LEVEL5, 0u);
  EnableControls(mode == 1, IDC_LEVEL_COUNT, IDC_START_LEVEL, 0u);
  EnableControls(mode == 2, IDC_SIMILARITY, IDC_SPEED, 0u);
  EnableControl(IDC_MATERIAL_BOUNDARIES, m_keepMaterials != 0);
  EnableControls(m_keepUV != 0, IDC_UV_SEAMS, IDC_UV_TOLERANCE, IDC_UV_TOLERANCE_SPIN, 0u);
  EnableControls(m_keepVC != 0, IDC_VC_BOUNDARIES, IDC_VC_TOLERANCE, IDC_VC_TOLERANCE_SPIN, 0u);
  EnableControls(m_keepNormals != 0, IDC_NORMAL_BREAKS, IDC_NORMAL_ANGLE, IDC_NORMAL_ANGLE_SPIN, 0u);
  EnableControls(m_symmetry != 0, IDC_SYMMETRY_TOLERANCE, IDC_SYMMETRY_TOLERANCE_SPIN, 0u);
  EnableControl(IDC_MERGE_VERTICES_DISTANCE, m_mergeVertices != 0);
  EnableControl(IDC_MERGE_FACES_ANGLE, m_mergeFacesOn != 0);
  // Stays available while at least one of face compacting and flip prevention is on.
  EnableControl(IDC_AUTO_STOP, m_compact != 0 || m_flip != 0);
}

// ---- "Optimized files"

// The format chooser of controls 24 to 28, reaching the page as its host.
struct CBatchDestinationWnd::Formats : CFormatSelectionHost {
  // Runs while the page is being constructed, before it has a window; GetHostWindow answers null
  // until then.
  explicit Formats(CBatchDestinationWnd& page) : page(page) { chooser.Init(this, 0xB02); }
  CWnd* GetHostWindow() override { return page.m_hWnd != nullptr ? &page : nullptr; }
  void ShowControl(unsigned int id, bool show) override { page.ShowControls(show, id, 0u); }
  void EnableControl(unsigned int id, bool enable) override { page.CDefaultDlg::EnableControl(id, enable); }
  void ModifyControl(unsigned int id, int mode, int value) override { page.CDefaultDlg::ModifyControl(id, unsigned(mode), value); }
  void SetListEntries(unsigned int id, const std::vector<CXTString<wchar_t>>& entries) override {
    HWND list = page.Control(id);
    if (list == nullptr) return;
    ::SendMessageW(list, CB_RESETCONTENT, 0, 0);
    for (const CXTString<wchar_t>& e : entries)
      ::SendMessageW(list, CB_ADDSTRING, 0, LPARAM(static_cast<const wchar_t*>(e)));
  }
  void SetListSelection(unsigned int id, int index) override {
    if (HWND list = page.Control(id)) ::SendMessageW(list, CB_SETCURSEL, WPARAM(index), 0);
  }
  void ExchangeInt(unsigned int id, int& value) override { page.CDefaultDlg::ExchangeInt(id, value, 0, 0, 0, 0, 0); }
  void ExchangeGroup(unsigned int first, unsigned int last, int& index) override {
    // The page's exchange takes an unsigned index. A -1 passes through as 4294967295 and comes
    // back as -1 if the group leaves it alone.
    unsigned int i = unsigned(index);
    page.CDefaultDlg::ExchangeGroup(first, last, i);
    index = int(i);
  }

  CBatchDestinationWnd& page;
  // A 3D format's "Properties" opens its export sheet.
  C3DDlgFormatSelection chooser;
};

CBatchDestinationWnd::CBatchDestinationWnd(CBatchSheet& batch)
    : CBatchPageWnd(IDD_BATCH_DESTINATION, batch, batch.GetDestinationPage()), m_formats(new Formats(*this)) {}

// Formats is only declared in the header, so the delete has to stand where the full type is known.
CBatchDestinationWnd::~CBatchDestinationWnd() { delete m_formats; }

// The page keeps no format values itself; the chooser loads them from the record here and stores
// them in WriteKeys.
void CBatchDestinationWnd::ReadKeys(const CCustomData& record) { m_formats->chooser.InitData(record); }

void CBatchDestinationWnd::WriteKeys(CCustomData& record) const { m_formats->chooser.SaveData(record); }

BOOL CBatchDestinationWnd::OnInitDialog() {
  // The format list is filled before the layer first reads it.
  m_formats->chooser.VerifyData(0, 0);
  m_information.SubclassDlgItem(IDC_DESTINATION_INFO, this);
  return CBatchPageWnd::OnInitDialog();
}

// Names, prefix, suffix, log and destination text belong to the rules, the destination mode and
// the tree flag to the job. As on the source page, the mode is a button position and relies on the
// button order.
void CBatchDestinationWnd::ExchangeData() {
  CVyrBatchDstDlg& rules = Rules();
  BatchInfo& job = m_batch.GetBatchInfoHelper(false);
  ExchangeGroup(IDC_NAME_BY_ORDER, IDC_NAME_BY_LEVEL, rules.m_naming);
  ExchangeBool(IDC_NEVER_REPLACE, rules.m_neverReplace);
  ExchangeString(IDC_PREFIX, rules.m_prefix, 0, 1);
  ExchangeString(IDC_SUFFIX, rules.m_suffix, 0, 1);
  ExchangeString(IDC_LOG, rules.m_logName, 0, 1);
  unsigned int mode = unsigned(job.m_dstMode);
  ExchangeGroup(IDC_SAME_FOLDER, IDC_SELECTED_FOLDER, mode);
  job.m_dstMode = int(mode);
  ExchangeString(IDC_DESTINATION, rules.m_destinationText, 0, 1);
  int recreate = job.m_recreateTree;
  ExchangeBool(IDC_RECREATE_TREE, recreate);
  job.m_recreateTree = recreate;
  // The chooser reaches its controls through the Formats host, so its values move in the same pass
  // as the page's own.
  m_formats->chooser.ExchangeData();
}

void CBatchDestinationWnd::BeforeRules(unsigned int id, unsigned int notification) {
  // The chooser hears of the change before the page's rules check it, and of every notification,
  // while the browse buttons below react to clicks alone.
  if (id != 0) m_formats->chooser.VerifyData(id, notification);
  if (notification != kClicked) return;
  CVyrBatchDstDlg& rules = Rules();
  if (id == IDC_BROWSE_DESTINATION) {
    // "Browse...": the folder picker on the destination folder.
    CSelectFolderDlg picker(CXTString<wchar_t>(), rules.m_destinationText, this);
    if (picker.DoModal() == IDOK) rules.m_destinationText = picker.GetSelectedFolder();
  } else if (id == IDC_BROWSE_LOG) {
    // "Browse..." of the log: the save dialog for a text file.
    const std::wstring filter(static_cast<const wchar_t*>(xLoadString(kTextFilesFilter) + L"|"));
    CFileDialog dialog(FALSE, L"txt", static_cast<const wchar_t*>(rules.m_logName), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                       filter.c_str(), this);
    // The dialog structure stores only the pointer to the title, so the string must live until
    // DoModal has returned.
    const std::wstring title(static_cast<const wchar_t*>(xLoadString(kLogFileTitle)));
    dialog.m_ofn.lpstrTitle = title.c_str();
    if (dialog.DoModal() == IDOK) rules.m_logName = dialog.GetPathName().c_str();
  }
}

// The destination edit is open in every mode but the source folder one, while its browse button
// needs the output folder mode. The tree box also stays off for individually selected files.
void CBatchDestinationWnd::AfterRules(unsigned int, unsigned int) {
  const BatchInfo& job = m_batch.GetBatchInfoHelper(false);
  EnableControl(IDC_DESTINATION, job.m_dstMode != BatchInfo::DST_SOURCE_FOLDER);
  EnableControl(IDC_BROWSE_DESTINATION, job.m_dstMode == BatchInfo::DST_OUTPUT_FOLDER);
  EnableControl(IDC_RECREATE_TREE, job.CanRecreateFolderTree(1) != 0 && job.m_srcMode != BatchInfo::SRC_SELECTED_FILES);
  // Built last from the job, so the text tells where the files go under the settings just
  // accepted.
  SetText(IDC_DESTINATION_INFO, job.GetInformation());
}

// ---- the sheet

CBatchPropertySheet::CBatchPropertySheet(CBatchSheet& batch)
    : CCustomPropertySheet(static_cast<const wchar_t*>(xLoadString(3148)), batch.GetParentWnd()),
      m_batch(batch),
      m_source(batch),
      m_optimize(batch),
      m_destination(batch) {
  // The order of these calls is the order of the tabs. The pages are members of the sheet, so the
  // pointers stay valid as long as it does.
  AddPage(&m_source);
  AddPage(&m_optimize);
  AddPage(&m_destination);
}

CBatchPropertySheet::~CBatchPropertySheet() = default;

BOOL CBatchPropertySheet::OnInitDialog() {
  // Comes before the base class starts the pages, because they take their source and destination
  // modes from this job; their own calls pass false.
  m_batch.GetBatchInfoHelper(true);
  const BOOL result = CCustomPropertySheet::OnInitDialog();
  RemoveApplyButton();
  return result;
}

bool CBatchPropertySheet::OnApplyOrOK(bool ok) {
  // The edited record must be in the batch before its OnApplyOrOK, which takes the settings from
  // there.
  m_batch.GetRecord() = GetData();
  // The batch runs inside the next call, while DoModal has not returned yet, so the sheet is
  // hidden first and does not stand on screen during the run.
  if (ok && m_hWnd != nullptr) ShowWindow(SW_HIDE);
  m_batch.OnApplyOrOK(ok);
  return true;
}

// Since the sheet edits a copy of the record, Cancel leaves the batch's record as it was. With OK
// the batch has already been started by the time this returns true.
bool ShowBatchPropertySheet(CBatchSheet& batch) {
  CBatchPropertySheet sheet(batch);
  sheet.GetData() = batch.GetRecord();
  return sheet.DoModal() == IDOK;
}
