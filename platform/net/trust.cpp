/*
 * Checks a detached Ed25519 signature over a whole file. The base64 signature and key are decoded
 * first, then the file is read through its descriptor into memory, and the check runs on that
 * buffer, so the caller gets exactly the bytes that were verified. On failure the output vector is
 * left empty.
 */
#include "platform/net/trust.h"

#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

bool DecodeBase64(const std::string& text, std::vector<unsigned char>& out) {
  out.clear();
  std::string clean;
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
                    c == '/' || c == '=';
    if (!ok) return false;
    clean += c;
  }
  if (clean.empty() || clean.size() % 4 != 0) return false;
  // Padding may only be the last one or two characters: "QQ==" passes, "Q===" and "QQ=A" do not.
  const size_t eq = clean.find('=');
  if (eq != std::string::npos && (eq < clean.size() - 2 || clean.find_first_not_of('=', eq) != std::string::npos))
    return false;
  out.resize(clean.size() / 4 * 3);
  const int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(clean.data()),
                                static_cast<int>(clean.size()));
  if (n < 0) {
    out.clear();
    return false;
  }
  // EVP_DecodeBlock counts three bytes for each four characters, padding included, so the zero
  // bytes that '=' stood for are cut off: "QQ==" gives n = 3, pad = 2 and one byte.
  const size_t pad = clean.size() - (eq == std::string::npos ? clean.size() : eq);
  out.resize(static_cast<size_t>(n) - pad);
  return true;
}

bool VerifyEd25519(const unsigned char* data, size_t size, const std::vector<unsigned char>& signature,
                   const std::vector<unsigned char>& publicKey) {
  if (signature.size() != 64 || publicKey.size() != 32) return false;
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, publicKey.data(), publicKey.size()), &EVP_PKEY_free);
  if (key == nullptr) return false;
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  if (ctx == nullptr || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) return false;
  // An empty message still gets a valid pointer, as data may be null when size is 0.
  static const unsigned char kEmpty = 0;
  return EVP_DigestVerify(ctx.get(), signature.data(), signature.size(), size != 0 ? data : &kEmpty, size) == 1;
}

bool VerifySignedFile(int fd, const std::string& signatureBase64, const std::string& publicKeyBase64,
                      std::vector<unsigned char>& contents) {
  contents.clear();
  std::vector<unsigned char> signature, key;
  if (!DecodeBase64(signatureBase64, signature) || !DecodeBase64(publicKeyBase64, key)) return false;
  struct stat st{};
  if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0 ||
      static_cast<unsigned long long>(st.st_size) > kMaxVerifiedFileSize)
    return false;
  contents.resize(static_cast<size_t>(st.st_size));
  size_t got = 0;
  while (got < contents.size()) {
    const ssize_t r = pread(fd, contents.data() + got, contents.size() - got, static_cast<off_t>(got));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got += static_cast<size_t>(r);
  }
  // A file that changed length under the read is not the one verified.
  unsigned char extra;
  // The one-byte read past the end must report end of file; a byte there means the file grew, a
  // short got that it shrank.
  if (got != contents.size() || pread(fd, &extra, 1, static_cast<off_t>(got)) != 0 ||
      !VerifyEd25519(contents.data(), contents.size(), signature, key)) {
    contents.clear();
    return false;
  }
  return true;
}
