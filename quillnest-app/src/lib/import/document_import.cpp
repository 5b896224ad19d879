#include "import/document_import.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "convert/convert.hpp"
#include "convert/html/html_to_markdown.hpp"
#include "import/decode_html.hpp"
#include "log/log.hpp"
#include "text/utf8.hpp"
#include "vault/atomic_write.hpp"
#include "vault/file_io.hpp"
#include "vault/guard.hpp"
#include "vault/images.hpp"
#include "vault/io_error.hpp"
#include "vault/names.hpp"
#include "vault/paths.hpp"
#include "vault/vault_error.hpp"
#include "vault/workspace.hpp"

namespace quillnest::import {

namespace {

using vault::VaultError;
using vault::VaultErrorKind;

constexpr std::string_view kAttachments = "attachments";

std::string text_of(std::string_view path) { return vault::path_to_string_lossy(path); }

std::string with_io_error(std::string_view prefix, int error) {
  return std::string(prefix) + vault::io_error_text(error);
}

// The note (or fallback entry) for one document; throws VaultError.
std::string import_document(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) throw VaultError(VaultErrorKind::Adopt, with_io_error("读取失败: ", errno));
  if (static_cast<std::uint64_t>(st.st_size) > kDocumentSizeLimit)
    throw VaultError(VaultErrorKind::Adopt, "超过 " + std::to_string(kDocumentSizeLimit >> 20) + " MB 上限");
  return vault::is_html(path) ? convert_html_file(path) : convert_document_file(path);
}

// Stores the document's pictures in the workspace's images folder, the
// way a pasted image is stored: their paths relative to the root, where
// the note goes, or "" for one that could not be stored (its alternative
// text stands in the note instead, and the note counts it).
std::vector<std::string> store_pictures(const std::string& source, const std::vector<convert::Picture>& pictures) {
  std::vector<std::string> targets;
  if (pictures.empty()) return targets;
  std::string root = vault::resolve_workspace_root();
  for (const convert::Picture& picture : pictures) {
    std::string stored;
    try {
      if (!vault::sniff_image_header(picture.bytes, picture.extension))
        throw VaultError(VaultErrorKind::Adopt, "文件头与扩展名不符: " + picture.extension);
      stored = vault::save_pasted_image(root, picture.bytes, picture.extension);
    } catch (const VaultError& e) {
      log::warn(log::kAppTarget, "文档图片保存失败 " + text_of(source) + ": " + e.what());
    }
    targets.push_back(std::move(stored));
  }
  return targets;
}

}  // namespace

std::string read_dropped_file(const std::string& path, std::string_view prefix) {
  int fd;
  if (int e = vault::open_regular_file(path, fd)) throw VaultError(VaultErrorKind::Adopt, with_io_error(prefix, e));
  vault::FdGuard guard(fd);
  std::string bytes;
  if (int e = vault::read_all(fd, bytes)) throw VaultError(VaultErrorKind::Adopt, with_io_error(prefix, e));
  return bytes;
}

std::string convert_html_file(const std::string& path) {
  std::string text = decode_html_bytes(read_dropped_file(path, "读取失败: "));
  std::string markdown;
  try {
    markdown = convert::html_to_markdown(text);
  } catch (const convert::ConvertError& e) {
    throw VaultError(VaultErrorKind::Convert, e.what());
  }
  std::string note = write_converted_note(path, markdown);
  log::info(log::kVaultTarget, "导入 HTML 转 Markdown: " + text_of(path) + " → " + text_of(note));
  return note;
}

std::string convert_document_file(const std::string& path) {
  std::string bytes = read_dropped_file(path, "读取失败: ");
  auto name = vault::file_name(path);
  auto extension = name ? vault::split_extension(*name).extension : std::nullopt;
  auto format = extension && text::is_valid_utf8(*extension) ? convert::format_for_extension(*extension)
                                                             : std::nullopt;
  if (!format) throw VaultError(VaultErrorKind::Convert, "不支持的文档类型");
  convert::Conversion conversion;
  try {
    conversion = convert::convert_with_pictures(bytes, *format);
  } catch (const convert::ConvertError& e) {
    throw VaultError(VaultErrorKind::Convert, e.what());
  }
  std::string markdown = convert::place_pictures(conversion, store_pictures(path, conversion.pictures));
  std::string note = write_converted_note(path, markdown);
  log::info(log::kVaultTarget, "导入文档转 Markdown: " + text_of(path) + " → " + text_of(note));
  return note;
}

std::string write_converted_note(const std::string& source, std::string_view markdown) {
  vault::WorkspaceFolder root = vault::open_workspace_folder(vault::resolve_workspace_root(), "", true);
  if (root.error) throw VaultError::io(root.error);
  auto name = vault::file_name(source);
  std::string_view stem = name ? vault::split_extension(*name).stem : std::string_view();
  std::string title = vault::note_title_from_name(text::is_valid_utf8(stem) ? stem : vault::kDefaultNoteName);
  vault::PathResult note = vault::unique_note_path(root.folder, title, std::nullopt);
  if (int e = vault::atomic_write_at(root.folder, note.name, markdown))
    throw VaultError(VaultErrorKind::Create, with_io_error("写入失败: ", e));
  return note.path;
}

std::string archive_pdf(const std::string& path) {
  std::string root = vault::resolve_workspace_root();
  std::string folder = vault::join_path(root, kAttachments);
  if (auto below = vault::relative_to(path, folder); below && !below->empty())
    return text_of(vault::join_path(kAttachments, *below));

  std::string shown = text_of(path);
  int fd;
  if (int e = vault::open_regular_file(path, fd))
    throw VaultError(VaultErrorKind::Adopt, "拖入附件读取失败 " + shown + ": " + vault::io_error_text(e));
  vault::FdGuard guard(fd);
  char head[5];
  size_t got = 0;
  while (got < sizeof head) {
    ssize_t n = ::read(fd, head + got, sizeof head - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  if (got < sizeof head || std::string_view(head, sizeof head) != "%PDF-")
    throw VaultError(VaultErrorKind::Adopt, "文件头与扩展名不符: " + shown);
  vault::WorkspaceFolder attachments = vault::open_workspace_folder(root, kAttachments, true);
  if (attachments.error) throw VaultError::io(attachments.error);
  if (attachments.outside) throw VaultError(VaultErrorKind::Adopt, vault::outside_text(folder));

  auto last = vault::file_name(path);
  std::string name = last ? text_of(*last) : std::string();
  if (name.empty()) throw VaultError(VaultErrorKind::Adopt, "非法源路径: " + shown);
  std::string stem(vault::split_extension(name).stem);
  for (std::uint64_t n = 2; vault::entry_exists_at(attachments.folder.fd(), name); ++n)
    name = stem + " " + std::to_string(n) + ".pdf";
  std::string target = attachments.folder.child(name);

  if (int e = ::lseek(fd, 0, SEEK_SET) != 0 ? errno : vault::atomic_copy_from_at(fd, attachments.folder, name)) {
    throw VaultError(VaultErrorKind::Adopt, "附件复制失败 " + text_of(target) + ": " + vault::io_error_text(e));
  }
  log::info(log::kVaultTarget, "收进附件: " + shown + " → " + text_of(target));
  return text_of(vault::relative_to(target, root).value_or(target));
}

void run_documents_job(ipc::Host& host, const ImportJob& job) {
  ImportDone done;
  for (const std::string& path : job.paths) {
    std::string name = document_name(path);
    std::optional<VaultError> error;
    try {
      done.opened.push_back(text_of(import_document(path)));
      continue;
    } catch (const VaultError& e) {
      error = e;
    } catch (const std::exception& e) {
      // Whatever else fails in one document (memory, a library's own
      // exception) fails that document only.
      error = VaultError(VaultErrorKind::Convert, e.what());
    }
    log::warn(log::kAppTarget, "拖入文档转换失败 " + text_of(path) + ": " + error->what());
    if (!vault::is_pdf(path)) {
      done.failed.push_back(failed_entry(name, error->what()));
      continue;
    }
    try {
      done.archived.push_back(archive_pdf(path));
    } catch (const std::exception& fallback) {
      log::warn(log::kAppTarget, "回退收库失败 " + text_of(path) + ": " + fallback.what());
      done.failed.push_back(failed_entry(name, error->what()));
    }
  }
  emit_import_done(host, done);
}

}  // namespace quillnest::import
