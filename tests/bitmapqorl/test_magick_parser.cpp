/*
 * Exercises the ImageMagick side of the bitmap library: format codes and the file registry,
 * progress handlers and the command monitor, picture operations, and reading and writing through
 * files and memory. Test pictures come from Encode and Gradient or are built by hand, go to disk
 * in the fixture's folder, and come back through C2DIo, which is prepared before Read or Save is
 * called. Several tests change state that outlives them, such as the registry, the dialog, notice
 * and taskbar hooks and the handler stack, so they put it back before they end.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <list>
#include <memory>
#include <string>
#include <thread>

#include "bitmap_test_support.h"
#include "bitmapqorl/bitmaps/layer_bitmap.h"
#include "bitmapqorl/bitmaps/magick_bitmap.h"
#include "bitmapqorl/io2d/compress_options.h"
#include "bitmapqorl/bitmaps/magick_progress.h"
#include "bitmapqorl/io2d/magick_parser.h"
#include "io2d_test_support.h"
#include "qorltools/files/file_registry.h"
#include "qorltools/services/taskbar_scroller.h"

namespace {

// GoogleTest builds a new fixture object for each test, so m_folder is not shared between tests,
// while the library start in SetUpTestSuite happens once for the suite.
class MagickParser : public ::testing::Test {
 protected:
  // Runs before the first test of the suite, because Encode, Gradient and the tests create
  // Magick::Image objects and these need the library started.
  static void SetUpTestSuite() { CMagickParser::InitMagick(); }

  // A file written by the library itself in the coder's format.
  std::vector<uint8_t> Encode(Magick::Image image, const char* coder) {
    // The image arrives by value, so setting the coder here leaves the caller's image alone. The
    // blob owns the encoded bytes and frees them on return, which is why they are copied into a
    // vector.
    Magick::Blob blob;
    image.magick(coder);
    image.write(&blob);
    const auto* p = static_cast<const uint8_t*>(blob.data());
    return std::vector<uint8_t>(p, p + blob.length());
  }
  // Fills a picture with values that differ from pixel to pixel, so the encoders get real content.
  // The factor 257 spreads a byte over a 16-bit quantum: 255 * 257 = 65535. Pixel 7, for example,
  // gets red 7 * 37 % 256 = 3, stored as 771, green 77 * 257 and blue 7 * 257.
  Magick::Image Gradient(size_t w, size_t h) {
    Magick::Image image(Magick::Geometry(w, h), Magick::Color("white"));
    // Magick++ images share their pixels by reference count. This makes the image the sole holder
    // before its pixels are written directly.
    image.modifyImage();
    MagickCore::PixelPacket* p = image.getPixels(0, 0, w, h);
    for (size_t i = 0; i < w * h; ++i) {
      p[i].red = MagickCore::Quantum((i * 37 % 256) * 257);
      p[i].green = MagickCore::Quantum((i * 11 % 256) * 257);
      p[i].blue = MagickCore::Quantum((i % 256) * 257);
    }
    // The writes went to the pixel cache's view. Without the sync they need not reach the image
    // that is returned.
    image.syncPixels();
    return image;
  }

  TempFolder m_folder;
};

// --- format registration ---------------------------------------------------------

TEST_F(MagickParser, FormatClassesFollowTheSystemsTable) {
  // A code is four upper-case characters padded with blanks, so "A" becomes 'A' and three blanks.
  // Names whose first four letters would run into another format have a code of their own:
  // "tiff64" cut to four would be 'TIFF' and "CMYKA" would be 'CMYK'.
  struct Case {
    const char* name;
    unsigned int code;
  } cases[] = {{"JPEG", FCC("JPEG")}, {"BMP", FCC("BMPM")}, {"tiff64", FCC("TIF6")}, {"CMYKA", FCC("CMYA")},
               {"clipboard", FCC("CLPB")}, {"YCbCr", FCC("YCBR")}, {"png", FCC("PNG ")}, {"A", FCC("A   ")}};
  for (const Case& c : cases) EXPECT_EQ(CMagickParser::GetFormatClass(c.name), c.code) << c.name;
  // Bit 1 stands for reading and bit 2 for writing, so 3 is both and 0 neither. The next test
  // shows the same split in the registry, where 'PSD ' has this library as loader but not as
  // saver.
  EXPECT_EQ(CMagickParser::GetFormatAbilities(FCC("PSD ")), 1u);
  EXPECT_EQ(CMagickParser::GetFormatAbilities(FCC("ICO ")), 2u);
  EXPECT_EQ(CMagickParser::GetFormatAbilities(FCC("PNG ")), 3u);
  EXPECT_EQ(CMagickParser::GetFormatAbilities(FCC("MIFF")), 0u);
  EXPECT_EQ(CMagickParser::GetFormatAbilities(FCC("TXT ")), 0u);
}

TEST_F(MagickParser, RegisteredFormatsCarryTheLibrarysCodes) {
  // One record is reused for the lookups, so each lookup has to succeed before its fields are
  // looked at; otherwise the checks would see the previous format's values.
  CFileExt record;
  ASSERT_TRUE(CRegisteredFile::GetFileExt(FCC("BMPM"), record));
  EXPECT_EQ(record.loader, FILE_CODE_MAGICK);
  EXPECT_EQ(record.saver, FILE_CODE_MAGICK);
  ASSERT_TRUE(CRegisteredFile::GetFileExt(FCC("PSD "), record));
  EXPECT_EQ(record.loader, FILE_CODE_MAGICK);
  EXPECT_NE(record.saver, FILE_CODE_MAGICK);
  // A raw pixel dump needs its size given: written only.
  ASSERT_TRUE(CRegisteredFile::GetFileExt(FCC("RGB "), record));
  EXPECT_NE(record.loader, FILE_CODE_MAGICK);
  EXPECT_EQ(record.saver, FILE_CODE_MAGICK);
  ASSERT_TRUE(CRegisteredFile::GetFileExt(FCC("JPEG"), record));
  EXPECT_NE(record.extensions.Find(L".jpg"), -1);
  // Comparing the masked value with the whole mask demands both bits. A test for non-zero would
  // pass with one of them.
  EXPECT_EQ(record.properties & 0x90, 0x90u);
  // The format may be absent from the registry or be there for another loader. Both are accepted,
  // as long as this library is not named as its loader.
  if (CRegisteredFile::GetFileExt(FCC("MIFF"), record)) {
    EXPECT_NE(record.loader, FILE_CODE_MAGICK);
  }
  // Once per process.
  CMagickParser::RegisterFiles();
}

// The libraries closed and started again (the 3ds Max plug-ins count their
// starts) make a fresh registry with the built-in types only: registering
// again gives the image library's types back.
TEST_F(MagickParser, AFreshRegistryTakesTheTypesAgain) {
  // Registering first makes the starting point the same whether this test runs alone or after
  // others.
  CMagickParser::RegisterFiles();
  ASSERT_EQ(fileGetLoader(L"a.png"), FILE_CODE_MAGICK);
  // The close throws away the types registered so far. RegisterFiles must notice that: a plain
  // "already done" flag would make the second call do nothing and the last check fail. That second
  // call also leaves the registry filled for the tests that follow.
  fileCloseRegisteredFiles();
  EXPECT_NE(fileGetLoader(L"a.png"), FILE_CODE_MAGICK);
  CMagickParser::RegisterFiles();
  EXPECT_EQ(fileGetLoader(L"a.png"), FILE_CODE_MAGICK);
}

// --- progress stacks -------------------------------------------------------------

int g_calls = 0;
// Adds 1 and answers MagickFalse, which is the library's sign to stop the running operation.
// CountingB adds 100 and answers MagickTrue, so both the sum in g_calls and the answer tell which
// handler ran.
MagickCore::MagickBooleanType CountingA(const char*, MagickCore::MagickOffsetType, MagickCore::MagickSizeType, void*) {
  ++g_calls;
  return MagickCore::MagickFalse;
}
MagickCore::MagickBooleanType CountingB(const char*, MagickCore::MagickOffsetType, MagickCore::MagickSizeType, void*) {
  g_calls += 100;
  return MagickCore::MagickTrue;
}

// The stack is positional: dispatch asks the top entry alone, and removal takes off the top
// whatever handler is passed. Each add therefore needs its own remove on the same thread, in
// reverse order.
TEST_F(MagickParser, ProgressStacksArePerThreadAndPositional) {
  g_calls = 0;
  // An empty stack answers MagickTrue, so an operation without a handler goes on.
  EXPECT_EQ(DispatchMagickProgress("x", 1, 2, nullptr), MagickCore::MagickTrue);
  AddMagickHandler(CountingA);
  // A null entry counts as a handler that lets everything pass. It covers CountingA, whose
  // MagickFalse does not come through and whose counter stays at 0 until the entry is removed.
  AddMagickHandler(nullptr);
  EXPECT_EQ(DispatchMagickProgress("x", 1, 2, nullptr), MagickCore::MagickTrue);
  EXPECT_EQ(g_calls, 0);
  RemoveMagickHandler(nullptr);
  EXPECT_EQ(DispatchMagickProgress("x", 1, 2, nullptr), MagickCore::MagickFalse);
  EXPECT_EQ(g_calls, 1);
  AddMagickHandler(CountingB);
  RemoveMagickHandler(CountingA);  // pops B, the top
  EXPECT_EQ(DispatchMagickProgress("x", 1, 2, nullptr), MagickCore::MagickFalse);
  // The count went from 1 to 2, so CountingA ran again. Had CountingB stayed on top, the sum would
  // be 101 and the answer MagickTrue.
  EXPECT_EQ(g_calls, 2);
  // Another thread has a stack of its own.
  std::thread other([] { EXPECT_EQ(DispatchMagickProgress("x", 1, 2, nullptr), MagickCore::MagickTrue); });
  // CountingA is still on this thread's stack and would have answered MagickFalse, so the other
  // thread's MagickTrue cannot have come from here. The join is needed as well: destroying a
  // std::thread that is still joinable ends the process.
  other.join();
  RemoveMagickHandler(nullptr);
  EXPECT_EQ(GetMagickHandlerDepth(), 0);
  RemoveMagickHandler(nullptr);  // nothing left: nothing happens
}

// The monitor is itself an entry on the handler stack: opening it raises the depth to 1 and
// closing it takes the depth back to 0. Progress reaches the view through the callbacks, which get
// the view's context pointer back as their first argument.
TEST_F(MagickParser, CommandMonitorShowsPercentAndCancels) {
  struct Seen {
    int percent = -1;
    CXTString<wchar_t> status;
  } seen;
  MagickCommandMonitorView view;
  view.context = &seen;
  view.show = [](void* c, int percent, const wchar_t* status) {
    static_cast<Seen*>(c)->percent = percent;
    static_cast<Seen*>(c)->status = status;
  };
  OpenMagickCommandMonitor(L"Blur", view);
  // Opening while a monitor is open adds no second handler and does not replace the view; the
  // dispatches below still reach the first one.
  OpenMagickCommandMonitor(L"Other", MagickCommandMonitorView());  // the first one stays
  EXPECT_EQ(GetMagickHandlerDepth(), 1);
  // A total of 0 is taken as 1, so nothing is divided by zero: 100 * 3 / 1 = 300. The percentage
  // is not capped at 100, and the blanks around the operation's name are trimmed before it goes
  // into the status.
  EXPECT_EQ(DispatchMagickProgress(" Blur/Image ", 3, 0, nullptr), MagickCore::MagickTrue);
  EXPECT_EQ(seen.percent, 300);
  EXPECT_EQ(seen.status, CXTString<wchar_t>(L"300 % computed (Blur/Image)"));
  // From here on the status names the layer too. The number is shown as given, and 1 of 4 gives
  // 100 * 1 / 4 = 25 percent.
  SetMagickCommandMonitorBitmap(2, nullptr);
  DispatchMagickProgress("Blur/Image", 1, 4, nullptr);
  EXPECT_EQ(seen.status, CXTString<wchar_t>(L"25 % computed (Blur/Image on layer 2)"));
  // Cancelling does not close the monitor. It makes the next dispatch answer MagickFalse, and the
  // library then stops the operation by itself.
  CancelMagickCommandMonitor();
  EXPECT_EQ(DispatchMagickProgress("Blur/Image", 2, 4, nullptr), MagickCore::MagickFalse);
  CloseMagickCommandMonitor();
  // A second close finds no monitor and must not pop anything, since that entry would belong to
  // someone else.
  CloseMagickCommandMonitor();
  EXPECT_FALSE(IsMagickCommandMonitorOpen());
  EXPECT_EQ(GetMagickHandlerDepth(), 0);
}

// Stands in for the taskbar button and keeps the last values it was given. It ignores its CWnd
// argument, which lets the hook below pass an address that is no window.
struct FakeButton : ITaskbarProgress {
  unsigned long long completed = 0, total = 0;
  TBPFLAG state = TBPF_NOPROGRESS;
  void SetProgressValue(CWnd*, unsigned long long c, unsigned long long t) override { completed = c, total = t; }
  void SetProgressState(CWnd*, TBPFLAG s) override { state = s; }
};
// Global because the hook lambda captures nothing and hands out its address, which has to stay
// valid until the hook is taken away again.
FakeButton g_button;

TEST_F(MagickParser, CommandMonitorTitleMarqueeAndTaskbar) {
  // The frame has to be some non-null pointer; g_button's address serves for that.
  SetTaskbarFrameHook([](CWnd*, CWnd*& frame, ITaskbarProgress*& button) {
    frame = reinterpret_cast<CWnd*>(&g_button);
    button = &g_button;
    return true;
  });
  struct Seen {
    CXTString<wchar_t> title;
    int marquees = 0;
    bool on = false;
  } seen;
  MagickCommandMonitorView view;
  view.context = &seen;
  view.title = [](void* c, const wchar_t* t) { static_cast<Seen*>(c)->title = t; };
  view.marquee = [](void* c, int on) {
    ++static_cast<Seen*>(c)->marquees;
    static_cast<Seen*>(c)->on = on != 0;
  };
  // This call must not be remembered either. If it were, the first switch-on after opening would
  // count as no change and the marquee count below would come out as 1.
  SetMagickCommandMonitorMarquee(1);  // no monitor: nothing
  OpenMagickCommandMonitor(L"&Blur", view);
  // The ampersand that marks the menu key is left out of the title.
  EXPECT_EQ(seen.title, CXTString<wchar_t>(L"Computing Blur"));
  DispatchMagickProgress("Blur/Image", 1, 2, nullptr);
  // The button gets the percentage out of 100, not the raw 1 of 2.
  EXPECT_EQ(g_button.completed, 50u);
  EXPECT_EQ(g_button.total, 100u);
  EXPECT_EQ(g_button.state, TBPF_NORMAL);
  SetMagickCommandMonitorMarquee(1);
  SetMagickCommandMonitorMarquee(1);
  SetMagickCommandMonitorMarquee(0);
  // Three calls, two callbacks: on, on again and off. Repeating the current state does not reach
  // the view.
  EXPECT_EQ(seen.marquees, 2);
  EXPECT_FALSE(seen.on);
  CloseMagickCommandMonitor();
  EXPECT_EQ(g_button.state, TBPF_NOPROGRESS);
  // The hook is process-wide, so it goes back to null before other tests open a monitor.
  SetTaskbarFrameHook(nullptr);
}

// --- image operations ------------------------------------------------------------

TEST_F(MagickParser, CropKeepsTheRequestedSizeWhenAsked) {
  // With flag 1 a rectangle that sticks out is shifted inside and keeps its size: -10..50 is 60
  // wide and becomes 0..60, and 80..120 by 80..130 becomes 60..100 by 50..100. With flag 0 it is
  // cut at the border to 0..50, and the result is 0.
  struct Case {
    CXRect rect;
    unsigned int flags;
    CXRect expected;  // in the source picture
    int result;
  } cases[] = {
      {CXRect(-10, -10, 50, 50), 1, CXRect(0, 0, 60, 60), 1},
      {CXRect(-10, -10, 50, 50), 0, CXRect(0, 0, 50, 50), 0},
      {CXRect(80, 80, 120, 130), 1, CXRect(60, 50, 100, 100), 1},
  };
  for (const Case& c : cases) {
    // The source is a temporary that goes away at the end of this statement; the rest of the loop
    // works on the new magickBitmap alone.
    Held<magickBitmap> b(new magickBitmap(static_cast<const Bitmap*>(Held<rgbBitmap>(new rgbBitmap(100, 100)).get())));
    // Mark the source's pixel at the expected top-left.
    MagickCore::PixelPacket* p = b->GetPixels(c.expected.left, c.expected.top, 1, 1);
    // Size alone would not show where the crop was taken. The marked pixel must turn up at 0, 0
    // afterwards, which proves the offset too.
    p->red = 65535;
    b->ReleaseLine();
    EXPECT_EQ(b->Crop(c.rect, c.flags), c.result);
    EXPECT_EQ(b->GetWidth(), c.expected.right - c.expected.left);
    EXPECT_EQ(b->GetHeight(), c.expected.bottom - c.expected.top);
    EXPECT_EQ(b->GetPixels(0, 0, 1, 1)->red, 65535);
  }
  // Through the bitmap base, a cut-short crop leaves the bitmap as it was.
  Held<rgbBitmap> rgb(new rgbBitmap(100, 100));
  // Same rectangle and flag as the second case above. There the magickBitmap also returned 0 but
  // had shrunk to 50, so a result of 0 does not by itself tell whether the picture changed.
  EXPECT_EQ(rgb->Crop(CXRect(-10, -10, 50, 50), 0), 0);
  EXPECT_EQ(rgb->GetWidth(), 100);
  EXPECT_EQ(rgb->Crop(CXRect(-10, -10, 50, 50), 1), 1);
  EXPECT_EQ(rgb->GetWidth(), 60);
}

TEST_F(MagickParser, RollRotateAndCanvas) {
  Held<rgbBitmap> row(new rgbBitmap(10, 1));
  row->GetPixels()[0].r = 200;
  Held<magickBitmap> rolled(new magickBitmap(static_cast<const Bitmap*>(row.get())));
  // Rolling by -1 moves the row one place to the left, and the pixel pushed out at x = 0 comes
  // back in at x = 9.
  ASSERT_EQ(rolled->Roll(-1, 0), 1);
  EXPECT_EQ(MagickCore::ScaleQuantumToChar(rolled->GetPixels(9, 0, 1, 1)->red), 200);

  Held<rgbBitmap> wide(new rgbBitmap(200, 100));
  // A quarter turn swaps width and height, and the bitmap keeps its own type after the operation.
  // The turn by 10 degrees further down keeps 200 x 100 instead of growing to hold the tilted
  // corners.
  EXPECT_EQ(wide->Rotate(90, 0, 1, 1), 1);
  EXPECT_EQ(wide->GetWidth(), 100);
  EXPECT_EQ(wide->GetHeight(), 200);
  EXPECT_EQ(wide->GetType(), BITMAP_RGB);
  Held<rgbBitmap> tilted(new rgbBitmap(200, 100));
  EXPECT_EQ(tilted->Rotate(10, 0, 1, 1), 1);
  EXPECT_EQ(tilted->GetWidth(), 200);
  EXPECT_EQ(tilted->GetHeight(), 100);

  Held<magickBitmap> canvas(new magickBitmap(100, 100, 0x0000FF));
  // Colours have red in the low byte, so 0x0000FF is red and 0x00FF00 green. The 100 extra columns
  // are split evenly: (200 - 100) / 2 = 50 go on the left, so column 49 has the fill colour and
  // column 50 is the first of the old picture.
  ASSERT_EQ(canvas->ModifySize(200, 100, 0x12, 0x00FF00), 1);
  EXPECT_EQ(canvas->GetWidth(), 200);
  EXPECT_EQ(MagickCore::ScaleQuantumToChar(canvas->GetPixels(49, 0, 1, 1)->green), 255);
  EXPECT_EQ(MagickCore::ScaleQuantumToChar(canvas->GetPixels(50, 0, 1, 1)->red), 255);

  Held<rgbaBitmap> half(FilledBitmap<rgbaBitmap>(4, 4, rgbaPixel{10, 20, 30, 100}));
  // In a picture of one colour, averaging neighbours gives that colour again, so exact values can
  // be expected after the resize, alpha included.
  EXPECT_EQ(half->Resize(2, 2, 0), 1);
  EXPECT_EQ(half->GetWidth(), 2);
  EXPECT_EQ(half->GetPixels()[0].a, 100);
  EXPECT_EQ(half->GetPixels()[3].g, 20);
  EXPECT_EQ(half->Reverse(1, 1), 1);

  // The threshold is the low byte of the truncated argument: 300.7 -> 44.
  Held<g8Bitmap> levels(new g8Bitmap(2, 1));
  // 300.7 is cut to 300, and its low byte is 300 - 256 = 44. A level equal to the threshold goes
  // to black and the next one, 45, to white.
  levels->GetPixels()[0].v = 44, levels->GetPixels()[1].v = 45;
  Held<magickBitmap> thresholded(new magickBitmap(static_cast<const Bitmap*>(levels.get())));
  ASSERT_EQ(thresholded->Threshold(300.7), 1);
  EXPECT_EQ(MagickCore::ScaleQuantumToChar(thresholded->GetPixels(0, 0, 1, 1)->red), 0);
  EXPECT_EQ(MagickCore::ScaleQuantumToChar(thresholded->GetPixels(1, 0, 1, 1)->red), 255);
}

// --- reading and writing ---------------------------------------------------------

TEST_F(MagickParser, PngKeepsItsStoredValuesBothWays) {
  Held<rgbaBitmap> picture(new rgbaBitmap(16, 16));
  // Alpha runs from 0 to 127, so the first two pixels are fully transparent and still have
  // colours. A path that multiplied colour by alpha, or cleared transparent pixels, would lose
  // them. The cast wraps i * 3: i = 100 gives 300 - 256 = 44.
  for (int i = 0; i < 256; ++i) picture->GetPixels()[i] = rgbaPixel{uint8_t(i), uint8_t(255 - i), uint8_t(i * 3), uint8_t(i / 2)};
  {
    // The block ends the writing C2DIo before the same file is opened for reading.
    C2DIo io(CFileNameSpec(m_folder.Path("p.png"), 0), FILE_PARSER_SILENT, nullptr);
    CFrameBitmap frames(new CLayerBitmap());
    // A copy goes into the frame, so the original stays with the test for the comparison at the
    // end.
    frames.GetFrame(0)->AddLayer(picture->Copy());
    ASSERT_EQ(io.PrepareSaving(frames, 1), IO_BITMAP_READY);
    ASSERT_TRUE(io.Save(frames, 0)) << xHostPath(io.GetIoErrorTxt());
  }
  C2DIo io(CFileNameSpec(m_folder.Path("p.png"), 0), FILE_PARSER_LOADING | FILE_PARSER_SILENT, nullptr);
  ASSERT_EQ(io.PrepareReading(), IO_BITMAP_READY);
  // The bitmap returned by Read belongs to the caller, which is why the tests delete it.
  CLayerBitmap* read = io.Read(0);
  ASSERT_NE(read, nullptr) << xHostPath(io.GetIoErrorTxt());
  const Bitmap* layer = read->GetLayerByType(BITMAP_RGBA);
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(std::memcmp(static_cast<const rgbaBitmap*>(layer)->GetPixels(), picture->GetPixels(), 256 * 4), 0);
  delete read;
}

TEST_F(MagickParser, FramesOfAMultiPageFile) {
  std::list<Magick::Image> pages;
  // The pages are 4, 5 and 6 rows high, so the height alone tells which page was read: index 2
  // must give 6.
  for (int i = 0; i < 3; ++i) pages.push_back(Gradient(8, 4 + i));
  Magick::Blob blob;
  for (auto& p : pages) p.magick("TIFF");
  // The last argument joins the pages into one file; the coder was set on each page before.
  Magick::writeImages(pages.begin(), pages.end(), &blob, true);
  WriteBytes(m_folder.Host("pages.tiff"),
             std::vector<uint8_t>(static_cast<const uint8_t*>(blob.data()),
                                  static_cast<const uint8_t*>(blob.data()) + blob.length()));
  C2DIo io(CFileNameSpec(m_folder.Path("pages.tiff"), 0), FILE_PARSER_LOADING | FILE_PARSER_SILENT, nullptr);
  ASSERT_EQ(io.PrepareReading(), IO_BITMAP_READY);
  CLayerBitmap* third = io.Read(2);
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(third->GetHeight(), 6);
  // Frame numbers count from 0 while the number of frames is a count, so the last page is 2 of 3.
  // Asking for index 3 gives null.
  EXPECT_EQ(third->GetFileCurrentFrame(), 2u);
  EXPECT_EQ(third->GetFileFrameNbr(), 3u);
  delete third;
  EXPECT_EQ(io.Read(3), nullptr);
}

TEST_F(MagickParser, DamagedFilesGiveTheParsersError) {
  struct Case {
    const char* coder;
    const char* name;
  } cases[] = {{"PNG", "d.png"}, {"JPEG", "d.jpg"}, {"TIFF", "d.tif"}, {"GIF", "d.gif"}};
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = Encode(Gradient(32, 32), c.coder);
    // Nothing at all, the first eight bytes, and a third of the file. Eight bytes are exactly the
    // PNG signature, so that file looks right at first and then has no chunks.
    for (size_t keep : {size_t(0), size_t(8), bytes.size() / 3}) {
      WriteBytes(m_folder.Host(c.name), std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(keep)));
      C2DIo io(CFileNameSpec(m_folder.Path(c.name), 0), FILE_PARSER_LOADING | FILE_PARSER_SILENT, nullptr);
      // Being refused at this stage is a valid outcome for a damaged file, so the case ends here.
      if (io.PrepareReading() != IO_BITMAP_READY) continue;
      CLayerBitmap* read = io.Read(0);
      // A truncated picture may still give what it holds; a damaged one
      // gives an error, never a crash.
      if (read == nullptr) {
        // Null without a negative error code would leave the caller with no reason to show.
        EXPECT_LT(io.GetIoError(), 0) << c.name << " " << keep;
      }
      delete read;
    }
  }
  // Drawing commands in a file named .png never reach the drawing coder.
  const char script[] = "viewbox 0 0 10 10 image over 0,0 0,0 '/etc/passwd'";
  // One byte less than the array, so the string's terminator is not written to the file. Preparing
  // still succeeds, which means the refusal comes from Read, once the content is looked at.
  WriteBytes(m_folder.Host("script.png"), std::vector<uint8_t>(script, script + sizeof script - 1));
  C2DIo io(CFileNameSpec(m_folder.Path("script.png"), 0), FILE_PARSER_LOADING | FILE_PARSER_SILENT, nullptr);
  ASSERT_EQ(io.PrepareReading(), IO_BITMAP_READY);
  EXPECT_EQ(io.Read(0), nullptr);
  EXPECT_LT(io.GetIoError(), 0);
}

TEST_F(MagickParser, SizeHintsAndExportChecks) {
  {
    C2DIo io(FCC("JPEG"), FILE_PARSER_LOADING | FILE_PARSER_SILENT, nullptr);
    CMagickParser parser(io);
    // The returned image belongs to the caller, hence the unique_ptr. Without a needed size no
    // hint is set, and an unset define reads as an empty string.
    std::unique_ptr<Magick::Image> plain(parser.MagickPrepareReadImage(0, 1));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->defineValue("jpeg", "size"), "");
    // The size has to be given before the image is prepared, because the hints are put on the
    // image at that point. With true as last argument the faster, less exact DCT is asked for as
    // well.
    parser.SetNeededBitmapSize(160, 120, true);
    std::unique_ptr<Magick::Image> hinted(parser.MagickPrepareReadImage(0, 1));
    EXPECT_EQ(hinted->defineValue("jpeg", "size"), "160x120");
    EXPECT_EQ(hinted->defineValue("jpeg", "dct-method"), "ifast");
  }
  {
    // PostScript and PDF are refused with the format-support notice while
    // the library's policy denies Ghostscript.
    C2DIo io(FCC("PDF "), FILE_PARSER_LOADING | FILE_PARSER_SILENT, nullptr);
    CMagickParser parser(io);
    parser.SetNeededBitmapSize(1000, 800, false);
    std::unique_ptr<Magick::Image> image(parser.MagickPrepareReadImage(0, 1));
    // Which branch runs depends on the machine, so both outcomes are spelled out: an image with a
    // density worked out from the needed size, or null with the notice as error text.
    if (CMagickParser::IsGhostscriptAvailable()) {
      ASSERT_NE(image, nullptr);
      EXPECT_EQ(image->density().width(), 235u);
    } else {
      EXPECT_EQ(image, nullptr);
      EXPECT_NE(io.GetIoErrorTxt().Find(L"format support"), -1);
    }
  }
  C2DIo io(FCC("PNG "), FILE_PARSER_SILENT, nullptr);
  CMagickParser parser(io);
  CLayerBitmap layers;
  layers.AddLayer(new rgbaBitmap(2, 2));
  int wanted = 0, needed = 0;
  EXPECT_EQ(parser.CheckBitmap(layers, wanted, needed), BITMAP_EXPORT_AS_IS);
  EXPECT_EQ(wanted, 0x20000002);
  unsigned char* data = nullptr;
  size_t length = 0;
  // An unknown format name gives false and leaves the pointer null, so there is nothing to free.
  EXPECT_FALSE(parser.SaveToMemory(layers.GetLayer(0), data, length, "xyz"));
  EXPECT_EQ(data, nullptr);
  ASSERT_TRUE(parser.SaveToMemory(layers.GetLayer(0), data, length, "png"));
  // A chunk announcing far more than the file holds is refused before any
  // allocation of its size; cut short by a few bytes the same file reads.
  std::vector<unsigned char> png(data, data + length);
  delete[] data;
  // Makes sure that the bytes changed below, 33 to 36, exist.
  ASSERT_GT(png.size(), 40u);
  std::vector<unsigned char> huge = png;
  // The signature takes 8 bytes and the first chunk 4 + 4 + 13 + 4 = 25, so the second chunk
  // begins at 33 with its length, high byte first. The new value is 0x696E6773, about 1.77 billion
  // bytes.
  huge[33] = 0x69, huge[34] = 0x6E, huge[35] = 0x67, huge[36] = 0x73;  // the second chunk's length
  EXPECT_EQ(parser.LoadFromMemory(huge.data(), huge.size(), "PNG"), nullptr);
  EXPECT_EQ(io.GetIoError(), IO_FILE_BAD_FORMAT);
  // The unchanged bytes still load through the same parser, so the refusal before has not left it
  // in a failed state.
  Held<magickBitmap> back(parser.LoadFromMemory(png.data(), png.size(), "PNG"));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->GetWidth(), 2);
  // Drawing scripts and text are no format of the parser.
  const char script[] = "push graphic-context";
  EXPECT_EQ(parser.LoadFromMemory(script, sizeof script, "MVG"), nullptr);
  EXPECT_EQ(parser.LoadFromMemory(script, sizeof script, "TXT"), nullptr);
  EXPECT_EQ(parser.LoadFromMemory(script, sizeof script, "MSL"), nullptr);
}

}  // namespace

namespace {

// The attributes of a read picture come back from a write and a new read.
TEST_F(MagickParser, AttributesTravelThroughAFile) {
  CFrameBitmap frames(new CLayerBitmap());
  CLayerBitmap& layers = *frames.GetFrame(0);
  layers.AddLayer(new rgbBitmap(4, 3));
  // MagickClassCode takes a string known at run time and gives the code that FCC gives for a
  // literal: the values set here are looked up with FCC after the read.
  const auto setFloat = [&](const char* id, float v) {
    CTagValue value;
    value.SetFloat(v);
    layers.SetImageAttribute(MagickClassCode(id), value);
  };
  setFloat("RCHX", 0.64f), setFloat("RCHY", 0.33f), setFloat("WCHX", 0.3127f), setFloat("WCHY", 0.329f);
  setFloat("GCHX", 0.3f), setFloat("GCHY", 0.6f), setFloat("BCHX", 0.15f), setFloat("BCHY", 0.06f);
  CTagValue label;
  label.SetText(L"a label");
  layers.SetImageAttribute(FCC("LABE"), label);
  for (const char* id : {"PAGX", "PAGY", "PAGW", "PAGH"}) {
    CTagValue v;
    // The offsets are 2 and the page 20 x 10, so the 4 x 3 picture lies inside it: it ends at
    // column 6 and row 5.
    v.SetUInt(std::string(id) == "PAGW" ? 20 : std::string(id) == "PAGH" ? 10 : 2);
    layers.SetImageAttribute(MagickClassCode(id), v);
  }
  // Two records tied together by their ids: id 0 names the block in one and holds its bytes in the
  // other. Adding a name without a block under the same id would break the pair.
  CCustomData names, blocks;
  names.SetString(0, L"sample");
  const char bytes[] = "profile bytes";
  // sizeof includes the terminator, which lets the bytes be compared as a string after the read.
  blocks.SetBinary(0, bytes, sizeof bytes);
  layers.GetCustomData().SetCustomData(FCC("GPNM"), names);
  layers.GetCustomData().SetCustomData(FCC("GPDT"), blocks);
  {
    C2DIo io(CFileNameSpec(m_folder.Path("a.png"), 0), FILE_PARSER_SILENT, nullptr);
    ASSERT_EQ(io.PrepareSaving(frames, 1), IO_BITMAP_READY);
    ASSERT_TRUE(io.Save(frames, 0)) << xHostPath(io.GetIoErrorTxt());
  }
  C2DIo io(CFileNameSpec(m_folder.Path("a.png"), 0), FILE_PARSER_LOADING | FILE_PARSER_SILENT, nullptr);
  ASSERT_EQ(io.PrepareReading(), IO_BITMAP_READY);
  CLayerBitmap* read = io.Read(0);
  ASSERT_NE(read, nullptr);
  CTagValue v;
  ASSERT_NE(read->GetImageAttribute(FCC("RCHX"), v, TAGDATA_FLOAT), 0);
  // Near, not equal: a float that went through the file's own number form need not come back bit
  // for bit.
  EXPECT_NEAR(v.GetFloat(), 0.64f, 1e-4);
  ASSERT_NE(read->GetImageAttribute(FCC("WCHY"), v, TAGDATA_FLOAT), 0);
  EXPECT_NEAR(v.GetFloat(), 0.329f, 1e-4);
  ASSERT_NE(read->GetImageAttribute(FCC("PAGW"), v, TAGDATA_UINT), 0);
  EXPECT_EQ(v.GetUInt(), 20u);
  ASSERT_NE(read->GetImageAttribute(FCC("PAGX"), v, TAGDATA_UINT), 0);
  EXPECT_EQ(v.GetUInt(), 2u);
  ASSERT_NE(read->GetImageAttribute(FCC("LABE"), v, TAGDATA_TEXT), 0);
  EXPECT_EQ(v.GetText(), CXTString<wchar_t>(L"a label"));
  CCustomData readNames, readBlocks;
  ASSERT_TRUE(read->GetCustomData().GetCustomData(FCC("GPNM"), readNames));
  ASSERT_TRUE(read->GetCustomData().GetCustomData(FCC("GPDT"), readBlocks));
  bool found = false;
  // The id may differ after the read and other names may be present, so the entry is looked up by
  // its name, and the id found there leads to its bytes.
  for (unsigned int i = 0; i < readNames.GetIDCount(); ++i) {
    unsigned int type = 0;
    const unsigned int id = readNames.GetIDByIndex(i, type);
    CXTString<wchar_t> name;
    readNames.GetString(id, name);
    if (name != CXTString<wchar_t>(L"sample")) continue;
    char back[sizeof bytes] = {};
    ASSERT_TRUE(readBlocks.GetBinary(id, back, sizeof back));
    EXPECT_STREQ(back, bytes);
    found = true;
  }
  EXPECT_TRUE(found);
  delete read;
}

// Files whose numbers lie outside what the library's fields can name: the
// GIF's graphic control gives disposal 6, the JPEG's EXIF block stores its
// orientation as the rational 300/1. Both read, without those attributes.
TEST_F(MagickParser, FileNumbersOutsideTheLibrarysEnumsAreLeftOut) {
  struct Case {
    const char* fixture;
    const char* attribute;
  } cases[] = {{"gif-disposal-method-6.gif", "GFDS"}, {"jpeg-exif-orientation-300.jpg", "ORTA"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    const std::string from = std::string(TESSARIN_SOURCE_DIR) + "/tests/bitmapqorl/fixtures/" + c.fixture;
    // The fixture is copied into the test's folder and the copy is read, so the source tree stays
    // untouched.
    WriteBytes(m_folder.Host(c.fixture), ReadBytes(from));
    C2DIo io(CFileNameSpec(m_folder.Path(c.fixture), 0), FILE_PARSER_LOADING | FILE_PARSER_SILENT, nullptr);
    ASSERT_EQ(io.PrepareReading(), IO_BITMAP_READY);
    CLayerBitmap* read = io.Read(0);
    ASSERT_NE(read, nullptr) << xHostPath(io.GetIoErrorTxt());
    EXPECT_FALSE(read->HasImageAttribute(MagickClassCode(c.attribute)));
    // Shows that attributes were taken over at all. Without it, a read that dropped every
    // attribute would pass the check above.
    EXPECT_TRUE(read->HasImageAttribute(MagickClassCode("CLSP")));
    delete read;
  }
}

bool g_acceptDialog = false;
int g_dialogs = 0;
// The hook gets the driver's option record; the picture's values go into
// its bitmap data.
bool CountingDialog(unsigned int, CLayerBitmap*, CCustomData& options, CWnd*) {
  // The bitmap data is fetched into a local record, changed there and put back; without the last
  // SetCustomData the options would not get the new quality. The record is written even when the
  // answer is a refusal, so the caller has to go by the return value.
  ++g_dialogs;
  CCustomData bitmapData;
  options.GetCustomData(kBitmapDataKey, bitmapData);
  CLayerBitmap::RemoveAttribute(bitmapData, FCC("QUAL"));
  CTagValue quality;
  quality.SetUInt(33);
  CLayerBitmap::SetImageAttribute(bitmapData, FCC("QUAL"), quality);
  options.SetCustomData(kBitmapDataKey, bitmapData);
  return g_acceptDialog;
}

int g_notices = 0;
CXTString<wchar_t> g_noticeTitle;
void CountingNotice(const CXTString<wchar_t>& title, const CXTString<wchar_t>&) {
  ++g_notices;
  g_noticeTitle = title;
}

TEST_F(MagickParser, SaveOptionsDialogsAndTheirSummary) {
  CFrameBitmap frames(new CLayerBitmap());
  frames.GetFrame(0)->AddLayer(new rgbBitmap(2, 2));
  struct Case {
    unsigned int classId;
    IoShowDialog shown;
    // The text GetParametersInfo gives before any dialog has run, with the default quality of 75.
    // A format without options gives an empty text and offers no dialog.
    const wchar_t* summary;
  } cases[] = {
      {FCC("PNG "), IO_DIALOG_OFFERED, L"Quality: 75\n"},
      {FCC("JPEG"), IO_DIALOG_OFFERED, L"Quality: 75\nProgressive: Yes\n"},
      {FCC("GIF "), IO_DIALOG_NONE, L""},
  };
  for (const Case& c : cases) {
    C2DIo io(c.classId, FILE_PARSER_IGNORE_PARAMETERS, nullptr);
    CMagickParser parser(io);
    EXPECT_EQ(parser.MustShowDialog(&frames), c.shown);
    EXPECT_EQ(parser.GetParametersInfo(), CXTString<wchar_t>(c.summary));
  }
  // Loading never asks; a quality chosen already neither.
  C2DIo loading(FCC("PNG "), FILE_PARSER_LOADING, nullptr);
  EXPECT_EQ(CMagickParser(loading).MustShowDialog(&frames), IO_DIALOG_NONE);
  CTagValue chosen;
  chosen.SetBool(true);
  // The attribute on the first frame marks the quality as chosen. It silences MustShowDialog, but
  // SaveOptionsDialog, called directly below, still runs the hook.
  frames.GetFrame(0)->SetImageAttribute(FCC("QLFL"), chosen);
  C2DIo png(FCC("PNG "), FILE_PARSER_IGNORE_PARAMETERS, nullptr);
  CMagickParser parser(png);
  EXPECT_EQ(parser.MustShowDialog(&frames), IO_DIALOG_NONE);

  // The dialog's answer decides; an accepted one keeps its options.
  CMagickParser::SetOptionsDialogHook(CountingDialog);
  g_acceptDialog = false;
  EXPECT_FALSE(parser.SaveOptionsDialog(&frames, 1));
  g_acceptDialog = true;
  EXPECT_TRUE(parser.SaveOptionsDialog(&frames, 1));
  EXPECT_EQ(parser.GetParametersInfo(), CXTString<wchar_t>(L"Quality: 33\n"));
  C2DIo gif(FCC("GIF "), FILE_PARSER_IGNORE_PARAMETERS, nullptr);
  // A format without options succeeds without calling the hook, which the count of 2 confirms: one
  // refused and one accepted dialog, both for PNG.
  EXPECT_TRUE(CMagickParser(gif).SaveOptionsDialog(&frames, 1));
  EXPECT_EQ(g_dialogs, 2);
  CMagickParser::SetOptionsDialogHook(&ShowImageLibrarySaveOptions);  // the program's dialogs again
}

TEST_F(MagickParser, GhostscriptNoticeOnceAndLayerSetsInMemory) {
  CMagickParser::SetNoticeHook(CountingNotice);
  // Offered at most once per process (an earlier read may have had it),
  // and only shown when Ghostscript is missing.
  C2DIo pdf(FCC("PDF "), FILE_PARSER_LOADING, nullptr);
  CMagickParser(pdf).MagickCheckDelegates();
  // Either 0 or 1 is right here, depending on the machine and on earlier tests. The later calls
  // are therefore compared with this number and not with a fixed one.
  const int first = g_notices;
  EXPECT_LE(first, CMagickParser::IsGhostscriptAvailable() ? 0 : 1);
  if (first == 1) {
    EXPECT_NE(g_noticeTitle.Find(L"format support"), -1);
  }
  C2DIo eps(FCC("EPS "), FILE_PARSER_LOADING, nullptr);
  CMagickParser(eps).MagickCheckDelegates();
  CMagickParser(pdf).MagickCheckDelegates();
  EXPECT_EQ(g_notices, first);
  CMagickParser::SetNoticeHook(nullptr);

  C2DIo io(FCC("PNG "), FILE_PARSER_SILENT, nullptr);
  CMagickParser parser(io);
  CLayerBitmap layers;
  layers.AddLayer(FilledBitmap<rgbBitmap>(3, 2, rgbPixel{1, 2, 3}));
  CTagValue comment;
  comment.SetText(L"kept");
  layers.SetImageAttribute(FCC("COMM"), comment);
  unsigned char* data = nullptr;
  size_t length = 0;
  // This overload takes the whole layer set, so the set's attributes travel along: the comment set
  // above is read back from the loaded image.
  EXPECT_FALSE(parser.SaveToMemory(layers, data, length, "xyz"));
  ASSERT_TRUE(parser.SaveToMemory(layers, data, length, "png"));
  Held<magickBitmap> back(parser.LoadFromMemory(data, length, "PNG"));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->GetWidth(), 3);
  EXPECT_EQ(back->GetImage()->comment(), "kept");
  // Loads the same bytes again, this time asking for a colour space, so the buffer may not be
  // freed before this second load.
  Held<magickBitmap> grey(parser.LoadFromMemory(data, length, "PNG", MagickCore::GRAYColorspace));
  ASSERT_TRUE(grey);
  EXPECT_EQ(grey->GetColorSpace(), MagickCore::GRAYColorspace);
  EXPECT_EQ(grey->GetImageType(), MagickCore::GrayscaleType);
  delete[] data;
}

}  // namespace
