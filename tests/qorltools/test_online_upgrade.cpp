// The online upgrade check against a local upgrade service on 127.0.0.1:
// the state rules, the records, the download with its resume and the
// signature check before anything runs.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/net/wininet.h"
#include "qorltools/files/custom_data.h"
#include "qorltools/files/file_system_ops.h"
#include "qorltools/files/prefs_file.h"
#include "qorltools/runtime/fourcc.h"
#include "qorltools/services/app_paths.h"
#include "qorltools/services/online_upgrade.h"
#include "tests/platform/net/local_http_server.h"
#include "tests/platform/net/test_signing.h"

namespace {

namespace fs = std::filesystem;
using testnet::LocalHttpServer;
using testnet::Resource;
using String = CXTString<wchar_t>;

using Publisher = testnet::TestPublisher;

// The length is taken from the converted text, so it need not be measured up to a zero character.
std::string Utf8(const String& s) {
  CXTString<char> out;
  xConvertToNarrow(s, s.GetLength(), xEncodingUtf8, out);
  return std::string(out, out.GetLength());
}
String Wide(const std::string& s) {
  String out;
  xConvertToWide(s.c_str(), static_cast<int64_t>(s.size()), xEncodingUtf8, out);
  return out;
}

// A fixed pattern, so each call gives the same bytes and tests can sign, serve and compare without
// sharing a buffer. Byte 0 is 5, byte 1 is 18, and the pattern repeats every 256 bytes.
std::string Installer() {
  std::string s(6000, '\0');
  for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<char>(i * 13 + 5);
  return s;
}

// Holds the contents of each program launched, not its path, so a test can tell what would really
// have run.
std::vector<std::string> g_launched;
// Stands in for starting the program and is passed as a plain function pointer, which is why it
// records into a global. It reads the file during the call and doesn't rely on it being there
// later.
bool RecordLaunch(const String& program) {
  std::ifstream in(Utf8(program), std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  g_launched.push_back(ss.str());
  return true;
}
std::vector<std::string> g_opened;
bool RecordOpen(const String& url, bool) {
  g_opened.push_back(Utf8(url));
  return true;
}
// Answers the upgrade dialog with yes, so no window is opened and no click is needed.
bool Accept(CWnd*, const String&, const String&) { return true; }

// Runs each test against its own local server, signing key and preferences folder. The upgrade
// state, launchers, dialog hook, connection override and preferences path belong to the process,
// so SetUp replaces them and TearDown puts them back.
class OnlineUpgrade : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetOnlineUpgradeState();
    // Has to be read before the path is replaced below, as TearDown restores it from here.
    m_savedPrefs = GetUserPreferencesPath(false);
    // The process id keeps test processes running side by side apart. Anything left under the same
    // name by an earlier run is removed first.
    m_root = fs::temp_directory_path() / ("tessarin_upgrade_" + std::to_string(getpid()));
    fs::remove_all(m_root);
    fs::create_directories(m_root / "prefs");
    SetUserPreferencesPath(Wide((m_root / "prefs").string()));
    XOnlineUpgradeSettings s;
    s.productId = 7;
    s.majorVersion = 13;
    s.minorVersion = 5;
    s.versionText = L"13.05 beta";
    // The test server is the configured one, so links made by Url pass the check that the
    // installer comes from the same server.
    s.webServer = m_server.Url("").c_str();
    s.installerBaseName = Wide(BaseName());
    // Only this publisher's signatures can verify; a test that needs a refusal signs with another
    // one.
    s.publisherKey = Wide(m_publisher.PublicKey());
    SetOnlineUpgradeSettings(s);
    SetUpgradeLaunchers(&RecordLaunch, &RecordOpen);
    SetDownloadUpgradeDialogHook(&Accept);
    // 1 reports a connection and 0 reports none, whatever the machine has. TearDown passes -1 to
    // end the override.
    InternetOverrideConnectedState(1);
    g_launched.clear();
    g_opened.clear();
    // The second argument, quotes included, is the validator the resume test expects back in
    // If-Range.
    m_server.Serve("/dl/setup.exe", Resource::Of(Installer(), "\"i1\""));
  }
  // The order matters: the download's path is read from the record while the preferences path
  // still points at this test's folder, and that folder is deleted last.
  void TearDown() override {
    ResetOnlineUpgradeState();
    DownloadRecordFile();
    // The parent goes too, because a download sits in a folder of its own.
    if (!m_file.empty()) fs::remove_all(fs::path(m_file).parent_path());
    for (const fs::path& folder : UpgradeFolders()) fs::remove_all(folder);
    SetUpgradeLaunchers(nullptr, nullptr);
    SetDownloadUpgradeDialogHook(nullptr);
    InternetOverrideConnectedState(-1);
    SetOnlineUpgradeSettings(XOnlineUpgradeSettings());
    SetUserPreferencesPath(m_savedPrefs);
    fs::remove_all(m_root);
  }

  // Sets the service's next reply. It can be called before or during a test, since the server is
  // asked afresh at each query.
  void Answer(const std::string& text) { m_server.Serve("/plugins/checkupgrade.aspx", Resource::Of(text)); }
  // The signature is the one over the installer's bytes and not over this answer. Fields are
  // separated unevenly, by a line break of either kind or by nothing, so the reader can't depend
  // on the layout.
  std::string UpgradeAnswer(const std::string& version, const std::string& link, const std::string& signature) {
    return "<version>" + version + "</version>\r\n<link>" + link + "</link><news>" +
           Url("/news") + "</news>\n<name>Tessarin 14</name><signature>" + signature +
           "</signature>";
  }
  std::string Url(const std::string& path) { return "http://127.0.0.1:" + std::to_string(m_server.Port()) + path; }
  std::string Link() { return Url("/dl/setup.exe"); }
  // Counts by the beginning of the target, as the product and version follow it as a query string.
  // The comparison adds 1 for each match and 0 otherwise.
  size_t Queries() {
    size_t n = 0;
    for (const auto& r : m_server.Requests()) n += r.target.rfind("/plugins/checkupgrade.aspx", 0) == 0;
    return n;
  }
  // Writes the record an earlier check would have left, made to look age seconds old. Versions are
  // stored as major times 100 plus minor, so 1400 is newer than the configured 1305. With
  // sameBuild false only the build date differs.
  void WriteCheckRecord(long long age, bool upgrade, bool sameBuild = true) {
    CCustomData check;
    const long long when = static_cast<long long>(std::time(nullptr)) - age;
    check.SetBinary(FCC("LSTU"), &when, sizeof when);
    check.SetBool(FCC("UGST"), upgrade);
    check.SetUInt(FCC("OVER"), upgrade ? 1400 : 1305);
    check.SetString(FCC("CPDA"), sameBuild ? GetUpgradeBuildDate() : String(L"Jan  1 2001"));
    check.SetString(FCC("CPTI"), GetUpgradeBuildTime());
    ASSERT_TRUE(SaveCustomDataToPrefs(check, GetPreferencesFile(), FCC("SE64"), FCC("CHKU")));
  }
  // Loads from the file at every call, so it shows what has been saved. The load's result is
  // ignored, and a missing record gives a bag without values.
  CCustomData Record(unsigned int key2) {
    CCustomData bag;
    LoadCustomDataFromPrefs(bag, GetPreferencesFile(), FCC("SE64"), key2);
    return bag;
  }
  // Gives 0 when no check time is stored, which tests use to see that a failed check saved
  // nothing.
  long long CheckTime() {
    long long t = 0;
    Record(FCC("CHKU")).GetBinary(FCC("LSTU"), &t, sizeof t);
    return t;
  }
  // The installer's name, this process's own so that tests run side by
  // side never see each other's folders.
  static std::string BaseName() { return "TestSetup" + std::to_string(getpid()); }
  // The private folders made for this process's downloads and copies.
  static std::vector<fs::path> UpgradeFolders() {
    std::vector<fs::path> out;
    // With the error code a folder that can't be opened yields an empty list instead of an
    // exception.
    std::error_code ec;
    const std::string prefix = BaseName() + " upgrade";
    for (const auto& e : fs::directory_iterator(Utf8(fileGetTmpRoot()), ec))
      if (e.path().filename().string().rfind(prefix, 0) == 0) out.push_back(e.path());
    return out;
  }
  // Remembers the download file for the clean-up.
  void DownloadRecordFile() {
    String file;
    if (Record(FCC("DWUP")).GetString(FCC("FILE"), file) && !file.IsEmpty()) m_file = Utf8(file);
  }

  LocalHttpServer m_server;
  Publisher m_publisher;
  fs::path m_root;
  String m_savedPrefs;
  // Path of the download file to clean up, or empty when the test made none.
  std::string m_file;
};

TEST_F(OnlineUpgrade, RecentRecordsGiveUpToDateWithoutARequest) {
  // Five days is still recent. The served answer is there only so that an unwanted query would
  // succeed and be counted.
  WriteCheckRecord(5 * 24 * 3600, false);
  Answer("0");
  EXPECT_EQ(OnlineCheckUpgrade(false, false), ouUpToDate);
  EXPECT_EQ(OnlineCheckUpgrade(false, false), ouUpToDate);
  EXPECT_EQ(Queries(), 0u);

  // Eleven days and one second: the check is due.
  ResetOnlineUpgradeState();
  WriteCheckRecord(950400, false);
  EXPECT_EQ(OnlineCheckUpgrade(false, false), ouUpToDate);
  EXPECT_EQ(Queries(), 1u);
  // The record started eleven days old, so a time within the last five seconds can only come from
  // the new check.
  EXPECT_LE(std::time(nullptr) - CheckTime(), 5);
  // Starts at a value the check can't store here, so the 0 read afterwards is known to come from
  // the record.
  unsigned int over = 99;
  EXPECT_TRUE(Record(FCC("CHKU")).GetUInt(FCC("OVER"), over));
  EXPECT_EQ(over, 0u);
  const auto seen = m_server.Requests();
  EXPECT_EQ(seen.back().target,
            "/plugins/checkupgrade.aspx?product=7&intversion=13.05&version=13.05%20beta&check2=1");
}

TEST_F(OnlineUpgrade, AnotherBuildsUpgradeIsIgnoredButItsTimeCounts) {
  // The record says an upgrade exists but carries another build date. The claim is dropped, yet
  // the check is only an hour old, so no query is made.
  WriteCheckRecord(3600, true, false);
  EXPECT_EQ(OnlineCheckUpgrade(false, false), ouUpToDate);
  EXPECT_EQ(Queries(), 0u);
}

// A bare "0" is the service's way of saying there is nothing new, while a version field must hold
// a usable number. An equal or older version counts as up to date, and a newer one also needs an
// acceptable link.
TEST_F(OnlineUpgrade, AnswersDecideTheState) {
  struct Case {
    int major, minor;
    std::string answer;
    _ONLINE_UPGRADE state;
    bool saved;
  } cases[] = {
      {13, 5, "0", ouUpToDate, true},
      {13, 5, "<version>soon</version>", ouFailed, false},
      {13, 5, "<version>0</version>", ouFailed, false},
      {13, 5, "", ouFailed, false},
      {13, 5, "<version>13.05</version>", ouUpToDate, true},
      {13, 5, "<version>13.04</version>", ouUpToDate, true},
      // 16.06 × 100 is 1605.99...: rounded, not cut, it is newer than 16.05.
      {16, 5, "<version>16.06</version><link>" + Link() + "</link>", ouUpgradeAvailable, true},
      // An installer from another server is never taken.
      {13, 5, "<version>14.00</version><link>https://elsewhere.test/x.exe</link>", ouFailed, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    ResetOnlineUpgradeState();
    // Each case starts without a record. Otherwise the time saved by an earlier case would make
    // the check look recent and the answer would never be fetched.
    fs::remove(Utf8(GetPreferencesFile()));
    XOnlineUpgradeSettings s = GetOnlineUpgradeSettings();
    s.majorVersion = c.major;
    s.minorVersion = c.minor;
    SetOnlineUpgradeSettings(s);
    Answer(c.answer);
    EXPECT_EQ(OnlineCheckUpgrade(false, false), c.state);
    // Only a usable answer saves the time. A failure leaves it at 0, so a later run of the program
    // asks again.
    EXPECT_EQ(CheckTime() != 0, c.saved);
    // A failed check is not retried in the same process unless forced.
    if (c.state == ouFailed) {
      // The count is taken after the first failure, so the second call must return the same state
      // without another query.
      const size_t before = Queries();
      EXPECT_EQ(OnlineCheckUpgrade(false, false), ouFailed);
      EXPECT_EQ(Queries(), before);
    }
  }
}

TEST_F(OnlineUpgrade, UpgradeAnswerFillsTheDownloadRecord) {
  // The signature is only text at this stage, as nothing is downloaded or verified in this test.
  // Version 14.02 is recorded as 1402.
  Answer(UpgradeAnswer("14.02", Link(), "c2ln"));
  EXPECT_EQ(OnlineCheckUpgrade(false, true), ouUpgradeAvailable);
  const CCustomData d = Record(FCC("DWUP"));
  String text;
  unsigned int version = 0;
  EXPECT_TRUE(d.GetString(FCC("DOWN"), text) && Utf8(text) == Link());
  EXPECT_TRUE(d.GetString(FCC("NEWS"), text) && Utf8(text) == Url("/news"));
  EXPECT_TRUE(d.GetString(FCC("NAME"), text) && text == L"Tessarin 14");
  EXPECT_TRUE(d.GetUInt(FCC("VERS"), version));
  EXPECT_EQ(version, 1402u);
  bool upgrade = false;
  EXPECT_TRUE(Record(FCC("CHKU")).GetBool(FCC("UGST"), upgrade));
  EXPECT_TRUE(upgrade);
}

TEST_F(OnlineUpgrade, WithoutAConnectionTheCheckWaits) {
  InternetOverrideConnectedState(0);
  Answer("0");
  // Having no connection is not a failure. The state stays due, so unlike a failed check it is
  // tried again later in the same process, with no reset needed.
  EXPECT_EQ(OnlineCheckUpgrade(false, false), ouCheckDue);
  EXPECT_EQ(OnlineCheckUpgrade(false, false), ouCheckDue);
  EXPECT_EQ(Queries(), 0u);
  InternetOverrideConnectedState(1);
  EXPECT_EQ(OnlineCheckUpgrade(false, false), ouUpToDate);
  EXPECT_EQ(Queries(), 1u);
}

TEST_F(OnlineUpgrade, SignedDownloadCompletesAndRunsAPrivateCopy) {
  const std::string sig = m_publisher.Sign(Installer());
  Answer(UpgradeAnswer("14.00", Link(), sig));
  ASSERT_EQ(OnlineCheckUpgrade(false, false), ouUpgradeAvailable);
  // An upgrade is known, but nothing has been downloaded yet, so there is nothing to launch.
  EXPECT_FALSE(LaunchDowloadedUpgrade());
  // The hook accepts at once and the download then runs in the background, so the state may be
  // read only after the wait.
  ASSERT_TRUE(DownloadUpgradeDlg(nullptr));
  ASSERT_TRUE(WaitForUpgradeDownload(5000));
  // Noted at once, so the file is cleaned up even if a later assertion ends the test, and its path
  // is at hand for the checks below.
  DownloadRecordFile();
  EXPECT_EQ(OnlineCheckUpgrade(false, false), ouDownloaded);
  const CCustomData d = Record(FCC("DWUP"));
  bool finished = false;
  unsigned int bytes = 0;
  EXPECT_TRUE(d.GetBool(FCC("FINI"), finished) && finished);
  EXPECT_TRUE(d.GetUInt(FCC("BYTE"), bytes));
  EXPECT_EQ(bytes, Installer().size());
  ASSERT_FALSE(m_file.empty());
  // The folder must be open to its owner and to nobody else, so that other users can't swap the
  // installer inside it.
  EXPECT_EQ(fs::status(fs::path(m_file).parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);

  ASSERT_TRUE(LaunchDowloadedUpgrade());
  ASSERT_EQ(g_launched.size(), 1u);
  // Compared inside EXPECT_TRUE so that a failure doesn't print 6000 bytes of binary data.
  EXPECT_TRUE(g_launched[0] == Installer());

  // A file changed after the download no longer verifies and never runs.
  {
    // Opening for both reading and writing keeps the rest of the file; writing alone would empty
    // it. Byte 100 of the pattern is 25, so putting 'X' (88) there is a real change of the same
    // length.
    std::fstream f(m_file, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(100);
    f.put('X');
  }
  EXPECT_FALSE(LaunchDowloadedUpgrade());
  EXPECT_EQ(g_launched.size(), 1u);
}

TEST_F(OnlineUpgrade, BadSignatureDeletesTheDownloadAndRunsNothing) {
  // The file arrives whole and its signature is well formed, but made with a key other than the
  // configured one. Only the signature check can refuse it.
  Publisher other;
  Answer(UpgradeAnswer("14.00", Link(), other.Sign(Installer())));
  ASSERT_EQ(OnlineCheckUpgrade(false, false), ouUpgradeAvailable);
  String file;
  ASSERT_TRUE(DownloadUpgradeDlg(nullptr));
  ASSERT_TRUE(WaitForUpgradeDownload(5000));
  EXPECT_EQ(OnlineCheckUpgrade(false, false), ouFailed);
  EXPECT_FALSE(LaunchDowloadedUpgrade());
  EXPECT_TRUE(g_launched.empty());
  EXPECT_FALSE(Record(FCC("DWUP")).GetString(FCC("FILE"), file) && !file.IsEmpty());
  // The refused file goes with the private folder it was made in.
  EXPECT_TRUE(UpgradeFolders().empty());
}

TEST_F(OnlineUpgrade, TruncatedDownloadIsNotMarkedComplete) {
  Resource cut = Resource::Of(Installer(), "\"i1\"");
  // The server stops after 2500 of the 6000 bytes. The signature is right for the full file, so
  // the failure comes from the missing rest.
  cut.cutAfter = 2500;
  m_server.Serve("/dl/setup.exe", cut);
  Answer(UpgradeAnswer("14.00", Link(), m_publisher.Sign(Installer())));
  ASSERT_EQ(OnlineCheckUpgrade(false, false), ouUpgradeAvailable);
  ASSERT_TRUE(DownloadUpgradeDlg(nullptr));
  ASSERT_TRUE(WaitForUpgradeDownload(5000));
  EXPECT_EQ(OnlineCheckUpgrade(false, false), ouFailed);
  // Starts as true, so the test passes only if the record really holds a false value.
  bool finished = true;
  Record(FCC("DWUP")).GetBool(FCC("FINI"), finished);
  EXPECT_FALSE(finished);
  EXPECT_TRUE(UpgradeFolders().empty());
}

// Builds by hand what an interrupted download leaves: the first 1000 bytes on disk and a record
// with the same link, version, byte count and validator. The check must then fetch the rest and
// end with a file that verifies.
TEST_F(OnlineUpgrade, PartialDownloadResumesWithARangeUnderTheValidator) {
  const std::string sig = m_publisher.Sign(Installer());
  const String folder = fileCreateTmpFolder(L"TestSetup resume", true);
  ASSERT_FALSE(folder.IsEmpty());
  m_file = Utf8(folder) + "TestSetup.exe";
  {
    std::ofstream out(m_file, std::ios::binary);
    out << Installer().substr(0, 1000);
  }
  // Gives the file to its owner alone, whatever the umask of the test run would have left.
  fs::permissions(m_file, fs::perms::owner_read | fs::perms::owner_write);
  // Only a minute old, so its age alone would not cause a query. The one counted below comes from
  // the partial download.
  WriteCheckRecord(60, true);
  CCustomData d;
  d.SetString(FCC("DOWN"), Wide(Link()));
  d.SetUInt(FCC("VERS"), 1400);
  d.SetString(FCC("FILE"), Wide(m_file));
  d.SetBool(FCC("FINI"), false);
  // Must agree with the bytes written above, as it is the offset the resumed request starts from.
  d.SetUInt(FCC("BYTE"), 1000);
  d.SetString(FCC("VALI"), L"\"i1\"");
  ASSERT_TRUE(SaveCustomDataToPrefs(d, GetPreferencesFile(), FCC("SE64"), FCC("DWUP")));
  Answer(UpgradeAnswer("14.00", Link(), sig));

  // Known from the record with bytes done: the service confirms first.
  EXPECT_EQ(OnlineCheckUpgrade(false, false), ouDownloading);
  EXPECT_EQ(Queries(), 1u);
  // The result is not checked, because how far the download has come depends on timing. The wait
  // below settles that.
  OnlineCheckUpgrade(false, false);
  ASSERT_TRUE(WaitForUpgradeDownload(5000));
  EXPECT_EQ(OnlineCheckUpgrade(false, false), ouDownloaded);
  std::ifstream in(m_file, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  EXPECT_TRUE(ss.str() == Installer());
  bool ranged = false;
  for (const auto& r : m_server.Requests()) {
    if (r.headers.count("range")) {
      ranged = true;
      // An open range from offset 1000 asks for the remaining 5000 bytes. If-Range makes the
      // server send the whole file instead if the validator no longer matches, so old and new
      // bytes are never joined.
      EXPECT_EQ(r.headers.at("range"), "bytes=1000-");
      EXPECT_EQ(r.headers.at("if-range"), "\"i1\"");
    }
  }
  // Without this the loop would also pass if the whole file had been fetched again with no range
  // at all.
  EXPECT_TRUE(ranged);
}

// The recorded partial file belongs to another address, so its bytes are useless for the new link.
// The file is deleted, and the byte count and path are cleared from the record.
TEST_F(OnlineUpgrade, NewLinkDeletesThePartialDownload) {
  const String folder = fileCreateTmpFolder(L"TestSetup old", true);
  const std::string old = Utf8(folder) + "TestSetup.exe";
  std::ofstream(old) << "partial";
  CCustomData d;
  d.SetString(FCC("DOWN"), Wide(Url("/dl/old.exe")));
  d.SetUInt(FCC("VERS"), 1400);
  d.SetString(FCC("FILE"), Wide(old));
  d.SetUInt(FCC("BYTE"), 7);
  ASSERT_TRUE(SaveCustomDataToPrefs(d, GetPreferencesFile(), FCC("SE64"), FCC("DWUP")));
  Answer(UpgradeAnswer("14.00", Link(), "x"));
  EXPECT_EQ(OnlineCheckUpgrade(false, true), ouUpgradeAvailable);
  EXPECT_FALSE(fs::exists(old));
  // Starts at 9, so the 0 must have been read from the record.
  unsigned int bytes = 9;
  String file;
  const CCustomData now = Record(FCC("DWUP"));
  now.GetUInt(FCC("BYTE"), bytes);
  EXPECT_EQ(bytes, 0u);
  EXPECT_FALSE(now.GetString(FCC("FILE"), file) && !file.IsEmpty());
  // Removed by hand, since the folder's name doesn't match what TearDown sweeps and m_file was
  // never set.
  fs::remove_all(Utf8(folder));
}

TEST_F(OnlineUpgrade, WebPagesCarryTheProductAndOnlyWebSchemesOpen) {
  // The product id is joined with & here because the address already has a query, and with ? in
  // the next call. The file address is dropped without an opening, so five calls give four
  // entries.
  ConnectKelvane(L"https://www.example.test/plugins/forum.aspx?topic=2");
  ConnectKelvane(L"https://www.example.test/plugins/forum.aspx");
  ConnectKelvane(L"file:///etc/passwd");
  WWWTechnicalSupport();
  WWWCheckUpgrade();
  const std::string base = Url("");
  // An ASSERT, because the lines below index the list and must not run if it is shorter.
  ASSERT_EQ(g_opened.size(), 4u);
  EXPECT_EQ(g_opened[0], "https://www.example.test/plugins/forum.aspx?topic=2&productid=7");
  EXPECT_EQ(g_opened[1], "https://www.example.test/plugins/forum.aspx?productid=7");
  EXPECT_EQ(g_opened[2], base + "/plugins/support.aspx?product=7&version=13.05%20beta");
  // The page for the user has the same product and version values as the automatic query, but not
  // its check2=1.
  EXPECT_EQ(g_opened[3], base + "/plugins/checkupgrade.aspx?product=7&intversion=13.05&version=13.05%20beta");
}

}  // namespace
