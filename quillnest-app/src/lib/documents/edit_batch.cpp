#include "documents/edit_batch.hpp"

#include <string>

#include "documents/line_ends.hpp"
#include "json/decode.hpp"

namespace quillnest::documents {

namespace {

constexpr std::size_t kEditFields = 3;

md::Edit decode_edit(json::Value& value) {
  if (const json::Array* items = value.as_array(); items && items->size() < kEditFields)
    throw json::DecodeError("invalid length " + std::to_string(items->size()) +
                            ", expected struct Edit with 3 elements");
  json::RecordFields fields(value, "struct Edit", {"start", "end", "insert"});
  md::Edit edit;
  edit.start = json::expect_u64(fields.required(0));
  edit.end = json::expect_u64(fields.required(1));
  edit.insert = json::take_string(fields.required(2));
  // The document holds LF text, as at open; a CR reaching it would be saved
  // as a line end of its own.
  if (edit.insert.find('\r') != std::string::npos) edit.insert = to_lf(edit.insert).text;
  return edit;
}

}  // namespace

std::vector<md::Edit> decode_edits(json::Value& value) {
  json::Array& items = json::expect_array(value);
  std::vector<md::Edit> edits;
  edits.reserve(items.size());
  for (json::Value& item : items) edits.push_back(decode_edit(item));
  return edits;
}

}  // namespace quillnest::documents
