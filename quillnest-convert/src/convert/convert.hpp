// The document converter's entry: a document's bytes in the format its
// file's extension names, to Markdown. HTML has a converter of its own
// (html/html_to_markdown.hpp), since the caller decodes its text first.
#pragma once

#include <string>
#include <string_view>

#include "convert/convert_error.hpp"
#include "convert/format.hpp"
#include "convert/limits.hpp"
#include "convert/pictures.hpp"

namespace quillnest::convert {

// Throws ConvertError. Running out of memory is reported as a resource limit.
Conversion convert_with_pictures(std::string_view bytes, Format format, const Limits& limits = Limits{});
// The Markdown alone, every picture shown by its alternative text.
std::string convert_document(std::string_view bytes, Format format, const Limits& limits = Limits{});

}  // namespace quillnest::convert
