#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/launcher.hpp"
#include "vault/command_args.hpp"
#include "vault/command_bodies.hpp"
#include "vault/file_io.hpp"
#include "vault/file_uri.hpp"
#include "vault/guard.hpp"
#include "vault/names.hpp"
#include "vault/paths.hpp"
#include "vault/workspace.hpp"

namespace quillnest::vault {

namespace {

std::string absolute(const std::string& path) {
  if (path.starts_with('/')) return path;
  char* cwd = ::getcwd(nullptr, 0);
  std::string out = join_path(cwd ? cwd : "/", path);
  std::free(cwd);
  return out;
}

}  // namespace

std::string workspace_reveal(App&, const ipc::Args& args) {
  std::string path = args.path("path");
  if (has_nul(path)) throw VaultError(VaultErrorKind::Reveal, failed_at_text(path, EINVAL));
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) throw VaultError(VaultErrorKind::Reveal, failed_at_text(path, errno));
  std::string item = absolute(path);
  platform::Launcher& launcher = platform::launcher();
  if (launcher.show_items({file_uri(item)})) return "null";
  // No file manager answered: open the folder that holds the item, never the item itself.
  std::string folder = parent_path(item).value_or("/");
  std::string error = launcher.open_uri(file_uri(folder));
  if (!error.empty()) throw VaultError(VaultErrorKind::Reveal, path + ": " + error);
  return "null";
}

std::string attachment_open(App&, const ipc::Args& args) {
  using Kind = VaultErrorKind;
  std::string path = refuse_nul(args.path("path"), Kind::OpenAttachment);
  std::string root = resolve_workspace_root();
  auto checked = inside_workspace(path, root);
  if (!checked) throw VaultError(Kind::OpenAttachment, outside_text(path));
  if (!is_pdf(path)) throw VaultError(Kind::OpenAttachment, "非附件文件: " + path);
  if (int e = regular_file_status(*checked)) throw VaultError(Kind::OpenAttachment, failed_at_text(path, e));
  // The PDF handler, never the file's own default: a link named x.pdf may lead to anything.
  std::string error = platform::launcher().open_file_with(*checked, "application/pdf");
  if (!error.empty()) throw VaultError(Kind::OpenAttachment, path + ": " + error);
  return "null";
}

}  // namespace quillnest::vault
