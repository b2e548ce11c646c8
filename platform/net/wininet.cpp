/*
 * Provides WinINet calls for HTTP, HTTPS and FTP on top of libcurl. Sessions, connections and
 * transfers are heap objects listed in a locked registry, where a handle is looked up before it is
 * used. HttpOpenRequestW only fills in a transfer; sending configures its libcurl handles and
 * pumps them on the caller's thread until the headers are in, and reads pump further when the
 * buffer runs dry. FTP commands and uploads run as one blocking perform instead, uploads when
 * their handle is closed. Cookies sit in a separate process-wide jar with its own lock.
 */
#include "platform/net/wininet.h"

#include <curl/curl.h>
#include <ifaddrs.h>
#include <net/if.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/win32/unicode_units.h"

namespace {

// --- text ------------------------------------------------------------------------

std::string ToUtf8(const wchar_t* text, size_t length = std::wstring::npos) {
  if (text == nullptr) return {};
  if (length == std::wstring::npos) length = std::wcslen(text);
  return win32_text::ToUtf8(text, length);
}

std::wstring FromUtf8(const std::string& text) { return win32_text::FromUtf8Lenient(text.data(), text.size()); }

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool HasLineBreak(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }

// Copies wide text into a caller's buffer; the length counts characters
// with the terminator on a short buffer, without it on success.
BOOL CopyOut(const std::wstring& text, wchar_t* buffer, DWORD* length) {
  if (length == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // With "abc" a *length of 3 fails and comes back as 4, room for the terminator included; a
  // *length of 4 succeeds and comes back as 3. A null buffer takes the failing branch, which makes
  // it a size query.
  if (buffer == nullptr || *length < text.size() + 1) {
    *length = static_cast<DWORD>(text.size() + 1);
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::wmemcpy(buffer, text.c_str(), text.size() + 1);
  *length = static_cast<DWORD>(text.size());
  return TRUE;
}

// --- handles -----------------------------------------------------------------------

constexpr uint32_t kMagic = 0x4E455448;  // live handle
// A threshold and not a hard cap: OnBody tests it before it appends, so the buffer can end above
// it by up to one chunk.
constexpr size_t kBufferHigh = 1u << 20;  // received bytes at which a transfer pauses

// Common base of what an HINTERNET points at. It has to stay the first base of the derived types,
// because handles travel as void* and are cast straight back to Handle*. The virtual destructor
// lets InternetCloseHandle delete any kind through this type and makes the dynamic_cast in FindAs
// possible.
struct Handle {
  uint32_t magic = kMagic;
  DWORD type = 0;
  DWORD_PTR context = 0;
  DWORD flags = 0;
  // The owning session, or the object itself when it is a session. It is looked up in the registry
  // before use, since a connection or transfer can outlive its session.
  HINTERNET session = nullptr;
  virtual ~Handle() { magic = 0; }
};

struct Session : Handle {
  INTERNET_STATUS_CALLBACK callback = nullptr;
  std::string agent;
  DWORD connectTimeoutMs = 60000;
  DWORD receiveTimeoutMs = 30000;
};

// Holds only what is needed to build URLs and log in; no network connection stays open in it. Each
// transfer and FTP command made from it has libcurl handles of its own.
struct Connection : Handle {
  std::string server;
  INTERNET_PORT port = 0;
  std::string user, password;
  DWORD service = 0;
  // FTP: the current directory, kept on this side; always ends with '/'.
  std::string ftpDirectory = "/";
};

// One transfer: an HTTP request or an FTP file.
struct Transfer : Handle {
  CURL* easy = nullptr;
  CURLM* multi = nullptr;
  // libcurl keeps a pointer to this list and does not copy it, so it has to live as long as easy.
  curl_slist* headerList = nullptr;
  std::string url;
  std::string verb = "GET";
  std::vector<std::string> requestHeaders;
  // Connection settings, kept for a repeated request.
  std::string user, password;
  bool followRedirects = true;
  // State of the transfer.
  bool started = false, headersDone = false, done = false, paused = false;
  CURLcode result = CURLE_OK;
  // Stays 0 until an HTTP status line arrives, and so for FTP throughout; Start relies on this to
  // tell "no answer" from an error answer.
  long status = 0;
  std::string statusLine;
  std::vector<std::string> responseHeaders;  // of the final response
  std::string received;                      // bytes waiting to be read
  size_t receivedOffset = 0;
  unsigned long long position = 0;           // bytes handed to the reader
  unsigned long long rangeStart = 0;         // first byte of this answer
  // Body sent by HttpSendRequestExW and InternetWriteFile.
  bool writing = false;
  // Length announced to HttpSendRequestExW: InternetWriteFile refuses to go past it and
  // HttpEndRequestW to send less.
  DWORD bodyExpected = 0;
  std::string body;
  bool upload = false;  // FTP file opened for writing

  ~Transfer() override { Stop(); }
  // Frees the libcurl objects in the order they depend on each other: easy leaves multi before
  // either is cleaned up, and the header list goes last because easy refers to it. The pointers
  // are reset so that a second call does nothing, which matters when InternetSetFilePointer has
  // emptied an object before its destructor runs.
  void Stop() {
    if (multi != nullptr && easy != nullptr) curl_multi_remove_handle(multi, easy);
    if (easy != nullptr) curl_easy_cleanup(easy);
    if (multi != nullptr) curl_multi_cleanup(multi);
    if (headerList != nullptr) curl_slist_free_all(headerList);
    easy = nullptr;
    multi = nullptr;
    headerList = nullptr;
  }
  size_t Waiting() const { return received.size() - receivedOffset; }
};

std::mutex& RegistryLock() {
  static std::mutex m;
  return m;
}
std::unordered_set<Handle*>& Registry() {
  static auto* r = new std::unordered_set<Handle*>;
  return *r;
}

// Makes an object visible to Find; from then on InternetCloseHandle is what deletes it. Callers do
// this last, once the object is fully set up, so a failed open has nothing to unregister.
template <class T>
T* Enter(T* h) {
  std::lock_guard<std::mutex> lock(RegistryLock());
  Registry().insert(h);
  return h;
}

// Compares the pointer with the registry without dereferencing it, so a value that is not
// registered yields null. The lock covers the lookup only: a handle must not be closed while
// another call is still using it.
Handle* Find(HINTERNET h) {
  std::lock_guard<std::mutex> lock(RegistryLock());
  auto* p = static_cast<Handle*>(h);
  return Registry().count(p) != 0 ? p : nullptr;
}

// Narrows a live handle to the wanted type and sets the last error itself: an unknown value gives
// ERROR_INVALID_HANDLE, a live one of another kind, such as a session passed as a request, gives
// ERROR_INTERNET_INCORRECT_HANDLE_TYPE. Callers just return their failure value.
template <class T>
T* FindAs(HINTERNET h) {
  Handle* p = Find(h);
  T* t = p != nullptr ? dynamic_cast<T*>(p) : nullptr;
  if (t == nullptr) SetLastError(p == nullptr ? ERROR_INVALID_HANDLE : ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
  return t;
}

// Copies the callback under the lock but calls it after the lock is released: the mutex is not
// recursive, so a callback that looked up a handle would otherwise deadlock. A session that is
// already closed means no notification.
void Notify(Handle& h, DWORD status, void* info = nullptr, DWORD infoLength = 0) {
  INTERNET_STATUS_CALLBACK cb = nullptr;
  {
    std::lock_guard<std::mutex> lock(RegistryLock());
    auto* s = static_cast<Handle*>(h.session);
    if (Registry().count(s) != 0) cb = static_cast<Session*>(s)->callback;
  }
  if (cb != nullptr) cb(&h, h.context, status, info, infoLength);
}

void InitCurl() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

DWORD MapCurlError(CURLcode code) {
  switch (code) {
    case CURLE_OK: return ERROR_SUCCESS;
    case CURLE_UNSUPPORTED_PROTOCOL: return ERROR_INTERNET_UNRECOGNIZED_SCHEME;
    case CURLE_URL_MALFORMAT: return ERROR_INTERNET_INVALID_URL;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return ERROR_INTERNET_NAME_NOT_RESOLVED;
    case CURLE_COULDNT_CONNECT: return ERROR_INTERNET_CANNOT_CONNECT;
    case CURLE_OPERATION_TIMEDOUT: return ERROR_INTERNET_TIMEOUT;
    case CURLE_PEER_FAILED_VERIFICATION: return ERROR_INTERNET_SEC_CERT_CN_INVALID;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CACERT_BADFILE: return ERROR_INTERNET_SEC_CERT_ERRORS;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING: return ERROR_INTERNET_CONNECTION_RESET;
    case CURLE_PARTIAL_FILE: return ERROR_INTERNET_CONNECTION_ABORTED;
    case CURLE_LOGIN_DENIED: return ERROR_INTERNET_LOGIN_FAILURE;
    case CURLE_ABORTED_BY_CALLBACK: return ERROR_INTERNET_OPERATION_CANCELLED;
    case CURLE_TOO_MANY_REDIRECTS:
    case CURLE_WEIRD_SERVER_REPLY: return ERROR_HTTP_INVALID_SERVER_RESPONSE;
    case CURLE_REMOTE_FILE_NOT_FOUND:
    case CURLE_QUOTE_ERROR:
    case CURLE_FTP_COULDNT_RETR_FILE:
    case CURLE_UPLOAD_FAILED:
    case CURLE_REMOTE_ACCESS_DENIED: return ERROR_INTERNET_EXTENDED_ERROR;
    default: return ERROR_INTERNET_INTERNAL_ERROR;
  }
}

// libcurl's write callback. A full buffer pauses the transfer; libcurl keeps this chunk and
// delivers it again after Pump resumes, so nothing may be appended on that path. Body bytes also
// prove that the headers are over, which covers FTP, where no HTTP status line or blank line need
// arrive.
size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const size_t n = size * count;
  t.headersDone = true;
  if (t.Waiting() >= kBufferHigh) {
    t.paused = true;
    return CURL_WRITEFUNC_PAUSE;
  }
  if (t.receivedOffset != 0 && t.receivedOffset == t.received.size()) {
    t.received.clear();
    t.receivedOffset = 0;
  }
  t.received.append(data, n);
  return n;
}

// libcurl calls this once per complete header line, for each answer of a redirect chain and for
// interim answers too. A new status line drops the headers collected so far, which leaves those of
// the last answer.
size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const size_t n = size * count;
  std::string line(data, n);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  if (line.compare(0, 5, "HTTP/") == 0) {
    t.responseHeaders.clear();
    t.statusLine = line;
    const size_t sp = line.find(' ');
    t.status = sp == std::string::npos ? 0 : std::strtol(line.c_str() + sp + 1, nullptr, 10);
  } else if (line.empty()) {
    // The end of a final answer's headers; a redirect that is followed and
    // an interim answer go on.
    const bool interim = t.status >= 100 && t.status < 200;
    // 304 is in the 3xx range but is no redirect, so it ends the headers. A 302 with following on
    // does not set headersDone; the next answer, a body or the end of the transfer does.
    const bool followed = t.followRedirects && t.status >= 300 && t.status < 400 && t.status != 304;
    if (!interim && !followed) t.headersDone = true;
  } else {
    t.responseHeaders.push_back(line);
  }
  return n;
}

// The value of a response header (case-insensitive name), or false.
bool HeaderValue(const Transfer& t, const std::string& name, std::string& value, DWORD index = 0) {
  const std::string wanted = Lower(name);
  DWORD seen = 0;
  for (const std::string& h : t.responseHeaders) {
    const size_t colon = h.find(':');
    if (colon == std::string::npos || Lower(h.substr(0, colon)) != wanted) continue;
    // Repeated headers are counted in order: with two Set-Cookie lines, index 0 gives the first
    // and 1 the second.
    if (seen++ != index) continue;
    size_t b = colon + 1;
    while (b < h.size() && (h[b] == ' ' || h[b] == '\t')) ++b;
    value = h.substr(b);
    return true;
  }
  return false;
}

// Parses "Name: value" lines; false for a line without ':' or with a bare
// CR or LF inside it.
bool SplitHeaders(const std::string& text, std::vector<std::string>& out) {
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find("\r\n", pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    // Steps over the CR LF, or stays at the end when the last line has none. Empty lines are
    // skipped below, so a text that ends in CR LF is fine, and an empty text yields no lines.
    pos = end + (end < text.size() ? 2 : 0);
    if (line.empty()) continue;
    // A lone CR or LF might be read by a server as the start of another header, and a NUL would
    // cut the line short once it is passed on as a C string.
    if (HasLineBreak(line) || line.find(':') == std::string::npos || line.find('\0') != std::string::npos) return false;
    out.push_back(line);
  }
  return true;
}

std::string HeaderText(const wchar_t* headers, DWORD length) {
  if (headers == nullptr) return std::string();
  if (length == 0xFFFFFFFF) return ToUtf8(headers);
  return ToUtf8(headers, std::min<size_t>(length, std::wcslen(headers)));
}

const char* kAllowedProtocols = "http,https,ftp,ftps";
const char* kRedirectProtocols = "http,https";

// Sets up the easy handle of a transfer from its fields.
bool Configure(Transfer& t, const Session* session, DWORD connectTimeoutMs, DWORD receiveTimeoutMs) {
  InitCurl();
  t.easy = curl_easy_init();
  t.multi = curl_multi_init();
  if (t.easy == nullptr || t.multi == nullptr) {
    SetLastError(ERROR_INTERNET_OUT_OF_HANDLES);
    return false;
  }
  CURL* e = t.easy;
  curl_easy_setopt(e, CURLOPT_URL, t.url.c_str());
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, kAllowedProtocols);
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, kRedirectProtocols);
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, t.followRedirects ? 1L : 0L);
  curl_easy_setopt(e, CURLOPT_MAXREDIRS, 10L);
  // Peers are always verified against the system's certificates.
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connectTimeoutMs));
  // The receive timeout becomes a stall limit: less than 1 byte per second for the whole period
  // aborts the transfer. libcurl counts in seconds here, so 30000 gives 30, and 500, which divides
  // to 0 and would turn the limit off, is raised to 1. A timeout of 0 sets no limit.
  if (receiveTimeoutMs != 0) {
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, std::max(1L, static_cast<long>(receiveTimeoutMs / 1000)));
  }
  if (session != nullptr && !session->agent.empty()) curl_easy_setopt(e, CURLOPT_USERAGENT, session->agent.c_str());
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &OnBody);
  // libcurl hands this address to the callbacks, so t must not move or die while easy is in use;
  // InternetSetFilePointer sets it anew when it moves easy to another object.
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &OnHeader);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
  if (!t.user.empty()) curl_easy_setopt(e, CURLOPT_USERNAME, t.user.c_str());
  if (!t.password.empty()) curl_easy_setopt(e, CURLOPT_PASSWORD, t.password.c_str());
  // Becomes part of requestHeaders, which is why InternetSetFilePointer filters it out and clears
  // the flag before it repeats a request.
  if (t.flags & INTERNET_FLAG_RELOAD) t.requestHeaders.push_back("Cache-Control: no-cache");
  for (const std::string& h : t.requestHeaders) t.headerList = curl_slist_append(t.headerList, h.c_str());
  if (t.headerList != nullptr) curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.headerList);
  if (t.url.compare(0, 4, "ftp:") == 0 || t.url.compare(0, 5, "ftps:") == 0) {
    curl_easy_setopt(e, CURLOPT_FTP_USE_EPSV, (t.flags & INTERNET_FLAG_PASSIVE) ? 1L : 0L);
    if (!(t.flags & INTERNET_FLAG_PASSIVE)) curl_easy_setopt(e, CURLOPT_FTPPORT, "-");
    curl_easy_setopt(e, CURLOPT_TRANSFERTEXT, (t.flags & INTERNET_FLAG_TRANSFER_ASCII) ? 1L : 0L);
  }
  return true;
}

// Has to run after Configure, which creates easy, and once body is final. POST and PUT take the
// body path even with no body, so that a length of 0 is sent.
void ApplyVerb(Transfer& t) {
  CURL* e = t.easy;
  if (t.verb == "GET") {
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
  } else if (t.verb == "HEAD") {
    curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
  } else {
    curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, t.verb.c_str());
  }
  if (!t.body.empty() || t.verb == "POST" || t.verb == "PUT") {
    // The size must be set first: COPYPOSTFIELDS copies that many bytes, and without it would stop
    // at the first NUL of a binary body. Setting post fields also turns the request into a POST,
    // so other verbs are named again afterwards; a GET with a body goes out as GET.
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t.body.size()));
    curl_easy_setopt(e, CURLOPT_COPYPOSTFIELDS, t.body.c_str());
    if (t.verb != "POST") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, t.verb.c_str());
  }
}

// Drives the transfer until ready() holds or it has ended.
template <class Ready>
void Pump(Transfer& t, Ready ready) {
  if (t.multi == nullptr) return;
  if (!t.started) {
    curl_multi_add_handle(t.multi, t.easy);
    t.started = true;
  }
  while (!ready() && !t.done) {
    // Resuming can call OnBody from within curl_easy_pause, so paused is cleared first; the other
    // order could wipe out a new pause.
    if (t.paused && t.Waiting() < kBufferHigh) {
      t.paused = false;
      curl_easy_pause(t.easy, CURLPAUSE_CONT);
    }
    int running = 0;
    if (curl_multi_perform(t.multi, &running) != CURLM_OK) {
      t.done = true;
      t.result = CURLE_RECV_ERROR;
      break;
    }
    int left = 0;
    while (CURLMsg* m = curl_multi_info_read(t.multi, &left)) {
      if (m->msg == CURLMSG_DONE) {
        t.done = true;
        t.result = m->data.result;
      }
    }
    if (ready() || t.done) break;
    if (t.paused && t.Waiting() >= kBufferHigh) break;  // the reader must make room
    curl_multi_poll(t.multi, nullptr, 0, 100, nullptr);
  }
  // Ends Start's wait for a transfer that brought neither header nor body, such as one that failed
  // to connect.
  if (t.done) t.headersDone = true;
}

// Runs a request up to its response headers; false with the last error when
// it failed before an answer came.
bool Start(Transfer& t) {
  Notify(t, INTERNET_STATUS_REQUEST_SENT);
  Pump(t, [&] { return t.headersDone; });
  // An answer counts as success whatever its status: a 404 leaves status at 404, to be read with
  // HttpQueryInfoW. Data that came before an error also counts, and InternetReadFile reports the
  // error once that data is used up.
  if (t.done && t.result != CURLE_OK && t.Waiting() == 0 && t.status == 0) {
    SetLastError(MapCurlError(t.result));
    return false;
  }
  Notify(t, INTERNET_STATUS_RESPONSE_RECEIVED);
  return true;
}

// --- URLs ----------------------------------------------------------------------------

struct SchemeName {
  const char* name;
  INTERNET_SCHEME scheme;
  INTERNET_PORT port;
};
constexpr SchemeName kSchemes[] = {
    {"ftp", INTERNET_SCHEME_FTP, 21},      {"gopher", INTERNET_SCHEME_GOPHER, 70},
    {"http", INTERNET_SCHEME_HTTP, 80},    {"https", INTERNET_SCHEME_HTTPS, 443},
    {"file", INTERNET_SCHEME_FILE, 0},     {"news", INTERNET_SCHEME_NEWS, 0},
    {"mailto", INTERNET_SCHEME_MAILTO, 0},
};

// Rejects instead of truncating, and keeps one place for the terminator: a capacity of 32 takes up
// to 31 characters.
bool FitInto(const std::wstring& s, wchar_t* out, size_t capacity) {
  if (s.size() >= capacity) return false;
  std::wmemcpy(out, s.c_str(), s.size() + 1);
  return true;
}

int HexValue(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  return -1;
}

// The FTP path of a name relative to a connection's current directory.
std::string FtpPath(const Connection& c, const wchar_t* name) {
  std::string n = ToUtf8(name);
  // In "/pub/", "a.txt" becomes "/pub/a.txt" while "/x" stays as it is; no separator is added
  // because ftpDirectory ends with one.
  if (!n.empty() && n[0] == '/') return n;
  return c.ftpDirectory + n;
}

std::string FtpUrl(const Connection& c, const std::string& path) {
  std::string url = "ftp://" + c.server;
  if (c.port != 0) url += ":" + std::to_string(c.port);
  // "//" keeps the path absolute on the server, whatever the login folder.
  url += "/" + (path.empty() || path[0] != '/' ? "/" + path : path);
  return url;
}

Transfer* NewTransfer(Handle& parent, DWORD type, DWORD flags, DWORD_PTR context) {
  auto* t = new Transfer;
  t->type = type;
  t->flags = flags;
  t->context = context;
  t->session = parent.session;
  return t;
}

// Null means that the session has been closed; ConfigureFromSession then falls back to the same
// timeouts a new Session has, and no agent is set.
const Session* SessionOf(const Handle& h) {
  std::lock_guard<std::mutex> lock(RegistryLock());
  auto* s = static_cast<Handle*>(h.session);
  return Registry().count(s) != 0 ? static_cast<const Session*>(s) : nullptr;
}

bool ConfigureFromSession(Transfer& t) {
  const Session* s = SessionOf(t);
  const DWORD connectMs = s != nullptr ? s->connectTimeoutMs : 60000;
  const DWORD receiveMs = s != nullptr ? s->receiveTimeoutMs : 30000;
  return Configure(t, s, connectMs, receiveMs);
}

// Runs one FTP operation without data (quote commands) on a connection.
BOOL FtpQuote(Connection& c, const std::vector<std::string>& commands, std::string* lastReply = nullptr) {
  for (const std::string& cmd : commands) {
    if (HasLineBreak(cmd)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
  }
  // Each call logs in afresh with a transfer of its own and drops the connection at the end, so
  // server-side state such as the working directory does not carry over to the next call. Commands
  // that depend on each other have to be passed together.
  Transfer t;
  t.url = FtpUrl(c, c.ftpDirectory);
  t.user = c.user;
  t.password = c.password;
  t.flags = c.flags;
  t.session = c.session;
  if (!ConfigureFromSession(t)) return FALSE;
  curl_slist* quote = nullptr;
  for (const std::string& cmd : commands) quote = curl_slist_append(quote, cmd.c_str());
  // The commands run after login, and NOBODY leaves out the data transfer. An empty list just logs
  // in, which InternetConnectW uses to test the credentials. libcurl does not copy the list, so it
  // is freed only after the perform.
  curl_easy_setopt(t.easy, CURLOPT_QUOTE, quote);
  curl_easy_setopt(t.easy, CURLOPT_NOBODY, 1L);
  const CURLcode r = curl_easy_perform(t.easy);
  curl_slist_free_all(quote);
  (void)lastReply;
  if (r != CURLE_OK) {
    SetLastError(MapCurlError(r));
    return FALSE;
  }
  return TRUE;
}

// The connected-state override of the tests: -1 none, 0 offline, 1 online.
std::atomic<int> g_connectedOverride{-1};

// The process-wide cookie jar: host → name → value.
std::mutex& CookieLock() {
  static std::mutex m;
  return m;
}
std::map<std::string, std::map<std::string, std::string>>& Cookies() {
  static auto* jar = new std::map<std::string, std::map<std::string, std::string>>;
  return *jar;
}
std::string CookieHost(const wchar_t* url) {
  // An unusable URL gives an empty host, which both cookie calls treat as failure. Scheme, port
  // and path play no part in the key, and lower case makes "Example" and "example" one host.
  auto parts = std::make_unique<INTERNET_URL_PARTS>();
  if (url == nullptr || !InternetCrackUrlW(url, *parts)) return std::string();
  return Lower(ToUtf8(parts->host));
}

}  // namespace

// --- sessions and handles ------------------------------------------------------------

HINTERNET InternetOpenW(const wchar_t* agent, DWORD accessType, const wchar_t* proxy, const wchar_t* proxyBypass,
                        DWORD flags) {
  (void)proxyBypass;
  if (accessType == INTERNET_OPEN_TYPE_PROXY && (proxy == nullptr || *proxy == 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  InitCurl();
  auto* s = new Session;
  s->type = INTERNET_HANDLE_TYPE_INTERNET;
  s->flags = flags;
  s->agent = ToUtf8(agent);
  s->session = s;
  return Enter(s);
}

BOOL InternetCloseHandle(HINTERNET handle) {
  Handle* h = Find(handle);
  if (h == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  Notify(*h, INTERNET_STATUS_HANDLE_CLOSING);
  BOOL ok = TRUE;
  if (auto* t = dynamic_cast<Transfer*>(h); t != nullptr && t->upload) {
    // An FTP file written through InternetWriteFile goes up now.
    t->upload = false;
    // Uploads bypass Pump: FtpOpenFileW left easy out of multi, which is what allows
    // curl_easy_perform here. source may live on the stack because the read callback runs only
    // inside that call.
    curl_easy_setopt(t->easy, CURLOPT_UPLOAD, 1L);
    struct Source {
      const std::string* data;
      size_t at;
    } source{&t->body, 0};
    curl_easy_setopt(t->easy, CURLOPT_READFUNCTION,
                     +[](char* out, size_t size, size_t count, void* user) -> size_t {
                       auto& s = *static_cast<Source*>(user);
                       const size_t n = std::min(size * count, s.data->size() - s.at);
                       std::memcpy(out, s.data->data() + s.at, n);
                       s.at += n;
                       return n;
                     });
    curl_easy_setopt(t->easy, CURLOPT_READDATA, &source);
    curl_easy_setopt(t->easy, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(t->body.size()));
    const CURLcode r = curl_easy_perform(t->easy);
    if (r != CURLE_OK) {
      SetLastError(MapCurlError(r));
      ok = FALSE;
    }
  }
  {
    std::lock_guard<std::mutex> lock(RegistryLock());
    Registry().erase(h);
  }
  delete h;
  return ok;
}

INTERNET_STATUS_CALLBACK InternetSetStatusCallbackW(HINTERNET session, INTERNET_STATUS_CALLBACK callback) {
  // Lookup and swap share one lock, as Notify reads callback under it. That rules out FindAs here,
  // which would try to take the same lock again.
  std::lock_guard<std::mutex> lock(RegistryLock());
  auto* h = static_cast<Handle*>(session);
  if (Registry().count(h) == 0 || h->type != INTERNET_HANDLE_TYPE_INTERNET) {
    SetLastError(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
    return INTERNET_INVALID_STATUS_CALLBACK;
  }
  auto* s = static_cast<Session*>(h);
  INTERNET_STATUS_CALLBACK before = s->callback;
  s->callback = callback;
  return before;
}

HINTERNET InternetGetSessionOfHandle(HINTERNET handle) {
  Handle* h = Find(handle);
  return h != nullptr ? h->session : nullptr;
}

BOOL InternetQueryOptionW(HINTERNET handle, DWORD option, void* buffer, DWORD* length) {
  Handle* h = Find(handle);
  if (h == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (length == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Common size rule of the options: a null or short buffer fails and gets the needed size in
  // *length, a success reports the size written.
  auto give = [&](const void* value, DWORD size) {
    if (buffer == nullptr || *length < size) {
      *length = size;
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return FALSE;
    }
    std::memcpy(buffer, value, size);
    *length = size;
    return TRUE;
  };
  auto* s = dynamic_cast<Session*>(h);
  switch (option) {
    case INTERNET_OPTION_HANDLE_TYPE: return give(&h->type, sizeof(DWORD));
    case INTERNET_OPTION_CONTEXT_VALUE: return give(&h->context, sizeof(DWORD_PTR));
    case INTERNET_OPTION_CONNECT_TIMEOUT:
      if (s != nullptr) return give(&s->connectTimeoutMs, sizeof(DWORD));
      break;
    case INTERNET_OPTION_RECEIVE_TIMEOUT:
      if (s != nullptr) return give(&s->receiveTimeoutMs, sizeof(DWORD));
      break;
    default: break;
  }
  SetLastError(ERROR_INTERNET_INVALID_OPERATION);
  return FALSE;
}

BOOL InternetSetOptionW(HINTERNET handle, DWORD option, void* buffer, DWORD length) {
  Handle* h = Find(handle);
  if (h == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  auto* s = dynamic_cast<Session*>(h);
  if (buffer == nullptr || length < sizeof(DWORD)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD value = 0;
  std::memcpy(&value, buffer, sizeof value);
  switch (option) {
    case INTERNET_OPTION_CONTEXT_VALUE:
      if (length >= sizeof(DWORD_PTR)) {
        std::memcpy(&h->context, buffer, sizeof(DWORD_PTR));
        return TRUE;
      }
      break;
    case INTERNET_OPTION_CONNECT_TIMEOUT:
      if (s != nullptr) {
        s->connectTimeoutMs = value;
        return TRUE;
      }
      break;
    case INTERNET_OPTION_RECEIVE_TIMEOUT:
      if (s != nullptr) {
        s->receiveTimeoutMs = value;
        return TRUE;
      }
      break;
    default: break;
  }
  SetLastError(ERROR_INTERNET_INVALID_OPERATION);
  return FALSE;
}

// --- URLs ----------------------------------------------------------------------------

BOOL InternetCrackUrlW(const wchar_t* url, INTERNET_URL_PARTS& parts) {
  parts = INTERNET_URL_PARTS{};
  if (url == nullptr) {
    SetLastError(ERROR_INTERNET_INVALID_URL);
    return FALSE;
  }
  const std::wstring u(url);
  const size_t colon = u.find(L':');
  // A scheme has 1 to 31 characters, so it fits the 32 places of schemeName and FitInto's result
  // needs no check below.
  if (colon == std::wstring::npos || colon == 0 || colon >= 32) {
    SetLastError(ERROR_INTERNET_UNRECOGNIZED_SCHEME);
    return FALSE;
  }
  for (size_t i = 0; i < colon; ++i) {
    const wchar_t c = u[i];
    if (!(std::iswalnum(c) || c == L'+' || c == L'-' || c == L'.') || c > 0x7F) {
      SetLastError(ERROR_INTERNET_UNRECOGNIZED_SCHEME);
      return FALSE;
    }
  }
  std::wstring scheme = u.substr(0, colon);
  for (wchar_t& c : scheme) c = static_cast<wchar_t>(std::towlower(c));
  FitInto(scheme, parts.schemeName, 32);
  parts.scheme = INTERNET_SCHEME_UNKNOWN;
  for (const SchemeName& s : kSchemes) {
    if (scheme == FromUtf8(s.name)) {
      parts.scheme = s.scheme;
      parts.port = s.port;
    }
  }
  std::wstring rest = u.substr(colon + 1);
  if (rest.compare(0, 2, L"//") == 0) {
    rest = rest.substr(2);
    const size_t end = rest.find_first_of(L"/?#");
    std::wstring authority = rest.substr(0, end);
    rest = end == std::wstring::npos ? std::wstring() : rest.substr(end);
    // The last "@" splits: in "a@b:pw@host" the user is "a@b" and the password "pw".
    const size_t at = authority.rfind(L'@');
    if (at != std::wstring::npos) {
      std::wstring userInfo = authority.substr(0, at);
      authority = authority.substr(at + 1);
      const size_t c = userInfo.find(L':');
      if (!FitInto(userInfo.substr(0, c), parts.user, 256) ||
          (c != std::wstring::npos && !FitInto(userInfo.substr(c + 1), parts.password, 256))) {
        SetLastError(ERROR_INTERNET_INVALID_URL);
        return FALSE;
      }
    }
    const size_t portColon = authority.rfind(L':');
    // A colon inside an IPv6 literal is no port separator: "[::1]" has a "]" after its last colon
    // and stays whole, "[::1]:8080" has none and splits.
    if (portColon != std::wstring::npos && authority.find(L']', portColon) == std::wstring::npos) {
      const std::wstring portText = authority.substr(portColon + 1);
      authority = authority.substr(0, portColon);
      if (!portText.empty()) {
        unsigned long port = 0;
        for (wchar_t c : portText) {
          // Checked at each digit, so a long number cannot overflow: "65536" fails at its last
          // digit, when 6553 * 10 + 6 exceeds 65535.
          if (c < L'0' || c > L'9' || (port = port * 10 + (c - L'0')) > 65535) {
            SetLastError(ERROR_INTERNET_INVALID_URL);
            return FALSE;
          }
        }
        parts.port = static_cast<INTERNET_PORT>(port);
      }
    }
    if (!FitInto(authority, parts.host, 2084)) {
      SetLastError(ERROR_INTERNET_INVALID_URL);
      return FALSE;
    }
  }
  if (!FitInto(rest, parts.path, 2084)) {
    SetLastError(ERROR_INTERNET_INVALID_URL);
    return FALSE;
  }
  return TRUE;
}

BOOL InternetCanonicalizeUrlW(const wchar_t* url, wchar_t* buffer, DWORD* length, DWORD flags) {
  (void)flags;
  if (url == nullptr || length == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::wstring u(url);
  // Collapse "." and ".." segments of the path (before any query).
  const size_t schemeEnd = u.find(L"://");
  const size_t pathStart = schemeEnd == std::wstring::npos ? std::wstring::npos : u.find(L'/', schemeEnd + 3);
  if (pathStart != std::wstring::npos) {
    const size_t queryStart = u.find_first_of(L"?#", pathStart);
    std::wstring path = u.substr(pathStart, queryStart == std::wstring::npos ? std::wstring::npos : queryStart - pathStart);
    std::vector<std::wstring> segments;
    size_t p = 1;
    while (true) {
      const size_t slash = path.find(L'/', p);
      std::wstring seg = path.substr(p, slash == std::wstring::npos ? std::wstring::npos : slash - p);
      // Segments work as a stack: "/a/b/../c" pushes a and b, drops b and pushes c, giving "/a/c".
      // At the root ".." has nothing to drop and is ignored. When the path ends in "." or "..", an
      // empty segment keeps the trailing slash: "/a/b/.." becomes "/a/".
      if (seg == L"..") {
        if (!segments.empty()) segments.pop_back();
        if (slash == std::wstring::npos) segments.emplace_back();
      } else if (seg == L".") {
        if (slash == std::wstring::npos) segments.emplace_back();
      } else {
        segments.push_back(seg);
      }
      if (slash == std::wstring::npos) break;
      p = slash + 1;
    }
    std::wstring joined;
    for (const std::wstring& s : segments) joined += L"/" + s;
    if (joined.empty()) joined = L"/";
    u = u.substr(0, pathStart) + joined + (queryStart == std::wstring::npos ? std::wstring() : u.substr(queryStart));
  }
  std::wstring out;
  for (wchar_t c : u) {
    // Escapes controls, spaces and non-ASCII characters as UTF-8 bytes, so a space becomes %20 and
    // é becomes %C3%A9. "%" is left alone, which keeps text that is already escaped from being
    // escaped twice.
    if (c <= 0x20 || c >= 0x7F) {
      for (unsigned char b : ToUtf8(&c, 1)) {
        wchar_t hex[4];
        std::swprintf(hex, 4, L"%%%02X", b);
        out += hex;
      }
    } else {
      out += c;
    }
  }
  return CopyOut(out, buffer, length);
}

BOOL InternetUnescapeW(const wchar_t* text, wchar_t* buffer, DWORD* length) {
  if (text == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Collects bytes and decodes them as UTF-8 only at the end, because one character can span
  // several escapes: %C3%A9 is a single é.
  std::string bytes;
  for (size_t i = 0; text[i] != 0; ++i) {
    if (text[i] != L'%') {
      bytes += ToUtf8(text + i, 1);
      continue;
    }
    // The second digit is looked at only if the first is valid, so "%" or "%4" at the end of the
    // text does not read past the terminator; both are refused as malformed.
    const int hi = text[i + 1] != 0 ? HexValue(text[i + 1]) : -1;
    const int lo = hi >= 0 && text[i + 2] != 0 ? HexValue(text[i + 2]) : -1;
    if (hi < 0 || lo < 0) {
      SetLastError(ERROR_INTERNET_INVALID_URL);
      return FALSE;
    }
    bytes += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return CopyOut(FromUtf8(bytes), buffer, length);
}

HINTERNET InternetOpenUrlW(HINTERNET session, const wchar_t* url, const wchar_t* headers, DWORD headersLength,
                           DWORD flags, DWORD_PTR context) {
  auto* s = FindAs<Session>(session);
  if (s == nullptr) return nullptr;
  auto parts = std::make_unique<INTERNET_URL_PARTS>();
  if (url == nullptr || !InternetCrackUrlW(url, *parts)) return nullptr;
  if (parts->scheme != INTERNET_SCHEME_HTTP && parts->scheme != INTERNET_SCHEME_HTTPS &&
      parts->scheme != INTERNET_SCHEME_FTP) {
    SetLastError(ERROR_INTERNET_UNRECOGNIZED_SCHEME);
    return nullptr;
  }
  std::vector<std::string> lines;
  if (!SplitHeaders(HeaderText(headers, headersLength), lines)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const bool ftp = parts->scheme == INTERNET_SCHEME_FTP;
  std::unique_ptr<Transfer> t(NewTransfer(*s, ftp ? INTERNET_HANDLE_TYPE_FTP_FILE : INTERNET_HANDLE_TYPE_HTTP_REQUEST,
                                          flags | (ftp ? INTERNET_FLAG_PASSIVE : 0), context));
  t->url = ToUtf8(url);
  t->requestHeaders = lines;
  t->followRedirects = !(flags & INTERNET_FLAG_NO_AUTO_REDIRECT);
  if (!ConfigureFromSession(*t)) return nullptr;
  ApplyVerb(*t);
  if (!Start(*t)) return nullptr;
  return Enter(t.release());
}

// --- HTTP ------------------------------------------------------------------------------

HINTERNET InternetConnectW(HINTERNET session, const wchar_t* server, INTERNET_PORT port, const wchar_t* user,
                           const wchar_t* password, DWORD service, DWORD flags, DWORD_PTR context) {
  auto* s = FindAs<Session>(session);
  if (s == nullptr) return nullptr;
  const std::string name = ToUtf8(server);
  // The name is pasted into URLs, where one of these characters would end the host part or change
  // which host is meant.
  if (name.empty() || name.find_first_of("/\\?#@ \r\n") != std::string::npos ||
      (service != INTERNET_SERVICE_HTTP && service != INTERNET_SERVICE_FTP)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* c = new Connection;
  c->type = service == INTERNET_SERVICE_FTP ? INTERNET_HANDLE_TYPE_CONNECT_FTP : INTERNET_HANDLE_TYPE_CONNECT_HTTP;
  c->service = service;
  c->server = name;
  c->port = port;
  c->user = ToUtf8(user);
  c->password = ToUtf8(password);
  c->flags = flags;
  c->context = context;
  c->session = session;
  if (service == INTERNET_SERVICE_FTP) {
    // An FTP connection logs in at once, as the server expects.
    if (!FtpQuote(*c, {})) {
      delete c;
      return nullptr;
    }
  }
  return Enter(c);
}

HINTERNET HttpOpenRequestW(HINTERNET connection, const wchar_t* verb, const wchar_t* object, const wchar_t* version,
                           const wchar_t* referrer, const wchar_t** acceptTypes, DWORD flags, DWORD_PTR context) {
  auto* c = FindAs<Connection>(connection);
  if (c == nullptr) return nullptr;
  if (c->service != INTERNET_SERVICE_HTTP) {
    SetLastError(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
    return nullptr;
  }
  std::string v = verb != nullptr && *verb != 0 ? ToUtf8(verb) : std::string("GET");
  std::string path = ToUtf8(object);
  if (path.empty() || path[0] != '/') path = "/" + path;
  for (char ch : v + path) {
    if (static_cast<unsigned char>(ch) <= 0x20) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
  }
  std::unique_ptr<Transfer> t(NewTransfer(*c, INTERNET_HANDLE_TYPE_HTTP_REQUEST, flags, context));
  t->verb = v;
  const bool secure = (flags & INTERNET_FLAG_SECURE) != 0 || c->port == INTERNET_DEFAULT_HTTPS_PORT;
  t->url = std::string(secure ? "https://" : "http://") + c->server;
  if (c->port != 0) t->url += ":" + std::to_string(c->port);
  t->url += path;
  t->user = c->user;
  t->password = c->password;
  t->followRedirects = !(flags & INTERNET_FLAG_NO_AUTO_REDIRECT);
  if (referrer != nullptr && *referrer != 0) t->requestHeaders.push_back("Referer: " + ToUtf8(referrer));
  if (acceptTypes != nullptr) {
    std::string accept;
    for (const wchar_t** a = acceptTypes; *a != nullptr; ++a) accept += (accept.empty() ? "" : ", ") + ToUtf8(*a);
    if (!accept.empty() && !HasLineBreak(accept)) t->requestHeaders.push_back("Accept: " + accept);
  }
  (void)version;
  return Enter(t.release());
}

BOOL HttpAddRequestHeadersW(HINTERNET request, const wchar_t* headers, DWORD length, DWORD modifiers) {
  auto* t = FindAs<Transfer>(request);
  if (t == nullptr) return FALSE;
  std::vector<std::string> lines;
  // Headers go into libcurl's list when the request is sent, so later additions would have no
  // effect and are refused. All lines are parsed first; a bad one leaves the request unchanged.
  if (t->started || !SplitHeaders(HeaderText(headers, length), lines)) {
    SetLastError(t->started ? ERROR_INTERNET_INVALID_OPERATION : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  for (const std::string& line : lines) {
    if (modifiers & HTTP_ADDREQ_FLAG_REPLACE) {
      const std::string name = Lower(line.substr(0, line.find(':')));
      // Removes all headers of that name, whatever their case. This runs for each line, so of two
      // lines with the same name in one call only the last survives.
      std::erase_if(t->requestHeaders,
                    [&](const std::string& h) { return Lower(h.substr(0, h.find(':'))) == name; });
    }
    t->requestHeaders.push_back(line);
  }
  return TRUE;
}

namespace {
BOOL SendNow(Transfer& t) {
  if (!ConfigureFromSession(t)) return FALSE;
  ApplyVerb(t);
  return Start(t) ? TRUE : FALSE;
}
}  // namespace

BOOL HttpSendRequestW(HINTERNET request, const wchar_t* headers, DWORD headersLength, const void* optional,
                      DWORD optionalLength) {
  auto* t = FindAs<Transfer>(request);
  if (t == nullptr) return FALSE;
  if (t->started || t->type != INTERNET_HANDLE_TYPE_HTTP_REQUEST) {
    SetLastError(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
    return FALSE;
  }
  std::vector<std::string> lines;
  if (!SplitHeaders(HeaderText(headers, headersLength), lines)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  t->requestHeaders.insert(t->requestHeaders.end(), lines.begin(), lines.end());
  if (optional != nullptr && optionalLength != 0) t->body.assign(static_cast<const char*>(optional), optionalLength);
  return SendNow(*t);
}

BOOL HttpSendRequestExW(HINTERNET request, DWORD totalLength, DWORD flags, DWORD_PTR context) {
  (void)flags;
  (void)context;
  auto* t = FindAs<Transfer>(request);
  if (t == nullptr) return FALSE;
  if (t->started || t->writing || t->type != INTERNET_HANDLE_TYPE_HTTP_REQUEST) {
    SetLastError(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
    return FALSE;
  }
  // Nothing is sent yet: from here InternetWriteFile gathers the body in memory, and
  // HttpEndRequestW sends it.
  t->writing = true;
  t->bodyExpected = totalLength;
  t->body.clear();
  return TRUE;
}

BOOL HttpEndRequestW(HINTERNET request, DWORD flags, DWORD_PTR context) {
  (void)flags;
  (void)context;
  auto* t = FindAs<Transfer>(request);
  if (t == nullptr) return FALSE;
  if (!t->writing) {
    SetLastError(ERROR_INTERNET_INVALID_OPERATION);
    return FALSE;
  }
  // Cleared before the length check, so after a mismatch the caller has to begin again with
  // HttpSendRequestExW, which empties the body.
  t->writing = false;
  if (t->body.size() != t->bodyExpected) {
    SetLastError(ERROR_INTERNET_INVALID_OPERATION);
    return FALSE;
  }
  return SendNow(*t);
}

BOOL HttpQueryInfoW(HINTERNET request, DWORD level, void* buffer, DWORD* length, DWORD* index) {
  auto* t = FindAs<Transfer>(request);
  if (t == nullptr) return FALSE;
  if (length == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!t->started || t->type != INTERNET_HANDLE_TYPE_HTTP_REQUEST) {
    SetLastError(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
    return FALSE;
  }
  // The low 16 bits choose the item, the bits above them the output form. index picks among
  // repeated headers and is advanced on success, so asking for one header in a loop until
  // ERROR_HTTP_HEADER_NOT_FOUND walks through its values.
  const DWORD what = level & 0xFFFF;
  const DWORD at = index != nullptr ? *index : 0;
  std::string value;
  bool found = false;
  switch (what) {
    case HTTP_QUERY_STATUS_CODE:
      found = t->status != 0;
      value = std::to_string(t->status);
      break;
    case HTTP_QUERY_STATUS_TEXT: {
      // Finds the second space: in "HTTP/1.1 404 Not Found" it is at 12, which gives "Not Found".
      // A status line without a second space counts as not found.
      const size_t sp = t->statusLine.find(' ', t->statusLine.find(' ') + 1);
      found = sp != std::string::npos;
      if (found) value = t->statusLine.substr(sp + 1);
      break;
    }
    case HTTP_QUERY_RAW_HEADERS_CRLF:
      found = !t->statusLine.empty();
      value = t->statusLine + "\r\n";
      for (const std::string& h : t->responseHeaders) value += h + "\r\n";
      value += "\r\n";
      break;
    case HTTP_QUERY_CONTENT_TYPE: found = HeaderValue(*t, "Content-Type", value, at); break;
    case HTTP_QUERY_CONTENT_LENGTH: found = HeaderValue(*t, "Content-Length", value, at); break;
    case HTTP_QUERY_LAST_MODIFIED: found = HeaderValue(*t, "Last-Modified", value, at); break;
    case HTTP_QUERY_LOCATION: found = HeaderValue(*t, "Location", value, at); break;
    case HTTP_QUERY_CUSTOM:
      if (buffer != nullptr) found = HeaderValue(*t, ToUtf8(static_cast<const wchar_t*>(buffer)), value, at);
      break;
    default: break;
  }
  if (!found) {
    SetLastError(ERROR_HTTP_HEADER_NOT_FOUND);
    return FALSE;
  }
  if (level & HTTP_QUERY_FLAG_NUMBER) {
    char* end = nullptr;
    const unsigned long long n = std::strtoull(value.c_str(), &end, 10);
    if (end == value.c_str() || n > 0xFFFFFFFFull) {
      SetLastError(ERROR_HTTP_INVALID_HEADER);
      return FALSE;
    }
    if (buffer == nullptr || *length < sizeof(DWORD)) {
      *length = sizeof(DWORD);
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return FALSE;
    }
    const DWORD d = static_cast<DWORD>(n);
    std::memcpy(buffer, &d, sizeof d);
    *length = sizeof d;
  } else if (level & HTTP_QUERY_FLAG_SYSTEMTIME) {
    const time_t when = curl_getdate(value.c_str(), nullptr);
    if (when < 0) {
      SetLastError(ERROR_HTTP_INVALID_HEADER);
      return FALSE;
    }
    if (buffer == nullptr || *length < 16) {
      *length = 16;
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return FALSE;
    }
    tm parts{};
    gmtime_r(&when, &parts);
    // The eight 16-bit fields of SYSTEMTIME in order, 16 bytes in all. tm counts years from 1900
    // and months from 0, hence the additions; the milliseconds are 0.
    const WORD st[8] = {static_cast<WORD>(parts.tm_year + 1900), static_cast<WORD>(parts.tm_mon + 1),
                        static_cast<WORD>(parts.tm_wday),        static_cast<WORD>(parts.tm_mday),
                        static_cast<WORD>(parts.tm_hour),        static_cast<WORD>(parts.tm_min),
                        static_cast<WORD>(parts.tm_sec),         0};
    std::memcpy(buffer, st, 16);
    *length = 16;
  } else {
    const std::wstring wide = FromUtf8(value);
    // Sizes are in bytes here, not characters: "text/html" with a 4-byte wchar_t needs 40 bytes,
    // and on success 36 is reported, without the terminator.
    const DWORD bytes = static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t));
    if (buffer == nullptr || *length < bytes) {
      *length = bytes;
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return FALSE;
    }
    std::memcpy(buffer, wide.c_str(), bytes);
    *length = bytes - sizeof(wchar_t);
  }
  if (index != nullptr) ++*index;
  return TRUE;
}

// --- reading and writing ---------------------------------------------------------------

BOOL InternetReadFile(HINTERNET file, void* buffer, DWORD count, DWORD* read) {
  auto* t = FindAs<Transfer>(file);
  if (t == nullptr || read == nullptr) {
    if (t != nullptr) SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *read = 0;
  if (!t->started || t->writing || t->upload) {
    SetLastError(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
    return FALSE;
  }
  if (count == 0) return TRUE;
  if (buffer == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto* out = static_cast<unsigned char*>(buffer);
  while (*read < count) {
    // Fills the buffer as far as the transfer allows, so less than count comes back only at the
    // end or on an error. The lambda stops Pump at the first waiting bytes, and if none wait after
    // it, the transfer has ended.
    Pump(*t, [&] { return t->Waiting() != 0; });
    const size_t n = std::min<size_t>(count - *read, t->Waiting());
    if (n == 0) break;
    std::memcpy(out + *read, t->received.data() + t->receivedOffset, n);
    t->receivedOffset += n;
    *read += static_cast<DWORD>(n);
    t->position += n;
  }
  // An error after some bytes were copied is held back: this call returns them as a success, and
  // the next one, which finds nothing, reports the error. The regular end is TRUE with *read 0.
  if (*read == 0 && t->done && t->result != CURLE_OK) {
    SetLastError(MapCurlError(t->result));
    return FALSE;
  }
  if (*read == 0 && t->done) Notify(*t, INTERNET_STATUS_REQUEST_COMPLETE);
  return TRUE;
}

BOOL InternetWriteFile(HINTERNET file, const void* data, DWORD count, DWORD* written) {
  auto* t = FindAs<Transfer>(file);
  if (t == nullptr || written == nullptr) {
    if (t != nullptr) SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *written = 0;
  if (!t->writing && !t->upload) {
    SetLastError(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
    return FALSE;
  }
  if (count != 0 && data == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // All or nothing: a piece that would exceed the announced length is refused whole. FTP uploads
  // have no announced length and skip this test.
  if (t->writing && t->body.size() + count > t->bodyExpected) {
    SetLastError(ERROR_INTERNET_INVALID_OPERATION);
    return FALSE;
  }
  // Only memory is filled here. An HTTP body leaves with HttpEndRequestW, an FTP file when its
  // handle is closed, so network errors show up there.
  t->body.append(static_cast<const char*>(data), count);
  *written = count;
  return TRUE;
}

BOOL InternetQueryDataAvailable(HINTERNET file, DWORD* available, DWORD flags, DWORD_PTR context) {
  (void)flags;
  (void)context;
  auto* t = FindAs<Transfer>(file);
  if (t == nullptr) return FALSE;
  if (available == nullptr || !t->started) {
    SetLastError(available == nullptr ? ERROR_INVALID_PARAMETER : ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
    return FALSE;
  }
  Pump(*t, [&] { return t->Waiting() != 0; });
  *available = static_cast<DWORD>(std::min<size_t>(t->Waiting(), 0xFFFFFFFFu));
  if (*available == 0 && t->done && t->result != CURLE_OK) {
    SetLastError(MapCurlError(t->result));
    return FALSE;
  }
  return TRUE;
}

DWORD InternetSetFilePointer(HINTERNET file, LONG distance, LONG* distanceHigh, DWORD method, DWORD_PTR context) {
  (void)context;
  auto* t = FindAs<Transfer>(file);
  if (t == nullptr) return INVALID_SET_FILE_POINTER;
  if (!t->started || t->writing || t->upload || (t->verb != "GET" && t->type == INTERNET_HANDLE_TYPE_HTTP_REQUEST)) {
    SetLastError(ERROR_INTERNET_INVALID_OPERATION);
    return INVALID_SET_FILE_POINTER;
  }
  // The two halves form one signed 64-bit number: high 1 with low 0 is 4294967296, and high -1
  // with low -10 is -10. Without distanceHigh the 32-bit distance is sign-extended.
  long long move = distanceHigh != nullptr
                       ? static_cast<long long>((static_cast<unsigned long long>(static_cast<uint32_t>(*distanceHigh)) << 32) |
                                                static_cast<uint32_t>(distance))
                       : distance;
  long long target = 0;
  const unsigned long long here = t->rangeStart + t->position;
  switch (method) {
    case FILE_BEGIN: target = move; break;
    case FILE_CURRENT: target = static_cast<long long>(here) + move; break;
    case FILE_END: {
      std::string length;
      if (!HeaderValue(*t, "Content-Length", length)) {
        SetLastError(ERROR_INTERNET_INVALID_OPERATION);
        return INVALID_SET_FILE_POINTER;
      }
      // Content-Length of a partial answer covers only its own part: with rangeStart 1000, a
      // length of 500 and a move of -100 the target is 1400.
      target = static_cast<long long>(t->rangeStart + std::strtoull(length.c_str(), nullptr, 10)) + move;
      break;
    }
    default: SetLastError(ERROR_INVALID_PARAMETER); return INVALID_SET_FILE_POINTER;
  }
  if (target < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  auto report = [&](unsigned long long at) {
    if (distanceHigh != nullptr) *distanceHigh = static_cast<LONG>(at >> 32);
    return static_cast<DWORD>(at);
  };
  const auto to = static_cast<unsigned long long>(target);
  // A short move forward is served by skipping buffered bytes. Moving back, even by one byte, or
  // beyond the buffer takes a new request, since consumed bytes are not reused.
  if (to >= here && to - here <= t->Waiting()) {
    t->receivedOffset += static_cast<size_t>(to - here);
    t->position += to - here;
    return report(to);
  }

  // Ask again for the rest from the new position.
  std::unique_ptr<Transfer> again(NewTransfer(*t, t->type, t->flags, t->context));
  // The new request is built and checked in a separate object, so t keeps its place and its data
  // if anything fails before the takeover.
  char* effective = nullptr;
  curl_easy_getinfo(t->easy, CURLINFO_EFFECTIVE_URL, &effective);
  // The effective URL is where redirects ended, so following stays off for the repeat. The text
  // belongs to t->easy and is copied before that is freed.
  again->url = effective != nullptr ? effective : t->url;
  again->user = t->user;
  again->password = t->password;
  again->followRedirects = false;
  const bool ftp = t->type == INTERNET_HANDLE_TYPE_FTP_FILE;
  std::string validator;
  for (const std::string& h : t->requestHeaders) {
    const std::string name = Lower(h.substr(0, h.find(':')));
    if (name != "range" && name != "if-range" && name != "cache-control") again->requestHeaders.push_back(h);
  }
  if (!ftp) {
    // A weak ETag, marked by "W/", does not promise identical bytes and cannot be used for a
    // range, so Last-Modified is tried in its place.
    if (!HeaderValue(*t, "ETag", validator) || validator.compare(0, 2, "W/") == 0) {
      if (!HeaderValue(*t, "Last-Modified", validator)) validator.clear();
    }
    if (validator.empty()) {
      // Without a validator the rest might come from another version of
      // the resource.
      SetLastError(ERROR_INTERNET_INVALID_OPERATION);
      return INVALID_SET_FILE_POINTER;
    }
    // If-Range makes the server send the whole resource with status 200 if it has changed; the
    // test for 206 below then refuses the seek.
    again->requestHeaders.push_back("If-Range: " + validator);
  }
  again->flags &= ~INTERNET_FLAG_RELOAD;
  if (!ConfigureFromSession(*again)) return INVALID_SET_FILE_POINTER;
  if (ftp) {
    curl_easy_setopt(again->easy, CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(to));
  } else {
    const std::string range = std::to_string(to) + "-";
    curl_easy_setopt(again->easy, CURLOPT_RANGE, range.c_str());
  }
  if (!Start(*again)) return INVALID_SET_FILE_POINTER;
  if (!ftp) {
    std::string contentRange;
    // Starts as an offset no answer will have, so a missing or unreadable Content-Range fails the
    // comparison. For to = 500 the header has to begin with "bytes 500-".
    unsigned long long first = ~0ull;
    if (again->status == 206 && HeaderValue(*again, "Content-Range", contentRange))
      std::sscanf(contentRange.c_str(), "bytes %llu-", &first);
    if (again->status != 206 || first != to) {
      SetLastError(ERROR_INTERNET_INVALID_OPERATION);
      return INVALID_SET_FILE_POINTER;
    }
  } else if (again->done && again->result != CURLE_OK) {
    SetLastError(MapCurlError(again->result));
    return INVALID_SET_FILE_POINTER;
  }
  // The new answer takes over the handle.
  t->Stop();
  // easy and multi move together because easy is already attached to multi; started stays true so
  // that Pump does not add it a second time. Clearing again's pointers keeps its destructor from
  // freeing them.
  t->easy = again->easy;
  t->multi = again->multi;
  t->headerList = again->headerList;
  again->easy = nullptr;
  again->multi = nullptr;
  again->headerList = nullptr;
  // The callbacks still point at again, which is destroyed when this function returns.
  curl_easy_setopt(t->easy, CURLOPT_WRITEDATA, t);
  curl_easy_setopt(t->easy, CURLOPT_HEADERDATA, t);
  t->requestHeaders = again->requestHeaders;
  t->headersDone = true;
  t->done = again->done;
  t->paused = again->paused;
  t->result = again->result;
  t->status = again->status;
  t->statusLine = again->statusLine;
  t->responseHeaders = again->responseHeaders;
  t->received = std::move(again->received);
  t->receivedOffset = again->receivedOffset;
  // The answer begins at to, so its position restarts at 0 and later seeks compute from
  // rangeStart.
  t->rangeStart = to;
  t->position = 0;
  return report(to);
}

// --- FTP -----------------------------------------------------------------------------------

HINTERNET FtpOpenFileW(HINTERNET connection, const wchar_t* name, DWORD access, DWORD flags, DWORD_PTR context) {
  auto* c = FindAs<Connection>(connection);
  if (c == nullptr) return nullptr;
  if (c->service != INTERNET_SERVICE_FTP || name == nullptr) {
    SetLastError(c->service != INTERNET_SERVICE_FTP ? ERROR_INTERNET_INCORRECT_HANDLE_TYPE : ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::unique_ptr<Transfer> t(NewTransfer(*c, INTERNET_HANDLE_TYPE_FTP_FILE, flags | (c->flags & INTERNET_FLAG_PASSIVE),
                                          context));
  t->url = FtpUrl(*c, FtpPath(*c, name));
  t->user = c->user;
  t->password = c->password;
  if (!ConfigureFromSession(*t)) return nullptr;
  constexpr DWORD kGenericRead = 0x80000000;
  // Exactly this value starts a download; other access values open an upload. An upload is only
  // marked as started: easy stays out of multi, InternetWriteFile collects the file, and
  // InternetCloseHandle sends it.
  if (access == kGenericRead) {
    if (!Start(*t)) return nullptr;
  } else {
    t->upload = true;
    t->started = true;
  }
  return Enter(t.release());
}

BOOL FtpGetFileW(HINTERNET connection, const wchar_t* remote, const wchar_t* local, BOOL failIfExists,
                 DWORD attributes, DWORD flags, DWORD_PTR context) {
  (void)attributes;
  if (local == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::string path = ToUtf8(local);
  // "x" makes fopen fail if the file exists, in one step with creating it, so no other program can
  // create it in between.
  FILE* out = std::fopen(path.c_str(), failIfExists ? "wbx" : "wb");
  if (out == nullptr) {
    SetLastError(failIfExists && errno == EEXIST ? 80 /* ERROR_FILE_EXISTS */ : ERROR_ACCESS_DENIED);
    return FALSE;
  }
  HINTERNET in = FtpOpenFileW(connection, remote, 0x80000000, flags, context);
  bool ok = in != nullptr;
  unsigned char piece[16384];
  DWORD got = 0;
  // Ends on a failed read, a short write, or a read of 0 bytes with ok still true, which is the
  // end of the file.
  while (ok && (ok = InternetReadFile(in, piece, sizeof piece, &got) != 0) && got != 0)
    ok = std::fwrite(piece, 1, got, out) == got;
  const DWORD error = GetLastError();
  if (in != nullptr) InternetCloseHandle(in);
  ok = (std::fclose(out) == 0) && ok;
  if (!ok) {
    std::remove(path.c_str());
    SetLastError(error != 0 ? error : ERROR_WRITE_FAULT);
  }
  return ok ? TRUE : FALSE;
}

BOOL FtpPutFileW(HINTERNET connection, const wchar_t* local, const wchar_t* remote, DWORD flags, DWORD_PTR context) {
  FILE* in = local != nullptr ? std::fopen(ToUtf8(local).c_str(), "rb") : nullptr;
  if (in == nullptr) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  HINTERNET out = FtpOpenFileW(connection, remote, 0x40000000, flags, context);
  bool ok = out != nullptr;
  unsigned char piece[16384];
  size_t got = 0;
  DWORD written = 0;
  while (ok && (got = std::fread(piece, 1, sizeof piece, in)) != 0)
    ok = InternetWriteFile(out, piece, static_cast<DWORD>(got), &written) != 0;
  std::fclose(in);
  // Closing does the upload, so its result decides. It stands left of && to run even after a
  // failed write, which would otherwise leak the handle.
  if (out != nullptr) ok = InternetCloseHandle(out) != 0 && ok;
  return ok ? TRUE : FALSE;
}

BOOL FtpSetCurrentDirectoryW(HINTERNET connection, const wchar_t* directory) {
  auto* c = FindAs<Connection>(connection);
  if (c == nullptr || directory == nullptr) return FALSE;
  std::string path = FtpPath(*c, directory);
  if (path.empty() || path.back() != '/') path += '/';
  // CWD only tests that the directory can be entered, as FtpQuote's connection ends with the call.
  // What takes effect later is ftpDirectory, which is changed only on success and has the closing
  // slash that FtpPath relies on.
  if (!FtpQuote(*c, {"CWD " + path})) return FALSE;
  c->ftpDirectory = path;
  return TRUE;
}

BOOL FtpGetCurrentDirectoryW(HINTERNET connection, wchar_t* buffer, DWORD* length) {
  auto* c = FindAs<Connection>(connection);
  if (c == nullptr) return FALSE;
  std::string dir = c->ftpDirectory;
  // "/pub/" is reported as "/pub"; the root stays "/".
  if (dir.size() > 1) dir.pop_back();
  return CopyOut(FromUtf8(dir), buffer, length);
}

BOOL FtpCreateDirectoryW(HINTERNET connection, const wchar_t* directory) {
  auto* c = FindAs<Connection>(connection);
  return c != nullptr && directory != nullptr && FtpQuote(*c, {"MKD " + FtpPath(*c, directory)});
}

BOOL FtpRemoveDirectoryW(HINTERNET connection, const wchar_t* directory) {
  auto* c = FindAs<Connection>(connection);
  return c != nullptr && directory != nullptr && FtpQuote(*c, {"RMD " + FtpPath(*c, directory)});
}

BOOL FtpDeleteFileW(HINTERNET connection, const wchar_t* name) {
  auto* c = FindAs<Connection>(connection);
  return c != nullptr && name != nullptr && FtpQuote(*c, {"DELE " + FtpPath(*c, name)});
}

BOOL FtpRenameFileW(HINTERNET connection, const wchar_t* existing, const wchar_t* newName) {
  auto* c = FindAs<Connection>(connection);
  // RNTO completes an RNFR on the same connection, so both go into one FtpQuote call, in this
  // order.
  return c != nullptr && existing != nullptr && newName != nullptr &&
         FtpQuote(*c, {"RNFR " + FtpPath(*c, existing), "RNTO " + FtpPath(*c, newName)});
}

BOOL FtpCommandW(HINTERNET connection, BOOL expectResponse, DWORD flags, const wchar_t* command, DWORD_PTR context,
                 HINTERNET* file) {
  (void)expectResponse;
  (void)flags;
  (void)context;
  if (file != nullptr) *file = nullptr;
  auto* c = FindAs<Connection>(connection);
  if (c == nullptr || command == nullptr) return FALSE;
  // Commands that open a data connection are not passed raw: their data
  // would be lost to the quote channel.
  return FtpQuote(*c, {ToUtf8(command)});
}

// --- cookies and connection state ------------------------------------------------------

BOOL InternetGetCookieW(const wchar_t* url, const wchar_t* name, wchar_t* buffer, DWORD* length) {
  const std::string host = CookieHost(url);
  std::string text;
  {
    std::lock_guard<std::mutex> lock(CookieLock());
    auto it = Cookies().find(host);
    if (it != Cookies().end()) {
      for (const auto& [key, value] : it->second) {
        if (name != nullptr && *name != 0 && key != ToUtf8(name)) continue;
        text += (text.empty() ? "" : "; ") + key + "=" + value;
      }
    }
  }
  if (host.empty() || text.empty()) {
    SetLastError(259);  // ERROR_NO_MORE_ITEMS: no such cookie
    return FALSE;
  }
  const std::wstring wide = FromUtf8(text);
  if (length == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Differs from CopyOut: the terminator counts on success too, and a null buffer returns TRUE.
  // "a=1; b=2" has 8 characters and reports 9.
  if (buffer == nullptr || *length < wide.size() + 1) {
    *length = static_cast<DWORD>(wide.size() + 1);
    if (buffer == nullptr) return TRUE;  // the size query
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::wmemcpy(buffer, wide.c_str(), wide.size() + 1);
  *length = static_cast<DWORD>(wide.size() + 1);
  return TRUE;
}

BOOL InternetSetCookieW(const wchar_t* url, const wchar_t* name, const wchar_t* data) {
  const std::string host = CookieHost(url);
  if (host.empty() || data == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string key = ToUtf8(name);
  std::string value = ToUtf8(data);
  // Drops attributes such as the path. Without a separate name, "id=7; Path=/" is cut to "id=7"
  // and then split into id and 7; a value that contains further "=" signs stays whole, as only the
  // first one splits.
  value = value.substr(0, value.find(';'));
  if (key.empty()) {
    const size_t eq = value.find('=');
    if (eq == std::string::npos) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    key = value.substr(0, eq);
    value = value.substr(eq + 1);
  }
  std::lock_guard<std::mutex> lock(CookieLock());
  Cookies()[host][key] = value;
  return TRUE;
}

BOOL InternetGetConnectedStateExW(DWORD* flags, wchar_t* name, DWORD nameLength, DWORD reserved) {
  (void)reserved;
  if (name != nullptr && nameLength != 0) name[0] = 0;
  const int forced = g_connectedOverride.load();
  bool online = forced == 1;
  // The interfaces are looked at only without an override: one that is up, has an address and is
  // not loopback counts as online. That shows a local link, not that a server can be reached.
  if (forced < 0) {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) == 0) {
      for (ifaddrs* a = list; a != nullptr; a = a->ifa_next) {
        if (a->ifa_addr != nullptr && (a->ifa_flags & IFF_UP) && !(a->ifa_flags & IFF_LOOPBACK)) online = true;
      }
      freeifaddrs(list);
    }
  }
  if (flags != nullptr) *flags = online ? INTERNET_CONNECTION_LAN : INTERNET_CONNECTION_OFFLINE;
  return online ? TRUE : FALSE;
}

// Maps any input to the three values used: negative to -1, which restores the real check, 0 to
// offline, anything else to 1.
void InternetOverrideConnectedState(int state) { g_connectedOverride.store(state < 0 ? -1 : state != 0 ? 1 : 0); }
