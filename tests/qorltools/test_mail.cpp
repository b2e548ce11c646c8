// Mail through a recording backend, the forms the system backend composes,
// and the system backend itself with stand-in mail programs.
#include "qorltools/services/mail.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "../platform/win32/registry_test_support.h"
#include "qorltools/runtime/report_hooks.h"
#include "qorltools/runtime/xplatform.h"

namespace {

std::string S(const CXTString<char>& s) { return std::string(static_cast<const char*>(s)); }

// Stands in for the mail system: it keeps a copy of the last message, so that the tests can read
// it after SendMail has returned, and answers with whatever result the test has set.
class RecordingBackend : public CMailBackend {
 public:
  bool IsAvailable() override { return available; }
  int Send(const MailMessage& message) override {
    // Counted before the result is returned, so a send that fails counts too.
    ++sent;
    last.subject = message.subject;
    last.noteText = message.noteText;
    last.hasOriginator = message.hasOriginator;
    last.originator = message.originator;
    last.recipients.Copy(message.recipients);
    last.files.Copy(message.files);
    return result;
  }
  bool available = true;
  int result = MAIL_SUCCESS;
  int sent = 0;
  MailMessage last;
};

int g_boxes = 0;
std::wstring g_lastBox;
// Replaces the message box: it counts the call and returns at once, so no test waits for a user.
int CountingBox(const wchar_t* text, unsigned, unsigned) {
  ++g_boxes;
  g_lastBox = text;
  return 1;
}

class MailTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The backend is a member of the fixture, handed over by address. TearDown must unset it
    // before the fixture is destroyed, or the pointer would dangle.
    SetMailBackend(&m_backend);
    xSetMessageBoxHook(CountingBox);
    g_boxes = 0;
  }
  void TearDown() override {
    SetMailBackend(nullptr);
    xSetMessageBoxHook(nullptr);
  }
  int Send(const wchar_t* sender, CXArray<CXTString<wchar_t>>* to, CXArray<CXTString<wchar_t>>* files, bool quiet) {
    return SendMail(CXTString<wchar_t>(L"Body text"), CXTString<wchar_t>(L"Report"), CXTString<wchar_t>(sender), to,
                    files, quiet);
  }
  RecordingBackend m_backend;
};

TEST_F(MailTest, TheMessageFieldByField) {
  CXArray<CXTString<wchar_t>> to;
  to.Add(CXTString<wchar_t>(L"support@kelvane.example"));
  to.Add(CXTString<wchar_t>(L"second@kelvane.example"));
  CXArray<CXTString<wchar_t>> files;
  files.Add(CXTString<wchar_t>(L"/tmp/report.zip"));
  EXPECT_EQ(Send(L"user@home.example", &to, &files, false), 1);
  ASSERT_EQ(m_backend.sent, 1);
  const MailMessage& m = m_backend.last;
  EXPECT_EQ(S(m.subject), "Report");
  EXPECT_EQ(S(m.noteText), "Body text");
  ASSERT_TRUE(m.hasOriginator);
  EXPECT_EQ(m.originator.recipientClass, 0u);
  // The sender has the "SMTP:" prefix in both name and address, whereas a recipient has it in the
  // address alone.
  EXPECT_EQ(S(m.originator.name), "SMTP:user@home.example");
  EXPECT_EQ(S(m.originator.address), "SMTP:user@home.example");
  ASSERT_EQ(m.recipients.GetSize(), 2);
  EXPECT_EQ(m.recipients[1].recipientClass, 1u);
  EXPECT_EQ(S(m.recipients[1].name), "second@kelvane.example");
  EXPECT_EQ(S(m.recipients[1].address), "SMTP:second@kelvane.example");
  ASSERT_EQ(m.files.GetSize(), 1);
  EXPECT_EQ(m.files[0].flags, 2u);
  EXPECT_EQ(m.files[0].position, 0xFFFFFFFFu);
  EXPECT_EQ(S(m.files[0].pathName), "/tmp/report.zip");
  // The file name is the full path again, not just its last part.
  EXPECT_EQ(S(m.files[0].fileName), "/tmp/report.zip");
  EXPECT_EQ(g_boxes, 0);
}

TEST_F(MailTest, EmptyPartsAreLeftOut) {
  EXPECT_EQ(Send(L"", nullptr, nullptr, false), 1);
  EXPECT_FALSE(m_backend.last.hasOriginator);
  EXPECT_EQ(m_backend.last.recipients.GetSize(), 0);
  EXPECT_EQ(m_backend.last.files.GetSize(), 0);
  CXArray<CXTString<wchar_t>> none;
  // An empty array gives the same message as a null one.
  EXPECT_EQ(Send(L"", &none, &none, false), 1);
  EXPECT_EQ(m_backend.last.recipients.GetSize(), 0);
}

TEST_F(MailTest, AddressesAreChecked) {
  // A sender that is no plain address is left out, never sent as typed.
  EXPECT_EQ(Send(L"me@x.example\r\nBcc: all@x.example", nullptr, nullptr, false), 1);
  // The mail itself went out, as the 1 above shows; only the sender was dropped. Its line break
  // could otherwise have started a header of its own.
  EXPECT_FALSE(m_backend.last.hasOriginator);
  // A bad recipient stops the mail before anything is handed over.
  CXArray<CXTString<wchar_t>> to;
  to.Add(CXTString<wchar_t>(L"good@x.example"));
  // It has a single at sign, but begins with a hyphen, which a mail program could take for an
  // option.
  to.Add(CXTString<wchar_t>(L"-oQ/tmp/x@evil"));
  EXPECT_EQ(Send(L"", &to, nullptr, true), 0);
  // Still the 1 from the first mail: one bad recipient stops the whole mail, including the good
  // address before it.
  EXPECT_EQ(m_backend.sent, 1);
  EXPECT_EQ(g_boxes, 0);
  // The same failure without quiet shows one box; the return value stays 0.
  EXPECT_EQ(Send(L"", &to, nullptr, false), 0);
  EXPECT_EQ(g_boxes, 1);

  const wchar_t* good[] = {L"a@b", L"first.last+tag@mail.example.org", L"o'neil@x-y.example"};
  for (const wchar_t* a : good) EXPECT_TRUE(IsValidMailAddress(a)) << a;
  // An address needs exactly one at sign with text on both sides. Blanks, line breaks, angle
  // brackets, commas, quotes, letters outside ASCII, a leading hyphen and an underscore in the
  // domain are refused, and so is null.
  const wchar_t* bad[] = {L"",        L"plain",      L"@x.example", L"a@",          L"a@b@c",
                          L"a b@c",   L"a@b c",      L"<a@b>",      L"a@b,c@d",     L"a@b\n",
                          L"-a@b",    L"a@b_c",      L"\u00e9@b",   L"\"a\"@b",     nullptr};
  for (const wchar_t* a : bad) EXPECT_FALSE(IsValidMailAddress(a)) << (a != nullptr ? a : L"(null)");
  // 251 letters and "@b.c" make 255 characters, each of them allowed, so the length alone is the
  // reason to refuse.
  EXPECT_FALSE(IsValidMailAddress(std::wstring(251, L'a').append(L"@b.c").c_str()));
}

TEST_F(MailTest, ResultsAndPrompts) {
  struct Case {
    bool available;
    int result;
    bool quiet;
    int returned;
    int boxes;
  };
  // Success alone returns 1. A user's abort and a failed login return 0 without a box even when
  // quiet is off, while the other failures show one box unless quiet is on.
  const Case cases[] = {
      {false, MAIL_SUCCESS, false, 0, 1},     {false, MAIL_SUCCESS, true, 0, 0},
      {true, MAIL_SUCCESS, false, 1, 0},      {true, MAIL_USER_ABORT, false, 0, 0},
      {true, MAIL_LOGIN_FAILURE, false, 0, 0}, {true, MAIL_FAILURE, false, 0, 1},
      {true, MAIL_FAILURE, true, 0, 0},       {true, MAIL_UNKNOWN_RECIPIENT, false, 0, 1},
  };
  for (const Case& c : cases) {
    m_backend.available = c.available;
    m_backend.result = c.result;
    m_backend.sent = 0;
    g_boxes = 0;
    EXPECT_EQ(Send(L"", nullptr, nullptr, c.quiet), c.returned) << c.result << " " << c.quiet;
    EXPECT_EQ(g_boxes, c.boxes) << c.result << " " << c.quiet;
    // An unavailable backend is never asked to send.
    EXPECT_EQ(m_backend.sent, c.available ? 1 : 0);
  }
  m_backend.available = false;
  EXPECT_FALSE(CanSendMail());
  m_backend.available = true;
  EXPECT_TRUE(CanSendMail());
}

// The subject holds characters that mean something to a shell or in a URL, and the text a CR LF
// and a two-byte UTF-8 letter, so each composed form has to encode them. An empty attachment path
// means no file.
MailMessage SampleMessage(const std::string& attachment) {
  MailMessage m;
  m.subject = "Crash: a & b; $(x)";
  m.noteText = "Line 1\r\nT\xC3\xA9l";
  m.hasOriginator = true;
  m.originator.address = "SMTP:user@home.example";
  MailRecipient r;
  r.recipientClass = 1;
  r.name = "support@kelvane.example";
  r.address = "SMTP:support@kelvane.example";
  m.recipients.Add(r);
  if (!attachment.empty()) {
    MailFile f;
    f.pathName = attachment.c_str();
    f.fileName = f.pathName;
    m.files.Add(f);
  }
  return m;
}

TEST(MailForms, MailtoAddress) {
  // The address loses its "SMTP:" prefix, and text is escaped byte by byte in UTF-8: the line
  // break becomes %0D%0A and the accented letter %C3%A9. The sender is added to the body as a
  // "Reply to:" line after a blank one.
  EXPECT_EQ(S(MailComposeUrl(SampleMessage(""))),
            "mailto:support@kelvane.example"
            "?subject=Crash%3A%20a%20%26%20b%3B%20%24%28x%29"
            "&body=Line%201%0D%0AT%C3%A9l%0A%0AReply%20to%3A%20user@home.example%0A");
}

class MailProgramTest : public RegistryFolderTest {
 protected:
  void SetUp() override {
    RegistryFolderTest::SetUp();
    // With no backend set, SendMail and CanSendMail go to the system backend, which these tests
    // steer through environment variables.
    SetMailBackend(nullptr);
    xSetMessageBoxHook(CountingBox);
  }
  void TearDown() override {
    xSetMessageBoxHook(nullptr);
    RegistryFolderTest::TearDown();
  }
  // A stand-in program that records its arguments, one a line, and its input.
  std::string Program(const std::string& name) {
    const std::string path = m_dir + "/" + name;
    // The script writes beside itself, to its own path plus ".args" and ".input". The first file
    // is made even without arguments, so its absence shows that the program never ran. Reading the
    // input to its end lets the sender finish writing.
    WriteFile(path, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.args\"\ncat > \"$0.input\"\n");
    chmod(path.c_str(), 0755);
    return path;
  }
  std::string Attachment() {
    const std::string path = m_dir + "/r\xC3\xA9port.zip";
    WriteFile(path, "abc");
    return path;
  }
  SavedVariable m_sendmail{"TESSARIN_SENDMAIL"};
  SavedVariable m_path{"PATH"};
};

TEST_F(MailProgramTest, MimeFormForSendmail) {
  CXTString<char> text;
  // The boundary is passed in, so the whole output is fixed and can be compared as one string.
  ASSERT_TRUE(MailComposeMime(SampleMessage(Attachment()), "B", text));
  EXPECT_EQ(S(text),
            "To: support@kelvane.example\r\n"
            "Subject: =?UTF-8?B?Q3Jhc2g6IGEgJiBiOyAkKHgp?=\r\n"
            "MIME-Version: 1.0\r\n"
            "Content-Type: multipart/mixed; boundary=\"B\"\r\n"
            "\r\n"
            "--B\r\n"
            "Content-Type: text/plain; charset=UTF-8\r\n"
            "Content-Transfer-Encoding: base64\r\n"
            "\r\n"
            "TGluZSAxDQpUw6lsCgpSZXBseSB0bzogdXNlckBob21lLmV4YW1wbGUK\r\n"
            "--B\r\n"
            "Content-Type: application/octet-stream\r\n"
            "Content-Disposition: attachment; filename*=UTF-8''r%C3%A9port.zip\r\n"
            "Content-Transfer-Encoding: base64\r\n"
            "\r\n"
            "YWJj\r\n"
            "--B--\r\n");
  // An attachment that cannot be read fails the whole message; it is not sent without the file.
  EXPECT_FALSE(MailComposeMime(SampleMessage(m_dir + "/missing.zip"), "B", text));
}

TEST_F(MailProgramTest, ConfiguredSendmailGetsTheMessageOnItsInput) {
  const std::string program = Program("sendmail");
  setenv("TESSARIN_SENDMAIL", program.c_str(), 1);
  EXPECT_TRUE(CanSendMail());
  CXArray<CXTString<wchar_t>> to;
  to.Add(CXTString<wchar_t>(L"support@kelvane.example"));
  // The subject is a shell command substitution. It may travel only as data in the message and
  // must not show up among the program's arguments.
  EXPECT_EQ(SendMail(CXTString<wchar_t>(L"Body"), CXTString<wchar_t>(L"$(touch pwned)"), CXTString<wchar_t>(), &to,
                     nullptr, true),
            1);
  // -t makes sendmail take the recipients from the message's headers, and -i keeps a line with a
  // single dot from ending the input. No address appears on the command line.
  EXPECT_EQ(ReadFile(program + ".args"), "-t\n-i\n");
  const std::string input = ReadFile(program + ".input");
  // The first header line is 29 characters long with its CR LF.
  EXPECT_EQ(input.compare(0, 29, "To: support@kelvane.example\r\n"), 0) << input;
  EXPECT_FALSE(std::filesystem::exists(m_dir + "/pwned"));
  // Without a recipient there is nowhere to deliver: failed, nothing run.
  std::filesystem::remove(program + ".args");
  EXPECT_EQ(SendMail(CXTString<wchar_t>(L"Body"), CXTString<wchar_t>(L"S"), CXTString<wchar_t>(), nullptr, nullptr,
                     true),
            0);
  EXPECT_FALSE(std::filesystem::exists(program + ".args"));

  // A configured program that does not exist leaves mail unavailable.
  setenv("TESSARIN_SENDMAIL", (m_dir + "/not-there").c_str(), 1);
  EXPECT_FALSE(CanSendMail());
}

TEST_F(MailProgramTest, DesktopMailProgramGetsAnArgumentVector) {
  // Without a configured sendmail the backend looks for the desktop's mail program.
  unsetenv("TESSARIN_SENDMAIL");
  const std::string program = Program("xdg-email");
  setenv("PATH", (m_dir + ":/usr/bin:/bin").c_str(), 1);
  EXPECT_TRUE(CanSendMail());
  CXArray<CXTString<wchar_t>> to;
  to.Add(CXTString<wchar_t>(L"support@kelvane.example"));
  CXArray<CXTString<wchar_t>> files;
  files.Add(xFromHostName(Attachment()));
  EXPECT_EQ(SendMail(CXTString<wchar_t>(L"x\"; rm -rf /; \""), CXTString<wchar_t>(L"`id`"),
                     CXTString<wchar_t>(L"user@home.example"), &to, &files, true),
            1);
  // The script prints one argument a line, so this is four arguments: two options, the
  // attachment's path and the address. The quotes, backquotes and semicolons arrive
  // percent-encoded inside the address.
  EXPECT_EQ(ReadFile(program + ".args"), "--utf8\n--attach\n" + m_dir + "/r\xC3\xA9port.zip\n" +
                                             "mailto:support@kelvane.example?subject=%60id%60"
                                             "&body=x%22%3B%20rm%20-rf%20%2F%3B%20%22"
                                             "%0A%0AReply%20to%3A%20user@home.example%0A\n");
  // This folder was never created, so the search finds no mail program and the send below fails
  // with one box.
  setenv("PATH", (m_dir + "/empty").c_str(), 1);
  EXPECT_FALSE(CanSendMail());
  g_boxes = 0;
  EXPECT_EQ(SendMail(CXTString<wchar_t>(L"b"), CXTString<wchar_t>(L"s"), CXTString<wchar_t>(), nullptr, nullptr,
                     false),
            0);
  EXPECT_EQ(g_boxes, 1);
}

}  // namespace
