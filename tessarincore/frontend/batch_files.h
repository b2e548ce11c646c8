// Where a batch takes its files and writes its log: the batch job built
// from the settings, the walk over a source folder, and the batch log file,
// which keeps the last line given to it until a different one comes.
#pragma once

#include <functional>

#include "qorltools/files/batch_info.h"
#include "qorltools/files/custom_data.h"
#include "qorltools/files/stdio_file_ex.h"
#include "qorltools/runtime/string_utils.h"
#include "qorltools/runtime/xstring.h"

// Fills job from the settings: the source folder 'SRDI' (the process's
// current folder when missing or empty), the selected files 'SRFI' (only
// those unless options flag 8), the album files 'ALFI' (album mode with
// flag 0x800); with flag 8 also the source mode, recursion, destination,
// destination mode and tree recreation ('SRMD', 'SRSD', 'DSND', 'DSMD',
// 'DSRD').
void BatchInfoFromSettings(BatchInfo& job, const CCustomData& settings, unsigned int optionFlags);

// The batch log file of the settings ('DSLG'), "" for none. A relative path
// is taken after the destination folder of the job's source folder (of its
// first selected file in selection mode, of the source folder when there is
// none); its folder is created; with 'LGRN' a free name is taken
// ("log1.txt" for "log.txt").
CXTString<wchar_t> BatchLogFilePath(const CCustomData& settings, const BatchInfo& job);

// Walks folder ("*.*"): each file that match accepts joins the folder's
// list; each sub-folder, when the job recurses, is walked at once unless it
// is the folder's own destination (with a destination mode other than 0).
// The folder's list goes to process after the walk, so sub-folders come
// before the folder's own files. False as soon as a sub-folder's walk
// answers false; otherwise process's answer.
bool BatchWalkFolder(const CXTString<wchar_t>& folder, const BatchInfo& job,
                     const std::function<bool(const CXTString<wchar_t>&)>& match,
                     const std::function<bool(const CXStringArrayW&)>& process);

// Why a batch cannot write its outputs into folder (which should exist
// once the batch has tried to create it): "" when folder is a folder the
// process may write in; otherwise a sentence that names the cause: a file
// standing where the folder or one of its parents should be, a missing
// write permission, a read-only file system.
CXTString<wchar_t> BatchFolderProblem(const CXTString<wchar_t>& folder);

// The batch log: texts are kept as the pending line and written (with
// "\r\n") when a different text comes, so a text repeated at once is
// written once and empty texts never. Closing writes the pending line.
class CBatchLogFile {
 public:
  CBatchLogFile() = default;
  CBatchLogFile(const CBatchLogFile&) = delete;
  CBatchLogFile& operator=(const CBatchLogFile&) = delete;
  ~CBatchLogFile() { Close(); }

  // Creates or empties the file for writing text, exclusively; false when
  // it cannot be opened (nothing is open then).
  bool Open(const CXTString<wchar_t>& path);
  bool IsOpen() const { return m_file != nullptr; }
  CStdioFileEx* GetFile() const { return m_file; }

  void Log(const CXTString<wchar_t>& text);
  const CXTString<wchar_t>& GetPendingLine() const { return m_pending; }
  void ResetPendingLine() { m_pending.Empty(); }

  // Writes the pending line and closes the file.
  void Close();

 private:
  void WriteLine(const CXTString<wchar_t>& text);

  CStdioFileEx* m_file = nullptr;
  CXTString<wchar_t> m_pending;
};
