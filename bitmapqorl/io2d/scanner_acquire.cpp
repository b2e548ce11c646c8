// Scanner acquisition: the session class and its source manager over SANE.
#include "bitmapqorl/io2d/scanner_acquire.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <type_traits>

#include <sane/sane.h>
#include <sane/saneopts.h>

#include "bitmapqorl/bitmaps/layer_bitmap.h"
#include "platform/win32/menus.h"
#include "qorltools/framework/menu_bar.h"
#include "platform/win32/window_input.h"
#include "bitmapqorl/bitmaps/pixel_bitmaps.h"
#include "platform/win32/message_queue.h"
#include "platform/win32/window_tree.h"

namespace {

// SANE is opened at the first scanner call rather than linked, so that a
// program that never scans does not load it and its backends' libraries.
// Without it every call fails as a SANE without devices does.
struct SaneLibrary {
  // Each pointer takes its type from the SANE header through decltype, so a signature that differs
  // from the header cannot creep in. They are all set or all null: the loader in Sane() resets the
  // whole struct when one lookup fails.
  decltype(&::sane_init) init = nullptr;
  decltype(&::sane_exit) exit = nullptr;
  decltype(&::sane_get_devices) getDevices = nullptr;
  decltype(&::sane_open) open = nullptr;
  decltype(&::sane_close) close = nullptr;
  decltype(&::sane_get_option_descriptor) getOptionDescriptor = nullptr;
  decltype(&::sane_control_option) controlOption = nullptr;
  decltype(&::sane_get_parameters) getParameters = nullptr;
  decltype(&::sane_start) start = nullptr;
  decltype(&::sane_read) read = nullptr;
  decltype(&::sane_cancel) cancel = nullptr;
};

// The library is looked up once, on the first call, and the result is kept for the life of the
// process, a failed lookup included. There is no dlclose, so the pointers stay good after SaneExit
// and a later SaneInit can use them again.
const SaneLibrary& Sane() {
  static const SaneLibrary library = [] {
    SaneLibrary l;
    void* module = dlopen("libsane.so.1", RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) return l;
    // dlsym gives a void*, and the lambda casts it to the type of the field it fills. A missing
    // symbol leaves null there, which the test below catches.
    auto take = [module](auto& f, const char* name) { f = reinterpret_cast<std::remove_reference_t<decltype(f)>>(dlsym(module, name)); };
    take(l.init, "sane_init");
    take(l.exit, "sane_exit");
    take(l.getDevices, "sane_get_devices");
    take(l.open, "sane_open");
    take(l.close, "sane_close");
    take(l.getOptionDescriptor, "sane_get_option_descriptor");
    take(l.controlOption, "sane_control_option");
    take(l.getParameters, "sane_get_parameters");
    take(l.start, "sane_start");
    take(l.read, "sane_read");
    take(l.cancel, "sane_cancel");
    // A library missing one entry is not used at all.
    if (!l.init || !l.exit || !l.getDevices || !l.open || !l.close || !l.getOptionDescriptor || !l.controlOption ||
        !l.getParameters || !l.start || !l.read || !l.cancel)
      l = SaneLibrary();
    return l;
  }();
  return library;
}

// Without the library this gives SANE_STATUS_UNSUPPORTED, so MSG_OPENDSM fails with TWCC_BUMMER
// and the open count stays 0. The manager then refuses identity and source calls before they reach
// SANE.
SANE_Status SaneInit(SANE_Int* version, SANE_Auth_Callback authorize) {
  return Sane().init != nullptr ? Sane().init(version, authorize) : SANE_STATUS_UNSUPPORTED;
}
void SaneExit() {
  if (Sane().exit != nullptr) Sane().exit();
}
SANE_Status SaneGetDevices(const SANE_Device*** list, SANE_Bool local) {
  return Sane().getDevices != nullptr ? Sane().getDevices(list, local) : SANE_STATUS_UNSUPPORTED;
}
SANE_Status SaneOpen(SANE_String_Const name, SANE_Handle* handle) {
  return Sane().open != nullptr ? Sane().open(name, handle) : SANE_STATUS_UNSUPPORTED;
}
void SaneClose(SANE_Handle handle) {
  if (Sane().close != nullptr) Sane().close(handle);
}
// The null given without a library is also what SANE returns past the last option, so a loop over
// the options ends the same way in both cases.
const SANE_Option_Descriptor* SaneGetOptionDescriptor(SANE_Handle handle, SANE_Int option) {
  return Sane().getOptionDescriptor != nullptr ? Sane().getOptionDescriptor(handle, option) : nullptr;
}
SANE_Status SaneControlOption(SANE_Handle handle, SANE_Int option, SANE_Action action, void* value, SANE_Int* info) {
  return Sane().controlOption != nullptr ? Sane().controlOption(handle, option, action, value, info)
                                         : SANE_STATUS_UNSUPPORTED;
}
SANE_Status SaneGetParameters(SANE_Handle handle, SANE_Parameters* parameters) {
  return Sane().getParameters != nullptr ? Sane().getParameters(handle, parameters) : SANE_STATUS_UNSUPPORTED;
}
SANE_Status SaneStart(SANE_Handle handle) {
  return Sane().start != nullptr ? Sane().start(handle) : SANE_STATUS_UNSUPPORTED;
}
SANE_Status SaneRead(SANE_Handle handle, SANE_Byte* data, SANE_Int size, SANE_Int* length) {
  return Sane().read != nullptr ? Sane().read(handle, data, size, length) : SANE_STATUS_UNSUPPORTED;
}
void SaneCancel(SANE_Handle handle) {
  if (Sane().cancel != nullptr) Sane().cancel(handle);
}


// A scan larger than this is refused rather than held in memory.
constexpr uint64_t kMaxImageBytes = 1ull << 30;
// Largest width and height in pixels, for scanning and for reading a bitmap back. When the source
// gives no line count, NativeTransfer cuts the height to this limit.
constexpr int kMaxSide = 65535;

// The field is cleared first and at most 33 bytes are copied, so the 34th stays zero and the text
// is terminated even when it is cut. A null source gives an empty name.
void CopyName(char (&to)[34], const char* from) {
  std::memset(to, 0, sizeof to);
  if (from != nullptr) std::strncpy(to, from, sizeof to - 1);
}

// Writes the low byte first, whatever the host's byte order or the alignment of p: 40 becomes 28
// 00 00 00 in hex. Le32 is the reverse.
void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// One open source: its SANE handle and the transfer state.
struct OpenSource {
  // Owned by this entry from MSG_OPENDS until MSG_CLOSEDS, or until the last MSG_CLOSEDSM closes
  // what is left.
  SANE_Handle handle = nullptr;
  std::string name;
  int count = -1;        // images asked for; -1 all the source gives
  // Set from count by MSG_ENABLEDS, counted down by MSG_ENDXFER, and zeroed by MSG_RESET and
  // MSG_DISABLEDS. At 0, image information and transfers are refused.
  int pending = 0;       // images left in this session
  // Stays true after the last byte has been read. Pending, or closing or disabling the source,
  // cancels the frame and clears it, and then Start can begin another.
  bool started = false;  // a frame is being scanned
  bool enabled = false;
  // The window that gets this source's events. It starts as the manager's parent, and MSG_ENABLEDS
  // replaces it when it brings a window of its own. DAT_EVENT compares a message's window with it.
  HWND parent = nullptr;
};

struct Manager {
  int opens = 0;  // manager opens; SANE is loaded while above 0
  HWND parent = nullptr;  // the window of the last open
  // Starts at 1, so a zeroed identity, whose Id is 0, does not match an open source.
  uint32_t nextId = 1;
  // Keyed by the Id that MSG_OPENDS writes into the caller's identity. Map nodes do not move, so a
  // pointer from Find stays good until its own entry is erased.
  std::map<uint32_t, OpenSource> sources;
  std::vector<std::string> listed;  // the GETFIRST/GETNEXT list
  size_t listAt = 0;
  // The condition of the latest failure. It stays through later successes until DAT_STATUS reads
  // and clears it.
  TW_STATUS status{};
};

// One manager serves the whole process, so all CTwain sessions share its open count, its sources,
// the device list position and the status.
Manager& TheManager() {
  static Manager m;
  return m;
}

// The sources in a pop-up menu at the pointer, the user's choice of one;
// -1 when none is chosen.
int ChooseSourceFromMenu(const std::vector<std::string>& sources, HWND parent) {
  HMENU menu = CreatePopupMenu();
  if (menu == nullptr) return -1;
  for (size_t i = 0; i < sources.size(); ++i) {
    const XCA2W name(sources[i].c_str(), xEncodingUtf8);
    // Item ids start at 1 because 0 stands for no choice. Taking 1 off at the end makes the first
    // device 0 and no choice -1; a null parent, which shows no menu, gives -1 too.
    AppendMenuW(menu, MF_STRING, UINT_PTR(i + 1), static_cast<const wchar_t*>(name));
  }
  POINT at{0, 0};
  GetCursorPos(&at);
  const int chosen =
      parent != nullptr ? int(GetCustomMenuManager()->TrackPopupMenu(menu, at.x, at.y, CWnd::FromHandle(parent), FALSE, false))
                        : 0;
  DestroyMenu(menu);
  return chosen - 1;
}

ScannerChooserHook g_chooser = &ChooseSourceFromMenu;

// Stores the condition for the DAT_STATUS call that follows and returns the failure code, so a
// caller can record and return in one statement.
int16_t Fail(uint16_t condition) {
  TheManager().status.ConditionCode = condition;
  return TWRC_FAILURE;
}

// The statuses not listed, such as a jam or an I/O error, become TWCC_OPERATIONERROR. Cancellation
// and end of frame have meanings of their own and are handled by NativeTransfer before it comes
// here.
uint16_t ConditionOf(SANE_Status s) {
  switch (s) {
    case SANE_STATUS_NO_MEM: return TWCC_LOWMEMORY;
    case SANE_STATUS_INVAL: return TWCC_BADVALUE;
    case SANE_STATUS_UNSUPPORTED: return TWCC_BADCAP;
    default: return TWCC_OPERATIONERROR;
  }
}

// Asks SANE for local devices. The pointers put in devices belong to SANE and hold until the next
// device query or SaneExit, so they must be used at once, as DeviceIdentity does. A failed query
// gives an empty list.
std::vector<std::string> DeviceNames(std::vector<const SANE_Device*>* devices = nullptr) {
  const SANE_Device** list = nullptr;
  std::vector<std::string> names;
  if (SaneGetDevices(&list, SANE_TRUE) != SANE_STATUS_GOOD || list == nullptr) return names;
  for (size_t i = 0; list[i] != nullptr; ++i) {
    names.push_back(list[i]->name != nullptr ? list[i]->name : "");
    if (devices != nullptr) devices->push_back(list[i]);
  }
  return names;
}

void FillIdentity(TW_IDENTITY& id, const SANE_Device& device) {
  std::memset(&id, 0, sizeof id);
  id.ProtocolMajor = 1, id.ProtocolMinor = 8, id.SupportedGroups = 3;
  CopyName(id.Manufacturer, device.vendor);
  CopyName(id.ProductFamily, device.model);
  // The SANE device name goes into ProductName because MSG_OPENDS opens the device by that field.
  // Id stays 0 until the source is open.
  CopyName(id.ProductName, device.name);
}

// The n-th device as an identity; false past the end.
bool DeviceIdentity(size_t n, TW_IDENTITY& id) {
  std::vector<const SANE_Device*> devices;
  DeviceNames(&devices);
  if (n >= devices.size()) return false;
  FillIdentity(id, *devices[n]);
  return true;
}

// The event is posted, not sent, so it arrives through the window's message loop after the current
// call has returned. CTwain needs this: ProcessMessage ignores messages until EnableSource has set
// m_sourceEnabled. A null or destroyed window gets nothing.
void Post(HWND window, uint16_t message) {
  if (window != nullptr && IsWindow(window)) PostMessageW(window, ScannerEventMessage(), message, 0);
}

OpenSource* Find(TW_IDENTITY* destination) {
  if (destination == nullptr) return nullptr;
  auto it = TheManager().sources.find(destination->Id);
  return it == TheManager().sources.end() ? nullptr : &it->second;
}

int16_t Identity(uint16_t message, TW_IDENTITY* id, HWND parent) {
  Manager& m = TheManager();
  if (id == nullptr) return Fail(TWCC_BADVALUE);
  switch (message) {
    case MSG_GETDEFAULT:
      return DeviceIdentity(0, *id) ? int16_t(TWRC_SUCCESS) : Fail(TWCC_NODS);
    case MSG_GETFIRST:
      // Takes the list anew and falls through to hand out its first entry, so MSG_GETFIRST on an
      // empty list gives TWRC_ENDOFLIST rather than a failure.
      m.listed = DeviceNames(), m.listAt = 0;
      [[fallthrough]];
    case MSG_GETNEXT:
      if (m.listAt >= m.listed.size()) return TWRC_ENDOFLIST;
      // DeviceIdentity queries the devices again, so the position can lie past the end if the list
      // has shrunk since MSG_GETFIRST. That ends the walk like a normal end of list.
      return DeviceIdentity(m.listAt++, *id) ? int16_t(TWRC_SUCCESS) : int16_t(TWRC_ENDOFLIST);
    case MSG_USERSELECT: {
      const std::vector<std::string> names = DeviceNames();
      if (names.empty()) return Fail(TWCC_NODS);
      const int chosen = g_chooser != nullptr ? g_chooser(names, parent) : -1;
      // A negative index means no choice and one past the names is treated alike, so a hook cannot
      // make the manager read beyond the list. The result is TWRC_CANCEL, which records no
      // condition.
      if (chosen < 0 || size_t(chosen) >= names.size()) return TWRC_CANCEL;
      return DeviceIdentity(size_t(chosen), *id) ? int16_t(TWRC_SUCCESS) : Fail(TWCC_NODS);
    }
    case MSG_OPENDS: {
      SANE_Handle handle = nullptr;
      // The field may fill its array without a terminating zero, hence the bounded length.
      const std::string name(id->ProductName, strnlen(id->ProductName, sizeof id->ProductName));
      const SANE_Status s = SaneOpen(name.c_str(), &handle);
      // SANE answers SANE_STATUS_INVAL for a name it does not know, so here it means that there is
      // no such source, not a bad value as in ConditionOf.
      if (s != SANE_STATUS_GOOD) return Fail(s == SANE_STATUS_INVAL ? uint16_t(TWCC_NODS) : ConditionOf(s));
      // The Id goes back into the caller's identity, and Find looks it up in every later call for
      // this source. The caller must therefore keep that struct and pass it as the destination.
      id->Id = m.nextId++;
      OpenSource& source = m.sources[id->Id];
      source.handle = handle, source.name = name, source.parent = parent;
      return TWRC_SUCCESS;
    }
    case MSG_CLOSEDS: {
      OpenSource* source = Find(id);
      if (source == nullptr) return Fail(TWCC_SEQERROR);
      // A frame under way is cancelled before its handle is closed. The entry is erased last,
      // since the source pointer refers into it.
      if (source->started) SaneCancel(source->handle);
      SaneClose(source->handle);
      m.sources.erase(id->Id);
      return TWRC_SUCCESS;
    }
    default:
      return Fail(TWCC_BADVALUE);
  }
}

// Handles the image count and no other capability. For MSG_SET the container stays the caller's;
// for MSG_GET a new one is allocated, which the caller must free.
int16_t Capability(OpenSource& source, uint16_t message, TW_CAPABILITY* cap) {
  if (cap == nullptr || cap->Cap != CAP_XFERCOUNT) return Fail(TWCC_BADCAP);
  if (message == MSG_SET) {
    auto* one = static_cast<TW_ONEVALUE*>(GlobalLock(cap->hContainer));
    if (one == nullptr) return Fail(TWCC_BADVALUE);
    // The value sits in the low 16 bits of a 32-bit item, so 65535 is read as -1, meaning all
    // images, under either item type.
    const int16_t count = one->ItemType == TWTY_INT16 ? int16_t(one->Item) : int16_t(uint16_t(one->Item));
    GlobalUnlock(cap->hContainer);
    if (count == 0 || count < -1) return Fail(TWCC_BADVALUE);
    source.count = count;
    return TWRC_SUCCESS;
  }
  if (message == MSG_GET || message == MSG_GETCURRENT) {
    HGLOBAL block = GlobalAlloc(GHND, sizeof(TW_ONEVALUE));
    auto* one = static_cast<TW_ONEVALUE*>(GlobalLock(block));
    if (one == nullptr) return Fail(TWCC_LOWMEMORY);
    // The count is narrowed to 16 bits before it is widened, so -1 is stored as 65535 and not as a
    // full 32-bit -1. Readers have to cast it back to int16_t.
    one->ItemType = TWTY_INT16, one->Item = uint32_t(uint16_t(int16_t(source.count)));
    GlobalUnlock(block);
    cap->ConType = TWON_ONEVALUE, cap->hContainer = block;
    return TWRC_SUCCESS;
  }
  return Fail(TWCC_BADVALUE);
}

// Starts scanning the next frame when none is under way.
SANE_Status Start(OpenSource& source) {
  // ImageInfo and NativeTransfer both come through here, so whichever is called first starts the
  // frame and the other goes on with the same one. Without this test, asking for the information
  // would cost a second scan.
  if (source.started) return SANE_STATUS_GOOD;
  const SANE_Status s = SaneStart(source.handle);
  source.started = s == SANE_STATUS_GOOD;
  return s;
}

// The scan resolution in dots per inch (0 when the device has none); read
// before a frame starts, while the options can be read.
SANE_Int Resolution(SANE_Handle handle) {
  // Option 0 holds the number of options in SANE, so the search begins at 1. The null descriptor
  // past the last option ends it.
  for (SANE_Int i = 1;; ++i) {
    const SANE_Option_Descriptor* d = SaneGetOptionDescriptor(handle, i);
    if (d == nullptr) return 0;
    // A size of exactly one word rules out options that hold several values, which would overrun w
    // when read.
    if (d->name == nullptr || std::strcmp(d->name, SANE_NAME_SCAN_RESOLUTION) != 0 || d->size != sizeof(SANE_Word))
      continue;
    SANE_Word w = 0;
    if (SaneControlOption(handle, i, SANE_ACTION_GET_VALUE, &w, nullptr) != SANE_STATUS_GOOD) return 0;
    // A fixed-point word has 16 fraction bits: 19660800 is 300 x 65536 and gives 300. A fraction
    // is dropped.
    return d->type == SANE_TYPE_FIXED ? SANE_Int(SANE_UNFIX(w)) : w;
  }
}

int16_t ImageInfo(OpenSource& source, TW_IMAGEINFO* info) {
  if (info == nullptr || !source.enabled || source.pending == 0) return Fail(TWCC_SEQERROR);
  // Must come before Start. When the frame is already running the options are not read and the
  // resolution is reported as 0.
  const SANE_Int resolution = source.started ? 0 : Resolution(source.handle);
  const SANE_Status s = Start(source);
  if (s != SANE_STATUS_GOOD) return Fail(ConditionOf(s));
  SANE_Parameters p{};
  // SANE gives exact parameters once the frame has started and may give estimates before that, so
  // this follows Start.
  if (SaneGetParameters(source.handle, &p) != SANE_STATUS_GOOD) return Fail(TWCC_OPERATIONERROR);
  std::memset(info, 0, sizeof *info);
  info->XResolution.Whole = info->YResolution.Whole = int16_t(resolution);
  // A source that does not know its length reports -1 lines, and that value is passed on as the
  // image length. The real height is known after NativeTransfer has read the frame.
  info->ImageWidth = p.pixels_per_line, info->ImageLength = p.lines;
  const bool colour = p.format == SANE_FRAME_RGB;
  info->SamplesPerPixel = colour ? 3 : 1;
  // Samples of 16 bits are announced as 8, because NativeTransfer reduces them to that.
  for (int i = 0; i < info->SamplesPerPixel; ++i) info->BitsPerSample[i] = int16_t(p.depth == 1 ? 1 : 8);
  info->BitsPerPixel = int16_t(colour ? 24 : p.depth == 1 ? 1 : 8);
  info->PixelType = colour ? TWPT_RGB : p.depth == 1 ? TWPT_BW : TWPT_GRAY;
  return TWRC_SUCCESS;
}

// Scans the frame under way into a device-independent bitmap.
int16_t NativeTransfer(OpenSource& source, HGLOBAL* out) {
  if (out == nullptr || !source.enabled || source.pending == 0) return Fail(TWCC_SEQERROR);
  const SANE_Status started = Start(source);
  // Cancelling at the device is an outcome and not an error, so it returns TWRC_CANCEL without a
  // condition. GetImage then counts the image off and goes on, whereas a failure resets the
  // session.
  if (started == SANE_STATUS_CANCELLED) return TWRC_CANCEL;
  if (started != SANE_STATUS_GOOD) return Fail(ConditionOf(started));
  SANE_Parameters p{};
  if (SaneGetParameters(source.handle, &p) != SANE_STATUS_GOOD) return Fail(TWCC_OPERATIONERROR);
  const bool colour = p.format == SANE_FRAME_RGB;
  // Accepts grey frames of 1, 8 or 16 bits and colour frames of 8 or 16 bits with the three
  // samples interleaved. Separate red, green and blue frames are refused, since one frame must
  // make a whole image. A line count of 0 or less passes and means that it is unknown.
  if ((p.format != SANE_FRAME_GRAY && !colour) || (p.depth != 1 && p.depth != 8 && p.depth != 16) ||
      (colour && p.depth == 1) || p.pixels_per_line < 1 || p.pixels_per_line > kMaxSide || p.bytes_per_line < 1 ||
      p.lines > kMaxSide)
    return Fail(TWCC_OPERATIONERROR);
  const int width = p.pixels_per_line;
  const size_t inLine = size_t(p.bytes_per_line);
  // A line must hold all its samples, or the loops below would read past it: 100 colour pixels of
  // 16 bits need 600 bytes. Longer lines are fine, as rows are found by inLine.
  if (inLine < (size_t(width) * (colour ? 3 : 1) * size_t(p.depth) + 7) / 8) return Fail(TWCC_OPERATIONERROR);
  // The frame's bytes; a source that does not know its line count (a hand
  // scanner) gives them until the end of the frame.
  std::vector<uint8_t> data;
  if (p.lines > 0) {
    // The product is formed in 64 bits and tested before the reserve, so an oversized frame is
    // refused before it is read.
    if (uint64_t(inLine) * uint64_t(p.lines) > kMaxImageBytes) return Fail(TWCC_LOWMEMORY);
    data.reserve(inLine * size_t(p.lines));
  }
  std::vector<uint8_t> chunk(64 * 1024);
  SANE_Status s = SANE_STATUS_GOOD;
  // A good status with no bytes just asks again; any other status leaves the loop, the end of the
  // frame included.
  for (;;) {
    SANE_Int got = 0;
    s = SaneRead(source.handle, chunk.data(), SANE_Int(chunk.size()), &got);
    if (s != SANE_STATUS_GOOD) break;
    if (got > 0) data.insert(data.end(), chunk.begin(), chunk.begin() + got);
    // This test bounds a source that gave no line count, or sends more than it announced. The
    // frame is cancelled so that the device stops sending.
    if (data.size() > kMaxImageBytes) {
      SaneCancel(source.handle), source.started = false;
      return Fail(TWCC_LOWMEMORY);
    }
  }
  if (s == SANE_STATUS_CANCELLED) {
    SaneCancel(source.handle), source.started = false;
    return TWRC_CANCEL;
  }
  if (s != SANE_STATUS_EOF) {
    SaneCancel(source.handle), source.started = false;
    return Fail(ConditionOf(s));
  }
  // The height comes from the bytes received, not from p.lines. An incomplete last line is
  // dropped: 1000 bytes at 300 a line make 3 rows.
  const int height = int(std::min<size_t>(data.size() / inLine, size_t(kMaxSide)));
  if (height < 1) return Fail(TWCC_OPERATIONERROR);
  const int bits = colour ? 24 : p.depth == 1 ? 1 : 8;
  const uint32_t colours = bits == 24 ? 0 : bits == 1 ? 2 : 256;
  // Rows of a device-independent bitmap are padded to 4 bytes: 10 pixels of 24 bits take 30 bytes
  // and get 32.
  const size_t outLine = ((size_t(width) * size_t(bits) + 31) / 32) * 4;
  const size_t header = 40 + 4 * colours;
  // GHND clears the block. The code below relies on it for the row padding, the palette's fourth
  // bytes and the header fields it does not write, among them the compression, where 0 means
  // uncompressed.
  HGLOBAL block = GlobalAlloc(GHND, header + outLine * size_t(height));
  auto* dib = static_cast<uint8_t*>(GlobalLock(block));
  if (dib == nullptr) {
    if (block != nullptr) GlobalFree(block);
    return Fail(TWCC_LOWMEMORY);
  }
  // A 40-byte information header. The positive height says that the bottom row is stored first.
  Put32(dib, 40), Put32(dib + 4, uint32_t(width)), Put32(dib + 8, uint32_t(height));
  // One plane, and the bits per pixel. Both are 16-bit fields whose high bytes are already zero.
  dib[12] = 1, dib[14] = uint8_t(bits);
  Put32(dib + 20, uint32_t(outLine * size_t(height)));
  Put32(dib + 32, colours);
  for (uint32_t i = 0; i < colours; ++i) {
    // Line art: a set bit is black.
    const uint8_t v = bits == 1 ? uint8_t(i == 0 ? 255 : 0) : uint8_t(i);
    dib[40 + 4 * i] = dib[41 + 4 * i] = dib[42 + 4 * i] = v;
  }
  const int step = p.depth == 16 ? 2 : 1;  // 16-bit samples keep their high byte (little-endian)
  for (int y = 0; y < height; ++y) {
    const uint8_t* in = data.data() + size_t(y) * inLine;
    uint8_t* row = dib + header + size_t(height - 1 - y) * outLine;
    if (bits == 1) {
      // SANE and the bitmap both put the leftmost pixel in the highest bit, so the packed bytes
      // can be copied as they are. The palette above takes care of which value is black.
      std::memcpy(row, in, (size_t(width) + 7) / 8);
    } else if (bits == 8) {
      // With 8-bit samples pixel x is byte x. With 16-bit samples it is byte 2x + 1, so pixel 3
      // comes from byte 7.
      for (int x = 0; x < width; ++x) row[x] = in[size_t(x) * size_t(step) + size_t(step - 1)];
    } else {
      // The scan gives red, green, blue and the bitmap wants blue, green, red, hence the 2 - c.
      for (int x = 0; x < width; ++x)
        for (int c = 0; c < 3; ++c) row[3 * x + 2 - c] = in[(size_t(x) * 3 + size_t(c)) * size_t(step) + size_t(step - 1)];
    }
  }
  GlobalUnlock(block);
  *out = block;
  // The block now belongs to the caller, who frees it. The frame stays marked as started, so a
  // DAT_PENDINGXFERS call has to follow before the next image can be scanned.
  return TWRC_XFERDONE;
}

int16_t Pending(OpenSource& source, uint16_t message, TW_PENDINGXFERS* pending) {
  if (pending == nullptr) return Fail(TWCC_BADVALUE);
  // Ends the frame, finished or not, for every message. This lets a caller skip an image by ending
  // its transfer without reading it.
  if (source.started) SaneCancel(source.handle), source.started = false;
  // Kept so that the close request is posted on the step from some images to none and not again.
  // TransferImage ends with a reset even after the last image was counted off, and that reset
  // finds 0 here.
  const int before = source.pending;
  if (message == MSG_ENDXFER && source.pending > 0) --source.pending;
  if (message == MSG_RESET) source.pending = 0;
  pending->Count = uint16_t(source.pending);
  // The session is over: the source asks to be closed.
  if (before > 0 && source.pending == 0) Post(source.parent, MSG_CLOSEDSREQ);
  return TWRC_SUCCESS;
}

}  // namespace

// Null brings back the pop-up menu, so the hook is not left empty.
void SetScannerChooserHook(ScannerChooserHook hook) { g_chooser = hook != nullptr ? hook : &ChooseSourceFromMenu; }

// The message number is registered once and then reused. Post sends with it and DAT_EVENT
// recognises events by it; wParam carries the TWAIN message.
UINT ScannerEventMessage() {
  static const UINT message = RegisterWindowMessageW(L"TessarinScannerEvent");
  return message;
}

// The order of the tests matters. Status and parent requests work with the manager closed,
// identity requests need it open, and the rest need an open source in destination. DAT_EVENT comes
// before the source check, so that a window message without a source is answered with
// TWRC_NOTDSEVENT instead of a failure.
int16_t ScannerSourceManagerEntry(TW_IDENTITY*, TW_IDENTITY* destination, uint32_t group, uint16_t argument,
                                  uint16_t message, void* data) {
  Manager& m = TheManager();
  if (group == DG_CONTROL && argument == DAT_STATUS) {
    if (data == nullptr) return TWRC_FAILURE;
    *static_cast<TW_STATUS*>(data) = m.status;
    // Reading the status clears it, so a condition is reported once.
    m.status = TW_STATUS{};
    return TWRC_SUCCESS;
  }
  if (group == DG_CONTROL && argument == DAT_PARENT) {
    if (message == MSG_OPENDSM) {
      // SANE is initialised by the first open; further opens just raise the count. On failure the
      // count is still 0, so a later open tries again.
      if (m.opens == 0 && SaneInit(nullptr, nullptr) != SANE_STATUS_GOOD) return Fail(TWCC_BUMMER);
      ++m.opens;
      if (data != nullptr) m.parent = *static_cast<HWND*>(data);
      return TWRC_SUCCESS;
    }
    if (message == MSG_CLOSEDSM) {
      if (m.opens == 0) return Fail(TWCC_SEQERROR);
      if (--m.opens == 0) {
        // The last close also closes sources that were left open. This has to happen before
        // SaneExit, after which their handles are no longer valid.
        for (auto& [id, source] : m.sources) SaneClose(source.handle);
        m.sources.clear();
        SaneExit();
      }
      return TWRC_SUCCESS;
    }
    return Fail(TWCC_BADVALUE);
  }
  if (m.opens == 0) return Fail(TWCC_SEQERROR);
  if (group == DG_CONTROL && argument == DAT_IDENTITY) return Identity(message, static_cast<TW_IDENTITY*>(data), m.parent);
  OpenSource* source = Find(destination);
  if (group == DG_CONTROL && argument == DAT_EVENT) {
    auto* event = static_cast<TW_EVENT*>(data);
    const MSG* msg = event != nullptr ? static_cast<const MSG*>(event->pEvent) : nullptr;
    // An event belongs to the source when both the registered message and the source's window
    // match. Everything else is left to the application's own handling.
    if (source == nullptr || msg == nullptr || msg->message != ScannerEventMessage() || msg->hwnd != source->parent)
      return TWRC_NOTDSEVENT;
    event->TWMessage = uint16_t(msg->wParam);
    return TWRC_DSEVENT;
  }
  if (source == nullptr) return Fail(TWCC_SEQERROR);
  if (group == DG_CONTROL && argument == DAT_CAPABILITY)
    return Capability(*source, message, static_cast<TW_CAPABILITY*>(data));
  if (group == DG_CONTROL && argument == DAT_USERINTERFACE) {
    auto* ui = static_cast<TW_USERINTERFACE*>(data);
    if (ui == nullptr) return Fail(TWCC_BADVALUE);
    if (message == MSG_ENABLEDS) {
      if (source->enabled) return Fail(TWCC_SEQERROR);
      source->enabled = true;
      if (ui->hParent != nullptr) source->parent = ui->hParent;
      // SANE shows no window of its own: the source is never modal.
      ui->ModalUI = 0;
      // A count of -1 becomes one pending image, so a session for all images takes one. The count
      // is copied here, so it has to be set before the source is enabled.
      source->pending = source->count < 0 ? 1 : source->count;
      Post(source->parent, MSG_XFERREADY);
      return TWRC_SUCCESS;
    }
    if (message == MSG_DISABLEDS) {
      if (!source->enabled) return Fail(TWCC_SEQERROR);
      // Disabling drops the running frame and the remaining images without posting a close
      // request; the handle stays open and the source can be enabled again.
      if (source->started) SaneCancel(source->handle), source->started = false;
      source->enabled = false, source->pending = 0;
      return TWRC_SUCCESS;
    }
    return Fail(TWCC_BADVALUE);
  }
  if (group == DG_CONTROL && argument == DAT_PENDINGXFERS)
    return Pending(*source, message, static_cast<TW_PENDINGXFERS*>(data));
  if (group == DG_IMAGE && argument == DAT_IMAGEINFO && message == MSG_GET)
    return ImageInfo(*source, static_cast<TW_IMAGEINFO*>(data));
  if (group == DG_IMAGE && argument == DAT_IMAGENATIVEXFER && message == MSG_GET)
    return NativeTransfer(*source, static_cast<HGLOBAL*>(data));
  return Fail(TWCC_BADVALUE);
}

// Turns an uncompressed, bottom-up bitmap of 1, 8 or 24 bits into a layer bitmap: 24 bits become
// rgbBitmap, the others g8Bitmap. Anything else gives null. The block is unlocked but not freed,
// so it stays the caller's.
CLayerBitmap* NativeImageToBitmap(HGLOBAL dib) {
  const size_t size = dib != nullptr ? GlobalSize(dib) : 0;
  const auto* p = static_cast<const uint8_t*>(dib != nullptr ? GlobalLock(dib) : nullptr);
  if (p == nullptr) return nullptr;
  CLayerBitmap* image = nullptr;
  // A block shorter than the header leaves these at 0, and the test below then refuses it without
  // reading further.
  const int32_t width = size >= 40 ? int32_t(Le32(p + 4)) : 0, height = size >= 40 ? int32_t(Le32(p + 8)) : 0;
  const unsigned bits = size >= 40 ? unsigned(p[14] | p[15] << 8) : 0;
  const uint32_t colours = size >= 40 ? Le32(p + 32) : 0;
  if (size >= 40 && Le32(p) == 40 && Le32(p + 16) == 0 && width > 0 && height > 0 && width <= kMaxSide &&
      height <= kMaxSide && (bits == 1 || bits == 8 || bits == 24) && colours <= 256) {
    // A colour count of 0 means a full palette for 1 and 8 bits, so 8 bits give 40 + 4 x 256 =
    // 1064 bytes. A 24-bit image may also carry a palette, which is skipped by its stated count.
    const size_t header = 40 + 4 * size_t(bits == 24 ? colours : colours != 0 ? colours : 1u << bits);
    const size_t line = ((size_t(width) * bits + 31) / 32) * 4;
    // The header is compared first because the unsigned subtraction would wrap otherwise. Dividing
    // by the line size avoids a product that might overflow.
    if (header <= size && (size - header) / line >= size_t(height)) {
      Bitmap* made = bits == 24 ? static_cast<Bitmap*>(new rgbBitmap(width, height))
                                : static_cast<Bitmap*>(new g8Bitmap(width, height));
      const size_t entries = (header - 40) / 4;
      for (int y = 0; y < height; ++y) {
        const uint8_t* in = p + header + size_t(height - 1 - y) * line;
        auto* out = static_cast<uint8_t*>(made->GetLine(y));
        for (int x = 0; x < width; ++x) {
          if (bits == 24) {
            // Swaps blue, green, red back to red, green, blue, undoing the swap in NativeTransfer.
            out[3 * x] = in[3 * x + 2], out[3 * x + 1] = in[3 * x + 1], out[3 * x + 2] = in[3 * x];
            continue;
          }
          // The highest bit is the leftmost pixel: pixel 10 is in byte 1, shifted right by 5.
          const size_t index = bits == 8 ? in[x] : (in[x >> 3] >> (7 - (x & 7))) & 1u;
          // Grey from the palette entry (its green), the index itself past
          // the palette.
          out[x] = index < entries ? p[40 + 4 * index + 1] : uint8_t(index);
        }
      }
      image = new CLayerBitmap();
      image->AddLayer(made);
    }
  }
  GlobalUnlock(dib);
  return image;
}

// --- the session ----------------------------------------------------------------------------------

CTwain::CTwain(HWND parent) {
  if (parent != nullptr) Load(parent);
}

CTwain::~CTwain() { ReleaseTwain(); }

// Connects the session to the manager in this process. m_entry must be set before the MSG_OPENDSM
// call, which goes through it. A window that does not exist leaves the session unconnected with a
// cleared identity.
void CTwain::Load(HWND parent) {
  std::memset(&m_app, 0, sizeof m_app);
  if (!IsWindow(parent)) return;
  m_parent = parent;
  m_library = true;
  m_entry = &ScannerSourceManagerEntry;
  GetIdentity();
  m_managerOpen = CallTwainProc(&m_app, nullptr, DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &m_parent);
}

int CTwain::InitTwain(HWND parent) {
  if (IsValidDriver()) return 1;
  Load(parent);
  return IsValidDriver();
}

// The manager is closed while m_entry is still set, since closing calls through it. A second call
// finds no valid driver and does nothing.
void CTwain::ReleaseTwain() {
  if (!IsValidDriver()) return;
  CloseDSM();
  m_library = false;
  m_entry = nullptr;
}

void CTwain::GetIdentity() {
  m_app.Id = 0;
  m_app.Version.MajorNum = 3, m_app.Version.MinorNum = 5;
  m_app.Version.Language = 13, m_app.Version.Country = 1;
  CopyName(m_app.Version.Info, "3.5");
  m_app.ProtocolMajor = 1, m_app.ProtocolMinor = 8;
  m_app.SupportedGroups = DG_CONTROL | DG_IMAGE;
  CopyName(m_app.Manufacturer, "QUELM");
  CopyName(m_app.ProductFamily, "Generic");
  CopyName(m_app.ProductName, "Twain Test");
}

std::vector<std::string> CTwain::GetSources() {
  std::vector<std::string> names;
  if (!DSMOpen()) return names;
  TW_IDENTITY id{};
  // The call is made in the loop condition, so the first answer other than success, the end of the
  // list included, stops it. The limit of 1000 names bounds the walk.
  for (uint16_t message = MSG_GETFIRST;
       CallTwainProc(&m_app, nullptr, DG_CONTROL, DAT_IDENTITY, message, &id) && names.size() < 1000;
       message = MSG_GETNEXT)
    names.emplace_back(id.ProductName, strnlen(id.ProductName, sizeof id.ProductName));
  return names;
}

// Returns 1 for TWRC_SUCCESS alone. TWRC_XFERDONE, TWRC_CANCEL and TWRC_DSEVENT give 0 although
// they are not failures, so callers that expect them must look at m_rc.
int CTwain::CallTwainProc(TW_IDENTITY* origin, TW_IDENTITY* destination, uint32_t group, uint16_t argument,
                          uint16_t message, void* data) {
  if (!IsValidDriver()) {
    m_rc = TWRC_FAILURE;
    return 0;
  }
  m_rc = m_entry(origin, destination, group, argument, message, data);
  // Goes straight to m_entry so that m_rc keeps the result of the real call. It also clears the
  // manager's condition.
  if (m_rc != TWRC_SUCCESS) m_entry(origin, destination, DG_CONTROL, DAT_STATUS, MSG_GET, &m_status);
  return m_rc == TWRC_SUCCESS;
}

int CTwain::SelectDefaultSource() {
  m_sourceSelected = CallTwainProc(&m_app, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETDEFAULT, &m_source);
  return m_sourceSelected;
}

// Returns whether a source is selected afterwards, not whether the user chose one. With nothing
// selected before, the default is taken first and remains after a cancel; with an earlier
// selection, the cleared name shows that it has to be restored.
int CTwain::SelectSource() {
  const TW_IDENTITY earlier = m_source;
  std::memset(&m_source, 0, sizeof m_source);
  if (!m_sourceSelected) SelectDefaultSource();
  TW_IDENTITY chosen{};
  if (CallTwainProc(&m_app, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_USERSELECT, &chosen)) {
    m_source = chosen;
    m_sourceSelected = 1;
    return 1;
  }
  // A cancelled choice keeps the source chosen before.
  if (m_sourceSelected && m_source.ProductName[0] == 0) m_source = earlier;
  return m_sourceSelected;
}

int CTwain::OpenSource(TW_IDENTITY* source, int open) {
  if (source != nullptr) m_source = *source;
  if (DSMOpen()) {
    if (!m_sourceSelected) SelectDefaultSource();
    // Opening writes the Id into m_source, which the later calls pass as their destination.
    m_sourceOpen = CallTwainProc(&m_app, nullptr, DG_CONTROL, DAT_IDENTITY, open ? MSG_OPENDS : 0, &m_source);
  }
  return DSOpen();
}

// The steps run in this order and stop at the first that fails: the count must be set before
// enabling, which copies it. A result of 1 means that the session has begun; images arrive later,
// when the message loop hands events to ProcessMessage.
int CTwain::Acquire(int count, int open) {
  return (DSOpen() || OpenSource(nullptr, open)) && SetImageCount(int16_t(count)) && EnableSource(1);
}

int CTwain::SetImageCount(int16_t count) {
  if (SetCapability(CAP_XFERCOUNT, uint16_t(count), 1)) {
    m_imageCount = count;
    return 1;
  }
  // TWRC_CHECKSTATUS means that the source took a value other than the one asked for. That value
  // is read back, set again and recorded, so m_imageCount matches the source.
  if (m_rc != TWRC_CHECKSTATUS) return 0;
  unsigned long value = 0;
  if (!GetCapability(CAP_XFERCOUNT, value)) return 0;
  if (!SetCapability(CAP_XFERCOUNT, uint16_t(value), 0)) return 0;
  m_imageCount = int16_t(uint16_t(value));
  return 1;
}

// Wraps the value in a container that is freed here whatever the outcome. A signed -1 arrives as
// 65535 and is marked TWTY_INT16, so that the source reads it as -1.
int CTwain::SetCapability(uint16_t cap, uint16_t value, int isSigned) {
  if (!DSOpen()) return 0;
  HGLOBAL block = GlobalAlloc(GHND, sizeof(TW_ONEVALUE));
  auto* one = static_cast<TW_ONEVALUE*>(GlobalLock(block));
  if (one == nullptr) {
    if (block != nullptr) GlobalFree(block);
    return 0;
  }
  one->ItemType = isSigned ? TWTY_INT16 : TWTY_UINT16;
  one->Item = value;
  GlobalUnlock(block);
  TW_CAPABILITY capability{cap, TWON_ONEVALUE, block};
  const int r = SetCapability(capability);
  GlobalFree(block);
  return r;
}

int CTwain::SetCapability(TW_CAPABILITY& cap) {
  return CallTwainProc(&m_app, &m_source, DG_CONTROL, DAT_CAPABILITY, MSG_SET, &cap);
}

int CTwain::GetCapability(TW_CAPABILITY& cap, uint16_t id, uint16_t containerType) {
  if (!DSOpen()) return 0;
  cap.Cap = id, cap.ConType = containerType, cap.hContainer = nullptr;
  return CallTwainProc(&m_app, &m_source, DG_CONTROL, DAT_CAPABILITY, MSG_GET, &cap);
}

// Gives the item as stored, without its sign: -1 comes back as 65535, and SetImageCount casts it.
// The container that the source allocated is freed here.
int CTwain::GetCapability(uint16_t id, unsigned long& value) {
  TW_CAPABILITY cap{};
  if (!GetCapability(cap, id, TWON_DONTCARE16)) return 0;
  auto* one = static_cast<TW_ONEVALUE*>(GlobalLock(cap.hContainer));
  if (one == nullptr) {
    if (cap.hContainer != nullptr) GlobalFree(cap.hContainer);
    return 0;
  }
  value = one->Item;
  GlobalUnlock(cap.hContainer);
  GlobalFree(cap.hContainer);
  return 1;
}

// Refuses a source that is already enabled. On success the first MSG_XFERREADY is already posted,
// but it is not handled until the message loop runs, when m_sourceEnabled is set.
int CTwain::EnableSource(int showUI) {
  if (!DSOpen() || m_sourceEnabled) return 0;
  TW_USERINTERFACE ui{uint16_t(showUI), 0, m_parent};
  if (CallTwainProc(&m_app, &m_source, DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui)) {
    m_sourceEnabled = 1;
    m_modalUI = ui.ModalUI;
  } else {
    m_sourceEnabled = 0;
    m_modalUI = 1;
  }
  return m_sourceEnabled;
}

int CTwain::DisableSource() {
  if (!m_sourceEnabled) return 0;
  TW_USERINTERFACE ui{};
  // If the source refuses, the flag stays set, so the session still counts as enabled.
  if (!CallTwainProc(&m_app, &m_source, DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui)) return 0;
  m_sourceEnabled = 0;
  return 1;
}

// Disables before closing, and clears m_sourceOpen last because the calls need the source's Id.
void CTwain::CloseDS() {
  if (!DSOpen()) return;
  DisableSource();
  CallTwainProc(&m_app, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &m_source);
  m_sourceOpen = 0;
}

void CTwain::CloseDSM() {
  if (!DSMOpen()) return;
  CloseDS();
  CallTwainProc(&m_app, nullptr, DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &m_parent);
  m_managerOpen = 0;
}

// Meant for every message of the application's loop. A result of 1 says that the message was a
// scanner event and is dealt with; 0 leaves it to the caller.
int CTwain::ProcessMessage(const MSG& msg) {
  if (!m_sourceEnabled) return 0;
  TW_EVENT event{const_cast<MSG*>(&msg), 0};
  CallTwainProc(&m_app, &m_source, DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event);
  // The test is on m_rc because CallTwainProc returns 0 for TWRC_DSEVENT too.
  if (m_rc == TWRC_NOTDSEVENT) return 0;
  TranslateMessage(event);
  return 1;
}

void CTwain::TranslateMessage(TW_EVENT& event) {
  // Runs the whole transfer loop before it returns. The close request that ends the session is
  // posted meanwhile and arrives as a later message.
  if (event.TWMessage == MSG_XFERREADY) TransferImage();
  else if (event.TWMessage == MSG_CLOSEDSREQ && CanClose()) CloseDS();
}

// Takes the pending images one by one. GetImageInfo starts the frame, then ShouldTransfer decides:
// 0 fetches the image, 1 skips it, 2 drops it and all that remain. The state is tested anew each
// round because the handlers called in between may disable the source.
void CTwain::TransferImage() {
  for (int more = 1; more == 1;) {
    TW_IMAGEINFO info{};
    // An image whose information cannot be read ends the session, as a
    // source that is no longer enabled does.
    if (!m_sourceEnabled || !GetImageInfo(info)) break;
    switch (ShouldTransfer(info)) {
      case 0: more = GetImage(info); break;
      case 1: more = EndTransfer(); break;
      case 2: CancelTransfer(); return;
      default: break;
    }
  }
  // After a normal end nothing is pending and this reset changes nothing. After a break it drops
  // the remaining images, which makes the source ask to be closed.
  CancelTransfer();
}

int CTwain::GetImageInfo(TW_IMAGEINFO& info) {
  if (!m_sourceEnabled) return 0;
  return CallTwainProc(&m_app, &m_source, DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info);
}

// Returns 1 when more images follow. A failure resets the session and returns 0; a cancelled scan
// delivers nothing but is still counted off by EndTransfer.
int CTwain::GetImage(TW_IMAGEINFO& info) {
  HGLOBAL dib = nullptr;
  CallTwainProc(&m_app, &m_source, DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &dib);
  if (m_rc == TWRC_FAILURE) {
    CancelTransfer();
    return 0;
  }
  if (m_rc == TWRC_XFERDONE) ReceiveNativeImage(dib, info);
  // The block is freed as soon as ReceiveNativeImage returns, so a receiver has to copy what it
  // wants to keep, as NativeImageToBitmap does.
  if (dib != nullptr) GlobalFree(dib);
  return EndTransfer();
}

// Ends the current image, fetched or not, and tells whether others are pending. A failed call
// counts as none, which stops the loop in TransferImage.
int CTwain::EndTransfer() {
  TW_PENDINGXFERS pending{};
  return CallTwainProc(&m_app, &m_source, DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending) && pending.Count != 0;
}

void CTwain::CancelTransfer() {
  TW_PENDINGXFERS pending{};
  CallTwainProc(&m_app, &m_source, DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending);
}
