// Files dragged from another X11 client onto a shown window (XDND), and the
// clipboard's file list as other clients read it, under a private Xvfb.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/mfc/ole_classes.h"
#include "platform/win32/display_x11.h"
#include "platform/win32/drag_drop.h"
#include "platform/win32/gdi.h"
#include "tests/platform/win32/window_test_support.h"
#include "tests/platform/win32/xdnd_drag_source.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#undef DestroyAll  // an X11 close-down mode, not the test helper

using namespace wintest;

namespace {

// The text of a property a selection was converted into, deleted once read.
std::string TakeProperty(Display* x, ::Window on, Atom property) {
  Atom type;
  int format;
  unsigned long n, rest;
  unsigned char* data = nullptr;
  std::string text;
  // Reads up to 65536 four-byte units from the start. The server deletes the property only when
  // that read reaches its end. The text stays empty if the read fails.
  if (XGetWindowProperty(x, on, property, 0, 1 << 16, True, AnyPropertyType, &type, &format, &n, &rest, &data) ==
          Success &&
      data != nullptr) {
    // The count is in items of the property's own format, so it equals the byte count only for
    // 8-bit data, which text is.
    text.assign(reinterpret_cast<char*>(data), n);
    XFree(data);
  }
  return text;
}

// Lives on a test's stack, so the reference counts are fixed numbers and no Release ever deletes
// it. The window must let go of it before the test returns.
class FileTarget final : public IDropTarget {
 public:
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT DragEnter(IDataObject* data, DWORD, POINTL point, DWORD* effect) override {
    entered = true;
    enteredAt = point;
    FORMATETC f{CLIPFORMAT(CF_HDROP), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM m{};
    // If the data object has no file list in global memory, paths stays empty. Otherwise the names
    // are copied into strings before the medium is freed.
    if (data->GetData(&f, &m) == S_OK) {
      paths = ReadFileList(static_cast<const BYTE*>(GlobalLock(m.hGlobal)), GlobalSize(m.hGlobal));
      ReleaseStgMedium(&m);
    }
    *effect = DROPEFFECT_COPY;
    return S_OK;
  }
  // The effect is asked for again on each move, so the copy answer has to be repeated here and in
  // Drop.
  HRESULT DragOver(DWORD, POINTL, DWORD* effect) override {
    *effect = DROPEFFECT_COPY;
    return S_OK;
  }
  HRESULT DragLeave() override {
    left = true;
    return S_OK;
  }
  HRESULT Drop(IDataObject*, DWORD, POINTL, DWORD* effect) override {
    dropped = true;
    *effect = DROPEFFECT_COPY;
    return S_OK;
  }
  std::atomic<bool> entered{false}, left{false}, dropped{false};
  POINTL enteredAt{};
  std::vector<std::wstring> paths;
};

// Shows a window taking files at (50, 60)-(250, 260), lets the source drag
// onto (120, 130) and drop, and pumps until the source hears the end.
void DragOntoWindow(DragSourceClient& source, FileTarget& target) {
  HWND top = MakeTopLevel(L"drop here", WS_POPUP | WS_VISIBLE, RECT{50, 60, 250, 260});
  // A failed ASSERT returns from this helper only; the calling test still goes on to its own
  // expectations.
  ASSERT_EQ(RegisterDragDrop(top, &target), S_OK);
  ASSERT_TRUE(source.ok());
  ::Window aware = 0;
  // The search is repeated while messages are pumped. Zero means no window that takes XDND drags
  // was found yet.
  ASSERT_TRUE(PumpUntil([&] { return (aware = source.FindAware()) != 0; }));
  source.Start(aware, 120, 130);
  // Bounds the wait, so a lost reply costs ten seconds and then failed expectations instead of a
  // hang.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!source.done && std::chrono::steady_clock::now() < end) {
    Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  source.done = true;
  // The registration ends while both the window and the caller's target still exist.
  RevokeDragDrop(top);
  DestroyWindow(top);
  Pump();
}

// Of the four URIs only the first survives: %20 becomes a space, the http entry is no file, the
// second file URI names another host, and %2e%2e decodes to a parent-directory step.
TEST(XdndDrop, FilesFromAnotherClientArriveAsAFileListOfLocalPathsOnly) {
  VirtualDisplay display;
  if (!display.open()) GTEST_SKIP() << "no X server could be started";
  FileTarget target;
  DragSourceClient source(display.name(),
                          "file:///tmp/drop%20me.txt\r\n"
                          "http://example.com/page\r\n"
                          "file://elsewhere.example/etc/passwd\r\n"
                          "file:///tmp/%2e%2e/etc/shadow\r\n");
  DragOntoWindow(source, target);
  EXPECT_TRUE(target.entered);
  EXPECT_TRUE(target.dropped);
  // The point arrives in screen coordinates. Relative to the window at (50, 60) it would have been
  // (70, 70).
  EXPECT_EQ(target.enteredAt.x, 120);
  EXPECT_EQ(target.enteredAt.y, 130);
  EXPECT_EQ(target.paths, std::vector<std::wstring>{L"/tmp/drop me.txt"});
  EXPECT_EQ(source.requestedTargets, std::vector<std::string>{"text/uri-list"});
  EXPECT_EQ(source.statusAccept, 1);
  EXPECT_EQ(source.statusAction, source.copy);
  EXPECT_EQ(source.finishedOk, 1);
  EXPECT_EQ(source.finishedAction, source.copy);
}

// The only URI offered is no file, so the refusal comes before the target's DragEnter is called,
// and the source is still told that the drag ended without success.
TEST(XdndDrop, ADragWithoutFilesIsRefused) {
  VirtualDisplay display;
  if (!display.open()) GTEST_SKIP() << "no X server could be started";
  FileTarget target;
  DragSourceClient source(display.name(), "http://example.com/only\r\n");
  DragOntoWindow(source, target);
  EXPECT_FALSE(target.entered);
  EXPECT_FALSE(target.dropped);
  EXPECT_EQ(source.statusAccept, 0);
  EXPECT_EQ(source.finishedOk, 0);
}

// Another client asks the clipboard for its targets and its file list.
TEST(XdndDrop, TheClipboardsFileListIsOfferedAsAUriList) {
  VirtualDisplay display;
  if (!display.open()) GTEST_SKIP() << "no X server could be started";
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  // A handle given to SetClipboardData belongs to the clipboard afterwards, so the test frees
  // neither this one nor the effect below.
  SetClipboardData(CF_HDROP, DragCreateFileList({L"/tmp/a b", L"/tmp/c"}, POINT{}, FALSE));
  HGLOBAL effect = GlobalAlloc(GHND, 4);
  *static_cast<DWORD*>(GlobalLock(effect)) = DROPEFFECT_MOVE;
  // This move effect is what turns the verb of the copied-files text below into "cut".
  SetClipboardData(PreferredDropEffectFormat(), effect);
  CloseClipboard();

  // A connection of its own makes the test a separate X client, although it runs on the same
  // thread as the window layer.
  Display* x = XOpenDisplay(display.name().c_str());
  ASSERT_NE(x, nullptr);
  ::Window self = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 1, 1, 0, 0, 0);
  const Atom clipboard = XInternAtom(x, "CLIPBOARD", False), into = XInternAtom(x, "TEST_INTO", False);
  // One round trip: request the conversion, pump until the answer arrives, then take the property.
  // A refusal (property None) or a timeout gives an empty string.
  auto ask = [&](const char* name) {
    XConvertSelection(x, clipboard, XInternAtom(x, name, False), into, self, CurrentTime);
    XFlush(x);
    std::string text;
    PumpUntil([&] {
      XEvent e;
      // This check does not block. Waiting inside Xlib would stop the pumping that PumpUntil does
      // between tries.
      if (!XCheckTypedWindowEvent(x, self, SelectionNotify, &e)) return false;
      if (e.xselection.property != None) text = TakeProperty(x, self, into);
      return true;
    });
    return text;
  };
  // The URI list ends every entry with CR LF, the last one included, while the copied-files form
  // below separates with LF and ends without one.
  EXPECT_EQ(ask("text/uri-list"), "file:///tmp/a%20b\r\nfile:///tmp/c\r\n");
  EXPECT_EQ(ask("x-special/gnome-copied-files"), "cut\nfile:///tmp/a%20b\nfile:///tmp/c");

  // Another client taking the clipboard takes the file list with it.
  XSetSelectionOwner(x, clipboard, self, CurrentTime);
  XFlush(x);
  EXPECT_TRUE(PumpUntil([] { return !IsClipboardFormatAvailable(CF_HDROP); }));
  XCloseDisplay(x);
}


// A second client whose window takes drops, as a file manager's would:
// it accepts copies and reads the dropped URI list.
class DropTargetClient {
 public:
  explicit DropTargetClient(const std::string& display) : x_(XOpenDisplay(display.c_str())) {}
  // The thread uses the connection, so it is joined before the display is closed. After Stop it is
  // no longer joinable and only the close remains.
  ~DropTargetClient() {
    done = true;
    if (thread_.joinable()) thread_.join();
    if (x_ != nullptr) XCloseDisplay(x_);
  }
  bool ok() const { return x_ != nullptr; }
  void Stop() {
    done = true;
    if (thread_.joinable()) thread_.join();
  }
  // Shows the window at (700, 100)-(900, 300) and serves it until done.
  void Start() {
    XSetWindowAttributes a{};
    // Keeps a window manager from moving or framing the window, so the fixed drop point stays
    // inside it.
    a.override_redirect = True;
    a.event_mask = PropertyChangeMask;
    self_ = XCreateWindow(x_, DefaultRootWindow(x_), 700, 100, 200, 200, 0, CopyFromParent, InputOutput, CopyFromParent,
                          CWOverrideRedirect | CWEventMask, &a);
    // Xlib takes 32-bit property data as an array of long, even where long has 64 bits.
    const long version = 5;
    XChangeProperty(x_, self_, XInternAtom(x_, "XdndAware", False), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&version), 1);
    XMapRaised(x_, self_);
    // Waits until the server has handled the requests, so the window is there and marked as
    // XdndAware when Start returns.
    XSync(x_, False);
    // From here the connection is the thread's; the destructor touches it again only after
    // joining.
    thread_ = std::thread([this] { Run(); });
  }
  std::atomic<bool> done{false}, finished{false};
  std::atomic<int> entered{0}, positions{0};
  // A plain string written by the thread, so it may be read only after Stop has joined it.
  std::string dropped;

 private:
  // The first data word is always this client's own window and the fourth is always zero.
  void Reply(::Window to, Atom type, long l1, long l2, long l4) { SendXdndMessage(x_, to, type, self_, l1, l2, 0, l4); }
  void Run() {
    const Atom enter = XInternAtom(x_, "XdndEnter", False), position = XInternAtom(x_, "XdndPosition", False);
    const Atom status = XInternAtom(x_, "XdndStatus", False), drop = XInternAtom(x_, "XdndDrop", False);
    const Atom finishedAtom = XInternAtom(x_, "XdndFinished", False), copy = XInternAtom(x_, "XdndActionCopy", False);
    const Atom selection = XInternAtom(x_, "XdndSelection", False), uriList = XInternAtom(x_, "text/uri-list", False);
    const Atom into = XInternAtom(x_, "TEST_DROPPED", False);
    ::Window source = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done && std::chrono::steady_clock::now() < end) {
      while (XPending(x_) > 0) {
        XEvent e;
        XNextEvent(x_, &e);
        if (e.type == ClientMessage && e.xclient.message_type == enter) {
          ++entered;
          // XdndEnter carries the source's window in its first word; the later replies go there.
          source = ::Window(e.xclient.data.l[0]);
        } else if (e.type == ClientMessage && e.xclient.message_type == position) {
          ++positions;
          // Bit 0 accepts the drop and bit 1 asks for further positions. The zero leaves the
          // rectangle empty, and the last word names the accepted action.
          Reply(source, status, 1 | 2, 0, long(copy));
        } else if (e.type == ClientMessage && e.xclient.message_type == drop) {
          // The drop message carries no data. The list is requested here, and XdndFinished goes
          // out only once it has arrived, because the source must keep the data until then.
          XConvertSelection(x_, selection, uriList, into, self_, CurrentTime);
          XFlush(x_);
        } else if (e.type == SelectionNotify && e.xselection.property != None) {
          dropped = TakeProperty(x_, self_, into);
          Reply(source, finishedAtom, 1, long(copy), 0);
          finished = true;
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  Display* x_ = nullptr;
  ::Window self_ = 0;
  std::thread thread_;
};

TEST(XdndDrag, FilesDraggedOutReachAnotherClientsWindowAsAUriList) {
  VirtualDisplay display;
  if (!display.open()) GTEST_SKIP() << "no X server could be started";
  HWND top = MakeTopLevel(L"drag from here", WS_POPUP | WS_VISIBLE, RECT{50, 60, 250, 260});
  // Waits until the window's pixels can be read back, so the press below lands on a window that is
  // on the screen.
  ASSERT_TRUE(PumpUntil([&] { return GetDisplayedPixel(top, 5, 5) != CLR_INVALID; }));
  DropTargetClient other(display.name());
  ASSERT_TRUE(other.ok());
  other.Start();
  // The user presses in our window, drags onto the other one and lets go.
  MoveMouse(POINT{70, 80});
  INPUT in{};
  in.type = INPUT_MOUSE;
  in.mi.dx = 70, in.mi.dy = 80;
  in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_LEFTDOWN;
  SendInput(1, &in, sizeof(INPUT));
  // Handles the press now, so the button is already down when the drag starts.
  Pump();
  // DoDragDrop returns only when the drag is over, so the moves and the release are sent before it
  // is called. Both points lie inside the other window, the first at (60, 60) from its corner.
  MoveMouse(POINT{760, 160});
  MoveMouse(POINT{770, 170});
  in.mi.dx = 770, in.mi.dy = 170;
  in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_LEFTUP;
  SendInput(1, &in, sizeof(INPUT));
  IDataObject* data = CreateFileListDataObject({L"/tmp/a b.txt", L"/tmp/c.txt"});
  COleDropSource source;
  DWORD effect = 0;
  // Move is offered too, but the other client accepts copies only, so the resulting effect is a
  // copy.
  EXPECT_EQ(DoDragDrop(data, source.GetInterface(), DROPEFFECT_COPY | DROPEFFECT_MOVE, &effect), DRAGDROP_S_DROP);
  data->Release();
  // Joining comes before the checks: the thread sets finished only after sending its reply, so
  // DoDragDrop could return a moment earlier.
  other.Stop();
  EXPECT_EQ(effect, DROPEFFECT_COPY);
  EXPECT_TRUE(other.finished);
  EXPECT_EQ(other.entered, 1);
  EXPECT_GE(other.positions, 2);
  EXPECT_EQ(other.dropped, "file:///tmp/a%20b.txt\r\nfile:///tmp/c.txt\r\n");
  DestroyWindow(top);
  Pump();
}

}  // namespace
