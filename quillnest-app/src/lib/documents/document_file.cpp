#include "documents/document_file.hpp"

#include <cerrno>

#include "doc/render_full.hpp"
#include "documents/doc_error.hpp"
#include "text/utf8.hpp"
#include "vault/atomic_write.hpp"
#include "vault/file_io.hpp"
#include "vault/paths.hpp"

namespace quillnest::documents {

namespace {

std::string read_file(const std::string& path) {
  // The system would read a shorter path than the one given.
  if (vault::has_nul(path)) throw DocError::io(EINVAL);
  int fd;
  if (int e = vault::open_regular_file(path, fd)) throw DocError::io(e);
  vault::FdGuard guard(fd);
  std::string bytes;
  if (int e = vault::read_all(fd, bytes)) throw DocError::io(e);
  return bytes;
}

}  // namespace

std::shared_ptr<OpenDocument> read_open_document(const std::string& path) {
  const std::string bytes = read_file(path);
  if (!text::is_valid_utf8(bytes)) throw DocError::not_utf8();
  LfText lf = to_lf(bytes);

  auto document = std::make_shared<OpenDocument>();
  md::render_full(document->doc, lf.text);
  document->spare = document->doc;  // so that the first keystroke copies no more than later ones
  document->path = path;
  document->rope = md::Rope(lf.text);
  document->syntax_set = render::load_syntax_set();
  document->theme_set = render::load_theme_set();
  document->line_ends = lf.style;
  return document;
}

void save_open_document(const OpenDocument& document) {
  if (!document.path) return;
  if (int e = vault::atomic_write(*document.path, with_line_ends(document.doc.text, document.line_ends)))
    throw DocError::io(e);
}

}  // namespace quillnest::documents
