// Start-up of the image library and the registration of its formats.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>
#include <unordered_map>
#include <vector>

#include "bitmapqorl/bitmaps/magick_bitmap.h"
#include "bitmapqorl/io2d/avi_dialogs.h"
#include "bitmapqorl/io2d/compress_options.h"
#include "bitmapqorl/io2d/magick_parser.h"
#include "qorltools/files/file_registry.h"
#include "qorltools/runtime/xplatform.h"
#include "qorltools/services/app_paths.h"

namespace {

bool g_registered = false;
bool g_started = false;

// The classes of the system's table.
const char* const kReadWrite[] = {
    "A   ", "AI  ", "AVS ", "B   ", "BGR ", "BGRA", "BIE ", "BMPM", "BRG ", "C   ", "CAL ", "CALS", "CIN ", "CMYA",
    "CMYK", "DCX ", "DIB ", "DPX ", "EPDF", "EPI ", "EPS ", "EPSF", "EPSI", "EPT ", "EPT2", "EPT3", "EXR ", "FAX ",
    "FITS", "FTS ", "G   ", "G3  ", "GBR ", "GIF ", "GIF8", "GRAY", "GRB ", "GROU", "HRZ ", "ICB ", "IPL ", "J2C ",
    "JBG ", "JBIG", "JNG ", "JP2 ", "JPC ", "JPEG", "JPG ", "JPX ", "K   ", "M   ", "MNG ", "MONO", "MTV ", "O   ",
    "OTB ", "P7  ", "PAL ", "PALM", "PAM ", "PBM ", "PCD ", "PCDS", "PCT ", "PCX ", "PDF ", "PDFA", "PGM ", "PICO",
    "PICT", "PJPE", "PM  ", "PNG ", "PNG2", "PNG3", "PNG8", "PNM ", "PPM ", "PS  ", "PTIF", "R   ", "RAS ", "RBG ",
    "RGB ", "RGBA", "RGBO", "SGI ", "SUN ", "TGA ", "TIF ", "TIF6", "TIFF", "UYVY", "VDA ", "VDB ", "VICA", "VIFF",
    "VST ", "WBMP", "XPM ", "XV  ", "Y   ", "YCBC", "YCBR", "YUV "};
const char* const kReadOnly[] = {
    "3FR ", "AFM ", "ART ", "ARW ", "BAY ", "CAPT", "CR2 ", "CRW ", "DCM ", "DCR ", "DDS ", "DFON", "DNG ", "EMF ",
    "ERF ", "FPX ", "INLI", "K25 ", "KDC ", "MAT ", "MEF ", "MRW ", "MSVG", "NEF ", "NRW ", "ORF ", "OTF ", "PEF ",
    "PES ", "PFA ", "PFB ", "PFM ", "PGX ", "PIX ", "PSB ", "PSD ", "PTX ", "PWP ", "RAF ", "RLE ", "RW2 ", "SCR ",
    "SCT ", "SFW ", "SR2 ", "SRF ", "STEG", "SVG ", "SVGZ", "TILE", "TIM ", "TTC ", "TTF ", "WMF ", "WMFW", "WMZ ",
    "WPG ", "X3F ", "XCF ", "XPS "};
const char* const kWriteOnly[] = {"BMP2", "BMP3", "CIP ", "CLIP", "CUR ", "EPS2", "EPS3", "ICO ", "ICON", "PS2 ", "PS3 "};

constexpr unsigned int Code(const char* c) { return MagickClassCode(c); }

const std::unordered_map<unsigned int, unsigned int>& AbilityTable() {
  static const std::unordered_map<unsigned int, unsigned int> table = [] {
    std::unordered_map<unsigned int, unsigned int> t;
    for (const char* c : kReadWrite) t[Code(c)] = 3;
    for (const char* c : kReadOnly) t[Code(c)] = 1;
    for (const char* c : kWriteOnly) t[Code(c)] = 2;
    return t;
  }();
  return table;
}

bool IsOneOf(unsigned int code, std::initializer_list<const char*> list) {
  for (const char* c : list)
    if (Code(c) == code) return true;
  return false;
}

// Every message of the library reaches the system as an exception of the
// call that failed: the library itself prints nothing and ends nothing.
void Quiet(const MagickCore::ExceptionType, const char*, const char*) {}

CXTString<wchar_t> Wide(const char* text) {
  CXTString<wchar_t> out;
  if (text == nullptr) return out;
  // The library's names and descriptions are ASCII; other bytes are taken
  // as Latin-1.
  for (const char* c = text; *c != 0; ++c) out += wchar_t(static_cast<unsigned char>(*c));
  return out;
}

// Classes of the system's table whose files the installed library reads
// under another of its names: the alias joins the extension list of the
// library's format, after its own name, so that a ".tif" file is handed to
// the coder "TIFF". A library that reports the alias itself keeps it.
struct FormatAlias {
  const char* alias;
  const char* name;
};
constexpr FormatAlias kAliases[] = {{"TIF", "TIFF"}, {"JPX", "JP2"}, {"PM", "XPM"}};

bool ListsExtension(const CXTString<wchar_t>& list, const CXTString<wchar_t>& extension) {
  const std::wstring items = L"|" + std::wstring(static_cast<const wchar_t*>(list)) + L"|";
  return items.find(L"|" + std::wstring(static_cast<const wchar_t*>(extension)) + L"|") != std::wstring::npos;
}

void AddAliases(std::vector<CFileExt>& records, const CMagickParser::FormatEntry* table, size_t count) {
  for (const FormatAlias& a : kAliases) {
    bool reported = false;
    for (size_t i = 0; i < count && !reported; ++i) reported = strcasecmp(table[i].name, a.alias) == 0;
    if (reported) continue;
    const CXTString<wchar_t> name = L"." + Wide(a.name);
    for (CFileExt& record : records)
      if (record.classId == CMagickParser::GetFormatClass(a.name) && ListsExtension(record.extensions, name)) {
        record.extensions += L"|." + Wide(a.alias);
        break;
      }
  }
}

}  // namespace

unsigned int CMagickParser::GetFormatClass(const char* name) {
  if (name == nullptr) return 0;
  if (strcasecmp(name, "tiff64") == 0) return FCC("TIF6");
  if (strcasecmp(name, "cmyka") == 0) return FCC("CMYA");
  if (strcasecmp(name, "clipboard") == 0) return FCC("CLPB");
  if (strcasecmp(name, "ycbcr") == 0) return FCC("YCBR");
  char padded[5] = {' ', ' ', ' ', ' ', 0};
  for (int i = 0; i < 4 && name[i] != 0; ++i) padded[i] = char(std::toupper(static_cast<unsigned char>(name[i])));
  const unsigned int code = Code(padded);
  return code == FCC("BMP ") ? FCC("BMPM") : code;
}

unsigned int CMagickParser::GetFormatAbilities(unsigned int classId) {
  const auto& table = AbilityTable();
  auto it = table.find(classId);
  return it == table.end() ? 0 : it->second;
}

void CMagickParser::SetResourceLimits() {
  // A hostile file gets no more than this: the pixels the readers' limit
  // allows, the pixel cache in memory up to 256 MiB and on disk up to 1 GiB;
  // no side above 16384 pixels.
  using namespace MagickCore;
  SetMagickResourceLimit(AreaResource, GetPictureReadLimit());
  SetMagickResourceLimit(MemoryResource, 256ull * 1024 * 1024);
  SetMagickResourceLimit(MapResource, 512ull * 1024 * 1024);
  SetMagickResourceLimit(DiskResource, 1024ull * 1024 * 1024);
  SetMagickResourceLimit(WidthResource, 16384);
  SetMagickResourceLimit(HeightResource, 16384);
}

namespace {
// Installed once: a hook set later (by a test) is not replaced.
bool g_dialogHookInstalled = false;
}  // namespace

void CMagickParser::InitMagick() {
  // The library's coders and delegates are the system's: the search path of
  // programs stays as it is.
  if (!g_started) {
    const CXTString<wchar_t> folder = GetApplicationPath(true);
    const CXTString<wchar_t> program = GetApplicationPath(false);
    const std::string narrowFolder = xHostPath(folder), narrowProgram = xHostPath(program);
    MagickCore::SetClientName("Bitmap Keeper");
    MagickCore::SetClientPath(narrowFolder.c_str());
    MagickCore::MagickCoreGenesis(narrowProgram.c_str(), MagickCore::MagickFalse);
    MagickCore::SetWarningHandler(Quiet);
    MagickCore::SetErrorHandler(Quiet);
    MagickCore::SetFatalErrorHandler(reinterpret_cast<MagickCore::FatalErrorHandler>(Quiet));
    SetResourceLimits();
    g_started = true;
  }
  RegisterFiles();
  // The save options dialogs the parser offers.
  if (!g_dialogHookInstalled) {
    SetOptionsDialogHook(&ShowImageLibrarySaveOptions);
    InstallAviDialogs();
    g_dialogHookInstalled = true;
  }
}

void CMagickParser::DestroyMagick() {}

unsigned int CMagickParser::GetCoderAbilities(const char* name, bool raw, bool decoder, bool encoder) {
  unsigned int abilities = GetFormatAbilities(GetFormatClass(name));
  if (raw || !decoder) abilities &= ~1u;
  if (!encoder) abilities &= ~2u;
  return abilities;
}

void CMagickParser::RegisterFiles() {
  // Once per registry: a registry closed and made afresh (the libraries
  // closed and started again) holds the built-in types only, and takes the
  // image library's types again.
  if (g_registered && fileGetLoader(L"x.png") == FILE_CODE_MAGICK) return;
  // The table holds what the library reports of its coders; asking the
  // library itself would open every one of its coder modules.
  size_t count = 0;
  const FormatEntry* table = GetFormatTable(count);
  std::vector<CFileExt> records;
  std::unordered_map<std::wstring, size_t> byDescription;
  for (size_t i = 0; i < count; ++i) {
    const FormatEntry& info = table[i];
    unsigned int classId = GetFormatClass(info.name);
    const unsigned int abilities = info.abilities;
    if (abilities == 0) continue;
    CXTString<wchar_t> description = Wide(info.description);
    if (classId == FCC("CUR ")) {
      classId = FCC("CURS");
      description = L"Microsoft Cursor Files";
    } else if (classId == FCC("ICO ") || classId == FCC("ICON")) {
      classId = FCC("ICON");
    }
    const std::wstring key(static_cast<const wchar_t*>(description));
    auto found = byDescription.find(key);
    CFileExt* record;
    if (found == byDescription.end()) {
      byDescription.emplace(key, records.size());
      records.emplace_back();
      record = &records.back();
      record->description = description;
      record->extensions = L"." + Wide(info.name);
      record->classId = classId;
      unsigned int flags = 0;
      if (IsOneOf(classId, {"PHOT", "PNG ", "TIF ", "TIFF", "PDF ", "JPEG", "PCD ", "BMPM", "FPX ", "GIF ", "ICB "}))
        flags = 0x10;
      else if (classId == FCC("STEG"))
        flags = 0x04;
      if (IsOneOf(classId, {"PNG ", "PSB ", "PSD ", "MPEG", "PDF ", "MNG ", "JPC ", "JPEG", "JP2 ", "EPS3", "FPX ", "GIF "}))
        flags |= 0x80;
      flags |= info.adjoin ? 0x3400 : 0x1000;
      record->properties = flags;
    } else {
      record = &records[found->second];
      record->extensions += L"|." + Wide(info.name);
    }
    if (abilities & 1) record->loader = FILE_CODE_MAGICK, record->properties |= 1;
    if (abilities & 2) record->saver = FILE_CODE_MAGICK, record->properties |= 2;
  }
  AddAliases(records, table, count);
  for (CFileExt& record : records) fileRegisterFile(record);
  g_registered = true;
}
