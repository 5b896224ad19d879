// Transfers over libcurl: the only code that links it.
#include <curl/curl.h>
#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "net/curl_library.hpp"

namespace quillnest::net {

// One transfer's handles, kept from run to run of the same Transfer.
struct CurlTransfer {
  // Kept between runs because the multi handle owns the connection pool: a later run to the same
  // host can reuse an open connection.
  CURLM* multi = nullptr;
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  curl_slist* connect_to = nullptr;
  char error[CURL_ERROR_SIZE] = {};

  // The easy handle goes first, since it still points at the two lists and at the error buffer.
  ~CurlTransfer() {
    if (easy) curl_easy_cleanup(easy);
    if (multi) curl_multi_cleanup(multi);
    curl_slist_free_all(headers);
    curl_slist_free_all(connect_to);
  }
};

namespace {

void global_init() {
  static std::once_flag once;
  // If the start fails, the exception leaves the flag unset, so the next call tries again.
  std::call_once(once, [] {
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) throw std::runtime_error("libcurl failed to start");
  });
}

// Copies the lines into a libcurl list that the caller must free. No lines give a null list, which
// run_transfer takes to mean that there is nothing to set.
curl_slist* to_slist(const std::vector<std::string>& lines) {
  curl_slist* list = nullptr;
  for (const std::string& line : lines) {
    // A failed append returns null and leaves the old list intact, so the result goes to a
    // separate pointer and the old list can still be freed.
    curl_slist* next = curl_slist_append(list, line.c_str());
    if (!next) {
      curl_slist_free_all(list);
      throw std::bad_alloc();
    }
    list = next;
  }
  return list;
}

// What the libcurl callbacks of one run share.
struct RunState {
  CURL* easy;
  const ResponseSink* sink;
  bool head_arrived = false;
  // Set when a sink callback refused to go on. libcurl reports that as a write error, and this
  // flag lets run_transfer tell it from a real failure.
  bool stopped = false;
  bool follows_redirects = false;
  bool head_has_location = false;
  long status = 0;
};

// Receives one header line per call and reports only the final head to the sink. Returning less
// than n makes libcurl abort the transfer.
size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto* run = static_cast<RunState*>(user);
  size_t n = size * count;
  std::string_view line(data, n);
  // The data has no terminating null, so the length is checked before nine characters are
  // compared. Case is ignored because header names may come in any case.
  if (run->follows_redirects && line.size() > 9 && strncasecmp(line.data(), "location:", 9) == 0)
    run->head_has_location = true;
  // A blank line ends a head; interim 1xx heads are followed by the real one.
  if (line != "\r\n" && line != "\n") return n;
  long status = 0;
  curl_easy_getinfo(run->easy, CURLINFO_RESPONSE_CODE, &status);
  if (status >= 100 && status < 200) return n;
  // So is a redirect that libcurl is about to follow.
  const bool followed = run->follows_redirects && run->head_has_location && status >= 300 && status < 400;
  // Cleared at the end of a head so that a Location seen in one hop does not count for the next.
  // With redirects followed, a 302 with Location is passed over, while a 304 without one goes to
  // the sink.
  run->head_has_location = false;
  if (followed) return n;
  run->head_arrived = true;
  run->status = status;
  if (run->sink->on_head && !run->sink->on_head(status)) {
    run->stopped = true;
    return 0;
  }
  return n;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto* run = static_cast<RunState*>(user);
  size_t n = size * count;
  // A missing callback discards the body, and one that returns false stops the transfer.
  if (run->sink->on_body && !run->sink->on_body(std::string_view(data, n))) {
    run->stopped = true;
    return 0;
  }
  return n;
}

// The user's proxy exceptions with loopback added: a request to a local
// server never leaves the machine through a proxy.
std::string no_proxy_list() {
  std::string list = "localhost,127.0.0.0/8,::1";
  for (const char* name : {"no_proxy", "NO_PROXY"}) {
    if (const char* value = std::getenv(name); value && *value) {
      list += ',';
      list += value;
      break;
    }
  }
  return list;
}

// The unique_ptr frees whichever handle was made if the other one fails. On success ownership
// passes to the caller, who returns it through close_transfer.
CurlTransfer* open_transfer() {
  global_init();
  std::unique_ptr<CurlTransfer> transfer = std::make_unique<CurlTransfer>();
  transfer->multi = curl_multi_init();
  transfer->easy = curl_easy_init();
  if (!transfer->multi || !transfer->easy) throw std::runtime_error("libcurl could not make a transfer");
  return transfer.release();
}

void close_transfer(CurlTransfer* transfer) { delete transfer; }

// May be called from another thread while run_transfer polls. Set the cancelled flag first: the
// wake-up only ends the poll, and the loop then looks at the flag.
void wake_transfer(CurlTransfer& transfer) { curl_multi_wakeup(transfer.multi); }

// Runs one request to its end on the calling thread, calling the sink from inside
// curl_multi_perform. Each way out of the loop sets an outcome, then falls through to the handle's
// removal.
TransferResult run_transfer(CurlTransfer& transfer, const HttpRequest& request, const ResponseSink& sink,
                            const TransportOverrides& overrides, const std::atomic<bool>& cancelled) {
  CURL* easy = transfer.easy;
  RunState state{easy, &sink};
  state.follows_redirects = request.max_redirects > 0;

  std::vector<std::string> headers = request.headers;
  headers.push_back("Expect:");  // no 100-continue round trip before the body
  transfer.headers = to_slist(headers);
  transfer.connect_to = to_slist(overrides.connect_to);

  curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer.headers);
  if (request.method == "POST") {
    curl_easy_setopt(easy, CURLOPT_POST, 1L);
    // libcurl keeps this pointer without copying, so the request must outlive the run. The
    // explicit size below lets the body contain null bytes.
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.data());
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
  }
  if (!request.user_agent.empty()) curl_easy_setopt(easy, CURLOPT_USERAGENT, request.user_agent.c_str());
  // Keeps libcurl from using signals for timeouts, which would not suit a process with several
  // threads.
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer.error);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &state);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &state);

  // Transport rules of every transfer.
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  if (state.follows_redirects) {
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, static_cast<long>(request.max_redirects));
    // A redirect to plain http fails the transfer, even if the first URL was http itself.
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  } else {
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
  }
  const std::string no_proxy = no_proxy_list();
  curl_easy_setopt(easy, CURLOPT_NOPROXY, no_proxy.c_str());
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(easy, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
  if (!overrides.ca_pem.empty()) {
    // Copied by libcurl: the text itself is never written.
    curl_blob ca{const_cast<char*>(overrides.ca_pem.data()), overrides.ca_pem.size(), CURL_BLOB_COPY};
    curl_easy_setopt(easy, CURLOPT_CAINFO_BLOB, &ca);
  }
  if (transfer.connect_to) curl_easy_setopt(easy, CURLOPT_CONNECT_TO, transfer.connect_to);

  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  // A limit of zero or less means no limit, expressed as the latest possible time so that std::min
  // below needs no special case.
  auto deadline = [&](std::chrono::milliseconds limit) {
    return limit.count() > 0 ? start + limit : Clock::time_point::max();
  };
  const Clock::time_point total_end = deadline(request.total_limit);
  const Clock::time_point head_end = deadline(request.head_limit);

  TransferResult result;
  curl_multi_add_handle(transfer.multi, easy);
  for (;;) {
    if (cancelled.load()) {
      result.outcome = Outcome::Cancelled;
      break;
    }
    int running = 0;
    CURLMcode mc = curl_multi_perform(transfer.multi, &running);
    if (mc != CURLM_OK) {
      result.outcome = Outcome::Failed;
      result.error = curl_multi_strerror(mc);
      break;
    }
    bool finished = false;
    int queued = 0;
    while (CURLMsg* msg = curl_multi_info_read(transfer.multi, &queued)) {
      if (msg->msg != CURLMSG_DONE) continue;
      finished = true;
      CURLcode code = msg->data.result;
      // Checked before the code, because a refusal by the sink also arrives here as an error code.
      if (state.stopped) {
        result.outcome = Outcome::Stopped;
      } else if (code == CURLE_OK) {
        result.outcome = Outcome::Done;
      } else {
        result.outcome = Outcome::Failed;
        // The buffer holds the more detailed message when libcurl wrote one; otherwise the general
        // text for the code is used.
        result.error = transfer.error[0] ? transfer.error : curl_easy_strerror(code);
      }
    }
    if (finished) break;
    // Looked at again because the callbacks may have run for a while inside perform. A transfer
    // that has just finished keeps its own outcome, since that check comes first.
    if (cancelled.load()) {
      result.outcome = Outcome::Cancelled;
      break;
    }
    Clock::time_point now = Clock::now();
    // The head limit applies only until the final head arrives. With a head limit of 10 s and a
    // total limit of 60 s, the run ends at 10 s without a head, otherwise at 60 s.
    Clock::time_point next = std::min(total_end, state.head_arrived ? Clock::time_point::max() : head_end);
    if (now >= next) {
      result.outcome = Outcome::TimedOut;
      break;
    }
    // The cast rounds down, so one is added: 0.4 ms left becomes a wait of 1 ms rather than a busy
    // loop of zero waits.
    auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count() + 1;
    // Returns early on socket activity or wake_transfer. The cap of one second means cancellation
    // is noticed even without a wake-up.
    curl_multi_poll(transfer.multi, nullptr, 0, static_cast<int>(std::min<long long>(wait, 1000)), nullptr);
  }
  // Detaches the easy handle before `state`, which its callbacks point to, goes out of scope, and
  // leaves it ready to be added again.
  curl_multi_remove_handle(transfer.multi, easy);
  // Still 0 if no final head arrived.
  result.status = state.status;
  return result;
}

}  // namespace

}  // namespace quillnest::net

// The module's entry point: C linkage and default visibility keep the name findable by a loader.
// The table is static, so the pointer stays valid while the module is loaded.
extern "C" __attribute__((visibility("default"))) const quillnest::net::CurlLibrary* quillnest_net_library() {
  using namespace quillnest::net;
  // Filled by position, so the order must match the members of CurlLibrary.
  static const CurlLibrary library{CurlLibrary::kVersion, open_transfer, close_transfer, wake_transfer,
                                          run_transfer};
  return &library;
}
