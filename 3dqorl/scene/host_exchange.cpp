/*
 * Passes scenes, nodes, bitmaps and data blocks between windows of one or several processes as
 * WM_COPYDATA messages. A payload is an archive that starts with a bag of custom data, followed by
 * the fields of its message type, so writer and reader must keep the same order. The send methods
 * fill a memory file, which goes to a given window, a local window of the target class or a remote
 * one. On arrival the base window decodes the payload and calls a receive hook. The client window
 * adds read, save and scan requests; the server window matches replies to the request it expects.
 */
#include "3dqorl/scene/host_exchange.h"

#include <random>

#include "3dqorl/objects/base_object.h"
#include "3dqorl/scene/scene_archive.h"
#include "3dqorl/scene/scene_io.h"
#include "3dqorl/scene/scene_node.h"
#include "bitmapqorl/bitmaps/bitmap.h"
#include "bitmapqorl/bitmaps/windows_bitmap.h"
#include "platform/mfc/win_app.h"
#include "platform/win32/copydata_transport.h"
#include "platform/win32/message_queue.h"
#include "platform/win32/window_input.h"
#include "platform/win32/window_tree.h"
#include "qorltools/runtime/xarchive.h"
#include "qorltools/runtime/xexception.h"
#include "qorltools/runtime/xfile.h"
#include "qorltools/runtime/xplatform.h"

namespace {

constexpr unsigned int kArchiveBuffer = 4096;
constexpr unsigned int kFileGrowBy = 1024;
// The archive schema of node lists travelling alone.
constexpr uint32_t kNodeListSchema = 3;
// No node record is shorter: its keys, schema, flags, update properties
// and identifier alone take more.
constexpr unsigned int kSmallestNodeRecord = 16;
// A request waits this long for each answer of its peer: reading or saving
// a large scene takes a while.
constexpr int kRequestTimeoutMs = 600000;

// Class names as the transport names its sockets.
std::string Narrow(const CXTString<wchar_t>& text) { return xHostPath(text); }

// Runs a reader over the payload; false when it threw (an exception of the
// library is deleted on the way).
template <class Body>
bool ReadArchive(exchange::Payload payload, Body&& body) {
  if (payload.data == nullptr || payload.size == 0) return false;
  CXThreadExceptionScope scope;
  try {
    CCustomMemFile file(static_cast<const unsigned char*>(payload.data), payload.size, false, 0);
    CXArchive ar(&file, CXArchive::load, kArchiveBuffer);
    body(ar);
    ar.Close();
    return true;
  } catch (CXException* e) {
    // Library exceptions are thrown as pointers and have to be released here. The catch-all behind
    // it turns other failures, such as a refused allocation, into false too, so damaged input
    // doesn't unwind through the window procedure.
    e->Delete();
  } catch (...) {
  }
  return false;
}

// Writes bag (or an empty one) and the fields into a new growable file.
template <class Body>
void WriteArchive(CCustomMemFile& file, const CCustomData* bag, Body&& body) {
  CXArchive ar(&file, CXArchive::store, kArchiveBuffer);
  if (bag != nullptr) {
    const_cast<CCustomData*>(bag)->Serialize(ar);
  } else {
    // Readers expect a bag at the front of the payload, so an empty one is written when the caller
    // has none.
    CCustomData empty;
    empty.Serialize(ar);
  }
  body(ar);
  ar.Close();
}

void DeleteNodes(C3DNodeArray& nodes) {
  for (int i = 0; i < nodes.GetSize(); ++i)
    if (nodes[i] != nullptr) nodes[i]->Delete();
  nodes.RemoveAll(false);
}

// The bag handed to a handler: none when it holds no key.
CCustomData* BagOrNone(CCustomData& bag) { return bag.HasData() ? &bag : nullptr; }

bool ClassIsLocal(const wchar_t* className, HWND& found) {
  found = FindWindowW(className, nullptr);
  return found != nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// Payload readers and writers

namespace exchange {

// On success the caller owns bytes, allocated with new[]; a size of zero succeeds with bytes null.
// On failure bytes is null and nothing needs freeing, though bag, id and size may hold what was
// read before the error.
bool ReadDataBlock(Payload payload, CCustomData& bag, unsigned int& id, unsigned char*& bytes,
                   unsigned long long& size) {
  bytes = nullptr;
  unsigned char* read = nullptr;
  const bool ok = ReadArchive(payload, [&](CXArchive& ar) {
    bag.Serialize(ar);
    ar >> id >> size;
    // The size comes from outside: the bytes must lie in the payload.
    if (size > payload.size) XThrowArchiveException(ar, CXArchiveException::endOfFile);
    if (size != 0) {
      // The pointer lives outside the lambda, so the buffer can still be freed if EnsureRead
      // throws.
      read = new unsigned char[size];
      ar.EnsureRead(read, size);
    }
  });
  if (!ok) {
    delete[] read;
    return false;
  }
  bytes = read;
  return true;
}

C3DScene* ReadScene(Payload payload, CCustomData& bag) {
  // The scene exists before the archive is read, so a failed read has to delete it; on success it
  // belongs to the caller.
  C3DScene* scene = C3DScene::Create();
  if (ReadArchive(payload, [&](CXArchive& ar) {
        bag.Serialize(ar);
        scene->Serialize(ar);
      }))
    return scene;
  DeleteMe(scene);
  return nullptr;
}

C3DSceneNode* ReadNode(Payload payload, CCustomData& bag) {
  C3DSceneNode* node = C3DSceneNode::Create();
  if (ReadArchive(payload, [&](CXArchive& ar) {
        bag.Serialize(ar);
        node->Serialize(ar);
      }))
    return node;
  node->Delete();
  return nullptr;
}

bool ReadNodes(Payload payload, CCustomData& bag, C3DNodeArray& nodes) {
  nodes.RemoveAll(false);
  const bool ok = ReadArchive(payload, [&](CXArchive& ar) {
    bag.Serialize(ar);
    C3DSceneArchiveScope context(ar, kNodeListSchema, nullptr);
    unsigned int count;
    ar >> count;
    // A count of more records than the payload can hold is damage,
    // refused before the list is made.
    if (count > payload.size / kSmallestNodeRecord) XThrowArchiveException(ar, CXArchiveException::endOfFile);
    // The bound above also makes the cast to int fit: with a 32-bit payload size the count is at
    // most 4294967295 / 16 = 268435455. In a smaller case, 160 bytes allow 10 records and a count
    // of 11 is refused.
    nodes.SetSize(static_cast<int>(count));
    // The entries are set to null before the first node is read. If record 3 of 10 is damaged,
    // DeleteNodes removes the three nodes made so far and passes over the seven nulls. For the
    // same reason a node is stored in the list before it is read.
    for (unsigned int i = 0; i < count; ++i) nodes[static_cast<int>(i)] = nullptr;
    for (unsigned int i = 0; i < count; ++i) {
      C3DSceneNode* node = C3DSceneNode::Create();
      nodes[static_cast<int>(i)] = node;
      node->Serialize(ar);
    }
  });
  if (!ok) DeleteNodes(nodes);
  return ok;
}

HBITMAP ReadBitmap(Payload payload, CCustomData& bag, bool& hasAlpha) {
  hasAlpha = false;
  std::unique_ptr<unsigned char[]> bytes;
  unsigned int size = 0;
  if (!ReadArchive(payload, [&](CXArchive& ar) {
        bag.Serialize(ar);
        ar >> size;
        if (size > payload.size) XThrowArchiveException(ar, CXArchiveException::endOfFile);
        bytes.reset(new unsigned char[size == 0 ? 1 : size]);
        ar.EnsureRead(bytes.get(), size);
      }))
    return nullptr;
  return HBitmapFromMemory(bytes.get(), size, hasAlpha);
}

void WriteScene(CCustomMemFile& file, const CCustomData* bag, C3DScene& scene) {
  WriteArchive(file, bag, [&](CXArchive& ar) { scene.Serialize(ar); });
}

}  // namespace exchange

// ---------------------------------------------------------------------------
// Finding and sending

bool ExchangeWindowExists(const wchar_t* className) {
  HWND local;
  return ClassIsLocal(className, local) || win32ipc::RemoteWindowExists(Narrow(className));
}

// A local window of this class is preferred to a remote one. Success needs more than delivery: the
// receiver must have answered 1, the TRUE of OnCopyData.
bool SendExchangeMessage(const wchar_t* className, ULONG_PTR type, const void* payload, unsigned int size,
                         HWND sender) {
  HWND local;
  if (ClassIsLocal(className, local))
    return CDynExchangeWindow::SendInfoToWnd(CWnd::FromHandle(sender), local, type, payload, size, false);
  LRESULT answer = 0;
  return win32ipc::SendCopyData(Narrow(className), type, payload, size, &answer, kRequestTimeoutMs, sender) &&
         answer == 1;
}

// ---------------------------------------------------------------------------
// CDynExchangeWindow

BEGIN_MESSAGE_MAP(CDynExchangeWindow, CWnd)
ON_WM_COPYDATA()
END_MESSAGE_MAP()

CDynExchangeWindow::CDynExchangeWindow() = default;

CDynExchangeWindow::~CDynExchangeWindow() {
  // The endpoint goes first, so that it no longer serves a window that is being destroyed.
  m_endpoint.reset();
  if (m_hWnd != nullptr) DestroyWindow();
}

BOOL CDynExchangeWindow::Create(const CXTString<wchar_t>& first, const CXTString<wchar_t>& second) {
  m_first = first;
  m_second = second;
  const wchar_t* name = GetClass();
  // With no parent and no WS_CHILD this is a top-level window, which FindWindowW needs to find it
  // by class; without WS_VISIBLE it stays off the screen.
  return CreateEx(0, name, name, WS_DISABLED, 0, 0, 10, 10, nullptr, nullptr);
}

BOOL CDynExchangeWindow::PreCreateWindow(CREATESTRUCTW& cs) {
  WNDCLASSEXW wc{};
  // The class is registered on first use and found again by later windows. DefWindowProcW is
  // enough as its procedure, because MFC subclasses the window on creation and routes messages
  // through the message map.
  if (!GetClassInfoExW(AfxGetInstanceHandle(), GetClass(), &wc)) {
    wc.cbSize = sizeof wc;
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = &DefWindowProcW;
    wc.hInstance = AfxGetInstanceHandle();
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = GetClass();
    if (!RegisterClassExW(&wc)) return FALSE;
  }
  cs.lpszClass = GetClass();
  return TRUE;
}

void CDynExchangeWindow::PumpMessages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // PeekMessageW has taken WM_QUIT off the queue, so it is posted again for the outer message
      // loop, which would otherwise not learn that it has to end.
      PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// A false result from a receive hook means that it didn't take the object, and OnCopyData then
// deletes it; an override that returns true becomes the owner. Bitmaps are the exception: they are
// lent for the call, and the result isn't used.
bool CDynExchangeWindow::ReceiveBitmap(const CXTString<wchar_t>&, CBitmap*, bool) { return false; }
bool CDynExchangeWindow::ReceiveScene(C3DScene*, CCustomData*) { return false; }
bool CDynExchangeWindow::ReceiveNode(C3DSceneNode*, CCustomData*) { return false; }
bool CDynExchangeWindow::ReceiveNodes(C3DNodeArray&, CCustomData*) { return false; }
bool CDynExchangeWindow::ReceiveMessageData(unsigned int, unsigned char*, unsigned long long, CCustomData*) {
  return false;
}

bool CDynExchangeWindow::Listen() {
  std::string why;
  m_endpoint = win32ipc::CopyDataEndpoint::Listen(Narrow(GetClass()), m_hWnd, &why);
  return m_endpoint != nullptr;
}

bool CDynExchangeWindow::ServeRemote(int waitMs) {
  if (!m_endpoint) return false;
  m_endpoint->Serve(waitMs);
  // A close message served just now has destroyed the window, and its endpoint is released once
  // Serve has returned. This call still reports true, the next one false.
  if (m_hWnd == nullptr) m_endpoint.reset();
  return true;
}

bool CDynExchangeWindow::SendInfoToWnd(CWnd* sender, HWND target, ULONG_PTR type, const void* payload,
                                       unsigned int size, bool activate) {
  if (target == nullptr) return false;
  // WM_COPYDATA carries the sender's handle in wParam. It is the given window, else the
  // application's main window, else a hidden popup made for this one call.
  HWND from = sender != nullptr ? sender->m_hWnd : nullptr;
  HWND temporary = nullptr;
  if (from == nullptr) {
    if (CWnd* main = AfxGetMainWnd()) from = main->m_hWnd;
  }
  if (from == nullptr) {
    temporary = CreateWindowExW(0, AfxRegisterWndClass(0), L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr,
                                nullptr);
    from = temporary;
  }
  if (activate) ::SetForegroundWindow(target);
  COPYDATASTRUCT cds{type, size, const_cast<void*>(payload)};
  // SendMessageW returns after the receiver has processed the message, so the payload and the
  // temporary window need to live only until then.
  const LRESULT answer = SendMessageW(target, WM_COPYDATA, reinterpret_cast<WPARAM>(from),
                                      reinterpret_cast<LPARAM>(&cds));
  if (temporary != nullptr) ::DestroyWindow(temporary);
  return answer == 1;
}

bool CDynExchangeWindow::SendFileToWnd(HWND sender, CCustomMemFile& file, const CXTString<wchar_t>& targetClass,
                                       ULONG_PTR type, bool, HWND target) {
  const unsigned long long length = file.GetLength();
  // The limit is tested before the length is narrowed to 32 bits, and it holds for local windows
  // as well as remote ones.
  if (length == 0 || length > win32ipc::kMaxCopyDataBytes) return false;
  const auto size = static_cast<unsigned int>(length);
  if (target != nullptr) {
    if (!IsWindow(target)) return false;
    return SendInfoToWnd(CWnd::FromHandle(sender), target, type, file.GetBuffer(), size, false);
  }
  return SendExchangeMessage(targetClass, type, file.GetBuffer(), size, sender);
}

bool CDynExchangeWindow::SendPayload(ULONG_PTR type, const CCustomMemFile& file, HWND target) {
  return SendFileToWnd(m_hWnd, const_cast<CCustomMemFile&>(file), GetDestClass(), type, false, target);
}

bool CDynExchangeWindow::SendScene(C3DScene* scene, bool release, const CCustomData* bag, HWND target) {
  if (scene == nullptr) return false;
  if (target != nullptr && !IsWindow(target)) return false;
  CCustomMemFile file(0, kFileGrowBy);
  exchange::WriteScene(file, bag, *scene);
  // With release set, the scene is deleted as soon as it is written, whatever the send returns
  // later, since only the file is needed from here. With a dead target nothing is written or
  // deleted.
  if (release) DeleteMe(scene);
  return SendPayload(EXCHANGE_SCENE, file, target);
}

bool CDynExchangeWindow::SendNode(C3DSceneNode* node, bool withoutObject, const CCustomData* bag) {
  if (node == nullptr) return false;
  CCustomMemFile file(0, kFileGrowBy);
  C3DBaseObject* object = node->GetBaseObject();
  // The node is written bare by lending its object out for the write.
  if (withoutObject && object != nullptr) object->AddRef(), node->SetObject(nullptr, true);
  WriteArchive(file, bag, [&](CXArchive& ar) { node->Serialize(ar); });
  // Gives the lent object back; the AddRef above kept it alive while the node didn't hold it.
  if (withoutObject && object != nullptr) node->SetObject(object, false);
  return SendPayload(EXCHANGE_NODE, file, nullptr);
}

bool CDynExchangeWindow::SendNodes(C3DScene* scene, const C3DNodeArray& nodes, const CBitArray* withoutObject,
                                   const CCustomData* bag) {
  if (nodes.GetSize() == 0) return false;
  // A bit array shorter than the node list is ignored as a whole: with 3 nodes and 2 bits, the
  // three nodes travel with their objects.
  const bool useBits = withoutObject != nullptr && withoutObject->GetSize() >= unsigned(nodes.GetSize());
  CCustomMemFile file(0, kFileGrowBy);
  WriteArchive(file, bag, [&](CXArchive& ar) {
    // ReadNodes opens the same scope with the same schema and then reads the count, so these steps
    // must keep this order.
    C3DSceneArchiveScope context(ar, kNodeListSchema, scene);
    ar << static_cast<unsigned int>(nodes.GetSize());
    for (int i = 0; i < nodes.GetSize(); ++i) {
      C3DSceneNode* node = nodes[i];
      C3DBaseObject* object = node->GetBaseObject();
      const bool bare = useBits && withoutObject->GetAt(unsigned(i)) && object != nullptr;
      if (bare) object->AddRef(), node->SetObject(nullptr, true);
      node->Serialize(ar);
      if (bare) node->SetObject(object, false);
    }
  });
  return SendPayload(EXCHANGE_NODE_LIST, file, nullptr);
}

bool CDynExchangeWindow::SendMessageData(unsigned int id, const void* bytes, unsigned long long size,
                                         const CCustomData* bag, HWND target) {
  if (target != nullptr && !IsWindow(target)) return false;
  // Without bytes the written size must be zero too, or the receiver would look for data that
  // isn't there.
  if (bytes == nullptr) size = 0;
  CCustomMemFile file(0, kFileGrowBy);
  WriteArchive(file, bag, [&](CXArchive& ar) {
    ar << id << size;
    if (size != 0) ar.Write(bytes, size);
  });
  return SendPayload(EXCHANGE_DATA_BLOCK, file, target);
}

bool CDynExchangeWindow::SendBitmap(Bitmap* bitmap, bool release, const CCustomData* bag, HWND target) {
  if (bitmap == nullptr) return false;
  if (target != nullptr && !IsWindow(target)) return false;
  CBitmap windowsBitmap;
  const bool made = MakeCBitmap(windowsBitmap, bitmap);
  if (release) bitmap->DeleteBitmap();
  if (!made) return false;
  unsigned int size = 0;
  std::unique_ptr<unsigned char[]> memory(CBitmapToMemory(windowsBitmap, size));
  if (memory == nullptr) return false;
  CCustomMemFile file(0, kFileGrowBy);
  WriteArchive(file, bag, [&](CXArchive& ar) {
    ar << size;
    ar.Write(memory.get(), size);
  });
  return SendPayload(EXCHANGE_BITMAP, file, target);
}

// TRUE means that the message type is known here, not that its payload was accepted: a damaged
// scene also gets TRUE. The derived classes depend on this, as they look at a message only after
// FALSE came back.
BOOL CDynExchangeWindow::OnCopyData(CWnd*, COPYDATASTRUCT* data) {
  if (data == nullptr) return FALSE;
  const exchange::Payload payload{data->lpData, data->cbData};
  CCustomData bag;
  switch (data->dwData) {
    case EXCHANGE_DATA_BLOCK: {
      unsigned int id = 0;
      unsigned char* bytes = nullptr;
      unsigned long long size = 0;
      if (exchange::ReadDataBlock(payload, bag, id, bytes, size) &&
          !ReceiveMessageData(id, bytes, size, BagOrNone(bag)))
        delete[] bytes;
      return TRUE;
    }
    case EXCHANGE_SCENE:
      if (C3DScene* scene = exchange::ReadScene(payload, bag))
        if (!ReceiveScene(scene, BagOrNone(bag))) DeleteMe(scene);
      return TRUE;
    case EXCHANGE_NODE:
      if (C3DSceneNode* node = exchange::ReadNode(payload, bag))
        if (!ReceiveNode(node, BagOrNone(bag))) node->Delete();
      return TRUE;
    case EXCHANGE_NODE_LIST: {
      C3DNodeArray nodes;
      // ReadNodes has already deleted its nodes on failure, so they are deleted here only when a
      // complete list was refused.
      if (exchange::ReadNodes(payload, bag, nodes) && nodes.GetSize() > 0 && !ReceiveNodes(nodes, BagOrNone(bag)))
        DeleteNodes(nodes);
      return TRUE;
    }
    case EXCHANGE_BITMAP: {
      bool hasAlpha = false;
      if (HBITMAP handle = exchange::ReadBitmap(payload, bag, hasAlpha)) {
        CBitmap bitmap;
        bitmap.Attach(handle);
        CXTString<wchar_t> path;
        bag.GetString(kExchangePath, path);
        ReceiveBitmap(path, &bitmap, hasAlpha);
        bitmap.DeleteObject();
      }
      return TRUE;
    }
    case EXCHANGE_CLOSE:
      // A listening socket closes after this message is answered
      // (ServeRemote), never inside its own call.
      DestroyWindow();
      return TRUE;
    default:
      return FALSE;
  }
}

// ---------------------------------------------------------------------------
// CDynClientWindow

BEGIN_MESSAGE_MAP(CDynClientWindow, CDynExchangeWindow)
ON_WM_COPYDATA()
END_MESSAGE_MAP()

BOOL CDynClientWindow::Create(const CXTString<wchar_t>& first, const CXTString<wchar_t>& second) {
  if (!CDynExchangeWindow::Create(first, second)) return FALSE;
  // The window is created first because Listen hands its handle to the endpoint. If listening
  // fails, the window is destroyed, so that a FALSE result leaves none behind.
  if (!Listen()) {
    DestroyWindow();
    return FALSE;
  }
  return TRUE;
}

bool CDynClientWindow::ReceiveScene(const CXTString<wchar_t>&, C3DScene*, bool, bool) { return false; }
C3DScene* CDynClientWindow::ReadScene(const CXTString<wchar_t>&, bool, bool) { return nullptr; }

BOOL CDynClientWindow::OnCopyData(CWnd* sender, COPYDATASTRUCT* data) {
  if (CDynExchangeWindow::OnCopyData(sender, data)) return TRUE;
  if (data == nullptr) return FALSE;
  switch (data->dwData) {
    case EXCHANGE_READ_REQUEST: {
      CCustomData header;
      if (data->lpData == nullptr || data->cbData == 0) return TRUE;
      CXThreadExceptionScope scope;
      if (!XTryDeleting([&] { header.SetData(data->lpData, data->cbData); })) return TRUE;
      CXTString<wchar_t> path;
      unsigned long long requester = 0;
      unsigned int ioFlags = 0, driverFlags = 0;
      HWND replyTo = nullptr;
      header.GetString(kExchangePath, path);
      header.GetULongInt(kExchangeRequester, requester);
      header.GetUInt(kExchangeIoFlags, ioFlags);
      header.GetUInt(kExchangeDriverFlags, driverFlags);
      const bool hasWindow = header.GetBinary(kExchangeWindow, &replyTo, sizeof replyTo);
      if (requester == 0) return TRUE;
      C3DScene* scene = ReadScene(path, (ioFlags & kExchangeReadBit) != 0, (driverFlags & kExchangeDriverBit) != 0);
      if (scene == nullptr) return TRUE;
      CCustomMemFile file(0, kFileGrowBy);
      // The request's own header goes back as the reply's bag. It carries the requester number
      // that the server window compares with the one it expects.
      const bool written = XTryDeleting([&] { exchange::WriteScene(file, &header, *scene); });
      DeleteMe(scene);
      if (!written) return TRUE;
      const auto size = static_cast<unsigned int>(file.GetLength());
      if (win32ipc::ServingRemoteSender()) {
        // From another process the reply goes back on the request's own
        // connection, whatever window the request names.
        LRESULT answer = 0;
        win32ipc::SendToRemoteSender(EXCHANGE_SCENE_REPLY, file.GetBuffer(), size, &answer, kRequestTimeoutMs);
      } else if (hasWindow) {
        // A local request can name its reply window; if that window is gone the reply is dropped.
        // Only a request without a window is answered through the destination class.
        if (IsWindow(replyTo)) SendInfoToWnd(this, replyTo, EXCHANGE_SCENE_REPLY, file.GetBuffer(), size, false);
      } else {
        SendPayload(EXCHANGE_SCENE_REPLY, file, nullptr);
      }
      if (sender != nullptr && IsWindow(sender->m_hWnd)) ::EnableWindow(sender->m_hWnd, TRUE);
      return TRUE;
    }
    case EXCHANGE_SCAN_BEGIN:
      // Scans nest: the begin hook runs before the count leaves zero, the end hook when it comes
      // back to zero. The sequence begin, begin, end, end calls each hook once.
      if (m_scanCount == 0) BeginSceneScan();
      ++m_scanCount;
      return TRUE;
    case EXCHANGE_SCAN_END:
      if (m_scanCount-- == 1) EndSceneScan();
      return TRUE;
    case EXCHANGE_SAVE_REQUEST: {
      // The answer tells the sender whether the scene was written.
      CCustomData bag;
      C3DScene* scene = exchange::ReadScene({data->lpData, data->cbData}, bag);
      if (scene == nullptr) return FALSE;
      CXTString<wchar_t> path;
      unsigned int ioFlags = 0, driverFlags = 0;
      bag.GetString(kExchangePath, path);
      bag.GetUInt(kExchangeIoFlags, ioFlags);
      bag.GetUInt(kExchangeDriverFlags, driverFlags);
      // Unlike the scenes handed to the base class's hook, this one stays owned here and is
      // deleted after the call, so ReceiveScene must not keep the pointer.
      const bool written =
          ReceiveScene(path, scene, (ioFlags & kExchangeUpdateBit) != 0, (driverFlags & kExchangeDriverBit) != 0);
      DeleteMe(scene);
      return written ? TRUE : FALSE;
    }
    default:
      return FALSE;
  }
}

// ---------------------------------------------------------------------------
// CDynServerWindow

BEGIN_MESSAGE_MAP(CDynServerWindow, CDynExchangeWindow)
ON_WM_COPYDATA()
END_MESSAGE_MAP()

unsigned long long CDynServerWindow::ExpectReply(C3DParser* parser) {
  static thread_local std::mt19937_64 random{std::random_device{}()};
  unsigned long long identity;
  // Zero is drawn again because the client takes it for no requester and wouldn't answer.
  do identity = random();
  while (identity == 0);
  // A second call replaces the first expectation, so a reply to the earlier request no longer
  // matches.
  m_parser = parser;
  m_requester = identity;
  return identity;
}

BOOL CDynServerWindow::OnCopyData(CWnd* sender, COPYDATASTRUCT* data) {
  if (CDynExchangeWindow::OnCopyData(sender, data)) return TRUE;
  if (data == nullptr || data->dwData != EXCHANGE_SCENE_REPLY) return FALSE;
  CCustomData bag;
  C3DScene* scene = exchange::ReadScene({data->lpData, data->cbData}, bag);
  if (scene == nullptr) return TRUE;
  unsigned long long requester = 0;
  bag.GetULongInt(kExchangeRequester, requester);
  // A reply is taken when a parser is waiting, the number fits and the scene has at least one
  // child. A late, foreign or empty one is deleted below, and the parser keeps the scene it has.
  if (m_parser != nullptr && requester == m_requester && scene->GetChildCount(nullptr, ~0u, 0, true) > 0) {
    m_parser->SetScene(scene);
    // One reply per request.
    m_parser = nullptr;
  } else {
    DeleteMe(scene);
  }
  return TRUE;
}
