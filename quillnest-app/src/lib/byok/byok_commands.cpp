#include "byok/byok_commands.hpp"

#include "byok/byok_file.hpp"

namespace quillnest::byok {

namespace {

std::string byok_config_save(App&, const ipc::Args& args) {
  ByokConfig cfg = args.decode_field("cfg", decode_byok_argument);
  // The page asks to keep a stored key it could not read; a key typed since wins.
  bool keep = args.optional_value("keepStoredKey") && args.boolean("keepStoredKey") && cfg.api_key.empty();
  save_byok_config(cfg, keep ? KeyOnSave::KeepStored : KeyOnSave::Protect);
  return "null";
}

// The record; a stored key that could not be read is marked, so that the
// page says so and does not save its empty field over it.
std::string byok_config_load(App&, const ipc::Args&) {
  std::optional<LoadedByokConfig> loaded = load_byok_config();
  if (!loaded) return "null";
  std::string answer = write_byok_config(loaded->cfg);
  if (loaded->key_unreadable) answer.insert(answer.size() - 1, ",\"apiKeyUnreadable\":true");
  return answer;
}

constexpr ipc::CommandSpec kCommands[] = {
    {"byok_config_load", ipc::CommandKind::Synchronous, byok_config_load},
    {"byok_config_save", ipc::CommandKind::Synchronous, byok_config_save},
};

}  // namespace

std::span<const ipc::CommandSpec> byok_commands() { return kCommands; }

}  // namespace quillnest::byok
