#include "convert/office/field_code.hpp"

namespace quillnest::convert {

namespace {

// The first argument at the start of `rest` ("quoted" or bare), which
// it then no longer holds.
std::string take_argument(std::string_view& rest) {
  size_t start = rest.find_first_not_of(' ');
  if (start == std::string_view::npos) {
    rest = {};
    return {};
  }
  rest.remove_prefix(start);
  size_t end;
  std::string_view arg;
  if (rest.starts_with('"')) {
    end = rest.find('"', 1);
    arg = rest.substr(1, end == std::string_view::npos ? std::string_view::npos : end - 1);
    if (end != std::string_view::npos) ++end;
  } else {
    end = rest.find(' ');
    arg = rest.substr(0, end);
  }
  rest.remove_prefix(end == std::string_view::npos ? rest.size() : end);
  return std::string(arg);
}

}  // namespace

HyperlinkField hyperlink_field(std::string_view instr) {
  HyperlinkField field;
  size_t i = instr.find_first_not_of(' ');
  if (i == std::string_view::npos || instr.substr(i, 9) != "HYPERLINK") return field;
  instr.remove_prefix(i + 9);
  while (!instr.empty()) {
    size_t start = instr.find_first_not_of(' ');
    if (start == std::string_view::npos) break;
    instr.remove_prefix(start);
    if (instr.starts_with('\\')) {
      // A switch, with its argument when it takes one.
      bool place = instr.starts_with("\\l");
      size_t end = instr.find(' ');
      instr.remove_prefix(end == std::string_view::npos ? instr.size() : end);
      size_t arg = instr.find_first_not_of(' ');
      if (place) field.place = take_argument(instr);
      else if (arg != std::string_view::npos && instr[arg] == '"') take_argument(instr);
      continue;
    }
    if (field.target.empty()) field.target = take_argument(instr);
    else take_argument(instr);
  }
  return field;
}

std::string hyperlink_field_target(std::string_view instr) { return hyperlink_field(instr).target; }

std::string cross_reference_place(std::string_view instr) {
  std::string_view rest = instr;
  std::string kind = take_argument(rest);
  if (kind != "REF" && kind != "PAGEREF" && kind != "NOTEREF") return {};
  std::string name = take_argument(rest);
  return name.starts_with('\\') ? std::string() : name;
}

bool is_field_hyperlink(std::string_view instr) {
  size_t i = instr.find_first_not_of(' ');
  return i != std::string_view::npos && instr.substr(i, 9) == "HYPERLINK";
}

}  // namespace quillnest::convert
