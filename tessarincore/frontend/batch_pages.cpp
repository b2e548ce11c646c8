/*
 * Moves the batch settings between a record, the page members and the batch job that the sheet
 * supplies. PreInitData loads a page, VerifyData reacts to a change or validates the whole page,
 * and SaveData writes the values back without checking them. Source and destination modes, folder
 * paths and the file selection live in the shared job, while texts, levels and filters stay in the
 * page. PreInitData therefore has to run first, and VerifyData has to pass before the job's paths
 * can be relied on. A refused value leaves its message and control in the page's report.
 */
#include "tessarincore/frontend/batch_pages.h"

#include "qorltools/files/batch_info.h"
#include "qorltools/files/file_name_spec.h"
#include "qorltools/files/file_system.h"
#include "qorltools/files/file_system_ops.h"
#include "qorltools/runtime/fourcc.h"
#include "tessarincore/frontend/batch_sheet.h"
#include "tessarincore/frontend/tessarin_resources.h"
#include "tessarincore/resources/tessor_dialogs.h"

namespace {

constexpr unsigned int IDS_NO_LEVEL = 3149;
constexpr unsigned int IDS_SELECTED_COUNT = 3150;
constexpr unsigned int IDS_FILE_SELECTION = 3151;
constexpr unsigned int IDS_NO_FILE_SELECTED = 3157;
constexpr unsigned int IDS_NO_FILE_TO_OPTIMIZE = 3173;
constexpr unsigned int IDS_NO_SELECTED_FOLDER = 5211;
// The position in this table is also the index into m_levels and the defaults, so all three must
// keep the same order and length.
constexpr unsigned int kLevelKeys[5] = {FCC("LEV1"), FCC("LEV2"), FCC("LEV3"), FCC("LEV4"), FCC("LEV5")};
// Name parts: prefix and log name refused with a message when validating,
// silently while typing; the suffix always with a message.
constexpr unsigned int kPrefixValidating = 24, kPrefixTyping = 56, kSuffixCheck = 24;
constexpr unsigned int kLogValidating = 11, kLogTyping = 43;

CXTString<wchar_t> StringOf(const CCustomData& record, unsigned int key, const CXTString<wchar_t>& fallback) {
  CXTString<wchar_t> value;
  return record.GetString(key, value, fallback) ? value : fallback;
}

// The value starts as the fallback because the result of GetUInt is ignored here; BoolOf works the
// same way.
unsigned int UIntOf(const CCustomData& record, unsigned int key, unsigned int fallback) {
  unsigned int value = fallback;
  record.GetUInt(key, value, fallback);
  return value;
}

bool BoolOf(const CCustomData& record, unsigned int key, bool fallback) {
  bool value = fallback;
  record.GetBool(key, value, fallback);
  return value;
}

// Paths typed in a page take the host's separators.
CXTString<wchar_t> HostSeparators(CXTString<wchar_t> path) {
  // For example, ".\Results" becomes "./Results".
  path.Replace(L'\\', L'/');
  return path;
}

}  // namespace

// The job is fetched from the sheet on each call, so the pages keep no copy that could go stale.
BatchInfo& CBatchPage::Job() const { return m_sheet.GetBatchInfoHelper(false); }

// The constant false lets a check end with "return Refuse(...)". A later successful check does not
// clear the report, so read it only after VerifyData has returned false.
bool CBatchPage::Refuse(const CXTString<wchar_t>& message, unsigned int control) {
  m_report.message = message;
  m_report.control = control;
  return false;
}

// ---------------------------------------------------------------------------
// Source files

void CVyrBatchSrcDlg::PreInitData(const CCustomData& record) {
  const CXTString<wchar_t> current = fileGetCurrentDirectory();
  m_sourceFolder = StringOf(record, FCC("SRDI"), current);
  m_selectedFolder = StringOf(record, FCC("SEDI"), current);
  m_filterMode = UIntOf(record, FCC("KIND"), 0);
  m_extensions = StringOf(record, FCC("EXTE"), CXTString<wchar_t>());
  BatchInfo& job = Job();
  job.m_recurse = BoolOf(record, FCC("SRSD"), true) ? 1 : 0;
  // The mode follows from the job, whatever was stored.
  if (job.GetSelFiles().GetSize() > 0 && job.IsUserChoice())
    job.m_srcMode = BatchInfo::SRC_SELECTED_FILES;
  else if (m_sheet.GetFlags() & (BATCH_HIDE_SOURCE_CHOICES | BATCH_HIDE_CURRENT_FOLDER))
    job.m_srcMode = BatchInfo::SRC_FOLDER;
  else
    job.m_srcMode = BatchInfo::SRC_FOLDER_OR_ALBUM;
}

void CVyrBatchSrcDlg::SaveData(CCustomData& record) const {
  const BatchInfo& job = Job();
  record.SetUInt(FCC("SRMD"), unsigned(job.m_srcMode));
  record.SetString(FCC("SRDI"), m_sourceFolder);
  record.SetString(FCC("SEDI"), m_selectedFolder);
  record.SetBool(FCC("SRSD"), job.m_recurse != 0);
  record.SetUInt(FCC("KIND"), m_filterMode);
  record.SetString(FCC("EXTE"), m_extensions);
  // Without a user's choice the record's 'SRFI' is left as it was, neither rewritten nor removed.
  if (job.IsUserChoice()) record.SetStringArray(FCC("SRFI"), job.GetSelFiles());
}

void CVyrBatchSrcDlg::SetSelectedFiles(const CXStringArrayW& files) { Job().SetSelFiles(files, true); }

CXTString<wchar_t> CVyrBatchSrcDlg::GetSelectionText() const {
  const CXStringArrayW& files = Job().GetSelFiles();
  if (files.GetSize() == 0) return FormatString(IDS_FILE_SELECTION, static_cast<const wchar_t*>(LoadResourceString(IDS_NO_FILE_SELECTED, nullptr)));
  CXTString<wchar_t> detail = FormatString(IDS_SELECTED_COUNT, files.GetSize()) + L" : ";
  for (int i = 0; i < files.GetSize(); ++i) {
    // The test comes before the name is added: seven files give five names and ",...", while
    // exactly five end the loop first and get no dots.
    if (i == kListedNames) {
      detail += L",...";
      break;
    }
    if (i > 0) detail += L",";
    detail += fileStripPath(files[i], false);
  }
  return FormatString(IDS_FILE_SELECTION, static_cast<const wchar_t*>(detail));
}

// The job's folder is updated on every call, even one that ends in a refusal. The folder's
// existence is tested only at validation or when its edit loses the focus, so a half-typed path is
// not refused.
bool CVyrBatchSrcDlg::VerifyData(unsigned int id, unsigned int notification) {
  BatchInfo& job = Job();
  m_selectedFolder = HostSeparators(m_selectedFolder);
  job.m_srcFolder = job.m_srcMode == BatchInfo::SRC_FOLDER ? m_selectedFolder : m_sourceFolder;
  if (job.m_srcMode == BatchInfo::SRC_FOLDER &&
      (id == kBatchPageValidate || (id == IDC_SOURCE_FOLDER && notification == kBatchPageFocusLost)) &&
      !fileIsDirectory(m_selectedFolder, true))
    return Refuse(LoadResourceString(IDS_NO_SELECTED_FOLDER, nullptr), IDC_SOURCE_FOLDER);
  // An empty selection is refused only at validation, since the user may pick this mode first and
  // the files afterwards.
  if (id == kBatchPageValidate && job.m_srcMode == BatchInfo::SRC_SELECTED_FILES && job.GetSelFiles().GetSize() == 0)
    return Refuse(LoadResourceString(IDS_NO_FILE_TO_OPTIMIZE, nullptr), IDC_SELECT_FILES);
  return true;
}

// ---------------------------------------------------------------------------
// Optimisation

void CVyrBatchOptimize::PreInitData(const CCustomData& record) {
  m_levelMode = UIntOf(record, FCC("LEVM"), 2);
  // The page's own defaults of a missing level: the batch engine takes a
  // missing level as 0, the page offers a usable series.
  static constexpr unsigned int kLevelDefaults[5] = {50, 65, 75, 85, 95};
  for (int k = 0; k < 5; ++k) m_levels[k] = UIntOf(record, kLevelKeys[k], kLevelDefaults[k]);
}

void CVyrBatchOptimize::SaveData(CCustomData& record) const {
  record.SetUInt(FCC("LEVM"), m_levelMode);
  // The percentages are written in every level mode, so switching to another mode does not lose
  // them.
  for (int k = 0; k < 5; ++k) record.SetUInt(kLevelKeys[k], m_levels[k]);
}

// Only the fixed levels of mode 0 are checked, and one used level is enough: 0, 0, 75, 0, 0
// passes, five zeros are refused at the first level's control.
bool CVyrBatchOptimize::VerifyData(unsigned int id, unsigned int) {
  if (id != kBatchPageValidate || m_levelMode != 0) return true;
  for (unsigned int level : m_levels)
    if (level != 0) return true;
  return Refuse(LoadResourceString(IDS_NO_LEVEL, nullptr), IDC_LEVEL1);
}

// ---------------------------------------------------------------------------
// Optimized files

void CVyrBatchDstDlg::PreInitData(const CCustomData& record) {
  const CXTString<wchar_t> results = LoadResourceString(IDS_BATCH_DEFAULT_DESTINATION, L".\\Results");
  m_naming = UIntOf(record, FCC("NAME"), 0);
  m_prefix = StringOf(record, FCC("DSPX"), CXTString<wchar_t>());
  m_suffix = StringOf(record, FCC("DSSX"), CXTString<wchar_t>());
  m_logName = StringOf(record, FCC("DSLG"), CXTString<wchar_t>());
  m_neverReplace = BoolOf(record, FCC("DSRE"), true);
  m_subFolder = StringOf(record, FCC("DSSD"), results);
  m_selectedFolder = StringOf(record, FCC("DSND"), results);
  BatchInfo& job = Job();
  job.m_dstMode = int(UIntOf(record, FCC("DSMD"), BatchInfo::DST_OUTPUT_FOLDER));
  job.m_recreateTree = BoolOf(record, FCC("DSRD"), true) ? 1 : 0;
  // -1 means that no mode's text is in the edit yet. Without it, a mode change before
  // kBatchPageStart would overwrite a folder just loaded with an old m_destinationText.
  m_previousMode = -1;
  if (job.m_dstMode == BatchInfo::DST_RELATIVE_FOLDER) job.m_dstPath = m_subFolder;
  if (job.m_dstMode == BatchInfo::DST_OUTPUT_FOLDER) job.m_dstPath = m_selectedFolder;
}

void CVyrBatchDstDlg::SaveData(CCustomData& record) const {
  const BatchInfo& job = Job();
  record.SetUInt(FCC("NAME"), m_naming);
  record.SetString(FCC("DSPX"), m_prefix);
  record.SetString(FCC("DSSX"), m_suffix);
  record.SetString(FCC("DSLG"), m_logName);
  record.SetBool(FCC("DSRE"), m_neverReplace);
  record.SetUInt(FCC("DSMD"), unsigned(job.m_dstMode));
  record.SetString(FCC("DSSD"), m_subFolder);
  record.SetString(FCC("DSND"), m_selectedFolder);
  record.SetBool(FCC("DSRD"), job.m_recreateTree != 0);
}

// The job must already hold the new mode when a mode control's id arrives, because the mode is
// read once at entry. The checks run in the order destination, prefix, suffix, log, and the first
// refusal hides the later ones.
bool CVyrBatchDstDlg::VerifyData(unsigned int id, unsigned int notification) {
  BatchInfo& job = Job();
  const int mode = job.m_dstMode;
  // Returns a reference, so it serves for both reading and storing. The source-folder mode has no
  // text of its own and falls to m_selectedFolder.
  auto modeText = [&](int m) -> CXTString<wchar_t>& {
    return m == BatchInfo::DST_RELATIVE_FOLDER ? m_subFolder : m_selectedFolder;
  };
  if (id == kBatchPageStart) {
    m_previousMode = mode;
    m_destinationText = modeText(mode);
  } else if (id == IDC_SUB_FOLDER || id == IDC_SELECTED_FOLDER) {
    // Each mode keeps its own text.
    if (m_previousMode >= 0) modeText(m_previousMode) = m_destinationText;
    // The old text has to be stored before this point. Going from mode 1 to 2, the edit's text
    // goes to m_subFolder, then the edit takes m_selectedFolder; the reverse order would copy one
    // folder over the other.
    m_previousMode = mode;
    m_destinationText = modeText(mode);
  }
  m_destinationText = HostSeparators(m_destinationText);
  // In source-folder mode the edit's text is not written back, and the job keeps its last
  // m_dstPath.
  if (mode != BatchInfo::DST_SOURCE_FOLDER) {
    modeText(mode) = m_destinationText;
    job.m_dstPath = m_destinationText;
  }
  const bool validating = id == kBatchPageValidate;
  const bool focusLost = notification == kBatchPageFocusLost;
  if (mode != BatchInfo::DST_SOURCE_FOLDER && (validating || (id == IDC_DESTINATION && focusLost)) &&
      !job.CheckDstFolder(validating ? 1 : 0))
    return Refuse(CXTString<wchar_t>(), IDC_DESTINATION);
  if ((validating || (id == IDC_PREFIX && focusLost)) &&
      !fileIsValidFileName(m_prefix, validating ? kPrefixValidating : kPrefixTyping))
    return Refuse(CXTString<wchar_t>(), IDC_PREFIX);
  if ((validating || (id == IDC_SUFFIX && focusLost)) && !fileIsValidFileName(m_suffix, kSuffixCheck))
    return Refuse(CXTString<wchar_t>(), IDC_SUFFIX);
  if ((validating || (id == IDC_LOG && focusLost)) &&
      !fileIsValidFileName(m_logName, validating ? kLogValidating : kLogTyping))
    return Refuse(CXTString<wchar_t>(), IDC_LOG);
  return true;
}
