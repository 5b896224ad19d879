#include "convert/markdown/internal_links.hpp"

#include <charconv>

#include "convert/markdown/markdown_text.hpp"

namespace quillnest::convert {

namespace {

// "\xFE" index "\xFE" opens a link's text, "\xFF" closes it: bytes that
// are no part of any UTF-8 text.
constexpr char kOpen = '\xFE';
constexpr char kClose = '\xFF';

}  // namespace

void InternalLinks::add(RichText& into, const RichText& text, std::string name) {
  std::string shown = text.render(true);
  if (shown.empty()) return;
  into.add_around(text, mark(shown, std::move(name)));
}

std::string InternalLinks::mark(std::string_view shown, std::string name) {
  std::string out = kOpen + std::to_string(names_.size()) + kOpen;
  out += shown;
  out += kClose;
  names_.push_back(std::move(name));
  return out;
}

std::string InternalLinks::resolve(std::string_view markdown) {
  if (names_.empty()) return std::string(markdown);
  const PageAnchors& anchors = targets_.finish();
  std::string out;
  out.reserve(markdown.size());
  std::vector<std::string> closing;  // of the links open, innermost last
  for (size_t i = 0; i < markdown.size(); ++i) {
    char c = markdown[i];
    if (c == kOpen) {
      size_t end = markdown.find(kOpen, i + 1);
      size_t index = names_.size();
      std::from_chars(markdown.data() + i + 1, markdown.data() + end, index);
      i = end;
      auto found = index < names_.size() ? anchors.by_id.find(names_[index]) : anchors.by_id.end();
      if (found == anchors.by_id.end() || found->second.empty()) {
        closing.emplace_back();
      } else {
        out += '[';
        closing.push_back("](" + link_destination("#" + found->second) + ")");
      }
    } else if (c == kClose && !closing.empty()) {
      out += closing.back();
      closing.pop_back();
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace quillnest::convert
