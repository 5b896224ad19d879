// Reading a note into a new open document, and writing one back.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "documents/open_document.hpp"
#include "runtime/thread_pool.hpp"

namespace quillnest::documents {

// The file at `path` read whole, checked to be UTF-8, turned into LF text
// and rendered, its blocks side by side as `spread` allows; `path` becomes
// the document's path. Throws DocError.
std::shared_ptr<OpenDocument> read_open_document(const std::string& path, const runtime::Spread& spread);

// Writes the document's text with the file's own line ends to its path
// through the atomic write; a document without a path is not written. A file
// that another program changed since this one last read or wrote it is left
// as it is (DocError "文件已在外部修改"). A folder of the note that another
// program removed is made again inside the workspace (answered: the
// outermost one made); outside it the save fails (DocError "文件夹已不存在").
// Throws DocError.
std::optional<std::string> save_open_document(OpenDocument& document);

// Writes the document's text to `path` and stamps it as the file the
// document now stands for. `still_ours`, when given, is asked right before
// the file is put in place; false leaves the file as it is
// (DocError "文件已在外部修改"). Throws DocError.
void write_open_document(OpenDocument& document, const std::string& path,
                         const std::function<bool()>& still_ours = {});

// What a copy of the page's text is named beside a file changed outside:
// the file's name with this after its stem, in the name's own form
// ("周报（我的版本）.md", ".env（我的版本）"), then "周报（我的版本） 2.md", ...; a
// stem that already ends so is not given the suffix again.
inline constexpr std::string_view kOwnVersionSuffix = "（我的版本）";

// Writes the document's text beside its file, which stays as the other
// program left it, under the first free name of that form, in the note's
// folder made again when it went (as for a save). The document is not
// re-keyed. Throws DocError.
struct SavedBeside {
  std::string copy;
  std::optional<std::string> remade;  // the outermost folder made again
};
SavedBeside save_beside(OpenDocument& document);

}  // namespace quillnest::documents
