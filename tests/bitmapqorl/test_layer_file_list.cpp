// The image document list: documents cached by path and read again when an
// entry asks for another frame or for a layer they lack, failed reads not
// cached, copies for display, and the layer lookups.
#include <gtest/gtest.h>

#include <list>

#include <Magick++.h>

#include "bitmapqorl/bitmaps/bitmap.h"
#include "bitmapqorl/bitmaps/layer_bitmap.h"
#include "bitmapqorl/io2d/magick_parser.h"
#include "bitmapqorl/viewer2d/layer_file_list.h"
#include "platform/mfc/geometry_types.h"
#include "io2d_test_support.h"

namespace {

// A list whose entries the test shapes, and that counts its reads.
class TestList : public CLayerFileList {
 public:
  using CLayerFileList::ReadDocument;
  const DocumentFileInfo* At(unsigned int index) const { return m_entries[static_cast<int>(index)]; }
  LayerDocumentInfo* Shaped(unsigned int index) { return static_cast<LayerDocumentInfo*>(m_entries[static_cast<int>(index)]); }
};

class LayerFileList : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { CMagickParser::InitMagick(); }
  void SetUp() override {
    // Three pages of 8 x 4, 8 x 5 and 8 x 6.
    std::list<Magick::Image> pages;
    for (int i = 0; i < 3; ++i) {
      Magick::Image page(Magick::Geometry(8, 4 + i), Magick::Color("red"));
      page.magick("TIFF");
      pages.push_back(page);
    }
    Magick::Blob blob;
    Magick::writeImages(pages.begin(), pages.end(), &blob, true);
    const auto* bytes = static_cast<const uint8_t*>(blob.data());
    WriteBytes(folder.Host("pages.tiff"), std::vector<uint8_t>(bytes, bytes + blob.length()));
  }
  TempFolder folder;
};

}  // namespace

TEST_F(LayerFileList, EntriesForAnotherFrameOrAMissingLayerReadTheFileAgain) {
  TestList list;
  list.AddTailFile(CFileNameSpec(folder.Path("pages.tiff"), 0));
  const CLayerBitmap* first = list.LoadLayerBitmap(0u, LAYERLIST_SILENT, nullptr);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetFileCurrentFrame(), 0u);
  EXPECT_EQ(first->GetHeight(), 4);
  // Cached: the same document again.
  EXPECT_EQ(list.LoadLayerBitmap(0u, LAYERLIST_SILENT, nullptr), first);

  // An entry for frame 2 replaces the cached frame 0.
  list.Shaped(0)->frame = 2;
  const CLayerBitmap* third = list.LoadLayerBitmap(0u, LAYERLIST_SILENT, nullptr);
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(third->GetFileCurrentFrame(), 2u);
  EXPECT_EQ(third->GetHeight(), 6);
  EXPECT_EQ(list.LoadBitmapW(0u, 0, nullptr)->GetHeight(), 6);

  // An entry for a layer the document lacks reads the file again, and the
  // layer lookup finds nothing there.
  list.Shaped(0)->frame = LayerDocumentInfo::kAny;
  list.Shaped(0)->layer = 5;
  const CLayerBitmap* again = list.LoadLayerBitmap(0u, LAYERLIST_SILENT, nullptr);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->GetFileCurrentFrame(), 0u);
  EXPECT_EQ(list.LoadBitmapW(0u, 0, nullptr), nullptr);
  list.Shaped(0)->layer = LayerDocumentInfo::kAny;
  EXPECT_NE(list.LoadBitmapW(0u, 0, nullptr), nullptr);
  // An index at the file count is no entry.
  EXPECT_EQ(list.LoadBitmapW(1u, 0, nullptr), nullptr);
  EXPECT_EQ(list.LoadLayerBitmap(CFileNameSpec(folder.Path("other.tiff"), 0), 0, nullptr), nullptr);
}

TEST_F(LayerFileList, FailedReadsAreNotCachedAndCopiesBelongToTheCaller) {
  TestList list;
  list.AddTailFile(CFileNameSpec(folder.Path("later.png"), 0));
  EXPECT_EQ(list.LoadLayerBitmap(0u, LAYERLIST_SILENT, nullptr), nullptr);
  EXPECT_FALSE(list.IsInCache(*list.At(0)));
  // The file appears: the next request reads it.
  Magick::Image picture(Magick::Geometry(3, 2), Magick::Color("blue"));
  picture.magick("PNG");
  Magick::Blob blob;
  picture.write(&blob);
  const auto* bytes = static_cast<const uint8_t*>(blob.data());
  WriteBytes(folder.Host("later.png"), std::vector<uint8_t>(bytes, bytes + blob.length()));
  const CLayerBitmap* read = list.LoadLayerBitmap(0u, LAYERLIST_SILENT, nullptr);
  ASSERT_NE(read, nullptr);

  CLayerBitmap* copy = list.GetFileBitmap(0u, CSize(100, 100), LAYERLIST_SILENT, nullptr);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, read);
  EXPECT_EQ(copy->GetWidth(), 3);  // the document's own size
  EXPECT_EQ(copy->GetLayersNumber(0xFFFFFFF), read->GetLayersNumber(0xFFFFFFF));
  delete copy;
}
