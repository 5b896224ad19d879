#include "byok/byok_commands.hpp"

#include "byok/byok_file.hpp"

namespace quillnest::byok {

namespace {

std::string byok_config_save(App&, const ipc::Args& args) {
  ByokConfig cfg = args.decode_field("cfg", decode_byok_argument);
  save_byok_config(cfg);
  return "null";
}

std::string byok_config_load(App&, const ipc::Args&) {
  std::optional<ByokConfig> cfg = load_byok_config();
  return cfg ? write_byok_config(*cfg) : "null";
}

constexpr ipc::CommandSpec kCommands[] = {
    {"byok_config_load", ipc::CommandKind::Synchronous, byok_config_load},
    {"byok_config_save", ipc::CommandKind::Synchronous, byok_config_save},
};

}  // namespace

std::span<const ipc::CommandSpec> byok_commands() { return kCommands; }

}  // namespace quillnest::byok
