// The one error of every reader. Its what() is the display text the user
// sees behind the import's own prefix.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace quillnest::convert {

enum class ConvertErrorKind {
  UnsupportedInput,  // "unsupported input: {}"
  Malformed,         // "malformed document: {}" or "malformed document ({}): {}"
  Encrypted,         // "document is encrypted"
  ResourceLimit,     // "resource limit exceeded ({}): {}"
  MissingPart,       // "missing required part: {}"
  NeedsOcr,          // "page {} of {} needs OCR", "pages {} of {} need OCR", "all {} pages need OCR"
  Io,                // "io error: {}"
};

class ConvertError : public std::runtime_error {
 public:
  static ConvertError unsupported(std::string_view what);
  static ConvertError malformed(std::string_view detail);
  // `where` names the part or place of the document that is broken.
  static ConvertError malformed(std::string_view where, std::string_view detail);
  static ConvertError encrypted();
  // `limit` names the limit ("input size", "nesting depth", ...).
  static ConvertError resource_limit(std::string_view limit, std::string_view detail);
  static ConvertError missing_part(std::string_view part);
  // `pages`: the 1-based numbers of the pages without text, ascending.
  static ConvertError needs_ocr(const std::vector<std::uint32_t>& pages, std::uint32_t total);
  static ConvertError io(std::string_view detail);

  ConvertErrorKind kind() const { return kind_; }

 private:
  ConvertError(ConvertErrorKind kind, const std::string& text) : std::runtime_error(text), kind_(kind) {}
  ConvertErrorKind kind_;
};

// "1-3, 5, 7-8": runs of consecutive pages as first-last, joined by ", ".
std::string page_runs(const std::vector<std::uint32_t>& pages);

}  // namespace quillnest::convert
