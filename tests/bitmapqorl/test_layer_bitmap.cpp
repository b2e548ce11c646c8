/*
 * Checks how a CLayerBitmap keeps a stack of equally sized layers, finds them by type mask and
 * hands them in and out, and how a CFrameBitmap keeps a sequence of such images. Most tests build
 * their image with one helper, change it through the public calls and then compare layer counts,
 * types and pointers. Ownership runs through all of it: a layer that is accepted belongs to the
 * image, while one that is refused or detached is the test's to free. The later tests turn to the
 * attributes stored beside the layers and to the table that gives them their types, names and
 * tags.
 */
#include <gtest/gtest.h>

#include "bitmap_test_support.h"
#include "bitmapqorl/bitmaps/layer_bitmap.h"
#include "qorltools/runtime/fourcc.h"

namespace {

// An image of layers of the given types, all w x h.
CLayerBitmap* Image(std::initializer_list<BitmapType> types, int w = 4, int h = 3) {
  // The caller owns the image and deletes it. EXPECT rather than ASSERT is needed here, because
  // ASSERT can only be used in a function returning void; a refused layer therefore marks the test
  // as failed but still returns a shorter stack.
  auto* image = new CLayerBitmap();
  for (BitmapType t : types) EXPECT_GE(image->AddLayer(Bitmap::CreateBitmap(t, w, h)), 0);
  return image;
}

}  // namespace

// The first layer sets the size, 10 x 12, and a 10 x 10 one is then refused with -1. The refused
// bitmap stays with the caller, which is why it sits in a Held while the accepted ones are passed
// as bare pointers.
TEST(LayerBitmap, LayersKeepOneSize) {
  CLayerBitmap image;
  Bitmap* first = new rgbBitmap(10, 12);
  EXPECT_EQ(image.AddLayer(first), 0);
  Held<> other(new g8Bitmap(10, 10));
  EXPECT_EQ(image.AddLayer(other.get()), -1);
  EXPECT_EQ(image.InsertLayer(other.get(), 0), -1);
  EXPECT_EQ(image.AddLayer(nullptr), -1);
  EXPECT_EQ(image.GetSize(), 1);
  EXPECT_EQ(image.GetWidth(), 10);
  EXPECT_EQ(image.GetHeight(), 12);
  // The result is 2 although the layer lands at index 0, so it must not be taken for the position.
  EXPECT_EQ(image.InsertLayer(new zBitmap(10, 12), 0), 2);
  EXPECT_EQ(image.GetLayerType(0), BITMAP_Z);
  EXPECT_EQ(image.GetLayerType(7), BITMAP_NONE);
  EXPECT_EQ(image.GetLayer(7), nullptr);
  // Three bytes for each RGB pixel and four for each depth pixel: 360 + 480 = 840.
  EXPECT_EQ(image.GetMemorySize(), 10 * 12 * 3 + 10 * 12 * 4);
}

// Types are bits that can be combined. The indexes come back in stack order, so asking for Z and
// OBJECT in a stack of RGB, Z, ALPHA, OBJECT gives 1 and 3.
TEST(LayerBitmap, MasksSelectLayers) {
  CLayerBitmap* im = Image({BITMAP_RGB, BITMAP_Z, BITMAP_ALPHA, BITMAP_OBJECT});
  CXArray<int, int> indexes;
  EXPECT_EQ(im->GetLayers(BITMAP_Z | BITMAP_OBJECT, indexes), 2);
  EXPECT_EQ(indexes[0], 1);
  EXPECT_EQ(indexes[1], 3);
  EXPECT_EQ(im->GetLayersNumber(LAYER_ALL), 4);
  EXPECT_EQ(im->GetLayersNumber(BITMAP_ALPHA | BITMAP_RGB), 2);
  EXPECT_EQ(im->GetLayerByType(BITMAP_OBJECT)->GetType(), BITMAP_OBJECT);
  EXPECT_EQ(im->GetLayerByType(BITMAP_UV), nullptr);
  EXPECT_EQ(im->RemoveLayersByType(BITMAP_Z | BITMAP_ALPHA), 2);
  EXPECT_EQ(im->GetLayersNumber(LAYER_ALL), 2);
  Bitmap* object = im->DetachLayerByType(BITMAP_OBJECT);
  ASSERT_NE(object, nullptr);
  // The layer has already left the image, so a second detach finds nothing and returns 0. From
  // here on the test has to free it.
  EXPECT_EQ(im->DetachBitmap(object), 0);
  object->DeleteBitmap();
  delete im;
}

// The last argument of CreateLayer decides what happens to a layer already in place: with 0 the
// existing Z layer keeps its pointer.
TEST(LayerBitmap, CreateAndReplaceLayers) {
  CLayerBitmap* im = Image({BITMAP_RGB, BITMAP_Z});
  Bitmap* z = im->GetLayer(1);
  EXPECT_EQ(im->CreateLayer(BITMAP_Z, 1, 0), 1);
  EXPECT_EQ(im->GetLayer(1), z);  // kept
  EXPECT_EQ(im->CreateLayer(BITMAP_Z, 1, 1), 1);
  EXPECT_NE(im->GetLayer(1), nullptr);
  EXPECT_EQ(im->GetLayerType(1), BITMAP_Z);
  EXPECT_EQ(im->GetSize(), 2);
  EXPECT_EQ(im->CreateLayer(BITMAP_FLOAT, 0, 0), 0);
  EXPECT_EQ(im->CreateLayer(BITMAP_ALPHA, 0, 0), 1);
  // No size is passed to CreateLayer; the new layer takes the image's width of 4.
  EXPECT_EQ(im->GetLayer(2)->GetWidth(), 4);
  Bitmap* mine = new g8Bitmap(1, 1);
  // With the last argument 0 even a 1 x 1 bitmap goes into a 4 x 3 image. The layer it displaces
  // is returned and is the caller's to delete.
  Bitmap* old = im->ReplaceLayer(2, mine, 0);  // no size check
  ASSERT_NE(old, nullptr);
  old->DeleteBitmap();
  EXPECT_EQ(im->ReplaceLayer(9, mine, 1), nullptr);
  EXPECT_EQ(im->ReplaceLayer(2, new g8Bitmap(4, 3), 1), nullptr);
  delete im;
}

// The standard layer is the one that stands for the picture, wherever it is in the stack: G8 is
// picked from behind Z, RGBA is preferred to RGB, and CMYK is chosen over Z and ALPHA. The
// argument allows a fallback: for a lone Z layer 0 gives null and 1 gives that layer.
TEST(LayerBitmap, StandardLayer) {
  CLayerBitmap* im = Image({BITMAP_Z, BITMAP_G8});
  EXPECT_EQ(im->GetStandardLayer(0), im->GetLayer(1));
  delete im;
  im = Image({BITMAP_Z, BITMAP_RGB, BITMAP_RGBA});
  EXPECT_EQ(im->GetStandardLayer(0)->GetType(), BITMAP_RGBA);
  delete im;
  im = Image({BITMAP_Z});
  EXPECT_EQ(im->GetStandardLayer(0), nullptr);
  EXPECT_EQ(im->GetStandardLayer(1), im->GetLayer(0));
  delete im;
  im = Image({BITMAP_Z, BITMAP_CMYK, BITMAP_ALPHA});
  EXPECT_EQ(im->GetStandardLayer(0)->GetType(), BITMAP_CMYK);
  // Detaching keeps only the chosen layer. The image is empty afterwards, so the Z and ALPHA
  // layers are gone from it as well.
  Bitmap* kept = im->DetachStandardLayer(0);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->GetType(), BITMAP_CMYK);
  EXPECT_EQ(im->GetSize(), 0);
  kept->DeleteBitmap();
  // Even with the fallback allowed, an empty image has no layer to give.
  EXPECT_EQ(im->KeepStandardLayer(1), nullptr);
  delete im;
}

// The flag in the mask says how its type bits are read. With only RGBA present, all of RGBA and
// ALPHA needs 2 layers and misses 1, while any of them needs 1 and misses none. Without a flag the
// type bits demand nothing, so the needed count is 0.
TEST(LayerBitmap, NeedMasks) {
  struct Case {
    unsigned int mask;
    int has, missing, needed;
  };
  const Case cases[] = {
      {LAYER_NEED_ALL | BITMAP_RGBA | BITMAP_ALPHA, 0, 1, 2},
      {LAYER_NEED_ANY | BITMAP_RGBA | BITMAP_ALPHA, 1, 0, 1},
      {LAYER_NEED_ANY | BITMAP_Z, 0, 1, 1},
      {LAYER_NEED_ALL | BITMAP_RGBA, 1, 0, 1},
      {BITMAP_RGBA | BITMAP_ALPHA, 1, 0, 0},
      {0, 1, 0, 0},
  };
  CLayerBitmap* im = Image({BITMAP_RGBA});
  for (const Case& c : cases) {
    // Names the mask in a failure message, since all the rows share the same three checks.
    SCOPED_TRACE(c.mask);
    EXPECT_EQ(im->HasNeededLayers(c.mask), c.has);
    EXPECT_EQ(im->MissingLayerNbr(c.mask), c.missing);
    EXPECT_EQ(CLayerBitmap::NeededLayerNbr(c.mask), c.needed);
  }
  delete im;
  // All-of asks for layers of exactly each type: a background layer is no
  // RGB layer.
  im = Image({BITMAP_BACKGROUND});
  EXPECT_EQ(im->HasNeededLayers(LAYER_NEED_ALL | BITMAP_RGB | BITMAP_BACKGROUND), 0);
  // Two types are asked for and one is present, which leaves one missing.
  EXPECT_EQ(im->MissingLayerNbr(LAYER_NEED_ALL | BITMAP_RGB | BITMAP_BACKGROUND), 1);
  delete im;
}

// The flag inverts the alpha on its way into the RGBA layer: 200 becomes 255 - 200 = 55. Pixel 0
// is never written, so its 255 depends on a new alpha layer starting at zero.
TEST(LayerBitmap, MakeRGBALayerCombinesColourAndAlpha) {
  CLayerBitmap* im = Image({BITMAP_RGB, BITMAP_ALPHA}, 2, 1);
  static_cast<rgbBitmap*>(im->GetLayer(0))->GetPixels()[1] = rgbPixel{1, 2, 3};
  static_cast<g8Bitmap*>(im->GetLayer(1))->GetPixels()[1].v = 200;
  ASSERT_TRUE(im->MakeRGBALayer(true));
  auto* rgba = static_cast<rgbaBitmap*>(im->GetLayerByType(BITMAP_RGBA));
  ASSERT_NE(rgba, nullptr);
  EXPECT_EQ(rgba->GetPixels()[1].b, 3);
  EXPECT_EQ(rgba->GetPixels()[1].a, 55);
  EXPECT_EQ(rgba->GetPixels()[0].a, 255);
  // With an RGBA layer present only its alpha is inverted.
  ASSERT_TRUE(im->MakeRGBALayer(true));
  // 255 - 55 gives back 200. The pointer from before the second call is still used, so the layer
  // must be changed in place and not replaced.
  EXPECT_EQ(rgba->GetPixels()[1].a, 200);
  // RGB, ALPHA and the added RGBA: the sources stay, and the second call adds no further layer.
  EXPECT_EQ(im->GetSize(), 3);
  delete im;
  // A grey layer that is itself the colour gives no alpha.
  im = Image({BITMAP_G8});
  EXPECT_FALSE(im->MakeRGBALayer(false));
  delete im;
}

TEST(LayerBitmap, CopiesAndSmartCopies) {
  CLayerBitmap* im = Image({BITMAP_RGB, BITMAP_Z});
  im->GetCustomData().SetUInt(FCC("QUAL"), 80);
  // The mask limits which layers are copied, and those get bitmaps of their own; the attributes
  // come along whatever the mask.
  CLayerBitmap* depth = im->Copy(BITMAP_Z);
  EXPECT_EQ(depth->GetSize(), 1);
  EXPECT_NE(depth->GetLayer(0), im->GetLayer(1));
  EXPECT_TRUE(depth->HasImageAttribute(FCC("QUAL")));
  CLayerBitmap none;
  EXPECT_EQ(none.CopyLayers(*im, BITMAP_UV, 0), 0);
  CLayerBitmap* bigger = Image({BITMAP_RGB}, 5, 5);
  EXPECT_EQ(bigger->CopyLayers(*im, LAYER_ALL, 1), 2);  // both matched, neither fits
  EXPECT_EQ(bigger->GetSize(), 1);

  CLayerBitmap shared;
  // The layers are shared by pointer, not duplicated. DetachAll has to let go of them before im is
  // deleted, or two images would hold the same bitmaps at destruction.
  shared.SmartCopy(*im);
  EXPECT_EQ(shared.GetLayer(0), im->GetLayer(0));
  shared.DetachAll();
  CLayerBitmap attributesOnly(im, 1);
  EXPECT_EQ(attributesOnly.GetSize(), 0);
  EXPECT_TRUE(attributesOnly.HasImageAttribute(FCC("QUAL")));
  delete bigger;
  delete depth;
  delete im;
}

// The values are mere markers; what counts is which attributes survive. Resizing drops the page
// geometry but keeps ORTA, and rotating drops ORTA too, even though this image has no layers.
TEST(LayerBitmap, GeometryAttributesAndRectangles) {
  CLayerBitmap image;
  for (unsigned int code : {FCC("PAGX"), FCC("PAGY"), FCC("PAGW"), FCC("PAGH"), FCC("ORTA")})
    image.GetCustomData().SetUInt(code, 1);
  image.Resize(2, 2, false);
  EXPECT_FALSE(image.HasImageAttribute(FCC("PAGX")));
  EXPECT_FALSE(image.HasImageAttribute(FCC("PAGH")));
  EXPECT_TRUE(image.HasImageAttribute(FCC("ORTA")));
  image.Rotate(90, 0, 0, 0);
  EXPECT_FALSE(image.HasImageAttribute(FCC("ORTA")));
  EXPECT_EQ(image.Crop(LAYER_ALL, CXRect(0, 0, 1, 1)), nullptr);

  CLayerBitmap* im = Image({BITMAP_RGB}, 10, 10);
  // The corners are given in reverse order. IsInBitmap puts them right in the caller's rectangle,
  // so the argument changes: (8, 8, 2, 2) becomes (2, 2, 8, 8).
  CXRect inside(8, 8, 2, 2);
  EXPECT_EQ(im->IsInBitmap(inside), 1);
  EXPECT_EQ(inside, CXRect(2, 2, 8, 8));
  // The right edge, 11, lies beyond the width of 10.
  CXRect outside(5, 5, 11, 6);
  EXPECT_EQ(im->IsInBitmap(outside), 0);
  CXRect empty(0, 0, 0, 0);
  EXPECT_EQ(im->IsInBitmap(empty), 1);
  delete im;
}

TEST(LayerBitmap, FileAttributes) {
  CLayerBitmap image;
  EXPECT_EQ(image.GetFileFrameNbr(), 1u);
  EXPECT_EQ(image.GetFileCurrentFrame(), 0u);
  // The current frame comes first and the frame count second. A count of 0 is stored as 1, while
  // the frame index is kept as given.
  image.SetFileFrameInfo(3, 0);
  unsigned int frames = 0;
  EXPECT_TRUE(image.GetCustomData().GetUInt(FCC("FRMN"), frames));
  EXPECT_EQ(frames, 1u);
  EXPECT_EQ(image.GetFileCurrentFrame(), 3u);
  image.SetFilename(CFileNameSpec(L"/tmp/shot.bmp", FCC("BMP ")));
  const CFileNameSpec file = image.GetFilename();
  EXPECT_EQ(file.GetFileName(), L"/tmp/shot.bmp");
  EXPECT_EQ(file.GetClass(), FCC("BMP "));
}

// The attribute's row decides the stored type, not the value passed in: the text "72" is kept as a
// float and comes back formatted with its unit.
TEST(LayerBitmap, AttributesAreTypedByTheTable) {
  CLayerBitmap image;
  CTagValue value;
  value.SetText(L"72");
  EXPECT_EQ(image.SetImageAttribute(FCC("RESX"), value), 1);
  float res = 0;
  EXPECT_TRUE(image.GetCustomData().GetFloat(FCC("RESX"), res));
  EXPECT_FLOAT_EQ(res, 72.0f);
  CTagValue back;
  ASSERT_EQ(image.GetImageAttribute(FCC("RESX"), back, TAGDATA_TEXT), 1);
  EXPECT_EQ(back.GetText(), L"72.000000 dpi");
  // Red is in the lowest byte, so 0x030201 reads as 1 2 3.
  value.SetColor(0x030201);
  EXPECT_EQ(image.SetImageAttribute(FCC("BKCL"), value), 1);
  ASSERT_EQ(image.GetImageAttribute(FCC("BKCL"), back, TAGDATA_TEXT), 1);
  EXPECT_EQ(back.GetText(), L"RGB: 1 2 3");

  CTagValue empty;
  EXPECT_EQ(image.SetImageAttribute(FCC("COMM"), empty), 0);
  value.SetUInt(1);
  EXPECT_EQ(image.SetImageAttribute(FCC("NONE"), value), 0);
  EXPECT_EQ(image.GetImageAttribute(FCC("NONE"), back, TAGDATA_TEXT), 0);
  EXPECT_EQ(image.GetImageAttribute(FCC("COMM"), back, TAGDATA_TEXT), 0);

  // Every base row is hidden: nothing is listed.
  unsigned int id = 7;
  // All three outputs start out filled, so the checks below can tell that the call resets them
  // even when it finds nothing.
  CXTString<wchar_t> name = L"x", text = L"y";
  EXPECT_EQ(CLayerBitmap::GetNextImageAttribute(image.GetCustomData(), 0, id, name, text), -1);
  EXPECT_EQ(id, 0u);
  EXPECT_TRUE(name.IsEmpty());
  EXPECT_TRUE(text.IsEmpty());
}

// Only neighbours are compared, which is enough to prove the whole order. Names matter only where
// the groups are equal.
TEST(LayerBitmap, AttributeIndexIsSortedByGroupThenName) {
  const CXArray<int, int>& ids = CLayerBitmap::GetSortedAttributeIds();
  ASSERT_EQ(ids.GetSize(), 38 + 236);
  for (int i = 1; i < ids.GetSize(); ++i) {
    const _AttributeInfo* a = CLayerBitmap::GetAttributeInfo(unsigned(ids[i - 1]));
    const _AttributeInfo* b = CLayerBitmap::GetAttributeInfo(unsigned(ids[i]));
    ASSERT_LE(a->group, b->group) << i;
    if (a->group != b->group) continue;
    // Within a group, by the name shown, without case.
    const auto shown = [](const _AttributeInfo* row) {
      return row->nameStringId != 0 ? LoadResourceString(row->nameStringId, nullptr)
                                    : CXTString<wchar_t>(XCA2W(row->name));
    };
    ASSERT_LE(shown(a).CompareNoCase(shown(b)), 0) << i;
  }
  EXPECT_EQ(CLayerBitmap::GetAttributeInfo(0x45589003)->group, 3u);
  EXPECT_EQ(CLayerBitmap::GetAttributeInfo(FCC("GPDT"))->dataType, 16u);

  struct ImageTags : CTags {
    bool UpdateTags(const CTagContext&, const CTagInfo&, CTagValue&) override { return false; }
  } tags;
  // Registers the table's rows as tags named by "bmap" and the attribute name in angle brackets.
  CLayerBitmap::InitTags(tags);
  CTagInfo info;
  ASSERT_TRUE(tags.GetTagInfo(L"<bmapExposureTime>", info));
  EXPECT_EQ(info.GetTagID(), 0x4558829Au);
  EXPECT_EQ(info.GetTagClass(), FCC("TABL"));
  EXPECT_EQ(info.GetClassNameID(), 7231u);
  EXPECT_EQ(info.GetTagFriendlyName(), L"Exposure time");
  EXPECT_FALSE(tags.GetTagInfo(L"<bmapResX>", info));          // hidden base row
  EXPECT_FALSE(tags.GetTagInfo(L"<bmapImageWidth>", info));    // hidden EXIF row
  // The four hidden EXIF rows are not offered, and the four names held by
  // two rows each give one tag.
  EXPECT_EQ(tags.GetTagCount(), 236 - 4 - 4);
}

// After the two additions the order is Z, RGB, G8. An insert at an index past the end is ignored
// and leaves the frame with the caller, who deletes it.
TEST(FrameBitmap, FramesAreOwnedAndIndexed) {
  CFrameBitmap frames(Image({BITMAP_RGB}));
  frames.AddTailFrame(Image({BITMAP_G8}));
  CLayerBitmap* head = Image({BITMAP_Z});
  frames.AddHeapFrame(head);
  EXPECT_EQ(frames.GetFrameNbr(), 3);
  EXPECT_EQ(frames.GetFrameIndex(head), 0);
  CLayerBitmap* stray = new CLayerBitmap();
  frames.InsertFrame(5, stray);
  EXPECT_EQ(frames.GetFrameNbr(), 3);
  delete stray;
  EXPECT_EQ(frames.GetFrame(3), nullptr);
  // One past the end gives null, but a negative index throws. The exception is caught by pointer,
  // so leaving the handler does not free it by itself.
  bool threw = false;
  try {
    frames.GetFrame(-1);
  } catch (CXInvalidArgException*) {
    threw = true;
  }
  XDeleteThreadException();
  EXPECT_TRUE(threw);
  CFrameBitmap copy;
  copy.Copy(frames);
  EXPECT_EQ(copy.GetFrameNbr(), 3);
  EXPECT_NE(copy.GetFrame(0), head);
  EXPECT_EQ(copy.GetFrame(0)->GetLayerType(0), BITMAP_Z);
  frames.RemoveFrame(0, 1);
  EXPECT_EQ(frames.GetFrameNbr(), 2);
  // The frame has been removed, so head serves only as an address to look up and must not be
  // dereferenced.
  EXPECT_EQ(frames.GetFrameIndex(head), -1);
}
