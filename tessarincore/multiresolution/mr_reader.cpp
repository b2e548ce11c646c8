/*
 * Opens a multiresolution file, walks its chunks and hands each attached object its header and its
 * data. The calls share one file position: LoadMR leaves it behind the header chunk, BuildBegin
 * moves it behind ENDH, and BuildEnd expects the object headers there and then the data, so the
 * order cannot change. Files read on the spot are finished inside BuildEnd; the others are queued
 * with the downloader. The lists of objects and records are shared with the download threads and
 * are guarded by the reader's lock, which is let go before the downloader is called.
 */
#include "tessarincore/multiresolution/mr_reader.h"

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <string>

#include "qorltools/files/file_system_ops.h"
#include "qorltools/runtime/xexception.h"
#include "qorltools/services/xinternet.h"
#include "tessarincore/multiresolution/mr_base_object.h"
#include "tessarincore/multiresolution/mr_downloader.h"

namespace {

using WString = CXTString<wchar_t>;
using Lock = std::lock_guard<std::recursive_mutex>;

// The largest packet, header chunk or layer list the reader takes in one
// piece: sizes read from a file never decide an allocation beyond it.
constexpr uint64_t kMaxPiece = 64ull << 20;

// Bitmap names are stored and looked up in this folded form, so both sides must keep using it or a
// notification would miss its bitmap.
WString Lower(const WString& s) {
  WString out = s;
  for (int i = 0; i < out.GetLength(); ++i) out.SetAt(i, wchar_t(std::towlower(out[i])));
  return out;
}

// Gives -1 when there is no separator, which NameOf turns into Mid(0), the whole string.
int LastSeparator(const WString& s) { return std::max(s.ReverseFind(L'/'), s.ReverseFind(L'\\')); }

// N up to its last '/', else its last '\', else nothing.
WString FolderOf(const WString& s) {
  int i = s.ReverseFind(L'/');
  if (i < 0) i = s.ReverseFind(L'\\');
  return s.Left(i + 1);
}

WString NameOf(const WString& s) { return s.Mid(LastSeparator(s) + 1); }

WString TitleOf(const WString& s) {
  const WString name = NameOf(s);
  const int dot = name.ReverseFind(L'.');
  // A dot in first place is part of the title: ".mr" stays ".mr", while "scene.v2.mrz" gives
  // "scene.v2".
  return dot > 0 ? name.Left(dot) : name;
}

WString ExtensionOf(const WString& s) {
  const WString name = NameOf(s);
  const int dot = name.ReverseFind(L'.');
  // The dot is kept in the result, so callers compare with ".mrz" and not "mrz".
  return dot >= 0 ? Lower(name.Mid(dot)) : WString();
}

// Reads up to count bytes, looping over short reads; the bytes read.
unsigned int ReadFull(CXFile& file, void* buffer, unsigned int count) {
  unsigned int got = 0;
  auto* p = static_cast<unsigned char*>(buffer);
  while (got < count) {
    // A read may bring less than was asked, as network streams do. Only 0 ends the loop, so a
    // result below count means that the source ran out.
    const unsigned int n = file.Read(p + got, count - got);
    if (n == 0) break;
    got += n;
  }
  return got;
}

bool ReadHeader(CXFile& file, MRChunkHeader& h) {
  unsigned char b[kMRChunkHeaderSize];
  if (ReadFull(file, b, kMRChunkHeaderSize) != kMRChunkHeaderSize) return false;
  // The fields are copied from fixed offsets (0, 4 and 8) instead of reading into the struct, so
  // padding in MRChunkHeader cannot shift them. The byte order is taken as it stands in the file.
  std::memcpy(&h.tag, b, 4);
  std::memcpy(&h.reserved, b + 4, 4);
  std::memcpy(&h.size, b + 8, 8);
  return true;
}

// Reads a payload of size bytes, growing the buffer only as bytes arrive.
bool ReadPayload(CXFile& file, uint64_t size, std::vector<unsigned char>& out) {
  out.clear();
  if (size > kMaxPiece) return false;
  while (out.size() < size) {
    // Steps of at most 1 MiB: a payload of 2.5 MiB arrives as 1, 1 and 0.5. A damaged size on a
    // short file therefore fails after one step too many instead of resizing to the full claim at
    // once.
    const size_t step = size_t(std::min<uint64_t>(size - out.size(), 1u << 20));
    const size_t at = out.size();
    out.resize(at + step);
    const unsigned int n = ReadFull(file, out.data() + at, unsigned(step));
    if (n != step) return false;
  }
  return true;
}

// Passes over size bytes: a seek on local files, reading elsewhere.
bool Skip(CXFile& file, bool seekable, uint64_t size) {
  if (seekable) {
    const unsigned long long pos = file.GetPosition(), length = file.GetLength();
    // Comparing with length - pos avoids the sum pos + size, which could wrap for a huge size;
    // testing pos > length first keeps the subtraction from wrapping. With length 100 and pos 40,
    // a size of 60 passes and 61 is refused.
    if (pos > length || size > length - pos) return false;
    return file.Seek(static_cast<long long>(pos + size), CXFile::begin) == pos + size;
  }
  unsigned char scratch[65536];
  while (size > 0) {
    const unsigned int step = unsigned(std::min<uint64_t>(size, sizeof scratch));
    if (ReadFull(file, scratch, step) != step) return false;
    size -= step;
  }
  return true;
}

// Writes bytes as a new file; false when it cannot be created or written.
bool WriteNewFile(const WString& path, const void* data, size_t size) {
  // Failing to open is kept apart from failing to write, because only the latter deletes the path.
  // A file that could not be opened may be someone else's and must stay.
  enum Outcome { kWritten, kNotOpened, kFailed };
  const Outcome outcome = XTryDeleting(
      [&] {
        CXFile out(true);
        if (!out.Open(path, CXFile::modeCreate | CXFile::modeWrite | CXFile::typeBinary)) return kNotOpened;
        if (size) out.Write(data, unsigned(size));
        out.Close();
        return kWritten;
      },
      kFailed);
  // What a failed write left behind goes.
  if (outcome == kFailed) fileDelete(path);
  return outcome == kWritten;
}

void ResetStream(MRReadFileInfo& s, const wchar_t* ext) {
  // The file is closed before the record is overwritten, since the assignment would lose the
  // pointer. The extension is put back because a fresh record has none.
  MRCloseFile(s.file);
  s = MRReadFileInfo();
  s.ext = ext;
}

}  // namespace

void MRCloseFile(CXFile*& file) {
  if (file == nullptr) return;
  // An exception from Close is caught here, so the delete and the null below still happen.
  XTryDeleting([file] { file->Close(); });
  delete file;
  file = nullptr;
}

// ---------------------------------------------------------------------------
// The internal record

MRInternalReaderData::MRInternalReaderData() {
  data.ext = L".mr";
  bitmaps.ext = L".mrb";
}

// Reset closes the files first; the session goes after them because files opened from a URL came
// out of it.
MRInternalReaderData::~MRInternalReaderData() {
  Reset();
  delete session;
}

// Forgets the load, including the stream ids, which go back to 0, but keeps the session so that
// OpenSource can use it for the next URL. Files are closed before the private folder is removed.
void MRInternalReaderData::Reset() {
  MRCloseFile(file);
  ResetStream(data, L".mr");
  ResetStream(bitmaps, L".mrb");
  MRCloseFile(bitmapOut);
  bitmapOutName = WString();
  headerKept = 0;
  bitmapLeft = 0;
  bitmapIndex = 0;
  chunkTaken = false;
  current = 0;
  sliceLeft = 0;
  cancelSeen = false;
  firstSelection = true;
  zip.Close();
  if (!ownFolder.IsEmpty()) {
    // Only an empty private folder goes: the bitmaps written into it stay.
    fileRemoveDirectory(ownFolder, false, false, nullptr);
    ownFolder = WString();
  }
  packetSize = 65536;
  extractFolder = WString();
  bitmapNotify.clear();
  materialUsers.clear();
  records.clear();
  objects.clear();
  fileCounters.clear();
  writtenBitmaps.clear();
  sourceName = WString();
  fileSeekable = false;
  MRInternalData::Reset();
}

// ---------------------------------------------------------------------------
// Names

bool CMRReader::IsURL(const wchar_t* name) {
  if (name == nullptr) return false;
  const WString s = Lower(WString(name));
  return s.Find(L"http://") == 0 || s.Find(L"https://") == 0 || s.Find(L"ftp://") == 0;
}

bool CMRReader::IsBareName(const CXTString<wchar_t>& name) {
  if (name.IsEmpty() || name == L"." || name == L"..") return false;
  // The colon rules out drive prefixes such as "C:x" as well as URL schemes. Dots inside a name
  // are fine: "a..b" has no separator and so cannot leave its folder.
  return name.Find(L'/') < 0 && name.Find(L'\\') < 0 && name.Find(L':') < 0;
}

// ---------------------------------------------------------------------------
// Life

CMRReader::CMRReader() : CMRManager(new MRInternalReaderData) {
  m_pDownloader = CMRDownloader::GetGlobalMRDownloader();
  m_pDownloader->AddReference();
}

CMRReader::~CMRReader() {
  // Streams are cancelled through m_pDownloader, so its share is given back last. In a destructor
  // the virtual Close resolves to this class's version, not to an override.
  CancelStreams();
  Close();
  DeleteMe(m_pDownloader);
}

void CMRReader::AddReference() {
  Lock lock(MRDownloadLock());
  AddRef();
}

bool CMRReader::Delete() {
  Lock lock(MRDownloadLock());
  return CMRManager::Delete();
}

// The ids are copied under the reader's lock, which is released before the downloader is called: a
// thread holding the downloader's lock may be waiting for the reader's, and nesting them the other
// way round could deadlock. An id of 0 means that nothing was loaded.
void CMRReader::CancelStreams() {
  MRInternalReaderData* d = D();
  unsigned int ids[2];
  {
    Lock lock(d->lock);
    ids[0] = d->data.id;
    ids[1] = d->bitmaps.id;
  }
  // The downloader's lock is never taken under the reader's.
  for (unsigned int id : ids)
    if (id && m_pDownloader) m_pDownloader->CancelFile(id);
}

void CMRReader::Close() {
  // This must come before Reset, which clears the ids needed for cancelling.
  CancelStreams();
  MRInternalReaderData* d = D();
  Lock lock(d->lock);
  d->Reset();
}

CXFile* CMRReader::OpenSource(const CXTString<wchar_t>& name, bool& seekable) {
  // Stays false for URLs, which makes Skip read through the bytes instead of seeking.
  seekable = false;
  MRInternalReaderData* d = D();
  return XTryDeleting(
      [&]() -> CXFile* {
        if (IsURL(name)) {
          if (d->session == nullptr) d->session = new CXInternetSession;
          return d->session->OpenURL(name, 1, INTERNET_FLAG_RELOAD | INTERNET_FLAG_TRANSFER_BINARY);
        }
        auto* file = new CXFile(true);
        if (!file->Open(name, CXFile::modeRead | CXFile::typeBinary | CXFile::shareDenyNone)) {
          delete file;
          return nullptr;
        }
        seekable = true;
        return file;
      },
      static_cast<CXFile*>(nullptr));
}

bool CMRReader::EnsureExtractFolder() {
  MRInternalReaderData* d = D();
  if (!d->extractFolder.IsEmpty()) return true;
  // Setting ownFolder marks the folder as the reader's own, which lets Reset remove it; a folder
  // given by the caller is not recorded there and is left alone.
  d->ownFolder = fileCreateTmpFolder(L"MRRead", true);
  d->extractFolder = d->ownFolder;
  return !d->extractFolder.IsEmpty();
}

// ---------------------------------------------------------------------------
// Loading

bool CMRReader::LoadMR(const wchar_t* pathArg, const wchar_t* entryArg, const wchar_t* folderArg) {
  Close();
  MRInternalReaderData* d = D();
  const WString path(pathArg ? pathArg : L"");
  if (path.IsEmpty()) return false;
  d->extractFolder = folderArg ? folderArg : L"";
  // File names are later appended directly to the folder, so it must end in a separator: "out"
  // becomes "out/", while "out/" stays as it is.
  if (!d->extractFolder.IsEmpty() && LastSeparator(d->extractFolder) != d->extractFolder.GetLength() - 1)
    d->extractFolder += L"/";
  if (!EnsureExtractFolder()) return false;
  WString source = path, local = path;
  const WString ext = ExtensionOf(path);
  if (ext == L".mrl") return false;
  if (ext == L".mrz") {
    // A zip is read from the disk; a remote archive is not fetched here.
    if (IsURL(path)) return false;
    d->zip.SetExtractPath(d->extractFolder);
    if (!d->zip.Open(path)) return false;
    // Without an entry name the archive's title is used: "a/scene.mrz" is searched for "scene.mr",
    // and source stays the archive's path. With a name, source becomes that entry.
    WString entry(entryArg ? entryArg : L"");
    if (entry.IsEmpty())
      entry = TitleOf(path) + L".mr";
    else
      source = entry;
    if (!XTryDeleting([&] { return d->zip.ExtractFile(entry, local); }, false)) return false;
  }
  bool seekable = false;
  CXFile* file = OpenSource(local, seekable);
  if (file == nullptr) return false;
  // The first chunk must be the header, must parse and must announce at least one object. On
  // success the file stands right behind it, where BuildBegin goes on.
  const bool ok = XTryDeleting(
      [&] {
        MRChunkHeader h;
        std::vector<unsigned char> payload;
        return ReadHeader(*file, h) && h.tag == mrtag::HEADER && ReadPayload(*file, h.size, payload) &&
               d->header.SerializeFromData(payload.data(), payload.size()) && GetMRCount() > 0;
      },
      false);
  if (!ok) {
    MRCloseFile(file);
    // The header may be partly filled by now; an empty one makes the HasData tests elsewhere see
    // that nothing is loaded.
    d->header = CCustomData();
    return false;
  }
  unsigned int flags = 0;
  d->header.GetUInt(mrfkey::FLGS, flags);
  d->flags = flags;
  d->sourceName = source;
  d->data.name = local;
  d->file = file;
  d->fileSeekable = seekable;
  // The ids are drawn only after the load has succeeded; until then both are 0, which the rest of
  // the class treats as no stream.
  d->data.id = m_pDownloader->GetNewMRFileID();
  d->bitmaps.id = m_pDownloader->GetNewMRFileID();
  return true;
}

unsigned int CMRReader::LoadMRLayerFile(const wchar_t* pathArg, CMRArray<MRLayerInfo>& layers) {
  layers.RemoveAll();
  const WString path(pathArg ? pathArg : L"");
  if (path.IsEmpty()) return 0;
  CMRZip zip;
  WString local = path;
  if (ExtensionOf(path) == L".mrz") {
    if (IsURL(path) || !zip.Open(path)) return 0;
    if (!XTryDeleting([&] { return zip.ExtractFile(TitleOf(path) + L".mrl", local); }, false)) return 0;
  }
  std::string text;
  const bool listed = XTryDeleting([&] {
    CXFile* file = nullptr;
    CXInternetSession* session = nullptr;
    if (IsURL(local)) {
      session = new CXInternetSession;
      file = session->OpenURL(local, 1, INTERNET_FLAG_RELOAD | INTERNET_FLAG_TRANSFER_BINARY);
    } else {
      file = new CXFile(true);
      if (!file->Open(local, CXFile::modeRead | CXFile::typeBinary | CXFile::shareDenyNone)) {
        delete file;
        file = nullptr;
      }
    }
    if (file) {
      // The length is tested before each read, so the text ends at most one buffer beyond
      // kMaxPiece.
      char buf[65536];
      unsigned int n;
      while (text.size() < kMaxPiece && (n = ReadFull(*file, buf, sizeof buf)) > 0) text.append(buf, n);
      MRCloseFile(file);
    }
    delete session;
    return file != nullptr || !text.empty();
  }, false);
  if (!listed) return 0;
  // Layer names are bare names beside the list: inside the archive for a
  // zip, else in the list's own folder (or below its URL).
  const WString folder = zip.IsOpen() ? WString() : FolderOf(path);
  size_t pos = 0;
  // Takes the next line without its line feed or a trailing carriage return. A last line without a
  // line feed still counts, and pos may then end one past the text, hence the >= test.
  auto nextLine = [&](std::string& line) {
    if (pos >= text.size()) return false;
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    line = text.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    pos = end + 1;
    return true;
  };
  std::string line;
  if (!nextLine(line)) return 0;
  int n = 0;
  if (std::sscanf(line.c_str(), "%d", &n) != 1 || n <= 0) return 0;
  // The index counts lines, not accepted layers: a line that is skipped still uses up one of the
  // n. A count larger than the list simply ends with the text.
  for (int i = 0; i < n && nextLine(line); ++i) {
    // One more than the 259 characters that sscanf may store, for the terminator. The name ends at
    // white space, so "my layer.mr 0 0 0 0 0 0" fails at the second word and the line is skipped.
    char name[260];
    float v[6];
    // The list is written in the C locale; read it the same way.
    locale_t c = newlocale(LC_NUMERIC_MASK, "C", nullptr);
    // Switches the locale of this thread only, so other threads keep theirs.
    locale_t old = c ? uselocale(c) : nullptr;
    const int fields = std::sscanf(line.c_str(), "%259s %f %f %f %f %f %f", name, &v[0], &v[1], &v[2], &v[3],
                                   &v[4], &v[5]);
    if (c) {
      // The earlier locale comes back first, because a locale still in use must not be freed.
      uselocale(old);
      freelocale(c);
    }
    if (fields != 7) continue;
    WString bare;
    // Each byte becomes one wide character. The cast through unsigned char keeps bytes from 0x80
    // up from turning negative: 0xE9 becomes U+00E9.
    for (const char* p = name; *p; ++p) bare += wchar_t(static_cast<unsigned char>(*p));
    if (!IsBareName(bare)) continue;
    MRLayerInfo info;
    info.name = folder + bare;
    std::memcpy(info.values, v, sizeof v);
    layers.Add(info);
  }
  return layers.GetSize();
}

// ---------------------------------------------------------------------------
// Building

bool CMRReader::BuildBegin() {
  MRInternalReaderData* d = D();
  if (d->file == nullptr || d->data.name.IsEmpty()) return false;
  CMRArray<uint64_t> offsets;
  if (GetOffsets(offsets) == 0) return false;
  {
    Lock lock(d->lock);
    d->records.assign(offsets.GetSize(), MRObjectReadInfo());
    for (unsigned int i = 0; i < offsets.GetSize(); ++i) {
      d->records[i].mrof = offsets[i];
      d->records[i].id = i + 1;
    }
    // This list keeps its size, with the object of id n at index n - 1. The records start out
    // parallel to it but lose entries while data is read, so they carry their id and must be
    // searched by it.
    d->objects.assign(offsets.GetSize(), nullptr);
    d->fileCounters.assign(offsets.GetSize(), 0);
    d->firstSelection = true;
    d->chunkTaken = false;
    d->current = 0;
    d->cancelSeen = false;
  }
  // Bounded by the chunks the file holds: each pass consumes one header.
  for (;;) {
    MRChunkHeader h;
    if (!ReadHeader(*d->file, h)) return false;
    if (h.tag == mrtag::ENDH) return true;
    if (h.tag == mrtag::BMHE && !IsFlagSet(MRMGR_NO_BITMAP_EXTRACTION)) {
      // The bitmap chunks lie inside this one, so its payload is not skipped: ExtractBitmaps reads
      // them, and chunks it does not touch are passed over by later rounds. Its result is ignored,
      // so a bitmap that cannot be written does not fail the build.
      ExtractBitmaps(*d->file, h.size);
      continue;
    }
    if (!Skip(*d->file, d->fileSeekable, h.size)) return false;
  }
}

bool CMRReader::ExtractBitmaps(CXFile& file, uint64_t) {
  CCustomData::CStringArray names;
  if (GetBitmapPaths(names) == 0) return false;
  MRInternalReaderData* d = D();
  return XTryDeleting(
      [&] {
        for (int i = 0; i < names.GetSize(); ++i) {
          MRChunkHeader h;
          std::vector<unsigned char> payload;
          if (!ReadHeader(file, h)) return true;
          if (h.tag != mrtag::BMDA) {
            Skip(file, d->fileSeekable, h.size);
            return true;
          }
          if (!ReadPayload(file, h.size, payload)) return false;
          // The payload has been read by now, so leaving out an empty or refused bitmap still
          // keeps the next chunk paired with its own name.
          if (payload.empty() || !IsBareName(names[i])) continue;
          const WString path = d->extractFolder + names[i];
          if (WriteNewFile(path, payload.data(), payload.size())) d->writtenBitmaps.push_back(Lower(names[i]));
        }
        return true;
      },
      false);
}

bool CMRReader::BuildAddObject(unsigned int id, CMRBaseObject* object) {
  MRInternalReaderData* d = D();
  if (d->file == nullptr && d->data.file == nullptr) return false;
  if (d->data.name.IsEmpty() || id == 0 || object == nullptr) return false;
  // The range is checked first: a refused object is not bound to the reader.
  // The share is taken outside the reader's lock (the downloader's lock is
  // never taken under it).
  if (id > GetMRCount()) return false;
  object->SetMRID(this, id);
  Lock lock(d->lock);
  if (id > d->objects.size()) return false;
  d->objects[id - 1] = object;
  for (auto& r : d->records)
    if (r.id == id) r.object = object;
  return true;
}

bool CMRReader::BuildCancelObject(CMRBaseObject* object, bool remove) {
  if (object == nullptr) return false;
  MRInternalReaderData* d = D();
  Lock lock(d->lock);
  d->cancelSeen = true;
  for (auto& r : d->records)
    if (r.object == object) {
      r.state = 2;
      // Without an object the local readers pass over the bytes, so the slices of the other
      // objects stay in place.
      if (remove) r.object = nullptr;
      break;
    }
  if (!remove) return true;
  const unsigned int id = object->GetMRID();
  if (id == 0 || id > d->objects.size() || d->objects[id - 1] != object) return false;
  d->objects[id - 1] = nullptr;
  // The lists hold zero-based indices, so the object with id 3 is removed as 2.
  for (auto& [m, users] : d->materialUsers) users.erase(std::remove(users.begin(), users.end(), id - 1), users.end());
  return true;
}

bool CMRReader::BuildEnd(unsigned int) {
  MRInternalReaderData* d = D();
  if (d->file == nullptr || d->data.name.IsEmpty()) return false;
  if (std::none_of(d->objects.begin(), d->objects.end(), [](CMRBaseObject* o) { return o != nullptr; }))
    return false;
  // The headers are read here for every family, also when the data itself comes later through the
  // downloader, because they give the data sizes and the material lists.
  if (!ReadObjectHeaders()) return false;
  {
    // The material lists come with the headers.
    Lock lock(d->lock);
    for (unsigned int j = 0; j < d->objects.size(); ++j) {
      if (d->objects[j] == nullptr) continue;
      unsigned int count = 0;
      const unsigned int* mats = d->objects[j]->GetMaterials(count);
      for (unsigned int k = 0; mats && k < count; ++k) d->materialUsers[mats[k]].push_back(j);
    }
  }
  // Bitmaps of a single file were already taken out in BuildBegin; only separate ones need a
  // stream of their own.
  if (!IsFlagSet(MRMGR_SINGLE_FILE) && !IsFlagSet(MRMGR_NO_BITMAP_EXTRACTION) && GetBitmapCount() != 0)
    m_pDownloader->AddFile(this, MRFILE_BITMAP, false);
  if (IsURL(d->sourceName) || IsFlagSet(MRMGR_THREADED_READ) || !IsFlagSet(MRMGR_SINGLE_FILE)) {
    if (!IsFlagSet(MRMGR_SINGLE_FILE)) MRCloseFile(d->file);
    // Returns what AddFile answered, not whether the data arrived; GetDownloadResult tells how the
    // stream went.
    return m_pDownloader->AddFile(this, MRFILE_DATA, false);
  }
  return IsFlagSet(MRMGR_RAW_DATA) ? ReadRawObjects() : ReadInterleavedObjects();
}

bool CMRReader::ReadObjectHeaders() {
  MRInternalReaderData* d = D();
  if (GetMRCount() == 0 || d->file == nullptr) return false;
  std::vector<unsigned char> run;
  const bool headersRead = XTryDeleting(
      [&] {
        MRChunkHeader h;
        return ReadHeader(*d->file, h) && h.tag == mrtag::BKHD && h.size != 0 && ReadPayload(*d->file, h.size, run);
      },
      false);
  if (!headersRead) return false;
  Lock lock(d->lock);
  size_t at = 0;
  unsigned int i = 0;
  for (; i < d->records.size() && run.size() - at >= kMRChunkHeaderSize; ++i) {
    MRChunkHeader h;
    std::memcpy(&h.tag, &run[at], 4);
    std::memcpy(&h.size, &run[at + 8], 8);
    // The subtraction cannot wrap, since the loop has checked that a header fits and at moves only
    // by sizes that passed here. If 50 bytes follow the header, a size of 50 is taken and 51 ends
    // the loop.
    if (h.tag != mrtag::BKHE || h.size > run.size() - at - kMRChunkHeaderSize) break;
    const unsigned char* block = &run[at + kMRChunkHeaderSize];
    at += kMRChunkHeaderSize + size_t(h.size);
    MRObjectReadInfo& r = d->records[i];
    // The rotation follows every object's data size, whether it is attached
    // or not, so that the slices of the others stay in place.
    CCustomData bag;
    unsigned long long size = 0;
    if (!bag.SerializeFromData(block, h.size) || !bag.GetSizet(mrkey::SIZE, size)) break;
    r.toDeliver = size;
    if (r.object != nullptr) {
      bool accepted = false;
      XTryDeleting([&] { accepted = r.object->SetMRHeader(block, size_t(h.size)); });
      // An object that refuses its header, or throws, is treated as cancelled. Its toDeliver
      // stays, so its slices are still counted and skipped.
      if (!accepted) {
        r.object = nullptr;
        r.state = 2;
      }
    }
  }
  // Every object needs its header: a short or damaged run is a failure.
  return i == d->records.size();
}

bool CMRReader::ReadInterleavedObjects() {
  MRInternalReaderData* d = D();
  if (GetMRCount() == 0 || d->file == nullptr) return false;
  return XTryDeleting(
      [&] {
        MRChunkHeader h;
        if (!ReadHeader(*d->file, h) || h.tag != mrtag::BKDA) return false;
        // Held for the whole read. The mutex is recursive, so an object may call BuildCancelObject
        // from inside AddMRData; that call changes records in place and erases none, so r stays
        // valid.
        Lock lock(d->lock);
        // This is the record list itself, not a copy: finished objects leave it, and after a full
        // read it is empty.
        std::vector<MRObjectReadInfo>& list = d->records;
        for (const auto& r : list)
          if (r.mrof == 0 && r.toDeliver > 0) return false;  // a slice of 0 would never end
        list.erase(std::remove_if(list.begin(), list.end(), [](auto& r) { return r.delivered >= r.toDeliver; }),
                   list.end());
        std::vector<unsigned char> buffer;
        size_t i = 0;
        // Objects take turns, one slice each. With A at slice 100 and 250 bytes, and B at slice 60
        // and 60 bytes, the file is read as A 100, B 60, A 100, A 50. After an erase, i already
        // points at the next object, so it advances only when nothing was removed.
        while (!list.empty()) {
          if (i >= list.size()) i = 0;
          MRObjectReadInfo& r = list[i];
          const uint64_t b = std::min(r.mrof, r.toDeliver - r.delivered);
          if (r.object) {
            if (b > kMaxPiece) return false;
            buffer.resize(size_t(b));
            if (ReadFull(*d->file, buffer.data(), unsigned(b)) != b) return false;
            r.object->AddMRData(buffer.data(), size_t(b));
          } else if (!Skip(*d->file, d->fileSeekable, b)) {
            return false;
          }
          r.delivered += b;
          if (r.delivered >= r.toDeliver)
            list.erase(list.begin() + long(i));
          else
            ++i;
        }
        return true;
      },
      false);
}

bool CMRReader::ReadRawObjects() {
  MRInternalReaderData* d = D();
  bool ok = true;
  std::vector<std::pair<CMRBaseObject*, uint64_t>> work;
  {
    // The pairs are copied so that the lock is free while the file is read. Here mrof is the
    // position of the object's chunk, not a slice size.
    Lock lock(d->lock);
    for (const auto& r : d->records) work.emplace_back(r.object, r.mrof);
  }
  for (auto& [object, offset] : work)
    if (object && !ReadRawObject(object, offset)) ok = false;
  return ok;
}

bool CMRReader::ReadRawObject(CMRBaseObject* object, uint64_t offset) {
  MRInternalReaderData* d = D();
  if (object == nullptr || d->file == nullptr) return false;
  return XTryDeleting(
      [&] {
        if (offset > d->file->GetLength() ||
            d->file->Seek(static_cast<long long>(offset), CXFile::begin) != offset)
          return false;
        MRChunkHeader h;
        std::vector<unsigned char> payload;
        if (!ReadHeader(*d->file, h) || h.tag != mrtag::BKDA || !ReadPayload(*d->file, h.size, payload)) return false;
        // An object without data counts as read, and AddMRData is not called for it.
        return payload.empty() || object->AddMRData(payload.data(), payload.size());
      },
      false);
}

// Lists the attached objects in id order without gaps, so a position is not an id: with ids 1 and
// 3 attached, they stand at 0 and 1. The pointers are handed out without an added share.
unsigned int CMRReader::GetObjects(CMRArray<CMRBaseObject*>& objects) const {
  objects.RemoveAll();
  MRInternalReaderData* d = D();
  Lock lock(d->lock);
  for (CMRBaseObject* o : d->objects)
    if (o) objects.Add(o);
  return objects.GetSize();
}

CXTString<wchar_t> CMRReader::ExtractShellFile() {
  MRInternalReaderData* d = D();
  if (!d->header.HasData()) return WString();
  const WString name = GetShellFileName();
  const unsigned int size = d->header.GetDataSize(mrfkey::SHDA);
  if (!IsBareName(name) || !d->header.HasData(mrfkey::SHDA)) return WString();
  std::vector<unsigned char> bytes(size);
  if (size && !d->header.GetBinary(mrfkey::SHDA, bytes.data(), size)) return WString();
  const WString path = d->extractFolder + name;
  return WriteNewFile(path, bytes.data(), bytes.size()) ? path : WString();
}

CXTString<wchar_t> CMRReader::GetExtractDirectory() const { return D()->extractFolder; }

unsigned int CMRReader::GetMRFileID(MRFileType type) const {
  MRInternalReaderData* d = D();
  Lock lock(d->lock);
  return type == MRFILE_DATA ? d->data.id : type == MRFILE_BITMAP ? d->bitmaps.id : 0;
}

unsigned int CMRReader::GetMRFileType(unsigned int id) const {
  MRInternalReaderData* d = D();
  Lock lock(d->lock);
  // Tested first because the ids of an unloaded reader are 0 too and would match.
  if (id == 0) return 0;
  return id == d->data.id ? 1 : id == d->bitmaps.id ? 2 : 0;
}

void CMRReader::SetHttpPacketSize(unsigned int size) {
  // Sizes up to 65536 are ignored and leave the current value, larger ones are capped at
  // kMaxPiece: 100000 is taken, 4096 changes nothing.
  if (size > 65536) D()->packetSize = unsigned(std::min<uint64_t>(size, kMaxPiece));
}

unsigned int CMRReader::GetHttpPacketSize() const { return D()->packetSize; }

bool CMRReader::SuspendDownload(MRFileType type) {
  // GetMRFileID takes and releases the reader's lock by itself, so it is not held when the
  // downloader is called.
  const unsigned int id = GetMRFileID(type);
  return D()->header.HasData() && m_pDownloader && id && m_pDownloader->SuspendFile(id);
}

bool CMRReader::ResumeDownload(MRFileType type) {
  const unsigned int id = GetMRFileID(type);
  return D()->header.HasData() && m_pDownloader && id && m_pDownloader->ResumeFile(id);
}

MRDownloadCode CMRReader::GetDownloadResult(MRFileType type) const {
  MRInternalReaderData* d = D();
  Lock lock(d->lock);
  return type == MRFILE_DATA ? d->data.result : d->bitmaps.result;
}

void CMRReader::DownloadAddBitmapNotify(unsigned int materialId, const wchar_t* path) {
  MRInternalReaderData* d = D();
  // Only the lowered file name counts: "Textures/Wood.JPG" is registered as "wood.jpg".
  const WString key = Lower(NameOf(WString(path ? path : L"")));
  bool written;
  {
    // Registering and looking up share one lock, so a bitmap that another thread records under it
    // is either found here or finds the material registered. The notification itself runs after
    // the lock is released.
    Lock lock(d->lock);
    d->bitmapNotify[key].push_back(materialId);
    written = std::find(d->writtenBitmaps.begin(), d->writtenBitmaps.end(), key) != d->writtenBitmaps.end();
  }
  if (written) NotifyChange(key);
}
