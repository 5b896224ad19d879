#include "documents/open_payload.hpp"

#include "documents/block_list.hpp"
#include "documents/highlighting.hpp"
#include "ipc/args.hpp"
#include "json/json.hpp"

namespace quillnest::documents {

std::string open_payload_json(OpenDocument& document, const md::BlockHtmlTransform& highlight) {
  std::string out = "{\"path\":";
  out += document.path ? ipc::path_answer(*document.path) : "null";
  out.reserve(out.size() + document.doc.text.size() * 2);
  out += ",\"text\":";
  json::write_string(out, document.doc.text);
  out += ",\"blocks\":";
  write_block_list(out, document.doc, BlockFilter::every_block(), document.html_cache, highlight);
  out += ",\"cssDark\":";
  json::write_string(out, dark_highlight_css(*document.theme_set));
  out += ",\"cssLight\":";
  json::write_string(out, light_highlight_css(*document.theme_set));
  out += '}';
  return out;
}

}  // namespace quillnest::documents
