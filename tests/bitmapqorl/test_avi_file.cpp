/*
 * Tests saving and reading of AVI movies, both through the C2DIo driver and on the parser classes
 * beneath it. Many tests build a CFrameBitmap, put AviOptions into the driver's custom data, save
 * into a temporary folder, then compare the file's bytes or read its frames back. TwoFrameMovie is
 * the reference the byte comparisons and the damaged inputs start from, so its offsets are used as
 * plain numbers further down. The option and compressor dialogs are replaced through hooks on
 * aviIO that outlive a test, so the tests that set one call InstallAviDialogs at their end.
 */
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bitmap_test_support.h"
#include "bitmapqorl/bitmaps/indexed_bitmap.h"
#include "bitmapqorl/io2d/avi_codecs.h"
#include "bitmapqorl/io2d/avi_dialogs.h"
#include "bitmapqorl/io2d/avi_file.h"
#include "io2d_test_support.h"
#include "qorltools/runtime/thread_tree.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Little-endian pieces for fixtures written out field by field.
void L32(Bytes& b, uint32_t v) {
  // Lowest byte first: 288, which is 0x120, becomes 20 01 00 00 in hexadecimal.
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
void L16(Bytes& b, uint16_t v) { b.push_back(uint8_t(v)), b.push_back(uint8_t(v >> 8)); }
// Takes exactly four characters without the terminator, so s must have at least four; "AVI " needs
// its trailing space.
void Tag(Bytes& b, const char* s) { b.insert(b.end(), s, s + 4); }

// Both bits are needed for a save without windows: with the silent bit alone PrepareSaving fails
// with IO_FILE_BAD_OPTIONS, as SilentReadNeedsNoDialogWhileASaveStillDoes shows.
constexpr unsigned kFlags = FILE_PARSER_SILENT | FILE_PARSER_IGNORE_PARAMETERS;

// The movie of two 2 x 1 frames at 10 images per second, 24 bits, as the
// layout gives it: frame 0 red, green; frame 1 blue, (10, 20, 30).
Bytes TwoFrameMovie() {
  Bytes b;
  // A length leaves out the eight bytes of code and length before it: the file has 296 bytes, so
  // RIFF says 288. A LIST length does count the four bytes of its type. Adding or removing a field
  // here means correcting each enclosing length and the fixed offsets that other tests use.
  Tag(b, "RIFF"), L32(b, 288), Tag(b, "AVI ");
  Tag(b, "LIST"), L32(b, 192), Tag(b, "hdrl");
  Tag(b, "avih"), L32(b, 56);
  // 100000 microseconds a frame are the 10 images per second, and 80 is 8 bytes a frame times 10.
  // The flag 0x10 announces the idx1 index at the end of the file.
  for (uint32_t v : {100000u, 80u, 0u, 0x10u, 2u, 0u, 1u, 8u, 2u, 1u, 0u, 0u, 0u, 0u}) L32(b, v);
  Tag(b, "LIST"), L32(b, 116), Tag(b, "strl");
  Tag(b, "strh"), L32(b, 56), Tag(b, "vids"), Tag(b, "DIB "), L32(b, 0), L16(b, 0), L16(b, 0), L32(b, 0);
  // Scale 1 and rate 10 give 10 / 1 images per second, the value GetFrameRate is tested for; the 2
  // is the length in frames.
  for (uint32_t v : {1u, 10u, 0u, 2u, 8u, 0xFFFFFFFFu, 0u}) L32(b, v);
  L16(b, 0), L16(b, 0), L16(b, 2), L16(b, 1);
  // The strf code stands at offset 164, its length at 168 and the bitmap header at 172; the tests
  // that patch or compare this header count from there.
  Tag(b, "strf"), L32(b, 40), L32(b, 40), L32(b, 2), L32(b, 1), L16(b, 1), L16(b, 24);
  for (uint32_t v : {0u, 8u, 0u, 0u, 0u, 0u}) L32(b, v);
  Tag(b, "LIST"), L32(b, 36), Tag(b, "movi");
  // Pixels are stored blue, green, red, and a row is padded to a multiple of four bytes: two
  // pixels take 6 bytes, so two zeros follow and the chunk has 8. Red is therefore 0 0 255 and
  // green 0 255 0.
  Tag(b, "00db"), L32(b, 8), b.insert(b.end(), {0, 0, 255, 0, 255, 0, 0, 0});
  Tag(b, "00db"), L32(b, 8), b.insert(b.end(), {255, 0, 0, 30, 20, 10, 0, 0});
  Tag(b, "idx1"), L32(b, 32);
  // Index offsets count from the "movi" code at 220, not from the start of the file: 220 + 4 is
  // 224, the first 00db, and 220 + 20 is 240, the second.
  Tag(b, "00db"), L32(b, 0x10), L32(b, 4), L32(b, 8);
  Tag(b, "00db"), L32(b, 0x10), L32(b, 20), L32(b, 8);
  return b;
}

// The frame comes from new: a test adds it to a CFrameBitmap or deletes it itself.
CLayerBitmap* RgbFrame(int width, int height, const rgbPixel& fill) {
  auto* frame = new CLayerBitmap();
  frame->AddLayer(FilledBitmap<rgbBitmap>(width, height, fill));
  return frame;
}

// Returns a copy, so the colour stays usable after the image is deleted. An image without an RGB
// layer gives (1, 2, 3), which makes a colour comparison fail instead of following a null pointer.
rgbPixel PixelAt(CLayerBitmap& image, int x, int y) {
  Bitmap* layer = image.GetLayerByType(BITMAP_RGB);
  return layer != nullptr ? static_cast<rgbBitmap*>(layer)->GetLine(y)[x] : rgbPixel{1, 2, 3};
}

// The four-character code as a movie file holds it.
uint32_t FileCode(const char* s) {
  // First character in the lowest byte: "MJPG" gives 0x47504A4D. The cast to uint8_t comes before
  // the widening, so a character above 127 cannot spread its sign into the higher bytes.
  return uint32_t(uint8_t(s[0])) | uint32_t(uint8_t(s[1])) << 8 | uint32_t(uint8_t(s[2])) << 16 |
         uint32_t(uint8_t(s[3])) << 24;
}

// An RGB frame whose pixel block ends where an unreadable page begins: a
// read past its last pixel faults at once.
class GuardedFrame : public rgbBitmap {
 public:
  GuardedFrame(int width, int height, const rgbPixel& fill) : rgbBitmap(width, height) {
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    const size_t bytes = GetPixelCount() * sizeof(rgbPixel);
    // The pixels rounded up to whole pages, plus one page for the guard. With pages of 4096 bytes,
    // 1683 bytes of pixels map 2 pages, 8192 bytes.
    m_mapped = ((bytes + page - 1) / page + 1) * page;
    void* block = mmap(nullptr, m_mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) {
      // Without a mapping the frame keeps the pixel block of its base class and Guarded() stays
      // false, so a test can tell that it would prove nothing.
      m_mapped = 0;
      return;
    }
    m_block = static_cast<uint8_t*>(block);
    mprotect(m_block + m_mapped - page, page, PROT_NONE);
    // The block allocated by the base class has to be released before its pointer is overwritten,
    // or it would leak.
    FreePixels(m_pPixels);
    // The pixels are pushed against the guard page rather than put at the start of the mapping: in
    // the example of 1683 bytes they begin at 8192 - 4096 - 1683 = 2413 and end exactly at 4096.
    // Only reads beyond the end are caught; the bytes before the first pixel are readable.
    m_pPixels = reinterpret_cast<rgbPixel*>(m_block + m_mapped - page - bytes);
    for (size_t i = 0; i < GetPixelCount(); ++i) m_pPixels[i] = fill;
  }
  bool Guarded() const { return m_block != nullptr; }

 protected:
  ~GuardedFrame() override {
    // The pointer is cleared first because the base class's destructor runs afterwards and must
    // not free memory that came from mmap. A frame whose mapping failed leaves its pixels to the
    // base class.
    if (m_block != nullptr) m_pPixels = nullptr, munmap(m_block, m_mapped);
  }

 private:
  uint8_t* m_block = nullptr;
  // Length of the whole mapping with its guard page, as munmap needs it; zero when there is none.
  size_t m_mapped = 0;
};

class AviFiles : public ::testing::Test {
 protected:
  // Saves the frames through the driver with the given options.
  bool SaveMovie(const char* name, CFrameBitmap& frames, const AviOptions& options, IO_FILE_RESULT* error = nullptr) {
    // The driver is local, so it and its parser are gone when SaveMovie returns, and callers open
    // the finished file only after that.
    C2DIo io(CFileNameSpec(m_folder.Path(name), 0), kFlags, nullptr);
    // The options travel in the driver's custom data, so they must be there before PrepareSaving
    // starts the movie.
    options.Write(io.GetCustomData());
    // Save is not tried when the preparation fails; the driver's error is read in either case,
    // while the driver still exists.
    bool saved = io.PrepareSaving(frames, frames.GetFrameNbr()) == IO_BITMAP_READY && io.Save(frames, 0);
    if (error != nullptr) *error = IO_FILE_RESULT(io.GetIoError());
    return saved;
  }
  // GoogleTest makes a new fixture for each test, so the tests can reuse file names and can count
  // the folder's entries from nothing. Path gives the names handed to the library, Host those for
  // the standard file functions.
  TempFolder m_folder;
};

}  // namespace

TEST_F(AviFiles, UncompressedMovieIsWrittenInTheLayout) {
  CFrameBitmap frames;
  frames.Add(RgbFrame(2, 1, {255, 0, 0}));
  frames.Add(RgbFrame(2, 1, {0, 0, 255}));
  // Two different pixels in a row make a swapped order of pixels or of colour bytes visible;
  // frames of one colour would hide the first.
  static_cast<rgbBitmap*>(frames.GetFrame(0)->GetLayer(0))->GetLine(0)[1] = rgbPixel{0, 255, 0};
  static_cast<rgbBitmap*>(frames.GetFrame(1)->GetLayer(0))->GetLine(0)[1] = rgbPixel{10, 20, 30};
  AviOptions options;
  options.width = 2, options.height = 1, options.rate = 10;
  ASSERT_TRUE(SaveMovie("two.avi", frames, options));
  EXPECT_EQ(ReadBytes(m_folder.Host("two.avi")), TwoFrameMovie());
  // Nothing but the movie is left in the folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_folder.Host("")), {}), 1);
}

TEST_F(AviFiles, EightBitMovieCarriesItsPalettesAndReadsBack) {
  // Two 1 x 1 palette frames of two colours; the second palette differs.
  CFrameBitmap frames;
  // Only the red of entry 0 differs between the two palettes, 200 and then 50, so the second frame
  // cannot be shown correctly with the first one's palette.
  for (uint8_t red : {200, 50}) {
    auto* indexed = new indexedBitmap(1, 1);
    const rgbPixel lut[2] = {{red, 1, 2}, {3, 4, 5}};
    indexed->SetLut(lut, 2);
    auto* frame = new CLayerBitmap();
    frame->AddLayer(indexed);
    frames.Add(frame);
  }
  AviOptions options;
  options.width = 1, options.height = 1, options.toPalette = 1, options.depth = 8;
  ASSERT_TRUE(SaveMovie("eight.avi", frames, options));
  const Bytes file = ReadBytes(m_folder.Host("eight.avi"));
  Bytes strf;
  // The 48 bytes are the 40 of the header and two palette entries of 4. The image size is 4
  // because a row of one 8-bit pixel is padded to four bytes.
  Tag(strf, "strf"), L32(strf, 48), L32(strf, 40), L32(strf, 1), L32(strf, 1), L16(strf, 1), L16(strf, 8);
  for (uint32_t v : {0u, 4u, 0u, 0u, 2u, 0u}) L32(strf, v);
  // Entries in the header are blue, green, red, zero, so (200, 1, 2) is stored as 2 1 200 0.
  strf.insert(strf.end(), {2, 1, 200, 0, 5, 4, 3, 0});
  // The JUNK chunk takes the place of the 254 entries missing from a full palette of 256: 254
  // times 4 is 1016 bytes.
  Tag(strf, "JUNK"), L32(strf, 4 * 254);
  // std::equal reads strf.size() bytes from offset 164 without a check of its own, so the file
  // must be known to reach that far.
  ASSERT_GT(file.size(), 164 + strf.size());
  EXPECT_TRUE(std::equal(strf.begin(), strf.end(), file.begin() + 164));
  Bytes change;
  // The palette change begins with the first entry, 0, the count, 2, and two zero bytes. Its
  // entries are in the order red, green, blue, unlike those of the header: the new entry 0 reads
  // 50 1 2 0.
  Tag(change, "00pc"), L32(change, 12), change.insert(change.end(), {0, 2, 0, 0, 50, 1, 2, 0, 3, 4, 5, 0});
  EXPECT_NE(std::search(file.begin(), file.end(), change.begin(), change.end()), file.end());

  C2DIo io(CFileNameSpec(m_folder.Path("eight.avi"), 0), FILE_PARSER_LOADING | kFlags, nullptr);
  ASSERT_EQ(io.PrepareReading(), IO_BITMAP_READY);
  for (uint8_t red : {200, 50}) {
    CLayerBitmap* image = io.Read(red == 200 ? 0 : 1);
    ASSERT_NE(image, nullptr);
    auto* layer = static_cast<indexedBitmap*>(image->GetLayerByType(BITMAP_INDEXED));
    ASSERT_NE(layer, nullptr);
    // The colour is looked up through the pixel's index, so the test covers both the index and the
    // palette in force at that frame.
    EXPECT_EQ(layer->GetLut()[layer->GetLine(0)[0].v].r, red);
    delete image;
  }
}

TEST_F(AviFiles, ReadingGivesEachFrameWithItsFrameInformation) {
  WriteBytes(m_folder.Host("two.avi"), TwoFrameMovie());
  C2DIo io(CFileNameSpec(m_folder.Path("two.avi"), 0), FILE_PARSER_LOADING | kFlags, nullptr);
  ASSERT_EQ(io.PrepareReading(), IO_BITMAP_READY);
  ASSERT_NE(dynamic_cast<aviIO*>(io.GetParser()), nullptr);
  EXPECT_EQ(static_cast<aviIO*>(io.GetParser())->GetFrameNbr(), 2);
  CLayerBitmap* second = io.Read(1);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->GetFileCurrentFrame(), 1u);
  EXPECT_EQ(second->GetFileFrameNbr(), 2u);
  const rgbPixel a = PixelAt(*second, 0, 0), b = PixelAt(*second, 1, 0);
  EXPECT_EQ((std::vector<int>{a.r, a.g, a.b, b.r, b.g, b.b}), (std::vector<int>{0, 0, 255, 10, 20, 30}));
  delete second;
  // Frames count from 0, so 2 is the first index past the end: the answer is null, not the last
  // frame again.
  EXPECT_EQ(io.Read(2), nullptr);
}

// A silent read keeps the stored options: the dialog is the save's only,
// so the 2D viewer's frame steps and texture reads of a movie succeed.
TEST_F(AviFiles, SilentReadNeedsNoDialogWhileASaveStillDoes) {
  int code = 0;
  CLayerBitmap* first = ReadThroughDriver(m_folder, "silent.avi", TwoFrameMovie(), code);
  ASSERT_NE(first, nullptr) << "error " << code;
  EXPECT_EQ(code, IO_FILE_SUCCESS);
  EXPECT_EQ(PixelAt(*first, 0, 0).r, 255);
  delete first;
  // No silent bit here, so MustShowDialog has to answer from the fact that the movie is being
  // read.
  C2DIo reader(CFileNameSpec(m_folder.Path("silent.avi"), 0), FILE_PARSER_LOADING, nullptr);
  ASSERT_EQ(reader.PrepareReading(), IO_BITMAP_READY);
  EXPECT_EQ(reader.MustShowDialog(nullptr), IO_DIALOG_NONE);
  // A silent save without the ignore bit is still refused for want of its
  // options.
  CFrameBitmap frames;
  frames.Add(RgbFrame(2, 1, {1, 2, 3}));
  C2DIo saver(CFileNameSpec(m_folder.Path("out.avi"), 0), FILE_PARSER_SILENT, nullptr);
  EXPECT_EQ(saver.PrepareSaving(frames, 1), IO_BITMAP_FAILED);
  EXPECT_EQ(saver.GetIoError(), IO_FILE_BAD_OPTIONS);
}

// A silent reader with the stored parameters in use (thumbnails, playback)
// opens a movie and its frame rate: only saving asks for options.
TEST_F(AviFiles, SilentReadersOpenAMovieWithItsRate) {
  WriteBytes(m_folder.Host("two.avi"), TwoFrameMovie());
  C2DIo io(CFileNameSpec(m_folder.Path("two.avi"), 0), FILE_PARSER_LOADING | FILE_PARSER_SILENT, nullptr);
  ASSERT_EQ(io.PrepareReading(), IO_BITMAP_READY);
  auto* avi = dynamic_cast<aviIO*>(io.GetParser());
  ASSERT_NE(avi, nullptr);
  EXPECT_DOUBLE_EQ(avi->GetFrameRate(), 10.0);  // rate 10, scale 1
  CLayerBitmap* first = io.Read(0);
  EXPECT_NE(first, nullptr);
  delete first;
}

TEST_F(AviFiles, FrameFiveOfALongerMovieIsReadAsFrameFive) {
  CFrameBitmap frames;
  // Each frame has its own red, 10 times its index, so the red alone tells which frame was read:
  // frame 5 must give 50.
  for (uint8_t i = 0; i < 8; ++i) frames.Add(RgbFrame(4, 2, {uint8_t(10 * i), 0, 0}));
  AviOptions options;
  options.width = 4, options.height = 2;
  ASSERT_TRUE(SaveMovie("eight_frames.avi", frames, options));
  C2DIo io(CFileNameSpec(m_folder.Path("eight_frames.avi"), 0), FILE_PARSER_LOADING | kFlags, nullptr);
  ASSERT_EQ(io.PrepareReading(), IO_BITMAP_READY);
  CLayerBitmap* image = io.Read(5);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->GetFileCurrentFrame(), 5u);
  EXPECT_EQ(image->GetFileFrameNbr(), 8u);
  // The last pixel of the 4 x 2 frame, so a row lost or shifted would show as well.
  EXPECT_EQ(PixelAt(*image, 3, 1).r, 50);
  delete image;
}

TEST_F(AviFiles, TopDownAndThirtyTwoBitStreamsAreRead) {
  // The two-frame movie with its format turned into 32-bit top-down rows of
  // 2 pixels (8 bytes: the chunks stay as they are).
  Bytes file = TwoFrameMovie();
  // The bitmap header follows the strf code and length, at 172. In it the width stands at 4, the
  // height at 8 and the bits per pixel at 14; a negative height means that the top row comes
  // first.
  const size_t strf = 164 + 8;
  const int32_t up = -1;
  std::memcpy(&file[strf + 8], &up, 4);
  file[strf + 14] = 32;
  file[strf + 4] = 2;  // two pixels of 4 bytes
  // The source is given a pointer and a length, so the vector has to stay alive and unchanged
  // while movie and source are in use.
  AviMemorySource source(file.data(), file.size());
  AviMovie movie;
  ASSERT_EQ(AviParse(source, movie), AVI_OK);
  CLayerBitmap* image = AviDecodeFrame(source, movie, 0);
  ASSERT_NE(image, nullptr);
  const rgbPixel a = PixelAt(*image, 0, 0), b = PixelAt(*image, 1, 0);
  // Bytes 0 0 255 0 | 255 0 0 0 as blue, green, red, unused.
  EXPECT_EQ((std::vector<int>{a.r, a.g, a.b, b.r, b.g, b.b}), (std::vector<int>{255, 0, 0, 0, 0, 255}));
  delete image;
}

TEST_F(AviFiles, TruncatedAndHostileMoviesAreRefused) {
  const Bytes good = TwoFrameMovie();
  // Every cut of the file parses to an error or to the frames that are
  // whole, and never reads past its end.
  for (size_t n = 0; n < good.size(); ++n) {
    // The cuts begin at n = 0, the empty file. Frame 2 is asked for as well, one past the two
    // there are; a null answer is harmless to delete.
    AviMemorySource source(good.data(), n);
    AviMovie movie;
    if (AviParse(source, movie) != AVI_OK) continue;
    for (int f = 0; f < 3; ++f) delete AviDecodeFrame(source, movie, f);
  }
  struct Case {
    const char* what;
    size_t offset;
    uint32_t value;
    int parse;  // the AviParse code
  };
  // Each case overwrites four bytes of a fresh copy of the good movie. Offset 0 is the RIFF code,
  // 16 the length of the hdrl list, 108 the type of the stream and 168 the length of strf.
  const Case cases[] = {
      {"not RIFF", 0, 0x46464952u + 1, AVI_NOT_RIFF},
      {"hdrl longer than the file", 16, 0x7FFFFFF0u, AVI_BAD_CHUNK},
      {"strf longer than its list", 168, 0x10000u, AVI_BAD_CHUNK},
      {"strh of another type", 108, 0x73647561u /* auds */, AVI_NO_VIDEO},
      {"huge width", 180, 0x7FFFFFFFu, AVI_OK},
      {"huge height", 184, 0x40000000u, AVI_OK},
      {"lowest top-down height", 184, 0x80000000u, AVI_OK},
  };
  for (const Case& c : cases) {
    Bytes file = good;
    std::memcpy(&file[c.offset], &c.value, 4);
    AviMemorySource source(file.data(), file.size());
    AviMovie movie;
    EXPECT_EQ(AviParse(source, movie), c.parse) << c.what;
    // A movie can parse and still describe a frame that cannot be made; AviDecodeFrame must then
    // return null.
    if (c.parse == AVI_OK) {
      EXPECT_EQ(AviDecodeFrame(source, movie, 0), nullptr) << c.what;
    }
  }
  // "rec " lists nested far deeper than any movie has them: the frame in
  // the innermost is not looked for, and the stack is not exhausted.
  Bytes nested(good.begin(), good.begin() + 224);
  const uint32_t levels = 100000;
  // Each length covers its own "rec " code (4), the 12 bytes of every list still inside it and the
  // frame chunk (16). The innermost list has 20, the one around it 32. The lengths are all
  // consistent, so the depth is the only thing out of the ordinary.
  for (uint32_t i = 0; i < levels; ++i) Tag(nested, "LIST"), L32(nested, 12 * (levels - 1 - i) + 4 + 16), Tag(nested, "rec ");
  Tag(nested, "00db"), L32(nested, 8), nested.insert(nested.end(), 8, 0);
  // The two outer lengths still describe the short movie. The list's content is counted from 220,
  // after its length field, and the file's from 8.
  const uint32_t moviLength = uint32_t(nested.size() - 220), riffLength = uint32_t(nested.size() - 8);
  std::memcpy(&nested[216], &moviLength, 4);
  std::memcpy(&nested[4], &riffLength, 4);
  AviMemorySource deep(nested.data(), nested.size());
  AviMovie deepMovie;
  EXPECT_EQ(AviParse(deep, deepMovie), AVI_OK);
  EXPECT_TRUE(deepMovie.frameChunk.empty());
  // Through the driver: a file that is no movie, and one that is missing.
  WriteBytes(m_folder.Host("text.avi"), {'h', 'e', 'l', 'l', 'o'});
  C2DIo text(CFileNameSpec(m_folder.Path("text.avi"), 0), FILE_PARSER_LOADING | kFlags, nullptr);
  EXPECT_EQ(text.PrepareReading(), IO_BITMAP_FAILED);
  aviIO missing(text);
  EXPECT_EQ(missing.PrepareReading(m_folder.Path("none.avi")), IO_BITMAP_FAILED);
  // The second parser was built on the driver "text" and records its failure there, so this is the
  // error of the missing file and not of the text file.
  EXPECT_EQ(text.GetIoError(), IO_FILE_ACCESS_DENIED);
}

TEST_F(AviFiles, FramesAreFittedToTheMovieSize) {
  struct Case {
    const char* what;
    int frameWidth, frameHeight;
    unsigned keepSize;
    // Where the frame's pixel (0, 0) lands, or -1 when it is cropped away;
    // and the pixel of the movie's (0, 0).
    int atX, atY;
    bool cornerIsBackground;
  };
  // Centring puts half of the difference on each side: (320 - 100) / 2 is 110 and (240 - 50) / 2
  // is 95.
  const Case cases[] = {
      {"cropped to its centre", 640, 480, 1, -1, -1, false},
      {"centred on the background", 100, 50, 1, 110, 95, true},
      {"resized", 640, 480, 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    C2DIo io(CFileNameSpec(m_folder.Path("fit.avi"), 0), kFlags, nullptr);
    AviOptions options;
    // The lowest byte of the background is red: 0x00FF8040 is red 0x40, green 0x80, blue 0xFF.
    options.width = 320, options.height = 240, options.keepSize = c.keepSize, options.background = 0x00FF8040;
    options.Write(io.GetCustomData());
    CFrameBitmap frames;
    aviIO parser(io);
    ASSERT_EQ(parser.PrepareSaving(m_folder.Path("fit.avi"), frames, 1), IO_BITMAP_READY);
    // A frame whose column x has red x / 3 and whose top-left pixel is
    // marked blue.
    auto* rgb = new rgbBitmap(c.frameWidth, c.frameHeight);
    // Dividing by 3 keeps the largest red, 639 / 3 = 213, within a byte, so a red value points to
    // one group of three columns.
    for (int y = 0; y < c.frameHeight; ++y)
      for (int x = 0; x < c.frameWidth; ++x) rgb->GetLine(y)[x] = rgbPixel{uint8_t(x / 3), 100, 0};
    CLayerBitmap layer;
    layer.AddLayer(rgb);
    // Starts as the opposite of the expected value, so the check proves that PrepareBitmap sets
    // it. A 1 means that a new bitmap was made and the caller has to release it.
    int deleteAfter = 0;
    Bitmap* made = parser.PrepareBitmap(layer, deleteAfter);
    ASSERT_NE(made, nullptr) << c.what;
    EXPECT_EQ(made->GetWidth(), 320) << c.what;
    EXPECT_EQ(made->GetHeight(), 240) << c.what;
    EXPECT_EQ(deleteAfter, 1) << c.what;
    const rgbPixel corner = static_cast<rgbBitmap*>(made)->GetLine(0)[0];
    if (c.cornerIsBackground) {
      EXPECT_EQ((std::vector<int>{corner.r, corner.g, corner.b}), (std::vector<int>{0x40, 0x80, 0xFF})) << c.what;
      // Column 99 of the frame, its last, lands at 110 + 99 = 209 and has red 99 / 3 = 33.
      const rgbPixel inside = static_cast<rgbBitmap*>(made)->GetLine(c.atY)[c.atX + 99];
      EXPECT_EQ(inside.r, 33) << c.what;
    } else if (c.keepSize == 1) {
      // The centre 320 x 240 starts at column 160.
      EXPECT_EQ(corner.r, 160 / 3) << c.what;
      // The movie's last column, 319, comes from column 160 + 319 = 479 of the frame.
      EXPECT_EQ(static_cast<rgbBitmap*>(made)->GetLine(239)[319].r, 479 / 3) << c.what;
    } else {
      // The frame is green 100 throughout and the background has 128, so the corner was taken from
      // the frame.
      EXPECT_EQ(corner.g, 100) << c.what;
    }
    made->DeleteIfNeeded(deleteAfter != 0);
    // PrepareSaving began a movie file and no Save follows, so it is closed here before the next
    // case uses the same name.
    parser.CloseMovieFile();
  }
}

TEST_F(AviFiles, PaletteFramesWithFewColoursAreNotReduced) {
  C2DIo io(CFileNameSpec(m_folder.Path("pal.avi"), 0), kFlags, nullptr);
  AviOptions options;
  options.width = 8, options.height = 2, options.toPalette = 1, options.depth = 8;
  options.Write(io.GetCustomData());
  CFrameBitmap frames;
  aviIO parser(io);
  ASSERT_EQ(parser.PrepareSaving(m_folder.Path("pal.avi"), frames, 1), IO_BITMAP_READY);
  auto* indexed = new indexedBitmap(8, 2);
  rgbPixel lut[16];
  for (int i = 0; i < 16; ++i) lut[i] = rgbPixel{uint8_t(i * 16), uint8_t(255 - i), 7};
  indexed->SetLut(lut, 16);
  // One row counts down from 15 and the other up from 0, so the frame uses all 16 entries.
  for (int x = 0; x < 8; ++x) indexed->GetLine(0)[x].v = uint8_t(15 - x), indexed->GetLine(1)[x].v = uint8_t(x);
  CLayerBitmap layer;
  layer.AddLayer(indexed);
  // Starts at 1 so that PrepareBitmap has to clear it: the answer is the frame's own bitmap, and a
  // caller that deleted it would destroy the layer's data.
  int deleteAfter = 1;
  Bitmap* made = parser.PrepareBitmap(layer, deleteAfter);
  // The very frame: same palette, same indexes.
  EXPECT_EQ(made, indexed);
  EXPECT_EQ(deleteAfter, 0);
  EXPECT_EQ(indexed->GetColorNbr(), 16);
  EXPECT_EQ(indexed->GetLine(0)[0].v, 15);
  parser.CloseMovieFile();
}

TEST_F(AviFiles, DialogLogicKeepsItsKeysAndProportions) {
  CLayerBitmap* frame = RgbFrame(640, 480, {1, 2, 3});
  CCustomData bag;
  bag.SetInt(FCC("WIDY"), 99);  // not read by the dialog
  bag.SetInt(FCC("RATE"), 12);
  bag.SetUInt(FCC("256C"), 1);
  CAviDlg dialog;
  dialog.InitData(bag, frame);
  EXPECT_EQ(dialog.m_width, 640);
  EXPECT_EQ(dialog.m_rate, 12);
  EXPECT_TRUE(dialog.SettingsEnabled());
  struct Step {
    int control, value;
    bool accepted;
    int width, height;
  };
  // The steps build on one another. With 4:3 kept, width 320 gives height 240, and height 120
  // gives width 160. Zero and negative values are refused and change nothing. Once the proportions
  // are released, width 333 leaves the height at 120.
  const Step steps[] = {
      {CAviDlg::kWidth, 320, true, 320, 240},
      {CAviDlg::kHeight, 120, true, 160, 120},
      {CAviDlg::kWidth, 0, false, 160, 120},
      {CAviDlg::kRate, -3, false, 160, 120},
      {CAviDlg::kKeepProportions, 0, true, 160, 120},
      {CAviDlg::kWidth, 333, true, 333, 120},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(dialog.VerifyData(s.control, s.value), s.accepted) << s.control << " " << s.value;
    EXPECT_EQ(dialog.m_width, s.width);
    EXPECT_EQ(dialog.m_height, s.height);
  }
  dialog.VerifyData(CAviDlg::kDepth24, 1);
  dialog.VerifyData(CAviDlg::kCrop, 1);
  dialog.VerifyData(CAviDlg::kColour, 0x123456);
  EXPECT_FALSE(dialog.SettingsEnabled());
  CCustomData saved;
  dialog.SaveData(saved);
  // Reading the bag back through AviOptions checks that the dialog writes the same keys that the
  // save reads.
  AviOptions o;
  o.Read(saved);
  EXPECT_EQ((std::vector<long>{o.width, o.height, o.rate, long(o.toPalette), long(o.keepSize), long(o.keepProportions),
                               long(o.background)}),
            (std::vector<long>{333, 120, 12, 0, 1, 0, 0x123456}));
  CAviDlg empty;
  // With neither stored options nor a frame to take the size from, the dialog falls back to 720 x
  // 576 at 25 images per second.
  empty.InitData(CCustomData(), nullptr);
  EXPECT_EQ((std::vector<int>{empty.m_width, empty.m_height, empty.m_rate}), (std::vector<int>{720, 576, 25}));
  delete frame;
}

TEST_F(AviFiles, SaveOptionsGoThroughTheDialogHook) {
  // Static, because a lambda without captures can still use it; the test switches the answer
  // between the calls.
  static bool accept = true;
  aviIO::SetOptionsDialogHook([](CAviDlg& dialog, CLayerBitmap*, CCustomData&, CWnd*) {
    dialog.VerifyData(CAviDlg::kDepth8, 1);
    return accept;
  });
  C2DIo io(CFileNameSpec(m_folder.Path("o.avi"), 0), kFlags, nullptr);
  CFrameBitmap frames;
  frames.Add(RgbFrame(64, 48, {1, 2, 3}));
  aviIO parser(io);
  accept = false;
  EXPECT_FALSE(parser.SaveOptionsDialog(&frames, 1));
  accept = true;
  ASSERT_TRUE(parser.SaveOptionsDialog(&frames, 1));
  AviOptions o;
  o.Read(io.GetCustomData());
  // The size is that of the first frame and depth 8 was chosen by the hook; quality -1 and key
  // rate 15 are the values that nobody set.
  EXPECT_EQ((std::vector<long>{o.width, o.height, o.depth, long(o.toPalette), o.quality, o.keyRate}),
            (std::vector<long>{64, 48, 8, 1, -1, 15}));
  // A compressor without an encoder is refused.
  io.GetCustomData().SetULong(FCC("COMP"), FileCode("zz9q"));
  EXPECT_FALSE(parser.SaveOptionsDialog(&frames, 1));
  InstallAviDialogs();  // the program's windows again
}

TEST_F(AviFiles, CompressedMoviesAreEncodedAndDecoded) {
  // Without this encoder the save would fail for a reason that has nothing to do with the test.
  ASSERT_TRUE(AviEncoderAvailable(FileCode("MJPG")));
  CFrameBitmap frames;
  const rgbPixel colours[3] = {{200, 40, 40}, {40, 200, 40}, {40, 40, 200}};
  for (const rgbPixel& c : colours) frames.Add(RgbFrame(32, 16, c));
  AviOptions options;
  options.width = 32, options.height = 16, options.compressor = FileCode("MJPG");
  ASSERT_TRUE(SaveMovie("mjpg.avi", frames, options));
  const Bytes file = ReadBytes(m_folder.Host("mjpg.avi"));
  ASSERT_GT(file.size(), 12u);
  EXPECT_EQ(std::string(file.begin() + 8, file.begin() + 12), "AVI ");

  C2DIo io(CFileNameSpec(m_folder.Path("mjpg.avi"), 0), FILE_PARSER_LOADING | kFlags, nullptr);
  ASSERT_EQ(io.PrepareReading(), IO_BITMAP_READY);
  // In order, then back to the first frame.
  for (int f : {0, 1, 2, 0}) {
    // The last 0 makes the reader go back after it has decoded later frames, so state left from
    // frame 2 would show as a wrong colour.
    CLayerBitmap* image = io.Read(f);
    ASSERT_NE(image, nullptr) << f;
    const rgbPixel p = PixelAt(*image, 16, 8);
    // Motion JPEG loses some accuracy, so a colour may be off by up to 12; the three colours
    // differ by 160 in two channels and cannot be confused.
    EXPECT_NEAR(p.r, colours[f].r, 12) << f;
    EXPECT_NEAR(p.g, colours[f].g, 12) << f;
    EXPECT_NEAR(p.b, colours[f].b, 12) << f;
    EXPECT_EQ(image->GetFileFrameNbr(), 3u);
    delete image;
  }
  EXPECT_EQ(io.Read(3), nullptr);
}

// Frames of odd sizes (rows of no whole number of words, pixel blocks
// ending anywhere) saved with every compressor of the build that can open
// a movie of their size; run under AddressSanitizer too, which sees the
// scaler read past a frame's pixels.
TEST_F(AviFiles, OddSizedFramesAreSavedWithEveryCompressor) {
  const char* const codes[] = {"MJPG", "XVID", "FMP4", "DIVX", "DX50", "MP42", "MP43", "DIV3", "WMV1", "WMV2",
                               "H264", "X264", "avc1", "HEVC", "FFV1", "HFYU", "FFVH", "MSVC", "CRAM", "cvid",
                               "ZLIB", "MPG1", "MPG2", "mp4v", "VP80", "VP90", "AV01", "SNOW", "ULRG", "ULY0",
                               "ULY2", "MJLS", "LJPG", "MPNG", "ASV1", "ASV2", "FLV1", "MRLE", "M8RG", "I420"};
  // At three bytes a pixel the rows take 99, 21 and 303 bytes, none a multiple of four.
  const struct {
    int width, height;
  } sizes[] = {{33, 17}, {7, 5}, {101, 3}};
  int tried = 0;
  for (const char* code : codes) {
    if (!AviEncoderAvailable(FileCode(code))) continue;
    ++tried;
    for (const auto& size : sizes) {
      SCOPED_TRACE(std::string(code) + " " + std::to_string(size.width) + " x " + std::to_string(size.height));
      CFrameBitmap frames;
      for (int f = 0; f < 3; ++f) frames.Add(RgbFrame(size.width, size.height, rgbPixel{uint8_t(60 * f), 90, 200}));
      AviOptions options;
      options.width = size.width, options.height = size.height, options.compressor = FileCode(code);
      // Some encoders take no such size: their movie is refused whole.
      const bool mjpg = std::string(code) == "MJPG";
      const bool saved = SaveMovie("odd.avi", frames, options);
      EXPECT_TRUE(saved || !mjpg);
      if (!saved) continue;
      const Bytes file = ReadBytes(m_folder.Host("odd.avi"));
      ASSERT_GT(file.size(), 12u);
      EXPECT_EQ(std::string(file.begin() + 8, file.begin() + 12), "AVI ");
      // Decoded back at its size (some encoders write odd sizes their own
      // decoder refuses: only the motion-JPEG movie must come back).
      C2DIo io(CFileNameSpec(m_folder.Path("odd.avi"), 0), FILE_PARSER_LOADING | kFlags, nullptr);
      std::unique_ptr<CLayerBitmap> image(io.PrepareReading() == IO_BITMAP_READY ? io.Read(2) : nullptr);
      EXPECT_TRUE(image != nullptr || !mjpg);
      if (image == nullptr) continue;
      Bitmap* colour = image->GetLayerByType(BITMAP_RGB);
      ASSERT_NE(colour, nullptr);
      EXPECT_EQ(colour->GetWidth(), size.width);
      EXPECT_EQ(colour->GetHeight(), size.height);
    }
  }
  // Codes without an encoder are skipped, so this keeps the test from passing without having saved
  // anything.
  EXPECT_GT(tried, 0);
}

// The same with frames whose pixels end at an unreadable page, as a block
// may end in any build.
TEST_F(AviFiles, CompressorsReadNoFurtherThanTheFramesPixels) {
  int tried = 0;
  for (const char* code : {"MJPG", "XVID", "FFV1", "MPG2", "VP80", "ULRG", "MPNG", "I420"}) {
    if (!AviEncoderAvailable(FileCode(code))) continue;
    ++tried;
    for (int width : {33, 7, 101}) {
      SCOPED_TRACE(std::string(code) + " " + std::to_string(width));
      CFrameBitmap frames;
      for (int f = 0; f < 2; ++f) {
        auto* frame = new GuardedFrame(width, 17, rgbPixel{uint8_t(90 * f), 60, 200});
        // An unguarded frame would let a read past the end go unnoticed.
        ASSERT_TRUE(frame->Guarded());
        auto* layer = new CLayerBitmap();
        layer->AddLayer(frame);
        frames.Add(layer);
      }
      AviOptions options;
      options.width = width, options.height = 17, options.compressor = FileCode(code);
      const bool saved = SaveMovie("guarded.avi", frames, options);
      // Other encoders may refuse the size; the point for them is that the save ends without a
      // fault at the guard page.
      EXPECT_TRUE(saved || std::string(code) != "MJPG");
    }
  }
  EXPECT_GT(tried, 0);
}

TEST_F(AviFiles, AFailedSaveKeepsTheOldFileAndRecordsTheError) {
  WriteBytes(m_folder.Host("keep.avi"), {'o', 'l', 'd'});
  CFrameBitmap frames;
  frames.Add(RgbFrame(4, 4, {1, 2, 3}));
  auto* noColour = new CLayerBitmap();
  // The second frame has only a depth layer and no colour to write, so the save fails after a
  // first frame that is good.
  noColour->AddLayer(FloatRow<zBitmap>({1.0f, 2.0f}));
  frames.Add(noColour);
  AviOptions options;
  options.width = 4, options.height = 4;
  IO_FILE_RESULT error = IO_FILE_SUCCESS;
  EXPECT_FALSE(SaveMovie("keep.avi", frames, options, &error));
  EXPECT_EQ(error, IO_FILE_BAD_OPTIONS);
  EXPECT_EQ(ReadBytes(m_folder.Host("keep.avi")), (Bytes{'o', 'l', 'd'}));
  // One entry is the old file itself: no partly written movie stays beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_folder.Host("")), {}), 1);
  // RemoveAt only takes the frame out of the list, so the test deletes it.
  frames.RemoveAt(1);
  delete noColour;
  // A movie that cannot be moved into place (a folder holds its name) is a
  // failed save, and its temporary file goes.
  std::filesystem::create_directories(m_folder.Host("taken.avi/inside"));
  {
    C2DIo io(CFileNameSpec(m_folder.Path("movie.avi"), 0), kFlags, nullptr);
    options.Write(io.GetCustomData());
    aviIO parser(io);
    // The preparation succeeds although the name is taken; the conflict appears only when Save
    // puts the movie in place. The folder has another inside it, so it is not empty and a rename
    // cannot replace it.
    ASSERT_EQ(parser.PrepareSaving(m_folder.Path("taken.avi"), frames, 1), IO_BITMAP_READY);
    EXPECT_FALSE(parser.Save(m_folder.Path("taken.avi"), frames, 0));
    EXPECT_EQ(io.GetIoError(), IO_FILE_BAD_OPTIONS);
  }
  // The two entries are keep.avi and taken.avi. They are counted after the driver and the parser
  // of the inner block are gone.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_folder.Host("")), {}), 2);
  // A movie that cannot be created.
  C2DIo io(CFileNameSpec(m_folder.Path("no/such/folder.avi"), 0), kFlags, nullptr);
  aviIO parser(io);
  EXPECT_EQ(parser.PrepareSaving(m_folder.Path("no/such/folder.avi"), frames, 1), IO_BITMAP_FAILED);
  EXPECT_EQ(io.GetIoError(), IO_FILE_CANNOT_OPEN);
}

TEST_F(AviFiles, TheChosenCompressorAndDepthAreKept) {
  struct Case {
    const char* what;
    unsigned toPalette;
    const char* chosen;  // null: the chooser is cancelled; "" full frames
    bool accepted;
    unsigned long code;
    int depth;
  };
  // The questions are answered No (a silent thread): the choice stays and
  // the depth follows the compressor.
  const Case cases[] = {
      {"cancelled", 0, nullptr, false, 0, 0},
      {"full frames at 8 bits", 1, "", true, 0, 8},
      {"full frames at 24 bits", 0, "", true, 0, 24},
      {"a 24-bit compressor for an 8-bit movie", 1, "MJPG", true, FileCode("MJPG"), 24},
      {"a 24-bit compressor for a 24-bit movie", 0, "MJPG", true, FileCode("MJPG"), 24},
      {"a compressor without an encoder", 0, "zz9q", false, 0, 0},
  };
  static const char* chosen = nullptr;
  static int calls = 0;
  // The hook sees the current case only through the two statics, which is why the loop sets them
  // before each call. A null "chosen" stands for a cancelled chooser and an empty string for code
  // 0, full frames.
  aviIO::SetCompressorChooserHook([](aviIO::Compressor& choice, int, int, int, CWnd*) {
    ++calls;
    if (chosen == nullptr) return false;
    choice.code = *chosen != 0 ? FileCode(chosen) : 0;
    choice.quality = 5000;
    return true;
  });
  SetSilentThread(true, 0);
  for (const Case& c : cases) {
    C2DIo io(CFileNameSpec(m_folder.Path("c.avi"), 0), kFlags, nullptr);
    io.GetCustomData().SetUInt(FCC("256C"), c.toPalette);
    CFrameBitmap frames;
    frames.Add(RgbFrame(16, 8, {1, 2, 3}));
    aviIO parser(io);
    chosen = c.chosen, calls = 0;
    EXPECT_EQ(parser.SaveOptionsDialog(&frames, 1), c.accepted) << c.what;
    // The chooser is asked once in each case, so a refused compressor does not bring it up again.
    EXPECT_EQ(calls, 1) << c.what;
    if (!c.accepted) continue;
    AviOptions o;
    o.Read(io.GetCustomData());
    EXPECT_EQ(o.compressor, c.code) << c.what;
    EXPECT_EQ(o.depth, c.depth) << c.what;
    EXPECT_EQ(o.quality, 5000) << c.what;
  }
  // The silent mode and the chooser hook both outlast this test's objects, so they are put back
  // for the tests that follow.
  SetSilentThread(false, 0);
  InstallAviDialogs();
}
