// CXSocket: a TCP endpoint over IPv4 that exchanges framed messages, as a
// client or as a server whose listening thread hands every complete message
// to ReceiveData; and the frame reader that reassembles messages from the
// byte stream.
//
// Wire form of one message (little-endian, messages back to back):
//   u64 payload length  the sum over all blocks of 8 plus the block's length
//   u32 message type    chosen by the sender; type 0 is the empty probe,
//                       never delivered to a receive callback
//   u32 block count
//   payload             per block: u64 length, then that many bytes
//
// A header is checked before anything is allocated for it: its payload may
// not exceed the configured maximum (GetMaxPayloadLength) and its block
// count may not exceed what the payload can hold (payload length / 8). The
// blocks of a received payload must lie inside it. A message that breaks
// either rule is never delivered and its connection is shut, since the
// stream can no longer be followed.
//
// A server listens on 127.0.0.1 unless the caller names another address. Its
// listening thread reads every client without blocking, so a client that
// sends half a message does not keep the others waiting.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <type_traits>

#include "qorltools/runtime/xarray.h"
#include "qorltools/runtime/xobject.h"
#include "qorltools/runtime/xstring.h"
#include "qorltools/runtime/xthread.h"

class CCustomData;
class CServerListenThread;

// The 16-byte header of one message as it travels.
struct XSocketHeader {
  uint64_t payloadLength;
  uint32_t type;
  uint32_t blockCount;
};
static_assert(sizeof(XSocketHeader) == 16);

class CXSocket : public CXObject {
  XDECLARE_CREATABLE_CLASS(CXSocket)

 public:
  enum SocketError : int32_t {
    seNone = 0,
    seHostNotFound = 2,
    seSocketCreate = 4,
    seSocketClose = 5,
    seConnect = 6,
    seListen = 7,
    seBind = 8,
    seSend = 9,
    seSelect = 10,
    seUserCancel = 11,
    seNoData = 12,
    seConnectionClosed = 13,
    seReceive = 14,
  };

  enum ReadDataMode : int32_t {
    rdmDirect = 0,  // read at once, blocking until data comes
    rdmPoll = 1,    // wait at most 33333 µs for data, else seNoData
    rdmWait = 2,    // wait without limit for data
  };

  // Bits of GetFlags.
  static constexpr uint32_t flagClient = 0x1;
  static constexpr uint32_t flagServer = 0x2;
  static constexpr uint32_t flagNotOwned = 0x10000;

  static constexpr unsigned long long kNoHandle = ~0ull;
  // Largest piece handed to one send; the cancel callback is asked between
  // pieces.
  static constexpr unsigned int kSendPiece = 102400;
  // The wait of rdmPoll, HasDataAvailable(false) and a listening round with
  // clients, and of a listening round without clients, in microseconds.
  static constexpr unsigned int kPollWaitMicroseconds = 33333;
  static constexpr unsigned int kIdleWaitMicroseconds = 200000;
  // A listening thread watches at most this many clients.
  static constexpr unsigned int kMaxWatchedClients = 63;
  // The default bound on the payload a header may announce.
  static constexpr unsigned long long kDefaultMaxPayload = 64ull << 20;

  // One received block: its first data byte inside the payload buffer and
  // its length. Valid as long as the payload buffer.
  struct DataBlockInfo {
    const void* data;
    unsigned long long length;
  };
  using DataBlocks = CXArray<DataBlockInfo>;

  // One block to send.
  struct Block {
    const void* data;
    unsigned long long length;
  };

  using ReceiveDataCallback = bool (*)(CXSocket& client, unsigned int type, const void* payload,
                                       unsigned long long payloadLength, const DataBlocks& blocks,
                                       void* callbackData);
  using UserCancelCallback = bool (*)(void* callbackData);

  CXSocket();
  // A copy is a second view of the same socket that owns nothing: only the
  // object that made the socket closes it, frees the client table and
  // deletes the listening thread.
  CXSocket(const CXSocket& other);
  CXSocket& operator=(const CXSocket& other);
  // Stops listening and waits for the listening thread, frees the client
  // table and closes the socket. Never destroy a server from its own
  // receive callback.
  ~CXSocket() override;

  // --- service ---------------------------------------------------------------
  // Marks the service started once per process and registers CloseService
  // as an application exit callback. The host needs no start-up: true.
  static bool InitService();
  static void CloseService();
  static bool IsServiceStarted();

  // The bound on announced payloads (at least 8 bytes, at most 4 GiB - 1);
  // process-wide.
  static void SetMaxPayloadLength(unsigned long long bytes);
  static unsigned long long GetMaxPayloadLength();

  // --- setting up -------------------------------------------------------------
  // Connects to host ("" or a port number: localhost; "name:port" replaces
  // port). With quick the connection must be made at once. An object that
  // is connected already probes its connection with the empty message and
  // keeps it unless the probe cannot be sent.
  bool CreateClient(unsigned short port, bool quick, const CXTString<wchar_t>& host);
  // A listening socket on port of address (null: 127.0.0.1; "0.0.0.0"
  // listens on every interface) with a table of maxClients clients (1 when
  // 0), listening at once with startListening.
  bool CreateServer(unsigned short port, unsigned int maxClients, bool startListening,
                    const wchar_t* address = nullptr);
  // Takes a handle (refused when the object has a socket): flag 1 with
  // client, 2 otherwise, 0x10000 when not owned.
  bool Attach(unsigned long long handle, bool client, bool owned);
  // Closes the handle unless it is not owned; false (error 5) only when
  // closing failed. A listening thread still at work gets the handle and
  // closes it once its last wait has ended.
  bool CloseSocket();
  bool StartListening();
  // Asks the listening thread to stop and wakes it; with wait, returns once
  // it has ended (at once when called from the thread itself). The
  // listening socket is closed after the thread's last wait. Always true.
  bool StopListening(bool wait);

  // --- sending ----------------------------------------------------------------
  // One message of the given blocks; no block gives an empty message.
  bool SendDatas(unsigned int type, std::initializer_list<Block> blocks) const;
  bool SendDatas(unsigned int type, const Block* blocks, size_t count) const;
  // The list form: pairs of a data pointer and a length of any integer
  // type, ended by a null pointer (or by the end of the arguments). A null
  // first pointer sends a message without blocks. A negative length is
  // refused (seSend) before anything is sent.
  template <class L, class... Rest>
    requires std::is_integral_v<L>
  bool SendDatas(unsigned int type, const void* data, L length, Rest... rest) const;
  bool SendCustomData(unsigned int type, const CCustomData& data) const;

  // --- receiving --------------------------------------------------------------
  SocketError HasDataAvailable(bool waitForever) const;
  // One message: the payload buffer (free it with Free) with its blocks, or
  // null on failure and for a message without payload (error 0 then).
  void* ReadDatas(unsigned int& type, unsigned long long& payloadLength, DataBlocks& blocks,
                  ReadDataMode mode) const;
  // One message whose first block is a serialized property bag.
  bool ReadCustomData(unsigned int& type, CCustomData& data, ReadDataMode mode) const;
  static void Free(void* payload);

  // --- callbacks and accessors ---------------------------------------------
  void SetReceiveDataCallback(ReceiveDataCallback callback) { m_pReceiveCallback = callback; }
  void SetUserCancelCallback(UserCancelCallback callback) { m_pUserCancelCallback = callback; }
  void SetCallbackData(void* data) { m_pCallbackData = data; }

  virtual bool UserCancel() const;
  // Runs on the listening thread for every delivered message; calls the
  // receive callback. client is a temporary view of the client's
  // connection: the callback may reply through it and must not keep it.
  virtual bool ReceiveData(CXSocket& client, unsigned int type, const void* payload,
                           unsigned long long payloadLength, const DataBlocks& blocks);

  SocketError GetErrorCode() const { return m_error.load(std::memory_order_acquire); }
  void SetErrorCode(SocketError error) const { m_error.store(error, std::memory_order_release); }
  unsigned long long GetHandle() const { return m_socket; }
  unsigned long long GetHandle() { return m_socket; }
  unsigned int GetFlags() const { return m_flags; }
  unsigned int GetMaxClient() const { return m_nMaxClients; }
  // The client table and count: consistent from the receive callback or
  // after StopListening has waited for the thread.
  const unsigned long long* GetClients(unsigned int& count) const;

 protected:
  // Sends raw bytes in pieces of at most kSendPiece bytes.
  bool SendData(const void* data, unsigned long long length) const;
  bool ReadDataStream(void* header, void*& payload, ReadDataMode mode) const;
  static unsigned int GetDataBlocks(void* header, const void* payload, DataBlocks& blocks);

  // The host text as CreateClient reads it: lower-cased, "name:port" split,
  // an empty or numeric name without a dot taken as localhost (a number
  // replacing port). False for a port text that is no number in 1..65535.
  static bool ParseHostText(const CXTString<wchar_t>& text, unsigned short& port, CXTString<char>& host);

 private:
  friend class CServerListenThread;

  bool SendBlocks(unsigned int type, const Block* blocks, size_t count) const;
  bool SendBytes(const void* data, unsigned long long length, bool more) const;
  // Shuts the connection after a message that cannot be followed.
  void RefuseStream() const;
  // Waits for a stopped listening thread and deletes it; false when it is
  // the calling thread.
  bool ReapListenThread();
  // Asks the listening thread to stop; with handOff it also takes the
  // listening handle. False when the thread had ended: the caller then
  // still holds the handle.
  bool StopListenThread(bool handOff);
  void CopyFrom(const CXSocket& other);

  mutable std::atomic<SocketError> m_error{seNone};
  uint32_t m_flags = 0;
  unsigned int m_nMaxClients = 0;
  unsigned int m_nClientCount = 0;
  unsigned long long* m_pClients = nullptr;
  unsigned long long m_socket = kNoHandle;
  CServerListenThread* m_pListenThread = nullptr;
  void* m_pCallbackData = nullptr;
  ReceiveDataCallback m_pReceiveCallback = nullptr;
  UserCancelCallback m_pUserCancelCallback = nullptr;
  // False for copies: they own neither handle, table nor thread.
  bool m_bOwner = true;
};

// Reassembles messages from a byte stream: the header first, checked, then
// its payload in one buffer allocated once, then the blocks, checked.
class CXSocketFrameReader {
 public:
  enum Result { needMore, complete, refused };

  explicit CXSocketFrameReader(unsigned long long maxPayload = CXSocket::GetMaxPayloadLength());
  ~CXSocketFrameReader();
  CXSocketFrameReader(const CXSocketFrameReader&) = delete;
  CXSocketFrameReader& operator=(const CXSocketFrameReader&) = delete;

  // Where the next received bytes go and how many the message still wants
  // (never 0 before the message is complete or refused).
  void* NextRegion(size_t& size);
  // Accounts for received bytes written into the region.
  Result Commit(size_t received);
  // Copies bytes from memory through NextRegion and Commit; the number of
  // bytes consumed, which stops at the end of one message.
  size_t Feed(const void* bytes, size_t count, Result& result);

  // After complete: the message.
  const XSocketHeader& GetHeader() const { return m_header; }
  void* GetPayload() const { return m_payload; }
  const CXSocket::DataBlocks& GetBlocks() const { return m_blocks; }
  // Hands the payload buffer (free it with CXSocket::Free) to the caller.
  void* DetachPayload();
  // Ready for the next message; frees what is not detached.
  void Reset();
  bool IsInsideMessage() const { return m_received != 0; }

  // The header rules above.
  static bool CheckHeader(const XSocketHeader& header, unsigned long long maxPayload);
  static XSocketHeader DecodeHeader(const void* bytes);
  static void EncodeHeader(const XSocketHeader& header, void* bytes);
  // Fills blocks from a checked header and its payload; false, blocks
  // empty, when a block runs past the payload or the count cannot be held.
  static bool ParseBlocks(const XSocketHeader& header, const void* payload, CXSocket::DataBlocks& blocks);

 private:
  unsigned long long m_maxPayload;
  unsigned char m_headerBytes[sizeof(XSocketHeader)];
  XSocketHeader m_header{};
  unsigned char* m_payload = nullptr;
  // Bytes of the current message received so far, header included.
  unsigned long long m_received = 0;
  CXSocket::DataBlocks m_blocks;
  bool m_done = false;
};

// The listening loop of a server; its user data is the server socket.
class CServerListenThread : public CXThread {
  XDECLARE_CREATABLE_CLASS(CServerListenThread)

 public:
  CServerListenThread();
  ~CServerListenThread() override;

  bool Run() override;

  // Interrupts the current wait.
  void Wake();

 private:
  friend class CXSocket;

  // Reads what one client has sent; false when its connection is to end.
  bool ServeClient(CXSocket& server, unsigned int index);
  void RemoveClient(CXSocket& server, unsigned int index);

  int m_listenFd = -1;
  int m_wakeFd = -1;
  unsigned int m_maxClients = 1;
  // Who closes the listening handle: the server (listenKept), the thread
  // at its end once the server gave it up (listenHandedOff), or the server
  // at once when the thread had ended before (listenThreadEnded).
  enum : int { listenKept = 0, listenHandedOff = 1, listenThreadEnded = 2 };
  std::atomic<int> m_listenFdState{listenKept};
  // One reader per entry of the server's client table, in the same order.
  CXSocketFrameReader** m_pReaders = nullptr;
};

// ---------------------------------------------------------------------------

namespace xsocket_detail {
// Appends the pairs of the list form; false for a negative length.
inline bool Gather(CXSocket::Block*, size_t&) { return true; }
inline bool Gather(CXSocket::Block*, size_t&, std::nullptr_t) { return true; }
template <class P, class L, class... Rest>
bool Gather(CXSocket::Block* out, size_t& n, P data, L length, Rest... rest) {
  static_assert(std::is_pointer_v<P> || std::is_null_pointer_v<P>, "blocks are given as pointer and length");
  static_assert(std::is_integral_v<L>, "block lengths are integers");
  if constexpr (std::is_null_pointer_v<P>) {
    return true;  // a null pointer ends the list
  } else {
    if (data == nullptr) return true;
    if constexpr (std::is_signed_v<L>) {
      if (length < 0) return false;
    }
    out[n++] = CXSocket::Block{static_cast<const void*>(data), static_cast<unsigned long long>(length)};
    return Gather(out, n, rest...);
  }
}
}  // namespace xsocket_detail

template <class L, class... Rest>
  requires std::is_integral_v<L>
bool CXSocket::SendDatas(unsigned int type, const void* data, L length, Rest... rest) const {
  CXSocket::Block blocks[1 + sizeof...(Rest) / 2] = {};
  size_t n = 0;
  if (!xsocket_detail::Gather(blocks, n, data, length, rest...)) {
    SetErrorCode(seSend);
    return false;
  }
  return SendBlocks(type, blocks, n);
}
