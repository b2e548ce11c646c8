// The viewer's undo records: layer snapshots taken lowest layer on top and
// put back as independent copies any number of times, layers the image no
// longer has skipped, and the selection step the viewer records when it
// shows another layer of the same file, undone without a further step and
// without marking the document modified.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "bitmapqorl/bitmaps/layer_bitmap.h"
#include "bitmapqorl/bitmaps/pixel_bitmaps.h"
#include "bitmapqorl/commands/command_mgr.h"
#include "bitmapqorl/viewer2d/image_undo.h"
#include "bitmap_test_support.h"
#include "viewer2d_test_support.h"

namespace {

using namespace viewer2d_test;
using command_test::Text;

// An image of count RGBA layers of 4 x 3, layer n filled with red = n.
CLayerBitmap* Numbered(int count) {
  auto* image = new CLayerBitmap;
  for (int n = 0; n < count; ++n)
    image->AddLayer(FilledBitmap<rgbaBitmap>(4, 3, rgbaPixel{uint8_t(n), 0, 0, 0}));
  return image;
}

uint8_t Red(const CLayerBitmap& image, unsigned int layer) {
  return static_cast<rgbaBitmap*>(image.GetLayer(layer))->GetPixels()[0].r;
}
void Paint(CLayerBitmap& image, unsigned int layer, uint8_t red) {
  auto* b = static_cast<rgbaBitmap*>(image.GetLayer(layer));
  for (size_t i = 0; i < b->GetPixelCount(); ++i) b->GetPixels()[i].r = red;
}

TEST(LayerUndo, LayersOneToTheEndOfFourAreThreeEntriesTheLowestOnTop) {
  std::unique_ptr<CLayerBitmap> image(Numbered(4));
  std::unique_ptr<CLayerUndo> undo(CLayerUndo::CreateUndoLayer(nullptr, image.get(), 1, -1));
  EXPECT_EQ(undo->GetType(), int(FCC("LAUN")));
  EXPECT_EQ(undo->GetFlags(), UNDO_STEP);
  ASSERT_EQ(undo->GetLayers().size(), 3u);
  EXPECT_EQ(undo->GetLayers().back().layer, 1);
  EXPECT_EQ(undo->GetLayers().front().layer, 3);
  for (const LayerUndoInfo& entry : undo->GetLayers()) {
    EXPECT_NE(entry.bitmap, image->GetLayer(unsigned(entry.layer)));  // copies
    EXPECT_EQ(static_cast<rgbaBitmap*>(entry.bitmap)->GetPixels()[0].r, entry.layer);
  }
  std::unique_ptr<CLayerUndo> all(CLayerUndo::CreateRedoLayer(nullptr, image.get(), -1, -1));
  EXPECT_EQ(all->GetLayers().size(), 4u);
  EXPECT_EQ(all->GetFlags(), REDO_STEP);
}

TEST(LayerUndo, UndoRedoUndoRestoresIndependentPixelsEachTime) {
  std::unique_ptr<CLayerBitmap> image(Numbered(2));
  std::unique_ptr<CLayerUndo> undo(CLayerUndo::CreateUndoLayer(nullptr, image.get(), 1, 1));
  Paint(*image, 1, 200);  // the command's change
  std::unique_ptr<CLayerUndo> redo(CLayerUndo::CreateRedoLayer(nullptr, image->GetLayer(1), 1));

  undo->RestoreBitmap(image.get());
  EXPECT_EQ(Red(*image, 1), 1);
  Paint(*image, 1, 77);  // the restored layer is the image's own
  redo->RestoreBitmap(image.get());
  EXPECT_EQ(Red(*image, 1), 200);
  undo->RestoreBitmap(image.get());
  EXPECT_EQ(Red(*image, 1), 1);
  EXPECT_EQ(Red(*image, 0), 0);
  EXPECT_EQ(static_cast<rgbaBitmap*>(undo->GetLayers()[0].bitmap)->GetPixels()[0].r, 1);
}

TEST(LayerUndo, AnImageWithFewerLayersGetsOnlyTheLayersItHas) {
  std::unique_ptr<CLayerBitmap> image(Numbered(3));
  std::unique_ptr<CLayerUndo> undo(CLayerUndo::CreateUndoLayer(nullptr, image.get(), -1, -1));
  std::unique_ptr<CLayerBitmap> smaller(Numbered(2));
  Paint(*smaller, 0, 50);
  Paint(*smaller, 1, 51);
  undo->RestoreBitmap(smaller.get());
  EXPECT_EQ(smaller->GetLayersNumber(0x0FFFFFFF), 2);
  EXPECT_EQ(Red(*smaller, 0), 0);
  EXPECT_EQ(Red(*smaller, 1), 1);
}

using FrameUndo = ViewerTest;

TEST_F(FrameUndo, AnotherLayerOfTheSameFileIsOneStepUndoneWithoutAnother) {
  TestViewer viewer;
  const CXTString<wchar_t> path = Image("a.png", 8, 6);
  ASSERT_NE(viewer.OpenFile(CFileNameSpec(path, 0), 0), 0xFFFFFFFFu);
  CUndoCommand& list = viewer.GetCommands()->GetUndoList();
  const int before = list.GetSize();
  EXPECT_TRUE(viewer.LoadCurrentBitmap(path, 2, 0));
  const int after = list.GetSize();
  ASSERT_GT(after, before);  // the list's first entry stands for the state before any step
  EXPECT_EQ(list.GetPosition(), after - 1);
  EXPECT_EQ(viewer.GetCurrentLayer(), 2u);
  EXPECT_FALSE(viewer.IsModified());
  // The step's undo leads back from the new state, its redo on from the old.
  ASSERT_GE(after, 2);
  const CUndoAction* undoAction = list.GetEntry(after - 1).undo;
  const CUndoAction* redoAction = list.GetEntry(after - 2).redo;
  ASSERT_NE(undoAction, nullptr);
  ASSERT_NE(redoAction, nullptr);
  ASSERT_EQ(undoAction->GetType(), int(FCC("2DFR")));
  ASSERT_EQ(redoAction->GetType(), int(FCC("2DFR")));
  const auto* undo = static_cast<const C2DFrameUndo*>(undoAction);
  const auto* redo = static_cast<const C2DFrameUndo*>(redoAction);
  EXPECT_EQ(undo->GetLayer(), 0u);
  EXPECT_EQ(redo->GetLayer(), 2u);
  EXPECT_EQ(undo->GetFlags(), UNDO_STEP | UNDO_KEEPS_DOCUMENT);
  EXPECT_EQ(Text(undo->GetName()), L"Image selection");

  viewer.GetCommands()->LockUndoRedo();
  EXPECT_TRUE(undo->Restore(&viewer));
  viewer.GetCommands()->UnlockUndoRedo();
  EXPECT_EQ(viewer.GetCurrentLayer(), 0u);
  EXPECT_EQ(list.GetSize(), after);
  EXPECT_FALSE(viewer.IsModified());
}

}  // namespace
