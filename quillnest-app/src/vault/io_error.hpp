// The text of a system error, as every message of the program shows it.
#pragma once

#include <string>

namespace quillnest::vault {

// "{strerror} (os error {errno})".
std::string io_error_text(int error);

}  // namespace quillnest::vault
