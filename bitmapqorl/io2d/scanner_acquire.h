// Scanner and camera acquisition.
//
// CTwain drives an image source through the session of the image
// acquisition protocol (1.8): a source manager is loaded and opened for a
// parent window, a source chosen and opened, asked for a number of images
// and enabled; the owner's message loop routes every message through
// ProcessMessage, and each transferred image reaches ReceiveNativeImage as
// a device-independent bitmap in global memory (the information header,
// the palette of grey and line-art images, the rows bottom-up padded to 4
// bytes, blue-green-red for colour).
//
// The source manager behind the entry point is SANE, the scanner interface
// of Linux: its devices are the sources (product name = SANE device name,
// manufacturer = vendor, family = model), a transfer is one frame scanned
// with the device's current options, and the manager tells the window of a
// ready transfer and of the end of the session by posting the registered
// message "TessarinScannerEvent" (wParam MSG_XFERREADY or MSG_CLOSEDSREQ).
// The manager's selection dialog is the source chooser hook; without one
// the selection is cancelled, which keeps the source chosen before. A
// count of -1 (all the source has) is one image of a SANE device.
//
// Without any device the default source cannot be had: return code 1,
// condition code TWCC_NODS.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32/clipboard.h"
#include "platform/win32/user_types.h"

class CLayerBitmap;

#pragma pack(push, 2)
struct TW_VERSION {
  uint16_t MajorNum, MinorNum, Language, Country;
  char Info[34];
};
struct TW_IDENTITY {
  uint32_t Id;
  TW_VERSION Version;
  uint16_t ProtocolMajor, ProtocolMinor;
  uint32_t SupportedGroups;
  char Manufacturer[34], ProductFamily[34], ProductName[34];
};
struct TW_STATUS {
  uint16_t ConditionCode, Reserved;
};
struct TW_FIX32 {
  int16_t Whole;
  uint16_t Frac;
};
struct TW_IMAGEINFO {
  TW_FIX32 XResolution, YResolution;
  int32_t ImageWidth, ImageLength;
  int16_t SamplesPerPixel;
  int16_t BitsPerSample[8];
  int16_t BitsPerPixel;
  uint16_t Planar, PixelType, Compression;
};
struct TW_ONEVALUE {
  uint16_t ItemType;
  uint32_t Item;
};
struct TW_CAPABILITY {
  uint16_t Cap, ConType;
  HGLOBAL hContainer;
};
struct TW_USERINTERFACE {
  uint16_t ShowUI, ModalUI;
  HWND hParent;
};
struct TW_EVENT {
  void* pEvent;
  uint16_t TWMessage;
};
struct TW_PENDINGXFERS {
  uint16_t Count;
  uint32_t Reserved;
};
#pragma pack(pop)
static_assert(sizeof(TW_IDENTITY) == 156);
static_assert(sizeof(TW_ONEVALUE) == 6);

// Data groups, argument types, messages, return and condition codes.
enum : uint32_t { DG_CONTROL = 1, DG_IMAGE = 2 };
enum : uint16_t {
  DAT_CAPABILITY = 1, DAT_EVENT = 2, DAT_IDENTITY = 3, DAT_PARENT = 4, DAT_PENDINGXFERS = 5,
  DAT_STATUS = 8, DAT_USERINTERFACE = 9, DAT_IMAGEINFO = 0x0101, DAT_IMAGENATIVEXFER = 0x0104,
};
enum : uint16_t {
  MSG_GET = 1, MSG_GETCURRENT = 2, MSG_GETDEFAULT = 3, MSG_GETFIRST = 4, MSG_GETNEXT = 5, MSG_SET = 6,
  MSG_RESET = 7, MSG_XFERREADY = 0x0101, MSG_CLOSEDSREQ = 0x0102, MSG_OPENDSM = 0x0301, MSG_CLOSEDSM = 0x0302,
  MSG_OPENDS = 0x0401, MSG_CLOSEDS = 0x0402, MSG_USERSELECT = 0x0403, MSG_DISABLEDS = 0x0501,
  MSG_ENABLEDS = 0x0502, MSG_PROCESSEVENT = 0x0601, MSG_ENDXFER = 0x0701,
};
enum : int16_t {
  TWRC_SUCCESS = 0, TWRC_FAILURE = 1, TWRC_CHECKSTATUS = 2, TWRC_CANCEL = 3, TWRC_DSEVENT = 4,
  TWRC_NOTDSEVENT = 5, TWRC_XFERDONE = 6, TWRC_ENDOFLIST = 7,
};
enum : uint16_t {
  TWCC_SUCCESS = 0, TWCC_BUMMER = 1, TWCC_LOWMEMORY = 2, TWCC_NODS = 3, TWCC_OPERATIONERROR = 5,
  TWCC_BADCAP = 6, TWCC_BADVALUE = 7, TWCC_SEQERROR = 8,
};
enum : uint16_t { CAP_XFERCOUNT = 1, TWON_ONEVALUE = 5, TWON_DONTCARE16 = 0xFFFF, TWTY_INT16 = 1, TWTY_UINT16 = 4 };
enum : uint16_t { TWPT_BW = 0, TWPT_GRAY = 1, TWPT_RGB = 2 };

using DSMENTRYPROC = int16_t (*)(TW_IDENTITY* origin, TW_IDENTITY* destination, uint32_t group, uint16_t argument,
                                 uint16_t message, void* data);

// The source manager's entry point over SANE (loads SANE on the first
// open of the manager, unloads it at the last close).
int16_t ScannerSourceManagerEntry(TW_IDENTITY* origin, TW_IDENTITY* destination, uint32_t group,
                                  uint16_t argument, uint16_t message, void* data);
// The manager's selection dialog: picks one of the sources (their product
// names) and answers its position, or -1 when cancelled. The default (and
// null) lists them in a pop-up menu at the pointer; tests play the user.
using ScannerChooserHook = int (*)(const std::vector<std::string>& sources, HWND parent);
void SetScannerChooserHook(ScannerChooserHook hook);
// The registered message of the manager's events.
UINT ScannerEventMessage();

// A device-independent bitmap in global memory as an image (RGB, or grey
// for grey and line art); null when the block is not one of those layouts
// or its rows do not fit it.
CLayerBitmap* NativeImageToBitmap(HGLOBAL dib);

class CTwain {
 public:
  explicit CTwain(HWND parent = nullptr);
  virtual ~CTwain();
  CTwain(const CTwain&) = delete;
  CTwain& operator=(const CTwain&) = delete;

  int InitTwain(HWND parent);
  void ReleaseTwain();

  int IsValidDriver() const { return m_library && m_entry != nullptr; }
  int DSMOpen() const { return IsValidDriver() && m_managerOpen; }
  int DSOpen() const { return IsValidDriver() && m_managerOpen && m_sourceOpen; }
  int SourceSelected() const { return m_sourceSelected; }
  int SourceEnabled() const { return m_sourceEnabled; }
  int ModalUI() const { return m_modalUI; }
  int16_t GetRC() const { return m_rc; }
  TW_STATUS GetStatus() const { return m_status; }
  const TW_IDENTITY& GetSource() const { return m_source; }
  int GetImageCount() const { return m_imageCount; }

  // The product names of every source the manager knows (empty when it
  // is not open or knows none).
  std::vector<std::string> GetSources();

  int CallTwainProc(TW_IDENTITY* origin, TW_IDENTITY* destination, uint32_t group, uint16_t argument,
                    uint16_t message, void* data);
  int SelectDefaultSource();
  virtual void GetIdentity();
  virtual int SelectSource();
  virtual int OpenSource(TW_IDENTITY* source, int open);
  int Acquire(int count, int open);
  int SetImageCount(int16_t count);
  int SetCapability(uint16_t cap, uint16_t value, int isSigned);
  int SetCapability(TW_CAPABILITY& cap);
  int GetCapability(TW_CAPABILITY& cap, uint16_t id, uint16_t containerType);
  int GetCapability(uint16_t id, unsigned long& value);
  virtual int DisableSource();
  void CloseDS();
  void CloseDSM();
  // 1 when the message belonged to the source.
  int ProcessMessage(const MSG& msg);
  // 0 transfer, 1 skip, 2 cancel every pending image.
  virtual int ShouldTransfer(TW_IMAGEINFO&) { return 0; }
  virtual int CanClose() { return 1; }
  int GetImageInfo(TW_IMAGEINFO& info);
  int GetImage(TW_IMAGEINFO& info);
  int EndTransfer();
  void CancelTransfer();

 protected:
  // The image stays the caller's: it is freed right after the call.
  virtual void ReceiveNativeImage(HGLOBAL dib, TW_IMAGEINFO& info) = 0;
  int EnableSource(int showUI);
  void TranslateMessage(TW_EVENT& event);
  void TransferImage();
  // The entry point used (the tests put a scripted manager here).
  void SetEntry(DSMENTRYPROC entry) { m_entry = entry; }

  TW_IDENTITY m_app{};
  TW_IDENTITY m_source{};

 private:
  void Load(HWND parent);

  bool m_library = false;
  DSMENTRYPROC m_entry = nullptr;
  TW_STATUS m_status{};
  int16_t m_rc = 0;
  HWND m_parent = nullptr;
  int m_sourceSelected = 0, m_managerOpen = 0, m_sourceOpen = 0, m_sourceEnabled = 0, m_modalUI = 1;
  int m_imageCount = -1;
};
