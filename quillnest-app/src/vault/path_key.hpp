// The key of an open document: its path with the names compared by the
// Linux rules of paths.hpp. Two spellings of one path give one key, so the
// key text itself can be hashed and compared.
#pragma once

#include <string>
#include <string_view>

namespace quillnest::vault {

std::string path_key(std::string_view path);

}  // namespace quillnest::vault
