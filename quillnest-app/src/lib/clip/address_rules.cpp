#include "clip/address_rules.hpp"

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>

namespace quillnest::clip {

namespace {

bool ends_with(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

}  // namespace

bool is_public_ipv4(const unsigned char a[4]) {
  const unsigned b0 = a[0], b1 = a[1], b2 = a[2];
  if (b0 == 0 || b0 == 10 || b0 == 127 || b0 >= 224) return false;  // this network, private, loopback, multicast and reserved
  if (b0 == 100 && (b1 & 0xC0) == 64) return false;                 // shared address space 100.64/10
  if (b0 == 169 && b1 == 254) return false;                         // link-local
  if (b0 == 172 && (b1 & 0xF0) == 16) return false;                 // 172.16/12
  if (b0 == 192 && b1 == 0 && b2 == 0) return false;                // protocol assignments 192.0.0/24
  if (b0 == 192 && b1 == 168) return false;
  if (b0 == 198 && (b1 & 0xFE) == 18) return false;                 // benchmarking 198.18/15
  // Documentation ranges: never routed on the internet.
  if ((b0 == 192 && b1 == 0 && b2 == 2) || (b0 == 198 && b1 == 51 && b2 == 100) || (b0 == 203 && b1 == 0 && b2 == 113))
    return false;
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
  // 6to4 (2002::/16) tunnels to the IPv4 address in bytes 2 to 5; Teredo
  // (2001::/32) to its server in bytes 4 to 7 and its client, inverted, in
  // the last four.
  if (a[0] == 0x20 && a[1] == 0x02) return is_public_ipv4(a + 2);
  if (a[0] == 0x20 && a[1] == 0x01 && a[2] == 0 && a[3] == 0) {
    const unsigned char client[4] = {static_cast<unsigned char>(~a[12]), static_cast<unsigned char>(~a[13]),
                                     static_cast<unsigned char>(~a[14]), static_cast<unsigned char>(~a[15])};
    return is_public_ipv4(a + 4) && is_public_ipv4(client);
  }
  static constexpr unsigned char kDocumentation[4] = {0x20, 0x01, 0x0D, 0xB8};
  static constexpr unsigned char kDiscard[8] = {0x01, 0, 0, 0, 0, 0, 0, 0};
  if (std::memcmp(a, kDocumentation, 4) == 0) return false;   // documentation 2001:db8::/32
  if (std::memcmp(a, kDiscard, 8) == 0) return false;         // discard-only 100::/64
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

bool is_local_name(std::string_view host) {
  if (ends_with(host, ".")) host.remove_suffix(1);
  if (host.find('.') == std::string_view::npos) return true;
  return ends_with(host, ".localhost") || ends_with(host, ".local") || ends_with(host, ".internal");
}

std::optional<IpAddress> ip_literal(std::string_view host) {
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  std::string text(host);
  unsigned char bytes[16];
  if (inet_pton(AF_INET, text.c_str(), bytes) == 1) return IpAddress(bytes, bytes + 4);
  if (inet_pton(AF_INET6, text.c_str(), bytes) == 1) return IpAddress(bytes, bytes + 16);
  return std::nullopt;
}

std::string host_and_port(std::string_view host, unsigned port) {
  std::string out;
  const bool bare_ipv6 = host.find(':') != std::string_view::npos && host.front() != '[';
  if (bare_ipv6) out += '[';
  out += host;
  if (bare_ipv6) out += ']';
  return out + ":" + std::to_string(port);
}

bool clip_request_allowed(std::string_view scheme, std::string_view host, unsigned port,
                          std::span<const std::string> allowed) {
  if (scheme == "data" || scheme == "blob" || scheme == "about" || scheme == "clip") return true;
  if (scheme != "http" && scheme != "https") return false;
  if (host.empty()) return false;
  if (std::find(allowed.begin(), allowed.end(), host_and_port(host, port)) != allowed.end()) return true;
  if (std::optional<IpAddress> address = ip_literal(host)) return is_public_address(*address);
  return !is_local_name(host);
}

}  // namespace quillnest::clip
