// The image library's formats come from a table at start-up: the table must
// say what the installed library reports, and a format still reads and
// writes when its coder module opens on first use.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bitmap_test_support.h"
#include "bitmapqorl/io2d/magick_parser.h"
#include "io2d_test_support.h"
#include "qorltools/files/file_registry.h"
#include "tests/support/mapped_files.h"

namespace {

struct Format {
  std::string name, description;
  unsigned int abilities;
  bool adjoin;
  bool operator==(const Format&) const = default;
};

// The line of the table that would hold the format.
std::string TableLine(const Format& f) {
  return "{\"" + f.name + "\", \"" + f.description + "\", " + std::to_string(f.abilities) + ", " +
         (f.adjoin ? "true" : "false") + "},";
}

// Every format the library reports that the system offers, as the library
// itself reports it: this opens every coder module of the process.
std::vector<Format> FormatsOfTheLibrary() {
  std::vector<Format> formats;
  size_t count = 0;
  MagickCore::ExceptionInfo* exception = MagickCore::AcquireExceptionInfo();
  const MagickCore::MagickInfo** list = MagickCore::GetMagickInfoList("*", &count, exception);
  MagickCore::DestroyExceptionInfo(exception);
  for (size_t i = 0; list != nullptr && i < count; ++i) {
    const MagickCore::MagickInfo* info = list[i];
    const unsigned int abilities =
        CMagickParser::GetCoderAbilities(info->name, info->raw != MagickCore::MagickFalse, info->decoder != nullptr,
                                         info->encoder != nullptr);
    if (abilities == 0) continue;
    formats.push_back({info->name, info->description != nullptr ? info->description : info->name, abilities,
                       info->adjoin != MagickCore::MagickFalse});
  }
  if (list != nullptr) MagickCore::RelinquishMagickMemory(const_cast<MagickCore::MagickInfo**>(list));
  return formats;
}

std::vector<Format> FormatsOfTheTable() {
  size_t count = 0;
  const CMagickParser::FormatEntry* table = CMagickParser::GetFormatTable(count);
  std::vector<Format> formats;
  for (size_t i = 0; i < count; ++i)
    formats.push_back({table[i].name, table[i].description, table[i].abilities, table[i].adjoin});
  return formats;
}

// The coder modules mapped into the process so far (the library keeps
// them in a folder of their own called "coders").
size_t OpenedCoderModules() { return MappedFilesContaining("/coders/"); }

TEST(MagickFormats, TableSaysWhatTheLibraryReports) {
  CMagickParser::InitMagick();
  const std::vector<Format> table = FormatsOfTheTable();
  const std::vector<Format> library = FormatsOfTheLibrary();
  std::string expected;
  for (const Format& f : library) expected += "    " + TableLine(f) + "\n";
  EXPECT_EQ(table, library) << "the table the installed library asks for:\n" << expected;
}

// A 2 x 1 uncompressed RGB TIFF, little-endian, written field by field:
// the header, one directory of nine entries, the three sample sizes, then
// the strip (red, then (10, 20, 30)).
std::vector<uint8_t> TinyTiff() {
  std::vector<uint8_t> b = {'I', 'I', 42, 0, 8, 0, 0, 0};
  auto u16 = [&](unsigned v) { b.push_back(uint8_t(v)), b.push_back(uint8_t(v >> 8)); };
  auto u32 = [&](unsigned v) { u16(v & 0xFFFF), u16(v >> 16); };
  auto entry = [&](unsigned tag, unsigned type, unsigned n, unsigned value) { u16(tag), u16(type), u32(n), u32(value); };
  const unsigned samples = 8 + 2 + 9 * 12 + 4, strip = samples + 6;
  u16(9);
  entry(256, 3, 1, 2), entry(257, 3, 1, 1), entry(258, 3, 3, samples), entry(259, 3, 1, 1), entry(262, 3, 1, 2);
  entry(273, 4, 1, strip), entry(277, 3, 1, 3), entry(278, 3, 1, 1), entry(279, 4, 1, 6);
  u32(0);
  u16(8), u16(8), u16(8);
  b.insert(b.end(), {255, 0, 0, 10, 20, 30});
  return b;
}

// The library names the format "TIFF" only: ".tif" files are its files as
// well, and both names read the same picture.
TEST(MagickFormats, AliasesReadThroughTheLibrarysName) {
  CMagickParser::InitMagick();
  TempFolder folder;
  for (const char* name : {"p.tif", "p.tiff", "P.TIF"}) {
    int code = 0;
    CLayerBitmap* read = ReadThroughDriver(folder, name, TinyTiff(), code);
    ASSERT_NE(read, nullptr) << name << ": error " << code;
    const Bitmap* layer = read->GetLayerByType(BITMAP_RGB);
    ASSERT_NE(layer, nullptr) << name;
    const rgbPixel* row = static_cast<const rgbBitmap*>(layer)->GetLine(0);
    EXPECT_EQ((std::vector<int>{row[0].r, row[0].g, row[0].b, row[1].r, row[1].g, row[1].b}),
              (std::vector<int>{255, 0, 0, 10, 20, 30}))
        << name;
    delete read;
  }
  // Each alias joins its library format's type, after the library's name.
  struct Alias {
    const wchar_t* file;
    unsigned int classId;
    const char* coder;
  };
  for (const Alias& a : {Alias{L"x.tif", FCC("TIFF"), "TIFF"}, Alias{L"x.jpx", FCC("JP2 "), "JP2"},
                         Alias{L"x.pm", FCC("XPM "), "XPM"}}) {
    EXPECT_EQ(fileGetClass(a.file), a.classId) << a.coder;
    EXPECT_EQ(fileGetLoader(a.file), FILE_CODE_MAGICK) << a.coder;
    EXPECT_EQ(CMagickParser::GetCoderName(a.classId, 1), a.coder);
  }
}

// Starts the library as the program does, then writes and reads a PNG
// file; 0 when start-up opened no coder module, the file kept its pixels
// and the module of PNG was opened on that first use.
int StartThenWriteAndRead() {
  CMagickParser::InitMagick();
  if (OpenedCoderModules() != 0) {
    std::fprintf(stderr, "modules opened at start-up: %zu\n", OpenedCoderModules());
    return 1;
  }
  CFileExt record;
  if (!CRegisteredFile::GetFileExt(FCC("PNG "), record) || record.loader != FILE_CODE_MAGICK ||
      record.saver != FILE_CODE_MAGICK) {
    std::fprintf(stderr, "PNG is not registered for the image library\n");
    return 2;
  }
  // Its folder goes before the process ends.
  TempFolder folder;
  Held<rgbaBitmap> picture(new rgbaBitmap(8, 8));
  for (int i = 0; i < 64; ++i) picture->GetPixels()[i] = rgbaPixel{uint8_t(i * 4), uint8_t(255 - i), uint8_t(i), 255};
  {
    C2DIo io(CFileNameSpec(folder.Path("p.png"), 0), FILE_PARSER_SILENT, nullptr);
    CFrameBitmap frames(new CLayerBitmap());
    frames.GetFrame(0)->AddLayer(picture->Copy());
    if (io.PrepareSaving(frames, 1) != IO_BITMAP_READY || !io.Save(frames, 0)) {
      std::fprintf(stderr, "write failed: %s\n", xHostPath(io.GetIoErrorTxt()).c_str());
      return 3;
    }
  }
  C2DIo io(CFileNameSpec(folder.Path("p.png"), 0), FILE_PARSER_LOADING | FILE_PARSER_SILENT, nullptr);
  CLayerBitmap* read = io.PrepareReading() == IO_BITMAP_READY ? io.Read(0) : nullptr;
  const Bitmap* layer = read != nullptr ? read->GetLayerByType(BITMAP_RGBA) : nullptr;
  if (layer == nullptr ||
      std::memcmp(static_cast<const rgbaBitmap*>(layer)->GetPixels(), picture->GetPixels(), 64 * 4) != 0) {
    std::fprintf(stderr, "read failed: %s\n", xHostPath(io.GetIoErrorTxt()).c_str());
    return 4;
  }
  delete read;
  return OpenedCoderModules() == 0 ? 5 : 0;
}

// Run in a fresh process, so that no other test has opened a module before.
TEST(MagickFormats, ModulesOpenOnFirstUse) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::exit(StartThenWriteAndRead()), ::testing::ExitedWithCode(0), "");
}

}  // namespace
