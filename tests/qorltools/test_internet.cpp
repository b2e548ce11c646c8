// The internet client classes against a local HTTP server on 127.0.0.1:
// URL opening, buffered reads, seeks, line reading, requests with bodies,
// the session map and status callbacks.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "qorltools/runtime/xexception.h"
#include "qorltools/services/xinternet.h"
#include "tests/platform/net/local_http_server.h"

namespace {

using testnet::LocalHttpServer;
using testnet::Resource;

// The same n gives the same bytes, so a test can compute the expected data again. The i / 7 term
// keeps the bytes from repeating every 256 positions, so data read from a wrong offset shows up.
// Byte 8 is 1048 + 1 = 1049, cut to 25.
std::string Pattern(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i * 131 + i / 7);
  return s;
}

// The code of the internet exception the call throws, -1 for none.
template <class F>
long long InternetCode(F&& f) {
  // The result is -2 when a CXException of another kind is thrown. The handler for the internet
  // exception has to stand first, or the general one could take its place.
  long long code = -1;
  try {
    f();
  } catch (CXInternetException* e) {
    code = e->m_error;
  } catch (CXException*) {
    code = -2;
  }
  // The code has been copied out of the exception by now; the pointer must not be used after this
  // call.
  XDeleteThreadException();
  return code;
}

// The session is declared after the server and so is destroyed before it. Tests declare their
// files after this object, which closes them while both are still there.
struct Served {
  LocalHttpServer server;
  CXInternetSession session{L"tests"};
  // Binary transfer is the default, so bodies can be compared byte by byte; the test of text lines
  // asks for ASCII instead.
  std::unique_ptr<CXStdioFile> Open(const std::string& path, unsigned long flags = INTERNET_FLAG_TRANSFER_BINARY) {
    return std::unique_ptr<CXStdioFile>(session.OpenURL(server.Url(path).c_str(), 1, flags));
  }
};

TEST(InternetOpenUrl, FileUrlsGopherAndHttp) {
  char tmpl[] = "/tmp/tessarin_inet_XXXXXX";
  const int fd = mkstemp(tmpl);
  ASSERT_GE(fd, 0);
  // The carriage return is there to show whether the file is opened with or without text
  // translation.
  ASSERT_EQ(write(fd, "a\r\nb", 4), 4);
  close(fd);
  CXInternetSession session;
  const std::string url = std::string("file://") + tmpl;
  std::unique_ptr<CXStdioFile> local(
      session.OpenURL(std::wstring(url.begin(), url.end()).c_str(), 1, INTERNET_FLAG_TRANSFER_BINARY));
  ASSERT_NE(local, nullptr);
  // A file URL gives a plain file, which is why the result is held as CXStdioFile and the internet
  // classes are reached by a cast.
  EXPECT_EQ(dynamic_cast<CXInternetFile*>(local.get()), nullptr);
  // Zeroed and larger than the content, so the four bytes read are followed by a terminator for
  // the string comparison.
  char got[8] = {};
  EXPECT_EQ(local->Read(got, 8), 4u);  // binary: the CR stays
  EXPECT_STREQ(got, "a\r\nb");
  local.reset();
  std::remove(tmpl);

  // An unsupported scheme is answered with null, not with an exception as a failed connection is.
  EXPECT_EQ(session.OpenURL(L"gopher://127.0.0.1:1/x"), nullptr);

  Served s;
  s.server.Serve("/doc", Resource::Of("hello"));
  auto f = s.Open("/doc?q=1");
  ASSERT_NE(f, nullptr);
  auto* http = dynamic_cast<CXHttpFile*>(f.get());
  ASSERT_NE(http, nullptr);
  EXPECT_TRUE(http->GetVerb() == L"GET");
  EXPECT_TRUE(http->GetObject() == L"/doc?q=1");
  // The file URL is expected without the port, though the request went to the port of the test
  // server.
  EXPECT_TRUE(http->GetFileURL() == L"http://127.0.0.1/doc?q=1");
  unsigned long status = 0;
  EXPECT_TRUE(http->QueryInfoStatusCode(status));
  EXPECT_EQ(status, 200u);
  EXPECT_EQ(XInternetSessionOfHandle(*http), &s.session);
  char body[16] = {};
  EXPECT_EQ(f->Read(body, sizeof body), 5u);
  EXPECT_STREQ(body, "hello");
  // Taken before Close, because the lookup below needs the old handle value to show that the
  // session map has dropped it.
  const HINTERNET h = *http;
  f->Close();
  EXPECT_EQ(XInternetSessionOfHandle(h), nullptr);
}

TEST(InternetOpenUrl, FailureThrowsWithTheContext) {
  CXInternetSession session(L"tests", 77);
  // The pointer outlives the catch block; the exception is released at the end of the test, after
  // its fields are checked.
  CXInternetException* caught = nullptr;
  try {
    session.OpenURL(L"http://127.0.0.1:1/");
  } catch (CXInternetException* e) {
    caught = e;
  }
  ASSERT_NE(caught, nullptr);
  // OpenURL is given no context here, so the 77 of the session's constructor must arrive.
  EXPECT_EQ(caught->m_context, 77u);
  EXPECT_EQ(caught->m_error, ERROR_INTERNET_CANNOT_CONNECT);
  XDeleteThreadException();
}

TEST(InternetFile, BufferedReadsFollowTheRefillRules) {
  Served s;
  const std::string body = Pattern(20000);
  s.server.Serve("/p", Resource::Of(body));
  auto f = s.Open("/p");
  ASSERT_NE(f, nullptr);
  auto* file = static_cast<CXInternetFile*>(f.get());
  // The first read fills these 4096 bytes and the next one is served from them. The offsets
  // expected below are the sum of the reads so far: 20, then 5020, 5120, 5170 and 10170.
  ASSERT_TRUE(file->SetReadBufferSize(4096));
  std::vector<char> got(6000);
  EXPECT_EQ(file->Read(got.data(), 10), 10u);
  EXPECT_EQ(file->Read(got.data() + 10, 10), 10u);
  EXPECT_EQ(std::string(got.data(), 20), body.substr(0, 20));
  // Below the read position (20) the size is refused and the buffer kept.
  EXPECT_FALSE(file->SetReadBufferSize(15));
  // 4076 unread bytes come from the buffer, the rest directly.
  EXPECT_EQ(file->Read(got.data(), 5000), 5000u);
  EXPECT_EQ(std::string(got.data(), 5000), body.substr(20, 5000));
  // The buffer is consumed: the next small read refills it.
  EXPECT_EQ(file->Read(got.data(), 100), 100u);
  EXPECT_EQ(std::string(got.data(), 100), body.substr(5020, 100));
  // A smaller buffer keeps the unread bytes that fit.
  EXPECT_TRUE(file->SetReadBufferSize(4100));
  EXPECT_EQ(file->Read(got.data(), 50), 50u);
  EXPECT_EQ(std::string(got.data(), 50), body.substr(5120, 50));
  // Unbuffered reading waits until nothing is left unread.
  EXPECT_FALSE(file->SetReadBufferSize(0));
  // More than the buffer can still hold unread, so it ends up empty and the size 0 refused above
  // is accepted next.
  EXPECT_EQ(file->Read(got.data(), 5000), 5000u);
  EXPECT_EQ(std::string(got.data(), 5000), body.substr(5170, 5000));
  EXPECT_TRUE(file->SetReadBufferSize(0));
  size_t total = 10170, n;
  // A read may return less than asked for, so the loop compares n bytes and moves on by n until a
  // read gives 0.
  while ((n = file->Read(got.data(), 6000)) != 0) {
    EXPECT_EQ(std::string(got.data(), n), body.substr(total, n));
    total += n;
  }
  EXPECT_EQ(total, body.size());
  // Refills and direct reads all continue the one response; nothing is requested twice.
  EXPECT_EQ(s.server.Requests().size(), 1u);
}

TEST(InternetFile, ModeAndArgumentErrors) {
  Served s;
  s.server.Serve("/p", Resource::Of(Pattern(100), "\"t\""));
  auto f = s.Open("/p");
  ASSERT_NE(f, nullptr);
  auto* file = static_cast<CXInternetFile*>(f.get());
  // Bad arguments give 87: here an origin that is none of the three, next an offset of 8589934592,
  // which does not fit in 32 bits.
  EXPECT_EQ(InternetCode([&] { file->Seek(0, static_cast<CXFile::SeekPosition>(3)); }), 87);
  EXPECT_EQ(InternetCode([&] { file->Seek(1ll << 33, CXFile::begin); }), 87);
  // Calls that the mode of the file does not allow give 6, as writing does on a file opened for
  // reading.
  EXPECT_EQ(InternetCode([&] { file->WriteString(L"x"); }), 6);
  EXPECT_EQ(InternetCode([&] { file->Write("x", 1); }), 6);
  EXPECT_EQ(InternetCode([&] { file->SetLength(0); }), -2);
  // Seeking works as long as no read buffer is set. Once there is one, even a seek to the start is
  // refused below.
  EXPECT_EQ(file->Seek(40, CXFile::begin), 40u);
  char c = 0;
  EXPECT_EQ(file->Read(&c, 1), 1u);
  EXPECT_EQ(c, Pattern(100)[40]);
  file->SetReadBufferSize(64);
  EXPECT_EQ(InternetCode([&] { file->Seek(0, CXFile::begin); }), 6);

  // A file in write mode neither reads nor seeks.
  CXInternetFile writeOnly(static_cast<HINTERNET>(*file), L"/p", L"127.0.0.1", 5, false);
  EXPECT_EQ(InternetCode([&] { writeOnly.Seek(0, CXFile::begin); }), 6);
  EXPECT_EQ(InternetCode([&] { writeOnly.Read(&c, 1); }), 6);
  writeOnly.Abort();  // the handle goes with it
  // After Abort the object has lost its path, and a write fails with the same code as in a wrong
  // mode.
  EXPECT_TRUE(writeOnly.GetFilePath().IsEmpty());
  EXPECT_EQ(InternetCode([&] { writeOnly.Write("x", 1); }), 6);
}

TEST(InternetFile, ReadStringDropsCarriageReturnsAndDecodesText) {
  Served s;
  // The accented letters come once as UTF-8 and once as the single byte E9, which is not valid
  // UTF-8; both must read as the same letter.
  s.server.Serve("/t", Resource::Of("one\r\ntwo\nd\xC3\xA9j\xC3\xA0\n\ncaf\xE9\nlong line here\nlast"));
  auto f = s.Open("/t", INTERNET_FLAG_TRANSFER_ASCII);
  ASSERT_NE(f, nullptr);
  CXTString<wchar_t> line;
  // The empty entry is a blank line: it is read successfully, unlike the end of the file.
  const wchar_t* expected[] = {L"one", L"two", L"d\u00e9j\u00e0", L"", L"caf\u00e9"};
  for (const wchar_t* e : expected) {
    ASSERT_TRUE(f->ReadString(line));
    EXPECT_TRUE(line == e) << line.GetLength();
  }
  wchar_t buf[6];
  // Six characters hold five of text and the terminator, so the 15 characters of this line come in
  // three pieces. The last keeps its newline, which the string form of ReadString drops.
  ASSERT_NE(f->ReadString(buf, 6), nullptr);
  EXPECT_STREQ(buf, L"long ");
  ASSERT_NE(f->ReadString(buf, 6), nullptr);
  EXPECT_STREQ(buf, L"line ");
  ASSERT_NE(f->ReadString(buf, 6), nullptr);
  EXPECT_STREQ(buf, L"here\n");
  // A last line without a newline still counts as a line; only the read after it reports the end.
  ASSERT_TRUE(f->ReadString(line));
  EXPECT_TRUE(line == L"last");
  EXPECT_FALSE(f->ReadString(line));
  EXPECT_EQ(f->ReadString(buf, 6), nullptr);
}

TEST(InternetHttp, RequestWithABufferedBody) {
  Served s;
  s.server.Serve("/submit", Resource::Of(""));
  std::unique_ptr<CXHttpConnection> c(s.session.GetHttpConnection(L"127.0.0.1", s.server.Port()));
  // The object is named without a leading slash and must still reach the resource served as
  // /submit.
  std::unique_ptr<CXHttpFile> r(c->OpenRequest(CXHttpConnection::HTTP_VERB_POST, L"submit"));
  EXPECT_TRUE(r->GetVerb() == L"POST");
  EXPECT_TRUE(r->AddRequestHeaders(L"X-Kind: test\r\n"));
  // The announced length has to equal what is written before EndRequest: 2 + 6 + 2 = 10.
  r->SendRequestEx(10);
  EXPECT_EQ(r->GetMode(), CXInternetFile::modeReadAndWrite);
  // With a buffer of 4 the writes cover one that fits, one larger than the buffer and a rest that
  // has to be out by the end of the request.
  ASSERT_TRUE(r->SetWriteBufferSize(4));
  r->Write("ab", 2);
  r->Write("cdefgh", 6);
  r->Write("ij", 2);
  r->EndRequest();
  unsigned long status = 0;
  EXPECT_TRUE(r->QueryInfo(HTTP_QUERY_STATUS_CODE, status));
  EXPECT_EQ(status, 200u);
  CXTString<wchar_t> type;
  EXPECT_TRUE(r->QueryInfo(HTTP_QUERY_CONTENT_TYPE, type));
  EXPECT_TRUE(type == L"application/octet-stream");
  char body[32] = {};
  // The answer is the 5 characters of its prefix and the 10 of the body, which proves the order of
  // the buffered pieces.
  EXPECT_EQ(r->Read(body, sizeof body), 15u);
  EXPECT_STREQ(body, "echo:abcdefghij");
  const auto seen = s.server.Requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].headers.at("x-kind"), "test");

  // A secure request names its own scheme.
  std::unique_ptr<CXHttpFile> secure(c->OpenRequest(L"GET", L"x", nullptr, 1, nullptr, nullptr, INTERNET_FLAG_SECURE));
  // This request is opened but not sent, so no secure server is needed.
  EXPECT_TRUE(secure->GetFileURL() == L"https://127.0.0.1/x");
}

// Keeps the notifications in order of arrival. Its own context is 3, so that it can be told from
// the 9 passed to OpenURL.
class RecordingSession : public CXInternetSession {
 public:
  RecordingSession() : CXInternetSession(L"tests", 3) {}
  void OnStatusCallback(unsigned long long context, unsigned long status, void*, unsigned long) override {
    seen.push_back({context, status});
  }
  std::vector<std::pair<unsigned long long, unsigned long>> seen;
};

TEST(InternetSession, StatusNotificationsReachTheSession) {
  LocalHttpServer server;
  server.Serve("/a", Resource::Of("x"));
  RecordingSession session;
  EXPECT_TRUE(session.EnableStatusCallback());
  // Enabling a second time is no error.
  EXPECT_TRUE(session.EnableStatusCallback());
  std::unique_ptr<CXStdioFile> f(session.OpenURL(server.Url("/a").c_str(), 9));
  ASSERT_NE(f, nullptr);
  char c;
  while (f->Read(&c, 1) != 0) {
  }
  f->Close();
  ASSERT_FALSE(session.seen.empty());
  for (auto& [ctx, status] : session.seen) EXPECT_EQ(ctx, 9u);
  // The file was closed explicitly above, so its closing notice must already be here, and as the
  // last one.
  EXPECT_EQ(session.seen.back().second, INTERNET_STATUS_HANDLE_CLOSING);
  EXPECT_TRUE(session.EnableStatusCallback(false));
  session.Close();
  // A closed session can't be enabled any more.
  EXPECT_FALSE(session.EnableStatusCallback());
}

TEST(InternetUrl, ServiceTypes) {
  struct Case {
    const wchar_t* url;
    unsigned long type;
  } cases[] = {
      {L"ftp://h/x", XINET_SERVICE_FTP},      {L"gopher://h/", XINET_SERVICE_GOPHER},
      {L"http://h/", XINET_SERVICE_HTTP},     {L"https://h/", XINET_SERVICE_HTTPS},
      {L"file:///x", XINET_SERVICE_FILE},     {L"news://h/g", XINET_SERVICE_NNTP},
      {L"mailto:a@b", XINET_SERVICE_MAILTO},  {L"weird://h/", XINET_SERVICE_UNK},
  };
  // An unknown scheme still parses and yields the unknown type; only text that is no URL, as
  // below, makes the call fail.
  for (const Case& c : cases) {
    unsigned long type = 0;
    CXTString<wchar_t> server, object;
    unsigned short port = 0;
    EXPECT_TRUE(XParseURL(c.url, type, server, object, port));
    EXPECT_EQ(type, c.type) << c.url;
  }
  unsigned long type = 0;
  CXTString<wchar_t> server, object;
  unsigned short port = 0;
  EXPECT_FALSE(XParseURL(L"no url", type, server, object, port));
  EXPECT_EQ(type, XINET_SERVICE_UNK);
  // The host keeps its capital, the path is reduced from /a/../b to /b, and the port is the one
  // written in the URL.
  EXPECT_TRUE(XParseURL(L"http://Host:81/a/../b", type, server, object, port));
  EXPECT_TRUE(server == L"Host");
  EXPECT_TRUE(object == L"/b");
  EXPECT_EQ(port, 81);
}

TEST(InternetFtp, FileFindNeedsAConnection) {
  // The null connection is refused in the constructor, with an exception that is not an internet
  // one.
  EXPECT_EQ(InternetCode([] { CXFtpFileFind find(nullptr); }), -2);
}

}  // namespace
