// The EXIF block reader, the store of named EXIF texts and the readings of
// stored EXIF values.
#include "bitmapqorl/bitmaps/exif_attributes.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

#include "qorltools/runtime/hash_map.h"
#include "qorltools/runtime/string_utils.h"

namespace {

// --- the TIFF structure ------------------------------------------------------------

class TiffData {
 public:
  // Only the pointer is kept, so the block must outlive this reader. Offsets count from the
  // byte-order mark that opens the TIFF structure, not from the start of the block.
  TiffData(const unsigned char* data, size_t length, bool bigEndian)
      : m_data(data), m_length(length), m_bigEndian(bigEndian) {}
  size_t Length() const { return m_length; }
  // The size is compared with the remaining bytes instead of being added to the offset, so a huge
  // size cannot wrap round. With a length of 100, offset 90 takes a size of 10 but not 11. The
  // first test keeps the subtraction from going below 0.
  bool Fits(uint64_t offset, uint64_t size) const { return offset <= m_length && size <= m_length - offset; }
  const unsigned char* At(size_t offset) const { return m_data + offset; }
  // Neither this nor the other readers check bounds. A caller has to establish the range first,
  // through Fits or the 16-byte minimum in ReadExifBlock.
  uint16_t U16(size_t offset) const {
    const unsigned char* p = m_data + offset;
    return m_bigEndian ? uint16_t(p[0] << 8 | p[1]) : uint16_t(p[1] << 8 | p[0]);
  }
  uint32_t U32(size_t offset) const {
    const unsigned char* p = m_data + offset;
    return m_bigEndian ? uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]
                       : uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
  }
  // Each half already comes out of U32 in the right byte order. What remains is which half is the
  // high one: the first in big-endian data, the second in little-endian data.
  uint64_t U64(size_t offset) const {
    const uint64_t a = U32(offset), b = U32(offset + 4);
    return m_bigEndian ? a << 32 | b : b << 32 | a;
  }

 private:
  const unsigned char* m_data;
  size_t m_length;
  bool m_bigEndian;
};

// Bytes per element, indexed by the format code of an entry. ReadExifBlock rejects codes from 13
// up before it reads this table. Code 0 has size 0, so such an entry has no bytes and yields no
// value.
constexpr unsigned int kFormatSize[13] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};
constexpr unsigned int kExifDirectoryTag = 0x8769;
constexpr unsigned int kInteropDirectoryTag = 0xA005;
// Tested before a sub-directory entry pushes the rest of its directory and the sub-directory
// together, so the stack can reach 15.
constexpr size_t kMaxPending = 14;

// One entry's value as a tag value; empty when it has none.
CTagValue EntryValue(const TiffData& tiff, unsigned int tag, unsigned int format, uint32_t count, size_t at,
                     size_t bytes) {
  CTagValue value;
  const unsigned int size = kFormatSize[format];
  auto element = [&](uint32_t i) { return at + size_t(i) * size; };
  // These bytes become an integer array whatever format the entry declares, because ReadingText
  // walks them as component codes: bytes 1 2 3 0 read as "YCbCr".
  if (tag == 0x9101) {
    for (size_t i = 0; i < bytes; ++i) value.AddInt(*tiff.At(at + i));
    return value;
  }
  switch (format) {
    // A single element is stored as a plain number and several as an array. A count of 0 adds
    // nothing, so the value stays empty and ReadExifBlock does not store it.
    case 1:
    case 3:
    case 4:
      for (uint32_t i = 0; i < count; ++i) {
        const uint32_t v = format == 1 ? *tiff.At(element(i)) : format == 3 ? tiff.U16(element(i)) : tiff.U32(element(i));
        if (count == 1)
          value.SetUInt(v);
        else
          value.AddUInt(v);
      }
      break;
    case 6:
    case 8:
    case 9:
      for (uint32_t i = 0; i < count; ++i) {
        // The narrow casts carry the sign over: byte 0xFF becomes -1 and the 16-bit 0xFFFE becomes
        // -2.
        const int32_t v = format == 6   ? int8_t(*tiff.At(element(i)))
                          : format == 8 ? int16_t(tiff.U16(element(i)))
                                        : int32_t(tiff.U32(element(i)));
        if (count == 1)
          value.SetInt(v);
        else
          value.AddInt(v);
      }
      break;
    case 5:
    case 10:
    case 11:
    case 12:
      for (uint32_t i = 0; i < count; ++i) {
        float v = 0.0f;
        if (format == 5) {
          v = ExifRationalValue(tiff.U32(element(i)), tiff.U32(element(i) + 4));
        } else if (format == 10) {
          // The casts to signed must come before the widening to double, or a numerator of -1
          // would arrive as 4294967295.
          v = ExifRationalValue(int32_t(tiff.U32(element(i))), int32_t(tiff.U32(element(i) + 4)));
        } else if (format == 11) {
          const uint32_t bits = tiff.U32(element(i));
          // U32 has already put the bytes in order, so the bits are copied as they are; a plain
          // conversion would turn the bit pattern into a number of that size.
          std::memcpy(&v, &bits, 4);
        } else {
          const uint64_t bits = tiff.U64(element(i));
          double d;
          std::memcpy(&d, &bits, 8);
          v = float(d);
        }
        if (count == 1)
          value.SetFloat(v);
        else
          value.AddFloat(v);
      }
      break;
    case 7:
      if (bytes > 0) value.SetCustomInfo(tiff.At(at), unsigned(bytes));
      break;
    // Control characters become spaces, while bytes from 0x80 up pass unchanged. A text that is
    // empty or starts with a 0 leaves the value empty.
    default: {  // 0 and 2: text, cut at the first 0
      CXTString<char> text;
      for (size_t i = 0; i < bytes; ++i) {
        const unsigned char c = *tiff.At(at + i);
        if (c == 0) break;
        text += char(c < 0x20 || c == 0x7F ? ' ' : c);
      }
      if (!text.IsEmpty()) value.SetText(CXTString<wchar_t>(XCA2W(text)));
      break;
    }
  }
  // These two tags usually arrive as undefined bytes (format 7). Their first byte is turned into a
  // number so that ReadingText can compare it with 3 or 1.
  if ((tag == 0xA300 || tag == 0xA301) && value.GetDataType() == TAGDATA_BINARY) value.SetUInt(*tiff.At(at));
  return value;
}

// A directory to walk and the entry to start from: 0 for a new directory, a later index for one
// that was interrupted by a sub-directory.
struct PendingDirectory {
  size_t offset;
  unsigned int entry;
};

}  // namespace

// Doubles hold signed and unsigned 32-bit arguments exactly, so the only narrowing is that of the
// result. 1/4 gives 0.25, 5/0 gives 5 and 0/0 gives 0.
float ExifRationalValue(double numerator, double denominator) {
  return denominator == 0.0 ? float(numerator) : float(numerator / denominator);
}

int ReadExifBlock(CLayerBitmap& bitmap, const unsigned char* data, size_t length) {
  static const unsigned char kHeader[6] = {'E', 'x', 'i', 'f', 0, 0};
  if (data == nullptr) return 0;
  // The header; after k matching bytes a mismatch resumes after them.
  size_t start = SIZE_MAX;
  // The bound is written as a sum because length - 6 would wrap for a block shorter than the
  // header.
  for (size_t i = 0; i + 6 <= length;) {
    size_t k = 0;
    while (k < 6 && data[i + k] == kHeader[k]) ++k;
    if (k == 6) {
      start = i + 6;
      break;
    }
    // Skipping the matched bytes loses no header, since 'E' occurs only at its start. In "ExExif"
    // followed by two zeros, the mismatch at 0 comes after two bytes and the search goes on at 2,
    // where the header matches.
    i += k == 0 ? 1 : k;
  }
  // The 16 bytes cover the unchecked reads of the byte-order mark, the number 42 and the first
  // directory offset below.
  if (start == SIZE_MAX || length - start < 16) return 0;
  const unsigned char* tiffStart = data + start;
  bool bigEndian;
  if (tiffStart[0] == 'I' && tiffStart[1] == 'I')
    bigEndian = false;
  else if (tiffStart[0] == 'M' && tiffStart[1] == 'M')
    bigEndian = true;
  else
    return 0;
  const TiffData tiff(tiffStart, length - start, bigEndian);
  // 42 is the fixed TIFF number. It is read in the byte order just chosen, so a mark that
  // contradicts the data fails here.
  if (tiff.U16(2) != 42) return 0;
  const uint32_t first = tiff.U32(4);
  if (first >= tiff.Length()) return 0;

  // Directories are entered from their first entry at most once, so that a
  // block whose links loop ends.
  std::set<size_t> entered{first};
  // An explicit stack takes the place of recursion. Resumed directories are pushed without asking
  // the set, but their entry index grows each time, so the walk still ends.
  std::vector<PendingDirectory> stack{{first, 0}};
  while (!stack.empty()) {
    const PendingDirectory current = stack.back();
    stack.pop_back();
    if (!tiff.Fits(current.offset, 2)) continue;
    const unsigned int entries = tiff.U16(current.offset);
    for (unsigned int i = current.entry; i < entries; ++i) {
      // Two bytes of entry count precede the 12-byte entries: for a directory at 8, entry 2 lies
      // at 8 + 2 + 24 = 34. The sum is done in 64 bits so that a large offset cannot wrap before
      // Fits sees it.
      const uint64_t at = uint64_t(current.offset) + 2 + uint64_t(i) * 12;
      if (!tiff.Fits(at, 12)) break;
      const unsigned int tag = tiff.U16(size_t(at));
      const unsigned int format = tiff.U16(size_t(at) + 2);
      const uint32_t count = tiff.U32(size_t(at) + 4);
      // An unknown format drops the rest of this directory, whereas a value that lies outside the
      // block drops just its own entry.
      if (format >= 13) break;
      const uint64_t bytes = uint64_t(count) * kFormatSize[format];
      // Up to 4 bytes sit inside the entry itself; longer values are replaced there by an offset.
      // Two 16-bit numbers are inline, three take 6 bytes and are looked up elsewhere.
      uint64_t valueAt = at + 8;
      if (bytes > 4) {
        valueAt = tiff.U32(size_t(at) + 8);
        if (!tiff.Fits(valueAt, bytes)) continue;
      }
      if (tag == kExifDirectoryTag || tag == kInteropDirectoryTag) {
        const uint32_t sub = tiff.U32(size_t(at) + 8);
        if (sub >= tiff.Length() || stack.size() >= kMaxPending) break;
        // The last one pushed is walked first, so the order is the link, then the sub-directory,
        // then the remaining entries of this directory. The break further down is what hands
        // control to them.
        stack.push_back({current.offset, i + 1});
        if (entered.insert(sub).second) stack.push_back({sub, 0});
        // The link follows the last entry of the table, and this is the one place where it is
        // read. If the directory holds a second sub-directory entry, the link is already in the
        // set and is not pushed again.
        const uint64_t linkAt = uint64_t(current.offset) + 2 + uint64_t(entries) * 12;
        if (tiff.Fits(linkAt, 4) && stack.size() < kMaxPending) {
          const uint32_t link = tiff.U32(size_t(linkAt));
          if (link != 0 && link < tiff.Length() && entered.insert(link).second) stack.push_back({link, 0});
        }
        break;
      }
      CTagValue value = EntryValue(tiff, tag, format, count, size_t(valueAt), size_t(bytes));
      // The id is made from the tag alone, so the same tag in two directories goes to the same
      // attribute.
      if (!value.IsEmpty()) bitmap.SetImageAttribute(ExifAttributeId(tag), value);
    }
  }
  return 1;
}

// --- named texts ------------------------------------------------------------------

namespace {

using CNameMap = CHashMap<CXTString<char>, const CXTString<char>&, unsigned int, CHashMethods<CXTString<char>>>;

// Built on the first call and never deleted, so the reference stays valid until the program ends.
// The keys are in lower case, and a lookup has to lower its name first, as SetExifImageAttribute
// does.
const CNameMap& NameMap() {
  static const CNameMap* map = [] {
    auto* m = new CNameMap();
    for (const _AttributeInfo* row = GetExifAttributeTable(); row->id != 0; ++row) {
      CXTString<char> name = row->name;
      name.MakeLower();
      m->Insert(name, row->id);  // of two rows of one name the later one stays
    }
    return m;
  }();
  return *map;
}

}  // namespace

int SetExifImageAttribute(CLayerBitmap* bitmap, const char* name, const char* text) {
  if (bitmap == nullptr || name == nullptr || text == nullptr) return 0;
  CXTString<char> key = name;
  key.MakeLower();
  unsigned int id = 0;
  if (!NameMap().Find(key, id)) return 0;
  CTagValue value;
  // The value is stored as text even for a numeric tag, and NumberOf scans the number out of it
  // later: "5.6" under tag 0x829D reads as "F-5.6".
  value.SetText(CXTString<wchar_t>(XCA2W(text)));
  return bitmap->SetImageAttribute(id, value) ? 1 : 0;
}

// --- readings ---------------------------------------------------------------------

namespace {

// Field index of a '|'-separated string resource; empty outside the list.
CXTString<wchar_t> Field(unsigned int stringId, long long index) {
  const CXTString<wchar_t> list = LoadResourceString(stringId, nullptr);
  if (index < 0) return CXTString<wchar_t>();
  int start = 0;
  // Each round steps over one separator. In "a|b|c", index 1 starts at 2 and ends at the next
  // separator, giving "b"; index 3 runs out of separators and gives an empty text.
  for (long long i = 0; i < index; ++i) {
    start = list.Find(L'|', start);
    if (start < 0) return CXTString<wchar_t>();
    ++start;
  }
  const int end = list.Find(L'|', start);
  return list.Mid(start, (end < 0 ? list.GetLength() : end) - start);
}

// The value as a number, whatever it is stored as.
double NumberOf(const CTagValue& value) {
  // The mask brings signed and unsigned integers into one case, and the full type then picks the
  // getter so that negative numbers keep their sign. Arrays count by their first element, empty
  // ones as 0.
  switch (value.GetDataType() & 0xFFF) {
    case TAGDATA_UINT: return value.GetDataType() == TAGDATA_INT ? double(value.GetInt()) : double(value.GetUInt());
    case TAGDATA_FLOAT: return value.GetFloat();
    case TAGDATA_TEXT: {
      float v = 0;
      return value.GetText().ScanS(L"%f", &v) == 1 ? v : 0.0;
    }
    case TAGDATA_UINTARRAY: return value.GetUIntArray().GetSize() ? value.GetUIntArray()[0] : 0;
    case TAGDATA_FLOATARRAY: return value.GetFloatArray().GetSize() ? value.GetFloatArray()[0] : 0;
    default: return 0;
  }
}

// Converting NaN, an infinity or a number beyond 64 bits to an integer is undefined in C++, so
// these become 0. The fraction is cut off: 2.9 gives 2.
long long Whole(double v) { return std::isfinite(v) && std::fabs(v) < 9e18 ? (long long)v : 0; }

// A value list shown by its field, indexes from limit on showing field 0
// (or nothing when emptyBeyond).
CXTString<wchar_t> Enumerated(unsigned int stringId, long long v, long long limit, bool emptyBeyond = false) {
  // With limit 9, a value of 3 shows field 3 and 12 shows field 0. Negative values pass this test
  // and come back empty from Field.
  if (v >= limit) return emptyBeyond ? CXTString<wchar_t>() : Field(stringId, 0);
  return Field(stringId, v);
}

CXTString<wchar_t> UnitText(const CCustomData& data, unsigned int unitTag) {
  CTagValue unit;
  if (!unit.GetValueFromData(data, ExifAttributeId(unitTag), TAGDATA_UINT)) return CXTString<wchar_t>();
  // Unit 2 is field 0 and unit 3 is field 1. Unit 1 gives index -1, hence an empty text.
  return Field(7259, Whole(NumberOf(unit)) - 2);
}

CXTString<wchar_t> ResolutionText(const CCustomData& data, const CTagValue& value, unsigned int unitTag) {
  CXTString<wchar_t> text = FormatString(L"%.2f", NumberOf(value));
  // An empty unit text leaves a trailing space, which FormatExifImageAttribute trims.
  if (data.HasData(ExifAttributeId(unitTag))) text += L" " + UnitText(data, unitTag);
  return text;
}

CXTString<wchar_t> ArrayText(const CTagValue& value, bool floats) {
  CXTString<wchar_t> text;
  if (floats) {
    for (int i = 0; i < value.GetFloatArray().GetSize(); ++i) text.AppendFormat(L"%.2f", double(value.GetFloatArray()[i]));
  } else {
    for (int i = 0; i < value.GetUIntArray().GetSize(); ++i) text.AppendFormat(L"%d", value.GetUIntArray()[i]);
  }
  return text;
}

// Bit 0 says whether the flash fired, bits 1-2 and 3-4 pick a text each, and bit 6 counts only if
// bit 0 is set. For 25, bit 0 is 1, bits 1-2 are 0 and add nothing, bits 3-4 give field 3, and bit
// 6 gives field 0.
CXTString<wchar_t> FlashText(long long v) {
  CXTString<wchar_t> text = Field(7241, v & 1) + L" (";
  // All the bits tested below are 0 for 32, so without its own text the parentheses would be
  // empty.
  if (v == 32) {
    text += LoadResourceString(7244, nullptr);
  } else {
    if ((v >> 1) & 3) text += Field(7242, (v >> 1) & 3);
    if ((v >> 3) & 3) text += Field(7243, (v >> 3) & 3);
    if (v & 1) text += Field(7245, (v >> 6) & 1);
  }
  return text + L")";
}

CXTString<wchar_t> LightSourceText(long long v) {
  // The text numbers do not follow the order of the values, which rules out an index into a list.
  // Any value not in the table, 0 included, gets text 7246.
  static const struct {
    long long value;
    unsigned int text;
  } kLights[] = {{1, 7247}, {2, 7251}, {3, 7255}, {17, 7248}, {18, 7249}, {19, 7250}, {20, 7252}, {21, 7253}, {22, 7254}};
  for (const auto& l : kLights)
    if (l.value == v) return LoadResourceString(l.text, nullptr);
  return LoadResourceString(7246, nullptr);
}

// The text reading of an EXIF value; false when the id keeps its value.
bool ReadingText(const CCustomData& data, unsigned int tag, const CTagValue& value, CXTString<wchar_t>& text) {
  const double number = NumberOf(value);
  const long long v = Whole(number);
  switch (tag) {
    case 0x0103:
      if (v != 1 && v != 6) return false;
      text = LoadResourceString(v == 1 ? 7233 : 7234, nullptr);
      return true;
    case 0x0106:
      if (v != 2 && v != 6) return false;
      text = v == 2 ? L"RGB" : L"YCbCr";
      return true;
    // Orientations 1 to 8 are fields 0 to 7; 0 and anything above 8 show as field 0, the same as
    // 1.
    case 0x0112: text = Field(7257, v == 0 || v > 8 ? 0 : v - 1); return true;
    case 0x011A:
    case 0x011B: text = ResolutionText(data, value, 0x0128); return true;
    case 0xA20E:
    case 0xA20F: text = ResolutionText(data, value, 0xA210); return true;
    case 0x011C: text = Field(7407, v - 1); return true;
    case 0x0128:
    case 0xA210: text = Field(7259, v - 2); return true;
    case 0x013E:
    case 0x013F:
    case 0x0214: text = ArrayText(value, true); return true;
    // The test on the number avoids a division by zero. 0.25 reads as "1/4 s (0.250 s)".
    case 0x829A: text = FormatString(L"1/%u s (%.3f s)", unsigned(Whole(number > 0 ? 1.0 / number : 0.0)), number); return true;
    case 0x829D: text = FormatString(L"F-%.1f", number); return true;
    case 0x8822: text = Enumerated(7239, v, 9); return true;
    case 0x8827: text = ArrayText(value, false) + L" ISO"; return true;
    case 0x9214:
    case 0xA214: text = ArrayText(value, false); return true;
    case 0x9101: {
      static const wchar_t* kComponents[7] = {L"", L"Y", L"Cb", L"Cr", L"R", L"G", L"B"};
      text.Empty();
      for (int i = 0; i < value.GetUIntArray().GetSize(); ++i) {
        const int c = value.GetUIntArray()[i];
        if (c >= 0 && c < 7) text += kComponents[c];
      }
      return true;
    }
    // APEX values are base-2 logarithms: a shutter value of 3 is 2^-3 = 0.125 s. The aperture
    // below halves the exponent, so 4 gives F-4.0.
    case 0x9201: text = FormatString(L"%.3f s (%.2f APEX)", std::pow(2.0, -number), number); return true;
    case 0x9202:
    case 0x9205: text = FormatString(L"F-%.1f (%.2f APEX)", std::pow(2.0, number / 2.0), number); return true;
    case 0x9203:
    case 0x9204: text = FormatString(L"%.3f APEX", number); return true;
    case 0x9207: text = Enumerated(7256, v, 7); return true;
    case 0x9208: text = LightSourceText(v); return true;
    case 0x9209: text = FlashText(v); return true;
    case 0x920A: text = FormatString(L"%.2f mm", number); return true;
    case 0x920B:
    case 0xA20B: text = FormatString(L"%.2f BPCS", number); return true;
    case 0xA001: text = Field(7232, v != 1); return true;
    case 0xA217: {
      // The values skip 6, so the position in this table is the field: 7 is field 5 and 8 is field
      // 6. An unlisted value keeps field 0.
      static const long long kMethods[7] = {1, 2, 3, 4, 5, 7, 8};
      int field = 0;
      for (int i = 0; i < 7; ++i)
        if (kMethods[i] == v) field = i;
      text = Field(7260, field);
      return true;
    }
    case 0xA300: text = LoadResourceString(v == 3 ? 7236 : 7262, nullptr); return true;
    case 0xA301: text = LoadResourceString(v == 1 ? 7237 : 7262, nullptr); return true;
    case 0xA402: text = Enumerated(7238, v, 3); return true;
    case 0xA403: text = Enumerated(7384, v, 2); return true;
    case 0xA406: text = Enumerated(7373, v, 4, true); return true;
    case 0xA407: text = Enumerated(7356, v, 5); return true;
    case 0xA408: text = Enumerated(7335, v, 4); return true;
    case 0xA409: text = Enumerated(7371, v, 4); return true;
    case 0xA40A: text = Enumerated(7376, v, 4); return true;
    default: return false;
  }
}

}  // namespace

int FormatExifImageAttribute(const CCustomData& attributes, unsigned int id, CTagValue& value, int requestedType) {
  // The tag is the low half of the id. The attributes are needed next to the value because a
  // resolution depends on the unit stored under another tag.
  const unsigned int tag = id & 0xFFFF;
  const unsigned int requested = unsigned(requestedType) & 0xFFFFFF;
  if (requested == TAGDATA_RESOLUTION) {
    unsigned int unitTag = 0;
    if (tag == 0x011A || tag == 0x011B) unitTag = 0x0128;
    if (tag == 0xA20E || tag == 0xA20F) unitTag = 0xA210;
    if (unitTag == 0) return 1;
    // Inches are assumed when no unit is stored. Unit 3 means per centimetre, so 100 becomes 254
    // dots per inch.
    unsigned int unit = 2;
    attributes.GetUInt(ExifAttributeId(unitTag), unit, 2);
    const double dpi = NumberOf(value) * (unit == 3 ? 2.54 : 1.0);
    value.SetResolution(float(dpi));
    return 1;
  }
  if (requested == TAGDATA_TEXT) {
    CXTString<wchar_t> text;
    // When there is no reading for the tag or its number, the stored value goes back unchanged.
    if (ReadingText(attributes, tag, value, text)) {
      text.Trim();
      value.SetText(text);
    }
  }
  return 1;
}
