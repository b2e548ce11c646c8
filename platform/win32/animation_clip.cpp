/*
 * Converts between the bytes of an uncompressed RIFF AVI file and an AnimationClip. Reading checks
 * the outer RIFF header, then a Reader walks the nested chunks and fills the caller's clip as it
 * goes, so the stream format must come before the frames that depend on it. Any failure ends the
 * walk and leaves the caller an empty clip, not a partial one. Writing builds the chunks inside
 * out as strings, since a chunk's length precedes its body.
 */
#include "platform/win32/animation_clip.h"

#include <cstring>

namespace {

constexpr int kMaxSide = 4096;
constexpr size_t kMaxFrames = 4096;

// Widening each byte first matters: a byte of 0x80 or more shifted left by 24 as a plain int would
// reach the sign bit.
uint32_t Dword(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
bool Is(const uint8_t* p, const char* code) { return std::memcmp(p, code, 4) == 0; }

struct Reader {
  const uint8_t* data;
  size_t size;
  AnimationClip* clip;
  int bits = 0;
  bool topDown = false;
  bool header = false, format = false, bad = false;

  // The chunks of [at, end): lists are walked into, the headers and frames
  // taken.
  void Walk(size_t at, size_t end, int depth) {
    while (!bad && at + 8 <= end) {
      const uint8_t* chunk = data + at;
      const size_t length = Dword(chunk + 4);
      // Comparing with the space left, rather than adding length to at, cannot wrap; the loop
      // condition guarantees that end - at - 8 is not negative.
      if (length > end - at - 8) {
        bad = true;
        return;
      }
      const size_t body = at + 8;
      // A list's body starts with a four-byte type, which is skipped. The depth limit bounds
      // recursion on nested input; a deeper list is passed over as an unknown chunk.
      if (Is(chunk, "LIST") && length >= 4 && depth < 4) {
        Walk(body + 4, body + length, depth + 1);
      } else if (Is(chunk, "avih") && length >= 4) {
        clip->frameMicroseconds = Dword(data + body);
        header = true;
      } else if (Is(chunk, "strf") && length >= 40 && !format) {
        const uint8_t* b = data + body;
        const int32_t width = int32_t(Dword(b + 4)), height = int32_t(Dword(b + 8));
        bits = b[14] | b[15] << 8;
        const uint32_t compression = Dword(b + 16);
        if (compression != 0 || (bits != 24 && bits != 32) || width <= 0 || width > kMaxSide || height == 0 ||
            height < -kMaxSide || height > kMaxSide) {
          bad = true;
          return;
        }
        clip->width = width;
        clip->height = height < 0 ? -height : height;
        topDown = height < 0;
        format = true;
      } else if (length >= 4 && (chunk[2] == 'd' && (chunk[3] == 'b' || chunk[3] == 'c')) && format) {
        Frame(data + body, length);
      }
      // Odd bodies carry a pad byte outside their length: length 5 advances 8 + 6 bytes.
      at = body + length + (length & 1);
    }
  }

  void Frame(const uint8_t* bytes, size_t length) {
    // Rows are padded to four bytes: 5 pixels of 24 bits take 15 bytes, stored as 16.
    const size_t row = (size_t(clip->width) * size_t(bits / 8) + 3) & ~size_t(3);
    if (length < row * size_t(clip->height) || clip->frames.size() >= kMaxFrames) {
      bad = true;
      return;
    }
    std::vector<uint32_t> pixels(size_t(clip->width) * size_t(clip->height));
    for (int y = 0; y < clip->height; ++y) {
      // Positive heights store the bottom row first, so with height 3, output row 0 reads stored
      // row 2.
      const uint8_t* in = bytes + row * size_t(topDown ? y : clip->height - 1 - y);
      for (int x = 0; x < clip->width; ++x, in += bits / 8)
        pixels[size_t(y) * size_t(clip->width) + size_t(x)] = uint32_t(in[2]) << 16 | uint32_t(in[1]) << 8 | in[0];
    }
    clip->frames.push_back(std::move(pixels));
  }
};

void Put(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out += char((v >> (8 * i)) & 0xFF);
}
void Put16(std::string& out, uint16_t v) { out += char(v & 0xFF), out += char(v >> 8); }
// A chunk of a code and a body (padded to an even length).
std::string Chunk(const char* code, const std::string& body) {
  std::string out(code, 4);
  Put(out, uint32_t(body.size()));
  out += body;
  if (body.size() & 1) out += '\0';
  return out;
}

}  // namespace

bool ReadAnimationClip(const void* bytes, size_t size, AnimationClip* clip) {
  if (clip == nullptr) return false;
  *clip = AnimationClip{};
  const auto* data = static_cast<const uint8_t*>(bytes);
  if (data == nullptr || size < 12 || !Is(data, "RIFF") || !Is(data + 8, "AVI ")) return false;
  // Bytes after the RIFF chunk are ignored; a file shorter than its declared size is walked to its
  // real end.
  const size_t end = std::min<size_t>(size, size_t(Dword(data + 4)) + 8);
  Reader reader{data, size, clip};
  reader.Walk(12, end, 0);
  if (reader.bad || !reader.header || !reader.format || clip->frames.empty()) {
    *clip = AnimationClip{};
    return false;
  }
  return true;
}

std::string WriteAnimationClip(const AnimationClip& clip) {
  const size_t row = (size_t(clip.width) * 3 + 3) & ~size_t(3);
  const uint32_t frameBytes = uint32_t(row * size_t(clip.height));
  std::string avih;
  for (uint32_t v : {clip.frameMicroseconds, 0u, 0u, 0u, uint32_t(clip.frames.size()), 0u, 1u, frameBytes,
                     uint32_t(clip.width), uint32_t(clip.height), 0u, 0u, 0u, 0u})
    Put(avih, v);
  std::string strh = "vidsDIB ";
  Put(strh, 0);                                  // flags
  Put16(strh, 0), Put16(strh, 0);                // priority, language
  Put(strh, 0), Put(strh, 1);                    // initial frames, scale
  // Integer division gives 10 frames a second for 100000 microseconds; zero falls back to 1 to
  // avoid dividing by zero. The Reader takes its timing from avih instead.
  Put(strh, clip.frameMicroseconds != 0 ? 1000000u / clip.frameMicroseconds : 1u);  // rate
  Put(strh, 0), Put(strh, uint32_t(clip.frames.size())), Put(strh, frameBytes), Put(strh, 0xFFFFFFFFu), Put(strh, 0);
  Put16(strh, 0), Put16(strh, 0), Put16(strh, uint16_t(clip.width)), Put16(strh, uint16_t(clip.height));
  std::string strf;
  // The positive height declares bottom-up rows, which the frame loop below must match.
  Put(strf, 40), Put(strf, uint32_t(clip.width)), Put(strf, uint32_t(clip.height));
  Put16(strf, 1), Put16(strf, 24);
  Put(strf, 0), Put(strf, frameBytes), Put(strf, 0), Put(strf, 0), Put(strf, 0), Put(strf, 0);
  std::string movi = "movi";
  for (const auto& frame : clip.frames) {
    std::string body(frameBytes, '\0');
    for (int y = 0; y < clip.height; ++y)
      for (int x = 0; x < clip.width; ++x) {
        const uint32_t p = frame[size_t(y) * size_t(clip.width) + size_t(x)];
        char* out = body.data() + row * size_t(clip.height - 1 - y) + size_t(x) * 3;
        out[0] = char(p & 0xFF), out[1] = char((p >> 8) & 0xFF), out[2] = char((p >> 16) & 0xFF);
      }
    movi += Chunk("00db", body);
  }
  const std::string hdrl = "hdrl" + Chunk("avih", avih) + Chunk("LIST", "strl" + Chunk("strh", strh) + Chunk("strf", strf));
  const std::string riff = "AVI " + Chunk("LIST", hdrl) + Chunk("LIST", movi);
  return Chunk("RIFF", riff);
}
