// The AVI codec functions of the library: each opens the codec module
// beside the library at its first call and forwards to it.
#include <dlfcn.h>

#include <mutex>
#include <string>

#include "bitmapqorl/io2d/avi_codecs.h"

namespace {

// The search runs once, and threads that arrive meanwhile wait for it. A failure is remembered
// too: the table stays null and the functions below then report no codec without trying again.
const AviCodecTable* Codecs() {
  static const AviCodecTable* table = nullptr;
  static std::once_flag once;
  std::call_once(once, [] {
    // The module lies in the folder this library was loaded from.
    Dl_info self{};
    // Asking for the address of a function in this library yields the library's own path. From
    // "/opt/app/lib.so" the folder "/opt/app/" is kept; a path without a slash leaves the bare
    // module name to dlopen's usual search.
    if (dladdr(reinterpret_cast<const void*>(&Codecs), &self) == 0 || self.dli_fname == nullptr) return;
    std::string path = self.dli_fname;
    const size_t slash = path.rfind('/');
    path = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + "libbitmapqorl_avcodecs.so";
    // RTLD_NOW makes a module with unresolved functions fail here rather than at a later call. The
    // handle is not closed, so the table's pointers stay valid.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) return;
    using Entry = const AviCodecTable* (*)();
    if (auto entry = reinterpret_cast<Entry>(dlsym(module, "TessarinAviCodecTable"))) table = entry();
  });
  return table;
}

}  // namespace

AviDecoder* AviDecoderOpen(const std::string& path) {
  const AviCodecTable* c = Codecs();
  return c != nullptr ? c->decoderOpen(path) : nullptr;
}

CLayerBitmap* AviDecoderFrame(AviDecoder* decoder, int frame) {
  const AviCodecTable* c = Codecs();
  return c != nullptr && decoder != nullptr ? c->decoderFrame(decoder, frame) : nullptr;
}

// Without a module or a decoder there is nothing to close, so the call does nothing.
void AviDecoderClose(AviDecoder* decoder) {
  if (const AviCodecTable* c = Codecs(); c != nullptr && decoder != nullptr) c->decoderClose(decoder);
}

bool AviEncoderAvailable(uint32_t code) {
  const AviCodecTable* c = Codecs();
  return c != nullptr && c->encoderAvailable(code);
}

int AviEncoderBits(uint32_t code) {
  const AviCodecTable* c = Codecs();
  return c != nullptr ? c->encoderBits(code) : 0;
}

AviEncoder* AviEncoderOpen(const std::string& path, uint32_t code, int width, int height, int rate, long quality,
                           long dataRate, long keyRate) {
  const AviCodecTable* c = Codecs();
  return c != nullptr ? c->encoderOpen(path, code, width, height, rate, quality, dataRate, keyRate) : nullptr;
}

bool AviEncoderFrame(AviEncoder* encoder, const Bitmap& rgb) {
  const AviCodecTable* c = Codecs();
  return c != nullptr && encoder != nullptr && c->encoderFrame(encoder, rgb);
}

// False also covers a missing module or encoder, so true means the module itself reported success.
bool AviEncoderClose(AviEncoder* encoder, bool commit) {
  const AviCodecTable* c = Codecs();
  return c != nullptr && encoder != nullptr && c->encoderClose(encoder, commit);
}
