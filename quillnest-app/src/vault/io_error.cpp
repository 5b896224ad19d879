#include "vault/io_error.hpp"

#include <cstring>

namespace quillnest::vault {

std::string io_error_text(int error) {
  // strerrordesc_np is thread-safe and not localised.
  const char* description = strerrordesc_np(error);
  std::string text = description ? description : "Unknown error " + std::to_string(error);
  return text + " (os error " + std::to_string(error) + ")";
}

}  // namespace quillnest::vault
