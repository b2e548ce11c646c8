// CXSocket: the message framing on the wire, host texts, client and server
// over loopback, hostile frames, polling and stopping; the frame reader.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "qorltools/files/custom_data.h"
#include "qorltools/runtime/fourcc.h"
#include "qorltools/services/xsocket.h"
#include "tests/support/wait_support.h"

namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<unsigned char>;
using Clock = std::chrono::steady_clock;

// Little-endian fields of hand-written fixtures.
void Put64(Bytes& out, uint64_t v) {
  // The lowest byte goes first whatever the byte order of the host; 24 becomes 18 hex followed by
  // seven zero bytes.
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}
void Put32(Bytes& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}
// A header takes 16 bytes: eight for the payload length, four for the type and four for the block
// count. The payload length includes the eight-byte length in front of each block, so callers add
// 8 per block.
Bytes Header(uint64_t payload, uint32_t type, uint32_t count) {
  Bytes b;
  Put64(b, payload);
  Put32(b, type);
  Put32(b, count);
  return b;
}
void Append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }
void AppendText(Bytes& out, const char* text) { out.insert(out.end(), text, text + std::strlen(text)); }

// Sockets bound to port 0 get a free port from the system, and getsockname is the way to learn
// which one.
unsigned short PortOf(int fd) {
  sockaddr_in a{};
  socklen_t n = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
  return ntohs(a.sin_port);
}

// A plain TCP endpoint of the test, to see and make the bytes on the wire.
struct RawSocket {
  // A value of -1 means that no descriptor is held, and the destructor then closes nothing.
  int fd = -1;
  RawSocket() = default;
  explicit RawSocket(int f) : fd(f) {}
  // The source gives up its descriptor, so it is closed once. Declaring the move also removes the
  // implicit copy, which would leave two owners of one descriptor.
  RawSocket(RawSocket&& o) noexcept : fd(o.fd) { o.fd = -1; }
  ~RawSocket() {
    if (fd >= 0) ::close(fd);
  }
  static RawSocket Connect(unsigned short port) {
    RawSocket s(::socket(AF_INET, SOCK_STREAM, 0));
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::connect(s.fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    return s;
  }
  // MSG_NOSIGNAL turns a send to a closed peer into an error result; without it SIGPIPE could end
  // the whole test process.
  void Send(const Bytes& b) const { EXPECT_EQ(::send(fd, b.data(), b.size(), MSG_NOSIGNAL), ssize_t(b.size())); }
  // Exactly n bytes, or fewer when the peer closes or 5 s pass.
  Bytes Receive(size_t n) const {
    Bytes b(n);
    size_t got = 0;
    while (got < n) {
      pollfd p{fd, POLLIN, 0};
      // poll returns 0 on a timeout and -1 on an error, and both end the loop with what has come
      // so far. The five seconds start again for each piece.
      if (poll(&p, 1, 5000) != 1) break;
      const ssize_t r = ::recv(fd, b.data() + got, n - got, 0);
      if (r <= 0) break;
      got += size_t(r);
    }
    // Cutting the buffer to the received length makes a short read differ from the expected bytes
    // in size, instead of being filled up with zeros.
    b.resize(got);
    return b;
  }
  // True when the peer closes the connection within the limit.
  bool SeesClose(std::chrono::milliseconds limit) const {
    const auto end = Clock::now() + limit;
    unsigned char c;
    while (Clock::now() < end) {
      pollfd p{fd, POLLIN, 0};
      // The short wait of 10 ms lets the loop look at its deadline again while the connection
      // stays silent.
      if (poll(&p, 1, 10) == 1) {
        // Bytes still queued are read and dropped one at a time, because the end of the stream
        // shows only after them.
        const ssize_t r = ::recv(fd, &c, 1, 0);
        // An orderly close reads as 0. A peer that closes with unread input sends a reset instead,
        // so ECONNRESET counts as a close too.
        if (r == 0 || (r < 0 && errno == ECONNRESET)) return true;
      }
    }
    return false;
  }
};

// A listener on a loopback port chosen by the system, which plays the server when a test needs to
// see what a CXSocket client sends.
struct RawListener {
  RawSocket socket;
  unsigned short port = 0;
  RawListener() : socket(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::bind(socket.fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    // The system completes connections into the backlog, so a test can connect a client and call
    // Accept afterwards on the same thread.
    EXPECT_EQ(::listen(socket.fd, 8), 0);
    port = PortOf(socket.fd);
  }
  // This blocks until a connection is there, so the client has to connect first. The returned
  // RawSocket owns the new descriptor.
  RawSocket Accept() const { return RawSocket(::accept(socket.fd, nullptr, nullptr)); }
};

// Exposes the protected helpers.
class TestSocket : public CXSocket {
 public:
  using CXSocket::GetDataBlocks;
  using CXSocket::ParseHostText;
  using CXSocket::SendData;
};

// What a server's receive callback saw.
struct Received {
  unsigned int type;
  Bytes payload;
  std::vector<Bytes> blocks;
  // Handles in the server's table at the moment of this message, in table order; it stays empty
  // when the recorder has no server.
  std::vector<unsigned long long> clients;
};

// The callback adds messages on the server's thread while the test reads them on its own, so the
// list is touched only under the lock. The reply flag and the server pointer are not locked and
// are set before any client sends.
struct Recorder {
  std::mutex lock;
  std::vector<Received> messages;
  bool reply = false;

  size_t Count() {
    std::lock_guard<std::mutex> g(lock);
    return messages.size();
  }
  // The message is returned as a copy, which stays valid when the list grows. An index past the
  // end throws.
  Received At(size_t i) {
    std::lock_guard<std::mutex> g(lock);
    return messages.at(i);
  }
  // A static function fits the plain callback pointer; the recorder itself comes back through the
  // callback data. Payload and blocks are copied, so the record does not depend on the socket's
  // buffers after the call.
  static bool Callback(CXSocket& client, unsigned int type, const void* payload, unsigned long long length,
                       const CXSocket::DataBlocks& blocks, void* data) {
    Recorder* self = static_cast<Recorder*>(data);
    Received r;
    r.type = type;
    const unsigned char* p = static_cast<const unsigned char*>(payload);
    // A message without payload comes with a null pointer and leaves the vector empty.
    if (p != nullptr) r.payload.assign(p, p + length);
    for (int i = 0; i < blocks.GetSize(); ++i) {
      const unsigned char* b = static_cast<const unsigned char*>(blocks[i].data);
      r.blocks.emplace_back(b, b + blocks[i].length);
    }
    return self->Record(client, std::move(r));
  }
  bool Record(CXSocket& client, Received r);
  CXSocket* server = nullptr;
};

bool Recorder::Record(CXSocket& client, Received r) {
  if (server != nullptr) {
    unsigned int count = 0;
    // The table is read inside the callback, so it shows the clients as they stand while this
    // message is handled.
    const unsigned long long* table = server->GetClients(count);
    r.clients.assign(table, table + count);
  }
  const bool echo = reply && !r.blocks.empty();
  // The reply bytes are copied before the record is moved into the list, since r.blocks must not
  // be read after that.
  const Bytes first = echo ? r.blocks[0] : Bytes();
  {
    // The inner block ends the lock before the reply goes out, so a slow send does not hold up a
    // test that calls Count or At.
    std::lock_guard<std::mutex> g(lock);
    messages.push_back(std::move(r));
  }
  // The message is already in the list when the reply leaves. A client that has read the reply can
  // therefore check the recorder at once, without waiting.
  if (echo) client.SendDatas(77, first.data(), first.size(), nullptr);
  return true;
}

// A listening server on an ephemeral loopback port that records messages.
struct Server {
  Recorder recorder;  // outlives the socket, whose thread calls it
  // Members are destroyed in reverse order, so the socket goes first while the recorder it reports
  // to still exists.
  CXSocket socket;
  unsigned short port = 0;
  explicit Server(unsigned int maxClients = 8) {
    recorder.server = &socket;
    // Callback and data are set before the server is created, so that even the first message finds
    // them in place.
    socket.SetReceiveDataCallback(&Recorder::Callback);
    socket.SetCallbackData(&recorder);
    EXPECT_TRUE(socket.CreateServer(0, maxClients, true));
    port = PortOf(int(socket.GetHandle()));
  }
};

// ---------------------------------------------------------------------------
// The wire form

TEST(SocketWire, SendDatasWritesHeaderThenLengthPrefixedBlocks) {
  RawListener listener;
  CXSocket client;
  ASSERT_TRUE(client.CreateClient(listener.port, false, L"127.0.0.1"));
  RawSocket peer = listener.Accept();

  const char a[] = "abcde";
  const char b[] = "xyz";
  // Two blocks of 5 and 3 bytes give a payload of 8 + 5 + 8 + 3 = 24.
  Bytes expected = Header(24, 7, 2);
  Put64(expected, 5);
  AppendText(expected, "abcde");
  Put64(expected, 3);
  AppendText(expected, "xyz");

  // This form takes pairs of pointer and length up to a null pointer.
  ASSERT_TRUE(client.SendDatas(7, a, 5, b, 3, nullptr));
  EXPECT_EQ(peer.Receive(expected.size()), expected);
  // The typed form writes the same bytes; the list may end without a null.
  ASSERT_TRUE(client.SendDatas(7, {{a, 5}, {b, 3}}));
  EXPECT_EQ(peer.Receive(expected.size()), expected);
  // Unsigned and 64-bit lengths must be read as the same 5 and 3 as the plain ints above.
  ASSERT_TRUE(client.SendDatas(7, a, 5u, b, 3ull));
  EXPECT_EQ(peer.Receive(expected.size()), expected);

  // No blocks: payload length 0 and block count 0; an empty block is its
  // length alone.
  ASSERT_TRUE(client.SendDatas(9, nullptr, 0));
  EXPECT_EQ(peer.Receive(16), Header(0, 9, 0));
  ASSERT_TRUE(client.SendDatas(4, {{a, 0}}));
  // The block has no bytes, but its length field still counts, so the payload is 8 and not 0.
  Bytes empty = Header(8, 4, 1);
  Put64(empty, 0);
  EXPECT_EQ(peer.Receive(empty.size()), empty);
}

// The first block is valid and only the second has length -1. Checking while sending would already
// have put the header and "abc" on the wire, and the next message would then be misread.
TEST(SocketWire, NegativeLengthIsRefusedBeforeAnythingIsSent) {
  RawListener listener;
  CXSocket client;
  ASSERT_TRUE(client.CreateClient(listener.port, false, L"localhost"));
  RawSocket peer = listener.Accept();
  const char a[] = "abc";
  EXPECT_FALSE(client.SendDatas(7, a, 3, a, -1, nullptr));
  EXPECT_EQ(client.GetErrorCode(), CXSocket::seSend);
  ASSERT_TRUE(client.SendDatas(1, nullptr, 0));
  EXPECT_EQ(peer.Receive(16), Header(0, 1, 0));  // nothing came before
}

TEST(SocketWire, BagTravelsAsOneBlockOfItsBinaryForm) {
  RawListener listener;
  CXSocket client;
  ASSERT_TRUE(client.CreateClient(listener.port, false, L""));
  RawSocket peer = listener.Accept();
  CCustomData bag;
  bag.SetInt(FCC("ABCD"), 5);
  unsigned long long size = 0;
  void* form = bag.SerializeToData(size);
  ASSERT_NE(form, nullptr);
  // The payload is the size of the serialized bag plus the eight bytes of its block length.
  Bytes expected = Header(8 + size, 3, 1);
  Put64(expected, size);
  expected.insert(expected.end(), static_cast<unsigned char*>(form), static_cast<unsigned char*>(form) + size);
  CCustomData::Free(form);
  ASSERT_TRUE(client.SendCustomData(3, bag));
  EXPECT_EQ(peer.Receive(expected.size()), expected);
}

// Each operation on a socket without a handle reports its own error code: sending, polling and
// reading can be told apart.
TEST(SocketWire, SendsWithoutSocketFail) {
  CXSocket none;
  EXPECT_FALSE(none.SendDatas(1, nullptr, 0));
  EXPECT_EQ(none.GetErrorCode(), CXSocket::seSend);
  EXPECT_EQ(none.HasDataAvailable(false), CXSocket::seSelect);
  unsigned int type = 0;
  unsigned long long length = 0;
  CXSocket::DataBlocks blocks;
  EXPECT_EQ(none.ReadDatas(type, length, blocks, CXSocket::rdmDirect), nullptr);
  EXPECT_EQ(none.GetErrorCode(), CXSocket::seReceive);
}

TEST(SocketWire, CancelBetweenPiecesStopsTheSend) {
  RawListener listener;
  CXSocket client;
  ASSERT_TRUE(client.CreateClient(listener.port, false, L"localhost"));
  RawSocket peer = listener.Accept();
  int pieces = 0;
  client.SetCallbackData(&pieces);
  // The counter makes the second question the one that cancels.
  client.SetUserCancelCallback([](void* data) { return ++*static_cast<int*>(data) >= 2; });
  // Three pieces leave data unsent when the second question comes, so the send cannot simply
  // finish first.
  std::vector<char> big(3 * CXSocket::kSendPiece, 'x');
  EXPECT_FALSE(static_cast<TestSocket&>(client).SendData(big.data(), big.size()));
  EXPECT_EQ(client.GetErrorCode(), CXSocket::seUserCancel);
  // After the answer to cancel, the callback is not asked again.
  EXPECT_EQ(pieces, 2);
}

// ---------------------------------------------------------------------------
// Host texts

TEST(SocketHosts, HostTextsNameHostAndPort) {
  // Digits alone are a port on localhost, a name without a port keeps the given port, and host
  // names come out in lower case. A colon with no port, trailing letters and 99999, which exceeds
  // 65535, are refused.
  const struct {
    const wchar_t* text;
    bool ok;
    const char* host;
    unsigned short port;
  } table[] = {
      {L"", true, "localhost", 4000},
      {L"8080", true, "localhost", 8080},
      {L"Server:9000", true, "server", 9000},
      {L"LocalHost", true, "localhost", 4000},
      {L"127.0.0.1", true, "127.0.0.1", 4000},
      {L"10.1.2.3:81", true, "10.1.2.3", 81},
      {L"myhost", true, "myhost", 4000},
      {L":7000", true, "localhost", 7000},
      {L"server:", false, "", 0},
      {L"server:12ab", false, "", 0},
      {L"99999", false, "", 0},
  };
  for (const auto& row : table) {
    // The port goes in as the default and comes out as the one in use, so 4000 survives in rows
    // that name none.
    unsigned short port = 4000;
    CXTString<char> host;
    const bool ok = TestSocket::ParseHostText(row.text, port, host);
    EXPECT_EQ(ok, row.ok) << CXTString<char>(row.text);
    // Host and port are compared only after a success; a refused text makes no statement about
    // them.
    if (!ok || !row.ok) continue;
    EXPECT_STREQ(host, row.host);
    EXPECT_EQ(port, row.port);
  }
}

TEST(SocketHosts, EmptyAndNumericHostsConnectToLocalhost) {
  RawListener listener;
  {
    CXSocket client;
    ASSERT_TRUE(client.CreateClient(listener.port, false, L""));
    EXPECT_EQ(client.GetFlags(), CXSocket::flagClient);
    RawSocket peer = listener.Accept();
    EXPECT_GE(peer.fd, 0);
  }
  {
    CXSocket client;
    const CXTString<wchar_t> text = CXTString<wchar_t>(std::to_wstring(listener.port).c_str());
    // The port in the text must win over the argument: a client that used port 1 would not reach
    // this listener.
    ASSERT_TRUE(client.CreateClient(1, false, text));
    RawSocket peer = listener.Accept();
    EXPECT_GE(peer.fd, 0);
  }
}

TEST(SocketHosts, QuickConnectReachesALoopbackListener) {
  RawListener listener;
  CXSocket client;
  ASSERT_TRUE(client.CreateClient(listener.port, true, L"localhost"));
  RawSocket peer = listener.Accept();
  // Sending over the connection checks that the quick way leaves a working socket, not merely a
  // true result.
  ASSERT_TRUE(client.SendDatas(2, nullptr, 0));
  EXPECT_EQ(peer.Receive(16), Header(0, 2, 0));
}

TEST(SocketHosts, RefusedConnectionGivesConnectError) {
  unsigned short port;
  {
    // The listener lives only to obtain a port number. Its socket is closed at the end of the
    // block, so connecting to that port is refused.
    RawListener closed;
    port = closed.port;
  }
  CXSocket client;
  EXPECT_FALSE(client.CreateClient(port, false, L"127.0.0.1"));
  EXPECT_EQ(client.GetErrorCode(), CXSocket::seConnect);
  EXPECT_EQ(client.GetHandle(), CXSocket::kNoHandle);
  // The quick way must report the same error as the ordinary one, although it connects differently
  // for its caller.
  EXPECT_FALSE(client.CreateClient(port, true, L"127.0.0.1"));
  EXPECT_EQ(client.GetErrorCode(), CXSocket::seConnect);
}

TEST(SocketHosts, ConnectedClientKeepsItsConnection) {
  RawListener listener;
  CXSocket client;
  ASSERT_TRUE(client.CreateClient(listener.port, false, L"localhost"));
  RawSocket peer = listener.Accept();
  const unsigned long long handle = client.GetHandle();
  // A second call on a connected client tests the connection with an empty message of type 0 and
  // keeps it if that works. A new connection would give another handle and leave the peer without
  // these 16 bytes.
  ASSERT_TRUE(client.CreateClient(listener.port, false, L"localhost"));
  EXPECT_EQ(client.GetHandle(), handle);
  EXPECT_EQ(peer.Receive(16), Header(0, 0, 0));  // the probe
}

// ---------------------------------------------------------------------------
// Client and server over loopback

TEST(SocketServer, BagRoundTripWithReplyAndNoProbeDelivered) {
  Server server;
  server.recorder.reply = true;
  CXSocket client;
  ASSERT_TRUE(client.CreateClient(server.port, false, L"localhost"));
  // A message of type 0 without blocks is sent but must not reach the callback, which is why the
  // count below is 1 and not 2.
  ASSERT_TRUE(client.SendDatas(0, nullptr, 0));  // the probe
  CCustomData bag;
  bag.SetString(FCC("NAME"), L"wood");
  bag.SetInt(FCC("SIZE"), 12);
  ASSERT_TRUE(client.SendCustomData(5, bag));

  unsigned int type = 0;
  CCustomData back;
  // The recorder answers with type 77 and the bytes of the first block, so the bag that comes back
  // must equal the one sent.
  ASSERT_TRUE(client.ReadCustomData(type, back, CXSocket::rdmWait));
  EXPECT_EQ(type, 77u);
  EXPECT_TRUE(back.IsEqual(bag));
  ASSERT_EQ(server.recorder.Count(), 1u);
  const Received r = server.recorder.At(0);
  EXPECT_EQ(r.type, 5u);
  ASSERT_EQ(r.blocks.size(), 1u);
  CCustomData seen;
  // The bytes seen by the server are decoded as well, which tells an error on the way there from
  // one on the way back.
  EXPECT_TRUE(seen.SerializeFromData(r.blocks[0].data(), r.blocks[0].size()));
  EXPECT_TRUE(seen.IsEqual(bag));
}

TEST(SocketServer, MessagesWithoutPayloadReachTheCallbackWithoutBuffer) {
  Server server;
  CXSocket client;
  ASSERT_TRUE(client.CreateClient(server.port, false, L"localhost"));
  ASSERT_TRUE(client.SendDatas(3, nullptr, 0));
  // The callback runs on the server's thread, so the test has to wait for the message instead of
  // checking right after the send.
  ASSERT_TRUE(WaitFor([&] { return server.recorder.Count() == 1; }));
  EXPECT_EQ(server.recorder.At(0).type, 3u);
  EXPECT_TRUE(server.recorder.At(0).payload.empty());
  EXPECT_TRUE(server.recorder.At(0).blocks.empty());
}

TEST(SocketServer, EmptyMessageReadsAsNullWithoutError) {
  RawListener listener;
  CXSocket client;
  ASSERT_TRUE(client.CreateClient(listener.port, false, L"localhost"));
  RawSocket peer = listener.Accept();
  peer.Send(Header(0, 6, 0));
  unsigned int type = 0;
  // A start value of 1 shows that the read really sets the length to 0.
  unsigned long long length = 1;
  CXSocket::DataBlocks blocks;
  // Null is the result of an empty message as well as of a failure; only the error code tells them
  // apart.
  EXPECT_EQ(client.ReadDatas(type, length, blocks, CXSocket::rdmWait), nullptr);
  EXPECT_EQ(client.GetErrorCode(), CXSocket::seNone);
  EXPECT_EQ(type, 6u);
  EXPECT_EQ(length, 0u);
}

TEST(SocketServer, ClosingClientIsRemovedAndOrderIsKept) {
  Server server;
  CXSocket clients[3];
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(clients[i].CreateClient(server.port, false, L"localhost"));
    ASSERT_TRUE(clients[i].SendDatas(10 + i, nullptr, 0));
    // Waiting after each client fixes the order in which they enter the table, and the third
    // message then sees all three.
    ASSERT_TRUE(WaitFor([&] { return server.recorder.Count() == size_t(i + 1); }));
  }
  const std::vector<unsigned long long> all = server.recorder.At(2).clients;
  ASSERT_EQ(all.size(), 3u);
  clients[1].CloseSocket();
  // The close is seen in a round of its own; the next message shows it.
  std::this_thread::sleep_for(100ms);
  ASSERT_TRUE(clients[2].SendDatas(20, nullptr, 0));
  ASSERT_TRUE(WaitFor([&] { return server.recorder.Count() == 4; }));
  const std::vector<unsigned long long> left = server.recorder.At(3).clients;
  // Removing the middle client must close the gap without swapping the others.
  EXPECT_EQ(left, (std::vector<unsigned long long>{all[0], all[2]}));
}

TEST(SocketServer, TableOfOneClosesTheSecondConnection) {
  // A limit of 0 is raised to 1, so the server still accepts one client.
  Server server(0);
  EXPECT_EQ(server.socket.GetMaxClient(), 1u);
  CXSocket first;
  ASSERT_TRUE(first.CreateClient(server.port, false, L"localhost"));
  ASSERT_TRUE(first.SendDatas(1, nullptr, 0));
  // The first client has to hold the only place before the second connects; its delivered message
  // proves that.
  ASSERT_TRUE(WaitFor([&] { return server.recorder.Count() == 1; }));
  RawSocket second = RawSocket::Connect(server.port);
  EXPECT_TRUE(second.SeesClose(2s));
  // Turning the second connection away must not disturb the first one.
  ASSERT_TRUE(first.SendDatas(2, nullptr, 0));
  ASSERT_TRUE(WaitFor([&] { return server.recorder.Count() == 2; }));
}

TEST(SocketServer, FailedBindLeavesNoSocket) {
  Server server;
  CXSocket second;
  // The port is still held by the running server, so binding it again fails, and the failed object
  // must not keep a handle.
  EXPECT_FALSE(second.CreateServer(server.port, 4, false));
  EXPECT_EQ(second.GetErrorCode(), CXSocket::seBind);
  EXPECT_EQ(second.GetHandle(), CXSocket::kNoHandle);
}

TEST(SocketServer, ListensOnLoopbackUnlessAnAddressIsGiven) {
  CXSocket loopback;
  ASSERT_TRUE(loopback.CreateServer(0, 1, false));
  sockaddr_in a{};
  socklen_t n = sizeof a;
  getsockname(int(loopback.GetHandle()), reinterpret_cast<sockaddr*>(&a), &n);
  EXPECT_EQ(ntohl(a.sin_addr.s_addr), INADDR_LOOPBACK);

  CXSocket any;
  ASSERT_TRUE(any.CreateServer(0, 1, false, L"0.0.0.0"));
  getsockname(int(any.GetHandle()), reinterpret_cast<sockaddr*>(&a), &n);
  EXPECT_EQ(ntohl(a.sin_addr.s_addr), INADDR_ANY);
}

TEST(SocketServer, FramesArrivingByteByByteAreDeliveredWhole) {
  Server server;
  RawSocket raw = RawSocket::Connect(server.port);
  // The payload is 8 + 4 + 8 + 2 = 22 bytes, which makes 38 with the header. The message behind it
  // adds 16 more.
  Bytes message = Header(8 + 4 + 8 + 2, 8, 2);
  Put64(message, 4);
  AppendText(message, "wxyz");
  Put64(message, 2);
  AppendText(message, "ab");
  Append(message, Header(0, 9, 0));  // a second message right behind
  // Single bytes with a pause between them make breaks likely inside the header, the block lengths
  // and the data. The server must also find where the first message ends and the second begins.
  for (unsigned char c : message) {
    raw.Send(Bytes{c});
    std::this_thread::sleep_for(1ms);
  }
  ASSERT_TRUE(WaitFor([&] { return server.recorder.Count() == 2; }));
  const Received r = server.recorder.At(0);
  EXPECT_EQ(r.type, 8u);
  ASSERT_EQ(r.blocks.size(), 2u);
  EXPECT_EQ(r.blocks[0], (Bytes{'w', 'x', 'y', 'z'}));
  EXPECT_EQ(r.blocks[1], (Bytes{'a', 'b'}));
  EXPECT_EQ(server.recorder.At(1).type, 9u);
}

TEST(SocketServer, HalfSentMessageDoesNotStallOtherClients) {
  Server server;
  RawSocket stalled = RawSocket::Connect(server.port);
  const Bytes header = Header(100, 1, 1);
  // Half of the 16 header bytes are sent, so the server knows neither type nor block count and has
  // to keep this connection waiting.
  stalled.Send(Bytes(header.begin(), header.begin() + 8));
  // The pause gives the server time to take up the half header before the other client arrives.
  std::this_thread::sleep_for(50ms);
  CXSocket other;
  ASSERT_TRUE(other.CreateClient(server.port, false, L"localhost"));
  const auto start = Clock::now();
  ASSERT_TRUE(other.SendDatas(2, nullptr, 0));
  ASSERT_TRUE(WaitFor([&] { return server.recorder.Count() == 1; }));
  EXPECT_LT(Clock::now() - start, 2s);
  EXPECT_EQ(server.recorder.At(0).type, 2u);
}

TEST(SocketServer, HostileFramesCloseTheConnectionAndDeliverNothing) {
  // After the block length, 8 of the 16 payload bytes remain, but the block claims 100.
  Bytes pastPayload = Header(16, 5, 1);
  Put64(pastPayload, 100);
  AppendText(pastPayload, "12345678");
  // The payload has 18 bytes. The first block uses 10 and the second length field the last 8, so
  // nothing is left for the one byte it claims.
  Bytes secondPast = Header(8 + 2 + 8, 5, 2);
  Put64(secondPast, 2);
  AppendText(secondPast, "ab");
  Put64(secondPast, 1);
  const struct {
    const char* name;
    Bytes frame;
  } table[] = {
      {"payload of 2^40", Header(1ull << 40, 5, 1)},
      {"payload above the bound", Header(CXSocket::kDefaultMaxPayload + 1, 5, 1)},
      {"huge block count", Header(8, 5, 0xFFFFFFFFu)},
      {"blocks without payload", Header(0, 5, 1)},
      {"block past the payload", pastPayload},
      {"second block past the payload", secondPast},
  };
  Server server;
  for (const auto& row : table) {
    // Every frame needs a connection of its own, because the server closes the one it came on.
    RawSocket raw = RawSocket::Connect(server.port);
    raw.Send(row.frame);
    EXPECT_TRUE(raw.SeesClose(2s)) << row.name;
  }
  // The server goes on serving well-formed clients.
  CXSocket good;
  ASSERT_TRUE(good.CreateClient(server.port, false, L"localhost"));
  ASSERT_TRUE(good.SendDatas(6, "ok", 2, nullptr));
  ASSERT_TRUE(WaitFor([&] { return server.recorder.Count() == 1; }));
  // The count of exactly 1 also shows that none of the frames above reached the callback.
  EXPECT_EQ(server.recorder.At(0).type, 6u);
}

TEST(SocketServer, HostileFrameToAClientShutsItsConnection) {
  Bytes pastPayload = Header(16, 5, 1);
  // Only 8 bytes follow the length field, so a block of 9 is too long by one.
  Put64(pastPayload, 9);
  AppendText(pastPayload, "12345678");
  for (const Bytes& frame : {Header(1ull << 40, 5, 1), pastPayload}) {
    RawListener listener;
    CXSocket client;
    ASSERT_TRUE(client.CreateClient(listener.port, false, L"localhost"));
    RawSocket peer = listener.Accept();
    peer.Send(frame);
    unsigned int type = 1;
    unsigned long long length = 1;
    CXSocket::DataBlocks blocks;
    // For the payload of 2^40 only the header is sent. The waiting read must refuse it there and
    // not wait for the rest.
    EXPECT_EQ(client.ReadDatas(type, length, blocks, CXSocket::rdmWait), nullptr);
    EXPECT_EQ(client.GetErrorCode(), CXSocket::seReceive);
    EXPECT_EQ(type, 0u);
    EXPECT_EQ(blocks.GetSize(), 0);
    // The client still exists at this point, so it is the refusal that closes the connection and
    // not its destructor.
    EXPECT_TRUE(peer.SeesClose(2s));
  }
}

TEST(SocketServer, ClosedPeerReadsAsConnectionClosed) {
  RawListener listener;
  CXSocket client;
  ASSERT_TRUE(client.CreateClient(listener.port, false, L"localhost"));
  {
    RawSocket peer = listener.Accept();
    // The header promises 10 bytes, a length field and two bytes of data, but only the length
    // field follows before the peer closes.
    Bytes partial = Header(10, 5, 1);
    Put64(partial, 2);
    peer.Send(partial);  // the payload breaks off
  }
  unsigned int type = 0;
  unsigned long long length = 0;
  CXSocket::DataBlocks blocks;
  EXPECT_EQ(client.ReadDatas(type, length, blocks, CXSocket::rdmDirect), nullptr);
  // A stream that breaks off inside a message has a code of its own, apart from seReceive for a
  // malformed one.
  EXPECT_EQ(client.GetErrorCode(), CXSocket::seConnectionClosed);
}

// ---------------------------------------------------------------------------
// Polling and stopping

TEST(SocketTiming, IdlePollReturnsNoDataAfterAThirtiethOfASecond) {
  RawListener listener;
  CXSocket client;
  ASSERT_TRUE(client.CreateClient(listener.port, false, L"localhost"));
  RawSocket peer = listener.Accept();
  auto start = Clock::now();
  EXPECT_EQ(client.HasDataAvailable(false), CXSocket::seNoData);
  auto elapsed = Clock::now() - start;
  // A thirtieth of a second is about 33 ms; the lower bound leaves a little room for timer
  // rounding and the upper one for a busy machine.
  EXPECT_GE(elapsed, 30ms);
  EXPECT_LT(elapsed, 1s);

  unsigned int type = 0;
  unsigned long long length = 0;
  CXSocket::DataBlocks blocks;
  EXPECT_EQ(client.ReadDatas(type, length, blocks, CXSocket::rdmPoll), nullptr);
  EXPECT_EQ(client.GetErrorCode(), CXSocket::seNoData);
  peer.Send(Header(0, 2, 0));
  // seNone means that data can be read; the call only looks and reports no content.
  EXPECT_EQ(client.HasDataAvailable(false), CXSocket::seNone);
}

TEST(SocketTiming, StopWithoutWaitReturnsAtOnceAndTheLoopEndsPromptly) {
  Server server;
  RawSocket raw = RawSocket::Connect(server.port);
  raw.Send(Header(0, 4, 0));
  // A delivered message proves that the loop has accepted this connection, so the close seen later
  // comes from the loop's end.
  ASSERT_TRUE(WaitFor([&] { return server.recorder.Count() == 1; }));
  const auto start = Clock::now();
  EXPECT_TRUE(server.socket.StopListening(false));
  EXPECT_LT(Clock::now() - start, 50ms);
  EXPECT_EQ(server.socket.GetHandle(), CXSocket::kNoHandle);
  // The loop's end closes its clients.
  EXPECT_TRUE(raw.SeesClose(200ms));
  // A later server on the same object starts afresh.
  ASSERT_TRUE(server.socket.CreateServer(0, 2, true));
  // The new server asked for port 0 again and may listen on another port than before.
  server.port = PortOf(int(server.socket.GetHandle()));
  CXSocket client;
  ASSERT_TRUE(client.CreateClient(server.port, false, L"localhost"));
  ASSERT_TRUE(client.SendDatas(5, nullptr, 0));
  // The recorder still holds the message of the first server, so the second one brings the count
  // to 2. The callback was not set again.
  ASSERT_TRUE(WaitFor([&] { return server.recorder.Count() == 2; }));
}

TEST(SocketTiming, StopWithWaitEndsTheLoopAndClosesTheSocket) {
  Server server;
  const auto start = Clock::now();
  EXPECT_TRUE(server.socket.StopListening(true));
  EXPECT_LT(Clock::now() - start, 200ms);
  EXPECT_EQ(server.socket.GetHandle(), CXSocket::kNoHandle);
  // Stopping twice counts as success, while starting to listen without a socket is an error.
  EXPECT_TRUE(server.socket.StopListening(true));  // nothing listens any more
  EXPECT_FALSE(server.socket.StartListening());
  EXPECT_EQ(server.socket.GetErrorCode(), CXSocket::seListen);
}

TEST(SocketTiming, CallbackMayStopItsOwnServer) {
  Server server;
  // This replaces the recording callback but keeps the recorder as callback data, through which
  // the lambda reaches the server. It is set before any client connects.
  server.socket.SetReceiveDataCallback([](CXSocket&, unsigned int, const void*, unsigned long long,
                                          const CXSocket::DataBlocks&, void* data) {
    // The stop with wait runs on the loop's own thread. Waiting there for the loop to end would
    // block forever, and the peer would then never see the close.
    static_cast<Recorder*>(data)->server->StopListening(true);
    return true;
  });
  RawSocket raw = RawSocket::Connect(server.port);
  raw.Send(Header(0, 4, 0));
  EXPECT_TRUE(raw.SeesClose(2s));
}

TEST(SocketObjects, CopyIsAViewThatClosesNothing) {
  RawListener listener;
  CXSocket client;
  ASSERT_TRUE(client.CreateClient(listener.port, false, L"localhost"));
  RawSocket peer = listener.Accept();
  {
    CXSocket view(client);
    EXPECT_EQ(view.GetHandle(), client.GetHandle());
    // Closing the view succeeds but only lets go of the handle. The connection belongs to the
    // first object, which goes on sending below.
    EXPECT_TRUE(view.CloseSocket());
  }
  ASSERT_TRUE(client.SendDatas(3, nullptr, 0));
  EXPECT_EQ(peer.Receive(16), Header(0, 3, 0));
}

TEST(SocketObjects, AttachRefusesASecondHandleAndKeepsForeignOnes) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  {
    CXSocket s;
    // The last argument false leaves ownership with the caller, which shows as flagNotOwned in the
    // flags.
    EXPECT_TRUE(s.Attach(unsigned(pair[0]), true, false));
    EXPECT_EQ(s.GetFlags(), CXSocket::flagClient | CXSocket::flagNotOwned);
    // The object already has a handle, and taking a second one would lose track of the first.
    EXPECT_FALSE(s.Attach(unsigned(pair[1]), true, false));
  }
  // The socket object is gone by now; the write works only if its destructor left the descriptor
  // open.
  EXPECT_EQ(::write(pair[0], "x", 1), 1);  // still open
  ::close(pair[0]);
  ::close(pair[1]);
}

// ---------------------------------------------------------------------------
// The frame reader

TEST(SocketFrameReader, ReassemblesAMessageSplitAnywhere) {
  // The payload is 8 + 3 + 8 + 0 = 19 bytes and the message 35, so the loop tries 36 splits,
  // including none and all of the bytes in the first call.
  Bytes message = Header(8 + 3 + 8 + 0, 12, 2);
  Put64(message, 3);
  AppendText(message, "pqr");
  Put64(message, 0);
  for (size_t split = 0; split <= message.size(); ++split) {
    CXSocketFrameReader reader;
    CXSocketFrameReader::Result result;
    size_t used = reader.Feed(message.data(), split, result);
    EXPECT_EQ(used, split);
    // At the last split the first call has already completed the message, and there is nothing
    // left to feed.
    if (split < message.size()) {
      EXPECT_EQ(result, CXSocketFrameReader::needMore);
      used += reader.Feed(message.data() + split, message.size() - split, result);
    }
    ASSERT_EQ(result, CXSocketFrameReader::complete) << split;
    EXPECT_EQ(used, message.size());
    EXPECT_EQ(reader.GetHeader().type, 12u);
    ASSERT_EQ(reader.GetBlocks().GetSize(), 2);
    EXPECT_EQ(std::memcmp(reader.GetBlocks()[0].data, "pqr", 3), 0);
    // The last block has no data and ends the message with its length field, so the reader must
    // not wait for another byte.
    EXPECT_EQ(reader.GetBlocks()[1].length, 0u);
  }
}

TEST(SocketFrameReader, FeedStopsAtTheEndOfOneMessage) {
  Bytes two = Header(0, 1, 0);
  Append(two, Header(0, 2, 0));
  CXSocketFrameReader reader;
  CXSocketFrameReader::Result result;
  // Of the 32 bytes only the first 16 are used. The caller keeps the rest and feeds it again after
  // Reset.
  EXPECT_EQ(reader.Feed(two.data(), two.size(), result), 16u);
  EXPECT_EQ(result, CXSocketFrameReader::complete);
  reader.Reset();
  EXPECT_EQ(reader.Feed(two.data() + 16, 16, result), 16u);
  EXPECT_EQ(reader.GetHeader().type, 2u);
}

TEST(SocketFrameReader, HeaderRules) {
  const struct {
    uint64_t payload;
    uint32_t count;
    bool ok;
  } table[] = {
      {0, 0, true},    {0, 1, false},  {8, 1, true},      {15, 1, true},
      {15, 2, false},  {16, 2, true},  {1ull << 40, 1, false},
      {CXSocket::kDefaultMaxPayload, 1, true}, {CXSocket::kDefaultMaxPayload + 1, 0, false},
  };
  for (const auto& row : table)
    EXPECT_EQ(CXSocketFrameReader::CheckHeader(XSocketHeader{row.payload, 1, row.count}, CXSocket::kDefaultMaxPayload),
              row.ok)
        << row.payload << " " << row.count;
}

TEST(SocketFrameReader, BoundFollowsTheSetting) {
  // The bound belongs to the class and not to one socket, so it is set before the reader is made
  // and put back at the end. Otherwise later tests in this process would run with a limit of 100.
  CXSocket::SetMaxPayloadLength(100);
  EXPECT_EQ(CXSocket::GetMaxPayloadLength(), 100u);
  CXSocketFrameReader small;
  // One byte above the bound is enough, and the header alone brings the refusal.
  const Bytes header = Header(101, 1, 1);
  CXSocketFrameReader::Result result;
  small.Feed(header.data(), header.size(), result);
  EXPECT_EQ(result, CXSocketFrameReader::refused);
  CXSocket::SetMaxPayloadLength(CXSocket::kDefaultMaxPayload);
}

TEST(SocketFrameReader, GetDataBlocksRefusesBlocksOutsideThePayload) {
  Bytes payload;
  Put64(payload, 2);
  AppendText(payload, "ab");
  Put64(payload, 7);  // runs past the end
  Bytes header = Header(payload.size(), 1, 2);
  CXSocket::DataBlocks blocks;
  // The first block fits, but the second claims 7 bytes where none are left. The result is 0 and
  // an empty list, not the one good block.
  EXPECT_EQ(TestSocket::GetDataBlocks(header.data(), payload.data(), blocks), 0u);
  EXPECT_EQ(blocks.GetSize(), 0);
  // With a count of 1 the same payload is accepted, and the eight bytes after the block are left
  // unused.
  header = Header(payload.size(), 1, 1);
  EXPECT_EQ(TestSocket::GetDataBlocks(header.data(), payload.data(), blocks), 1u);
  // The block points into the caller's payload just behind its length field; nothing is copied, so
  // the payload must outlive the list.
  EXPECT_EQ(blocks[0].data, payload.data() + 8);
  // A null payload gives no blocks and also clears the entry left from the call before.
  EXPECT_EQ(TestSocket::GetDataBlocks(header.data(), nullptr, blocks), 0u);
  EXPECT_EQ(blocks.GetSize(), 0);
}

}  // namespace
