#include "documents/unsaved_documents.hpp"

#include <exception>
#include <mutex>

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
      save_open_document(*document);
      document->unsaved = false;
      written.push_back(*document->path);
      log::info(log::kAppTarget, "关闭窗口前保存: " + *document->path);
    } catch (const std::exception& e) {
      log::warn(log::kAppTarget, "关闭窗口前保存失败 " + *document->path + ": " + e.what());
    }
  }
  return written;
}

}  // namespace quillnest::documents
