// The upgrade download dialog over the upgrade check, against a local
// upgrade service: the page it shows, the version in its texts, the choice
// that starts the download (or not), and a download whose signature fails
// refused with its file removed. Driven by clicks and keys on the modal run.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/net/wininet.h"
#include "platform/win32/shell.h"
#include "qorltools/files/file_system_ops.h"
#include "qorltools/framework/upgrade_dialog.h"
#include "qorltools/services/app_paths.h"
#include "qorltools/services/online_upgrade.h"
#include "tests/platform/net/local_http_server.h"
#include "tests/platform/net/test_signing.h"
#include "tests/qorltools/dialog_test_support.h"

namespace {

namespace fs = std::filesystem;
using String = CXTString<wchar_t>;

std::wstring W(const std::string& s) { return std::wstring(s.begin(), s.end()); }

const std::string kInstaller(3000, 'i');
const char kNews[] =
    "<html><head><title>Tessarin 14</title><style>p{}</style><script>go()</script></head>"
    "<body><p>Faster &amp; smaller</p><ul><li>One</li><li>Two&#x21;</li></ul></body></html>";

// What the user saw on the dialog before acting.
struct Seen {
  std::wstring caption, question, page;
  bool boldOk = false;
};

class UpgradeDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetOnlineUpgradeState();
    m_savedPrefs = GetUserPreferencesPath(false);
    // The product's preference file is found anew in the test's folder:
    // the one found before may be in a folder an earlier test made and
    // removed, which the test would make again and leave behind.
    SetInternalProductName(GetInternalProductName(), true);
    m_root = fs::temp_directory_path() / ("tessarin_upgrade_dialog_" + std::to_string(getpid()));
    fs::create_directories(m_root);
    SetUserPreferencesPath(String(m_root.wstring().c_str()));
    // The product's preference file is found once per process: its folder
    // may be one an earlier test made and removed.
    m_prefsFolder = fs::path(std::wstring(static_cast<const wchar_t*>(GetPreferencesFile()))).parent_path();
    m_madeFolder = fs::create_directories(m_prefsFolder);
    XOnlineUpgradeSettings s;
    s.productId = 7, s.majorVersion = 13, s.minorVersion = 5;
    s.webServer = String(W(Url("")).c_str());
    s.installerBaseName = String(W(BaseName()).c_str());
    s.publisherKey = String(W(m_publisher.PublicKey()).c_str());
    SetOnlineUpgradeSettings(s);
    SetDownloadUpgradeDialogHook(&RunDownloadUpgradeDialog);
    InternetOverrideConnectedState(1);
    m_server.Serve("/dl/setup.exe", testnet::Resource::Of(kInstaller, "\"i1\""));
    testnet::Resource news = testnet::Resource::Of(kNews);
    news.contentType = "text/html";
    m_server.Serve("/news", news);
    ASSERT_TRUE(m_owner.CreateEx(0, nullptr, L"main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300, 200, nullptr, nullptr));
  }
  void TearDown() override {
    m_owner.DestroyWindow();
    wintest::DestroyAll();
    ResetOnlineUpgradeState();
    for (const fs::path& folder : UpgradeFolders()) fs::remove_all(folder);
    SetDownloadUpgradeDialogHook(nullptr);
    InternetOverrideConnectedState(-1);
    SetOnlineUpgradeSettings(XOnlineUpgradeSettings());
    SetUserPreferencesPath(m_savedPrefs);
    // Only a folder of the tests' own is cleared.
    if (m_madeFolder || m_prefsFolder.string().rfind(fs::temp_directory_path().string(), 0) == 0)
      fs::remove(fs::path(std::wstring(static_cast<const wchar_t*>(GetPreferencesFile()))));
    if (m_madeFolder) fs::remove_all(m_prefsFolder);
    fs::remove_all(m_root);
  }
  std::string Url(const std::string& path) { return "http://127.0.0.1:" + std::to_string(m_server.Port()) + path; }
  static std::string BaseName() { return "DialogSetup" + std::to_string(getpid()); }
  static std::vector<fs::path> UpgradeFolders() {
    std::vector<fs::path> out;
    std::error_code ec;
    const std::string prefix = BaseName() + " upgrade";
    for (const auto& e : fs::directory_iterator(fs::path(std::wstring(static_cast<const wchar_t*>(fileGetTmpRoot()))), ec))
      if (e.path().filename().string().rfind(prefix, 0) == 0) out.push_back(e.path());
    return out;
  }
  // The service answers with an upgrade whose installer carries signature.
  void OfferUpgrade(const std::string& signature, const std::string& news) {
    m_server.Serve("/plugins/checkupgrade.aspx",
                   testnet::Resource::Of("<version>14.00</version><link>" + Url("/dl/setup.exe") + "</link><news>" +
                                         news + "</news><name>Tessarin 14</name><signature>" + signature +
                                         "</signature>"));
    ASSERT_EQ(OnlineCheckUpgrade(false, false), ouUpgradeAvailable);
  }
  size_t Downloads() {
    size_t n = 0;
    for (const auto& r : m_server.Requests()) n += r.target == "/dl/setup.exe";
    return n;
  }
  // Runs the dialog through the upgrade check; look waits for the page,
  // reads what the dialog shows, then act plays the user.
  bool Offer(Seen& seen, std::function<void(HWND)> act) {
    m_owner.steps.push_back([&seen, act] {
      HWND box = ::GetActiveWindow();
      auto* dialog = static_cast<CDownloadUpgradeDlg*>(CWnd::FromHandlePermanent(box));
      CWebPageView* view = dialog != nullptr ? dialog->GetBrowser() : nullptr;
      // The page comes on a thread of the view's own.
      for (int i = 0; i < 2000 && view != nullptr && view->IsLoading(); ++i) {
        wintest::Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      seen.caption = dlgtest::WindowTextOf(box);
      seen.question = dlgtest::WindowTextOf(::GetDlgItem(box, IDC_UPGRADE_QUESTION));
      if (view != nullptr) seen.page = static_cast<const wchar_t*>(view->GetShownText());
      LOGFONTW font{};
      ::GetObjectW(HGDIOBJ(::SendMessageW(::GetDlgItem(box, IDOK), WM_GETFONT, 0, 0)), sizeof font, &font);
      seen.boldOk = font.lfWeight >= FW_BOLD;
      act(box);
    });
    const bool accepted = DownloadUpgradeDlg(&m_owner);
    m_owner.steps.clear();
    return accepted;
  }

  testnet::LocalHttpServer m_server;
  testnet::TestPublisher m_publisher;
  fs::path m_root, m_prefsFolder;
  bool m_madeFolder = false;
  String m_savedPrefs;
  dlgtest::CScriptOwner m_owner;
};

auto Press(int id) {
  return [id](HWND box) { wintest::Click(dlgtest::CentreOf(::GetDlgItem(box, id))); };
}

TEST_F(UpgradeDialog, ShowsTheVersionAndThePageAndDownloadsOnlyWhenChosen) {
  OfferUpgrade(m_publisher.Sign(kInstaller), Url("/news"));
  Seen seen;
  EXPECT_FALSE(Offer(seen, Press(IDCANCEL)));  // "Do Not Update"
  EXPECT_EQ(seen.caption, L"Update to Tessarin 14");
  EXPECT_EQ(seen.question, L"Would you like to download Tessarin 14 update?");
  EXPECT_EQ(seen.page, L"Tessarin 14\nFaster & smaller\nOne\nTwo!");
  EXPECT_TRUE(seen.boldOk);
  // Escape closes it as well; neither starts a download.
  EXPECT_FALSE(Offer(seen, [](HWND) { wintest::Tap(VK_ESCAPE); }));
  EXPECT_TRUE(WaitForUpgradeDownload(5000));
  EXPECT_EQ(Downloads(), 0u);
  // "Download Update Silently" starts it; the signed installer completes.
  EXPECT_TRUE(Offer(seen, Press(IDOK)));
  ASSERT_TRUE(WaitForUpgradeDownload(5000));
  EXPECT_EQ(Downloads(), 1u);
  EXPECT_EQ(OnlineCheckUpgrade(false, false), ouDownloaded);
}

TEST_F(UpgradeDialog, AnInstallerWhoseSignatureFailsIsRemovedAndNeverRuns) {
  testnet::TestPublisher other;
  OfferUpgrade(other.Sign(kInstaller), Url("/news"));
  Seen seen;
  EXPECT_TRUE(Offer(seen, [](HWND) { wintest::Tap(VK_RETURN); }));  // the default button
  ASSERT_TRUE(WaitForUpgradeDownload(5000));
  EXPECT_EQ(Downloads(), 1u);
  EXPECT_EQ(OnlineCheckUpgrade(false, false), ouFailed);
  EXPECT_FALSE(LaunchDowloadedUpgrade());
  EXPECT_TRUE(UpgradeFolders().empty());  // the file went with its folder
}

TEST_F(UpgradeDialog, APageFromElsewhereIsNotFetched) {
  // The check hands on only pages of its own server; the view itself takes
  // nothing but web addresses.
  OfferUpgrade(m_publisher.Sign(kInstaller), "https://elsewhere.invalid/news");
  Seen seen;
  EXPECT_FALSE(Offer(seen, Press(IDCANCEL)));
  EXPECT_EQ(seen.page, L"");
  EXPECT_EQ(seen.caption, L"Update to Tessarin 14");
  CWebPageView view;
  ASSERT_TRUE(view.CreateView(&m_owner, RECT{0, 0, 100, 50}, 7));
  EXPECT_FALSE(view.Navigate(L"file:///etc/passwd"));
  EXPECT_FALSE(view.Navigate(L"javascript:alert(1)"));
}

struct PageCase {
  const char* html;
  const wchar_t* text;
};

TEST(WebPageText, TagsScriptsAndReferencesBecomePlainParagraphs) {
  const PageCase cases[] = {
      {"plain   words\n\tand  blanks", L"plain words and blanks"},
      {"<p>one</p><p>two</p>", L"one\ntwo"},
      {"a<br>b<BR/>c", L"a\nb\nc"},
      {"<!-- hidden <p> -->shown", L"shown"},
      {"<SCRIPT>if (a < b) x();</SCRIPT>after", L"after"},
      {"&lt;tag&gt; &amp; &quot;q&quot; &#233;t&#xE9;", L"<tag> & \"q\" \u00e9t\u00e9"},
      {"&unknown; &#xFFFFFFFF; &#;", L"&unknown; &#xFFFFFFFF; &#;"},
      {"&#0;&#xD800;kept", L"kept"},
      {"text <unclosed", L"text"},
      {"caf\xC3\xA9 \xFF", L"caf\u00e9 \uFFFD"},
  };
  for (const PageCase& c : cases) EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(CWebPageView::PageText(c.html))), c.text) << c.html;
}

// What the desktop was asked to open.
std::vector<std::string> g_opened;
bool RecordOpen(const char* const* argv) {
  g_opened.emplace_back(argv[1] != nullptr ? argv[1] : "");
  return true;
}

// A renderer that draws a grey page 300 pixels tall with four links: a web
// one, a local file, one beside the picture and one far down.
bool GreyPage(const CXTString<wchar_t>&, int width, int, const std::atomic<bool>&, XWebPagePicture& picture) {
  picture.width = width, picture.height = 300;
  picture.rgb.assign(size_t(width) * 300 * 3, 0x80);
  picture.links = {{RECT{0, 0, 10, 10}, L"https://a.example/x y\"<>|?q=\u00e9"},
                   {RECT{12, 0, 20, 10}, L"file:///etc/passwd"},
                   {RECT{1000, 100, 1020, 120}, L"https://beside.example/"},
                   {RECT{0, 200, 10, 210}, L"https://down.example/"}};
  return true;
}
bool NoPicture(const CXTString<wchar_t>&, int, int, const std::atomic<bool>&, XWebPagePicture&) { return false; }

TEST_F(UpgradeDialog, ADrawnPageOpensItsWebLinksAndAPageNotDrawnShowsItsText) {
  SHSetOpener(&RecordOpen);
  g_opened.clear();
  CWebPageView::SetRenderer(&GreyPage);
  CWebPageView view;
  ASSERT_TRUE(view.CreateView(&m_owner, RECT{0, 0, 100, 50}, 7));
  ASSERT_TRUE(view.Navigate(String(W(Url("/news")).c_str())));
  EXPECT_TRUE(wintest::PumpUntil([&] { return view.IsDone(); }));
  EXPECT_TRUE(view.IsDrawn());
  EXPECT_TRUE(view.GetShownText().IsEmpty());
  // Only the web links on the picture can be clicked.
  ASSERT_EQ(view.GetLinks().size(), 2u);
  EXPECT_EQ(view.LinkAt(POINT{15, 5}), nullptr);
  EXPECT_EQ(view.LinkAt(POINT{1010, 110}), nullptr);
  EXPECT_EQ(view.LinkAt(POINT{5, 55}), nullptr);
  // A press that ends beside the link opens nothing; one on it opens it.
  ::SendMessageW(view.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  ::SendMessageW(view.m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM(30, 5));
  EXPECT_TRUE(g_opened.empty());
  ::SendMessageW(view.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  ::SendMessageW(view.m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM(6, 6));
  ASSERT_EQ(g_opened.size(), 1u);
  EXPECT_EQ(g_opened[0], "https://a.example/x%20y%22%3C%3E%7C?q=%C3%A9");
  for (const wchar_t* other : {L"file:///etc/passwd", L"javascript:alert(1)", L"-x", L""})
    EXPECT_FALSE(CWebPageView::OpenLink(other)) << xHostPath(other);
  EXPECT_EQ(g_opened.size(), 1u);
  // The page scrolls: a wheel notch down brings the link far down under
  // the pointer, and the scroll stops at the page's end.
  ::SendMessageW(view.m_hWnd, WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(-WHEEL_DELTA)), 0);
  EXPECT_EQ(view.GetScrollOffset(), 120);
  const XWebPageLink* down = view.LinkAt(POINT{5, 85});
  ASSERT_NE(down, nullptr);
  EXPECT_TRUE(down->address == L"https://down.example/");
  for (int i = 0; i < 5; ++i) ::SendMessageW(view.m_hWnd, WM_VSCROLL, SB_PAGEDOWN, 0);
  RECT client;
  ::GetClientRect(view.m_hWnd, &client);
  EXPECT_EQ(view.GetScrollOffset(), 300 - client.bottom);
  ::SendMessageW(view.m_hWnd, WM_VSCROLL, SB_TOP, 0);
  EXPECT_EQ(view.GetScrollOffset(), 0);

  // The renderer cannot draw it: the page's text shows.
  CWebPageView::SetRenderer(&NoPicture);
  ASSERT_TRUE(view.Navigate(String(W(Url("/news")).c_str())));
  EXPECT_TRUE(wintest::PumpUntil([&] { return view.IsDone(); }));
  EXPECT_FALSE(view.IsDrawn());
  EXPECT_TRUE(view.GetLinks().empty());
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(view.GetShownText())), L"Tessarin 14\nFaster & smaller\nOne\nTwo!");
  CWebPageView::SetRenderer(nullptr);
  SHSetOpener(nullptr);
}

}  // namespace
