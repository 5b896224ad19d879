// Spreadsheet number formats: the text a cell shows for its number, as
// the format code of its style asks (decimals, thousands separators,
// percentages, scientific notation, currency and literal text, dates and
// times). Conditions, colours, fills and fractions are not drawn: a
// fraction shows as a decimal.
#pragma once

#include <string>
#include <string_view>

namespace quillnest::convert {

// The code of a built-in format id; "General" for ids without one. The
// locale-dependent date formats are written in ISO order (14 is
// "yyyy-mm-dd"), which reads the same in every language.
std::string_view builtin_number_format(int id);

// Whether the code shows a date or a time.
bool is_date_format(std::string_view code);

// `value` as `code` shows it; `date1904`: serial dates count from 1904.
std::string format_number(double value, std::string_view code, bool date1904 = false);

// The General format: up to 15 significant digits, scientific notation
// for very large or small numbers ("1E+20").
std::string general_number(double value);

}  // namespace quillnest::convert
