// file:// URIs for handing local paths to the desktop.
#pragma once

#include <string>
#include <string_view>

namespace quillnest::vault {

// "file://" + the absolute path with every byte outside the unreserved set
// and "/" percent-encoded.
std::string file_uri(std::string_view absolute_path);

}  // namespace quillnest::vault
