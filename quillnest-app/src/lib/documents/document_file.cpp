#include "documents/document_file.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <functional>

#include "doc/render_full.hpp"
#include "documents/disk_stamp.hpp"
#include "documents/doc_error.hpp"
#include "text/utf8.hpp"
#include "vault/atomic_write.hpp"
#include "vault/file_io.hpp"
#include "vault/folder.hpp"
#include "vault/names.hpp"
#include "vault/note_folder.hpp"
#include "vault/paths.hpp"
#include "vault/workspace.hpp"

namespace quillnest::documents {

namespace {

struct FileRead {
  std::string bytes;
  struct stat status;  // taken after the read: a write during it shows as a change
};

FileRead read_file(const std::string& path) {
  // The system would read a shorter path than the one given.
  if (vault::has_nul(path)) throw DocError::io(EINVAL);
  int fd;
  if (int e = vault::open_regular_file(path, fd)) throw DocError::io(e);
  vault::FdGuard guard(fd);
  FileRead read;
  if (int e = vault::read_all(fd, read.bytes)) throw DocError::io(e);
  if (::fstat(fd, &read.status) != 0) throw DocError::io(errno);
  return read;
}

// The note's missing folders made again inside the workspace: the outermost
// one made, or none when nothing was missing.
std::optional<std::string> remake_folder_of(const std::string& path) {
  const vault::NoteFolder folder = vault::remake_note_folder(path, vault::resolve_workspace_root());
  if (folder.state == vault::NoteFolder::State::Gone)
    throw DocError::folder_gone(vault::path_to_string_lossy(folder.missing));
  if (folder.state == vault::NoteFolder::State::Remade) return folder.missing;
  return std::nullopt;
}

}  // namespace

std::shared_ptr<OpenDocument> read_open_document(const std::string& path, const runtime::Spread& spread) {
  const FileRead read = read_file(path);
  if (!text::is_valid_utf8(read.bytes)) throw DocError::not_utf8();
  LfText lf = to_lf(read.bytes);

  auto document = std::make_shared<OpenDocument>();
  md::render_full(document->doc, lf.text, [&spread](std::size_t count, const std::function<void(std::size_t)>& work) {
    runtime::parallel_for(spread, count, work);
  });
  document->spare = document->doc;  // so that the first keystroke copies no more than later ones
  document->rope = md::Rope(lf.text);
  document->path = path;
  document->syntax_set = render::load_syntax_set();
  document->theme_set = render::load_theme_set();
  document->line_ends = std::move(lf.ends);
  document->on_disk = stamp_file(read.status, read.bytes, std::time(nullptr));
  return document;
}

void write_open_document(OpenDocument& document, const std::string& path, const std::function<bool()>& still_ours) {
  const std::string bytes = with_line_ends(document.doc.text, document.line_ends);
  struct stat written;
  int e = vault::atomic_write(path, bytes, std::nullopt, vault::LinkAtTarget::WriteThrough, &written, still_ours);
  if (e == vault::kWriteCalledOff) throw DocError::changed_outside();
  if (e) throw DocError::io(e);
  // Our own file as it was put in place: a write after the rename differs from it.
  document.on_disk = stamp_file(written, bytes, std::time(nullptr));
}

SavedBeside save_beside(OpenDocument& document) {
  const std::string& original = document.path.value();
  std::optional<std::string> remade = remake_folder_of(original);
  vault::Folder folder;
  if (int e = vault::Folder::open(vault::parent_path(original).value_or("."), folder)) throw DocError::io(e);
  // A copy's copy counts on: its stem ends so already.
  const std::string name = vault::with_stem_suffix(vault::file_name(original).value_or(""), kOwnVersionSuffix);
  const vault::PathResult copy = vault::unique_file_path(folder, name);
  if (copy.error) throw DocError::io(copy.error);
  try {
    write_open_document(document, copy.path);
  } catch (...) {
    ::unlinkat(folder.fd(), copy.name.c_str(), 0);  // the empty file that held the name
    throw;
  }
  return {copy.path, std::move(remade)};
}

std::optional<std::string> save_open_document(OpenDocument& document) {
  if (!document.path) return std::nullopt;
  const auto unchanged = [&document] { return !document.on_disk || unchanged_since(*document.on_disk, *document.path); };
  // Once before the work of writing and flushing, and again right before
  // the rename: another program may write the file while this one flushes.
  if (!unchanged()) throw DocError::changed_outside();
  std::optional<std::string> remade = remake_folder_of(*document.path);
  write_open_document(document, *document.path, unchanged);
  return remade;
}

}  // namespace quillnest::documents
