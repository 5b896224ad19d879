// URLs by the WHATWG URL Standard: the parsed record, its serialisation,
// and the parser with the messages the program shows for a refused input.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quillnest::url {

inline constexpr const char* kEmptyHost = "empty host";
inline constexpr const char* kInvalidInternationalDomainName = "invalid international domain name";
inline constexpr const char* kInvalidPort = "invalid port number";
inline constexpr const char* kInvalidIpv4Address = "invalid IPv4 address";
inline constexpr const char* kInvalidIpv6Address = "invalid IPv6 address";
inline constexpr const char* kInvalidDomainCharacter = "invalid domain character";
inline constexpr const char* kRelativeUrlWithoutBase = "relative URL without a base";
inline constexpr const char* kRelativeUrlWithCannotBeABaseBase = "relative URL with a cannot-be-a-base base";
inline constexpr const char* kOverflow = "URLs more than 4 GB are not supported";

// A refused input; what() is one of the texts above.
class ParseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Url {
  std::string scheme;  // lower case, without ":"
  std::string username;
  std::string password;
  std::optional<std::string> host;  // serialised; "" for an empty host
  std::optional<std::uint16_t> port;  // none for the scheme's default port
  std::optional<std::string> opaque_path;  // set for URLs like "mailto:x"
  std::vector<std::string> path;           // segments, when the path is not opaque
  std::optional<std::string> query;
  std::optional<std::string> fragment;

  // http, https, ws, wss, ftp and file.
  bool is_special() const;
  // The path as text: the opaque path, or "/" before each segment.
  std::string pathname() const;
  std::string href() const;
};

bool is_special_scheme(std::string_view scheme);

// Parses `input` (UTF-8), relative to `base` when one is given. Throws
// ParseError.
Url parse(std::string_view input, const Url* base = nullptr);

}  // namespace quillnest::url
