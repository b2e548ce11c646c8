// Verification of signed files: Ed25519 signatures over a file's bytes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/net/trust.h"
#include "tests/platform/net/test_signing.h"

namespace {

using testnet::Base64;
using Key = testnet::TestPublisher;

// Signs bytes with key pairs made on the spot and checks which files the verifier accepts, then
// checks the Base64 decoder by itself. TempFile holds the signed bytes and keeps its descriptor
// open, as verification takes the descriptor, not the path. Its path must be declared before fd,
// because mkstemp writes the final name into it.
struct TempFile {
  char path[64] = "/tmp/tessarin_trust_XXXXXX";
  int fd = mkstemp(path);
  explicit TempFile(const std::string& content) {
    EXPECT_EQ(write(fd, content.data(), content.size()), ssize_t(content.size()));
  }
  ~TempFile() {
    close(fd);
    unlink(path);
  }
};

TEST(Trust, SignedFilesVerifyAndNothingElseDoes) {
  Key publisher, other;
  const std::string data = "installer bytes \x01\x02\x03";
  TempFile file(data);
  std::vector<unsigned char> contents;
  // The write left the offset at the end of the file, yet all the bytes must be read.
  ASSERT_TRUE(VerifySignedFile(file.fd, publisher.Sign(data), publisher.PublicKey(), contents));
  EXPECT_EQ(std::string(contents.begin(), contents.end()), data);

  struct Case {
    const char* what;
    std::string signature, key;
  } refused[] = {
      {"other signer", other.Sign(data), publisher.PublicKey()},
      {"other key", publisher.Sign(data), other.PublicKey()},
      {"signature of other bytes", publisher.Sign(data + "!"), publisher.PublicKey()},
      {"no signature", "", publisher.PublicKey()},
      {"no key", publisher.Sign(data), ""},
      {"not base64", "@@@@", publisher.PublicKey()},
      {"short signature", Base64(reinterpret_cast<const unsigned char*>("abc"), 3), publisher.PublicKey()},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(VerifySignedFile(file.fd, c.signature, c.key, contents));
    // The accepted call left the data here, so the first refusal proves that old contents are
    // cleared.
    EXPECT_TRUE(contents.empty());
  }
  EXPECT_FALSE(VerifySignedFile(-1, publisher.Sign(data), publisher.PublicKey(), contents));
}

TEST(Trust, Base64Decoding) {
  std::vector<unsigned char> out;
  // The line break is skipped. Refused below are a length that is no multiple of four, padding in
  // the middle and empty text.
  ASSERT_TRUE(DecodeBase64("aGVs\nbG8=", out));
  EXPECT_EQ(std::string(out.begin(), out.end()), "hello");
  ASSERT_TRUE(DecodeBase64("aGk=", out));
  EXPECT_EQ(std::string(out.begin(), out.end()), "hi");
  EXPECT_FALSE(DecodeBase64("aGk", out));
  EXPECT_FALSE(DecodeBase64("a=Gk", out));
  EXPECT_FALSE(DecodeBase64("", out));
}

}  // namespace
