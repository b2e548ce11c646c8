// State rules of the check (one process-wide state):
//   first call: 3; 4 when a record of this build says an upgrade was found;
//   then 2 when the check is due (no record, no time, or older than 11
//   days); a forced call: 2. States 1 and 3 are returned at once, 2 queries
//   the service, 4 to 6 go through the download step.
#include "qorltools/services/online_upgrade.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <ctime>
#include <cwchar>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/net/trust.h"
#include "platform/net/wininet.h"
#include "qorltools/files/custom_data.h"
#include "qorltools/files/file_system_ops.h"
#include "qorltools/files/prefs_file.h"
#include "qorltools/runtime/fourcc.h"
#include "qorltools/runtime/xexception.h"
#include "qorltools/services/app_paths.h"
#include "qorltools/services/custom_thread.h"
#include "qorltools/services/xinternet.h"

// Asks a web server for a newer version, downloads the signed installer on a thread, resumes it in
// later runs and starts it. OnlineCheckUpgrade moves the process-wide state: OnlineQuery writes
// the check and download records to the preferences file, DownloadStep starts a CDownloadThread
// from the download record, and the thread writes its result back to that record before it reports
// success in the state. DownloadUpgradeDlg needs a found upgrade and LaunchDowloadedUpgrade a
// finished download, so a check comes before both. The records outlive the process, the state does
// not. g_threadLock guards the thread object, which WaitForUpgradeDownload deletes.
extern char** environ;

namespace {

using String = CXTString<wchar_t>;

// One second short of 11 × 86400 = 950400: the test is "now > last + interval", so the check falls
// due exactly 950400 seconds after the last one.
constexpr long long kCheckInterval = 950399;  // seconds: 11 days
// Stands in for the size in the progress figure when the server announces no length: 50 × 1024 ×
// 1024 bytes.
constexpr unsigned long long kDefaultTotal = 52428800;
// Bytes read at a time; a stop request is noticed and the progress updated between two pieces.
constexpr unsigned int kPiece = 1024;

// Written by the callers and by the download thread, hence atomic. The numeric order of the states
// matters: later steps test for ">= ouUpgradeAvailable" and ">= ouDownloaded".
std::atomic<int> g_state{ouUnknown};
std::atomic<int> g_progress{0};
std::atomic<bool> g_firstCall{true};
// Set when the found upgrade comes from the stored check record instead of a query in this
// process; DownloadStep then asks the server again before it picks up an old download.
bool g_knownFromRecord = false;

std::mutex g_settingsLock;
XOnlineUpgradeSettings g_settings;

XUpgradeDialogHook g_dialogHook = nullptr;
XProgramLauncher g_programLauncher = nullptr;
XUrlOpener g_urlOpener = nullptr;

// The empty wide literal joins with the narrow __DATE__ and makes the whole literal wide. Date and
// time together identify the build that wrote a check record.
const wchar_t* const kBuildDate = L"" __DATE__;
const wchar_t* const kBuildTime = L"" __TIME__;

// Returns a copy made under the lock, so a caller works with one consistent set of values even if
// SetOnlineUpgradeSettings runs meanwhile.
XOnlineUpgradeSettings Settings() {
  std::lock_guard<std::mutex> lock(g_settingsLock);
  return g_settings;
}

void SetState(int state) { g_state.store(state); }

std::string Narrow(const String& text) {
  CXTString<char> out;
  xConvertToNarrow(text, text.GetLength(), xEncodingUtf8, out);
  return std::string(static_cast<const char*>(out), static_cast<size_t>(out.GetLength()));
}

String Wide(const std::string& text) {
  String out;
  xConvertToWide(text.c_str(), static_cast<int64_t>(text.size()), xEncodingUtf8, out);
  return out;
}

// Percent-encodes a query value (UTF-8, unreserved characters kept).
String EncodeQueryValue(const String& value) {
  static const char* const kHex = "0123456789ABCDEF";
  std::string out;
  // The bytes must be unsigned: a signed byte from 0x80 up would give a negative index into kHex.
  // A blank becomes "%20", and "é", two bytes in UTF-8, becomes "%C3%A9".
  for (unsigned char c : Narrow(value)) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return Wide(out);
}

String ProductQuery(const XOnlineUpgradeSettings& s) {
  String q;
  // The minor version is padded to two digits, so 6 and 5 give "6.05". This matches the comparison
  // in OnlineQuery, where the same version counts as 605.
  q.Format(L"?product=%d&intversion=%d.%02d&version=", s.productId, s.majorVersion, s.minorVersion);
  return q + EncodeQueryValue(s.versionText);
}

// "scheme://host[:port]" of an address, lower-cased, or "".
String OriginOf(const String& url) {
  unsigned long type = 0;
  String server, object;
  unsigned short port = 0;
  if (!XParseURL(url, type, server, object, port)) return String();
  if (type != XINET_SERVICE_HTTP && type != XINET_SERVICE_HTTPS) return String();
  String origin;
  // The port is always written out, even when the address names none; IsLoopbackOrigin relies on
  // the colon that follows the host.
  origin.Format(L"%s://%s:%u", type == XINET_SERVICE_HTTPS ? L"https" : L"http", static_cast<const wchar_t*>(server),
                static_cast<unsigned>(port));
  origin.MakeLower();
  return origin;
}

bool IsLoopbackOrigin(const String& origin) {
  // The colon closes the host name, so a longer host that merely begins with "localhost" does not
  // match.
  return origin.Find(L"://127.0.0.1:") >= 0 || origin.Find(L"://localhost:") >= 0;
}

// True for an address that may be downloaded or shown: on the configured
// web server, over https unless that server is this machine.
bool IsTrustedAddress(const String& url) {
  const String server = OriginOf(Settings().webServer);
  // Scheme, host and port must all be equal. The empty test comes first, because two unreadable
  // addresses would both give "" and compare equal.
  if (server.IsEmpty() || OriginOf(url) != server) return false;
  return server.Find(L"https://") == 0 || IsLoopbackOrigin(server);
}

bool IsWebAddress(const String& url) {
  String lower = url;
  lower.MakeLower();
  // The scheme is compared in lower case. Line breaks are refused, and so is a local path or
  // another scheme, which would otherwise reach the program that opens addresses.
  return (lower.Find(L"http://") == 0 || lower.Find(L"https://") == 0) && url.FindOneOf(L"\r\n") < 0;
}

// --- records --------------------------------------------------------------------------

struct DownloadRecord {
  String link, news, name, file, signature;
  // ETag or Last-Modified of the answer the download began with.
  String validator;
  unsigned int version = 0;
  bool finished = false;
  // Length of the part on disk as last recorded. Zero means that there is nothing to resume, and
  // OnlineQuery takes a nonzero value as the sign of a download already begun.
  unsigned int bytes = 0;
};

// The text fields of the download record.
struct TextField {
  // A reference to an array of five: four characters of the key and the terminating zero, so a key
  // of another length does not compile.
  const char (&key)[5];
  String DownloadRecord::*member;
};
// Loading and saving both walk this table, so a text field added here is stored and read back
// without further code.
const TextField kTextFields[] = {
    {"DOWN", &DownloadRecord::link},      {"NEWS", &DownloadRecord::news}, {"NAME", &DownloadRecord::name},
    {"FILE", &DownloadRecord::file},      {"SIGN", &DownloadRecord::signature},
    {"VALI", &DownloadRecord::validator},
};

bool LoadDownloadRecord(DownloadRecord& r) {
  CCustomData bag;
  if (!LoadCustomDataFromPrefs(bag, GetPreferencesFile(), FCC("SE64"), FCC("DWUP"))) return false;
  // The results of the single reads are ignored: true from this function means that the record was
  // loaded, not that each field was in it.
  for (const TextField& f : kTextFields) bag.GetString(qorl::FourCC(f.key), r.*f.member);
  bag.GetUInt(FCC("VERS"), r.version);
  bag.GetBool(FCC("FINI"), r.finished);
  bag.GetUInt(FCC("BYTE"), r.bytes);
  return true;
}

bool SaveDownloadRecord(const DownloadRecord& r) {
  CCustomData bag;
  for (const TextField& f : kTextFields) bag.SetString(qorl::FourCC(f.key), r.*f.member);
  bag.SetUInt(FCC("VERS"), r.version);
  bag.SetBool(FCC("FINI"), r.finished);
  bag.SetUInt(FCC("BYTE"), r.bytes);
  return SaveCustomDataToPrefs(bag, GetPreferencesFile(), FCC("SE64"), FCC("DWUP"));
}

// --- private files ----------------------------------------------------------------------

// Opens a download file: only a regular file of this user with one link,
// in a folder of this user that nobody else may write, never through a
// symbolic link. create makes it new (and fails when the name is taken).
int OpenPrivateFile(const String& path, int access, bool create) {
  const std::string host = Narrow(path);
  const size_t slash = host.rfind('/');
  // The path needs a folder part; a bare name, or a file directly in the root folder, is refused.
  if (slash == std::string::npos || slash == 0) return -1;
  struct stat folder{};
  // lstat does not follow a link, so a link in place of the folder fails the directory test. 022
  // covers the write bits of group and others: mode 0755 passes, 0775 does not.
  if (lstat(host.substr(0, slash).c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode) || folder.st_uid != getuid() ||
      (folder.st_mode & 022) != 0)
    return -1;
  const int flags = access | O_NOFOLLOW | O_CLOEXEC | (create ? O_CREAT | O_EXCL : 0);
  const int fd = ::open(host.c_str(), flags, 0600);
  if (fd < 0) return -1;
  struct stat st{};
  // The checks look at the opened descriptor rather than the path, so they hold for the very file
  // the caller will read or write, even if the name is replaced meanwhile.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != getuid() || st.st_nlink != 1) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// A new name for the installer in a new private folder.
String NewInstallerPath() {
  const XOnlineUpgradeSettings s = Settings();
  const String folder = fileCreateTmpFolder(s.installerBaseName + L" upgrade", true);
  if (folder.IsEmpty()) return String();
  // No separator is added here, so the folder has to come back with one at its end. The file
  // itself is not created yet; OpenPrivateFile does that with create set.
  return folder + s.installerBaseName + L".exe";
}

bool FileExists(const String& path) {
  struct stat st{};
  // lstat counts a symbolic link as existing even when its target is gone; OpenPrivateFile refuses
  // such a name later.
  return !path.IsEmpty() && lstat(Narrow(path).c_str(), &st) == 0;
}

// Deletes a download file, and the private folder it was made in once that
// is left empty (only a folder directly in the temporary folder).
void DeleteFile(const String& path) {
  if (path.IsEmpty()) return;
  const std::string host = Narrow(path);
  ::unlink(host.c_str());
  const std::string root = Narrow(fileGetTmpRoot());
  const size_t slash = host.rfind('/');
  // The folder is removed when exactly one folder name lies between the root and the file. With
  // the root "/tmp/", "/tmp/ab/x.exe" qualifies, while "/tmp/x.exe" and "/tmp/ab/cd/x.exe" leave
  // their folders alone. rmdir fails on a folder that still holds something, so other files
  // survive.
  if (root.empty() || slash == std::string::npos || slash <= root.size() || host.compare(0, root.size(), root) != 0 ||
      host.find('/', root.size()) != slash)
    return;
  ::rmdir(host.substr(0, slash).c_str());
}

bool Spawn(const std::vector<std::string>& args, bool searchPath) {
  std::vector<char*> argv;
  // The pointers refer to the strings in args, which must stay unchanged until the spawn call
  // returns.
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int r = searchPath ? posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ)
                           : posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
  // True says that the program was started, not how it ended.
  return r == 0;
}

bool DefaultProgramLauncher(const String& program) { return Spawn({Narrow(program)}, false); }
bool DefaultUrlOpener(const String& url, bool) { return Spawn({"xdg-open", Narrow(url)}, true); }

bool OpenAddress(const String& url) {
  if (!IsWebAddress(url)) return false;
  XUrlOpener opener = g_urlOpener != nullptr ? g_urlOpener : &DefaultUrlOpener;
  return opener(url, true);
}

// A response header by name, "" when there is none.
String Header(const CXHttpFile& file, const wchar_t* name) {
  wchar_t buffer[512] = {};
  // The buffer carries the header name in and the value out. At most 63 characters of the name are
  // copied, and the zeroed buffer ends the text.
  std::wcsncpy(buffer, name, 63);
  // The size is counted in bytes, and one character is held back for the terminator.
  unsigned long length = sizeof buffer - sizeof(wchar_t);
  if (!file.QueryInfo(HTTP_QUERY_CUSTOM, buffer, &length)) return String();
  return buffer;
}

// --- the download thread ---------------------------------------------------------------

class CDownloadThread : public CCustomThread {
 public:
  explicit CDownloadThread(const DownloadRecord& record) : m_record(record) {}

  // The progress of an earlier download is cleared before the thread begins.
  bool Start() override {
    g_progress.store(0);
    SetThreadName("DOWNLOAD");
    return CCustomThread::Start();
  }

  bool Run() override {
    try {
      Download();
    } catch (CXException*) {
      SetState(ouFailed);
    }
    XDeleteThreadException();
    return true;
  }

 private:
  // Ends a failed download; fd is -1 when no file is open, or when it is closed already. The file
  // goes before the record, since the record is what names it.
  void Fail(int fd) {
    if (fd >= 0) ::close(fd);
    DeleteFile(m_record.file);
    // The record forgets the download, so that nothing broken is resumed
    // or run.
    DownloadRecord empty;
    SaveDownloadRecord(empty);
    SetState(ouFailed);
  }

  void Download() {
    // The link comes from the preferences file and the web server setting may have changed since
    // it was stored, so it is checked again here.
    if (!IsTrustedAddress(m_record.link)) return Fail(-1);
    CXInternetSession session(nullptr, 1, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    // A recorded download resumes where it stopped, under the validator of
    // the answer it began with: the server sends the rest (206) only when
    // the file is still the same, else the whole file comes again.
    const bool resume = m_record.bytes != 0 && !m_record.validator.IsEmpty() &&
                        m_record.validator.FindOneOf(L"\r\n") < 0;
    String headers;
    // With 4096 bytes on disk this asks for "bytes=4096-", everything from offset 4096 on. The
    // line break test above keeps the stored validator from adding header lines of its own.
    if (resume) headers.Format(L"Range: bytes=%u-\r\nIf-Range: %s\r\n", m_record.bytes,
                               static_cast<const wchar_t*>(m_record.validator));
    std::unique_ptr<CXStdioFile> remote;
    try {
      remote.reset(session.OpenURL(m_record.link, 1, INTERNET_FLAG_RELOAD | INTERNET_FLAG_TRANSFER_BINARY,
                                   headers.IsEmpty() ? nullptr : static_cast<const wchar_t*>(headers),
                                   static_cast<unsigned long>(headers.GetLength())));
    } catch (CXException*) {
      remote.reset();
    }
    XDeleteThreadException();
    auto* http = dynamic_cast<CXHttpFile*>(remote.get());
    unsigned long status = 0;
    // 206 is let through here, but it is accepted below only for a download that asked to resume.
    if (http == nullptr || !http->QueryInfoStatusCode(status) || (status != 200 && status != 206)) return Fail(-1);

    // An existing file is tried first, for resuming; a missing one is then created. A file that
    // fails the checks of OpenPrivateFile also fails the second call, as its name is taken.
    int fd = OpenPrivateFile(m_record.file, O_RDWR, false);
    if (fd < 0) fd = OpenPrivateFile(m_record.file, O_RDWR, true);
    if (fd < 0) return Fail(-1);

    unsigned long length = 0;
    const bool hasLength = http->QueryInfo(HTTP_QUERY_CONTENT_LENGTH, length);
    unsigned long long start = 0;
    if (resume && status == 206) {
      struct stat st{};
      const String range = Header(*http, L"Content-Range");
      // Starts at a value that the 32-bit byte count cannot reach, so a missing or unreadable
      // Content-Range never matches.
      unsigned long long first = ~0ull;
      std::swscanf(range, L"bytes %llu-", &first);
      // The server must continue exactly at the recorded offset and the file must hold at least
      // that much; otherwise the joined file would have a gap or an overlap.
      if (first != m_record.bytes || fstat(fd, &st) != 0 || static_cast<unsigned long long>(st.st_size) < first)
        return Fail(fd);
      start = first;
    } else if (status != 200) {
      return Fail(fd);
    } else {
      // A fresh answer: its validator lets a later process resume.
      DownloadRecord record;
      // The stored record is read again so that its other fields are kept; the thread's own copy
      // serves when it cannot be loaded.
      if (!LoadDownloadRecord(record)) record = m_record;
      record.validator = Header(*http, L"ETag");
      // A weak ETag, marked by "W/", cannot be used with If-Range, so the modification date takes
      // its place. If that is missing too, the validator stays empty and a later run starts from
      // the beginning.
      if (record.validator.IsEmpty() || record.validator.Find(L"W/") == 0)
        record.validator = Header(*http, L"Last-Modified");
      record.bytes = 0;
      record.finished = false;
      SaveDownloadRecord(record);
    }
    // Cuts the file back to the agreed offset: with 4096 bytes recorded and 5000 on disk, the last
    // 904 are dropped and fetched again. A fresh answer starts from an empty file.
    if (lseek(fd, static_cast<off_t>(start), SEEK_SET) != static_cast<off_t>(start) ||
        ftruncate(fd, static_cast<off_t>(start)) != 0)
      return Fail(fd);
    // The length of a 206 answer covers just the rest: 1000 bytes on disk and an announced 4000
    // make 5000 expected.
    const unsigned long long expected = start + length;
    const unsigned long long total = hasLength ? expected : kDefaultTotal;

    unsigned long long bytes = start;
    bool cancelled = false;
    unsigned char piece[kPiece];
    try {
      while (true) {
        if (MustTerminate()) {
          cancelled = true;
          break;
        }
        const unsigned int n = http->Read(piece, kPiece);
        if (n == 0) break;
        // write may take fewer bytes than offered, so the loop goes on with the remainder of the
        // piece.
        for (unsigned int done = 0; done < n;) {
          const ssize_t w = ::write(fd, piece + done, n - done);
          if (w <= 0) return Fail(fd);
          done += static_cast<unsigned int>(w);
        }
        bytes += n;
        // Capped at 100, because a download without an announced length can grow past the assumed
        // total.
        g_progress.store(static_cast<int>(std::min<unsigned long long>(100, total != 0 ? bytes * 100 / total : 0)));
      }
    } catch (CXException*) {
      XDeleteThreadException();
      return Fail(fd);
    }
    // The data is forced to disk before the record is saved, so the record does not count bytes
    // that a crash could still lose. From here on the descriptor is closed and Fail gets -1.
    if (fsync(fd) != 0) return Fail(fd);
    ::close(fd);
    remote->Close();

    if (!cancelled) {
      // A complete download is the announced length, signed by the
      // publisher; anything else is not kept.
      if (hasLength && bytes != expected) return Fail(-1);
      std::vector<unsigned char> contents;
      const int check = OpenPrivateFile(m_record.file, O_RDONLY, false);
      // The file is opened afresh and verified as a whole, including parts fetched by an earlier
      // process. The contents are not kept; LaunchDowloadedUpgrade verifies again before it starts
      // anything.
      const bool signedOk = check >= 0 && VerifySignedFile(check, Narrow(m_record.signature),
                                                           Narrow(Settings().publisherKey), contents);
      if (check >= 0) ::close(check);
      if (!signedOk) return Fail(-1);
      g_progress.store(100);
    }
    DownloadRecord record;
    if (!LoadDownloadRecord(record)) record = m_record;
    // A cancelled download keeps its file and byte count, so a later run can resume it, and the
    // state stays as it is.
    record.finished = !cancelled;
    record.bytes = static_cast<unsigned int>(std::min<unsigned long long>(bytes, 0xFFFFFFFFu));
    SaveDownloadRecord(record);
    // Comes after the record is saved, since LaunchDowloadedUpgrade reads the record as soon as
    // the state allows it.
    if (!cancelled) SetState(ouDownloaded);
  }

  DownloadRecord m_record;
};

std::mutex g_threadLock;
// Set by DownloadStep and cleared by WaitForUpgradeDownload, both under g_threadLock.
CDownloadThread* g_thread = nullptr;
// Stays true after the thread is gone, so a process starts one download at most until
// ResetOnlineUpgradeState clears it.
bool g_threadStarted = false;

// --- the steps -------------------------------------------------------------------------

String TaggedValue(const String& answer, const wchar_t* field) {
  const String open = String(L"<") + field + L">";
  const String close = String(L"</") + field + L">";
  const int a = answer.Find(open);
  const int b = answer.Find(close);
  // The closing tag must follow the opening one. For "<version>1.25</version>" a is 0, the opening
  // tag has 9 characters and b is 13, so Mid(9, 4) gives "1.25".
  if (a < 0 || b < 0 || b < a + open.GetLength()) return String();
  return answer.Mid(a + open.GetLength(), b - a - open.GetLength());
}

// The version text as a number × 100, rounded; 0 when unreadable.
unsigned int ReadVersion(const String& text) {
  std::string narrow = Narrow(text);
  const size_t b = narrow.find_first_not_of(" \t");
  if (b == std::string::npos) return 0;
  double v = 0;
  // from_chars ignores the locale, so the point is the decimal sign everywhere. It does not skip
  // blanks, hence the search above, and text after the number is ignored: "6.10 beta" gives 610.
  const auto r = std::from_chars(narrow.data() + b, narrow.data() + narrow.size(), v);
  // The upper limit keeps the result within 32 bits: 4.0e7 × 100 is 4000000000, below 4294967295.
  // The negated test also refuses a NaN.
  if (r.ec != std::errc() || !(v > 0) || v > 4.0e7) return 0;
  // Rounding is needed because 1.15 × 100 comes out just below 115 in floating point and would be
  // cut to 114.
  return static_cast<unsigned int>(std::lround(v * 100));
}

void DownloadStep();

int OnlineQuery() {
  // Without a connection nothing is stored and the state stays at ouCheckDue, so the next call
  // tries again.
  if (!InternetGetConnectedStateExW(nullptr, nullptr, 0, 0)) return ouCheckDue;
  const XOnlineUpgradeSettings s = Settings();
  const String url = s.webServer + L"/plugins/checkupgrade.aspx" + ProductQuery(s) + L"&check2=1";
  String answer;
  // The query follows the same rule as the downloads: https, or plain http to this machine.
  // Otherwise the answer stays empty and the check counts as failed.
  if (IsWebAddress(url) && (s.webServer.Find(L"https://") == 0 || IsLoopbackOrigin(OriginOf(s.webServer)))) {
    try {
      CXInternetSession session(nullptr, 1, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
      std::unique_ptr<CXStdioFile> file(session.OpenURL(url, 1, INTERNET_FLAG_RELOAD | INTERNET_FLAG_TRANSFER_ASCII));
      String line;
      while (file != nullptr && file->ReadString(line)) answer += line;
      if (file != nullptr) file->Close();
    } catch (CXException*) {
      answer.Empty();
    }
    XDeleteThreadException();
  }
  if (answer.IsEmpty()) {
    // The check record is not written on a failure, so the time of the last successful check
    // stands and a later process finds the check still due.
    SetState(ouFailed);
    return ouFailed;
  }
  int state = ouUpToDate;
  unsigned int online = 0;
  // The answer "0" means that there is no upgrade; anything else must carry a readable version.
  if (answer != L"0") {
    online = ReadVersion(TaggedValue(answer, L"version"));
    if (online == 0) {
      SetState(ouFailed);
      return ouFailed;
    }
    if (online > static_cast<unsigned int>(s.majorVersion * 100 + s.minorVersion)) state = ouUpgradeAvailable;
  }
  DownloadRecord fresh;
  if (state == ouUpgradeAvailable) {
    fresh.link = TaggedValue(answer, L"link");
    fresh.news = TaggedValue(answer, L"news");
    fresh.name = TaggedValue(answer, L"name");
    fresh.signature = TaggedValue(answer, L"signature");
    fresh.version = online;
    // An installer from anywhere else is never taken.
    if (!IsTrustedAddress(fresh.link)) {
      SetState(ouFailed);
      return ouFailed;
    }
    if (!IsTrustedAddress(fresh.news)) fresh.news.Empty();
  }
  CCustomData check;
  const long long now = static_cast<long long>(std::time(nullptr));
  // Stored as the raw bytes of a long long; OnlineCheckUpgrade must read it back with the same
  // type and size.
  check.SetBinary(FCC("LSTU"), &now, sizeof now);
  check.SetBool(FCC("UGST"), state == ouUpgradeAvailable);
  check.SetUInt(FCC("OVER"), online);
  check.SetString(FCC("CPDA"), kBuildDate);
  check.SetString(FCC("CPTI"), kBuildTime);
  SaveCustomDataToPrefs(check, GetPreferencesFile(), FCC("SE64"), FCC("CHKU"));

  if (state == ouUpgradeAvailable) {
    DownloadRecord record;
    LoadDownloadRecord(record);
    // An old download is dropped when the server now offers another link or version, or when its
    // finished file has vanished. If no record could be loaded, the empty link differs as well,
    // and DeleteFile ignores the empty path.
    if (record.link != fresh.link || record.version != fresh.version ||
        (record.finished && !FileExists(record.file))) {
      DeleteFile(record.file);
      record = DownloadRecord();
    } else if (record.bytes != 0) {
      // Sets just the state; the thread is started by DownloadStep on the next OnlineCheckUpgrade
      // call.
      state = record.finished ? ouDownloaded : ouDownloading;
    }
    // The server's fields are renewed while file, bytes, finished and validator stay, so a
    // matching download can go on, checked against the newest signature.
    record.link = fresh.link;
    record.news = fresh.news;
    record.name = fresh.name;
    record.version = fresh.version;
    record.signature = fresh.signature;
    SaveDownloadRecord(record);
  }
  SetState(state);
  return state;
}

void DownloadStep() {
  const int state = g_state.load();
  if (state == ouUpgradeAvailable) {
    // Needed once, in the first call of a process: the stored check knows that an upgrade exists
    // but not whether its download is current. OnlineQuery compares the two and may move the state
    // to ouDownloading or ouDownloaded.
    if (g_firstCall.load() && g_knownFromRecord) {
      DownloadRecord record;
      if (LoadDownloadRecord(record) && record.bytes != 0) {
        SetState(ouCheckDue);
        OnlineQuery();
      }
    }
    return;
  }
  if (state != ouDownloading) return;
  std::lock_guard<std::mutex> lock(g_threadLock);
  if (g_thread != nullptr || g_threadStarted) return;
  DownloadRecord record;
  if (!LoadDownloadRecord(record)) {
    SetState(ouFailed);
    return;
  }
  const bool exists = FileExists(record.file);
  if (exists && record.finished) {
    SetState(ouDownloaded);
    return;
  }
  if (!exists) {
    record.file = NewInstallerPath();
    record.finished = false;
    record.bytes = 0;
    record.validator.Empty();
    // The new path is saved before the thread starts, so that a later process can find the file if
    // this one ends early.
    if (record.file.IsEmpty() || !SaveDownloadRecord(record)) {
      SetState(ouFailed);
      return;
    }
  }
  auto* thread = new CDownloadThread(record);
  // The thread is created suspended so that g_thread is set before it runs. The object is kept
  // after the thread ends, because WaitForUpgradeDownload still examines it and then deletes it.
  if (CXThread::BeginThread(thread, 1, CXThread::createSuspended | CXThread::createKeepObject, 0) == nullptr) {
    SetState(ouFailed);
    return;
  }
  g_thread = thread;
  g_threadStarted = true;
  thread->ResumeThread();
}

}  // namespace

// --- interface ----------------------------------------------------------------------------

void SetOnlineUpgradeSettings(const XOnlineUpgradeSettings& settings) {
  std::lock_guard<std::mutex> lock(g_settingsLock);
  g_settings = settings;
}

XOnlineUpgradeSettings GetOnlineUpgradeSettings() { return Settings(); }

_ONLINE_UPGRADE OnlineCheckUpgrade(bool, bool force) {
  if (g_state.load() == ouUnknown) {
    SetState(ouUpToDate);
    CCustomData check;
    const bool found = LoadCustomDataFromPrefs(check, GetPreferencesFile(), FCC("SE64"), FCC("CHKU"));
    if (found) {
      String date, time;
      bool upgrade = false;
      check.GetString(FCC("CPDA"), date);
      check.GetString(FCC("CPTI"), time);
      check.GetBool(FCC("UGST"), upgrade);
      // A found upgrade counts only for the build that stored it; after an update the old record
      // would announce the version already running. The time of the check below is used whichever
      // build wrote it.
      if (date == kBuildDate && time == kBuildTime && upgrade) {
        SetState(ouUpgradeAvailable);
        g_knownFromRecord = true;
      }
    }
    long long last = 0;
    const bool hasTime = found && check.GetBinary(FCC("LSTU"), &last, sizeof last);
    // A check that is due overrides the upgrade known from the record.
    if (!hasTime || static_cast<long long>(std::time(nullptr)) > last + kCheckInterval) SetState(ouCheckDue);
  }
  if (force) SetState(ouCheckDue);
  int state = g_state.load();
  if (state == ouCheckDue) {
    state = OnlineQuery();
  } else if (state >= ouUpgradeAvailable) {
    DownloadStep();
    state = g_state.load();
  }
  // Cleared last, because DownloadStep reads it during this call.
  g_firstCall.store(false);
  return static_cast<_ONLINE_UPGRADE>(state);
}

bool DownloadUpgradeDlg(CWnd* parent) {
  if (g_state.load() < ouUpgradeAvailable || !InternetGetConnectedStateExW(nullptr, nullptr, 0, 0)) return false;
  DownloadRecord record;
  if (!LoadDownloadRecord(record)) {
    SetState(ouFailed);
    return false;
  }
  // A news address that no longer matches the configured server is replaced by "", and the dialog
  // is shown all the same.
  const String news = IsTrustedAddress(record.news) ? record.news : String();
  // Without an installed hook nobody can agree, so the download does not start.
  const bool accepted = g_dialogHook != nullptr && g_dialogHook(parent, record.name, news);
  if (accepted) {
    SetState(ouDownloading);
    DownloadStep();
  }
  // Tells that the user agreed, not that the download began; a failure in DownloadStep shows in
  // the state.
  return accepted;
}

bool LaunchDowloadedUpgrade() {
  if (g_state.load() < ouDownloaded) return false;
  DownloadRecord record;
  if (!LoadDownloadRecord(record)) {
    SetState(ouFailed);
    return false;
  }
  const int fd = OpenPrivateFile(record.file, O_RDONLY, false);
  if (fd < 0) return false;
  std::vector<unsigned char> contents;
  // Fills contents with the file's bytes, so the copy below is written from memory and the file is
  // not read a second time.
  const bool verified = VerifySignedFile(fd, Narrow(record.signature), Narrow(Settings().publisherKey), contents);
  ::close(fd);
  if (!verified) return false;
  // What runs is a private copy of the verified bytes, which nobody can
  // change between the check and the start.
  const String copy = NewInstallerPath();
  const int out = copy.IsEmpty() ? -1 : OpenPrivateFile(copy, O_WRONLY, true);
  if (out < 0) return false;
  size_t done = 0;
  while (done < contents.size()) {
    const ssize_t w = ::write(out, contents.data() + done, contents.size() - done);
    if (w <= 0) break;
    done += static_cast<size_t>(w);
  }
  // The copy is made executable, for its owner alone, after every byte is written. It is closed
  // before the launch, as Linux refuses to run a file that is still open for writing.
  const bool written = done == contents.size() && fchmod(out, 0700) == 0 && fsync(out) == 0;
  ::close(out);
  if (!written) {
    DeleteFile(copy);
    return false;
  }
  XProgramLauncher launcher = g_programLauncher != nullptr ? g_programLauncher : &DefaultProgramLauncher;
  return launcher(copy);
}

void WWWCheckUpgrade() {
  const XOnlineUpgradeSettings s = Settings();
  OpenAddress(s.webServer + L"/plugins/checkupgrade.aspx" + ProductQuery(s));
}

void WWWTechnicalSupport() {
  const XOnlineUpgradeSettings s = Settings();
  String query;
  query.Format(L"?product=%d&version=", s.productId);
  OpenAddress(s.webServer + L"/plugins/support.aspx" + query + EncodeQueryValue(s.versionText));
}

void ConnectKelvane(const CXTString<wchar_t>& url) {
  String address = url;
  const int product = Settings().productId;
  if (product != 0) {
    String field;
    field.Format(L"productid=%d", product);
    // With product 7, "page?x=1" becomes "page?x=1&productid=7" and "page" becomes
    // "page?productid=7". A product of 0 leaves the address unchanged.
    address += (address.Find(L'?') >= 0 ? L"&" : L"?");
    address += field;
  }
  OpenAddress(address);
}

int GetUpgradeDownloadProgress() {
  std::lock_guard<std::mutex> lock(g_threadLock);
  // Reads 0 again once WaitForUpgradeDownload has deleted the thread, even after a complete
  // download.
  return g_thread != nullptr ? g_progress.load() : 0;
}

void SetDownloadUpgradeDialogHook(XUpgradeDialogHook hook) { g_dialogHook = hook; }

void SetUpgradeLaunchers(XProgramLauncher program, XUrlOpener url) {
  g_programLauncher = program;
  g_urlOpener = url;
}

CXTString<wchar_t> GetUpgradeBuildDate() { return kBuildDate; }
CXTString<wchar_t> GetUpgradeBuildTime() { return kBuildTime; }

// Polls until the thread has ended and deletes it. True means that no thread is left, not that the
// download succeeded; a wait of 0 checks once.
bool WaitForUpgradeDownload(unsigned int milliseconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (true) {
    {
      std::lock_guard<std::mutex> lock(g_threadLock);
      if (g_thread == nullptr) return true;
      if (g_thread->IsTerminated()) {
        // Taking the thread's lock waits until it has let go of the object.
        g_thread->Lock(true);
        g_thread->Lock(false);
        delete g_thread;
        g_thread = nullptr;
        return true;
      }
    }
    if (std::chrono::steady_clock::now() >= end) return false;
    // The lock is released before the pause, so other callers can read the progress meanwhile.
    CXThread::SleepCurrentThread(5);
  }
}

void ResetOnlineUpgradeState() {
  {
    std::lock_guard<std::mutex> lock(g_threadLock);
    // The lock must be given up before the wait below, which takes the same non-recursive mutex
    // and would otherwise deadlock.
    if (g_thread != nullptr) g_thread->StopThread();
  }
  WaitForUpgradeDownload(10000);
  std::lock_guard<std::mutex> lock(g_threadLock);
  // Lets DownloadStep start a thread again. The stored records, the settings and the hooks are
  // left as they are, so the next check begins as in a new process.
  g_threadStarted = false;
  g_state.store(ouUnknown);
  g_progress.store(0);
  g_firstCall.store(true);
  g_knownFromRecord = false;
}
