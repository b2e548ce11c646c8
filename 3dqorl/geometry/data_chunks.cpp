/*
 * Keeps a set of element arrays, keyed by id, at one common element count, and copies, resizes and
 * streams them together. Sizing calls store the new count first and then walk the map, so a chunk
 * added later starts at the same size as the others. The map entries own their arrays; the main
 * chunk is remembered by id, and its cached pointer has to be refreshed after each change to the
 * map. Reading rebuilds the store from nothing and accepts a chunk only when its size equals the
 * stored count.
 */
#include "3dqorl/geometry/data_chunks.h"

#include <memory>
#include <vector>

#include "3dqorl/geometry/archive_schema.h"
#include "qorltools/runtime/xarchive.h"
#include "qorltools/runtime/xexception.h"

namespace {

// Chunk sets a stream may nest inside each other (a list's chunks holding
// lists with chunks), and the depth the reading thread has reached.
constexpr int kMaxChunkNesting = 4;
// Counted per thread, so streams read in parallel do not use up each other's nesting allowance.
thread_local int t_readDepth = 0;

}  // namespace

CDataChunk::CDataChunk() {}

CDataChunk::~CDataChunk() { DeleteAll(); }

// Only the low 8 bits are kept, so flags 0x103 are stored as 0x03 and the replace request is not
// remembered. Entering a chunk without DATACHUNK_MAIN leaves the current main id as it is, even
// when the chunk is the main one.
void CDataChunk::Enter(unsigned int id, CElementArray* array, unsigned int flags) {
  m_chunks.Insert(id, DataChunkInfo{array, flags & 0xFF});
  if (flags & DATACHUNK_MAIN) m_mainId = id;
  UpdateMainChunk();
}

// Acts only while a positive reservation is armed and the array has no storage yet, so it can be
// called before every sizing without disturbing arrays already filled.
void CDataChunk::Reserve(CElementArray* array) const {
  if (m_preallocation <= 0 || array->GetFirst() != nullptr) return;
  array->PreAllocate(m_preallocation);
  if (m_constructMode) array->ConstructMode(true);
}

unsigned int CDataChunk::AddDataChunk(unsigned int id, CElementMethods* methods, unsigned int flags) {
  // A chunk without a layout could hold no element: refused before the
  // chunk of that id is touched.
  if (!methods) XThrowException<CXInvalidArgException>();
  if (const DataChunkInfo* existing = m_chunks.Find(id);
      existing && !(flags & DATACHUNK_REPLACE) &&
      existing->array->GetTypeOfElement() == methods->GetType() &&
      existing->array->GetSizeOfElement() == methods->GetSizeof()) {
    // The layout is unchanged: the data stays under the array's own methods
    // (rebinding the array would empty it), and the share given is released.
    DeleteMe(methods);
    // The array pointer is passed by value, so the entry can be rewritten with the new flags while
    // the array and its elements stay in place.
    Enter(id, existing->array, flags);
    return GetChunksNbr();
  }
  // Removing the old chunk also clears the main id if it was the main chunk, so a remade chunk is
  // main again only when flags carry DATACHUNK_MAIN.
  RemoveDataChunk(id);
  // The smart pointer owns the array until Enter takes it, so an exception while reserving or
  // sizing frees it.
  std::unique_ptr<CElementArray> array(new CElementArray(methods));
  Reserve(array.get());
  array->SetSize(int(m_count), true, m_grow);
  Enter(id, array.release(), flags);
  return GetChunksNbr();
}

bool CDataChunk::RemoveDataChunk(unsigned int id) {
  DataChunkInfo info;
  if (!m_chunks.Find(id, info)) return false;
  delete info.array;
  m_chunks.Remove(id);
  if (id == m_mainId) m_mainId = kNoChunk;
  // Without this refresh the cached main pointer could still point at the array just deleted.
  UpdateMainChunk();
  return true;
}

const CElementArray* CDataChunk::GetData(unsigned int id) const {
  const DataChunkInfo* info = m_chunks.Find(id);
  return info ? info->array : nullptr;
}

void* CDataChunk::GetData(unsigned int id, unsigned int index) const {
  const DataChunkInfo* info = m_chunks.Find(id);
  // The index is compared unsigned, so a negative value converted by the caller becomes huge and
  // yields null.
  if (!info || index >= unsigned(info->array->GetSize())) return nullptr;
  return info->array->ElementAt(int(index));
}

void* CDataChunk::GetMainData(unsigned int index) const {
  if (!m_main || index >= unsigned(m_main->GetSize())) return nullptr;
  return m_main->ElementAt(int(index));
}

uint64_t CDataChunk::GetSizeOfDataChunk(unsigned int id) const {
  const CElementArray* a = GetData(id);
  return a ? a->GetSizeOfElement() : 0;
}

void CDataChunk::GetNextChunk(unsigned int& position, unsigned int& id) const {
  DataChunkInfo* info;
  m_chunks.GetNext(position, id, info);
}

// With keepPreallocation false the reservation is dropped before the walk, so Reserve does nothing
// and the arrays are sized directly. A grow of 0xFFFFFFFF is stored as -1.
void CDataChunk::SetDataSize(unsigned int count, bool keepPreallocation, unsigned int grow) {
  if (!keepPreallocation) m_preallocation = 0, m_constructMode = false;
  m_count = count;
  m_grow = int32_t(grow);
  ForEachChunk([&](unsigned int, DataChunkInfo& info) {
    Reserve(info.array);
    info.array->SetSize(int(count), keepPreallocation, int(grow));
  });
}

// The common count is raised once, before the walk: with 4 elements and n = 3 every array is set
// to 7. An armed reservation stays armed.
void CDataChunk::ExpandDataSize(unsigned int n) {
  m_count += n;
  ForEachChunk([&](unsigned int, DataChunkInfo& info) {
    Reserve(info.array);
    info.array->SetSize(int(m_count), true, m_grow);
  });
}

void CDataChunk::PreAllocate(int count, bool constructMode) {
  // This must come first, because RemoveAll clears the reservation that the next two lines set.
  RemoveAll();
  m_preallocation = count;
  m_constructMode = constructMode;
}

void CDataChunk::RemoveAll() {
  ForEachChunk([](unsigned int, DataChunkInfo& info) { info.array->RemoveAll(); });
  m_count = 0;
  m_preallocation = 0;
  m_constructMode = false;
}

// The arrays are deleted before the map is cleared, since the map holds the only owning pointers.
// The main id, cached pointer and grow value return to their initial state.
void CDataChunk::DeleteAll() {
  RemoveAll();
  ForEachChunk([](unsigned int, DataChunkInfo& info) { delete info.array; });
  m_chunks.Clear();
  m_mainId = kNoChunk;
  m_main = nullptr;
  m_count = 0;
  m_grow = -1;
}

void CDataChunk::FreeExtra() {
  m_preallocation = 0;
  m_constructMode = false;
  ForEachChunk([](unsigned int, DataChunkInfo& info) { info.array->FreeExtra(); });
}

int CDataChunk::SetGrowFactor(int grow) {
  int result = 0;
  ForEachChunk([&](unsigned int, DataChunkInfo& info) { result = info.array->SetGrowFactor(grow); });
  return result;
}

// A refusal by one array does not stop the walk: the remaining arrays are still reordered and the
// result is false.
bool CDataChunk::Reorder(const unsigned int* order, unsigned int count, bool inverse) {
  bool ok = true;
  ForEachChunk([&](unsigned int, DataChunkInfo& info) {
    if (!info.array->Reorder(order, count, inverse)) ok = false;
  });
  return ok;
}

void CDataChunk::InitDataChunks(const CDataChunk& source, unsigned int count) {
  DeleteAll();
  source.ForEachChunk([this](unsigned int id, const DataChunkInfo& info) {
    if (info.flags & DATACHUNK_COPY) m_chunks.Insert(id, DataChunkInfo{info.array->Duplicate(false), info.flags});
  });
  // The id is taken over even if the source's main chunk lacks DATACHUNK_COPY. The lookup then
  // finds nothing and the cached pointer is null, until a chunk is entered under that id.
  m_mainId = source.m_mainId;
  UpdateMainChunk();
  SetDataSize(count == 0xFFFFFFFFu ? m_count : count, false, 0xFFFFFFFFu);
}

// Chunks already present here keep their data, and the source's main id is not adopted.
void CDataChunk::AppendDataChunks(const CDataChunk& source, bool structureOnly) {
  bool added = false;
  source.ForEachChunk([&](unsigned int id, const DataChunkInfo& info) {
    if (!(info.flags & DATACHUNK_COPY) || HasDataChunk(id)) return;
    m_chunks.Insert(id, DataChunkInfo{info.array->Duplicate(!structureOnly), info.flags});
    added = true;
  });
  if (!added) return;
  UpdateMainChunk();
  // Duplicates arrive with the source's element count; this brings them to the count here. If the
  // source has 4 elements and this store 10, the new arrays are resized to 10.
  SetDataSize(m_count, true, 0xFFFFFFFFu);
}

// Chunks present on both sides are copied whatever their flags, while missing ones are created
// only with DATACHUNK_COPY. A failed array copy is left out of the returned number.
unsigned int CDataChunk::CopyData(const CDataChunk& source) {
  if (&source == this) return GetChunksNbr();
  SetDataSize(source.m_count, false, 0xFFFFFFFFu);
  unsigned int copied = 0;
  source.ForEachChunk([&](unsigned int id, const DataChunkInfo& info) {
    if (DataChunkInfo* mine = m_chunks.Find(id)) {
      if (mine->array->Copy(*info.array, false)) ++copied;
    } else if (info.flags & DATACHUNK_COPY) {
      m_chunks.Insert(id, DataChunkInfo{info.array->Duplicate(true), info.flags});
      ++copied;
    }
  });
  // Ids are collected first because removing entries during the walk would change the map being
  // iterated.
  std::vector<unsigned int> stale;
  ForEachChunk([&](unsigned int id, DataChunkInfo&) {
    if (!source.HasDataChunk(id)) stale.push_back(id);
  });
  for (unsigned int id : stale) RemoveDataChunk(id);
  m_mainId = source.m_mainId;
  UpdateMainChunk();
  return copied;
}

// Both indexes are checked against the stores' common counts. Chunks that the source lacks keep
// their element, and none are created.
unsigned int CDataChunk::CopyData(unsigned int destination, unsigned int sourceIndex, const CDataChunk& source) {
  if (destination >= m_count || sourceIndex >= source.m_count || source.GetChunksNbr() == 0) return 0;
  unsigned int copied = 0;
  ForEachChunk([&](unsigned int id, DataChunkInfo& info) {
    const CElementArray* from = source.GetData(id);
    if (from && info.array->Copy(int(destination), int(sourceIndex), *from)) ++copied;
  });
  return copied;
}

void CDataChunk::UpdateMainChunk() {
  const DataChunkInfo* info = m_mainId == kNoChunk ? nullptr : m_chunks.Find(m_mainId);
  m_main = info ? info->array : nullptr;
}

// The order written here is the order ReadChunks expects: schema, chunk count, element count and
// grow value, then for each chunk its id, flags, class marker and array.
void CDataChunk::Serialize(CXArchive& ar) {
  if (ar.IsLoading()) {
    ReadChunks(ar);
    return;
  }
  SerializeGeometrySchema(ar);
  ar << GetChunksNbr() << m_count << uint32_t(m_grow);
  ForEachChunk([&](unsigned int id, DataChunkInfo& info) {
    ar << id << info.flags;
    const CXRuntimeClass* cls = info.array->GetRuntimeClassDescriptor();
    // Marker 0 stands for a plain CElementArray, which reports the base class descriptor; a
    // derived list writes marker 1 and its class so that reading can create the same type.
    if (cls == CXObject::GetThisRuntimeClassDescriptor()) {
      ar << 0u;
    } else {
      ar << 1u;
      ar.WriteClass(cls);
    }
    info.array->Serialize(ar);
  });
}

void CDataChunk::ReadChunks(CXArchive& ar) {
  DeleteAll();
  // A chunk may be a list that has chunks of its own: the nesting a stream
  // may ask for is bounded, so that a crafted stream cannot exhaust the
  // stack.
  struct NestingGuard {
    // Counting in a constructor and destructor restores the depth on every exit, including the
    // throws below. With a limit of 4, a fifth nested set is refused.
    NestingGuard() { ++t_readDepth; }
    ~NestingGuard() { --t_readDepth; }
  } nesting;
  if (t_readDepth > kMaxChunkNesting) ThrowBadGeometryStream(CXArchiveException::badClass);
  SerializeGeometrySchema(ar);
  unsigned int chunks, count, grow;
  ar >> chunks >> count >> grow;
  // Array sizes are signed ints, so a count above 0x7FFFFFFF could not be represented.
  if (count > 0x7FFFFFFFu) ThrowBadGeometryStream(CXArchiveException::badIndex);
  ar.CheckStoredGrowBy(int32_t(grow));
  m_count = count;
  m_grow = int32_t(grow);
  // Every chunk takes at least its id, flags and marker from the stream, so
  // a count the stream cannot hold ends at the stream's end.
  for (unsigned int i = 0; i < chunks; ++i) {
    unsigned int id, flags, marker;
    ar >> id >> flags >> marker;
    // A repeated id is refused because one map entry can own only one array.
    if (marker > 1 || HasDataChunk(id)) ThrowBadGeometryStream(CXArchiveException::generic);
    std::unique_ptr<CElementArray> array;
    if (marker == 1) {
      // Only element arrays may be named here.
      const CXRuntimeClass* cls = ar.ReadClass();
      // An unknown class or a failed creation leaves this null, the cast below then gives null
      // too, and the stream is refused. An object of another type is freed by this pointer.
      std::unique_ptr<CXObject> created(cls ? cls->CreateObject() : nullptr);
      if (auto* a = dynamic_cast<CElementArray*>(created.get())) {
        created.release();
        array.reset(a);
      } else {
        ThrowBadGeometryStream(CXArchiveException::badClass);
      }
    } else {
      // No methods are given here; the array's own Serialize runs next, before the size is
      // checked.
      array.reset(new CElementArray(nullptr));
    }
    array->Serialize(ar);
    // Every chunk holds one element per list element.
    if (unsigned(array->GetSize()) != m_count) ThrowBadGeometryStream(CXArchiveException::generic);
    // Ownership passes to the store only after the array was read and its size matched; until then
    // an exception frees it. Chunks entered in earlier rounds stay in the store if a later one
    // throws.
    Enter(id, array.release(), flags);
  }
}
