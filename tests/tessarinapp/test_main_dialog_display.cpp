// The main dialog on an X11 display: the window manager learns the process
// that owns it (_NET_WM_PID, with the machine) and the program's icon
// (_NET_WM_ICON).
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#undef DestroyAll

#include <unistd.h>

#include <string>
#include <vector>

#include "platform/win32/display_x11.h"
#include "tessarinapp/main_dialog.h"
#include "tessarincore/frontend/tessarin_library.h"
#include "tests/platform/win32/window_test_support.h"
#include "tests/platform/win32/x11_key_events.h"
#include "tests/tessarincore/frontend/frontend_test_support.h"

namespace {

// A property's 32-bit items (longs, as Xlib gives them) and its type.
std::vector<long> Longs(Display* x, ::Window w, const char* name, Atom* type) {
  int format = 0;
  unsigned long count = 0, rest = 0;
  unsigned char* data = nullptr;
  std::vector<long> out;
  if (XGetWindowProperty(x, w, XInternAtom(x, name, False), 0, 1 << 16, False, AnyPropertyType, type, &format, &count,
                         &rest, &data) == Success &&
      data != nullptr && format == 32)
    out.assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + count);
  if (data != nullptr) XFree(data);
  return out;
}

::Window Named(Display* x, const char* title) {
  ::Window root = 0, parent = 0, *children = nullptr, found = 0;
  unsigned int count = 0;
  if (!XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count)) return 0;
  for (unsigned int i = 0; i < count && found == 0; ++i)
    if (wintest::XWindowName(x, children[i]) == title) found = children[i];
  if (children != nullptr) XFree(children);
  return found;
}

class MainDialogDisplay : public frontendtest::ScratchProduct {};

}  // namespace

TEST_F(MainDialogDisplay, TheManagerLearnsTheProcessAndTheProgramIcon) {
  wintest::VirtualDisplay display;
  if (!display.open()) GTEST_SKIP() << "no X server";
  Display* x = XOpenDisplay(display.name().c_str());
  ASSERT_NE(x, nullptr);
  InitTessarin(0);
  {
    CTessarinDlg dialog;
    ASSERT_TRUE(dialog.Create());
    ::Window window = 0;
    ASSERT_TRUE(wintest::PumpUntil([&] { return (window = Named(x, "Tessarin")) != 0; }, 10));
    Atom type = None;
    EXPECT_EQ(Longs(x, window, "_NET_WM_PID", &type), std::vector<long>{long(getpid())});
    EXPECT_EQ(type, XA_CARDINAL);
    char host[256] = {};
    ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
    XTextProperty machine{};
    ASSERT_TRUE(XGetWMClientMachine(x, window, &machine));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(machine.value), machine.nitems), host);
    XFree(machine.value);
    // The icon: 32 x 32 ARGB pixels, the product's blue in the corner and
    // the white face in the middle.
    const std::vector<long> icon = Longs(x, window, "_NET_WM_ICON", &type);
    ASSERT_EQ(icon.size(), 2u + 32u * 32u);
    EXPECT_EQ(icon[0], 32);
    EXPECT_EQ(icon[1], 32);
    EXPECT_EQ(uint32_t(icon[2]), 0xFF2F6FC8u);
    EXPECT_EQ(uint32_t(icon[2 + 20 * 32 + 16]), 0xFFFFFFFFu);
    dialog.DestroyWindow();
  }
  wintest::DestroyAll();
  AfxDeleteTempMap();
  CloseTessarin(0);
  XCloseDisplay(x);
}
