// Which hosts count as this machine or its own network, and what a clip
// page may load. Plain C++ over the C library only: the clip pages' web
// process module is built from this same file.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillnest::clip {

// One address: 4 bytes (IPv4) or 16 bytes (IPv6), network order.
using IpAddress = std::vector<unsigned char>;

bool is_public_ipv4(const unsigned char address[4]);
bool is_public_ipv6(const unsigned char address[16]);
bool is_public_address(const IpAddress& address);

// Names that only this machine or its own network answers for: single
// labels ("localhost" among them), *.localhost, *.local and *.internal, with
// or without one trailing dot.
bool is_local_name(std::string_view host);

// The address a host names literally: dotted-decimal IPv4, or IPv6 with or
// without its brackets; none for a domain name.
std::optional<IpAddress> ip_literal(std::string_view host);

// "host:port" as the clip rules compare it, IPv6 hosts in brackets.
std::string host_and_port(std::string_view host, unsigned port);

// Whether a page of a clip view may send a request of `scheme` to `host` and
// `port` (canonical, as the web view writes them). Data, blob, about and the
// clip result scheme stay inside the view; http and https may go out unless
// the host names a non-public address or a local name (names are resolved
// and judged where the connection is made). `allowed` lists "host:port"
// destinations that count as public anyway; only tests name any.
bool clip_request_allowed(std::string_view scheme, std::string_view host, unsigned port,
                          std::span<const std::string> allowed = {});

}  // namespace quillnest::clip
