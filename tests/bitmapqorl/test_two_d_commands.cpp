// The 2D viewer's commands driven in a viewer on the window layer: their
// identities and places, the zoom tool under scripted mouse input, the zoom
// steps and fit modes, open, save and save as, copy and paste through a
// clipboard of the test's own (malformed bitmaps of other programs
// included), undo and redo, the settings command's name and printing's
// preparation.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <memory>

#include "bitmapqorl/bitmaps/layer_bitmap.h"
#include "bitmapqorl/bitmaps/pixel_bitmaps.h"
#include "bitmapqorl/bitmaps/windows_bitmap.h"
#include "bitmapqorl/commands/command_mgr.h"
#include "bitmapqorl/viewer2d/image_undo.h"
#include "bitmapqorl/viewer2d/two_d_clipboard.h"
#include "bitmapqorl/viewer2d/two_d_commands.h"
#include "bitmap_test_support.h"
#include "qorltools/controls/file_dialogs.h"
#include "qorltools/services/profile_utils.h"
#include "tests/qorltools/drag_input_support.h"
#include "viewer2d_test_support.h"

namespace {

using namespace viewer2d_test;
using command_test::BoxAnswers;
using command_test::Pump;
using command_test::Text;

// Packs four characters with the first in the highest byte, as FCC does: "ZOOM" becomes
// 0x5A4F4F4D. The casts to uint8_t keep a negative char from spreading its sign into the higher
// bytes. Exactly four characters are read, so the string must have at least that many.
unsigned int Code(const char* c) {
  return unsigned(uint8_t(c[0])) << 24 | unsigned(uint8_t(c[1])) << 16 | unsigned(uint8_t(c[2])) << 8 | uint8_t(c[3]);
}


// A clipboard of the test: the blocks it holds by format.
class TestClipboard : public C2DClipboard {
 public:
  // Installs itself as the viewer's clipboard for as long as it lives, and the destructor takes it
  // out again. There is one slot, so only one of these may exist at a time.
  TestClipboard() { SetViewer2DClipboard(this); }
  ~TestClipboard() override {
    SetViewer2DClipboard(nullptr);
    // Frees the device bitmap that is still held. A test that deletes the bitmap itself must set
    // the member to null, or it would be deleted twice.
    if (bitmap != nullptr) ::DeleteObject(bitmap);
  }
  bool IsAvailable(unsigned int format) override {
    // The bitmap format has its own member, because it is a handle and not a block of bytes.
    return blocks.count(format) != 0 || (format == VIEWER2D_CLIP_BITMAP && bitmap != nullptr);
  }
  bool Put(unsigned int format, const std::vector<uint8_t>& bytes) override {
    // Each copy replaces whatever blocks were there, so one format at most is left afterwards. The
    // device bitmap is not touched.
    blocks.clear();
    blocks[format] = bytes;
    return true;
  }
  bool GetBytes(unsigned int format, std::vector<uint8_t>& bytes) override {
    auto it = blocks.find(format);
    // On a missing format the caller's vector stays as it was.
    if (it == blocks.end()) return false;
    bytes = it->second;
    return true;
  }
  // The handle is lent: the clipboard still owns it.
  HBITMAP GetBitmap() override { return bitmap; }
  std::map<unsigned int, std::vector<uint8_t>> blocks;
  HBITMAP bitmap = nullptr;
};

// A packed 2 x 1 24-bit DIB: a blue and a red pixel.
std::vector<uint8_t> SmallDib() {
  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = 2;
  header.biHeight = 1;
  header.biPlanes = 1;
  header.biBitCount = 24;
  // Rows of a DIB are padded to a multiple of four bytes: 2 pixels x 3 bytes = 6, rounded up to 8.
  // The block is 40 + 8 = 48 bytes long. The header fields not set above stay zero, which means
  // uncompressed.
  std::vector<uint8_t> dib(sizeof header + 8, 0);
  std::memcpy(dib.data(), &header, sizeof header);
  const uint8_t row[8] = {255, 0, 0, 0, 0, 255, 0, 0};  // blue, green, red
  std::memcpy(dib.data() + sizeof header, row, sizeof row);
  return dib;
}

class ViewerCommands : public ViewerTest {
 protected:
  CQorlCommand* Command(TestViewer& viewer, const char (&id)[5]) {
    CQorlCommand* command = viewer.FindCommand(Code(id));
    // A missing command is recorded as a failure under its id, but the test goes on and null is
    // returned.
    EXPECT_NE(command, nullptr) << id;
    return command;
  }
  // The state the manager gives the command now.
  static bool Enabled(TestViewer& viewer, CQorlCommand* command) {
    // IsEnabled gives the state of the last update, so the update has to come first.
    viewer.GetCommands()->UpdateState(command);
    return command->IsEnabled();
  }
};

// The identities, shortcuts, options, places and state bits of every
// command, as the viewer registers them.
TEST_F(ViewerCommands, EveryCommandHasItsIdentityShortcutAndPlaces) {
  TestViewer viewer;
  // A null name skips the name check, which the settings command needs because its name follows
  // the running tool. A toolbarKind of 0 skips the toolbar check.
  struct Row {
    const char* id;
    const char* cls;
    const char* category;
    const wchar_t* name;
    unsigned int key, modifiers, options;
    unsigned int menuKind;
    int menuPosition, menuSeparator;
    unsigned int toolbarKind;
    int toolbarPosition;
    unsigned int bitmap, state;
  };
  // Modifier bits, joined with OR. V is part of each shortcut here; SH, CT and AL stand for Shift,
  // Ctrl and Alt. Save and Save As share the key 'S' and differ only in SH.
  const unsigned int V = 0x200, SH = 1, CT = 2, AL = 4;
  // Keys are virtual-key codes: 107 and 109 are the plus and minus of the numeric pad. One key may
  // serve several commands through its modifiers, as 107 does for the zoom tool with Ctrl and for
  // Zoom x2 without.
  const Row rows[] = {
      {"OPEN", "SIMP", "FILE", L"&Open...", 'O', V | CT, 0x40, 4, 0, 0, 4, 0, 7017, 0},
      {"SAVE", "SIMP", "FILE", L"&Save...", 'S', V | CT, 0, 4, 0x10000, 0, 0, 0, 7018, 0},
      {"SAVA", "SIMP", "FILE", L"&Save As...", 'S', V | CT | SH, 0, 8, 0x10001, 0, 0, 0, 0, 0},
      {"CLOS", "SIMP", "FILE", L"&Close", 115, V | AL, 0, 8, 4, 0, 0, 0, 0, 0},
      {"MOVE", "INTE", "VWTO", L"&Move", 'M', V, 0x40, 8, 0x10002, 0, 0, 0, 7009, 0xC000},
      {"ZOOM", "INTE", "VWTO", L"Zoom &In / Out", 107, V | CT, 0x40, 8, 3, 0, 0, 0, 7045, 0xC040},
      {"ZOI2", "SIMP", "VIEW", L"Zoom &x2", 107, V, 0, 8, 0x20003, 0, 0, 0, 7046, 0x4000},
      {"ZOO2", "SIMP", "VIEW", L"Zoom &/2", 109, V, 0, 8, 0x30003, 0, 0, 0, 7047, 0x4000},
      {"ZOAU", "SIMP", "VIEW", L"&Fit On View", 96, V, 0, 8, 0x30004, 0, 0, 0, 7002, 0x4000},
      {"ZOLK", "SIMP", "VIEW", L"Loc&k Zoom", 110, V | CT, 0, 8, 0x10004, 0, 0, 0, 0, 0x4000},
      {"ZORS", "SIMP", "VIEW", L"&Actual Size", 110, V, 0, 8, 0x20004, 0, 0, 0, 7001, 0x4000},
      {"FULL", "SIMP", "VIEW", L"&Full Screen", 9, V, 0x40, 8, 6, 0, 8, 0x10003, 7019, 0x4000},
      {"DSLY", "SIMP", "VIEW", L"Display images list", 'L', V, 0x40, 8, 0, 0, 8, 0x10000, 7010, 0x4000},
      {"ZOAP", "SIMP", "VIEW", L"&Auto Fit On View", 96, V | AL, 0, 8, 4, 0, 0, 0, 0, 0x4000},
      {"UNDO", "SIMP", "EDIT", L"&Undo", 'Z', V | CT, 0, 4, 0x20000, 0, 0, 0, 0, 0x3000},
      {"REDO", "SIMP", "EDIT", L"&Redo", 'Y', V | CT, 0, 4, 0x30000, 1, 0, 0, 0, 0x3000},
      {"COPY", "SIMP", "EDIT", L"Copy", 'C', V | CT, 0, 4, 0x50000, 0, 0, 0, 7012, 0x1000},
      {"PAST", "SIMP", "EDIT", L"Paste", 'V', V | CT, 0, 4, 0x60000, 1, 0, 0, 7028, 0x1000},
      {"OPTI", "SIMP", "EDIT", nullptr, 'O', V, 0x40, 4, 0, 1, 8, 3, 7026, 0x6000},
      {"PRNT", "SIMP", "FILE", L"Print...", 'P', V | CT, 0x40, 8, 2, 0, 8, 1, 7033, 0},
      {"2HLP", "SIMP", "HELP", L"&Help...", 112, V, 0, 4, 0, 0, 0, 0, 7020, 0x4000},
      {"2HPO", "SIMP", "HELP", L"Help &On", 112, V | SH, 0, 4, 0x10000, 0, 0, 0, 0, 0},
      {"PLVD", "SIMP", "VIEW", L"Play video", 32, V | CT, 0x40, 8, 0x20001, 0, 8, 0x30000, 7005, 0},
      {"SWAH", "SIMP", "VIEW", L"Displays Image &Transparency", 'A', V | CT, 0x40, 8, 5, 0, 8, 0, 7011, 0x4000},
  };
  for (const Row& r : rows) {
    CQorlCommand* command = viewer.FindCommand(Code(r.id));
    // Asserted, not merely expected, because the pointer is used in each line that follows.
    ASSERT_NE(command, nullptr) << r.id;
    const CCommandID id = command->GetCommandID();
    EXPECT_EQ(id.GetGroup(), FCC("BITM")) << r.id;
    EXPECT_EQ(id.GetModule(), FCC("BITM")) << r.id;
    EXPECT_EQ(id.GetClass(), Code(r.cls)) << r.id;
    EXPECT_EQ(id.GetCategory(), Code(r.category)) << r.id;
    EXPECT_EQ(id.GetVersion(), 1u) << r.id;
    if (r.name != nullptr) {
      EXPECT_EQ(Text(command->GetName()), r.name) << r.id;
    }
    const CCommandAccess& access = command->GetAccess();
    // At least one and not exactly one: the two zoom steps have a second shortcut, checked after
    // the loop.
    ASSERT_GE(access.GetKeyNbr(), 1) << r.id;
    EXPECT_EQ(access.GetKey(0), r.key) << r.id;
    EXPECT_EQ(access.GetModifier(0), r.modifiers) << r.id;
    EXPECT_EQ(access.GetOptions(), r.options) << r.id;
    int position = 0, separator = 0;
    EXPECT_EQ(access.GetMenuPosition(position, separator), r.menuKind) << r.id;
    EXPECT_EQ(position, r.menuPosition) << r.id;
    EXPECT_EQ(separator, r.menuSeparator) << r.id;
    if (r.toolbarKind != 0) {
      EXPECT_EQ(access.GetToolbarPosition(position, separator), r.toolbarKind) << r.id;
      EXPECT_EQ(position, r.toolbarPosition) << r.id;
    }
    EXPECT_EQ(access.GetBitmapID(), r.bitmap) << r.id;
    // Only the bits within 0xF040 are compared, so other state bits may change without breaking
    // the table.
    EXPECT_EQ(command->GetStateBits() & 0xF040u, r.state) << r.id;
    String help;
    EXPECT_EQ(command->OnGetHelp(HELP_DESCRIPTION, help), 1) << r.id;
    EXPECT_FALSE(help.IsEmpty()) << r.id;
  }
  // The group button: only on the file toolbar, with a drop-down menu.
  CQorlCommand* group = viewer.FindCommand(FCC("SAGR"));
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(Text(group->GetName()), L"Save image...");
  EXPECT_EQ(group->GetAccess().GetOptions(), 0x2D0u);
  // The group only opens its menu. Applying it directly is refused.
  EXPECT_EQ(group->ApplyCommand(), CMD_APPLY_REFUSED);
  // The zoom steps also answer to the characters '+' and '-' of the main
  // keyboard, translated to the key that types them.
  for (const char* id : {"ZOI2", "ZOO2"}) {
    // Checks the way back: the second key and its modifier, given to the manager, must lead to the
    // same command.
    const CCommandAccess& access = viewer.FindCommand(Code(id))->GetAccess();
    ASSERT_EQ(access.GetKeyNbr(), 2) << id;
    CommandKeyMode mode{};
    EXPECT_EQ(viewer.GetCommands()->GetCommandByKey(access.GetKey(1), access.GetModifier(1), mode),
              viewer.FindCommand(Code(id)))
        << id;
  }
}

TEST_F(ViewerCommands, TheZoomToolZoomsOnClicksAndOnRectanglesWiderThanFivePixels) {
  TestViewer viewer;
  // Without auto fit the zoom stays at the value the test sets.
  viewer.SetSettingsFlag(SETTINGS2D_AUTO_FIT, false);
  ASSERT_NE(viewer.OpenFile(CFileNameSpec(Image("a.png", 4, 4), 0), 0), 0xFFFFFFFFu);
  // A picture of 200 x 150 replaces the 4 x 4 one from the file, so that there is room to drag on.
  // It is handed to the viewer; the test does not free it.
  auto* image = new CLayerBitmap;
  image->AddLayer(FilledBitmap<rgbaBitmap>(200, 150, rgbaPixel{9, 9, 9, 0}));
  viewer.SetCurrentBitmap(image, 0);
  CQorlCommand* zoom = Command(viewer, "ZOOM");
  ASSERT_EQ(viewer.RunCommand(zoom, 0, nullptr), 1);
  C2DView* view = viewer.GetView();
  viewer.SetActiveWindow();
  view->SetZoom(1.0f);
  const HWND hwnd = view->m_hWnd;
  // A drag of 4 x 4 pixels does nothing, one of 6 x 2 zooms on its
  // rectangle.
  struct Case {
    const char* what;
    POINT to;
    bool zooms;
  };
  // The image lies in the middle of the view: the drags start on it.
  const CPoint start(view->GetCoord().ClientCenter());
  for (const Case& c : {Case{"4 x 4 drag", {4, 4}, false}, Case{"6 x 2 drag", {6, 2}, true}}) {
    // Each case starts from 1.0, since the check below compares the result with a fixed limit of
    // 1.5.
    view->SetZoom(1.0f);
    // The rest of the drag is queued before the button handler is called. The zoom is read right
    // after the handler returns, so the handler must find the moves and the release already
    // waiting.
    wintest::QueueDrag(hwnd, {{start.x + 1, start.y + 1}, {start.x + c.to.x, start.y + c.to.y}});
    zoom->OnLButtonDown(MK_LBUTTON, start);
    // The 6 x 2 drag is wide enough in one direction only, and that suffices. The 4 x 4 drag
    // leaves the zoom at 1.0.
    EXPECT_EQ(viewer.GetZoom() > 1.5f, c.zooms) << c.what << " zoom " << viewer.GetZoom();
  }
  // A click zooms in one standard step; the right button zooms out.
  view->SetZoom(1.0f);
  wintest::QueueDrag(hwnd, {{50, 40}});
  zoom->OnLButtonDown(MK_LBUTTON, CPoint(50, 40));
  // Read now, while the view is zoomed in: it is the ratio one step back, which the right click
  // has to reach.
  const float in = view->GetCoord().GetDefaultRatio(FALSE);  // back from the step
  EXPECT_GT(viewer.GetZoom(), 1.0f);
  // The right button goes through the message queue, unlike the left one above, so Pump has to
  // deliver it.
  wintest::QueueButton(hwnd, {50, 40}, MOUSEEVENTF_RIGHTDOWN);
  wintest::QueueButton(hwnd, {50, 40}, MOUSEEVENTF_RIGHTUP);
  Pump();
  EXPECT_FLOAT_EQ(viewer.GetZoom(), in);
  String keys;
  zoom->GetHelp(HELP_KEYS, keys);
  EXPECT_NE(Text(keys).find(L"<k>Click and drag</k>: Select zoom area"), std::wstring::npos);
}

TEST_F(ViewerCommands, ZoomStepsFitLockAndAutoFit) {
  TestViewer viewer;
  viewer.SetSettingsFlag(SETTINGS2D_AUTO_FIT, false);
  ASSERT_NE(viewer.OpenFile(CFileNameSpec(Image("a.png", 100, 80), 0), 0), 0xFFFFFFFFu);
  viewer.GetView()->SetZoom(1.0f);
  ASSERT_EQ(Command(viewer, "ZOI2")->ApplyCommand(), CMD_OK);
  const float stepped = viewer.GetZoom();
  EXPECT_GT(stepped, 1.0f);
  ASSERT_EQ(Command(viewer, "ZOO2")->ApplyCommand(), CMD_OK);
  // The two steps are inverse: one in and one out lead back to 1.0.
  EXPECT_FLOAT_EQ(viewer.GetZoom(), 1.0f);
  // Any zoom other than 1.0 would do here; it only has to differ from the actual size that the
  // command restores.
  viewer.GetView()->SetZoom(3.0f);
  ASSERT_EQ(Command(viewer, "ZORS")->ApplyCommand(), CMD_OK);
  EXPECT_FLOAT_EQ(viewer.GetZoom(), 1.0f);

  // Auto fit and zoom lock exclude each other, and both are stored.
  CQorlCommand* autoFit = Command(viewer, "ZOAP");
  CQorlCommand* lock = Command(viewer, "ZOLK");
  ASSERT_EQ(lock->ApplyCommand(), CMD_OK);
  EXPECT_TRUE(viewer.IsSettingsFlagSet(SETTINGS2D_ZOOM_LOCK));
  // Starts at 0, which is also the default passed to the read, so a value that was never stored
  // cannot pass for the locked zoom of 1.0.
  float stored = 0;
  EXPECT_EQ(GetProfileFloat(VIEWER2D_SECTION, VIEWER2D_ZOOMLOCK, stored, 0.0f), 1);
  EXPECT_FLOAT_EQ(stored, 1.0f);
  // The check mark is set by the state update and not by applying the command.
  viewer.GetCommands()->UpdateState(lock);
  EXPECT_TRUE(lock->IsChecked());
  ASSERT_EQ(autoFit->ApplyCommand(), CMD_OK);
  EXPECT_TRUE(viewer.IsSettingsFlagSet(SETTINGS2D_AUTO_FIT));
  EXPECT_FALSE(viewer.IsSettingsFlagSet(SETTINGS2D_ZOOM_LOCK));
  // The mask 5 picks two bits of the stored settings: 1 for auto fit and 4 for the zoom lock.
  // Exactly one of them is set after each switch, first 1 and then 4.
  EXPECT_EQ(viewer.Stored() & 5u, 1u);
  ASSERT_EQ(lock->ApplyCommand(), CMD_OK);
  EXPECT_FALSE(viewer.IsSettingsFlagSet(SETTINGS2D_AUTO_FIT));
  EXPECT_EQ(viewer.Stored() & 5u, 4u);
  viewer.GetCommands()->UpdateState(autoFit);
  EXPECT_FALSE(autoFit->IsChecked());
}

TEST_F(ViewerCommands, TheMoveToolIsDisabledWhileTheImageFitsAndDragsOtherwise) {
  TestViewer viewer;
  viewer.SetSettingsFlag(SETTINGS2D_AUTO_FIT, false);
  ASSERT_NE(viewer.OpenFile(CFileNameSpec(Image("small.png", 20, 20), 0), 0), 0xFFFFFFFFu);
  CQorlCommand* move = Command(viewer, "MOVE");
  // At zoom 1 the 20 x 20 image fits into the view and there is nothing to move. At zoom 30 it
  // measures 600 x 600 and has to exceed the view for the tool to be enabled.
  viewer.GetView()->SetZoom(1.0f);
  EXPECT_FALSE(Enabled(viewer, move));
  viewer.GetView()->SetZoom(30.0f);
  EXPECT_TRUE(Enabled(viewer, move));
  ASSERT_EQ(viewer.RunCommand(move, 0, nullptr), 1);
  const CSize before = viewer.GetView()->GetCoord().GetScrollPos();
  const HWND hwnd = viewer.GetView()->m_hWnd;
  wintest::QueueButton(hwnd, {100, 100}, MOUSEEVENTF_LEFTDOWN);
  // The mouse moves 20 pixels left and 10 up, and the scroll position grows by the same amounts:
  // the image follows the hand.
  wintest::QueueButton(hwnd, {80, 90}, 0);
  Pump();
  const CSize after = viewer.GetView()->GetCoord().GetScrollPos();
  EXPECT_EQ(after.cx - before.cx, 20);
  EXPECT_EQ(after.cy - before.cy, 10);
  // A move without the button ends the drag.
  wintest::QueueButton(hwnd, {80, 90}, MOUSEEVENTF_LEFTUP);
  // A move of 40 more pixels with the button up. The unchanged scroll position shows that the
  // release ended the drag.
  wintest::QueueButton(hwnd, {40, 40}, 0);
  Pump();
  EXPECT_EQ(viewer.GetView()->GetCoord().GetScrollPos().cx, after.cx);
  EXPECT_FALSE(static_cast<C2DMoveCommand*>(move)->IsDragging());
}

TEST_F(ViewerCommands, OpenWithTheFirstOfThreeFilesMissing) {
  TestViewer viewer;
  CXArray<String, const String&> files;
  files.Add(folder.Path("missing.png"));
  files.Add(Image("b.png", 4, 4));
  files.Add(Image("c.png", 4, 4));
  // An older file is open first, so that the count of 2 below proves that the chosen files replace
  // the list instead of extending it.
  ASSERT_NE(viewer.OpenFile(CFileNameSpec(Image("old.png", 4, 4), 0), 0), 0xFFFFFFFFu);
  // Answers a message box with OK, should the missing file bring one up.
  BoxAnswers boxes(IDOK);
  EXPECT_TRUE(C2DOpen::OpenChosenFiles(&viewer, files));
  ASSERT_EQ(viewer.GetFileNbr(), 2u);
  // The missing file is dropped and the others move up: entry 0 is files[1] and entry 1 is
  // files[2].
  EXPECT_EQ(Text(viewer.GetFilePath(0)), Text(files[1]));
  EXPECT_EQ(Text(viewer.GetFilePath(1)), Text(files[2]));
  // Cancelled in the file dialog (no display here): nothing changes.
  EXPECT_EQ(Command(viewer, "OPEN")->ApplyCommand(), CMD_OK);
  EXPECT_EQ(viewer.GetFileNbr(), 2u);
}

// Answers the file dialogs of the test: the name to save as, or cancel.
struct SaveAnswer {
  // The user pointer is the String given to fileSetDialogAnswer. Null or an empty name acts as
  // cancel, and so does each dialog that opens instead of saving. The string is read when the
  // dialog is asked for, so it must still exist then.
  static bool Answer(bool saving, CFileNameSpec& name, unsigned int, unsigned int, void* user) {
    const auto* target = static_cast<const String*>(user);
    if (!saving || target == nullptr || target->IsEmpty()) return false;
    name = CFileNameSpec(*target, 0);
    return true;
  }
};

TEST_F(ViewerCommands, SaveWritesOnlyAModifiedImageAndSaveAsCancelledWritesNothing) {
  TestViewer viewer;
  const String path = Image("a.png", 6, 4);
  ASSERT_NE(viewer.OpenFile(CFileNameSpec(path, 0), 0), 0xFFFFFFFFu);
  CQorlCommand* save = Command(viewer, "SAVE");
  // Kept to show that saving an unmodified image does not touch the file.
  const auto written = std::filesystem::last_write_time(folder.Host("a.png"));
  EXPECT_FALSE(Enabled(viewer, save));
  // The command is disabled, yet it can still be applied directly. It then reports success without
  // writing.
  EXPECT_EQ(save->ApplyCommand(), CMD_OK);  // unmodified: nothing
  EXPECT_EQ(std::filesystem::last_write_time(folder.Host("a.png")), written);

  // Modified: saved in place, the mark cleared.
  auto* image = new CLayerBitmap;
  image->AddLayer(FilledBitmap<rgbaBitmap>(6, 4, rgbaPixel{0, 0, 255, 0}));
  viewer.SetCurrentBitmap(image, 0);
  viewer.SetModifiedFlag(true);
  EXPECT_TRUE(Enabled(viewer, save));
  // The file is removed first, so its presence afterwards can only come from the save. A
  // comparison of write times could miss a quick rewrite.
  std::filesystem::remove(folder.Host("a.png"));
  EXPECT_EQ(save->ApplyCommand(), CMD_OK);
  EXPECT_TRUE(std::filesystem::exists(folder.Host("a.png")));
  EXPECT_FALSE(viewer.IsModified());
  Magick::Image back(folder.Host("a.png"));
  // The bitmap put into the viewer has no red, and the value read back from the file must agree.
  EXPECT_EQ(Magick::ColorRGB(back.pixelColor(0, 0)).red(), 0.0);

  // Save as, cancelled in its file dialog.
  String none;
  // The empty name makes the dialog answer cancel. The modified mark has to survive, because
  // nothing was written.
  fileSetDialogAnswer(&SaveAnswer::Answer, &none);
  viewer.SetModifiedFlag(true);
  EXPECT_EQ(Command(viewer, "SAVA")->ApplyCommand(), CMD_CANCELLED);
  EXPECT_TRUE(viewer.IsModified());
  // Save as a new name: written and shown.
  String other = folder.Path("b.png");
  fileSetDialogAnswer(&SaveAnswer::Answer, &other);
  EXPECT_EQ(Command(viewer, "SAVA")->ApplyCommand(), CMD_OK);
  // Takes the answer out before the string it points to goes out of scope.
  fileSetDialogAnswer(nullptr, nullptr);
  EXPECT_TRUE(std::filesystem::exists(folder.Host("b.png")));
  // The viewer now shows the new file, so a later Save goes to that name.
  EXPECT_EQ(Text(viewer.GetCurrentFilePath().GetFileName()), Text(other));
  EXPECT_FALSE(viewer.IsModified());
}

TEST_F(ViewerCommands, SaveOfAFormatWithoutSaverRunsSaveAs) {
  TestViewer viewer;
  // A pasted image has a name of no registered format.
  TestClipboard clipboard;
  // The block is placed directly, without a copy from a viewer, so the paste does not depend on
  // the copy command.
  clipboard.blocks[VIEWER2D_CLIP_DIB] = SmallDib();
  ASSERT_EQ(Command(viewer, "PAST")->ApplyCommand(), CMD_OK);
  ASSERT_TRUE(viewer.IsModified());
  String target = folder.Path("pasted.png");
  fileSetDialogAnswer(&SaveAnswer::Answer, &target);
  // Save finds no saver for the pasted name and goes on to Save As, which takes its target from
  // the dialog answer set above.
  EXPECT_EQ(Command(viewer, "SAVE")->ApplyCommand(), CMD_OK);
  fileSetDialogAnswer(nullptr, nullptr);
  EXPECT_TRUE(std::filesystem::exists(folder.Host("pasted.png")));
  EXPECT_FALSE(viewer.IsModified());
}

TEST_F(ViewerCommands, CopyThenPasteTwiceGivesTwoEntriesWithTheSamePixels) {
  TestViewer viewer;
  TestClipboard clipboard;
  CQorlCommand* paste = Command(viewer, "PAST");
  // Pasting from an empty clipboard counts as done and adds nothing, whereas copying without an
  // image is reported as not applied.
  EXPECT_EQ(paste->ApplyCommand(), CMD_OK);  // nothing on the clipboard
  EXPECT_EQ(viewer.GetFileNbr(), 0u);
  EXPECT_EQ(Command(viewer, "COPY")->ApplyCommand(), CMD_NOT_APPLIED);  // no image
  ASSERT_NE(viewer.OpenFile(CFileNameSpec(Image("a.png", 3, 2, "#10204080"), 0), 0), 0xFFFFFFFFu);
  ASSERT_EQ(Command(viewer, "COPY")->ApplyCommand(), CMD_OK);
  ASSERT_EQ(clipboard.blocks.count(VIEWER2D_CLIP_DIB), 1u);
  EXPECT_TRUE(Enabled(viewer, paste));
  {
    BoxAnswers discard(IDNO);  // the question before leaving a modified image
    ASSERT_EQ(paste->ApplyCommand(), CMD_OK);
    // The second paste leaves the first pasted image, which is modified, so it raises the
    // question. The answer No drops the changes, but the entry stays in the list.
    ASSERT_EQ(paste->ApplyCommand(), CMD_OK);
  }
  // The opened file and one entry for each paste.
  ASSERT_EQ(viewer.GetFileNbr(), 3u);
  const String first = viewer.GetFilePath(1), second = viewer.GetFilePath(2);
  // The names must differ, because the viewer finds its entries by path.
  EXPECT_NE(Text(first), Text(second));
  EXPECT_NE(Text(first).find(L"Copy-Paste"), std::wstring::npos);
  EXPECT_NE(Text(second).find(L"Copy-Paste"), std::wstring::npos);
  EXPECT_TRUE(viewer.IsModified());
  const Bitmap* shown = viewer.GetCurrentLayerBitmap();
  ASSERT_NE(shown, nullptr);
  ASSERT_EQ(shown->GetWidth(), 3);
  // The shown bitmap belongs to the viewer, so a copy of it is converted. The deleter calls
  // DeleteBitmap, as the other bitmaps of this test are released too.
  std::unique_ptr<Bitmap, void (*)(Bitmap*)> rgb(const_cast<Bitmap*>(shown)->Copy()->ConvertToType(BITMAP_RGBA, true),
                                                  [](Bitmap* b) { b->DeleteBitmap(); });
  const rgbaPixel p = static_cast<rgbaBitmap*>(rgb.get())->GetPixels()[0];
  // The colours are those of the file, 10 20 40 in hexadecimal. The alpha value is not compared.
  EXPECT_EQ(p.r, 0x10);
  EXPECT_EQ(p.g, 0x20);
  EXPECT_EQ(p.b, 0x40);
}

TEST_F(ViewerCommands, PasteTakesADeviceBitmapAndRefusesMalformedBlocks) {
  TestViewer viewer;
  TestClipboard clipboard;
  CQorlCommand* paste = Command(viewer, "PAST");
  // Only a device-dependent bitmap: the third format still pastes.
  std::unique_ptr<rgbBitmap, void (*)(rgbBitmap*)> picture(FilledBitmap<rgbBitmap>(5, 3, rgbPixel{1, 2, 3}),
                                                           [](rgbBitmap* b) { b->DeleteBitmap(); });
  NTBitmap section(picture.get(), false);
  // Detached, so that the handle outlives the wrapper and can be given to the clipboard, which now
  // owns it.
  clipboard.bitmap = section.SafeDetach();
  EXPECT_EQ(paste->ApplyCommand(), CMD_OK);
  ASSERT_EQ(viewer.GetFileNbr(), 1u);
  EXPECT_EQ(viewer.GetCurrentLayerBitmap()->GetWidth(), 5);
  ::DeleteObject(clipboard.bitmap);
  // Tells the clipboard's destructor that the handle is already gone.
  clipboard.bitmap = nullptr;

  // A header that claims more rows than the block holds, and one whose
  // width times depth overflows: nothing is read beyond the block.
  std::vector<uint8_t> truncated = SmallDib();
  // 4000 rows of 8 bytes would need 32000 bytes, while the block holds 8 after its header.
  reinterpret_cast<BITMAPINFOHEADER*>(truncated.data())->biHeight = 4000;
  std::vector<uint8_t> huge = SmallDib();
  // 0x7FFFFFFF pixels x 24 bits do not fit into 32 bits, so a row size calculated in that width
  // would come out far too small and could pass a length check.
  reinterpret_cast<BITMAPINFOHEADER*>(huge.data())->biWidth = 0x7FFFFFFF;
  // Twelve bytes are fewer than the 40 of the header itself, so the size must be checked before
  // any field is read.
  std::vector<uint8_t> shortHeader(12, 0);
  for (const auto* block : {&truncated, &huge, &shortHeader}) {
    // Leaves the malformed block as the only thing to paste, so that no other format can take its
    // place.
    clipboard.blocks.clear();
    clipboard.blocks[VIEWER2D_CLIP_DIB] = *block;
    EXPECT_EQ(paste->ApplyCommand(), CMD_NOT_APPLIED);
    // A refused paste must not leave an entry behind.
    EXPECT_EQ(viewer.GetFileNbr(), 1u);
  }
  // A version-5 block is taken first.
  clipboard.blocks.clear();
  clipboard.blocks[VIEWER2D_CLIP_DIBV5] = SmallDib();
  {
    // The image pasted before is still modified, so the question comes up and is answered with No.
    BoxAnswers discard(IDNO);
    EXPECT_EQ(paste->ApplyCommand(), CMD_OK);
  }
  EXPECT_EQ(viewer.GetFileNbr(), 2u);
  EXPECT_EQ(viewer.GetCurrentLayerBitmap()->GetWidth(), 2);
  // Kept on the modified image: the pasted one stays in the list, where
  // it can be shown later.
  {
    BoxAnswers keep(IDCANCEL);
    EXPECT_EQ(paste->ApplyCommand(), CMD_OK);
  }
  ASSERT_EQ(viewer.GetFileNbr(), 3u);
  EXPECT_EQ(viewer.GetCurrentLayerBitmap()->GetWidth(), 2);
  // Clears the mark so that changing to another entry raises no question.
  viewer.SetModifiedFlag(false);
  // Shows the kept entry by its path. The value 0xFFFFFFFF is the failure result.
  ASSERT_NE(viewer.SetCurrentFile(CFileNameSpec(viewer.GetFilePath(2), 0), false, false), 0xFFFFFFFFu);
  EXPECT_EQ(viewer.GetCurrentLayerBitmap()->GetWidth(), 2);
}

// A filter that sets the red of the current layer to 'LEVL' and records
// its own undo step.
class RedFilter : public CBitmapCommand {
 public:
  CXTString<wchar_t> GetName() const override { return L"&Red..."; }
  CCommandID GetCommandID() const override {
    return CCommandID(FCC("TEST"), FCC("TEST"), FCC("SIMP"), FCC("FTCL"), FCC("REDF"), 1);
  }
  CommandResult OnApplyCommand(CLayerBitmap* input, CLayerBitmap*&) override {
    CCommandMgr* manager = GetCommandMgr();
    // The undo layer has to be taken before the pixels change. There is none without a manager,
    // while the manager is locked against new steps, or during a preview.
    CLayerUndo* undo = manager != nullptr && manager->CanStoreUndoRedo() && !IsPreviewing()
                           ? CLayerUndo::CreateUndoLayer(this, input, 0, 0)
                           : nullptr;
    int level = 0;
    // A level that was never set reads as 0, which would remove all the red.
    GetCustomData().GetInt(FCC("LEVL"), level, 0);
    // Changes the input layer in place, so the output bitmap stays unused. The cast keeps the low
    // eight bits; the 200 of the test fits.
    SetRed(input->GetLayer(0), uint8_t(level));
    // The redo layer is taken after the change, so the pair holds both states. An undo layer
    // exists only if there is a manager, so the pointer needs no second check.
    if (undo != nullptr) manager->AddUndoRedo(undo, CLayerUndo::CreateRedoLayer(this, input, 0, 0));
    return CMD_OK;
  }
};


// The same filter under an id the viewer does not know.
class StrayFilter : public RedFilter {
 public:
  CCommandID GetCommandID() const override {
    return CCommandID(FCC("TEST"), FCC("TEST"), FCC("SIMP"), FCC("FTCL"), FCC("STRY"), 1);
  }
};

TEST_F(ViewerCommands, UndoAndRedoGiveBackTheBytesAndNameTheStep) {
  TestViewer viewer;
  RedFilter& filter = *new RedFilter;  // the viewer deletes it
  viewer.AddOwnedCommand(&filter, nullptr);
  ASSERT_NE(viewer.OpenFile(CFileNameSpec(Image("a.png", 4, 3), 0), 0), 0xFFFFFFFFu);
  auto* image = new CLayerBitmap;
  // A known colour, whose red of 0x33 (51) is sure to change when the filter sets it to 200.
  image->AddLayer(FilledBitmap<rgbaBitmap>(4, 3, rgbaPixel{0x33, 0x66, 0x99, 0}));
  viewer.SetCurrentBitmap(image, 0);
  CQorlCommand* undo = Command(viewer, "UNDO");
  CQorlCommand* redo = Command(viewer, "REDO");
  // Opening a file and replacing its bitmap record no step.
  EXPECT_FALSE(Enabled(viewer, undo));
  const std::vector<uint8_t> original = Bytes(viewer.GetCurrentLayerBitmap());
  filter.GetCustomData().SetInt(FCC("LEVL"), 200);
  ASSERT_EQ(viewer.RunCommand(&filter, RUN_APPLY, nullptr), 1);
  const std::vector<uint8_t> filtered = Bytes(viewer.GetCurrentLayerBitmap());
  // Without this, a filter that did nothing would let the comparisons after undo and redo pass.
  ASSERT_NE(filtered, original);
  EXPECT_TRUE(Enabled(viewer, undo));
  // Made of the command's own name, the name of the step and the shortcut after a tab, with the
  // ampersands of both names kept.
  EXPECT_EQ(Text(undo->GetMenuName(0)), L"&Undo &Red...\tCtrl+Z");
  ASSERT_EQ(undo->ApplyCommand(), CMD_OK);
  EXPECT_EQ(Bytes(viewer.GetCurrentLayerBitmap()), original);
  EXPECT_TRUE(Enabled(viewer, redo));
  ASSERT_EQ(redo->ApplyCommand(), CMD_OK);
  EXPECT_EQ(Bytes(viewer.GetCurrentLayerBitmap()), filtered);
  EXPECT_TRUE(viewer.GetCommands()->CanStoreUndoRedo());  // the lock is released

  // A step of a command that is no longer registered changes nothing.
  StrayFilter stray;
  viewer.GetCommands()->AddUndoRedo(new CCommandUndo(&stray, L"Gone", 0), new CCommandUndo(&stray, L"Gone", 0));
  // Undo finds the command of a step by its id. This id is not registered with the viewer, so the
  // step is refused and the picture keeps its bytes.
  EXPECT_EQ(undo->ApplyCommand(), CMD_NOT_APPLIED);
  EXPECT_EQ(Bytes(viewer.GetCurrentLayerBitmap()), filtered);
}

TEST_F(ViewerCommands, TheSettingsCommandIsNamedAfterTheRunningTool) {
  TestViewer viewer;
  CQorlCommand* options = Command(viewer, "OPTI");
  // Without a running command.
  C2DCommandOptions alone;
  // A command that belongs to no viewer has no running tool to take a name from and uses this
  // fixed text.
  EXPECT_EQ(Text(alone.GetName()), L"No Settings Dialog");
  ASSERT_NE(viewer.OpenFile(CFileNameSpec(Image("a.png", 10, 10), 0), 0), 0xFFFFFFFFu);
  ASSERT_EQ(viewer.RunCommand(Command(viewer, "ZOOM"), 0, nullptr), 1);
  // The tool is called "Zoom &In / Out"; its ampersand is removed before the rest is added. The
  // menu text below adds the shortcut O after a tab.
  EXPECT_EQ(Text(options->GetName()), L"Zoom In / Out Settings Dialog");
  EXPECT_EQ(Text(options->GetMenuName(0)), L"Zoom In / Out Settings Dialog\tO");
  String help;
  options->OnGetHelp(HELP_DESCRIPTION, help);
  EXPECT_EQ(Text(help), L"Displays Zoom In / Out settings dialog box");
  EXPECT_FALSE(Enabled(viewer, options));  // the zoom tool has no settings
}

TEST_F(ViewerCommands, PrintingPreparesAnOpaqueCopyAndNeedsThePrintingLibrary) {
  TestViewer viewer;
  CQorlCommand* print = Command(viewer, "PRNT");
  EXPECT_EQ(print->ApplyCommand(), CMD_NOT_APPLIED);  // no image
  // A 6 x 4 image, transparent but for a 2 x 2 square.
  auto* layer = new rgbaBitmap(6, 4);
  // Alpha counts transparency here: 0 is opaque and 255 fully transparent. The opaque square
  // covers columns 2 and 3 and rows 1 and 2.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x)
      layer->GetLine(y)[x] = x >= 2 && x < 4 && y >= 1 && y < 3 ? rgbaPixel{10, 20, 30, 0} : rgbaPixel{0, 0, 0, 255};
  // With true, the copy is cut down to the part that is not transparent, 2 x 2 of the 6 x 4
  // pixels. The result is a new bitmap without alpha, which the caller deletes.
  Bitmap* printed = C2DPrint::PreparePrintedLayer(layer, true);
  ASSERT_NE(printed, nullptr);
  EXPECT_EQ(printed->GetType(), BITMAP_RGB);
  EXPECT_EQ(printed->GetWidth(), 2);
  EXPECT_EQ(printed->GetHeight(), 2);
  printed->DeleteBitmap();
  // With false the full width stays. The source layer is used a second time and deleted below, so
  // the function does not consume it.
  Bitmap* whole = C2DPrint::PreparePrintedLayer(layer, false);
  ASSERT_NE(whole, nullptr);
  EXPECT_EQ(whole->GetWidth(), 6);
  whole->DeleteBitmap();
  layer->DeleteBitmap();

  // There is no image yet and there are no print hooks; both are in place when the command is
  // checked again.
  EXPECT_FALSE(Enabled(viewer, print));
  // Static, because the lambdas serve as plain function pointers and cannot capture a local
  // variable.
  static int printedWidth = 0;
  // The viewer gets only the address of this table, so it must stay valid until the hooks are
  // removed at the end. The first hook reports that printing is available; the second receives the
  // prepared layers.
  static const Viewer2DPrintHooks hooks = {[] { return true; },
                                           [](CLayerBitmap& layers, CWnd*) {
                                             printedWidth = layers.GetLayer(0)->GetWidth();
                                           }};
  SetViewer2DPrintHooks(&hooks);
  ASSERT_NE(viewer.OpenFile(CFileNameSpec(Image("a.png", 7, 5), 0), 0), 0xFFFFFFFFu);
  EXPECT_TRUE(Enabled(viewer, print));
  EXPECT_EQ(print->ApplyCommand(), CMD_OK);
  // The file is 7 pixels wide, and the hook gets it at full width.
  EXPECT_EQ(printedWidth, 7);
  SetViewer2DPrintHooks(nullptr);
}

TEST_F(ViewerCommands, FullScreenAndTransparencyDisplay) {
  TestViewer viewer;
  ASSERT_NE(viewer.OpenFile(CFileNameSpec(Image("a.png", 10, 10, "#FF000080"), 0), 0), 0xFFFFFFFFu);
  CQorlCommand* full = Command(viewer, "FULL");
  // The count is compared with its earlier value, since other callbacks may be registered already.
  const int callbacks = viewer.GetMessageCallbackCount();
  ASSERT_EQ(full->ApplyCommand(), CMD_OK);
  EXPECT_TRUE(viewer.IsFullScreen());
  EXPECT_EQ(viewer.GetMessageCallbackCount(), callbacks + 1);  // Escape leaves it
  // The command is a toggle: applied again, it leaves full screen.
  ASSERT_EQ(full->ApplyCommand(), CMD_OK);
  EXPECT_FALSE(viewer.IsFullScreen());

  CQorlCommand* alpha = Command(viewer, "SWAH");
  EXPECT_TRUE(Enabled(viewer, alpha));
  // The test does not assume how transparency is shown at first; it only checks that applying the
  // command flips it and that the check mark follows after an update.
  const bool shown = viewer.IsAlphaChannelShown();
  ASSERT_EQ(alpha->ApplyCommand(), CMD_OK);
  EXPECT_EQ(viewer.IsAlphaChannelShown(), !shown);
  viewer.GetCommands()->UpdateState(alpha);
  EXPECT_EQ(alpha->IsChecked(), !shown);
}

}  // namespace
