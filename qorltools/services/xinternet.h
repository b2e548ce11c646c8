// Internet client classes: a session that opens URLs and makes
// connections, HTTP and FTP connections, and buffered files on internet
// handles that read and write like the other files of the library.
//
// Every failure that a caller cannot see in a result is thrown as a
// CXInternetException of the object's context. Context arguments of 1
// mean the context of the owning session or connection.
//
// Transfers verify TLS peers and host names; only http, https and ftp go
// to the network, and file: URLs open local files. Callers that take URLs
// from downloaded data must restrict the schemes they pass themselves.
#pragma once

#include <cstdint>

#include "platform/net/wininet.h"
#include "qorltools/runtime/xobject.h"
#include "qorltools/runtime/xstdio_file.h"
#include "qorltools/runtime/xstring.h"

class CXInternetConnection;
class CXHttpConnection;
class CXFtpConnection;
class CXInternetFile;
class CXHttpFile;

// Service types of a parsed URL.
enum : unsigned long {
  XINET_SERVICE_FTP = 1,
  XINET_SERVICE_GOPHER = 2,
  XINET_SERVICE_HTTP = 3,
  XINET_SERVICE_UNK = 4096,
  XINET_SERVICE_FILE = 4097,
  XINET_SERVICE_MAILTO = 4098,
  XINET_SERVICE_NNTP = 4102,
  XINET_SERVICE_HTTPS = 4107,
};

// Splits a URL into its service type, server, object (path) and port; false
// (type 4096) when it cannot be parsed.
bool XParseURL(const wchar_t* url, unsigned long& serviceType, CXTString<wchar_t>& server,
               CXTString<wchar_t>& object, unsigned short& port);

// The option calls shared by sessions, connections and files, on the
// handle that Owner converts to.
namespace xinternet_detail {
bool QueryOption(HINTERNET h, unsigned long option, unsigned long& value);
bool QueryOption(HINTERNET h, unsigned long option, void* buffer, unsigned long* length);
bool SetOption(HINTERNET h, unsigned long option, void* buffer, unsigned long length);
}  // namespace xinternet_detail

template <class Owner>
class CXInternetOptions {
 public:
  bool QueryOption(unsigned long option, unsigned long& value) const {
    return xinternet_detail::QueryOption(Handle(), option, value);
  }
  bool QueryOption(unsigned long option, void* buffer, unsigned long* length) const {
    return xinternet_detail::QueryOption(Handle(), option, buffer, length);
  }
  bool SetOption(unsigned long option, unsigned long value, unsigned long flags = 0) {
    (void)flags;
    DWORD v = static_cast<DWORD>(value);
    return xinternet_detail::SetOption(Handle(), option, &v, sizeof v);
  }
  bool SetOption(unsigned long option, void* buffer, unsigned long length, unsigned long flags = 0) {
    (void)flags;
    return xinternet_detail::SetOption(Handle(), option, buffer, length);
  }

 private:
  HINTERNET Handle() const { return static_cast<HINTERNET>(*static_cast<const Owner*>(this)); }
};

class CXInternetSession : public CXObject, public CXInternetOptions<CXInternetSession> {
  XDECLARE_RUNTIME_CLASS(CXInternetSession)

 public:
  // A null agent takes the program's file name. Throws
  // CXInternetException(context, 0) when the session cannot be opened.
  CXInternetSession(const wchar_t* agent = nullptr, unsigned long long context = 1,
                    unsigned long accessType = INTERNET_OPEN_TYPE_PRECONFIG, const wchar_t* proxy = nullptr,
                    const wchar_t* proxyBypass = nullptr, unsigned long flags = 0);
  ~CXInternetSession() override;
  CXInternetSession(const CXInternetSession&) = delete;
  CXInternetSession& operator=(const CXInternetSession&) = delete;

  virtual void Close();

  // A local file for a file: URL, an internet file for ftp, an HTTP file
  // for http and https, null for any other scheme. The caller deletes it.
  CXStdioFile* OpenURL(const wchar_t* url, unsigned long long context = 1,
                       unsigned long flags = INTERNET_FLAG_TRANSFER_ASCII, const wchar_t* headers = nullptr,
                       unsigned long headersLength = 0);
  CXHttpConnection* GetHttpConnection(const wchar_t* server, unsigned short port = INTERNET_INVALID_PORT_NUMBER,
                                      const wchar_t* user = nullptr, const wchar_t* password = nullptr);
  CXHttpConnection* GetHttpConnection(const wchar_t* server, unsigned long flags, unsigned short port,
                                      const wchar_t* user, const wchar_t* password);
  CXFtpConnection* GetFtpConnection(const wchar_t* server, const wchar_t* user = nullptr,
                                    const wchar_t* password = nullptr,
                                    unsigned short port = INTERNET_INVALID_PORT_NUMBER, bool passive = false);

  bool EnableStatusCallback(bool enable = true);
  // Calls the callback that was installed before this session's one.
  virtual void OnStatusCallback(unsigned long long context, unsigned long status, void* info,
                                unsigned long infoLength);

  static bool GetCookie(const wchar_t* url, const wchar_t* name, CXTString<wchar_t>& value);
  static bool GetCookie(const wchar_t* url, const wchar_t* name, wchar_t* buffer, unsigned long size);
  static unsigned long GetCookieLength(const wchar_t* url, const wchar_t* name);
  static bool SetCookie(const wchar_t* url, const wchar_t* name, const wchar_t* data);


  unsigned long long GetContext() const { return m_context; }
  operator HINTERNET() const { return m_hSession; }

 protected:
  unsigned long long m_context;
  HINTERNET m_hSession = nullptr;
  INTERNET_STATUS_CALLBACK m_pOldCallback = nullptr;
  bool m_bCallbackEnabled = false;
};

class CXInternetConnection : public CXObject, public CXInternetOptions<CXInternetConnection> {
  XDECLARE_RUNTIME_CLASS(CXInternetConnection)

 public:
  CXInternetConnection(CXInternetSession* session, const wchar_t* server,
                       unsigned short port = INTERNET_INVALID_PORT_NUMBER, unsigned long long context = 1);
  ~CXInternetConnection() override;
  CXInternetConnection(const CXInternetConnection&) = delete;
  CXInternetConnection& operator=(const CXInternetConnection&) = delete;

  virtual void Close();

  CXTString<wchar_t> GetServerName() const { return m_strServerName; }
  CXInternetSession* GetSession() const { return m_pSession; }
  unsigned long long GetContext() const { return m_context; }
  operator HINTERNET() const { return m_hConnection; }


 protected:
  // Takes a handle made elsewhere; false (nothing kept) when its type is
  // not the one wanted.
  bool AttachHandle(HINTERNET handle, unsigned long wantedType);
  void Connect(unsigned long service, const wchar_t* user, const wchar_t* password, unsigned long flags);

  HINTERNET m_hConnection = nullptr;
  unsigned long long m_context;
  CXInternetSession* m_pSession;
  CXTString<wchar_t> m_strServerName;
  unsigned short m_nPort;
};

class CXHttpConnection : public CXInternetConnection {
  XDECLARE_RUNTIME_CLASS(CXHttpConnection)

 public:
  enum { HTTP_VERB_MIN = 0, HTTP_VERB_POST = 0, HTTP_VERB_GET = 1, HTTP_VERB_HEAD = 2, HTTP_VERB_PUT = 3,
         HTTP_VERB_LINK = 4, HTTP_VERB_DELETE = 5, HTTP_VERB_UNLINK = 6, HTTP_VERB_MAX = 6 };

  // Takes an HTTP connection handle; any other type throws (context, 6).
  CXHttpConnection(CXInternetSession* session, HINTERNET handle, const wchar_t* server, unsigned long long context);
  CXHttpConnection(CXInternetSession* session, const wchar_t* server,
                   unsigned short port = INTERNET_INVALID_PORT_NUMBER, const wchar_t* user = nullptr,
                   const wchar_t* password = nullptr, unsigned long long context = 1);
  CXHttpConnection(CXInternetSession* session, const wchar_t* server, unsigned long flags, unsigned short port,
                   const wchar_t* user, const wchar_t* password, unsigned long long context = 1);

  CXHttpFile* OpenRequest(int verbIndex, const wchar_t* object, const wchar_t* referrer = nullptr,
                          unsigned long long context = 1, const wchar_t** acceptTypes = nullptr,
                          const wchar_t* version = nullptr, unsigned long flags = INTERNET_FLAG_RELOAD);
  CXHttpFile* OpenRequest(const wchar_t* verb, const wchar_t* object, const wchar_t* referrer = nullptr,
                          unsigned long long context = 1, const wchar_t** acceptTypes = nullptr,
                          const wchar_t* version = nullptr, unsigned long flags = INTERNET_FLAG_RELOAD);

 protected:
  CXTString<wchar_t> m_strServerNameGiven;
  bool m_bSecure = false;
};

class CXFtpConnection : public CXInternetConnection {
  XDECLARE_RUNTIME_CLASS(CXFtpConnection)

 public:
  enum CmdResponseType { CmdRespNone = 0, CmdRespRead = 1, CmdRespWrite = 2 };

  CXFtpConnection(CXInternetSession* session, HINTERNET handle, const wchar_t* server, unsigned long long context);
  CXFtpConnection(CXInternetSession* session, const wchar_t* server, const wchar_t* user = nullptr,
                  const wchar_t* password = nullptr, unsigned long long context = 1,
                  unsigned short port = INTERNET_INVALID_PORT_NUMBER, bool passive = false);

  bool SetCurrentDirectory(const wchar_t* directory);
  bool GetCurrentDirectory(wchar_t* buffer, unsigned long* length) const;
  bool CreateDirectory(const wchar_t* directory);
  bool SetCurrentDirectoryW(const wchar_t* directory) { return SetCurrentDirectory(directory); }
  bool GetCurrentDirectoryW(wchar_t* buffer, unsigned long* length) const { return GetCurrentDirectory(buffer, length); }
  bool CreateDirectoryW(const wchar_t* directory) { return CreateDirectory(directory); }
  bool RemoveDirectoryW(const wchar_t* directory);
  bool Remove(const wchar_t* name);
  bool Rename(const wchar_t* existing, const wchar_t* newName);
  bool GetFile(const wchar_t* remote, const wchar_t* local, bool failIfExists = true, unsigned long attributes = 0,
               unsigned long flags = INTERNET_FLAG_TRANSFER_BINARY, unsigned long long context = 1);
  bool PutFile(const wchar_t* local, const wchar_t* remote, unsigned long flags = INTERNET_FLAG_TRANSFER_BINARY,
               unsigned long long context = 1);

  bool GetCurrentDirectory(CXTString<wchar_t>& directory) const;
  bool GetCurrentDirectoryAsURL(CXTString<wchar_t>& url) const;
  // Fills the buffer with the URL; false (with the needed length,
  // terminator included) when it is short or the directory cannot be read.
  bool GetCurrentDirectoryAsURL(wchar_t* buffer, unsigned long* length) const;

  CXInternetFile* OpenFile(const wchar_t* name, unsigned long access = 0x80000000,
                           unsigned long flags = INTERNET_FLAG_TRANSFER_BINARY, unsigned long long context = 1);
  CXInternetFile* Command(const wchar_t* command, CmdResponseType response = CmdRespRead,
                          unsigned long flags = INTERNET_FLAG_TRANSFER_BINARY, unsigned long long context = 1);

 protected:
  CXTString<wchar_t> m_strServerNameGiven;
};

class CXInternetFile : public CXStdioFile, public CXInternetOptions<CXInternetFile> {
  XDECLARE_RUNTIME_CLASS(CXInternetFile)

 public:
  enum : unsigned char { modeWriteOnly = 0, modeReadOnly = 1, modeReadAndWrite = 255 };

  CXInternetFile(HINTERNET file, const wchar_t* fileName, const wchar_t* server, unsigned long long context,
                 bool readMode);
  ~CXInternetFile() override;

  CXTString<wchar_t> GetFileName() const override { return m_path; }
  CXTString<wchar_t> GetFilePath() const override { return m_path; }
  unsigned long long Seek(long long offset, SeekPosition from) override;
  // Not supported: always throws a CXException.
  bool SetLength(unsigned long long newLength) override;
  // The bytes that can be read now, not the total length.
  unsigned long long GetLength() const override;
  unsigned int Read(void* buffer, unsigned int count) override;
  void Write(const void* buffer, unsigned int count) override;
  void Abort() override;
  void Flush() override;
  void Close() override;
  // The text as UTF-16LE units, without terminator.
  void WriteString(const wchar_t* text) override;
  // One line without its line feed, decoded from UTF-8 (or the ANSI code
  // page when it is no UTF-8); false at the end of the data.
  bool ReadString(CXTString<wchar_t>& line) override;
  // At most max - 1 characters of one line, carriage returns dropped, the
  // line feed kept and ending the line; null at the end of the data.
  wchar_t* ReadString(wchar_t* buffer, unsigned int max) override;

  bool SetReadBufferSize(unsigned int size);
  bool SetWriteBufferSize(unsigned int size);


  unsigned long long GetContext() const { return m_context; }
  operator HINTERNET() const { return m_hFile; }
  unsigned char GetMode() const { return m_mode; }

 protected:
  [[noreturn]] void Throw(unsigned int error) const;
  // The unread bytes of the read buffer.
  unsigned int Unread() const { return m_nReadBufferPos < m_nReadBufferBytes ? m_nReadBufferBytes - m_nReadBufferPos : 0; }
  // One system read into the read buffer; throws on failure.
  void Refill();
  // The raw bytes of one line (carriage returns dropped); stops after the
  // line feed or at limit bytes. False at the end of the data with nothing.
  bool ReadLineBytes(CXTString<char>& bytes, unsigned int limit);
  void CheckReadable() const;
  void CheckWritable() const;

  HINTERNET m_hFile = nullptr;
  unsigned char m_mode;
  unsigned long long m_context;
  HINTERNET m_hRequest = nullptr;
  CXTString<wchar_t> m_strServerName;
  unsigned int m_nWriteBufferSize = 0;
  unsigned int m_nWriteBufferPos = 0;
  unsigned char* m_pbWriteBuffer = nullptr;
  unsigned int m_nReadBufferSize = 0;
  unsigned int m_nReadBufferPos = 0;
  unsigned char* m_pbReadBuffer = nullptr;
  unsigned int m_nReadBufferBytes = 0;

  friend class CXInternetSession;
  friend class CXHttpConnection;
};

class CXHttpFile : public CXInternetFile {
  XDECLARE_RUNTIME_CLASS(CXHttpFile)

 public:
  CXHttpFile(HINTERNET request, const wchar_t* verb, const wchar_t* object, const wchar_t* server,
             unsigned long long context, bool secure);

  bool AddRequestHeaders(const CXTString<wchar_t>& headers, unsigned long modifiers = HTTP_ADDREQ_FLAG_ADD);
  bool AddRequestHeaders(const wchar_t* headers, unsigned long modifiers = HTTP_ADDREQ_FLAG_ADD, int length = -1);
  void SendRequest(const CXTString<wchar_t>& headers, const void* optional = nullptr, unsigned long optionalLength = 0);
  void SendRequest(const wchar_t* headers = nullptr, unsigned long headersLength = 0, const void* optional = nullptr,
                   unsigned long optionalLength = 0);
  void SendRequestEx(unsigned long totalLength, unsigned long flags = 0, unsigned long long context = 1);
  void EndRequest(unsigned long flags = 0, unsigned long long context = 1);

  bool QueryInfo(unsigned long level, CXTString<wchar_t>& text, unsigned long* index = nullptr) const;
  bool QueryInfo(unsigned long level, unsigned long& value, unsigned long* index = nullptr) const;
  bool QueryInfo(unsigned long level, SYSTEMTIME* time, unsigned long* index = nullptr) const;
  bool QueryInfo(unsigned long level, void* buffer, unsigned long* length, unsigned long* index = nullptr) const;
  bool QueryInfoStatusCode(unsigned long& status) const;

  CXTString<wchar_t> GetVerb() const { return m_strVerb; }
  CXTString<wchar_t> GetObject() const { return m_strObject; }
  // The scheme of the request, then the server and the object.
  virtual CXTString<wchar_t> GetFileURL() const;

 protected:
  CXTString<wchar_t> m_strObject;
  CXTString<wchar_t> m_strVerb;
  bool m_bSecure;
};

class CXFtpFileFind : public CXFileFind {
  XDECLARE_RUNTIME_CLASS(CXFtpFileFind)

 public:
  // A null connection throws CXInvalidArgException.
  explicit CXFtpFileFind(CXFtpConnection* connection, unsigned long long context = 1);

  // The listing of an FTP folder is not provided.
  bool FindFile(const wchar_t* pattern = nullptr, unsigned long flags = 0) { (void)pattern, (void)flags; return false; }
  bool FindNextFileW() { return false; }
  CXTString<wchar_t> GetFileURL() const { return CXTString<wchar_t>(); }
  void CloseContext() {}

 protected:
  CXFtpConnection* m_pConnection;
  unsigned long long m_context;
};

// The session a handle made by these classes belongs to, or null: the
// process-wide session map, guarded by its own lock.
CXInternetSession* XInternetSessionOfHandle(HINTERNET handle);
