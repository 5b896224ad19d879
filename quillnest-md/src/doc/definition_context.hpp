#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "doc/block.hpp"
#include "doc/block_html.hpp"
#include "doc/definitions.hpp"
#include "doc/document.hpp"

namespace quillnest::md {

// A region of the new text, the bytes [old_start, old_end) of `old_text`
// (the text `doc` describes) before the edit, rendered as the whole document renders it: the sources
// of the definitions its labels may name are parsed above it, in their
// order in the document, each closed off so that it cannot run into the
// next. Gives nothing when the parser reports a node without a position, or
// when that order would let a later definition win over one in the region.
std::optional<std::vector<RenderedBlock>> render_with_definitions(const Document& doc, std::string_view old_text,
                                                                  std::string_view region, std::uint64_t old_start,
                                                                  std::uint64_t old_end);

// Whether two versions of a region define the same labels the same way, as
// far as the rest of the document can tell. A footnote definition in either
// answers false: its number and back links come from the whole document.
bool same_definitions(std::string_view before, std::string_view after, const MarkdownOptions& options);

// The definition sources of `blocks` rendered from `text` at `base`; a
// block's source begins at the start of its line, but not before `floor` or
// the end of the block before it. With `leading`, the text from `floor` to
// the first block is a source too.
std::vector<DefinitionSource> definition_sources(std::string_view text, std::span<const RenderedBlock> blocks,
                                                 std::uint64_t base, std::uint64_t floor, bool leading);

// Replaces the sources that begin in the old region [old_start, old_end) by
// `fresh` and moves those after it by `delta`.
void replace_definition_sources(std::vector<DefinitionSource>& sources, std::uint64_t old_start,
                                std::uint64_t old_end, std::int64_t delta, std::vector<DefinitionSource> fresh);

}  // namespace quillnest::md
