#include "convert/sheet/sheet_table.hpp"

#include <algorithm>

#include "convert/markdown/markdown_text.hpp"

namespace quillnest::convert {

void SheetTable::set(std::uint64_t row, std::uint64_t column, std::string text) {
  if (row == 0 || row > kMaxRows || column >= kMaxColumns) return;
  budget_.add_items(1);
  ++stored_;
  if (rows_.empty() || rows_.back().index != row) {
    // Rows of a sheet tend to be alike: room for as many cells as the last.
    size_t room = rows_.empty() ? 0 : rows_.back().cells.size();
    rows_.push_back({row, {}});
    rows_.back().cells.reserve(room);
  }
  auto col = static_cast<std::uint32_t>(column);
  rows_.back().cells.emplace_back(col, std::move(text));
  first_column_ = std::min(first_column_, col);
  last_column_ = std::max(last_column_, col);
}

void SheetTable::repeat_last_row(std::uint64_t count) {
  if (rows_.empty() || count == 0) return;
  Row last = rows_.back();
  count = std::min(count, kMaxRows - std::min(kMaxRows, last.index));
  // Counted before any copy is made: a row repeated a million times fails here.
  budget_.add_items(count * last.cells.size());
  stored_ += count * last.cells.size();
  for (std::uint64_t i = 1; i <= count; ++i) {
    rows_.push_back(last);
    rows_.back().index = last.index + i;
  }
}

void SheetTable::link(std::uint64_t row, std::uint64_t column, std::string target) {
  if (row == 0 || row > kMaxRows || column >= kMaxColumns || !is_safe_target(target, false)) return;
  budget_.add_items(1);
  links_[{row, static_cast<std::uint32_t>(column)}] = {std::move(target), false};
}

void SheetTable::link_to_place(std::uint64_t row, std::uint64_t column, std::string name) {
  if (row == 0 || row > kMaxRows || column >= kMaxColumns) return;
  budget_.add_items(1);
  links_[{row, static_cast<std::uint32_t>(column)}] = {std::move(name), true};
}

std::string SheetTable::render(InternalLinks* places) const {
  if (rows_.empty()) return {};
  std::vector<const Row*> order;
  for (const Row& r : rows_) order.push_back(&r);
  std::stable_sort(order.begin(), order.end(), [](const Row* a, const Row* b) { return a->index < b->index; });
  size_t columns = last_column_ - first_column_ + 1;
  // The written table holds every column of every row, empty or not; the
  // cells stored are counted already.
  std::uint64_t written = static_cast<std::uint64_t>(columns) * order.size();
  budget_.add_items(written - std::min(written, stored_));
  std::string out;
  std::vector<std::string> cells(columns);
  bool header_done = false;
  for (size_t i = 0; i < order.size(); ++i) {
    budget_.tick();
    for (std::string& c : cells) c.clear();
    // A row read twice (a broken file) merges into one, later cells winning.
    for (std::uint64_t index = order[i]->index;; ++i) {
      for (const auto& [col, text] : order[i]->cells) {
        std::string& cell = cells[col - first_column_];
        cell.clear();
        append_escaped(cell, one_line(text), false);
        if (links_.empty()) continue;
        auto link = links_.find({index, col});
        if (link == links_.end() || cell.empty()) continue;
        if (!link->second.place) cell = escape_cell_pipes("[" + cell + "](" + link_destination(link->second.target) + ")");
        else if (places) cell = escape_cell_pipes(places->mark(cell, link->second.target));
      }
      if (i + 1 >= order.size() || order[i + 1]->index != index) break;
    }
    out += '|';
    for (const std::string& c : cells) {
      out += ' ';
      out += c;
      out += " |";
    }
    out += '\n';
    budget_.check_expanded(out.size());
    if (!header_done) {
      out += '|';
      for (size_t c = 0; c < columns; ++c) out += " --- |";
      out += '\n';
      header_done = true;
    }
  }
  budget_.add_expanded(out.size());
  return out;
}

}  // namespace quillnest::convert
