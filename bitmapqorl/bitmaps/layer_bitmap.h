// Layered and animated images and the table of image attributes.
//
// A CLayerBitmap is one image: a list of typed Bitmap layers of one common
// size (colour, alpha, render channels) that it owns, plus a bag of image
// attributes keyed by the ids of the attribute table. A CFrameBitmap is an
// ordered list of such images (the frames of an animation or of a
// multi-page file) with an attribute bag of its own; it owns its frames.
//
// Layer masks: a layer matches a mask when its type tag ANDed with the mask
// is not zero; LAYER_ALL selects every layer. A need mask adds a selector to
// type bits: LAYER_NEED_ANY asks for any one of them, LAYER_NEED_ALL for
// every one.
//
// The attribute table describes every attribute (name, flags, data type,
// display name, group); its index is built once, on the first look-up
// (InitAttributeTable builds it ahead), and is read-only afterwards.
#pragma once

#include <cstdint>

#include "bitmapqorl/bitmaps/bitmap.h"
#include "qorltools/files/file_name_spec.h"
#include "qorltools/runtime/xarray.h"
#include "qorltools/services/tag_catalogue.h"

constexpr unsigned int LAYER_ALL = 0xFFFFFFF;
constexpr unsigned int LAYER_NEED_ALL = 0x10000000;
constexpr unsigned int LAYER_NEED_ANY = 0x20000000;

// Flags of an attribute row.
enum : unsigned int {
  ATTRIBUTE_LISTED_ROW = 0x1,
  ATTRIBUTE_EXIF = 0x2,     // the value passes through FormatExifImageAttribute when read
  ATTRIBUTE_HIDDEN = 0x100, // never listed, never offered as a tag
};

struct _AttributeInfo {
  const char* name;
  unsigned int flags;
  unsigned int dataType;  // low 24 bits: the _TAGDATA_INFO of the value
  unsigned int id;
  unsigned int nameStringId;  // 0: the name itself is shown
  unsigned int group;         // 1 to 8
};

class CLayerBitmap : public CXArray<Bitmap*, Bitmap*> {
 public:
  CLayerBitmap();
  // A deep copy of source, or only its attributes; empty for a null source.
  CLayerBitmap(CLayerBitmap* source, int attributesOnly);
  ~CLayerBitmap() override;
  CLayerBitmap(const CLayerBitmap&) = delete;

  // Copies of the source's layers and its attributes.
  CLayerBitmap& operator=(CLayerBitmap& source);
  // The very same layer pointers as the source (no copies) and a copy of
  // its attributes; the caller then detaches the layers of one of the two.
  void SmartCopy(CLayerBitmap& source);
  // A new image with copies of the matching layers and of the attributes.
  CLayerBitmap* Copy(unsigned int mask) const;
  // Appends copies of the matching source layers that have the size of
  // layer 0 (after deleting the own layers unless append); the number of
  // source layers that matched.
  int CopyLayers(const CLayerBitmap& source, unsigned int mask, int append);

  CCustomData& GetCustomData() { return m_attributes; }
  const CCustomData& GetCustomData() const { return m_attributes; }

  // --- layer list ----------------------------------------------------------
  // The new index; -1 for a null layer or one of another size (then the
  // caller keeps it).
  int AddLayer(Bitmap* layer);
  // The new number of layers; -1 as AddLayer. index is at most the count.
  int InsertLayer(Bitmap* layer, unsigned int index);
  // A new zeroed layer of type with the size of layer 0; with checkExisting
  // an existing layer of the type is kept (result 1) or, with replace,
  // replaced in its place. 0 when the factory makes nothing.
  int CreateLayer(BitmapType type, int checkExisting, int replace);
  Bitmap* GetLayer(unsigned int index) const;
  BitmapType GetLayerType(unsigned int index) const;
  Bitmap* GetLayerByType(unsigned int mask);
  const Bitmap* GetLayerByType(unsigned int mask) const;
  int GetLayers(unsigned int mask, CXArray<int, int>& indexes) const;
  int GetLayersNumber(unsigned int mask) const;
  int GetWidth() const;
  int GetHeight() const;
  int GetMemorySize() const;
  // Normalises rect and tells whether it lies inside the image.
  int IsInBitmap(CXRect& rect) const;
  void RemoveLayer(unsigned int index);
  int RemoveLayersByType(unsigned int mask);
  void RemoveAll();
  // Stores layer at index without a size check; the old layer is deleted
  // (result null) or handed back. Null beyond the end.
  Bitmap* ReplaceLayer(unsigned int index, Bitmap* layer, int deleteOld);
  int DetachBitmap(Bitmap* layer);
  Bitmap* DetachLayer(unsigned int index);
  Bitmap* DetachLayerByType(unsigned int mask);
  void DetachAll();

  // The colour layer that represents the image: the first RGBA, RGB,
  // indexed, grey-with-alpha or grey layer, then any colour family; layer 0
  // with fallback; else null.
  Bitmap* GetStandardLayer(int fallback);
  // The standard layer alone: every other layer is deleted.
  Bitmap* KeepStandardLayer(int fallback);
  // The standard layer alone, detached: the image is left empty and the
  // caller owns the result.
  Bitmap* DetachStandardLayer(int fallback);

  int HasNeededLayers(unsigned int needMask) const;
  int MissingLayerNbr(unsigned int needMask) const;
  static int NeededLayerNbr(unsigned int needMask);

  // Makes sure the image has transparency: an RGBA layer (or an
  // image-library layer with alpha), inverted when asked, else one made
  // from the colour and an alpha or grey layer. False when none can be
  // made.
  bool MakeRGBALayer(bool invertAlpha);

  // --- operations on every layer ----------------------------------------
  void Resize(unsigned int width, unsigned int height, bool flag);
  void Reverse(int horizontal, int vertical);
  void Rotate(double angle, unsigned long colour, int a, int b);
  // A new image with the matching layers cropped to rect and the attributes
  // without the page geometry; null when no layer matches.
  CLayerBitmap* Crop(unsigned int mask, const CXRect& rect);

  // --- attributes ----------------------------------------------------------
  int SetImageAttribute(unsigned int id, CTagValue& value) { return SetImageAttribute(m_attributes, id, value); }
  static int SetImageAttribute(CCustomData& data, unsigned int id, CTagValue& value);
  int GetImageAttribute(unsigned int id, CTagValue& value, _TAGDATA_INFO format) const {
    return GetImageAttribute(m_attributes, id, value, format, CXTString<wchar_t>());
  }
  static int GetImageAttribute(const CCustomData& data, unsigned int id, CTagValue& value, _TAGDATA_INFO format,
                               const CXTString<wchar_t>& parameters);
  int HasImageAttribute(unsigned int id) const { return HasImageAttribute(m_attributes, id); }
  static int HasImageAttribute(const CCustomData& data, unsigned int id) { return data.HasData(id) ? 1 : 0; }
  void RemoveAttribute(unsigned int id) { RemoveAttribute(m_attributes, id); }
  static void RemoveAttribute(CCustomData& data, unsigned int id) { data.RemoveCustom(id); }
  void RemoveProfilesData();
  // The listed attributes present in data, in the index's order: from
  // position start, the next one's id, display name and text; its position
  // + 1, or -1 (id 0, empty texts) at the end.
  static int GetNextImageAttribute(const CCustomData& data, int start, unsigned int& id, CXTString<wchar_t>& name,
                                   CXTString<wchar_t>& text);
  int GetImageDate(CXTime& date) const { return GetImageDate(m_attributes, date); }
  static int GetImageDate(const CCustomData& data, CXTime& date);
  void SetFilename(const CFileNameSpec& file);
  CFileNameSpec GetFilename() const;
  unsigned int GetFileKindOf() const;
  void SetFileFrameInfo(unsigned int current, unsigned int count);
  unsigned int GetFileCurrentFrame() const;
  unsigned int GetFileFrameNbr() const;

  static void InitAttributeTable();
  // The row of an id; null when the id is not in the table.
  static const _AttributeInfo* GetAttributeInfo(unsigned int id);
  // The ids of every row in listing order.
  static const CXArray<int, int>& GetSortedAttributeIds();
  static void InitTags(CTags& tags);
  static int GetDataFromTag(CCustomData& data, const CTagInfo& tag, CTagValue& value, _TAGDATA_INFO format);

 protected:
  void Init(CLayerBitmap* source, int attributesOnly);
  Bitmap* GetFirstBitmapOfGivenType(unsigned int mask, unsigned int& index) const;
  Bitmap* CreateRGBABitmap(int invertAlpha);

 private:
  void DeleteLayers();
  bool FitsSize(const Bitmap* layer) const;
  int FindStandardLayer(int fallback) const;
  void RemovePageGeometry() { RemovePageGeometry(m_attributes); }
  static void RemovePageGeometry(CCustomData& data);

  CCustomData m_attributes;
  uint32_t m_reserved[9] = {};
};

class CFrameBitmap : public CXArray<CLayerBitmap*, CLayerBitmap*> {
 public:
  CFrameBitmap() = default;
  explicit CFrameBitmap(CLayerBitmap* frame);
  ~CFrameBitmap() override;
  CFrameBitmap(const CFrameBitmap&) = delete;
  CFrameBitmap& operator=(const CFrameBitmap&) = delete;

  void AddTailFrame(CLayerBitmap* frame) { Add(frame); }
  void AddHeapFrame(CLayerBitmap* frame) { InsertAt(0, frame); }
  // Nothing (the frame is not taken) when index is beyond the count.
  void InsertFrame(int index, CLayerBitmap* frame);
  // Null at or beyond the end; a negative index throws
  // CXInvalidArgException.
  CLayerBitmap* GetFrame(int index) const;
  int GetFrameIndex(const CLayerBitmap* frame) const;
  int GetFrameNbr() const { return GetSize(); }
  void RemoveFrame(int index, int deleteIt);
  void RemoveAll();
  void DetachAll() { CXArray::RemoveAll(false); }
  // Copies of the source's frames (their layers and attributes); the list's
  // own bag is not copied.
  void Copy(const CFrameBitmap& source);
  CCustomData& GetCustomData() { return m_attributes; }

 private:
  CCustomData m_attributes;
};
