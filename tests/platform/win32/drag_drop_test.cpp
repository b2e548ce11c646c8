// Drag and drop in the window layer: the shell file list's bytes and its
// reader, the clipboard's formats, the modal drag between windows driven by
// scripted input, and the reader of other programs' URI lists.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/win32/drag_drop.h"
#include "platform/win32/uri_list.h"
#include "drag_input_support.h"
#include "window_test_support.h"

using namespace wintest;

namespace {

// Copies the whole allocation as GlobalSize reports it, which can be more than was asked for;
// expected bytes must include that slack.
std::vector<BYTE> BytesOf(HGLOBAL block) {
  const auto* p = static_cast<const BYTE*>(GlobalLock(block));
  return std::vector<BYTE>(p, p + GlobalSize(block));
}

// The caller frees the block. An empty vector skips the copy, as its data pointer may be null.
HGLOBAL BlockOf(const std::vector<BYTE>& bytes) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
  if (!bytes.empty()) std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
  return block;
}

// Index 0xFFFFFFFF asks for the number of names instead of a name. The buffer holds 259 characters
// and the ending 0, so longer names would come back cut.
std::vector<std::wstring> NamesOf(HDROP drop) {
  std::vector<std::wstring> names;
  const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    wchar_t name[260];
    DragQueryFileW(drop, i, name, 260);
    names.emplace_back(name);
  }
  return names;
}

// The thirty bytes are the 20 of the header, 4 for each letter with its 0, and 2 for the 0 that
// ends the list.
TEST(FileListTest, TwoOneLetterNamesMakeThirtyBytesOfContent) {
  HGLOBAL block = DragCreateFileList({L"a", L"b"}, POINT{3, 4}, TRUE);
  // Header: offset 20, the point (3, 4), non-client 1, wide 1; then "a" 0
  // "b" 0 and the list's 0 in UTF-16; then the block's zeroed slack.
  const std::vector<BYTE> expected = {20, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0,
                                      'a', 0, 0, 0, 'b', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(BytesOf(block), expected);
  EXPECT_EQ(NamesOf(block), (std::vector<std::wstring>{L"a", L"b"}));
  POINT at{};
  // A FALSE result reports that the point lies outside the client area; the point is filled in all
  // the same, as the next two checks show.
  EXPECT_FALSE(DragQueryPoint(block, &at));  // non-client coordinates
  EXPECT_EQ(at.x, 3);
  EXPECT_EQ(at.y, 4);
  GlobalFree(block);
}

// The emoji takes two UTF-16 units in the block but must come back as the same wide string. The
// length is checked against the string's own size, so it counts wchar_t and not units in the
// block.
TEST(FileListTest, NamesBeyondTheBasicPlaneAndLongNamesRoundTrip) {
  const std::wstring far = L"/tmp/\U0001F600.txt";
  HGLOBAL block = DragCreateFileList({far, L"/x"}, POINT{0, 0}, FALSE);
  EXPECT_EQ(NamesOf(block), (std::vector<std::wstring>{far, L"/x"}));
  wchar_t small[4];
  // The returned 3 leaves out the ending 0, which takes the buffer's fourth place.
  EXPECT_EQ(DragQueryFileW(block, 0, small, 4), 3u);  // cut to the buffer, ended by 0
  EXPECT_EQ(std::wstring(small), L"/tm");
  // Without a buffer the call gives the full length, again without the ending 0. Index 2 is past
  // the two names and gives 0.
  EXPECT_EQ(DragQueryFileW(block, 0, nullptr, 0), UINT(far.size()));
  EXPECT_EQ(DragQueryFileW(block, 2, small, 4), 0u);
  GlobalFree(block);
}

// The reader has to bound itself by the block's size, since neither the offset in the first four
// bytes nor the terminators can be relied on.
TEST(FileListTest, MalformedBlocksReadOnlyWhatTheyHold) {
  struct Case {
    const char* what;
    std::vector<BYTE> bytes;
    std::vector<std::wstring> names;
  };
  // Bytes 0 to 3 hold the offset of the names and bytes 16 to 19 the wide flag. An offset of 200
  // is past a 22-byte block and 4 is inside the 20-byte header, so both give no names. Without a
  // terminator the name stops at the block's end, and a lone last byte is half a unit and is
  // dropped. With the flag 0 each byte is one character, so 0xE9 becomes U+00E9.
  const std::vector<Case> cases = {
      {"shorter than the header", {20, 0, 0, 0, 0, 0}, {}},
      {"names past the end", {200, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 'a', 0}, {}},
      {"names inside the header", {4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 'a', 0}, {}},
      {"no terminator", {20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 'a', 0, 'b', 0}, {L"ab"}},
      {"odd last byte", {20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 'a', 0, 0, 0, 'b'}, {L"a"}},
      {"narrow names",
       {20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'a', 0, 0xE9, 0, 0},
       {L"a", L"\u00E9"}},
  };
  for (const Case& c : cases) {
    HGLOBAL block = BlockOf(c.bytes);
    EXPECT_EQ(NamesOf(block), c.names) << c.what;
    GlobalFree(block);
  }
}

TEST(ClipboardFormatsTest, FileListsAndRegisteredFormatsStayUntilEmptied) {
  // Registered formats get numbers from 0xC000 up. Names are matched without regard to case, so
  // the lower-case spelling below returns the same number, while the name read back keeps the
  // first spelling, 20 characters long.
  const UINT effect = RegisterClipboardFormatW(L"Preferred DropEffect");
  EXPECT_GE(effect, 0xC000u);
  EXPECT_EQ(RegisterClipboardFormatW(L"preferred dropeffect"), effect);
  EXPECT_EQ(PreferredDropEffectFormat(), effect);
  EXPECT_NE(RegisterClipboardFormatW(L"FileContents"), effect);
  wchar_t name[64];
  EXPECT_EQ(GetClipboardFormatNameW(effect, name, 64), 20);
  EXPECT_STREQ(name, L"Preferred DropEffect");

  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  // On success the clipboard owns the block, so nothing here frees it; the same holds for the
  // effect's block below.
  EXPECT_NE(SetClipboardData(CF_HDROP, DragCreateFileList({L"/tmp/a"}, POINT{}, FALSE)), nullptr);
  HGLOBAL value = GlobalAlloc(GHND, 4);
  *static_cast<DWORD*>(GlobalLock(value)) = DROPEFFECT_MOVE;
  EXPECT_NE(SetClipboardData(effect, value), nullptr);
  CloseClipboard();
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_HDROP));
  EXPECT_TRUE(IsClipboardFormatAvailable(effect));
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_UNICODETEXT));

  ASSERT_TRUE(OpenClipboard(nullptr));
  // Enumeration starts from 0, continues from the last format returned, and ends with 0. The
  // formats come in the order they were set.
  EXPECT_EQ(EnumClipboardFormats(0), CF_HDROP);
  EXPECT_EQ(EnumClipboardFormats(CF_HDROP), effect);
  EXPECT_EQ(EnumClipboardFormats(effect), 0u);
  EXPECT_EQ(NamesOf(GetClipboardData(CF_HDROP)), std::vector<std::wstring>{L"/tmp/a"});
  EXPECT_EQ(*static_cast<const DWORD*>(GlobalLock(GetClipboardData(effect))), DROPEFFECT_MOVE);
  CloseClipboard();

  // The same list is read through the OLE clipboard, with the clipboard closed. The medium and the
  // snapshot are released separately.
  IDataObject* snapshot = nullptr;
  ASSERT_EQ(OleGetClipboard(&snapshot), S_OK);
  FORMATETC f{CLIPFORMAT(CF_HDROP), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM m{};
  ASSERT_EQ(snapshot->GetData(&f, &m), S_OK);
  EXPECT_EQ(NamesOf(m.hGlobal), std::vector<std::wstring>{L"/tmp/a"});
  ReleaseStgMedium(&m);
  snapshot->Release();

  // Closing the clipboard earlier left both formats in place; emptying it is what removes them.
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  CloseClipboard();
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_HDROP));
  EXPECT_FALSE(IsClipboardFormatAvailable(effect));
}

// A target that records what it is told and answers with a fixed effect.
class RecordingTarget final : public IDropTarget {
 public:
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  // The count is real but never deletes the object, which is a member of the fixture. It starts at
  // 1 for that owner, so a return to 1 shows that a registration gave back its references.
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }
  HRESULT DragEnter(IDataObject* data, DWORD keys, POINTL, DWORD* effect) override {
    calls.push_back("enter");
    FORMATETC f{CLIPFORMAT(CF_HDROP), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    // Only asks whether a file list is on offer, without fetching it.
    offered = data->QueryGetData(&f) == S_OK;
    lastKeys = keys;
    *effect = answer;
    return S_OK;
  }
  HRESULT DragOver(DWORD keys, POINTL, DWORD* effect) override {
    // Repeated moves collapse into one "over", so the expected sequences do not depend on how many
    // times the drag loop reports a position.
    if (calls.empty() || calls.back() != "over") calls.push_back("over");
    lastKeys = keys;
    *effect = answer;
    return S_OK;
  }
  HRESULT DragLeave() override {
    calls.push_back("leave");
    return S_OK;
  }
  HRESULT Drop(IDataObject*, DWORD keys, POINTL point, DWORD* effect) override {
    calls.push_back("drop");
    lastKeys = keys;
    dropPoint = point;
    *effect = answer;
    return S_OK;
  }
  std::vector<std::string> calls;
  bool offered = false;
  DWORD lastKeys = 0;
  POINTL dropPoint{};
  ULONG refs = 1;
  DWORD answer = DROPEFFECT_NONE;
};

class PlainSource final : public IDropSource {
 public:
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  // Escape is tested first, so it cancels even if the button was let go at the same time.
  // Otherwise the drag goes on while the left button is down and drops once it is up.
  HRESULT QueryContinueDrag(BOOL escape, DWORD keys) override {
    if (escape) return DRAGDROP_S_CANCEL;
    return (keys & MK_LBUTTON) ? S_OK : DRAGDROP_S_DROP;
  }
  // Keeps each effect in order, so a test can compare the start of the drag with its end, and
  // leaves the cursor to the system.
  HRESULT GiveFeedback(DWORD effect) override {
    feedback.push_back(effect);
    return DRAGDROP_S_USEDEFAULTCURSORS;
  }
  std::vector<DWORD> feedback;
};

class ModalDragTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The two windows do not overlap: "from" ends at x = 200 and "to" starts at 300. The child
    // inside "to" is never registered itself, so a drag over it reaches a target only through its
    // parent.
    from = MakeTopLevel(L"from", WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{0, 0, 200, 200});
    to = MakeTopLevel(L"to", WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{300, 0, 600, 300});
    inner = MakeChild(to, 1, RECT{20, 20, 120, 120}, WS_VISIBLE);
    SetForegroundWindow(from);
    SetFocus(from);
    data = CreateFileListDataObject({L"/tmp/one"});
    Pump();
  }
  // The registration is revoked while the window still exists and before the target member is
  // destroyed. In a test that has already revoked it this second call only returns an error, which
  // is ignored.
  void TearDown() override {
    data->Release();
    RevokeDragDrop(to);
    DestroyAll();
    Pump();
  }
  // Presses the button in "from" (the drag starts with it down), then
  // queues moves into the child of "to" and the release.
  void QueueDragIntoInner(bool release) {
    // The press is pumped at once so that the button already counts as down when DoDragDrop
    // starts. The moves stay queued for the drag's own loop to take.
    QueueButton(from, POINT{20, 20}, MOUSEEVENTF_LEFTDOWN);
    Pump();
    QueueDrag(from, {POINT{40, 40}, POINT{100, 100}}, false);
    QueueDrag(inner, {POINT{30, 30}, POINT{40, 40}}, release);
  }
  HWND from = nullptr, to = nullptr, inner = nullptr;
  IDataObject* data = nullptr;
  RecordingTarget target;  // outlives its registration, revoked in TearDown
};

TEST_F(ModalDragTest, ADropOnARegisteredAncestorGivesItsEffect) {
  target.answer = DROPEFFECT_MOVE;
  ASSERT_EQ(RegisterDragDrop(to, &target), S_OK);
  // A window holds one target at a time; a second registration is turned down and the first stays
  // in force.
  EXPECT_EQ(RegisterDragDrop(to, &target), DRAGDROP_E_ALREADYREGISTERED);
  PlainSource source;
  QueueDragIntoInner(true);
  // The 99 is a filler that no expected effect equals, so the check below also proves that
  // DoDragDrop wrote a result.
  DWORD effect = 99;
  EXPECT_EQ(DoDragDrop(data, &source, DROPEFFECT_COPY | DROPEFFECT_MOVE, &effect), DRAGDROP_S_DROP);
  EXPECT_EQ(effect, DROPEFFECT_MOVE);
  // The first move into the child enters the target, the second is "over", and the release drops.
  // No "leave" comes before a drop.
  EXPECT_EQ(target.calls, (std::vector<std::string>{"enter", "over", "drop"}));
  EXPECT_TRUE(target.offered);
  // The target gets screen coordinates, so the last queued point, given in the child's client
  // coordinates, is converted before comparing.
  POINT expected{40, 40};
  ClientToScreen(inner, &expected);
  EXPECT_EQ(target.dropPoint.x, expected.x);
  EXPECT_EQ(target.dropPoint.y, expected.y);
  // Feedback went with every move: none over "from", move over "to".
  ASSERT_FALSE(source.feedback.empty());
  EXPECT_EQ(source.feedback.front(), DROPEFFECT_NONE);
  EXPECT_EQ(source.feedback.back(), DROPEFFECT_MOVE);
  // The drag must not keep the mouse captured once it has ended.
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(ModalDragTest, EscapeCancelsAndLeavesTheTarget) {
  target.answer = DROPEFFECT_COPY;
  ASSERT_EQ(RegisterDragDrop(to, &target), S_OK);
  PlainSource source;
  // The button stays down, so the Escape queued after the moves is what ends the drag. The target
  // already entered must then hear "leave", and the effect becomes none.
  QueueDragIntoInner(false);
  Tap(VK_ESCAPE);
  DWORD effect = 99;
  EXPECT_EQ(DoDragDrop(data, &source, DROPEFFECT_COPY, &effect), DRAGDROP_S_CANCEL);
  EXPECT_EQ(effect, DROPEFFECT_NONE);
  EXPECT_EQ(target.calls, (std::vector<std::string>{"enter", "over", "leave"}));
}

TEST_F(ModalDragTest, ControlHeldReachesTheTargetAndAChoiceNotAllowedFallsBack) {
  target.answer = DROPEFFECT_MOVE;
  ASSERT_EQ(RegisterDragDrop(to, &target), S_OK);
  PlainSource source;
  // Control goes down before the drag so that it is part of the key state passed to each callback.
  Key(VK_CONTROL, true);
  QueueDragIntoInner(true);
  DWORD effect = 99;
  // The target answers move but the source allows only copy. The drop still takes place, with copy
  // as the reported effect.
  EXPECT_EQ(DoDragDrop(data, &source, DROPEFFECT_COPY, &effect), DRAGDROP_S_DROP);
  EXPECT_EQ(effect, DROPEFFECT_COPY);  // move is not allowed
  EXPECT_TRUE(target.lastKeys & MK_CONTROL);
  Key(VK_CONTROL, false);
  Pump();
}

TEST_F(ModalDragTest, DisabledOrRevokedWindowsTakeNothing) {
  target.answer = DROPEFFECT_COPY;
  ASSERT_EQ(RegisterDragDrop(to, &target), S_OK);
  // Disabling the parent also shuts out a drag over its child. With no target to take it, the
  // release counts as a cancel even though the source answered with a drop.
  EnableWindow(to, FALSE);
  PlainSource source;
  QueueDragIntoInner(true);
  DWORD effect = 99;
  EXPECT_EQ(DoDragDrop(data, &source, DROPEFFECT_COPY, &effect), DRAGDROP_S_CANCEL);
  EXPECT_TRUE(target.calls.empty());
  EnableWindow(to, TRUE);
  EXPECT_EQ(RevokeDragDrop(to), S_OK);
  EXPECT_EQ(RevokeDragDrop(to), DRAGDROP_E_NOTREGISTERED);
  // Back at the starting count, so revoking released what registering had taken.
  EXPECT_EQ(target.refs, 1u);
  // The same drag again, now with the window enabled but unregistered, so this time the missing
  // registration alone accounts for the cancel.
  QueueDragIntoInner(true);
  EXPECT_EQ(DoDragDrop(data, &source, DROPEFFECT_COPY, &effect), DRAGDROP_S_CANCEL);
  EXPECT_TRUE(target.calls.empty());
}

TEST(UriListTest, OnlyLocalFileUrisBecomePaths) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> paths;
  };
  // Hosts count as local when empty, "localhost" or the name passed in, here "box". Climbing is
  // judged on whole elements after decoding: "%2e%2e" is refused like "..", while "..a" is an
  // ordinary name. An escape that is cut short or decodes to a control character drops its whole
  // URI, and other bytes pass through as they are, so %C3%A9 becomes the two bytes C3 A9.
  const std::vector<Case> cases = {
      {"two files, CR LF", "file:///tmp/a.txt\r\nfile:///tmp/b%20c.png\r\n", {"/tmp/a.txt", "/tmp/b c.png"}},
      {"bare LF, no final end", "file:///a\nfile:///b", {"/a", "/b"}},
      {"comments and blank lines", "# from a file manager\r\n\r\nfile:///a\r\n", {"/a"}},
      {"localhost and this host", "file://localhost/a\r\nfile://box/b\r\n", {"/a", "/b"}},
      {"another machine", "file://elsewhere/a\r\n", {}},
      {"other schemes", "http://example.com/a\r\nsmb://srv/share/b\r\n/plain/path\r\n", {}},
      {"climbing elements", "file:///tmp/%2e%2e/etc/passwd\r\nfile:///tmp/../x\r\nfile:///tmp/..a\r\n", {"/tmp/..a"}},
      {"control characters and NUL", "file:///a%0Ab\r\nfile:///a%00b\r\nfile:///a%7Fb\r\n", {}},
      {"malformed escapes", "file:///a%2\r\nfile:///a%zz\r\n", {}},
      {"UTF-8 escapes", "file:///tmp/%C3%A9t%C3%A9\r\n", {"/tmp/\xC3\xA9t\xC3\xA9"}},
      {"query and fragment cut", "file:///a.txt?x=1\r\nfile:///b.txt#top\r\n", {"/a.txt", "/b.txt"}},
      {"relative after the host", "file://\r\nfile:a\r\n", {}},
  };
  // The text goes in as pointer and length, so the reader has no need of an ending 0.
  for (const Case& c : cases)
    EXPECT_EQ(LocalPathsOfUriList(c.text.data(), c.text.size(), "box"), c.paths) << c.what;
}

}  // namespace
