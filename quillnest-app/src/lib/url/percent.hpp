// Percent-encoding of URL components, byte by byte over UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace quillnest::url {

// The standard's percent-encode sets, each a superset of the one before
// it, except that the special-query set only adds "'" to the query set.
enum class EncodeSet { C0Control, Fragment, Query, SpecialQuery, Path, Userinfo };

bool in_encode_set(unsigned char c, EncodeSet set);

// Appends `c`, as "%XX" (upper-case hex) when it is in `set`.
void append_encoded(std::string& out, unsigned char c, EncodeSet set);
void append_encoded(std::string& out, std::string_view bytes, EncodeSet set);

}  // namespace quillnest::url
