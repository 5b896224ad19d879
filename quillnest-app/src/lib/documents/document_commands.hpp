// doc_open, doc_edit, doc_save and doc_close, for the dispatcher's table.
#pragma once

#include <span>
#include <string_view>

#include "ipc/command.hpp"

namespace quillnest::documents {

inline constexpr std::string_view kBlocksUpdatedEvent = "quillnest://blocks-updated";

std::span<const ipc::CommandSpec> document_commands();

}  // namespace quillnest::documents
