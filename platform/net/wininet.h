// Internet sessions over libcurl: the handle-based interface the libraries'
// internet classes are written against (sessions, connections, requests,
// URL files, header queries, cookies, status callbacks).
//
// Every transfer verifies TLS peers and host names against the system's
// certificates; no flag turns that off. Only http, https and ftp are
// spoken, and redirects follow only to http and https.
//
// A request runs on the calling thread: reads drive libcurl until data is
// there, so a handle is used by one thread at a time. Received data waits
// in a bounded buffer; the transfer pauses while the buffer is full.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win32/kernel.h"
#include "platform/win32/windows_types.h"

using HINTERNET = void*;
using INTERNET_PORT = uint16_t;
using INTERNET_STATUS_CALLBACK = void (*)(HINTERNET handle, DWORD_PTR context, DWORD status, void* info,
                                          DWORD infoLength);

// Access types of InternetOpenW.
inline constexpr DWORD INTERNET_OPEN_TYPE_PRECONFIG = 0;
inline constexpr DWORD INTERNET_OPEN_TYPE_DIRECT = 1;
inline constexpr DWORD INTERNET_OPEN_TYPE_PROXY = 3;

// Services of InternetConnectW.
inline constexpr DWORD INTERNET_SERVICE_FTP = 1;
inline constexpr DWORD INTERNET_SERVICE_HTTP = 3;

inline constexpr INTERNET_PORT INTERNET_INVALID_PORT_NUMBER = 0;
inline constexpr INTERNET_PORT INTERNET_DEFAULT_FTP_PORT = 21;
inline constexpr INTERNET_PORT INTERNET_DEFAULT_HTTP_PORT = 80;
inline constexpr INTERNET_PORT INTERNET_DEFAULT_HTTPS_PORT = 443;

// Request flags.
inline constexpr DWORD INTERNET_FLAG_TRANSFER_ASCII = 0x00000001;
inline constexpr DWORD INTERNET_FLAG_TRANSFER_BINARY = 0x00000002;
inline constexpr DWORD INTERNET_FLAG_NO_AUTO_REDIRECT = 0x00200000;
inline constexpr DWORD INTERNET_FLAG_SECURE = 0x00800000;
inline constexpr DWORD INTERNET_FLAG_PASSIVE = 0x08000000;
inline constexpr DWORD INTERNET_FLAG_RELOAD = 0x80000000;

// Handle types (INTERNET_OPTION_HANDLE_TYPE).
inline constexpr DWORD INTERNET_HANDLE_TYPE_INTERNET = 1;
inline constexpr DWORD INTERNET_HANDLE_TYPE_CONNECT_FTP = 2;
inline constexpr DWORD INTERNET_HANDLE_TYPE_CONNECT_HTTP = 4;
inline constexpr DWORD INTERNET_HANDLE_TYPE_FTP_FILE = 7;
inline constexpr DWORD INTERNET_HANDLE_TYPE_HTTP_REQUEST = 13;

// Options.
inline constexpr DWORD INTERNET_OPTION_CONNECT_TIMEOUT = 2;
inline constexpr DWORD INTERNET_OPTION_RECEIVE_TIMEOUT = 6;
inline constexpr DWORD INTERNET_OPTION_HANDLE_TYPE = 9;
inline constexpr DWORD INTERNET_OPTION_CONTEXT_VALUE = 45;

// Header queries.
inline constexpr DWORD HTTP_QUERY_CONTENT_TYPE = 1;
inline constexpr DWORD HTTP_QUERY_CONTENT_LENGTH = 5;
inline constexpr DWORD HTTP_QUERY_LAST_MODIFIED = 11;
inline constexpr DWORD HTTP_QUERY_STATUS_CODE = 19;
inline constexpr DWORD HTTP_QUERY_STATUS_TEXT = 20;
inline constexpr DWORD HTTP_QUERY_RAW_HEADERS_CRLF = 22;
inline constexpr DWORD HTTP_QUERY_LOCATION = 33;
inline constexpr DWORD HTTP_QUERY_CUSTOM = 65535;
inline constexpr DWORD HTTP_QUERY_FLAG_SYSTEMTIME = 0x40000000;
inline constexpr DWORD HTTP_QUERY_FLAG_NUMBER = 0x20000000;

// Header modifiers of HttpAddRequestHeadersW.
inline constexpr DWORD HTTP_ADDREQ_FLAG_ADD = 0x20000000;
inline constexpr DWORD HTTP_ADDREQ_FLAG_REPLACE = 0x80000000;

// Status notifications.
inline constexpr DWORD INTERNET_STATUS_RESOLVING_NAME = 10;
inline constexpr DWORD INTERNET_STATUS_CONNECTED_TO_SERVER = 21;
inline constexpr DWORD INTERNET_STATUS_REQUEST_SENT = 31;
inline constexpr DWORD INTERNET_STATUS_RESPONSE_RECEIVED = 41;
inline constexpr DWORD INTERNET_STATUS_HANDLE_CLOSING = 70;
inline constexpr DWORD INTERNET_STATUS_REQUEST_COMPLETE = 100;
#define INTERNET_INVALID_STATUS_CALLBACK (reinterpret_cast<INTERNET_STATUS_CALLBACK>(-1L))

// Seek origins of InternetSetFilePointer.
inline constexpr DWORD FILE_BEGIN = 0;
inline constexpr DWORD FILE_CURRENT = 1;
inline constexpr DWORD FILE_END = 2;
inline constexpr DWORD INVALID_SET_FILE_POINTER = 0xFFFFFFFF;

// Connection state flags of InternetGetConnectedStateExW.
inline constexpr DWORD INTERNET_CONNECTION_LAN = 0x02;
inline constexpr DWORD INTERNET_CONNECTION_OFFLINE = 0x20;

// Errors (the thread's last error).
inline constexpr DWORD ERROR_INTERNET_OUT_OF_HANDLES = 12001;
inline constexpr DWORD ERROR_INTERNET_TIMEOUT = 12002;
inline constexpr DWORD ERROR_INTERNET_EXTENDED_ERROR = 12003;
inline constexpr DWORD ERROR_INTERNET_INTERNAL_ERROR = 12004;
inline constexpr DWORD ERROR_INTERNET_INVALID_URL = 12005;
inline constexpr DWORD ERROR_INTERNET_UNRECOGNIZED_SCHEME = 12006;
inline constexpr DWORD ERROR_INTERNET_NAME_NOT_RESOLVED = 12007;
inline constexpr DWORD ERROR_INTERNET_INVALID_OPERATION = 12016;
inline constexpr DWORD ERROR_INTERNET_OPERATION_CANCELLED = 12017;
inline constexpr DWORD ERROR_INTERNET_INCORRECT_HANDLE_TYPE = 12018;
inline constexpr DWORD ERROR_INTERNET_LOGIN_FAILURE = 12015;
inline constexpr DWORD ERROR_INTERNET_CANNOT_CONNECT = 12029;
inline constexpr DWORD ERROR_INTERNET_CONNECTION_ABORTED = 12030;
inline constexpr DWORD ERROR_INTERNET_CONNECTION_RESET = 12031;
inline constexpr DWORD ERROR_INTERNET_SEC_CERT_CN_INVALID = 12038;
inline constexpr DWORD ERROR_INTERNET_SEC_INVALID_CERT = 12169;
inline constexpr DWORD ERROR_INTERNET_SEC_CERT_ERRORS = 12055;
inline constexpr DWORD ERROR_HTTP_HEADER_NOT_FOUND = 12150;
inline constexpr DWORD ERROR_HTTP_INVALID_SERVER_RESPONSE = 12152;
inline constexpr DWORD ERROR_HTTP_INVALID_HEADER = 12153;
inline constexpr DWORD ERROR_FTP_TRANSFER_IN_PROGRESS = 12110;

// The parts of a URL (InternetCrackUrlW), as owned strings.
enum INTERNET_SCHEME : int32_t {
  INTERNET_SCHEME_UNKNOWN = -1,
  INTERNET_SCHEME_DEFAULT = 0,
  INTERNET_SCHEME_FTP = 1,
  INTERNET_SCHEME_GOPHER = 2,
  INTERNET_SCHEME_HTTP = 3,
  INTERNET_SCHEME_HTTPS = 4,
  INTERNET_SCHEME_FILE = 5,
  INTERNET_SCHEME_NEWS = 6,
  INTERNET_SCHEME_MAILTO = 7,
};

struct INTERNET_URL_PARTS {
  INTERNET_SCHEME scheme = INTERNET_SCHEME_UNKNOWN;
  wchar_t schemeName[32] = {};
  wchar_t host[2084] = {};
  INTERNET_PORT port = 0;
  wchar_t user[256] = {};
  wchar_t password[256] = {};
  // Path with query and fragment.
  wchar_t path[2084] = {};
};

// --- sessions and handles ----------------------------------------------------
HINTERNET InternetOpenW(const wchar_t* agent, DWORD accessType, const wchar_t* proxy, const wchar_t* proxyBypass,
                        DWORD flags);
// Closes any handle; a request still running is stopped. Closing a session
// or connection closes nothing below it: its requests stay usable.
BOOL InternetCloseHandle(HINTERNET handle);
// The callback for every notification of the session's handles; returns the
// one installed before (null when none), or INTERNET_INVALID_STATUS_CALLBACK
// for a handle that is not a session.
INTERNET_STATUS_CALLBACK InternetSetStatusCallbackW(HINTERNET session, INTERNET_STATUS_CALLBACK callback);
BOOL InternetQueryOptionW(HINTERNET handle, DWORD option, void* buffer, DWORD* length);
BOOL InternetSetOptionW(HINTERNET handle, DWORD option, void* buffer, DWORD length);
// The session of any handle (null for an unknown handle).
HINTERNET InternetGetSessionOfHandle(HINTERNET handle);

// --- URLs ----------------------------------------------------------------------
// Splits a URL; false (last error 12005 or 12006) when it has no scheme or a
// part does not fit.
BOOL InternetCrackUrlW(const wchar_t* url, INTERNET_URL_PARTS& parts);
// Percent-encodes spaces and characters outside printable ASCII and
// collapses "." and ".." path segments; false with 122 and the needed
// length (terminator included) when the buffer is short.
BOOL InternetCanonicalizeUrlW(const wchar_t* url, wchar_t* buffer, DWORD* length, DWORD flags);
// Decodes %XX escapes of a path (as UTF-8); false with 12005 for a bad escape.
BOOL InternetUnescapeW(const wchar_t* text, wchar_t* buffer, DWORD* length);

// Opens an http, https or ftp URL for reading: a request handle (type 13)
// or an FTP file handle (type 7). Headers are "Name: value" lines; CR and
// LF inside a line are refused (87).
HINTERNET InternetOpenUrlW(HINTERNET session, const wchar_t* url, const wchar_t* headers, DWORD headersLength,
                           DWORD flags, DWORD_PTR context);

// --- HTTP ----------------------------------------------------------------------
HINTERNET InternetConnectW(HINTERNET session, const wchar_t* server, INTERNET_PORT port, const wchar_t* user,
                           const wchar_t* password, DWORD service, DWORD flags, DWORD_PTR context);
// A request that is sent by HttpSendRequestW or HttpSendRequestExW; a null
// verb is "GET", a null version "HTTP/1.1". INTERNET_FLAG_SECURE speaks
// https.
HINTERNET HttpOpenRequestW(HINTERNET connection, const wchar_t* verb, const wchar_t* object, const wchar_t* version,
                           const wchar_t* referrer, const wchar_t** acceptTypes, DWORD flags, DWORD_PTR context);
// length -1: the text's own length. Lines with CR or LF inside a header, or
// without a ':', are refused (87).
BOOL HttpAddRequestHeadersW(HINTERNET request, const wchar_t* headers, DWORD length, DWORD modifiers);
// Sends the request with the optional body and waits for the response
// headers.
BOOL HttpSendRequestW(HINTERNET request, const wchar_t* headers, DWORD headersLength, const void* optional,
                      DWORD optionalLength);
// Starts a request whose body of totalLength bytes follows through
// InternetWriteFile; HttpEndRequestW sends it and waits for the response.
BOOL HttpSendRequestExW(HINTERNET request, DWORD totalLength, DWORD flags, DWORD_PTR context);
BOOL HttpEndRequestW(HINTERNET request, DWORD flags, DWORD_PTR context);
// level with HTTP_QUERY_FLAG_NUMBER fills a DWORD, with
// HTTP_QUERY_FLAG_SYSTEMTIME a SYSTEMTIME-sized block of 16 bytes,
// otherwise wide text (length in bytes, 122 with the needed size when short).
// HTTP_QUERY_CUSTOM takes the header name from the buffer.
BOOL HttpQueryInfoW(HINTERNET request, DWORD level, void* buffer, DWORD* length, DWORD* index);

// --- reading and writing ------------------------------------------------------
// Reads count bytes, fewer only at the end of the data (0 there).
BOOL InternetReadFile(HINTERNET file, void* buffer, DWORD count, DWORD* read);
// For a request started by HttpSendRequestExW or an FTP file opened for
// writing.
BOOL InternetWriteFile(HINTERNET file, const void* data, DWORD count, DWORD* written);
// The bytes that can be read now (waiting for the first when none are there).
BOOL InternetQueryDataAvailable(HINTERNET file, DWORD* available, DWORD flags, DWORD_PTR context);
// Moves the read position of a readable HTTP or FTP file: a move forward
// within the data at hand is made by reading; any other move asks the
// server again for the rest from the new position (a range request that
// must be answered with that range, under the validator of the first
// answer). INVALID_SET_FILE_POINTER with the last error on failure; the
// file then stays where it was only when no new request was needed.
DWORD InternetSetFilePointer(HINTERNET file, LONG distance, LONG* distanceHigh, DWORD method, DWORD_PTR context);

// --- FTP -------------------------------------------------------------------------
HINTERNET FtpOpenFileW(HINTERNET connection, const wchar_t* name, DWORD access, DWORD flags, DWORD_PTR context);
BOOL FtpGetFileW(HINTERNET connection, const wchar_t* remote, const wchar_t* local, BOOL failIfExists,
                 DWORD attributes, DWORD flags, DWORD_PTR context);
BOOL FtpPutFileW(HINTERNET connection, const wchar_t* local, const wchar_t* remote, DWORD flags, DWORD_PTR context);
BOOL FtpSetCurrentDirectoryW(HINTERNET connection, const wchar_t* directory);
BOOL FtpGetCurrentDirectoryW(HINTERNET connection, wchar_t* buffer, DWORD* length);
BOOL FtpCreateDirectoryW(HINTERNET connection, const wchar_t* directory);
BOOL FtpRemoveDirectoryW(HINTERNET connection, const wchar_t* directory);
BOOL FtpDeleteFileW(HINTERNET connection, const wchar_t* name);
BOOL FtpRenameFileW(HINTERNET connection, const wchar_t* existing, const wchar_t* newName);
// A raw command (CR or LF inside it refused with 87); with a data
// connection the result handle reads its data.
BOOL FtpCommandW(HINTERNET connection, BOOL expectResponse, DWORD flags, const wchar_t* command, DWORD_PTR context,
                 HINTERNET* file);

// --- cookies and connection state ----------------------------------------------
// A process-wide cookie jar shared by every session.
BOOL InternetGetCookieW(const wchar_t* url, const wchar_t* name, wchar_t* buffer, DWORD* length);
BOOL InternetSetCookieW(const wchar_t* url, const wchar_t* name, const wchar_t* data);
// True with LAN when the host has a network interface that is up and not a
// loopback one.
BOOL InternetGetConnectedStateExW(DWORD* flags, wchar_t* name, DWORD nameLength, DWORD reserved);
// For tests: 0 reports offline, 1 online, -1 asks the interfaces again.
void InternetOverrideConnectedState(int state);
