#include "fake_documents.hpp"

#include "vault/path_key.hpp"
#include "vault/rekey.hpp"

namespace quillnest::vault::testing {

namespace {

// The map holds OpenDocument pointers; ours only ever point at FakeDocument
// and are turned back before any use.
FakeDocument& fake(OpenDocument& document) { return *reinterpret_cast<FakeDocument*>(&document); }

}  // namespace

void use_fake_documents() {
  set_document_path_setter([](OpenDocument& document, const std::string& path) { fake(document).path = path; });
}

FakeDocument& open_fake(OpenDocuments& store, const std::string& path, std::string text) {
  auto* document = new FakeDocument{path, std::move(text)};
  std::shared_ptr<OpenDocument> handle(reinterpret_cast<OpenDocument*>(document),
                                       [](OpenDocument* d) { delete reinterpret_cast<FakeDocument*>(d); });
  std::lock_guard guard(store.lock);
  store.by_path.insert_or_assign(path_key(path), std::move(handle));
  return *document;
}

FakeDocument* find_fake(OpenDocuments& store, const std::string& path) {
  std::lock_guard guard(store.lock);
  auto it = store.by_path.find(path_key(path));
  return it == store.by_path.end() ? nullptr : &fake(*it->second);
}

}  // namespace quillnest::vault::testing
