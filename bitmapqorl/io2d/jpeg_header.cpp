/*
 * Reads, lists and edits the EXIF and comment sections of JPEG files as command-line style options
 * ask. JHead starts a Run, whose Go parses the options and passes the files one by one to
 * ProcessFile. That loads a file into a JpegFile, edits the section list in memory and writes it
 * back when something changed. JpegFile::Read cuts the file into sections and gives the EXIF one
 * to JpegParseExif, where a Walk follows the directories and fills JpegInfo. JpegInfo also records
 * byte positions inside the EXIF section, which the editing methods patch, so those positions must
 * stay in step with the section's layout.
 */
#include "bitmapqorl/io2d/jpeg_header.h"

#include <fcntl.h>
#include <glob.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <spawn.h>

#include "bitmapqorl/bitmaps/byte_order.h"
#include "bitmapqorl/io2d/jpeg_transform.h"
#include "qorltools/files/replacing_file.h"
#include "qorltools/runtime/xplatform.h"

// Handed to posix_spawnp, so that a started program gets the same environment as this process.
extern char** environ;

namespace {

using byte_order::Be16;

// A fatal error: the run ends with code 1.
struct FatalError {
  // JpegFile::Read catches this error and returns the text as its message; ProcessFile throws a
  // new one from it, which JHead turns into code 1.
  std::string text;
};
// Any other end of the run with its code.
struct EndOfRun {
  int code;
};

// Indexed by the EXIF orientation value, 0 to 8; List checks the range before it looks a name up.
const char* const kOrientationNames[] = {"Undefined",  "Normal",     "flip horizontal", "rotate 180", "flip vertical",
                                         "transpose", "rotate 90", "transverse",      "rotate 270"};
// Bytes of one component, indexed by the TIFF number format 1 to 12. Slot 0 makes an entry of
// format 0 zero bytes long. A format must be checked against 12 before it is used as an index
// here.
const int kFormatBytes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};

// A stored number as an int or an offset; 0 for a value out of their range
// (or not a number).
int AsInt(double v) { return v >= -2147483648.0 && v <= 2147483647.0 ? int(v) : 0; }
// The upper bound is the largest 32-bit offset. A negative value, as a signed format can deliver,
// becomes 0 instead of a huge size.
size_t AsSize(double v) { return v >= 0.0 && v <= 4294967295.0 ? size_t(v) : 0; }

// The TIFF data of an EXIF section, read in its byte order.
struct Tiff {
  // Points into the section's bytes and does not own them. Index 0 is the byte-order mark, 8 bytes
  // into the section, and the offsets stored in the file count from here.
  const uint8_t* data;
  size_t length;
  bool motorola;
  // There is no range check: the caller must have made sure that at + 2 lies within length. The
  // bytes 01 12 give 0x0112 in Motorola order and 0x1201 in Intel order.
  unsigned Get16(size_t at) const {
    const uint8_t* p = data + at;
    return motorola ? unsigned((p[0] << 8) | p[1]) : unsigned(p[0] | (p[1] << 8));
  }
  // The bytes are widened to uint32_t before the shift, because a byte of 0x80 or more shifted by
  // 24 as an int would run into the sign bit. The caller guarantees four readable bytes.
  uint32_t Get32(size_t at) const {
    const uint8_t* p = data + at;
    return motorola ? (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]
                    : uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
  }
  // Reads a single component as a double whatever its stored format, so that Directory can treat
  // numeric tags alike. The caller must have checked that the whole component lies in the data.
  double Number(size_t at, int format) const {
    switch (format) {
      case 1: case 7: return data[at];
      case 6: return int8_t(data[at]);
      case 3: return Get16(at);
      case 8: return int16_t(Get16(at));
      case 4: return Get32(at);
      case 9: return int32_t(Get32(at));
      case 5: case 10: {
        // Unsigned rationals are read as signed too: a numerator of 0xFFFFFFFF over 1 becomes -1,
        // and List shows a negative distance as infinite. A zero denominator gives 0 instead of a
        // division by zero.
        const int32_t num = int32_t(Get32(at)), den = int32_t(Get32(at + 4));
        return den == 0 ? 0.0 : double(num) / double(den);
      }
      case 11: {
        // Going through Get32 puts the bytes in order first; the copy then reinterprets the bits
        // without breaking the aliasing rules.
        const uint32_t bits = Get32(at);
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
      }
      case 12: {
        double d;
        std::memcpy(&d, data + at, 8);
        return d;
      }
      default: return 0.0;
    }
  }
};

struct TagName {
  unsigned tag;
  const char* name;
};
// Serves the verbose output only. Show scans the whole table, so the order of the entries does not
// matter.
const TagName kTagNames[] = {
    {0x0001, "InteropIndex"}, {0x0002, "InteropVersion"}, {0x0100, "ImageWidth"}, {0x0101, "ImageLength"},
    {0x0102, "BitsPerSample"}, {0x0103, "Compression"}, {0x0106, "PhotometricInterpretation"},
    {0x010A, "FillOrder"}, {0x010D, "DocumentName"}, {0x010E, "ImageDescription"}, {0x010F, "Make"},
    {0x0110, "Model"}, {0x0111, "StripOffsets"}, {0x0112, "Orientation"}, {0x0115, "SamplesPerPixel"},
    {0x0116, "RowsPerStrip"}, {0x0117, "StripByteCounts"}, {0x011A, "XResolution"}, {0x011B, "YResolution"},
    {0x011C, "PlanarConfiguration"}, {0x0128, "ResolutionUnit"}, {0x012D, "TransferFunction"},
    {0x0131, "Software"}, {0x0132, "DateTime"}, {0x013B, "Artist"}, {0x013E, "WhitePoint"},
    {0x013F, "PrimaryChromaticities"}, {0x0156, "TransferRange"}, {0x0200, "JPEGProc"},
    {0x0201, "ThumbnailOffset"}, {0x0202, "ThumbnailLength"}, {0x0211, "YCbCrCoefficients"},
    {0x0212, "YCbCrSubSampling"}, {0x0213, "YCbCrPositioning"}, {0x0214, "ReferenceBlackWhite"},
    {0x1001, "RelatedImageWidth"}, {0x1002, "RelatedImageLength"}, {0x828D, "CFARepeatPatternDim"},
    {0x828E, "CFAPattern"}, {0x828F, "BatteryLevel"}, {0x8298, "Copyright"}, {0x829A, "ExposureTime"},
    {0x829D, "FNumber"}, {0x83BB, "IPTC/NAA"}, {0x8769, "ExifOffset"}, {0x8773, "InterColorProfile"},
    {0x8822, "ExposureProgram"}, {0x8824, "SpectralSensitivity"}, {0x8825, "GPS Dir offset"},
    {0x8827, "ISOSpeedRatings"}, {0x8828, "OECF"}, {0x9000, "ExifVersion"}, {0x9003, "DateTimeOriginal"},
    {0x9004, "DateTimeDigitized"}, {0x9101, "ComponentsConfiguration"}, {0x9102, "CompressedBitsPerPixel"},
    {0x9201, "ShutterSpeedValue"}, {0x9202, "ApertureValue"}, {0x9203, "BrightnessValue"},
    {0x9204, "ExposureBiasValue"}, {0x9205, "MaxApertureValue"}, {0x9206, "SubjectDistance"},
    {0x9207, "MeteringMode"}, {0x9208, "LightSource"}, {0x9209, "Flash"}, {0x920A, "FocalLength"},
    {0x927C, "MakerNote"}, {0x9286, "UserComment"}, {0x9290, "SubSecTime"}, {0x9291, "SubSecTimeOriginal"},
    {0x9292, "SubSecTimeDigitized"}, {0xA000, "FlashPixVersion"}, {0xA001, "ColorSpace"},
    {0xA002, "ExifImageWidth"}, {0xA003, "ExifImageLength"}, {0xA004, "RelatedAudioFile"},
    {0xA005, "InteroperabilityOffset"}, {0xA20B, "FlashEnergy"}, {0xA20C, "SpatialFrequencyResponse"},
    {0xA20E, "FocalPlaneXResolution"}, {0xA20F, "FocalPlaneYResolution"}, {0xA210, "FocalPlaneResolutionUnit"},
    {0xA214, "SubjectLocation"}, {0xA215, "ExposureIndex"}, {0xA217, "SensingMethod"}, {0xA300, "FileSource"},
    {0xA301, "SceneType"}, {0xA302, "CFA Pattern"}, {0xA401, "CustomRendered"}, {0xA402, "ExposureMode"},
    {0xA403, "WhiteBalance"}, {0xA404, "DigitalZoomRatio"}, {0xA405, "FocalLengthIn35mmFilm"},
    {0xA406, "SceneCaptureType"}, {0xA407, "GainControl"}, {0xA408, "Contrast"}, {0xA409, "Saturation"},
    {0xA40A, "Sharpness"}, {0xA40C, "SubjectDistanceRange"},
};

// A null out makes this a no-op, which lets the parsing code trace without testing first. One call
// adds at most 511 characters; a longer text, such as a long comment, is cut in the trace.
void Append(std::string* out, const char* format, ...) {
  if (out == nullptr) return;
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  *out += text;
}

// The state of one pass over the directories of an EXIF section. Directory calls itself for linked
// directories and writes its findings straight into info; the members below collect what
// JpegParseExif needs once the whole tree has been seen.
struct Walk {
  const Tiff& tiff;
  JpegInfo& info;
  // May be null, as in JpegFile::ReadSections, and then the messages are dropped.
  std::vector<std::string>* errors;
  std::string* trace = nullptr;
  std::string* map = nullptr;
  // The furthest point reached by values stored outside their entries and by links to continued
  // directories. A thumbnail starting at or after it has none of these behind it.
  size_t largestOffset = 0;
  // The unit is kept as millimetres per resolution unit, 0 when it is not known.
  double focalPlaneXResolution = 0, focalPlaneUnits = 0;
  int exifImageWidth = 0;

  // Records a problem without stopping the walk: the caller decides whether to skip the entry or
  // leave the directory. A message is cut at 199 characters.
  void Error(const char* format, ...) {
    if (errors == nullptr) return;
    char text[200];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    errors->push_back(text);
  }

  // Takes at most the smaller of n and most bytes and ends at the first zero byte, if there is
  // one. The range must already have been checked against the data.
  std::string Text(size_t at, size_t n, size_t most) const {
    std::string s(reinterpret_cast<const char*>(tiff.data + at), std::min(n, most));
    return s.substr(0, s.find('\0'));
  }

  // The coordinate of three rationals as degrees, minutes and seconds, each
  // shown with as many decimals as its denominator has powers of ten.
  std::string Coordinate(size_t at) const {
    std::string out;
    const char* const units[3] = {"d", "m", "s"};
    for (int k = 0; k < 3; ++k) {
      const int32_t num = int32_t(tiff.Get32(at + 8 * size_t(k))), den = int32_t(tiff.Get32(at + 8 * size_t(k) + 4));
      int digits = 0;
      // Counts how often the denominator can be divided by ten, up to 7. For 1234/100 the loop
      // passes 100 and 10, giving two decimals in a field 5 wide: "12.34s". A denominator of 1
      // gives "48d" without a decimal point.
      for (long long d = den; d > 1 && digits < 7; d /= 10) ++digits;
      char field[64];
      std::snprintf(field, sizeof field, "%*.*f%s", 2 + digits + (digits ? 1 : 0), digits,
                    den == 0 ? 0.0 : double(num) / double(den), units[k]);
      if (k > 0) out += ' ';
      out += field;
    }
    // Limits the text to 29 characters, however wide the numbers came out.
    return out.substr(0, 29);
  }

  // A Canon maker note: a directory of camera settings (ISO, light source).
  void CanonNote(size_t start, size_t bytes, int depth) {
    // A count of two bytes must fit before anything is read. From there on the limits are those of
    // the whole EXIF data, since the note's values can lie outside the note itself.
    if (start + 2 > tiff.length || bytes < 2) return;
    const size_t count = tiff.Get16(start);
    if (start + 2 + 12 * count > tiff.length) {
      Error("Illegally sized directory");
      return;
    }
    const std::string indent(size_t(depth) * 4, ' ');
    Append(trace, "(dir has %d entries)\n", int(count));
    for (size_t i = 0; i < count; ++i) {
      const size_t entry = start + 2 + 12 * i;
      const unsigned tag = tiff.Get16(entry), format = tiff.Get16(entry + 2);
      const uint32_t components = tiff.Get32(entry + 4);
      if (format < 1 || format > 12) {
        Error("Illegal number format %d for tag %04x", int(format), tag);
        continue;
      }
      if (components > 65536) {
        Error("Illegal number of components %d for tag %04x", int(components), tag);
        continue;
      }
      const size_t size = size_t(components) * size_t(kFormatBytes[format]);
      // A value of up to four bytes sits in the entry itself; a longer one is replaced there by
      // its offset from the start of the TIFF data.
      size_t value = entry + 8;
      if (size > 4) {
        value = tiff.Get32(entry + 8);
        // Testing value first keeps the subtraction from wrapping below zero, and no sum is formed
        // that could overflow.
        if (value > tiff.length || size > tiff.length - value) {
          Error("Illegal value pointer for tag %04x", tag);
          continue;
        }
      }
      Append(trace, "%s            Canon maker tag %04x Value = \n", indent.c_str(), tag);
      // The value is an array of 16-bit words; at least 17 are needed to reach word 16 at byte 32.
      if (tag == 1 && size >= 34) {
        const unsigned v = tiff.Get16(value + 32);
        // The code counts doublings from 16: 16 gives ISO 50, 18 gives 200 and 24 gives 12800.
        // Other codes leave the ISO value as it was.
        if (v >= 16 && v <= 24) info.iso = 50 << (v - 16);
      }
      if (tag == 4 && size >= 16) {
        // Word 7 of the array holds the note's own code, which is translated to the numbering List
        // uses: 1 and 2 become daylight, 3 incandescent, 4 fluorescent and 5 flash. If the file
        // also has a light source entry, the one read later wins.
        const unsigned v = tiff.Get16(value + 14);
        if (v == 1 || v == 2) info.lightSource = 1;
        if (v == 3) info.lightSource = 3;
        if (v == 4) info.lightSource = 2;
        if (v == 5) info.lightSource = 4;
      }
    }
  }

  // Fills the position texts from a GPS directory. The hemisphere letter and the number are
  // separate entries that may come in either order, so the texts are edited piece by piece.
  void Gps(size_t start) {
    if (start + 2 > tiff.length) return;
    info.hasGps = true;
    // Character 0 is the place of the hemisphere letter and the rest that of the coordinate. What
    // the file does not give stays a question mark, and text[0] below is sure to exist.
    info.latitude = info.longitude = "? ?";
    info.altitude.clear();
    const size_t count = tiff.Get16(start);
    for (size_t i = 0; i < count; ++i) {
      const size_t entry = start + 2 + 12 * i;
      // Checked entry by entry, so a directory that is cut off still yields the entries before the
      // cut.
      if (entry + 12 > tiff.length) return;
      const unsigned tag = tiff.Get16(entry), format = tiff.Get16(entry + 2);
      const uint32_t components = tiff.Get32(entry + 4);
      if (format < 1 || format > 12) {
        Error("Illegal number format %d for tag %04x", int(format), tag);
        continue;
      }
      const size_t bytes = size_t(std::min<uint32_t>(components, 65536)) * size_t(kFormatBytes[format]);
      size_t value = entry + 8;
      if (bytes > 4) {
        value = tiff.Get32(entry + 8);
        if (value > tiff.length || bytes > tiff.length - value) {
          Error("Illegal value pointer for tag %04x", tag);
          continue;
        }
      }
      switch (tag) {
        case 1: case 3: {
          std::string& text = tag == 1 ? info.latitude : info.longitude;
          // Replaces just the letter, which leaves a coordinate that was read earlier in place.
          text[0] = bytes > 0 ? char(tiff.data[value]) : '?';
          break;
        }
        case 2: case 4: {
          // Another format is reported but still decoded when enough bytes are there.
          if (format != 5) Error("Inappropriate format (%d) for GPS coordinates!", int(format));
          // Three rationals of 8 bytes are needed: degrees, minutes and seconds.
          if (bytes < 24) break;
          std::string& text = tag == 2 ? info.latitude : info.longitude;
          // Keeps the letter and renews the rest: "N" with 48/1, 51/1 and 3025/100 becomes "N 48d
          // 51m 30.25s".
          text = text.substr(0, 1) + " " + Coordinate(value);
          break;
        }
        case 5:
          // Character 0 of the altitude is reserved for the sign, so this entry and the altitude
          // itself can arrive in either order without overwriting one another. A value other than
          // zero means below sea level.
          if (info.altitude.empty()) info.altitude = " ";
          info.altitude[0] = bytes > 0 && tiff.Number(value, int(format)) != 0 ? '-' : ' ';
          break;
        case 6:
          if (bytes >= 4) {
            if (info.altitude.empty()) info.altitude = " ";
            char text[32];
            std::snprintf(text, sizeof text, "%dm", int32_t(tiff.Get32(value)));
            info.altitude = info.altitude.substr(0, 1) + text;
          }
          break;
        default: break;
      }
    }
  }

  // The verbose line of an entry.
  void Show(const std::string& indent, unsigned tag, int format, size_t value, size_t bytes) {
    // Must not be called with a null trace, since some lines below write through it directly. A
    // maker note is binary and can be long, so its first 11 bytes are shown in hex and the rest by
    // its size.
    if (tag == 0x927C) {
      Append(trace, "%s    Maker note: ", indent.c_str());
      for (size_t k = 0; k < bytes && k < 11; ++k) Append(trace, " %02x", tiff.data[value + k]);
      Append(trace, "%s (%d bytes)\n", bytes > 11 ? "..." : "", int(bytes));
      return;
    }
    const char* name = nullptr;
    for (const TagName& t : kTagNames)
      if (t.tag == tag) name = t.name;
    if (name != nullptr)
      Append(trace, "%s    %s = ", indent.c_str(), name);
    else
      Append(trace, "%s    Unknown Tag %04x Value = ", indent.c_str(), tag);
    if (format == 2 || format == 7) {
      *trace += '"';
      // A run of control bytes becomes a single question mark, put out when a printable byte
      // follows: A, B, 0, 0, C shows as AB?C. Zero bytes at the end of the text therefore leave no
      // trace.
      bool gap = false;
      for (size_t k = 0; k < bytes; ++k) {
        const uint8_t c = tiff.data[value + k];
        if (c >= 32) {
          if (gap) *trace += '?';
          gap = false;
          *trace += char(c);
        } else {
          gap = k + 1 < bytes;
        }
      }
      *trace += "\"\n";
      return;
    }
    const int size = kFormatBytes[format];
    // Only format 0 has size 0, and it must not be divided by.
    const size_t count = size > 0 ? bytes / size_t(size) : 0;
    // Long arrays are cut after 16 values; the dots below mark the cut.
    for (size_t k = 0; k < count && k < 16; ++k) {
      if (k > 0) *trace += ", ";
      const size_t at = value + k * size_t(size);
      switch (format) {
        case 1: case 6: Append(trace, "%02x", tiff.data[at]); break;
        case 3: Append(trace, "%d", int(tiff.Get16(at))); break;
        case 8: Append(trace, "%hd", short(tiff.Get16(at))); break;
        case 4: case 9: Append(trace, "%d", int(tiff.Get32(at))); break;
        case 5: case 10: Append(trace, "%d/%d", int(tiff.Get32(at)), int(tiff.Get32(at + 4))); break;
        case 11: case 12: Append(trace, "%f", tiff.Number(at, format)); break;
        default: Append(trace, "Unknown format %d:", format); break;
      }
    }
    if (count > 16) *trace += "...";
    *trace += "\n";
  }

  // Reads a directory (a 16-bit count, entries of 12 bytes, then the offset of a next directory)
  // and follows its links. An entry is tag, format, component count and then the value or its
  // offset. A bad entry is reported and skipped, and the rest is still read.
  void Directory(size_t start, int depth) {
    // Levels 0 to 4 are read. This bound is also what ends the recursion when a damaged file links
    // a directory to itself.
    if (depth >= 5) {
      Error("Maximum directory nesting exceeded (corrupt exif header)");
      return;
    }
    if (start + 2 > tiff.length) {
      Error("Illegally sized directory");
      return;
    }
    const size_t count = tiff.Get16(start);
    const size_t end = start + 2 + 12 * count;
    // What counts in the end is that the entries fit into the data. Files that leave out the link
    // after the last entry are accepted, and the link is read further down only if its four bytes
    // are there.
    if (end + 4 > tiff.length && end + 2 != tiff.length && end != tiff.length) {
      if (end > tiff.length) {
        Error("Illegally sized directory");
        return;
      }
    }
    // Kept back until the entries are through, because the length may come after the offset and
    // the two must be checked together.
    size_t thumbnailOffset = 0;
    bool hasThumbnail = false;
    const std::string indent(size_t(depth) * 4, ' ');
    Append(map, "Map: %05d-%05d: Directory\n", int(start), int(end + 4));
    Append(trace, "(dir has %d entries)\n", int(count));
    for (size_t i = 0; i < count; ++i) {
      const size_t entry = start + 2 + 12 * i;
      const unsigned tag = tiff.Get16(entry), format = tiff.Get16(entry + 2);
      const uint32_t components = tiff.Get32(entry + 4);
      // Format 0 passes here, unlike in the maker note: its size is 0, so its number becomes 0 and
      // its texts stay empty.
      if (format > 12) {
        Error("Illegal number format %d for tag %04x", int(format), tag);
        continue;
      }
      if (components > 65536) {
        Error("Illegal number of components %d for tag %04x", int(components), tag);
        continue;
      }
      const size_t bytes = size_t(components) * size_t(kFormatBytes[format]);
      size_t value = entry + 8;
      if (bytes > 4) {
        const size_t offset = tiff.Get32(entry + 8);
        if (offset > tiff.length || bytes > tiff.length - offset) {
          Error("Illegal value pointer for tag %04x", tag);
          continue;
        }
        value = offset;
        // Values inside their entries do not count here, since the entries belong to the
        // directory.
        largestOffset = std::max(largestOffset, offset + bytes);
        Append(map, "Map: %05d-%05d:   Data for tag %04x\n", int(offset), int(offset + bytes), tag);
      }
      // The first component stands for the entry. Bytes is a multiple of the component size, so a
      // value above 0 means that a whole component is readable.
      const double number = bytes > 0 ? tiff.Number(value, int(format)) : 0.0;
      if (trace != nullptr) Show(indent, tag, int(format), value, bytes);
      switch (tag) {
        case 0x010F: info.make = Text(value, bytes, 31); break;
        case 0x0110: info.model = Text(value, bytes, 39); break;
        case 0x0112:
          // The first orientation found counts; a later one, as in the thumbnail's directory, is
          // ignored. Position 0 can serve as "not seen", because 8 is added to each stored
          // position.
          if (info.orientationAt == 0) {
            info.orientationAt = value + 8;  // in the section's bytes
            info.orientationFormat = int(format);
            info.orientation = AsInt(number);
            // Brings a value outside the name table to 0, so it is neither shown nor acted on.
            if (info.orientation < 0 || info.orientation > 8) {
              Error("Undefined rotation value %d", info.orientation);
              info.orientation = 0;
            }
          }
          break;
        case 0x0201: thumbnailOffset = AsSize(number), hasThumbnail = true; break;
        case 0x0202:
          info.thumbnailSize = AsSize(number);
          // Remembers where and in which format the length is stored, because ReplaceThumbnail has
          // to overwrite it there.
          info.thumbnailSizeAt = value + 8, info.thumbnailSizeFormat = int(format);
          break;
        case 0x829A: info.exposureTime = number; break;
        case 0x829D: info.aperture = number; break;
        case 0x8769:
        case 0xA005: {
          Append(trace, tag == 0x8769 ? "%s    Exif Dir:" : "%s    Interop Dir:", indent.c_str());
          // The slot is readable whatever the format says: a short value lies in an entry that was
          // checked, and a longer one had its range checked above.
          const size_t link = tiff.Get32(value);
          if (link >= tiff.length) {
            Error("Illegal exif or interop ofset directory link");
          } else {
            Directory(link, depth + 1);
          }
          break;
        }
        case 0x927C:
          // This works when the make entry has been read before the note, since the make tells
          // which layout the note has.
          if (info.make.find("Canon") != std::string::npos) CanonNote(value, bytes, depth);
          break;
        case 0x8822: info.exposureProgram = AsInt(number); break;
        case 0x8825: {
          Append(trace, "%s    GPS info dir:", indent.c_str());
          const size_t link = tiff.Get32(value);
          if (link >= tiff.length)
            Error("Illegal GPS directory link");
          else
            Gps(link);
          break;
        }
        // Values below 50 are taken as a coarse scale: 2 becomes 400, while 100 stays 100. A 0
        // stays 0, so that the exposure index further down can still fill it in.
        case 0x8827: info.iso = AsInt(number) < 50 ? AsInt(number) * 200 : AsInt(number); break;
        case 0x9003:
          // The time the picture was taken replaces a date found earlier; the two other date tags
          // fill in only where there is none or where it does not begin with a digit. The case
          // goes on below so that this field's position is recorded too.
          info.dateTime = Text(value, bytes, 19);
          [[fallthrough]];
        case 0x0132:
        case 0x9004:
          if (tag != 0x9003 && (info.dateTime.empty() || !std::isdigit(uint8_t(info.dateTime[0]))))
            info.dateTime = Text(value, bytes, 19);
          // Only a field that can hold the 19 characters of "yyyy:mm:dd hh:mm:ss" is noted, since
          // SetDates overwrites exactly that many bytes in place.
          if (bytes >= 19) {
            if (info.dateFields.size() >= size_t(kJpegMaxDateFields))
              Error("More than %d date fields!  This is nuts", kJpegMaxDateFields);
            else
              info.dateFields.push_back(value + 8);
          }
          break;
        case 0x9201:
          // The shutter speed is a base-2 logarithm: 7 means 1/128 s. It is used while no exposure
          // time is known, and a direct exposure time entry that comes later replaces it.
          if (info.exposureTime == 0) info.exposureTime = std::exp2(-number);
          break;
        case 0x9202:
        case 0x9205:
          // The aperture value is twice the base-2 logarithm of the f-number: 4 gives f/4 and 6
          // gives f/8. A direct f-number wins over it.
          if (info.aperture == 0) info.aperture = std::exp2(number / 2);
          break;
        case 0x9204: info.exposureBias = number; break;
        case 0x9206: info.distance = number; break;
        case 0x9207: info.meteringMode = AsInt(number); break;
        case 0x9208: info.lightSource = AsInt(number); break;
        case 0x9209: info.flash = AsInt(number); break;
        case 0x920A: info.focalLength = number; break;
        case 0xA002:
        // Width and height both pass through here and the larger one is kept, so a picture stored
        // upright is measured along its long side as well.
        case 0xA003: exifImageWidth = std::max(exifImageWidth, AsInt(number)); break;
        case 0xA20E: focalPlaneXResolution = number; break;
        case 0xA210: {
          const int unit = AsInt(number);
          // Millimetres per unit for inches, centimetres, millimetres and micrometres. An unknown
          // unit gives 0, which makes the sensor width 0 and keeps List from showing it.
          focalPlaneUnits = unit == 1 || unit == 2 ? 25.4 : unit == 3 ? 10 : unit == 4 ? 1 : unit == 5 ? 0.001 : 0;
          break;
        }
        case 0xA215:
          // A substitute for files in which no ISO value has been found so far.
          if (info.iso == 0) info.iso = AsInt(number);
          break;
        case 0xA402: info.exposureMode = AsInt(number); break;
        case 0xA403: info.whiteBalance = AsInt(number); break;
        case 0xA404: info.digitalZoom = number; break;
        case 0xA405: info.focalLength35 = AsInt(number); break;
        default: break;
      }
    }
    if (end + 4 <= tiff.length) {
      const size_t link = tiff.Get32(end);
      if (link != 0) {
        if (link >= tiff.length) {
          // A link past the end is not followed. Up to 19 bytes past the end it is passed over in
          // silence.
          if (link >= tiff.length + 20) Error("Illegal subdirectory link");
        } else {
          Append(trace, "%s    Continued directory ", indent.c_str());
          Directory(link, depth + 1);
        }
        // The continued directory counts as data in front of the thumbnail.
        largestOffset = std::max(largestOffset, link);
      }
    }
    if (hasThumbnail) {
      Append(map, "Map: %05d-%05d: Thumbnail\n", int(thumbnailOffset), int(thumbnailOffset + info.thumbnailSize));
      if (thumbnailOffset <= tiff.length) {
        info.hasThumbnail = true;
        info.thumbnailOffset = thumbnailOffset;
        // Cuts the length to what is there, so offset plus size stays within the data. An offset
        // right at the end leaves a size of 0, which Thumbnail treats as no thumbnail.
        if (info.thumbnailSize > tiff.length - thumbnailOffset) info.thumbnailSize = tiff.length - thumbnailOffset;
      }
    }
  }
};

}  // namespace

void JpegParseExif(const uint8_t* section, size_t size, JpegInfo& info, std::vector<std::string>* errors,
                   std::string* trace, std::string* map) {
  // The section is expected with its two length bytes in front, as JpegSection stores it. The
  // errors, trace and map arguments may each be null. Info is added to and not cleared first, so
  // the caller supplies a fresh one.
  auto error = [&](const char* text) {
    if (errors) errors->push_back(text);
  };
  // 16 bytes are the two length bytes, the six of the identifier and the eight of the TIFF header,
  // so the header reads below need no further checks.
  if (size < 16 || std::memcmp(section + 2, "Exif\0\0", 6) != 0) return error("Incorrect Exif header");
  bool motorola;
  if (std::memcmp(section + 8, "II", 2) == 0)
    motorola = false;
  else if (std::memcmp(section + 8, "MM", 2) == 0)
    motorola = true;
  else
    return error("Invalid Exif alignment marker.");
  const Tiff tiff{section + 8, size - 8, motorola};
  if (tiff.Get16(2) != 42) return error("Invalid Exif start (1)");
  const size_t first = tiff.Get32(4);
  // An odd offset is reported but still tried; Directory checks it against the length.
  if (first < 8 || first > 16) error("Suspicious offset of first IFD value");
  info.hasExif = true;
  Append(trace, "Exif header %d bytes long\n", int(size));
  Append(trace, motorola ? "Exif section in Motorola order\n" : "Exif section in Intel order\n");
  Walk walk{tiff, info, errors, trace, map};
  walk.Directory(first, 0);
  if (map != nullptr) {
    Append(map, "Map: %05d- End of exif\n", int(tiff.length));
    // A hex dump of the data, ten bytes to a row, under the same offsets that the map lines use.
    for (size_t row = 0; row < tiff.length; row += 10) {
      Append(map, "Map: %05d ", int(row));
      for (size_t k = row; k < row + 10 && k < tiff.length; ++k) Append(map, " %02x", tiff.data[k]);
      *map += "\n";
    }
  }
  // Decided after the whole walk, because a later directory can still push largestOffset up.
  // ReplaceThumbnail relies on it when it cuts the section off at the thumbnail.
  info.thumbnailAtEnd = info.hasThumbnail && info.thumbnailOffset >= walk.largestOffset;
  if (walk.focalPlaneXResolution != 0) {
    // Pixels times millimetres per unit over pixels per unit: 4000 pixels at 16000 per inch make
    // 4000 * 25.4 / 16000 = 6.35 mm. A 7 mm lens then gives 7 / 6.35 * 36 + 0.5, cut to 40 mm for
    // film, unless the file states that length itself.
    info.ccdWidth = walk.exifImageWidth * walk.focalPlaneUnits / walk.focalPlaneXResolution;
    if (info.focalLength != 0 && info.focalLength35 == 0 && info.ccdWidth != 0)
      info.focalLength35 = AsInt(info.focalLength / info.ccdWidth * 36 + 0.5);
  }
}

// --- the section list -----------------------------------------------------------------

bool JpegFile::Read(const uint8_t* d, size_t size, int mode, std::string& message) {
  // A false result has two grades: with Fatal() set the caller is meant to end the run, without it
  // only this file is given up. Info is not reset here, which is why ProcessFile takes a fresh
  // JpegFile before it reads a file again.
  m_fatal = false;
  try {
    return ReadSections(d, size, mode, message);
  } catch (const FatalError& f) {
    // Drops the half-read list, so that Write refuses it.
    m_sections.clear();
    m_whole = false;
    message = f.text;
    m_fatal = true;
    return false;
  }
}

// Collects the sections up to the start of the scan, each with its length bytes in front.
// JPEG_READ_HEADER keeps the EXIF and comment sections, JPEG_READ_IMAGE the picture data; only
// with the latter can Write produce a file.
bool JpegFile::ReadSections(const uint8_t* d, size_t size, int mode, std::string& message) {
  m_sections.clear();
  m_whole = false;
  if (size < 2 || d[0] != 0xFF || d[1] != 0xD8) {
    message = "Not JPEG";
    return false;
  }
  bool comment = false;
  size_t at = 2;
  for (;;) {
    if (m_sections.size() >= size_t(kJpegMaxSections)) throw FatalError{"Too many sections in jpg file"};
    int marker = 0;
    // Up to six 0xFF bytes may stand before the marker code; a seventh gives the file up.
    for (int pad = 0;; ++pad) {
      if (at >= size) throw FatalError{"Premature end of file?"};
      marker = d[at++];
      if (marker != 0xFF) break;
      if (pad >= 6) {
        message = "too many padding bytes";
        return false;
      }
    }
    if (size - at < 2) throw FatalError{"Premature end of file?"};
    const size_t length = Be16(d + at);
    // The length counts its own two bytes, so a smaller value would make the comment length below
    // wrap.
    if (length < 2) throw FatalError{"invalid marker"};
    if (size - at < length) throw FatalError{"Premature end of file?"};
    // The length bytes stay in the data: Write can copy a section as it is, and positions in
    // JpegInfo count from them.
    JpegSection section{marker, std::vector<uint8_t>(d + at, d + at + length)};
    at += length;
    switch (marker) {
      case 0xDA:
        m_sections.push_back(std::move(section));
        if (mode & JPEG_READ_IMAGE) {
          // Everything after the scan header, down to the end of the file, is held as one closing
          // pseudo section. Write and the removal loops count on its being last.
          m_sections.push_back(JpegSection{kJpegImageData, std::vector<uint8_t>(d + at, d + size)});
          m_whole = true;
        }
        return true;
      case 0xD9: message = "No image in jpeg!"; return false;
      // The JFIF header is not kept; Write puts a standard one in front when the list does not
      // begin with EXIF.
      case 0xE0: break;
      case 0xE1:
        // Without JPEG_READ_HEADER the file's own EXIF section is left out, which is how
        // ProcessFile makes room for the sections of another file.
        if ((mode & JPEG_READ_HEADER) && length >= 6 && std::memcmp(section.data.data() + 2, "Exif", 4) == 0) {
          JpegParseExif(section.data.data(), section.data.size(), info, nullptr, m_trace, m_map);
          m_sections.push_back(std::move(section));
        }
        break;
      case 0xFE:
        // The first comment is kept and later ones are left out.
        if ((mode & JPEG_READ_HEADER) && !comment) {
          comment = true;
          std::string text;
          const size_t n = std::min<size_t>(length - 2, 2000);
          for (size_t i = 0; i < n; ++i) {
            const uint8_t c = section.data[2 + i];
            // Line ends become plain newlines and other control bytes except tabs become question
            // marks. That concerns info.comment; the stored section keeps its bytes unchanged.
            if (c == '\r' && i + 1 < n && section.data[3 + i] == '\n') continue;
            text += (c < 32 && c != '\t' && c != '\n') ? '?' : char(c);
          }
          info.comment = text;
          Append(m_trace, "COM marker comment: %s\n", text.c_str());
          m_sections.push_back(std::move(section));
        }
        break;
      default:
        // The frame headers are C0 to CF without C4, C8 and CC, which share the range but carry
        // something else. Behind the length come the sample precision, height, width and component
        // count, so 8 bytes are needed.
        if ((marker >= 0xC0 && marker <= 0xCF) && marker != 0xC4 && marker != 0xC8 && marker != 0xCC && length >= 8) {
          info.height = Be16(section.data.data() + 3);
          info.width = Be16(section.data.data() + 5);
          // Three components make a colour picture; a single one is grey.
          info.colour = section.data[7] == 3;
          info.process = marker;
          Append(m_trace, "JPEG image is %uw * %uh, %d color components, %d bits per sample\n", unsigned(info.width),
                 unsigned(info.height), int(section.data[7]), int(section.data[2]));
        } else {
          Append(m_trace, "Jpeg section marker 0x%02x size %d\n", marker, int(length));
        }
        m_sections.push_back(std::move(section));
    }
  }
}

// Puts the file together from the sections in list order. It fails unless the last Read took in
// the picture data, since otherwise the result would be a file without a picture.
bool JpegFile::Write(std::vector<uint8_t>& out) const {
  if (!m_whole || m_sections.empty()) return false;
  out = {0xFF, 0xD8};
  // A file should open with a JFIF or EXIF section, so a ready-made JFIF one is put in front when
  // the list has neither there.
  if (m_sections[0].type != 0xE0 && m_sections[0].type != 0xE1) {
    static const uint8_t kJfif[] = {0xFF, 0xE0, 0x00, 0x10, 0x4A, 0x46, 0x49, 0x46, 0x00,
                                    0x01, 0x01, 0x01, 0x01, 0x2C, 0x01, 0x2C, 0x00, 0x00};
    out.insert(out.end(), kJfif, kJfif + sizeof kJfif);
  }
  // The last element is the picture data, which has no marker of its own and is copied bare after
  // the loop.
  for (size_t i = 0; i + 1 < m_sections.size(); ++i) {
    out.push_back(0xFF), out.push_back(uint8_t(m_sections[i].type));
    out.insert(out.end(), m_sections[i].data.begin(), m_sections[i].data.end());
  }
  out.insert(out.end(), m_sections.back().data.begin(), m_sections.back().data.end());
  return true;
}

// The pointer goes into the section list: inserting or removing sections makes it invalid.
JpegSection* JpegFile::Find(int type) {
  for (JpegSection& s : m_sections)
    if (s.type == type) return &s;
  return nullptr;
}

// The loop leaves out the last element, so the picture data cannot be removed. Info keeps what was
// read from the removed section, and later steps can still use its dates.
bool JpegFile::RemoveFirst(int type) {
  for (size_t i = 0; i + 1 < m_sections.size(); ++i)
    if (m_sections[i].type == type) {
      m_sections.erase(m_sections.begin() + long(i));
      return true;
    }
  return false;
}

bool JpegFile::Insert(JpegSection section, std::string& message) {
  if (m_sections.size() < 2) {
    message = "Too few sections!";
    return false;
  }
  if (m_sections.size() >= size_t(kJpegMaxSections)) {
    message = "Too many sections!";
    return false;
  }
  // Position 2 leaves the first two sections in place, so a leading EXIF section stays in front.
  m_sections.insert(m_sections.begin() + 2, std::move(section));
  return true;
}

// Overwrites the stored orientation with 1 at the position the walk recorded. The section keeps
// its size, so the other recorded positions stay valid.
bool JpegFile::ResetOrientation() {
  JpegSection* exif = Find(0xE1);
  if (exif == nullptr || info.orientationAt == 0) return false;
  const size_t at = info.orientationAt;
  std::vector<uint8_t>& d = exif->data;
  // The byte-order mark starts at byte 8 of the section, behind the length and the identifier.
  const bool motorola = d.size() > 9 && d[8] == 'M';
  switch (info.orientationFormat) {
    case 3: case 8:
      if (at + 2 > d.size()) return false;
      // The number 1 in two bytes is 00 01 in Motorola order and 01 00 in Intel order.
      d[at] = motorola ? 0 : 1, d[at + 1] = motorola ? 1 : 0;
      break;
    case 4: case 9:
      if (at + 4 > d.size()) return false;
      std::memset(d.data() + at, 0, 4);
      // With four bytes the 1 goes into the last byte in Motorola order and into the first in
      // Intel order.
      d[motorola ? at + 3 : at] = 1;
      break;
    case 1: case 6: case 7:
      if (at + 1 > d.size()) return false;
      d[at] = 1;
      break;
    // Rationals, floats and text are left as they are, and the caller sees that nothing changed.
    default: return false;
  }
  info.orientation = 1;
  return true;
}

void JpegFile::SetComment(const std::string& text) {
  JpegSection* com = Find(0xFE);
  // The section length is big-endian and includes its own two bytes: 300 characters are stored as
  // 302, the bytes 01 2E. Text of more than 65533 bytes would not fit; ProcessFile passes at most
  // 1000.
  std::vector<uint8_t> data = {uint8_t((text.size() + 2) >> 8), uint8_t(text.size() + 2)};
  data.insert(data.end(), text.begin(), text.end());
  if (com != nullptr) {
    com->data = std::move(data);
  } else {
    std::string ignored;
    Insert(JpegSection{0xFE, std::move(data)}, ignored);
  }
  info.comment = text;
}

// Returns a copy, empty when there is no thumbnail or it does not lie within the section.
std::vector<uint8_t> JpegFile::Thumbnail() {
  JpegSection* exif = Find(0xE1);
  if (exif == nullptr || !info.hasThumbnail || info.thumbnailSize == 0) return {};
  // The offset counts from the TIFF data, which starts 8 bytes into the section.
  const size_t at = 8 + info.thumbnailOffset;
  if (at > exif->data.size() || info.thumbnailSize > exif->data.size() - at) return {};
  return std::vector<uint8_t>(exif->data.begin() + long(at), exif->data.begin() + long(at + info.thumbnailSize));
}

// Swaps the thumbnail bytes and corrects both lengths that depend on them. An empty vector removes
// the thumbnail but leaves its entries in the directory with length 0.
bool JpegFile::ReplaceThumbnail(const std::vector<uint8_t>& bytes, std::string& message) {
  JpegSection* exif = Find(0xE1);
  if (exif == nullptr || !info.hasThumbnail || !info.thumbnailAtEnd || info.thumbnailSizeAt == 0) {
    message = "Image contains no thumbnail to replace - add is not possible";
    return false;
  }
  // Together with the 8 bytes in front, this keeps the section below the 65535 that its 16-bit
  // length can express.
  if (bytes.size() + info.thumbnailOffset > 65516) {
    message = "Thumbnail is too large to insert into exif header";
    return false;
  }
  std::vector<uint8_t>& d = exif->data;
  const size_t at = info.thumbnailSizeAt;
  const bool motorola = d[8] == 'M';
  // The length entry can be a 16-bit or a 32-bit number and must be rewritten in the width it has.
  const size_t width = info.thumbnailSizeFormat == 3 || info.thumbnailSizeFormat == 8 ? 2 : 4;
  if (at + width > d.size() || (width == 2 && bytes.size() > 0xFFFF)) {
    message = "Can't remove thumbnail";
    return false;
  }
  // Writes the size in the order of the TIFF data. In two bytes, 0x1234 becomes 12 34 for Motorola
  // and 34 12 for Intel.
  for (size_t k = 0; k < width; ++k) d[at + k] = uint8_t(bytes.size() >> (8 * (motorola ? width - 1 - k : k)));
  // Everything from the thumbnail on is cut away, which loses nothing because thumbnailAtEnd was
  // required above.
  d.resize(8 + info.thumbnailOffset);
  d.insert(d.end(), bytes.begin(), bytes.end());
  // The section's own length is big-endian whatever order the TIFF data uses.
  d[0] = uint8_t(d.size() >> 8), d[1] = uint8_t(d.size());
  info.thumbnailSize = bytes.size();
  return true;
}

// The text must have at least 19 characters. The same date goes into every recorded field, in
// place, and a closing zero byte after a field is left alone.
void JpegFile::SetDates(const char* text) {
  JpegSection* exif = Find(0xE1);
  if (exif == nullptr) return;
  for (size_t at : info.dateFields)
    if (at + 19 <= exif->data.size()) std::memcpy(exif->data.data() + at, text, 19);
  // Keeps the parsed date in step, so that setting the file time and renaming use the new one.
  info.dateTime.assign(text, 19);
}

// --- commands ------------------------------------------------------------------------------

std::vector<std::string> JpegCommandArguments(const std::string& command, const std::string& input,
                                              const std::string& output) {
  std::vector<std::string> words;
  std::string word;
  // The flag any tells an empty quoted word from no word at all: a "b c" "" gives the words a, b c
  // and an empty one, while repeated spaces give none.
  bool quoted = false, any = false;
  for (char c : command) {
    if (c == '"') {
      quoted = !quoted, any = true;
    } else if (c == ' ' && !quoted) {
      if (any) words.push_back(word);
      word.clear(), any = false;
    } else {
      word += c, any = true;
    }
  }
  if (any) words.push_back(word);
  // The names are put in after the splitting, so a path with spaces or quotes stays a single
  // argument.
  for (std::string& w : words) {
    std::string out;
    for (size_t i = 0; i < w.size(); ++i) {
      // The replacement goes straight to the output and is not scanned again, so a path that
      // itself contains "&o" stays intact. Any other "&" is copied as it is.
      if (w[i] == '&' && i + 1 < w.size() && (w[i + 1] == 'i' || w[i + 1] == 'o')) {
        out += w[i + 1] == 'i' ? input : output;
        ++i;
      } else {
        out += w[i];
      }
    }
    w = out;
  }
  return words;
}

namespace {

// Runs the program with its arguments, never through a shell; its exit
// code, or -1 when it cannot be started (errno kept).
int RunProgram(const std::vector<std::string>& words) {
  if (words.empty()) {
    errno = EINVAL;
    return -1;
  }
  std::vector<char*> argv;
  // The pointers lead into words, which outlives the call. The cast is needed because the spawn
  // interface takes non-const pointers, and the list must end with a null.
  for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
  argv.push_back(nullptr);
  pid_t pid;
  // The program is looked up in PATH. The error number comes back as the result and is not put
  // into errno, hence the copy below for the editor's message.
  const int started = posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
  if (started != 0) {
    errno = started;
    return -1;
  }
  int status = 0;
  // A signal can interrupt the wait before the program has ended, so the wait is repeated.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A program ended by a signal has no exit code and counts as -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A write may take fewer bytes than offered, so the loop goes on from where it stopped. A result
// of 0 or below counts as failure.
bool WriteAll(int fd, const std::vector<uint8_t>& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// The options of one run.
struct Options {
  // The modify flag makes ProcessFile load the picture data, skip read-only files and leave out
  // the normal listing. It does not by itself cause a rewrite; that depends on whether something
  // changed.
  bool modify = false, norot = false, concise = false, verbose = false, fileInfo = true;
  bool deleteComment = false, deleteExif = false, deleteUnknown = false, exifOnly = false;
  bool portrait = false, landscape = false, fileTime = false;
  bool rename = false, renameAny = false, renameCompanions = false, exifMap = false;
  std::string renameFormat, model, command, commentText, commentFile, commentSave, saveThumbnail;
  std::string replaceThumbnail, exifFrom;
  // The side in pixels of the square the new thumbnail must fit into; 0 means that none is made.
  int regenerate = 0;
  bool setComment = false, autorot = false, deleteThumbnail = false, editComment = false;
  bool shiftTime = false, setTime = false, dateDifference = false;
  // Seconds to add to the EXIF dates, used with shiftTime; newTime replaces them outright, used
  // with setTime.
  long long timeOffset = 0;
  time_t newTime = 0;
};

// The EXIF date text as calendar time; false when it does not parse.
bool ExifTime(const std::string& text, time_t& when) {
  // The separators in the date are skipped whatever they are, so 2005:03:07 and 2005-03-07 both
  // parse. All six numbers are required.
  struct tm t{};
  if (std::sscanf(text.c_str(), "%d%*c%d%*c%d%*c%d:%d:%d", &t.tm_year, &t.tm_mon, &t.tm_mday, &t.tm_hour, &t.tm_min,
                  &t.tm_sec) != 6)
    return false;
  // The calendar structure counts years from 1900 and months from 0. With -1 the library decides
  // whether summer time applies; the text is taken as local time.
  t.tm_year -= 1900, t.tm_mon -= 1, t.tm_isdst = -1;
  when = mktime(&t);
  return when != time_t(-1);
}

// Holds one run: Go fills the options once, and ProcessFile then reads them for each file.
class Run {
 public:
  explicit Run(const std::vector<std::string>& args) : m_args(args) {}
  int Go();

 private:
  void ProcessFile(const std::string& path);
  bool Skip(const JpegInfo& info) const;
  void List(const JpegInfo& info) const;
  void RenameAfterDate(const std::string& path, const JpegInfo& info);
  bool WriteBack(const std::string& path, const JpegFile& file, const struct stat& st);

  std::vector<std::string> m_args;
  Options m_o;
  // The number of files that passed the filters. It decides the result code of the run and is the
  // number put into new names for "%i".
  int m_matched = 0;
};

// Fills bytes with the whole file. When the file cannot be opened, bytes is left untouched and the
// message goes to stderr.
bool ReadWhole(const std::string& path, std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) {
    std::fprintf(stderr, "can't open '%s'\n", path.c_str());
    return false;
  }
  bytes.clear();
  uint8_t buffer[65536];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.insert(bytes.end(), buffer, buffer + n);
  std::fclose(f);
  return true;
}

int Run::Go() {
  size_t i = 0;
  // Options end at the first argument that does not begin with a dash; the rest are files.
  for (; i < m_args.size() && !m_args[i].empty() && m_args[i][0] == '-'; ++i) {
    const std::string& a = m_args[i];
    auto next = [&]() -> std::string {
      // Takes the following argument as the option's value and moves i past it, so that the loop
      // does not read it as an option.
      if (i + 1 >= m_args.size()) throw FatalError{"Extra argument required"};
      return m_args[++i];
    };
    // The order of the tests matters: the prefix test for "-n" has to stay last, because "-norot",
    // "-nofinfo" and "-nf" begin with it too.
    if (a == "-norot") m_o.norot = m_o.modify = true;
    else if (a == "-dc") m_o.deleteComment = m_o.modify = true;
    else if (a == "-de") m_o.deleteExif = m_o.modify = true;
    else if (a == "-du") m_o.deleteUnknown = m_o.modify = true;
    else if (a == "-purejpg") m_o.deleteComment = m_o.deleteExif = m_o.deleteUnknown = m_o.modify = true;
    else if (a == "-cl") m_o.commentText = next(), m_o.setComment = m_o.modify = true;
    else if (a == "-ci") m_o.commentFile = next(), m_o.setComment = m_o.modify = true;
    else if (a == "-cs") m_o.commentSave = next(), m_o.modify = true;
    else if (a == "-h" || a == "-se") {
    } else if (a == "-v") m_o.verbose = true;
    else if (a == "-V") {
      std::printf("Jhead version: 2.6   Compiled: " __DATE__ "\n");
      return 0;
    } else if (a == "-c") m_o.concise = true;
    else if (a == "-nofinfo") m_o.fileInfo = false;
    else if (a == "-model") m_o.model = next();
    else if (a == "-exonly") m_o.exifOnly = true;
    else if (a == "-orp") m_o.portrait = true;
    else if (a == "-orl") m_o.landscape = true;
    else if (a == "-ft") m_o.fileTime = true;
    else if (a == "-a") m_o.renameCompanions = true;
    else if (a == "-exifmap") m_o.exifMap = true;
    else if (a == "-ce") m_o.editComment = m_o.setComment = m_o.modify = true;
    else if (a == "-autorot") m_o.autorot = m_o.modify = true;
    else if (a == "-dt") m_o.deleteThumbnail = m_o.modify = true;
    else if (a == "-st") m_o.saveThumbnail = next();
    else if (a == "-te") m_o.exifFrom = next(), m_o.modify = true;
    else if (a.compare(0, 4, "-rgt") == 0) {
      m_o.regenerate = 160;
      // A bare "-rgt" or an unreadable number gives 160, while "-rgt200" gives 200.
      if (a.size() > 4 && std::sscanf(a.c_str() + 4, "%d", &m_o.regenerate) != 1) m_o.regenerate = 160;
      if (m_o.regenerate > 320) throw FatalError{"Specified thumbnail geometry too big!"};
      m_o.modify = true;
    }
    else if (a == "-rt") m_o.replaceThumbnail = next(), m_o.modify = true;
    else if (a.compare(0, 3, "-ta") == 0) {
      if (a.size() < 4 || (a[3] != '+' && a[3] != '-')) throw FatalError{"Error: -ta must be followed by +/- and a time"};
      if (m_o.dateDifference) throw FatalError{"Can only use one of -da or -ta options at once"};
      int h = 0, m = 0, sec = 0;
      // Hours alone are enough; minutes and seconds that are not given count as 0.
      if (std::sscanf(a.c_str() + 4, "%d:%d:%d", &h, &m, &sec) < 1)
        throw FatalError{"Error: -ta must be immediately followed by time"};
      // The sign applies to the whole sum: "-ta-1:30" gives -(3600 + 1800) = -5400 seconds.
      m_o.timeOffset = (a[3] == '-' ? -1 : 1) * (h * 3600LL + m * 60LL + sec);
      m_o.shiftTime = m_o.modify = true;
    } else if (a.compare(0, 3, "-da") == 0) {
      // DATE1-DATE2, each year:month:day with an optional /hours:minutes:seconds.
      auto parse = [](const char* text) {
        struct tm t{};
        const int n = std::sscanf(text, "%d:%d:%d/%d:%d:%d", &t.tm_year, &t.tm_mon, &t.tm_mday, &t.tm_hour, &t.tm_min,
                                  &t.tm_sec);
        // Three numbers are a date, five or six a date with a time; four would be an hour without
        // minutes. Reading the first date stops by itself at the dash in front of the second.
        if (n != 3 && n < 5) throw FatalError{"Could not parse specified date"};
        t.tm_year -= 1900, t.tm_mon -= 1, t.tm_isdst = -1;
        const time_t when = mktime(&t);
        if (when == time_t(-1)) throw FatalError{"Specified time is invalid or out of range"};
        return when;
      };
      const time_t first = parse(a.c_str() + 3);
      const size_t dash = a.find('-', 3);
      if (dash == std::string::npos) throw FatalError{"Must specifiy second date for -da option"};
      const time_t second = parse(a.c_str() + dash + 1);
      // The flag is set by both options, so this also refuses a second "-da".
      if (m_o.shiftTime) throw FatalError{"Can only use one of -da or -ta options at once"};
      // The shift leads from the second date to the first: 2005:03:02-2005:03:01 gives +86400
      // seconds where no clock change falls in between.
      m_o.timeOffset = (long long)(first - second);
      m_o.shiftTime = m_o.modify = m_o.dateDifference = true;
    } else if (a.compare(0, 3, "-ts") == 0) {
      struct tm t{};
      // Any single character may stand between the date and the time. All six numbers are needed.
      if (std::sscanf(a.c_str() + 3, "%d:%d:%d%*c%d:%d:%d", &t.tm_year, &t.tm_mon, &t.tm_mday, &t.tm_hour, &t.tm_min,
                      &t.tm_sec) != 6)
        throw FatalError{"-ts option must be followed by time in format yyyy:mmm:dd-hh:mm:ss"};
      t.tm_year -= 1900, t.tm_mon -= 1, t.tm_isdst = -1;
      m_o.newTime = mktime(&t);
      if (m_o.newTime == time_t(-1)) throw FatalError{"Time specified is out of range"};
      m_o.setTime = m_o.modify = true;
    }
    else if (a == "-cmd") m_o.command = next(), m_o.modify = true;
    else if (a.compare(0, 3, "-nf") == 0) m_o.rename = m_o.renameAny = true, m_o.renameFormat = a.substr(3);
    else if (a.compare(0, 2, "-n") == 0) m_o.rename = true, m_o.renameFormat = a.substr(2);
    else {
      std::printf("Argument '%s' not understood\n", a.c_str());
      std::printf("Use jhead -h for list of options\n");
      return -1;
    }
  }
  if (i >= m_args.size()) throw FatalError{"No files to process.  Use -h for help"};
  // Conflicts are looked for after all options are read, so the order in which they were given
  // does not matter.
  if (m_o.regenerate > 0 && (!m_o.saveThumbnail.empty() || !m_o.replaceThumbnail.empty())) {
    std::printf("Error: Cannot regen and save or insert thumbnail in same run\n");
    return 1;
  }
  if (!m_o.exifFrom.empty() && (!m_o.model.empty() || !m_o.command.empty()))
    throw FatalError{"Error: Filter by model and/or applying command to files\n   invalid while transfering Exif headers"};
  if (m_o.editComment && (!m_o.commentSave.empty() || !m_o.commentFile.empty())) {
    std::printf("Error: Cannot use -ce option in combination with -cs or -ci\n");
    return 1;
  }
  if (m_o.saveThumbnail == "&i") {
    std::printf("Error: By specifying \"&i\" for the thumbail name, your original file\n       will be overwitten.  "
                "If this is what you really want,\n       specify  -st \"./&i\"  to override this check\n");
    return 1;
  }
  for (; i < m_args.size(); ++i) {
    const std::string& pattern = m_args[i];
    // A plain name goes straight on, so a missing file is an error there, while a pattern without
    // a match is passed over.
    if (pattern.find_first_of("*?") == std::string::npos) {
      ProcessFile(pattern);
      continue;
    }
    glob_t found{};
    if (glob(pattern.c_str(), 0, nullptr, &found) == 0)
      for (size_t k = 0; k < found.gl_pathc; ++k) {
        struct stat st;
        if (::stat(found.gl_pathv[k], &st) == 0 && S_ISREG(st.st_mode)) ProcessFile(found.gl_pathv[k]);
      }
    globfree(&found);
  }
  // A run in which no file passed the filters counts as failed.
  return m_matched > 0 ? 0 : 1;
}

// Tells whether the filters exclude a file. The model matches as a case-sensitive part of the
// stored name, and a square picture passes both the portrait and the landscape filter.
bool Run::Skip(const JpegInfo& info) const {
  if (!m_o.model.empty() && info.model.find(m_o.model) == std::string::npos) return true;
  if (m_o.exifOnly && !info.hasExif) return true;
  if (m_o.portrait && info.height < info.width) return true;
  if (m_o.landscape && info.width < info.height) return true;
  return false;
}

// Prints either one line or the full listing. Most values appear only if they were found, with 0,
// an empty text or a negative flash value standing for "not given".
void Run::List(const JpegInfo& info) const {
  if (m_o.concise) {
    std::printf("\"%s\"", info.fileName.c_str());
    if (info.width) std::printf(" %dx%d", info.width, info.height);
    if (info.exposureTime > 0) {
      if (info.exposureTime <= 0.5)
        std::printf(" (1/%d)", AsInt(0.5 + 1 / info.exposureTime));
      else
        std::printf(" (%1.1f)", info.exposureTime);
    }
    if (info.aperture > 0) std::printf(" f/%3.1f", info.aperture);
    if (info.focalLength35) std::printf(" f(35)=%dmm", info.focalLength35);
    // Bit 0 of the flash value tells whether it fired; the higher bits describe how.
    if (info.flash >= 0 && (info.flash & 1)) std::printf(" (flash)");
    if (!info.colour) std::printf(" (bw)");
    std::printf("\n");
    return;
  }
  if (m_o.fileInfo) {
    std::printf("File name    : %s\n", info.fileName.c_str());
    std::printf("File size    : %lld bytes\n", info.fileSize);
    char date[32];
    const time_t t = time_t(info.fileDate);
    struct tm local;
    localtime_r(&t, &local);
    std::strftime(date, sizeof date, "%Y:%m:%d %H:%M:%S", &local);
    std::printf("File date    : %s\n", date);
  }
  if (!info.make.empty()) {
    std::printf("Camera make  : %s\n", info.make.c_str());
    std::printf("Camera model : %s\n", info.model.c_str());
  }
  if (!info.dateTime.empty()) std::printf("Date/Time    : %s\n", info.dateTime.c_str());
  std::printf("Resolution   : %d x %d\n", info.width, info.height);
  // Orientation 1 is the normal one and not worth a line. The upper limit protects the name table.
  if (info.orientation > 1 && info.orientation <= 8)
    std::printf("Orientation  : %s\n", kOrientationNames[info.orientation]);
  if (!info.colour) std::printf("Color/bw     : Black and white\n");
  if (info.flash >= 0) {
    if (info.flash & 1) {
      std::printf("Flash used   : Yes");
      static const struct {
        int value;
        const char* text;
      } kFlashTexts[] = {{5, " (Strobe light not detected)"},
                         {7, " (Strobe light detected) "},
                         {9, " (manual)"},
                         {13, " (manual, return light not detected)"},
                         {15, " (manual, return light  detected)"},
                         {25, " (auto)"},
                         {29, " (auto, return light not detected)"},
                         {31, " (auto, return light detected)"},
                         {65, " (red eye reduction mode)"},
                         {69, " (red eye reduction mode return light not detected)"},
                         {71, " (red eye reduction mode return light  detected)"},
                         {73, " (manual, red eye reduction mode)"},
                         {77, " (manual, red eye reduction mode, return light not detected)"},
                         {79, " (red eye reduction mode, return light detected)"},
                         {89, " (auto, red eye reduction mode)"},
                         {93, " (auto, red eye reduction mode, return light not detected)"},
                         {95, " (auto, red eye reduction mode, return light detected)"}};
      // A value without an entry in the table simply adds nothing to the "Yes".
      for (const auto& t : kFlashTexts)
        if (t.value == info.flash) std::printf("%s", t.text);
    } else {
      std::printf("Flash used   : No");
      if (info.flash == 24) std::printf(" (auto)");
    }
    std::printf("\n");
  }
  if (info.focalLength > 0) {
    std::printf("Focal length : %4.1fmm", info.focalLength);
    if (info.focalLength35) std::printf("  (35mm equivalent: %dmm)", info.focalLength35);
    std::printf("\n");
  }
  if (info.digitalZoom > 1) std::printf("Digital Zoom : %1.3fx\n", info.digitalZoom);
  if (info.ccdWidth > 0) std::printf("CCD width    : %4.2fmm\n", info.ccdWidth);
  if (info.exposureTime > 0) {
    std::printf(info.exposureTime < 0.010 ? "Exposure time: %6.4f s " : "Exposure time: %5.3f s ", info.exposureTime);
    if (info.exposureTime <= 0.5) std::printf(" (1/%d)", AsInt(0.5 + 1 / info.exposureTime));
    std::printf("\n");
  }
  if (info.aperture > 0) std::printf("Aperture     : f/%3.1f\n", info.aperture);
  if (info.distance != 0) {
    // An infinite distance is stored as 0xFFFFFFFF, which Tiff::Number reads as a negative number.
    if (info.distance < 0)
      std::printf("Focus dist.  : Infinite\n");
    else
      std::printf("Focus dist.  : %4.2fm\n", info.distance);
  }
  if (info.iso) std::printf("ISO equiv.   : %2d\n", info.iso);
  if (info.exposureBias != 0) std::printf("Exposure bias: %4.2f\n", info.exposureBias);
  if (info.whiteBalance == 0) std::printf("Whitebalance : Auto\n");
  if (info.whiteBalance == 1) std::printf("Whitebalance : Manual\n");
  static const char* const kLight[] = {nullptr, "Daylight", "Fluorescent", "Incandescent", "Flash",
                                       nullptr, nullptr,    nullptr,       nullptr,        "Fine weather",
                                       nullptr, "Shade"};
  // The table has 12 slots, and the empty ones stand for values without a name, so both the range
  // and the pointer are tested.
  if (info.lightSource > 0 && info.lightSource < 12 && kLight[info.lightSource])
    std::printf("Light Source : %s\n", kLight[info.lightSource]);
  if (info.meteringMode == 2) std::printf("Metering Mode: center weight\n");
  if (info.meteringMode == 3) std::printf("Metering Mode: spot\n");
  if (info.meteringMode == 5) std::printf("Metering Mode: matrix\n");
  static const char* const kPrograms[] = {nullptr,
                                          "Manual",
                                          "program (auto)",
                                          "aperture priority (semi-auto)",
                                          "shutter priority (semi-auto)",
                                          "Creative Program (based towards depth of field)",
                                          "Action program (based towards fast shutter speed)",
                                          "Portrait Mode",
                                          "LandscapeMode "};
  if (info.exposureProgram > 0 && info.exposureProgram <= 8)
    std::printf("Exposure     : %s\n", kPrograms[info.exposureProgram]);
  if (info.exposureMode == 1) std::printf("Exposure Mode: Manual\n");
  if (info.exposureMode == 2) std::printf("Exposure Mode: Auto bracketing\n");
  // Baseline files, marker C0, are the usual case and get no line; 0 means that no frame header
  // was read.
  if (info.process != 0xC0 && info.process != 0) {
    static const struct {
      int marker;
      const char* name;
    } kProcesses[] = {{0xC1, "Extended sequential"},
                      {0xC2, "Progressive"},
                      {0xC3, "Lossless"},
                      {0xC5, "Differential sequential"},
                      {0xC6, "Differential progressive"},
                      {0xC7, "Differential lossless"},
                      {0xC9, "Extended sequential, arithmetic coding"},
                      {0xCA, "Progressive, arithmetic coding"},
                      {0xCB, "Lossless, arithmetic coding"},
                      {0xCD, "Differential sequential, arithmetic coding"},
                      {0xCE, "Differential progressive, arithmetic coding"},
                      {0xCF, "Differential lossless, arithmetic coding"}};
    const char* name = "Unknown";
    for (const auto& p : kProcesses)
      if (p.marker == info.process) name = p.name;
    std::printf("Jpeg process : %s\n", name);
  }
  if (info.hasGps) {
    std::printf("GPS Latitude : %s\n", info.latitude.c_str());
    std::printf("GPS Longitude: %s\n", info.longitude.c_str());
    if (!info.altitude.empty()) std::printf("GPS Altitude : %s\n", info.altitude.c_str());
  }
  if (!info.comment.empty()) {
    std::printf("Comment      : ");
    const std::string& c = info.comment;
    for (size_t k = 0; k < c.size() && k < 2000; ++k) {
      // Later lines of a comment repeat the label, but a newline at the very end does not start an
      // empty one.
      if (c[k] == '\n')
        std::printf(k + 1 < c.size() ? "\nComment      : " : "\n");
      else
        std::putchar(c[k]);
    }
    std::printf("\n");
  }
  std::printf("\n");
}

// Writes the edited sections over the file and gives the result the access and modification times
// in st. A failure ends the run.
bool Run::WriteBack(const std::string& path, const JpegFile& file, const struct stat& st) {
  std::vector<uint8_t> bytes;
  if (!file.Write(bytes)) throw FatalError{"Can't write back - didn't read all"};
  // Written beside the original under a name of its own (keeping its
  // permissions and times), then renamed over it: the original stays whole
  // until the new file is complete.
  CReplacingFile out(path);
  if (!out.Open()) throw FatalError{"Could not open file for write"};
  const struct timespec times[2] = {st.st_atim, st.st_mtim};
  // The order is fixed: the times are set after the writing, which would renew them, and before
  // the commit, so the file appears under its final name with them in place.
  if (!out.Write(bytes.data(), bytes.size()) || utimensat(AT_FDCWD, out.TemporaryPath().c_str(), times, 0) != 0 ||
      !out.Commit())
    throw FatalError{"Could not open file for write"};
  return true;
}

// Renames the picture after its date, within its directory. The date is the one left by earlier
// steps of ProcessFile, so a shifted time shows in the name.
void Run::RenameAfterDate(const std::string& path, const JpegInfo& info) {
  const size_t slash = path.find_last_of('/');
  const std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string name = path.substr(dir.size());
  int digits = 0, letters = 0;
  for (char c : name) digits += std::isdigit(uint8_t(c)) != 0, letters += std::isalpha(uint8_t(c)) != 0;
  // Unless any name may be replaced, only names that look camera-made are: DSCN0042.JPG has 7
  // letters and 4 digits and is renamed, while holiday.jpg with its 10 letters is left alone.
  if (!m_o.renameAny && (letters > 8 || digits < 4)) return;
  struct tm when{};
  if (info.dateTime.empty() || std::sscanf(info.dateTime.c_str(), "%d%*c%d%*c%d%*c%d:%d:%d", &when.tm_year,
                                           &when.tm_mon, &when.tm_mday, &when.tm_hour, &when.tm_min,
                                           &when.tm_sec) != 6) {
    std::printf("File '%s' contains no exif date stamp.  Using file date\n", path.c_str());
    const time_t t = time_t(info.fileDate);
    // Without a readable EXIF date the file's modification time serves instead, as local time.
    localtime_r(&t, &when);
  } else {
    when.tm_year -= 1900, when.tm_mon -= 1, when.tm_isdst = -1;
  }
  char base[300];
  if (!m_o.renameFormat.empty()) {
    // Besides checking the date, this call fills in the weekday and the day of the year, which
    // strftime needs for some of its codes.
    if (mktime(&when) == time_t(-1)) {
      std::printf("Could not convert %s to unix time", info.dateTime.c_str());
      return;
    }
    const std::string old = name.substr(0, name.rfind('.'));
    std::string format;
    for (size_t k = 0; k < m_o.renameFormat.size() && format.size() < 259; ++k) {
      if (m_o.renameFormat[k] == '%' && k + 1 < m_o.renameFormat.size() && m_o.renameFormat[k + 1] == 'f') {
        // The old name is put in only as long as the format stays within 258 characters; otherwise
        // it is left out.
        if (format.size() + old.size() <= 258) format += old;
        ++k;
      } else {
        format += m_o.renameFormat[k];
      }
    }
    // The first "%i" (or "%" with one or two digits and "i"): the number of
    // the file in this run.
    for (size_t k = 0; k < format.size(); ++k) {
      if (format[k] != '%') continue;
      size_t digits = 0;
      while (digits < 2 && k + 1 + digits < format.size() && std::isdigit(uint8_t(format[k + 1 + digits]))) ++digits;
      if (k + 1 + digits < format.size() && format[k + 1 + digits] == 'i') {
        char number[32];
        // Turns the number code into a printf one: "%03i" for the seventh file becomes "%03d" and
        // yields 007. This has to come before strftime, which would not read the code as a file
        // number.
        const std::string spec = "%" + format.substr(k + 1, digits) + "d";
        std::snprintf(number, sizeof number, spec.c_str(), m_matched);
        format.replace(k, digits + 2, number);
        break;
      }
      // A doubled percent sign stands for itself, so its second half must not be taken for the
      // start of a code.
      if (k + 1 < format.size() && format[k + 1] == '%') ++k;
    }
    // A result of 0 means that the name is empty or does not fit, and the file then keeps its old
    // one.
    if (std::strftime(base, sizeof base, format.c_str(), &when) == 0) return;
  } else {
    std::snprintf(base, sizeof base, "%02d%02d-%02d%02d%02d", when.tm_mon + 1, when.tm_mday, when.tm_hour,
                  when.tm_min, when.tm_sec);
  }
  std::string target = dir + base + ".jpg";
  // The file already has the right name; without this test it would be found to exist and be given
  // a suffix.
  if (target == path) return;
  // The suffix is chosen to stand out from the name: a letter after a digit, a digit after
  // anything else.
  const bool endsInDigit = std::isdigit(uint8_t(base[std::strlen(base) > 0 ? std::strlen(base) - 1 : 0])) != 0;
  // Renaming would silently replace an existing file, so free names are sought first: the plain
  // one, then nine suffixes, such as a to i.
  for (int k = 0; Exists(target); ++k) {
    if (k >= 9) {
      std::printf("Possible new names for for '%s' already exist\n", path.c_str());
      return;
    }
    target = dir + base + char(endsInDigit ? 'a' + k : '0' + k) + ".jpg";
  }
  if (::rename(path.c_str(), target.c_str()) != 0) {
    std::printf("Error: Couldn't rename '%s' to '%s'\n", path.c_str(), target.c_str());
    return;
  }
  std::printf("%s --> %s\n", path.c_str(), target.c_str());
  if (!m_o.renameCompanions) return;
  // The files of the same base name and other extensions follow.
  const std::string oldBase = path.substr(0, path.rfind('.'));
  const std::string newBase = target.substr(0, target.size() - 4);
  glob_t found{};
  std::string pattern;
  for (char c : oldBase) {
    // Escapes the pattern characters in the old name, so that it matches itself literally.
    if (c == '*' || c == '?' || c == '[' || c == '\\') pattern += '\\';
    pattern += c;
  }
  if (glob((pattern + ".*").c_str(), 0, nullptr, &found) == 0) {
    for (size_t k = 0; k < found.gl_pathc; ++k) {
      const std::string other = found.gl_pathv[k];
      // The renamed picture can match the pattern when the new base begins with the old one and a
      // dot, and it must not be renamed twice.
      if (other == target || other.find('/', oldBase.size()) != std::string::npos) continue;
      // What follows the old base is kept, so a sound file beside the picture takes the new base
      // and its own extension.
      const std::string renamed = newBase + other.substr(oldBase.size());
      if (::rename(other.c_str(), renamed.c_str()) == 0) std::printf("%s --> %s\n", other.c_str(), renamed.c_str());
    }
  }
  globfree(&found);
}

// Takes one file through the requested steps in a fixed order: command, transfer, filter, listing,
// edits in memory, one rewrite, file time and last the rename. Returning early gives up this file;
// a throw ends the run.
void Run::ProcessFile(const std::string& path) {
  // A file that does not exist is let through here, so that it is reported as missing below and
  // not as read-only.
  if ((m_o.modify || m_o.rename || m_o.fileTime) && ::access(path.c_str(), W_OK) != 0 && Exists(path)) {
    std::printf("Skipping readonly file '%s'\n", path.c_str());
    return;
  }
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) throw FatalError{"No such file"};
  JpegFile file;
  // Set by the steps that alter the sections in memory; it decides whether the file is rewritten
  // at the end.
  bool changed = false;
  std::vector<uint8_t> bytes;
  std::string message;
  if (!m_o.command.empty()) {
    // The command first, on the file as it is; then the file it left.
    if (!ReadWhole(path, bytes)) return;
    if (!file.Read(bytes.data(), bytes.size(), JPEG_READ_HEADER, message)) {
      // The headers are read before the command so that the filters can keep it from running.
      // Damage classed as fatal ends the run; otherwise only this file is skipped.
      if (file.Fatal()) throw FatalError{message};
      std::printf("%s: %s\n", message.c_str(), path.c_str());
      return;
    }
    if (Skip(file.info)) return;
    std::string output;
    const bool usesOutput = m_o.command.find("&o") != std::string::npos;
    if (usesOutput) {
      // A name of its own beside the file, never an existing file's.
      output = path + ".XXXXXX";
      // This creates an empty file to reserve the name, which is why a size of 0 further down
      // means that the command wrote nothing.
      const int fd = mkstemp(output.data());
      if (fd < 0) throw FatalError{"Problem executing specified command"};
      ::close(fd);
    }
    std::printf("Cmd:%s\n", m_o.command.c_str());
    const int result = RunProgram(JpegCommandArguments(m_o.command, path, output));
    struct stat made;
    if (result != 0) {
      if (usesOutput) ::unlink(output.c_str());
      throw FatalError{"Problem executing specified command"};
    }
    if (usesOutput) {
      if (::stat(output.c_str(), &made) != 0 || made.st_size == 0) {
        ::unlink(output.c_str());
        throw FatalError{"specified command did not produce expected output file"};
      }
      // Both names are in the same directory, so the rename replaces the picture in one step.
      if (::rename(output.c_str(), path.c_str()) != 0) {
        ::unlink(output.c_str());
        throw FatalError{"Problem executing specified command"};
      }
    }
    // The command may have moved or deleted the picture, and then there is nothing left to do.
    if (!Exists(path)) return;
    ::stat(path.c_str(), &st);
    file = JpegFile();
  }
  std::vector<JpegSection> transferred;
  JpegInfo donorInfo;
  if (!m_o.exifFrom.empty()) {
    // The EXIF and comment sections of another file, first in this one.
    std::string donor = m_o.exifFrom;
    // The name may contain "&i" for the current file, which gives each picture a source of its
    // own.
    for (size_t k; (k = donor.find("&i")) != std::string::npos;) donor.replace(k, 2, path);
    std::vector<uint8_t> donorBytes;
    JpegFile from;
    if (!ReadWhole(donor, donorBytes)) throw FatalError{"No such file"};
    if (!from.Read(donorBytes.data(), donorBytes.size(), JPEG_READ_HEADER, message)) {
      if (from.Fatal()) throw FatalError{message};
      std::printf("%s: %s\n", message.c_str(), donor.c_str());
      return;
    }
    // EXIF is taken before the comment, and the insertion below keeps that order, so EXIF ends up
    // first in the file.
    for (int type : {0xE1, 0xFE})
      if (JpegSection* kept = from.Find(type)) transferred.push_back(*kept);
    donorInfo = from.info;
    changed = true;
  }
  if (!ReadWhole(path, bytes)) return;
  // For a transfer the file's own EXIF and comment are not loaded, since they would stand beside
  // the transferred ones. Otherwise the picture data is loaded only if the file may have to be
  // rewritten.
  const int mode = transferred.empty() && m_o.exifFrom.empty() ? JPEG_READ_HEADER | (m_o.modify ? JPEG_READ_IMAGE : 0)
                                                              : JPEG_READ_IMAGE;
  std::string trace;
  if (m_o.verbose) file.SetTrace(&trace);
  if (m_o.exifMap) file.SetMap(&trace);
  const bool read = file.Read(bytes.data(), bytes.size(), mode, message);
  // The trace text is local to this call, so the object must not keep pointers to it.
  file.SetTrace(nullptr);
  file.SetMap(nullptr);
  std::fputs(trace.c_str(), stdout);
  if (!read) {
    if (file.Fatal()) throw FatalError{message};
    std::printf("%s: %s\n", message.c_str(), path.c_str());
    return;
  }
  if (!m_o.exifFrom.empty()) {
    std::vector<JpegSection>& sections = file.Sections();
    sections.insert(sections.begin(), transferred.begin(), transferred.end());
    // The info now has to describe the transferred EXIF section, because its positions are used
    // for patching. Size, colour and process still belong to this picture and are put back.
    const JpegInfo own = file.info;
    file.info = donorInfo;
    file.info.width = own.width, file.info.height = own.height, file.info.colour = own.colour;
    file.info.process = own.process;
  }
  file.info.fileName = path;
  file.info.fileSize = st.st_size;
  file.info.fileDate = st.st_mtime;
  if (Skip(file.info)) return;
  // Counted after the filters and before the rename, so the first file that passes gets number 1.
  ++m_matched;
  // A run that changes or extracts nothing lists the file; otherwise a listing has to be asked for
  // with the concise or verbose option.
  if (m_o.concise || m_o.verbose || (!m_o.modify && !m_o.rename && !m_o.fileTime && m_o.saveThumbnail.empty()))
    List(file.info);
  if (m_o.autorot && file.info.orientation >= 2 && file.info.orientation <= 8) {
    // The picture turned as its orientation says, in place, the
    // orientation then reset; the rest goes on from the turned file.
    static const unsigned int kTurns[9] = {0, 0, JPEG_FLIP_H, JPEG_ROTATE_180, JPEG_FLIP_V, JPEG_TRANSPOSE,
                                           JPEG_ROTATE_90, JPEG_TRANSVERSE, JPEG_ROTATE_270};
    const int orientation = file.info.orientation;
    if (JpegTransform(xFromHostName(path), kTurns[orientation] | JPEG_COPY_ALL, CRect()) !=
        JPEG_TRANSFORM_DONE)
      throw FatalError{"Orientation screwup"};
    std::printf("Modified: %s\n", path.c_str());
    if (!ReadWhole(path, bytes)) return;
    file = JpegFile();
    // The file was readable before the turn, so any failure now, even a mild one, ends the run.
    if (!file.Read(bytes.data(), bytes.size(), mode, message)) throw FatalError{message};
    // At this point st still holds the times from before the turn, so the date used for listing
    // and renaming is the earlier one; st itself is renewed right after.
    file.info.fileName = path, file.info.fileSize = (long long)bytes.size(), file.info.fileDate = st.st_mtime;
    ::stat(path.c_str(), &st);
    // The thumbnail at the block's end turned the same way, in a file of
    // its own.
    const std::vector<uint8_t> thumbnail = file.info.thumbnailAtEnd ? file.Thumbnail() : std::vector<uint8_t>();
    if (!thumbnail.empty()) {
      std::string copy = path + ".XXXXXX";
      const int fd = mkstemp(copy.data());
      const bool written = fd >= 0 && WriteAll(fd, thumbnail);
      if (fd >= 0) ::close(fd);
      std::vector<uint8_t> turned;
      std::string why;
      // If a step fails, the old thumbnail stays and the run goes on, since the picture itself is
      // already turned.
      if (written && JpegTransform(xFromHostName(copy), kTurns[orientation] | JPEG_COPY_NONE, CRect()) ==
                         JPEG_TRANSFORM_DONE &&
          ReadWhole(copy, turned) && file.ReplaceThumbnail(turned, why))
        changed = true;
      // Removed whenever it was created, whether or not the turning worked.
      if (fd >= 0) ::unlink(copy.c_str());
    }
  }
  if (m_o.norot && file.info.orientation >= 2 && file.info.orientation <= 8) changed |= file.ResetOrientation();
  if (!m_o.saveThumbnail.empty()) {
    std::string name = m_o.saveThumbnail;
    for (size_t k; (k = name.find("&i")) != std::string::npos;) name.replace(k, 2, path);
    const std::vector<uint8_t> thumbnail = file.Thumbnail();
    if (thumbnail.empty()) {
      std::printf("Image contains no thumbnail\n");
    } else if (name == "-") {
      std::fwrite(thumbnail.data(), 1, thumbnail.size(), stdout);
    } else {
      FILE* f = std::fopen(name.c_str(), "wb");
      if (f == nullptr) throw FatalError{"Could not write thumbnail file"};
      const bool written = std::fwrite(thumbnail.data(), 1, thumbnail.size(), f) == thumbnail.size();
      // The close comes first in the test, so it takes place even after a short write; it can
      // itself fail when the last buffered bytes do not reach the disk.
      if (std::fclose(f) != 0 || !written) throw FatalError{"Could not write thumbnail file"};
      std::printf("Created: '%s'\n", name.c_str());
    }
  }
  // A file without a thumbnail at the end of its EXIF data is passed over without a message.
  if (m_o.regenerate > 0 && file.info.thumbnailAtEnd) {
    // The picture reduced by the image tool in a copy of its own: the file
    // itself is never handed to it.
    std::string copy = path + ".XXXXXX";
    const int fd = mkstemp(copy.data());
    if (fd < 0) throw FatalError{"Unable to run 'mogrify' command"};
    const bool copied = WriteAll(fd, bytes);
    ::close(fd);
    char size[32];
    std::snprintf(size, sizeof size, "%dx%d", m_o.regenerate, m_o.regenerate);
    std::vector<uint8_t> reduced;
    // Each step runs only if the one before succeeded. The tool overwrites the copy it is given,
    // which is then read back as the new thumbnail.
    const bool ran = copied && RunProgram({"mogrify", "-thumbnail", size, copy}) == 0 && ReadWhole(copy, reduced);
    ::unlink(copy.c_str());
    if (!ran) throw FatalError{"Unable to run 'mogrify' command"};
    std::string why;
    if (file.ReplaceThumbnail(reduced, why))
      changed = true;
    else
      std::printf("%s\n", why.c_str());
  }
  // Deleting is done as a replacement by nothing: the vector stays empty unless a replacement file
  // is given too.
  if (m_o.deleteThumbnail || !m_o.replaceThumbnail.empty()) {
    std::string why;
    std::vector<uint8_t> replacement;
    if (!m_o.replaceThumbnail.empty() && file.info.thumbnailAtEnd) {
      FILE* f = std::fopen(m_o.replaceThumbnail.c_str(), "rb");
      if (f == nullptr) throw FatalError{"Could not read thumbnail file"};
      // The buffer is larger than the limit tested below, so a file that is too long is noticed
      // without being read to its end.
      uint8_t buffer[65536];
      const size_t n = std::fread(buffer, 1, sizeof buffer, f);
      std::fclose(f);
      replacement.assign(buffer, buffer + n);
      if (replacement.size() + file.info.thumbnailOffset > 65516)
        throw FatalError{"Thumbnail is too large to insert into exif header"};
    }
    if (file.ReplaceThumbnail(replacement, why))
      changed = true;
    else
      std::printf("%s\n", why.c_str());
  }
  // The text comes from the option, the editor or a file, in rising order of precedence, and is
  // kept to 1000 bytes at most.
  if (m_o.setComment) {
    std::string text = m_o.commentText.substr(0, 1000);
    if (m_o.editComment) {
      // The comment in a text file of its own beside the picture, edited,
      // read back and removed.
      std::string temporary = path + ".XXXXXX.txt";
      // The 4 is the length of the ".txt" behind the pattern, which has to stay in place while the
      // X characters are replaced.
      const int fd = mkstemps(temporary.data(), 4);
      if (fd < 0) throw FatalError{"could not create temporary file"};
      const std::string old = file.info.comment.substr(0, 1000);
      const bool written = WriteAll(fd, std::vector<uint8_t>(old.begin(), old.end()));
      ::close(fd);
      if (!written) {
        ::unlink(temporary.c_str());
        throw FatalError{"could not create temporary file"};
      }
      const char* editor = std::getenv("EDITOR");
      // EDITOR may carry arguments of its own, so it is split like a command; the file name is
      // added as a separate word.
      std::vector<std::string> words = JpegCommandArguments(editor != nullptr && *editor ? editor : "vi", "", "");
      words.push_back(temporary);
      // An editor that ran but ended with an error code is accepted, and its text is still read
      // back.
      if (RunProgram(words) < 0) {
        std::printf("Editor failed to launch\n%s\n", std::strerror(errno));
        ::unlink(temporary.c_str());
        throw EndOfRun{-1};
      }
      std::vector<uint8_t> edited;
      const bool read = ReadWhole(temporary, edited);
      ::unlink(temporary.c_str());
      if (!read) throw FatalError{"could not open temp file for read"};
      text.assign(edited.begin(), edited.begin() + long(std::min<size_t>(edited.size(), 999)));
    }
    if (!m_o.commentFile.empty()) {
      FILE* f = std::fopen(m_o.commentFile.c_str(), "rb");
      if (f == nullptr) {
        std::printf("Could not open '%s'\n", m_o.commentFile.c_str());
        // With the present comment as the new text, the comparison below finds no difference and
        // the section stays untouched.
        text = file.info.comment;
      } else {
        char buffer[1000];
        text.assign(buffer, std::fread(buffer, 1, 999, f));
        std::fclose(f);
      }
    }
    const std::string old = file.info.comment.substr(0, file.info.comment.find('\0'));
    // Both texts are compared up to their first zero byte, and equal ones spare the file a
    // rewrite.
    if (text.substr(0, text.find('\0')) != old) {
      file.SetComment(text);
      changed = true;
    } else if (!changed) {
      std::printf("Comment not modified\n");
    }
  }
  if (!m_o.commentSave.empty()) {
    if (JpegSection* com = file.Find(0xFE)) {
      FILE* f = std::fopen(m_o.commentSave.c_str(), "wb");
      if (f == nullptr) throw FatalError{"Could not write comment file"};
      // Skips the two length bytes. A comment section has at least these, whether it was read or
      // made by SetComment; a comment set in this run is what gets saved.
      std::fwrite(com->data.data() + 2, 1, com->data.size() - 2, f);
      std::fclose(f);
    } else {
      std::printf("File '%s' contains no comment section\n", path.c_str());
    }
  }
  if (m_o.shiftTime || m_o.setTime) {
    time_t when = m_o.newTime;
    if (file.info.dateFields.empty()) {
      std::printf("File '%s' contains no Exif timestamp to change\n", path.c_str());
    } else if (!m_o.setTime && !ExifTime(file.info.dateTime, when)) {
      std::printf("Error: Time '%s': cannot convert to Unix time\n", file.info.dateTime.c_str());
      return;
    } else {
      if (!m_o.setTime) when = time_t(when + m_o.timeOffset);
      struct tm local;
      localtime_r(&when, &local);
      char text[64];
      std::snprintf(text, sizeof text, "%04d:%02d:%02d %02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                    local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
      // The fields in the file have a fixed size, so a date that does not come out at 19
      // characters, such as one with a five-digit year, is not written.
      if (std::strlen(text) == 19) {
        file.SetDates(text);
        changed = true;
      }
    }
  }
  // The deletions come after the steps that read or patch these sections, so a thumbnail or
  // comment can be saved and its section dropped in the same run.
  if (m_o.deleteComment) changed |= file.RemoveFirst(0xFE);
  if (m_o.deleteExif) changed |= file.RemoveFirst(0xE1);
  if (m_o.deleteUnknown) {
    // The markers a plain picture may keep: frame headers and tables, restart interval, JFIF, EXIF
    // and comment. Colour profiles and other application data go.
    auto known = [](int t) {
      return (t >= 0xC0 && t <= 0xC7) || (t >= 0xC9 && t <= 0xCB) || (t >= 0xCD && t <= 0xCF) ||
             (t >= 0xD8 && t <= 0xDB) || t == 0xDD || t == 0xE0 || t == 0xE1 || t == 0xFE;
    };
    std::vector<JpegSection>& s = file.Sections();
    // The bound spares the picture data at the end. After an erase the next section has moved to
    // k, so k advances only when nothing was removed.
    for (size_t k = 0; k + 1 < s.size();) {
      if (!known(s[k].type)) {
        s.erase(s.begin() + long(k));
        changed = true;
      } else {
        ++k;
      }
    }
  }
  // The edits are collected and written in one go; a file in which nothing changed is not touched.
  if (changed) {
    std::printf("Modified: %s\n", path.c_str());
    WriteBack(path, file, st);
  }
  // This has to follow the rewrite, which gives the file its old times again. It uses info, so it
  // works even after the EXIF section was deleted.
  if (m_o.fileTime) {
    time_t t;
    if (file.info.dateFields.empty()) {
      std::printf("File '%s' contains no Exif timestamp\n", path.c_str());
    } else if (!ExifTime(file.info.dateTime, t)) {
      std::printf("Error: Time '%s': cannot convert to Unix time\n", file.info.dateTime.c_str());
    } else {
      const struct timespec times[2] = {{t, 0}, {t, 0}};
      if (utimensat(AT_FDCWD, path.c_str(), times, 0) == 0)
        std::printf("%s\n", path.c_str());
      else
        std::printf("Error: Could not change time of file '%s'\n", path.c_str());
    }
  }
  // Last, because the steps above still address the file by its old path.
  if (m_o.rename) RenameAfterDate(path, file.info);
}

}  // namespace

// Runs the tool inside the calling program. The result is 1 for success and 0 for failure, while
// code, which may be null, receives the exit code, where 0 is success. An empty argument list
// counts as success.
int JHead(const std::vector<std::string>& args, int* code) {
  int result = 0;
  if (args.empty()) {
    if (code) *code = 0;
    return 1;
  }
  try {
    Run run(args);
    result = run.Go();
  } catch (const FatalError&) {
    result = 1;
  } catch (const EndOfRun& end) {
    result = end.code;
  }
  // The process lives on after the run, so the buffered output is pushed out now and not left
  // until the program ends.
  std::fflush(stdout);
  if (code) *code = result;
  return result == 0 ? 1 : 0;
}

// Converts the arguments, options as well as names, to the host's narrow form and passes them to
// the overload above.
int JHead(const CCustomData::CStringArray& args, int* code) {
  std::vector<std::string> narrow;
  for (int i = 0; i < args.GetSize(); ++i) narrow.push_back(xHostPath(args[i]));
  return JHead(narrow, code);
}
