// The dialog layer driven as a user would, headless: scripted keys and
// clicks through the modal loop, then the changes reported, the values in
// the bag, the focus and the layout.
#include <gtest/gtest.h>

#include "platform/mfc/win_app.h"
#include "qorltools/framework/arrow_button.h"
#include "qorltools/framework/separator_ctrl.h"
#include "tests/qorltools/dialog_test_support.h"

using namespace dlgtest;
using wintest::Tap;

namespace dlgtest {
// A modal loop sends WM_ENTERIDLE to the dialog's owner when its queue is empty. That is how the
// owner gets to run scripted steps while DoModal has not returned.
BEGIN_MESSAGE_MAP(CScriptOwner, CWnd)
  ON_WM_ENTERIDLE()
END_MESSAGE_MAP()
}  // namespace dlgtest

namespace {

constexpr const char* kInvalidText = "Some parameters are invalid.";

HWND Item(const CWnd& dlg, int id) { return ::GetDlgItem(dlg.m_hWnd, id); }

// MapWindowPoints treats the rectangle as two points, top left and bottom right, and takes it from
// screen to the dialog's client coordinates. The results therefore do not depend on where the
// dialog stands.
RECT InDialog(const CWnd& dlg, int id) {
  RECT r;
  ::GetWindowRect(Item(dlg, id), &r);
  ::MapWindowPoints(nullptr, dlg.m_hWnd, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// The buffer holds 255 characters and the final zero, so longer texts come back cut. It starts
// zeroed, so a failed read gives an empty string.
std::wstring TextOf(HWND hwnd) {
  wchar_t text[256] = {};
  ::GetWindowTextW(hwnd, text, 256);
  return text;
}

POINT ScreenPoint(HWND hwnd, int x, int y) {
  POINT p{x, y};
  ::ClientToScreen(hwnd, &p);
  return p;
}

class DialogLayer : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(owner.CreateEx(0, nullptr, L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 600, 500, nullptr,
                               nullptr));
    // The count is the one value stored in advance. It differs from the dialog's default of 16, so
    // the tests can tell a loaded value from a default one.
    bag.SetInt(kKeyCount, 10);
  }
  void TearDown() override {
    // The owner goes first, then whatever windows a test left behind, and last the temporary CWnd
    // wrappers, which would otherwise outlive the handles they refer to.
    owner.DestroyWindow();
    wintest::DestroyAll();
    AfxDeleteTempMap();
  }
  // Creates the dialog modeless (shown) for the tests that need no modal loop.
  void OpenModeless(COptionsDlg& dlg) {
    ASSERT_TRUE(dlg.CreateIndirect(&OptionsTemplate(), &owner));
    wintest::Pump();
  }
  CScriptOwner owner;
  CCustomData bag;
};

// --- the exchange's validation ----------------------------------------------------------

struct CountCase {
  const char* name;
  const wchar_t* text;
  // The rows with 0x71 and 0x30 each differ from the 0x31 rows in a single bit, so comparing the
  // rows with the same text shows what that bit changes.
  unsigned flags;
  bool enabled;
  bool pressOk;     // OK after the text, else only the change
  unsigned value;   // the member after it (typing keeps what it could read)
  bool message;     // the invalid-parameters box was shown
  bool closed;      // OK closed the dialog
  bool valid;       // the parameters after the change
};

// The accepted range is 2 to 256. A refused 300 still reaches the member, and a refused x leaves
// the 10 from the bag. When nothing is reported, as for a disabled edit, 300 becomes 256 and x
// becomes 2.
const CountCase kCountCases[] = {
    {"OverMaximumOnOk", L"300", 0x31, true, true, 300, true, false, false},
    {"NotANumberOnOk", L"x", 0x31, true, true, 10, true, false, false},
    {"BelowMinimumOnOk", L"1", 0x31, true, true, 1, true, false, false},
    {"EmptyWithoutEmptyFlagOnOk", L"", 0x31, true, true, 10, true, false, false},
    {"OverMaximumWhileTyping", L"300", 0x31, true, false, 300, false, false, false},
    {"NotANumberWhileTyping", L"x", 0x31, true, false, 10, false, false, false},
    {"DisabledOverMaximumIsClamped", L"300", 0x31, false, true, 256, false, true, true},
    {"DisabledNotANumberIsTheMinimum", L"x", 0x31, false, true, 2, false, true, true},
    {"MinusInAnUnsignedFieldIsTheDefault", L"-5", 0x31, true, true, 2, false, true, true},
    {"EmptyWithEmptyFlagKeepsTheValue", L"", 0x71, true, true, 10, false, true, true},
    {"InRangeIsStored", L"12", 0x31, true, true, 12, false, true, true},
    {"UnreportedOverMaximumIsClamped", L"300", 0x30, true, true, 256, false, true, true},
};

class CountValidation : public DialogLayer, public ::testing::WithParamInterface<CountCase> {};

TEST_P(CountValidation, RefusesOrStoresAsTheFlagsSay) {
  const CountCase& c = GetParam();
  COptionsDlg dlg(&bag, &owner);
  dlg.countFlags = c.flags;
  // These hold what the second step sees, because the dialog's window is gone once DoModal has
  // returned.
  bool open = false, valid = true;
  int focus = 0;
  DWORD selection = 0;
  unsigned value = 0;
  owner.steps.push_back([&] {
    // The control is looked up inside the step, since no window exists before DoModal creates it.
    HWND edit = Item(dlg, kCount);
    // A disabled edit cannot take the focus, so typed keys would not reach it. Its text is set
    // directly.
    if (!c.enabled) {
      ::EnableWindow(edit, FALSE);
      ::SetWindowTextW(edit, c.text);
    } else {
      ::SetFocus(edit);  // the whole text is selected: typing replaces it
      // Typing nothing would leave the old text in place; Backspace deletes the selected text and
      // makes the field really empty.
      if (*c.text == 0) Tap(VK_BACK);
      else Type(c.text);
    }
    if (c.pressOk) {
      Tap(VK_RETURN);  // Enter in the edit moves the focus to OK
      Tap(VK_RETURN);  // and presses it
    }
  });
  owner.steps.push_back([&] {
    // Tells whether the dialog survived the first step. The Escape at the end of this step then
    // closes a dialog that refused its value.
    open = ::IsWindow(dlg.m_hWnd) != 0;
    focus = ::GetDlgCtrlID(::GetFocus());
    selection = DWORD(::SendMessageW(Item(dlg, kCount), EM_GETSEL, 0, 0));
    value = dlg.count;
    valid = dlg.AreParamsValid();
    Tap(VK_ESCAPE);
  });
  // The message box is recognised by its text on the error stream, so the capture has to span the
  // whole modal loop.
  testing::internal::CaptureStderr();
  const INT_PTR result = dlg.DoModal();
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(said.find(kInvalidText) != std::string::npos, c.message) << said;
  if (c.closed) {
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(dlg.count, c.value);
    // A closed dialog must agree with the bag: the member, clamped if need be, is the value
    // stored.
    int stored = 0;
    EXPECT_TRUE(bag.GetInt(kKeyCount, stored, 0));
    EXPECT_EQ(unsigned(stored), c.value);
    return;
  }
  EXPECT_TRUE(open);
  EXPECT_EQ(value, c.value);
  EXPECT_EQ(valid, c.valid);
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(dlg.saves, 0);
  // Covers both a refused OK and mere typing: the dialog was cancelled, so the bag must still hold
  // the 10 from SetUp.
  int stored = 0;
  bag.GetInt(kKeyCount, stored, 0);
  EXPECT_EQ(stored, 10) << "a refused value is never stored";
  if (c.message) {
    // After the message the focus is back in the refused field. EM_GETSEL returns the start of the
    // selection in its low word, and that start is at the first character.
    EXPECT_EQ(focus, kCount);
    const int length = ::GetWindowTextLengthW(Item(dlg, kCount));
    (void)length;
    EXPECT_EQ(LOWORD(selection), 0);
  }
}

// The case name becomes part of the test's name, so it must be unique within the table and consist
// of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, CountValidation, ::testing::ValuesIn(kCountCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DialogLayer, OnlyTheFirstInvalidValueIsReported) {
  COptionsDlg dlg(&bag, &owner);
  owner.steps.push_back([&] {
    ::SetWindowTextW(Item(dlg, kName), L"");  // an empty name is refused too
    ::SetFocus(Item(dlg, kCount));
    // The count of 999 and the empty name are both invalid when OK is pressed, which gives the
    // validation two reasons to complain.
    Type(L"999");
    ::SendMessageW(Item(dlg, IDOK), BM_CLICK, 0, 0);
  });
  owner.steps.push_back([] { Tap(VK_ESCAPE); });
  testing::internal::CaptureStderr();
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  const std::string said = testing::internal::GetCapturedStderr();
  const size_t first = said.find(kInvalidText);
  ASSERT_NE(first, std::string::npos);
  // Searching from one character further on would find a second box, and there must be none.
  EXPECT_EQ(said.find(kInvalidText, first + 1), std::string::npos) << said;
  // The box has an empty caption: its line starts with the text.
  const size_t line = said.rfind('\n', first);
  // Cuts out the part of the line in front of the text. Without an earlier line break the box is
  // on the first line of the output, so the cut starts at 0.
  EXPECT_EQ(said.substr(line == std::string::npos ? 0 : line + 1, first - (line == std::string::npos ? 0 : line + 1)),
            ": ")
      << said;
}

// --- OK, Cancel and the ways of closing --------------------------------------------------

TEST_F(DialogLayer, OkSavesTheTypedValuesAndCancelSavesNothing) {
  {
    // The inner scope destroys the dialog before the bag is read, so the values below come from
    // the bag alone.
    COptionsDlg dlg(&bag, &owner);
    // One field a step: the keys of a step are handled after it.
    for (auto [id, text] : {std::pair{kCount, L"42"}, {kScale, L"2.25"}, {kName, L"bob"}})
      owner.steps.push_back([&, id, text] {
        ::SetFocus(Item(dlg, id));
        // id and text are captured by copy, because the step runs inside DoModal, long after the
        // loop variables are gone.
        Type(text);
      });
    // Clicks go once the keys have been handled.
    owner.steps.push_back([&] {
      ::SendMessageW(Item(dlg, kSmooth), BM_CLICK, 0, 0);
      ::SendMessageW(Item(dlg, kFine), BM_CLICK, 0, 0);
      ::SendMessageW(Item(dlg, IDOK), BM_CLICK, 0, 0);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.saves, 1);
  }
  int count = 0, smooth = 0, quality = 0;
  float scale = 0;
  CXTString<wchar_t> name;
  EXPECT_TRUE(bag.GetInt(kKeyCount, count, 0));
  EXPECT_TRUE(bag.GetFloat(kKeyScale, scale, 0));
  EXPECT_TRUE(bag.GetInt(kKeySmooth, smooth, 0));
  EXPECT_TRUE(bag.GetInt(kKeyQuality, quality, 0));
  EXPECT_TRUE(bag.GetString(kKeyName, name, L""));
  EXPECT_EQ(count, 42);
  EXPECT_FLOAT_EQ(scale, 2.25f);
  EXPECT_EQ(smooth, 1);
  // The click on kFine selected the second choice, which is stored as 1.
  EXPECT_EQ(quality, 1);
  EXPECT_STREQ(static_cast<const wchar_t*>(name), L"bob");

  const CCustomData before = bag;
  COptionsDlg again(&bag, &owner);
  owner.steps.push_back([&] {
    ::SetFocus(Item(again, kCount));
    Type(L"77");
  });
  // The typed 77 is still in the edit when Cancel is clicked, so the 42 read below shows that
  // cancelling dropped it.
  owner.steps.push_back([&] { ::SendMessageW(Item(again, IDCANCEL), BM_CLICK, 0, 0); });
  EXPECT_EQ(again.DoModal(), IDCANCEL);
  EXPECT_EQ(again.saves, 0);
  EXPECT_TRUE(bag.GetInt(kKeyCount, count, 0));
  EXPECT_EQ(count, 42);
}

// One way to close the dialog. The action receives the dialog because two of the three ways need
// its window.
struct CloseCase {
  const char* name;
  std::function<void(COptionsDlg&)> act;
};

const CloseCase kCloseCases[] = {
    {"Escape", [](COptionsDlg&) { Tap(VK_ESCAPE); }},
    {"CancelButton", [](COptionsDlg& d) { ::SendMessageW(Item(d, IDCANCEL), BM_CLICK, 0, 0); }},
    {"CloseBox", [](COptionsDlg& d) { ::SendMessageW(d.m_hWnd, WM_SYSCOMMAND, SC_CLOSE, 0); }},
};

class CancelWays : public DialogLayer, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(CancelWays, CloseWithCancelUnlessCancelIsDisabled) {
  // Runs the same action with Cancel allowed and then forbidden, each time on a fresh dialog.
  for (bool disabled : {false, true}) {
    SCOPED_TRACE(disabled ? "Cancel disabled" : "Cancel enabled");
    COptionsDlg dlg(&bag, &owner);
    dlg.SetFlags(DLG_FLAG_NO_CANCEL, disabled);
    bool stillOpen = false;
    owner.steps.push_back([&] { GetParam().act(dlg); });
    owner.steps.push_back([&] {
      // With Cancel disabled the dialog must still be there after the action. OK is then the way
      // to end the loop, so the result is IDOK instead of IDCANCEL.
      stillOpen = ::IsWindow(dlg.m_hWnd) != 0;
      ::SendMessageW(Item(dlg, IDOK), BM_CLICK, 0, 0);
    });
    const INT_PTR result = dlg.DoModal();
    EXPECT_EQ(result, disabled ? IDOK : IDCANCEL);
    EXPECT_EQ(stillOpen, disabled);
  }
}

INSTANTIATE_TEST_SUITE_P(Ways, CancelWays, ::testing::ValuesIn(kCloseCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DialogLayer, EnterInAnEditWithOkDisabledFocusesTheDialogAndDoesNotClose) {
  COptionsDlg dlg(&bag, &owner);
  HWND focused = nullptr, shown = nullptr;
  bool open = false, inDialog = false;
  int focusId = 0;
  owner.steps.push_back([&] {
    shown = dlg.m_hWnd;
    ::EnableWindow(Item(dlg, IDOK), FALSE);
    ::SetFocus(Item(dlg, kName));
    Tap(VK_RETURN);
  });
  // The focus is read in a step of its own, since the Enter tapped in the first step is handled
  // after that step ends.
  owner.steps.push_back([&] {
    focused = ::GetFocus();
    inDialog = focused == shown || ::IsChild(shown, focused);
    // The dialog window has no control ID of its own, so 0 stands for the focus being on the
    // dialog itself.
    focusId = focused == shown ? 0 : ::GetDlgCtrlID(focused);
    open = ::IsWindow(dlg.m_hWnd) != 0;
    Tap(VK_ESCAPE);
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_TRUE(open);
  // The dialog passes the focus on to a control of its own, never to OK.
  EXPECT_TRUE(inDialog);
  EXPECT_NE(focusId, IDOK);
  EXPECT_NE(focusId, kName) << "Enter moved the focus on";
}

// --- the bag ---------------------------------------------------------------------------------

TEST_F(DialogLayer, AnEmptyBagOrOneOfOtherTypesFillsTheDefaultsAndOkStoresProperValues) {
  CCustomData empty;
  CCustomData wrong;
  // Both keys exist but with the wrong type: a string for the count and an integer for the scale.
  // They must count as missing rather than be converted.
  wrong.SetString(kKeyCount, L"many");
  wrong.SetInt(kKeyScale, 7);
  // The empty record and the mistyped one go through the same checks, because both should end in
  // the same defaults.
  for (CCustomData* record : {&empty, &wrong}) {
    COptionsDlg dlg(record, &owner);
    std::wstring shownCount, shownScale;
    owner.steps.push_back([&] {
      shownCount = TextOf(Item(dlg, kCount));
      shownScale = TextOf(Item(dlg, kScale));
      ::SendMessageW(Item(dlg, IDOK), BM_CLICK, 0, 0);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(shownCount, L"16");
    EXPECT_EQ(shownScale, L"1.50");
    int count = 0;
    float scale = 0;
    // For the mistyped record a successful read also shows that OK replaced the string under the
    // key with an integer.
    EXPECT_TRUE(record->GetInt(kKeyCount, count, 0));
    EXPECT_TRUE(record->GetFloat(kKeyScale, scale, 0));
    EXPECT_EQ(count, 16);
    EXPECT_FLOAT_EQ(scale, 1.5f);
  }
}

TEST_F(DialogLayer, ADialogWithoutABagOpensAndCloses) {
  COptionsDlg dlg(nullptr, &owner);
  dlg.name = L"kept";  // nothing fills the members: an empty name would be refused
  owner.steps.push_back([&] { ::SendMessageW(Item(dlg, IDOK), BM_CLICK, 0, 0); });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  // Without a bag OK closes the dialog but has nowhere to write, so no save may be counted.
  EXPECT_EQ(dlg.saves, 0);
}

// --- changes, up-down steps, the arrow button ------------------------------------------------

TEST_F(DialogLayer, WritesOfTheLayerAreNotChangesButTheUsersAre) {
  COptionsDlg dlg(&bag, &owner);
  OpenModeless(dlg);
  // Drops whatever the opening reported, so the list holds just what follows.
  dlg.changes.clear();
  EXPECT_TRUE(dlg.SetText(kName, L"from the program"));
  wintest::Pump();
  EXPECT_TRUE(dlg.changes.empty());
  ::SetFocus(Item(dlg, kName));
  ::SendMessageW(Item(dlg, kName), WM_CHAR, L'z', 0);
  // The character is sent straight to the edit, which then notifies the dialog as it does for real
  // typing. Unlike the SetText above, this must show up as a change.
  wintest::Pump();
  ASSERT_FALSE(dlg.changes.empty());
  EXPECT_EQ(dlg.changes.back(), (Change{kName, 1, EN_CHANGE}));
  // The member follows the edit right after the character, without waiting for OK.
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(dlg.name)), TextOf(Item(dlg, kName)));
}

TEST_F(DialogLayer, ValuesWrittenBackLeaveTheEditUnderTheUsersTypingAlone) {
  COptionsDlg dlg(&bag, &owner);
  OpenModeless(dlg);
  HWND scale = Item(dlg, kScale);
  ::SetFocus(scale);
  wintest::Pump();
  ::SendMessageW(scale, EM_SETSEL, 0, -1);
  // The text passes through "3" and "3." on its way. Rewriting it with two decimals after each
  // character, for instance to 3.00, would disturb the rest of the typing.
  for (wchar_t c : std::wstring(L"3.5")) ::SendMessageW(scale, WM_CHAR, c, 0);
  wintest::Pump();
  EXPECT_EQ(TextOf(scale), L"3.5") << "not reformatted to 3.50 while typed";
  ::SetFocus(Item(dlg, kName));
  wintest::Pump();
  EXPECT_EQ(TextOf(scale), L"3.50") << "reformatted once the focus left";
}

struct StepCase {
  const wchar_t* text;
  const wchar_t* up;
};

TEST_F(DialogLayer, UpDownStepsByTheDigitsTyped) {
  // The step is ten units of the last decimal typed: 2.5 has tenths and moves by 1, 2.50 has
  // hundredths and moves by 0.10, 0.125 has thousandths and moves by 0.01. A whole number such as
  // 3 moves by 1.
  const StepCase cases[] = {{L"2.5", L"3.5"}, {L"2.50", L"2.60"}, {L"3", L"4"}, {L"0.125", L"0.135"}};
  COptionsDlg dlg(&bag, &owner);
  OpenModeless(dlg);
  HWND step = Item(dlg, kStep);
  for (const StepCase& c : cases) {
    SCOPED_TRACE(testing::Message() << std::string(c.text, c.text + std::wcslen(c.text)));
    dlg.SetText(kStep, c.text);
    // SetText and the previous round are cleared away, so a change found below belongs to the key.
    dlg.changes.clear();
    ::SetFocus(step);
    ::SendMessageW(step, WM_KEYDOWN, VK_UP, 0);
    wintest::Pump();
    EXPECT_EQ(TextOf(step), c.up);
    // The list is searched rather than compared as a whole, because other changes may be reported
    // along with this one.
    EXPECT_NE(std::find(dlg.changes.begin(), dlg.changes.end(), Change{kStep, 0, EN_CHANGE}), dlg.changes.end());
  }
}

TEST_F(DialogLayer, TheSplitButtonBecomesAnArrowButtonThatReportsBothParts) {
  COptionsDlg dlg(&bag, &owner);
  OpenModeless(dlg);
  HWND more = Item(dlg, kMore);
  // FromHandlePermanent returns null for a window without a lasting wrapper object. A successful
  // cast therefore proves that the dialog attached an arrow button to this control.
  auto* arrow = dynamic_cast<CCustomArrowButton*>(CWnd::FromHandlePermanent(more));
  ASSERT_NE(arrow, nullptr);
  // The split style of the template is replaced by that of a plain push button.
  EXPECT_EQ(::GetWindowLongPtrW(more, GWL_STYLE) & BS_TYPEMASK, BS_PUSHBUTTON);
  RECT client;
  ::GetClientRect(more, &client);
  dlg.changes.clear();
  // Four pixels from the right edge is on the arrow, and the later click, six from the left, is on
  // the button's main part.
  wintest::Click(ScreenPoint(more, client.right - 4, client.bottom / 2));
  wintest::Pump();
  wintest::Click(ScreenPoint(more, 6, client.bottom / 2));
  wintest::Pump();
  // The clicks may also report changes for other controls, so just those of this button are
  // compared. The arrow comes with code 99 and the main part with 0, in the order of the clicks.
  std::vector<Change> buttonChanges;
  for (const Change& c : dlg.changes)
    if (c.id == unsigned(kMore)) buttonChanges.push_back(c);
  EXPECT_EQ(buttonChanges, (std::vector<Change>{{kMore, 1, 99}, {kMore, 1, 0}}));
}

TEST_F(DialogLayer, ASecondArrowPressWhileTheFirstIsHandledDoesNothing) {
  COptionsDlg dlg(&bag, &owner);
  OpenModeless(dlg);
  auto* arrow = dynamic_cast<CCustomArrowButton*>(CWnd::FromHandlePermanent(Item(dlg, kMore)));
  ASSERT_NE(arrow, nullptr);
  // The handler presses the arrow again from within its own notification. Without a guard each
  // report would cause another one and the calls would recurse.
  dlg.onChange = [&](const Change& c) {
    if (c == Change{kMore, 1, 99}) arrow->OnShowMenu();  // the parent presses again meanwhile
  };
  dlg.changes.clear();
  arrow->OnShowMenu();
  EXPECT_EQ(dlg.changes, (std::vector<Change>{{kMore, 1, 99}}));
  // The handler is removed so that the second press reports once and does not nest. It checks that
  // the guard was released after the first.
  dlg.onChange = nullptr;
  arrow->OnShowMenu();
  EXPECT_EQ(dlg.changes.size(), 2u) << "the arrow works again afterwards";
}

// --- the registered message -------------------------------------------------------------------

TEST_F(DialogLayer, TheRegisteredMessageFocusesReevaluatesAndMovesTheDefaultButton) {
  COptionsDlg dlg(&bag, &owner);
  OpenModeless(dlg);
  EXPECT_NE(WM_DLG_REGISTER_MSG, 0u);
  // Registering the same name again gives back the same number, so other code can reach the dialog
  // by knowing the name.
  EXPECT_EQ(WM_DLG_REGISTER_MSG, RegisterWindowMessageW(L"QorlDialogRegisterMsg"));
  ::PostMessageW(dlg.m_hWnd, WM_DLG_REGISTER_MSG, DLG_MSG_FOCUS, kName);
  wintest::Pump();
  // The focus request is handled before the list is cleared, so its side effects do not mix with
  // the change request that follows.
  dlg.changes.clear();
  ::PostMessageW(dlg.m_hWnd, WM_DLG_REGISTER_MSG, DLG_MSG_CHANGE, kCount);
  ::PostMessageW(dlg.m_hWnd, WM_DLG_REGISTER_MSG, 77, 0);  // consumed, nothing else
  wintest::Pump();
  EXPECT_EQ(::GetFocus(), Item(dlg, kName));
  // The change request is reported with both further fields 0, and code 77 adds nothing to the
  // list. The focus is still where the first message put it.
  EXPECT_EQ(dlg.changes, (std::vector<Change>{{kCount, 0, 0}}));
  ::PostMessageW(dlg.m_hWnd, WM_DLG_REGISTER_MSG, DLG_MSG_DEFAULT_BUTTON, IDCANCEL);
  wintest::Pump();
  // DM_GETDEFID returns the control's ID in the low word and a marker in the high word, hence the
  // LOWORD.
  EXPECT_EQ(LOWORD(::SendMessageW(dlg.m_hWnd, DM_GETDEFID, 0, 0)), IDCANCEL);
  // The default style has to leave OK when Cancel receives it, or two buttons would be drawn as
  // the default.
  EXPECT_EQ(::GetWindowLongPtrW(Item(dlg, IDCANCEL), GWL_STYLE) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
  EXPECT_EQ(::GetWindowLongPtrW(Item(dlg, IDOK), GWL_STYLE) & BS_TYPEMASK, BS_PUSHBUTTON);
  EXPECT_EQ(::GetFocus(), Item(dlg, IDCANCEL));
  // A modeless dialog is destroyed by the close code.
  ::PostMessageW(dlg.m_hWnd, WM_DLG_REGISTER_MSG, DLG_MSG_CLOSE, IDOK);
  wintest::Pump();
  // Destroying the window detaches it from the dialog object, which clears the handle while dlg
  // itself lives on.
  EXPECT_EQ(dlg.m_hWnd, nullptr);
}

TEST_F(DialogLayer, AModelessDialogCreatedHiddenShowsItselfOnceInitialised) {
  // Works on a copy, so clearing the visible style does not change the template the other tests
  // use.
  static DialogTemplate hidden = OptionsTemplate();
  hidden.style &= ~WS_VISIBLE;
  COptionsDlg dlg(&bag, &owner);
  ASSERT_TRUE(dlg.CreateIndirect(&hidden, &owner));
  // Creation alone leaves the dialog hidden; it appears while the queued messages are handled.
  EXPECT_FALSE(::IsWindowVisible(dlg.m_hWnd));
  wintest::Pump();
  EXPECT_TRUE(::IsWindowVisible(dlg.m_hWnd));
  EXPECT_TRUE(dlg.IsFlagSet(DLG_FLAG_INITIALISED));
}

// --- position ---------------------------------------------------------------------------------

TEST_F(DialogLayer, WithoutAPositionTheDialogOpensCentredAndClosingStoresIt) {
  RECT opened{}, ownerRect{};
  ::GetWindowRect(owner.m_hWnd, &ownerRect);
  {
    COptionsDlg dlg(&bag, &owner);
    owner.steps.push_back([&] {
      ::GetWindowRect(dlg.m_hWnd, &opened);
      ::SetWindowPos(dlg.m_hWnd, nullptr, 120, 90, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
      Tap(VK_ESCAPE);
    });
    dlg.DoModal();
  }
  // One pixel of tolerance, because the halved sums are rounded when a width or height is odd.
  EXPECT_NEAR((opened.left + opened.right) / 2, (ownerRect.left + ownerRect.right) / 2, 1);
  EXPECT_NEAR((opened.top + opened.bottom) / 2, (ownerRect.top + ownerRect.bottom) / 2, 1);
  int x = 0, y = 0;
  // The position is stored as two integers in the same bag as the values. Cancel stores it too,
  // although it drops the values.
  EXPECT_TRUE(bag.GetInt(qorl::FourCC("DGXP"), x, 0));
  EXPECT_TRUE(bag.GetInt(qorl::FourCC("DGYP"), y, 0));
  EXPECT_EQ(x, 120);
  EXPECT_EQ(y, 90);

  COptionsDlg again(&bag, &owner);
  RECT reopened{};
  // Measured in the first step, before anything moves the dialog, so this is the position read
  // back from the bag.
  owner.steps.push_back([&] {
    ::GetWindowRect(again.m_hWnd, &reopened);
    Tap(VK_ESCAPE);
  });
  again.DoModal();
  EXPECT_EQ(reopened.left, 120);
  EXPECT_EQ(reopened.top, 90);
}

// --- layout -----------------------------------------------------------------------------------

TEST_F(DialogLayer, ApplyingTheSameModificationsTwiceGivesTheSameLayout) {
  COptionsDlg dlg(&bag, &owner);
  OpenModeless(dlg);
  // Requests the same modifications each time and lays out again. Were the second run based on the
  // current positions instead of the reference, the controls would move up twice.
  auto apply = [&] {
    dlg.ModifyControl(kSmooth, DLG_MOD_COLLAPSE);
    dlg.ModifyControl(kName, DLG_MOD_CENTER);
    dlg.DoControlModification(false);
    return std::vector<RECT>{InDialog(dlg, kName), InDialog(dlg, kFast), InDialog(dlg, IDOK)};
  };
  // Taken before the first layout, so the upward move is compared with the unmodified dialog.
  const RECT before = InDialog(dlg, kFast);
  const std::vector<RECT> first = apply();
  const std::vector<RECT> second = apply();
  for (size_t i = 0; i < first.size(); ++i) EXPECT_TRUE(::EqualRect(&first[i], &second[i])) << i;
  EXPECT_LT(first[1].top, before.top) << "the controls below the collapsed one moved up";
  EXPECT_FALSE(::IsWindowVisible(Item(dlg, kSmooth)));
  RECT client;
  ::GetClientRect(dlg.m_hWnd, &client);
  // Centred on the client width, with one pixel allowed for the two integer halvings.
  EXPECT_NEAR((first[0].left + first[0].right) / 2, client.right / 2, 1);
}

TEST_F(DialogLayer, HidingEveryControlOfAGroupCollapsesItsSeparator) {
  COptionsDlg dlg(&bag, &owner);
  OpenModeless(dlg);
  const DlgControlInfo group = dlg.GetControlInfo(kGroup);
  const RECT nameBefore = InDialog(dlg, kName);
  // The gap closed is the one to the nearest control that ends above the group.
  int above = INT_MIN;
  // Goes through all child windows for the lowest bottom edge that does not pass the top of the
  // group. If the group starts at 50 and controls end at 20, 44 and 60, the answer is 44.
  for (HWND c = ::GetWindow(dlg.m_hWnd, GW_CHILD); c != nullptr; c = ::GetWindow(c, GW_HWNDNEXT)) {
    const DlgControlInfo info = dlg.GetControlInfo(unsigned(::GetDlgCtrlID(c)));
    if (info.reference.bottom <= group.reference.top && info.reference.bottom > above) above = info.reference.bottom;
  }
  RECT windowBefore;
  ::GetWindowRect(dlg.m_hWnd, &windowBefore);
  // The list of controls ends with the 0. Both members of the group are hidden, while the group
  // itself is not mentioned and must follow by itself.
  dlg.ModifyControls(DLG_MOD_HIDE, kInGroupA, kInGroupB, 0);
  dlg.DoControlModification(true);
  EXPECT_FALSE(::IsWindowVisible(Item(dlg, kGroup)));
  const RECT nameAfter = InDialog(dlg, kName);
  // The rows below rise by the separator's height plus the gap above it: with a bottom of 60 and a
  // control above that ends at 44, that is 16.
  EXPECT_EQ(nameBefore.top - nameAfter.top, group.reference.bottom - above);
  RECT windowAfter;
  ::GetWindowRect(dlg.m_hWnd, &windowAfter);
  EXPECT_LT(windowAfter.bottom - windowAfter.top, windowBefore.bottom - windowBefore.top);

  // Showing one again brings the whole group back.
  dlg.ModifyControl(kInGroupA, DLG_MOD_SHOW);
  dlg.ModifyControl(kInGroupB, DLG_MOD_HIDE);
  dlg.DoControlModification(true);
  EXPECT_TRUE(::IsWindowVisible(Item(dlg, kGroup)));
  EXPECT_EQ(InDialog(dlg, kName).top, nameBefore.top);
}

TEST_F(DialogLayer, AReducedGapClosesTheGapLessTheValueOnce) {
  COptionsDlg dlg(&bag, &owner);
  OpenModeless(dlg);
  const DlgControlInfo smooth = dlg.GetControlInfo(kSmooth);
  const DlgControlInfo step = dlg.GetControlInfo(kStep);  // the nearest control above the check box
  const int height = smooth.reference.bottom - smooth.reference.top;
  const int gap = smooth.reference.top - step.reference.bottom;
  const RECT before = InDialog(dlg, kFast);
  // Collapsing alone would take away the height and the whole gap. The value 2 is what remains of
  // the gap, so with a height of 14 and a gap of 6 the controls below rise by 18.
  dlg.ModifyControl(kSmooth, DLG_MOD_COLLAPSE | DLG_MOD_REDUCE_GAP, 2);
  dlg.DoControlModification(false);
  EXPECT_EQ(before.top - InDialog(dlg, kFast).top, height + gap - 2);
}

TEST_F(DialogLayer, CollapsingTheControlsOfOneRowClosesTheRowOnce) {
  COptionsDlg dlg(&bag, &owner);
  OpenModeless(dlg);
  const RECT before = InDialog(dlg, kMode);
  // With just one of the two radio buttons collapsed the row already closes; the distance measured
  // here is the reference for the second pass.
  dlg.ModifyControl(kFast, DLG_MOD_COLLAPSE);
  dlg.DoControlModification(false);
  const int closed = before.top - InDialog(dlg, kMode).top;
  EXPECT_GT(closed, 0);
  // The radio button beside it goes too: the row's space is closed once.
  dlg.ModifyControls(DLG_MOD_COLLAPSE, kFast, kFine, 0);
  dlg.DoControlModification(false);
  EXPECT_EQ(before.top - InDialog(dlg, kMode).top, closed);
  const RECT smooth = InDialog(dlg, kSmooth);
  // If each button closed the row for itself, the row of kMode would slide up over the check box.
  EXPECT_GE(InDialog(dlg, kMode).top, smooth.bottom) << "the row below stays below the row above";
}

TEST_F(DialogLayer, AControlHiddenInTheReferenceMovesNothingWhenCollapsed) {
  COptionsDlg dlg(&bag, &owner);
  // Created without handling messages, unlike OpenModeless, so the check box can be hidden before
  // the reference layout is taken by the call below.
  ASSERT_TRUE(dlg.CreateIndirect(&OptionsTemplate(), &owner));
  ::ShowWindow(Item(dlg, kSmooth), SW_HIDE);
  dlg.OnInitDialogChangeItems();
  const RECT before = InDialog(dlg, kFast);
  // The hidden check box took up no space in the reference, so collapsing it must not close any.
  dlg.ModifyControl(kSmooth, DLG_MOD_COLLAPSE);
  dlg.DoControlModification(false);
  const RECT after = InDialog(dlg, kFast);
  EXPECT_TRUE(::EqualRect(&before, &after));
}

TEST_F(DialogLayer, AStretchedControlFollowsTheWidthButNeverGetsNarrowerThanTwentyPixels) {
  COptionsDlg dlg(&bag, &owner);
  OpenModeless(dlg);
  dlg.SetResizableControls(1, kName, 1, 0);
  const RECT name = InDialog(dlg, kName);
  RECT window;
  ::GetWindowRect(dlg.m_hWnd, &window);
  // The width the layout itself asks for is the base of the stretching, so the window is sized
  // relative to it and not to its current width.
  const RECT wanted = dlg.GetDialogRect(CDefaultDlg::RECT_PLACED);
  const int natural = wanted.right - wanted.left;
  ::SetWindowPos(dlg.m_hWnd, nullptr, 0, 0, natural + 100, window.bottom - window.top, SWP_NOMOVE | SWP_NOZORDER);
  wintest::Pump();
  // The extra 100 pixels of the window go to this control in full.
  EXPECT_EQ(InDialog(dlg, kName).right - InDialog(dlg, kName).left, (name.right - name.left) + 100);
  ::SetWindowPos(dlg.m_hWnd, nullptr, 0, 0, natural - 400, window.bottom - window.top, SWP_NOMOVE | SWP_NOZORDER);
  wintest::Pump();
  // Taking away 400 pixels would leave the control less than nothing; it stops at 20.
  EXPECT_EQ(InDialog(dlg, kName).right - InDialog(dlg, kName).left, 20);
}

TEST_F(DialogLayer, ATextSizedControlGrowsWithItsTextAndPushesTheOthersDown) {
  COptionsDlg dlg(&bag, &owner);
  OpenModeless(dlg);
  dlg.SetControlFlag(kBelow, DLG_CTRL_FIT_TEXT, true);
  const RECT label = InDialog(dlg, kBelow);
  // Position of OK and size of the window before the change, since both must later move by the
  // same amount.
  const RECT ok = InDialog(dlg, IDOK);
  RECT window;
  ::GetWindowRect(dlg.m_hWnd, &window);
  // The layout follows within the call; the new sizes are read below without any messages being
  // handled in between.
  dlg.SetText(kBelow, L"a long text that needs more than one line of the label to be shown whole");
  const RECT grown = InDialog(dlg, kBelow);
  // The height gained by wrapping the text. The width stays, so the growth is purely downwards,
  // and OK and the window's height follow by exactly this much.
  const int d = (grown.bottom - grown.top) - (label.bottom - label.top);
  EXPECT_GT(d, 0);
  EXPECT_EQ(grown.right - grown.left, label.right - label.left);
  EXPECT_EQ(InDialog(dlg, IDOK).top, ok.top + d);
  RECT after;
  ::GetWindowRect(dlg.m_hWnd, &after);
  EXPECT_EQ(after.bottom - after.top, window.bottom - window.top + d);
}

// --- the separator ----------------------------------------------------------------------------

// Draws a separator into a bitmap of its size and reads the pixels back.
struct DrawnSeparator {
  int width = 0, height = 0;
  std::vector<COLORREF> pixels;
  // Pixels are stored row by row: in a drawing 300 wide, x 5 of row 2 is entry 605. There is no
  // range check, so x and y must lie inside the drawing.
  COLORREF At(int x, int y) const { return pixels[size_t(y * width + x)]; }
  static DrawnSeparator Of(CSeparatorCtrl& separator) {
    DrawnSeparator out;
    RECT r;
    separator.GetClientRect(&r);
    // A client rectangle starts at 0,0, so its right and bottom are the width and height.
    out.width = r.right, out.height = r.bottom;
    HDC screen = ::GetDC(nullptr);
    HDC dc = ::CreateCompatibleDC(screen);
    // Made from the screen's device context: a fresh memory context holds a one-pixel monochrome
    // bitmap, and a bitmap compatible with that would lose the colours.
    HBITMAP bitmap = ::CreateCompatibleBitmap(screen, out.width, out.height);
    // The old bitmap is kept so that it can be selected back, because a bitmap must not be deleted
    // while it is selected into a context.
    HGDIOBJ old = ::SelectObject(dc, bitmap);
    HBRUSH white = ::CreateSolidBrush(RGB(255, 255, 255));
    ::FillRect(dc, &r, white);
    ::DeleteObject(white);
    // The same data a parent would pass on for an owner-drawn button, so the control paints into
    // the bitmap without a real paint message.
    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_BUTTON;
    item.hwndItem = separator.m_hWnd;
    item.hDC = dc;
    item.rcItem = r;
    separator.DrawItem(&item);
    // Rows on the outside, columns on the inside: At relies on this order.
    for (int y = 0; y < out.height; ++y)
      for (int x = 0; x < out.width; ++x) out.pixels.push_back(::GetPixel(dc, x, y));
    ::SelectObject(dc, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(dc);
    ::ReleaseDC(nullptr, screen);
    return out;
  }
  // The columns of a row that hold the colour.
  int CountInRow(int y, COLORREF c, int from, int to) const {
    int n = 0;
    for (int x = from; x < to; ++x) n += At(x, y) == c;
    return n;
  }
  // Starting from -1 makes row 0 the answer even when the colour does not occur. The strict
  // comparison keeps the topmost of several equal rows.
  int RowWithMost(COLORREF c) const {
    int best = 0, most = -1;
    for (int y = 0; y < height; ++y)
      if (const int n = CountInRow(y, c, 0, width); n > most) most = n, best = y;
    return best;
  }
};

TEST_F(DialogLayer, AGroupBoxIsShownAsATitleWithLinesOnBothSides) {
  COptionsDlg dlg(&bag, &owner);
  OpenModeless(dlg);
  auto* separator = dynamic_cast<CSeparatorCtrl*>(CWnd::FromHandlePermanent(Item(dlg, kGroup)));
  ASSERT_NE(separator, nullptr);
  // The group box of the template has become an owner-drawn button, which is what lets the
  // separator paint itself.
  EXPECT_EQ(DWORD(::GetWindowLongPtrW(separator->m_hWnd, GWL_STYLE) & BS_TYPEMASK), BS_OWNERDRAW);
  for (bool enabled : {true, false}) {
    SCOPED_TRACE(enabled ? "enabled" : "disabled");
    separator->EnableWindow(enabled);
    const COLORREF ink = ::GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
    const DrawnSeparator drawn = DrawnSeparator::Of(*separator);
    // The line spans almost the whole width except for the title, so its row holds the most pixels
    // of the text colour.
    const int row = drawn.RowWithMost(ink);
    EXPECT_EQ(drawn.CountInRow(row, ink, 0, 12), 12) << "the left line";
    // More than 38 of the last 40 columns, so a single pixel at the edge may be missing.
    EXPECT_GT(drawn.CountInRow(row, ink, drawn.width - 40, drawn.width), 38) << "the right line";
    EXPECT_EQ(drawn.CountInRow(row, ink, 12, 16), 0) << "a gap before the title";
  }
}

constexpr COLORREF kParentBack = RGB(200, 220, 240);

// Answers the colour request with its own brush instead of the system's. The brush is static
// because the control paints with the returned handle after the procedure has returned.
LRESULT BrushParentProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  static HBRUSH brush = ::CreateSolidBrush(kParentBack);
  if (message == WM_CTLCOLORSTATIC) return LRESULT(brush);
  return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

int CountColour(const DrawnSeparator& d, COLORREF c) {
  int n = 0;
  for (COLORREF p : d.pixels) n += p == c;
  return n;
}

TEST_F(DialogLayer, ShorteningTheTitleUnderAParentBrushLeavesNoRemains) {
  wintest::RegisterTestClass(L"TestBrushParent", &BrushParentProc);
  HWND parent = ::CreateWindowExW(0, L"TestBrushParent", L"", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 400, 100,
                                  nullptr, nullptr, nullptr, nullptr);
  CSeparatorCtrl fresh, shortened;
  ASSERT_TRUE(fresh.Create(L"Short", WS_CHILD | WS_VISIBLE | BS_GROUPBOX, RECT{0, 0, 300, 20}, CWnd::FromHandle(parent), 901));
  ASSERT_TRUE(shortened.Create(L"A much longer title than the other", WS_CHILD | WS_VISIBLE | BS_GROUPBOX,
                               RECT{0, 30, 300, 50}, CWnd::FromHandle(parent), 902));
  // The drawing is discarded, but it makes the control paint its long title once, so there is an
  // earlier title area to cover afterwards.
  DrawnSeparator::Of(shortened);
  shortened.SetWindowText(L"Short");
  const DrawnSeparator after = DrawnSeparator::Of(shortened);
  const DrawnSeparator alone = DrawnSeparator::Of(fresh);
  // The colour is the parent's alone, so finding it shows that the control asked the parent for
  // the brush.
  EXPECT_GT(CountColour(alone, kParentBack), 0) << "the title stands on the parent's brush";
  // The rectangle of the longer title is painted over as well.
  EXPECT_GT(CountColour(after, kParentBack), CountColour(alone, kParentBack));
  ::DestroyWindow(parent);
}

TEST_F(DialogLayer, TheToggleButtonSwapsItsPictureAndReportsEachPress) {
  COptionsDlg dlg(&bag, &owner);
  OpenModeless(dlg);
  auto* separator = dynamic_cast<CSeparatorCtrl*>(CWnd::FromHandlePermanent(Item(dlg, kGroup)));
  ASSERT_NE(separator, nullptr);
  // Gives the separator a toggle button in the folded state; the 0 that ends the list leaves it
  // without controls to fold.
  dlg.SetUnfoldControls(kGroup, 0, 0);
  EXPECT_FALSE(dlg.IsUnfold(kGroup));
  // Drawn before the button's rectangle is read, and kept for comparison with the picture after
  // the first press.
  const DrawnSeparator folded = DrawnSeparator::Of(*separator);
  EXPECT_TRUE(CSeparatorCtrl::PicturesLoaded());
  const RECT button = separator->GetButtonRect();
  ASSERT_FALSE(::IsRectEmpty(&button));
  dlg.changes.clear();
  const LPARAM at = MAKELPARAM(button.left + 5, button.top + 5);
  // The state flips on the press itself, with no release sent.
  separator->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
  EXPECT_TRUE(dlg.IsUnfold(kGroup));
  const DrawnSeparator unfolded = DrawnSeparator::Of(*separator);
  // Windows delivers the second of two quick presses as a double click. It has to count as a
  // press, or fast clicking would lose every other toggle.
  separator->SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, at);
  EXPECT_FALSE(dlg.IsUnfold(kGroup));
  EXPECT_EQ(dlg.changes, (std::vector<Change>{{kGroup, 1, 0}, {kGroup, 1, 0}}));
  int differ = 0;
  // Compares just the button's area, so a difference elsewhere in the separator cannot pass for a
  // new picture.
  for (int y = button.top; y < button.bottom; ++y)
    for (int x = button.left; x < button.right; ++x) differ += folded.At(x, y) != unfolded.At(x, y);
  EXPECT_GT(differ, 0) << "the picture changed";
}

TEST_F(DialogLayer, TheLastSeparatorFreesTheSharedPicturesAndALaterOneLoadsThemAgain) {
  {
    COptionsDlg dlg(&bag, &owner);
    OpenModeless(dlg);
    dlg.SetUnfoldControls(kGroup, 1, 0);
    // Drawing a separator that has a button is what brings the shared pictures into memory.
    DrawnSeparator::Of(*dynamic_cast<CSeparatorCtrl*>(CWnd::FromHandlePermanent(Item(dlg, kGroup))));
    EXPECT_TRUE(CSeparatorCtrl::PicturesLoaded());
    dlg.DestroyWindow();
  }
  // Once the dialog is gone no separator may be left. The count has to reach 0, since the pictures
  // are freed with the last one.
  EXPECT_EQ(CSeparatorCtrl::InstanceCount(), 0);
  EXPECT_FALSE(CSeparatorCtrl::PicturesLoaded());
  CSeparatorCtrl later;
  ASSERT_TRUE(later.Create(L"Later", WS_CHILD | WS_VISIBLE | BS_GROUPBOX, RECT{0, 0, 200, 20}, &owner, 900));
  // The button is requested by flag this time, without a dialog behind it, and the drawing that
  // follows has to load the pictures anew.
  later.SetFlag(SEPARATOR_HAS_BUTTON, true);
  DrawnSeparator::Of(later);
  EXPECT_TRUE(CSeparatorCtrl::PicturesLoaded());
}

}  // namespace
