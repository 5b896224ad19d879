#include "import/import_job.hpp"

#include "json/json.hpp"
#include "vault/paths.hpp"

namespace quillnest::import {

std::string string_array_json(const std::vector<std::string>& texts) {
  std::string out = "[";
  for (size_t i = 0; i < texts.size(); ++i) {
    if (i) out += ',';
    json::write_string(out, texts[i]);
  }
  return out + "]";
}

std::string import_done_json(const ImportDone& done) {
  return "{\"opened\":" + string_array_json(done.opened) + ",\"archived\":" + string_array_json(done.archived) +
         ",\"failed\":" + string_array_json(done.failed) + "}";
}

void emit_import_done(ipc::Host& host, const ImportDone& done) { host.emit(kImportDoneEvent, import_done_json(done)); }

std::string document_name(std::string_view path) {
  auto name = vault::file_name(path);
  return vault::path_to_string_lossy(name ? *name : path);
}

std::string failed_entry(std::string_view name, std::string_view message) {
  return "「" + std::string(name) + "」：" + std::string(message);
}

}  // namespace quillnest::import
