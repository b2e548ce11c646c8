// Error-report bundles: names made unique, the size limit, bare entry names,
// saving elsewhere without losing the report, and the logged path.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <pthread.h>
#include <unistd.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>

#include "qorltools/files/zip_archive.h"
#include "qorltools/services/app_paths.h"
#include "qorltools/runtime/crash_dialog_hook.h"
#include "qorltools/services/crash_reporter.h"
#include "qorltools/services/error_report.h"
#include "qorltools/services/log_file.h"
#include "qorltools/services/mail.h"

namespace fs = std::filesystem;

namespace {

// The report code takes wide strings, while the fixture's paths are narrow for the POSIX and
// filesystem calls; UTF-8 is the encoding both ways, as in the XCW2A calls below.
CXTString<wchar_t> Wide(const std::string& s) { return CXTString<wchar_t>(XCA2W(s.c_str(), xEncodingUtf8)); }

// Each test runs in a new temporary folder that also serves as XDG_DATA_HOME, so reports written
// to the user's data folder land where the test can look at them and where TearDown removes them.
class ErrorReport : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the six X characters, so this has to be a writable
    // array, not a pointer to a literal.
    char pattern[] = "/tmp/error_report_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_root = pattern;
    // The old value is copied before setenv, which may invalidate the pointer getenv returned.
    // m_hadData tells a variable that was unset from one set to an empty string, so TearDown can
    // restore either state.
    const char* old = getenv("XDG_DATA_HOME");
    m_oldData = old != nullptr ? old : "";
    m_hadData = old != nullptr;
    setenv("XDG_DATA_HOME", m_root.c_str(), 1);
    // The data folder is found once and kept: found again under this root.
    SetInternalProductName(GetInternalProductName(), true);
  }
  void TearDown() override {
    if (m_hadData) setenv("XDG_DATA_HOME", m_oldData.c_str(), 1);
    else unsetenv("XDG_DATA_HOME");
    // Comes after the environment is restored; in the other order the data folder would be found
    // once more under the root that is about to be deleted.
    SetInternalProductName(GetInternalProductName(), true);
    fs::remove_all(m_root);
  }
  std::string Path(const std::string& name) const { return m_root + "/" + name; }
  CXTString<wchar_t> Folder() const { return Wide(m_root + "/"); }
  // Writes whole 4096-byte blocks and cuts the last one to what is left: 6291455 bytes become 1535
  // full blocks and one of 4095. A size of 0 still creates the file, because opening the stream
  // does.
  void WriteSized(const std::string& name, size_t size) const {
    std::ofstream out(Path(name), std::ios::binary);
    const std::string block(4096, 'x');
    for (size_t left = size; left > 0;) {
      const size_t n = left < block.size() ? left : block.size();
      out.write(block.data(), static_cast<std::streamsize>(n));
      left -= n;
    }
  }
  // A file that cannot be opened reads as an empty string, so the size checks in the tests fail
  // for a missing file as well as for a shortened one.
  std::string Read(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::string m_root;
  std::string m_oldData;
  bool m_hadData = false;
};

TEST_F(ErrorReport, BundleNamesByModeAndNumbering) {
  EXPECT_EQ(ErrorReportBundlePath(Folder(), CRASH_MODE_DEBUG_REPORT), Wide(Path("DebugReport.zip")));
  EXPECT_EQ(ErrorReportBundlePath(Folder(), CRASH_MODE_FILE_REPORT), Wide(Path("FileReport.zip")));
  // One byte is enough, since the numbering depends on the name being taken and not on what the
  // file holds.
  WriteSized("DebugReport.zip", 1);
  EXPECT_EQ(ErrorReportBundlePath(Folder(), CRASH_MODE_DEBUG_REPORT), Wide(Path("DebugReport (1).zip")));
  WriteSized("DebugReport (1).zip", 1);
  EXPECT_EQ(ErrorReportBundlePath(Folder(), CRASH_MODE_DEBUG_REPORT), Wide(Path("DebugReport (2).zip")));
}

TEST_F(ErrorReport, BundleKeepsFilesBelowTheLimitUnderBareNames) {
  fs::create_directory(Path("sub"));
  // The limit is 6 MiB, 6 * 1024 * 1024 = 6291456 bytes, and is exclusive: this file is one byte
  // below it and goes in, while big.bin has exactly that size and is left out.
  WriteSized("sub/small.txt", 6291455);
  WriteSized("big.bin", 6291456);
  WriteSized("Tessarin.xml", 10);
  CXStringArrayW files;
  files.Add(Wide(Path("sub/small.txt")));
  files.Add(Wide(Path("big.bin")));
  files.Add(Wide(Path("missing.dmp")));
  files.Add(CXTString<wchar_t>());
  files.Add(Wide(Path("Tessarin.xml")));
  const CXTString<wchar_t> bundle = ErrorReportBundlePath(Folder(), CRASH_MODE_DEBUG_REPORT);
  // Five paths are given and two are packed: the file at the limit, the missing one and the empty
  // path are passed over without failing the bundle, and the result counts only what went in.
  EXPECT_EQ(ErrorReportBundle(bundle, files), 2);

  struct stat st;
  ASSERT_EQ(stat(Path("DebugReport.zip").c_str(), &st), 0);
  // The mask keeps the permission bits alone; a bundle may be read and written by its owner and by
  // nobody else.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  CZip zip;
  ASSERT_TRUE(zip.Open(bundle, CZipArchive::zipOpenReadOnly, 0));
  ASSERT_EQ(zip.GetCount(true), 2);
  CZipHeader header;
  ASSERT_TRUE(zip.GetFileInfo(header, 0));
  EXPECT_EQ(header.GetFileName(), CXTString<wchar_t>(L"small.txt"));
  EXPECT_EQ(header.GetUncompressedSize(), 6291455ul);
  ASSERT_TRUE(zip.GetFileInfo(header, 1));
  EXPECT_EQ(header.GetFileName(), CXTString<wchar_t>(L"Tessarin.xml"));
}

TEST_F(ErrorReport, SaveMovesTheBundleAndReplacesTheTarget) {
  WriteSized("DebugReport.zip", 100);
  WriteSized("chosen.zip", 3);
  EXPECT_EQ(SaveReport(Wide(Path("DebugReport.zip")), Wide(Path("chosen.zip"))), 1);
  EXPECT_FALSE(fs::exists(Path("DebugReport.zip")));
  EXPECT_EQ(Read("chosen.zip").size(), 100u);
  // The target is the one entry left in the root, so saving leaves neither the old bundle nor a
  // temporary file behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(m_root), fs::directory_iterator()), 1);
}

TEST_F(ErrorReport, SaveOntoTheBundleItselfKeepsIt) {
  WriteSized("DebugReport.zip", 100);
  // Source and target are the same file here. Clearing the target before moving would destroy the
  // only copy, so this case has to succeed without touching the content.
  EXPECT_EQ(SaveReport(Wide(Path("DebugReport.zip")), Wide(Path("DebugReport.zip"))), 1);
  EXPECT_EQ(Read("DebugReport.zip").size(), 100u);
}

// A copy that cannot be made keeps the bundle and reports the failure.
TEST_F(ErrorReport, FailedSaveKeepsTheBundleAndReturnsZero) {
  WriteSized("DebugReport.zip", 100);
  EXPECT_EQ(SaveReport(Wide(Path("DebugReport.zip")), Wide(Path("no/such/folder/chosen.zip"))), 0);
  EXPECT_EQ(Read("DebugReport.zip").size(), 100u);
  // A source that does not exist also returns 0, and no empty target may be left to pass for a
  // saved report.
  EXPECT_EQ(SaveReport(Wide(Path("gone.zip")), Wide(Path("chosen.zip"))), 0);
  EXPECT_FALSE(fs::exists(Path("chosen.zip")));
}

TEST_F(ErrorReport, KeptBundleHasItsPathLogged) {
  CloseLogFile();
  ASSERT_TRUE(SetLogFile(Wide(Path("run.log")), LOGFILE_NEW, LOGLEVEL_ALL));
  ErrorReportKeep(Wide(Path("DebugReport.zip")));
  // The log is closed before it is read, so that the search runs over a finished file.
  CloseLogFile();
  const std::string bytes = Read("run.log");
  std::string ascii;
  // The log holds two-byte characters, low byte first, after a two-byte mark. Starting at 2 and
  // keeping the first byte of each pair gives plain text; this holds for ASCII only, which is
  // enough for the message and the temporary path.
  for (size_t i = 2; i + 1 < bytes.size(); i += 2) ascii.push_back(bytes[i]);
  EXPECT_NE(ascii.find("Crash report kept in " + Path("DebugReport.zip")), std::string::npos);
}

// A manual report leaves its bundle in the data folder; two reports get two
// bundles, the XML report and the stacks inside under their bare names.
TEST_F(ErrorReport, ManualReportIsBundledAndKept) {
  CrashInstall(nullptr, nullptr, nullptr, CRASH_MODE_DEBUG_REPORT);
  CrashGenerateErrorReport(nullptr, true);
  CrashGenerateErrorReport(nullptr, true);
  CrashUninstall();
  // The folder path ends with a separator, as the names below are appended to it directly.
  const std::string folder = std::string(XCW2A(GetUserApplicationDataPath(nullptr), xEncodingUtf8));
  const CXTString<wchar_t> xmlName = GetInternalProductName() + L".xml";
  const CXTString<wchar_t> stacksName = GetInternalProductName() + kErrorReportStacks;
  for (const char* name : {"DebugReport.zip", "DebugReport (1).zip"}) {
    CZip zip;
    ASSERT_TRUE(zip.Open(Wide(folder + name), CZipArchive::zipOpenReadOnly, 0)) << name;
    EXPECT_EQ(zip.GetCount(true), 2);
    // FindFile answers an index, so 0 is a hit and only a negative value means the entry is
    // absent.
    EXPECT_GE(zip.FindFile(xmlName, CZipArchive::ffDefault, true), 0);
    EXPECT_GE(zip.FindFile(stacksName, CZipArchive::ffDefault, true), 0);
  }
  // Bundling copies the XML report; the file itself stays in the data folder beside the bundles.
  EXPECT_TRUE(fs::exists(folder + std::string(XCW2A(xmlName, xEncodingUtf8))));
}

// The stacks of a report list every thread under its name, the reporting
// thread first, with the functions of each frame by name.
TEST_F(ErrorReport, StacksListEveryThreadWithItsFunctions) {
  // The lock guards named, done and workerId. The worker announces itself and then blocks until
  // done is set, which keeps it alive, under its name, for as long as the report is being made.
  std::mutex lock;
  std::condition_variable wake;
  bool named = false, done = false;
  pid_t workerId = 0;
  std::thread worker([&] {
    // Linux limits a thread name to 15 characters and refuses a longer one; this name has 13.
    pthread_setname_np(pthread_self(), "report-worker");
    std::unique_lock<std::mutex> hold(lock);
    workerId = pid_t(::gettid());
    named = true;
    wake.notify_all();
    wake.wait(hold, [&] { return done; });
  });
  {
    std::unique_lock<std::mutex> hold(lock);
    // The predicate covers a worker that signalled before this wait began. workerId is written
    // before named under the same lock, so it is valid from here on.
    wake.wait(hold, [&] { return named; });
  }
  CrashInstall(nullptr, nullptr, nullptr, CRASH_MODE_DEBUG_REPORT);
  CrashGenerateErrorReport(nullptr, true);
  CrashUninstall();
  {
    // Set under the lock so that the change cannot fall between the worker's check of done and its
    // going to sleep, which would lose the wake-up and hang the join.
    const std::lock_guard<std::mutex> hold(lock);
    done = true;
  }
  wake.notify_all();
  worker.join();
  std::ifstream in(std::string(XCW2A(ErrorReportFilePath(kErrorReportStacks), xEncodingUtf8)));
  // The extra parentheses around the first argument keep this from being parsed as a function
  // declaration.
  const std::string stacks((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string self = "Thread " + std::to_string(::gettid()) + " (";
  // Position 0 means the text opens with a line break and then the reporting thread. The " (" that
  // ends the searched text keeps an id such as 12 from matching thread 123.
  EXPECT_EQ(stacks.find("\n" + self), 0u) << stacks;
  EXPECT_NE(stacks.find("Thread " + std::to_string(workerId) + " (report-worker)"), std::string::npos) << stacks;
  EXPECT_NE(stacks.find("CrashGenerateErrorReport"), std::string::npos) << stacks;
  EXPECT_NE(stacks.find("crash_handler.cpp:"), std::string::npos) << stacks;
}

int ReturnZero(CCrashHandler*) { return 0; }

// A files report bundles the existing files given with the XML report; the
// file map names each file's part, the file list keeps the given order.
TEST_F(ErrorReport, FilesReportBundlesTheExistingFiles) {
  fs::create_directory(Path("work"));
  WriteSized("work/b.obj", 5);
  WriteSized("work/a.obj", 7);
  CXArray<CXTString<wchar_t>> files;
  files.Add(Wide(Path("work/b.obj")));
  files.Add(Wide(Path("work/gone.obj")));
  files.Add(Wide(Path("work/a.obj")));
  CrashInstall(nullptr, nullptr, nullptr, CRASH_MODE_DEBUG_REPORT | CRASH_FLAG_EXIT);
  CCrashHandler* handler = CrashGetHandler();
  ASSERT_NE(handler, nullptr);
  CrashGenerateFilesErrorReport(files, nullptr, false);
  EXPECT_EQ(handler->GetMode(), CRASH_MODE_FILE_REPORT);
  EXPECT_NE(handler->GetFlags() & CRASH_FLAG_NO_POINTERS, 0u);
  ASSERT_EQ(handler->GetFileList().GetSize(), 2);
  // The list is neither sorted nor padded: b.obj stays before a.obj as given, and gone.obj leaves
  // no gap between them.
  EXPECT_EQ(handler->GetFileList()[0], Wide(Path("work/b.obj")));
  EXPECT_EQ(handler->GetFileList()[1], Wide(Path("work/a.obj")));

  const CXTString<wchar_t> base = GetUserApplicationDataPath(nullptr) + GetInternalProductName();
  const struct {
    CXTString<wchar_t> path;
    const wchar_t* description;
  } parts[] = {{Wide(Path("work/b.obj")), L"File to debug"},
               {Wide(Path("work/a.obj")), L"File to debug"},
               {base + kErrorReportStacks, L"Crash dump"},
               {base + L".xml", L"Crash log"}};
  // Two given files, the stacks and the XML report; a missing file gets no entry.
  EXPECT_EQ(handler->GetFileMap().GetCount(), 4u);
  for (const auto& part : parts) {
    const CXTString<wchar_t>* description = handler->GetFileMap().Find(part.path);
    ASSERT_NE(description, nullptr) << XCW2A(part.path, xEncodingUtf8);
    EXPECT_EQ(*description, CXTString<wchar_t>(part.description));
  }
  // The bundle holds the report, the stacks and the two files.
  const std::string folder = std::string(XCW2A(GetUserApplicationDataPath(nullptr), xEncodingUtf8));
  {
    CZip zip;
    ASSERT_TRUE(zip.Open(Wide(folder + "FileReport.zip"), CZipArchive::zipOpenReadOnly, 0));
    EXPECT_EQ(zip.GetCount(true), 4);
    for (const wchar_t* name : {L"a.obj", L"b.obj"}) EXPECT_GE(zip.FindFile(name, CZipArchive::ffDefault, true), 0);
    EXPECT_GE(zip.FindFile(GetInternalProductName() + L".xml", CZipArchive::ffDefault, true), 0);
  }

  // None of the files exists: the report is made with an empty file list.
  CXArray<CXTString<wchar_t>> none;
  none.Add(Wide(Path("work/gone.obj")));
  CrashGenerateFilesErrorReport(none, nullptr, false);
  EXPECT_EQ(handler->GetFileList().GetSize(), 0);
  // Only the stacks and the XML report remain, so each report starts its file map afresh instead
  // of adding to the four entries of the one before.
  EXPECT_EQ(handler->GetFileMap().GetCount(), 2u);
  EXPECT_TRUE(fs::exists(folder + "FileReport (1).zip"));

  // A callback that declines stops a report unless it is forced.
  handler->SetCallback(ReturnZero);
  // Reports (2) and (3) differ only in who may refuse: the callback stops the unforced call,
  // forcing overrides it, and once the handler is uninstalled even a forced call makes nothing.
  CrashGenerateFilesErrorReport(files, nullptr, false);
  EXPECT_FALSE(fs::exists(folder + "FileReport (2).zip"));
  CrashGenerateFilesErrorReport(files, nullptr, true);
  EXPECT_TRUE(fs::exists(folder + "FileReport (2).zip"));
  CrashUninstall();
  CrashGenerateFilesErrorReport(files, nullptr, true);
  EXPECT_FALSE(fs::exists(folder + "FileReport (3).zip"));
}

// A mail backend that sends nothing. It keeps the last message's fields and a count of calls, and
// answers whatever the test put into result, so success and failure can both be played through.
class Recorder : public CMailBackend {
 public:
  bool IsAvailable() override { return true; }
  int Send(const MailMessage& message) override {
    ++sent;
    subject = message.subject;
    // Stays empty unless there is exactly one recipient, so comparing the address also checks the
    // number of recipients.
    recipients = message.recipients.GetSize() == 1 ? message.recipients[0].address : CXTString<char>();
    files = message.files.GetSize();
    return result;
  }
  int result = MAIL_SUCCESS;
  int sent = 0;
  int files = 0;
  CXTString<char> subject;
  CXTString<char> recipients;
};

TEST_F(ErrorReport, MailedBundleIsDeletedAFailedOneKept) {
  Recorder backend;
  SetMailBackend(&backend);
  CCrashHandler handler(nullptr, nullptr, nullptr, CRASH_MODE_DEBUG_REPORT);
  WriteSized("DebugReport.zip", 10);
  const CXTString<wchar_t> bundle = Wide(Path("DebugReport.zip"));

  backend.result = MAIL_FAILURE;
  // The handler has no texts of its own yet, so the recipient is the support address passed in and
  // the subject is built from the application name and the version.
  EXPECT_EQ(MailReport(handler, bundle, L"", L"body", L"help@example.com", L"2.1"), 0);
  EXPECT_TRUE(fs::exists(Path("DebugReport.zip")));
  EXPECT_EQ(backend.recipients, CXTString<char>("SMTP:help@example.com"));
  EXPECT_EQ(backend.files, 1);
  CXTString<wchar_t> expected;
  expected.Format(L"%s crash report version 2.1.", static_cast<const wchar_t*>(GetApplicationName(false)));
  EXPECT_EQ(backend.subject, CXTString<char>(XCW2A(expected, xEncodingUtf8)));

  // Texts set on the handler take precedence over the address and the default subject used by the
  // first call.
  handler.SetText(L"crash@example.com", L"Report");
  backend.result = MAIL_SUCCESS;
  EXPECT_EQ(MailReport(handler, bundle, L"", L"body", L"help@example.com", L"2.1"), 1);
  EXPECT_FALSE(fs::exists(Path("DebugReport.zip")));
  EXPECT_EQ(backend.recipients, CXTString<char>("SMTP:crash@example.com"));
  EXPECT_EQ(backend.subject, CXTString<char>("Report"));
  // The successful mail deleted the bundle, so there is nothing to attach: the call returns 0
  // without reaching the backend, and sent stays at 2.
  EXPECT_EQ(MailReport(handler, bundle, L"", L"body", L"help@example.com", L"2.1"), 0);
  EXPECT_EQ(backend.sent, 2);
  SetMailBackend(nullptr);
}

}  // namespace

// The marker of a report left for the next start, byte for byte: the flags
// word in decimal and one path a line, the bundle's first; anything else is
// no marker.
TEST(ReportMarker, FormAndRefusals) {
  // Every line, the last included, ends with a line break, and a path may contain spaces because
  // only the line break separates paths.
  const std::string text = "258\n/data/FileReport.zip\n/data/app.xml\n/work/a b.obj\n";
  EXPECT_EQ(CrashFormatReportMarker(258, "/data/FileReport.zip", {"/data/app.xml", "/work/a b.obj"}), text);
  unsigned flags = 0;
  CXTString<wchar_t> bundle;
  CXStringArrayW files;
  ASSERT_TRUE(CrashParseReportMarker(text.data(), text.size(), flags, bundle, files));
  EXPECT_EQ(flags, 258u);
  EXPECT_EQ(bundle, CXTString<wchar_t>(L"/data/FileReport.zip"));
  ASSERT_EQ(files.GetSize(), 2);
  EXPECT_EQ(files[1], CXTString<wchar_t>(L"/work/a b.obj"));
  // Among the refused forms are a flags word without any path, a flags word that is not a number,
  // a last line without its line break, as a marker cut short would have, an empty path, and
  // 99999999999, which exceeds the 32-bit maximum of 4294967295.
  for (const std::string& bad : {std::string(""), std::string("257\n"), std::string("x\n/a.zip\n"),
                                std::string("257\n/a.zip"), std::string("257\n\n"), std::string("99999999999\n/a.zip\n"),
                                std::string("257\n/a.zip\n/b\0c\n", 15)})
    EXPECT_FALSE(CrashParseReportMarker(bad.data(), bad.size(), flags, bundle, files)) << bad;
}

// What the user answers in the crash dialog reaches the mail: a report
// made without pointers gets the note after the typed description, a files
// report sends the product information and the files; a mail that fails
// leads to the notification of where the bundle is and, for a files
// report, first to the save dialog, which moves the bundle where chosen.
namespace answered {
// The hooks are plain function pointers and cannot capture, so what they receive and what they
// answer passes through these globals.
CrashDialogRequest g_request;
CXTString<wchar_t> g_title, g_text, g_proposed, g_chosen;
int g_notified = 0;
CrashDialogAnswer Send(const CrashDialogRequest& request) {
  g_request = request;
  CrashDialogAnswer answer;
  answer.result = 1;
  answer.address = L"user@example.org";
  answer.description = L"I opened a scene.";
  return answer;
}
void Notify(const CXTString<wchar_t>& title, const CXTString<wchar_t>& text) {
  ++g_notified;
  g_title = title;
  g_text = text;
}
// An empty g_chosen plays a user who cancels the dialog: the result is then false.
bool Choose(const CXTString<wchar_t>& proposed, CXTString<wchar_t>& chosen) {
  g_proposed = proposed;
  chosen = g_chosen;
  return !g_chosen.IsEmpty();
}
CXTString<wchar_t> Support() { return L"help@example.com"; }
}  // namespace answered

class BodyRecorder : public Recorder {
 public:
  int Send(const MailMessage& message) override {
    body = message.noteText;
    return Recorder::Send(message);
  }
  CXTString<char> body;
};

TEST_F(ErrorReport, DialogAnswersReachTheMailTheNotificationAndTheSaveDialog) {
  BodyRecorder backend;
  SetMailBackend(&backend);
  // Both setters return the hooks they replace; these are put back at the end so that later tests
  // do not run with the answers of this one.
  const CrashDialogHook dialog = xSetCrashDialogHook(&answered::Send);
  CrashReportHooks hooks;
  hooks.notify = &answered::Notify;
  hooks.chooseSaveTarget = &answered::Choose;
  hooks.supportAddress = &answered::Support;
  const CrashReportHooks previous = xSetCrashReportHooks(hooks);
  const std::string folder = std::string(XCW2A(GetUserApplicationDataPath(nullptr), xEncodingUtf8));

  CrashInstall(nullptr, nullptr, nullptr, CRASH_MODE_DEBUG_REPORT);
  CrashGenerateErrorReport(nullptr, true);
  // The note follows the typed description directly, with no space or line break between them.
  EXPECT_EQ(std::string(backend.body), "I opened a scene.No exceptions pointers. Report might be generated at "
                                       "startup.\r\n\r\n");
  EXPECT_EQ(answered::g_request.supportAddress, CXTString<wchar_t>(L"help@example.com"));
  EXPECT_EQ(answered::g_request.files.size(), 2u);
  EXPECT_FALSE(fs::exists(folder + "DebugReport.zip"));  // mailed
  EXPECT_EQ(answered::g_notified, 0);

  backend.result = MAIL_FAILURE;
  CrashGenerateErrorReport(nullptr, true);
  // The name carries no number because the first report's bundle was deleted once mailed, which
  // left DebugReport.zip free.
  EXPECT_TRUE(fs::exists(folder + "DebugReport.zip"));
  ASSERT_EQ(answered::g_notified, 1);
  EXPECT_EQ(answered::g_title, CXTString<wchar_t>(L"Crash report manual sending"));
  const std::string text(XCW2A(answered::g_text, xEncodingUtf8));
  EXPECT_NE(text.find("<a href=\"explore:" + folder + "DebugReport.zip\">which has been saved here</a> to "
                      "<b>help@example.com</b>"),
            std::string::npos)
      << text;

  WriteSized("scene.obj", 3);
  CXArray<CXTString<wchar_t>> files;
  files.Add(Wide(Path("scene.obj")));
  answered::g_chosen = Wide(Path("chosen.zip"));
  CrashGenerateFilesErrorReport(files, nullptr, true);
  const std::string body(backend.body);
  // The dialog hook gives the same description as before, but a files report leaves it out of the
  // mail and lists the paths after the note.
  EXPECT_EQ(body.find("I opened"), std::string::npos);
  EXPECT_NE(body.find("No exceptions pointers. Report might be generated at startup.\r\n\r\nFile(s):\r\n" +
                      Path("scene.obj")),
            std::string::npos)
      << body;
  // The proposal lies in the data folder and is put together from the bundle's name without its
  // extension and the support address, so the saved file itself tells where to send it.
  EXPECT_EQ(answered::g_proposed,
            Wide(folder + "Report FileReport (to send at help@example.com).zip"));
  EXPECT_TRUE(fs::exists(Path("chosen.zip")));
  EXPECT_FALSE(fs::exists(folder + "FileReport.zip"));
  // One notification for each of the two mails that failed; the first report, which was mailed,
  // gave none.
  EXPECT_EQ(answered::g_notified, 2);
  CrashUninstall();

  xSetCrashDialogHook(dialog);
  xSetCrashReportHooks(previous);
  // The backend is a local of this test, so it must be detached before it goes out of scope.
  SetMailBackend(nullptr);
}
