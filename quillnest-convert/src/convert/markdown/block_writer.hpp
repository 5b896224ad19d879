// The blocks of a converted office document, written as Markdown in
// order: paragraphs, headings, list items nested by level, code lines
// gathered into fences, quotes, tables, breaks and note definitions.
// Blocks are separated by a blank line; the items of one list and the
// lines of one code block or quote stay together.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "convert/markdown/markdown_text.hpp"
#include "convert/markdown/rich_text.hpp"

namespace quillnest::convert {

class BlockWriter {
 public:
  // An empty paragraph inside a code block is a blank line of it.
  void paragraph(const RichText& text);
  // `level` 1 to 6 (clamped).
  void heading(int level, const RichText& text);
  // `level` from 0; a level deeper than one below the item before is taken
  // as that one. `number` is shown for ordered items.
  void list_item(int level, bool ordered, std::uint64_t number, const RichText& text);
  // One line of a code block; consecutive lines form one fence.
  void code_line(std::string_view line);
  // A paragraph of code: each of its lines, as they stand, one line of
  // the code block.
  void code(const RichText& text);
  // A paragraph of a quote; consecutive ones form one quote.
  void quote(const RichText& text);
  void table(const PipeTable& table);
  // A thematic break ("---").
  void rule();
  // Markdown written as it is, as a block of its own.
  void block(std::string_view markdown);
  // Every block of `other`, in order.
  void append(BlockWriter&& other);
  // Every block of `other` inside one block quote.
  void append_quoted(BlockWriter&& other);
  // The definition of note `label` ("[^1]: ..."), its later blocks
  // indented beneath the first; nothing for a note without text.
  void note(int label, std::string_view markdown);

  // Room for `bytes` of Markdown before the output grows: growing copies
  // all that came before, into memory touched for the first time.
  void reserve(size_t bytes) { out_.reserve(bytes); }

  bool empty() const { return out_.empty() && code_.empty(); }
  // The Markdown, ending in a line break when it holds anything.
  std::string finish();
  // What has been written so far, in bytes.
  size_t size() const { return out_.size() + code_.size(); }

 private:
  enum class Last { None, Block, ListItem, Quote, Code };
  void begin(Last kind);
  void flush_code();

  std::string out_;
  std::string code_;
  Last last_ = Last::None;
  std::vector<size_t> list_widths_;  // content indent added by each open level
};

}  // namespace quillnest::convert
