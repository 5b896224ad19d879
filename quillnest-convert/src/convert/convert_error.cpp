#include "convert/convert_error.hpp"

#include <string>

namespace quillnest::convert {

namespace {

std::string text(std::string_view a, std::string_view b = {}, std::string_view c = {}, std::string_view d = {}) {
  std::string out;
  out.reserve(a.size() + b.size() + c.size() + d.size());
  out.append(a).append(b).append(c).append(d);
  return out;
}

}  // namespace

ConvertError ConvertError::unsupported(std::string_view what) {
  return {ConvertErrorKind::UnsupportedInput, text("unsupported input: ", what)};
}

ConvertError ConvertError::malformed(std::string_view detail) {
  return {ConvertErrorKind::Malformed, text("malformed document: ", detail)};
}

ConvertError ConvertError::malformed(std::string_view where, std::string_view detail) {
  return {ConvertErrorKind::Malformed, text("malformed document (", where, "): ", detail)};
}

ConvertError ConvertError::encrypted() { return {ConvertErrorKind::Encrypted, "document is encrypted"}; }

ConvertError ConvertError::resource_limit(std::string_view limit, std::string_view detail) {
  return {ConvertErrorKind::ResourceLimit, text("resource limit exceeded (", limit, "): ", detail)};
}

ConvertError ConvertError::missing_part(std::string_view part) {
  return {ConvertErrorKind::MissingPart, text("missing required part: ", part)};
}

ConvertError ConvertError::needs_ocr(const std::vector<std::uint32_t>& pages, std::uint32_t total) {
  std::string of = std::to_string(total);
  if (pages.size() == 1)
    return {ConvertErrorKind::NeedsOcr, text("page ", std::to_string(pages[0]), " of ", of) + " needs OCR"};
  if (pages.size() == total) return {ConvertErrorKind::NeedsOcr, text("all ", of, " pages need OCR")};
  return {ConvertErrorKind::NeedsOcr, text("pages ", page_runs(pages), " of ", of) + " need OCR"};
}

ConvertError ConvertError::io(std::string_view detail) { return {ConvertErrorKind::Io, text("io error: ", detail)}; }

std::string page_runs(const std::vector<std::uint32_t>& pages) {
  std::string out;
  for (size_t i = 0; i < pages.size();) {
    size_t j = i;
    while (j + 1 < pages.size() && pages[j + 1] == pages[j] + 1) ++j;
    if (!out.empty()) out += ", ";
    out += std::to_string(pages[i]);
    if (j > i) out += "-" + std::to_string(pages[j]);
    i = j + 1;
  }
  return out;
}

}  // namespace quillnest::convert
