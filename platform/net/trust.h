// Verification of downloaded programs before they run: a detached Ed25519
// signature over the file's bytes, checked against the publisher's public
// key that the product pins in a setting.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The largest file that is verified (and so can be run).
inline constexpr size_t kMaxVerifiedFileSize = size_t(1) << 30;

// Decodes standard base64 (whitespace ignored); false for anything else.
bool DecodeBase64(const std::string& text, std::vector<unsigned char>& out);

// True when signature (64 bytes) is a valid Ed25519 signature of data under
// publicKey (32 raw bytes).
bool VerifyEd25519(const unsigned char* data, size_t size, const std::vector<unsigned char>& signature,
                   const std::vector<unsigned char>& publicKey);

// Reads the whole file behind fd from its start into contents and verifies
// it with the base64 signature and key. False, contents empty, when either
// does not decode, the file cannot be read or is larger than
// kMaxVerifiedFileSize, or the signature does not verify. The caller runs
// only the bytes in contents (or a copy of them), never the path again.
bool VerifySignedFile(int fd, const std::string& signatureBase64, const std::string& publicKeyBase64,
                      std::vector<unsigned char>& contents);
