// AVI movies: the RIFF structure, uncompressed frames, the writer, the save
// options and the parser.
#include "bitmapqorl/io2d/avi_file.h"

#include <algorithm>
#include <cstring>

#include <unistd.h>

#include "bitmapqorl/bitmaps/indexed_bitmap.h"
#include "bitmapqorl/bitmaps/pixel_bitmaps.h"
#include "bitmapqorl/io2d/avi_codecs.h"
#include "bitmapqorl/resources/bitmapqorl_resources.h"
#include "qorltools/framework/message_box.h"
#include "qorltools/runtime/xplatform.h"

namespace {

// Chunk ids are compared as 32-bit numbers read by Le32, so the first character must land in the
// low byte here as well.
constexpr uint32_t Id(const char (&s)[5]) {
  return uint32_t(uint8_t(s[0])) | uint32_t(uint8_t(s[1])) << 8 | uint32_t(uint8_t(s[2])) << 16 |
         uint32_t(uint8_t(s[3])) << 24;
}

constexpr uint32_t kRiff = Id("RIFF"), kAvi = Id("AVI "), kList = Id("LIST"), kHdrl = Id("hdrl"),
                   kStrl = Id("strl"), kStrh = Id("strh"), kStrf = Id("strf"), kMovi = Id("movi"),
                   kRec = Id("rec "), kVids = Id("vids"), kIdx1 = Id("idx1"), kAvih = Id("avih");
constexpr uint32_t kKeyFrame = 0x10, kNoTime = 0x100;
constexpr unsigned kColourLayers = 0xFFF;
// Frames larger than this are refused: no movie frame of a real file comes
// near it, and every row count below stays inside 32 bits.
constexpr int kMaxSide = 32768;

uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
void Put16(std::vector<uint8_t>& out, uint16_t v) { out.push_back(uint8_t(v)), out.push_back(uint8_t(v >> 8)); }

// The two-digit stream number of a chunk id ("00db" → 0), -1 for other ids.
int StreamOf(uint32_t id) {
  // The id holds its first character in the low byte, so a is the tens digit: "01dc" gives 1. An
  // id such as "idx1" fails the digit test and gives -1.
  const int a = int(id & 0xFF) - '0', b = int((id >> 8) & 0xFF) - '0';
  return a >= 0 && a <= 9 && b >= 0 && b <= 9 ? a * 10 + b : -1;
}
uint16_t KindOf(uint32_t id) { return uint16_t(id >> 16); }
constexpr uint16_t kDb = uint16_t('d' | 'b' << 8), kDc = uint16_t('d' | 'c' << 8), kPc = uint16_t('p' | 'c' << 8);

// Rows are padded to whole 32-bit words. At 24 bits a width of 5 needs 15 bytes and takes (120 +
// 31) / 32 * 4 = 16. Working in size_t keeps wide rows from overflowing an int.
size_t RowBytes(int width, int bits) { return ((size_t(width) * size_t(bits) + 31) / 32) * 4; }

// Walks the chunk tree and fills the movie as it goes. streams is the number of the stream list
// being read, inVideo tells that the current one is the chosen video stream, and haveHeader that
// its format has been taken.
struct Walker {
  AviSource& source;
  AviMovie& movie;
  int streams = 0;
  bool inVideo = false;
  bool haveHeader = false;

  // The chunk header at offset inside a container ending at end.
  bool Header(uint64_t offset, uint64_t end, AviChunk& chunk) {
    // Succeeds only when the eight header bytes and the whole payload fit in the container, so
    // callers may read the payload without checking it against end again. The sums cannot wrap, as
    // 32-bit sizes are added to 64-bit offsets.
    uint8_t h[8];
    if (offset + 8 > end || !source.Read(offset, h, 8)) return false;
    chunk.id = Le32(h), chunk.size = Le32(h + 4), chunk.offset = offset + 8;
    return chunk.offset + chunk.size <= end;
  }
  // Payloads of odd size are followed by a pad byte that the size does not count: a 5-byte payload
  // at offset 100 puts the next header at 106.
  static uint64_t Next(const AviChunk& c) { return c.offset + c.size + (c.size & 1); }

  // Reads the chunks between begin and end, going down into lists. The RIFF body is depth 0, hdrl
  // 1 and strl 2. Chunks that are not recognised are stepped over, and the first error ends the
  // whole walk.
  int List(uint64_t begin, uint64_t end, int depth) {
    for (uint64_t at = begin; at + 8 <= end;) {
      AviChunk c;
      if (!Header(at, end, c)) return AVI_BAD_CHUNK;
      if (c.id == kList) {
        uint8_t t[4];
        if (c.size < 4 || !source.Read(c.offset, t, 4)) return AVI_BAD_CHUNK;
        const uint32_t type = Le32(t);
        // Nesting deeper than hdrl/strl/movi/rec is not looked into.
        if (depth < 4) {
          // Cleared at each stream list, so that the format of a later sound stream is not taken
          // for the video's.
          if (type == kStrl) inVideo = false;
          const int r = type == kMovi ? Movi(c.offset + 4, c.offset + c.size, 0)
                                      : List(c.offset + 4, c.offset + c.size, depth + 1);
          if (r != AVI_OK) return r;
          // Counted after the list has been read, so a strh inside it sees the number of its own
          // stream. With sound first and video second the video gets 1, and its frames are the
          // "01" chunks.
          if (type == kStrl) ++streams;
        }
      } else if (c.id == kStrh && movie.streamNumber < 0) {
        uint8_t s[56] = {};
        // Only the first video stream is taken. A header of 48 bytes, which stops before the frame
        // rectangle, is accepted; the zeroed buffer then leaves that rectangle at 0.
        if (c.size < 48 || !source.Read(c.offset, s, std::min<size_t>(c.size, 56))) return AVI_NO_VIDEO;
        if (Le32(s) == kVids) {
          inVideo = true;
          movie.streamNumber = streams;
          movie.handler = Le32(s + 4);
          movie.scale = Le32(s + 20), movie.rate = Le32(s + 24), movie.start = Le32(s + 28);
          movie.length = Le32(s + 32);
          for (int i = 0; i < 4; ++i) movie.frame[i] = int16_t(Le16(s + 48 + 2 * i));
        }
      } else if (c.id == kStrf && inVideo && !haveHeader) {
        // The lower bound covers the fixed 40 bytes read below, and the upper one (5160 bytes)
        // limits what a damaged size can make us allocate.
        if (c.size < 40 || c.size > 40 + 4 * 256 + 4096) return AVI_NO_VIDEO;
        movie.format.resize(c.size);
        if (!source.Read(c.offset, movie.format.data(), c.size)) return AVI_NO_VIDEO;
        const uint8_t* f = movie.format.data();
        movie.width = int32_t(Le32(f + 4)), movie.height = int32_t(Le32(f + 8));
        movie.bitCount = Le16(f + 14), movie.compression = Le32(f + 16), movie.coloursUsed = Le32(f + 32);
        // Colours start after the header, whose own size field may be larger than 40. Holding it
        // between 40 and the chunk size keeps the subtraction below from wrapping.
        const uint32_t headerSize = std::max<uint32_t>(40, std::min(Le32(f), c.size));
        if (movie.bitCount <= 8) {
          // No stated count means the full palette for the depth. The count is then cut to what
          // the chunk holds: an 8-bit format of 104 bytes with a 40-byte header has room for 16
          // colours, and the other entries stay black.
          uint32_t n = movie.coloursUsed != 0 ? movie.coloursUsed : 1u << movie.bitCount;
          n = std::min<uint32_t>({n, 256, (c.size - headerSize) / 4});
          movie.palette.assign(256, 0);
          for (uint32_t i = 0; i < n; ++i) {
            const uint8_t* q = f + headerSize + 4 * i;
            // The file stores blue, green, red and a spare byte; in memory red is in bits 16 to
            // 23.
            movie.palette[i] = uint32_t(q[2]) << 16 | uint32_t(q[1]) << 8 | q[0];
          }
        }
        haveHeader = true;
      }
      at = Next(c);
    }
    return AVI_OK;
  }

  // Frames sit in "movi" or in one level of "rec " lists inside it.
  int Movi(uint64_t begin, uint64_t end, int depth) {
    for (uint64_t at = begin; at + 8 <= end;) {
      AviChunk c;
      // A movie cut short keeps the frames before the cut.
      if (!Header(at, end, c)) return AVI_OK;
      if (c.id == kList) {
        uint8_t t[4];
        // Only a list met at depth 0 is entered, which bounds the recursion to one level. Other
        // lists are skipped whole.
        if (depth == 0 && c.size >= 4 && source.Read(c.offset, t, 4) && Le32(t) == kRec)
          Movi(c.offset + 4, c.offset + c.size, 1);
      } else if (StreamOf(c.id) == movie.streamNumber && movie.streamNumber >= 0) {
        // The test for a stream number of 0 or more matters: with no video stream found yet, -1
        // would match the -1 that StreamOf gives for ids without digits.
        const uint16_t kind = KindOf(c.id);
        if (kind == kDb || kind == kDc) {
          // Frames and palette changes share chunks in file order, while frameChunk holds the
          // positions of the frames alone. AviDecodeFrame relies on that order to find the palette
          // changes that precede a frame.
          movie.frameChunk.push_back(uint32_t(movie.chunks.size()));
          movie.chunks.push_back(c);
        } else if (kind == kPc) {
          movie.chunks.push_back(c);
        }
      }
      at = Next(c);
    }
    return AVI_OK;
  }
};

}  // namespace

// --- sources ------------------------------------------------------------------------------

bool AviMemorySource::Read(uint64_t offset, void* out, size_t count) {
  // The count is compared with what remains after offset, since offset + count could wrap around.
  if (offset > m_size || count > m_size - offset) return false;
  if (count != 0) std::memcpy(out, m_data + offset, count);
  return true;
}

// Null when the file cannot be opened or its end cannot be found. The returned source owns the
// handle and closes it when it is destroyed.
std::unique_ptr<AviFileSource> AviFileSource::Open(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return nullptr;
  if (fseeko(f, 0, SEEK_END) != 0) {
    std::fclose(f);
    return nullptr;
  }
  // A size that cannot be told counts as 0, so every read of one byte or more then fails.
  const off_t size = ftello(f);
  return std::unique_ptr<AviFileSource>(new AviFileSource(f, size < 0 ? 0 : uint64_t(size)));
}

AviFileSource::~AviFileSource() { std::fclose(m_file); }

bool AviFileSource::Read(uint64_t offset, void* out, size_t count) {
  if (offset > m_size || count > m_size - offset) return false;
  if (fseeko(m_file, off_t(offset), SEEK_SET) != 0) return false;
  return std::fread(out, 1, count, m_file) == count;
}

// --- the structure --------------------------------------------------------------------------

bool AviMovie::Uncompressed() const {
  // The frames AviDecodeFrame can read by itself; for other formats PrepareReading opens a
  // decoder.
  return (compression == 0 || compression == Id("DIB ")) && (bitCount == 8 || bitCount == 24 || bitCount == 32);
}

int AviParse(AviSource& source, AviMovie& movie) {
  // Starts from an empty record, so nothing of a movie parsed earlier into the same object
  // survives, not even when this parse fails.
  movie = AviMovie();
  uint8_t h[12];
  if (!source.Read(0, h, 12) || Le32(h) != kRiff || Le32(h + 8) != kAvi) return AVI_NOT_RIFF;
  // A RIFF length past the end of the file (a movie cut short) reads what
  // is there.
  const uint64_t end = std::min<uint64_t>(source.Size(), 8 + uint64_t(Le32(h + 4)));
  Walker walker{source, movie};
  const int r = walker.List(12, end, 0);
  if (r != AVI_OK) return r;
  if (movie.streamNumber < 0 || !walker.haveHeader) return AVI_NO_VIDEO;
  return AVI_OK;
}

CLayerBitmap* AviDecodeFrame(AviSource& source, const AviMovie& movie, int frame) {
  if (!movie.Uncompressed() || frame < 0 || size_t(frame) >= movie.frameChunk.size()) return nullptr;
  // Widened before the sign is dropped, as the lowest 32-bit height has no positive counterpart in
  // 32 bits.
  const int64_t tall = movie.height < 0 ? -int64_t(movie.height) : int64_t(movie.height);
  if (movie.width <= 0 || tall <= 0 || movie.width > kMaxSide || tall > kMaxSide) return nullptr;
  const int width = movie.width, height = int(tall);
  const size_t row = RowBytes(width, movie.bitCount);
  const AviChunk& chunk = movie.chunks[movie.frameChunk[size_t(frame)]];
  // Multiplied in 64 bits: 32768 x 32768 pixels at 32 bits are 4294967296 bytes, one more than a
  // 32-bit number holds. Checking before the allocation means a small chunk that claims a huge
  // picture costs no memory.
  if (uint64_t(chunk.size) < uint64_t(row) * uint64_t(height)) return nullptr;
  std::vector<uint8_t> bits(row * size_t(height));
  if (!source.Read(chunk.offset, bits.data(), bits.size())) return nullptr;
  Bitmap* made = nullptr;
  if (movie.bitCount == 8) {
    // The palette in force: the stream's, changed by every palette chunk
    // before the frame.
    std::vector<uint32_t> palette = movie.palette;
    // Every palette chunk before the frame is applied anew, starting from the stream's palette, so
    // frames may be asked for in any order.
    for (uint32_t i = 0; i < movie.frameChunk[size_t(frame)]; ++i) {
      const AviChunk& c = movie.chunks[i];
      if (KindOf(c.id) != kPc || c.size < 4) continue;
      std::vector<uint8_t> p(std::min<uint32_t>(c.size, 4 + 4 * 256));
      if (!source.Read(c.offset, p.data(), p.size())) return nullptr;
      // The chunk opens with the first entry and the number of entries, where 0 stands for 256.
      // First 10 and count 3 change entries 10 to 12.
      const unsigned first = p[0], count = p[1] == 0 ? 256 : p[1];
      // Stops at entry 255 and at the end of the data, whichever comes first. Here the colours are
      // stored red first, unlike those in the stream format.
      for (unsigned k = 0; k < count && first + k < 256 && 4 + 4 * k + 3 <= p.size(); ++k)
        palette[first + k] = uint32_t(p[4 + 4 * k]) << 16 | uint32_t(p[5 + 4 * k]) << 8 | p[6 + 4 * k];
    }
    auto* indexed = new indexedBitmap(width, height);
    std::vector<rgbPixel> lut(256);
    for (int i = 0; i < 256; ++i)
      lut[size_t(i)] = rgbPixel{uint8_t(palette[size_t(i)] >> 16), uint8_t(palette[size_t(i)] >> 8), uint8_t(palette[size_t(i)])};
    // A colour count of 0 means all 256, and the table is given at least two entries.
    const unsigned used = movie.coloursUsed != 0 ? std::min<uint32_t>(movie.coloursUsed, 256) : 256;
    indexed->SetLut(lut.data(), int(std::max(used, 2u)));
    made = indexed;
  } else {
    made = new rgbBitmap(width, height);
  }
  const int bytes = movie.bitCount / 8;
  for (int y = 0; y < height; ++y) {
    // A positive height means that the bottom row is stored first: with 4 rows, y = 0 reads row 3.
    // A negative height is stored from the top down.
    const uint8_t* src = bits.data() + size_t(movie.height < 0 ? y : height - 1 - y) * row;
    uint8_t* dst = static_cast<uint8_t*>(made->GetLine(y));
    if (bytes == 1) {
      std::memcpy(dst, src, size_t(width));
    } else {
      // Blue, green, red in the file becomes red, green, blue. At 32 bits the step of 4 passes
      // over the fourth byte.
      for (int x = 0; x < width; ++x, src += bytes, dst += 3) dst[0] = src[2], dst[1] = src[1], dst[2] = src[0];
    }
  }
  auto* image = new CLayerBitmap();
  image->AddLayer(made);
  return image;
}

// The reverse of AviDecodeFrame: bottom row first, blue first, rows padded with zeros. The frame
// must match the depth, an indexedBitmap for 8 and three bytes per pixel for 24, because the cast
// below does not check it; PrepareBitmap delivers such frames. At 24 bits the palette comes back
// empty.
std::vector<uint8_t> AviFrameRows(const Bitmap& frame, int depth, std::vector<uint32_t>& palette) {
  const int width = frame.GetWidth(), height = frame.GetHeight();
  const size_t row = RowBytes(width, depth);
  std::vector<uint8_t> rows(row * size_t(height), 0);
  palette.clear();
  if (depth == 8) {
    const auto& indexed = static_cast<const indexedBitmap&>(frame);
    const int n = std::max<int>(1, indexed.GetColorNbr());
    for (int i = 0; i < n; ++i) {
      const rgbPixel& c = indexed.GetLut()[i];
      palette.push_back(uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b);
    }
  }
  for (int y = 0; y < height; ++y) {
    const uint8_t* src = static_cast<const uint8_t*>(frame.GetLine(y));
    uint8_t* dst = rows.data() + size_t(height - 1 - y) * row;
    if (depth == 8) {
      std::memcpy(dst, src, size_t(width));
    } else {
      for (int x = 0; x < width; ++x, src += 3, dst += 3) dst[0] = src[2], dst[1] = src[1], dst[2] = src[0];
    }
  }
  return rows;
}

// --- the writer -------------------------------------------------------------------------------

AviWriter::~AviWriter() { Abort(); }

// A failed write is remembered, and every later Put is refused. Callers can therefore issue
// several writes in a row and look at the outcome once, as Create and PutChunk do.
bool AviWriter::Put(const void* bytes, size_t count) {
  if (m_failed || m_file == nullptr) return false;
  if (count != 0 && std::fwrite(bytes, 1, count, m_file) != count) m_failed = true;
  m_position += count;
  return !m_failed;
}

bool AviWriter::Create(const std::string& path, int width, int height, int rate, int depth, int frameCount) {
  // A movie still being written is dropped before a new one starts.
  Abort();
  if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide || (depth != 8 && depth != 24)) return false;
  m_path = path;
  // The temporary file lies beside the target, so the rename in Close stays within one directory
  // and the target name changes only once the movie is complete.
  m_temp = path + ".XXXXXX";
  // mkstemp writes the name it chose into its argument, so it needs a writable buffer with a
  // terminator.
  std::vector<char> name(m_temp.begin(), m_temp.end());
  name.push_back('\0');
  const int fd = mkstemp(name.data());
  if (fd < 0) return false;
  m_temp = name.data();
  m_file = fdopen(fd, "wb");
  if (m_file == nullptr) {
    ::close(fd);
    ::unlink(m_temp.c_str());
    return false;
  }
  // The rate is at least 1 because Close divides by it.
  m_width = width, m_height = height, m_rate = std::max(1, rate), m_depth = depth;
  m_frameCount = std::max(0, frameCount);
  m_frames = 0, m_largest = 0, m_position = 0, m_failed = false, m_formatWritten = false;
  m_palette.clear(), m_streamPalette.clear(), m_index.clear();
  // The headers are written at Close, when the palette of the first frame
  // and the largest chunk are known; their room is kept now.
  // At 8 bits the room holds a whole palette and a JUNK chunk header, so
  // that a smaller palette leaves room for a JUNK chunk.
  const size_t headers = 12 + 12 + 64 + 12 + 64 + 8 + 40 + (depth == 8 ? 4 * 256 + 8 : 0);
  // The room comes to 212 bytes at 24 bits and 1244 at 8 bits. Close has to fill exactly this
  // much, or its headers would run into the frames.
  std::vector<uint8_t> room(headers, 0);
  Put(room.data(), room.size());
  const uint8_t movi[12] = {'L', 'I', 'S', 'T', 0, 0, 0, 0, 'm', 'o', 'v', 'i'};
  Put(movi, 12);
  // Remembers where the "movi" type itself stands. Index offsets count from there, and Close works
  // out the header room and the length of the list from it.
  m_moviType = m_position - 4;
  return !m_failed;
}

// Appends a chunk and notes it in the index, which is kept in memory until Close. The offset is
// taken before anything is written, so it points at the chunk header: the first chunk gets 4, just
// past the "movi" type.
bool AviWriter::PutChunk(uint32_t id, const std::vector<uint8_t>& data, uint32_t flags) {
  Put32(m_index, id), Put32(m_index, flags), Put32(m_index, uint32_t(m_position - m_moviType)),
      Put32(m_index, uint32_t(data.size()));
  std::vector<uint8_t> head;
  Put32(head, id), Put32(head, uint32_t(data.size()));
  Put(head.data(), 8);
  Put(data.data(), data.size());
  // The pad byte keeps chunks on even offsets. It is in neither the chunk length nor the index,
  // and Walker::Next steps over it when reading.
  if (data.size() & 1) Put("", 1);
  // RIFF lengths are 32 bits.
  if (m_position > 0xFFFFFF00ull) m_failed = true;
  return !m_failed;
}

// Takes rows as AviFrameRows lays them out; a size that does not fit the movie is refused before
// anything is written. At 8 bits a palette of 1 to 256 colours is needed too.
bool AviWriter::WriteFrame(const std::vector<uint8_t>& rows, const std::vector<uint32_t>& palette) {
  if (m_file == nullptr || m_failed || rows.size() != RowBytes(m_width, m_depth) * size_t(m_height)) return false;
  if (m_depth == 8) {
    if (palette.empty() || palette.size() > 256) return false;
    if (!m_formatWritten) {
      // The first palette goes into the stream header at Close. m_streamPalette keeps it for that,
      // while m_palette follows the changes.
      m_palette = m_streamPalette = palette;
    } else if (palette != m_palette) {
      // A palette change is written ahead of its frame, so a reader has applied it when the frame
      // comes. It always starts at entry 0, and a count of 256 becomes 0 in its single byte, which
      // AviDecodeFrame reads back as 256.
      std::vector<uint8_t> change = {0, uint8_t(palette.size() & 0xFF), 0, 0};
      for (uint32_t c : palette) change.insert(change.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), 0});
      if (!PutChunk(Id("00pc"), change, kNoTime)) return false;
      m_palette = palette;
    }
  }
  m_formatWritten = true;
  if (!PutChunk(Id("00db"), rows, kKeyFrame)) return false;
  ++m_frames;
  m_largest = std::max<uint32_t>(m_largest, uint32_t(rows.size()));
  return true;
}

// Finishes the movie: the index goes after the frames, then the headers are written over the room
// at the start, and last the file takes its final name. On failure the temporary file is removed
// and false returned. Either way the writer is closed afterwards, and a second call returns false.
bool AviWriter::Close() {
  if (m_file == nullptr) return false;
  // The index.
  const uint64_t moviEnd = m_position;
  std::vector<uint8_t> idx;
  Put32(idx, kIdx1), Put32(idx, uint32_t(m_index.size()));
  Put(idx.data(), idx.size());
  Put(m_index.data(), m_index.size());
  const uint64_t fileEnd = m_position;
  // The headers, in the room kept before "movi".
  const uint32_t colours = m_depth == 8 ? uint32_t(std::max<size_t>(1, m_streamPalette.size())) : 0;
  // The sizes are built from the inside out, each list counting its 4-byte type and its whole
  // children. At 24 bits strf is 40, strl 116 and hdrl 192, which with the 8-byte list header and
  // the 12 RIFF bytes fills the 212 reserved.
  const uint32_t strfSize = 40 + 4 * colours;
  const uint32_t strlSize = 4 + 64 + 8 + strfSize;
  const uint32_t hdrlSize = 4 + 64 + 8 + strlSize;
  const uint32_t room = uint32_t(m_moviType - 8) - 12;  // between "AVI " and the "movi" LIST
  std::vector<uint8_t> h;
  Put32(h, kRiff), Put32(h, uint32_t(fileEnd - 8)), Put32(h, kAvi);
  Put32(h, kList), Put32(h, hdrlSize), Put32(h, kHdrl);
  Put32(h, kAvih), Put32(h, 56);
  // The first field is the time of a frame in microseconds: 40000 at 25 frames a second.
  Put32(h, uint32_t(1000000 / m_rate)), Put32(h, m_largest * uint32_t(m_rate)), Put32(h, 0), Put32(h, 0x10);
  Put32(h, m_frames), Put32(h, 0), Put32(h, 1), Put32(h, m_largest), Put32(h, uint32_t(m_width)),
      Put32(h, uint32_t(m_height));
  for (int i = 0; i < 4; ++i) Put32(h, 0);
  Put32(h, kList), Put32(h, strlSize), Put32(h, kStrl);
  Put32(h, kStrh), Put32(h, 56);
  Put32(h, kVids), Put32(h, Id("DIB ")), Put32(h, 0), Put16(h, 0), Put16(h, 0), Put32(h, 0);
  // Scale 1 with the rate above it gives whole frames per second; GetFrameRate divides the two
  // again when the movie is read.
  Put32(h, 1), Put32(h, uint32_t(m_rate)), Put32(h, 0), Put32(h, m_frames), Put32(h, m_largest);
  Put32(h, 0xFFFFFFFFu), Put32(h, 0);
  Put16(h, 0), Put16(h, 0), Put16(h, uint16_t(m_width)), Put16(h, uint16_t(m_height));
  Put32(h, kStrf), Put32(h, strfSize);
  Put32(h, 40), Put32(h, uint32_t(m_width)), Put32(h, uint32_t(m_height)), Put16(h, 1), Put16(h, uint16_t(m_depth));
  Put32(h, 0), Put32(h, uint32_t(RowBytes(m_width, m_depth) * size_t(m_height))), Put32(h, 0), Put32(h, 0);
  Put32(h, colours), Put32(h, 0);
  for (uint32_t i = 0; i < colours; ++i) {
    const uint32_t c = i < m_streamPalette.size() ? m_streamPalette[i] : 0;
    // The stream format wants blue first, the opposite of the palette chunks written by
    // WriteFrame.
    h.insert(h.end(), {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16), 0});
  }
  // What is left of the room is a JUNK chunk.
  const uint32_t used = uint32_t(h.size()) - 12;
  // At 24 bits the headers fill the room exactly and nothing is added. With 16 colours 264 of 1232
  // bytes are used, so the JUNK payload is 960. Even 256 colours leave the 8 bytes a JUNK header
  // needs.
  if (used < room) {
    Put32(h, Id("JUNK")), Put32(h, room - used - 8);
    h.resize(12 + room, 0);
  }
  std::vector<uint8_t> movi;
  // Only the list id and length are rewritten, as the "movi" type behind them is already in the
  // file. The length covers that type and all chunks: one 16-byte chunk gives 20.
  Put32(movi, kList), Put32(movi, uint32_t(moviEnd - (m_moviType + 4) + 4));
  bool ok = !m_failed && fseeko(m_file, 0, SEEK_SET) == 0 && std::fwrite(h.data(), 1, h.size(), m_file) == h.size() &&
            std::fwrite(movi.data(), 1, movi.size(), m_file) == movi.size();
  // Closing flushes the last buffered bytes and can fail itself, so its result counts. It stands
  // first in the expression so that the file is closed even when an earlier step failed.
  ok = std::fclose(m_file) == 0 && ok;
  m_file = nullptr;
  if (ok) ok = std::rename(m_temp.c_str(), m_path.c_str()) == 0;
  if (!ok) ::unlink(m_temp.c_str());
  m_temp.clear();
  return ok;
}

// Drops an unfinished movie and its temporary file. After Close there is no open file and this
// does nothing, which lets the destructor call it in every case.
void AviWriter::Abort() {
  if (m_file == nullptr) return;
  std::fclose(m_file);
  m_file = nullptr;
  ::unlink(m_temp.c_str());
  m_temp.clear();
}

// --- the save options -------------------------------------------------------------------------------

void AviOptions::Read(const CCustomData& bag) {
  // Each value has a default for a bag that lacks its key. SaveOptionsDialog and PrepareSaving
  // both load the options here, so the keys must stay the same as those in Write and in CAviDlg.
  bag.GetInt(FCC("WIDY"), width, 720);
  bag.GetInt(FCC("HEIG"), height, 576);
  bag.GetInt(FCC("RATE"), rate, 25);
  bag.GetUInt(FCC("CONB"), colours, 256);
  bag.GetULong(FCC("COMP"), compressor, 0);
  bag.GetLong(FCC("QUAL"), quality, -1);
  bag.GetLong(FCC("AVIR"), dataRate, 300);
  bag.GetLong(FCC("KEYF"), keyRate, 15);
  bag.GetInt(FCC("DEPH"), depth, 24);
  bag.GetUInt(FCC("256C"), toPalette, 0);
  bag.GetUInt(FCC("KPSZ"), keepSize, 0);
  bag.GetBool(FCC("KPPR"), keepProportions, true);
  bag.GetULong(FCC("BACK"), background, 0);
  bag.GetUInt(FCC("DITH"), dither, 0);
  bag.GetUInt(FCC("MODE"), mode, 0);
}

void AviOptions::Write(CCustomData& bag) const {
  bag.SetInt(FCC("WIDY"), width);
  bag.SetInt(FCC("HEIG"), height);
  bag.SetInt(FCC("RATE"), rate);
  bag.SetUInt(FCC("CONB"), colours);
  bag.SetULong(FCC("COMP"), compressor);
  bag.SetLong(FCC("QUAL"), quality);
  bag.SetLong(FCC("AVIR"), dataRate);
  bag.SetLong(FCC("KEYF"), keyRate);
  bag.SetInt(FCC("DEPH"), depth);
  bag.SetUInt(FCC("256C"), toPalette);
  bag.SetUInt(FCC("KPSZ"), keepSize);
  bag.SetBool(FCC("KPPR"), keepProportions);
  bag.SetULong(FCC("BACK"), background);
  bag.SetUInt(FCC("DITH"), dither);
  bag.SetUInt(FCC("MODE"), mode);
}

// --- the dialog's logic ----------------------------------------------------------------------------------

void CAviDlg::InitData(const CCustomData& options, CLayerBitmap* first) {
  // The size offered is that of the first frame, not one stored earlier, and 720x576 when there is
  // no frame. The frame size is also kept apart, as the ratio for linked sides.
  m_frameWidth = first != nullptr ? first->GetWidth() : 0;
  m_frameHeight = first != nullptr ? first->GetHeight() : 0;
  m_width = m_frameWidth > 0 ? m_frameWidth : 720;
  m_height = m_frameHeight > 0 ? m_frameHeight : 576;
  options.GetInt(FCC("RATE"), m_rate, 25);
  options.GetBool(FCC("KPPR"), m_keepProportions, true);
  options.GetUInt(FCC("256C"), m_toPalette, 0);
  options.GetUInt(FCC("KPSZ"), m_keepSize, 0);
  options.GetULong(FCC("BACK"), m_background, 0);
}

void CAviDlg::SaveData(CCustomData& options) const {
  options.SetInt(FCC("RATE"), m_rate);
  options.SetInt(FCC("WIDY"), m_width);
  options.SetInt(FCC("HEIG"), m_height);
  options.SetBool(FCC("KPPR"), m_keepProportions);
  options.SetUInt(FCC("256C"), m_toPalette);
  options.SetUInt(FCC("KPSZ"), m_keepSize);
  options.SetULong(FCC("BACK"), m_background);
}

// Takes one edited value. A rate or side below 1 is refused before anything changes.
bool CAviDlg::VerifyData(int control, int value) {
  switch (control) {
    case kRate:
    case kWidth:
    case kHeight:
      if (value < 1) return false;
      break;
    default:
      break;
  }
  // Without a first frame there is no ratio, and the sides move independently.
  const bool linked = m_keepProportions && m_frameWidth > 0 && m_frameHeight > 0;
  switch (control) {
    case kRate: m_rate = value; break;
    case kWidth:
      m_width = value;
      // The ratio comes from the original frame rather than from the current sides, so rounding
      // does not build up over repeated edits. For a 640x480 frame a width of 321 gives 240.75,
      // cut to 240.
      if (linked) m_height = int(float(value) / float(m_frameWidth) * float(m_frameHeight));
      break;
    case kHeight:
      m_height = value;
      if (linked) m_width = int(float(value) / float(m_frameHeight) * float(m_frameWidth));
      break;
    case kKeepProportions: m_keepProportions = value != 0; break;
    case kDepth24: m_toPalette = 0; break;
    case kDepth8: m_toPalette = 1; break;
    case kResize: m_keepSize = 0; break;
    case kCrop: m_keepSize = 1; break;
    case kColour:
    case kPick: m_background = static_cast<unsigned long>(unsigned(value)); break;
    default: break;
  }
  return true;
}

// --- the parser ----------------------------------------------------------------------------------------------

namespace {
// Both hooks stay null until windows are installed, and their users then go on without asking.
aviIO::OptionsDialogHook g_dialog = nullptr;
aviIO::CompressorChooserHook g_chooser = nullptr;
// Yes and no with a question icon, No the default: a silent run keeps the
// compressor chosen rather than asking for another one without end.
constexpr unsigned kQuestion = 0x24 | 0x100;
constexpr int kAnswerYes = 6;

bool AskYes(const CXTString<wchar_t>& text, unsigned style) {
  return CMessageBox(static_cast<const wchar_t*>(text), style, 0) == kAnswerYes;
}
constexpr uint32_t kMsvc = 'm' | 's' << 8 | 'v' << 16 | uint32_t('c') << 24;
}  // namespace

void aviIO::SetOptionsDialogHook(OptionsDialogHook hook) { g_dialog = hook; }

void aviIO::SetCompressorChooserHook(CompressorChooserHook hook) { g_chooser = hook; }

// Returns 1 with an accepted choice and 0 when the window was cancelled or no encoder exists. The
// depth may come back changed, since it has to agree with the bits the encoder keeps.
int aviIO::ChooseCompressor(int width, int height, int& depth, CWnd* parent, Compressor& choice) {
  // Kept so that asking again starts from the caller's choice, not from the one just turned down.
  const Compressor asked = choice;
  for (;;) {
    if (g_chooser == nullptr) return choice.code == 0 || AviEncoderAvailable(uint32_t(choice.code)) ? 1 : 0;
    if (!g_chooser(choice, width, height, depth, parent)) return 0;
    // Full frames.
    if (choice.code == 0) return 1;
    const int bits = AviEncoderBits(uint32_t(choice.code));
    if (bits == 0) return 0;
    if (depth == 8 && bits > 8) {
      if (AskYes(LoadResourceString(7264, L"You selected a 256 colors or less image conversion.\nYou choose a 16 or 24 "
                                                L"bits compressor.\nChoosing a 8 bits compressor,  will decrease avi file "
                                                L"size \nwithout reducing movie quality.\n\nDo you want to choose another "
                                                L"compressor ?"),
                      kQuestion)) {
        choice = asked;
        continue;
      }
      // The compressor was kept, so the movie gives up its 8-bit depth. PrepareBitmap still
      // reduces the colours when a palette was asked for.
      depth = 24;
    } else if (depth == 24 && bits < 16) {
      if (AskYes(LoadResourceString(7263, L"You selected a 24 bits image format for your movie.\nYou choose a 8 "
                                                L"bits compressor.\nMovie quality will be lowest than the one you "
                                                L"requested.\n\nDo you want to choose another compressor ?"),
                      kQuestion)) {
        choice = asked;
        continue;
      }
      // Here the compressor was kept at the cost of the 24-bit depth, so frames will be turned
      // into palette images.
      depth = 8;
    }
    if (choice.code == kMsvc) depth = 24;
    return 1;
  }
}

aviIO::aviIO(CFileIo& io) : C2DParser(io) {}

aviIO::~aviIO() { CloseMovieFile(); }

// Brings the parser back to its idle state. A movie still being written is finished and put in
// place, not dropped. Save has already closed or dropped its own, so after it there is nothing
// left to finish.
void aviIO::CloseMovieFile() {
  if (m_encoder != nullptr) {
    AviEncoderClose(m_encoder, true);
    m_encoder = nullptr;
  }
  if (m_writer.IsOpen()) m_writer.Close();
  AviDecoderClose(m_decoder);
  m_decoder = nullptr;
  m_source.reset();
  m_movie = AviMovie();
}

double aviIO::GetFrameRate() const {
  // Frames per second as a fraction: 30000 over 1001 gives about 29.97. A zero in either field
  // means the rate is unknown and gives 0.
  return m_movie.scale == 0 || m_movie.rate == 0 ? 0.0 : double(m_movie.rate) / double(m_movie.scale);
}

// The length stated in the stream header, limited to what an int holds. It is not the number of
// frame chunks found, so Read can still return null for a frame below it.
int aviIO::GetFrameNbr() const { return int(std::min<uint32_t>(m_movie.length, 0x7FFFFFFF)); }

// Has to succeed before Read. Every failure leaves m_source null, which is how Read knows that no
// movie is open.
IoBitmapResult aviIO::PrepareReading(const CXTString<wchar_t>& fileName) {
  CloseMovieFile();
  m_readPath = xHostPath(fileName);
  m_source = AviFileSource::Open(m_readPath);
  if (m_source == nullptr) {
    SetIoError(IO_FILE_ACCESS_DENIED);
    return IO_BITMAP_FAILED;
  }
  if (AviParse(*m_source, m_movie) != AVI_OK) {
    m_source.reset();
    return IO_BITMAP_FAILED;
  }
  // The structure is parsed in either case, because the frame rate and count come from it; a
  // decoder is added only for frames that cannot be read directly.
  if (!m_movie.Uncompressed()) {
    m_decoder = AviDecoderOpen(m_readPath);
    if (m_decoder == nullptr) {
      m_source.reset();
      return IO_BITMAP_FAILED;
    }
  }
  return IO_BITMAP_READY;
}

int aviIO::PrepareModify(const CXTString<wchar_t>& fileName) { return PrepareReading(fileName) == IO_BITMAP_READY; }

// The file name is not used: frames come from the movie that PrepareReading opened.
CLayerBitmap* aviIO::Read(const CXTString<wchar_t>&, int frame) {
  if (m_source == nullptr) return nullptr;
  CLayerBitmap* image = m_decoder != nullptr ? AviDecoderFrame(m_decoder, frame)
                                             : AviDecodeFrame(*m_source, m_movie, frame);
  if (image != nullptr) image->SetFileFrameInfo(unsigned(frame), unsigned(GetFrameNbr()));
  return image;
}

// Runs the two windows in turn and leaves the outcome in the manager's options, from which
// PrepareSaving reads it. False means the save was given up.
bool aviIO::SaveOptionsDialog(CFrameBitmap* frames, int) {
  CCustomData& bag = m_manager->GetCustomData();
  CLayerBitmap* first = frames != nullptr && frames->GetFrameNbr() > 0 ? frames->GetFrame(0) : nullptr;
  CAviDlg dialog;
  dialog.InitData(bag, first);
  // Cancelling leaves here before the edited values are stored.
  if (g_dialog != nullptr && !g_dialog(dialog, first, bag, m_manager->GetParentWnd())) return false;
  dialog.SaveData(bag);
  AviOptions o;
  o.Read(bag);
  // The depth follows the palette choice just made, whatever depth was stored before.
  o.depth = o.toPalette != 0 ? 8 : 24;
  // A compressor without an encoder is refused here rather than at the
  // first frame.
  Compressor choice{o.compressor, o.quality, o.dataRate, o.keyRate};
  if (!ChooseCompressor(o.width, o.height, o.depth, m_manager->GetParentWnd(), choice)) return false;
  // Stored only after the compressor was accepted. The depth goes along because ChooseCompressor
  // may have changed it, so it can differ from the palette choice.
  bag.SetULong(FCC("COMP"), choice.code);
  bag.SetLong(FCC("QUAL"), choice.quality);
  bag.SetInt(FCC("DEPH"), o.depth);
  bag.SetLong(FCC("AVIR"), choice.dataRate);
  bag.SetLong(FCC("KEYF"), choice.keyRate);
  return true;
}

// Opens either the encoder or the plain writer, never both; Save tells them apart by m_encoder.
IoBitmapResult aviIO::PrepareSaving(const CXTString<wchar_t>& fileName, CFrameBitmap&, int count) {
  CloseMovieFile();
  m_nValue = count;
  m_options.Read(m_manager->GetCustomData());
  if (m_options.depth != 8) m_options.depth = 24;
  const std::string path = xHostPath(fileName);
  if (m_options.compressor != 0) {
    m_encoder = AviEncoderOpen(path, uint32_t(m_options.compressor), m_options.width, m_options.height,
                               m_options.rate, m_options.quality, m_options.dataRate, m_options.keyRate);
    if (m_encoder == nullptr) {
      SetIoError(IO_FILE_CANNOT_OPEN);
      return IO_BITMAP_FAILED;
    }
    return IO_BITMAP_READY;
  }
  if (!m_writer.Create(path, m_options.width, m_options.height, m_options.rate, m_options.depth, count)) {
    SetIoError(IO_FILE_CANNOT_OPEN);
    return IO_BITMAP_FAILED;
  }
  return IO_BITMAP_READY;
}

// Brings a frame to the size and pixel type of the movie without touching the caller's layer.
// deleteAfter tells whether the result is a new bitmap that the caller must free. Null means
// failure, with nothing left to free.
Bitmap* aviIO::PrepareBitmap(CLayerBitmap& layer, int& deleteAfter) const {
  deleteAfter = 0;
  Bitmap* frame = layer.GetLayerByType(kColourLayers);
  if (frame == nullptr) return nullptr;
  const int width = m_options.width, height = m_options.height;
  // Resize, Crop and CenterBitmap work in place, so the layer's bitmap is copied before the first
  // of them. Later calls find the copy already made.
  auto ownCopy = [&]() -> bool {
    if (deleteAfter) return true;
    Bitmap* copy = frame->Copy();
    if (copy == nullptr) return false;
    frame = copy;
    deleteAfter = 1;
    return true;
  };
  // Frees the working copy, if there is one, and never the layer's own bitmap.
  auto fail = [&]() -> Bitmap* {
    if (deleteAfter) frame->DeleteBitmap();
    deleteAfter = 0;
    return nullptr;
  };
  // When resizing is chosen the frame gets the movie's size here, and the two steps below are left
  // for frames that keep their size.
  if (m_options.keepSize == 0 && (frame->GetWidth() != width || frame->GetHeight() != height)) {
    if (!ownCopy() || !frame->Resize(width, height, true)) return fail();
  }
  if (frame->GetWidth() > width || frame->GetHeight() > height) {
    if (!ownCopy()) return fail();
    const int w = frame->GetWidth(), h = frame->GetHeight();
    CXRect rect;
    // Cuts from the middle, each side by itself. For an 800x480 frame in a 720x576 movie the left
    // edge is 40 and the right 760, while all 480 rows stay; the missing height is filled with the
    // background next.
    rect.left = w > width ? (w - width) / 2 : 0;
    rect.top = h > height ? (h - height) / 2 : 0;
    rect.right = rect.left + std::min(w, width);
    rect.bottom = rect.top + std::min(h, height);
    if (!frame->Crop(rect, 0)) return fail();
  }
  if (frame->GetWidth() < width || frame->GetHeight() < height) {
    if (!ownCopy() || !frame->CenterBitmap(width, height, m_options.background)) return fail();
  }
  // Swaps in a converted bitmap and frees the one before it when that was ours. If the conversion
  // gave back the same bitmap, ownership stays as it was; on null the old frame is kept for fail
  // to free.
  auto replace = [&](Bitmap* made) -> bool {
    if (made == nullptr) return false;
    if (made != frame && deleteAfter) frame->DeleteBitmap();
    if (made != frame) deleteAfter = 1;
    frame = made;
    return true;
  };
  if (m_options.toPalette != 0) {
    const int colours = int(std::min(m_options.colours, 256u));
    // A palette image that already has fewer colours than asked for is left as it is.
    const bool fewer = frame->GetBaseClass() == BITMAP_INDEXED &&
                       static_cast<indexedBitmap*>(frame)->GetColorNbr() < colours;
    if (!fewer) {
      unsigned flags = m_options.mode == 1 ? 2 : m_options.mode == 2 ? 1 : 33;
      if (m_options.dither) flags |= 0x10;
      if (!replace(indexedBitmap::Create(frame, 0, colours, flags))) return fail();
    }
    // The palette was asked for but the movie is 24-bit, as after keeping a 24-bit compressor: the
    // colours are reduced and the result is then stored as RGB.
    if (m_options.depth != 8 && !replace(frame->ConvertToType(BITMAP_RGB, false))) return fail();
  } else if (frame->GetBaseClass() != BITMAP_RGB) {
    if (!replace(frame->ConvertToType(BITMAP_RGB, false))) return fail();
  }
  // An 8-bit movie takes palette frames only.
  if (m_options.depth == 8 && frame->GetBaseClass() != BITMAP_INDEXED) {
    // Reached when no palette was asked for but an 8-bit compressor set the depth to 8.
    // AviFrameRows relies on this when it casts the frame.
    if (!replace(indexedBitmap::Create(frame, 0, int(std::min(m_options.colours, 256u)), 33))) return fail();
  }
  return frame;
}

// Writes all frames and closes the movie in the same call, so PrepareSaving is needed before each
// Save. One bad frame drops the whole movie, and the temporary file does not take the target's
// name.
bool aviIO::Save(const CXTString<wchar_t>&, CFrameBitmap& frames, int) {
  bool ok = m_writer.IsOpen() || m_encoder != nullptr;
  for (int i = 0; ok && i < frames.GetFrameNbr(); ++i) {
    CLayerBitmap* frame = frames.GetFrame(i);
    int deleteAfter = 0;
    Bitmap* picture = frame != nullptr ? PrepareBitmap(*frame, deleteAfter) : nullptr;
    if (picture == nullptr) {
      ok = false;
      break;
    }
    if (m_encoder != nullptr) {
      // The encoder takes RGB only. A converted bitmap is freed right after use, but never when it
      // is the picture itself, which is freed below if it needs to be.
      Bitmap* rgb = picture->GetBaseClass() == BITMAP_RGB ? picture : picture->ConvertToType(BITMAP_RGB, false);
      ok = rgb != nullptr && AviEncoderFrame(m_encoder, *rgb);
      if (rgb != nullptr && rgb != picture) rgb->DeleteBitmap();
    } else {
      std::vector<uint32_t> palette;
      // AviFrameRows fills the palette while the arguments are evaluated. WriteFrame takes it by
      // reference, so it sees the filled one.
      ok = m_writer.WriteFrame(AviFrameRows(*picture, m_writer.GetDepth(), palette), palette);
    }
    picture->DeleteIfNeeded(deleteAfter != 0);
  }
  if (!ok) {
    m_manager->SetIoError(IO_FILE_BAD_OPTIONS, nullptr, IoLogInfo::levelError);
    if (m_encoder != nullptr) AviEncoderClose(m_encoder, false);
    m_encoder = nullptr;
    // Does nothing when the encoder was in use, as the writer has no file then.
    m_writer.Abort();
    return false;
  }
  // The movie is complete now; a failure to move it into place is a
  // failed save.
  const bool closed = m_encoder != nullptr ? AviEncoderClose(m_encoder, true) : m_writer.Close();
  // AviEncoderClose frees the encoder whatever it returns, so the pointer must go before
  // CloseMovieFile can see it.
  m_encoder = nullptr;
  if (!closed) m_manager->SetIoError(IO_FILE_BAD_OPTIONS, nullptr, IoLogInfo::levelError);
  return closed;
}
