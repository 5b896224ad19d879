// A scripted HTTP/1.1 server on 127.0.0.1, over plain TCP or TLS, for tests
// of the program's outgoing requests. It records every request and answers
// each one as the test's handler says: a head, then body pieces written one
// by one (with a pause before each, so that they arrive apart), then it
// closes the connection or holds it open.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "support/test_tls.hpp"

namespace quillnest::testing {

struct RecordedRequest {
  std::string method;
  std::string target;
  std::vector<std::pair<std::string, std::string>> headers;  // as sent
  std::string body;

  // The value of the first header with this name (any case), or "".
  std::string header(std::string_view name) const;
};

struct FakeResponse {
  int status = 200;
  std::vector<std::string> headers;  // extra "Name: value" lines
  std::vector<std::string> pieces;   // the body, each piece written on its own
  std::chrono::milliseconds gap{0};  // pause before each piece
  bool answer = true;                // false: read the request, never answer
  bool hold_open = false;            // after the pieces, wait for the client to go
};

class FakeHttpServer {
 public:
  // Plain HTTP, or HTTPS with this identity's certificate.
  explicit FakeHttpServer(const TlsIdentity* tls = nullptr);
  ~FakeHttpServer();
  FakeHttpServer(const FakeHttpServer&) = delete;
  FakeHttpServer& operator=(const FakeHttpServer&) = delete;

  std::uint16_t port() const { return port_; }
  std::string origin() const;  // "http://127.0.0.1:port" or "https://..."

  void set_handler(std::function<FakeResponse(const RecordedRequest&)> handler);
  std::vector<RecordedRequest> requests();
  // Connections whose client went away while they were being answered.
  int abandoned() const { return abandoned_.load(); }

 private:
  struct Tls;
  struct Connection;
  void accept_loop();
  void serve(int fd);

  std::unique_ptr<Tls> tls_;
  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> abandoned_{0};
  std::mutex lock_;
  std::function<FakeResponse(const RecordedRequest&)> handler_;
  std::vector<RecordedRequest> requests_;
  std::vector<std::thread> threads_;
  std::thread acceptor_;
};

// A server-sent-events line of a chat-completions stream carrying `text`.
std::string chat_delta_event(std::string_view text);
// The same for Anthropic's messages stream.
std::string anthropic_delta_event(std::string_view text);

}  // namespace quillnest::testing
