#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bitmap_test_support.h"
#include "bitmapqorl/io2d/rla_file.h"
#include "io2d_test_support.h"

namespace {

void Be16At(std::vector<uint8_t>& f, size_t at, int v) { f[at] = uint8_t(v >> 8), f[at + 1] = uint8_t(v); }
void PutBe16(std::vector<uint8_t>& f, int v) { f.push_back(uint8_t(v >> 8)), f.push_back(uint8_t(v)); }
void PutBe32(std::vector<uint8_t>& f, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) f.push_back(uint8_t(v >> s));
}

// A 740-byte header of width x height with the program field and the
// matte count, one-byte samples.
std::vector<uint8_t> Header(int width, int height, const char* program, int mattes) {
  std::vector<uint8_t> f(kRlaHeaderSize, 0);
  Be16At(f, 8, 0), Be16At(f, 10, width - 1), Be16At(f, 12, 0), Be16At(f, 14, height - 1);
  Be16At(f, 22, mattes);
  std::memcpy(f.data() + 400, program, std::strlen(program));
  Be16At(f, 658, 8), Be16At(f, 662, 8);
  return f;
}

// A record of run-length data.
std::vector<uint8_t> Record(std::vector<uint8_t> data) {
  std::vector<uint8_t> r;
  PutBe16(r, int(data.size()));
  r.insert(r.end(), data.begin(), data.end());
  return r;
}

// The file of the header and its rows, given top row first; the offsets
// list them bottom row first.
std::vector<uint8_t> File(std::vector<uint8_t> header, const std::vector<std::vector<uint8_t>>& rows) {
  const int height = int(rows.size());
  size_t at = header.size() + 4 * size_t(height);
  std::vector<uint32_t> offsets(static_cast<size_t>(height), 0u);
  for (int u = 0; u < height; ++u) offsets[size_t(height - 1 - u)] = uint32_t(at), at += rows[size_t(u)].size();
  for (uint32_t o : offsets) PutBe32(header, o);
  for (const auto& r : rows) header.insert(header.end(), r.begin(), r.end());
  return header;
}

std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// One pixel: red 255, green 1, blue 128, matte 64, a run of one each.
const std::vector<uint8_t> kColour = Join({Record({0, 255}), Record({0, 1}), Record({0, 128}), Record({0, 64})});

}  // namespace

TEST(RlaForm, RunLengthData) {
  struct Case {
    std::vector<uint8_t> data;
    size_t count;
    bool ok;
    std::vector<uint8_t> values;
  } cases[] = {{{0x02, 0x41}, 3, true, {0x41, 0x41, 0x41}},
               {{0xFE, 0x01, 0x02}, 2, true, {0x01, 0x02}},
               {{0x02, 0x41}, 2, true, {0x41, 0x41}},       // extra values ignored
               {{0xFE, 0x01, 0x02, 0x00, 0x07}, 3, true, {0x01, 0x02, 0x07}},
               {{0xFE, 0x01}, 2, false, {}},                // literal past the data
               {{0x02}, 1, false, {}},
               {{0x00, 0x41}, 2, false, {}}};               // ends before the values needed
  for (const Case& c : cases) {
    std::vector<uint8_t> out(c.count, 0);
    EXPECT_EQ(RlaDecodeRun(c.data.data(), c.data.size(), out.data(), c.count, 1), c.ok);
    if (c.ok) {
      EXPECT_EQ(out, c.values);
    }
  }
}

TEST(RlaForm, ChannelListOfTheProgramField) {
  struct Case {
    const char* program;
    int channels;
    bool names, layers, renderInfo;
  } cases[] = {{"renderer (ZEO", 0b111, false, false, false},
               {"renderer", 0, false, false, false},
               {"Z(a)b(E", 0b10, false, false, false},  // only what follows the first "("
               {"x(WMDLP", (1 << 12) | (1 << 13), true, true, true}};
  for (const Case& c : cases) {
    const std::vector<uint8_t> h = Header(2, 2, c.program, 0);
    RlaHeader header;
    ASSERT_TRUE(RlaReadHeader(h.data(), h.size(), header));
    EXPECT_EQ(header.channels, c.channels) << c.program;
    EXPECT_EQ(header.names, c.names);
    EXPECT_EQ(header.layers, c.layers);
    EXPECT_EQ(header.renderInfo, c.renderInfo);
    EXPECT_TRUE(header.width == 2 && header.height == 2);
  }
  RlaHeader header;
  std::vector<uint8_t> empty = Header(1, 1, "", 0);
  Be16At(empty, 10, -1);  // right before left
  EXPECT_FALSE(RlaReadHeader(empty.data(), empty.size(), header));
  EXPECT_FALSE(RlaReadHeader(empty.data(), kRlaHeaderSize - 1, header));
}

class RlaReading : public ::testing::Test {
 protected:
  CLayerBitmap* Read(const std::vector<uint8_t>& file) { return ReadThroughDriver(m_folder, "p.rla", file, m_code); }
  TempFolder m_folder;
  int m_code = 0;
};

TEST_F(RlaReading, ColourMatteAndChannelLayers) {
  // Two rows of one pixel: depth 1.0 (0x3F800000, the first record the most
  // significant byte), material 7, object 0x0102.
  const std::vector<uint8_t> channels = Join({Record({0, 0x3F}), Record({0, 0x80}), Record({0, 0}), Record({0, 0}),
                                              Record({0, 7}), Record({0, 0x01}), Record({0, 0x02})});
  std::vector<uint8_t> bottom = Join({Record({0, 9}), Record({0, 9}), Record({0, 9}), Record({0, 9})});
  const std::vector<uint8_t> file =
      File(Header(1, 2, "renderer (ZEO", 1), {Join({kColour, channels}), Join({bottom, channels})});
  std::unique_ptr<CLayerBitmap> image(Read(file));
  ASSERT_NE(image, nullptr);
  ASSERT_EQ(image->GetSize(), 5);
  const BitmapType types[] = {BITMAP_RGB, BITMAP_ALPHA, BITMAP_Z, BITMAP_MATERIAL, BITMAP_OBJECT};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(image->GetLayer(unsigned(i))->GetType(), types[i]) << i;
  const auto* colour = static_cast<const rgbPixel*>(image->GetLayer(0)->GetLine(0));
  EXPECT_TRUE(colour->r == 255 && colour->g == 1 && colour->b == 128);
  EXPECT_EQ(static_cast<const uint8_t*>(image->GetLayer(1)->GetLine(0))[0], 64);
  EXPECT_EQ(static_cast<const uint8_t*>(image->GetLayer(1)->GetLine(1))[0], 9);  // the file's first offset
  EXPECT_EQ(static_cast<const float*>(image->GetLayer(2)->GetLine(0))[0], 1.0f);
  EXPECT_EQ(static_cast<const uint8_t*>(image->GetLayer(3)->GetLine(0))[0], 7);
  uint16_t object;
  std::memcpy(&object, image->GetLayer(4)->GetLine(0), 2);
  EXPECT_EQ(object, 0x0102);

  const std::string path = m_folder.Host("p.rla");
  EXPECT_TRUE(rlaIO::HasChannels(xFromHostName(path), BITMAP_Z | BITMAP_OBJECT));
  EXPECT_FALSE(rlaIO::HasChannels(xFromHostName(path), BITMAP_UV));
  EXPECT_FALSE(rlaIO::HasChannels(m_folder.Path("none.rla"), 0));
}

TEST_F(RlaReading, WithoutChannelListOrMatte) {
  const std::vector<uint8_t> colour(kColour.begin(), kColour.end() - 4);
  std::unique_ptr<CLayerBitmap> image(Read(File(Header(1, 1, "renderer", 0), {colour})));
  ASSERT_NE(image, nullptr);
  ASSERT_EQ(image->GetSize(), 2);
  EXPECT_EQ(static_cast<const uint8_t*>(image->GetLayer(1)->GetLine(0))[0], 255);  // opaque
}

TEST_F(RlaReading, SixteenBitAndFloatSamples) {
  // 16 bits: one record of two streams per sample, byte / 256 + byte / 65536.
  std::vector<uint8_t> h16 = Header(1, 1, "", 0);
  Be16At(h16, 658, 16);
  const std::vector<uint8_t> r16 = Record({0, 0xFF, 0, 0xFF});
  std::unique_ptr<CLayerBitmap> a(Read(File(h16, {Join({r16, r16, Record({0, 0x80, 0, 0})})})));
  ASSERT_NE(a, nullptr);
  const auto* p = static_cast<const rgbPixel*>(a->GetLayer(0)->GetLine(0));
  EXPECT_TRUE(p->r == 255 && p->b == 128);
  std::vector<uint8_t> h32 = Header(1, 1, "", 0);
  Be16At(h32, 658, 32);
  std::unique_ptr<CLayerBitmap> b(
      Read(File(h32, {Join({Record({0x3F, 0x80, 0, 0}), Record({0, 0, 0, 0}), Record({0x3F, 0, 0, 0})})})));
  ASSERT_NE(b, nullptr);
  p = static_cast<const rgbPixel*>(b->GetLayer(0)->GetLine(0));
  EXPECT_TRUE(p->r == 255 && p->g == 0 && p->b == 128);
}

TEST_F(RlaReading, BlocksBeforeAndAfterTheRows) {
  // "P" a render-info block, "D" a name table, "L" layer data of two values.
  std::vector<uint8_t> header = Header(1, 1, "x(LPD", 1);
  const std::vector<uint8_t> colour = kColour;
  std::vector<uint8_t> layer = {2, 0, 0, 0};
  for (int b = 0; b < 2; ++b) PutBe32(layer, 2), layer.push_back(1), layer.push_back(5);
  std::vector<uint8_t> file = File(header, {Join({colour, layer})});
  // The blocks stand after the offsets: make room for them.
  std::vector<uint8_t> blocks = {0xE8, 0x03};
  blocks.resize(262, 0);
  blocks.insert(blocks.end(), {1, 0, 0, 0, 2, 0, 0, 0, 'a', 0, 0, 0});
  const uint32_t rowAt = uint32_t(kRlaHeaderSize + 4 + blocks.size());
  file.resize(kRlaHeaderSize);
  PutBe32(file, rowAt);
  file.insert(file.end(), blocks.begin(), blocks.end());
  file.insert(file.end(), colour.begin(), colour.end());
  file.insert(file.end(), layer.begin(), layer.end());
  std::unique_ptr<CLayerBitmap> image(Read(file));
  EXPECT_NE(image, nullptr);
  // A negative layer count fails the file.
  std::vector<uint8_t> negative = file;
  negative[negative.size() - layer.size() + 3] = 0x80;
  EXPECT_EQ(Read(negative), nullptr);
  EXPECT_EQ(m_code, IO_FILE_SUCCESS);  // no code: another parser may try
  // The largest layer count, with blocks far too short for it.
  std::vector<uint8_t> many = file;
  const size_t count = many.size() - layer.size();
  many[count] = 0xFF, many[count + 1] = 0xFF, many[count + 2] = 0xFF, many[count + 3] = 0x7F;
  EXPECT_EQ(Read(many), nullptr);
  // A name table longer than the file.
  std::vector<uint8_t> names = file;
  names[kRlaHeaderSize + 4 + 262 + 4] = 0xFF;
  EXPECT_EQ(Read(names), nullptr);
}

TEST_F(RlaReading, MalformedFilesAreRefused) {
  const std::vector<uint8_t> good = File(Header(1, 1, "", 1), {kColour});
  ASSERT_NE(std::unique_ptr<CLayerBitmap>(Read(good)), nullptr);
  // A record length of 30 x width.
  std::vector<uint8_t> longRecord = good;
  longRecord[kRlaHeaderSize + 4 + 1] = 30;
  longRecord.resize(longRecord.size() + 40, 0);
  EXPECT_EQ(Read(longRecord), nullptr);
  // Truncated anywhere.
  for (size_t cut : {size_t(100), kRlaHeaderSize + 2, good.size() - 1}) {
    EXPECT_EQ(Read(std::vector<uint8_t>(good.begin(), good.begin() + long(cut))), nullptr) << cut;
  }
  // A row offset past the file.
  std::vector<uint8_t> far = good;
  far[kRlaHeaderSize] = 0x7F;
  EXPECT_EQ(Read(far), nullptr);
  // The largest window the header holds, with no rows behind it.
  std::vector<uint8_t> huge = Header(1, 1, "(ZU", 1);
  Be16At(huge, 8, -32768), Be16At(huge, 10, 32767), Be16At(huge, 12, -32768), Be16At(huge, 14, 32767);
  EXPECT_EQ(Read(huge), nullptr);
}
