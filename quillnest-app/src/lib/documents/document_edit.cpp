#include "documents/document_edit.hpp"

#include <charconv>
#include <string_view>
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

// `,"name":n`
template <typename Number>
void append_number_field(std::string& out, std::string_view name, Number n) {
  char number[24];
  out += ",\"";
  out += name;
  out += "\":";
  out.append(number, std::to_chars(number, number + sizeof number, n).ptr);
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

// What the update says of the lists: outside the blocks it replaced they
// agree, in the whole lists and in the listed ones (past the front matter,
// when it kept its blocks).
struct KnownEnds {
  SharedEnds all;
  SharedEnds listed;
};

KnownEnds known_ends(const md::UpdateResult& update, const md::Document& before, std::span<const md::Block> listed_before,
                     std::span<const md::Block> listed_after, std::size_t after_count) {
  KnownEnds known;
  known.all = {update.from, before.blocks.size() - update.from - update.removed};
  const std::size_t hidden_before = before.blocks.size() - listed_before.size();
  const std::size_t hidden_after = after_count - listed_after.size();
  if (hidden_before == hidden_after && known.all.head >= hidden_before) known.listed.head = known.all.head - hidden_before;
  known.listed.tail = known.all.tail;
  return known;
}

// The blocks whose HTML the page is sent: the changed ones, and those that
// were in the front matter (never sent) in case they no longer are.
std::vector<std::uint64_t> filled_ids(std::vector<std::uint64_t> changed, const md::Document& before,
                                      std::span<const md::Block> listed_before) {
  const std::size_t hidden = before.blocks.size() - listed_before.size();  // the listed ones are the last
  for (std::size_t i = 0; i < hidden; ++i) changed.push_back(before.blocks[i].id);
  return changed;
}

}  // namespace

EditOutcome edit_open_document(OpenDocument& document, std::string_view path, std::span<const md::Edit> edits,
                               const md::BlockHtmlTransform& highlight) {
  const std::vector<md::ChangedRange> ranges = apply_to_rope(document, edits);
  md::Document& next = document.spare;
  copy_document_state(next, document.doc);
  // The new text goes into the room of the spare's (the text of an edit ago);
  // the text before the batch stays in place for the update to read, so
  // neither is copied into the other.
  document.rope.copy_to(next.text);
  const md::UpdateResult update = md::update_blocks(next, document.doc.text, std::move(next.text), ranges);

  HtmlCache fresh;  // changed ids are new ids: the cache cannot hold them yet
  const std::span<const md::Block> before = listed_blocks(document.doc);
  const std::span<const md::Block> after = listed_blocks(next);
  const KnownEnds known = known_ends(update, document.doc, before, after, next.blocks.size());
  const ReplacedStretch stretch = replaced_stretch(before, after, known.listed);
  EditOutcome outcome;
  outcome.event = "{\"path\":";
  json::write_string(outcome.event, path);
  outcome.event += update.full ? ",\"full\":true" : ",\"full\":false";
  append_number_field(outcome.event, "from", stretch.from);
  append_number_field(outcome.event, "to", stretch.to);
  outcome.event += ",\"blocks\":";
  const std::vector<std::uint64_t> dirty = write_block_entries(
      outcome.event, after.subspan(stretch.from, stretch.after_to - stretch.from),
      BlockFilter::only(filled_ids(update.ids, document.doc, before)), fresh, highlight);
  append_number_field(outcome.event, "shift", stretch.shift);
  append_number_field(outcome.event, "lineShift", stretch.line_shift);
  outcome.event += '}';
  outcome.answer = edit_answer_json(update.full, dirty);
  const std::vector<std::uint64_t> removed = removed_block_ids(document.doc.blocks, next.blocks, known.all);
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
