#include "convert/office/chart_words.hpp"

#include "convert/markdown/rich_text.hpp"

namespace quillnest::convert {

namespace {

void add_paragraph(BlockWriter& out, std::string_view text) {
  if (text.empty()) return;
  RichText r;
  r.add_text(text);
  out.paragraph(r);
}

}  // namespace

void write_chart_words(const ChartWords& words, BlockWriter& out) {
  for (const std::string& t : words.titles) add_paragraph(out, t);
  for (const std::string& s : words.series) {
    if (s.empty()) continue;
    RichText r;
    r.add_text(s);
    out.list_item(0, false, 1, r);
  }
  std::string joined;
  for (const std::string& c : words.categories) {
    if (c.empty()) continue;
    if (!joined.empty()) joined += ", ";
    joined += c;
  }
  add_paragraph(out, joined);
}

}  // namespace quillnest::convert
