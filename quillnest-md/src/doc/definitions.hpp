#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace quillnest::md {

// The labels, as written, of what may be link reference or footnote
// definitions in `text`: at the start of a line, inside block quotes or list
// items, or ending a label that began on an earlier line. Every definition
// has "]:" right after its label; lines without it are never suspected, and
// lines that only look like a definition are in the list too.
std::vector<std::string_view> definition_labels(std::string_view text);

// A label as the parser matches it: case folded, white space collapsed.
std::string normalize_label(std::string_view label);

// Labels by their matching key. A label written over several lines may hold
// container markers that the parser strips, so it stands for every label.
struct LabelSet {
  std::unordered_set<std::string> keys;
  bool any = false;

  void add(std::string_view raw);
  bool empty() const { return keys.empty() && !any; }
  // Whether a label of one set may be the same as one of the other.
  bool meets(const LabelSet& other) const;
};

// The labels `text` may define.
LabelSet defined_labels(std::string_view text);

// Every label `text` may refer to: a reference's label never holds an
// unescaped bracket, so it is the text of an innermost pair of brackets
// (link texts, full and collapsed references, images and footnotes alike).
LabelSet referenced_labels(std::string_view text);

// A stretch of the text that may define labels: one block from the start of
// its first line, or the text before the first block. Its labels never
// change while it only moves, so copies share them.
struct DefinitionSource {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  std::shared_ptr<const LabelSet> labels;
};

}  // namespace quillnest::md
