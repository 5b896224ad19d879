#include "documents/document_edit.hpp"

#include <charconv>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "doc/update_blocks.hpp"
#include "documents/block_alignment.hpp"
#include "documents/block_list.hpp"
#include "documents/doc_error.hpp"
#include "json/json.hpp"

namespace quillnest::documents {

namespace {

static_assert(std::is_nothrow_swappable_v<md::Document>, "the commit must not throw");

std::string edit_answer_json(bool full, const std::vector<std::uint64_t>& dirty) {
  std::string out = full ? "{\"full\":true,\"dirty\":[" : "{\"full\":false,\"dirty\":[";
  char number[20];
  for (std::size_t i = 0; i < dirty.size(); ++i) {
    if (i) out += ',';
    out.append(number, std::to_chars(number, number + sizeof number, dirty[i]).ptr);
  }
  out += "]}";
  return out;
}

// The changed ranges of an accepted batch; the rope is then ahead of `doc`
// until the edit commits.
std::vector<md::ChangedRange> apply_to_rope(OpenDocument& document, std::span<const md::Edit> edits) {
  if (document.rope_stale) {
    document.rope = md::Rope(document.doc.text);
    document.rope_stale = false;
  }
  document.rope_stale = true;
  md::ApplyResult applied = md::apply_edits(document.rope, edits);
  if (const auto* refused = std::get_if<md::EditError>(&applied)) {
    document.rope_stale = false;  // a refused batch changes nothing
    throw DocError::bad_edit(*refused);
  }
  return std::get<std::vector<md::ChangedRange>>(std::move(applied));
}

}  // namespace

EditOutcome edit_open_document(OpenDocument& document, std::string_view path, std::span<const md::Edit> edits,
                               const md::BlockHtmlTransform& highlight) {
  const std::vector<md::ChangedRange> ranges = apply_to_rope(document, edits);
  md::Document& next = document.spare;
  copy_document(next, document.doc);
  const md::UpdateResult update = md::update_blocks(next, document.rope.to_string(), ranges);

  HtmlCache fresh;  // changed ids are new ids: the cache cannot hold them yet
  EditOutcome outcome;
  outcome.event = "{\"path\":";
  json::write_string(outcome.event, path);
  outcome.event += update.full ? ",\"full\":true,\"blocks\":" : ",\"full\":false,\"blocks\":";
  const std::vector<std::uint64_t> dirty =
      write_block_list(outcome.event, next, BlockFilter::only(update.ids), fresh, highlight);
  outcome.event += '}';
  outcome.answer = edit_answer_json(update.full, dirty);
  const std::vector<std::uint64_t> removed = removed_block_ids(document.doc.blocks, next.blocks);
  document.html_cache.reserve(document.html_cache.size() + fresh.size());
  documents::LineEndMap line_ends = follow_edits(document.line_ends, document.doc.text, next.text, ranges);

  // Commit. With the buckets reserved, nothing below allocates or throws.
  std::swap(document.doc, next);
  std::swap(document.line_ends, line_ends);
  for (std::uint64_t id : removed) document.html_cache.erase(id);
  document.html_cache.merge(fresh);
  document.rope_stale = false;
  return outcome;
}

}  // namespace quillnest::documents
