// Outgoing HTTP(S) requests over libcurl, shared by every part of the program
// that talks to a server. libcurl comes from a module of the program
// (curl_library.hpp), opened with the first transfer. One transfer runs on the thread that calls `run`,
// through a multi handle of its own, so that another thread can cancel it at
// once; the head and the body are handed over as they arrive.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quillnest::net {

struct HttpRequest {
  std::string method = "GET";  // "GET" or "POST"
  std::string url;
  std::vector<std::string> headers;  // "name: value"
  std::string body;                  // sent with POST
  std::string user_agent;            // empty: no User-Agent header
  // Redirects followed, zero for none; a followed redirect stays on https.
  int max_redirects = 0;
  // Limits, zero for none: the whole transfer, and the wait for the
  // response head (status line and headers).
  std::chrono::milliseconds total_limit{0};
  std::chrono::milliseconds head_limit{0};
};

enum class Outcome {
  Done,       // the whole answer arrived
  Stopped,    // a callback asked to stop
  Cancelled,  // cancel() was called
  TimedOut,   // a limit of the request ran out
  Failed,     // no answer: connection, TLS or protocol failure
};

struct TransferResult {
  Outcome outcome = Outcome::Failed;
  long status = 0;    // the final response status, 0 before the head arrived
  std::string error;  // for Failed: libcurl's description, or why libcurl cannot be loaded
};

// Receives the response status once the head is in, then each piece of the
// body. Returning false ends the transfer with Outcome::Stopped.
struct ResponseSink {
  std::function<bool(long status)> on_head;
  std::function<bool(std::string_view bytes)> on_body;
};

class Transfer {
 public:
  Transfer();
  ~Transfer();
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  // Runs the request to its end on the calling thread. Once per transfer.
  TransferResult run(const HttpRequest& request, const ResponseSink& sink);

  // From any thread, before or during run: ends it with Outcome::Cancelled.
  void cancel();
  bool cancelled() const { return cancelled_.load(); }

 private:
  struct Handles;
  std::unique_ptr<Handles> handles_;
  std::atomic<bool> cancelled_{false};
};

// A whole answer in memory, for small answers.
struct HttpResponse {
  TransferResult result;
  std::string body;
};
HttpResponse fetch(const HttpRequest& request);

// Loopback hosts: "localhost", 127.0.0.0/8 and [::1] (as a URL serialises them).
bool is_loopback_host(std::string_view host);

}  // namespace quillnest::net
