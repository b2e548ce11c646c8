// A publisher key pair made for a test, signing as the maker would.
#pragma once

#include <openssl/evp.h>

#include <string>

namespace testnet {

inline std::string Base64(const unsigned char* p, size_t n) {
  std::string out(4 * ((n + 2) / 3) + 1, '\0');
  out.resize(EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), p, static_cast<int>(n)));
  return out;
}

class TestPublisher {
 public:
  TestPublisher() {
    EVP_PKEY_CTX* c = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
    EVP_PKEY_keygen_init(c);
    EVP_PKEY_keygen(c, &m_key);
    EVP_PKEY_CTX_free(c);
  }
  ~TestPublisher() { EVP_PKEY_free(m_key); }
  TestPublisher(const TestPublisher&) = delete;
  TestPublisher& operator=(const TestPublisher&) = delete;

  // Base64 of the 32 raw bytes of the public key.
  std::string PublicKey() const {
    unsigned char raw[32];
    size_t n = sizeof raw;
    EVP_PKEY_get_raw_public_key(m_key, raw, &n);
    return Base64(raw, n);
  }
  // Base64 of the 64-byte signature of data.
  std::string Sign(const std::string& data) const {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, m_key);
    unsigned char sig[64];
    size_t n = sizeof sig;
    EVP_DigestSign(ctx, sig, &n, reinterpret_cast<const unsigned char*>(data.data()), data.size());
    EVP_MD_CTX_free(ctx);
    return Base64(sig, n);
  }

 private:
  EVP_PKEY* m_key = nullptr;
};

}  // namespace testnet
