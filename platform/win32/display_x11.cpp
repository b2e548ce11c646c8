// The X11 back end.
#include "platform/win32/display_x11.h"

#include <X11/Xlib.h>
#include <X11/extensions/shape.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/XKBlib.h>
#include <X11/cursorfont.h>
#include <X11/keysym.h>
#include <cairo-xlib.h>
#include <cairo.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <unistd.h>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <set>
#include <vector>

#include "platform/win32/display_clock.h"
#include "platform/win32/drag_drop.h"
#include "platform/win32/gdi.h"
#include "platform/win32/message_queue.h"
#include "platform/win32/unicode_units.h"
#include "platform/win32/resources.h"
#include "platform/win32/uri_list.h"
#include "platform/win32/window_input.h"
#include "platform/win32/window_internal.h"
#include "platform/win32/window_position.h"
#include "platform/win32/window_tree.h"

using namespace kwin;

namespace {

std::recursive_mutex gXLock;
Display* gDisplay = nullptr;
Atom gDeleteWindow = 0;
std::unordered_map<HWND, ::Window> gShown;  // top-level window to X11 window
::Window gSelectionWindow = 0;  // owns the CLIPBOARD selection for us
std::string gSelectionText;     // UTF-8
Atom gClipboard = 0, gUtf8 = 0, gTargets = 0, gIncoming = 0;
Atom gNetWmName = 0, gNetWmType = 0, gNetWmTypeDialog = 0, gNetWmTypeNormal = 0, gNetWmState = 0, gNetWmStateModal = 0;
std::unordered_map<HWND, std::wstring> gTitles;  // the title each shown window was given
std::unordered_map<HWND, HICON> gIcons;          // the big icon each shown window was given
std::unordered_map<HCURSOR, ::Cursor> gXCursors;  // the X11 cursor made for each cursor shown
std::unordered_map<HWND, ::Cursor> gDefinedCursors;  // the cursor each shown window has
std::unordered_map<HWND, BYTE> gOpacities;       // the opacity each shown window was given
Atom gNetWmOpacity = 0;
Atom gNetWmIcon = 0, gNetWmPid = 0;
Atom gTakeFocus = 0;
Atom gFrameExtents = 0, gRequestFrameExtents = 0, gNetSupported = 0, gNetWmCheck = 0, gNetWorkArea = 0;
bool gManagerAnswers = false;  // a window manager runs and tells a window's frame before mapping it
bool gManagerRuns = false;     // a window manager runs
std::unordered_map<HWND, bool> gMapped;  // shown windows the server has mapped
std::unordered_map<HWND, RECT> gPlaced;  // where each shown window's X11 window was put
// Whether each shown window is maximised, as the running window manager was
// told or told us (_NET_WM_STATE); none for a window no manager was told of.
std::unordered_map<HWND, bool> gZoomed;
Atom gNetWmStateMaxVert = 0, gNetWmStateMaxHorz = 0;
// Whether each window the manager frames is shown with its frame: a style
// that drops the caption and borders (a full-screen frame) takes the
// manager's frame away, and one that gives them back brings it back.
std::unordered_map<HWND, bool> gDecorated;
Atom gMotifHints = 0, gNetWmStateFullScreen = 0;
HWND gFocused = nullptr;                 // the window last given the input focus
unsigned long gFocusSerial = 0;          // the request that gave it: focus events before it are stale
HWND gGrabbed = nullptr;                 // the pop-up holding pointer and keyboard
XErrorHandler gOldErrorHandler = nullptr;

// The clipboard's file list as the selection offers it.
std::string gSelectionUris;  // file:// URIs, CR LF after each
bool gSelectionCut = false;
Atom gUriList = 0, gCopiedFiles = 0;

// Drags of other clients over our windows (XDND).
Atom gXdndAware = 0, gXdndEnter = 0, gXdndPosition = 0, gXdndStatus = 0, gXdndLeave = 0, gXdndDrop = 0,
     gXdndFinished = 0, gXdndSelection = 0, gXdndTypeList = 0, gXdndCopy = 0, gXdndMove = 0, gXdndLink = 0,
     gXdndIncoming = 0;
constexpr long kXdndVersion = 5;
struct ForeignDrag {
  ::Window source = 0;
  bool offersFiles = false;
  bool fetched = false;
  std::vector<std::wstring> paths;
  kwin::DropTracking* tracking = nullptr;
  DWORD allowed = DROPEFFECT_NONE;
  POINT last{};
};
ForeignDrag gDrag;

// Our own drag over other clients' windows.
struct OutgoingDrag {
  bool active = false;
  std::string uris;          // what the selection gives: file:// URIs, CR LF after each
  ::Window grab = 0;         // our window holding the pointer
  ::Window over = 0;         // the other client's window that takes XDND, 0 for none
  long accepted = 0;         // its last status: bit 0 accepts
  Atom action = None;        // the action it accepted, then the one it performed
  bool finished = false;
};
OutgoingDrag gOut;
bool gSelectionTaken = false;  // another client took the clipboard: told outside the lock

// A request that fails (a window the window manager has not mapped yet, one
// another client destroyed) is no reason to end the program.
int IgnoreError(Display*, XErrorEvent*) { return 0; }

using win32_text::ToUtf8;

std::wstring FromUtf8(const unsigned char* p, size_t n) {
  return win32_text::FromUtf8Lenient(reinterpret_cast<const char*>(p), n);
}

void AnswerSelectionRequest(const XSelectionRequestEvent& r) {
  XSelectionEvent reply{};
  reply.type = SelectionNotify;
  reply.display = r.display;
  reply.requestor = r.requestor;
  reply.selection = r.selection;
  reply.target = r.target;
  reply.time = r.time;
  reply.property = None;
  const bool files = r.selection == gClipboard && !gSelectionUris.empty();
  if (r.target == gTargets) {
    const Atom offered[4] = {gTargets, gUtf8, gUriList, gCopiedFiles};
    XChangeProperty(gDisplay, r.requestor, r.property, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(offered), files ? 4 : 2);
    reply.property = r.property;
  } else if (files && (r.target == gUriList || r.target == gCopiedFiles)) {
    std::string text = gSelectionUris;
    if (r.target == gCopiedFiles) {
      // The file managers' form: the verb, then one URI a line.
      text = std::string(gSelectionCut ? "cut" : "copy");
      for (size_t at = 0; at < gSelectionUris.size();) {
        const size_t end = gSelectionUris.find("\r\n", at);
        text += "\n" + gSelectionUris.substr(at, end - at);
        at = end == std::string::npos ? gSelectionUris.size() : end + 2;
      }
    }
    XChangeProperty(gDisplay, r.requestor, r.property, r.target, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(text.data()), int(text.size()));
    reply.property = r.property;
  } else if (r.target == gUtf8) {
    XChangeProperty(gDisplay, r.requestor, r.property, gUtf8, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(gSelectionText.data()), int(gSelectionText.size()));
    reply.property = r.property;
  }
  XSendEvent(gDisplay, r.requestor, False, 0, reinterpret_cast<XEvent*>(&reply));
  XFlush(gDisplay);
}

HWND WindowOfX(::Window xid) {
  for (const auto& [hwnd, x] : gShown)
    if (x == xid) return hwnd;
  return nullptr;
}

struct KeyMap {
  KeySym sym;
  UINT vk;
};
constexpr KeyMap kKeys[] = {
    {XK_Return, VK_RETURN}, {XK_KP_Enter, VK_RETURN}, {XK_Escape, VK_ESCAPE}, {XK_Tab, VK_TAB},
    {XK_ISO_Left_Tab, VK_TAB}, {XK_BackSpace, VK_BACK}, {XK_space, VK_SPACE}, {XK_Left, VK_LEFT},
    {XK_Right, VK_RIGHT}, {XK_Up, VK_UP}, {XK_Down, VK_DOWN}, {XK_Home, VK_HOME}, {XK_End, VK_END},
    {XK_Prior, VK_PRIOR}, {XK_Next, VK_NEXT}, {XK_Insert, VK_INSERT}, {XK_Delete, VK_DELETE},
    {XK_Shift_L, VK_SHIFT}, {XK_Shift_R, VK_RSHIFT}, {XK_Control_L, VK_CONTROL}, {XK_Control_R, VK_RCONTROL},
    {XK_Alt_L, VK_MENU}, {XK_Alt_R, VK_MENU}, {XK_Caps_Lock, VK_CAPITAL}, {XK_minus, VK_OEM_MINUS},
    {XK_equal, VK_OEM_PLUS}, {XK_comma, VK_OEM_COMMA}, {XK_period, VK_OEM_PERIOD}, {XK_slash, VK_OEM_2},
    {XK_semicolon, VK_OEM_1}, {XK_apostrophe, VK_OEM_7}, {XK_bracketleft, VK_OEM_4}, {XK_bracketright, VK_OEM_6},
    {XK_backslash, VK_OEM_5}, {XK_grave, VK_OEM_3},
    // The numeric pad's operators, which the 3D viewer's shortcuts use.
    {XK_KP_Add, VK_ADD}, {XK_KP_Subtract, VK_SUBTRACT}, {XK_KP_Multiply, VK_MULTIPLY},
    {XK_KP_Divide, VK_DIVIDE}, {XK_KP_Decimal, VK_DECIMAL},
    // Its movement keys, without Num Lock.
    {XK_KP_Insert, VK_INSERT}, {XK_KP_Delete, VK_DELETE}, {XK_KP_Home, VK_HOME}, {XK_KP_End, VK_END},
    {XK_KP_Prior, VK_PRIOR}, {XK_KP_Next, VK_NEXT}, {XK_KP_Left, VK_LEFT}, {XK_KP_Right, VK_RIGHT},
    {XK_KP_Up, VK_UP}, {XK_KP_Down, VK_DOWN},
};

UINT VirtualKeyOf(KeySym sym) {
  if (sym >= XK_a && sym <= XK_z) return UINT('A' + (sym - XK_a));
  if (sym >= XK_A && sym <= XK_Z) return UINT('A' + (sym - XK_A));
  if (sym >= XK_0 && sym <= XK_9) return UINT('0' + (sym - XK_0));
  if (sym >= XK_F1 && sym <= XK_F24) return UINT(VK_F1 + (sym - XK_F1));
  if (sym >= XK_KP_0 && sym <= XK_KP_9) return UINT(VK_NUMPAD0 + (sym - XK_KP_0));
  for (const KeyMap& k : kKeys)
    if (k.sym == sym) return k.vk;
  return 0;
}

// The part of a window rectangle its X11 window takes: all of it but the
// window manager's frame.
RECT InsideFrame(RECT r, const RECT& frame) {
  r.left += frame.left, r.top += frame.top, r.right -= frame.right, r.bottom -= frame.bottom;
  if (r.right <= r.left) r.right = r.left + 1;
  if (r.bottom <= r.top) r.bottom = r.top + 1;
  return r;
}

RECT AroundFrame(RECT r, const RECT& frame) {
  r.left -= frame.left, r.top -= frame.top, r.right += frame.right, r.bottom += frame.bottom;
  return r;
}

// The shape SetWindowRgn gave the window, on its X11 window (and the
// whole rectangle back once it has none).
std::set<::Window> gShaped;
void ApplyShape(HWND hwnd, ::Window xid, const RECT& frame) {
  std::vector<RECT> spans;
  if (WindowShapeOf(hwnd, &spans)) {
    std::vector<XRectangle> rects;
    for (const RECT& r : spans)
      rects.push_back(XRectangle{short(r.left), short(r.top), (unsigned short)(r.right - r.left),
                                 (unsigned short)(r.bottom - r.top)});
    XShapeCombineRectangles(gDisplay, xid, ShapeBounding, -int(frame.left), -int(frame.top), rects.data(),
                            int(rects.size()), ShapeSet, Unsorted);
    gShaped.insert(xid);
  } else if (gShaped.erase(xid) != 0) {
    XShapeCombineMask(gDisplay, xid, ShapeBounding, 0, 0, None, ShapeSet);
  }
}

void Present(HWND hwnd, ::Window xid) {
  auto* backing = static_cast<cairo_surface_t*>(WindowSurfaceOf(hwnd));
  if (backing == nullptr) return;
  // The backing image holds the whole window rectangle; the X11 window shows
  // what lies inside the window manager's frame.
  const RECT frame = ManagerFrameOf(hwnd);
  const int w = std::max(1, cairo_image_surface_get_width(backing) - int(frame.left + frame.right));
  const int h = std::max(1, cairo_image_surface_get_height(backing) - int(frame.top + frame.bottom));
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(gDisplay, xid, &attributes)) return;
  cairo_surface_t* target = cairo_xlib_surface_create(gDisplay, xid, attributes.visual, w, h);
  cairo_t* cr = cairo_create(target);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(cr, backing, -double(frame.left), -double(frame.top));
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_flush(target);
  cairo_surface_destroy(target);
  ApplyShape(hwnd, xid, frame);
  XFlush(gDisplay);
}

// Pop-ups (menus, drop lists, tooltips, a splash) are placed and stacked by
// the layer itself; every other top-level window is the window manager's.
bool IsPopUp(DWORD style) { return !IsManagedTopLevel(style); }

std::string Latin1(const std::wstring& w) {
  std::string out;
  for (wchar_t c : w) out.push_back(uint32_t(c) < 0x100 ? char(c) : '?');
  return out;
}

void SetTitle(::Window xid, const std::wstring& title) {
  const std::string utf8 = ToUtf8(title), latin1 = Latin1(title);
  XChangeProperty(gDisplay, xid, gNetWmName, gUtf8, 8, PropModeReplace, reinterpret_cast<const unsigned char*>(utf8.data()),
                  int(utf8.size()));
  XChangeProperty(gDisplay, xid, XA_WM_NAME, XA_STRING, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(latin1.data()), int(latin1.size()));
}

HICON BigIconOf(HWND hwnd) {
  std::lock_guard guard(kwin::System().lock);
  const kwin::Window* w = kwin::Lookup(hwnd);
  return w != nullptr ? w->iconBig : nullptr;
}

// The window's big icon for the window manager (_NET_WM_ICON: width,
// height, then ARGB pixels row by row); none when it has no icon picture.
void SetIcon(::Window xid, HICON icon) {
  const BitmapResource* picture = GetIconPicture(icon);
  if (picture == nullptr || picture->width <= 0 || picture->height <= 0) {
    XDeleteProperty(gDisplay, xid, gNetWmIcon);
    return;
  }
  const size_t count = size_t(picture->width) * size_t(picture->height);
  std::vector<unsigned long> data;
  data.reserve(2 + count);
  data.push_back(static_cast<unsigned long>(picture->width));
  data.push_back(static_cast<unsigned long>(picture->height));
  for (size_t i = 0; i < count; ++i) data.push_back(picture->pixels[i]);
  XChangeProperty(gDisplay, xid, gNetWmIcon, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(data.data()), int(data.size()));
}

// The opacity a window is composited at: its layered alpha, 255 when it is
// not a layered window with one.
BYTE OpacityOf(HWND hwnd) {
  std::lock_guard guard(kwin::System().lock);
  const kwin::Window* w = kwin::Lookup(hwnd);
  if (w == nullptr || !(w->exStyle & WS_EX_LAYERED) || !(w->layeredFlags & LWA_ALPHA)) return 255;
  return w->layeredAlpha;
}

// The opacity for the compositing manager (_NET_WM_WINDOW_OPACITY: 0 to
// 0xFFFFFFFF); none for an opaque window.
void SetOpacity(::Window xid, BYTE alpha) {
  if (alpha == 255) {
    XDeleteProperty(gDisplay, xid, gNetWmOpacity);
    return;
  }
  const unsigned long value = static_cast<unsigned long>(alpha) * 0x01010101ul;
  XChangeProperty(gDisplay, xid, gNetWmOpacity, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&value), 1);
}

std::wstring TitleOf(HWND hwnd) {
  std::wstring text(size_t(GetWindowTextLengthW(hwnd)) + 1, L'\0');
  text.resize(size_t(GetWindowTextW(hwnd, text.data(), int(text.size()))));
  return text;
}

// What a managed window tells the window manager: its name, class, owner,
// kind, the size it may take and the protocols it follows. `rect` is where
// its X11 window goes, inside the frame the manager is expected to add.
void DescribeManaged(HWND hwnd, ::Window xid, DWORD style, HWND owner, const RECT& rect, const RECT& frame) {
  const std::wstring title = TitleOf(hwnd);
  SetTitle(xid, title);
  gTitles[hwnd] = title;
  SetIcon(xid, gIcons[hwnd] = BigIconOf(hwnd));
  std::string name = program_invocation_short_name != nullptr ? program_invocation_short_name : "kwin";
  std::string cls = name;
  if (!cls.empty()) cls[0] = char(std::toupper(static_cast<unsigned char>(cls[0])));
  XClassHint hint{name.data(), cls.data()};
  XSetClassHint(gDisplay, xid, &hint);
  Atom protocols[2] = {gDeleteWindow, gTakeFocus};
  XSetWMProtocols(gDisplay, xid, protocols, 2);
  // The process that owns the window, on this machine, for the manager to
  // tell (and end) the program.
  const long pid = long(getpid());
  XChangeProperty(gDisplay, xid, gNetWmPid, XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&pid), 1);
  char host[256] = {};
  if (gethostname(host, sizeof host - 1) == 0)
    XChangeProperty(gDisplay, xid, XA_WM_CLIENT_MACHINE, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(host), int(std::strlen(host)));
  XWMHints* wmHints = XAllocWMHints();
  wmHints->flags = InputHint;
  wmHints->input = True;
  XSetWMHints(gDisplay, xid, wmHints);
  XFree(wmHints);
  // Owned windows with a caption (dialogs, message boxes) stay above their owner.
  const auto ownerX = owner != nullptr ? gShown.find(owner) : gShown.end();
  const bool dialog = ownerX != gShown.end();
  if (dialog) XSetTransientForHint(gDisplay, xid, ownerX->second);
  const Atom type = dialog ? gNetWmTypeDialog : gNetWmTypeNormal;
  XChangeProperty(gDisplay, xid, gNetWmType, XA_ATOM, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&type), 1);
  if (dialog && !IsWindowEnabled(owner))
    XChangeProperty(gDisplay, xid, gNetWmState, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&gNetWmStateModal), 1);
  // Placed where the program put it, the X11 window itself (static gravity:
  // the manager's frame goes around it); a window without a sizing frame
  // keeps its size.
  XSizeHints* size = XAllocSizeHints();
  size->flags = USPosition | USSize | PMinSize | PWinGravity;
  size->win_gravity = StaticGravity;
  size->x = rect.left, size->y = rect.top;
  size->width = int(rect.right - rect.left), size->height = int(rect.bottom - rect.top);
  MINMAXINFO limits{};
  limits.ptMinTrackSize = POINT{GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
  limits.ptMaxTrackSize = POINT{GetSystemMetrics(SM_CXMAXTRACK), GetSystemMetrics(SM_CYMAXTRACK)};
  SendMessageW(hwnd, WM_GETMINMAXINFO, 0, LPARAM(&limits));
  size->min_width = std::max(1, int(limits.ptMinTrackSize.x - frame.left - frame.right));
  size->min_height = std::max(1, int(limits.ptMinTrackSize.y - frame.top - frame.bottom));
  if (!(style & WS_THICKFRAME)) {
    size->flags |= PMaxSize;
    size->min_width = size->max_width = size->width;
    size->min_height = size->max_height = size->height;
  }
  XSetWMNormalHints(gDisplay, xid, size);
  XFree(size);
}

// The frame a window manager put around a window (_NET_FRAME_EXTENTS: left,
// right, top, bottom); false when it set none.
bool ReadFrameExtents(::Window xid, RECT* frame) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, rest = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(gDisplay, xid, gFrameExtents, 0, 4, False, XA_CARDINAL, &type, &format, &count, &rest, &data) !=
          Success ||
      data == nullptr)
    return false;
  const bool ok = type == XA_CARDINAL && format == 32 && count == 4;
  if (ok) {
    const long* v = reinterpret_cast<const long*>(data);
    // A frame wider than the screen is no frame a manager would draw.
    auto width = [](long n) { return LONG(std::clamp(n, 0L, 4096L)); };
    *frame = RECT{width(v[0]), width(v[2]), width(v[1]), width(v[3])};
  }
  XFree(data);
  return ok;
}

// The window a running window manager names on the root and on itself
// (_NET_SUPPORTING_WM_CHECK); 0 when none runs.
::Window ManagerCheckWindow() {
  auto named = [](::Window on) -> ::Window {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, rest = 0;
    unsigned char* data = nullptr;
    ::Window out = 0;
    if (XGetWindowProperty(gDisplay, on, gNetWmCheck, 0, 1, False, XA_WINDOW, &type, &format, &count, &rest, &data) ==
            Success &&
        data != nullptr) {
      if (type == XA_WINDOW && format == 32 && count == 1) out = ::Window(*reinterpret_cast<const long*>(data));
      XFree(data);
    }
    return out;
  };
  const ::Window check = named(DefaultRootWindow(gDisplay));
  return check != 0 && named(check) == check ? check : 0;
}

// Whether the running manager announces _NET_REQUEST_FRAME_EXTENTS.
bool ManagerTellsFrames() {
  if (ManagerCheckWindow() == 0) return false;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, rest = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(gDisplay, DefaultRootWindow(gDisplay), gNetSupported, 0, 4096, False, XA_ATOM, &type, &format,
                         &count, &rest, &data) != Success ||
      data == nullptr)
    return false;
  const long* atoms = reinterpret_cast<const long*>(data);
  const bool found = format == 32 && std::find(atoms, atoms + count, long(gRequestFrameExtents)) != atoms + count;
  XFree(data);
  return found;
}

// Asks the manager which frame it would give a window not mapped yet, and
// waits a little for the answer; false when none came.
bool AskFrameExtents(::Window xid, RECT* frame) {
  XDeleteProperty(gDisplay, xid, gFrameExtents);
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = xid;
  e.xclient.message_type = gRequestFrameExtents;
  e.xclient.format = 32;
  XSendEvent(gDisplay, DefaultRootWindow(gDisplay), False, SubstructureNotifyMask | SubstructureRedirectMask, &e);
  XFlush(gDisplay);
  for (int tries = 0; tries < 150; ++tries) {
    if (ReadFrameExtents(xid, frame)) return true;
    struct timespec pause{0, 2000000};
    nanosleep(&pause, nullptr);
  }
  return false;
}

// Learns the frames the running manager gives windows that can be sized and
// windows that cannot, from two windows it is asked about and never sees
// mapped; empty frames when no manager runs or it does not tell.
void LearnTypicalFrames() {
  gManagerRuns = ManagerCheckWindow() != 0;

  gManagerAnswers = ManagerTellsFrames();
  for (const bool sizable : {false, true}) {
    RECT frame{};
    if (gManagerAnswers) {
      XSetWindowAttributes a{};
      const ::Window probe = XCreateWindow(gDisplay, DefaultRootWindow(gDisplay), 0, 0, 200, 100, 0, CopyFromParent,
                                           InputOutput, CopyFromParent, 0, &a);
      const Atom type = gNetWmTypeNormal;
      XChangeProperty(gDisplay, probe, gNetWmType, XA_ATOM, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&type), 1);
      XSizeHints* size = XAllocSizeHints();
      size->flags = PMinSize | (sizable ? 0 : PMaxSize);
      size->min_width = size->max_width = 200;
      size->min_height = size->max_height = 100;
      if (sizable) size->min_width = size->min_height = 1;
      XSetWMNormalHints(gDisplay, probe, size);
      XFree(size);
      if (!AskFrameExtents(probe, &frame)) frame = RECT{};
      XDestroyWindow(gDisplay, probe);
    }
    SetTypicalManagerFrame(sizable, frame);
  }
}

// The manager's frame around a shown window changed (it framed the window,
// or the user changed its decorations): the X11 window stays where it
// stands, and the window rectangle grows or shrinks around it.
void FollowFrame(HWND hwnd, ::Window xid) {
  RECT frame{};
  if (!ReadFrameExtents(xid, &frame)) frame = RECT{};
  const RECT old = ManagerFrameOf(hwnd);
  const DWORD style = DWORD(GetWindowLongPtrW(hwnd, GWL_STYLE));
  if (!IsManagedTopLevel(style)) return;
  if (gManagerAnswers || frame.left + frame.top + frame.right + frame.bottom > 0)
    SetTypicalManagerFrame((style & WS_THICKFRAME) != 0, frame);
  StoreManagerFrame(hwnd, frame);
  if (EqualRect(&old, &frame)) return;
  RECT r;
  GetWindowRect(hwnd, &r);
  const RECT now = AroundFrame(InsideFrame(r, old), frame);
  SetWindowPos(hwnd, nullptr, now.left, now.top, now.right - now.left, now.bottom - now.top,
               SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  GetWindowRect(hwnd, &gPlaced[hwnd]);
}

// The screen's size, and the work area the window manager leaves for
// windows (the whole screen when none tells).
void LearnScreen() {
  const int width = DisplayWidth(gDisplay, DefaultScreen(gDisplay));
  const int height = DisplayHeight(gDisplay, DefaultScreen(gDisplay));
  RECT work{0, 0, width, height};
  Atom type = None;
  int format = 0;
  unsigned long count = 0, rest = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(gDisplay, DefaultRootWindow(gDisplay), gNetWorkArea, 0, 4, False, XA_CARDINAL, &type, &format,
                         &count, &rest, &data) == Success &&
      data != nullptr && format == 32 && count >= 4) {
    const long* v = reinterpret_cast<const long*>(data);
    work = RECT{LONG(v[0]), LONG(v[1]), LONG(v[0] + v[2]), LONG(v[1] + v[3])};
  }
  if (data != nullptr) XFree(data);
  SetScreenGeometry(width, height, work);
}

// The modifier keys the keyboard holds now, as the server tells.
void ReleaseModifiersOfKeymap() {
  char keymap[32] = {};
  XQueryKeymap(gDisplay, keymap);
  bool held[256] = {};
  for (int code = 0; code < 256; ++code) {
    if (!(keymap[code / 8] & (1 << (code % 8)))) continue;
    const UINT vk = VirtualKeyOf(XkbKeycodeToKeysym(gDisplay, KeyCode(code), 0, 0));
    if (vk != 0 && vk < 256) held[vk] = true;
  }
  ReleaseModifiersNotHeld(held);
}

// The active window holds the X input focus, so that keys reach it wherever
// the pointer is; a pop-up that holds the mouse (an open menu or drop list)
// grabs pointer and keyboard, so that a click anywhere reaches it.
void FollowFocusAndCapture() {
  HWND active = GetForegroundWindow();
  if (active != nullptr) active = GetAncestor(active, GA_ROOT);
  if (active != nullptr && active != gFocused && gMapped.count(active) && gShown.count(active)) {
    gFocusSerial = NextRequest(gDisplay);
    XSetInputFocus(gDisplay, gShown[active], RevertToParent, CurrentTime);
    gFocused = active;
  }
  HWND capture = GetCapture();
  HWND want = capture != nullptr ? GetAncestor(capture, GA_ROOT) : nullptr;
  if (want != nullptr && (!gShown.count(want) || !gMapped.count(want) ||
                          !IsPopUp(DWORD(GetWindowLongPtrW(want, GWL_STYLE)))))
    want = nullptr;
  if (want == gGrabbed) return;
  if (gGrabbed != nullptr) {
    XUngrabPointer(gDisplay, CurrentTime);
    XUngrabKeyboard(gDisplay, CurrentTime);
    gGrabbed = nullptr;
  }
  if (want == nullptr) return;
  const ::Window xid = gShown[want];
  const unsigned mask = ButtonPressMask | ButtonReleaseMask | PointerMotionMask;
  if (XGrabPointer(gDisplay, xid, True, mask, GrabModeAsync, GrabModeAsync, None, None, CurrentTime) != GrabSuccess)
    return;  // someone else holds it: tried again on the next pass
  if (XGrabKeyboard(gDisplay, xid, True, GrabModeAsync, GrabModeAsync, CurrentTime) != GrabSuccess) {
    XUngrabPointer(gDisplay, CurrentTime);
    return;
  }
  gGrabbed = want;
}

// Shows, moves and hides X11 windows to match the visible top-level windows.
// The X11 cursor of a cursor handle: the font's arrow and cross for the
// system cursors, the picture with its hot spot for a module's cursor
// (dark pixels black, light ones white, transparent ones left out); None
// (the parent's) for any other.
::Cursor XCursorOf(HCURSOR cursor) {
  if (cursor == nullptr) return None;
  const auto known = gXCursors.find(cursor);
  if (known != gXCursors.end()) return known->second;
  ::Cursor made = None;
  if (const CursorResource* picture = GetCursorPicture(cursor)) {
    const int w = picture->picture.width, h = picture->picture.height;
    const int row = (w + 7) / 8;
    std::vector<char> ink(size_t(row) * size_t(h), 0), mask(size_t(row) * size_t(h), 0);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const uint32_t p = picture->picture.pixels[size_t(y) * size_t(w) + size_t(x)];
        if ((p >> 24) == 0) continue;
        const size_t at = size_t(y) * size_t(row) + size_t(x / 8);
        const char bit = char(1 << (x % 8));
        mask[at] |= bit;
        const unsigned luma = ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF);
        if (luma < 3 * 128) ink[at] |= bit;
      }
    const ::Window root = DefaultRootWindow(gDisplay);
    Pixmap source = XCreateBitmapFromData(gDisplay, root, ink.data(), unsigned(w), unsigned(h));
    Pixmap shape = XCreateBitmapFromData(gDisplay, root, mask.data(), unsigned(w), unsigned(h));
    XColor black{}, white{};
    white.red = white.green = white.blue = 0xFFFF;
    black.flags = white.flags = DoRed | DoGreen | DoBlue;
    made = XCreatePixmapCursor(gDisplay, source, shape, &black, &white, unsigned(std::clamp(picture->hotX, 0, w - 1)),
                               unsigned(std::clamp(picture->hotY, 0, h - 1)));
    XFreePixmap(gDisplay, source);
    XFreePixmap(gDisplay, shape);
  } else if (cursor == LoadCursorW(nullptr, IDC_CROSS)) {
    made = XCreateFontCursor(gDisplay, XC_crosshair);
  } else if (cursor == LoadCursorW(nullptr, IDC_ARROW)) {
    made = XCreateFontCursor(gDisplay, XC_left_ptr);
  }
  gXCursors[cursor] = made;
  return made;
}

// Every shown window takes the cursor the program shows now.
void SyncCursor() {
  const ::Cursor now = XCursorOf(GetCursor());
  for (const auto& [hwnd, xid] : gShown) {
    ::Cursor& defined = gDefinedCursors[hwnd];
    if (defined == now) continue;
    defined = now;
    if (now == None)
      XUndefineCursor(gDisplay, xid);
    else
      XDefineCursor(gDisplay, xid, now);
  }
}

// Whether the manager shows a window maximised (both ways).
bool ManagerShowsMaximised(::Window xid) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, rest = 0;
  unsigned char* data = nullptr;
  bool vertical = false, horizontal = false;
  if (XGetWindowProperty(gDisplay, xid, gNetWmState, 0, 64, False, XA_ATOM, &type, &format, &count, &rest, &data) ==
          Success &&
      data != nullptr) {
    const long* atoms = reinterpret_cast<const long*>(data);
    for (unsigned long i = 0; type == XA_ATOM && format == 32 && i < count; ++i) {
      vertical |= Atom(atoms[i]) == gNetWmStateMaxVert;
      horizontal |= Atom(atoms[i]) == gNetWmStateMaxHorz;
    }
    XFree(data);
  }
  return vertical && horizontal;
}

// Asks the manager to add a state to a mapped window or take it away.
void TellManagerState(::Window xid, bool add, Atom first, Atom second) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = xid;
  e.xclient.message_type = gNetWmState;
  e.xclient.format = 32;
  e.xclient.data.l[0] = add ? 1 : 0;
  e.xclient.data.l[1] = long(first);
  e.xclient.data.l[2] = long(second);
  e.xclient.data.l[3] = 1;  // from an application
  XSendEvent(gDisplay, DefaultRootWindow(gDisplay), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
}

// A framed window whose style lost or regained its caption: the manager
// draws its frame or not (_MOTIF_WM_HINTS' decorations), and a frameless
// window that covers the screen is the manager's full-screen window, above
// its panels.
void TellManagerDecorated(::Window xid, bool decorated, const RECT& rect) {
  const long hints[5] = {2 /* decorations given */, 0, decorated ? 1 : 0, 0, 0};
  XChangeProperty(gDisplay, xid, gMotifHints, gMotifHints, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(hints), 5);
  const bool covers = rect.left <= 0 && rect.top <= 0 && rect.right >= DisplayWidth(gDisplay, DefaultScreen(gDisplay)) &&
                      rect.bottom >= DisplayHeight(gDisplay, DefaultScreen(gDisplay));
  TellManagerState(xid, !decorated && covers, gNetWmStateFullScreen, 0);
}

// Asks the manager to show a mapped window maximised or not, as the
// program made it.
void TellManagerMaximised(::Window xid, bool maximised) {
  TellManagerState(xid, maximised, gNetWmStateMaxVert, gNetWmStateMaxHorz);
}

// The manager maximised a window or restored it (its buttons, a double
// click on the title, a key): the window takes that state, and a window
// restored goes back to its normal rectangle, which the program keeps.
// True when the window was restored so.
bool FollowManagerState(HWND hwnd, ::Window xid) {
  const auto known = gZoomed.find(hwnd);
  if (known == gZoomed.end()) return false;
  const bool maximised = ManagerShowsMaximised(xid);
  if (maximised == known->second) return false;

  known->second = maximised;
  const LONG_PTR style = GetWindowLongPtrW(hwnd, GWL_STYLE);
  if (maximised == ((style & WS_MAXIMIZE) != 0) || (style & WS_MINIMIZE) != 0) return false;
  if (maximised) {
    // The rectangle it has now is its normal one; the manager's geometry follows.
    SetWindowLongPtrW(hwnd, GWL_STYLE, style | WS_MAXIMIZE);
    return false;
  }
  ShowWindow(hwnd, SW_RESTORE);
  return true;
}

void SyncWindows() {
  struct Top {
    HWND hwnd;
    RECT rect;
    bool visible;
    DWORD style;
    HWND owner;
  };
  std::vector<Top> tops;
  {
    std::lock_guard guard(System().lock);
    for (uint32_t c = At(System().desktop)->firstChild; c != 0; c = At(c)->next)
      tops.push_back(Top{HandleOf(c), At(c)->rect, IsVisibleLocked(At(c)), At(c)->style,
                         At(c)->owner != 0 ? HandleOf(At(c)->owner) : nullptr});
  }
  for (auto it = gShown.begin(); it != gShown.end();) {
    const bool alive = std::any_of(tops.begin(), tops.end(), [&](const Top& t) { return t.hwnd == it->first && t.visible; });
    if (alive) {
      ++it;
      continue;
    }
    XDestroyWindow(gDisplay, it->second);
    gTitles.erase(it->first);
    gIcons.erase(it->first);
    gDefinedCursors.erase(it->first);
    gOpacities.erase(it->first);
    gMapped.erase(it->first);
    gPlaced.erase(it->first);
    gZoomed.erase(it->first);
    gDecorated.erase(it->first);
    if (gFocused == it->first) gFocused = nullptr;
    if (gGrabbed == it->first) gGrabbed = nullptr;  // the grab ends with its window
    it = gShown.erase(it);
  }
  // A title set since the window was shown goes to the window manager.
  for (auto& [hwnd, title] : gTitles) {
    std::wstring now = TitleOf(hwnd);
    if (now == title) continue;
    title = std::move(now);
    SetTitle(gShown[hwnd], title);
  }
  // So does an icon.
  for (auto& [hwnd, icon] : gIcons) {
    const HICON now = BigIconOf(hwnd);
    if (now == icon) continue;
    icon = now;
    SetIcon(gShown[hwnd], icon);
  }
  // And its opacity.
  for (auto& [hwnd, alpha] : gOpacities) {
    const BYTE now = OpacityOf(hwnd);
    if (now == alpha) continue;
    alpha = now;
    SetOpacity(gShown[hwnd], alpha);
  }
  // A shown window maximised or restored by the program tells the manager,
  // and moved or resized in the tree takes its X11 window along.
  for (const Top& t : tops) {
    const auto shown = gShown.find(t.hwnd);
    if (!t.visible || shown == gShown.end()) continue;
    if (const auto decorated = gDecorated.find(t.hwnd);
        decorated != gDecorated.end() && decorated->second != IsManagedTopLevel(t.style)) {
      decorated->second = !decorated->second;
      TellManagerDecorated(shown->second, decorated->second, t.rect);
    }
    const auto zoomed = gZoomed.find(t.hwnd);
    const bool maximised = (t.style & WS_MAXIMIZE) != 0;
    if (!gManagerRuns) {
      gZoomed.erase(t.hwnd);
    } else if (IsManagedTopLevel(t.style) && (t.style & WS_MINIMIZE) == 0 &&
               (zoomed == gZoomed.end() || zoomed->second != maximised)) {
      // A manager that started after the window showed learns its state too.
      gZoomed[t.hwnd] = maximised;
      TellManagerMaximised(shown->second, maximised);
    }
    RECT& placed = gPlaced[t.hwnd];
    if (EqualRect(&placed, &t.rect)) continue;
    placed = t.rect;
    const RECT inner = InsideFrame(t.rect, ManagerFrameOf(t.hwnd));
    XMoveResizeWindow(gDisplay, shown->second, inner.left, inner.top, unsigned(inner.right - inner.left),
                      unsigned(inner.bottom - inner.top));
    InvalidateRect(t.hwnd, nullptr, TRUE);
  }
  // Bottom first, so that each window raised on showing ends above those
  // below it in the tree's Z order.
  for (auto t = tops.rbegin(); t != tops.rend(); ++t) {
    if (!t->visible || gShown.count(t->hwnd)) continue;
    const bool popUp = IsPopUp(t->style);
    RECT frame = ManagerFrameOf(t->hwnd);
    RECT inner = InsideFrame(t->rect, frame);
    XSetWindowAttributes a{};
    a.override_redirect = popUp ? True : False;
    a.background_pixmap = None;  // the window's image covers it all: no flash of another colour
    a.event_mask = ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                   PointerMotionMask | StructureNotifyMask | FocusChangeMask | PropertyChangeMask;
    const ::Window xid = XCreateWindow(gDisplay, DefaultRootWindow(gDisplay), inner.left, inner.top,
                                       unsigned(inner.right - inner.left), unsigned(inner.bottom - inner.top), 0,
                                       CopyFromParent, InputOutput, CopyFromParent,
                                       CWOverrideRedirect | CWBackPixmap | CWEventMask, &a);
    if (!popUp) {
      DescribeManaged(t->hwnd, xid, t->style, t->owner, inner, frame);
      gDecorated[t->hwnd] = true;
      // A window shown maximised is shown so by the manager as well.
      if (gManagerRuns) {
        const bool maximised = (t->style & WS_MAXIMIZE) != 0;
        const Atom states[2] = {gNetWmStateMaxVert, gNetWmStateMaxHorz};
        if (maximised)
          XChangeProperty(gDisplay, xid, gNetWmState, XA_ATOM, 32, PropModeAppend,
                          reinterpret_cast<const unsigned char*>(states), 2);
        gZoomed[t->hwnd] = maximised;
      }
      // The manager says the frame it will draw before the window shows, so
      // that the window keeps the rectangle the program gave it and the
      // client area takes what the frame leaves.
      RECT told;
      if (gManagerAnswers && AskFrameExtents(xid, &told)) {
        StoreManagerFrame(t->hwnd, told);
        if (!EqualRect(&told, &frame)) {
          frame = told;
          inner = InsideFrame(t->rect, frame);
          SetWindowPos(t->hwnd, nullptr, 0, 0, 0, 0,
                       SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
          XMoveResizeWindow(gDisplay, xid, inner.left, inner.top, unsigned(inner.right - inner.left),
                            unsigned(inner.bottom - inner.top));
        }
      }
    }
    // Files may be dragged onto it from other programs.
    XChangeProperty(gDisplay, xid, gXdndAware, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&kXdndVersion), 1);
    SetOpacity(xid, gOpacities[t->hwnd] = OpacityOf(t->hwnd));
    XMapRaised(gDisplay, xid);
    gShown[t->hwnd] = xid;
    gPlaced[t->hwnd] = t->rect;
    InvalidateRect(t->hwnd, nullptr, TRUE);
  }
  FollowFocusAndCapture();
  XFlush(gDisplay);
}

// The server's clock on ours, learnt anew with each connection; the
// connection's number is the source of its events' stamps.
DisplayClock gClock;
uint32_t gConnection = 0;

// Input of an event the server stamped `time` (CurrentTime for none: an
// event another client sent without one is stamped as it is read).
void Inject(const INPUT& in, const XEvent& e, Time time) {
  const DWORD read = MessageTime();
  if (time == CurrentTime) {
    QueueStampedInput(1, &in, read, InputStamp{0, read});
    return;
  }
  const DWORD local = gClock.Local(DWORD(time), read, !e.xany.send_event);
  QueueStampedInput(1, &in, local, InputStamp{gConnection, DWORD(time)});
}

// The server's time now, for the events we send ourselves; stamped as the
// server stamps its own, they are measured as a user's are.
Time ServerTimeNow() { return Time(gClock.Server(MessageTime())); }

// The clocks compared once at connection: a property change on a window of
// our own is stamped by the server after we ask for it and before we read
// its notice.
void LearnServerClock() {
  XSetWindowAttributes a{};
  a.event_mask = PropertyChangeMask;
  const ::Window probe = XCreateWindow(gDisplay, DefaultRootWindow(gDisplay), -1, -1, 1, 1, 0, 0, InputOnly,
                                       CopyFromParent, CWEventMask, &a);
  XChangeProperty(gDisplay, probe, XA_WM_NAME, XA_STRING, 8, PropModeAppend, nullptr, 0);
  XEvent e;
  XWindowEvent(gDisplay, probe, PropertyChangeMask, &e);
  gClock.Reset();
  gClock.Local(DWORD(e.xproperty.time), MessageTime());
  XDestroyWindow(gDisplay, probe);
}

std::vector<XClientMessageEvent> gDndPending;  // handled once the display lock is let go

bool IsXdnd(Atom type) {
  return type == gXdndEnter || type == gXdndPosition || type == gXdndLeave || type == gXdndDrop;
}

void SendXdnd(::Window to, Atom type, long l1, long l2, long l3, long l4, ::Window from) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.display = gDisplay;
  e.xclient.window = to;
  e.xclient.message_type = type;
  e.xclient.format = 32;
  e.xclient.data.l[0] = long(from);
  e.xclient.data.l[1] = l1, e.xclient.data.l[2] = l2, e.xclient.data.l[3] = l3, e.xclient.data.l[4] = l4;
  XSendEvent(gDisplay, to, False, NoEventMask, &e);
  XFlush(gDisplay);
}

Atom ActionOf(DWORD effect) {
  if (effect & DROPEFFECT_MOVE) return gXdndMove;
  if (effect & DROPEFFECT_COPY) return gXdndCopy;
  if (effect & DROPEFFECT_LINK) return gXdndLink;
  return None;
}

// Whether the source offers a file list: the three types of the enter
// message, or its XdndTypeList when it has more.
bool OffersFiles(const XClientMessageEvent& m) {
  if (!(m.data.l[1] & 1)) return Atom(m.data.l[2]) == gUriList || Atom(m.data.l[3]) == gUriList ||
                                 Atom(m.data.l[4]) == gUriList;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, rest = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(gDisplay, ::Window(m.data.l[0]), gXdndTypeList, 0, 1024, False, XA_ATOM, &type, &format,
                         &count, &rest, &data) != Success ||
      data == nullptr)
    return false;
  const long* atoms = reinterpret_cast<const long*>(data);
  const bool found = format == 32 && std::find(atoms, atoms + count, long(gUriList)) != atoms + count;
  XFree(data);
  return found;
}

std::string HostName() {
  char name[256] = {0};
  if (gethostname(name, sizeof(name) - 1) != 0) return std::string();
  return name;
}

// Reads the dragged files from the source (text/uri-list of local file
// URIs only); a source that does not answer gives none.
std::vector<std::wstring> FetchDraggedFiles(Time time) {
  std::vector<std::wstring> out;
  XDeleteProperty(gDisplay, gSelectionWindow, gXdndIncoming);
  XConvertSelection(gDisplay, gXdndSelection, gUriList, gXdndIncoming, gSelectionWindow, time);
  XFlush(gDisplay);
  for (int tries = 0; tries < 250; ++tries) {
    XEvent e;
    if (XCheckTypedWindowEvent(gDisplay, gSelectionWindow, SelectionNotify, &e)) {
      if (e.xselection.property == None || e.xselection.selection != gXdndSelection) return out;
      Atom type;
      int format;
      unsigned long count, remaining;
      unsigned char* data = nullptr;
      const long kMaxLongs = 1 << 22;  // 16 MB of names at most
      if (XGetWindowProperty(gDisplay, gSelectionWindow, gXdndIncoming, 0, kMaxLongs, True, AnyPropertyType, &type,
                             &format, &count, &remaining, &data) != Success ||
          data == nullptr)
        return out;
      if (format == 8)
        for (const std::string& path : LocalPathsOfUriList(reinterpret_cast<const char*>(data), count, HostName()))
          out.push_back(win32_text::FromUtf8Lenient(path.data(), path.size()));
      XFree(data);
      return out;
    }
    struct timespec pause{0, 2000000};
    nanosleep(&pause, nullptr);
  }
  return out;
}

DWORD AllowedFor(Atom action) {
  if (action == gXdndMove) return DROPEFFECT_MOVE | DROPEFFECT_COPY;
  if (action == gXdndLink) return DROPEFFECT_LINK | DROPEFFECT_COPY;
  return DROPEFFECT_COPY;
}

// The key state of a drag from the pointer's modifiers; the button that
// drags is down.
DWORD DragKeys() {
  ::Window root, child;
  int rx, ry, wx, wy;
  unsigned mask = 0;
  DWORD keys = MK_LBUTTON;
  if (XQueryPointer(gDisplay, DefaultRootWindow(gDisplay), &root, &child, &rx, &ry, &wx, &wy, &mask)) {
    if (mask & ShiftMask) keys |= MK_SHIFT;
    if (mask & ControlMask) keys |= MK_CONTROL;
    if (mask & Mod1Mask) keys |= MK_ALT;
  }
  return keys;
}

void EndForeignDrag(bool drop, DWORD* effect) {
  DWORD done = DROPEFFECT_NONE;
  if (gDrag.tracking != nullptr) {
    kwin::DropTracking* tracking = std::exchange(gDrag.tracking, nullptr);
    DWORD keys;
    {
      std::lock_guard guard(gXLock);
      keys = gDisplay != nullptr ? DragKeys() : 0;
    }
    done = kwin::FinishDropTracking(tracking, gDrag.last, keys, drop);
  }
  gDrag = ForeignDrag{};
  if (effect != nullptr) *effect = done;
}

// One message of another client's drag, outside the display lock: the
// targets it reaches may show windows of their own.
void HandleXdnd(const XClientMessageEvent& m) {
  const ::Window source = ::Window(m.data.l[0]);
  if (m.message_type == gXdndEnter) {
    EndForeignDrag(false, nullptr);
    std::lock_guard guard(gXLock);
    if (gDisplay == nullptr) return;
    gDrag.source = source;
    gDrag.offersFiles = OffersFiles(m);
    return;
  }
  if (source == 0 || source != gDrag.source) return;  // not the drag that entered
  if (m.message_type == gXdndLeave) {
    EndForeignDrag(false, nullptr);
    return;
  }
  if (m.message_type == gXdndPosition) {
    const POINT at{LONG((m.data.l[2] >> 16) & 0xFFFF), LONG(m.data.l[2] & 0xFFFF)};
    DWORD keys = 0;
    {
      std::lock_guard guard(gXLock);
      if (gDisplay == nullptr) return;
      if (gDrag.offersFiles && !gDrag.fetched) {
        gDrag.paths = FetchDraggedFiles(Time(m.data.l[3]));
        gDrag.fetched = true;
      }
      keys = DragKeys();
    }
    gDrag.last = at;
    DWORD effect = DROPEFFECT_NONE;
    if (!gDrag.paths.empty()) {
      const DWORD allowed = AllowedFor(Atom(m.data.l[4]));
      if (gDrag.tracking != nullptr && allowed != gDrag.allowed) {
        kwin::FinishDropTracking(std::exchange(gDrag.tracking, nullptr), at, keys, false);
      }
      if (gDrag.tracking == nullptr) {
        IDataObject* data = CreateFileListDataObject(gDrag.paths);
        gDrag.tracking = kwin::StartDropTracking(data, allowed);
        gDrag.allowed = allowed;
        data->Release();
      }
      effect = kwin::TrackDropOver(gDrag.tracking, at, keys) & ~DROPEFFECT_SCROLL;
    }
    std::lock_guard guard(gXLock);
    if (gDisplay != nullptr)
      SendXdnd(source, gXdndStatus, (effect != DROPEFFECT_NONE ? 1 : 0) | 2, 0, 0, long(ActionOf(effect)), m.window);
    return;
  }
  if (m.message_type == gXdndDrop) {
    DWORD effect = DROPEFFECT_NONE;
    EndForeignDrag(true, &effect);
    std::lock_guard guard(gXLock);
    if (gDisplay != nullptr)
      SendXdnd(source, gXdndFinished, effect != DROPEFFECT_NONE ? 1 : 0, long(ActionOf(effect)), 0, 0, m.window);
  }
}

void AnswerDragSelection(const XSelectionRequestEvent& r) {
  XSelectionEvent reply{};
  reply.type = SelectionNotify;
  reply.display = r.display;
  reply.requestor = r.requestor, reply.selection = r.selection, reply.target = r.target, reply.time = r.time;
  reply.property = None;
  if (gOut.active && r.target == gUriList) {
    XChangeProperty(gDisplay, r.requestor, r.property, gUriList, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(gOut.uris.data()), int(gOut.uris.size()));
    reply.property = r.property;
  } else if (gOut.active && r.target == gTargets) {
    const Atom offered[2] = {gTargets, gUriList};
    XChangeProperty(gDisplay, r.requestor, r.property, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(offered), 2);
    reply.property = r.property;
  }
  XSendEvent(gDisplay, r.requestor, False, 0, reinterpret_cast<XEvent*>(&reply));
  XFlush(gDisplay);
}

// What the window under our drag tells: its status and its end.
bool TakeOutgoingReply(const XEvent& e) {
  if (e.type != ClientMessage || !gOut.active || ::Window(e.xclient.data.l[0]) != gOut.over) return false;
  if (e.xclient.message_type == gXdndStatus) {
    gOut.accepted = e.xclient.data.l[1] & 1;
    gOut.action = gOut.accepted ? Atom(e.xclient.data.l[4]) : None;
    return true;
  }
  if (e.xclient.message_type == gXdndFinished) {
    gOut.finished = true;
    if (!(e.xclient.data.l[1] & 1)) gOut.action = None;
    else if (e.xclient.data.l[2] != 0) gOut.action = Atom(e.xclient.data.l[2]);
    return true;
  }
  return false;
}

void HandleEvent(const XEvent& e) {
  if (e.type == SelectionRequest) {
    if (e.xselectionrequest.selection == gXdndSelection)
      AnswerDragSelection(e.xselectionrequest);
    else
      AnswerSelectionRequest(e.xselectionrequest);
    return;
  }
  if (TakeOutgoingReply(e)) return;
  if (e.type == SelectionClear && e.xselectionclear.window == gSelectionWindow &&
      e.xselectionclear.selection == gClipboard) {
    gSelectionUris.clear();
    gSelectionTaken = true;
    return;
  }
  if (e.type == ClientMessage && IsXdnd(e.xclient.message_type)) {
    gDndPending.push_back(e.xclient);
    return;
  }
  if (e.type == PropertyNotify && e.xproperty.window == DefaultRootWindow(gDisplay)) {
    // A window manager started or ended: the frames it draws are learnt afresh.
    if (e.xproperty.atom == gNetWmCheck || e.xproperty.atom == gNetSupported) LearnTypicalFrames();
    if (e.xproperty.atom == gNetWorkArea || e.xproperty.atom == gNetWmCheck) LearnScreen();
    return;
  }
  HWND hwnd = WindowOfX(e.xany.window);
  if (hwnd == nullptr) return;
  RECT r;
  GetWindowRect(hwnd, &r);
  const RECT frame = ManagerFrameOf(hwnd);
  switch (e.type) {
    case Expose:
      if (e.xexpose.count == 0) Present(hwnd, e.xany.window);
      break;
    case ConfigureNotify: {
      // Where the X11 window is on the screen, however deep the manager put
      // it; the window rectangle is that with the manager's frame around it.
      int x = 0, y = 0;
      ::Window child;
      if (!XTranslateCoordinates(gDisplay, e.xany.window, DefaultRootWindow(gDisplay), 0, 0, &x, &y, &child)) break;
      const RECT now = AroundFrame(RECT{x, y, x + e.xconfigure.width, y + e.xconfigure.height}, frame);
      // The manager may have maximised the window (its normal rectangle is
      // the one it had) or restored it (it goes to its normal rectangle,
      // which the next synchronisation gives the X11 window).
      if (!EqualRect(&now, &r) && FollowManagerState(hwnd, e.xany.window)) break;
      if (!EqualRect(&now, &r))
        SetWindowPos(hwnd, nullptr, now.left, now.top, now.right - now.left, now.bottom - now.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
      GetWindowRect(hwnd, &gPlaced[hwnd]);  // the server's geometry is where the window is
      break;
    }
    case PropertyNotify:
      if (e.xproperty.atom == gFrameExtents) FollowFrame(hwnd, e.xany.window);
      if (e.xproperty.atom == gNetWmState) FollowManagerState(hwnd, e.xany.window);
      break;
    case MapNotify: gMapped[hwnd] = true; break;
    case UnmapNotify: gMapped.erase(hwnd); break;
    case FocusIn:
      // Keys released while another client had the keyboard (the Alt of an
      // Alt+F4 the window manager took) are up again.
      ReleaseModifiersOfKeymap();
      // The user (or the window manager) chose the window; focus we gave ourselves is already there.
      if (e.xany.serial < gFocusSerial || e.xfocus.mode != NotifyNormal || hwnd == gFocused) break;
      gFocused = hwnd;
      if (IsWindowEnabled(hwnd)) SetForegroundWindow(hwnd);
      break;
    case ClientMessage:
      if (Atom(e.xclient.data.l[0]) == gDeleteWindow) {
        PostMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
      } else if (Atom(e.xclient.data.l[0]) == gTakeFocus) {
        // A window disabled by a modal one passes the focus on to it.
        HWND target = IsWindowEnabled(hwnd) ? hwnd : GetLastActivePopup(hwnd);
        const auto it = target != nullptr ? gShown.find(target) : gShown.end();
        if (it != gShown.end() && gMapped.count(target)) {
          gFocusSerial = NextRequest(gDisplay);
          XSetInputFocus(gDisplay, it->second, RevertToParent, Time(e.xclient.data.l[1]));
          gFocused = target;
          SetForegroundWindow(target);
        }
      }
      break;
    case MotionNotify:
    case ButtonPress:
    case ButtonRelease: {
      INPUT in{};
      in.type = INPUT_MOUSE;
      const int x = e.type == MotionNotify ? e.xmotion.x : e.xbutton.x;
      const int y = e.type == MotionNotify ? e.xmotion.y : e.xbutton.y;
      in.mi.dx = r.left + frame.left + x, in.mi.dy = r.top + frame.top + y;
      in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
      if (e.type != MotionNotify) {
        const bool down = e.type == ButtonPress;
        switch (e.xbutton.button) {
          case 1: in.mi.dwFlags |= down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP; break;
          case 2: in.mi.dwFlags |= down ? MOUSEEVENTF_MIDDLEDOWN : MOUSEEVENTF_MIDDLEUP; break;
          case 3: in.mi.dwFlags |= down ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_RIGHTUP; break;
          case 4:
          case 5:
            if (!down) return;
            in.mi.dwFlags |= MOUSEEVENTF_WHEEL;
            in.mi.mouseData = DWORD(e.xbutton.button == 4 ? WHEEL_DELTA : -WHEEL_DELTA);
            break;
          default: return;
        }
      }
      Inject(in, e, e.type == MotionNotify ? e.xmotion.time : e.xbutton.time);
      break;
    }
    case KeyPress:
    case KeyRelease: {
      XKeyEvent key = e.xkey;
      KeySym sym = XLookupKeysym(&key, 0);
      // With Num Lock on, the numeric pad gives its digits (its second
      // level); without, its movement keys.
      if (IsKeypadKey(XLookupKeysym(&key, 1)) && (key.state & XkbKeysymToModifiers(gDisplay, XK_Num_Lock)) != 0)
        sym = XLookupKeysym(&key, 1);
      const UINT vk = VirtualKeyOf(sym);
      if (vk == 0) break;
      INPUT in{};
      in.type = INPUT_KEYBOARD;
      in.ki.wVk = WORD(vk);
      in.ki.dwFlags = e.type == KeyRelease ? KEYEVENTF_KEYUP : 0;
      Inject(in, e, e.xkey.time);
      break;
    }
    default: break;
  }
}

}  // namespace

namespace kwin {

void PumpDisplay() {
  std::vector<XClientMessageEvent> dnd;
  bool taken = false;
  {
    std::lock_guard guard(gXLock);
    if (gDisplay == nullptr) return;
    SyncWindows();
    SyncCursor();
    while (XPending(gDisplay) > 0) {
      XEvent e;
      XNextEvent(gDisplay, &e);
      HandleEvent(e);
    }
    dnd.swap(gDndPending);
    taken = std::exchange(gSelectionTaken, false);
  }
  // The clipboard's lock is taken before the display's, never after it.
  if (taken) ClipboardTakenElsewhere();
  for (const XClientMessageEvent& m : dnd) HandleXdnd(m);
}

namespace {

// The other client's top-level window under a root point that takes XDND
// (its version at least 3), searched down from the root; 0 for none or
// for one of ours.
::Window AwareWindowAt(POINT at) {
  ::Window from = DefaultRootWindow(gDisplay), child = 0;
  int x = 0, y = 0;
  for (int depth = 0; depth < 8; ++depth) {
    if (!XTranslateCoordinates(gDisplay, DefaultRootWindow(gDisplay), from, at.x, at.y, &x, &y, &child) || child == 0)
      return 0;
    if (WindowOfX(child) != nullptr || child == gSelectionWindow) return 0;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, rest = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(gDisplay, child, gXdndAware, 0, 1, False, XA_ATOM, &type, &format, &count, &rest, &data) ==
            Success &&
        data != nullptr) {
      const long version = count == 1 && format == 32 ? *reinterpret_cast<const long*>(data) : 0;
      XFree(data);
      if (version >= 3) return child;
    }
    from = child;
  }
  return 0;
}

// Takes the replies of the window under the drag for a while (its status,
// its end), answering its requests for the data meanwhile.
void WaitForReply(bool finish) {
  for (int tries = 0; tries < (finish ? 1000 : 100); ++tries) {
    XEvent e;
    bool any = false;
    while (XCheckTypedWindowEvent(gDisplay, gSelectionWindow, SelectionRequest, &e)) {
      HandleEvent(e);
      any = true;
    }
    if (XCheckTypedWindowEvent(gDisplay, gSelectionWindow, ClientMessage, &e)) {
      const bool status = e.xclient.message_type == gXdndStatus;
      HandleEvent(e);
      if (finish ? gOut.finished : status) return;
      any = true;
    }
    if (!any) {
      struct timespec pause{0, 2000000};
      nanosleep(&pause, nullptr);
    }
  }
}

void SendToOver(Atom type, long l1, long l2, long l3, long l4) {
  SendXdnd(gOut.over, type, l1, l2, l3, l4, gSelectionWindow);
}

}  // namespace

bool BeginDisplayDrag(IDataObject* data) {
  std::lock_guard guard(gXLock);
  if (gDisplay == nullptr || gShown.empty() || data == nullptr) return false;
  FORMATETC f{CLIPFORMAT(CF_HDROP), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM m{};
  if (data->GetData(&f, &m) != S_OK) return false;
  const auto* bytes = static_cast<const BYTE*>(GlobalLock(m.hGlobal));
  std::string uris = FileUriList(ReadFileList(bytes, GlobalSize(m.hGlobal)));
  ReleaseStgMedium(&m);
  if (uris.empty()) return false;
  gOut = OutgoingDrag{};
  gOut.active = true;
  gOut.uris = std::move(uris);
  // The pointer's motion comes to us wherever it goes.
  gOut.grab = gShown.begin()->second;
  for (const auto& [hwnd, xid] : gShown)
    if (hwnd == GetAncestor(GetCapture() != nullptr ? GetCapture() : GetForegroundWindow(), GA_ROOT)) gOut.grab = xid;
  XGrabPointer(gDisplay, gOut.grab, False, ButtonPressMask | ButtonReleaseMask | PointerMotionMask, GrabModeAsync,
               GrabModeAsync, None, None, CurrentTime);
  XSetSelectionOwner(gDisplay, gXdndSelection, gSelectionWindow, CurrentTime);
  XFlush(gDisplay);
  return true;
}

DWORD DisplayDragOver(POINT screen, DWORD allowed) {
  std::lock_guard guard(gXLock);
  if (gDisplay == nullptr || !gOut.active) return DROPEFFECT_NONE;
  const ::Window now = screen.x < 0 ? 0 : AwareWindowAt(screen);
  if (now != gOut.over) {
    if (gOut.over != 0) SendToOver(gXdndLeave, 0, 0, 0, 0);
    gOut.over = now;
    gOut.accepted = 0;
    gOut.action = None;
    if (now == 0) return DROPEFFECT_NONE;
    SendToOver(gXdndEnter, kXdndVersion << 24, long(gUriList), 0, 0);
  }
  if (now == 0) return DROPEFFECT_NONE;
  const Atom asked = (allowed & DROPEFFECT_COPY) ? gXdndCopy : (allowed & DROPEFFECT_MOVE) ? gXdndMove : gXdndLink;
  SendToOver(gXdndPosition, 0, (long(screen.x) << 16) | long(screen.y & 0xFFFF), CurrentTime, long(asked));
  WaitForReply(false);
  if (!gOut.accepted) return DROPEFFECT_NONE;
  if (gOut.action == gXdndMove) return DROPEFFECT_MOVE;
  if (gOut.action == gXdndLink) return DROPEFFECT_LINK;
  return DROPEFFECT_COPY;
}

DWORD FinishDisplayDrag(bool drop) {
  std::lock_guard guard(gXLock);
  if (gDisplay == nullptr || !gOut.active) return DROPEFFECT_NONE;
  DWORD effect = DROPEFFECT_NONE;
  if (gOut.over != 0) {
    if (drop && gOut.accepted) {
      SendToOver(gXdndDrop, 0, CurrentTime, 0, 0);
      WaitForReply(true);
      if (gOut.finished && gOut.action != None)
        effect = gOut.action == gXdndMove ? DROPEFFECT_MOVE : gOut.action == gXdndLink ? DROPEFFECT_LINK : DROPEFFECT_COPY;
    } else {
      SendToOver(gXdndLeave, 0, 0, 0, 0);
    }
  }
  XUngrabPointer(gDisplay, CurrentTime);
  if (XGetSelectionOwner(gDisplay, gXdndSelection) == gSelectionWindow)
    XSetSelectionOwner(gDisplay, gXdndSelection, None, CurrentTime);
  XFlush(gDisplay);
  gOut = OutgoingDrag{};
  return effect;
}

void OfferClipboardFiles(const std::string& uriList, bool cut) {
  std::lock_guard guard(gXLock);
  gSelectionUris = uriList;
  gSelectionCut = cut;
  if (gDisplay == nullptr || uriList.empty()) return;
  XSetSelectionOwner(gDisplay, gClipboard, gSelectionWindow, CurrentTime);
  XFlush(gDisplay);
}

void OfferClipboardText(const std::wstring& text) {
  std::lock_guard guard(gXLock);
  if (gDisplay == nullptr) return;
  gSelectionText = ToUtf8(text);
  XSetSelectionOwner(gDisplay, gClipboard, gSelectionWindow, CurrentTime);
  XFlush(gDisplay);
}

// The bytes another client holds on the clipboard in a target (8-bit
// data only); false without a display, an owner or an answer.
static bool FetchClipboardBytes(Atom target, std::string* bytes) {
  if (gDisplay == nullptr) return false;
  const ::Window owner = XGetSelectionOwner(gDisplay, gClipboard);
  if (owner == None || owner == gSelectionWindow) return false;
  XDeleteProperty(gDisplay, gSelectionWindow, gIncoming);
  XConvertSelection(gDisplay, gClipboard, target, gIncoming, gSelectionWindow, CurrentTime);
  XFlush(gDisplay);
  // The owner answers with SelectionNotify; a client that never does is given up on.
  for (int tries = 0; tries < 250; ++tries) {
    XEvent e;
    if (XCheckTypedWindowEvent(gDisplay, gSelectionWindow, SelectionNotify, &e)) {
      if (e.xselection.property == None) return false;
      Atom type;
      int format;
      unsigned long count, remaining;
      unsigned char* data = nullptr;
      const long kMaxLongs = 1 << 22;  // 16 MB at most
      if (XGetWindowProperty(gDisplay, gSelectionWindow, gIncoming, 0, kMaxLongs, True, AnyPropertyType, &type, &format,
                             &count, &remaining, &data) != Success || data == nullptr)
        return false;
      const bool ok = format == 8;
      if (ok) bytes->assign(reinterpret_cast<const char*>(data), count);
      XFree(data);
      return ok;
    }
    struct timespec pause{0, 2000000};
    nanosleep(&pause, nullptr);
  }
  return false;
}

bool FetchClipboardText(std::wstring* text) {
  std::lock_guard guard(gXLock);
  std::string bytes;
  if (!FetchClipboardBytes(gUtf8, &bytes)) return false;
  *text = FromUtf8(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  return true;
}

bool FetchClipboardFiles(std::string* uriList, bool* cut) {
  std::lock_guard guard(gXLock);
  if (gDisplay == nullptr) return false;
  *cut = false;
  // File managers say whether the files were cut: "cut" or "copy", then
  // one URI a line.
  std::string copied;
  if (FetchClipboardBytes(gCopiedFiles, &copied)) {
    const size_t line = copied.find('\n');
    const std::string verb = copied.substr(0, line);
    if (verb == "cut" || verb == "copy") {
      *cut = verb == "cut";
      *uriList = line == std::string::npos ? std::string() : copied.substr(line + 1);
      return true;
    }
  }
  return FetchClipboardBytes(gUriList, uriList);
}

void PresentWindow(HWND hwnd) {
  std::lock_guard guard(gXLock);
  if (gDisplay == nullptr) return;
  HWND top = GetAncestor(hwnd, GA_ROOT);
  const auto it = gShown.find(top);
  if (it != gShown.end()) Present(top, it->second);
}

}  // namespace kwin

bool OpenDisplay(const char* name) {
  std::lock_guard guard(gXLock);
  if (gDisplay != nullptr) return true;
  XInitThreads();
  gDisplay = XOpenDisplay(name);
  if (gDisplay == nullptr) return false;
  gDeleteWindow = XInternAtom(gDisplay, "WM_DELETE_WINDOW", False);
  gClipboard = XInternAtom(gDisplay, "CLIPBOARD", False);
  gUtf8 = XInternAtom(gDisplay, "UTF8_STRING", False);
  gTargets = XInternAtom(gDisplay, "TARGETS", False);
  gIncoming = XInternAtom(gDisplay, "KWIN_SELECTION", False);
  gNetWmName = XInternAtom(gDisplay, "_NET_WM_NAME", False);
  gNetWmIcon = XInternAtom(gDisplay, "_NET_WM_ICON", False);
  gNetWmPid = XInternAtom(gDisplay, "_NET_WM_PID", False);
  gNetWmOpacity = XInternAtom(gDisplay, "_NET_WM_WINDOW_OPACITY", False);
  gTakeFocus = XInternAtom(gDisplay, "WM_TAKE_FOCUS", False);
  gOldErrorHandler = XSetErrorHandler(&IgnoreError);
  gNetWmType = XInternAtom(gDisplay, "_NET_WM_WINDOW_TYPE", False);
  gNetWmTypeDialog = XInternAtom(gDisplay, "_NET_WM_WINDOW_TYPE_DIALOG", False);
  gNetWmTypeNormal = XInternAtom(gDisplay, "_NET_WM_WINDOW_TYPE_NORMAL", False);
  gNetWmState = XInternAtom(gDisplay, "_NET_WM_STATE", False);
  gNetWmStateModal = XInternAtom(gDisplay, "_NET_WM_STATE_MODAL", False);
  gNetWmStateMaxVert = XInternAtom(gDisplay, "_NET_WM_STATE_MAXIMIZED_VERT", False);
  gNetWmStateMaxHorz = XInternAtom(gDisplay, "_NET_WM_STATE_MAXIMIZED_HORZ", False);
  gFrameExtents = XInternAtom(gDisplay, "_NET_FRAME_EXTENTS", False);
  gMotifHints = XInternAtom(gDisplay, "_MOTIF_WM_HINTS", False);
  gNetWmStateFullScreen = XInternAtom(gDisplay, "_NET_WM_STATE_FULLSCREEN", False);
  gRequestFrameExtents = XInternAtom(gDisplay, "_NET_REQUEST_FRAME_EXTENTS", False);
  gNetSupported = XInternAtom(gDisplay, "_NET_SUPPORTED", False);
  gNetWmCheck = XInternAtom(gDisplay, "_NET_SUPPORTING_WM_CHECK", False);
  gNetWorkArea = XInternAtom(gDisplay, "_NET_WORKAREA", False);
  gUriList = XInternAtom(gDisplay, "text/uri-list", False);
  gCopiedFiles = XInternAtom(gDisplay, "x-special/gnome-copied-files", False);
  gXdndAware = XInternAtom(gDisplay, "XdndAware", False);
  gXdndEnter = XInternAtom(gDisplay, "XdndEnter", False);
  gXdndPosition = XInternAtom(gDisplay, "XdndPosition", False);
  gXdndStatus = XInternAtom(gDisplay, "XdndStatus", False);
  gXdndLeave = XInternAtom(gDisplay, "XdndLeave", False);
  gXdndDrop = XInternAtom(gDisplay, "XdndDrop", False);
  gXdndFinished = XInternAtom(gDisplay, "XdndFinished", False);
  gXdndSelection = XInternAtom(gDisplay, "XdndSelection", False);
  gXdndTypeList = XInternAtom(gDisplay, "XdndTypeList", False);
  gXdndCopy = XInternAtom(gDisplay, "XdndActionCopy", False);
  gXdndMove = XInternAtom(gDisplay, "XdndActionMove", False);
  gXdndLink = XInternAtom(gDisplay, "XdndActionLink", False);
  gXdndIncoming = XInternAtom(gDisplay, "KWIN_XDND", False);
  gSelectionWindow = XCreateSimpleWindow(gDisplay, DefaultRootWindow(gDisplay), 0, 0, 1, 1, 0, 0, 0);
  // A window manager that starts or ends later is seen on the root.
  XSelectInput(gDisplay, DefaultRootWindow(gDisplay), PropertyChangeMask);
  LearnTypicalFrames();
  LearnScreen();
  ++gConnection;
  LearnServerClock();
  SetDisplayAttached(true);
  return true;
}

void CloseDisplay() {
  std::lock_guard guard(gXLock);
  if (gDisplay == nullptr) return;
  for (const auto& [hwnd, xid] : gShown) XDestroyWindow(gDisplay, xid);
  gShown.clear();
  gTitles.clear();
  gIcons.clear();
  for (const auto& [cursor, xcursor] : gXCursors)
    if (xcursor != None) XFreeCursor(gDisplay, xcursor);
  gXCursors.clear();
  gDefinedCursors.clear();
  gMapped.clear();
  gPlaced.clear();
  gZoomed.clear();
  gFocused = gGrabbed = nullptr;
  gManagerAnswers = gManagerRuns = false;
  gDndPending.clear();
  gSelectionUris.clear();
  if (gDrag.tracking != nullptr) kwin::FinishDropTracking(std::exchange(gDrag.tracking, nullptr), POINT{}, 0, false);
  gDrag = ForeignDrag{};
  for (const bool sizable : {false, true}) SetTypicalManagerFrame(sizable, RECT{});
  ForgetManagerFrames();
  SetScreenGeometry(1920, 1080, RECT{0, 0, 1920, 1080});  // headless again
  XSetErrorHandler(gOldErrorHandler);
  XDestroyWindow(gDisplay, gSelectionWindow);
  gSelectionWindow = 0;
  XCloseDisplay(gDisplay);
  gDisplay = nullptr;
  SetDisplayAttached(false);
}

unsigned long GetDisplayedCursor(HWND hwnd) {
  std::lock_guard guard(gXLock);
  const auto it = gDefinedCursors.find(hwnd);
  return it != gDefinedCursors.end() ? it->second : 0;
}

bool IsDisplayOpen() {
  std::lock_guard guard(gXLock);
  return gDisplay != nullptr;
}

COLORREF GetDisplayedPixel(HWND hwnd, int x, int y) {
  std::lock_guard guard(gXLock);
  const auto it = gShown.find(hwnd);
  if (gDisplay == nullptr || it == gShown.end()) return CLR_INVALID;
  // Window coordinates count from the outer corner of the manager's frame.
  const RECT frame = ManagerFrameOf(hwnd);
  x -= int(frame.left), y -= int(frame.top);
  XWindowAttributes a;
  XSync(gDisplay, False);
  if (!XGetWindowAttributes(gDisplay, it->second, &a) || x < 0 || y < 0 || x >= a.width || y >= a.height)
    return CLR_INVALID;  // on the manager's frame, or outside the window
  XImage* image = XGetImage(gDisplay, it->second, x, y, 1, 1, AllPlanes, ZPixmap);
  if (image == nullptr) return CLR_INVALID;
  const unsigned long p = XGetPixel(image, 0, 0);
  XDestroyImage(image);
  return RGB(BYTE((p >> 16) & 0xFF), BYTE((p >> 8) & 0xFF), BYTE(p & 0xFF));
}

bool SendDisplayKey(HWND hwnd, UINT vk) {
  KeySym sym = NoSymbol;
  if (vk >= 'A' && vk <= 'Z') sym = XK_a + (vk - 'A');
  else if (vk >= '0' && vk <= '9') sym = XK_0 + (vk - '0');
  else if (vk >= VK_F1 && vk <= VK_F1 + 23) sym = XK_F1 + (vk - VK_F1);
  else
    for (const KeyMap& k : kKeys)
      if (k.vk == vk) sym = k.sym;
  std::lock_guard guard(gXLock);
  const auto it = gShown.find(hwnd);
  if (gDisplay == nullptr || it == gShown.end() || sym == NoSymbol) return false;
  const KeyCode code = XKeysymToKeycode(gDisplay, sym);
  if (code == 0) return false;
  for (int type : {KeyPress, KeyRelease}) {
    XEvent e{};
    e.xkey.type = type;
    e.xkey.display = gDisplay;
    e.xkey.window = it->second;
    e.xkey.root = DefaultRootWindow(gDisplay);
    e.xkey.keycode = code;
    e.xkey.time = ServerTimeNow();
    e.xkey.same_screen = True;
    XSendEvent(gDisplay, it->second, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &e);
  }
  XFlush(gDisplay);
  return true;
}

bool SendDisplayKeys(HWND hwnd, const unsigned long* keySymbols, int count) {
  std::lock_guard guard(gXLock);
  const auto it = gShown.find(hwnd);
  if (gDisplay == nullptr || it == gShown.end() || keySymbols == nullptr) return false;
  auto send = [&](int type, unsigned long symbol) {
    XEvent e{};
    e.xkey.type = type;
    e.xkey.display = gDisplay;
    e.xkey.window = it->second;
    e.xkey.keycode = XKeysymToKeycode(gDisplay, KeySym(symbol));
    e.xkey.time = ServerTimeNow();
    e.xkey.same_screen = True;
    XSendEvent(gDisplay, it->second, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &e);
  };
  for (int i = 0; i < count; ++i) send(KeyPress, keySymbols[i]);
  for (int i = count - 1; i >= 0; --i) send(KeyRelease, keySymbols[i]);
  XFlush(gDisplay);
  return true;
}

unsigned long GetDisplayWindow(HWND hwnd) {
  std::lock_guard guard(gXLock);
  const auto it = gShown.find(hwnd);
  return gDisplay == nullptr || it == gShown.end() ? 0 : it->second;
}

bool IsMappedOnDisplay(HWND hwnd) {
  std::lock_guard guard(gXLock);
  const auto it = gShown.find(hwnd);
  if (gDisplay == nullptr || it == gShown.end()) return false;
  XWindowAttributes a;
  XSync(gDisplay, False);
  return XGetWindowAttributes(gDisplay, it->second, &a) != 0 && a.map_state == IsViewable;
}

bool SendDisplayClick(HWND hwnd, int x, int y) { return SendDisplayDrag(hwnd, x, y, x, y); }

bool SendDisplayDrag(HWND hwnd, int fromX, int fromY, int toX, int toY) {
  std::lock_guard guard(gXLock);
  const auto it = gShown.find(hwnd);
  if (gDisplay == nullptr || it == gShown.end()) return false;
  const RECT frame = ManagerFrameOf(hwnd);
  const int dx = int(frame.left), dy = int(frame.top);
  const bool moves = fromX != toX || fromY != toY;
  for (int type : {ButtonPress, MotionNotify, ButtonRelease}) {
    if (type == MotionNotify && !moves) continue;
    const bool atStart = type == ButtonPress;
    XEvent e{};
    e.type = type;
    if (type == MotionNotify) {
      e.xmotion.display = gDisplay;
      e.xmotion.window = it->second;
      e.xmotion.x = toX - dx, e.xmotion.y = toY - dy;
      e.xmotion.state = Button1Mask;
      e.xmotion.time = ServerTimeNow();
      e.xmotion.same_screen = True;
      XSendEvent(gDisplay, it->second, True, PointerMotionMask | ButtonMotionMask, &e);
      continue;
    }
    e.xbutton.display = gDisplay;
    e.xbutton.window = it->second;
    e.xbutton.x = (atStart ? fromX : toX) - dx, e.xbutton.y = (atStart ? fromY : toY) - dy;
    e.xbutton.button = Button1;
    e.xbutton.state = atStart ? 0 : Button1Mask;
    e.xbutton.time = ServerTimeNow();
    e.xbutton.same_screen = True;
    XSendEvent(gDisplay, it->second, True, atStart ? ButtonPressMask : ButtonReleaseMask, &e);
  }
  XFlush(gDisplay);
  return true;
}
