// The exchange windows: scenes, nodes, bitmaps and data blocks sent between
// the 3D library and the host bridges as WM_COPYDATA messages between two
// hidden windows.
//
// A message carries its type in dwData and its payload in lpData/cbData.
// Every payload but those of types 6, 7, 8 and 9 is an archive (buffer
// 4096) over a memory file whose first record is a property bag ('CUS5'),
// followed by:
//   1 data block    unsigned 32-bit id, unsigned 64-bit size, size bytes
//   2 scene         the scene record
//   3 node          a node record (read without context record)
//   4 node list     unsigned 32-bit count, count node records (context
//                   record of schema 3)
//   5 bitmap        unsigned 32-bit size, size bytes of a Windows bitmap in
//                   its memory form
//   10 scene reply  the request's header bag, the scene record
//   11 save request header bag ('PATH', 'IOFG', 'PRFG'), the scene record
// Type 7 (read request) is the header bag's binary form alone; types 6
// (close), 8 (scan begin) and 9 (scan end) carry nothing. The receiver
// answers 1 for a type it handles, also when it dropped a payload it could
// not read, and 0 for others.
//
// A window of the client class listens for other processes on the
// cross-process transport; the library's server window lives for one
// request and takes the reply on the connection of its request. A reply is
// accepted only by the server window waiting for it, identified by the
// request's '3DPR' value, a number drawn at random for each request.
#pragma once

#include <cstdint>
#include <memory>

#include "3dqorl/scene/scene.h"
#include "platform/mfc/dc.h"
#include "platform/mfc/wnd.h"
#include "qorltools/files/custom_data.h"
#include "qorltools/files/prefs_file.h"
#include "qorltools/runtime/bit_array.h"
#include "qorltools/runtime/fourcc.h"
#include "qorltools/runtime/xstring.h"

class Bitmap;
class C3DParser;
namespace win32ipc {
class CopyDataEndpoint;
}

// Message types.
enum _EXCHANGE_MESSAGE_TYPE : ULONG_PTR {
  EXCHANGE_DATA_BLOCK = 1,
  EXCHANGE_SCENE = 2,
  EXCHANGE_NODE = 3,
  EXCHANGE_NODE_LIST = 4,
  EXCHANGE_BITMAP = 5,
  EXCHANGE_CLOSE = 6,
  EXCHANGE_READ_REQUEST = 7,
  EXCHANGE_SCAN_BEGIN = 8,
  EXCHANGE_SCAN_END = 9,
  EXCHANGE_SCENE_REPLY = 10,
  EXCHANGE_SAVE_REQUEST = 11,
};

// The window classes.
inline constexpr wchar_t kBuiltInExchangeClass[] = L"Kelvane3DBuiltInWindow2019.0";
inline constexpr wchar_t kMayaExchangeClass[] = L"Kelvane3DThirdPartyWindowMaya2019.0";
inline constexpr wchar_t kMaxExchangeClass[] = L"Kelvane3DThirdPartyWindow3dsMax2019.0";

// Keys of the request header bag.
inline constexpr unsigned int kExchangePath = FCC("PATH");
inline constexpr unsigned int kExchangeIoFlags = FCC("IOFG");
inline constexpr unsigned int kExchangeDriverFlags = FCC("PRFG");
inline constexpr unsigned int kExchangeRequester = FCC("3DPR");
inline constexpr unsigned int kExchangeWindow = FCC("HWND");

// The bits of the header the receiving side acts on.
inline constexpr unsigned int kExchangeReadBit = 0x1000000;     // 'IOFG' of a read
inline constexpr unsigned int kExchangeUpdateBit = 0x80000000;  // 'IOFG' of a save
inline constexpr unsigned int kExchangeDriverBit = 0x2;         // 'PRFG'

// True when a window of the class exists in this process or listens in
// another one.
bool ExchangeWindowExists(const wchar_t* className);
// Sends one message to the window of the class (this process first, then
// another one); true when it answered 1. sender takes the messages sent
// back during the call.
bool SendExchangeMessage(const wchar_t* className, ULONG_PTR type, const void* payload, unsigned int size,
                         HWND sender);

class CDynExchangeWindow : public CWnd {
 public:
  CDynExchangeWindow();
  ~CDynExchangeWindow() override;

  // Stores both names and creates the window (disabled, 10 by 10, no
  // parent) under its own class; true when created.
  virtual BOOL Create(const CXTString<wchar_t>& first, const CXTString<wchar_t>& second);
  BOOL PreCreateWindow(CREATESTRUCTW& cs) override;
  // Handles every waiting message of the thread.
  static void PumpMessages();

  // Receive handlers: true keeps what was given (null bag: none sent).
  virtual bool ReceiveBitmap(const CXTString<wchar_t>& path, CBitmap* bitmap, bool hasAlpha);
  virtual bool ReceiveScene(C3DScene* scene, CCustomData* bag);
  virtual bool ReceiveNode(C3DSceneNode* node, CCustomData* bag);
  virtual bool ReceiveNodes(C3DNodeArray& nodes, CCustomData* bag);
  virtual bool ReceiveMessageData(unsigned int id, unsigned char* bytes, unsigned long long size, CCustomData* bag);
  // The class this window registers under, and the class it sends to.
  virtual const CXTString<wchar_t>& GetClass() const = 0;
  virtual const CXTString<wchar_t>& GetDestClass() const = 0;

  // Sends bag + scene as type 2 (to target, or to the destination class);
  // with release the scene is released after writing.
  bool SendScene(C3DScene* scene, bool release, const CCustomData* bag = nullptr, HWND target = nullptr);
  // Sends bag + node as type 3; withoutObject writes the node bare.
  bool SendNode(C3DSceneNode* node, bool withoutObject, const CCustomData* bag = nullptr);
  // Sends bag + count + nodes as type 4; a node whose bit is set is written
  // without its object (a bit array shorter than the list is ignored).
  bool SendNodes(C3DScene* scene, const C3DNodeArray& nodes, const CBitArray* withoutObject = nullptr,
                 const CCustomData* bag = nullptr);
  bool SendMessageData(unsigned int id, const void* bytes, unsigned long long size, const CCustomData* bag = nullptr,
                       HWND target = nullptr);
  // Sends the bitmap as a Windows bitmap (type 5); with release the
  // source's pixels are deleted.
  bool SendBitmap(Bitmap* bitmap, bool release, const CCustomData* bag = nullptr, HWND target = nullptr);

  // One WM_COPYDATA to target; true when it answered 1.
  static bool SendInfoToWnd(CWnd* sender, HWND target, ULONG_PTR type, const void* payload, unsigned int size,
                            bool activate);
  // The memory file's bytes as one message to target, or to the window of
  // the class; false for an empty file or a target that is not a window.
  static bool SendFileToWnd(HWND sender, CCustomMemFile& file, const CXTString<wchar_t>& targetClass,
                            ULONG_PTR type, bool, HWND target = nullptr);

  // The WM_COPYDATA handler: 1 for the types handled here (1 to 6).
  BOOL OnCopyData(CWnd* sender, COPYDATASTRUCT* data);

  // Serves the messages of other processes that arrive within waitMs;
  // false when this window does not listen.
  bool ServeRemote(int waitMs);

 protected:
  // Starts listening for other processes under GetClass().
  bool Listen();
  // Sends bytes to target or the destination class.
  bool SendPayload(ULONG_PTR type, const CCustomMemFile& file, HWND target);

  CXTString<wchar_t> m_first;
  CXTString<wchar_t> m_second;
  std::unique_ptr<win32ipc::CopyDataEndpoint> m_endpoint;

  DECLARE_MESSAGE_MAP()
};

// The window of a bridge: registered and found under the first name, it
// sends to the second. It listens for other processes.
class CDynClientWindow : public CDynExchangeWindow {
 public:
  CDynClientWindow() = default;
  BOOL Create(const CXTString<wchar_t>& first, const CXTString<wchar_t>& second) override;
  const CXTString<wchar_t>& GetClass() const override { return m_first; }
  const CXTString<wchar_t>& GetDestClass() const override { return m_second; }

  // A sequence of reads begins and ends (nested scans counted).
  virtual void BeginSceneScan() {}
  virtual void EndSceneScan() {}
  // A scene to save at path; updateFile: write into the file the scene was
  // read from. True when it was written: the save request is answered with
  // it, so the sender learns of a failed write. The scene is released after
  // the call (take a reference to keep it).
  virtual bool ReceiveScene(const CXTString<wchar_t>& path, C3DScene* scene, bool updateFile, bool driverFlag);
  using CDynExchangeWindow::ReceiveScene;
  // The scene read from path with one share for the caller, or null.
  virtual C3DScene* ReadScene(const CXTString<wchar_t>& path, bool readFlag, bool driverFlag);

  int GetScanCount() const { return m_scanCount; }
  BOOL OnCopyData(CWnd* sender, COPYDATASTRUCT* data);

 protected:
  int m_scanCount = 0;

  DECLARE_MESSAGE_MAP()
};

// The library's window for one request: registered under the second name,
// it sends to the first, and hands the scene of the reply to the parser
// whose request it waits for.
class CDynServerWindow : public CDynExchangeWindow {
 public:
  CDynServerWindow() = default;
  const CXTString<wchar_t>& GetClass() const override { return m_second; }
  const CXTString<wchar_t>& GetDestClass() const override { return m_first; }

  // The request the window waits for: the parser to hand the scene to and
  // the identity its reply carries. A new identity is drawn for each call.
  unsigned long long ExpectReply(C3DParser* parser);
  void StopWaiting() { m_parser = nullptr; }
  BOOL OnCopyData(CWnd* sender, COPYDATASTRUCT* data);

 protected:
  C3DParser* m_parser = nullptr;
  unsigned long long m_requester = 0;

  DECLARE_MESSAGE_MAP()
};

// The payload readers, as the windows use them. Each answers whether the
// payload could be read; what it read is the caller's on success and
// nothing is left behind otherwise.
namespace exchange {

// The bag and the archive over a payload for a reader.
struct Payload {
  const void* data;
  unsigned int size;
};
bool ReadDataBlock(Payload payload, CCustomData& bag, unsigned int& id, unsigned char*& bytes,
                   unsigned long long& size);
// A new scene (one share), or null.
C3DScene* ReadScene(Payload payload, CCustomData& bag);
C3DSceneNode* ReadNode(Payload payload, CCustomData& bag);
bool ReadNodes(Payload payload, CCustomData& bag, C3DNodeArray& nodes);
// A new bitmap handle made of the payload's bitmap, or null.
HBITMAP ReadBitmap(Payload payload, CCustomData& bag, bool& hasAlpha);

// Writers of the payloads: the bag (or an empty one) then the fields.
void WriteScene(CCustomMemFile& file, const CCustomData* bag, C3DScene& scene);

}  // namespace exchange
