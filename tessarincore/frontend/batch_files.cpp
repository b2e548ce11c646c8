/*
 * Turns batch settings into a job, checks and walks folders and keeps the log. BatchLogFilePath
 * and BatchWalkFolder ask the job for destination folders, so its fields must be filled before
 * they are called. The walk goes depth first and leaves choosing and processing files to two
 * callbacks. CBatchLogFile holds back the newest line until another text arrives or the log
 * closes, which drops immediate repeats.
 */
#include "tessarincore/frontend/batch_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "qorltools/files/file_name_spec.h"
#include "qorltools/files/file_system_ops.h"
#include "qorltools/files/io_file.h"
#include "qorltools/runtime/fourcc.h"
#include "qorltools/runtime/xexception.h"
#include "qorltools/runtime/xplatform.h"
#include "tessarincore/frontend/batch_options.h"
#include "tessarincore/frontend/tessarin_resources.h"

namespace {

// Create or empty, write, exclusive, text.
constexpr unsigned int kLogOpenFlags = CXFile::modeCreate | CXFile::modeWrite | CXFile::shareExclusive | CXFile::typeText;

bool IsFolderEntry(const CXTString<wchar_t>& entry) {
  const int n = entry.GetLength();
  return n > 0 && (entry[n - 1] == L'/' || entry[n - 1] == L'\\');
}

}  // namespace

// An empty answer means no obstacle was found; an empty path and a relative one of which no part
// exists give it too.
CXTString<wchar_t> BatchFolderProblem(const CXTString<wchar_t>& folder) {
  std::string path = xHostPath(folder);
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  if (path.empty()) return CXTString<wchar_t>();
  // The nearest part of the path that exists tells what stands in the way;
  // a relative path without one stands in the current folder.
  std::string existing = path;
  struct stat st {};
  // Cuts one name at a time: when only /data exists, /data/out/run becomes /data/out and then
  // /data. Keeping the first slash lets /out end at the root instead of an empty string.
  while (::stat(existing.c_str(), &st) != 0) {
    const size_t slash = existing.find_last_of('/');
    if (slash == std::string::npos) return CXTString<wchar_t>();
    existing.resize(slash == 0 ? 1 : slash);
  }
  CXTString<wchar_t> text;
  if (!S_ISDIR(st.st_mode)) {
    text.Format(L"%s is a file, not a folder.", static_cast<const wchar_t*>(xFromHostName(existing)));
    return text;
  }
  // Creating an entry in a folder takes both write and search permission. The errno of this call
  // is read further down, so no other call may come between.
  if (::access(existing.c_str(), W_OK | X_OK) == 0) {
    if (existing == path) return CXTString<wchar_t>();
    // The parent is writable and the folder still is not there.
    text.Format(L"%s could not be created.", static_cast<const wchar_t*>(xFromHostName(path)));
    return text;
  }
  if (errno == EROFS) {
    text.Format(L"%s is on a read-only file system.", static_cast<const wchar_t*>(xFromHostName(existing)));
  } else {
    text.Format(L"You have no permission to write in %s.", static_cast<const wchar_t*>(xFromHostName(existing)));
  }
  return text;
}

void BatchInfoFromSettings(BatchInfo& job, const CCustomData& settings, unsigned int optionFlags) {
  CXTString<wchar_t> folder;
  settings.GetString(FCC("SRDI"), folder);
  // No folder given (the command line's default is "") means the current one.
  job.m_srcFolder = folder.IsEmpty() ? fileGetCurrentDirectory() : folder;
  CCustomData::CStringArray files;
  settings.GetStringArray(FCC("SRFI"), files);
  job.SetSelFiles(files, (optionFlags & BATCH_NO_SHEET) == 0);
  CCustomData::CStringArray album;
  settings.GetStringArray(FCC("ALFI"), album);
  job.SetAlbumFiles(album);
  if (optionFlags & BATCH_ALBUM) job.SetAlbumMode(true);
  // Without BATCH_NO_SHEET the source mode, recursion and destination are not taken from the
  // settings.
  if ((optionFlags & BATCH_NO_SHEET) == 0) return;
  unsigned int mode;
  settings.GetUInt(FCC("SRMD"), mode, BatchInfo::SRC_FOLDER_OR_ALBUM);
  job.m_srcMode = static_cast<int>(mode);
  bool flag;
  settings.GetBool(FCC("SRSD"), flag, true);
  job.m_recurse = flag ? 1 : 0;
  settings.GetString(FCC("DSND"), job.m_dstPath,
                     LoadResourceString(IDS_BATCH_DEFAULT_DESTINATION, L".\\Results"));
  settings.GetUInt(FCC("DSMD"), mode, BatchInfo::DST_OUTPUT_FOLDER);
  job.m_dstMode = static_cast<int>(mode);
  settings.GetBool(FCC("DSRD"), flag, true);
  job.m_recreateTree = flag ? 1 : 0;
}

CXTString<wchar_t> BatchLogFilePath(const CCustomData& settings, const BatchInfo& job) {
  CXTString<wchar_t> path;
  settings.GetString(FCC("DSLG"), path);
  if (path.IsEmpty()) return path;
  if (fileIsPathRelative(path)) {
    // In selection mode the first selected file places the log; without one
    // the source folder does, as in folder mode.
    const CXStringArrayW& selected = job.GetSelFiles();
    CXTString<wchar_t> folder;
    if (job.m_srcMode == BatchInfo::SRC_SELECTED_FILES && selected.GetSize() > 0) {
      folder = job.GetDstFolder(selected[0]);
    } else {
      // A copy, since the caller's job must keep its mode and folder.
      BatchInfo folderJob(job);
      if (folderJob.m_srcMode == BatchInfo::SRC_SELECTED_FILES) folderJob.m_srcMode = BatchInfo::SRC_FOLDER;
      if (folderJob.m_srcFolder.IsEmpty()) folderJob.m_srcFolder = fileGetCurrentDirectory();
      CXTString<wchar_t> anchor = folderJob.m_srcFolder;
      fileSlashTerminate(anchor);
      folder = folderJob.GetDstFolder(anchor);
    }
    if (folder.IsEmpty()) folder = fileGetCurrentDirectory();
    path = fileMakeAbsolutePath(folder, path, false);
  }
  // The log cannot be created in a missing folder; a failure here is not reported.
  fileCreateDirectory(fileStripName(path), true);
  bool unique;
  settings.GetBool(FCC("LGRN"), unique, false);
  if (unique) path = fileCreateUniqueName(path, false, -1);
  return path;
}

// With folder A holding folder B, process gets B's files first and A's afterwards. It is also
// called with an empty list, for a folder that has no matches or cannot be opened. A false from
// process ends the walk at every level.
bool BatchWalkFolder(const CXTString<wchar_t>& folder, const BatchInfo& job,
                     const std::function<bool(const CXTString<wchar_t>&)>& match,
                     const std::function<bool(const CXStringArrayW&)>& process) {
  CXTString<wchar_t> root = folder;
  fileSlashTerminate(root);
  CXStringArrayW files;
  IoFile search;
  if (search.FindFileOpen(root + L"*.*", CXTString<wchar_t>())) {
    const CXTString<wchar_t> destination =
        job.m_dstMode != BatchInfo::DST_SOURCE_FOLDER ? job.GetDstFolder(root) : CXTString<wchar_t>();
    CXTString<wchar_t> entry;
    bool matches = false;
    while (search.FindFileNext(entry, matches)) {
      if (!IsFolderEntry(entry)) {
        if (match(entry)) files.Add(entry);
        continue;
      }
      if (job.CanRecurseFolder(0) == 0) continue;
      // Keeps results written below the source folder from being picked up as sources. When
      // results go to the source folder itself, destination is empty and no folder is skipped
      // here.
      if (!destination.IsEmpty() && fileCompareDirectory(entry, destination) == DIR_SAME) continue;
      if (!BatchWalkFolder(entry, job, match, process)) {
        search.FindFileClose();
        return false;
      }
    }
    search.FindFileClose();
  }
  return process(files);
}

bool CBatchLogFile::Open(const CXTString<wchar_t>& path) {
  Close();
  // Log stores a line even while no file is open, and Close then leaves it in place; without this
  // it would turn up in the new log.
  m_pending.Empty();
  auto* file = new CStdioFileEx(false);
  if (!file->Open(path, kLogOpenFlags)) {
    delete file;
    return false;
  }
  // The log is read by a person: in the user's encoding.
  file->SetCodePage(xUserTextEncoding());
  m_file = file;
  return true;
}

void CBatchLogFile::WriteLine(const CXTString<wchar_t>& text) {
  if (m_file == nullptr || text.IsEmpty()) return;
  // A full disk costs the log, never the batch.
  XTryDeleting([&] { m_file->WriteString(text + L"\r\n"); });
}

// Logging A, A, B writes A once, when B arrives, and B waits for Close. An empty text pushes out
// the waiting line, so an A after it is written again.
void CBatchLogFile::Log(const CXTString<wchar_t>& text) {
  if (!m_pending.IsEmpty() && m_pending != text) WriteLine(m_pending);
  m_pending = text;
}

void CBatchLogFile::Close() {
  if (m_file == nullptr) return;
  // Must come before the file is closed, or the last line logged would be lost.
  WriteLine(m_pending);
  m_pending.Empty();
  XTryDeleting([&] { m_file->Close(); });
  delete m_file;
  m_file = nullptr;
}
