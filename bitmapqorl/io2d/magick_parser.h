// The image-library parser: every image format that the system does not
// read or write with a parser of its own goes through the image library.
// Its start-up prepares the library for the process (errors come back only
// as exceptions, resource limits cap what a hostile file can take) and
// registers the library's formats as file types by the system's own
// classification of formats, with the loader and saver 'MAGI'.
#pragma once

#include <string>

#include "bitmapqorl/bitmaps/magick_bitmap.h"
#include "bitmapqorl/io2d/two_d_io.h"

// The loader and saver code of the image-library parser.
inline constexpr unsigned int FILE_CODE_MAGICK = FCC("MAGI");

// The class code of four characters given at run time (FCC takes literals).
constexpr unsigned int MagickClassCode(const char* c) {
  return unsigned(uint8_t(c[0])) << 24 | unsigned(uint8_t(c[1])) << 16 | unsigned(uint8_t(c[2])) << 8 |
         unsigned(uint8_t(c[3]));
}

class CMagickParser : public C2DParser {
 public:
  explicit CMagickParser(CFileIo& manager) : C2DParser(manager) {}

  // Reads frame of the file (0 first): a new image, or null with the error
  // recorded (null without an error beyond the last frame).
  CLayerBitmap* Read(const CXTString<wchar_t>& name, int frame) override;
  void SetNeededBitmapSize(int width, int height, bool shrink) override {
    m_nNeededWidth = width, m_nNeededHeight = height, m_bShrink = shrink;
  }
  BitmapExport CheckBitmap(CLayerBitmap& layers, int& wanted, int& needed) override;
  // Writes the frames into one file (several images when the format holds
  // them); firstIndex is the driver's file number.
  bool Save(const CXTString<wchar_t>& name, CFrameBitmap& frames, int firstIndex) override;

  // Asks for the save options of the compression and JPEG classes unless
  // the first frame's quality was chosen already.
  IoShowDialog MustShowDialog(CFrameBitmap* frames) override;
  // The compression or JPEG options dialog for those classes (through the
  // dialog hook); true without a dialog for the others.
  bool SaveOptionsDialog(CFrameBitmap* frames, int count) override;
  // The current save options of the driver in words; empty for classes
  // without options.
  CXTString<wchar_t> GetParametersInfo();
  using C2DParser::GetParametersInfo;

  // The option dialogs of the save classes: called with the class, the
  // first frame, the driver's option bag and the parent window; true when
  // the user accepted. Installed by the dialog code; without it no dialog
  // is shown and the options stay as they are.
  using OptionsDialogHook = bool (*)(unsigned int classId, CLayerBitmap* first, CCustomData& options, CWnd* parent);
  static void SetOptionsDialogHook(OptionsDialogHook hook);
  // The notice shown once per process when a PostScript or metafile class
  // is used without Ghostscript: title and HTML message. Installed by the
  // notification dialog's code; without it nothing is shown.
  using NoticeHook = void (*)(const CXTString<wchar_t>& title, const CXTString<wchar_t>& message);
  static void SetNoticeHook(NoticeHook hook);
  // Offers the missing-Ghostscript notice (once per process, never on a
  // silent thread).
  void MagickCheckDelegates() const;

  // Reads an image held in memory in the given coder's format; null with
  // the error recorded.
  magickBitmap* LoadFromMemory(const void* data, size_t length, const char* format);
  // The same, the picture then re-tagged with the colourspace unless it is
  // 0 (grey pictures also typed grey).
  magickBitmap* LoadFromMemory(const void* data, size_t length, const char* format,
                               MagickCore::ColorspaceType colorspace);
  // A new blob holding a copy of the bytes; DeleteBlob takes null too.
  static Magick::Blob* GetBlob(const void* data, size_t length) { return new Magick::Blob(data, length); }
  static void DeleteBlob(Magick::Blob* blob) { delete blob; }
  // Writes the bitmap's picture in the format (a registered extension
  // without its dot); a new[] block the caller deletes.
  bool SaveToMemory(Bitmap* bitmap, unsigned char*& data, size_t& length, const char* format);
  // The same for a layer set: the layer the format wants, its alpha and
  // the set's attributes.
  bool SaveToMemory(CLayerBitmap& layers, unsigned char*& data, size_t& length, const char* format);

  // The image the next read goes into, with the size and density hints of
  // the file's class; null when the class cannot be read.
  Magick::Image* MagickPrepareReadImage(int frame, int sceneCount);
  // The coder a file of the class is read (use 1) or written (use 2) with
  // ("PNG"); empty when the class is not the image library's for that use.
  static std::string GetCoderName(unsigned int classId, unsigned int use);
  // True when the library format (its coder name) is offered by the
  // system's table for reading (use 1) or writing (use 2) and the library
  // has that coder.
  static bool IsLibraryFormat(const char* format, unsigned int use);
  // Ghostscript reads PostScript and PDF; without it these are refused.
  static bool IsGhostscriptAvailable();

  // Starts the library, builds the image attribute table and registers the
  // formats; once per process through the bitmap library's start count.
  // No coder module is opened here: the library opens a format's module the
  // first time a file of it is read or written.
  static void InitMagick();
  // Registers the library's formats once per process, from the format table.
  static void RegisterFiles();

  // One format of the library as the system offers it: the coder's name, its
  // description, what is offered (1 reading, 2 writing) and whether one
  // file holds several images.
  struct FormatEntry {
    const char* name;
    const char* description;
    unsigned char abilities;
    bool adjoin;
  };
  // Every format of the installed library that the system offers, in the
  // library's order of names (the order file-type lists show).
  static const FormatEntry* GetFormatTable(size_t& count);
  // What the system offers for a coder of the library: the abilities of its
  // class less what the coder lacks (a raw pixel dump needs its size given
  // and is offered for writing only).
  static unsigned int GetCoderAbilities(const char* name, bool raw, bool decoder, bool encoder);
  // Called at the bitmap library's last shut-down. The library's state is
  // kept for the process (images may outlive the bitmap library, and a later
  // start-up finds it ready): nothing is torn down here.
  static void DestroyMagick();

  // The class code of a library format name ("JPEG" -> 'JPEG', "BMP" ->
  // 'BMPM', "tiff64" -> 'TIF6').
  static unsigned int GetFormatClass(const char* name);
  // What the system's table offers for a class: 1 reading, 2 writing.
  static unsigned int GetFormatAbilities(unsigned int classId);
  // The resource limits every read and write runs under.
  static void SetResourceLimits();

 protected:
  CLayerBitmap* MagickReleaseReadImage(Magick::Image* image);
  void InheritFromMagickImage(CLayerBitmap* layers, const Magick::Image& image) const;
  void InheritFromLayerBitmap(Magick::Image& image, const CLayerBitmap& layers) const;
  // The error of a failed call: its text (a generic one when empty), or
  // cancellation when the thread is marked for it.
  void HandleErrorException(CXTString<wchar_t> text, bool cancelAware);
  unsigned int GetFileClass() const;
  // The layer to write (and the alpha beside it, made when needed).
  Bitmap* GetBitmapToExport(CLayerBitmap& layers, alphaBitmap*& alpha, bool& alphaCreated);

 private:
  // Runs a write; a library error is reported and gives false, a warning
  // counts as success.
  template <class F>
  bool Reported(F write);

  bool m_bShrink = false;
  int m_nNeededWidth = -1;
  int m_nNeededHeight = -1;
};
