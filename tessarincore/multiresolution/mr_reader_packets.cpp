// The packet side of the reader: the download threads call
// DownloadMRFilePacket again and again; each call reads one packet of a
// stream from the right file (plain, scattered, zipped, local or remote) and
// hands it to the objects, or writes it out as bitmaps.
#include <algorithm>
#include <cstring>
#include <cwctype>

#include "qorltools/files/file_system_ops.h"
#include "qorltools/runtime/xexception.h"
#include "tessarincore/multiresolution/mr_base_object.h"
#include "tessarincore/multiresolution/mr_reader.h"

namespace {

using WString = CXTString<wchar_t>;
using Lock = std::lock_guard<std::recursive_mutex>;

// The largest packet a stream allocates.
constexpr unsigned int kMaxPacket = 64u << 20;

// Gives the key under which a bitmap is known in writtenBitmaps and bitmapNotify: folder dropped,
// letters lowered, so "maps/Wood.PNG" and "wood.png" meet. Without a separator slash is -1 and
// Mid(0) keeps the whole name.
WString LowerName(const WString& path) {
  const int slash = std::max(path.ReverseFind(L'/'), path.ReverseFind(L'\\'));
  WString out = path.Mid(slash + 1);
  for (int i = 0; i < out.GetLength(); ++i) out.SetAt(i, wchar_t(std::towlower(out[i])));
  return out;
}

// Keeps the trailing separator, so a file name can be appended directly; a path without one gives
// an empty string.
WString FolderOf(const WString& s) {
  int i = s.ReverseFind(L'/');
  if (i < 0) i = s.ReverseFind(L'\\');
  return s.Left(i + 1);
}

// Only the last extension goes: "a.b.mr" gives "a.b". A dot in first place does not count as an
// extension, so ".mr" stays as it is.
WString TitleOf(const WString& s) {
  const int slash = std::max(s.ReverseFind(L'/'), s.ReverseFind(L'\\'));
  const WString name = s.Mid(slash + 1);
  const int dot = name.ReverseFind(L'.');
  return dot > 0 ? name.Left(dot) : name;
}

// Repeats short reads until count is met or a read returns 0. ReadMRPacket relies on this: a
// result below count means the file has ended, not that the data came in small parts.
unsigned int ReadSome(CXFile& file, unsigned char* p, unsigned int count) {
  unsigned int got = 0;
  while (got < count) {
    const unsigned int n = file.Read(p + got, count - got);
    if (n == 0) break;
    got += n;
  }
  return got;
}

}  // namespace

void CMRReader::DownloadInitMRFile(MRFileType type) {
  if (type != MRFILE_DATA && type != MRFILE_BITMAP) return;
  MRInternalReaderData* d = D();
  Lock lock(d->lock);
  MRReadFileInfo& s = type == MRFILE_DATA ? d->data : d->bitmaps;
  s.fileCount = GetFileCount(type, 0);
  s.nextFile = 0;
  s.held = 0;
  s.readFromFile = 0;
  s.result = MRDOWNLOAD_MORE;
  if (IsFlagSet(MRMGR_SINGLE_FILE)) {
    // The open file changes owner here: the stream reads and closes it from now on, and the
    // reader's pointer is cleared so that it is not held twice.
    s.file = d->file;
    s.seekable = d->fileSeekable;
    d->file = nullptr;
    s.nextFile = 1;
  }
  unsigned int size = d->packetSize;
  s.bucket = 0;
  if (IsFlagSet(MRMGR_SCATTERED)) {
    s.bucket = GetScatteredBucketSize(type);
    // A piece is read whole in one packet; a piece size that cannot be
    // allocated, or none, fails the stream.
    if (s.bucket == 0 || s.bucket > kMaxPacket) {
      s.result = MRDOWNLOAD_FAILED;
      return;
    }
    // The buffer takes the size of one piece, whatever packetSize says.
    size = s.bucket;
  }
  s.buffer.assign(size, 0);
}

// Compares addresses, so the bitmap stream is never raw even when the flag is set.
bool CMRReader::ReadIsRawMRDataFile(const MRReadFileInfo& stream) const {
  return IsFlagSet(MRMGR_RAW_DATA) && &stream == &D()->data;
}

// Runs one read step and one processing step under the reader's lock. The mutex is recursive,
// which lets NotifyChange take it again further down. Any result other than MRDOWNLOAD_MORE is
// kept in the stream and closes its file.
MRDownloadCode CMRReader::DownloadMRFilePacket(unsigned int id, unsigned int) {
  MRInternalReaderData* d = D();
  Lock lock(d->lock);
  if (id == 0 || (id != d->data.id && id != d->bitmaps.id)) return MRDOWNLOAD_FAILED;
  MRReadFileInfo& s = id == d->data.id ? d->data : d->bitmaps;
  // With no buffer each read would ask for 0 bytes and the stream could never advance, so it fails
  // instead.
  if (s.buffer.empty() && s.result == MRDOWNLOAD_MORE) s.result = MRDOWNLOAD_FAILED;
  const MRDownloadCode result = XTryDeleting(
      [&] {
        const MRDownloadCode read = ReadMRPacket(s);
        // MRDOWNLOAD_DONE from the read is not a reason to stop here: the last bytes arrive
        // together with it and must still be processed.
        if (read == MRDOWNLOAD_FAILED) return read;
        MRDownloadCode processed;
        if (&s == &d->bitmaps)
          processed = ProcessBitmapPacket();
        else
          processed = IsFlagSet(MRMGR_RAW_DATA) ? ProcessRawObjectPacket() : ProcessInterleavedObjectsPacket();
        // A packet the objects cannot take fails the stream even when it
        // was the last one.
        return processed == MRDOWNLOAD_FAILED ? MRDOWNLOAD_FAILED : read == MRDOWNLOAD_DONE ? MRDOWNLOAD_DONE : processed;
      },
      MRDOWNLOAD_FAILED);
  if (&s == &d->bitmaps && result != MRDOWNLOAD_MORE && d->bitmapOut) {
    // A bitmap cut short is the reader's own partial file: it goes.
    MRCloseFile(d->bitmapOut);
    fileDelete(d->bitmapOutName);
  }
  if (result != MRDOWNLOAD_MORE) {
    s.result = result;
    MRCloseFile(s.file);
  }
  return result;
}

// Fills the buffer from its start and leaves the byte count in held. Each turn of the loop either
// reads from the open file or opens the next one, so a packet of a plain family can span several
// files.
MRDownloadCode CMRReader::ReadMRPacket(MRReadFileInfo& s) {
  if (s.result != MRDOWNLOAD_MORE) return s.result;
  MRInternalReaderData* d = D();
  const bool raw = ReadIsRawMRDataFile(s);
  const bool single = IsFlagSet(MRMGR_SINGLE_FILE);
  const bool scattered = IsFlagSet(MRMGR_SCATTERED) && s.bucket != 0;
  s.held = 0;
  // One packet opens at most every file of the stream once, and a few more
  // for raw data that reopens its objects' files.
  unsigned int opens = 0;
  // The limit stops a run of files that yield nothing from looping forever. With a fileCount of 4,
  // six opens are allowed and the seventh ends the packet. It is computed once because
  // ReadGetNextFileName changes fileCount for raw data.
  const unsigned int maxOpens = std::max(s.fileCount, 1u) + 2;
  auto finish = [&](MRDownloadCode code) {
    if (code != MRDOWNLOAD_MORE) s.result = code;
    return code;
  };
  for (;;) {
    if (s.file) {
      if (raw && !ReadSeekRaw(s)) return finish(MRDOWNLOAD_DONE);
      unsigned int want = unsigned(s.buffer.size()) - s.held;
      // Never reads past the end of the current piece. With a bucket of 1000 and 400 bytes already
      // read from this file, an empty buffer of 1000 asks for 600. The inner minimum keeps the
      // unsigned subtraction from wrapping.
      if (scattered) want = unsigned(std::min<uint64_t>(want, s.bucket - std::min<uint64_t>(s.readFromFile, s.bucket)));
      const unsigned int got = ReadSome(*s.file, s.buffer.data() + s.held, want);
      s.held += got;
      s.readFromFile += got;
      const bool exhausted = got < want || (scattered && s.readFromFile >= s.bucket);
      s.lastExhausted = exhausted;
      // All objects share this file, so it stays open and the next packet seeks again. A read of 0
      // bytes also returns MORE, and ProcessRawObjectPacket then fails it on its empty packet.
      if (raw && single) return finish(MRDOWNLOAD_MORE);
      // A raw packet belongs to one object and the next may belong to another, so its file is
      // closed even when data remains; a later turn reopens it.
      if (exhausted || raw) {
        MRCloseFile(s.file);
        s.readFromFile = 0;
      }
      if (raw) {
        if (s.held > 0) return finish(MRDOWNLOAD_MORE);
      } else if (single) {
        return finish(s.file == nullptr ? MRDOWNLOAD_DONE : MRDOWNLOAD_MORE);
      } else if (s.held == s.buffer.size() || s.nextFile >= s.fileCount) {
        // Only a scattered stream can report its end here. A plain family returns MORE and relies
        // on the objects to say they are full; if they are not, the next call finds no further
        // file and fails.
        const bool done = scattered && exhausted && s.nextFile >= s.fileCount;
        return finish(done ? MRDOWNLOAD_DONE : MRDOWNLOAD_MORE);
      }
    } else if (single) {
      // Nothing is held at this point, so whichever code is returned, the processing step turns
      // the empty packet into a failure.
      return finish(raw ? MRDOWNLOAD_MORE : MRDOWNLOAD_DONE);
    }
    if (++opens > maxOpens) return finish(s.held ? MRDOWNLOAD_MORE : MRDOWNLOAD_FAILED);
    if (!ReadGetNextFileName(s)) {
      // Raw: no object is left to read. Otherwise the files ran out.
      if (raw) return finish(MRDOWNLOAD_DONE);
      return finish(s.held ? MRDOWNLOAD_MORE : MRDOWNLOAD_FAILED);
    }
    if (IsFlagSet(MRMGR_ZIP)) {
      WString extracted;
      bool ok = false;
      XTryDeleting([&] { ok = d->zip.ExtractFile(s.name, extracted); });
      if (!ok) return finish(MRDOWNLOAD_FAILED);
      // From here on the name is that of the extracted file, which is what OpenSource opens.
      s.name = extracted;
    }
    bool seekable = false;
    s.file = OpenSource(s.name, seekable);
    s.seekable = seekable;
    s.readFromFile = 0;
    if (s.file == nullptr) return finish(MRDOWNLOAD_FAILED);
  }
}

// Builds names from the title of the source, the stream's extension and a number. For
// "dir/scene.mr" an ordinary stream gets "dir/scene", the extension, then ".0", ".1" and so on.
// Raw data puts the object's id before the number, as in ".3.0", and picks the object first.
bool CMRReader::ReadGetNextFileName(MRReadFileInfo& s) {
  MRInternalReaderData* d = D();
  const bool zip = IsFlagSet(MRMGR_ZIP);
  // Names looked up in the archive carry no folder.
  const WString folder = zip ? WString() : FolderOf(d->sourceName);
  const WString title = TitleOf(d->sourceName);
  WString name;
  if (!ReadIsRawMRDataFile(s)) {
    if (s.nextFile >= s.fileCount) return false;
    name.Format(L"%ls%ls%ls.%u", static_cast<const wchar_t*>(folder), static_cast<const wchar_t*>(title),
                static_cast<const wchar_t*>(s.ext), s.nextFile);
    ++s.nextFile;
    s.name = name;
    return true;
  }
  if (!ReadRawSetNextObject()) return false;
  const MRObjectReadInfo& r = d->records[d->current];
  const unsigned int k = d->fileCounters[r.id - 1];
  name.Format(L"%ls%ls%ls.%u.%u", static_cast<const wchar_t*>(folder), static_cast<const wchar_t*>(title),
              static_cast<const wchar_t*>(s.ext), r.id, k);
  // For raw data nextFile and fileCount describe the chosen object only and are set anew at each
  // selection. Record ids start at 1, hence the index id - 1.
  s.nextFile = k + 1;
  s.fileCount = GetFileCount(MRFILE_DATA, r.id);
  // Without scattering the counter stays put, so each turn of the object reopens the same file and
  // ReadSeekRaw finds the place in it.
  if (IsFlagSet(MRMGR_SCATTERED)) ++d->fileCounters[r.id - 1];
  s.name = name;
  return true;
}

// Places the file at the next byte the current object needs. A scattered piece is read from its
// start and needs no seek. In a single file the object is chosen here, since no file name step
// does it; otherwise ReadGetNextFileName has already chosen it.
bool CMRReader::ReadSeekRaw(MRReadFileInfo& s) {
  MRInternalReaderData* d = D();
  if (IsFlagSet(MRMGR_SCATTERED)) return true;
  if (IsFlagSet(MRMGR_SINGLE_FILE)) {
    if (!ReadRawSetNextObject()) return false;
    const MRObjectReadInfo& r = d->records[d->current];
    // mrof is the offset of the object's chunk until its header is taken, then the offset of its
    // data. From an mrof of 1000 the first read starts at 1000; after 500 data bytes the next
    // starts at 1500 plus the header size.
    const uint64_t at = r.mrof + r.delivered;
    if (at > s.file->GetLength()) return false;
    return s.file->Seek(static_cast<long long>(at), CXFile::begin) == at;
  }
  if (d->current < d->records.size()) {
    const MRObjectReadInfo& r = d->records[d->current];
    if (r.headerTaken) {
      const uint64_t at = kMRChunkHeaderSize + r.delivered;
      if (at > s.file->GetLength()) return false;
      return s.file->Seek(static_cast<long long>(at), CXFile::begin) == at;
    }
  }
  return true;
}

// Hands out turns in rotation, passing over cancelled records and looking at each record at most
// once. The first selection keeps current as it is instead of advancing. The first usable record
// decides the result: if its files are used up, the answer is false without trying the others.
bool CMRReader::ReadRawSetNextObject() {
  MRInternalReaderData* d = D();
  const size_t n = d->records.size();
  if (n == 0) return false;
  for (size_t step = 0; step < n; ++step) {
    if (d->firstSelection)
      d->firstSelection = false;
    else
      d->current = unsigned((d->current + 1) % n);
    if (d->current >= n) d->current = 0;
    const MRObjectReadInfo& r = d->records[d->current];
    // A record without an object has nothing to name its files with.
    if (r.state == 2 || r.object == nullptr) continue;
    return d->fileCounters[r.id - 1] < GetFileCount(MRFILE_DATA, r.id);
  }
  return false;
}

MRDownloadCode CMRReader::ProcessInterleavedObjectsPacket() {
  MRInternalReaderData* d = D();
  auto& list = d->records;
  unsigned int n = d->data.held;
  if (n == 0) return MRDOWNLOAD_FAILED;
  const unsigned char* p = d->data.buffer.data();
  if (!d->chunkTaken) {
    uint32_t tag = 0;
    if (n < kMRChunkHeaderSize) return MRDOWNLOAD_FAILED;
    std::memcpy(&tag, p, 4);
    if (tag != mrtag::BKDA) return MRDOWNLOAD_FAILED;
    p += kMRChunkHeaderSize;
    n -= kMRChunkHeaderSize;
    d->chunkTaken = true;
    // Objects without data leave the rotation at once; a slice of 0 for an
    // object with data would never move on.
    list.erase(std::remove_if(list.begin(), list.end(), [](auto& r) { return r.delivered >= r.toDeliver; }),
               list.end());
    for (const auto& r : list)
      if (r.mrof == 0) return MRDOWNLOAD_FAILED;
    if (list.empty()) return MRDOWNLOAD_DONE;
    d->current = 0;
    d->sliceLeft = list[0].mrof;
  }
  if (list.empty()) return MRDOWNLOAD_DONE;
  auto allCancelled = [&] {
    return std::all_of(list.begin(), list.end(), [](auto& r) { return r.state == 2 || r.object == nullptr; });
  };
  MRDownloadCode result = MRDOWNLOAD_MORE;
  if (d->cancelSeen) {
    d->cancelSeen = false;
    if (allCancelled()) return MRDOWNLOAD_DONE;
  }
  if (d->current >= list.size()) d->current = 0;
  while (n > 0) {
    MRObjectReadInfo& r = list[d->current];
    const unsigned int e = unsigned(std::min<uint64_t>({n, d->sliceLeft, r.toDeliver - r.delivered}));
    if (e && r.object && r.state != 2) r.object->AddMRData(p, e);
    r.delivered += e;
    d->sliceLeft -= e;
    p += e;
    n -= e;
    if (d->sliceLeft == 0 || r.delivered >= r.toDeliver) {
      if (r.delivered >= r.toDeliver)
        list.erase(list.begin() + long(d->current));
      else
        ++d->current;
      if (list.empty()) return MRDOWNLOAD_DONE;
      if (d->cancelSeen) {
        d->cancelSeen = false;
        if (allCancelled()) result = MRDOWNLOAD_DONE;
      }
      if (d->current >= list.size()) d->current = 0;
      d->sliceLeft = list[d->current].mrof;
    }
  }
  return result;
}

MRDownloadCode CMRReader::ProcessRawObjectPacket() {
  MRInternalReaderData* d = D();
  auto& list = d->records;
  unsigned int n = d->data.held;
  if (n == 0) return MRDOWNLOAD_FAILED;
  if (list.empty()) return MRDOWNLOAD_DONE;
  if (d->current >= list.size()) d->current = 0;
  MRObjectReadInfo& r = list[d->current];
  if (r.object == nullptr) return MRDOWNLOAD_MORE;
  const unsigned char* p = d->data.buffer.data();
  if (!r.headerTaken) {
    uint32_t tag = 0;
    if (n < kMRChunkHeaderSize) return MRDOWNLOAD_FAILED;
    uint64_t size = 0;
    std::memcpy(&tag, p, 4);
    std::memcpy(&size, p + 8, 8);
    // The chunk must hold the object's data block, no more and no less.
    if (tag != mrtag::BKDA || size != r.toDeliver) return MRDOWNLOAD_FAILED;
    p += kMRChunkHeaderSize;
    n -= kMRChunkHeaderSize;
    r.headerTaken = true;
    if (!IsFlagSet(MRMGR_SCATTERED)) r.mrof += kMRChunkHeaderSize;
  }
  const unsigned int e = unsigned(std::min<uint64_t>(r.toDeliver - r.delivered, n));
  if (e && r.state != 2) r.object->AddMRData(p, e);
  r.delivered += e;
  if (r.delivered >= r.toDeliver || r.state == 2) {
    list.erase(list.begin() + long(d->current));
    // The next selection moves on first: step back onto the record that
    // took this one's place.
    d->current = d->current == 0 ? unsigned(list.empty() ? 0 : list.size() - 1) : d->current - 1;
  }
  return list.empty() ? MRDOWNLOAD_DONE : MRDOWNLOAD_MORE;
}

MRDownloadCode CMRReader::ProcessBitmapPacket() {
  MRInternalReaderData* d = D();
  unsigned int n = d->bitmaps.held;
  if (n == 0) return MRDOWNLOAD_FAILED;
  const unsigned char* p = d->bitmaps.buffer.data();
  CCustomData::CStringArray names;
  GetBitmapPaths(names);
  const unsigned int count = GetBitmapCount();
  while (n > 0) {
    if (!d->inBitmap) {
      // A chunk header, joined across packets when it is cut.
      const unsigned int take = std::min(n, kMRChunkHeaderSize - d->headerKept);
      std::memcpy(d->bitmapHeader + d->headerKept, p, take);
      d->headerKept += take;
      p += take;
      n -= take;
      if (d->headerKept < kMRChunkHeaderSize) return MRDOWNLOAD_MORE;
      d->headerKept = 0;
      uint32_t tag;
      uint64_t size;
      std::memcpy(&tag, d->bitmapHeader, 4);
      std::memcpy(&size, d->bitmapHeader + 8, 8);
      if (tag == mrtag::BMHE) continue;
      if (tag != mrtag::BMDA || d->bitmapIndex >= unsigned(names.GetSize())) return MRDOWNLOAD_FAILED;
      const WString& name = names[int(d->bitmapIndex)];
      d->inBitmap = true;
      d->bitmapLeft = size;
      // Names from the file must be bare names; any other is passed over.
      if (size > 0 && IsBareName(name)) {
        d->bitmapOutName = d->extractFolder + name;
        auto* out = new CXFile(true);
        bool ok = false;
        XTryDeleting([&] { ok = out->Open(d->bitmapOutName, CXFile::modeCreate | CXFile::modeWrite | CXFile::typeBinary); });
        if (!ok) {
          delete out;
          return MRDOWNLOAD_FAILED;
        }
        d->bitmapOut = out;
      }
    }
    const unsigned int e = unsigned(std::min<uint64_t>(d->bitmapLeft, n));
    if (e && d->bitmapOut) d->bitmapOut->Write(p, e);
    d->bitmapLeft -= e;
    p += e;
    n -= e;
    if (d->bitmapLeft == 0) {
      d->inBitmap = false;
      if (d->bitmapOut) {
        // The file is the caller's texture now: closed, never deleted.
        MRCloseFile(d->bitmapOut);
        const WString written = d->bitmapOutName;
        d->bitmapOutName = WString();
        d->writtenBitmaps.push_back(LowerName(written));
        NotifyChange(written);
      }
      if (++d->bitmapIndex >= count) return MRDOWNLOAD_DONE;
    }
  }
  return MRDOWNLOAD_MORE;
}

void CMRReader::NotifyChange(const CXTString<wchar_t>& name) {
  MRInternalReaderData* d = D();
  Lock lock(d->lock);
  auto it = d->bitmapNotify.find(LowerName(name));
  if (it == d->bitmapNotify.end()) return;
  for (unsigned int m : it->second) {
    auto users = d->materialUsers.find(m);
    if (users == d->materialUsers.end()) continue;
    auto& list = users->second;
    for (size_t j = 0; j < list.size();) {
      const unsigned int index = list[j];
      if (index < d->objects.size() && d->objects[index]) {
        d->objects[index]->MaterialChanged(m);
        ++j;
      } else {
        list.erase(list.begin() + long(j));
      }
    }
  }
}
