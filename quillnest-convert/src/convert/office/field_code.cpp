#include "convert/office/field_code.hpp"

namespace quillnest::convert {

std::string hyperlink_field_target(std::string_view instr) {
  size_t i = instr.find_first_not_of(' ');
  if (i == std::string_view::npos || instr.substr(i, 9) != "HYPERLINK") return {};
  instr.remove_prefix(i + 9);
  while (!instr.empty()) {
    size_t start = instr.find_first_not_of(' ');
    if (start == std::string_view::npos) break;
    instr.remove_prefix(start);
    if (instr.starts_with("\\l")) return {};
    if (instr.starts_with('\\')) {
      // A switch, with its argument when it takes one.
      size_t end = instr.find(' ');
      instr.remove_prefix(end == std::string_view::npos ? instr.size() : end);
      if (!instr.empty()) {
        size_t arg = instr.find_first_not_of(' ');
        if (arg != std::string_view::npos && instr[arg] == '"') {
          size_t close = instr.find('"', arg + 1);
          instr.remove_prefix(close == std::string_view::npos ? instr.size() : close + 1);
        }
      }
      continue;
    }
    if (instr.starts_with('"')) {
      size_t close = instr.find('"', 1);
      return std::string(instr.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
    }
    size_t end = instr.find(' ');
    return std::string(instr.substr(0, end));
  }
  return {};
}

bool is_field_hyperlink(std::string_view instr) {
  size_t i = instr.find_first_not_of(' ');
  return i != std::string_view::npos && instr.substr(i, 9) == "HYPERLINK";
}

}  // namespace quillnest::convert
