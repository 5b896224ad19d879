#include "doc/update_blocks.hpp"

#include <algorithm>
#include <optional>
#include <tuple>

#include "doc/continuation.hpp"
#include "doc/definition_context.hpp"
#include "doc/footnote_refs.hpp"
#include "doc/render_full.hpp"
#include "doc/unicode.hpp"

namespace quillnest::md {
namespace {

// Each extension renders the grown region again, so a long run of lists or
// quotes would cost a render per absorbed block; past this many the whole
// document is rendered once instead.
constexpr int kMaxExtensions = 8;

using Rendered = std::vector<RenderedBlock>;

UpdateResult full_render(Document& doc, std::string_view text) {
  const std::size_t removed = doc.blocks.size();
  std::vector<std::uint64_t> ids = render_full(doc, text);
  return {std::move(ids), true, 0, removed, doc.blocks.size()};
}

// Position P of the old text in the new one.
std::uint64_t map_to_new(std::span<const ChangedRange> ranges, std::uint64_t p) {
  std::int64_t delta = 0;
  for (const ChangedRange& r : ranges) {
    if (r.old_end > p) break;
    delta += static_cast<std::int64_t>(r.new_end - r.new_start) - static_cast<std::int64_t>(r.old_end - r.old_start);
  }
  return p + delta;
}

std::int64_t total_delta(std::span<const ChangedRange> ranges) {
  std::int64_t delta = 0;
  for (const ChangedRange& r : ranges) {
    delta += static_cast<std::int64_t>(r.new_end - r.new_start) - static_cast<std::int64_t>(r.old_end - r.old_start);
  }
  return delta;
}

// Whether non-blank text follows `at` on the next line, with no blank line
// between: a paragraph, table or HTML block can take such a line in.
bool next_line_adjoins(std::string_view text, std::uint64_t at) {
  std::size_t breaks = 0;
  for (; at < text.size(); ++at) {
    const char c = text[at];
    if (c == '\n' || (c == '\r' && (at + 1 == text.size() || text[at + 1] != '\n'))) {
      ++breaks;
    } else if (c != ' ' && c != '\t' && c != '\r') {
      return breaks <= 1;
    }
  }
  return false;
}

// Whether the region's last block, of `kind` and ending at `block_end` of
// the new text, may take in what follows the region's end `region_end`.
bool continues_past(BlockKind kind, std::string_view text, std::uint64_t region_end, std::uint64_t block_end) {
  if (next_line_adjoins(text, block_end)) return true;
  switch (kind) {
    case BlockKind::Quote:
      return nonblank_line_follows(text, region_end);
    case BlockKind::List:
      return next_line_indented(text, region_end) || next_line_is_list_item(text, region_end);
    case BlockKind::IndentedCode:
      return next_line_indented(text, region_end);
    default:
      return false;
  }
}

// An open fence or HTML block runs on until its own end marker, wherever that is.
bool may_reach_past(BlockKind kind, std::string_view text, std::uint64_t region_end, std::uint64_t block_end) {
  return kind == BlockKind::OpenFence || kind == BlockKind::HtmlBlock ||
         continues_past(kind, text, region_end, block_end);
}

// Where the line holding a block's last byte ends: an edit in the spaces
// after a block on that line changes the block.
std::uint64_t line_end(std::string_view text, std::uint64_t end) {
  const std::size_t brk = text.find_first_of("\r\n", end);
  return brk == std::string_view::npos ? text.size() : brk;
}

// A table takes the last line of the paragraph right above it as its header
// row, and the paragraph's other lines stay a paragraph of their own: a
// region never begins right under a paragraph, whose last line its first
// block may take or give back.
bool paragraph_right_above(std::string_view text, const Block& above, const Block& below) {
  if (!above.html.starts_with("<p>") && !above.html.starts_with("<figure>")) return false;
  std::size_t line_ends = 0;
  for (std::uint64_t at = above.end; at < below.start; ++at) {
    const char c = text[at];
    if (c == '\n' || (c == '\r' && (at + 1 == text.size() || text[at + 1] != '\n'))) ++line_ends;
  }
  return line_ends <= 1;
}

// Indexes u..v of the old blocks to re-render: those the span [a, b] touches
// and one neighbour on each side, or the two around the gap it falls in.
std::pair<std::size_t, std::size_t> window(const std::vector<Block>& blocks, std::string_view text, std::uint64_t a,
                                           std::uint64_t b) {
  const std::size_t n = blocks.size();
  const auto ends_before_a = [&](const Block& blk) { return line_end(text, blk.end) < a; };
  const auto starts_by_b = [b](const Block& blk) { return blk.start <= b; };
  const std::size_t first = std::partition_point(blocks.begin(), blocks.end(), ends_before_a) - blocks.begin();
  const std::size_t past_last = std::partition_point(blocks.begin(), blocks.end(), starts_by_b) - blocks.begin();
  if (first < past_last) {
    return {first == 0 ? 0 : first - 1, std::min(past_last, n - 1)};
  }
  const std::size_t v = std::min(first, n - 1);
  return {v == 0 ? 0 : v - 1, v};
}

std::uint64_t skip_line_feeds_back(std::string_view text, std::uint64_t p) {
  while (p > 0 && text[p - 1] == '\n') --p;
  return p;
}

// The region ends at the start of the line that holds the next non-blank
// byte (or at the end of the text), so it keeps every blank line after its
// last block: spaces and tabs after a block's last byte still belong to it
// ("[x] " is a task, a code line keeps them), and a blank line inside a list
// item can be a line of an open fence there.
std::uint64_t region_end_after(std::string_view text, std::uint64_t p) {
  std::uint64_t line_start = p;
  for (std::uint64_t q = p; q < text.size(); ++q) {
    const char c = text[q];
    if (c == '\n' || c == '\r') {
      line_start = q + 1;
    } else if (c != ' ' && c != '\t') {
      return line_start;
    }
  }
  return text.size();
}

// The line holding `at`, where the parser sees lines (a lone carriage return
// ends one too), begins with a space or a tab.
bool indented_at_line_start(std::string_view text, std::uint64_t at) {
  const std::size_t brk = at == 0 ? std::string_view::npos : text.find_last_of("\r\n", at - 1);
  const std::size_t begin = brk == std::string_view::npos ? 0 : brk + 1;
  return begin < text.size() && (text[begin] == ' ' || text[begin] == '\t');
}

bool only_spaces_and_line_ends(std::string_view s) { return s.find_first_not_of(" \t\r\n") == std::string_view::npos; }

std::size_t count_line_feeds(std::string_view s) { return static_cast<std::size_t>(std::count(s.begin(), s.end(), '\n')); }

struct Region {
  std::size_t u;
  std::size_t v;
  std::uint64_t old_end;    // E
  std::uint64_t new_start;  // S'
  std::uint64_t new_end;    // E'
  std::string_view text;    // R
};

// The region ends here without losing anything that a whole render would
// join to it, and begins cleanly at its first block.
bool splice_is_safe(const Document& doc, std::string_view new_text, const Region& r, const Rendered& rendered) {
  const std::uint64_t first_start = rendered.front().start;
  const RenderedBlock& last = rendered.back();
  // The first block begins at the region's first non-blank character, or
  // before it when it is an indented code block that owns its indentation.
  if (first_start > leading_white_space(r.text)) return false;
  if (last.end != trimmed_length(r.text)) return false;
  if (r.new_end < new_text.size() && may_reach_past(last.kind, new_text, r.new_end, r.new_start + last.end)) {
    return false;
  }
  if (r.new_start > 0) {
    if (line_starts_indented(r.text, first_start) || r.u == 0) return false;
    // The region begins at its first block, after any indentation of that
    // block's line; cut off, the indentation no longer sets a list's content
    // column or a fence's, so an indented first block is never rendered alone.
    if (indented_at_line_start(new_text, r.new_start + first_start)) return false;
    if (doc.blocks[r.u - 1].html.starts_with("<blockquote>") && quote_continues(r.text, doc.options)) return false;
  }
  return true;
}

// The line of the region's first byte, from the line of its first block: the
// text before that block is the same in the old text and the new.
std::uint64_t region_line(const Document& doc, std::string_view old_text, std::uint64_t region_start, std::size_t u) {
  const Block& first = doc.blocks[u];
  return first.line - count_line_feeds(old_text.substr(region_start, first.start - region_start));
}

std::vector<std::uint64_t> splice(Document& doc, const Region& r, Rendered& rendered, std::uint64_t line) {
  std::vector<std::uint64_t> fresh;
  const std::size_t old_count = r.v - r.u + 1;
  std::vector<Block> replacement;
  replacement.reserve(rendered.size());
  std::uint64_t counted = 0;  // bytes of the region counted into `line`
  for (std::size_t i = 0; i < rendered.size(); ++i) {
    RenderedBlock& item = rendered[i];
    const Block* old = rendered.size() == old_count ? &doc.blocks[r.u + i] : nullptr;
    std::uint64_t id;
    if (old != nullptr && old->html == item.html) {
      id = old->id;
    } else {
      id = doc.next_id++;
      fresh.push_back(id);
    }
    line += count_line_feeds(r.text.substr(counted, item.start - counted));
    counted = item.start;
    replacement.push_back(Block{std::move(item.html), id, r.new_start + item.start, r.new_start + item.end, line});
  }
  // Over the old blocks in place; the blocks after move once, and only when
  // the count changes.
  const std::size_t kept = std::min(old_count, replacement.size());
  const auto at = doc.blocks.begin() + static_cast<std::ptrdiff_t>(r.u);
  std::move(replacement.begin(), replacement.begin() + static_cast<std::ptrdiff_t>(kept), at);
  const auto past = at + static_cast<std::ptrdiff_t>(kept);
  if (old_count > kept) {
    doc.blocks.erase(past, past + static_cast<std::ptrdiff_t>(old_count - kept));
  } else {
    doc.blocks.insert(past, std::make_move_iterator(replacement.begin() + static_cast<std::ptrdiff_t>(kept)),
                      std::make_move_iterator(replacement.end()));
  }
  return fresh;
}

}  // namespace

void shift_blocks(std::vector<Block>& blocks, std::size_t first, std::int64_t delta, std::int64_t line_delta) {
  for (std::size_t i = first; i < blocks.size(); ++i) {
    Block& b = blocks[i];
    b.start += delta;
    b.end += delta;
    b.line += line_delta;
  }
}

UpdateResult update_blocks(Document& doc, std::string new_text, std::span<const ChangedRange> ranges) {
  if (ranges.empty()) return {};
  return update_blocks(doc, doc.text, std::move(new_text), ranges);
}

UpdateResult update_blocks(Document& doc, std::string_view old_text, std::string new_text_owned,
                           std::span<const ChangedRange> ranges) {
  const std::string_view new_text = new_text_owned;
  const auto take_text = [&] { doc.text = std::move(new_text_owned); };
  if (ranges.empty()) {
    take_text();
    return {};
  }
  if (doc.blocks.empty()) return full_render(doc, new_text);

  std::uint64_t a = ranges.front().old_start;
  std::uint64_t b = ranges.front().old_end;
  for (const ChangedRange& r : ranges) {
    a = std::min(a, r.old_start);
    b = std::max(b, r.old_end);
  }
  const std::vector<Block>& blocks = doc.blocks;
  Region region{};
  std::tie(region.u, region.v) = window(blocks, old_text, a, b);
  for (int widened = 0; region.u > 0 && paragraph_right_above(old_text, blocks[region.u - 1], blocks[region.u]);
       ++widened) {
    if (widened == kMaxExtensions) return full_render(doc, new_text);
    --region.u;
  }
  const std::uint64_t old_start = skip_line_feeds_back(old_text, std::min(a, blocks[region.u].start));
  region.old_end = region_end_after(old_text, std::max(b, blocks[region.v].end));
  // No range begins before the region, so it begins at the same byte of the
  // new text, and text inserted right there (typing at the very start of the
  // note) is part of it.
  region.new_start = old_start;
  const auto render_region = [&]() -> std::optional<Rendered> {
    region.new_end = map_to_new(ranges, region.old_end);
    region.text = new_text.substr(region.new_start, region.new_end - region.new_start);
    return render_with_definitions(doc, old_text, region.text, old_start, region.old_end);
  };
  // A definition, or the loss of one, changes blocks far from it.
  const auto definitions_kept = [&] {
    const std::string_view old_region = old_text.substr(old_start, region.old_end - old_start);
    return same_definitions(old_region, region.text, doc.options) &&
           same_footnote_references(old_region, region.text);
  };

  std::optional<Rendered> rendered = render_region();
  if (!rendered) return full_render(doc, new_text);
  for (int extensions = 0; !rendered->empty(); ++extensions) {
    const RenderedBlock& last = rendered->back();
    if (!continues_past(last.kind, new_text, region.new_end, region.new_start + last.end)) break;
    const std::size_t next = region.v + 1;
    if (next == blocks.size()) break;
    const std::uint64_t next_start = map_to_new(ranges, blocks[next].start);
    if (count_line_feeds(new_text.substr(region.new_end, next_start - region.new_end)) > 1) break;
    if (extensions == kMaxExtensions) return full_render(doc, new_text);
    region.old_end = region_end_after(old_text, std::max(region.old_end, blocks[next].end));
    region.v = next;
    rendered = render_region();
    if (!rendered) return full_render(doc, new_text);
  }

  // Every change lies inside the region: what follows it moves as a whole.
  const std::int64_t delta = total_delta(ranges);
  const std::string_view old_region = old_text.substr(old_start, region.old_end - old_start);
  const std::int64_t line_delta = static_cast<std::int64_t>(count_line_feeds(region.text)) -
                                  static_cast<std::int64_t>(count_line_feeds(old_region));
  if (rendered->empty()) {
    // The window's blocks vanished only if the parser sees nothing left: a
    // region of other white space (U+00A0, U+3000) renders empty on its own
    // yet is a paragraph inside the text. And as for a rendered region, text
    // inserted at the very start of the first block lies before the region.
    if (!only_spaces_and_line_ends(region.text) || (region.new_start > 0 && region.u == 0) || !definitions_kept()) {
      return full_render(doc, new_text);
    }
    const std::size_t removed = region.v - region.u + 1;
    const auto at = doc.blocks.begin() + static_cast<std::ptrdiff_t>(region.u);
    doc.blocks.erase(at, at + static_cast<std::ptrdiff_t>(removed));
    shift_blocks(doc.blocks, region.u, delta, line_delta);
    replace_definition_sources(doc.definitions, old_start, region.old_end, delta, {});
    take_text();
    return {{}, false, region.u, removed, 0};
  }
  if (!splice_is_safe(doc, new_text, region, *rendered) || !definitions_kept()) return full_render(doc, new_text);
  const std::span<const Block> window(doc.blocks.data() + region.u, region.v - region.u + 1);
  if (!restore_footnote_numbers(window, *rendered)) return full_render(doc, new_text);

  const std::size_t added = rendered->size();
  std::vector<std::uint64_t> fresh = splice(doc, region, *rendered, region_line(doc, old_text, old_start, region.u));
  shift_blocks(doc.blocks, region.u + added, delta, line_delta);
  replace_definition_sources(
      doc.definitions, old_start, region.old_end, delta,
      definition_sources(new_text, *rendered, region.new_start, region.new_start, region.new_start == 0));
  take_text();
  return {std::move(fresh), false, region.u, region.v - region.u + 1, added};
}

}  // namespace quillnest::md
