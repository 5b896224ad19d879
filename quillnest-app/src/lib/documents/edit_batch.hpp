// Decoding the `edits` argument of doc_edit.
#pragma once

#include <vector>

#include "doc/edit.hpp"
#include "json/json.hpp"

namespace quillnest::documents {

// An array of `Edit` records, each an object with start, end and insert
// (other keys ignored) or an array of exactly those three in that order.
// Throws json::DecodeError with the reader's texts. The inserted texts are
// moved out of `value`, their CR LF and lone CR turned into LF.
std::vector<md::Edit> decode_edits(json::Value& value);

}  // namespace quillnest::documents
