/*
 * Tests the JPEG header code on two levels: JpegParseExif and JpegFile on bytes in memory, and
 * JHead as a command line working on files in a temporary folder. Most inputs are built by hand,
 * so their offsets can be followed with the arithmetic noted beside them. RunTool gives back what
 * the tool printed and its exit code, and the tests then read the files again to see what changed.
 * Several tests count the folder's files at the end, so that a leftover temporary file is noticed.
 * Many tests reuse one file through several commands, so the order of those commands matters.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <string>
#include <vector>

#include "bitmapqorl/io2d/jpeg_header.h"
#include "io2d_test_support.h"
#include "jpeg_test_support.h"

namespace {

// The bytes from the start-of-scan marker on.
std::vector<uint8_t> ImageData(const std::vector<uint8_t>& file) {
  // The search starts after the two-byte start marker and stops at the first scan found. In a file
  // whose thumbnail is a complete JPEG, that is the thumbnail's scan. A file without a scan gives
  // an empty result.
  for (size_t i = 2; i + 1 < file.size(); ++i)
    if (file[i] == 0xFF && file[i + 1] == 0xDA) return std::vector<uint8_t>(file.begin() + long(i), file.end());
  return {};
}

std::string RunTool(const std::vector<std::string>& args, int& code) {
  // The exit code is overwritten on each call, so it has to be checked before the next run.
  testing::internal::CaptureStdout();
  JHead(args, &code);
  return testing::internal::GetCapturedStdout();
}

// An EXIF section from TIFF data written by hand (Intel order).
std::vector<uint8_t> ExifOf(const std::vector<uint8_t>& tiff) {
  // A section starts with its length, not with its marker. The length is written with the high
  // byte first and counts its own two bytes. TIFF offset 0 is therefore byte 8 of the section.
  std::vector<uint8_t> s = {0, 0, 'E', 'x', 'i', 'f', 0, 0};
  s.insert(s.end(), tiff.begin(), tiff.end());
  s[0] = uint8_t(s.size() >> 8), s[1] = uint8_t(s.size());
  return s;
}

}  // namespace

TEST(JpegHeaderTool, NorotResetsTheOrientationInPlace) {
  TempFolder folder;
  // Motorola order stores the high byte first and Intel order the low byte first, so the same edit
  // touches different bytes in the two files.
  for (bool motorola : {false, true}) {
    const std::vector<uint8_t> original = WithSegment(MakeJpeg(16, 8), ExifSegment(6, motorola));
    const std::string path = folder.Host(motorola ? "mm.jpg" : "ii.jpg");
    WriteBytes(path, original);
    chmod(path.c_str(), 0640);
    // A time long past makes it visible if writing the file back gives it the current time.
    struct utimbuf old{1000000000, 1000000000};
    utime(path.c_str(), &old);
    int code = 0;
    const std::string out = RunTool({"-norot", path}, code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(out, "Modified: " + path + "\n");
    const std::vector<uint8_t> changed = ReadBytes(path);
    EXPECT_EQ(ImageData(changed), ImageData(original));
    // Only the orientation's value differs, 1 in the file's byte order.
    ASSERT_EQ(changed.size(), original.size() - 18);  // the JFIF segment after the EXIF one is dropped
    // The start marker and the whole EXIF segment, with its marker, are compared. What follows was
    // already compared as image data.
    std::vector<uint8_t> expected(original.begin(), original.begin() + 2 + long(ExifSegment(6, motorola).size()));
    const size_t value = 2 + 4 + 6 + 8 + 2 + 8;  // SOI, marker and length, "Exif\0\0", header, count, tag+format+count
    // The two-byte value 1 is 00 01 in Motorola order and 01 00 in Intel order.
    expected[value] = motorola ? 0 : 1, expected[value + 1] = motorola ? 1 : 0;
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), changed.begin())) << motorola;
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // Permissions and modification time survive although the file was written anew.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(st.st_mtime, 1000000000);
    // Normal already: left untouched.
    const std::string again = RunTool({"-norot", path}, code);
    // Nothing is printed the second time, because the orientation is already 1 and the file is not
    // written.
    EXPECT_EQ(again, "");
    EXPECT_EQ(ReadBytes(path), changed);
  }
  // Nothing of the folder but the two pictures is left behind.
  int code = 0;
  RunTool({"-c", folder.Host("*")}, code);
  EXPECT_EQ(code, 0);
}

TEST(JpegHeaderTool, ExifDirectoriesAreWalkedSafely) {
  // IFD0 at 8 with one entry whose next-directory link is itself.
  const std::vector<uint8_t> selfLink = {'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0, 0x12, 0x01, 3, 0, 1, 0, 0, 0,
                                         3, 0, 0, 0, 8, 0, 0, 0};
  std::vector<uint8_t> section = ExifOf(selfLink);
  JpegInfo info;
  std::vector<std::string> errors;
  // The directory is at offset 8 and its link to the next one is 8 again. The orientation is read
  // first, and the nesting limit then ends the walk with an error instead of an endless loop.
  JpegParseExif(section.data(), section.size(), info, &errors);
  EXPECT_EQ(info.orientation, 3);
  EXPECT_NE(std::find(errors.begin(), errors.end(), "Maximum directory nesting exceeded (corrupt exif header)"),
            errors.end());
  // A thumbnail whose size runs past the block is cut to it; a value
  // pointer past the block is skipped.
  const std::vector<uint8_t> thumb = {'I', 'I', 42, 0, 8, 0, 0, 0, 3, 0,
                                      0x01, 0x02, 4, 0, 1, 0, 0, 0, 40, 0, 0, 0,
                                      0x02, 0x02, 4, 0, 1, 0, 0, 0, 0xFF, 0, 0, 0,
                                      0x0F, 0x01, 2, 0, 10, 0, 0, 0, 0xF0, 0, 0, 0,
                                      0, 0, 0, 0, 1, 2, 3, 4, 5, 6};
  section = ExifOf(thumb);
  JpegInfo t;
  errors.clear();
  JpegParseExif(section.data(), section.size(), t, &errors);
  EXPECT_EQ(t.thumbnailOffset, 40u);
  // The block has 56 bytes and the thumbnail starts at 40, so the stated size of 255 is cut to 16.
  EXPECT_EQ(t.thumbnailSize, thumb.size() - 40);
  // The make claims ten characters at offset 240, beyond the 56 bytes. It is reported and left
  // empty, and the entries before it keep their values.
  EXPECT_TRUE(t.make.empty());
  EXPECT_NE(std::find(errors.begin(), errors.end(), "Illegal value pointer for tag 010f"), errors.end());
  // Orientations out of range, one of them a double far beyond an int.
  const std::vector<uint8_t> huge = {'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0, 0x12, 0x01, 12, 0, 1, 0, 0, 0, 26, 0, 0, 0,
                                     0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF0, 0x7F};
  // Format 12 is an eight-byte double, so the entry holds the offset 26, just past the directory.
  // The value there is infinity, which no integer can hold, and the orientation stays 0.
  section = ExifOf(huge);
  JpegInfo h;
  JpegParseExif(section.data(), section.size(), h, nullptr);
  EXPECT_EQ(h.orientation, 0);
  // Wrong headers end the parse.
  for (const char* bad : {"Exif\0\0XX", "Exiz\0\0II"}) {
    std::vector<uint8_t> s = {0, 20};
    // The text is copied by length because it contains zero bytes. The first header names an
    // unknown byte order, the second has a wrong signature.
    s.insert(s.end(), bad, bad + 8);
    s.resize(20, 0);
    JpegInfo none;
    JpegParseExif(s.data(), s.size(), none, nullptr);
    EXPECT_FALSE(none.hasExif);
  }
}

TEST(JpegHeaderTool, SectionsReadAndWritten) {
  // An XMP APP1 is dropped when the file is written back; other segments
  // stay; the image data is kept byte for byte.
  const char xmp[] = "http://ns.adobe.com/xap/1.0/";
  // sizeof counts the closing zero of the text, and the 2 is for the length field itself.
  std::vector<uint8_t> app1 = {0xFF, 0xE1, 0, uint8_t(2 + sizeof xmp)};
  app1.insert(app1.end(), xmp, xmp + sizeof xmp);
  const std::vector<uint8_t> file = WithSegment(MakeJpeg(8, 8), app1);
  JpegFile jpeg;
  std::string message;
  ASSERT_TRUE(jpeg.Read(file.data(), file.size(), JPEG_READ_HEADER | JPEG_READ_IMAGE, message));
  // The XMP block is already gone after reading, so writing does not have to filter it.
  EXPECT_EQ(jpeg.Find(0xE1), nullptr);
  EXPECT_EQ(jpeg.info.width, 8);
  std::vector<uint8_t> out;
  ASSERT_TRUE(jpeg.Write(out));
  EXPECT_EQ(ImageData(out), ImageData(file));
  EXPECT_EQ(std::search(out.begin(), out.end(), xmp, xmp + 10), out.end());
  EXPECT_TRUE(DecodeJpeg(out).rgb == DecodeJpeg(file).rgb);
  // Header mode alone cannot be written back.
  JpegFile header;
  ASSERT_TRUE(header.Read(file.data(), file.size(), JPEG_READ_HEADER, message));
  // Without the image data a written file would lose its picture, so Write refuses.
  EXPECT_FALSE(header.Write(out));
  // Malformed files.
  struct Case {
    std::vector<uint8_t> bytes;
    const char* message;
    bool fatal;
  } cases[] = {{{0xFF, 0xD9}, "Not JPEG", false},
               {{0xFF, 0xD8, 0xFF, 0xD9, 0, 2}, "No image in jpeg!", false},
               {{0xFF, 0xD8, 0xFF, 0xFE, 0, 1}, "invalid marker", true},
               {{0xFF, 0xD8, 0xFF, 0xFE, 0, 9, 1}, "Premature end of file?", true},
               {{0xFF, 0xD8, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE}, "too many padding bytes", false},
               {{0xFF, 0xD8}, "Premature end of file?", true}};
  // Fatal marks files that break off or carry an impossible length, such as a segment of length 1,
  // less than the two bytes of the length itself. A file that is no JPEG, has no image or has too
  // much padding fails without being fatal.
  for (const Case& c : cases) {
    JpegFile bad;
    EXPECT_FALSE(bad.Read(c.bytes.data(), c.bytes.size(), JPEG_READ_HEADER, message));
    EXPECT_EQ(message, c.message);
    EXPECT_EQ(bad.Fatal(), c.fatal) << c.message;
  }
  std::vector<uint8_t> many = {0xFF, 0xD8};
  // A length of 2 covers just the length field, so these sections are empty and the limit on their
  // number is what stops the read.
  for (int i = 0; i < 101; ++i) many.insert(many.end(), {0xFF, 0xE2, 0, 2});
  JpegFile crowded;
  EXPECT_FALSE(crowded.Read(many.data(), many.size(), JPEG_READ_HEADER, message));
  EXPECT_EQ(message, "Too many sections in jpg file");
}

TEST(JpegHeaderTool, RenamesAfterTheExifDate) {
  TempFolder folder;
  const std::vector<uint8_t> file = WithSegment(MakeJpeg(8, 8), ExifSegment(1, false));
  WriteBytes(folder.Host("DSC01234.JPG"), file);
  WriteBytes(folder.Host("DSC01235.JPG"), file);
  WriteBytes(folder.Host("holiday_picture.jpg"), file);  // not a camera's name
  int code = 0;
  const std::string out = RunTool({"-n", folder.Host("DSC01234.JPG"), folder.Host("DSC01235.JPG"),
                                   folder.Host("holiday_picture.jpg")}, code);
  EXPECT_EQ(code, 0);
  // The name comes from the EXIF date, 6 May at 07:08:09. Both pictures carry the same date, so
  // the second gets the letter a instead of replacing the first.
  EXPECT_EQ(ReadBytes(folder.Host("0506-070809.jpg")), file);
  EXPECT_EQ(ReadBytes(folder.Host("0506-070809a.jpg")), file);
  EXPECT_EQ(ReadBytes(folder.Host("holiday_picture.jpg")), file);
  EXPECT_NE(out.find(folder.Host("DSC01234.JPG") + " --> " + folder.Host("0506-070809.jpg")), std::string::npos);
  // With a format, and for any name.
  RunTool({"-nf%Y_%f", folder.Host("holiday_picture.jpg")}, code);
  EXPECT_EQ(ReadBytes(folder.Host("2004_holiday_picture.jpg")), file);
  // The file's number in the run, and the companions of the same base name.
  WriteBytes(folder.Host("IMG_1111.JPG"), file);
  WriteBytes(folder.Host("IMG_1111.wav"), {1, 2, 3});
  // %03i gives the first file the number 001. With -a the sound file of the same base name moves
  // along with the picture and keeps its own extension, while .JPG becomes .jpg.
  RunTool({"-a", "-n%m%d_%03i", folder.Host("IMG_1111.JPG")}, code);
  EXPECT_EQ(ReadBytes(folder.Host("0506_001.jpg")), file);
  EXPECT_EQ(ReadBytes(folder.Host("0506_001.wav")), (std::vector<uint8_t>{1, 2, 3}));
}

TEST(JpegHeaderTool, CommandsGetOneArgumentPerName) {
  // The template is split into arguments before &i is replaced. Spaces and quotes in a file name
  // therefore cannot split it or end a quotation, while quotes in the template still group words.
  EXPECT_EQ(JpegCommandArguments("prog -x \"a b\" &i", "my \"odd\" name.jpg", ""),
            (std::vector<std::string>{"prog", "-x", "a b", "my \"odd\" name.jpg"}));
  // Two spaces in a row do not produce an empty argument.
  EXPECT_EQ(JpegCommandArguments("cp &i  &o", "in", "out"), (std::vector<std::string>{"cp", "in", "out"}));
  TempFolder folder;
  // A name with a space and a quote shows that the running command gets it as one argument too.
  const std::string path = folder.Host("a b\"c.jpg");
  const std::vector<uint8_t> file = MakeJpeg(8, 8);
  WriteBytes(path, file);
  int code = 0;
  const std::string out = RunTool({"-cmd", "cp &i &o", path}, code);
  EXPECT_EQ(code, 0);
  // The command is shown as it was written, with its placeholders.
  EXPECT_NE(out.find("Cmd:cp &i &o\n"), std::string::npos);
  EXPECT_EQ(ReadBytes(path), file);
  // A failing command ends the run; the file stays and nothing is left
  // beside it.
  RunTool({"-cmd", "false &o", path}, code);
  // The command's failure becomes the exit code 1, and the picture is not replaced.
  EXPECT_EQ(code, 1);
  EXPECT_EQ(ReadBytes(path), file);
  RunTool({"-c", folder.Host("*.??????")}, code);
  EXPECT_EQ(code, 1);  // no leftover file matched
}

TEST(JpegHeaderTool, ArgumentsAndEdits) {
  int code = 0;
  // No arguments at all is an error with code 1, while the unknown option below gives -1.
  EXPECT_EQ(JHead(std::vector<std::string>{}, &code), 1);
  EXPECT_EQ(RunTool({"-bogus", "x.jpg"}, code), "Argument '-bogus' not understood\nUse jhead -h for list of options\n");
  EXPECT_EQ(code, -1);
  RunTool({"-c"}, code);
  EXPECT_EQ(code, 1);  // no files
  RunTool({"-cmd"}, code);
  EXPECT_EQ(code, 1);  // value missing
  TempFolder folder;
  const std::string path = folder.Host("p.jpg");
  WriteBytes(path, WithSegment(MakeJpeg(16, 8), ExifSegment(1, false)));
  EXPECT_EQ(RunTool({"-c", path}, code), "\"" + path + "\" 16x8\n");
  RunTool({"-cl", "hello", path}, code);
  JpegFile jpeg;
  std::string message;
  std::vector<uint8_t> bytes = ReadBytes(path);
  ASSERT_TRUE(jpeg.Read(bytes.data(), bytes.size(), JPEG_READ_HEADER, message));
  EXPECT_EQ(jpeg.info.comment, "hello");
  // A comment equal to the present one is reported and not written again.
  EXPECT_EQ(RunTool({"-cl", "hello", path}, code), "Comment not modified\n");
  // Takes out both the EXIF block and the comment set above. The -exonly check further down relies
  // on the EXIF block being gone.
  RunTool({"-purejpg", path}, code);
  bytes = ReadBytes(path);
  JpegFile pure;
  ASSERT_TRUE(pure.Read(bytes.data(), bytes.size(), JPEG_READ_HEADER | JPEG_READ_IMAGE, message));
  EXPECT_EQ(pure.Find(0xE1), nullptr);
  EXPECT_EQ(pure.Find(0xFE), nullptr);
  // Filters: not portrait, no EXIF.
  RunTool({"-orp", path}, code);
  // The picture is 16 x 8, wider than high, so the portrait filter passes it over. A run that
  // handles no file ends with 1.
  EXPECT_EQ(code, 1);
  RunTool({"-exonly", path}, code);
  EXPECT_EQ(code, 1);
  // A missing file is fatal.
  RunTool({"-c", folder.Host("none.jpg")}, code);
  EXPECT_EQ(code, 1);
}

namespace {

// IFD0 with the orientation, linked to IFD1 holding a thumbnail (by
// default 6 bytes) at the block's end (Intel order).
std::vector<uint8_t> ThumbnailSegment(int orientation = 1,
                                      const std::vector<uint8_t>& thumbnail = {0xFF, 0xD8, 1, 2, 0xFF, 0xD9}) {
  // The size is written in two bytes, so a thumbnail must stay below 65536 bytes.
  const uint32_t n = uint32_t(thumbnail.size());
  // IFD0 takes 2 + 12 + 4 bytes from 8, which puts IFD1 at 26. IFD1 has two entries and takes 2 +
  // 24 + 4, so the thumbnail begins at 56. Adding an entry means moving these offsets.
  std::vector<uint8_t> tiff = {'I', 'I', 42, 0, 8, 0, 0, 0,
                               1, 0, 0x12, 0x01, 3, 0, 1, 0, 0, 0, uint8_t(orientation), 0, 0, 0, 26, 0, 0, 0,
                               2, 0, 0x01, 0x02, 4, 0, 1, 0, 0, 0, 56, 0, 0, 0,  // IFD1 at 26, thumbnail at 56
                               0x02, 0x02, 4, 0, 1, 0, 0, 0, uint8_t(n), uint8_t(n >> 8), 0, 0, 0, 0, 0, 0};
  tiff.insert(tiff.end(), thumbnail.begin(), thumbnail.end());
  // The marker goes in front here, because ExifOf starts with the length.
  std::vector<uint8_t> seg = {0xFF, 0xE1};
  const std::vector<uint8_t> body = ExifOf(tiff);
  seg.insert(seg.end(), body.begin(), body.end());
  return seg;
}

}  // namespace

TEST(JpegHeaderTool, ThumbnailsDatesAndAutomaticRotation) {
  TempFolder folder;
  const std::string path = folder.Host("t.jpg");
  WriteBytes(path, WithSegment(MakeJpeg(16, 8), ThumbnailSegment()));
  int code = 0;
  EXPECT_EQ(RunTool({"-st", folder.Host("thumb.jpg"), path}, code), "Created: '" + folder.Host("thumb.jpg") + "'\n");
  EXPECT_EQ(ReadBytes(folder.Host("thumb.jpg")), (std::vector<uint8_t>{0xFF, 0xD8, 1, 2, 0xFF, 0xD9}));
  WriteBytes(folder.Host("new.jpg"), {0xFF, 0xD8, 9, 0xFF, 0xD9});
  // The new thumbnail is one byte shorter than the old one. Extracting it again shows that the
  // stored size changed with the data.
  RunTool({"-rt", folder.Host("new.jpg"), path}, code);
  RunTool({"-st", folder.Host("thumb.jpg"), path}, code);
  EXPECT_EQ(ReadBytes(folder.Host("thumb.jpg")), (std::vector<uint8_t>{0xFF, 0xD8, 9, 0xFF, 0xD9}));
  // From here on the picture has no thumbnail, and asking for one prints a message instead of
  // creating a file.
  RunTool({"-dt", path}, code);
  EXPECT_EQ(RunTool({"-st", folder.Host("none.jpg"), path}, code), "Image contains no thumbnail\n");
  WriteBytes(folder.Host("plain.jpg"), WithSegment(MakeJpeg(8, 8), ExifSegment(1, false)));
  EXPECT_EQ(RunTool({"-dt", folder.Host("plain.jpg")}, code),
            "Image contains no thumbnail to replace - add is not possible\n");
  RunTool({"-st", "&i", path}, code);
  EXPECT_EQ(code, 1);

  // Date fields shifted or set.
  WriteBytes(path, WithSegment(MakeJpeg(16, 8), ExifSegment(6, false)));
  // Reads the date from the file each time, so it shows what a command really wrote.
  auto dateOf = [&]() {
    const std::vector<uint8_t> bytes = ReadBytes(path);
    JpegFile jpeg;
    std::string message;
    jpeg.Read(bytes.data(), bytes.size(), JPEG_READ_HEADER, message);
    return jpeg.info.dateTime;
  };
  // The date starts as 2004:05:06 07:08:09. One hour more gives 08:08:09, and 25 hours less then
  // crosses midnight to 07:08:09 on the day before.
  RunTool({"-ta+1:00:00", path}, code);
  EXPECT_EQ(dateOf(), "2004:05:06 08:08:09");
  RunTool({"-ta-25:00", path}, code);
  EXPECT_EQ(dateOf(), "2004:05:05 07:08:09");
  RunTool({"-ts2010:01:02-03:04:05", path}, code);
  EXPECT_EQ(dateOf(), "2010:01:02 03:04:05");
  // The shift is the first date minus the second: from 2 January 12:00 to 5 January 00:00 is two
  // days and twelve hours. Added to 2 January 03:04:05, that gives 4 January 15:04:05.
  RunTool({"-da2010:01:05-2010:01:02/12:00:00", path}, code);
  EXPECT_EQ(dateOf(), "2010:01:04 15:04:05");
  // These are a shift without a sign, dates that are incomplete and a missing second date. The
  // last value is run after a valid -da.
  for (const char* bad : {"-ta1:00", "-da2010:01-2010:01:02", "-da2010:01:05", "-ta+1"}) {
    const std::vector<std::string> args =
        std::string(bad) == "-ta+1" ? std::vector<std::string>{"-da2010:01:05-2010:01:02", bad, path}
                                    : std::vector<std::string>{bad, path};
    RunTool(args, code);
    EXPECT_EQ(code, 1) << bad;
  }
  // None of the rejected commands changed the date, not even the one that began with a valid
  // shift.
  EXPECT_EQ(dateOf(), "2010:01:04 15:04:05");

  // Turned as the orientation says (rotate 90), then normal; the thumbnail
  // turned with it.
  WriteBytes(path, WithSegment(MakeJpeg(16, 8), ThumbnailSegment(6, MakeJpeg(16, 8))));
  RunTool({"-autorot", path}, code);
  EXPECT_EQ(code, 0);
  const std::vector<uint8_t> turned = ReadBytes(path);
  JpegFile jpeg;
  std::string message;
  ASSERT_TRUE(jpeg.Read(turned.data(), turned.size(), JPEG_READ_HEADER, message));
  EXPECT_TRUE(jpeg.info.width == 8 && jpeg.info.height == 16);
  // The orientation must be reset along with the turn, or a viewer would turn the picture once
  // more.
  EXPECT_EQ(jpeg.info.orientation, 1);
  const Decoded small = DecodeJpeg(jpeg.Thumbnail());
  EXPECT_TRUE(small.width == 8 && small.height == 16) << small.width << "x" << small.height;
  size_t files = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder.Host(""))) ++files;
  EXPECT_EQ(files, 4u);  // t.jpg, thumb.jpg, new.jpg, plain.jpg
}

TEST(JpegHeaderTool, FullListing) {
  // IFD0: make, model; the EXIF directory: exposure 1/125, f/2.8, flash
  // 25 (auto), focal length 6.2 mm, ISO 100, metering 5, program 2.
  std::vector<uint8_t> t = {'I', 'I', 42, 0, 8, 0, 0, 0};
  // The low byte goes first, as Intel order asks. put32 builds on it by writing the low half
  // first.
  auto put16 = [&](unsigned v) { t.push_back(uint8_t(v)), t.push_back(uint8_t(v >> 8)); };
  auto put32 = [&](uint32_t v) { put16(v & 0xFFFF), put16(v >> 16); };
  // Writes twelve bytes. A value of up to four bytes sits in the entry itself, and a longer one is
  // replaced there by its offset from the start of the TIFF data.
  auto entry = [&](unsigned tag, unsigned format, uint32_t count, uint32_t value) {
    put16(tag), put16(format), put32(count), put32(value);
  };
  // IFD0 at 8: 3 entries (8 + 2 + 36 + 4 = 50), data after.
  put16(3);
  // Three letters and the closing zero fill the four bytes exactly. In Intel order the first
  // letter is the lowest byte, so the number reads backwards.
  entry(0x010F, 2, 4, 0x00434241);  // "ABC"
  entry(0x0110, 2, 4, 0x00595858);  // "XXY"
  entry(0x8769, 4, 1, 50);
  put32(0);
  // EXIF directory at 50: 7 entries (50 + 2 + 84 + 4 = 140), rationals after.
  put16(7);
  // A rational is two 32-bit numbers, eight bytes. The three are at 140, 148 and 156, and the data
  // ends at 164, the end shown in the map below.
  entry(0x829A, 5, 1, 140);
  entry(0x829D, 5, 1, 148);
  entry(0x8822, 3, 1, 2);
  entry(0x8827, 3, 1, 100);
  entry(0x9207, 3, 1, 5);
  entry(0x9209, 3, 1, 25);
  entry(0x920A, 5, 1, 156);
  put32(0);
  // Numerator and denominator in the order of the offsets above: 1/125, 28/10 and 62/10.
  put32(1), put32(125), put32(28), put32(10), put32(62), put32(10);
  std::vector<uint8_t> seg = {0xFF, 0xE1, 0, 0, 'E', 'x', 'i', 'f', 0, 0};
  seg.insert(seg.end(), t.begin(), t.end());
  // The segment's length leaves out the two marker bytes, hence size minus 2. It has to be set
  // after the data has been added.
  seg[2] = uint8_t((seg.size() - 2) >> 8), seg[3] = uint8_t(seg.size() - 2);
  TempFolder folder;
  const std::string path = folder.Host("l.jpg");
  WriteBytes(path, WithSegment(MakeJpeg(16, 8), seg));
  int code = 0;
  EXPECT_EQ(RunTool({"-nofinfo", path}, code),
            "Camera make  : ABC\n"
            "Camera model : XXY\n"
            "Resolution   : 16 x 8\n"
            "Flash used   : Yes (auto)\n"
            "Focal length :  6.2mm\n"
            "Exposure time: 0.0080 s  (1/125)\n"  // below 0.01: four decimals
            "Aperture     : f/2.8\n"
            "ISO equiv.   : 100\n"
            "Metering Mode: matrix\n"
            "Exposure     : program (auto)\n"
            "\n");
  EXPECT_EQ(RunTool({"-c", path}, code), "\"" + path + "\" 16x8 (1/125) f/2.8 (flash)\n");
  // The verbose listing names every entry with its value.
  const std::string verbose = RunTool({"-v", "-nofinfo", path}, code);
  for (const char* line : {"Exif section in Intel order\n", "(dir has 3 entries)\n", "    Make = \"ABC\"\n",
                           "    ExifOffset = 50\n    Exif Dir:(dir has 7 entries)\n",
                           "        ExposureTime = 1/125\n", "        Flash = 25\n",
                           "JPEG image is 16w * 8h, 3 color components, 8 bits per sample\n"})
    EXPECT_NE(verbose.find(line), std::string::npos) << line << verbose;
  // The map of the block: directories, data and the dump in rows of ten.
  const std::string map = RunTool({"-exifmap", "-nofinfo", path}, code);
  for (const char* line : {"Map: 00008-00050: Directory\n", "Map: 00050-00140: Directory\n",
                           "Map: 00140-00148:   Data for tag 829a\n", "Map: 00164- End of exif\n",
                           "Map: 00000  49 49 2a 00 08 00 00 00 03 00\n"})
    EXPECT_NE(map.find(line), std::string::npos) << line << map;
}

TEST(JpegHeaderTool, ExifTransferAndRegeneratedThumbnails) {
  TempFolder folder;
  const std::string donor = folder.Host("donor.jpg"), target = folder.Host("target.jpg");
  // The donor uses Motorola order and differs from the other test pictures in its date, so what
  // arrives in the target must come from here.
  WriteBytes(donor, WithSegment(MakeJpeg(8, 8), ExifSegment(6, true, "2001:02:03 04:05:06")));
  const std::vector<uint8_t> plain = MakeJpeg(16, 8);
  WriteBytes(target, plain);
  int code = 0;
  // The target has no EXIF block, so one has to be added, not merely replaced.
  RunTool({"-te", donor, target}, code);
  EXPECT_EQ(code, 0);
  std::vector<uint8_t> bytes = ReadBytes(target);
  JpegFile jpeg;
  std::string message;
  ASSERT_TRUE(jpeg.Read(bytes.data(), bytes.size(), JPEG_READ_HEADER, message));
  EXPECT_EQ(jpeg.info.orientation, 6);
  EXPECT_EQ(jpeg.info.dateTime, "2001:02:03 04:05:06");
  EXPECT_EQ(ImageData(bytes), ImageData(plain));
  // -te is refused together with -model, and the run ends with 1.
  RunTool({"-te", donor, "-model", "x", target}, code);
  EXPECT_EQ(code, 1);

  // The thumbnail made again from the picture, which stays as it was, by
  // the image tool "mogrify" (an outside program).
  if (std::system("command -v mogrify >/dev/null 2>&1") != 0) GTEST_SKIP() << "mogrify is not installed";
  const std::string path = folder.Host("thumb.jpg");
  const std::vector<uint8_t> original = WithSegment(MakeJpeg(64, 32), ThumbnailSegment());
  WriteBytes(path, original);
  // 16 is the longest side of the new thumbnail: the 64 x 32 picture is reduced by 4 to 16 x 8.
  RunTool({"-rgt16", path}, code);
  ASSERT_EQ(code, 0);
  bytes = ReadBytes(path);
  JpegFile with, before;
  ASSERT_TRUE(with.Read(bytes.data(), bytes.size(), JPEG_READ_HEADER | JPEG_READ_IMAGE, message));
  ASSERT_TRUE(before.Read(original.data(), original.size(), JPEG_READ_HEADER | JPEG_READ_IMAGE, message));
  // The image data (the new thumbnail holds a scan of its own) as it was.
  EXPECT_EQ(with.Sections().back().data, before.Sections().back().data);
  const Decoded thumbnail = DecodeJpeg(with.Thumbnail());
  EXPECT_TRUE(thumbnail.width == 16 && thumbnail.height == 8) << thumbnail.width << "x" << thumbnail.height;
  size_t files = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder.Host(""))) ++files;
  // The donor, the target and the picture remain, and no temporary file.
  EXPECT_EQ(files, 3u);
  // The size 400 is refused, as is -rgt together with -st below.
  RunTool({"-rgt400", path}, code);
  EXPECT_EQ(code, 1);
  RunTool({"-rgt", "-st", "x.jpg", path}, code);
  EXPECT_EQ(code, 1);
}

TEST(JpegHeaderTool, GpsCoordinates) {
  // IFD0 at 8 links the GPS directory at 26: references, coordinates (as
  // rationals after it) and the altitude.
  std::vector<uint8_t> t = {'I', 'I', 42, 0, 8, 0, 0, 0};
  auto put16 = [&](unsigned v) { t.push_back(uint8_t(v)), t.push_back(uint8_t(v >> 8)); };
  auto put32 = [&](uint32_t v) { put16(v & 0xFFFF), put16(v >> 16); };
  auto entry = [&](unsigned tag, unsigned format, uint32_t count, uint32_t value) {
    put16(tag), put16(format), put32(count), put32(value);
  };
  // The single entry links to the GPS directory, which starts at 8 + 2 + 12 + 4 = 26.
  put16(1), entry(0x8825, 4, 1, 26), put32(0);
  // GPS directory at 26: 6 entries, 26 + 2 + 72 + 4 = 104.
  put16(6);
  // The reference letters fit in their entries. A coordinate is three rationals, 24 bytes, so
  // latitude is at 104, longitude at 128 and altitude at 152.
  entry(1, 2, 2, 'N');
  entry(2, 5, 3, 104);
  entry(3, 2, 2, 'E');
  entry(4, 5, 3, 128);
  entry(5, 1, 1, 0);
  entry(6, 5, 1, 152);
  put32(0);
  // Pairs of numerator and denominator: 48, 51 and 2405/100 = 24.05 for latitude, then 2, 21 and 0
  // for longitude, then 35 for altitude.
  for (uint32_t v : {48u, 1u, 51u, 1u, 2405u, 100u, 2u, 1u, 21u, 1u, 0u, 1u, 35u, 1u}) put32(v);
  // The length bytes stay 0 here, as the parser gets the size as an argument.
  std::vector<uint8_t> section = {0, 0, 'E', 'x', 'i', 'f', 0, 0};
  section.insert(section.end(), t.begin(), t.end());
  JpegInfo info;
  JpegParseExif(section.data(), section.size(), info, nullptr);
  ASSERT_TRUE(info.hasGps);
  EXPECT_EQ(info.latitude, "N 48d 51m 24.05s");
  EXPECT_EQ(info.longitude, "E  2d 21m  0s");
  EXPECT_EQ(info.altitude, " 35m");
  // A huge denominator keeps the format valid.
  section[8 + 104 + 20] = 0xFF, section[8 + 104 + 21] = 0xFF, section[8 + 104 + 22] = 0xFF, section[8 + 104 + 23] = 0x7F;
  // The changed bytes are the denominator of the latitude's seconds: 8 bytes of section header,
  // offset 104, two rationals of 8 bytes and a numerator of 4.
  JpegInfo wide;
  JpegParseExif(section.data(), section.size(), wide, nullptr);
  EXPECT_LE(wide.latitude.size(), 31u);
}

TEST(JpegHeaderTool, CommentEditedInTheEditor) {
  TempFolder folder;
  const std::string editor = folder.Host("editor.sh");
  // Stands in for an editor: it writes the word to the file named in its first argument and exits,
  // so the test needs no input.
  const std::string script = "#!/bin/sh\nprintf 'edited' > \"$1\"\n";
  WriteBytes(editor, std::vector<uint8_t>(script.begin(), script.end()));
  chmod(editor.c_str(), 0700);
  const std::string path = folder.Host("c.jpg");
  WriteBytes(path, MakeJpeg(8, 8));
  const char* previous = std::getenv("EDITOR");
  // The value is copied because setenv may make the pointer from getenv invalid.
  const std::string saved = previous != nullptr ? previous : "";
  setenv("EDITOR", editor.c_str(), 1);
  int code = 0;
  RunTool({"-ce", path}, code);
  EXPECT_EQ(code, 0);
  const std::vector<uint8_t> bytes = ReadBytes(path);
  JpegFile jpeg;
  std::string message;
  ASSERT_TRUE(jpeg.Read(bytes.data(), bytes.size(), JPEG_READ_HEADER, message));
  EXPECT_EQ(jpeg.info.comment, "edited");
  // An editor that cannot start ends the run with -1; nothing is left.
  setenv("EDITOR", folder.Host("none").c_str(), 1);
  RunTool({"-ce", path}, code);
  // An editor that cannot be started gives -1, while the conflicting options below give 1.
  EXPECT_EQ(code, -1);
  RunTool({"-ce", "-cs", "x.txt", path}, code);
  EXPECT_EQ(code, 1);
  // The environment belongs to the whole test process. A variable that was unset before is removed
  // again, not left empty.
  if (previous != nullptr) setenv("EDITOR", saved.c_str(), 1); else unsetenv("EDITOR");
  size_t files = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder.Host(""))) ++files;
  // The script and the picture remain, also after the failed runs.
  EXPECT_EQ(files, 2u);
}

TEST(JpegHeaderTool, CanonMakerNote) {
  // IFD0: make "Canon", the EXIF directory at 38 with a maker note at 56:
  // tag 1 (17 values, the 17th 18: ISO 200), tag 4 (8 values, the 8th 4:
  // fluorescent).
  std::vector<uint8_t> t = {'I', 'I', 42, 0, 8, 0, 0, 0};
  auto put16 = [&](unsigned v) { t.push_back(uint8_t(v)), t.push_back(uint8_t(v >> 8)); };
  auto put32 = [&](uint32_t v) { put16(v & 0xFFFF), put16(v >> 16); };
  auto entry = [&](unsigned tag, unsigned format, uint32_t count, uint32_t value) {
    put16(tag), put16(format), put32(count), put32(value);
  };
  put16(2), entry(0x010F, 2, 6, 200), entry(0x8769, 4, 1, 38), put32(0);  // 8 + 2 + 24 + 4 = 38
  // The maker note's count of 30 bytes is its own directory: 2 + 24 + 4. The values it points to
  // lie outside that range, at offsets from the start of the TIFF data.
  put16(1), entry(0x927C, 7, 30, 56), put32(0);                           // 38 + 2 + 12 + 4 = 56
  put16(2), entry(1, 3, 17, 100), entry(4, 3, 8, 140), put32(0);          // 56 + 2 + 24 + 4 = 86
  // Filling with zeros up to a round offset keeps the data where the entries point. The 17 values
  // end at 134 and the next begin at 140.
  t.resize(100, 0);
  for (int k = 0; k < 17; ++k) put16(k == 16 ? 18 : 0);                    // at 100
  t.resize(140, 0);
  for (int k = 0; k < 8; ++k) put16(k == 7 ? 4 : 0);                       // at 140
  t.resize(200, 0);
  for (char c : std::string("Canon")) t.push_back(uint8_t(c));
  t.push_back(0);
  std::vector<uint8_t> section = {0, 0, 'E', 'x', 'i', 'f', 0, 0};
  section.insert(section.end(), t.begin(), t.end());
  JpegInfo info;
  JpegParseExif(section.data(), section.size(), info, nullptr);
  EXPECT_EQ(info.make, "Canon");
  // The plain EXIF entries give no ISO value here, so the 200 can only come from the maker note.
  EXPECT_EQ(info.iso, 200);
  // The camera's code 4 is translated: fluorescent light is 2 in the standard EXIF light source
  // numbers.
  EXPECT_EQ(info.lightSource, 2);
}
