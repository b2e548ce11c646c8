// The bitmap base: factory and families, copies and attributes, conversions
// within a family, the visible failure of conversions that need the image
// library, colour comparison and automatic crop.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>

#include "bitmapqorl/bitmaps/bitmap.h"
#include "qorltools/runtime/fourcc.h"
#include "tests/bitmapqorl/bitmap_test_support.h"
#include "tests/support/exception_support.h"

namespace {

// Checks bitmaps by building small ones with known pixels and comparing type tags, pointer
// identity, reference counts, sizes and pixel values after an operation. The constant table below
// drives the factory test, and the remaining tests set up their own bitmaps and share no state.
// Two things run through the cases: a bitmap has a C++ class and a type tag that can be changed
// separately, and a new bitmap starts with one reference that somebody must own. Held normally
// owns that reference, but casts may use up their source, so there the tests work with raw
// pointers or release the holder first.
struct TypeCase {
  BitmapType type;
  // Expected from both forms of GetBaseClass. Types of one family share a pixel layout, which is
  // what lets pixels move between them without conversion.
  BitmapType family;
  // Expected from GetWorkingType. It equals the family for the RGB, RGBA, G8, GA and G16 rows,
  // while the 16-bit RGB, CMYK, float and UV rows name RGB or RGBA instead.
  BitmapType working;
  // Bytes per pixel, from which the factory test derives the row distance and the total memory
  // size.
  int pixelSize;
  bool alpha;
  const wchar_t* name;
};

// BITMAP_FLOAT stands here only as a family, never as a type to create, because the factory
// returns null for it. A new type needs its row here to have its size, alpha flag and name
// checked.
const TypeCase kTypes[] = {
    {BITMAP_RGB, BITMAP_RGB, BITMAP_RGB, 3, false, L"RGB Channel (24 bits)"},
    {BITMAP_BACKGROUND, BITMAP_RGB, BITMAP_RGB, 3, false, L"Background color channel"},
    {BITMAP_MATERIALCOLOR, BITMAP_RGB, BITMAP_RGB, 3, false, L"Material color channel"},
    {BITMAP_TRANSPARENCY, BITMAP_RGB, BITMAP_RGB, 3, false, L"Transparency channel"},
    {BITMAP_WEIGHT, BITMAP_RGB, BITMAP_RGB, 3, false, L"Weight channel"},
    {BITMAP_RGBA, BITMAP_RGBA, BITMAP_RGBA, 4, true, L"RGBA Channel (32 bits)"},
    {BITMAP_NONCLAMPED, BITMAP_RGBA, BITMAP_RGBA, 4, true, L"Real color channel"},
    {BITMAP_G8, BITMAP_G8, BITMAP_G8, 1, false, L"Gray channel (8 bits)"},
    {BITMAP_ALPHA, BITMAP_G8, BITMAP_G8, 1, false, L"Alpha channel (8 bits)"},
    {BITMAP_COVERAGE, BITMAP_G8, BITMAP_G8, 1, false, L"Coverage channel"},
    {BITMAP_MATERIAL, BITMAP_G8, BITMAP_G8, 1, false, L"Material channel"},
    {BITMAP_GA, BITMAP_GA, BITMAP_GA, 2, true, L"Gray channel with alpha"},
    {BITMAP_G16, BITMAP_G16, BITMAP_G16, 2, false, L"Gray channel (16 bits)"},
    {BITMAP_OBJECT, BITMAP_G16, BITMAP_G16, 2, false, L"Objects channel"},
    {BITMAP_COVERAGE16, BITMAP_G16, BITMAP_G16, 2, false, L"Coverage channel (16 bits)"},
    {BITMAP_RGBSHORT, BITMAP_RGBSHORT, BITMAP_RGB, 2, false, L"RGB Channel (16 bits)"},
    {BITMAP_CMYK, BITMAP_CMYK, BITMAP_RGB, 4, false, L"CMYK Channel (32 bits)"},
    {BITMAP_Z, BITMAP_FLOAT, BITMAP_RGB, 4, false, L"Z-Buffer channel (32 bits)"},
    {BITMAP_NORMAL, BITMAP_FLOAT, BITMAP_RGB, 4, false, L"Normals channel"},
    {BITMAP_UV, BITMAP_UV, BITMAP_RGBA, 8, false, L"UV Channel"},
    {BITMAP_VELOCITY, BITMAP_UV, BITMAP_RGBA, 8, false, L"Velocity channel"},
};

TEST(Bitmap, FactoryMakesTheClassOfEveryTypeBit) {
  for (const TypeCase& c : kTypes) {
    SCOPED_TRACE(c.type);
    // Width and height differ so that swapping them would show in the row distance checked below.
    Held<> b(Bitmap::CreateBitmap(c.type, 2, 3));
    ASSERT_TRUE(b);
    EXPECT_EQ(b->GetType(), c.type);
    EXPECT_EQ(b->GetBaseClass(), c.family);
    EXPECT_EQ(Bitmap::GetBaseClass(c.type), c.family);
    EXPECT_EQ(b->GetWorkingType(), c.working);
    EXPECT_EQ(b->GetPixelMemorySize(), c.pixelSize);
    EXPECT_EQ(b->GetMemorySize(), c.pixelSize * 6);
    EXPECT_EQ(b->HasAlpha(), c.alpha);
    EXPECT_EQ(b->GetRefCount(), 1);
    CXTString<wchar_t> name;
    b->GetTypeName(name);
    EXPECT_STREQ(name, c.name);
    // Zero-filled pixels, rows one after the other.
    const auto* row0 = static_cast<const unsigned char*>(b->GetLine(0));
    const auto* row2 = static_cast<const unsigned char*>(b->GetLine(2));
    ASSERT_NE(row0, nullptr);
    // Rows are packed without padding. For RGB a row takes 2 * 3 = 6 bytes, so row 2 starts at
    // byte 12; rows padded to four bytes would put it at 16.
    EXPECT_EQ(row2 - row0, 2 * 2 * c.pixelSize);
    for (int i = 0; i < b->GetMemorySize(); ++i) EXPECT_EQ(row0[i], 0);
  }
}

TEST(Bitmap, FactoryRefusesWhatIsNoType) {
  // BITMAP_FLOAT names a family but no class the factory can make. The next two values are a
  // combination of two bits and a single bit that matches no type, and both give null instead of
  // an exception.
  EXPECT_EQ(Bitmap::CreateBitmap(BITMAP_FLOAT, 2, 2), nullptr);
  EXPECT_EQ(Bitmap::CreateBitmap(BitmapType(3), 2, 2), nullptr);
  EXPECT_EQ(Bitmap::CreateBitmap(BitmapType(0x10000000), 2, 2), nullptr);
  EXPECT_EQ(Bitmap::GetBaseClass(BitmapType(3)), BITMAP_NONE);
  EXPECT_EQ(Bitmap::GetBaseClass(BITMAP_OBJECT), BITMAP_G16);
  EXPECT_EQ(Bitmap::GetBaseClass(BITMAP_MATERIAL), BITMAP_G8);
  // These three are their own families, although they have no row in the table above.
  EXPECT_EQ(Bitmap::GetBaseClass(BITMAP_INDEXED), BITMAP_INDEXED);
  EXPECT_EQ(Bitmap::GetBaseClass(BITMAP_MONOCHROME), BITMAP_MONOCHROME);
  EXPECT_EQ(Bitmap::GetBaseClass(BITMAP_MAGICK), BITMAP_MAGICK);

  // A zero dimension is accepted, unlike a negative one: the object exists with its proper class
  // but has no pixel block.
  Held<> z(Bitmap::CreateBitmap(BITMAP_Z, 0, 5));
  ASSERT_NE(dynamic_cast<zBitmap*>(z.get()), nullptr);
  EXPECT_EQ(z->GetLine(0), nullptr);
  EXPECT_EQ(z->GetMemorySize(), 0);
  Held<rgbBitmap> empty(new rgbBitmap(0, 10));
  // Row 3 lies within the height of 10, so the null comes from the missing pixel block and not
  // from a row out of range.
  EXPECT_EQ(empty->GetLine(3), nullptr);
  EXPECT_EQ(empty->GetMemorySize(), 0);
}

TEST(Bitmap, SizesThatCannotBeHeldThrowAndLeaveAnEmptyBitmap) {
  // The constructor throws, so the language frees the storage of the new expression and there is
  // no object to hold.
  EXPECT_TRUE(ThrowsException<CXInvalidArgException>([] { new rgbBitmap(-1, 4); }));
  // 40000 * 40000 pixels still fit a signed 32-bit integer, but at four bytes each they need
  // 6,400,000,000 bytes. The size check therefore has to cover the byte count and not just the
  // pixel count.
  EXPECT_TRUE(ThrowsException<CXMemoryException>([] { new rgbaBitmap(40000, 40000); }));
  Held<g8Bitmap> b(new g8Bitmap(4, 4));
  // The product is 4,900,000,000, which would wrap to 605,032,704 in 32 bits and pass for a
  // plausible size. The check must see the unwrapped value.
  EXPECT_TRUE(ThrowsException<CXMemoryException>([&] { b->InitBitmap(70000, 70000); }));
  // The old 4 by 4 picture is gone after the failure. Width and pixel pointer are cleared
  // together, so no stale size describes a missing block, and the object can be initialised again.
  EXPECT_EQ(b->GetWidth(), 0);
  EXPECT_EQ(b->GetPixels(), nullptr);
  b->InitBitmap(3, 2);
  EXPECT_EQ(b->GetMemorySize(), 6);
}

TEST(Bitmap, CopyIsDeepAndMadeForTheTypeTag) {
  Held<rgbBitmap> source(FilledBitmap<rgbBitmap>(3, 2, rgbPixel{1, 2, 3}));
  source->GetCustomData().SetUInt(FCC("TEST"), 7);
  // Only the tag changes; the object remains an rgbBitmap. Copy chooses the class by the tag,
  // hence the weightBitmap expected below.
  source->SetType(BITMAP_WEIGHT);
  Held<> copy(source->Copy());
  ASSERT_NE(dynamic_cast<weightBitmap*>(copy.get()), nullptr);
  EXPECT_EQ(copy->GetWidth(), 3);
  // 18 is the whole picture: 3 * 2 pixels of 3 bytes.
  EXPECT_EQ(std::memcmp(copy->GetLine(0), source->GetPixels(), 18), 0);
  unsigned int value = 0;
  EXPECT_TRUE(copy->GetCustomData().GetUInt(FCC("TEST"), value));
  EXPECT_EQ(value, 7u);
  // Pixels and custom data are both changed in the copy, because either one could be shared while
  // the other is duplicated.
  static_cast<rgbPixel*>(copy->GetLine(0))->r = 99;
  copy->GetCustomData().SetUInt(FCC("TEST"), 8);
  EXPECT_EQ(source->GetPixels()->r, 1);
  source->GetCustomData().GetUInt(FCC("TEST"), value);
  EXPECT_EQ(value, 7u);

  // A tag of another family, or one the factory does not make, has no copy.
  source->SetType(BITMAP_G8);
  EXPECT_EQ(source->Copy(), nullptr);
  Held<zBitmap> z(new zBitmap(2, 2));
  z->SetType(BITMAP_FLOAT);
  EXPECT_EQ(z->Copy(), nullptr);
}

TEST(Bitmap, InheritTakesTagAndAttributes) {
  Held<g8Bitmap> target(new g8Bitmap(2, 2));
  // This entry must disappear when the target inherits from a bitmap without custom data: the
  // attributes are replaced, not merged.
  target->GetCustomData().SetInt(FCC("OLDV"), 1);
  Held<alphaBitmap> bare(new alphaBitmap(5, 5));
  target->Inherit(bare.get());
  EXPECT_EQ(target->GetType(), BITMAP_ALPHA);
  EXPECT_FALSE(target->HasCustomData());
  // The source is 5 by 5, but size and pixels are not inherited.
  EXPECT_EQ(target->GetWidth(), 2);

  Held<coverageBitmap> with(new coverageBitmap(1, 1));
  with->GetCustomData().SetInt(FCC("NEWV"), 2);
  target->Inherit(with.get());
  EXPECT_EQ(target->GetType(), BITMAP_COVERAGE);
  EXPECT_TRUE(target->GetCustomData().HasData(FCC("NEWV")));
  // Emptying the source afterwards shows that the target owns a copy of the data.
  with->GetCustomData().RemoveAll();
  EXPECT_TRUE(target->GetCustomData().HasData(FCC("NEWV")));
}

TEST(Bitmap, CreateFromTakesTypeAndAttributesNotPixels) {
  EXPECT_EQ(Bitmap::CreateFrom(nullptr, 2, 2), nullptr);
  Held<rgbBitmap> source(FilledBitmap<rgbBitmap>(2, 2, rgbPixel{9, 9, 9}));
  source->SetType(BITMAP_TRANSPARENCY);
  source->GetCustomData().SetInt(FCC("ATTR"), 3);
  Held<> made(Bitmap::CreateFrom(source.get(), 4, 1));
  ASSERT_NE(dynamic_cast<transparencyBitmap*>(made.get()), nullptr);
  EXPECT_EQ(made->GetWidth(), 4);
  EXPECT_TRUE(made->GetCustomData().HasData(FCC("ATTR")));
  // Index 3 is the last pixel of the new row. It is zero and not 9, so the source contributes no
  // pixels.
  EXPECT_EQ(static_cast<rgbPixel*>(made->GetLine(0))[3].r, 0);
}

TEST(Bitmap, GetPixelsFromMovesTheBlockWithinAFamily) {
  Held<rgbBitmap> source(FilledBitmap<rgbBitmap>(4, 3, rgbPixel{5, 6, 7}));
  // The address is kept because equal pixel values could not tell a moved block from a copied one.
  rgbPixel* block = source->GetPixels();
  Held<weightBitmap> target(new weightBitmap(1, 1));
  target->GetPixelsFrom(source.get());
  EXPECT_EQ(target->GetPixels(), block);
  EXPECT_EQ(target->GetWidth(), 4);
  EXPECT_EQ(target->GetHeight(), 3);
  EXPECT_EQ(source->GetPixels(), nullptr);

  Held<g8Bitmap> grey(new g8Bitmap(2, 2));
  // A source of another family leaves both bitmaps as they were, with no exception, so a caller
  // has to look at the pixels to learn whether anything moved.
  target->GetPixelsFrom(grey.get());
  EXPECT_EQ(target->GetPixels(), block);
  EXPECT_NE(grey->GetPixels(), nullptr);
}

TEST(Bitmap, ConversionWithinAFamilyOnlyRetags) {
  Held<rgbBitmap> b(FilledBitmap<rgbBitmap>(2, 2, rgbPixel{1, 2, 3}));
  // In place, the same pointer comes back without an extra reference, so the existing holder
  // remains the only owner.
  EXPECT_EQ(b->ConvertToType(BITMAP_WEIGHT, true), b.get());
  EXPECT_EQ(b->GetType(), BITMAP_WEIGHT);
  Held<> copy(b->ConvertToType(BITMAP_BACKGROUND, false));
  ASSERT_NE(copy.get(), b.get());
  EXPECT_EQ(copy->GetType(), BITMAP_WEIGHT);  // a copy keeps the source's tag

  Held<backgroundBitmap> background(new backgroundBitmap(2, 2));
  // Starts as true so that the check below proves the call writes the flag even when it converts
  // nothing.
  bool converted = true;
  EXPECT_EQ(background->ConvertIfNeeded(BITMAP_RGB, converted), background.get());
  EXPECT_FALSE(converted);
  // With the flag false nothing is released. The pointer is the caller's original object, and
  // dropping a reference here would leave its holder dangling.
  EXPECT_EQ(background->DeleteIfNeeded(converted), 0);
  EXPECT_EQ(background->GetRefCount(), 1);
}

TEST(Bitmap, ConversionToATypeThatIsNotMadeGivesNullAndKeepsTheSource) {
  Held<rgbBitmap> b(new rgbBitmap(2, 2));
  // A refused conversion does not use up the source even when asked to work in place, so the
  // caller still owns it and must release it.
  EXPECT_EQ(b->ConvertToType(BITMAP_FLOAT, true), nullptr);
  EXPECT_EQ(b->ConvertToType(BitmapType(3), true), nullptr);
  EXPECT_EQ(b->GetType(), BITMAP_RGB);
  EXPECT_EQ(b->GetRefCount(), 1);
}

TEST(Bitmap, ConversionAcrossFamiliesGoesThroughTheImageLibrary) {
  Held<rgbBitmap> b(FilledBitmap<rgbBitmap>(2, 2, rgbPixel{1, 2, 3}));
  Held<Bitmap> copy(b->ConvertToType(BITMAP_CMYK, false));
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->GetType(), BITMAP_CMYK);
  // The source is still there, unchanged.
  EXPECT_EQ(b->GetType(), BITMAP_RGB);
  EXPECT_EQ(b->GetRefCount(), 1);
  EXPECT_EQ(b->GetPixels()->b, 3);

  Held<Bitmap> magick(Bitmap::CreateBitmap(BITMAP_MAGICK, 2, 2));
  ASSERT_TRUE(magick);
  EXPECT_EQ(magick->GetBaseClass(), BITMAP_MAGICK);
  EXPECT_EQ(magick->GetWidth(), 2);

  // In place, only the returned pointer lives on.
  Held<rgbBitmap> source(FilledBitmap<rgbBitmap>(2, 2, rgbPixel{9, 9, 9}));
  // The holder gives up its pointer first because the cast consumes the source; otherwise the same
  // reference would be released twice.
  g8Bitmap* grey = static_cast<g8Bitmap*>(*source.release());
  Held<g8Bitmap> held(grey);
  ASSERT_TRUE(held);
  EXPECT_EQ(held->GetType(), BITMAP_G8);
  EXPECT_EQ(held->GetPixels()[3].v, 9);
}

TEST(Bitmap, CastsWithinAFamilyGiveAnObjectOfTheClass) {
  // Already of the class: the same object, retagged.
  Bitmap* background = new backgroundBitmap(2, 1);
  rgbBitmap* rgb = *background;
  EXPECT_EQ(rgb, background);
  EXPECT_EQ(rgb->GetType(), BITMAP_RGB);

  // Another class of the family: a new object takes over and the source is
  // given back.
  rgb->GetPixels()[1] = rgbPixel{4, 5, 6};
  rgb->GetCustomData().SetInt(FCC("KEEP"), 1);
  // After this cast rgb must not be used again, since its only reference has been given back.
  // Pixels and custom data live on in the new object.
  weightBitmap* weight = *rgb;
  Held<weightBitmap> held(weight);
  ASSERT_NE(weight, nullptr);
  EXPECT_EQ(weight->GetType(), BITMAP_WEIGHT);
  EXPECT_EQ(weight->GetPixels()[1].g, 5);
  EXPECT_TRUE(weight->GetCustomData().HasData(FCC("KEEP")));

  // A shared source keeps its pixels for its other holders.
  weight->AddRef();
  transparencyBitmap* transparency = *static_cast<Bitmap*>(weight);
  Held<transparencyBitmap> second(transparency);
  EXPECT_NE(transparency, static_cast<Bitmap*>(weight));
  EXPECT_EQ(weight->GetRefCount(), 1);
  EXPECT_EQ(weight->GetPixels()[1].g, 5);
  EXPECT_EQ(transparency->GetPixels()[1].g, 5);
}

// --- comparison ---------------------------------------------------------------------

TEST(CompareBitmap, RootMeanSquareOfTheColourBytes) {
  Held<rgbBitmap> black(FilledBitmap<rgbBitmap>(2, 2, rgbPixel{0, 0, 0}));
  Held<rgbBitmap> white(FilledBitmap<rgbBitmap>(2, 2, rgbPixel{255, 255, 255}));
  EXPECT_EQ(CompareBitmap(black.get(), black.get()), 0.0);
  EXPECT_EQ(CompareBitmap(black.get(), white.get()), 255.0);
  Held<rgbBitmap> other(new rgbBitmap(2, 3));
  // Pictures of different size, or a missing one, give the largest finite float widened to double,
  // so they rank as further apart than two pictures that can be compared.
  EXPECT_EQ(CompareBitmap(black.get(), other.get()), 3.4028234663852886e38);
  EXPECT_EQ(CompareBitmap(black.get(), nullptr), 3.4028234663852886e38);

  // One byte off by 3 in 12: sqrt(9 / 12), rounded to single precision.
  Held<rgbBitmap> near(FilledBitmap<rgbBitmap>(2, 2, rgbPixel{0, 0, 0}));
  near->GetPixels()[3].g = 3;
  // The comparison is exact, so the expected root must pass through float as well; the unrounded
  // double differs in its low digits.
  EXPECT_EQ(CompareBitmap(black.get(), near.get()), double(float(std::sqrt(0.75))));

  // The byte families compare by their colour bytes.
  Held<g8Bitmap> greyWhite(FilledBitmap<g8Bitmap>(2, 2, g8Pixel{255}));
  // The alpha of 200 must not count: the result against opaque white grey is still 0.
  Held<rgbaBitmap> rgbaWhite(FilledBitmap<rgbaBitmap>(2, 2, rgbaPixel{255, 255, 255, 200}));
  EXPECT_EQ(CompareBitmap(greyWhite.get(), white.get()), 0.0);
  EXPECT_EQ(CompareBitmap(rgbaWhite.get(), greyWhite.get()), 0.0);

  // The others are read through the image library.
  Held<cmykBitmap> cmykWhite(new cmykBitmap(2, 2));
  EXPECT_EQ(CompareBitmap(cmykWhite.get(), white.get()), 0.0);
}

// --- automatic crop -----------------------------------------------------------------

TEST(AutoCrop, TrimsTheUniformBorder) {
  Held<rgbBitmap> b(FilledBitmap<rgbBitmap>(10, 10, rgbPixel{255, 255, 255}));
  b->GetLine(4)[3] = rgbPixel{0, 0, 0};
  CXRect rect;
  EXPECT_TRUE(b->GetAutoCropRect(rect, AUTOCROP_CORNERS, 0));
  // Right and bottom are exclusive: the single pixel at column 3, row 4 gives a rectangle one wide
  // and one high.
  EXPECT_EQ(rect, CXRect(3, 4, 4, 5));

  Held<rgbBitmap> uniform(FilledBitmap<rgbBitmap>(6, 4, rgbPixel{7, 7, 7}));
  EXPECT_TRUE(uniform->GetAutoCropRect(rect, AUTOCROP_CORNERS, 0));
  // With nothing but border, left and top run to the full width and height while right and bottom
  // stay there. The call still succeeds, so callers must expect an empty rectangle along with
  // true.
  EXPECT_EQ(rect, CXRect(6, 4, 6, 4));

  EXPECT_TRUE(b->GetAutoCropRect(rect, AUTOCROP_ALPHA, 0));
  // Without an alpha channel the alpha mode trims nothing and reports the full area.
  EXPECT_EQ(rect, CXRect(0, 0, 10, 10));

  Held<rgbBitmap> empty(new rgbBitmap(0, 3));
  EXPECT_FALSE(empty->GetAutoCropRect(rect, AUTOCROP_CORNERS, 0));
  // Even on failure the rectangle is written, with the bounds of the empty bitmap.
  EXPECT_EQ(rect, CXRect(0, 0, 0, 3));
}

TEST(AutoCrop, EachEdgeComparesWithItsOwnCorner) {
  // A red top half, a blue bottom half, a green pixel in the middle: the top
  // edge stops at the blue rows, the bottom edge at the red rows.
  Held<rgbBitmap> b(FilledBitmap<rgbBitmap>(5, 6, rgbPixel{255, 0, 0}));
  for (int y = 3; y < 6; ++y)
    for (int x = 0; x < 5; ++x) b->GetLine(y)[x] = rgbPixel{0, 0, 255};
  CXRect rect;
  b->GetAutoCropRect(rect, AUTOCROP_CORNERS, 0);
  EXPECT_EQ(rect.top, 3);
  // Rows 5 and 4 match the blue bottom corner and are trimmed. Row 3 is blue too, but it is where
  // the top edge stopped, so it is kept and the bottom ends one past it.
  EXPECT_EQ(rect.bottom, 4);
  EXPECT_EQ(rect.left, 0);
  EXPECT_EQ(rect.right, 5);
}

TEST(AutoCrop, TransparentAndColouredBorders) {
  // Fully transparent pixels weigh to black whatever their colour.
  Held<rgbaBitmap> b(FilledBitmap<rgbaBitmap>(6, 5, rgbaPixel{200, 100, 50, 255}));
  b->GetLine(2)[1] = rgbaPixel{1, 1, 1, 0};
  b->GetLine(3)[2] = rgbaPixel{9, 9, 9, 0};
  CXRect rect;
  EXPECT_TRUE(b->GetAutoCropRect(rect, AUTOCROP_ALPHA, 0));
  // The rectangle encloses the two pixels of zero alpha, at column 1, row 2 and column 2, row 3;
  // the opaque surroundings are what gets trimmed.
  EXPECT_EQ(rect, CXRect(1, 2, 3, 4));
  // An opaque black pixel counts as border colour but not as transparent.
  b->GetLine(0)[5] = rgbaPixel{0, 0, 0, 0};
  EXPECT_TRUE(b->GetAutoCropRect(rect, AUTOCROP_CORNERS, 0));
  EXPECT_EQ(rect, CXRect(1, 2, 3, 4));
  EXPECT_TRUE(b->GetAutoCropRect(rect, AUTOCROP_ALPHA, 0));
  // The zero alpha at column 5, row 0 now belongs to the kept area, which grows up to row 0 and
  // right to the exclusive edge 6.
  EXPECT_EQ(rect, CXRect(1, 0, 6, 4));

  // The colour mode compares with the red, green and blue of the word.
  Held<g8Bitmap> grey(FilledBitmap<g8Bitmap>(4, 4, g8Pixel{0x40}));
  grey->GetLine(1)[2].v = 0x80;
  // A grey value counts as three equal components, so 0x40 matches 0x404040 and only the pixel at
  // column 2, row 1 is left.
  EXPECT_TRUE(grey->GetAutoCropRect(rect, AUTOCROP_COLOR, 0x404040));
  EXPECT_EQ(rect, CXRect(2, 1, 3, 2));
  // One matching component is not enough: no edge is trimmed and the full area comes back, again
  // with true.
  EXPECT_TRUE(grey->GetAutoCropRect(rect, AUTOCROP_COLOR, 0x000040));
  EXPECT_EQ(rect, CXRect(0, 0, 4, 4));

  Held<cmykBitmap> cmyk(new cmykBitmap(2, 2));
  // A uniform CMYK picture crops as the same picture in RGB.
  Held<rgbBitmap> white(FilledBitmap<rgbBitmap>(2, 2, rgbPixel{255, 255, 255}));
  CXRect whiteRect;
  EXPECT_TRUE(white->GetAutoCropRect(whiteRect, AUTOCROP_CORNERS, 0));
  EXPECT_TRUE(cmyk->GetAutoCropRect(rect, AUTOCROP_CORNERS, 0));
  EXPECT_EQ(rect, whiteRect);
}

}  // namespace
