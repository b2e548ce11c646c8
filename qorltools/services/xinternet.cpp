/*
 * Wraps the WinINet handle functions in session, connection and file classes. A session opens the
 * root handle, connections are opened under it, and files come from a session's OpenURL or from a
 * connection. Handles are entered in one process-wide map to their session, because the status
 * callback receives a bare handle and must find the object to notify; closing a handle takes it
 * out again. Failures to open, read, write or send throw a CXInternetException with the context of
 * the object, while queries, cookies and the FTP directory operations return false.
 */
#include "qorltools/services/xinternet.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "qorltools/runtime/xexception.h"
#include "qorltools/runtime/xplatform.h"
#include "qorltools/services/app_services.h"

XIMPLEMENT_RUNTIME_CLASS(CXInternetSession, CXObject, 0x10000000)
XIMPLEMENT_RUNTIME_CLASS(CXInternetConnection, CXObject, 0x10000000)
XIMPLEMENT_RUNTIME_CLASS(CXHttpConnection, CXInternetConnection, 0x10000000)
XIMPLEMENT_RUNTIME_CLASS(CXFtpConnection, CXInternetConnection, 0x10000000)
XIMPLEMENT_RUNTIME_CLASS(CXInternetFile, CXStdioFile, 0x10000000)
XIMPLEMENT_RUNTIME_CLASS(CXHttpFile, CXInternetFile, 0x10000000)
XIMPLEMENT_RUNTIME_CLASS(CXFtpFileFind, CXFileFind, 0x10000000)

namespace {

// Counted in characters. XParseURL takes it as a first guess and grows beyond it, but for the path
// of a file URL in OpenURL it is a hard limit.
constexpr unsigned int kUrlLength = 2084;
constexpr unsigned int kLineBufferSize = 4096;

// The exception is allocated with new and thrown as a pointer, so a handler must catch a pointer
// type. It is recorded for the thread before it is thrown.
[[noreturn]] void ThrowInternet(unsigned long long context, unsigned int error) {
  auto* e = new CXInternetException(context, error);
  XSetThreadException(e);
  throw e;
}

[[noreturn]] void ThrowInvalidArg() {
  auto* e = new CXInvalidArgException;
  XSetThreadException(e);
  throw e;
}

// --- the session map ---------------------------------------------------------------

struct SessionMap {
  std::mutex lock;
  std::unordered_map<HINTERNET, CXInternetSession*> map;
};
// Guards only the creation and deletion of the map object; the entries have the lock inside
// SessionMap. The two are not held together, so no lock order has to be kept between them.
std::mutex g_mapCreation;
SessionMap* g_sessionMap = nullptr;

// Run at application exit. The pointer is set to null, so a later call of Sessions creates a new
// map instead of using the deleted one.
void DeleteSessionMap() {
  std::lock_guard<std::mutex> guard(g_mapCreation);
  delete g_sessionMap;
  g_sessionMap = nullptr;
}

SessionMap& Sessions() {
  bool created = false;
  SessionMap* map;
  {
    std::lock_guard<std::mutex> guard(g_mapCreation);
    if (g_sessionMap == nullptr) {
      g_sessionMap = new SessionMap;
      g_sessionMap->map.reserve(23);
      created = true;
    }
    map = g_sessionMap;
  }
  // Only the thread that created the map gets here with created set, so each map is registered
  // once. The call is made after the guard is released, so no foreign code runs under
  // g_mapCreation.
  if (created) AddApplicationExitCallback(&DeleteSessionMap, 0);
  return *map;
}

// A handle already in the map gets the new session, which matters when the system gives the value
// of a closed handle out again. Null handles are left out.
void MapHandle(HINTERNET handle, CXInternetSession* session) {
  if (handle == nullptr) return;
  SessionMap& m = Sessions();
  std::lock_guard<std::mutex> guard(m.lock);
  m.map[handle] = session;
}

void UnmapHandle(HINTERNET handle) {
  if (handle == nullptr) return;
  SessionMap& m = Sessions();
  std::lock_guard<std::mutex> guard(m.lock);
  m.map.erase(handle);
}

// The plain function that the API calls. The map's lock is released inside the lookup, before
// OnStatusCallback runs, so a handler may itself open or close handles without a deadlock. Reports
// on handles that have no session are dropped.
void StatusBridge(HINTERNET handle, DWORD_PTR context, DWORD status, void* info, DWORD infoLength) {
  CXInternetSession* session = XInternetSessionOfHandle(handle);
  if (session != nullptr) session->OnStatusCallback(context, status, info, infoLength);
}

// The value 1 asks for the owner's context: given 1 with an owner of 7 yields 7, while 0 or 5 is
// kept as it is.
unsigned long long OwnContext(unsigned long long given, unsigned long long owner) { return given == 1 ? owner : given; }

// The API writes a DWORD, and unsigned long may be wider, so the answer goes through a local of
// the exact size. On failure value keeps what it held.
bool QueryDword(HINTERNET h, unsigned long option, unsigned long& value) {
  DWORD v = 0, n = sizeof v;
  if (!InternetQueryOptionW(h, option, &v, &n)) return false;
  value = v;
  return true;
}

// Decodes line bytes: UTF-8 when they are valid UTF-8, else the ANSI code page.
CXTString<wchar_t> DecodeLine(const CXTString<char>& bytes) {
  CXTString<wchar_t> out;
  if (bytes.IsEmpty()) return out;
  // The UTF-8 decoder stands U+FFFD in for bytes that are no UTF-8: such a
  // line is taken as ANSI text instead, unless it spelled U+FFFD itself.
  const bool spelled = bytes.Find("\xEF\xBF\xBD") >= 0;
  // A line holding the lone byte E9 decodes to U+FFFD without having spelled it, so it is decoded
  // again as ANSI. A line with the bytes EF BF BD keeps its UTF-8 reading.
  if (!xConvertToWide(bytes, bytes.GetLength(), xEncodingUtf8, out) || (!spelled && out.Find(L'\uFFFD') >= 0)) {
    out.Empty();
    xConvertToWide(bytes, bytes.GetLength(), xEncodingAnsi, out);
  }
  return out;
}

}  // namespace

namespace xinternet_detail {
bool QueryOption(HINTERNET h, unsigned long option, unsigned long& value) { return QueryDword(h, option, value); }

// length goes in as the buffer's size and comes back as what the API reports. It is written on
// failure too, so that a caller can learn the size needed.
bool QueryOption(HINTERNET h, unsigned long option, void* buffer, unsigned long* length) {
  if (length == nullptr) return false;
  DWORD n = static_cast<DWORD>(*length);
  const bool ok = InternetQueryOptionW(h, option, buffer, &n) != 0;
  *length = n;
  return ok;
}

bool SetOption(HINTERNET h, unsigned long option, void* buffer, unsigned long length) {
  return InternetSetOptionW(h, option, buffer, static_cast<DWORD>(length)) != 0;
}
}  // namespace xinternet_detail

// Gives nullptr for a handle that is not in the map. The lock is gone when the pointer is
// returned, so it does not keep the session alive.
CXInternetSession* XInternetSessionOfHandle(HINTERNET handle) {
  SessionMap& m = Sessions();
  std::lock_guard<std::mutex> guard(m.lock);
  auto it = m.map.find(handle);
  return it != m.map.end() ? it->second : nullptr;
}

bool XParseURL(const wchar_t* url, unsigned long& serviceType, CXTString<wchar_t>& server, CXTString<wchar_t>& object,
               unsigned short& port) {
  // The results are cleared before anything can fail, so a false return leaves an unknown service,
  // empty texts and port 0.
  serviceType = XINET_SERVICE_UNK;
  server.Empty();
  object.Empty();
  port = 0;
  if (url == nullptr) return false;
  std::vector<wchar_t> canonical(kUrlLength);
  DWORD length = kUrlLength;
  if (!InternetCanonicalizeUrlW(url, canonical.data(), &length, 0)) {
    // When the buffer was too small, length now holds the size needed, and the second call uses
    // it. Any other error means that the URL cannot be parsed.
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return false;
    canonical.resize(length);
    if (!InternetCanonicalizeUrlW(url, canonical.data(), &length, 0)) return false;
  }
  auto parts = std::make_unique<INTERNET_URL_PARTS>();
  if (!InternetCrackUrlW(canonical.data(), *parts)) return false;
  switch (parts->scheme) {
    case INTERNET_SCHEME_FTP: serviceType = XINET_SERVICE_FTP; break;
    case INTERNET_SCHEME_GOPHER: serviceType = XINET_SERVICE_GOPHER; break;
    case INTERNET_SCHEME_HTTP: serviceType = XINET_SERVICE_HTTP; break;
    case INTERNET_SCHEME_HTTPS: serviceType = XINET_SERVICE_HTTPS; break;
    case INTERNET_SCHEME_FILE: serviceType = XINET_SERVICE_FILE; break;
    case INTERNET_SCHEME_NEWS: serviceType = XINET_SERVICE_NNTP; break;
    case INTERNET_SCHEME_MAILTO: serviceType = XINET_SERVICE_MAILTO; break;
    default: serviceType = XINET_SERVICE_UNK; break;
  }
  server = parts->host;
  object = parts->path;
  port = parts->port;
  return true;
}

// --- CXInternetSession ------------------------------------------------------------------

CXInternetSession::CXInternetSession(const wchar_t* agent, unsigned long long context, unsigned long accessType,
                                     const wchar_t* proxy, const wchar_t* proxyBypass, unsigned long flags)
    : m_context(context) {
  // Declared outside the if because agent may point into it until InternetOpenW has run. Without
  // an agent the program's file name is used: /usr/bin/tool gives tool, cut to 260 characters.
  CXTString<wchar_t> name;
  if (agent == nullptr) {
    name = xGetModuleFileName();
    const int slash = name.ReverseFind(L'/');
    if (slash >= 0) name = name.Mid(slash + 1);
    if (name.GetLength() > 260) name = name.Left(260);
    agent = name;
  }
  m_hSession = InternetOpenW(agent, static_cast<DWORD>(accessType), proxy, proxyBypass, static_cast<DWORD>(flags));
  if (m_hSession == nullptr) ThrowInternet(m_context, 0);
  MapHandle(m_hSession, this);
}

// Map entries of connections and files that are still open go on pointing to this object, so they
// are to be closed before the session is destroyed.
CXInternetSession::~CXInternetSession() { Close(); }

void CXInternetSession::Close() {
  // Must come before the handle is closed: EnableStatusCallback does nothing once m_hSession is
  // null. The null handle and the cleared flag make a second Close harmless, as when the
  // destructor follows an explicit call.
  if (m_bCallbackEnabled) EnableStatusCallback(false);
  if (m_hSession != nullptr) {
    InternetCloseHandle(m_hSession);
    UnmapHandle(m_hSession);
    m_hSession = nullptr;
  }
}

// A file URL opens the local file directly, FTP and HTTP go through the API, and a URL that could
// not be parsed is tried anyway and judged by the type of the handle it gives. The caller owns the
// object returned. nullptr means a kind of URL that gives no file; a failure to open throws.
CXStdioFile* CXInternetSession::OpenURL(const wchar_t* url, unsigned long long context, unsigned long flags,
                                        const wchar_t* headers, unsigned long headersLength) {
  context = OwnContext(context, m_context);
  unsigned long service = XINET_SERVICE_UNK;
  CXTString<wchar_t> server, object;
  unsigned short port = 0;
  const bool parsed = XParseURL(url, service, server, object, port);
  if (parsed && service == XINET_SERVICE_FILE) {
    // 2084 characters pass and 2085 throw; the buffer below has one more for the terminating null.
    if (object.GetLength() > static_cast<int>(kUrlLength)) ThrowInvalidArg();
    std::vector<wchar_t> path(kUrlLength + 1);
    DWORD length = kUrlLength + 1;
    if (!InternetUnescapeW(object, path.data(), &length)) ThrowInternet(context, GetLastError());
    const unsigned int mode = CXFile::modeRead | CXFile::shareExclusive |
                              ((flags & INTERNET_FLAG_TRANSFER_BINARY) ? CXFile::typeBinary : CXFile::typeText);
    // This is a plain CXStdioFile without an internet handle, so a caller must not cast the result
    // to CXInternetFile unchecked.
    return new CXStdioFile(path.data(), mode);
  }
  // Only FTP and HTTP give files; other schemes give none.
  if (parsed && service != XINET_SERVICE_FTP && service != XINET_SERVICE_HTTP && service != XINET_SERVICE_HTTPS)
    return nullptr;
  HINTERNET handle = InternetOpenUrlW(m_hSession, url, headers, static_cast<DWORD>(headersLength),
                                      static_cast<DWORD>(flags), static_cast<DWORD_PTR>(context));
  if (handle == nullptr) ThrowInternet(context, 0);
  unsigned long handleType = XINET_SERVICE_UNK;
  // The handle is asked for its type only when the URL gave no service. If that fails too, neither
  // test below matches and the handle is closed again.
  if (!parsed && !QueryDword(handle, INTERNET_OPTION_HANDLE_TYPE, handleType)) handleType = XINET_SERVICE_UNK;
  // Entered before the file object exists; from then on the object's Close removes the entry, and
  // the last branch below does it when no object is made.
  MapHandle(handle, this);
  if (service == XINET_SERVICE_FTP || (!parsed && handleType == INTERNET_HANDLE_TYPE_FTP_FILE))
    return new CXInternetFile(handle, object, server, context, true);
  if (service == XINET_SERVICE_HTTP || service == XINET_SERVICE_HTTPS ||
      (!parsed && handleType == INTERNET_HANDLE_TYPE_HTTP_REQUEST))
    return new CXHttpFile(handle, L"GET", object, server, context, service == XINET_SERVICE_HTTPS);
  UnmapHandle(handle);
  InternetCloseHandle(handle);
  return nullptr;
}

// The caller owns the connection returned here and by the two methods below. The constructor
// connects at once, with this session's context, and throws when that fails.
CXHttpConnection* CXInternetSession::GetHttpConnection(const wchar_t* server, unsigned short port,
                                                       const wchar_t* user, const wchar_t* password) {
  return new CXHttpConnection(this, server, port, user, password, m_context);
}

CXHttpConnection* CXInternetSession::GetHttpConnection(const wchar_t* server, unsigned long flags, unsigned short port,
                                                       const wchar_t* user, const wchar_t* password) {
  return new CXHttpConnection(this, server, flags, port, user, password, m_context);
}

CXFtpConnection* CXInternetSession::GetFtpConnection(const wchar_t* server, const wchar_t* user,
                                                     const wchar_t* password, unsigned short port, bool passive) {
  return new CXFtpConnection(this, server, user, password, m_context, port, passive);
}

bool CXInternetSession::EnableStatusCallback(bool enable) {
  if (m_hSession == nullptr) return false;
  if (enable) {
    // Enabling twice must not reach the API again: it would return StatusBridge as the earlier
    // callback and overwrite the real one in m_pOldCallback.
    if (m_bCallbackEnabled) return true;
    INTERNET_STATUS_CALLBACK before = InternetSetStatusCallbackW(m_hSession, &StatusBridge);
    if (before == INTERNET_INVALID_STATUS_CALLBACK) ThrowInternet(m_context, 0);
    m_pOldCallback = before;
    m_bCallbackEnabled = true;
  } else if (m_bCallbackEnabled) {
    InternetSetStatusCallbackW(m_hSession, nullptr);
    m_bCallbackEnabled = false;
  }
  return true;
}

// The default handler passes the report on to the callback that was installed before this one. The
// comparison with StatusBridge prevents a call that would lead back here without end. An override
// that does not call this method cuts the earlier callback off.
void CXInternetSession::OnStatusCallback(unsigned long long context, unsigned long status, void* info,
                                         unsigned long infoLength) {
  if (m_pOldCallback != nullptr && m_pOldCallback != &StatusBridge)
    m_pOldCallback(m_hSession, static_cast<DWORD_PTR>(context), static_cast<DWORD>(status), info,
                   static_cast<DWORD>(infoLength));
}

bool CXInternetSession::GetCookie(const wchar_t* url, const wchar_t* name, CXTString<wchar_t>& value) {
  DWORD length = 0;
  // The first call, without a buffer, only asks for the length. The buffer takes that number as
  // characters, which is enough even if it counts bytes. The second call can still fail, since the
  // cookie may change in between.
  if (!InternetGetCookieW(url, name, nullptr, &length) || length == 0) {
    value.Empty();
    return false;
  }
  std::vector<wchar_t> buffer(length);
  if (!InternetGetCookieW(url, name, buffer.data(), &length)) {
    value.Empty();
    return false;
  }
  value = buffer.data();
  return true;
}

// size is passed by value, so a buffer that is too small gives only false; GetCookieLength tells
// how much is needed.
bool CXInternetSession::GetCookie(const wchar_t* url, const wchar_t* name, wchar_t* buffer, unsigned long size) {
  DWORD n = static_cast<DWORD>(size);
  return InternetGetCookieW(url, name, buffer, &n) != 0;
}

// 0 stands both for a missing cookie and for a failed query.
unsigned long CXInternetSession::GetCookieLength(const wchar_t* url, const wchar_t* name) {
  DWORD n = 0;
  return InternetGetCookieW(url, name, nullptr, &n) ? n : 0;
}

bool CXInternetSession::SetCookie(const wchar_t* url, const wchar_t* name, const wchar_t* data) {
  return InternetSetCookieW(url, name, data) != 0;
}


// --- connections ------------------------------------------------------------------------

CXInternetConnection::CXInternetConnection(CXInternetSession* session, const wchar_t* server, unsigned short port,
                                           unsigned long long context)
    : m_context(session != nullptr ? OwnContext(context, session->GetContext()) : context),
      m_pSession(session),
      m_strServerName(server),
      m_nPort(port) {}

CXInternetConnection::~CXInternetConnection() {
  if (m_hConnection != nullptr) Close();
}

void CXInternetConnection::Close() {
  if (m_hConnection == nullptr) return;
  InternetCloseHandle(m_hConnection);
  // The entry goes after the close, so that a report the API makes while closing still finds the
  // session.
  UnmapHandle(m_hConnection);
  m_hConnection = nullptr;
}

// Takes over a handle opened elsewhere, but only when it is of the wanted type. On false nothing
// is stored, and the handle remains the caller's to close; on true Close will close it.
bool CXInternetConnection::AttachHandle(HINTERNET handle, unsigned long wantedType) {
  unsigned long type = 0;
  if (!QueryDword(handle, INTERNET_OPTION_HANDLE_TYPE, type) || type != wantedType) return false;
  m_hConnection = handle;
  MapHandle(handle, m_pSession);
  return true;
}

void CXInternetConnection::Connect(unsigned long service, const wchar_t* user, const wchar_t* password,
                                   unsigned long flags) {
  m_hConnection = InternetConnectW(m_pSession != nullptr ? static_cast<HINTERNET>(*m_pSession) : nullptr,
                                   m_strServerName, m_nPort, user, password, static_cast<DWORD>(service),
                                   static_cast<DWORD>(flags), static_cast<DWORD_PTR>(m_context));
  if (m_hConnection == nullptr) ThrowInternet(m_context, 0);
  // Reports on the new handle made before this line find no session and are dropped.
  MapHandle(m_hConnection, m_pSession);
}


CXHttpConnection::CXHttpConnection(CXInternetSession* session, HINTERNET handle, const wchar_t* server,
                                   unsigned long long context)
    : CXInternetConnection(session, server, INTERNET_INVALID_PORT_NUMBER, context), m_strServerNameGiven(server) {
  if (!AttachHandle(handle, INTERNET_HANDLE_TYPE_CONNECT_HTTP)) ThrowInternet(m_context, ERROR_INVALID_HANDLE);
}

CXHttpConnection::CXHttpConnection(CXInternetSession* session, const wchar_t* server, unsigned short port,
                                   const wchar_t* user, const wchar_t* password, unsigned long long context)
    : CXHttpConnection(session, server, 0ul, port, user, password, context) {}

CXHttpConnection::CXHttpConnection(CXInternetSession* session, const wchar_t* server, unsigned long flags,
                                   unsigned short port, const wchar_t* user, const wchar_t* password,
                                   unsigned long long context)
    : CXInternetConnection(session, server, port, context), m_strServerNameGiven(server) {
  // Either sign is enough: port 443 without the flag also makes the connection secure. The flags
  // go to Connect unchanged; OpenRequest reads m_bSecure and applies it to each request.
  m_bSecure = (flags & INTERNET_FLAG_SECURE) != 0 || port == INTERNET_DEFAULT_HTTPS_PORT;
  Connect(INTERNET_SERVICE_HTTP, user, password, flags);
}

CXHttpFile* CXHttpConnection::OpenRequest(int verbIndex, const wchar_t* object, const wchar_t* referrer,
                                          unsigned long long context, const wchar_t** acceptTypes,
                                          const wchar_t* version, unsigned long flags) {
  // The verb's number is the index, so the order must follow the HTTP_VERB constants, and
  // HTTP_VERB_MAX must not pass the last entry. A number outside the range gives an empty verb.
  static const wchar_t* const kVerbs[] = {L"POST", L"GET", L"HEAD", L"PUT", L"LINK", L"DELETE", L"UNLINK"};
  const wchar_t* verb = verbIndex >= HTTP_VERB_MIN && verbIndex <= HTTP_VERB_MAX ? kVerbs[verbIndex] : L"";
  return OpenRequest(verb, object, referrer, context, acceptTypes, version, flags);
}

CXHttpFile* CXHttpConnection::OpenRequest(const wchar_t* verb, const wchar_t* object, const wchar_t* referrer,
                                          unsigned long long context, const wchar_t** acceptTypes,
                                          const wchar_t* version, unsigned long flags) {
  context = OwnContext(context, m_context);
  if (version == nullptr) version = L"HTTP/1.0";
  // On a secure connection each request is secure, whatever its flags. On another one the flag
  // makes just this request secure.
  const bool secure = m_bSecure || (flags & INTERNET_FLAG_SECURE) != 0;
  HINTERNET request = HttpOpenRequestW(m_hConnection, verb, object, version, referrer, acceptTypes,
                                       static_cast<DWORD>(flags | (secure ? INTERNET_FLAG_SECURE : 0)),
                                       static_cast<DWORD_PTR>(context));
  MapHandle(request, m_pSession);
  return new CXHttpFile(request, verb, object, m_strServerName, context, secure);
}

CXFtpConnection::CXFtpConnection(CXInternetSession* session, HINTERNET handle, const wchar_t* server,
                                 unsigned long long context)
    : CXInternetConnection(session, server, INTERNET_INVALID_PORT_NUMBER, context), m_strServerNameGiven(server) {
  if (!AttachHandle(handle, INTERNET_HANDLE_TYPE_CONNECT_FTP)) ThrowInternet(m_context, ERROR_INVALID_HANDLE);
}

CXFtpConnection::CXFtpConnection(CXInternetSession* session, const wchar_t* server, const wchar_t* user,
                                 const wchar_t* password, unsigned long long context, unsigned short port,
                                 bool passive)
    : CXInternetConnection(session, server, port, context), m_strServerNameGiven(server) {
  // Connects directly rather than through Connect, because the only flag here is the one for
  // passive mode, in which the client opens the data connections to the server.
  m_hConnection = InternetConnectW(session != nullptr ? static_cast<HINTERNET>(*session) : nullptr, server, port,
                                   user, password, INTERNET_SERVICE_FTP, passive ? INTERNET_FLAG_PASSIVE : 0,
                                   static_cast<DWORD_PTR>(m_context));
  if (m_hConnection == nullptr) ThrowInternet(m_context, GetLastError());
  MapHandle(m_hConnection, m_pSession);
}

// This and the FTP operations below on directories and files report failure by returning false,
// not by an exception. Opening a file or sending a command throws instead.
bool CXFtpConnection::SetCurrentDirectory(const wchar_t* directory) {
  return FtpSetCurrentDirectoryW(m_hConnection, directory) != 0;
}
// length holds the buffer's size on entry and the API's figure on return, on failure too.
bool CXFtpConnection::GetCurrentDirectory(wchar_t* buffer, unsigned long* length) const {
  if (length == nullptr) return false;
  DWORD n = static_cast<DWORD>(*length);
  const bool ok = FtpGetCurrentDirectoryW(m_hConnection, buffer, &n) != 0;
  *length = n;
  return ok;
}
bool CXFtpConnection::CreateDirectory(const wchar_t* directory) {
  return FtpCreateDirectoryW(m_hConnection, directory) != 0;
}
bool CXFtpConnection::RemoveDirectoryW(const wchar_t* directory) {
  return FtpRemoveDirectoryW(m_hConnection, directory) != 0;
}
bool CXFtpConnection::Remove(const wchar_t* name) { return FtpDeleteFileW(m_hConnection, name) != 0; }
bool CXFtpConnection::Rename(const wchar_t* existing, const wchar_t* newName) {
  return FtpRenameFileW(m_hConnection, existing, newName) != 0;
}
// The source comes first in both transfers: GetFile takes remote then local, PutFile local then
// remote.
bool CXFtpConnection::GetFile(const wchar_t* remote, const wchar_t* local, bool failIfExists,
                              unsigned long attributes, unsigned long flags, unsigned long long context) {
  return FtpGetFileW(m_hConnection, remote, local, failIfExists, static_cast<DWORD>(attributes),
                     static_cast<DWORD>(flags), static_cast<DWORD_PTR>(OwnContext(context, m_context))) != 0;
}
bool CXFtpConnection::PutFile(const wchar_t* local, const wchar_t* remote, unsigned long flags,
                              unsigned long long context) {
  return FtpPutFileW(m_hConnection, local, remote, static_cast<DWORD>(flags),
                     static_cast<DWORD_PTR>(OwnContext(context, m_context))) != 0;
}

bool CXFtpConnection::GetCurrentDirectory(CXTString<wchar_t>& directory) const {
  // A directory that does not fit in 2048 characters, the null included, gives false; there is no
  // second try with a larger buffer.
  std::vector<wchar_t> buffer(2048);
  unsigned long n = 2048;
  if (!GetCurrentDirectory(buffer.data(), &n)) return false;
  directory = buffer.data();
  return true;
}

bool CXFtpConnection::GetCurrentDirectoryAsURL(CXTString<wchar_t>& url) const {
  CXTString<wchar_t> directory;
  if (!GetCurrentDirectory(directory)) return false;
  url = CXTString<wchar_t>(L"ftp://") + m_strServerName;
  if (directory.IsEmpty() || directory[0] != L'/') url += L"/";
  url += directory;
  return true;
}

bool CXFtpConnection::GetCurrentDirectoryAsURL(wchar_t* buffer, unsigned long* length) const {
  CXTString<wchar_t> url;
  if (length == nullptr || !GetCurrentDirectoryAsURL(url)) return false;
  const unsigned long needed = static_cast<unsigned long>(url.GetLength()) + 1;
  if (buffer == nullptr || *length < needed) {
    *length = needed;
    return false;
  }
  std::wmemcpy(buffer, url, needed);
  *length = needed - 1;
  return true;
}

CXInternetFile* CXFtpConnection::OpenFile(const wchar_t* name, unsigned long access, unsigned long flags,
                                          unsigned long long context) {
  context = OwnContext(context, m_context);
  HINTERNET file = FtpOpenFileW(m_hConnection, name, static_cast<DWORD>(access), static_cast<DWORD>(flags),
                                static_cast<DWORD_PTR>(context));
  if (file == nullptr) ThrowInternet(context, 0);
  MapHandle(file, m_pSession);
  // The file is readable only when access is exactly this value; any other access makes it
  // write-only for the checks in CXInternetFile.
  return new CXInternetFile(file, name, m_strServerName, context, access == 0x80000000);
}

CXInternetFile* CXFtpConnection::Command(const wchar_t* command, CmdResponseType response, unsigned long flags,
                                         unsigned long long context) {
  context = OwnContext(context, m_context);
  HINTERNET file = nullptr;
  if (!FtpCommandW(m_hConnection, response != CmdRespNone, static_cast<DWORD>(flags), command,
                   static_cast<DWORD_PTR>(context), &file))
    ThrowInternet(context, 0);
  // The command succeeded but opened no data stream, so nullptr is no failure here; failures have
  // thrown above.
  if (file == nullptr) return nullptr;
  MapHandle(file, m_pSession);
  return new CXInternetFile(file, command, m_strServerName, context, response == CmdRespRead);
}

// --- CXInternetFile -----------------------------------------------------------------------

CXInternetFile::CXInternetFile(HINTERNET file, const wchar_t* fileName, const wchar_t* server,
                               unsigned long long context, bool readMode)
    : CXStdioFile(true),
      m_hFile(file),
      m_mode(readMode ? modeReadOnly : modeWriteOnly),
      m_context(context),
      m_strServerName(server) {
  m_path = fileName;
}

CXInternetFile::~CXInternetFile() {
  if (m_hFile != nullptr) {
    // A destructor throws nothing: what is waiting is written when it can be.
    XTryDeleting([&] { Close(); });
  }
  // Close frees the buffers itself, and these lines then delete null. They matter when the flush
  // in Close threw before it reached that point.
  delete[] m_pbReadBuffer;
  delete[] m_pbWriteBuffer;
}

void CXInternetFile::Throw(unsigned int error) const { ThrowInternet(m_context, error); }

// Only the opposite mode is refused, so a file in modeReadAndWrite passes this check and
// CheckWritable alike. The checks also catch a file that has been closed.
void CXInternetFile::CheckReadable() const {
  if (m_mode == modeWriteOnly || m_hFile == nullptr) Throw(ERROR_INVALID_HANDLE);
}

void CXInternetFile::CheckWritable() const {
  if (m_mode == modeReadOnly || m_hFile == nullptr) Throw(ERROR_INVALID_HANDLE);
}

unsigned long long CXInternetFile::Seek(long long offset, SeekPosition from) {
  // With a read buffer the handle's position is ahead of what the caller has read, so seeking is
  // refused. ReadString creates such a buffer, so SetReadBufferSize(0) has to succeed before a
  // Seek after it.
  if (m_mode == modeWriteOnly || m_hFile == nullptr || m_pbReadBuffer != nullptr) Throw(ERROR_INVALID_HANDLE);
  // The offset must fit the 32-bit LONG passed below, which goes without a high part.
  if (from < begin || from > end || offset < INT_MIN || offset > INT_MAX) Throw(ERROR_INVALID_PARAMETER);
  const DWORD at = InternetSetFilePointer(m_hFile, static_cast<LONG>(offset), nullptr, static_cast<DWORD>(from),
                                          static_cast<DWORD_PTR>(m_context));
  if (at == INVALID_SET_FILE_POINTER) Throw(GetLastError());
  return at;
}

// The length of a remote file cannot be set, so each call throws.
bool CXInternetFile::SetLength(unsigned long long) {
  auto* e = new CXException;
  XSetThreadException(e);
  throw e;
}

// Not the size of the whole file but the bytes the API has ready now, without those already in the
// read buffer. A closed file or a failed query gives 0.
unsigned long long CXInternetFile::GetLength() const {
  DWORD available = 0;
  if (m_hFile == nullptr || !InternetQueryDataAvailable(m_hFile, &available, 0, 0)) return 0;
  return available;
}

// Overwrites the buffer from its start, so what is unread must be copied out first. After the end
// of the data it leaves 0 bytes, which is how ReadLineBytes detects the end. A failed read throws
// before the counters change.
void CXInternetFile::Refill() {
  DWORD got = 0;
  if (!InternetReadFile(m_hFile, m_pbReadBuffer, m_nReadBufferSize, &got)) Throw(0);
  m_nReadBufferBytes = got;
  m_nReadBufferPos = 0;
}

unsigned int CXInternetFile::Read(void* buffer, unsigned int count) {
  CheckReadable();
  auto* out = static_cast<unsigned char*>(buffer);
  if (m_pbReadBuffer == nullptr) {
    DWORD got = 0;
    if (!InternetReadFile(m_hFile, out, count, &got)) Throw(0);
    return got;
  }
  if (count < m_nReadBufferSize) {
    if (m_nReadBufferPos + count < m_nReadBufferBytes) {
      std::memcpy(out, m_pbReadBuffer + m_nReadBufferPos, count);
      m_nReadBufferPos += count;
      return count;
    }
    // The request reaches the end of the buffer or goes past it. With position 4000 of 4096 bytes
    // and a count of 200, the remaining 96 are copied, the buffer is filled again, 104 more are
    // taken and the position becomes 104. There is one refill only, so a short one gives fewer
    // bytes than asked for.
    const unsigned int rest = Unread();
    if (rest != 0) std::memcpy(out, m_pbReadBuffer + m_nReadBufferPos, rest);
    Refill();
    const unsigned int more = std::min(count - rest, m_nReadBufferBytes);
    std::memcpy(out + rest, m_pbReadBuffer, more);
    m_nReadBufferPos = more;
    return rest + more;
  }
  const unsigned int rest = Unread();
  if (rest != 0) std::memcpy(out, m_pbReadBuffer + m_nReadBufferPos, rest);
  // A request at least as large as the buffer bypasses it: the unread bytes go out first, to keep
  // the order, and the rest is read straight into the caller's memory. The position at the end
  // marks the buffer as used up, so the next small read fills it again.
  m_nReadBufferPos = m_nReadBufferSize;
  DWORD got = 0;
  // When the buffered bytes satisfied the whole request, nothing more is read, as that could wait
  // for the server.
  if (count > rest && !InternetReadFile(m_hFile, out + rest, count - rest, &got)) Throw(0);
  return rest + got;
}

void CXInternetFile::Write(const void* buffer, unsigned int count) {
  CheckWritable();
  auto write = [&](const void* data, unsigned int n) {
    DWORD written = 0;
    // A partial write counts as a failure.
    if (!InternetWriteFile(m_hFile, data, n, &written) || written != n) Throw(0);
  };
  if (m_pbWriteBuffer == nullptr) {
    write(buffer, count);
    return;
  }
  // What is waiting must leave before newer bytes, or the order would be lost. With a buffer of
  // 100 holding 80, a write of 19 is added, a write of 30 sends the 80 and keeps the 30, and a
  // write of 100 sends the 80 and then goes out directly.
  if (count + m_nWriteBufferPos >= m_nWriteBufferSize && m_nWriteBufferPos != 0) {
    write(m_pbWriteBuffer, m_nWriteBufferPos);
    m_nWriteBufferPos = 0;
  }
  if (count < m_nWriteBufferSize) {
    std::memcpy(m_pbWriteBuffer + m_nWriteBufferPos, buffer, count);
    m_nWriteBufferPos += count;
  } else {
    write(buffer, count);
  }
}

// When the write fails, the position is not reset, so the bytes still count as waiting.
void CXInternetFile::Flush() {
  if (m_pbWriteBuffer == nullptr || m_nWriteBufferPos == 0 || m_hFile == nullptr) return;
  DWORD written = 0;
  if (!InternetWriteFile(m_hFile, m_pbWriteBuffer, m_nWriteBufferPos, &written) || written != m_nWriteBufferPos)
    Throw(0);
  m_nWriteBufferPos = 0;
}

void CXInternetFile::Close() {
  if (m_hFile != nullptr) {
    HINTERNET h = m_hFile;
    // The handle goes whatever the flush gives.
    struct Closer {
      CXInternetFile* file;
      HINTERNET h;
      ~Closer() {
        InternetCloseHandle(h);
        UnmapHandle(h);
        file->m_hFile = nullptr;
        // For an HTTP file both members hold the same handle, so both must be cleared together.
        if (file->m_hRequest == h) file->m_hRequest = nullptr;
      }
    } closer{this, h};
    // The handle is still open here, since closer acts at the end of this block. If the flush
    // throws, the buffers below are not freed; the next Close or the destructor does that, now
    // without a handle and so without a flush.
    Flush();
  }
  delete[] m_pbReadBuffer;
  m_pbReadBuffer = nullptr;
  m_nReadBufferSize = m_nReadBufferPos = m_nReadBufferBytes = 0;
  delete[] m_pbWriteBuffer;
  m_pbWriteBuffer = nullptr;
  m_nWriteBufferSize = m_nWriteBufferPos = 0;
}

void CXInternetFile::Abort() {
  if (m_hFile != nullptr) {
    m_nWriteBufferPos = 0;  // nothing more goes out
    Close();
  }
  // The path is cleared even when the file was closed before.
  m_path.Empty();
}

void CXInternetFile::WriteString(const wchar_t* text) {
  if (m_mode == modeReadOnly) Throw(ERROR_INVALID_HANDLE);
  if (text == nullptr) return;
  // The text goes out as UTF-16 with the low byte first, without a byte order mark or a
  // terminating null. A becomes 41 00, U+20AC becomes AC 20, and a character beyond U+FFFF becomes
  // two units, four bytes.
  const std::u16string units = xToUtf16(text);
  std::vector<unsigned char> bytes(units.size() * 2);
  for (size_t i = 0; i < units.size(); ++i) {
    bytes[2 * i] = static_cast<unsigned char>(units[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<unsigned char>(units[i] >> 8);
  }
  if (!bytes.empty()) Write(bytes.data(), static_cast<unsigned int>(bytes.size()));
}

// Collects bytes up to and including a newline, or until limit or the end of the data. Carriage
// returns are dropped and do not count towards limit. The result says whether any byte was read at
// all, so a lone carriage return at the end gives true with an empty line.
bool CXInternetFile::ReadLineBytes(CXTString<char>& bytes, unsigned int limit) {
  CheckReadable();
  bytes.Empty();
  // Bytes are taken one at a time, and without a buffer each would need a call of the API. The
  // buffer stays after the line, since it may hold bytes of the next one.
  if (m_pbReadBuffer == nullptr) {
    SetReadBufferSize(kLineBufferSize);
    m_nReadBufferBytes = 0;
    m_nReadBufferPos = 0;
  }
  bool any = false;
  while (static_cast<unsigned int>(bytes.GetLength()) < limit) {
    if (Unread() == 0) {
      Refill();
      if (m_nReadBufferBytes == 0) break;
    }
    const char c = static_cast<char>(m_pbReadBuffer[m_nReadBufferPos++]);
    any = true;
    if (c == '\r') continue;
    bytes += c;
    if (c == '\n') break;
  }
  return any;
}

// The newline stays in the text, as with fgets, whereas the other ReadString removes it. A line
// longer than max - 1 comes in pieces over several calls.
wchar_t* CXInternetFile::ReadString(wchar_t* buffer, unsigned int max) {
  if (buffer == nullptr || max == 0) return nullptr;
  CXTString<char> bytes;
  // A line decodes to at most as many characters as it has bytes.
  if (!ReadLineBytes(bytes, max - 1)) return nullptr;
  const CXTString<wchar_t> text = DecodeLine(bytes);
  const unsigned int n = std::min(static_cast<unsigned int>(text.GetLength()), max - 1);
  std::wmemcpy(buffer, text, n);
  buffer[n] = 0;
  return buffer;
}

bool CXInternetFile::ReadString(CXTString<wchar_t>& line) {
  line.Empty();
  // The whole line is read before it is decoded, so that no character is
  // cut in two.
  CXTString<char> bytes;
  if (!ReadLineBytes(bytes, UINT_MAX)) return false;
  // The last line of a file may have no newline and is then kept whole. An empty line gives true
  // with an empty text, so false means the end of the data.
  if (!bytes.IsEmpty() && bytes[bytes.GetLength() - 1] == '\n') bytes = bytes.Left(bytes.GetLength() - 1);
  line = DecodeLine(bytes);
  return true;
}

bool CXInternetFile::SetReadBufferSize(unsigned int size) {
  // The largest value stands for no change, as does the present size.
  if (size == 0xFFFFFFFFu || size == m_nReadBufferSize) return true;
  // Unbuffered reading starts once nothing is left unread; a smaller
  // buffer cannot go below the read position.
  if (size == 0 ? Unread() != 0 : m_pbReadBuffer != nullptr && size < m_nReadBufferPos) return false;
  if (size == 0) {
    delete[] m_pbReadBuffer;
    m_pbReadBuffer = nullptr;
    m_nReadBufferSize = m_nReadBufferPos = m_nReadBufferBytes = 0;
    return true;
  }
  auto* fresh = new unsigned char[size];
  const unsigned int unread = m_pbReadBuffer != nullptr ? Unread() : 0;
  // Unread bytes move to the front of the new buffer: 96 bytes unread at position 4000, with a new
  // size of 8192, end up at 0 to 95, with position 0 and 96 valid bytes.
  if (unread != 0 && unread <= size) {
    std::memcpy(fresh, m_pbReadBuffer + m_nReadBufferPos, unread);
    m_nReadBufferPos = 0;
    m_nReadBufferBytes = unread;
  } else {
    m_nReadBufferBytes = 0;
    // No valid bytes and a position at the end mean an empty buffer, so the first Read fills it.
    m_nReadBufferPos = size;
  }
  delete[] m_pbReadBuffer;
  m_pbReadBuffer = fresh;
  m_nReadBufferSize = size;
  return true;
}

bool CXInternetFile::SetWriteBufferSize(unsigned int size) {
  if (size == m_nWriteBufferSize) return true;
  // Waiting bytes that would not fit are sent first. With 50 waiting, a size of 40 or 0 sends them
  // and a size of 60 carries them over. If sending throws, the old buffer stays as it was.
  if (size < m_nWriteBufferPos) Flush();
  if (size == 0) {
    delete[] m_pbWriteBuffer;
    m_pbWriteBuffer = nullptr;
    m_nWriteBufferSize = m_nWriteBufferPos = 0;
    return true;
  }
  auto* fresh = new unsigned char[size];
  if (m_nWriteBufferPos != 0) std::memcpy(fresh, m_pbWriteBuffer, m_nWriteBufferPos);
  delete[] m_pbWriteBuffer;
  m_pbWriteBuffer = fresh;
  m_nWriteBufferSize = size;
  return true;
}


// --- CXHttpFile -----------------------------------------------------------------------------

CXHttpFile::CXHttpFile(HINTERNET request, const wchar_t* verb, const wchar_t* object, const wchar_t* server,
                       unsigned long long context, bool secure)
    : CXInternetFile(request, object, server, context, true), m_strObject(object), m_strVerb(verb), m_bSecure(secure) {
  // The same handle as m_hFile, kept apart so that GetFileURL can tell whether the request is
  // still open. The file starts as read-only; SendRequestEx opens it for writing.
  m_hRequest = request;
}

bool CXHttpFile::AddRequestHeaders(const CXTString<wchar_t>& headers, unsigned long modifiers) {
  return AddRequestHeaders(static_cast<const wchar_t*>(headers), modifiers, headers.GetLength());
}

// A negative length becomes all ones, by which the API knows that the headers end with a null.
bool CXHttpFile::AddRequestHeaders(const wchar_t* headers, unsigned long modifiers, int length) {
  return HttpAddRequestHeadersW(m_hFile, headers, length < 0 ? 0xFFFFFFFFu : static_cast<DWORD>(length),
                                static_cast<DWORD>(modifiers)) != 0;
}

void CXHttpFile::SendRequest(const CXTString<wchar_t>& headers, const void* optional, unsigned long optionalLength) {
  SendRequest(headers, static_cast<unsigned long>(headers.GetLength()), optional, optionalLength);
}

void CXHttpFile::SendRequest(const wchar_t* headers, unsigned long headersLength, const void* optional,
                             unsigned long optionalLength) {
  if (!HttpSendRequestW(m_hFile, headers, static_cast<DWORD>(headersLength), optional,
                        static_cast<DWORD>(optionalLength)))
    Throw(0);
}

// For a body sent in pieces: SendRequestEx, then Write as often as needed, then EndRequest. Before
// this call Write throws, as the constructor makes the file read-only; the mode changes only once
// the API has accepted the request.
void CXHttpFile::SendRequestEx(unsigned long totalLength, unsigned long flags, unsigned long long context) {
  if (!HttpSendRequestExW(m_hFile, static_cast<DWORD>(totalLength), static_cast<DWORD>(flags),
                          static_cast<DWORD_PTR>(OwnContext(context, m_context))))
    Throw(0);
  m_mode = modeReadAndWrite;
}

void CXHttpFile::EndRequest(unsigned long flags, unsigned long long context) {
  // Body bytes still in the write buffer must go out before the request is ended, or the server
  // would miss them. The file stays readable afterwards, for the response.
  Flush();
  if (!HttpEndRequestW(m_hFile, static_cast<DWORD>(flags), static_cast<DWORD_PTR>(OwnContext(context, m_context))))
    Throw(0);
}

bool CXHttpFile::QueryInfo(unsigned long level, CXTString<wchar_t>& text, unsigned long* index) const {
  DWORD length = 0;
  DWORD at = index != nullptr ? static_cast<DWORD>(*index) : 0;
  text.Empty();
  // This call has no buffer and is expected to fail for lack of room, which gives the length; any
  // other outcome means there is no text to fetch.
  if (HttpQueryInfoW(m_hFile, static_cast<DWORD>(level), nullptr, &length, &at) ||
      GetLastError() != ERROR_INSUFFICIENT_BUFFER)
    return false;
  // The length is in bytes: with a wchar_t of 4 bytes, 40 bytes make 10 characters, and one more
  // element keeps the text terminated.
  std::vector<wchar_t> buffer(length / sizeof(wchar_t) + 1);
  if (!HttpQueryInfoW(m_hFile, static_cast<DWORD>(level), buffer.data(), &length, &at)) return false;
  text = buffer.data();
  if (index != nullptr) *index = at;
  return true;
}

// The flag makes the API convert the header to a number. value and index change only on success.
bool CXHttpFile::QueryInfo(unsigned long level, unsigned long& value, unsigned long* index) const {
  DWORD v = 0, length = sizeof v;
  DWORD at = index != nullptr ? static_cast<DWORD>(*index) : 0;
  if (!HttpQueryInfoW(m_hFile, static_cast<DWORD>(level | HTTP_QUERY_FLAG_NUMBER), &v, &length, &at)) return false;
  value = v;
  if (index != nullptr) *index = at;
  return true;
}

bool CXHttpFile::QueryInfo(unsigned long level, SYSTEMTIME* time, unsigned long* index) const {
  // The API writes the structure straight into the caller's memory, so its size must match the 16
  // bytes of the Windows layout.
  static_assert(sizeof(SYSTEMTIME) == 16);
  DWORD length = sizeof(SYSTEMTIME);
  DWORD at = index != nullptr ? static_cast<DWORD>(*index) : 0;
  if (time == nullptr ||
      !HttpQueryInfoW(m_hFile, static_cast<DWORD>(level | HTTP_QUERY_FLAG_SYSTEMTIME), time, &length, &at))
    return false;
  if (index != nullptr) *index = at;
  return true;
}

// The raw form: length is in bytes and is written back on failure too, to tell the size needed,
// while index moves on only after success.
bool CXHttpFile::QueryInfo(unsigned long level, void* buffer, unsigned long* length, unsigned long* index) const {
  if (length == nullptr) return false;
  DWORD n = static_cast<DWORD>(*length);
  DWORD at = index != nullptr ? static_cast<DWORD>(*index) : 0;
  const bool ok = HttpQueryInfoW(m_hFile, static_cast<DWORD>(level), buffer, &n, &at) != 0;
  *length = n;
  if (ok && index != nullptr) *index = at;
  return ok;
}

bool CXHttpFile::QueryInfoStatusCode(unsigned long& status) const {
  wchar_t text[41] = {};
  // The API is told of one character less than the array has, so the last element stays 0 and
  // wcstoul always finds an end. The text 404 gives 404; a failed query leaves status at 0.
  DWORD length = sizeof text - sizeof(wchar_t);
  status = 0;
  if (!HttpQueryInfoW(m_hFile, HTTP_QUERY_STATUS_CODE, text, &length, nullptr)) return false;
  status = std::wcstoul(text, nullptr, 10);
  return true;
}

CXTString<wchar_t> CXHttpFile::GetFileURL() const {
  CXTString<wchar_t> url(m_bSecure ? L"https://" : L"http://");
  if (m_hRequest != nullptr) {
    url += m_strServerName;
    if (!m_strObject.IsEmpty()) {
      if (m_strObject[0] != L'/' && m_strObject[0] != L'\\') url += L"/";
      url += m_strObject;
    }
  }
  return url;
}

// --- CXFtpFileFind --------------------------------------------------------------------------

CXFtpFileFind::CXFtpFileFind(CXFtpConnection* connection, unsigned long long context) : m_pConnection(connection) {
  // Must come before the next line, which asks the connection for its context.
  if (connection == nullptr) ThrowInvalidArg();
  m_context = OwnContext(context, connection->GetContext());
}
