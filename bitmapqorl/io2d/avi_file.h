// AVI movies ('AVI '): single frames of the first video stream are read,
// a list of frames is written as one video stream.
//
// Uncompressed streams (8-bit palette, 24 and 32 bits) are read and written
// by the library itself; a stream of any other codec is decoded through
// libavformat/libavcodec, and a movie saved with a compressor code ('COMP')
// is encoded through libavcodec with the encoder registered for that code.
//
// Layout of a written uncompressed movie (RIFF, little-endian; a chunk is a
// four-character id, a 32-bit length of its data, the data, a pad byte when
// the length is odd; a LIST's data starts with its own four-character type):
//   "RIFF" length "AVI "
//     "LIST" length "hdrl"
//       "avih" 56: u32 microseconds per frame (1000000 / rate), u32 bytes
//                  per second (largest frame chunk x rate), u32 padding 0,
//                  u32 flags 0x10 (has index), u32 frames, u32 initial 0,
//                  u32 streams 1, u32 suggested buffer (largest frame
//                  chunk), u32 width, u32 height, 16 bytes zero
//       "LIST" length "strl"
//         "strh" 56: "vids", "DIB ", u32 flags 0, u16 priority 0, u16
//                    language 0, u32 initial 0, u32 scale 1, u32 rate, u32
//                    start 0, u32 length (frames), u32 suggested buffer,
//                    u32 quality 0xFFFFFFFF, u32 sample size 0, i16 frame
//                    rectangle left 0, top 0, right width, bottom height
//         "strf" 40 + 4 x colours: the bitmap information header (size 40,
//                    width, height (rows bottom-up), planes 1, bits 8 or
//                    24, compression 0, image size, 0, 0, colours used
//                    (8 bits only), 0) and the palette (blue, green, red, 0)
//   "JUNK" (8 bits) the rest of the room kept for a 256-colour palette
//     "LIST" length "movi"
//       per frame: "00pc" (8 bits, when the frame's palette is not the one
//                  in force: u8 first entry 0, u8 entries (0 for 256), u16
//                  flags 0, then red, green, blue, 0 per entry), then
//                  "00db" with the rows bottom-up, each padded to 4 bytes
//     "idx1" 16 per chunk: id, flags (0x10 key frame for "00db", 0x100 for
//            "00pc"), offset of the chunk from the "movi" type, data length
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bitmapqorl/io2d/two_d_io.h"

class CWnd;
struct AviDecoder;

// --- the RIFF structure ---------------------------------------------------------------

// Random access to the bytes of a movie.
class AviSource {
 public:
  virtual ~AviSource() = default;
  virtual uint64_t Size() const = 0;
  // False when the range is not all inside the source.
  virtual bool Read(uint64_t offset, void* out, size_t count) = 0;
};

class AviMemorySource : public AviSource {
 public:
  AviMemorySource(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
  uint64_t Size() const override { return m_size; }
  bool Read(uint64_t offset, void* out, size_t count) override;

 private:
  const uint8_t* m_data;
  size_t m_size;
};

class AviFileSource : public AviSource {
 public:
  // Null when the file cannot be opened.
  static std::unique_ptr<AviFileSource> Open(const std::string& path);
  ~AviFileSource() override;
  uint64_t Size() const override { return m_size; }
  bool Read(uint64_t offset, void* out, size_t count) override;

 private:
  AviFileSource(FILE* f, uint64_t size) : m_file(f), m_size(size) {}
  FILE* m_file;
  uint64_t m_size;
};

struct AviChunk {
  uint32_t id = 0;
  uint64_t offset = 0;  // of the data
  uint32_t size = 0;
};

// What a movie's headers say of its first video stream, and where its
// chunks are.
struct AviMovie {
  int streamNumber = -1;  // among the file's streams
  uint32_t handler = 0;
  uint32_t scale = 1, rate = 0, start = 0, length = 0;
  int16_t frame[4] = {0, 0, 0, 0};  // left, top, right, bottom
  // The stream format.
  int32_t width = 0, height = 0;  // height below 0: rows top-down
  uint16_t bitCount = 0;
  uint32_t compression = 0;
  uint32_t coloursUsed = 0;
  std::vector<uint8_t> format;     // the whole "strf" data
  std::vector<uint32_t> palette;   // 0x00RRGGBB, 8 bits and fewer
  // The stream's frame chunks and palette changes in file order.
  std::vector<AviChunk> chunks;
  std::vector<uint32_t> frameChunk;  // index into chunks of frame i
  // Whether the library reads the frames itself.
  bool Uncompressed() const;
  int MovieWidth() const { return frame[2] - frame[0]; }
  int MovieHeight() const { return frame[3] - frame[1]; }
};

enum : int {
  AVI_OK = 0,
  AVI_NOT_RIFF = 1,   // not an AVI file
  AVI_BAD_CHUNK = 2,  // a chunk runs past its container
  AVI_NO_VIDEO = 3,   // no video stream, or its headers are missing or short
};

// Reads the headers and the chunk list of the first video stream. An AVI_
// code; nothing is allocated beyond what the source holds.
int AviParse(AviSource& source, AviMovie& movie);
// Frame i (from the stream's first) of an uncompressed stream as a new
// image, or null when the frame is missing or its chunk is short.
CLayerBitmap* AviDecodeFrame(AviSource& source, const AviMovie& movie, int frame);

// Writes an uncompressed movie in the layout above, to a temporary file
// beside the destination that replaces it on Close: an old file of that
// name stays as it was when the movie cannot be completed.
class AviWriter {
 public:
  AviWriter() = default;
  ~AviWriter();
  AviWriter(const AviWriter&) = delete;
  AviWriter& operator=(const AviWriter&) = delete;

  // False when the file cannot be created.
  bool Create(const std::string& path, int width, int height, int rate, int depth, int frameCount);
  // One frame: rows bottom-up, 4-byte padded, of the movie's depth; for 8
  // bits its palette (0x00RRGGBB, at most 256).
  bool WriteFrame(const std::vector<uint8_t>& rows, const std::vector<uint32_t>& palette);
  // Writes the index and the sizes and moves the file into place.
  bool Close();
  // Drops the movie: the temporary file is removed.
  void Abort();
  bool IsOpen() const { return m_file != nullptr; }
  int GetDepth() const { return m_depth; }

 private:
  bool Put(const void* bytes, size_t count);
  bool PutChunk(uint32_t id, const std::vector<uint8_t>& data, uint32_t flags);

  FILE* m_file = nullptr;
  std::string m_path, m_temp;
  int m_width = 0, m_height = 0, m_rate = 25, m_depth = 24, m_frameCount = 0;
  uint32_t m_frames = 0, m_largest = 0;
  uint64_t m_moviType = 0, m_position = 0;
  bool m_failed = false;
  bool m_formatWritten = false;
  std::vector<uint32_t> m_palette;        // the one in force
  std::vector<uint32_t> m_streamPalette;  // the first frame's, in the stream format
  std::vector<uint8_t> m_index;
};

// The frame as rows of a device-independent bitmap: bottom-up, 4-byte
// padded, blue-green-red at 24 bits, palette indexes at 8 (palette filled).
std::vector<uint8_t> AviFrameRows(const Bitmap& frame, int depth, std::vector<uint32_t>& palette);

// --- the save options ------------------------------------------------------------------

// The save options of a movie, as the option bag holds them.
struct AviOptions {
  int width = 720, height = 576, rate = 25;
  unsigned colours = 256;
  unsigned long compressor = 0;
  long quality = -1, dataRate = 300, keyRate = 15;
  int depth = 24;
  unsigned toPalette = 0, keepSize = 0;
  bool keepProportions = true;
  unsigned long background = 0;
  unsigned dither = 0, mode = 0;

  void Read(const CCustomData& bag);
  void Write(CCustomData& bag) const;
};

// The logic of the "AVI Settings" dialog (template 7174): its values, the
// keys it keeps and the linked width and height. A window shows it through
// the hook of aviIO.
class CAviDlg {
 public:
  enum : int {
    kDepth24 = 7075,
    kDepth8 = 7076,
    kSettings = 7057,
    kRate = 7079,
    kWidth = 7082,
    kHeight = 7077,
    kKeepProportions = 7103,
    kResize = 7080,
    kCrop = 7081,
    kColour = 7074,
    kPick = 7078,
  };

  // Width and height from the first frame (720 x 576 without one; 'WIDY'
  // and 'HEIG' are not read), the rest from the options.
  void InitData(const CCustomData& options, CLayerBitmap* first);
  void SaveData(CCustomData& options) const;
  // After a control changed: a value below 1 is refused (false, nothing
  // kept); with keep proportions a new width or height sets the other.
  bool VerifyData(int control, int value);
  bool SettingsEnabled() const { return m_toPalette != 0; }

  int m_width = 720, m_height = 576, m_rate = 25;
  bool m_keepProportions = true;
  unsigned m_toPalette = 0, m_keepSize = 0;
  unsigned long m_background = 0;

 private:
  int m_frameWidth = 0, m_frameHeight = 0;
};

// --- the parser ---------------------------------------------------------------------------

class aviIO : public C2DParser {
 public:
  explicit aviIO(CFileIo& io);
  ~aviIO() override;
  aviIO(const aviIO&) = delete;
  aviIO& operator=(const aviIO&) = delete;

  // The options dialog is required for a save only: a movie is read
  // without options, silently as well.
  IoShowDialog MustShowDialog(CFrameBitmap*) override {
    return GetIoMgr()->IsLoading() ? IO_DIALOG_NONE : IO_DIALOG_REQUIRED;
  }
  IoBitmapResult PrepareReading(const CXTString<wchar_t>& fileName) override;
  CLayerBitmap* Read(const CXTString<wchar_t>& fileName, int frame) override;
  bool SaveOptionsDialog(CFrameBitmap* frames, int count) override;
  BitmapExport CheckBitmap(CLayerBitmap&, int&, int&) override { return BITMAP_EXPORT_AS_IS; }
  IoBitmapResult PrepareSaving(const CXTString<wchar_t>& fileName, CFrameBitmap& frames, int count) override;
  bool Save(const CXTString<wchar_t>& fileName, CFrameBitmap& frames, int firstIndex) override;
  using C2DParser::Save;

  // The length of the video stream in frames.
  int GetFrameNbr() const;
  // Its frames per second (rate / scale of the stream); 0 when unknown.
  double GetFrameRate() const;
  // Opens the movie and its video stream as for reading; 1 when done.
  int PrepareModify(const CXTString<wchar_t>& fileName);
  // The frame as it goes into the movie: a copy or conversion (deleteAfter
  // set) or the frame's own colour layer; null without a colour layer.
  Bitmap* PrepareBitmap(CLayerBitmap& layer, int& deleteAfter) const;
  // Finishes the movie being written and closes the one being read.
  void CloseMovieFile();

  // Runs the dialog on the first frame; false when cancelled.
  using OptionsDialogHook = bool (*)(CAviDlg& dialog, CLayerBitmap* first, CCustomData& options, CWnd* parent);
  static void SetOptionsDialogHook(OptionsDialogHook hook);

  // The compressor chooser, titled "Choose your AVI compressor": it sees
  // the movie's size and depth and the current choice (code 0: full
  // frames) and changes it; false when cancelled. Without one the
  // options' compressor stays chosen.
  struct Compressor {
    unsigned long code = 0;
    long quality = -1, dataRate = 300, keyRate = 15;
  };
  using CompressorChooserHook = bool (*)(Compressor& choice, int width, int height, int depth, CWnd* parent);
  // Left uninstalled by the programs: the chooser is the video system's
  // own compressor dialog, which this system has not; the codec of the
  // options stands, and the tests install one to play the user.
  static void SetCompressorChooserHook(CompressorChooserHook hook);
  // Lets the user choose the compressor; a compressor that keeps more or
  // fewer bits than the movie's depth is questioned, and kept with the
  // depth changed when the user does not choose another. 0 when cancelled.
  int ChooseCompressor(int width, int height, int& depth, CWnd* parent, Compressor& choice);

 private:
  AviOptions m_options;
  // Reading.
  std::unique_ptr<AviSource> m_source;
  AviMovie m_movie;
  std::string m_readPath;
  AviDecoder* m_decoder = nullptr;
  // Writing.
  AviWriter m_writer;
  struct AviEncoder* m_encoder = nullptr;
};
