// Entries of the real open-document map whose values are stand-ins: the
// vault only moves them and reports their new path through the setter hook,
// so a test needs no real document behind them.
#pragma once

#include <memory>
#include <string>

#include "state/app_state.hpp"

namespace quillnest::vault::testing {

struct FakeDocument {
  std::string path;
  std::string unsaved_text;
};

// Installs the path setter for fake documents (once per process).
void use_fake_documents();

// Opens a fake document under `path`'s key and answers it.
FakeDocument& open_fake(OpenDocuments& store, const std::string& path, std::string text = "");
// The fake document under `path`'s key, or null.
FakeDocument* find_fake(OpenDocuments& store, const std::string& path);

}  // namespace quillnest::vault::testing
