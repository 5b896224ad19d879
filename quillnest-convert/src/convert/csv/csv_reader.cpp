// CSV (RFC 4180) to one pipe table: the first record is the header.
// Fields may be quoted, with "" for a quote and line breaks inside; a quote
// inside an unquoted field is kept as text, as spreadsheets do.
#include <string>
#include <vector>

#include "convert/convert_error.hpp"
#include "convert/markdown/markdown_text.hpp"
#include "convert/readers.hpp"
#include "convert/text/encoding.hpp"

namespace quillnest::convert {

namespace {

std::string cell_markdown(std::string_view field) {
  std::string out;
  append_escaped(out, one_line(field), false);
  return out;
}

}  // namespace

std::string read_csv(std::string_view bytes, Format, Budget& budget, Pictures&) {
  std::string text = decode_plain_text(bytes);
  PipeTable table;
  std::vector<std::string> record;
  std::string field;
  std::uint64_t line = 1, record_line = 1;
  size_t i = 0;
  bool at_field_start = true;

  auto end_field = [&] {
    record.push_back(cell_markdown(field));
    field.clear();
    at_field_start = true;
  };
  auto end_record = [&] {
    end_field();
    budget.add_items(record.size());
    budget.tick();
    table.rows.push_back(std::move(record));
    record.clear();
    record_line = line;
  };

  while (i < text.size()) {
    char c = text[i];
    if (at_field_start && c == '"') {
      // A quoted field runs to the quote that is not doubled.
      size_t j = i + 1;
      for (;;) {
        size_t quote = text.find('"', j);
        if (quote == std::string::npos) {
          throw ConvertError::malformed("line " + std::to_string(record_line), "unterminated quoted field");
        }
        for (size_t k = j; k < quote; ++k)
          if (text[k] == '\n') ++line;
        field.append(text, j, quote - j);
        if (quote + 1 < text.size() && text[quote + 1] == '"') {
          field += '"';
          j = quote + 2;
          continue;
        }
        i = quote + 1;
        break;
      }
      at_field_start = false;
      continue;
    }
    at_field_start = false;
    if (c == ',') {
      end_field();
      ++i;
    } else if (c == '\r' || c == '\n') {
      ++line;
      end_record();
      i += c == '\r' && i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
    } else {
      field += c;
      ++i;
    }
  }
  // The last record needs no line break after it.
  if (!at_field_start || !record.empty() || !field.empty()) end_record();

  std::string out = table.render();
  budget.add_expanded(out.size());
  return out;
}

}  // namespace quillnest::convert
