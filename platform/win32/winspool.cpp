// The print spooler over CUPS, and printer device contexts drawing into PDF.
#include "platform/win32/winspool.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <cups/cups.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/win32/unicode_units.h"

namespace {

// Answers printer queries by asking the CUPS server, and prints by drawing each page into a bitmap
// that is painted into a temporary PDF. A named query fills a PrinterFacts, and an open handle or
// a device context keeps its own copy of it. CreateDCW fixes the page geometry from the validated
// DEVMODEW; then StartDocW opens the PDF and a waiting spooler job, StartPage and EndPage run once
// per page, and EndDoc sends the file. DropDocument is the common way out of a document, whether
// it was sent, aborted or failed. One lock guards the tables of handles and contexts.
constexpr int kDeviceDpi = 150;  // resolution of the pages drawn for PDF

// Recursive because EndDoc calls EndPage with the lock already held. Guards gHandles, gDcs and the
// objects they own, so a pointer from HandleOf or DcOf may be used only while it is held.
std::recursive_mutex gSpoolLock;
// Shows the properties dialog for DocumentPropertiesW. While it is null, a request with
// DM_IN_PROMPT answers IDCANCEL.
PrinterPropertiesHook gPropertiesHook = nullptr;

std::string Narrow(LPCWSTR text) { return text == nullptr ? std::string() : win32_text::ToUtf8(text, std::wcslen(text)); }
// Null gives an empty string, so the result of cupsGetOption, null for an option that is not set,
// can be passed straight in.
std::wstring Wide(const char* text) {
  return text == nullptr ? std::wstring() : win32_text::FromUtf8Lenient(text, std::strlen(text));
}

// One paper a printer offers: size and unprintable borders in hundredths of
// a millimetre.
struct Paper {
  std::wstring name;
  // The size name CUPS uses, such as iso_a4_210x297mm. CreateJob hands it back as the job's media
  // option, while name is for people to read.
  std::string media;
  WORD id = 0;
  int width = 0, length = 0, left = 0, right = 0, top = 0, bottom = 0;
};

// What CUPS reports of one destination.
struct PrinterFacts {
  std::wstring name;
  std::wstring port;   // the device URI
  std::wstring model;  // make and model, the "driver"
  bool isDefault = false;
  bool duplex = false;
  // An index into papers, not a paper id. It stays 0 when no default was matched, so papers must
  // be checked for being empty before it is used.
  int defaultPaper = 0;
  // Filled, like duplex, only when one printer is asked for by name; the list of all printers
  // leaves it empty.
  std::vector<Paper> papers;
};

// Maps a media name to a DMPAPER id by its prefix. The underscore that ends a prefix keeps
// relatives apart: iso_a4_210x297mm matches iso_a4_, a name starting with iso_a4-extra does not.
// Other media are numbered from their place in the printer's list, so the one at index 3 becomes
// DMPAPER_USER + 3 and unknown sizes of one printer do not collide.
WORD PaperIdOf(const char* media, size_t index) {
  static const struct { const char* prefix; WORD id; } kKnown[] = {
      {"na_letter_", DMPAPER_LETTER}, {"na_legal_", DMPAPER_LEGAL}, {"iso_a3_", DMPAPER_A3},
      {"iso_a4_", DMPAPER_A4},        {"iso_a5_", DMPAPER_A5},
  };
  for (const auto& k : kKnown) {
    if (std::strncmp(media, k.prefix, std::strlen(k.prefix)) == 0) return k.id;
  }
  return WORD(DMPAPER_USER + index);
}

// The standard paper sizes, the queue's own default media first among
// equals (A4 otherwise).
void AddStandardPapers(PrinterFacts& f, const char* defaultMedia) {
  static const struct { const char* media; const wchar_t* name; } kStandard[] = {
      {"iso_a4_210x297mm", L"A4"},          {"na_letter_8.5x11in", L"Letter"}, {"na_legal_8.5x14in", L"Legal"},
      {"iso_a3_297x420mm", L"A3"},          {"iso_a5_148x210mm", L"A5"},
  };
  f.defaultPaper = 0;
  for (const auto& k : kStandard) {
    const pwg_media_t* size = pwgMediaForPWG(k.media);
    if (size == nullptr) continue;
    Paper p;
    p.media = k.media;
    p.name = k.name;
    p.id = PaperIdOf(k.media, f.papers.size());
    p.width = size->width, p.length = size->length;
    // The paper is not in the list yet, so the current size of the list is the index it is about
    // to get.
    if (defaultMedia != nullptr && p.media == defaultMedia) f.defaultPaper = int(f.papers.size());
    f.papers.push_back(std::move(p));
  }
}

// Every destination of the server; names in server order.
std::vector<PrinterFacts> QueryPrinters(const char* only = nullptr) {
  std::vector<PrinterFacts> result;
  cupsSetServer(nullptr);  // the server of the environment, read afresh
  cups_dest_t* dests = nullptr;
  const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
  for (int i = 0; i < count; ++i) {
    cups_dest_t* d = &dests[i];
    // An instance is a saved set of options for a queue that is listed on its own as well;
    // counting it would show the same printer twice.
    if (d->instance != nullptr) continue;
    if (only != nullptr && strcasecmp(only, d->name) != 0) continue;
    PrinterFacts f;
    f.name = Wide(d->name);
    f.port = Wide(cupsGetOption("device-uri", d->num_options, d->options));
    f.model = Wide(cupsGetOption("printer-make-and-model", d->num_options, d->options));
    f.isDefault = d->is_default != 0;
    if (only != nullptr) {
      // Gives up after 5000 milliseconds. If there is no connection, or no information on the
      // destination, duplex stays false and the standard papers are used below.
      http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 5000, nullptr);
      cups_dinfo_t* info = http != nullptr ? cupsCopyDestInfo(http, d) : nullptr;
      if (info != nullptr) {
        f.duplex = cupsCheckDestSupported(http, d, info, CUPS_SIDES, CUPS_SIDES_TWO_SIDED_PORTRAIT) != 0;
        cups_size_t def{};
        // The queue's own default paper first, else what the server suggests.
        const char* media = cupsGetOption("media", d->num_options, d->options);
        bool hasDefault = media != nullptr && cupsGetDestMediaByName(http, d, info, media, CUPS_MEDIA_FLAGS_DEFAULT, &def);
        if (!hasDefault) hasDefault = cupsGetDestMediaDefault(http, d, info, CUPS_MEDIA_FLAGS_DEFAULT, &def) != 0;
        const int n = cupsGetDestMediaCount(http, d, info, CUPS_MEDIA_FLAGS_DEFAULT);
        for (int m = 0; m < n; ++m) {
          cups_size_t size{};
          if (!cupsGetDestMediaByIndex(http, d, info, m, CUPS_MEDIA_FLAGS_DEFAULT, &size)) continue;
          // Page bitmaps and PDF pages are made from these dimensions, so a size lacking either
          // one is left out.
          if (size.width <= 0 || size.length <= 0) continue;
          // Borderless variants of a size share its name: keep the first.
          const bool seen = std::any_of(f.papers.begin(), f.papers.end(),
                                        [&](const Paper& p) { return p.media == size.media; });
          if (seen) continue;
          Paper p;
          p.media = size.media;
          const char* label = cupsLocalizeDestMedia(http, d, info, CUPS_MEDIA_FLAGS_DEFAULT, &size);
          p.name = Wide(label != nullptr ? label : size.media);
          // 63 characters and a terminator fill one 64-unit entry of DC_PAPERNAMES.
          if (p.name.size() > 63) p.name.resize(63);
          p.id = PaperIdOf(size.media, f.papers.size());
          p.width = size.width, p.length = size.length;
          p.left = size.left, p.right = size.right, p.top = size.top, p.bottom = size.bottom;
          // Done before the paper is added, when the size of the list is still this paper's index.
          if (hasDefault && p.media == def.media) f.defaultPaper = int(f.papers.size());
          f.papers.push_back(std::move(p));
        }
        cupsFreeDestInfo(info);
      }
      if (http != nullptr) httpClose(http);
      // A queue that tells no sizes (a raw queue passes the job as it is)
      // takes the standard ones, without unprintable borders.
      if (f.papers.empty()) AddStandardPapers(f, cupsGetOption("media", d->num_options, d->options));
    }
    result.push_back(std::move(f));
  }
  cupsFreeDests(count, dests);
  return result;
}

// Leaves *facts untouched when no printer has the name. An empty name matches no queue and so
// fails too.
bool QueryPrinter(const std::string& name, PrinterFacts* facts) {
  std::vector<PrinterFacts> list = QueryPrinters(name.c_str());
  if (list.empty()) return false;
  *facts = std::move(list.front());
  return true;
}

struct PrinterHandle {
  // Taken when the handle is opened; later changes to the printer are not seen through this
  // handle.
  PrinterFacts facts;
};
// The key is the address of the object it owns, which is also the handle the caller gets.
std::unordered_map<HANDLE, std::unique_ptr<PrinterHandle>> gHandles;

// Looks the handle up as a key without dereferencing it, so a value that is not in the table gives
// null instead of a bad read.
PrinterHandle* HandleOf(HANDLE h) {
  const auto it = gHandles.find(h);
  return it == gHandles.end() ? nullptr : it->second.get();
}

// Cuts twice at 31: first the characters, then the UTF-16 units, because a character beyond the
// basic plane becomes two units. The array is zeroed first, so a terminator always follows and no
// old text is left behind a shorter name.
void CopyName(WCHAR (&target)[32], const std::wstring& text) {
  const std::u16string units = win32_text::ToUtf16(text.c_str(), std::min<size_t>(text.size(), 31));
  std::fill(std::begin(target), std::end(target), WCHAR(0));
  std::copy(units.begin(), units.begin() + std::min<size_t>(units.size(), 31), target);
}


// Several media can share an id when they share a known prefix; the first in the list wins.
const Paper* PaperById(const PrinterFacts& f, int id) {
  for (const Paper& p : f.papers) {
    if (p.id == id) return &p;
  }
  return nullptr;
}

// The starting point of every DEVMODEW here: portrait, one copy, one-sided, on the default paper.
// Callers copy their own settings over it, so fields beyond a shorter caller's dmSize keep these
// values.
DEVMODEW DefaultDevMode(const PrinterFacts& f) {
  DEVMODEW dm{};
  CopyName(dm.dmDeviceName, f.name);
  dm.dmSpecVersion = 0x0401;
  dm.dmSize = sizeof(DEVMODEW);
  dm.dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES | DM_DUPLEX | DM_FORMNAME;
  dm.dmOrientation = DMORIENT_PORTRAIT;
  dm.dmCopies = 1;
  dm.dmDuplex = DMDUP_SIMPLEX;
  dm.dmScale = 100;
  dm.dmPrintQuality = kDeviceDpi;
  dm.dmYResolution = kDeviceDpi;
  // Without papers, the paper size and form name stay zero.
  if (!f.papers.empty()) {
    const Paper& p = f.papers[size_t(f.defaultPaper)];
    dm.dmPaperSize = short(p.id);
    CopyName(dm.dmFormName, p.name);
  }
  return dm;
}

// The driver's rules: known paper, orientation and duplex values, at least
// one copy.
void Validate(const PrinterFacts& f, DEVMODEW* dm) {
  CopyName(dm->dmDeviceName, f.name);
  dm->dmSize = sizeof(DEVMODEW);
  // Only the public structure was copied from the caller, so no driver bytes follow it, whatever
  // the caller's record said.
  dm->dmDriverExtra = 0;
  if (dm->dmOrientation != DMORIENT_LANDSCAPE) dm->dmOrientation = DMORIENT_PORTRAIT;
  if (dm->dmCopies < 1) dm->dmCopies = 1;
  // A printer that cannot print on both sides gets one-sided, even for a valid duplex value.
  if (dm->dmDuplex < DMDUP_SIMPLEX || dm->dmDuplex > DMDUP_HORIZONTAL || !f.duplex) dm->dmDuplex = DMDUP_SIMPLEX;
  // The id decides the paper. The form name is rewritten from it below, so the two agree even if
  // the caller changed just one; an unknown id falls back to the default paper.
  const Paper* p = PaperById(f, dm->dmPaperSize);
  if (p == nullptr && !f.papers.empty()) p = &f.papers[size_t(f.defaultPaper)];
  if (p != nullptr) {
    dm->dmPaperSize = short(p->id);
    CopyName(dm->dmFormName, p->name);
  }
}

// Counts a record for each row plus its strings with their terminators, in wchar_t units. With a
// four-byte wchar_t, a row of "Office" and "" needs sizeof(Info) + 28 + 4 bytes.
template <typename Info>
size_t PackedSize(const std::vector<std::vector<std::wstring>>& strings) {
  size_t n = 0;
  for (const auto& row : strings) {
    n += sizeof(Info);
    for (const std::wstring& s : row) n += (s.size() + 1) * sizeof(wchar_t);
  }
  return n;
}

// Records at the front of the buffer, their strings behind them.
class Packer {
 public:
  // The second argument is the size of all records in bytes, not their number. Put does no bounds
  // check, so the buffer must first have passed Fits with a size that covers every string to be
  // stored.
  Packer(BYTE* buffer, size_t records) : tail_(buffer + records) {}
  LPWSTR Put(const std::wstring& s) {
    auto* out = reinterpret_cast<wchar_t*>(tail_);
    std::memcpy(out, s.c_str(), (s.size() + 1) * sizeof(wchar_t));
    tail_ += (s.size() + 1) * sizeof(wchar_t);
    return out;
  }

 private:
  BYTE* tail_;
};

// Reports the needed size on success as well as on failure, so a caller can ask with a size of 0
// and call again. Callers here pass 0 as the size for a null buffer. A need of 0 fits even then.
BOOL Fits(size_t need, DWORD size, DWORD* needed) {
  if (needed != nullptr) *needed = DWORD(need);
  if (need > size) return SetLastError(ERROR_INSUFFICIENT_BUFFER), FALSE;
  return TRUE;
}

// --- printer device contexts ------------------------------------------------

struct PrinterDc {
  PrinterFacts facts;
  DEVMODEW devmode{};
  int paperW = 0, paperH = 0;      // device pixels
  int offsetX = 0, offsetY = 0;    // printable area's corner
  int printW = 0, printH = 0;      // printable area
  // Made by the first StartPage and reused for later pages and documents of this context. It
  // covers the printable area, not the whole paper.
  HBITMAP page = nullptr;
  HGDIOBJ previous = nullptr;
  std::string file;                // the PDF being written
  cairo_surface_t* pdf = nullptr;
  // inPage is set only while inDoc is; StartPage checks this and DropDocument clears both.
  bool inDoc = false, inPage = false;
  std::wstring docName;
  // 0 when there is nothing to cancel. EndDoc clears it once the document was accepted, so that
  // DropDocument leaves the sent job alone.
  int job = 0;                     // the spooler's job of the document open
  // Changes only when a document was sent, so after a failed one it still names the last success.
  int lastJob = 0;
};
std::unordered_map<HDC, std::unique_ptr<PrinterDc>> gDcs;

PrinterDc* DcOf(HDC dc) {
  const auto it = gDcs.find(dc);
  return it == gDcs.end() ? nullptr : it->second.get();
}

// There are 2540 hundredths of a millimetre to the inch. The width of A4, 21000, gives 21000 /
// 2540 * 150 = 1240.2, so 1240 pixels; its length, 29700, gives 1754.
int ToPixels(int hundredthsMm) { return int(std::lround(double(hundredthsMm) / 2540.0 * kDeviceDpi)); }

// The spooler's name of the printer.
std::string PrinterOf(const PrinterDc* p) { return Narrow(p->facts.name.c_str()); }

// Cancels the spooler's job of the open document, if any.
void CancelJob(PrinterDc* p) {
  if (p->job == 0) return;
  cupsSetServer(nullptr);
  cupsCancelJob2(CUPS_HTTP_DEFAULT, PrinterOf(p).c_str(), p->job, 0);
  // Cleared whatever the server answered, so a second call does nothing.
  p->job = 0;
}

// Ends the open document: its spooler job cancelled (unless it was sent)
// and its file removed.
void DropDocument(PrinterDc* p) {
  CancelJob(p);
  if (p->pdf != nullptr) {
    cairo_surface_destroy(p->pdf);
    p->pdf = nullptr;
  }
  if (!p->file.empty()) {
    unlink(p->file.c_str());
    p->file.clear();
  }
  p->inDoc = p->inPage = false;
}

// Makes the spooler's job of a document, as a job that waits for its
// pages: it shows in the printer's queue from the start of the document
// and can be cancelled there. The job id, 0 on failure.
int CreateJob(PrinterDc* p) {
  cupsSetServer(nullptr);
  cups_option_t* options = nullptr;
  int count = 0;
  count = cupsAddOption(CUPS_COPIES, std::to_string(std::max<int>(1, p->devmode.dmCopies)).c_str(), count, &options);
  const char* sides = p->devmode.dmDuplex == DMDUP_VERTICAL     ? CUPS_SIDES_TWO_SIDED_PORTRAIT
                      : p->devmode.dmDuplex == DMDUP_HORIZONTAL ? CUPS_SIDES_TWO_SIDED_LANDSCAPE
                                                                : CUPS_SIDES_ONE_SIDED;
  count = cupsAddOption(CUPS_SIDES, sides, count, &options);
  // For a paper the printer does not list, no media option is sent and the choice is left to the
  // queue.
  if (const Paper* paper = PaperById(p->facts, p->devmode.dmPaperSize)) {
    count = cupsAddOption(CUPS_MEDIA, paper->media.c_str(), count, &options);
  }
  const std::string title = Narrow(p->docName.c_str());
  const int job = cupsCreateJob(CUPS_HTTP_DEFAULT, PrinterOf(p).c_str(), title.c_str(), count, options);
  cupsFreeOptions(count, options);
  return job;
}

// Sends the finished PDF as the job's document; false when the spooler
// refused it (the job is then still the caller's to cancel).
bool SendDocument(PrinterDc* p) {
  cupsSetServer(nullptr);
  FILE* f = std::fopen(p->file.c_str(), "rb");
  if (f == nullptr) return false;
  const std::string title = Narrow(p->docName.c_str());
  // The final 1 marks this as the job's last document, so the job need not wait for more.
  bool sent = cupsStartDocument(CUPS_HTTP_DEFAULT, PrinterOf(p).c_str(), p->job, title.c_str(), CUPS_FORMAT_PDF, 1) ==
              HTTP_STATUS_CONTINUE;
  char buffer[65536];
  for (size_t n; sent && (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
    sent = cupsWriteRequestData(CUPS_HTTP_DEFAULT, buffer, n) == HTTP_STATUS_CONTINUE;
  std::fclose(f);
  // The request is ended either way; only a whole document is accepted.
  const bool finished = cupsFinishDocument(CUPS_HTTP_DEFAULT, PrinterOf(p).c_str()) == IPP_STATUS_OK;
  return sent && finished;
}

}  // namespace

BOOL GetDefaultPrinterW(LPWSTR buffer, DWORD* size) {
  if (size == nullptr) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  std::lock_guard guard(gSpoolLock);
  for (const PrinterFacts& f : QueryPrinters()) {
    if (!f.isDefault) continue;
    // Counted in characters with the terminator: "Office" needs 7. *size receives this number both
    // when the buffer is too small and on success.
    const DWORD need = DWORD(f.name.size() + 1);
    if (buffer == nullptr || *size < need) {
      *size = need;
      return SetLastError(ERROR_INSUFFICIENT_BUFFER), FALSE;
    }
    std::wcscpy(buffer, f.name.c_str());
    *size = need;
    return TRUE;
  }
  return SetLastError(ERROR_FILE_NOT_FOUND), FALSE;
}

BOOL EnumPrintersW(DWORD flags, LPWSTR, DWORD level, BYTE* buffer, DWORD size, DWORD* needed, DWORD* returned) {
  if (returned != nullptr) *returned = 0;
  if (level != 4 && level != 5) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  std::lock_guard guard(gSpoolLock);
  // Flags that ask for neither local nor connected printers give an empty list, which is a success
  // with zero records.
  const std::vector<PrinterFacts> list =
      (flags & (PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS)) != 0 ? QueryPrinters() : std::vector<PrinterFacts>();
  std::vector<std::vector<std::wstring>> strings;
  for (const PrinterFacts& f : list) {
    strings.push_back(level == 4 ? std::vector<std::wstring>{f.name, L""} : std::vector<std::wstring>{f.name, f.port});
  }
  const size_t record = level == 4 ? sizeof(PRINTER_INFO_4W) : sizeof(PRINTER_INFO_5W);
  const size_t need = level == 4 ? PackedSize<PRINTER_INFO_4W>(strings) : PackedSize<PRINTER_INFO_5W>(strings);
  if (!Fits(need, buffer == nullptr ? 0 : size, needed)) return FALSE;
  // Strings start behind the last record, and the loop below stores them in record order.
  Packer packer(buffer, record * list.size());
  for (size_t i = 0; i < list.size(); ++i) {
    if (level == 4) {
      auto* info = reinterpret_cast<PRINTER_INFO_4W*>(buffer) + i;
      info->pPrinterName = packer.Put(strings[i][0]);
      info->pServerName = nullptr;
      info->Attributes = PRINTER_ATTRIBUTE_LOCAL;
    } else {
      auto* info = reinterpret_cast<PRINTER_INFO_5W*>(buffer) + i;
      info->pPrinterName = packer.Put(strings[i][0]);
      info->pPortName = packer.Put(strings[i][1]);
      info->Attributes = PRINTER_ATTRIBUTE_LOCAL;
      info->DeviceNotSelectedTimeout = 15000;
      info->TransmissionRetryTimeout = 45000;
    }
  }
  if (returned != nullptr) *returned = DWORD(list.size());
  return TRUE;
}

BOOL OpenPrinterW(LPCWSTR name, HANDLE* printer, void*) {
  if (printer == nullptr) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  *printer = nullptr;
  if (name == nullptr || *name == 0) return SetLastError(ERROR_INVALID_PRINTER_NAME), FALSE;
  std::lock_guard guard(gSpoolLock);
  auto h = std::make_unique<PrinterHandle>();
  // Asks the server for this one printer, so an unknown name is refused here and the handle has
  // its papers ready.
  if (!QueryPrinter(Narrow(name), &h->facts)) return SetLastError(ERROR_INVALID_PRINTER_NAME), FALSE;
  HANDLE key = h.get();
  gHandles.emplace(key, std::move(h));
  *printer = key;
  return TRUE;
}

BOOL ClosePrinter(HANDLE printer) {
  std::lock_guard guard(gSpoolLock);
  return gHandles.erase(printer) != 0 ? TRUE : (SetLastError(ERROR_INVALID_HANDLE), FALSE);
}

BOOL GetPrinterW(HANDLE printer, DWORD level, BYTE* buffer, DWORD size, DWORD* needed) {
  std::lock_guard guard(gSpoolLock);
  PrinterHandle* h = HandleOf(printer);
  if (h == nullptr) return SetLastError(ERROR_INVALID_HANDLE), FALSE;
  const PrinterFacts& f = h->facts;
  if (level == 5) {
    const std::vector<std::vector<std::wstring>> strings{{f.name, f.port}};
    if (!Fits(PackedSize<PRINTER_INFO_5W>(strings), buffer == nullptr ? 0 : size, needed)) return FALSE;
    auto* info = reinterpret_cast<PRINTER_INFO_5W*>(buffer);
    Packer packer(buffer, sizeof(PRINTER_INFO_5W));
    info->pPrinterName = packer.Put(f.name);
    info->pPortName = packer.Put(f.port);
    info->Attributes = PRINTER_ATTRIBUTE_LOCAL;
    info->DeviceNotSelectedTimeout = 15000;
    info->TransmissionRetryTimeout = 45000;
    return TRUE;
  }
  if (level == 2) {
    const std::vector<std::vector<std::wstring>> strings{{f.name, f.port, f.model, L"", L"", L""}};
    // The DEVMODEW goes behind the strings. One extra alignof leaves room to move it up to an
    // aligned address.
    const size_t need = PackedSize<PRINTER_INFO_2W>(strings) + sizeof(DEVMODEW) + alignof(DEVMODEW);
    if (!Fits(need, buffer == nullptr ? 0 : size, needed)) return FALSE;
    auto* info = reinterpret_cast<PRINTER_INFO_2W*>(buffer);
    *info = PRINTER_INFO_2W{};
    Packer packer(buffer, sizeof(PRINTER_INFO_2W));
    info->pPrinterName = packer.Put(f.name);
    info->pPortName = packer.Put(f.port);
    info->pDriverName = packer.Put(f.model);
    info->pServerName = packer.Put(L"");
    info->pShareName = packer.Put(L"");
    info->pComment = packer.Put(L"");
    // Shares the empty comment string instead of storing another; the sixth string counted above
    // is spare room.
    info->pLocation = info->pComment;
    BYTE* dm = buffer + need - sizeof(DEVMODEW) - alignof(DEVMODEW);
    // Rounds the address up. With an alignment of 4 and an address that leaves remainder 2, this
    // adds 2; the outer remainder turns a full step of 4 into 0 when the address is already
    // aligned.
    dm += (alignof(DEVMODEW) - uintptr_t(dm) % alignof(DEVMODEW)) % alignof(DEVMODEW);
    info->pDevMode = new (dm) DEVMODEW(DefaultDevMode(f));
    info->Attributes = PRINTER_ATTRIBUTE_LOCAL;
    return TRUE;
  }
  return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
}

LONG DocumentPropertiesW(HWND owner, HANDLE printer, LPCWSTR, DEVMODEW* out, const DEVMODEW* in, DWORD mode) {
  // Copied so that the lock can be released before the hook runs: a dialog may stay open long, and
  // other threads can print meanwhile.
  PrinterFacts facts;
  {
    std::lock_guard guard(gSpoolLock);
    PrinterHandle* h = HandleOf(printer);
    if (h == nullptr) return SetLastError(ERROR_INVALID_HANDLE), -1;
    facts = h->facts;
  }
  // Mode 0 asks for the size of the buffer to provide. The handle has to be valid even for that.
  if (mode == 0) return LONG(sizeof(DEVMODEW));
  DEVMODEW dm = DefaultDevMode(facts);
  if ((mode & DM_IN_BUFFER) != 0 && in != nullptr) {
    // A record that ends before the form name lacks fields Validate reads and is refused. A longer
    // one is cut to the structure's size.
    if (in->dmSize < offsetof(DEVMODEW, dmFormName)) return SetLastError(ERROR_INVALID_PARAMETER), -1;
    std::memcpy(&dm, in, std::min<size_t>(in->dmSize, sizeof(DEVMODEW)));
    Validate(facts, &dm);
  }
  LONG answer = IDOK;
  if ((mode & DM_IN_PROMPT) != 0) {
    answer = gPropertiesHook != nullptr ? gPropertiesHook(owner, facts.name.c_str(), &dm) : IDCANCEL;
    // Checked again because the hook may have changed any field.
    Validate(facts, &dm);
  }
  // After a cancel the caller's buffer keeps what it held.
  if ((mode & DM_OUT_BUFFER) != 0 && out != nullptr && answer == IDOK) *out = dm;
  return answer;
}

// Queries the server on each call. With a null output, the paper capabilities just return their
// count, which the caller uses to size the buffer; no size is passed in to check it against. Ids
// and names come in the same order, so entry i of both describes the same paper.
int DeviceCapabilitiesW(LPCWSTR device, LPCWSTR, WORD capability, WCHAR* output, const DEVMODEW*) {
  std::lock_guard guard(gSpoolLock);
  PrinterFacts f;
  if (device == nullptr || !QueryPrinter(Narrow(device), &f)) return SetLastError(ERROR_INVALID_PRINTER_NAME), -1;
  switch (capability) {
    case DC_DUPLEX: return f.duplex ? 1 : 0;
    case DC_PAPERS:
      if (output != nullptr) {
        auto* ids = reinterpret_cast<WORD*>(output);
        for (size_t i = 0; i < f.papers.size(); ++i) ids[i] = f.papers[i].id;
      }
      return int(f.papers.size());
    case DC_PAPERNAMES:
      if (output != nullptr) {
        for (size_t i = 0; i < f.papers.size(); ++i) {
          const std::u16string units = win32_text::ToUtf16(f.papers[i].name.c_str(), f.papers[i].name.size());
          // Entries have a fixed width of 64 units, so name i starts at i * 64. At most 63 are
          // copied into the zeroed entry, which keeps it terminated.
          WCHAR* entry = output + i * 64;
          std::fill(entry, entry + 64, WCHAR(0));
          std::copy(units.begin(), units.begin() + std::min<size_t>(units.size(), 63), entry);
        }
      }
      return int(f.papers.size());
    default: return SetLastError(ERROR_NOT_SUPPORTED), -1;
  }
}

HDC CreateDCW(LPCWSTR, LPCWSTR device, LPCWSTR, const DEVMODEW* devmode) {
  auto p = std::make_unique<PrinterDc>();
  {
    std::lock_guard guard(gSpoolLock);
    if (device == nullptr || !QueryPrinter(Narrow(device), &p->facts)) {
      return SetLastError(ERROR_INVALID_PRINTER_NAME), nullptr;
    }
  }
  p->devmode = DefaultDevMode(p->facts);
  // Unlike DocumentPropertiesW, a record that is too short is passed over and the printer's
  // defaults are used.
  if (devmode != nullptr && devmode->dmSize >= offsetof(DEVMODEW, dmFormName)) {
    std::memcpy(&p->devmode, devmode, std::min<size_t>(devmode->dmSize, sizeof(DEVMODEW)));
  }
  Validate(p->facts, &p->devmode);
  Paper paper;
  if (const Paper* known = PaperById(p->facts, p->devmode.dmPaperSize)) {
    paper = *known;
  } else {  // a printer that reports no paper prints on A4
    paper.width = 21000, paper.length = 29700;
  }
  int w = ToPixels(paper.width), h = ToPixels(paper.length);
  int left = ToPixels(paper.left), top = ToPixels(paper.top), right = ToPixels(paper.right), bottom = ToPixels(paper.bottom);
  if (p->devmode.dmOrientation == DMORIENT_LANDSCAPE) {  // turned a quarter counter-clockwise
    std::swap(w, h);
    // The old borders are saved first because each new one takes its value from another. With top
    // 10, left 20, bottom 30 and right 40, the turned page has left 10, bottom 20, right 30 and
    // top 40.
    const int l = left, t = top, r = right, b = bottom;
    left = t, bottom = l, right = b, top = r;
  }
  p->paperW = w, p->paperH = h, p->offsetX = left, p->offsetY = top;
  // At least one pixel each way, so borders wider than the paper still leave a bitmap that can be
  // made.
  p->printW = std::max(1, w - left - right), p->printH = std::max(1, h - top - bottom);
  HDC dc = CreateCompatibleDC(nullptr);
  if (dc == nullptr) return nullptr;
  // HORZRES and VERTRES give the printable area, the PHYSICAL values the whole sheet. Drawing at
  // 0,0 therefore lands at the printable corner, and EndPage adds the offset.
  const std::map<int, int> caps{{HORZRES, p->printW},         {VERTRES, p->printH},         {BITSPIXEL, 24},
                                {LOGPIXELSX, kDeviceDpi},      {LOGPIXELSY, kDeviceDpi},     {PHYSICALWIDTH, w},
                                {PHYSICALHEIGHT, h},           {PHYSICALOFFSETX, left},      {PHYSICALOFFSETY, top}};
  // Cleanup for the context. The entry leaves the table under the lock, so no other call can find
  // it any more; the document is then dropped outside the lock, since cancelling a job may wait
  // for the server.
  SetDeviceCaps(dc, caps, [dc] {
    std::unique_ptr<PrinterDc> gone;
    {
      std::lock_guard guard(gSpoolLock);
      const auto it = gDcs.find(dc);
      if (it == gDcs.end()) return;
      gone = std::move(it->second);
      gDcs.erase(it);
    }
    DropDocument(gone.get());
    if (gone->page != nullptr) DeleteObject(gone->page);
  });
  std::lock_guard guard(gSpoolLock);
  gDcs.emplace(dc, std::move(p));
  return dc;
}

int StartDocW(HDC dc, const DOCINFOW* info) {
  std::lock_guard guard(gSpoolLock);
  PrinterDc* p = DcOf(dc);
  if (p == nullptr) return SetLastError(ERROR_INVALID_HANDLE), 0;
  if (p->inDoc) return SetLastError(ERROR_BUSY), 0;
  const char* tmp = std::getenv("TMPDIR");
  std::string path = std::string(tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/print-XXXXXX";
  // Creates the file under a unique name, replacing the X characters in path. The descriptor is
  // closed at once because cairo opens the file by its path.
  const int fd = mkstemp(path.data());
  if (fd < 0) return SetLastErrorFromErrno(errno), 0;
  close(fd);
  p->file = path;
  // PDF sizes are in points, 72 to the inch: an A4 width of 1240 pixels becomes 1240 * 72 / 150 =
  // 595.2.
  p->pdf = cairo_pdf_surface_create(path.c_str(), p->paperW * 72.0 / kDeviceDpi, p->paperH * 72.0 / kDeviceDpi);
  // cairo reports failure through the surface's status, not by a null pointer.
  if (cairo_surface_status(p->pdf) != CAIRO_STATUS_SUCCESS) {
    DropDocument(p);
    return SetLastError(ERROR_WRITE_FAULT), 0;
  }
  p->docName = info != nullptr && info->lpszDocName != nullptr ? info->lpszDocName : L"";
  p->job = CreateJob(p);
  // A printer that went away or refused the job.
  if (p->job == 0) {
    DropDocument(p);
    return SetLastError(ERROR_INVALID_PRINTER_NAME), 0;
  }
  // Set last, so a document that failed to open never counts as open. The return value is a plain
  // 1; the job id is available from GetLastPrintJobId once EndDoc has succeeded.
  p->inDoc = true;
  return 1;
}

int StartPage(HDC dc) {
  HBITMAP page = nullptr;
  int w = 0, h = 0;
  {
    std::lock_guard guard(gSpoolLock);
    PrinterDc* p = DcOf(dc);
    if (p == nullptr || !p->inDoc || p->inPage) return SetLastError(ERROR_INVALID_HANDLE), 0;
    if (p->page == nullptr) p->page = CreateCompatibleBitmap(dc, p->printW, p->printH);
    page = p->page;
    w = p->printW, h = p->printH;
    p->inPage = true;
  }
  if (page == nullptr) return SetLastError(ERROR_NOT_ENOUGH_MEMORY), 0;
  HGDIOBJ previous = SelectObject(dc, page);
  const RECT all{0, 0, w, h};
  // The bitmap is reused, so without this the previous page would show through.
  FillRect(dc, &all, HBRUSH(GetStockObject(WHITE_BRUSH)));
  std::lock_guard guard(gSpoolLock);
  // Looked up again because the lock was released while drawing, and the context may have been
  // deleted since.
  if (PrinterDc* p = DcOf(dc); p != nullptr && p->previous == nullptr) p->previous = previous;
  return 1;
}

int EndPage(HDC dc) {
  std::lock_guard guard(gSpoolLock);
  PrinterDc* p = DcOf(dc);
  if (p == nullptr || !p->inPage) return SetLastError(ERROR_INVALID_HANDLE), 0;
  // Cleared before the work, so the page is over even if reading or painting it fails.
  p->inPage = false;
  const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, p->printW);
  std::vector<unsigned char> rows(size_t(stride) * size_t(p->printH));
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = p->printW;
  // A negative height asks for rows from top to bottom, the order cairo reads them in; a positive
  // one would turn the page upside down. The 32-bit pixels match the four bytes of RGB24, so both
  // sides agree on the stride.
  bi.bmiHeader.biHeight = -p->printH;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  if (GetDIBits(dc, p->page, 0, UINT(p->printH), rows.data(), &bi, 0) != p->printH) {
    return SetLastError(ERROR_WRITE_FAULT), 0;
  }
  // cairo uses the memory of rows without copying it, so the image must be destroyed before the
  // vector goes out of scope.
  cairo_surface_t* image =
      cairo_image_surface_create_for_data(rows.data(), CAIRO_FORMAT_RGB24, p->printW, p->printH, stride);
  cairo_t* cr = cairo_create(p->pdf);
  const double scale = 72.0 / kDeviceDpi;
  // From here on units are device pixels, each 0.48 points, so the offset on the next line can be
  // given in pixels.
  cairo_scale(cr, scale, scale);
  cairo_set_source_surface(cr, image, p->offsetX, p->offsetY);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_destroy(image);
  cairo_surface_show_page(p->pdf);
  return cairo_surface_status(p->pdf) == CAIRO_STATUS_SUCCESS ? 1 : (SetLastError(ERROR_WRITE_FAULT), 0);
}

int EndDoc(HDC dc) {
  std::lock_guard guard(gSpoolLock);
  PrinterDc* p = DcOf(dc);
  if (p == nullptr || !p->inDoc) return SetLastError(ERROR_INVALID_HANDLE), 0;
  if (p->inPage) EndPage(dc);
  // Writes out the rest of the PDF. SendDocument reads the file by its path and would otherwise
  // send an incomplete one.
  cairo_surface_finish(p->pdf);
  const bool written = cairo_surface_status(p->pdf) == CAIRO_STATUS_SUCCESS;
  const bool sent = written && SendDocument(p);
  const int job = p->job;
  if (sent) p->job = 0;  // the spooler's now; not cancelled below
  // Runs on success too: the temporary file has to go in either case, and a job that was not
  // handed over is cancelled.
  DropDocument(p);
  if (!written) return SetLastError(ERROR_WRITE_FAULT), 0;
  // A printer that went away or refused the document.
  if (!sent) return SetLastError(ERROR_INVALID_PRINTER_NAME), 0;
  p->lastJob = job;
  return 1;
}

int AbortDoc(HDC dc) {
  std::lock_guard guard(gSpoolLock);
  PrinterDc* p = DcOf(dc);
  if (p == nullptr || !p->inDoc) return SetLastError(ERROR_INVALID_HANDLE), 0;
  DropDocument(p);  // the spooler's job is cancelled with its pages
  return 1;
}

void SetPrinterPropertiesHook(PrinterPropertiesHook hook) { gPropertiesHook = hook; }

// Gives 0 for an unknown context and for one that has not sent a document yet.
int GetLastPrintJobId(HDC dc) {
  std::lock_guard guard(gSpoolLock);
  PrinterDc* p = DcOf(dc);
  return p == nullptr ? 0 : p->lastJob;
}
