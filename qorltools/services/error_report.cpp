/*
 * Gathers the files of a crash report into one zip archive, then moves, keeps or mails it.
 * ErrorReportKeepLast completes the handler's file map, picks a free name, fills the archive and
 * logs where it lies. SaveReport and MailReport act on a finished archive and delete it only once
 * the copy is in place or the mail was accepted, so a failure leaves the report on disk.
 */
#include "qorltools/services/error_report.h"

#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "qorltools/files/file_name_spec.h"
#include "qorltools/files/file_system.h"
#include "qorltools/files/file_system_ops.h"
#include "qorltools/files/zip_archive.h"
#include "qorltools/runtime/xexception.h"
#include "qorltools/runtime/xplatform.h"
#include "qorltools/services/app_paths.h"
#include "qorltools/services/log_file.h"
#include "qorltools/services/mail.h"

CXTString<wchar_t> ErrorReportFilePath(const wchar_t* suffix) {
  // The three parts are joined without a separator, so the folder must already end in one.
  return GetUserApplicationDataPath(nullptr) + GetInternalProductName() + suffix;
}

CXTString<wchar_t> ErrorReportBundlePath(const CXTString<wchar_t>& folder, _HandlerCrashMode mode) {
  const CXTString<wchar_t> name = mode == CRASH_MODE_DEBUG_REPORT ? L"DebugReport.zip" : L"FileReport.zip";
  return fileCreateUniqueName(folder + name, true, 0);
}

int ErrorReportBundle(const CXTString<wchar_t>& bundle, const CXStringArrayW& files) {
  // What the archive raises is released here.
  const CXThreadExceptionScope scope;
  int added = 0;
  CZip zip;
  if (!zip.Open(bundle, CZipArchive::zipCreate, 0)) return 0;
  try {
    for (int i = 0; i < files.GetSize(); ++i) {
      const CXTString<wchar_t>& path = files[i];
      if (path.IsEmpty() || !fileExists(path)) continue;
      // A file of exactly the limit is left out too.
      if (fileGetSize(path) >= CCrashHandler::GetFileSizeLimit()) continue;
      if (zip.AddNewFile(path, false, -1)) ++added;
    }
    zip.Close(0, false);
  } catch (...) {
    zip.Close(1, false);
  }
  const std::string host = xHostPath(bundle);
  // Done after the archive is closed, on success and failure alike; a bundle that could not be
  // opened has returned before.
  if (!host.empty()) ::chmod(host.c_str(), 0600);
  return added;
}

int SaveReport(const CXTString<wchar_t>& bundle, const CXTString<wchar_t>& target) {
  if (bundle.IsEmpty() || target.IsEmpty() || !fileExists(bundle)) return 0;
  // Without this test the final delete would remove the only copy.
  if (fileIsSameFile(bundle, target)) return 1;
  // The staging name lies in the target's folder because rename cannot cross file systems; readers
  // of the target see either the old file or the complete new one.
  const CXTString<wchar_t> staging = fileCreateUniqueName(target + L".part", true, 0);
  if (staging.IsEmpty() || !fileCopy(bundle, staging, true)) {
    if (!staging.IsEmpty()) fileDelete(staging);
    return 0;
  }
  const std::string from = xHostPath(staging);
  const std::string to = xHostPath(target);
  if (from.empty() || to.empty() || std::rename(from.c_str(), to.c_str()) != 0) {
    fileDelete(staging);
    return 0;
  }
  fileDelete(bundle);
  return 1;
}

void ErrorReportKeep(const CXTString<wchar_t>& bundle) {
  WriteToLogFile(L"Crash report kept in %s\n", static_cast<const wchar_t*>(bundle));
}

CXTString<wchar_t> ErrorReportKeepLast(CCrashHandler& handler) {
  const CXTString<wchar_t> folder = GetUserApplicationDataPath(nullptr);
  CCrashHandler::FileMap& map = handler.GetFileMap();
  // Both entries must be in the map before the loop below copies its keys, the paths, into the
  // list to bundle.
  map.Insert(ErrorReportFilePath(kErrorReportStacks), CXTString<wchar_t>(L"Crash dump"));
  map.Insert(ErrorReportFilePath(L".xml"), CXTString<wchar_t>(L"Crash log"));
  CXStringArrayW files;
  for (unsigned int pos = map.GetFirst(); pos != kHashEndPosition;) {
    CXTString<wchar_t> description;
    files.Add(map.GetNext(pos, description));
  }
  const CXTString<wchar_t> bundle = ErrorReportBundlePath(folder, handler.GetMode());
  // An archive can exist with no file in it, for example when every file was missing; it is
  // deleted rather than reported as a bundle.
  if (bundle.IsEmpty() || ErrorReportBundle(bundle, files) == 0) {
    if (!bundle.IsEmpty()) fileDelete(bundle);
    return CXTString<wchar_t>();
  }
  ErrorReportKeep(bundle);
  return bundle;
}

int MailReport(const CCrashHandler& handler, const CXTString<wchar_t>& bundle, const CXTString<wchar_t>& senderAddress,
               const CXTString<wchar_t>& body, const CXTString<wchar_t>& supportAddress,
               const CXTString<wchar_t>& version) {
  if (bundle.IsEmpty() || !fileExists(bundle)) return 0;
  CXArray<CXTString<wchar_t>> recipients;
  recipients.Add(handler.GetRecipient().IsEmpty() ? supportAddress : handler.GetRecipient());
  CXTString<wchar_t> subject = handler.GetSubject();
  if (subject.IsEmpty()) {
    // For a program "Viewer" and version "7.1" this gives "Viewer crash report version 7.1."
    subject.Format(L"%s crash report version %s.", static_cast<const wchar_t*>(GetApplicationName(false)),
                   static_cast<const wchar_t*>(version));
  }
  CXArray<CXTString<wchar_t>> attachments;
  attachments.Add(bundle);
  if (SendMail(body, subject, senderAddress, &recipients, &attachments, true) == 0) return 0;
  fileDelete(bundle);
  return 1;
}
