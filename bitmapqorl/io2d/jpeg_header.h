// The EXIF and JPEG header tool: a JPEG file as a list of its marker
// sections, the EXIF facts read from its APP1 section, and JHead, the run
// of command-line style options over files (listing, orientation reset,
// comment and section edits, renaming after the EXIF date, file times, a
// user command per file).
//
// A section holds its marker and its bytes starting with the two
// big-endian length bytes of the segment; the image data after the
// start-of-scan marker is one more section of pseudo marker 0x123 holding
// the rest of the file. EXIF: "Exif" 0 0, then TIFF data ("II" or "MM",
// 42, the first directory's offset) whose offsets count from its start;
// directories of 12-byte entries, linked to sub-directories and to the
// next directory, walked at most 5 deep.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "qorltools/files/custom_data.h"

inline constexpr int kJpegImageData = 0x123;
inline constexpr int kJpegMaxSections = 100;
inline constexpr int kJpegMaxDateFields = 10;

enum JpegReadMode : int {
  JPEG_READ_HEADER = 1,  // keep and parse EXIF and the comment
  JPEG_READ_IMAGE = 2,   // keep the image data
};

struct JpegSection {
  int type = 0;
  std::vector<uint8_t> data;
};

// What the listing shows of one file.
struct JpegInfo {
  std::string fileName;
  long long fileDate = 0;  // modification time, seconds since 1970
  long long fileSize = 0;
  std::string make, model, dateTime;
  int width = 0, height = 0;
  int orientation = 0;
  bool colour = true;
  int process = 0;
  int flash = -1, whiteBalance = -1, meteringMode = -1;
  int exposureProgram = 0, exposureMode = 0, iso = 0, lightSource = 0, focalLength35 = 0;
  double focalLength = 0, exposureTime = 0, aperture = 0, distance = 0, ccdWidth = 0, exposureBias = 0,
         digitalZoom = 0;
  std::string comment;
  bool hasExif = false;
  bool hasGps = false;
  std::string latitude, longitude, altitude;
  // Positions inside the EXIF section's bytes (0: none).
  size_t orientationAt = 0;
  int orientationFormat = 0;
  size_t thumbnailOffset = 0, thumbnailSize = 0;  // relative to the TIFF data
  bool hasThumbnail = false, thumbnailAtEnd = false;
  size_t thumbnailSizeAt = 0;  // the size value's position in the section
  int thumbnailSizeFormat = 0;
  std::vector<size_t> dateFields;                  // positions of the 19-byte texts
};

// A JPEG file's sections with the facts of its header.
class JpegFile {
 public:
  // Reads the sections of a whole file held in memory; false with a message
  // (as the tool prints it, or a fatal error text) when it is no JPEG, is
  // malformed or ends early.
  bool Read(const uint8_t* data, size_t size, int mode, std::string& message);
  // Where the verbose listing of the sections and the EXIF block goes
  // (none by default).
  void SetTrace(std::string* trace) { m_trace = trace; }
  void SetMap(std::string* map) { m_map = map; }
  // Whether the last failed read was one that ends the tool's run.
  bool Fatal() const { return m_fatal; }
  // The file as written back: SOI, a JFIF segment when the first section is
  // neither APP0 nor APP1, the sections, the image data. Only after a read
  // of the whole file.
  bool Write(std::vector<uint8_t>& out) const;

  const std::vector<JpegSection>& Sections() const { return m_sections; }
  std::vector<JpegSection>& Sections() { return m_sections; }
  JpegSection* Find(int type);
  bool RemoveFirst(int type);
  // Inserts a section at position 2; false below 2 or at 100 sections.
  bool Insert(JpegSection section, std::string& message);
  bool WholeFile() const { return m_whole; }

  JpegInfo info;

  // Resets the EXIF orientation to 1 in its own format and byte order;
  // false when there is none or its format cannot be written.
  bool ResetOrientation();
  void SetComment(const std::string& text);
  // The thumbnail's bytes (empty without one).
  std::vector<uint8_t> Thumbnail();
  // Replaces the thumbnail at the end of the EXIF block by the bytes (none:
  // deletes it); false with a message when there is none at its end or the
  // block would outgrow a segment.
  bool ReplaceThumbnail(const std::vector<uint8_t>& bytes, std::string& message);
  // Writes the 19-character text over every date field.
  void SetDates(const char* text);

 private:
  bool ReadSections(const uint8_t* data, size_t size, int mode, std::string& message);

  std::vector<JpegSection> m_sections;
  bool m_whole = false;
  bool m_fatal = false;
  std::string* m_trace = nullptr;
  std::string* m_map = nullptr;
};

// Walks an EXIF section's bytes (starting with the two length bytes) into
// info; messages of the non-fatal errors go to errors. Never reads outside
// the bytes.
// With trace, the verbose listing of every directory entry is appended to
// it.
// With map, the map of the block's directories and values and a hex dump
// of it.
void JpegParseExif(const uint8_t* section, size_t size, JpegInfo& info, std::vector<std::string>* errors,
                   std::string* trace = nullptr, std::string* map = nullptr);

// One run of the tool; every element an argument (no program name). 1 when
// the run's code is 0, else 0; an empty list gives 1 at once. The run's
// code (0, 1 or -1) goes to code when given.
int JHead(const CCustomData::CStringArray& args, int* code = nullptr);
// The same with 8-bit arguments (the wide ones are taken as host names).
int JHead(const std::vector<std::string>& args, int* code = nullptr);

// A command text split into the program and its arguments at blanks
// outside double quotes; "&i" and "&o" in an argument are replaced by the
// names given, which each stay within their argument.
std::vector<std::string> JpegCommandArguments(const std::string& command, const std::string& input,
                                              const std::string& output);
