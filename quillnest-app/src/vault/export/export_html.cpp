#include "vault/export/export_html.hpp"

#include <cerrno>
#include <functional>
#include <unistd.h>

#include "log/log.hpp"
#include "vault/export/deck_page.hpp"
#include "vault/export/document_page.hpp"
#include "vault/export/export_file.hpp"
#include "vault/export/html_text.hpp"
#include "vault/export/page_assets.hpp"
#include "vault/export/page_facts.hpp"
#include "vault/export/page_head.hpp"
#include "vault/export/page_writer.hpp"
#include "vault/file_io.hpp"
#include "vault/guard.hpp"
#include "vault/io_error.hpp"
#include "vault/paths.hpp"
#include "vault/vault_error.hpp"
#include "vault/white_space.hpp"
#include "vault/workspace.hpp"

namespace quillnest::vault {

namespace {

constexpr std::string_view kDefaultStyleName = "经典";

VaultError write_failure(int error) {
  return VaultError(VaultErrorKind::Adopt, "导出写入失败: " + io_error_text(error));
}

// The warnings go to the log before the page is written, so that they are
// there even when the export fails later.
std::vector<std::string> image_warnings(const std::vector<std::string>& references) {
  std::vector<std::string> warnings;
  for (const std::string& reference : references) {
    warnings.push_back("图片未就位: " + reference);
    log::warn(log::kVaultTarget, warnings.back());
  }
  return warnings;
}

// A folder the user chose is used as it is, wherever it lies. Otherwise the
// workspace's "exports" folder, which must lie inside the workspace: a link
// there leading out is refused. Created with its missing parents, held open.
Folder make_output_folder(const std::optional<std::string>& dir) {
  if (dir && !trim_white_space(*dir).empty()) {
    if (has_nul(*dir)) throw VaultError::io(EINVAL);
    Folder folder;
    if (int error = make_dirs(*dir); error || (error = Folder::open(*dir, folder))) throw VaultError::io(error);
    return folder;
  }
  std::string root = resolve_workspace_root();
  WorkspaceFolder exports = open_workspace_folder(root, kExportsFolder, true);
  if (exports.error) throw VaultError::io(exports.error);
  if (exports.outside) throw VaultError(VaultErrorKind::Adopt, outside_text(join_path(root, kExportsFolder)));
  return std::move(exports.folder);
}

ExportFile create_file(const Folder& folder, std::string_view stem) {
  if (has_nul(stem)) return {-1, folder.child(std::string(stem) + ".html"), "", EINVAL};
  return create_export_file(folder, stem);
}

// Writes the page into the new file and closes it. On any failure the file
// is removed (its name was free before, so nothing else is lost).
std::uint64_t write_page_file(const Folder& folder, const ExportFile& file,
                              const std::function<void(PageWriter&)>& write_page) {
  PageWriter out(file.fd);
  int error = 0;
  try {
    write_page(out);
    error = out.flush() ? 0 : out.error();
  } catch (...) {
    ::close(file.fd);
    ::unlinkat(folder.fd(), file.name.c_str(), 0);
    throw;
  }
  if (::close(file.fd) != 0 && error == 0) error = errno;
  if (error != 0) {
    ::unlinkat(folder.fd(), file.name.c_str(), 0);
    throw write_failure(error);
  }
  return out.bytes();
}

}  // namespace

ExportResult export_html(std::string_view path, std::string_view style_id, std::string_view page_css,
                         std::string_view style_name, const std::vector<ExportBlock>& blocks,
                         const std::optional<std::string>& dir, const std::optional<std::string>& theme,
                         Clock clock) {
  std::string stem = export_stem(path);
  bool deck = theme && *theme == kDeckTheme;
  PageFacts facts = gather_page_facts(blocks);
  std::string title = html_escape(facts.title ? *facts.title : stem);
  std::vector<std::string> warnings = image_warnings(facts.workspace_images);
  std::string date = today_string(clock());

  Folder folder = make_output_folder(dir);
  ExportFile file = create_file(folder, stem);
  if (file.fd < 0) throw write_failure(file.error);

  std::uint64_t bytes = write_page_file(folder, file, [&](PageWriter& out) {
    if (deck) {
      write_page_head(out, title, page_css, kDeckCss);
      write_deck_body(out, title, date, blocks);
      return;
    }
    std::string_view trimmed_name = trim_white_space(style_name);
    std::string shown_name = html_escape(trimmed_name.empty() ? kDefaultStyleName : trimmed_name);
    std::string css_class = article_class(style_id);
    write_page_head(out, title, page_css, kDocumentCss);
    write_document_body(out, {title, shown_name, date, facts.words, facts.toc, css_class, blocks});
  });

  log::info(log::kVaultTarget, "导出完成: " + file.path + " (" + std::to_string(bytes) + " bytes, " +
                                   std::to_string(warnings.size()) + " 条警告)");
  return {std::move(file.path), bytes, std::move(warnings)};
}

}  // namespace quillnest::vault
