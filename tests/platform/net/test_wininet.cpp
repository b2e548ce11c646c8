// Internet sessions over libcurl, against a local HTTP server on 127.0.0.1.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/net/wininet.h"
#include "tests/platform/net/local_http_server.h"

namespace {

using testnet::LocalHttpServer;
using testnet::Resource;

// Runs the WinINet calls against a LocalHttpServer and checks both ends: what the calls return and
// which requests the server saw. Tests that need the network declare the server before the
// Session, so the session closes while the server still runs. Pattern makes bodies that can be
// checked at an offset; its run of letters shifts by one every 251 bytes, which helps to show
// misplaced pieces. ReadAll drains a handle in pieces. The tests of URL text, cookies and closed
// handles need no server.
std::string Pattern(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
  return s;
}

// A failed read ends the loop just as the end of the body does, so a test of failures has to read
// for itself.
std::string ReadAll(HINTERNET file, DWORD piece = 1000) {
  std::string out;
  std::vector<char> buf(piece);
  DWORD got = 0;
  while (InternetReadFile(file, buf.data(), piece, &got) && got != 0) out.append(buf.data(), got);
  return out;
}

struct Session {
  HINTERNET h = InternetOpenW(L"tests", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
  ~Session() { InternetCloseHandle(h); }
};

// The flag asks for a DWORD in place of text. A failed query marks the test as failed and yields
// 0.
DWORD Number(HINTERNET r, DWORD level) {
  DWORD v = 0, n = sizeof v;
  EXPECT_TRUE(HttpQueryInfoW(r, level | HTTP_QUERY_FLAG_NUMBER, &v, &n, nullptr));
  return v;
}

TEST(WinInetUrl, OpenReadsTheBodyWithStatusAndLength) {
  LocalHttpServer server;
  server.Serve("/a.bin", Resource::Of(Pattern(3000), "\"v1\""));
  Session s;
  // The server finds the resource without the query but records the target with it.
  // INTERNET_FLAG_RELOAD is what puts the no-cache header on the request.
  HINTERNET r = InternetOpenUrlW(s.h, server.Url("/a.bin?x=1").c_str(), nullptr, 0, INTERNET_FLAG_RELOAD, 5);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(Number(r, HTTP_QUERY_STATUS_CODE), 200u);
  EXPECT_EQ(Number(r, HTTP_QUERY_CONTENT_LENGTH), 3000u);
  DWORD type = 0, n = sizeof type;
  ASSERT_TRUE(InternetQueryOptionW(r, INTERNET_OPTION_HANDLE_TYPE, &type, &n));
  EXPECT_EQ(type, INTERNET_HANDLE_TYPE_HTTP_REQUEST);
  EXPECT_EQ(ReadAll(r), Pattern(3000));
  ASSERT_TRUE(InternetCloseHandle(r));
  const auto seen = server.Requests();
  // Stops the test before seen[0] would be read from an empty list.
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].target, "/a.bin?x=1");
  EXPECT_EQ(seen[0].headers.at("cache-control"), "no-cache");
  EXPECT_EQ(seen[0].headers.at("user-agent"), "tests");
}

TEST(WinInetUrl, LargeBodyPassesThroughTheBoundedBuffer) {
  LocalHttpServer server;
  const std::string big = Pattern(3u << 20);
  server.Serve("/big", Resource::Of(big));
  Session s;
  HINTERNET r = InternetOpenUrlW(s.h, server.Url("/big").c_str(), nullptr, 0, 0, 1);
  ASSERT_NE(r, nullptr);
  // 3 MiB in pieces of 65536 takes at least 48 reads, so the body has to be refilled while it is
  // being read.
  EXPECT_EQ(ReadAll(r, 65536), big);
  InternetCloseHandle(r);
}

TEST(WinInetUrl, TruncatedAnswerFailsTheRead) {
  LocalHttpServer server;
  Resource cut = Resource::Of(Pattern(5000));
  // The server announces 5000 bytes and closes after 1200. Those 1200 must still be handed over
  // before the read fails.
  cut.cutAfter = 1200;
  server.Serve("/cut", cut);
  Session s;
  HINTERNET r = InternetOpenUrlW(s.h, server.Url("/cut").c_str(), nullptr, 0, 0, 1);
  ASSERT_NE(r, nullptr);
  std::vector<char> buf(8192);
  DWORD got = 0, total = 0;
  BOOL ok;
  while ((ok = InternetReadFile(r, buf.data(), 8192, &got)) && got != 0) total += got;
  EXPECT_FALSE(ok);
  EXPECT_EQ(GetLastError(), ERROR_INTERNET_CONNECTION_ABORTED);
  EXPECT_EQ(total, 1200u);
  InternetCloseHandle(r);
}

TEST(WinInetUrl, RefusedSchemesHeadersAndHosts) {
  Session s;
  // Clears any older error, so the first check cannot pass on a leftover.
  SetLastError(0);
  EXPECT_EQ(InternetOpenUrlW(s.h, L"gopher://example.org/", nullptr, 0, 0, 1), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INTERNET_UNRECOGNIZED_SCHEME);
  EXPECT_EQ(InternetOpenUrlW(s.h, L"file:///etc/hostname", nullptr, 0, 0, 1), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INTERNET_UNRECOGNIZED_SCHEME);
  // A length of -1 means the headers end at their null. The bare line feed is refused, and the
  // error is that of a bad parameter, not of a failed connection.
  EXPECT_EQ(InternetOpenUrlW(s.h, L"http://127.0.0.1:1/", L"X-A: 1\nX-B: 2", DWORD(-1), 0, 1), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(WinInetSeek, RangeUnderTheValidatorResumes) {
  LocalHttpServer server;
  const std::string body = Pattern(10000);
  server.Serve("/r", Resource::Of(body, "\"e1\""));
  Session s;
  HINTERNET r = InternetOpenUrlW(s.h, server.Url("/r").c_str(), nullptr, 0, 0, 1);
  ASSERT_NE(r, nullptr);
  // A move within what has come is made by reading; a move back asks again.
  EXPECT_EQ(InternetSetFilePointer(r, 10, nullptr, FILE_BEGIN, 0), 10u);
  char first[3];
  DWORD got = 0;
  ASSERT_TRUE(InternetReadFile(r, first, 3, &got));
  EXPECT_EQ(std::string(first, got), body.substr(10, 3));
  // Three bytes were read from 10, so this move skips from 13 to 7000 within the same answer.
  EXPECT_EQ(InternetSetFilePointer(r, 7000, nullptr, FILE_BEGIN, 0), 7000u);
  // 7000 - 2000 = 5000 lies behind the read position, so a second request is needed. The server's
  // count of two shows that the forward moves asked for nothing.
  EXPECT_EQ(InternetSetFilePointer(r, -2000, nullptr, FILE_CURRENT, 0), 5000u);
  EXPECT_EQ(ReadAll(r), body.substr(5000));
  InternetCloseHandle(r);
  const auto seen = server.Requests();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].headers.at("range"), "bytes=5000-");
  // If-Range carries the ETag of the first answer: had the resource changed, the whole body would
  // come back, not a tail of other content.
  EXPECT_EQ(seen[1].headers.at("if-range"), "\"e1\"");
}

// "/whole" has an ETag but answers a range with the full body; "/plain" honours ranges but has no
// ETag to send in If-Range. Both still move forward, by reading.
TEST(WinInetSeek, ServerThatIgnoresRangesOrHasNoValidatorRefusesTheMove) {
  LocalHttpServer server;
  Resource whole = Resource::Of(Pattern(10000), "\"e2\"");
  whole.honourRanges = false;
  server.Serve("/whole", whole);
  server.Serve("/plain", Resource::Of(Pattern(10000)));
  Session s;
  for (const char* path : {"/whole", "/plain"}) {
    SCOPED_TRACE(path);
    HINTERNET r = InternetOpenUrlW(s.h, server.Url(path).c_str(), nullptr, 0, 0, 1);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(InternetSetFilePointer(r, 9000, nullptr, FILE_BEGIN, 0), 9000u);
    EXPECT_EQ(InternetSetFilePointer(r, 100, nullptr, FILE_BEGIN, 0), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), ERROR_INTERNET_INVALID_OPERATION);
    // The file stays where it was.
    EXPECT_EQ(ReadAll(r), Pattern(10000).substr(9000));
    InternetCloseHandle(r);
  }
}

TEST(WinInetRequest, PostWithBodySentInPieces) {
  LocalHttpServer server;
  Session s;
  HINTERNET c = InternetConnectW(s.h, L"127.0.0.1", server.Port(), nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 1);
  ASSERT_NE(c, nullptr);
  HINTERNET r = HttpOpenRequestW(c, L"POST", L"form", nullptr, nullptr, nullptr, 0, 1);
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(HttpAddRequestHeadersW(r, L"X-Test: yes\r\n", DWORD(-1), HTTP_ADDREQ_FLAG_ADD));
  // A carriage return inside a value could start another header line, so the header is refused.
  EXPECT_FALSE(HttpAddRequestHeadersW(r, L"X-Bad: a\rb", DWORD(-1), HTTP_ADDREQ_FLAG_ADD));
  // Announces a body of 6 bytes, which "abc" and "def" fill exactly.
  ASSERT_TRUE(HttpSendRequestExW(r, 6, 0, 1));
  DWORD w = 0;
  EXPECT_TRUE(InternetWriteFile(r, "abc", 3, &w));
  EXPECT_TRUE(InternetWriteFile(r, "def", 3, &w));
  EXPECT_FALSE(InternetWriteFile(r, "g", 1, &w));  // beyond the announced length
  // Ends the body; the answer is read after this.
  ASSERT_TRUE(HttpEndRequestW(r, 0, 1));
  EXPECT_EQ(ReadAll(r), "echo:abcdef");
  const auto seen = server.Requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "POST");
  EXPECT_EQ(seen[0].target, "/form");
  EXPECT_EQ(seen[0].headers.at("x-test"), "yes");
  InternetCloseHandle(r);
  InternetCloseHandle(c);
}

TEST(WinInetRequest, HeaderQueriesAsTextAndMissingHeaders) {
  LocalHttpServer server;
  Resource r404 = Resource::Of("gone");
  r404.status = 404;
  r404.contentType = "text/plain";
  server.Serve("/x", r404);
  Session s;
  // An error status still gives a handle, from which status, headers and body can be read.
  HINTERNET r = InternetOpenUrlW(s.h, server.Url("/x").c_str(), nullptr, 0, 0, 1);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(Number(r, HTTP_QUERY_STATUS_CODE), 404u);
  DWORD n = 0;
  // Asks for the size first: the call fails but sets n, in bytes, hence the division for the
  // vector of wchar_t.
  EXPECT_FALSE(HttpQueryInfoW(r, HTTP_QUERY_CONTENT_TYPE, nullptr, &n, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  std::vector<wchar_t> text(n / sizeof(wchar_t));
  ASSERT_TRUE(HttpQueryInfoW(r, HTTP_QUERY_CONTENT_TYPE, text.data(), &n, nullptr));
  EXPECT_STREQ(text.data(), L"text/plain");
  EXPECT_FALSE(HttpQueryInfoW(r, HTTP_QUERY_LAST_MODIFIED, text.data(), &n, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_HTTP_HEADER_NOT_FOUND);
  EXPECT_EQ(ReadAll(r), "gone");
  InternetCloseHandle(r);
}

struct Notes {
  std::vector<std::pair<DWORD_PTR, DWORD>> seen;
};
// The context is taken up by the value under test, so the callback finds its notes through this
// global. It must be set before the callback is registered.
Notes* g_notes = nullptr;
void Record(HINTERNET, DWORD_PTR context, DWORD status, void*, DWORD) { g_notes->seen.push_back({context, status}); }

TEST(WinInetSession, StatusCallbackSeesTheSessionsHandles) {
  LocalHttpServer server;
  server.Serve("/a", Resource::Of("x"));
  Notes notes;
  g_notes = &notes;
  Session s;
  EXPECT_EQ(InternetSetStatusCallbackW(s.h, &Record), nullptr);
  HINTERNET r = InternetOpenUrlW(s.h, server.Url("/a").c_str(), nullptr, 0, 0, 42);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(InternetGetSessionOfHandle(r), s.h);
  ReadAll(r);
  InternetCloseHandle(r);
  // The handle is closed by now, so no callback can be set on it.
  EXPECT_EQ(InternetSetStatusCallbackW(r, &Record), INTERNET_INVALID_STATUS_CALLBACK);
  // Setting a callback returns the one before. Removing it here matters: the Session closes after
  // g_notes is null, and Record would then write through it.
  EXPECT_EQ(InternetSetStatusCallbackW(s.h, nullptr), &Record);
  ASSERT_FALSE(notes.seen.empty());
  for (auto& [ctx, status] : notes.seen) EXPECT_EQ(ctx, 42u);
  // Closing the request is the last thing that happened under the callback.
  EXPECT_EQ(notes.seen.back().second, INTERNET_STATUS_HANDLE_CLOSING);
  g_notes = nullptr;
}

TEST(WinInetUrlText, CrackCanonicalizeAndUnescape) {
  INTERNET_URL_PARTS p;
  // The scheme is matched without regard to case, the host keeps its case, and the path keeps its
  // query.
  ASSERT_TRUE(InternetCrackUrlW(L"HTTPS://user:pw@Example.org:8443/a/b?c=d", p));
  EXPECT_EQ(p.scheme, INTERNET_SCHEME_HTTPS);
  EXPECT_STREQ(p.host, L"Example.org");
  EXPECT_EQ(p.port, 8443);
  EXPECT_STREQ(p.user, L"user");
  EXPECT_STREQ(p.password, L"pw");
  EXPECT_STREQ(p.path, L"/a/b?c=d");
  ASSERT_TRUE(InternetCrackUrlW(L"file:///tmp/x%20y", p));
  EXPECT_EQ(p.scheme, INTERNET_SCHEME_FILE);
  // Escapes are left as they are; InternetUnescapeW is the call that undoes them.
  EXPECT_STREQ(p.path, L"/tmp/x%20y");
  EXPECT_FALSE(InternetCrackUrlW(L"no scheme", p));
  // 70000 is above 65535, the highest port.
  EXPECT_FALSE(InternetCrackUrlW(L"http://h:70000/", p));

  wchar_t out[64];
  DWORD n = 64;
  // "./" is dropped and "b/.." cancels out, which leaves "/a/c d" and the accented letter; the
  // space becomes %20 and the letter its two UTF-8 bytes.
  ASSERT_TRUE(InternetCanonicalizeUrlW(L"http://h/a/./b/../c d\u00e9", out, &n, 0));
  EXPECT_STREQ(out, L"http://h/a/c%20d%C3%A9");
  n = 4;
  EXPECT_FALSE(InternetCanonicalizeUrlW(L"http://h/", out, &n, 0));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(n, 10u);
  n = 64;
  ASSERT_TRUE(InternetUnescapeW(L"/x%20y%C3%A9", out, &n));
  EXPECT_STREQ(out, L"/x y\u00e9");
  n = 64;
  // The last escape lacks its second digit.
  EXPECT_FALSE(InternetUnescapeW(L"/x%2", out, &n));
}

TEST(WinInetSession, CookiesAndClosedHandles) {
  // Set from "/a", yet visible from "/b", because path=/ covers the whole host.
  EXPECT_TRUE(InternetSetCookieW(L"http://cookies.test/a", L"k", L"v1; path=/"));
  wchar_t buf[32];
  DWORD n = 0;
  // Here the sizing call succeeds, unlike that of HttpQueryInfoW, and counts characters: "k=v1"
  // and its null make 5.
  EXPECT_TRUE(InternetGetCookieW(L"http://cookies.test/b", L"k", nullptr, &n));
  EXPECT_EQ(n, 5u);
  n = 32;
  ASSERT_TRUE(InternetGetCookieW(L"http://cookies.test/b", L"k", buf, &n));
  EXPECT_STREQ(buf, L"k=v1");
  EXPECT_FALSE(InternetGetCookieW(L"http://other.test/", L"k", buf, &n));

  // A bare handle, as a Session would close it once more at the end of the test.
  HINTERNET s = InternetOpenW(nullptr, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
  ASSERT_TRUE(InternetCloseHandle(s));
  EXPECT_FALSE(InternetCloseHandle(s));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

}  // namespace
