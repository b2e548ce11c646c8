// The property bag's binary form ('CUS5', reading 'CUS4', 'CUSU', 'CUST'),
// its byte-block exchange and its text dump.
#include <climits>
#include <cstdlib>
#include <exception>

#include "qorltools/files/custom_data.h"
#include "qorltools/runtime/xarchive.h"
#include "qorltools/runtime/tree.h"
#include "qorltools/runtime/xexception.h"

using custom_data_detail::Read32;
using custom_data_detail::ReadHeader;
using custom_data_detail::Write32;

namespace {

// Both record forms place the value kHeaderSize bytes after the record start. ConvertPreviousData
// copies a CustomPrivateDataOld by its own sizeof but steps by this constant, so the two structs
// must keep the same size.
constexpr unsigned int kHeaderSize = sizeof(CustomPrivateData);
// The header between the total size and the records of the current form.
constexpr unsigned int kFormHeaderSize = 20;
// WriteTo stores only the low byte of this number, while ReadCurrentForm compares two bytes. A
// version above 255 would need header[1] written as well.
constexpr unsigned short kFormVersion = 1;
// Blocks read from a stream grow in steps, so that a damaged size asks for
// no more memory than the bytes that actually arrive.
constexpr unsigned int kReadStep = 1u << 20;
// Nested bags deeper than this are not listed by the dump.
constexpr int kMaxDumpDepth = 64;

// Reads size bytes into a new block from malloc; null when fewer arrive or
// the memory is refused.
unsigned char* ReadBlock(CXArchive& ar, unsigned int size) {
  unsigned char* block = nullptr;
  unsigned int have = 0;
  while (have < size) {
    // For a size of 2500000 the steps are 1048576, 1048576 and 402848 bytes.
    const unsigned int step = size - have < kReadStep ? size - have : kReadStep;
    unsigned char* grown = static_cast<unsigned char*>(std::realloc(block, have + step));
    // A refused realloc leaves the old block allocated, so the result goes to a separate pointer
    // and block can still be freed below.
    if (!grown) break;
    block = grown;
    const unsigned long long got = ar.Read(block + have, step);
    have += static_cast<unsigned int>(got);
    if (got != step) break;
  }
  // A size of 0 never enters the loop, so it also gives null; the callers here return before
  // asking for 0 bytes.
  if (have == size && block) return block;
  std::free(block);
  return nullptr;
}

// The four characters of a code, most significant byte first.
struct CodeText {
  explicit CodeText(unsigned int code) {
    // The shifts are 24, 16, 8 and 0, so 0x43555335 becomes "CUS5" whatever the byte order of the
    // machine.
    for (int i = 0; i < 4; ++i) text[i] = static_cast<char>(code >> (24 - 8 * i));
    text[4] = 0;
  }
  char text[5];
};

}  // namespace

// ---------------------------------------------------------------------------
// Older records

bool CCustomData::ConvertPreviousData(CCustomData& target, const unsigned char* records, unsigned int size) const {
  // The lock is the target's, not this object's. Serialize already holds it when the target is
  // *this, so the lock has to admit the same thread again.
  CXSingleLock lock(&target.m_lock, true);
  // The last record's padding may be cut off, which takes pos up to 3 beyond size. The loop
  // condition then ends the walk before size - pos is computed again.
  unsigned long long pos = 0;
  while (pos < size) {
    // Every header and value must lie inside the records.
    if (size - pos < kHeaderSize) {
      // Conversion is all or nothing: records already stored are dropped when a later one does not
      // fit.
      target.Clear();
      return false;
    }
    CustomPrivateDataOld h;
    std::memcpy(&h, records + pos, sizeof h);
    // The check above guarantees a whole header, so this subtraction cannot wrap.
    if (h.size > size - pos - kHeaderSize) {
      target.Clear();
      return false;
    }
    target.SetCustom(h.id, records + pos + kHeaderSize, h.size, typeUntyped);
    // A zero here marks the last record; bytes behind it are ignored and the conversion still
    // succeeds.
    if (h.more == 0) break;
    // The value is followed by 3 bytes of padding.
    pos += kHeaderSize + 3ull + h.size;
  }
  return true;
}

// Loads a size and that many bytes of old records, then converts them into this bag. Serialize has
// already consumed the code in front and set the legacy kind.
void CCustomData::ReadPreviousVersion(CXArchive& ar) {
  if (ar.IsStoring()) XThrowArchiveException(ar, CXArchiveException::writeOnly);
  unsigned int size;
  ar >> size;
  if (size == 0) return;
  if (size > static_cast<unsigned int>(INT_MAX)) ThrowDamaged();
  unsigned char* block = ReadBlock(ar, size);
  if (!block) ThrowDamaged();
  const bool ok = ConvertPreviousData(*this, block, size);
  // The records were handed to SetCustom one by one and the block is still owned here, so it is
  // freed before the possible throw.
  std::free(block);
  if (!ok) ThrowDamaged();
}

// ---------------------------------------------------------------------------
// Current form

void CCustomData::WriteTo(CXArchive& ar) const {
  // No lock is taken here: Serialize and SerializeToData both hold m_lock when they call.
  ar << magicCurrent;
  if (m_nSize == 0) {
    // An empty bag is just the code and a zero size, without header or legacy kind.
    // ReadCurrentForm stops at that zero.
    ar << 0u;
    return;
  }
  unsigned int count = 0, valueBytes = 0;
  // The value size sits at offset 4 of a record. Two records with values of 4 and 10 bytes give a
  // count of 2 and 14 value bytes.
  for (const unsigned char* p = m_pBuffer; p; p = GetNextChunk(p)) {
    ++count;
    valueBytes += Read32(p + 4);
  }
  // Zero-filled, because bytes 1 to 3 and 16 to 19 are never assigned but are still written.
  unsigned char header[kFormHeaderSize] = {};
  header[0] = static_cast<unsigned char>(kFormVersion);
  Write32(header + 4, count);
  Write32(header + 8, valueBytes);
  Write32(header + 12, static_cast<uint32_t>(m_nLegacyKind));
  // The total covers the header and the records, not the code or itself: 100 bytes of records are
  // announced as 120.
  ar << (m_nSize + kFormHeaderSize);
  ar.Write(header, kFormHeaderSize);
  ar.Write(m_pBuffer, m_nSize);
}

void CCustomData::ReadCurrentForm(CXArchive& ar) {
  unsigned int total;
  ar >> total;
  if (total == 0) return;
  // Keeps the subtraction for payload from wrapping; a total of exactly 20 leaves no records and
  // an empty bag.
  if (total < kFormHeaderSize) ThrowDamaged();
  unsigned char header[kFormHeaderSize];
  if (ar.Read(header, kFormHeaderSize) != kFormHeaderSize) ThrowDamaged();
  // The version is the first two bytes, low byte first.
  if ((header[0] | (header[1] << 8)) != kFormVersion) ThrowDamaged();
  // Only the known kinds: any other would turn type checking off.
  const uint32_t kind = Read32(header + 12);
  if (kind != kindCurrent && kind != kindUnicode && kind != kindText) ThrowDamaged();
  const unsigned int payload = total - kFormHeaderSize;
  if (payload == 0) return;
  // Checked before ReadBlock so that an oversized claim costs no reading.
  if (payload > kMaxBufferSize) ThrowDamaged();
  unsigned char* block = ReadBlock(ar, payload);
  // The index is built from the records found; the stored count and value
  // bytes are not relied on.
  if (!block || !AdoptBuffer(block, payload)) ThrowDamaged();
  // Set only after the records have been adopted; a form without records returns earlier and its
  // kind is not taken over.
  m_nLegacyKind = static_cast<int>(kind);
}

void CCustomData::Serialize(CXArchive& ar) {
  CXSingleLock lock(&m_lock, true);
  if (ar.IsStoring()) {
    FreeExtra();
    WriteTo(ar);
    return;
  }
  // Loading replaces the contents rather than merging, and an unknown code still leaves the old
  // contents gone.
  Clear();
  unsigned int magic;
  ar >> magic;
  switch (magic) {
    case magicCurrent:
    case magicPrevious:
      ReadCurrentForm(ar);
      break;
    case magicUnicode:
      // The kind is in place before ReadPreviousVersion stores the first record through SetCustom.
      m_nLegacyKind = kindUnicode;
      ReadPreviousVersion(ar);
      break;
    case magicText:
      m_nLegacyKind = kindText;
      ReadPreviousVersion(ar);
      break;
    default:
      ThrowDamaged();
  }
}

// ---------------------------------------------------------------------------
// Byte blocks

bool CCustomData::SerializeFromData(const void* data, unsigned long long size) {
  CXSingleLock lock(&m_lock, true);
  Clear();
  // Missing input reports false, but the bag has been emptied by then.
  if (!data || size == 0) return false;
  bool ok = false;
  CXThreadExceptionScope scope;
  CCustomDataMemFile file(CXMemFile::kDefaultGrowBy);
  try {
    file.Attach(static_cast<const unsigned char*>(data), size, false);
    CXArchive ar(&file, CXArchive::load, CXArchive::kDefaultBufferSize);
    try {
      Serialize(ar);
      ar.Close();
      // A well-formed stream of an empty bag also counts as failure, matching SerializeToData,
      // which gives null for an empty bag.
      ok = m_nSize != 0;
    } catch (CXException*) {
      // This handler runs while the archive still exists; the outer ones cover attaching the file
      // and constructing the archive.
      ar.Abort();
    }
  } catch (CXException*) {
  } catch (const std::exception&) {
  }
  // Removes whatever a failed load left behind, so false always comes with an emptied bag.
  if (!ok) Clear();
  file.Close();
  return ok;
}

bool CCustomData::SerializeFromData(CCustomData& data, const void* bytes, unsigned long long size) {
  return data.SerializeFromData(bytes, size);
}

void* CCustomData::SerializeToData(unsigned long long& size) const {
  // Set first, so every path that returns null also reports 0 bytes.
  size = 0;
  CXSingleLock lock(&m_lock, true);
  if (m_nSize == 0) return nullptr;
  CXThreadExceptionScope scope;
  CCustomDataMemFile file(CXMemFile::kDefaultGrowBy);
  try {
    CXArchive ar(&file, CXArchive::store, CXArchive::kDefaultBufferSize);
    try {
      WriteTo(ar);
      // Closing comes before the length is taken, so that bytes still buffered in the archive are
      // counted.
      ar.Close();
    } catch (CXException*) {
      ar.Abort();
      return nullptr;
    }
    const unsigned long long length = file.GetLength();
    // The block leaves the file here and belongs to the caller; the length has to be read
    // beforehand.
    void* block = file.Detach();
    if (block) size = length;
    return block;
  } catch (CXException*) {
  } catch (const std::exception&) {
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// Text dump

CXTString<wchar_t> CCustomData::DumpCustomData(bool indent, int tabs) const {
  CXTString<wchar_t> out;
  DumpInto(out, indent, tabs, 0);
  return out;
}

void CCustomData::DumpInto(CXTString<wchar_t>& out, bool indent, int tabs, int depth) const {
  const CXTString<wchar_t> prefix = indent && tabs > 0 ? CXTString<wchar_t>(L'\t', tabs) : CXTString<wchar_t>();
  CXSingleLock lock(&m_lock, true);
  // The walk is bounded by the index count as well as by the chain of records; without an index
  // nothing is listed.
  unsigned int lines = m_pIndex ? m_pIndex->GetCount() : 0;
  for (const unsigned char* p = m_nSize ? m_pBuffer : nullptr; p && lines > 0; p = GetNextChunk(p), --lines) {
    const CustomPrivateData h = ReadHeader(p);
    const unsigned char* value = p + kHeaderSize;
    CXTString<wchar_t> line;
    // The CodeText temporaries live until the end of this full expression, which is long enough
    // for Format to read their text.
    line.Format(L"%.4hs (%.4hs) : ", CodeText(h.id).text, CodeText(h.type).text);
    switch (h.type) {
      case typeBinary:
        for (unsigned int i = 0; i < h.size; ++i) line.AppendFormat(L"0x%X ", static_cast<unsigned int>(value[i]));
        line += L"\r\n";
        break;
      case typeInt:
      case typeLong:
        // A value whose size does not fit its type prints as 0 instead of being read beyond its
        // end. The other numeric cases follow the same rule.
        line.AppendFormat(L"%d\r\n", h.size == 4 ? static_cast<int>(Read32(value)) : 0);
        break;
      case typeBool:
        line.AppendFormat(L"%d\r\n", h.size == 4 && Read32(value) != 0 ? 1 : 0);
        break;
      case typeChar:
        // The byte 0xFF prints as -1 here and as 255 under typeUChar.
        line.AppendFormat(L"%d\r\n", h.size == 1 ? static_cast<int>(static_cast<signed char>(value[0])) : 0);
        break;
      case typeUInt:
      case typeULong:
        line.AppendFormat(L"%u\r\n", h.size == 4 ? Read32(value) : 0u);
        break;
      case typeUChar:
        line.AppendFormat(L"%u\r\n", h.size == 1 ? static_cast<unsigned int>(value[0]) : 0u);
        break;
      case typeLongInt:
      case typeULongInt: {
        unsigned long long v = 0;
        // Copied rather than cast, since a value inside the buffer need not be aligned for its
        // type.
        if (h.size == 8) std::memcpy(&v, value, 8);
        if (h.type == typeLongInt)
          line.AppendFormat(L"%I64d\r\n", static_cast<long long>(v));
        else
          line.AppendFormat(L"%llu\r\n", v);
        break;
      }
      case typeFloat: {
        float v = 0;
        if (h.size == 4) std::memcpy(&v, value, 4);
        line.AppendFormat(L"%f\r\n", static_cast<double>(v));
        break;
      }
      case typeDouble: {
        double v = 0;
        if (h.size == 8) std::memcpy(&v, value, 8);
        // The detour through float limits the precision shown: 123456789 prints as
        // 123456792.000000.
        line.AppendFormat(L"%f\r\n", static_cast<double>(static_cast<float>(v)));
        break;
      }
      case typePtr:
      case typePtrOld: {
        uint64_t v = 0;
        if (!GetCustom(h.id, &v, 8, typePtr)) v = 0;
        // Only the low 32 bits are shown, so 0x100000010 prints as 0x10.
        line.AppendFormat(L"0x%X\r\n", static_cast<unsigned int>(v));
        break;
      }
      case typeUnicode:
      case typeAnsi:
      case typeUtf8: {
        CXTString<wchar_t> text;
        GetString(h.id, text);
        line += text;
        line += L"\r\n";
        break;
      }
      case typeUnicodeList:
      case typeAnsiList:
      case typeUtf8List: {
        CStringArray strings;
        GetStringArray(h.id, strings);
        for (int i = 0; i < strings.GetSize(); ++i) {
          line += strings[i];
          line += L"), ";
        }
        line += L"\r\n";
        break;
      }
      case typeCustomData: {
        line += L"Sub data\r\n";
        // The line goes out before the recursion so that it stands above the nested bag's lines;
        // the continue then skips the common append below.
        out += prefix;
        out += line;
        CCustomData nested;
        // The outermost bag has depth 0. A bag at depth 64 is still listed, but bags inside it
        // show only their "Sub data" line.
        if (depth < kMaxDumpDepth && GetCustomData(h.id, nested)) nested.DumpInto(out, indent, tabs + 1, depth + 1);
        continue;
      }
      default:
        line += L"?\r\n";
        break;
    }
    out += prefix;
    out += line;
  }
}

namespace {

// Tree nodes of an old version carry a bag that is read and dropped.
const bool g_treeBagSkipperInstalled = [] {
  // The variable exists so that its initialiser registers this callback during static
  // initialisation. Serialize moves the archive past the bag, and its exceptions pass on to the
  // tree reader.
  SetTreeNodeBagSkipper([](CXArchive& ar) {
    CCustomData bag;
    bag.Serialize(ar);
  });
  return true;
}();

}  // namespace
