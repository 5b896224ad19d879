#include "clip/socks_handshake.hpp"

#include <arpa/inet.h>

namespace quillnest::clip::socks {

namespace {

constexpr unsigned char kVersion = 5;
constexpr unsigned char kPasswordMethod = 0x02;
constexpr unsigned char kNoAcceptable = 0xFF;
constexpr unsigned char kPasswordVersion = 0x01;
constexpr unsigned char kConnect = 0x01;
constexpr unsigned char kIpv4 = 0x01, kDomain = 0x03, kIpv6 = 0x04;

unsigned char at(std::string_view s, std::size_t i) { return static_cast<unsigned char>(s[i]); }

Request bad(Reply code) {
  Request r;
  r.state = Parse::Bad;
  r.refusal = code;
  return r;
}

}  // namespace

Greeting read_greeting(std::string_view in) {
  Greeting g;
  if (in.size() < 2) return g;
  if (at(in, 0) != kVersion) {
    g.state = Parse::Bad;
    return g;
  }
  const std::size_t count = at(in, 1);
  if (in.size() < 2 + count) return g;
  for (std::size_t i = 0; i < count; ++i)
    if (at(in, 2 + i) == kPasswordMethod) g.password = true;
  g.state = Parse::Done;
  g.used = 2 + count;
  return g;
}

std::string method_reply(bool accepted) {
  return {static_cast<char>(kVersion), static_cast<char>(accepted ? kPasswordMethod : kNoAcceptable)};
}

Credentials read_credentials(std::string_view in) {
  Credentials c;
  if (in.size() < 2) return c;
  if (at(in, 0) != kPasswordVersion) {
    c.state = Parse::Bad;
    return c;
  }
  const std::size_t user_size = at(in, 1);
  if (in.size() < 3 + user_size) return c;
  const std::size_t password_size = at(in, 2 + user_size);
  const std::size_t end = 3 + user_size + password_size;
  if (in.size() < end) return c;
  c.user.assign(in.substr(2, user_size));
  c.password.assign(in.substr(3 + user_size, password_size));
  c.state = Parse::Done;
  c.used = end;
  return c;
}

std::string credentials_reply(bool accepted) {
  return {static_cast<char>(kPasswordVersion), static_cast<char>(accepted ? 0 : 1)};
}

Request read_request(std::string_view in) {
  Request r;
  if (in.size() < 5) return r;  // up to the first byte of the address
  if (at(in, 0) != kVersion || at(in, 2) != 0) return bad(Reply::GeneralFailure);
  if (at(in, 1) != kConnect) return bad(Reply::CommandNotSupported);
  std::size_t address_size = 0, start = 4;
  switch (at(in, 3)) {
    case kIpv4: address_size = 4; break;
    case kIpv6: address_size = 16; break;
    case kDomain:
      address_size = at(in, 4);
      start = 5;
      if (address_size == 0) return bad(Reply::GeneralFailure);
      break;
    default: return bad(Reply::AddressNotSupported);
  }
  const std::size_t end = start + address_size;
  if (in.size() < end + 2) return r;
  if (at(in, 3) == kDomain) {
    r.host.assign(in.substr(start, address_size));
    if (r.host.find('\0') != std::string::npos) return bad(Reply::GeneralFailure);
  } else {
    char text[INET6_ADDRSTRLEN];
    inet_ntop(at(in, 3) == kIpv4 ? AF_INET : AF_INET6, in.data() + start, text, sizeof text);
    r.host = text;
  }
  r.port = (static_cast<unsigned>(at(in, end)) << 8) | at(in, end + 1);
  if (r.port == 0) return bad(Reply::GeneralFailure);
  r.state = Parse::Done;
  r.used = end + 2;
  return r;
}

std::string request_reply(Reply code) {
  // Version, code, reserved, an IPv4 bound address 0.0.0.0 and port 0.
  std::string out = {static_cast<char>(kVersion), static_cast<char>(code), 0, static_cast<char>(kIpv4)};
  out.append(6, '\0');
  return out;
}

}  // namespace quillnest::clip::socks
