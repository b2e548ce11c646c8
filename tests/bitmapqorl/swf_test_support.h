// Small Flash movies for the tests, written from the SWF file format's
// description: an uncompressed ("FWS") movie whose every frame shows a
// rectangle of its own colour over the stage's background (a shape per
// frame, defined before it and put at depth 1), or the same movie
// compressed with zlib ("CWS").
#pragma once

#include <zlib.h>

#include <cstdint>
#include <vector>

namespace swftest {

struct Colour {
  uint8_t r, g, b;
};

// Bit fields, most significant bit first.
class Bits {
 public:
  void Put(uint32_t value, int count) {
    for (int i = count - 1; i >= 0; --i) m_bits.push_back(((value >> i) & 1u) != 0);
  }
  void PutSigned(int value, int count) { Put(uint32_t(value) & ((1u << count) - 1u), count); }
  std::vector<uint8_t> Bytes() const {
    std::vector<uint8_t> out((m_bits.size() + 7) / 8, 0);
    for (size_t i = 0; i < m_bits.size(); ++i)
      if (m_bits[i]) out[i / 8] |= uint8_t(0x80u >> (i % 8));
    return out;
  }

 private:
  std::vector<bool> m_bits;
};

inline void Append(std::vector<uint8_t>& to, const std::vector<uint8_t>& bytes) {
  to.insert(to.end(), bytes.begin(), bytes.end());
}
inline void AppendLE16(std::vector<uint8_t>& to, uint32_t v) {
  to.push_back(uint8_t(v));
  to.push_back(uint8_t(v >> 8));
}

// A RECT of 16-bit fields, in twips.
inline std::vector<uint8_t> Rect(int xMin, int xMax, int yMin, int yMax) {
  Bits bits;
  bits.Put(16, 5);
  for (int v : {xMin, xMax, yMin, yMax}) bits.PutSigned(v, 16);
  return bits.Bytes();
}

// A tag with its short header (bodies under 63 bytes) or its long one.
inline std::vector<uint8_t> Tag(int code, const std::vector<uint8_t>& body) {
  std::vector<uint8_t> tag;
  if (body.size() < 63) {
    AppendLE16(tag, uint32_t(code) << 6 | uint32_t(body.size()));
  } else {
    AppendLE16(tag, uint32_t(code) << 6 | 0x3F);
    AppendLE16(tag, uint32_t(body.size()));
    AppendLE16(tag, uint32_t(body.size()) >> 16);
  }
  Append(tag, body);
  return tag;
}

// DefineShape: a rectangle (twips) filled with the colour, drawn clockwise
// with fill style 1 on its right.
inline std::vector<uint8_t> RectangleShape(int id, Colour colour, int x0, int y0, int x1, int y1) {
  std::vector<uint8_t> body;
  AppendLE16(body, uint32_t(id));
  Append(body, Rect(x0, x1, y0, y1));
  // One solid fill style, no line style.
  Append(body, {1, 0x00, colour.r, colour.g, colour.b, 0});
  Bits bits;
  bits.Put(1, 4);  // fill index bits
  bits.Put(0, 4);  // line index bits
  // Style change: move to (x0, y0), fill style 1.
  bits.Put(0, 1);
  bits.Put(0b00101, 5);
  bits.Put(16, 5);
  bits.PutSigned(x0, 16);
  bits.PutSigned(y0, 16);
  bits.Put(1, 1);
  // Four straight edges, horizontal then vertical in turn.
  const int edges[4][2] = {{0, x1 - x0}, {1, y1 - y0}, {0, x0 - x1}, {1, y0 - y1}};
  for (const auto& e : edges) {
    bits.Put(0b11, 2);    // edge, straight
    bits.Put(16 - 2, 4);  // 16 bits a delta
    bits.Put(0, 1);       // not a general line
    bits.Put(uint32_t(e[0]), 1);
    bits.PutSigned(e[1], 16);
  }
  bits.Put(0, 6);  // end of shape
  Append(body, bits.Bytes());
  return Tag(2, body);
}

// The movie: a stage of width x height pixels at the rate, the background
// colour, and one frame per colour with a rectangle from a quarter to three
// quarters of the stage's width and height. An actionscript 3 movie is of
// version 10 and starts with its file attributes (flag 0x08). Frame stopAt
// (when not -1) has a frame action that stops the movie there.
inline std::vector<uint8_t> Movie(const std::vector<Colour>& frames, Colour background, int width = 400,
                                  int height = 300, int rate = 12, bool actionScript3 = false, int stopAt = -1) {
  std::vector<uint8_t> body = Rect(0, width * 20, 0, height * 20);
  body.push_back(0);  // rate: 8.8 fixed point
  body.push_back(uint8_t(rate));
  AppendLE16(body, uint32_t(frames.size()));
  if (actionScript3) Append(body, Tag(69, {0x08, 0, 0, 0}));
  Append(body, Tag(9, {background.r, background.g, background.b}));
  for (size_t i = 0; i < frames.size(); ++i) {
    const int id = int(i) + 1;
    Append(body, RectangleShape(id, frames[i], width * 5, height * 5, width * 15, height * 15));
    // PlaceObject2 at depth 1: the first places, the next replace.
    std::vector<uint8_t> place = {uint8_t(i == 0 ? 0x02 : 0x03)};
    AppendLE16(place, 1);
    AppendLE16(place, uint32_t(id));
    Append(body, Tag(26, place));
    if (int(i) == stopAt) Append(body, Tag(12, {0x07, 0x00}));  // DoAction: Stop, End
    Append(body, Tag(1, {}));
  }
  Append(body, Tag(0, {}));
  std::vector<uint8_t> file = {'F', 'W', 'S', uint8_t(actionScript3 ? 10 : 6)};
  const uint32_t length = uint32_t(body.size() + 8);
  AppendLE16(file, length);
  AppendLE16(file, length >> 16);
  Append(file, body);
  return file;
}

// The movie with its body compressed by zlib.
inline std::vector<uint8_t> Compressed(const std::vector<uint8_t>& movie) {
  uLongf size = compressBound(uLong(movie.size() - 8));
  std::vector<uint8_t> out(8 + size);
  std::copy(movie.begin(), movie.begin() + 8, out.begin());
  out[0] = 'C';
  compress(out.data() + 8, &size, movie.data() + 8, uLong(movie.size() - 8));
  out.resize(8 + size);
  return out;
}

// Twelve colours far from one another and from white and black.
inline std::vector<Colour> TwelveColours() {
  return {{220, 20, 20},  {20, 200, 40},  {30, 40, 220},  {230, 210, 30}, {20, 200, 200}, {200, 20, 200},
          {130, 60, 10},  {10, 120, 60},  {70, 10, 130},  {240, 130, 20}, {120, 120, 120}, {160, 220, 120}};
}

}  // namespace swftest
