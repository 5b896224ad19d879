#include "convert/odf/odf_chart.hpp"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "convert/convert_error.hpp"
#include "convert/office/chart_words.hpp"
#include "convert/xml/xml_stream.hpp"

namespace quillnest::convert {

namespace {

using Node = XmlStream::Node;

// Chart tables are small; a larger one is read this far.
constexpr std::uint64_t kMaxCells = 100'000;

using Cell = std::pair<std::uint64_t, std::uint64_t>;  // row, column, from 0

// The cell of an address ("local-table.$B$1"); none for another form.
std::optional<Cell> cell_of(std::string_view address) {
  if (size_t dot = address.rfind('.'); dot != std::string_view::npos) address.remove_prefix(dot + 1);
  std::uint64_t column = 0, row = 0;
  size_t i = 0;
  auto skip_dollar = [&] {
    if (i < address.size() && address[i] == '$') ++i;
  };
  skip_dollar();
  size_t letters = i;
  for (; i < address.size() && address[i] >= 'A' && address[i] <= 'Z' && i - letters < 4; ++i)
    column = column * 26 + static_cast<std::uint64_t>(address[i] - 'A' + 1);
  skip_dollar();
  size_t digits = i;
  for (; i < address.size() && address[i] >= '0' && address[i] <= '9' && i - digits < 8; ++i)
    row = row * 10 + static_cast<std::uint64_t>(address[i] - '0');
  if (column == 0 || row == 0 || i != address.size()) return std::nullopt;
  return Cell{row - 1, column - 1};
}

// The cells of a range ("local-table.$A$2:.$A$5"), row by row.
std::vector<Cell> cells_of(std::string_view range) {
  size_t colon = range.find(':');
  std::optional<Cell> first = cell_of(range.substr(0, colon));
  std::optional<Cell> last = colon == std::string_view::npos ? first : cell_of(range.substr(colon + 1));
  std::vector<Cell> out;
  if (!first || !last) return out;
  for (std::uint64_t r = first->first; r <= last->first && out.size() < kMaxCells; ++r)
    for (std::uint64_t c = first->second; c <= last->second && out.size() < kMaxCells; ++c) out.emplace_back(r, c);
  return out;
}

std::string paragraphs_within(XmlStream& x) {
  std::string out;
  int depth = x.enter();
  while (x.next_within(depth)) {
    if (x.node() == Node::Start && x.is(Ns::Text, "p") && !out.empty()) out += ' ';
    else if (x.node() == Node::Text) out += x.text();
  }
  return out;
}

std::uint64_t repeat_of(const XmlStream& x, std::string_view attribute) {
  std::string v = x.attribute(Ns::Table, attribute);
  return v.empty() ? 1 : std::clamp<std::uint64_t>(std::strtoull(v.c_str(), nullptr, 10), 1, kMaxCells);
}

class Chart {
 public:
  Chart(XmlStream& x, Budget& budget) : budget_(budget) {
    while (x.next()) {
      if (x.node() != Node::Start) continue;
      if (x.is(Ns::ChartOdf, "title") || x.is(Ns::ChartOdf, "subtitle")) {
        words_.titles.push_back(paragraphs_within(x));
      } else if (x.is(Ns::ChartOdf, "series")) {
        series_.push_back(x.attribute(Ns::ChartOdf, "label-cell-address"));
      } else if (x.is(Ns::ChartOdf, "categories") && categories_.empty()) {
        categories_ = x.attribute(Ns::Table, "cell-range-address");
      } else if (x.is(Ns::Table, "table-row")) {
        row(x);
      }
    }
  }

  const ChartWords& words() {
    for (const std::string& address : series_)
      if (std::optional<Cell> at = cell_of(address)) words_.series.push_back(text_at(*at));
    for (const Cell& at : cells_of(categories_)) words_.categories.push_back(text_at(at));
    return words_;
  }

 private:
  void row(XmlStream& x) {
    std::uint64_t rows = repeat_of(x, "number-rows-repeated");
    std::uint64_t column = 0;
    int depth = x.enter();
    while (x.next_within(depth)) {
      if (x.node() != Node::Start || !x.is(Ns::Table, "table-cell")) continue;
      std::uint64_t repeat = repeat_of(x, "number-columns-repeated");
      std::string text = paragraphs_within(x);
      for (std::uint64_t i = 0; !text.empty() && i < repeat && cells_.size() < kMaxCells; ++i) {
        budget_.add_items(1);
        cells_[{row_, column + i}] = text;
      }
      column += repeat;
    }
    row_ += rows;
  }

  std::string text_at(Cell at) const {
    auto found = cells_.find(at);
    return found == cells_.end() ? std::string() : found->second;
  }

  Budget& budget_;
  ChartWords words_;
  std::vector<std::string> series_;  // the address of each series' name
  std::string categories_;
  std::map<Cell, std::string> cells_;
  std::uint64_t row_ = 0;
};

}  // namespace

void write_odf_chart_text(ZipArchive& zip, std::string_view object, BlockWriter& out) {
  std::string part = std::string(object) + "/content.xml";
  if (!zip.contains(part)) return;
  try {
    ZipEntryStream entry = zip.open(part);
    XmlStream x(entry, zip.budget());
    // Only a chart's body is read: other objects (formulas, drawings) hold no chart.
    while (x.next()) {
      if (x.node() != Node::Start || !x.is(Ns::Office, "chart")) continue;
      Chart chart(x, zip.budget());
      write_chart_words(chart.words(), out);
      return;
    }
  } catch (const ConvertError& e) {
    // A broken object leaves its stand-in picture; the document is fine.
    if (e.kind() != ConvertErrorKind::Malformed) throw;
  }
}

}  // namespace quillnest::convert
