// Verification of signed files: Ed25519 signatures over a file's bytes.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/net/trust.h"

namespace {

std::string Base64(const unsigned char* p, size_t n) {
  std::string out(4 * ((n + 2) / 3) + 1, '\0');
  out.resize(EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), p, static_cast<int>(n)));
  return out;
}

struct Key {
  EVP_PKEY* key = nullptr;
  Key() {
    EVP_PKEY_CTX* c = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
    EVP_PKEY_keygen_init(c);
    EVP_PKEY_keygen(c, &key);
    EVP_PKEY_CTX_free(c);
  }
  ~Key() { EVP_PKEY_free(key); }
  std::string Public() const {
    unsigned char raw[32];
    size_t n = 32;
    EVP_PKEY_get_raw_public_key(key, raw, &n);
    return Base64(raw, n);
  }
  std::string Sign(const std::string& data) const {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key);
    unsigned char sig[64];
    size_t n = 64;
    EVP_DigestSign(ctx, sig, &n, reinterpret_cast<const unsigned char*>(data.data()), data.size());
    EVP_MD_CTX_free(ctx);
    return Base64(sig, n);
  }
};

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
  ASSERT_TRUE(VerifySignedFile(file.fd, publisher.Sign(data), publisher.Public(), contents));
  EXPECT_EQ(std::string(contents.begin(), contents.end()), data);

  struct Case {
    const char* what;
    std::string signature, key;
  } refused[] = {
      {"other signer", other.Sign(data), publisher.Public()},
      {"other key", publisher.Sign(data), other.Public()},
      {"signature of other bytes", publisher.Sign(data + "!"), publisher.Public()},
      {"no signature", "", publisher.Public()},
      {"no key", publisher.Sign(data), ""},
      {"not base64", "@@@@", publisher.Public()},
      {"short signature", Base64(reinterpret_cast<const unsigned char*>("abc"), 3), publisher.Public()},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(VerifySignedFile(file.fd, c.signature, c.key, contents));
    EXPECT_TRUE(contents.empty());
  }
  EXPECT_FALSE(VerifySignedFile(-1, publisher.Sign(data), publisher.Public(), contents));
}

TEST(Trust, Base64Decoding) {
  std::vector<unsigned char> out;
  ASSERT_TRUE(DecodeBase64("aGVs\nbG8=", out));
  EXPECT_EQ(std::string(out.begin(), out.end()), "hello");
  ASSERT_TRUE(DecodeBase64("aGk=", out));
  EXPECT_EQ(std::string(out.begin(), out.end()), "hi");
  EXPECT_FALSE(DecodeBase64("aGk", out));
  EXPECT_FALSE(DecodeBase64("a=Gk", out));
  EXPECT_FALSE(DecodeBase64("", out));
}

}  // namespace
