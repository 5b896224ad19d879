/*
 * Converts a domain name to lower-case ASCII, with a short path for plain names and ICU for the
 * rest. A name goes to ICU when it holds a byte outside ASCII or a label that starts with the
 * "xn--" prefix, which has to be validated even though it is ASCII already. Both paths meet in one
 * check that refuses an empty result.
 */
#include "url/idna.hpp"

#include "url/ascii.hpp"

#include <unicode/uidna.h>

#include <cstdint>
#include <vector>

namespace quillnest::url {

namespace {

// Letter case is ignored because this runs before lower-casing, so "XN--" counts as well.
bool starts_with_ace_prefix(std::string_view label) {
  if (label.size() < 4) return false;
  return ascii_lower(label[0]) == 'x' && ascii_lower(label[1]) == 'n' && label[2] == '-' && label[3] == '-';
}

// All ASCII with no "xn--" label: mapping is then just lower-casing.
bool needs_mapping(std::string_view domain) {
  size_t start = 0;
  for (;;) {
    size_t dot = domain.find('.', start);
    std::string_view label = domain.substr(start, dot == std::string_view::npos ? dot : dot - start);
    if (starts_with_ace_prefix(label)) return true;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  for (char c : domain)
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  return false;
}

const UIDNA* uts46() {
  // Opened once; ICU allows concurrent use of one UIDNA object.
  static const UIDNA* idna = [] {
    UErrorCode status = U_ZERO_ERROR;
    const UIDNA* u = uidna_openUTS46(
        UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII | UIDNA_NONTRANSITIONAL_TO_UNICODE,
        &status);
    // A failed opening is remembered as null too, so each later name that needs mapping is refused
    // without another try.
    return U_SUCCESS(status) ? u : nullptr;
  }();
  return idna;
}

// ICU always applies these; URLs ask for neither hyphen nor length rules.
constexpr uint32_t kIgnoredErrors = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                                    UIDNA_ERROR_DOMAIN_NAME_TOO_LONG | UIDNA_ERROR_LEADING_HYPHEN |
                                    UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;

}  // namespace

std::optional<std::string> domain_to_ascii(std::string_view domain) {
  std::string out;
  if (!needs_mapping(domain)) {
    out.reserve(domain.size());
    for (char c : domain) out += ascii_lower(c);
  } else {
    const UIDNA* idna = uts46();
    // The limit keeps the domain's length within the int32_t that ICU takes.
    if (!idna || domain.size() > INT32_MAX / 4) return std::nullopt;
    std::vector<char> buf(domain.size() * 4 + 64);
    for (;;) {
      // Reset for each attempt, as ICU does nothing when it is handed a status that already holds
      // a failure.
      UErrorCode status = U_ZERO_ERROR;
      UIDNAInfo info = UIDNA_INFO_INITIALIZER;
      int32_t n = uidna_nameToASCII_UTF8(idna, domain.data(), static_cast<int32_t>(domain.size()), buf.data(),
                                         static_cast<int32_t>(buf.size()), &info, &status);
      if (status == U_BUFFER_OVERFLOW_ERROR) {
        // On overflow ICU returns the length it needs; the extra byte leaves room for its
        // terminator.
        buf.resize(static_cast<size_t>(n) + 1);
        continue;
      }
      // ICU reports a bad name in info.errors while the status still says success, so both are
      // checked.
      if (U_FAILURE(status) || (info.errors & ~kIgnoredErrors) != 0) return std::nullopt;
      out.assign(buf.data(), static_cast<size_t>(n));
      break;
    }
  }
  // A name made only of ignored characters, such as a soft hyphen, maps to nothing and ends here.
  if (out.empty()) return std::nullopt;
  return out;
}

}  // namespace quillnest::url
