#include "qorltools/services/mail.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "qorltools/runtime/report_hooks.h"
#include "qorltools/runtime/xplatform.h"
#include "qorltools/services/profile_utils.h"

extern char** environ;

namespace {

constexpr size_t kMaxAddressLength = 254;
constexpr size_t kMaxAttachmentSize = 64u << 20;
constexpr unsigned kPromptStyle = 0x30;  // OK, exclamation

CMailBackend* g_backend = nullptr;

std::string Narrow(const CXTString<char>& text) {
  return std::string(static_cast<const char*>(text), static_cast<size_t>(text.GetLength()));
}

CXTString<char> ToHost(const CXTString<wchar_t>& text) {
  const XCW2A narrow(text, xEncodingUtf8);
  const char* p = narrow;
  return CXTString<char>(p != nullptr ? p : "");
}

// The address without its "SMTP:" prefix.
std::string PlainAddress(const CXTString<char>& address) {
  std::string text = Narrow(address);
  return text.compare(0, 5, "SMTP:") == 0 ? text.substr(5) : text;
}

void Prompt(unsigned id, bool quiet) {
  if (quiet) return;
  const wchar_t* fallback = id == kPromptFailedMailLoad     ? L"The mail system could not be loaded."
                            : id == kPromptInvalidMailSystem ? L"The mail system is not valid."
                                                             : L"The mail could not be sent.";
  xMessageBox(LoadResourceString(id, fallback), kPromptStyle, 0);
}

// --- composing -----------------------------------------------------------------

std::string PercentEncode(const std::string& text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~' || c == '@') {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0xF]);
    }
  }
  return out;
}

std::string Base64(const std::string& bytes, bool wrap) {
  static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve(bytes.size() * 4 / 3 + bytes.size() / 57 * 2 + 4);
  for (size_t i = 0; i < bytes.size(); i += 3) {
    const size_t n = bytes.size() - i < 3 ? bytes.size() - i : 3;
    uint32_t group = static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
    if (n > 1) group |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
    if (n > 2) group |= static_cast<unsigned char>(bytes[i + 2]);
    out.push_back(kDigits[(group >> 18) & 63]);
    out.push_back(kDigits[(group >> 12) & 63]);
    out.push_back(n > 1 ? kDigits[(group >> 6) & 63] : '=');
    out.push_back(n > 2 ? kDigits[group & 63] : '=');
    if (wrap && (i / 3 + 1) % 19 == 0 && i + 3 < bytes.size()) out += "\r\n";  // 76 characters a line
  }
  return out;
}

// The body the system backend hands over: the answer address goes at its
// end, never into the sender field.
std::string BodyWithContact(const MailMessage& message) {
  std::string body = Narrow(message.noteText);
  if (message.hasOriginator) body += "\n\nReply to: " + PlainAddress(message.originator.address) + "\n";
  return body;
}

bool ReadWholeFile(const std::string& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  if (size < 0 || static_cast<unsigned long long>(size) > kMaxAttachmentSize) return false;
  in.seekg(0);
  bytes.assign(static_cast<size_t>(size), '\0');
  return static_cast<bool>(in.read(bytes.data(), size));
}

// --- running programs ----------------------------------------------------------

// Runs argv[0] (searched in PATH when it has no '/') with input on its
// standard input; the exit status, or -1 when it could not run.
int RunProgram(const std::vector<std::string>& args, const std::string* input) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  int pipeFds[2] = {-1, -1};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (input != nullptr) {
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
      posix_spawn_file_actions_destroy(&actions);
      return -1;
    }
    posix_spawn_file_actions_adddup2(&actions, pipeFds[0], STDIN_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  }
  pid_t child = 0;
  const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (input != nullptr) close(pipeFds[0]);
  if (spawned != 0) {
    if (input != nullptr) close(pipeFds[1]);
    return -1;
  }
  if (input != nullptr) {
    // A program that stops reading must not kill us with SIGPIPE.
    struct sigaction ignore = {}, previous = {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &previous);
    size_t done = 0;
    while (done < input->size()) {
      const ssize_t n = write(pipeFds[1], input->data() + done, input->size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    close(pipeFds[1]);
    sigaction(SIGPIPE, &previous, nullptr);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool IsExecutable(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

bool FoundInPath(const char* program) {
  const char* path = std::getenv("PATH");
  std::string folders = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  while (start <= folders.size()) {
    size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    const std::string folder = folders.substr(start, end - start);
    if (!folder.empty() && IsExecutable(folder + "/" + program)) return true;
    start = end + 1;
  }
  return false;
}

// The configured sendmail-compatible program, or empty.
std::string SendmailProgram() {
  const char* program = std::getenv("TESSARIN_SENDMAIL");
  return program != nullptr && program[0] == '/' ? std::string(program) : std::string();
}

class SystemMailBackend : public CMailBackend {
 public:
  bool IsAvailable() override {
    const std::string sendmail = SendmailProgram();
    return !sendmail.empty() ? IsExecutable(sendmail) : FoundInPath("xdg-email");
  }

  int Send(const MailMessage& message) override {
    const std::string sendmail = SendmailProgram();
    if (!sendmail.empty()) {
      if (message.recipients.GetSize() == 0) return MAIL_UNKNOWN_RECIPIENT;  // nowhere to deliver it
      std::random_device random;
      const std::string boundary = "=_kelvane_" + std::to_string(random()) + std::to_string(random());
      CXTString<char> text;
      if (!MailComposeMime(message, boundary.c_str(), text)) return MAIL_FAILURE;
      const std::string input = Narrow(text);
      return RunProgram({sendmail, "-t", "-i"}, &input) == 0 ? MAIL_SUCCESS : MAIL_FAILURE;
    }
    std::vector<std::string> args = {"xdg-email", "--utf8"};
    for (int i = 0; i < message.files.GetSize(); ++i) {
      args.push_back("--attach");
      args.push_back(Narrow(message.files[i].pathName));
    }
    args.push_back(Narrow(MailComposeUrl(message)));
    return RunProgram(args, nullptr) == 0 ? MAIL_SUCCESS : MAIL_FAILURE;
  }
};

CMailBackend& Backend() {
  static SystemMailBackend system;
  return g_backend != nullptr ? *g_backend : system;
}

}  // namespace

void SetMailBackend(CMailBackend* backend) { g_backend = backend; }

bool IsValidMailAddress(const wchar_t* address) {
  if (address == nullptr) return false;
  const size_t length = wcslen(address);
  const wchar_t* at = wcschr(address, L'@');
  if (length == 0 || length > kMaxAddressLength || at == nullptr || at == address || at[1] == L'\0' ||
      wcschr(at + 1, L'@') != nullptr || address[0] == L'-' || address[0] == L'.')
    return false;
  for (const wchar_t* p = address; *p != L'\0'; ++p) {
    const wchar_t c = *p;
    if (c <= 0x20 || c >= 0x7F || wcschr(L"\"(),:;<>[\\]", c) != nullptr) return false;
    if (p > at && !(iswalnum(static_cast<wint_t>(c)) || c == L'-' || c == L'.')) return false;
  }
  return true;
}

CXTString<char> MailComposeUrl(const MailMessage& message) {
  std::string url = "mailto:";
  for (int i = 0; i < message.recipients.GetSize(); ++i) {
    if (i > 0) url += ",";
    url += PercentEncode(PlainAddress(message.recipients[i].address));
  }
  url += "?subject=" + PercentEncode(Narrow(message.subject));
  url += "&body=" + PercentEncode(BodyWithContact(message));
  return CXTString<char>(url.c_str());
}

bool MailComposeMime(const MailMessage& message, const char* boundary, CXTString<char>& text) {
  std::string out = "To: ";
  for (int i = 0; i < message.recipients.GetSize(); ++i) {
    if (i > 0) out += ", ";
    out += PlainAddress(message.recipients[i].address);
  }
  // The subject travels encoded, so no character of it can end the header.
  out += "\r\nSubject: =?UTF-8?B?" + Base64(Narrow(message.subject), false) + "?=\r\n";
  out += "MIME-Version: 1.0\r\n";
  out += std::string("Content-Type: multipart/mixed; boundary=\"") + boundary + "\"\r\n\r\n";
  out += std::string("--") + boundary + "\r\n";
  out += "Content-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n\r\n";
  out += Base64(BodyWithContact(message), true) + "\r\n";
  for (int i = 0; i < message.files.GetSize(); ++i) {
    std::string bytes;
    const std::string path = Narrow(message.files[i].pathName);
    if (!ReadWholeFile(path, bytes)) return false;
    const size_t slash = path.find_last_of("/\\");
    const std::string name = PercentEncode(slash == std::string::npos ? path : path.substr(slash + 1));
    out += std::string("--") + boundary + "\r\n";
    out += "Content-Type: application/octet-stream\r\n";
    out += "Content-Disposition: attachment; filename*=UTF-8''" + name + "\r\n";
    out += "Content-Transfer-Encoding: base64\r\n\r\n";
    out += Base64(bytes, true) + "\r\n";
  }
  out += std::string("--") + boundary + "--\r\n";
  text = CXTString<char>(out.c_str());
  return true;
}

bool CanSendMail() { return Backend().IsAvailable(); }

int SendMail(const CXTString<wchar_t>& body, const CXTString<wchar_t>& subject,
             const CXTString<wchar_t>& senderAddress, CXArray<CXTString<wchar_t>>* recipients,
             CXArray<CXTString<wchar_t>>* attachments, bool quiet) {
  CMailBackend& backend = Backend();
  if (!backend.IsAvailable()) {
    Prompt(kPromptFailedMailLoad, quiet);
    return 0;
  }
  const CXWaitCursor wait(true);

  MailMessage message;
  message.subject = ToHost(subject);
  message.noteText = ToHost(body);
  if (!senderAddress.IsEmpty() && IsValidMailAddress(senderAddress)) {
    message.hasOriginator = true;
    message.originator.recipientClass = 0;
    message.originator.address = CXTString<char>("SMTP:") + ToHost(senderAddress);
    message.originator.name = message.originator.address;
  }
  for (int i = 0; recipients != nullptr && i < recipients->GetSize(); ++i) {
    const CXTString<wchar_t>& entry = (*recipients)[i];
    if (!IsValidMailAddress(entry)) {
      Prompt(kPromptFailedMailSend, quiet);
      return 0;
    }
    MailRecipient recipient;
    recipient.recipientClass = 1;
    recipient.name = ToHost(entry);
    recipient.address = CXTString<char>("SMTP:") + recipient.name;
    message.recipients.Add(recipient);
  }
  for (int i = 0; attachments != nullptr && i < attachments->GetSize(); ++i) {
    MailFile file;
    file.pathName = CXTString<char>(xHostPath((*attachments)[i]).c_str());
    file.fileName = file.pathName;
    message.files.Add(file);
  }

  const int result = backend.Send(message);
  if (result != MAIL_SUCCESS && result != MAIL_USER_ABORT && result != MAIL_LOGIN_FAILURE)
    Prompt(kPromptFailedMailSend, quiet);
  return result == MAIL_SUCCESS ? 1 : 0;
}
