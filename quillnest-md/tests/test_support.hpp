#pragma once

#include <string>
#include <vector>

#include "doc/document.hpp"
#include "doc/edit.hpp"
#include "doc/render_full.hpp"
#include "doc/rope.hpp"
#include "doc/update_blocks.hpp"
#include "utf16_reference.hpp"

namespace quillnest::md::test {

// An open document as the document commands hold it: the rope and the
// rendered state, edited the way doc_edit does.
struct OpenText {
  Rope rope;
  Document doc;

  explicit OpenText(const std::string& text) : rope(text) { render_full(doc, text); }

  UpdateResult edit(const std::vector<Edit>& batch) {
    auto applied = apply_edits(rope, batch);
    const auto* ranges = std::get_if<std::vector<ChangedRange>>(&applied);
    if (ranges == nullptr) throw std::runtime_error(std::get<EditError>(applied).message());
    return update_blocks(doc, rope.to_string(), *ranges);
  }

  std::vector<std::uint64_t> ids() const {
    std::vector<std::uint64_t> out;
    for (const Block& b : doc.blocks) out.push_back(b.id);
    return out;
  }
};

// A single edit that replaces the first occurrence of `from`.
inline Edit replace_first(const std::string& text, const std::string& from, const std::string& to) {
  const auto at = text.find(from);
  if (at == std::string::npos) throw std::runtime_error("no '" + from + "' in the text");
  const std::uint64_t start = to_utf16(text.substr(0, at)).size();
  return Edit{to, start, start + to_utf16(from).size()};
}

}  // namespace quillnest::md::test
