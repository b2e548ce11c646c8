// The print spooler over CUPS: printers listed and opened, their driver
// settings (DEVMODEW) and capabilities, and printer device contexts whose
// pages are drawn by the window layer's cairo drawing and sent to CUPS as
// one PDF document per job.
//
// The server is the one CUPS clients use (CUPS_SERVER, else the local
// spooler). A printer DC draws each page into a bitmap of the printable
// area at the device's resolution; EndPage places it on a PDF page of the
// paper's size, EndDoc submits the document, AbortDoc drops it.
#pragma once

#include <cstdint>

#include "platform/win32/dialog_manager.h"
#include "platform/win32/gdi.h"
#include "platform/win32/kernel.h"
#include "platform/win32/windows_types.h"

inline constexpr DWORD PRINTER_ENUM_LOCAL = 0x2;
inline constexpr DWORD PRINTER_ENUM_CONNECTIONS = 0x4;
inline constexpr DWORD PRINTER_ATTRIBUTE_LOCAL = 0x40;

inline constexpr DWORD DM_OUT_BUFFER = 2;
inline constexpr DWORD DM_IN_PROMPT = 4;
inline constexpr DWORD DM_IN_BUFFER = 8;

inline constexpr DWORD DM_ORIENTATION = 0x1;
inline constexpr DWORD DM_PAPERSIZE = 0x2;
inline constexpr DWORD DM_COPIES = 0x100;
inline constexpr DWORD DM_DUPLEX = 0x1000;
inline constexpr DWORD DM_FORMNAME = 0x10000;

inline constexpr short DMORIENT_PORTRAIT = 1;
inline constexpr short DMORIENT_LANDSCAPE = 2;
inline constexpr short DMDUP_SIMPLEX = 1;
inline constexpr short DMDUP_VERTICAL = 2;
inline constexpr short DMDUP_HORIZONTAL = 3;

inline constexpr short DMPAPER_LETTER = 1;
inline constexpr short DMPAPER_LEGAL = 5;
inline constexpr short DMPAPER_A3 = 8;
inline constexpr short DMPAPER_A4 = 9;
inline constexpr short DMPAPER_A5 = 11;
inline constexpr short DMPAPER_USER = 256;

inline constexpr WORD DC_PAPERS = 2;
inline constexpr WORD DC_DUPLEX = 7;
inline constexpr WORD DC_PAPERNAMES = 16;

inline constexpr DWORD ERROR_INVALID_PRINTER_NAME = 1801;
inline constexpr DWORD ERROR_PRINT_CANCELLED = 63;

// The Windows layout, 220 bytes, wide text in UTF-16 units.
struct DEVMODEW {
  WCHAR dmDeviceName[32];
  WORD dmSpecVersion;
  WORD dmDriverVersion;
  WORD dmSize;
  WORD dmDriverExtra;
  DWORD dmFields;
  short dmOrientation;
  short dmPaperSize;
  short dmPaperLength;
  short dmPaperWidth;
  short dmScale;
  short dmCopies;
  short dmDefaultSource;
  short dmPrintQuality;
  short dmColor;
  short dmDuplex;
  short dmYResolution;
  short dmTTOption;
  short dmCollate;
  WCHAR dmFormName[32];
  WORD dmLogPixels;
  DWORD dmBitsPerPel;
  DWORD dmPelsWidth;
  DWORD dmPelsHeight;
  DWORD dmNup;
  DWORD dmDisplayFrequency;
  DWORD dmICMMethod;
  DWORD dmICMIntent;
  DWORD dmMediaType;
  DWORD dmDitherType;
  DWORD dmReserved1;
  DWORD dmReserved2;
  DWORD dmPanningWidth;
  DWORD dmPanningHeight;
};
static_assert(sizeof(DEVMODEW) == 220, "DEVMODEW keeps the Windows layout");

struct PRINTER_INFO_2W {
  LPWSTR pServerName;
  LPWSTR pPrinterName;
  LPWSTR pShareName;
  LPWSTR pPortName;
  LPWSTR pDriverName;
  LPWSTR pComment;
  LPWSTR pLocation;
  DEVMODEW* pDevMode;
  DWORD Attributes;
  DWORD Status;
  DWORD cJobs;
};

struct PRINTER_INFO_4W {
  LPWSTR pPrinterName;
  LPWSTR pServerName;
  DWORD Attributes;
};

struct PRINTER_INFO_5W {
  LPWSTR pPrinterName;
  LPWSTR pPortName;
  DWORD Attributes;
  DWORD DeviceNotSelectedTimeout;
  DWORD TransmissionRetryTimeout;
};

struct DOCINFOW {
  int cbSize;
  LPCWSTR lpszDocName;
  LPCWSTR lpszOutput;
  LPCWSTR lpszDatatype;
  DWORD fwType;
};

// size is in characters and includes the terminating zero; with a short
// buffer the call fails and size receives what is needed.
BOOL GetDefaultPrinterW(LPWSTR buffer, DWORD* size);
// Levels 4 and 5. With a short buffer the call fails with
// ERROR_INSUFFICIENT_BUFFER and needed receives the size.
BOOL EnumPrintersW(DWORD flags, LPWSTR name, DWORD level, BYTE* buffer, DWORD size, DWORD* needed, DWORD* returned);
BOOL OpenPrinterW(LPCWSTR name, HANDLE* printer, void* defaults);
BOOL ClosePrinter(HANDLE printer);
// Levels 2 and 5, as EnumPrintersW packs them.
BOOL GetPrinterW(HANDLE printer, DWORD level, BYTE* buffer, DWORD size, DWORD* needed);
// Mode 0: the size of the driver settings; DM_OUT_BUFFER: the current
// settings (merged with the input under DM_IN_BUFFER); DM_IN_PROMPT: the
// printer properties dialog. IDOK (1) or a negative value on failure.
LONG DocumentPropertiesW(HWND owner, HANDLE printer, LPCWSTR device, DEVMODEW* out, const DEVMODEW* in, DWORD mode);
// DC_DUPLEX (1 or 0), DC_PAPERS (WORD ids), DC_PAPERNAMES (64 characters
// each); the count, -1 for an unknown printer.
int DeviceCapabilitiesW(LPCWSTR device, LPCWSTR port, WORD capability, WCHAR* output, const DEVMODEW* devmode);
// A printer's DC for the given settings; null when the printer is unknown.
HDC CreateDCW(LPCWSTR driver, LPCWSTR device, LPCWSTR port, const DEVMODEW* devmode);
int StartDocW(HDC dc, const DOCINFOW* info);
int StartPage(HDC dc);
int EndPage(HDC dc);
int EndDoc(HDC dc);
int AbortDoc(HDC dc);

// The printer properties dialog of DM_IN_PROMPT: CUPS drivers have none of
// their own, so the answer is the hook's (IDCANCEL without one).
using PrinterPropertiesHook = LONG (*)(HWND owner, LPCWSTR device, DEVMODEW* devmode);
// Left uninstalled by the programs: the dialog is a printer driver's own,
// which CUPS printers have not (the settings page edits what they offer);
// the tests install one to play the driver.
void SetPrinterPropertiesHook(PrinterPropertiesHook hook);

// The CUPS job id of the last document a printer DC submitted; 0 before.
int GetLastPrintJobId(HDC dc);
