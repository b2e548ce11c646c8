// Files dragged from another X11 client onto a shown window (XDND), and the
// clipboard's file list as other clients read it, under a private Xvfb.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/drag_drop.h"
#include "window_test_support.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#undef DestroyAll  // an X11 close-down mode, not the test helper

using namespace wintest;

namespace {

// A drop target that notes which callbacks ran, and where. Its reference counts are fixed numbers,
// so Release never deletes it: it is a local of the test, and DragOntoWindow revokes the
// registration before the test lets it go.
class FileTarget final : public IDropTarget {
 public:
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  // The files are read on entry, not at the drop, so paths stays empty unless this ran and GetData
  // succeeded. ReadFileList's result is stored before the medium is released, because the locked
  // bytes belong to the medium.
  HRESULT DragEnter(IDataObject* data, DWORD, POINTL point, DWORD* effect) override {
    entered = true;
    enteredAt = point;
    FORMATETC f{CLIPFORMAT(CF_HDROP), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM m{};
    if (data->GetData(&f, &m) == S_OK) {
      paths = ReadFileList(static_cast<const BYTE*>(GlobalLock(m.hGlobal)), GlobalSize(m.hGlobal));
      ReleaseStgMedium(&m);
    }
    *effect = DROPEFFECT_COPY;
    return S_OK;
  }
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

// A second client that drags a URI list onto the first window that takes
// XDND at a root point, as a file manager would.
class DragSourceClient {
 public:
  // Opens a connection of its own, so the server sees a client separate from the window layer. A
  // failed open leaves x_ null; check ok() before calling anything else.
  DragSourceClient(const std::string& display, std::string uris) : uris_(std::move(uris)) {
    x_ = XOpenDisplay(display.c_str());
  }
  // The thread uses x_ until Run returns, so it is joined before the connection is closed. The
  // join ends once done is set or Run's own ten seconds are up.
  ~DragSourceClient() {
    if (thread_.joinable()) thread_.join();
    if (x_ != nullptr) XCloseDisplay(x_);
  }
  bool ok() const { return x_ != nullptr; }

  // The X11 window that announces XdndAware, found from the root.
  ::Window FindAware() {
    const Atom aware = XInternAtom(x_, "XdndAware", False);
    ::Window root, parent, *children = nullptr;
    unsigned count = 0;
    ::Window found = 0;
    // Only direct children of the root are searched, and 0 means none is aware yet. This runs on
    // the caller's thread, so it must come before Start, after which Run uses the connection.
    if (!XQueryTree(x_, DefaultRootWindow(x_), &root, &parent, &children, &count)) return 0;
    for (unsigned i = 0; i < count && found == 0; ++i) {
      Atom type;
      int format;
      unsigned long n, rest;
      unsigned char* data = nullptr;
      if (XGetWindowProperty(x_, children[i], aware, 0, 1, False, XA_ATOM, &type, &format, &n, &rest, &data) ==
              Success &&
          data != nullptr) {
        // Xlib hands back format 32 properties as an array of long, whatever the size of long,
        // hence the cast. The single value is the XDND version the window supports, and 5 is the
        // version Run announces.
        if (n == 1 && *reinterpret_cast<long*>(data) == 5) found = children[i];
        XFree(data);
      }
    }
    if (children != nullptr) XFree(children);
    return found;
  }

  void Start(::Window target, int x, int y) {
    thread_ = std::thread([this, target, x, y] { Run(target, x, y); });
  }

  // Set by Run when XdndFinished arrives, or by DragOntoWindow when it gives up, which also ends
  // Run's loop. Run stores finishedOk and finishedAction just before setting it.
  std::atomic<bool> done{false};
  // These stay -1 until the matching message arrives, so a test can tell a refusal (0) from no
  // answer at all.
  long statusAccept = -1, finishedOk = -1;
  Atom statusAction = 0, finishedAction = 0, copy = 0;
  std::vector<std::string> requestedTargets;

 private:
  // The first data word of each message is the source's window, which is how the target knows whom
  // to answer; self_ must therefore exist before the first call.
  void Send(::Window target, Atom type, long l1, long l2, long l3, long l4) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = target;
    e.xclient.message_type = type;
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(self_);
    e.xclient.data.l[1] = l1, e.xclient.data.l[2] = l2, e.xclient.data.l[3] = l3, e.xclient.data.l[4] = l4;
    XSendEvent(x_, target, False, NoEventMask, &e);
    XFlush(x_);
  }

  void Run(::Window target, int x, int y) {
    self_ = XCreateSimpleWindow(x_, DefaultRootWindow(x_), 0, 0, 1, 1, 0, 0, 0);
    const Atom selection = XInternAtom(x_, "XdndSelection", False);
    const Atom uriList = XInternAtom(x_, "text/uri-list", False);
    const Atom enter = XInternAtom(x_, "XdndEnter", False), position = XInternAtom(x_, "XdndPosition", False);
    const Atom status = XInternAtom(x_, "XdndStatus", False), drop = XInternAtom(x_, "XdndDrop", False);
    const Atom finished = XInternAtom(x_, "XdndFinished", False);
    copy = XInternAtom(x_, "XdndActionCopy", False);
    // The selection is owned before XdndEnter goes out, because the target may ask for the data as
    // soon as it hears of the drag.
    XSetSelectionOwner(x_, selection, self_, CurrentTime);
    // The top byte carries the protocol version, 5. Bit 0 is clear, meaning that at most three
    // types are offered and they stand in the message itself; here there is one.
    Send(target, enter, 5L << 24, long(uriList), 0, 0);
    // The root point is packed into one word, x in the high 16 bits and y in the low: (120, 130)
    // becomes 120 * 65536 + 130 = 7864450.
    Send(target, position, 0, (long(x) << 16) | y, CurrentTime, long(copy));
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    bool dropSent = false;
    while (std::chrono::steady_clock::now() < end && !done) {
      // XNextEvent blocks on an empty queue, so it is called only when XPending reports an event;
      // otherwise the deadline and done would go unchecked.
      while (XPending(x_) > 0) {
        XEvent e;
        XNextEvent(x_, &e);
        if (e.type == SelectionRequest) {
          const XSelectionRequestEvent& r = e.xselectionrequest;
          char* asked = XGetAtomName(x_, r.target);
          requestedTargets.push_back(asked != nullptr ? asked : "");
          if (asked != nullptr) XFree(asked);
          XSelectionEvent reply{};
          reply.type = SelectionNotify;
          reply.requestor = r.requestor, reply.selection = r.selection, reply.target = r.target;
          reply.time = r.time;
          // None tells the requestor that the conversion was refused. It stands unless the request
          // is for the URI list.
          reply.property = None;
          if (r.target == uriList) {
            // The bytes are put on the requestor's window before the notification is sent, since
            // the notification is its cue to read them.
            XChangeProperty(x_, r.requestor, r.property, uriList, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(uris_.data()), int(uris_.size()));
            reply.property = r.property;
          }
          XSendEvent(x_, r.requestor, False, 0, reinterpret_cast<XEvent*>(&reply));
          XFlush(x_);
        } else if (e.type == ClientMessage && e.xclient.message_type == status && !dropSent) {
          // Bit 0 of the second word says whether the target would take a drop here, and the last
          // word names the action it chose.
          statusAccept = e.xclient.data.l[1] & 1;
          statusAction = Atom(e.xclient.data.l[4]);
          // The drop follows the first status even when that was a refusal, so the refusing test
          // also gets an XdndFinished to look at. dropSent keeps later statuses from sending a
          // second one.
          Send(target, drop, 0, CurrentTime, 0, 0);
          dropSent = true;
        } else if (e.type == ClientMessage && e.xclient.message_type == finished) {
          finishedOk = e.xclient.data.l[1] & 1;
          finishedAction = Atom(e.xclient.data.l[2]);
          done = true;
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  Display* x_ = nullptr;
  ::Window self_ = 0;
  std::string uris_;
  std::thread thread_;
};

// Shows a window taking files at (50, 60)-(250, 260), lets the source drag
// onto (120, 130) and drop, and pumps until the source hears the end.
void DragOntoWindow(DragSourceClient& source, FileTarget& target) {
  HWND top = MakeTopLevel(L"drop here", WS_POPUP | WS_VISIBLE, RECT{50, 60, 250, 260});
  ASSERT_EQ(RegisterDragDrop(top, &target), S_OK);
  ASSERT_TRUE(source.ok());
  ::Window aware = 0;
  // Pumping lets the window layer get its window shown and announced. The search repeats until the
  // XdndAware property is visible to the other client.
  ASSERT_TRUE(PumpUntil([&] { return (aware = source.FindAware()) != 0; }));
  // The point is 70 pixels right of and below the window's top left corner at (50, 60), so it
  // falls inside.
  source.Start(aware, 120, 130);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The source talks from its own thread while this one pumps, so the window can answer the
  // messages each side waits for.
  while (!source.done && std::chrono::steady_clock::now() < end) {
    Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // After a timeout this stops the source's loop early; after a normal end it changes nothing.
  source.done = true;
  RevokeDragDrop(top);
  DestroyWindow(top);
  Pump();
}

TEST(XdndDrop, FilesFromAnotherClientArriveAsAFileListOfLocalPathsOnly) {
  // Locals go in reverse order: the source joins its thread and closes its connection first, then
  // the target goes, and the display last.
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
  EXPECT_EQ(target.enteredAt.x, 120);
  EXPECT_EQ(target.enteredAt.y, 130);
  // Of the four URIs only the first gives a path, with %20 decoded to a space. The others have
  // another scheme, another host, or a "%2e%2e" that decodes to a climb out of /tmp.
  EXPECT_EQ(target.paths, std::vector<std::wstring>{L"/tmp/drop me.txt"});
  EXPECT_EQ(source.requestedTargets, std::vector<std::string>{"text/uri-list"});
  EXPECT_EQ(source.statusAccept, 1);
  EXPECT_EQ(source.statusAction, source.copy);
  EXPECT_EQ(source.finishedOk, 1);
  EXPECT_EQ(source.finishedAction, source.copy);
}

// The type offered is the same as before, so the refusal has to come from the list's content,
// which names no local file. The 0s expected below also show that both answers arrived.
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
  // The clipboard takes over both blocks, as in Win32, so the test does not free them.
  SetClipboardData(CF_HDROP, DragCreateFileList({L"/tmp/a b", L"/tmp/c"}, POINT{}, FALSE));
  HGLOBAL effect = GlobalAlloc(GHND, 4);
  *static_cast<DWORD*>(GlobalLock(effect)) = DROPEFFECT_MOVE;
  SetClipboardData(PreferredDropEffectFormat(), effect);
  CloseClipboard();

  Display* x = XOpenDisplay(display.name().c_str());
  ASSERT_NE(x, nullptr);
  ::Window self = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 1, 1, 0, 0, 0);
  const Atom clipboard = XInternAtom(x, "CLIPBOARD", False), into = XInternAtom(x, "TEST_INTO", False);
  // Requests one conversion and pumps until the reply comes, so the window layer can serve the
  // request meanwhile. A refusal, or no reply, gives an empty string.
  auto ask = [&](const char* name) {
    XConvertSelection(x, clipboard, XInternAtom(x, name, False), into, self, CurrentTime);
    XFlush(x);
    std::string text;
    PumpUntil([&] {
      XEvent e;
      if (!XCheckTypedWindowEvent(x, self, SelectionNotify, &e)) return false;
      if (e.xselection.property == None) return true;
      Atom type;
      int format;
      unsigned long n, rest;
      unsigned char* data = nullptr;
      // Passing True deletes the property once it is read in full, so the next request starts
      // without the old answer.
      if (XGetWindowProperty(x, self, into, 0, 1 << 16, True, AnyPropertyType, &type, &format, &n, &rest, &data) ==
              Success &&
          data != nullptr) {
        text.assign(reinterpret_cast<char*>(data), n);
        XFree(data);
      }
      return true;
    });
    return text;
  };
  // In the URI list each line ends in CR LF. The second format starts with the action, "cut"
  // because the preferred effect is move, and puts bare LFs between lines with none at the end.
  EXPECT_EQ(ask("text/uri-list"), "file:///tmp/a%20b\r\nfile:///tmp/c\r\n");
  EXPECT_EQ(ask("x-special/gnome-copied-files"), "cut\nfile:///tmp/a%20b\nfile:///tmp/c");

  // Another client taking the clipboard takes the file list with it.
  XSetSelectionOwner(x, clipboard, self, CurrentTime);
  XFlush(x);
  // The loss of ownership reaches the window layer as an event, so the format goes away only after
  // some pumping.
  EXPECT_TRUE(PumpUntil([] { return !IsClipboardFormatAvailable(CF_HDROP); }));
  XCloseDisplay(x);
}

}  // namespace
