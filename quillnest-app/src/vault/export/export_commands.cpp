/*
 * Offers the export as the IPC command doc_export. The handler decodes the arguments, hands them
 * to export_html and turns the result into the JSON reply; the command table at the end is what
 * makes it reachable.
 */
#include "vault/export/export_commands.hpp"

#include "json/decode.hpp"
#include "vault/export/export_html.hpp"

namespace quillnest::vault {

namespace {

// Moves each block's HTML out of the parsed request: the blocks carry the
// embedded images and are by far the largest part of it.
std::vector<ExportBlock> take_blocks(json::Value& value) {
  json::Array& items = json::expect_array(value);
  std::vector<ExportBlock> blocks;
  blocks.reserve(items.size());
  for (json::Value& item : items) {
    json::RecordFields fields(item, "struct ExportBlock", {"html"});
    // The 0 is the position of "html" in the name list above, so the two change together.
    blocks.push_back({json::take_string(fields.required(0))});
  }
  return blocks;
}

std::string take_text(const ipc::Args& args, std::string_view key) {
  return args.decode_field(key, [](json::Value& v) { return json::take_string(v); });
}

std::string result_json(const ExportResult& result) {
  // No quotes are added around the path here, so path_answer has to deliver a complete JSON value.
  std::string out = "{\"path\":" + ipc::path_answer(result.path) + ",\"bytes\":" + std::to_string(result.bytes) +
                    ",\"warnings\":[";
  for (size_t i = 0; i < result.warnings.size(); ++i) {
    if (i) out += ',';
    json::write_string(out, result.warnings[i]);
  }
  out += "]}";
  return out;
}

std::string doc_export(App&, const ipc::Args& args) {
  std::string path = take_text(args, "path");
  std::string style_id = take_text(args, "styleId");
  std::string page_css = take_text(args, "pageCss");
  std::string style_name = take_text(args, "styleName");
  std::vector<ExportBlock> blocks = args.decode_field("blocks", take_blocks);
  // Both may be absent: without dir the file goes to the workspace's exports folder, and without
  // theme the page is a reading page.
  std::optional<std::string> dir = args.optional_string("dir");
  std::optional<std::string> theme = args.optional_string("theme");
  return result_json(export_html(path, style_id, page_css, style_name, blocks, dir, theme));
}

constexpr ipc::CommandSpec kCommands[] = {
    {"doc_export", ipc::CommandKind::Synchronous, doc_export},
};

}  // namespace

// The span only views the table, which has static storage and so outlives every caller.
std::span<const ipc::CommandSpec> export_commands() { return kCommands; }

}  // namespace quillnest::vault
