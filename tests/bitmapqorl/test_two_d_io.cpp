/*
 * Runs C2DIo on files in a temporary folder, for reading and for saving. A read starts with
 * PrepareReading, and GetIoError then tells why a file was turned down. A save goes through
 * PrepareSaving and then Save, which brings the frames one after another to a parser. In the
 * conversion test a recording parser takes the place of the file format, so the layers it is
 * handed can be counted while the save runs.
 */
#include <gtest/gtest.h>

#include <vector>

#include "bitmap_test_support.h"
#include "bitmapqorl/io2d/depth_files.h"
#include "io2d_test_support.h"

namespace {

// A parser that wants a second RGB layer added and records what it was
// given.
class RecordingParser : public C2DParser {
 public:
  explicit RecordingParser(CFileIo& io) : C2DParser(io) {}
  // Asks for a conversion as long as the picture has a single RGB layer. Once a second one is
  // there the answer is "as is", whatever refuse says, because the layer count is tested first.
  BitmapExport CheckBitmap(CLayerBitmap& layer, int& wanted, int& needed) override {
    if (layer.GetLayersNumber(BITMAP_RGB) > 1) return BITMAP_EXPORT_AS_IS;
    wanted = int(LAYER_NEED_ANY | BITMAP_RGB);
    needed = 0;
    return refuse ? BITMAP_EXPORT_REFUSED : BITMAP_EXPORT_CONVERT;
  }
  bool Save(const CXTString<wchar_t>& fileName, CFrameBitmap& frames, int) override {
    names.push_back(fileName);
    // The layer count has to be taken during the save: afterwards the frame is back to its own
    // layers.
    layers.push_back(frames.GetFrame(0)->GetSize());
    return true;
  }
  using C2DParser::Save;
  bool refuse = false;
  std::vector<CXTString<wchar_t>> names;
  std::vector<int> layers;
};

class RecordingIo : public C2DIo {
 public:
  using C2DIo::C2DIo;
  // Both pointers hold the same object. The parser member keeps the derived type, through which a
  // test reaches refuse and layers.
  CFileParser* InitParser() override {
    CloseParser();
    m_parser = parser = new RecordingParser(*this);
    return m_parser;
  }
  RecordingParser* parser = nullptr;
};

// Builds n frames of 2 x 2 pixels, each with one layer of the given type. The caller deletes the
// result.
CFrameBitmap* Frames(int n, BitmapType type) {
  auto* frames = new CFrameBitmap();
  for (int i = 0; i < n; ++i) {
    auto* image = new CLayerBitmap();
    image->AddLayer(Bitmap::CreateBitmap(type, 2, 2));
    frames->AddTailFrame(image);
  }
  return frames;
}

}  // namespace

class TwoDIo : public ::testing::Test {
 protected:
  // googletest builds a new fixture for each test, so files written by one test are not found by
  // the next.
  TempFolder m_folder;
};

TEST_F(TwoDIo, MissingFilesAndRequiredDialogs) {
  C2DIo missing(CFileNameSpec(m_folder.Path("none.qorl"), 0), FILE_PARSER_LOADING | FILE_PARSER_SILENT, nullptr);
  EXPECT_EQ(missing.PrepareReading(), IO_BITMAP_FAILED);
  EXPECT_EQ(missing.GetIoError(), IO_FILE_CANNOT_OPEN);

  // ZPIC always asks for its load dialog: silent reading is refused, unless
  // the caller gave the options.
  WriteBytes(m_folder.Host("depth.zpic"), {0, 0, 0x80, 0x3F});
  C2DIo silent(CFileNameSpec(m_folder.Path("depth.zpic"), 0), FILE_PARSER_LOADING | FILE_PARSER_SILENT, nullptr);
  EXPECT_EQ(silent.PrepareReading(), IO_BITMAP_FAILED);
  EXPECT_EQ(silent.GetIoError(), IO_FILE_BAD_OPTIONS);
  C2DIo given(CFileNameSpec(m_folder.Path("depth.zpic"), 0),
              FILE_PARSER_LOADING | FILE_PARSER_SILENT | FILE_PARSER_IGNORE_PARAMETERS, nullptr);
  EXPECT_EQ(given.PrepareReading(), IO_BITMAP_READY);
  // The driver gives the ZPIC reader no size: nothing is read.
  EXPECT_EQ(given.Read(0), nullptr);

  // A registered class without a 2D parser (audio).
  WriteBytes(m_folder.Host("x.wav"), {1, 2, 3});
  C2DIo unbuilt(CFileNameSpec(m_folder.Path("x.wav"), 0), FILE_PARSER_LOADING | FILE_PARSER_SILENT, nullptr);
  EXPECT_EQ(unbuilt.PrepareReading(), IO_BITMAP_FAILED);
  EXPECT_EQ(unbuilt.GetIoError(), IO_FILE_UNKNOWN_TYPE);
}

TEST_F(TwoDIo, SavingOffersTheDialogForFramesOfAnotherClass) {
  C2DIo io(CFileNameSpec(m_folder.Path("d.qorl"), 0), 0, nullptr);
  // The parser must exist before the questions below, since one of the answers is its own.
  ASSERT_NE(io.InitParser(), nullptr);
  CFrameBitmap frames;
  EXPECT_EQ(io.MustShowDialog(&frames), IO_DIALOG_OFFERED);  // no 'FLCL'
  frames.GetCustomData().SetUInt(FCC("FLCL"), FCC("PIC "));
  EXPECT_EQ(io.MustShowDialog(&frames), IO_DIALOG_OFFERED);
  frames.GetCustomData().SetUInt(FCC("FLCL"), FCC("ZFIL"));
  EXPECT_EQ(io.MustShowDialog(&frames), IO_DIALOG_NONE);  // the parser's answer
  // The flag outranks the parser: the same frames that needed no dialog a moment ago are now
  // offered one.
  io.SetFlag(FILE_PARSER_SHOW_DIALOG, true);
  EXPECT_EQ(io.MustShowDialog(&frames), IO_DIALOG_OFFERED);
}

TEST_F(TwoDIo, FramesOfSingleImageTypesGetNumberedFiles) {
  CFrameBitmap* frames = Frames(3, BITMAP_Z);
  // The digits at the end of the name give way to a four-digit frame number counted from 0, so
  // frame 0 of shot12 goes to shot0000 and not to shot0012.
  C2DIo io(CFileNameSpec(m_folder.Path("shot12.qorl"), 0), FILE_PARSER_SILENT, nullptr);
  ASSERT_EQ(io.PrepareSaving(*frames, 3), IO_BITMAP_READY);
  ASSERT_TRUE(io.Save(*frames, 0));
  for (const char* name : {"shot0000.qorl", "shot0001.qorl", "shot0002.qorl"})
    EXPECT_FALSE(ReadBytes(m_folder.Host(name)).empty()) << name;
  EXPECT_TRUE(ReadBytes(m_folder.Host("shot12.qorl")).empty());
  // The name kept with the whole set is that of the last file written, here frame 2.
  CTagValue name;
  ASSERT_EQ(CLayerBitmap::GetImageAttribute(frames->GetCustomData(), FCC("FLNM"), name, TAGDATA_TEXT,
                                            CXTString<wchar_t>()),
            1);
  EXPECT_EQ(name.GetText(), m_folder.Path("shot0002.qorl"));
  unsigned int classId = 0;
  EXPECT_TRUE(frames->GetFrame(1)->GetCustomData().GetUInt(FCC("FLCL"), classId));
  EXPECT_EQ(classId, FCC("ZFIL"));
  delete frames;
}

TEST_F(TwoDIo, PicturesWithoutTheNeededLayerAreNotSaved) {
  CFrameBitmap* frames = Frames(1, BITMAP_RGB);
  C2DIo io(CFileNameSpec(m_folder.Path("colour.qorl"), 0), FILE_PARSER_SILENT, nullptr);
  // Preparing succeeds even though the picture has no depth layer; it is Save that turns it down.
  ASSERT_EQ(io.PrepareSaving(*frames, 1), IO_BITMAP_READY);
  EXPECT_FALSE(io.Save(*frames, 0));
  EXPECT_TRUE(ReadBytes(m_folder.Host("colour.qorl")).empty());
  EXPECT_EQ(frames->GetFrame(0)->GetSize(), 1);
  delete frames;
}

TEST_F(TwoDIo, ConvertedLayersAreAddedForTheSaveAndTakenAwayAfter) {
  CFrameBitmap* frames = Frames(2, BITMAP_RGB);
  RecordingIo io(CFileNameSpec(m_folder.Path("a.qorl"), 0), FILE_PARSER_SILENT, nullptr);
  ASSERT_EQ(io.PrepareSaving(*frames, 1), IO_BITMAP_READY);
  ASSERT_TRUE(io.Save(*frames, 0));
  // One Save call reaches the parser for each of the two frames.
  ASSERT_EQ(io.parser->layers.size(), 2u);
  EXPECT_EQ(io.parser->layers[0], 2);  // the frame's layer and the added one
  EXPECT_EQ(frames->GetFrame(0)->GetSize(), 1);
  EXPECT_EQ(frames->GetFrame(1)->GetSize(), 1);

  // The refusal is reached only because the first save left one layer in each frame. With the
  // added layer still there, CheckBitmap would have answered "as is".
  io.parser->refuse = true;
  // Emptied so that an entry found below could only come from the second save.
  io.parser->layers.clear();
  EXPECT_FALSE(io.Save(*frames, 0));
  EXPECT_TRUE(io.parser->layers.empty());
  delete frames;
}
