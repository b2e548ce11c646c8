// Layered and animated images, and the image attribute table.
#include "bitmapqorl/bitmaps/layer_bitmap.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "bitmapqorl/bitmaps/exif_attributes.h"
#include "bitmapqorl/bitmaps/pixel_bitmaps.h"
#include "qorltools/files/file_registry.h"
#include "qorltools/runtime/fourcc.h"
#include "qorltools/runtime/hash_map.h"
#include "qorltools/runtime/xexception.h"

namespace {

// Keeps an image as a list of Bitmap pointers it owns, beside a bag of attributes, and an
// animation as a list of such images. Layers are found by testing their type tag as a bit against
// a mask, and the first match in list order wins. Removing a layer deletes it, while detaching
// hands the pointer to the caller. Typed attribute access goes through one index shared by the
// whole process, built on first look-up from the base rows and the Exif table. That index decides
// the type a value is converted to and whether it is listed or offered as a tag.
bool Matches(const Bitmap* layer, unsigned int mask) { return (unsigned(layer->GetType()) & mask) != 0; }

// The base rows: flags 0x101, no display string, group 1.
#define XBASE_ROW(name, code, type) {name, 0x101, type, FCC(code), 0, 1}
// The flags 0x101 contain ATTRIBUTE_HIDDEN, so these rows can be read and written by id but are
// skipped by GetNextImageAttribute and InitTags. The last row, with id 0, ends the table: the
// loops in InitAttributeTable stop there, so new rows must go before it and need a non-zero id.
const _AttributeInfo kBaseRows[] = {
    XBASE_ROW("Alpha", "ALPH", 2),
    XBASE_ROW("AnimationDelay", "ANDE", 2),
    XBASE_ROW("AnimationIteration", "ANIT", 2),
    XBASE_ROW("BackgroundColor", "BKCL", 0x10002),
    XBASE_ROW("RedChromaX", "RCHX", 4),
    XBASE_ROW("RedChromaY", "RCHY", 4),
    XBASE_ROW("GreenChromaX", "GCHX", 4),
    XBASE_ROW("GreenChromaY", "GCHY", 4),
    XBASE_ROW("BlueChromaX", "BCHX", 4),
    XBASE_ROW("BlueChromaY", "BCHY", 4),
    XBASE_ROW("WhiteChromaX", "WCHX", 4),
    XBASE_ROW("WhiteChromaY", "WCHY", 4),
    XBASE_ROW("Colorspace", "CLSP", 2),
    XBASE_ROW("Comment", "COMM", 1),
    XBASE_ROW("Compress", "COMP", 2),
    XBASE_ROW("Depth", "DEPH", 2),
    XBASE_ROW("FPXView", "FPXV", 1),
    XBASE_ROW("FileClass", "FLCL", 2),
    XBASE_ROW("FileName", "FLNM", 0x1001),
    XBASE_ROW("FrameNbr", "FRMN", 2),
    XBASE_ROW("CurrentFrame", "CFRM", 2),
    XBASE_ROW("Gamma", "GAMM", 4),
    XBASE_ROW("GifDisposal", "GFDS", 2),
    XBASE_ROW("Interlace", "INTE", 2),
    XBASE_ROW("Label", "LABE", 1),
    XBASE_ROW("PageX", "PAGX", 2),
    XBASE_ROW("PageY", "PAGY", 2),
    XBASE_ROW("PageWidth", "PAGW", 2),
    XBASE_ROW("PageHeight", "PAGH", 2),
    XBASE_ROW("Orient", "ORTA", 2),
    XBASE_ROW("Quality", "QUAL", 2),
    XBASE_ROW("UserQuality", "QLFL", 0x4002),
    XBASE_ROW("RenderingIntent", "RENI", 2),
    XBASE_ROW("ResX", "RESX", 0x80004),
    XBASE_ROW("ResY", "RESY", 0x80004),
    XBASE_ROW("ResUnit", "RESU", 2),
    XBASE_ROW("ProfileName", "GPNM", 16),
    XBASE_ROW("ProfileData", "GPDT", 16),
    {nullptr, 0, 0, 0, 0, 0},
};
#undef XBASE_ROW

// GetImageDate asks for this id first and turns to the next one only when this one gives no date.
constexpr unsigned int kDateTimeOriginal = 0x45589003;
constexpr unsigned int kDateTimeDigitized = 0x45589004;

using CAttributeIndex = CHashMap<unsigned int, unsigned int, const _AttributeInfo*, CHashMethods<unsigned int>>;

// rows leads from an id to its table row, and sorted holds the ids in listing order. The ids are
// stored as int there and cast back to unsigned before a look-up.
struct AttributeIndex {
  CAttributeIndex rows;
  CXArray<int, int> sorted;
};

// The index is allocated once and never deleted, so row pointers and the sorted array handed out
// stay valid until the process ends, even while other static objects are being destroyed.
AttributeIndex& TheIndex() {
  static AttributeIndex* index = new AttributeIndex;
  return *index;
}

// A row with a string id shows the text loaded from the resources; the others show their plain
// table name widened to wchar_t.
CXTString<wchar_t> DisplayName(const _AttributeInfo& row) {
  if (row.nameStringId != 0) return LoadResourceString(row.nameStringId, nullptr);
  return CXTString<wchar_t>(XCA2W(row.name));
}

// Turns a row's group into the category number given to InsertTag. Groups 3 and 4 share one
// category, as do 5, 7 and 8; groups 1 and 6 and unknown values fall to the default.
unsigned int CategoryOfGroup(unsigned int group) {
  switch (group) {
    case 2: return 7235;
    case 3:
    case 4: return 7231;
    case 5:
    case 7:
    case 8: return 7258;
    default: return 7240;
  }
}

}  // namespace

// --- construction and copies ------------------------------------------------------

CLayerBitmap::CLayerBitmap() : CXArray(true) {}

CLayerBitmap::CLayerBitmap(CLayerBitmap* source, int attributesOnly) : CXArray(true) { Init(source, attributesOnly); }

CLayerBitmap::~CLayerBitmap() { DeleteLayers(); }

// Runs from the constructor on an empty list. A null source leaves the image empty, and
// attributesOnly takes the bag without touching the layers.
void CLayerBitmap::Init(CLayerBitmap* source, int attributesOnly) {
  for (uint32_t& w : m_reserved) w = 0;
  if (source == nullptr || source == this) return;
  if (attributesOnly)
    m_attributes = source->m_attributes;
  else
    *this = *source;
}

// Frees the bitmaps first and then empties the list. The call is qualified because the class's own
// RemoveAll comes back here and would recurse without end.
void CLayerBitmap::DeleteLayers() {
  for (int i = 0; i < GetSize(); ++i) DeleteMe((*this)[i]);
  CXArray::RemoveAll(false);
}

CLayerBitmap& CLayerBitmap::operator=(CLayerBitmap& source) {
  // Without this test a self-assignment would delete the very layers that are to be copied.
  if (&source == this) return *this;
  DeleteLayers();
  for (int i = 0; i < source.GetSize(); ++i) {
    Bitmap* copy = source[i] != nullptr ? source[i]->Copy() : nullptr;
    // Null slots and layers whose Copy gives null are left out, so later layers can move down: a
    // source of A, null, B becomes A, B.
    if (copy != nullptr) Add(copy);
  }
  m_attributes = source.m_attributes;
  return *this;
}

// Afterwards both images hold the same pointers and both would delete them on destruction. One of
// the two must call DetachAll before either is destroyed, cleared or has a layer removed.
void CLayerBitmap::SmartCopy(CLayerBitmap& source) {
  if (&source == this) return;
  DeleteLayers();
  for (int i = 0; i < source.GetSize(); ++i) Add(source[i]);
  m_attributes = source.m_attributes;
}

CLayerBitmap* CLayerBitmap::Copy(unsigned int mask) const {
  auto* image = new CLayerBitmap();
  // The new image is empty, so the first matching copy sets its size, and later copies of another
  // size are dropped by CopyLayers.
  image->CopyLayers(*this, mask, 1);
  image->m_attributes = m_attributes;
  return image;
}

// An empty image takes any size; from then on layer 0 sets the size for the rest. Callers test
// layer for null beforehand, since it is dereferenced here.
bool CLayerBitmap::FitsSize(const Bitmap* layer) const {
  return GetSize() == 0 || (layer->GetWidth() == GetWidth() && layer->GetHeight() == GetHeight());
}

int CLayerBitmap::CopyLayers(const CLayerBitmap& source, unsigned int mask, int append) {
  if (!append) DeleteLayers();
  int matched = 0;
  for (int i = 0; i < source.GetSize(); ++i) {
    const Bitmap* layer = source[i];
    if (layer == nullptr || !Matches(layer, mask)) continue;
    // Counted before the copy is made and its size checked, so the result can exceed the number of
    // layers added. With three matches of which one has another size, two are added and 3 is
    // returned.
    ++matched;
    Bitmap* copy = layer->Copy();
    if (copy == nullptr) continue;
    if (FitsSize(copy))
      Add(copy);
    else
      copy->DeleteBitmap();
  }
  return matched;
}

// --- layer list ---------------------------------------------------------------------

int CLayerBitmap::AddLayer(Bitmap* layer) {
  if (layer == nullptr || !FitsSize(layer)) return -1;
  return Add(layer);
}

int CLayerBitmap::InsertLayer(Bitmap* layer, unsigned int index) {
  // The index is unsigned, so a negative argument turns into a huge value and is refused too. An
  // index equal to the count appends.
  if (layer == nullptr || !FitsSize(layer) || index > unsigned(GetSize())) return -1;
  InsertAt(int(index), layer);
  return GetSize();
}

int CLayerBitmap::CreateLayer(BitmapType type, int checkExisting, int replace) {
  unsigned int existing = 0;
  const bool found = checkExisting && GetFirstBitmapOfGivenType(type, existing) != nullptr;
  // Keeping an existing layer counts as success, so a result of 1 does not tell whether a new
  // layer was made.
  if (found && !replace) return 1;
  if (found) {
    DeleteMe((*this)[int(existing)]);
    RemoveAt(int(existing));
  }
  Bitmap* layer = Bitmap::CreateBitmap(type, GetWidth(), GetHeight());
  if (layer == nullptr) return 0;
  if (found)
    InsertAt(int(existing), layer);
  else
    Add(layer);
  return 1;
}

Bitmap* CLayerBitmap::GetLayer(unsigned int index) const {
  return index < unsigned(GetSize()) ? (*this)[int(index)] : nullptr;
}

BitmapType CLayerBitmap::GetLayerType(unsigned int index) const {
  const Bitmap* layer = GetLayer(index);
  return layer != nullptr ? layer->GetType() : BITMAP_NONE;
}

// index is written only on a match; callers must test the result before using it. Null slots are
// skipped.
Bitmap* CLayerBitmap::GetFirstBitmapOfGivenType(unsigned int mask, unsigned int& index) const {
  for (int i = 0; i < GetSize(); ++i) {
    if ((*this)[i] != nullptr && Matches((*this)[i], mask)) {
      index = unsigned(i);
      return (*this)[i];
    }
  }
  return nullptr;
}

Bitmap* CLayerBitmap::GetLayerByType(unsigned int mask) {
  unsigned int index = 0;
  return GetFirstBitmapOfGivenType(mask, index);
}

const Bitmap* CLayerBitmap::GetLayerByType(unsigned int mask) const {
  unsigned int index = 0;
  return GetFirstBitmapOfGivenType(mask, index);
}

int CLayerBitmap::GetLayers(unsigned int mask, CXArray<int, int>& indexes) const {
  indexes.RemoveAll(true);
  for (int i = 0; i < GetSize(); ++i)
    if ((*this)[i] != nullptr && Matches((*this)[i], mask)) indexes.Add(i);
  return indexes.GetSize();
}

int CLayerBitmap::GetLayersNumber(unsigned int mask) const {
  // With LAYER_ALL null slots are counted too, while any other mask counts only real layers that
  // match.
  if (mask == LAYER_ALL) return GetSize();
  int n = 0;
  for (int i = 0; i < GetSize(); ++i) n += (*this)[i] != nullptr && Matches((*this)[i], mask);
  return n;
}

// Width and height come from layer 0 alone and are 0 for an empty list or a null first slot.
int CLayerBitmap::GetWidth() const { return GetSize() > 0 && (*this)[0] ? (*this)[0]->GetWidth() : 0; }
int CLayerBitmap::GetHeight() const { return GetSize() > 0 && (*this)[0] ? (*this)[0]->GetHeight() : 0; }

int CLayerBitmap::GetMemorySize() const {
  int total = 0;
  for (int i = 0; i < GetSize(); ++i)
    if ((*this)[i] != nullptr) total += (*this)[i]->GetMemorySize();
  return total;
}

int CLayerBitmap::IsInBitmap(CXRect& rect) const {
  rect.NormalizeRect();
  const CXRect image(0, 0, GetWidth(), GetHeight());
  CXRect both;
  // A rectangle inside the image leaves the union as large as the image. In a 100 x 100 image,
  // 10,10 to 50,50 gives a union of 100 x 100 and the result 1; 90,0 to 120,10 gives a width of
  // 120 and the result 0.
  both.UnionRect(rect, image);
  return both.Width() <= image.Width() && both.Height() <= image.Height() ? 1 : 0;
}

void CLayerBitmap::RemoveLayer(unsigned int index) {
  if (index >= unsigned(GetSize())) return;
  DeleteMe((*this)[int(index)]);
  RemoveAt(int(index));
}

int CLayerBitmap::RemoveLayersByType(unsigned int mask) {
  int removed = 0;
  // Runs from the end down, because RemoveLayer shifts the later entries and a forward loop would
  // step over the one after each removal.
  for (int i = GetSize() - 1; i >= 0; --i) {
    if ((*this)[i] != nullptr && Matches((*this)[i], mask)) {
      RemoveLayer(unsigned(i));
      ++removed;
    }
  }
  return removed;
}

void CLayerBitmap::RemoveAll() { DeleteLayers(); }

// Null comes back both for an index beyond the end and after a deletion with deleteOld. In the
// first case layer was not stored and still belongs to the caller, so the index has to be checked
// beforehand.
Bitmap* CLayerBitmap::ReplaceLayer(unsigned int index, Bitmap* layer, int deleteOld) {
  if (index >= unsigned(GetSize())) return nullptr;
  Bitmap* old = (*this)[int(index)];
  (*this)[int(index)] = layer;
  if (!deleteOld) return old;
  // Storing the pointer that is already in the slot must not delete it, or the list would keep a
  // dangling entry.
  if (old != layer) DeleteMe(old);
  return nullptr;
}

int CLayerBitmap::DetachBitmap(Bitmap* layer) {
  // Null is refused here, otherwise the search would match an empty slot and remove it.
  if (layer == nullptr) return 0;
  for (int i = 0; i < GetSize(); ++i) {
    if ((*this)[i] == layer) {
      RemoveAt(i);
      return 1;
    }
  }
  return 0;
}

Bitmap* CLayerBitmap::DetachLayer(unsigned int index) {
  if (index >= unsigned(GetSize())) return nullptr;
  Bitmap* layer = (*this)[int(index)];
  RemoveAt(int(index));
  return layer;
}

Bitmap* CLayerBitmap::DetachLayerByType(unsigned int mask) {
  unsigned int index = 0;
  return GetFirstBitmapOfGivenType(mask, index) != nullptr ? DetachLayer(index) : nullptr;
}

// Empties the list without deleting anything. The caller must already hold the pointers, or the
// bitmaps are lost.
void CLayerBitmap::DetachAll() { CXArray::RemoveAll(false); }

// --- the standard layer -----------------------------------------------------------

int CLayerBitmap::FindStandardLayer(int fallback) const {
  if (GetSize() == 0) return -1;
  // The masks are tried in turn over the whole list, so type outranks position: with layers alpha,
  // G8, RGB the result is index 2. The last mask accepts any type among the low 12 bits.
  static const unsigned int kOrder[] = {BITMAP_RGBA, BITMAP_RGB, BITMAP_INDEXED, BITMAP_GA, BITMAP_G8, 0xFFF};
  for (unsigned int mask : kOrder) {
    unsigned int index = 0;
    if (GetFirstBitmapOfGivenType(mask, index) != nullptr) return int(index);
  }
  return fallback ? 0 : -1;
}

Bitmap* CLayerBitmap::GetStandardLayer(int fallback) {
  const int i = FindStandardLayer(fallback);
  return i < 0 ? nullptr : (*this)[i];
}

Bitmap* CLayerBitmap::KeepStandardLayer(int fallback) {
  const int keep = FindStandardLayer(fallback);
  if (keep < 0) return nullptr;
  Bitmap* standard = (*this)[keep];
  // Going down keeps the index keep valid: entries above it go first, and removing those below it
  // no longer matters. With keep = 1 and four layers, 3, 2 and 0 are removed.
  for (int i = GetSize() - 1; i >= 0; --i)
    if (i != keep) RemoveLayer(unsigned(i));
  return standard;
}

Bitmap* CLayerBitmap::DetachStandardLayer(int fallback) {
  Bitmap* standard = KeepStandardLayer(fallback);
  if (standard != nullptr) DetachAll();
  return standard;
}

// --- need masks ---------------------------------------------------------------------

int CLayerBitmap::NeededLayerNbr(unsigned int needMask) {
  if (needMask & LAYER_NEED_ANY) return 1;
  // Masking with LAYER_ALL drops the selector bit from the count: LAYER_NEED_ALL with two type
  // bits gives 2. When both selectors are set, LAYER_NEED_ANY wins, as in the two methods below.
  if (needMask & LAYER_NEED_ALL) return __builtin_popcount(needMask & LAYER_ALL);
  return 0;
}

int CLayerBitmap::HasNeededLayers(unsigned int needMask) const {
  if (needMask & LAYER_NEED_ANY) return GetLayerByType(needMask & LAYER_ALL) != nullptr ? 1 : 0;
  if (needMask & LAYER_NEED_ALL) return MissingLayerNbr(needMask) == 0 ? 1 : 0;
  return 1;
}

int CLayerBitmap::MissingLayerNbr(unsigned int needMask) const {
  if (needMask & LAYER_NEED_ANY) return GetLayerByType(needMask & LAYER_ALL) != nullptr ? 0 : 1;
  if (!(needMask & LAYER_NEED_ALL)) return 0;
  int missing = 0;
  // Walks the 28 type bits of LAYER_ALL and looks for a layer of exactly each wanted type. Two
  // layers of one type satisfy only one bit.
  for (unsigned int bit = 1; bit <= 0x8000000; bit <<= 1) {
    if (!(needMask & bit)) continue;
    bool found = false;
    for (int i = 0; i < GetSize() && !found; ++i) found = (*this)[i] != nullptr && (*this)[i]->GetType() == bit;
    missing += !found;
  }
  return missing;
}

// --- transparency -------------------------------------------------------------------

Bitmap* CLayerBitmap::CreateRGBABitmap(int invertAlpha) {
  // No fallback is allowed here, so an image without a colour layer gives null instead of treating
  // layer 0 as its colour.
  Bitmap* colour = GetStandardLayer(0);
  if (colour == nullptr) return nullptr;
  Bitmap* alpha = GetLayerByType(BITMAP_ALPHA);
  if (alpha == nullptr) {
    unsigned int index = 0;
    for (int i = 0; i < GetSize() && alpha == nullptr; ++i)
      if ((*this)[i] != nullptr && (*this)[i]->GetType() == BITMAP_G8) alpha = (*this)[i], index = unsigned(i);
    (void)index;
  }
  // In a grey image with no alpha layer the grey layer is found both as colour and as alpha; it
  // cannot serve as its own transparency, so nothing is made.
  if (alpha == nullptr || alpha == colour) return nullptr;
  bool converted = false;
  Bitmap* rgb = colour->ConvertIfNeeded(BITMAP_RGB, converted);
  if (rgb == nullptr) return nullptr;
  Bitmap* made = rgbaBitmap::CreateRGBABitmap(static_cast<rgbBitmap*>(rgb), alpha, invertAlpha);
  // converted tells whether rgb is a temporary made by the conversion or the image's own layer. It
  // is released only after the RGBA bitmap has been built from it.
  rgb->DeleteIfNeeded(converted);
  return made;
}

bool CLayerBitmap::MakeRGBALayer(bool invertAlpha) {
  // An existing RGBA layer is used first, so no second one is added. Calling again with
  // invertAlpha set inverts it again.
  if (Bitmap* rgba = GetLayerByType(BITMAP_RGBA)) {
    if (invertAlpha) rgba->InvertAlpha();
    return true;
  }
  Bitmap* image = GetLayerByType(BITMAP_MAGICK);
  if (image != nullptr && image->HasAlpha()) {
    if (invertAlpha) image->InvertAlpha();
    return true;
  }
  // The inversion is done while the layer is being built, so it is not repeated afterwards. The
  // colour and alpha layers stay in the image, but GetStandardLayer now prefers the new RGBA
  // layer.
  Bitmap* made = CreateRGBABitmap(invertAlpha);
  if (made == nullptr) return false;
  // A refused layer is not owned by the image and must be deleted here.
  if (AddLayer(made) < 0) {
    made->DeleteBitmap();
    return false;
  }
  return true;
}

// --- operations on every layer ------------------------------------------------------

void CLayerBitmap::RemovePageGeometry(CCustomData& data) {
  for (unsigned int code : {FCC("PAGX"), FCC("PAGY"), FCC("PAGW"), FCC("PAGH")}) data.RemoveCustom(code);
}

void CLayerBitmap::Resize(unsigned int width, unsigned int height, bool flag) {
  for (int i = 0; i < GetSize(); ++i)
    if ((*this)[i] != nullptr) (*this)[i]->Resize(int(width), int(height), flag);
  RemovePageGeometry();
}

void CLayerBitmap::Reverse(int horizontal, int vertical) {
  for (int i = 0; i < GetSize(); ++i)
    if ((*this)[i] != nullptr) (*this)[i]->Reverse(horizontal, vertical);
  // The stored orientation described the pixels before the move, so it is dropped, as in Rotate.
  m_attributes.RemoveCustom(FCC("ORTA"));
}

void CLayerBitmap::Rotate(double angle, unsigned long colour, int a, int b) {
  for (int i = 0; i < GetSize(); ++i)
    if ((*this)[i] != nullptr) (*this)[i]->Rotate(angle, colour, a, b);
  m_attributes.RemoveCustom(FCC("ORTA"));
}

CLayerBitmap* CLayerBitmap::Crop(unsigned int mask, const CXRect& rect) {
  if (GetLayerByType(mask) == nullptr) return nullptr;
  auto* image = new CLayerBitmap();
  image->m_attributes = m_attributes;
  // Only the new image's bag loses the page geometry; this image keeps its own attributes and
  // layers unchanged.
  RemovePageGeometry(image->m_attributes);
  for (int i = 0; i < GetSize(); ++i) {
    Bitmap* layer = (*this)[i];
    if (layer == nullptr || !Matches(layer, mask)) continue;
    Bitmap* copy = layer->Copy();
    if (copy == nullptr) continue;
    try {
      copy->Crop(rect, 0);
    } catch (...) {
      // The copy is not in the new image yet, so deleting the image would not free it. Both go
      // before the exception travels on.
      copy->DeleteBitmap();
      delete image;
      throw;
    }
    if (image->AddLayer(copy) < 0) copy->DeleteBitmap();
  }
  return image;
}

// --- attributes ---------------------------------------------------------------------

int CLayerBitmap::SetImageAttribute(CCustomData& data, unsigned int id, CTagValue& value) {
  const _AttributeInfo* row = GetAttributeInfo(id);
  if (value.IsEmpty() || row == nullptr) return 0;
  // Converts the caller's value in place to the row's data type, so value may be changed on
  // return. Ids without a row and empty values never reach the bag.
  if (!value.HandleParametersAndConvertToType(row->dataType, CXTString<wchar_t>())) return 0;
  return value.SetValueToData(data, id) ? 1 : 0;
}

int CLayerBitmap::GetImageAttribute(const CCustomData& data, unsigned int id, CTagValue& value, _TAGDATA_INFO format,
                                    const CXTString<wchar_t>& parameters) {
  const _AttributeInfo* row = GetAttributeInfo(id);
  if (row == nullptr) return 0;
  if (!value.GetValueFromData(data, id, row->dataType & 0xFFFFFF)) return 0;
  // Exif rows are formatted from the stored value before the conversion to the requested type. The
  // base rows lack this flag and go straight to the conversion.
  if ((row->flags & ATTRIBUTE_EXIF) && !FormatExifImageAttribute(data, id, value, int(format))) return 0;
  return value.HandleParametersAndConvertToType(format, parameters) ? 1 : 0;
}

void CLayerBitmap::RemoveProfilesData() {
  m_attributes.RemoveCustom(FCC("GPNM"));
  m_attributes.RemoveCustom(FCC("GPDT"));
}

int CLayerBitmap::GetNextImageAttribute(const CCustomData& data, int start, unsigned int& id, CXTString<wchar_t>& name,
                                        CXTString<wchar_t>& text) {
  const CXArray<int, int>& sorted = GetSortedAttributeIds();
  for (int i = start < 0 ? 0 : start; i < sorted.GetSize(); ++i) {
    const unsigned int candidate = unsigned(sorted[i]);
    const _AttributeInfo* row = GetAttributeInfo(candidate);
    // Skipping moves on to the next position, so a caller gets only attributes that are present
    // and readable as text.
    if (row == nullptr || (row->flags & ATTRIBUTE_HIDDEN) || !data.HasData(candidate)) continue;
    CTagValue value;
    if (!GetImageAttribute(data, candidate, value, TAGDATA_TEXT, CXTString<wchar_t>())) continue;
    id = candidate;
    name = DisplayName(*row);
    text = value.GetText();
    // Pass this value as the next start: a hit at position 4 returns 5. The caller must stop at
    // -1, since a negative start begins again at 0.
    return i + 1;
  }
  id = 0;
  name.Empty();
  text.Empty();
  return -1;
}

int CLayerBitmap::GetImageDate(const CCustomData& data, CXTime& date) {
  CTagValue value;
  // The digitized date is tried only when the original one is absent or cannot be converted. If
  // both fail, date is left untouched.
  if (!GetImageAttribute(data, kDateTimeOriginal, value, TAGDATA_DATE, CXTString<wchar_t>()) &&
      !GetImageAttribute(data, kDateTimeDigitized, value, TAGDATA_DATE, CXTString<wchar_t>()))
    return 0;
  date = value.GetDate();
  return 1;
}

void CLayerBitmap::SetFilename(const CFileNameSpec& file) {
  CTagValue name;
  name.SetFilename(file.GetFileName());
  SetImageAttribute(FCC("FLNM"), name);
  // The class goes into the bag beside the name, and GetFilename joins the two again; a missing
  // class is read back as 0.
  m_attributes.SetUInt(FCC("FLCL"), file.GetClass());
}

CFileNameSpec CLayerBitmap::GetFilename() const {
  CXTString<wchar_t> path;
  m_attributes.GetString(FCC("FLNM"), path);
  unsigned int classId = 0;
  m_attributes.GetUInt(FCC("FLCL"), classId, 0);
  return CFileNameSpec(path, classId);
}

unsigned int CLayerBitmap::GetFileKindOf() const { return fileGetKindOf(GetFilename().GetFileName()); }

void CLayerBitmap::SetFileFrameInfo(unsigned int current, unsigned int count) {
  m_attributes.SetUInt(FCC("CFRM"), current);
  // A count of 0 is stored as 1, which is also what GetFileFrameNbr gives when nothing was stored.
  m_attributes.SetUInt(FCC("FRMN"), count == 0 ? 1 : count);
}

unsigned int CLayerBitmap::GetFileCurrentFrame() const {
  unsigned int v = 0;
  m_attributes.GetUInt(FCC("CFRM"), v, 0);
  return v;
}

unsigned int CLayerBitmap::GetFileFrameNbr() const {
  unsigned int v = 1;
  m_attributes.GetUInt(FCC("FRMN"), v, 1);
  return v;
}

// --- the attribute index ------------------------------------------------------------

void CLayerBitmap::InitAttributeTable() {
  // Built on first use, by whichever thread comes first.
  static std::once_flag built;
  // Threads that arrive during the build wait until it is complete, so after this call the index
  // can be read without a lock.
  std::call_once(built, [] {
    AttributeIndex& index = TheIndex();
    for (const _AttributeInfo* table : {kBaseRows, GetExifAttributeTable()})
      for (const _AttributeInfo* row = table; row->id != 0; ++row) index.rows.Insert(row->id, row);
    // Listing order: by group, then by display name without case; rows that
    // compare equal keep the table's order. Each display name is made once.
    struct Key {
      unsigned int group;
      CXTString<wchar_t> name;
      int id;
    };
    std::vector<Key> keys;
    for (const _AttributeInfo* table : {kBaseRows, GetExifAttributeTable()}) {
      for (const _AttributeInfo* row = table; row->id != 0; ++row) {
        const _AttributeInfo* indexed = nullptr;
        // The row is taken from the index, not from the table, so an id present in both tables is
        // sorted by the same row that GetAttributeInfo returns.
        index.rows.Find(row->id, indexed);
        keys.push_back({indexed->group, DisplayName(*indexed), int(row->id)});
      }
    }
    std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
      if (a.group != b.group) return a.group < b.group;
      return a.name.CompareNoCase(b.name) < 0;
    });
    // Only the ids are kept. The names were loaded for the sort, so the order stays as it was at
    // the first build.
    for (const Key& key : keys) index.sorted.Add(key.id);
  });
}

const _AttributeInfo* CLayerBitmap::GetAttributeInfo(unsigned int id) {
  InitAttributeTable();
  const _AttributeInfo* row = nullptr;
  return TheIndex().rows.Find(id, row) ? row : nullptr;
}

const CXArray<int, int>& CLayerBitmap::GetSortedAttributeIds() {
  InitAttributeTable();
  return TheIndex().sorted;
}

void CLayerBitmap::InitTags(CTags& tags) {
  const CXArray<int, int>& sorted = GetSortedAttributeIds();
  for (int i = 0; i < sorted.GetSize(); ++i) {
    // No null test is needed, because each id in sorted was put into rows during the same build.
    const _AttributeInfo* row = GetAttributeInfo(unsigned(sorted[i]));
    if (row->flags & ATTRIBUTE_HIDDEN) continue;
    CXTString<wchar_t> name;
    // Format takes variable arguments, so the string object is cast to a plain pointer; the
    // temporary lives until the call ends. A row named Label would give <bmapLabel>.
    name.Format(L"<bmap%s>", static_cast<const wchar_t*>(CXTString<wchar_t>(XCA2W(row->name))));
    if (row->nameStringId != 0)
      tags.InsertTag(name, row->dataType, FCC("TABL"), row->id, row->nameStringId, CategoryOfGroup(row->group));
    else
      tags.InsertTag(name, row->dataType, FCC("TABL"), row->id, row->name, CategoryOfGroup(row->group));
  }
}

int CLayerBitmap::GetDataFromTag(CCustomData& data, const CTagInfo& tag, CTagValue& value, _TAGDATA_INFO format) {
  // Answers only tags of the class InitTags registers, whose tag id is the attribute id.
  if (tag.GetTagClass() != FCC("TABL")) return 0;
  return GetImageAttribute(data, tag.GetTagID(), value, format, tag.GetParameters());
}

// --- frames -------------------------------------------------------------------------

CFrameBitmap::CFrameBitmap(CLayerBitmap* frame) {
  if (frame != nullptr) Add(frame);
}

CFrameBitmap::~CFrameBitmap() { RemoveAll(); }

void CFrameBitmap::InsertFrame(int index, CLayerBitmap* frame) {
  // An index equal to the count appends. When the index is refused the caller still owns the
  // frame, but gets no sign of it.
  if (index < 0 || index > GetSize()) return;
  InsertAt(index, frame);
}

CLayerBitmap* CFrameBitmap::GetFrame(int index) const {
  if (index < 0) XThrowException<CXInvalidArgException>();
  return index < GetSize() ? (*this)[index] : nullptr;
}

int CFrameBitmap::GetFrameIndex(const CLayerBitmap* frame) const {
  for (int i = 0; i < GetSize(); ++i)
    if ((*this)[i] == frame) return i;
  return -1;
}

void CFrameBitmap::RemoveFrame(int index, int deleteIt) {
  if (index < 0) XThrowException<CXInvalidArgException>();
  if (index >= GetSize()) return;
  CLayerBitmap* frame = (*this)[index];
  // The pointer is saved before the slot goes. With deleteIt at 0 it is not returned, so the
  // caller must already hold it.
  RemoveAt(index);
  if (deleteIt) delete frame;
}

void CFrameBitmap::RemoveAll() {
  for (int i = 0; i < GetSize(); ++i) delete (*this)[i];
  CXArray::RemoveAll(false);
}

void CFrameBitmap::Copy(const CFrameBitmap& source) {
  // Copying a list onto itself would otherwise delete the frames before they are read.
  if (&source == this) return;
  RemoveAll();
  for (int i = 0; i < source.GetSize(); ++i) {
    CLayerBitmap* frame = source[i];
    // A null frame becomes an empty image, so every frame keeps its index in the copy.
    Add(frame != nullptr ? frame->Copy(LAYER_ALL) : new CLayerBitmap());
  }
}
