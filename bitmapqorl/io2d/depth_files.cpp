// Z-buffer, ZPIC and PIC files.
#include "bitmapqorl/io2d/depth_files.h"

#include <cstring>

#include "bitmapqorl/bitmaps/byte_order.h"
#include "bitmapqorl/io2d/zpic_options_dialog.h"
#include "platform/win32/display.h"
#include "qorltools/files/file_registry.h"
#include "qorltools/files/file_system.h"
#include "qorltools/files/io_file.h"
#include "qorltools/runtime/xexception.h"

namespace {

using byte_order::Le32;
using byte_order::Be32;
using byte_order::Be16;

// Writer and reader compare against this same float, so the exact comparison still holds after a
// trip through the four stored bytes.
constexpr float kRunMarker = -0.01f;
constexpr uint32_t kPicMagic = 0x5380F634;

// Copies the bit pattern; a pointer cast would break the aliasing rules and could read unaligned
// data.
float FloatOf(uint32_t bits) {
  float v;
  std::memcpy(&v, &bits, 4);
  return v;
}

void PutLe32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
void PutFloat(std::vector<uint8_t>& out, float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  PutLe32(out, bits);
}

// A new image holding one layer.
CLayerBitmap* ImageOf(Bitmap* layer) {
  auto* image = new CLayerBitmap();
  image->AddLayer(layer);
  return image;
}

}  // namespace

// --- 'ZFIL' -------------------------------------------------------------------------------

std::vector<uint8_t> ZfilEncode(const floatBitmap& depth) {
  // Each row is gathered in record first because its count of floats is written ahead of it. A row
  // 5 5 5 5 7 becomes the count 4, then -0.01, 4, 5, 7.
  std::vector<uint8_t> out;
  const int width = depth.GetWidth(), height = depth.GetHeight();
  PutLe32(out, 1), PutLe32(out, 1), PutLe32(out, uint32_t(width)), PutLe32(out, uint32_t(height));
  std::vector<float> record;
  for (int y = 0; y < height; ++y) {
    const floatPixel* row = depth.GetLine(y);
    record.clear();
    for (int x = 0; x < width;) {
      const float v = row[x].v;
      // Starts at 1 so that x moves on even for a NaN, which is not equal to itself and is written
      // as a single depth.
      int run = 1;
      while (x + run < width && row[x + run].v == v) ++run;
      // A run takes three floats, so from three equal depths on it is never longer than the plain
      // values. A record therefore never holds more than width floats, which the decoder demands.
      if (run >= 3) {
        record.push_back(kRunMarker), record.push_back(float(run)), record.push_back(v);
      } else {
        for (int k = 0; k < run; ++k) record.push_back(v);
      }
      x += run;
    }
    PutLe32(out, uint32_t(record.size()));
    for (float f : record) PutFloat(out, f);
  }
  return out;
}

// Called twice by zIO::Read: once with a null out to check the data before anything is allocated,
// then again to fill the pixels.
bool ZfilDecodeRows(const uint8_t* data, size_t size, uint32_t width, uint32_t height, float* out) {
  size_t at = 0;
  for (uint32_t y = 0; y < height; ++y) {
    if (size - at < 4) return false;
    const uint32_t n = Le32(data + at);
    at += 4;
    // The division avoids overflow in 4 * n, and passing it guarantees that every float of the row
    // can be read below.
    if (n > width || (size - at) / 4 < n) return false;
    float* row = out != nullptr ? out + size_t(y) * width : nullptr;
    uint32_t x = 0;
    for (uint32_t i = 0; i < n; ++i) {
      const float v = FloatOf(Le32(data + at + 4 * size_t(i)));
      if (v != kRunMarker) {
        if (x >= width) return false;
        if (row) row[x] = v;
        ++x;
        continue;
      }
      // n - i counts the marker itself, so 3 means that its length and depth are still inside the
      // row's record.
      if (n - i < 3) return false;
      const float length = FloatOf(Le32(data + at + 4 * size_t(i + 1)));
      const float value = FloatOf(Le32(data + at + 4 * size_t(i + 2)));
      // The negated comparison also refuses NaN. Bounding the length by the pixels left keeps the
      // cast in range and the writes inside the row; a fraction is dropped, so 3.5 gives 3.
      if (!(length >= 0.0f) || length > float(width - x)) return false;
      const uint32_t count = uint32_t(length);
      if (row)
        for (uint32_t k = 0; k < count; ++k) row[x + k] = value;
      x += count;
      // Together with the loop's own step this passes the marker, the length and the depth.
      i += 2;
    }
    if (x != width) return false;
    at += 4 * size_t(n);
  }
  return true;
}

CLayerBitmap* zIO::Read(const CXTString<wchar_t>& fileName, int) {
  std::vector<uint8_t> bytes;
  if (!ReadFileBytes(fileName, bytes)) return nullptr;
  if (bytes.size() < 16) return nullptr;
  for (int i = 0; i < 4; ++i) m_header[i] = Le32(bytes.data() + 4 * i);
  if (m_header[0] != 1 || m_header[1] != 1) return nullptr;
  const uint32_t width = m_header[2], height = m_header[3];
  if (!PictureWithinReadLimit(width, height)) {
    SetIoError(IO_FILE_NO_MEMORY);
    return nullptr;
  }
  // The rows are checked before the channel is made from the header's size.
  if (width > 0x7FFFFFFF || height > 0x7FFFFFFF ||
      !ZfilDecodeRows(bytes.data() + 16, bytes.size() - 16, width, height, nullptr)) {
    SetIoError(IO_FILE_BAD_FORMAT);
    return nullptr;
  }
  zBitmap* z = nullptr;
  try {
    z = new zBitmap(int(width), int(height));
  } catch (CXException*) {
    XDeleteThreadException();
    SetIoError(IO_FILE_NO_MEMORY);
    return nullptr;
  }
  // The same bytes have just passed the check, so the result is not tested again. Without pixels
  // the pointer is null and nothing is written.
  ZfilDecodeRows(bytes.data() + 16, bytes.size() - 16, width, height, z->GetPixels() ? &z->GetPixels()->v : nullptr);
  return ImageOf(z);
}

BitmapExport zIO::CheckBitmap(CLayerBitmap& layer, int& wanted, int& needed) {
  if (layer.GetLayerByType(BITMAP_Z) != nullptr) return BITMAP_EXPORT_AS_IS;
  wanted = 0;
  needed = int(LAYER_NEED_ANY | BITMAP_Z);
  return BITMAP_EXPORT_CONVERT;
}

bool zIO::Save(const CXTString<wchar_t>& fileName, CFrameBitmap& frames, int) {
  // Only the Z layer of the first frame is written; without one the save fails with its own error
  // code before the file is touched.
  CLayerBitmap* first = frames.GetFrameNbr() > 0 ? frames.GetFrame(0) : nullptr;
  Bitmap* layer = first != nullptr ? first->GetLayerByType(BITMAP_Z) : nullptr;
  if (layer == nullptr) {
    SetIoError(IO_FILE_NOTHING_TO_SAVE);
    return false;
  }
  const auto* depth = static_cast<const floatBitmap*>(layer);
  m_header[0] = m_header[1] = 1;
  m_header[2] = uint32_t(depth->GetWidth()), m_header[3] = uint32_t(depth->GetHeight());
  return WriteFileBytes(fileName, ZfilEncode(*depth));
}

// --- ZPIC ------------------------------------------------------------------------------------

zPicIO::zPicIO(CFileIo& io, int options) : C2DParser(io) {
  if (options == kOptionsOfProfile) options = ZPicLoadOptions::GetProfileOptions();
  // Options of 6, for example, convert the file, read it little-endian and keep the source.
  m_bDeleteAfterConversion = options & 1;
  m_bConvert = (options >> 1) & 1;
  m_bNTByteOrder = (options >> 2) & 1;
}

namespace {

// The size of the PIC picture of the same name beside a ZPIC file (a
// render writes both); false when there is none.
bool SizeOfSiblingPicture(const CXTString<wchar_t>& fileName, int& width, int& height) {
  CFileInfo info;
  info.Init(CFileNameSpec(fileName, FCC("ZPIC")), FILENAME_UNKNOWN);
  const CXTString<wchar_t> picture = info.GetPath() + info.GetNameWithoutExt() + L".pic";
  if (!fileExists(picture)) return false;
  IoFile file(true, 0);
  if (!file.OpenFile(picture, true)) return false;
  // Room for the 104 fixed bytes and up to (512 - 104) / 4 = 102 channel packets; the rows are not
  // needed for the size.
  uint8_t head[512];
  const unsigned int got = file.FileBufferRead(head, sizeof head);
  file.CloseFile();
  PicHeader header;
  if (!PicReadHeader(head, got, header) || header.width == 0 || header.height == 0) return false;
  width = header.width;
  height = header.height;
  return true;
}

}  // namespace

CLayerBitmap* zPicIO::Read(const CXTString<wchar_t>& fileName, int) {
  std::vector<uint8_t> bytes;
  if (!ReadFileBytes(fileName, bytes)) return nullptr;
  // One missing dimension is enough to look up both. If the lookup fails they stay as they were,
  // expected becomes 0 and the file is refused below.
  if (m_nWidth <= 0 || m_nHeight <= 0) SizeOfSiblingPicture(fileName, m_nWidth, m_nHeight);
  const unsigned long long length = bytes.size();
  const unsigned long long expected = (unsigned long long)(m_nWidth > 0 ? m_nWidth : 0) * (unsigned long long)(m_nHeight > 0 ? m_nHeight : 0) * 4;
  // A file may hold fewer rows than the height says, but not more data than the picture can take.
  if (length == 0 || length > expected) return nullptr;
  auto* z = new zBitmap(m_nWidth, m_nHeight);
  float* values = &z->GetPixels()->v;
  const size_t rowBytes = size_t(m_nWidth) * 4;
  // The starting value is also the depth given to a picture that is all background.
  float largest = 0.01f;
  int rowsRead = 0;
  for (int y = 0; size_t(y) * rowBytes < length; ++y) {
    // Missing whole rows are filled in later, but a row cut in the middle fails the read, and the
    // channel made above has to be released.
    if (length - size_t(y) * rowBytes < rowBytes) {  // a short row
      z->DeleteBitmap();
      return nullptr;
    }
    const uint8_t* row = bytes.data() + size_t(y) * rowBytes;
    for (int x = 0; x < m_nWidth; ++x) {
      const uint8_t* p = row + 4 * size_t(x);
      float v = FloatOf(m_bNTByteOrder ? Le32(p) : Be32(p));
      // Background keeps its -1 until the largest depth is known. The others lose their sign and
      // move up by 0.01, so -2 becomes 2.01 and none of them can be mistaken for the marker
      // afterwards.
      if (v != -1.0f) {
        v = v < 0 ? -v : v;
        // A value whose sum would pass the largest finite float is left unshifted, so the step
        // cannot turn it into infinity.
        if (v + 0.01f <= 3.4028234663852886e38f) v += 0.01f;
        if (v > largest) largest = v;
      }
      values[size_t(y) * size_t(m_nWidth) + size_t(x)] = v;
    }
    rowsRead = y + 1;
  }
  // Background and the rows the file does not hold are the farthest depth.
  const size_t count = z->GetPixelCount();
  // With a width of 4 and 2 of 3 rows read, the values from index 8 on are filled whatever they
  // hold; before that only the -1 markers are.
  for (size_t i = 0; i < count; ++i)
    if (i >= size_t(rowsRead) * size_t(m_nWidth) || values[i] == -1.0f) values[i] = largest;
  CLayerBitmap* image = ImageOf(z);
  // The converted file is a by-product: the picture is returned whether or not writing it
  // succeeds.
  if (m_bConvert) ConvertToZfil(fileName, *image);
  return image;
}

void zPicIO::ConvertToZfil(const CXTString<wchar_t>& fileName, CLayerBitmap& image) {
  CFileInfo info;
  info.Init(CFileNameSpec(fileName, FCC("ZPIC")), FILENAME_UNKNOWN);
  const CXTString<wchar_t> target = info.GetPath() + info.GetNameWithoutExt() + fileGetMainExtension(FCC("ZFIL"));
  C2DIo io(CFileNameSpec(target, FCC("ZFIL")), FILE_PARSER_SILENT, nullptr);
  CFrameBitmap frames(&image);
  bool saved = io.PrepareSaving(frames, 1) == IO_BITMAP_READY && io.Save(frames, 0);
  // The frame list is local while the image goes back to Read's caller, so it must be detached
  // before the list is destroyed.
  frames.DetachAll();
  // The source is removed only once its converted form has been saved; a failed conversion keeps
  // it.
  if (saved && m_bDeleteAfterConversion) {
    IoFile file(true, 0);
    if (file.OpenFile(fileName, true)) file.CloseAndDeleteFile();
  }
}

int zPicIO::LoadOptionsDialog(CWnd* parent) {
  // Silent, or nobody to ask: the values in force stand.
  if (IsSilentMode() || !IsDisplayOpen()) return 1;
  ZPicLoadOptions dialog(parent);
  dialog.DoModal();
  // Read uses these values, so the dialog has to run before it to have an effect.
  m_bDeleteAfterConversion = dialog.m_bDelete;
  m_bConvert = dialog.m_bConvert;
  m_bNTByteOrder = dialog.m_bNTByteOrder;
  return 1;
}

// --- PIC -----------------------------------------------------------------------------------------

bool PicReadHeader(const uint8_t* data, size_t size, PicHeader& header) {
  header = PicHeader();
  // The size test comes first because the fixed fields are read without further checks and the
  // packets start at byte 104.
  if (size < 104 || Be32(data) != kPicMagic || std::memcmp(data + 88, "PICT", 4) != 0) return false;
  header.width = Be16(data + 92);
  header.height = Be16(data + 94);
  size_t at = 104;
  // Each pass takes one 4-byte packet and the last has a zero chained byte. A chain that never
  // ends runs out of data and is refused.
  for (;;) {
    if (size - at < 4) return false;
    const uint8_t chained = data[at], bits = data[at + 1], type = data[at + 2], channels = data[at + 3];
    at += 4;
    if (bits != 8) return false;
    // Colour and alpha must come as separate packets. One packet for all four channels, 0xF0,
    // matches neither test, so by itself it leaves hasColour false and the picture is refused.
    if (channels == 0xE0) header.hasColour = true, header.colourMixed = type == 2;
    if (channels == 0x10) header.hasAlpha = true, header.alphaMixed = type == 2;
    if (chained == 0) break;
  }
  header.dataStart = at;
  // Only mixed run-length packets are decoded: other encodings are refused
  // as a bad format.
  return header.hasColour && header.colourMixed && (!header.hasAlpha || header.alphaMixed);
}

namespace {

// One row of one packet of n bytes per pixel; false when a literal or run
// passes the row's end or the data ends.
bool PicRow(const uint8_t* data, size_t size, size_t& at, int width, int n, uint8_t* row) {
  // A control byte below 128 is followed by that many plus one separate pixels, 128 by a 16-bit
  // run length, and a higher one starts a run of c - 127. With n = 3, a 5 is followed by 18 bytes,
  // while 130 repeats the next 3 bytes three times.
  for (int x = 0; x < width;) {
    if (at >= size) return false;
    const unsigned c = data[at++];
    if (c < 128) {
      const int count = int(c) + 1;
      if (count > width - x || (size - at) / size_t(n) < size_t(count)) return false;
      if (row) std::memcpy(row + size_t(x) * size_t(n), data + at, size_t(count) * size_t(n));
      at += size_t(count) * size_t(n);
      x += count;
      continue;
    }
    int count;
    if (c == 128) {
      if (size - at < 2) return false;
      // A count of 0 leaves x in place, but the packet still uses up bytes, so the loop ends at
      // the latest with the data.
      count = Be16(data + at);
      at += 2;
    } else {
      count = int(c) - 127;
    }
    if (count > width - x || size - at < size_t(n)) return false;
    if (row)
      for (int k = 0; k < count; ++k) std::memcpy(row + size_t(x + k) * size_t(n), data + at, size_t(n));
    at += size_t(n);
    x += count;
  }
  return true;
}

}  // namespace

bool PicDecodeRows(const uint8_t* data, size_t size, const PicHeader& header, uint8_t* colour, uint8_t* alpha) {
  size_t at = header.dataStart;
  const int width = header.width;
  for (int y = 0; y < header.height; ++y) {
    // Colour and alpha rows alternate in the file and share the offset at, so the alpha row must
    // be walked even when no alpha buffer is given, or the next colour row would start in the
    // wrong place.
    if (!PicRow(data, size, at, width, 3, colour ? colour + size_t(y) * size_t(width) * 3 : nullptr)) return false;
    if (header.hasAlpha && !PicRow(data, size, at, width, 1, alpha ? alpha + size_t(y) * size_t(width) : nullptr))
      return false;
  }
  return true;
}

CLayerBitmap* PicIO::Read(const CXTString<wchar_t>& fileName, int) {
  std::vector<uint8_t> bytes;
  if (!ReadFileBytes(fileName, bytes)) return nullptr;
  PicHeader header;
  const bool read = PicReadHeader(bytes.data(), bytes.size(), header);
  // A picture above the readers' limit is refused before its rows are
  // walked.
  const bool fits = !read || PictureWithinReadLimit(header.width, header.height);
  const bool ok = read && fits && PicDecodeRows(bytes.data(), bytes.size(), header, nullptr, nullptr);
  // The fields are set before the result is tested, so they describe the header even when the rows
  // are refused.
  m_nWidth = header.width, m_nHeight = header.height;
  m_bHasColour = header.hasColour, m_bColourMixed = header.colourMixed;
  m_bHasAlpha = header.hasAlpha, m_bAlphaMixed = header.alphaMixed;
  if (!ok) {
    // An unreadable header leaves fits true and so counts as a bad format; the memory code is kept
    // for pictures above the limit.
    SetIoError(fits ? IO_FILE_BAD_FORMAT : IO_FILE_NO_MEMORY);
    return nullptr;
  }
  rgbBitmap* colour = nullptr;
  alphaBitmap* alpha = nullptr;
  try {
    colour = new rgbBitmap(header.width, header.height);
    if (header.hasAlpha) alpha = new alphaBitmap(header.width, header.height);
  } catch (CXException*) {
    XDeleteThreadException();
    // If making the alpha channel fails, the colour channel already exists and belongs to nobody
    // else yet.
    DeleteMe(colour);
    SetIoError(IO_FILE_NO_MEMORY);
    return nullptr;
  }
  // The second walk writes rows of width x 3 and width bytes without gaps, so both channels must
  // store their pixels packed that way.
  PicDecodeRows(bytes.data(), bytes.size(), header, reinterpret_cast<uint8_t*>(colour->GetPixels()),
                alpha ? reinterpret_cast<uint8_t*>(alpha->GetPixels()) : nullptr);
  CLayerBitmap* image = ImageOf(colour);
  if (alpha) image->AddLayer(alpha);
  return image;
}
