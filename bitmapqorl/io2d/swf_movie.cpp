#include "bitmapqorl/io2d/swf_movie.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

constexpr size_t kSignatureSize = 8;  // signature, version, file length
// The first room of an inflated body, beside four times its input.
constexpr size_t kFirstInflateStep = size_t(64) << 10;
constexpr int kTagEnd = 0;
constexpr int kTagShowFrame = 1;
constexpr int kTagDoAction = 12;
constexpr int kTagFileAttributes = 69;
constexpr uint8_t kActionScript3Flag = 0x08;
constexpr uint8_t kActionStop = 0x07;
constexpr uint8_t kActionPush = 0x96;
constexpr uint8_t kPushString = 0x00;
constexpr uint8_t kActionTrace = 0x26;
constexpr uint8_t kActionEnd = 0x00;

uint32_t GetLE32(const uint8_t* at) {
  return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}
void PutLE16(uint8_t* at, uint32_t v) {
  at[0] = uint8_t(v);
  at[1] = uint8_t(v >> 8);
}
void PutLE32(uint8_t* at, uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = uint8_t(v >> (8 * i));
}

// Reads bit fields, most significant bit first, never past the end.
class BitReader {
 public:
  BitReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
  bool Unsigned(int bits, uint32_t& value) {
    value = 0;
    for (int i = 0; i < bits; ++i) {
      if (m_bit / 8 >= m_size) return false;
      value = value << 1 | ((m_data[m_bit / 8] >> (7 - m_bit % 8)) & 1u);
      ++m_bit;
    }
    return true;
  }
  bool Signed(int bits, int& value) {
    uint32_t raw = 0;
    if (!Unsigned(bits, raw)) return false;
    if (bits > 0 && bits < 32 && (raw & (1u << (bits - 1))) != 0) raw |= ~0u << bits;
    value = int(int32_t(raw));
    return true;
  }
  size_t BytesUsed() const { return (m_bit + 7) / 8; }

 private:
  const uint8_t* m_data;
  size_t m_size;
  size_t m_bit = 0;
};

// One tag: its code and where its body is.
struct Tag {
  int code = 0;
  size_t start = 0, body = 0, end = 0;
};

// The tag at offset; false when its header or body runs past the end.
bool ReadTag(const std::vector<uint8_t>& bytes, size_t offset, Tag& tag) {
  if (offset + 2 > bytes.size()) return false;
  const uint32_t codeAndLength = uint32_t(bytes[offset]) | uint32_t(bytes[offset + 1]) << 8;
  tag.code = int(codeAndLength >> 6);
  tag.start = offset;
  size_t length = codeAndLength & 0x3F;
  tag.body = offset + 2;
  if (length == 0x3F) {
    if (offset + 6 > bytes.size()) return false;
    length = GetLE32(&bytes[offset + 2]);
    tag.body = offset + 6;
  }
  if (length > bytes.size() - tag.body) return false;
  tag.end = tag.body + length;
  return true;
}

// The body of a "CWS" movie, appended to out: at most expected bytes. The
// room grows as the inflater fills it, from a first step near what the
// input can give to twice what came out each time, never to the stated
// length before the body is there: a header may state any length.
SwfStatus Inflate(const uint8_t* data, size_t size, size_t expected, std::vector<uint8_t>& out) {
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return SwfStatus::badCompression;
  stream.next_in = const_cast<Bytef*>(data);
  stream.avail_in = uInt(std::min<size_t>(size, 0x7FFFFFFF));
  const size_t start = out.size();
  size_t room = std::min(expected, std::max<size_t>(kFirstInflateStep, 4 * size));
  size_t produced = 0;
  int result = Z_OK;
  for (;;) {
    out.resize(start + room);
    stream.next_out = out.data() + start + produced;
    stream.avail_out = uInt(room - produced);
    result = inflate(&stream, Z_NO_FLUSH);
    produced = room - stream.avail_out;
    // Full and not yet at the stated length: more room, if more comes.
    if (result != Z_OK || produced < room || room == expected) break;
    room = std::min(expected, 2 * room);
  }
  inflateEnd(&stream);
  out.resize(start + produced);
  // A stream cut short keeps what came out of it.
  if (result != Z_STREAM_END && result != Z_OK && result != Z_BUF_ERROR) return SwfStatus::badCompression;
  return SwfStatus::ok;
}

}  // namespace

SwfStatus DecodeSwf(const uint8_t* data, size_t size, SwfMovie& movie) {
  movie = SwfMovie();
  if (data == nullptr || size < 3) return SwfStatus::notSwf;
  const bool plain = std::memcmp(data, "FWS", 3) == 0;
  const bool zlib = std::memcmp(data, "CWS", 3) == 0;
  if (std::memcmp(data, "ZWS", 3) == 0) return SwfStatus::lzmaRefused;
  if (!plain && !zlib) return SwfStatus::notSwf;
  if (size < kSignatureSize) return SwfStatus::truncated;
  const size_t stated = GetLE32(data + 4);
  if (stated > kSwfMaxSize) return SwfStatus::tooLarge;
  if (stated < kSignatureSize) return SwfStatus::truncated;
  std::vector<uint8_t>& bytes = movie.bytes;
  bytes.assign(data, data + kSignatureSize);
  if (plain) {
    bytes.insert(bytes.end(), data + kSignatureSize, data + std::min(size, stated));
  } else {
    const SwfStatus inflated = Inflate(data + kSignatureSize, size - kSignatureSize, stated - kSignatureSize, bytes);
    if (inflated != SwfStatus::ok) return inflated;
  }
  bytes[0] = 'F';
  PutLE32(&bytes[4], uint32_t(bytes.size()));

  SwfHeader& header = movie.header;
  header.version = bytes[3];
  BitReader bits(bytes.data() + kSignatureSize, bytes.size() - kSignatureSize);
  uint32_t fieldBits = 0;
  if (!bits.Unsigned(5, fieldBits) || !bits.Signed(int(fieldBits), header.xMin) ||
      !bits.Signed(int(fieldBits), header.xMax) || !bits.Signed(int(fieldBits), header.yMin) ||
      !bits.Signed(int(fieldBits), header.yMax))
    return SwfStatus::truncated;
  const size_t rateAt = kSignatureSize + bits.BytesUsed();
  if (rateAt + 4 > bytes.size()) return SwfStatus::truncated;
  header.frameRate = bytes[rateAt + 1] + bytes[rateAt] / 256.0;
  header.frameCount = int(bytes[rateAt + 2]) | int(bytes[rateAt + 3]) << 8;
  movie.firstTag = rateAt + 4;
  Tag first;
  if (ReadTag(bytes, movie.firstTag, first) && first.code == kTagFileAttributes && first.end > first.body)
    header.actionScript3 = (bytes[first.body] & kActionScript3Flag) != 0;
  return SwfStatus::ok;
}

bool MakeSwfFrameCapture(const SwfMovie& movie, int frame, std::vector<uint8_t>& out) {
  out.clear();
  if (frame < 0 || frame >= 0xFFFF - kSwfHoldFrames || movie.firstTag == 0 || movie.firstTag > movie.bytes.size())
    return false;
  const std::vector<uint8_t>& bytes = movie.bytes;
  out.assign(bytes.begin(), bytes.begin() + std::ptrdiff_t(movie.firstTag));
  int shown = 0;
  for (size_t offset = movie.firstTag;;) {
    Tag tag;
    if (!ReadTag(bytes, offset, tag) || tag.code == kTagEnd) {
      out.clear();
      return false;
    }
    const auto begin = bytes.begin() + std::ptrdiff_t(tag.start), end = bytes.begin() + std::ptrdiff_t(tag.end);
    offset = tag.end;
    if (tag.code != kTagShowFrame || shown++ != frame) {
      // Going to a frame runs the actions of that frame alone: those of the
      // frames before it (a stop among them) are left out.
      if (tag.code != kTagDoAction || shown == frame) out.insert(out.end(), begin, end);
      continue;
    }
    int frames = frame + 1;
    if (movie.header.actionScript3) {
      out.insert(out.end(), begin, end);
      for (int i = 0; i < kSwfHoldFrames; ++i) {
        out.push_back(uint8_t(kTagShowFrame << 6));
        out.push_back(0);
      }
      frames += kSwfHoldFrames;
    } else {
      // Stop, then trace("<command> <frame>").
      const std::string message = std::string(kSwfFrameCommand) + " " + std::to_string(frame);
      std::vector<uint8_t> action;
      action.reserve(message.size() + 8);
      for (const uint8_t b : {kActionStop, kActionPush, uint8_t(0), uint8_t(0), kPushString}) action.push_back(b);
      for (const char c : message) action.push_back(uint8_t(c));
      action.push_back(0);
      PutLE16(&action[2], uint32_t(action.size() - 4));
      action.push_back(kActionTrace);
      action.push_back(kActionEnd);
      // A long header keeps the tag's length clear of the short form's
      // largest value.
      const uint8_t doAction[6] = {uint8_t(kTagDoAction << 6 | 0x3F), uint8_t(kTagDoAction >> 2), 0, 0, 0, 0};
      out.insert(out.end(), doAction, doAction + 6);
      PutLE32(&out[out.size() - 4], uint32_t(action.size()));
      out.insert(out.end(), action.begin(), action.end());
      out.insert(out.end(), begin, end);
    }
    out.push_back(0);
    out.push_back(0);
    PutLE32(&out[4], uint32_t(out.size()));
    PutLE16(&out[movie.firstTag - 2], uint32_t(frames));
    return true;
  }
}
