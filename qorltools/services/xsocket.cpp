/*
 * Sends and receives typed messages over IPv4 stream sockets, each a fixed header followed by a
 * payload of blocks, and each block an 8-byte length followed by its bytes. Incoming bytes go
 * through a frame reader, used in pairs of calls: it offers the next region to fill, and is then
 * told how much arrived, until the message is complete or refused. A blocking client drives one
 * reader per read, while the listening thread keeps one reader per accepted client and hands
 * complete messages to the server's callback. The server object and its thread share the client
 * table and the listening descriptor, so the thread has to end before the table is freed. An
 * atomic state settles which of the two closes the descriptor.
 */
#include "qorltools/services/xsocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>

#include "qorltools/files/custom_data.h"
#include "qorltools/runtime/xexception.h"
#include "qorltools/services/app_services.h"

// Headers and block lengths are copied to and from the wire with memcpy and no byte swapping, so
// both ends have to use the same order.
static_assert(std::endian::native == std::endian::little, "the wire form is the host's byte order");

XIMPLEMENT_CREATABLE_CLASS(CXSocket, CXObject, CXRuntimeClass::notSerializable)
XIMPLEMENT_CREATABLE_CLASS(CServerListenThread, CXThread, CXRuntimeClass::notSerializable)

namespace {

std::atomic<bool> g_serviceStarted{false};
// Kept apart from the started flag so that the exit callback is registered once per service run;
// CloseService clears both, and a later InitService registers it again.
std::atomic<bool> g_exitCallbackRegistered{false};
std::atomic<unsigned long long> g_maxPayload{CXSocket::kDefaultMaxPayload};

// The largest payload the bag allocator can hand out.
constexpr unsigned long long kLargestPayload = 0xFFFFFFFFull;

// Turns the stored 64-bit handle into a descriptor. The empty handle and values beyond INT_MAX
// give -1 instead of being cut down to some other open descriptor; 0 is a valid result, so callers
// test for less than 0.
int Fd(unsigned long long handle) {
  return handle == CXSocket::kNoHandle || handle > static_cast<unsigned long long>(INT_MAX)
             ? -1
             : static_cast<int>(handle);
}

// Splits the time because ppoll rejects a nanosecond part of a full second or more: 2500000
// becomes 2 seconds and 500000000 nanoseconds.
timespec Microseconds(unsigned int us) {
  timespec t;
  t.tv_sec = us / 1000000;
  t.tv_nsec = static_cast<long>(us % 1000000) * 1000;
  return t;
}

// Waits until fd is readable (or closed) for at most the given time, or
// without limit for a null wait: 1 readable, 0 timed out, -1 failed.
int WaitReadable(int fd, const timespec* wait) {
  pollfd p{fd, POLLIN, 0};
  for (;;) {
    const int r = ppoll(&p, 1, wait, nullptr);
    // An interrupted wait begins again with its full time, so signals can make it last longer than
    // asked.
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return -1;
    if (r == 0) return 0;
    // POLLHUP and POLLERR also count as readable, so that the receive that follows finds the end
    // of the connection or the error itself.
    return (p.revents & POLLNVAL) != 0 ? -1 : 1;
  }
}

// Receives until count bytes came, the peer closed or an error: the number
// received, or -1 on an error.
long long ReceiveAll(int fd, void* buffer, size_t count) {
  size_t got = 0;
  while (got < count) {
    // Even with MSG_WAITALL a signal can end the call early with fewer bytes, so the loop asks for
    // what remains.
    const ssize_t r = recv(fd, static_cast<unsigned char*>(buffer) + got, count - got, MSG_WAITALL);
    if (r < 0 && errno == EINTR) continue;
    // An error drops the count of bytes that had already come; only a close by the peer gives a
    // short count.
    if (r < 0) return -1;
    if (r == 0) break;
    got += static_cast<size_t>(r);
  }
  return static_cast<long long>(got);
}

// A stream socket being set up: closed unless taken.
struct PendingSocket {
  // SOCK_CLOEXEC keeps the descriptor out of programs that the process starts. When the call fails
  // fd is -1, which users test before anything else.
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  PendingSocket() = default;
  PendingSocket(const PendingSocket&) = delete;
  PendingSocket& operator=(const PendingSocket&) = delete;
  ~PendingSocket() {
    if (fd >= 0) ::close(fd);
  }
  // Hands the descriptor over: the destructor then finds -1 and closes nothing, and the new holder
  // has to close it. Call it only while fd is valid, since -1 would turn into a huge handle.
  unsigned long long Take() {
    const int taken = fd;
    fd = -1;
    return static_cast<unsigned long long>(taken);
  }
};

// The first IPv4 address of a host name (or of a numeric address).
bool ResolveIPv4(const char* name, bool passive, in_addr& out) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = passive ? AI_PASSIVE : 0;
  addrinfo* found = nullptr;
  // On failure out keeps its old value, and no list is left to free.
  if (getaddrinfo(name, nullptr, &hints, &found) != 0 || found == nullptr) return false;
  // The cast relies on the AF_INET hint, which limits the results to IPv4 addresses.
  out = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
  freeaddrinfo(found);
  return true;
}

void CloseFd(int fd) {
  if (fd >= 0) ::close(fd);
}

}  // namespace

// ---------------------------------------------------------------------------
// Frame reader

CXSocketFrameReader::CXSocketFrameReader(unsigned long long maxPayload) : m_maxPayload(maxPayload) {}

// Frees a payload that was neither detached nor reset; after DetachPayload the pointer is null
// here.
CXSocketFrameReader::~CXSocketFrameReader() { CXSocket::Free(m_payload); }

XSocketHeader CXSocketFrameReader::DecodeHeader(const void* bytes) {
  XSocketHeader h;
  std::memcpy(&h, bytes, sizeof h);
  return h;
}

void CXSocketFrameReader::EncodeHeader(const XSocketHeader& header, void* bytes) {
  std::memcpy(bytes, &header, sizeof header);
}

// Runs before the payload is allocated, so a header cannot ask for more memory than the limit or
// name more blocks than could fit. Blocks of 3 and 0 bytes give a payload of 11 + 8 = 19 bytes; 19
// / 8 is 2, so a count of 2 passes and 3 is refused.
bool CXSocketFrameReader::CheckHeader(const XSocketHeader& header, unsigned long long maxPayload) {
  if (header.payloadLength > maxPayload || header.payloadLength > kLargestPayload) return false;
  // Every block takes at least its 8-byte length.
  return header.blockCount <= header.payloadLength / 8;
}

// Walks the length fields and records where each block lies. The entries point into the payload
// and nothing is copied, so they are valid only as long as the payload is. On false the table is
// empty, unless emptying it was what failed.
bool CXSocketFrameReader::ParseBlocks(const XSocketHeader& header, const void* payload,
                                      CXSocket::DataBlocks& blocks) {
  bool ok = true;
  try {
    blocks.RemoveAll(false);
    // A message without blocks is valid and has no payload; a null payload with a block count
    // above 0 is not.
    if (payload == nullptr || header.blockCount == 0) return header.blockCount == 0;
    if (header.blockCount > header.payloadLength / 8 || header.blockCount > static_cast<uint32_t>(INT_MAX))
      return false;
    blocks.SetSize(static_cast<int>(header.blockCount));
    const unsigned char* p = static_cast<const unsigned char*>(payload);
    unsigned long long pos = 0;
    for (uint32_t i = 0; i < header.blockCount; ++i) {
      // pos never passes payloadLength, so the unsigned subtraction cannot wrap. Comparing against
      // what is left, instead of adding the length to pos, also keeps a huge length from
      // overflowing.
      if (header.payloadLength - pos < 8) {
        ok = false;
        break;
      }
      uint64_t length;
      std::memcpy(&length, p + pos, 8);
      pos += 8;
      if (length > header.payloadLength - pos) {
        ok = false;
        break;
      }
      blocks[static_cast<int>(i)] = CXSocket::DataBlockInfo{p + pos, length};
      pos += length;
    }
  } catch (CXException*) {
    // A failed resize of the table is reported like a malformed payload, so callers have a single
    // failure to handle.
    ok = false;
  }
  XDeleteThreadException();
  if (!ok) blocks.RemoveAll(false);
  return ok;
}

// Gives the place and size for the next receive, so that bytes land directly in the header or
// payload buffer. A region never crosses from header to payload, because the payload buffer exists
// only once the header is decoded. After a refused result, call Reset before asking again.
void* CXSocketFrameReader::NextRegion(size_t& size) {
  if (m_done) {
    size = 0;
    return nullptr;
  }
  if (m_received < sizeof m_headerBytes) {
    size = sizeof m_headerBytes - static_cast<size_t>(m_received);
    return m_headerBytes + m_received;
  }
  const unsigned long long at = m_received - sizeof m_headerBytes;
  size = static_cast<size_t>(m_header.payloadLength - at);
  return m_payload + at;
}

// Counts bytes already written to the region from NextRegion; received must not exceed the size
// given there. For a 19-byte payload, the commit that fills the header allocates 19 bytes, a
// commit of 10 asks for more, and one of 9 parses the blocks and completes.
CXSocketFrameReader::Result CXSocketFrameReader::Commit(size_t received) {
  if (m_done) return complete;
  m_received += received;
  if (m_received < sizeof m_headerBytes) return needMore;
  // Regions end at the header's last byte, so the count meets this size exactly. The test for 0
  // keeps an empty commit from decoding the header and allocating a second time.
  if (m_received == sizeof m_headerBytes && received != 0) {
    m_header = DecodeHeader(m_headerBytes);
    if (!CheckHeader(m_header, m_maxPayload)) return refused;
    if (m_header.payloadLength != 0) {
      m_payload = static_cast<unsigned char*>(CCustomData::Alloc(static_cast<unsigned int>(m_header.payloadLength)));
      if (m_payload == nullptr) return refused;
      return needMore;
    }
  }
  // An empty payload gets past this test right after the header, since 0 is not less than 0, and
  // the message completes without an allocation.
  if (m_received - sizeof m_headerBytes < m_header.payloadLength) return needMore;
  if (!ParseBlocks(m_header, m_payload, m_blocks)) return refused;
  m_done = true;
  return complete;
}

// Copies from a caller's buffer instead of receiving in place. It stops at the end of one message
// and returns the bytes used; the rest belongs to the next message and can be fed after Reset.
size_t CXSocketFrameReader::Feed(const void* bytes, size_t count, Result& result) {
  size_t used = 0;
  result = m_done ? complete : needMore;
  while (result == needMore && used < count) {
    size_t room = 0;
    void* region = NextRegion(room);
    const size_t n = room < count - used ? room : count - used;
    std::memcpy(region, static_cast<const unsigned char*>(bytes) + used, n);
    used += n;
    result = Commit(n);
  }
  return used;
}

// Passes ownership to the caller, who releases the payload with CXSocket::Free. The reader's block
// table still points into it.
void* CXSocketFrameReader::DetachPayload() {
  void* p = m_payload;
  m_payload = nullptr;
  return p;
}

// Prepares for the next message but keeps the payload limit. It frees the payload, so pointers
// from GetPayload and GetBlocks end here.
void CXSocketFrameReader::Reset() {
  CXSocket::Free(m_payload);
  m_payload = nullptr;
  m_header = XSocketHeader{};
  m_received = 0;
  m_done = false;
  m_blocks.RemoveAll(false);
}

// ---------------------------------------------------------------------------
// Service

bool CXSocket::InitService() {
  // The order of the two exchanges matters: the registration flag is touched only by the call that
  // starts the service, so concurrent first calls register one callback.
  if (!g_serviceStarted.exchange(true) && !g_exitCallbackRegistered.exchange(true))
    AddApplicationExitCallback(&CXSocket::CloseService, 0);
  return true;
}

void CXSocket::CloseService() {
  g_serviceStarted = false;
  g_exitCallbackRegistered = false;
}

bool CXSocket::IsServiceStarted() { return g_serviceStarted; }

void CXSocket::SetMaxPayloadLength(unsigned long long bytes) {
  // The limit is kept between 8, the size of one empty block, and what the allocator's 32-bit size
  // can express; a request for 3 becomes 8.
  if (bytes < 8) bytes = 8;
  if (bytes > kLargestPayload) bytes = kLargestPayload;
  g_maxPayload = bytes;
}

unsigned long long CXSocket::GetMaxPayloadLength() { return g_maxPayload; }

// ---------------------------------------------------------------------------
// Objects

CXSocket::CXSocket() {}

CXSocket::CXSocket(const CXSocket& other) : CXObject(other) { CopyFrom(other); }

CXSocket& CXSocket::operator=(const CXSocket& other) {
  if (this != &other) CopyFrom(other);
  return *this;
}

// The copy shares the handle, client table and thread pointer without owning them, so it is usable
// only while the original keeps them.
void CXSocket::CopyFrom(const CXSocket& other) {
  // An owner that is assigned over becomes a view: what it owned stays with
  // nobody, so it is released first.
  if (m_bOwner && (m_socket != kNoHandle || m_pClients != nullptr || m_pListenThread != nullptr)) {
    // The thread is stopped before the table is deleted because it reads and shifts that table
    // while it runs.
    StopListening(true);
    CloseSocket();
    delete[] m_pClients;
  }
  m_error.store(other.m_error.load());
  m_flags = other.m_flags;
  m_nMaxClients = other.m_nMaxClients;
  m_nClientCount = other.m_nClientCount;
  m_pClients = other.m_pClients;
  m_socket = other.m_socket;
  m_pListenThread = other.m_pListenThread;
  m_pCallbackData = other.m_pCallbackData;
  m_pReceiveCallback = other.m_pReceiveCallback;
  m_pUserCancelCallback = other.m_pUserCancelCallback;
  m_bOwner = false;
}

CXSocket::~CXSocket() {
  // A view returns here and leaves handle, table and thread to their owner.
  if (!m_bOwner) return;
  StopListening(true);
  ReapListenThread();
  CloseSocket();
  delete[] m_pClients;
}

// Returns the live table, not a copy. The listening thread appends to it and shifts it, so the
// contents hold still only inside that thread's receive callback or when no thread runs.
const unsigned long long* CXSocket::GetClients(unsigned int& count) const {
  count = m_nClientCount;
  return m_pClients;
}

// ---------------------------------------------------------------------------
// Setting up

bool CXSocket::ParseHostText(const CXTString<wchar_t>& text, unsigned short& port, CXTString<char>& host) {
  // Without a colon the caller's port stays. With port 80 passed in, "box:5000" gives box and
  // 5000, ":5000" gives localhost and 5000, a bare "5000" also means localhost and 5000, and "box"
  // keeps 80. A colon without a valid port fails.
  CXTString<wchar_t> name(text);
  name.MakeLower();
  auto readPort = [](const CXTString<wchar_t>& digits, unsigned short& out) {
    // Five digits are at most 99999, so the sum cannot overflow; the range test below then refuses
    // values such as 70000, and 0.
    if (digits.IsEmpty() || digits.GetLength() > 5) return false;
    unsigned long value = 0;
    for (int i = 0; i < digits.GetLength(); ++i) {
      const wchar_t c = digits[i];
      if (c < L'0' || c > L'9') return false;
      value = value * 10 + static_cast<unsigned long>(c - L'0');
    }
    if (value == 0 || value > 65535) return false;
    out = static_cast<unsigned short>(value);
    return true;
  };
  const int colon = name.Find(L':');
  if (colon >= 0) {
    if (!readPort(name.Mid(colon + 1), port)) return false;
    name = name.Left(colon);
  }
  if (name != L"localhost" && name.Find(L'.') < 0) {
    unsigned short numeric = 0;
    if (name.IsEmpty()) {
      name = L"localhost";
    } else if (name.SpanIncluding(L"0123456789").GetLength() == name.GetLength()) {
      if (!readPort(name, numeric)) return false;
      port = numeric;
      name = L"localhost";
    }
  }
  return xConvertToNarrow(name, -1, xEncodingUtf8, host);
}

bool CXSocket::CreateClient(unsigned short port, bool quick, const CXTString<wchar_t>& hostText) {
  if (m_socket != kNoHandle) {
    // An open socket is probed with an empty message of type 0, which the listening thread skips.
    // Only a seSend error means that the connection is gone and has to be made again; a send
    // stopped by the cancel callback keeps it.
    if (SendDatas(0, nullptr, 0) || GetErrorCode() != seSend) return true;
    CloseSocket();
  }
  if (!InitService()) return false;
  PendingSocket pending;
  const int fd = pending.fd;
  // Each failure return also runs the destructor of pending, which closes the descriptor, so
  // m_socket is set only after success.
  auto fail = [this](SocketError error) {
    SetErrorCode(error);
    return false;
  };
  if (fd < 0) return fail(seSocketCreate);

  CXTString<char> host;
  if (!ParseHostText(hostText, port, host)) return fail(seHostNotFound);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  if (!ResolveIPv4(host, false, address.sin_addr)) return fail(seHostNotFound);
  address.sin_port = htons(port);

  bool connected = false;
  const int fileFlags = quick ? fcntl(fd, F_GETFL) : -1;
  // When the flags cannot be read or changed, the quick request falls back to the blocking connect
  // below.
  if (quick && fileFlags >= 0 && fcntl(fd, F_SETFL, fileFlags | O_NONBLOCK) == 0) {
    const int r = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    if (r == 0) {
      connected = true;
    } else if (errno == EINPROGRESS || errno == EINTR) {
      // The connection counts only when it is made within the quick wait.
      pollfd p{fd, POLLOUT, 0};
      const timespec wait = Microseconds(1);
      int error = 0;
      socklen_t length = sizeof error;
      // A failed connect also makes the descriptor writable, so SO_ERROR has to tell success from
      // failure.
      connected = ppoll(&p, 1, &wait, nullptr) == 1 && (p.revents & POLLOUT) != 0 &&
                  getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
    }
    // Sending and reading rely on a blocking descriptor, so the old flags return whatever the
    // outcome.
    fcntl(fd, F_SETFL, fileFlags);
  } else {
    int r = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    if (r == 0) {
      connected = true;
    } else if (errno == EINTR) {
      // An interrupted connect goes on in the background: wait for its end.
      pollfd p{fd, POLLOUT, 0};
      int error = 0;
      socklen_t length = sizeof error;
      while ((r = ppoll(&p, 1, nullptr, nullptr)) < 0 && errno == EINTR) {
      }
      connected = r == 1 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
    }
  }
  if (!connected) return fail(seConnect);

  m_socket = pending.Take();
  m_flags = flagClient;
  m_bOwner = true;
  SetErrorCode(seNone);
  return true;
}

bool CXSocket::CreateServer(unsigned short port, unsigned int maxClients, bool startListening,
                            const wchar_t* addressText) {
  // The table of an earlier server stays in use until its thread has ended.
  if (!ReapListenThread()) {
    // The wait fails only when the caller is the listening thread itself, for instance in a
    // receive callback, as it cannot wait for its own end.
    SetErrorCode(seSocketCreate);
    return false;
  }
  // The earlier server is closed before the new one is set up, so a failure further down leaves
  // the object without a socket.
  if (m_socket != kNoHandle) CloseSocket();
  InitService();
  PendingSocket pending;
  const int fd = pending.fd;
  auto fail = [this](SocketError error) {
    SetErrorCode(error);
    return false;
  };
  if (fd < 0) return fail(seSocketCreate);
  const int one = 1;
  // Lets the port be bound again while connections of an earlier server still linger in TIME_WAIT.
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);

  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  // Without an address text the server is bound to loopback and only this machine can reach it.
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (addressText != nullptr && *addressText != 0) {
    CXTString<char> name;
    xConvertToNarrow(addressText, -1, xEncodingUtf8, name);
    if (!ResolveIPv4(name, true, address.sin_addr)) return fail(seBind);
  }
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return fail(seBind);
  if (::listen(fd, 0) != 0) return fail(seListen);

  // No thread can be using the old table any more, since it was reaped at the top.
  delete[] m_pClients;
  m_nMaxClients = maxClients == 0 ? 1 : maxClients;
  m_nClientCount = 0;
  // The cap is the same as the one StartListening gives the thread; if they differed, the thread
  // could write beyond the table.
  m_pClients = new unsigned long long[m_nMaxClients < kMaxWatchedClients ? m_nMaxClients : kMaxWatchedClients]();
  m_socket = pending.Take();
  m_flags = flagServer;
  m_bOwner = true;
  SetErrorCode(seNone);
  if (startListening && !StartListening()) {
    CloseSocket();
    // CloseSocket stores its own result as the error code, so seListen has to be set after it.
    SetErrorCode(seListen);
    return false;
  }
  return true;
}

// Works only on an object without a socket. With owned false, CloseSocket and the destructor
// forget the handle without closing it, which ServeClient uses for its temporary client.
bool CXSocket::Attach(unsigned long long handle, bool client, bool owned) {
  if (m_socket != kNoHandle) return false;
  m_socket = handle;
  m_flags = (client ? flagClient : flagServer) | (owned ? 0u : flagNotOwned);
  return true;
}

// Closes the object's own socket only; accepted clients are closed by the listening thread when it
// ends. Without a socket it just clears the settings and keeps the last error code.
bool CXSocket::CloseSocket() {
  if (m_socket == kNoHandle) {
    m_flags = 0;
    m_nMaxClients = 0;
    return true;
  }
  bool ok = true;
  const bool owned = m_bOwner && (m_flags & flagNotOwned) == 0;
  const bool watched = m_bOwner && m_pListenThread != nullptr && m_pListenThread->m_listenFd == Fd(m_socket);
  // A handle that the listening thread still watches is closed by the
  // thread after its last wait, so that no new socket takes its number
  // while it is watched.
  const bool handedOff = watched && StopListenThread(owned);
  // On Linux a close that reports EINTR has already released the descriptor, so it counts as
  // closed and is not repeated.
  if (owned && !handedOff) ok = ::close(Fd(m_socket)) == 0 || errno == EINTR;
  SetErrorCode(ok ? seNone : seSocketClose);
  m_flags = 0;
  m_nMaxClients = 0;
  m_socket = kNoHandle;
  return ok;
}

bool CXSocket::StartListening() {
  if (m_socket == kNoHandle || (m_flags & flagServer) == 0) {
    SetErrorCode(seListen);
    return false;
  }
  // A thread that runs and is not cancelled makes a second start succeed without effect; a
  // cancelled or finished one is reaped first and replaced.
  if (m_pListenThread != nullptr && !m_pListenThread->ShouldCancel() && !m_pListenThread->IsTerminated())
    return true;
  if (!ReapListenThread()) {
    SetErrorCode(seListen);
    return false;
  }
  const int wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake < 0) {
    SetErrorCode(seListen);
    return false;
  }
  // Started held, so that the loop finds its handles set before it runs.
  CXThread* thread = CXThread::BeginThread(CServerListenThread::GetThisRuntimeClassDescriptor(), this, 3,
                                           CXThread::createSuspended | CXThread::createKeepObject, 0);
  if (thread == nullptr) {
    ::close(wake);
    SetErrorCode(seListen);
    return false;
  }
  CServerListenThread* listen = static_cast<CServerListenThread*>(thread);
  listen->m_listenFd = Fd(m_socket);
  // From here the thread object owns the wake descriptor and closes it in its destructor; before
  // this point a failure has to close it here.
  listen->m_wakeFd = wake;
  listen->m_maxClients = m_nMaxClients < kMaxWatchedClients ? m_nMaxClients : kMaxWatchedClients;
  m_nClientCount = 0;
  m_pListenThread = listen;
  listen->ResumeThread();
  return true;
}

// Asks the thread to end without waiting for it. True means that the thread has taken over closing
// the listening descriptor, so the caller must not close it.
bool CXSocket::StopListenThread(bool handOff) {
  CServerListenThread* thread = m_pListenThread;
  if (thread == nullptr) return false;
  thread->SetCancel();
  bool handedOff = false;
  if (handOff) {
    int expected = CServerListenThread::listenKept;
    // The exchange succeeds only while the thread has not yet passed its final exchange in Run.
    // Whichever comes first decides, so the descriptor is closed by exactly one side.
    handedOff = thread->m_listenFdState.compare_exchange_strong(expected, CServerListenThread::listenHandedOff);
  }
  // The wake comes after the cancel flag, so that a thread woken from its wait finds the flag set.
  thread->Wake();
  return handedOff;
}

// Waits for the thread to end and deletes it; true also when there is none. On the listening
// thread itself it returns false, as waiting there would never finish.
bool CXSocket::ReapListenThread() {
  CServerListenThread* thread = m_pListenThread;
  if (thread == nullptr) return true;
  if (thread->GetThreadID() == CXThread::GetCurrentThreadID()) return false;
  thread->SetCancel();
  thread->Wake();
  while (!thread->IsTerminated()) CXThread::SleepCurrentThread(1);
  // Taking the thread's lock waits until it has let go of the object.
  thread->Lock(true);
  thread->Lock(false);
  delete thread;
  m_pListenThread = nullptr;
  return true;
}

bool CXSocket::StopListening(bool wait) {
  // A view may not stop its owner's thread, so it reports success and changes nothing.
  if (!m_bOwner || m_pListenThread == nullptr) return true;
  if (wait && ReapListenThread()) {
    CloseSocket();
    return true;
  }
  // Reached without waiting, or on the listening thread itself. The thread object remains until a
  // later reap, and CloseSocket hands the descriptor to it.
  StopListenThread(false);
  CloseSocket();
  return true;
}

// ---------------------------------------------------------------------------
// Sending

bool CXSocket::SendBytes(const void* data, unsigned long long length, bool more) const {
  const unsigned char* p = static_cast<const unsigned char*>(data);
  while (length > 0) {
    // The handle is read again for each piece, so a socket closed by the cancel callback ends the
    // send with seSend.
    const int fd = Fd(m_socket);
    if (fd < 0) {
      SetErrorCode(seSend);
      return false;
    }
    const size_t piece = length < kSendPiece ? static_cast<size_t>(length) : kSendPiece;
    const bool lastPiece = piece == length;
    size_t sent = 0;
    while (sent < piece) {
      // MSG_NOSIGNAL turns a broken connection into an error return instead of a SIGPIPE. MSG_MORE
      // lets the kernel join the header, lengths and data into fuller packets; the final piece
      // goes without it so that nothing is held back.
      const int flags = MSG_NOSIGNAL | (more || !lastPiece ? MSG_MORE : 0);
      const ssize_t r = ::send(fd, p + sent, piece - sent, flags);
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) {
        SetErrorCode(seSend);
        return false;
      }
      sent += static_cast<size_t>(r);
    }
    p += piece;
    length -= piece;
    // The callback is asked after the last piece too, so false with seUserCancel does not mean
    // that nothing was sent.
    if (UserCancel()) {
      SetErrorCode(seUserCancel);
      return false;
    }
  }
  SetErrorCode(seNone);
  return true;
}

bool CXSocket::SendData(const void* data, unsigned long long length) const {
  if (m_socket == kNoHandle) {
    SetErrorCode(seSend);
    return false;
  }
  return SendBytes(data, length, false);
}

// Checks and adds up the blocks before the first byte goes out, so a bad block leaves the stream
// untouched. A null pointer is accepted only with length 0.
bool CXSocket::SendBlocks(unsigned int type, const Block* blocks, size_t count) const {
  XSocketHeader header{0, type, 0};
  for (size_t i = 0; i < count; ++i) {
    if (blocks[i].data == nullptr && blocks[i].length != 0) {
      SetErrorCode(seSend);
      return false;
    }
    const unsigned long long add = 8 + blocks[i].length;
    // add may have wrapped for a huge length, but the first test catches that case before add is
    // used. The others keep the payload total and the 32-bit count from wrapping.
    if (blocks[i].length > ~0ull - 8 || header.payloadLength > ~0ull - add || header.blockCount == UINT32_MAX) {
      SetErrorCode(seSend);
      return false;
    }
    header.payloadLength += add;
    ++header.blockCount;
  }
  if (m_socket == kNoHandle) {
    SetErrorCode(seSend);
    return false;
  }
  unsigned char bytes[sizeof header];
  CXSocketFrameReader::EncodeHeader(header, bytes);
  if (!SendBytes(bytes, sizeof bytes, count != 0)) return false;
  for (size_t i = 0; i < count; ++i) {
    const uint64_t length = blocks[i].length;
    const bool last = i + 1 == count;
    // For an empty last block the length field is the end of the message, so it is sent without
    // the promise of more.
    if (!SendBytes(&length, sizeof length, !last || length != 0)) return false;
    if (length != 0 && !SendBytes(blocks[i].data, length, !last)) return false;
  }
  return true;
}

bool CXSocket::SendDatas(unsigned int type, std::initializer_list<Block> blocks) const {
  return SendBlocks(type, blocks.begin(), blocks.size());
}

bool CXSocket::SendDatas(unsigned int type, const Block* blocks, size_t count) const {
  if (blocks == nullptr) count = 0;
  return SendBlocks(type, blocks, count);
}

// The object travels as a single block, the form that ReadCustomData expects.
bool CXSocket::SendCustomData(unsigned int type, const CCustomData& data) const {
  unsigned long long size = 0;
  void* buffer = data.SerializeToData(size);
  if (buffer == nullptr) {
    SetErrorCode(seSend);
    return false;
  }
  const bool ok = SendDatas(type, {Block{buffer, size}});
  CCustomData::Free(buffer);
  return ok;
}

// ---------------------------------------------------------------------------
// Receiving

CXSocket::SocketError CXSocket::HasDataAvailable(bool waitForever) const {
  const int fd = Fd(m_socket);
  if (fd < 0) return seSelect;
  const timespec wait = Microseconds(kPollWaitMicroseconds);
  const int r = WaitReadable(fd, waitForever ? nullptr : &wait);
  // A connection closed by the peer also gives seNone here, and the read that follows reports the
  // close. The result is only returned; the caller stores it as the error code.
  return r > 0 ? seNone : r == 0 ? seNoData : seSelect;
}

// Once a message is refused, the start of the next one can no longer be found, so both directions
// are shut down. The descriptor stays open and is still closed through CloseSocket.
void CXSocket::RefuseStream() const {
  const int fd = Fd(m_socket);
  if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
  SetErrorCode(seReceive);
}

// Receives one whole message. The limited wait applies only until the first bytes arrive; after
// that the receives block. On success the caller owns the payload, which is null for a message
// without blocks.
bool CXSocket::ReadDataStream(void* headerOut, void*& payload, ReadDataMode mode) const {
  std::memset(headerOut, 0, sizeof(XSocketHeader));
  payload = nullptr;
  const int fd = Fd(m_socket);
  if (fd < 0) {
    SetErrorCode(seReceive);
    return false;
  }
  if (mode == rdmPoll || mode == rdmWait) {
    const SocketError ready = HasDataAvailable(mode == rdmWait);
    if (ready != seNone) {
      SetErrorCode(ready);
      return false;
    }
  }

  CXSocketFrameReader reader;
  size_t size = 0;
  void* region = reader.NextRegion(size);
  const long long got = ReceiveAll(fd, region, size);
  if (got != static_cast<long long>(size)) {
    // Nothing received means that the peer closed between messages; a header cut short counts as a
    // receive error.
    SetErrorCode(got == 0 ? seConnectionClosed : seReceive);
    return false;
  }
  CXSocketFrameReader::Result result = reader.Commit(size);
  while (result == CXSocketFrameReader::needMore) {
    if (UserCancel()) {
      SetErrorCode(seUserCancel);
      return false;
    }
    region = reader.NextRegion(size);
    ssize_t r;
    do {
      // Takes whatever has arrived instead of waiting for the full payload, so the cancel callback
      // is asked between the parts.
      r = ::recv(fd, region, size, 0);
    } while (r < 0 && errno == EINTR);
    if (r <= 0) {
      SetErrorCode(r == 0 ? seConnectionClosed : seReceive);
      return false;
    }
    result = reader.Commit(static_cast<size_t>(r));
  }
  const XSocketHeader header = reader.GetHeader();
  if (result == CXSocketFrameReader::refused) {
    RefuseStream();
    return false;
  }
  CXSocketFrameReader::EncodeHeader(header, headerOut);
  payload = reader.DetachPayload();
  SetErrorCode(seNone);
  return true;
}

unsigned int CXSocket::GetDataBlocks(void* header, const void* payload, DataBlocks& blocks) {
  const XSocketHeader h = CXSocketFrameReader::DecodeHeader(header);
  if (payload == nullptr || !CXSocketFrameReader::ParseBlocks(h, payload, blocks)) {
    blocks.RemoveAll(false);
    return 0;
  }
  return static_cast<unsigned int>(blocks.GetSize());
}

// The caller frees the result with Free, after its last use of the blocks. A message without
// blocks also returns null, but with its type set and the error code seNone.
void* CXSocket::ReadDatas(unsigned int& type, unsigned long long& payloadLength, DataBlocks& blocks,
                          ReadDataMode mode) const {
  blocks.RemoveAll(false);
  type = 0;
  payloadLength = 0;
  unsigned char header[sizeof(XSocketHeader)];
  void* payload = nullptr;
  if (!ReadDataStream(header, payload, mode)) return nullptr;
  const XSocketHeader h = CXSocketFrameReader::DecodeHeader(header);
  // ReadDataStream has received the whole message; a block count that the
  // payload does not hold out is refused here with the message.
  if (!CXSocketFrameReader::ParseBlocks(h, payload, blocks)) {
    Free(payload);
    RefuseStream();
    return nullptr;
  }
  type = h.type;
  payloadLength = h.payloadLength;
  return payload;
}

bool CXSocket::ReadCustomData(unsigned int& type, CCustomData& data, ReadDataMode mode) const {
  DataBlocks blocks;
  unsigned long long length = 0;
  void* payload = ReadDatas(type, length, blocks, mode);
  if (payload == nullptr) return false;
  bool ok = false;
  // Only the first block is read; a message without blocks has already returned false above, as
  // its payload is null.
  if (blocks.GetSize() > 0) ok = data.SerializeFromData(blocks[0].data, blocks[0].length);
  Free(payload);
  return ok;
}

void CXSocket::Free(void* payload) { CCustomData::Free(payload); }

bool CXSocket::UserCancel() const {
  return m_pUserCancelCallback != nullptr && m_pUserCancelCallback(m_pCallbackData);
}

bool CXSocket::ReceiveData(CXSocket& client, unsigned int type, const void* payload,
                           unsigned long long payloadLength, const DataBlocks& blocks) {
  if (m_pReceiveCallback == nullptr) return false;
  return m_pReceiveCallback(client, type, payload, payloadLength, blocks, m_pCallbackData);
}

// ---------------------------------------------------------------------------
// Listening thread

CServerListenThread::CServerListenThread() : CXThread(true) {}

// Deleted only after the thread has ended. If creating the readers failed midway, the remaining
// entries are null and deleting them does nothing.
CServerListenThread::~CServerListenThread() {
  if (m_pReaders != nullptr) {
    for (unsigned int i = 0; i < m_maxClients; ++i) delete m_pReaders[i];
    delete[] m_pReaders;
  }
  CloseFd(m_wakeFd);
}

void CServerListenThread::Wake() {
  if (m_wakeFd < 0) return;
  const uint64_t one = 1;
  // The result can be ignored: a write to the non-blocking eventfd is refused when its counter is
  // full, and then the thread is due to wake anyway.
  [[maybe_unused]] const ssize_t r = ::write(m_wakeFd, &one, sizeof one);
}

// Keeps the table and the readers in step. With clients A, B and C, removing index 0 leaves B and
// C, and A's reader, emptied of any partial message, moves to slot 2 for the next client accepted.
void CServerListenThread::RemoveClient(CXSocket& server, unsigned int index) {
  CloseFd(Fd(server.m_pClients[index]));
  CXSocketFrameReader* reader = m_pReaders[index];
  for (unsigned int i = index + 1; i < server.m_nClientCount; ++i) {
    server.m_pClients[i - 1] = server.m_pClients[i];
    m_pReaders[i - 1] = m_pReaders[i];
  }
  --server.m_nClientCount;
  reader->Reset();
  m_pReaders[server.m_nClientCount] = reader;
}

// Returns false when the client has to be removed: closed, failed or refused. True keeps it, and a
// message received only in part stays in its reader until the next round.
bool CServerListenThread::ServeClient(CXSocket& server, unsigned int index) {
  // At most this much is read from one client in one round, so that a busy
  // client leaves room for the others.
  constexpr size_t kRoundBytes = 1u << 20;
  const int fd = Fd(server.m_pClients[index]);
  CXSocketFrameReader& reader = *m_pReaders[index];
  size_t readThisRound = 0;
  while (readThisRound < kRoundBytes) {
    size_t size = 0;
    void* region = reader.NextRegion(size);
    // MSG_DONTWAIT keeps a client with only part of a message from blocking the thread that serves
    // all the others.
    const ssize_t r = ::recv(fd, region, size, MSG_DONTWAIT);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    if (r <= 0) return false;  // closed by the peer, or failed
    readThisRound += static_cast<size_t>(r);
    const CXSocketFrameReader::Result result = reader.Commit(static_cast<size_t>(r));
    if (result == CXSocketFrameReader::refused) return false;
    if (result == CXSocketFrameReader::needMore) continue;

    const XSocketHeader& header = reader.GetHeader();
    if (header.type != 0) {
      CXSocket client;
      // Lets the callback answer through a socket object for the duration of the call; as it is
      // not owned, its destructor leaves the connection open.
      client.Attach(server.m_pClients[index], true, false);
      server.ReceiveData(client, header.type, reader.GetPayload(), header.payloadLength, reader.GetBlocks());
      XDeleteThreadException();
    }
    // Frees the payload that the callback was given, so a callback has to copy what it wants to
    // keep.
    reader.Reset();
    // The callback may have stopped the server, so the flag is tested before another message is
    // read.
    if (ShouldCancel()) return true;
  }
  return true;
}

// Runs until cancelled or a wait fails. It works directly on the server's table, so the server
// object has to live until the thread is reaped.
bool CServerListenThread::Run() {
  CXSocket* server = static_cast<CXSocket*>(GetUserThreadData());
  if (server == nullptr || m_listenFd < 0) return false;
  bool ok = true;
  try {
    m_pReaders = new CXSocketFrameReader*[m_maxClients]();
    for (unsigned int i = 0; i < m_maxClients; ++i) m_pReaders[i] = new CXSocketFrameReader();
  } catch (...) {
    ok = false;
  }
  XDeleteThreadException();

  // Slot 0 is the wake descriptor, slot 1 the listening socket, and client i has slot 2 + i. The
  // array is large enough because m_maxClients is capped at kMaxWatchedClients.
  pollfd fds[2 + CXSocket::kMaxWatchedClients];
  while (ok && !ShouldCancel()) {
    const unsigned int clients = server->m_nClientCount;
    fds[0] = pollfd{m_wakeFd, POLLIN, 0};
    fds[1] = pollfd{m_listenFd, POLLIN, 0};
    for (unsigned int i = 0; i < clients; ++i) fds[2 + i] = pollfd{Fd(server->m_pClients[i]), POLLIN, 0};
    const timespec wait =
        Microseconds(clients == 0 ? CXSocket::kIdleWaitMicroseconds : CXSocket::kPollWaitMicroseconds);
    const int r = ppoll(fds, 2 + clients, &wait, nullptr);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0 || (fds[1].revents & POLLNVAL) != 0) {
      server->SetErrorCode(CXSocket::seSelect);
      break;
    }
    if ((fds[0].revents & POLLIN) != 0) {
      uint64_t count;
      // Reading sets the counter back to 0; otherwise the next wait would return at once. The loop
      // then tests the cancel flag.
      [[maybe_unused]] const ssize_t n = ::read(m_wakeFd, &count, sizeof count);
      continue;
    }
    if (r == 0) continue;

    if ((fds[1].revents & (POLLIN | POLLERR | POLLHUP)) != 0) {
      const int accepted = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
      if (accepted >= 0) {
        // A connection beyond the table is closed at once: the peer sees its
        // end instead of waiting for an answer that never comes.
        if (server->m_nClientCount >= m_maxClients)
          ::close(accepted);
        else
          server->m_pClients[server->m_nClientCount++] = static_cast<unsigned long long>(accepted);
      }
      // The table may have grown, so the descriptors are gathered again before any client is
      // served.
      continue;
    }

    // Readable clients in table order; a removed entry lets the later ones
    // move up, so the walk follows the handles, not the positions.
    unsigned int index = 0;
    // i follows the polled descriptors and index the table. With three readable clients and the
    // first removed, index stays 0 while i becomes 1, and the second client is now found at 0.
    for (unsigned int i = 0; i < clients && !ShouldCancel(); ++i) {
      if (index >= server->m_nClientCount) break;
      if (fds[2 + i].revents == 0) {
        ++index;
        continue;
      }
      if (ServeClient(*server, index))
        ++index;
      else
        RemoveClient(*server, index);
    }
  }

  for (unsigned int i = 0; i < server->m_nClientCount; ++i) CloseFd(Fd(server->m_pClients[i]));
  server->m_nClientCount = 0;
  // Counterpart of the exchange in StopListenThread: the descriptor is closed here only if it was
  // handed over before this point; later attempts fail and leave the closing to the caller.
  if (m_listenFdState.exchange(listenThreadEnded) == listenHandedOff) CloseFd(m_listenFd);
  return ok;
}
