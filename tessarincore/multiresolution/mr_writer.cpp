/*
 * Gathers the parts of a scene in one record and writes them as a family of multiresolution files.
 * Objects, nodes, materials and bitmaps are added between CollectBegin and CollectEnd, which packs
 * them into the header bag; SaveMR then writes that bag, the object headers and the object data.
 * Sizes and offsets known only later start as zeros and are filled in by rewriting the header
 * chunk in place, so its length must not change. Files stay staged until they are committed or
 * packed into an archive. A successful save uses up the collected objects, so the next one needs a
 * new collection.
 */
#include "tessarincore/multiresolution/mr_writer.h"

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <cwctype>
#include <locale.h>
#include <string>

#include "qorltools/files/file_system.h"
#include "qorltools/files/file_system_ops.h"
#include "qorltools/files/replacing_file.h"
#include "qorltools/files/zip_archive.h"
#include "qorltools/runtime/xexception.h"
#include "qorltools/runtime/xplatform.h"
#include "tessarincore/multiresolution/mr_contractions_creator.h"

namespace {

using WString = CXTString<wchar_t>;

WString Lower(const WString& s) {
  WString out = s;
  for (int i = 0; i < out.GetLength(); ++i) out.SetAt(i, wchar_t(std::towlower(out[i])));
  return out;
}

// Cuts after the last separator of either kind, so "a/b\c.mr" gives "c.mr". With no separator both
// searches give -1, and Mid(0) keeps the whole string.
WString NameOf(const WString& s) { return s.Mid(std::max(s.ReverseFind(L'/'), s.ReverseFind(L'\\')) + 1); }

// The whole content of a file; false when it cannot be read.
bool ReadWhole(const WString& path, std::vector<unsigned char>& out) {
  out.clear();
  const bool read = XTryDeleting([&] {
    CXFile f(true);
    if (!f.Open(path, CXFile::modeRead | CXFile::typeBinary | CXFile::shareDenyNone)) return false;
    const unsigned long long length = f.GetLength();
    // The length is handed to Read as a 32-bit count; a longer file would be cut silently by the
    // cast, so it is refused.
    if (length > 0xFFFFFFFFull) return false;
    out.resize(size_t(length));
    if (length && f.Read(out.data(), unsigned(length)) != length) return false;
    f.Close();
    return true;
  }, false);
  // Nothing of a file that could not be read is kept.
  if (!read) out.clear();
  return read;
}

void DeleteAll(CReplacingFiles& staged, const std::vector<WString>& list) {
  for (const WString& f : list) staged.Drop(xHostPath(f));
}

// Opens a new file of the family: it is written under a temporary name
// beside path and takes that name only when the whole family is committed.
bool OpenNew(CXFile& f, const WString& path, CReplacingFiles& staged) {
  const std::string temporary = staged.Stage(xHostPath(path));
  if (temporary.empty()) return false;
  if (f.Open(xFromHostName(temporary), CXFile::modeCreate | CXFile::modeReadWrite | CXFile::typeBinary)) return true;
  // The name was already staged when the open failed; it is dropped so that a later commit does
  // not meet a file that was not written.
  staged.Drop(xHostPath(path));
  return false;
}

// Where a staged file of the family can be read until it is committed.
WString StagedName(const CReplacingFiles& staged, const WString& path) {
  return xFromHostName(staged.Current(xHostPath(path)));
}

// An archive being filled: each staged file added under its bare name
// leaves the disk once the archive is closed (the archive reads its sources
// until then).
struct ZipTarget {
  explicit ZipTarget(CReplacingFiles& files) : staged(files) {}
  ZipTarget(const ZipTarget&) = delete;
  ZipTarget& operator=(const ZipTarget&) = delete;
  CReplacingFiles& staged;
  CZip zip;
  bool open = false;
  std::vector<WString> added;

  bool Open(const WString& path, bool append) {
    open = XTryDeleting([&] { return zip.Open(path, append ? CZipArchive::zipCreateAppend : CZipArchive::zipCreate, 0); }, false);
    return open;
  }
  // False at the first failure; that file goes too.
  bool Add(const std::vector<WString>& files) {
    for (const WString& f : files) {
      added.push_back(f);
      bool ok = false;
      // The source is the temporary file, but the entry gets the bare final name, so the temporary
      // name does not show in the archive.
      XTryDeleting([&] { ok = zip.AddNewFile(StagedName(staged, f), NameOf(f), 9); });
      if (!ok) return false;
    }
    return true;
  }
  // Writes the archive out; true when it was.
  bool Close() {
    bool ok = open;
    if (open) {
      if (!XTryDeleting([&] { zip.Close(0, false); })) ok = false;
      open = false;
    }
    DeleteAll(staged, added);
    added.clear();
    return ok;
  }
  ~ZipTarget() { Close(); }
};

// A save's undo: unless the save keeps its files, the end of the save
// closes the files it has open and drops every file it staged.
class CSaveRollback {
 public:
  CSaveRollback(CReplacingFiles& staged, std::vector<WString>& list, std::initializer_list<CXFile*> files)
      : m_staged(staged), m_list(list), m_files(files) {}
  CSaveRollback(const CSaveRollback&) = delete;
  CSaveRollback& operator=(const CSaveRollback&) = delete;
  ~CSaveRollback() {
    if (m_kept) return;
    // Closing a file may throw, and an exception must not leave a destructor, least of all one
    // that runs while another exception unwinds.
    XTryDeleting([this] {
      for (CXFile* f : m_files)
        if (f->IsOpen()) f->Close();
    });
    DeleteAll(m_staged, m_list);
    m_list.clear();
  }
  void Keep() { m_kept = true; }

 private:
  CReplacingFiles& m_staged;
  // Held by reference: names pushed after the rollback was made are dropped as well, and after a
  // failure the caller finds its list empty.
  std::vector<WString>& m_list;
  std::vector<CXFile*> m_files;
  bool m_kept = false;
};

}  // namespace

// ---------------------------------------------------------------------------
// The record

MRInternalWriterData::~MRInternalWriterData() { ClearCollection(); }

// The record owns the contraction creators and deletes them here. The layers and the header bag
// are not touched, so the layers started so far still count in the number of the next save.
void MRInternalWriterData::ClearCollection() {
  shellPath = WString();
  bitmaps.clear();
  for (CMRContractionsCreator* o : objects) DeleteMe(o);
  objects.clear();
  buckets.clear();
  nodes.clear();
  materials.clear();
}

void MRInternalWriterData::Reset() {
  bitmapFormat[0] = bitmapFormat[1] = bitmapFormat[2] = 0xFFFFFFFFu;
  interleavedBucket = 16384;
  ClearCollection();
  MRInternalData::Reset();
  detailLimit = 0;
}

// ---------------------------------------------------------------------------
// Collection

CMRWriter::CMRWriter() : CMRManager(new MRInternalWriterData) {}

void CMRWriter::CollectBegin() { W()->ClearCollection(); }

// Takes ownership of the object and returns its number counted from 1, so the first object is 1.
// The bucket is stored only when the data is not raw; the raw flag must therefore be set before
// the first object. With three objects added as raw and the flag cleared afterwards, CollectEnd
// finds 0 buckets for 3 objects and throws.
unsigned int CMRWriter::SetMRData(CMRContractionsCreator* object, unsigned int bucket) {
  MRInternalWriterData* w = W();
  w->objects.push_back(object);
  if (!IsFlagSet(MRMGR_RAW_DATA)) w->buckets.push_back(bucket);
  return unsigned(w->objects.size());
}

// Returns the index counted from 0 that the SetNode methods take, unlike the object numbers of
// SetMRData. The parent and object numbers are stored unchecked.
unsigned int CMRWriter::AddNode(MRNodeType type, unsigned int parent, unsigned int object) {
  CCustomData node;
  node.SetUInt(mrfkey::PARE, parent);
  node.SetUInt(mrfkey::TYPE, type);
  if (type == MRNODE_OBJECT) node.SetUInt(mrfkey::OBID, object);
  W()->nodes.push_back(node);
  return unsigned(W()->nodes.size() - 1);
}

namespace {
template <class F>
bool WithBag(std::vector<CCustomData>& bags, unsigned int index, F f) {
  if (index >= bags.size()) return false;
  f(bags[index]);
  return true;
}
}  // namespace

bool CMRWriter::SetNodeName(unsigned int n, const CXTString<wchar_t>& name) {
  return WithBag(W()->nodes, n, [&](CCustomData& b) { b.SetString(mrfkey::NAME, name); });
}
bool CMRWriter::SetNodeGuid(unsigned int n, uint64_t guid) {
  return WithBag(W()->nodes, n, [&](CCustomData& b) { b.SetULongInt(mrfkey::GUID, guid); });
}
bool CMRWriter::SetNodeMatrix(unsigned int n, const float m[16]) {
  // 64 bytes are the 16 floats of the matrix; the boxes below take 24 for their 6 floats.
  return WithBag(W()->nodes, n, [&](CCustomData& b) { b.SetBinary(mrfkey::MATX, m, 64); });
}
bool CMRWriter::SetNodeBBox(unsigned int n, const float box[6]) {
  return WithBag(W()->nodes, n, [&](CCustomData& b) { b.SetBinary(mrfkey::BBOX, box, 24); });
}
bool CMRWriter::SetNodeUserData(unsigned int n, const CCustomData& user) {
  return WithBag(W()->nodes, n, [&](CCustomData& b) { b.SetCustomData(mrfkey::URDA, user); });
}

unsigned int CMRWriter::AddMaterial(unsigned int id, const CXTString<wchar_t>& name) {
  CCustomData m;
  m.SetUInt(mrfkey::MTID, id);
  m.SetString(mrfkey::NAME, name);
  W()->materials.push_back(m);
  return unsigned(W()->materials.size() - 1);
}
bool CMRWriter::SetMaterialColor(unsigned int i, MRMaterialAttribute a, const MRColor& c) {
  // The attribute is or-ed into the base key, so one material bag can hold a colour for several
  // attributes. Factors and maps build their keys the same way.
  return WithBag(W()->materials, i, [&](CCustomData& b) { b.SetBinary(mrfkey::COL | a, &c, sizeof c); });
}
bool CMRWriter::SetMaterialFactor(unsigned int i, MRMaterialAttribute a, float f) {
  return WithBag(W()->materials, i, [&](CCustomData& b) { b.SetFloat(mrfkey::FAC | a, f); });
}
bool CMRWriter::SetMaterialMap(unsigned int i, MRMaterialAttribute a, const CXTString<wchar_t>& path,
                               unsigned int channel) {
  return WithBag(W()->materials, i, [&](CCustomData& b) {
    CCustomData map;
    // The name keeps its case here, while CollectEnd lists the bitmap files in lower case, so
    // matching the two must ignore case. Setting a map does not add its image; that takes
    // AddBitmapFile.
    map.SetString(mrfkey::BMAP, NameOf(path));
    map.SetUInt(mrfkey::CHID, channel);
    b.SetCustomData(mrfkey::MAP | a, map);
  });
}
bool CMRWriter::SetMaterialUserData(unsigned int i, const CCustomData& user) {
  return WithBag(W()->materials, i, [&](CCustomData& b) { b.SetCustomData(mrfkey::URDA, user); });
}

// A path that differs from an earlier one only in case is not added again, yet the result is true.
// False means an empty path or a file that does not exist.
bool CMRWriter::AddBitmapFile(const CXTString<wchar_t>& path) {
  if (path.IsEmpty() || !fileExists(path)) return false;
  auto& set = W()->bitmaps;
  const WString key = Lower(path);
  // The path stays as given: on this system a lower-cased path may name no
  // file at all.
  if (std::none_of(set.begin(), set.end(), [&](const WString& p) { return Lower(p) == key; })) set.push_back(path);
  return true;
}

// The full path stays in the record, where CollectEnd reads the shell from it; the header gets
// just the file name.
void CMRWriter::SetShellFilePath(const CXTString<wchar_t>& path) {
  W()->shellPath = path;
  W()->header.SetString(mrfkey::SHPA, NameOf(path));
}

bool CMRWriter::SetSceneBBox(const float box[6]) {
  W()->header.SetBinary(mrfkey::SBBX, box, 24);
  return true;
}

void CMRWriter::SetScatteredBucketSize(MRFileType type, unsigned int size) {
  // Small sizes are raised, so 100 becomes 4096. This also rules out a piece size of 0, with which
  // cutting a file would not advance.
  size = std::max(size, 4096u);
  if (type == MRFILE_DATA) W()->header.SetUInt(mrfkey::SCMK, size);
  if (type == MRFILE_BITMAP) W()->header.SetUInt(mrfkey::SCBK, size);
}

void CMRWriter::SetInterleavedBucketSize(unsigned int size) { W()->interleavedBucket = std::max(size, 4096u); }
unsigned int CMRWriter::GetInterleavedBucketSize() const { return W()->interleavedBucket; }

void CMRWriter::SetFileDataSize(MRFileType type, uint64_t size) {
  if (type == MRFILE_DATA) W()->header.SetULongInt(mrfkey::SCMZ, size);
  if (type == MRFILE_BITMAP) W()->header.SetULongInt(mrfkey::SCBZ, size);
}

void CMRWriter::SetBitmapFormat(unsigned int a, unsigned int b, unsigned int c) {
  W()->bitmapFormat[0] = a;
  W()->bitmapFormat[1] = b;
  W()->bitmapFormat[2] = c;
}

unsigned int CMRWriter::GetBitmapFormat(unsigned int& a, unsigned int& c) const {
  a = W()->bitmapFormat[0];
  c = W()->bitmapFormat[2];
  return W()->bitmapFormat[1];
}

// The layer number passed in is ignored: a layer's number is its place in the order of the calls.
// SaveMR names its files after the last layer started, so each layer is started, collected and
// saved before the next, and SaveLayers comes after them.
void CMRWriter::StartLayer(unsigned int, const float* box) {
  MRLayerInfo layer;
  if (box) std::copy(box, box + 6, layer.values);
  W()->layers.push_back(layer);
}

// Must run after the last addition and before SaveMR, because the save writes the header bag and
// does not look at the nodes and materials again. False when the shell is wanted but has no path
// or cannot be read.
bool CMRWriter::CollectEnd() {
  MRInternalWriterData* w = W();
  CCustomData& h = w->header;
  if (!IsFlagSet(MRMGR_NO_SHELL_DATA)) {
    std::vector<unsigned char> shell;
    if (w->shellPath.IsEmpty() || !fileExists(w->shellPath) || !ReadWhole(w->shellPath, shell)) return false;
    h.SetBinary(mrfkey::SHDA, shell.data(), unsigned(shell.size()));
  }
  h.SetUInt(mrfkey::FLGS, w->flags & MRMGR_STORED_FLAGS);
  if (IsFlagSet(MRMGR_NO_BITMAPS)) {
    w->bitmaps.clear();
  } else {
    CCustomData::CStringArray names;
    std::vector<WString> kept;
    // A file that has vanished since AddBitmapFile leaves both lists, so the names in the header
    // and the chunks EmbedBitmaps writes stay in the same order and number.
    for (const WString& p : w->bitmaps)
      if (fileExists(p)) {
        kept.push_back(p);
        names.Add(Lower(NameOf(p)));
      }
    w->bitmaps = kept;
    h.SetUInt(mrfkey::BMSZ, unsigned(names.GetSize()));
    h.SetStringArray(mrfkey::BMAP, names);
  }
  const bool raw = IsFlagSet(MRMGR_RAW_DATA);
  // Holds 8 bytes for each object: the bucket sizes for interleaved data, or zeros that SaveRawMR
  // replaces. Three objects take 24 bytes either way, which keeps the header's length fixed.
  std::vector<uint64_t> mrof(w->objects.size(), 0);
  if (!raw) {
    if (w->buckets.size() < w->objects.size()) XThrowException<CXInvalidArgException>();
    for (size_t i = 0; i < mrof.size(); ++i) mrof[i] = w->buckets[i];
  }
  if (mrof.empty())
    h.SetArray(mrfkey::MROF, nullptr, 0, 8);
  else
    h.SetArray(mrfkey::MROF, mrof.data(), unsigned(mrof.size()), 8);
  // Reading the sizes and storing them again puts both keys into the header even when
  // SetScatteredBucketSize was not called.
  h.SetUInt(mrfkey::SCMK, GetScatteredBucketSize(MRFILE_DATA));
  h.SetUInt(mrfkey::SCBK, GetScatteredBucketSize(MRFILE_BITMAP));
  // Zeros hold the place of the two 64-bit sizes until the save knows them. Without the keys,
  // adding them later would lengthen the header chunk and UpdateHeader would fail.
  h.SetULongInt(mrfkey::SCMZ, 0);
  h.SetULongInt(mrfkey::SCBZ, 0);
  if (!IsFlagSet(MRMGR_NO_SCENE_DATA)) {
    auto group = [&](unsigned int key, const std::vector<CCustomData>& bags) {
      if (bags.empty()) return;
      CCustomData all;
      // Bags are keyed from 1, so the node with index 0 stands under key 1. A group without bags
      // gets no key at all.
      for (size_t i = 0; i < bags.size(); ++i) all.SetCustomData(unsigned(i + 1), bags[i]);
      h.SetCustomData(key, all);
    };
    group(mrfkey::NODE, w->nodes);
    group(mrfkey::MATS, w->materials);
  }
  return true;
}

// ---------------------------------------------------------------------------
// Saving

uint64_t CMRWriter::WriteHeaderChunk(CXFile& file) {
  unsigned long long n = 0;
  void* bytes = W()->header.SerializeToData(n);
  if (bytes == nullptr) return 0;
  MRWriteChunk(file, mrtag::HEADER, bytes, n);
  CCustomData::Free(bytes);
  return n;
}

// Rewrites the header chunk at position and puts the file position back where it was. A different
// length means the chunk no longer fits its old place, and the save is given up.
bool CMRWriter::UpdateHeader(CXFile& file, uint64_t position, uint64_t length) {
  const unsigned long long end = file.GetPosition();
  file.Seek(static_cast<long long>(position), CXFile::begin);
  const uint64_t n = WriteHeaderChunk(file);
  file.Seek(static_cast<long long>(end), CXFile::begin);
  // Every value rewritten keeps its length, so the chunk stands where it was.
  return n == length;
}

bool CMRWriter::EmbedBitmaps(CXFile& file) {
  MRInternalWriterData* w = W();
  if (w->bitmaps.empty()) return true;
  const unsigned long long start = MRBeginChunk(file, mrtag::BMHE);
  std::vector<unsigned char> bytes;
  for (const WString& p : w->bitmaps) {
    // An unreadable image still gets a chunk, an empty one, so that the chunks keep step with the
    // names in the header.
    if (!ReadWhole(p, bytes)) bytes.clear();
    MRWriteChunk(file, mrtag::BMDA, bytes.data(), bytes.size());
  }
  MREndChunk(file, start);
  // In a single file the header chunk is already written at this point, so the size reaches the
  // disk with UpdateHeader. A separate bitmap file is written before the header, which then holds
  // the size from the start.
  SetFileDataSize(MRFILE_BITMAP, file.GetPosition() - start);
  return true;
}

// Returns the total length of the objects' data, which becomes the length of the interleaved data
// chunk. Callers take 0 as failure, so objects without any data are not saved either.
uint64_t CMRWriter::SaveObjectHeaders(CXFile& file) {
  MRInternalWriterData* w = W();
  const unsigned long long start = MRBeginChunk(file, mrtag::BKHD);
  uint64_t sum = 0;
  for (CMRContractionsCreator* o : w->objects) {
    size_t size = 0;
    void* block = o->SaveHeader(size);
    if (block == nullptr) return 0;
    MRWriteChunk(file, mrtag::BKHE, block, size);
    CMRContractionsCreator::FreeHeader(block);
    sum += o->GetDataSize();
  }
  MREndChunk(file, start);
  return sum;
}

// Sets the order at the front of the file: header bag, bitmaps when all goes into one file, end
// mark, object headers. The header chunk must come first, since UpdateHeader is told to find it at
// position 0.
uint64_t CMRWriter::WriteHeaderPart(CXFile& file, uint64_t& headerLength) {
  headerLength = WriteHeaderChunk(file);
  if (headerLength == 0) return 0;
  if (IsFlagSet(MRMGR_SINGLE_FILE) && !EmbedBitmaps(file)) return 0;
  MRWriteChunk(file, mrtag::ENDH, nullptr, 0);
  return SaveObjectHeaders(file);
}

bool CMRWriter::SaveInterleavedMR(const CXTString<wchar_t>& headerName, const CXTString<wchar_t>& dataName,
                                  std::vector<CXTString<wchar_t>>& list, CReplacingFiles& staged) {
  MRInternalWriterData* w = W();
  CMRArray<uint64_t> buckets;
  const unsigned int n = GetOffsets(buckets);
  // Also refuses a second save of the same collection: the first one has emptied the object list,
  // so the counts cannot agree.
  if (n == 0 || n != w->objects.size()) return false;
  for (unsigned int i = 0; i < n; ++i)
    if (buckets[i] == 0 && w->objects[i]->GetDataSize() > 0) return false;  // would never end
  CXFile header(true);
  if (!OpenNew(header, headerName, staged)) return false;
  list.push_back(headerName);
  const bool single = IsFlagSet(MRMGR_SINGLE_FILE);
  CXFile ownData(true);
  // Declared after both files, so it is destroyed before them and can still close them.
  CSaveRollback rollback(staged, list, {&ownData, &header});
  return XTryDeleting([&] {
    uint64_t headerLength = 0;
    const uint64_t sum = WriteHeaderPart(header, headerLength);
    if (sum == 0) return false;
    CXFile* data = &header;
    if (!single) {
      if (!OpenNew(ownData, dataName, staged)) return false;
      list.push_back(dataName);
      data = &ownData;
    }
    // The stored size counts the chunk header too, not just the data.
    SetFileDataSize(MRFILE_DATA, sum + kMRChunkHeaderSize);
    // The chunk header alone: the payload follows in slices.
    unsigned char chunk[kMRChunkHeaderSize] = {};
    const uint32_t tag = mrtag::BKDA;
    // The tag takes bytes 0 to 3, bytes 4 to 7 stay zero, and the 64-bit data length stands from
    // byte 8. The length can be written ahead because the object headers have already given the
    // sum.
    std::memcpy(chunk, &tag, 4);
    std::memcpy(chunk + 8, &sum, 8);
    data->Write(chunk, kMRChunkHeaderSize);
    std::vector<uint64_t> sizes(n);
    for (unsigned int i = 0; i < n; ++i) sizes[i] = w->objects[i]->GetDataSize();
    CMRInterleaver il;
    if (!il.Init(buckets.GetData(), sizes.data(), n)) return false;
    MRSlice s;
    // The slices follow one another without any mark of their own. Their order comes from the
    // bucket sizes and data lengths passed to Init, so these must be the values that belong to the
    // objects.
    while (il.Next(s)) {
      size_t size = 0;
      const unsigned char* bytes = w->objects[s.object]->GetData(size);
      data->Write(bytes + s.offset, unsigned(s.length));
    }
    // The objects are released before the header is updated; if that update fails they are gone as
    // well, and a retry needs a new collection.
    for (CMRContractionsCreator* o : w->objects) DeleteMe(o);
    w->objects.clear();
    w->buckets.clear();
    data->Flush();
    if (!single) ownData.Close();
    if (!UpdateHeader(header, 0, headerLength)) return false;
    header.Close();
    rollback.Keep();
    return true;
  }, false);
}

bool CMRWriter::SaveRawMR(const CXTString<wchar_t>& headerName, const CXTString<wchar_t>& path, int layer,
                          std::vector<CXTString<wchar_t>>& list, CReplacingFiles& staged) {
  MRInternalWriterData* w = W();
  const unsigned int n = GetMRCount();
  if (n == 0 || n != w->objects.size()) return false;
  list.clear();
  CXFile header(true);
  if (!OpenNew(header, headerName, staged)) return false;
  list.push_back(headerName);
  const bool single = IsFlagSet(MRMGR_SINGLE_FILE);
  CSaveRollback rollback(staged, list, {&header});
  return XTryDeleting([&] {
    uint64_t headerLength = 0;
    if (WriteHeaderPart(header, headerLength) == 0) return false;
    std::vector<uint64_t> mrof(n);
    for (unsigned int k = 1; k <= n; ++k) {
      // The current object is at the front, since the one before it was erased. Releasing each
      // object once its data is written lowers the memory in use as the save goes on.
      CMRContractionsCreator* o = w->objects.front();
      size_t size = 0;
      const unsigned char* bytes = o->GetData(size);
      if (single) {
        header.Flush();
        // In a single file the entry is the position of the object's data chunk. With separate
        // files it is the length of the object's file, so 1000 bytes of data give 1000 plus the
        // chunk header.
        mrof[k - 1] = header.GetPosition();
        MRWriteChunk(header, mrtag::BKDA, bytes, size);
      } else {
        // Data files are numbered from 1 here; number 0 is used for the bitmap file and the
        // interleaved data file.
        const WString name = MRDataFileName(path, layer, MRFILE_DATA, k);
        CXFile f(true);
        if (!OpenNew(f, name, staged)) return false;
        list.push_back(name);
        mrof[k - 1] = size + kMRChunkHeaderSize;
        MRWriteChunk(f, mrtag::BKDA, bytes, size);
        f.Close();
      }
      DeleteMe(o);
      w->objects.erase(w->objects.begin());
    }
    // Replaces the zeros from CollectEnd with as many 8-byte values, so the header keeps its
    // length.
    w->header.SetArray(mrfkey::MROF, mrof.data(), n, 8);
    if (!UpdateHeader(header, 0, headerLength)) return false;
    header.Close();
    rollback.Keep();
    return true;
  }, false);
}

// Cuts a staged file whose name ends in ".0" into pieces of at most size bytes and returns their
// number. With size 4096, a file "x.0" of 10000 bytes becomes "x.0" and "x.1" of 4096 bytes and
// "x.2" of 1808. 0 means failure, and an empty file gives 0 too.
unsigned int CMRWriter::ScatterMRFile(std::vector<CXTString<wchar_t>>& list, const CXTString<wchar_t>& name,
                                      unsigned int size, CReplacingFiles& staged) {
  if (size == 0 || name.GetLength() < 2 || name.Right(2) != L".0") return 0;
  const WString stem = name.Left(name.GetLength() - 2);
  unsigned int pieces = 0;
  const bool split = XTryDeleting([&] {
    CXFile source(true);
    if (source.Open(StagedName(staged, name), CXFile::modeRead | CXFile::typeBinary)) {
      std::vector<unsigned char> buffer(size);
      uint64_t left = source.GetLength();
      bool ok = true;
      // The first piece takes the whole file's name: it is read to its end
      // before that name is opened again.
      std::vector<std::pair<WString, std::vector<unsigned char>>> first;
      while (left > 0 && ok) {
        WString piece;
        piece.Format(L"%ls.%u", static_cast<const wchar_t*>(stem), pieces);
        const unsigned int n = unsigned(std::min<uint64_t>(left, size));
        ok = source.Read(buffer.data(), n) == n;
        if (ok && pieces == 0) {
          first.push_back({piece, std::vector<unsigned char>(buffer.begin(), buffer.begin() + n)});
        } else if (ok) {
          CXFile out(true);
          ok = OpenNew(out, piece, staged);
          if (ok) {
            out.Write(buffer.data(), n);
            out.Close();
          }
        }
        if (ok) {
          list.push_back(piece);
          ++pieces;
          left -= n;
        }
      }
      source.Close();
      if (ok && !first.empty()) {
        // The source must be closed and dropped first: the first piece is staged under the same
        // name, and its bytes are by now held only in memory.
        staged.Drop(xHostPath(name));
        CXFile out(true);
        ok = OpenNew(out, first.front().first, staged);
        if (ok) {
          out.Write(first.front().second.data(), unsigned(first.front().second.size()));
          out.Close();
        }
      }
      if (!ok) pieces = 0;
    }
  });
  if (!split) pieces = 0;
  return pieces;
}

bool CMRWriter::SaveMR(const CXTString<wchar_t>& path) {
  MRInternalWriterData* w = W();
  // The last layer started, counted from 0, or -1 without layers: after three calls of StartLayer
  // it is 2.
  const int layer = w->layers.empty() ? -1 : int(w->layers.size()) - 1;
  const bool scattered = IsFlagSet(MRMGR_SCATTERED), zipped = IsFlagSet(MRMGR_ZIP);
  if (scattered && (GetScatteredBucketSize(MRFILE_DATA) == 0 ||
                    (!w->bitmaps.empty() && GetScatteredBucketSize(MRFILE_BITMAP) == 0)))
    return false;  // a piece size of 0 would never end
  // Every file of the family is written beside its name and takes it at the
  // end, so that a failed save leaves the earlier family as it was.
  CReplacingFiles staged;
  // Declared after staged, so it is destroyed first and its destructor can still drop files there.
  ZipTarget zip(staged);
  // The first layer, or a save without layers, creates the archive; later layers are appended to
  // it.
  if (zipped && !zip.Open(MRZipFileName(path), layer > 0)) return false;
  const bool single = IsFlagSet(MRMGR_SINGLE_FILE);
  if (!single && !w->bitmaps.empty()) {
    const WString name = MRDataFileName(path, layer, MRFILE_BITMAP, 0);
    std::vector<WString> files;
    const bool embedded = XTryDeleting(
        [&] {
          CXFile f(true);
          if (!OpenNew(f, name, staged)) return false;
          const bool ok = EmbedBitmaps(f);
          f.Close();
          return ok;
        },
        false);
    if (!embedded) return false;
    if (scattered) {
      if (ScatterMRFile(files, name, GetScatteredBucketSize(MRFILE_BITMAP), staged) == 0) return false;
    } else {
      files.push_back(name);
    }
    if (zipped && !zip.Add(files)) return false;
  }
  const WString headerName = MRHeaderFileName(path, layer);
  std::vector<WString> list;
  const bool saved = XTryDeleting(
      [&] {
        return IsFlagSet(MRMGR_RAW_DATA)
                   ? SaveRawMR(headerName, path, layer, list, staged)
                   : SaveInterleavedMR(headerName, MRDataFileName(path, layer, MRFILE_DATA, 0), list, staged);
      },
      false);
  if (!saved) return false;
  std::vector<WString> final;
  // Both save methods put the header file first in the list. It is kept whole, and only the data
  // files after it are cut into pieces.
  final.push_back(list.front());
  for (size_t i = 1; i < list.size(); ++i) {
    if (scattered) {
      if (ScatterMRFile(final, list[i], GetScatteredBucketSize(MRFILE_DATA), staged) == 0) return false;
    } else {
      final.push_back(list[i]);
    }
  }
  // The archive is closed before the commit: closing drops the packed files from staged, so they
  // do not also appear beside the archive.
  if (zipped && !(zip.Add(final) && zip.Close())) return false;
  return staged.Commit();
}

bool CMRWriter::SaveLayers(const CXTString<wchar_t>& path) {
  MRInternalWriterData* w = W();
  if (w->layers.empty()) return false;
  const WString listName = MRLayerListName(path);
  std::string text;
  char line[512];
  // Numbers are printed with a decimal point whatever the user's locale, where 1.5 might become
  // "1,500000". uselocale changes the calling thread only, and the old locale is put back after
  // the loop.
  locale_t c = newlocale(LC_NUMERIC_MASK, "C", nullptr);
  locale_t old = c ? uselocale(c) : nullptr;
  std::snprintf(line, sizeof line, "%d\r\n", int(w->layers.size()));
  text += line;
  CXTString<char> name;
  for (size_t i = 0; i < w->layers.size(); ++i) {
    WString layerName;
    layerName.Format(L"Layer%d_%ls", int(i), static_cast<const wchar_t*>(NameOf(path)));
    std::string narrow;
    // The list is plain ASCII: each character from 0x80 up becomes an underscore, so "Größe.mr" is
    // listed as "Layer0_Gr__e.mr".
    for (int k = 0; k < layerName.GetLength(); ++k) narrow += char(layerName[k] < 0x80 ? layerName[k] : '_');
    const float* v = w->layers[i].values;
    std::snprintf(line, sizeof line, "%s %f %f %f %f %f %f\r\n", narrow.c_str(), v[0], v[1], v[2], v[3], v[4], v[5]);
    text += line;
  }
  if (c) {
    uselocale(old);
    freelocale(c);
  }
  CReplacingFiles staged;
  const bool listed = XTryDeleting(
      [&] {
        CXFile f(true);
        if (!OpenNew(f, listName, staged)) return false;
        f.Write(text.data(), unsigned(text.size()));
        f.Close();
        return true;
      },
      false);
  if (!listed) return false;
  if (!IsFlagSet(MRMGR_ZIP)) return staged.Commit();
  ZipTarget zip(staged);
  // Appends, so that the layers saved earlier stay in the archive. No commit is needed, as Close
  // drops the list file, the one file staged here.
  return zip.Open(MRZipFileName(path), true) && zip.Add({listName}) && zip.Close();
}
