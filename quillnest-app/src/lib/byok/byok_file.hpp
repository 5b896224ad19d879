// byok.json in the roaming folder: saving and loading the settings record,
// the key protected on the way in and unprotected on the way out.
#pragma once

#include <optional>

#include "byok/byok_config.hpp"

namespace quillnest::byok {

inline constexpr const char* kByokFile = "byok.json";

// What a save does with the key field of the file.
enum class KeyOnSave {
  Protect,     // the record's key, protected
  KeepStored,  // the key the file holds, untouched: the page could not read it
};

// A key the file holds stays only with the provider and endpoint it was
// saved with (same_key_destination); a record that changes either keeps none.

// Creates the roaming folder (mode 0700) when needed and replaces byok.json
// (mode 0600; a link there is replaced, never written through) through the
// atomic write. A key that cannot be protected is not written: the rest of
// the record is, with the key the file held (as above), and the save then
// throws the protection's text. Throws ipc::CommandError with the rejection text; on
// any other failure the file keeps what it held.
void save_byok_config(const ByokConfig& cfg, KeyOnSave key = KeyOnSave::Protect);

struct LoadedByokConfig {
  ByokConfig cfg;  // with the clear key
  // A protected key could not be unprotected: cfg's key is empty, and the
  // page is told so that it keeps the stored one.
  bool key_unreadable = false;
};

// The stored record, or none when the folder, the file or its record is
// missing or unusable. Reads afresh on every call.
std::optional<LoadedByokConfig> load_byok_config();

}  // namespace quillnest::byok
