/*
 * Implements a small HTTP server on the loopback address for tests, with optional TLS. The
 * constructor opens the socket and starts an accepting thread, which gives each connection a
 * thread of its own; that thread reads one request, records it, asks the handler for a response
 * and writes it piece by piece. The mutex guards the handler, the recorded requests and the thread
 * list, while an atomic flag tells all threads to stop. Waits for input are cut into slices of at
 * most 50 ms, so that the flag is noticed soon.
 */
#include "support/fake_http_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <stdexcept>

#include "json/json.hpp"

namespace quillnest::testing {

namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Statuses without an entry get a placeholder phrase; clients go by the number.
const char* reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 401: return "Unauthorized";
    case 404: return "Not Found";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    default: return "Status";
  }
}

}  // namespace

std::string RecordedRequest::header(std::string_view name) const {
  for (const auto& [n, v] : headers)
    if (lower(n) == lower(name)) return v;
  return "";
}

// Holds the TLS context for the server's lifetime. SSL_CTX_free accepts null, so destruction is
// fine even if creating the context failed.
struct FakeHttpServer::Tls {
  SSL_CTX* ctx = nullptr;
  ~Tls() { SSL_CTX_free(ctx); }
};

// One accepted connection: reads with a short time-out so that a stopping
// server is never held up, writes whole pieces.
struct FakeHttpServer::Connection {
  // Owned by this object: the destructor closes it, so leaving serve at any point ends the
  // connection.
  int fd;
  SSL* ssl = nullptr;
  const std::atomic<bool>& stop;

  ~Connection() {
    if (ssl) {
      // Sends the TLS closing alert before the socket goes, so the client can tell a finished body
      // from one cut off.
      SSL_shutdown(ssl);
      SSL_free(ssl);
    }
    ::close(fd);
  }

  // Bytes read, 0 when the peer closed, -1 on failure or stop.
  long read_some(char* buf, size_t size) {
    for (;;) {
      if (stop.load()) return -1;
      // OpenSSL may already hold decrypted bytes from an earlier record. Polling the socket would
      // not show them and could wait for data that never comes.
      if (!ssl || SSL_pending(ssl) == 0) {
        pollfd p{fd, POLLIN, 0};
        int r = ::poll(&p, 1, 50);
        if (r == 0) continue;
        if (r < 0) return -1;
      }
      if (ssl) {
        int n = SSL_read(ssl, buf, static_cast<int>(size));
        if (n > 0) return n;
        int e = SSL_get_error(ssl, n);
        if (e == SSL_ERROR_WANT_READ) continue;
        // ZERO_RETURN means the peer closed the TLS session in an orderly way, which matches recv
        // returning 0 on plain TCP.
        return e == SSL_ERROR_ZERO_RETURN ? 0 : -1;
      }
      long n = ::recv(fd, buf, size, 0);
      return n;
    }
  }

  bool write_all(std::string_view bytes) {
    while (!bytes.empty()) {
      // A plain send may take only part of the bytes, so the loop drops what was accepted and
      // sends the rest.
      long n = ssl ? SSL_write(ssl, bytes.data(), static_cast<int>(bytes.size()))
                   : ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (n <= 0) return false;
      bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
  }

  // Waits up to `ms` (or until stop); false when the peer has gone.
  bool pause(std::chrono::milliseconds ms) {
    auto until = std::chrono::steady_clock::now() + ms;
    while (!stop.load()) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      if (left.count() <= 0) return true;
      pollfd p{fd, POLLIN, 0};
      int r = ::poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 50)));
      if (r > 0) {
        char c;
        // Anything readable after the request means the client closed (or reset).
        if (ssl ? SSL_peek(ssl, &c, 1) <= 0 : ::recv(fd, &c, 1, MSG_PEEK) <= 0) return false;
      }
    }
    // Reached only when the server is stopping, so false covers both that and a lost peer. A
    // caller that needs the difference must look at the stop flag.
    return false;
  }
};

FakeHttpServer::FakeHttpServer(const TlsIdentity* tls) {
  // OpenSSL writes to the socket without MSG_NOSIGNAL, so a client that hangs up would otherwise
  // kill the test process. This setting applies to the whole process.
  std::signal(SIGPIPE, SIG_IGN);
  if (tls) {
    tls_ = std::make_unique<Tls>();
    tls_->ctx = SSL_CTX_new(TLS_server_method());
    BIO* cert_bio = BIO_new_mem_buf(tls->cert_pem.data(), static_cast<int>(tls->cert_pem.size()));
    X509* cert = PEM_read_bio_X509(cert_bio, nullptr, nullptr, nullptr);
    BIO* key_bio = BIO_new_mem_buf(tls->key_pem.data(), static_cast<int>(tls->key_pem.size()));
    EVP_PKEY* key = PEM_read_bio_PrivateKey(key_bio, nullptr, nullptr, nullptr);
    bool ok = cert && key && SSL_CTX_use_certificate(tls_->ctx, cert) == 1 &&
              SSL_CTX_use_PrivateKey(tls_->ctx, key) == 1;
    // The context holds its own references to the certificate and key, so the local ones are
    // released whether or not loading worked.
    X509_free(cert);
    EVP_PKEY_free(key);
    BIO_free(cert_bio);
    BIO_free(key_bio);
    if (!ok) throw std::runtime_error("fake server: TLS identity refused");
  }
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  // The port in the address is 0, which lets the system choose a free one; getsockname then reads
  // it back for origin and port.
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listener_, 16) != 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
    throw std::runtime_error("fake server: cannot listen on 127.0.0.1");
  port_ = ntohs(addr.sin_port);
  // Started last, because the loop uses the listening socket and the TLS context at once.
  acceptor_ = std::thread([this] { accept_loop(); });
}

FakeHttpServer::~FakeHttpServer() {
  stop_.store(true);
  // The accepting thread must end first; after that nothing adds to the thread list and the
  // listening socket is no longer in use.
  acceptor_.join();
  ::close(listener_);
  std::vector<std::thread> threads;
  {
    std::lock_guard guard(lock_);
    threads.swap(threads_);
  }
  // Joined without holding the lock, since a serving thread may still need it to record its
  // request.
  for (std::thread& t : threads) t.join();
}

std::string FakeHttpServer::origin() const {
  return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_);
}

void FakeHttpServer::set_handler(std::function<FakeResponse(const RecordedRequest&)> handler) {
  std::lock_guard guard(lock_);
  handler_ = std::move(handler);
}

std::vector<RecordedRequest> FakeHttpServer::requests() {
  std::lock_guard guard(lock_);
  return requests_;
}

void FakeHttpServer::accept_loop() {
  while (!stop_.load()) {
    pollfd p{listener_, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) continue;
    int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    std::lock_guard guard(lock_);
    // Finished threads stay in the list until the destructor joins them.
    threads_.emplace_back([this, fd] { serve(fd); });
  }
}

void FakeHttpServer::serve(int fd) {
  Connection c{fd, nullptr, stop_};
  if (tls_) {
    c.ssl = SSL_new(tls_->ctx);
    SSL_set_fd(c.ssl, fd);
    if (SSL_accept(c.ssl) != 1) return;  // e.g. the client refused the certificate
  }
  // The request: head up to the blank line, then Content-Length bytes.
  std::string in;
  char buf[4096];
  size_t head_end;
  // A read may return the head in fragments or run on into the body, so the whole buffer is
  // searched again after each one.
  while ((head_end = in.find("\r\n\r\n")) == std::string::npos) {
    long n = c.read_some(buf, sizeof buf);
    if (n <= 0) return;
    in.append(buf, static_cast<size_t>(n));
  }
  RecordedRequest request;
  std::string_view head(in.data(), head_end);
  size_t line_end = head.find("\r\n");
  std::string_view first = head.substr(0, line_end);
  // For "GET /x HTTP/1.1" the spaces are at 3 and 6, so the target starts at 4 and has 6 - 3 - 1 =
  // 2 characters.
  size_t sp1 = first.find(' '), sp2 = first.rfind(' ');
  request.method = first.substr(0, sp1);
  request.target = first.substr(sp1 + 1, sp2 - sp1 - 1);
  size_t at = line_end == std::string_view::npos ? head.size() : line_end + 2;
  while (at < head.size()) {
    size_t end = head.find("\r\n", at);
    if (end == std::string_view::npos) end = head.size();
    std::string_view line = head.substr(at, end - at);
    size_t colon = line.find(':');
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    request.headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
    at = end + 2;
  }
  size_t length = request.header("content-length").empty() ? 0 : std::stoul(request.header("content-length"));
  // Whatever arrived behind the blank line already belongs to the body; the loop fetches only the
  // remainder. A request cut off before its full length is not recorded.
  request.body = in.substr(head_end + 4);
  while (request.body.size() < length) {
    long n = c.read_some(buf, sizeof buf);
    if (n <= 0) return;
    request.body.append(buf, static_cast<size_t>(n));
  }

  FakeResponse response;
  {
    // The handler runs under this lock, so calls to it never overlap. It must not call requests or
    // set_handler, which would wait for the same lock forever.
    std::lock_guard guard(lock_);
    requests_.push_back(request);
    if (handler_) response = handler_(request);
  }
  // The client sees silence until it gives up, the server stops or an hour passes.
  if (!response.answer) {
    c.pause(std::chrono::hours(1));
    return;
  }
  std::string out = "HTTP/1.1 " + std::to_string(response.status) + " " + reason(response.status) + "\r\n";
  for (const std::string& h : response.headers) out += h + "\r\n";
  // No Content-Length is added here, so unless the handler supplies one, the end of the connection
  // marks the end of the body.
  out += "Connection: close\r\n\r\n";
  if (!c.write_all(out)) return;
  for (const std::string& piece : response.pieces) {
    if ((response.gap.count() > 0 && !c.pause(response.gap)) || !c.write_all(piece)) {
      abandoned_.fetch_add(1);
      return;
    }
  }
  // A pause also fails when the server itself stops; checking the flag keeps that from being
  // counted as a client that left.
  if (response.hold_open && !c.pause(std::chrono::hours(1)) && !stop_.load()) abandoned_.fetch_add(1);
}

// Quoting escapes line breaks in the text, so the blank line at the end is the only one and closes
// the event.
std::string chat_delta_event(std::string_view text) {
  return "data: {\"id\":\"c1\",\"choices\":[{\"index\":0,\"delta\":{\"content\":" + json::quote(text) + "}}]}\n\n";
}

std::string anthropic_delta_event(std::string_view text) {
  return "event: content_block_delta\ndata: {\"type\":\"content_block_delta\",\"index\":0,\"delta\":{\"type\":"
         "\"text_delta\",\"text\":" +
         json::quote(text) + "}}\n\n";
}

}  // namespace quillnest::testing
