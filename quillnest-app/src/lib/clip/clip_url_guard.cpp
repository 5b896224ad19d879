#include "clip/clip_url_guard.hpp"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>

namespace quillnest::clip {

namespace {

constexpr const char* kNotHttpText = "仅支持 http/https 公开链接";
constexpr const char* kPrivateText = "私有/内网地址被拒绝";

bool ends_with(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// Names that only this machine or its own network answers for.
bool is_local_name(std::string_view host) {
  if (ends_with(host, ".")) host.remove_suffix(1);
  if (host.find('.') == std::string_view::npos) return true;  // single label, "localhost" among them
  return ends_with(host, ".localhost") || ends_with(host, ".local") || ends_with(host, ".internal");
}

}  // namespace

ClipUrlError::ClipUrlError(Kind kind, const std::string& text) : std::runtime_error(text), kind_(kind) {}

ClipUrlError ClipUrlError::invalid(std::string_view cause) {
  return ClipUrlError(Kind::Invalid, "链接不合法: " + std::string(cause));
}
ClipUrlError ClipUrlError::not_http() { return ClipUrlError(Kind::NotHttp, kNotHttpText); }
ClipUrlError ClipUrlError::private_address() { return ClipUrlError(Kind::Private, kPrivateText); }

bool is_public_ipv4(const unsigned char a[4]) {
  const unsigned b0 = a[0], b1 = a[1], b2 = a[2];
  if (b0 == 0 || b0 == 10 || b0 == 127 || b0 >= 224) return false;  // this network, private, loopback, multicast and reserved
  if (b0 == 100 && (b1 & 0xC0) == 64) return false;                 // shared address space 100.64/10
  if (b0 == 169 && b1 == 254) return false;                         // link-local
  if (b0 == 172 && (b1 & 0xF0) == 16) return false;                 // 172.16/12
  if (b0 == 192 && b1 == 0 && b2 == 0) return false;                // protocol assignments 192.0.0/24
  if (b0 == 192 && b1 == 168) return false;
  if (b0 == 198 && (b1 & 0xFE) == 18) return false;                 // benchmarking 198.18/15
  return true;
}

bool is_public_ipv6(const unsigned char a[16]) {
  static constexpr unsigned char kMappedPrefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
  static constexpr unsigned char kNat64Prefix[12] = {0, 0x64, 0xFF, 0x9B, 0, 0, 0, 0, 0, 0, 0, 0};
  static constexpr unsigned char kZero[12] = {};
  // IPv4-mapped, NAT64 and the old IPv4-compatible form (which holds :: and
  // ::1) reach the IPv4 address in their last four bytes.
  if (std::memcmp(a, kMappedPrefix, 12) == 0 || std::memcmp(a, kNat64Prefix, 12) == 0 ||
      std::memcmp(a, kZero, 12) == 0)
    return is_public_ipv4(a + 12);
  if ((a[0] & 0xFE) == 0xFC) return false;                    // unique local fc00::/7
  if (a[0] == 0xFE && (a[1] & 0xC0) == 0x80) return false;    // link-local fe80::/10
  if (a[0] == 0xFE && (a[1] & 0xC0) == 0xC0) return false;    // site-local fec0::/10
  if (a[0] == 0xFF) return false;                             // multicast
  return true;
}

bool is_public_address(const IpAddress& address) {
  if (address.size() == 4) return is_public_ipv4(address.data());
  if (address.size() == 16) return is_public_ipv6(address.data());
  return false;
}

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

  // The parser has written every address in one canonical form: dotted
  // decimal, or bracketed IPv6. Anything else is a domain name.
  const std::string& host = *parsed.host;
  unsigned char bytes[16];
  if (host.front() == '[') {
    std::string inner = host.substr(1, host.size() - 2);
    if (inet_pton(AF_INET6, inner.c_str(), bytes) != 1) throw ClipUrlError::invalid(url::kInvalidIpv6Address);
    if (!is_public_ipv6(bytes)) throw ClipUrlError::private_address();
    return parsed;
  }
  if (inet_pton(AF_INET, host.c_str(), bytes) == 1) {
    if (!is_public_ipv4(bytes)) throw ClipUrlError::private_address();
    return parsed;
  }
  if (is_local_name(host)) throw ClipUrlError::private_address();

  std::vector<IpAddress> answers = resolve(host);
  if (answers.empty()) throw ClipUrlError::invalid(kUnresolvedHost);
  if (!std::all_of(answers.begin(), answers.end(), is_public_address)) throw ClipUrlError::private_address();
  return parsed;
}

}  // namespace quillnest::clip
