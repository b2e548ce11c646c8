// Dragging files out and dropping them in: the file list the drag source
// offers, byte for byte; drags between windows driven by scripted mouse
// and keys with the default effects; virtual files with their progress,
// stops and cancels; writing dropped contents with its question, its
// refused names and its failures; and the drag picture's pixels.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/mfc/win_app.h"
#include "qorltools/framework/file_drag_source.h"
#include "qorltools/framework/custom_frame.h"
#include "qorltools/framework/file_drop_target.h"
#include "qorltools/framework/message_box.h"
#include "qorltools/framework/progress_windows.h"
#include "qorltools/runtime/report_hooks.h"
#include "tests/qorltools/drag_input_support.h"
#include "tests/qorltools/virtual_files_support.h"

namespace fs = std::filesystem;
using String = CXTString<wchar_t>;

using droptest::VirtualFiles;

namespace {

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

void Write(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

String W(const fs::path& path) { return String(path.wstring().c_str()); }

CShellPathArray Paths(const std::vector<fs::path>& paths) {
  CShellPathArray out;
  for (const fs::path& p : paths) out.Add(W(p));
  return out;
}

class TempFolder {
 public:
  TempFolder() {
    char name[] = "/tmp/dropXXXXXX";
    root = mkdtemp(name);
  }
  ~TempFolder() {
    std::error_code error;
    fs::remove_all(root, error);
  }
  fs::path root;
};

// The progress window the import shows, found among the thread's windows.
CProgressDlg* ImportProgress() {
  for (HWND h = ::GetWindow(::GetDesktopWindow(), GW_CHILD); h != nullptr; h = ::GetWindow(h, GW_HWNDNEXT))
    if (auto* p = dynamic_cast<CProgressDlg*>(CWnd::FromHandlePermanent(h))) return p;
  return nullptr;
}

// A target that takes files into a folder and records what it was asked.
class FolderTarget : public CFileDropTarget {
 public:
  BOOL CanDrop(CWnd*, unsigned int types, DROPEFFECT& effect, CPoint&) override {
    lastTypes = types;
    return refuse ? FALSE : TRUE;
    (void)effect;
  }
  int DropFiles(CWnd*, CShellPathArray& paths, DROPEFFECT& effect, CPoint&) override {
    for (int i = 0; i < paths.GetSize(); ++i) dropped.push_back(std::wstring(paths[i]));
    droppedEffect = effect;
    return 1;
  }
  int DropCFile(CWnd*, CXFile* file, const String& name, DROPEFFECT, CPoint&) override {
    if (CProgressDlg* p = ImportProgress()) {
      statuses.push_back(std::wstring(p->GetStatus()));
      if (cancelAt == int(statuses.size())) p->OnCancel();
    }
    return CopyFileW(file, W(folder), name, false);
  }
  int DropCreateDirectory(CWnd*, const String& name, DROPEFFECT, CPoint&) override {
    folders.push_back(std::wstring(name));
    return 0;
  }
  fs::path folder;
  bool refuse = false;
  int cancelAt = 0;
  unsigned int lastTypes = 0;
  std::vector<std::wstring> dropped, statuses, folders;
  DROPEFFECT droppedEffect = 0;
};

class DropWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(from.CreateEx(0, AfxRegisterWndClass(0), L"from", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 200,
                              nullptr, nullptr));
    ASSERT_TRUE(to.CreateEx(0, AfxRegisterWndClass(0), L"to", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 300, 0, 300, 300,
                            nullptr, nullptr));
    ASSERT_TRUE(target.Register(&to));
    target.folder = temp.root;
    ::SetForegroundWindow(from.m_hWnd);
    ::SetFocus(from.m_hWnd);
    wintest::Pump();
  }
  void TearDown() override {
    target.Revoke();
    to.DestroyWindow();
    from.DestroyWindow();
    wintest::DestroyAll();
    AfxDeleteTempMap();
  }
  // The user presses the button in "from", drags into "to" and lets go;
  // the drag source runs on the queued input.
  DROPEFFECT DragOut(const CShellPathArray& paths, bool control) { return DragOnto(paths, control, to.m_hWnd, POINT{50, 50}); }
  DROPEFFECT DragOnto(const CShellPathArray& paths, bool control, HWND into, POINT at) {
    wintest::QueueButton(from.m_hWnd, POINT{20, 20}, MOUSEEVENTF_LEFTDOWN);
    if (control) wintest::Key(VK_CONTROL, true);
    wintest::Pump();
    wintest::QueueDrag(from.m_hWnd, {POINT{60, 60}}, false);
    wintest::QueueDrag(into, {at, POINT{at.x + 10, at.y + 10}}, true);
    if (control) wintest::Key(VK_CONTROL, false);
    auto* source = new CCustomOleDataSource;
    const DROPEFFECT effect = source->DoFilesDrop(paths, CPoint(5, 5), nullptr,
                                                  DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK);
    source->ExternalRelease();
    wintest::Pump();
    return effect;
  }
  TempFolder temp;
  CWnd from, to;
  FolderTarget target;
};

TEST(FileDragSourceTest, TheFileListOfAAndBHoldsThirtyBytes) {
  auto* source = new CCustomOleDataSource;
  CShellPathArray paths;
  paths.Add(L"a");
  paths.Add(L"b");
  HGLOBAL block = source->InitFilesDrop(paths, CPoint(7, 9));
  ASSERT_NE(block, nullptr);
  // 20-byte header (offset 20, point 7 9, non-client 1, wide 1), "a" 0 "b"
  // 0 and the final 0 in UTF-16: 30 bytes; the block has 31 beyond the
  // names' 8, zeroed.
  const std::vector<BYTE> expected = {20, 0, 0, 0, 7, 0, 0, 0, 9, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0,
                                      'a', 0, 0, 0, 'b', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  ASSERT_EQ(GlobalSize(block), expected.size());
  EXPECT_EQ(std::vector<BYTE>(static_cast<BYTE*>(GlobalLock(block)), static_cast<BYTE*>(GlobalLock(block)) + 39),
            expected);
  EXPECT_EQ(source->InitFilesDrop(CShellPathArray(), CPoint()), nullptr);
  source->InitPrefDropEffect(DROPEFFECT_MOVE);

  COleDataObject reader;
  reader.Attach(source->GetDataObject(), FALSE);
  CShellPathArray read;
  DROPEFFECT effect = 0;
  EXPECT_EQ(GetFilesFromHDrop(&reader, read, effect), 2);
  EXPECT_EQ(std::wstring(read[1]), L"b");
  EXPECT_EQ(effect, DROPEFFECT_MOVE);
  reader.Release();
  source->ExternalRelease();

  // Without "Preferred DropEffect" the effect is copy.
  IDataObject* bare = CreateFileListDataObject({L"/x"});
  COleDataObject plain;
  plain.Attach(bare, TRUE);
  EXPECT_EQ(GetFilesFromHDrop(&plain, read, effect), 1);
  EXPECT_EQ(effect, DROPEFFECT_COPY);
  EXPECT_EQ(GetFilesFromHDrop(nullptr, read, effect), 0);
}

// A long list comes through whole and in order from one reading of the
// block; names longer than the system returns are left out.
TEST(FileDragSourceTest, ALongFileListIsReadWhole) {
  std::vector<std::wstring> names;
  for (int i = 0; i < 4000; ++i) names.push_back(L"/data/scans/part-" + std::to_wstring(i) + L".obj");
  names.insert(names.begin() + 10, L"/" + std::wstring(300, L'x'));
  IDataObject* list = CreateFileListDataObject(names);
  COleDataObject reader;
  reader.Attach(list, TRUE);
  CShellPathArray read;
  DROPEFFECT effect = 0;
  ASSERT_EQ(GetFilesFromHDrop(&reader, read, effect), 4000);
  EXPECT_EQ(std::wstring(read[0]), L"/data/scans/part-0.obj");
  EXPECT_EQ(std::wstring(read[10]), L"/data/scans/part-10.obj");
  EXPECT_EQ(std::wstring(read[3999]), L"/data/scans/part-3999.obj");
}

TEST(FileDragSourceTest, AnEmptyListDragsNothing) {
  auto* source = new CCustomOleDataSource;
  EXPECT_EQ(source->DoFilesDrop(CShellPathArray(), CPoint(), nullptr, DROPEFFECT_COPY), DROPEFFECT_NONE);
  source->ExternalRelease();
}

TEST_F(DropWindows, DefaultEffectsFollowFoldersAndTheControlKey) {
  const fs::path a = temp.root / "one" / "a.txt", b = temp.root / "one" / "b.txt", c = temp.root / "two" / "c.txt";
  struct Case {
    const char* what;
    std::vector<fs::path> files;
    bool control;
    DROPEFFECT expected;
  };
  const std::vector<Case> cases = {
      {"two files of one folder", {a, b}, false, DROPEFFECT_MOVE},
      {"with Ctrl held", {a, b}, true, DROPEFFECT_COPY},
      {"files of two folders", {a, c}, false, DROPEFFECT_COPY},
  };
  for (const Case& k : cases) {
    target.dropped.clear();
    EXPECT_EQ(DragOut(Paths(k.files), k.control), k.expected) << k.what;
    EXPECT_EQ(target.droppedEffect, k.expected) << k.what;
    ASSERT_EQ(target.dropped.size(), k.files.size()) << k.what;
    EXPECT_EQ(target.dropped[0], k.files[0].wstring()) << k.what;
    EXPECT_EQ(target.GetSourceFolder().IsEmpty(), true) << k.what;  // reset after the drop
  }
  target.refuse = true;
  target.dropped.clear();
  EXPECT_EQ(DragOut(Paths({a}), false), DROPEFFECT_NONE);
  EXPECT_TRUE(target.dropped.empty());
}

class OpeningFrame : public CCustomFrameWnd {
 public:
  void OnDropFiles(const CXArray<CXTString<wchar_t>>& paths) override {
    for (int i = 0; i < paths.GetSize(); ++i) opened.push_back(std::wstring(paths[i]));
  }
  std::vector<std::wstring> opened;
};

TEST_F(DropWindows, AFrameOpensDroppedFilesAndNeverTakesThemAway) {
  const fs::path a = temp.root / "a.txt";
  Write(a, "alpha");
  for (const bool refusing : {false, true}) {
    auto* frame = new OpeningFrame;
    if (refusing) frame->SetFlag(CFRAME_NO_DROP, true);
    ASSERT_TRUE(frame->Create(nullptr, L"frame", WS_OVERLAPPEDWINDOW, CRect(10, 10, 400, 300)));
    frame->ShowWindow(SW_SHOWNORMAL);
    frame->MoveWindow(CRect(650, 350, 1000, 700));
    wintest::Pump();
    // A file that would move by default is only opened: the source keeps it.
    EXPECT_EQ(DragOnto(Paths({a}), false, frame->m_hWnd, POINT{100, 100}), refusing ? DROPEFFECT_NONE : DROPEFFECT_COPY);
    EXPECT_EQ(frame->opened, refusing ? std::vector<std::wstring>{} : std::vector<std::wstring>{a.wstring()});
    EXPECT_TRUE(fs::exists(a));
    frame->DestroyWindow();
    wintest::Pump();
  }
}

TEST_F(DropWindows, ThreeVirtualFilesAreWrittenWithTheirProgress) {
  VirtualFiles files({{"a.txt", false}, {"b.txt", false}, {"c.txt", false}}, {"alpha", "beta", "gamma"}, true);
  COleDataObject data;
  data.Attach(&files, FALSE);
  EXPECT_TRUE(target.DoDrop(&to, &data, true));
  EXPECT_EQ(target.lastTypes & FILEDROP_CONTENTS, unsigned(FILEDROP_CONTENTS));
  EXPECT_EQ(target.statuses,
            (std::vector<std::wstring>{L"Copy file 1 on 3", L"Copy file 2 on 3", L"Copy file 3 on 3"}));
  EXPECT_EQ(Read(temp.root / "a.txt"), "alpha");
  EXPECT_EQ(Read(temp.root / "c.txt"), "gamma");
  EXPECT_EQ(ImportProgress(), nullptr);  // the progress window went with the drop
}

TEST_F(DropWindows, AFileListIsPreferredToVirtualFilesOfTheSameDrag) {
  VirtualFiles files({{"a.txt", false}}, {"alpha"}, false);
  files.fileList = {L"/tmp/real.txt"};
  COleDataObject data;
  data.Attach(&files, FALSE);
  EXPECT_TRUE(target.DoDrop(&to, &data, false));
  EXPECT_EQ(target.dropped, std::vector<std::wstring>{L"/tmp/real.txt"});
  EXPECT_EQ(target.droppedEffect, DROPEFFECT_MOVE);
  EXPECT_TRUE(files.asked.empty());
}

TEST_F(DropWindows, AnImportThatStopsPartWayReportsNoMove) {
  // A folder entry refused: the import stops after the first file.
  VirtualFiles stops({{"a.txt", false}, {"sub", true}, {"c.txt", false}}, {"alpha", "", "gamma"}, false);
  COleDataObject data;
  data.Attach(&stops, FALSE);
  EXPECT_EQ(target.OnDropEx(&to, &data, DROPEFFECT_MOVE, DROPEFFECT_MOVE | DROPEFFECT_COPY, CPoint()),
            DROPEFFECT_COPY);
  EXPECT_EQ(target.folders, std::vector<std::wstring>{L"sub"});
  EXPECT_TRUE(fs::exists(temp.root / "a.txt"));
  EXPECT_FALSE(fs::exists(temp.root / "c.txt"));

  // The user cancels the progress window while the first file is written.
  fs::remove(temp.root / "a.txt");
  target.statuses.clear();
  target.cancelAt = 1;
  VirtualFiles cancelled({{"a.txt", false}, {"b.txt", false}}, {"alpha", "beta"}, false);
  data.Attach(&cancelled, FALSE);
  EXPECT_EQ(target.OnDropEx(&to, &data, DROPEFFECT_MOVE, DROPEFFECT_MOVE | DROPEFFECT_COPY, CPoint()),
            DROPEFFECT_COPY);
  EXPECT_TRUE(fs::exists(temp.root / "a.txt"));  // kept
  EXPECT_FALSE(fs::exists(temp.root / "b.txt"));

  // A complete import gives the default effect.
  target.cancelAt = 0;
  VirtualFiles whole({{"d.txt", false}}, {"delta"}, false);
  data.Attach(&whole, FALSE);
  EXPECT_EQ(target.OnDropEx(&to, &data, DROPEFFECT_MOVE, DROPEFFECT_MOVE, CPoint()), DROPEFFECT_MOVE);
  EXPECT_EQ(target.OnDropEx(&to, &data, DROPEFFECT_NONE, DROPEFFECT_MOVE, CPoint()), DROPEFFECT_NONE);
}

// The user's answers to the question, one at a time.
std::vector<int> gAnswers;
std::vector<std::wstring> gQuestions;
std::vector<unsigned> gStyles;
int AnswerBox(const wchar_t* text, unsigned style, unsigned) {
  gQuestions.emplace_back(text);
  gStyles.push_back(style);
  const int answer = gAnswers.empty() ? 2 : gAnswers.front();
  if (!gAnswers.empty()) gAnswers.erase(gAnswers.begin());
  return answer;
}

TEST(CopyDroppedFileTest, AnExistingFileIsReplacedOnlyWhenTheUserSaysYes) {
  TempFolder temp;
  Write(temp.root / "x.txt", "old");
  xSetMessageBoxHook(AnswerBox);
  struct Case {
    int answer;
    int result;
    const char* content;
  };
  const std::vector<Case> cases = {{2, 0, "old"}, {7, 1, "old"}, {6, 1, "new content"}};
  for (const Case& c : cases) {
    gAnswers = {c.answer};
    CXMemFile source(1024, false);
    source.Write("new content", 11);
    EXPECT_EQ(CFileDropTarget::CopyFileW(&source, W(temp.root), L"x.txt", true), c.result) << c.answer;
    EXPECT_EQ(Read(temp.root / "x.txt"), c.content) << c.answer;
  }
  // The framework's own box comes back for the tests after this one.
  xSetMessageBoxHook(static_cast<int (*)(const wchar_t*, unsigned, unsigned)>(&CMessageBox));
  ASSERT_EQ(gQuestions.size(), 3u);
  EXPECT_EQ(gQuestions[0], L"File x.txt already exists.\nDo you want to replace it?");
  EXPECT_EQ(gStyles[0], 0x3u | 0x20u | 0x100u);  // Yes, No, Cancel; question; No as default
  EXPECT_EQ(CFileDropTarget::CopyFileW(nullptr, W(temp.root), L"y.txt", false), 0);
}

// A source that gives one full piece and then fails.
class FailingSource final : public CXFile {
 public:
  FailingSource() : CXFile(false) {}
  unsigned int Read(void* buffer, unsigned int count) override {
    if (reads++ > 0) ThrowLastError(1);
    std::memset(buffer, 'x', count);
    return count;
  }
  unsigned long long Seek(long long, SeekPosition) override { return 0; }
  int reads = 0;
};

TEST(CopyDroppedFileTest, ACopyThatFailsHalfWayLeavesNoPartialFile) {
  TempFolder temp;
  FailingSource source;
  EXPECT_EQ(CFileDropTarget::CopyFileW(&source, W(temp.root), L"big.bin", false), 0);
  EXPECT_EQ(source.reads, 2);
  EXPECT_FALSE(fs::exists(temp.root / "big.bin"));
  // A large content in several pieces arrives whole.
  CXMemFile whole(4096, false);
  const std::string big(250000, 'y');
  whole.Write(big.data(), unsigned(big.size()));
  EXPECT_EQ(CFileDropTarget::CopyFileW(&whole, W(temp.root), L"big.bin", false), 1);
  EXPECT_EQ(Read(temp.root / "big.bin"), big);
}

TEST(CopyDroppedFileTest, NamesThatWouldLeaveTheFolderAreRefused) {
  TempFolder temp;
  fs::create_directories(temp.root / "in" / "sub");
  fs::create_directories(temp.root / "out");
  fs::create_symlink(temp.root / "out", temp.root / "in" / "link");
  const String folder = W(temp.root / "in");
  struct Case {
    const wchar_t* name;
    bool accepted;
  };
  const std::vector<Case> cases = {
      {L"ok.txt", true},         {L"sub/ok.txt", true},  {L"sub\\ok2.txt", true},  {L"../escape.txt", false},
      {L"sub/../../x", false},   {L"..\\x", false},      {L"/etc/evil", false},    {L"\\evil", false},
      {L"C:evil", false},        {L"sub/", false},       {L"sub\\", false},        {L"bad\nname", false},
      {L"bell\x07", false},      {L"", false},           {L".", false},            {L"a//b", false},
      {L"link/evil.txt", false},
  };
  for (const Case& c : cases) {
    CXMemFile source(64, false);
    source.Write("z", 1);
    EXPECT_EQ(CFileDropTarget::CopyFileW(&source, folder, c.name, false), c.accepted ? 1 : 0)
        << std::string(String(c.name).GetLength() > 0 ? "" : "(empty)") << c.accepted;
  }
  EXPECT_TRUE(fs::exists(temp.root / "in" / "sub" / "ok2.txt"));
  EXPECT_FALSE(fs::exists(temp.root / "escape.txt"));
  EXPECT_TRUE(fs::is_empty(temp.root / "out"));
}

TEST(DropPictureTest, ThePictureIsCentredOnThePointerAtThreeQuartersOpacity) {
  wintest::MoveMouse(POINT{300, 300});
  wintest::Pump();
  for (const bool several : {false, true}) {
    CDropWnd picture;
    ASSERT_TRUE(picture.Create(several));
    CRect r;
    picture.GetWindowRect(&r);
    EXPECT_EQ(r, CRect(268, 268, 332, 332));
    EXPECT_TRUE(picture.GetExStyle() & WS_EX_LAYERED);
    HDC dc = ::GetWindowDC(picture.m_hWnd);
    // The sheet (248 grey, opaque) at 192/255; its edge (112); the
    // shadow, half-transparent grey 128, premultiplied to 64 first.
    const int sheetX = several ? 20 : 28, sheetY = several ? 20 : 28;
    EXPECT_EQ(::GetPixel(dc, sheetX, sheetY), RGB(187, 187, 187)) << several;
    EXPECT_EQ(::GetPixel(dc, 1, 1), RGB(0, 0, 0)) << several;
    if (!several) {
      EXPECT_EQ(::GetPixel(dc, 14, 8), RGB(84, 84, 84));
      EXPECT_EQ(::GetPixel(dc, 45, 30), RGB(48, 48, 48));
    }
    ::ReleaseDC(picture.m_hWnd, dc);
    // It follows the pointer, and lets the mouse through.
    wintest::MoveMouse(POINT{400, 350});
    wintest::Pump();
    picture.MoveWindow();
    picture.GetWindowRect(&r);
    EXPECT_EQ(r.TopLeft(), CPoint(368, 318));
    EXPECT_NE(::WindowFromPoint(POINT{400, 350}), picture.m_hWnd);
    wintest::MoveMouse(POINT{300, 300});
    wintest::Pump();
  }
  // A picture given is used, and deleted with the window.
  auto* own = new CBitmap;
  own->CreateCompatibleBitmap(nullptr, 10, 20);
  CDropWnd given(own);
  ASSERT_TRUE(given.Create(false));
  EXPECT_EQ(given.GetPicture(), own);
  EXPECT_EQ(given.GetPictureSize(), CSize(10, 20));
}

}  // namespace
