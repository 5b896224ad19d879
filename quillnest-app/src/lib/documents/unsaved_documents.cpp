#include "documents/unsaved_documents.hpp"

#include <exception>
#include <mutex>

#include "documents/doc_error.hpp"
#include "documents/document_file.hpp"
#include "documents/open_document.hpp"
#include "log/log.hpp"

namespace quillnest::documents {

std::vector<std::string> save_unsaved_documents(OpenDocuments& store) {
  std::vector<std::string> written;
  std::lock_guard guard(store.lock);
  for (auto& [key, document] : store.by_path) {
    if (!document->unsaved || !document->path) continue;
    try {
      try {
        save_open_document(*document);
        written.push_back(*document->path);
      } catch (const DocError&) {
        // Changed outside (or the write failed): the typed text still goes
        // to a file of its own beside it.
        written.push_back(save_beside(*document).copy);
      }
      document->unsaved = false;
      log::info(log::kAppTarget, "关闭窗口前保存: " + written.back());
    } catch (const std::exception& e) {
      log::warn(log::kAppTarget, "关闭窗口前保存失败 " + *document->path + ": " + e.what());
    }
  }
  return written;
}

}  // namespace quillnest::documents
