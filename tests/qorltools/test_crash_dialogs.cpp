// The crash dialog and the viewer of a report's files, run without a
// display: the modal loop answers an idle dialog with Enter, then Escape.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/win32/common_controls.h"
#include "platform/win32/display_x11.h"
#include "qorltools/framework/crash_dialogs.h"
#include "qorltools/services/app_paths.h"
#include "qorltools/services/crash_handler.h"
#include "qorltools/services/mail.h"

namespace {

namespace fs = std::filesystem;

// Stands in for the mail service. Availability is fixed at construction, and Send reports success
// without delivering anything, so a dialog closed with OK never mails a report.
class FakeMail : public CMailBackend {
 public:
  explicit FakeMail(bool available) : available_(available) {}
  bool IsAvailable() override { return available_; }
  int Send(const MailMessage&) override { return MAIL_SUCCESS; }

 private:
  bool available_;
};

// A crash dialog whose address field holds a given text once it is up.
class ScriptedCrashDlg : public CCrashDlg {
 public:
  ScriptedCrashDlg(int flags, const wchar_t* address) : CCrashDlg(flags, nullptr), address_(address) {}
  // The base class runs first because the controls must exist and be laid out before they are
  // filled and measured. Everything the tests compare is copied into members here, so it can still
  // be read after DoModal has returned.
  BOOL OnInitDialog() override {
    CCrashDlg::OnInitDialog();
    SetDlgItemText(IDC_CRASH_EMAIL, address_);
    SetDlgItemText(IDC_CRASH_DESCRIPTION, L"it fell over");
    cancelText = GetDlgItem(IDCANCEL)->GetWindowText();
    headlineText = GetDlgItem(IDC_CRASH_HEADLINE)->GetWindowText();
    // The style bit is read instead of calling IsWindowVisible, which also depends on the parent
    // and would be false while the dialog itself is not yet shown.
    sendVisible = (GetDlgItem(IDOK)->GetStyle() & WS_VISIBLE) != 0;
    emailVisible = (GetDlgItem(IDC_CRASH_EMAIL)->GetStyle() & WS_VISIBLE) != 0;
    RECT send{}, explore{};
    GetDlgItem(IDOK)->GetWindowRect(&send);
    GetDlgItem(IDC_CRASH_EXPLORE)->GetWindowRect(&explore);
    sendRight = send.right;
    exploreRight = explore.right;
    RECT link{}, self{};
    GetDlgItem(IDC_CRASH_SHOW_CONTENT)->GetWindowRect(&link);
    GetWindowRect(&self);
    // Taken relative to the dialog's top edge, so that two dialogs can be compared wherever each
    // one is placed on the screen.
    linkBelowTop = link.top - self.top;
    height = self.bottom - self.top;
    HWND owner = ::GetWindow(m_hWnd, GW_OWNER);
    ownerTopMost = owner != nullptr && (::GetWindowLongPtrW(owner, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
    return TRUE;
  }
  std::wstring cancelText, headlineText;
  bool sendVisible = false, emailVisible = false, ownerTopMost = false;
  long sendRight = 0, exploreRight = 0, linkBelowTop = 0, height = 0;

 private:
  const wchar_t* address_;
};

// Gives each test an available mail backend and a folder of its own for report files. The process
// id in the folder name keeps test programs that run side by side apart.
class CrashDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    SetMailBackend(&mail_);
    folder_ = fs::temp_directory_path() / ("crash_dialogs_" + std::to_string(getpid()));
    fs::create_directories(folder_);
  }
  void TearDown() override {
    // The backend was registered by address and mail_ dies with the fixture, so the registration
    // is dropped here.
    SetMailBackend(nullptr);
    fs::remove_all(folder_);
  }
  CXTString<wchar_t> Write(const char* name, const std::string& bytes) {
    const fs::path path = folder_ / name;
    // The stream is a temporary: it is flushed and closed at the end of this statement, so the
    // file is complete before its path is returned. Binary mode keeps the byte counts exact for
    // the size tests.
    std::ofstream(path, std::ios::binary) << bytes;
    return CXTString<wchar_t>(path.wstring().c_str());
  }
  FakeMail mail_{true};
  fs::path folder_;
};

// An empty address passes, since giving one is optional. In "a.b@c" the only dot comes before the
// at sign, so it is refused, while "@." passes: nothing is required around the two characters.
TEST(CrashAddress, NeedsADotAfterTheFirstAt) {
  const struct {
    const wchar_t* address;
    bool accepted;
  } cases[] = {{L"", true},      {L"a@b.c", true}, {L"a.b@c.d", true}, {L"a@b", false},
               {L"a.b@c", false}, {L"ab.c", false}, {L"@.", true}};
  for (const auto& c : cases) EXPECT_EQ(CrashAddressAccepted(c.address), c.accepted) << c.address;
}

TEST_F(CrashDialogs, OkClosesOnlyWithAnAcceptableAddress) {
  const struct {
    const wchar_t* address;
    INT_PTR result;  // a refused address keeps the dialog up until Escape
  } cases[] = {{L"a@b.c", IDOK}, {L"", IDOK}, {L"a@b", IDCANCEL}};
  for (const auto& c : cases) {
    ScriptedCrashDlg dialog(CRASH_FLAG_EXIT, c.address);
    EXPECT_EQ(dialog.DoModal(), c.result) << c.address;
    // The getters are checked only for accepted addresses; they must still return the typed texts
    // once the dialog has closed.
    if (c.result == IDOK) {
      EXPECT_STREQ(static_cast<const wchar_t*>(dialog.GetEmailAddress()), c.address);
      EXPECT_STREQ(static_cast<const wchar_t*>(dialog.GetDescription()), L"it fell over");
    }
  }
}

TEST_F(CrashDialogs, ExitFlagChoosesTheCancelTextAndTheHeadline) {
  const std::wstring name = static_cast<const wchar_t*>(GetApplicationName(false));
  ScriptedCrashDlg crash(CRASH_FLAG_EXIT, L"");
  crash.DoModal();
  EXPECT_EQ(crash.cancelText, L"&Exit");
  EXPECT_TRUE(crash.ownerTopMost);
  EXPECT_EQ(crash.headlineText,
            name + L" has encountered a problem and needs to close.  We are sorry for the inconvenience.");

  ScriptedCrashDlg files(0, L"");
  files.DoModal();
  EXPECT_EQ(files.cancelText, L"&Continue");
  // The getter returns the headline with its bold tags, whereas the text read from the control in
  // the crash case above is compared without any.
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(files.GetHeadline())),
            L"<b>During last session, " + name +
                L" has encountered difficulties with some files. The analysis of these files will allow us to "
                L"improve the software.</b>");
}

TEST_F(CrashDialogs, WithoutMailTheExploreButtonTakesTheSendButtonsPlace) {
  ScriptedCrashDlg withMail(CRASH_FLAG_EXIT, L"");
  withMail.DoModal();
  EXPECT_TRUE(withMail.sendVisible);
  EXPECT_TRUE(withMail.emailVisible);
  EXPECT_LT(withMail.exploreRight, withMail.sendRight);

  FakeMail none(false);
  SetMailBackend(&none);
  ScriptedCrashDlg noMail(CRASH_FLAG_EXIT, L"");
  noMail.DoModal();
  EXPECT_FALSE(noMail.sendVisible);
  EXPECT_FALSE(noMail.emailVisible);
  EXPECT_EQ(noMail.exploreRight, noMail.sendRight);
  // The fields leave the layout: what was below them moves up, the dialog shrinks.
  EXPECT_LT(noMail.linkBelowTop, withMail.linkBelowTop);
  // The dialog loses exactly the height by which the link moved up, so no gap is left at the
  // bottom.
  EXPECT_EQ(withMail.height - noMail.height, withMail.linkBelowTop - noMail.linkBelowTop);
}

TEST_F(CrashDialogs, ViewerShowsSizesInKilobytesAndTheFirstBytesOnly) {
  EXPECT_STREQ(static_cast<const wchar_t*>(CrashFileSizeText(Write("two.dmp", std::string(2048, 'x')))), L"2 KB");
  // Sizes are cut down to whole kilobytes: 1023 / 1024 gives 0. A missing file gives an empty text
  // instead, which keeps it distinct from a tiny one.
  EXPECT_STREQ(static_cast<const wchar_t*>(CrashFileSizeText(Write("small.dmp", std::string(1023, 'x')))), L"0 KB");
  EXPECT_TRUE(CrashFileSizeText(CXTString<wchar_t>((folder_ / "missing.xml").wstring().c_str())).IsEmpty());
  EXPECT_TRUE(CrashFileContentText(CXTString<wchar_t>((folder_ / "missing.xml").wstring().c_str())).IsEmpty());

  std::string longText(kCrashViewerBytes, 'a');
  longText += "TAIL";
  // The file is four bytes longer than the limit, so a length equal to the limit shows that "TAIL"
  // was left out.
  EXPECT_EQ(CrashFileContentText(Write("long.txt", longText)).GetLength(), int(kCrashViewerBytes));

  // UTF-16 after its mark; the code page otherwise.
  const std::string utf16("\xFF\xFE" "h\0\xE9\0", 6);
  EXPECT_STREQ(static_cast<const wchar_t*>(CrashFileContentText(Write("wide.txt", utf16))), L"h\u00E9");
  EXPECT_STREQ(static_cast<const wchar_t*>(CrashFileContentText(Write("narrow.txt", "caf\xE9"))), L"caf\u00E9");

  const CrashReportFile file{Write("report.xml", std::string(4096, 'x')), L"The report"};
  // A row is tab-separated: file name without its folder, description, type taken from the
  // extension, and size, here 4096 / 1024 = 4.
  EXPECT_STREQ(static_cast<const wchar_t*>(CCrashInfoDlg::RowText(file)), L"report.xml\tThe report\txml file\t4 KB");
}

TEST_F(CrashDialogs, ViewerSelectsTheFirstFileAndShowsIt) {
  CrashReportFiles files = {{Write("first.txt", "first content"), L"First"},
                            {Write("second.txt", "second"), L"Second"}};
  // Reads the controls right after the base class has set them up, before any input arrives, so
  // the content and description seen are those of the initial selection.
  class Viewer : public CCrashInfoDlg {
   public:
    BOOL OnInitDialog() override {
      CCrashInfoDlg::OnInitDialog();
      rows = int(SendDlgItemMessage(IDC_CRASH_INFO_LIST, LB_GETCOUNT));
      content = GetDlgItem(IDC_CRASH_INFO_CONTENT)->GetWindowText();
      description = GetDlgItem(IDC_CRASH_DESCRIPTION)->GetWindowText();
      return TRUE;
    }
    int rows = 0;
    std::wstring content, description;
  } viewer;
  // The viewer is handed the list's address, so the list is declared before it and outlives it.
  viewer.SetFiles(&files);
  viewer.DoModal();
  EXPECT_EQ(viewer.rows, 2);
  EXPECT_EQ(viewer.content, L"first content");
  EXPECT_EQ(viewer.description, L"First");
}

TEST(CrashDialogHook, ShowsNothingWithoutADisplay) {
  // With a display open the hook could put up a real modal dialog and wait for a user. Without one
  // it must return at once with -1, which is neither IDOK nor IDCANCEL.
  if (IsDisplayOpen()) GTEST_SKIP() << "a display is open";
  CrashDialogRequest request;
  request.flags = CRASH_FLAG_EXIT;
  EXPECT_EQ(xShowCrashDialog(request).result, -1);
}

}  // namespace
