#include "documents/document_commands.hpp"

#include <cerrno>
#include <exception>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "app.hpp"
#include "documents/deferred_highlight.hpp"
#include "documents/doc_error.hpp"
#include "documents/document_edit.hpp"
#include "documents/document_file.hpp"
#include "documents/document_store.hpp"
#include "documents/edit_batch.hpp"
#include "documents/heap_return.hpp"
#include "documents/highlighting.hpp"
#include "documents/open_payload.hpp"
#include "documents/rekey.hpp"
#include "ipc/args.hpp"
#include "vault/paths.hpp"

namespace quillnest::documents {

namespace {

// Runs a command's work with the store locked throughout. A failure of the
// work itself, anything but the command's own errors, is reported as such.
template <class Work>
std::string with_store_locked(App& app, Work&& work) {
  std::shared_ptr<OpenDocuments> store = app.state.open_documents;
  try {
    std::lock_guard guard(store->lock);
    return work(*store);
  } catch (const ipc::CommandError&) {
    throw;
  } catch (const std::bad_alloc&) {
    throw background_failure("out of memory");
  } catch (const std::exception& e) {
    throw background_failure(e.what());
  } catch (...) {
    throw background_failure("unknown error");
  }
}

// Answers with the code of the note's first screen highlighted; the rest of
// its code follows in blocks-updated events, after the answer.
void doc_open(App& app, const ipc::Args& args, ipc::Responder responder) {
  const std::string path = args.path("path");
  std::shared_ptr<OpenDocument> document;
  md::BlockHtmlTransform highlight;
  OpenAnswer answer;
  responder.resolve(with_store_locked(app, [&](OpenDocuments& store) {
    document = find_open_document(store, path);
    if (document) {
      highlight = code_highlighter(document->syntax_set);
      answer = open_payload_json(*document, highlight, app.runtime.spread);
      return std::move(answer.json);
    }
    highlight = code_highlighter(render::load_syntax_set());
    document = read_open_document(path, app.runtime.spread);
    answer = open_payload_json(*document, highlight, app.runtime.spread);
    insert_open_document(store, path, document);
    return std::move(answer.json);
  }));
  highlight_later(app, document, std::move(answer.later), std::move(highlight));
}

std::string doc_edit(App& app, const ipc::Args& args) {
  const std::string path = args.path("path");
  const std::vector<md::Edit> edits = args.decode_field("edits", decode_edits);
  return with_store_locked(app, [&](OpenDocuments& store) {
    std::shared_ptr<OpenDocument> document = find_open_document(store, path);
    if (!document) throw DocError::not_open();
    EditOutcome outcome = edit_open_document(*document, path, edits, code_highlighter(document->syntax_set));
    if (!edits.empty()) document->unsaved = true;
    // Still locked, so the page gets the blocks before this call's answer and
    // before any later edit's. The edit stands even if the event is lost.
    try {
      app.host.emit(kBlocksUpdatedEvent, std::move(outcome.event));
    } catch (...) {
    }
    return std::move(outcome.answer);
  });
}

// A folder made again, as the page is told: its path, or null.
std::string remade_answer(const std::optional<std::string>& remade) {
  return remade ? ipc::path_answer(*remade) : std::string("null");
}

// Answers null, or the outermost folder of the note that another program
// had removed and the save made again.
std::string doc_save(App& app, const ipc::Args& args) {
  const std::string path = args.path("path");
  return with_store_locked(app, [&](OpenDocuments& store) {
    std::shared_ptr<OpenDocument> document = find_open_document(store, path);
    if (!document) throw DocError::not_open();
    const std::optional<std::string> remade = save_open_document(*document);
    document->unsaved = false;
    return remade_answer(remade);
  });
}

// The page's text of a document whose file changed outside, kept in a new
// file beside it; the document goes on as that file. Answers {path, remade}:
// the copy's path and the folder made again for it, or null.
std::string doc_save_beside(App& app, const ipc::Args& args) {
  const std::string path = args.path("path");
  return with_store_locked(app, [&](OpenDocuments& store) {
    std::shared_ptr<OpenDocument> document = find_open_document(store, path);
    if (!document || !document->path) throw DocError::not_open();
    const SavedBeside saved = save_beside(*document);
    document->unsaved = false;
    rekey_open_document(store, path, saved.copy);
    return "{\"path\":" + ipc::path_answer(saved.copy) + ",\"remade\":" + remade_answer(saved.remade) + "}";
  });
}

// The page's text written to a file the user chose, when the note's own
// folder is gone and may not be made again; the document goes on as that
// file. A file open as another document is not written over. Answers the
// path.
std::string doc_save_to(App& app, const ipc::Args& args) {
  const std::string path = args.path("path");
  const std::string dest = args.path("dest");
  return with_store_locked(app, [&](OpenDocuments& store) {
    std::shared_ptr<OpenDocument> document = find_open_document(store, path);
    if (!document) throw DocError::not_open();
    if (vault::has_nul(dest)) throw DocError::io(EINVAL);
    if (std::shared_ptr<OpenDocument> other = find_open_document(store, dest); other && other != document)
      throw DocError::io(EEXIST);
    write_open_document(*document, dest);
    document->unsaved = false;
    rekey_open_document(store, path, dest);
    return ipc::path_answer(dest);
  });
}

// Answers first; the document is freed after, off the store's lock, and the
// heap it took goes back to the system. Background highlighting that still
// holds its code for a moment gives that back as it stops.
void doc_close(App& app, const ipc::Args& args, ipc::Responder responder) {
  const std::string path = args.path("path");
  std::shared_ptr<OpenDocument> closed;
  responder.resolve(with_store_locked(app, [&](OpenDocuments& store) {
    closed = take_open_document(store, path);
    return std::string("null");
  }));
  if (!closed) return;
  closed.reset();
  return_freed_heap();
}

}  // namespace

std::span<const ipc::CommandSpec> document_commands() {
  static constexpr ipc::CommandSpec commands[] = {
      {"doc_open", ipc::CommandKind::Documents, nullptr, doc_open},
      {"doc_edit", ipc::CommandKind::Documents, doc_edit},
      {"doc_save", ipc::CommandKind::Documents, doc_save},
      {"doc_close", ipc::CommandKind::Documents, nullptr, doc_close},
      {"doc_save_beside", ipc::CommandKind::Documents, doc_save_beside},
      {"doc_save_to", ipc::CommandKind::Documents, doc_save_to},
  };
  return commands;
}

}  // namespace quillnest::documents
