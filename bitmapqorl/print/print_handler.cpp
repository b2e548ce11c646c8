// The print job engine: printer, driver settings, units, pages and spooling.
#include "bitmapqorl/print/print_handler.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "bitmapqorl/resources/bitmapqorl_resources.h"
#include "platform/mfc/frame_wnd.h"
#include "platform/mfc/win_app.h"
#include "qorltools/framework/message_box.h"
#include "qorltools/runtime/fourcc.h"
#include "qorltools/services/app_paths.h"

namespace {

HWND MainWindowHandle() {
  CWnd* main = AfxGetMainWnd();
  return main != nullptr ? main->GetSafeHwnd() : nullptr;
}

// A null window or one that is not a frame is passed over. MFC counts nested modal states, so each
// begin needs its end.
void ModalState(CWnd* wnd, bool begin) {
  if (auto* frame = dynamic_cast<CFrameWnd*>(wnd)) {
    if (begin) {
      frame->BeginModalState();
    } else {
      frame->EndModalState();
    }
  }
}

int RoundedInt(float v) { return int(v < 0.0f ? v - 0.5f : v + 0.5f); }

}  // namespace

CPrintGenericHandler::CPrintGenericHandler() { Init(); }

CPrintGenericHandler::~CPrintGenericHandler() { ReleasePrinter(); }

// With no printer name to be found the handler stays without a printer and says nothing. After a
// failed opening the default is asked for again; SetPrinterName ignores an unchanged name, so the
// second try opens something only when the default is now another printer.
void CPrintGenericHandler::Init() {
  CXTString<wchar_t> name;
  if (!GetDefaultPrinterW(name)) return;
  m_printerName = name;
  if (!OpenAndQuery()) {
    if (GetDefaultPrinterW(name)) SetPrinterName(name);
    if (!IsValidPrinter()) ReportNoPrinter();
  }
}

void CPrintGenericHandler::Init(int flags) {
  // Bits inside the mask 0xFF000 survive and the rest are replaced: 0x3001 called with 0x2 becomes
  // 0x3002. OnInit follows, so it sees the new flags.
  m_flags = flags | (m_flags & 0xFF000);
  OnInit();
}

// Overwrites both handles without closing what they held, so the caller must have released the
// printer. When it fails, both are null again.
bool CPrintGenericHandler::OpenAndQuery() {
  if (!::OpenPrinterW(m_printerName, &m_printer, nullptr)) {
    m_printer = nullptr;
    return false;
  }
  const LONG size = ::DocumentPropertiesW(MainWindowHandle(), m_printer, m_printerName, nullptr, nullptr, 0);
  if (size <= 0) {
    ReleasePrinter();
    return false;
  }
  // The driver's answer covers its private data behind the public structure, so the block cannot
  // simply be sizeof(DEVMODEW); that size is only the lower bound.
  m_devMode = ::GlobalAlloc(GHND, SIZE_T(std::max<LONG>(size, LONG(sizeof(DEVMODEW)))));
  auto* dm = m_devMode != nullptr ? static_cast<DEVMODEW*>(::GlobalLock(m_devMode)) : nullptr;
  const LONG answer = dm != nullptr ? ::DocumentPropertiesW(MainWindowHandle(), m_printer, m_printerName, dm, nullptr,
                                                           DM_OUT_BUFFER)
                                    : -1;
  if (m_devMode != nullptr) ::GlobalUnlock(m_devMode);
  if (answer != IDOK) {
    ReleasePrinter();
    return false;
  }
  return true;
}

// When the wanted printer cannot be opened, the default one takes its place and m_printerName
// changes with it. Callers should therefore not assume that the name they set is still the current
// one.
void CPrintGenericHandler::InitPrinter() {
  ReleasePrinter();
  if (!OpenAndQuery()) {
    CXTString<wchar_t> name;
    if (GetDefaultPrinterW(name) && name != m_printerName) {
      m_printerName = name;
      OpenAndQuery();
    }
    if (!IsValidPrinter()) ReportNoPrinter();
  }
}

// The device context belongs to this printer and goes first. Every handle is set to null, so that
// a second call, or the destructor after a failed opening, frees nothing twice.
void CPrintGenericHandler::ReleasePrinter() {
  ReleaseDC();
  if (m_printer != nullptr) ::ClosePrinter(m_printer);
  m_printer = nullptr;
  if (m_devMode != nullptr) ::GlobalFree(m_devMode);
  m_devMode = nullptr;
}

void CPrintGenericHandler::ReportNoPrinter() { CMessageBox(IDS_PRINT_NO_PRINTER, MB_OK | MB_ICONEXCLAMATION, 0); }

void CPrintGenericHandler::ReportCancelled(CWnd*) {
  CMessageBox(IDS_PRINT_CANCELLED, MB_OK | MB_ICONINFORMATION, 0);
}

void CPrintGenericHandler::PromptTurnPages(CWnd*) { CMessageBox(IDS_PRINT_TURN_PAGES, MB_OK | MB_ICONINFORMATION, 0); }

// Tries the system's default, then the first local printer. A name that cannot be opened is
// replaced by the first local printer, and that replacement is not opened as a test. Returns 0
// with an empty name when none is found.
int CPrintGenericHandler::GetDefaultPrinterW(CXTString<wchar_t>& name) {
  name = CXTString<wchar_t>();
  DWORD size = 0;
  ::GetDefaultPrinterW(nullptr, &size);
  if (size > 0) {
    std::vector<wchar_t> buffer(size + 1, 0);
    if (::GetDefaultPrinterW(buffer.data(), &size)) name = buffer.data();
  }
  // The name points into the enumeration buffer, so the string has to be built before the buffer
  // goes out of scope.
  auto firstLocal = []() {
    DWORD needed = 0, count = 0;
    ::EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 5, nullptr, 0, &needed, &count);
    if (needed == 0) return CXTString<wchar_t>();
    std::vector<BYTE> buffer(needed);
    if (!::EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 5, buffer.data(), needed, &needed, &count) || count == 0) {
      return CXTString<wchar_t>();
    }
    return CXTString<wchar_t>(reinterpret_cast<PRINTER_INFO_5W*>(buffer.data())->pPrinterName);
  };
  if (name.IsEmpty()) name = firstLocal();
  if (!name.IsEmpty()) {
    HANDLE h = nullptr;
    if (::OpenPrinterW(name, &h, nullptr)) {
      ::ClosePrinter(h);
    } else {
      name = firstLocal();
    }
  }
  return name.IsEmpty() ? 0 : 1;
}

// Asks only for the buffer size: any need for space means that there is a printer to list. None is
// opened, so a printer that is listed may still fail later.
int CPrintGenericHandler::IsPrintPossible() {
  DWORD needed = 0, count = 0;
  ::EnumPrintersW(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, 4, nullptr, 0, &needed, &count);
  return needed != 0 ? 1 : 0;
}

CXTString<wchar_t> CPrintGenericHandler::GetDocumentName() { return GetInternalProductName() + L" doc"; }

// Serves as the last key of the preferences, which keeps the settings of different handler classes
// apart.
unsigned CPrintGenericHandler::GetHandlerClass() { return FCC("GENE"); }

int CPrintGenericHandler::GetPageNbr() { return 1; }

void CPrintGenericHandler::GetSelectionPageRange(int& first, int& last) { first = last = 1; }

// --- printer and driver settings ---------------------------------------------

int CPrintGenericHandler::GetPrinterNames(CStringArray& names, int& current) {
  names.RemoveAll(false);
  current = 0;
  DWORD needed = 0, count = 0;
  const DWORD flags = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
  ::EnumPrintersW(flags, nullptr, 4, nullptr, 0, &needed, &count);
  if (needed == 0) return 0;
  std::vector<BYTE> buffer(needed);
  if (!::EnumPrintersW(flags, nullptr, 4, buffer.data(), needed, &needed, &count)) return 0;
  if (count == 0) {
    ReportNoPrinter();
    return 0;
  }
  const auto* info = reinterpret_cast<const PRINTER_INFO_4W*>(buffer.data());
  for (DWORD i = 0; i < count; ++i) {
    const CXTString<wchar_t> name(info[i].pPrinterName);
    // The current printer is matched without regard to case. If it is not in the list, current
    // stays 0 and points at the first entry.
    if (name.CompareNoCase(m_printerName) == 0) current = int(i);
    names.Add(name);
  }
  return int(count);
}

// An empty or unchanged name keeps the open printer and its settings. Any other name reopens, and
// the copies, orientation and paper then come from the new driver.
void CPrintGenericHandler::SetPrinterName(const CXTString<wchar_t>& name) {
  if (name.IsEmpty() || name == m_printerName) return;
  m_printerName = name;
  InitPrinter();
}

// Returns a block the caller must release with GlobalFree, or null. The strings of a printer info
// structure lie in the same block, so they must be taken before it is freed.
void* CPrintGenericHandler::GetPrintInfoLevel(int level) {
  if (m_printer == nullptr) return nullptr;
  DWORD needed = 0;
  ::GetPrinterW(m_printer, DWORD(level), nullptr, 0, &needed);
  if (needed == 0) return nullptr;
  // A fixed block's handle is its address, so the extra locks taken here and by the callers need
  // no unlocking.
  HGLOBAL block = ::GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, needed);
  void* bytes = block != nullptr ? ::GlobalLock(block) : nullptr;
  if (bytes == nullptr || !::GetPrinterW(m_printer, DWORD(level), static_cast<BYTE*>(bytes), needed, &needed)) {
    if (block != nullptr) ::GlobalFree(block);
    return nullptr;
  }
  return block;
}

CXTString<wchar_t> CPrintGenericHandler::GetDriverName() {
  HGLOBAL block = GetPrintInfoLevel(2);
  if (block == nullptr) return CXTString<wchar_t>();
  const CXTString<wchar_t> name(static_cast<PRINTER_INFO_2W*>(::GlobalLock(block))->pDriverName);
  ::GlobalFree(block);
  return name;
}

CXTString<wchar_t> CPrintGenericHandler::GetPrinterPort() {
  HGLOBAL block = GetPrintInfoLevel(5);
  if (block == nullptr) return CXTString<wchar_t>();
  const CXTString<wchar_t> port(static_cast<PRINTER_INFO_5W*>(::GlobalLock(block))->pPortName);
  ::GlobalFree(block);
  return port;
}

// Null without a printer, which callers have to test. A successful lock must be matched by one
// UnlockDevMode, and the pointer is not to be used after that.
DEVMODEW* CPrintGenericHandler::LockDevMode() {
  return m_devMode != nullptr ? static_cast<DEVMODEW*>(::GlobalLock(m_devMode)) : nullptr;
}

// With apply set, the edited settings pass through the driver, which checks them and merges them
// into the same block. That step takes and drops its own lock; the last unlock is the caller's. It
// does not mark the settings as changed, so callers set the flag themselves.
void CPrintGenericHandler::UnlockDevMode(int apply) {
  if (m_devMode == nullptr) return;
  if (apply) {
    auto* dm = static_cast<DEVMODEW*>(::GlobalLock(m_devMode));
    ::DocumentPropertiesW(nullptr, m_printer, m_printerName, dm, dm, DM_IN_BUFFER | DM_OUT_BUFFER);
    ::GlobalUnlock(m_devMode);
  }
  ::GlobalUnlock(m_devMode);
}

int CPrintGenericHandler::GetDevModeSize() {
  DEVMODEW* dm = LockDevMode();
  if (dm == nullptr) return 0;
  // The driver's private bytes follow the public part: 220 public and 1000 private bytes make
  // 1220.
  const int size = dm->dmSize + dm->dmDriverExtra;
  UnlockDevMode(0);
  return size;
}

int CPrintGenericHandler::CopyDevMode(const DEVMODEW* devmode, int size) {
  // Private driver data means nothing to another driver, so the size must agree exactly, and below
  // the device name must agree too, before anything is copied.
  if (devmode == nullptr || size != GetDevModeSize() || size < int(sizeof(DEVMODEW))) return 0;
  DEVMODEW* dm = LockDevMode();
  const bool same = std::memcmp(dm->dmDeviceName, devmode->dmDeviceName, sizeof(dm->dmDeviceName)) == 0;
  if (same) std::memcpy(dm, devmode, size_t(size));
  UnlockDevMode(same ? 1 : 0);
  SetFlag(PRINT_PAGE_DEVMODE_CHANGED, 1);
  return same ? 1 : 0;
}

int CPrintGenericHandler::DisplayPrinterSetting(CWnd* parent) {
  DEVMODEW* dm = LockDevMode();
  if (dm == nullptr) return 0;
  // The same block serves as input and output, so the dialog opens with the current settings and
  // an accepted change is already in place. That is why the unlock below applies nothing.
  const LONG answer = ::DocumentPropertiesW(parent != nullptr ? parent->GetSafeHwnd() : nullptr, m_printer,
                                            m_printerName, dm, dm, DM_IN_BUFFER | DM_IN_PROMPT | DM_OUT_BUFFER);
  if (answer == IDOK) ::DocumentPropertiesW(MainWindowHandle(), m_printer, m_printerName, nullptr, dm, DM_IN_BUFFER);
  UnlockDevMode(0);
  if (answer != IDOK) return 0;
  SetFlag(PRINT_PAGE_DEVMODE_CHANGED, 1);
  return 1;
}

int CPrintGenericHandler::GetCopies() {
  DEVMODEW* dm = LockDevMode();
  if (dm == nullptr) return 1;
  const int copies = std::max<int>(1, dm->dmCopies);
  UnlockDevMode(0);
  return copies;
}

// Values below 1 are raised to 1. An unchanged count skips the driver call and the flag, which
// would make IsValidDC build a new device context.
void CPrintGenericHandler::SetCopies(int copies) {
  copies = std::max(1, copies);
  DEVMODEW* dm = LockDevMode();
  if (dm == nullptr) return;
  const bool changed = dm->dmCopies != copies;
  if (changed) dm->dmCopies = short(copies);
  UnlockDevMode(changed ? 1 : 0);
  if (changed) SetFlag(PRINT_PAGE_DEVMODE_CHANGED, 1);
}

// Returns 1 for portrait and 0 for landscape; without a printer the answer is portrait.
int CPrintGenericHandler::GetOrientation() {
  DEVMODEW* dm = LockDevMode();
  if (dm == nullptr) return 1;
  const int portrait = dm->dmOrientation != DMORIENT_LANDSCAPE ? 1 : 0;
  UnlockDevMode(0);
  return portrait;
}

// True only when the orientation really changed, so callers can use it to decide whether to
// announce a new paper size. Without a printer it is false.
bool CPrintGenericHandler::SetOrientation(int portrait) {
  DEVMODEW* dm = LockDevMode();
  if (dm == nullptr) return false;
  const short wanted = portrait ? DMORIENT_PORTRAIT : DMORIENT_LANDSCAPE;
  const bool changed = dm->dmOrientation != wanted;
  if (changed) dm->dmOrientation = wanted;
  UnlockDevMode(changed ? 1 : 0);
  if (changed) SetFlag(PRINT_PAGE_DEVMODE_CHANGED, 1);
  return changed;
}

unsigned short CPrintGenericHandler::GetFormID() {
  DEVMODEW* dm = LockDevMode();
  if (dm == nullptr) return 0;
  const auto id = static_cast<unsigned short>(dm->dmPaperSize);
  UnlockDevMode(0);
  return id;
}

// With validate, an id the printer does not offer is swapped for the entry that GetPaperForms
// marks as current. That is the paper in use when it is listed, which ends the call unchanged, and
// otherwise the first one listed.
void CPrintGenericHandler::SetFormID(unsigned short id, int validate) {
  if (!IsValidPrinter() || GetFormID() == id) return;
  if (validate) {
    CStringArray names;
    CWordArray ids;
    int current = 0;
    GetPaperForms(names, ids, current);
    bool offered = false;
    for (int i = 0; i < ids.GetSize(); ++i) offered = offered || ids[i] == id;
    if (!offered) {
      // A printer that offers no paper at all keeps its own.
      if (current >= ids.GetSize()) return;
      id = ids[current];
      if (GetFormID() == id) return;
    }
  }
  DEVMODEW* dm = LockDevMode();
  dm->dmPaperSize = short(id);
  UnlockDevMode(1);
  SetFlag(PRINT_PAGE_DEVMODE_CHANGED, 1);
}

int CPrintGenericHandler::GetPaperForms(CStringArray& names, CWordArray& ids, int& current) {
  names.RemoveAll(false);
  ids.RemoveAll(false);
  current = 0;
  if (!IsValidPrinter()) return 0;
  const CXTString<wchar_t> port = GetPrinterPort();
  DEVMODEW* dm = LockDevMode();
  const int nameCount = ::DeviceCapabilitiesW(m_printerName, port, DC_PAPERNAMES, nullptr, dm);
  const int idCount = ::DeviceCapabilitiesW(m_printerName, port, DC_PAPERS, nullptr, dm);
  // Names come in slots of 64 characters, so the third starts at 2 * 64 = 128. The extra slot
  // keeps the buffer from being empty when the driver reports none or fails with a negative count.
  std::vector<WCHAR> nameBuffer(size_t(std::max(0, nameCount)) * 64 + 64, 0);
  std::vector<WORD> idBuffer(size_t(std::max(0, idCount)) + 1, 0);
  if (nameCount > 0) ::DeviceCapabilitiesW(m_printerName, port, DC_PAPERNAMES, nameBuffer.data(), dm);
  if (idCount > 0) ::DeviceCapabilitiesW(m_printerName, port, DC_PAPERS, reinterpret_cast<WCHAR*>(idBuffer.data()), dm);
  const short paper = dm->dmPaperSize;
  UnlockDevMode(0);
  for (int i = 0; i < nameCount; ++i) {
    const WCHAR* entry = nameBuffer.data() + size_t(i) * 64;
    // A name that fills its whole slot has no terminator, so the scan has to stop at 64.
    size_t n = 0;
    while (n < 64 && entry[n] != 0) ++n;
    const std::u16string units(entry, n);
    std::wstring text;
    for (char16_t c : units) text.push_back(wchar_t(c));
    names.Add(CXTString<wchar_t>(text.c_str()));
    // The driver may report fewer ids than names, so ids can be the shorter array; index it only
    // below its own size.
    if (i < idCount) {
      ids.Add(idBuffer[size_t(i)]);
      if (idBuffer[size_t(i)] == static_cast<unsigned short>(paper)) current = i;
    }
  }
  return std::max(0, nameCount);
}

int CPrintGenericHandler::DriverSupportTwoSidedMode() {
  if (!IsValidPrinter()) return 0;
  DEVMODEW* dm = LockDevMode();
  const int duplex = ::DeviceCapabilitiesW(m_printerName, GetPrinterPort(), DC_DUPLEX, nullptr, dm);
  UnlockDevMode(0);
  // The query returns -1 on failure, so only an exact 1 counts as support.
  return duplex == 1 ? 1 : 0;
}

int CPrintGenericHandler::DriverSelectTwoSidedMode() {
  DEVMODEW* dm = LockDevMode();
  if (dm == nullptr) return 0;
  // Tells what the current settings ask for, not whether the device can do it; DriverDuplex
  // requires both.
  const int selected = dm->dmDuplex != DMDUP_SIMPLEX ? 1 : 0;
  UnlockDevMode(0);
  return selected;
}

// --- device context -------------------------------------------------------------

int CPrintGenericHandler::InitDC() {
  // Overwrites m_printerDC, so the old context must be released first, as IsValidDC does. The
  // settings are taken at creation, and later edits need a new context.
  DEVMODEW* dm = LockDevMode();
  m_printerDC = ::CreateDCW(GetDriverName(), m_printerName, nullptr, dm);
  UnlockDevMode(0);
  return m_printerDC != nullptr ? 1 : 0;
}

// Creates the context on first use and replaces it after a settings change. A handle obtained
// earlier is deleted by that, so it must not be kept across a change of orientation, paper or
// copies.
int CPrintGenericHandler::IsValidDC() {
  if (m_printerDC == nullptr || (m_flags & PRINT_PAGE_DEVMODE_CHANGED) != 0) {
    m_flags &= ~PRINT_PAGE_DEVMODE_CHANGED;
    ReleaseDC();
    if (IsValidPrinter()) InitDC();
  }
  return m_printerDC != nullptr ? 1 : 0;
}

// The handler remains the owner: the caller must neither delete the context nor leave it attached
// to an object that would.
HDC CPrintGenericHandler::GetPrinterDC() { return IsValidDC() ? m_printerDC : nullptr; }

void CPrintGenericHandler::ReleaseDC() {
  if (m_printerDC != nullptr) ::DeleteDC(m_printerDC);
  m_printerDC = nullptr;
}

// --- geometry and units --------------------------------------------------------

CFRect CPrintGenericHandler::ConvertUnits(_UNIT_MODE from, _UNIT_MODE to, const CFRect& value) {
  // Every conversion goes through millimetres, and the printer is consulted only when pixels are
  // involved. At 600 dpi, 210 mm become 210 / 25.4 * 600, or about 4961 pixels. Without a context,
  // pixel results are all zero.
  if (from == to) return value;
  HDC dc = (from == UNIT_PIXEL || to == UNIT_PIXEL) ? GetPrinterDC() : nullptr;
  const float dpiX = dc != nullptr ? float(::GetDeviceCaps(dc, LOGPIXELSX)) : 0.0f;
  const float dpiY = dc != nullptr ? float(::GetDeviceCaps(dc, LOGPIXELSY)) : 0.0f;
  CFRect mm;
  switch (from) {
    case UNIT_MILLIMETER: mm = value; break;
    case UNIT_CENTIMETER: mm = value * 10.0f; break;
    case UNIT_INCH: mm = value * 25.4f; break;
    case UNIT_PIXEL:
      if (dpiX <= 0.0f || dpiY <= 0.0f) return CFRect();
      mm = value / CFSize(dpiX, dpiY) * 25.4f;
      break;
    default: return CFRect();
  }
  switch (to) {
    case UNIT_MILLIMETER: return mm;
    case UNIT_CENTIMETER: return mm / 10.0f;
    case UNIT_PIXEL: return mm / 25.4f * CFSize(dpiX, dpiY);
    default: return mm / 25.4f;
  }
}

CFSize CPrintGenericHandler::ConvertUnits(_UNIT_MODE from, _UNIT_MODE to, const CFSize& value) {
  // Packing the size as a rectangle lets width and height each use the resolution of their own
  // axis.
  const CFRect r = ConvertUnits(from, to, CFRect(value.cx, value.cy, value.cx, value.cy));
  return CFSize(r.left, r.top);
}

CFSize CPrintGenericHandler::GetPaperSize(_UNIT_MODE unit) {
  HDC dc = GetPrinterDC();
  if (dc == nullptr) return CFSize();
  // The physical size covers the whole sheet, including the edges the device cannot reach;
  // GetPrintablePaperSize leaves those out.
  return ConvertUnits(UNIT_PIXEL, unit,
                      CFSize(float(::GetDeviceCaps(dc, PHYSICALWIDTH)), float(::GetDeviceCaps(dc, PHYSICALHEIGHT))));
}

CFSize CPrintGenericHandler::GetPrintablePaperSize(_UNIT_MODE unit) {
  HDC dc = GetPrinterDC();
  if (dc == nullptr) return CFSize();
  return ConvertUnits(UNIT_PIXEL, unit, CFSize(float(::GetDeviceCaps(dc, HORZRES)), float(::GetDeviceCaps(dc, VERTRES))));
}

CFRect CPrintGenericHandler::GetPrintableArea(_UNIT_MODE unit) {
  HDC dc = GetPrinterDC();
  if (dc == nullptr) return CFRect();
  const float x = float(::GetDeviceCaps(dc, PHYSICALOFFSETX)), y = float(::GetDeviceCaps(dc, PHYSICALOFFSETY));
  // Measured from the sheet's corner: an offset of 100 and a printable width of 4800 pixels give
  // 100 to 4900.
  const CFRect r(x, y, x + float(::GetDeviceCaps(dc, HORZRES)), y + float(::GetDeviceCaps(dc, VERTRES)));
  return ConvertUnits(UNIT_PIXEL, unit, r);
}

CFSize CPrintGenericHandler::GetPrinterResolution(_UNIT_MODE unit) {
  HDC dc = GetPrinterDC();
  if (dc == nullptr) return CFSize();
  const CFSize dpi(float(::GetDeviceCaps(dc, LOGPIXELSX)), float(::GetDeviceCaps(dc, LOGPIXELSY)));
  if (unit == UNIT_MILLIMETER) return dpi / 25.4f;
  if (unit == UNIT_CENTIMETER) return dpi / 2.54f;
  // Inches and pixels both get the plain dots per inch.
  return dpi;
}

CFRect CPrintGenericHandler::GetMargins(_UNIT_MODE unit, unsigned page) {
  CFRect m = m_margins;
  // Hand-fed even pages are the backs of the sheets, so left and right trade places to keep the
  // inner margin on the same edge of the paper. The page 0xFFFFFFFF means no particular page and
  // is never mirrored.
  if (page != 0xFFFFFFFFu && (page % 2) == 0 && HandFedTwoSided() && m_mirror) std::swap(m.left, m.right);
  return ConvertUnits(UNIT_MILLIMETER, unit, m);
}

bool CPrintGenericHandler::SetMargins(_UNIT_MODE unit, const CFRect& margins) {
  const CFRect before = m_margins;
  m_margins = ConvertUnits(unit, UNIT_MILLIMETER, margins);
  AdjustMargins();
  // Compared after clamping, so a request that is cut back to the old values reports no change.
  return m_margins != before;
}

// Keeps opposite margins from crossing, with left and top taking precedence: on paper 210 wide,
// left 150 and right 100 turn right into 60. With no device context the paper measures 0 x 0 and
// all margins become 0.
void CPrintGenericHandler::AdjustMargins() {
  const CFSize paper = GetPaperSize(UNIT_MILLIMETER);
  CFRect& m = m_margins;
  m.left = std::clamp(m.left, 0.0f, std::max(0.0f, paper.cx));
  m.right = std::clamp(m.right, 0.0f, std::max(0.0f, paper.cx));
  m.top = std::clamp(m.top, 0.0f, std::max(0.0f, paper.cy));
  m.bottom = std::clamp(m.bottom, 0.0f, std::max(0.0f, paper.cy));
  if (m.left > paper.cx - m.right) m.right = paper.cx - m.left;
  if (m.top > paper.cy - m.bottom) m.bottom = paper.cy - m.top;
}

CFRect CPrintGenericHandler::GetDocumentArea(_UNIT_MODE unit, unsigned page) {
  const CFSize paper = GetPaperSize(UNIT_MILLIMETER);
  const CFRect m = GetMargins(UNIT_MILLIMETER, page);
  // The edges are paper coordinates, not margins: width 210 with margins of 20 and 15 spans 20 to
  // 195.
  return ConvertUnits(UNIT_MILLIMETER, unit, CFRect(m.left, m.top, paper.cx - m.right, paper.cy - m.bottom));
}

CFSize CPrintGenericHandler::GetDocumentSize(_UNIT_MODE unit) {
  const CFSize paper = GetPaperSize(UNIT_MILLIMETER);
  // The page does not matter here, because mirroring swaps the side margins without changing their
  // sum.
  return ConvertUnits(UNIT_MILLIMETER, unit,
                      CFSize(paper.cx - m_margins.left - m_margins.right, paper.cy - m_margins.top - m_margins.bottom));
}

void CPrintGenericHandler::SetCurrentUnit(_UNIT_MODE unit) {
  // Only millimetres, inches and centimetres can be current; pixels or an unknown value become
  // centimetres.
  m_unit = unit == UNIT_MILLIMETER || unit == UNIT_INCH ? unit : UNIT_CENTIMETER;
}

CXTString<wchar_t> CPrintGenericHandler::GetUnitText(_UNIT_MODE unit, int abbreviation) {
  return ::GetUnitText(unit, abbreviation != 0);
}

// --- pages and options ---------------------------------------------------------

void CPrintGenericHandler::SetPrintedPageMode(_PRINT_PRINTED_PAGE_MODE mode) {
  if (mode == m_pageMode) return;
  m_pageMode = mode;
  OnPrintedPageModeChange(mode);
  // The new mode can have fewer pages, so the count is read after the mode change and a preview
  // page beyond it returns to 1.
  if (m_previewPage > GetPageNbr()) m_previewPage = 1;
}

// Both ends are inclusive; DoPrint adds one to last for its loop.
void CPrintGenericHandler::GetPrintedPageRange(int& first, int& last) {
  switch (m_pageMode) {
    case PRINT_PAGES_CURRENT: first = last = m_previewPage; break;
    case PRINT_PAGES_RANGE: first = m_rangeFrom, last = m_rangeTo; break;
    case PRINT_PAGES_SELECTION: GetSelectionPageRange(first, last); break;
    default: first = 1, last = GetPageNbr(); break;
  }
}

int CPrintGenericHandler::GetPageNbrToPrint(int halve) {
  if (m_pageMode == PRINT_PAGES_CURRENT) return 1;
  int first = 1, last = 1;
  GetPrintedPageRange(first, last);
  int n = last - first + 1;
  // HandFedTwoSided calls this method with halve 0, so it must be consulted only when halve is
  // set, or the two would call each other without end. For pages 1 to 5 the odd side has 3 pages
  // and the even side 2.
  if (halve && HandFedTwoSided()) {
    if (m_twoSideMode == PRINT_TWOSIDE_ODD) n = int(std::ceil(n * 0.5));
    if (m_twoSideMode == PRINT_TWOSIDE_EVEN) n = int(std::floor(n * 0.5));
  }
  return n;
}

bool CPrintGenericHandler::DriverDuplex() { return DriverSupportTwoSidedMode() && DriverSelectTwoSidedMode(); }

// Two-sided printing by turning the stack: the job must allow several pages, have at least two to
// print, and the driver must not already be printing on both sides itself.
bool CPrintGenericHandler::HandFedTwoSided() {
  return (m_flags & PRINT_PAGE_MULTI_PAGE) != 0 && m_twoSided && !DriverDuplex() && GetPageNbrToPrint(0) >= 2;
}

// With check unset the stored wish is reported even for a single page; with it, at least two pages
// are required.
int CPrintGenericHandler::IsTwoSideEnabled(int check) {
  if ((m_flags & PRINT_PAGE_MULTI_PAGE) == 0 || DriverDuplex()) return 0;
  if (check && GetPageNbrToPrint(0) < 2) return 0;
  return m_twoSided;
}

int CPrintGenericHandler::IsMirrorMarginsEnabled(int check) {
  if (!check) return m_mirror;
  return HandFedTwoSided() ? m_mirror : 0;
}

// Zero means that the user's own page numbering is not in effect.
int CPrintGenericHandler::GetUserFirstPageNbr() const {
  return (m_flags & PRINT_PAGE_MULTI_PAGE) != 0 && m_firstPageEnabled ? m_userFirstPage : 0;
}

void CPrintGenericHandler::SetFlag(_PRINT_PAGE_FLAGS flag, int on) {
  if (on) {
    m_flags |= flag;
  } else {
    m_flags &= ~flag;
  }
}

int CPrintGenericHandler::LoadFromPrefs() {
  return m_settings.LoadFromPrefs(GetPreferencesFile(), FCC("PRNT"), GetHandlerClass()) ? 1 : 0;
}

int CPrintGenericHandler::SaveToPrefs() {
  return m_settings.SaveToPrefs(GetPreferencesFile(), FCC("PRNT"), GetHandlerClass()) ? 1 : 0;
}

void CPrintGenericHandler::CleanContextualData(CCustomData& data) { data.RemoveCustom(FCC("PGNM")); }

// --- printing --------------------------------------------------------------------

void CPrintGenericHandler::ShowLastError(DWORD error, int silent) {
  if (!silent) ::ShowLastError(error);
}

int CPrintGenericHandler::StartDocW(CDC& dc, int silent) {
  // The string must stay alive in this local, since the document structure holds only a pointer to
  // its text.
  const CXTString<wchar_t> name = GetDocumentName();
  DOCINFOW info{};
  info.cbSize = 40;
  info.lpszDocName = name;
  if (::StartDocW(dc, &info) > 0) return 1;
  ShowLastError(::GetLastError(), silent);
  return 0;
}

int CPrintGenericHandler::EndDoc(CDC& dc, int silent) {
  if (::EndDoc(dc) > 0) return 1;
  ShowLastError(::GetLastError(), silent);
  return 0;
}

_PRINT_RESULT CPrintGenericHandler::PrintPage(CDC& dc, int page, CPrintStatus* status, int silent) {
  if (status != nullptr) status->SetPos(page);
  if (::StartPage(dc) <= 0) {
    ShowLastError(::GetLastError(), silent);
    return PRINT_RESULT_FAILED;
  }
  POINT origin{};
  ::GetWindowOrgEx(dc, &origin);
  // The printer's origin is the first printable pixel, while Print works from the corner of the
  // sheet. Shifting the window by the physical offset joins the two: with an offset of 100, x =
  // 100 lands on device column 0.
  HDC printer = GetPrinterDC();
  ::SetWindowOrgEx(dc, ::GetDeviceCaps(printer, PHYSICALOFFSETX), ::GetDeviceCaps(printer, PHYSICALOFFSETY), nullptr);
  const int printed = Print(dc, page, kPrintDrawPrinter, status);
  ::SetWindowOrgEx(dc, origin.x, origin.y, nullptr);
  // The page is left open here; DoPrint aborts the whole document on any result other than done.
  if (printed == 0) return PRINT_RESULT_STOPPED;
  if (::EndPage(dc) <= 0) {
    ShowLastError(::GetLastError(), silent);
    return PRINT_RESULT_FAILED;
  }
  return PRINT_RESULT_DONE;
}

// Runs one spooled document, or two for hand-fed odd-then-even printing, with a prompt to turn the
// stack in between. Each way out must clear the printing flag and, once attached, detach the
// context.
_PRINT_RESULT CPrintGenericHandler::DoPrint(CWnd* parent, int silent) {
  if (!IsValidPrinter()) return PRINT_RESULT_FAILED;
  m_flags |= PRINT_PAGE_PRINTING;
  bool firstPass = true;
  CWnd* main = AfxGetMainWnd();
  for (;;) {
    int first = 1, last = 1;
    GetPrintedPageRange(first, last);
    const int end = last + 1;
    const bool handFed = HandFedTwoSided();
    if (handFed && m_twoSideMode == PRINT_TWOSIDE_EVEN) firstPass = false;
    int page = first;
    // Moves the start to the parity of this pass. For pages 2 to 7 the odd pass prints 3, 5 and 7,
    // and the even pass prints 2, 4 and 6.
    if (handFed && (firstPass ? page % 2 == 0 : page % 2 == 1)) ++page;
    if (!IsValidDC()) {
      m_flags &= ~PRINT_PAGE_PRINTING;
      return PRINT_RESULT_FAILED;
    }
    CDC dc;
    // The handler owns this context. Without Detach the CDC destructor would delete it and leave
    // m_printerDC dangling.
    dc.Attach(m_printerDC);
    if (!StartDocW(dc, silent)) {
      dc.Detach();
      m_flags &= ~PRINT_PAGE_PRINTING;
      return PRINT_RESULT_FAILED;
    }
    // The windows are disabled for the length of the job, and the parent only when it is not the
    // main window, so that the state is not entered twice.
    if (main != nullptr) ModalState(main, true);
    if (parent != nullptr && parent != main) ModalState(parent, true);
    CPrintStatus status(parent);
    status.SetRange(first, end);
    _PRINT_RESULT last_result = PRINT_RESULT_DONE;
    bool cancelled = false;
    for (; page < end; page += handFed ? 2 : 1) {
      last_result = PrintPage(dc, page, &status, silent);
      if (last_result != PRINT_RESULT_DONE) break;
      // Cancel on the status box stops the job: its spooled pages go with
      // it.
      if (status.CheckCancelButton() != 0) {
        last_result = PRINT_RESULT_STOPPED;
        cancelled = true;
        break;
      }
    }
    if (parent != nullptr && parent != main) ModalState(parent, false);
    if (main != nullptr) ModalState(main, false);
    _PRINT_RESULT result = last_result;
    if (last_result != PRINT_RESULT_DONE) {
      // Drops the pages already spooled. If even that fails, a stopped job is reported as failed,
      // and the cancel message stays away.
      if (::AbortDoc(dc) <= 0) {
        ShowLastError(::GetLastError(), silent);
        result = PRINT_RESULT_FAILED;
      }
      dc.Detach();
      m_flags &= ~PRINT_PAGE_PRINTING;
      status.DestroyWindow();
      if (cancelled && result == PRINT_RESULT_STOPPED && !silent) ReportCancelled(parent);
      return result;
    }
    if (!EndDoc(dc, silent)) {
      dc.Detach();
      m_flags &= ~PRINT_PAGE_PRINTING;
      return PRINT_RESULT_FAILED;
    }
    dc.Detach();
    // The first document has been closed by now, so its pages can come out before the user is
    // asked to turn them. The next round takes the even pages.
    if (handFed && m_twoSideMode == PRINT_TWOSIDE_ODD_THEN_EVEN && firstPass) {
      PromptTurnPages(parent);
      firstPass = false;
      continue;
    }
    break;
  }
  m_flags &= ~PRINT_PAGE_PRINTING;
  return PRINT_RESULT_DONE;
}

int CPrintGenericHandler::Print(CDC& dc, int page, int drawFlags, CPrintStatus*) {
  const CFSize paperSize = GetPaperSize(UNIT_PIXEL);
  const int width = int(paperSize.cx), height = int(paperSize.cy);
  if ((drawFlags & kPrintDrawWhitePaper) != 0) {
    const RECT all{0, 0, width, height};
    CBrush white(RGB(255, 255, 255));
    dc.FillRect(&all, white);
  }
  if ((drawFlags & kPrintDrawClipArea) != 0) {
    CFRect docArea = GetDocumentArea(UNIT_PIXEL, unsigned(page));
    CFRect printable = GetPrintableArea(UNIT_PIXEL);
    const RECT a{RoundedInt(docArea.left), RoundedInt(docArea.top), RoundedInt(docArea.right), RoundedInt(docArea.bottom)};
    const RECT b{RoundedInt(printable.left), RoundedInt(printable.top), RoundedInt(printable.right),
                 RoundedInt(printable.bottom)};
    // Without a common area the result is an empty rectangle at zero. The bottom band then covers
    // the whole paper, and the side bands are skipped because top equals bottom.
    RECT r{};
    ::IntersectRect(&r, &a, &b);
    CBrush red(RGB(255, 0, 0));
    if (width != 0 && r.top != 0) {
      const RECT band{0, 0, width, r.top};
      dc.FillRect(&band, red);
    }
    if (width != 0 && height != r.bottom) {
      const RECT band{0, r.bottom, width, height};
      dc.FillRect(&band, red);
    }
    // The side bands run only between the top and bottom ones, so the four never overlap.
    if (r.left != 0 && r.top != r.bottom) {
      const RECT band{0, r.top, r.left, r.bottom};
      dc.FillRect(&band, red);
    }
    if (width != r.right && r.top != r.bottom) {
      const RECT band{r.right, r.top, width, r.bottom};
      dc.FillRect(&band, red);
    }
  }
  if ((drawFlags & kPrintDrawMarginLines) != 0) {
    const CFRect docArea = GetDocumentArea(UNIT_PIXEL, unsigned(page));
    CPen pen(PS_DOT, 1, RGB(0, 0, 255));
    HGDIOBJ old = dc.SelectObject(pen);
    // With an opaque background the gaps of the dotted lines would be filled in and hide the
    // picture beneath.
    const int mode = dc.SetBkMode(TRANSPARENT);
    for (int y : {RoundedInt(docArea.top), RoundedInt(docArea.bottom)}) {
      ::MoveToEx(dc, 0, y, nullptr);
      ::LineTo(dc, width, y);
    }
    for (int x : {RoundedInt(docArea.left), RoundedInt(docArea.right)}) {
      ::MoveToEx(dc, x, 0, nullptr);
      ::LineTo(dc, x, height);
    }
    dc.SetBkMode(mode);
    // The old pen has to be back before the local pen is destroyed, because GDI does not delete an
    // object that is still selected.
    dc.SelectObject(old);
  }
  return 1;
}

// --- preview ----------------------------------------------------------------------

BOOL CCustomPreviewDC::RestoreDC(int saved) {
  // Only the output context is restored; the font is then read again from the attribute context,
  // so that m_printerFont follows what is selected there.
  const BOOL done = m_hDC != nullptr ? ::RestoreDC(m_hDC, saved) : FALSE;
  m_printerFont = m_hAttribDC != nullptr ? ::GetCurrentObject(m_hAttribDC, OBJ_FONT) : nullptr;
  return done;
}

BOOL CCustomPreviewDC::PtVisible(int x, int y) const {
  const RECT& a = GetDrawnArea();
  // The right and bottom edges lie outside, as in Windows rectangles: an area from 0 to 100
  // contains 99 but not 100.
  return x >= a.left && x < a.right && y >= a.top && y < a.bottom ? TRUE : FALSE;
}

BOOL CCustomPreviewDC::RectVisible(const RECT* rect) const {
  if (rect == nullptr) return FALSE;
  RECT common{};
  const RECT& a = GetDrawnArea();
  return ::IntersectRect(&common, rect, &a);
}

void CPrintGenericHandler::SetPreviewDC(HDC out, const CRect& client, const CFRect& page, const CPoint& scroll,
                                        int intersect) {
  // Without a valid printer context or an output nothing is set up. Otherwise both contexts are
  // saved, and ReleasePreviewDC must follow to restore them.
  if (!IsValidDC() || out == nullptr) return;
  m_previewOutput = out;
  m_previewSavePrinter = ::SaveDC(m_printerDC);
  m_previewSaveOutput = ::SaveDC(out);
  m_previewDC.SetAttribDC(m_printerDC);
  m_previewDC.SetOutputDC(out);
  // Client corner, page position and scroll add up to where the sheet's corner appears, so drawing
  // code can keep using paper coordinates from 0, 0.
  const CSize offset(client.left + RoundedInt(page.left) + scroll.x, client.top + RoundedInt(page.top) + scroll.y);
  m_previewDC.SetTopLeftOffset(offset);
  ::SetWindowOrgEx(out, 0, 0, nullptr);
  ::SetViewportOrgEx(out, offset.cx, offset.cy, nullptr);
  // The origin has already moved, so the client rectangle is shifted back by the offset: a client
  // left of 10 with an offset of 60 clips at -50.
  if (intersect) {
    ::IntersectClipRect(out, client.left - offset.cx, client.top - offset.cy, client.right - offset.cx,
                        client.bottom - offset.cy);
  }
  m_previewDC.MirrorMappingMode(FALSE);
}

void CPrintGenericHandler::ReleasePreviewDC() {
  // The null output marks that no preview is active, so a second call does nothing. Both contexts
  // are taken out of the preview object before their saved states are restored.
  if (!IsValidDC() || m_previewOutput == nullptr) return;
  m_previewDC.ReleaseOutputDC();
  m_previewDC.ReleaseAttribDC();
  ::RestoreDC(m_printerDC, m_previewSavePrinter);
  ::RestoreDC(m_previewOutput, m_previewSaveOutput);
  m_previewOutput = nullptr;
  m_previewSavePrinter = m_previewSaveOutput = 0;
}
