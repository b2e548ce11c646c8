// The notification box with its picture: the picture each set of flags
// shows (the table of kinds), the box shown and answered on the window
// layer with its picture drawn, and a remembered answer given without a
// box.
#include <gtest/gtest.h>

#include "bitmapqorl/commands/notify_dialog2.h"
#include "command_test_support.h"
#include "platform/win32/gdi.h"
#include "platform/win32/resources.h"
#include "qorltools/resources/framework_resources.h"

namespace {

using namespace command_test;

TEST(NotifyDialog2, ThePictureFollowsTheFlags) {
  const struct {
    unsigned int flags;
    unsigned int picture;
  } cases[] = {
      {0x2 | 0x1, IDB_NOTIFY_INFORMATION},  // information wins
      {0x2 | 0x8, IDB_NOTIFY_INFORMATION},
      {0x1, IDB_NOTIFY_WARNING},
      {0x8, IDB_NOTIFY_WARNING},
      {0x4 | 0x1, IDB_NOTIFY_WARNING},
      {0x4, IDB_NOTIFY_QUESTION},
      {0x4 | 0x100, IDB_NOTIFY_QUESTION},
      {0x100, 0},
      {0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    EXPECT_EQ(CNotifyDlg2::PictureOf(c.flags), c.picture);
  }
  // The pictures are 64-pixel squares of the library.
  for (unsigned int id : {IDB_NOTIFY_INFORMATION, IDB_NOTIFY_WARNING, IDB_NOTIFY_QUESTION}) {
    HBITMAP bitmap = LoadBitmapW(BitmapQorlPictureModule(), MAKEINTRESOURCEW(id));
    ASSERT_NE(bitmap, nullptr);
    BITMAP info{};
    GetObjectW(bitmap, sizeof info, &info);
    EXPECT_EQ(info.bmWidth, 64);
    EXPECT_EQ(info.bmHeight, 64);
    EXPECT_EQ(info.bmBitsPixel, 32);
    DeleteObject(bitmap);
  }
}

// A box that records what it shows once it is up.
class WatchedBox : public CNotifyDlg2 {
 public:
  using CNotifyDlg2::CNotifyDlg2;
  int Show(unsigned int flags) {
    return ShowDialog2(flags, 0, String(L"Title"), String(L"Text"), String(), String(), String());
  }
  BOOL OnInitDialog() override {
    const BOOL result = CNotifyDlg2::OnInitDialog();
    visible = (GetPicture().GetStyle() & WS_VISIBLE) != 0;
    shownPicture = GetPictureId();
    return result;
  }
  bool visible = false;
  unsigned int shownPicture = 1;
};

TEST(NotifyDialog2, TheBoxShowsItsPictureAndAnswersTheButton) {
  UseTestPreferences();
  CNotifyDlg::ForgetRecord();
  const struct {
    unsigned int flags;
    unsigned int picture;
  } cases[] = {{0x2 | 0x1, IDB_NOTIFY_INFORMATION}, {0x4, IDB_NOTIFY_QUESTION}, {0x100, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    BoxAnswers answers(CNotifyDlg::kSecond);
    WatchedBox box(c.flags, String(L"Title"), String(L"Text"));
    EXPECT_EQ(box.Show(c.flags), CNotifyDlg::kSecond);
    EXPECT_EQ(answers.Boxes(), 1);
    EXPECT_TRUE(box.visible);  // the picture place is shown, empty or not
    EXPECT_EQ(box.shownPicture, c.picture);
  }
}

TEST(NotifyDialog2, ARememberedAnswerIsGivenWithoutABox) {
  UseTestPreferences();
  CNotifyDlg::ForgetRecord();
  CNotifyDlg::SetDefaultAnswer(4242, CNotifyDlg::kSecond);
  BoxAnswers answers(CNotifyDlg::kFirst);
  EXPECT_EQ(CNotifyDlg2::ShowDialog(0x2, 4242, String(L"Title"), String(L"Text")), CNotifyDlg::kSecond);
  EXPECT_EQ(answers.Boxes(), 0);
  CNotifyDlg::SetDefaultAnswer(4242, 0);
}

}  // namespace
