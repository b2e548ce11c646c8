// The exchange family on each kind of control, the validation callbacks,
// notifications of trackbars and date pickers, help, child dialogs (keys,
// dragging) and the combo box helpers.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

#include "platform/mfc/frame_wnd.h"
#include "tests/qorltools/dialog_test_support.h"

namespace {

using dlgtest::Change;

enum : int {
  kEdit = 201,
  kBar = 202,
  kList = 203,
  kDrop = 204,
  kLabel = 205,
  kRadio1 = 206,
  kRadio2 = 207,
  kRadio3 = 208,
  kDate = 209,
  kHotKey = 210,
};

constexpr UINT kHelpCommand = 0xE146;

const DialogTemplate& ProbeTemplate(DWORD style) {
  static std::vector<DialogTemplate> made;
  made.reserve(4);
  for (const DialogTemplate& t : made)
    if (t.style == style) return t;
  made.push_back(DialogTemplate{
      style, 0, 0, 0, 200, 160, L"Probe", L"MS Shell Dlg", 8,
      {
          {WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER, 0, 8, 8, 60, 12, kEdit, WC_EDIT, L""},
          {WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 8, 24, 100, 14, kBar, TRACKBAR_CLASS, L""},
          {WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST, 0, 8, 42, 60, 60, kList, WC_COMBOBOX, L""},
          {WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWN, 0, 80, 42, 60, 60, kDrop, WC_COMBOBOX, L""},
          {WS_CHILD | WS_VISIBLE, 0, 8, 60, 60, 10, kLabel, WC_STATIC, L"  label  "},
          {WS_CHILD | WS_VISIBLE | WS_GROUP | BS_AUTORADIOBUTTON, 0, 8, 74, 40, 10, kRadio1, WC_BUTTON, L"a"},
          {WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON, 0, 50, 74, 40, 10, kRadio2, WC_BUTTON, L"b"},
          {WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON, 0, 92, 74, 40, 10, kRadio3, WC_BUTTON, L"c"},
          {WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 8, 88, 80, 12, kDate, DATETIMEPICK_CLASS, L""},
          {WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 100, 88, 60, 12, kHotKey, HOTKEY_CLASS, L""},
          {WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 140, 140, 50, 14, IDOK, WC_BUTTON, L"OK"},
      }});
  return made.back();
}

// A dialog whose exchange is the test's own.
class CProbeDlg : public CQorlDialog {
 public:
  explicit CProbeDlg(CCustomData* record) : CQorlDialog(record, 0, nullptr) {}
  std::function<void(CProbeDlg&)> exchange;
  std::vector<Change> changes;
  int helps = 0;

  using CDefaultDlg::ExchangeLong2;
  using CDefaultDlg::IsFlagSet;
  using CDefaultDlg::SetFlags;

  void ExchangeData() override {
    if (exchange) exchange(*this);
  }
  int DialogChange(unsigned id, int user, unsigned notification) override {
    changes.push_back({id, user, notification});
    return CQorlDialog::DialogChange(id, user, notification);
  }
  void OnHelpCommand() { ++helps; }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CProbeDlg, CQorlDialog)
  ON_COMMAND(kHelpCommand, OnHelpCommand)
END_MESSAGE_MAP()

class Exchange : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dlg.CreateIndirect(&ProbeTemplate(DS_SETFONT | WS_POPUP | WS_CAPTION | WS_VISIBLE), nullptr));
    wintest::Pump();
    dlg.changes.clear();
  }
  void TearDown() override {
    dlg.DestroyWindow();
    wintest::DestroyAll();
    AfxDeleteTempMap();
  }
  HWND Item(int id) const { return ::GetDlgItem(dlg.m_hWnd, id); }
  void SetEditText(const wchar_t* text) { ::SetWindowTextW(Item(kEdit), text); }
  std::wstring EditText() const {
    wchar_t text[128] = {};
    ::GetWindowTextW(Item(kEdit), text, 128);
    return text;
  }
  // Reads the controls with the exchange given (outside a validation); the
  // values read are written back afterwards, which the exchange skips.
  void Read(std::function<void(CProbeDlg&)> f) {
    dlg.exchange = [f](CProbeDlg& d) {
      if (d.IsGettingDataFromDialog()) f(d);
    };
    dlg.ValidateDialog(0);
    dlg.exchange = nullptr;
  }
  void Write(std::function<void(CProbeDlg&)> f) {
    dlg.exchange = std::move(f);
    dlg.SetDataToDialog();
    dlg.exchange = nullptr;
  }
  CCustomData bag;
  CProbeDlg dlg{&bag};
};

// --- numbers --------------------------------------------------------------------------------

struct FloatCase {
  const char* name;
  const wchar_t* text;
  unsigned flags;
  float def;
  float expected;
  int result;
};

const float kInfinity = std::numeric_limits<float>::infinity();

const FloatCase kFloatCases[] = {
    {"Parsed", L"2.75", 0x31, 1.0f, 2.75f, 1},
    {"InfiniteDefaultIsTheMinimum", L"abc", 0x30, kInfinity, 0.5f, 1},
    {"PlainDefault", L"abc", 0x30, 3.0f, 3.0f, 1},
    {"ClampedBelow", L"0.1", 0x30, 1.0f, 0.5f, 1},
    {"ClampedAbove", L"99", 0x30, 1.0f, 10.0f, 1},
    {"UncheckedBoundsKeepTheValue", L"99", 0x00, 1.0f, 99.0f, 1},
    {"EmptyAcceptedKeepsTheValue", L"", 0x70, 1.0f, 4.0f, 1},
};

class FloatExchange : public Exchange, public ::testing::WithParamInterface<FloatCase> {};

TEST_P(FloatExchange, ReadsTheEditByTheFlags) {
  const FloatCase& c = GetParam();
  SetEditText(c.text);
  float value = 4.0f;
  int result = -1;
  Read([&](CProbeDlg& d) { result = d.ExchangeFloat(kEdit, value, 2, 0, c.flags, 0.5f, 10.0f, c.def); });
  EXPECT_FLOAT_EQ(value, c.expected);
  EXPECT_EQ(result, c.result);
  EXPECT_TRUE(dlg.AreParamsValid());
}

INSTANTIATE_TEST_SUITE_P(Cases, FloatExchange, ::testing::ValuesIn(kFloatCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Exchange, FloatsAreWrittenWithTheirDecimalsAndClampedWhenTheTextChanges) {
  float value = 12.0f;
  Write([&](CProbeDlg& d) { d.ExchangeFloat(kEdit, value, 3, 0, 0x30, 0.5f, 10.0f, 1.0f); });
  EXPECT_EQ(EditText(), L"10.000");
  EXPECT_FLOAT_EQ(value, 10.0f);
  value = 2.5f;
  int result = -1;
  Write([&](CProbeDlg& d) { result = d.ExchangeFloat(kEdit, value, 1, 0, 0, 0, 0, 0); });
  EXPECT_EQ(EditText(), L"2.5");
  Write([&](CProbeDlg& d) { result = d.ExchangeFloat(kEdit, value, 1, 0, 0, 0, 0, 0); });
  EXPECT_EQ(result, 1) << "the same text: nothing to change";
}

TEST_F(Exchange, ATrackbarHoldsAFloatAsAFractionOfItsRange) {
  ::SendMessageW(Item(kBar), TBM_SETRANGEMIN, FALSE, 0);
  ::SendMessageW(Item(kBar), TBM_SETRANGEMAX, FALSE, 200);
  float value = 0.25f;
  Write([&](CProbeDlg& d) { d.ExchangeFloat(kBar, value, 2, 0, 0, 0, 1, 0); });
  EXPECT_EQ(::SendMessageW(Item(kBar), TBM_GETPOS, 0, 0), 50);
  ::SendMessageW(Item(kBar), TBM_SETPOS, TRUE, 150);
  Read([&](CProbeDlg& d) { d.ExchangeFloat(kBar, value, 2, 0, 0, 0, 1, 0); });
  EXPECT_FLOAT_EQ(value, 0.75f);
}

TEST_F(Exchange, IntegersMoveThroughEveryKindOfControl) {
  int index = 2, position = 40, hotKey = 0x0241, checked = 1;
  for (const wchar_t* item : {L"one", L"two", L"three"}) ::SendMessageW(Item(kList), CB_ADDSTRING, 0, LPARAM(item));
  Write([&](CProbeDlg& d) {
    d.ExchangeInt(kList, index, 0, 0, 0, 0, 0);
    d.ExchangeInt(kBar, position, 0, 0, 0, 0, 0);
    d.ExchangeInt(kHotKey, hotKey, 0, 0, 0, 0, 0);
    d.ExchangeInt(kRadio2, checked, 0, 0, 0, 0, 0);
  });
  EXPECT_EQ(::SendMessageW(Item(kList), CB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(::SendMessageW(Item(kBar), TBM_GETPOS, 0, 0), 40);
  EXPECT_EQ(::SendMessageW(Item(kHotKey), HKM_GETHOTKEY, 0, 0), 0x0241);
  EXPECT_EQ(::SendMessageW(Item(kRadio2), BM_GETCHECK, 0, 0), BST_CHECKED);
  ::SendMessageW(Item(kList), CB_SETCURSEL, 1, 0);
  ::SendMessageW(Item(kBar), TBM_SETPOS, TRUE, 7);
  int label = 5;
  Read([&](CProbeDlg& d) {
    d.ExchangeInt(kList, index, 0, 0, 0, 0, 0);
    d.ExchangeInt(kBar, position, 0, 0, 0, 0, 0);
    d.ExchangeInt(kLabel, label, 0, 0, 0, 0, 0);
  });
  EXPECT_EQ(index, 1);
  EXPECT_EQ(position, 7);
  EXPECT_EQ(label, 5) << "a static control holds no number";
}

TEST_F(Exchange, WideIntegersKeepTheirSixtyFourBits) {
  unsigned long long big = 0;
  long long signedValue = 0;
  SetEditText(L"18446744073709551000");
  Read([&](CProbeDlg& d) { d.ExchangeULongInt(kEdit, big, 0, 0, 0, 0, 0); });
  EXPECT_EQ(big, 18446744073709551000ull);
  SetEditText(L"-9000000000");
  Read([&](CProbeDlg& d) { d.ExchangeLong2(kEdit, signedValue, 0, 0, 0, 0, 0, 2); });
  EXPECT_EQ(signedValue, -9000000000ll);
  big = 12345678901234ull;
  Write([&](CProbeDlg& d) { d.ExchangeULongInt(kEdit, big, 0, 0, 0, 0, 0); });
  EXPECT_EQ(EditText(), L"12345678901234");
}

TEST_F(Exchange, AMissingControlLeavesTheValueAloneButABoolIsAlwaysZeroOrOne) {
  int value = 7, flag = 5;
  unsigned group = 3;
  CXTString<wchar_t> text(L"kept");
  int results = 0;
  Read([&](CProbeDlg& d) {
    results += d.ExchangeInt(999, value, 0, 0x31, 0, 1, 0);
    results += d.ExchangeString(999, text, 0, 0);
    results += d.ExchangeBool(999, flag);
  });
  EXPECT_EQ(results, 0);
  EXPECT_EQ(value, 7);
  EXPECT_STREQ(static_cast<const wchar_t*>(text), L"kept");
  EXPECT_EQ(flag, 1);
  EXPECT_TRUE(dlg.AreParamsValid());
  (void)group;
}

// --- groups, strings, dates ------------------------------------------------------------------

TEST_F(Exchange, ARadioGroupGivesTheCheckedOffsetOrMinusOne) {
  unsigned index = 2;
  Write([&](CProbeDlg& d) { d.ExchangeGroup(kRadio3, kRadio1, index); });
  EXPECT_EQ(::SendMessageW(Item(kRadio3), BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(::SendMessageW(Item(kRadio1), BM_GETCHECK, 0, 0), BST_UNCHECKED);
  index = 0;
  int result = -1;
  Read([&](CProbeDlg& d) { result = d.ExchangeGroup(kRadio1, kRadio3, index); });
  EXPECT_EQ(index, 2u);
  EXPECT_EQ(result, 1);
  for (int id : {kRadio1, kRadio2, kRadio3}) ::SendMessageW(Item(id), BM_SETCHECK, BST_UNCHECKED, 0);
  Read([&](CProbeDlg& d) { result = d.ExchangeGroup(kRadio1, kRadio3, index); });
  EXPECT_EQ(index, unsigned(-1));
  EXPECT_EQ(result, 0);
}

TEST_F(Exchange, StringsByControlKind) {
  for (const wchar_t* item : {L"Alpha", L"alpha", L"Beta"}) {
    ::SendMessageW(Item(kList), CB_ADDSTRING, 0, LPARAM(item));
    ::SendMessageW(Item(kDrop), CB_ADDSTRING, 0, LPARAM(item));
  }
  CXTString<wchar_t> list(L"alpha"), drop(L"typed"), label(L"new"), missing(L"Gamma");
  int listResult = -1, missingResult = -1;
  Write([&](CProbeDlg& d) {
    listResult = d.ExchangeString(kList, list, 0, 0);
    d.ExchangeString(kDrop, drop, 0, 0);
    d.ExchangeString(kLabel, label, 0, 0);
  });
  EXPECT_EQ(listResult, 1);
  EXPECT_EQ(::SendMessageW(Item(kList), CB_GETCURSEL, 0, 0), 1) << "the exact text, case and all";
  Write([&](CProbeDlg& d) { missingResult = d.ExchangeString(kList, missing, 0, 0); });
  EXPECT_EQ(missingResult, 0);
  wchar_t text[64] = {};
  ::GetWindowTextW(Item(kDrop), text, 64);
  EXPECT_STREQ(text, L"typed");
  ::SetWindowTextW(Item(kLabel), L"  padded  ");
  SetEditText(L"  spaced  ");
  CXTString<wchar_t> edit;
  Read([&](CProbeDlg& d) {
    d.ExchangeString(kLabel, label, 0, 0);
    d.ExchangeString(kEdit, edit, 0, 0);
  });
  EXPECT_STREQ(static_cast<const wchar_t*>(label), L"padded");
  EXPECT_STREQ(static_cast<const wchar_t*>(edit), L"  spaced  ") << "an edit's text is taken as it stands";
}

TEST_F(Exchange, AComboListAndItsTextTravelTogether) {
  CXStringArrayW items;
  items.Add(CXTString<wchar_t>(L"x"));
  items.Add(CXTString<wchar_t>(L"y"));
  CXTString<wchar_t> text(L"y");
  Write([&](CProbeDlg& d) { d.ExchangeStringArray(kList, text, items, 1, 0, 0); });
  EXPECT_EQ(::SendMessageW(Item(kList), CB_GETCOUNT, 0, 0), 2);
  EXPECT_EQ(::SendMessageW(Item(kList), CB_GETCURSEL, 0, 0), 1);
  ::SendMessageW(Item(kList), CB_ADDSTRING, 0, LPARAM(L"z"));
  CXStringArrayW read;
  CXTString<wchar_t> selected;
  Read([&](CProbeDlg& d) { d.ExchangeStringArray(1, kList, selected, read, 1, 0, 0); });
  ASSERT_EQ(read.GetSize(), 3);
  EXPECT_STREQ(static_cast<const wchar_t*>(read[2]), L"z");
  EXPECT_STREQ(static_cast<const wchar_t*>(selected), L"y");
  int result = -1;
  Read([&](CProbeDlg& d) { result = d.ExchangeStringArray(1, kEdit, selected, read, 1, 0, 0); });
  EXPECT_EQ(result, 0) << "combo boxes only";
}

TEST_F(Exchange, ADatePickerTakesAndGivesTheTime) {
  CXTime when(CXTime(2024, 5, 17, 10, 30, 0, -1));
  Write([&](CProbeDlg& d) { d.ExchangeDate(kDate, when); });
  CXTime back;
  int result = -1;
  Read([&](CProbeDlg& d) { result = d.ExchangeDate(kDate, back); });
  EXPECT_EQ(result, 1);
  EXPECT_EQ(back.GetYear(), 2024);
  EXPECT_EQ(back.GetMonth(), 5);
  EXPECT_EQ(back.GetDay(), 17);
  Read([&](CProbeDlg& d) { result = d.ExchangeDate(kEdit, back); });
  EXPECT_EQ(result, 0);
}

// --- callbacks and notifications ----------------------------------------------------------------

TEST_F(Exchange, CallbacksRunInOrderAndAThrowingOneFailsTheChangeOnly) {
  struct Seen {
    std::vector<std::pair<int, unsigned>> calls;
    bool fail = false;
  } seen;
  auto first = [](unsigned id, unsigned n, void* user) {
    static_cast<Seen*>(user)->calls.push_back({1, id + n});
    return 0;
  };
  auto second = [](unsigned id, unsigned n, void* user) {
    auto* s = static_cast<Seen*>(user);
    s->calls.push_back({2, id + n});
    if (s->fail) throw std::runtime_error("refused");
    return 0;
  };
  dlg.AddVerifyDataCallback(first, &seen);
  dlg.AddVerifyDataCallback(second, &seen);
  EXPECT_EQ(dlg.DialogChange(kEdit, 1, 0x300), 1);
  EXPECT_EQ(seen.calls, (std::vector<std::pair<int, unsigned>>{{1, kEdit + 0x300}, {2, kEdit + 0x300}}));
  seen.fail = true;
  EXPECT_EQ(dlg.DialogChange(kEdit, 1, 0x300), 0);
  // The busy count came back: a user change is a change again.
  dlg.changes.clear();
  ::SendMessageW(Item(kEdit), WM_CHAR, L'5', 0);
  EXPECT_EQ(dlg.changes, (std::vector<Change>{{kEdit, 1, EN_CHANGE}}));
  dlg.DestroyWindow();  // before the callbacks' data goes
}

TEST_F(Exchange, TrackbarsAndDatePickersReportUserChanges) {
  ::SetFocus(Item(kBar));
  ::SendMessageW(Item(kBar), WM_KEYDOWN, VK_RIGHT, 0);
  ::SetFocus(Item(kDate));
  ::SendMessageW(Item(kDate), WM_KEYDOWN, VK_UP, 0);
  wintest::Pump();
  bool bar = false, date = false;
  for (const Change& c : dlg.changes) {
    bar |= c.id == unsigned(kBar) && c.user == 1;
    date |= c == Change{kDate, 1, unsigned(DTN_DATETIMECHANGE)};
  }
  EXPECT_TRUE(bar);
  EXPECT_TRUE(date);
}

TEST_F(Exchange, HelpIsRefusedWhileAHotKeyControlHasTheFocus) {
  HELPINFO info{};
  info.cbSize = sizeof info;
  ::SetFocus(Item(kHotKey));
  ::SendMessageW(dlg.m_hWnd, WM_HELP, 0, LPARAM(&info));
  wintest::Pump();
  EXPECT_EQ(dlg.helps, 0);
  ::SetFocus(Item(kEdit));
  ::SendMessageW(dlg.m_hWnd, WM_HELP, 0, LPARAM(&info));
  wintest::Pump();
  EXPECT_EQ(dlg.helps, 1);
}

TEST_F(Exchange, ReinitCopiesTheRecordAndWritesTheControlsWithoutReadingThem) {
  struct CIntDlg : CProbeDlg {
    using CProbeDlg::CProbeDlg;
    int value = 0;
    void InitData(CCustomData& b) override { b.GetInt(dlgtest::kKeyCount, value, 0); }
  };
  CCustomData record;
  CIntDlg probe(&record);
  ASSERT_TRUE(probe.CreateIndirect(&ProbeTemplate(DS_SETFONT | WS_POPUP | WS_CAPTION), nullptr));
  probe.exchange = [&](CProbeDlg& d) { d.ExchangeInt(kEdit, probe.value, 0, 0, 0, 0, 0); };
  ::SetWindowTextW(::GetDlgItem(probe.m_hWnd, kEdit), L"55");
  CCustomData fresh;
  fresh.SetInt(dlgtest::kKeyCount, 8);
  probe.ReinitDialog(fresh);
  int stored = 0;
  EXPECT_TRUE(record.GetInt(dlgtest::kKeyCount, stored, 0));
  EXPECT_EQ(stored, 8);
  wchar_t text[16] = {};
  ::GetWindowTextW(::GetDlgItem(probe.m_hWnd, kEdit), text, 16);
  EXPECT_STREQ(text, L"8");
  probe.DestroyWindow();
}

// --- combo box helpers --------------------------------------------------------------------------

TEST_F(Exchange, ARefilledComboKeepsItsSelectionOnlyWhileItStillFits) {
  EXPECT_TRUE(dlg.ComboFromExtractString(kList, CXTString<wchar_t>(L"a|b|c"), 2));
  EXPECT_EQ(::SendMessageW(Item(kList), CB_GETCURSEL, 0, 0), 2);
  EXPECT_TRUE(dlg.ComboFromExtractString(kList, CXTString<wchar_t>(L"d|e|f|g"), -1));
  EXPECT_EQ(::SendMessageW(Item(kList), CB_GETCURSEL, 0, 0), 2);
  EXPECT_TRUE(dlg.ComboFromExtractString(kList, CXTString<wchar_t>(L"h|i"), -1));
  EXPECT_EQ(::SendMessageW(Item(kList), CB_GETCURSEL, 0, 0), -1);
  int count = 0;
  EXPECT_STREQ(static_cast<const wchar_t*>(dlg.ExtractStringFromCombo(kList, count)), L"h|i");
  EXPECT_EQ(count, 2);
  EXPECT_GT(::SendMessageW(Item(kList), CB_GETDROPPEDWIDTH, 0, 0), 0);
  // Other controls are left alone.
  SetEditText(L"untouched");
  EXPECT_FALSE(dlg.ComboFromExtractString(kEdit, CXTString<wchar_t>(L"x|y"), 0));
  EXPECT_FALSE(dlg.ComboSetDefaultHeight(kEdit, 3));
  EXPECT_STREQ(static_cast<const wchar_t*>(dlg.ExtractStringFromCombo(kEdit, count)), L"");
  EXPECT_EQ(count, 0);
  EXPECT_EQ(EditText(), L"untouched");
}

// --- control operations ---------------------------------------------------------------------

TEST_F(Exchange, ListsOfControlsEndWithZero) {
  dlg.SetTexts(L"same", kEdit, kLabel, 0);
  dlg.EnableControls(0, kEdit, kBar, 0);
  dlg.ShowControls(0, kLabel, 0);
  dlg.SetRanges(5, 9, kBar, kEdit, 0);
  EXPECT_EQ(EditText(), L"same");
  EXPECT_FALSE(dlg.IsControlEnabled(kEdit));
  EXPECT_FALSE(dlg.IsControlEnabled(kBar));
  EXPECT_TRUE(dlg.IsControlEnabled(kList));
  EXPECT_FALSE(::IsWindowVisible(Item(kLabel)));
  EXPECT_EQ(::SendMessageW(Item(kBar), TBM_GETRANGEMAX, 0, 0), 9);
  EXPECT_FALSE(dlg.SetRange(kEdit, 1, 2)) << "trackbars only";
  EXPECT_FALSE(dlg.SetText(999, L"x"));
  EXPECT_STREQ(static_cast<const wchar_t*>(dlg.GetText(999)), L"");
}

TEST_F(Exchange, SlidingAnEditsTextShowsItsEnd) {
  SetEditText(L"a rather long path to a file");
  EXPECT_TRUE(dlg.SlideText(kEdit, -1));
  DWORD start = 0, end = 0;
  ::SendMessageW(Item(kEdit), EM_GETSEL, WPARAM(&start), LPARAM(&end));
  EXPECT_EQ(start, 28u);
  EXPECT_EQ(end, 28u);
  EXPECT_FALSE(dlg.SlideText(kLabel, -1));
}

TEST_F(Exchange, AControlCutByTheDialogIsClippedAndOneOutsideItIsHidden) {
  RECT client;
  ::GetClientRect(dlg.m_hWnd, &client);
  int clipped = -1;
  EXPECT_FALSE(dlg.IsItemClipped(kEdit, clipped));
  ::SetWindowPos(Item(kEdit), nullptr, client.right - 10, 5, 60, 20, SWP_NOZORDER);
  EXPECT_TRUE(dlg.IsItemClipped(kEdit, clipped));
  EXPECT_EQ(clipped, 1);
  ::SetWindowPos(Item(kEdit), nullptr, client.right + 10, 5, 60, 20, SWP_NOZORDER);
  EXPECT_TRUE(dlg.IsItemClipped(kEdit, clipped));
  EXPECT_EQ(clipped, 0);
}

// --- child dialogs ------------------------------------------------------------------------------

class ChildDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(frame.CreateEx(0, nullptr, L"frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 500, 400, nullptr,
                               nullptr));
    ASSERT_TRUE(pane.CreateEx(0, nullptr, L"", WS_CHILD | WS_VISIBLE, 0, 0, 300, 120, frame.m_hWnd, HMENU(INT_PTR(7))));
  }
  void TearDown() override {
    frame.DestroyWindow();
    wintest::DestroyAll();
    AfxDeleteTempMap();
  }
  void Open(CProbeDlg& child) {
    ASSERT_TRUE(child.CreateIndirect(&ProbeTemplate(DS_SETFONT | DS_CONTROL | WS_CHILD | WS_VISIBLE), &pane));
    wintest::Pump();
  }
  CWnd frame, pane;
  CCustomData bag;
};

TEST_F(ChildDialog, EscapeInADialogNestedInAChildWindowDoesNothing) {
  CProbeDlg child(&bag);
  Open(child);
  MSG escape{::GetDlgItem(child.m_hWnd, kEdit), WM_KEYDOWN, VK_ESCAPE, 0, 0, {0, 0}};
  EXPECT_TRUE(child.PreTranslateMessage(&escape));
  wintest::Pump();
  EXPECT_TRUE(::IsWindow(child.m_hWnd));
}

TEST_F(ChildDialog, KeysTheDialogDoesNotUseGoOnToTheFrame) {
  CProbeDlg child(&bag);
  Open(child);
  HWND edit = ::GetDlgItem(child.m_hWnd, kEdit);
  MSG down{edit, WM_KEYDOWN, 'N', 0x310001, 0, {0, 0}};
  MSG up{edit, WM_KEYUP, 'N', 0, 0, {0, 0}};
  wintest::Log().clear();
  // The dialog's own key handling may take them afterwards; the layer has seen them first.
  child.PreTranslateMessage(&down);
  child.PreTranslateMessage(&up);
  MSG relayed{};
  EXPECT_TRUE(::PeekMessageW(&relayed, frame.m_hWnd, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE));
  EXPECT_EQ(relayed.wParam, WPARAM('N'));
  EXPECT_EQ(relayed.lParam, LPARAM(0x310001));
  // A key typed as a character stays with the edit; Tab is never relayed.
  MSG charDown{edit, WM_KEYDOWN, 'A', 0, 0, {0, 0}};
  MSG character{edit, WM_CHAR, 'a', 0, 0, {0, 0}};
  MSG charUp{edit, WM_KEYUP, 'A', 0, 0, {0, 0}};
  MSG tabDown{edit, WM_KEYDOWN, VK_TAB, 0, 0, {0, 0}};
  MSG tabUp{edit, WM_KEYUP, VK_TAB, 0, 0, {0, 0}};
  for (MSG* m : {&charDown, &character, &charUp, &tabDown, &tabUp}) child.PreTranslateMessage(m);
  EXPECT_FALSE(::PeekMessageW(&relayed, frame.m_hWnd, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE));
}

TEST_F(ChildDialog, OnlyAChildTallerThanItsPaneCanBeDragged) {
  CProbeDlg child(&bag);
  Open(child);
  child.SetFlags(DLG_FLAG_MIN_HEIGHT, true);
  ::SetWindowPos(pane.m_hWnd, nullptr, 0, 0, 300, 400, SWP_NOMOVE | SWP_NOZORDER);
  child.DoControlModification(false);
  EXPECT_FALSE(child.IsFlagSet(DLG_FLAG_DRAGGABLE));
  RECT r;
  ::GetWindowRect(child.m_hWnd, &r);
  ::MapWindowPoints(nullptr, pane.m_hWnd, reinterpret_cast<POINT*>(&r), 2);
  EXPECT_EQ(r.top, 0) << "a short child keeps its top at the pane's top";
  EXPECT_GE(r.bottom - r.top, 400) << "and fills the pane's height";

  ::SetWindowPos(pane.m_hWnd, nullptr, 0, 0, 300, 100, SWP_NOMOVE | SWP_NOZORDER);
  child.DoControlModification(false);
  ASSERT_TRUE(child.IsFlagSet(DLG_FLAG_DRAGGABLE));
  // A press on an empty part starts a drag; moving up scrolls the content, never past its end.
  POINT empty{300 - 10, 5};
  RECT dialog;
  ::GetWindowRect(child.m_hWnd, &dialog);
  ::ClientToScreen(child.m_hWnd, &empty);
  MSG move{child.m_hWnd, WM_MOUSEMOVE, 0, 0, 0, empty};
  child.PreTranslateMessage(&move);
  ASSERT_TRUE(child.IsFlagSet(DLG_FLAG_OVER_EMPTY));
  MSG press{child.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, 0, 0, empty};
  EXPECT_TRUE(child.PreTranslateMessage(&press));
  EXPECT_TRUE(child.IsFlagSet(DLG_FLAG_DRAGGING));
  MSG drag{child.m_hWnd, WM_MOUSEMOVE, MK_LBUTTON, 0, 0, {empty.x, empty.y - 1000}};
  child.PreTranslateMessage(&drag);
  ::GetWindowRect(child.m_hWnd, &r);
  ::MapWindowPoints(nullptr, pane.m_hWnd, reinterpret_cast<POINT*>(&r), 2);
  EXPECT_EQ(r.bottom, 100) << "the content's end stops at the pane's bottom";
  MSG release{child.m_hWnd, WM_LBUTTONUP, 0, 0, 0, empty};
  child.PreTranslateMessage(&release);
  EXPECT_FALSE(child.IsFlagSet(DLG_FLAG_DRAGGING));
}

}  // namespace
