#include "convert/ooxml/chart_text.hpp"

#include <string>
#include <vector>

#include "convert/office/chart_words.hpp"
#include "convert/xml/xml_stream.hpp"

namespace quillnest::convert {

namespace {

using Node = XmlStream::Node;

// The text of the current element: its runs (a:t) and cached values (c:v).
std::string words_within(XmlStream& x) {
  std::string out;
  int depth = x.enter();
  while (x.next_within(depth)) {
    if (x.node() != Node::Start) continue;
    if (x.is(Ns::Drawing, "t") || x.is(Ns::Chart, "v")) {
      std::string t = x.element_text();
      if (!out.empty() && !t.empty() && out.back() != ' ' && t.front() != ' ') out += ' ';
      out += t;
    }
  }
  return out;
}

std::vector<std::string> values_within(XmlStream& x) {
  std::vector<std::string> out;
  int depth = x.enter();
  while (x.next_within(depth))
    if (x.node() == Node::Start && x.is(Ns::Chart, "v")) out.push_back(x.element_text());
  return out;
}

}  // namespace

void write_chart_text(Package& package, std::string_view part, BlockWriter& out) {
  if (!package.zip().contains(part)) return;
  ChartWords words;
  ZipEntryStream entry = package.zip().open(part);
  XmlStream x(entry, package.budget());
  while (x.next()) {
    if (x.node() != Node::Start || x.ns() != Ns::Chart) continue;
    if (x.name() == "title") {
      words.titles.push_back(words_within(x));
    } else if (x.name() == "ser") {
      int depth = x.enter();
      while (x.next_within(depth)) {
        if (x.node() != Node::Start || x.ns() != Ns::Chart) continue;
        if (x.name() == "tx") {
          words.series.push_back(words_within(x));
        } else if (x.name() == "cat" && words.categories.empty()) {
          words.categories = values_within(x);
        } else if (x.name() == "val" || x.name() == "xVal" || x.name() == "yVal" || x.name() == "cat") {
          x.skip();
        }
      }
    }
  }
  write_chart_words(words, out);
}

}  // namespace quillnest::convert
