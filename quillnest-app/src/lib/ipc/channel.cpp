#include "ipc/channel.hpp"

#include "json/decode.hpp"

namespace quillnest::ipc {

Channel decode_channel(const json::Value& v) {
  json::expect_map(v, "a channel");
  const json::Value* id = v.find("channel");
  if (!id) throw json::DecodeError("missing field `channel`");
  return Channel{json::expect_u64(*id)};
}

void send_on_channel(Host& host, Channel channel, const std::string& message_json) {
  host.emit(kChannelEvent, "{\"channel\":" + std::to_string(channel.id) + ",\"message\":" + message_json + "}");
}

}  // namespace quillnest::ipc
