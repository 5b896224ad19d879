#include "clip/clip_url_guard.hpp"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>

namespace quillnest::clip {

namespace {

constexpr const char* kNotHttpText = "仅支持 http/https 公开链接";
constexpr const char* kPrivateText = "私有/内网地址被拒绝";

}  // namespace

ClipUrlError::ClipUrlError(Kind kind, const std::string& text) : std::runtime_error(text), kind_(kind) {}

ClipUrlError ClipUrlError::invalid(std::string_view cause) {
  return ClipUrlError(Kind::Invalid, "链接不合法: " + std::string(cause));
}
ClipUrlError ClipUrlError::not_http() { return ClipUrlError(Kind::NotHttp, kNotHttpText); }
ClipUrlError ClipUrlError::private_address() { return ClipUrlError(Kind::Private, kPrivateText); }

std::vector<IpAddress> resolve_with_system(const std::string& name) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  std::vector<IpAddress> out;
  if (getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0) return out;
  for (addrinfo* ai = found; ai; ai = ai->ai_next) {
    if (ai->ai_family == AF_INET) {
      const auto* p = reinterpret_cast<const unsigned char*>(&reinterpret_cast<sockaddr_in*>(ai->ai_addr)->sin_addr);
      out.emplace_back(p, p + 4);
    } else if (ai->ai_family == AF_INET6) {
      const auto* p = reinterpret_cast<const unsigned char*>(&reinterpret_cast<sockaddr_in6*>(ai->ai_addr)->sin6_addr);
      out.emplace_back(p, p + 16);
    }
  }
  freeaddrinfo(found);
  return out;
}

url::Url check_clip_url(std::string_view text, const HostResolver& resolve) {
  url::Url parsed;
  try {
    parsed = url::parse(text);
  } catch (const url::ParseError& e) {
    throw ClipUrlError::invalid(e.what());
  }
  if (parsed.scheme != "http" && parsed.scheme != "https") throw ClipUrlError::not_http();
  if (!parsed.host || parsed.host->empty()) throw ClipUrlError::invalid(kMissingHost);

  // The parser has written every address in one canonical form, so a host
  // that is no address literal is a domain name.
  clip_destination(*parsed.host, parsed.port.value_or(parsed.scheme == "https" ? 443 : 80), resolve);
  return parsed;
}

std::vector<IpAddress> clip_destination(std::string_view host, unsigned port, const HostResolver& resolve,
                                        std::span<const std::string> allowed) {
  auto permitted = [&](const IpAddress& address) {
    if (is_public_address(address)) return true;
    if (allowed.empty()) return false;
    char text[INET6_ADDRSTRLEN];
    inet_ntop(address.size() == 4 ? AF_INET : AF_INET6, address.data(), text, sizeof text);
    return std::find(allowed.begin(), allowed.end(), host_and_port(text, port)) != allowed.end();
  };
  if (std::optional<IpAddress> literal = ip_literal(host)) {
    if (!permitted(*literal)) throw ClipUrlError::private_address();
    return {*literal};
  }
  std::string name(host);
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  if (name.empty()) throw ClipUrlError::invalid(kMissingHost);
  if (is_local_name(name)) throw ClipUrlError::private_address();
  std::vector<IpAddress> answers = resolve(name);
  if (answers.empty()) throw ClipUrlError::invalid(kUnresolvedHost);
  if (!std::all_of(answers.begin(), answers.end(), permitted)) throw ClipUrlError::private_address();
  return answers;
}

}  // namespace quillnest::clip
