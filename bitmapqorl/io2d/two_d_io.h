// The 2D I/O driver and the interface of its format parsers.
//
// C2DIo is the one entry through which image files are read and written: it
// picks a C2DParser from the file's class, decides on the option dialogs,
// reads one frame at a time into a new CLayerBitmap, and saves a
// CFrameBitmap, adding the layers a format needs by conversion (and taking
// them away again afterwards) and numbering the files of single-image
// types when several frames are saved.
//
// Reading: PrepareReading, optionally SetNeededBitmapSize and
// SetBackgroundColor, then Read(frame) per frame. Saving: PrepareSaving,
// then Save.
#pragma once

#include <cstdint>
#include <vector>

#include "bitmapqorl/bitmaps/layer_bitmap.h"
#include "qorltools/files/file_io.h"

enum IoBitmapResult : int {
  IO_BITMAP_FAILED = 0,     // an I/O error is recorded
  IO_BITMAP_READY = 1,
  IO_BITMAP_CANCELLED = 2,  // a dialog was refused
};

enum BitmapExport : int {
  BITMAP_EXPORT_AS_IS = 1,     // 0 counts alike
  BITMAP_EXPORT_CONVERT = 2,   // after adding the wanted layer
  BITMAP_EXPORT_REFUSED = 3,
};

// The key of the bitmap data bag inside the driver's option bag.
inline constexpr unsigned int kBitmapDataKey = FCC("2DBP");

class C2DIo;

class C2DParser : public CFileParser {
 public:
  explicit C2DParser(CFileIo& manager) : CFileParser(manager) {}
  C2DParser(const C2DParser&) = default;
  C2DParser& operator=(const C2DParser&) = default;
  ~C2DParser() override = default;

  virtual IoShowDialog MustShowDialog(CFrameBitmap* frames);
  virtual CXTString<wchar_t> GetParametersInfo(const CCustomData& options);
  virtual bool LoadOptionsDialog() { return true; }
  virtual IoBitmapResult PrepareReading(const CXTString<wchar_t>&) { return IO_BITMAP_READY; }
  // A new image the caller owns, or null with the error recorded.
  virtual CLayerBitmap* Read(const CXTString<wchar_t>&, int) { return nullptr; }
  virtual void SetNeededBitmapSize(int, int, bool) {}
  virtual void SetBackgroundColor(unsigned long) {}
  virtual bool SaveOptionsDialog(CFrameBitmap*, int) { return true; }
  // Whether the image can be saved: wanted names the layer to add (with the
  // any-of bit), needed the layers that must be there.
  virtual BitmapExport CheckBitmap(CLayerBitmap&, int&, int&) { return BITMAP_EXPORT_REFUSED; }
  virtual IoBitmapResult PrepareSaving(const CXTString<wchar_t>&, CFrameBitmap&, int) { return IO_BITMAP_READY; }
  virtual bool Save(const CXTString<wchar_t>& fileName, CFrameBitmap& frames, int firstIndex);
  // Saves one image through a temporary one-frame list; the image stays the
  // caller's.
  bool Save(const CXTString<wchar_t>& fileName, CLayerBitmap& layer, int index);

 protected:
  void SetIoError(IO_FILE_RESULT code) { m_manager->SetIoError(code, nullptr, IoLogInfo::levelError); }
  // The whole file; false with -1 recorded when it cannot be opened or
  // read (-4 when it cannot be held in memory).
  bool ReadFileBytes(const CXTString<wchar_t>& fileName, std::vector<uint8_t>& bytes);
  // Writes the bytes as the whole file; false with -1 recorded (unless
  // silent) when it cannot be written.
  bool WriteFileBytes(const CXTString<wchar_t>& fileName, const std::vector<uint8_t>& bytes);

  int32_t m_nValue = 0;
};

class C2DIo : public CFileIo {
 public:
  // The file's name and class among an image's attributes, as every read
  // leaves them (what a movie player's frames carry too).
  static void SetFileAttributes(CCustomData& data, const CXTString<wchar_t>& name, unsigned int classId);
  C2DIo(const CFileNameSpec& file, unsigned int flags, CWnd* parent);
  C2DIo(unsigned int classId, unsigned int flags, CWnd* parent);
  ~C2DIo() override;

  CFileParser* InitParser() override;
  C2DParser* GetParser() const { return dynamic_cast<C2DParser*>(m_parser); }

  IoBitmapResult PrepareReading();
  CLayerBitmap* Read(int frame);
  IoBitmapResult PrepareSaving(CFrameBitmap& frames, int frameCount);
  bool Save(CFrameBitmap& frames, int firstIndex);
  bool Save(CLayerBitmap& layer, int firstIndex);
  void SetNeededBitmapSize(int width, int height, bool shrink);
  void SetBackgroundColor(unsigned long colour);
  // The frames of the save under way (the file's images, or the files of
  // a numbered series).
  int GetFrameCount() const { return m_nFrameCount; }
  void GetBitmapData(CCustomData& out) const;
  void SetBitmapData(const CCustomData& data);

  static bool DisplayFormatDialog(unsigned int classId, bool loading, int frameCount, CFrameBitmap* frames,
                                  CCustomData* options, CWnd* parent);
  static CXTString<wchar_t> GetParametersInfo(const CCustomData& options, unsigned int classId, bool loading);

  // The option-dialog decision (exposed for the format chooser).
  IoShowDialog MustShowDialog(CFrameBitmap* frames);

 protected:
  bool LoadOptionsDialog();
  bool SaveOptionsDialog(CFrameBitmap* frames, int frameCount);
  bool PrepareBitmapToSave(CFrameBitmap& frames);
  void ReleaseBitmapToSave(bool saved);
  void InitBitmapToSave() {}
  void GetParserParametersFromBitmap(CFrameBitmap* frames);
  void SetParserParametersToBitmap(CFrameBitmap* frames, IoShowDialog shown);
  void UpdateName(int number);

 private:
  struct _convertedBitmap {
    CLayerBitmap* frame;
    Bitmap* layer;
  };
  C2DParser* MakeParser();
  void ReportUnlessSilent();
  void SetFileAttributes(CCustomData& data) const;

  CXArray<_convertedBitmap, const _convertedBitmap&> m_converted;
  bool m_bShrink = false;
  int m_nNeededWidth = -1;
  int m_nNeededHeight = -1;
  int m_nFrameCount = 0;
};
