// The host of a URL: domain, IPv4 or IPv6 address, or an opaque host.
#pragma once

#include <string>
#include <string_view>

namespace quillnest::url {

// Parses a host as it appears in a URL and returns its serialisation:
// a lower-case ASCII domain, a dotted IPv4 address, "[" + compressed IPv6 +
// "]", or for `opaque` (non-special schemes) the percent-encoded text.
// Throws ParseError with the parser's message.
std::string parse_host(std::string_view input, bool opaque);

}  // namespace quillnest::url
