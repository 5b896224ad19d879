#include "online/update_check.hpp"

#include "ipc/request.hpp"
#include "json/decode.hpp"
#include "json/json.hpp"
#include "net/http.hpp"
#include "online/endpoints.hpp"

namespace quillnest::online {

namespace {

std::optional<std::string> optional_text(json::Value* v) {
  if (!v || v->is_null()) return std::nullopt;
  return json::take_string(*v);
}

void write_optional(std::string& out, const std::optional<std::string>& text) {
  if (text) {
    json::write_string(out, *text);
  } else {
    out += "null";
  }
}

std::string sending_failed(const std::string& url, std::string_view cause) {
  std::string text = "error sending request for url (" + url + ")";
  if (!cause.empty()) text += ": " + std::string(cause);
  return text;
}

std::string body_failed(const std::string& url) { return "error decoding response body for url (" + url + ")"; }

}  // namespace

std::optional<RemoteRelease> decode_remote_release(std::string_view body) {
  try {
    json::Value doc = json::parse(body);
    json::RecordFields fields(doc, "struct RemoteRelease", {"version", "url", "notes", "pubDate", "platforms"});
    RemoteRelease release;
    release.version = json::take_string(fields.required(0));
    release.url = optional_text(fields.get(1));
    release.notes = optional_text(fields.get(2));
    release.pub_date = optional_text(fields.get(3));
    if (json::Value* platforms = fields.get(4); platforms && !platforms->is_null()) {
      std::map<std::string, std::string> links;
      for (const json::Member& m : json::expect_map(*platforms)) links[m.first] = json::expect_string(m.second);
      release.platforms = std::move(links);
    }
    return release;
  } catch (const json::ParseError&) {
  } catch (const json::DecodeError&) {
  }
  return std::nullopt;
}

void platform_url_override(RemoteRelease& release, std::string_view platform) {
  if (!release.platforms) return;
  if (auto it = release.platforms->find(std::string(platform)); it != release.platforms->end()) release.url = it->second;
}

std::string write_update_info(const RemoteRelease& release) {
  std::string out = "{\"version\":";
  json::write_string(out, release.version);
  out += ",\"url\":";
  write_optional(out, release.url);
  out += ",\"notes\":";
  write_optional(out, release.notes);
  out += ",\"pubDate\":";
  write_optional(out, release.pub_date);
  out += '}';
  return out;
}

std::string fetch_latest_release(const std::string& origin) {
  net::HttpRequest request;
  request.url = manifest_url({origin, {}});
  request.user_agent = kUpdateUserAgent;
  request.total_limit = time_limits().update_check;
  request.max_redirects = kUpdateRedirects;

  std::string body;
  bool success_status = false;
  bool too_large = false;
  net::ResponseSink sink{
      [&](long status) {
        success_status = status >= 200 && status <= 299;
        return success_status;  // any other answer is not read
      },
      [&](std::string_view bytes) {
        if (body.size() + bytes.size() > kManifestLimit) {
          too_large = true;
          return false;
        }
        body.append(bytes);
        return true;
      }};

  net::TransferResult result;
  try {
    net::Transfer transfer;
    result = transfer.run(request, sink);
  } catch (const std::exception& e) {
    throw ipc::CommandError(e.what());
  }
  const bool head_arrived = result.status != 0;
  if (!head_arrived) {
    throw ipc::CommandError(
        sending_failed(request.url, result.outcome == net::Outcome::TimedOut ? "operation timed out" : result.error));
  }
  if (!success_status) return "null";
  if (result.outcome != net::Outcome::Done || too_large) throw ipc::CommandError(body_failed(request.url));

  std::optional<RemoteRelease> release = decode_remote_release(body);
  if (!release) throw ipc::CommandError(body_failed(request.url));
  platform_url_override(*release, kPlatformName);
  return write_update_info(*release);
}

}  // namespace quillnest::online
