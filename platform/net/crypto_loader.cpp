// libcrypto is opened the first time a digest is made or a signature
// checked, not when the program starts: the library costs every program
// nearly a millisecond of loading and relocation. Each function below
// resolves its namesake in libcrypto on its first call; without libcrypto
// digests and checks fail as libcrypto reports a failure (0 or null).
#include <openssl/evp.h>

#include "platform/win32/late_library.h"

namespace {

constinit CLateLibrary g_library("libcrypto.so.3");

}  // namespace

extern "C" {

const EVP_MD* EVP_md5(void) { LATE_LIBRARY_CALL(g_library, EVP_md5, nullptr); }
EVP_MD_CTX* EVP_MD_CTX_new(void) { LATE_LIBRARY_CALL(g_library, EVP_MD_CTX_new, nullptr); }
void EVP_MD_CTX_free(EVP_MD_CTX* ctx) {
  LATE_LIBRARY_FUNCTION(g_library, EVP_MD_CTX_free);
  if (real != nullptr) real(ctx);
}
void EVP_PKEY_free(EVP_PKEY* key) {
  LATE_LIBRARY_FUNCTION(g_library, EVP_PKEY_free);
  if (real != nullptr) real(key);
}
int EVP_Digest(const void* data, size_t count, unsigned char* md, unsigned int* size, const EVP_MD* type,
               ENGINE* impl) {
  LATE_LIBRARY_CALL(g_library, EVP_Digest, 0, data, count, md, size, type, impl);
}
int EVP_DigestVerifyInit(EVP_MD_CTX* ctx, EVP_PKEY_CTX** pctx, const EVP_MD* type, ENGINE* e, EVP_PKEY* key) {
  LATE_LIBRARY_CALL(g_library, EVP_DigestVerifyInit, 0, ctx, pctx, type, e, key);
}
int EVP_DigestVerify(EVP_MD_CTX* ctx, const unsigned char* signature, size_t length, const unsigned char* data,
                     size_t size) {
  LATE_LIBRARY_CALL(g_library, EVP_DigestVerify, 0, ctx, signature, length, data, size);
}
int EVP_DecodeBlock(unsigned char* out, const unsigned char* in, int n) {
  LATE_LIBRARY_CALL(g_library, EVP_DecodeBlock, -1, out, in, n);
}
EVP_PKEY* EVP_PKEY_new_raw_public_key(int type, ENGINE* e, const unsigned char* key, size_t length) {
  LATE_LIBRARY_CALL(g_library, EVP_PKEY_new_raw_public_key, nullptr, type, e, key, length);
}

}  // extern "C"
