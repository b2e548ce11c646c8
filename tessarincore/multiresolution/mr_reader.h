// CMRReader: opens a multiresolution file (".mr", zipped ".mrz", local or
// over http, https or ftp) and feeds its content to the multiresolution
// objects a caller attaches. A session runs LoadMR, BuildBegin, any number
// of BuildAddObject, then BuildEnd. One local ".mr" holding everything is
// read inside BuildEnd; every other family (separate or scattered data
// files, zip entries, URLs, or on request with MRMGR_THREADED_READ) is read
// in packets by the download threads of CMRDownloader, the objects refining
// as the packets arrive.
//
// Names taken from a file never leave their own place: bitmap and shell
// file names must be bare names (no folder, no "." or "..") and are written
// into the extract folder only; layer names of a layer list are bare names
// resolved beside the list itself, never absolute, never another scheme.
// Files the reader did not write itself are never deleted.
//
// References: readers are shared between their caller, their objects and
// the download threads; every share is taken and given back under the
// downloader's lock (AddReference, Delete), so threads may release readers.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "qorltools/runtime/xfile.h"
#include "qorltools/runtime/xstring.h"
#include "tessarincore/multiresolution/mr_manager.h"
#include "tessarincore/multiresolution/mr_zip.h"

class CMRBaseObject;
class CMRDownloader;
class CXInternetSession;

enum MRDownloadCode : unsigned int {
  MRDOWNLOAD_MORE = 0,
  MRDOWNLOAD_DONE = 1,
  MRDOWNLOAD_FAILED = 2,
};

// One stream (data or bitmaps) as the packet side reads it.
struct MRReadFileInfo {
  CXFile* file = nullptr;
  bool seekable = false;  // a local file (URLs are read front to back)
  CXTString<wchar_t> name;
  CXTString<wchar_t> ext;
  unsigned int id = 0;
  unsigned int bucket = 0;
  unsigned int fileCount = 0;
  unsigned int nextFile = 0;
  std::vector<unsigned char> buffer;
  unsigned int held = 0;
  uint64_t readFromFile = 0;  // bytes taken from the open file
  bool lastExhausted = false;
  MRDownloadCode result = MRDOWNLOAD_MORE;
};

struct MRObjectReadInfo {
  CMRBaseObject* object = nullptr;
  uint64_t mrof = 0;       // slice, chunk offset or data file size
  uint64_t delivered = 0;
  uint64_t toDeliver = 0;  // the object's data size
  unsigned int state = 0;  // 0 active, 2 cancelled
  unsigned int id = 0;     // 1-based object identifier
  bool headerTaken = false;  // raw: the object's chunk header was passed
};

// Closes and deletes a file of the reader (a failed close costs nothing
// more) and leaves the pointer null; null does nothing.
void MRCloseFile(CXFile*& file);

struct MRInternalReaderData : MRInternalData {
  MRInternalReaderData();
  ~MRInternalReaderData() override;
  void Reset() override;
  bool IsReaderData() const override { return true; }

  unsigned int packetSize = 65536;
  CXTString<wchar_t> extractFolder;
  CXTString<wchar_t> ownFolder;  // the private folder made when none was given
  std::recursive_mutex lock;
  CXInternetSession* session = nullptr;
  CMRZip zip;
  std::vector<unsigned int> fileCounters;
  bool firstSelection = true;
  MRReadFileInfo data, bitmaps;
  // Interleaved packet cursor.
  bool chunkTaken = false;
  unsigned int current = 0;
  uint64_t sliceLeft = 0;
  bool cancelSeen = false;
  // Bitmap cursor.
  unsigned char bitmapHeader[16] = {};
  unsigned int headerKept = 0;
  uint64_t bitmapLeft = 0;
  bool inBitmap = false;  // inside a 'BMDA' payload (written or passed over)
  CXFile* bitmapOut = nullptr;
  CXTString<wchar_t> bitmapOutName;
  unsigned int bitmapIndex = 0;
  // Records in the list still read (removed ones leave it).
  std::vector<MRObjectReadInfo> records;
  std::vector<CMRBaseObject*> objects;
  std::map<CXTString<wchar_t>, std::vector<unsigned int>> bitmapNotify;
  std::map<unsigned int, std::vector<unsigned int>> materialUsers;
  std::vector<CXTString<wchar_t>> writtenBitmaps;
  CXTString<wchar_t> sourceName;
  CXFile* file = nullptr;
  bool fileSeekable = false;
};

class CMRReader : public CMRManager {
 public:
  CMRReader();

  // Takes one more share of the reader under the downloader's lock.
  void AddReference();
  // Gives one share back under the downloader's lock.
  bool Delete() override;

  bool LoadMR(const wchar_t* path, const wchar_t* entry = nullptr, const wchar_t* extractFolder = nullptr);
  static unsigned int LoadMRLayerFile(const wchar_t* path, CMRArray<MRLayerInfo>& layers);
  bool BuildBegin();
  bool BuildAddObject(unsigned int id, CMRBaseObject* object);
  // Stops delivering data to the object; with remove the object is also
  // forgotten. False when the object is not one of this reader's.
  virtual bool BuildCancelObject(CMRBaseObject* object, bool remove);
  bool BuildEnd(unsigned int flags = 0);
  unsigned int GetObjects(CMRArray<CMRBaseObject*>& objects) const;
  CXTString<wchar_t> ExtractShellFile();
  CXTString<wchar_t> GetExtractDirectory() const;
  unsigned int GetMRFileID(MRFileType type) const;
  unsigned int GetMRFileType(unsigned int id) const;
  void SetHttpPacketSize(unsigned int size);
  unsigned int GetHttpPacketSize() const;
  bool SuspendDownload(MRFileType type);
  bool ResumeDownload(MRFileType type);
  void DownloadAddBitmapNotify(unsigned int materialId, const wchar_t* path);
  // The result of a stream so far (0 while it runs).
  MRDownloadCode GetDownloadResult(MRFileType type) const;

  // The packet side, run by the download threads.
  void DownloadInitMRFile(MRFileType type);
  MRDownloadCode DownloadMRFilePacket(unsigned int id, unsigned int unused);

  // Whether a name is a URL this reader opens over the network.
  static bool IsURL(const wchar_t* name);
  // Whether a name read from a file may stand for a file of its own: not
  // empty, no folder part, no drive, not "." or "..".
  static bool IsBareName(const CXTString<wchar_t>& name);

 protected:
  ~CMRReader() override;
  virtual void Close();
  bool ExtractBitmaps(CXFile& file, uint64_t size);
  bool ReadObjectHeaders();
  bool ReadInterleavedObjects();
  bool ReadRawObjects();
  bool ReadRawObject(CMRBaseObject* object, uint64_t offset);
  CMRDownloader* GetMRDownloader() const { return m_pDownloader; }

  MRDownloadCode ReadMRPacket(MRReadFileInfo& stream);
  bool ReadGetNextFileName(MRReadFileInfo& stream);
  bool ReadIsRawMRDataFile(const MRReadFileInfo& stream) const;
  bool ReadSeekRaw(MRReadFileInfo& stream);
  bool ReadRawSetNextObject();
  MRDownloadCode ProcessInterleavedObjectsPacket();
  MRDownloadCode ProcessRawObjectPacket();
  MRDownloadCode ProcessBitmapPacket();
  void NotifyChange(const CXTString<wchar_t>& name);

 private:
  MRInternalReaderData* D() const { return static_cast<MRInternalReaderData*>(GetInternalData()); }
  // Opens a local file or URL for reading; null when it cannot be opened.
  CXFile* OpenSource(const CXTString<wchar_t>& name, bool& seekable);
  void CancelStreams();
  bool EnsureExtractFolder();

  CMRDownloader* m_pDownloader = nullptr;
};
