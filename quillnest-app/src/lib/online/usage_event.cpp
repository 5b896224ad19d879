#include "online/usage_event.hpp"

#include "json/json.hpp"
#include "net/http.hpp"

namespace quillnest::online {

std::uint64_t unix_millis(std::chrono::system_clock::time_point t) {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
  return ms > 0 ? static_cast<std::uint64_t>(ms) : 0;
}

std::string write_usage_event(std::string_view anon_id, std::string_view event, std::uint64_t ts,
                              std::string_view version) {
  std::string out = "{\"anonId\":";
  json::write_string(out, anon_id);
  out += ",\"event\":";
  json::write_string(out, event);
  out += ",\"ts\":";
  out += std::to_string(ts);
  out += ",\"version\":";
  json::write_string(out, version);
  out += '}';
  return out;
}

void post_usage_event(const std::string& url, const std::string& body, std::chrono::milliseconds limit) {
  net::HttpRequest request;
  request.method = "POST";
  request.url = url;
  request.headers = {"content-type: application/json"};
  request.body = body;
  request.total_limit = limit;
  try {
    net::Transfer transfer;
    // Stopping at the head releases the response without reading its body.
    (void)transfer.run(request, {[](long) { return false; }, nullptr});
  } catch (const std::exception&) {
    // A transfer that cannot even be made is a failed send like any other.
  }
}

}  // namespace quillnest::online
