// XHTML read by the HTML parser: a page in XML's syntax, where "/>" ends
// any element, which an HTML parser ignores on all but void elements.
#pragma once

#include <gumbo.h>

#include <string>
#include <string_view>

namespace quillnest::convert {

// The elements without content or end tag.
bool is_void_element(GumboTag tag);

// The page says it is XHTML: an XML declaration at its start, or the
// XHTML namespace near it.
bool looks_like_xhtml(std::string_view page);

// The page with every "<x .../>" of a non-void element written as
// "<x ...></x>", which means to an HTML parser what it meant in XHTML.
std::string expand_self_closing(std::string_view xhtml);

}  // namespace quillnest::convert
