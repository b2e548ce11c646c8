// The document frame on the window layer: opening, adding, re-reading,
// removing and renaming files, the order of its hooks, the save question
// that keeps everything when cancelled, a file that fails to load, and the
// thumbnail panel told of every change.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "bitmapqorl/commands/document_frame.h"
#include "qorltools/framework/dockable_pane.h"
#include "command_test_support.h"

namespace fs = std::filesystem;

namespace {

using namespace command_test;

// Casting to char keeps one byte per wide character, so this suits only the plain ASCII names and
// paths used here; a null pointer gives an empty string.
std::string Narrow(const String& s) {
  std::string out;
  for (const wchar_t* p = s; p != nullptr && *p != 0; ++p) out += char(*p);
  return out;
}
// Logged names drop the folder, because mkdtemp gives each test a different one and the expected
// logs are fixed text.
std::string Base(const String& path) { return fs::path(Narrow(path)).filename().string(); }

// A list that tracks files without ever holding a document: reading gives null, so there is
// nothing for DeleteDocument to free.
class TestList : public CDocumentFileList {
 public:
  TestList() : CDocumentFileList(4) {}
  // Emptied here while the object is still a TestList; once the base destructor runs, virtual
  // calls no longer reach these overrides.
  ~TestList() override { RemoveAll(); }

 protected:
  void DeleteDocument(void*) const override {}
  const void* ReadDocument(const DocumentFileInfo*, unsigned int, CWnd*) const override { return nullptr; }
  CLayerBitmap* GetDocumentBitmap(const DocumentFileInfo*, const CSize&, unsigned int, CWnd*) const override {
    return nullptr;
  }
};

// The thumbnail panel: a docking pane that logs what the frame tells it.
class LogPanel : public CCustomDockablePane, public CDocumentFilePanel {
 public:
  // The panel writes into the frame's own log, so its entries fall in true order between the
  // frame's hooks. The vector is held by reference and must outlive the pane.
  explicit LogPanel(std::vector<std::string>& log) : m_log(log) {}
  void InsertFile(const String& path, int position) override {
    m_log.push_back("panel insert " + Base(path) + " " + std::to_string(position));
  }
  void InvalidateFile(const String& path, void*) override { m_log.push_back("panel invalidate " + Base(path)); }
  void RemoveFile(const String& path) override { m_log.push_back("panel remove " + Base(path)); }
  void RenameFile(const String& from, const String& to) override {
    m_log.push_back("panel rename " + Base(from) + " " + Base(to));
  }
  void SetCurrentFile(const String& path) override { m_log.push_back("panel current " + Base(path)); }
  void FilesChanged() override { m_log.push_back("panel refill"); }
  void EndTask(bool wait) override { m_log.push_back(wait ? "panel end wait" : "panel end"); }

 private:
  std::vector<std::string>& m_log;
};

// A frame whose hooks, save question and loads are logged; loads fail for
// the names in failing.
class DocFrame : public CDocumentFrameWnd {
 public:
  // Create runs in the constructor body, when log is already built and virtual calls reach the
  // DocFrame overrides. The mode is set first so that it is in force while the window is created.
  explicit DocFrame(unsigned int mode = 0) {
    UseTestPreferences();
    SetFlag(mode, true);
    Create(nullptr, L"Documents", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 300, 200));
  }
  // The window must go while log and the overrides still exist, since closing it makes the panel
  // write one more entry.
  ~DocFrame() override { DestroyWindow(); }
  // Empty so that the end of the window does not delete the object: the tests hold frames on the
  // stack or in a unique_ptr.
  void PostNcDestroy() override {}

  // Logs "ask" even for an unmodified document, where it returns CMD_OK at once. The entry
  // therefore means that the frame reached the question, and answer counts only after
  // SetModifiedFlag(true).
  CommandResult AskForSave(int, int) override {
    log.push_back("ask");
    return IsModified() ? answer : CMD_OK;
  }
  // Swapping leaves the log empty, so the next expectation sees only what happened since this
  // call.
  std::vector<std::string> Take() {
    std::vector<std::string> taken;
    taken.swap(log);
    return taken;
  }
  std::string Title() {
    std::wstring t = GetWindowText();
    return std::string(t.begin(), t.end());
  }

  std::vector<std::string> log;
  // Bare file names such as "b.png", compared with Base of the path being loaded.
  std::set<std::string> failing;
  CommandResult answer = CMD_CANCELLED;

 protected:
  void AddCommands() override {}
  // Only panel 0 exists. The pane is created as a child of this frame, then registered under 0,
  // and only then attached, because attaching refers to it by that number.
  bool CreatePanel(unsigned int id) override {
    if (id != 0) return false;
    auto* pane = new LogPanel(log);
    pane->Create(L"Thumbnails", this, CRect(0, 0, 120, 200), TRUE, 0x100, WS_CHILD | WS_VISIBLE | CBRS_LEFT);
    InsertPanel(0, pane, new CDockControl(nullptr));
    GetFramePanels()->AttachPanelToWnd(0, false, CBRS_ALIGN_LEFT);
    return true;
  }
  void OnBeforeClosingFile() override { log.push_back("before closing"); }
  void OnAfterClosingFile() override { log.push_back("after closing"); }
  void OnBeforeLoadingFile(const CFileNameSpec& s) override { log.push_back("before loading " + Base(s)); }
  void OnLoadingFileFailed(const CFileNameSpec& s) override { log.push_back("failed " + Base(s)); }
  void OnAfterLoadingFile(const CFileNameSpec& s) override { log.push_back("after loading " + Base(s)); }
  void OnFilesRemoved() override { log.push_back("files removed"); }
  void OnInsertFile(const CFileNameSpec& s, unsigned int) override { log.push_back("inserted " + Base(s)); }
  void OnRemoveFile(const String& p) override { log.push_back("removing " + Base(p)); }
  void OnRenameFile(const String& a, const String& b) override { log.push_back("renaming " + Base(a) + " " + Base(b)); }
  // An empty file name means that no file is current; it is logged as "(none)" so that the entry
  // stays visible.
  void OnSetCurrentFilePath(const CFileNameSpec& s) override {
    log.push_back("current " + (s.GetFileName().IsEmpty() ? std::string("(none)") : Base(s)));
  }
  bool OnSetEmptyFile() override {
    log.push_back("clear view");
    return true;
  }
  CDocumentFileList* CreateDocumentList() override { return new TestList; }
  // Logged before the outcome is decided, so a failing file leaves a "load" entry too. With
  // "b.png" in failing, count gives 1 and the load returns false.
  bool LoadCurrentFile(const CFileNameSpec& s, bool reload) override {
    log.push_back(std::string(reload ? "reload " : "load ") + Base(s));
    return failing.count(Base(s)) == 0;
  }
};

class DocumentFrameTest : public ::testing::Test {
 protected:
  // mkdtemp rewrites the X's in place, hence the writable array. The files hold a single byte and
  // are no images: loading is simulated, and only their presence on disk matters.
  void SetUp() override {
    char pattern[] = "/tmp/docframe-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_folder = pattern;
    for (const char* name : {"a.png", "b.png", "c.png"}) std::ofstream(m_folder + "/" + name) << "x";
  }
  void TearDown() override {
    std::error_code error;
    // The error_code form reports a failure instead of throwing, so a leftover folder does not
    // fail a test.
    fs::remove_all(m_folder, error);
  }
  // Does not check the disk, so it can also name files that do not exist, such as "missing.png".
  CFileNameSpec Spec(const char* name) { return CFileNameSpec(String((m_folder + "/" + name).c_str()), 0); }
  std::string m_folder;
};

using Log = std::vector<std::string>;

TEST_F(DocumentFrameTest, SwitchingFilesRunsTheHooksInOrder) {
  DocFrame frame;
  EXPECT_EQ(frame.OpenFile(Spec("a.png"), 0), 0u);
  EXPECT_EQ(frame.Title(), "a.png");
  ASSERT_EQ(frame.OpenFile(Spec("b.png"), OPEN_ADD), 1u);  // only added
  EXPECT_EQ(frame.GetCurrentFileName(), String(L"a.png"));
  frame.Take();
  // The second argument asks for the save question: "ask" appears here, but not in the next test,
  // which passes false.
  EXPECT_EQ(frame.SetCurrentFile(Spec("b.png"), true, false), 1u);
  // The question falls between the two closing hooks, where a cancel can still stop the switch.
  // The current file is cleared before the load and set again only after it succeeds, with the
  // panel told last.
  EXPECT_EQ(frame.Take(), (Log{"before closing", "ask", "after closing", "current (none)", "before loading b.png",
                               "load b.png", "after loading b.png", "current b.png", "panel current b.png"}));
  EXPECT_EQ(frame.Title(), "b.png");
}

TEST_F(DocumentFrameTest, AFileThatFailsToLoadLeavesTheListAndThePanel) {
  DocFrame frame;
  frame.OpenFile(Spec("a.png"), 0);
  frame.OpenFile(Spec("b.png"), OPEN_ADD);
  frame.failing.insert("b.png");
  frame.Take();
  // 0xFFFFFFFF is the "no index" result, since 0 is a valid position.
  EXPECT_EQ(frame.SetCurrentFile(Spec("b.png"), false, false), 0xFFFFFFFFu);
  EXPECT_EQ(frame.Take(), (Log{"before closing", "after closing", "current (none)", "before loading b.png",
                               "load b.png", "removing b.png", "panel end", "panel remove b.png", "failed b.png"}));
  EXPECT_EQ(frame.GetFileNbr(), 1u);
  // a.png is still listed but was closed before b.png was tried, and nothing selects it again.
  EXPECT_TRUE(frame.GetCurrentFilePath().GetFileName().IsEmpty());
}

TEST_F(DocumentFrameTest, AddingShowsThePanelWhenTheModeAsksForIt) {
  DocFrame frame(DOCFRAME_AUTO_THUMBNAILS);
  ASSERT_NE(frame.GetDockableFilePane(), nullptr);
  // Hidden first, so that only the OpenFile calls below can bring it back.
  frame.ShowThumbnails(PANEL_HIDE);
  frame.OpenFile(Spec("a.png"), 0);
  EXPECT_FALSE(frame.AreThumbnailsShown());
  frame.OpenFile(Spec("b.png"), OPEN_ADD);
  EXPECT_TRUE(frame.AreThumbnailsShown());
  EXPECT_EQ(Base(frame.GetCurrentFilePath().GetFileName()), "a.png");
  EXPECT_EQ(frame.OpenFile(Spec("missing.png"), OPEN_ADD), 0xFFFFFFFFu);
  EXPECT_EQ(frame.GetFileNbr(), 2u);
  EXPECT_FALSE(frame.InsertFile(Spec("a.png"), false, nullptr, 0xFFFFFFFFu));  // listed already
  // Inserting at 0 puts c.png ahead of a.png, which stays the current file's name but no longer
  // has index 0.
  EXPECT_TRUE(frame.InsertFile(Spec("c.png"), false, nullptr, 0));
  EXPECT_EQ(Base(frame.GetFilePath(0)), "c.png");
}

TEST_F(DocumentFrameTest, ACancelledSaveQuestionKeepsEverything) {
  DocFrame frame;
  frame.OpenFile(Spec("a.png"), 0);
  frame.SetModifiedFlag(true);
  frame.answer = CMD_CANCELLED;
  frame.Take();
  EXPECT_EQ(frame.OpenFile(Spec("b.png"), 0), 0u);  // the current file's index
  // Nothing follows the question: no "after closing", no load, no word to the panel. The returned
  // 0 alone would not show that b.png was refused.
  EXPECT_EQ(frame.Take(), (Log{"before closing", "ask"}));
  EXPECT_EQ(frame.GetFileNbr(), 1u);
  EXPECT_EQ(frame.Title(), "a.png");
  EXPECT_EQ(Base(frame.GetCurrentFilePath().GetFileName()), "a.png");
  // Here the third argument is true, so the cancelled question blocks the removal as well.
  EXPECT_FALSE(frame.RemoveFile(Spec("a.png"), true, true));
  EXPECT_EQ(frame.GetFileNbr(), 1u);
}

TEST_F(DocumentFrameTest, OpeningTheCurrentFileWithReloadClearsTheViewAndLoadsItAgain) {
  DocFrame frame;
  frame.OpenFile(Spec("a.png"), 0);
  frame.Take();
  EXPECT_EQ(frame.OpenFile(Spec("a.png"), OPEN_RELOAD | OPEN_RELOAD_ARGUMENT), 0u);
  const Log log = frame.Take();
  // Guards the indexing below; the reload entry is searched for because its exact place is not
  // fixed here.
  ASSERT_GE(log.size(), 3u);
  EXPECT_EQ(log[0], "panel invalidate a.png");
  EXPECT_EQ(log[1], "clear view");
  EXPECT_NE(std::find(log.begin(), log.end(), "reload a.png"), log.end());
  // Opening the only file again with no flag makes it current after the
  // save question.
  EXPECT_EQ(frame.OpenFile(Spec("a.png"), 0), 0u);
  const Log again = frame.Take();
  EXPECT_EQ(again.front(), "ask");
  EXPECT_NE(std::find(again.begin(), again.end(), "load a.png"), again.end());
}

TEST_F(DocumentFrameTest, RemovingTheCurrentFileSelectsTheNextOrEmptiesTheView) {
  DocFrame frame;
  frame.OpenFile(Spec("a.png"), 0);
  frame.OpenFile(Spec("b.png"), OPEN_ADD);
  frame.OpenFile(Spec("c.png"), OPEN_ADD);
  frame.SetCurrentFile(Spec("b.png"), false, false);
  // With a, b, c listed, b.png leaves index 1 and c.png moves into it. Removing c.png then leaves
  // nothing at index 1, so the choice wraps to index 0.
  EXPECT_TRUE(frame.RemoveFile(Spec("b.png"), true, false));
  EXPECT_EQ(Base(frame.GetCurrentFilePath().GetFileName()), "c.png");  // took its place
  EXPECT_TRUE(frame.RemoveFile(Spec("c.png"), true, false));
  EXPECT_EQ(Base(frame.GetCurrentFilePath().GetFileName()), "a.png");  // it was last: the first
  EXPECT_FALSE(frame.RemoveFile(Spec("c.png"), true, false));          // no longer listed
  frame.Take();
  EXPECT_TRUE(frame.RemoveFile(Spec("a.png"), true, false));
  EXPECT_EQ(frame.Take(), (Log{"removing a.png", "panel end", "panel remove a.png", "clear view", "current (none)"}));
  EXPECT_EQ(frame.GetFileNbr(), 0u);
  EXPECT_EQ(frame.Title(), "");
}

TEST_F(DocumentFrameTest, RenamingTheCurrentFileChangesTheTitle) {
  DocFrame frame;
  frame.OpenFile(Spec("a.png"), 0);
  frame.OpenFile(Spec("b.png"), OPEN_ADD);
  EXPECT_TRUE(frame.RenameFile(Spec("b.png"), Spec("d.png")));
  EXPECT_EQ(frame.Title(), "a.png");
  EXPECT_EQ(Base(frame.GetFilePath(1)), "d.png");
  EXPECT_TRUE(frame.RenameFile(Spec("a.png"), Spec("e.png")));
  EXPECT_EQ(frame.Title(), "e.png");
  frame.Take();
  // x.png is neither listed nor on disk, yet the call succeeds and both the hook and the panel
  // hear of it.
  EXPECT_TRUE(frame.RenameFile(Spec("x.png"), Spec("y.png")));  // not listed: still told
  EXPECT_EQ(frame.Take(), (Log{"renaming x.png y.png", "panel rename x.png y.png"}));
}

TEST_F(DocumentFrameTest, DestructionStopsThePanelAndEmptiesTheList) {
  auto frame = std::make_unique<DocFrame>();
  frame->OpenFile(Spec("a.png"), 0);
  frame->Take();
  // Destroyed by hand so that the object can still be inspected; its destructor calls
  // DestroyWindow once more afterwards.
  frame->DestroyWindow();
  // The panel is stopped with wait set and before anything else is logged, unlike the plain "panel
  // end" when a single file is removed.
  EXPECT_EQ(frame->log.front(), "panel end wait");
  EXPECT_EQ(frame->GetFileNbr(), 0u);
}

}  // namespace
