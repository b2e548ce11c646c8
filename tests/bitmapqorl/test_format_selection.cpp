#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "bitmapqorl/io2d/format_selection.h"
#include "bitmapqorl/io2d/magick_parser.h"

TEST(FormatSelection, FormatDefaultsByTypeAndStoredChoice) {
  CCustomData record;
  EXPECT_EQ(CFormatSelection::GetFormat(record, FORMAT_SELECTION_IMAGE), FCC("JPEG"));
  EXPECT_EQ(CFormatSelection::GetFormat(record, FORMAT_SELECTION_3D), FCC("WAVF"));
  EXPECT_EQ(CFormatSelection::GetFormat(record, FORMAT_SELECTION_WEB), FCC("IHTM"));
  EXPECT_EQ(CFormatSelection::GetMode(record), FORMAT_KEEP_SOURCE_IF_POSSIBLE);
  CFormatSelection::SetFormat(record, FCC("3DIF"));
  CFormatSelection::SetMode(record, FORMAT_ALWAYS_CONVERT);
  EXPECT_EQ(CFormatSelection::GetFormat(record, FORMAT_SELECTION_IMAGE), FCC("3DIF"));
  EXPECT_EQ(CFormatSelection::GetMode(record), FORMAT_ALWAYS_CONVERT);
  unsigned int stored = 0;
  EXPECT_TRUE(record.GetUInt(FCC("FSFC"), stored));
  EXPECT_EQ(stored, FCC("3DIF"));
  EXPECT_TRUE(record.GetUInt(FCC("FSMO"), stored));
  EXPECT_EQ(stored, 1u);
}

TEST(FormatSelection, PropertiesAreKeptPerDirectionAndClass) {
  CCustomData record, values;
  values.SetUInt(FCC("FLAG"), 0x400);
  CFormatSelection::SetFormatProperties(0, FCC("WAVF"), record, values);
  EXPECT_TRUE(CFormatSelection::GetFormatProperties(0, FCC("WAVF"), record).IsEqual(values));
  // The other direction and another class hold nothing.
  EXPECT_FALSE(CFormatSelection::GetFormatProperties(1, FCC("WAVF"), record).HasData());
  EXPECT_FALSE(CFormatSelection::GetFormatProperties(0, FCC("3DIF"), record).HasData());
  // The values sit in the nested bag of the saving set, under the class.
  CCustomData saving, nested;
  ASSERT_TRUE(record.GetCustomData(FCC("FSSA"), saving));
  ASSERT_TRUE(saving.GetCustomData(FCC("WAVF"), nested));
  unsigned int flags = 0;
  EXPECT_TRUE(nested.GetUInt(FCC("FLAG"), flags));
  EXPECT_EQ(flags, 0x400u);
  // A second class joins the first.
  CFormatSelection::SetFormatProperties(0, FCC("3DIF"), record, values);
  EXPECT_TRUE(CFormatSelection::GetFormatProperties(0, FCC("WAVF"), record).IsEqual(values));
  CFormatSelection::SetFormatProperties(1, FCC("WAVF"), record, values);
  EXPECT_TRUE(record.GetCustomData(FCC("FSLO"), nested));
}

namespace {

// A host that records what the chooser does with its controls; the data
// exchange gives the host's values when saving.
class RecordingHost : public CFormatSelectionHost {
 public:
  CWnd* GetHostWindow() override { return reinterpret_cast<CWnd*>(this); }
  void ShowControl(unsigned int id, bool show) override { shown[id] = show; }
  void EnableControl(unsigned int id, bool enable) override { enabled[id] = enable; }
  void ModifyControl(unsigned int id, int mode, int value) override { modified.push_back({int(id), mode, value}); }
  void SetListEntries(unsigned int, const std::vector<CXTString<wchar_t>>& e) override { entries = e; }
  void SetListSelection(unsigned int, int index) override { selection = index; }
  void ExchangeInt(unsigned int id, int& value) override {
    if (id == CDlgFormatSelection::kFormatList) value = selection;
    if (id == CDlgFormatSelection::kCommonOnly) value = common;
  }
  void ExchangeGroup(unsigned int, unsigned int, int& index) override { index = radio; }

  std::map<unsigned int, bool> shown, enabled;
  std::vector<std::vector<int>> modified;
  std::vector<CXTString<wchar_t>> entries;
  int selection = -1, common = 1, radio = 0;
};

CCustomData RecordOf(unsigned int format, bool common) {
  CCustomData record;
  record.SetUInt(FCC("FSFC"), format);
  record.SetBool(FCC("FSCE"), common ? 1 : 0);
  return record;
}

}  // namespace

TEST(FormatChooser, StoredFormatKeptOrReplacedByKind) {
  struct Case {
    int flags;
    unsigned int stored, expected;
  } cases[] = {{1, FCC("3DIF"), FCC("JPEG")}, {1, FCC("BMP "), FCC("BMP ")}, {2, FCC("BMP "), FCC("LIGT")},
               {2, FCC("3DIF"), FCC("3DIF")}, {255, FCC("ABCD"), FCC("ABCD")}, {4, FCC("3DIF"), FCC("3DIF")}};
  for (const Case& c : cases) {
    CDlgFormatSelection chooser;
    chooser.Init(nullptr, c.flags);
    chooser.InitData(RecordOf(c.stored, true));
    EXPECT_EQ(chooser.GetCurrentFormat(), c.expected) << c.flags;
  }
  CDlgFormatSelection empty;
  empty.InitData(CCustomData());
  EXPECT_EQ(empty.GetCurrentFormat(), FCC("JPEG"));
  EXPECT_TRUE(empty.GetCommonOnly());
}

TEST(FormatChooser, ListFollowsFlagsAndCommonTypes) {
  RecordingHost host;
  CDlgFormatSelection chooser;
  chooser.Init(&host, 1 | 0x400);
  chooser.InitData(RecordOf(FCC("BMP "), true));
  chooser.VerifyData(0, 0);
  // Common loadable image types only: the bitmap and IFF files, not RLA.
  const std::vector<unsigned int>& listed = chooser.GetListedClasses();
  auto has = [&](unsigned int c) { return std::find(listed.begin(), listed.end(), c) != listed.end(); };
  EXPECT_TRUE(has(FCC("BMP ")));
  EXPECT_FALSE(has(FCC("RLA ")));
  EXPECT_FALSE(has(FCC("3DIF")));
  EXPECT_EQ(host.entries.size(), listed.size());
  const int at = int(std::find(listed.begin(), listed.end(), FCC("BMP ")) - listed.begin());
  EXPECT_EQ(host.selection, at);
  EXPECT_EQ(host.entries[size_t(at)], CXTString<wchar_t>(L"BMP - Bmp files (*.bmp, *.dib)"));
  EXPECT_EQ(host.shown[CDlgFormatSelection::kProperties], false);  // no properties flag

  // With 0x1000 the check box goes and uncommon types are listed whatever
  // the record says.
  RecordingHost all;
  CDlgFormatSelection wide;
  wide.Init(&all, 0xFF | 0x1000);
  wide.InitData(RecordOf(FCC("ABCD"), true));
  EXPECT_FALSE(wide.GetCommonOnly());
  wide.VerifyData(0, 0);
  EXPECT_EQ(all.shown[CDlgFormatSelection::kCommonOnly], false);
  const std::vector<unsigned int>& wideList = wide.GetListedClasses();
  EXPECT_NE(std::find(wideList.begin(), wideList.end(), FCC("RLA ")), wideList.end());
  // A format missing from the list selects the first entry.
  EXPECT_EQ(all.selection, 0);
}

TEST(FormatChooser, ExchangeAndSave) {
  RecordingHost host;
  CDlgFormatSelection chooser;
  chooser.Init(&host, 1 | 0x100 | 0x200);
  CCustomData record = RecordOf(FCC("BMP "), true);
  CCustomData values;
  values.SetUInt(FCC("QUAL"), 75);
  CFormatSelection::SetFormatProperties(0, FCC("BMP "), record, values);
  chooser.InitData(record);
  chooser.VerifyData(0, 0);
  const std::vector<unsigned int> listed = chooser.GetListedClasses();
  ASSERT_GE(listed.size(), 2u);
  host.selection = 1, host.common = 0, host.radio = 1;
  chooser.ExchangeData();
  EXPECT_EQ(chooser.GetCurrentFormat(), listed[1]);
  EXPECT_FALSE(chooser.GetCommonOnly());
  EXPECT_EQ(chooser.GetCurrentMode(), unsigned(FORMAT_ALWAYS_CONVERT));
  CCustomData saved;
  chooser.SaveData(saved);
  EXPECT_EQ(CFormatSelection::GetFormat(saved, FORMAT_SELECTION_IMAGE), listed[1]);
  EXPECT_EQ(CFormatSelection::GetMode(saved), FORMAT_ALWAYS_CONVERT);
  EXPECT_TRUE(CFormatSelection::GetFormatProperties(0, FCC("BMP "), saved).IsEqual(values));
  // Nothing selected: no format.
  host.selection = -1;
  chooser.ExchangeData();
  EXPECT_EQ(chooser.GetCurrentFormat(), 0u);
  // Without the mode flag the radio group is hidden and the gap closed.
  chooser.UpdateDialog();
  EXPECT_TRUE(host.modified.empty());
  CDlgFormatSelection plain;
  plain.Init(&host, 1);
  plain.UpdateDialog();
  EXPECT_EQ(host.modified, (std::vector<std::vector<int>>{{25, 8, 15}, {26, 8, -1}}));
}

TEST(FormatChooser, PropertiesOfImageFormatsOnly) {
  RecordingHost host;
  CDlgFormatSelection chooser;
  chooser.Init(&host, 255 | 0x200 | 0x400);
  // A 3D class is left to a derived chooser: nothing is stored.
  chooser.InitData(RecordOf(FCC("3DIF"), true));
  chooser.VerifyData(CDlgFormatSelection::kProperties, 0);
  EXPECT_FALSE(chooser.GetProperties().HasData());
  // An image class whose (load) dialog is confirmed keeps its values.
  CMagickParser::InitMagick();
  CCustomData record = RecordOf(FCC("PNG "), true), values;
  values.SetUInt(FCC("QUAL"), 9);
  CFormatSelection::SetFormatProperties(1, FCC("PNG "), record, values);
  chooser.InitData(record);
  chooser.VerifyData(CDlgFormatSelection::kProperties, 0);
  CCustomData kept;
  EXPECT_TRUE(chooser.GetProperties().GetCustomData(FCC("PNG "), kept));
  EXPECT_TRUE(kept.IsEqual(values));
  // The button follows whether the format has a save dialog.
  EXPECT_EQ(host.enabled[CDlgFormatSelection::kProperties], CFileIo::HasDialog(FCC("PNG "), false) != IO_DIALOG_NONE);
}
