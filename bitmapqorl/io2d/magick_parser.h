// The image-library parser: every image format that the system does not
// read or write with a parser of its own goes through the image library.
// Its start-up prepares the library for the process (errors come back only
// as exceptions, resource limits cap what a hostile file can take) and
// registers the library's formats as file types by the system's own
// classification of formats, with the loader and saver 'MAGI'.
#pragma once

#include "bitmapqorl/io2d/two_d_io.h"

// The loader and saver code of the image-library parser.
inline constexpr unsigned int FILE_CODE_MAGICK = FCC("MAGI");

class CMagickParser : public C2DParser {
 public:
  explicit CMagickParser(CFileIo& manager) : C2DParser(manager) {}

  // Starts the library, builds the image attribute table and registers the
  // formats; once per process through the bitmap library's start count.
  static void InitMagick();
  // Registers the library's formats once per process.
  static void RegisterFiles();
  // Stops the library; no image-library call may follow.
  static void DestroyMagick();

  // The class code of a library format name ("JPEG" -> 'JPEG', "BMP" ->
  // 'BMPM', "tiff64" -> 'TIF6').
  static unsigned int GetFormatClass(const char* name);
  // What the system's table offers for a class: 1 reading, 2 writing.
  static unsigned int GetFormatAbilities(unsigned int classId);
  // The resource limits every read and write runs under.
  static void SetResourceLimits();
};
