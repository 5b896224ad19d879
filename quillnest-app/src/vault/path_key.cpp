#include "vault/path_key.hpp"

#include "vault/paths.hpp"

namespace quillnest::vault {

std::string path_key(std::string_view path) { return join_parts(split_path(path)); }

}  // namespace quillnest::vault
