#include "clip/address_rules.hpp"

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace quillnest::clip {

namespace {

bool ends_with(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// One block of addresses, "address/bits" read once.
struct Block {
  unsigned char prefix[16] = {};
  unsigned bits = 0;

  Block(int family, const char* cidr) {
    std::string text(cidr);
    const std::size_t slash = text.find('/');
    bits = static_cast<unsigned>(std::stoul(text.substr(slash + 1)));
    ::inet_pton(family, text.substr(0, slash).c_str(), prefix);
  }

  bool holds(const unsigned char* a) const {
    const unsigned whole = bits / 8, rest = bits % 8;
    if (std::memcmp(a, prefix, whole) != 0) return false;
    const auto mask = static_cast<unsigned char>(0xFF << (8 - rest));
    return rest == 0 || (a[whole] & mask) == (prefix[whole] & mask);
  }
};

std::vector<Block> blocks(int family, std::initializer_list<const char*> cidrs) {
  std::vector<Block> out;
  for (const char* cidr : cidrs) out.emplace_back(family, cidr);
  return out;
}

bool any_holds(const std::vector<Block>& list, const unsigned char* a) {
  return std::any_of(list.begin(), list.end(), [a](const Block& b) { return b.holds(a); });
}

// The blocks of the IANA special-purpose registries (globally reachable
// anycast services among them: none serves a page), multicast, and the
// blocks that carry an IPv4 address, which are judged by it.
const std::vector<Block>& reserved_ipv4() {
  static const auto* list = new std::vector<Block>(blocks(
      AF_INET, {"0.0.0.0/8", "10.0.0.0/8", "100.64.0.0/10", "127.0.0.0/8", "169.254.0.0/16", "172.16.0.0/12",
                "192.0.0.0/24", "192.0.2.0/24", "192.31.196.0/24", "192.52.193.0/24", "192.88.99.0/24",
                "192.168.0.0/16", "192.175.48.0/24", "198.18.0.0/15", "198.51.100.0/24", "203.0.113.0/24",
                "224.0.0.0/4", "240.0.0.0/4"}));
  return *list;
}

const std::vector<Block>& reserved_ipv6() {
  static const auto* list = new std::vector<Block>(blocks(
      AF_INET6, {"64:ff9b:1::/48", "100::/64", "100:0:0:1::/64", "2001::/23", "2001:db8::/32", "2620:4f:8000::/48",
                 "3fff::/20", "5f00::/16", "fc00::/7", "fe80::/10", "fec0::/10", "ff00::/8"}));
  return *list;
}

// IPv4-mapped, IPv4-translated, IPv4-compatible (which holds :: and ::1),
// NAT64 (the well-known prefix, and the local-use one in its /96 form) hold
// the address in their last four bytes; 6to4 in bytes 2 to 5.
struct Carrier {
  Block block;
  int at;
};

const std::vector<Carrier>& ipv4_carriers() {
  static const auto* list = new std::vector<Carrier>{
      {{AF_INET6, "::ffff:0:0/96"}, 12},  {{AF_INET6, "::ffff:0:0:0/96"}, 12}, {{AF_INET6, "::/96"}, 12},
      {{AF_INET6, "64:ff9b::/96"}, 12},   {{AF_INET6, "64:ff9b:1::/96"}, 12},  {{AF_INET6, "2002::/16"}, 2}};
  return *list;
}

}  // namespace

bool is_public_ipv4(const unsigned char a[4]) { return !any_holds(reserved_ipv4(), a); }

bool is_public_ipv6(const unsigned char a[16]) {
  for (const Carrier& c : ipv4_carriers())
    if (c.block.holds(a)) return is_public_ipv4(a + c.at);
  // Teredo (2001::/32) tunnels to its server in bytes 4 to 7 and to its
  // client, inverted, in the last four.
  static const Block teredo(AF_INET6, "2001::/32");
  if (teredo.holds(a)) {
    const unsigned char client[4] = {static_cast<unsigned char>(~a[12]), static_cast<unsigned char>(~a[13]),
                                     static_cast<unsigned char>(~a[14]), static_cast<unsigned char>(~a[15])};
    return is_public_ipv4(a + 4) && is_public_ipv4(client);
  }
  return !any_holds(reserved_ipv6(), a);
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
