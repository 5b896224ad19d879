#include "convert/format.hpp"

#include <array>

namespace quillnest::convert {

namespace {

struct Named {
  Format format;
  std::string_view extension;
};

constexpr std::array<Named, 21> kNames{{
    {Format::Doc, "doc"},   {Format::Docx, "docx"}, {Format::Docm, "docm"}, {Format::Odt, "odt"},
    {Format::Pdf, "pdf"},   {Format::Ppt, "ppt"},   {Format::Pps, "pps"},   {Format::Pot, "pot"},
    {Format::Pptx, "pptx"}, {Format::Pptm, "pptm"}, {Format::Ppsx, "ppsx"}, {Format::Ppsm, "ppsm"},
    {Format::Rtf, "rtf"},   {Format::Epub, "epub"}, {Format::Xls, "xls"},   {Format::Xlsx, "xlsx"},
    {Format::Xlsm, "xlsm"}, {Format::Xlsb, "xlsb"}, {Format::Ods, "ods"},   {Format::Odp, "odp"},
    {Format::Csv, "csv"},
}};

constexpr std::array<Format, 21> kAll = [] {
  std::array<Format, 21> all{};
  for (size_t i = 0; i < kNames.size(); ++i) all[i] = kNames[i].format;
  return all;
}();

bool equal_ignoring_ascii_case(std::string_view a, std::string_view lower) {
  if (a.size() != lower.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char c = a[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower[i]) return false;
  }
  return true;
}

}  // namespace

std::span<const Format> all_formats() { return kAll; }

std::optional<Format> format_for_extension(std::string_view extension) {
  for (const Named& n : kNames)
    if (equal_ignoring_ascii_case(extension, n.extension)) return n.format;
  return std::nullopt;
}

std::string_view format_extension(Format format) {
  for (const Named& n : kNames)
    if (n.format == format) return n.extension;
  return {};
}

}  // namespace quillnest::convert
