#include "import/file_drop.hpp"

#include <sys/stat.h>

#include <algorithm>

#include "convert/format.hpp"
#include "log/log.hpp"
#include "text/utf8.hpp"
#include "vault/names.hpp"
#include "vault/paths.hpp"

namespace quillnest::import {

namespace {

enum class DropKind { Ignored, Markdown, Image, Document };

// The extension of the last name, when it is text.
std::optional<std::string_view> extension_of(std::string_view path) {
  auto name = vault::file_name(path);
  if (!name) return std::nullopt;
  auto extension = vault::split_extension(*name).extension;
  if (!extension || !text::is_valid_utf8(*extension)) return std::nullopt;
  return extension;
}

DropKind kind_of(const std::string& path) {
  auto extension = extension_of(path);
  if (!extension) return DropKind::Ignored;
  // Exactly these, in lower case: "NOTES.MD" is not opened.
  if (*extension == "md" || *extension == "txt" || *extension == "markdown") return DropKind::Markdown;
  if (vault::image_extension(path)) return DropKind::Image;
  if (convert::format_for_extension(*extension) || vault::is_html(path)) return DropKind::Document;
  return DropKind::Ignored;
}

void add_once(std::vector<std::string>& list, const std::string& path) {
  if (std::none_of(list.begin(), list.end(), [&](const std::string& p) { return vault::same_path(p, path); }))
    list.push_back(path);
}

}  // namespace

void handle_file_drop(ipc::Host& host, const SendJob& send, const std::vector<std::string>& paths) {
  std::vector<std::string> markdown, images, documents;
  for (const std::string& path : paths) {
    // The system would see the path only up to a U+0000, the note's name the rest.
    if (vault::has_nul(path)) continue;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) continue;
    switch (kind_of(path)) {
      case DropKind::Markdown: add_once(markdown, path); break;
      case DropKind::Image: add_once(images, path); break;
      case DropKind::Document: add_once(documents, path); break;
      case DropKind::Ignored: break;
    }
  }

  // The page opens these by their exact paths; a path that is not text
  // cannot be sent, and then the page hears of none of them.
  if (!markdown.empty() &&
      std::all_of(markdown.begin(), markdown.end(), [](const std::string& p) { return text::is_valid_utf8(p); }))
    host.emit(kDropOpenEvent, string_array_json(markdown));

  if (!images.empty() && send({ImportKind::Images, std::move(images)}))
    log::warn(log::kAppTarget, "图片导入队列不可用，本次拖入图片未落盘");

  if (documents.empty()) return;
  std::vector<std::string> names;
  for (const std::string& path : documents) names.push_back(document_name(path));
  host.emit(kImportBeginEvent, string_array_json(names));
  if (send({ImportKind::Documents, std::move(documents)})) {
    ImportDone done;
    for (const std::string& name : names) done.failed.push_back(failed_entry(name, "导入队列不可用"));
    emit_import_done(host, done);
  }
}

}  // namespace quillnest::import
