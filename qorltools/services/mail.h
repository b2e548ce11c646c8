// Mail handed to the user's mail program. CanSendMail tells whether one
// can be used; SendMail hands it a body, a subject, an optional sender,
// recipients and attachments, and the mail program (its compose window,
// or a configured sendmail-compatible program) takes it from there.
//
// The message goes through a backend. The system backend, used unless
// another is installed, runs the program named by TESSARIN_SENDMAIL (an
// absolute path) as "<program> -t -i" with the message in MIME form on its
// input, or else "xdg-email" with a mailto: address of the recipients,
// subject and body, and "--attach" for each file; each is started with an
// argument vector, never through a shell. Addresses are checked first:
// a message with a malformed recipient is not sent, a malformed sender is
// left out. The system backend never sends the sender's address as the
// sender: it adds it to the body as the address to answer.
#pragma once

#include "qorltools/runtime/xarray.h"
#include "qorltools/runtime/xstring.h"

// Results of a backend, as Simple MAPI numbers them.
enum : int {
  MAIL_SUCCESS = 0,
  MAIL_USER_ABORT = 1,
  MAIL_FAILURE = 2,
  MAIL_LOGIN_FAILURE = 3,
  MAIL_UNKNOWN_RECIPIENT = 14,
};

// The prompts of failures, by string id.
inline constexpr unsigned kPromptFailedMailLoad = 61840;
inline constexpr unsigned kPromptInvalidMailSystem = 61841;
inline constexpr unsigned kPromptFailedMailSend = 61842;

// One party or one file of a message, in narrow text of the host (UTF-8).
struct MailRecipient {
  unsigned recipientClass = 0;  // 0 the originator, 1 a "To" recipient
  CXTString<char> name;
  CXTString<char> address;  // "SMTP:" and the address
};

struct MailFile {
  unsigned flags = 2;
  unsigned position = 0xFFFFFFFFu;  // not placed in the text
  CXTString<char> pathName;
  CXTString<char> fileName;
};

struct MailMessage {
  CXTString<char> subject;
  CXTString<char> noteText;
  bool hasOriginator = false;
  MailRecipient originator;
  CXArray<MailRecipient> recipients;
  CXArray<MailFile> files;
};

class CMailBackend {
 public:
  virtual ~CMailBackend() = default;
  // Whether a mail program can be used.
  virtual bool IsAvailable() = 0;
  // Hands the message over and returns one of the results above.
  virtual int Send(const MailMessage& message) = 0;
};

// Installs the backend (null: the system backend). The caller keeps it.
void SetMailBackend(CMailBackend* backend);

bool CanSendMail();
// 1 when the mail program accepted the message, else 0. Unless quiet, a
// failure shows one message box; a cancel or a failed logon shows none.
int SendMail(const CXTString<wchar_t>& body, const CXTString<wchar_t>& subject,
             const CXTString<wchar_t>& senderAddress, CXArray<CXTString<wchar_t>>* recipients,
             CXArray<CXTString<wchar_t>>* attachments, bool quiet);

// A plain address "local@domain" of printable ASCII, without blanks,
// quotes, brackets or separators, at most 254 characters.
bool IsValidMailAddress(const wchar_t* address);

// The pieces the system backend composes, for its tests.
// "mailto:" with the recipients, the subject and the body, every byte
// outside the unreserved characters percent-encoded.
CXTString<char> MailComposeUrl(const MailMessage& message);
// The MIME form handed to a sendmail-compatible program; false when an
// attachment cannot be read. boundary separates the parts.
bool MailComposeMime(const MailMessage& message, const char* boundary, CXTString<char>& text);
