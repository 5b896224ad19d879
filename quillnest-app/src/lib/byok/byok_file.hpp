// byok.json in the roaming folder: saving and loading the settings record,
// the key protected on the way in and unprotected on the way out.
#pragma once

#include <optional>

#include "byok/byok_config.hpp"

namespace quillnest::byok {

inline constexpr const char* kByokFile = "byok.json";

// Creates the roaming folder when needed and replaces byok.json (mode 0600)
// through the atomic write. Throws ipc::CommandError with the rejection
// text; on any failure the file keeps what it held.
void save_byok_config(const ByokConfig& cfg);

// The stored record with the clear key, or none when the folder, the file or
// its record is missing or unusable. A protected key that can no longer be
// unprotected reads as an empty key. Reads afresh on every call.
std::optional<ByokConfig> load_byok_config();

}  // namespace quillnest::byok
