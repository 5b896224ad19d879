#include "documents/document_commands.hpp"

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
#include "documents/highlighting.hpp"
#include "documents/open_payload.hpp"
#include "documents/rekey.hpp"
#include "ipc/args.hpp"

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

std::string doc_save(App& app, const ipc::Args& args) {
  const std::string path = args.path("path");
  return with_store_locked(app, [&](OpenDocuments& store) {
    std::shared_ptr<OpenDocument> document = find_open_document(store, path);
    if (!document) throw DocError::not_open();
    save_open_document(*document);
    document->unsaved = false;
    return std::string("null");
  });
}

// The page's text of a document whose file changed outside, kept in a new
// file beside it; the document goes on as that file. Answers its path.
std::string doc_save_beside(App& app, const ipc::Args& args) {
  const std::string path = args.path("path");
  return with_store_locked(app, [&](OpenDocuments& store) {
    std::shared_ptr<OpenDocument> document = find_open_document(store, path);
    if (!document || !document->path) throw DocError::not_open();
    const std::string copy = save_beside(*document);
    document->unsaved = false;
    rekey_open_document(store, path, copy);
    return ipc::path_answer(copy);
  });
}

std::string doc_close(App& app, const ipc::Args& args) {
  const std::string path = args.path("path");
  return with_store_locked(app, [&](OpenDocuments& store) {
    take_open_document(store, path);
    return std::string("null");
  });
}

}  // namespace

std::span<const ipc::CommandSpec> document_commands() {
  static constexpr ipc::CommandSpec commands[] = {
      {"doc_open", ipc::CommandKind::Documents, nullptr, doc_open},
      {"doc_edit", ipc::CommandKind::Documents, doc_edit},
      {"doc_save", ipc::CommandKind::Documents, doc_save},
      {"doc_close", ipc::CommandKind::Documents, doc_close},
      {"doc_save_beside", ipc::CommandKind::Documents, doc_save_beside},
  };
  return commands;
}

}  // namespace quillnest::documents
