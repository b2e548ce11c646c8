// libcurl is loaded by the first session that needs it, not at start-up.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/net/wininet.h"
#include "tests/platform/net/local_http_server.h"
#include "tests/support/mapped_files.h"

namespace {

// 0 when libcurl was not mapped before the first request and a request to
// a local server then read its body through it.
int RequestAfterALateLoad() {
  if (MappedFilesContaining("/libcurl") != 0) return 1;
  testnet::LocalHttpServer server;
  server.Serve("/a", testnet::Resource::Of("hello"));
  HINTERNET session = InternetOpenW(L"tests", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
  HINTERNET file = InternetOpenUrlW(session, server.Url("/a").c_str(), nullptr, 0, INTERNET_FLAG_RELOAD, 1);
  char body[16] = {};
  DWORD got = 0;
  const bool read = file != nullptr && InternetReadFile(file, body, sizeof body - 1, &got);
  if (file != nullptr) InternetCloseHandle(file);
  InternetCloseHandle(session);
  if (!read || std::string(body, got) != "hello") return 2;
  return MappedFilesContaining("/libcurl") == 0 ? 3 : 0;
}

TEST(CurlLoading, FirstRequestLoadsTheLibrary) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::exit(RequestAfterALateLoad()), ::testing::ExitedWithCode(0), "");
}

}  // namespace
