// The technical-support wizard, walked as a user walks it: the pages each
// kind of message goes through, the buttons each page offers, the message
// and subject it composes and what it hands to the mail program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win32/resources.h"
#include "platform/win32/virtual_keys.h"
#include "qorltools/framework/support_wizard.h"
#include "qorltools/services/app_paths.h"
#include "qorltools/services/mail.h"
#include "tests/qorltools/dialog_test_support.h"

namespace {

using String = CXTString<wchar_t>;

// A mail back end that keeps the messages handed to it and replies with the value in answer. A
// test that wants a refusal sets answer before DoModal runs; the message is stored either way, so
// an attempt can be counted even when it fails.
class RecordingMail : public CMailBackend {
 public:
  bool IsAvailable() override { return true; }
  int Send(const MailMessage& message) override {
    sent.push_back(message);
    return answer;
  }
  std::vector<MailMessage> sent;
  int answer = MAIL_SUCCESS;
};

std::string Narrow(const CXTString<char>& s) { return std::string(static_cast<const char*>(s), size_t(s.GetLength())); }

// What the user saw at a step: the page and the buttons to press.
struct WizardLook {
  // The page's template id, or 0 when the sheet has no active page.
  UINT page;
  std::string buttons;
  // Lets EXPECT_EQ compare a whole vector of looks in one go.
  bool operator==(const WizardLook&) const = default;
};
// Found by gtest through the argument's type, so a failed comparison prints as page id and
// letters, such as 105:BN for a page numbered 105, rather than as raw bytes.
void PrintTo(const WizardLook& l, std::ostream* os) { *os << l.page << ":" << l.buttons; }

// Runs the wizard from a script. The steps are queued on the owner first, because DoModal returns
// only once the wizard has closed, so the last step of a script has to finish or cancel it.
class SupportWizard : public ::testing::Test {
 protected:
  void SetUp() override {
    SetMailBackend(&mail);
    ASSERT_TRUE(owner.CreateEx(0, nullptr, L"main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300, 200, nullptr, nullptr));
  }
  void TearDown() override {
    // The back end is a member of the fixture, so the pointer set in SetUp must be withdrawn
    // before the fixture is destroyed.
    SetMailBackend(nullptr);
    owner.DestroyWindow();
    wintest::DestroyAll();
  }
  HWND Sheet() const { return wizard.m_hWnd; }
  // Asked afresh at each use, since the current page changes with Back and Next and the controls
  // belong to the page, not to the sheet.
  HWND Page() const { return HWND(::SendMessageW(Sheet(), PSM_GETCURRENTPAGEHWND, 0, 0)); }
  UINT PageId() const {
    CPropertyPage* page = wizard.GetActivePage();
    return page != nullptr ? page->m_nIDTemplate : 0;
  }
  // The wizard buttons the user can press now.
  std::string Buttons() const {
    // One letter per usable button, in the order Back, Next, Finish: the last page reads "BF", and
    // a first page with nothing chosen reads as the empty string.
    std::string out;
    for (auto [id, name] : {std::pair{ID_WIZBACK, 'B'}, std::pair{ID_WIZNEXT, 'N'}, std::pair{ID_WIZFINISH, 'F'}}) {
      HWND b = ::GetDlgItem(Sheet(), int(id));
      // A hidden or disabled button is left out, as the user could not press it.
      if (b != nullptr && ::IsWindowVisible(b) && ::IsWindowEnabled(b)) out += name;
    }
    return out;
  }
  // A real mouse click at the middle of the button, so it takes the same way through the window as
  // a user's click.
  void Press(UINT id) { wintest::Click(dlgtest::CentreOf(::GetDlgItem(Sheet(), int(id)))); }
  // Picks item n of a list with the keyboard, as the user would.
  void Pick(int control, int n) {
    ::SetFocus(::GetDlgItem(Page(), control));
    // Twelve presses reach the top from any entry up to index 12, so this holds for lists of at
    // most thirteen entries. Then n presses of Down land on index n.
    for (int i = 0; i < 12; ++i) wintest::Tap(VK_UP);  // to the first item
    for (int i = 0; i < n; ++i) wintest::Tap(VK_DOWN);
  }
  void TypeInto(int control, const wchar_t* text) {
    ::SetFocus(::GetDlgItem(Page(), control));
    dlgtest::Type(text);
  }
  using Look = WizardLook;
  // A step of the script: what the user sees, then what the user does.
  void Step(std::vector<Look>& seen, std::function<void()> act) {
    // The look is recorded before the action, so entry i shows what step i - 1 left behind. The
    // action is copied into the queue because the parameter ends with this call; seen is held by
    // reference and must outlive DoModal.
    owner.steps.push_back([this, &seen, act] {
      seen.push_back({PageId(), Buttons()});
      act();
    });
  }

  RecordingMail mail;
  dlgtest::CScriptOwner owner;
  // Declared after owner, whose address it takes, and therefore destroyed before it.
  CTechnicalSupport wizard{&owner};
};

using Look = WizardLook;

TEST_F(SupportWizard, ABugReportWalksItsPagesAndIsSentWithItsFile) {
  std::vector<Look> seen;
  String message;
  // Next is not enabled yet, so a click would not do; PressButton asks the sheet directly. The
  // second look, still the first page, shows that the page refused to go on.
  Step(seen, [&] { wizard.PressButton(PSBTN_NEXT); });  // nothing chosen: the wizard stays
  Step(seen, [&] { Pick(IDC_SUPPORT_KIND, 0); });
  Step(seen, [&] { Press(ID_WIZNEXT); });
  // Importance alone does not enable Next: the look after this step is still "B", and "BN" comes
  // only once the frequency is chosen too.
  Step(seen, [&] { Pick(IDC_SUPPORT_IMPORTANCE, 3); });
  Step(seen, [&] { Pick(IDC_SUPPORT_FREQUENCY, 2); });
  Step(seen, [&] { Press(ID_WIZNEXT); });
  Step(seen, [&] { TypeInto(IDC_SUPPORT_DESCRIPTION, L"it crashes"); });
  Step(seen, [&] { Press(ID_WIZNEXT); });
  Step(seen, [&] { Press(ID_WIZNEXT); });  // no steps given
  Step(seen, [&] {
    // What the file dialog would give back.
    ::SetDlgItemTextW(Page(), IDC_SUPPORT_FILE, L"/tmp/scene.3dif");
    Press(ID_WIZNEXT);
  });
  Step(seen, [&] {
    // Read before Finish, while the page and its controls still exist.
    message = dlgtest::WindowTextOf(::GetDlgItem(Page(), IDC_SUPPORT_MESSAGE)).c_str();
    Press(ID_WIZFINISH);
  });
  EXPECT_EQ(wizard.DoModal(), ID_WIZFINISH);
  // Eleven looks for eleven steps, the first one taken before anything was done.
  const std::vector<Look> expected = {
      {IDD_SUPPORT_BEGIN, ""},       {IDD_SUPPORT_BEGIN, ""},  {IDD_SUPPORT_BEGIN, "N"}, {IDD_SUPPORT_BUG1, "B"},
      {IDD_SUPPORT_BUG1, "B"},       {IDD_SUPPORT_BUG1, "BN"}, {IDD_SUPPORT_BUG2, "B"},  {IDD_SUPPORT_BUG2, "BN"},
      {IDD_SUPPORT_BUG3, "BN"},      {IDD_SUPPORT_BUG4, "BN"}, {IDD_SUPPORT_END, "BF"},
  };
  EXPECT_EQ(seen, expected);
  const String info = GetProductInformation(wizard.GetProductLine());
  // The skipped page adds nothing: one blank line separates the description from the file.
  const String body = info + L"Bug information\r\n------------------------------------------\r\n"
                             L"Major (software crash, OS crash...)\r\nSystematic\r\n\r\nit crashes\r\n\r\n/tmp/scene.3dif\r\n";
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(message)), std::wstring(static_cast<const wchar_t*>(body)));
  ASSERT_EQ(mail.sent.size(), 1u);
  const MailMessage& m = mail.sent[0];
  ASSERT_EQ(m.files.GetSize(), 1);
  EXPECT_EQ(Narrow(m.files[0].pathName), "/tmp/scene.3dif");
  ASSERT_EQ(m.recipients.GetSize(), 1);
  EXPECT_EQ(Narrow(m.recipients[0].address), "SMTP:support@kelvane.com");
  EXPECT_FALSE(m.hasOriginator);
  const std::string subject = Narrow(m.subject);
  // The date takes the first eight characters, as in "24/03/05". It is today's, so only the slash
  // at index 2 is checked and the rest is compared from index 8.
  EXPECT_EQ(subject.substr(8), " - Bug report");
  EXPECT_EQ(subject[2], '/');
}

TEST_F(SupportWizard, ASuggestionNeverCarriesAFileChosenEarlierAndBackFollowsTheBranch) {
  std::vector<Look> seen;
  String message;
  // Down the bug branch to the file, then back to the start.
  Step(seen, [&] { Pick(IDC_SUPPORT_KIND, 0); });
  Step(seen, [&] { Press(ID_WIZNEXT); });
  // Both choices are made in one step here and so give one look, which matters for the indexes
  // into seen below.
  Step(seen, [&] {
    Pick(IDC_SUPPORT_IMPORTANCE, 0);
    Pick(IDC_SUPPORT_FREQUENCY, 0);
  });
  Step(seen, [&] { Press(ID_WIZNEXT); });
  Step(seen, [&] { TypeInto(IDC_SUPPORT_DESCRIPTION, L"x"); });
  Step(seen, [&] { Press(ID_WIZNEXT); });
  Step(seen, [&] { Press(ID_WIZNEXT); });
  Step(seen, [&] {
    ::SetDlgItemTextW(Page(), IDC_SUPPORT_FILE, L"/tmp/kept.3dif");
    // Leaves the file page with a path filled in, so that there is an earlier choice to be carried
    // over by mistake. Four Backs in all lead from this page to the first one.
    Press(ID_WIZBACK);
  });
  Step(seen, [&] { Press(ID_WIZBACK); });
  Step(seen, [&] { Press(ID_WIZBACK); });
  Step(seen, [&] { Press(ID_WIZBACK); });
  // Now a suggestion.
  Step(seen, [&] { Pick(IDC_SUPPORT_KIND, 2); });
  Step(seen, [&] { Press(ID_WIZNEXT); });
  Step(seen, [&] { Pick(IDC_SUPPORT_TOPIC, 0); });  // sorted: "Adding a new tool"
  Step(seen, [&] { Press(ID_WIZNEXT); });
  Step(seen, [&] { TypeInto(IDC_SUPPORT_SUGGESTION, L"more"); });
  Step(seen, [&] { Press(ID_WIZNEXT); });
  Step(seen, [&] { Press(ID_WIZBACK); });
  Step(seen, [&] { Press(ID_WIZNEXT); });
  Step(seen, [&] {
    message = dlgtest::WindowTextOf(::GetDlgItem(Page(), IDC_SUPPORT_MESSAGE)).c_str();
    Press(ID_WIZFINISH);
  });
  EXPECT_EQ(wizard.DoModal(), ID_WIZFINISH);
  // One look per step; checked first because the lines below index into seen.
  ASSERT_EQ(seen.size(), 20u);
  EXPECT_EQ(seen[11], (Look{IDD_SUPPORT_BEGIN, "N"}));  // the first page offers no Back
  EXPECT_EQ(seen[13], (Look{IDD_SUPPORT_SUGGEST1, "B"}));
  EXPECT_EQ(seen[14], (Look{IDD_SUPPORT_SUGGEST1, "BN"}));
  EXPECT_EQ(seen[17], (Look{IDD_SUPPORT_END, "BF"}));
  EXPECT_EQ(seen[18], (Look{IDD_SUPPORT_SUGGEST2, "BN"}));  // back from the end of a suggestion
  const String tail = L"Suggestion\r\n------------------------------------------\r\nAdding a new tool\r\n\r\nmore\r\n";
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(message)),
            std::wstring(static_cast<const wchar_t*>(GetProductInformation(wizard.GetProductLine()) + tail)));
  ASSERT_EQ(mail.sent.size(), 1u);
  // The path typed on the bug branch was not attached to the suggestion.
  EXPECT_EQ(mail.sent[0].files.GetSize(), 0);
  EXPECT_EQ(Narrow(mail.sent[0].subject).substr(8), " - Suggestion to improve the software");
}

TEST_F(SupportWizard, AMessageTheMailProgramRefusesKeepsTheWizardOpen) {
  mail.answer = MAIL_FAILURE;
  std::vector<Look> seen;
  Step(seen, [&] { Pick(IDC_SUPPORT_KIND, 1); });
  Step(seen, [&] { Press(ID_WIZNEXT); });
  Step(seen, [&] { Pick(IDC_SUPPORT_INFO_KIND, 1); });
  Step(seen, [&] { Press(ID_WIZNEXT); });
  Step(seen, [&] { TypeInto(IDC_SUPPORT_REQUEST, L"price"); });
  Step(seen, [&] { Press(ID_WIZNEXT); });
  Step(seen, [&] { Press(ID_WIZFINISH); });  // refused: an error box, then the wizard again
  // The refused message left the wizard running, so the script has to cancel it for DoModal to
  // return.
  Step(seen, [&] { Press(IDCANCEL); });
  // Whatever is written to stderr while the wizard runs is caught and dropped.
  testing::internal::CaptureStderr();
  EXPECT_EQ(wizard.DoModal(), IDCANCEL);
  testing::internal::GetCapturedStderr();
  ASSERT_EQ(seen.size(), 8u);
  EXPECT_EQ(seen[7], (Look{IDD_SUPPORT_END, "BF"}));
  // One attempt was made, and it was not repeated after the refusal.
  EXPECT_EQ(mail.sent.size(), 1u);
  EXPECT_EQ(Narrow(mail.sent[0].subject).substr(8), " - Information request on how to use the software");
}

TEST_F(SupportWizard, TheLibraryCarriesTheWizardInFrench) {
  // The language is set for the thread, so it is put back before the checks; other tests in the
  // same process expect their own texts.
  const LANGID previous = GetThreadUILanguage();
  SetThreadUILanguage(kFrench);
  std::wstring caption, firstKind, page;
  {
    CTechnicalSupport french(&owner);
    // Queued directly, because Step looks at the fixture's own wizard and not at this one.
    owner.steps.push_back([&] {
      HWND sheet = french.m_hWnd;
      caption = dlgtest::WindowTextOf(sheet);
      HWND current = HWND(::SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
      HWND list = ::GetDlgItem(current, IDC_SUPPORT_KIND);
      std::wstring item(128, L'\0');
      // CB_GETLBTEXT returns the length without the terminator, and the buffer is cut to that. The
      // entry has to fit in 128 characters with its terminator.
      item.resize(size_t(::SendMessageW(list, CB_GETLBTEXT, 0, LPARAM(item.data()))));
      firstKind = item;
      french.PressButton(PSBTN_CANCEL);
    });
    EXPECT_EQ(french.DoModal(), IDCANCEL);
  }
  SetThreadUILanguage(previous);
  EXPECT_EQ(caption, L"Support technique");
  EXPECT_EQ(firstKind, L"Rapport de bogue");
}

struct SubjectCase {
  int year, month, day;
  const wchar_t* subject;
};

TEST(SupportSubject, DateThenKind) {
  const SubjectCase cases[] = {{2024, 3, 5, L"24/03/05 - Suggestion to improve the software"},
                               {2009, 12, 31, L"09/12/31 - Suggestion to improve the software"},
                               {2100, 1, 1, L"00/01/01 - Suggestion to improve the software"}};
  for (const SubjectCase& c : cases) {
    std::tm date{};
    // A tm counts years from 1900 and months from 0: 5 March 2024 is stored as 124, 2, 5.
    date.tm_year = c.year - 1900, date.tm_mon = c.month - 1, date.tm_mday = c.day;
    EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(
                  CTechnicalSupport::Subject(&date, L"Suggestion to improve the software"))),
              c.subject);
  }
  // Without a date the numbers are zeros and the year has a single digit, so this prefix is seven
  // characters long, not eight.
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(CTechnicalSupport::Subject(nullptr, L"Bug report"))),
            L"0/00/00 - Bug report");
}

}  // namespace
