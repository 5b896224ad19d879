#include "documents/open_payload.hpp"

#include "documents/block_list.hpp"
#include "documents/highlighting.hpp"
#include "ipc/args.hpp"
#include "json/json.hpp"

namespace quillnest::documents {

namespace {

// Room for the whole answer, so that megabytes are written without moving:
// the text and the HTML, an eighth more for their escapes, and each entry's
// keys and numbers.
std::size_t answer_estimate(const OpenDocument& document) {
  std::size_t bytes = document.doc.text.size();
  const std::span<const md::Block> listed = listed_blocks(document.doc);
  for (const md::Block& block : listed) bytes += document.html_cache.at(block.id).size();
  return bytes + bytes / 8 + listed.size() * 96 + (std::size_t{64} << 10);
}

}  // namespace

OpenAnswer open_payload_json(OpenDocument& document, const md::BlockHtmlTransform& highlight,
                             const runtime::Spread& spread) {
  OpenAnswer answer;
  answer.later =
      highlight_listed_blocks(document.doc, document.html_cache, highlight, plain_code(document.syntax_set), spread);
  std::string& out = answer.json;
  out = "{\"path\":";
  out += document.path ? ipc::path_answer(*document.path) : "null";
  out.reserve(out.size() + answer_estimate(document));
  out += ",\"text\":";
  json::write_string(out, document.doc.text);
  out += ",\"blocks\":";
  write_block_list(out, document.doc, BlockFilter::every_block(), document.html_cache, highlight);
  out += ",\"cssDark\":";
  json::write_string(out, dark_highlight_css(*document.theme_set));
  out += ",\"cssLight\":";
  json::write_string(out, light_highlight_css(*document.theme_set));
  out += '}';
  return answer;
}

}  // namespace quillnest::documents
