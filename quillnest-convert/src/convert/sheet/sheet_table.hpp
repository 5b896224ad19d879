// The cells of one spreadsheet table, kept sparse as they are read, and
// written as one pipe table over the used columns: the first row that
// holds anything is the header, empty rows are left out. Rows, columns and
// the cells written all count against the budget, so that a sheet whose
// few cells lie far apart cannot make a table of billions.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "convert/limits.hpp"
#include "convert/markdown/internal_links.hpp"

namespace quillnest::convert {

class SheetTable {
 public:
  // The largest sheet the spreadsheet programs make: cells past it are
  // not read.
  static constexpr std::uint64_t kMaxRows = 1'048'576;
  static constexpr std::uint64_t kMaxColumns = 16'384;

  explicit SheetTable(Budget& budget) : budget_(budget) {}

  // The cell's text, as the sheet shows it; rows come in ascending order.
  void set(std::uint64_t row, std::uint64_t column, std::string text);
  // The row just set, `count` more times below it.
  void repeat_last_row(std::uint64_t count);
  // The cell's text becomes a link to `target` (a URL, or "#anchor" of a
  // heading in the note); a target that would run script is not kept.
  void link(std::uint64_t row, std::uint64_t column, std::string target);
  // The cell's text becomes a link to the place `name` of the document,
  // which the `places` given to render() resolve once it has been read.
  void link_to_place(std::uint64_t row, std::uint64_t column, std::string name);

  bool empty() const { return rows_.empty(); }
  // The pipe table, ending in a line break.
  std::string render(InternalLinks* places = nullptr) const;

 private:
  struct Row {
    std::uint64_t index;
    std::vector<std::pair<std::uint32_t, std::string>> cells;
  };
  Budget& budget_;
  std::vector<Row> rows_;
  std::uint32_t first_column_ = UINT32_MAX;
  std::uint32_t last_column_ = 0;
  std::uint64_t stored_ = 0;  // cells set or repeated, counted as they came
  struct Link {
    std::string target;
    bool place;
  };
  std::map<std::pair<std::uint64_t, std::uint32_t>, Link> links_;
};

}  // namespace quillnest::convert
