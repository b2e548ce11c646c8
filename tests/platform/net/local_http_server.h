// A small HTTP/1.1 server on 127.0.0.1 for tests: it serves fixed resources
// (with ETag and byte ranges under If-Range), echoes request bodies, can cut
// an answer short, and records every request it saw. One connection at a
// time, one request per connection; requests are bounded to 64 KiB.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testnet {

// Answers HTTP requests over a loopback socket on a thread of its own, out of a table the test
// fills. Serve puts a Resource under a path; Loop accepts a connection, and Handle reads the
// request, records it, then builds and sends the answer before the next connection is taken. The
// table and the record are shared by the two threads under m_mutex, while the socket and port are
// set before the thread starts.
struct Resource {
  std::string body;
  std::string etag;           // empty: no ETag header
  std::string contentType = "application/octet-stream";
  int status = 200;
  bool sendLength = true;     // false: no Content-Length, the close ends it
  bool honourRanges = true;   // false: ranges are answered with the whole body
  // Content-Length still gives the full size, so a client can tell that the body was cut.
  size_t cutAfter = std::string::npos;  // close after this many body bytes
  std::string location;       // with a 3xx status

  static Resource Of(std::string body, std::string etag = std::string()) {
    Resource r;
    r.body = std::move(body);
    r.etag = std::move(etag);
    return r;
  }
};

// The target is kept as sent, with its query, though the lookup drops the query.
struct SeenRequest {
  std::string method, target;
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;
};

class LocalHttpServer {
 public:
  // Port 0 lets the system pick a free port, and getsockname tells which one it was.
  LocalHttpServer() {
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int one = 1;
    setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(m_listen, 16) == 0) {
      socklen_t n = sizeof a;
      getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &n);
      m_port = ntohs(a.sin_port);
    }
    // Started in the body, when all members exist: Loop uses the mutex and the map, which are
    // declared after the thread.
    m_thread = std::thread([this] { Loop(); });
  }
  // Loop sees the flag within its 20 ms poll, or after the request in hand. The socket is closed
  // after the join, so Loop does not poll a closed descriptor.
  ~LocalHttpServer() {
    m_stop = true;
    m_thread.join();
    ::close(m_listen);
  }
  LocalHttpServer(const LocalHttpServer&) = delete;
  LocalHttpServer& operator=(const LocalHttpServer&) = delete;

  unsigned short Port() const { return m_port; }
  // Widens byte by byte, so the path must be ASCII; it starts with a slash.
  std::wstring Url(const std::string& path) const {
    const std::string u = "http://127.0.0.1:" + std::to_string(m_port) + path;
    return std::wstring(u.begin(), u.end());
  }
  void Serve(const std::string& path, Resource r) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_resources[path] = std::move(r);
  }
  std::vector<SeenRequest> Requests() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_seen;
  }

 private:
  void Loop() {
    while (!m_stop) {
      pollfd p{m_listen, POLLIN, 0};
      if (poll(&p, 1, 20) != 1) continue;
      const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      Handle(fd);
      ::close(fd);
    }
  }

  // Appends at most 4096 bytes. False means two seconds of silence, a closed or failed connection,
  // or more than 65536 bytes gathered.
  bool ReadSome(int fd, std::string& in) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 2000) != 1) return false;
    char buf[4096];
    const ssize_t r = ::recv(fd, buf, sizeof buf, 0);
    if (r <= 0) return false;
    in.append(buf, size_t(r));
    return in.size() <= 65536;
  }

  void Handle(int fd) {
    std::string in;
    size_t end;
    // The whole text is searched again after each read, as the blank line may arrive split between
    // two.
    while ((end = in.find("\r\n\r\n")) == std::string::npos) {
      if (!ReadSome(fd, in)) return;
    }
    SeenRequest req;
    std::string head = in.substr(0, end);
    std::string rest = in.substr(end + 4);
    size_t lineEnd = head.find("\r\n");
    const std::string first = head.substr(0, lineEnd);
    const size_t s1 = first.find(' '), s2 = first.find(' ', s1 + 1);
    req.method = first.substr(0, s1);
    // For "GET /a?x=1 HTTP/1.1" the spaces are at 3 and 10, so the target is the 10 - 3 - 1 = 6
    // characters from 4.
    req.target = first.substr(s1 + 1, s2 - s1 - 1);
    size_t pos = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
    while (pos < head.size()) {
      size_t e = head.find("\r\n", pos);
      if (e == std::string::npos) e = head.size();
      const std::string line = head.substr(pos, e - pos);
      const size_t colon = line.find(':');
      if (colon != std::string::npos) {
        std::string name = line.substr(0, colon);
        // Header names ignore case. The cast matters because tolower is undefined for negative
        // values.
        for (char& c : name) c = char(std::tolower((unsigned char)c));
        size_t v = colon + 1;
        while (v < line.size() && line[v] == ' ') ++v;
        req.headers[name] = line.substr(v);
      }
      pos = e + 2;
    }
    size_t want = 0;
    if (req.headers.count("content-length")) want = std::stoul(req.headers["content-length"]);
    // The head may have brought part of the body along, so just the rest is awaited.
    while (rest.size() < want && want <= 65536) {
      if (!ReadSome(fd, rest)) break;
    }
    req.body = rest.substr(0, want);

    Resource r;
    bool found = false;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      // Recorded before the answer goes out, so a client that has its answer finds its request in
      // Requests.
      m_seen.push_back(req);
      const std::string path = req.target.substr(0, req.target.find('?'));
      auto it = m_resources.find(path);
      if (it != m_resources.end()) {
        // A copy, so the lock is not held while sending.
        r = it->second;
        found = true;
      }
    }
    if (!found) {
      r.status = 404;
      r.body = "not found";
    }
    // Just the body is replaced: a POST to a path that was not served is echoed with status 404.
    if (req.method == "POST" || req.method == "PUT") r.body = "echo:" + req.body;

    int status = r.status;
    std::string body = r.body;
    std::string extra;
    if (status == 200 && r.honourRanges && req.headers.count("range")) {
      unsigned long long from = 0;
      // A plain range is honoured. With If-Range the ETag must match exactly; otherwise, or when
      // the resource has none, the whole body goes out with 200.
      const bool ifRangeOk = !req.headers.count("if-range") || (!r.etag.empty() && req.headers["if-range"] == r.etag);
      if (ifRangeOk && std::sscanf(req.headers["range"].c_str(), "bytes=%llu-", &from) == 1) {
        // An end given in the range is not read. For 10000 bytes, "bytes=5000-" yields 206 with
        // "bytes 5000-9999/10000", and a start of 10000 yields 416.
        if (from >= r.body.size()) {
          status = 416;
          body.clear();
          extra += "Content-Range: bytes */" + std::to_string(r.body.size()) + "\r\n";
        } else {
          status = 206;
          body = r.body.substr(from);
          extra += "Content-Range: bytes " + std::to_string(from) + "-" + std::to_string(r.body.size() - 1) + "/" +
                   std::to_string(r.body.size()) + "\r\n";
        }
      }
    }
    std::string out = "HTTP/1.1 " + std::to_string(status) + " " + (status < 300 ? "OK" : "Other") + "\r\n";
    out += "Content-Type: " + r.contentType + "\r\n";
    if (!r.etag.empty()) out += "ETag: " + r.etag + "\r\n";
    if (!r.location.empty()) out += "Location: " + r.location + "\r\n";
    if (r.sendLength) out += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    out += extra + "Connection: close\r\n\r\n";
    if (req.method != "HEAD") out += body.substr(0, r.cutAfter);
    size_t sent = 0;
    while (sent < out.size()) {
      // send may take fewer bytes than offered, hence the loop. MSG_NOSIGNAL keeps a client that
      // has hung up from ending the test process with SIGPIPE.
      const ssize_t n = ::send(fd, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) break;
      sent += size_t(n);
    }
    ::shutdown(fd, SHUT_WR);
  }

  int m_listen = -1;
  unsigned short m_port = 0;
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
  mutable std::mutex m_mutex;
  std::map<std::string, Resource> m_resources;
  std::vector<SeenRequest> m_seen;
};

}  // namespace testnet
