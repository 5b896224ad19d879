#include "import/decode_html.hpp"

#include <optional>

#include "convert/text/encoding.hpp"
#include "text/utf8.hpp"

namespace quillnest::import {

namespace {

constexpr size_t kLabelSample = 2048;

// The label after the first "charset=" of the sample. A space, quote,
// slash, ">", ";" or other ASCII white space ends it; none when it would be
// empty. (Every byte that ends a label is ASCII, and ASCII bytes read the
// same in lossy UTF-8, so the raw bytes serve as the sample's text.)
std::optional<std::string_view> charset_label(std::string_view bytes) {
  std::string_view sample = bytes.substr(0, kLabelSample);
  constexpr std::string_view kKey = "charset=";
  for (size_t at = 0; at + kKey.size() <= sample.size(); ++at) {
    bool match = true;
    for (size_t i = 0; i < kKey.size() && match; ++i) {
      char c = sample[at + i];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      match = c == kKey[i];
    }
    if (!match) continue;
    std::string_view rest = sample.substr(at + kKey.size());
    size_t end = rest.find_first_of(" \"'/>;\t\n\f\r");
    std::string_view label = rest.substr(0, end);
    if (label.empty()) return std::nullopt;
    return label;
  }
  return std::nullopt;
}

}  // namespace

std::string decode_html_bytes(std::string bytes) {
  if (auto bom = convert::sniff_byte_order_mark(bytes))
    return convert::decode(std::string_view(bytes).substr(bom->length), bom->encoding).text;
  if (text::is_valid_utf8(bytes)) return bytes;
  if (auto label = charset_label(bytes)) {
    if (auto encoding = convert::encoding_for_label(*label)) {
      // As a page's own declaration, UTF-16 cannot be meant: the label was
      // read as ASCII. Browsers take UTF-8 then.
      std::string_view name = encoding->starts_with("UTF-16") ? "UTF-8" : *encoding;
      return convert::decode(bytes, name).text;
    }
  }
  convert::Decoded gbk = convert::decode(bytes, "GBK");
  if (!gbk.malformed) return std::move(gbk.text);
  return convert::decode_utf8_lossy(bytes);
}

}  // namespace quillnest::import
