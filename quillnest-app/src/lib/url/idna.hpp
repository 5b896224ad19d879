// Domain names to their ASCII form by UTS #46, as URLs need it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillnest::url {

// The standard's "domain to ASCII" without strictness: nontransitional
// mapping, bidi and joiner checks, no hyphen, STD3 or length rules. None when
// the name is refused or maps to nothing. `domain` is UTF-8; ill-formed
// bytes count as U+FFFD, which no domain may hold.
std::optional<std::string> domain_to_ascii(std::string_view domain);

}  // namespace quillnest::url
