// One registered file type of the file-type registry.
#pragma once

#include "qorltools/runtime/fourcc.h"
#include "qorltools/runtime/xstring.h"

// The calls of an I/O plug-in's entry: 0 declares the file types it
// handles, 1 creates the parser of an I/O manager.
enum IoPluginMode : unsigned int {
  IOPLUGIN_DECLARE_TYPES = 0,
  IOPLUGIN_CREATE_PARSER = 1,
};

// The init callback of the I/O plug-in that handles a type.
using InitIoCallback = bool (*)(IoPluginMode mode, void* data);

// Property bits (the low 12 bits of a type's properties).
inline constexpr unsigned int FILE_PROP_READ = 0x1;
inline constexpr unsigned int FILE_PROP_WRITE = 0x2;
inline constexpr unsigned int FILE_PROP_READ_MASK = 0x5;   // either read ability
inline constexpr unsigned int FILE_PROP_WRITE_MASK = 0xA;  // either write ability
inline constexpr unsigned int FILE_PROP_COMMON = 0x10;
inline constexpr unsigned int FILE_PROP_WRITE_DIALOG = 0x80;
inline constexpr unsigned int FILE_PROP_MULTI_FRAME = 0x400;
inline constexpr unsigned int FILE_PROP_PREFERRED = 0x800;
inline constexpr unsigned int FILE_PROP_MASK = 0xFFF;

// Kind bits (the properties with the low 12 bits cleared).
inline constexpr unsigned int FILE_KIND_IMAGE = 0x1000;
inline constexpr unsigned int FILE_KIND_ANIMATION = 0x2000;
inline constexpr unsigned int FILE_KIND_3D = 0x4000;
inline constexpr unsigned int FILE_KIND_AUDIO = 0x8000;
inline constexpr unsigned int FILE_KIND_VIDEO = 0x10000;
inline constexpr unsigned int FILE_KIND_DOCUMENT = 0x20000;
inline constexpr unsigned int FILE_KIND_ARCHIVE = 0x40000;
inline constexpr unsigned int FILE_KIND_FOLDER = 0x100000;

// Codes of the components that load and save a type.
inline constexpr unsigned int FILE_CODE_NONE = FCC("UNKN");
inline constexpr unsigned int FILE_CODE_KELVANE = FCC("KELV");
// The class code of a folder.
inline constexpr unsigned int FILE_CLASS_FOLDER = FCC("FLDR");

// A file type: filled directly by the code that registers it.
class CFileExt {
 public:
  CFileExt() = default;

  // Empty texts, class 0, properties 0, loader and saver 'UNKN', no callback.
  void Init() { *this = CFileExt(); }

  CXTString<wchar_t> GetDescription() const { return description; }
  CXTString<wchar_t> GetExtension() const { return extensions; }
  unsigned int GetClass() const { return classId; }
  unsigned int GetProperties() const { return properties; }
  unsigned int GetKindOf() const { return properties & ~FILE_PROP_MASK; }
  unsigned int GetLoader() const { return loader; }
  unsigned int GetSaver() const { return saver; }

  // Text shown to users ("Bmp files"); the registry puts the main
  // extension in front of it ("BMP - Bmp files").
  CXTString<wchar_t> description;
  // Extensions with their dot separated by '|'; the first is the main one.
  CXTString<wchar_t> extensions;
  unsigned int classId = 0;
  unsigned int properties = 0;
  unsigned int loader = FILE_CODE_NONE;
  unsigned int saver = FILE_CODE_NONE;
  InitIoCallback initIo = nullptr;
};
